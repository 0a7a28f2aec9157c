// List boxes and combo boxes.
#include "classlib/StdCtrls.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/Threads.h"

// Keeps and draws the lines of a list box and a combo box with its own painting, scrolling and
// selection code. Both boxes hold their lines in a string list that reports a change to its box
// before making it, so per-row state such as marks and heights moves in step; the list's OnChange
// then trims that state and repaints. User input in the list box runs through UserSelect, which
// sets marks, caret and anchor. The combo box builds a popup list each time it drops, copies its
// lines there, and takes the highlighted row back in CloseUp. The popup refers back to its combo,
// which must outlive it.
KLV_CLASS_IMPL(TListBox)
KLV_CLASS_IMPL(TComboBox)

// ---------------------------------------------------------------------------------------
// TListBox

namespace {

// The lines of a list box or a combo box: every change is shown to the box before it
// happens (and an added line once it is there, to be measured).
template <class TBox>
class TListBoxStrings : public TStringList {
 public:
  explicit TListBoxStrings(TBox* AListBox) : FListBox(AListBox) {}

  // Checks come before any report, because the box edits its own arrays as soon as it is told and
  // a call that then raised would leave the two out of step.
  void Put(int32_t Index, const std::string& S) override {
    if (GetSorted()) TStringList::Put(Index, S);  // raises
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
    // A list box replaces a line by deleting it and inserting the new one in its place.
    FListBox->ItemsChanging({lbcDelete, Index, -1, nullptr, true});
    FListBox->ItemsChanging({lbcInsert, Index, -1, nullptr, true});
    TStringList::Put(Index, S);
  }
  // Index may equal the count, which appends. ItemInserted comes after the base call so that a
  // measuring handler can already read the new line.
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override {
    if (GetSorted()) TStringList::InsertObject(Index, S, AObject);  // raises
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    FListBox->ItemsChanging({lbcInsert, Index});
    TStringList::InsertObject(Index, S, AObject);
    FListBox->ItemInserted(Index);
  }
  // In a sorted list Find sets Index to the place of the line, and that place is reported; in an
  // unsorted one Index stays at the count. A duplicate that is ignored returns the existing index
  // and reports nothing, so the box gains no row for it.
  int32_t AddObject(const std::string& S, TObject* AObject) override {
    int32_t Index = GetCount();
    if (GetSorted() && Find(S, Index)) {
      if (GetDuplicates() == dupIgnore) return Index;
      if (GetDuplicates() == dupError) return TStringList::AddObject(S, AObject);  // raises
    }
    FListBox->ItemsChanging({lbcAdd, Index});
    const int32_t At = TStringList::AddObject(S, AObject);
    FListBox->ItemInserted(At);
    return At;
  }
  void Delete(int32_t Index) override {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
    FListBox->ItemsChanging({lbcDelete, Index});
    TStringList::Delete(Index);
  }
  // An empty list returns early, so the box gets no reset and keeps its state as it is.
  void Clear() override {
    if (GetCount() == 0) return;
    FListBox->ItemsChanging({lbcReset});
    TStringList::Clear();
  }
  void Exchange(int32_t Index1, int32_t Index2) override {
    if (Index1 < 0 || Index1 >= GetCount()) IndexError(Index1);
    if (Index2 < 0 || Index2 >= GetCount()) IndexError(Index2);
    FListBox->ItemsChanging({lbcExchange, Index1, Index2});
    TStringList::Exchange(Index1, Index2);
  }
  void Sort() override {
    // Fewer than two lines have no order to change, so nothing is reported.
    if (GetCount() < 2) return;
    // The same stable order the list gives its lines, computed first to be reported.
    std::vector<int32_t> Order(static_cast<size_t>(GetCount()));
    std::iota(Order.begin(), Order.end(), 0);
    std::vector<std::string> Lines(Order.size());
    for (size_t I = 0; I < Order.size(); ++I) Lines[I] = Get(static_cast<int32_t>(I));
    std::stable_sort(Order.begin(), Order.end(), [&](int32_t A, int32_t B) {
      return CompareStrings(Lines[static_cast<size_t>(A)], Lines[static_cast<size_t>(B)]) < 0;
    });
    // Order is a local passed by pointer, so the box must use it during this call and not keep it.
    FListBox->ItemsChanging({lbcReorder, -1, -1, &Order});
    TStringList::Sort();
  }
  void CustomSort(const TStringListSortCompare& Compare) override {
    if (GetCount() < 2) return;
    std::vector<int32_t> Order(static_cast<size_t>(GetCount()));
    std::iota(Order.begin(), Order.end(), 0);
    // Compare takes the list and two indexes into it, so the order has to be worked out while the
    // lines still stand in their old places.
    std::stable_sort(Order.begin(), Order.end(), [&](int32_t A, int32_t B) { return Compare(this, A, B) < 0; });
    FListBox->ItemsChanging({lbcReorder, -1, -1, &Order});
    TStringList::CustomSort(Compare);
  }

 protected:
  // A sorted list refuses Put, so there the line is taken out and added again, and may land at
  // another index.
  void ReplaceLine(int32_t Index, const std::string& S) override {
    if (!GetSorted()) {
      Put(Index, S);
      return;
    }
    TUpdateScope Update(this);
    TObject* Obj = GetObject(Index);
    const bool Owns = GetOwnsObjects();
    // Without ownership for the moment, Delete leaves the line's object alive, so Obj can be
    // attached to the new line. The former setting comes back before the add.
    SetOwnsObjects(false);
    Delete(Index);
    SetOwnsObjects(Owns);
    AddObject(S, Obj);
  }

