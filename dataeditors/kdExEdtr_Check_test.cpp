// The check editor: toggling, loading, input, glyph strips and the box looks.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"

namespace {

using namespace klv::classlib::testutil;
using namespace klv::dataeditors::testutil;

// Drives the check editor on a real form with simulated mouse and keyboard input and compares
// states, event counts and screen pixels. The fixture shows a focused standalone editor whose
// OnClick and OnChange count into Clicks and Changes, so a test can tell silent changes from
// reported ones. Tests without the fixture call the static layout and glyph functions directly, or
// place in-place editors in a container that records navigation and can forbid changes. Input is
// followed by Pump before the results are read.
class CheckEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Check = new TkdCheckEdit(Form.get());
    Check->SetParent(Form.get());
    Check->SetBounds(10, 10, 121, 21);
    Check->OnClick = [this](TObject*) { ++Clicks; };
    Check->OnChange = [this](TObject*) { ++Changes; };
    Form->Show();
    Check->SetFocus();
    Pump();
  }
  // Screen coordinates, as the simulated mouse expects them.
  TPoint Centre() { return ScreenPoint(Check, Check->GetClientRect().right / 2, Check->GetClientRect().bottom / 2); }
  // Declared before Form, so it is destroyed after the form and the editors on it.
  TkdExEdtrScope Resources;
  TOwned<TForm> Form;
  // Created with the form as its owner, so the fixture does not delete it.
  TkdCheckEdit* Check = nullptr;
  int Clicks = 0, Changes = 0;
};

TEST_F(CheckEditTest, ToggleCyclesWithAndWithoutGrayed) {
  struct Case {
    bool AllowGrayed;
    TkdCheckBoxState Cycle[4];
  } Cases[] = {
      {false, {cbsUnchecked, cbsChecked, cbsUnchecked, cbsChecked}},
      {true, {cbsUnchecked, cbsGrayed, cbsChecked, cbsUnchecked}},
  };
  for (const Case& C : Cases) {
    // Resets without events: the first case ends checked, and the second must start from
    // unchecked.
    Check->LoadValue(Variant(int64_t{0}));
    Check->SetAllowGrayed(C.AllowGrayed);
    for (int I = 1; I < 4; ++I) {
      Check->Toggle();
      EXPECT_EQ(Check->GetCheckState(), C.Cycle[I]) << C.AllowGrayed << " step " << I;
    }
  }
  // Two cases of three toggles each, every one a real change. The loads in between add nothing.
  EXPECT_EQ(Clicks, 6);
  EXPECT_EQ(Changes, 6);
  EXPECT_TRUE(Check->GetModified());
  // A grayed box toggles to checked.
  Check->SetCheckState(cbsGrayed);
  // Grayed goes to checked whether or not grayed is allowed, so the setting left by the loop does
  // not matter.
  Check->Toggle();
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  EXPECT_EQ(Check->GetEditValue(), Variant(int64_t{1}));
}

TEST_F(CheckEditTest, LoadingFiresNothingAndKeepsTheModifiedFlag) {
  for (bool Modified : {false, true}) {
    Check->SetModified(Modified);
    Check->LoadValue(Variant(int64_t{2}));
    EXPECT_EQ(Check->GetCheckState(), cbsGrayed);
    EXPECT_EQ(Check->GetModified(), Modified);
    // Null cannot be read as an integer. The exception must pass through and still leave the
    // modified flag as it was.
    EXPECT_THROW(Check->LoadValue(Variant::Null()), Exception);
    EXPECT_EQ(Check->GetModified(), Modified);
    // Back to unchecked, so that loading 2 in the second pass is a real change and not stopped by
    // the setter's same-value test.
    Check->LoadValue(Variant(int64_t{0}));
  }
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Changes, 0);
  // Loading leaves the editor working: a toggle reports again.
  Check->Toggle();
  // Shows that the silent mode also ended after the load that threw.
  EXPECT_EQ(Clicks, 1);
}

