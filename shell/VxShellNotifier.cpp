/*
 * Gathers change reports from the shell and the kernel, thins them out and delivers them in
 * batches to registered controls. A shell watcher and a kernel watcher thread feed one core, which
 * filters events into a locked queue; the dispatcher thread waits for a quiet spell, takes the
 * queue as one list and posts it to a hub window, which posts it on to the controls. The list is
 * shared by reference count and each receiver gives it back with ReleaseEventList. Registrations
 * start and count the watchers, each watcher holds the dispatcher, and IdleCheck stops whatever
 * has reached zero.
 */
#include "shell/VxShellNotifier.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "classlib/Controls.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "shell/VxShellUtilities.h"

KLV_CLASS_IMPL(TVxShellEvent)
KLV_CLASS_IMPL(TVxReferenceCountedList)
KLV_CLASS_IMPL(TVxShellEventList)
KLV_CLASS_IMPL(TVxChangeControl)
KLV_CLASS_IMPL(TVxChangeNotifier)

namespace {

// One row ties a single shell event bit to the kind used in the rest of the code.
struct TKindBit {
  LONG Bit;
  TShellChangeKind Kind;
};

constexpr TKindBit KindBits[] = {
    {0x08000000, ckAssocChanged},
    {0x00000800, ckAttributes},
    {0x00000002, ckCreate},
    {0x00000004, ckDelete},
    {0x00000100, ckDriveAdd},
    {0x00010000, ckDriveAddGUI},
    {0x00000080, ckDriveRemoved},
    {0x00040000, ckFreeSpace},
    {0x00000020, ckMediaInserted},
    {0x00000040, ckMediaRemoved},
    {0x00000008, ckMkDir},
    {0x00000200, ckNetShare},
    {0x00000400, ckNetUnShare},
    {0x00020000, ckRenameFolder},
    {0x00000001, ckRenameItem},
    {0x00000010, ckRmDir},
    {0x00004000, ckServerDisconnect},
    {0x00001000, ckUpdateDir},
    {0x00008000, ckUpdateImage},
    {0x00002000, ckUpdateItem},
};

// These two kinds travel as two numbers instead of items: Map reads them out of the first item's
// bytes, and FilterEvent lets them pass without a PIDL.
bool CarriesValues(TShellChangeKind Kind) { return Kind == ckFreeSpace || Kind == ckUpdateImage; }

// Counts the event lists alive. It is atomic because batches are made on the dispatcher thread and
// may be released on another.
std::atomic<int32_t> GLiveLists{0};

// A copy of PIDL without its last item; the desktop stays the desktop.
LPITEMIDLIST ParentCopy(LPCITEMIDLIST PIDL, TPIDLManager* Manager) {
  // The strip works in place, so it is done on a copy and the caller's PIDL keeps its last item.
  // The caller owns the result.
  LPITEMIDLIST P = Manager->CopyPIDL(PIDL);
  return TPIDLManager::StripLastItem(P);
}

// Lying inside a folder counts the folder itself, so that a change of a recycle folder's
// own entries is recognised as well as one below it.
bool InsideOrEqual(LPCITEMIDLIST Folder, LPCITEMIDLIST PIDL) {
  return PIDLsEqual(Folder, PIDL) || PIDLIsParent(Folder, PIDL, false);
}

}  // namespace

// Matches by equality, not by mask: a value with two bits set finds no row, and Kind is then left
// untouched.
bool ShellEventToKind(LONG EventValue, TShellChangeKind& Kind) {
  for (const auto& B : KindBits)
    if (B.Bit == EventValue) {
      Kind = B.Kind;
      return true;
    }
  return false;
}

DWORD KernelFilterToNotifyFilter(TKernelChangeFilter Filter) {
  static const DWORD Bits[8] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x100};
  DWORD R = 0;
  for (int I = 0; I < 8; ++I)
    if (Filter & (1u << I)) R |= Bits[I];
  return R;
}

// ---------------------------------------------------------------------------------------
// Events and lists

TVxShellEvent::TVxShellEvent(TShellChangeKind AKind, LPCITEMIDLIST APIDL1, LPCITEMIDLIST APIDL2, uint32_t DW1,
                             uint32_t DW2, TPIDLManager* Manager)
    : DoubleWord1(DW1), DoubleWord2(DW2), Kind(AKind) {
  // The event takes copies, so the caller keeps ownership of what it passed. The parents are
  // worked out here as well, and a null item leaves its pair unset.
  if (APIDL1) {
    PIDL1 = Manager->CopyPIDL(APIDL1);
    ParentPIDL1 = ParentCopy(APIDL1, Manager);
  }
  if (APIDL2) {
    PIDL2 = Manager->CopyPIDL(APIDL2);
    ParentPIDL2 = ParentCopy(APIDL2, Manager);
  }
}

// Frees without the manager that made the copies, so an event may outlive the thread that reported
// it. The pointers are cleared, which makes a second call do nothing.
void TVxShellEvent::FreeAllPIDLs() {
  for (LPITEMIDLIST* P : {&PIDL1, &PIDL2, &ParentPIDL1, &ParentPIDL2}) {
    if (*P) CoTaskMemFree(*P);
    *P = nullptr;
  }
}

// Deleting an event frees its PIDLs only when FreePIDLs is set; whoever deletes one with the flag
// off must call FreeAllPIDLs first.
TVxShellEvent::~TVxShellEvent() {
  if (FreePIDLs) FreeAllPIDLs();
}

TVxShellEventList::TVxShellEventList() {
  LockList()->SetCapacity(50);
  UnlockList();
  GLiveLists.fetch_add(1);
}

// Frees every event together with its PIDLs whatever its flag said: the flag is turned off and the
// PIDLs are freed by hand before the delete.
TVxShellEventList::~TVxShellEventList() {
  TList* L = LockList();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* E = static_cast<TVxShellEvent*>(L->Get(I));
    if (!E) continue;
    E->FreePIDLs = false;
    E->FreeAllPIDLs();
    delete E;
  }
  L->Clear();
  UnlockList();
  GLiveLists.fetch_sub(1);
}

int32_t TVxShellEventList::LiveCount() { return GLiveLists.load(); }

