// Painting of the tree: rows are drawn one at a time into one reused row bitmap (its
// height changes only when a node's height differs) and copied to the target; per cell
// in a fixed order background, column colour, selection, focus rectangle, grid lines,
// tree lines, button, check image, state image, normal image and content.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "classlib/ImageList.h"
#include "platform/win32_imagelist.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Internal.h"

namespace {

// The shape of one indentation cell, one byte per level in the line image. The names say where
// lines run from the cell's centre. BuildLineImage and PaintTreeArea produce the centred shapes;
// ltLeft and ltLeftBottom arise only in DrawTreeLines, when it converts the image for band mode.
enum TVxLineType : uint8_t {
  ltNone,
  ltBottomRight,
  ltTopDown,
  ltTopDownRight,
  ltRight,
  ltTopRight,
  ltLeft,
  ltLeftBottom
};

// Dotted and solid rows of the 8 x 8 line brush (16-bit rows, as a monochrome bitmap).
const uint16_t DottedRows[8] = {0x0055, 0x00AA, 0x0055, 0x00AA, 0x0055, 0x00AA, 0x0055, 0x00AA};
// A monochrome pattern brush shows its 0 bits in the DC's text colour and its 1 bits in the
// background colour, so rows of zeros give an unbroken line in the colour set by LineColors.
const uint16_t SolidRows[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Every mode other than bdLeftToRight counts as right-to-left here, so the layout is mirrored for
// all of them.
bool IsRTL(TBiDiMode M) { return M != bdLeftToRight; }

// Centred text stays centred. PaintTreeArea applies this once per cell, so code that reads
// PI.Alignment later must not mirror it again.
TAlignment Mirrored(TAlignment A) {
  if (A == taLeftJustify) return taRightJustify;
  if (A == taRightJustify) return taLeftJustify;
  return A;
}

// Round half to even (the rounding of the button position).
int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

}  // namespace

// The helpers of PaintTreeArea (friend of the tree, so they reach its fields).
struct TVxTreePainter {
  // Not owned. A painter is a short-lived stack object that PaintTreeArea and DrawTreeLines each
  // create for their own call.
  TBaseVxTree* T;

  // Line image and select level of the first painted node.
  void BuildLineImage(PVxNode Node, std::vector<uint8_t>& LineImage, int32_t& SelectLevel) {
    // The image has one entry per indentation step, outermost first. For a node at level 2 with
    // the root shown Count is 3: entry 0 belongs to the top-level ancestor and entry 2 to the node
    // itself. Without the root it is 2, and the top-level ancestor has no entry.
    const bool ShowRoot = T->HasPaintOption(toShowRoot);
    const bool Lines = T->HasPaintOption(toShowTreeLines);
    int32_t Count = static_cast<int32_t>(T->NodeLevel(Node)) + (ShowRoot ? 1 : 0);
    LineImage.assign(std::max(Count, 0), ltNone);
    SelectLevel = 0;
    // Only selected ancestors are counted; PaintTreeArea adds the node itself when its row comes
    // up. Counting the node here too would leave the level one too high for the rest of the walk.
    for (PVxNode Run = Node->Parent; Run && Run != T->FRoot; Run = Run->Parent)
      if (Run->Has(nsSelected)) ++SelectLevel;
    // Even without tree lines the vector keeps its Count entries, because PaintTreeArea takes the
    // indentation depth from its size.
    if (!Lines || Count == 0) return;
    int32_t I = Count - 1;
    PVxNode Run = Node;
    // The node's own entry and the entries of its ancestors below the top level.
    if (Run->Parent != T->FRoot) {
      // The line runs on downwards only if another visible sibling follows; otherwise it ends at
      // the node's height.
      LineImage[I] = T->NextVisibleSiblingOf(Run) ? ltTopDownRight : ltTopRight;
      --I;
      Run = Run->Parent;
      // An ancestor's column only lets a line pass through to a later sibling of that ancestor.
      // For the last child of a top-level node that has a next sibling, with the root shown, the
      // result is ltTopDown in entry 0 and ltTopRight in entry 1.
      while (Run->Parent != T->FRoot && I >= 0) {
        LineImage[I] = T->NextVisibleSiblingOf(Run) ? ltTopDown : ltNone;
        --I;
        Run = Run->Parent;
      }
    }
    if (ShowRoot && I >= 0) {
      // Run is the top-level node of the path.
      if (Run == Node) {
        // A top-level node has no parent to connect to, so its line reaches up only if there is a
        // previous visible sibling. A single top-level node gets just the horizontal stub.
        const bool HasNext = T->NextVisibleSiblingOf(Run) != nullptr;
        const bool HasPrev = T->PreviousVisibleSiblingOf(Run) != nullptr;
        if (!HasNext && !HasPrev)
          LineImage[I] = ltRight;
        else if (!HasNext)
          LineImage[I] = ltTopRight;
        else if (!HasPrev)
          LineImage[I] = ltBottomRight;
        else
          LineImage[I] = ltTopDownRight;
      } else {
        LineImage[I] = T->NextVisibleSiblingOf(Run) ? ltTopDown : ltNone;
      }
    }
  }

  // VAlign becomes the row's centre line, measured from the top of the row: tree lines, button and
  // images are all centred on it. Node->Align is a pixel distance for naFromTop and naFromBottom,
  // and a percentage otherwise.
  void NodeVerticalAlignment(PVxNode Node, int32_t& VAlign, int32_t& ButtonY) {
    const int32_t H = Node->NodeHeight;
    const int32_t A = Node->Align;
    // The fallback of 9 equals the size that PrepareBitmaps gives the button bitmaps.
    const int32_t BH = T->FPlusBM ? T->FPlusBM->GetHeight() : 9;
    switch (T->FNodeAlignment) {
      case naFromBottom: VAlign = H - A; break;
      case naFromTop: VAlign = A; break;
      default: {
        // The percentage distributes only the space left over by the tallest reference element, so
        // an image stays inside the row at 0 and at 100. With a row of 18, an image height of 16
        // and Align 50, VAlign is 1 + 8 = 9, and a button 9 high starts at 9 - 4 = 5.
        TCustomImageList* IL = T->FImages ? T->FImages : T->FStateImages;
        if (IL)
          VAlign = MulDiv(H - IL->GetHeight(), A, 100) + IL->GetHeight() / 2;
        else if (T->HasPaintOption(toShowButtons))
          VAlign = MulDiv(H - BH, A, 100) + BH / 2;
        else
          VAlign = MulDiv(H, A, 100);
      }
    }
    ButtonY = VAlign - BH / 2;
  }

  // Both ends are inclusive and may come in either order, which lets right-to-left drawing pass a
  // Right smaller than Left. FillRect leaves out the right and bottom edges, hence the + 1: from 8
  // to 16 fills nine pixels.
  void HorzLine(TCanvas* C, int32_t Left, int32_t Y, int32_t Right) {
    RECT R{std::min(Left, Right), Y, std::max(Left, Right) + 1, Y + 1};
    ::FillRect(C->GetHandle(), &R, T->FDottedBrush);
  }
  // The vertical counterpart, again with inclusive ends in either order. DrawLineSegment relies on
  // the inclusive bottom to reach the row that a horizontal grid line has taken from the cell.
  void VertLine(TCanvas* C, int32_t Top, int32_t X, int32_t Bottom) {
    RECT R{X, std::min(Top, Bottom), X + 1, std::max(Top, Bottom) + 1};
    ::FillRect(C->GetHandle(), &R, T->FDottedBrush);
  }
  // Prepares the canvas so that the line brush shows Color on its 0 bits.
  void LineColors(TCanvas* C, TColor Color, const TPoint& BrushOrigin) {
    // Must run before HorzLine or VertLine, since a pattern brush takes its colours from the DC at
    // the time of the fill. The gaps of a dotted line get the tree's background colour; they are
    // not transparent.
    HDC DC = C->GetHandle();
    SetTextColor(DC, ColorToRGB(Color));
    SetBkColor(DC, ColorToRGB(T->GetColor()));
    // Each row is drawn from the top of the bitmap, so without a shifted origin the dot pattern
    // would restart at each row and break at rows of odd height.
    SetBrushOrgEx(DC, BrushOrigin.x, BrushOrigin.y, nullptr);
  }
  // A plain solid line (grid lines).
  void SolidLine(TCanvas* C, TColor Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    // The right and bottom bounds are exclusive, unlike in HorzLine and VertLine: a vertical line
    // one pixel wide needs X2 = X1 + 1.
    C->GetBrush()->SetColor(Color);
    C->FillRect(TRect{X1, Y1, X2, Y2});
  }

