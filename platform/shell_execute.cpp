// Opening documents with the desktop's opener: xdg-open, else gio open, found on $PATH
// and started like every other program (platform/Process.h: an argument vector, never
// through a shell).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/shell_internal.h"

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
  if (OnPath("xdg-open"))
    Args = {"xdg-open", Target};
  else if (OnPath("gio"))
    Args = {"gio", "open", Target};
  else {
    SetLastError(kErrorNoAssociation);
    Info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(31));  // SE_ERR_NOASSOC
    return FALSE;
  }
  // The opener gets an absolute path (or an address), so its own folder does not matter,
  // and the program it hands the document to is started by the desktop, not as its child:
  // there is no process of the document's program to hand back in hProcess.
  if (!klv::platform::StartProcess(Args)) {
    SetLastError(kErrorNoAssociation);
    return FALSE;
  }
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