 private:
  TBox* FListBox;
};

// Builds R[i] = V[Order[i]]. V is left alone when the sizes differ, which covers the row heights:
// they are empty unless the style is lbOwnerDrawVariable.
template <class T>
void Reorder(std::vector<T>& V, const std::vector<int32_t>& Order) {
  if (V.size() != Order.size()) return;
  std::vector<T> R;
  R.reserve(V.size());
  for (int32_t I : Order) R.push_back(V[static_cast<size_t>(I)]);
  V.swap(R);
}

}  // namespace

TListBox::TListBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TListBoxStrings<TListBox>>(this)) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TListBox::ItemsChanged);
}

// Unhooked first, so that nothing the list does while it is destroyed can call ItemsChanged on a
// box that is itself going away.
TListBox::~TListBox() { FItems->OnChange = nullptr; }

TStrings* TListBox::GetItems() const { return FItems.get(); }

void TListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

bool TListBox::GetSorted() const { return FItems->GetSorted(); }
void TListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TListBox::Clear() { FItems->Clear(); }

// Runs before the list changes, so the counts in FItems are still the old ones here. FSelected and
// FHeights run parallel to the lines, and each kind of change is repeated on them so that marks
// and heights stay with their own lines.
void TListBox::ItemsChanging(const TListBoxChange& Change) {
  ListChanging(Change);
  const auto At = [](int32_t I) { return static_cast<size_t>(I); };
  const bool Variable = FStyle == lbOwnerDrawVariable;
  switch (Change.Kind) {
    case lbcAdd:
    case lbcInsert:
      // Rows mostly come at the end (a fill): appending skips the general insert's shifting.
      if (At(Change.Index) == FSelected.size())
        FSelected.push_back(false);
      else if (At(Change.Index) < FSelected.size())
        FSelected.insert(FSelected.begin() + Change.Index, false);
      if (Variable && At(Change.Index) <= FHeights.size())
        FHeights.insert(FHeights.begin() + Change.Index, FItemHeight);
      // Keeps the choice on the same line: choice 3 with an insert at 1 becomes 4. A choice of -1
      // is below any valid index and stays.
      if (FItemIndex >= Change.Index) ++FItemIndex;
      break;
    case lbcDelete:
      if (At(Change.Index) < FSelected.size()) FSelected.erase(FSelected.begin() + Change.Index);
      if (At(Change.Index) < FHeights.size()) FHeights.erase(FHeights.begin() + Change.Index);
      // Only a choice after the deleted line moves. One that ends up past the last line is pulled
      // back later in ItemsChanged.
      if (FItemIndex > Change.Index) --FItemIndex;
      break;
    case lbcReset:
      FSelected.clear();
      FHeights.clear();
      FItemIndex = -1;
      FAnchor = -1;
      FTopIndex = 0;
      break;
    case lbcExchange:
      if (At(Change.Index) < FSelected.size() && At(Change.Index2) < FSelected.size()) {
        const bool T = FSelected[At(Change.Index)];
        FSelected[At(Change.Index)] = FSelected[At(Change.Index2)];
        FSelected[At(Change.Index2)] = T;
      }
      if (At(Change.Index) < FHeights.size() && At(Change.Index2) < FHeights.size())
        std::swap(FHeights[At(Change.Index)], FHeights[At(Change.Index2)]);
      break;
    case lbcReorder:
      if (Change.Order) {
        Reorder(FSelected, *Change.Order);
        Reorder(FHeights, *Change.Order);
        if (FItemIndex >= 0) {
          // The new index of the chosen line is the place where its old index stands in Order.
          // With Order {1, 2, 0} a choice of 0 becomes 2.
          const auto It = std::find(Change.Order->begin(), Change.Order->end(), FItemIndex);
          FItemIndex = It == Change.Order->end() ? -1 : static_cast<int32_t>(It - Change.Order->begin());
        }
      }
      break;
  }
}

// Asks for the height of one row in the variable style, offering FItemHeight as the default. The
// result is held to at least 1 so that each measured row takes up some space.
void TListBox::ItemInserted(int32_t Index) {
  if (FStyle != lbOwnerDrawVariable || Index < 0 || static_cast<size_t>(Index) >= FHeights.size()) return;
  int32_t H = FItemHeight;
  MeasureItem(Index, H);
  FHeights[static_cast<size_t>(Index)] = std::max(H, 1);
}

void TListBox::MeasureItem(int32_t Index, int32_t& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// The one source of row heights for painting, hit tests and scrolling. Outside the variable style,
// or for an index without a stored height, it falls back to FItemHeight, at least 1.
int32_t TListBox::GetRowHeight(int32_t Index) const {
  if (FStyle == lbOwnerDrawVariable && Index >= 0 && static_cast<size_t>(Index) < FHeights.size())
    return FHeights[static_cast<size_t>(Index)];
  return std::max(FItemHeight, 1);
}

void TListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The scroll bar is chosen at window creation, which is why SetColumns recreates the window when
  // the box goes from one column to several or back.
  Params.Style |= MultiColumn() ? WS_HSCROLL : WS_VSCROLL;
  // A sunken frame in the 3-D look, a single line without it.
  if (GetCtl3D())
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  else
    Params.Style |= WS_BORDER;
}

void TListBox::Ctl3DChanged() {
  if (FHandle) RecreateWnd();
}

// Both calls do nothing without a window handle, so whatever was set earlier takes effect only
// here.
void TListBox::CreateWindowDone() {
  UpdateScrollBar();
  AdjustIntegralHeight();
}

// Runs after the list has changed and brings all per-row state within the new count. For an empty
// list the choice becomes -1 and the top row 0.
void TListBox::ItemsChanged(TObject*) {
  const int32_t N = FItems->GetCount();
  FSelected.resize(static_cast<size_t>(N), false);
  if (FStyle == lbOwnerDrawVariable) FHeights.resize(static_cast<size_t>(N), FItemHeight);
  if (FItemIndex >= N) FItemIndex = N - 1;
  if (FAnchor >= N) FAnchor = -1;
  if (FTopIndex > std::max(N - 1, 0)) FTopIndex = std::max(N - 1, 0);
  UpdateScrollBar();
  Invalidate();
}