  // X is the left edge of the indentation cell in both reading directions. With an indent of 18
  // and X at 36, the vertical line stands at 45 and the horizontal one ends at 54, or at 36 when
  // reversed, because the content then lies on the left.
  void DrawLineSegment(TVxPaintInfo& PI, int32_t X, int32_t Y, int32_t H, int32_t VAlign, uint8_t Type, bool Reverse) {
    const int32_t Indent = static_cast<int32_t>(T->FIndent);
    const int32_t Mid = X + Indent / 2, Right = X + Indent, V = Y + VAlign, B = Y + H;
    TCanvas* C = PI.Canvas;
    auto Horizontal = [&] { HorzLine(C, Mid, V, Reverse ? X : Right); };
    switch (Type) {
      case ltBottomRight:
        VertLine(C, V, Mid, B);
        Horizontal();
        break;
      case ltTopDown: VertLine(C, Y, Mid, B); break;
      case ltTopDownRight:
        VertLine(C, Y, Mid, B);
        Horizontal();
        break;
      case ltRight: Horizontal(); break;
      case ltTopRight:
        VertLine(C, Y, Mid, V);
        Horizontal();
        break;
      // Band shapes run along the outer edge of the cell instead of its middle; that edge is the
      // right one when reversed.
      case ltLeft: VertLine(C, Y, Reverse ? Right : X, B); break;
      case ltLeftBottom:
        VertLine(C, Y, Reverse ? Right : X, B);
        HorzLine(C, X, B, Right);
        break;
      default: break;
    }
  }

  // Fills R with copies of the background picture. Origin is added to R's coordinates to find the
  // place in the pattern, so areas painted separately, such as two successive rows, continue the
  // same tiling.
  void TilePicture(TCanvas* C, const TRect& R, const TPoint& Origin) {
    TGraphic* G = T->FBackground ? T->FBackground->GetGraphic() : nullptr;
    if (!G || G->GetEmpty()) return;
    const int32_t PW = G->GetWidth(), PH = G->GetHeight();
    // The % operator keeps the sign of a negative value, so the divisor is added and the remainder
    // taken again: -5 with a picture width of 64 gives 59. The result is always a valid start
    // inside the picture.
    auto Phase = [](int64_t V, int32_t M) { return static_cast<int32_t>(((V % M) + M) % M); };
    int32_t Y = R.top;
    int32_t PY = Phase(int64_t(R.top) + Origin.y + T->FBackgroundOffsetY, PH);
    while (Y < R.bottom) {
      // The first strip may start inside the picture and the last may be cut off by R; between
      // them whole tiles follow, because PY returns to 0 after each strip. The inner loop does the
      // same horizontally.
      const int32_t HPart = std::min(PH - PY, R.bottom - Y);
      int32_t X = R.left;
      int32_t PX = Phase(int64_t(R.left) + Origin.x + T->FBackgroundOffsetX, PW);
      while (X < R.right) {
        const int32_t WPart = std::min(PW - PX, R.right - X);
        TBitmap* B = dynamic_cast<TBitmap*>(G);
        // Other kinds of graphic draw nothing, which is why PaintTreeArea turns tiling on only for
        // a TBitmap and fills with a colour otherwise.
        if (B) BitBlt(C->GetHandle(), X, Y, WPart, HPart, B->GetCanvas()->GetHandle(), PX, PY, SRCCOPY);
        X += WPart;
        PX = 0;
      }
      Y += HPart;
      PY = 0;
    }
  }

  // In popup mode the tree is painted as if it had the focus, with focused selection colours and a
  // focus rectangle.
  bool Focused() { return T->Focused() || T->HasPaintOption(toPopupMode); }

  // Puts the fill colour in the brush and the border colour in the pen, which DrawSelectionRect
  // then uses. When Draw comes back false both are left as they were, so the caller must not draw.
  void SelectionColors(TCanvas* C, PVxNode Node, bool& Draw) {
    TVxColors* Colors = T->FColors.get();
    Draw = true;
    // The drop target is tested before the selection, so its colours win on a selected node. An
    // unselected target gets them only for dmOnNode; for a drop above or below it PaintDropMark
    // can show the position instead.
    if (Node == T->FDropTargetNode) {
      if (T->FLastDropMode == dmOnNode || Node->Has(nsSelected)) {
        C->GetBrush()->SetColor(Colors->GetDropTargetColor());
        C->GetPen()->SetColor(Colors->GetDropTargetBorderColor());
      } else {
        Draw = false;
      }
    } else if (Node->Has(nsSelected)) {
      if (Focused()) {
        C->GetBrush()->SetColor(Colors->GetFocusedSelectionColor());
        C->GetPen()->SetColor(Colors->GetFocusedSelectionBorderColor());
      } else {
        C->GetBrush()->SetColor(Colors->GetUnfocusedSelectionColor());
        C->GetPen()->SetColor(Colors->GetUnfocusedSelectionBorderColor());
      }
    } else {
      Draw = false;
    }
  }

  // Expects brush and pen as SelectionColors left them. R is in tree coordinates, as the row
  // canvas has its window origin at BitmapLeft.
  void DrawSelectionRect(TCanvas* C, const TRect& R, int32_t BitmapLeft, int32_t BitmapWidth) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    if (T->HasPaintOption(toUseBlendedSelection) && MMXAvailable) {
      // Tint with the brush colour over the part of the rectangle inside the bitmap.
      TRect B{std::max(R.left, BitmapLeft), R.top, std::min(R.right, BitmapLeft + BitmapWidth), R.bottom};
      // A cell may be far wider than the visible part; limiting the loop to the bitmap saves
      // reading and writing pixels that are not there.
      if (B.right <= B.left) return;
      TCanvas* Cv = C;
      const uint32_t Color = ColorToRGB(Cv->GetBrush()->GetColor());
      for (int32_t Y = B.top; Y < B.bottom; ++Y)
        for (int32_t X = B.left; X < B.right; ++X) {
          // Each of the three channels is mixed separately. A channel of 255 tinted with 0 at a
          // blend factor of 128 becomes 255 * 127 / 255 = 127. A factor of 0 leaves the pixel
          // unchanged and 255 replaces it with the brush colour.
          const uint32_t P = ColorToRGB(Cv->GetPixel(X, Y));
          auto Mix = [&](int Shift) {
            const int32_t A = (P >> Shift) & 0xFF, Bc = (Color >> Shift) & 0xFF;
            return static_cast<uint32_t>((A * (255 - T->FSelectionBlendFactor) + Bc * T->FSelectionBlendFactor) / 255)
                   << Shift;
          };
          Cv->SetPixel(X, Y, static_cast<TColor>(Mix(0) | Mix(8) | Mix(16)));
        }
      return;
    }
    const int32_t Radius = static_cast<int32_t>(T->FSelectionCurveRadius);
    C->GetPen()->SetStyle(psSolid);
    if (Radius == 0) {
      C->Rectangle(R);
    } else {
      C->RoundRect(R.left, R.top, R.right, R.bottom, Radius, Radius);
    }
  }

