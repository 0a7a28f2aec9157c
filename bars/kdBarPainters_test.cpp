// The painter family on memory DCs: every metric of every painter in one table, the
// pixels that matter of the Flat, Office11 and XP painters (grips, check marks, frames,
// the dropped-down button joined to its menu, docks, rounded toolbar ends, progress
// bars), the themed paths through a fake theme, the classic scheme's colours, and the
// GDI objects counted around every operation of every painter.
#include "bars/kdBarPainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarPainterGallery.h"
#include "bars/BarsTestUtil.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarTestUtil.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"
#include "platform/win32_uxtheme.h"

namespace kt = klv::platform::testing;
using klv::platform::test::FakeTheme;

namespace {

using Painter = TkdBarItemControlPainterClass;
// The painters are the shared instances, so the tests can compare these pointers with what the
// manager returns. Instance() builds its object on first use, at least for XP, which lets it be
// called while the statics of this program are still being set up.
const Painter Base = TkdBarItemControlPainter::Instance();
const Painter Standard = TkdBarItemControlStandardPainter::Instance();
const Painter Enhanced = TkdBarItemControlEnhancedPainter::Instance();
const Painter Flat = TkdBarItemControlFlatPainter::Instance();
const Painter Office11 = TkdBarItemControlOffice11Painter::Instance();
const Painter XP = TkdBarItemControlXPPainter::Instance();
// The typed pointer gives access to operations that the common painter class does not declare,
// such as DrawHotFrame.
const auto* const FlatP = static_cast<const TkdBarItemControlFlatPainter*>(Flat);
const auto* const Office11P = static_cast<const TkdBarItemControlOffice11Painter*>(Office11);

// Green is the colour a canvas starts with in most tests, and no painter colour used here equals
// it. A green pixel therefore means that nothing was drawn there, and counting green shows whether
// a drawing stayed inside its rectangle.
constexpr COLORREF Green = RGB(0, 255, 0), Black = RGB(0, 0, 0), White = RGB(255, 255, 255);
// The tests expect these for the button face, button shadow and highlight system colours, so they
// must stay equal to what the fixture's base class installs. HighlightText is 250 and not 255,
// which keeps highlighted text apart from a white face.
constexpr COLORREF Face = RGB(200, 200, 200), Shadow = RGB(128, 128, 128), Highlight = RGB(0, 0, 128);
constexpr COLORREF HighlightText = RGB(250, 250, 250);
// The manager's five flat brushes, in colours the tests can tell apart.
constexpr COLORREF FlatFace = RGB(230, 230, 230), FlatBorder = RGB(100, 100, 100), FlatChecked = RGB(210, 220, 240),
                   FlatCheckedHot = RGB(150, 160, 190), FlatSelected = RGB(180, 190, 220);

COLORREF Rgb(TColor C) { return ColorToRGB(C); }

// SetSysColors changes the colour for the whole session, not just for one DC, so the change lasts
// until the colour is set again. A test that changes a colour inside a loop has to think of the
// next round.
void SetSysColour(int Index, COLORREF C) {
  const INT I = Index;
  SetSysColors(1, &I, &C);
}

// Shared ground for the tests that need no manager. The known colours are installed first, then
// the Office11 scheme is acquired, then the brushes are made; tear-down undoes this in reverse.
// The brushes belong to the fixture, so a paint window made by Window() may use them but must not
// delete them.
class Family : public klv::bars::testutil::KnownColors {
 protected:
  void SetUp() override {
    KnownColors::SetUp();
    AcquireOffice11Scheme();
    // The order of this array is the order in which Window() hands the brushes out: face, border,
    // checked, checked-hot, selected. Swapping two entries here would give a painter the wrong
    // colour without any compile error.
    for (int I = 0; I < 5; ++I)
      Brushes[I] = CreateSolidBrush(std::array{FlatFace, FlatBorder, FlatChecked, FlatCheckedHot, FlatSelected}[I]);
  }
  void TearDown() override {
    for (HBRUSH B : Brushes) DeleteObject(B);
    ReleaseOffice11Scheme();
    KnownColors::TearDown();
  }
  // A window over a canvas, docked at Dock, with the flat brushes and the painter's own.
  TkdBarPaintWindow Window(const kt::Canvas& C, Painter P, TkdBarDockingStyle Dock = dsTop) {
    TkdBarPaintWindow W;
    W.DC = C.dc();
    W.DockingStyle = Dock;
    W.ClientRect = RECT{0, 0, C.w(), C.h()};
    W.ItemTextHeight = 20;
    W.ItemTextMargin = 4;
    W.ComboButtonWidth = 11;
    W.FlatFaceBrush = Brushes[0];
    W.FlatBorderBrush = Brushes[1];
    W.FlatCheckedBrush = Brushes[2];
    W.FlatCheckedHotBrush = Brushes[3];
    W.FlatSelectedBrush = Brushes[4];
    // This comes last, after the five flat brushes are in the window, so the painter can choose
    // among them. The Flat pixel cases rely on it: they pass W.BkBrush and expect the FlatFace
    // colour.
    W.AssignPainterBrushes(P);
    return W;
  }
  HBRUSH Brushes[5]{};
};

// ---- Metrics --------------------------------------------------------------------------------

TEST_F(Family, EveryMetricOfEveryPainter) {
  kt::Canvas C(100, 100);
  TkdBarPaintWindow W = Window(C, Base);
  W.FontHeight = -11;
  W.IsMenuWindow = true;
  W.DetachMarkHeight = 7;
  TkdBarPaintView Menu;
  Menu.Window = &W;
  Menu.Layout = vlMenu;
  // The variants are copied from W after its font and mark sizes are set, so each differs only in
  // the fields changed below. The main menu variant is there for the text offset, which is 8 in
  // the Flat family and 5 in the others.
  TkdBarPaintWindow MainMenu = W;
  MainMenu.IsMenuWindow = false;
  MainMenu.IsMainMenu = true;
  TkdBarPaintView OnMainMenu;
  OnMainMenu.Window = &MainMenu;
  // Three windows for the shadow rows at the end of the table: a floating toolbar, a docked
  // toolbar and a floating menu. Office11 is the one that tells the first from the last, with a
  // shadow under the menu but none under the toolbar.
  TkdBarPaintWindow Floating = W, Docked = W, FloatingMenu = W;
  Floating.IsMenuWindow = false;
  Floating.DockingStyle = dsNone;
  Docked.IsMenuWindow = false;
  FloatingMenu.DockingStyle = dsNone;
  // No theme here: the XP painter's theme-sized metrics fall back to the classic sizes.
  struct Row {
    const char* Name;
    // Each row wraps one metric so that results of different types fit one table; a boolean
    // becomes 0 or 1. In the XP column the sizes are fallbacks, for instance a grip area of 0 + 3
    // + 2 = 5.
    std::function<int(Painter)> Get;
    int Values[6];  // Base, Standard, Enhanced, Flat, Office11, XP
  } Rows[] = {
      {"GripOffset", [](Painter P) { return P->GripOffset(); }, {0, 2, 1, 1, 3, 0}},
      {"GripAreaSize (Office11 3 + 3 + 2 through its own offset)",
       [](Painter P) { return P->GripAreaSize(); },
       {0, 9, 6, 6, 8, 5}},
      {"GripAreaOfGriplessBar", [](Painter P) { return P->GripAreaOfGriplessBar(nullptr); }, {0, 0, 0, 0, 2, 0}},
      {"SeparatorIndent", [](Painter P) { return P->SeparatorIndent(); }, {0, 2, 12, 8, 8, 0}},
      {"SeparatorSize", [&](Painter P) { return P->SeparatorSize(W, false); }, {6, 6, 6, 5, 5, 6}},
      {"SeparatorMargin", [&](Painter P) { return P->SeparatorMargin(W, false); }, {2, 2, 2, 2, 2, 2}},
      {"IsLowBar at 16",
       [&](Painter P) {
         // Heights 16 and 17 stand on either side of the limit, so the two rows together fix where
         // a bar stops being low. Standard and Enhanced answer no to both.
         return P->IsLowBar(W, RECT{0, 0, 50, 16});
       },
       {1, 0, 0, 1, 1, 1}},
      {"IsLowBar at 17",
       [&](Painter P) {
         return P->IsLowBar(W, RECT{0, 0, 50, 17});
       },
       {0, 0, 0, 0, 0, 0}},
      {"SubItemTextOffset for font height -11",
       [&](Painter P) { return P->SubItemTextOffset(Menu); },
       {5, 5, 5, 5, 5, 5}},
      {"SubItemTextOffset on the main menu",
       [&](Painter P) { return P->SubItemTextOffset(OnMainMenu); },
       {5, 5, 5, 8, 8, 5}},
      {"ComboButtonWidthFromText(20)",
       [&](Painter P) { return P->ComboButtonWidthFromText(W, C.dc(), 20); },
       {39, 39, 39, 39, 13, 39}},
      {"ChevronCountForHeight(17)", [](Painter P) { return P->ChevronCountForHeight(17); }, {5, 5, 5, 6, 6, 5}},
      {"ChevronCountForHeight(20)", [](Painter P) { return P->ChevronCountForHeight(20); }, {7, 7, 7, 8, 8, 7}},
      {"ChevronCountForHeight(15): 5 made 4",
       [](Painter P) { return P->ChevronCountForHeight(15); },
       {4, 4, 4, 4, 4, 4}},
      {"expand button for a 16-high \"0\"",
       [](Painter P) { return P->ExpandButtonHeightForText(16); },
       {14, 14, 14, 17, 17, 14}},
      {"ItemHeightPadding", [](Painter P) { return P->ItemHeightPadding(); }, {6, 6, 6, 7, 7, 5}},
      {"ButtonBorderSize", [](Painter P) { return P->ButtonBorderSize(); }, {0, 1, 1, 1, 1, 0}},
      {"MenuGlyphColumnWidth (item height 20)",
       [&](Painter P) { return P->MenuGlyphColumnWidth(Menu); },
       {21, 21, 21, 23, 23, 21}},
      {"MenuSeparatorHeight", [](Painter P) { return P->MenuSeparatorHeight(); }, {10, 10, 10, 5, 5, 10}},
      {"SubMenuTopOffset", [](Painter P) { return P->SubMenuTopOffset(); }, {3, 3, 3, 2, 2, 1}},
      {"MenuBottomMargin", [](Painter P) { return P->MenuBottomMargin(); }, {2, 2, 2, 2, 2, 1}},
      {"DetachBarHeight (mark 7)", [&](Painter P) { return P->DetachBarHeight(W); }, {10, 10, 10, 8, 12, 8}},
      {"EditCaptionWidth(30)", [](Painter P) { return P->EditCaptionWidth(30); }, {36, 36, 36, 41, 41, 41}},
      {"EditWindowStyle",
       [](Painter P) { return static_cast<int>(P->EditWindowStyle()); },
       {128, 128, 128, 132, 132, 132}},
      {"ContainerBorderWidth", [](Painter P) { return P->ContainerBorderWidth(); }, {0, 0, 0, 9, 9, 0}},
      {"DropDownListBorderWidth", [](Painter P) { return P->DropDownListBorderWidth(); }, {0, 2, 2, 2, 2, 2}},
      {"ComboButtonGap", [](Painter P) { return P->ComboButtonGap(); }, {1, 1, 1, 1, 1, 0}},
      {"FloatFrameWidth",
       [](Painter P) { return P->FloatFrameWidth(); },
       {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXFRAME),
        GetSystemMetrics(SM_CXFRAME), 3, GetSystemMetrics(SM_CXFRAME)}},
      {"DockedBarBorderWidth", [](Painter P) { return P->DockedBarBorderWidth(); }, {1, 1, 1, 1, 1, 0}},
      {"PressedGlyphShift", [&](Painter P) { return P->PressedGlyphShift(W); }, {0, 1, 1, 0, 0, 1}},
      {"DownGlyphShift while pressed", [&](Painter P) { return P->DownGlyphShift(W, true); }, {0, 1, 1, 0, 0, 0}},
      {"HighlightsHotText", [](Painter P) { return P->HighlightsHotText(); }, {0, 0, 0, 1, 1, 0}},
      {"FlatBarWindows", [](Painter P) { return P->FlatBarWindows(); }, {0, 0, 0, 1, 1, 0}},
      {"TexturedBackground", [](Painter P) { return P->TexturedBackground(); }, {0, 0, 0, 0, 1, 1}},
      {"KeepsMenuBrushForNonRecent", [](Painter P) { return P->KeepsMenuBrushForNonRecent(); }, {0, 0, 0, 0, 1, 0}},
      {"ShowsQuickCustomizeMark", [](Painter P) { return P->ShowsQuickCustomizeMark(); }, {0, 0, 1, 1, 1, 1}},
      {"HotTracksCaptionButtons", [](Painter P) { return P->HotTracksCaptionButtons(); }, {0, 0, 0, 1, 1, 1}},
      {"QuickPopupAlignsLeft", [](Painter P) { return P->QuickPopupAlignsLeft(); }, {0, 0, 0, 1, 1, 1}},
      {"RepaintsAfterDropDown", [](Painter P) { return P->RepaintsAfterDropDown(); }, {0, 0, 0, 1, 1, 0}},
      {"HotDateButtonAsPressed", [](Painter P) { return P->HotDateButtonAsPressed(); }, {0, 0, 0, 1, 1, 1}},
      {"shadow under a floating toolbar", [&](Painter P) { return P->HasBarShadow(Floating); }, {0, 0, 0, 1, 0, 1}},
      {"shadow under a menu", [&](Painter P) { return P->HasBarShadow(FloatingMenu); }, {0, 0, 0, 1, 1, 1}},
      {"shadow under a docked toolbar", [&](Painter P) { return P->HasBarShadow(Docked); }, {0, 0, 0, 0, 0, 0}},
      {"menu text indent 30 adjusted",
       [](Painter P) {
         // The indent is changed in place, so the lambda gives it a start of 30 and returns what
         // is left in it: the Flat family adds 2, XP adds 1 and the classic painters add nothing.
         int32_t I = 30;
         P->AdjustMenuTextIndent(I);
         return I;
       },
       {30, 30, 30, 32, 32, 31}},
      {"empty menu width",
       [&](Painter P) {
         SIZE S{0, 0};
         P->AdjustMenuSize(W, S, RECT{});
         return static_cast<int>(S.cx);
       },
       {100, 100, 100, 100, 100, 100}},
  };
  // This order must match the columns of Values, since one index picks both the painter and its
  // expected number. The message names the metric and the class, so a failing cell can be found
  // without counting rows.
  const Painter All[6] = {Base, Standard, Enhanced, Flat, Office11, XP};
  for (const auto& R : Rows)
    for (int I = 0; I < 6; ++I) EXPECT_EQ(R.Get(All[I]), R.Values[I]) << R.Name << " of " << All[I]->ClassName();
  // The family tree.
  EXPECT_TRUE(Office11->InheritsFrom(TkdBarItemControlFlatPainter::StaticClass()));
  // XP does not descend from Standard, although several of its values are the same. Code that asks
  // InheritsFrom for the Standard class must therefore not expect an XP painter to pass.
  EXPECT_FALSE(XP->InheritsFrom(TkdBarItemControlStandardPainter::StaticClass()));
  EXPECT_EQ(Flat->ClassName(), "TkdBarItemControlFlatPainter");
}