// Never less than 1, even for a box lower than one row, because callers divide by it.
int32_t TListBox::RowsPerColumn() const { return std::max(GetClientHeight() / std::max(FItemHeight, 1), 1); }

int32_t TListBox::ColumnWidth() const { return std::max(GetClientWidth() / std::max(FColumns, 1), 1); }

void TListBox::SetColumns(int32_t Value) {
  Value = std::max(Value, 0);
  if (FColumns == Value) return;
  const bool WasMulti = MultiColumn();
  FColumns = Value;
  // In columns the top index must be the first row of a column. With 3 rows a column, a top of 7
  // becomes 7 / 3 * 3 = 6.
  if (MultiColumn()) FTopIndex = FTopIndex / RowsPerColumn() * RowsPerColumn();
  // The scroll bar goes across or down.
  if (FHandle && WasMulti != MultiColumn()) RecreateWnd();
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetTabWidth(int32_t Value) {
  Value = std::max(Value, 0);
  if (FTabWidth == Value) return;
  FTabWidth = Value;
  Invalidate();
}

// Works on a copy of the text because DrawTextEx takes a writable buffer. With FTabWidth at 0 the
// text goes through plain DrawText and tabs are not expanded.
void TListBox::DrawItemText(HDC DC, const std::string& S, RECT& R, UINT Format) const {
  std::string Text = S;
  if (FTabWidth <= 0) {
    DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, Format);
    return;
  }
  // Four dialog units to an average character.
  DRAWTEXTPARAMS P{sizeof(DRAWTEXTPARAMS), std::max((FTabWidth + 2) / 4, 1), 0, 0, 0};
  DrawTextEx(DC, Text.data(), static_cast<int>(Text.size()), &R, Format | DT_EXPANDTABS, &P);
}

// Counts rows that fit whole, and gives at least 1. Paging, MakeVisible and the scroll bar all
// build on this number.
int32_t TListBox::VisibleRows() const {
  if (MultiColumn()) return RowsPerColumn() * FColumns;
  if (FStyle != lbOwnerDrawVariable) return std::max(GetClientHeight() / std::max(FItemHeight, 1), 1);
  // Rows from the top row that fit whole.
  const int32_t Ch = GetClientHeight(), N = FItems->GetCount();
  int32_t Rows = 0, Y = 0;
  for (int32_t I = FTopIndex; I < N; ++I) {
    Y += GetRowHeight(I);
    if (Y > Ch) break;
    ++Rows;
  }
  // When the list ends inside the view, the blank space below counts as rows of FItemHeight. With
  // 30 pixels left and a height of 13, that adds 2.
  if (FTopIndex + Rows >= N) Rows += std::max(Ch - Y, 0) / std::max(FItemHeight, 1);
  return std::max(Rows, 1);
}

// The largest top index that still leaves the view filled. SetTopIndex clamps to it, so its
// callers may pass values out of range.
int32_t TListBox::MaxTopIndex() const {
  const int32_t N = FItems->GetCount();
  if (MultiColumn()) {
    // Columns are rounded up, so a part-filled last one counts. Ten items at 4 a column make 3
    // columns; with 2 shown, the last top is (3 - 2) * 4 = 4.
    const int32_t R = RowsPerColumn(), Cols = (N + R - 1) / R;
    return std::max(Cols - FColumns, 0) * R;
  }
  if (FStyle != lbOwnerDrawVariable) return std::max(N - VisibleRows(), 0);
  // The first row from which the rest fits, counted from the end.
  const int32_t Ch = GetClientHeight();
  int32_t Y = 0, I = N;
  while (I > 0 && Y + GetRowHeight(I - 1) <= Ch) Y += GetRowHeight(--I);
  return std::min(I, std::max(N - 1, 0));
}

void TListBox::UpdateScrollBar() {
  if (!FHandle) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  // SIF_DISABLENOSCROLL greys the bar when everything fits rather than hiding it, so the client
  // width does not jump as lines come and go.
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (MultiColumn()) {
    // A column a step.
    const int32_t R = RowsPerColumn();
    Si.nMin = 0;
    // nMax is the last column itself, not the count, hence the extra minus one. Ten items at 4 a
    // column give 2.
    Si.nMax = std::max((FItems->GetCount() + R - 1) / R - 1, 0);
    Si.nPage = static_cast<UINT>(FColumns);
    Si.nPos = FTopIndex / R;
    SetScrollInfo(FHandle, SB_HORZ, &Si, TRUE);
    return;
  }
  Si.nMin = 0;
  Si.nMax = std::max(FItems->GetCount() - 1, 0);
  // Windows lets the thumb go as far as nMax - nPage + 1. With rows of mixed heights the page is
  // therefore worked out backwards, so that this limit comes to exactly MaxTopIndex.
  Si.nPage = static_cast<UINT>(FStyle == lbOwnerDrawVariable ? FItems->GetCount() - MaxTopIndex() : VisibleRows());
  Si.nPos = FTopIndex;
  SetScrollInfo(FHandle, SB_VERT, &Si, TRUE);
}

// The height is fitted first, since the scroll bar's page depends on the final client height.
void TListBox::Resize() {
  AdjustIntegralHeight();
  UpdateScrollBar();
  TCustomControl::Resize();
}

// Turning it off only stops later fitting; the height lost to whole rows is not given back.
void TListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  AdjustIntegralHeight();
}

