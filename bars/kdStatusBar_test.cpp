// The status bar: defaults, panel width rules, the layout, painting and hit testing with
// every painter, the size grip, the hint panel, the container, lamps and lock keys.
#include "bars/kdStatusBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/kdOffice11.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace {

using klv::classlib::testutil::TOwned;
using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;
using klv::lookandfeel::testutil::ThemedScope;
namespace pt = klv::platform::test;

// Fixture that gives each test a fresh form with one status bar on it. A test that needs another
// border style or size calls MakeForm again, which destroys the previous form and bar, so panels
// must be added after that call.
class StatusBarTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override { MakeForm(bsNone, 400, 200); }
  // The form goes before the base class cleans up. The simulated lock keys live outside the form,
  // so they are switched off here or the next test would start with them toggled.
  void TearDown() override {
    Form.reset();
    pt::SetLockKeys(false, false, false);
    klv::classlib::testutil::ControlTest::TearDown();
  }
  // Replaces the form and points Bar at the new bar. The old form is destroyed first, because a
  // single reset with a new form would build the second while the first still existed. Panel and
  // bar pointers taken earlier dangle afterwards.
  void MakeForm(TBorderStyle Border, int W, int H) {
    Form.reset();
    Form.reset(new TForm(nullptr));
    Form->SetBorderStyle(Border);
    Form->SetBounds(0, 0, W, H);
    // Passing the form as owner makes it delete the bar. SetParent below is a separate step that
    // places the bar on the form.
    Bar = new TkdStatusBar(Form.get());
    Bar->SetName("kdStatusBar");
    Bar->SetParent(Form.get());
  }
  // Appends a panel of the given content width. A text panel takes 2 pixels more in the layout for
  // its bevel, so AddPanel(50) occupies 52.
  TkdStatusBarPanel* AddPanel(int Width, bool Fixed = true) {
    TkdStatusBarPanel* P = Bar->GetPanels()->Add();
    P->SetWidth(Width);
    P->SetFixed(Fixed);
    return P;
  }
  // Returns the layout for a bar W pixels wide, with panels and separators alternating: three
  // panels give five entries, and entry 1 is the first separator.
  std::vector<int32_t> Widths(int W) {
    std::vector<int32_t> R;
    Bar->CalculatePanelWidths(W, R);
    return R;
  }
  TOwned<TForm> Form;
  TkdStatusBar* Bar = nullptr;  // owned by the form
};

TEST_F(StatusBarTest, NewBarAndPanelDefaults) {
  EXPECT_EQ(Bar->GetHeight(), 20);
  EXPECT_EQ(Bar->GetAlign(), alBottom);
  EXPECT_EQ(Bar->GetColor(), clBtnFace);
  EXPECT_TRUE(Bar->GetSizeGrip());
  EXPECT_FALSE(Bar->GetParentFont());
  EXPECT_EQ(Bar->GetPaintStyleProperty(), stpsStandard);
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarStandardPainter::Instance());
  EXPECT_EQ(Bar->GetBorderWidth(), 0);
  // A negative border width is clamped to 0 rather than stored or rejected.
  Bar->SetBorderWidth(-4);
  EXPECT_EQ(Bar->GetBorderWidth(), 0);

  TkdStatusBarPanel* P = Bar->GetPanels()->Add();
  EXPECT_EQ(P->GetBevel(), dxpbLowered);
  EXPECT_TRUE(P->GetFixed());
  EXPECT_TRUE(P->GetVisible());
  EXPECT_EQ(P->GetMinWidth(), 20);
  EXPECT_EQ(P->GetWidth(), 50);
  EXPECT_EQ(P->GetPanelStyleClassName(), "TkdStatusBarTextPanelStyle");
  // The bar holds one panel at index 0, so index 1 is the first one out of range and must throw.
  EXPECT_THROW(Bar->GetPanels()->GetItem(1), Exception);
}

// Table test of how the minimum width, the assigned width and the panel style settle the width
// that is read back and the width the layout uses.
TEST_F(StatusBarTest, PanelWidthRules) {
  // One row of the table. The marker for "leave unset" is -1000 because a small negative number
  // such as -5 is itself a tested input.
  struct Case {
    const char* Name;
    const char* StyleClass;
    int MinWidth;  // set first unless -1000
    int Width;     // set next unless -1000
    int ReadMin, ReadWidth, CalcWidth;
  };
  // A keyboard panel's width depends on the font, so the expected value is measured here instead
  // of written as a constant. The probe panel is cleared again so that the cases start from an
  // empty collection.
  const int Keys = [&] {
    TkdStatusBarPanel* K = Bar->GetPanels()->Add();
    K->SetPanelStyleClassName("TkdStatusBarKeyboardStatePanelStyle");
    const int W = K->GetWidth();
    Bar->GetPanels()->Clear();
    return W;
  }();
  // CalcWidth is the read width plus 2 for a panel that draws a bevel. In the first row, width 10
  // is raised to the minimum 40 and the layout gets 42. Keyboard panels and panels of an unknown
  // style add nothing.
  const Case Cases[] = {
      {"width below the minimum is raised", "TkdStatusBarTextPanelStyle", 40, 10, 40, 40, 42},
      {"a negative minimum reads 0", "TkdStatusBarTextPanelStyle", -5, -1000, 0, 50, 52},
      {"a minimum above the width raises it", "TkdStatusBarTextPanelStyle", 80, -1000, 80, 80, 82},
      {"a keyboard panel measures its keys", "TkdStatusBarKeyboardStatePanelStyle", -1000, 105, Keys, Keys, Keys},
      {"an unregistered style gives 20/50 and no frame", "TNoSuchStyle", -1000, -1000, 20, 50, 50},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdStatusBarPanel* P = Bar->GetPanels()->Add();
    P->SetPanelStyleClassName(C.StyleClass);
    // The minimum is set first so that the width that follows is checked against it, as the first
    // row needs.
    if (C.MinWidth != -1000) P->SetMinWidth(C.MinWidth);
    if (C.Width != -1000) P->SetWidth(C.Width);
    EXPECT_EQ(P->GetMinWidth(), C.ReadMin);
    EXPECT_EQ(P->GetWidth(), C.ReadWidth);
    EXPECT_EQ(P->CalcWidth(), C.CalcWidth);
    Bar->GetPanels()->Clear();
  }
  // Keys must differ from the 105 assigned in the table, or that row could not show that the
  // assigned width is ignored. Exceeding 50 shows that the width is not simply the default.
  EXPECT_NE(Keys, 105);
  EXPECT_GT(Keys, 50);
}