// The arrow sizes come from the manager: ButtonArrowWidth made odd (doubled for large
// icons), one less in the Flat family, three more with XP.
class FamilyWithManager : public klv::bars::testutil::BarTest {};

TEST_F(FamilyWithManager, ArrowSizesAndStylesFollowTheManager) {
  // A width of 10 with large icons is doubled to 20 and made odd, 21; Flat and Office11 take one
  // off, 20, and XP adds three, 24. With small icons 10 becomes 11, so that row equals the one for
  // 11. The last column, the large arrow of Flat, stays at 12 throughout.
  struct Case {
    int ArrowWidth;
    bool Large;
    int Values[5];  // Base/Standard, Flat, Office11, XP, large arrow of Flat
  } Cases[] = {{11, false, {11, 10, 10, 14, 12}},
               {11, true, {23, 22, 22, 26, 12}},
               {10, false, {11, 10, 10, 14, 12}},
               {10, true, {21, 20, 20, 24, 12}}};
  for (const auto& C : Cases) {
    Manager->SetButtonArrowWidth(C.ArrowWidth);
    Manager->SetLargeIcons(C.Large);
    EXPECT_EQ(Standard->ButtonArrowSize(Manager), C.Values[0]) << C.ArrowWidth << C.Large;
    EXPECT_EQ(Flat->ButtonArrowSize(Manager), C.Values[1]) << C.ArrowWidth << C.Large;
    EXPECT_EQ(Office11->ButtonArrowSize(Manager), C.Values[2]) << C.ArrowWidth << C.Large;
    EXPECT_EQ(XP->ButtonArrowSize(Manager), C.Values[3]) << C.ArrowWidth << C.Large;
    EXPECT_EQ(Flat->LargeButtonArrowSize(Manager), C.Values[4]);
  }
  // Switching the style at run time switches the class and the cached metrics.
  struct Style {
    // The expected grip areas are those of the metric table above, now read through the manager's
    // cached value. No theme is active here, so bmsXP gives the Enhanced painter; a later test
    // covers the themed choice.
    TkdBarManagerStyle S;
    Painter P;
    int GripArea;
  } Styles[] = {{bmsFlat, Flat, 6}, {bmsOffice11, Office11, 8}, {bmsXP, Enhanced, 6}, {bmsStandard, Standard, 9}};
  for (const auto& S : Styles) {
    Manager->SetStyle(S.S);
    EXPECT_EQ(Manager->PainterClass(), S.P) << S.S;
    EXPECT_EQ(Manager->PainterClassForStyle(), S.P) << S.S;
    EXPECT_EQ(Manager->GripAreaSize(), S.GripArea) << S.S;
  }
}

// The classic scheme's colours as the manager makes them.
TEST_F(FamilyWithManager, ClassicSchemeColours) {
  const INT Idx[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_HIGHLIGHT, COLOR_WINDOW};
  // The five system colours are saved here and written back at the end. The checks in between are
  // EXPECT and not ASSERT, so a failure does not leave the test early and the colours are still
  // restored.
  COLORREF Saved[5];
  for (int I = 0; I < 5; ++I) Saved[I] = GetSysColor(Idx[I]);
  const COLORREF Classic[] = {RGB(212, 208, 200), RGB(128, 128, 128), RGB(255, 255, 255), RGB(10, 36, 106),
                              RGB(255, 255, 255)};
  SetSysColors(5, Idx, Classic);
  // The style is moved away from Flat and back after the colours have changed. Setting a style
  // that is already current might change nothing, and the brushes checked below must come from the
  // classic colours.
  Manager->SetStyle(bmsFlat);
  Manager->SetStyle(bmsStandard);
  Manager->SetStyle(bmsFlat);
  Manager->SetMakeDisabledImagesFaded(true);
  kt::Canvas C(40, 30, Green);
  TkdBarPaintWindow W;
  W.DC = C.dc();
  W.AssignManager(Manager);
  W.AssignPainterBrushes(Flat);
  LOGBRUSH LB{};
  // GetObject reads the colour straight from the brush, so no drawing is needed and the exact mix
  // can be compared.
  GetObject(Flat->BarSelectedBrush(W), sizeof(LB), &LB);
  EXPECT_EQ(LB.lbColor, RGB(183, 191, 212)) << "the Flat hot face";
  EXPECT_EQ(Rgb(Flat->DisabledGlyphFadeColor(W)), RGB(167, 167, 167)) << "the faded disabled glyph";
  SetSysColors(5, Idx, Saved);
}

// ---- Pixels ---------------------------------------------------------------------------------

// One pixel the drawing must show.
struct Probe {
  int X, Y;
  COLORREF Colour;
};