// With IntegralHeight the list is cut down to whole rows (at least one).
void TListBox::AdjustIntegralHeight() {
  // SetHeight below can lead back here through Resize, and FAdjusting stops that second round. The
  // variable style is left out because its rows share no common height.
  if (!FIntegralHeight || FAdjusting || FStyle == lbOwnerDrawVariable || !FHandle) return;
  const int32_t Ch = GetClientHeight(), Rh = std::max(FItemHeight, 1);
  const int32_t Want = std::max(Ch / Rh, 1) * Rh;
  if (Want == Ch) return;
  TScopedValue<bool> Guard(FAdjusting, true);
  // Only the client part changes and the frame keeps its size. A client height of 93 with rows of
  // 13 wants 91, so the control loses 2 pixels.
  SetHeight(GetHeight() - Ch + Want);
}

// The common way to scroll: it clamps, aligns to a column, and does nothing if the top stays where
// it is. Keys, wheel and scroll bar all end up here.
void TListBox::SetTopIndex(int32_t Value) {
  Value = std::clamp(Value, 0, MaxTopIndex());
  if (MultiColumn()) Value = Value / RowsPerColumn() * RowsPerColumn();  // a whole column first
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetItemHeight(int32_t Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  AdjustIntegralHeight();
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetStyle(TListBoxStyle Value) {
  if (Value == lbOwnerDrawVariable && FStyle != lbOwnerDrawVariable) {
    FHeights.assign(static_cast<size_t>(FItems->GetCount()), FItemHeight);
    // Set before the loop because ItemInserted returns at once in any other style, and no row
    // would be measured.
    FStyle = Value;
    for (int32_t I = 0; I < FItems->GetCount(); ++I) ItemInserted(I);
  } else if (Value != lbOwnerDrawVariable) {
    FHeights.clear();
  }
  FStyle = Value;
  UpdateScrollBar();
  Invalidate();
}

// Scrolls by as little as needed, and not at all if the row is already wholly in view. An index of
// -1 is ignored, so SetItemIndex can pass it on.
void TListBox::MakeVisible(int32_t Index) {
  if (Index < 0) return;
  if (MultiColumn()) {
    const int32_t R = RowsPerColumn(), Col = Index / R, Top = FTopIndex / R;
    if (Col < Top)
      SetTopIndex(Col * R);
    else if (Col >= Top + FColumns)
      SetTopIndex((Col - FColumns + 1) * R);
    return;
  }
  if (Index < FTopIndex) {
    SetTopIndex(Index);
    return;
  }
  if (FStyle != lbOwnerDrawVariable) {
    // Makes the row the last whole one: row 12 with 5 visible rows gives a top of 8, showing 8 to
    // 12.
    if (Index >= FTopIndex + VisibleRows()) SetTopIndex(Index - VisibleRows() + 1);
    return;
  }
  // The lowest top from which the row is wholly in view.
  const int32_t Ch = GetClientHeight();
  int32_t Top = Index, Y = GetRowHeight(Index);
  while (Top > FTopIndex && Y + GetRowHeight(Top - 1) <= Ch) Y += GetRowHeight(--Top);
  if (Top > FTopIndex) SetTopIndex(Top);
}

// Accepts -1 for no choice and raises for anything else out of range. With a single selection the
// marks follow the choice; with MultiSelect they are left alone and only the caret and the anchor
// move. No Click is fired here, that is up to UserSelect.
void TListBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  if (!FMultiSelect) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (Value >= 0) FSelected[static_cast<size_t>(Value)] = true;
  }
  FItemIndex = Value;
  FAnchor = Value;
  MakeVisible(Value);
  Invalidate();
}

// Switching in either direction drops all marks but the one on the current row, so a single
// selection never starts out with several.
void TListBox::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  std::fill(FSelected.begin(), FSelected.end(), false);
  if (FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  Invalidate();
}

bool TListBox::GetSelected(int32_t Index) const {
  if (Index < 0 || Index >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FSelected[static_cast<size_t>(Index)];
}

void TListBox::SetSelected(int32_t Index, bool Value) {
  GetSelected(Index);  // checks the index
  if (!FMultiSelect) {
    // In a single selection, unmarking the chosen row clears the choice, while unmarking some
    // other row keeps the present one.
    SetItemIndex(Value ? Index : (FItemIndex == Index ? -1 : FItemIndex));
    return;
  }
  FSelected[static_cast<size_t>(Index)] = Value;
  Invalidate();
}

int32_t TListBox::GetSelCount() const {
  return static_cast<int32_t>(std::count(FSelected.begin(), FSelected.end(), true));
}

// Gives -1 for a point left, right or above the client area. Past the last item the answer is -1
// with Existing, otherwise the count, which suits an insert position.
int32_t TListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
  if (Pos.x < 0 || Pos.x >= GetClientWidth() || Pos.y < 0) return -1;
  const int32_t N = FItems->GetCount();
  if (MultiColumn()) {
    const int32_t R = RowsPerColumn(), Row = Pos.y / std::max(FItemHeight, 1);
    // The strip under the last whole row of a column belongs to no item. With the top at 4, 4 rows
    // a column and columns of 60, x = 70 in row 2 gives 4 + 1 * 4 + 2 = 10.
    const int32_t I = Row < R ? FTopIndex + Pos.x / ColumnWidth() * R + Row : N;
    if (I < N) return I;
    return Existing ? -1 : N;
  }
  if (FStyle != lbOwnerDrawVariable) {
    const int32_t I = FTopIndex + Pos.y / std::max(FItemHeight, 1);
    if (I < N) return I;
    return Existing ? -1 : N;
  }
  int32_t Y = 0;
  for (int32_t I = FTopIndex; I < N; ++I) {
    Y += GetRowHeight(I);
    if (Pos.y < Y) return I;
  }
  return Existing ? -1 : N;
}