// With no free panel the last one stretches: 300 - 108 = 192 instead of 52. Once the middle panel
// is free it takes the same 192 and the last returns to 52. Both layouts add up to 300.
TEST_F(StatusBarTest, LayoutGivesTheRestToTheFreePanelOrTheLastOfFixedOnes) {
  AddPanel(50);
  TkdStatusBarPanel* Middle = AddPanel(50);
  AddPanel(50);
  // Widths include the bevel frame (2); separators are 2.
  EXPECT_EQ(Widths(300), (std::vector<int32_t>{52, 2, 52, 2, 300 - 52 - 2 - 52 - 2}));
  Middle->SetFixed(false);
  EXPECT_EQ(Widths(300), (std::vector<int32_t>{52, 2, 300 - 52 - 2 - 2 - 52, 2, 52}));
}

// Paints every painter with BorderWidth 0 and 3 and checks that the rectangles the panels
// were drawn into are those GetPanelAt answers.
TEST_F(StatusBarTest, PaintingAndHitTestingAgreeForEveryPainterAndBorder) {
  // Visual styles must be active here, otherwise stpsXP falls back to the Standard painter and the
  // XP case would test nothing new.
  ThemedScope Theme;
  Bar->SetSizeGrip(false);
  Bar->SetHeight(24);
  // Braced initialisers are evaluated left to right, so the panels are added in the order of the
  // vector. The free panel sits in the middle, which makes the third one's position depend on the
  // stretched width.
  std::vector<TkdStatusBarPanel*> Panels{AddPanel(60), AddPanel(40, false), AddPanel(70)};
  std::vector<TRect> Drawn(3);
  for (size_t I = 0; I < Panels.size(); ++I)
    Panels[I]->OnDrawPanel = [&Drawn, I](TkdStatusBarPanel*, TkcCanvas*, const TRect& R, bool& Done) {
      Drawn[I] = R;
      Done = true;
    };
  for (TkdStatusBarPaintStyle Style : {stpsStandard, stpsFlat, stpsOffice11, stpsXP})
    for (int Border : {0, 3}) {
      SCOPED_TRACE(std::to_string(Style) + " border " + std::to_string(Border));
      Bar->SetPaintStyle(Style);
      Bar->SetBorderWidth(Border);
      Surface S(Bar->GetWidth(), Bar->GetHeight());
      Bar->PaintTo(S.Canvas.get(), TRect{0, 0, Bar->GetWidth(), Bar->GetHeight()});
      for (size_t I = 0; I < Panels.size(); ++I) {
        const TRect& R = Drawn[I];
        // An empty rectangle would make the sample points below meaningless, so the test stops
        // here if a panel was given no room.
        ASSERT_LT(R.left, R.right);
        // Right edges are exclusive, so R.right - 1 is the last column that belongs to the panel.
        for (int X : {R.left, (R.left + R.right) / 2, R.right - 1})
          EXPECT_EQ(Bar->GetPanelAt(X, (R.top + R.bottom) / 2), Panels[I]) << "x " << X;
      }
      // The drawn rectangle lies inside the bevel. With a bevel of 1, column right is the bevel
      // itself and right + 1 is the first column of the separator.
      EXPECT_EQ(Bar->GetPanelAt(Drawn[0].right + 1, 12), nullptr) << "the separator is no panel";
    }
  // XP is the last style of the loop. This confirms that its own painter was in use and not the
  // fallback.
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarXPPainter::Instance());
}

TEST_F(StatusBarTest, BorderWidthInsetsOnlyTheStandardAndFlatPanels) {
  ThemedScope Theme;
  Bar->SetSizeGrip(false);
  Bar->SetBounds(0, 0, 200, 30);
  TkdStatusBarPanel* P = AddPanel(50);
  TRect Seen{};
  // Records the rectangle and leaves the handler's bool argument as it was, unlike the handlers in
  // the previous test, which set it to true.
  P->OnDrawPanel = [&Seen](TkdStatusBarPanel*, TkcCanvas*, const TRect& R, bool&) { Seen = R; };
  Bar->SetBorderWidth(3);
  struct Case {
    TkdStatusBarPaintStyle Style;
    TRect Inside;  // the panel's rectangle inside its bevel
  };
  // For Standard on a bar 30 high, the top is 2 + 3 + 1 = 6, the bottom 30 - 3 - 1 = 26 and the
  // left 3 + 1 = 4. The only panel is also the last, so it stretches across the bar whatever its
  // own width.
  const Case Cases[] = {
      {stpsStandard, TRect{4, 6, 199 - 3, 26}},  // 3 in, top 2 + 3, bevel 1
      {stpsFlat, TRect{4, 6, 196, 26}},
      {stpsOffice11, TRect{2, 2, 198, 28}},  // 1 of border, 1 of frame; BorderWidth ignored
      {stpsXP, TRect{0, 2, 200, 30}},        // no bevel; BorderWidth ignored
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Style);
    Bar->SetPaintStyle(C.Style);
    Surface S(200, 30);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 200, 30});
    EXPECT_EQ(Seen.left, C.Inside.left);
    EXPECT_EQ(Seen.top, C.Inside.top);
    EXPECT_EQ(Seen.bottom, C.Inside.bottom);
  }
}

