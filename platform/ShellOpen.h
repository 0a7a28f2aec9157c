// Opening a document, folder or address with the desktop's handler (xdg-open).
#pragma once

#include <string>
#include <string_view>

namespace klv::platform {

enum class ShellOpenResult { Started, Refused, Failed };

// Runs `xdg-open Target` (found on PATH) with the target as one argument of an argument
// vector, never through a shell, and returns without waiting for it (the child is reaped
// in the background). Target is Windows-1251 and is passed as UTF-8. A target that is
// empty, starts with "-" (it would read as an option) or holds a control character is
// Refused; a handler that cannot be started is Failed. Error (when given) says why.
ShellOpenResult ShellOpen(std::string_view Target, std::string* Error = nullptr);

// True when ShellOpen would pass Target on.
bool IsShellOpenTarget(std::string_view Target);

}  // namespace klv::platform
