// The bar painter gallery's element list and its one-picture drawing.
#include "bars/BarPainterGallery.h"

#include <algorithm>

#include "bars/kdBarDraw.h"
#include "classlib/Graphics.h"
#include "lookandfeel/kdOffice11.h"

namespace klv::bars::gallery {

namespace {

// The five brushes are created together on the first call and kept for later ones. Prepare puts
// the same handles into each scene, so code that receives one must not delete it. The index is not
// checked and must be 0 to 4.
HBRUSH FlatBrush(int I) {
  static HBRUSH B[5] = {CreateSolidBrush(RGB(246, 245, 244)), CreateSolidBrush(RGB(102, 102, 102)),
                        CreateSolidBrush(RGB(225, 230, 232)), CreateSolidBrush(RGB(152, 181, 226)),
                        CreateSolidBrush(RGB(182, 189, 210))};
  return B[I];
}

// The negative height asks for 11 pixels of character height, not of cell height. The handle is
// created once and shared, so each drawing selects the old font back afterwards and does not
// delete this one.
HFONT GalleryFont() {
  static HFONT F = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  return F;
}
// Angles are in tenths of a degree, counterclockwise: 2700 is 270 degrees, so the text runs
// downwards. Escapement and orientation are kept equal, as GDI's compatible graphics mode expects.
HFONT TurnedFont() {
  static HFONT F = CreateFontA(-11, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  return F;
}

// A pressed element counts as hot too, while gsDown alone does not. Code that tells the two apart
// must therefore test Pressed before Hot.
bool Hot(int S) { return S == gsHot || S == gsPressed || S == gsDownHot; }
bool Pressed(int S) { return S == gsPressed; }
bool Down(int S) { return S == gsDown || S == gsDownHot; }

// For gsDisabled all three state flags come out false, just as for gsNormal. The difference
// reaches the painter through View.Enabled, which Prepare sets.
TkdBarButtonState ButtonState(int S, bool Glyphless) {
  TkdBarButtonState B;
  B.Hot = Hot(S);
  B.Pressed = Pressed(S);
  B.Down = Down(S);
  B.Glyphless = Glyphless;
  return B;
}

using P = TkdBarItemControlPainterClass;

}  // namespace

// The names stand in the order of the state values. A state added to the enumeration without a
// name here would leave a null pointer in the table, while a value outside the range gives "?".
const char* StateName(int State) {
  static const char* const Names[gsStateCount] = {"normal", "hot", "pressed", "down", "down hot", "disabled"};
  return State >= 0 && State < gsStateCount ? Names[State] : "?";
}

// Built once by the lambda on the first call. Every prepared view points to this one bitmap, so
// neither a scene nor a painter may free or alter it.
TBitmap* GalleryGlyph() {
  static TBitmap* G = [] {
    auto* B = new TBitmap();
    uint32_t Px[256];
    for (int I = 0; I < 256; ++I) {
      const int X = I % 16, Y = I / 16;
      const bool Inside = X >= 2 && X < 14 && Y >= 2 && Y < 14;
      // A 12 by 12 square inside a margin of 2 gets diagonal stripes two pixels wide: at (2,2) the
      // sum 4 leaves 0 and gives the first colour, at (4,2) the sum 6 leaves 2 and gives the
      // second.
      Px[I] = !Inside ? 0xFF00FF : (X + Y) % 4 < 2 ? 0x2060C0 : 0xE0A020;
    }
    klv::classlib::SetBitmapPixels(B, 16, 16, Px);
    return B;
  }();
  return G;
}

// Window and View are rebuilt from their defaults, so whatever an element's Draw changed in the
// scene is gone before the next cell. Call it before each Draw.
void Scene::Prepare(P Painter, HDC DC, const RECT& Client, TkdBarViewLayout L, int S) {
  Window = TkdBarPaintWindow();
  Window.DC = DC;
  Window.ClientRect = Client;
  Window.DockingStyle = L == vlMenu ? dsNone : L == vlRotated ? dsLeft : dsTop;
  Window.IsMenuWindow = L == vlMenu;
  Window.ItemTextHeight = 20;
  Window.ItemTextMargin = 4;
  Window.ComboButtonWidth = 11;
  Window.FlatFaceBrush = FlatBrush(0);
  Window.FlatBorderBrush = FlatBrush(1);
  Window.FlatCheckedBrush = FlatBrush(2);
  Window.FlatCheckedHotBrush = FlatBrush(3);
  Window.FlatSelectedBrush = FlatBrush(4);
  // Pressed is asked first because Hot is true for a pressed element as well; the other way round
  // the value 2 would never be reached.
  Window.MarkState = Pressed(S) ? 2 : Hot(S) ? 1 : 0;
  Window.CloseButtonState = Window.MarkState;
  Window.HasHiddenItems = true;
  Window.ShowsCloseButton = true;
  Window.ShowsQuickCustomizeMark = true;
  Window.MakeDisabledImagesFaded = true;
  Window.Caption = "Standard";
  Window.FontName = "Tahoma";
  Window.UseSystemFont = false;
  Window.BandWidth = 0;
  Window.DetachMarkHeight = 5;
  Window.AssignPainterBrushes(Painter);
  // In the menu layout BkBrush is replaced here, after AssignPainterBrushes, so that the menu's
  // brush is the one that stays.
  if (Window.IsMenuWindow) {
    HBRUSH MenuBrush = Painter->ExpandButtonBrush();
    Painter->SelectMenuItemBrush(Window, MenuBrush);
    Window.BkBrush = MenuBrush;
  }
  View = TkdBarPaintView();
  // The view points into this same Scene, so a copied Scene would have a view that still refers to
  // the original's Window until it is prepared again.
  View.Window = &Window;
  View.Layout = L;
  View.Enabled = S != gsDisabled;
  View.Hot = Hot(S);
  View.Pressed = Pressed(S);
  View.Down = Down(S);
  View.DroppedDown = Down(S);
  View.Glyph = GalleryGlyph();
  View.Caption = "&Open && save";
}

// The order matters: DrawGallery gives each entry one row per painter, so inserting an element
// moves all the rows after it. Each entry holds a name, the picture's size, the layout for Prepare
// and the drawing, which relies on a scene already prepared for the same state.
const std::vector<Element>& Elements() {
  static const std::vector<Element> List = {
      {"Button", 23, 22, vlToolbar,
       [](P p, Scene& s, HDC, const RECT& r, int st) {
         p->DrawButtonWithGlyph(s.View, r, ButtonState(st, false), false, false);
       }},
      {"CaptionButton", 60, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         p->DrawButtonWithGlyph(s.View, r, ButtonState(st, true), true, true);
         RECT T = r;
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         p->DrawItemText(s.View, dc, false, true, false, Hot(st) && p->HighlightsHotText(), st != gsDisabled, 1, T,
                         s.View.Caption);
         SelectObject(dc, Old);
       }},
      {"SplitButton", 35, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.View.ButtonStyle = bsDropDown;
         // A strip one pixel high along the bottom edge, one pixel in from either side: for a
         // picture 35 by 22 at the origin it is 1, 21, 34, 22.
         if (Down(st)) s.View.PopupJointEdge = RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom};
         // Taking 12 pixels off for the arrow leaves a face 23 wide, the width of the plain Button
         // element.
         const RECT Face{r.left, r.top, r.right - 12, r.bottom};
         p->DrawButtonWithGlyph(s.View, Face, ButtonState(st, false), false, false);
         // Both start without a value; GetDropButtonColors has to run before the arrow part is
         // drawn with them.
         int Arrow;
         HBRUSH Brush;
         p->GetDropButtonColors(s.View, Arrow, Brush);
         p->DrawButtonArrowPart(s.View, dc, RECT{r.right - 12, r.top, r.right, r.bottom}, Brush, Arrow, Hot(st),
                                Pressed(st), Down(st), Down(st), st != gsDisabled);
       }},
      {"ComboDropButton", 80, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) { p->DrawComboDropButton(s.View, dc, r, Hot(st)); }},
      {"Edit", 120, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         RECT R = r;
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         s.View.Caption = "&Find";
         p->DrawEditFrame(s.View, dc, Hot(st), R);
         p->DrawEditCaption(s.View, dc, Hot(st), R);
         p->DrawEditInterior(s.View, dc, Hot(st), R);
         SelectObject(dc, Old);
       }},
      {"RotatedCaption", 22, 44, vlRotated,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         HGDIOBJ Old = SelectObject(dc, TurnedFont());
         p->DrawItemText(s.View, dc, false, true, true, Hot(st), st != gsDisabled, 0, r, "&Save");
         SelectObject(dc, Old);
       }},
      {"MenuRow", 120, 20, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         p->DrawMenuButton(s.View, dc, Down(st), !Down(st), Hot(st), r);
         SelectObject(dc, Old);
       }},
      {"MenuSeparator", 120, 12, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         // The disabled column doubles as the variant for a non-recent item that starts a band.
         s.View.NonRecent = st == gsDisabled;
         s.View.BandStart = st == gsDisabled;
         // The rectangle is not the picture's own area but the 20 pixels just below it: a picture
         // from 4 to 16 passes 16 to 36.
         p->DrawMenuSeparator(s.Window, s.View, false, RECT{r.left, r.bottom, r.right, r.bottom + 20}, dc);
       }},
      {"MenuBand", 120, 20, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.View.NonRecent = st != gsNormal;
         s.View.BandStart = true;
         p->DrawMenuBand(s.Window, s.View, true, 0, r, dc);
       }},
      {"CheckMark", 24, 20, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         p->DrawCheckGlyph(s.View, dc, st == gsDownHot ? 2 : 1, r.left + 2, r.top + 6);
       }},
      {"ExpandButton", 60, 18, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.ExpandButtonHeight = r.bottom - r.top;
         p->DrawExpandChevrons(s.Window, dc, Hot(st), r);
       }},
      {"ToolbarBorderAndGrip", 100, 26, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.ClientRect = r;
         RECT R = r;
         p->DrawDockedBarBackground(s.Window, dc, s.Window.BkBrush, r, r);
         p->DrawDockedBarBorder(s.Window, dc, s.Window.BkBrush, R);
         // This drops the cell's clip region as well. It is the last step, so nothing here is
         // drawn unclipped, and DrawGallery's RestoreDC brings the earlier clip back.
         SelectClipRgn(dc, nullptr);
       }},
      {"ToolbarMark", 100, 26, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.ClientRect = r;
         p->DrawToolbarMark(s.Window, dc, s.Window.BkBrush, s.Window.MarkState, p->MarkRect(s.Window));
       }},
      {"Separator", 8, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         p->DrawToolbarSeparator(s.Window, dc, false, s.Window.BkBrush, r);
       }},
      {"Dock", 120, 26, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         // The state picks a dock side here instead of a look; three of the six columns show the
         // top side.
         static const TkdBarDockingStyle Sides[] = {dsTop, dsLeft, dsRight, dsBottom, dsTop, dsTop};
         p->DrawDockBackground(dc, GetSysColorBrush(COLOR_BTNFACE), r, r, Sides[st % 6]);
         const int32_t Mid = (r.top + r.bottom) / 2;
         p->DrawDockRowLines(
             dc, r, Sides[st % 6],
             {{RECT{r.left, r.top, r.right, Mid}, true}, {RECT{r.left, Mid, r.right, r.bottom}, st != 0}});
       }},
      {"FloatingFrameAndCaption", 120, 40, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.DockingStyle = dsNone;
         s.Window.ManagerActive = st != gsDisabled;
         RECT R = r;
         p->DrawFloatBarFrame(s.Window, dc, s.Window.BkBrush, R, RECT{});
         const RECT Caption{R.left, R.top, R.right, R.top + p->FloatCaptionHeight() - 1};
         s.Window.FloatMarkArea = Caption;
         // The mark rectangle has no width, so it takes no room from the caption.
         s.Window.MarkWindowRect = RECT{Caption.left, Caption.top, Caption.left, Caption.bottom};
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         p->DrawFloatCaption(s.Window, dc, s.Window.BkBrush, s.Window.ManagerActive, Caption);
         SelectObject(dc, Old);
       }},
      {"MDIButtons", 54, 16, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.MDICommandUnavailable[1] = st == gsDisabled;
         // Buttons 16 wide stand 18 apart, so the last ends at 52 of the element's 54 pixels.
         for (int K = 0; K < 3; ++K)
           p->DrawMDIButton(s.Window, K, RECT{r.left + 18 * K, r.top, r.left + 18 * K + 16, r.bottom}, dc, Hot(st),
                            Pressed(st));
       }},
      {"SizeGrip", 20, 20, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) { p->DrawSizeGripArea(s.Window, dc, s.Window.BkBrush, r); }},
      {"PushButton", 60, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         p->DrawPushButton(dc, r, Pressed(st), "Today");
         SelectObject(dc, Old);
       }},
      {"SpinButton", 16, 22, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         RECT R = r;
         p->DrawSpinButtonFrame(s.View, dc, Pressed(st), Hot(st), st != gsDisabled, R);
         // Half the height, an offset and not a coordinate, unlike Mid in the Dock element.
         const int Mid = (R.bottom - R.top) / 2;
         p->DrawSpinButton(s.View, dc, Pressed(st), 1, 1, Hot(st), Mid, 3, 5, R);
         p->DrawSpinButton(s.View, dc, Pressed(st), 1, 0, Hot(st), Mid, 3, 5, R);
       }},
      {"ProgressBar", 120, 14, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         RECT R = r;
         p->DrawProgressFrame(s.View, dc, R);
         // The state serves as the position: 0 in the first column, then 20 more in each, up to
         // 100 in the sixth.
         p->DrawProgressBar(s.View, dc, 100, 0, 20 * st, st == gsDown, 0, p->ProgressBarColor(), R);
       }},
      {"InPlaceSubItem", 120, 20, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         HGDIOBJ Old = SelectObject(dc, GalleryFont());
         p->DrawInPlaceSubItem(s.View, dc, r, Down(st), Hot(st));
         SelectObject(dc, Old);
       }},
      {"DropDownListBorder", 60, 30, vlToolbar,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         RECT R = r;
         // Neither the state nor the scene is passed on, so the columns repeat one picture.
         p->DrawDropDownListBorder(dc, R);
       }},
      {"MenuFrameAndDetachBar", 120, 30, vlMenu,
       [](P p, Scene& s, HDC dc, const RECT& r, int st) {
         s.Window.HasDetachBar = true;
         // Overrides the value from Prepare: a pressed state gives 1 here, not 2.
         s.Window.MarkState = Hot(st) ? 1 : 0;
         RECT In = r;
         InflateRect(&In, -2, -2);
         // With a picture 120 by 30 at the origin, In is 2, 2, 118, 28 and the bar 3, 3, 117, 8,
         // using the height of 5 set in Prepare.
         s.Window.DetachBarRect = RECT{In.left + 1, In.top + 1, In.right - 1, In.top + 1 + s.Window.DetachMarkHeight};
         p->DrawMenuBackgroundPart(s.Window, dc, s.Window.BkBrush, In);
         p->DrawMenuFrame(s.Window, dc, r);
       }},
  };
  return List;
}

