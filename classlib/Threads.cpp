/*
 * Worker threads hand calls to the window thread through one shared queue. Post appends a call and
 * signals; CheckSynchronize, on the window thread, takes the waiting calls and runs them, while a
 * worker in Synchronize sleeps until its own is marked Done. WaitFor runs that queue too while it
 * waits, so a worker's last calls, OnTerminate among them, can still finish.
 */
#include "classlib/Threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

KLV_CLASS_IMPL(TThread)
KLV_CLASS_IMPL(EThread)

namespace klv::classlib {
void HandleControlException(TObject* Sender);  // classlib/Controls.h

namespace {
// Set during static initialization: the thread that runs it counts as the window thread from then
// on.
const std::thread::id gMainThread = std::this_thread::get_id();

struct TSyncCall {
  TThreadMethod Method;
  bool Waits = false;
  bool Done = false;
  std::exception_ptr Error;
};

struct TSyncQueue {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::shared_ptr<TSyncCall>> Calls;
  void (*Wake)() = nullptr;
  HANDLE Event = nullptr;  // auto-reset: set whenever a call is queued
};

// Made on first use and never deleted, so threads still running at exit find it intact.
TSyncQueue& Q() {
  static TSyncQueue* Queue = [] {
    auto* S = new TSyncQueue();
    S->Event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    return S;
  }();
  return *Queue;
}

void Post(const std::shared_ptr<TSyncCall>& Call) {
  TSyncQueue& S = Q();
  void (*Wake)() = nullptr;
  {
    std::lock_guard<std::mutex> G(S.Lock);
    S.Calls.push_back(Call);
    // Copied under the lock but called after it, so a wake function may itself take the lock.
    Wake = S.Wake;
  }
  S.Changed.notify_all();
  SetEvent(S.Event);
  if (Wake) Wake();
}
void WakeWindowThread() {
  void (*Wake)() = nullptr;
  {
    std::lock_guard<std::mutex> G(Q().Lock);
    Wake = Q().Wake;
  }
  if (Wake) Wake();
}
}  // namespace

void SetWakeMainThread(void (*Wake)()) {
  std::lock_guard<std::mutex> G(Q().Lock);
  Q().Wake = Wake;
}

bool CheckSynchronize(int TimeoutMs) {
  if (std::this_thread::get_id() != gMainThread) return false;
  TSyncQueue& S = Q();
  std::deque<std::shared_ptr<TSyncCall>> Calls;
  {
    std::unique_lock<std::mutex> G(S.Lock);
    if (S.Calls.empty() && TimeoutMs > 0)
      S.Changed.wait_for(G, std::chrono::milliseconds(TimeoutMs), [&] { return !S.Calls.empty(); });
    // The batch is taken out whole and run without the lock, so a method may queue more calls;
    // those wait for the next round.
    Calls.swap(S.Calls);
  }
  for (auto& Call : Calls) {
    try {
      Call->Method();
    } catch (...) {
      if (Call->Waits)
        Call->Error = std::current_exception();
      else
        HandleControlException(nullptr);
    }
    // Error is stored before Done is set under the lock, so a worker that sees Done sees Error
    // too.
    if (Call->Waits) {
      std::lock_guard<std::mutex> G(S.Lock);
      Call->Done = true;
    }
  }
  if (!Calls.empty()) S.Changed.notify_all();
  return !Calls.empty();
}
}  // namespace klv::classlib

using namespace klv::classlib;

bool TThread::IsMainThread() { return std::this_thread::get_id() == gMainThread; }

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) { Q(); }

TThread::~TThread() {
  if (FStarted && !FFinished && FThreadID != GetCurrentThreadId()) {
    FTerminated = true;
    WaitForSingleObject(FHandle, INFINITE);
  }
  if (FHandle) CloseHandle(FHandle);
}

void TThread::BeforeDestruction() {
  if (FStarted && !FFinished && FThreadID != GetCurrentThreadId()) {
    Terminate();
    WaitFor();
  }
}

void TThread::AfterConstruction() {
  if (!FCreateSuspended) Start();
}

void TThread::Start() {
  // The exchange lets just one of two simultaneous calls through; a failed creation clears the
  // flag so Start can be tried again.
  if (FStarted.exchange(true)) throw EThread("Thread already started");
  FHandle = CreateThread(nullptr, 0, &TThread::ThreadProc, this, 0, &FThreadID);
  if (!FHandle) {
    FStarted = false;
    throw EThread("Thread creation error");
  }
}

DWORD TThread::ThreadProc(LPVOID Param) {
  auto* T = static_cast<TThread*>(Param);
  try {
    T->Execute();
  } catch (...) {
    T->FFatalException = std::current_exception();
  }
  // Both are read before OnTerminate runs, so a change made there alters neither the exit code nor
  // whether the thread frees itself.
  const auto Result = static_cast<DWORD>(T->FReturnValue);
  const bool FreeIt = T->FFreeOnTerminate;
  try {
    T->DoTerminate();
  } catch (...) {}
  // From here the destructor no longer waits, so the owner may delete T; it is touched again only
  // when the thread frees it itself.
  T->FFinished = true;
  // A loop on the window thread that waits for this thread to end gets to look again.
  WakeWindowThread();
  if (FreeIt) TObject::Free(T);
  return Result;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(MakeEvent(this, &TThread::CallOnTerminate));
}

void TThread::CallOnTerminate() { OnTerminate(this); }

uint32_t TThread::WaitFor() {
  if (!FStarted) return static_cast<uint32_t>(FReturnValue);
  if (FThreadID == GetCurrentThreadId()) throw EThread("A thread cannot wait for itself");
  if (IsMainThread()) {
    HANDLE Objects[2] = {FHandle, Q().Event};
    // The event, index 1, means a call was queued, and the next round runs it. The thread's
    // handle, index 0, or a failed wait ends the loop.
    for (;;) {
      CheckSynchronize(0);
      const DWORD R = WaitForMultipleObjects(2, Objects, FALSE, INFINITE);
      if (R == WAIT_OBJECT_0) break;
      if (R != WAIT_OBJECT_0 + 1) break;
    }
    CheckSynchronize(0);
  } else {
    WaitForSingleObject(FHandle, INFINITE);
  }
  return static_cast<uint32_t>(FReturnValue);
}

void TThread::Synchronize(TThreadMethod Method) { Synchronize(this, std::move(Method)); }

void TThread::Synchronize(TThread*, TThreadMethod Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  auto Call = std::make_shared<TSyncCall>();
  Call->Method = std::move(Method);
  Call->Waits = true;
  Post(Call);
  TSyncQueue& S = Q();
  {
    std::unique_lock<std::mutex> G(S.Lock);
    S.Changed.wait(G, [&] { return Call->Done; });
  }
  if (Call->Error) std::rethrow_exception(Call->Error);
}

void TThread::Queue(TThreadMethod Method) { Queue(this, std::move(Method)); }

void TThread::Queue(TThread*, TThreadMethod Method) {
  // Waits stays false, so an exception from Method goes to HandleControlException, not to the
  // caller.
  auto Call = std::make_shared<TSyncCall>();
  Call->Method = std::move(Method);
  Post(Call);  // on the window thread too: it runs later, from the loop
}
