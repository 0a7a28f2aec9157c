// The program's release version: a constant of the build, never a changing build string.
#pragma once

#include <cstdint>

namespace klv::platform {

struct FileVersion {
  uint16_t major, minor, release, build;
};

// The file version the program reports about itself (new-version checks compare it).
FileVersion ProgramFileVersion();
// "major.minor.release.build"
const char* ProgramFileVersionText();

}  // namespace klv::platform
