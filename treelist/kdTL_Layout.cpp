// TCustomkdTreeList: construction of the view fields, metrics, the layout of bands, headers
// and rows, band and column widths, row heights and node indents.
#include <algorithm>

#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdEdLib.h"
#include "treelist/kdTL_Core.h"

namespace {

// Turns fonts, options, bands and columns into the pixel geometry of the tree list. RequestLayout
// runs CalcMetrics, which fills the shared metrics in FM, drops the cached row heights and
// rebuilds the visible nodes; the rectangle and height methods read FM and so rely on that having
// happened. CalcDrawInfo combines panels, bands, header cells and rows into FDrawInfo, taking band
// widths from GetBandWidth, column widths from DistributeRow and row heights from GetRowHeightEx.
// Proportional shares are rounded by MulDivI, and the last band or column takes what is left, so
// rounding leaves no gap.
int32_t MulDivI(int32_t A, int32_t B, int32_t C) {
  // A zero divisor gives 0, where the platform function would return -1; a share of a zero total
  // thus becomes a zero width.
  if (C == 0) return 0;
  // The product is formed in 64 bits, since two 32-bit factors can overflow. For example 7 * 1 / 2
  // becomes (7 + 1) / 2 = 4, and -7 * 1 / 2 becomes (-7 - 1) / 2 = -4.
  const int64_t P = static_cast<int64_t>(A) * B;
  // Rounded to the nearest, halves away from zero, as the platform's MulDiv does.
  const int64_t Q = (P >= 0 ? P + C / 2 : P - C / 2) / C;
  return static_cast<int32_t>(Q);
}

// True if the two ranges share at least one point, ends included: -50..0 meets 0..100. The third
// test covers a first range that encloses the second, where neither of its ends lies inside.
bool Meets(int32_t A0, int32_t A1, int32_t B0, int32_t B1) {
  return (A0 >= B0 && A0 <= B1) || (A1 >= B0 && A1 <= B1) || (A0 <= B0 && A1 >= B1);
}

}  // namespace

// The context is shared between callers, so whoever selects a font into it has to put the old
// object back before returning.
HDC TCustomkdTreeList::MeasureDC() {
  // One memory context for the program's text measuring; it lives as long as the process.
  static HDC DC = CreateCompatibleDC(nullptr);
  return DC;
}

void TCustomkdTreeList::InitView() {
  FBandFont = std::make_unique<TFont>();
  FHeaderFont = std::make_unique<TFont>();
  FPreviewFont = std::make_unique<TFont>();
  // Set before the change handler is attached below, so choosing the colour does not report a font
  // change during construction.
  FPreviewFont->SetColor(clBlue);
  FMeasureFont = std::make_unique<TFont>();
  // Starts from the control's own font. Unlike the three panel fonts, this one gets no change
  // handler here.
  FMeasureFont->Assign(GetFont());
  for (TFont* F : {FBandFont.get(), FHeaderFont.get(), FPreviewFont.get()})
    F->OnChange = TNotifyEvent(this, &TCustomkdTreeList::PanelFontChanged);
  // The links are completed with their handlers before they move into the members, so the members
  // never hold a link without one.
  auto Images = std::make_unique<TChangeLink>(), States = std::make_unique<TChangeLink>();
  Images->OnChange = TNotifyEvent(this, &TCustomkdTreeList::ImageListChanged);
  States->OnChange = TNotifyEvent(this, &TCustomkdTreeList::ImageListChanged);
  FImagesLink = std::move(Images);
  FStateImagesLink = std::move(States);
  SetBounds(GetLeft(), GetTop(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents, csDisplayDragImage});
  BuildButtonBitmaps();
  // Room for 64 rows up front; CalcDrawInfo keeps this memory from one call to the next.
  FDrawInfo.Rows.reserve(64);
}

// ---------------------------------------------------------------------------------------
// Relayout and metrics.

void TCustomkdTreeList::RequestLayout() {
  // Without a window there is nothing to lay out; creating the window relayouts.
  if (IsUpdating() || IsDestroying() || FInLayout || !HandleAllocated()) return;
  {
    // While this is set, a layout request raised from within CalcMetrics, for instance by a
    // changing scroll bar, returns at once instead of recursing. The block ends before the call
    // below, so that call runs with the flag restored.
    TScopedValue<bool> Guard(FInLayout, true);
    CalcMetrics();
  }
  FollowEditedRow();  // widths, fonts and row heights may have moved the edited cell
}

namespace {
// Line height of a font in pixels. The previous font is put back because the context is shared,
// and a failed measurement leaves the height at 0.
int32_t WgHeight(HDC DC, HFONT Font) {
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE S{0, 0};
  GetTextExtentPoint32(DC, "Wg", 2, &S);
  SelectObject(DC, Old);
  return S.cy;
}
}  // namespace