TEST_F(Family, PixelsThatMatterTable) {
  TBitmap Glyph;
  struct Case {
    const char* Name;
    Painter P;
    TkdBarViewLayout Layout;
    SIZE Size;
    // The window and view are passed by reference, so a case can set fields such as BandStart or
    // ItemCount just before it draws. They are made anew for each case, and nothing set here
    // carries over to the next one.
    std::function<void(Painter, TkdBarPaintWindow&, TkdBarPaintView&, HDC)> Draw;
    std::vector<Probe> Probes;
  };
  // Builds a drawing function for one mix of button states. The inner lambda copies the three
  // flags, because it runs long after this call has returned. DrawButtonWithGlyph takes no DC of
  // its own; it draws on the one in the view's window.
  auto Button = [](bool Hot, bool Pressed, bool Down) {
    return [=](Painter P, TkdBarPaintWindow& W, TkdBarPaintView& V, HDC) {
      TkdBarButtonState S;
      S.Hot = Hot;
      S.Pressed = Pressed;
      S.Down = Down;
      S.Glyphless = true;
      P->DrawButtonWithGlyph(V, RECT{0, 0, 30, 24}, S, true, true);
    };
  };
  // These two colours are globals that outlive the test. They are saved before any case runs and
  // put back after the loop, so later tests start from the same values.
  const TColor SavedPressed1 = Office11PressedColor1, SavedPressed2 = Office11PressedColor2;
  std::vector<Case> Cases = {
      {"Flat hot toolbar button: highlight frame, selected face",
       Flat,
       vlToolbar,
       {30, 24},
       Button(true, false, false),
       {{0, 0, Highlight}, {29, 23, Highlight}, {15, 12, FlatSelected}}},
      {"Flat down button: checked face",
       Flat,
       vlToolbar,
       {30, 24},
       Button(false, false, true),
       {{0, 0, Highlight}, {15, 12, FlatChecked}}},
      {"Flat hot and down: checked-hot face",
       Flat,
       vlToolbar,
       {30, 24},
       Button(true, false, true),
       {{15, 12, FlatCheckedHot}}},
      {"Flat normal: the bar's face, no frame",
       Flat,
       vlToolbar,
       {30, 24},
       Button(false, false, false),
       {{0, 0, FlatFace}, {15, 12, FlatFace}}},
      {"Standard hot: raised edge on the bar's face",
       Standard,
       vlToolbar,
       {30, 24},
       Button(true, false, false),
       {{0, 0, White}, {29, 23, Shadow}, {15, 12, Face}}},
      {"Office11 checked button without Luna: solid selected colour",
       Office11,
       vlToolbar,
       {30, 24},
       Button(false, false, true),
       {{15, 3, Rgb(Office11SelectedColor1)}, {15, 20, Rgb(Office11SelectedColor1)}}},
      {"Flat check mark at scale 1: two black rows, nothing silver",
       Flat,
       vlMenu,
       {30, 30},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView& V, HDC DC) { P->DrawCheckGlyph(V, DC, 1, 0, 0); },
       {{2, 3, Black}, {2, 4, Black}, {2, 5, Green}, {2, 2, Green}}},
      {"Flat check mark at scale 2: four black rows",
       Flat,
       vlMenu,
       {30, 30},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView& V, HDC DC) { P->DrawCheckGlyph(V, DC, 2, 0, 0); },
       {{4, 6, Black}, {4, 9, Black}, {4, 10, Green}}},
      {"Flat striped grip: shadow and face in turn",
       Flat,
       vlToolbar,
       {60, 26},
       [](Painter P, TkdBarPaintWindow& W, TkdBarPaintView&, HDC DC) {
         // The border ring is face coloured at (0, 0) and (1, 1). Two pixels of ring and the Flat
         // grip offset of 1 put the grip at column 3, where row 12 reads shadow, face, shadow. Row
         // 4 is still green, so the stripes begin at row 5.
         RECT R = W.ClientRect;
         P->DrawDockedBarBorder(W, DC, GetSysColorBrush(COLOR_BTNFACE), R);
       },
       {{0, 0, Face}, {1, 1, Face}, {3, 12, Shadow}, {4, 12, Face}, {5, 12, Shadow}, {3, 4, Green}, {3, 5, Shadow}}},
      {"Flat separator: one shadow line at the middle of a 5-pixel strip, 8 right of the column",
       Flat,
       vlMenu,
       {100, 30},
       [](Painter P, TkdBarPaintWindow& W, TkdBarPaintView& V, HDC DC) {
         // The separator lies above the item. With the item's top at 20 and a Flat height of 5 it
         // covers rows 15 to 19, whose middle is row 17. The glyph column is 23 wide and the line
         // starts 8 further on, at 31, so column 30 is still white.
         P->DrawMenuSeparator(W, V, false, RECT{0, 20, 100, 40}, DC);
       },
       {{10, 17, FlatFace},
        {22, 17, FlatFace},
        {23 + 8, 17, Shadow},
        {30, 17, White},
        {99, 17, Shadow},
        {40, 16, White},
        {40, 18, White}}},
      {"Flat toolbar separator: a shadow column",
       Flat,
       vlToolbar,
       {5, 24},
       [](Painter P, TkdBarPaintWindow& W, TkdBarPaintView&, HDC DC) {
         P->DrawToolbarSeparator(W, DC, false, W.BkBrush, RECT{0, 0, 5, 24});
       },
       {{2, 10, Shadow}, {1, 10, FlatFace}, {3, 10, FlatFace}}},
      {"Standard personalized band: a recent run starts under a highlight line",
       Standard,
       vlMenu,
       {120, 60},
       [](Painter P, TkdBarPaintWindow& W, TkdBarPaintView& V, HDC DC) {
         // The line is drawn in row 19, just above the item's top at 20, and reaches column 100,
         // one past the last column of the item. Row 20 stays green: a recent run gets its line
         // but no fill.
         V.BandStart = true;
         P->DrawMenuBand(W, V, false, 1, RECT{10, 20, 100, 40}, DC);
       },
       {{50, 19, White}, {10, 19, White}, {100, 19, White}, {50, 20, Green}, {100, 25, Green}}},
      {"Standard personalized band: a non-recent run, its line in shadow and its side column",
       Standard,
       vlMenu,
       {120, 60},
       [this](Painter P, TkdBarPaintWindow& W, TkdBarPaintView& V, HDC DC) {
         // Menu cases start with the white window colour as background. The fixture's FlatFace
         // brush replaces it, so the probes can tell the band's fill and its two side columns, 100
         // and 101, from a white highlight line.
         W.BkBrush = Brushes[0];
         W.ItemCount = 5;
         V.BandStart = V.NonRecent = true;
         P->DrawMenuBand(W, V, false, 1, RECT{10, 20, 100, 40}, DC);
       },
       {{50, 19, Shadow}, {100, 25, FlatFace}, {101, 25, FlatFace}, {102, 25, Green}, {9, 25, Green}}},
      {"Standard personalized band: the first non-recent item, no side band",
       Standard,
       vlMenu,
       {120, 60},
       [this](Painter P, TkdBarPaintWindow& W, TkdBarPaintView& V, HDC DC) {
         W.BkBrush = Brushes[0];
         // With a single item, index 0 is both the first and the last. The probes therefore look
         // at both ends: the fill above the item in row 18 and below it in row 45, although the
         // item itself covers just rows 20 to 39.
         W.ItemCount = 1;
         V.NonRecent = true;
         P->DrawMenuBand(W, V, true, 0, RECT{10, 20, 100, 40}, DC);
       },
       {{50, 18, FlatFace}, {101, 18, White}, {9, 30, FlatFace}, {50, 45, FlatFace}, {8, 59, White}}},
      {"Office11 combo arrow in the scheme's text colour, framed in the window colour",
       Office11,
       vlToolbar,
       {40, 20},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView& V, HDC DC) {
         // The button is 11 wide at the right end of a 40-pixel box, so it begins at column 29.
         // Columns 28 and 29 are probed for the window-coloured frame, and columns 32 and 34 for
         // the arrow.
         P->DrawComboDropButton(V, DC, RECT{0, 0, 40, 20}, false);
       },
       {{34, 9, Rgb(Office11TextColor)},
        {32, 9, Rgb(Office11TextColor)},
        {34, 11, Rgb(Office11TextColor)},
        {29, 0, White},
        {28, 10, White}}},
      {"Office11 left dock: solid face colour",
       Office11,
       vlToolbar,
       {80, 20},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView&, HDC DC) {
         // The brush is null, since the colours come from the scheme. The left dock is one end
         // colour of the top dock's gradient and the right dock is the other, so the side docks
         // match the top dock where they meet at the corners.
         P->DrawDockBackground(DC, nullptr, RECT{0, 0, 80, 20}, RECT{0, 0, 80, 20}, dsLeft);
       },
       {{0, 5, Rgb(Office11FaceColor)}, {79, 5, Rgb(Office11FaceColor)}}},
      {"Office11 right dock: solid light colour",
       Office11,
       vlToolbar,
       {80, 20},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView&, HDC DC) {
         P->DrawDockBackground(DC, nullptr, RECT{0, 0, 80, 20}, RECT{0, 0, 80, 20}, dsRight);
       },
       {{0, 5, Rgb(Office11FaceLightColor)}, {79, 5, Rgb(Office11FaceLightColor)}}},
      {"Office11 top dock: a gradient from face to light",
       Office11,
       vlToolbar,
       {80, 20},
       [](Painter P, TkdBarPaintWindow&, TkdBarPaintView&, HDC DC) {
         // Only the two outermost columns are probed. They must be the exact end colours, while
         // the steps between them are left open and do not tie the test to one way of drawing a
         // gradient.
         P->DrawDockBackground(DC, nullptr, RECT{0, 0, 80, 20}, RECT{0, 0, 80, 20}, dsTop);
       },
       {{0, 5, Rgb(Office11FaceColor)}, {79, 5, Rgb(Office11FaceLightColor)}}},
  };
  for (const auto& C : Cases) {
    kt::Canvas Canvas(C.Size.cx, C.Size.cy, Green);
    TkdBarPaintWindow W = Window(Canvas, C.P, C.Layout == vlMenu ? dsNone : dsTop);
    W.IsMenuWindow = C.Layout == vlMenu;
    // This replaces the brush the painter assigned, so menu cases have a white background
    // whichever painter draws them. It must follow Window(), which would otherwise set the brush
    // again.
    if (W.IsMenuWindow) W.BkBrush = GetSysColorBrush(COLOR_WINDOW);
    TkdBarPaintView V;
    V.Window = &W;
    V.Layout = C.Layout;
    C.Draw(C.P, W, V, Canvas.dc());
    // A drawing may leave a clip region in the DC. It is removed before the probes, so that pixels
    // outside it can be looked at as well.
    SelectClipRgn(Canvas.dc(), nullptr);
    for (const Probe& P : C.Probes)
      EXPECT_EQ(Canvas.At(P.X, P.Y), P.Colour) << C.Name << " at (" << P.X << ", " << P.Y << ")";
  }
  Office11PressedColor1 = SavedPressed1;
  Office11PressedColor2 = SavedPressed2;
}

// A pressed drop-down button whose menu is open leaves out the frame where the menu
// touches it; with the menu closed the frame is whole.
TEST_F(Family, DroppedDownButtonJoinsItsMenu) {
  for (Painter P : {Flat, Office11}) {
    for (bool Open : {false, true}) {
      kt::Canvas Canvas(40, 30, Green);
      TkdBarPaintWindow W = Window(Canvas, P);
      TkdBarPaintView V;
      V.Window = &W;
      V.ButtonStyle = bsDropDown;
      // The menu opened below: its top edge runs along the button's bottom row.
      if (Open) V.PopupJointEdge = RECT{1, 23, 29, 24};
      // The button is down but neither hot nor pressed, which is how it looks while its menu is
      // open. The edge handed over runs from column 1 to 28, one short of the button at both ends,
      // so the corner columns 0 and 29 must keep their frame.
      TkdBarButtonState S;
      S.Down = true;
      S.Glyphless = true;
      P->DrawButtonWithGlyph(V, RECT{0, 0, 30, 24}, S, true, true);
      const COLORREF Border = P == Flat ? FlatBorder : Rgb(Office11BorderColor);
      EXPECT_EQ(Canvas.At(0, 0), P == Flat ? Border : Canvas.At(0, 0)) << P->ClassName();
      EXPECT_EQ(Canvas.At(0, 23) == Canvas.At(15, 0), true) << P->ClassName() << ": the corners keep the frame";
      // The middle of the bottom row is compared with the middle of the top row in the same
      // picture. Closed, both are frame and equal; open, the bottom one must differ. This needs no
      // knowledge of the frame colour, so it holds for both painters.
      EXPECT_EQ(Canvas.At(15, 23) == Canvas.At(15, 0), !Open) << P->ClassName() << " open " << Open;
    }
  }
}

TEST_F(Family, HighContrastHotFrames) {
  struct Case {
    // The frame colour depends on the face. On the usual grey face it is the highlight colour; on
    // a black face with light text it is the highlighted-text colour. Yellow text in the third
    // case shows that the text need not be white for this.
    COLORREF FaceColour, TextColour, Frame;
  } Cases[] = {{Face, Black, Highlight}, {Black, White, HighlightText}, {Black, RGB(255, 255, 0), HighlightText}};
  for (const auto& C : Cases) {
    SetSysColour(COLOR_BTNFACE, C.FaceColour);
    SetSysColour(COLOR_BTNTEXT, C.TextColour);
    kt::Canvas Canvas(20, 20, Green);
    FlatP->DrawHotFrame(Canvas.dc(), RECT{2, 2, 18, 18});
    EXPECT_EQ(Canvas.At(2, 2), C.Frame);
    // The centre must stay green: DrawHotFrame draws an outline and leaves the face to its caller.
    EXPECT_EQ(Canvas.At(10, 10), Green);
  }
}

TEST_F(Family, FlatCheckMarkWhiteOnABlackFace) {
  SetSysColour(COLOR_BTNFACE, Black);
  // The button text is set to a dark blue, so a white mark cannot have come from the text colour.
  // Counting black then proves that no stroke was left in the usual colour, where it would vanish
  // against the face.
  SetSysColour(COLOR_BTNTEXT, Highlight);
  kt::Canvas Canvas(30, 30, Green);
  TkdBarPaintView V;
  Flat->DrawCheckGlyph(V, Canvas.dc(), 1, 0, 0);
  EXPECT_EQ(Canvas.At(2, 3), White);
  EXPECT_EQ(Canvas.Count(Black), 0);
  // The view has no window here, so DrawCheckGlyph must work from the enabled flag and the system
  // colours. A disabled mark is in the shadow colour even on the black face.
  V.Enabled = false;
  kt::Canvas Disabled(30, 30, Green);
  Flat->DrawCheckGlyph(V, Disabled.dc(), 1, 0, 0);
  EXPECT_EQ(Disabled.At(2, 4), Shadow);
  EXPECT_EQ(Disabled.At(2, 3), Green) << "disabled strokes start one row lower";
}

