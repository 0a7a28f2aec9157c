// VxIconThread: the optional icon thread. Controls register with the manager; their
// requests (a copy of an item's absolute PIDL) wait in a queue that the thread serves
// newest first (LIFO), and each result goes back to the control as a posted message
// whose WParam is the request item, which the receiver releases with FreeItem.
// Items are matched by a serial id, never by address, so a freed and reused block is
// never mistaken for a waiting request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "classlib/List.h"
#include "classlib/Object.h"
#include "platform/win32_shell.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxThread.h"

class TWinControl;

struct TImageThreadItem {
  LPITEMIDLIST PIDL = nullptr;
  int32_t ImageIndex = 0;
  bool Large = false;
  TWinControl* Control = nullptr;
  void* Node = nullptr;
  uint32_t Spare = 0;
  uint32_t Data = 0;
  uint32_t Message = 0;
  uint64_t Id = 0;        // unique per request
  HWND Window = nullptr;  // the control's window when the request was queued
};

class IVxImageThreadManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F6CDCFE6-4294-4169-A6ED-D1E24F3152AC}");
  virtual void QueueItem(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node,
                         uint32_t Data) = 0;
  virtual void ClearControlItems(TWinControl* Control, uint32_t Message, IMalloc* Allocator) = 0;
  virtual void ClearNodeItems(TWinControl* Control, void* Node, uint32_t Message, IMalloc* Allocator) = 0;
  virtual void QueueItemFirst(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node,
                              uint32_t Data) = 0;
  virtual TList* LockQueue() = 0;
  virtual void Register(TWinControl* Control) = 0;
  virtual void FreeItem(TImageThreadItem* Item, IMalloc* Allocator) = 0;
  virtual void SetPriority(uint8_t Priority) = 0;
  virtual void UnlockQueue() = 0;
  virtual void Unregister(TWinControl* Control) = 0;
};

class TVxImageThread;

class TVxImageThreadManager : public TInterfacedObject, public IVxImageThreadManager {
  KLV_CLASS(TVxImageThreadManager, TInterfacedObject)
 public:
  TVxImageThreadManager();
  ~TVxImageThreadManager() override;

  int32_t QueryInterface(const TGUID& Iid, void** Obj) override;
  uint32_t AddRef() override { return TInterfacedObject::AddRef(); }
  uint32_t Release() override { return TInterfacedObject::Release(); }

  void QueueItem(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node,
                 uint32_t Data) override;
  void ClearControlItems(TWinControl* Control, uint32_t Message, IMalloc* Allocator) override;
  void ClearNodeItems(TWinControl* Control, void* Node, uint32_t Message, IMalloc* Allocator) override;
  void QueueItemFirst(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node,
                      uint32_t Data) override;
  TList* LockQueue() override;
  void Register(TWinControl* Control) override;
  void FreeItem(TImageThreadItem* Item, IMalloc* Allocator) override;
  void SetPriority(uint8_t Priority) override;
  void UnlockQueue() override;
  void Unregister(TWinControl* Control) override;

  bool ThreadRunning() const { return FThread != nullptr; }
  // For tests: look-ups wait while paused (the queue fills without being served).
  void SetPaused(bool Value);
  // For tests: called on the icon thread after it took a request and before it looks the
  // icon up (the queue is not locked then).
  void SetLookUpHookForTest(std::function<void()> Hook);

 private:
  void Add(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node, uint32_t Data,
           bool First, int AssertLine);
  void Clear(TWinControl* Control, void* Node, bool ByNode, uint32_t Message, IMalloc* Allocator, int AssertLine);
  bool IsRegistered(TWinControl* Control);
  void StopThread();

  TThreadList FControls;
  TVxImageThread* FThread = nullptr;
  uint8_t FPriority = 3;
};

IVxImageThreadManager* ImageThreadManager();
void FreeImageThreadManager();

// The icon index of an absolute PIDL as the icon thread finds it (0 when none).
int32_t LookUpIconIndexOfPIDL(LPCITEMIDLIST PIDL);
