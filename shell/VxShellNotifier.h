// VxShellNotifier: the change notifier. One object per process tells the controls that
// show the shell namespace what changed in it. A shell watcher receives the shell's
// notifications for the whole namespace, a kernel watcher watches chosen folders, and a
// dispatcher rewrites and drops redundant events, waits until changes have been quiet
// for 750 ms (at most 2 s in all, however long they go on) and hands the batch, one
// reference-counted TVxShellEventList, to a hub window on the main thread, which posts it
// to every registered control in message 0x8033. Each receiver releases it once with
// ReleaseEventList.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "classlib/List.h"
#include "classlib/Object.h"
#include "platform/win32_shell.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxThread.h"
#include "shell/VxWideStrings.h"

class TWinControl;

inline constexpr UINT WM_SHELLNOTIFY = 0x8033;       // WM_APP + 51: a TVxShellEventList in WParam
inline constexpr UINT WM_ICONTHREADRESULT = 0x8034;  // WM_APP + 52: an icon thread item in WParam
inline constexpr UINT WM_EDITNODEAGAIN = 0x8035;     // WM_APP + 53: a node to edit again
inline constexpr UINT WM_STOPSHELLWATCHER = 0x8036;
inline constexpr UINT WM_SHELLCHANGELOCKED = 0x8037;
inline constexpr UINT WM_SHELLCHANGEOLD = 0x8038;
inline constexpr UINT WM_SHELLCHANGEPOSTED = 0x8009;

// The quiet interval before a batch goes out, and the longest a batch waits for quiet.
inline constexpr DWORD ChangeQuietMs = 750;
inline constexpr DWORD ChangeBatchLimitMs = 2000;

enum TShellChangeKind : uint8_t {
  ckAssocChanged,
  ckAttributes,
  ckCreate,
  ckDelete,
  ckDriveAdd,
  ckDriveAddGUI,
  ckDriveRemoved,
  ckFreeSpace,
  ckMediaInserted,
  ckMediaRemoved,
  ckMkDir,
  ckNetShare,
  ckNetUnShare,
  ckRenameFolder,
  ckRenameItem,
  ckRmDir,
  ckServerDisconnect,
  ckUpdateDir,
  ckUpdateImage,
  ckUpdateItem
};

// The kind of a notification's event value; false for a value that is not exactly one of
// the listed bits.
bool ShellEventToKind(LONG EventValue, TShellChangeKind& Kind);

class TVxShellEvent : public TObject {
  KLV_CLASS(TVxShellEvent, TObject)
 public:
  // Copies the PIDLs with Manager (the caller keeps its own). Every manager allocates
  // from the shell's one task allocator, so the copies outlive the manager.
  TVxShellEvent(TShellChangeKind AKind, LPCITEMIDLIST APIDL1, LPCITEMIDLIST APIDL2, uint32_t DW1, uint32_t DW2,
                TPIDLManager* Manager);
  ~TVxShellEvent() override;
  void FreeAllPIDLs();

  uint32_t DoubleWord1 = 0;
  uint32_t DoubleWord2 = 0;
  bool FreePIDLs = false;
  LPITEMIDLIST PIDL1 = nullptr;
  LPITEMIDLIST PIDL2 = nullptr;
  LPITEMIDLIST ParentPIDL1 = nullptr;
  LPITEMIDLIST ParentPIDL2 = nullptr;
  TShellChangeKind Kind;
  bool Handled = false;
};

class TVxReferenceCountedList : public TThreadList {
  KLV_CLASS(TVxReferenceCountedList, TThreadList)
 public:
  std::atomic<int32_t> RefCount{0};
};

class TVxShellEventList : public TVxReferenceCountedList {
  KLV_CLASS(TVxShellEventList, TVxReferenceCountedList)
 public:
  TVxShellEventList();
  ~TVxShellEventList() override;
  // The number of lists alive in the process (for tests of the reference counting).
  static int32_t LiveCount();
};

