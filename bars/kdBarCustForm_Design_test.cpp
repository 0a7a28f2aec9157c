// The Customize dialog at design time, under a test designer: the two design pages,
// categories, the order and deletion of commands, and item groups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarCustTestUtil.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarCustFormEditors.h"
#include "bars/kdBarQuickCustomizing.h"
#include "classlib/Menus.h"
#include "lookandfeel/kcPC.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::LoopScript;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

// A form in the designer's state.
class TDesignedForm : public TForm {
 public:
  // The designing flag is added to the state the base constructor left, so the other state bits
  // stay as they were. It is in place before the fixture creates a manager and commands owned by
  // this form.
  TDesignedForm() : TForm(nullptr) { SetComponentState(GetComponentState() + csDesigning); }
};

// Deletes what it is asked to, unless told to refuse; counts its notices.
class TDeletingDesigner : public TkdBarDesigner {
 public:
  void SelectObject(TPersistent* Object) override { Selected = Object; }
  // A refusal leaves the command alive. On true the command has already been freed, so the caller
  // must not touch the pointer again.
  bool DeleteItem(TkdBarItem* Item) override {
    if (Refuse) return false;
    TObject::Free(Item);
    return true;
  }
  // One counter serves all base names and is raised before use: on a fresh designer "kdBarButton"
  // gives "kdBarButton1", and the next call ends in 2 whatever its base. Names already on the form
  // are not looked at.
  std::string UniqueName(const std::string& BaseName) override { return BaseName + std::to_string(++Names); }
  void EditItem(TkdBarItem* Item) override { Edited = Item; }
  void Modified() override { ++Modifications; }
  TPersistent* Selected = nullptr;
  TkdBarItem* Edited = nullptr;
  bool Refuse = false;
  int Names = 0, Modifications = 0;
};

// At namespace scope because the message box hook is a plain function and cannot capture the
// fixture. It keeps its text from one test to the next, so check it only after an action that
// should raise a box.
std::string gDesignBoxText;
// Agrees to each box, so the deletions in these tests go through. The box's title and flags are
// ignored.
int AnswerDesignBox(const char* Text, const char*, UINT) {
  gDesignBoxText = Text;
  return IDOK;
}

// A designed form with one manager and two categories, Default at 0 and File at 1. Open, Save and
// Print are in File, Undo is in Default. Customizing is already on when a test body starts, so D
// is the open dialog.
class CustomizeDesignTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    // The designer is registered before the form and manager exist, so they are created with it
    // already in place.
    SetBarDesigner(&Designer);
    pt::SetMessageBoxAnswer(&AnswerDesignBox);
    Form.reset(new TDesignedForm());
    Form->SetBounds(20, 20, 400, 300);
    Form->Show();
    Manager = new TkdBarManager(Form.get());
    Manager->Categories()->Add("File");
    // The order of creation is the manager's order, and tests rely on it: GetItem(0) is Open. Undo
    // comes last although its category comes first, which lets the tests tell manager order (Open
    // Save Print Undo) from category order (Undo Open Save Print).
    for (const char* N : {"Open", "Save", "Print"}) Command(N, 1);
    Command("Undo", 0);
    Manager->SetCustomizing(true);
    Pump();
    // Null if no dialog came up, so the tests that use D assert it first.
    D = CustomizingForm();
  }
  // The order matters: customizing ends while the manager still lives, then the form goes with the
  // manager and commands it owns, and only then is the designer withdrawn. Manager and D dangle
  // after the reset.
  void TearDown() override {
    if (Manager->IsCustomizing()) Manager->SetCustomizing(false);
    Form.reset();
    SetBarDesigner(nullptr);
    ControlTest::TearDown();
  }
  // The form owns the command and frees it. Name and caption are the same text, so a list reads
  // alike whichever it shows, and the command can be found by name.
  TkdBarButton* Command(const std::string& Name, int32_t Category) {
    auto* B = new TkdBarButton(Form.get());
    B->SetName(Name);
    B->SetCaption(Name);
    B->SetCategory(Category);
    return B;
  }
  // Joins the rows with single spaces; an empty list gives an empty string.
  static std::string Texts(TListBox* L) {
    std::string S;
    for (int32_t I = 0; I < L->GetItems()->GetCount(); ++I) S += std::string(I ? " " : "") + L->GetItems()->Get(I);
    return S;
  }
  // Setting the index moves only the selection here; the explicit SelectCategory call makes the
  // dialog act on it, so the tests do not depend on the list raising an event for a change made in
  // code.
  void ShowCategory(int32_t Row) {
    D->LBCategories->SetItemIndex(Row);
    D->SelectCategory(Row);
  }
  // Body should open a modal dialog of type T, and Act gets that dialog. The modal call returns
  // only once the dialog closes, so Act has to end by closing it.
  template <class T>
  void Answer(const std::function<void()>& Body, std::function<void(T*)> Act) {
    klv::bars::testutil::AnswerModal<T>(Body, std::move(Act));
  }
  TDeletingDesigner Designer;
  TOwned<TForm> Form;
  TkdBarManager* Manager = nullptr;
  TkdBarCustomizingForm* D = nullptr;
};

