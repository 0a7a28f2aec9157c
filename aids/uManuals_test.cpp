// The reference window: its tree built a moment after it shows, the find box and the
// count of items found, the message for a search that finds nothing, the description of
// the focused item, the popup kept shut during a build, and its size and place kept in
// the registry and brought back onto the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "aids/AidsTestUtil.h"
#include "aids/RefKinds.h"
#include "aids/uManuals.h"
#include "appbase/AppSettings.h"
#include "classlib/Actions.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

namespace test = klv::platform::test;

// Calls the window's handlers directly and reads the controls back, so a build runs at a known
// moment and not when the timer happens to fire. A test starts on a filled reference base; Open
// creates the window, OpenBuilt also shows it and runs the first build, and Search builds again
// with words. Message boxes are answered by a hook that leaves their text in Messages. That vector
// outlives a single test, so SetUp clears it, and TearDown takes the hook off again.
std::vector<std::string> Messages;
// A free function has no fixture to reach, hence the vector outside the class. IDOK comes back at
// once, so no box waits for a user.
int RecordMessage(const char* Text, const char*, UINT) {
  Messages.push_back(Text);
  return IDOK;
}

class ManualsWindow : public testing::Test {
 protected:
  void SetUp() override {
    aids_test::FillReferenceBase();
    Messages.clear();
    test::SetMessageBoxAnswer(&RecordMessage);
    Host.StateImages = &Images;
    Host.SetPopupTree = [this](TkdTreeList* Tree) { PopupTree = Tree; };
  }
  // The form goes first, while the image list and the host callback it was given still exist, and
  // with the message hook still in place for whatever its destruction may show.
  void TearDown() override {
    Form.reset();
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // The constructor does not run AfterConstruction, so it is called here. On a second call the new
  // window is constructed before reset destroys the old one, so two exist for a moment; what the
  // old one should leave in the registry must be written by FormClose beforehand.
  TfmManuals* Open() {
    Form.reset(new TfmManuals(nullptr, Host));
    Form->AfterConstruction();
    return Form.get();
  }
  // The window shown (not modally) and its first build run.
  TfmManuals* OpenBuilt() {
    Open()->Show();
    // The handler also stops the timer, so no second build follows later and BuildCount stays at 1
    // until a search.
    Form->tmBuildManualTimer(Form->tmBuildManual);
    return Form.get();
  }
  // Goes by the Enter key in the find box; the button has its own test.
  void Search(const std::string& Words) {
    Form->edFind->SetText(Words);
    uint16_t Key = VK_RETURN;
    Form->edFindKeyDown(Form->edFind, Key, TShiftState{});
  }
  // Gives the first node met with exactly this caption, or null. The walk covers the whole tree
  // and is not cut short; the check of Found keeps later namesakes from replacing the first.
  TkdTreeListNode* FindNode(const std::string& Caption) {
    TkdTreeListNode* Found = nullptr;
    Form->tlManuals->ForEachNode([&](TkdTreeListNode* N) {
      if (!Found && N->GetString(0) == Caption) Found = N;
    });
    return Found;
  }

  klv::testing::PrivateRegistry Registry{"manuals-reg"};
  TImageList Images{nullptr};
  TManualsHost Host;
  TkdTreeList* PopupTree = nullptr;
  // Declared last, so it is destroyed before Images, Host and the registry even if TearDown did
  // not reset it.
  std::unique_ptr<TfmManuals> Form;
};

TEST_F(ManualsWindow, TheWholeReferenceIsBuiltByTheTimerAfterTheWindowShows) {
  Open();
  EXPECT_EQ(Form->GetCaption(), Cp1251("Справочники"));
  EXPECT_EQ(Form->tlManuals->GetStateImages(), &Images);
  EXPECT_EQ(Form->tmBuildManual->GetInterval(), 200u);
  EXPECT_FALSE(Form->tmBuildManual->GetEnabled());
  Form->Show();
  EXPECT_TRUE(Form->tmBuildManual->GetEnabled()) << "showing starts the timer";
  EXPECT_EQ(Form->tlManuals->GetCount(), 0) << "nothing is built while the window first paints";
  Form->tmBuildManualTimer(Form->tmBuildManual);
  EXPECT_FALSE(Form->tmBuildManual->GetEnabled());
  EXPECT_EQ(Form->BuildCount, 1);
  // Without a filter both numbers are the size of the test reference base; a change of that base
  // changes 2705 here and in the other tests.
  EXPECT_EQ(Form->lbCnt->GetCaption(), Cp1251("2705 из 2705"));
  // GetCount gives the root nodes, not the 2705 items below them.
  ASSERT_EQ(Form->tlManuals->GetCount(), 11);
  // Sorted by caption at every level.
  for (int32_t I = 1; I < Form->tlManuals->GetCount(); ++I)
    EXPECT_LE(AnsiCompareText(Form->tlManuals->GetItem(I - 1)->GetString(0), Form->tlManuals->GetItem(I)->GetString(0)),
              0);
  EXPECT_TRUE(Form->sbFind->GetEnabled());
}

TEST_F(ManualsWindow, TheFindBoxKeepsItemsWithAllItsWordsAndCountsThem) {
  OpenBuilt();
  // The blanks around the word must be dropped for strlen() to be found.
  Search("  strlen  ");
  EXPECT_EQ(Form->BuildCount, 2);
  EXPECT_TRUE(Messages.empty());
  const std::string Count = Form->lbCnt->GetCaption();
  const std::string Suffix = Cp1251(" из 2705");
  // Asserted because the subtraction below is unsigned: a shorter caption would wrap round and
  // substr would throw.
  ASSERT_GT(Count.size(), Suffix.size());
  EXPECT_EQ(Count.substr(Count.size() - Suffix.size()), Suffix);
  // stoi reads the leading digits and stops at the blank, so "3 из 2705" would give 3. The exact
  // number is left open; at least one item must match.
  EXPECT_GE(std::stoi(Count), 1);
  EXPECT_NE(FindNode("strlen()"), nullptr);
  EXPECT_EQ(FindNode("<table>"), nullptr) << "items without the word are gone";

  // Two blanks are no filter: the whole reference again.
  Search("  ");
  EXPECT_EQ(Form->lbCnt->GetCaption(), Cp1251("2705 из 2705"));
}

// The find button: a flat speed button with the magnifier right of the box; a real click
// searches the box's words, and does nothing while a build runs (disabled).
TEST_F(ManualsWindow, AClickOnTheFindButtonSearchesTheBoxsWords) {
  OpenBuilt();
  EXPECT_TRUE(Form->sbFind->GetFlat());
  EXPECT_EQ(Form->sbFind->GetHint(), Cp1251("Искать"));
  EXPECT_EQ(Form->sbFind->GetCaption(), "");
  EXPECT_EQ(Form->sbFind->GetGlyph()->GetWidth(), 16);
  EXPECT_GT(Form->sbFind->GetLeft(), Form->edFind->GetLeft() + Form->edFind->GetWidth());
  test::PumpMessages();
  // The mouse needs screen coordinates; the point lies 11 pixels right of and below the button's
  // top left corner.
  const TPoint At = Form->sbFind->ClientToScreen(TPoint{11, 11});
  // Setting the text alone starts no search, so the count of builds below changes by the click
  // only.
  Form->edFind->SetText("strlen");
  Form->sbFind->SetEnabled(false);
  test::MouseClick(At.x, At.y);
  test::PumpMessages();
  EXPECT_EQ(Form->BuildCount, 1) << "no build while one runs";
  Form->sbFind->SetEnabled(true);
  test::MouseClick(At.x, At.y);
  test::PumpMessages();
  EXPECT_EQ(Form->BuildCount, 2);
  EXPECT_NE(FindNode("strlen()"), nullptr);
  EXPECT_EQ(FindNode("<table>"), nullptr);
  EXPECT_TRUE(Form->sbFind->GetEnabled());
}

TEST_F(ManualsWindow, ASearchThatFindsNothingSaysSoAndLeavesTheTreeEmpty) {
  OpenBuilt();
  Search("qqxyzzy");
  // Asserted, since the next check indexes the first message; exactly one box may appear.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0],
            Cp1251("Не найдено ни одного элемента,") + "\n\r" + Cp1251("содержащего слова: ") + "\"qqxyzzy\"!");
  EXPECT_EQ(Form->tlManuals->GetCount(), 0);
  EXPECT_EQ(Form->lbCnt->GetCaption(), Cp1251("0 из 2705"));
  EXPECT_TRUE(Form->sbFind->GetEnabled()) << "the search button comes back after the build";
}