// Decrements the list's count and frees it when the count is then 0 or below.
void ReleaseEventList(TVxShellEventList* List);

enum TKernelChangeFilterItem : uint8_t {
  kcFileName,
  kcDirName,
  kcAttributes,
  kcSize,
  kcLastWrite,
  kcLastAccess,
  kcCreation,
  kcSecurity
};
using TKernelChangeFilter = uint8_t;  // bits (1 << TKernelChangeFilterItem)
DWORD KernelFilterToNotifyFilter(TKernelChangeFilter Filter);

class TVxChangeControl : public TObject {
  KLV_CLASS(TVxChangeControl, TObject)
 public:
  bool ShellRegistered = false;
  bool KernelRegistered = false;
  TWinControl* Control = nullptr;
  std::u16string WatchFolder;
  TKernelChangeFilter KernelFilter = 0;
};

// The dispatcher's filter and queue without its thread: rewrites events into refreshes
// of their folders, drops duplicates and events of the recycle bins, and hands out the
// queue as one batch. Used by the dispatcher thread and directly by tests and fuzzing.
class TVxChangeDispatchCore {
 public:
  TVxChangeDispatchCore();
  ~TVxChangeDispatchCore();
  TVxChangeDispatchCore(const TVxChangeDispatchCore&) = delete;
  TVxChangeDispatchCore& operator=(const TVxChangeDispatchCore&) = delete;

  // Takes copies of the bins (the first is the virtual Recycle Bin).
  void SetRecycleBins(const std::vector<LPCITEMIDLIST>& Bins);
  void FilterEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, uint32_t DW1, uint32_t DW2,
                   TPIDLManager* Manager);
  void AddEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, TPIDLManager* Manager) {
    FilterEvent(Kind, PIDL1, PIDL2, 0, 0, Manager);
  }
  // The queued events as a new list with RefCount 1, or nullptr when none are queued.
  TVxShellEventList* TakeBatch();
  // Reads and clears the flag that an event came since the last call.
  bool TakePending();
  // When the last event came (filtered or not); the epoch before the first.
  std::chrono::steady_clock::time_point LastEventTime();
  int32_t QueuedCount();

  std::atomic<bool> FilterEnabled{true};
  HANDLE WakeEvent = nullptr;  // signalled when an event is queued (manual reset)

 private:
  void Queue(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, uint32_t DW1, uint32_t DW2,
             TPIDLManager* Manager, bool DuplicateTest);
  bool IsQueued(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, uint32_t DW1);
  void AddUpdateDirOfParent(LPCITEMIDLIST PIDL, TPIDLManager* Manager);
  // The keys an event is a duplicate by (its kind with its PIDL, or with its first value
  // for a free-space event); read and changed under the queue's lock.
  static std::vector<std::string> DuplicateKeys(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, uint32_t DW1);

  TVxShellEventList* FQueue = nullptr;
  // The keys of the queued events, so that a storm of events finds its duplicates at once
  // rather than by comparing with every queued event.
  std::unordered_set<std::string> FQueuedKeys;
  std::mutex FPendingLock;
  bool FPending = false;
  std::chrono::steady_clock::time_point FLastEvent{};
  TPIDLList FRecycleBins;
  TPIDLManager* FManager;
};

// Frees the events made redundant by others (same PIDL1, or lying inside another's) and
// packs the list.
void StripEventList(TList* List);