// Checks single pixels whose positions follow from the layout: each panel is 40 + 2 wide and
// separators are 2, so the panels start at x 0, 44 and 88. Row 10 is away from the top and bottom
// edges.
TEST_F(StatusBarTest, PainterPixels) {
  Bar->SetSizeGrip(false);
  Bar->SetBounds(0, 0, 200, 22);
  TkdStatusBarPanel* Raised = AddPanel(40);
  Raised->SetBevel(dxpbRaised);
  AddPanel(40);  // lowered, the default bevel
  TkdStatusBarPanel* Hidden = AddPanel(40);
  // Red would stand out if the invisible panel were filled with its style's colour. Being last,
  // this panel also stretches to the right end, so the whole range sampled below belongs to it.
  Hidden->GetPanelStyle()->SetColor(clRed);
  Hidden->SetVisible(false);
  auto Paint = [&](TkdStatusBarPaintStyle Style, Surface& S) {
    Bar->SetPaintStyle(Style);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 200, 22});
  };
  {
    Surface S(200, 22);
    Paint(stpsFlat, S);
    // Raised and lowered bevels look the same: one clBtnShadow frame.
    EXPECT_EQ(S.Pixel(0, 10), Rgb(clBtnShadow));
    EXPECT_EQ(S.Pixel(44, 10), Rgb(clBtnShadow));
    // One pixel inside each bevel. Equal colours show that the frame is a single pixel wide for
    // both bevels.
    EXPECT_EQ(S.Pixel(1, 10), S.Pixel(45, 10));
  }
  {
    Surface S(200, 22);
    Paint(stpsStandard, S);
    EXPECT_EQ(S.Pixel(0, 10), Rgb(clBtnHighlight)) << "raised: light left edge";
    EXPECT_EQ(S.Pixel(44, 10), Rgb(clBtnShadow)) << "lowered: dark left edge";
    // The invisible panel shows the bar's colour without a bevel, whatever its style's colour.
    for (int X = 88; X < 130; ++X) EXPECT_EQ(S.Pixel(X, 10), Rgb(clBtnFace)) << X;
  }
  {
    Surface S(200, 22);
    Paint(stpsOffice11, S);
    // A TColor holds blue in the high byte and red in the low one, so 0xF3F5F6 reads as red 0xF6 =
    // 246, green 0xF5 = 245 and blue 0xF3 = 243.
    EXPECT_EQ(S.Pixel(100, 0), static_cast<TColor>(0xF3F5F6)) << "top row RGB(246,245,243)";
    // Column 0 is the bar's border and column 1 the panel's frame. The expected colour is mixed
    // from Office11ToolbarColor2 at run time, so it follows whatever value that colour has.
    EXPECT_EQ(S.Pixel(1, 10), Rgb(MixColors(Office11ToolbarColor2, clBlack, 90)));
  }
}

TEST_F(StatusBarTest, WithNoPanelsOneEmptyLoweredPanelFillsTheArea) {
  Bar->SetSizeGrip(false);
  // The surface starts red, a colour this paint does not use, so a pixel the painter misses stays
  // red and CountNot falls below 100 * 20.
  Surface S(100, 20, clRed);
  Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 100, 20});
  EXPECT_EQ(S.Pixel(50, 0), Rgb(clBtnFace)) << "top indent";
  EXPECT_EQ(S.Pixel(0, 10), Rgb(clBtnShadow)) << "lowered edge";
  // The empty panel ends where the rectangle passed to PaintTo ends, so its light right edge is
  // expected at x 99.
  EXPECT_EQ(S.Pixel(99, 10), Rgb(clBtnHighlight));
  EXPECT_EQ(S.Pixel(50, 10), Rgb(clBtnFace));
  EXPECT_EQ(S.CountNot(clRed), 100 * 20) << "every pixel painted";
  // The area is drawn as a panel, but there is no panel object behind it and hit testing has
  // nothing to return.
  EXPECT_EQ(Bar->GetPanelAt(50, 10), nullptr);
}

// Starts from a state where the grip shows, then breaks one condition at a time and restores it
// before the next, so each failed check points to a single cause.
TEST_F(StatusBarTest, SizeGripOnlyOnASizeableNormalFormsCorner) {
  MakeForm(bsSizeable, 400, 300);
  TkdStatusBarPanel* Last = AddPanel(50);
  Form->Show();
  EXPECT_TRUE(Bar->IsSizeGripVisible());
  // 50 of content, 2 of bevel and 16 for the grip make 68.
  EXPECT_EQ(Last->CalcWidth(), 52 + 16) << "the last panel grows by the grip";
  // Over the grip the bar answers as the form's bottom-right corner.
  const TPoint Corner = Bar->ClientToScreen(TPoint{Bar->GetWidth() - 3, Bar->GetHeight() - 3});
  EXPECT_EQ(SendMessage(Bar->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(Corner.x, Corner.y)), HTBOTTOMRIGHT);
  const TPoint Middle = Bar->ClientToScreen(TPoint{10, 10});
  EXPECT_NE(SendMessage(Bar->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(Middle.x, Middle.y)), HTBOTTOMRIGHT);

  Bar->SetAlign(alTop);
  EXPECT_FALSE(Bar->IsSizeGripVisible()) << "not in the corner";
  // The alignment is put back before maximizing, so that only the window state can hide the grip
  // in the next check.
  Bar->SetAlign(alBottom);
  Form->SetWindowState(wsMaximized);
  EXPECT_FALSE(Bar->IsSizeGripVisible()) << "maximized";
  Form->SetWindowState(wsNormal);
  Form->SetBorderStyle(bsSingle);
  EXPECT_FALSE(Bar->IsSizeGripVisible()) << "not sizeable";
  // The property is switched off before the border becomes sizeable again, which leaves it as the
  // only reason for the grip to be hidden.
  Bar->SetSizeGrip(false);
  Form->SetBorderStyle(bsSizeable);
  EXPECT_FALSE(Bar->IsSizeGripVisible()) << "switched off";
}

// Pins the order as well as the names, since ClassAt and DescriptionAt address the registered
// styles by index.
TEST_F(StatusBarTest, StylesAreRegisteredByClassNameInOrder) {
  TkcRegisteredClasses* R = StatusBarPanelStyles();
  // An assertion, because the loop below reads four entries by index.
  ASSERT_EQ(R->Count(), 4);
  const char* Names[] = {"TkdStatusBarTextPanelStyle", "TkdStatusBarContainerPanelStyle",
                         "TkdStatusBarKeyboardStatePanelStyle", "TkdStatusBarStateIndicatorPanelStyle"};
  const char* Descriptions[] = {"Text Panel", "Container Panel", "Keyboard State Panel", "State Indicator Panel"};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(std::string(R->ClassAt(I)->ClassName()), Names[I]);
    EXPECT_EQ(R->DescriptionAt(I), Descriptions[I]);
    EXPECT_EQ(R->FindByClassName(Names[I]), R->ClassAt(I));
  }
  EXPECT_EQ(R->FindByClassName("tkdstatusbartextpanelstyle"), nullptr) << "the name must match exactly";
}

