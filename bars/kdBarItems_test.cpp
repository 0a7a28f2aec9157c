// Items and buttons: down state and radio groups, the hint following the caption,
// clicks and their exceptions, actions, categories, visibility, shortcuts, accelerators.
#include "bars/kdBarItems.h"

#include <gtest/gtest.h>

#include <vector>

#include "bars/BarsTestUtil.h"
#include "classlib/Actions.h"
#include "platform/CodePages.h"
#include "platform/Keyboard.h"

namespace {

using namespace klv::bars::testutil;

// Checks bar items against a live manager: joining its list, down state, hints, clicks, actions,
// categories, availability, shortcuts and accelerators. The fixture adds nothing to BarTest, whose
// Manager and Form, with the helpers Button, Bar and Link, set the scene. A typical test makes
// buttons, links them to a bar or to a list of links of its own, changes a property and reads the
// result back. Tests that touch shared state, namely the application's exception handler or the
// keyboard layout, save the old value first and put it back afterwards.
class ItemTest : public BarTest {};

// New items go to the end of the manager's list, so the button just made is the last one. It
// starts in no category, which is -1.
TEST_F(ItemTest, ItemJoinsTheFormsManager) {
  TkdBarButton* B = Button("Save");
  EXPECT_EQ(B->GetBarManager(), Manager);
  EXPECT_EQ(Manager->GetItem(Manager->GetItemCount() - 1), B);
  EXPECT_EQ(B->GetCategory(), -1);
  EXPECT_EQ(B->GetVisible(), ivAlways);
  EXPECT_TRUE(B->GetEnabled());
  // TkdBarItem starts this field as False, so the True expected here has to be set while the
  // button is being made.
  EXPECT_TRUE(B->GetUnclickAfterDoing());
  EXPECT_TRUE(B->GetCloseSubMenuOnClick());
  // An item made by another owner (a popup menu's button) takes the first manager.
  TOwned<TComponent> Popup(new TComponent(nullptr));
  // Declared after Popup and therefore destroyed before it; the owner is still alive when the
  // button goes.
  TOwned<TkdBarButton> Free(new TkdBarButton(Popup.get()));
  EXPECT_EQ(Free->GetBarManager(), BarManagerList().GetManager(0));
  TObject::Free(B);
  // B is a dead pointer by now. It is only compared with the list entries and must not be
  // dereferenced.
  for (int32_t I = 0; I < Manager->GetItemCount(); ++I) EXPECT_NE(Manager->GetItem(I), B);
}

// Covers the rules SetDown and SetGroupIndex enforce: a request that breaks one is ignored without
// an error, so the test reads the property back after each call.
TEST_F(ItemTest, DownStateAndRadioGroups) {
  TkdBarButton* Plain = Button("plain");
  Plain->SetDown(true);
  EXPECT_FALSE(Plain->GetDown()) << "only a checked button goes down";
  Plain->SetGroupIndex(5);
  EXPECT_EQ(Plain->GetGroupIndex(), 0) << "a group needs the checked style";

  std::vector<TkdBarButton*> G;
  for (const char* C : {"a", "b", "c"}) {
    TkdBarButton* B = Button(C);
    // The style has to come before the group index, because a button that is not bsChecked keeps
    // group 0, as shown above with Plain.
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(1);
    G.push_back(B);
  }
  G[0]->SetDown(true);
  EXPECT_TRUE(G[0]->GetDown());
  G[0]->SetDown(false);
  EXPECT_TRUE(G[0]->GetDown()) << "the only down button of a group stays down";
  // Pressing one button releases the one that was down, so the group goes from a to b without a
  // moment when the caller must clear a.
  G[1]->SetDown(true);
  EXPECT_FALSE(G[0]->GetDown());
  EXPECT_TRUE(G[1]->GetDown());
  EXPECT_FALSE(G[2]->GetDown());

  // Set on c, read on a: the flag belongs to the group in effect, and it is what lets b go up
  // below and leave no button down.
  G[2]->SetAllowAllUp(true);
  EXPECT_TRUE(G[0]->GetAllowAllUp()) << "AllowAllUp is shared by the group";
  G[1]->SetDown(false);
  EXPECT_FALSE(G[1]->GetDown());

  // A click on a checked button toggles it, in its group as well.
  G[0]->PerformClick();
  EXPECT_TRUE(G[0]->GetDown());
  G[2]->DirectClick();
  EXPECT_TRUE(G[2]->GetDown());
  EXPECT_FALSE(G[0]->GetDown());
}

// The hint's part before the bar character is compared with the old caption stripped of its
// ampersand and dots. If it matches, or the hint is empty, it is replaced by the new stripped
// caption, and the part after the bar stays. With "&Open..." as the old caption, "Open|Opens a
// file" becomes "Save|Opens a file", while "Something else" does not match and is left alone.
TEST_F(ItemTest, HintFollowsTheCaption) {
  struct Row {
    const char* Hint;
    const char* NewCaption;
    const char* Expected;
  };
  // Each row starts from an item with caption "&Open..." and the given hint.
  const Row Rows[] = {
      {"", "&Close...", "Close"},
      {"Open", "Sa&ve", "Save"},
      {"Open|Opens a file", "&Save", "Save|Opens a file"},
      {"Something else", "&Save", "Something else"},
      {"Something else|long", "&Save", "Something else|long"},
  };
  for (const Row& R : Rows) {
    TkdBarButton* B = Button("");
    B->SetCaption("&Open...");
    // Set after the first caption, since that caption fills an empty hint itself and the row's own
    // hint would not be the one tested.
    B->SetHint(R.Hint);
    B->SetCaption(R.NewCaption);
    EXPECT_EQ(B->GetHint(), R.Expected) << R.Hint;
  }
  TkdBarButton* Fresh = Button("");
  Fresh->SetCaption("&Find...");
  EXPECT_EQ(Fresh->GetHint(), "Find");
}

TEST_F(ItemTest, ClickRaisesOnClickItemThenOnClick) {
  std::vector<std::string> Calls;
  TkdBarButton* B = Button("Save");
  Manager->OnClickItem =
      TkdBarClickItemEvent([&](TkdBarManager*, TkdBarItem* I) { Calls.push_back("manager:" + I->GetCaption()); });
  B->OnClick = TNotifyEvent([&](TObject*) { Calls.push_back("item"); });
  B->Click();
  EXPECT_EQ(Calls, (std::vector<std::string>{"manager:Save", "item"}));
  Calls.clear();
  // Both ways in are tried, because Click can be called directly without passing through
  // DirectClick.
  B->SetEnabled(false);
  B->Click();
  B->DirectClick();
  EXPECT_TRUE(Calls.empty()) << "a disabled item does not click";
}

// Click catches what the handler throws and hands it to Application->OnException, so code that
// calls PerformClick sees no exception.
TEST_F(ItemTest, AnExceptionOfAClickGoesToTheApplication) {
  TkdBarButton* B = Button("Fail");
  B->OnClick = TNotifyEvent([](TObject*) { throw Exception("handler failed"); });
  std::string Reported;
  // The application object outlives this test and the new handler refers to the local Reported, so
  // the old handler has to be restored before the function returns.
  TExceptionEvent Old = Application->OnException;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Reported = E->Message(); });
  EXPECT_NO_THROW(B->PerformClick());
  Application->OnException = Old;
  EXPECT_EQ(Reported, "handler failed");
}

