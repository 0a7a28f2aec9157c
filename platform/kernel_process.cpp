// Starting programs with an argument vector (platform/Process.h): left to run (posix_spawn),
// or run to their end with both output pipes drained together under a time limit, under a
// keeper process that ends every descendant the program leaves.
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace klv::platform {

namespace {
std::mutex gStarterMu;
ProcessStarter& Starter() {
  static ProcessStarter S;
  return S;
}

// The argument vector as exec takes it: pointers into Argv, ending with a null.
std::vector<char*> ArgPointers(const std::vector<std::string>& Argv) {
  std::vector<char*> Args;
  Args.reserve(Argv.size() + 1);
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  return Args;
}

// A program started and left to run: its own process group, default signal handling and
// no blocked signals (what we block or ignore is not passed on), its standard handles on
// /dev/null.
bool Spawn(const std::vector<std::string>& Argv, pid_t& Pid, std::string* Error) {
  if (Argv.empty() || Argv[0].empty()) {
    if (Error) *Error = "No program to start";
    return false;
  }
  std::vector<char*> Args = ArgPointers(Argv);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  sigset_t None, All;
  sigemptyset(&None);
  sigfillset(&All);
  posix_spawnattr_setsigmask(&Attr, &None);
  posix_spawnattr_setsigdefault(&Attr, &All);
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int Rc = Argv[0].find('/') == std::string::npos
                     ? posix_spawnp(&Pid, Args[0], &Actions, &Attr, Args.data(), environ)
                     : posix_spawn(&Pid, Args[0], &Actions, &Attr, Args.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) {
    if (Error) *Error = "Cannot start " + Argv[0] + ": " + std::strerror(Rc);
    return false;
  }
  return true;
}

// ---- The keeper: the process between RunCaptured and the program it runs. ----
// A process that detaches itself (setsid, a double fork) leaves the program's process
// group, and once its parent has ended nobody above can name it any more. The keeper is a
// child subreaper: every descendant of the program that loses its parent becomes the
// keeper's child, so all of them stay its descendants. When the program ends, or the
// control pipe says so (closed by RunCaptured at the time limit or on cancel, or by the
// end of the process that ran it), the keeper kills its children until none is left (a
// killed child's children come to it next) and then ends as the program ended.
// It runs between fork and exec of a threaded process: only async-signal-safe calls, and
// nothing allocated.

// The children of Parent, from the fourth field of each /proc/<pid>/stat (after the
// name in parentheses, which may itself hold blanks and ")"). Kills each; the count.
int KillChildrenOf(pid_t Parent) {
  const int Dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir < 0) return 0;
  int Killed = 0;
  alignas(8) char Entries[4096];
  for (;;) {
    const long Got = ::syscall(SYS_getdents64, Dir, Entries, sizeof Entries);
    if (Got <= 0) break;
    for (long At = 0; At < Got;) {
      const auto* E = reinterpret_cast<const struct dirent64*>(Entries + At);
      At += E->d_reclen;
      pid_t Pid = 0;
      const char* N = E->d_name;
      for (; *N >= '0' && *N <= '9'; ++N) Pid = Pid * 10 + (*N - '0');
      if (*N || Pid <= 0) continue;
      char Path[32] = "/proc/";
      size_t L = 6;
      char Digits[12];
      int D = 0;
      for (pid_t V = Pid; V > 0; V /= 10) Digits[D++] = char('0' + V % 10);
      while (D > 0) Path[L++] = Digits[--D];
      for (const char* T = "/stat"; *T;) Path[L++] = *T++;
      Path[L] = 0;
      const int F = ::open(Path, O_RDONLY | O_CLOEXEC);
      if (F < 0) continue;
      char Stat[512];
      const ssize_t Len = ::read(F, Stat, sizeof Stat - 1);
      ::close(F);
      if (Len <= 0) continue;
      const char* End = Stat + Len;
      const char* P = End;
      while (P > Stat && P[-1] != ')') --P;  // the name's closing parenthesis is the last one
      // ") S <ppid>"
      if (P == Stat || End - P < 4) continue;
      P += 3;
      pid_t PPid = 0;
      for (; P < End && *P >= '0' && *P <= '9'; ++P) PPid = PPid * 10 + (*P - '0');
      if (PPid == Parent && ::kill(Pid, SIGKILL) == 0) ++Killed;
    }
  }
  ::close(Dir);
  return Killed;
}

struct KeeperPlan {
  char* const* Argv;
  char* const* Env;
  bool SearchPath;
  const char* WorkingFolder;  // null: stay
  int Out, Err;               // the pipes' write ends
  int Control;                // read end: closed or written to end the run
  int ExecError;              // write end: the errno of a failed exec
};

[[noreturn]] void RunProgram(const KeeperPlan& K) {
  const int Null = ::open("/dev/null", O_RDONLY);
  if (Null < 0 || ::dup2(Null, 0) < 0 || ::dup2(K.Out, 1) < 0 || ::dup2(K.Err, 2) < 0) {
    const int E = errno;
    (void)!::write(K.ExecError, &E, sizeof E);
    ::_exit(127);
  }
  if (K.WorkingFolder && ::chdir(K.WorkingFolder) != 0) {
    const int E = errno;
    (void)!::write(K.ExecError, &E, sizeof E);
    ::_exit(127);
  }
  // What we block or ignore is not passed on.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  for (int Sig = 1; Sig < NSIG; ++Sig) ::sigaction(Sig, &Default, nullptr);
  sigset_t None;
  sigemptyset(&None);
  ::sigprocmask(SIG_SETMASK, &None, nullptr);
  if (K.SearchPath)
    ::execvpe(K.Argv[0], K.Argv, K.Env);
  else
    ::execve(K.Argv[0], K.Argv, K.Env);
  const int E = errno;
  (void)!::write(K.ExecError, &E, sizeof E);
  ::_exit(127);
}

// Closes every descriptor from 3 up but the plan's: one forked by another thread's run at
// the same moment would otherwise keep that run's control pipe open.
void CloseOthers(const KeeperPlan& K) {
  int Keep[4] = {K.Out, K.Err, K.Control, K.ExecError};
  std::sort(Keep, Keep + 4);
  unsigned From = 3;
  for (int F : Keep) {
    if (F < int(From)) continue;
    if (unsigned(F) > From) ::syscall(SYS_close_range, From, unsigned(F) - 1, 0);
    From = unsigned(F) + 1;
  }
  ::syscall(SYS_close_range, From, ~0u, 0);
}

[[noreturn]] void Keep(const KeeperPlan& K) {
  CloseOthers(K);
  ::setpgid(0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  // The program's end comes as a readable signalfd, beside the control pipe; an ignored
  // SIGCHLD inherited from the caller would reap the children unseen.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &Default, nullptr);
  sigset_t Child;
  sigemptyset(&Child);
  sigaddset(&Child, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &Child, nullptr);
  const int Ended = ::signalfd(-1, &Child, SFD_CLOEXEC | SFD_NONBLOCK);
  const pid_t Program = ::fork();
  if (Program == 0) RunProgram(K);
  ::close(K.Out);
  ::close(K.Err);
  ::close(K.ExecError);
  int Status = 0;
  bool Done = Program < 0;
  if (Program < 0) Status = 127 << 8;
  while (!Done) {
    // Without a signalfd the program's end is looked for every 50 ms instead.
    pollfd Fds[2] = {{K.Control, POLLIN, 0}, {Ended, POLLIN, 0}};
    if (::poll(Fds, Ended >= 0 ? 2 : 1, Ended >= 0 ? -1 : 50) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (Fds[0].revents) break;  // the run is over
    signalfd_siginfo Info;
    while (Ended >= 0 && ::read(Ended, &Info, sizeof Info) > 0) {}
    int S = 0;
    pid_t W;
    while ((W = ::waitpid(-1, &S, WNOHANG)) > 0)
      if (W == Program) {
        Status = S;
        Done = true;
      }
  }
  // Whatever is left goes: the program when it still runs, then everything it left.
  for (;;) {
    KillChildrenOf(::getpid());
    int S = 0;
    const pid_t W = ::waitpid(-1, &S, 0);
    if (W < 0 && errno == EINTR) continue;
    if (W < 0) break;
    if (W == Program && !Done) {
      Status = S;
      Done = true;
    }
  }
  if (WIFSIGNALED(Status)) {
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    ::sigaction(WTERMSIG(Status), &Default, nullptr);
    sigset_t None;
    sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
    ::kill(::getpid(), WTERMSIG(Status));
  }
  ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 127);
}

// A descriptor closed with its owner.
struct Fd {
  int V = -1;
  ~Fd() { Close(); }
  void Close() {
    if (V >= 0) ::close(V);
    V = -1;
  }
};

}  // namespace

void SetProcessStarterForTests(ProcessStarter S) {
  std::lock_guard<std::mutex> Lock(gStarterMu);
  Starter() = std::move(S);
}

bool StartProcess(const std::vector<std::string>& Argv, std::string* Error) {
  {
    ProcessStarter S;
    {
      std::lock_guard<std::mutex> Lock(gStarterMu);
      S = Starter();
    }
    if (S) return S(Argv, Error);
  }
  pid_t Pid = 0;
  if (!Spawn(Argv, Pid, Error)) return false;
  // Reaped when it ends, so no zombie stays behind; nobody waits for it.
  std::thread([Pid] {
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

RunResult RunCaptured(const std::vector<std::string>& Argv, const RunOptions& Options) {
  RunResult R;
  Fd OutRead, OutWrite, ErrRead, ErrWrite, ControlRead, ControlWrite, ExecErrorRead, ExecErrorWrite;
  for (auto [Read, Write] : {std::pair{&OutRead, &OutWrite}, std::pair{&ErrRead, &ErrWrite},
                             std::pair{&ControlRead, &ControlWrite}, std::pair{&ExecErrorRead, &ExecErrorWrite}}) {
    int P[2];
    if (pipe2(P, O_CLOEXEC) != 0) {
      R.Error = std::string("Cannot make a pipe: ") + std::strerror(errno);
      return R;
    }
    Read->V = P[0], Write->V = P[1];
  }
  if (Argv.empty() || Argv[0].empty()) {
    R.Error = "No program to start";
    return R;
  }
  // Everything the keeper and the program need is made before the fork.
  std::vector<char*> Args = ArgPointers(Argv);
  char* NoEnvironment[] = {nullptr};
  const KeeperPlan Plan{Args.data(),
                        Options.EmptyEnvironment ? NoEnvironment : environ,
                        Argv[0].find('/') == std::string::npos,
                        Options.WorkingFolder.empty() ? nullptr : Options.WorkingFolder.c_str(),
                        OutWrite.V,
                        ErrWrite.V,
                        ControlRead.V,
                        ExecErrorWrite.V};
  const pid_t Pid = ::fork();
  if (Pid == 0) Keep(Plan);
  if (Pid < 0) {
    R.Error = "Cannot start " + Argv[0] + ": " + std::strerror(errno);
    return R;
  }
  // Only the keeper and the program hold the write ends now, so each pipe ends when they
  // stop writing.
  OutWrite.Close();
  ErrWrite.Close();
  ControlRead.Close();
  ExecErrorWrite.Close();
  int ExecErrno = 0;
  ssize_t Got;
  do Got = ::read(ExecErrorRead.V, &ExecErrno, sizeof ExecErrno);
  while (Got < 0 && errno == EINTR);
  ExecErrorRead.Close();
  if (Got == sizeof ExecErrno) {
    R.Error = "Cannot start " + Argv[0] + ": " + std::strerror(ExecErrno);
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
    return R;
  }
  R.Started = true;

  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(Options.TimeoutMs > 0 ? Options.TimeoutMs : 0);
  bool Killed = false;
  // The keeper ends the program and every descendant it left, then itself.
  auto KillGroup = [&] {
    ControlWrite.Close();
    Killed = true;
  };
  char Buf[65536];
  size_t Kept = 0;
  while (OutRead.V >= 0 || ErrRead.V >= 0) {
    int Wait = 100;  // the cancel flag is looked at this often
    if (Options.TimeoutMs > 0) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      if (Left <= 0) {
        R.TimedOut = true;
        KillGroup();
        break;
      }
      if (Left < Wait) Wait = int(Left);
    }
    if (Options.Cancel && Options.Cancel->load()) {
      R.Cancelled = true;
      KillGroup();
      break;
    }
    pollfd Fds[2];
    nfds_t N = 0;
    Fd* Of[2];
    for (Fd* F : {&OutRead, &ErrRead})
      if (F->V >= 0) {
        Fds[N] = pollfd{F->V, POLLIN, 0};
        Of[N++] = F;
      }
    const int Ready = ::poll(Fds, N, Wait);
    if (Ready < 0 && errno != EINTR) break;
    for (nfds_t I = 0; Ready > 0 && I < N; ++I) {
      if (!(Fds[I].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t Got = ::read(Fds[I].fd, Buf, sizeof Buf);
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0) {
        Of[I]->Close();
        continue;
      }
      const size_t Take = std::min(size_t(Got), Options.OutputLimit - std::min(Options.OutputLimit, Kept));
      if (Take < size_t(Got)) R.Truncated = true;
      (Of[I] == &OutRead ? R.Out : R.Err).append(Buf, Take);
      Kept += Take;
    }
  }
  // A program that closed its pipes but goes on (or a killed one) is waited for under the
  // same limit.
  int Status = 0;
  for (;;) {
    const pid_t W = waitpid(Pid, &Status, Killed ? 0 : WNOHANG);
    if (W == Pid) break;
    if (W < 0 && errno != EINTR) break;
    if (W == 0) {
      if (Options.Cancel && Options.Cancel->load()) {
        R.Cancelled = true;
        KillGroup();
      } else if (Options.TimeoutMs > 0 && Clock::now() >= Deadline) {
        R.TimedOut = true;
        KillGroup();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  if (WIFEXITED(Status)) R.ExitCode = WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) R.Signal = WTERMSIG(Status);
  return R;
}

}  // namespace klv::platform