// The index may lie outside the view; rows above the top come out with negative coordinates.
TRect TListBox::ItemRect(int32_t Index) const {
  if (MultiColumn()) {
    const int32_t R = RowsPerColumn(), Rel = Index - FTopIndex;
    // Rounds down for items before the top as well, which plain division would not. With 4 rows a
    // column, Rel = -1 gives column -1 and row 3, the bottom of the column just left of the view.
    const int32_t Col = Rel >= 0 ? Rel / R : -((-Rel + R - 1) / R), Row = Rel - Col * R;
    const int32_t W = ColumnWidth(), X = Col * W, Y = Row * FItemHeight;
    return Rect(X, Y, X + W, Y + FItemHeight);
  }
  if (FStyle != lbOwnerDrawVariable) {
    const int32_t Y = (Index - FTopIndex) * FItemHeight;
    return Rect(0, Y, GetClientWidth(), Y + FItemHeight);
  }
  int32_t Y = 0;
  for (int32_t I = FTopIndex; I < Index; ++I) Y += GetRowHeight(I);
  for (int32_t I = Index; I < FTopIndex; ++I) Y -= GetRowHeight(I);
  return Rect(0, Y, GetClientWidth(), Y + GetRowHeight(Index));
}

// The path for choices made by mouse or keyboard, and the one that fires Click. An index out of
// range is ignored, so a click on blank space changes nothing.
void TListBox::UserSelect(int32_t Index, TShiftState Shift) {
  if (Index < 0 || Index >= FItems->GetCount()) return;
  const auto At = [](int32_t I) { return static_cast<size_t>(I); };
  if (!FMultiSelect) {
    const bool Same = Index == FItemIndex;
    SetItemIndex(Index);
    // A single selection reports only a real change, while the multiple modes below call Click
    // each time.
    if (!Same) Click();
    return;
  }
  if (!FExtendedSelect) {
    // Simple multiple selection: a click toggles the row.
    FSelected[At(Index)] = !FSelected[At(Index)];
  } else if (Shift.Contains(ssShift) && FAnchor >= 0 && FAnchor < FItems->GetCount()) {
    // Shift marks the range from the anchor and leaves the anchor where it is, so the next Shift
    // click starts from the same row. Anchor 2 and a click on 5 mark 2 to 5; then a click on 1
    // marks just 1 to 2. With Ctrl as well, earlier marks stay.
    if (!Shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
    for (int32_t I = std::min(FAnchor, Index); I <= std::max(FAnchor, Index); ++I) FSelected[At(I)] = true;
  } else if (Shift.Contains(ssCtrl)) {
    FSelected[At(Index)] = !FSelected[At(Index)];
    FAnchor = Index;
  } else {
    std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[At(Index)] = true;
    FAnchor = Index;
  }
  FItemIndex = Index;
  MakeVisible(Index);
  Invalidate();
  Click();
}

// The base class goes first, and the switch reads whatever it leaves in Key. A key that moved the
// caret is set to 0 as used; others are left untouched.
void TListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int32_t N = FItems->GetCount();
  if (N == 0) return;
  int32_t To = FItemIndex;
  switch (Key) {
    case VK_UP: To = FItemIndex - 1; break;
    case VK_DOWN: To = FItemIndex + 1; break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    // A page is one row less than the view, so one row of the old page stays visible for
    // orientation.
    case VK_PRIOR: To = FItemIndex - (VisibleRows() - 1); break;
    case VK_NEXT: To = FItemIndex + (VisibleRows() - 1); break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!MultiColumn()) return;
      // One column left or right is a whole column's worth of items, which lands on the same row
      // of the next column. The clamp below holds it within the list.
      To = FItemIndex + (Key == VK_LEFT ? -RowsPerColumn() : RowsPerColumn());
      break;
    default: return;
  }
  if (FItemIndex < 0 && (Key == VK_UP || Key == VK_DOWN)) To = 0;
  // The keys move a single choice; Shift extends the range in an extended selection.
  TShiftState S;
  if (Shift.Contains(ssShift) && FMultiSelect && FExtendedSelect) S.Include(ssShift);
  if (FMultiSelect && !FExtendedSelect) {
    FItemIndex = std::clamp(To, 0, N - 1);  // the caret moves, the choice stays
    MakeVisible(FItemIndex);
    Invalidate();
  } else {
    UserSelect(std::clamp(To, 0, N - 1), S);
  }
  Key = 0;
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    UserSelect(ItemAtPos(TPoint{X, Y}, true), Shift);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // A full notch upwards is +120, so a top of 10 goes to 7; with columns a notch moves one whole
  // column.
  SetTopIndex(FTopIndex - WheelDelta / WHEEL_DELTA * (MultiColumn() ? RowsPerColumn() : 3));
  return true;
}

