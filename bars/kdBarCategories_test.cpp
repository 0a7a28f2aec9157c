// Categories, groups and popup-menu links of the bar manager.
#include "bars/kdBarCategories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarHooks.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Checks the manager's category list, its groups and its popup-menu links against a real form,
// using the bars, buttons and links that the base fixture makes. The category tests change the
// list or a category's values, then read the result back from the manager's items and bars. The
// group tests build small trees of groups and watch a change travel down them. The popup tests use
// a second fixture, which puts an edit box inside a linked panel and records each OnAction call.
// Input there goes through the message queue, so those tests pump messages before they look at the
// result.
class CategoryTest : public BarTest {
 protected:
  // Categories "A".."D" after "Default" is gone, with two items in each.
  void FourCategories() {
    // Clear leaves the items alone, so a test that calls this twice has to destroy the earlier
    // items itself. Emptying the list first also makes "A" category 0, which the expected strings
    // rely on.
    TkdBarManagerCategories* C = Manager->Categories();
    C->Clear();
    for (const char* N : {"A", "B", "C", "D"}) C->Add(N);
    for (int I = 0; I < 4; ++I)
      for (int J = 0; J < 2; ++J) {
        // The caption keeps the category an item began in: I = 2 and J = 1 give "c1" in category
        // 2. After a change of the list the letter still tells where the item came from.
        TkdBarButton* B = Button(std::string(1, char('a' + I)) + std::to_string(J));
        B->SetCategory(I);
        Items.push_back(B);
      }
  }
  // The category of each item, by its caption's letter: "a0:0 a1:0 b0:1 ...".
  std::string CategoriesOfItems() const {
    // Walks the manager's own items and not the vector kept by the fixture, so a destroyed item
    // drops out of the string. An item "b0" that now sits in category 2 is written as "b0:2".
    std::string R;
    for (int I = 0; I < Manager->GetItemCount(); ++I) {
      TkdBarItem* It = Manager->GetItem(I);
      if (!R.empty()) R += ' ';
      R += It->GetCaption() + ":" + std::to_string(It->GetCategory());
    }
    return R;
  }
  std::string Names() const {
    std::string R;
    for (int I = 0; I < Manager->Categories()->GetCount(); ++I) R += Manager->Categories()->Get(I);
    return R;
  }
  std::vector<TkdBarItem*> Items;
};

TEST_F(CategoryTest, ChangesOfTheListRenumberTheItems) {
  // Each change is a lambda without captures, which converts to the plain function pointer in the
  // table. For "move 0 to 2", A is taken out, B and C slide down to 0 and 1, and A lands at 2, so
  // its items read "a0:2 a1:2".
  struct Case {
    const char* Name;
    void (*Change)(TkdBarManagerCategories*);
    const char* Names;
    const char* Items;
  } Cases[] = {
      {"insert in the middle", [](TkdBarManagerCategories* C) { C->Insert(1, "X"); }, "AXBCD",
       "a0:0 a1:0 b0:2 b1:2 c0:3 c1:3 d0:4 d1:4"},
      {"insert at the end", [](TkdBarManagerCategories* C) { C->Insert(4, "X"); }, "ABCDX",
       "a0:0 a1:0 b0:1 b1:1 c0:2 c1:2 d0:3 d1:3"},
      {"exchange", [](TkdBarManagerCategories* C) { C->Exchange(0, 3); }, "DBCA",
       "a0:3 a1:3 b0:1 b1:1 c0:2 c1:2 d0:0 d1:0"},
      {"move 0 to 2", [](TkdBarManagerCategories* C) { C->Move(0, 2); }, "BCAD",
       "a0:2 a1:2 b0:0 b1:0 c0:1 c1:1 d0:3 d1:3"},
      {"move 3 to 1", [](TkdBarManagerCategories* C) { C->Move(3, 1); }, "ADBC",
       "a0:0 a1:0 b0:2 b1:2 c0:3 c1:3 d0:1 d1:1"},
      {"delete destroys its items", [](TkdBarManagerCategories* C) { C->Delete(1); }, "ACD",
       "a0:0 a1:0 c0:1 c1:1 d0:2 d1:2"},
      {"an index outside does nothing", [](TkdBarManagerCategories* C) { C->Delete(9); }, "ABCD",
       "a0:0 a1:0 b0:1 b1:1 c0:2 c1:2 d0:3 d1:3"},
  };
  // Every case starts from the same four categories and eight items. The items of the case before
  // are destroyed first, because FourCategories would otherwise add its own beside them.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    while (Manager->GetItemCount() > 0) TObject::Free(Manager->GetItem(0));
    // The loop above has destroyed the items, so the pointers kept here are stale and must go
    // before new ones are added.
    Items.clear();
    FourCategories();
    // A record moves with its category.
    Manager->SetCategoryVisible(0, false);
    C.Change(Manager->Categories());
    EXPECT_EQ(Names(), C.Names);
    EXPECT_EQ(CategoriesOfItems(), C.Items);
    // A is looked up after the change because its index may have moved: the exchange takes it from
    // 0 to 3. Only that index may then be hidden. An inserted "X" has no record and so counts as
    // visible.
    const int32_t A = Manager->Categories()->IndexOf("A");
    for (int I = 0; I < Manager->GetCategoryCount(); ++I) EXPECT_EQ(Manager->GetCategoryVisible(I), I != A);
  }
}

