/*
 * Tests how shell change events are reduced, batched and delivered. The dispatch tests feed a
 * TVxChangeDispatchCore directly: PIDLs from a TTree go in through FilterEvent, and Batch turns
 * the list that TakeBatch hands out into plain values to compare. The notifier tests go through
 * the shared ChangeNotifier() and listener windows, so they pump messages until a TListener has
 * received its list. Such a test unregisters its listeners while they still exist and ends with
 * FreeChangeNotifier(), so the next one starts with a new notifier.
 */
#include "shell/VxShellNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestUtil.h"

namespace {

using klv::platform::shell::ItemKind;
using klv::shelltest::MakePIDL;
using klv::shelltest::NamedItem;
using klv::shelltest::PIDLBytes;

// A small tree: Home, Home/a, Home/a/x, Home/a/y, Home/b, Home/b/x, a recycle folder Home/T
// with Home/T/old and Home/T/old/z, and a virtual bin (the Trash item).
struct TTree {
  // Must stay the first member: members are initialised in declaration order, and the PIDLs under
  // Home are built from it.
  std::string H = NamedItem("", ItemKind::Home);
  LPITEMIDLIST Home = MakePIDL({H});
  LPITEMIDLIST A = MakePIDL({H, NamedItem("a")});
  LPITEMIDLIST AX = MakePIDL({H, NamedItem("a"), NamedItem("x")});
  LPITEMIDLIST AY = MakePIDL({H, NamedItem("a"), NamedItem("y")});
  LPITEMIDLIST B = MakePIDL({H, NamedItem("b")});
  LPITEMIDLIST BX = MakePIDL({H, NamedItem("b"), NamedItem("x")});
  LPITEMIDLIST Bin = MakePIDL({NamedItem("", ItemKind::Trash)});
  LPITEMIDLIST T = MakePIDL({H, NamedItem("T")});
  LPITEMIDLIST TOld = MakePIDL({H, NamedItem("T"), NamedItem("old")});
  LPITEMIDLIST TOldZ = MakePIDL({H, NamedItem("T"), NamedItem("old"), NamedItem("z")});
  ~TTree() {
    // The tree owns its PIDLs, so a new member has to be added to this list too. A TTree must not
    // be copied, since both copies would free the same PIDLs.
    for (LPITEMIDLIST P : {Home, A, AX, AY, B, BX, Bin, T, TOld, TOldZ}) CoTaskMemFree(P);
  }
};

// One event as plain values, which stay valid after the event list is released. The second PIDL is
// not kept, so comparing two of these says nothing about it.
struct TSeen {
  TShellChangeKind Kind;
  std::string PIDL1;
  bool operator==(const TSeen&) const = default;
};

// Takes the next batch out of the core and gives back its events in list order, or an empty vector
// when there is no batch. The caller of TakeBatch holds a reference, which is released here, so
// the PIDL bytes have to be copied out before that.
std::vector<TSeen> Batch(TVxChangeDispatchCore& Core) {
  std::vector<TSeen> R;
  TVxShellEventList* L = Core.TakeBatch();
  if (!L) return R;
  TList* Items = L->LockList();
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    auto* E = static_cast<TVxShellEvent*>(Items->Get(I));
    R.push_back({E->Kind, PIDLBytes(E->PIDL1)});
  }
  // Unlock comes before the release, because the release may free the list together with its lock.
  L->UnlockList();
  ReleaseEventList(L);
  return R;
}

// The expected form of a folder refresh: ckUpdateDir naming the folder itself, not the item that
// changed in it.
TSeen Dir(LPCITEMIDLIST P) { return {ckUpdateDir, PIDLBytes(P)}; }