TEST_F(StatusBarTest, AutoHintIsExclusiveAndTakesTheHintAction) {
  TkdStatusBarPanel* First = AddPanel(50);
  TkdStatusBarPanel* Second = AddPanel(50);
  // The cast is unchecked. It holds because a new panel starts with the text style, and it would
  // not for a panel given another style class.
  auto Text = [](TkdStatusBarPanel* P) { return static_cast<TkdStatusBarTextPanelStyle*>(P->GetPanelStyle()); };
  Text(First)->SetAutoHint(true);
  // Turning AutoHint on for one panel turns it off for the panel that had it, so at most one of
  // the two shows hints.
  Text(Second)->SetAutoHint(true);
  EXPECT_FALSE(Text(First)->GetAutoHint());
  EXPECT_TRUE(Text(Second)->GetAutoHint());

  // Created on the stack without an owner, so no other object tries to delete it.
  THintAction Action(nullptr);
  Action.SetHint("Opens a file");
  EXPECT_TRUE(Bar->ExecuteAction(&Action));
  EXPECT_EQ(Second->GetText(), "Opens a file");
  EXPECT_EQ(First->GetText(), "");

  // An OnHint handler takes the hint over.
  int Hints = 0;
  Bar->OnHint = [&Hints](TObject*) { ++Hints; };
  Action.SetHint("Saves");
  // ExecuteAction returns false although the handler ran. The result tells whether a panel took
  // the hint, and here the panel keeps its earlier text.
  EXPECT_FALSE(Bar->ExecuteAction(&Action));
  EXPECT_EQ(Hints, 1);
  EXPECT_EQ(Second->GetText(), "Opens a file");
  // The handler refers to the local Hints and would also intercept the application's hint below,
  // so it is removed first.
  Bar->OnHint = nullptr;

  // The application's hint reaches the bar when the application has no OnHint.
  Form->Show();
  Application->SetHint("From the menu");
  EXPECT_EQ(Second->GetText(), "From the menu");
  // Application is shared by all tests in the process, so the hint is cleared rather than left for
  // the next one.
  Application->SetHint("");

  Text(Second)->SetAutoHint(false);
  Action.SetHint("Nowhere");
  EXPECT_FALSE(Bar->ExecuteAction(&Action)) << "no AutoHint panel left";
}

TEST_F(StatusBarTest, ContainerPanelHostsControlsClearOfTheGrip) {
  MakeForm(bsSizeable, 400, 300);
  // Four panels come first so that the container panel gets index 4, the number expected at the
  // end of its control's name.
  for (int I = 0; I < 4; ++I) AddPanel(30);
  TkdStatusBarPanel* P = AddPanel(80);
  // Naming another style class gives the panel a new style object, so the style is fetched only
  // after this call.
  P->SetPanelStyleClassName("TkdStatusBarContainerPanelStyle");
  auto* Style = static_cast<TkdStatusBarContainerPanelStyle*>(P->GetPanelStyle());
  TkdStatusBarContainerControl* C = Style->GetContainer();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetName(), "kdStatusBarContainer4");
  EXPECT_EQ(C->GetParent(), Bar);
  auto* Child = new TPanel(Form.get());
  Child->SetParent(C);
  Form->Show();
  ASSERT_TRUE(Bar->IsSizeGripVisible());
  Surface S(Bar->GetWidth(), Bar->GetHeight());
  // The container's bounds are read after this paint, once the panels have been laid out for the
  // bar's present size.
  Bar->PaintTo(S.Canvas.get(), TRect{0, 0, Bar->GetWidth(), Bar->GetHeight()});
  const int GripLeft = Bar->GetWidth() - 16;
  // As the last panel, this one reaches under the grip. The hosted control has to stop 16 pixels
  // earlier or it would cover the grip.
  EXPECT_LE(C->GetLeft() + C->GetWidth(), GripLeft) << "clear of the grip";
  EXPECT_GT(C->GetWidth(), 0);
  EXPECT_EQ(Child->GetWidth(), C->GetWidth()) << "the child fills the container";
  EXPECT_EQ(Child->GetHeight(), C->GetHeight());

  // The container is a real child control, so hiding the panel has to hide the control as well.
  P->SetVisible(false);
  EXPECT_FALSE(C->GetVisible());
  P->SetVisible(true);

  // Destroying the container leaves the panel without a style.
  TObject::Free(C);
  // Freeing the control ends the style too: the panel lets go of it and its class name reads
  // empty. C must not be used from here on.
  EXPECT_EQ(P->GetPanelStyle(), nullptr);
  EXPECT_EQ(P->GetPanelStyleClassName(), "");
}

TEST_F(StatusBarTest, StateLampsMeasureTheirVisibleBitmaps) {
  TkdStatusBarPanel* P = Bar->GetPanels()->Add();
  P->SetPanelStyleClassName("TkdStatusBarStateIndicatorPanelStyle");
  auto* Style = static_cast<TkdStatusBarStateIndicatorPanelStyle*>(P->GetPanelStyle());
  EXPECT_EQ(P->GetWidth(), 20) << "no lamps";
  // Adds one lamp for each indicator type, which makes seven, and checks that every type yields a
  // bitmap of the same size.
  for (int T = sitOff; T <= sitPurple; ++T) {
    TkdStatusBarStateIndicatorItem* It = Style->GetIndicators()->Add();
    It->SetIndicatorType(static_cast<TkdStatusBarStateIndicatorType>(T));
    EXPECT_EQ(It->GetIndicatorBitmap()->GetWidth(), 17) << T;
    EXPECT_EQ(It->GetIndicatorBitmap()->GetHeight(), 8) << T;
    EXPECT_EQ(It->GetIndicatorBitmap()->GetPixelFormat(), pf4bit) << T << ": 16 colours";
  }
  // A leading space of 4, then 17 of bitmap and 4 of space for each lamp: 4 + 7 * 21 = 151.
  EXPECT_EQ(P->GetWidth(), 4 + 7 * 21);
  EXPECT_TRUE(P->GetFixed());
  // The assigned 500 is ignored, because this style derives its width from the lamps.
  P->SetWidth(500);
  EXPECT_EQ(P->GetWidth(), 151) << "not sizeable";
  // A hidden lamp gives up its bitmap and its space: 4 + 6 * 21 = 130.
  Style->GetIndicators()->GetItem(2)->SetVisible(false);
  EXPECT_EQ(P->GetWidth(), 4 + 6 * 21);

  // The lamps differ in colour: the red one shows red at its middle.
  Bar->SetSizeGrip(false);
  // The position computed below relies on a spacing of 4, so it is set explicitly.
  Style->SetSpacing(4);
  Surface S(200, 20);
  Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 200, 20});
  // Comes to 68. The hidden lamp takes no room, so the red one is the fourth to be drawn although
  // it is the fifth in the collection.
  const int RedLeft = 1 + 4 + 3 * 21;  // bevel, spacing, three lamps before (the blue one hidden)
  // Nine pixels into the 17-pixel lamp is its middle. Row 11 is halfway between the top indent of
  // 2 and the bar's height of 20.
  const TColor Mid = S.Pixel(RedLeft + 9, 11);
  // Thresholds instead of an exact value, so the check asks for a clearly red pixel and not one
  // particular shade.
  EXPECT_GT(GetRValue(Mid), 180) << std::hex << Mid;
  EXPECT_LT(GetGValue(Mid), 100);
}

