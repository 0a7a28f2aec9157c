// Window handles across threads: message boxes shown by several workers at once (the
// first registers the box classes and draws the icons), and sending to windows that
// their own thread destroys meanwhile.
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;

class HandleThreadsTest : public UserTest {};

TEST_F(HandleThreadsTest, WorkersShowMessageBoxesAtOnce) {
  // Each worker answers its own box: its creation hook posts the OK command to it, which
  // the box's modal loop then reads.
  constexpr int kWorkers = 5;
  std::atomic<bool> go{false};
  std::atomic<int> answered{0}, finished{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.emplace_back([&] {
      HHOOK hook = SetWindowsHookEx(
          WH_CBT,
          [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            if (code == HCBT_CREATEWND) {
              char cls[32] = {};
              GetClassName(reinterpret_cast<HWND>(wp), cls, sizeof cls);
              if (std::string(cls) == "#32770") PostMessage(reinterpret_cast<HWND>(wp), WM_COMMAND, IDOK, 0);
            }
            return CallNextHookEx(nullptr, code, wp, lp);
          },
          nullptr, GetCurrentThreadId());
      klv::testing::WaitUntil([&] { return go.load(); });
      if (MessageBox(nullptr, "From a worker", "Kelvora", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) ++answered;
      UnhookWindowsHookEx(hook);
      ++finished;
    });
  go = true;
  // A box that never closes fails here (and the joinable threads end the program)
  // instead of hanging the test.
  ASSERT_TRUE(klv::testing::WaitUntil([&] { return finished == kWorkers; })) << finished << " boxes closed";
  for (auto& w : workers) w.join();
  EXPECT_EQ(answered, kWorkers);
  EXPECT_NE(LoadIcon(nullptr, IDI_INFORMATION), nullptr);
}

std::atomic<int> gServed{0};
LRESULT CountingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) {
    ++gServed;
    return 7;
  }
  return DefWindowProc(h, m, wp, lp);
}

TEST_F(HandleThreadsTest, SendingToWindowsTheirThreadDestroysMeanwhile) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "KlvThreadsCounting";
  RegisterClass(&wc);
  // The worker makes and destroys windows one after another, each living until it has
  // answered a message (or a moment has passed); this thread sends to whichever handle
  // is current, so sends race the destruction.
  std::atomic<HWND> current{nullptr};
  std::atomic<bool> done{false};
  std::atomic<DWORD> workerId{0};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    for (int i = 0; i < 150; ++i) {
      HWND h = CreateWindowEx(0, "KlvThreadsCounting", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      const int before = gServed;
      current = h;
      klv::testing::WaitUntil(
          [&] {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            return gServed > before;
          },
          std::chrono::milliseconds(50));
      DestroyWindow(h);
    }
    done = true;
  });
  std::set<DWORD> owners;
  int answers = 0;
  klv::testing::WaitUntil([&] {
    HWND h = current;
    if (h) {
      owners.insert(GetWindowThreadProcessId(h, nullptr));
      DWORD_PTR r = 0;
      if (SendMessageTimeout(h, WM_USER, 0, 0, SMTO_NORMAL, 100, &r)) answers += r == 7;
      PostMessage(h, WM_USER, 0, 0);
    }
    return done.load();
  });
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_GT(answers, 0);
  owners.erase(0);  // asked after the window had gone
  EXPECT_EQ(owners, (std::set<DWORD>{workerId.load()}));
  EXPECT_FALSE(IsWindow(current.load()));
  EXPECT_EQ(SendMessage(current.load(), WM_USER, 0, 0), 0);
}

TEST_F(HandleThreadsTest, AWindowDCWorksOnlyOnItsOwnThread) {
  HWND h = Top(WS_POPUP | WS_VISIBLE);
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ elsewhere = reinterpret_cast<HGDIOBJ>(1);
  std::thread other([&] { elsewhere = SelectObject(dc, GetStockObject(BLACK_PEN)); });
  other.join();
  EXPECT_EQ(elsewhere, nullptr) << "another thread's use is refused";
  EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr) << "the owner's works";
  EXPECT_EQ(ReleaseDC(h, dc), 1);
}

}  // namespace
