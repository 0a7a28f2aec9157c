// TCustomkdTreeListControl: the caches of visible bands and band rows, the answers to the
// core's band and column questions, and cells painted and measured through the columns'
// editor classes. TkdTreeListColumn: its view data and editor class.
#include <algorithm>
#include <tuple>

#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "treelist/kdTLClms.h"

// ---------------------------------------------------------------------------------------
// Caches.

void TCustomkdTreeListControl::ClearCaches() {
  TCustomkdTreeList::ClearCaches();
  // The flag makes the next band question rebuild the caches. With the vectors emptied but the
  // flag still set, GetBandAbsoluteIndex would answer -1 for a band that is visible.
  FBandCachesValid = false;
  FVisibleBands.clear();
  FBandPositions.clear();
  FBandRows.clear();
  ClearWidthCache();
}

void TCustomkdTreeListControl::ClearRowHeightCache() {
  TCustomkdTreeList::ClearRowHeightCache();
  ClearWidthCache();
  FOneLineFont = nullptr;  // a font's handle may be reused by the next one
  FOneLineHeight = 0;
}

void TCustomkdTreeListControl::LayoutCalculated() {
  // Fonts may have changed: the one-line height is measured again.
  FOneLineFont = nullptr;
  FOneLineHeight = 0;
  // Rows are normalized before the caches are built, because the caches group columns by their row
  // index. The base call comes last, so it works with settled rows and fresh caches.
  NormalizeColumnRows();
  RebuildBandCaches();
  TCustomkdTreeList::LayoutCalculated();
}

void TCustomkdTreeListControl::RebuildBandCaches() {
  FBandCachesValid = false;
  FVisibleBands.clear();
  FBandPositions.clear();
  FBandRows.clear();
  // The two band vectors are inverse maps. With bands 0 and 2 visible and band 1 hidden,
  // FVisibleBands becomes {0, 2} and FBandPositions becomes {0, -1, 1}, where -1 marks the hidden
  // band.
  const int32_t Bands = GetBandCount();
  for (int32_t B = 0; B < Bands; ++B) {
    if (FBands->GetItem(B)->GetVisible()) {
      FBandPositions.push_back(static_cast<int32_t>(FVisibleBands.size()));
      FVisibleBands.push_back(B);
    } else {
      FBandPositions.push_back(-1);
    }
  }
  struct TRec {
    int32_t Band, Row, Column;
  };
  std::vector<TRec> Recs;
  for (int32_t C = 0; C < GetColumnCount(); ++C) {
    TkdTreeListColumn* Col = FColumns[static_cast<size_t>(C)];
    const int32_t B = Col->GetBandIndex();
    // The visibility test also guarantees that the band has a position of 0 or more, which the
    // padding loop further down relies on.
    if (!Col->GetVisible() || B < 0 || B >= Bands || !FBands->GetItem(B)->GetVisible()) continue;
    Recs.push_back(TRec{B, Col->GetRowIndex(), C});
  }
  // Sorting puts the columns of one band and row next to each other, which the grouping loop
  // needs. The column index breaks ties and is unique, so the order within a row is that of
  // FColumns and does not depend on the sort being stable.
  std::sort(Recs.begin(), Recs.end(), [](const TRec& A, const TRec& B) {
    return std::tie(A.Band, A.Row, A.Column) < std::tie(B.Band, B.Row, B.Column);
  });
  // Turns the sorted records into band, row and column lists. With the bands above, records
  // (0,0,3), (0,1,1) and (2,0,0) give {{3},{1}} at position 0 and {{0}} at position 1. Row numbers
  // themselves are not kept: a band using rows 0 and 2 would get entries 0 and 1.
  for (size_t I = 0; I < Recs.size();) {
    const int32_t B = Recs[I].Band;
    // FBandRows is indexed by visible position, so a visible band without columns needs an empty
    // entry ahead of the next band that has some. Such bands at the very end get no entry, and
    // GetBandHeaderRowCount answers 0 for them.
    const int32_t Pos = FBandPositions[static_cast<size_t>(B)];
    while (static_cast<int32_t>(FBandRows.size()) < Pos) FBandRows.emplace_back();
    std::vector<std::vector<int32_t>> Rows;
    while (I < Recs.size() && Recs[I].Band == B) {
      const int32_t R = Recs[I].Row;
      std::vector<int32_t> Row;
      while (I < Recs.size() && Recs[I].Band == B && Recs[I].Row == R) Row.push_back(Recs[I++].Column);
      Rows.push_back(std::move(Row));
    }
    FBandRows.push_back(std::move(Rows));
  }
  FBandCachesValid = true;
  // Cached widths were worked out for the columns shown at that time, with 0 for the others, so
  // they cannot outlive a change of visibility.
  ClearWidthCache();
}

int32_t TCustomkdTreeListControl::GetBandAbsoluteIndex(int32_t V) {
  if (!FBandCachesValid) RebuildBandCaches();
  return V >= 0 && V < static_cast<int32_t>(FVisibleBands.size()) ? FVisibleBands[static_cast<size_t>(V)] : -1;
}

