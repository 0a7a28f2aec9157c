// Sizing bands, columns, panels and rows by mouse: the ranges the rubber line may move in,
// the snapping of the panel heights, the line itself (inverted pixels on the control) and
// the widths and heights applied at the release.
#include <algorithm>
#include <cstdlib>

#include "classlib/Scopes.h"
#include "platform/win32_kernel.h"

#include "treelist/kdTL_Control.h"
#include "treelist/kdTLClms.h"

// --- ranges ---

TCustomkdTreeList::TSizingRange TCustomkdTreeList::GetBandSizingRange(int32_t VisibleBand) {
  // The limits are client coordinates of the line, not widths: a band starting at 100 with a
  // minimum width of 30 gives a Min of 130.
  TSizingRange R;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  for (const TBandEntry& E : I.Bands)
    if (E.Band == VisibleBand) R.Origin = E.Rect.left;
  R.Min = R.Origin + GetBandOwnMinWidth(VisibleBand);
  // Under aoFullSizing the line may leave the visible area; otherwise it stays inside, at 498 for
  // a client area 500 pixels wide.
  R.Max = IsOptionExOn(aoFullSizing) ? 100000 : RectWidth(I.ClientRect) - 2;
  return R;
}

TCustomkdTreeList::TSizingRange TCustomkdTreeList::GetColumnSizingRange(int32_t Column) {
  TSizingRange R;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  // The client area's right edge serves as the limit until the band that holds the column is
  // found.
  int32_t BandRight = I.ClientRect.right;
  for (const THeaderEntry& E : I.Headers)
    if (E.Column == Column) {
      R.Origin = E.Rect.left;
      for (const TBandEntry& B : I.Bands)
        if (B.Band == E.Band) BandRight = B.Rect.right;
      break;
    }
  R.Min = R.Origin + GetColumnMinWidth(Column);
  // Full sizing lifts the limit only without automatic widths, where the total is not tied to the
  // control. Otherwise the line may cross the client area if band and header widths go together,
  // or else stops at the band's right edge.
  if (IsOptionExOn(aoFullSizing) && !IsAutoWidth())
    R.Max = 100000;
  else if (IsBandHeaderWidthQ())
    R.Max = RectWidth(I.ClientRect) - 1;
  else
    R.Max = BandRight;
  return R;
}

TCustomkdTreeList::TSizingRange TCustomkdTreeList::GetRowSizingRange(TkdTreeListNode* Node) {
  TSizingRange R;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  int32_t Top = I.CellsRect.top;
  // The row's top is the top of the cells plus the heights of the rows drawn above it. A node that
  // is not among them gets the bottom of the last drawn row.
  for (const TRowEntry& E : I.Rows) {
    if (E.Node == Node) break;
    Top += E.Height;
  }
  R.Origin = Top;
  R.Min = Top + (Node ? GetRowHeightEx(Node, FM.MinRowHeight, true) : FM.MinRowHeight);
  // The line stops one pixel above the footer, or above the client area's bottom when there is no
  // footer.
  R.Max = (IsRectEmpty(&I.FooterRect) ? I.ClientRect.bottom : I.FooterRect.top) - 1;
  return R;
}

int32_t TCustomkdTreeList::BandRowsAt(int32_t Y) {
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const int32_t Max = std::max(GetBandMaxRowCountQ(), 1);
  // The limits match the bottoms RubberTarget offers, so a line snapped to N rows gives N here.
  // With a text height of 16, a top of 0 and no flat look, the limits are 22, 38 and 54: Y = 38
  // gives 2 rows, Y = 37 gives 1. The result is never below 1.
  for (int32_t Rows = 0; Rows < Max; ++Rows)
    if (Y < I.BandRect.top + FM.BandTextHeight * (Rows + 1) + (GetFlat() ? 0 : 1) + 5) return std::max(Rows, 1);
  return Max;
}

int32_t TCustomkdTreeList::HeaderRowsAt(int32_t Y) {
  const int32_t Line = std::max(FM.HeaderLineHeight, 1);
  // Half a line is added before the division to round to the nearest count: with lines of 20, an
  // offset of 49 gives 2 rows and 50 gives 3. A position above the panel still gives 1.
  return std::max((Y - CalcRectInfo().HeaderRect.top + Line / 2) / Line, 1);
}