class IVxChangeNotifier : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{7F1E9F93-87C2-49E1-8AD5-F5A2E057122C}");
  virtual void DispatchEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2,
                             TPIDLManager* Manager) = 0;
  virtual bool GetFilterEnabled() = 0;
  virtual bool GetMapVirtualFolders() = 0;
  virtual TList* LockControlList() = 0;
  virtual bool ChangeWatchFolder(TWinControl* Control, const std::u16string& Folder) = 0;
  virtual void NotifyShellChange(LONG EventValue, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2) = 0;
  virtual bool RegisterKernelChangeNotify(TWinControl* Control, TKernelChangeFilter Filter) = 0;
  virtual void RegisterSpecialFolder(int CSIDL) = 0;
  virtual bool RegisterShellChangeNotify(TWinControl* Control) = 0;
  virtual void SetFilterEnabled(bool Value) = 0;
  virtual void SetMapVirtualFolders(bool Value) = 0;
  virtual void StripEventList(TList* List) = 0;
  virtual void UnlockControlList() = 0;
  virtual bool UnRegisterKernelChangeNotify(TWinControl* Control) = 0;
  virtual bool UnRegisterShellChangeNotify(TWinControl* Control) = 0;
  virtual void UnRegisterChangeNotify(TWinControl* Control) = 0;
  virtual void UnRegisterAll() = 0;
};

class TVxShellChangeThread;
class TVxKernelChangeThread;
class TVxChangeDispatchThread;

class TVxChangeNotifier : public TInterfacedObject, public IVxChangeNotifier {
  KLV_CLASS(TVxChangeNotifier, TInterfacedObject)
 public:
  TVxChangeNotifier();
  ~TVxChangeNotifier() override;

  int32_t QueryInterface(const TGUID& Iid, void** Obj) override;
  uint32_t AddRef() override { return TInterfacedObject::AddRef(); }
  uint32_t Release() override { return TInterfacedObject::Release(); }

  void DispatchEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, TPIDLManager* Manager) override;
  bool GetFilterEnabled() override;
  bool GetMapVirtualFolders() override;
  TList* LockControlList() override;
  bool ChangeWatchFolder(TWinControl* Control, const std::u16string& Folder) override;
  void NotifyShellChange(LONG EventValue, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2) override;
  bool RegisterKernelChangeNotify(TWinControl* Control, TKernelChangeFilter Filter) override;
  void RegisterSpecialFolder(int CSIDL) override;
  bool RegisterShellChangeNotify(TWinControl* Control) override;
  void SetFilterEnabled(bool Value) override;
  void SetMapVirtualFolders(bool Value) override;
  void StripEventList(TList* List) override;
  void UnlockControlList() override;
  bool UnRegisterKernelChangeNotify(TWinControl* Control) override;
  bool UnRegisterShellChangeNotify(TWinControl* Control) override;
  void UnRegisterChangeNotify(TWinControl* Control) override;
  void UnRegisterAll() override;

  // Raises the assertion failure naming the first thread that still counts registered
  // controls. (A destructor cannot raise: the notifier is checked before its last
  // reference goes, and destroying it stops whatever still runs.)
  void AssertIdle();
  // The window on the registering (main) thread that hands batches to the controls; it
  // lives while the dispatcher runs (null when idle).
  HWND HubWindow() const { return FHubWindow.load(); }
  bool ShellWatcherRunning() const { return FShellThread != nullptr; }
  bool KernelWatcherRunning() const { return FKernelThread != nullptr; }
  bool DispatcherRunning() const { return FDispatchThread != nullptr; }

 private:
  friend class TVxKernelChangeThread;
  static LRESULT NotifierWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  TVxChangeControl* FindControl(TList* List, TWinControl* Control);
  TVxChangeDispatchThread* Dispatcher();
  TVxShellChangeThread* ShellWatcher();
  TVxKernelChangeThread* KernelWatcher();
  void IdleCheck();
  void WakeKernelWatcher();
  void Hub(TVxShellEventList* List);
  void MakeHubWindow();
  void DestroyHubWindow();

  TThreadList FControlList;
  TVxKernelChangeThread* FKernelThread = nullptr;
  TVxShellChangeThread* FShellThread = nullptr;
  TVxChangeDispatchThread* FDispatchThread = nullptr;
  std::atomic<HWND> FHubWindow{nullptr};
  std::recursive_mutex FLock;
  TPIDLManager* FPIDLManager = nullptr;
};

// The process-wide notifier, created on first call (on the main thread).
IVxChangeNotifier* ChangeNotifier();
// Ends the process-wide notifier (at exit; tests call it between cases).
void FreeChangeNotifier();