TEST_F(CheckEditTest, MouseAndSpaceToggleOnlyWhenEditable) {
  const TPoint P = Centre();
  // From here each step builds on the state the last one left: checked by the click, unchecked by
  // the space bar, checked by the character, unchecked by the container.
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  // Pressed on the box, released outside: no toggle.
  pt::MouseDown(P.x, P.y);
  Pump();
  EXPECT_TRUE(Check->GetPressed());
  // The editor is 21 high, so 100 below its centre is well outside. The move still reaches it
  // through the mouse capture.
  pt::MouseMove(P.x, P.y + 100);
  Pump();
  EXPECT_FALSE(Check->GetPressed());
  pt::MouseUp(P.x, P.y + 100);
  Pump();
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  // The space bar: pressed while down, one toggle on release.
  pt::KeyDown(VK_SPACE);
  Pump();
  EXPECT_TRUE(Check->GetPressed());
  pt::KeyUp(VK_SPACE);
  Pump();
  EXPECT_FALSE(Check->GetPressed());
  EXPECT_EQ(Check->GetCheckState(), cbsUnchecked);
  // A space character handed over without its key toggles at once.
  SendMessage(Check->GetHandle(), WM_CHAR, ' ', 0);
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  Check->ContainerClick();
  EXPECT_EQ(Check->GetCheckState(), cbsUnchecked);
  const int ClicksBefore = Clicks;
  // Mouse, space bar and bare character each have their own test for editability, so all three are
  // tried on the read-only box.
  Check->SetReadOnly(true);
  pt::MouseClick(P.x, P.y);
  pt::KeyPress(VK_SPACE);
  Pump();
  SendMessage(Check->GetHandle(), WM_CHAR, ' ', 0);
  EXPECT_EQ(Check->GetCheckState(), cbsUnchecked);
  EXPECT_EQ(Clicks, ClicksBefore);
}

TEST_F(CheckEditTest, TheCaptionsAcceleratorFocusesAndToggles) {
  Check->SetText("&Bold");
  // A second control that can hold the focus, so that a change of focus can be seen.
  auto* Other = new TkdEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(10, 50, 121, 21);
  Other->SetFocus();
  Pump();
  struct TCase {
    const char* Name;
    UINT Letter;
    bool ReadOnly;
    TkdCheckBoxState After;
    bool Focused;
  } const Cases[] = {
      {"the marked letter", 'B', false, cbsChecked, true},
      {"another letter", 'O', false, cbsUnchecked, false},
      {"read-only: focused, not changed", 'B', true, cbsUnchecked, true},
  };
  for (const TCase& C : Cases) {
    // The first case leaves the box checked. Loading resets it without adding to Clicks.
    Check->LoadValue(Variant(int64_t{0}));
    Check->SetReadOnly(C.ReadOnly);
    // Moved away before each case, or the focus left by the case before would hide the result.
    Other->SetFocus();
    Pump();
    // Alt must be held while the letter is pressed, as the accelerator does not answer to a plain
    // letter.
    pt::KeyDown(VK_MENU);
    pt::KeyPress(C.Letter);
    pt::KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(Check->GetCheckState(), C.After) << C.Name;
    EXPECT_EQ(Check->Focused(), C.Focused) << C.Name;
  }
  // One toggle from the first case: the second letter does not match, and the read-only box
  // refuses.
  EXPECT_EQ(Clicks, 1);
}

// A pressed checked box has index 1 + 3 = 4, which a strip of 3 folds to 4 % 3 = 1. With 5 images
// a pressed grayed box, index 5, is just past the end and folds to 2, while with 6 it stays 5.
TEST(CheckEdit, GlyphIndexFoldsAStripOfThree) {
  struct Case {
    TkdCheckBoxState State;
    bool Pressed;
    int32_t Count, Index;
  } Cases[] = {
      {cbsUnchecked, false, 6, 0}, {cbsChecked, false, 6, 1}, {cbsGrayed, false, 6, 2},
      {cbsUnchecked, true, 6, 3},  {cbsGrayed, true, 6, 5},   {cbsChecked, true, 3, 1},
      {cbsGrayed, true, 3, 2},     {cbsChecked, false, 3, 1}, {cbsGrayed, true, 5, 2},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TkdInplaceCheckEdit::GlyphIndex(C.State, C.Pressed, C.Count), C.Index)
        << C.State << " " << C.Pressed << " " << C.Count;
  TkdExEdtrScope Resources;
  TBitmap Strip;
  Strip.SetSize(60, 12);
  // 60 / 6 = 10 wide, at the full height of the strip.
  EXPECT_EQ(GetCheckGlyphSize(&Strip, 6).cx, 10);
  EXPECT_EQ(GetCheckGlyphSize(&Strip, 6).cy, 12);
  EXPECT_EQ(GetCheckGlyphSize(&Strip, 0).cx, 13);  // the platform's box
  EXPECT_EQ(GetCheckGlyphSize(nullptr, 6).cy, 13);
}

