// Worker threads: Synchronize and Queue run their calls on the window thread through the
// message loop (or while it waits for the worker), exceptions go back to the worker, and
// the thread's end is reported on the window thread.
#include "classlib/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/TestSupport.h"

using namespace klv::classlib::testutil;

namespace {

// A thread whose Execute is a function of the test.
class TFnThread : public TThread {
 public:
  explicit TFnThread(std::function<void(TFnThread*)> Fn) : TThread(true), FFn(std::move(Fn)) {}
  ~TFnThread() override { ++Destroyed; }
  using TThread::Terminated;
  static inline std::atomic<int> Destroyed{0};

 protected:
  void Execute() override { FFn(this); }

 private:
  std::function<void(TFnThread*)> FFn;
};

class ThreadsTest : public ControlTest {};

TEST_F(ThreadsTest, SynchronizeRunsOnTheWindowThreadWhileTheLoopRuns) {
  const std::thread::id Main = std::this_thread::get_id();
  std::vector<std::string> Log;  // touched on the window thread only
  std::atomic<int> SeenAfterReturn{0};
  TOwned<TFnThread> T(new TFnThread([&](TFnThread* Self) {
    for (int I = 0; I < 3; ++I) {
      Self->Synchronize(
          [&, I] { Log.push_back(std::to_string(I) + (std::this_thread::get_id() == Main ? " main" : " worker")); });
      // Synchronize returned only after the call ran.
      if (static_cast<int>(Log.size()) == I + 1) ++SeenAfterReturn;
    }
  }));
  T->Start();
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return T->GetFinished();
  })) << "the worker never finished";
  T->WaitFor();
  EXPECT_EQ(Log, (std::vector<std::string>{"0 main", "1 main", "2 main"}));
  EXPECT_EQ(SeenAfterReturn, 3);
}

TEST_F(ThreadsTest, WaitForOnTheWindowThreadRunsSynchronizedCallsInsteadOfDeadlocking) {
  std::vector<int> Log;
  TOwned<TFnThread> T(new TFnThread([&](TFnThread* Self) {
    for (int I = 0; I < 5; ++I) Self->Synchronize([&, I] { Log.push_back(I); });
    Self->SetReturnValue(42);
  }));
  T->Start();
  EXPECT_EQ(T->WaitFor(), 42u);
  EXPECT_EQ(Log, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ThreadsTest, ExceptionInASynchronizedCallComesBackToTheWorker) {
  std::string Caught;
  TOwned<TFnThread> T(new TFnThread([&](TFnThread* Self) {
    try {
      Self->Synchronize([] { throw EConvertError("bad value"); });
    } catch (const EConvertError& E) {
      Caught = E.Message();
    }
  }));
  T->Start();
  T->WaitFor();
  EXPECT_EQ(Caught, "bad value");
  EXPECT_FALSE(T->GetFatalException());
}

TEST_F(ThreadsTest, QueuedCallsRunLaterInOrderWithoutTheWorkerWaiting) {
  std::vector<int> Log;
  TOwned<TFnThread> T(new TFnThread([&](TFnThread* Self) {
    for (int I = 0; I < 3; ++I) Self->Queue([&, I] { Log.push_back(I); });
  }));
  T->Start();
  // The worker ends without anyone running its calls.
  ASSERT_EQ(WaitForSingleObject(T->GetHandle(), klv::testing::kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(Log.empty());
  Application->ProcessMessages();
  EXPECT_EQ(Log, (std::vector<int>{0, 1, 2}));
  // Queued on the window thread itself: later too, from the loop.
  TThread::Queue(nullptr, [&] { Log.push_back(9); });
  EXPECT_EQ(Log.size(), 3u);
  Application->ProcessMessages();
  EXPECT_EQ(Log.back(), 9);
}

TEST_F(ThreadsTest, ExceptionEscapingExecuteIsKeptAndOnTerminateRunsOnTheWindowThread) {
  const std::thread::id Main = std::this_thread::get_id();
  bool TerminateOnMain = false;
  TOwned<TFnThread> T(new TFnThread([](TFnThread*) { throw EInvalidOperation("broken"); }));
  T->OnTerminate = [&](TObject*) { TerminateOnMain = std::this_thread::get_id() == Main; };
  T->Start();
  T->WaitFor();
  EXPECT_TRUE(TerminateOnMain);
  ASSERT_TRUE(T->GetFatalException());
  try {
    std::rethrow_exception(T->GetFatalException());
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "broken");
  }
}

TEST_F(ThreadsTest, FreeingARunningThreadTerminatesAndWaitsForIt) {
  std::atomic<bool> SawTerminated{false};
  auto* T = new TFnThread(
      [&](TFnThread* Self) { SawTerminated = klv::testing::WaitUntil([&] { return Self->Terminated(); }); });
  T->Start();
  const int Before = TFnThread::Destroyed;
  TObject::Free(T);
  EXPECT_TRUE(SawTerminated);
  EXPECT_EQ(TFnThread::Destroyed, Before + 1);
}

TEST_F(ThreadsTest, FreeOnTerminateFreesTheThreadWhenItEnds) {
  const int Before = TFnThread::Destroyed;
  bool Ended = false;
  auto* T = new TFnThread([](TFnThread*) {});
  T->SetFreeOnTerminate(true);
  T->OnTerminate = [&](TObject*) { Ended = true; };
  T->Start();
  klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return TFnThread::Destroyed != Before;
  });
  EXPECT_TRUE(Ended);
  EXPECT_EQ(TFnThread::Destroyed, Before + 1);
}