// Works from measurements to results: text heights first, then panel heights and the minimum row
// height, and last the caches and scroll positions that depend on them. Does nothing while loading
// or destroying, so FM keeps its former values then.
void TCustomkdTreeList::CalcMetrics() {
  if (IsLoading() || IsDestroying()) return;
  HDC DC = MeasureDC();
  const bool Flat = GetFlat();
  // At least one, so footers and rows keep one line of height even if no header row is counted.
  const int32_t HeaderRows = std::max(GetHeaderRowCount(), 1);
  FM.TopPanelHeight = 0;
  FM.BandTextHeight = WgHeight(DC, FBandFont->GetHandle());
  // With a text height of 13, one band row and the non-flat look this is 13 + 1 + 5 = 19. A hidden
  // panel has height 0 and so takes no room in CalcRectInfo.
  FM.BandPanelHeight = FShowBands ? FM.BandTextHeight * GetBandRowCountQ() + (Flat ? 0 : 1) + 5 : 0;
  FM.HeaderLineHeight =
      WgHeight(DC, FHeaderFont->GetHandle()) * std::max(GetHeaderMinRowCount(), 1) + (Flat ? 0 : 1) + 5;
  FM.HeaderPanelHeight = FShowHeader ? FM.HeaderLineHeight * HeaderRows : 0;
  FM.TextHeight = WgHeight(DC, MeasureFontHandle());
  FM.FooterLineHeight = FM.TextHeight + 7;
  FM.FooterHeight = FShowFooter ? FM.FooterLineHeight * HeaderRows + (Flat ? 0 : 1) + 3 : 0;
  FM.RowFooterHeight = FM.FooterLineHeight * HeaderRows + (FShowGrid && FShowPreviewGrid ? 1 : 0) + 2;
  FM.BottomPanelHeight = 0;
  FM.IndicatorWidth = FShowIndicator ? 12 : 0;
  FM.IndentWidth = 16;
  // Image lists are optional; without one the sizes are 0 and add nothing to indents or row
  // heights.
  FM.ImageWidth = FImages ? FImages->GetWidth() : 0;
  FM.ImageHeight = FImages ? FImages->GetHeight() : 0;
  FM.StateImageWidth = FStateImages ? FStateImages->GetWidth() : 0;
  FM.StateImageHeight = FStateImages ? FStateImages->GetHeight() : 0;
  FM.PreviewTextHeight = WgHeight(DC, FPreviewFont->GetHandle());
  {
    HGDIOBJ Old = SelectObject(DC, MeasureFontHandle());
    SIZE S{0, 0};
    GetTextExtentPoint32(DC, "0", 1, &S);
    SelectObject(DC, Old);
    // Never less than 1, even if measuring fails.
    FDigitWidth = std::max<int32_t>(S.cx, 1);
  }
  // The minimum row height.
  int32_t Min = std::max(FM.TextHeight + 3, 16);
  const int32_t G = FShowGrid && FShowPreviewGrid ? 1 : 0;
  // The images and the columns' own minimum are compared with the whole row, that is all header
  // lines together, but then raise the height of a single line. With one line, text height 13 and
  // an image of 24, the minimum goes from 16 to 24; a grid pixel makes it 25 and inverted
  // selection 27.
  if ((G + Min) * HeaderRows < FM.ImageHeight) Min = FM.ImageHeight;
  if ((G + Min) * HeaderRows < FM.StateImageHeight) Min = FM.StateImageHeight;
  const int32_t ColumnMin = GetMaxColumnMinRowHeight();
  if ((G + Min) * HeaderRows < ColumnMin) Min = ColumnMin;
  Min += G;
  if (IsInvertSelect()) Min += 2;
  FM.MinRowHeight = Min;
  // An unassigned height follows the minimum, and an assigned one is raised when it is too small.
  // If 20 was assigned and the minimum grows to 22, the height becomes 22; the next line then
  // drops the assignment, so a later smaller font can bring the height down again.
  if (!FRowHeightAssigned || FRowHeight < Min) FRowHeight = Min;
  if (FRowHeight == Min) FRowHeightAssigned = false;
  FM.NewItemRowSpacing = Flat ? 5 : 6;
  FM.NewItemRowHeight = 0;  // this control family never shows a new-item row

  // Cached heights come from the old metrics and must go before rows are laid out again. Scroll
  // positions are clamped after the visible nodes and the scroll bars are up to date, since the
  // limits depend on both.
  ClearRowHeightCache();
  RebuildVisibleNodes();
  LayoutCalculated();
  if (HandleAllocated()) UpdateScrollBars();
  ClampScrollPositions();
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Band and column widths.

namespace {
// Width figures of one band: Natural is what it takes when nothing is stretched or squeezed, Min
// is what it may not go below.
struct TBandSums {
  int32_t Natural = 0, Min = 0;
};
}  // namespace

// Header rows of a band lie under each other, so the widest row counts and not the sum. Rows of
// 100 + 50 and 120 pixels give a natural width of 150.
static TBandSums BandNaturalAndMin(TCustomkdTreeList* T, int32_t V) {
  TBandSums S;
  const int32_t Rows = T->GetBandHeaderRowCount(V);
  int32_t WidestRow = 0, WidestMin = 0;
  for (int32_t R = 0; R < Rows; ++R) {
    int32_t W = 0, M = 0;
    const int32_t N = T->GetBandRowColumnCount(V, R);
    for (int32_t P = 0; P < N; ++P) {
      const int32_t C = T->GetBandRowColumn(V, R, P);
      W += T->GetColumnWidth(C);
      M += T->GetColumnMinWidth(C);
    }
    WidestRow = std::max(WidestRow, W);
    WidestMin = std::max(WidestMin, M);
  }
  S.Natural = T->IsBandHeaderWidthQ() ? WidestRow : 0;
  // Used both when the headers do not determine the width and when the band has no columns to add
  // up.
  if (S.Natural == 0) S.Natural = T->GetBandOwnWidth(V);
  // A band that cannot be sized has its own width as minimum, which keeps auto width from
  // squeezing it.
  const int32_t OwnMin = T->CanBandSizing(V) ? T->GetBandOwnMinWidth(V) : T->GetBandOwnWidth(V);
  S.Min = std::max(OwnMin, WidestMin);
  // Keeps Natural at or above Min, which the callers rely on when they share out space.
  S.Natural = std::max(S.Natural, S.Min);
  return S;
}

// Total width of the visible bands. Without auto width it is the sum of the natural widths; with
// it, the client width less the indicator, but not below the minimums. A client width of 300 and
// an indicator of 12 give 288, or 320 if the bands need at least 320. If no band can be sized
// there is nothing to stretch, and the minimums are the answer.
int32_t TCustomkdTreeList::GetDataWidth() {
  const int32_t Count = GetVisibleBandCount();
  int32_t N = 0, M = 0;
  bool AnySizable = false;
  for (int32_t V = 0; V < Count; ++V) {
    const TBandSums S = BandNaturalAndMin(this, V);
    N += S.Natural;
    M += S.Min;
    AnySizable = AnySizable || CanBandSizing(V);
  }
  if (!IsAutoWidth()) return N;
  if (!AnySizable) return M;
  const int32_t W = RectWidth(GetClientRect()) - (FShowIndicator ? FM.IndicatorWidth : 0);
  return std::max(W, M);
}

// Returns 0 for an index outside the visible bands. With auto width it shares GetDataWidth among
// the bands in proportion to their natural widths.
int32_t TCustomkdTreeList::GetBandWidth(int32_t VisibleBand) {
  const int32_t Count = GetVisibleBandCount();
  if (VisibleBand < 0 || VisibleBand >= Count) return 0;
  if (!IsAutoWidth()) return BandNaturalAndMin(this, VisibleBand).Natural;
  const int32_t A = GetDataWidth();
  // The last band absorbs the rounding. The recursion asks only for bands before the last, which
  // do not come through this branch, so it goes one level deep.
  if (VisibleBand == Count - 1) {
    int32_t Others = 0;
    for (int32_t V = 0; V < Count - 1; ++V) Others += GetBandWidth(V);
    return A - Others;
  }
  const TBandSums Own = BandNaturalAndMin(this, VisibleBand);
  if (!CanBandSizing(VisibleBand)) return Own.Natural;
  int32_t N = 0, M = 0;
  for (int32_t V = 0; V < Count; ++V) {
    const TBandSums S = BandNaturalAndMin(this, V);
    N += S.Natural;
    M += S.Min;
  }
  // Finds out whether a proportional share falls below its band's minimum. NPrime adds up the
  // natural widths of the sizable bands that are large enough, as they alone divide the surplus.
  bool AnyBelow = false;
  int32_t NPrime = 0;
  for (int32_t V = 0; V < Count; ++V) {
    if (!CanBandSizing(V)) continue;
    const TBandSums S = BandNaturalAndMin(this, V);
    if (MulDivI(A, S.Natural, N) < S.Min)
      AnyBelow = true;
    else
      NPrime += S.Natural;
  }
  // Example with 200 pixels, natural widths 100, 100, 200 and minimums 80, 20, 20: the plain share
  // of the first band is 50, so it gets its minimum of 80. The surplus is 200 - 120 = 80 and
  // NPrime is 300, so the second gets 20 + 27 = 47 and the last the remaining 73.
  if (!AnyBelow) return MulDivI(A, Own.Natural, N);
  if (MulDivI(A, Own.Natural, N) < Own.Min) return Own.Min;
  return Own.Min + MulDivI(A - M, Own.Natural, NPrime);
}

// Position within the scrolling content, before the scroll position is subtracted. Fixed bands do
// not scroll: they are left out of the sum and have offset 0 themselves, as do invalid indexes.
int32_t TCustomkdTreeList::GetBandOffset(int32_t VisibleBand) {
  const int32_t Count = GetVisibleBandCount();
  if (VisibleBand < 0 || VisibleBand >= Count || GetBandFixedKind(VisibleBand) != bfNone) return 0;
  int32_t X = 0;
  for (int32_t V = 0; V < VisibleBand; ++V)
    if (GetBandFixedKind(V) == bfNone) X += GetBandWidth(V);
  return X;
}

// Width of the content that moves when scrolling, that is all bands less the fixed ones.
int32_t TCustomkdTreeList::GetScrollWidth() {
  int32_t W = GetDataWidth();
  const int32_t Count = GetVisibleBandCount();
  for (int32_t V = 0; V < Count; ++V)
    if (GetBandFixedKind(V) != bfNone) W -= GetBandWidth(V);
  return W;
}

// Width of the window onto the scrolling content. Fixed bands are taken off only without auto
// width.
int32_t TCustomkdTreeList::GetScrollAreaWidth() {
  int32_t W = RectWidth(GetClientRect()) - FM.IndicatorWidth;
  if (!IsAutoWidth()) {
    const int32_t Count = GetVisibleBandCount();
    for (int32_t V = 0; V < Count; ++V)
      if (GetBandFixedKind(V) != bfNone) W -= GetBandWidth(V);
  }
  return W;
}

// Looks for a left-fixed first band alone; a list whose one fixed band is on the right answers
// false.
bool TCustomkdTreeList::HasFixedBand() {
  const int32_t Count = GetVisibleBandCount();
  return Count > 0 && GetBandFixedKind(0) == bfLeft;
}

int32_t TCustomkdTreeList::GetBand0Width() { return GetVisibleBandCount() > 0 ? GetBandWidth(0) : 0; }

// Fills Widths by position so that the row adds up to Available. Example with 200 pixels, widths
// 100, 100, 200 and minimums 80, 20, 20: the first share of 50 is too small, so that column is set
// to 80; the other two then divide 120 as 40 and 80.
void TCustomkdTreeList::DistributeRow(int32_t V, int32_t Row, int32_t Available, std::vector<int32_t>& Widths) {
  const int32_t N = GetBandRowColumnCount(V, Row);
  Widths.assign(static_cast<size_t>(std::max(N, 0)), 0);
  if (N <= 0) return;
  // Columns that cannot be sized keep their width; the rest share what is left.
  std::vector<char>& Fixed = FRowFixed;
  // A member reused as scratch space, so repeated layouts need no new allocation once it is large
  // enough.
  Fixed.assign(static_cast<size_t>(N), 0);
  int32_t Avail = Available;
  for (int32_t P = 0; P < N; ++P) {
    const int32_t C = GetBandRowColumn(V, Row, P);
    if (!CanColumnSizing(C)) {
      Widths[static_cast<size_t>(P)] = GetColumnWidth(C);
      Fixed[static_cast<size_t>(P)] = 1;
      Avail -= GetColumnWidth(C);
    }
  }
  // Each repeat settles one more column at its minimum, so the loop ends after at most N + 1
  // passes.
  for (bool Again = true; Again;) {
    Again = false;
    int32_t Sum = 0;
    for (int32_t P = 0; P < N; ++P)
      if (!Fixed[static_cast<size_t>(P)]) Sum += GetColumnWidth(GetBandRowColumn(V, Row, P));
    // No column with a width is left to share the space, and the remainder goes to the last column
    // below.
    if (Sum <= 0) break;
    for (int32_t P = 0; P < N; ++P) {
      if (Fixed[static_cast<size_t>(P)]) continue;
      const int32_t C = GetBandRowColumn(V, Row, P);
      const int32_t Share = MulDivI(Avail, GetColumnWidth(C), Sum);
      if (Share < GetColumnMinWidth(C)) {
        Widths[static_cast<size_t>(P)] = GetColumnMinWidth(C);
        Fixed[static_cast<size_t>(P)] = 1;
        Avail -= GetColumnMinWidth(C);
        Again = true;
        // Settling a column changes both the space left and the sum of the others, so shares
        // computed earlier in this pass no longer hold and the pass starts over.
        break;
      }
    }
    if (!Again) {
      for (int32_t P = 0; P < N; ++P)
        if (!Fixed[static_cast<size_t>(P)])
          Widths[static_cast<size_t>(P)] = MulDivI(Avail, GetColumnWidth(GetBandRowColumn(V, Row, P)), Sum);
    }
  }
  // The last column takes the remainder, so the row fills the band exactly.
  int32_t Others = 0;
  for (int32_t P = 0; P + 1 < N; ++P) Others += Widths[static_cast<size_t>(P)];
  // This also replaces the width of a last column that was fixed above: two unsizable columns of
  // 50 and 60 in a band of 150 become 50 and 100.
  Widths[static_cast<size_t>(N - 1)] = Available - Others;
}

// Finds the column's header row and distributes that whole row to learn one width. It overwrites
// FRowWidths, so it must not be called while that array is being read. A column in no visible band
// gives 0.
int32_t TCustomkdTreeList::CalcColumnAutoWidth(int32_t Column) {
  const int32_t Count = GetVisibleBandCount();
  for (int32_t V = 0; V < Count; ++V) {
    const int32_t Rows = GetBandHeaderRowCount(V);
    for (int32_t R = 0; R < Rows; ++R) {
      const int32_t N = GetBandRowColumnCount(V, R);
      for (int32_t P = 0; P < N; ++P) {
        if (GetBandRowColumn(V, R, P) != Column) continue;
        DistributeRow(V, R, GetBandWidth(V), FRowWidths);
        return FRowWidths[static_cast<size_t>(P)];
      }
    }
  }
  return 0;
}

int32_t TCustomkdTreeList::GetColumnAutoWidth(int32_t Column) { return CalcColumnAutoWidth(Column); }

int32_t TCustomkdTreeList::GetVisibleColumnCount() {
  int32_t N = 0;
  const int32_t Count = GetVisibleBandCount();
  for (int32_t V = 0; V < Count; ++V) {
    const int32_t Rows = GetBandHeaderRowCount(V);
    for (int32_t R = 0; R < Rows; ++R) N += GetBandRowColumnCount(V, R);
  }
  return N;
}

// The flat order runs by header row first, then by band, then by position. If band 0 has rows A B
// and C, and band 1 has one row D, the indexes 0 to 3 are A, B, D, C. An index out of range gives
// -1.
int32_t TCustomkdTreeList::GetVisibleColumn(int32_t FlatIndex) {
  if (FlatIndex < 0) return -1;
  const int32_t Count = GetVisibleBandCount();
  int32_t MaxRows = 0;
  for (int32_t V = 0; V < Count; ++V) MaxRows = std::max(MaxRows, GetBandHeaderRowCount(V));
  int32_t K = 0;
  for (int32_t R = 0; R < MaxRows; ++R)
    for (int32_t V = 0; V < Count; ++V) {
      // Bands may have fewer header rows than the tallest one; they add nothing to the lower rows.
      if (R >= GetBandHeaderRowCount(V)) continue;
      const int32_t N = GetBandRowColumnCount(V, R);
      for (int32_t P = 0; P < N; ++P, ++K)
        if (K == FlatIndex) return GetBandRowColumn(V, R, P);
    }
  return -1;
}

// Inverse of GetVisibleColumn. A column that is not visible also gives 0, so the result alone does
// not tell it from the first visible column.
int32_t TCustomkdTreeList::GetVisibleColumnIndex(int32_t Column) {
  const int32_t N = GetVisibleColumnCount();
  for (int32_t I = 0; I < N; ++I)
    if (GetVisibleColumn(I) == Column) return I;
  return 0;
}

void TCustomkdTreeList::MakeBandVisible(int32_t V) {
  if (GetVisibleBandCount() < 2 || V < 0 || V >= GetVisibleBandCount() || GetBandFixedKind(V) != bfNone) return;
  const int32_t O = GetBandOffset(V), W = GetBandWidth(V), A = GetScrollAreaWidth();
  // Scrolls no further than needed. For a band at 300 that is 80 wide, in an area of 200 scrolled
  // to 0, the new position is 300 + 80 - 200 = 180. A band wider than the area is aligned at its
  // left edge instead, which is what the minimum is for.
  if (O < GetLeftCoord())
    SetLeftCoord(O);
  else if (O + W > GetLeftCoord() + A)
    SetLeftCoord(std::min(O, O + W - A));
}

// Takes a flat index as GetVisibleColumn does, and scrolls by the same rule as MakeBandVisible,
// applied to a single column.
void TCustomkdTreeList::MakeColumnVisible(int32_t Flat) {
  const int32_t C = GetVisibleColumn(Flat);
  if (C < 0) return;
  const int32_t Count = GetVisibleBandCount();
  for (int32_t V = 0; V < Count; ++V) {
    // Fixed bands do not scroll, so a column inside one needs no move.
    if (GetBandFixedKind(V) != bfNone) continue;
    const int32_t Rows = GetBandHeaderRowCount(V);
    for (int32_t R = 0; R < Rows; ++R) {
      const int32_t N = GetBandRowColumnCount(V, R);
      // Starts again at the band's left edge for each header row, because the rows are stacked and
      // not side by side.
      int32_t X = GetBandOffset(V);
      for (int32_t P = 0; P < N; ++P) {
        const int32_t Col = GetBandRowColumn(V, R, P);
        const int32_t W = GetColumnAutoWidth(Col);
        if (Col == C) {
          const int32_t A = GetScrollAreaWidth();
          if (X < GetLeftCoord())
            SetLeftCoord(X);
          else if (X + W > GetLeftCoord() + A)
            SetLeftCoord(std::min(X, X + W - A));
          return;
        }
        X += W;
      }
    }
  }
}

// Number of header lines a cell covers. Cells above the band's last row cover one; those in the
// last row may reach down to the bottom. With 3 lines and 2 rows, a cell in row 1 covers 2 lines
// if it has no limit of its own, and 1 line if its limit is 1.
int32_t TCustomkdTreeList::GetHeaderLineSpan(int32_t V, int32_t Row, int32_t Pos) {
  const int32_t Rows = GetBandHeaderRowCount(V);
  if (Row != Rows - 1) return 1;
  const int32_t Lines = std::max(GetHeaderRowCount(), 1);
  int32_t Span = GetColumnHeaderMaxLineCount(GetBandRowColumn(V, Row, Pos));
  if (Span == 0 || Row + Span > Lines) Span = Lines - Row;
  return std::max(Span, 1);
}

// ---------------------------------------------------------------------------------------
// The draw info.

TCustomkdTreeList::TkdTreeListDrawInfo TCustomkdTreeList::CalcRectInfo() {
  TkdTreeListDrawInfo I;
  const TRect C = GetClientRect();
  I.ClientRect = C;
  // Y moves down from the top and B up from the bottom, each past the panels in turn; the cells
  // get what is left between them.
  int32_t Y = C.top;
  I.TopPanelRect = TRect{C.left, Y, C.right, Y + FM.TopPanelHeight};
  Y += FM.TopPanelHeight;
  I.BandRect = TRect{C.left + FM.IndicatorWidth, Y, C.right, Y + FM.BandPanelHeight};
  if (FM.IndicatorWidth > 0) I.BandIndicatorRect = TRect{C.left, Y, C.left + FM.IndicatorWidth, Y + FM.BandPanelHeight};
  Y += FM.BandPanelHeight;
  I.HeaderRect = TRect{C.left + FM.IndicatorWidth, Y, C.right, Y + FM.HeaderPanelHeight};
  if (FM.IndicatorWidth > 0)
    I.HeaderIndicatorRect = TRect{C.left, Y, C.left + FM.IndicatorWidth, Y + FM.HeaderPanelHeight};
  Y += FM.HeaderPanelHeight;
  if (FM.NewItemRowHeight > 0) I.NewItemRowRect = TRect{C.left, Y, C.right, Y + FM.NewItemRowHeight};
  Y += FM.NewItemRowHeight;
  int32_t B = C.bottom;
  I.BottomPanelRect = TRect{C.left, B - FM.BottomPanelHeight, C.right, B};
  B -= FM.BottomPanelHeight;
  I.FooterRect = TRect{C.left, B - FM.FooterHeight, C.right, B};
  B -= FM.FooterHeight;
  // In a window too low for its panels B would lie above Y; the maximum then gives the cells
  // height 0 instead of an inverted rectangle.
  I.CellsRect = TRect{C.left + FM.IndicatorWidth, Y, C.right, std::max(B, Y)};
  I.IndicatorRect = TRect{C.left, Y, I.CellsRect.left, I.CellsRect.bottom};
  return I;
}

// Rebuilds FDrawInfo and returns a reference to it, so the contents last only until the next call.
// Bands come first, because header cells are placed inside them, and the rows use the edges that
// the bands have settled.
const TCustomkdTreeList::TkdTreeListDrawInfo& TCustomkdTreeList::CalcDrawInfo() {
  TkdTreeListDrawInfo& I = FDrawInfo;
  {
    // Keep the arrays' memory: a paint after the first allocates nothing.
    std::vector<TBandEntry> Bands = std::move(I.Bands);
    std::vector<THeaderEntry> Headers = std::move(I.Headers);
    std::vector<TEmptyBandEntry> Empty = std::move(I.EmptyBands);
    std::vector<TRowEntry> Rows = std::move(I.Rows);
    // Assigning a fresh structure resets the indexes and rectangles to their defaults. It would
    // also discard the arrays, which is why they are moved out before and back in after.
    I = CalcRectInfo();
    I.Bands = std::move(Bands);
    I.Headers = std::move(Headers);
    I.EmptyBands = std::move(Empty);
    I.Rows = std::move(Rows);
    I.Bands.clear();
    I.Headers.clear();
    I.EmptyBands.clear();
    I.Rows.clear();
  }
  const int32_t LeftCoord = GetLeftCoord();
  const int32_t Count = GetVisibleBandCount();
  // 2. Bands.
  int32_t ScrollStart = I.BandRect.left, ScrollEnd = I.BandRect.right;
  int32_t FixedLeftEnd = I.BandRect.left;
  if (Count > 0 && GetBandFixedKind(0) == bfLeft) {
    const int32_t W = GetBandWidth(0);
    I.FixedLeftIndex = 0;
    // Reaches from the band panel through the headers to the top of the cells, while the band
    // entry below covers the band panel alone and leaves FFixedBandLineWidth pixels free at its
    // right edge.
    I.FixedLeftRect = TRect{I.BandRect.left, I.BandRect.top, I.BandRect.left + W, I.CellsRect.top};
    ScrollStart += W;
    FixedLeftEnd = I.FixedLeftRect.right;
    TBandEntry E;
    E.Band = 0;
    E.Rect = TRect{I.BandRect.left, I.BandRect.top, I.FixedLeftRect.right - FFixedBandLineWidth, I.BandRect.bottom};
    E.Clip = E.Rect;
    I.Bands.push_back(E);
  }
  const int32_t DataWidth = GetDataWidth();
  // Handles bands that do not fill the width. With the band area from 12 to 300, a data width of
  // 200 and no scrolling, End is 212: the panels are cut there and the rest becomes the empty
  // area.
  if (DataWidth < RectWidth(I.BandRect)) {
    const int32_t End = I.BandRect.left + DataWidth - (I.FixedLeftIndex < 0 ? LeftCoord : 0);
    if (End < I.BandRect.right) {
      I.EmptyRightRect = TRect{End, I.BandRect.top, I.ClientRect.right, I.CellsRect.bottom};
      I.BandRect.right = End;
      I.HeaderRect.right = End;
      if (!IsRectEmpty(&I.NewItemRowRect)) I.NewItemRowRect.right = End;
      ScrollEnd = End;
    }
  }
  if (Count > 0 && GetBandFixedKind(Count - 1) == bfRight && Count - 1 != I.FixedLeftIndex) {
    const int32_t V = Count - 1, W = GetBandWidth(V);
    // Uses the right edge as cut back just above, so the fixed band sits against the data and not
    // at the window's edge. The maximum keeps it from overlapping a left-fixed band in a narrow
    // window.
    int32_t L = std::max({I.BandRect.right - W, FixedLeftEnd, I.ClientRect.left + FM.IndicatorWidth});
    I.FixedRightIndex = V;
    I.FixedRightRect = TRect{L, I.BandRect.top, L + W, I.CellsRect.top};
    ScrollEnd = L;
  }
  {
    int32_t X = ScrollStart - LeftCoord;
    for (int32_t V = 0; V < Count; ++V) {
      if (V == I.FixedLeftIndex || V == I.FixedRightIndex) continue;
      const int32_t W = GetBandWidth(V);
      // Touching counts as meeting, so a band that ends exactly at the edge of the scroll area is
      // still entered, with an empty Clip.
      if (Meets(X - ScrollStart, X - ScrollStart + W, 0, ScrollEnd - ScrollStart)) {
        TBandEntry E;
        E.Band = V;
        E.Rect = TRect{X, I.BandRect.top, X + W, I.BandRect.bottom};
        E.Clip = TRect{std::max(X, ScrollStart), I.BandRect.top, std::min(X + W, ScrollEnd), I.BandRect.bottom};
        I.Bands.push_back(E);
      }
      // Also set for bands scrolled out of view, so it ends as the last band that is not fixed.
      if (I.FixedRightIndex >= 0) I.LastScrollBandIndex = V;
      X += W;
    }
  }
  // Added last, so Bands runs left fixed, scrolling, right fixed.
  if (I.FixedRightIndex >= 0) {
    TBandEntry E;
    E.Band = I.FixedRightIndex;
    E.Rect =
        TRect{I.FixedRightRect.left + FFixedBandLineWidth, I.BandRect.top, I.FixedRightRect.right, I.BandRect.bottom};
    E.Clip = TRect{E.Rect.left, E.Rect.top, std::min(E.Rect.right, I.BandRect.right), E.Rect.bottom};
    I.Bands.push_back(E);
  }
  // 3. Header cells.
  const int32_t HeaderLines = std::max(GetHeaderRowCount(), 1);
  for (const TBandEntry& B : I.Bands) {
    const int32_t Rows = GetBandHeaderRowCount(B.Band);
    // A band without columns has no header cells; one entry of the full header height covers the
    // space under it.
    if (Rows == 0) {
      TEmptyBandEntry E;
      E.Band = B.Band;
      E.Rect = TRect{B.Clip.left, B.Rect.bottom, B.Clip.right, B.Rect.bottom + FM.HeaderPanelHeight};
      E.CutRight = B.Clip.right < B.Rect.right;
      I.EmptyBands.push_back(E);
      continue;
    }
    // Taken from the entry's rectangle, so in a fixed band the columns share the width without the
    // pixels left free for its line.
    const int32_t BW = RectWidth(B.Rect);
    for (int32_t R = 0; R < Rows; ++R) {
      // The loop below reads FRowWidths, a shared array. Nothing called inside it may ask for
      // GetColumnAutoWidth, which would overwrite the widths still to be read.
      DistributeRow(B.Band, R, BW, FRowWidths);
      const int32_t N = static_cast<int32_t>(FRowWidths.size());
      int32_t X = B.Rect.left;
      for (int32_t P = 0; P < N; ++P) {
        const int32_t W = FRowWidths[static_cast<size_t>(P)];
        THeaderEntry H;
        H.Column = GetBandRowColumn(B.Band, R, P);
        H.Band = B.Band;
        H.Row = R;
        H.Pos = P;
        H.LineSpan = GetHeaderLineSpan(B.Band, R, P);
        H.MultiLine = IsColumnMultiLine(H.Column);
        H.FirstInRow = P == 0;
        H.LastInRow = P == N - 1;
        H.FirstOfFirstBand = P == 0 && B.Band == 0;
        H.LastOfLastBand = P == N - 1 && B.Band == Count - 1;
        const int32_t Top = B.Rect.bottom + FM.HeaderLineHeight * R;
        H.Rect = TRect{X, Top, X + W, Top + FM.HeaderLineHeight * H.LineSpan};
        // Advances before the visibility test, so cells clipped away on the left still push the
        // following ones to their place.
        X += W;
        if (H.Rect.right <= B.Clip.left || H.Rect.left >= B.Clip.right) continue;
        H.Clip =
            TRect{std::max(H.Rect.left, B.Clip.left), H.Rect.top, std::min(H.Rect.right, B.Clip.right), H.Rect.bottom};
        // A cell in the last row that stops short of the bottom line leaves a gap beneath it,
        // which is recorded for the area under that cell.
        if (R == Rows - 1 && R + H.LineSpan < HeaderLines)
          H.Empty = TRect{H.Clip.left, H.Rect.bottom, H.Clip.right, I.HeaderRect.bottom};
        I.Headers.push_back(H);
      }
    }
  }
  // 4. Rows.
  {
    int32_t Y = I.CellsRect.top;
    const bool Preview = IsShowPreview();
    // Takes rows until the area is full, so the last one may be cut off at the bottom.
    for (TkdTreeListNode* N = GetTopVisibleNode(); N && Y < I.CellsRect.bottom; N = GetNextVisible(N)) {
      TRowEntry E;
      E.Node = N;
      E.Selected = IsNodeSelected(N);
      E.Height = GetRowHeightEx(N, FRowHeight, false);
      E.PreviewLines = Preview ? GetPreviewLineCount(N) : 0;
      // Read after GetRowHeightEx above, since that call is what fills the node's line count.
      E.LineCount = IsRowAutoHeight() ? N->FRowLineCount : -1;
      E.FooterCount = GetRowFooterCount(N);
      E.FooterHeight = E.FooterCount * FM.RowFooterHeight;
      I.Rows.push_back(E);
      Y += E.Height;
    }
    // 5. DataRight.
    I.DataRight = DataWidth + I.CellsRect.left - 1;
    // DataRight is the last pixel that belongs to the data, hence the 1 taken off before.
    // Scrolling moves it left only if no left band is fixed, and a fixed right band caps it at the
    // edge of the cells.
    if (I.FixedLeftIndex < 0) I.DataRight -= LeftCoord;
    if (I.FixedRightIndex >= 0) I.DataRight = std::min(I.DataRight, I.CellsRect.right - 1);
    // 6. Rows that end early.
    if (Y < I.CellsRect.bottom) {
      // Also an inclusive coordinate. The indicator column is shortened to end with the rows.
      I.LastRowBottom = Y - 1;
      I.EmptyBottomRect = TRect{I.ClientRect.left, Y, I.DataRight + 1, I.CellsRect.bottom};
      I.IndicatorRect.bottom = Y;
    }
  }
  // 7. The tree column.
  if (Count > 0) {
    // The tree is drawn in band 0; its width is limited to the part in front of the fixed band's
    // line and of a right-fixed band, and does not go below 0.
    int32_t W = GetBandWidth(0);
    if (I.FixedLeftIndex >= 0) W = std::min(W, I.FixedLeftRect.right - FFixedBandLineWidth - I.CellsRect.left);
    if (I.FixedRightIndex >= 0) {
      const int32_t Start = I.CellsRect.left - (I.FixedLeftIndex < 0 ? LeftCoord : 0);
      W = std::min(W, I.FixedRightRect.left - Start);
    }
    I.TreeColumnWidth = std::max(W, 0);
  }
  // 8.
  I.GridLineWidth = FShowGrid ? FRowSeparatorLineWidth : 0;
  // Hidden panels become all-zero rectangles. This has to come last, because the steps above take
  // positions from rectangles such as BandRect even when their height is 0.
  for (TRect* R : {&I.TopPanelRect, &I.BandRect, &I.BandIndicatorRect, &I.HeaderRect, &I.HeaderIndicatorRect,
                   &I.NewItemRowRect, &I.FooterRect, &I.BottomPanelRect})
    if (R->bottom <= R->top) *R = TRect{0, 0, 0, 0};
  return I;
}

// Computes the rectangle afresh and leaves FDrawInfo alone, so references to it keep their
// contents.
TRect TCustomkdTreeList::GetRowsRect() { return CalcRectInfo().CellsRect; }

// ---------------------------------------------------------------------------------------
// Rows and cells.

void TCustomkdTreeList::GetNodeIndents(TkdTreeListNode* Node, int32_t& LevelIndent, int32_t& TextIndent) {
  // With an indent width of 16, a node at level 1 with children has a level indent of 32; a leaf
  // there has 16, unless the style is psStandard, and hiding the root takes off 16. The text
  // follows after the images: state image space is added only for nodes that have one, while the
  // normal image width is added for all nodes.
  const int32_t L = Node->GetLevel(), IW = FM.IndentWidth;
  if (Node->GetHasChildren() || FPaintStyle == TkdTreeListPaintStyle::psStandard)
    LevelIndent = IW * (L + 1);
  else
    LevelIndent = IW * L;
  if (!GetShowRoot()) LevelIndent -= IW;
  TextIndent = LevelIndent + (GetNodeStateIndex(Node) != -1 ? FM.StateImageWidth : 0) + FM.ImageWidth;
}

int32_t TCustomkdTreeList::GetRowHeightEx(TkdTreeListNode* Node, int32_t Base, bool NoCache) {
  const int32_t HeaderRows = std::max(GetHeaderRowCount(), 1);
  const int32_t H = FShowGrid ? FRowSeparatorLineWidth : 0;
  if (!Node) return HeaderRows * Base + H;
  // A stored height of 0 means not yet calculated.
  if (!NoCache && Node->FRowHeight != 0) return Node->FRowHeight;
  // GetRowLineCount answers from the node while both stored values are set; clearing this one
  // makes it measure again.
  Node->FRowLineCount = 0;
  const int32_t P = IsShowPreview() ? std::max(GetPreviewLineCount(Node), 0) : 0;
  int32_t C = -1;
  // Automatic height applies only to rows with a single header line and no preview. With a text
  // height of 13, a cell of three lines needs 3 * 13 + 3 = 42, which replaces a base of 17.
  if (P == 0 && HeaderRows == 1 && IsRowAutoHeight()) {
    int32_t Need = Base;
    C = GetRowLineCount(Node, Need);
    if (C > 1 && Need <= Base) Base += (C - 1) * FM.TextHeight;
    Base = std::max(Base, Need);
  }
  int32_t Result = H + HeaderRows * Base + P * FM.PreviewTextHeight + (P > 0 && FShowGrid && FShowPreviewGrid ? 1 : 0);
  if (!FShowGrid && Node->GetHasChildren() && FPaintStyle == TkdTreeListPaintStyle::psOutlook) ++Result;
  if (P > 0) Result += 2;
  // The base height already contains a pixel for the grid. With a base of 17, made of 16 and that
  // pixel, and a separator of 1, the row comes to 1 + 17 - 1 = 17.
  if (FShowGrid && FShowPreviewGrid) --Result;
  Result += GetRowFooterCount(Node) * FM.RowFooterHeight;
  // With NoCache the height is returned without being stored in the node.
  if (!NoCache) {
    Node->FRowHeight = Result;
    Node->FRowLineCount = C;
  }
  return Result;
}

int32_t TCustomkdTreeList::GetRowLineCount(TkdTreeListNode* Node, int32_t& Height) {
  // This shortcut leaves Height as it came in, so a caller that needs the height has to clear the
  // stored line count first, as GetRowHeightEx does.
  if (Node->FRowHeight != 0 && Node->FRowLineCount != 0) return Node->FRowLineCount;
  int32_t Answer = -1;
  const int32_t N = GetVisibleColumnCount();
  const bool Invert = IsInvertSelect(), GridFlag = FShowGrid && FShowPreviewGrid;
  for (int32_t I = 0; I < N; ++I) {
    const int32_t C = GetVisibleColumn(I);
    const std::string Text = GetCellText(Node, C);
    int32_t W = GetColumnAutoWidth(C);
    // The first visible column also holds the tree, so its text has less room by the indent and
    // wraps earlier.
    if (I == 0) {
      int32_t Level = 0, TextIndent = 0;
      GetNodeIndents(Node, Level, TextIndent);
      W -= TextIndent + (Invert ? 1 : 0);
    }
    if (I == N - 1 && Invert) W -= 1;
    if (GridFlag) W -= 1;
    const int32_t H0 = Height;
    int32_t Lines = -1, LineHeight = Height;
    if (CalcCellLines(Node, C, Text, W, FM.TextHeight, FMaxRowLineCount, Lines, LineHeight)) {
      // The cell text was measured without the grid pixel and the selection frame, so their height
      // is added here.
      if (GridFlag) LineHeight += 1;
      if (Invert) LineHeight += 2;
    }
    // Height grows to the tallest cell so far and never shrinks below what the caller passed in.
    // The result is the largest line count, or -1 if no column is visible.
    Height = std::max(H0, LineHeight);
    Answer = std::max(Answer, Lines);
  }
  return Answer;
}

// A branch ends below its last node, so that node carries the footers of each ancestor that ends
// with it. If x is the last child of p and p the last child of r, and levels 0 and 1 have footers,
// x carries two. The climb stops at the first node that has a following sibling.
int32_t TCustomkdTreeList::GetRowFooterCount(TkdTreeListNode* Node) {
  if (!FShowRowFooter || !Node || Node->GetCount() > 0) return 0;
  int32_t Count = 0;
  for (TkdTreeListNode* N = Node; N->GetParent() && N->GetIsLast(); N = N->GetParent())
    if (IsLevelFooter(N->GetParent()->GetLevel())) ++Count;
  return Count;
}

// Climbs the same path as GetRowFooterCount, so footer 0 belongs to the innermost level. In the
// example of x in p in r, footer 0 gives level 1, footer 1 gives level 0, and a higher number
// gives -1.
int32_t TCustomkdTreeList::GetRowFooterLevel(TkdTreeListNode* Node, int32_t Footer) {
  int32_t K = 0;
  for (TkdTreeListNode* N = Node; N && N->GetParent() && N->GetIsLast(); N = N->GetParent())
    if (IsLevelFooter(N->GetParent()->GetLevel()) && K++ == Footer) return N->GetParent()->GetLevel();
  return -1;
}

TRect TCustomkdTreeList::GetRowFooterRect(TkdTreeListNode* Node, int32_t Footer, const TkdTreeListDrawInfo& I,
                                          int32_t FooterTop) {
  // The footer is indented one step beyond its level: level 1 with a width of 16 starts at 32, or
  // at 16 with the root hidden. Footers are stacked downwards from FooterTop.
  const int32_t V = GetRowFooterLevel(Node, Footer), G = FShowGrid ? 1 : 0, IW = FM.IndentWidth;
  TRect R{I.CellsRect.left + (V < 0 ? 0 : (V + 1) * IW), FooterTop + Footer * FM.RowFooterHeight,
          I.CellsRect.left + GetDataWidth() - G, 0};
  R.bottom = R.top + FM.RowFooterHeight;
  if (!GetShowRoot()) R.left -= IW;
  // Without a left-fixed band both edges scroll. With one, the left edge stays in place with the
  // tree and only the right edge moves.
  if (I.FixedLeftIndex < 0) {
    R.left -= GetLeftCoord();
    R.right -= GetLeftCoord();
  } else {
    R.right -= GetLeftCoord();
  }
  // Keeps the footer from running past the cells on the right, or from starting beyond the fixed
  // band.
  if (I.FixedRightIndex >= 0) {
    if (R.right >= I.CellsRect.right) R.right = I.CellsRect.right - G;
    R.left = std::min(R.left, I.FixedRightRect.left);
  }
  R.left = std::max(R.left, I.CellsRect.left);
  return R;
}

int32_t TCustomkdTreeList::GetPreviewLineCount(TkdTreeListNode* Node) {
  // Without automatic calculation each node gets the set number of lines, and a negative setting
  // counts as none.
  if (!Node || !IsOptionExOn(aoAutoCalcPreviewLines)) return std::max(FPreviewLines, 0);
  const std::string Text = GetPreviewText(Node);
  if (Text.empty()) return 0;
  int32_t Level = 0, TextIndent = 0;
  GetNodeIndents(Node, Level, TextIndent);
  // The preview text begins behind the node's indent, so deeper nodes have a narrower area and may
  // need more lines.
  const int32_t Width = GetDataWidth() - (FShowGrid ? 1 : 0) - TextIndent - FIndentDesc;
  return std::max(
      MeasureTextLines(Text, Width, FM.PreviewTextHeight, FPreviewFont->GetHandle(), FPreviewLines, nullptr), 0);
}

// Counts the lines of wrapped text. A cap of -1 means no limit, while a cap of 0 or an empty text
// gives 0 lines and height 0.
int32_t TCustomkdTreeList::MeasureTextLines(const std::string& Text, int32_t Width, int32_t LineHeight, HFONT Font,
                                            int32_t Cap, int32_t* Height) {
  if (Height) *Height = 0;
  if (Text.empty() || Cap == 0) return 0;
  HDC DC = MeasureDC();
  HGDIOBJ Old = SelectObject(DC, Font);
  if (LineHeight <= 0) {
    SIZE S{0, 0};
    GetTextExtentPoint32(DC, "Wg", 2, &S);
    LineHeight = std::max<int32_t>(S.cy, 1);
  }
  // Four pixels are kept off the text width, and at least one pixel remains for very narrow
  // columns. DT_CALCRECT makes DrawText extend the rectangle's bottom without drawing anything.
  RECT R{0, 0, std::max(Width - 4, 1), 0};
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(DC, Old);
  int32_t H = R.bottom - R.top;
  // With a line height of 13, a measured 39 gives 3 lines and a height of 42 with the 3 pixels
  // added below. A cap of 2 cuts this to 2 lines and 26 + 3 = 29.
  int32_t Lines = H / LineHeight;
  if (Cap != -1 && Cap < Lines) {
    Lines = Cap;
    H = Cap * LineHeight;
  }
  if (Height) *Height = H + 3;
  return Lines;
}

bool TCustomkdTreeList::CalcCellLines(TkdTreeListNode* Node, int32_t Column, const std::string& Text, int32_t Width,
                                      int32_t TextHeight, int32_t MaxLines, int32_t& LineCount, int32_t& LineHeight) {
  int32_t H = 0;
  // Even an empty cell counts as one line and gets the height of one, so blank cells do not lower
  // the row.
  LineCount = std::max(MeasureTextLines(Text, Width, TextHeight, MeasureFontHandle(), MaxLines, &H), 1);
  LineHeight = std::max(H, TextHeight + 3);
  return true;
}

// Walks the rows from the top one and adds up heights until it finds the node. A null node, one
// outside the visible area, or a list without a window gives -1 on all sides, and callers test top
// < 0 for this.
TRect TCustomkdTreeList::GetNodeRect(TkdTreeListNode* Node, bool RowOnly) {
  const TRect None{-1, -1, -1, -1};
  if (!Node || !GetTopVisibleNode() || !HandleAllocated()) return None;
  const TkdTreeListDrawInfo I = CalcRectInfo();
  int32_t Y = I.CellsRect.top;
  for (TkdTreeListNode* N = GetTopVisibleNode(); N && Y < I.CellsRect.bottom; N = GetNextVisible(N)) {
    const int32_t H = GetRowHeight(N);
    if (N == Node) return TRect{FShowIndicator ? I.ClientRect.left : I.CellsRect.left, Y, I.CellsRect.right, Y + H};
    Y += H;
  }
  return None;
}

// Column is a flat visible index, not a column number. The search uses the header entries, so a
// column that is scrolled out of view gives the same -1 rectangle as a missing row.
TRect TCustomkdTreeList::GetCellRect(TkdTreeListNode* Node, int32_t Column) {
  TRect Row = GetNodeRect(Node, true);
  if (Row.top < 0) return Row;
  const int32_t C = GetVisibleColumn(Column);
  // Refills FDrawInfo, so a reference a caller already holds changes under it.
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  for (const THeaderEntry& H : I.Headers) {
    if (H.Column != C) continue;
    // Cells follow their header's place: with a row height of 17 and a row top of 40, a header in
    // row 1 that covers 2 lines gives 57 to 91.
    TRect R{H.Rect.left, Row.top + FRowHeight * H.Row, H.Rect.right, Row.top + FRowHeight * (H.Row + H.LineSpan)};
    if (H.FirstOfFirstBand) {
      int32_t Level = 0, Text = 0;
      GetNodeIndents(Node, Level, Text);
      R.left += Level;
    }
    // A row with automatic height is taller than FRowHeight suggests, so the cell reaches down to
    // the separator line.
    if (IsRowAutoHeight()) R.bottom = Row.bottom - I.GridLineWidth;
    return R;
  }
  return TRect{-1, -1, -1, -1};
}

TRect TCustomkdTreeList::GetEditorRect(TkdTreeListNode* Node, int32_t Column) {
  TRect R = GetCellRect(Node, Column);
  if (R.top < 0) return R;
  // Leaves the last pixel column uncovered if there is a grid or another column follows.
  if (FShowGrid || Column + 1 < GetVisibleColumnCount()) R.right -= 1;
  // GetCellRect has already moved the tree cell by the level indent; adding the difference skips
  // the images, so the editor starts where the text does.
  if (GetVisibleColumn(Column) == GetVisibleColumn(0)) {
    int32_t Level = 0, Text = 0;
    GetNodeIndents(Node, Level, Text);
    R.left += Text - Level;
  }
  // Takes one pixel off the top and one off the bottom, matching the 2 pixels that inverted
  // selection adds to the row height.
  if (IsInvertSelect()) InflateRect(&R, 0, -1);
  return R;
}