TEST_F(ManualsWindow, TheFocusedItemIsDescribedAndAGroupLeavesTheFieldsAsTheyWere) {
  OpenBuilt();
  TkdTreeListNode* Strlen = FindNode("strlen()");
  ASSERT_NE(Strlen, nullptr);
  Form->tlManualsChangeNode(Form->tlManuals, nullptr, Strlen);
  EXPECT_EQ(Form->edName->GetText(), "strlen()");
  EXPECT_EQ(Form->edCat->GetText(), Cp1251("PHP функция"));
  EXPECT_EQ(Form->edCat->GetFont()->GetColor(), RefKindColor(rkPHPFunction));
  EXPECT_FALSE(Form->meDesc->GetText().empty());
  // "PHP" is a group: the name still reading strlen() shows that the fields were not cleared.
  Form->tlManualsChangeNode(Form->tlManuals, Strlen, FindNode("PHP"));
  EXPECT_EQ(Form->edName->GetText(), "strlen()");
}

TEST_F(ManualsWindow, ThePopupStaysShutWhileABuildRunsAndActsOnThisWindowsTree) {
  OpenBuilt();
  int Shown = 0;
  // A real menu would run its own message loop until dismissed and hold the test up.
  Form->ShowPopup = [&] { ++Shown; };
  // The find button's enabled state is what tells the mouse handler that a build is running.
  Form->sbFind->SetEnabled(false);  // as during a build
  Form->tlManualsMouseDown(Form->tlManuals, mbRight, TShiftState{}, 5, 5);
  EXPECT_EQ(Shown, 0);
  Form->sbFind->SetEnabled(true);
  Form->tlManualsMouseDown(Form->tlManuals, mbLeft, TShiftState{}, 5, 5);
  EXPECT_EQ(Shown, 0);
  Form->tlManualsMouseDown(Form->tlManuals, mbRight, TShiftState{}, 5, 5);
  EXPECT_EQ(Shown, 1);
  // Called by hand because the replaced ShowPopup opens no menu; it passes this window's tree to
  // the host's SetPopupTree.
  Form->pmManualPopup(Form->pmManual);
  EXPECT_EQ(PopupTree, Form->tlManuals);
}

