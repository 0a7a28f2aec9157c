// Message queues: cross-thread sends, retrieval order and filters, quitting, timers,
// hooks and registered messages.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class MessageTest : public UserTest {};

// A worker thread owning one window whose procedure is given by the test; it runs a
// message loop until its window is destroyed.
struct Worker {
  // The Worker pointer arrives with WM_NCCREATE and is kept in the window's user data. A message
  // that comes earlier finds null there and goes to DefWindowProc.
  static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Worker* self = reinterpret_cast<Worker*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (m == WM_NCCREATE) {
      self = static_cast<Worker*>(reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams);
      SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Stands ahead of the handler, so a handler that takes WM_DESTROY cannot keep the message loop
    // alive.
    if (m == WM_DESTROY) PostQuitMessage(0);
    if (self && self->handler) {
      LRESULT r;
      if (self->handler(h, m, wp, lp, &r)) return r;
    }
    return DefWindowProc(h, m, wp, lp);
  }
  // Runs on the worker's thread. Returning true means *r holds the answer, while false passes the
  // message on to DefWindowProc. Set it before Start, since creating the window already sends
  // messages.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> threadId{0};
  std::thread thread;

  void Start() {
    // The class stays registered across tests, so it is registered just the first time. The flag
    // is plain because Start is called from the test thread.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "KlvTestWorker";
      RegisterClass(&wc);
      registered = true;
    }
    thread = std::thread([this] {
      HWND h = CreateWindowEx(0, "KlvTestWorker", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, this);
      // Stored before hwnd, which is what Start waits for, so both values are there once Start
      // succeeds.
      threadId = GetCurrentThreadId();
      hwnd = h;
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    });
    ASSERT_TRUE(klv::testing::WaitUntil([&] { return hwnd.load() != nullptr; })) << "the worker made no window";
  }
  // WM_CLOSE reaches DefWindowProc, which destroys the window; WM_DESTROY then posts the quit that
  // ends the loop. A handler has to let WM_CLOSE through, and must not be blocked, or the join
  // does not return.
  void Stop() {
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    thread.join();
  }
};

TEST_F(MessageTest, SendMessageAcrossThreadsBothWaysAndNested) {
  HWND mine = Top(WS_POPUP);
  DWORD me = GetCurrentThreadId();
  std::atomic<int> servedOnMainThread{0};
  rec.handlers[WM_USER + 1] = [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    if (GetCurrentThreadId() == me) ++servedOnMainThread;
    EXPECT_TRUE(InSendMessage());
    return static_cast<LRESULT>(wp * 2);
  };
  Worker w;
  w.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_USER + 2) return false;
    // Sends back to the main thread while the main thread waits for this reply.
    *r = SendMessage(mine, WM_USER + 1, wp, 0) + 1;
    return true;
  };
  w.Start();
  // The worker sends 20 back, the test window doubles it to 40 and the worker adds 1. This can
  // finish only if the test thread serves the inner send while waiting for the outer one.
  EXPECT_EQ(SendMessage(w.hwnd, WM_USER + 2, 20, 0), 41);
  EXPECT_EQ(servedOnMainThread, 1);

  // The worker sends on its own initiative while the main thread waits on a thread handle.
  std::atomic<LRESULT> got{0};
  std::thread sender([&] { got = SendMessage(mine, WM_USER + 1, 5, 0); });
  // The pump has to come before the join. A plain join serves no messages, so the sender would
  // wait for this thread while this thread waits for it.
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    return got != 0;
  })) << "the worker's message was never served";
  sender.join();
  EXPECT_EQ(got, 10);
  EXPECT_EQ(servedOnMainThread, 2);
  w.Stop();
}

TEST_F(MessageTest, ThreadWaitingOnAnEventServesSentMessages) {
  HWND mine = Top(WS_POPUP);
  DWORD me = GetCurrentThreadId();
  bool servedHere = false;
  rec.handlers[WM_USER + 3] = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    // A plain bool is enough: the window belongs to the test thread, which is where the handler is
    // expected to run and where the value is read.
    servedHere = GetCurrentThreadId() == me;
    return 7;
  };
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<LRESULT> answer{0};
  std::thread worker([&] {
    answer = SendMessage(mine, WM_USER + 3, 0, 0);
    // Reached after SendMessage has returned, so the event shows that the send was answered during
    // the wait.
    SetEvent(done);
  });
  // Without serving sent messages this wait could never end.
  EXPECT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
  worker.join();
  EXPECT_EQ(answer, 7);
  EXPECT_TRUE(servedHere);
  CloseHandle(done);
}

