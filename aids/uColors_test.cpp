// The colour picker: its pages and lists, the shade squares against the colour routines,
// the HTML code typed in, what it inserts, the last colour, and picking from a fake screen.
#include "aids/uColors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Buttons.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls_Shape.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/dximctrl.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

using namespace klv::aids;
using namespace klv::classlib::testutil;

namespace {

class TFakeHost : public IColorsHost {
 public:
  // False plays the case of no document: InsertText then answers false and records nothing.
  bool Document = true;
  std::vector<std::string> Inserted;
  // The reason the opening test finds #FFFFFF in the label and 255 on all three bars.
  TColor Last = clWhite;
  TColor Chosen = clNone;  // what the colour dialog answers (clNone: Cancel)
  std::vector<TColor> Asked;
  bool InsertText(const std::string& Text) override {
    if (!Document) return false;
    Inserted.push_back(Text);
    return true;
  }
  TColor ExecuteColorDialog(TColor Color) override {
    // Recorded before the answer is chosen, so a cancelled dialog still counts as asked.
    Asked.push_back(Color);
    // Cancel is played by giving back the colour that was passed in, so the caller sees no change.
    return Chosen == clNone ? Color : Chosen;
  }
  TColor GetLastColor() override { return Last; }
  void SetLastColor(TColor Color) override { Last = Color; }
};

// At namespace scope because the message box answer set in SetUp is a lambda without captures;
// cleared there so that no test sees the message of an earlier one.
std::string gMessage;

class ColorsTest : public ControlTest {
 protected:
  void SetUp() override {
    gMessage.clear();
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      gMessage = Text;
      return IDOK;
    });
  }
  void TearDown() override {
    // The dialog goes first, while the host and the control test's own set-up still exist.
    Dialog.reset();
    // The driver captures locals of the test body by reference, and those are gone by now; it must
    // not outlive the test.
    TInputQueryForm::TestDriver = nullptr;
    // An empty image takes the fake screen away again, so the next test does not inherit it.
    pt::SetScreenImage(0, 0, {});
    ControlTest::TearDown();
  }
  // Opening again replaces the dialog, so a reference returned by an earlier call must not be used
  // afterwards.
  TfmColors& Open() {
    Dialog.reset(new TfmColors(nullptr, &Host));
    // A plain new runs the constructor only; this second step has to be called by hand before the
    // dialog is used.
    Dialog->AfterConstruction();
    return *Dialog;
  }
  TfmColors& Show() {
    Open().Show();
    // Handles the messages that showing has queued, so that focus and painting are settled before
    // a test looks at them.
    Pump();
    return *Dialog;
  }
  TFakeHost Host;
  // Declared after Host and therefore destroyed before it: the dialog was given a pointer to that
  // host.
  TOwned<TfmColors> Dialog;
};

// Codes are written red first while a TColor keeps red in its lowest byte: "#336699" becomes
// 0x00996633.
TColor Html(const char* Code) { return ColorOfText(HTMLToColorString(Code)); }

// A pixel of text written in black (glyph edges are blended).
bool Dark(uint32_t Rgb) { return ((Rgb >> 16) & 0xFF) + ((Rgb >> 8) & 0xFF) + (Rgb & 0xFF) < 3 * 100; }