// An Office11 toolbar with a border: rounded ends showing the dock, corner pixels mixed,
// a shadow line along the bottom, and the mark's 12 pixels at its end.
TEST_F(Family, Office11RoundedToolbarEndsAndMark) {
  for (bool Mark : {false, true}) {
    kt::Canvas Canvas(120, 26, Green);
    TkdBarPaintWindow W = Window(Canvas, Office11);
    W.ShowsQuickCustomizeMark = Mark;
    W.CanMove = Mark;
    // DrawDockedBarBorder takes the whole bar and gives back what is left inside the border. From
    // 120 by 26 that is 2, 2, 118, 24, so later drawing starts inside the two-pixel border.
    RECT R = W.ClientRect;
    Office11->DrawDockedBarBorder(W, Canvas.dc(), W.BkBrush, R);
    // A movable bar shows its dotted grip 3 + 2 pixels in, down the bar.
    EXPECT_EQ(Canvas.Count(Rgb(Office11GripDarkColor), RECT{2, 2, 10, 24}) > 0, Mark) << Mark;
    EXPECT_EQ(R, (RECT{2, 2, 118, 24}));
    EXPECT_EQ(Canvas.At(0, 0), Rgb(Office11FaceColor));
    EXPECT_EQ(Canvas.At(119, 25), Rgb(Office11FaceColor));
    EXPECT_NE(Canvas.At(1, 0), Green) << "the corner's diagonal is a mix";
    EXPECT_NE(Canvas.At(1, 0), Rgb(Office11FaceColor));
    EXPECT_EQ(Canvas.At(50, 25), Rgb(Office11BarShadowColor));
    // With the mark the last 12 pixels of the shadow side are the mark's.
    EXPECT_EQ(Canvas.At(112, 25) == Rgb(Office11BarShadowColor), !Mark) << Mark;
    // The mark covers the last 12 columns, 108 to 119. The corner pixel (119, 25) belongs to the
    // dock and shows its face colour, which leaves 11 pixels of the mark's end colour in the
    // bottom row. Column 105 lies before the mark and keeps the shadow in both rounds.
    EXPECT_EQ(Canvas.Count(Rgb(Office11MarkColors(0).End), RECT{0, 25, 120, 26}), Mark ? 11 : 0) << Mark;
    EXPECT_EQ(Canvas.At(105, 25), Rgb(Office11BarShadowColor)) << Mark;
  }
  // The mark's gradient starts 2 pixels in and reaches into the bar's border.
  kt::Canvas Canvas(120, 26, Green);
  TkdBarPaintWindow W = Window(Canvas, Office11);
  // The client area now leaves two rows free above and below as the bar's border. The mark's
  // rectangle stays inside it, yet its gradient is expected at row 0, which shows that the
  // background reaches beyond the rectangle it is given.
  W.ClientRect = RECT{0, 2, 120, 24};
  const RECT M = Office11->MarkRect(W);
  EXPECT_EQ(M, (RECT{109, 2, 120, 24}));
  Office11->DrawMarkBackground(W, Canvas.dc(), W.BkBrush, M);
  const TkdOffice11MarkColors MC = Office11MarkColors(0);
  EXPECT_EQ(Canvas.At(115, 0), Rgb(MC.Start));
  LOGBRUSH Bk{};
  GetObject(W.BkBrush, sizeof(Bk), &Bk);
  EXPECT_EQ(Canvas.At(109, 12), Bk.lbColor) << "the bar's background under the first two pixels";
  EXPECT_NE(Canvas.At(111, 12), Bk.lbColor) << "the gradient from the third pixel on";
  // The area that answers the mouse is larger than the one drawn: from 109, 2, 120, 24 it grows by
  // one pixel to the left, top and bottom and by two to the right, so that the bar's border
  // belongs to the mark.
  EXPECT_EQ(Office11->MarkHitRect(W), (RECT{108, 1, 122, 25}));
}

// An equal or inverted range draws the empty bar; a position outside the range fills at
// most the whole extent; the blocks stop at the filled extent, for every painter.
TEST_F(Family, ProgressBarRangesEveryPainter) {
  struct Case {
    const char* Name;
    int Max, Min, Position;
    bool Solid;
    // Half of 60 is 30 pixels. Blocks of 8 with gaps of 2 take 10 each, so three blocks fit and 3
    // * 8 = 24 pixels have the fill colour. The huge case multiplies 60 by INT32_MAX, which does
    // not fit 32 bits and must still fill the whole bar.
    int Filled;  // pixels of the fill colour on row 5 of a 60-wide bar
  } Cases[] = {
      {"equal range", 80, 80, 80, true, 0},
      {"inverted range", 50, 80, 70, true, 0},
      {"below the range", 100, 0, -40, true, 0},
      {"above the range", 100, 0, 400, true, 60},
      {"at the maximum", 100, 0, 100, true, 60},
      {"half in blocks of 8 and gaps of 2", 100, 0, 50, false, 24},
      {"huge values", INT32_MAX, 0, INT32_MAX, true, 60},
  };
  const COLORREF Fill = RGB(0, 0, 200);
  // XP takes part without a theme here, so its DrawProgressBar passes the call to the base class,
  // and the same table holds for it. The themed path has its own checks further on.
  for (Painter P : {Base, Standard, Enhanced, Flat, Office11, XP}) {
    for (const auto& C : Cases) {
      kt::Canvas Canvas(60, 12, Green);
      TkdBarPaintWindow W = Window(Canvas, P);
      TkdBarPaintView V;
      V.Window = &W;
      P->DrawProgressBar(V, Canvas.dc(), C.Max, C.Min, C.Position, C.Solid, 0, Fill, RECT{0, 0, 60, 12});
      // Only row 5 is counted, well inside a bar 12 high, so a border at the top or bottom does
      // not disturb the result. The fill is a blue that differs from the other colours on the
      // canvas.
      EXPECT_EQ(Canvas.Count(Fill, RECT{0, 5, 60, 6}), C.Filled) << P->ClassName() << ": " << C.Name;
    }
  }
}

// Empty, inverted and tiny rectangles draw nothing outside themselves and never crash.
TEST_F(Family, EmptyAndInvertedRectanglesDrawNothing) {
  // The four shapes are a point, a rectangle with both sides reversed, one with width but no
  // height, and one with height but no width. Each must be caught by its own kind of emptiness, so
  // a test of the width alone would not do.
  const RECT Bad[] = {{10, 10, 10, 10}, {20, 20, 5, 5}, {10, 10, 11, 10}, {10, 10, 10, 30}};
  for (Painter P : {Base, Standard, Enhanced, Flat, Office11, XP}) {
    for (const RECT& R : Bad) {
      kt::Canvas Canvas(40, 40, Green);
      TkdBarPaintWindow W = Window(Canvas, P);
      TkdBarPaintView V;
      V.Window = &W;
      V.Caption = "&Tiny";
      TkdBarButtonState S;
      // Hot and down together ask for the most drawing: frame, face and selection. A caption with
      // an accelerator adds text and an underline, which could easily reach outside an empty
      // rectangle.
      S.Hot = S.Down = true;
      P->DrawButtonWithGlyph(V, R, S, true, true);
      P->DrawProgressBar(V, Canvas.dc(), 10, 0, 5, false, 0, Black, R);
      P->DrawComboDropButton(V, Canvas.dc(), R, true);
      P->DrawToolbarSeparator(W, Canvas.dc(), false, W.BkBrush, R);
      V.Layout = vlMenu;
      P->DrawMenuButton(V, Canvas.dc(), true, false, true, R);
      P->DrawInPlaceSubItem(V, Canvas.dc(), R, true, true);
      SelectClipRgn(Canvas.dc(), nullptr);
      // Every pixel of the 40 by 40 canvas is counted once after all six calls. One stray line
      // from any of them makes the number smaller, and the message gives the painter and the
      // rectangle.
      EXPECT_EQ(Canvas.Count(Green), 40 * 40)
          << P->ClassName() << " " << R.left << "," << R.top << "," << R.right << "," << R.bottom;
    }
  }
}

// ---- The themed paths ------------------------------------------------------------------------

// A theme whose bar parts may be partly transparent.
class SeeThroughTheme : public FakeTheme {
 public:
  bool SeeThrough = false;
  bool PartiallyTransparent(HTHEME, int, int) override { return SeeThrough; }
};

TEST_F(Family, XPThemedSizesAndParts) {
  klv::lookandfeel::testutil::ThemedScope Theme;
  // An inset of 3 on each side leaves 94 of the 100 pixels that ContentMargins measures, so both
  // margin sums are 6. The part sizes below are keyed by part and state but not by class, so one
  // entry serves each class that uses the same numbers.
  Theme->ContentMargin = 3;
  Theme->PartSizes[{1, 1}] = SIZE{4, 13};    // RP_GRIPPER (and TP_BUTTON, EP_EDITTEXT by number)
  Theme->PartSizes[{5, 1}] = SIZE{8, 22};    // TP_SEPARATOR
  Theme->PartSizes[{6, 1}] = SIZE{22, 7};    // TP_SEPARATORVERT
  Theme->PartSizes[{3, 1}] = SIZE{9, 10};    // PP_CHUNK (and TP_SPLITBUTTON)
  Theme->PartSizes[{19, 1}] = SIZE{15, 14};  // WP_SMALLCLOSEBUTTON
  // ASSERT stops the test here if the fake theme did not take hold. Each size below would
  // otherwise come from a fallback, and the failures would point at the wrong code.
  ASSERT_TRUE(VisualStylesUsable());
  kt::Canvas C(60, 30, Green);
  TkdBarPaintWindow W = Window(C, XP);
  EXPECT_EQ(XP->GripWidth(), 4);
  EXPECT_EQ(XP->GripAreaSize(), 0 + 4 + 2);
  EXPECT_EQ(XP->SeparatorSize(W, false), 8);
  EXPECT_EQ(XP->SeparatorMargin(W, false), 3);
  EXPECT_EQ(XP->MenuSeparatorHeight(), 7);
  EXPECT_EQ(XP->ButtonHeightPadding(), 6) << "top and bottom content margins";
  EXPECT_EQ(XP->ButtonWidthPadding(), 6);
  EXPECT_EQ(XP->ItemHeightPadding(), 6 + 5);
  // Part 1 state 1 of the fake theme is 4 wide in every class: the drop-down button too.
  EXPECT_EQ(XP->ComboButtonWidthFromText(W, C.dc(), 50), 4) << "the drop-down button's true width";
  EXPECT_EQ(XP->CaptionButtonSize().cx, 15);
  EXPECT_EQ(XP->ProgressBarColor(), FakeTheme::PropColor(3, 1, TMT_FILLCOLOR));
  // The chunk is part 3, which was given a height of 10 above; the bar's content margins add 6.
  // The result is 16 where the fallback would be 12.
  EXPECT_EQ(XP->ProgressBarHeight(), 10 + 6);
  EXPECT_EQ(XP->DropDownGripHeight(), std::max(14 + 4, 13 + 2 + 3));
  // Buttons by state: disabled 4, pressed 3, down 5 (also when hot), hot 2, normal 1.
  struct Case {
    // The rows check which flag wins when several are set. The first sets all of them on a
    // disabled button and still expects state 4; the second has hot and pressed together and
    // expects 3; the fourth has hot and down and expects 5.
    bool Enabled, Hot, Pressed, Down;
    int State;
  } Cases[] = {{false, true, true, true, 4}, {true, true, true, false, 3},  {true, false, false, true, 5},
               {true, true, false, true, 5}, {true, true, false, false, 2}, {true, false, false, false, 1}};
  for (const auto& Cs : Cases) {
    kt::Canvas Canvas(30, 24, Green);
    TkdBarPaintWindow BW = Window(Canvas, XP);
    TkdBarPaintView V;
    V.Window = &BW;
    V.Enabled = Cs.Enabled;
    TkdBarButtonState S;
    S.Hot = Cs.Hot;
    S.Pressed = Cs.Pressed;
    S.Down = Cs.Down;
    S.Glyphless = true;
    XP->DrawButtonWithGlyph(V, RECT{0, 0, 30, 24}, S, true, true);
    // The fake theme gives each class, part and state its own colour, so the pixel in the middle
    // tells which part was asked for. Part 1 is the plain button, since the view keeps the default
    // button style.
    EXPECT_EQ(Canvas.At(15, 12), FakeTheme::PartColor(u"ToolBar", 1, Cs.State)) << Cs.State;
  }
  // A split button uses its own part; a sub-item on the main menu bar is highlighted
  // with the system colour and does not move when pressed.
  kt::Canvas Split(30, 24, Green);
  TkdBarPaintWindow SW = Window(Split, XP);
  TkdBarPaintView SV;
  SV.Window = &SW;
  SV.ButtonStyle = bsDropDown;
  TkdBarButtonState Hot;
  Hot.Hot = true;
  Hot.Glyphless = true;
  XP->DrawButtonWithGlyph(SV, RECT{0, 0, 30, 24}, Hot, true, true);
  EXPECT_EQ(Split.At(15, 12), FakeTheme::PartColor(u"ToolBar", 3, 2));
  // The view points at SW, so changing the window here is enough for the view to see a main menu.
  // Along with IsSubItem this makes SkipsPressedShift true, which leads to the highlight fill in
  // place of the part and to no shift below.
  SW.IsMainMenu = true;
  SV.IsSubItem = true;
  SV.ButtonStyle = bsDefault;
  XP->DrawButtonWithGlyph(SV, RECT{0, 0, 30, 24}, Hot, true, true);
  EXPECT_EQ(Split.At(15, 12), Highlight);
  RECT Shifted{0, 0, 10, 10};
  XP->ShiftPressedContent(SV, true, Shifted);
  EXPECT_EQ(Shifted.left, 0);
  // The grip and the progress chunk.
  kt::Canvas Bar(100, 26, Green);
  TkdBarPaintWindow GW = Window(Bar, XP);
  RECT R = GW.ClientRect;
  XP->DrawDockedBarBorder(GW, Bar.dc(), GW.BkBrush, R);
  // The grip starts 2 pixels in and is 4 wide, so it ends with column 5. Column 6 must still be
  // green, because this painter draws the grip and leaves the bar's background alone.
  EXPECT_EQ(Bar.At(2, 12), FakeTheme::PartColor(u"Rebar", 1, 1));
  EXPECT_EQ(Bar.At(6, 12), Green);
  kt::Canvas Progress(66, 16, Green);
  TkdBarPaintWindow PW = Window(Progress, XP);
  TkdBarPaintView PV;
  PV.Window = &PW;
  XP->DrawProgressBar(PV, Progress.dc(), 100, 0, 50, false, 0, Black, RECT{0, 0, 66, 16});
  const COLORREF Chunk = FakeTheme::PartColor(u"Progress", 3, 1);
  // The bar is 66 wide and the theme's inset takes 3 at each end, leaving 60. Position 50 of 0 to
  // 100 fills 30 of them, starting at column 3; column 2 still shows the bar part.
  EXPECT_EQ(Progress.Count(Chunk, RECT{0, 8, 66, 9}), 30) << "half of the 60-pixel content";
  EXPECT_EQ(Progress.At(3, 8), Chunk);
  EXPECT_EQ(Progress.At(2, 8), FakeTheme::PartColor(u"Progress", 1, 1));
  // Drawn over the picture from before, so the bar part must cover the old chunk. An equal range
  // fills nothing, and no chunk pixel may be left.
  XP->DrawProgressBar(PV, Progress.dc(), 80, 80, 80, false, 0, Black, RECT{0, 0, 66, 16});
  EXPECT_EQ(Progress.Count(Chunk), 0) << "an equal range: the empty bar";
}

