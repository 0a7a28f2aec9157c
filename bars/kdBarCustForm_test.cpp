// The Customize dialog: opened and closed with customizing mode, its toolbar list with the
// check column, the new, rename, delete buttons and the name dialog, the command list
// whose commands are dragged onto bars, the options page, and the bars of the form it
// disables taking the customizing gestures.
#include "bars/kdBarCustForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarCustTestUtil.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarCustomizing.h"
#include "classlib/ExtCtrls.h"
#include "lookandfeel/kcPC.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::BarTest;
using klv::bars::testutil::LoopScript;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

// What the last message box said; the answer it gets.
std::string gBoxText;
// Set back to OK in SetUp, so that a test answering Cancel does not affect the next one.
int gBoxAnswer = IDOK;
// Keeps the text for the test to check and gives the answer currently set. A plain function,
// because the hook takes a function pointer; hence the two globals.
int AnswerBox(const char* Text, const char*, UINT) {
  gBoxText = Text;
  return gBoxAnswer;
}

// Three bars in a fixed order, which tests address by row: Main 0, the main menu; Standard 1,
// marked as built with the form; Web 2, which starts hidden. Form and Manager come from the base
// fixture. The dialog is not open yet: each test calls Open when its own preparations are done.
class CustomizeDialogTest : public BarTest {
 protected:
  void SetUp() override {
    // Comes first because it provides the Form and Manager used below.
    BarTest::SetUp();
    gBoxText.clear();
    gBoxAnswer = IDOK;
    pt::SetMessageBoxAnswer(&AnswerBox);
    Form->SetBounds(20, 20, 500, 300);
    Form->Show();
    Main = Toolbar("Main", true);
    Main->SetIsMainMenu(true);
    Standard = Toolbar("Standard", true);
    // Makes the bar count as one built with the form and not by the user, which decides whether
    // the dialog lets it be renamed, deleted or reset.
    Standard->MarkFromStoredDescription();
    Web = Toolbar("Web", false);
    Pump();
  }
  void TearDown() override {
    // A test may have destroyed the form, and the manager with it. Form is checked first so that a
    // dangling Manager is not touched.
    if (Form && Manager->IsCustomizing()) Manager->SetCustomizing(false);
    Pump();
    BarTest::TearDown();
  }
  // The drag tests count on such a bar coming with one link already, at index 0.
  TkdBar* Toolbar(const std::string& Caption, bool Visible) {
    return klv::bars::testutil::DockedToolbar(Manager, Form.get(), Caption, Visible);
  }
  // Opens the dialog, moved beside the form so that neither hides the other.
  TkdBarCustomizingForm* Open() {
    Manager->SetCustomizing(true);
    Pump();
    TkdBarCustomizingForm* D = CustomizingForm();
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    // Callers assert the result themselves before using it.
    EXPECT_NE(D, nullptr);
    if (D) D->SetBounds(560, 20, D->GetWidth(), D->GetHeight());
    Pump();
    return D;
  }
  // The toolbar list as one line, rows separated by a blank. The dialog must be open. A caption
  // may hold blanks too, as in "Custom 1".
  std::string Rows() const {
    std::string S;
    TStrings* R = CustomizingForm()->LBToolbars->GetItems();
    for (int32_t I = 0; I < R->GetCount(); ++I) S += std::string(I ? " " : "") + R->Get(I);
    return S;
  }
  // One digit each for rename, delete and reset, in that order, 1 for enabled: "110" means rename
  // and delete but no reset.
  std::string Buttons() const {
    TkdBarCustomizingForm* D = CustomizingForm();
    std::string S;
    for (TButton* B : {D->BRename, D->BDelete, D->BReset}) S += B->GetEnabled() ? "1" : "0";
    return S;
  }
  // The screen point of a row of the toolbar list, X pixels from its left.
  POINT RowPoint(int32_t Row, int32_t X) const {
    // The check column is taken to be as wide as a row is high. With that height as Side, X = Side
    // / 2 hits the box and X = Side + 20 the caption.
    kdbar::TCheckListBox* L = CustomizingForm()->LBToolbars;
    const TRect R = L->ItemRect(Row);
    POINT P{R.left + X, (R.top + R.bottom) / 2};
    ClientToScreen(L->GetHandle(), &P);
    return P;
  }
  // Runs Body while the name dialog is up: Act gets the dialog and answers it.
  void WithNameDialog(const std::function<void()>& Body, std::function<void(TkdBarNameEd*)> Act) {
    // Act has to close the dialog, since the modal call inside Body does not return before that.
    klv::bars::testutil::AnswerModal<TkdBarNameEd>(Body, std::move(Act));
  }
  // These point into the manager and dangle once the form is gone.
  TkdBar* Main = nullptr;
  TkdBar* Standard = nullptr;
  TkdBar* Web = nullptr;
};

