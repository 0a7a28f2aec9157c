/*
 * Finds the icon indexes of shell items on a worker thread and posts them to the windows that
 * asked. A control registers first, which starts the worker if none is running; removing the last
 * control stops it. Requests are copied into a locked queue and an event wakes the worker, which
 * looks up the icon with the queue unlocked, finds the request again, takes it out and posts it.
 * One manager, made on first use, is shared by the callers of ImageThreadManager().
 */
#include "shell/VxIconThread.h"

#include <condition_variable>

#include "classlib/Controls.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"

KLV_CLASS_IMPL(TVxImageThreadManager)

namespace {
std::atomic<uint64_t> GNextItemId{1};
}

// Splits a copy of the PIDL into parent and last item, asks the parent's IShellIcon for the index
// and falls back on SHGetFileInfoW. A null PIDL or a failure of both ways gives 0.
int32_t LookUpIconIndexOfPIDL(LPCITEMIDLIST PIDL) {
  if (!PIDL) return 0;
  TPIDLManager* M = TPIDLManager::Create();
  if (!M) return 0;
  TScopeExit FreeManager([&] { delete M; });
  LPITEMIDLIST Copy = M->CopyPIDL(PIDL);
  TScopeExit FreeCopy([&] { M->FreePIDL(Copy); });
  uint16_t CB;
  LPITEMIDLIST Last;
  TPIDLManager::CutLastItem(Copy, CB, Last);
  IShellFolder* Desktop = nullptr;
  IShellFolder* Parent = nullptr;
  if (SHGetDesktopFolder(&Desktop) == S_OK && Desktop) {
    if (TPIDLManager::IsDesktopPIDL(Copy)) {
      Parent = Desktop;
      Parent->AddRef();
    } else if (Desktop->BindToObject(Copy, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&Parent)) != S_OK) {
      Parent = nullptr;
    }
    Desktop->Release();
  }
  // Puts back the two length bytes that were cut, so that Last is again a valid item for GetIconOf
  // and Copy the full list for SHGetFileInfoW. This must wait until the parent has been bound.
  std::memcpy(Last, &CB, 2);
  int32_t Index = -1;
  if (Parent && CB != 0) {
    IShellIcon* Icon = nullptr;
    if (Parent->QueryInterface(IID_IShellIcon, reinterpret_cast<void**>(&Icon)) == S_OK && Icon) {
      int I = 0;
      if (Icon->GetIconOf(Last, 0, &I) == S_OK) Index = I;
      Icon->Release();
    }
  }
  if (Parent) Parent->Release();
  if (Index >= 0) return Index;
  SHFILEINFOW Info{};
  if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Copy), 0, &Info, sizeof Info,
                     SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE | SHGFI_PIDL | SHGFI_SMALLICON))
    return Info.iIcon;
  return 0;
}

