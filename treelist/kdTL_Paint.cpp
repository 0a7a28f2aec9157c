// TCustomkdTreeList: painting. The whole client area is painted from one draw info: the
// panels, then the rows with their tree part (indent cells, tree lines, expand buttons,
// state images and images), their cells (drawn through each column's editor class), grid
// lines and the focus mark.
#include <algorithm>
#include <optional>

#include "classlib/ImageList.h"
#include "dataeditors/kdEdLib.h"
#include "treelist/kdTL_Core.h"
#include "treelist/kdTL_Paint.h"

namespace {

// Brings a TColor, which may name a system colour such as clBtnShadow, to the RGB value that GDI
// takes. Comparing two results also treats a named colour and its RGB value as equal.
COLORREF Rgb(TColor C) { return ColorToRGB(C); }

// Brushes by colour, kept for the process: painting a row makes no GDI object.
HBRUSH SolidBrush(COLORREF C) {
  struct TEntry {
    COLORREF Color;
    HBRUSH Brush;
  };
  // The brushes belong to this cache, so a caller must not delete the one it gets. The statics are
  // shared without a lock, which ties painting to one thread.
  static TEntry Cache[32];
  static int32_t Used = 0, Next = 0;
  for (int32_t I = 0; I < Used; ++I)
    if (Cache[I].Color == C) return Cache[I].Brush;
  HBRUSH B = CreateSolidBrush(C);
  if (Used < 32) {
    Cache[Used++] = TEntry{C, B};
  } else {
    // A full cache replaces its entries in turn, starting with the oldest: the 33rd colour takes
    // slot 0, the 34th slot 1, and after slot 31 Next wraps to 0. The brush that gives way is
    // deleted, so the cache holds no more than 32.
    DeleteObject(Cache[Next].Brush);
    Cache[Next] = TEntry{C, B};
    Next = (Next + 1) % 32;
  }
  return B;
}

void Fill(HDC DC, const TRect& R, COLORREF C) {
  // An empty or reversed rectangle returns before a brush is looked up, so callers can pass
  // computed bounds without checking them first.
  if (R.right <= R.left || R.bottom <= R.top) return;
  FillRect(DC, &R, SolidBrush(C));
}

bool Meets(HDC DC, const TRect& R, const TRect& Clip) {
  // Right and bottom edges are exclusive, so rectangles that merely touch do not meet: 0 to 10
  // against a clip starting at 10 gives false. An empty R gives false whatever the clip.
  return R.right > R.left && R.bottom > R.top && R.left < Clip.right && R.right > Clip.left && R.top < Clip.bottom &&
         R.bottom > Clip.top;
}

}  // namespace

TCanvas* TCustomkdTreeList::DrawCanvas() {
  if (!FDrawCanvas) FDrawCanvas = std::make_unique<TCanvas>();
  return FDrawCanvas.get();
}

namespace {
// The custom-draw canvas over the painter's device context for one offer: whatever a
// handler selects or sets on it, the context is as it was afterwards. The canvas's font
// starts as the part's font in the part's text colour.
class TCustomDrawScope {
 public:
  // SaveDC runs in the initialiser list, before the canvas is attached and its font assigned, so
  // the saved state is the painter's own. FSaved is the level that the destructor goes back to.
  TCustomDrawScope(TCanvas* C, HDC DC, TFont* Font, TColor TextColor) : FC(C), FDC(DC), FSaved(SaveDC(DC)) {
    FC->SetHandle(DC);
    FC->GetFont()->Assign(Font);
    FC->GetFont()->SetColor(TextColor);
  }
  ~TCustomDrawScope() {
    // The canvas is detached before the saved state comes back, so it no longer holds the context
    // at that point. Where the painter has detached it already, this repeats the call.
    FC->SetHandle(nullptr);
    RestoreDC(FDC, FSaved);
  }
  TCanvas* Canvas() const { return FC; }
  TFont* Font() const { return FC->GetFont(); }

 private:
  TCanvas* FC;
  HDC FDC;
  int FSaved;
};

// The hooks around a node's drawing, ended also when the drawing fails.
class TNodePaintScope {
 public:
  TNodePaintScope(TCustomkdTreeList* T, TkdTreeListNode* N) : FT(T), FN(N) {
    // A null node means that there is none to announce, as for the tree's own footer; both hooks
    // are then left out.
    if (FN) FT->BeginNodePaint(FN);
  }
  ~TNodePaintScope() {
    if (FN) FT->EndNodePaint(FN);
  }

