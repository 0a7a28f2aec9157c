// Toolbars: captions and names, the main-menu bar, showing and hiding, docking style and
// dock sites, fonts, and a form built in code inside the loading bracket.
#include "bars/kdBarToolbars.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarWindows.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::bars::testutil;
using klv::classlib::testutil::PlainForm;

// Adds nothing to BarTest. The drag tests further down build their own fixture on it.
class ToolbarTest : public BarTest {};

TEST_F(ToolbarTest, CaptionsAreUniqueAndNameTheBar) {
  TkdBar* A = Bar("Standard");
  TkdBar* B = Bar("Mode");
  EXPECT_EQ(A->Name, "Standard");
  // A caption already in use is refused quietly: the setter raises nothing and the bar keeps the
  // caption it had.
  B->SetCaption("Standard");
  EXPECT_EQ(B->GetCaption(), "Mode") << "another bar's caption is refused";
  EXPECT_EQ(A->GetCaption(), "Standard");

  // From here the bar's name and caption differ: "Tools" is taken as a name while no bar has it as
  // a caption. The next bar may therefore have the caption, but its derived name needs a number.
  A->Name = "Tools";
  TkdBar* C = Manager->Bars()->Add();
  C->SetCaption("Tools");
  EXPECT_EQ(C->Name, "Tools1") << "a caption equal to another bar's name";
  TkdBar* D = Manager->Bars()->Add();
  D->Name = "Tools2";
  TkdBar* E = Manager->Bars()->Add();
  // The number is appended to the whole caption, not counted up from its last digit: "Tools2" is
  // taken as a name, so the result is "Tools2" plus "1", that is "Tools21".
  E->SetCaption("Tools2");
  EXPECT_EQ(E->Name, "Tools21");
  // Tools, Tools1 and Tools2 are taken by now, so 3 is the first free number.
  EXPECT_EQ(Manager->Bars()->MakeUniqueBarName("Tools"), "Tools3");
}

TEST_F(ToolbarTest, OneMainMenuBar) {
  TkdBar* A = Bar("Menu");
  TkdBar* B = Bar("Other menu");
  // Becoming the main menu also turns on the whole row and wrapping. The bar takes its whole row
  // only while it has the role, as the checks after the handover to B show.
  A->SetIsMainMenu(true);
  EXPECT_EQ(Manager->GetMainMenuBar(), A);
  EXPECT_TRUE(A->GetWholeRow());
  EXPECT_TRUE(A->GetMultiLine());
  A->SetMultiLine(false);
  EXPECT_TRUE(A->GetMultiLine()) << "the main menu keeps wrapping";
  // A manager has one main menu at a time, so giving the role to B takes it from A without a call
  // on A.
  B->SetIsMainMenu(true);
  EXPECT_FALSE(A->GetIsMainMenu());
  EXPECT_FALSE(A->GetWholeRow());
  EXPECT_EQ(Manager->GetMainMenuBar(), B);
  EXPECT_FALSE(B->ShowsCloseButton());
  // Freeing the main menu bar must clear the manager's reference to it too, or GetMainMenuBar
  // would return a freed bar.
  TObject::Free(B);
  EXPECT_EQ(Manager->GetMainMenuBar(), nullptr);
}

TEST_F(ToolbarTest, SettersCorrectValues) {
  TkdBar* B = Bar("b");
  // Negative positions are raised to 0, so -3 becomes 0 and the -5 below does too. The 7 is in
  // range and stays.
  B->SetRow(-3);
  EXPECT_EQ(B->GetRow(), 0);
  B->SetDockedLeft(-5);
  B->SetDockedTop(7);
  EXPECT_EQ(B->GetDockedLeft(), 0);
  EXPECT_EQ(B->GetDockedTop(), 7);
  EXPECT_TRUE(B->CanMove());
  // NotDocking holds the styles the bar may not take. With all of them excluded there is nowhere
  // to move it.
  B->NotDocking = AllDockingStyles();
  EXPECT_FALSE(B->CanMove());
  // Having no border and taking the whole row is not enough to count as a status bar. The bar must
  // be docked at the bottom as well, which is why the answer changes only after SetDockingStyle.
  B->SetBorderStyle(bbsNone);
  B->SetWholeRow(true);
  EXPECT_FALSE(B->IsStatusBarLike());
  B->SetDockingStyle(dsBottom);
  EXPECT_TRUE(B->IsStatusBarLike());
  TBitmap Picture;
  Picture.SetSize(4, 4);
  B->SetBackgroundBitmap(&Picture);
  EXPECT_FALSE(B->GetBackgroundBitmap()->GetEmpty());
  B->SetBackgroundBitmap(nullptr);
  EXPECT_TRUE(B->GetBackgroundBitmap()->GetEmpty()) << "none removes the picture";
}

