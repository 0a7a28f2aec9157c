// Opening documents with the desktop's opener: xdg-open, else gio open, started by
// posix_spawnp with an argument vector (never through a shell), found on $PATH.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell_internal.h"

extern char** environ;

namespace {

constexpr DWORD kErrorNoAssociation = 1155;

bool OnPath(const std::string& Program) {
  const char* Path = std::getenv("PATH");
  std::string P = Path ? Path : "/usr/bin:/bin";
  size_t Pos = 0;
  while (Pos <= P.size()) {
    const size_t End = std::min(P.find(':', Pos), P.size());
    const std::string Dir = End > Pos ? P.substr(Pos, End - Pos) : std::string(1, '.');
    if (access((Dir + "/" + Program).c_str(), X_OK) == 0) return true;
    Pos = End + 1;
  }
  return false;
}

// Starts Args; the child is reaped by a thread of its own, which signals Done (when given).
bool Spawn(const std::vector<std::string>& Args, const std::string& Directory, HANDLE Done) {
  std::vector<char*> Argv;
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (!Directory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Directory.c_str());
  pid_t Pid = 0;
  const int Rc = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return false;
  std::thread([Pid, Done] {
    int Status;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    if (Done) SetEvent(Done);
  }).detach();
  return true;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* Info) {
  using namespace klv::platform::shell;
  if (!Info || Info->cbSize < sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(2));  // SE_ERR_FNF until it works
  Info->hProcess = nullptr;
  if (Info->lpVerb && *Info->lpVerb && std::u16string_view(Info->lpVerb) != u"open") {
    SetLastError(kErrorNoAssociation);
    return FALSE;
  }
  std::string Target;
  if ((Info->fMask & SEE_MASK_IDLIST) && Info->lpIDList) {
    Target = PidlToPath(static_cast<LPCITEMIDLIST>(Info->lpIDList));
  } else if (Info->lpFile) {
    Target = WideToName(Info->lpFile);
    if (Target.rfind("file://", 0) != 0 && Target.find("://") != std::string::npos) {
      // An address: handed to the opener as it stands.
    } else if (!Target.empty() && Target[0] != '/' && Info->lpDirectory && *Info->lpDirectory) {
      Target = WideToName(Info->lpDirectory) + "/" + Target;
    }
  }
  const bool IsAddress = Target.find("://") != std::string::npos && Target.rfind("file://", 0) != 0;
  struct stat St;
  if (Target.empty() || (!IsAddress && stat(Target.c_str(), &St) != 0)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<std::string> Args;
  if (OnPath("xdg-open")) Args = {"xdg-open", Target};
  else if (OnPath("gio")) Args = {"gio", "open", Target};
  else {
    SetLastError(kErrorNoAssociation);
    Info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(31));  // SE_ERR_NOASSOC
    return FALSE;
  }
  std::string Directory;
  if (Info->lpDirectory && *Info->lpDirectory) {
    Directory = WideToName(Info->lpDirectory);
    if (stat(Directory.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) Directory.clear();
  }
  HANDLE Done = (Info->fMask & SEE_MASK_NOCLOSEPROCESS) ? CreateEvent(nullptr, TRUE, FALSE, nullptr) : nullptr;
  if (!Spawn(Args, Directory, Done)) {
    if (Done) CloseHandle(Done);
    SetLastError(kErrorNoAssociation);
    return FALSE;
  }
  Info->hProcess = Done;
  Info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
  return TRUE;
}

HINSTANCE ShellExecuteW(HWND Owner, LPCWSTR Verb, LPCWSTR File, LPCWSTR Parameters, LPCWSTR Directory, int Show) {
  SHELLEXECUTEINFOW Info{};
  Info.cbSize = sizeof Info;
  Info.hwnd = Owner;
  Info.lpVerb = Verb;
  Info.lpFile = File;
  Info.lpParameters = Parameters;
  Info.lpDirectory = Directory;
  Info.nShow = Show;
  ShellExecuteExW(&Info);
  return Info.hInstApp;
}