TEST_F(CustomizeDialogTest, OpensWithCustomizingDisablingTheFormAndClosesWithIt) {
  std::string Events;
  // Each handler notes whether the dialog can be found at the moment it is called. "show " and
  // "hide" without "(open)" mean that showing is announced before the dialog exists and hiding
  // after it is gone.
  Manager->OnShowCustomizingForm = [&](TObject*) { Events += CustomizingForm() ? "show(open) " : "show "; };
  Manager->OnHideCustomizingForm = [&](TObject*) { Events += CustomizingForm() ? "hide(open)" : "hide"; };
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(Events, "show ") << "raised before the dialog exists";
  EXPECT_TRUE(IsWindowVisible(D->GetHandle()));
  EXPECT_EQ(GetWindow(D->GetHandle(), GW_OWNER), Form->GetHandle()) << "owned by the manager's form";
  // The form is disabled as if the dialog were modal, though the test goes on running:
  // SetCustomizing returned with the dialog still open.
  EXPECT_FALSE(IsWindowEnabled(Form->GetHandle()));
  EXPECT_EQ(D->GetCaption(), "Customize");
  EXPECT_EQ(D->GetClientWidth(), 366);
  EXPECT_EQ(D->GetClientHeight(), 310);
  std::string Tabs;
  for (int32_t I = 0; I < D->Pages->GetPageCount(); ++I) Tabs += D->Pages->GetPage(I)->GetCaption() + "|";
  EXPECT_EQ(Tabs, " Toolbars | Commands | Options |");
  // The close button is as wide as its caption plus 49, 6 pixels from the right.
  EXPECT_EQ(D->BClose->GetLeft() + D->BClose->GetWidth(), 366 - 6);

  // The key goes to the active dialog. After the pump D points to a destroyed dialog, so it is
  // fetched again below.
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_FALSE(Manager->IsCustomizing()) << "Esc ends customizing";
  EXPECT_TRUE(IsWindowEnabled(Form->GetHandle()));
  EXPECT_EQ(Events, "show hide");

  // A second round in the same manager shows that customizing can be entered again after Esc.
  D = Open();
  ASSERT_NE(D, nullptr);
  D->BClose->Click();
  Pump();
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_FALSE(Manager->IsCustomizing()) << "so does Close";
}

TEST_F(CustomizeDialogTest, AManagerThatGoesTakesItsDialogWithIt) {
  Open();
  // The form owns the manager, so both go while customizing is still on. TearDown then finds Form
  // empty and leaves the manager alone.
  Form.reset();
  Pump();
  EXPECT_EQ(CustomizingForm(), nullptr);
}

TEST_F(CustomizeDialogTest, TheToolbarListAndWhatItsButtonsMayDo) {
  // Made visible but marked hidden, so it is the mark and not the visibility that keeps it off the
  // list. Web shows the opposite: not visible, yet listed.
  Toolbar("Hidden", true)->SetHidden(true);
  TkdBar* Mine = Toolbar("Mine", true);
  // Allowed beforehand, so that the reset digit in the table depends on the bar alone.
  Manager->SetAllowReset(true);
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(Rows(), "Main Standard Web Mine") << "hidden bars are left out";
  EXPECT_EQ(D->LBToolbars->GetItemIndex(), 0) << "the first visible bar";
  struct Row {
    const char* Name;
    TkdBar* Bar;
    const char* Enabled;  // rename, delete, reset
  };
  const Row Table[] = {
      {"the main menu: its own, but it may not close", Main, "100"},
      {"a toolbar built with the form: only reset", Standard, "001"},
      {"a toolbar the user made: rename and delete", Mine, "110"},
  };
  for (const Row& R : Table) {
    SCOPED_TRACE(R.Name);
    // The row is found by the bar attached to it and not by its caption. The index is set in code,
    // so the buttons are refreshed by an explicit call.
    D->LBToolbars->SetItemIndex(D->LBToolbars->GetItems()->IndexOfObject(R.Bar));
    D->UpdateBarButtons();
    EXPECT_EQ(Buttons(), R.Enabled);
  }
  // A bar made or renamed elsewhere shows here at once.
  Mine->SetCaption("Ours");
  // No messages are pumped in between: the list has to follow during the change itself.
  EXPECT_EQ(Rows(), "Main Standard Web Ours");
  // The fixture's Web pointer dangles from here on and must not be used in the rest of the test.
  TObject::Free(Web);
  EXPECT_EQ(Rows(), "Main Standard Ours");
}