TEST_F(ToolbarTest, ShowingMakesAWindowAndHidingFreesIt) {
  std::vector<std::string> Log;
  // The handler reads GetVisible itself, so the log also proves that the event comes after the
  // state has changed.
  Manager->OnBarVisibleChange = TkdBarVisibleChangeEvent(
      [&](TkdBarManager*, TkdBar* B) { Log.push_back(B->GetCaption() + (B->GetVisible() ? ":shown" : ":hidden")); });
  TkdBar* B = Bar("Standard");
  TkdBarButton* Save = Button("Save");
  Link(B, Save);
  // Docking a hidden bar makes no window. The dock it will use is already known from the style, so
  // GetRealDockControl answers before there is a control.
  B->SetDockingStyle(dsTop);
  EXPECT_EQ(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetRealDockControl(), Manager->Bars()->GetDockControl(dsTop));
  // Taken before the bar is shown, so that the test can tell one window was made and, at the end,
  // that it was freed.
  const int32_t Windows = BarControlCount();
  B->SetVisible(true);
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(BarControlCount(), Windows + 1);
  EXPECT_EQ(B->GetControl()->GetDockingStyle(), dsTop);
  EXPECT_EQ(B->GetControl()->GetDockControl(), Manager->Bars()->GetDockControl(dsTop));
  EXPECT_EQ(B->GetControl()->GetBar(), B);
  EXPECT_NE(B->ItemLinks()->GetItem(0)->GetControl(), nullptr) << "a shown link has a view";

  // Moving a shown bar to another edge leaves it with a control docked there. It is not a change
  // of visibility: the log at the end holds one "shown" and one "hidden" only.
  B->SetDockingStyle(dsLeft);
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetControl()->GetDockingStyle(), dsLeft);
  B->SetVisible(false);
  EXPECT_EQ(B->GetControl(), nullptr);
  // The views of the links go together with the window, while the links themselves stay with the
  // bar.
  EXPECT_EQ(B->ItemLinks()->GetItem(0)->GetControl(), nullptr);
  EXPECT_EQ(BarControlCount(), Windows);
  EXPECT_EQ(Log, (std::vector<std::string>{"Standard:shown", "Standard:hidden"}));
}

// A held dock only remembers that its bars are to be lined up and does it once, at the
// last release; unlocking the manager, which holds the docks while it makes every docked
// bar's views again, leaves them lined up and released.
TEST_F(ToolbarTest, AHeldDockLinesItsBarsUpOnceAtTheRelease) {
  TkdBar* First = Bar("First");
  Link(First, Button("A"));
  First->SetDockingStyle(dsTop);
  First->SetVisible(true);
  klv::platform::test::PumpMessages();
  TkdDockControl* Dock = Manager->Bars()->GetDockControl(dsTop);
  TkdBarControl* Control = First->GetControl();
  ASSERT_NE(Control, nullptr);
  // The width with one button. Each later width is compared with an earlier one, so the test
  // depends on no font or pixel size.
  const int32_t Short = Control->GetWidth();

  // With the manager locked, adding the second button does not yet widen the bar. What happens to
  // the width next is then due to the dock's hold and release alone.
  Manager->SetLockUpdate(true);
  Link(First, Button("Bb"));
  // Holds are counted. After two of them the first release still leaves the dock held, and only
  // the second one does the waiting work.
  Dock->HoldRealign();
  Dock->HoldRealign();
  Dock->Realign();
  EXPECT_EQ(Control->GetWidth(), Short) << "held: nothing moves";
  Dock->ReleaseRealign();
  EXPECT_EQ(Control->GetWidth(), Short) << "still held once";
  Dock->ReleaseRealign();
  EXPECT_GT(Control->GetWidth(), Short) << "lined up at the last release";
  const int32_t Long = Control->GetWidth();
  Dock->ReleaseRealign();  // one release too many changes nothing
  EXPECT_EQ(Control->GetWidth(), Long);

  Manager->SetLockUpdate(false);
  // Unlocking makes the bar's views again but keeps its window, so the pointer taken at the start
  // may still be used below.
  ASSERT_EQ(First->GetControl(), Control);
  const int32_t Unlocked = Control->GetWidth();
  // If the unlock had left work undone, this call would change the width.
  Dock->Realign();
  EXPECT_EQ(Control->GetWidth(), Unlocked) << "the unlock left the dock lined up";
  // And holds it no longer: a hold and release of its own lines it up at once.
  Link(First, Button("Cc"));
  Dock->HoldRealign();
  Dock->Realign();
  Dock->ReleaseRealign();
  EXPECT_GT(Control->GetWidth(), Unlocked);
}