int32_t TCustomkdTreeList::RowHeightFor(TkdTreeListNode* Node, int32_t Target) {
  // A target under the minimum keeps the present row height.
  if (Target < FM.MinRowHeight) return FRowHeight;
  // GetRowHeightEx may return more than the H it is given, so H is searched downwards for the
  // largest one whose full height fits. If the full height were H + 10, a target of 40 would give
  // 30.
  for (int32_t H = Target; H > FM.MinRowHeight; --H)
    if (GetRowHeightEx(Node, H, true) <= Target) return H;
  return FM.MinRowHeight;
}

// --- the rubber line ---

void TCustomkdTreeList::InvertRubberLine() {
  // A negative position means there is no line to draw.
  if (!HandleAllocated() || FRubberPos < 0) return;
  // Drawing twice restores the pixels. A column's line runs down from the header panel, a
  // band's double line from the band panel (the header panel while the band panel is
  // empty); panel lines are double, row lines single, both across the rows area (a row
  // line from the indicator's left).
  const TkdTreeListDrawInfo I = CalcRectInfo();
  const TRect& Rows = I.CellsRect;
  HDC DC = GetDC(GetHandle());
  // R2_NOT inverts whatever is on the screen, so the second pass must hit exactly the same pixels:
  // FState and FRubberPos may not change while the line is shown.
  const int OldRop = SetROP2(DC, R2_NOT);
  HGDIOBJ OldPen = SelectObject(DC, GetStockObject(BLACK_PEN));
  auto Vertical = [&](int32_t X, int32_t Top) {
    MoveToEx(DC, X, Top, nullptr);
    // LineTo leaves out its end point, so the pixel at the bottom of the rows is not inverted.
    LineTo(DC, X, Rows.bottom);
  };
  auto Horizontal = [&](int32_t Y, int32_t Left) {
    MoveToEx(DC, Left, Y, nullptr);
    LineTo(DC, Rows.right, Y);
  };
  switch (FState) {
    case msColumnSizing: Vertical(FRubberPos, IsRectEmpty(&I.HeaderRect) ? Rows.top : I.HeaderRect.top); break;
    case msBandSizing: {
      const int32_t Top = !IsRectEmpty(&I.BandRect)     ? I.BandRect.top
                          : !IsRectEmpty(&I.HeaderRect) ? I.HeaderRect.top
                                                        : Rows.top;
      Vertical(FRubberPos, Top);
      Vertical(FRubberPos + 1, Top);
      break;
    }
    case msBandPanelSizing:
    case msHeaderPanelSizing:
      Horizontal(FRubberPos, Rows.left);
      Horizontal(FRubberPos + 1, Rows.left);
      break;
    default: Horizontal(FRubberPos, FM.IndicatorWidth > 0 ? I.IndicatorRect.left : Rows.left); break;
  }
  // The DC gets its old pen and drawing mode back before it is released.
  SelectObject(DC, OldPen);
  SetROP2(DC, OldRop);
  ReleaseDC(GetHandle(), DC);
}

void TCustomkdTreeList::ShowRubberLine(int32_t Pos) {
  // A shown line is not moved by a second call: it has to be hidden first, or the pixels at the
  // old position would stay inverted.
  if (FRubberShown) return;
  FRubberPos = Pos;
  FRubberShown = true;
  InvertRubberLine();
}

void TCustomkdTreeList::HideRubberLine() {
  if (!FRubberShown) return;
  // This must run while FRubberShown's line still has its old state and position. FRubberPos keeps
  // its value afterwards.
  InvertRubberLine();
  FRubberShown = false;
}

int32_t TCustomkdTreeList::RubberTarget(int32_t X, int32_t Y) {
  switch (FState) {
    case msBandSizing: {
      const TSizingRange R = GetBandSizingRange(FDownHit.Band);
      // std::clamp requires a low bound no greater than the high one. If the minimum lies beyond
      // the maximum, the minimum wins: with Min 140 and Max 100 each X gives 140.
      return std::clamp(X, R.Min, std::max(R.Min, R.Max));
    }
    case msColumnSizing: {
      const TSizingRange R = GetColumnSizingRange(FDownHit.Column);
      return std::clamp(X, R.Min, std::max(R.Min, R.Max));
    }
    case msRowSizing: {
      const TSizingRange R = GetRowSizingRange(FDownHit.Node);
      return std::clamp(Y, R.Min, std::max(R.Min, R.Max));
    }
    case msBandPanelSizing:
    case msHeaderPanelSizing: {
      // The nearest of the heights the panel can take.
      const bool Band = FState == msBandPanelSizing;
      const TkdTreeListDrawInfo I = CalcRectInfo();
      const int32_t Max = std::max(Band ? GetBandMaxRowCountQ() : GetHeaderMaxRowCountQ(), 1);
      int32_t Best = -1;
      for (int32_t N = 1; N <= Max; ++N) {
        const int32_t Bottom = Band ? I.BandRect.top + FM.BandTextHeight * N + (GetFlat() ? 0 : 1) + 5
                                    : I.HeaderRect.top + FM.HeaderLineHeight * N;
        // The comparison is strict, so a tie keeps the smaller height: with bottoms at 20, 40 and
        // 60, Y = 50 stays at 40.
        if (Best < 0 || std::abs(Bottom - Y) < std::abs(Best - Y)) Best = Bottom;
      }
      return Best;
    }
    default: return FRubberPos;
  }
}

