/*
 * Paints the program's pictures with pen and brush into bitmaps passed in. Each picture starts
 * with Fresh, which sizes and clears the bitmap and returns its canvas, and is then painted from
 * back to front, so later shapes cover earlier ones. Pen width and brush style persist on the
 * canvas, so they are set back before shapes that need the plain ones. Areas left clFuchsia become
 * see-through by the bitmap's own transparent colour or by the mask made in AddListPicture.
 */
#include "appbase/Pictures.h"

#include <algorithm>
#include <vector>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"

namespace klv::appbase {

namespace {

// Red goes into the lowest byte, the order TColor uses: Rgb(218, 231, 244) gives 0x00F4E7DA.
constexpr TColor Rgb(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }

// A colour between A (at 0) and B (at Total).
TColor Mix(TColor A, TColor B, int32_t At, int32_t Total) {
  if (Total <= 0) return A;
  const auto Part = [&](int Shift) {
    const int X = (int(A) >> Shift) & 0xFF, Y = (int(B) >> Shift) & 0xFF;
    // Moves one channel in proportion and drops the fraction: from 176 to 218 at 25 of 50 it gives
    // 176 + 42 * 25 / 50 = 197. Multiplying comes first, since 25 / 50 alone is 0 in integers.
    return X + (Y - X) * At / Total;
  };
  return Rgb(Part(0), Part(8), Part(16));
}

// The picture's clFuchsia background shows what lies behind it wherever it is drawn.
void FuchsiaShowsThrough(TBitmap* Bitmap) {
  Bitmap->SetTransparentColor(clFuchsia);
  Bitmap->SetTransparent(true);
}

// Gives a picture a known start whatever the bitmap held: 24-bit pixels, the size asked, a plain
// background and a pen one pixel wide.
TCanvas* Fresh(TBitmap* Bitmap, int32_t Width, int32_t Height, TColor Background) {
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(Width, Height);
  TCanvas* C = Bitmap->GetCanvas();
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetColor(Background);
  C->GetBrush()->SetColor(Background);
  C->FillRect(TRect{0, 0, Width, Height});
  return C;
}

void Colours(TCanvas* C, TColor Pen, TColor Brush) {
  C->GetPen()->SetColor(Pen);
  C->GetBrush()->SetColor(Brush);
}

// A page of Width by Height at X, Y with its top right corner folded.
void Page(TCanvas* C, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Lines) {
  // A third of the width, but at least 2 pixels. For a 10 by 14 page at 3, 1 the fold is 3, so the
  // corner is cut from 10, 1 to 13, 4.
  const int32_t Fold = std::max(2, Width / 3);
  Colours(C, Rgb(96, 96, 96), clWhite);
  const std::vector<TPoint> Outline = {
      {X, Y}, {X + Width - Fold, Y}, {X + Width, Y + Fold}, {X + Width, Y + Height}, {X, Y + Height}};
  C->Polygon(Outline);
  Colours(C, Rgb(96, 96, 96), Rgb(208, 208, 208));
  const std::vector<TPoint> Corner = {{X + Width - Fold, Y}, {X + Width - Fold, Y + Fold}, {X + Width, Y + Fold}};
  C->Polygon(Corner);
  if (!Lines) return;
  C->GetPen()->SetColor(Rgb(120, 150, 200));
  // The step is at least 2, so the loop advances even on a tiny page. The 10 by 14 page at 3, 1
  // gets lines at 6, 8, 10 and 12.
  for (int32_t L = Y + Fold + 2; L < Y + Height - 1; L += std::max(2, Height / 6)) {
    C->MoveTo(X + 2, L);
    C->LineTo(X + Width - 2, L);
  }
}

}  // namespace

void DrawAboutPicture(TBitmap* Bitmap, int32_t Width, int32_t Height) {
  // The box's light blue face, a band darker at the top fading into it.
  const TColor Face = Rgb(218, 231, 244);
  TCanvas* C = Fresh(Bitmap, Width, Height, Face);
  const int32_t Band = Height / 6;
  for (int32_t Y = 0; Y < Band; ++Y) {
    C->GetPen()->SetColor(Mix(Rgb(176, 204, 236), Face, Y, Band));
    C->MoveTo(0, Y);
    C->LineTo(Width, Y);
  }
  // The title strip and a thin line near the bottom.
  const int32_t Strip = std::max(4, Height / 40);
  Colours(C, Rgb(38, 70, 120), Rgb(38, 70, 120));
  C->FillRect(TRect{0, 0, Width, Strip});
  C->GetPen()->SetColor(Rgb(120, 160, 210));
  C->MoveTo(0, Height - Strip * 2);
  C->LineTo(Width, Height - Strip * 2);
  // Faint angle brackets and a slash, as a page of markup is made of.
  C->GetPen()->SetWidth(std::max(2, Height / 40));
  C->GetPen()->SetColor(Rgb(184, 208, 236));
  // Arm is half the height of the signs and also the unit of their spacing. At 480 by 300, Mid is
  // 150, Arm 60 and Right 440: the left bracket spans x 200 to 260, the slash 340 to 360 and the
  // right bracket 380 to 440.
  const int32_t Mid = Height / 2, Arm = Height / 5, Right = Width - Width / 12;
  C->MoveTo(Right - Arm * 3, Mid - Arm);
  C->LineTo(Right - Arm * 4, Mid);
  C->LineTo(Right - Arm * 3, Mid + Arm);
  C->MoveTo(Right - Arm * 2 + Arm / 3, Mid + Arm);
  C->LineTo(Right - Arm - Arm / 3, Mid - Arm);
  C->MoveTo(Right - Arm, Mid - Arm);
  C->LineTo(Right, Mid);
  C->LineTo(Right - Arm, Mid + Arm);
  C->GetPen()->SetWidth(1);
}

void DrawAboutPhoto(TBitmap* Bitmap, int32_t Width, int32_t Height) {
  TCanvas* C = Fresh(Bitmap, Width, Height, clWhite);
  for (int32_t Y = 0; Y < Height; ++Y) {
    C->GetPen()->SetColor(Mix(Rgb(90, 140, 210), Rgb(220, 236, 252), Y, Height));
    C->MoveTo(0, Y);
    C->LineTo(Width, Y);
  }
  // A window of code: its title bar, its text rows in three colours and a caret.
  const TRect W{Width / 8, Height / 6, Width - Width / 8, Height - Height / 8};
  Colours(C, Rgb(60, 60, 60), clWhite);
  C->Rectangle(W);
  Colours(C, Rgb(38, 70, 120), Rgb(38, 70, 120));
  C->FillRect(TRect{W.left + 1, W.top + 1, W.right - 1, W.top + std::max(4, Height / 12)});
  const TColor Rows[] = {Rgb(0, 0, 160), Rgb(160, 0, 0), Rgb(0, 128, 0), Rgb(0, 0, 160), Rgb(96, 96, 96)};
  const int32_t Step = std::max(3, Height / 12);
  int32_t Row = 0;
  for (int32_t Y = W.top + std::max(4, Height / 12) + Step; Y < W.bottom - Step / 2; Y += Step, ++Row) {
    // Remainders vary the rows without random numbers, so the picture is the same at each drawing.
    // At 320 by 240, W spans x 40 to 280 and Step is 20; row 2 is indented 40 and is 120 + 4 * 20
    // = 200 long, which would reach x 300, so it is cut at 260.
    const int32_t Indent = (Row % 3) * Step, Length = (W.right - W.left) / 2 + (Row * 37 % 5) * Step;
    Colours(C, Rows[Row % 5], Rows[Row % 5]);
    C->FillRect(TRect{W.left + Step + Indent, Y, std::min<int32_t>(W.right - Step, W.left + Step + Indent + Length),
                      Y + std::max(1, Step / 3)});
  }
  Colours(C, clBlack, clBlack);
  C->FillRect(TRect{W.left + Step * 3, W.bottom - Step * 2, W.left + Step * 3 + 2, W.bottom - Step});
}

void DrawTipPicture(TBitmap* Bitmap, int32_t Side) {
  TCanvas* C = Fresh(Bitmap, Side, Side, clWhite);
  // Kept at 1 or more, because below 16 pixels the division gives 0 and the loop that draws the
  // base's lines would not advance.
  const int32_t U = std::max(1, Side / 16);
  // Rays, the glass and the base.
  C->GetPen()->SetColor(Rgb(240, 190, 40));
  C->GetPen()->SetWidth(U);
  const int32_t Cx = Side / 2, Cy = Side * 7 / 16;
  const TPoint Rays[][2] = {{{Cx, U}, {Cx, U * 3}},
                            {{U * 2, Cy}, {U * 4, Cy}},
                            {{Side - U * 2, Cy}, {Side - U * 4, Cy}},
                            {{U * 3, U * 3}, {U * 5, U * 5}},
                            {{Side - U * 3, U * 3}, {Side - U * 5, U * 5}}};
  for (const auto& R : Rays) {
    C->MoveTo(R[0].x, R[0].y);
    C->LineTo(R[1].x, R[1].y);
  }
  C->GetPen()->SetWidth(1);
  const int32_t R = Side * 5 / 16;
  Colours(C, Rgb(200, 150, 0), Rgb(255, 230, 90));
  // Painted after the rays to cover their inner ends: at side 32 the top ray runs from y 2 to 6,
  // while the glass begins at 4.
  C->Ellipse(Cx - R, Cy - R, Cx + R, Cy + R);
  Colours(C, Rgb(255, 250, 220), Rgb(255, 250, 220));
  C->Ellipse(Cx - R / 2, Cy - R / 2, Cx - R / 8, Cy - R / 8);
  Colours(C, Rgb(90, 90, 90), Rgb(150, 150, 150));
  // Starts U above the bottom of the glass, so that no gap shows between the two.
  C->Rectangle(Cx - R / 2, Cy + R - U, Cx + R / 2, Side - U * 2);
  C->GetPen()->SetColor(Rgb(90, 90, 90));
  for (int32_t Y = Cy + R + U; Y < Side - U * 2; Y += U * 2) {
    C->MoveTo(Cx - R / 2, Y);
    C->LineTo(Cx + R / 2, Y);
  }
}

void DrawSearchPicture(TBitmap* Bitmap, int32_t Side) {
  TCanvas* C = Fresh(Bitmap, Side, Side, clFuchsia);
  Page(C, 1, 0, Side * 5 / 8, Side - 2, Side >= 24);
  // The lens over the page's lower right and its handle.
  const int32_t R = std::max(3, Side * 5 / 16), Cx = Side * 9 / 16, Cy = Side * 9 / 16;
  C->GetPen()->SetWidth(std::max(1, Side / 12));
  Colours(C, Rgb(40, 40, 40), Rgb(190, 225, 250));
  C->Ellipse(Cx - R, Cy - R, Cx + R, Cy + R);
  C->GetPen()->SetWidth(std::max(2, Side / 8));
  C->GetPen()->SetColor(Rgb(120, 70, 20));
  // The circle crosses the diagonal at about 0.71 R, so a start at two thirds of R lies just
  // inside the rim and the handle joins the lens.
  C->MoveTo(Cx + R * 2 / 3, Cy + R * 2 / 3);
  C->LineTo(Side - 2, Side - 2);
  C->GetPen()->SetWidth(1);
  FuchsiaShowsThrough(Bitmap);
}

void DrawRestorePicture(TBitmap* Bitmap, int32_t Side) {
  TCanvas* C = Fresh(Bitmap, Side, Side, clFuchsia);
  Page(C, Side / 8, 1, Side * 5 / 8, Side - 3, true);
  // A round green arrow at the lower right: most of a circle and its head.
  const int32_t R = Side / 4, Cx = Side - R - 1, Cy = Side - R - 1;
  C->GetPen()->SetWidth(std::max(2, Side / 10));
  C->GetPen()->SetColor(Rgb(30, 140, 40));
  C->GetBrush()->SetStyle(bsClear);
  C->Arc(Cx - R, Cy - R, Cx + R, Cy + R, Cx + R, Cy, Cx, Cy - R);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetPen()->SetWidth(1);
  Colours(C, Rgb(30, 140, 40), Rgb(30, 140, 40));
  // The head sits about the topmost point of the circle and points right. At side 32 the centre is
  // 23, 23 and the corners are 19, 11, then 25, 15, then 19, 19.
  const int32_t H = std::max(2, Side / 8);
  const std::vector<TPoint> Head = {{Cx - H, Cy - R - H}, {Cx + H / 2, Cy - R}, {Cx - H, Cy - R + H}};
  C->Polygon(Head);
  FuchsiaShowsThrough(Bitmap);
}

// Leaves the bitmap's transparent setting alone; AddListPicture masks the background out instead.
void DrawListPicture(TBitmap* Bitmap, TListPicture Kind) {
  TCanvas* C = Fresh(Bitmap, 16, 16, clFuchsia);
  switch (Kind) {
    case TListPicture::Document: Page(C, 3, 1, 10, 14, true); break;
    case TListPicture::Template:
      Page(C, 3, 1, 10, 14, false);
      Colours(C, Rgb(200, 120, 0), Rgb(255, 190, 60));
      C->Rectangle(5, 8, 11, 13);
      break;
    case TListPicture::Address:
      Colours(C, Rgb(20, 80, 160), Rgb(120, 180, 240));
      C->Ellipse(1, 1, 15, 15);
      C->GetPen()->SetColor(Rgb(20, 80, 160));
      C->MoveTo(1, 8);
      C->LineTo(15, 8);
      C->MoveTo(8, 1);
      C->LineTo(8, 15);
      // A filled brush would make the inner ellipse paint over the two lines just drawn.
      C->GetBrush()->SetStyle(bsClear);
      C->Ellipse(4, 1, 12, 15);
      C->GetBrush()->SetStyle(bsSolid);
      break;
    case TListPicture::Extension:
    case TListPicture::Registered:
      Page(C, 2, 1, 10, 14, false);
      Colours(C, Rgb(60, 60, 60), Rgb(60, 60, 60));
      C->FillRect(TRect{4, 9, 10, 11});
      if (Kind == TListPicture::Registered) {
        C->GetPen()->SetWidth(2);
        C->GetPen()->SetColor(Rgb(20, 150, 30));
        C->MoveTo(8, 10);
        C->LineTo(10, 13);
        C->LineTo(15, 6);
        C->GetPen()->SetWidth(1);
      }
      break;
  }
}

int32_t AddListPicture(TCustomImageList* Images, TListPicture Kind) {
  TBitmap Picture;
  DrawListPicture(&Picture, Kind);
  // The mask colour must be the one DrawListPicture fills the background with, or the item would
  // show as a solid square.
  return Images->AddMasked(&Picture, clFuchsia);
}

}  // namespace klv::appbase
