// The "Column Settings" form on its own: its layout, the width box's keys and bad
// numbers, moving the selection between columns, reordering by dragging, and when the
// apply event runs.
#include "shell/ColumnForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

namespace {

// Runs a real TFormColumnSettings apart from the window it normally serves and checks what user
// actions leave behind. SetUp fills the list with four columns, hooks OnApply so that its calls
// are counted in Applied, and shows the form. The tests then act through the form's handlers, the
// list's setters or simulated keys and mouse, and read the result back from the column data, the
// node order and the beep count. Fill rebuilds the list, so a node fetched with At before a Fill
// must not be used after it.
class ColumnSettingsForm : public ControlTest {
 protected:
  TOwned<TFormColumnSettings> Form{new TFormColumnSettings(nullptr)};
  // Borrowed from Form, so it dangles once TearDown has reset the form.
  TVxStringTree* Names = nullptr;
  int Applied = 0;

  void SetUp() override {
    Names = Form->VSTColumnNames;
    // The list is filled before OnApply is hooked, so a test starts with Applied at 0 whatever the
    // filling does.
    Fill();
    Form->OnApply = [this](TObject* Sender) {
      EXPECT_EQ(Sender, Form.get());
      ++Applied;
    };
    Form->Show();
  }
  void TearDown() override {
    // The form goes first, while the fixture that its OnApply handler points back to is still
    // whole.
    Form.reset();
    ControlTest::TearDown();
  }
  // Name, Size, Type (shown) and Modified (hidden), 100, 110, 120 and 130 wide.
  void Fill() {
    Names->Clear();
    int32_t I = 0;
    for (const char16_t* T : {u"Name", u"Size", u"Type", u"Modified"}) {
      Form->AddColumn({T, I != 3, 100 + 10 * I, I});
      ++I;
    }
  }
  // Walks the top-level nodes counting from 0, and gives null when the list is shorter than that.
  PVxNode At(int I) {
    PVxNode N = Names->GetRootNode()->FirstChild;
    while (N && I-- > 0) N = N->NextSibling;
    return N;
  }
  // Joins the titles in node order with commas, so a test compares the whole order as one string.
  // A title that can't be converted shows up as "?".
  std::string Order() {
    std::string R;
    for (PVxNode N = Names->GetRootNode()->FirstChild; N; N = N->NextSibling)
      R += (R.empty() ? "" : ",") + klv::platform::Utf16ToUtf8(Form->ColumnDataOf(N)->Title).value_or("?");
    return R;
  }
};

}  // namespace