TEST_F(CustomizeDialogTest, EveryPressInTheCheckColumnTogglesAndAFixedBarBeeps) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // The height of a row serves as the width of the check column.
  const int32_t Side = D->LBToolbars->GetItemHeight();
  const POINT Check = RowPoint(2, Side / 2), Caption = RowPoint(2, Side + 20);
  struct Step {
    const char* Name;
    std::function<void()> Do;
    bool Visible;  // the Web bar afterwards
  };
  // The steps share one bar and build on each other, so their order matters. Web starts hidden and
  // then goes visible, visible, hidden, hidden, visible, hidden. A step moved or added changes
  // what the later ones should find.
  const Step Steps[] = {
      {"a click on the check box", [&] { pt::MouseClick(Check.x, Check.y); }, true},
      {"two quick clicks toggle twice",
       [&] {
         // The second click comes as a double click and must still count as a press on the box:
         // visible to hidden and back to visible.
         pt::MouseClick(Check.x, Check.y);
         pt::MouseClick(Check.x, Check.y);
       },
       true},
      {"a right press on the check box", [&] { pt::MouseClick(Check.x, Check.y, 3); }, false},
      {"a click on the caption only selects", [&] { pt::MouseClick(Caption.x, Caption.y); }, false},
      {"a double click on the caption toggles once",
       [&] {
         // Here the first click only selects, and the second, arriving as a double click, toggles:
         // hidden to visible.
         pt::MouseClick(Caption.x, Caption.y);
         pt::MouseClick(Caption.x, Caption.y);
       },
       true},
      {"space", [&] { pt::KeyPress(VK_SPACE); }, false},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    pt::AdvanceClock(1000);  // no double click with the step before
    S.Do();
    Pump();
    EXPECT_EQ(Web->GetVisible(), S.Visible);
    // Row 2 stays selected throughout, which is also why the space key at the end acts on Web.
    EXPECT_EQ(D->LBToolbars->GetItemIndex(), 2);
  }
  // The main menu may not be hidden: its check box beeps.
  const int Beeps = pt::BeepCount();
  const POINT MainCheck = RowPoint(0, Side / 2);
  pt::AdvanceClock(1000);
  pt::MouseClick(MainCheck.x, MainCheck.y);
  Pump();
  EXPECT_TRUE(Main->GetVisible());
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
}

TEST_F(CustomizeDialogTest, NewProposesTheFirstFreeCustomNameAndFloatsTheBarBesideTheDialog) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  std::vector<std::string> Proposed;
  // The first round accepts "Custom 1", which is then taken, so the second round has to be offered
  // "Custom 2".
  for (int I = 0; I < 2; ++I)
    WithNameDialog([&] { D->NewToolbar(); },
                   [&](TkdBarNameEd* N) {
                     Proposed.push_back(N->GetCaption() + ": " + N->Edit->GetText());
                     N->BOK->Click();
                   });
  EXPECT_EQ(Proposed, (std::vector<std::string>{"Add Toolbar: Custom 1", "Add Toolbar: Custom 2"}));
  EXPECT_EQ(Rows(), "Main Standard Web Custom 1 Custom 2");
  // Rows 0 to 2 are the fixture's bars, 3 is Custom 1 and 4 is Custom 2.
  EXPECT_EQ(D->LBToolbars->GetItemIndex(), 4) << "the new bar is selected";
  TkdBar* Made = Manager->BarByCaption("Custom 2");
  ASSERT_NE(Made, nullptr);
  EXPECT_TRUE(Made->GetVisible());
  EXPECT_EQ(Made->GetDockingStyle(), dsNone);
  // The position is derived from the dialog's: Open puts it at 560, 20, so the bar floats at 510,
  // 20.
  EXPECT_EQ(Made->GetFloatLeft(), D->GetLeft() - 50);
  EXPECT_EQ(Made->GetFloatTop(), D->GetTop());
  EXPECT_EQ(Buttons(), "110") << "a bar the user made may be renamed and deleted";

  // Cancel makes nothing.
  WithNameDialog([&] { D->NewToolbar(); }, [](TkdBarNameEd* N) { N->BCancel->Click(); });
  // The fixture's three bars and the two made above; the cancelled dialog added none.
  EXPECT_EQ(Manager->GetBars()->Count(), 5);
}

TEST_F(CustomizeDialogTest, TheKeyboardMakesAndRenamesAToolbar) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // Alt and the buttons' letters open the name dialogs, whose edit takes the typed name
  // over the proposed one, and Enter is OK.
  auto Alt = [](UINT Key) {
    // Alt is pressed and released around the letter, so that the letter arrives with Alt held and
    // is taken as a button's mnemonic.
    pt::KeyDown(VK_MENU);
    pt::KeyPress(Key);
    pt::KeyUp(VK_MENU);
  };
  auto Name = [](const char* Typed) {
    return [Typed](TkdBarNameEd* N) {
      // Checked before typing, because the keys go to whatever has the focus.
      EXPECT_TRUE(N->Edit->Focused());
      pt::TypeText(Typed);
      pt::KeyPress(VK_RETURN);
      // The typed keys wait in the queue; pumping here lets the dialog handle them while it is
      // still up.
      klv::platform::test::PumpMessages();
    };
  };
  // The focus has to be inside the dialog for its mnemonics to be found.
  D->LBToolbars->SetFocus();
  Pump();
  WithNameDialog(
      [&] {
        Alt('N');
        Pump();
      },
      Name("Mine"));
  EXPECT_EQ(Rows(), "Main Standard Web Mine");
  // The bar just made is still selected, so rename applies to Mine without choosing a row.
  WithNameDialog(
      [&] {
        Alt('E');
        Pump();
      },
      Name("Ours"));
  EXPECT_EQ(Rows(), "Main Standard Web Ours");
}