TEST_F(StatusBarTest, KeyboardPanelWidthAndBevels) {
  Bar->SetSizeGrip(false);
  TkdStatusBarPanel* P = Bar->GetPanels()->Add();
  P->SetPanelStyleClassName("TkdStatusBarKeyboardStatePanelStyle");
  auto* Style = static_cast<TkdStatusBarKeyboardStatePanelStyle*>(P->GetPanelStyle());
  TkcCanvas* C = Bar->GetCanvasWrapper();
  // KeyCaptionWidth measures text on this canvas, so the style's font has to be selected first or
  // the sum would not match the panel's own measurement.
  C->AssignFont(Style->GetFont());
  int Boxes = 0;
  for (int K = dxksCapsLock; K <= dxksInsert; ++K)
    Boxes += Style->KeyCaptionWidth(C, static_cast<TkdStatusBarKeyboardState>(K));
  // The captions, plus 2 extra pixels for each of the four key boxes and 2 for each of the three
  // gaps between them.
  EXPECT_EQ(P->GetWidth(), Boxes + 4 * 2 + 3 * 2);
  EXPECT_EQ(P->CalcWidth(), P->GetWidth()) << "the panel's own bevel is not drawn";
  EXPECT_EQ(Style->GetInsertKeyAppearance()->GetInactiveCaption(), "INS");
  EXPECT_EQ(Style->GetInsertKeyAppearance()->GetActiveCaption(), "OVR");
  EXPECT_EQ(Style->GetInsertKeyAppearance()->GetInactiveFontColor(), clBtnShadow);

  // Each key box has the panel's bevel under Standard, none under XP.
  ThemedScope Theme;
  for (TkdStatusBarPaintStyle Style2 : {stpsStandard, stpsXP}) {
    Bar->SetPaintStyle(Style2);
    Surface S(300, 20, clRed);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 300, 20});
    // Column 0 is the left edge of the first key box, where its bevel would be.
    const TColor Left = S.Pixel(0, 10);
    if (Style2 == stpsStandard)
      EXPECT_EQ(Left, Rgb(clBtnShadow));
    else
      EXPECT_NE(Left, Rgb(clBtnShadow));
  }

  // An empty set leaves no keys to measure, and the width goes back to the default of 50.
  Style->SetKeyboardStates(TkdStatusBarKeyboardStates());
  EXPECT_EQ(P->GetWidth(), 50);
}

// Polling repaints only when a toggle changed; a held key that stays toggled counts by
// its toggle bit alone.
TEST_F(StatusBarTest, KeyPollingRepaintsOnlyOnAToggleChange) {
  TkdStatusBarPanel* P = Bar->GetPanels()->Add();
  P->SetPanelStyleClassName("TkdStatusBarKeyboardStatePanelStyle");
  TkdStatusBarKeyboardStateNotifier* N =
      static_cast<TkdStatusBarKeyboardStatePanelStyle*>(P->GetPanelStyle())->GetNotifier();
  EXPECT_EQ(N->WatchedCount(), 4);
  EXPECT_EQ(N->GetTimer()->GetInterval(), 100u);
  EXPECT_TRUE(N->GetTimer()->GetEnabled());
  // Sets the baseline. CheckKeys compares with what it saw last, so without this call the first
  // step would depend on the keys' state when the panel was created.
  N->CheckKeys();
  struct Step {
    const char* Name;
    bool Caps;
    // Raw keyboard state byte of the Insert key: bit 0 is the toggle and bit 7 (0x80) means the
    // key is down, so 0x81 is held and toggled on.
    BYTE Insert;
    bool Repaints;
  };
  // The steps build on each other and cannot be reordered. From 0x81 to 0x01 only the down bit
  // changes, so nothing repaints. From 0x01 to 0x80 the toggle bit drops from 1 to 0, so the bar
  // repaints.
  const Step Steps[] = {
      {"nothing changed", false, 0x00, false},
      {"Caps Lock toggled elsewhere", true, 0x00, true},
      {"Insert pressed and held, toggled on", true, 0x81, true},
      {"Insert released, still on", true, 0x01, false},
      {"Insert pressed again, held, now off", true, 0x80, true},
      {"Caps Lock off", false, 0x00, true},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    pt::SetLockKeys(S.Caps, false, false);
    BYTE State[256];
    // The whole table is read after the lock keys are set and written back with only Insert
    // changed, which keeps the Caps Lock state just made.
    GetKeyboardState(State);
    State[VK_INSERT] = S.Insert;
    SetKeyboardState(State);
    const int64_t Before = Bar->GetChangeCount();
    EXPECT_EQ(N->CheckKeys(), S.Repaints);
    // The counter must rise by exactly one, so a second repaint for the same change fails as well.
    EXPECT_EQ(Bar->GetChangeCount() - Before, S.Repaints ? 1 : 0);
    EXPECT_EQ(IsKeyToggled(VK_INSERT), (S.Insert & 1) != 0);
  }
}