TEST_F(ColumnSettingsForm, IsLaidOutAsItWasDesigned) {
  EXPECT_EQ(Form->GetCaption(), "Column Settings");
  EXPECT_EQ(Form->GetWidth(), 295);
  EXPECT_EQ(Form->GetHeight(), 370);
  EXPECT_TRUE(Form->GetKeyPreview());
  EXPECT_EQ(Form->ButtonOk->GetCaption(), "&OK");
  EXPECT_EQ(Form->ButtonOk->GetModalResult(), mrOk);
  EXPECT_EQ(Form->ButtonCancel->GetModalResult(), mrCancel);
  EXPECT_EQ(Form->CheckBoxLiveUpdate->GetCaption(), "Live Update");
  EXPECT_EQ(Form->Label2->GetCaption(), "The selected column should be ");
  EXPECT_EQ(Form->Label3->GetCaption(), "pixels wide");
  // The width row is centred under the list, the check box below its start.
  const int32_t Row = Form->Label2->GetWidth() + Form->EditPixelWidth->GetWidth() + Form->Label3->GetWidth();
  // With a row of 245 pixels, for example, the label would start at (295 - 245) / 2 - 8 = 17.
  EXPECT_EQ(Form->Label2->GetLeft(), (295 - Row) / 2 - 8);
  EXPECT_EQ(Form->EditPixelWidth->GetLeft(), Form->Label2->GetLeft() + Form->Label2->GetWidth() + 4);
  EXPECT_EQ(Form->Label3->GetLeft(), Form->EditPixelWidth->GetLeft() + Form->EditPixelWidth->GetWidth() + 4);
  EXPECT_EQ(Form->CheckBoxLiveUpdate->GetLeft(), Form->Label2->GetLeft());
  const LONG Style = GetWindowLong(Form->Handle(), GWL_STYLE);
  EXPECT_TRUE(Style & WS_SYSMENU);
  EXPECT_FALSE(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "only the system menu";
  EXPECT_TRUE(Style & WS_THICKFRAME) << "sizeable";
  MINMAXINFO Info{};
  // Asking the window directly gives its tracking limits without a resize. They equal the designed
  // size, so the form can grow but not shrink below it.
  SendMessage(Form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_EQ(Info.ptMinTrackSize.x, 295);
  EXPECT_EQ(Info.ptMinTrackSize.y, 370);
  // Each column a check box, checked when shown.
  EXPECT_EQ(Order(), "Name,Size,Type,Modified");
  for (int I = 0; I < 4; ++I) {
    // Nodes are set up lazily, so the check type and state are read only after the node has been
    // initialized.
    Names->InitializeNode(At(I));
    EXPECT_EQ(Names->GetCheckType(At(I)), chtCheckBox);
    EXPECT_EQ(Names->GetCheckState(At(I)) == chsChecked, I != 3) << I;
  }
}

TEST_F(ColumnSettingsForm, TheWidthBoxTakesDigitsOnly) {
  struct TCase {
    const char* Name;
    char Key;
    bool Kept;
    int Beeps;
  } Cases[] = {{"digit", '7', true, 0},
               {"backspace", '\b', true, 0},
               {"letter", 'a', false, 1},
               {"minus", '-', false, 1},
               {"blank", ' ', false, 1}};
  for (const TCase& C : Cases) {
    // The beep counter keeps running across cases and tests, so only the difference from this
    // value means something.
    const int Before = pt::BeepCount();
    char Key = C.Key;
    // The handler gets Key by reference and swallows a key by setting it to 0, which is why a copy
    // is passed and compared with the case's key afterwards.
    Form->EditPixelWidthKeyPress(Form->EditPixelWidth, Key);
    EXPECT_EQ(Key == C.Key, C.Kept) << C.Name;
    EXPECT_EQ(Key == 0, !C.Kept) << C.Name;
    EXPECT_EQ(pt::BeepCount() - Before, C.Beeps) << C.Name;
  }
}

TEST_F(ColumnSettingsForm, TypedLetterInTheBoxBeepsAndLeavesTheText) {
  Form->EditPixelWidth->SetText("12");
  Form->EditPixelWidth->SetFocus();
  // The caret goes behind "12", so that the accepted "3" is appended and gives "123".
  Form->EditPixelWidth->SetSelStart(2);
  const int Before = pt::BeepCount();
  pt::TypeText("x");
  // Typed keys travel as messages, so they must be delivered before the text and the beeps are
  // checked.
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Form->EditPixelWidth->GetText(), "12");
  EXPECT_EQ(pt::BeepCount() - Before, 1);
  pt::TypeText("3");
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Form->EditPixelWidth->GetText(), "123");
}

TEST_F(ColumnSettingsForm, MovingTheSelectionStoresTheTypedWidth) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Stored;  // Size's width afterwards
    int Beeps;
  } Cases[] = {{"a width", "250", 250, 0},
               {"zero", "0", 0, 0},
               {"empty: the former width", "", 110, 1},
               {"beyond 32 bits: the former width", "99999999999", 110, 1},
               {"just beyond: the former width", "2147483648", 110, 1},
               {"the largest", "2147483647", 2147483647, 0}};
  for (const TCase& C : Cases) {
    // Puts the width back before focusing the node, because the box is filled from the column data
    // at that moment and the fallback cases expect 110 again.
    Form->ColumnDataOf(At(1))->Width = 110;
    // From the second case on this also leaves Type, whose box still holds "120", so Type's width
    // stays 120 for the check at the end of the case.
    Names->SetFocusedNode(At(1));
    EXPECT_EQ(Form->EditPixelWidth->GetText(), "110") << C.Name;
    Form->EditPixelWidth->SetText(C.Text);
    const int Before = pt::BeepCount();
    // Leaving Size is what commits the typed text. "2147483647" still fits a signed 32-bit width;
    // "2147483648" is one too many, so it beeps and 110 stays.
    Names->SetFocusedNode(At(2));
    EXPECT_EQ(Form->ColumnDataOf(At(1))->Width, C.Stored) << C.Name;
    EXPECT_EQ(pt::BeepCount() - Before, C.Beeps) << C.Name;
    EXPECT_EQ(Form->EditPixelWidth->GetText(), "120") << C.Name << ": the next column's width";
  }
  EXPECT_EQ(Applied, 0) << "moving the selection applies nothing";
}