  // The handler may choose the action and the colour. For an action other than eaColor or
  // eaDefault nothing is painted here, and since the bitmap is reused, what the handler did not
  // cover still shows the row painted before.
  void PaintRowBackground(TVxPaintInfo& PI, bool Tile, const TRect& RIn) {
    TColor ItemColor = T->GetColor();
    TItemEraseAction Action = eaDefault;
    T->FireOnBeforeItemErase(PI.Canvas, PI.Node, RIn, ItemColor, Action);
    TRect R = RIn;
    const TPoint Origin{static_cast<int32_t>(-T->FOffsetX), 0};
    TCanvas* C = PI.Canvas;
    if (Action == eaColor) {
      C->GetBrush()->SetColor(ItemColor);
      C->FillRect(R);
    } else if (Action == eaDefault) {
      if (Tile) {
        const int64_t Top = T->NodeTopAbsolute(PI.Node);
        // The row is drawn at y = 0 in its bitmap, so the node's absolute top is passed as the
        // origin to keep the pattern running from row to row.
        TilePicture(C, R, TPoint{Origin.x, static_cast<int32_t>(Top < 0 ? 0 : Top)});
      } else if ((PI.PaintOptions & ppSelection) && T->HasSelectionOption(toFullRowSelect) &&
                 PI.Node->Has(nsSelected)) {
        // The plain fill comes first because the rounded rectangle leaves its corners uncovered.
        C->GetBrush()->SetColor(T->GetColor());
        C->FillRect(R);
        TRect S = R;
        // Leaves the lowest pixel row free for the horizontal grid line.
        if (T->HasPaintOption(toShowHorzGridLines)) --S.bottom;
        bool Draw;
        SelectionColors(C, PI.Node, Draw);
        if (!PI.Node->Has(nsSelected) || PI.Node == T->FDropTargetNode) {
          // Selected row colours regardless of the drop state.
        }
        if (Focused()) {
          C->GetBrush()->SetColor(T->FColors->GetFocusedSelectionColor());
          C->GetPen()->SetColor(T->FColors->GetFocusedSelectionBorderColor());
        } else {
          C->GetBrush()->SetColor(T->FColors->GetUnfocusedSelectionColor());
          C->GetPen()->SetColor(T->FColors->GetUnfocusedSelectionBorderColor());
        }
        const int32_t Radius = static_cast<int32_t>(T->FSelectionCurveRadius);
        C->RoundRect(S.left, S.top, S.right, S.bottom, Radius, Radius);
      } else {
        C->GetBrush()->SetColor(T->GetColor());
        C->FillRect(R);
      }
    }
    T->FireOnAfterItemErase(C, PI.Node, R);
  }

  // Selection rectangle of a cell (narrowed to the content width unless grid extensions).
  TRect InnerRect(const TVxPaintInfo& PI) {
    // Relies on NodeWidth, ContentRect and the already mirrored Alignment in PI. Content at least
    // as wide as the rectangle keeps the full ContentRect. Centred, a width of 40 in a rectangle
    // from 10 to 110 gives 40 to 80.
    TRect R = PI.ContentRect;
    if (T->HasMiscOption(toGridExtensions)) return PI.CellRect;
    if (PI.NodeWidth < R.right - R.left) {
      switch (PI.Alignment) {
        case taLeftJustify: R.right = R.left + PI.NodeWidth; break;
        case taRightJustify: R.left = R.right - PI.NodeWidth; break;
        default: {
          const int32_t L = (R.left + R.right - PI.NodeWidth) / 2;
          R.left = L;
          R.right = L + PI.NodeWidth;
        }
      }
    }
    return R;
  }

  void PaintCellBackground(TVxPaintInfo& PI, int32_t BitmapLeft, int32_t BitmapWidth) {
    TCanvas* C = PI.Canvas;
    if (PI.PaintOptions & ppColumnColors) {
      // A missing column falls back to the tree's colour.
      TVxTreeColumn* Col = T->FHeader->GetColumns()->Items(PI.Column);
      C->GetBrush()->SetColor(Col ? Col->GetColor() : T->GetColor());
      C->FillRect(PI.CellRect);
    }
    // Fired after the column colour and before the selection, so what a handler paints lies over
    // the former and under the latter.
    T->FireOnBeforeCellPaint(C, PI.Node, PI.Column, PI.CellRect);
    // Without columns the single cell always counts as the focused column, so selection and focus
    // rectangle are not suppressed.
    const bool FocusedColumn = PI.Column == T->FFocusedColumn || !T->UsesColumns();
    if (!(FocusedColumn || T->HasSelectionOption(toFullRowSelect))) return;
    TRect InnerR = InnerRect(PI);
    if (PI.PaintOptions & ppSelection) {
      bool Draw;
      SelectionColors(C, PI.Node, Draw);
      if (Draw) {
        // Full-row selection gets here with something to draw only for the drop target, since
        // PaintRowBackground has coloured the other selected rows. The whole cell is then used, so
        // that the cells join up.
        const TRect R =
            (T->HasMiscOption(toGridExtensions) || T->HasSelectionOption(toFullRowSelect)) ? PI.CellRect : InnerR;
        // With full-row selection the row background already shows the selection.
        if (!(T->HasSelectionOption(toFullRowSelect) && PI.Node->Has(nsSelected) && PI.Node != T->FDropTargetNode))
          DrawSelectionRect(C, R, BitmapLeft, BitmapWidth);
      }
    }
    if ((PI.PaintOptions & ppFocusRect) && FocusedColumn && Focused() && PI.Node == T->FFocusedNode) {
      const TRect R = T->HasMiscOption(toGridExtensions) ? PI.CellRect : InnerR;
      HDC DC = C->GetHandle();
      // DrawFocusRect combines its dots with the pixels by XOR and depends on the DC's colours;
      // white on black makes the dots invert what is below them. The old colours are put back for
      // the drawing that follows.
      const COLORREF OldText = SetTextColor(DC, 0xFFFFFF), OldBk = SetBkColor(DC, 0);
      RECT FR = R;
      ::DrawFocusRect(DC, &FR);
      SetTextColor(DC, OldText);
      SetBkColor(DC, OldBk);
    }
  }
};

// ---------------------------------------------------------------------------------------
void TBaseVxTree::PrepareBitmaps(bool NeedButtons, bool NeedLines) {
  // Either part can be rebuilt alone and repeatedly, for instance to pick up a changed style:
  // existing bitmaps are redrawn and an existing brush is replaced. PaintTreeArea calls this on
  // demand when a bitmap or the brush does not exist yet.
  if (NeedButtons) {
    if (!FPlusBM) FPlusBM = std::make_unique<TBitmap>();
    if (!FMinusBM) FMinusBM = std::make_unique<TBitmap>();
    for (int Which = 0; Which < 2; ++Which) {
      TBitmap* B = Which == 0 ? FMinusBM.get() : FPlusBM.get();
      const bool Plus = Which == 1;
      B->SetPixelFormat(pf32bit);
      B->SetSize(9, 9);
      TCanvas* C = B->GetCanvas();
      // Fuchsia is the key colour that DrawExpandButton leaves out when copying, so whatever keeps
      // this fill lets the row show through.
      C->GetBrush()->SetColor(clFuchsia);
      C->FillRect(TRect{0, 0, 9, 9});
      // The plus bitmap belongs to collapsed nodes and points right; the minus bitmap belongs to
      // expanded ones and points down.
      if (FButtonStyle == bsTriangle) {
        C->GetBrush()->SetColor(clBlack);
        C->GetPen()->SetColor(clBlack);
        if (Plus)
          C->Polygon({TPoint{2, 0}, TPoint{6, 4}, TPoint{2, 8}});
        else
          C->Polygon({TPoint{0, 2}, TPoint{8, 2}, TPoint{4, 6}});
      } else if (FButtonFillMode == fmShaded) {
        // The image is loaded over the fill above, so its size need not be 9 by 9. Painting code
        // asks the bitmap for its width and height instead of assuming them.
        B->LoadFromResourceName(nullptr, Plus ? "VX_XPBUTTONPLUS" : "VX_XPBUTTONMINUS");
      } else {
        TColor Fill = GetColor();
        if (FButtonFillMode == fmWindowColor) Fill = clWindow;
        // Filling with the key colour leaves only the frame and the sign visible.
        if (FButtonFillMode == fmTransparent) Fill = clFuchsia;
        C->GetPen()->SetColor(FColors->GetTreeLineColor());
        C->GetBrush()->SetColor(Fill);
        C->Rectangle(0, 0, 9, 9);
        C->GetPen()->SetColor(GetFont()->GetColor());
        // LineTo does not draw its end point, so the stroke covers pixels 2 to 6 and is centred on
        // 4 in a width of 9. The vertical stroke of the plus follows the same rule.
        C->MoveTo(2, 4);
        C->LineTo(7, 4);
        if (Plus) {
          C->MoveTo(4, 2);
          C->LineTo(4, 7);
        }
      }
    }
  }
  if (NeedLines) {
    // The tree owns the brush, so the old GDI object must be released before the handle is
    // overwritten.
    if (FDottedBrush) DeleteObject(FDottedBrush);
    FDottedBrush = nullptr;
    const void* Bits = FLineStyle == lsSolid ? SolidRows : DottedRows;
    // A custom style starts from the dotted rows, which therefore remain in use if the handler
    // supplies no other pattern. A supplied one needs eight 16-bit rows, as CreateBitmap expects
    // rows aligned to words.
    if (FLineStyle == lsCustomStyle) FireOnGetLineStyle(Bits);
    HBITMAP PatternBitmap = CreateBitmap(8, 8, 1, 1, Bits);
    FDottedBrush = CreatePatternBrush(PatternBitmap);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(PatternBitmap);
  }
}

