// Inner message loops and WM_QUIT (see ModalLoop.h).
#include "platform/ModalLoop.h"

namespace klv::platform {

bool EndsModalLoop(const MSG& m) {
  if (m.message != WM_QUIT) return false;
  PostQuitMessage(static_cast<int>(m.wParam));
  return true;
}

bool GetModalMessage(MSG& m) {
  while (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) WaitMessage();
  return !EndsModalLoop(m);
}

}  // namespace klv::platform
