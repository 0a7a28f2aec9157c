// Painting of the header band: the band's background, each cell in the header's style
// (button edges, plates or the XP-like cells) with its hot and pressed states, the
// column's image, caption, sort glyph and drop mark laid out by the column, and the
// owner and advanced drawing events.
#include <algorithm>

#include "classlib/ImageList.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"
#include "treeview/ThemeSrv.h"
#include "treeview/VxTrees_Internal.h"

namespace {

// An edge type and its border flags, in the form DrawEdge takes them. HeaderEdgeFor picks the pair
// and DrawHeader passes it on unchanged.
struct THeaderEdge {
  UINT Edge;
  UINT Flags;
};

// Normal, pressed and (for plates) hot edges per style; the right border is added to the
// normal and hot entries when the cell shows its divider.
THeaderEdge HeaderEdgeFor(TVxHeaderStyle Style, bool Pressed, bool Hot, bool ShowDivider) {
  // BF_RIGHT is the only bit the divider adds. Pressed entries ignore it because their BF_RECT
  // already covers all four sides.
  const UINT Divider = ShowDivider ? BF_RIGHT : 0;
  switch (Style) {
    case hsFlatButtons:
      if (Pressed) return {BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_ADJUST};
      return {BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST | Divider};
    case hsPlates:
      if (Pressed) return {BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_ADJUST};
      if (Hot) return {BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST | Divider};
      return {BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST | Divider};
    default:
      if (Pressed) return {EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST | BF_FLAT};
      return {EDGE_RAISED, BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_SOFT | BF_ADJUST | Divider};
  }
}

// Fills R with a brush that lives only for this call. FillRect leaves out the right and bottom
// edges, so cells that share a border coordinate don't overlap.
void FillHeaderArea(HDC DC, const TRect& R, COLORREF Color) {
  HBRUSH Brush = CreateSolidBrush(Color);
  RECT W = R;
  FillRect(DC, &W, Brush);
  DeleteObject(Brush);
}

// Draws one connected line through the points: the first only moves the pen, the later ones draw.
// LineTo doesn't paint its end pixel, so a caller that wants the last pixel must pass a point one
// beyond it.
void HeaderLine(HDC DC, COLORREF Color, std::initializer_list<TPoint> Points) {
  HPEN Pen = CreatePen(PS_SOLID, 1, Color);
  HGDIOBJ Old = SelectObject(DC, Pen);
  bool First = true;
  for (const TPoint& P : Points) {
    if (First)
      MoveToEx(DC, P.x, P.y, nullptr);
    else
      LineTo(DC, P.x, P.y);
    First = false;
  }
  // The old pen must go back first, since GDI doesn't delete a pen that is still selected in a
  // device context.
  SelectObject(DC, Old);
  DeleteObject(Pen);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cell layout.

void TVxTreeColumn::LayoutCell(HDC DC, const TRect& Client, bool ShowImage, bool ShowSortGlyph, TPoint& ImagePos,
                               TPoint& SortGlyphPos, TRect& CaptionRect) {
  // Works in three steps: place the parts by alignment in coordinates relative to Client, push
  // them inside the margins, then add Client's origin. A part that isn't shown has size 0, so the
  // same sums serve all combinations.
  TVxTreeColumns* Cols = Owner();
  TVxHeader* H = Cols ? Cols->Header() : nullptr;
  TCustomImageList* Images = H ? H->GetImages() : nullptr;
  const int32_t IW = ShowImage && Images ? Images->GetWidth() : 0, IH = ShowImage && Images ? Images->GetHeight() : 0;
  const int32_t GW = ShowSortGlyph && UtilityImages ? UtilityImages->GetWidth() : 0;
  const int32_t GH = ShowSortGlyph && UtilityImages ? UtilityImages->GetHeight() : 0;
  const bool HasCaption = !FText.empty();
  const bool HasImage = ShowImage && Images;
  int32_t TW = 0, TH = 0;
  if (HasCaption) {
    SIZE S{0, 0};
    GetTextExtentPoint32W(DC, FText.data(), static_cast<int>(FText.size()), &S);
    // The two extra pixels leave slack, so a caption that gets its full width is not shortened by
    // DrawCaption, which compares the bare text extent with the rectangle.
    TW = S.cx + 2;
    TH = S.cy;
  }
  // With nothing to place, the output arguments keep the caller's values; DrawHeader passes fields
  // of a freshly reset THeaderPaintInfo.
  if (!HasCaption && !HasImage && !ShowSortGlyph) return;
  const int32_t TextSpacing = HasCaption ? FSpacing : 0;
  const int32_t CW = Client.right - Client.left, CH = Client.bottom - Client.top;
  const bool RTL = IsRightToLeft();
  TAlignment Align = FAlignment;
  // Right-to-left columns mirror left and right alignment here, so the branches below test only
  // the effective side. The sort glyph's side still depends on RTL.
  if (RTL && Align != taCenter) Align = Align == taLeftJustify ? taRightJustify : taLeftJustify;
  // Stacked means the image is above or below the caption, so the two share the width instead of
  // following each other along it.
  const bool Stacked = HasImage && (FLayout == blGlyphTop || FLayout == blGlyphBottom);
  TPoint Img{0, 0}, Glyph{0, 0};
  int32_t CaptionLeft = 0, CaptionTop = 0;
  if (ShowSortGlyph) Glyph.y = (CH - GH) / 2;

  if (ShowSortGlyph && !HasImage && !HasCaption) {
    Glyph = TPoint{(CW - GW) / 2, (CH - GH) / 2};
  } else {
    // Vertically.
    if (!Stacked) {
      Img.y = (CH - IH) / 2;
      CaptionTop = (CH - TH) / 2;
    } else {
      // Centres image, gap and caption as one block. With CH 40, IH 16, spacing 4 and TH 13, Top
      // is (40 - 33) / 2 = 3, and an image on top puts the caption at 23.
      const int32_t Top = (CH - (IH + TextSpacing + TH)) / 2;
      if (FLayout == blGlyphTop) {
        Img.y = Top;
        CaptionTop = Top + IH + TextSpacing;
      } else {
        CaptionTop = Top;
        Img.y = Top + TH + TextSpacing;
      }
    }
    // Horizontally.
    if (Align == taLeftJustify) {
      // X runs rightwards as the next free position. With margin and spacing 4, an image 16 wide
      // on the left and TW 50, the image lands at 4, the caption at 24 and a left-to-right sort
      // glyph at 78.
      int32_t X = FMargin;
      if (ShowSortGlyph && RTL) {
        Glyph.x = X;
        X += GW + FSpacing;
      }
      if (!Stacked) {
        if (HasImage && FLayout == blGlyphLeft) {
          Img.x = X;
          X += IW + FSpacing;
        }
        CaptionLeft = X;
        X += TW + TextSpacing;
        if (HasImage && FLayout != blGlyphLeft) {
          Img.x = X;
          X += IW + FSpacing;
        }
      } else {
        CaptionLeft = X;
        // The image is centred in the cell but never starts left of X, which may already have
        // moved past a right-to-left sort glyph. X then advances by the wider of the two parts.
        Img.x = std::max(X, (CW - IW) / 2);
        X += std::max(TW + TextSpacing, IW + FSpacing);
      }
      if (ShowSortGlyph && !RTL) Glyph.x = X;
    } else if (Align == taCenter) {
      int32_t GroupLeft, GroupRight;
      if (!Stacked) {
        // The gap counts only when both parts exist, so a lone image or caption is centred
        // exactly. With CW 100, IW 16, gap 4 and TW 50, the group is 70 wide and spans 15 to 85.
        const int32_t Gap = HasImage && HasCaption ? TextSpacing : 0;
        const int32_t Group = IW + Gap + TW;
        GroupLeft = (CW - Group) / 2;
        GroupRight = GroupLeft + Group;
        if (FLayout == blGlyphRight) {
          CaptionLeft = GroupLeft;
          Img.x = GroupLeft + TW + Gap;
        } else {
          Img.x = GroupLeft;
          CaptionLeft = GroupLeft + IW + Gap;
        }
      } else {
        Img.x = (CW - IW) / 2;
        // The caption moves left by half the glyph's width to make some room for the glyph. The
        // group edges are then the outermost edges of image and caption, whichever is wider.
        CaptionLeft = (CW - TW) / 2 - (ShowSortGlyph ? GW / 2 : 0);
        GroupLeft = std::min(Img.x, CaptionLeft);
        GroupRight = std::max(Img.x + IW, CaptionLeft + TW);
      }
      // The glyph is attached outside the centred group, so it can land beyond the margin here;
      // the limits below pull it back.
      if (ShowSortGlyph) Glyph.x = RTL ? GroupLeft - FSpacing - GW : GroupRight + FSpacing;
    } else {
      // Mirror of the left-aligned case: X starts at the right margin and moves leftwards, so each
      // part subtracts its own width before it is placed.
      int32_t X = CW - FMargin;
      if (ShowSortGlyph && !RTL) {
        Glyph.x = X - GW;
        X = Glyph.x - FSpacing;
      }
      if (!Stacked) {
        if (HasImage && FLayout == blGlyphRight) {
          Img.x = X - IW;
          X = Img.x - FSpacing;
        }
        CaptionLeft = X - TW;
        X = CaptionLeft - TextSpacing;
        if (HasImage && FLayout != blGlyphRight) {
          Img.x = X - IW;
          X = Img.x - FSpacing;
        }
      } else {
        CaptionLeft = X - TW;
        Img.x = std::min((CW - IW) / 2, X - FSpacing - IW);
        X = std::min(CaptionLeft, Img.x) - FSpacing;
      }
      if (ShowSortGlyph && RTL) Glyph.x = X - GW;
    }
  }

  // Keep everything inside the margins; the caption gives way first.
  int32_t LeftLimit = FMargin, RightLimit = CW - FMargin;
  // The glyph is placed first and narrows the space for the rest. In the example at the
  // left-aligned case with CW 60 and a glyph 16 wide, the glyph moves from 78 to 40, RightLimit
  // becomes 36, and the caption keeps 24 to 36.
  if (ShowSortGlyph) {
    if (!RTL) {
      if (Glyph.x + GW > RightLimit) Glyph.x = RightLimit - GW;
      // The left limit is applied after the right one, so it wins when the cell is too narrow to
      // satisfy both. The image below follows the same order.
      Glyph.x = std::max(Glyph.x, LeftLimit);
      RightLimit = Glyph.x - FSpacing;
    } else {
      Glyph.x = std::max(Glyph.x, LeftLimit);
      LeftLimit = Glyph.x + GW + FSpacing;
    }
  }
  if (HasImage) {
    if (Img.x + IW > RightLimit) Img.x = RightLimit - IW;
    Img.x = std::max(Img.x, LeftLimit);
    // Only an image beside the caption takes width from it. A stacked image leaves both limits
    // alone.
    if (FLayout == blGlyphRight) RightLimit = Img.x - FSpacing;
    if (FLayout == blGlyphLeft) LeftLimit = Img.x + IW + FSpacing;
  }
  CaptionLeft = std::max(CaptionLeft, LeftLimit);
  // The right edge stops at RightLimit even if the text is wider; DrawCaption then shortens the
  // text to fit. In a very narrow cell the limit can lie left of CaptionLeft, which gives a
  // rectangle without positive width.
  CaptionRect = TRect{CaptionLeft, CaptionTop, std::min(CaptionLeft + TW, RightLimit), CaptionTop + TH};
  OffsetRect(&CaptionRect, Client.left, Client.top);
  ImagePos = TPoint{Img.x + Client.left, Img.y + Client.top};
  SortGlyphPos = TPoint{Glyph.x + Client.left, Glyph.y + Client.top};
}

// ---------------------------------------------------------------------------------------
// Cells.

void TVxTreeColumns::DrawCaption(HDC DC, const std::u16string& Caption, TRect Bounds, bool Enabled, bool Hot,
                                 UINT DrawFormat) {
  std::u16string Text = Caption;
  SIZE S{0, 0};
  GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &S);
  const int32_t Width = Bounds.right - Bounds.left;
  // Text that is too wide is shortened to the width, with the measured width of the three dots
  // passed along. The local copy keeps the column's own caption unchanged.
  if (S.cx > Width) {
    SIZE E{0, 0};
    GetTextExtentPoint32W(DC, u"...", 3, &E);
    Text = ShortenWideString(DC, Text, Width, E.cx, (DrawFormat & DT_RTLREADING) != 0);
  }
  // Transparent mode lets the cell background painted earlier show between the letters.
  SetBkMode(DC, TRANSPARENT);
  RECT R = Bounds;
  if (Enabled) {
    TBaseVxTree* T = FHeader ? FHeader->Treeview() : nullptr;
    // The hot colour needs a tree to ask for it; otherwise the header's font colour is used, or
    // the system text colour if there is no header either.
    const TColor Color = Hot && T  ? T->GetColors()->GetHeaderHotColor()
                         : FHeader ? FHeader->GetFont()->GetColor()
                                   : clWindowText;
    SetTextColor(DC, ColorToRGB(Color));
    DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &R, DrawFormat);
  } else {
    // A disabled caption looks engraved: a highlight copy one pixel down and right, then the
    // shadow copy over it. The order matters, because the second copy must cover the first where
    // they overlap.
    RECT Shifted = R;
    OffsetRect(&Shifted, 1, 1);
    SetTextColor(DC, ColorToRGB(clBtnHighlight));
    DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &Shifted, DrawFormat);
    SetTextColor(DC, ColorToRGB(clBtnShadow));
    DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &R, DrawFormat);
  }
}

