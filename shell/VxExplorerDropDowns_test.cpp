// The combo box's explorer drop-down on a temporary home: where it opens (the box's
// folder by the button, the desktop by Alt+Down), what the classic and the enhanced style
// list, and what Enter and Escape leave as the box's folder.
#include "shell/VxExplorerDropDowns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "shell/ShellTestSupport.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;
namespace pt = klv::platform::test;

namespace {

// Names a namespace for the tests: "~" and "~/rel" in the home, else its display name.
std::string NameIn(const TTemporaryHome& Home, TNamespace* NS) {
  if (!NS) return "<none>";
  TOwnedPIDL HomePIDL = Home.PIDL("");
  if (PIDLsEqual(NS->AbsolutePIDL(), HomePIDL.get())) return "~";
  if (PIDLIsParent(HomePIDL.get(), NS->AbsolutePIDL(), false)) {
    const std::string P = klv::platform::Utf16ToUtf8(PIDLToPath(NS->AbsolutePIDL())).value_or("?");
    return "~" + P.substr(Home.Path("").size());
  }
  return klv::platform::Utf16ToUtf8(NS->NameNormal()).value_or("?");
}

// The drop-down as it stands when it has been prepared, just before it is seen.
class TProbeDropDown : public TPopupExplorerDropDown {
 public:
  TProbeDropDown(const TTemporaryHome& AHome) : TPopupExplorerDropDown(nullptr), Home(AHome) {}
  const TTemporaryHome& Home;
  std::vector<std::string> Listed;  // every visible node, expanded ones marked with "+"
  std::string Selected;

 protected:
  void PrepareShow() override {
    TPopupExplorerDropDown::PrepareShow();
    Listed.clear();
    TPopupExplorerTree* T = Tree();
    for (PVxNode N = T->FirstVisibleNode(); N; N = T->NextVisibleNode(N))
      Listed.push_back(NameIn(Home, T->NamespaceOf(N)) + (T->GetExpanded(N) ? "+" : ""));
    Selected = NameIn(Home, T->NamespaceOf(T->FirstSelectedNode()));
  }
};

class TProbeCombo : public TVxExplorerCombobox {
 public:
  TProbeCombo(TComponent* AOwner, const TTemporaryHome& AHome) : TVxExplorerCombobox(AOwner), Home(AHome) {}
  const TTemporaryHome& Home;
  TProbeDropDown* Probe() { return static_cast<TProbeDropDown*>(PopupExplorer()); }
  TPopupExplorerDropDown* CreatePopupExplorerDropDown() override { return new TProbeDropDown(Home); }
};

class ExplorerDropDown : public ControlTest {
 protected:
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(400, 400);
  TProbeCombo* Box = nullptr;