TEST_F(ItemTest, ActionsOverwriteOrFillDefaults) {
  TOwned<TAction> A(new TAction(nullptr));
  A->SetCaption("From action");
  A->SetHint("Action hint");
  A->SetShortCut(0x4053);  // Ctrl+S
  int Executed = 0;
  A->OnExecute = TNotifyEvent([&](TObject*) { ++Executed; });

  // Bound after loading: the action's values win.
  TkdBarButton* Late = Button("Mine");
  Late->SetAction(A.get());
  EXPECT_EQ(Late->GetCaption(), "From action");
  EXPECT_EQ(Late->GetShortCut(), 0x4053);
  Late->Click();
  EXPECT_EQ(Executed, 1) << "the action's handler runs once";

  // Bound while the form is read: stored values stay, defaults are filled.
  Manager->BeginLoading();
  // Made between BeginLoading and Loaded, so SetAction takes only what the item still has at its
  // default: the caption is already set and stays, the hint and the shortcut come from the action.
  TkdBarButton* Early = Button("Stored caption");
  Early->SetAction(A.get());
  Manager->Loaded();
  Early->Loaded();
  EXPECT_EQ(Early->GetCaption(), "Stored caption");
  EXPECT_EQ(Early->GetHint(), "Action hint");
  EXPECT_EQ(Early->GetShortCut(), 0x4053);

  // The action's changes follow; freeing it leaves the item without action.
  A->SetEnabled(false);
  EXPECT_FALSE(Late->GetEnabled());
  // Frees the action while both buttons are still bound to it. The item must drop its link then,
  // or GetAction would return a dead pointer.
  A.reset();
  EXPECT_EQ(Late->GetAction(), nullptr);
}