// The dialog is never shown here, so the checks cover what construction and AfterConstruction
// alone set up.
TEST_F(ColorsTest, OpensOnTheFirstPageWithTheListsAndTheLastColour) {
  TfmColors& D = Open();
  EXPECT_EQ(D.GetCaption(), Cp1251("Выбор цвета"));
  EXPECT_EQ(D.HelpContext, 14);
  ASSERT_EQ(D.pcMain->GetPageCount(), 3);
  EXPECT_EQ(D.pcMain->GetActivePageIndex(), 0);
  EXPECT_EQ(D.pcMain->GetPage(0)->GetCaption(), Cp1251("С названием"));
  EXPECT_EQ(D.pcMain->GetPage(1)->GetCaption(), Cp1251("Палитра"));
  EXPECT_EQ(D.pcMain->GetPage(2)->GetCaption(), Cp1251("Настройка"));
  EXPECT_EQ(D.btOk->GetCaption(), Cp1251("&Вставить"));
  EXPECT_TRUE(D.btOk->GetDefault());
  EXPECT_TRUE(D.btClose->GetCancel());
  ASSERT_EQ(D.lbColorsNamed->GetItems()->GetCount(), 138);
  // An item is its caption, a tab and the keyword; the keyword is the part that gets inserted.
  EXPECT_EQ(D.lbColorsNamed->GetItems()->Get(2), Cp1251("Синий") + "\taqua");
  // The value is written blue, green, red: aqua, #00FFFF in HTML, reads $00FFFF00.
  EXPECT_EQ(D.lbColorsNamed->GetItemValue(2), "$00FFFF00");
  // The last of the 138 rows, whose picture number equals its row number.
  EXPECT_EQ(D.lbColorsNamed->GetImageIndex(137), 137);
  ASSERT_EQ(D.lbPalette->GetItems()->GetCount(), 1066);
  EXPECT_EQ(D.lbPalette->GetItems()->Get(36), "#331011\t#331011");
  // Also blue first: $00232167 is the colour #672123.
  EXPECT_EQ(D.lbPalette->GetItemValue(0), "$00232167");
  // White, the first opening's colour.
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#FFFFFF");
  for (TScrollBar* Bar : {D.sbRed, D.sbGreen, D.sbBlue}) {
    EXPECT_EQ(Bar->GetPosition(), 255);
    EXPECT_EQ(Bar->GetSmallChange(), 5);
    EXPECT_EQ(Bar->GetLargeChange(), 25);
  }
  EXPECT_EQ(D.shColor->GetWidth(), 217);
  EXPECT_EQ(D.shColor->GetHeight(), 41);
  EXPECT_EQ(D.sbPickColor->GetHint(), Cp1251("Взять образец цвета с экрана"));
  EXPECT_EQ(D.sbHTMLColor->GetHint(), Cp1251("Задать цвет в формате HTML"));
  // This local name hides the pixel function Dark within the test.
  const auto& Dark = D.ShadeSquares[srDark];
  EXPECT_EQ(ColorToHTML(Dark[0]->GetBrush()->GetColor()), "#FFFFFF");
  EXPECT_EQ(ColorToHTML(Dark[1]->GetBrush()->GetColor()), "#F2F2F2");
  // From white the row goes 255, 242 at square 2 and down to 20 at square 20, so it ends short of
  // black.
  EXPECT_EQ(ColorToHTML(Dark[19]->GetBrush()->GetColor()), "#141414");
}

TEST_F(ColorsTest, TheShadeSquaresShowTheRowsOfTheColourRoutines) {
  TfmColors& D = Open();
  const struct {
    const char* Name;
    TColor Color;
  } Cases[] = {{"white", clWhite},
               {"black", clBlack},
               {"steel", Html("#336699")},
               {"orange", Html("#FF8000")},
               {"grey", Html("#7F7F7F")}};
  for (const auto& C : Cases) {
    D.ShowColor(C.Color);
    // The expected colours come from ShadeRows itself, so this loop proves that each square shows
    // its own row and place, not that the shades are right; the fixed codes in the opening test
    // pin down a few of those.
    const TShadeRows Rows = ShadeRows(C.Color);
    for (int Row = 0; Row < srCount; ++Row)
      for (int K = 0; K < 20; ++K)
        ASSERT_EQ(D.ShadeSquares[Row][K]->GetBrush()->GetColor(), Rows[Row][K])
            << C.Name << " row " << Row << " square " << K + 1;
    EXPECT_EQ(D.GetCurrentColor(), C.Color) << C.Name;
    EXPECT_EQ(D.lbHTMLColor->GetCaption(), ColorToHTML(C.Color)) << C.Name;
    EXPECT_EQ(D.lbHTMLColor->GetFont()->GetColor(), InvertColor(C.Color)) << C.Name;
    // Red is the low byte and blue the third one: for #336699 the red bar stands at 51 and the
    // blue bar at 153.
    EXPECT_EQ(D.sbRed->GetPosition(), int(C.Color & 0xFF)) << C.Name;
    EXPECT_EQ(D.sbBlue->GetPosition(), int((C.Color >> 16) & 0xFF)) << C.Name;
  }
  // Where they stand: square k of a row at x = 23 + 11 (k - 1), the rows 21 apart from 200.
  EXPECT_EQ(RectText(D.ShadeSquares[srCold][0]->GetBoundsRect()), "23,200,33,217");
  // Worked out: 23 + 11 * 19 = 232 across and 200 + 21 * 6 = 326 down, so this row is six below
  // srCold; a square is 10 wide and 17 high.
  EXPECT_EQ(RectText(D.ShadeSquares[srMoreDark][19]->GetBoundsRect()), "232,326,242,343");
  // A click on a square makes its colour the current one.
  TShape* Square = D.ShadeSquares[srCold][10];
  // Read before the click, because the new current colour recolours the squares, this one possibly
  // included.
  const TColor Picked = Square->GetBrush()->GetColor();
  // The right button is used on purpose: choosing a shade is not tied to the left one.
  Square->OnMouseDown(Square, mbRight, TShiftState(), 1, 1);
  EXPECT_EQ(D.GetCurrentColor(), Picked);
  // A bar moved takes the colour with it.
  D.sbGreen->SetPosition(0);
  // The mask clears the green byte and keeps red and blue, which is what moving only the green bar
  // to 0 must do.
  EXPECT_EQ(D.GetCurrentColor(), TColor(Picked & 0xFF00FF));
}

