// The program: the main window and its documents.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main/uKLVMain.h"
#include "platform/win32_user.h"

int main(int argc, char** argv) {
  // Without a display the window would be shown nowhere and nothing could close it.
  const char* Forced = std::getenv("KLV_BACKEND");
  if (std::strcmp(klv::platform::DisplayBackendName(), "x11") != 0 &&
      !(Forced && std::strcmp(Forced, "headless") == 0)) {
    std::fprintf(stderr, "kelvora: no X display to show the window on (is DISPLAY set?)\n");
    return 1;
  }
  return KelvoraMain(argc, argv);
}