  void SetUp() override {
    Home.MakeDirs({"a/b/c", "a/d", "e"});
    Box = new TProbeCombo(Form.get(), Home);
    Box->SetParent(Form.get());
    Box->SetBounds(10, 10, 300, 23);
    Form->Show();
    Box->Edit()->SetFocus();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  void GoTo(const std::string& Rel) {
    TNamespace NS(Home.PIDL(Rel).release(), nullptr);
    Box->SetCurrentFolder(&NS);
  }
  // Queues keys for the drop-down's own loop, then opens it by the button's operation.
  void OpenWith(std::initializer_list<UINT> Keys) {
    for (UINT K : Keys) PostMessage(Box->Edit()->GetHandle(), WM_KEYDOWN, K, 0);
    Box->DropDownExplorer();
  }
};

}  // namespace

TEST_F(ExplorerDropDown, TheButtonOpensAtTheBoxFolderAndEnterOrEscapeDecide) {
  struct TCase {
    const char* Name;
    std::vector<UINT> Keys;
    std::string FolderAfter;
  };
  const TCase Cases[] = {
      {"EscapeKeepsTheFolder", {VK_DOWN, VK_ESCAPE}, "~/a/b"},
      // The classic style lists no folder below the target: Down goes on to the next one.
      {"EnterTakesTheSelectedFolder", {VK_DOWN, VK_RETURN}, "~/e"},
      {"UpThenEnter", {VK_UP, VK_RETURN}, "~/a"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GoTo("a/b");
    for (UINT K : C.Keys) PostMessage(Box->Edit()->GetHandle(), WM_KEYDOWN, K, 0);
    Box->DropDownExplorer();
    EXPECT_EQ(Box->Probe()->Selected, "~/a/b") << "opened at the box's folder, selected";
    EXPECT_FALSE(Box->ExplorerShown());
    EXPECT_EQ(NameIn(Home, Box->GetCurrentFolder()), C.FolderAfter);
    EXPECT_TRUE(Box->Edit()->Focused()) << "the edit has the focus back";
    EXPECT_EQ(Box->Edit()->GetSelLength(), static_cast<int32_t>(Box->Edit()->GetText().size()));
  }
}

TEST_F(ExplorerDropDown, TheClassicStyleListsOnlyTheWayToTheTargetBelowTwoLevels) {
  GoTo("a/b");
  OpenWith({VK_ESCAPE});
  const std::vector<std::string>& L = Box->Probe()->Listed;
  auto Has = [&](const std::string& S) {
    return std::find(L.begin(), L.end(), S) != L.end() || std::find(L.begin(), L.end(), S + "+") != L.end();
  };
  EXPECT_TRUE(Has("~/a")) << "two levels below the desktop";
  EXPECT_TRUE(Has("~/e"));
  EXPECT_TRUE(Has("~/a/b")) << "on the way to the target";
  EXPECT_FALSE(Has("~/a/d")) << "three levels down and not on the way";

  Box->PopupExplorer()->SetComboBoxStyle(cbsKETEnhanced);
  EXPECT_TRUE(Box->PopupExplorer()->Tree()->GetTreeOptions()->GetPaintOptions().Contains(toShowButtons));
  OpenWith({VK_ESCAPE});
  const std::vector<std::string>& E = Box->Probe()->Listed;
  EXPECT_NE(std::find(E.begin(), E.end(), "~/a/d"), E.end()) << "the enhanced style lists every folder";
}

TEST_F(ExplorerDropDown, AltDownOpensAtTheDesktop) {
  GoTo("a/b");
  // Alt+Down reaches the edit; the drop-down's loop then takes the rest.
  pt::KeyDown(VK_MENU);
  pt::KeyPress(VK_DOWN);
  pt::KeyUp(VK_MENU);
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Box->Probe()->Selected, NameIn(Home, DesktopFolder()));
  EXPECT_FALSE(Box->ExplorerShown());
  EXPECT_EQ(NameIn(Home, Box->GetCurrentFolder()), "~/a/b") << "Escape left the folder";
}

TEST_F(ExplorerDropDown, TheDropDownHangsUnderTheBoxWithEightRows) {
  TPopupExplorerDropDown* D = Box->PopupExplorer();
  D->HandleNeeded();
  D->PositionUnder(Box, TPoint{0, 0});
  RECT R;
  ASSERT_TRUE(GetWindowRect(D->GetHandle(), &R));
  const TPoint Under = Box->ClientToScreen(TPoint{0, Box->GetHeight()});
  EXPECT_EQ(R.left, Under.x);
  EXPECT_EQ(R.top, Under.y);
  EXPECT_EQ(R.right - R.left, Box->GetWidth());
  EXPECT_EQ(R.bottom - R.top, GetSystemMetrics(SM_CYFRAME) + 17 * 8);
}

TEST_F(ExplorerDropDown, ADoubleClickOnTheIconOpensTheDropDownAndOneOnTheEditDoesNot) {
  struct TCase {
    const char* Name;
    bool OnIcon;
    bool Opens;
  };
  const TCase Cases[] = {{"OnTheIcon", true, true}, {"OnTheEdit", false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GoTo("a");
    Box->Probe()->Selected = "not opened";
    const TRect Icon = Box->PartRect(cpImage);
    const int X = C.OnIcon ? (Icon.left + Icon.right) / 2 : Box->PartRect(cpEdit).left + 5;
    // Sent where the box would get it: the edit takes its own clicks.
    PostMessage(Box->GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(X, 10));
    PostMessage(Box->Edit()->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(Box->Probe()->Selected, C.Opens ? "~/a" : "not opened");
    EXPECT_FALSE(Box->ExplorerShown());
  }
}