TEST_F(CustomizeDesignTest, TheDesignPagesAreThereOnlyInTheDesigner) {
  ASSERT_NE(D, nullptr);
  std::string Tabs;
  for (int32_t I = 0; I < D->Pages->GetPageCount(); ++I) Tabs += D->Pages->GetPage(I)->GetCaption() + "|";
  // The blanks belong to the captions. The first three pages are those of the running program; the
  // two design pages follow them.
  EXPECT_EQ(Tabs, " Toolbars | Commands | Options | All commands | Groups |");
  EXPECT_FALSE(D->BReset->GetVisible()) << "no reset in the designer";
  // The All commands page lists every command with its name, caption and shortcut.
  EXPECT_EQ(Texts(D->LBAllCommands), "Open Save Print Undo");
  EXPECT_GT(D->AllCommandsColumns[1], D->AllCommandsColumns[0]);
}

TEST_F(CustomizeDesignTest, CategoriesAreAddedInsertedRenamedAndDeleted) {
  ASSERT_NE(D, nullptr);
  // Makes an answer for the name dialog: fill in the text, then press OK. Only the pointer is
  // captured, which is enough for string literals.
  auto Name = [](const char* Text) {
    return [Text](TkdBarNameEd* N) {
      N->Edit->SetText(Text);
      N->BOK->Click();
    };
  };
  std::string Caption;
  Answer<TkdBarNameEd>([&] { D->CategoryAdd(false); },
                       [&](TkdBarNameEd* N) {
                         // Copied while the dialog is up, because the checks run after the modal
                         // call has ended.
                         Caption = N->GetCaption() + "/" + N->Label->GetCaption();
                         Name("Tools")(N);
                       });
  EXPECT_EQ(Caption, "Add Category/&Category name:");
  ShowCategory(1);
  // True inserts at the selected row instead of appending: with row 1 chosen, "Default File Tools"
  // becomes "Default Edit File Tools".
  Answer<TkdBarNameEd>([&] { D->CategoryAdd(true); }, Name("Edit"));
  EXPECT_EQ(Texts(D->LBCategories), "Default Edit File Tools");
  // Item 0 is Open. Its category File moved from index 1 to 2, and the number stored in the
  // command has to follow or Open would land in Edit.
  EXPECT_EQ(Manager->GetItem(0)->GetCategory(), 2) << "the commands of later categories moved along";
  ShowCategory(3);
  Answer<TkdBarNameEd>([&] { D->CategoryRename(); }, Name("Extras"));
  EXPECT_EQ(Manager->Categories()->Get(3), "Extras");
  // Row 1 is the newly inserted Edit, which holds no commands; the box is answered with OK.
  ShowCategory(1);
  D->CategoryDelete();
  EXPECT_EQ(gDesignBoxText, "Are you sure you want to delete the 'Edit' category?");
  EXPECT_EQ(Texts(D->LBCategories), "Default File Extras");
  EXPECT_GT(Designer.Modifications, 0);
}

