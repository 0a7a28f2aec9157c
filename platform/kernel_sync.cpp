// Handles, critical sections, events, threads and waiting.
//
// All waitable state is guarded by one process-wide lock with one condition variable
// per waiting thread; signalling an object wakes every waiter, which re-checks its own
// objects. The program has few threads and few waits, so this stays simple and cannot
// deadlock on lock order.
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/kernel_internal.h"

namespace klv::platform::kernel {
namespace {

std::mutex& HandleLock() {
  static std::mutex M;
  return M;
}
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& HandleTable() {
  static auto* T = new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>();
  return *T;
}
uintptr_t gNextHandle = 0x1000;

// The wait lock and the threads waiting under it.
std::mutex& WaitLock() {
  static auto* M = new std::mutex();
  return *M;
}

struct Waiter {
  std::condition_variable Cv;
  bool Alerted = false;
  bool Unserved = false;  // alerted while no hook was installed
};

std::unordered_map<DWORD, Waiter*>& Waiters() {
  static auto* W = new std::unordered_map<DWORD, Waiter*>();
  return *W;
}
// Alerts that arrived while their thread was not waiting.
std::unordered_set<DWORD>& PendingAlerts() {
  static auto* P = new std::unordered_set<DWORD>();
  return *P;
}
std::atomic<WaitHook> gWaitHook{nullptr};

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> Object) {
  std::lock_guard<std::mutex> G(HandleLock());
  const uintptr_t H = gNextHandle;
  gNextHandle += 4;
  HandleTable().emplace(H, std::move(Object));
  return reinterpret_cast<HANDLE>(H);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE Handle) {
  std::lock_guard<std::mutex> G(HandleLock());
  auto It = HandleTable().find(reinterpret_cast<uintptr_t>(Handle));
  return It == HandleTable().end() ? nullptr : It->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE Handle) {
  std::lock_guard<std::mutex> G(HandleLock());
  auto It = HandleTable().find(reinterpret_cast<uintptr_t>(Handle));
  if (It == HandleTable().end()) return nullptr;
  auto Object = std::move(It->second);
  HandleTable().erase(It);
  return Object;
}

std::mutex& WaitLockForObjects() { return WaitLock(); }

void NotifyWaiters() {
  // Called with the wait lock held.
  for (auto& [Id, W] : Waiters()) W->Cv.notify_all();
}

namespace {

class EventObject : public KernelObject {
 public:
  EventObject(bool ManualReset, bool State) : ManualReset(ManualReset), State(State) {}
  bool Waitable() const override { return true; }
  bool IsSignaled() const override { return State; }
  void Consume() override {
    if (!ManualReset) State = false;
  }
  const bool ManualReset;
  bool State;
};

class ThreadObject : public KernelObject {
 public:
  bool Waitable() const override { return true; }
  bool IsSignaled() const override { return Finished; }
  bool Finished = false;
  bool Started = false;
  DWORD ExitCode = STILL_ACTIVE;
  DWORD Id = 0;
  LPTHREAD_START_ROUTINE Start = nullptr;
  LPVOID Parameter = nullptr;
  std::condition_variable ResumeCv;
};

// Runs the hook when this thread has an alert; returns with the lock held again, and
// whether there was an alert.
bool ServeAlerts(std::unique_lock<std::mutex>& Lock, Waiter& Self) {
  bool Any = false;
  while (Self.Alerted) {
    Any = true;
    Self.Alerted = false;
    WaitHook Hook = gWaitHook.load();
    if (!Hook) {
      Self.Unserved = true;
      continue;
    }
    Lock.unlock();
    Hook();
    Lock.lock();
  }
  return Any;
}

// The wait core: Objects are checked under the wait lock; Timeout in milliseconds; Ready
// (optional) ends the wait with WAIT_OBJECT_0 + the number of objects.
DWORD WaitCore(const std::vector<std::shared_ptr<KernelObject>>& Objects, bool WaitAll, DWORD Timeout,
               WaitReady Ready = nullptr, void* Context = nullptr) {
  const DWORD Self = GetCurrentThreadId();
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
  Waiter W;
  std::unique_lock<std::mutex> Lock(WaitLock());
  if (PendingAlerts().erase(Self)) W.Alerted = true;
  // A wait inside the hook (a window procedure that waits) nests: the outer wait is
  // registered again when the inner one ends.
  Waiter*& Slot = Waiters()[Self];
  Waiter* const Outer = Slot;
  Slot = &W;
  DWORD Result = WAIT_TIMEOUT;
  bool CheckReady = Ready != nullptr;
  for (;;) {
    if (ServeAlerts(Lock, W) && Ready) CheckReady = true;
    if (WaitAll && !Objects.empty()) {
      bool All = true;
      for (auto& O : Objects) All = All && O->IsSignaled();
      if (All) {
        for (auto& O : Objects) O->Consume();
        Result = WAIT_OBJECT_0;
        break;
      }
    } else {
      bool Found = false;
      for (size_t I = 0; I < Objects.size(); ++I) {
        if (Objects[I]->IsSignaled()) {
          Objects[I]->Consume();
          Result = WAIT_OBJECT_0 + static_cast<DWORD>(I);
          Found = true;
          break;
        }
      }
      if (Found) break;
    }
    if (CheckReady) {
      CheckReady = false;
      Lock.unlock();
      const bool IsReady = Ready(Context);
      Lock.lock();
      if (IsReady) {
        Result = WAIT_OBJECT_0 + static_cast<DWORD>(Objects.size());
        break;
      }
      if (W.Alerted) continue;  // alerted while Ready ran: serve it before sleeping
    }
    if (Timeout == 0) break;
    if (Timeout == INFINITE) {
      W.Cv.wait(Lock);
    } else if (W.Cv.wait_until(Lock, Deadline) == std::cv_status::timeout && !W.Alerted) {
      // One last check below the loop head happens through the next iteration only when
      // alerted; a timeout with nothing signalled ends the wait.
      bool Any = false;
      for (auto& O : Objects) Any = Any || O->IsSignaled();
      if (!Any) break;
    }
  }
  if (Outer)
    Waiters()[Self] = Outer;
  else
    Waiters().erase(Self);
  // An alert that came before the windowing layer installed its hook is kept, so the
  // sent message behind it is served by the first wait that has a hook.
  if (W.Unserved && !gWaitHook.load()) PendingAlerts().insert(Self);
  return Result;
}

// Collects the objects of a handle list (WAIT_FAILED reported when one is not waitable).
bool CollectWaitables(DWORD Count, const HANDLE* Objects, std::vector<std::shared_ptr<KernelObject>>& List) {
  for (DWORD I = 0; I < Count; ++I) {
    auto O = FindHandle(Objects[I]);
    if (!O || !O->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    List.push_back(std::move(O));
  }
  return true;
}

}  // namespace
}  // namespace klv::platform::kernel

namespace klv::platform {

DWORD WaitForObjectsOrReady(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds, WaitReady Ready,
                            void* Context) {
  if (Count > MAXIMUM_WAIT_OBJECTS || (Count && !Objects) || !Ready) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kernel::KernelObject>> List;
  if (!kernel::CollectWaitables(Count, Objects, List)) return WAIT_FAILED;
  return kernel::WaitCore(List, WaitAll != FALSE, Milliseconds, Ready, Context);
}

void SetWaitHook(WaitHook Hook) { kernel::gWaitHook.store(Hook); }

void AlertThread(DWORD ThreadId) {
  std::lock_guard<std::mutex> G(kernel::WaitLock());
  auto It = kernel::Waiters().find(ThreadId);
  if (It != kernel::Waiters().end()) {
    It->second->Alerted = true;
    It->second->Cv.notify_all();
  } else {
    kernel::PendingAlerts().insert(ThreadId);
  }
}

}  // namespace klv::platform

using namespace klv::platform::kernel;

// ---------------------------------------------------------------------------
// Critical sections

namespace {
struct CriticalSectionImpl {
  std::recursive_mutex Mutex;
};
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* Section) { Section->Impl = new CriticalSectionImpl(); }
void EnterCriticalSection(CRITICAL_SECTION* Section) { static_cast<CriticalSectionImpl*>(Section->Impl)->Mutex.lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* Section) {
  return static_cast<CriticalSectionImpl*>(Section->Impl)->Mutex.try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* Section) {
  static_cast<CriticalSectionImpl*>(Section->Impl)->Mutex.unlock();
}
void DeleteCriticalSection(CRITICAL_SECTION* Section) {
  delete static_cast<CriticalSectionImpl*>(Section->Impl);
  Section->Impl = nullptr;
}

// ---------------------------------------------------------------------------
// Events and handles

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL ManualReset, BOOL InitialState, LPCSTR Name) {
  if (Name && *Name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::make_shared<EventObject>(ManualReset != FALSE, InitialState != FALSE));
}

