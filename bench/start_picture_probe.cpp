// The first settled picture of a program, timed from its exec on the display in DISPLAY
// (a private Xvfb without a window manager): the X server itself reports every drawing on
// the screen (the DAMAGE extension, on the root window, which covers every window on it),
// and after each batch of drawings the probe reads the whole screen and hashes it, so a
// redraw with the same pixels does not count as a change. The picture is settled when
// the screen differs from the empty one it started with and then stays the same for the
// quiet time; the figure is the moment of its last change (the settled moment minus the
// quiet time). Also reported: the first map of a window and the first drawing, and how
// long a read of the screen took (the probe's own cost; it adds to the delay with which
// a change is seen, not to the moment it is dated).
//
//   start_picture_probe [--quiet-ms N] [--timeout-ms N] [--pid-file F] [--log] -- COMMAND ARGS...
//
// --log writes each map and each batch of drawings (and whether it changed the screen) to
// standard error, to see where a start waits.
// Prints one line once settled (or timed out):
//   picture_ms=P map_ms=M first_draw_ms=D grabs=G grab_ms=median settled=1|0
// then waits for the program to end (whoever measures its memory ends it) and exits with 0;
// 2 when the display or the extension is missing, 3 when the program could not start.
// Built on the fly by bench/compare_start_memory.sh:
//   c++ -O2 -std=c++20 start_picture_probe.cpp -lXdamage -lXfixes -lXext -lX11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