int32_t TCustomkdTreeListControl::GetBandVisibleIndex(int32_t B) {
  if (!FBandCachesValid) RebuildBandCaches();
  return B >= 0 && B < static_cast<int32_t>(FBandPositions.size()) ? FBandPositions[static_cast<size_t>(B)] : -1;
}

// Reads the column and its band directly instead of the caches, so the answer holds while the
// caches are invalid and asking does not trigger a rebuild.
bool TCustomkdTreeListControl::IsColumnShown(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  if (!Col || !Col->GetVisible()) return false;
  const int32_t B = Col->GetBandIndex();
  return B >= 0 && B < GetBandCount() && FBands->GetItem(B)->GetVisible();
}

// ---------------------------------------------------------------------------------------
// Header rows and the default layout.

void TCustomkdTreeListControl::NormalizeColumnRows() {
  // A nested call returns at once, so the renumbering below is not disturbed by a second pass over
  // the same columns.
  if (FNormalizing) return;
  TScopedValue<bool> Guard(FNormalizing, true);
  const int32_t Rows = std::max(FHeaderPanelRowCount, 1);
  // Just the effective row is clamped here. The stored row keeps the wanted value, which
  // CalcAutoHeaderPanelRowCount reads later: with one header row, a column stored at row 2 sits in
  // row 0 for now but can still make the panel grow to three rows.
  for (TkdTreeListColumn* C : FColumns) C->FRowIndex = std::clamp(C->FRowIndex, 0, Rows - 1);
  // Empty rows among a band's rows are closed up, from the last down.
  const int32_t Bands = GetBandCount();
  for (int32_t B = 0; B < Bands; ++B) {
    if (!FBands->GetItem(B)->GetVisible()) continue;
    int32_t N = 0;
    for (TkdTreeListColumn* C : FColumns)
      if (C->GetVisible() && C->GetBandIndex() == B) N = std::max(N, C->GetRowIndex() + 1);
    // Going down means that the rows above R are already closed up when R is examined. Used rows
    // 0, 2 and 4 become 0, 2, 3 at R = 3 and then 0, 1, 2 at R = 1. Going up would fail on a wider
    // gap: rows 0 and 3 would become 0 and 2, with row 1 still empty.
    for (int32_t R = N - 1; R >= 0; --R) {
      bool Used = false;
      for (TkdTreeListColumn* C : FColumns)
        Used = Used || (C->GetVisible() && C->GetBandIndex() == B && C->GetRowIndex() == R);
      if (Used) continue;
      for (TkdTreeListColumn* C : FColumns)
        if (C->GetVisible() && C->GetBandIndex() == B && C->GetRowIndex() > R) {
          // The stored row follows the effective one, otherwise the automatic row count would
          // still include the gap just closed.
          C->FRowIndex = C->GetRowIndex() - 1;
          C->FStoredRowIndex = C->FRowIndex;
        }
    }
  }
  // A column below its band's occupied rows moves into the band's last row.
  for (int32_t B = 0; B < Bands; ++B) {
    // Rows count as occupied when a visible column is in them, so this mostly concerns hidden
    // columns. In a band with two occupied rows, a hidden column at row 3 moves to row 1; in a
    // band with none it moves to row 0.
    int32_t Count = 0;
    for (int32_t R = 0; R <= Rows; ++R) {
      bool Used = false;
      for (TkdTreeListColumn* C : FColumns)
        Used = Used || (C->GetVisible() && C->GetBandIndex() == B && C->GetRowIndex() == R);
      Count += Used ? 1 : 0;
    }
    for (TkdTreeListColumn* C : FColumns)
      if (C->GetBandIndex() == B && C->FRowIndex >= Count) C->FRowIndex = C->FStoredRowIndex = std::max(Count - 1, 0);
  }
  // Runs last because the steps above may have lowered stored rows. The flag is set while
  // CalcAutoHeaderPanelRowCount changes the row count, so a pass started by that change does not
  // work out the count again.
  if (IsOptionExOn(aoAutoHeaderPanelHeight) && !FAutoRowsRunning) CalcAutoHeaderPanelRowCount();
}

void TCustomkdTreeListControl::CalcAutoHeaderPanelRowCount() {
  int32_t Highest = -1;
  for (int32_t C = 0; C < GetColumnCount(); ++C)
    if (IsColumnShown(C)) Highest = std::max(Highest, GetColumn(C)->GetStoredRowIndex());
  // With no column shown there is nothing to derive a count from, so the present one stays.
  // Otherwise the highest zero-based row gives the count: stored rows 0 and 2 ask for three rows.
  if (Highest < 0) return;
  TScopedValue<bool> Running(FAutoRowsRunning, true);
  SetHeaderPanelRowCount(Highest + 1);
}

