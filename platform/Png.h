// Writing a bitmap or a part of a device context as a PNG file (8-bit RGB): for tests,
// the painter gallery and anything that saves a picture. Returns false and sets `error`
// on failure.
#pragma once

#include <string>

#include "platform/win32_types.h"

namespace klv::platform {

bool WritePng(HBITMAP bitmap, const std::string& path, std::string* error = nullptr);
bool WritePng(HDC dc, const RECT& area, const std::string& path, std::string* error = nullptr);

}  // namespace klv::platform