// fetch_sub returns the old count, so the count after it is one less: an old value of 1 gives 0
// and the caller deletes the list. Being atomic, it leaves exactly one of several threads to do
// so. The list must not be touched after this call.
void ReleaseEventList(TVxShellEventList* List) {
  if (!List) return;
  if (List->RefCount.fetch_sub(1) - 1 <= 0) delete List;
}

void StripEventList(TList* List) {
  int32_t N = List->GetCount();
  auto At = [&](int32_t I) { return static_cast<TVxShellEvent*>(List->Get(I)); };
  // Puts null in the slot instead of removing it, so N and both loop indices stay right while
  // events disappear. Either loop may empty its own slot, which is why both are looked up again on
  // each turn.
  auto Drop = [&](int32_t I) {
    TVxShellEvent* E = At(I);
    E->FreePIDLs = true;
    delete E;
    List->Put(I, nullptr);
  };
  for (int32_t I = 0; I < N; ++I) {
    for (int32_t J = N - 1; J >= 0; --J) {
      if (I == J || !At(I) || !At(J)) continue;
      LPITEMIDLIST PI = At(I)->PIDL1, PJ = At(J)->PIDL1;
      if (PIDLsEqual(PI, PJ) || PIDLIsParent(PI, PJ, false))
        Drop(J);
      else if (PIDLIsParent(PJ, PI, false))
        Drop(I);
    }
  }
  List->Pack();
}

// ---------------------------------------------------------------------------------------
// The dispatcher's filter and queue

TVxChangeDispatchCore::TVxChangeDispatchCore() : FManager(TPIDLManager::Create()) {
  // A manual-reset event: it stays set until TakeBatch clears it, so a signal given while the
  // dispatcher is busy is not lost.
  WakeEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

TVxChangeDispatchCore::~TVxChangeDispatchCore() {
  // Events still queued are freed with the queue and are not delivered.
  delete FQueue;
  delete FManager;
  if (WakeEvent) CloseHandle(WakeEvent);
}

// Stores copies, so the caller frees its own PIDLs afterwards. The order matters: FilterEvent
// treats entry 0 as the bin to be refreshed along with any other.
void TVxChangeDispatchCore::SetRecycleBins(const std::vector<LPCITEMIDLIST>& Bins) {
  FRecycleBins.Clear();
  for (LPCITEMIDLIST B : Bins)
    if (B) FRecycleBins.CopyAdd(B);
}

// Builds the keys under which an event counts as already queued; one match is enough. The leading
// kind byte keeps different kinds of change to one item apart, and 'P' or 'V' keeps item keys
// apart from value keys. A ckFreeSpace event without an item gets just the 'V' key, made of the
// four bytes of DW1. An event with no key is never a duplicate.
std::vector<std::string> TVxChangeDispatchCore::DuplicateKeys(TShellChangeKind Kind, LPCITEMIDLIST PIDL1,
                                                              uint32_t DW1) {
  std::vector<std::string> Keys;
  // An invalid PIDL equals nothing, so it has no key.
  std::string Identity = PIDL1 ? klv::platform::shell::PidlIdentity(PIDL1) : std::string();
  if (!Identity.empty()) Keys.push_back(static_cast<char>(Kind) + std::string(1, 'P') + Identity);
  if (Kind == ckFreeSpace)
    Keys.push_back(static_cast<char>(Kind) + std::string(1, 'V') +
                   std::string(reinterpret_cast<const char*>(&DW1), sizeof DW1));
  return Keys;
}

// Answers for the events queued since the last TakeBatch, which empties the key set.
bool TVxChangeDispatchCore::IsQueued(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, uint32_t DW1) {
  if (!FQueue) return false;
  const auto Keys = DuplicateKeys(Kind, PIDL1, DW1);
  FQueue->LockList();
  TScopeExit Unlock([&] { FQueue->UnlockList(); });
  for (const std::string& K : Keys)
    if (FQueuedKeys.count(K)) return true;
  return false;
}

void TVxChangeDispatchCore::Queue(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, uint32_t DW1,
                                  uint32_t DW2, TPIDLManager* Manager, bool DuplicateTest) {
  {
    if (!FQueue) FQueue = new TVxShellEventList;
    const auto Keys = DuplicateKeys(Kind, PIDL1, DW1);
    // The duplicate test and the insertion share one lock, so two watchers reporting the same
    // change cannot both pass the test.
    TList* L = FQueue->LockList();
    TScopeExit Unlock([&] { FQueue->UnlockList(); });
    bool Duplicate = false;
    if (DuplicateTest)
      for (const std::string& K : Keys) Duplicate = Duplicate || FQueuedKeys.count(K) != 0;
    if (!Duplicate) {
      L->Add(new TVxShellEvent(Kind, PIDL1, PIDL2, DW1, DW2, Manager));
      // The keys are noted even when no test was asked for, so later tested events still find this
      // one.
      FQueuedKeys.insert(Keys.begin(), Keys.end());
    }
  }
  // Signalled after the lock is released, so the woken dispatcher need not wait for it. If the
  // batch was taken in between, the dispatcher wakes once for nothing and TakeBatch returns null.
  if (WakeEvent) SetEvent(WakeEvent);
}

void TVxChangeDispatchCore::AddUpdateDirOfParent(LPCITEMIDLIST PIDL, TPIDLManager* Manager) {
  // The parent can be freed straight after the call because a queued event holds its own copies.
  LPITEMIDLIST Parent = ParentCopy(PIDL, Manager);
  AddEvent(ckUpdateDir, Parent, nullptr, Manager);
  Manager->FreePIDL(Parent);
}

// With the filter on, changes to single entries become "update this folder" events, and the queue
// keeps one of each. Ten files created in one folder thus reach the controls as a single
// ckUpdateDir of that folder. Without a Manager the core's own is used.
void TVxChangeDispatchCore::FilterEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2, uint32_t DW1,
                                        uint32_t DW2, TPIDLManager* Manager) {
  if (!Manager) Manager = FManager;
  // An event that should name an item and names none tells nothing: dropped.
  if (!CarriesValues(Kind) && !PIDL1) return;
  // A rename needs both names, since the folders of both are updated below.
  if ((Kind == ckRenameFolder || Kind == ckRenameItem) && !PIDL2) return;
  // The event's time is noted before it is queued: queuing wakes the dispatcher, which
  // counts its quiet window from this time and, reading the time of the event before,
  // would deliver at once after a quiet spell (a move between two folders as two batches).
  {
    std::lock_guard<std::mutex> G(FPendingLock);
    FPending = true;
    FLastEvent = std::chrono::steady_clock::now();
  }
  // With the filter off, events are queued as they came, repeats included.
  if (!FilterEnabled.load()) {
    Queue(Kind, PIDL1, PIDL2, DW1, DW2, Manager, false);
    return;
  }
  switch (Kind) {
    case ckCreate:
    case ckDelete:
    case ckMkDir:
    case ckRmDir: AddUpdateDirOfParent(PIDL1, Manager); return;
    case ckRenameFolder:
    case ckRenameItem: {
      LPITEMIDLIST P1 = ParentCopy(PIDL1, Manager), P2 = ParentCopy(PIDL2, Manager);
      AddEvent(ckUpdateDir, P1, nullptr, Manager);
      // A rename inside one folder updates that folder once; a move from A to B updates both A and
      // B.
      if (!PIDLsEqual(P1, P2)) AddEvent(ckUpdateDir, P2, nullptr, Manager);
      Manager->FreePIDL(P1);
      Manager->FreePIDL(P2);
      return;
    }
    case ckUpdateDir:
      for (int32_t I = 0; I < FRecycleBins.GetCount(); ++I) {
        LPITEMIDLIST Bin = FRecycleBins.GetPIDL(I);
        if (!InsideOrEqual(Bin, PIDL1) || IsQueued(ckUpdateDir, Bin, 0)) continue;
        // A change anywhere inside a recycle folder is reported as an update of the recycle folder
        // itself, not of the inner folder.
        Queue(ckUpdateDir, Bin, nullptr, 0, 0, Manager, false);
        // Entry 0 is refreshed too. CollectRecycleBins puts the shell's own bin there when the
        // shell returns one, so a change in a recycle folder on disk also updates the bin the user
        // sees.
        LPITEMIDLIST First = FRecycleBins.GetPIDL(0);
        if (!IsQueued(ckUpdateDir, First, 0)) Queue(ckUpdateDir, First, nullptr, 0, 0, Manager, false);
        return;
      }
      break;
    case ckUpdateItem:
      for (int32_t I = 0; I < FRecycleBins.GetCount(); ++I)
        if (InsideOrEqual(FRecycleBins.GetPIDL(I), PIDL1)) return;
      break;
    default: break;
  }
  // Reached by the kinds without special handling and by updates that no bin rule took; here
  // repeats are dropped.
  Queue(Kind, PIDL1, PIDL2, DW1, DW2, Manager, true);
}