TEST_F(CustomizeDialogTest, RenameRefusesANameAnotherBarHasAndAnEmptyOne) {
  TkdBar* Mine = Toolbar("Mine", true);
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // Row 3 is Mine, behind the fixture's three bars.
  D->LBToolbars->SetItemIndex(3);
  // Noted inside the dialog's callback and checked afterwards, when the dialog has closed.
  bool StayedOpen = false, EmptyRefused = false;
  WithNameDialog([&] { D->RenameToolbar(); },
                 [&](TkdBarNameEd* N) {
                   N->Edit->SetText("");
                   EmptyRefused = !N->BOK->GetEnabled();
                   // Another bar's name raises the box, and the dialog must stay: a modal result
                   // of mrNone keeps it running. The third text is free and closes it with OK, so
                   // the modal call can return.
                   N->Edit->SetText("Web");
                   N->BOK->Click();
                   StayedOpen = IsWindowVisible(N->GetHandle()) && N->GetModalResult() == mrNone;
                   N->Edit->SetText("Mine too");
                   N->BOK->Click();
                 });
  EXPECT_TRUE(EmptyRefused);
  EXPECT_TRUE(StayedOpen);
  EXPECT_EQ(gBoxText, "A toolbar named 'Web' already exists. Type another name.");
  EXPECT_EQ(Mine->GetCaption(), "Mine too");
  EXPECT_EQ(Rows(), "Main Standard Web Mine too");
  // Its own name again is no clash.
  gBoxText.clear();
  // The name is confirmed unchanged. The search for a clash has to leave out the bar being
  // renamed, or it would find itself; the cleared box text shows that nothing was raised.
  WithNameDialog([&] { D->RenameToolbar(); }, [](TkdBarNameEd* N) { N->BOK->Click(); });
  EXPECT_EQ(gBoxText, "");
  EXPECT_EQ(Mine->GetCaption(), "Mine too");
}

TEST_F(CustomizeDialogTest, DeleteAsksFirstAndSelectsTheNeighbour) {
  Toolbar("A", true);
  Toolbar("B", true);
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // The rows are Main 0, Standard 1, Web 2, A 3, B 4.
  D->LBToolbars->SetItemIndex(3);
  gBoxAnswer = IDCANCEL;
  D->DeleteToolbar();
  EXPECT_EQ(gBoxText, "Are you sure you want to delete the 'A' toolbar?");
  EXPECT_EQ(Rows(), "Main Standard Web A B") << "Cancel changes nothing";
  gBoxAnswer = IDOK;
  D->DeleteToolbar();
  EXPECT_EQ(Rows(), "Main Standard Web B");
  EXPECT_EQ(Manager->BarByCaption("A"), nullptr);
  // With A gone, B moves up to row 3, so the same index now names the next bar.
  EXPECT_EQ(D->LBToolbars->GetItemIndex(), 3) << "the next row";
  // Deletes B without a new choice of row. Index 3 no longer exists after that, so the selection
  // falls back to 2.
  D->DeleteToolbar();
  EXPECT_EQ(Rows(), "Main Standard Web");
  EXPECT_EQ(D->LBToolbars->GetItemIndex(), 2) << "the last row was deleted: the new last";
}

