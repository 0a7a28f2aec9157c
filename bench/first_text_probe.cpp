// The moment a program's window first shows lines of text, timed from its exec on the display
// in DISPLAY (a private Xvfb without a window manager): every POLL_MS the probe looks for a
// mapped top-level window whose title matches a pattern, reads the part of it where the
// document's text is drawn and counts the pixel rows that hold ink (text in any of the usual
// syntax colours: dark, or of a strong colour, unlike the white or grey of an empty area). A splash, an empty window or
// a one-line note leaves too few such rows; the first screen of a document fills many.
//
//   first_text_probe --title REGEX [--region L T R B] [--rows N] [--poll-ms N] [--timeout-ms N]
//                    [--pid-file F] [--shot F.ppm] -- COMMAND ARGS...
//
// The region is given in thousandths of the window's width and height (default 0 0 1000 1000);
// --rows is how many of its pixel rows must hold ink (default 60: about five lines of text).
// Prints one line, "first_screen_ms=T window=0xID rows=N" (T = -1 when the time ran out), writes
// the picture it judged to --shot and exits with 0, leaving the program running: whoever
// measures it further ends it (its id is in --pid-file). 2: no display; 3: the program could
// not start.
// Built on the fly by bench/compare_big_peers.sh:
//   c++ -O2 -std=c++20 first_text_probe.cpp -lX11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

double NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

struct Options {
  std::regex Title;
  int Region[4] = {0, 0, 1000, 1000};
  int Rows = 60;
  double PollMs = 20;
  double TimeoutMs = 60000;
  std::string PidFile, Shot;
};

// Ink: a pixel darker than the mid grey an empty area is painted in, or of a strong colour
// (light syntax colours: olive comments, orange strings), where the areas are white or grey.
bool Ink(unsigned long Pixel) {
  const int R = int((Pixel >> 16) & 0xFF), G = int((Pixel >> 8) & 0xFF), B = int(Pixel & 0xFF);
  return R * 299 + G * 587 + B * 114 < 100 * 1000 || std::max({R, G, B}) - std::min({R, G, B}) > 80;
}

// The newest mapped top-level window whose title matches; 0 when none.
Window FindWindow(Display* D, const std::regex& Title) {
  Window Root = DefaultRootWindow(D), Parent = 0, *Children = nullptr, Found = 0;
  unsigned int Count = 0;
  if (!XQueryTree(D, Root, &Root, &Parent, &Children, &Count)) return 0;
  for (unsigned int I = 0; I < Count; ++I) {
    XWindowAttributes A{};
    if (!XGetWindowAttributes(D, Children[I], &A) || A.map_state != IsViewable) continue;
    char* Name = nullptr;
    if (XFetchName(D, Children[I], &Name) && Name) {
      if (std::regex_search(Name, Title)) Found = Children[I];
      XFree(Name);
    }
  }
  if (Children) XFree(Children);
  return Found;
}

void WriteShot(const std::string& Path, XImage* Img) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return;
  std::fprintf(F, "P6\n%d %d\n255\n", Img->width, Img->height);
  for (int Y = 0; Y < Img->height; ++Y)
    for (int X = 0; X < Img->width; ++X) {
      const unsigned long P = XGetPixel(Img, X, Y);
      const unsigned char Rgb[3] = {static_cast<unsigned char>(P >> 16), static_cast<unsigned char>(P >> 8),
                                    static_cast<unsigned char>(P)};
      std::fwrite(Rgb, 1, 3, F);
    }
  std::fclose(F);
}