// Every cell spans just its own column here: the next cell is simply the next visible column.
// Without columns InvalidColumn is returned, which ends the cell loop in PaintTreeArea.
void TBaseVxTree::AdjustCellSpan(TVxPaintInfo& PaintInfo, TColumnIndex& NextColumn) {
  NextColumn = UsesColumns() ? FHeader->GetColumns()->GetNextVisibleColumn(PaintInfo.Column) : InvalidColumn;
}

// An index of -1 means no image and stands unless the event sets another. PaintTreeArea then
// reserves no room for the image, so the content moves up to the edge.
int32_t TBaseVxTree::QueryImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted) {
  Ghosted = false;
  int32_t Index = -1;
  FireOnGetImageIndex(Node, Kind, Column, Ghosted, Index);
  return Index;
}

// The images come in groups of four in the order normal, hot, pressed, disabled: radio buttons
// from 1 and 5, check boxes from 9, 13 and 17, buttons from 21. A checked, enabled check box under
// the mouse gives 14. The result is -1 for a null node or one without a check type.
int32_t TBaseVxTree::CheckImageIndex(PVxNode Node) {
  if (!Node || Node->CheckType == chtNone) return -1;
  const bool Enabled = !Node->Has(nsDisabled) && GetEnabled();
  const bool Hot = Node == FCurrentHotNode;
  const TCheckState S = static_cast<TCheckState>(Node->CheckState);
  const bool Pressed = S == chsUncheckedPressed || S == chsCheckedPressed || S == chsMixedPressed;
  // Disabled wins over pressed, and pressed over hot, so a disabled node never shows a reaction to
  // the mouse.
  auto Pick = [&](int32_t Disabled, int32_t Normal, int32_t HotI, int32_t PressedI) {
    if (!Enabled) return Disabled;
    if (Pressed) return PressedI;
    return Hot ? HotI : Normal;
  };
  auto CheckBox = [&]() {
    switch (S) {
      case chsUnchecked:
      case chsUncheckedPressed: return Pick(12, 9, 10, 11);
      case chsChecked:
      case chsCheckedPressed: return Pick(16, 13, 14, 15);
      // The remaining states, mixed and mixed pressed, share this group. Radio buttons and buttons
      // borrow it too, as they have no mixed images of their own.
      default: return Pick(20, 17, 18, 19);
    }
  };
  switch (static_cast<TCheckType>(Node->CheckType)) {
    case chtTriStateCheckBox:
    case chtCheckBox: return CheckBox();
    case chtRadioButton:
      switch (S) {
        case chsUnchecked:
        case chsUncheckedPressed: return Pick(4, 1, 2, 3);
        case chsChecked:
        case chsCheckedPressed: return Pick(8, 5, 6, 7);
        default: return CheckBox();
      }
    case chtButton:
      if (S == chsMixed || S == chsMixedPressed) return CheckBox();
      return Pick(24, 21, 22, 23);
    default: return -1;
  }
}

// Position and image list were fixed by PaintTreeArea when it laid out the cell; an index of -1
// means that no room was reserved and nothing is drawn.
void TBaseVxTree::DrawCheckImage(TVxPaintInfo& PaintInfo) {
  const TVxCellImage& I = PaintInfo.Images[ciCheck];
  if (I.Index < 0 || !I.Images) return;
  I.Images->Draw(PaintInfo.Canvas, I.X, I.Y, I.Index, dsTransparent, itImage, true);
}

void TBaseVxTree::DrawNodeImage(TVxPaintInfo& PaintInfo, TVxImageKind Which, bool DoOverlay, TCustomImageList* Images) {
  // Every kind except ikState uses the normal slot, including the selected image, which
  // PaintTreeArea stores there as well.
  const int Slot = Which == ikState ? ciState : ciNormal;
  const TVxCellImage& I = PaintInfo.Images[Slot];
  if (!Images || I.Index < 0) return;
  PVxNode Node = PaintInfo.Node;
  bool Ghosted = false;
  // The overlay is queried only on request. The ghosted flag it returns is not used: the flag
  // stored with the main image decides for both.
  const int32_t Overlay = DoOverlay ? QueryImageIndex(Node, ikOverlay, PaintInfo.Column, Ghosted) : -1;
  const bool Enabled = !Node->Has(nsDisabled) && GetEnabled();
  if (!Enabled) {
    Images->Draw(PaintInfo.Canvas, I.X, I.Y, I.Index, false);
    if (Overlay >= 0) Images->DrawOverlay(PaintInfo.Canvas, I.X, I.Y, I.Index, Overlay, false);
    PaintInfo.Canvas->GetFont()->SetColor(GetFont()->GetColor());
    return;
  }
  // Ghosted images, the images of cut nodes and (where the selection does not already
  // mark the whole row) of selected nodes show half blended.
  const bool Cut = Node->Has(nsCutOrCopy) && HasState(tsCutPending);
  // This asks the tree itself, so unlike the painter's Focused it does not count popup mode.
  const bool Active = Focused() || HasPaintOption(toGhostedIfUnfocused);
  const bool SelectedImage =
      Node->Has(nsSelected) && !HasSelectionOption(toFullRowSelect) && !HasMiscOption(toGridExtensions);
  UINT Style = ILD_TRANSPARENT;
  COLORREF BlendColor = CLR_NONE;
  // A selected image that is not ghosted is blended with CLR_DEFAULT, the system highlight colour.
  // All others, including ghosted images of selected nodes, are blended with the tree's background
  // and so look faded.
  if (Active && HasPaintOption(toUseBlendedImages) && (I.Ghosted || SelectedImage || Cut)) {
    Style |= ILD_BLEND50;
    BlendColor = Node->Has(nsSelected) && !I.Ghosted ? CLR_DEFAULT : ColorToRGB(GetColor());
  }
  if (Images->GetImageType() == itMask) Style |= ILD_MASK;
  const TColor Back = Images->GetBkColor();
  // clNone and clDefault are markers rather than colours and must be translated to their image
  // list counterparts before ColorToRGB could see them.
  const COLORREF BackRef = Back == clNone ? CLR_NONE : Back == clDefault ? CLR_DEFAULT : ColorToRGB(Back);
  HDC DC = PaintInfo.Canvas->GetHandle();
  ImageList_DrawEx(Images->GetHandle(), I.Index, DC, I.X, I.Y, 0, 0, BackRef, BlendColor, Style);
  if (Overlay >= 0)
    ImageList_DrawEx(Images->GetHandle(), Overlay, DC, I.X, I.Y, 0, 0, CLR_NONE, BlendColor,
                     ILD_TRANSPARENT | (Style & ILD_BLEND50));
}