TEST_F(ColorsTest, TheHtmlCodeIsTakenInEitherCaseWithOrWithoutTheHashAndABadOneRefused) {
  const struct {
    const char* Name;
    const char* Typed;
    bool Ok;  // false: Cancel
    const char* Shown;
    bool Refused;
  } Cases[] = {
      {"lower with hash", "#ff8000", true, "#FF8000", false},
      {"upper without hash", "FF8000", true, "#FF8000", false},
      {"blanks around", "  #00ff7f ", true, "#00FF7F", false},
      {"five digits", "#ff800", true, "#336699", true},
      {"hash last", "ff8000#", true, "#336699", true},
      {"not hexadecimal", "#gg8000", true, "#336699", true},
      {"empty", "", true, "#336699", true},
      {"cancel", "#000000", false, "#336699", false},
  };
  TfmColors& D = Open();
  for (const auto& C : Cases) {
    // Every case starts from the same colour, so a refused or cancelled code shows itself by
    // #336699 still standing there.
    D.ShowColor(Html("#336699"));
    gMessage.clear();
    std::string Offered;
    // Plays the user inside the input form while Click below is still running; it is set anew for
    // each case because it refers to that case's locals.
    TInputQueryForm::TestDriver = [&](TInputQueryForm& F) {
      // Taken before the text is replaced, to see that the form offers the current colour's code.
      Offered = F.edValue->GetText();
      EXPECT_EQ(F.GetCaption(), Cp1251("HTML код цвета"));
      EXPECT_EQ(F.lbPrompt->GetCaption(), Cp1251("Введите код цвета"));
      F.edValue->SetText(C.Typed);
      F.SetModalResult(C.Ok ? mrOk : mrCancel);
    };
    D.sbHTMLColor->Click();
    EXPECT_EQ(Offered, "#336699") << C.Name;
    EXPECT_EQ(D.lbHTMLColor->GetCaption(), C.Shown) << C.Name;
    // Cancel must stay silent too: its typed code is a valid one, yet neither the colour changes
    // nor a message appears.
    EXPECT_EQ(gMessage, C.Refused ? TfmColors::BadCodeMessage() : "") << C.Name;
  }
}

// The named colours have the keys when the dialog shows, not the close button: arrows
// choose and Enter inserts at once.
TEST_F(ColorsTest, OpensWithTheNamedColoursFocused) {
  // Shown and not just opened, since the focus is given when the window shows.
  TfmColors& D = Show();
  EXPECT_EQ(D.GetActiveControl(), D.lbColorsNamed)
      << (D.GetActiveControl() ? D.GetActiveControl()->GetName() : std::string("nothing")) << " is focused";
}