TEST_F(MessageTest, SendMessageTimeoutGivesUpOnABusyThread) {
  std::mutex block;
  block.lock();
  std::atomic<bool> busy{false};
  Worker w;
  w.handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 4) return false;
    busy = true;
    std::lock_guard<std::mutex> lk(block);  // busy until the test lets go
    *r = 1;
    return true;
  };
  w.Start();
  // Posted, not sent: a send would hold the test thread until the handler finished, and the
  // handler is waiting for the test thread.
  PostMessage(w.hwnd, WM_USER + 4, 0, 0);
  // Makes sure that the worker is inside the handler before the timed send; an idle worker would
  // simply answer.
  EXPECT_TRUE(klv::testing::WaitUntil([&] { return busy.load(); })) << "the worker never took the message";
  DWORD_PTR result = 123;
  EXPECT_EQ(SendMessageTimeout(w.hwnd, WM_USER + 5, 0, 0, SMTO_NORMAL, 50, &result), 0);
  // The starting value of 123 shows that a failed send leaves the result alone.
  EXPECT_EQ(result, 123u);
  // Has to come before Stop, because the worker cannot reach WM_CLOSE while its handler waits for
  // the mutex.
  block.unlock();
  w.Stop();
}

TEST_F(MessageTest, WindowsOfAnEndingThreadGoWithIt) {
  std::atomic<HWND> made{nullptr};
  std::thread t([&] {
    // The thread ends without destroying its window or running a message loop, so the cleanup has
    // to come from the thread's end itself.
    made = CreateWindowEx(0, "KlvTestPlain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  });
  t.join();
  ASSERT_NE(made.load(), nullptr);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(SendMessage(made, WM_USER, 0, 0), 0) << "sending to it fails instead of waiting forever";
}

TEST_F(MessageTest, MsgWaitReturnsForObjectsInputOrTimeout) {
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The event is not set and the queue has nothing to report, so the 20 ms run out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE, QS_POSTMESSAGE);
  // One handle makes the input result WAIT_OBJECT_0 + 1. The wait leaves the message queued, which
  // is why the next line can try it against another mask.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_KEY), WAIT_TIMEOUT) << "posted messages are not keys";
  MSG m;
  // Takes the posted message out. Left there, it would end the next wait as input before the event
  // was looked at.
  PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
  std::thread setter([&] { SetEvent(ev); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20000, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(ev);
}

TEST_F(MessageTest, ReplyMessageFreesTheSenderEarly) {
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  Worker w;
  w.handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 6) return false;
    EXPECT_TRUE(InSendMessage());
    EXPECT_TRUE(ReplyMessage(5));
    EXPECT_FALSE(ReplyMessage(6)) << "only the first reply counts";
    EXPECT_TRUE(InSendMessageEx(nullptr) & ISMEX_REPLIED);
    // Holds the handler open until the sender has shown that it is free, so the early answer does
    // not depend on timing.
    EXPECT_TRUE(klv::testing::WaitUntil([&] { return release.load(); }));
    finished = true;
    *r = 99;  // too late: the sender already has its answer
    return true;
  };
  w.Start();
  EXPECT_EQ(SendMessage(w.hwnd, WM_USER + 6, 0, 0), 5);
  EXPECT_FALSE(finished) << "the answer came while the handler still ran";
  release = true;
  // The test thread sent a message but is not handling one, so there is nobody to reply to.
  EXPECT_FALSE(ReplyMessage(1)) << "not inside a sent message";
  w.Stop();
  // Enumerations see only the windows of the thread asked for.
  HWND mine = Top(WS_POPUP);
  std::vector<HWND> seen;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{mine}));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(mine, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST_F(MessageTest, RetrievalOrderSentPostedInputPaintTimer) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  // Clears what creating and showing the window left behind, so that the list at the end holds
  // just what is queued below.
  kt::PumpMessages();
  // The five sources are set up in the reverse of the expected order, so arrival order could not
  // give the right result by accident.
  SetTimer(h, 1, 10, nullptr);
  // Puts the 10 ms timer 10 ms overdue without sleeping.
  kt::AdvanceClock(20);
  InvalidateRect(h, nullptr, FALSE);
  kt::MouseMove(150, 150);
  PostMessage(h, WM_USER, 0, 0);
  // Sent from another thread because a send from this one would call the procedure directly, past
  // the queue. The notification does not wait, so joining before the first peek is fine.
  std::thread other([&] { SendNotifyMessage(h, WM_USER + 1, 0, 0); });
  other.join();
  rec.seen.clear();
  std::vector<UINT> got;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (got.empty()) {
      EXPECT_EQ(rec.Count(WM_USER + 1), 1) << "sent messages are served first";
    }
    got.push_back(m.message);
    // Dispatching matters for the order as well: WM_PAINT would be returned again and again, and
    // the timer never reached, if the window were not validated.
    DispatchMessage(&m);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageTest, FiltersAndNoRemove) {
  HWND a = Top(WS_POPUP);
  HWND b = Top(WS_POPUP);
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  // Has no window, so it is the one message that the -1 filter finds.
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 0, 0);
  PostMessage(a, WM_APP, 0, 0);
  MSG m;
  struct Case {
    HWND filter;
    UINT min, max;
    UINT expected;
  };
  const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  // The cases share one queue, and each takes its message out. The expected ones lie behind others
  // that the filter must skip: WM_APP is found while the earlier WM_USER + 1 is still waiting.
  for (const Case& c : std::vector<Case>{{b, 0, 0, WM_USER + 2},
                                         {threadOnly, 0, 0, WM_USER + 3},
                                         {nullptr, WM_APP, WM_APP + 10, WM_APP},
                                         {a, 0, 0, WM_USER + 1}}) {
    ASSERT_TRUE(PeekMessage(&m, c.filter, c.min, c.max, PM_NOREMOVE));
    EXPECT_EQ(m.message, c.expected);
    ASSERT_TRUE(PeekMessage(&m, c.filter, c.min, c.max, PM_REMOVE));
    EXPECT_EQ(m.message, c.expected) << "PM_NOREMOVE left it in place";
  }
  // The range covers the four posted numbers, so finding nothing shows that each was removed once.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_APP + 100, PM_REMOVE));
}

