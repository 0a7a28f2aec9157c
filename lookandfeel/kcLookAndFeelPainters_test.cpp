// Pixel tests of the look-and-feel painters on bitmaps: a table of (painter, element,
// state, size) cases with the pixels that matter, colour arguments, metrics, bad rects,
// and the themed painter over the fake theme.
#include "lookandfeel/kcLookAndFeelPainters.h"

#include <gtest/gtest.h>

#include <functional>

#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/PainterGallery.h"
#include "platform/TestSupport.h"

using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;
using klv::lookandfeel::testutil::ThemedScope;
namespace gal = klv::lookandfeel::gallery;

namespace {
// Draws with the standard, flat, ultra-flat and themed painters into small in-memory surfaces and
// reads pixels back to check frames, faces and glyphs. The pixel table pairs a painter accessor
// with a draw function, and one loop runs the pairs; the tests after it check what a table row
// cannot express, such as metrics, callbacks, cached images and handle counts. Surfaces start out
// white, so a pixel that is still white counts as not drawn. Themed tests keep a ThemedScope alive
// while they draw, and the sweeping tests take their painters and elements from the gallery.
TkcLookAndFeelPainterClass Std() { return TkcStandardLookAndFeelPainter::Instance(); }
TkcLookAndFeelPainterClass Flat() { return TkcFlatLookAndFeelPainter::Instance(); }
TkcLookAndFeelPainterClass UF() { return TkcUltraFlatLookAndFeelPainter::Instance(); }
TkcLookAndFeelPainterClass XP() { return TkcWinXPLookAndFeelPainter::Instance(); }

// One row of the table: what to draw, with which painter and state, on a W by H surface, and what
// must be there afterwards.
struct PixelCase {
  const char* Name;
  // Holds the accessor, not the painter, so the instance is fetched when the row runs and not
  // while the static table is being built.
  TkcLookAndFeelPainterClass (*Painter)();
  TkcPainterButtonState State;
  int W, H;
  // A std::function lets the shared lambdas and the generic ones written inside a row sit in the
  // same field.
  std::function<void(TkcLookAndFeelPainterClass, TkcCanvas*, const TRect&, TkcPainterButtonState)> Draw;
  // Coordinates count from zero, so the last column of a 20 pixel wide case is 19. An expected
  // clWhite means the painter must leave that pixel alone.
  std::vector<std::tuple<int, int, TColor>> Expect;  // x, y, colour (system colours allowed)
};

// Builds the rows on the first call and returns the same list afterwards. The lambdas capture
// nothing, so the copies kept in the static list do not depend on this function's locals.
const std::vector<PixelCase>& Cases() {
  // The caption is empty, so no text can cover the frame and face pixels that the button rows look
  // at.
  auto Button = [](TkcLookAndFeelPainterClass p, TkcCanvas* c, const TRect& r, TkcPainterButtonState s) {
    p->DrawButton(c, r, "", s);
  };
  // Borders have no state here; the parameter exists so that the lambda fits the Draw signature.
  auto Border = [](TkcLookAndFeelPainterClass p, TkcCanvas* c, const TRect& r, TkcPainterButtonState) {
    p->DrawBorderInRect(c, r);
  };
  auto Check = [](TkcLookAndFeelPainterClass p, TkcCanvas* c, const TRect& r, TkcPainterButtonState s) {
    p->DrawCheckButtonInRect(c, r, false, s);
  };
  // With false as the last argument the mark has a vertical stroke: the 11 by 11 standard row
  // expects clBtnText at (5,2) as well as at the centre (5,5).
  auto Expand = [](TkcLookAndFeelPainterClass p, TkcCanvas* c, const TRect& r, TkcPainterButtonState) {
    p->DrawExpandButton(c, r, clDefault, false);
  };
  // The arrow points down, and in a 15 by 15 button the centre pixel (7,7) falls on the glyph. The
  // rows use it to read the arrow colour: clBtnText when normal, clBtnShadow when disabled.
  auto Arrow = [](TkcLookAndFeelPainterClass p, TkcCanvas* c, const TRect& r, TkcPainterButtonState s) {
    p->DrawArrowButton(c, r, true, TkcPainterArrow::paDown, s);
  };
  // The points mostly sit on the frame rings and in the middle. For a normal 20 by 20 standard
  // button, (0,0) and (19,19) lie on the outer ring, (1,1) and (18,18) on the inner one, and
  // (10,10) on the face. A style with a one pixel frame shows the face at (1,1) already, as the
  // flat button does.
  static const std::vector<PixelCase> List = {
      {"std button normal",
       Std,
       pbsNormal,
       20,
       20,
       Button,
       {{0, 0, clBtnHighlight}, {19, 19, cl3DDkShadow}, {1, 1, cl3DLight}, {18, 18, clBtnShadow}, {10, 10, clBtnFace}}},
      {"std button default",
       Std,
       pbsDefault,
       20,
       20,
       Button,
       {{0, 0, clBlack}, {19, 10, clBlack}, {1, 1, clBtnHighlight}, {2, 2, cl3DLight}}},
      {"std button pressed",
       Std,
       pbsPressed,
       20,
       20,
       Button,
       {{0, 0, clBlack}, {1, 1, clBtnShadow}, {18, 18, clBtnShadow}}},
      {"flat button normal",
       Flat,
       pbsNormal,
       20,
       20,
       Button,
       {{0, 0, clBtnHighlight}, {19, 19, clBtnShadow}, {1, 1, clBtnFace}}},
      {"flat button pressed", Flat, pbsPressed, 20, 20, Button, {{0, 0, clBtnShadow}, {19, 19, clBtnHighlight}}},
      {"ultra-flat button normal",
       UF,
       pbsNormal,
       20,
       20,
       Button,
       {{0, 0, clBtnText}, {19, 19, clBtnText}, {1, 1, clBtnFace}}},
      {"ultra-flat button default", UF, pbsDefault, 20, 20, Button, {{0, 0, clWindowFrame}, {1, 1, clWindowFrame}}},
      {"ultra-flat button hot", UF, pbsHot, 20, 20, Button, {{0, 0, clHighlight}}},
      {"std border",
       Std,
       pbsNormal,
       10,
       10,
       Border,
       {{0, 0, clBtnShadow}, {9, 9, clBtnHighlight}, {1, 1, cl3DDkShadow}, {8, 8, cl3DLight}, {5, 5, clWhite}}},
      {"flat border", Flat, pbsNormal, 10, 10, Border, {{0, 0, clBtnShadow}, {9, 9, clBtnHighlight}, {1, 1, clWhite}}},
      {"ultra-flat border", UF, pbsNormal, 10, 10, Border, {{0, 5, clBtnShadow}, {9, 5, clBtnShadow}, {1, 1, clWhite}}},
      {"std check",
       Std,
       pbsNormal,
       13,
       13,
       Check,
       {{0, 0, cl3DDkShadow}, {12, 12, cl3DLight}, {1, 1, clBtnShadow}, {6, 6, clWindow}}},
      {"flat check disabled",
       Flat,
       pbsDisabled,
       13,
       13,
       Check,
       {{0, 0, clBtnShadow}, {1, 1, clBtnFace}, {6, 6, clBtnFace}}},
      {"ultra-flat check", UF, pbsNormal, 13, 13, Check, {{0, 0, clBtnText}, {1, 1, clWindow}}},
      {"std expand",
       Std,
       pbsNormal,
       11,
       11,
       Expand,
       {{0, 0, clBtnHighlight},
        {10, 10, cl3DDkShadow},
        {9, 5, clBtnShadow},
        {5, 5, clBtnText},
        {5, 2, clBtnText},
        {2, 2, clBtnFace}}},
      {"ultra-flat expand", UF, pbsNormal, 11, 11, Expand, {{0, 0, clBtnShadow}, {5, 5, clBtnText}, {1, 1, clBtnFace}}},
      {"std arrow button", Std, pbsNormal, 15, 15, Arrow, {{7, 7, clBtnText}, {1, 1, cl3DLight}}},
      {"flat arrow button disabled", Flat, pbsDisabled, 15, 15, Arrow, {{7, 7, clBtnShadow}}},
      {"std header border with a right neighbour",
       Std,
       pbsNormal,
       20,
       10,
       [](auto p, auto c, const TRect& r, auto) { p->DrawHeaderBorder(c, r, TkcNeighbors{bRight}, kcAllBorders); },
       {{0, 0, clBtnHighlight}, {19, 9, clBtnShadow}, {19, 0, clBtnHighlight}, {19, 1, clBtnFace}}},
      {"ultra-flat header border without the left edge",
       UF,
       pbsNormal,
       20,
       10,
       [](auto p, auto c, const TRect& r, auto) { p->DrawHeaderBorder(c, r, TkcNeighbors{}, TkcBorders{bTop}); },
       {{0, 5, clWhite}, {19, 5, clBtnText}, {5, 0, clBtnText}, {5, 9, clBtnText}}},
      {"std footer cell border",
       Std,
       pbsNormal,
       20,
       10,
       [](auto p, auto c, const TRect& r, auto) { p->DrawFooterCellBorder(c, r); },
       {{0, 0, clBtnShadow}, {19, 9, clBtnHighlight}}},
      {"ultra-flat footer border",
       UF,
       pbsNormal,
       20,
       10,
       [](auto p, auto c, const TRect& r, auto) { p->DrawFooterBorder(c, r); },
       {{0, 0, clWhite}, {19, 3, clBtnShadow}, {3, 9, clBtnShadow}}},
      {"ultra-flat dark tab edge",
       UF,
       pbsNormal,
       4,
       20,
       [](auto p, auto c, const TRect& r, auto) { p->DrawTabEdge(c, r, 2, kcAllBorders, false); },
       {{2, 5, clBtnText}, {2, 19, clWhite}}},
      {"std drop-down button pressed",
       Std,
       pbsPressed,
       17,
       20,
       [](auto p, auto c, const TRect& r, auto s) { p->DrawDropDownButton(c, r, s, false); },
       {{0, 0, clBtnShadow}, {16, 19, clBtnHighlight}, {8, 10, clBtnText}, {3, 3, clBtnFace}}},
      {"ultra-flat drop-down button hot",
       UF,
       pbsHot,
       17,
       20,
       [](auto p, auto c, const TRect& r, auto s) { p->DrawDropDownButton(c, r, s, true); },
       {{0, 0, clHighlight}, {8, 10, 0x00FF0000}}},
      {"std close button",
       Std,
       pbsNormal,
       16,
       14,
       [](auto p, auto c, const TRect& r, auto s) { p->DrawCloseButton(c, r, s); },
       {{0, 0, clBtnHighlight}, {15, 13, cl3DDkShadow}, {4, 3, clBtnText}}},
      {"ultra-flat sort mark ascending",
       UF,
       pbsNormal,
       16,
       16,
       [](auto p, auto c, const TRect& r, auto) { p->DrawSortMark(c, r, true); },
       {{7, 4, clBtnShadow}, {0, 0, clWhite}}},
      {"check mark tick",
       Flat,
       pbsNormal,
       13,
       13,
       [](auto p, auto c, const TRect& r, auto s) { p->DrawCheckMark(c, r, s, true, clRed); },
       {{6, 9, clRed}, {1, 6, clRed}, {0, 0, clWindow}}},
  };
  return List;
}
}  // namespace