TEST_F(CustomizeDesignTest, CommandsSwapPlacesWithCtrlArrowsAndTheDesignerDeletesThem) {
  ASSERT_NE(D, nullptr);
  // The Commands page has to be showing before its list can take the focus and the key presses
  // below.
  D->ShowPage(1);
  ShowCategory(1);
  EXPECT_EQ(Texts(D->LBCommands), "Open Save Print");
  D->LBCommands->SetItemIndex(0);
  D->LBCommands->SetFocus();
  // Ctrl is held as a separate press, so that it is down when the arrow key arrives. Row 0 then
  // swaps with row 1.
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_DOWN);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Texts(D->LBCommands), "Save Open Print");
  EXPECT_EQ(Manager->GetItem(0)->GetName(), "Save") << "the manager's order changed";
  EXPECT_EQ(D->LBCommands->GetItemIndex(), 1) << "the moved command stays selected";

  // The refusal must leave both the command and the selection alone: the second Delete goes to the
  // same row without choosing it again, and takes Open.
  Designer.Refuse = true;
  pt::KeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(Texts(D->LBCommands), "Save Open Print") << "refused: the list is read again";
  Designer.Refuse = false;
  pt::KeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(Texts(D->LBCommands), "Save Print");
  // The command itself is gone, not just its row.
  EXPECT_EQ(Manager->ItemByName("Open"), nullptr);
  // Clears Save and Print, the rest of File. Undo is in Default and survives.
  D->CommandsClear();
  EXPECT_EQ(gDesignBoxText, "Are you sure you want to delete all commands in the 'File' category?");
  EXPECT_EQ(Texts(D->LBCommands), "");
  EXPECT_EQ(Texts(D->LBAllCommands), "Undo");
}

TEST_F(CustomizeDesignTest, GroupsTakeChosenCommandsAndMoveThem) {
  ASSERT_NE(D, nullptr);
  D->GroupAdd();
  D->GroupAdd();
  EXPECT_EQ(Texts(D->LBGroups), "kdBarGroup1 kdBarGroup2");
  EXPECT_EQ(D->LBGroups->GetItemIndex(), 1) << "the new group is selected";
  // Row 1 of two is selected, so up is the only way to go.
  EXPECT_TRUE(D->BMoveUp->GetEnabled());
  EXPECT_FALSE(D->BMoveDown->GetEnabled()) << "the last group cannot move down";
  Answer<TfrmAddGroupItems>([&] { D->GroupItemsAdd(); },
                            [](TfrmAddGroupItems* Dialog) {
                              TStrings* Rows = Dialog->lbGroupItems->GetItems();
                              // Rows are found by text because the dialog lists Undo first. The
                              // order of choosing has no effect on the result: Undo is chosen last
                              // here and still comes first in the group.
                              for (const char* Name : {"Open", "Save", "Print", "Undo"})
                                Dialog->lbGroupItems->SetSelected(Rows->IndexOf(Name), true);
                              Dialog->BOK->Click();
                            });
  EXPECT_EQ(Texts(D->LBGroupItems), "Undo Open Save Print") << "in the dialog's order: categories first to last";
  // The last two move up as one block.
  D->GroupItemsActive = true;
  // The rows are Undo 0, Open 1, Save 2, Print 3. Moving rows 2 and 3 up by one puts Open below
  // them, and the selection travels along to rows 1 and 2.
  D->LBGroupItems->SetSelected(2, true);
  D->LBGroupItems->SetSelected(3, true);
  // The selection was set in code, so the buttons are refreshed by hand before they are checked.
  D->UpdateGroupButtons();
  EXPECT_TRUE(D->BMoveUp->GetEnabled());
  EXPECT_FALSE(D->BMoveDown->GetEnabled()) << "already a block at the bottom";
  D->GroupMove(-1);
  EXPECT_EQ(Texts(D->LBGroupItems), "Undo Save Print Open");
  EXPECT_TRUE(D->LBGroupItems->GetSelected(1) && D->LBGroupItems->GetSelected(2)) << "still selected";
  // Takes out the two rows still selected from the move, Save and Print.
  D->GroupItemsDelete();
  EXPECT_EQ(Texts(D->LBGroupItems), "Undo Open");
  D->GroupDelete();
  EXPECT_EQ(Texts(D->LBGroups), "kdBarGroup1");
}

