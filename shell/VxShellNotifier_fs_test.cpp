// The change notifier on the platform's namespace: real folders in a private home.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/shell_test_util.h"
#include "shell/ShellTestUtil.h"
#include "shell/VxShellNotifier.h"
#include "shell/VxShellUtilities.h"

// Named apart: the notifier's other tests define helpers of the same names in the same batch.
namespace notifier_fs {

// Runs the change notifier against real folders on disk. Each test opens a sandbox, registers a
// form as the control, touches files and pumps messages until the form has recorded the expected
// events. The sandbox is declared first, so the form is destroyed before the notifier is freed.
std::u16string W(const std::string& S) { return *klv::platform::Utf8ToUtf16(S); }

class TListener : public TForm {
 public:
  TListener() : TForm(nullptr) { HandleNeeded(); }
  std::vector<std::pair<TShellChangeKind, std::string>> Seen;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SHELLNOTIFY) {
      auto* L = reinterpret_cast<TVxShellEventList*>(Message.WParam);
      TList* Items = L->LockList();
      for (int32_t I = 0; I < Items->GetCount(); ++I) {
        auto* E = static_cast<TVxShellEvent*>(Items->Get(I));
        // Copies the PIDL's bytes, since the event may be freed with its list once the count is
        // released.
        Seen.push_back({E->Kind, klv::shelltest::PIDLBytes(E->PIDL1)});
      }
      L->UnlockList();
      // Comes after UnlockList because this release may be the last and free the list together
      // with its lock.
      ReleaseEventList(L);
      return;
    }
    TForm::WndProc(Message);
  }
};

using klv::shelltest::PumpUntil;

struct TSandbox : klv::testing::ShellSandbox {
  TSandbox() { FreeShellUtilities(); }
  ~TSandbox() {
    // Runs before the base's destructor, so the notifier ends while the sandbox still stands.
    FreeChangeNotifier();
    FreeShellUtilities();
  }
};

TEST(ChangeNotifierFs, ListedFolderReportsAFileCreatedInItAsOneRefresh) {
  TSandbox S;
  mkdir((S.Home + "/watched").c_str(), 0755);
  TListener L;
  IVxChangeNotifier* N = ChangeNotifier();
  ASSERT_TRUE(N->RegisterShellChangeNotify(&L));
  std::unique_ptr<TNamespace> Folder(TNamespace::CreateFromPath(W(S.Home + "/watched")));
  Folder->EnumerateChildren(
      true, true, true,
      [](LPITEMIDLIST C, TNamespace*, void*, bool&) {
        CoTaskMemFree(C);
        return true;
      },
      nullptr);
  std::string Expect = klv::shelltest::PIDLBytes(Folder->AbsolutePIDL());
  // The temporary stream closes at the end of this statement, so the file is complete before
  // unlink removes it.
  std::ofstream(S.Home + "/watched/new.txt") << "1";
  unlink((S.Home + "/watched/new.txt").c_str());
  ASSERT_TRUE(PumpUntil([&] { return !L.Seen.empty(); })) << "no change reached the control";
  int Refreshes = 0;
  // Adds 1 only for a refresh of this very folder; other events neither count nor fail the test.
  for (auto& [Kind, P] : L.Seen) Refreshes += Kind == ckUpdateDir && P == Expect;
  EXPECT_EQ(Refreshes, 1);
  N->UnRegisterShellChangeNotify(&L);
}

TEST(ChangeNotifierFs, KernelWatcherReportsItsWatchFolder) {
  TSandbox S;
  mkdir((S.Home + "/kw").c_str(), 0755);
  TListener L;
  IVxChangeNotifier* N = ChangeNotifier();
  // The bits are 1 << 0 and 1 << 1, giving a filter of 3: changes of names, not of contents.
  ASSERT_TRUE(N->RegisterKernelChangeNotify(&L, (1 << kcFileName) | (1 << kcDirName)));
  ASSERT_TRUE(N->ChangeWatchFolder(&L, W(S.Home + "/kw")));
  LPITEMIDLIST P = PathToPIDL(W(S.Home + "/kw"));
  std::string Expect = klv::shelltest::PIDLBytes(P);
  CoTaskMemFree(P);
  // The watch starts when the watcher has rebuilt its table: keep touching until seen.
  bool Seen = false;
  klv::testing::Deadline End;
  for (int I = 0; !Seen && !End.Expired(); ++I) {
    // A new name each round (f0, f1, ...) makes every touch a name change, which the filter asks
    // for.
    std::ofstream(S.Home + "/kw/f" + std::to_string(I)) << "1";
    Seen = klv::testing::WaitUntil(
        [&] {
          Application->ProcessMessages();
          for (auto& [Kind, Q] : L.Seen)
            if (Kind == ckUpdateDir && Q == Expect) return true;
          return false;
        },
        std::chrono::milliseconds(1500));
  }
  EXPECT_TRUE(Seen);
  N->UnRegisterChangeNotify(&L);
  auto* Impl = dynamic_cast<TVxChangeNotifier*>(N);
  // Checked without pumping, so unregistering the only control must already have stopped both
  // threads.
  EXPECT_FALSE(Impl->KernelWatcherRunning());
  EXPECT_FALSE(Impl->DispatcherRunning());
}

}  // namespace notifier_fs
