// Shared helpers for the window system tests: a window class whose procedure records
// the messages it gets and lets a test answer chosen messages itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace klv::platform::testutil {

// The two layouts the keyboard tests switch between.
inline const HKL kUS = LayoutHandle(kLayoutUS);
inline const HKL kRU = LayoutHandle(kLayoutRussian);

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// What the recording procedure does: records every message, then runs the handler
// registered for that message (if any) or DefWindowProc.
struct Recorder {
  std::vector<Seen> seen;
  std::map<UINT, std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>> handlers;
  bool recording = true;

  // The messages seen that are in `filter`, in order.
  std::vector<UINT> Only(const std::vector<UINT>& filter, HWND hwnd = nullptr) const {
    std::vector<UINT> out;
    for (auto& s : seen)
      if ((!hwnd || s.hwnd == hwnd) && std::find(filter.begin(), filter.end(), s.msg) != filter.end())
        out.push_back(s.msg);
    return out;
  }
  std::vector<Seen> Of(UINT msg) const {
    std::vector<Seen> out;
    for (auto& s : seen)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  int Count(UINT msg, HWND hwnd = nullptr) const {
    int n = 0;
    for (auto& s : seen)
      if (s.msg == msg && (!hwnd || s.hwnd == hwnd)) ++n;
    return n;
  }
};

inline Recorder*& CurrentRecorder() {
  static thread_local Recorder* r = nullptr;
  return r;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Recorder* r = CurrentRecorder();
  if (r) {
    if (r->recording) r->seen.push_back(Seen{hwnd, msg, wParam, lParam});
    auto it = r->handlers.find(msg);
    if (it != r->handlers.end()) return it->second(hwnd, msg, wParam, lParam);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers (once) the recording classes: "KlvTestWnd" (CS_DBLCLKS, white background)
// and "KlvTestPlain" (no double clicks, no background brush).
inline void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "KlvTestWnd";
  RegisterClass(&wc);
  wc.style = 0;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = "KlvTestPlain";
  RegisterClass(&wc);
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    CurrentRecorder() = &rec;
  }
  void TearDown() override {
    klv::platform::test::ResetThreadWindows();
    klv::platform::test::PumpMessages();
    CurrentRecorder() = nullptr;
  }
  HWND Top(DWORD style = WS_OVERLAPPEDWINDOW, RECT r = RECT{100, 100, 500, 400}, const char* cls = "KlvTestWnd",
           DWORD ex = 0) {
    return CreateWindowEx(ex, cls, "Top", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                          nullptr, nullptr);
  }
  HWND Child(HWND parent, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, int id = 1, const char* cls = "KlvTestWnd") {
    return CreateWindowEx(0, cls, "Child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  Recorder rec;
};

inline POINT ScreenOf(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace klv::platform::testutil