std::vector<PainterEntry> Painters() {
  return {{"Standard", TkdBarItemControlStandardPainter::Instance()},
          {"Enhanced", TkdBarItemControlEnhancedPainter::Instance()},
          {"Flat", TkdBarItemControlFlatPainter::Instance()},
          {"Office11", TkdBarItemControlOffice11Painter::Instance()},
          {"XP", TkdBarItemControlXPPainter::Instance()}};
}

// Draws one block of rows per painter, one row per element and one column per state, and returns
// the number of cells drawn: 24 elements, 5 painters and 6 states make 720.
int DrawGallery(TBitmap& Target) {
  const auto& E = Elements();
  const auto Ps = Painters();
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(CellWidth * gsStateCount, CellHeight * static_cast<int>(E.size() * Ps.size()));
  HDC DC = Target.GetCanvas()->GetHandle();
  const RECT All{0, 0, Target.GetWidth(), Target.GetHeight()};
  HBRUSH Bk = CreateSolidBrush(Background);
  FillRect(DC, &All, Bk);
  DeleteObject(Bk);
  // Must be matched by the release after the loops; an early return added in between would leave
  // the scheme acquired.
  AcquireOffice11Scheme();
  int Calls = 0, Row = 0;
  Scene S;
  for (const auto& P : Ps)
    for (const auto& El : E) {
      for (int I = 0; I < gsStateCount; ++I) {
        // The picture starts 4 pixels inside its cell. An element too large for the rest of the
        // cell is cut off by the clip below.
        const RECT R{I * CellWidth + 4, Row * CellHeight + 4, I * CellWidth + 4 + El.Width,
                     Row * CellHeight + 4 + El.Height};
        S.Prepare(P.Painter, DC, R, El.Layout, I);
        // Each call draws inside its cell only.
        const int Saved = SaveDC(DC);
        IntersectClipRect(DC, I * CellWidth, Row * CellHeight, (I + 1) * CellWidth, (Row + 1) * CellHeight);
        El.Draw(P.Painter, S, DC, R, I);
        // Without this the next IntersectClipRect would intersect with this cell's clip, leaving
        // an empty region and no picture.
        RestoreDC(DC, Saved);
        ++Calls;
      }
      // Row runs on across painters and is not reset, which is what places each painter's block
      // below the one before.
      ++Row;
    }
  ReleaseOffice11Scheme();
  return Calls;
}

}  // namespace klv::bars::gallery