// No theme is installed here, so a bar that follows the look and feel chooses by its kind even
// though native style is requested.
TEST_F(StatusBarTest, UseLookAndFeelPicksByKindWhenStylesAreOff) {
  Bar->SetPaintStyle(stpsUseLookAndFeel);
  Bar->GetLookAndFeel()->SetNativeStyle(true);
  Bar->GetLookAndFeel()->SetKind(lfStandard);
  // GetPaintStyle returns the resolved style, not the stpsUseLookAndFeel that was set.
  EXPECT_EQ(Bar->GetPaintStyle(), stpsStandard);
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarStandardPainter::Instance());
  Bar->GetLookAndFeel()->SetKind(lfUltraFlat);
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarFlatPainter::Instance());
  // Asking for XP directly also ends at the Standard painter while visual styles are off.
  Bar->SetPaintStyle(stpsXP);
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarStandardPainter::Instance()) << "no visual styles here";
}

TEST_F(StatusBarTest, ClicksReachThePanelUnderTheMouseAlsoWhenHidden) {
  Bar->SetSizeGrip(false);
  TkdStatusBarPanel* A = AddPanel(60);
  TkdStatusBarPanel* B = AddPanel(60);
  // An invisible panel keeps its place in the layout. The first panel ends at 62 and the separator
  // at 64, so x 90 lies in this one.
  B->SetVisible(false);
  std::vector<TkdStatusBarPanel*> Clicked, Doubled;
  A->OnClick = [&Clicked](TObject* S) { Clicked.push_back(static_cast<TkdStatusBarPanel*>(S)); };
  B->OnClick = [&Clicked](TObject* S) { Clicked.push_back(static_cast<TkdStatusBarPanel*>(S)); };
  B->OnDblClick = [&Doubled](TObject* S) { Doubled.push_back(static_cast<TkdStatusBarPanel*>(S)); };
  Form->Show();
  klv::classlib::testutil::Click(Bar, 10, 10);
  // Messages are pumped after every click so that the handlers have run before the next one is
  // sent.
  klv::classlib::testutil::Pump();
  klv::classlib::testutil::Click(Bar, 90, 10);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Clicked, (std::vector<TkdStatusBarPanel*>{A, B}));
  // A second click at the same spot straight after the first arrives as a double click. Clicked
  // was compared beforehand, so the test does not depend on whether this one adds to it.
  klv::classlib::testutil::Click(Bar, 90, 10);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Doubled, (std::vector<TkdStatusBarPanel*>{B}));
}

// Every pen, brush, bitmap and memory DC a paint makes is released again.
TEST_F(StatusBarTest, PaintingLeavesNoGdiObjects) {
  ThemedScope Theme;
  // A sizeable form makes the grip part of each paint. Together with the text, keyboard and lamp
  // panels this brings most drawing paths into the count.
  MakeForm(bsSizeable, 400, 300);
  AddPanel(50);
  TkdStatusBarPanel* K = Bar->GetPanels()->Add();
  K->SetPanelStyleClassName("TkdStatusBarKeyboardStatePanelStyle");
  TkdStatusBarPanel* L = Bar->GetPanels()->Add();
  L->SetPanelStyleClassName("TkdStatusBarStateIndicatorPanelStyle");
  // Without at least one lamp the indicator panel would have no bitmap to draw.
  static_cast<TkdStatusBarStateIndicatorPanelStyle*>(L->GetPanelStyle())->GetIndicators()->Add();
  AddPanel(50);
  Form->Show();
  ASSERT_TRUE(Bar->IsSizeGripVisible());
  Surface S(400, 20);
  for (TkdStatusBarPaintStyle Style : {stpsStandard, stpsFlat, stpsOffice11, stpsXP}) {
    Bar->SetPaintStyle(Style);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 400, 20});  // fonts and brushes settle
    // Counted after a first paint with this style, so that objects kept between paints are already
    // included and only those left by later paints show up.
    const int Before = pt::LiveGdiObjectCount();
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 400, 20});
    Bar->PaintTo(S.Canvas.get(), TRect{50, 0, 50, 20});  // empty
    Bar->PaintTo(S.Canvas.get(), TRect{40, 10, 0, 0});   // inverted
    EXPECT_EQ(pt::LiveGdiObjectCount(), Before) << Style;
  }
}

// The timer polls every 100 ms: a toggle made elsewhere repaints once, a quiet tick not.
TEST_F(StatusBarTest, TheTimerPollsTheLocksEveryTenthOfASecond) {
  pt::FreezeClock(true);
  // Lets the clock run again however the test ends, since a frozen clock would affect later tests.
  TScopeExit Thaw([] { pt::FreezeClock(false); });
  TkdStatusBarPanel* P = Bar->GetPanels()->Add();
  P->SetPanelStyleClassName("TkdStatusBarKeyboardStatePanelStyle");
  Form->Show();
  // Handles the messages left over from showing the form, so that they cannot raise the counter
  // once Start has been read.
  pt::PumpMessages();
  const int64_t Start = Bar->GetChangeCount();
  pt::SetLockKeys(false, true, false);
  pt::AdvanceClock(50);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetChangeCount(), Start) << "not before the tick";
  // 50 + 60 = 110 ms since the clock was last still, which passes the first tick at 100.
  pt::AdvanceClock(60);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetChangeCount(), Start + 1) << "Num Lock seen at the tick";
  // Now at 220 ms, past the second tick at 200, with no key toggled in between.
  pt::AdvanceClock(110);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetChangeCount(), Start + 1) << "a quiet tick repaints nothing";
}