TEST(ShellEventKinds, OnlyExactlyOneListedBitCounts) {
  struct Case {
    LONG Value;
    bool Known;
    TShellChangeKind Kind;
  } Cases[] = {
      {SHCNE_RENAMEITEM, true, ckRenameItem},   {SHCNE_ASSOCCHANGED, true, ckAssocChanged},
      {SHCNE_FREESPACE, true, ckFreeSpace},     {SHCNE_UPDATEDIR, true, ckUpdateDir},
      {SHCNE_CREATE | SHCNE_DELETE, false, {}}, {SHCNE_INTERRUPT | SHCNE_CREATE, false, {}},
      {SHCNE_EXTENDED_EVENT, false, {}},        {0, false, {}},
  };
  for (const auto& C : Cases) {
    // Starts as a kind that no row expects, so a call that answers true without setting K fails
    // the comparison below.
    TShellChangeKind K = ckAttributes;
    EXPECT_EQ(ShellEventToKind(C.Value, K), C.Known) << std::hex << C.Value;
    if (C.Known) EXPECT_EQ(K, C.Kind);
  }
}

TEST(ChangeDispatch, CreationsDeletionsAndRenamesBecomeFolderRefreshes) {
  TTree T;
  TPIDLManager* M = TPIDLManager::Create();
  TVxChangeDispatchCore Core;
  // Both events name Home/a/x and both turn into a refresh of its parent Home/a; the second is a
  // duplicate of the first, so one event is left.
  Core.FilterEvent(ckCreate, T.AX, nullptr, 0, 0, M);
  Core.FilterEvent(ckDelete, T.AX, nullptr, 0, 0, M);
  EXPECT_EQ(Batch(Core), (std::vector<TSeen>{Dir(T.A)})) << "create and delete in one folder";

  Core.FilterEvent(ckRenameItem, T.AX, T.AY, 0, 0, M);
  EXPECT_EQ(Batch(Core), (std::vector<TSeen>{Dir(T.A)})) << "rename inside one folder";

  // A move touches two folders: Home/a/x to Home/b/x gives a refresh of Home/a and then one of
  // Home/b. The rename above had the same parent on both sides and gave one.
  Core.FilterEvent(ckRenameItem, T.AX, T.BX, 0, 0, M);
  EXPECT_EQ(Batch(Core), (std::vector<TSeen>{Dir(T.A), Dir(T.B)})) << "move: the old folder first";
  delete M;
}

TEST(ChangeDispatch, RecycleFoldersRefreshTheBinAndSwallowItemUpdates) {
  TTree T;
  TPIDLManager* M = TPIDLManager::Create();
  TVxChangeDispatchCore Core;
  Core.SetRecycleBins({T.Bin, T.T});
  // The changed item lies two levels below the recycle folder Home/T. It gives three refreshes:
  // Home/T, the virtual bin, and the item's own parent Home/T/old. The second create and the
  // delete lead to the same three and add nothing.
  Core.FilterEvent(ckCreate, T.TOldZ, nullptr, 0, 0, M);
  Core.FilterEvent(ckCreate, T.TOldZ, nullptr, 0, 0, M);
  Core.FilterEvent(ckDelete, T.TOldZ, nullptr, 0, 0, M);
  // An item update below a recycle folder leaves no ckUpdateItem in the batch, while the same kind
  // for Home/a/x is kept in the next test.
  Core.FilterEvent(ckUpdateItem, T.TOldZ, nullptr, 0, 0, M);
  EXPECT_EQ(Batch(Core), (std::vector<TSeen>{Dir(T.T), Dir(T.Bin), Dir(T.TOld)}));
  delete M;
}

TEST(ChangeDispatch, DuplicatesByKindAndItemOrFirstValue) {
  TTree T;
  TPIDLManager* M = TPIDLManager::Create();
  TVxChangeDispatchCore Core;
  // Free space events are duplicates when their first value matches: (7, 1) and (7, 2) give one
  // event. The two equal image updates both stay. Attribute changes are compared by item, so one
  // of two is left, and the item update stays because its kind differs. That makes 1 + 2 + 1 + 1 =
  // 5.
  Core.FilterEvent(ckFreeSpace, nullptr, nullptr, 7, 1, M);
  Core.FilterEvent(ckFreeSpace, nullptr, nullptr, 7, 2, M);
  Core.FilterEvent(ckUpdateImage, nullptr, nullptr, 3, 0, M);
  Core.FilterEvent(ckUpdateImage, nullptr, nullptr, 3, 0, M);
  Core.FilterEvent(ckAttributes, T.AX, nullptr, 0, 0, M);
  Core.FilterEvent(ckAttributes, T.AX, nullptr, 0, 0, M);
  Core.FilterEvent(ckUpdateItem, T.AX, nullptr, 0, 0, M);
  auto Got = Batch(Core);
  // An assertion rather than an expectation, since the lines below index up to Got[4].
  ASSERT_EQ(Got.size(), 5u);
  EXPECT_EQ(Got[0].Kind, ckFreeSpace);
  EXPECT_EQ(Got[1].Kind, ckUpdateImage);
  EXPECT_EQ(Got[2].Kind, ckUpdateImage);
  EXPECT_EQ(Got[3], (TSeen{ckAttributes, PIDLBytes(T.AX)}));
  EXPECT_EQ(Got[4], (TSeen{ckUpdateItem, PIDLBytes(T.AX)}));
  delete M;
}

