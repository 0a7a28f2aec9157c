// File calls on native (UTF-8) paths that the Win32 vocabulary has no word for.
#pragma once

#include <string>

namespace klv::platform {

// rename(2) that never replaces an existing name: -1 with errno EEXIST when To is taken
// (where the file system cannot refuse by itself, a taken name is checked just before).
int RenameNoReplace(const std::string& From, const std::string& To);

}  // namespace klv::platform