// The XP painter measures with the "Status" style's part sizes and draws its parts; the
// theme going away makes the bar choose the Standard painter again.
TEST_F(StatusBarTest, XPPainterUsesTheStatusStyleParts) {
  // Held by pointer so that the theme can be taken away in the middle of the test.
  auto Theme = std::make_unique<ThemedScope>();
  (*Theme)->PartSizes[{1, 0}] = SIZE{5, 5};
  (*Theme)->PartSizes[{3, 0}] = SIZE{14, 14};
  MakeForm(bsSizeable, 400, 300);
  AddPanel(50);
  AddPanel(50);
  Form->Show();
  Bar->SetPaintStyle(stpsXP);
  ASSERT_EQ(Bar->GetPainter(), TkdStatusBarXPPainter::Instance());
  EXPECT_EQ(Bar->GetPainter()->GetSeparatorWidth(), 5);
  EXPECT_EQ(Bar->GetPainter()->GetSizeGripSize().cx, 14);
  // Entry 1 of the layout is the first separator. It takes the 5 pixels set for part 1 instead of
  // the 2 that the Standard layout uses.
  EXPECT_EQ(Widths(300)[1], 5);
  const int W = Bar->GetWidth(), H = Bar->GetHeight();
  Surface S(W, H);
  Bar->PaintTo(S.Canvas.get(), TRect{0, 0, W, H});
  // The fake theme paints each part in a colour of its own, so a pixel's colour tells which part
  // was drawn there.
  auto Part = [](int PartId) {
    const COLORREF C = klv::platform::test::FakeTheme::PartColor(u"Status", PartId, 0);
    return static_cast<TColor>(C);
  };
  EXPECT_EQ(S.Pixel(W / 2, 0), Part(0)) << "background";
  // The first panel takes 52 pixels, so the separator covers x 52 to 56 and this is its middle
  // column.
  EXPECT_EQ(S.Pixel(52 + 2, H / 2), Part(1)) << "the gap between the panels";
  EXPECT_EQ(S.Pixel(W - 3, H - 3), Part(3)) << "the gripper";
  EXPECT_EQ(S.Pixel(1, H / 2), Part(0)) << "panels get no bevel";

  Theme.reset();
  // The bar is told of the change explicitly, and afterwards its painter is the fallback one.
  Bar->ThemeChanged();
  EXPECT_EQ(Bar->GetPainter(), TkdStatusBarStandardPainter::Instance());
}

// The system grip is drawn over the last panel keeping what is under it; the row below it
// and the column to its right take the bar's colour.
TEST_F(StatusBarTest, SizeGripKeepsThePanelUnderIt) {
  MakeForm(bsSizeable, 400, 300);
  TkdStatusBarPanel* P = AddPanel(50);
  P->GetPanelStyle()->SetColor(clRed);
  Form->Show();
  ASSERT_TRUE(Bar->IsSizeGripVisible());
  const int W = Bar->GetWidth(), H = Bar->GetHeight();
  struct Case {
    TkdStatusBarPaintStyle Style;
    TColor Under;  // what shows between the grip's marks
  };
  // clNone marks a style for which the colour under the grip is not checked. The grip marks and
  // the full coverage are checked for both.
  for (const Case& C : {Case{stpsStandard, clRed}, Case{stpsOffice11, clNone}}) {
    SCOPED_TRACE(C.Style);
    Bar->SetPaintStyle(C.Style);
    Surface S(W, H, clLime);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, W, H});
    int Marks = 0, Kept = 0;
    // Scans a square of 16 by 16 that leaves out the last row and the last column, as those take
    // the bar's colour.
    for (int Y = H - 17; Y < H - 1; ++Y)
      for (int X = W - 17; X < W - 1; ++X) {
        const TColor Px = S.Pixel(X, Y);
        // Accepts the mark colours of either painter, so the same count serves both cases.
        if (Px == Rgb(clBtnShadow) || Px == Rgb(clBtnHighlight) || Px == Rgb(Office11GripDarkColor)) ++Marks;
        if (C.Under != clNone && Px == Rgb(C.Under)) ++Kept;
      }
    EXPECT_GT(Marks, 6) << "grip marks drawn";
    if (C.Under != clNone) EXPECT_GT(Kept, 40) << "the panel shows between the marks";
    EXPECT_EQ(S.CountNot(clLime), W * H) << "every pixel painted";
  }
  Bar->SetPaintStyle(stpsStandard);
  Surface S(W, H);
  Bar->PaintTo(S.Canvas.get(), TRect{0, 0, W, H});
  EXPECT_EQ(S.Pixel(W - 5, H - 1), Rgb(clBtnFace)) << "the bevel below the grip is cleared";
}

TEST_F(StatusBarTest, AFontChangeReachesStylesThatFollowTheBar) {
  TkdStatusBarPanel* Follows = AddPanel(50);
  TkdStatusBarPanel* Own = AddPanel(50);
  // Touching the style's own font is enough to stop it from following the bar. ParentFont needs no
  // separate call.
  Own->GetPanelStyle()->GetFont()->SetSize(20);
  EXPECT_FALSE(Own->GetPanelStyle()->GetParentFont()) << "changing the style's font ends following";
  // Changed only after the second style has its own font, so a bar that pushed its font to every
  // panel would overwrite the 20 and fail below.
  Bar->GetFont()->SetSize(14);
  EXPECT_EQ(Follows->GetPanelStyle()->GetFont()->GetSize(), 14);
  EXPECT_TRUE(Follows->GetPanelStyle()->GetParentFont());
  EXPECT_EQ(Own->GetPanelStyle()->GetFont()->GetSize(), 20);
}

TEST_F(StatusBarTest, AssigningPanelsCopiesStylesAndAssignedWidthsOnly) {
  TkdStatusBarPanel* Text = AddPanel(70);
  Text->SetText("ready");
  Text->SetBevel(dxpbRaised);
  static_cast<TkdStatusBarTextPanelStyle*>(Text->GetPanelStyle())->SetAlignment(taCenter);
  TkdStatusBarPanel* Lamps = Bar->GetPanels()->Add();
  Lamps->SetPanelStyleClassName("TkdStatusBarStateIndicatorPanelStyle");
  auto* LampStyle = static_cast<TkdStatusBarStateIndicatorPanelStyle*>(Lamps->GetPanelStyle());
  LampStyle->GetIndicators()->Add()->SetIndicatorType(sitGreen);
  LampStyle->SetSpacing(6);

  // Owned by the form like the first bar, so it is deleted along with it.
  auto* Other = new TkdStatusBar(Form.get());
  Other->SetParent(Form.get());
  Other->SetPanels(Bar->GetPanels());
  ASSERT_EQ(Other->GetPanels()->Count(), 2);
  TkdStatusBarPanel* T = Other->GetPanels()->GetItem(0);
  EXPECT_EQ(T->GetText(), "ready");
  EXPECT_EQ(T->GetBevel(), dxpbRaised);
  EXPECT_EQ(T->GetWidth(), 70);
  EXPECT_TRUE(T->IsWidthAssigned());
  // The copy must carry the assigned flags as well as the values. Had the minimum been copied by
  // setting the value that was read, it would count as assigned in the new panel.
  EXPECT_FALSE(T->IsMinWidthAssigned()) << "an unassigned minimum stays unassigned";
  EXPECT_EQ(T->GetPanelStyle()->GetAlignment(), taCenter);
  TkdStatusBarPanel* L = Other->GetPanels()->GetItem(1);
  ASSERT_EQ(L->GetPanelStyleClassName(), "TkdStatusBarStateIndicatorPanelStyle");
  auto* Copied = static_cast<TkdStatusBarStateIndicatorPanelStyle*>(L->GetPanelStyle());
  EXPECT_EQ(Copied->GetSpacing(), 6);
  ASSERT_EQ(Copied->GetIndicators()->Count(), 1);
  EXPECT_EQ(Copied->GetIndicators()->GetItem(0)->GetIndicatorType(), sitGreen);
  // This width is measured and not stored, so equal widths show that the lamps and their spacing
  // arrived together.
  EXPECT_EQ(L->GetWidth(), Lamps->GetWidth());
}