TEST_F(CustomizeDialogTest, OptionsWriteTheManagerAtOnceAndThePanelFollowsTheStyle) {
  // Set before opening, so that the test does not depend on the default style.
  Manager->SetStyle(bmsStandard);
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->Standard.Panel->GetVisible());
  EXPECT_FALSE(D->Personalized.Panel->GetVisible());
  // Written to the manager by the toggle itself, without closing the dialog.
  D->Standard.LargeIcons->Toggle();
  EXPECT_TRUE(Manager->GetLargeIcons());
  D->Standard.Animations->SetItemIndex(4);
  // Setting the index in code may not raise the event, so the handler is called by hand, as a
  // choice by the user would do. Index 4 is "Fade", counting from "(None)" as 0.
  if (D->Standard.Animations->OnChange) D->Standard.Animations->OnChange(D->Standard.Animations);
  EXPECT_EQ(Manager->GetMenuAnimations(), maFade);
  std::string Animations;
  for (int32_t I = 0; I < D->Standard.Animations->GetItems()->GetCount(); ++I)
    Animations += D->Standard.Animations->GetItems()->Get(I) + "|";
  EXPECT_EQ(Animations, "(None)|Random|Unfold|Slide|Fade|");

  // The style changes while the dialog is open, so both panels have to swap at once.
  Manager->SetStyle(bmsEnhanced);
  EXPECT_FALSE(D->Standard.Panel->GetVisible()) << "the panels swap with the style";
  EXPECT_TRUE(D->Personalized.Panel->GetVisible());
  // Large icons were switched on in the other panel; this box can only know of it through the
  // manager.
  EXPECT_TRUE(D->Personalized.LargeIcons->GetChecked()) << "the panel reads the manager";
  struct Row {
    const char* Name;
    TCheckBox* Box;
    std::function<bool()> Value;
  };
  // Pairs each check box with the manager's value it should write. The values are read through
  // functions, so that each comparison sees the current state.
  const Row Rows[] = {
      {"recent first", D->CBRecentFirst, [&] { return Manager->GetMenusShowRecentItemsFirst(); }},
      {"full menus", D->CBFullMenusDelay, [&] { return Manager->GetShowFullMenusAfterDelay(); }},
      {"tooltips", D->Personalized.ShowHint, [&] { return Manager->GetShowHint(); }},
      {"shortcuts in tooltips", D->Personalized.ShortCutInHint, [&] { return Manager->GetShowShortCutInHint(); }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Before = R.Value();
    // Some boxes depend on others and may be disabled at this point, so each is enabled before it
    // is toggled.
    R.Box->SetEnabled(true);
    R.Box->Toggle();
    EXPECT_EQ(R.Value(), !Before);
    // The second toggle tests the way back and leaves the manager as it was for the next row.
    R.Box->Toggle();
    EXPECT_EQ(R.Value(), Before);
  }
  // Two boxes govern others: recent items first governs full menus after a delay, and tooltips
  // govern the shortcuts shown in them. Clearing the first of each pair disables the second.
  D->CBRecentFirst->SetChecked(false);
  EXPECT_FALSE(D->CBFullMenusDelay->GetEnabled()) << "full menus after a delay needs recent items first";
  D->Personalized.ShowHint->SetChecked(false);
  EXPECT_FALSE(D->Personalized.ShortCutInHint->GetEnabled());
}

TEST_F(CustomizeDialogTest, TheRowPainterFollowsTheItemPainter) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  for (TkdBarManagerStyle Style : {bmsStandard, bmsEnhanced, bmsFlat, bmsOffice11}) {
    SCOPED_TRACE(static_cast<int>(Style));
    Manager->SetStyle(Style);
    // Fetched anew in each round, because a new style may bring another painter.
    const TkdBarCustomizingFormPainter* P = CustomizingFormPainterOf(Manager);
    const bool Flat = Style == bmsFlat, Office = Style == bmsOffice11;
    EXPECT_EQ(dynamic_cast<const TkdBarCustomizingFormOffice11Painter*>(P) != nullptr, Office);
    // The Office 11 painter passes this cast as well, so it is a kind of flat painter; the plain
    // flat one fails the cast above. Standard and enhanced styles share the standard painter.
    EXPECT_EQ(dynamic_cast<const TkdBarCustomizingFormFlatPainter*>(P) != nullptr, Flat || Office);
    EXPECT_EQ(dynamic_cast<const TkdBarCustomizingFormStandardPainter*>(P) != nullptr, !Flat && !Office);
    // The colour follows the flat style alone: the Office 11 style uses the button face although
    // its painter descends from the flat one.
    EXPECT_EQ(D->LBCommands->GetColor(), Flat ? clWindow : clBtnFace);
  }
}