TEST_F(CategoryTest, DeletingTheOnlyCategoryLeavesDefault) {
  Button("x")->SetCategory(0);
  // Clears the changed flag after the set-up, so that the check at the end sees the effect of the
  // deletion alone.
  Manager->SetChanged(false);
  Manager->Categories()->Delete(0);
  EXPECT_EQ(Names(), "Default");
  EXPECT_EQ(Manager->GetItemCount(), 0);
  EXPECT_TRUE(Manager->IsChanged()) << "a change of the list changes the design";
}

TEST_F(CategoryTest, DefaultsAndVisibleCategoryIndexes) {
  FourCategories();
  // An existing category without a record answers ivAlways and visible, while an index outside the
  // list answers ivNever and hidden. Indexes 7 and -1 try both ends.
  EXPECT_EQ(Manager->GetCategoryItemsVisible(0), ivAlways);
  EXPECT_EQ(Manager->GetCategoryItemsVisible(7), ivNever);
  EXPECT_TRUE(Manager->GetCategoryVisible(3));
  EXPECT_FALSE(Manager->GetCategoryVisible(-1));
  EXPECT_FALSE(Manager->Categories()->HasRecord(1)) << "no record until a value is set";
  Manager->SetCategoryVisible(1, false);
  EXPECT_TRUE(Manager->Categories()->HasRecord(1));
  // With category 1 hidden the visible ones are 0, 2 and 3, so visible positions 0, 1 and 2 map to
  // those. Position 3 is past the last visible category and gives -1.
  EXPECT_EQ(Manager->VisibleCategoryToIndex(0), 0);
  EXPECT_EQ(Manager->VisibleCategoryToIndex(1), 2);
  EXPECT_EQ(Manager->VisibleCategoryToIndex(2), 3);
  EXPECT_EQ(Manager->VisibleCategoryToIndex(3), -1);

  // The stored lists, one entry per category, and back.
  Manager->SetCategoryItemsVisible(2, ivInCustomizing);
  // Categories without a record still get an entry, so the position in the stored list is the
  // category's index. Here 2 stands for ivAlways and 1 for ivInCustomizing, which was set on
  // category 2 just above.
  EXPECT_EQ(Manager->Categories()->GetItemsVisibles(), (std::vector<int32_t>{2, 2, 1, 2}));
  EXPECT_EQ(Manager->Categories()->GetVisibles(), (std::vector<bool>{true, false, true, true}));
  // The lengths differ from the four categories on purpose. Two values change categories 0 and 1
  // and leave the rest as they were; of six values the last two are ignored.
  Manager->Categories()->SetVisibles({false, true});
  Manager->Categories()->SetItemsVisibles({0, 2, 2, 2, 2, 2});
  EXPECT_EQ(Manager->Categories()->GetVisibles(), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(Manager->Categories()->GetItemsVisibles(), (std::vector<int32_t>{0, 2, 2, 2}));
}

TEST_F(CategoryTest, CategoryItemsVisibleHidesItemsAndEmptyBars) {
  Form->Show();
  Manager->SetAutoHideEmptyBars(true);
  // "Tools" comes after the "Default" category of a new manager, so its index is 1, the number
  // used for the items below.
  Manager->Categories()->Add("Tools");
  auto Item = [&](const char* Caption, int Category, TkdBarItemVisible Visible = ivAlways) {
    TkdBarButton* B = Button(Caption);
    B->SetCategory(Category);
    B->SetVisible(Visible);
    return B;
  };
  TkdBarButton* Cut = Item("cut", 1);
  TkdBarButton* Copy = Item("copy", 1);
  TkdBarButton* Special = Item("special", 1, ivInCustomizing);
  TkdBarButton* Plain = Item("plain", 0);
  auto Toolbar = [&](const char* Caption, std::initializer_list<TkdBarItem*> Links, bool Visible) {
    TkdBar* B = Bar(Caption);
    for (TkdBarItem* It : Links) Link(B, It);
    B->SetDockingStyle(dsTop);
    B->SetVisible(Visible);
    return B;
  };
  // The three bars cover the outcomes: one whose items all follow category 1, one that keeps an
  // item of category 0, and one already hidden before the category changes.
  TkdBar* ToolsOnly = Toolbar("tools only", {Cut, Copy}, true);
  TkdBar* Mixed = Toolbar("mixed", {Copy, Plain}, true);
  TkdBar* UserHidden = Toolbar("hidden by the user", {Cut}, false);
  pt::PumpMessages();

  // Cut and Copy stood at ivAlways, the category's former value, so they follow it. Special
  // already differed and is left alone. Mixed still has Plain to show and therefore stays.
  Manager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_EQ(Cut->GetVisible(), ivNever);
  EXPECT_EQ(Copy->GetVisible(), ivNever);
  EXPECT_EQ(Special->GetVisible(), ivInCustomizing) << "an item that differed from the category keeps its value";
  EXPECT_FALSE(ToolsOnly->GetVisible()) << "empty now: hidden";
  EXPECT_TRUE(Mixed->GetVisible());
  EXPECT_FALSE(UserHidden->GetVisible());

  // Going back shows only the bars that the manager hid itself. UserHidden has a usable item again
  // too, but it was not hidden by the category, so it must not appear.
  Manager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_EQ(Cut->GetVisible(), ivAlways);
  EXPECT_EQ(Copy->GetVisible(), ivAlways);
  EXPECT_TRUE(ToolsOnly->GetVisible()) << "shown again";
  EXPECT_FALSE(UserHidden->GetVisible()) << "a bar the user hid stays hidden";

  // Without AutoHideEmptyBars bars are left alone.
  Manager->SetAutoHideEmptyBars(false);
  Manager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_TRUE(ToolsOnly->GetVisible());
}

TEST_F(CategoryTest, AutoHiddenBarsAreForgottenWhenAutoHideGoesOffOrTheBarGoes) {
  Form->Show();
  Manager->SetAutoHideEmptyBars(true);
  Manager->Categories()->Add("Tools");
  TkdBarButton* Cut = Button("cut");
  Cut->SetCategory(1);
  auto Toolbar = [&](const char* Caption) {
    TkdBar* B = Bar(Caption);
    Link(B, Cut);
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    return B;
  };
  TkdBar* Kept = Toolbar("kept");
  TkdBar* Freed = Toolbar("freed");
  pt::PumpMessages();
  Manager->SetCategoryItemsVisible(1, ivNever);
  ASSERT_TRUE(Manager->IsBarAutoHidden(Kept));
  ASSERT_TRUE(Manager->IsBarAutoHidden(Freed));
  // The mark has to go with the bar. If it stayed, a bar created later at the same address could
  // pass for one that was hidden automatically.
  TObject::Free(Freed);
  EXPECT_FALSE(Manager->IsBarAutoHidden(Freed)) << "a freed bar is no longer marked";
  // Switching off and on again is what matters here: the marks are lost at the first step, so when
  // the category becomes visible again nothing remembers that Kept should return.
  Manager->SetAutoHideEmptyBars(false);
  EXPECT_FALSE(Manager->IsBarAutoHidden(Kept)) << "switching off clears the marks";
  Manager->SetAutoHideEmptyBars(true);
  Manager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_FALSE(Kept->GetVisible()) << "a bar hidden before is not shown again";
}

// ---------------------------------------------------------------------------------------
// Groups

TEST_F(CategoryTest, GroupsEnableAndShowTheirMembersAtAnyDepth) {
  TkdBarGroup* Outer = Manager->CreateGroup();
  TkdBarGroup* Inner = Manager->CreateGroup();
  EXPECT_EQ(Manager->GetGroupCount(), 2);
  EXPECT_EQ(Inner->GetIndex(), 1);
  TkdBarButton* A = Button("a");
  TkdBarButton* B = Button("b");
  // Builds Outer holding A and Inner, with B inside Inner. The three calls marked below must add
  // nothing, which leaves a count of 2.
  Outer->Add(A);
  Outer->Add(Inner);
  Inner->Add(B);
  Outer->Add(A);           // already there
  Outer->Add(nullptr);     // nothing
  Outer->Add(Form.get());  // neither item nor group
  EXPECT_EQ(Outer->GetCount(), 2);

  // B is not a member of Outer itself, so it can change only if the call passes through Inner,
  // which is disabled on the way.
  Outer->SetEnabled(false);
  EXPECT_FALSE(A->GetEnabled());
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_FALSE(Inner->GetEnabled());
  Outer->SetVisible(ivInCustomizing);
  EXPECT_EQ(B->GetVisible(), ivInCustomizing);

  // A member that goes leaves the group.
  TObject::Free(B);
  EXPECT_EQ(Inner->GetCount(), 0);
  Inner->SetIndex(0);
  EXPECT_EQ(Manager->GetGroup(0), Inner);
}

TEST_F(CategoryTest, RecursiveGroupsAreRefused) {
  TkdBarGroup* G1 = Manager->CreateGroup();
  TkdBarGroup* G2 = Manager->CreateGroup();
  TkdBarGroup* G3 = Manager->CreateGroup();
  // Makes the chain G1, G2, G3, each holding the next. The table then tries to close it into a
  // ring directly, one level up and two levels up.
  G1->Add(G2);
  G2->Add(G3);
  struct Case {
    const char* Name;
    TkdBarGroup* Group;
    TkdBarGroup* Member;
  } Cases[] = {{"itself", G1, G1}, {"its parent", G2, G1}, {"through another group", G3, G1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The count is taken before the attempt, 1 for G1 and G2 and 0 for G3, to show that a refused
    // member leaves the group as it was.
    const int32_t Before = C.Group->GetCount();
    try {
      C.Group->Add(C.Member);
      ADD_FAILURE() << "no error";
    } catch (const EkdBarManagerError& E) {
      EXPECT_STREQ(E.what(), "You cannot create recursive groups");
    }
    EXPECT_EQ(C.Group->GetCount(), Before);
  }
}

TEST_F(CategoryTest, StoredGroupMembersAreResolvedAfterLoading) {
  TkdBarButton* A = Button("a");
  // Stored members are found by component name and not by caption, so the button needs a name of
  // its own.
  A->SetName("ItemA");
  TkdBarGroup* G = Manager->CreateGroup();
  // The names are only kept at this point; Loaded turns them into members. "ItemA" is found among
  // the form's components and "Gone" is not, which leaves one member.
  G->SetItemNames({"ItemA", "Gone"});
  G->Loaded();
  ASSERT_EQ(G->GetCount(), 1) << "a name that no longer resolves is dropped";
  EXPECT_EQ(G->GetMember(0), A);
  EXPECT_EQ(G->GetItemNames(), (std::vector<std::string>{"ItemA"}));
}

// ---------------------------------------------------------------------------------------
// Popup-menu links

class PopupLinkTest : public CategoryTest {
 protected:
  // The edit box sits inside the panel and has the focus, while the link belongs to the panel. A
  // request made in the edit box thus reaches the link only through ProcessChildren. The form is
  // shown before SetFocus because a window that is not visible cannot take the focus.
  void SetUp() override {
    CategoryTest::SetUp();
    Panel = new TPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(20, 30, 300, 200);
    Edit = new TEdit(Panel);
    Edit->SetParent(Panel);
    Edit->SetBounds(40, 50, 150, 24);
    Edit->SetText("some text");
    Form->Show();
    pt::PumpMessages();
    Edit->SetFocus();
    pt::PumpMessages();
    Link = Manager->GetPopupMenuLinks()->Add();
    Link->SetControl(Panel);
    // Records the position and the source of every request. With Veto on, as it is at first, the
    // request is refused, so a test can look at the question without a menu opening.
    Link->OnAction = [this](TkdBarPopupMenuLink*, int32_t& X, int32_t& Y, bool ByMouse, bool& Allow) {
      Actions.push_back(Action{X, Y, ByMouse});
      if (Veto) Allow = false;
    };
  }
  struct Action {
    int32_t X, Y;
    bool ByMouse;
  };
  // The caret of the edit box in the panel's client coordinates.
  POINT CaretInPanel() {
    // GetCaretPos answers in the client coordinates of the window that owns the caret, here the
    // edit box. OnAction reports positions in the linked control's coordinates, so the point is
    // mapped to the panel.
    POINT P{};
    GetCaretPos(&P);
    MapWindowPoints(Edit->GetHandle(), Panel->GetHandle(), &P, 1);
    return P;
  }
  TPanel* Panel = nullptr;
  TEdit* Edit = nullptr;
  TkdBarPopupMenuLink* Link = nullptr;
  std::vector<Action> Actions;
  bool Veto = true;
};

TEST_F(PopupLinkTest, OnlyAControlOfTheManagersFormIsLinked) {
  klv::classlib::testutil::TOwned<TForm> Other = klv::classlib::testutil::PlainForm(100, 100);
  auto* Foreign = new TPanel(Other.get());
  Foreign->SetParent(Other.get());
  Link->SetControl(Foreign);
  EXPECT_EQ(Link->GetControl(), nullptr);
  Link->SetControl(Panel);
  EXPECT_EQ(Link->GetControl(), Panel);
  // The panel owns the edit box and takes it along. The link has to forget the panel at once, or
  // it would keep a pointer to a destroyed control.
  TObject::Free(Panel);
  EXPECT_EQ(Link->GetControl(), nullptr) << "a linked control that goes is forgotten";
  Panel = nullptr;
}

TEST_F(PopupLinkTest, TheKeyboardAsksForTheMenuAtTheCaretOfTheFocusedControl) {
  struct Case {
    const char* Name;
    bool ProcessChildren;
    std::vector<std::pair<UINT, bool>> Strokes;
    bool Asks;
  } Cases[] = {
      {"Shift+F10", true, {{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}}, true},
      {"context-menu key", true, {{VK_APPS, true}, {VK_APPS, false}}, true},
      {"children not served", false, {{VK_APPS, true}, {VK_APPS, false}}, false},
      {"F10 alone", true, {{VK_F10, true}, {VK_F10, false}}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Actions.clear();
    Link->SetProcessChildren(C.ProcessChildren);
    // Messages are pumped after each stroke, so Shift already counts as held when F10 arrives. One
    // whole press must give one request: a second one from the key release would make the size 2
    // and fail the check.
    for (const auto& S : C.Strokes) {
      if (S.second)
        pt::KeyDown(S.first);
      else
        pt::KeyUp(S.first);
      pt::PumpMessages();
    }
    ASSERT_EQ(Actions.size(), C.Asks ? 1u : 0u);
    if (!C.Asks) continue;
    const POINT Caret = CaretInPanel();
    EXPECT_EQ(Actions[0].X, Caret.x);
    EXPECT_EQ(Actions[0].Y, Caret.y);
    EXPECT_FALSE(Actions[0].ByMouse);
  }
}

TEST_F(PopupLinkTest, ARightClickAsksForTheMenuAtTheMousePoint) {
  const TPoint P = klv::classlib::testutil::ScreenPoint(Edit, 5, 6);
  pt::MouseClick(P.x, P.y, 3);
  pt::PumpMessages();
  ASSERT_EQ(Actions.size(), 1u);
  // The click lands in the edit box, but the expected point is in the panel's client coordinates,
  // since the panel is the linked control.
  const TPoint InPanel = Panel->ScreenToClient(P);
  EXPECT_EQ(Actions[0].X, InPanel.x);
  EXPECT_EQ(Actions[0].Y, InPanel.y);
  EXPECT_TRUE(Actions[0].ByMouse);
}

TEST_F(PopupLinkTest, TheControlsOwnLinkComesBeforeItsParents) {
  TkdBarPopupMenuLink* Own = Manager->GetPopupMenuLinks()->Add();
  Own->SetControl(Edit);
  int OwnAsked = 0;
  Own->OnAction = [&](TkdBarPopupMenuLink*, int32_t&, int32_t&, bool, bool& Allow) {
    ++OwnAsked;
    Allow = true;  // takes the request
  };
  // The point (-1, -1) stands for a request from the keyboard. The edit box's own link has no
  // menu, yet leaving AllowPopup true is enough for it to count as having handled the request.
  EXPECT_TRUE(Manager->GetPopupMenuLinks()->ShowPopup(Edit, Edit->GetHandle(), POINT{-1, -1}));
  EXPECT_EQ(OwnAsked, 1);
  EXPECT_TRUE(Actions.empty()) << "the panel's link is not asked once the edit's took it";
  // A link without a menu has no shortcut to run and is not asked about keys.
  EXPECT_FALSE(Manager->GetPopupMenuLinks()->IsShortCut(Panel, kdscCtrl | 'K'));
  EXPECT_TRUE(Actions.empty());
}

TEST_F(PopupLinkTest, TheLinkedMenuOpensAtTheCaretAndItsShortcutsRunUnlessOnActionVetoes) {
  auto* Menu = new TkdBarPopupMenu(Form.get());
  int Cuts = 0;
  TkdBarButton* Cut = Button("Cut");
  Cut->SetShortCut(kdscCtrl | 'K');
  Cut->OnClick = [&](TObject*) { ++Cuts; };
  Menu->ItemLinks()->Add()->SetItem(Cut);
  Menu->ItemLinks()->Add()->SetItem(Button("Paste"));
  Link->SetPopupMenu(Menu);
  RECT Opened{};
  int Openings = 0;
  // Once open, the menu is closed by Escape, typed when the menu's own loop runs: the
  // call that opened it returns only then.
  Menu->OnPopup = [&](TObject*) {
    // The window's rectangle must be read here, while the menu is open; by the time the opening
    // call returns the window is gone. A timer without a window gets its identifier from the
    // system, and the callback stops it at once so that Escape is typed a single time.
    ++Openings;
    if (TkdBarSubMenuControl* W = Menu->GetSubMenuControl()) GetWindowRect(W->GetHandle(), &Opened);
    SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR Id, DWORD) {
      KillTimer(nullptr, Id);
      pt::KeyDown(VK_ESCAPE);
      pt::KeyUp(VK_ESCAPE);
    });
  };
  auto ContextKeyThenEscape = [] {
    pt::KeyDown(VK_APPS);
    pt::KeyUp(VK_APPS);
    pt::PumpMessages();
  };
  // Control is pumped through before K is pressed, so the modifier is already down when the
  // shortcut is looked up.
  auto CtrlK = [] {
    pt::KeyDown(VK_CONTROL);
    pt::PumpMessages();
    pt::KeyDown('K');
    pt::PumpMessages();
    pt::KeyUp('K');
    pt::KeyUp(VK_CONTROL);
    pt::PumpMessages();
  };

  Veto = false;
  const POINT Caret = CaretInPanel();
  ContextKeyThenEscape();
  ASSERT_EQ(Openings, 1);
  // The menu is expected at the caret, so the point measured in the panel before opening is turned
  // into screen coordinates to compare with the window's rectangle.
  const TPoint At = Panel->ClientToScreen(TPoint{Caret.x, Caret.y});
  EXPECT_EQ(Opened.left, At.x);
  EXPECT_EQ(Opened.top, At.y);
  EXPECT_EQ(Menu->GetSubMenuControl(), nullptr) << "closed again";
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
  CtrlK();
  EXPECT_EQ(Cuts, 1) << "the menu's shortcut works while the edit box has the focus";

  // Both requests are refused this time. The context key records an entry with the caret's
  // position and Ctrl+K adds one after it with X = -1, so the last entry belongs to the shortcut.
  Veto = true;
  Actions.clear();
  ContextKeyThenEscape();
  EXPECT_EQ(Openings, 1) << "vetoed: no menu";
  CtrlK();
  EXPECT_EQ(Cuts, 1) << "vetoed: no shortcut";
  ASSERT_FALSE(Actions.empty());
  EXPECT_EQ(Actions.back().X, -1) << "asked about the shortcut without a position";
  EXPECT_FALSE(Actions.back().ByMouse);
}

}  // namespace