// The screen's pixels, hashed (FNV-1a over 64-bit words). Read through shared memory
// where the server offers it: a plain read of a 1024 x 768 screen travels 3 MB through
// the socket (about 30 ms on a busy machine, against a few through shared memory).
class ScreenReader {
 public:
  ScreenReader(Display* D, Window Root, int W, int H) : D_(D), Root_(Root), W_(W), H_(H) {
    if (!XShmQueryExtension(D)) return;
    const int Screen = DefaultScreen(D);
    Img_ = XShmCreateImage(D, DefaultVisual(D, Screen), DefaultDepth(D, Screen), ZPixmap, nullptr, &Info_, W, H);
    if (!Img_) return;
    Info_.shmid = shmget(IPC_PRIVATE, size_t(Img_->bytes_per_line) * Img_->height, IPC_CREAT | 0600);
    if (Info_.shmid < 0) {
      Drop();
      return;
    }
    Info_.shmaddr = Img_->data = static_cast<char*>(shmat(Info_.shmid, nullptr, 0));
    Info_.readOnly = False;
    if (Info_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(D, &Info_)) {
      Drop();
      return;
    }
    XSync(D, False);
    shmctl(Info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  }
  ~ScreenReader() {
    if (Img_) {
      XShmDetach(D_, &Info_);
      XSync(D_, False);
      Drop();
    }
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  bool Shared() const { return Img_ != nullptr; }

  uint64_t Hash() {
    if (Img_) {
      if (!XShmGetImage(D_, Root_, Img_, 0, 0, AllPlanes)) return 0;
      return HashOf(Img_);
    }
    XImage* Img = XGetImage(D_, Root_, 0, 0, W_, H_, AllPlanes, ZPixmap);
    if (!Img) return 0;
    const uint64_t Result = HashOf(Img);
    XDestroyImage(Img);
    return Result;
  }

 private:
  static uint64_t HashOf(const XImage* Img) {
    uint64_t Hash = 1469598103934665603ull;
    const size_t Bytes = size_t(Img->bytes_per_line) * Img->height;
    const auto* P = reinterpret_cast<const unsigned char*>(Img->data);
    size_t I = 0;
    for (; I + 8 <= Bytes; I += 8) {
      uint64_t Word;
      std::memcpy(&Word, P + I, 8);
      Hash = (Hash ^ Word) * 1099511628211ull;
    }
    for (; I < Bytes; ++I) Hash = (Hash ^ P[I]) * 1099511628211ull;
    return Hash;
  }
  void Drop() {
    if (Info_.shmaddr && Info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(Info_.shmaddr);
    if (Info_.shmid >= 0) shmctl(Info_.shmid, IPC_RMID, nullptr);
    Img_->data = nullptr;
    XDestroyImage(Img_);
    Img_ = nullptr;
  }

  Display* D_;
  Window Root_;
  int W_, H_;
  XShmSegmentInfo Info_{0, -1, nullptr, False};
  XImage* Img_ = nullptr;
};

int MappedWindows(Display* D, Window Root) {
  Window RootBack = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(D, Root, &RootBack, &Parent, &Children, &Count)) return 0;
  int Mapped = 0;
  for (unsigned I = 0; I < Count; ++I) {
    XWindowAttributes A;
    if (XGetWindowAttributes(D, Children[I], &A) && A.map_state != IsUnmapped) ++Mapped;
  }
  if (Children) XFree(Children);
  return Mapped;
}

int Usage() {
  std::fprintf(stderr,
               "usage: start_picture_probe [--quiet-ms N] [--timeout-ms N] [--pid-file F] [--log] -- "
               "COMMAND ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double QuietMs = 100, TimeoutMs = 20000;
  const char* PidFile = nullptr;
  bool Log = false;
  int Arg = 1;
  for (; Arg < argc; ++Arg) {
    const std::string A = argv[Arg];
    if (A == "--") {
      ++Arg;
      break;
    }
    if (A == "--log") {
      Log = true;
      continue;
    }
    if (Arg + 1 >= argc) return Usage();
    if (A == "--quiet-ms")
      QuietMs = std::atof(argv[++Arg]);
    else if (A == "--timeout-ms")
      TimeoutMs = std::atof(argv[++Arg]);
    else if (A == "--pid-file")
      PidFile = argv[++Arg];
    else
      return Usage();
  }
  if (Arg >= argc) return Usage();

  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fprintf(stderr, "start_picture_probe: cannot open the display\n");
    return 2;
  }
  int DamageEvent = 0, DamageError = 0;
  if (!XDamageQueryExtension(D, &DamageEvent, &DamageError)) {
    std::fprintf(stderr, "start_picture_probe: the display has no DAMAGE extension\n");
    return 2;
  }
  const int Screen = DefaultScreen(D);
  const Window Root = RootWindow(D, Screen);
  const int W = DisplayWidth(D, Screen), H = DisplayHeight(D, Screen);
  // The program before may still be leaving: its windows go when the server has seen its
  // connection close.
  for (int Try = 0; Try < 500 && MappedWindows(D, Root) > 0; ++Try) usleep(10000);
  XSelectInput(D, Root, SubstructureNotifyMask);
  // One event each time the damaged area turns non-empty; emptied again before each read
  // of the screen, so a drawing after the read always brings a new event.
  const Damage Dmg = XDamageCreate(D, Root, XDamageReportNonEmpty);
  ScreenReader Reader(D, Root, W, H);
  const uint64_t Blank = Reader.Hash();
  XSync(D, False);
  while (XPending(D)) {  // the probe's own set-up is no drawing of the program's
    XEvent E;
    XNextEvent(D, &E);
  }
  XDamageSubtract(D, Dmg, None, None);
  XSync(D, False);

  const double T0 = NowMs();
  if (Log) std::fprintf(stderr, "exec at %.1f ms of the monotonic clock\n", T0);
  const pid_t Child = fork();
  if (Child < 0) return 3;
  if (Child == 0) {
    // The program's own output is not the probe's; with --log its errors are kept, so
    // that its traces can be laid beside the probe's.
    const int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0) {
      dup2(Null, 1);
      if (!Log) dup2(Null, 2);
    }
    close(ConnectionNumber(D));
    execvp(argv[Arg], argv + Arg);
    _exit(127);
  }
  if (PidFile) {
    if (FILE* F = std::fopen(PidFile, "w")) {
      std::fprintf(F, "%d\n", int(Child));
      std::fclose(F);
    }
  }

  double MapMs = -1, FirstDrawMs = -1, LastChange = -1;
  uint64_t Current = Blank;
  std::vector<double> Grabs;
  bool Settled = false;
  const int Fd = ConnectionNumber(D);
  for (;;) {
    const double Now = NowMs();
    if (Now - T0 >= TimeoutMs) break;
    if (Current != Blank && LastChange >= 0 && Now - LastChange >= QuietMs) {
      Settled = true;
      break;
    }
    if (!XPending(D)) {
      double Wait = T0 + TimeoutMs - Now;
      if (Current != Blank && LastChange >= 0) Wait = std::min(Wait, LastChange + QuietMs - Now);
      pollfd P{Fd, POLLIN, 0};
      poll(&P, 1, std::max(0, int(Wait + 0.999)));
      if (!XPending(D)) {
        int ExitCode = 0;
        if (waitpid(Child, &ExitCode, WNOHANG) == Child) break;  // ended before settling
        continue;
      }
    }
    // Every event that has come, then one read of the screen for all of their drawings.
    bool Drawn = false;
    double LastDamage = -1;
    while (XPending(D)) {
      XEvent E;
      XNextEvent(D, &E);
      const double At = NowMs();
      if (E.type == DamageEvent + XDamageNotify) {
        Drawn = true;
        LastDamage = At;
        if (FirstDrawMs < 0) FirstDrawMs = At - T0;
      } else if (E.type == MapNotify) {
        if (MapMs < 0) MapMs = At - T0;
        if (Log) std::fprintf(stderr, "window 0x%lx mapped at %.1f ms\n", E.xmap.window, At - T0);
      }
    }
    if (!Drawn) continue;
    XDamageSubtract(D, Dmg, None, None);
    const double G0 = NowMs();
    const uint64_t Hash = Reader.Hash();
    Grabs.push_back(NowMs() - G0);
    if (Log)
      std::fprintf(stderr, "drawn at %.1f ms: %s\n", LastDamage - T0,
                   Hash == Current ? "no change"
                   : Hash == Blank ? "empty screen"
                                   : "changed");
    if (Hash != Current) {
      Current = Hash;
      LastChange = LastDamage;
    }
  }

  std::sort(Grabs.begin(), Grabs.end());
  const double GrabMedian = Grabs.empty() ? 0 : Grabs[Grabs.size() / 2];
  std::printf("picture_ms=%.1f map_ms=%.1f first_draw_ms=%.1f grabs=%zu grab_ms=%.2f shm=%d settled=%d\n",
              Settled ? LastChange - T0 : 0.0, MapMs, FirstDrawMs, Grabs.size(), GrabMedian, Reader.Shared() ? 1 : 0,
              Settled ? 1 : 0);
  std::fflush(stdout);
  XDamageDestroy(D, Dmg);
  XFlush(D);
  int ExitCode = 0;
  while (waitpid(Child, &ExitCode, 0) < 0 && errno == EINTR) {}
  return 0;
}