void TCustomkdTreeListControl::ApplyDefaultLayout() {
  BeginUpdate();
  // Closes the update on every way out, so the changes below stay inside one BeginUpdate and
  // EndUpdate pair.
  TScopeExit Close([this] { EndUpdate(); });
  SetShowBands(false);
  SetHeaderPanelRowCount(1);
  while (GetBandCount() > 1) FBands->Delete(GetBandCount() - 1);
  // Band 0 has to exist before it is made visible and the columns are moved into it.
  if (GetBandCount() == 0) FBands->Add();
  FBands->GetItem(0)->SetVisible(true);
  for (TkdTreeListColumn* C : FColumns) C->SetBandIndex(0);
  // Set here too, so that a direct call leaves the same state as SetDefaultLayout(true).
  FDefaultLayout = true;
}

void TCustomkdTreeListControl::SetDefaultLayout(bool Value) {
  if (FDefaultLayout == Value) return;
  FDefaultLayout = Value;
  // Turning the flag off changes nothing else: the bands and columns stay as the default layout
  // left them.
  if (Value) ApplyDefaultLayout();
}

void TCustomkdTreeListControl::SetBandMaxRowCount(int32_t Value) {
  FBandMaxRowCount = std::max(Value, 1);
  // Passes the present count through the new limit. With 5 rows and a limit of 3 it drops to 3 and
  // a layout is requested; a count that already fits returns early there.
  SetBandRowCount(FBandRowCount);
}

void TCustomkdTreeListControl::SetBandRowCount(int32_t Value) {
  Value = std::clamp(Value, 1, FBandMaxRowCount);
  // Compared after clamping, so asking for 10 rows when the limit of 3 is already reached costs no
  // new layout.
  if (Value == FBandRowCount) return;
  FBandRowCount = Value;
  ClearCaches();
  RequestLayout();
}

void TCustomkdTreeListControl::SetHeaderPanelMaxRowCount(int32_t Value) {
  FHeaderPanelMaxRowCount = std::max(Value, 1);
  if (FHeaderPanelRowCount > FHeaderPanelMaxRowCount) SetHeaderPanelRowCount(FHeaderPanelMaxRowCount);
}

void TCustomkdTreeListControl::SetHeaderMinRowCount(int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FHeaderMinRowCount) return;
  FHeaderMinRowCount = Value;
  RequestLayout();
}

// ---------------------------------------------------------------------------------------
// Answers to the core.

int32_t TCustomkdTreeListControl::GetVisibleBandCount() {
  if (!FBandCachesValid) RebuildBandCaches();
  return static_cast<int32_t>(FVisibleBands.size());
}

int32_t TCustomkdTreeListControl::GetBandOwnWidth(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B < 0 ? 0 : FBands->GetItem(B)->GetWidth();
}

int32_t TCustomkdTreeListControl::GetBandOwnMinWidth(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B < 0 ? 0 : FBands->GetItem(B)->GetMinWidth();
}

bool TCustomkdTreeListControl::CanBandSizing(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B >= 0 && FBands->GetItem(B)->GetSizing();
}

TkdTreeListBandFixed TCustomkdTreeListControl::GetBandFixedKind(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B < 0 ? bfNone : FBands->GetItem(B)->GetFixed();
}

std::string TCustomkdTreeListControl::GetBandCaption(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B < 0 ? std::string() : FBands->GetItem(B)->GetCaption();
}

int32_t TCustomkdTreeListControl::GetBandHeaderRowCount(int32_t V) {
  if (!FBandCachesValid) RebuildBandCaches();
  // A visible band can lie beyond the end of FBandRows, because trailing bands without columns
  // have no entry. The size test covers that case as well as a bad index.
  return V >= 0 && V < static_cast<int32_t>(FBandRows.size())
             ? static_cast<int32_t>(FBandRows[static_cast<size_t>(V)].size())
             : 0;
}

int32_t TCustomkdTreeListControl::GetBandRowColumnCount(int32_t V, int32_t Row) {
  // The call brings the caches up to date and bounds both V and Row, which the direct indexing
  // below needs. GetBandRowColumn relies on the same chain through its own check.
  if (Row < 0 || Row >= GetBandHeaderRowCount(V)) return 0;
  return static_cast<int32_t>(FBandRows[static_cast<size_t>(V)][static_cast<size_t>(Row)].size());
}

int32_t TCustomkdTreeListControl::GetBandRowColumn(int32_t V, int32_t Row, int32_t Pos) {
  if (Pos < 0 || Pos >= GetBandRowColumnCount(V, Row)) return -1;
  return FBandRows[static_cast<size_t>(V)][static_cast<size_t>(Row)][static_cast<size_t>(Pos)];
}

int32_t TCustomkdTreeListControl::GetColumnWidth(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col ? Col->GetWidth() : 0;
}

int32_t TCustomkdTreeListControl::GetColumnMinWidth(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  // A column that may not be sized reports its full width as the minimum, so whoever shares out
  // space by these limits has no room to shrink it.
  return !Col ? 0 : Col->GetSizing() ? Col->GetMinWidth() : Col->GetWidth();
}

bool TCustomkdTreeListControl::CanColumnSizing(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->GetSizing();
}