TEST_F(CustomizeDialogTest, TheWheelOverAListScrollsItWhileTheFocusIsElsewhere) {
  // Gives the list 33 rows, so that it has something to scroll. The bars are not visible, which
  // does not keep them off the list.
  for (int I = 0; I < 30; ++I) Toolbar("More " + std::to_string(I), false);
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // The focus goes to a button, so scrolling the list shows that the wheel follows the pointer and
  // not the focus.
  D->BNew->SetFocus();
  Pump();
  ASSERT_NE(GetFocus(), D->LBToolbars->GetHandle());
  UINT Lines = 0;
  // The number of lines per notch is a system setting, so it is read and not assumed.
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
  const POINT Over = RowPoint(1, 40);
  pt::MouseMove(Over.x, Over.y);
  // A quarter of a notch downwards. It still has to scroll the full number of lines, so the top
  // row goes from 0 to Lines. The full notch upwards below brings it back to 0.
  pt::MouseWheel(Over.x, Over.y, -WHEEL_DELTA / 4);
  Pump();
  EXPECT_EQ(D->LBToolbars->GetTopIndex(), static_cast<int32_t>(Lines)) << "a line per wheel line, whatever the delta";
  pt::MouseWheel(Over.x, Over.y, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(D->LBToolbars->GetTopIndex(), 0);
}

TEST_F(CustomizeDialogTest, TheDialogFollowsItsFormAndItsHelpButtonTheManager) {
  // Switched on before opening; the same property is switched off below while the dialog is up.
  Manager->SetShowHelpButton(true);
  int HelpClicks = 0;
  Manager->OnHelpButtonClick = [&](TObject*) { ++HelpClicks; };
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(D->BHelp->GetVisible());
  D->BHelp->Click();
  EXPECT_EQ(HelpClicks, 1);
  Manager->SetShowHelpButton(false);
  EXPECT_FALSE(D->BHelp->GetVisible()) << "the open dialog follows the manager";
  // Hides only the form; the dialog, owned by it, has to disappear along with it and come back
  // when it is shown again.
  Form->Hide();
  Pump();
  EXPECT_FALSE(IsWindowVisible(D->GetHandle())) << "hidden with its form";
  Form->Show();
  Pump();
  EXPECT_TRUE(IsWindowVisible(D->GetHandle())) << "and shown with it";
}

// Adds commands to the three bars: category 1 is File with Open and Save, category 2 is Secret,
// which is not visible and holds one command. Default keeps index 0.
class CustomizeCommandsTest : public CustomizeDialogTest {
 protected:
  void SetUp() override {
    CustomizeDialogTest::SetUp();
    Manager->Categories()->Add("File");
    Manager->Categories()->Add("Secret");
    Manager->SetCategoryVisible(2, false);
    for (const char* C : {"Open", "Save"}) {
      TkdBarButton* B = Button(C);
      B->SetCategory(1);
      // Gives the texts "Open a document" and "Save a document", which differ so that a test can
      // tell whose description is shown.
      B->SetDescription(std::string(C) + " a document");
    }
    Button("Hidden away")->SetCategory(2);
  }
  // The rows of the command list as one line, in list order. The dialog must be open.
  std::string Commands() const {
    std::string S;
    TStrings* R = CustomizingForm()->LBCommands->GetItems();
    for (int32_t I = 0; I < R->GetCount(); ++I) S += std::string(I ? " " : "") + R->Get(I);
    return S;
  }
  // The middle of a command's row on the screen. The Commands page has to be showing and the
  // category chosen, or the point does not lie on that row.
  POINT CommandPoint(int32_t Row) const {
    kdbar::TCommandsListBox* L = CustomizingForm()->LBCommands;
    const TRect R = L->ItemRect(Row);
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(L->GetHandle(), &P);
    return P;
  }
};

TEST_F(CustomizeCommandsTest, CategoriesListTheirCommandsAndACommandShowsItsDescription) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  std::string Categories;
  for (int32_t I = 0; I < D->LBCategories->GetItems()->GetCount(); ++I)
    Categories += D->LBCategories->GetItems()->Get(I) + "|";
  EXPECT_EQ(Categories, "Default|File|") << "only the visible categories";
  D->LBCategories->SetItemIndex(1);
  // The index set in code is followed by the explicit call, which fills the command list; the same
  // pairing is used for commands below.
  D->SelectCategory(1);
  EXPECT_EQ(Commands(), "Open Save");
  D->LBCommands->SetItemIndex(1);
  D->SelectCommand(1);
  EXPECT_EQ(D->LDescription->GetCaption(), "Save a document");
  // Choosing the category clears the description even when it is the row already chosen.
  D->SelectCategory(1);
  EXPECT_EQ(D->LDescription->GetCaption(), "") << "another category clears it";
  // A command that goes leaves the list.
  TkdBarItem* Open = D->LBCommands->ItemAt(0);
  TObject::Free(Open);
  EXPECT_EQ(Commands(), "Save");
}

TEST_F(CustomizeCommandsTest, ACommandDraggedFromTheListOntoAToolbarBecomesALinkThere) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  D->ShowPage(1);
  D->LBCategories->SetItemIndex(1);
  D->SelectCategory(1);
  Pump();
  const POINT Row = CommandPoint(1);
  // The click chooses the row first; the clock is moved on below so that the dragging press does
  // not pair with it as a double click.
  pt::MouseClick(Row.x, Row.y);
  Pump();
  ASSERT_EQ(D->LBCommands->GetItemIndex(), 1);
  TkdBarItemLink* Target = Standard->ItemLinks()->GetItem(0);
  const RECT R = Standard->GetControl()->GetItemScreenRect(Target->GetControl());
  // Two pixels inside the right edge of the bar's only link, so the dropped command goes behind
  // it, to index 1.
  const POINT Drop{R.right - 2, (R.top + R.bottom) / 2};
  pt::AdvanceClock(1000);
  // The press starts the drag, whose loop plays the steps: a move of 30 pixels to get the drag
  // going, a move onto the bar, one more pixel so that the drag sees a move while already over its
  // target, then the release.
  LoopScript::Run([&] { pt::MouseDown(Row.x, Row.y), Pump(); },
                  {[&] { pt::MouseMove(Row.x + 30, Row.y); }, [&] { pt::MouseMove(Drop.x, Drop.y); },
                   [&] { pt::MouseMove(Drop.x + 1, Drop.y); }, [&] { pt::MouseUp(Drop.x + 1, Drop.y); }});
  Pump();
  ASSERT_EQ(Standard->ItemLinks()->GetCount(), 2);
  EXPECT_EQ(Standard->ItemLinks()->GetItem(1)->GetItem()->GetCaption(), "Save");
  EXPECT_EQ(D->LBCommands->GetItems()->GetCount(), 2) << "the command stays in the list";
}