// ButtonX is a distance from the leading edge. In a right-to-left cell from 0 to 200, a button 9
// wide with ButtonX 4 starts at 187 and leaves 4 pixels on its right.
void TBaseVxTree::DrawExpandButton(TCanvas* Canvas, PVxNode Node, const TRect& R, int32_t ButtonX, int32_t ButtonY,
                                   TBiDiMode BidiMode) {
  TBitmap* B = Node->Has(nsExpanded) ? FMinusBM.get() : FPlusBM.get();
  if (!B) return;
  const int32_t X = IsRTL(BidiMode) ? R.right - ButtonX - B->GetWidth() : R.left + ButtonX;
  TransparentBlt(Canvas->GetHandle(), X, R.top + ButtonY, B->GetWidth(), B->GetHeight(), B->GetCanvas()->GetHandle(), 0,
                 0, B->GetWidth(), B->GetHeight(), ColorToRGB(clFuchsia));
}

// Draws one shape per indentation step, starting at the leading edge of the cell and moving
// inwards. The caller passes IndentSize separately because the line image can be longer than the
// current depth.
void TBaseVxTree::DrawTreeLines(TVxPaintInfo& PaintInfo, int32_t VAlignment, int32_t IndentSize,
                                const std::vector<uint8_t>& LineImage) {
  TVxTreePainter P{this};
  const bool Reverse = IsRTL(PaintInfo.BidiMode);
  const int32_t Indent = static_cast<int32_t>(FIndent);
  int32_t X = Reverse ? PaintInfo.CellRect.right - Indent : PaintInfo.CellRect.left;
  const int32_t Step = Reverse ? -Indent : Indent;
  const int32_t H = PaintInfo.CellRect.bottom - PaintInfo.CellRect.top;
  if (FLineMode == lmNormal) {
    P.LineColors(PaintInfo.Canvas, FColors->GetTreeLineColor(), PaintInfo.BrushOrigin);
    for (int32_t I = 0; I < IndentSize && I < static_cast<int32_t>(LineImage.size()); ++I, X += Step)
      P.DrawLineSegment(PaintInfo, X, PaintInfo.CellRect.top, H, VAlignment, LineImage[I], Reverse);
    return;
  }
  if (!(PaintInfo.PaintOptions & ppGridLines)) return;
  // Bands: convert from the last entry to the first.
  std::vector<uint8_t> Conv(LineImage.begin(), LineImage.begin() + std::min<size_t>(IndentSize, LineImage.size()));
  // In band mode an expanded node gets only side edges. Its band stays open at the bottom, as its
  // children continue it.
  const bool Expanded = PaintInfo.Node->Has(nsExpanded);
  // The walk runs backwards because an entry may take over the converted value of the entry after
  // it, while the decision itself looks at the unconverted LineImage.
  for (int32_t I = static_cast<int32_t>(Conv.size()) - 1; I >= 0; --I) {
    if (Expanded) {
      Conv[I] = ltLeft;
      continue;
    }
    switch (Conv[I]) {
      case ltNone:
      case ltTopDown: {
        // An outer band goes on if the inner entry has a later sibling and closes with it
        // otherwise. For a collapsed node, ltTopDown followed by ltTopDownRight becomes ltLeft and
        // ltLeftBottom; followed by ltTopRight, both become ltLeftBottom, so the parent's band
        // ends with its last child.
        const bool HasNext = I + 1 < static_cast<int32_t>(Conv.size());
        const uint8_t Next = HasNext ? LineImage[I + 1] : uint8_t(ltNone);
        if (HasNext && Next != ltNone && Next != ltTopRight)
          Conv[I] = ltLeft;
        else
          Conv[I] = HasNext ? Conv[I + 1] : uint8_t(ltNone);
        break;
      }
      case ltBottomRight:
      case ltTopDownRight:
      case ltRight:
      case ltTopRight: Conv[I] = ltLeftBottom; break;
      default: Conv[I] = ltNone; break;
    }
  }
  // The height is reduced by one below because the bottom edge of a band is drawn at the inclusive
  // end, which must still lie inside the cell.
  P.LineColors(PaintInfo.Canvas, FColors->GetGridLineColor(), PaintInfo.BrushOrigin);
  for (size_t I = 0; I < Conv.size(); ++I, X += Step)
    P.DrawLineSegment(PaintInfo, X, PaintInfo.CellRect.top, H - 1, VAlignment, Conv[I], Reverse);
}

// Marks only positions between nodes; a drop on the node is shown by the colours from
// SelectionColors. The mark is a thin bar at the upper or lower edge whose ends taper towards the
// inside of the row.
void TBaseVxTree::PaintDropMark(TCanvas* Canvas, PVxNode Node, const TRect& R) {
  if (FLastDropMode != dmAbove && FLastDropMode != dmBelow) return;
  const TColor OldBrush = Canvas->GetBrush()->GetColor();
  const TPenStyle OldPen = Canvas->GetPen()->GetStyle();
  // Without an outline only the filled shape appears. Pen style and brush colour are restored at
  // the end, because the same canvas goes on to paint the following rows.
  Canvas->GetPen()->SetStyle(psClear);
  Canvas->GetBrush()->SetColor(FColors->GetDropMarkColor());
  if (FLastDropMode == dmAbove)
    Canvas->Polygon({TPoint{R.left + 2, R.top}, TPoint{R.right - 2, R.top}, TPoint{R.right - 2, R.top + 6},
                     TPoint{R.right - 6, R.top + 2}, TPoint{R.left + 6, R.top + 2}, TPoint{R.left + 2, R.top + 6}});
  else
    Canvas->Polygon({TPoint{R.left + 2, R.bottom - 1}, TPoint{R.right - 2, R.bottom - 1},
                     TPoint{R.right - 2, R.bottom - 8}, TPoint{R.right - 7, R.bottom - 3},
                     TPoint{R.left + 7, R.bottom - 3}, TPoint{R.left + 2, R.bottom - 8}});
  Canvas->GetPen()->SetStyle(OldPen);
  Canvas->GetBrush()->SetColor(OldBrush);
}

// Paints nothing at this level. PaintTreeArea calls it after background, lines and images, with
// ContentRect reduced to the space they left, and skips it for the cell being edited.
void TBaseVxTree::PaintNodeContent(TVxPaintInfo& PaintInfo) {}

// Called once per row and once for the area below, each time with the whole band in that bitmap's
// vertical coordinates. XOffset is the tree x at the left edge of the bitmap.
void TBaseVxTree::PaintRubberBand(TCanvas* Canvas, int32_t XOffset, const TRect& Rect, const TRect& SelectionRect) {
  // Dragging up or to the left gives a rectangle with swapped edges; the intersection below needs
  // them in order.
  const TRect Sel = NormalizeRect(SelectionRect);
  HDC DC = Canvas->GetHandle();
  if ((FDrawSelectionMode == smBlendedRectangle || HasState(tsUseThemes)) && MMXAvailable) {
    TRect Part;
    Part.left = std::max(Sel.left, Rect.left);
    Part.top = std::max(Sel.top, Rect.top);
    Part.right = std::min(Sel.right, Rect.right);
    Part.bottom = std::min(Sel.bottom, Rect.bottom);
    if (Part.right > Part.left && Part.bottom > Part.top) {
      // The blend addresses bitmap pixels and knows nothing of the DC's window origin, so the
      // offset is taken off by hand. The frame is drawn through GDI, which applies the origin
      // itself, and therefore uses Sel unshifted.
      Part.left -= XOffset;
      Part.right -= XOffset;
      // GDI may still hold back drawing calls; they must be finished before the pixels are
      // blended.
      GdiFlush();
      // The tint colour goes in pixel order (blue in the lowest byte).
      const COLORREF Tint = ColorToRGB(FColors->GetSelectionRectangleBlendColor());
      BlendBitmaps(nullptr, DC, Part, TPoint{0, 0}, 3, FSelectionBlendFactor,
                   static_cast<int32_t>((GetRValue(Tint) << 16) | (GetGValue(Tint) << 8) | GetBValue(Tint)));
    }
    // The frame uses the full rectangle, not the clipped part. Edges outside this bitmap are cut
    // off, so a row in the middle shows just the sides and no line between rows.
    HBRUSH Brush = CreateSolidBrush(ColorToRGB(FColors->GetSelectionRectangleBorderColor()));
    RECT Frame = Sel;
    FrameRect(DC, &Frame, Brush);
    DeleteObject(Brush);
  } else {
    const COLORREF OldText = SetTextColor(DC, 0xFFFFFF), OldBk = SetBkColor(DC, 0);
    RECT Frame = Sel;
    ::DrawFocusRect(DC, &Frame);
    SetTextColor(DC, OldText);
    SetBkColor(DC, OldBk);
  }
}