int32_t TCustomkdTreeListControl::GetColumnHeaderMaxLineCount(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col ? Col->GetHeaderMaxLineCount() : 1;
}

std::string TCustomkdTreeListControl::GetColumnHeaderText(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return !Col || Col->GetDisableCaption() ? std::string() : Col->GetCaption();
}

TAlignment TCustomkdTreeListControl::GetColumnHeaderAlignment(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col ? Col->GetHeaderAlignment() : taLeftJustify;
}

TAlignment TCustomkdTreeListControl::GetColumnAlignment(TkdTreeListNode* Node, int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col ? Col->GetAlignment() : taLeftJustify;
}

bool TCustomkdTreeListControl::HasColumnColor(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  // A colour that was set but equals the list's own counts as no column colour.
  return Col && Col->FColorSet && Col->GetColor() != GetColor();
}

TColor TCustomkdTreeListControl::GetColumnColor(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col ? Col->GetColor() : GetColor();
}

bool TCustomkdTreeListControl::IsColumnMultiLine(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->IsMultiLine();
}

std::string TCustomkdTreeListControl::GetCellText(TkdTreeListNode* Node, int32_t C) { return GetNodeString(Node, C); }

TAlignment TCustomkdTreeListControl::GetBandAlignment(int32_t VisibleBand) {
  const int32_t B = GetBandAbsoluteIndex(VisibleBand);
  return B < 0 ? taCenter : FBands->GetItem(B)->GetAlignment();
}

TBitmap* TCustomkdTreeListControl::GetColumnHeaderGlyph(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->HasHeaderGlyph() ? Col->GetHeaderGlyph() : nullptr;
}

TkdTreeListColumnSort TCustomkdTreeListControl::GetColumnSorted(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  TkdTreeListColumnSort Sorted = Col ? Col->GetSorted() : csNone;
  // The handler is given the local value, so the column's own sort state is not changed through
  // it.
  if (Col && OnColumnSorted) OnColumnSorted(this, Col, Sorted);
  return Sorted;
}

// ---------------------------------------------------------------------------------------
// Custom drawing

bool TCustomkdTreeListControl::HasCustomDrawCell(TkdTreeListNode* Node, int32_t C) {
  if (OnCustomDraw || OnCustomDrawCell) return true;
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->HasCustomDrawCell();
}

void TCustomkdTreeListControl::DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect, bool& ADone,
                                                TAlignment& AAlignment, TFont* AFont, TColor& AColor,
                                                std::string& AText, bool ASelected, bool AFocused, bool ANewItemRow,
                                                int32_t C, TkdTreeListNode* Node) {
  // Handlers run from the general to the specific: the list's drawing event, the list's cell
  // event, then the column. The first to set ADone ends the chain. Until then they share the same
  // text, colour and font arguments, so a later one starts from what an earlier one left.
  TkdTreeListColumn* Col = GetColumn(C);
  if (OnCustomDraw) OnCustomDraw(this, ACanvas, ARect, Node, Col, AText, AFont, AColor, ASelected, AFocused, ADone);
  if (!ADone && OnCustomDrawCell)
    OnCustomDrawCell(this, ACanvas, ARect, Node, Col, ASelected, AFocused, ANewItemRow, AText, AColor, AFont,
                     AAlignment, ADone);
  // Group rows do not reach the column's own drawing. The new item row is tested first, so
  // IsGroupNode is not asked about its node.
  if (!ADone && Col && (ANewItemRow || !IsGroupNode(Node)))
    Col->DoCustomDrawCell(ACanvas, ARect, Node, ASelected, AFocused, ANewItemRow, AText, AColor, AFont, AAlignment,
                          ADone);
}

bool TCustomkdTreeListControl::HasCustomDrawFooter(TkdTreeListNode* Node, int32_t C, int32_t Footer) {
  // A negative Footer selects the handler for the list's footer, and 0 or more the one for node
  // footers. DoCustomDrawFooter splits the same way; the two must agree, or a footer would be
  // announced as custom drawn and then find no handler.
  return Footer < 0 ? static_cast<bool>(OnCustomDrawFooter) : static_cast<bool>(OnCustomDrawFooterNode);
}

void TCustomkdTreeListControl::DoCustomDrawFooter(TCanvas* ACanvas, const TRect& ARect, bool& ADone,
                                                  TAlignment& AAlignment, TFont* AFont, TColor& AColor,
                                                  std::string& AText, int32_t Footer, int32_t C,
                                                  TkdTreeListNode* Node) {
  TkdTreeListColumn* Col = GetColumn(C);
  if (Footer < 0) {
    if (OnCustomDrawFooter)
      OnCustomDrawFooter(this, ACanvas, ARect, Node, Col, AText, AColor, AFont, AAlignment, ADone);
  } else if (OnCustomDrawFooterNode) {
    OnCustomDrawFooterNode(this, ACanvas, ARect, Node, Col, Footer, AText, AColor, AFont, AAlignment, ADone);
  }
}