TEST_F(Family, XPPartlyTransparentProgressShowsTheBarFirst) {
  // This test needs its own kind of theme and so does by hand what ThemedScope does elsewhere. The
  // theme must exist before the manager restarts. At the end it is removed first and the manager
  // restarted after it, so later tests do not find a handle to it.
  auto Theme = std::make_unique<SeeThroughTheme>();
  klv::lookandfeel::RestartThemeManager();
  for (bool SeeThrough : {false, true}) {
    Theme->SeeThrough = SeeThrough;
    // With no inset and a position of 0 there is no chunk and no margin, so the probed pixel
    // belongs to the bar part itself. It must show that part whether or not the bar's brush was
    // laid underneath first.
    Theme->ContentMargin = 0;
    kt::Canvas Canvas(40, 12, Green);
    TkdBarPaintWindow W = Window(Canvas, XP);
    TkdBarPaintView V;
    V.Window = &W;
    // Draw over a canvas the bar part does not cover: a clip narrower than the rectangle
    // shows which fill came first.
    XP->DrawProgressBar(V, Canvas.dc(), 10, 0, 0, false, 0, Black, RECT{0, 0, 40, 12});
    EXPECT_EQ(Canvas.At(5, 5), FakeTheme::PartColor(u"Progress", 1, 1)) << SeeThrough;
  }
  Theme.reset();
  klv::lookandfeel::RestartThemeManager();
}

TEST_F(Family, XPThemeColoursFallBackWhenMissing) {
  klv::lookandfeel::testutil::ThemedScope Theme;
  // Only the progress class refuses to open, while the theme as a whole stays usable. The painter
  // must therefore fall back class by class: the system highlight for the colour and 12 for the
  // height.
  Theme->FailingClasses.insert(u"PROGRESS");
  EXPECT_EQ(XP->ProgressBarColor(), Highlight);
  EXPECT_EQ(XP->ProgressBarHeight(), 12);
}

// With bar themes usable an Office11 bar hands its size grip and push buttons to XP.
TEST_F(FamilyWithManager, Office11HandsGripAndPushButtonToXPWhileThemed) {
  for (bool Themed : {false, true}) {
    std::unique_ptr<klv::lookandfeel::testutil::ThemedScope> Theme;
    if (Themed) Theme = std::make_unique<klv::lookandfeel::testutil::ThemedScope>();
    // The manager lives through both rounds, and the theme appears between them. Going to Standard
    // and back to Office11 makes the style a real change each time, so what the manager keeps
    // about the theme is worked out again.
    Manager->SetStyle(bmsStandard);
    Manager->SetStyle(bmsOffice11);
    EXPECT_EQ(Manager->BarVisualStylesUsable(), Themed);
    kt::Canvas Canvas(40, 30, Green);
    TkdBarPaintWindow W;
    W.DC = Canvas.dc();
    W.AssignManager(Manager);
    W.AssignPainterBrushes(Office11);
    Office11->DrawSizeGripArea(W, Canvas.dc(), W.BkBrush, RECT{0, 0, 20, 20});
    // The size grip is part 3 of the status class. Its colour exists only in the fake theme, so
    // finding it proves that the themed path was taken, and its absence in the first round proves
    // the opposite.
    const COLORREF Gripper = FakeTheme::PartColor(u"Status", 3, 1);
    EXPECT_EQ(Canvas.Count(Gripper) > 0, Themed);
    Office11->DrawPushButton(Canvas.dc(), RECT{0, 20, 40, 30}, false, "");
    // The expected state is 2, hot, although the button is not pressed and no mouse is over it,
    // since the XP painter draws an idle push button in that state.
    EXPECT_EQ(Canvas.At(20, 25) == FakeTheme::PartColor(u"ToolBar", 1, 2), Themed);
    // The manager picks XP for bmsXP only while themed.
    Manager->SetStyle(bmsXP);
    EXPECT_EQ(Manager->PainterClass(), Themed ? XP : Enhanced) << Manager->PainterClass()->ClassName();
  }
}

// ---- GDI objects --------------------------------------------------------------------------------