// The left and right boxes sit inside an inset of 2, the centred one does not: its left is (100 -
// 13) / 2 = 43 and its top (20 - 13) / 2 = 3, both rounded down.
TEST(CheckEdit, BoxLayoutByAlignment) {
  const TRect R{0, 0, 100, 20};
  const TSize G{13, 13};
  TRect Box, Caption;
  TkdInplaceCheckEdit::LayoutBox(R, G, taLeftJustify, Box, Caption);
  EXPECT_EQ(RectText(Box), "2,3,15,16");
  EXPECT_EQ(Caption.left, 18);
  TkdInplaceCheckEdit::LayoutBox(R, G, taRightJustify, Box, Caption);
  EXPECT_EQ(RectText(Box), "85,3,98,16");
  EXPECT_EQ(Caption.right, 82);
  TkdInplaceCheckEdit::LayoutBox(R, G, taCenter, Box, Caption);
  EXPECT_EQ(RectText(Box), "43,3,56,16");
  EXPECT_EQ(Caption.right - Caption.left, 0);
}

TEST_F(CheckEditTest, StyleDefaultsAndBoxLooksPerButtonStyle) {
  EXPECT_EQ(Check->GetStyle()->GetBorderStyle(), xbsNone);
  EXPECT_EQ(Check->GetStyle()->GetButtonStyle(), bts3D);
  // Centred, the editor paints no caption, so the pixels read belong to the box.
  Check->SetAlignment(taCenter);
  // A COLORREF keeps red in its low byte. This turns it into the 0xRRGGBB form the pixel reader
  // gives.
  auto Rgb = [](TColor C) {
    const COLORREF R = ColorToRGB(C);
    return static_cast<uint32_t>(GetRValue(R) << 16 | GetGValue(R) << 8 | GetBValue(R));
  };
  auto BoxPixels = [&](TkdEditButtonViewStyle Style, TkdCheckBoxState State) {
    Check->GetStyle()->SetButtonStyle(Style);
    Check->SetCheckState(State);
    Pump();
    std::unique_ptr<TkdEditViewData> VD = Check->CreateViewData(false);
    TRect Box, Caption;
    // Works out the box with the same function as the painter, so the pixel positions follow the
    // platform's box size.
    TkdInplaceCheckEdit::LayoutBox(Check->GetClientRect(), GetCheckGlyphSize(nullptr, 6), taCenter, Box, Caption);
    struct {
      uint32_t TopLeft, BottomRight, Middle;
      int Dark;
    } P{pt::ClientPixel(Check->GetHandle(), Box.left, Box.top),
        pt::ClientPixel(Check->GetHandle(), Box.right - 1, Box.bottom - 1),
        pt::ClientPixel(Check->GetHandle(), (Box.left + Box.right) / 2, (Box.top + Box.bottom) / 2), 0};
    // Skips two pixels on each side, the width of the flat frame: 9 by 9 pixels remain of a box of
    // 13. Every pixel that is not white counts, be it from a mark or from a dimmed fill, so the
    // zero results need a white window colour.
    for (int X = Box.left + 2; X < Box.right - 2; ++X)
      for (int Y = Box.top + 2; Y < Box.bottom - 2; ++Y)
        P.Dark += pt::ClientPixel(Check->GetHandle(), X, Y) != 0xFFFFFF;
    return P;
  };
  const auto Simple = BoxPixels(btsSimple, cbsUnchecked);
  EXPECT_EQ(Simple.TopLeft, Rgb(clBtnShadow));
  EXPECT_EQ(Simple.BottomRight, Rgb(clBtnShadow));
  EXPECT_EQ(Simple.Dark, 0);
  const auto Flat = BoxPixels(btsFlat, cbsChecked);
  // A sunken edge has its shadow at the top left and its highlight at the bottom right, where the
  // simple frame has the shadow colour all round.
  EXPECT_EQ(Flat.TopLeft, Rgb(clBtnShadow));
  EXPECT_EQ(Flat.BottomRight, Rgb(clBtnHighlight));
  EXPECT_GT(Flat.Dark, 0);  // the check mark
  const auto Raised = BoxPixels(bts3D, cbsChecked);
  EXPECT_GT(Raised.Dark, 0);
  EXPECT_NE(Raised.BottomRight, Rgb(clBtnShadow));
  // A grayed box drawn as unchecked shows no mark.
  Check->SetShowNullFieldStyle(nsUnchecked);
  EXPECT_EQ(BoxPixels(btsSimple, cbsGrayed).Dark, 0);
  Check->SetShowNullFieldStyle(nsGrayedChecked);
  // Both the mark and the button face fill count here, as this style dims the inside.
  EXPECT_GT(BoxPixels(btsSimple, cbsGrayed).Dark, 0);
}