void TCustomkdTreeListControl::DoCustomDrawPreview(TCanvas* ACanvas, const TRect& ARect, bool& ADone, TFont* AFont,
                                                   TColor& ATextColor, TColor& AColor, std::string& AText,
                                                   bool ASelected, TkdTreeListNode* Node) {
  // The first handler can change the text or finish the drawing. Colours and font are offered just
  // to the second, which is skipped once ADone is set.
  if (OnCustomDrawPreview) OnCustomDrawPreview(this, ACanvas, ARect, Node, ASelected, AText, ADone);
  if (!ADone && OnCustomDrawPreviewCell)
    OnCustomDrawPreviewCell(this, ACanvas, ARect, Node, ASelected, AText, AColor, ATextColor, AFont, ADone);
}

void TCustomkdTreeListControl::DoCustomDrawBand(TCanvas* ACanvas, const TRect& ARect, bool& ADone,
                                                TAlignment& AAlignment, TFont* AFont, TColor& AColor,
                                                std::string& AText, int32_t VisibleBand) {
  const int32_t B = GetBandAbsoluteIndex(VisibleBand);
  // An unknown band gives -1, and the test keeps that from reaching GetItem.
  if (OnCustomDrawBand && B >= 0)
    OnCustomDrawBand(this, FBands->GetItem(B), ACanvas, ARect, AText, AColor, AFont, AAlignment, ADone);
}

bool TCustomkdTreeListControl::HasCustomDrawHeader(int32_t C) {
  if (OnCustomDrawColumnHeader) return true;
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->OnCustomDrawColumnHeader;
}

void TCustomkdTreeListControl::DoCustomDrawHeader(TCanvas* ACanvas, const TRect& ARect, bool& ADone,
                                                  TAlignment& AAlignment, TFont* AFont, TColor& AColor,
                                                  std::string& AText, TkdTreeListColumnSort& ASorted, int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  if (OnCustomDrawColumnHeader)
    OnCustomDrawColumnHeader(this, Col, ACanvas, ARect, AText, AColor, AFont, AAlignment, ASorted, ADone);
  if (!ADone && Col && Col->OnCustomDrawColumnHeader)
    Col->OnCustomDrawColumnHeader(this, Col, ACanvas, ARect, AText, AColor, AFont, AAlignment, ASorted, ADone);
}

TFont* TCustomkdTreeListControl::GetColumnOwnFont(int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  return Col && Col->IsFontSet() ? Col->GetFont() : nullptr;
}

int32_t TCustomkdTreeListControl::GetMaxColumnMinRowHeight() {
  // A column with a font of its own asks for the row height that font's text needs.
  int32_t Max = 0;
  for (int32_t C = 0; C < GetColumnCount(); ++C) {
    // A kind that draws a box or images asks for their height.
    if (IsColumnShown(C)) Max = std::max(Max, GetColumn(C)->GetMinRowHeight(nullptr));
    TFont* F = IsColumnShown(C) ? GetColumnOwnFont(C) : nullptr;
    if (!F) continue;
    HDC DC = MeasureDC();
    // The DC is borrowed from MeasureDC, so the font it held is selected again after measuring.
    HGDIOBJ Old = SelectObject(DC, F->GetHandle());
    SIZE S{0, 0};
    GetTextExtentPoint32(DC, "Wg", 2, &S);
    SelectObject(DC, Old);
    // The text height gets the same 3 added as in CalcCellLines, with 16 as the floor: text 20
    // high asks for 23, while text 12 high would give 15 and is raised to 16.
    Max = std::max({Max, static_cast<int32_t>(S.cy) + 3, 16});
  }
  return Max;
}

int32_t TCustomkdTreeListControl::GetColumnAutoWidth(int32_t C) {
  if (C < 0 || C >= GetColumnCount()) return 0;
  // The first question outside an update fills the cache for the whole list at once. During an
  // update nothing is stored and the width is calculated for the asking column alone, since
  // columns may still be changing.
  if (FWidthCache.empty() && !IsUpdating() && !FRebuildingWidths) {
    // A width question asked from within the fill sees this flag, skips the cache and calculates
    // directly. Without it, the still empty cache would start another fill inside the first.
    TScopedValue<bool> Guard(FRebuildingWidths, true);
    std::vector<int32_t> Widths(static_cast<size_t>(GetColumnCount()), 0);
    for (int32_t I = 0; I < GetColumnCount(); ++I)
      if (IsColumnShown(I)) Widths[static_cast<size_t>(I)] = CalcColumnAutoWidth(I);
    FWidthCache = std::move(Widths);
  }
  if (!FRebuildingWidths && static_cast<size_t>(C) < FWidthCache.size()) return FWidthCache[static_cast<size_t>(C)];
  return CalcColumnAutoWidth(C);
}

// ---------------------------------------------------------------------------------------
// Cells through the editor classes.

