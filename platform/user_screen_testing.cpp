// Test support for reading the screen and grabbing the pointer (platform/user_testing.h):
// the headless backend's fake screen picture and its record of the pointer grab.
#include <utility>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_testing.h"

namespace klv::platform::test {

void SetScreenImage(int width, int height, std::vector<COLORREF> pixels) {
  headless::SetScreenImage(SIZE{width, height}, std::move(pixels));
}

HWND PointerGrabWindow(bool* crossCursor) {
  CursorShape shape = CursorShape::Arrow;
  HWND hwnd = headless::PointerGrab(&shape);
  if (crossCursor) *crossCursor = hwnd && shape == CursorShape::Cross;
  return hwnd;
}

}  // namespace klv::platform::test