TEST_F(CustomizeDesignTest, CommandsAndGroupsFreedElsewhereLeaveEveryList) {
  ASSERT_NE(D, nullptr);
  D->GroupAdd();
  TkdBarGroup* G = Manager->GetGroup(0);
  G->Add(Manager->ItemByName("Save"));
  G->Add(Manager->ItemByName("Undo"));
  // The group was filled through the manager's objects and not through the dialog, so its list is
  // read anew here.
  D->FillGroupItems();
  ShowCategory(1);
  EXPECT_EQ(Texts(D->LBGroupItems), "Save Undo");
  // Save stands in three lists at once: its category, all commands and the group. No messages are
  // pumped before the checks, so each list has to drop it during the free itself.
  TObject::Free(Manager->ItemByName("Save"));
  EXPECT_EQ(Texts(D->LBCommands), "Open Print");
  EXPECT_EQ(Texts(D->LBAllCommands), "Open Print Undo");
  EXPECT_EQ(Texts(D->LBGroupItems), "Undo");
  // G dangles from here on. The group's row goes, and so do the rows of its items.
  TObject::Free(G);
  EXPECT_EQ(Texts(D->LBGroups), "");
  EXPECT_EQ(Texts(D->LBGroupItems), "");
}

TEST_F(CustomizeDesignTest, ACommandDroppedOnACategoryMovesBehindItsLastCommand) {
  ASSERT_NE(D, nullptr);
  // The form ends at 420 pixels from the left, so a dialog at 450 neither covers it nor is
  // covered.
  D->SetBounds(450, 20, D->GetWidth(), D->GetHeight());
  D->ShowPage(1);
  ShowCategory(0);
  Pump();
  EXPECT_EQ(Texts(D->LBCommands), "Undo");
  // The middle of a row in screen coordinates, which the simulated mouse takes. The row must be on
  // a page that is showing.
  auto Center = [](TListBox* L, int32_t Row) {
    const TRect R = L->ItemRect(Row);
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(L->GetHandle(), &P);
    return P;
  };
  const POINT Undo = Center(D->LBCommands, 0), File = Center(D->LBCategories, 1);
  pt::MouseClick(Undo.x, Undo.y);
  Pump();
  // Moves the clock on so that the coming press does not pair with the click before it as a double
  // click.
  pt::AdvanceClock(1000);
  TCursor OverFile = crDefault;
  // The drag runs its own message loop inside the press, so the moves, the cursor reading and the
  // release are steps played within that loop. The first move leaves the press point to start the
  // drag, the second goes to the File row.
  LoopScript::Run([&] { pt::MouseDown(Undo.x, Undo.y), Pump(); },
                  {[&] { pt::MouseMove(Undo.x - 30, Undo.y); }, [&] { pt::MouseMove(File.x, File.y); },
                   [&] { OverFile = Screen->GetCursor(); }, [&] { pt::MouseUp(File.x, File.y); }});
  Pump();
  EXPECT_EQ(OverFile, crkdBarDrag);
  TkdBarItem* Item = Manager->ItemByName("Undo");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetCategory(), 1);
  std::string Order;
  for (int32_t I = 0; I < Manager->GetItemCount(); ++I) Order += Manager->GetItem(I)->GetName() + " ";
  // Undo was created last, so it already stood behind Print; what the drop changes is its
  // category, from 0 to 1.
  EXPECT_EQ(Order, "Open Save Print Undo ");
  EXPECT_EQ(Texts(D->LBCommands), "Open Save Print Undo") << "the dialog shows the command in its new category";
}