TEST_F(ItemTest, AssignToAnAction) {
  TkdBarButton* B = Button("&Wrap");
  B->SetButtonStyle(bsChecked);
  B->SetDown(true);
  B->SetVisible(ivInCustomizing);
  TOwned<TAction> A(new TAction(nullptr));
  // Cleared beforehand so that the check can tell "left as it was" from "set to True".
  A->SetVisible(false);
  // Assign on the action ends in the item's AssignTo, which does the copying, including Down to
  // Checked.
  A->Assign(B);
  EXPECT_EQ(A->GetCaption(), "&Wrap");
  EXPECT_TRUE(A->GetChecked());
  EXPECT_FALSE(A->GetVisible()) << "ivInCustomizing leaves Visible as it was";
}

TEST_F(ItemTest, CategoryOutsideTheCategoriesIsIgnored) {
  TkdBarButton* B = Button("b");
  // The manager has category 0 but no category 1 here, so 0 is accepted and 1 is refused. Even -1,
  // the value an item starts with, cannot be set again outside loading.
  B->SetCategory(0);
  EXPECT_EQ(B->GetCategory(), 0);
  B->SetCategory(1);
  EXPECT_EQ(B->GetCategory(), 0);
  B->SetCategory(-1);
  EXPECT_EQ(B->GetCategory(), 0);
  Manager->BeginLoading();
  B->SetCategory(3);
  EXPECT_EQ(B->GetCategory(), 3) << "stored as read while loading";
  Manager->Loaded();
}

TEST_F(ItemTest, EnabledWhileCustomizingAndAvailability) {
  TkdBarButton* B = Button("b");
  // Needed for the next check: only an item that belongs to a category reports itself enabled
  // while customizing.
  B->SetCategory(0);
  B->SetEnabled(false);
  Manager->SetCustomizing(true);
  EXPECT_TRUE(B->GetEnabled());
  B->SetVisible(ivInCustomizing);
  EXPECT_TRUE(B->IsAvailable());
  // The stored False was never overwritten, only masked by customizing, so it shows again as soon
  // as customizing ends.
  Manager->SetCustomizing(false);
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_FALSE(B->IsAvailable());
  B->SetVisible(ivAlways);
  EXPECT_TRUE(B->IsAvailable());
}

// The links live in the bars, not in the item, so freeing the item has to take them out of both
// bars and leave the link to Keep in place.
TEST_F(ItemTest, DestroyingAnItemRemovesEveryLinkToIt) {
  TkdBar* A = Bar("A");
  TkdBar* Z = Bar("Z");
  TkdBarButton* B = Button("b");
  TkdBarButton* Keep = Button("keep");
  Link(A, B);
  Link(A, Keep);
  Link(Z, B);
  EXPECT_EQ(B->GetLinkCount(), 2);
  TObject::Free(B);
  ASSERT_EQ(A->ItemLinks()->Count(), 1);
  EXPECT_EQ(A->ItemLinks()->GetItem(0)->GetItem(), Keep);
  EXPECT_EQ(Z->ItemLinks()->Count(), 0);
  EXPECT_EQ(Z->ItemLinks()->GetVisibleItemCount(), 0);
}

// Stands for an item that cannot be clicked: the override of CanClick is all that sets it apart
// from a button.
class WindowItem : public TkdBarButton {
 public:
  using TkdBarButton::TkdBarButton;
  bool CanClick() const override { return false; }
};