TEST_F(ToolbarTest, DockingStyleEvents) {
  int Changes = 0;
  Manager->OnBarDockingStyleChange = TkdBarEvent([&](TkdBarManager*, TkdBar*) { ++Changes; });
  std::vector<std::string> Added, Deleted;
  Manager->OnBarAdd = TkdBarEvent([&](TkdBarManager*, TkdBar* B) { Added.push_back(B->GetCaption()); });
  Manager->OnBarDelete = TkdBarEvent([&](TkdBarManager*, TkdBar* B) { Deleted.push_back(B->GetCaption()); });
  TkdBar* B = Bar("b");
  B->SetDockingStyle(dsTop);
  // Setting the style the bar already has is no change and must raise no event, so the counter
  // stays at 1.
  B->SetDockingStyle(dsTop);
  EXPECT_EQ(Changes, 1);
  // The manager's own edge docks are stated by the docking style alone. Given as the dock control,
  // such a dock is dropped, and only dsRight remains.
  B->SetDockingStyleAndControl(dsRight, Manager->Bars()->GetDockControl(dsRight));
  EXPECT_EQ(B->GetDockingStyle(), dsRight) << "an edge dock counts as none";
  EXPECT_EQ(B->GetDockControl(), nullptr);
  TObject::Free(B);
  EXPECT_EQ(Added, (std::vector<std::string>{""})) << "the bar is announced before it has a caption";
  EXPECT_EQ(Deleted, (std::vector<std::string>{"b"}));
}

TEST_F(ToolbarTest, PlacedDockSites) {
  // A placed dock site is told its manager and is also added to the manager's list. The foreign
  // one below belongs to a second manager on another form.
  auto* Dock = new TkdBarDockControl(Form.get());
  Dock->SetBarManager(Manager);
  Manager->AddDockControl(Dock);
  auto OtherForm = PlainForm();
  auto* Other = new TkdBarManager(OtherForm.get());
  auto* Foreign = new TkdBarDockControl(OtherForm.get());
  Foreign->SetBarManager(Other);

  TkdBar* B = Bar("b");
  B->SetDockControl(Foreign);
  EXPECT_EQ(B->GetDockControl(), nullptr) << "a dock site of another manager is ignored";
  B->SetDockControl(Dock);
  EXPECT_EQ(B->GetDockControl(), Dock);
  EXPECT_EQ(B->GetRealDockControl(), Dock);
  // The bar now refers to the site twice, as the dock control it is set to and as the one it was
  // last docked at. Freeing the site must clear both, or one would point to freed memory.
  B->SetDockedDockControl(Dock);
  TObject::Free(Dock);
  EXPECT_EQ(B->GetDockControl(), nullptr) << "a removed dock site is forgotten";
  EXPECT_EQ(B->GetDockedDockControl(), nullptr);
  // The count shows that the manager has dropped the freed site from its list too.
  EXPECT_EQ(Manager->GetDockControlCount(), 4);
}

TEST_F(ToolbarTest, FontsFollowTheManagerUnlessOwn) {
  TkdBar* A = Bar("a");
  TkdBar* B = Bar("b");
  EXPECT_FALSE(A->GetUseOwnFont());
  // The change is made on the font object, not through a setter of the bar, and still marks the
  // font as the bar's own. From then on changes of the manager's font pass this bar by.
  B->GetFont()->SetName("DejaVu Serif");
  EXPECT_TRUE(B->GetUseOwnFont()) << "changing a bar's font makes it its own";
  EXPECT_NE(B->GetOwnFontHandle(), nullptr);
  Manager->GetFont()->SetName("DejaVu Sans Mono");
  EXPECT_EQ(A->GetFont()->GetName(), "DejaVu Sans Mono");
  EXPECT_FALSE(A->GetUseOwnFont());
  EXPECT_EQ(B->GetFont()->GetName(), "DejaVu Serif");
  // Giving up its own font, the bar takes the manager's font as it is now, DejaVu Sans Mono,
  // although that was set while the bar did not follow. Its own font handle goes as well.
  B->SetUseOwnFont(false);
  EXPECT_EQ(B->GetFont()->GetName(), "DejaVu Sans Mono");
  EXPECT_EQ(B->GetOwnFontHandle(), nullptr);
}