// However the press that drags a command comes, the drag starts: on a row not yet chosen,
// or on the chosen row after a click on it, the second press coming soon enough to be a
// double click or later.
struct CommandDragCase {
  const char* Name;
  bool ClickFirst;  // a click on the row before the press that drags
  DWORD Pause;      // milliseconds between that click and the press
  bool Double;      // the list gets the press as the second press of a double click
};

// Takes the command fixture's bars and categories unchanged and adds the case as a parameter.
class CustomizeCommandDragTest : public CustomizeCommandsTest, public ::testing::WithParamInterface<CommandDragCase> {};

TEST_P(CustomizeCommandDragTest, ThePressThatDragsACommandStartsTheDrag) {
  const CommandDragCase& C = GetParam();
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  D->ShowPage(1);
  D->LBCategories->SetItemIndex(1);
  D->SelectCategory(1);
  Pump();
  const POINT Row = CommandPoint(1);
  // Just over the system's double click time, so that the first press of the case cannot pair with
  // anything before it.
  pt::AdvanceClock(GetDoubleClickTime() + 1);
  if (C.ClickFirst) {
    pt::MouseClick(Row.x, Row.y);
    Pump();
    ASSERT_EQ(D->LBCommands->GetItemIndex(), 1);
    // The pause decides how the next press arrives: within the double click time it becomes the
    // second press of a double click, beyond it a press of its own.
    pt::AdvanceClock(C.Pause);
  }
  TkdBarItemLink* Target = Standard->ItemLinks()->GetItem(0);
  const RECT R = Standard->GetControl()->GetItemScreenRect(Target->GetControl());
  const POINT Drop{R.right - 2, (R.top + R.bottom) / 2};
  // The dialog's own handler is kept and called from the wrapper set below. The wrapper only notes
  // whether the press came as a double; without passing it on, the drag would not start.
  const TMouseEvent Press = D->LBCommands->OnMouseDown;
  bool Double = false;
  D->LBCommands->OnMouseDown = [&](TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    Double = Shift.Contains(ssDouble);
    Press(Sender, Button, Shift, X, Y);
  };
  LoopScript::Run([&] { pt::MouseDown(Row.x, Row.y), Pump(); },
                  {[&] { pt::MouseMove(Row.x + 30, Row.y); }, [&] { pt::MouseMove(Drop.x, Drop.y); },
                   [&] { pt::MouseMove(Drop.x + 1, Drop.y); }, [&] { pt::MouseUp(Drop.x + 1, Drop.y); }});
  Pump();
  // Makes sure the case was really produced; otherwise the drag could succeed without the double
  // click having been tried.
  EXPECT_EQ(Double, C.Double) << "the press came as the case says";
  ASSERT_EQ(Standard->ItemLinks()->GetCount(), 2);
  EXPECT_EQ(Standard->ItemLinks()->GetItem(1)->GetItem()->GetCaption(), "Save");
  // A capture left behind would send later mouse messages to the list, wherever the pointer is.
  EXPECT_EQ(GetCapture(), nullptr) << "the list holds no capture after the drop";
  EXPECT_EQ(D->LBCommands->GetItemIndex(), 1);
}

// A pause of 100 ms falls within the usual double click time of 500 ms, and 1000 ms lies beyond
// it. The first case has no click, so its pause is not used. The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Presses, CustomizeCommandDragTest,
                         ::testing::Values(CommandDragCase{"PressAndDrag", false, 0, false},
                                           CommandDragCase{"ClickThenPressSoon", true, 100, true},
                                           CommandDragCase{"ClickThenPressLater", true, 1000, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CustomizeDialogTest, PressesOnTheDisabledFormReachItsBarsWhileTheDialogIsActive) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // The bars of a disabled form react only while the dialog is active, so this has to hold before
  // the click.
  ASSERT_EQ(GetActiveWindow(), D->GetHandle());
  TkdBarItemLink* L = Standard->ItemLinks()->GetItem(0);
  const RECT R = Standard->GetControl()->GetItemScreenRect(L->GetControl());
  const POINT OnButton{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  // Read before the click; the comparisons below are relative to it.
  int Beeps = pt::BeepCount();
  pt::MouseClick(OnButton.x, OnButton.y);
  Pump();
  EXPECT_EQ(Manager->GetSelectedItem(), L->GetControl()) << "selected for customizing";
  EXPECT_EQ(pt::BeepCount(), Beeps) << "no beep for a press a bar took";
  EXPECT_EQ(GetActiveWindow(), D->GetHandle()) << "the dialog stays in front";

  // Beside every bar the disabled form beeps as any disabled window does.
  RECT F{};
  GetWindowRect(Form->GetHandle(), &F);
  // Ten pixels inside the lower right corner of the form, away from its bars.
  pt::MouseClick(F.right - 10, F.bottom - 10);
  Pump();
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);

  // With the dialog inactive the bars take nothing either.
  Manager->SetSelectedItem(nullptr);
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm(100, 100, 700, 500);
  Other->Show();
  Pump();
  ASSERT_NE(GetActiveWindow(), D->GetHandle());
  Beeps = pt::BeepCount();
  pt::MouseClick(OnButton.x, OnButton.y);
  Pump();
  EXPECT_EQ(Manager->GetSelectedItem(), nullptr);
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
}