// Moves everything queued into a new list and hands it to the caller, or returns null when there
// is nothing to deliver.
TVxShellEventList* TVxChangeDispatchCore::TakeBatch() {
  if (!FQueue) return nullptr;
  TList* L = FQueue->LockList();
  TScopeExit Unlock([&] { FQueue->UnlockList(); });
  // Cleared under the queue's lock: an event added after this point sets the signal again once it
  // is in, so it cannot be left waiting unannounced.
  if (WakeEvent) ResetEvent(WakeEvent);
  if (L->GetCount() == 0) return nullptr;
  auto* Batch = new TVxShellEventList;
  TList* B = Batch->LockList();
  B->SetCapacity(L->GetCount());
  for (int32_t I = 0; I < L->GetCount(); ++I) B->Add(L->Get(I));
  Batch->UnlockList();
  // The batch now holds the same event pointers, so the queue only forgets them. The keys go as
  // well, otherwise the next change to the same folder would be taken for a repeat.
  L->Clear();
  FQueuedKeys.clear();
  // This one reference belongs to the caller, which passes it on with the posted message or
  // releases it.
  Batch->RefCount = 1;
  return Batch;
}

// Reads and clears the flag in one locked step, so an event arriving meanwhile is either seen now
// or left for the next call.
bool TVxChangeDispatchCore::TakePending() {
  std::lock_guard<std::mutex> G(FPendingLock);
  bool P = FPending;
  FPending = false;
  return P;
}

std::chrono::steady_clock::time_point TVxChangeDispatchCore::LastEventTime() {
  std::lock_guard<std::mutex> G(FPendingLock);
  return FLastEvent;
}

int32_t TVxChangeDispatchCore::QueuedCount() {
  if (!FQueue) return 0;
  int32_t N = FQueue->LockList()->GetCount();
  FQueue->UnlockList();
  return N;
}

// ---------------------------------------------------------------------------------------
// Threads

class TVxChangeDispatchThread : public TVxThread {
 public:
  // The thread starts suspended; the notifier sets its priority and then lets it run.
  explicit TVxChangeDispatchThread(TVxChangeNotifier* Owner) : TVxThread(true), FOwner(Owner) {
    FStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~TVxChangeDispatchThread() override {
    if (FStop) CloseHandle(FStop);
  }
  // Run waits on the core's wake event when idle and on FStop inside the quiet window, so both are
  // set. Terminate must come first, because Run looks at that flag after each wait.
  void Wake() {
    SetEvent(FStop);
    SetEvent(Core.WakeEvent);
  }
  TVxChangeDispatchCore Core;

 protected:
  void Run() override {
    CollectRecycleBins();
    while (!Terminated()) {
      try {
        WaitForSingleObject(Core.WakeEvent, INFINITE);
        if (Terminated()) break;
        // Quiet window: one whole interval without a new event, counted from the last
        // event (not in whole intervals, which would wait up to twice as long), and never
        // longer than the batch limit however long the changes go on.
        using Clock = std::chrono::steady_clock;
        // Fixed once per round, so a steady stream of changes can push the delivery back only to
        // this point.
        const Clock::time_point Limit = Clock::now() + std::chrono::milliseconds(ChangeBatchLimitMs);
        for (;;) {
          // Read again on each turn, because new events move it. With a window of 100 ms, for
          // example, events at 0 and 60 ms make the batch due at 160 ms, unless the limit comes
          // sooner.
          const Clock::time_point Due =
              std::min(Core.LastEventTime() + std::chrono::milliseconds(ChangeQuietMs), Limit);
          const Clock::time_point Now = Clock::now();
          if (Now >= Due) break;
          // Rounded up: a rest of 0.3 ms becomes a wait of 1 ms, where rounding down would give 0
          // and spin until the time is reached.
          const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Due - Now).count();
          // Waits on the stop event rather than sleeping, so a stop ends the window at once.
          WaitForSingleObject(FStop, static_cast<DWORD>(Left));
          if (Terminated()) return;
        }
        Core.TakePending();
        TVxShellEventList* Batch = Core.TakeBatch();
        if (!Batch) continue;
        HWND Hub = FOwner->HubWindow();
        // A successful post hands the batch's reference to the hub; without a window, or when the
        // post fails, it is given back here.
        if (!Hub || !PostMessage(Hub, WM_SHELLNOTIFY, reinterpret_cast<WPARAM>(Batch), 0)) ReleaseEventList(Batch);
      } catch (...) {
        // A failed round is forgotten; the next one starts afresh.
      }
    }
  }