// The rows of the window's region (of its part on the screen) that hold at least three ink pixels; the picture is kept
// in Shot when asked.
int InkRows(Display* D, Window W, const Options& O, const std::string& Shot) {
  // Read from the screen: a window partly off it (a maximized one framed by nobody) cannot
  // be read whole.
  XWindowAttributes A{}, RootA{};
  const Window Root = DefaultRootWindow(D);
  if (!XGetWindowAttributes(D, W, &A) || !XGetWindowAttributes(D, Root, &RootA)) return 0;
  const int X0 = std::max(A.x, 0), Y0 = std::max(A.y, 0);
  const int X1 = std::min(A.x + A.width, RootA.width), Y1 = std::min(A.y + A.height, RootA.height);
  if (X1 - X0 < 2 || Y1 - Y0 < 2) return 0;
  XImage* Img = XGetImage(D, Root, X0, Y0, unsigned(X1 - X0), unsigned(Y1 - Y0), AllPlanes, ZPixmap);
  if (!Img) return 0;
  const int Width = X1 - X0, Height = Y1 - Y0;
  const int L = Width * O.Region[0] / 1000, T = Height * O.Region[1] / 1000;
  const int R = Width * O.Region[2] / 1000, B = Height * O.Region[3] / 1000;
  int Rows = 0;
  for (int Y = T; Y < B; ++Y) {
    int N = 0;
    for (int X = L; X < R && N < 3; ++X) N += Ink(XGetPixel(Img, X, Y));
    Rows += N >= 3;
  }
  if (!Shot.empty()) WriteShot(Shot, Img);
  XDestroyImage(Img);
  return Rows;
}

// A window that goes away between the look-up and the read is no reason to stop.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int Usage() {
  std::fprintf(stderr,
               "usage: first_text_probe --title REGEX [--region L T R B] [--rows N] [--poll-ms N] "
               "[--timeout-ms N] [--pid-file F] [--shot F.ppm] -- COMMAND ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options O;
  bool HaveTitle = false;
  int Arg = 1;
  for (; Arg < argc; ++Arg) {
    const std::string A = argv[Arg];
    if (A == "--") {
      ++Arg;
      break;
    }
    if (Arg + 1 >= argc) return Usage();
    if (A == "--title") {
      O.Title = std::regex(argv[++Arg]);
      HaveTitle = true;
    } else if (A == "--region") {
      if (Arg + 4 >= argc) return Usage();
      for (int& V : O.Region) V = std::atoi(argv[++Arg]);
    } else if (A == "--rows") {
      O.Rows = std::atoi(argv[++Arg]);
    } else if (A == "--poll-ms") {
      O.PollMs = std::atof(argv[++Arg]);
    } else if (A == "--timeout-ms") {
      O.TimeoutMs = std::atof(argv[++Arg]);
    } else if (A == "--pid-file") {
      O.PidFile = argv[++Arg];
    } else if (A == "--shot") {
      O.Shot = argv[++Arg];
    } else {
      return Usage();
    }
  }
  if (!HaveTitle || Arg >= argc) return Usage();
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fprintf(stderr, "first_text_probe: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  const double T0 = NowMs();
  const pid_t Pid = fork();
  if (Pid == 0) {
    const int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0) {
      dup2(Null, 1);
      dup2(Null, 2);
    }
    execvp(argv[Arg], argv + Arg);
    _exit(127);
  }
  if (Pid < 0) return 3;
  if (!O.PidFile.empty()) {
    if (FILE* F = std::fopen(O.PidFile.c_str(), "w")) {
      std::fprintf(F, "%d\n", int(Pid));
      std::fclose(F);
    }
  }
  Window W = 0;
  int Rows = 0;
  double Found = -1;
  while (NowMs() - T0 < O.TimeoutMs) {
    if (!W) W = FindWindow(D, O.Title);
    if (W) {
      // A window that went away (a splash titled like the main one) is looked for again.
      Rows = InkRows(D, W, O, "");
      if (Rows == 0) W = FindWindow(D, O.Title);
      if (Rows >= O.Rows) {
        Found = NowMs() - T0;
        if (!O.Shot.empty()) InkRows(D, W, O, O.Shot);
        break;
      }
    }
    usleep(useconds_t(O.PollMs * 1000));
  }
  std::printf("first_screen_ms=%.0f window=0x%lx rows=%d\n", Found, static_cast<unsigned long>(W), Rows);
  std::fflush(stdout);
  XCloseDisplay(D);
  return 0;
}