TEST_F(ToolbarTest, FormBuiltInTheLoadingBracket) {
  // As when a description is read: the components are made and set while the manager
  // loads; visibility and docking take effect when loading ends.
  auto* Dock = new TkdBarDockControl(Form.get());
  Dock->SetBarManager(Manager);
  Manager->AddDockControl(Dock);
  Manager->BeginLoading();
  TkdBar* Standard = Manager->Bars()->Add();
  Standard->SetCaption("Standard");
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);
  TkdBar* Placed = Manager->Bars()->Add();
  Placed->SetCaption("Placed");
  Placed->SetDockControl(Dock);
  // This bar is given both a dock control and a docking style, to see which of them counts when
  // loading ends. The dock control does, whatever the style set after it.
  Placed->SetDockingStyle(dsLeft);
  Placed->SetVisible(true);
  TkdBarButton* Save = Button("Save");
  TkdBarButton* Hidden = Button("Hidden");
  Hidden->SetVisible(ivNever);
  Link(Standard, Save);
  TkdBarItemLink* Off = Link(Standard, Hidden);
  TkdBarItemLink* OffLink = Link(Standard, Button("Unlisted"));
  OffLink->SetVisible(false);
  // Values read for a link wait in the Loaded fields until loading ends. The 3 set below then
  // turns up in UseCount.
  OffLink->LoadedRecentIndex = 0;
  OffLink->LoadedUseCount = 3;

  // Until Loaded is called the getters still return the defaults, although the setters have run.
  // Code that runs inside the bracket cannot read back what it has just set.
  EXPECT_EQ(Standard->Name, "") << "names are not derived while loading";
  EXPECT_FALSE(Standard->GetVisible());
  EXPECT_EQ(Standard->GetDockingStyle(), dsNone);
  EXPECT_EQ(Hidden->GetVisible(), ivAlways);
  EXPECT_TRUE(OffLink->GetVisible());
  EXPECT_EQ(Standard->GetControl(), nullptr);

  Manager->Loaded();
  EXPECT_TRUE(Standard->GetVisible());
  EXPECT_EQ(Standard->GetDockingStyle(), dsTop);
  ASSERT_NE(Standard->GetControl(), nullptr);
  EXPECT_EQ(Standard->GetControl()->GetDockingStyle(), dsTop);
  EXPECT_EQ(Placed->GetDockControl(), Dock) << "a dock control wins over the docking style";
  EXPECT_EQ(Placed->GetRealDockControl(), Dock);
  EXPECT_EQ(Hidden->GetVisible(), ivNever);
  // An item that is never visible takes its link out of the available ones, which the index -1
  // shows.
  EXPECT_EQ(Off->GetAvailableIndex(), -1);
  EXPECT_FALSE(OffLink->GetVisible());
  EXPECT_EQ(OffLink->UseCount, 3);
  // One of three links is shown: Save. The second has an item that is never visible, and the third
  // is itself set invisible.
  EXPECT_EQ(Standard->ItemLinks()->GetShownItemCount(), 1);
  EXPECT_TRUE(Standard->CanReset()) << "bars made inside the bracket count as read from a description";
}

// The form's toolbar as its code builds it: the design a reset goes back to.
TkdBar* BuildStandardBar(TForm* F, TkdBarManager* M) {
  // The form under test and the copy made for a reset are both built here, so the two agree in
  // captions, item names and order of links.
  TkdBar* B = M->Bars()->Add();
  B->SetCaption("Standard");
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  for (const char* N : {"Save", "Cut", "Copy", "Paste"}) {
    auto* Item = new TkdBarButton(F);
    Item->SetCaption(N);
    // A reset puts this form's own items into the links it restores, although the design copy has
    // items of its own. The names are what the two sets have in common.
    Item->SetName(std::string(N) + "Button");
    B->ItemLinks()->Add()->SetItem(Item);
  }
  // The separator before Copy and the user caption of Cut belong to the links and not to the
  // items, so a reset has to bring them back with the links.
  B->ItemLinks()->GetItem(2)->SetBeginGroup(true);
  B->ItemLinks()->GetItem(1)->SetUserCaption("Cu&t it");
  return B;
}