 private:
  // Runs on the dispatcher thread before its first wait. The shell's bin goes in first because the
  // filter gives entry 0 its special part, and all PIDLs are freed here since the core keeps
  // copies.
  void CollectRecycleBins() {
    std::vector<LPITEMIDLIST> Bins;
    LPITEMIDLIST P = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &P) == S_OK && P) Bins.push_back(P);
    for (const std::u16string& Folder : RecycleFolderPaths())
      if (LPITEMIDLIST F = PathToPIDL(Folder)) Bins.push_back(F);
    Core.SetRecycleBins(std::vector<LPCITEMIDLIST>(Bins.begin(), Bins.end()));
    for (LPITEMIDLIST B : Bins) CoTaskMemFree(B);
  }

  TVxChangeNotifier* FOwner;
  HANDLE FStop = nullptr;
};

// Receives the shell's notifications through a message-only window. The window is made, served and
// destroyed in Run, because a window's messages go to the thread that created it.
class TVxShellChangeThread : public TVxThread {
 public:
  TVxShellChangeThread(TVxChangeDispatchThread* Dispatcher) : TVxThread(true), FDispatcher(Dispatcher) {
    Ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~TVxShellChangeThread() override {
    if (Ready) CloseHandle(Ready);
  }
  std::atomic<bool> MapVirtualFolders{true};
  // Set once the thread receives the shell's notifications (or gave up trying).
  HANDLE Ready = nullptr;
  HWND Window() const { return FWindow.load(); }

 protected:
  void Run() override {
    FManager = TPIDLManager::Create();
    // Runs on every way out of Run. Setting Ready here too keeps ShellWatcher from waiting out its
    // full time when the window could not be made.
    TScopeExit Cleanup([&] {
      SetEvent(Ready);
      if (FRegistration) SHChangeNotifyDeregister(FRegistration);
      HWND W = FWindow.exchange(nullptr);
      if (W) DestroyWindow(W);
      delete FManager;
      FManager = nullptr;
    });
    RegisterWindowClass();
    HWND W = CreateWindowEx(0, ClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!W) return;
    // Set only after the window exists, so WindowProc must cope with messages that arrive during
    // creation and find no object.
    SetWindowLongPtr(W, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FWindow = W;
    // A null PIDL with the recursive flag stands for the desktop and everything below it, so one
    // entry covers the whole namespace.
    SHChangeNotifyEntry Entry{nullptr, TRUE};
    FRegistration = SHChangeNotifyRegister(W, SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery,
                                           SHCNE_ALLEVENTS, WM_SHELLCHANGELOCKED, 1, &Entry);
    SetEvent(Ready);
    // The loop looks at Terminated at least every 200 ms, so stopping never hangs on a
    // lost wake-up message.
    while (!Terminated()) {
      try {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        MSG Msg;
        while (!Terminated() && PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) {
          // The stop request is posted to the thread, not to the window, so DispatchMessage would
          // deliver it to nobody; it has to be caught here.
          if (Msg.message == WM_STOPSHELLWATCHER || Msg.message == WM_QUIT) {
            Terminate();
            break;
          }
          DispatchMessage(&Msg);
        }
      } catch (...) {}
    }
  }

 private:
  static constexpr const char* ClassName = "vstVxNotifyWndClass";

  static void RegisterWindowClass() {
    static std::once_flag Once;
    std::call_once(Once, [] {
      WNDCLASSA Wc{};
      Wc.style = CS_VREDRAW | CS_HREDRAW;
      Wc.lpfnWndProc = &TVxShellChangeThread::WindowProc;
      Wc.lpszClassName = ClassName;
      RegisterClassA(&Wc);
    });
  }

  static LRESULT WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* Self = reinterpret_cast<TVxShellChangeThread*>(GetWindowLongPtr(Wnd, GWLP_USERDATA));
    if (Msg == WM_NCCREATE) return 1;
    if (!Self) return DefWindowProc(Wnd, Msg, WParam, LParam);
    switch (Msg) {
      // With the new delivery the message carries a handle to shared memory instead of pointers.
      // The PIDLs are valid only until the unlock, so Map runs before it; whatever gets queued is
      // a copy.
      case WM_SHELLCHANGELOCKED: {
        LPITEMIDLIST* PIDLs = nullptr;
        LONG Event = 0;
        HANDLE Lock =
            SHChangeNotification_Lock(reinterpret_cast<HANDLE>(WParam), static_cast<DWORD>(LParam), &PIDLs, &Event);
        if (!Lock) return 0;
        TScopeExit Unlock([&] { SHChangeNotification_Unlock(Lock); });
        Self->Map(Event, PIDLs ? PIDLs[0] : nullptr, PIDLs ? PIDLs[1] : nullptr);
        return 0;
      }
      // Sent by NotifyShellChange. The message owns the array and both PIDLs, and they are freed
      // here after use.
      case WM_SHELLCHANGEPOSTED: {
        auto* Pair = reinterpret_cast<LPITEMIDLIST*>(WParam);
        if (!Pair) return 0;
        Self->Map(static_cast<LONG>(LParam), Pair[0], Pair[1]);
        CoTaskMemFree(Pair[0]);
        CoTaskMemFree(Pair[1]);
        delete[] Pair;
        return 0;
      }
      default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
  }

  void Map(LONG Event, LPCITEMIDLIST P1, LPCITEMIDLIST P2) {
    TShellChangeKind Kind;
    if (!ShellEventToKind(Event, Kind)) return;
    if (CarriesValues(Kind)) {
      // The values ride in the first item: u16 size, u32, u32.
      if (!P1 || TPIDLManager::PIDLSize(P1) < 12) return;
      uint32_t D1, D2;
      // The values start right behind the two-byte size, at odd multiples of two, so they are
      // copied bytewise rather than read through a cast. The second read ends at offset 10, within
      // the 12 bytes demanded above.
      std::memcpy(&D1, reinterpret_cast<const uint8_t*>(P1) + 2, 4);
      std::memcpy(&D2, reinterpret_cast<const uint8_t*>(P1) + 6, 4);
      FDispatcher->Core.FilterEvent(Kind, nullptr, nullptr, D1, D2, FManager);
      return;
    }
    FDispatcher->Core.FilterEvent(Kind, P1, P2, 0, 0, FManager);
  }

  TVxChangeDispatchThread* FDispatcher;
  TPIDLManager* FManager = nullptr;
  std::atomic<HWND> FWindow{nullptr};
  ULONG FRegistration = 0;
};

// Watches the controls' folders and the special folders through the kernel. Any change to what is
// watched sets WakeEvent, and the thread then builds its whole change group anew.
class TVxKernelChangeThread : public TVxThread {
 public:
  TVxKernelChangeThread(TVxChangeNotifier* Owner, TVxChangeDispatchThread* Dispatcher)
      : TVxThread(true), FOwner(Owner), FDispatcher(Dispatcher) {
    WakeEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~TVxKernelChangeThread() override {
    if (WakeEvent) CloseHandle(WakeEvent);
  }
  HANDLE WakeEvent = nullptr;
  // Three lists read by one index: the folder's path, its PIDL on disk, and the place where the
  // shell shows it, or null when there is no such place. They must grow together.
  TWideStringList SpecialPaths;
  TPIDLList SpecialPIDLs;
  TPIDLList SpecialAliases;

 protected:
  // Every watched folder is a member of one change group, so the thread waits on two
  // handles (the wake event and the group) however many folders are watched.
  void Run() override {
    TPIDLManager* M = TPIDLManager::Create();
    TScopeExit FreeManager([&] { delete M; });
    while (!Terminated()) {
      try {
        // Reset before the group is built: a registration that arrives during the build sets the
        // event again and causes another round, where a reset afterwards would swallow it.
        ResetEvent(WakeEvent);
        HANDLE Group = klv::platform::CreateChangeGroup();
        std::map<DWORD, LPITEMIDLIST> Members;
        // Members owns its PIDLs, so each round frees them and closes the group before the next
        // one is built.
        TScopeExit Close([&] {
          for (auto& [Id, P] : Members) M->FreePIDL(P);
          if (Group) CloseHandle(Group);
        });
        if (Group) Build(Group, Members, M);
        HANDLE Handles[2] = {WakeEvent, Group};
        while (!Terminated()) {
          // Without a group only the wake event is waited on, so the thread can still be stopped
          // or asked to try again.
          DWORD R = WaitForMultipleObjects(Group ? 2 : 1, Handles, FALSE, INFINITE);
          // Anything but the group's signal leaves the inner loop, and the group is then rebuilt
          // or the thread ends.
          if (R != WAIT_OBJECT_0 + 1 || Terminated()) break;
          for (DWORD Id : klv::platform::ChangeGroupTakeFired(Group)) {
            auto It = Members.find(Id);
            if (It != Members.end()) Fired(It->second, M);
          }
        }
      } catch (...) {}
    }
  }

 private:
  // Reports the folder by its place on disk and, when it lies in a special folder with an alias, a
  // second time by the place where the shell shows it. Only the first special folder that matches
  // counts.
  void Fired(LPITEMIDLIST Folder, TPIDLManager* M) {
    FDispatcher->Core.AddEvent(ckUpdateDir, Folder, Folder, M);
    for (int32_t K = 0; K < SpecialPIDLs.GetCount(); ++K) {
      if (!InsideOrEqual(SpecialPIDLs.GetPIDL(K), Folder)) continue;
      if (LPITEMIDLIST Alias = SpecialAliases.GetPIDL(K)) {
        LPITEMIDLIST Rest = Folder;
        // Skips as many items as the special folder's PIDL has; what remains is the path below it.
        // If that PIDL has 3 items and Folder has 4, the last item is appended to the alias. For
        // the special folder itself nothing remains.
        for (int32_t N = TPIDLManager::ItemCount(SpecialPIDLs.GetPIDL(K)); N > 0; --N)
          Rest = TPIDLManager::NextItem(Rest);
        LPITEMIDLIST Shown = M->AppendPIDL(Alias, Rest);
        FDispatcher->Core.AddEvent(ckUpdateDir, Shown, nullptr, M);
        M->FreePIDL(Shown);
      }
      break;
    }
  }

  void Build(HANDLE Group, std::map<DWORD, LPITEMIDLIST>& Members, TPIDLManager* M) {
    // FLock is taken before the control list, the same order as in RegisterSpecialFolder; the
    // opposite order in one place could leave both threads waiting for each other.
    std::lock_guard<std::recursive_mutex> G(FOwner->FLock);
    TList* L = FOwner->LockControlList();
    TScopeExit Unlock([&] { FOwner->UnlockControlList(); });
    // Takes over the PIDL: it ends up in Members under the id of its watch, or is freed when the
    // folder could not be added.
    auto Watch = [&](const std::u16string& Folder, DWORD Filter, LPITEMIDLIST PIDL) {
      if (!PIDL) return;
      DWORD Id = klv::platform::ChangeGroupAdd(Group, Folder.c_str(), Filter);
      if (Id)
        Members[Id] = PIDL;
      else
        M->FreePIDL(PIDL);
    };
    for (int32_t I = 0; I < SpecialPaths.GetCount(); ++I)
      Watch(SpecialPaths.Get(I), 0x1F, M->CopyPIDL(SpecialPIDLs.GetPIDL(I)));
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      auto* C = static_cast<TVxChangeControl*>(L->Get(I));
      // A control may be registered before it has named a folder; it is watched from the rebuild
      // that ChangeWatchFolder asks for.
      if (!C->KernelRegistered || C->WatchFolder.empty()) continue;
      Watch(C->WatchFolder, KernelFilterToNotifyFilter(C->KernelFilter), PathToPIDL(C->WatchFolder));
    }
  }

  TVxChangeNotifier* FOwner;
  TVxChangeDispatchThread* FDispatcher;
};

// ---------------------------------------------------------------------------------------
// The notifier

namespace {
TVxChangeNotifier* GNotifier = nullptr;
// The counted reference that keeps the notifier alive; GNotifier points to the same object, for
// the calls made on the class.
IVxChangeNotifier* GNotifierRef = nullptr;
constexpr const char* HubClassName = "vstVxChangeNotifierHub";
// The longest a registration waits for a new shell watcher to receive notifications.
constexpr DWORD ShellWatcherStartMs = 2000;
}  // namespace

TVxChangeNotifier::TVxChangeNotifier() : FPIDLManager(TPIDLManager::Create()) {}

// The hub is made with the dispatcher and goes with it, so a notifier that fell idle
// starts afresh with its next registration. A hub destroyed from outside (the windows of
// its thread torn down while the notifier stayed) is made again rather than posted to.
void TVxChangeNotifier::MakeHubWindow() {
  const HWND Old = FHubWindow.load();
  // A window handle can be given out again after its window is gone, so the stored pointer must
  // also still be this notifier.
  if (Old && IsWindow(Old) && GetWindowLongPtr(Old, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) return;
  static std::once_flag Once;
  std::call_once(Once, [] {
    WNDCLASSA Wc{};
    Wc.lpfnWndProc = &TVxChangeNotifier::NotifierWindowProc;
    Wc.lpszClassName = HubClassName;
    RegisterClassA(&Wc);
  });
  HWND W = CreateWindowEx(0, HubClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (W) SetWindowLongPtr(W, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FHubWindow = W;
}

void TVxChangeNotifier::DestroyHubWindow() {
  // Taken out first, so a later HubWindow call finds no window to post to.
  const HWND W = FHubWindow.exchange(nullptr);
  if (!W || !IsWindow(W) || GetWindowLongPtr(W, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(this)) return;
  // Batches still on their way to the hub are released, not lost with the window.
  MSG Msg;
  while (PeekMessage(&Msg, W, WM_SHELLNOTIFY, WM_SHELLNOTIFY, PM_REMOVE))
    ReleaseEventList(reinterpret_cast<TVxShellEventList*>(Msg.wParam));
  // With the pointer cleared, a batch that still reaches the window procedure is released there
  // instead of being passed to this object.
  SetWindowLongPtr(W, GWLP_USERDATA, 0);
  DestroyWindow(W);
}

void TVxChangeNotifier::AssertIdle() {
  if (FKernelThread && FKernelThread->RefCount() > 0)
    Assert(false, "A KernelChangeNotifier is still registered with a Control");
  if (FShellThread && FShellThread->RefCount() > 0)
    Assert(false, "A ShellChangeThread is still registered with a Control");
  // Each watcher alive accounts for one reference to the dispatcher, so with both running a count
  // of 2 is expected and 3 is too many.
  if (FDispatchThread && FDispatchThread->RefCount() > (FKernelThread ? 1 : 0) + (FShellThread ? 1 : 0))
    Assert(false, "ChangeDispatchThread is still registered");
}

TVxChangeNotifier::~TVxChangeNotifier() {
  // A watcher made only to read or set one of its options counts no control and was
  // never stopped by an unregistration: stop it here rather than leave it running.
  IdleCheck();
  TList* L = FControlList.LockList();
  for (int32_t I = 0; I < L->GetCount(); ++I) delete static_cast<TVxChangeControl*>(L->Get(I));
  L->Clear();
  FControlList.UnlockList();
  DestroyHubWindow();
  delete FPIDLManager;
}

int32_t TVxChangeNotifier::QueryInterface(const TGUID& Iid, void** Obj) {
  if (GetInterfaces<IVxChangeNotifier>(this, Iid, Obj)) return 0;
  *Obj = nullptr;
  return klv::classlib::NoInterface;
}

LRESULT TVxChangeNotifier::NotifierWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) return 1;
  auto* Self = reinterpret_cast<TVxChangeNotifier*>(GetWindowLongPtr(Wnd, GWLP_USERDATA));
  if (Msg == WM_SHELLNOTIFY) {
    auto* List = reinterpret_cast<TVxShellEventList*>(WParam);
    if (!List) return 0;
    if (!Self) {
      ReleaseEventList(List);
      return 0;
    }
    Self->Hub(List);
    return 0;
  }
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

// Adds one reference per control before posting, because a control on another thread may release
// its share at once. With three controls the count goes from 1 to 4; one without a window handle
// gives its share back at once, and the closing release leaves 2 for the two that were posted to.
void TVxChangeNotifier::Hub(TVxShellEventList* List) {
  TList* L = FControlList.LockList();
  List->RefCount.fetch_add(L->GetCount());
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* C = static_cast<TVxChangeControl*>(L->Get(I));
    bool Posted = C->Control && C->Control->HandleAllocated() &&
                  PostMessage(C->Control->Handle(), WM_SHELLNOTIFY, reinterpret_cast<WPARAM>(List), 0);
    if (!Posted) ReleaseEventList(List);
  }
  FControlList.UnlockList();
  ReleaseEventList(List);
}

// The caller must hold the control list's lock, both for the search and for as long as it uses the
// entry.
TVxChangeControl* TVxChangeNotifier::FindControl(TList* List, TWinControl* Control) {
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    auto* C = static_cast<TVxChangeControl*>(List->Get(I));
    if (C->Control == Control) return C;
  }
  return nullptr;
}

// The hub is made before the thread that posts to it. It belongs to the calling thread, so that
// thread has to serve messages for batches to arrive.
TVxChangeDispatchThread* TVxChangeNotifier::Dispatcher() {
  if (!FDispatchThread) {
    MakeHubWindow();
    FDispatchThread = new TVxChangeDispatchThread(this);
    FDispatchThread->SetPriority(vtpNormal);
    FDispatchThread->SetSuspended(false);
  }
  return FDispatchThread;
}

TVxShellChangeThread* TVxChangeNotifier::ShellWatcher() {
  if (!FShellThread) {
    TVxChangeDispatchThread* D = Dispatcher();
    // The watcher calls straight into the dispatcher's core, so it holds a reference; IdleCheck
    // gives it back once the watcher has stopped.
    D->IncRefCount();
    FShellThread = new TVxShellChangeThread(D);
    FShellThread->SetPriority(vtpNormal);
    FShellThread->SetSuspended(false);
    // A control registered is told of every change made after its registration: the
    // watcher's own registration is waited for (the wait serves messages sent to this
    // thread, which making the watcher's window may need).
    WaitForSingleObject(FShellThread->Ready, ShellWatcherStartMs);
  }
  return FShellThread;
}

TVxKernelChangeThread* TVxChangeNotifier::KernelWatcher() {
  if (!FKernelThread) {
    TVxChangeDispatchThread* D = Dispatcher();
    D->IncRefCount();
    FKernelThread = new TVxKernelChangeThread(this, D);
    FKernelThread->SetPriority(vtpNormal);
    FKernelThread->SetSuspended(false);
  }
  return FKernelThread;
}

namespace {

// Stops a thread: terminate, wake, wait. A thread that does not finish in time is left
// running rather than freed under itself; every thread here looks at its flag at least
// every 200 ms, so that does not happen in practice.
template <class T, class W>
void StopThread(T*& Thread, W Wake) {
  if (!Thread) return;
  if (!Thread->Finished()) {
    Thread->SetPriority(vtpNormal);
    // The flag is set before the wake-up, otherwise the thread could wake, see nothing and go back
    // to waiting.
    Thread->Terminate();
    Wake(Thread);
    if (!Thread->WaitForFinished(10000)) {
      Thread = nullptr;
      return;
    }
  }
  delete Thread;
  Thread = nullptr;
}

}  // namespace

// Stops the watchers first, since they use the dispatcher's core, and the dispatcher when no
// watcher holds it any more. Call it without the control list's lock: the kernel watcher takes
// that lock while building its group, and stopping waits for that thread.
void TVxChangeNotifier::IdleCheck() {
  if (FKernelThread && FKernelThread->RefCount() <= 0) {
    StopThread(FKernelThread, [](TVxKernelChangeThread* T) { SetEvent(T->WakeEvent); });
    if (FDispatchThread) FDispatchThread->DecRefCount();
  }
  if (FShellThread && FShellThread->RefCount() <= 0) {
    StopThread(FShellThread, [](TVxShellChangeThread* T) {
      // Posting fails as long as the thread has no message queue, so it is tried up to 21 times,
      // 20 ms apart. Should all tries fail, the thread's own look at its flag ends it.
      for (int I = 0; I < 21 && !PostThreadMessage(T->ThreadID(), WM_STOPSHELLWATCHER, 0, 0); ++I) {
        if (T->Finished()) break;
        Sleep(20);
      }
    });
    if (FDispatchThread) FDispatchThread->DecRefCount();
  }
  if (FDispatchThread && FDispatchThread->RefCount() <= 0) {
    StopThread(FDispatchThread, [](TVxChangeDispatchThread* T) { T->Wake(); });
    DestroyHubWindow();
  }
}

void TVxChangeNotifier::WakeKernelWatcher() {
  if (FKernelThread) SetEvent(FKernelThread->WakeEvent);
}

void TVxChangeNotifier::DispatchEvent(TShellChangeKind Kind, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2,
                                      TPIDLManager* Manager) {
  // Starts the dispatcher if need be, so an event can be sent before any control is registered.
  Dispatcher()->Core.AddEvent(Kind, PIDL1, PIDL2, Manager ? Manager : FPIDLManager);
}

// These options live in the threads' objects, so reading or setting one starts its thread, and a
// value lasts only as long as that thread does.
bool TVxChangeNotifier::GetFilterEnabled() { return Dispatcher()->Core.FilterEnabled.load(); }
void TVxChangeNotifier::SetFilterEnabled(bool Value) { Dispatcher()->Core.FilterEnabled = Value; }
bool TVxChangeNotifier::GetMapVirtualFolders() { return ShellWatcher()->MapVirtualFolders.load(); }
void TVxChangeNotifier::SetMapVirtualFolders(bool Value) { ShellWatcher()->MapVirtualFolders = Value; }
TList* TVxChangeNotifier::LockControlList() { return FControlList.LockList(); }
void TVxChangeNotifier::UnlockControlList() { FControlList.UnlockList(); }
void TVxChangeNotifier::StripEventList(TList* List) { ::StripEventList(List); }

bool TVxChangeNotifier::ChangeWatchFolder(TWinControl* Control, const std::u16string& Folder) {
  bool Changed = false;
  {
    TList* L = FControlList.LockList();
    TScopeExit Unlock([&] { FControlList.UnlockList(); });
    TVxChangeControl* C = FindControl(L, Control);
    // False means the control is not registered at all; a folder that stays the same returns true
    // and causes no rebuild.
    if (!C) return false;
    if (!C->KernelRegistered)
      Assert(false,
             "Attempting to change WatchFolder with out registering a Kernel notifier in TVxChangeNotifier class");
    if (C->WatchFolder != Folder) {
      C->WatchFolder = Folder;
      Changed = true;
    }
  }
  // Woken after the list is unlocked, as the rebuild needs that lock.
  if (Changed) WakeKernelWatcher();
  return true;
}

void TVxChangeNotifier::NotifyShellChange(LONG EventValue, LPCITEMIDLIST PIDL1, LPCITEMIDLIST PIDL2) {
  if (!FShellThread || !FShellThread->Window()) return;
  // The message is handled later and on another thread, so it carries copies of its own; when the
  // post fails, they are still ours to free.
  auto* Pair = new LPITEMIDLIST[2]{FPIDLManager->CopyPIDL(PIDL1), FPIDLManager->CopyPIDL(PIDL2)};
  if (!PostMessage(FShellThread->Window(), WM_SHELLCHANGEPOSTED, reinterpret_cast<WPARAM>(Pair), EventValue)) {
    FPIDLManager->FreePIDL(Pair[0]);
    FPIDLManager->FreePIDL(Pair[1]);
    delete[] Pair;
  }
}

bool TVxChangeNotifier::RegisterShellChangeNotify(TWinControl* Control) {
  TList* L = FControlList.LockList();
  TScopeExit Unlock([&] { FControlList.UnlockList(); });
  TVxChangeControl* C = FindControl(L, Control);
  // A repeated call does not raise the watcher's count, so one unregistration always balances it.
  if (C && C->ShellRegistered) return true;
  if (!C) {
    C = new TVxChangeControl;
    C->Control = Control;
    L->Add(C);
  }
  C->ShellRegistered = true;
  ShellWatcher()->IncRefCount();
  // The dispatcher may have been running for a while and its hub lost in the meantime, so the
  // window is checked here as well.
  MakeHubWindow();
  return true;
}

bool TVxChangeNotifier::RegisterKernelChangeNotify(TWinControl* Control, TKernelChangeFilter Filter) {
  bool Changed = false;
  {
    TList* L = FControlList.LockList();
    TScopeExit Unlock([&] { FControlList.UnlockList(); });
    TVxChangeControl* C = FindControl(L, Control);
    if (!C) {
      C = new TVxChangeControl;
      C->Control = Control;
      L->Add(C);
    }
    if (!C->KernelRegistered) {
      C->KernelRegistered = true;
      C->KernelFilter = Filter;
      KernelWatcher()->IncRefCount();
      MakeHubWindow();
      Changed = true;
    } else if (C->KernelFilter != Filter) {
      // A new filter keeps the registration and its count; it takes effect when the group is
      // rebuilt.
      C->KernelFilter = Filter;
      Changed = true;
    }
  }
  if (Changed) WakeKernelWatcher();
  return true;
}

// Adds a shell folder to those the kernel watcher follows whatever the controls watch. The lists
// belong to that thread's object, so a kernel registration must exist, and the folder has to be
// registered again once the watcher has been stopped.
void TVxChangeNotifier::RegisterSpecialFolder(int CSIDL) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  bool AnyKernel = false;
  {
    TList* L = FControlList.LockList();
    for (int32_t I = 0; I < L->GetCount(); ++I)
      AnyKernel |= static_cast<TVxChangeControl*>(L->Get(I))->KernelRegistered;
    FControlList.UnlockList();
  }
  if (!AnyKernel || !FKernelThread)
    Assert(false,
           "A control must be registered with the VxChangeNotifier using RegisterShellChangeNotify before this method "
           "may be used.");
  LPITEMIDLIST PIDL = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL, &PIDL) != S_OK || !PIDL) return;
  // The desktop's PIDL names the namespace root, so the path of the folder on disk behind it is
  // asked for instead.
  std::u16string Path = TPIDLManager::IsDesktopPIDL(PIDL)
                            ? (PhysicalDesktopFolder() ? PhysicalDesktopFolder()->NameForParsing() : u"")
                            : PIDLToPath(PIDL);
  if (Path.empty()) {
    CoTaskMemFree(PIDL);
    return;
  }
  LPITEMIDLIST Parsed = PathToPIDL(Path);
  FKernelThread->SpecialPaths.Add(Path);
  FKernelThread->SpecialPIDLs.Add(Parsed);
  if (CSIDL == CSIDL_DESKTOP) {
    // The desktop is shown at the root itself, so its PIDL serves as the alias and passes to the
    // list; in the other branch it is freed.
    FKernelThread->SpecialAliases.Add(PIDL);
  } else {
    // A folder without an alias still adds a null entry, which keeps the three lists in step.
    FKernelThread->SpecialAliases.Add(CSIDL == CSIDL_PERSONAL ? FindMyDocumentsOnDesktop() : nullptr);
    CoTaskMemFree(PIDL);
  }
  WakeKernelWatcher();
}