// An empty update rectangle means that the whole client area is painted.
void TBaseVxTree::PaintClientArea() {
  TRect Update = FUpdateRect;
  if (Update.right <= Update.left || Update.bottom <= Update.top) Update = GetClientRect();
  TRect Window = Update;
  // Turns client coordinates into tree coordinates: with FOffsetY at -100, client row 0 is tree
  // row 100.
  OffsetRect(&Window, static_cast<int>(-FOffsetX), static_cast<int>(-FOffsetY));
  PaintTreeArea(Canvas(), Window, TPoint{Update.left, Update.top}, DefaultPaintPasses);
  // Clearing the rectangle makes the next call paint everything unless a new area is set before
  // it.
  FUpdateRect = TRect{0, 0, 0, 0};
}

// Measures the widest node among those that fit the tree's height, starting at the top node. The
// sum must match the layout in PaintTreeArea: the same indentation, and 2 pixels after each image.
// An empty tree yields just the two margins.
int32_t TBaseVxTree::VisibleContentWidth() {
  int32_t Result = 0;
  int64_t Sum = 0;
  for (PVxNode Run = GetTopNode(); Run && Sum <= GetHeight(); Run = NextVisibleNode(Run)) {
    int32_t W = static_cast<int32_t>((NodeLevel(Run) + (HasPaintOption(toShowRoot) ? 1 : 0)) * FIndent);
    if (FStateImages) W += FStateImages->GetWidth() + 2;
    if (FImages) W += FImages->GetWidth() + 2;
    if (Run->CheckType != chtNone && HasMiscOption(toCheckSupport) && FCheckImages) W += FCheckImages->GetWidth() + 2;
    W += NodeWidth(Run, NoColumn, Canvas());
    Result = std::max(Result, W);
    Sum += Run->NodeHeight;
  }
  return Result + 2 * FMargin;
}