// The handler is used only when the style is an owner-drawn one and a handler is set. Otherwise
// the row gets the standard look, even in an owner-drawn style.
void TListBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, R, State);
    return;
  }
  HDC DC = FCanvas->GetHandle();
  const bool Sel = State.Contains(odSelected);
  FillRect(DC, &R, GetSysColorBrush(Sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = FItems->Get(Index);
  RECT T{R.left + 2, R.top, R.right, R.bottom};
  DrawItemText(DC, S, T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TListBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  const int32_t N = FItems->GetCount();
  int32_t Y = 0;
  // With columns: every item of the shown columns and the one cut at the right.
  const int32_t Last = MultiColumn() ? std::min(N, FTopIndex + RowsPerColumn() * (FColumns + 1)) : N;
  // In one column, drawing stops once Y passes the bottom, so a last row that is cut off is still
  // drawn.
  for (int32_t I = FTopIndex; I < Last && (MultiColumn() || Y < RectHeight(C)); ++I) {
    TOwnerDrawState State;
    if (FSelected[static_cast<size_t>(I)]) State.Include(odSelected);
    if (I == FItemIndex && Focused()) State.Include(odFocused);
    if (!FEnabled) State.Include(odDisabled);
    const int32_t H = GetRowHeight(I);
    const TRect R = MultiColumn() ? ItemRect(I) : Rect(0, Y, RectWidth(C), Y + H);
    Y += H;
    // Each row is clipped to its own rectangle, and RestoreDC undoes the clip along with any font
    // or colour a drawing handler left selected.
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
    DrawItem(I, R, State);
    RestoreDC(DC, Saved);
    // Drawn last, after the restore, so the row's own drawing cannot cover it. DrawFocusRect works
    // by XOR.
    if (State.Contains(odFocused) && DrawsItemFocusRect()) DrawFocusRect(DC, &R);
  }
}

void TListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_HSCROLL: {
      if (!MultiColumn()) {
        TCustomControl::Dispatch(Message);
        return;
      }
      const int32_t R = RowsPerColumn();
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINELEFT: SetTopIndex(FTopIndex - R); break;
        case SB_LINERIGHT: SetTopIndex(FTopIndex + R); break;
        case SB_PAGELEFT: SetTopIndex(FTopIndex - R * FColumns); break;
        case SB_PAGERIGHT: SetTopIndex(FTopIndex + R * FColumns); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          // The position is asked for because the message itself carries only 16 bits of it, too
          // few for a long list.
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_HORZ, &Si);
          // The horizontal bar counts columns, so the position is turned back into an item index.
          SetTopIndex(Si.nTrackPos * R);
          break;
        }
        case SB_LEFT: SetTopIndex(0); break;
        case SB_RIGHT: SetTopIndex(FItems->GetCount()); break;
        default: break;
      }
      return;
    }
    case WM_VSCROLL: {
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
        case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
        case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleRows()); break;
        case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleRows()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &Si);
          SetTopIndex(Si.nTrackPos);
          break;
        }
        case SB_TOP: SetTopIndex(0); break;
        // The count is past the end on purpose of arithmetic only; SetTopIndex clamps it to the
        // last full view.
        case SB_BOTTOM: SetTopIndex(FItems->GetCount()); break;
        default: break;
      }
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      // The focus rectangle depends on Focused(), so the rows must be painted again after the base
      // class has handled the change.
      Invalidate();
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TComboBox and its parts

namespace {

// The edit of a csDropDown box: no frame of its own, navigation keys go to the box. Kept
// to this file: the shell's combo box has an edit class of the same name.
class TComboEdit : public TCustomEdit {
 public:
  TComboEdit(TComponent* AOwner, TComboBox* Combo) : TCustomEdit(AOwner), FCombo(Combo) {}

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomEdit::CreateParams(Params);
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
  // The box sees each key first. A key it uses is set to 0 and never reaches the edit's own
  // handling; the rest, such as typed characters, go on as usual.
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (FCombo->HandleKey(Key, Shift)) {
      Key = 0;
      return;
    }
    TCustomEdit::KeyDown(Key, Shift);
  }
  LRESULT DialogCode() override {
    // While the list is down, Enter and Escape must come here to close it instead of pressing a
    // dialog's default or cancel button.
    return TCustomEdit::DialogCode() | (FCombo->GetDroppedDown() ? DLGC_WANTALLKEYS : 0);
  }

 private:
  TComboBox* FCombo;
};

}  // namespace

// The dropped list: a topmost window that follows the mouse while it has the capture.
class TComboListBox : public TListBox {
 public:
  TComboListBox(TComponent* AOwner, TComboBox* Combo) : TListBox(AOwner), FCombo(Combo) {
    FTabStop = false;
    FVisible = false;
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TListBox::CreateParams(Params);
    // Replaces the styles of the plain list box altogether: a popup without a parent can reach
    // beyond the form, and WS_EX_NOACTIVATE leaves activation with the form.
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
  }
  // Mouse messages are handled here and not passed on, so the selection code of TListBox does not
  // run. Moving only highlights a row, releasing on one accepts it, and pressing outside cancels.
  void Dispatch(TMessage& M) override {
    // The coordinates are signed: with the capture held, the mouse may be above or left of the
    // list. For other messages the values mean nothing and go unused.
    const int X = GET_X_LPARAM(M.LParam), Y = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(M.LParam)));
    const bool Inside = X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight();
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (Inside) FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        if (!Inside) FCombo->CloseUp(false);  // pressed elsewhere
        return;
      case WM_LBUTTONUP:
        if (Inside && ItemAtPos(TPoint{X, Y}, true) >= 0) {
          // The row under the mouse is highlighted once more, since CloseUp takes its choice from
          // the list's item index.
          FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
          FCombo->CloseUp(true);
        }
        return;
      case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the list. When CloseUp itself releases the
        // capture it has already cleared FList, so a call from here would return at once.
        if (reinterpret_cast<HWND>(M.LParam) != FHandle && FCombo->GetDroppedDown()) FCombo->CloseUp(false);
        return;
      default: TListBox::Dispatch(M);
    }
  }
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override {
    if (FCombo->GetStyle() == csOwnerDrawFixed)
      FCombo->DrawListItem(GetCanvas(), Index, Rect, State);
    else
      TListBox::DrawItem(Index, Rect, State);
  }

 private:
  TComboBox* FCombo;
};

TComboBox::TComboBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TListBoxStrings<TComboBox>>(this)) {
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TComboBox::ItemsChanged);
  // Goes through SetStyle so that the edit is created; without it the box would start with no
  // place to type.
  SetStyle(csDropDown);
}