TEST_F(CheckEditTest, AStripOfThreeShowsTheSameImagesPressed) {
  TBitmap Strip;
  Strip.SetSize(30, 10);
  const uint32_t Colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int I = 0; I < 3; ++I) {
    // Splits 0xRRGGBB into its bytes. The cells are solid red, green and blue, 10 wide, in the
    // order unchecked, checked, grayed.
    HBRUSH B = CreateSolidBrush(RGB(Colours[I] >> 16, Colours[I] >> 8 & 0xFF, Colours[I] & 0xFF));
    const TRect R{I * 10, 0, I * 10 + 10, 10};
    FillRect(Strip.GetCanvas()->GetHandle(), &R, B);
    DeleteObject(B);
  }
  // A colour that is not in the strip, so no part of a cell becomes transparent.
  Strip.SetTransparentColor(clFuchsia);
  Check->SetGlyph(&Strip);
  // The default count of 6 would cut the 30 pixels into cells of 5.
  Check->SetGlyphCount(3);
  Check->SetAlignment(taCenter);
  Check->SetCheckState(cbsChecked);
  Pump();
  const TRect C = Check->GetClientRect();
  const TPoint Mid{C.right / 2, C.bottom / 2};
  EXPECT_EQ(pt::ClientPixel(Check->GetHandle(), Mid.x, Mid.y), 0x00FF00u);
  const TPoint P = Centre();
  pt::MouseDown(P.x, P.y);
  Pump();
  EXPECT_EQ(pt::ClientPixel(Check->GetHandle(), Mid.x, Mid.y), 0x00FF00u);  // pressed: the same image
  pt::MouseUp(P.x, P.y);
  Pump();
  // Grayed is not allowed by default, so the release goes from checked straight to unchecked, the
  // red cell.
  EXPECT_EQ(pt::ClientPixel(Check->GetHandle(), Mid.x, Mid.y), 0xFF0000u);  // toggled to unchecked
  // The bitmap is still set, but a count of 0 sends the painter past the strip.
  Check->SetGlyphCount(0);                                                  // the platform's box again
  Pump();
  EXPECT_NE(pt::ClientPixel(Check->GetHandle(), Mid.x, Mid.y), 0xFF0000u);
}

}  // namespace

namespace {

// A container that allows changes and records navigation requests.
class TRecordingContainer : public TCustomkdContainer {
 public:
  using TCustomkdContainer::TCustomkdContainer;
  // The container's veto: when false, the in-place editor's changes are refused.
  bool CanEditModify() override { return Modifiable; }
  void NavigateRequest(bool Backwards) override { Moves += Backwards ? "<" : ">"; }
  bool Modifiable = true;
  std::string Moves;
};

TEST(InplaceEditors, CheckCellsToggleOnTheOpeningClickAndPassLeftAndRight) {
  TkdExEdtrScope Resources;
  auto Form = PlainForm(300, 200, 20, 20);
  auto* Box = new TRecordingContainer(Form.get());
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 300, 200);
  // The in-place class, not the standalone one: passing arrow keys on needs both in-place mode and
  // a container.
  auto* Check = new TkdInplaceCheckEdit(Box);
  Check->SetParent(Box);
  Form->Show();
  Check->ShowEditorAt(TRect{10, 10, 110, 30});
  Pump();
  Check->ContainerClick();
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  pt::KeyPress(VK_LEFT);
  pt::KeyPress(VK_RIGHT);
  Pump();
  // The left arrow asks for a backward move and the right one for a forward move. Neither changes
  // the box.
  EXPECT_EQ(Box->Moves, "<>");
  // A container that forbids changes keeps the value.
  Box->Modifiable = false;
  Check->ContainerClick();
  // ContainerClick has no check of its own, so this shows that Toggle asks before it changes the
  // state.
  EXPECT_EQ(Check->GetCheckState(), cbsChecked);
  pt::ResetThreadWindows();
}

TEST(InplaceEditors, DateCellsTakeTheirValueWhileTheContainerPreparesThem) {
  // The expected text at the end depends on the date format, so the locale is fixed first.
  TLocaleScope Locale;
  auto Form = PlainForm(300, 200, 20, 20);
  auto* Box = new TRecordingContainer(Form.get());
  Box->SetParent(Form.get());
  // Stays false throughout, so the second change gets in because of the init bracket and nothing
  // else.
  Box->Modifiable = false;
  auto* Date = new TkdInplaceDateEdit(Box);
  Date->SetParent(Box);
  Date->ChangeDate(D(2005, 3, 5));
  EXPECT_EQ(Date->GetDate(), kdNullDate);  // no changes allowed
  // Between the begin and end calls the container is filling the editor, and the date is accepted
  // although user changes are forbidden.
  Box->BeginEditorInit();
  Date->ChangeDate(D(2005, 3, 5));
  Box->EndEditorInit();
  EXPECT_EQ(Date->GetDate(), D(2005, 3, 5));
  EXPECT_EQ(Date->GetText(), "05.03.2005");
  pt::ResetThreadWindows();
}

}  // namespace
