// Events, threads, waits (and the hook that lets a waiting window thread serve sent
// messages), critical sections and interlocked operations.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

namespace {

TEST(Events, AutoResetWakesOneWaitManualResetStaysSet) {
  HANDLE Auto = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE Manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(Auto && Manual);
  EXPECT_EQ(WaitForSingleObject(Auto, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Auto, 0), WAIT_TIMEOUT);  // consumed
  EXPECT_EQ(WaitForSingleObject(Manual, 5), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(Manual));
  EXPECT_EQ(WaitForSingleObject(Manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Manual, INFINITE), WAIT_OBJECT_0);  // still set
  ASSERT_TRUE(ResetEvent(Manual));
  EXPECT_EQ(WaitForSingleObject(Manual, 0), WAIT_TIMEOUT);
  // Any: the lowest signalled index; All: only when every one is signalled.
  HANDLE Both[2] = {Manual, Auto};
  SetEvent(Auto);
  EXPECT_EQ(WaitForMultipleObjects(2, Both, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(Auto);
  EXPECT_EQ(WaitForMultipleObjects(2, Both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(Auto, 0), WAIT_OBJECT_0);  // an all-wait that failed took nothing
  SetEvent(Auto);
  SetEvent(Manual);
  EXPECT_EQ(WaitForMultipleObjects(2, Both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Auto, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(Auto));
  EXPECT_EQ(WaitForSingleObject(Auto, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(Auto));
  EXPECT_EQ(WaitForMultipleObjects(0, Both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, "named"), nullptr);
  CloseHandle(Manual);
}

// The id is the kernel's, each thread's own: another thread's differs, and the one thread
// of a forked child has the child's id, not the parent's it was forked from.
TEST(Threads, TheCurrentThreadIdIsTheKernelsInThreadsAndForkedChildren) {
  const DWORD Main = GetCurrentThreadId();
  EXPECT_EQ(Main, static_cast<DWORD>(syscall(SYS_gettid)));
  EXPECT_EQ(GetCurrentThreadId(), Main) << "asked again";
  DWORD Other = 0;
  std::thread([&] { Other = GetCurrentThreadId(); }).join();
  EXPECT_NE(Other, 0u);
  EXPECT_NE(Other, Main);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) _exit(GetCurrentThreadId() == static_cast<DWORD>(syscall(SYS_gettid)) ? 0 : 1);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child saw its parent's id";
}

DWORD SetAndReturn(LPVOID P) {
  SetEvent(static_cast<HANDLE>(P));
  return 42;
}

TEST(Threads, HandleIsSignalledWithTheExitCode) {
  HANDLE Done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD Id = 0;
  HANDLE T = CreateThread(nullptr, 0, SetAndReturn, Done, CREATE_SUSPENDED, &Id);
  ASSERT_TRUE(T);
  EXPECT_NE(Id, 0u);
  EXPECT_NE(Id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(Done, 20), WAIT_TIMEOUT);  // suspended: not run yet
  DWORD Code = 0;
  ASSERT_TRUE(GetExitCodeThread(T, &Code));
  EXPECT_EQ(Code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(T), 1u);
  EXPECT_EQ(WaitForSingleObject(T, klv::testing::kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Done, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(T, &Code));
  EXPECT_EQ(Code, 42u);
  // A copy of the handle stays valid after the original is closed.
  HANDLE Copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), T, GetCurrentProcess(), &Copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(T);
  EXPECT_EQ(WaitForSingleObject(Copy, 0), WAIT_OBJECT_0);
  CloseHandle(Copy);
  CloseHandle(Done);
}

std::atomic<int> gHookCalls{0};
HANDLE gHookEvent = nullptr;
void ServeSentMessages() {
  // What the windowing layer would do: handle the sent message, here by answering.
  ++gHookCalls;
  SetEvent(gHookEvent);
}

struct AlertArgs {
  DWORD Target;
};
DWORD AlertLater(LPVOID P) {
  klv::platform::AlertThread(static_cast<AlertArgs*>(P)->Target);
  return 0;
}

TEST(Waiting, AnAlertedWaiterRunsTheHookAndGoesOnWaiting) {
  gHookCalls = 0;
  gHookEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  klv::platform::SetWaitHook(ServeSentMessages);
  // The waiter waits for an event only the hook sets: without the hook it would block.
  AlertArgs Args{GetCurrentThreadId()};
  HANDLE T = CreateThread(nullptr, 0, AlertLater, &Args, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(gHookEvent, klv::testing::kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(gHookCalls.load(), 1);
  WaitForSingleObject(T, klv::testing::kWaitMs);
  CloseHandle(T);
  // An alert for a thread that is not waiting is kept for its next wait.
  klv::platform::AlertThread(GetCurrentThreadId());
  Sleep(1);
  EXPECT_EQ(gHookCalls.load(), 2);
  // So is an alert that came before any hook was installed.
  klv::platform::SetWaitHook(nullptr);
  klv::platform::AlertThread(GetCurrentThreadId());
  Sleep(1);
  klv::platform::SetWaitHook(ServeSentMessages);
  Sleep(1);
  EXPECT_EQ(gHookCalls.load(), 3);
  klv::platform::SetWaitHook(nullptr);
  CloseHandle(gHookEvent);
}

// The hook of a nested wait: it waits itself (as a window procedure might) once.
HANDLE gInnerEvent = nullptr;
std::atomic<int> gNestedCalls{0};
void HookThatWaits() {
  if (gNestedCalls++ == 0) {
    EXPECT_EQ(WaitForSingleObject(gInnerEvent, 0), WAIT_TIMEOUT);
  }
}

DWORD SetLater(LPVOID P) {
  Sleep(20);
  SetEvent(static_cast<HANDLE>(P));
  return 0;
}

TEST(Waiting, AWaitInsideTheHookLeavesTheOuterWaitIntact) {
  gNestedCalls = 0;
  gInnerEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE Outer = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  klv::platform::SetWaitHook(HookThatWaits);
  klv::platform::AlertThread(GetCurrentThreadId());  // served at the start of the next wait
  HANDLE T = CreateThread(nullptr, 0, SetLater, Outer, 0, nullptr);
  // The outer wait must still be woken by the event after the nested wait ended.
  EXPECT_EQ(WaitForSingleObject(Outer, klv::testing::kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(gNestedCalls.load(), 1);
  WaitForSingleObject(T, klv::testing::kWaitMs);
  klv::platform::SetWaitHook(nullptr);
  CloseHandle(T);
  CloseHandle(Outer);
  CloseHandle(gInnerEvent);
}

struct ReadyState {
  std::atomic<bool> Input{false};
};
bool QueueHasInput(void* Context) { return static_cast<ReadyState*>(Context)->Input; }
struct PostArgs {
  ReadyState* State;
  DWORD Target;
};
DWORD PostInputLater(LPVOID P) {
  auto* A = static_cast<PostArgs*>(P);
  Sleep(10);
  A->State->Input = true;
  klv::platform::AlertThread(A->Target);
  return 0;
}

TEST(Waiting, WaitEndsWhenReadyOrAnObjectIsSignalled) {
  HANDLE Event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ReadyState State;
  // Nothing ready: a timeout; no objects at all is allowed.
  EXPECT_EQ(klv::platform::WaitForObjectsOrReady(1, &Event, FALSE, 5, QueueHasInput, &State), WAIT_TIMEOUT);
  PostArgs Args{&State, GetCurrentThreadId()};
  HANDLE T = CreateThread(nullptr, 0, PostInputLater, &Args, 0, nullptr);
  EXPECT_EQ(klv::platform::WaitForObjectsOrReady(1, &Event, FALSE, klv::testing::kWaitMs, QueueHasInput, &State),
            WAIT_OBJECT_0 + 1);
  WaitForSingleObject(T, klv::testing::kWaitMs);
  CloseHandle(T);
  EXPECT_EQ(klv::platform::WaitForObjectsOrReady(0, nullptr, FALSE, 0, QueueHasInput, &State), WAIT_OBJECT_0);
  // A signalled object comes before readiness.
  SetEvent(Event);
  EXPECT_EQ(klv::platform::WaitForObjectsOrReady(1, &Event, FALSE, 0, QueueHasInput, &State), WAIT_OBJECT_0);
  EXPECT_EQ(klv::platform::WaitForObjectsOrReady(1, &Event, FALSE, 0, nullptr, nullptr), WAIT_FAILED);
  CloseHandle(Event);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION Cs;
  InitializeCriticalSection(&Cs);
  EnterCriticalSection(&Cs);
  EXPECT_TRUE(TryEnterCriticalSection(&Cs));  // the owner may enter again
  std::atomic<int> Other{-1};
  std::thread([&] { Other = TryEnterCriticalSection(&Cs); }).join();
  EXPECT_EQ(Other.load(), FALSE);
  LeaveCriticalSection(&Cs);
  LeaveCriticalSection(&Cs);
  std::thread([&] {
    Other = TryEnterCriticalSection(&Cs);
    if (Other) LeaveCriticalSection(&Cs);
  }).join();
  EXPECT_EQ(Other.load(), TRUE);
  DeleteCriticalSection(&Cs);
}

TEST(Interlocked, OperationsFromManyThreads) {
  volatile LONG Counter = 0;
  std::thread Threads[4];
  for (auto& T : Threads)
    T = std::thread([&] {
      for (int I = 0; I < 10000; ++I) InterlockedIncrement(&Counter);
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Counter, 40000);
  EXPECT_EQ(InterlockedDecrement(&Counter), 39999);
  EXPECT_EQ(InterlockedExchange(&Counter, 5), 39999);
  EXPECT_EQ(InterlockedCompareExchange(&Counter, 9, 4), 5);  // no match: unchanged
  EXPECT_EQ(Counter, 5);
  EXPECT_EQ(InterlockedCompareExchange(&Counter, 9, 5), 5);
  EXPECT_EQ(Counter, 9);
  EXPECT_EQ(InterlockedExchangeAdd(&Counter, 3), 9);
  EXPECT_EQ(Counter, 12);
}

TEST(Clock, TickCountsAdvanceAndLastErrorIsPerThread) {
  const ULONGLONG T0 = GetTickCount64();
  Sleep(2);
  EXPECT_GE(GetTickCount64(), T0 + 2);
  LARGE_INTEGER F, C1, C2;
  ASSERT_TRUE(QueryPerformanceFrequency(&F));
  ASSERT_TRUE(QueryPerformanceCounter(&C1));
  ASSERT_TRUE(QueryPerformanceCounter(&C2));
  EXPECT_GT(F.QuadPart, 0);
  EXPECT_GE(C2.QuadPart, C1.QuadPart);
  SetLastError(1234);
  DWORD InOther = 0;
  std::thread([&] { InOther = GetLastError(); }).join();
  EXPECT_EQ(InOther, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(MulDiv, RoundsToNearestAndReportsOverflow) {
  struct Case {
    int A, B, C, Expect;
  };
  const Case Cases[] = {
      {10, 3, 4, 8},  // 7.5 -> 8
      {1, 1, 2, 1},   // halves away from zero
      {-1, 1, 2, -1},
      {1, 1, -2, -1},
      {-3, -3, 2, 5},                    // 4.5 -> 5
      {7, 2, 3, 5},                      // 4.67 -> 5
      {100000, 100000, 1000, 10000000},  // the product needs 64 bits
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x7FFFFFFF, 2, 1, -1},  // too large
      {5, 5, 0, -1},           // no denominator
      {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
  };
  for (const auto& C : Cases) EXPECT_EQ(MulDiv(C.A, C.B, C.C), C.Expect) << C.A << "*" << C.B << "/" << C.C;
}

TEST(Version, ReportsWindowsNt51) {
  OSVERSIONINFO Info{};
  EXPECT_FALSE(GetVersionEx(&Info));  // the size field must be set
  Info.dwOSVersionInfoSize = sizeof Info;
  ASSERT_TRUE(GetVersionEx(&Info));
  EXPECT_EQ(Info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(Info.dwMajorVersion, 5u);
  EXPECT_EQ(Info.dwMinorVersion, 1u);
  EXPECT_EQ(LOBYTE(GetVersion()), 5);
  EXPECT_EQ(HIBYTE(LOWORD(GetVersion())), 1);
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
}

}  // namespace