TEST_F(ManualsWindow, SizeAndPlaceAreStoredAtCloseAndComeBackAtTheNextOpening) {
  const std::vector<TRect> Areas = MonitorWorkAreas();
  ASSERT_FALSE(Areas.empty());
  const TRect W = Areas[0];
  Open();
  // Without a stored place: centred on the screen.
  EXPECT_EQ(Form->GetLeft(), (Screen->GetWidth() - 751) / 2);
  EXPECT_EQ(Form->GetTop(), (Screen->GetHeight() - 466) / 2);
  // Values unlike the opening ones, so that a window which restored nothing would fail below. The
  // place is counted from the work area's corner, because a place off the screen would be moved at
  // the next opening.
  Form->SetBounds(W.left + 20, W.top + 30, 600, 400);
  Form->tlManuals->SetWidth(180);
  TCloseAction Action = caHide;
  Form->FormClose(Form.get(), Action);
  {
    TRegistry Reg(KEY_READ);
    ASSERT_TRUE(Reg.OpenKeyReadOnly(TfmManuals::RegistryKey()));
    EXPECT_EQ(Reg.ReadInteger("H"), 400);
    EXPECT_EQ(Reg.ReadInteger("W"), 600);
    EXPECT_EQ(Reg.ReadInteger("L"), W.left + 20);
    EXPECT_EQ(Reg.ReadInteger("T"), W.top + 30);
    // TL is the width of the tree, the part left of the splitter.
    EXPECT_EQ(Reg.ReadInteger("TL"), 180);
  }
  Open();
  EXPECT_EQ(Form->GetLeft(), W.left + 20);
  EXPECT_EQ(Form->GetTop(), W.top + 30);
  EXPECT_EQ(Form->GetWidth(), 600);
  EXPECT_EQ(Form->GetHeight(), 400);
  EXPECT_EQ(Form->tlManuals->GetWidth(), 180);
}

TEST_F(ManualsWindow, APlaceStoredOffEveryMonitorIsBroughtIntoTheWorkArea) {
  const std::vector<TRect> Areas = MonitorWorkAreas();
  ASSERT_FALSE(Areas.empty());
  {
    TRegistry Reg;
    // True creates the key, which no window has written yet in this test. No TL is stored, so the
    // opening also meets a missing value.
    ASSERT_TRUE(Reg.OpenKey(TfmManuals::RegistryKey(), true));
    Reg.WriteInteger("L", 30000);
    Reg.WriteInteger("T", -20000);
    Reg.WriteInteger("W", 700);
    Reg.WriteInteger("H", 450);
  }
  Open();
  const TRect B{Form->GetLeft(), Form->GetTop(), Form->GetLeft() + Form->GetWidth(),
                Form->GetTop() + Form->GetHeight()};
  // The whole rectangle must lie in one work area; a window lying across two monitors does not
  // count.
  bool Inside = false;
  for (const TRect& A : Areas)
    Inside |= B.left >= A.left && B.top >= A.top && B.right <= A.right && B.bottom <= A.bottom;
  EXPECT_TRUE(Inside) << B.left << "," << B.top << " " << B.right << "," << B.bottom;
}

TEST_F(ManualsWindow, ArrowsOpenAndCloseTheFirstSelectedNodeOnItsOwnLevel) {
  OpenBuilt();
  TkdTreeListNode* Php = FindNode("PHP");
  ASSERT_NE(Php, nullptr);
  // The key handler works on the selection, so the node has to be selected first.
  Php->SetSelected(true);
  uint16_t Key = VK_RIGHT;
  Form->tlManualsKeyDown(Form->tlManuals, Key, TShiftState{});
  EXPECT_TRUE(Php->GetExpanded());
  EXPECT_FALSE(Php->GetItem(0)->GetExpanded()) << "only its own level";
  // Set anew, because the handler clears a key it has used.
  Key = VK_LEFT;
  Form->tlManualsKeyDown(Form->tlManuals, Key, TShiftState{});
  EXPECT_FALSE(Php->GetExpanded());
}

}  // namespace
