// File calls on native (UTF-8) paths that the Win32 vocabulary has no word for.
#pragma once

#include <string>

namespace klv::platform {

// rename(2) that never replaces an existing name: 0, or -1 with errno (EEXIST when To is
// taken). Atomic on every file system: where it cannot refuse a taken name in the rename
// itself, To is claimed first by a call that fails on a taken name (a hard link, or a
// folder or file of its own that the rename then replaces), never checked then renamed.
int RenameNoReplace(const std::string& From, const std::string& To);

// Tests only: true makes RenameNoReplace take the way of file systems without the
// no-replace rename.
void ForceRenameNoReplaceFallbackForTest(bool Force);

}  // namespace klv::platform