// Gives each row a fresh surface, so no pixel can be left over from the row before.
TEST(Painters, PixelTable) {
  for (const auto& C : Cases()) {
    Surface S(C.W, C.H);
    C.Draw(C.Painter(), S.Canvas.get(), Rect(0, 0, C.W, C.H), C.State);
    // Rgb turns a system colour into the real colour in force, which is what a bitmap pixel holds.
    // EXPECT_EQ does not stop the loop, so one run reports all wrong pixels with the row name and
    // position.
    for (const auto& [X, Y, Colour] : C.Expect)
      EXPECT_EQ(S.Pixel(X, Y), Rgb(Colour)) << C.Name << " at " << X << "," << Y;
  }
}

// The scroll track is a two-colour grid that changes with the state: highlight and face when
// normal, dark shadow and black when pressed. Two neighbouring pixels in the top row are enough to
// see both colours.
TEST(Painters, TrackUsesTheCheckerOfTheState) {
  for (auto P : {Std(), Flat(), UF()}) {
    Surface N(17, 17), Pr(17, 17);
    P->DrawScrollBarPart(N.Canvas.get(), false, Rect(0, 0, 17, 17), pspPageUp, pbsNormal);
    P->DrawScrollBarPart(Pr.Canvas.get(), false, Rect(0, 0, 17, 17), pspPageUp, pbsPressed);
    EXPECT_EQ(N.Pixel(0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(N.Pixel(1, 0), Rgb(clBtnFace));
    EXPECT_EQ(Pr.Pixel(0, 0), Rgb(cl3DDkShadow));
    EXPECT_EQ(Pr.Pixel(1, 0), clBlack);
    // 9 + 8 is odd, as is 1 + 0, so this pixel must have the same colour as (1,0).
    EXPECT_EQ(N.Pixel(9, 8), Rgb(clBtnFace));  // the grid continues past one tile
  }
}

TEST(Painters, DisabledThumbDrawsNothingAndHotArrowIsNormalInClassicStyles) {
  for (auto P : {Std(), Flat(), UF()}) {
    Surface S(17, 30);
    P->DrawScrollBarPart(S.Canvas.get(), false, Rect(0, 0, 17, 30), pspThumb, pbsDisabled);
    // Not one pixel may differ from the white start, which is stricter than sampling a few points.
    EXPECT_EQ(S.CountNot(clWhite), 0) << P->ClassName();
  }
  // The ultra-flat style is left out, as it does track the mouse: its HotTrackStyle() is true in
  // the metrics test. For the other two the whole bitmaps are compared, so a hot difference
  // anywhere in the arrow button fails.
  for (auto P : {Std(), Flat()}) {
    Surface Hot(17, 17), Normal(17, 17);
    P->DrawScrollBarPart(Hot.Canvas.get(), false, Rect(0, 0, 17, 17), pspLineUp, pbsHot);
    P->DrawScrollBarPart(Normal.Canvas.get(), false, Rect(0, 0, 17, 17), pspLineUp, pbsNormal);
    EXPECT_EQ(klv::classlib::testutil::PixelsOf(Hot.Bitmap), klv::classlib::testutil::PixelsOf(Normal.Bitmap));
  }
}

// Covers the two special colour values: clDefault makes the painter choose its own colour, and
// clNone leaves the background unpainted.
TEST(Painters, ColourArgumentsDefaultAndNone) {
  Surface S(20, 20);
  Std()->DrawButton(S.Canvas.get(), Rect(0, 0, 20, 20), "", pbsNormal, false, clDefault);
  EXPECT_EQ(S.Pixel(10, 10), Rgb(clBtnFace));
  // Draws over the first button on the same surface, so the red centre also shows that the face is
  // filled again.
  Std()->DrawButton(S.Canvas.get(), Rect(0, 0, 20, 20), "", pbsNormal, false, clRed);
  EXPECT_EQ(S.Pixel(10, 10), clRed);
  Surface T(20, 20);
  // The text is empty and there is no callback, so a background fill would be the thing to leave a
  // mark; with clNone the surface must stay white.
  Std()->DrawCellContent(T.Canvas.get(), Rect(0, 0, 20, 20), Rect(0, 0, 20, 20), nullptr, clNone, clDefault, nullptr,
                         "", taLeftJustify, vaTop, false, false);
  EXPECT_EQ(T.CountNot(clWhite), 0);
  Surface U(11, 11);
  // The pixel at (2,2) lies inside the frame and away from the mark, so it shows the fill colour
  // that was passed in.
  UF()->DrawExpandButton(U.Canvas.get(), Rect(0, 0, 11, 11), clLime, true);
  EXPECT_EQ(U.Pixel(2, 2), clLime);
}

// A callback that returns true takes over the background. The call passes clRed as the fill, so a
// red pixel at the end would mean that the painter filled as well.
TEST(Painters, CellBackgroundCallbackReplacesTheFill) {
  Surface S(20, 20);
  // The event binds an object and a member function, so the call count can live in the object and
  // be read after drawing.
  struct Cb {
    int Calls = 0;
    bool Paint(TkcCanvas* C, const TRect& R) {
      ++Calls;
      C->FillSolid(R, clYellow);
      // Reports the background as painted, which keeps the painter from putting its own fill on
      // top.
      return true;
    }
  } Callback;
  Std()->DrawCellContent(S.Canvas.get(), Rect(0, 0, 20, 20), Rect(0, 0, 20, 20),
                         TkcCellBackgroundEvent(&Callback, &Cb::Paint), clRed, clDefault, nullptr, "", taLeftJustify,
                         vaTop, false, false);
  EXPECT_EQ(Callback.Calls, 1);
  EXPECT_EQ(S.Pixel(5, 5), clYellow);
}

// The same caption is drawn at heights 17 and 18, and its first text row must be higher up in the
// shorter button. Font and width stay the same, so the height alone can move it.
TEST(Painters, CaptionAreaMovesUpBelowEighteenRows) {
  // Returns the first row from the top that holds a non-white pixel, or -1 when there is none. The
  // face is white on a white surface and the text is black, so that row is taken as the top of the
  // caption.
  auto TopTextRow = [](int H) {
    Surface S(60, H);
    TFont F;
    F.SetName("Tahoma");
    F.SetHeight(-11);
    S.Canvas->SetFont(&F);
    Flat()->DrawButton(S.Canvas.get(), Rect(0, 0, 60, H), "HH", pbsNormal, false, clWhite, clBlack);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < 60; ++X)
        if (S.Pixel(X, Y) != clWhite) return Y;
    return -1;
  };
  const int Top17 = TopTextRow(17), Top18 = TopTextRow(18);
  // Without this check a missing caption would pass: -1 is below any real row, so the comparison
  // that follows would hold.
  ASSERT_GE(Top17, 0);
  EXPECT_LT(Top17, Top18);
}

// Pins the numbers that layout code gets from the painters, which no pixel test would notice if
// they changed.
TEST(Painters, Metrics) {
  EXPECT_EQ(Std()->BorderSize(), 2);
  EXPECT_EQ(Flat()->BorderSize(), 1);
  EXPECT_EQ(UF()->BorderSize(), 1);
  EXPECT_EQ(Std()->ButtonFrameWidth(pbsDefault), 3);
  EXPECT_EQ(UF()->ButtonFrameWidth(pbsNormal), 1);
  EXPECT_EQ(Std()->ExpandButtonSize(), 12);
  EXPECT_EQ(Flat()->ExpandButtonSize(), 11);
  EXPECT_EQ(UF()->LookAndFeelStyle(), 2);
  EXPECT_EQ(Flat()->LookAndFeelStyle(), 0);
  EXPECT_TRUE(UF()->HotTrackStyle());
  EXPECT_FALSE(Std()->HotTrackStyle());
  EXPECT_EQ(UF()->CloseButtonSize().cy, 15);
  EXPECT_EQ(Std()->SortMarkExtent().cx, 8);
  EXPECT_EQ(UF()->SortMarkExtent().cy, 8);
  EXPECT_EQ(Std()->HeaderHeight(13), 13 + 2 + 4);
  EXPECT_EQ(UF()->DefaultColor(6), 0x00800000);
  EXPECT_EQ(Std()->DefaultColor(6), clWindowText);
  EXPECT_EQ(Std()->DefaultColor(37), Std()->DefaultColor(23));
  // In a group of three, the button at index 0 has the wider left side (2) and the one at index 2
  // the wider right side (2). The right side of index 0 is 1, and so is that of a button alone in
  // its group.
  const TRect W = UF()->ButtonGroupFrameWidths(3, 0);
  EXPECT_EQ(W.left, 2);
  EXPECT_EQ(W.right, 1);
  EXPECT_EQ(UF()->ButtonGroupFrameWidths(1, 0).right, 1);
  EXPECT_EQ(UF()->ButtonGroupFrameWidths(3, 2).right, 2);
  // A neighbour on the left removes the left edge and keeps the other three.
  EXPECT_TRUE(UF()->HeaderEdges(TkcNeighbors{bLeft}) == (TkcBorders{bTop, bRight, bBottom}));
  const TRect Small = Rect(0, 0, 8, 20);
  EXPECT_TRUE(EqualRect(&Small, &Small));
  // A rect 8 pixels wide comes back unchanged, while the 40 pixel wide one below gets a focus rect
  // that starts at 3.
  const TRect F = Std()->ButtonFocusBounds(nullptr, Small);
  EXPECT_TRUE(EqualRect(&F, &Small));
  const TRect Wide = Rect(0, 0, 40, 20), FW = UF()->ButtonFocusBounds(nullptr, Wide);
  EXPECT_EQ(FW.left, 3);
}

// Sweeps painters, elements and states with rects that have no area. The rects lie within the 40
// by 40 surface, so a stray pixel would land where CountNot sees it.
TEST(Painters, EmptyAndInvertedRectsDrawNothingAnywhere) {
  ThemedScope Theme;  // the themed painter takes its themed paths too
  for (const auto& P : gal::Painters())
    for (const auto& E : gal::Elements()) {
      if (std::string(E.Name).rfind("Radio", 0) == 0) continue;  // placed by a point, not a rect
      for (auto S : gal::States) {
        Surface Sf(40, 40);
        // Right and bottom are smaller than left and top, so both width and height are -20.
        E.Draw(P.Painter, Sf.Canvas.get(), Rect(30, 30, 10, 10), S);
        // Zero wide but 20 high, which would catch a painter that tests the height alone or draws
        // an edge line first.
        E.Draw(P.Painter, Sf.Canvas.get(), Rect(10, 10, 10, 30), S);
        EXPECT_EQ(Sf.CountNot(clWhite), 0) << P.Name << " " << E.Name << " " << gal::StateName(S);
      }
    }
}

// Radio buttons are drawn from a cached image list. The test follows the cache through its cycle:
// filled by a draw, dropped on a system colour change, filled again with the new colour by the
// next draw.
TEST(Painters, RadioImagesRebuiltAfterSystemColourChange) {
  auto* L = RadioButtonImageList();
  Surface S(13, 13);
  Std()->DrawRadioButton(S.Canvas.get(), 0, 0, pbsNormal, true, false, false);
  EXPECT_TRUE(L->Prepared());
  EXPECT_EQ(S.Pixel(6, 6), Rgb(clBtnText));  // the dot
  EXPECT_EQ(S.Pixel(0, 0), clWhite);         // masked corner
  // Keeps the real button text colour, because SetSysColors changes it for the whole system and
  // not just for this test.
  const COLORREF Old = GetSysColor(COLOR_BTNTEXT);
  INT I = COLOR_BTNTEXT;
  COLORREF Red = RGB(255, 0, 0);
  SetSysColors(1, &I, &Red);
  // SendMessage returns after the window procedure has run, so the cache can be checked on the
  // next line. SystemPaletteListener() is null while no notifier exists, so this step relies on
  // one being alive.
  SendMessage(SystemPaletteListener()->GetWindow(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_FALSE(L->Prepared());
  Std()->DrawRadioButton(S.Canvas.get(), 0, 0, pbsNormal, true, false, false);
  EXPECT_EQ(S.Pixel(6, 6), clRed);
  // Puts the old colour back and announces it, so later tests do not draw with the red image. The
  // checks above are EXPECTs, which do not leave the test, so this runs even after one has failed.
  SetSysColors(1, &I, &Old);
  SendMessage(SystemPaletteListener()->GetWindow(), WM_SYSCOLORCHANGE, 0, 0);
}

// ----- the themed painter -----------------------------------------------------------
TEST(ThemedPainter, DrawsThemePartsInTheirStates) {
  // Installs the fake theme for the length of the test. Its PartColor gives the colour expected
  // for a class, part and state, so one pixel tells which part and state the painter asked for.
  ThemedScope T;
  Surface S(30, 20);
  XP()->DrawButton(S.Canvas.get(), Rect(0, 0, 30, 20), "", pbsHot);
  // pbsHot has to reach the theme as state 2 of part 1, and pbsDefault below as state 5.
  EXPECT_EQ(Rgb(S.Pixel(15, 10)), static_cast<TColor>(T->PartColor(u"Button", 1, 2)));
  XP()->DrawButton(S.Canvas.get(), Rect(0, 0, 30, 20), "", pbsDefault);
  EXPECT_EQ(S.Pixel(15, 10), static_cast<TColor>(T->PartColor(u"Button", 1, 5)));
  Surface A(17, 17);
  XP()->DrawScrollBarPart(A.Canvas.get(), true, Rect(0, 0, 17, 17), pspLineDown, pbsPressed);
  // The horizontal flag turns "line down" into the right arrow. Arrow states come in groups of
  // four for each direction, and pressed is the third in its group, hence 4 * direction + 3.
  EXPECT_EQ(A.Pixel(8, 8),
            static_cast<TColor>(T->PartColor(u"ScrollBar", 1, 4 * static_cast<int>(TkcPainterArrow::paRight) + 3)));
  Surface Th(17, 30);
  XP()->DrawScrollBarPart(Th.Canvas.get(), false, Rect(0, 0, 17, 30), pspThumb, pbsDisabled);
  // Unlike the classic painters, the themed one draws a disabled thumb. The centre of the 17 by 30
  // rect shows the gripper, part 9, because it is drawn last.
  EXPECT_EQ(Th.Pixel(8, 15), static_cast<TColor>(T->PartColor(u"ScrollBar", 9, 0)));  // gripper over the thumb
  Surface Tr(17, 30);
  XP()->DrawScrollBarPart(Tr.Canvas.get(), true, Rect(0, 0, 17, 30), pspPageDown, pbsHot);
  EXPECT_EQ(Tr.Pixel(8, 15), static_cast<TColor>(T->PartColor(u"ScrollBar", 5, 2)));
}

// Sets sizes and margins in the fake theme that differ from one another, so a metric read from the
// wrong source gives a wrong number.
TEST(ThemedPainter, MetricsComeFromTheTheme) {
  ThemedScope T;
  // This one margin is expected back as the button frame width, the header frame width and the
  // right side of a button group.
  T->ContentMargin = 3;
  T->PartSizes[{3, 5}] = SIZE{15, 14};
  // The theme says 10 pixels wide and the painter must answer 14, so it adds 4 to the part's own
  // width.
  T->PartSizes[{19, 1}] = SIZE{10, 9};
  EXPECT_EQ(XP()->ButtonFrameWidth(pbsNormal), 3);
  EXPECT_EQ(XP()->HeaderFrameWidth(), 3);
  EXPECT_EQ(XP()->CheckButtonSize().cx, 15);
  EXPECT_EQ(XP()->CloseButtonSize().cx, 14);
  EXPECT_EQ(XP()->CheckBorderSize(), 0);
  EXPECT_EQ(XP()->BorderSize(), 1);
  EXPECT_TRUE(XP()->TabBackgroundThemed());
  const TRect G = XP()->ButtonGroupFrameWidths(2, 0);
  EXPECT_EQ(G.right, 3);
  EXPECT_EQ(XP()->ButtonSymbolColor(pbsNormal), static_cast<TColor>(T->PropColor(1, 1, TMT_TEXTCOLOR)));
}

// When a theme class cannot be opened, the result depends on the element: tab edges and buttons
// look like the standard painter's, while the radio button and the disabled thumb leave the
// surface untouched.
TEST(ThemedPainter, FallsBackWhenAClassDoesNotOpen) {
  ThemedScope T;
  T->FailingClasses = {u"TAB", u"BUTTON", u"SCROLLBAR"};
  EXPECT_FALSE(XP()->TabBackgroundThemed());
  Surface Edge(4, 20), StdEdge(4, 20);
  XP()->DrawTabEdge(Edge.Canvas.get(), Rect(0, 0, 4, 20), 2, kcAllBorders, false);
  Std()->DrawTabEdge(StdEdge.Canvas.get(), Rect(0, 0, 4, 20), 2, kcAllBorders, false);
  // Compares whole bitmaps, so the fallback edge must match the standard painter pixel for pixel.
  EXPECT_EQ(klv::classlib::testutil::PixelsOf(Edge.Bitmap), klv::classlib::testutil::PixelsOf(StdEdge.Bitmap));
  Surface R(13, 13);
  XP()->DrawRadioButton(R.Canvas.get(), 0, 0, pbsNormal, true, false, false);
  EXPECT_EQ(R.CountNot(clWhite), 0);
  Surface B(20, 20);
  XP()->DrawButton(B.Canvas.get(), Rect(0, 0, 20, 20), "", pbsNormal);
  EXPECT_EQ(B.Pixel(0, 0), Rgb(clBtnHighlight));  // the standard frame
  // The themed check box has a border size of 0; without the class the value goes back to 2.
  EXPECT_EQ(XP()->CheckBorderSize(), 2);
  Surface Th(17, 30);
  XP()->DrawScrollBarPart(Th.Canvas.get(), false, Rect(0, 0, 17, 30), pspThumb, pbsDisabled);
  EXPECT_EQ(Th.CountNot(clWhite), 0);
}

TEST(Gallery, DrawsEveryElementOfEveryPainterAndWritesThePicture) {
  ThemedScope T;
  TBitmap B;
  const int Calls = gal::DrawGallery(B);
  // The product expects five draws for each pair of painter and element.
  EXPECT_EQ(Calls, static_cast<int>(gal::Elements().size() * gal::Painters().size() * 5));
  const std::string Path = std::string(klv::testing::BinaryDir()) + "/lookandfeel_gallery.png";
  // The picture is written before the rows are checked, so it is there to look at when a check
  // below fails.
  EXPECT_TRUE(klv::platform::WritePng(B.GetHandle(), Path));
  // Every row draws something, except the tab of the classic painters (tabs are drawn by
  // the tab painters there), the button-group border, which only the ultra-flat style has,
  // and the themed tab edges (the themed tab draws its own).
  const auto& E = gal::Elements();
  const auto Ps = gal::Painters();
  for (size_t PI = 0; PI < Ps.size(); ++PI)
    for (size_t EI = 0; EI < E.size(); ++EI) {
      // Rows are grouped by painter and are 36 pixels high. With N elements, element 2 of painter
      // 1 is row N + 2 and covers the scan lines from (N + 2) * 36 up to 35 lines further on.
      const int Row = static_cast<int>(PI * E.size() + EI);
      bool Drawn = false;
      // Looks for the first pixel that is not the background 0x90B090 and then leaves both loops.
      // The mask drops the top byte, which is not part of the colour.
      for (int Y = Row * 36; Y < Row * 36 + 36 && !Drawn; ++Y)
        for (int X = 0; X < B.GetWidth() && !Drawn; ++X) Drawn = (B.ScanLine(Y)[X] & 0xFFFFFF) != 0x90B090;
      const std::string El = E[EI].Name, Pn = Ps[PI].Name;
      // rfind with position 0 tests for a prefix, so all elements whose names start with "TabEdge"
      // are covered.
      const bool Blank = (El == "Tab" && Pn != "Themed") || (El == "ButtonGroupBorder" && Pn != "UltraFlat") ||
                         (El.rfind("TabEdge", 0) == 0 && Pn == "Themed");
      // Works in both directions: a row listed as blank fails if something is drawn in it.
      EXPECT_EQ(Drawn, !Blank) << Pn << " " << El;
    }
}

namespace {
// The platform numbers its GDI handles in creation order, so the distance between two
// probe objects counts the objects made between them.
uintptr_t ProbeHandle() {
  // An empty region serves as a cheap probe. Its handle value is kept as a plain number and the
  // region is deleted at once, so probing leaks nothing.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  const auto V = reinterpret_cast<uintptr_t>(R);
  DeleteObject(R);
  return V;
}
}  // namespace

// Pens and brushes may be cached, but drawing an element again must not create new ones. Handle
// numbers are compared before and after a second pass over the states.
TEST(Painters, DrawingMakesNoGdiObjectPerCall) {
  for (const auto& P : gal::Painters()) {
    if (std::string(P.Name) == "Themed") continue;  // the classic paths; the fake theme makes its own brushes
    Surface S(80, 40);
    // A warm-up pass over all elements fills the caches first, including those that elements
    // share, so the pass below measures repeated drawing alone.
    for (const auto& E : gal::Elements())
      for (auto St : gal::States) E.Draw(P.Painter, S.Canvas.get(), Rect(2, 2, 2 + E.Width, 2 + E.Height), St);
    for (const auto& E : gal::Elements()) {
      // The platform's DrawText makes a brush for each underlined "&" prefix.
      if (std::string(E.Name) == "ButtonCaption") continue;
      const uintptr_t Before = ProbeHandle();
      for (auto St : gal::States) E.Draw(P.Painter, S.Canvas.get(), Rect(2, 2, 2 + E.Width, 2 + E.Height), St);
      // Handle values go up in steps of 4 and the second probe itself takes one step. With nothing
      // made, the difference is 4 and 4 / 4 - 1 = 0; two leftover brushes would give 12 / 4 - 1 =
      // 2.
      const uintptr_t Made = (ProbeHandle() - Before) / 4 - 1;
      EXPECT_EQ(Made, 0u) << P.Name << " " << E.Name;
    }
  }
}