void TCustomkdTreeListControl::DrawCellByEditor(HDC DC, const TRect& R, TkdTreeListCellViewData& D, int32_t C) {
  TkdTreeListColumn* Col = GetColumn(C);
  if (!Col) return;
  Col->ServeCell(D.Node);
  // Takes the node away from the column again on each exit, including the early return below for a
  // class without operations.
  TScopeExit Served([Col] { Col->ServeCell(nullptr); });
  const TkdEditClassOps* Ops = EditClassOps(Col->GetEditorClass());
  if (!Ops) return;
  TkdEditViewData* V = Col->GetViewData();
  Col->FillViewData(V, D);
  TRect Cell = R;
  // The frame is cut off the cell before the editor paints. A cell of 0,0 to 100,20 shrinks to 0,1
  // to 100,19, and to 1,1 to 100,19 if it is the first in its row. Inner cells get no side strips,
  // so neighbouring selected cells join into one bar.
  if (D.InvertSelect) {
    // Under aoInvertSelect a selected cell keeps a frame of the unselected colour.
    const TRect Top{Cell.left, Cell.top, Cell.right, Cell.top + 1},
        Bottom{Cell.left, Cell.bottom - 1, Cell.right, Cell.bottom};
    FillRect(DC, &Top, D.ColumnBrush);
    FillRect(DC, &Bottom, D.ColumnBrush);
    Cell.top += 1;
    Cell.bottom -= 1;
    if (D.FirstInRow) {
      const TRect L{Cell.left, Cell.top, Cell.left + 1, Cell.bottom};
      FillRect(DC, &L, D.ColumnBrush);
      Cell.left += 1;
    }
    if (D.LastInRow) {
      const TRect Rt{Cell.right - 1, Cell.top, Cell.right, Cell.bottom};
      FillRect(DC, &Rt, D.ColumnBrush);
      Cell.right -= 1;
    }
  }
  // Must follow FillViewData, which sets ViewBounds from D.Bounds and would overwrite the reduced
  // cell.
  V->ViewBounds = GetCellViewBounds(Cell);
  Ops->PaintViewData(DC, nullptr, V);
}

bool TCustomkdTreeListControl::CalcCellLines(TkdTreeListNode* Node, int32_t C, const std::string& Text, int32_t Width,
                                             int32_t TextHeight, int32_t MaxLines, int32_t& LineCount,
                                             int32_t& LineHeight) {
  TkdTreeListColumn* Col = GetColumn(C);
  if (OnCalcRowLineHeight) {
    // Answers are tried from the cheapest to assume to the dearest: the event, the fixed single
    // line, the base class for columns without text view data, the remembered one-line height, and
    // last a full measuring run through the editor class.
    bool Done = false;
    OnCalcRowLineHeight(this, Node, Col, Text, Width, TextHeight, MaxLines, IsInvertSelect(),
                        GetShowGrid() && GetShowPreviewGrid(), LineCount, LineHeight, Done);
    if (Done) return true;
  }
  if (Col) Col->ServeCell(Node);
  TScopeExit Served([Col] {
    if (Col) Col->ServeCell(nullptr);
  });
  if (Col && !Col->MeasuresTextLines()) {
    // A cell that draws no lines of its text (a picture, a check box, bytes) is one line.
    LineCount = 1;
    LineHeight = std::max(TextHeight + 3, Col->GetMinRowHeight(nullptr));
    return true;
  }
  auto* V = Col ? dynamic_cast<TkdTextEditViewData*>(Col->GetViewData()) : nullptr;
  const TkdEditClassOps* Ops = Col ? EditClassOps(Col->GetEditorClass()) : nullptr;
  if (!V || !Ops)
    return TCustomkdTreeList::CalcCellLines(Node, C, Text, Width, TextHeight, MaxLines, LineCount, LineHeight);
  // Must be the font the cell is drawn with, because it also serves as the key of the remembered
  // one-line height.
  HFONT Font = Col->IsFontSet() ? Col->GetFont()->GetHandle() : MeasureFontHandle();
  // A text without tabs or line breaks that fits the text area is one line: the editor's
  // answer for one line, measured once per font and width class, serves every such cell.
  const bool Plain = Text.find_first_of("\t\r\n") == std::string::npos &&
                     Col->GetCharCase() == TEditCharCase::ecNormal && Col->GetPasswordChar() == 0;
  // A height of 0 means nothing is remembered. There is one entry, so a cell in another font goes
  // through the full measuring and may replace it.
  if (Plain && FOneLineFont == Font && FOneLineHeight > 0) {
    HDC DC = MeasureDC();
    HGDIOBJ Old = SelectObject(DC, Font);
    SIZE S{0, 0};
    GetTextExtentPoint32(DC, Text.data(), static_cast<int>(Text.size()), &S);
    SelectObject(DC, Old);
    // With a Width of 100, text up to 96 wide takes the shortcut; at 97 it may wrap and is
    // measured in full.
    if (S.cx <= Width - 4) {
      LineCount = 1;
      LineHeight = FOneLineHeight;
      return true;
    }
  }
  TkdTreeListCellViewData& D = FCellData;
  // The record is a member reused from cell to cell, so it is reset first; otherwise fields not
  // set below would keep values of an earlier cell.
  D = TkdTreeListCellViewData();
  D.Font = Font;
  D.Alignment = Col->GetAlignment();
  D.Text = Text;
  D.Node = Node;
  // Makes FillViewData choose word breaking over vertical alignment, without which long text would
  // not be split into lines to count.
  D.MultiLine = true;
  D.HighlightColor = GetHighlightColor();
  Col->FillViewData(V, D);
  // Replaces the empty bounds taken from D. The area is widened by 2 on each side: a Width of 100
  // and TextHeight of 13 give -2,-2 to 102,15.
  V->ViewBounds = TRect{-2, -2, Width + 2, TextHeight + 2};
  // On just for this run, since DrawCellByEditor paints with the same view data object. CalcLayout
  // comes first because DrawContent needs the inner rectangle it fills in.
  V->MeasureLines = true;
  TkdEditLayout L;
  Ops->CalcLayout(V, false, L);
  Ops->DrawContent(MeasureDC(), L.InnerRect, true, V);
  V->MeasureLines = false;
  LineCount = std::max(V->LineCount, 1);
  LineHeight = V->TextHeight;
  // -1 stands for no limit. Five lines of height 13 under a limit of 3 become 3 lines and 39, and
  // 42 once the 3 below is added.
  if (MaxLines != -1 && LineCount > MaxLines) {
    LineCount = MaxLines;
    LineHeight = V->LineHeight * LineCount;
  }
  LineHeight += 3;
  // The height is remembered with its 3 already added, so the shortcut returns it unchanged.
  // ClearRowHeightCache and LayoutCalculated drop it when fonts may differ.
  if (LineCount == 1 && Plain && MaxLines != 0) {
    FOneLineFont = Font;
    FOneLineHeight = LineHeight;
  }
  return true;
}