// A list still open has no owner, so it is freed here. FList is cleared first, so that messages
// sent during its destruction find no open list.
TComboBox::~TComboBox() {
  FItems->OnChange = nullptr;
  if (FList) {
    TComboListBox* L = FList;
    FList = nullptr;
    TObject::Free(L);
  }
}

TStrings* TComboBox::GetItems() const { return FItems.get(); }
void TComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
bool TComboBox::GetSorted() const { return FItems->GetSorted(); }
void TComboBox::SetSorted(bool Value) { FItems->SetSorted(Value); }
// The limit is held by the edit alone. Without an edit it reads 0, and setting it has no effect.
int32_t TComboBox::GetMaxLength() const { return FEdit ? FEdit->GetMaxLength() : 0; }
void TComboBox::SetMaxLength(int32_t Value) {
  if (FEdit) FEdit->SetMaxLength(Value);
}

void TComboBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Keeps the box's own painting from drawing over the edit inside it.
  Params.Style |= WS_CLIPCHILDREN;
}

// Keeps one rule: the edit exists exactly while the style is csDropDown. The other methods
// therefore test FEdit rather than the style.
void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  if (Value == csDropDown && !FEdit) {
    FEdit = new TComboEdit(this, this);
    FEdit->SetParent(this);
    FEdit->SetTabStop(false);
    FEdit->OnChange = MakeEvent(this, &TComboBox::EditChanged);
    FEdit->OnKeyPress = [this](TObject*, char& Key) { OnKeyPress(this, Key); };
    PlaceEdit();
  } else if (Value != csDropDown && FEdit) {
    TCustomEdit* E = FEdit;
    // Cleared before the free, so that anything called while the edit goes away treats the box as
    // having none.
    FEdit = nullptr;
    TObject::Free(E);
  }
  Invalidate();
}

void TComboBox::SetItemHeight(int32_t Value) {
  if (Value <= 0 || Value == FItemHeight) return;
  FItemHeight = Value;
  Invalidate();
}

// Lends DrawItem another canvas for one call, so the same drawing code serves the rows of the
// dropped list and the closed field. The former canvas is put back afterwards.
void TComboBox::DrawListItem(TCanvas* Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* Saved = std::exchange(FItemCanvas, Canvas);
  DrawItem(Index, Rect, State);
  FItemCanvas = Saved;
}

void TComboBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* C = ItemCanvas();
  C->GetBrush()->SetColor(State.Contains(odSelected) ? clHighlight : FColor);
  C->FillRect(Rect);
  // With no choice the index is -1 and only the background is drawn, which is what an empty closed
  // field needs.
  if (Index < 0 || Index >= FItems->GetCount()) return;
  HDC DC = C->GetHandle();
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(State.Contains(odSelected) ? clHighlightText : FFont->GetColor()));
  const std::string S = FItems->Get(Index);
  RECT T{Rect.left + 2, Rect.top, Rect.right, Rect.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The old font goes back in, so the canvas is not left holding a font that FFont may later
  // replace.
  SelectObject(DC, Old);
}

TRect TComboBox::ButtonRect() const {
  const TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL);
  return Rect(C.right - W, C.top, C.right, C.bottom);
}

void TComboBox::PlaceEdit() {
  if (!FEdit) return;
  const TRect C = GetClientRect();
  // Leaves a one-pixel margin and the button free: a client width of 141 with a 17-pixel button
  // gives 122. A very narrow box gives 0, not a negative width.
  FEdit->SetBounds(1, 1, std::max<int32_t>(RectWidth(C) - RectWidth(ButtonRect()) - 2, 0),
                   std::max(RectHeight(C) - 2, 0));
}

void TComboBox::Resize() {
  PlaceEdit();
  TCustomControl::Resize();
}

// With an edit this is whatever was typed, which need not be one of the lines; without one it is
// the chosen line, or empty.
std::string TComboBox::GetText() const {
  if (FEdit) return FEdit->GetText();
  return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TComboBox::SetFocus() {
  if (FEdit && CanFocus()) {
    HandleNeeded();
    FEdit->SetFocus();
    return;
  }
  TCustomControl::SetFocus();
}

// In the csDropDown style the keyboard focus normally sits in the edit, and that has to count as
// focus of the box.
bool TComboBox::Focused() const { return TCustomControl::Focused() || (FEdit && FEdit->Focused()); }

void TComboBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  FItemIndex = Value;
  if (FEdit) {
    // Stops EditChanged from treating this text as typed. It would fire OnChange, and its lookup
    // could move the choice to another line with the same text.
    FSettingEdit = true;
    FEdit->SetText(Value >= 0 ? FItems->Get(Value) : std::string());
    FEdit->SelectAll();
    FSettingEdit = false;
  }
  Invalidate();
}

// The path for a choice made by the user: it sets the index, then fires OnSelect and OnChange in
// that order. Picking the current line again fires nothing, unlike SetItemIndex, which never fires
// either.
void TComboBox::Choose(int32_t Index) {
  if (Index < 0 || Index >= FItems->GetCount() || Index == FItemIndex) return;
  SetItemIndex(Index);
  OnSelect(this);
  OnChange(this);
}

void TComboBox::EditChanged(TObject*) {
  if (FSettingEdit) return;
  // Typed text that matches no line sets the choice to -1.
  FItemIndex = FItems->IndexOf(FEdit->GetText());
  OnChange(this);
}

void TComboBox::ItemsChanged(TObject*) {
  if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
  Invalidate();
}