// IsShortCut does more than ask: when it finds a linked item that accepts the key, it clicks it
// and returns True. Clicks therefore counts the successful calls.
TEST_F(ItemTest, Shortcuts) {
  TkdBar* T = Bar("T");
  TkdBarButton* Save = Button("Save");
  Save->SetShortCut(0x4053);
  int Clicks = 0;
  Save->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  TkdBarItemLink* L = Link(T, Save);
  auto* W = new WindowItem(Form.get());
  W->SetShortCut(0x4057);
  int WindowClicks = 0;
  W->OnClick = TNotifyEvent([&](TObject*) { ++WindowClicks; });
  Link(T, W);

  // Items without a shortcut hold 0, so treating 0 as a key would match them.
  EXPECT_FALSE(T->IsShortCut(0)) << "0 is never a shortcut";
  EXPECT_TRUE(T->IsShortCut(0x4053));
  EXPECT_EQ(Clicks, 1);
  L->SetVisible(false);
  EXPECT_TRUE(T->IsShortCut(0x4053)) << "a hidden link still works while the item can appear";
  EXPECT_EQ(Clicks, 2);
  Save->SetEnabled(false);
  EXPECT_FALSE(T->IsShortCut(0x4053));
  Save->SetEnabled(true);
  Save->SetVisible(ivNever);
  EXPECT_FALSE(T->IsShortCut(0x4053));
  EXPECT_FALSE(T->IsShortCut(0x4057)) << "a window item ignores shortcuts";
  EXPECT_EQ(WindowClicks, 0);
}

TEST_F(ItemTest, Accelerators) {
  struct Row {
    const char* Caption;
    uint16_t Key;
    TShiftState Shift;
    bool Expected;
  };
  // The case of the marked letter matters only with Shift: "&Save" accepts S with or without it,
  // "&save" only without it. A doubled ampersand is a literal one and marks nothing.
  const Row Rows[] = {
      {"&Save", 'S', {}, true},
      {"&Save", 'S', {ssShift}, true},  // written upper case: Shift does not matter
      {"&save", 'S', {}, true},
      {"&save", 'S', {ssShift}, false},
      {"&save", 'S', {ssAlt}, true},  // Alt is not compared
      {"Save &1", '1', {}, true},
      {"Save &1", '1', {ssShift}, false},
      {"Save && Close", 'C', {}, false},   // only doubled: no accelerator
      {"&Open && &Close", 'C', {}, true},  // the last single one counts
      {"&Open && &Close", 'O', {}, false},
      {"Plain", 'P', {}, false},
  };
  TkdBar* T = Bar("T");
  for (const Row& R : Rows) {
    TkdBarButton* B = Button(R.Caption);
    TkdBarItemLink* L = Link(T, B);
    EXPECT_EQ(L->IsAccel(R.Key, R.Shift), R.Expected) << R.Caption << " key " << static_cast<char>(R.Key);
  }

  // A Russian caption answers to its letter's key in the Russian layout.
  const HKL Old = GetKeyboardLayout(0);
  ASSERT_NE(LoadKeyboardLayout("00000419", KLF_ACTIVATE), nullptr);
  TkdBarItemLink* Ru = Link(T, Button(Cp1251("&Файл")));
  // Both answers are taken while the Russian layout is active and checked only after the old one
  // is back.
  const bool OnA = Ru->IsAccel('A', {});
  const bool OnF = Ru->IsAccel('F', {});
  ActivateKeyboardLayout(Old, 0);
  EXPECT_TRUE(OnA) << "Ф lies on the A key";
  EXPECT_FALSE(OnF);
  EXPECT_EQ(TkdBarItemLink::AccelOf(Cp1251("&Файл")), Cp1251("ф")[0]);
}

