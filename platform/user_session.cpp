// SIGTERM, SIGHUP and a lost display announced as WM_ENDSESSION (see SessionEnd.h).
#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/user_internal.h"

namespace klv::platform {

namespace {

std::atomic<HWND> gWindow{nullptr};
int gPipe[2] = {-1, -1};
std::once_flag gStarted;
std::atomic<int64_t> gDeadlineMs{4500};
// Bumped by every WatchSessionEnd: a last resort armed for one announcement is called
// off by the next.
std::mutex gArmLock;
std::condition_variable gArmChanged;
uint64_t gArmed = 0;

void OnSignal(int Sig) {
  // Only async-signal-safe calls here: the next one of this signal ends the program.
  signal(Sig, SIG_DFL);
  const unsigned char B = static_cast<unsigned char>(Sig);
  const int Saved = errno;
  ssize_t R = write(gPipe[1], &B, 1);
  (void)R;
  errno = Saved;
}

// The window thread never came to the message: its task serves neither the loop nor
// ServeSessionEnd. The copies of the last tick stay as they are (each was written by
// rename), and the process ends as the signal asked.
[[noreturn]] void EndWithoutTheWindow(int Sig) {
  static const char Text[] =
      ": the window thread did not take the end of the session in time; ending without a last auto-save\n";
  const char* Name = program_invocation_short_name;
  ssize_t R = write(STDERR_FILENO, Name, std::strlen(Name));
  R = write(STDERR_FILENO, Text, sizeof Text - 1);
  (void)R;
  signal(Sig, SIG_DFL);
  raise(Sig);
  _exit(128 + Sig);  // a signal that does not end the program by default
}

void Watch() {
  for (;;) {
    unsigned char Sig = 0;
    const ssize_t N = read(gPipe[0], &Sig, 1);
    if (N < 0 && errno == EINTR) continue;
    if (N != 1) return;
    HWND W = gWindow.load();
    if (!W) continue;
    uint64_t Armed;
    {
      std::lock_guard<std::mutex> Lock(gArmLock);
      Armed = gArmed;
    }
    // Pending before posted: a task that hands the end over first leaves the posted
    // message nothing to do.
    detail::gSessionEndPending.store(Sig);
    user::PostMessageMarked(W, WM_ENDSESSION, TRUE, LPARAM(Sig), user::kSessionEndMessage);
    std::unique_lock<std::mutex> Lock(gArmLock);
    if (!gArmChanged.wait_for(Lock, std::chrono::milliseconds(gDeadlineMs.load()), [&] { return gArmed != Armed; }))
      EndWithoutTheWindow(Sig);
  }
}

// On the window's thread only; the message is handled once, by this or DispatchMessage.
void Deliver() {
  HWND W = gWindow.load();
  if (!W || GetWindowThreadProcessId(W, nullptr) != GetCurrentThreadId()) return;
  if (const int Sig = detail::gSessionEndPending.exchange(0)) SendMessage(W, WM_ENDSESSION, TRUE, LPARAM(Sig));
}

void Start() {
  detail::gSessionEndDelivery.store(Deliver);
  if (pipe2(gPipe, O_CLOEXEC) != 0) return;
  std::thread(Watch).detach();
}

// Each signal is taken once (the handler restores the default), so each announcement
// arms both again.
void Arm() {
  if (gPipe[1] < 0) return;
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
  if (Window) Arm();
  gWindow.store(Window);
  if (!Window) detail::gSessionEndPending.store(0);
  {
    std::lock_guard<std::mutex> Lock(gArmLock);
    ++gArmed;
  }
  gArmChanged.notify_all();
}

HWND SessionEndWindow() { return gWindow.load(); }

void SetSessionEndDeadline(std::chrono::milliseconds Deadline) { gDeadlineMs.store(Deadline.count()); }
std::chrono::milliseconds SessionEndDeadline() { return std::chrono::milliseconds(gDeadlineMs.load()); }

namespace user {
bool TakeSessionEnd() { return detail::gSessionEndPending.exchange(0) != 0; }
}  // namespace user

namespace input {
void DisplayLost() {
  if (HWND W = gWindow.load()) SendMessage(W, WM_ENDSESSION, TRUE, kSessionEndDisplayLost);
}
}  // namespace input

}  // namespace klv::platform
