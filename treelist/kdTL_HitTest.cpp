// Hit testing: which panel, band, header cell, row, tree element or sizing edge a client
// point falls on. Every mouse action, the drag and drop and the application's own handlers
// start here, so the walk reads only the layout of what is on screen: its cost does not
// grow with the number of nodes.
#include <algorithm>

#include "classlib/Scopes.h"
#include "treelist/kdTL_Control.h"

namespace {

// Every sizing zone reaches this far to either side of its edge.
constexpr int32_t kSizingZone = 4;

// The right and bottom edges are excluded, so a pixel where two rectangles meet belongs to just
// one of them, and an empty rectangle contains no point.
bool HitInside(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
}

bool HitEmpty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

}  // namespace

// The option and the band's own permission must both agree. Under the band-header-width layout
// with the band panel hidden a band has no edge of its own to size; GetHitInfo then offers the
// edge of a column instead.
bool TCustomkdTreeList::IsBandSizingAllowed(int32_t VisibleBand) {
  if (!IsOptionExOn(aoBandSizing) || !CanBandSizing(VisibleBand)) return false;
  return !IsBandHeaderWidthQ() || FShowBands;
}

bool TCustomkdTreeList::IsColumnSizingAllowed(int32_t Column) {
  return IsOptionOn(aoColumnSizing) && CanColumnSizing(Column);
}