TEST_F(ToolbarTest, ResetReturnsToTheDesignTheFormIsBuiltWith) {
  Manager->SetName("BarManager");
  Manager->BeginLoading();
  TkdBar* B = BuildStandardBar(Form.get(), Manager);
  Manager->Loaded();
  ASSERT_TRUE(B->CanReset());
  auto Names = [&] {
    std::string S;
    for (int32_t I = 0; I < B->ItemLinks()->GetCount(); ++I) {
      const TkdBarItemLink* L = B->ItemLinks()->GetItem(I);
      S += (L->GetStoredBeginGroup() ? "|" : "") + L->GetItem()->GetName() + " ";
    }
    return S;
  };
  EXPECT_EQ(Names(), "SaveButton CutButton |CopyButton PasteButton ");
  // The user's changes: links removed, moved and added, a separator taken away, the bar
  // floated and renamed.
  TObject::Free(B->ItemLinks()->GetItem(0));
  // The Save link is gone, so the rest have moved up: link 0 is now Cut and link 1 is Copy, the
  // one with the separator.
  B->ItemLinks()->GetItem(1)->SetBeginGroup(false);
  B->ItemLinks()->GetItem(0)->SetUserCaption("");
  Link(B, Button("Extra"));
  B->SetDockingStyle(dsNone);
  B->SetCaption("Mine");
  TObject::Free(Manager->ItemByName("PasteButton"));  // an item freed since: its link cannot come back
  // Cut, Copy and the added button are left. Only the link of Save was freed, so its item can be
  // linked again, while the Paste item itself no longer exists.
  const std::string Changed = Names();

  // Without a builder for the form's class there is no design to go back to.
  B->Reset();
  EXPECT_EQ(Names(), Changed);

  int Built = 0;
  // The builder is registered under the form's class name and returns a whole new form. The reset
  // reads the design from that form and frees it, so the builder must give up ownership; the copy
  // is therefore made without an owner.
  RegisterBarDesignBuilder(Form->ClassName(), [&]() -> TCustomForm* {
    ++Built;
    // The flag is set only while a copy is being built. It is checked again after the reset, where
    // it must be off.
    EXPECT_TRUE(BuildingBarDesignCopy());
    TForm* Copy = new TForm(nullptr);
    auto* M = new TkdBarManager(Copy);
    M->SetName("BarManager");
    M->StoreInRegistry = true;
    M->BeginLoading();
    BuildStandardBar(Copy, M);
    M->Loaded();
    return Copy;
  });
  // The registration would outlive the test, and the builder refers to a local variable of it. The
  // scope exit also removes it when an ASSERT leaves the test early.
  TScopeExit Unregister([&] { UnregisterBarDesignBuilder(Form->ClassName()); });
  std::string Events;
  Manager->OnBarBeforeReset =
      TkdBarEvent([&](TkdBarManager*, TkdBar* Bar) { Events += "before:" + Bar->GetCaption() + " "; });
  Manager->OnBarAfterReset = TkdBarEvent([&](TkdBarManager*, TkdBar* Bar) { Events += "after:" + Bar->GetCaption(); });
  const int32_t FormsBefore = Screen->GetFormCount();

  B->Reset();
  EXPECT_EQ(Built, 1);
  EXPECT_EQ(Screen->GetFormCount(), FormsBefore) << "the copy is freed";
  EXPECT_FALSE(BuildingBarDesignCopy());
  // Both events see the caption "Mine", because a reset without UseFullReset leaves the bar's own
  // settings alone.
  EXPECT_EQ(Events, "before:Mine after:Mine");
  // Save is back, the added button is gone and the separator is before Copy again. Paste is
  // skipped, since this form no longer has an item of that name.
  EXPECT_EQ(Names(), "SaveButton CutButton |CopyButton ");
  EXPECT_EQ(B->ItemLinks()->GetItem(1)->GetCaption(), "Cu&t it");
  EXPECT_EQ(B->ItemLinks()->GetItem(1)->GetItem(), Manager->ItemByName("CutButton")) << "this form's own items";
  EXPECT_EQ(B->GetDockingStyle(), dsNone) << "without UseFullReset only the links go back";
  EXPECT_EQ(B->GetCaption(), "Mine");

  // With this set, a reset also restores the bar's own settings: the caption, the docking style
  // and the visibility.
  Manager->UseFullReset = true;
  // Removes the Save link once more, so that the full reset has a link to put back as well as
  // settings.
  TObject::Free(B->ItemLinks()->GetItem(0));
  B->Reset();
  EXPECT_EQ(Names(), "SaveButton CutButton |CopyButton ");
  EXPECT_EQ(B->GetDockingStyle(), dsTop);
  EXPECT_EQ(B->GetCaption(), "Standard");
  EXPECT_TRUE(B->GetVisible());
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetControl()->GetDockingStyle(), dsTop);
  EXPECT_FALSE(Manager->GetLockUpdate()) << "the redraw lock is released";

  // A bar the design does not have stays as it is.
  TkdBar* Later = Bar("Later");
  Link(Later, Button("Open"));
  // A builder is registered for the form this time, but the design it builds has no bar "Later",
  // so the bar keeps its link.
  Later->Reset();
  EXPECT_EQ(Later->ItemLinks()->GetCount(), 1);
}