// Window is the part to paint in tree coordinates; Target is where its upper left corner goes on
// TargetCanvas. Rows are painted from the first node touching Window downwards, carrying the line
// image, indentation, button position and selection level from node to node. Whatever remains
// below the last row is filled at the end.
void TBaseVxTree::PaintTreeArea(TCanvas* TargetCanvas, const TRect& Window, const TPoint& Target,
                                uint32_t PaintOptions) {
  if (Window.right <= Window.left || Window.bottom <= Window.top) return;
  TStateScope Painting(this, tsPainting);
  FireOnBeforePaint(TargetCanvas);
  // The code below uses the plus bitmap and the line brush without further checks, so both must
  // exist from here on.
  if (!FPlusBM) PrepareBitmaps(true, false);
  if (!FDottedBrush) PrepareBitmaps(false, true);
  TVxTreePainter P{this};

  TBitmap Row;
  Row.SetPixelFormat(pf32bit);
  Row.SetSize(Window.right - Window.left, 0);
  TCanvas* RC = Row.GetCanvas();
  RC->Lock();
  TVxPaintInfo PI;
  PI.Canvas = RC;

  TGraphic* BackPic = FBackground ? FBackground->GetGraphic() : nullptr;
  // All conditions of TilePicture are checked up front, because a tiled area gets no colour fill
  // underneath.
  const bool Tile = HasPaintOption(toShowBackground) && (PaintOptions & ppBackground) && BackPic &&
                    dynamic_cast<TBitmap*>(BackPic) && !BackPic->GetEmpty();
  const bool ShowCheck = FCheckImages && HasMiscOption(toCheckSupport);
  const bool ShowState = FStateImages != nullptr;
  const bool ShowImages = FImages != nullptr;
  const bool Columns = UsesColumns();
  TVxTreeColumns* Cols = FHeader->GetColumns();
  // PaintOptions is a local copy; clearing bits here affects this call alone.
  if (HasPaintOption(toAlwaysHideSelection) || (HasPaintOption(toHideSelection) && !Focused()))
    PaintOptions &= ~uint32_t(ppSelection);
  if (HasPaintOption(toHideFocusRect)) PaintOptions &= ~uint32_t(ppFocusRect);
  const TColumnIndex Main = MainColumn();
  TRect Band = NormalizeRect(FNewSelRect);
  // A band without width or height is not drawn, so a mere click leaves no mark.
  const bool DrawBand = IsRubberBandSelecting() && Band.right > Band.left && Band.bottom > Band.top;

  int64_t NodeTop = 0;
  // The first node may begin above Window. With rows of 20 and Window.top at 50, NodeTop is 40 and
  // the first row is copied to 10 pixels above Target.y.
  PVxNode Node = NodeAtPosition(0, Window.top, false, &NodeTop);
  // From here on the band is kept relative to the top of the current row and moves up by the row
  // height with each step.
  OffsetRect(&Band, 0, static_cast<int32_t>(-NodeTop));
  TRect TargetRect{Target.x, static_cast<int32_t>(Target.y + NodeTop - Window.top), 0, 0};
  TargetRect.right = TargetRect.left + (Window.right - Window.left);
  const int32_t TargetBottom = Window.bottom + Target.y - Window.top;
  const int32_t BitmapWidth = Window.right - Window.left;
  const int32_t BitmapLeft = Window.left;
  int64_t Y = NodeTop;

  if (Node) {
    std::vector<uint8_t> LineImage;
    int32_t SelectLevel = 0;
    P.BuildLineImage(Node, LineImage, SelectLevel);
    int32_t IndentSize = static_cast<int32_t>(LineImage.size());
    const int32_t BW = FPlusBM->GetWidth();
    // Centres the button in the innermost indentation step. With two steps of 18 and a button 9
    // wide this is 36 + 4 - 18 = 22, as 4.5 rounds to the even 4.
    int32_t ButtonX = IndentSize * static_cast<int32_t>(FIndent) + RoundEven((double(FIndent) - BW) / 2) -
                      static_cast<int32_t>(FIndent);
    while (Node) {
      // Initialization comes first, since it can change the flags, and measuring comes before the
      // height is read. Bitmap size and alignment depend on that height.
      if (!Node->Has(nsInitialized)) InitializeNode(Node);
      if (Node->Has(nsSelected)) ++SelectLevel;
      MeasureItemHeight(RC, Node);
      const int32_t H = Node->NodeHeight;
      PI.BrushOrigin = TPoint{Window.left & 1, static_cast<int32_t>(Y & 1)};
      // With ppSelectedOnly a row is painted only if the node or one of its ancestors is selected.
      // Skipped rows still advance the target, so the painted ones keep their places.
      if (!(PaintOptions & ppSelectedOnly) || SelectLevel > 0) {
        if (Row.GetHeight() != H) {
          Row.SetHeight(0);
          Row.SetHeight(H);
        }
        // Lets all row painting use tree x coordinates although the bitmap starts at Window.left.
        // It is set again for each row because it is reset before the copy.
        SetWindowOrgEx(RC->GetHandle(), Window.left, 0, nullptr);
        PI.Node = Node;
        int32_t VAlign, ButtonY;
        P.NodeVerticalAlignment(Node, VAlign, ButtonY);
        const TRect ItemRect{0, 0, static_cast<int32_t>(std::max<int64_t>(GetClientWidth(), FRangeX)), H};
        // A handler that returns true has painted the row itself. Background and cells are
        // skipped, but the after-paint event, drop mark, selection band and copy still follow.
        if (!FireOnBeforeItemPaint(RC, Node, ItemRect)) {
          PI.PaintOptions = PaintOptions;
          P.PaintRowBackground(PI, Tile, TRect{Window.left, 0, Window.right, H});
          PI.CellRect = TRect{0, 0, ItemRect.right, H};
          TColumnIndex Column = NoColumn;
          if (Columns) {
            Column = Cols->GetFirstVisibleColumn();
            int32_t L, R;
            Cols->GetColumnBounds(Column, L, R);
            PI.CellRect.left = L;
            PI.CellRect.right = R;
          }
          while (true) {
            TColumnIndex NextColumn = InvalidColumn;
            PI.Column = Column;
            TVxTreeColumn* Col = Columns ? Cols->Items(Column) : nullptr;
            PI.BidiMode = Col ? Col->GetBiDiMode() : FBiDiMode;
            PI.Alignment = Col ? Col->GetAlignment() : FAlignment;
            PI.Position = Col ? Col->GetPosition() : 0;
            if (IsRTL(PI.BidiMode)) PI.Alignment = Mirrored(PI.Alignment);
            // Starts again from the full options for each cell, since bits are removed below for
            // single cells.
            PI.PaintOptions = PaintOptions;
            const bool Editing = HasState(tsEditorActive) && Node == FFocusedNode && Column == FEditColumn;
            if (Editing) PI.PaintOptions &= ~uint32_t(ppSelection);
            // The column colour would cover a full-row selection already painted by
            // PaintRowBackground, so it is dropped there, as well as for columns that take the
            // parent's colour.
            if (!Columns ||
                (Node->Has(nsSelected) && HasSelectionOption(toFullRowSelect) && (PaintOptions & ppSelection)) ||
                (Col && Col->GetOptions().Contains(coParentColor)))
              PI.PaintOptions &= ~uint32_t(ppColumnColors);
            const bool IsMain = Column == Main;
            const bool Skip =
                (Col && !Col->GetOptions().Contains(coVisible)) || ((PaintOptions & ppMainColumnOnly) && !IsMain);
            if (Skip) {
              NextColumn = Cols->GetNextVisibleColumn(Column);
            } else {
              AdjustCellSpan(PI, NextColumn);
              // Cells wholly to the left of the window are not drawn, but the loop still steps
              // through them to reach the visible ones.
              if (PI.CellRect.right > Window.left) {
                const bool RTL = IsRTL(PI.BidiMode);
                PI.NodeWidth = NodeWidth(Node, Column, RC);
                PI.ContentRect = PI.CellRect;
                if (RTL)
                  PI.ContentRect.right -= FMargin;
                else
                  PI.ContentRect.left += FMargin;
                // PI is reused for all cells, so images of the previous cell must be cleared.
                for (auto& I : PI.Images) I = TVxCellImage{};
                // Places an image at the leading edge of the remaining space and takes its width
                // plus 2 off. A 16-pixel image at left 4 moves the content to 22. The order of the
                // calls is therefore the order on screen: check, state, normal.
                auto Place = [&](TVxCellImage& I, TCustomImageList* IL) {
                  I.Images = IL;
                  I.X = RTL ? PI.ContentRect.right - IL->GetWidth() : PI.ContentRect.left;
                  I.Y = PI.ContentRect.top + VAlign - IL->GetHeight() / 2;
                  if (RTL)
                    PI.ContentRect.right -= IL->GetWidth() + 2;
                  else
                    PI.ContentRect.left += IL->GetWidth() + 2;
                };
                if (IsMain && ShowCheck) {
                  PI.Images[ciCheck].Index = CheckImageIndex(Node);
                  if (PI.Images[ciCheck].Index >= 0) Place(PI.Images[ciCheck], FCheckImages);
                }
                if (ShowState) {
                  bool G;
                  PI.Images[ciState].Index = QueryImageIndex(Node, ikState, Column, G);
                  PI.Images[ciState].Ghosted = G;
                  if (PI.Images[ciState].Index >= 0) Place(PI.Images[ciState], FStateImages);
                }
                if (ShowImages) {
                  bool G;
                  PI.Images[ciNormal].Index =
                      QueryImageIndex(Node, Node->Has(nsSelected) ? ikSelected : ikNormal, Column, G);
                  PI.Images[ciNormal].Ghosted = G;
                  if (PI.Images[ciNormal].Index >= 0) Place(PI.Images[ciNormal], FImages);
                }
                if (IsMain) {
                  // The indentation is added once, moving the placed images and the remaining
                  // content together. Only the main column is indented.
                  const int32_t Shift = IndentSize * static_cast<int32_t>(FIndent);
                  for (auto& I : PI.Images) I.X += RTL ? -Shift : Shift;
                  if (RTL)
                    PI.ContentRect.right -= Shift;
                  else
                    PI.ContentRect.left += Shift;
                }
                // IntersectClipRect can only narrow the clip region, so without restoring the DC
                // after each cell the next column would be clipped away entirely.
                const int SavedDC = Columns ? SaveDC(RC->GetHandle()) : 0;
                if (Columns)
                  IntersectClipRect(RC->GetHandle(), PI.CellRect.left, PI.CellRect.top, PI.CellRect.right,
                                    PI.CellRect.bottom);
                // Grid lines are drawn before the background, and the rectangles shrink by one
                // pixel so that later fills do not cover them.
                if ((PI.PaintOptions & ppGridLines) && HasPaintOption(toShowHorzGridLines)) {
                  int32_t L = PI.CellRect.left, R = PI.CellRect.right;
                  // In band mode the indentation area gets its bottom edges from DrawTreeLines, so
                  // the grid line starts after it.
                  if (IsMain && FLineMode == lmBands) {
                    if (RTL)
                      R -= IndentSize * static_cast<int32_t>(FIndent);
                    else
                      L += IndentSize * static_cast<int32_t>(FIndent);
                  }
                  P.SolidLine(RC, FColors->GetGridLineColor(), L, PI.CellRect.bottom - 1, R, PI.CellRect.bottom);
                  --PI.CellRect.bottom;
                  --PI.ContentRect.bottom;
                }
                if (Columns && (PI.PaintOptions & ppGridLines) && HasPaintOption(toShowVertGridLines) &&
                    !(FHeader->GetOptions().Contains(hoAutoResize) && Column == Cols->GetLastVisibleColumn())) {
                  // An empty right-to-left cell gets no line, yet the rectangles shrink all the
                  // same.
                  if (!(RTL && FireOnGetCellIsEmpty(Node, Column)))
                    P.SolidLine(RC, FColors->GetGridLineColor(), PI.CellRect.right - 1, PI.CellRect.top,
                                PI.CellRect.right, PI.CellRect.bottom);
                  --PI.CellRect.right;
                  --PI.ContentRect.right;
                }
                P.PaintCellBackground(PI, BitmapLeft, BitmapWidth);
                if (IsMain) {
                  if (HasPaintOption(toShowTreeLines)) DrawTreeLines(PI, VAlign, IndentSize, LineImage);
                  if (HasPaintOption(toShowButtons) && Node->Has(nsHasChildren) &&
                      !(Node->Has(nsAllChildrenHidden) && HasAutoOption(toAutoHideButtons)))
                    DrawExpandButton(RC, Node, PI.CellRect, ButtonX, ButtonY, PI.BidiMode);
                  if (PI.Images[ciCheck].Index >= 0) DrawCheckImage(PI);
                }
                if (PI.Images[ciState].Index >= 0) DrawNodeImage(PI, ikState, false, FStateImages);
                if (PI.Images[ciNormal].Index >= 0) DrawNodeImage(PI, ikNormal, true, FImages);
                if (!Editing) PaintNodeContent(PI);
                // Fired before the DC is restored, so with columns a handler's drawing stays
                // clipped to the cell.
                FireOnAfterCellPaint(RC, Node, Column, PI.CellRect);
                if (Columns) RestoreDC(RC->GetHandle(), SavedDC);
              }
            }
            if (!Columns || NextColumn == InvalidColumn || NextColumn == NoColumn) break;
            int32_t L, R;
            Cols->GetColumnBounds(NextColumn, L, R);
            if (L >= Window.right) break;
            Column = NextColumn;
            // Built afresh with the full height, because the grid lines have reduced the previous
            // rectangle.
            PI.CellRect = TRect{L, 0, R, H};
          }
        }
        FireOnAfterItemPaint(RC, Node, ItemRect);
        if (Node == FDropTargetNode && HasPaintOption(toShowDropmark) && (PaintOptions & ppDropMark))
          PaintDropMark(RC, Node, ItemRect);
        if (DrawBand) PaintRubberBand(RC, Window.left, TRect{Window.left, 0, Window.right, H}, Band);
        // The copy below reads from bitmap column 0, which would lie outside the bitmap while the
        // shifted origin is in force.
        SetWindowOrgEx(RC->GetHandle(), 0, 0, nullptr);
        BitBlt(TargetCanvas->GetHandle(), TargetRect.left, TargetRect.top, BitmapWidth, H, RC->GetHandle(), 0, 0,
               SRCCOPY);
      }
      // Advance.
      Y += H;
      TargetRect.top += H;
      OffsetRect(&Band, 0, -H);
      if (TargetRect.top >= TargetBottom) break;
      PVxNode Next = NextVisibleNode(Node);
      if (!Next) break;
      // Going down one level, the node's own connector becomes a line passing its children, or
      // disappears if the node has no later sibling. The selection level stays, as the node is now
      // an ancestor. The vector grows with spare entries, so IndentSize, not its size, is the
      // depth.
      if (Next->Parent == Node) {
        if (IndentSize > 0 && static_cast<size_t>(IndentSize) <= LineImage.size())
          LineImage[IndentSize - 1] = NextVisibleSiblingOf(Node) ? ltTopDown : ltNone;
        ++IndentSize;
        if (LineImage.size() < static_cast<size_t>(IndentSize)) LineImage.resize(IndentSize + 7, ltNone);
        ButtonX += static_cast<int32_t>(FIndent);
      } else {
        // The node just left no longer counts, and neither does any selected ancestor passed on
        // the way up. Going from level 3 to level 1 climbs twice and takes two steps off both the
        // indentation and the button position.
        if (Node->Has(nsSelected) && SelectLevel > 0) --SelectLevel;
        PVxNode Run = Node;
        while (Run->Parent != Next->Parent && Run->Parent != FRoot) {
          Run = Run->Parent;
          --IndentSize;
          ButtonX -= static_cast<int32_t>(FIndent);
          if (Run->Has(nsSelected) && SelectLevel > 0) --SelectLevel;
        }
      }
      // A node reached here always has a row above it, so its line comes from the top and only the
      // part below depends on a further sibling. With the root hidden a top-level node has
      // IndentSize 0 and no entry to set.
      if (IndentSize > 0 && HasPaintOption(toShowTreeLines)) {
        // The entry of the new node itself (top-level entries follow the same rule
        // only below the first, which BuildLineImage set up).
        const bool TopLevel = Next->Parent == FRoot;
        if (!TopLevel)
          LineImage[IndentSize - 1] = NextVisibleSiblingOf(Next) ? ltTopDownRight : ltTopRight;
        else if (HasPaintOption(toShowRoot))
          LineImage[IndentSize - 1] = NextVisibleSiblingOf(Next) ? ltTopDownRight : ltTopRight;
      }
      Node = Next;
    }
  }
  RC->Unlock();

  // Fills the space below the last node, which is the entire area if the tree is empty.
  if (TargetRect.top < TargetBottom) {
    TBitmap Rest;
    Rest.SetPixelFormat(pf32bit);
    const int32_t RH = TargetBottom - TargetRect.top;
    Rest.SetSize(BitmapWidth, RH);
    TCanvas* C = Rest.GetCanvas();
    const TRect R{0, 0, BitmapWidth, RH};
    if (!FireOnPaintBackground(C, R)) {
      if (Tile) {
        // Y is now the bottom of the last row, so the tiling goes on from there without a seam.
        P.TilePicture(C, R, TPoint{Window.left, static_cast<int32_t>(Y)});
      } else if (Columns) {
        // X follows the right edge of the last column painted; what lies beyond it gets the tree's
        // colour.
        int32_t X = 0;
        bool GridDrawn = false;
        for (TColumnIndex I = Cols->GetFirstVisibleColumn(); I >= 0; I = Cols->GetNextVisibleColumn(I)) {
          int32_t L, Rt;
          Cols->GetColumnBounds(I, L, Rt);
          if (Rt <= Window.left) continue;
          if (L >= Window.right) break;
          TVxTreeColumn* Col = Cols->Items(I);
          C->GetBrush()->SetColor(Col->GetOptions().Contains(coParentColor) ? GetColor() : Col->GetColor());
          // This bitmap has no shifted origin, so Window.left is subtracted. Within the loop this
          // Band is the column's strip and hides the selection band of the same name.
          const TRect Band{L - Window.left, 0, Rt - Window.left, RH};
          C->FillRect(Band);
          // Vertical grid lines continue below the nodes only with toFullVertGridLines, and as in
          // the rows the last column of an auto-sized header has none.
          GridDrawn = (PaintOptions & ppGridLines) && HasPaintOption(toFullVertGridLines) &&
                      HasPaintOption(toShowVertGridLines) &&
                      !(FHeader->GetOptions().Contains(hoAutoResize) && I == Cols->GetLastVisibleColumn());
          if (GridDrawn) P.SolidLine(C, FColors->GetGridLineColor(), Band.right - 1, 0, Band.right, RH);
          X = Band.right;
        }
        C->GetBrush()->SetColor(GetColor());
        if (X < BitmapWidth) C->FillRect(TRect{X, 0, BitmapWidth, RH});
      } else {
        C->GetBrush()->SetColor(GetColor());
        C->FillRect(R);
      }
    }
    if (DrawBand) {
      // The row loop has already brought the band to the vertical position of this area, so only
      // the horizontal shift is left and the offset passed on is 0.
      OffsetRect(&Band, -Window.left, 0);
      PaintRubberBand(C, 0, R, Band);
    }
    BitBlt(TargetCanvas->GetHandle(), TargetRect.left, TargetRect.top, BitmapWidth, RH, C->GetHandle(), 0, 0, SRCCOPY);
  }
  FireOnAfterPaint(TargetCanvas);
}

void TBaseVxTree::PaintBorder(HDC DC) {
  if (FBorderWidth <= 0) return;
  RECT W;
  GetWindowRect(GetHandle(), &W);
  // Moves the window rectangle to 0, 0, which suits a DC covering the whole window and not just
  // its client area.
  OffsetRect(&W, -W.left, -W.top);
  const TRect B = BorderInsets();
  TRect Outer{W.left + B.left, W.top + B.top, W.right - B.right, W.bottom - B.bottom};
  HBRUSH Brush = CreateSolidBrush(ColorToRGB(FColors->GetBorderColor()));
  // Four strips inside the insets. They overlap at the corners, which does not show because all
  // use the same solid brush.
  RECT Parts[4] = {{Outer.left, Outer.top, Outer.right, Outer.top + FBorderWidth},
                   {Outer.left, Outer.bottom - FBorderWidth, Outer.right, Outer.bottom},
                   {Outer.left, Outer.top, Outer.left + FBorderWidth, Outer.bottom},
                   {Outer.right - FBorderWidth, Outer.top, Outer.right, Outer.bottom}};
  for (auto& P : Parts) ::FillRect(DC, &P, Brush);
  DeleteObject(Brush);
}
