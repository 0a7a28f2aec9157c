// The desktop's outside texts: mountinfo, user-dirs.dirs, .hidden, .trashinfo and
// index.theme, chosen by the first byte; also file-name bytes through UTF-16 and back,
// and item lists through validation. Each parser's answers keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_shell.h"

using namespace klv::platform::shell;

namespace {
void Check(bool Ok) {
  if (!Ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  switch (Data[0] % 7) {
    case 0:
      for (const MountEntry& M : ParseMountInfo(Text)) {
        Check(!M.MountPoint.empty() && M.MountPoint[0] == '/');
        Check(M.DriveType >= DRIVE_REMOVABLE && M.DriveType <= DRIVE_RAMDISK);
      }
      break;
    case 1:
      for (const auto& [Name, Path] : ParseUserDirs(Text, "/home/u")) {
        Check(!Name.empty() && !Path.empty() && Path[0] == '/');
      }
      break;
    case 2:
      for (const std::string& N : ParseHiddenList(Text)) Check(!N.empty() && N.find('/') == std::string::npos);
      break;
    case 3: {
      std::string Path, Date;
      if (ParseTrashInfo(Text, &Path, &Date)) Check(!Path.empty() && Path.find('\0') == std::string::npos);
      break;
    }
    case 4:
      for (const IconThemeDir& D : ParseIconThemeIndex(Text).Dirs) Check(D.Size > 0 && D.Scale >= 1);
      break;
    case 5:
      // Bytes survive the trip through UTF-16.
      Check(WideToName(NameToWide(Text)) == Text);
      break;
    case 6: {
      // An item list: validation never reads past the bytes; a valid one names a path or
      // a virtual folder and equals itself.
      std::vector<uint8_t> Copy(Data + 1, Data + Size);
      const auto* Pidl = reinterpret_cast<LPCITEMIDLIST>(Copy.data());
      if (Copy.size() >= 2 && ValidatePidl(Pidl, Copy.size())) {
        Check(ILIsEqual(Pidl, Pidl) || Copy[0] == 0);
        (void)PidlToPath(Pidl);
      }
      break;
    }
  }
  return 0;
}