TEST_F(ColorsTest, InsertsTheKeywordTheCodeOrTheTunedColourAndStaysOpen) {
  TfmColors& D = Show();
  D.lbColorsNamed->SetItemIndex(2);
  D.btOk->Click();
  D.pcMain->SetActivePageIndex(1);
  D.lbPalette->SetItemIndex(36);
  // The list's double click inserts like the button does; the handler gets the row selected just
  // before.
  D.lbPalette->OnDblClick(D.lbPalette);
  D.pcMain->SetActivePageIndex(2);
  // Typed in mixed case to show that the inserted code is made from the colour, in capitals:
  // #1A2B3C.
  D.ShowColor(Html("#1a2B3c"));
  D.btOk->Click();
  // One text for each page, in the order visited: the keyword alone without its caption, the
  // palette code, the tuned colour.
  EXPECT_EQ(Host.Inserted, (std::vector<std::string>{"aqua", "#331011", "#1A2B3C"}));
  EXPECT_TRUE(D.GetVisible()) << "inserting leaves the dialog open";
  // Nothing selected, or no document: nothing.
  Host.Inserted.clear();
  D.pcMain->SetActivePageIndex(0);
  // Takes the selection away while a document is still there, so here only the missing row can
  // stop the insertion.
  D.lbColorsNamed->SetItemIndex(-1);
  D.btOk->Click();
  Host.Document = false;
  // This page needs no selected row, so now the missing document is the only thing that stops it.
  D.pcMain->SetActivePageIndex(2);
  D.btOk->Click();
  EXPECT_TRUE(Host.Inserted.empty());
}

TEST_F(ColorsTest, AListClickShowsTheColourAndTheSwatchOpensTheColourDialog) {
  TfmColors& D = Open();
  D.lbColorsNamed->SetItemIndex(75);  // lime
  // The handler is called directly, as the dialog is not on screen to receive a real click.
  D.lbColorsNamed->OnClick(D.lbColorsNamed);
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#00FF00");
  Host.Chosen = Html("#102030");
  D.shColor->OnMouseDown(D.shColor, mbLeft, TShiftState(), 3, 3);
  ASSERT_EQ(Host.Asked.size(), 1u);
  // The dialog is asked with the colour shown at that moment, here the lime set by the list click.
  EXPECT_EQ(Host.Asked[0], Html("#00FF00"));
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#102030");
  Host.Chosen = clNone;  // Cancel keeps the colour
  D.lbHTMLColor->OnClick(D.lbHTMLColor);
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#102030");
}

TEST_F(ColorsTest, TheLastColourOpensTheDialogAndClosingStoresTheShownOne) {
  Host.Last = Html("#ABCDEF");
  TfmColors& D = Open();
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#ABCDEF");
  EXPECT_EQ(D.sbGreen->GetPosition(), 0xCD);
  D.ShowColor(Html("#123456"));
  // Prepared beforehand because ShowModal does not return until the dialog closes; the key press
  // comes from inside its loop.
  IdleScript Script({[&] { pt::KeyPress(VK_ESCAPE); }});
  D.ShowModal();
  // Leaving by Esc stores the colour as well: closing is what saves it, not inserting.
  EXPECT_EQ(Host.Last, Html("#123456"));
  // A system colour stands for what it is now.
  Host.Last = clBtnFace;
  // The first dialog is destroyed by this call, so D must not be touched below.
  TfmColors& Again = Open();
  // clBtnFace is a system colour number and not red, green and blue values; ColorToRGB gives the
  // actual colour it must be opened with.
  EXPECT_EQ(Again.GetCurrentColor(), TColor(ColorToRGB(clBtnFace)));
}

TEST_F(ColorsTest, AListRowShowsItsSwatchAndName) {
  TfmColors& D = Show();
  // Brings row 2 into view at a known place before its rectangle and pixels are read.
  D.lbColorsNamed->SetTopIndex(0);
  Pump();
  const TRect R = D.lbColorsNamed->ItemRect(2);  // aqua
  const HWND H = D.lbColorsNamed->GetHandle();
  // ClientPixel gives red first, so aqua is 0x00FFFF here, unlike the list's $00FFFF00.
  EXPECT_EQ(pt::ClientPixel(H, 20, (R.top + R.bottom) / 2), 0x00FFFFu) << "the swatch";
  int Ink = 0;
  // The name is looked for in columns 50 to 119. Dark pixels are counted against a low bound, so
  // the exact glyph shapes do not matter.
  for (int X = 50; X < 120; ++X)
    for (int Y = R.top; Y < R.bottom; ++Y)
      if (Dark(pt::ClientPixel(H, X, Y))) ++Ink;
  EXPECT_GT(Ink, 10) << "the name in window text";
  for (int Y = R.top; Y < R.bottom; ++Y) EXPECT_FALSE(Dark(pt::ClientPixel(H, 45, Y))) << "nothing between";
}