// --- widths applied at the release (banded control) ---

void TCustomkdTreeListControl::SetBandWidthScaled(int32_t V, int32_t Width) {
  const int32_t B = GetBandAbsoluteIndex(V);
  if (B < 0) return;
  // The old width is the divisor below, so it is kept at 1 or more.
  const int32_t Old = std::max(GetBandWidth(V), 1);
  TUpdateScope<TCustomkdTreeList> Update(this);
  std::vector<std::pair<TkdTreeListColumn*, int32_t>> Widths;
  for (int32_t R = 0; R < GetBandHeaderRowCount(V); ++R)
    for (int32_t P = 0; P < GetBandRowColumnCount(V, R); ++P) {
      const int32_t C = GetBandRowColumn(V, R, P);
      // All new widths are worked out before the first is set, so they share one starting state. A
      // band going from 200 to 300 turns columns of 80 and 120 into 120 and 180. MulDiv rounds
      // each one on its own.
      Widths.push_back({GetColumn(C), MulDiv(GetColumnAutoWidth(C), Width, Old)});
    }
  for (auto& [Column, W] : Widths)
    if (Column) Column->SetWidth(W);
  FBands->GetItem(B)->SetWidth(Width);
}

void TCustomkdTreeListControl::SetBandWidth(int32_t V, int32_t Width) {
  const int32_t Count = GetVisibleBandCount();
  if (V < 0 || V >= Count) return;
  std::vector<int32_t> Widths(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) Widths[static_cast<size_t>(I)] = GetBandWidth(I);
  // The bands after V give or take the difference; for the last band, those before it.
  std::vector<int32_t> Others;
  for (int32_t I = V + 1; I < Count; ++I) Others.push_back(I);
  if (Others.empty())
    for (int32_t I = 0; I < V; ++I) Others.push_back(I);
  int32_t OldSum = 0;
  for (int32_t I : Others) OldSum += Widths[static_cast<size_t>(I)];
  // The total stays the same while the other bands can pay for the change. Once they are down to
  // 0, it grows: bands of 100, 100 and 200 with the first set to 500 end up at 500, 0 and 0.
  const int32_t NewSum = std::max(OldSum + Widths[static_cast<size_t>(V)] - Width, 0);
  int32_t Given = 0;
  for (size_t K = 0; K < Others.size(); ++K) {
    int32_t& W = Widths[static_cast<size_t>(Others[K])];
    // The others share NewSum in proportion, and the last takes the rest, so rounding loses no
    // pixel. For bands of 100, 100 and 200 with the first set to 160, NewSum is 240: the second
    // gets 80, the third 160.
    W = K + 1 < Others.size() ? (OldSum > 0 ? MulDiv(W, NewSum, OldSum) : 0) : NewSum - Given;
    Given += W;
  }
  Widths[static_cast<size_t>(V)] = Width;
  TUpdateScope<TCustomkdTreeList> Update(this);
  for (int32_t I = 0; I < Count; ++I) {
    // Where band and header widths go together, the columns must be scaled along with the band;
    // otherwise only the band's own width is stored.
    if (IsBandHeaderWidthQ())
      SetBandWidthScaled(I, Widths[static_cast<size_t>(I)]);
    else if (const int32_t B = GetBandAbsoluteIndex(I); B >= 0)
      FBands->GetItem(B)->SetWidth(Widths[static_cast<size_t>(I)]);
  }
}