// A bar with the menu File > (New, Recent > (One, Two)).
TkdBar* BuildMenuBar(TCustomForm* F, TkdBarManager* M) {
  TkdBar* B = M->Bars()->Add();
  B->SetCaption("Menu");
  auto Button = [&](const char* Name) {
    auto* Item = new TkdBarButton(F);
    Item->SetName(Name);
    Item->SetCaption(Name);
    return Item;
  };
  // Each item belongs to the form, however deep it is in the menu; the nesting is in the links
  // only. Entries are made before the sub-item that lists them, so Recent is complete when File
  // links to it.
  auto Sub = [&](const char* Name, std::initializer_list<TkdBarItem*> Entries) {
    auto* S = new TkdBarSubItem(F);
    S->SetName(Name);
    S->SetCaption(Name);
    for (TkdBarItem* E : Entries) S->ItemLinks()->Add()->SetItem(E);
    return S;
  };
  B->ItemLinks()->Add()->SetItem(Sub("File", {Button("New"), Sub("Recent", {Button("One"), Button("Two")})}));
  return B;
}

TEST_F(ToolbarTest, ResetPutsBackTheMenusOfTheBarsSubItemsAtEveryDepth) {
  Manager->SetName("BarManager");
  Manager->BeginLoading();
  TkdBar* B = BuildMenuBar(Form.get(), Manager);
  Manager->Loaded();
  auto* File = dynamic_cast<TkdBarSubItem*>(Manager->ItemByName("File"));
  auto* Recent = dynamic_cast<TkdBarSubItem*>(Manager->ItemByName("Recent"));
  ASSERT_NE(File, nullptr);
  ASSERT_NE(Recent, nullptr);
  auto Names = [](TkdBarItemLinks* Links) {
    std::string S;
    for (int32_t I = 0; I < Links->GetCount(); ++I) S += (I ? " " : "") + Links->GetItem(I)->GetItem()->GetName();
    return S;
  };
  // Takes New out of File and Two out of Recent, so that there is something to restore on both
  // levels of the menu.
  TObject::Free(File->ItemLinks()->GetItem(0));
  TObject::Free(Recent->ItemLinks()->GetItem(1));
  // Raises the use count of One. The count is kept to show later that the reset puts back the
  // design's lower count and does not keep the user's.
  Recent->ItemLinks()->GetItem(0)->BringToFront(true);
  const int32_t Counted = Recent->ItemLinks()->GetItem(0)->UseCount;
  ASSERT_EQ(Names(File->ItemLinks()), "Recent");
  RegisterBarDesignBuilder(Form->ClassName(), []() -> TCustomForm* {
    TForm* Copy = new TForm(nullptr);
    auto* M = new TkdBarManager(Copy);
    M->SetName("BarManager");
    M->BeginLoading();
    BuildMenuBar(Copy, M);
    M->Loaded();
    return Copy;
  });
  // Takes the builder away however the test ends, so that later tests with the same form class
  // find no design.
  TScopeExit Unregister([&] { UnregisterBarDesignBuilder(Form->ClassName()); });
  B->Reset();
  EXPECT_EQ(Names(File->ItemLinks()), "New Recent");
  EXPECT_EQ(Names(Recent->ItemLinks()), "One Two") << "the menu of a sub-item in the bar's menu";
  EXPECT_EQ(Recent->ItemLinks()->GetItem(1)->GetItem(), Manager->ItemByName("Two")) << "this form's own items";
  EXPECT_LT(Recent->ItemLinks()->GetItem(0)->UseCount, Counted) << "with the design's usage";
}