// A document form of a multiple-document frame customized: presses on its bars arrive at
// the disabled frame and still reach them.
TEST_F(CustomizeCommandsTest, BackFromElsewhereTheDialogShowsWhatChangedAndKeepsItsSelection) {
  TkdBarCustomizingForm* D = Open();
  ASSERT_NE(D, nullptr);
  // Selects Web, then the category File, then Save in it, so that each of the three lists has
  // something to keep.
  D->LBToolbars->SetItemIndex(2);
  D->LBCategories->SetItemIndex(1);
  D->SelectCategory(1);
  D->LBCommands->SetItemIndex(1);
  D->SelectCommand(1);
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm(100, 100, 700, 500);
  Other->Show();
  Pump();
  // The dialog has to be inactive now, or activating it below would change nothing.
  ASSERT_NE(GetActiveWindow(), D->GetHandle());
  // Meanwhile a toolbar and a command come.
  Toolbar("Later", true);
  Button("Close")->SetCategory(1);
  // Coming back is what makes the dialog read its lists again. The new entries are added at the
  // end, so indexes 2 and 1 still name Web and Save.
  SetActiveWindow(D->GetHandle());
  Pump();
  EXPECT_EQ(Rows(), "Main Standard Web Later");
  EXPECT_EQ(D->LBToolbars->GetItemIndex(), 2) << "Web stays selected";
  EXPECT_EQ(Commands(), "Open Save Close");
  EXPECT_EQ(D->LBCommands->GetItemIndex(), 1) << "Save stays selected";
  EXPECT_EQ(D->LDescription->GetCaption(), "Save a document");
}

// Starts from the plain control fixture, because the test needs a frame and a document of its own
// in place of the single form with bars.
class CustomizeDocumentTest : public klv::classlib::testutil::ControlTest {};

TEST_F(CustomizeDocumentTest, PressesOnADocumentsBarsReachThemThroughTheDisabledFrame) {
  TOwned<TForm> Frame(new TForm(nullptr));
  Frame->SetBounds(30, 30, 500, 400);
  Frame->SetFormStyle(fsMDIForm);
  Application->SetMainForm(Frame.get());
  Frame->Show();
  // The frame gets a manager of its own although it has no bars, so that it counts among the forms
  // disabled during customizing.
  auto* FrameManager = new TkdBarManager(Frame.get());
  (void)FrameManager;
  // Owned by the frame, and owner in turn of its manager and command, so freeing the frame at the
  // end takes them all.
  auto* Child = new TForm(Frame.get());
  Child->SetFormStyle(fsMDIChild);
  Child->SetBounds(10, 10, 300, 200);
  auto* ChildManager = new TkdBarManager(Child);
  TkdBar* Tools = ChildManager->Bars()->Add();
  Tools->SetCaption("Tools");
  auto* Command = new TkdBarButton(Child);
  Command->SetCaption("Run");
  Tools->ItemLinks()->Add()->SetItem(Command);
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  Child->Show();
  Pump();
  ChildManager->SetCustomizing(true);
  Pump();
  TkdBarCustomizingForm* D = CustomizingForm();
  ASSERT_NE(D, nullptr);
  D->SetBounds(560, 20, D->GetWidth(), D->GetHeight());
  Pump();
  // Customizing was switched on in the document's manager only, yet the frame is disabled too.
  EXPECT_FALSE(IsWindowEnabled(Frame->GetHandle())) << "every manager's form is disabled";
  EXPECT_FALSE(IsWindowEnabled(Child->GetHandle()));
  TkdBarItemLink* L = Tools->ItemLinks()->GetItem(0);
  const RECT R = Tools->GetControl()->GetItemScreenRect(L->GetControl());
  const int Beeps = pt::BeepCount();
  EXPECT_EQ(GetActiveWindow(), D->GetHandle());
  // The document's window is disabled, so Windows gives the press to the frame around it; from
  // there it has to find its way to the document's bar.
  pt::MouseClick((R.left + R.right) / 2, (R.top + R.bottom) / 2);
  Pump();
  EXPECT_EQ(ChildManager->GetSelectedItem(), L->GetControl());
  EXPECT_EQ(pt::BeepCount(), Beeps);
  // Ended while both forms exist, so that the frame can be seen enabled again before it is freed.
  ChildManager->SetCustomizing(false);
  Pump();
  EXPECT_TRUE(IsWindowEnabled(Frame->GetHandle()));
  Frame.reset();
  // The application's reference is cleared as well, so that later tests do not meet a main form
  // that is gone.
  Application->SetMainForm(nullptr);
}

}  // namespace