TkdTreeListHitInfo TCustomkdTreeList::GetHitInfo(TPoint P) {
  TkdTreeListHitInfo H;
  H.X = P.x;
  H.Y = P.y;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  // GetTreeElementHit is called further down and reads this same layout through FHitLayout instead
  // of asking for it again; the scope puts the old pointer back on every return path.
  TScopedValue<const TkdTreeListDrawInfo*> Layout(FHitLayout, &I);
  const int32_t X = P.x, Y = P.y;
  if (!HitInside(I.ClientRect, X, Y)) return H;
  // From here on the point is inside the client area, so a point that no later test claims is
  // answered as htNowhere, not as outside.
  H.HitType = htNowhere;
  // The scrolling part of the band and header panels (the fixed bands' areas excluded).
  const int32_t ScrollLeft = I.FixedLeftIndex >= 0 ? I.FixedLeftRect.right : I.BandRect.left;
  const int32_t ScrollRight = I.FixedRightIndex >= 0 ? I.FixedRightRect.left : I.BandRect.right;
  // The right edge a sizing zone belongs to: an entry wider than the scrolling part on both
  // sides is sized at the part's right end.
  auto SizingRight = [&](const TRect& R) {
    // With a scrolling part from 100 to 300, a cell from 50 to 400 is sized at 300, so its zone
    // begins at 296; a cell from 50 to 250 keeps its own edge.
    return R.left < ScrollLeft && R.right > ScrollRight ? ScrollRight : R.right;
  };
  const bool BandHeaderWidth = IsBandHeaderWidthQ() && !FShowBands;
  // The last column of a band's last band row (-1 when it has none).
  auto LastColumnOf = [&](int32_t V) {
    const int32_t Rows = GetBandHeaderRowCount(V);
    if (Rows <= 0) return -1;
    const int32_t Cells = GetBandRowColumnCount(V, Rows - 1);
    return Cells > 0 ? GetBandRowColumn(V, Rows - 1, Cells - 1) : -1;
  };
  // A band edge in the header panel: the band's own edge, or under the band-header-width
  // layout the edge of its last column.
  auto HeaderBandEdge = [&](int32_t V) {
    H.Band = V;
    if (!BandHeaderWidth) {
      if (IsBandSizingAllowed(V)) H.HitType = htBandEdge;
      return;
    }
    H.Column = LastColumnOf(V);
    if (H.Column >= 0 && IsColumnSizingAllowed(H.Column)) H.HitType = htColumnEdge;
  };
  // The zone straddles the panel's lower edge: with the bottom at 20 it takes Y from 16 to 23. It
  // also runs under the indicator's corner when there is one. An empty panel has no edge to grab.
  auto PanelEdge = [&](TRect R, const TRect& Corner) {
    if (HitEmpty(R)) return false;
    if (!HitEmpty(Corner)) R.left = Corner.left;
    R.bottom += kSizingZone;
    return HitInside(R, X, Y) && Y >= R.bottom - 2 * kSizingZone;
  };

  if (HitInside(I.TopPanelRect, X, Y)) {
    H.HitType = htTopPanel;
    return H;
  }
  // The band panel.
  if (IsBandPanelSizingAllowed() && PanelEdge(I.BandRect, I.BandIndicatorRect)) {
    H.HitType = htBandPanelEdge;
    return H;
  }
  if (HitInside(I.BandIndicatorRect, X, Y)) {
    H.HitType = htBandIndicator;
    return H;
  }
  if (HitInside(I.BandRect, X, Y)) {
    H.HitType = htBand;
    for (size_t K = 0; K < I.Bands.size(); ++K) {
      const TBandEntry& E = I.Bands[K];
      // Rect is the entry's full extent and Clip limits where it may answer, so a band that
      // reaches beyond its clip is not hit there.
      if (HitInside(E.Rect, X, Y) && HitInside(E.Clip, X, Y)) {
        H.Band = E.Band;
        if (IsBandSizingAllowed(E.Band) && X >= SizingRight(E.Rect) - kSizingZone) {
          H.HitType = htBandEdge;
        } else if (K > 0 && X < I.Bands[K - 1].Rect.right + kSizingZone && IsBandSizingAllowed(I.Bands[K - 1].Band)) {
          H.Band = I.Bands[K - 1].Band;
          H.HitType = htBandEdge;
        }
        break;
      }
      // These are the pixels just right of an edge, whether another band or bare panel follows.
      // With an edge at 100, X from 100 to 103 still sizes this band, and the loop stops before
      // the next entry can claim the point.
      if (X >= E.Rect.right && X < E.Rect.right + kSizingZone && IsBandSizingAllowed(E.Band)) {
        H.Band = E.Band;
        H.HitType = htBandEdge;
        break;
      }
    }
    return H;
  }
  // When the last band ends flush with the panel, the outer half of its zone lies outside
  // BandRect, where the loop above never looks.
  if (!I.Bands.empty() && !HitEmpty(I.BandRect) && X >= I.BandRect.right && X < I.BandRect.right + kSizingZone &&
      Y >= I.BandRect.top && Y < I.BandRect.bottom && IsBandSizingAllowed(I.Bands.back().Band)) {
    H.Band = I.Bands.back().Band;
    H.HitType = htBandEdge;
    return H;
  }
  // The header panel.
  if (IsHeaderPanelSizingAllowed() && PanelEdge(I.HeaderRect, I.HeaderIndicatorRect)) {
    H.HitType = htHeaderPanelEdge;
    return H;
  }
  if (HitInside(I.HeaderIndicatorRect, X, Y)) {
    H.HitType = htHeaderIndicator;
    return H;
  }
  if (HitInside(I.HeaderRect, X, Y)) {
    H.HitType = I.Headers.empty() ? htNowhere : htColumn;
    for (size_t K = 0; K < I.Headers.size(); ++K) {
      const THeaderEntry& E = I.Headers[K];
      if (!HitInside(E.Rect, X, Y) || !HitInside(E.Clip, X, Y)) continue;
      H.Band = E.Band;
      H.Column = E.Column;
      const THeaderEntry* Prev = K > 0 ? &I.Headers[K - 1] : nullptr;
      // The edge of a row's last cell is normally the band's edge; under the band-header-width
      // layout it is the column's. If the sizing in question is not allowed, the cell stays a
      // plain htColumn.
      if (X >= SizingRight(E.Rect) - kSizingZone) {
        if (IsColumnSizingAllowed(E.Column) && (!E.LastInRow || BandHeaderWidth))
          H.HitType = htColumnEdge;
        else if (E.LastInRow && IsBandSizingAllowed(E.Band))
          H.HitType = htBandEdge;
      } else if (!E.FirstInRow && Prev && Prev->Band == E.Band && Prev->Row == E.Row) {
        // The first 4 pixels of a cell size its left neighbour, so Column changes to that one. The
        // previous entry is a neighbour only within the same band and header row; otherwise it
        // lies elsewhere in the panel.
        if (X < Prev->Rect.right + kSizingZone && IsColumnSizingAllowed(Prev->Column)) {
          H.Column = Prev->Column;
          H.HitType = htColumnEdge;
        }
      } else if (E.FirstInRow && E.Band > 0 && X < E.Rect.left + kSizingZone) {
        // The left edge of a band's first cell is the right edge of the band before it. Visible
        // band 0 has none before it and does not get here.
        HeaderBandEdge(E.Band - 1);
      }
      return H;
    }
    H.HitType = htNowhere;
    return H;
  }
  if (!I.Bands.empty() && !HitEmpty(I.HeaderRect) && X >= I.HeaderRect.right && X < I.HeaderRect.right + kSizingZone &&
      Y >= I.HeaderRect.top && Y < I.HeaderRect.bottom) {
    HeaderBandEdge(I.Bands.back().Band);
    return H;
  }
  // The new-item row.
  if (HitInside(I.NewItemRowRect, X, Y)) {
    H.HitType = htNewItemRow;
    // The spacing under the new-item row still counts as the row but names no column. Header rows
    // play no part here: the first entry whose clip spans X answers.
    if (Y < I.NewItemRowRect.bottom - FM.NewItemRowSpacing)
      for (const THeaderEntry& E : I.Headers)
        if (X >= E.Clip.left && X < E.Clip.right) {
          H.Band = E.Band;
          H.Column = E.Column;
          break;
        }
    return H;
  }
  // The indicator and the row edges; without an indicator the strip spans the rows, so
  // that a row edge is found anywhere along the row.
  {
    TRect R = I.IndicatorRect;
    if (!FShowIndicator) R.right = I.CellsRect.right;
    const bool RowSizing = IsRowSizingAllowed();
    if (HitInside(R, X, Y)) {
      // Kept so that the widened strip can be undone: without an indicator, a point away from a
      // row edge must reach the cell tests with no trace of this search.
      const TkdTreeListHitInfo Before = H;
      H.HitType = htIndicator;
      int32_t Top = I.CellsRect.top;
      for (size_t K = 0; K < I.Rows.size(); ++K) {
        const int32_t Bottom = Top + I.Rows[K].Height;
        if (Y >= Top && Y < Bottom) {
          H.RowIndex = static_cast<int32_t>(K);
          H.Node = I.Rows[K].Node;
          // A boundary belongs to the row above it. With 20-pixel rows starting at 0, Y from 16 to
          // 23 sizes row 0; the top of the first visible row is no edge.
          if (RowSizing && K > 0 && Y < Top + kSizingZone) {
            H.RowIndex = static_cast<int32_t>(K - 1);
            H.Node = I.Rows[K - 1].Node;
            H.HitType = htRowEdge;
            return H;
          }
          if (RowSizing && Y >= Bottom - kSizingZone) {
            H.HitType = htRowEdge;
            return H;
          }
          break;
        }
        Top = Bottom;
      }
      // A real indicator is a final answer, even below the last row, where it carries no node.
      if (FShowIndicator) return H;
      H = Before;
    } else if (RowSizing && !I.Rows.empty() && X >= R.left && X < R.right && Y >= R.bottom &&
               Y < R.bottom + kSizingZone) {
      // The outer half of the last row's edge lies below the strip. It is tested ahead of the
      // bottom panel and the footer, so it wins where they touch.
      H.RowIndex = static_cast<int32_t>(I.Rows.size()) - 1;
      H.Node = I.Rows.back().Node;
      H.HitType = htRowEdge;
      return H;
    }
  }
  // The bottom panel and the footer.
  if (HitInside(I.BottomPanelRect, X, Y)) {
    H.HitType = htBottomPanel;
    return H;
  }
  if (HitInside(I.FooterRect, X, Y)) {
    H.HitType = htFooter;
    for (const THeaderEntry& E : I.Headers) {
      // The first line starts a pixel higher and each cell is 3 pixels taller than its lines, so
      // stacked cells overlap. With a footer top of 200 and a line height of 16, row 0 takes 199
      // to 217 and row 1 takes 216 to 234; the entry listed first wins.
      const int32_t Top = I.FooterRect.top + FM.FooterLineHeight * E.Row - (E.Row == 0 ? 1 : 0);
      const TRect Cell{E.Rect.left, Top, E.Rect.right, Top + E.LineSpan * FM.FooterLineHeight + 3};
      if (HitInside(Cell, X, Y) && X >= E.Clip.left && X < E.Clip.right) {
        H.Band = E.Band;
        H.Column = E.Column;
        break;
      }
    }
    return H;
  }
  // The rows.
  if (I.Bands.empty() || I.Rows.empty()) return H;
  // Row heights differ with previews and row footers, so the row is found by adding them up; on
  // leaving the loop Top is the top of the row that was hit.
  int32_t Top = I.CellsRect.top;
  size_t K = 0;
  for (; K < I.Rows.size(); ++K) {
    if (Y >= Top && Y < Top + I.Rows[K].Height) break;
    Top += I.Rows[K].Height;
  }
  if (K == I.Rows.size()) return H;
  const TRowEntry& Row = I.Rows[K];
  const int32_t Bottom = Top + Row.Height;
  H.RowIndex = static_cast<int32_t>(K);
  H.Node = Row.Node;
  H.HitType = X < I.DataRight ? htCell : htRowRight;
  if (!Row.Node) return H;
  // Row footers sit at the bottom of the row, above the grid line: a row ending at 100 with a
  // 1-pixel line and 20 pixels of footers has them from 79.
  const int32_t FooterTop = Bottom - I.GridLineWidth - Row.FooterHeight;
  for (int32_t F = 0; F < Row.FooterCount; ++F)
    if (HitInside(GetRowFooterRect(Row.Node, F, I, FooterTop), X, Y)) {
      H.HitType = htRowFooter;
      H.SubIndex = F;
      break;
    }
  if (H.HitType != htRowFooter) {
    int32_t LevelIndent = 0, TextIndent = 0;
    GetNodeIndents(Row.Node, LevelIndent, TextIndent);
    // The tree part ends at the text or at the cut of the tree column, whichever comes first.
    // Without a fixed left band it scrolls along: an indent of 56, a column of 40 and a left
    // coordinate of 10 leave 30 pixels.
    int32_t Tree = std::min(TextIndent, I.TreeColumnWidth);
    if (I.FixedLeftIndex < 0) Tree -= GetLeftCoord();
    // The answer replaces htCell even when it is htNowhere, so a bare indent is not taken for the
    // cell's text.
    if (X < I.CellsRect.left + Tree)
      H.HitType = static_cast<TkdTreeListHitType>(GetTreeElementHit(Row.Node, Top, Bottom, P));
  }
  // The preview has 2 pixels of room above its lines. A row ending at 100 with one 13-pixel line,
  // a 1-pixel grid line and no footer has its preview from 84 to 98.
  const int32_t PreviewTop = Bottom - Row.PreviewLines * FM.PreviewTextHeight - I.GridLineWidth - Row.FooterHeight - 2;
  if (H.HitType == htCell && Row.PreviewLines > 0 && Y >= PreviewTop && Y < FooterTop) H.HitType = htPreview;
  if (H.HitType == htCell) {
    const bool OneLine = GetHeaderRowCount() <= 1;
    for (const THeaderEntry& E : I.Headers) {
      const int32_t CellTop = Top + FRowHeight * E.Row;
      int32_t CellBottom = CellTop + FRowHeight * E.LineSpan;
      // With a single header row the cell fills the row down to the preview or footer, however
      // tall the row is; with several rows each cell keeps to its own lines.
      if (OneLine) CellBottom = Row.PreviewLines > 0 ? PreviewTop : FooterTop;
      if (X >= E.Rect.left && X < E.Rect.right && X >= E.Clip.left && X < E.Clip.right && Y >= CellTop &&
          Y < CellBottom) {
        H.Band = E.Band;
        H.Column = E.Column;
        break;
      }
    }
  } else if (H.HitType == htRowFooter) {
    const int32_t Footer = FooterTop + H.SubIndex * FM.RowFooterHeight;
    for (const THeaderEntry& E : I.Headers) {
      const int32_t CellTop = Footer + FM.FooterLineHeight * E.Row - (E.Row == 0 ? 1 : 0);
      if (X >= E.Rect.left && X < E.Rect.right && X >= E.Clip.left && X < E.Clip.right && Y >= CellTop &&
          Y < CellTop + E.LineSpan * FM.FooterLineHeight + 2) {
        H.Band = E.Band;
        H.Column = E.Column;
        break;
      }
    }
  }
  return H;
}