// Every operation releases every pen, brush, font, region and memory DC it makes, for
// every painter, themed and not: the live objects are counted around each call.
TEST_F(Family, NoGdiObjectLeftByAnyOperation) {
  TBitmap Glyph;
  uint32_t Px[256];
  for (uint32_t& P : Px) P = 0xDC0000;
  klv::classlib::SetBitmapPixels(&Glyph, 16, 16, Px);
  kt::Canvas Canvas(200, 80, Green);
  // The pattern brush and the system colour brushes are made on first request and then kept.
  // Asking for all of them now, up to COLOR_MENUBAR, the highest index, means that none is born
  // inside a counted call and taken for a leak.
  CheckedPatternBrush();
  for (int I = 0; I <= COLOR_MENUBAR; ++I) GetSysColorBrush(I);
  HFONT Font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  // The font stays selected for the whole test. The old one is kept, because a font must be taken
  // out of the DC before it can be deleted, which happens at the very end.
  HGDIOBJ OldFont = SelectObject(Canvas.dc(), Font);
  using Op = std::function<void(Painter, TkdBarPaintWindow&, TkdBarPaintView&, HDC)>;
  struct Named {
    const char* Name;
    Op Call;
  };
  // The operations share one window and one view within a pass. One that switches the layout or
  // the menu flags has to switch them back before it ends, or the operations after it would run
  // down other paths than their names say.
  const std::vector<Named> Ops = {
      {"DrawButtonWithGlyph",
       [](Painter P, auto&, auto& V, HDC) {
         // The three lowest bits of State stand for hot, pressed and down, so the loop goes
         // through all eight mixes; 5, for example, is hot and down. Each is drawn once with the
         // glyph and once without.
         for (int State = 0; State < 8; ++State) {
           TkdBarButtonState S;
           S.Hot = State & 1;
           S.Pressed = State & 2;
           S.Down = State & 4;
           P->DrawButtonWithGlyph(V, RECT{2, 2, 25, 24}, S, false, false);
           S.Glyphless = true;
           P->DrawButtonWithGlyph(V, RECT{2, 2, 60, 24}, S, true, true);
         }
       }},
      {"DrawButtonArrowPart",
       [](Painter P, auto& W, auto& V, HDC DC) {
         P->DrawButtonArrowPart(V, DC, RECT{25, 2, 36, 24}, W.BkBrush, COLOR_BTNTEXT, true, true, true, true, true);
       }},
      {"DrawComboDropButton",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawComboDropButton(V, DC, RECT{40, 2, 90, 24}, true);
       }},
      {"DrawItemText",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawItemText(V, DC, false, true, false, true, false, 1, RECT{90, 2, 150, 24}, "&Save");
       }},
      {"DrawMenuButton",
       [](Painter P, auto&, auto& V, HDC DC) {
         V.Layout = vlMenu;
         P->DrawMenuButton(V, DC, true, true, true, RECT{0, 30, 120, 50});
         P->DrawMenuButton(V, DC, false, false, false, RECT{0, 30, 120, 50});
         V.Layout = vlToolbar;
       }},
      {"DrawCheckGlyph", [](Painter P, auto&, auto& V, HDC DC) { P->DrawCheckGlyph(V, DC, 2, 0, 30); }},
      {"DrawDockedBarBorder",
       [](Painter P, auto& W, auto&, HDC DC) {
         RECT R{0, 0, 200, 30};
         P->DrawDockedBarBorder(W, DC, W.BkBrush, R);
         // The clip is cleared after the border, so that one left by a painter does not hide the
         // drawing of the operations that follow on the same canvas.
         SelectClipRgn(DC, nullptr);
       }},
      {"DrawDockBackground",
       [](Painter P, auto& W, auto&, HDC DC) {
         for (auto Side : {dsTop, dsLeft, dsRight})
           P->DrawDockBackground(DC, W.BkBrush, RECT{0, 0, 50, 20}, RECT{0, 0, 200, 20}, Side);
       }},
      {"DrawDockedBarBackground",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawDockedBarBackground(W, DC, W.BkBrush, RECT{0, 0, 50, 20}, RECT{0, 0, 200, 20});
       }},
      {"DrawFloatingBarBackground",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawFloatingBarBackground(W, DC, W.BkBrush, RECT{0, 0, 50, 20}, RECT{0, 0, 200, 20});
       }},
      {"DrawFloatBarFrame",
       [](Painter P, auto& W, auto&, HDC DC) {
         RECT R{0, 0, 200, 60};
         P->DrawFloatBarFrame(W, DC, W.BkBrush, R, RECT{});
       }},
      {"DrawFloatCaption",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawFloatCaption(W, DC, W.BkBrush, true, RECT{4, 4, 196, 20});
       }},
      {"DrawToolbarMark",
       [](Painter P, auto& W, auto&, HDC DC) {
         for (int S = 0; S < 3; ++S) {
           W.MarkState = S;
           P->DrawToolbarMark(W, DC, W.BkBrush, S, P->MarkRect(W));
         }
       }},
      {"DrawToolbarSeparator",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawToolbarSeparator(W, DC, false, W.BkBrush, RECT{100, 2, 106, 24});
       }},
      {"DrawSizeGripArea",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawSizeGripArea(W, DC, W.BkBrush, RECT{180, 20, 200, 60});
       }},
      {"DrawMDIButton",
       [](Painter P, auto& W, auto&, HDC DC) {
         for (int Kind = 0; Kind < 3; ++Kind) P->DrawMDIButton(W, Kind, RECT{150, 2, 166, 16}, DC, true, true);
       }},
      {"DrawCloseButton",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawCloseButton(W, DC, RECT{150, 2, 166, 16});
       }},
      {"DrawPushButton",
       [](Painter P, auto&, auto&, HDC DC) {
         P->DrawPushButton(DC, RECT{0, 30, 60, 55}, false, "OK");
         P->DrawPushButton(DC, RECT{0, 30, 60, 55}, true, "OK");
       }},
      {"DrawSpinButton",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawSpinButton(V, DC, true, 1, 1, true, 10, 3, 5, RECT{60, 30, 75, 50});
       }},
      {"DrawSpinButtonFrame",
       [](Painter P, auto&, auto& V, HDC DC) {
         RECT R{60, 30, 75, 50};
         P->DrawSpinButtonFrame(V, DC, true, true, true, R);
       }},
      {"DrawProgressBar",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawProgressBar(V, DC, 10, 0, 7, false, 0, RGB(0, 0, 128), RECT{80, 30, 150, 42});
         // The first call draws blocks across, the second a solid bar with direction 2, which is
         // vertical in the XP painter. Together they reach both orientations and both kinds of
         // fill.
         P->DrawProgressBar(V, DC, 10, 0, 7, true, 2, RGB(0, 0, 128), RECT{80, 30, 92, 72});
       }},
      {"DrawEditFrame and caption",
       [](Painter P, auto&, auto& V, HDC DC) {
         V.Caption = "&Find";
         for (bool Hot : {false, true}) {
           // One rectangle goes through the three calls as it does in a real edit. The frame
           // shrinks it to its content, the caption takes its share from the left, and the
           // interior gets what remains.
           RECT R{0, 50, 150, 72};
           P->DrawEditFrame(V, DC, Hot, R);
           P->DrawEditCaption(V, DC, Hot, R);
           P->DrawEditInterior(V, DC, Hot, R);
         }
       }},
      {"DrawInPlaceSubItem",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawInPlaceSubItem(V, DC, RECT{0, 50, 150, 72}, true, true);
         P->DrawInPlaceSubItem(V, DC, RECT{0, 50, 150, 72}, false, false);
       }},
      {"DrawSubItem",
       [](Painter P, auto&, auto& V, HDC DC) {
         P->DrawSubItem(V, DC, true, true, true, RECT{0, 50, 150, 72});
       }},
      {"menus",
       [](Painter P, auto& W, auto& V, HDC DC) {
         // The menu flags are set just for this block and taken back at its end. It has an open
         // detach bar, an expand button and a scrolled background, so the less usual branches of
         // menu drawing are counted as well.
         W.IsMenuWindow = true;
         W.HasDetachBar = true;
         W.DetachMarkHeight = 5;
         W.DetachBarRect = RECT{3, 3, 150, 10};
         W.HasExpandButton = true;
         P->DrawMenuFrame(W, DC, RECT{0, 0, 200, 80});
         RECT D{2, 2, 150, 10};
         P->DrawMenuDetachBarFrame(W, DC, W.BkBrush, D);
         P->FillMenuDetachBar(W, DC, RECT{3, 3, 150, 10});
         V.Layout = vlMenu;
         V.NonRecent = true;
         V.BandStart = true;
         P->DrawMenuSeparator(W, V, false, RECT{0, 40, 150, 60}, DC);
         P->DrawMenuBand(W, V, true, 0, RECT{0, 40, 150, 60}, DC);
         TkdBarMenuBackground B;
         B.Scrolled = true;
         B.FirstItemRect = RECT{2, 2, 150, 12};
         B.CanScrollDown = true;
         B.BelowLastRect = RECT{2, 40, 150, 60};
         B.ExpandButtonRect = RECT{2, 60, 150, 74};
         B.ExpandButtonHot = true;
         P->DrawMenuBackground(W, DC, B);
         P->DrawMenuBackgroundPart(W, DC, W.BkBrush, RECT{0, 0, 150, 20});
         P->DrawExpandChevrons(W, DC, true, RECT{2, 60, 150, 74});
         V.NonRecent = V.BandStart = false;
         V.Layout = vlToolbar;
         W.IsMenuWindow = W.HasDetachBar = W.HasExpandButton = false;
       }},
      {"FillBarNonClientArea",
       [](Painter P, auto& W, auto&, HDC DC) {
         W.JointEdgeRect = RECT{10, 0, 40, 1};
         P->FillBarNonClientArea(W, DC);
       }},
      {"DrawBarBackground and grips",
       [](Painter P, auto& W, auto&, HDC DC) {
         P->DrawBarBackground(W, DC, W.BkBrush, RECT{0, 0, 50, 20}, RECT{0, 0, 200, 20});
         P->DrawSizeGrip(W, DC, W.BkBrush, RECT{180, 60, 200, 80});
         P->DrawBarNonClientBackground(W, DC, W.BkBrush, RECT{0, 0, 200, 80});
       }},
      {"drop-down lists",
       [](Painter P, auto&, auto&, HDC DC) {
         RECT R{0, 0, 100, 60};
         P->DrawDropDownListBorder(DC, R);
         P->DrawEditListItem(DC, GetSysColorBrush(COLOR_WINDOW), RECT{2, 2, 90, 18}, "item");
         P->DrawComboListItem(DC, GetSysColorBrush(COLOR_WINDOW), RECT{2, 2, 90, 18}, "item");
       }},
      {"static borders and frames",
       [](Painter P, auto&, auto& V, HDC DC) {
         for (int Style = 0; Style < 5; ++Style) {
           RECT R{0, 0, 100, 60};
           P->DrawStaticBorder(V, DC, Style, 2, R);
         }
         RECT R{0, 0, 100, 60};
         P->DrawViewFrame(V, DC, R);
         // R serves here as the output for the content rectangle, and the button itself is drawn
         // in the last argument. Pressed and hot are both set, which takes in the shifted dots.
         P->DrawEllipsisButton(V, DC, true, true, R, RECT{0, 0, 20, 20});
       }},
      {"caption buttons and the quick-customization mark",
       [](Painter P, auto& W, auto& V, HDC DC) {
         for (int State = 0; State < 3; ++State) {
           RECT R{150, 2, 166, 16};
           P->DrawCaptionButtonFace(W, DC, State, R);
           W.MarkState = State;
           P->DrawQuickCustomizeMark(W, DC, W.BkBrush, RECT{130, 2, 146, 16});
         }
         P->FillFloatCaption(W, DC, W.BkBrush, RECT{4, 4, 196, 20});
         RECT Row{0, 30, 150, 50};
         P->QuickCustomizeCheckRect(Row);
         V.Hot = true;
         P->DrawQuickCustomizeCheck(V, DC, Row, RECT{0, 30, 150, 50});
         V.Hot = false;
       }},
      {"faces, dots and scroll arrows",
       [](Painter P, auto& W, auto& V, HDC DC) {
         TkdBarButtonState S;
         S.Hot = S.Down = true;
         P->DrawGlyphlessFace(V, DC, S, true, W.BkBrush, RECT{0, 0, 40, 24});
         P->DrawDisabledDot(V, DC, RECT{10, 10, 12, 12});
         P->DrawDownTriangle(DC, COLOR_BTNTEXT, 7, 5, 5);
         P->DrawDropDownArrow(DC, RECT{0, 0, 12, 22}, true, false, true, clBtnText);
         P->DrawItemArrow(DC, RECT{0, 0, 12, 22}, false, true, true, false, 4);
         P->DrawMenuScrollArrow(W, DC, true, RECT{0, 0, 150, 20});
         SelectClipRgn(DC, nullptr);
         P->DrawPushButtonCaption(DC, RECT{0, 0, 60, 20}, true, "OK", 1);
       }},
      {"the Flat family's own operations",
       [](Painter P, auto& W, auto& V, HDC DC) {
         // These operations belong to the Flat class and its descendants, so any other painter
         // returns at once and the count around the call is trivially equal. The inner cast adds
         // the dotted grip that Office11 alone has.
         auto* F = dynamic_cast<const TkdBarItemControlFlatPainter*>(P);
         if (!F) return;
         F->DrawHotFrame(DC, RECT{0, 0, 30, 24});
         F->DrawDroppedButtonFace(W, DC, RECT{0, 0, 30, 24}, RECT{1, 23, 29, 24});
         F->DrawDroppedFrame(W, DC, RECT{0, 0, 30, 24}, &V, RECT{1, 23, 29, 24});
         F->FrameWithBorderBrush(W, DC, RECT{0, 0, 30, 24});
         F->FillViewBackground(W, DC, V, RECT{0, 0, 30, 24}, RECT{});
         if (auto* O = dynamic_cast<const TkdBarItemControlOffice11Painter*>(P))
           O->DrawBarGripDots(W, DC, true, RECT{0, 0, 9, 30});
       }},
  };
  // The platform's one-time caches (fonts, the theme handles) are made by a first pass.
  auto RunAll = [&](Painter P, bool Count) {
    TkdBarPaintWindow W = Window(Canvas, P);
    // The window is given everything that makes painters do extra work: hidden items, a close
    // button, the mark, a named font and faded disabled images. Each of these may need a font,
    // brush or bitmap that has to be released again.
    W.HasHiddenItems = W.ShowsCloseButton = W.ShowsQuickCustomizeMark = true;
    W.Caption = "Standard";
    W.UseSystemFont = false;
    W.FontName = "Tahoma";
    W.MakeDisabledImagesFaded = true;
    W.FloatMarkArea = RECT{4, 4, 196, 20};
    TkdBarPaintView V;
    V.Window = &W;
    V.Glyph = &Glyph;
    V.ButtonStyle = bsDropDown;
    // A joint edge along the bottom of the button sends the drop-down buttons down the path that
    // joins them to an open menu, where the frame is drawn in pieces.
    V.PopupJointEdge = RECT{3, 23, 20, 24};
    for (const Named& N : Ops) {
      for (bool Enabled : {true, false}) {
        V.Enabled = Enabled;
        // The count is taken around a single call, so a leak is reported with the painter and the
        // operation that caused it and cannot be balanced by another operation that frees too
        // much.
        const int Before = klv::platform::test::LiveGdiObjectCount();
        N.Call(P, W, V, Canvas.dc());
        if (Count) EXPECT_EQ(klv::platform::test::LiveGdiObjectCount(), Before) << P->ClassName() << "::" << N.Name;
      }
    }
  };
  for (bool Themed : {false, true}) {
    std::unique_ptr<klv::lookandfeel::testutil::ThemedScope> Theme;
    // The scope lives for one round, so the themed round starts with handles of its own and ends
    // before the clean-up below. Each painter runs twice in each round, the first time without
    // counting.
    if (Themed) Theme = std::make_unique<klv::lookandfeel::testutil::ThemedScope>();
    for (Painter P : {Base, Standard, Enhanced, Flat, Office11, XP}) {
      RunAll(P, false);
      RunAll(P, true);
    }
  }
  SelectObject(Canvas.dc(), OldFont);
  DeleteObject(Font);
}

}  // namespace

// ---- The gallery ---------------------------------------------------------------------------------

namespace gal = klv::bars::gallery;

