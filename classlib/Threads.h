// TThread: a worker thread running Execute, with calls that run on the window thread
// (Synchronize waits for the call, Queue does not) through the message loop.
//
// A thread object is made suspended and begins with Start (or AfterConstruction, which
// starts a thread created with CreateSuspended = false): C++ runs the derived
// constructor after the base one, so the base cannot start Execute itself.
// Freeing a running thread (TObject::Free) asks it to terminate and waits for it first.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Object.h"
#include "platform/win32_kernel.h"

using TThreadMethod = TDelegate<void()>;

class TThread : public TObject {
  KLV_CLASS(TThread, TObject)
 public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;
  void BeforeDestruction() override;

  // Starts Execute unless CreateSuspended was true.
  void AfterConstruction();
  // Starts Execute (once); raises EThread "Thread already started" when it has.
  void Start();
  void Resume() { Start(); }
  // Asks Execute to stop (it reads Terminated).
  void Terminate() { FTerminated = true; }
  bool GetTerminated() const { return FTerminated; }
  // Waits for the thread to end and returns ReturnValue. On the window thread, calls
  // queued by workers keep running meanwhile, so a worker in Synchronize cannot block it.
  uint32_t WaitFor();
  bool GetFinished() const { return FFinished; }
  bool GetSuspended() const { return !FStarted; }
  bool GetFreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  int32_t GetReturnValue() const { return FReturnValue; }
  void SetReturnValue(int32_t Value) { FReturnValue = Value; }
  DWORD GetThreadID() const { return FThreadID; }
  HANDLE GetHandle() const { return FHandle; }
  // The exception that ended Execute, if any (the thread object keeps it).
  std::exception_ptr GetFatalException() const { return FFatalException; }

  // Runs Method on the window thread and waits for it; an exception it raises comes
  // back to the caller. Called on the window thread, runs Method at once.
  void Synchronize(TThreadMethod Method);
  static void Synchronize(TThread* Thread, TThreadMethod Method);
  // Runs Method on the window thread later, without waiting.
  void Queue(TThreadMethod Method);
  static void Queue(TThread* Thread, TThreadMethod Method);

  // Called (on the window thread) after Execute ended.
  TNotifyEvent OnTerminate;

  static bool IsMainThread();

 protected:
  virtual void Execute() = 0;
  bool Terminated() const { return FTerminated; }
  virtual void DoTerminate();

 private:
  static DWORD ThreadProc(LPVOID Param);
  void CallOnTerminate();
  HANDLE FHandle = nullptr;
  DWORD FThreadID = 0;
  bool FCreateSuspended;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FStarted{false};
  bool FFreeOnTerminate = false;
  int32_t FReturnValue = 0;
  std::exception_ptr FFatalException;
};

KLV_EXCEPTION(EThread, Exception);

namespace klv::classlib {
// Runs the calls queued for the window thread; waits up to TimeoutMs for one to arrive
// when none is queued. True when any ran. Call on the window thread only.
bool CheckSynchronize(int TimeoutMs = 0);
// The function that wakes the window thread's loop when a call is queued (the
// application sets it).
void SetWakeMainThread(void (*Wake)());
}  // namespace klv::classlib
