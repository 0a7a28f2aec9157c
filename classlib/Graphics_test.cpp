// Colours, graphics objects and the canvas. The canvas is checked against the same
// drawing done with the GDI calls directly, pixel for pixel.
#include "classlib/Graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gdi_test_util.h"

namespace kt = klv::platform::testing;

namespace {

// ---------------------------------------------------------------------------------------
// Colours.
TEST(ColorText, RoundTripsNamesAndHexForms) {
  // Each pair is checked in both directions, so Text must be the exact form ColorToString writes:
  // a name where there is one, else $ and eight hex digits.
  struct Case {
    TColor Color;
    const char* Text;
  } const Cases[] = {
      {clWhite, "clWhite"},
      {clBlack, "clBlack"},
      {clBtnFace, "clBtnFace"},
      {clWindow, "clWindow"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {clMoneyGreen, "clMoneyGreen"},
      {0x00123456, "$00123456"},
      {static_cast<TColor>(0x80000063), "$80000063"},  // a system colour without a name
      {0x00ABCDEF, "$00ABCDEF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ColorToString(C.Color), C.Text);
    EXPECT_EQ(StringToColor(C.Text), C.Color);
  }
}

TEST(ColorText, AcceptsOtherSpellings) {
  // Names match in any case, and short hex and plain decimal are read too, though ColorToString
  // does not write them.
  EXPECT_EQ(StringToColor("clwhite"), clWhite);
  EXPECT_EQ(StringToColor("CLBTNFACE"), clBtnFace);
  EXPECT_EQ(StringToColor("$ff"), 0xFF);
  EXPECT_EQ(StringToColor("255"), 255);
  // As a signed 32-bit number this is 0x80000005, the system colour with index 5.
  EXPECT_EQ(StringToColor("-2147483643"), clWindow);
}

TEST(ColorText, RejectsWhatIsNoColour) {
  // Covers empty text, a prefix without digits, an unknown name, stray characters, and hex and
  // decimal values too large for 32 bits.
  for (const char* Bad : {"", "$", "clNoSuchColour", "12abc", "$123456789", "$12G4", "99999999999"}) {
    SCOPED_TRACE(Bad);
    try {
      StringToColor(Bad);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid integer value");
    }
    // The 7 is a marker: a failed IdentToColor must leave its output argument untouched.
    TColor C = 7;
    EXPECT_FALSE(IdentToColor(Bad, C));
    EXPECT_EQ(C, 7);
  }
}

TEST(ColorToRGB, ResolvesSystemColoursOnly) {
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clHighlight), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(ColorToRGB(0x00336699), 0x00336699u);
  // clNone does not have the top bit that marks system colours, so it comes back unchanged.
  EXPECT_EQ(ColorToRGB(clNone), 0x1FFFFFFFu);
}

// ---------------------------------------------------------------------------------------
// Graphics objects.
TEST(Font, SizeAndHeightFollowEachOther) {
  TFont F;
  F.SetPixelsPerInch(96);
  // At 96 pixels per inch a point is 96/72 pixels: size 8 gives 10.67, rounded to 11, and 11
  // pixels give 8.25, back to 8. The negative sign means character height without internal
  // leading.
  struct Case {
    int32_t Size, Height;
  } const Cases[] = {{8, -11}, {10, -13}, {12, -16}, {72, -96}};
  for (const Case& C : Cases) {
    F.SetSize(C.Size);
    EXPECT_EQ(F.GetHeight(), C.Height) << C.Size;
    F.SetHeight(C.Height);
    EXPECT_EQ(F.GetSize(), C.Size) << C.Height;
  }
}

TEST(Font, ChangesReachOnChangeAndMakeANewHandle) {
  TFont F;
  int Calls = 0;
  F.OnChange = TNotifyEvent([&](TObject*) { ++Calls; });
  HFONT First = F.GetHandle();
  ASSERT_NE(First, nullptr);
  F.SetStyle({fsBold, fsItalic});
  EXPECT_EQ(Calls, 1);
  // The style change discards the handle, and the GetHandle call below builds a new one.
  EXPECT_FALSE(F.HandleAllocated());
  LOGFONTA LF{};
  ASSERT_NE(GetObject(F.GetHandle(), sizeof(LF), &LF), 0);
  EXPECT_EQ(LF.lfWeight, FW_BOLD);
  EXPECT_EQ(LF.lfItalic, 1);
  F.SetStyle({fsBold, fsItalic});  // the same value: nothing happens
  EXPECT_EQ(Calls, 1);
  F.SetColor(clRed);  // not part of the handle, but listeners hear of it
  EXPECT_EQ(Calls, 2);
  // The colour lives outside the GDI font, so the handle survives although the listener was
  // called.
  EXPECT_TRUE(F.HandleAllocated());
}

TEST(Font, HandleRoundTripsThroughSetHandle) {
  TFont A;
  A.SetName("Courier New");
  A.SetHeight(-20);
  A.SetStyle({fsUnderline, fsStrikeOut});
  A.SetCharset(RUSSIAN_CHARSET);
  A.SetPitch(fpFixed);
  const LOGFONTA LF = A.GetLogFont();
  TFont B;
  // B learns its properties only from the handle, so each value below has to survive the trip
  // through LOGFONT.
  B.SetHandle(CreateFontIndirect(&LF));
  EXPECT_EQ(B.GetName(), "Courier New");
  EXPECT_EQ(B.GetHeight(), -20);
  EXPECT_TRUE(B.GetStyle() == (TFontStyles{fsUnderline, fsStrikeOut}));
  EXPECT_EQ(B.GetCharset(), RUSSIAN_CHARSET);
  EXPECT_EQ(B.GetPitch(), fpFixed);
}

TEST(Brush, SettingAColourMakesAClearBrushSolid) {
  TBrush B;
  B.SetStyle(bsClear);
  // No call to SetStyle here: setting the colour alone has to turn the clear brush solid.
  B.SetColor(clRed);
  EXPECT_EQ(B.GetStyle(), bsSolid);
  LOGBRUSH LB{};
  ASSERT_NE(GetObject(B.GetHandle(), sizeof(LB), &LB), 0);
  EXPECT_EQ(LB.lbStyle, BS_SOLID);
  EXPECT_EQ(LB.lbColor, RGB(255, 0, 0));
}

// ---------------------------------------------------------------------------------------
// The canvas against the platform calls.
struct DrawCase {
  const char* Name;
  std::function<void(TCanvas&)> Canvas;
  std::function<void(HDC)> Direct;
};

void ExpectSamePixels(const kt::Canvas& A, const kt::Canvas& B) {
  int Diff = 0;
  for (int y = 0; y < A.h(); ++y)
    for (int x = 0; x < A.w(); ++x)
      if (A.At(x, y) != B.At(x, y) && Diff++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": canvas " << std::hex << A.At(x, y) << " direct " << B.At(x, y);
  EXPECT_EQ(Diff, 0);
}

// Selects a pen/brush/font into a DC for the direct drawing and cleans up after.
struct Objects {
  HDC DC;
  std::vector<HGDIOBJ> Made;
  std::vector<HGDIOBJ> Old;
  void Use(HGDIOBJ O) {
    Made.push_back(O);
    // SelectObject returns the object it replaces, which is kept for the destructor.
    Old.push_back(SelectObject(DC, O));
  }
  ~Objects() {
    // Undone in reverse, so the object selected before the first Use is the last one put back.
    // Deleting comes afterwards, because GDI keeps a pen or brush that is still selected.
    for (size_t i = Old.size(); i-- > 0;) SelectObject(DC, Old[i]);
    for (HGDIOBJ O : Made) DeleteObject(O);
  }
};

TEST(Canvas, DrawsExactlyWhatTheGdiCallsDraw) {
  // The lines cross each other, so the polygon also compares how overlapping areas are filled.
  const POINT Star[] = {{30, 5}, {40, 55}, {5, 20}, {55, 20}, {20, 55}};
  const DrawCase Cases[] = {
      {"rectangle with a wide pen and a solid brush",
       [](TCanvas& C) {
         C.GetPen()->SetColor(clRed);
         C.GetPen()->SetWidth(3);
         C.GetBrush()->SetColor(clBlue);
         C.Rectangle(5, 6, 50, 40);
       },
       [](HDC DC) {
         Objects O{DC, {}, {}};
         O.Use(CreatePen(PS_SOLID, 3, RGB(255, 0, 0)));
         O.Use(CreateSolidBrush(RGB(0, 0, 255)));
         Rectangle(DC, 5, 6, 50, 40);
       }},
      {"dashed ellipse over a hatched brush",
       [](TCanvas& C) {
         C.GetPen()->SetStyle(psDash);
         C.GetBrush()->SetColor(clGreen);
         // The style is set after the colour because setting a colour can make the brush solid.
         C.GetBrush()->SetStyle(bsDiagCross);
         C.Ellipse(3, 3, 57, 45);
       },
       [](HDC DC) {
         Objects O{DC, {}, {}};
         O.Use(CreatePen(PS_DASH, 1, 0));
         O.Use(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0)));
         // Mirrors what the canvas sets for a brush that is not solid: the complement of the
         // colour and a transparent background, so the dash gaps let the hatch show.
         SetBkColor(DC, ~RGB(0, 128, 0) & 0xFFFFFF);
         SetBkMode(DC, TRANSPARENT);
         Ellipse(DC, 3, 3, 57, 45);
       }},
      {"lines in xor mode from the pen position",
       [](TCanvas& C) {
         C.GetBrush()->SetColor(clYellow);
         C.FillRect(Rect(0, 0, 60, 60));
         // Aqua XORed onto yellow gives RGB(255, 0, 255). GDI leaves out a line's last point, so
         // each corner of the triangle is drawn once and does not cancel itself.
         C.GetPen()->SetMode(pmXor);
         C.GetPen()->SetColor(clAqua);
         C.MoveTo(2, 2);
         C.LineTo(58, 30);
         C.LineTo(2, 58);
         C.LineTo(2, 2);
       },
       [](HDC DC) {
         Objects O{DC, {}, {}};
         HBRUSH Y = CreateSolidBrush(RGB(255, 255, 0));
         RECT R{0, 0, 60, 60};
         FillRect(DC, &R, Y);
         // FillRect takes the brush as an argument and never selects it, so it can be deleted
         // straight away.
         DeleteObject(Y);
         O.Use(CreatePen(PS_SOLID, 1, RGB(0, 255, 255)));
         SetROP2(DC, R2_XORPEN);
         MoveToEx(DC, 2, 2, nullptr);
         LineTo(DC, 58, 30);
         LineTo(DC, 2, 58);
         LineTo(DC, 2, 2);
         SetROP2(DC, R2_COPYPEN);
       }},
      {"polygon and polyline",
       [&](TCanvas& C) {
         C.GetBrush()->SetColor(clFuchsia);
         C.Polygon(Star, 5);
         // Changing the pen between two drawings makes the canvas drop the selected pen and pick
         // up the navy one for the polyline.
         C.GetPen()->SetColor(clNavy);
         // Three points give two open segments; unlike Polygon, nothing closes the shape.
         C.Polyline(Star, 3);
       },
       [&](HDC DC) {
         Objects O{DC, {}, {}};
         O.Use(CreatePen(PS_SOLID, 1, 0));
         O.Use(CreateSolidBrush(RGB(255, 0, 255)));
         Polygon(DC, Star, 5);
         HPEN Navy = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
         HGDIOBJ Was = SelectObject(DC, Navy);
         Polyline(DC, Star, 3);
         SelectObject(DC, Was);
         DeleteObject(Navy);
       }},
      {"frame, focus rectangle and pixels",
       [](TCanvas& C) {
         C.GetBrush()->SetColor(clMaroon);
         C.FrameRect(Rect(4, 4, 30, 30));
         C.DrawFocusRect(Rect(10, 10, 50, 50));
         // A system colour has to be resolved before it reaches GDI, so the direct side uses
         // GetSysColor.
         C.SetPixel(55, 55, clBtnShadow);
         C.SetPixel(56, 55, 0x00102030);
       },
       [](HDC DC) {
         HBRUSH B = CreateSolidBrush(RGB(128, 0, 0));
         RECT F{4, 4, 30, 30}, Focus{10, 10, 50, 50};
         FrameRect(DC, &F, B);
         DeleteObject(B);
         DrawFocusRect(DC, &Focus);
         SetPixel(DC, 55, 55, GetSysColor(COLOR_BTNSHADOW));
         SetPixel(DC, 56, 55, 0x00102030);
       }},
      {"text on an opaque brush and clipped text",
       [](TCanvas& C) {
         C.GetFont()->SetName("Arial");
         C.GetFont()->SetHeight(-14);
         C.GetFont()->SetStyle({fsBold});
         C.GetFont()->SetColor(clNavy);
         C.GetBrush()->SetColor(clYellow);
         C.TextOut(2, 2, "Kelvora");
         // Switching to a clear brush must turn the background transparent, so the second text
         // leaves its rectangle unpainted.
         C.GetBrush()->SetStyle(bsClear);
         C.GetFont()->SetColor(clRed);
         // The text starts at (3, 28), left of and above the rectangle's corner at (5, 30), so
         // clipping cuts into those sides as well.
         C.TextRect(Rect(5, 30, 40, 42), 3, 28, "clipped text");
       },
       [](HDC DC) {
         Objects O{DC, {}, {}};
         O.Use(CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
         SetTextColor(DC, RGB(0, 0, 128));
         SetBkColor(DC, RGB(255, 255, 0));
         SetBkMode(DC, OPAQUE);
         TextOut(DC, 2, 2, "Kelvora", 7);
         SetTextColor(DC, RGB(255, 0, 0));
         SetBkMode(DC, TRANSPARENT);
         RECT R{5, 30, 40, 42};
         ExtTextOut(DC, 3, 28, ETO_CLIPPED, &R, "clipped text", 12, nullptr);
       }},
  };
  for (const DrawCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    kt::Canvas A(60, 60), B(60, 60);
    {
      // The inner scope destroys the canvas, which lets go of the context before the pixels are
      // compared.
      TCanvas Cv;
      Cv.SetHandle(A.dc());
      C.Canvas(Cv);
    }
    C.Direct(B.dc());
    ExpectSamePixels(A, B);
  }
}

TEST(Canvas, CopyRectUsesTheCopyMode) {
  kt::Canvas Src(20, 20, RGB(10, 200, 30)), A(20, 20, RGB(255, 255, 255)), B(20, 20, RGB(255, 255, 255));
  TCanvas From, To;
  From.SetHandle(Src.dc());
  To.SetHandle(A.dc());
  To.SetCopyMode(cmSrcInvert);
  // The source is 8 by 4 and the target 16 by 8, so each source pixel covers four.
  To.CopyRect(Rect(2, 2, 18, 10), &From, Rect(0, 0, 8, 4));  // stretched
  StretchBlt(B.dc(), 2, 2, 16, 8, Src.dc(), 0, 0, 8, 4, SRCINVERT);
  ExpectSamePixels(A, B);
  // An independent check of the XOR: white with (10, 200, 30) gives (245, 55, 225).
  EXPECT_EQ(A.At(5, 5), RGB(255, 255, 255) ^ RGB(10, 200, 30));
}

TEST(Canvas, AChangedFontIsUsedAtOnce) {
  kt::Canvas A(200, 40);
  TCanvas C;
  C.SetHandle(A.dc());
  C.GetFont()->SetName("Arial");
  C.GetFont()->SetSize(8);
  const int32_t Small = C.TextWidth("MMMM");
  C.GetFont()->SetSize(20);  // the old handle is selected: the canvas lets go of it first
  const int32_t Large = C.TextWidth("MMMM");
  // From 8 to 20 points is a factor of 2.5, so more than double leaves room for rounding in the
  // glyph widths.
  EXPECT_GT(Large, Small * 2);
  EXPECT_EQ(C.TextExtent("MMMM").cx, Large);
  EXPECT_GT(C.TextHeight("M"), 20);
}

TEST(Canvas, TextOutMovesThePenAndReadsPixels) {
  kt::Canvas A(100, 30);
  TCanvas C;
  C.SetHandle(A.dc());
  C.TextOut(3, 4, "abc");
  // TextOut must leave the pen at its start X plus the measured width, while Y stays at the text's
  // own Y.
  EXPECT_EQ(C.GetPenPos().x, 3 + C.TextWidth("abc"));
  EXPECT_EQ(C.GetPenPos().y, 4);
  C.SetPixel(90, 20, clRed);
  EXPECT_EQ(C.GetPixel(90, 20), clRed);
  // The neighbouring pixel still has the background colour, so SetPixel touched only its target.
  EXPECT_EQ(C.GetPixel(91, 20), clWhite);
}

TEST(Canvas, ClipRectIsTheContextsClipBox) {
  kt::Canvas A(50, 40);
  TCanvas C;
  C.SetHandle(A.dc());
  TRect R = C.GetClipRect();
  EXPECT_EQ(R.right, 50);
  EXPECT_EQ(R.bottom, 40);
  // Narrows the clip on the context itself, behind the canvas's back. GetClipRect must ask the
  // context again rather than return a stored value.
  IntersectClipRect(A.dc(), 5, 6, 20, 30);
  R = C.GetClipRect();
  EXPECT_EQ(R.left, 5);
  EXPECT_EQ(R.top, 6);
  EXPECT_EQ(R.right, 20);
  EXPECT_EQ(R.bottom, 30);
}

TEST(Canvas, WithoutAContextDrawingIsRefused) {
  TCanvas C;
  try {
    // No handle was set, so RequiredState ends in GetHandle, which throws before any GDI call is
    // made.
    C.Rectangle(0, 0, 5, 5);
    FAIL() << "drew without a context";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
  }
}

TEST(Canvas, LeavesTheContextWithItsOwnObjectsGone) {
  // A canvas that lets go of a context must not leave its pen, brush or font selected
  // there: they are freed with the canvas.
  kt::Canvas A(10, 10);
  HGDIOBJ Pen0 = GetCurrentObject(A.dc(), OBJ_PEN);
  {
    TCanvas C;
    C.SetHandle(A.dc());
    C.GetPen()->SetColor(clRed);
    C.Rectangle(0, 0, 5, 5);
    // Shows that the canvas really had its own pen selected, without which the check after the
    // release would prove little.
    EXPECT_NE(GetCurrentObject(A.dc(), OBJ_PEN), Pen0);
    // Releasing leaves the stock black pen selected, which is not necessarily the pen that was
    // there at first.
    C.SetHandle(nullptr);
    EXPECT_EQ(GetCurrentObject(A.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
  }
}

TEST(Canvas, LockNests) {
  TCanvas C;
  C.Lock();
  C.Lock();
  EXPECT_EQ(C.GetLockCount(), 2);
  // TryLock succeeds on the thread that already holds the lock and adds a level, so three Unlock
  // calls are needed to get back to 0.
  EXPECT_TRUE(C.TryLock());
  C.Unlock();
  C.Unlock();
  C.Unlock();
  EXPECT_EQ(C.GetLockCount(), 0);
}

TEST(Canvas, NotifiesAroundEveryDrawing) {
  kt::Canvas A(10, 10);
  TCanvas C;
  C.SetHandle(A.dc());
  std::string Log;
  // Each event adds its own mark, so the log shows the order as well as the number of calls.
  C.OnChanging = TNotifyEvent([&](TObject*) { Log += "<"; });
  C.OnChange = TNotifyEvent([&](TObject*) { Log += ">"; });
  C.FillRect(Rect(0, 0, 3, 3));
  C.LineTo(5, 5);
  // Two drawings give two closed pairs: the second starts only after the first has reported its
  // end.
  EXPECT_EQ(Log, "<><>");
}

}  // namespace

namespace {

// Stored styles and the style-indexed font tables use the four bits.
TEST(FontStyleBits, FourBitsAndBack) {
  struct Case {
    const char* Name;
    TFontStyles Style;
    int32_t Bits;
  };
  // Bold, italic, underline and strikeout are worth 1, 2, 4 and 8, so italic with underline is 2 +
  // 4 = 6 and all four make 15.
  const Case Cases[] = {
      {"none", {}, 0},
      {"bold", {fsBold}, 1},
      {"italic underline", {fsItalic, fsUnderline}, 6},
      {"all", {fsBold, fsItalic, fsUnderline, fsStrikeOut}, 15},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FontStylesToInt(C.Style), C.Bits) << C.Name;
    EXPECT_TRUE(IntToFontStyles(C.Bits) == C.Style) << C.Name;
  }
  // 0x10 lies above the four style bits and is dropped, leaving 2, which is italic.
  EXPECT_TRUE(IntToFontStyles(0x10 | 2) == TFontStyles{fsItalic}) << "other bits are ignored";
}

}  // namespace