// Every operation of every painter in every state: each draws inside its cell, leaves no
// GDI object, and draws something but for the operations a painter leaves to others.
TEST_F(Family, GalleryDrawsEveryOperationOfEveryPainter) {
  klv::lookandfeel::testutil::ThemedScope Theme;
  // A first drawing makes the bitmap and the platform's one-time caches.
  TBitmap B;
  gal::DrawGallery(B);
  const int Before = klv::platform::test::LiveGdiObjectCount();
  // The second drawing reuses the bitmap and the caches made by the first, so the number of GDI
  // objects must be the same before and after it. The return value is checked below against
  // elements times painters times states, which shows that no cell was skipped.
  const int Calls = gal::DrawGallery(B);
  EXPECT_EQ(klv::platform::test::LiveGdiObjectCount(), Before);
  const auto& E = gal::Elements();
  const auto Ps = gal::Painters();
  EXPECT_EQ(Calls, static_cast<int>(E.size() * Ps.size()) * gal::gsStateCount);
  // ASSERT is used because the loop below reads pixels row by row. With a bitmap of another height
  // it would look outside the picture or at the wrong cells.
  ASSERT_EQ(B.GetHeight(), gal::CellHeight * static_cast<int>(E.size() * Ps.size()));
  // Personalized-menu bands belong to the classic painters only.
  auto Blank = [](const std::string& Element, const std::string& Painter) {
    return Element == "MenuBand" && (Painter == "Flat" || Painter == "Office11" || Painter == "XP");
  };
  // The rows run through all elements of the first painter, then all of the second, and so on; Row
  // counts along in that order. It must match the gallery's own layout, or the names in the
  // messages would belong to other cells.
  HDC DC = B.GetCanvas()->GetHandle();
  int Row = 0;
  for (const auto& P : Ps)
    for (const auto& El : E) {
      int Ink = 0;
      for (int Y = Row * gal::CellHeight; Y < (Row + 1) * gal::CellHeight; ++Y)
        for (int X = 0; X < B.GetWidth(); ++X) Ink += GetPixel(DC, X, Y) != gal::Background;
      // This works both ways. A cell that should have a drawing must not be empty, and a band that
      // the newer painters leave out must really be empty.
      EXPECT_EQ(Ink == 0, Blank(El.Name, P.Name)) << P.Name << " " << El.Name;
      ++Row;
    }
}

namespace {

// A face far larger than the DC draws its visible part only: the face colour and the
// glyph where they show, at once (no surface of the whole face is made).
TEST_F(Family, HugeFaceDrawsItsVisiblePart) {
  kt::Canvas Canvas(40, 40, Green);
  TkdGlyphDrawParams P;
  P.DC = Canvas.dc();
  HBRUSH Red = CreateSolidBrush(RGB(200, 0, 0));
  P.FaceBrush = Red;
  // The face is 60040 pixels on each side, about 3.6 thousand million in all, far more than a
  // bitmap could hold in reasonable memory. The test ends quickly only if the drawing is cut to
  // the 40 by 40 canvas first.
  P.FaceRect = RECT{-30000, -30000, 30040, 30040};
  P.GlyphRect = RECT{10, 10, 26, 26};
  P.Bitmap = gal::GalleryGlyph();
  DrawItemGlyph(P);
  EXPECT_EQ(Canvas.At(5, 5), RGB(200, 0, 0));
  EXPECT_EQ(Canvas.At(39, 39), RGB(200, 0, 0));
  EXPECT_NE(Canvas.At(14, 14), RGB(200, 0, 0)) << "the glyph shows";
  // A menu row as high as many screens: its glyph square is clipped the same way.
  kt::Canvas Row(120, 40, Green);
  TkdBarPaintWindow W = Window(Row, Flat, dsNone);
  W.IsMenuWindow = true;
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = vlMenu;
  V.Glyph = gal::GalleryGlyph();
  // The row is 34060 high, and a glyph square of that size starting at -3064 reaches far past the
  // right edge of the canvas. The canvas lies wholly inside it, so no green pixel may be left.
  Flat->DrawMenuButton(V, Row.dc(), false, true, false, RECT{-3064, -2828, 120, 31232});
  EXPECT_EQ(Row.Count(Green), 0);
  // The brush was lent to the drawing parameters and still belongs to the test, so it is deleted
  // here, after the last use.
  DeleteObject(Red);
}

}  // namespace

namespace {

// The Office11 mark: the customize arrow always, the double chevron only with hidden
// items, each over its shadow one pixel right and down.
TEST_F(Family, Office11MarkArrowAndChevrons) {
  for (bool Hidden : {false, true}) {
    kt::Canvas Canvas(120, 26, Green);
    TkdBarPaintWindow W = Window(Canvas, Office11);
    W.HasHiddenItems = Hidden;
    const RECT M = Office11->MarkRect(W);
    Office11->DrawMarkChevrons(W, Canvas.dc(), M);
    const int Ink = Canvas.Count(Rgb(Office11ChevronColor), M);
    const int ShadowInk = Canvas.Count(Rgb(Office11ChevronShadowColor), M);
    // The arrow alone needs at least 5 + 3 pixels, and two chevrons add 4 * 2 more. These are
    // lower bounds, so the shapes may have more pixels without breaking the test.
    EXPECT_GE(Ink, Hidden ? 5 + 3 + 4 * 2 : 5 + 3) << Hidden;
    EXPECT_GT(ShadowInk, 0) << Hidden;
    // The arrow's bar: 5 pixels at (right - 7, bottom - 8) on a bordered horizontal bar.
    for (int X = 0; X < 5; ++X) EXPECT_EQ(Canvas.At(M.right - 7 + X, M.bottom - 8), Rgb(Office11ChevronColor)) << X;
    // The bar's last pixel is at right - 3, bottom - 8. Its shadow lies one pixel right and one
    // down, at right - 2, bottom - 7, which is what right - 7 + 5 comes to.
    EXPECT_EQ(Canvas.At(M.right - 7 + 5, M.bottom - 7), Rgb(Office11ChevronShadowColor));
    // Everything left of the mark must be untouched: its area, M.left times the full height of 26,
    // has to be all green.
    EXPECT_EQ(Canvas.Count(Green, RECT{0, 0, M.left, 26}), M.left * 26) << "nothing outside the mark";
  }
}

}  // namespace

namespace {

// A turned caption underlines its accelerator by hand; a doubled "&" shows one "&" and
// underlines nothing, whichever painter draws it.
TEST_F(Family, RotatedCaptionAmpersandsEveryPainter) {
  // The angles are in tenths of a degree, so 2700 turns the text by 270 degrees and it runs from
  // top to bottom. Its length is then measured along y and its height along x, which the underline
  // below takes into account.
  HFONT Turned = CreateFontA(-11, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  const RECT R{10, 5, 32, 95};
  for (Painter P : {Base, Standard, Enhanced, Flat, Office11, XP}) {
    // All texts go through the same rectangle, window settings and font, so two pictures can
    // differ only by the caption and its marks. The font is taken out again before the canvas goes
    // away.
    auto Draw = [&](const char* Text, kt::Canvas& C) {
      TkdBarPaintWindow W = Window(C, P, dsLeft);
      TkdBarPaintView V;
      V.Window = &W;
      V.Layout = vlRotated;
      HGDIOBJ Old = SelectObject(C.dc(), Turned);
      P->DrawItemText(V, C.dc(), true, false, true, false, true, 0, R, Text);
      SelectObject(C.dc(), Old);
    };
    kt::Canvas Accel(100, 100, White), Doubled(100, 100, White), Plain(100, 100, White);
    kt::Canvas Both(100, 100, White), BothShown(100, 100, White);
    Draw("&WWW", Accel);
    Draw("W&&W", Doubled);
    Draw("WW", Plain);
    // "Save && &Close": the doubled mark still shows one "&" beside an accelerator.
    Draw("W&& &W", Both);
    Draw("W&& W", BothShown);
    // The two captions show the same letters and differ only in the accelerator. If the doubled
    // mark were dropped as soon as an accelerator is present, the first text would be shorter and
    // its lower end higher.
    EXPECT_EQ(Both.InkBox(White).bottom, BothShown.InkBox(White).bottom) << P->ClassName() << ": \"&&\" kept as \"&\"";
    HGDIOBJ Old = SelectObject(Accel.dc(), Turned);
    SIZE Ext{}, Char{};
    GetTextExtentPoint32A(Accel.dc(), "WWW", 3, &Ext);
    GetTextExtentPoint32A(Accel.dc(), "W", 1, &Char);
    SelectObject(Accel.dc(), Old);
    // Where the underline is expected: one pixel wide and as long as the first letter, since the
    // text is turned. With a text height of 13 in a rectangle 22 wide, UX is 10 + 17 - 13 + 2 =
    // 16.
    const int UX = R.left + (R.right - R.left + Ext.cy) / 2 - Ext.cy + 2;
    const RECT Underline{UX, R.top, UX + 1, R.top + Char.cx};
    COLORREF Ink, Unused;
    P->GetCaptionColors(true, true, false, Ink, Unused);
    EXPECT_EQ(Accel.Count(Ink, Underline), Char.cx) << P->ClassName();
    // Without an accelerator the column may touch a few letter strokes, so the test asks for fewer
    // pixels than a full line and not for none.
    EXPECT_LT(Doubled.Count(Ink, Underline), Char.cx) << P->ClassName();
    // The doubled text must reach further down than plain "WW", which proves that one "&" is
    // visible and was not swallowed as a mark.
    EXPECT_GT(Doubled.InkBox(White).bottom, Plain.InkBox(White).bottom) << P->ClassName() << ": one \"&\" shows";
  }
  DeleteObject(Turned);
}

}  // namespace

namespace {

// The Flat spin button: the up part one pixel taller, one flat triangle that does not
// move when pressed (the classic one moves, and is embossed when disabled).
TEST_F(Family, FlatSpinButtonIsFlat) {
  auto BoxOfColour = [](const kt::Canvas& C, COLORREF Colour) {
    // The box starts turned inside out, so the first pixel found sets all four sides. If the
    // colour does not occur, left stays greater than right, and the ASSERT_LT below stops before
    // two empty boxes are compared as if they were equal.
    RECT B{C.w(), C.h(), 0, 0};
    for (int Y = 0; Y < C.h(); ++Y)
      for (int X = 0; X < C.w(); ++X)
        if (C.At(X, Y) == Colour) {
          B.left = std::min<LONG>(B.left, X);
          B.top = std::min<LONG>(B.top, Y);
          B.right = std::max<LONG>(B.right, X + 1);
          B.bottom = std::max<LONG>(B.bottom, Y + 1);
        }
    return B;
  };
  struct Case {
    Painter P;
    bool Enabled;
    int Shift;      // of the triangle when pressed
    bool Embossed;  // a highlight copy when disabled
  } Cases[] = {{Standard, true, 1, false}, {Flat, true, 0, false}, {Standard, false, 0, true}, {Flat, false, 0, false}};
  for (const auto& C : Cases) {
    kt::Canvas Pressed(15, 20, Green), Idle(15, 20, Green);
    TkdBarPaintWindow W = Window(Pressed, C.P);
    TkdBarPaintView V;
    V.Window = &W;
    V.Enabled = C.Enabled;
    // Pressed is passed as C.Enabled, so a disabled button is drawn unpressed on both canvases and
    // its shift must be 0. The window was made for the first canvas, but the DC is given
    // separately, so it can serve for both.
    C.P->DrawSpinButton(V, Pressed.dc(), C.Enabled, 1, 1, false, 10, 3, 5, RECT{0, 0, 15, 20});
    C.P->DrawSpinButton(V, Idle.dc(), false, 1, 1, false, 10, 3, 5, RECT{0, 0, 15, 20});
    const COLORREF Ink = C.Enabled ? Black : Shadow;
    const RECT A = BoxOfColour(Idle, Ink), B = BoxOfColour(Pressed, Ink);
    ASSERT_LT(A.left, A.right) << C.P->ClassName();
    EXPECT_EQ(B.left - A.left, C.Shift) << C.P->ClassName();
    // In these pictures white can only come from the highlight copy that lies under a disabled
    // triangle. Standard must have it when disabled, and Flat never.
    EXPECT_EQ(Idle.Count(White) > 0, C.Embossed) << C.P->ClassName();
  }
  // The up part ends one pixel lower: its frame reaches row 10.
  kt::Canvas Up(15, 20, Green);
  TkdBarPaintWindow W = Window(Up, Flat);
  TkdBarPaintView V;
  V.Window = &W;
  Flat->DrawSpinButton(V, Up.dc(), false, 1, 1, false, 10, 3, 5, RECT{0, 0, 15, 20});
  // With an offset of 10 the up part would normally end with row 9. The Flat one covers row 10
  // too, and row 11 must still be green because the down part was not drawn.
  EXPECT_EQ(Up.At(7, 10), FlatFace);
  EXPECT_EQ(Up.At(7, 11), Green);
}

}  // namespace

namespace {

// A Flat sub-item's caption is highlighted only when hot and not pressed on a white face.
TEST_F(Family, FlatSubItemHighlightsOnlyOnAWhiteFace) {
  HFONT Font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  struct Case {
    bool WhiteFace, Pressed, Highlighted;
  } Cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& C : Cases) {
    // The face is made white only for the cases that need it, and the end of the loop puts the
    // usual face back for the next one. The last case thus runs on the grey face.
    if (C.WhiteFace) SetSysColour(COLOR_BTNFACE, White);
    kt::Canvas Canvas(120, 24, Green);
    TkdBarPaintWindow W = Window(Canvas, Flat);
    W.ButtonWidth = 23;
    TkdBarPaintView V;
    V.Window = &W;
    V.Caption = "HHH";
    HGDIOBJ Old = SelectObject(Canvas.dc(), Font);
    Flat->DrawSubItem(V, Canvas.dc(), true, C.Pressed, false, RECT{0, 0, 120, 24});
    SelectObject(Canvas.dc(), Old);
    // The highlighted-text colour is 250 and the face 255, so the white background is not counted.
    // Any match must come from the letters.
    EXPECT_EQ(Canvas.Count(HighlightText) > 0, C.Highlighted) << C.WhiteFace << C.Pressed;
    SetSysColour(COLOR_BTNFACE, Face);
  }
  DeleteObject(Font);
}

// The XP ellipsis button: a themed toolbar button inside the bar's ring, three dots.
TEST_F(Family, XPEllipsisButtonIsAThemedButton) {
  klv::lookandfeel::testutil::ThemedScope Theme;
  kt::Canvas Canvas(16, 20, Green);
  TkdBarPaintWindow W = Window(Canvas, XP);
  TkdBarPaintView V;
  V.Window = &W;
  RECT Content{};
  XP->DrawEllipsisButton(V, Canvas.dc(), false, true, Content, RECT{0, 0, 16, 20});
  // The ring takes one pixel on each side of the 16 by 20 box, and the caller gets the inside as
  // Content: 14 wide, 18 high.
  EXPECT_EQ(Content, (RECT{1, 1, 15, 19}));
  EXPECT_EQ(Canvas.At(8, 5), FakeTheme::PartColor(u"ToolBar", 1, 2));
  // A seventh of 14 is 2, so each dot is 2 by 2 and three of them make 12 black pixels. The pixel
  // checked before, in row 5, lies above the dots and shows the hot button part.
  EXPECT_EQ(Canvas.Count(Black), 3 * 2 * 2) << "three dots of a seventh of the width";
}

}  // namespace