// The screen: left half red-ish, right half a gradient of blue, 400 x 300.
std::vector<COLORREF> FakeScreenPixels() {
  std::vector<COLORREF> Pixels(400 * 300);
  // Stored row by row. In the right half the blue value is the column less 200, so a colour tells
  // where it was picked: column 300 gives 100 and column 310 gives 110.
  for (int Y = 0; Y < 300; ++Y)
    for (int X = 0; X < 400; ++X) Pixels[size_t(Y * 400 + X)] = X < 200 ? RGB(200, 10, 20) : RGB(0, 0, BYTE(X - 200));
  return Pixels;
}

TEST_F(ColorsTest, PickingFollowsThePointerOverTheScreenAndAReleaseEndsIt) {
  // Has to be in place before picking starts reading colours.
  pt::SetScreenImage(400, 300, FakeScreenPixels());
  TfmColors& D = Show();
  D.pcMain->SetActivePageIndex(2);
  Pump();
  Click(D.sbPickColor, 5, 5);
  Pump();
  ASSERT_TRUE(D.IsPicking());
  bool Cross = false;
  EXPECT_EQ(pt::PointerGrabWindow(&Cross), D.GetHandle()) << "the pointer is grabbed";
  EXPECT_TRUE(Cross) << "with the crosshair";
  pt::MouseMove(50, 40);
  Pump();
  EXPECT_EQ(D.GetCurrentColor(), TColor(RGB(200, 10, 20)));
  // The swatch already has the new colour, while the code label keeps the white of the opening
  // until the release.
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#FFFFFF") << "only the swatch follows while picking";
  pt::MouseMove(300, 10);
  Pump();
  // Column 300 of the gradient: 300 - 200 = 100.
  EXPECT_EQ(D.GetCurrentColor(), TColor(RGB(0, 0, 100)));
  pt::MouseMove(5000, 10);  // off every screen: the swatch keeps its colour
  Pump();
  EXPECT_EQ(D.GetCurrentColor(), TColor(RGB(0, 0, 100)));
  // Button 2 at column 310, so the final colour is blue 110, or 6E in the code.
  pt::MouseDown(310, 20, 2);
  pt::MouseUp(310, 20, 2);
  Pump();
  EXPECT_FALSE(D.IsPicking()) << "a release of any button ends picking";
  EXPECT_EQ(pt::PointerGrabWindow(), nullptr);
  EXPECT_EQ(D.lbHTMLColor->GetCaption(), "#00006E");
  // Bars and squares catch up at the release together with the label.
  EXPECT_EQ(D.sbBlue->GetPosition(), 110);
  EXPECT_EQ(D.ShadeSquares[srCold][0]->GetBrush()->GetColor(), TColor(RGB(0, 0, 110)));
  EXPECT_TRUE(Host.Inserted.empty()) << "the ending press reaches no control";
}

TEST_F(ColorsTest, ClosingTheDialogEndsPickingAndKeepsThePickedColour) {
  pt::SetScreenImage(400, 300, FakeScreenPixels());
  TfmColors& D = Open();
  // Three separate steps, run one after another inside the modal loop, so the pointer's move is
  // dealt with before Close is called.
  IdleScript Script({[&] {
                       D.pcMain->SetActivePageIndex(2);
                       D.StartColorPick();
                     },
                     [&] { pt::MouseMove(20, 20); }, [&] { D.Close(); }});
  D.ShowModal();
  EXPECT_FALSE(D.IsPicking());
  EXPECT_EQ(pt::PointerGrabWindow(), nullptr) << "the grab ends with the dialog";
  EXPECT_EQ(GetCapture(), nullptr);
  // Point 20, 20 lies in the left half. Its colour is stored although no button release ever
  // completed the pick.
  EXPECT_EQ(Host.Last, TColor(RGB(200, 10, 20)));
}

}  // namespace