TEST_F(ThreadsTest, StartingTwiceRaises) {
  TOwned<TFnThread> T(new TFnThread([](TFnThread*) {}));
  T->Start();
  EXPECT_THROW(T->Start(), EThread);
  T->WaitFor();
}

}  // namespace

namespace {

// Utility windows made by several threads at once: the first call registers their class
// (once, whichever thread wins) and every thread gets a window that works.
struct TCountingTarget {
  std::atomic<int> Seen{0};
  void WndProc(TMessage& Message) {
    if (Message.Msg == WM_USER) {
      ++Seen;
      Message.Result = 3;
    } else {
      Message.Result = DefWindowProc(nullptr, Message.Msg, Message.WParam, Message.LParam);
    }
  }
};

TEST(ThreadsRegistration, UtilityWindowsMadeOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  TCountingTarget Target;
  std::atomic<bool> Go{false};
  std::atomic<int> Worked{0};
  std::vector<std::thread> Threads;
  for (int I = 0; I < kThreads; ++I)
    Threads.emplace_back([&] {
      klv::testing::WaitUntil([&] { return Go.load(); });
      HWND Wnd = AllocateHWnd(TWndMethod(&Target, &TCountingTarget::WndProc));
      if (Wnd && SendMessage(Wnd, WM_USER, 0, 0) == 3) ++Worked;
      DeallocateHWnd(Wnd);
    });
  Go = true;
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Worked, kThreads);
  EXPECT_EQ(Target.Seen, kThreads);
}

// A thread that ends with its utility window still open loses the window silently (no
// procedure runs once the thread is gone); the window's method must not be lost with it
// (the leak checker of the sanitizer build sees it at exit).
TEST(ThreadsRegistration, UtilityWindowLeftOpenWhenItsThreadEnds) {
  TCountingTarget Target;
  HWND Wnd = nullptr;
  std::thread Worker([&] {
    Wnd = AllocateHWnd(TWndMethod(&Target, &TCountingTarget::WndProc));
    if (Wnd) SendMessage(Wnd, WM_USER, 0, 0);
  });
  Worker.join();
  ASSERT_NE(Wnd, nullptr);
  EXPECT_EQ(Target.Seen, 1);
  EXPECT_FALSE(IsWindow(Wnd));
  DeallocateHWnd(Wnd);  // a window already gone: nothing happens
}

}  // namespace
