/*
 * Exercises the icon request queue through the manager's interface: the order of service,
 * clearing, the registration checks, a control that goes away and a request replaced during its
 * look-up. Results come back as posted messages, so the tests pump messages until the forms have
 * recorded what they expect. Where the order or content of the queue matters, the thread is paused
 * while the queue is filled and resumed afterwards. Each form keeps a plain pointer to the
 * manager, so the forms live in an inner block that ends before the test releases its reference.
 */
#include "shell/VxIconThread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "platform/shell_test_util.h"
#include "shell/ShellTestUtil.h"

namespace {

constexpr UINT WM_ICON = WM_APP + 52;

// A form that records the Data of each icon result and releases the item.
class TIconClient : public TForm {
 public:
  // The window is created at once because a request notes the control's window when it is queued,
  // and the result is posted there.
  explicit TIconClient(IVxImageThreadManager* M) : TForm(nullptr), FManager(M) { HandleNeeded(); }
  std::vector<uint32_t> Order;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ICON) {
      auto* Item = reinterpret_cast<TImageThreadItem*>(Message.WParam);
      // Data is a tag chosen by the test, so the order of these entries is the order in which the
      // results arrived.
      Order.push_back(Item->Data);
      // The posted item belongs to the receiver, so it is released here, after its last use.
      FManager->FreeItem(Item, nullptr);
      return;
    }
    TForm::WndProc(Message);
  }

 private:
  IVxImageThreadManager* FManager;
};

using klv::shelltest::PumpUntil;

// One PIDL can serve several requests because each request carries its own copy; the holder frees
// only its own block.
struct TPIDLHolder {
  LPITEMIDLIST P = klv::shelltest::MakePIDL({klv::shelltest::NamedItem("f.txt")});
  ~TPIDLHolder() { CoTaskMemFree(P); }
};

TEST(IconThread, NewestRequestFirstAndFrontInsertionsLast) {
  auto* Impl = new TVxImageThreadManager;
  IVxImageThreadManager* M = Impl;
  M->AddRef();
  {
    TIconClient C(M);
    TPIDLHolder P;
    M->Register(&C);
    // Without the pause the thread could take A before B and C are queued, and the order would
    // depend on timing.
    Impl->SetPaused(true);
    M->QueueItem(&C, WM_ICON, P.P, false, nullptr, 'A');
    M->QueueItem(&C, WM_ICON, P.P, false, nullptr, 'B');
    M->QueueItem(&C, WM_ICON, P.P, false, nullptr, 'C');
    M->QueueItemFirst(&C, WM_ICON, P.P, false, nullptr, 'F');
    Impl->SetPaused(false);
    ASSERT_TRUE(PumpUntil([&] { return C.Order.size() == 4; }));
    // The thread takes from the end of the queue. QueueItemFirst puts F at the other end, so the
    // queue reads F, A, B, C and is served C, B, A, F.
    EXPECT_EQ(C.Order, (std::vector<uint32_t>{'C', 'B', 'A', 'F'}));
    M->Unregister(&C);
    // The thread lives only while a control is registered: the last Unregister stops it and the
    // next Register starts it again.
    EXPECT_FALSE(Impl->ThreadRunning());
    M->Register(&C);
    EXPECT_TRUE(Impl->ThreadRunning());
    M->Unregister(&C);
  }
  M->Release();
}

TEST(IconThread, ClearingOneControlLeavesTheOthersInOrder) {
  auto* Impl = new TVxImageThreadManager;
  IVxImageThreadManager* M = Impl;
  M->AddRef();
  {
    TIconClient A(M), B(M);
    TPIDLHolder P;
    M->Register(&A);
    M->Register(&B);
    Impl->SetPaused(true);
    // The requests of A and B alternate, so clearing A has to pick out single entries and keep the
    // rest in place.
    M->QueueItem(&A, WM_ICON, P.P, false, nullptr, 1);
    M->QueueItem(&B, WM_ICON, P.P, false, nullptr, 2);
    M->QueueItem(&A, WM_ICON, P.P, false, nullptr, 3);
    M->QueueItem(&B, WM_ICON, P.P, false, nullptr, 4);
    M->ClearControlItems(&A, WM_ICON, nullptr);
    // This is the manager's own list, so it is read only between LockQueue and UnlockQueue. Index
    // 0 is the oldest request, hence 2 before 4.
    TList* Q = M->LockQueue();
    std::vector<uint32_t> Left;
    for (int32_t I = 0; I < Q->GetCount(); ++I) Left.push_back(static_cast<TImageThreadItem*>(Q->Get(I))->Data);
    M->UnlockQueue();
    EXPECT_EQ(Left, (std::vector<uint32_t>{2, 4}));
    Impl->SetPaused(false);
    ASSERT_TRUE(PumpUntil([&] { return B.Order.size() == 2; }));
    EXPECT_TRUE(A.Order.empty());
    M->Unregister(&A);
    M->Unregister(&B);
  }
  M->Release();
}