bool TVxChangeNotifier::UnRegisterShellChangeNotify(TWinControl* Control) {
  {
    TList* L = FControlList.LockList();
    TScopeExit Unlock([&] { FControlList.UnlockList(); });
    TVxChangeControl* C = FindControl(L, Control);
    if (!C) return false;
    if (!C->ShellRegistered) return true;
    C->ShellRegistered = false;
    // The entry is shared by both kinds of registration and goes only when neither is left.
    if (!C->KernelRegistered) {
      L->Remove(C);
      delete C;
    }
    if (FShellThread) FShellThread->DecRefCount();
  }
  // Called after the lock has been released, since stopping a thread may wait for it.
  IdleCheck();
  return true;
}

bool TVxChangeNotifier::UnRegisterKernelChangeNotify(TWinControl* Control) {
  bool Changed = false;
  {
    TList* L = FControlList.LockList();
    TScopeExit Unlock([&] { FControlList.UnlockList(); });
    TVxChangeControl* C = FindControl(L, Control);
    if (!C) return false;
    if (C->KernelRegistered) {
      C->KernelRegistered = false;
      if (!C->ShellRegistered) {
        L->Remove(C);
        delete C;
      }
      if (FKernelThread) FKernelThread->DecRefCount();
      Changed = true;
    }
  }
  // Makes the watcher drop the control's folder even when other controls keep the thread running.
  if (Changed) WakeKernelWatcher();
  IdleCheck();
  return true;
}