TEST_F(MessageTest, QuitComesAfterPostedMessages) {
  PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  PostQuitMessage(3);
  // Posted after the quit was requested and still expected ahead of it.
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  MSG m;
  std::vector<UINT> got;
  while (GetMessage(&m, nullptr, 0, 0)) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  // GetMessage fills in the message even when it returns FALSE, so the exit code can be read from
  // wParam.
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit is delivered once";
}

// Global because a timer procedure is a plain function and cannot capture anything.
std::vector<UINT_PTR> g_fired;
// Records 1000 for a proper id and 1001 for a zero one, which sets it apart from the small window
// timer ids and exposes a missing id.
void CALLBACK_ThreadTimer(HWND, UINT, UINT_PTR id, DWORD) { g_fired.push_back(1000 + (id ? 0 : 1)); }

TEST_F(MessageTest, AFrozenClockMovesOnlyByAdvanceClock) {
  HWND h = Top(WS_POPUP);
  kt::PumpMessages();
  struct Thaw {
    // The clock is shared by the whole process, so it is set running again on leaving the test,
    // whichever way that happens.
    ~Thaw() { kt::FreezeClock(false); }
  } thaw;
  kt::FreezeClock(true);
  SetTimer(h, 1, 10, nullptr);
  // Real time goes past the timer's period (bounded by the steady clock itself).
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) std::this_thread::yield();
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_TIMER, h), 0) << "real time does not move a frozen clock";
  // Due exactly 10 ms after the frozen instant: 9 is one short, and the next step reaches it,
  // since a timer fires when its due time equals the clock.
  kt::AdvanceClock(9);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_TIMER, h), 0);
  kt::AdvanceClock(1);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_TIMER, h), 1);
  KillTimer(h, 1);
}