TEST(ChangeDispatch, UnfilteredEventsArriveAsReportedAndEmptyOnesAreDropped) {
  TTree T;
  TPIDLManager* M = TPIDLManager::Create();
  TVxChangeDispatchCore Core;
  // Without the filter a create keeps its kind and its own item instead of becoming a folder
  // refresh, and equal events are not merged.
  Core.FilterEnabled = false;
  Core.FilterEvent(ckCreate, T.AX, nullptr, 0, 0, M);
  Core.FilterEvent(ckCreate, T.AX, nullptr, 0, 0, M);
  Core.FilterEvent(ckCreate, nullptr, nullptr, 0, 0, M);   // names no item
  Core.FilterEvent(ckRenameItem, T.AX, nullptr, 0, 0, M);  // a rename without its new name
  EXPECT_EQ(Batch(Core), (std::vector<TSeen>{{ckCreate, PIDLBytes(T.AX)}, {ckCreate, PIDLBytes(T.AX)}}));
  EXPECT_FALSE(Core.TakePending() && Core.QueuedCount() != 0);
  delete M;
}

TEST(ChangeDispatch, StripDropsEventsInsideOthers) {
  TTree T;
  TPIDLManager* M = TPIDLManager::Create();
  TVxShellEventList* L = new TVxShellEventList;
  // This list was not handed out by a core, so the test sets the one reference that
  // ReleaseEventList drops at the end.
  L->RefCount = 1;
  TList* Items = L->LockList();
  // The order covers each position: a child before its parent (Home/a/x, Home/a), a child after it
  // (Home/b, Home/b/x), a repeated folder, and last Home, which contains all the others. Only Home
  // may remain.
  for (LPITEMIDLIST P : {T.AX, T.A, T.B, T.A, T.BX, T.Home})
    Items->Add(new TVxShellEvent(ckUpdateDir, P, nullptr, 0, 0, M));
  StripEventList(Items);
  ASSERT_EQ(Items->GetCount(), 1);
  EXPECT_EQ(PIDLBytes(static_cast<TVxShellEvent*>(Items->Get(0))->PIDL1), PIDLBytes(T.Home));
  L->UnlockList();
  ReleaseEventList(L);
  delete M;
}

// A form that keeps the change lists it receives and releases each once.
class TListener : public TForm {
 public:
  // Makes the window at once, because a registered form without a window is sent no lists.
  TListener() : TForm(nullptr) { HandleNeeded(); }
  std::atomic<int> Lists{0};
  std::vector<std::vector<TSeen>> Seen;

 protected:
  // WParam carries a pointer to the list along with one reference that belongs to this receiver.
  // The events are copied under the lock, then the reference is released; the message is not
  // passed on to TForm.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SHELLNOTIFY) {
      auto* L = reinterpret_cast<TVxShellEventList*>(Message.WParam);
      std::vector<TSeen> Got;
      TList* Items = L->LockList();
      for (int32_t I = 0; I < Items->GetCount(); ++I) {
        auto* E = static_cast<TVxShellEvent*>(Items->Get(I));
        Got.push_back({E->Kind, PIDLBytes(E->PIDL1)});
      }
      L->UnlockList();
      ReleaseEventList(L);
      Seen.push_back(Got);
      // Raised after Seen is filled, so a test that has waited for the count can read the matching
      // entry.
      ++Lists;
      return;
    }
    TForm::WndProc(Message);
  }
};

using klv::shelltest::PumpUntil;