void TCustomkdTreeListControl::SetColumnWidthInRow(int32_t Column, int32_t Width) {
  for (int32_t V = 0; V < GetVisibleBandCount(); ++V)
    for (int32_t R = 0; R < GetBandHeaderRowCount(V); ++R) {
      const int32_t Cells = GetBandRowColumnCount(V, R);
      int32_t At = -1;
      for (int32_t P = 0; P < Cells; ++P)
        if (GetBandRowColumn(V, R, P) == Column) At = P;
      // A row without the column is skipped; the first row that holds it is handled and ends the
      // method.
      if (At < 0) continue;
      // The columns after it (for the last, those before it) keep the row's total.
      std::vector<int32_t> Others;
      for (int32_t P = At + 1; P < Cells; ++P) Others.push_back(GetBandRowColumn(V, R, P));
      if (Others.empty())
        for (int32_t P = 0; P < At; ++P) Others.push_back(GetBandRowColumn(V, R, P));
      std::vector<int32_t> Widths;
      int32_t OldSum = 0, RowTotal = 0;
      for (int32_t C : Others) OldSum += GetColumnAutoWidth(C);
      for (int32_t P = 0; P < Cells; ++P) RowTotal += GetColumnAutoWidth(GetBandRowColumn(V, R, P));
      // As in SetBandWidth, the neighbours pay for the change down to a sum of 0, and the last of
      // them takes what rounding leaves.
      const int32_t NewSum = std::max(OldSum + GetColumnAutoWidth(Column) - Width, 0);
      int32_t Given = 0;
      for (size_t K = 0; K < Others.size(); ++K) {
        const int32_t W = K + 1 < Others.size()
                              ? (OldSum > 0 ? MulDiv(GetColumnAutoWidth(Others[K]), NewSum, OldSum) : 0)
                              : NewSum - Given;
        Widths.push_back(std::max(W, 0));
        Given += W;
      }
      const int32_t OldBand = std::max(GetBandWidth(V), 1);
      // While the neighbours can pay, this equals RowTotal. Three columns of 100 with the first
      // set to 350 leave the others at 0 and give 300 - 100 + 350 - 200 + 0 = 350.
      const int32_t NewTotal = RowTotal - GetColumnAutoWidth(Column) + Width - OldSum + NewSum;
      std::vector<std::pair<int32_t, int32_t>> OtherRows;
      // Other rows of the band follow the new total only where band and header widths go together.
      // Their widths are also read before any column is changed.
      if (IsBandHeaderWidthQ())
        for (int32_t R2 = 0; R2 < GetBandHeaderRowCount(V); ++R2)
          if (R2 != R)
            for (int32_t P = 0; P < GetBandRowColumnCount(V, R2); ++P) {
              const int32_t C = GetBandRowColumn(V, R2, P);
              OtherRows.push_back({C, MulDiv(GetColumnAutoWidth(C), NewTotal, OldBand)});
            }
      TUpdateScope<TCustomkdTreeList> Update(this);
      for (size_t K = 0; K < Others.size(); ++K)
        if (TkdTreeListColumn* C = GetColumn(Others[K])) C->SetWidth(Widths[K]);
      if (TkdTreeListColumn* C = GetColumn(Column)) C->SetWidth(Width);
      for (auto& [C, W] : OtherRows)
        if (TkdTreeListColumn* Col = GetColumn(C)) Col->SetWidth(W);
      return;
    }
}

void TCustomkdTreeListControl::SetColumnWidthInBand(int32_t Column, int32_t Width) {
  for (int32_t V = 0; V < GetVisibleBandCount(); ++V)
    for (int32_t R = 0; R < GetBandHeaderRowCount(V); ++R) {
      const int32_t Cells = GetBandRowColumnCount(V, R);
      int32_t At = -1;
      for (int32_t P = 0; P < Cells; ++P)
        if (GetBandRowColumn(V, R, P) == Column) At = P;
      if (At < 0) continue;
      const int32_t B = GetBandAbsoluteIndex(V);
      const int32_t OldBand = std::max(GetBandWidth(V), 1);
      // Here the band takes the difference, not the neighbours: a band of 300 whose column goes
      // from 100 to 150 becomes 350.
      const int32_t NewBand = std::max(OldBand - GetColumnAutoWidth(Column) + Width, 1);
      // The row's columns keep their widths; its last one takes what the new band width
      // leaves.
      std::vector<std::pair<int32_t, int32_t>> Widths;
      int32_t Used = 0;
      for (int32_t P = 0; P < Cells; ++P) {
        const int32_t C = GetBandRowColumn(V, R, P);
        // For cells of 100, 100 and 100 with the first set to 150 in that band, the last gets 350
        // - 250 = 100. If the sized column is itself the last one, its width comes from this
        // remainder too, here 350 - 200 = 150.
        const int32_t W = P + 1 < Cells ? (C == Column ? Width : GetColumnAutoWidth(C)) : NewBand - Used;
        Widths.push_back({C, std::max(W, 0)});
        Used += W;
      }
      // The band's other rows are scaled to the new band width.
      for (int32_t R2 = 0; R2 < GetBandHeaderRowCount(V); ++R2)
        if (R2 != R)
          for (int32_t P = 0; P < GetBandRowColumnCount(V, R2); ++P) {
            const int32_t C = GetBandRowColumn(V, R2, P);
            Widths.push_back({C, MulDiv(GetColumnAutoWidth(C), NewBand, OldBand)});
          }
      TUpdateScope<TCustomkdTreeList> Update(this);
      for (auto& [C, W] : Widths)
        if (TkdTreeListColumn* Col = GetColumn(C)) Col->SetWidth(W);
      // The band is set after its columns and in the same update, so no layout need run with only
      // some of the widths changed.
      if (B >= 0) FBands->GetItem(B)->SetWidth(NewBand);
      return;
    }
}