std::unique_ptr<TkdEditStyle> TCustomkdTreeList::CreateEditStyle(TkdInplaceEdit* Edit) {
  return std::make_unique<TkdTreeListEditStyle>(Edit, this);
}

// ---------------------------------------------------------------------------------------
// Best fit.

void TCustomkdTreeListControl::ApplyBestFit(TkdTreeListColumn* Column) {
  // Without a column, the method calls itself for each column inside a single update.
  if (!Column) {
    BeginUpdate();
    TScopeExit Close([this] { EndUpdate(); });
    for (int32_t I = 0; I < GetColumnCount(); ++I) ApplyBestFit(GetColumn(I));
    return;
  }
  TCanvas Canvas;
  Canvas.SetHandle(MeasureDC());
  // The canvas gives up the borrowed DC before it is destroyed.
  TScopeExit Release([&Canvas] { Canvas.SetHandle(nullptr); });
  Canvas.SetFont(GetFont());
  // Measured in the list's font before the column's own is selected, so padding is equal across
  // columns: a zero 7 wide gives 4, or 8 for both sides.
  const int32_t Pad = Canvas.TextWidth("0") / 2 + 1;
  if (Column->IsFontSet()) Canvas.SetFont(Column->GetFont());
  const int32_t C = IndexOfColumn(Column);
  // The first column of the first visible band holds the tree, so its cells need room for indents
  // and images besides their text.
  const bool TreeColumn =
      IsColumnShown(C) && GetBandVisibleIndex(Column->GetBandIndex()) == 0 && Column->GetColIndex() == 0;
  const int32_t S = GetShowRoot() && GetPaintStyle() == TkdTreeListPaintStyle::psStandard ? 1 : 0;
  const int32_t StateWidth = GetStateImages() ? GetStateImages()->GetWidth() : 0;
  const int32_t ImageWidth = GetImages() ? GetImages()->GetWidth() : 0;
  int32_t M = 0;
  // Every node, expanded or not, walked without recursion.
  std::vector<TkdTreeListNode*> Stack;
  for (int32_t I = GetCount() - 1; I >= 0; --I) Stack.push_back(GetItem(I));
  while (!Stack.empty()) {
    TkdTreeListNode* N = Stack.back();
    Stack.pop_back();
    for (int32_t I = N->GetCount() - 1; I >= 0; --I) Stack.push_back(N->GetItem(I));
    int32_t W = Column->GetBestFitWidth(&Canvas, N);
    if (TreeColumn) {
      // A node at level 2 with root lines shown in the standard style takes three indents, since S
      // adds one. The image width is added once, whether the node has a normal image, a selected
      // one or both.
      W += (N->GetLevel() + S) * Metrics().IndentWidth;
      if (GetNodeStateIndex(N) != -1) W += StateWidth;
      if (GetNodeImageIndex(N) != -1 || GetNodeSelectedIndex(N) != -1) W += ImageWidth;
    }
    M = std::max(M, W);
  }
  Canvas.SetFont(GetHeaderFont());
  // The caption takes part in the maximum, so a list without nodes still fits its headers.
  M = std::max(M, Canvas.TextWidth(Column->GetCaption()) + (Column->GetHeaderButtonOff() ? 0 : 15));
  // A column that may not be sized keeps its width, although it was measured.
  if (Column->GetSizing()) Column->SetWidth(M + 2 * Pad);
}