TEST_F(MessageTest, TimersFireByDueTimeAndStopWhenKilled) {
  HWND h = Top(WS_POPUP);
  g_fired.clear();
  rec.handlers[WM_TIMER] = [](HWND, UINT, WPARAM id, LPARAM) -> LRESULT {
    g_fired.push_back(id);
    return 0;
  };
  ASSERT_EQ(SetTimer(h, 1, 1000, nullptr), 1u);
  ASSERT_EQ(SetTimer(h, 2, 500, nullptr), 2u);
  // With a null window and id 0 the timer gets an id of its own, which has to be kept to kill it
  // later.
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 700, CALLBACK_ThreadTimer);
  ASSERT_NE(threadTimer, 0u);
  kt::PumpMessages();
  EXPECT_TRUE(g_fired.empty());
  // At 600 just the 500 ms timer is due. Its next time counts from the moment it was taken, 600 +
  // 500 = 1100, not from 500.
  kt::AdvanceClock(600);
  kt::PumpMessages();
  EXPECT_EQ(g_fired, (std::vector<UINT_PTR>{2}));
  g_fired.clear();
  kt::AdvanceClock(550);  // t = 1150: the thread timer (700), id 1 (1000), id 2 (1100)
  kt::PumpMessages();
  // The order follows the due times 700, 1000 and 1100, not the order of creation, in which id 1
  // comes first.
  EXPECT_EQ(g_fired, (std::vector<UINT_PTR>{1000, 1, 2}));

  // However late, a timer gives one WM_TIMER, not one per period missed.
  g_fired.clear();
  KillTimer(nullptr, threadTimer);
  KillTimer(h, 1);
  // Ten periods of timer 2 go by in one step, and the other two timers are already gone.
  kt::AdvanceClock(5000);
  kt::PumpMessages();
  EXPECT_EQ(g_fired, (std::vector<UINT_PTR>{2}));

  // Setting an existing id again restarts it.
  g_fired.clear();
  KillTimer(h, 2);
  SetTimer(h, 3, 100, nullptr);
  kt::AdvanceClock(80);
  // The restart at 80 moves the due time from 100 to 180. At 130 the old time has passed without
  // firing, and at 190 the new one has been reached.
  SetTimer(h, 3, 100, nullptr);
  kt::AdvanceClock(50);
  kt::PumpMessages();
  EXPECT_TRUE(g_fired.empty());
  kt::AdvanceClock(60);
  kt::PumpMessages();
  EXPECT_EQ(g_fired, (std::vector<UINT_PTR>{3}));
  EXPECT_TRUE(KillTimer(h, 3));
  EXPECT_FALSE(KillTimer(h, 3));
  kt::AdvanceClock(1000);
  g_fired.clear();
  kt::PumpMessages();
  EXPECT_TRUE(g_fired.empty());
  // A window's timers die with it.
  SetTimer(h, 4, 10, nullptr);
  DestroyWindow(h);
  kt::AdvanceClock(100);
  // The timer would have been due after 10 ms, so a count of 0 shows that it was removed with the
  // window.
  EXPECT_EQ(kt::PumpMessages(), 0);
}

