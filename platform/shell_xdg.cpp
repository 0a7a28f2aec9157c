// The desktop's outside texts and folders: user-dirs.dirs, .hidden, .trashinfo,
// mountinfo, index.theme; the XDG folders in effect and the test seams.
#include "platform/shell_internal.h"

namespace klv::platform::shell {
std::vector<MountEntry> ReadMounts() { return {}; }
std::vector<MountEntry> ParseMountInfo(std::string_view) { return {}; }
std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view, const std::string&) { return {}; }
std::vector<std::string> ParseHiddenList(std::string_view) { return {}; }
bool ParseTrashInfo(std::string_view, std::string*, std::string*) { return false; }
IconThemeIndex ParseIconThemeIndex(std::string_view) { return {}; }
std::string UserDir(const std::string&) { return {}; }
std::string HomeDir() { return {}; }
std::string TrashDir() { return {}; }
void SetMountInfoPathForTest(const std::string&) {}
void SetXdgDirsForTest(const std::string&, const std::string&, const std::string&) {}
void SetIconDirectoryForTest(const std::string&, const std::string&) {}
void ResetCachesForTest() {}
}  // namespace klv::platform::shell