// ---------------------------------------------------------------------------------------
// The column's view data.

TClass TkdTreeListColumn::GetEditorClass() const { return TkdInplaceTreeListTextEdit::StaticClass(); }

TkdEditViewData* TkdTreeListColumn::GetViewData() {
  // A column whose editor class can change (the wrapper column) gets view data of the
  // class it is drawn by now.
  const TkdEditClassOps* Ops = EditClassOps(GetEditorClass());
  // The object is kept between cells and replaced when the editor class differs from the one it
  // was made for. The column owns it, so callers should not hold the pointer across such a change.
  // Without operations, plain text view data stands in.
  if (!FViewData || (Ops && FViewData->EditClass() != Ops))
    FViewData = Ops ? Ops->NewViewData() : std::make_unique<TkdTextEditViewData>();
  return FViewData.get();
}

void TkdTreeListColumn::FillViewData(TkdEditViewData* V, const TCustomkdTreeList::TkdTreeListCellViewData& D) {
  V->Enabled = true;
  V->Focused = false;
  V->Selected = D.Hot;
  V->BorderColor = clNone;
  V->BorderStyle = xbsNone;
  const TkdLookAndFeel Look = FTreeList ? FTreeList->GetLookAndFeel() : lfStandard;
  // The same mapping as TkdTreeListEditStyle::InheritedButtonStyle; keep both in step, or buttons
  // would change their look when a cell goes into editing.
  V->ButtonStyle = Look == lfStandard ? bts3D : Look == lfFlat ? btsFlat : btsHotFlat;
  V->ButtonTransparent = false;
  V->Edges = kdAllEdges;
  V->Shadow = false;
  V->Transparent = D.Overlay;
  V->Offsets = TRect{1, 0, 0, 0};
  V->ViewBounds = D.Bounds;
  // Several lines take precedence over vertical alignment. An alignment other than centre or
  // bottom adds no flag.
  V->DrawAlignment = D.MultiLine                  ? KDDT_WORDBREAK
                     : FVertAlignment == tlCenter ? KDDT_VCENTER
                     : FVertAlignment == tlBottom ? KDDT_BOTTOM
                                                  : 0;
  V->Font = D.Font;
  V->Brush = D.Brush;
  V->BkColor = ColorToRGB(D.BkColor);
  V->TextColor = ColorToRGB(D.TextColor);
  V->Alignment = D.Alignment;
  // The search overlay paints only the typed prefix, over the finished cell.
  V->Value = Variant(D.Overlay ? D.Text.substr(0, static_cast<size_t>(D.SearchLength)) : D.Text);
  // For the text Berlin with a SearchLength of 3, the overlay's value is Ber, while a normal cell
  // keeps the whole text and passes the 3 along here.
  V->DataLength = D.SearchLength;
  // These fields exist on text view data alone; view data of other kinds has just the common part
  // filled.
  if (auto* T = dynamic_cast<TkdTextEditViewData*>(V)) {
    T->CharCase = FCharCase;
    T->PasswordChar = FPasswordChar;
    T->EndEllipsis = D.EndEllipsis;
    T->OpaqueText = D.Overlay;
  }
}

// ---------------------------------------------------------------------------------------
// TkdTreeList's hooks.

std::string TkdTreeList::GetPreviewText(TkdTreeListNode* Node) {
  std::string Text;
  OnGetPreviewText(this, Node, Text);
  return Text;
}

int32_t TkdTreeList::GetPreviewLineCount(TkdTreeListNode* Node) {
  // The inherited count is the starting value, so a handler that leaves Count alone keeps it.
  int32_t Count = TCustomkdTreeListControl::GetPreviewLineCount(Node);
  OnGetPreviewLineCount(this, Node, Count);
  return Count;
}

int32_t TkdTreeList::GetRowLineCount(TkdTreeListNode* Node, int32_t& Height) {
  // The base call also fills Height, which is not passed to the handler: changing Count there
  // leaves Height as calculated.
  int32_t Count = TCustomkdTreeListControl::GetRowLineCount(Node, Height);
  OnGetRowLineCount(this, Node, Count);
  return Count;
}

bool TkdTreeList::IsLevelFooter(int32_t Level) {
  // Starts as false, so a level has no footer unless the handler asks for one. The footer cell
  // test below works the same way.
  bool Exist = false;
  OnIsLevelFooter(this, Level, Exist);
  return Exist;
}

bool TkdTreeList::IsExistRowFooterCell(TkdTreeListNode* Node, int32_t Column, int32_t Footer) {
  bool Exist = false;
  OnIsExistRowFooterCell(this, Node, Column, Footer, Exist);
  return Exist;
}

std::string TkdTreeList::GetFooterCellText(TkdTreeListNode* Node, int32_t Column, int32_t Footer) {
  std::string Text;
  OnGetFooterCellText(this, Node, Column, Footer, Text);
  return Text;
}
