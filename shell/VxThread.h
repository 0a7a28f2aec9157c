// VxThread: the thread base of the shell explorer's workers, and the fixed UTF-16 texts
// of the subsystem (column captions, the path-not-found message, change kind names).
//
// The platform start routine reaches the object through its parameter, so no executable
// memory is ever made: a thread is bound to its object by the pointer it is started with.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "classlib/Object.h"
#include "platform/win32.h"

// Priority levels of TVxThread::SetPriority, 0 (idle) to 6 (time critical).
enum TVxThreadPriorityLevel : uint8_t {
  vtpIdle = 0,
  vtpLowest = 1,
  vtpBelowNormal = 2,
  vtpNormal = 3,
  vtpAboveNormal = 4,
  vtpHighest = 5,
  vtpTimeCritical = 6
};

class TVxThread : public TObject {
  KLV_CLASS(TVxThread, TObject)
 public:
  // Created at level 3; suspended until SetSuspended(false) when CreateSuspended.
  explicit TVxThread(bool CreateSuspended);
  // Neither stops nor waits: the owner terminates, wakes and waits for Finished first.
  ~TVxThread() override;
  TVxThread(const TVxThread&) = delete;
  TVxThread& operator=(const TVxThread&) = delete;

  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  bool Finished() const { return FFinished.load(); }
  bool Suspended() const { return FSuspended; }
  // Resumes a thread created suspended. A thread that runs cannot be held again on this
  // platform: SetSuspended(true) then changes nothing.
  void SetSuspended(bool Value);
  // Levels 0..6 (the low seven bits are looked at); anything else changes nothing.
  void SetPriority(uint8_t Level);
  uint8_t Priority() const { return FPriority; }
  HANDLE Handle() const { return FHandle; }
  DWORD ThreadID() const { return FThreadID; }

  void IncRefCount() { FRefCount.fetch_add(1); }
  void DecRefCount() { FRefCount.fetch_sub(1); }
  int32_t RefCount() const { return FRefCount.load(); }

  // Waits until Finished, up to TimeoutMs (INFINITE for no limit); true when finished.
  bool WaitForFinished(DWORD TimeoutMs);

 protected:
  virtual void Run() = 0;

 private:
  static DWORD ThreadProc(LPVOID Param);

  HANDLE FHandle = nullptr;
  DWORD FThreadID = 0;
  std::atomic<bool> FTerminated{false};
  bool FSuspended = false;
  std::atomic<bool> FFinished{false};
  std::atomic<int32_t> FRefCount{0};
  uint8_t FPriority = vtpNormal;
};

// Fixed texts.
extern const char16_t* const ShellColumnCaptions[10];
extern const char16_t* const InvalidPathCaption;
extern const char16_t* const PathNotFoundPrefix;
extern const char16_t* const PathNotFoundSuffix;
extern const char16_t* const ShellEventKindNames[20];

// The message for a path that cannot be found: prefix, path, suffix.
std::u16string PathNotFoundMessage(const std::u16string& Path);