void TVxTreeColumns::DrawXPCell(HDC DC, const TRect& B, bool Hot, bool Pressed, bool ShowDivider) {
  // Pressed takes precedence over hot, here and in the border choice below.
  const COLORREF Fill = Pressed ? RGB(222, 223, 216) : Hot ? RGB(250, 248, 243) : RGB(235, 234, 219);
  FillHeaderArea(DC, B, Fill);
  if (!Hot && !Pressed && ShowDivider) {
    HeaderLine(DC, RGB(199, 197, 178), {TPoint{B.right - 2, B.top + 3}, TPoint{B.right - 2, B.bottom - 5}});
    HeaderLine(DC, RGB(255, 255, 255), {TPoint{B.right - 1, B.top + 3}, TPoint{B.right - 1, B.bottom - 5}});
  }
  if (Pressed) {
    // The last point lies one pixel above the cell because LineTo leaves out its end; this way the
    // right side is painted up to B.top.
    HeaderLine(DC, RGB(165, 165, 151),
               {TPoint{B.left, B.top}, TPoint{B.left, B.bottom - 1}, TPoint{B.right - 1, B.bottom - 1},
                TPoint{B.right - 1, B.top - 1}});
    // This line ends at the excluded pixel B.right - 1, so it doesn't overwrite the right side
    // drawn just before. The next line does the same one pixel further in.
    HeaderLine(DC, RGB(193, 194, 184),
               {TPoint{B.left + 1, B.bottom - 2}, TPoint{B.left + 1, B.top}, TPoint{B.right - 1, B.top}});
    HeaderLine(DC, RGB(208, 209, 201),
               {TPoint{B.left + 2, B.bottom - 2}, TPoint{B.left + 2, B.top + 1}, TPoint{B.right - 1, B.top + 1}});
  } else if (Hot) {
    if (!UtilityImages) return;
    TCanvas C;
    C.SetHandle(DC);
    // This comes to B.bottom minus the image height. With a bottom of 20 and images 16 high, Y is
    // 4, so image rows 13 to 15 fall on cell rows 17 to 19.
    const int32_t Y = B.bottom - 3 - (UtilityImages->GetHeight() - 3);
    // The underline pieces are drawn in the bottom 3 rows of their 16 x 16 images.
    const int32_t PieceTop = Y;
    if (B.right - B.left > 32) {
      UtilityImages->Draw(&C, B.left, PieceTop, 6);
      // Middle pieces repeat while they end before the right edge, and the right piece then
      // overlaps the last one. For a cell from 0 to 100 they start at 16, 32, 48, 64 and 80, and
      // the right piece at 84.
      for (int32_t X = B.left + 16; X + 16 < B.right; X += 16) UtilityImages->Draw(&C, X, PieceTop, 7);
      UtilityImages->Draw(&C, B.right - 16, PieceTop, 8);
    } else {
      // Up to 32 pixels the two end pieces may overlap. The right one is drawn first, then the
      // left one clipped to the left half: in a cell 20 wide the right piece starts at 4 and the
      // left one shows only in columns 0 to 9.
      UtilityImages->Draw(&C, B.right - 16, PieceTop, 8);
      const int32_t Half = (B.right - B.left) / 2;
      const int Saved = SaveDC(DC);
      IntersectClipRect(DC, B.left, B.top, B.left + Half, B.bottom);
      UtilityImages->Draw(&C, B.left, PieceTop, 6);
      // Brings back the clipping the caller had before the half-cell clip.
      RestoreDC(DC, Saved);
    }
    // Detaches the caller's device context before the local canvas goes out of scope.
    C.SetHandle(nullptr);
  } else {
    // A three-step shade from the fill colour down to (203, 199, 184).
    HeaderLine(DC, RGB(224, 222, 207), {TPoint{B.left, B.bottom - 3}, TPoint{B.right, B.bottom - 3}});
    HeaderLine(DC, RGB(213, 210, 195), {TPoint{B.left, B.bottom - 2}, TPoint{B.right, B.bottom - 2}});
    HeaderLine(DC, RGB(203, 199, 184), {TPoint{B.left, B.bottom - 1}, TPoint{B.right, B.bottom - 1}});
  }
}