// A menu's letter works on its key whichever layout is on, as a menu bar of the system
// takes it: "&Файл" on the A key with the English layout, "&File" on F with the Russian.
// When a letter of the active layout and one of another share the key, the active
// layout's comes first.
TEST_F(ItemTest, AcceleratorsAnswerOnTheirKeyInEitherLayout) {
  const HKL Old = GetKeyboardLayout(0);
  TkdBarItemLinks Menu(Manager, nullptr);
  auto Entry = [&](const std::string& Caption) {
    TkdBarItemLink* L = Menu.Add();
    L->SetItem(Button(Caption));
    return L;
  };
  // File stands before Add in the list, so when Add wins on the A key under the English layout,
  // the active layout has decided and not the order.
  TkdBarItemLink* File = Entry(Cp1251("&Файл"));
  TkdBarItemLink* Latin = Entry("&File");
  TkdBarItemLink* Add = Entry("&Add");
  struct Row {
    const char* Name;
    const char* Layout;
    TkdBarItemLink* Link;
    uint16_t Key;
    bool Expected;
  };
  const Row Rows[] = {
      {"Russian letter, English layout", "00000409", File, 'A', true},
      {"Russian letter, Russian layout", "00000419", File, 'A', true},
      {"Latin letter, Russian layout", "00000419", Latin, 'F', true},
      {"Latin letter, English layout", "00000409", Latin, 'F', true},
      {"another key", "00000409", File, 'F', false},
  };
  for (const Row& R : Rows) {
    ASSERT_NE(LoadKeyboardLayout(R.Layout, KLF_ACTIVATE), nullptr);
    EXPECT_EQ(R.Link->IsAccel(R.Key, {}), R.Expected) << R.Name;
  }
  LoadKeyboardLayout("00000409", KLF_ACTIVATE);
  TkdBarItemLink* OnA = Menu.FindAccel('A', {}, nullptr);
  LoadKeyboardLayout("00000419", KLF_ACTIVATE);
  TkdBarItemLink* OnARussian = Menu.FindAccel('A', {}, nullptr);
  // The search starts behind File and comes round to it again. Add shares the key but belongs to
  // the other layout, so it is not preferred.
  TkdBarItemLink* AfterFile = Menu.FindAccel('A', {}, File);
  ActivateKeyboardLayout(Old, 0);
  EXPECT_EQ(OnA, Add) << "the English layout's A first";
  EXPECT_EQ(OnARussian, File) << "the Russian layout's Ф first";
  EXPECT_EQ(AfterFile, File) << "the only one of the active layout: found again from itself";
}

TEST_F(ItemTest, AcceleratedButtonsNeedACaptionOnToolbars) {
  TkdBar* T = Bar("T");
  TkdBarButton* B = Button("&Go");
  TkdBarItemLink* L = Link(T, B);
  EXPECT_FALSE(B->CanAccelerate(L)) << "a glyph-only toolbar button";
  B->SetPaintStyle(psCaptionGlyph);
  EXPECT_TRUE(B->CanAccelerate(L));
  // The link's own paint style takes precedence over the item's, so this link loses its caption
  // although the button still has psCaptionGlyph.
  L->SetUserPaintStyle(psStandard);
  EXPECT_FALSE(B->CanAccelerate(L));
  TkdBarItemLinks Menu(Manager, nullptr);
  TkdBarItemLink* M = Menu.Add();
  M->SetItem(B);
  EXPECT_TRUE(B->CanAccelerate(M)) << "outside toolbars every enabled button accepts";
  B->SetEnabled(false);
  EXPECT_FALSE(B->CanAccelerate(M));
}

}  // namespace

namespace {

TEST_F(ItemTest, AnItemWithoutManagerTakesItsParents) {
  auto NoManagerForm = klv::classlib::testutil::PlainForm();
  auto* Lost = new TkdBarButton(NoManagerForm.get());
  EXPECT_EQ(Lost->GetBarManager(), nullptr) << "a form without manager gives none";
  Lost->SetParentComponent(Manager);
  EXPECT_EQ(Lost->GetBarManager(), Manager);
  EXPECT_EQ(Manager->GetItem(Manager->GetItemCount() - 1), Lost);
  Lost->SetCategory(0);
  EXPECT_TRUE(Lost->HasParent());
  EXPECT_EQ(Lost->GetParentComponent(), Manager);
  // The plain form still owns the button although its manager is another form's. Freeing that form
  // frees the button, which must then leave the manager's list.
  NoManagerForm.reset();
  for (int32_t I = 0; I < Manager->GetItemCount(); ++I) EXPECT_NE(Manager->GetItem(I), Lost);
}

}  // namespace