TEST(ChangeNotifier, BatchReachesEveryControlAndIsFreedByTheLastRelease) {
  TTree T;
  // The count at the start is the yardstick, so lists that were alive before this test do not
  // disturb the check at the end.
  const int32_t Before = TVxShellEventList::LiveCount();
  {
    TListener One, Two;
    TForm NoWindow(nullptr);  // gets nothing; its reference is released at once
    IVxChangeNotifier* N = ChangeNotifier();
    ASSERT_TRUE(N->RegisterShellChangeNotify(&One));
    ASSERT_TRUE(N->RegisterShellChangeNotify(&NoWindow));
    ASSERT_TRUE(N->RegisterShellChangeNotify(&Two));
    // The create and the delete in Home/a have to arrive as one refresh of that folder in one
    // list, which both listeners receive.
    N->DispatchEvent(ckCreate, T.AX, nullptr, nullptr);
    N->DispatchEvent(ckDelete, T.AX, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return One.Lists == 1 && Two.Lists == 1; })) << "no batch arrived";
    EXPECT_EQ(One.Seen[0], (std::vector<TSeen>{Dir(T.A)}));
    EXPECT_EQ(Two.Seen[0], One.Seen[0]);
    // Delivery must not create a window for a form that has none.
    EXPECT_FALSE(NoWindow.HandleAllocated());
    N->UnRegisterShellChangeNotify(&One);
    N->UnRegisterShellChangeNotify(&NoWindow);
    N->UnRegisterShellChangeNotify(&Two);
    auto* Impl = dynamic_cast<TVxChangeNotifier*>(N);
    ASSERT_NE(Impl, nullptr);
    // Removing the last control stops both the watcher and the dispatcher; registering one again,
    // as below, has to start them anew.
    EXPECT_FALSE(Impl->ShellWatcherRunning());
    EXPECT_FALSE(Impl->DispatcherRunning());
    ASSERT_TRUE(N->RegisterShellChangeNotify(&One));
    EXPECT_TRUE(Impl->ShellWatcherRunning());
    EXPECT_TRUE(Impl->DispatcherRunning());
    N->UnRegisterShellChangeNotify(&One);
  }
  FreeChangeNotifier();
  // Counted after the forms and the notifier are gone. A reference that any receiver or the
  // skipped form had kept would leave the count above its starting value.
  EXPECT_EQ(TVxShellEventList::LiveCount(), Before);
}

// The notifier outlives its controls (the process keeps one): after the last control left,
// or after the windows of its thread were torn down around it, the next control that
// registers gets its batches again.
TEST(ChangeNotifier, AControlRegisteringAgainGetsBatches) {
  TTree T;
  IVxChangeNotifier* N = ChangeNotifier();
  auto* Impl = dynamic_cast<TVxChangeNotifier*>(N);
  ASSERT_NE(Impl, nullptr);
  struct Case {
    const char* Name;
    // Runs while no control is registered, between the first listener's departure and the second
    // one's arrival.
    std::function<void()> Between;
  };
  const Case Cases[] = {
      {"the last control left", [] {}},
      {"the hub was destroyed from outside",
       [&] {
         N->GetFilterEnabled();  // a dispatcher (and its hub) made for an option, no control
         ASSERT_NE(Impl->HubWindow(), nullptr);
         // Destroys the window without telling the notifier, which then has to manage with a new
         // hub when the next control registers.
         DestroyWindow(Impl->HubWindow());
       }},
  };
  for (const Case& C : Cases) {
    {
      TListener First;
      ASSERT_TRUE(N->RegisterShellChangeNotify(&First));
      N->UnRegisterShellChangeNotify(&First);
    }
    EXPECT_EQ(Impl->HubWindow(), nullptr) << C.Name << ": an idle notifier keeps no hub";
    C.Between();
    TListener Again;
    ASSERT_TRUE(N->RegisterShellChangeNotify(&Again));
    N->DispatchEvent(ckCreate, T.AX, nullptr, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Again.Lists == 1; })) << C.Name << ": no batch arrived";
    N->UnRegisterShellChangeNotify(&Again);
  }
  FreeChangeNotifier();
}