 private:
  TCustomkdTreeList* FT;
  TkdTreeListNode* FN;
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Shared drawing routines.

void DrawExpandButton(HDC DC, const TRect& Cell, int32_t Y, bool Plus) {
  // The box is 9 by 9 pixels, from Y - 4 to Y + 4, centred across the cell. For a cell from 0 to
  // 17, X is (17 - 9) / 2 = 4, so the box takes pixels 4 to 12 and its middle is 8, where
  // PaintRows puts the tree line.
  const int32_t X = (Cell.left + Cell.right - 9) / 2;
  const TRect Box{X, Y - 4, X + 9, Y + 5};
  FillRect(DC, &Box, SolidBrush(GetSysColor(COLOR_WINDOW)));
  FrameRect(DC, &Box, SolidBrush(GetSysColor(COLOR_GRAYTEXT)));
  HBRUSH Ink = SolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  const TRect H{X + 2, Y, X + 7, Y + 1};
  FillRect(DC, &H, Ink);
  if (Plus) {
    const TRect V{X + 4, Y - 2, X + 5, Y + 3};
    FillRect(DC, &V, Ink);
  }
}

void DrawExpandButton3D(HDC DC, const TRect& Cell, bool Plus) {
  // The button takes 11 by 11 pixels: a 10 by 10 box and one pixel of shadow along its right and
  // bottom. The shadow starts one pixel in from the top and left corners, so it looks cast by the
  // box.
  const int32_t X = (Cell.left + Cell.right - 11) / 2, Y = (Cell.top + Cell.bottom - 11) / 2;
  HBRUSH Shadow = SolidBrush(GetSysColor(COLOR_BTNSHADOW));
  const TRect Right{X + 10, Y + 1, X + 11, Y + 11}, Bottom{X + 1, Y + 10, X + 11, Y + 11};
  FillRect(DC, &Right, Shadow);
  FillRect(DC, &Bottom, Shadow);
  const TRect Box{X, Y, X + 10, Y + 10};
  FillRect(DC, &Box, SolidBrush(GetSysColor(COLOR_BTNFACE)));
  FrameRect(DC, &Box, SolidBrush(GetSysColor(COLOR_WINDOWFRAME)));
  HBRUSH Ink = SolidBrush(GetSysColor(COLOR_BTNTEXT));
  const TRect H{X + 3, Y + 5, X + 8, Y + 6};
  FillRect(DC, &H, Ink);
  if (Plus) {
    const TRect V{X + 5, Y + 3, X + 6, Y + 8};
    FillRect(DC, &V, Ink);
  }
}

void DrawFocusFrame(HDC DC, const TRect& R) {
  // The focus rectangle is drawn by XOR with a pattern that depends on the context's colours.
  // Black and white make it come out the same whatever was set before.
  const COLORREF OldBk = SetBkColor(DC, RGB(0, 0, 0)), OldText = SetTextColor(DC, RGB(255, 255, 255));
  DrawFocusRect(DC, &R);
  SetBkColor(DC, OldBk);
  SetTextColor(DC, OldText);
}

void DrawInvertedFrame(HDC DC, const TRect& R) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  // The top and bottom rows own the corners, and the side columns stop one pixel short of them,
  // since a pixel inverted twice would look untouched. At a height of 2 nothing is left for the
  // sides, and the test below skips them.
  const TRect Edges[4] = {{R.left, R.top, R.right, R.top + 1},
                          {R.left, R.bottom - 1, R.right, R.bottom},
                          {R.left, R.top + 1, R.left + 1, R.bottom - 1},
                          {R.right - 1, R.top + 1, R.right, R.bottom - 1}};
  for (const TRect& E : Edges)
    if (E.right > E.left && E.bottom > E.top) InvertRect(DC, &E);
}

void DrawImageCentered(HDC DC, const TRect& R, TCustomImageList* Images, int32_t Index) {
  // A missing list or an index outside it draws nothing, so callers can pass -1 for no image.
  if (!Images || Index < 0 || Index >= Images->GetCount()) return;
  // The added 1 rounds an odd remainder up: an image of 16 pixels in a box of 19 starts at (19 -
  // 16 + 1) / 2 = 2, not at 1.
  const int32_t X = (R.left + R.right - Images->GetWidth() + 1) / 2;
  const int32_t Y = (R.top + R.bottom - Images->GetHeight() + 1) / 2;
  DrawImageListImage(DC, X, Y, Index, Images);
}

// R is a copy, because BF_ADJUST shrinks it to the inside of the edge and the brush then fills
// just that. Pressed has an effect in the standard look alone; for the flat looks the callers
// invert the button afterwards.
void DrawButtonFrame(HDC DC, TRect R, HBRUSH Brush, TkdLookAndFeel Look, int32_t Kind, bool Pressed) {
  if (Look == lfStandard) {
    DrawEdge(DC, &R, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    FillRect(DC, &R, Brush);
    return;
  }
  if (Look == lfUltraFlat) {
    FrameRect(DC, &R, SolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    InflateRect(&R, -1, -1);
  } else {
    DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  }
  FillRect(DC, &R, Brush);
}

// ---------------------------------------------------------------------------------------
// The psOutlook buttons.

namespace {
// Index 0 holds the minus and index 1 the plus. The trees of the process share them, and they are
// null until BuildButtonBitmaps has run.
HBITMAP GButtons[2] = {nullptr, nullptr};

void DrawExpandButtonBitmap(HDC DC, bool Plus) {
  // The 12 by 12 picture is built from the outside in: the left and top edges in column and row 0,
  // the right and bottom ones in 11 and then 10, and the face in 1 to 9.
  RECT R{0, 0, 12, 12};
  DrawEdge(DC, &R, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
  DrawEdge(DC, &R, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  InflateRect(&R, -1, -1);
  DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
  const RECT Face{1, 1, 10, 10};
  FillRect(DC, &Face, GetSysColorBrush(COLOR_BTNFACE));
  const RECT H{3, 5, 8, 6};
  FillRect(DC, &H, GetSysColorBrush(COLOR_BTNTEXT));
  if (Plus) {
    const RECT V{5, 3, 6, 8};
    FillRect(DC, &V, GetSysColorBrush(COLOR_BTNTEXT));
  }
}

// A corner button of the band or header panel: sunken when pressed in the standard look,
// inverted in the flat ones.
void DrawPanelButton(HDC DC, const TRect& R, COLORREF Colour, TkdLookAndFeel Look, bool Pressed) {
  DrawButtonFrame(DC, R, SolidBrush(Colour), Look, 0, Pressed && Look == lfStandard);
  if (Pressed && Look != lfStandard) InvertRect(DC, &R);
}
}  // namespace

void TCustomkdTreeList::BuildButtonBitmaps() {
  HDC Screen = MeasureDC();
  for (int Plus = 0; Plus < 2; ++Plus) {
    // The bitmaps are made on the first call and drawn again on later ones, so calling this again
    // brings them up to the present system colours.
    if (!GButtons[Plus]) GButtons[Plus] = CreateBitmap(12, 12, 1, 32, nullptr);
    HDC Mem = CreateCompatibleDC(Screen);
    HGDIOBJ Old = SelectObject(Mem, GButtons[Plus]);
    DrawExpandButtonBitmap(Mem, Plus != 0);
    SelectObject(Mem, Old);
    DeleteDC(Mem);
  }
}

HBITMAP TCustomkdTreeList::ButtonBitmap(bool Plus) { return GButtons[Plus ? 1 : 0]; }

// ---------------------------------------------------------------------------------------
// The paint.

int32_t TCustomkdTreeList::GetRowState(TkdTreeListNode* Node, bool Selected) {
  // The value works as bits, 1 for the focused row and 4 for a selected one. Both together, 5,
  // come up only with multiple selection; without it a focused row gives 1 whether it is selected
  // or not.
  if (Node != GetFocusedNode()) return Selected ? 4 : 0;
  return Selected && IsMultiSelect() ? 5 : 1;
}

void TCustomkdTreeList::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  RECT Clip{};
  // An empty clip region leaves nothing to paint, so the draw info is not even asked for.
  if (GetClipBox(DC, &Clip) == NULLREGION) return;
  PaintTo(DC, Clip);
}

void TCustomkdTreeList::PaintTo(HDC DC, const TRect& Clip) {
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const COLORREF PanelLine = FLookAndFeel == lfUltraFlat ? RGB(160, 160, 160) : Rgb(clBtnShadow);
  // The device state is saved only when the clipping will change (indicator, footer): a
  // restore makes the platform rebuild its clip region on the next call.
  const bool Excludes = (FM.IndicatorWidth > 0 && Meets(DC, I.IndicatorRect, Clip)) || Meets(DC, I.FooterRect, Clip);
  // Excludes repeats the conditions of the indicator and footer steps below, and they must stay
  // the same: an ExcludeClipRect without this save would remain in the caller's context.
  const int SavedDC = Excludes ? SaveDC(DC) : 0;
  // Colours, mode and font are put back by hand at the end, because the state is saved only when
  // Excludes is set.
  const COLORREF OldBk = GetBkColor(DC), OldText = GetTextColor(DC);
  const int OldMode = GetBkMode(DC);
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  SetBkMode(DC, OPAQUE);

  // Band panel and header panel.
  if (Meets(DC, I.BandRect, Clip) || Meets(DC, I.BandIndicatorRect, Clip)) {
    if (!IsRectEmpty(&I.BandIndicatorRect))
      DrawPanelButton(DC, I.BandIndicatorRect, Rgb(FBandColor), FLookAndFeel, ShowsPressed(msBandCornerPressed));
    for (const TBandEntry& B : I.Bands) {
      const bool Pressed = ShowsPressed(msBandPressed, B.Band);
      std::string Caption = GetBandCaption(B.Band);
      TAlignment A = GetBandAlignment(B.Band);
      TColor Color = FBandColor, TextColor = FBandFont->GetColor();
      HFONT Font = FBandFont->GetHandle();
      std::optional<TCustomDrawScope> Custom;
      if (HasCustomDrawBand(B.Band)) {
        Custom.emplace(DrawCanvas(), DC, FBandFont.get(), TextColor);
        bool Done = false;
        DoCustomDrawBand(Custom->Canvas(), B.Clip, Done, A, Custom->Font(), Color, Caption, B.Band);
        // The handler drew the band itself. Leaving the loop body destroys the scope, and that
        // restores the context for the next band.
        if (Done) continue;
        TextColor = Custom->Font()->GetColor();
        Font = Custom->Font()->GetHandle();
        // The canvas lets go before the frame and caption are drawn straight on the context. The
        // scope lives to the end of the loop body, so its restore also takes the handler's font
        // out of the context.
        Custom->Canvas()->SetHandle(nullptr);
      }
      DrawButtonFrame(DC, B.Clip, SolidBrush(Rgb(Color)), FLookAndFeel, 0, Pressed && FLookAndFeel == lfStandard);
      TRect T = B.Clip;
      InflateRect(&T, -2, -1);
      if (Pressed && FLookAndFeel == lfStandard) OffsetRect(&T, 2, 2);
      SelectObject(DC, Font);
      SetBkMode(DC, TRANSPARENT);
      SetTextColor(DC, Rgb(TextColor));
      DrawCaptionText(DC, Caption, T, A, GetBandRowCountQ() > 1);
      if (Pressed && FLookAndFeel != lfStandard) InvertRect(DC, &B.Clip);
      SetBkMode(DC, OPAQUE);
    }
  }
  if (Meets(DC, I.HeaderRect, Clip) || Meets(DC, I.HeaderIndicatorRect, Clip)) {
    if (!IsRectEmpty(&I.HeaderIndicatorRect))
      DrawPanelButton(DC, I.HeaderIndicatorRect, Rgb(FHeaderColor), FLookAndFeel, ShowsPressed(msHeaderCornerPressed));
    for (const THeaderEntry& H : I.Headers) {
      const int32_t Kind = H.FirstInRow && H.LastInRow ? 0 : H.FirstInRow ? 2 : H.LastInRow ? 1 : 3;
      // The clip to the header's visible part lets the frame and caption be laid out on the full
      // H.Rect, so they keep their place when the header is partly hidden.
      const int Saved = SaveDC(DC);
      IntersectClipRect(DC, H.Clip.left, H.Clip.top, H.Clip.right, H.Clip.bottom);
      const bool Pressed = ShowsPressed(msHeaderPressed, H.Column);
      std::string Caption = GetColumnHeaderText(H.Column);
      TAlignment A = GetColumnHeaderAlignment(H.Column);
      TkdTreeListColumnSort Sorted = GetColumnSorted(H.Column);
      TColor Color = FHeaderColor, TextColor = FHeaderFont->GetColor();
      HFONT Font = FHeaderFont->GetHandle();
      std::optional<TCustomDrawScope> Custom;
      if (HasCustomDrawHeader(H.Column)) {
        Custom.emplace(DrawCanvas(), DC, FHeaderFont.get(), TextColor);
        bool Done = false;
        DoCustomDrawHeader(Custom->Canvas(), H.Rect, Done, A, Custom->Font(), Color, Caption, Sorted, H.Column);
        TextColor = Custom->Font()->GetColor();
        Font = Custom->Font()->GetHandle();
        Custom->Canvas()->SetHandle(nullptr);
        if (Done) {
          // The scope goes first: its saved state lies above Saved, and restoring the lower level
          // would drop it while the scope still has to go back to it. The end of the loop body
          // keeps the same order.
          Custom.reset();
          RestoreDC(DC, Saved);
          continue;
        }
      }
      DrawButtonFrame(DC, H.Rect, SolidBrush(Rgb(Color)), FLookAndFeel, Kind, Pressed && FLookAndFeel == lfStandard);
      TRect T = H.Rect;
      InflateRect(&T, -2, -1);
      if (Pressed && FLookAndFeel == lfStandard) OffsetRect(&T, 2, 2);
      // The sort mark takes the cell's right 16 pixels: an engraved triangle pointing up
      // for an ascending sort, down for a descending one.
      if (Sorted != csNone && RectWidth(H.Rect) > 15) {
        // The glyph and caption get the room left of the mark. A header of 15 pixels or less has
        // no place for it and does without.
        T.right -= 16;
        const int32_t X = H.Rect.right - 16 + 4, Y = (H.Rect.top + H.Rect.bottom) / 2 - 3;
        const COLORREF Dark = Rgb(clBtnShadow), Light = Rgb(clBtnHighlight);
        for (int32_t K = 0; K < 7; ++K) {
          // Row K of a 7-pixel-high triangle, 1 to 7 pixels wide from its apex.
          const int32_t Row = Sorted == csUp ? K : 6 - K, Half = K / 2;
          // Half runs 0, 0, 1, 1, 2, 2, 3 as K goes from 0 to 6. Where it is 0 both edges fall on
          // one pixel, and the light one stays because it is drawn last.
          const int32_t Y0 = Y + Row, Left = X + 3 - Half, Right = X + 3 + Half;
          SetPixelV(DC, Left, Y0, Dark);
          SetPixelV(DC, Right, Y0, Light);
        }
        for (int32_t XX = X; XX <= X + 6; ++XX)
          SetPixelV(DC, XX, Sorted == csUp ? Y + 6 : Y, Sorted == csUp ? Light : Dark);
      }
      // The glyph moves T.left past itself, so it has to come before the caption.
      DrawHeaderGlyph(DC, H.Column, T);
      SelectObject(DC, Font);
      SetBkMode(DC, TRANSPARENT);
      SetTextColor(DC, Rgb(TextColor));
      DrawCaptionText(DC, Caption, T, A, H.LineSpan > 1 || GetHeaderMinRowCount() > 1);
      if (Pressed && FLookAndFeel != lfStandard) InvertRect(DC, &H.Rect);
      Custom.reset();
      RestoreDC(DC, Saved);
      if (!IsRectEmpty(&H.Empty)) Fill(DC, H.Empty, PanelLine);
    }
    for (const TEmptyBandEntry& E : I.EmptyBands) Fill(DC, E.Rect, PanelLine);
  }
  // The captions may have left their own font and colours in the context, so the steps below start
  // again from the tree's font.
  SelectObject(DC, GetFont()->GetHandle());
  SetBkMode(DC, OPAQUE);

  // Indicator column.
  if (FM.IndicatorWidth > 0 && Meets(DC, I.IndicatorRect, Clip)) {
    int32_t Y = I.CellsRect.top;
    for (const TRowEntry& R : I.Rows) {
      // The cells take their heights from the rows and start at the top of the rows area, so the
      // two stay level. A last row that is cut off below ends with the indicator.
      TRect Cell{I.IndicatorRect.left, Y, I.IndicatorRect.right, std::min(Y + R.Height, I.IndicatorRect.bottom)};
      DrawButtonFrame(DC, Cell, SolidBrush(Rgb(FHeaderColor)), FLookAndFeel, 0, false);
      const int32_t State = GetRowState(R.Node, R.Selected);
      // Tested before the selected bit, so a row that is both focused and selected, state 5, shows
      // the arrow and not the square.
      if (State & 1) {
        // The arrow of the focused row: a small right-pointing triangle.
        const int32_t CX = (Cell.left + Cell.right) / 2 - 1, CY = (Cell.top + Cell.bottom) / 2;
        for (int32_t K = 0; K < 4; ++K) {
          // Four columns from left to right, 7, 5, 3 and 1 pixels high: K = 0 covers CY - 3 to CY
          // + 3, and K = 3 the single pixel at CY.
          const TRect L{CX - 1 + K, CY - 3 + K, CX + K, CY + 4 - K};
          Fill(DC, L, Rgb(clBtnText));
        }
      } else if (State & 4) {
        const int32_t CX = (Cell.left + Cell.right) / 2, CY = (Cell.top + Cell.bottom) / 2;
        Fill(DC, TRect{CX - 1, CY - 1, CX + 1, CY + 1}, Rgb(clBtnText));
      }
      Y += R.Height;
    }
    // The finished indicator is taken out of the clip region, so that the rows painted later
    // cannot draw over it; the footer gets the same treatment. The restore at the end of the
    // method undoes both.
    ExcludeClipRect(DC, I.IndicatorRect.left, I.IndicatorRect.top, I.IndicatorRect.right, I.IndicatorRect.bottom);
  }
  // Footer.
  if (Meets(DC, I.FooterRect, Clip)) {
    TRect F = I.FooterRect;
    if (GetFlat()) {
      DrawEdge(DC, &F, BDR_SUNKENOUTER, BF_TOP | BF_ADJUST);
      if (FLookAndFeel == lfFlat) DrawEdge(DC, &F, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    } else {
      FrameRect(DC, &F, SolidBrush(Rgb(clWindowFrame)));
      InflateRect(&F, -1, -1);
      DrawEdge(DC, &F, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    FillRect(DC, &F, SolidBrush(Rgb(FHeaderColor)));
    // A sunken cell under each column that has one, with its text.
    for (const THeaderEntry& H : I.Headers) {
      if (!IsExistFooterCell(H.Column)) continue;
      // The footer cell copies the header's line and span: with footer lines of 20 pixels, row 1
      // and a span of 2, it reaches from 20 to 60 below the panel's inner top before the inset.
      TRect Cell{std::max(H.Rect.left, I.CellsRect.left), F.top + FM.FooterLineHeight * H.Row, H.Rect.right,
                 F.top + FM.FooterLineHeight * (H.Row + H.LineSpan)};
      InflateRect(&Cell, -1, -1);
      if (H.FirstOfFirstBand) Cell.left += 1;
      if (H.LastInRow && H.LastOfLastBand) Cell.right -= 2;
      if (Cell.right <= Cell.left) continue;
      if (FLookAndFeel == lfUltraFlat)
        FrameRect(DC, &Cell, SolidBrush(Rgb(clBtnShadow)));
      else
        DrawEdge(DC, &Cell, BDR_SUNKENOUTER, BF_RECT);
      // A null node and footer -1 stand for the tree's own footer. The row footers in PaintRows
      // pass their node and a number from 0.
      DrawFooterCellText(DC, Cell, nullptr, H.Column, -1, GetFont()->GetColor(), FHeaderColor);
    }
    ExcludeClipRect(DC, I.FooterRect.left, I.FooterRect.top, I.FooterRect.right, I.FooterRect.bottom);
  }
  // Rows.
  PaintRows(DC, I, Clip);
  SelectObject(DC, OldFont);
  SetBkColor(DC, OldBk);
  SetTextColor(DC, OldText);
  SetBkMode(DC, OldMode);
  if (Excludes) RestoreDC(DC, SavedDC);
}

void TCustomkdTreeList::PaintRows(HDC DC, const TkdTreeListDrawInfo& I, const TRect& Clip) {
  const COLORREF Back = Rgb(GetColor());
  HBRUSH BackBrush = SolidBrush(Back);
  if (!IsRectEmpty(&I.EmptyRightRect)) FillRect(DC, &I.EmptyRightRect, BackBrush);
  if (!IsRectEmpty(&I.EmptyBottomRect)) FillRect(DC, &I.EmptyBottomRect, BackBrush);
  // The empty areas beside and below the rows are filled before this return, so a tree without
  // rows still gets its background there.
  if (!Meets(DC, I.CellsRect, Clip) || I.Rows.empty()) return;

  const int32_t IW = FM.IndentWidth;
  const bool Standard = FPaintStyle == TkdTreeListPaintStyle::psStandard;
  const bool Dotted = Standard && FShowLines && FTreeLineStyle == tlDot;
  const COLORREF LineColor = Rgb(FTreeLineColor);
  // With a fixed left band the tree part does not scroll sideways, so the scroll offset counts
  // only when there is none.
  const int32_t Shift = I.FixedLeftIndex < 0 ? GetLeftCoord() : 0;
  // Origin is the left edge of the level 0 indent cell. With the root level hidden it lies one
  // indent further out: at an indent of 18 it is 18 pixels left of the rows, and level 1 starts at
  // their edge. Images and texts do not take part in this shift, so the image step adds the indent
  // back.
  const int32_t Origin = I.CellsRect.left - Shift - (GetShowRoot() ? 0 : IW);
  const int32_t DotL = I.CellsRect.left, DotT = I.CellsRect.top;
  // A line is a 1-pixel-wide or -high rectangle, both ends included. Dots sit where the
  // distance from the rows area's corner is even, so they keep their place whatever the
  // parity of the area's origin.
  auto Line = [&](int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    // Reversed ends mean that nothing is left of the line, as when a low row puts the upper edge
    // of its button above the line's start.
    if (X1 < X0 || Y1 < Y0) return;
    if (!Dotted) {
      Fill(DC, TRect{X0, Y0, X1 + 1, Y1 + 1}, LineColor);
      return;
    }
    // The distances can be negative in a scrolled tree. An even number has the remainder 0 on both
    // sides of zero, so the pattern goes on unbroken. Counted from the corner, (8, 4) gets a dot
    // and (8, 3) does not.
    for (int32_t Y = Y0; Y <= Y1; ++Y)
      for (int32_t X = X0; X <= X1; ++X)
        if (((X - DotL) + (Y - DotT)) % 2 == 0) SetPixelV(DC, X, Y, LineColor);
  };

  // First pass: the tree part, clipped to the first band's tree area.
  {
    // Clipping costs the platform a region; it is needed only when a row's tree part
    // reaches past the tree area (deep levels, a scrolled or narrow first band).
    const int32_t TreeLeft = I.CellsRect.left - Shift;
    const int32_t ClipLeft = std::max(TreeLeft, I.CellsRect.left),
                  ClipRight = std::min(TreeLeft + I.TreeColumnWidth, I.CellsRect.right);
    // A scrolled tree part starts left of the rows area, which settles the question; otherwise the
    // loop stops at the first row that reaches too far.
    bool NeedClip = ClipLeft > TreeLeft;
    for (const TRowEntry& R : I.Rows) {
      if (NeedClip) break;
      int32_t LevelIndent = 0, TextIndent = 0;
      GetNodeIndents(R.Node, LevelIndent, TextIndent);
      // A row reaches as far as its text indent or its last indent cell, whichever ends further
      // right. At level 4 with an indent of 18 the cells alone need 5 * 18 = 90 pixels.
      NeedClip = TreeLeft + std::max(TextIndent, (R.Node->GetLevel() + 1) * IW) > ClipRight;
    }
    const int Saved = NeedClip ? SaveDC(DC) : 0;
    if (NeedClip) IntersectClipRect(DC, ClipLeft, I.CellsRect.top, ClipRight, I.CellsRect.bottom);
    int32_t Y = I.CellsRect.top;
    // The height of the row painted just before. It is 0 for the first row, which has no painted
    // parent row above it to be joined to.
    int32_t PrevHeight = 0;
    for (const TRowEntry& R : I.Rows) {
      TkdTreeListNode* N = R.Node;
      const int32_t H = R.Height, C = Y + H / 2, L = N->GetLevel();
      int32_t LevelIndent = 0, TextIndent = 0;
      GetNodeIndents(N, LevelIndent, TextIndent);
      const bool Parent = N->GetHasChildren();
      const COLORREF CellColor = Standard ? Back : Rgb(FGroupNodeColor);
      // a. Indent cells; under psOutlook in the group colour, or a level's own colour.
      const int32_t Cells = Parent || Standard ? L + 1 : L;
      for (int32_t K = 0; K < Cells; ++K) {
        // The last pixel column is left out where something else may be drawn in it. At an indent
        // of 18 the first cell covers 0 to 17 in the standard style without a grid, and 0 to 16
        // otherwise.
        TRect Cell{Origin + K * IW, Y, Origin + (K + 1) * IW - ((!FShowGrid && Standard) ? 0 : 1), Y + H};
        // The second pass lowers the row's cells and its focus frame by the same one pixel, so the
        // last indent cell starts level with them.
        if (!Standard && Parent && !FShowGrid && K == Cells - 1) Cell.top += 1;
        // This C is the fill colour and hides the row's centre C inside the loop. The tree lines
        // below use the centre again.
        COLORREF C = CellColor;
        if (!Standard && OnGetLevelColor && K <= L) {
          TColor Level = FGroupNodeColor;
          OnGetLevelColor(this, K, Level);
          C = Rgb(Level);
        }
        Fill(DC, Cell, C);
      }
      // b. Tree lines.
      const bool Button = FShowButtons && Parent;
      if (Standard && FShowLines) {
        // The line runs through the middle of the indent cell: at an indent of 18, XV is 8 pixels
        // from the cell's left edge. A button reaches 4 pixels to each side of that, so a line
        // beside one starts 5 away.
        const int32_t XV = Origin + L * IW + IW / 2 - 1;
        Line(XV + (Button ? 5 : 0), C, Origin + L * IW + IW - 1, C);
        const bool First = N == GetFirstNode();
        const bool Last = N->GetIsLast();
        int32_t Top = Y;
        // A first child's line is drawn up into its parent's row, the one painted just before, to
        // close the gap below an image that is lower than the row. With a row of 20 and an image
        // of 16 it starts (20 - 16) / 2 = 2 pixels higher.
        if (!First && N->GetParent() && N == N->GetParent()->GetFirstChild() && FM.ImageHeight > 0 && PrevHeight > 0)
          Top -= (PrevHeight - FM.ImageHeight) / 2;
        if (Button) {
          // The button splits the line. In a row from 20 to 39 with its centre at 30, the upper
          // part ends at 25 and the lower one starts at 35. The first node of the tree has no
          // upper part and a last sibling no lower one.
          if (!First) Line(XV, Top, XV, C - 5);
          if (!Last) Line(XV, C + 5, XV, Y + H - 1);
        } else {
          // Without a button, a last sibling's line stops at the centre and forms a corner with
          // the stub to the right; the tree's first node starts its line there.
          Line(XV, First ? C : Top, XV, Last ? C : Y + H - 1);
        }
        // One indent to the left per ancestor, from the parent up. An ancestor that has siblings
        // still to come gets a line through the whole height of this row, because its list goes on
        // below.
        int32_t X = XV - IW;
        for (TkdTreeListNode* A = N->GetParent(); A; A = A->GetParent(), X -= IW)
          if (!A->GetIsLast()) Line(X, Y, X, Y + H - 1);
      }
      // c. The column right of a parent's last indent cell.
      if (Parent && (!Standard || !FShowGrid)) {
        const int32_t X = Origin + Cells * IW - 1;
        if (!Standard) Fill(DC, TRect{X, Y, X + 1, Y + H}, CellColor);
      }
      // d. Expand button.
      if (Button) {
        const TRect Cell{Origin + L * IW, Y, Origin + L * IW + IW - 1, Y + H};
        const bool Plus = !N->GetExpanded();
        if (Standard)
          DrawExpandButton(DC, Cell, C, Plus);
        else if (FLookAndFeel == lfUltraFlat)
          DrawExpandButton3D(DC, Cell, Plus);
        else {
          HDC Mem = CreateCompatibleDC(DC);
          HGDIOBJ Old = SelectObject(Mem, ButtonBitmap(Plus));
          BitBlt(DC, (Cell.left + Cell.right - 12 + 1) / 2, (Cell.top + Cell.bottom - 12 + 1) / 2, 12, 12, Mem, 0, 0,
                 SRCCOPY);
          SelectObject(Mem, Old);
          DeleteDC(Mem);
        }
      }
      // e. State image, f. image.
      int32_t X = Origin + LevelIndent + (GetShowRoot() ? 0 : IW);
      const COLORREF ImageBack = !Standard && !Parent ? Back : CellColor;
      const int32_t State = GetNodeStateIndex(N);
      // A node without a state image gives it no room, and the image moves left. The image box, in
      // contrast, is kept whenever images have a width, and an index of -1 leaves it blank.
      if (State != -1) {
        const TRect Box{X, Y, X + FM.StateImageWidth, Y + H};
        Fill(DC, Box, ImageBack);
        DrawImageCentered(DC, Box, FStateImages, State);
        X += FM.StateImageWidth;
      }
      if (FM.ImageWidth > 0) {
        const TRect Box{X, Y, X + FM.ImageWidth, Y + H};
        Fill(DC, Box, ImageBack);
        DrawImageCentered(DC, Box, FImages, R.Selected ? GetNodeSelectedIndex(N) : GetNodeImageIndex(N));
      }
      PrevHeight = H;
      Y += H;
    }
    if (NeedClip) RestoreDC(DC, Saved);
  }

  // Second pass: the cells.
  const bool Focus = HasFocusWithin();
  const bool RowSelect = IsRowSelect(), Invert = IsInvertSelect(), Multi = IsMultiSelect();
  const int32_t FocusedColumn = GetVisibleColumn(GetFocusedColumn());
  int32_t Y = I.CellsRect.top;
  for (const TRowEntry& R : I.Rows) {
    TkdTreeListNode* N = R.Node;
    const int32_t H = R.Height;
    const TRect RowRect{I.CellsRect.left, Y, I.CellsRect.right, Y + H};
    // A row outside the clip is skipped, but Y still has to move on by its height, or the rows
    // after it would be painted too high.
    if (!Meets(DC, RowRect, Clip)) {
      Y += H;
      continue;
    }
    int32_t LevelIndent = 0, TextIndent = 0;
    GetNodeIndents(N, LevelIndent, TextIndent);
    const bool FocusedRow = N == GetFocusedNode();
    const bool Parent = N->GetHasChildren();
    // The cells end above what the row carries below them: preview, grid line and footers. A row
    // of 60 with two preview lines of 14, a grid line of 1 and no footers leaves 60 - 28 - 2 - 1 =
    // 29 pixels.
    const int32_t CellsBottom =
        Y + H - R.PreviewLines * FM.PreviewTextHeight - (R.PreviewLines > 0 ? 2 : 0) - I.GridLineWidth - R.FooterHeight;
    // a. Fixed band separators.
    if (I.FixedLeftIndex >= 0)
      Fill(DC, TRect{I.FixedLeftRect.right - FFixedBandLineWidth, Y, I.FixedLeftRect.right, CellsBottom},
           Rgb(FFixedBandLineColor));
    if (I.FixedRightIndex >= 0)
      Fill(DC, TRect{I.FixedRightRect.left, Y, I.FixedRightRect.left + FFixedBandLineWidth, CellsBottom},
           Rgb(FFixedBandLineColor));
    for (const THeaderEntry& HE : I.Headers) {
      TRect Cell{HE.Rect.left, Y + FRowHeight * HE.Row + (!Standard && Parent && !FShowGrid ? 1 : 0), HE.Rect.right, 0};
      Cell.bottom = Cell.top + FRowHeight * HE.LineSpan - (FShowGrid && FShowPreviewGrid ? 1 : 0);
      // With a single header line the cell takes the whole height down to CellsBottom, so a row
      // higher than FRowHeight is still filled.
      if (std::max(GetHeaderRowCount(), 1) == 1) Cell.bottom = CellsBottom;
      // The first column gives way to the tree part, so its cell starts no further left than the
      // text indent. A deep node can push that past the column's right edge, and the cell is then
      // skipped.
      if (HE.FirstOfFirstBand) Cell.left = std::max(Cell.left, I.CellsRect.left - Shift + TextIndent);
      if (Cell.right <= Cell.left) continue;
      // c. Selected?
      bool Selected = false;
      // Row select and plain multiple select mark the whole row. Inverted select leaves out the
      // focused column's cell, except in the rows of a multiple selection that do not have the
      // focus, which are marked throughout. In the remaining mode the focused column's cell alone
      // is marked.
      if (R.Selected) {
        if (RowSelect || (Multi && !Invert))
          Selected = true;
        else if (Invert)
          Selected = HE.Column != FocusedColumn || (Multi && !FocusedRow);
        else
          Selected = HE.Column == FocusedColumn;
      }
      if (FHideSelection && !Focus) Selected = false;
      // d. Colours.
      TColor BkColor, TextColor;
      const bool ColumnColor = HasColumnColor(HE.Column);
      if (Selected) {
        BkColor = Focus ? FHighlightColor : FHideSelectionColor;
        TextColor = Focus ? FHighlightTextColor : FHideSelectionTextColor;
      } else if (!Standard && Parent) {
        BkColor = FGroupNodeColor;
        TextColor = FGroupNodeTextColor == clNone ? GetFont()->GetColor() : FGroupNodeTextColor;
      } else {
        BkColor = ColumnColor ? GetColumnColor(HE.Column) : GetColor();
        TextColor = GetFont()->GetColor();
      }
      const bool FocusedCell = Focus && FocusedRow && (RowSelect || Invert || HE.Column == FocusedColumn);
      // A partly hidden cell of a scrolling band is clipped to the scrolling area.
      bool Clipped = false;
      int Saved = 0;
      if (HE.Band != I.FixedLeftIndex && HE.Band != I.FixedRightIndex) {
        // The scrolling area lies between the fixed bands, or reaches to the edge of the rows area
        // where there is none. The state is saved only for a cell that crosses these limits.
        const int32_t L = I.FixedLeftIndex >= 0 ? I.FixedLeftRect.right : I.CellsRect.left;
        const int32_t Rt = I.FixedRightIndex >= 0 ? I.FixedRightRect.left : I.CellsRect.right;
        if (Cell.left < L || Cell.right > Rt) {
          Clipped = true;
          Saved = SaveDC(DC);
          IntersectClipRect(DC, L, I.CellsRect.top, Rt, I.CellsRect.bottom);
        }
      }
      const TColor ColumnBack = ColumnColor ? GetColumnColor(HE.Column) : GetColor();
      // The column's own colour goes along with the colour the cell is painted in, since a
      // selection or a group row can make the two differ. The flags are passed as last, then
      // first, in the order of the parameters.
      DrawCellByViewData(DC, Cell, SolidBrush(Rgb(ColumnBack)), ColumnBack, HE.LastOfLastBand, HE.FirstOfFirstBand,
                         HE.LineSpan > 1 || R.LineCount > 1 || HE.MultiLine, SolidBrush(Rgb(BkColor)), TextColor,
                         BkColor, FocusedCell, Selected, HE.Column, N);
      if (Clipped) RestoreDC(DC, Saved);
      // f. Focus mark of a cell.
      if (FocusedRow && !RowSelect && !Invert && HE.Column == FocusedColumn) {
        // With the focus in the tree the mark is the dotted frame, without it an inverted one; a
        // separate option hides each of them.
        if (Focus && !IsOptionOn(aoHideFocusRect))
          DrawFocusFrame(DC, Cell);
        else if (!Focus && !FHideFocusRect)
          DrawInvertedFrame(DC, Cell);
      }
      // h. The empty part below a short header.
      if (!IsRectEmpty(&HE.Empty))
        Fill(DC, TRect{HE.Empty.left, Cell.bottom, HE.Empty.right, CellsBottom}, Rgb(BkColor));
    }
    // i. Empty bands.
    for (const TEmptyBandEntry& E : I.EmptyBands) Fill(DC, TRect{E.Rect.left, Y, E.Rect.right, Y + H}, Back);
    // j. The preview, from the text indent to the data's end, under the cells.
    if (R.PreviewLines > 0) {
      // The preview is placed from below: it sits on the footers and the grid line and is 2 pixels
      // higher than its lines. Its top therefore equals CellsBottom.
      const int32_t Bottom = Y + H - I.GridLineWidth - R.FooterHeight;
      const TRect P{I.CellsRect.left - Shift + TextIndent, Bottom - (R.PreviewLines * FM.PreviewTextHeight + 2),
                    I.DataRight + 1, Bottom};
      const bool Selected = R.Selected && (Focus || !FHideSelection);
      const TColor PBack = !Selected ? GetColor() : Focus ? FHighlightColor : FHideSelectionColor;
      const TColor PText = !Selected ? GetFont()->GetColor() : Focus ? FHighlightTextColor : FHideSelectionTextColor;
      DrawPreviewText(DC, P, Selected, PText, PBack, N);
      // This line goes over the last pixel row of the cells, since the preview starts right below
      // it. It is drawn after both for that reason.
      if (FShowGrid && FShowPreviewGrid) Fill(DC, TRect{P.left, P.top - 1, P.right, P.top}, Rgb(GridPaintColor()));
    }
    // k. Row footers: a band per footer, a sunken cell with its text where one exists.
    for (int32_t K = 0; K < R.FooterCount; ++K) {
      const TRect F = GetRowFooterRect(N, K, I, Y + H - I.GridLineWidth - R.FooterHeight);
      Fill(DC, F, Rgb(FRowFooterColor));
      for (const THeaderEntry& HE : I.Headers) {
        if (!IsExistRowFooterCell(N, HE.Column, K)) continue;
        TRect Cell{std::max(HE.Rect.left, F.left), F.top + 1, HE.Rect.right - 1, F.bottom - 1};
        if (Cell.right <= Cell.left) continue;
        DrawEdge(DC, &Cell, BDR_SUNKENOUTER, BF_RECT);
        DrawFooterCellText(DC, Cell, N, HE.Column, K, FRowFooterTextColor, FRowFooterColor);
      }
    }
    // l. Focus mark of a row.
    if (FocusedRow && (RowSelect || Invert)) {
      // The frame surrounds the cells without the preview and footers. It starts at the text, not
      // at the indent cells, and includes the pixel column at DataRight.
      const TRect F{I.CellsRect.left - Shift + TextIndent, Y + (!Standard && Parent && !FShowGrid ? 1 : 0),
                    I.DataRight + 1, CellsBottom};
      if (Focus && !IsOptionOn(aoHideFocusRect))
        DrawFocusFrame(DC, F);
      else if (!Focus && !FHideFocusRect)
        DrawInvertedFrame(DC, F);
    }
    // m, n. Grid lines.
    if (FShowGrid) {
      const COLORREF GridColor = Rgb(GridPaintColor());
      if (Standard)
        for (int32_t K = 0; K <= N->GetLevel(); ++K) {
          // One line per level, in the last pixel column of its indent cell, which the first pass
          // left free for it.
          const int32_t X = Origin + (K + 1) * IW - 1;
          Fill(DC, TRect{X, Y, X + 1, Y + H}, GridColor);
        }
      for (const THeaderEntry& HE : I.Headers)
        if (!HE.LastOfLastBand) Fill(DC, TRect{HE.Rect.right - 1, Y, HE.Rect.right, CellsBottom}, GridColor);
      // The line starts where the tree part lets it. At an indent of 18, an expanded root gives
      // 17, which leaves its children's indent open. A level 2 leaf followed by a level 1 row
      // gives 18, and the last visible row gives 0, so its line closes the tree across the full
      // width.
      int32_t StartX = N->GetLevel() * IW + (N->GetExpanded() ? IW - 1 : 0) - (N->GetIsLast() && !Parent ? IW : 0);
      TkdTreeListNode* Next = GetNextVisible(N);
      if (Next && Next->GetLevel() < N->GetLevel()) StartX = Next->GetLevel() * IW;
      if (!Next) StartX = 0;
      StartX = std::max(StartX, 0);
      Fill(DC, TRect{Origin + StartX, Y + H - I.GridLineWidth, I.DataRight + 1, Y + H}, GridColor);
    }
    Y += H;
  }
  if (FShowGrid) {
    // A negative LastRowBottom takes the closing line down to the end of the rows area; otherwise
    // it stops with the last row.
    const int32_t Bottom = I.LastRowBottom >= 0 ? I.LastRowBottom + 1 : I.CellsRect.bottom;
    Fill(DC, TRect{I.DataRight, I.CellsRect.top, I.DataRight + 1, Bottom}, Rgb(GridPaintColor()));
  }
}

// ---------------------------------------------------------------------------------------
// Captions and footer cells.

void TCustomkdTreeList::DrawCaptionText(HDC DC, const std::string& Text, const TRect& R, TAlignment Alignment,
                                        bool MultiLine) {
  const UINT Align = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (!MultiLine) {
    TRect T = R;
    DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T,
             DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | Align);
    return;
  }
  // Word-wrapped lines, the block centred vertically in the rectangle.
  TRect M{R.left, 0, R.right, 0};
  // With DT_CALCRECT this call draws nothing: it sets M to the height that the text needs when
  // wrapped to the width of R.
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &M, DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT | Align);
  const int32_t Height = M.bottom - M.top;
  TRect T = R;
  // Text lower than the rectangle moves down by half the difference, 7 pixels for 26 in 40. Text
  // that is too high starts at the top, so its first lines are the ones seen.
  if (Height < RectHeight(R)) T.top = R.top + (RectHeight(R) - Height) / 2;
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T, DT_NOPREFIX | DT_WORDBREAK | DT_END_ELLIPSIS | Align);
}

void TCustomkdTreeList::DrawHeaderGlyph(HDC DC, int32_t Column, TRect& R) {
  TBitmap* Glyph = GetColumnHeaderGlyph(Column);
  if (!Glyph || Glyph->GetEmpty()) return;
  const int32_t W = Glyph->GetWidth(), H = Glyph->GetHeight();
  const int Saved = SaveDC(DC);
  // R has already given up the place of the sort mark, so this clip keeps a wide glyph from
  // covering it.
  IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
  TCanvas* C = DrawCanvas();
  C->SetHandle(DC);
  C->Draw(R.left, R.top + (RectHeight(R) - H) / 2, Glyph);
  C->SetHandle(nullptr);
  RestoreDC(DC, Saved);
  // The caller draws the caption in what is left of R: a glyph 16 pixels wide moves it 18 to the
  // right. Without a glyph R is unchanged.
  R.left += W + 2;
}

void TCustomkdTreeList::DrawFooterCellText(HDC DC, const TRect& Cell, TkdTreeListNode* Node, int32_t Column,
                                           int32_t Footer, TColor TextColor, TColor BkColor) {
  // Declared first and so destroyed last: a handler's changes to the context are undone before
  // EndNodePaint runs, also on the early return below.
  TNodePaintScope Hooks(this, Node);
  std::string Text = GetFooterCellText(Node, Column, Footer);
  TAlignment Alignment = GetColumnAlignment(Node, Column);
  HFONT Font = GetFont()->GetHandle();
  // Inside the cell's sunken edge.
  TRect Inner = Cell;
  InflateRect(&Inner, -1, -1);
  std::optional<TCustomDrawScope> Custom;
  if (HasCustomDrawFooter(Node, Column, Footer)) {
    Custom.emplace(DrawCanvas(), DC, GetFont(), TextColor);
    const TColor OldBk = BkColor;
    bool Done = false;
    DoCustomDrawFooter(Custom->Canvas(), Inner, Done, Alignment, Custom->Font(), BkColor, Text, Footer, Column, Node);
    if (Done) return;
    TextColor = Custom->Font()->GetColor();
    Font = Custom->Font()->GetHandle();
    Custom->Canvas()->SetHandle(nullptr);
    // The callers have already painted the cell's background, so it is filled again only when the
    // handler chose another colour.
    if (Rgb(BkColor) != Rgb(OldBk)) Fill(DC, Inner, Rgb(BkColor));
  }
  TRect T = Cell;
  InflateRect(&T, -2, -1);
  HGDIOBJ OldFont = SelectObject(DC, Font);
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF OldText = SetTextColor(DC, Rgb(TextColor));
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T,
           DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS |
               (Alignment == taCenter         ? DT_CENTER
                : Alignment == taRightJustify ? DT_RIGHT
                                              : DT_LEFT));
  // The callers go on with the same context for further cells, so the text colour, mode and font
  // go back to what they were.
  SetTextColor(DC, OldText);
  SetBkMode(DC, OldMode);
  SelectObject(DC, OldFont);
}

// ---------------------------------------------------------------------------------------
// One data cell.

void TCustomkdTreeList::DrawCellByViewData(HDC DC, const TRect& R, HBRUSH ColumnBrush, TColor ColumnColor,
                                           bool LastInRow, bool FirstInRow, bool MultiLine, HBRUSH Brush,
                                           TColor TextColor, TColor BkColor, bool Focused, bool Selected,
                                           int32_t Column, TkdTreeListNode* Node) {
  TNodePaintScope Hooks(this, Node);
  // The record is used again for the next cell, so its fields have to be set anew for each one. A
  // field left out would keep its old value, such as the SearchLength and Overlay that the search
  // below leaves behind.
  TkdTreeListCellViewData& D = FCellData;
  // A column's own font draws the text, in its colour unless the cell is selected.
  TFont* Own = GetColumnOwnFont(Column);
  if (Own && !Selected) TextColor = Own->GetColor();
  HFONT Font = Own ? Own->GetHandle() : GetFont()->GetHandle();
  TAlignment Alignment = GetColumnAlignment(Node, Column);
  std::string Text = GetCellText(Node, Column);
  // A handler may change the text, colours, font and alignment, or draw the cell itself.
  // The font it changed must outlive the drawing below, so the canvas is released only at
  // the end.
  std::optional<TCustomDrawScope> Custom;
  if (Node && HasCustomDrawCell(Node, Column)) {
    Custom.emplace(DrawCanvas(), DC, Own ? Own : GetFont(), TextColor);
    const TColor OldBk = BkColor;
    bool Done = false;
    DoCustomDrawCell(Custom->Canvas(), R, Done, Alignment, Custom->Font(), BkColor, Text, Selected, Focused, false,
                     Column, Node);
    if (Done) return;
    // The handler's colour reaches the editor through the brush as well as through D.BkColor, so a
    // changed one needs a new brush. Comparing by RGB value keeps the old brush when the colour is
    // the same under another name.
    if (Rgb(BkColor) != Rgb(OldBk)) Brush = SolidBrush(Rgb(BkColor));
    if (Rgb(Custom->Font()->GetColor()) != Rgb(TextColor)) TextColor = Custom->Font()->GetColor();
    Font = Custom->Font()->GetHandle();
    // The editor class draws on the context itself.
    Custom->Canvas()->SetHandle(nullptr);
  }
  D.Brush = Brush;
  D.Font = Font;
  D.BkColor = BkColor;
  D.TextColor = TextColor;
  D.Alignment = Alignment;
  D.Text = Text;
  D.SearchLength = 0;
  D.Selected = Selected;
  D.InvertSelect = IsInvertSelect();
  D.FirstInRow = FirstInRow;
  D.LastInRow = LastInRow;
  D.MultiLine = MultiLine;
  D.Overlay = false;
  D.EndEllipsis = IsOptionOn(aoDrawEndEllipsis);
  D.Node = Node;
  D.NewItemText = false;
  D.HighlightColor = Focused ? FHighlightColor : FHideSelectionColor;
  D.ColumnBrush = ColumnBrush;
  D.ColumnColor = ColumnColor;
  D.Hot = IsHotTrackedCell(Node, Column);
  D.Bounds = TRect{R.left - 2, R.top - 2, R.right + 2, R.bottom + 2};
  DrawCellByEditor(DC, R, D, Column);
  // The automatic search: the typed prefix in the search colours, then a focus frame.
  if (IsSearching() && Focused && Column == FSearchColumn && Node == GetFocusedNode()) {
    if (!FSearchText.empty()) {
      // Without a search colour of its own the prefix gets the opposite of the cell's: XOR with
      // 0xFFFFFF turns white into 0 and 0x800000 into 0x7FFFFF.
      D.BkColor = FAutoSearchColor != clNone ? FAutoSearchColor : static_cast<TColor>(Rgb(BkColor) ^ 0xFFFFFF);
      D.TextColor =
          FAutoSearchTextColor != clNone ? FAutoSearchTextColor : static_cast<TColor>(Rgb(TextColor) ^ 0xFFFFFF);
      D.Brush = SolidBrush(Rgb(D.BkColor));
      // The typed text can be longer than the cell's, so the length is cut to fit; otherwise the
      // measuring below would read past the end of D.Text. It counts bytes, as size does.
      D.SearchLength = static_cast<int32_t>(std::min(FSearchText.size(), D.Text.size()));
      // For centred or right-aligned text the prefix's place is not worked out here: the whole
      // cell goes to the editor a second time, with the prefix length and Overlay set.
      D.Overlay = true;
      TRect Prefix = R;
      if (D.Alignment == taLeftJustify) {
        // Left-aligned text: the prefix's own box is painted opaque in the search colours.
        HGDIOBJ Old = SelectObject(DC, D.Font);
        SIZE S{0, 0};
        GetTextExtentPoint32(DC, D.Text.data(), D.SearchLength, &S);
        SelectObject(DC, Old);
        // The box is 2 pixels wider than the measured prefix, 32 for a prefix of 30, but stops at
        // the cell's right edge.
        Prefix.right = std::min(R.right, R.left + 2 + static_cast<int32_t>(S.cx));
        D.Overlay = false;
        // The box shows the prefix alone, so the rest of the text is cut off. The next cell sets
        // D.Text afresh.
        D.Text.resize(static_cast<size_t>(D.SearchLength));
      }
      DrawCellByEditor(DC, Prefix, D, Column);
    }
    TRect F = R;
    InflateRect(&F, -1, -1);
    // The frame was drawn in by one pixel. Where the marking covers a row, it goes back out
    // towards the neighbouring cells and stays in at the row's two ends.
    if (IsRowSelect() || IsInvertSelect()) {
      if (!FirstInRow) F.left -= 1;
      if (!LastInRow) F.right += 1;
    }
    DrawFocusFrame(DC, F);
  }
}

// ---------------------------------------------------------------------------------------
// The preview.

void TCustomkdTreeList::DrawPreviewText(HDC DC, const TRect& R, bool Selected, TColor TextColor, TColor BkColor,
                                        TkdTreeListNode* Node) {
  TNodePaintScope Hooks(this, Node);
  std::string Text = GetPreviewText(Node);
  // The preview keeps the selection's text colour on a highlighted row, else its own font's.
  if (BkColor != FHighlightColor) TextColor = FPreviewFont->GetColor();
  HFONT Font = FPreviewFont->GetHandle();
  std::optional<TCustomDrawScope> Custom;
  if (HasCustomDrawPreview()) {
    Custom.emplace(DrawCanvas(), DC, FPreviewFont.get(), TextColor);
    bool Done = false;
    // TextColor is passed beside the font, and the drawing below uses it. The font's own colour is
    // not read back, unlike in the cells and captions.
    DoCustomDrawPreview(Custom->Canvas(), R, Done, Custom->Font(), TextColor, BkColor, Text, Selected, Node);
    if (Done) return;
    Font = Custom->Font()->GetHandle();
    Custom->Canvas()->SetHandle(nullptr);
  }
  // PaintRows does not fill this area itself, so a handler that reports the preview as done has to
  // paint the background too.
  Fill(DC, R, Rgb(BkColor));
  TRect T = R;
  InflateRect(&T, -1, -1);
  T.left += FIndentDesc;
  HGDIOBJ Old = SelectObject(DC, Font);
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF OldText = SetTextColor(DC, Rgb(TextColor));
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T,
           DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  SetTextColor(DC, OldText);
  SetBkMode(DC, OldMode);
  SelectObject(DC, Old);
}
