// Full-screen text repaint: 60 lines of 160 columns drawn as 8-character tokens with
// ExtTextOut (opaque background, one advance per character), Courier New 10 pt, into
// a 1280x1024 window (on the headless display unless KLV_BACKEND says otherwise) or
// memory bitmap, the way the edit control repaints a screen of text. Only the public
// Win32 interface is used, as the edit control does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

// The class is registered on the first call only, since a second registration of the same name
// would fail. WS_POPUP gives a window without caption or border, so the whole 1280x1024 is client
// area.
HWND CreateScreenWindow() {
  static const ATOM Class = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KlvBenchScreen";
    return RegisterClassA(&wc);
  }();
  if (!Class) return nullptr;
  return CreateWindowEx(0, "KlvBenchScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr, nullptr, nullptr,
                        nullptr);
}

// Owns the device context, the font and either a window or a bitmap. A non-null bmp marks the
// memory variant, and the destructor picks its cleanup by it.
struct Screen {
  Screen(bool windowDC) {
    if (windowDC) {
      hwnd = CreateScreenWindow();
      dc = GetDC(hwnd);
    } else {
      dc = CreateCompatibleDC(nullptr);
      bmp = CreateBitmap(1280, 1024, 1, 32, nullptr);
      // A new memory DC holds only a 1x1 monochrome bitmap, so nothing useful could be drawn
      // before this selection.
      SelectObject(dc, bmp);
    }
    // A negative height asks for the character height, not the cell height: 10 pt at 96 dpi is 10
    // * 96 / 72, about 13 pixels.
    font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    // Must come before GetTextMetrics, which measures the font currently selected.
    SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    lineHeight = tm.tmHeight;
    charWidth = tm.tmAveCharWidth;
    const char* words = "function (var x = 0; x < 10; x++) { total += value[x]; } // \xCF\xF0\xE8\xE2\xE5\xF2 <html> ";
    std::string w(words);
    for (int l = 0; l < 60; ++l) {
      std::string line;
      while (line.size() < 160) line += w.substr(static_cast<size_t>(l) % w.size());
      lines.push_back(line.substr(0, 160));
    }
    dx.assign(8, charWidth);
  }
  // The DC goes first, as a bitmap or font should not be deleted while still selected into one.
  ~Screen() {
    if (bmp) {
      DeleteDC(dc);
      DeleteObject(bmp);
    } else {
      ReleaseDC(hwnd, dc);
      DestroyWindow(hwnd);
    }
    DeleteObject(font);
  }
  void Paint() {
    static const COLORREF fg[4] = {RGB(0, 0, 0), RGB(0, 0, 128), RGB(128, 0, 0), RGB(0, 128, 0)};
    static const COLORREF bg[4] = {RGB(255, 255, 255), RGB(255, 255, 224), RGB(240, 240, 240), RGB(255, 255, 255)};
    for (int l = 0; l < 60; ++l) {
      int y = l * lineHeight;
      for (int t = 0; t < 20; ++t) {
        int x = t * 8 * charWidth;
        SetTextColor(dc, fg[(l + t) % 4]);
        SetBkColor(dc, bg[(l + t) % 4]);
        RECT r{x, y, x + 8 * charWidth, y + lineHeight};
        // ETO_OPAQUE fills r with the background colour, so no separate erase is needed. The eight
        // advances in dx add up to the width of r.
        ExtTextOut(dc, x, y, ETO_OPAQUE, &r, lines[static_cast<size_t>(l)].data() + t * 8, 8, dx.data());
      }
    }
  }
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  int lineHeight = 16, charWidth = 8;
  std::vector<std::string> lines;
  std::vector<INT> dx;
};

void BM_TextRepaintWindowDC(benchmark::State& state) {
  Screen s(true);
  s.Paint();  // warm the glyph cache
  for (auto _ : state) {
    s.Paint();
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Each frame counts as 60 * 160 = 9,600 glyphs, spaces included.
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 60 * 160, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextRepaintWindowDC)->Unit(benchmark::kMillisecond);

void BM_TextRepaintMemoryDC(benchmark::State& state) {
  Screen s(false);
  s.Paint();
  for (auto _ : state) {
    s.Paint();
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextRepaintMemoryDC)->Unit(benchmark::kMillisecond);

// Same screen through a complex clip (a window partly covered by two others).
void BM_TextRepaintClipped(benchmark::State& state) {
  Screen s(true);
  HRGN vis = CreateRectRgn(0, 0, 1280, 1024);
  // Cuts holes of 400x300 and 200x400 pixels out of the full area, leaving a region of many
  // rectangles to clip against.
  for (const RECT& covered : {RECT{200, 100, 600, 400}, RECT{900, 500, 1100, 900}}) {
    HRGN cut = CreateRectRgnIndirect(&covered);
    CombineRgn(vis, vis, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  SelectClipRgn(s.dc, vis);
  // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
  DeleteObject(vis);
  s.Paint();
  for (auto _ : state) {
    s.Paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextRepaintClipped)->Unit(benchmark::kMillisecond);

// One line repainted (the common case while typing).
void BM_TextRepaintOneLine(benchmark::State& state) {
  // The timed loop sets no colours, so it draws with those left by the last token of the warming
  // Paint: (59 + 19) % 4 = 2, dark red on light grey.
  Screen s(true);
  s.Paint();
  for (auto _ : state) {
    for (int t = 0; t < 20; ++t) {
      int x = t * 8 * s.charWidth;
      RECT r{x, 0, x + 8 * s.charWidth, s.lineHeight};
      ExtTextOut(s.dc, x, 0, ETO_OPAQUE, &r, s.lines[0].data() + t * 8, 8, s.dx.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextRepaintOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a value already in the environment. The call comes before any benchmark
  // creates a window or DC.
  setenv("KLV_BACKEND", "headless", 0);  // measure drawing, not a display server
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