void TCustomkdTreeListControl::ReapplyAutoWidth() {
  // Setting a width to its present value shares out a difference of 0, which stores the current
  // automatic widths as assigned ones. A single band has no other band to pass through, so its
  // first row of columns is used instead.
  if (IsBandHeaderWidthQ() && GetVisibleBandCount() == 1 && GetBandHeaderRowCount(0) > 0 &&
      GetBandRowColumnCount(0, 0) > 0) {
    const int32_t First = GetBandRowColumn(0, 0, 0);
    SetColumnWidthInRow(First, GetColumnAutoWidth(First));
  } else if (GetVisibleBandCount() > 0) {
    SetBandWidth(0, GetBandWidth(0));
  }
}

void TCustomkdTreeListControl::ApplyBandBestFit(int32_t V) {
  if (V < 0 || V >= GetVisibleBandCount()) return;
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    for (int32_t R = 0; R < GetBandHeaderRowCount(V); ++R)
      for (int32_t P = 0; P < GetBandRowColumnCount(V, R); ++P) ApplyBestFit(GetColumn(GetBandRowColumn(V, R, P)));
  }
  // The update scope has closed by now, so the change is reported after the new widths are in
  // place.
  DoChangedColumnsWidth();
}

void TCustomkdTreeListControl::ApplyColumnBestFit(int32_t Column) {
  if (!GetColumn(Column)) return;
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    ApplyBestFit(GetColumn(Column));
  }
  DoChangedColumnsWidth();
}

// --- header and band clicks ---

void TCustomkdTreeListControl::DoColumnClick(int32_t Column, TShiftState Shift) {
  TkdTreeListColumn* C = GetColumn(Column);
  if (!C) return;
  // The click event comes before the sorting, so its handler still sees the old sort order.
  OnColumnClick(this, C);
  if (IsOptionOn(aoAutoSort)) ToggleColumnSort(C, Shift);
}

void TCustomkdTreeListControl::DoBandClick(int32_t V) {
  // V counts visible bands, while FBands is indexed by the absolute number; a band without one
  // raises no event.
  const int32_t B = GetBandAbsoluteIndex(V);
  if (B >= 0) OnBandClick(this, FBands->GetItem(B));
}

bool TCustomkdTreeListControl::CanColumnSort(TkdTreeListColumn* Column) {
  // Sorting is allowed unless a handler clears the flag.
  bool Allow = true;
  OnColumnSorting(this, Column, Allow);
  return Allow;
}

void TCustomkdTreeListControl::ToggleColumnSort(TkdTreeListColumn* Column, TShiftState Shift) {
  if (!CanColumnSort(Column)) return;
  // A Shift+click under aoMultiSort adds the column to the sort instead of replacing it.
  TScopedValue<bool> ShiftClick(FSortingByShiftClick, Shift.Contains(ssShift) && CanMultiSort());
  // Ctrl removes the column from the sort, even with Shift held. Otherwise csUp turns into csDown
  // and any other state into csUp, so an unsorted column starts with csUp. The Shift flag above
  // stays set throughout these calls and is restored on return.
  if (Shift.Contains(ssCtrl))
    Column->SetSorted(csNone);
  else
    Column->SetSorted(Column->GetSorted() == csUp ? csDown : csUp);
}