class TVxImageThread : public TVxThread {
 public:
  explicit TVxImageThread(TVxImageThreadManager* Owner) : TVxThread(true), FOwner(Owner) {
    // Manual reset: the event stays set until the worker finds the queue empty, so one wake-up
    // serves a whole batch of requests.
    Event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~TVxImageThread() override {
    if (Event) CloseHandle(Event);
  }
  TThreadList Queue;
  HANDLE Event = nullptr;
  std::atomic<bool> Paused{false};
  std::function<void()> LookUpHook;
  int32_t LastIndex = 0;

 protected:
  void Run() override {
    TPIDLManager* M = TPIDLManager::Create();
    TScopeExit FreeManager([&] { delete M; });
    while (!Terminated()) {
      WaitForSingleObject(Event, INFINITE);
      if (Terminated()) break;
      Sleep(1);
      if (Paused.load()) {
        Sleep(5);
        continue;
      }
      try {
        LPITEMIDLIST Copy = nullptr;
        uint64_t Id = 0;
        {
          TList* L = Queue.LockList();
          TScopeExit Unlock([&] { Queue.UnlockList(); });
          if (L->GetCount() == 0) {
            // Reset under the queue lock: Add inserts under the same lock and sets the event
            // afterwards, so a request arriving now still wakes the worker.
            ResetEvent(Event);
            continue;
          }
          // Requests are taken from the end: of A, B and C added in turn, C is looked up first,
          // and an item inserted at index 0 waits for those after it.
          auto* Item = static_cast<TImageThreadItem*>(L->Last());
          Id = Item->Id;
          // The item stays queued and may be freed by Clear once the lock is released, so the
          // lookup works on a copy.
          Copy = M->CopyPIDL(Item->PIDL);
        }
        if (!Copy) continue;
        if (LookUpHook) LookUpHook();
        int32_t Index = LookUpIconIndexOfPIDL(Copy);
        M->FreePIDL(Copy);
        LastIndex = Index;
        TList* L = Queue.LockList();
        TScopeExit Unlock([&] { Queue.UnlockList(); });
        // The request is found again by its id: a block freed and reused meanwhile is
        // never taken for it.
        int32_t At = -1;
        for (int32_t I = L->GetCount() - 1; I >= 0 && At < 0; --I)
          if (static_cast<TImageThreadItem*>(L->Get(I))->Id == Id) At = I;
        if (At < 0) continue;
        auto* Item = static_cast<TImageThreadItem*>(L->Get(At));
        Item->ImageIndex = Index;
        L->Delete(At);
        bool Posted = false;
        for (int Try = 0; Item->Window && Try < 21 && !Posted; ++Try) {
          // The item itself travels as WParam and is then the receiver's; one that could not be
          // posted, or has no window, is freed below. The queue lock is held throughout, so Clear
          // cannot run between the removal and the post and miss the result.
          Posted = PostMessage(Item->Window, Item->Message, reinterpret_cast<WPARAM>(Item), 0);
          if (!Posted) Sleep(1);
        }
        if (!Posted) FOwner->FreeItem(Item, M->Allocator());
      } catch (...) {}
    }
  }

 private:
  TVxImageThreadManager* FOwner;
};

TVxImageThreadManager::TVxImageThreadManager() = default;

TVxImageThreadManager::~TVxImageThreadManager() { StopThread(); }

int32_t TVxImageThreadManager::QueryInterface(const TGUID& Iid, void** Obj) {
  if (GetInterfaces<IVxImageThreadManager>(this, Iid, Obj)) return 0;
  *Obj = nullptr;
  return klv::classlib::NoInterface;
}

bool TVxImageThreadManager::IsRegistered(TWinControl* Control) {
  TList* L = FControls.LockList();
  bool R = L->IndexOf(Control) >= 0;
  FControls.UnlockList();
  return R;
}

// Without a running thread the request is dropped. The PIDL is copied, so the caller may free its
// own at once. The window handle is read here, on the caller's thread, so the worker does not
// touch the control.
void TVxImageThreadManager::Add(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large, void* Node,
                                uint32_t Data, bool First, int AssertLine) {
  if (!FThread) return;
  if (!IsRegistered(Control)) Assert(false, "Trying to add Image Thread Item to a unregistered control");
  (void)AssertLine;
  auto* Item = new TImageThreadItem;
  Item->PIDL = PIDL ? static_cast<LPITEMIDLIST>(CoTaskMemAlloc(TPIDLManager::PIDLSize(PIDL))) : nullptr;
  if (Item->PIDL) std::memcpy(Item->PIDL, PIDL, TPIDLManager::PIDLSize(PIDL));
  Item->Large = Large;
  Item->Control = Control;
  Item->Node = Node;
  Item->Data = Data;
  Item->Message = Message;
  Item->Id = GNextItemId.fetch_add(1);
  Item->Window = Control && Control->HandleAllocated() ? Control->Handle() : nullptr;
  TList* L = FThread->Queue.LockList();
  if (First)
    L->Insert(0, Item);
  else
    L->Add(Item);
  FThread->Queue.UnlockList();
  SetEvent(FThread->Event);
}

void TVxImageThreadManager::QueueItem(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large,
                                      void* Node, uint32_t Data) {
  Add(Control, Message, PIDL, Large, Node, Data, false, 557);
}

void TVxImageThreadManager::QueueItemFirst(TWinControl* Control, uint32_t Message, LPCITEMIDLIST PIDL, bool Large,
                                           void* Node, uint32_t Data) {
  Add(Control, Message, PIDL, Large, Node, Data, true, 616);
}

void TVxImageThreadManager::Clear(TWinControl* Control, void* Node, bool ByNode, uint32_t Message, IMalloc* Allocator,
                                  int AssertLine) {
  if (!FThread) return;
  if (!IsRegistered(Control)) Assert(false, "Trying to clear pending Image Thead Items from an unregistered control");
  (void)AssertLine;
  TList* L = FThread->Queue.LockList();
  TScopeExit Unlock([&] { FThread->Queue.UnlockList(); });
  // Results already posted are delivered before the queue is cleared.
  if (Control && Control->HandleAllocated()) {
    MSG Msg;
    while (PeekMessage(&Msg, Control->Handle(), Message, Message, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
    }
  }
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* Item = static_cast<TImageThreadItem*>(L->Get(I));
    if (Item->Control == Control && (!ByNode || Item->Node == Node)) {
      FreeItem(Item, Allocator);
      L->Put(I, nullptr);
    }
  }
  L->Pack();
}

void TVxImageThreadManager::ClearControlItems(TWinControl* Control, uint32_t Message, IMalloc* Allocator) {
  Clear(Control, nullptr, false, Message, Allocator, 585);
}

void TVxImageThreadManager::ClearNodeItems(TWinControl* Control, void* Node, uint32_t Message, IMalloc* Allocator) {
  Clear(Control, Node, true, Message, Allocator, 573);
}

TList* TVxImageThreadManager::LockQueue() { return FThread ? FThread->Queue.LockList() : nullptr; }

void TVxImageThreadManager::UnlockQueue() {
  if (FThread) FThread->Queue.UnlockList();
}

// A control counts once however often it registers, so one Unregister removes it. The priority is
// set before the thread is let run.
void TVxImageThreadManager::Register(TWinControl* Control) {
  TList* L = FControls.LockList();
  if (L->IndexOf(Control) < 0) L->Add(Control);
  FControls.UnlockList();
  if (!FThread) {
    FThread = new TVxImageThread(this);
    FThread->SetPriority(FPriority);
    FThread->SetSuspended(false);
  }
}

// A null Allocator means CoTaskMemFree, the partner of the CoTaskMemAlloc in Add.
void TVxImageThreadManager::FreeItem(TImageThreadItem* Item, IMalloc* Allocator) {
  if (!Item) return;
  if (Item->PIDL) {
    if (Allocator)
      Allocator->Free(Item->PIDL);
    else
      CoTaskMemFree(Item->PIDL);
  }
  delete Item;
}

void TVxImageThreadManager::SetPriority(uint8_t Priority) {
  FPriority = Priority;
  if (FThread) FThread->SetPriority(Priority);
}

void TVxImageThreadManager::SetPaused(bool Value) {
  if (FThread) {
    FThread->Paused = Value;
    SetEvent(FThread->Event);
  }
}

void TVxImageThreadManager::SetLookUpHookForTest(std::function<void()> Hook) {
  if (FThread) FThread->LookUpHook = std::move(Hook);
}

// Clear asserts that the control is registered, so pending items have to be cleared before this
// call.
void TVxImageThreadManager::Unregister(TWinControl* Control) {
  TList* L = FControls.LockList();
  L->Remove(Control);
  bool Empty = L->GetCount() == 0;
  FControls.UnlockList();
  if (Empty) StopThread();
}

void TVxImageThreadManager::StopThread() {
  if (!FThread) return;
  FThread->SetPriority(vtpNormal);
  // The flag goes up before the event, so the woken worker sees it. Only after the wait is the
  // worker done with the queue, and the leftover items can be freed.
  FThread->Terminate();
  SetEvent(FThread->Event);
  FThread->WaitForFinished(INFINITE);
  TList* L = FThread->Queue.LockList();
  for (int32_t I = 0; I < L->GetCount(); ++I) FreeItem(static_cast<TImageThreadItem*>(L->Get(I)), nullptr);
  L->Clear();
  FThread->Queue.UnlockList();
  delete FThread;
  FThread = nullptr;
}

namespace {
IVxImageThreadManager* GImageManager = nullptr;
}

IVxImageThreadManager* ImageThreadManager() {
  if (!GImageManager) {
    GImageManager = new TVxImageThreadManager;
    GImageManager->AddRef();
  }
  return GImageManager;
}

void FreeImageThreadManager() {
  IVxImageThreadManager* M = GImageManager;
  // The global is emptied before the release, so ImageThreadManager() cannot hand out an object
  // that is being destroyed.
  GImageManager = nullptr;
  if (M) M->Release();
}