// ---------------------------------------------------------------------------------------
// The band.

void TVxTreeColumns::DrawHeader(HDC DC, const TRect& R, int32_t HorizontalOffset) {
  // Paints into a bitmap and copies only R to DC at the end, so the steps in between don't show on
  // screen. The band background comes first, then for each visible column its background, followed
  // by its contents under a clip region.
  TVxHeader* H = FHeader;
  TBaseVxTree* T = H ? H->Treeview() : nullptr;
  if (!H || R.right <= R.left || R.bottom <= R.top) return;
  const TRect& HR = H->HeaderRect();
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf32bit);
  // The bitmap reaches from the origin to the far corner of both rectangles, so header coordinates
  // can be used in it without translation.
  Bitmap.SetSize(std::max<int32_t>(HR.right, R.right), std::max<int32_t>(HR.bottom, R.bottom));
  TCanvas* Canvas = Bitmap.GetCanvas();
  Canvas->GetFont()->Assign(H->GetFont());
  Canvas->TextWidth("");  // puts the font into the device context
  HDC BDC = Canvas->GetHandle();

  const bool Designing = T && T->GetComponentState().Contains(csDesigning);
  const TVxHeaderOptions Options = H->GetOptions();
  // Advanced drawing needs both handlers, and it rules out plain owner drawing below. Neither runs
  // at design time. Both flags imply that T is not null, which the event calls further down rely
  // on.
  const bool Advanced =
      T && Options.Contains(hoOwnerDraw) && T->OnAdvancedHeaderDraw && T->OnHeaderDrawQueryElements && !Designing;
  const bool OwnerDraw = T && Options.Contains(hoOwnerDraw) && T->OnHeaderDraw && !Designing && !Advanced;
  const bool Themed = T && T->HasState(tsUseThemes);
  const TVxHeaderStyle Style = H->GetStyle();

  // Right-to-left with a vertical scroll bar: the scroll bar stands at the left.
  if (T && T->GetBiDiMode() != bdLeftToRight && T->HandleAllocated() &&
      T->GetClientHeight() < static_cast<int32_t>(T->GetRangeY()))
    HorizontalOffset += GetSystemMetrics(SM_CXVSCROLL);

  THeaderPaintInfo PaintInfo;
  PaintInfo.Canvas = Canvas;
  PaintInfo.CellRect = R;
  // Elements holds the parts the handler wants to draw itself. It stays 0 without advanced
  // drawing, so each test on it then falls through to the built-in painting.
  uint32_t Elements = 0;
  if (Advanced) T->FireOnHeaderDrawQueryElements(PaintInfo, Elements);
  if (Elements & peBackground) {
    T->FireOnAdvancedHeaderDraw(PaintInfo, peBackground);
  } else if (Themed) {
    ThemeServices()->DrawElement(BDC, TThemedElementDetails{teHeader, 3, 1}, R);
  } else if (Style == hsXPStyle) {
    // Uses the whole header rectangle when it has a width, so the band is shaded as one piece even
    // if R covers only part of it.
    DrawXPCell(BDC, HR.right > HR.left ? HR : R, false, false, false);
  } else {
    FillHeaderArea(BDC, R, ColorToRGB(H->GetBackground()));
  }

  // X follows the display order of the columns, not their index order. Hidden columns take no
  // width.
  int32_t X = R.left + HorizontalOffset;
  for (TColumnIndex Index : FPositionToIndex) {
    TVxTreeColumn* Column = Items(Index);
    if (!Column || !Column->GetOptions().Contains(coVisible)) continue;
    const TRect Cell{X, R.top, X + Column->GetWidth(), R.bottom};
    X = Cell.right;
    // X has already advanced, so skipped cells still push the later ones along. With R.left 0, an
    // offset of -150 and widths of 100, the first cell ends at -50 and is skipped, while the
    // second spans -50 to 50 and is drawn.
    if (Cell.right <= R.left) continue;
    if (Cell.left >= R.right) break;
    const TVxColumnOptions CO = Column->GetOptions();

    // Starts afresh for each column, so a drop mark, position or state from the previous one can't
    // carry over.
    PaintInfo = THeaderPaintInfo{};
    PaintInfo.Canvas = Canvas;
    PaintInfo.CellRect = Cell;
    PaintInfo.Hot = Index == FHoverIndex && Options.Contains(hoHotTrack) && CO.Contains(coEnabled);
    PaintInfo.Pressed = Index == FDownIndex;
    // The dragged column itself never gets a drop mark.
    if (CO.Contains(coShowDropMark) && Index == FDropTarget && Index != FDragIndex)
      PaintInfo.DropMark = FDropBefore ? dmkBefore : dmkAfter;
    PaintInfo.Enabled = CO.Contains(coEnabled) && (!T || T->GetEnabled());
    PaintInfo.ShowImage = Options.Contains(hoShowImages) && H->GetImages() && Column->GetImageIndex() >= 0;
    PaintInfo.ShowSortGlyph = Index == H->GetSortColumn() && Options.Contains(hoShowSortGlyphs);
    // Once the event is in use, it still applies only to columns in owner-draw style. Such a cell
    // gets no background or contents here beyond the band behind it.
    const bool OwnerDrawn = OwnerDraw && Column->GetStyle() == vsOwnerDraw;

    // Clears the answer given for the band or the previous column; otherwise its bits would
    // suppress parts of this cell.
    Elements = 0;
    if (!OwnerDrawn) {
      if (Advanced) {
        PaintInfo.Column = Column;
        T->FireOnHeaderDrawQueryElements(PaintInfo, Elements);
      }
      // Only a tree with a bevel leaves out the last cell's divider (the bevel is its
      // border); this tree draws no bevels, so every cell shows its divider.
      PaintInfo.ShowDivider = true;
      if (Elements & peBackground) {
        T->FireOnAdvancedHeaderDraw(PaintInfo, peBackground);
      } else if (Themed) {
        const int32_t State = PaintInfo.Pressed ? 3 : PaintInfo.Hot ? 2 : 1;
        ThemeServices()->DrawElement(BDC, TThemedElementDetails{teHeader, 1, State}, Cell);
      } else if (Style == hsXPStyle) {
        DrawXPCell(BDC, Cell, PaintInfo.Hot, PaintInfo.Pressed, PaintInfo.ShowDivider);
      } else {
        // A plate reacts to the mouse only if the column can also be clicked.
        const bool PlateHot = Style == hsPlates && PaintInfo.Hot && CO.Contains(coAllowClick) && CO.Contains(coEnabled);
        const THeaderEdge E = HeaderEdgeFor(Style, PaintInfo.Pressed, PlateHot, PaintInfo.ShowDivider);
        // DrawEdge shrinks the rectangle it is given because of BF_ADJUST, so it works on a copy
        // and Cell stays intact for the drop mark.
        RECT ER = Cell;
        DrawEdge(BDC, &ER, E.Edge, E.Flags);
      }
    }

    // From here on CellRect is only the part of the cell inside R, and the contents are laid out
    // within that part. A cell from -50 to 50 with R.left 0 becomes 0 to 50, then 2 to 48 after
    // the inset.
    PaintInfo.CellRect.left = std::max(PaintInfo.CellRect.left, R.left);
    PaintInfo.CellRect.right = std::min(PaintInfo.CellRect.right, R.right);
    HRGN Clip = CreateRectRgn(PaintInfo.CellRect.left, PaintInfo.CellRect.top, PaintInfo.CellRect.right,
                              PaintInfo.CellRect.bottom);
    // GDI keeps its own copy of the region, so this handle still has to be deleted at the end of
    // the loop body.
    SelectClipRgn(BDC, Clip);
    if (OwnerDrawn) {
      T->FireOnHeaderDraw(Canvas, Column, PaintInfo.CellRect, PaintInfo.Hot, PaintInfo.Pressed,
                          static_cast<TVxDropMarkMode>(PaintInfo.DropMark));
    } else {
      InflateRect(&PaintInfo.CellRect, -2, -2);
      UINT Format = DT_NOPREFIX;
      if (Column->IsRightToLeft()) Format |= DT_RTLREADING;
      Column->LayoutCell(BDC, PaintInfo.CellRect, PaintInfo.ShowImage, PaintInfo.ShowSortGlyph, PaintInfo.ImagePos,
                         PaintInfo.SortGlyphPos, PaintInfo.CaptionRect);
      // Moves the contents one pixel down and right so that they seem to sink with the button.
      // This happens before the advanced event, so the handler gets the shifted positions.
      if (PaintInfo.Pressed) {
        PaintInfo.ImagePos.x += 1;
        PaintInfo.ImagePos.y += 1;
        PaintInfo.SortGlyphPos.x += 1;
        PaintInfo.SortGlyphPos.y += 1;
        OffsetRect(&PaintInfo.CaptionRect, 1, 1);
      }
      // In a left-to-right cell too narrow for both, the image is left out and the sort glyph
      // stays. ShowImage already guarantees that the image list exists.
      if (!(Elements & peImage) && PaintInfo.ShowImage &&
          (!PaintInfo.ShowSortGlyph || Column->IsRightToLeft() ||
           PaintInfo.SortGlyphPos.x >= PaintInfo.ImagePos.x + H->GetImages()->GetWidth()))
        H->GetImages()->Draw(Canvas, PaintInfo.ImagePos.x, PaintInfo.ImagePos.y, Column->GetImageIndex(),
                             PaintInfo.Enabled);
      if (!(Elements & peText) && !Column->GetText().empty())
        DrawCaption(BDC, Column->GetText(), PaintInfo.CaptionRect, PaintInfo.Enabled,
                    PaintInfo.Hot && Options.Contains(hoHotTrack) && !Themed, Format);
      if (!(Elements & peSortGlyph) && PaintInfo.ShowSortGlyph && UtilityImages) {
        const bool Ascending = H->GetSortDirection() == sdAscending;
        const int32_t Glyph = Themed ? (Ascending ? 5 : 4) : (Ascending ? 3 : 2);
        UtilityImages->Draw(Canvas, PaintInfo.SortGlyphPos.x, PaintInfo.SortGlyphPos.y, Glyph);
      }
      if (!(Elements & peDropMark) && PaintInfo.DropMark != dmkNone && UtilityImages) {
        // Uses Cell, not the inset CellRect, so the mark sits at the cell's true edge; the clip
        // region still cuts off what lies outside R.
        const int32_t Y = (Cell.top + Cell.bottom - UtilityImages->GetHeight()) / 2;
        if (PaintInfo.DropMark == dmkBefore)
          UtilityImages->Draw(Canvas, Cell.left, Y, 0);
        else
          UtilityImages->Draw(Canvas, Cell.right - 16, Y, 1);
      }
      // The background is left out because its event was already fired before the contents. The
      // other claimed parts go to the handler in one call, after the built-in parts are painted.
      const uint32_t Claimed = Elements & (peDropMark | peImage | peSortGlyph | peText);
      if (Claimed) {
        // Saving the state undoes whatever the handler selects or sets in the device context, so
        // the next column starts with the header's font and settings.
        const int Saved = SaveDC(BDC);
        T->FireOnAdvancedHeaderDraw(PaintInfo, Claimed);
        RestoreDC(BDC, Saved);
      }
    }
    // Without this the next cell's background would be clipped to the current cell.
    SelectClipRgn(BDC, nullptr);
    DeleteObject(Clip);
  }

  BitBlt(DC, R.left, R.top, R.right - R.left, R.bottom - R.top, BDC, R.left, R.top, SRCCOPY);
}
