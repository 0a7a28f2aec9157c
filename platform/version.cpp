/*
 * Returns one fixed version as numbers and as text; change both together.
 */
#include "platform/version.h"

namespace klv::platform {

FileVersion ProgramFileVersion() { return {1, 0, 0, 1}; }

const char* ProgramFileVersionText() { return "1.0.0.1"; }

}  // namespace klv::platform