TEST_F(CustomizeDesignTest, TheModifyButtonsDropTheirMenusAndComeUpWhenTheyClose) {
  ASSERT_NE(D, nullptr);
  D->ShowPage(1);
  ShowCategory(1);
  Pump();
  auto Captions = [](TPopupMenu* Menu) {
    std::string S;
    for (int32_t I = 0; I < Menu->GetItems()->GetCount(); ++I) S += Menu->GetItems()->GetItem(I)->GetCaption() + "|";
    return S;
  };
  EXPECT_EQ(Captions(D->CategoriesMenu), "Add...|Insert...|Rename...|Visible|Items Visible|Delete|");
  EXPECT_EQ(Captions(D->CommandsMenu), "Add...|Delete|Clear|Move Up|Move Down|SubMenu Editor...|");
  EXPECT_EQ(D->BCategoriesModify->GetCaption(), "... modify");
  const TPoint On = D->BCategoriesModify->ClientToScreen(TPoint{10, 8});
  bool Dropped = false, Down = false, VisibleChecked = false;
  // The click returns only when the menu has closed. The step therefore notes the state while the
  // menu is open and then closes it with Esc; the checks follow outside. Entry 3 is "Visible",
  // counting from "Add..." as 0.
  LoopScript::Run([&] { pt::MouseClick(On.x, On.y), Pump(); }, {[&] {
                    Dropped = D->CategoriesMenu->GetWindowHandle() != nullptr;
                    Down = D->BCategoriesModify->IsDown();
                    VisibleChecked = D->CategoriesMenu->GetItems()->GetItem(3)->GetChecked();
                    pt::KeyPress(VK_ESCAPE);
                  }});
  Pump();
  EXPECT_TRUE(Dropped);
  EXPECT_TRUE(Down) << "down while its menu is open";
  EXPECT_TRUE(VisibleChecked) << "the category is visible";
  EXPECT_FALSE(D->BCategoriesModify->IsDown()) << "up again once it closed";
}

}  // namespace

namespace {

// The customizing popup at design time: the design entries, "&Caption:" for the name, the
// link's visibility and recent use; commands added after the clicked one; a toolbar freed.
TEST_F(CustomizeDesignTest, TheCustomizingPopupAddsCommandsAndDeletesBarsInTheDesigner) {
  TkdBar* Bar = Manager->GetBars()->Add();
  Bar->SetCaption("Tools");
  for (const char* N : {"Open", "Save"}) {
    TkdBarItemLink* L = Bar->ItemLinks()->Add();
    L->SetItem(dynamic_cast<TkdBarItem*>(Form->FindComponent(N)));
  }
  Bar->SetDockingStyle(dsTop);
  Bar->SetVisible(true);
  Pump();
  TkdBarControl* W = Bar->GetControl();
  ASSERT_NE(W, nullptr);
  auto Captions = [](TkdBarCustomizingPopup* P) {
    std::string S;
    for (int32_t I = 0; I < P->Entries()->GetCount(); ++I)
      S += std::string(I ? "|" : "") + P->Entries()->GetItem(I)->GetItem()->GetCaption();
    return S;
  };
  // Closes a popup still open before showing the next, so pointers from an earlier call must not
  // be used afterwards. Returns null when no popup is shown.
  auto Open = [&](POINT At) {
    if (TkdBarCustomizingPopup* Old = CustomizingPopup()) Old->CloseAll();
    Pump();
    return ShowCustomizingPopup(W, At) ? CustomizingPopup() : nullptr;
  };
  // Worked out afresh for each popup, since links added in between shift the positions.
  auto Middle = [](TkdBarItemLink* L) {
    return POINT{(L->ItemRect.left + L->ItemRect.right) / 2, (L->ItemRect.top + L->ItemRect.bottom) / 2};
  };
  const std::string Design = "Add &SubItem|Add &Button|Add &Item";

  TkdBarCustomizingPopup* P = Open(Middle(Bar->ItemLinks()->GetItem(1)));
  ASSERT_NE(P, nullptr);
  // The entry for recent use is expected only when the style in effect is not the standard one, so
  // the text is built from the running style.
  const std::string Recent = EffectiveBarStyle(Manager) != bmsStandard ? "|&Most recently used" : "";
  EXPECT_EQ(Captions(P), Design +
                             "|&Reset|&Delete|&Caption:|Defa&ult style|&Text Only (Always)|Text &Only (in Menus)|"
                             "Image &and Text|Begin a &Group|&Visible" +
                             Recent);
  auto* Kinds = dynamic_cast<TkdBarSubItem*>(P->Entry(cpeAddItem));
  ASSERT_NE(Kinds, nullptr);
  EXPECT_EQ(Kinds->ItemLinks()->GetCount(), PublicItemKindCount()) << "one entry per kind a designer may place";

  // "Add Button" after the clicked Save; the new command is named by its kind.
  const int Modified = Designer.Modifications;
  // The bar holds Open and Save, and the popup was opened on Save at index 1, so the new link
  // lands at index 2.
  TkdBarItem* Made = CustomizingPopupDesignEntryClick(P->Entry(cpeAddButton));
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->GetCaption(), "New Item");
  EXPECT_EQ(Made->GetName(), "kdBarButton1");
  EXPECT_EQ(Made->GetCategory(), Manager->Categories()->IndexOf("Default"));
  EXPECT_EQ(Bar->ItemLinks()->GetCount(), 3);
  EXPECT_EQ(Bar->ItemLinks()->GetItem(2)->GetItem(), Made);
  EXPECT_GT(Designer.Modifications, Modified);
  EXPECT_EQ(Designer.Selected, Made) << "the designer selects the new command";

