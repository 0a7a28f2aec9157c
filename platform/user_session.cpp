// SIGTERM, SIGHUP and a lost display announced as WM_ENDSESSION (see SessionEnd.h).
#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/backend/Backend.h"

namespace klv::platform {
namespace {

std::atomic<HWND> gWindow{nullptr};
int gPipe[2] = {-1, -1};
std::once_flag gStarted;

void OnSignal(int Sig) {
  // Only async-signal-safe calls here: the next one of this signal ends the program.
  signal(Sig, SIG_DFL);
  const unsigned char B = static_cast<unsigned char>(Sig);
  const int Saved = errno;
  ssize_t R = write(gPipe[1], &B, 1);
  (void)R;
  errno = Saved;
}

void Watch() {
  for (;;) {
    unsigned char Sig = 0;
    const ssize_t N = read(gPipe[0], &Sig, 1);
    if (N < 0 && errno == EINTR) continue;
    if (N != 1) return;
    if (HWND W = gWindow.load()) PostMessage(W, WM_ENDSESSION, TRUE, LPARAM(Sig));
  }
}

void Start() {
  if (pipe2(gPipe, O_CLOEXEC) != 0) return;
  std::thread(Watch).detach();
  struct sigaction Act {};
  Act.sa_handler = OnSignal;
  sigemptyset(&Act.sa_mask);
  Act.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &Act, nullptr);
  sigaction(SIGHUP, &Act, nullptr);
}

}  // namespace

void WatchSessionEnd(HWND Window) {
  std::call_once(gStarted, Start);
  gWindow.store(Window);
}

HWND SessionEndWindow() { return gWindow.load(); }

namespace input {
void DisplayLost() {
  if (HWND W = gWindow.load()) SendMessage(W, WM_ENDSESSION, TRUE, kSessionEndDisplayLost);
}
}  // namespace input

}  // namespace klv::platform