// After a quiet spell the first change still waits for its quiet window: a move between
// two folders (each folder's change queued in turn) is one batch, and each folder is read
// once.
TEST(ChangeNotifier, TheFirstChangeAfterAQuietSpellWaitsForItsQuietWindow) {
  TTree T;
  TListener L;
  IVxChangeNotifier* N = ChangeNotifier();
  N->RegisterShellChangeNotify(&L);
  // The first round starts with a new notifier; the later two start after a quiet spell, which is
  // the case under test.
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    L.Seen.clear();
    L.Lists = 0;
    // The move queues refreshes for Home/a and Home/b. A batch sent as soon as the first was
    // queued would split them.
    N->DispatchEvent(ckRenameItem, T.AX, T.BX, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return L.Lists > 0; })) << "no batch arrived";
    ASSERT_EQ(L.Lists, 1);
    EXPECT_EQ(L.Seen[0], (std::vector<TSeen>{Dir(T.A), Dir(T.B)}));
    // A quiet spell longer than the window before the next round.
    klv::testing::WaitUntil(
        [&] {
          // The condition is never met, so the wait runs its full time while messages are still
          // handled. A late second batch would therefore be received and counted.
          Application->ProcessMessages();
          return false;
        },
        std::chrono::milliseconds(ChangeQuietMs + 300));
    EXPECT_EQ(L.Lists, 1) << "the move came as two batches";
  }
  N->UnRegisterShellChangeNotify(&L);
  FreeChangeNotifier();
}

TEST(ChangeNotifier, EndlessChangesStillGiveBatches) {
  TTree T;
  TListener L;
  IVxChangeNotifier* N = ChangeNotifier();
  N->RegisterShellChangeNotify(&L);
  N->SetFilterEnabled(false);
  // Changes every 100 ms never leave a quiet interval; a batch must come anyway.
  klv::testing::Deadline End;
  // Ends with the first batch, or at the deadline if none comes, so a failure cannot hang the
  // test.
  while (L.Lists == 0 && !End.Expired()) {
    N->DispatchEvent(ckUpdateItem, T.AX, nullptr, nullptr);
    klv::testing::WaitUntil(
        [&] {
          Application->ProcessMessages();
          return L.Lists > 0;
        },
        std::chrono::milliseconds(100));
  }
  EXPECT_GT(L.Lists, 0) << "a batch waited for quiet forever";
  N->UnRegisterShellChangeNotify(&L);
  FreeChangeNotifier();
}

TEST(ChangeNotifier, WatchersMadeForTheirOptionsEndWithTheNotifier) {
  IVxChangeNotifier* N = ChangeNotifier();
  // No control is registered here; asking for these options is enough to start the shell watcher.
  EXPECT_TRUE(N->GetMapVirtualFolders());
  EXPECT_TRUE(N->GetFilterEnabled());
  auto* Impl = dynamic_cast<TVxChangeNotifier*>(N);
  EXPECT_TRUE(Impl->ShellWatcherRunning());
  FreeChangeNotifier();  // must stop them, not leave them running on a freed notifier
  TListener L;
  // A new notifier must still take and drop a control after the earlier one was freed with its
  // watchers running.
  N = ChangeNotifier();
  N->RegisterShellChangeNotify(&L);
  N->UnRegisterShellChangeNotify(&L);
  FreeChangeNotifier();
}

TEST(ChangeNotifier, MisuseIsReportedWithItsText) {
  TListener L;
  IVxChangeNotifier* N = ChangeNotifier();
  N->RegisterShellChangeNotify(&L);
  try {
    // The listener is registered for shell changes only, which is not enough for a watch folder,
    // so the call raises.
    N->ChangeWatchFolder(&L, u"/tmp");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "Attempting to change WatchFolder with out registering a Kernel notifier in TVxChangeNotifier class");
  }
  // Without a control the same call answers false instead of raising.
  EXPECT_FALSE(N->ChangeWatchFolder(nullptr, u"/tmp"));
  try {
    N->RegisterSpecialFolder(CSIDL_PERSONAL);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "A control must be registered with the VxChangeNotifier using RegisterShellChangeNotify before this "
              "method may be used.");
  }
  N->UnRegisterChangeNotify(&L);
  FreeChangeNotifier();
}

}  // namespace