// Lays out indent, button, state image and image for this node and returns the one under P. It can
// also be called on its own, and then takes the layout from CalcDrawInfo.
int32_t TCustomkdTreeList::GetTreeElementHit(TkdTreeListNode* Node, int32_t RowTop, int32_t RowBottom, TPoint P) {
  if (!Node) return htNowhere;
  const TkdTreeListDrawInfo& I = FHitLayout ? *FHitLayout : CalcDrawInfo();
  // The point is moved into the tree column's unscrolled coordinates once, so the element
  // rectangles below need no scrolling of their own.
  const int32_t X = P.x + (I.FixedLeftIndex < 0 ? GetLeftCoord() : 0) - I.CellsRect.left, Y = P.y;
  const int32_t L = Node->GetLevel(), IW = FM.IndentWidth, Cut = I.TreeColumnWidth;
  const bool Children = Node->GetHasChildren();
  const bool Outlook = FPaintStyle == TkdTreeListPaintStyle::psOutlook && !Children;
  const int32_t Shift = GetShowRoot() ? 0 : IW;
  // Applies the shift for a hidden root and then the cut. With an indent of 16 and ShowRoot off, a
  // root's button falls at -16 to 0, out of reach; an element starting at or past the cut becomes
  // empty.
  auto Element = [&](int32_t Left, int32_t Right) {
    Left -= Shift;
    Right = std::min(Right - Shift, Cut);
    return Left >= Cut ? TRect{0, 0, 0, 0} : TRect{Left, RowTop, Right, RowBottom};
  };
  TRect Button{0, 0, 0, 0}, State{0, 0, 0, 0}, Image{0, 0, 0, 0};
  int32_t First = -1;  // the left edge of the first element, before the shift and the cut
  if (Children && FShowButtons) {
    Button = Element(L * IW, (L + 1) * IW);
    First = L * IW;
  }
  const bool HasState = GetNodeStateIndex(Node) != -1;
  // Images start one indent after the node's level. In the Outlook style a node without children
  // has no button to leave room for, so they move back by one.
  int32_t StateLeft = (L + 1) * IW - (Outlook ? IW : 0);
  if (HasState) {
    State = Element(StateLeft, StateLeft + FM.StateImageWidth);
    if (First < 0) First = StateLeft;
  }
  if (GetNodeImageIndex(Node) != -1 || GetNodeSelectedIndex(Node) != -1) {
    // The image follows the state image directly: at level 0 with an indent of 16 and a 12-pixel
    // state image it starts at 28. Without a state image it takes the state image's place and is a
    // pixel narrower.
    const int32_t Left = HasState ? StateLeft + FM.StateImageWidth : (L + 1) * IW - (Outlook ? IW : 0);
    Image = Element(Left, Left + FM.ImageWidth - (HasState ? 0 : 1));
    if (First < 0) First = Left;
  }
  // The indent reaches up to the first element present. A node with no button and no images has no
  // indent to hit, which gives htNowhere.
  const TRect Indent = First < 0 ? TRect{0, 0, 0, 0} : Element(0, First);
  for (const auto& [R, Code] : {std::pair{Indent, htIndent}, std::pair{Button, htButton}, std::pair{State, htStateIcon},
                                std::pair{Image, htIcon}})
    if (HitInside(R, X, Y)) return Code;
  return htNowhere;
}