// Moves the highlight in the dropped list only; the box's own choice waits for CloseUp(true). With
// -1 the last highlight stays.
void TComboBox::ListHover(int32_t Index) {
  if (FList && Index >= 0) FList->SetItemIndex(Index);
}

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == GetDroppedDown()) return;
  if (!Value) {
    CloseUp(false);
    return;
  }
  // Fired before the lines are copied, so a handler can still fill or change them for this drop.
  OnDropDown(this);
  // Created without an owner and anew for each drop; CloseUp or the destructor has to free it.
  auto* L = new TComboListBox(nullptr, this);
  FList = L;
  L->GetItems()->Assign(FItems.get());
  L->SetItemHeight(FItemHeight);
  L->SetColor(FColor);
  L->SetFont(FFont.get());
  // An empty box still drops a list one row high.
  const int32_t Rows = std::clamp<int32_t>(FItems->GetCount(), 1, FDropDownCount);
  const TPoint P = ClientToScreen(TPoint{0, 0});
  // The client area starts 2 pixels inside the sunken frame, so the shift lines the list up with
  // the outer edge. The 2 added to the height are the list's own thin borders: 8 rows of 16 need
  // 130.
  const TRect W = Rect(P.x - 2, P.y + FHeight - 2, P.x - 2 + FWidth, P.y + FHeight - 2 + Rows * FItemHeight + 2);
  L->SetBounds(W.left, W.top, RectWidth(W), RectHeight(W));
  L->HandleNeeded();
  if (FItemIndex >= 0) L->SetItemIndex(FItemIndex);
  SetWindowPos(L->Handle(), HWND_TOPMOST, W.left, W.top, RectWidth(W), RectHeight(W), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // From here mouse input goes to the list even outside its window, which is how a press elsewhere
  // can close it.
  SetCapture(L->Handle());
  Invalidate();
}

void TComboBox::CloseUp(bool Accept) {
  if (!FList) return;
  TComboListBox* L = FList;
  // Cleared before anything else happens: ReleaseCapture sends WM_CAPTURECHANGED to the list,
  // whose handler may call CloseUp again, and that call must find nothing to do.
  FList = nullptr;
  const int32_t Chosen = L->GetItemIndex();
  if (GetCapture() == L->Handle()) ReleaseCapture();
  // The list may be inside its own message handler: free it from the loop.
  ShowWindow(L->Handle(), SW_HIDE);
  TThread::Queue(nullptr, [L] { TObject::Free(L); });
  // The choice was read before the list was let go, and its events come once the list is hidden.
  // OnCloseUp follows whether or not the choice was accepted.
  if (Accept) Choose(Chosen);
  OnCloseUp(this);
  Invalidate();
}

// Returns true if the key was used. Both the box and its edit send their keys here, so the two
// behave alike.
bool TComboBox::HandleKey(uint16_t Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt);
  if (Key == VK_F4 || (Alt && (Key == VK_DOWN || Key == VK_UP))) {
    SetDroppedDown(!GetDroppedDown());
    return true;
  }
  if (FList) {
    switch (Key) {
      // With the list down the arrows move only the highlight, stopping at either end. From no
      // highlight, Up goes to row 0, since max(-2, 0) is 0.
      case VK_UP: ListHover(std::max(FList->GetItemIndex() - 1, 0)); return true;
      case VK_DOWN: ListHover(std::min(FList->GetItemIndex() + 1, FItems->GetCount() - 1)); return true;
      case VK_RETURN: CloseUp(true); return true;
      case VK_ESCAPE: CloseUp(false); return true;
      default: return false;
    }
  }
  const int32_t N = FItems->GetCount();
  if (N == 0) return false;
  switch (Key) {
    case VK_UP: Choose(std::max(FItemIndex - 1, 0)); return true;
    case VK_DOWN: Choose(std::min(FItemIndex + 1, N - 1)); return true;
    case VK_HOME:
      // With an edit, Home and End belong to its text cursor and are passed back unused.
      if (!FEdit) {
        Choose(0);
        return true;
      }
      return false;
    case VK_END:
      if (!FEdit) {
        Choose(N - 1);
        return true;
      }
      return false;
    default: return false;
  }
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The base class may have set the key to 0, and then it is not handled a second time.
  if (Key && HandleKey(Key, Shift)) Key = 0;
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    const TRect B = ButtonRect();
    // Without an edit a click anywhere opens or closes the list; with one, only a click on the
    // button does.
    if (!FEdit || (X >= B.left && X < B.right)) SetDroppedDown(!GetDroppedDown());
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TComboBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->FillRect(C);
  RECT B = ButtonRect();
  DrawFrameControl(DC, &B, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (FList ? DFCS_PUSHED : 0) | (FEnabled ? 0 : DFCS_INACTIVE));
  // The edit covers the rest of the field and draws the text itself.
  if (FEdit) return;
  RECT T{C.left + 1, C.top + 1, B.left - 1, C.bottom - 1};
  if (FStyle == csOwnerDrawFixed) {
    TOwnerDrawState State{odComboBoxEdit};
    // The field is highlighted only while the list is up; once it drops, the highlight belongs to
    // the row in the list.
    if (TCustomControl::Focused() && !FList) State = State + odSelected + odFocused;
    DrawListItem(FCanvas.get(), FItemIndex, T, State);
    if (State.Contains(odFocused)) DrawFocusRect(DC, &T);
    return;
  }
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(T, T.left, T.top, "");
  const bool Sel = TCustomControl::Focused() && !FList;
  if (Sel) FillRect(DC, &T, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = GetText();
  RECT Tx{T.left + 2, T.top, T.right, T.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &Tx, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (Sel) DrawFocusRect(DC, &T);
}

void TComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      // Focus given to the box's window is handed on to the edit, after the base class has seen
      // the message.
      if (FEdit && FEdit->CanFocus()) FEdit->SetFocus();
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_GETDLGCODE:
      TCustomControl::Dispatch(Message);
      // The box without an edit needs this for the same reason as the edit does: Enter and Escape
      // have to reach the open list.
      if (FList) Message.Result |= DLGC_WANTALLKEYS;
      return;
    default: TCustomControl::Dispatch(Message);
  }
}