TEST_F(ColumnSettingsForm, EnterInTheBoxAppliesTheWidthLive) {
  Names->SetFocusedNode(At(2));
  Names->SetSelected(At(2), true);
  Form->EditPixelWidth->SetText("64");
  char Enter = '\r';
  Form->EditPixelWidthKeyPress(Form->EditPixelWidth, Enter);
  EXPECT_EQ(Enter, 0) << "the box never sees Enter";
  EXPECT_EQ(Form->ColumnDataOf(At(2))->Width, 64);
  EXPECT_EQ(Applied, 0) << "live update is off";
  Form->CheckBoxLiveUpdate->SetChecked(true);
  EXPECT_EQ(Applied, 1) << "checking the box applies at once";
  Form->EditPixelWidth->SetText("65");
  // The first call set Enter to 0, so the key has to be loaded again before the second.
  Enter = '\r';
  Form->EditPixelWidthKeyPress(Form->EditPixelWidth, Enter);
  EXPECT_EQ(Form->ColumnDataOf(At(2))->Width, 65);
  // One call came from checking the box and one from this Enter; the first Enter, with live update
  // off, added none.
  EXPECT_EQ(Applied, 2);
}

TEST_F(ColumnSettingsForm, CheckingAColumnAppliesOnlyWithLiveUpdate) {
  Names->InitializeNode(At(3));
  Names->SetCheckState(At(3), chsChecked);
  EXPECT_TRUE(Form->ColumnDataOf(At(3))->Visible);
  EXPECT_EQ(Applied, 0);
  Form->CheckBoxLiveUpdate->SetChecked(true);
  // Turning on live update applies by itself, so the count starts again to isolate the uncheck
  // that follows.
  Applied = 0;
  Names->SetCheckState(At(3), chsUnchecked);
  EXPECT_FALSE(Form->ColumnDataOf(At(3))->Visible);
  EXPECT_EQ(Applied, 1);
}

TEST_F(ColumnSettingsForm, DraggingAColumnPutsItBesideTheTarget) {
  struct TCase {
    const char* Name;
    int Dragged;
    int Target;  // -1: below the last row
    std::string Order;
  } Cases[] = {{"first onto third: after it", 0, 2, "Size,Type,Name,Modified"},
               {"third onto first: before it", 2, 0, "Type,Name,Size,Modified"},
               {"onto itself: nothing", 1, 1, "Name,Size,Type,Modified"},
               {"below the last row: nothing", 1, -1, "Name,Size,Type,Modified"}};
  Form->CheckBoxLiveUpdate->SetChecked(true);
  for (const TCase& C : Cases) {
    // Each case starts from the original order, since the case before may have moved a node. The
    // old nodes are gone after this, so At is asked again below.
    Fill();
    ASSERT_EQ(Order(), "Name,Size,Type,Modified");
    Applied = 0;
    // Sets the drag source by hand and calls the drop step directly, leaving the mouse out.
    // Dragging down lands after the target and dragging up lands before it: Name (0) onto Type (2)
    // gives Size, Type, Name.
    Form->DragNode = At(C.Dragged);
    Form->MoveDragNode(C.Target < 0 ? nullptr : At(C.Target));
    EXPECT_EQ(Order(), C.Order) << C.Name;
    EXPECT_EQ(Form->DragNode, nullptr) << C.Name;
    // Live update is on, so a drop that changes the order applies once and one that leaves it
    // alone applies nothing.
    EXPECT_EQ(Applied, C.Order == "Name,Size,Type,Modified" ? 0 : 1) << C.Name;
  }
}

TEST_F(ColumnSettingsForm, EnterOutsideTheBoxClosesWithOk) {
  // SetUp has already shown the form, and a modal run has to start from a hidden one.
  Form->Hide();
  // ShowModal doesn't return until the form closes, so the key press is prepared beforehand and
  // runs from inside the modal loop.
  klv::classlib::testutil::IdleScript Script({[&] {
    Names->SetFocus();
    pt::KeyPress(VK_RETURN);
  }});
  EXPECT_EQ(Form->ShowModal(), mrOk);
}

TEST_F(ColumnSettingsForm, AMouseDragInTheListReordersIt) {
  auto Centre = [&](int I) {
    const TRect R = Names->GetDisplayRect(At(I), NoColumn, true);
    return Names->ClientToScreen(TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2});
  };
  // Both points are taken before the drag starts, because the rows change places once it ends.
  const TPoint Press = Centre(0), Over = Centre(2);
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Press.x + 2, Press.y);
  // The pointer travels in several moves with the button held, and the button is released exactly
  // where the last move ended.
  pt::MouseMove(Over.x, Over.y);
  pt::MouseMove(Over.x, Over.y + 1);
  pt::MouseUp(Over.x, Over.y + 1);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Order(), "Size,Type,Name,Modified");
  EXPECT_EQ(Names->GetRootNode()->ChildCount, 4u) << "the drag source removed nothing";
  EXPECT_EQ(Form->DragNode, nullptr);
}
