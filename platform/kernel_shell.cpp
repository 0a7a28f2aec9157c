#include "platform/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/CodePages.h"

extern char** environ;

namespace klv::platform {

bool IsShellOpenTarget(std::string_view Target) {
  if (Target.empty() || Target.front() == '-') return false;
  for (char C : Target) {
    const auto U = static_cast<unsigned char>(C);
    if (U < 0x20 || U == 0x7F) return false;
  }
  return true;
}

ShellOpenResult ShellOpen(std::string_view Target, std::string* Error) {
  if (!IsShellOpenTarget(Target)) {
    if (Error) *Error = "refused: an empty target, a leading '-' or a control character";
    return ShellOpenResult::Refused;
  }
  std::string Program = "xdg-open";
  std::string Argument = Cp1251ToUtf8(Target);
  std::vector<char*> Argv{Program.data(), Argument.data(), nullptr};
  pid_t Pid = 0;
  const int Rc = posix_spawnp(&Pid, Program.c_str(), nullptr, nullptr, Argv.data(), environ);
  if (Rc != 0) {
    if (Error) *Error = std::string("xdg-open: ") + std::strerror(Rc);
    return ShellOpenResult::Failed;
  }
  // The handler may run for long (a browser it starts); reap it without blocking the caller.
  std::thread([Pid] {
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ShellOpenResult::Started;
}

}  // namespace klv::platform