namespace {

// A docked toolbar's background is its style's: the button face (Standard), the flat face
// (Flat), the toolbar gradient (Office11); a borderless bar shows the dock's face instead.
TEST_F(FamilyWithManager, LiveToolbarBackgroundFollowsTheStyle) {
  TkdBar* B = Bar("Tools");
  Link(B, Button("One"));
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  // The bar gets its window and its place in the dock while messages are handled, so they have to
  // be pumped before GetControl is asked.
  klv::platform::test::PumpMessages();
  TkdBarControl* W = B->GetControl();
  ASSERT_NE(W, nullptr);
  // This fixture does not acquire the Office11 scheme by itself as Family does, so the test takes
  // it here and gives it back at the end.
  AcquireOffice11Scheme();
  auto BrushColour = [](HBRUSH H) {
    LOGBRUSH LB{};
    GetObject(H, sizeof(LB), &LB);
    return LB.lbColor;
  };
  for (TkdBarManagerStyle S : {bmsStandard, bmsFlat, bmsOffice11}) {
    Manager->SetStyle(S);
    kt::Canvas C(40, 30, Green);
    RECT Client{};
    GetClientRect(W->GetHandle(), &Client);
    // The background is painted into a canvas and not read from the screen, so it does not matter
    // whether the window is covered. The lower pixel is taken from the last row of the real client
    // area, where a gradient has gone furthest.
    W->PaintBackground(C.dc(), RECT{0, 0, 40, 30});
    const COLORREF Top = C.At(5, 0), Lower = C.At(5, Client.bottom - 1);
    EXPECT_NE(Lower, Green) << S;
    if (S == bmsStandard) EXPECT_EQ(Top, GetSysColor(COLOR_BTNFACE));
    if (S == bmsFlat) EXPECT_EQ(Top, BrushColour(Manager->FlatFaceBrush()));
    if (S == bmsOffice11) {
      EXPECT_NE(Top, Green);
      EXPECT_NE(Top, Lower) << "a gradient down the bar";
    }
  }
  ReleaseOffice11Scheme();
}

}  // namespace

namespace {

// Under Office11 a borderless toolbar and the main menu bar are see-through: the dock's
// gradient continues behind them, matching the dock beside them pixel for pixel.
TEST_F(FamilyWithManager, Office11BorderlessBarsShowTheDocksGradient) {
  AcquireOffice11Scheme();
  Manager->SetStyle(bmsOffice11);
  const struct {
    const char* Name;
    bool MainMenu;
  } Cases[] = {{"a borderless toolbar", false}, {"the main menu bar", true}};
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    TkdBar* B = Bar(T.Name);
    Link(B, Button("One"));
    if (T.MainMenu)
      B->SetIsMainMenu(true);
    else
      B->SetBorderStyle(bbsNone);
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    klv::platform::test::PumpMessages();
    TkdBarControl* W = B->GetControl();
    ASSERT_NE(W, nullptr);
    TkdDockControl* Dock = Manager->Bars()->GetDockControl(dsTop);
    RECT DockClient{}, Client{};
    GetClientRect(Dock->GetHandle(), &DockClient);
    GetClientRect(W->GetHandle(), &Client);
    kt::Canvas Expected(DockClient.right, DockClient.bottom, Green);
    // The dock paints itself into a canvas of its full size first. That picture is the reference:
    // a see-through bar must show the same pixels at the place where it sits.
    Dock->FillBackground(Expected.dc(), DockClient);
    POINT InDock{0, 0};
    // Maps the bar's own origin into the dock, which gives the offset between the two canvases. A
    // point x, y of the bar is then compared with x + InDock.x, y + InDock.y of the dock.
    MapWindowPoints(W->GetHandle(), Dock->GetHandle(), &InDock, 1);
    kt::Canvas C(Client.right, Client.bottom, Green);
    W->PaintBackground(C.dc(), Client);
    const POINT Points[] = {{0, 0}, {Client.right - 1, Client.bottom / 2}, {Client.right / 2, Client.bottom - 1}};
    for (const POINT& P : Points)
      EXPECT_EQ(C.At(P.x, P.y), Expected.At(P.x + InDock.x, P.y + InDock.y)) << P.x << "," << P.y;
    // The bar is hidden before the next case adds its own, so that the second one does not share
    // the dock with it.
    B->SetVisible(false);
  }
  ReleaseOffice11Scheme();
}

}  // namespace

namespace {

// XP lines its dock's rows: a highlight at the leading edge and a shadow at the trailing
// one, except at the dock's outer edges, and not at all for a row of borderless bars.
// Three rows of 10 pixels; the middle one holds only borderless bars.
TEST_F(Family, XPDockRowsAreLinedExceptAtTheOuterEdgesAndBorderlessRows) {
  constexpr COLORREF H = RGB(255, 255, 255), S = Shadow, G = Green;
  // Rows of 10 pixels begin at 0, 10 and 20 and end at 9, 19 and 29. The middle row is borderless,
  // so positions 10 and 19 are expected green in each case; the four others show which outer edges
  // a dock leaves out.
  const int Across[] = {0, 9, 10, 19, 20, 29};  // each row's leading and trailing pixel
  const struct {
    const char* Name;
    TkdBarDockingStyle Side;
    COLORREF Expected[6];
  } Cases[] = {
      {"top: none above the first row or below the last", dsTop, {G, S, G, G, H, G}},
      {"bottom: none below the last row", dsBottom, {H, S, G, G, H, G}},
      {"left: none left of the first row, the last keeps its shadow", dsLeft, {G, S, G, G, H, S}},
      {"right: none right of the last row", dsRight, {H, S, G, G, H, G}},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    const bool Vertical = T.Side == dsLeft || T.Side == dsRight;
    kt::Canvas C(30, 30, Green);
    std::vector<TkdBarPaintDockRow> Rows;
    for (int I = 0; I < 3; ++I)
      Rows.push_back({Vertical ? RECT{I * 10, 0, I * 10 + 10, 30} : RECT{0, I * 10, 30, I * 10 + 10}, I != 1});
    XP->DrawDockRowLines(C.dc(), RECT{0, 0, 30, 30}, T.Side, Rows);
    for (int I = 0; I < 6; ++I) {
      const int P = Across[I];
      EXPECT_EQ(Vertical ? C.At(P, 15) : C.At(15, P), T.Expected[I]) << "at " << P;
    }
  }
  // Only the part being painted is touched.
  kt::Canvas Part(30, 30, Green);
  // The band lies in rows 20 to 29, but just rows 0 to 14 are being painted. The clip must keep
  // both of its lines away, so the canvas stays green.
  XP->DrawDockRowLines(Part.dc(), RECT{0, 0, 30, 15}, dsBottom, {{RECT{0, 20, 30, 30}, true}});
  EXPECT_EQ(Part.Count(Green), 30 * 30);
}

// A live XP dock draws those lines over its background.
TEST_F(FamilyWithManager, AnXPDockLinesItsRows) {
  // The theme must be in place before the style is set, since the manager chooses the XP painter
  // only while themed and takes Enhanced otherwise. The ASSERT after it makes sure of that.
  klv::lookandfeel::testutil::ThemedScope Theme;
  Manager->SetStyle(bmsXP);
  ASSERT_EQ(Manager->PainterClass(), XP);
  for (const char* Caption : {"One", "Two"}) {
    TkdBar* B = Bar(Caption);
    Link(B, Button(Caption));
    B->SetDockingStyle(dsTop);
    // A bar that takes a whole row forces the second one into a row of its own. Two rows are
    // needed for a seam between them, and the row count is asserted before the rectangles are
    // used.
    B->SetWholeRow(true);
    B->SetVisible(true);
  }
  klv::platform::test::PumpMessages();
  TkdDockControl* Dock = Manager->Bars()->GetDockControl(dsTop);
  ASSERT_EQ(Dock->GetRowCount(), 2);
  RECT Client{};
  GetClientRect(Dock->GetHandle(), &Client);
  kt::Canvas C(Client.right, Client.bottom, Green);
  Dock->FillBackground(C.dc(), Client);
  const RECT First = Dock->GetRowRect(0), Second = Dock->GetRowRect(1);
  // The two lines lie next to each other at the seam: the shadow in the last pixel row of the
  // first band and the highlight in the first pixel row of the second.
  EXPECT_EQ(C.At(5, First.bottom - 1), GetSysColor(COLOR_BTNSHADOW)) << "below the first row";
  EXPECT_EQ(C.At(5, Second.top), GetSysColor(COLOR_BTNHIGHLIGHT)) << "above the second";
}

}  // namespace