TEST_F(ToolbarTest, ConfirmResetAsksWithTheCaption) {
  namespace pt = klv::platform::test;
  // The answering function captures nothing, so the text it receives has to go to a static
  // variable.
  static std::string Asked;
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    // The question is answered with Cancel, so ConfirmReset must return false.
    Asked = Text;
    return IDCANCEL;
  });
  TkdBar* B = Bar("Standard");
  EXPECT_FALSE(B->ConfirmReset());
  EXPECT_EQ(Asked, "Are you sure you want to reset the changes made to the 'Standard' toolbar?");
}

}  // namespace

namespace {

namespace pt = klv::platform::test;

// Drags a bar with the steps run from inside the drag loop.
struct DragScript {
  // DragBar runs a loop of its own and returns only when the drag is over, so the mouse moves and
  // the checks during a drag must come from inside that loop. Each step runs in its turn, after
  // the input of the step before has been handled.
  static void Run(TkdBars* Bars, TkdBarControl* W, std::vector<std::function<void()>> Script) {
    klv::bars::testutil::LoopScript::Run([&] { Bars->DragBar(W); }, std::move(Script));
  }
};

class DragTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    // The form covers 100 to 500 across and 100 to 400 down on the screen, so both fixed points,
    // (300, 250) and (300, 110), lie on it.
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    B = Bar("Standard");
    Link(B, Button("Save"));
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    klv::classlib::testutil::Pump();
    ASSERT_NE(B->GetControl(), nullptr);
    // A drag starts where the mouse is: over the bar's grip, not where the last test left it
    // (a first move to that same place would move nothing).
    RECT R{};
    GetWindowRect(B->GetControl()->GetHandle(), &R);
    // Two pixels in from the left edge and halfway down the bar.
    pt::MouseMove(R.left + 2, (R.top + R.bottom) / 2);
    klv::classlib::testutil::Pump();
  }
  void Float() {
    B->SetDockingStyle(dsNone);
    klv::classlib::testutil::Pump();
  }
  TkdBar* B = nullptr;
  // Inside the form's client area, away from every dock; over the top dock.
  const POINT Away{300, 250}, OverTop{300, 110};
};

TEST_F(DragTest, DraggingOffTheDocksFloatsTheBar) {
  // Starts with the value that is not expected, so the check also fails if the second step never
  // runs. That step reads the style before the button is released, which shows that the bar floats
  // during the drag already.
  TkdBarDockingStyle During = dsTop;
  DragScript::Run(Manager->Bars(), B->GetControl(),
                  {[&] { pt::MouseMove(Away.x, Away.y); },
                   [&] {
                     During = B->GetDockingStyle();
                     pt::MouseUp(Away.x, Away.y);
                   }});
  EXPECT_EQ(During, dsNone);
  EXPECT_EQ(B->GetDockingStyle(), dsNone);
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetControl()->GetDockingStyle(), dsNone);
  EXPECT_FALSE(Manager->Bars()->IsDragging());
  // The drag holds the mouse capture. If it were kept after the end, later mouse input would still
  // go to the bar.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragTest, AFloatingBarDocksAfterTheDelay) {
  Float();
  Manager->SetWaitForDockingTime(60000);  // on the test clock, whatever the machine's speed
  // Both start as the opposite of what is expected, so a step that is not reached cannot pass for
  // a result.
  TkdBarDockingStyle Before = dsTop, After = dsNone;
  DragScript::Run(Manager->Bars(), B->GetControl(),
                  {[&] { pt::MouseMove(OverTop.x, OverTop.y); },
                   [&] {
                     Before = B->GetDockingStyle();
                     // The clock is moved on only after the style has been read. The empty step
                     // that follows gives the loop a turn to notice that the delay is over, before
                     // the last step reads the style again.
                     pt::AdvanceClock(60000);
                   },
                   [&] {},
                   [&] {
                     After = B->GetDockingStyle();
                     pt::MouseUp(OverTop.x, OverTop.y);
                   }});
  EXPECT_EQ(Before, dsNone) << "a floating bar waits over the dock";
  EXPECT_EQ(After, dsTop) << "and docks once the delay has passed";
  EXPECT_EQ(B->GetDockingStyle(), dsTop);
}

TEST_F(DragTest, CtrlKeepsTheBarFloating) {
  Float();
  // With no delay the bar would dock as soon as it is over the top dock, so only the Ctrl key can
  // be what keeps it floating.
  Manager->SetWaitForDockingTime(0);
  TkdBarDockingStyle During = dsTop;
  DragScript::Run(Manager->Bars(), B->GetControl(),
                  {[&] {
                     // The key goes down before the move, since the first move over the dock would
                     // otherwise dock the bar. It is let go after the mouse button, so it is still
                     // held when the drag ends.
                     pt::KeyDown(VK_CONTROL);
                     pt::MouseMove(OverTop.x, OverTop.y);
                   },
                   [&] { pt::AdvanceClock(1000); },
                   [&] {
                     During = B->GetDockingStyle();
                     pt::MouseUp(OverTop.x, OverTop.y);
                     pt::KeyUp(VK_CONTROL);
                   }});
  EXPECT_EQ(During, dsNone);
  EXPECT_EQ(B->GetDockingStyle(), dsNone);
}