// If the first call already removed the entry, the second finds nothing and returns false, which
// is ignored here.
void TVxChangeNotifier::UnRegisterChangeNotify(TWinControl* Control) {
  UnRegisterKernelChangeNotify(Control);
  UnRegisterShellChangeNotify(Control);
}

void TVxChangeNotifier::UnRegisterAll() {
  // Unregistering removes and deletes entries, so the controls are copied out first and the list
  // is not walked while it shrinks.
  std::vector<TWinControl*> Snapshot;
  TList* L = FControlList.LockList();
  for (int32_t I = 0; I < L->GetCount(); ++I) Snapshot.push_back(static_cast<TVxChangeControl*>(L->Get(I))->Control);
  FControlList.UnlockList();
  for (TWinControl* C : Snapshot) UnRegisterChangeNotify(C);
}

// Makes the notifier on first use, and again after FreeChangeNotifier. The reference taken here is
// the program's own; callers get the pointer without one added.
IVxChangeNotifier* ChangeNotifier() {
  if (!GNotifierRef) {
    GNotifier = new TVxChangeNotifier;
    GNotifierRef = GNotifier;
    GNotifierRef->AddRef();
  }
  return GNotifierRef;
}

void FreeChangeNotifier() {
  if (!GNotifierRef) return;
  // Unregistering everything brings the watchers' counts to zero and stops them, which AssertIdle
  // then checks.
  GNotifier->UnRegisterAll();
  GNotifier->AssertIdle();
  IVxChangeNotifier* R = GNotifierRef;
  // Both globals are cleared before the release, so neither points to a destroyed notifier.
  GNotifierRef = nullptr;
  GNotifier = nullptr;
  R->Release();
}