  // "Add Item" with the first kind, clicked on Open: placed right after Open.
  P = Open(Middle(Bar->ItemLinks()->GetItem(0)));
  ASSERT_NE(P, nullptr);
  // The popup was opened again, so its submenu has to be fetched again too.
  Kinds = dynamic_cast<TkdBarSubItem*>(P->Entry(cpeAddItem));
  TkdBarItem* Kind0 = CustomizingPopupDesignEntryClick(Kinds->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Kind0, nullptr);
  EXPECT_EQ(Kind0->ClassType(), PublicItemKind(0));
  EXPECT_EQ(Bar->ItemLinks()->GetItem(1)->GetItem(), Kind0);

  // The name at design time is the command's own caption; Visible hides the link.
  P = Open(Middle(Bar->ItemLinks()->GetItem(0)));
  ASSERT_NE(P, nullptr);
  auto* Name = dynamic_cast<TkdBarEdit*>(P->Entry(cpeName));
  ASSERT_NE(Name, nullptr);
  Name->SetText("Open file");
  EXPECT_EQ(dynamic_cast<TkdBarItem*>(Form->FindComponent("Open"))->GetCaption(), "Open file");
  // The text went to the command; the link got no caption of its own.
  EXPECT_TRUE(Bar->ItemLinks()->GetItem(0)->GetUserCaption().empty());
  P = Open(Middle(Bar->ItemLinks()->GetItem(0)));
  ASSERT_NE(P, nullptr);
  P->Entry(cpeVisible)->Click();
  EXPECT_FALSE(Bar->ItemLinks()->GetItem(0)->GetVisible());

  // Beside the commands (no command clicked): the design entries and "Delete Bar", which
  // frees the toolbar.
  if (TkdBarCustomizingPopup* Old = CustomizingPopup()) Old->CloseAll();
  Pump();
  // Built directly with no link and not shown, so the test owns it and frees it below.
  auto* Beside = new TkdBarCustomizingPopup(Manager, nullptr, Bar->ItemLinks());
  EXPECT_EQ(Captions(Beside), Design + "|Delete Bar");
  const int32_t Bars = Manager->GetBars()->Count();
  // Frees the toolbar: Bar and W must not be used after this.
  CustomizingPopupDesignEntryClick(Beside->Entry(cpeDeleteBar));
  TObject::Free(Beside);
  Pump();
  EXPECT_EQ(Manager->GetBars()->Count(), Bars - 1);
}

}  // namespace