TEST(IconThread, UnregisteredControlIsAnAssertion) {
  auto* Impl = new TVxImageThreadManager;
  IVxImageThreadManager* M = Impl;
  M->AddRef();
  {
    TIconClient A(M), Stranger(M);
    TPIDLHolder P;
    M->Register(&A);
    try {
      // A is registered and Stranger is not, so the assertion must come from the check of this
      // very control.
      M->QueueItem(&Stranger, WM_ICON, P.P, false, nullptr, 0);
      FAIL();
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.Message(), "Trying to add Image Thread Item to a unregistered control");
    }
    try {
      M->ClearNodeItems(&Stranger, nullptr, WM_ICON, nullptr);
      FAIL();
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.Message(), "Trying to clear pending Image Thead Items from an unregistered control");
    }
    M->Unregister(&A);
  }
  M->Release();
}

TEST(IconThread, AControlWithoutWindowGetsNothingAndTheItemIsFreed) {
  auto* Impl = new TVxImageThreadManager;
  IVxImageThreadManager* M = Impl;
  M->AddRef();
  {
    // Keep stays registered so that the thread goes on running after Gone has left.
    TIconClient Keep(M);
    auto* Gone = new TIconClient(M);
    TPIDLHolder P;
    M->Register(&Keep);
    M->Register(Gone);
    Impl->SetPaused(true);
    M->QueueItem(Gone, WM_ICON, P.P, false, nullptr, 9);
    M->QueueItem(&Keep, WM_ICON, P.P, false, nullptr, 1);
    // Unregister comes before the delete because the manager holds the bare control pointer.
    M->Unregister(Gone);
    delete Gone;  // its window goes with it
    Impl->SetPaused(false);
    ASSERT_TRUE(PumpUntil([&] {
      TList* Q = M->LockQueue();
      bool Empty = Q->GetCount() == 0;
      M->UnlockQueue();
      return Empty && Keep.Order.size() == 1;
    }));
    M->Unregister(&Keep);
  }
  M->Release();
}

// A request cleared while its look-up runs, and a new one queued in its place (very likely
// in the same block of memory): the result of the old look-up must not be taken for the
// new request.
TEST(IconThread, AResultGoesOnlyToTheRequestItWasLookedUpFor) {
  klv::testing::ShellSandbox Sandbox;
  mkdir((Sandbox.Home + "/folder").c_str(), 0755);
  std::ofstream(Sandbox.Home + "/note.txt") << "1";
  LPITEMIDLIST Folder = klv::platform::shell::PathToPidl(Sandbox.Home + "/folder");
  LPITEMIDLIST Note = klv::platform::shell::PathToPidl(Sandbox.Home + "/note.txt");
  const int32_t FolderIcon = LookUpIconIndexOfPIDL(Folder), NoteIcon = LookUpIconIndexOfPIDL(Note);
  // With equal icons the final check would pass even if the result of the old look-up had been
  // used.
  ASSERT_NE(FolderIcon, NoteIcon) << "the test needs two different icons";

  auto* Impl = new TVxImageThreadManager;
  IVxImageThreadManager* M = Impl;
  M->AddRef();
  {
    class TResults : public TForm {
     public:
      explicit TResults(IVxImageThreadManager* Mgr) : TForm(nullptr), FM(Mgr) { HandleNeeded(); }
      std::vector<std::pair<uint32_t, int32_t>> Got;

     protected:
      void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_ICON) {
          auto* Item = reinterpret_cast<TImageThreadItem*>(Message.WParam);
          Got.push_back({Item->Data, Item->ImageIndex});
          FM->FreeItem(Item, nullptr);
          return;
        }
        TForm::WndProc(Message);
      }

     private:
      IVxImageThreadManager* FM;
    } C(M);
    M->Register(&C);
    std::atomic<int> Stage{0};
    // The hook runs on the icon thread. At stage 0 it reports that request 1 has been taken and
    // waits; at stage 2 it lets the look-up go on. The look-up of request 2 finds stage 2 and
    // passes straight through.
    Impl->SetLookUpHookForTest([&] {
      if (Stage == 0) {
        Stage = 1;
        klv::testing::WaitUntil([&] { return Stage == 2; });
      }
    });
    M->QueueItem(&C, WM_ICON, Folder, false, nullptr, 1);
    ASSERT_TRUE(klv::testing::WaitUntil([&] { return Stage == 1; }));
    // Request 1 is cleared and request 2 queued while the icon thread is held between the two
    // stages, so the replacement falls inside the first look-up.
    M->ClearControlItems(&C, WM_ICON, nullptr);
    M->QueueItem(&C, WM_ICON, Note, false, nullptr, 2);
    Stage = 2;
    ASSERT_TRUE(PumpUntil([&] { return !C.Got.empty(); }));
    // A second pass over the messages gives a stray result the chance to arrive before the count
    // is checked.
    Application->ProcessMessages();
    ASSERT_EQ(C.Got.size(), 1u);
    EXPECT_EQ(C.Got[0].first, 2u);
    EXPECT_EQ(C.Got[0].second, NoteIcon);
    M->Unregister(&C);
  }
  M->Release();
  CoTaskMemFree(Folder);
  CoTaskMemFree(Note);
}

}  // namespace