namespace {
BOOL SetEventState(HANDLE Event, bool State) {
  auto E = FindHandleAs<EventObject>(Event);
  if (!E) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> G(WaitLock());
  E->State = State;
  if (State) NotifyWaiters();
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE Event) { return SetEventState(Event, true); }
BOOL ResetEvent(HANDLE Event) { return SetEventState(Event, false); }

BOOL CloseHandle(HANDLE Object) {
  if (!RemoveHandle(Object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

BOOL DuplicateHandle(HANDLE SourceProcess, HANDLE Source, HANDLE TargetProcess, HANDLE* Target, DWORD, BOOL, DWORD) {
  if (SourceProcess != GetCurrentProcess() || TargetProcess != GetCurrentProcess() || !Target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto O = FindHandle(Source);
  if (!O) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *Target = AddHandle(std::move(O));
  return TRUE;
}

// ---------------------------------------------------------------------------
// Waiting

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds) {
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || !Objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> List;
  if (!CollectWaitables(Count, Objects, List)) return WAIT_FAILED;
  return WaitCore(List, WaitAll != FALSE, Milliseconds);
}

DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds) {
  return WaitForMultipleObjects(1, &Object, FALSE, Milliseconds);
}

void Sleep(DWORD Milliseconds) {
  if (Milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // Sleeping is waiting on nothing, so a window thread keeps serving sent messages.
  static const std::vector<std::shared_ptr<KernelObject>> kNothing{std::make_shared<EventObject>(true, false)};
  WaitCore(kNothing, false, Milliseconds);
}

// ---------------------------------------------------------------------------
// Threads

namespace {

void ThreadMain(std::shared_ptr<ThreadObject> T) {
  {
    std::unique_lock<std::mutex> Lock(WaitLock());
    T->Id = GetCurrentThreadId();
    T->ResumeCv.notify_all();
    T->ResumeCv.wait(Lock, [&] { return T->Started; });
  }
  const DWORD Code = T->Start(T->Parameter);
  std::lock_guard<std::mutex> G(WaitLock());
  T->ExitCode = Code;
  T->Finished = true;
  NotifyWaiters();
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE Start, LPVOID Parameter, DWORD Flags,
                    DWORD* ThreadId) {
  if (!Start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto T = std::make_shared<ThreadObject>();
  T->Start = Start;
  T->Parameter = Parameter;
  T->Started = (Flags & CREATE_SUSPENDED) == 0;
  try {
    std::thread(ThreadMain, T).detach();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    // The id is known once the thread runs; wait for it so the caller can use it.
    std::unique_lock<std::mutex> Lock(WaitLock());
    T->ResumeCv.wait(Lock, [&] { return T->Id != 0; });
  }
  if (ThreadId) *ThreadId = T->Id;
  return AddHandle(T);
}

DWORD ResumeThread(HANDLE Thread) {
  auto T = FindHandleAs<ThreadObject>(Thread);
  if (!T) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> G(WaitLock());
  const DWORD Previous = T->Started ? 0 : 1;
  T->Started = true;
  T->ResumeCv.notify_all();
  return Previous;
}

BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode) {
  auto T = FindHandleAs<ThreadObject>(Thread);
  if (!T || !ExitCode) {
    SetLastError(!T ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> G(WaitLock());
  *ExitCode = T->ExitCode;
  return TRUE;
}