TEST_F(DragTest, ADockedBarGrabbedNearItsRowsEdgeStaysInItsRow) {
  TkdDockControl* Top = Manager->Bars()->GetDockControl(dsTop);
  TkdBar* Other = Bar("Other");
  Link(Other, Button("Open"));
  Other->SetDockingStyle(dsNone);
  Other->SetVisible(true);
  klv::classlib::testutil::Pump();
  POINT Origin{0, 0};
  ClientToScreen(Top->GetHandle(), &Origin);
  // Drops the second bar 250 pixels along the dock and 5 below its top edge, which puts it in the
  // first row beside the bar that is there. The corner of the dock is converted to the screen
  // first, as the drop point is a screen position.
  Manager->Bars()->DockBarAt(Other->GetControl(), dsTop, Top, POINT{Origin.x + 250, Origin.y + 5});
  klv::classlib::testutil::Pump();
  ASSERT_EQ(Top->GetRowCount(), 1) << "both bars share the first row";
  RECT WR{};
  GetWindowRect(B->GetControl()->GetHandle(), &WR);
  // Grabbed 2 pixels above the row's bottom edge (inside the strip that, for a bar dropped
  // there, means a new row) and moved one pixel along the row.
  const POINT Grab{WR.left + 3, WR.bottom - 2};
  pt::MouseMove(Grab.x, Grab.y);
  klv::classlib::testutil::Pump();  // a drag starts where the message that began it was
  // A move of one pixel along the row must not be taken for a drop on the row's edge, which would
  // give the bar a second row of its own.
  DragScript::Run(Manager->Bars(), B->GetControl(),
                  {[&] { pt::MouseMove(Grab.x + 1, Grab.y); }, [&] { pt::MouseUp(Grab.x + 1, Grab.y); }});
  EXPECT_EQ(Top->GetRowCount(), 1) << "the bar stays in its row";
  EXPECT_EQ(B->GetDockingStyle(), dsTop);
  EXPECT_EQ(B->GetRow(), 0);
}

TEST_F(DragTest, APressMovesAndReleaseAllWaitingWhenThePressIsHandledStillDragTheBar) {
  // A busy machine: the whole drag is in the queue before the press is handled, so the mouse
  // is already where the drag ends. The drag follows the messages, not the mouse's place now.
  RECT R{};
  GetWindowRect(B->GetControl()->GetHandle(), &R);
  const POINT Grip{R.left + 2, (R.top + R.bottom) / 2};
  // This drag is not started by calling DragBar: the press goes to the bar's window, and handling
  // it begins the drag. The moves and the release are then taken from the queue while that press
  // is still being handled.
  pt::MouseDown(Grip.x, Grip.y);
  pt::MouseMove(Grip.x + 10, Grip.y + 20);
  pt::MouseMove(Away.x, Away.y);
  pt::MouseUp(Away.x, Away.y);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(B->GetDockingStyle(), dsNone) << "dragged off the docks, the bar floats";
  ASSERT_NE(B->GetControl(), nullptr);
  RECT F{};
  GetWindowRect(B->GetControl()->GetHandle(), &F);
  // The bar must end up under the point of the release message, which shows that the last move in
  // the queue was followed too.
  EXPECT_TRUE(PtInRect(&F, Away)) << "it floats under the place of the release";
  EXPECT_FALSE(Manager->Bars()->IsDragging());
}

TEST_F(DragTest, EscLeavesTheBarWhereItIs) {
  // The move has already floated the bar when Esc arrives. Esc ends the drag and the capture but
  // does not put the bar back in its dock.
  DragScript::Run(Manager->Bars(), B->GetControl(),
                  {[&] { pt::MouseMove(Away.x, Away.y); }, [&] { pt::KeyDown(VK_ESCAPE); }});
  // Let the key go: held down, it would end the next test's drag at once.
  pt::KeyUp(VK_ESCAPE);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(B->GetDockingStyle(), dsNone) << "the last move stands";
  EXPECT_FALSE(Manager->Bars()->IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
