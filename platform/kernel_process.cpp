// Starting programs with posix_spawn and an argument vector (platform/Process.h): left to
// run, or run to their end with both output pipes drained together under a time limit.
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

// Where the child's standard handles go: a descriptor of ours, or /dev/null (-1).
struct ChildSpec {
  int Out = -1, Err = -1;
  std::string WorkingFolder;
  bool EmptyEnvironment = false;
};

// The one place a program is started: its own process group, default signal handling and
// no blocked signals (what we block or ignore is not passed on), standard input empty.
bool Spawn(const std::vector<std::string>& Argv, const ChildSpec& Spec, pid_t& Pid, std::string* Error) {
  if (Argv.empty() || Argv[0].empty()) {
    if (Error) *Error = "No program to start";
    return false;
  }
  std::vector<char*> Args;
  Args.reserve(Argv.size() + 1);
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  if (Spec.Out >= 0)
    posix_spawn_file_actions_adddup2(&Actions, Spec.Out, 1);
  else
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  if (Spec.Err >= 0)
    posix_spawn_file_actions_adddup2(&Actions, Spec.Err, 2);
  else
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  if (!Spec.WorkingFolder.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Spec.WorkingFolder.c_str());
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  sigset_t None, All;
  sigemptyset(&None);
  sigfillset(&All);
  posix_spawnattr_setsigmask(&Attr, &None);
  posix_spawnattr_setsigdefault(&Attr, &All);
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* NoEnvironment[] = {nullptr};
  char** Env = Spec.EmptyEnvironment ? NoEnvironment : environ;
  const int Rc = Argv[0].find('/') == std::string::npos ? posix_spawnp(&Pid, Args[0], &Actions, &Attr, Args.data(), Env)
                                                        : posix_spawn(&Pid, Args[0], &Actions, &Attr, Args.data(), Env);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) {
    if (Error) *Error = "Cannot start " + Argv[0] + ": " + std::strerror(Rc);
    return false;
  }
  return true;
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
  if (!Spawn(Argv, ChildSpec{}, Pid, Error)) return false;
  // Reaped when it ends, so no zombie stays behind; nobody waits for it.
  std::thread([Pid] {
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

RunResult RunCaptured(const std::vector<std::string>& Argv, const RunOptions& Options) {
  RunResult R;
  Fd OutRead, OutWrite, ErrRead, ErrWrite;
  int P[2];
  if (pipe2(P, O_CLOEXEC) != 0) {
    R.Error = std::string("Cannot make a pipe: ") + std::strerror(errno);
    return R;
  }
  OutRead.V = P[0], OutWrite.V = P[1];
  if (pipe2(P, O_CLOEXEC) != 0) {
    R.Error = std::string("Cannot make a pipe: ") + std::strerror(errno);
    return R;
  }
  ErrRead.V = P[0], ErrWrite.V = P[1];
  ChildSpec Spec;
  Spec.Out = OutWrite.V;
  Spec.Err = ErrWrite.V;
  Spec.WorkingFolder = Options.WorkingFolder;
  Spec.EmptyEnvironment = Options.EmptyEnvironment;
  pid_t Pid = 0;
  if (!Spawn(Argv, Spec, Pid, &R.Error)) return R;
  R.Started = true;
  // Only the child holds the write ends now, so each pipe ends when it stops writing.
  OutWrite.Close();
  ErrWrite.Close();

  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(Options.TimeoutMs > 0 ? Options.TimeoutMs : 0);
  bool Killed = false;
  auto KillGroup = [&] {
    if (!Killed) ::kill(-Pid, SIGKILL);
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