TEST_F(MessageTest, RegisteredMessagesAndFormatsShareOneTable) {
  UINT a = RegisterWindowMessage("KelvoraTestMessage");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  // Names are compared without regard to case, so a different spelling finds the same entry.
  EXPECT_EQ(RegisterWindowMessage("KELVORATESTMESSAGE"), a);
  EXPECT_NE(RegisterWindowMessage("KelvoraTestMessage2"), a);
  EXPECT_EQ(RegisterClipboardFormat("kelvoratestmessage"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  char name[64];
  // The length is that of the name, 18 characters, without the terminating zero. The text keeps
  // the spelling of the first registration.
  EXPECT_EQ(GetClipboardFormatName(a, name, sizeof name), 18);
  EXPECT_STREQ(name, "KelvoraTestMessage");
}

// Hooks ---------------------------------------------------------------------------------

struct HookLog {
  std::vector<std::string> calls;
  // The hook functions need these handles to pass the call on, and the first one also needs its
  // own to unhook itself.
  HHOOK first = nullptr, second = nullptr;
};
// Hook functions are plain functions without a context, so they find the log here. It points to a
// local of the test, so both hooks have to be gone before that test ends.
HookLog* g_hooks;

LRESULT FirstHook(int code, WPARAM wp, LPARAM lp) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lp);
  // The chain also sees other messages sent to windows of this thread, so both hooks log this one
  // number only.
  if (cwp->message == WM_USER + 9) {
    g_hooks->calls.push_back("first");
    // Unhooking itself while the chain runs must not break the chain.
    UnhookWindowsHookEx(g_hooks->first);
  }
  // Passes on a handle that may have been unhooked a moment ago; the next hook still has to be
  // found from it.
  return CallNextHookEx(g_hooks->first, code, wp, lp);
}

LRESULT SecondHook(int code, WPARAM wp, LPARAM lp) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lp);
  if (cwp->message == WM_USER + 9) g_hooks->calls.push_back("second");
  return CallNextHookEx(g_hooks->second, code, wp, lp);
}

TEST_F(MessageTest, CallWndProcHooksChainAndUnhookInsideAHook) {
  HookLog log;
  g_hooks = &log;
  HWND h = Top(WS_POPUP);
  // Installed first under the name second, because the newest hook is called first.
  log.second = SetWindowsHookEx(WH_CALLWNDPROC, SecondHook, nullptr, GetCurrentThreadId());
  log.first = SetWindowsHookEx(WH_CALLWNDPROC, FirstHook, nullptr, GetCurrentThreadId());
  SendMessage(h, WM_USER + 9, 0, 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "second"})) << "newest hook first";
  log.calls.clear();
  SendMessage(h, WM_USER + 9, 0, 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"second"}));
  // The hook has already removed itself, so a further attempt has to fail.
  EXPECT_FALSE(UnhookWindowsHookEx(log.first));
  EXPECT_TRUE(UnhookWindowsHookEx(log.second));
  log.calls.clear();
  SendMessage(h, WM_USER + 9, 0, 0);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(MessageTest, CbtHookCanVetoCreationAndSeesActivation) {
  // Static so that the hook can reach it: a lambda with a capture does not convert to a plain
  // function pointer. It is cleared because it outlives one run of the test.
  static std::vector<int> codes;
  codes.clear();
  HHOOK hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        codes.push_back(code);
        if (code == HCBT_CREATEWND) {
          auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lp);
          // A nonzero answer to HCBT_CREATEWND refuses the window, and CreateWindowEx then returns
          // null.
          if (cbt->lpcs->lpszName && std::string(cbt->lpcs->lpszName) == "refuse") return 1;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  EXPECT_EQ(CreateWindowEx(0, "KlvTestWnd", "refuse", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetFocus(h);
  DestroyWindow(h);
  UnhookWindowsHookEx(hook);
  // Checks that each code turned up, not its order or number, as creating and focusing a window
  // may report others in between.
  for (int c : {HCBT_CREATEWND, HCBT_ACTIVATE, HCBT_DESTROYWND})
    EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << c;
}

TEST_F(MessageTest, GetMessageHookSeesPostedMessages) {
  static std::vector<UINT> seen;
  seen.clear();
  // Thread id 0 asks for a hook that is not tied to one thread, unlike the other hook tests, which
  // name the current one.
  HHOOK hook = SetWindowsHookEx(
      WH_GETMESSAGE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(lp);
        seen.push_back(m->message);
        if (m->message == WM_USER + 20) m->message = WM_USER + 21;  // hooks may change it
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, 0);
  HWND h = Top(WS_POPUP);
  PostMessage(h, WM_USER + 20, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // The caller gets the number written by the hook, while seen holds the one that was posted,
  // noted before the change.
  EXPECT_EQ(m.message, WM_USER + 21u);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 20}));
  UnhookWindowsHookEx(hook);
}

}  // namespace