TEST_F(StatusBarTest, TextPanelDrawsItsImageOnlyForAValidIndex) {
  Bar->SetSizeGrip(false);
  // The form owns the list, yet the test frees it early to see whether the bar drops its pointer.
  auto* Images = new TImageList(Form.get());
  Images->SetWidth(8);
  Images->SetHeight(8);
  TBitmap Red;
  Red.SetSize(8, 8);
  Red.GetCanvas()->GetBrush()->SetColor(clRed);
  Red.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
  ASSERT_EQ(Images->Add(&Red, nullptr), 0);
  Bar->SetImages(Images);
  TkdStatusBarPanel* P = AddPanel(60);
  auto* Style = static_cast<TkdStatusBarTextPanelStyle*>(P->GetPanelStyle());
  struct Case {
    int Index;
    bool Drawn;
  };
  // The list holds one image, so 0 is the only valid index, 1 is just past the end and -1 stands
  // for no image.
  for (const Case C : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
    SCOPED_TRACE(C.Index);
    Style->SetImageIndex(C.Index);
    Surface S(200, 20);
    Bar->PaintTo(S.Canvas.get(), TRect{0, 0, 200, 20});
    // Inside the bevel (1) and one pixel in (1); vertically centred on the panel.
    EXPECT_EQ(S.Pixel(2 + 3, 11) == Rgb(clRed), C.Drawn);
  }
  TObject::Free(Images);
  EXPECT_EQ(Bar->GetImages(), nullptr) << "a freed image list is let go";
}

// Every operation of every painter on ordinary, empty, inverted and tiny rectangles: no
// GDI object is left behind and nothing is drawn outside the rectangle's clip.
TEST_F(StatusBarTest, EveryPainterOperationStaysInsideAndReleasesWhatItMakes) {
  ThemedScope Theme;
  Bar->SetBorderWidth(2);
  TkdStatusBarPanel* P = AddPanel(40);
  // In order: an ordinary rectangle, one of zero width, one with both axes inverted, a single
  // pixel and an 18 by 18 square.
  const TRect Rects[] = {TRect{10, 4, 90, 24}, TRect{30, 10, 30, 20}, TRect{60, 20, 40, 8}, TRect{50, 10, 51, 11},
                         TRect{10, 4, 28, 22}};
  const TkdStatusBarPainterClass Painters[] = {
      TkdStatusBarStandardPainter::Instance(), TkdStatusBarFlatPainter::Instance(),
      TkdStatusBarOffice11Painter::Instance(), TkdStatusBarXPPainter::Instance()};
  using TOp = std::function<void(TkdStatusBarPainterClass, TkcCanvas*, TRect)>;
  // Wraps each operation in one signature, so that the loops below can run four painters, nine
  // operations and five rectangles, 180 cases in all.
  const std::pair<const char*, TOp> Ops[] = {
      {"DrawBorder", [&](auto Pn, auto C, TRect R) { Pn->DrawBorder(Bar, C, R); }},
      {"DrawEmptyPanel", [&](auto Pn, auto C, TRect R) { Pn->DrawEmptyPanel(Bar, C, R); }},
      {"DrawPanel", [&](auto Pn, auto C, TRect R) { Pn->DrawPanel(Bar, P, C, R); }},
      {"DrawPanelBorder raised", [&](auto Pn, auto C, TRect R) { Pn->DrawPanelBorder(Bar, dxpbRaised, C, R); }},
      {"DrawPanelBorder lowered", [&](auto Pn, auto C, TRect R) { Pn->DrawPanelBorder(Bar, dxpbLowered, C, R); }},
      {"DrawPanelSeparator", [&](auto Pn, auto C, TRect R) { Pn->DrawPanelSeparator(Bar, C, R); }},
      {"DrawSizeGrip", [&](auto Pn, auto C, TRect R) { Pn->DrawSizeGrip(Bar, C, R); }},
      {"DrawTopIndent", [&](auto Pn, auto C, TRect R) { Pn->DrawTopIndent(Bar, C, R); }},
      {"FillPanelBackground", [&](auto Pn, auto C, TRect R) { Pn->FillPanelBackground(Bar, P, C, R); }},
  };
  for (TkdStatusBarPainterClass Pn : Painters)
    for (const auto& [Name, Op] : Ops)
      for (const TRect& R : Rects) {
        SCOPED_TRACE(std::string(Pn->ClassName()) + " " + Name + " " + klv::classlib::testutil::RectText(R));
        Surface Fresh(100, 30, clLime);
        Op(Pn, Fresh.Canvas.get(), R);  // the canvas's font and brush settle
        // Wipes what the first run drew. Pixels that are not lime afterwards come from the second
        // run alone.
        Fresh.Canvas->FillSolid(TRect{0, 0, 100, 30}, clLime);
        const int Before = pt::LiveGdiObjectCount();
        Op(Pn, Fresh.Canvas.get(), R);
        EXPECT_EQ(pt::LiveGdiObjectCount(), Before);
        int Outside = 0;
        for (int Y = 0; Y < 30; ++Y)
          for (int X = 0; X < 100; ++X) {
            // Left and top are inclusive, right and bottom exclusive. For the empty and inverted
            // rectangles no pixel qualifies, so drawing anything at all counts as outside.
            const bool In = X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
            if (!In && Fresh.Pixel(X, Y) != Rgb(clLime)) ++Outside;
          }
        EXPECT_EQ(Outside, 0);
      }
}

}  // namespace
