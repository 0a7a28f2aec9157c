// Starting programs with posix_spawn and an argument vector (platform/Process.h).
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  // Its own process group: a Ctrl+C or a hang-up meant for us does not reach it. Signals
  // we block or ignore are not passed on.
  sigset_t None, All;
  sigemptyset(&None);
  sigfillset(&All);
  posix_spawnattr_setsigmask(&Attr, &None);
  posix_spawnattr_setsigdefault(&Attr, &All);
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t Pid = 0;
  const int Rc = Argv[0].find('/') == std::string::npos
                     ? posix_spawnp(&Pid, Args[0], &Actions, &Attr, Args.data(), environ)
                     : posix_spawn(&Pid, Args[0], &Actions, &Attr, Args.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) {
    if (Error) *Error = "Cannot start " + Argv[0] + ": " + std::strerror(Rc);
    return false;
  }
  // Reaped when it ends, so no zombie stays behind; nobody waits for it.
  std::thread([Pid] {
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

}  // namespace klv::platform
