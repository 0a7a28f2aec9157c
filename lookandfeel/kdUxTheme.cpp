// Binding of the visual-styles library.
#include "lookandfeel/kdUxTheme.h"

#include "platform/win32_kernel.h"

bool SystemSupportsVisualStyles() {
  OSVERSIONINFO Info{};
  // GetVersionEx needs the structure's size set beforehand.
  Info.dwOSVersionInfoSize = sizeof(Info);
  if (!GetVersionEx(&Info)) return false;
  // 5.1 and 6.0 pass, 5.0 does not.
  return Info.dwMajorVersion > 5 || (Info.dwMajorVersion == 5 && Info.dwMinorVersion >= 1);
}

bool ThemeApiLoaded() { return SystemSupportsVisualStyles() && klv::platform::UxThemeLibraryPresent(); }
