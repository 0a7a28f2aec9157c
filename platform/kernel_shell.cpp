#include "platform/ShellOpen.h"

#include "platform/CodePages.h"
#include "platform/Process.h"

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
  std::string Why;
  // A file's name goes with its exact bytes (escapes back to bytes; other text unchanged).
  if (!StartProcess({"xdg-open", FileNameFrom1251(Target)}, &Why)) {
    if (Error) *Error = Why;
    return ShellOpenResult::Failed;
  }
  return ShellOpenResult::Started;
}

}  // namespace klv::platform
