// The banded control's column list and sorted-column list, and TkdTreeList's automatic
// re-sorting.
#include "treelist/kdTL_Control.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "treelist/kdTLClms.h"

KLV_CLASS_IMPL(TCustomkdTreeListControl)
KLV_CLASS_IMPL(TkdTreeList)

// --- TCustomkdTreeListControl ---

TCustomkdTreeListControl::TCustomkdTreeListControl(TComponent* AOwner) : TCustomkdTreeList(AOwner) {
  FBands = std::make_unique<TkdTreeListBands>(this);
  // The first band joins silently: nothing is laid out yet.
  FBands->FTreeList = nullptr;
  FBands->Add();
  FBands->FTreeList = this;
}

TCustomkdTreeListControl::~TCustomkdTreeListControl() {
  // Freed without TObject::Free (BeforeDestruction did not run): the layout goes now.
  SaveLayoutWhileDestroying();
  // From here on the control counts as being destroyed, so ColumnChanged returns early and no
  // layout is requested while the columns leave.
  Destroying();
  // Nodes go before the columns, so no node values have to be shifted as each column leaves.
  ClearNodes();
  // Columns owned elsewhere outlive the control: they only leave it.
  FDestroyingColumns = true;
  while (!FColumns.empty()) FColumns.back()->AttachTo(nullptr);
  FSortedColumns.clear();
}

TkdTreeListColumn* TCustomkdTreeListControl::GetColumn(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FColumns.size() ? FColumns[static_cast<size_t>(Index)] : nullptr;
}

// Gives -1 for a column that is not in the list. The pointer is only compared, never followed, so
// null is a valid argument too.
int32_t TCustomkdTreeListControl::IndexOfColumn(const TkdTreeListColumn* Column) const {
  auto It = std::find(FColumns.begin(), FColumns.end(), Column);
  return It == FColumns.end() ? -1 : static_cast<int32_t>(It - FColumns.begin());
}

TkdTreeListColumn* TCustomkdTreeListControl::CreateColumn(TClass ColumnClass) {
  // The tree list's owner, when it has one, also owns the new column. The column can therefore
  // outlive the tree list, which is why the destructor detaches columns instead of deleting them.
  TComponent* Owner = GetOwner() ? GetOwner() : this;
  TkdTreeListColumn* Column;
  // The cast below is unchecked: ColumnClass must be TkdTreeListColumn or derived from it.
  if (ColumnClass)
    Column = static_cast<TkdTreeListColumn*>(ColumnClass->CreateComponent(Owner));
  else
    Column = new TkdTreeListColumn(Owner);
  // Each column gets a name of its own: the stored layout keeps one section per column
  // name, and unnamed columns would all share one.
  for (size_t N = FColumns.size() + 1;; ++N) {
    // Numbering starts one past the current count. A tree list named "Tree" with two columns tries
    // "TreeColumn3" first, then "TreeColumn4" if the owner already has a component of that name.
    const std::string Name = GetName() + "Column" + std::to_string(N);
    if (!IsValidIdent(Name)) break;  // a larger number cannot mend the tree list's name
    if (Owner->FindComponent(Name)) continue;
    Column->SetName(Name);
    break;
  }
  Column->AttachTo(this);
  return Column;
}

void TCustomkdTreeListControl::AddColumn(TkdTreeListColumn* Column) {
  if (IndexOfColumn(Column) >= 0) return;
  FColumns.push_back(Column);
  Column->FTreeList = this;
  // A column can arrive with a sort direction already set. TkdTreeList's override may sort the
  // nodes at once, so this has to come after the column is listed and linked.
  if (Column->FSorted != csNone && !IsLoading()) ColumnSortChanged(Column);
  ColumnChanged(nullptr);
}

void TCustomkdTreeListControl::RemoveColumn(TkdTreeListColumn* Column) {
  int32_t Index = IndexOfColumn(Column);
  if (Index < 0) return;
  // The sort list holds plain pointers, so the column must leave it too. FSorted itself is kept,
  // and AddColumn uses it if the column is added again.
  RemoveSortedColumn(Column);
  FColumns.erase(FColumns.begin() + Index);
  Column->FTreeList = nullptr;
  ColumnChanged(nullptr);
}

// Only A to Z are folded, so the result does not depend on the locale. The first match in column
// order wins. Sizes are compared first because std::equal, given one end only, would read past a
// shorter AName.
TkdTreeListColumn* TCustomkdTreeListControl::ColumnByName(const std::string& AName) const {
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
  for (TkdTreeListColumn* Column : FColumns) {
    const std::string& Name = Column->GetName();
    if (Name.size() == AName.size() &&
        std::equal(Name.begin(), Name.end(), AName.begin(), [&](char A, char B) { return Lower(A) == Lower(B); }))
      return Column;
  }
  return nullptr;
}

void TCustomkdTreeListControl::ColumnChanged(TkdTreeListColumn* Column) {
  if (IsDestroying()) return;
  ClearCaches();
  RequestLayout();
}

// To is the position after the removal: moving 0 to 2 in A, B, C first leaves B, C and then gives
// B, C, A. Both indexes must be valid, as nothing is checked here, and the nodes' values are left
// alone.
void TCustomkdTreeListControl::MoveColumnInList(int32_t From, int32_t To) {
  TkdTreeListColumn* Column = FColumns[static_cast<size_t>(From)];
  FColumns.erase(FColumns.begin() + From);
  FColumns.insert(FColumns.begin() + To, Column);
}

void TCustomkdTreeListControl::ReorderColumns(const std::vector<TkdTreeListColumn*>& Order) {
  // Anything but the same columns, each once, is refused: a column would be lost.
  if (Order.size() != FColumns.size()) return;
  // Source[i] is the old index of the column that ends up at i: going from A, B, C to C, A, B
  // gives 2, 0, 1.
  std::vector<int32_t> Source;
  Source.reserve(Order.size());
  std::vector<bool> Seen(FColumns.size());
  bool Moved = false;
  for (TkdTreeListColumn* Column : Order) {
    const int32_t From = IndexOfColumn(Column);
    if (From < 0 || Seen[static_cast<size_t>(From)]) return;
    Seen[static_cast<size_t>(From)] = true;
    // Before the push, Source.size() is the new index being filled, so a difference from From
    // means this column changes place.
    Moved = Moved || From != static_cast<int32_t>(Source.size());
    Source.push_back(From);
  }
  if (!Moved) return;
  // Each node's values move once for the whole reorder, not once per column moved.
  ForEachNode([&](TkdTreeListNode* N) {
    if (N->IsTextNode()) static_cast<TkdTreeListTextNode*>(N)->FStrings.Permute(Source, FPermuteScratch);
  });
  FColumns = Order;
  ColumnChanged(nullptr);
}

int32_t TCustomkdTreeListControl::GetBandCount() const { return FBands->GetCount(); }

void TCustomkdTreeListControl::SetHeaderPanelRowCount(int32_t Value) {
  // Within 1 .. HeaderPanelMaxRowCount: every row up to the count is walked when the rows
  // are normalised.
  Value = std::clamp(Value, 1, FHeaderPanelMaxRowCount);
  // Compared after the clamp, so asking for 0 rows when there is one changes nothing.
  if (Value == FHeaderPanelRowCount) return;
  // A count set by hand ends automatic header rows; more than one row is no longer the
  // default layout (nothing is undone: the bands and columns stay as they are).
  if (!FAutoRowsRunning) ClearAutoHeaderPanelHeight();
  FHeaderPanelRowCount = Value;
  // Going back to one row does not set the flag again.
  if (Value > 1) FDefaultLayout = false;
  ColumnChanged(nullptr);
}

TkdTreeListColumn* TCustomkdTreeListControl::GetSortedColumn(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FSortedColumns.size() ? FSortedColumns[static_cast<size_t>(Index)]
                                                                          : nullptr;
}

bool TCustomkdTreeListControl::IsSortedColumnDescending(int32_t Index) const {
  TkdTreeListColumn* Column = GetSortedColumn(Index);
  return Column && Column->GetSorted() == csDown;
}

// Gives the index of the column's values in a node, or -1 when Index is outside the sort list.
int32_t TCustomkdTreeListControl::GetSortedColumnIndex(int32_t Index) const {
  TkdTreeListColumn* Column = GetSortedColumn(Index);
  return Column ? Column->GetValueIndex() : -1;
}

// Does nothing at this level. TkdTreeList overrides it to drop the previous sort.
void TCustomkdTreeListControl::ColumnSortChanging(TkdTreeListColumn* Column) {}

// Columns are appended, so the list keeps the order in which they joined the sort and its front is
// the leading one. A column that only changes direction keeps its place.
void TCustomkdTreeListControl::ColumnSortChanged(TkdTreeListColumn* Column) {
  if (Column->GetSorted() != csNone &&
      std::find(FSortedColumns.begin(), FSortedColumns.end(), Column) == FSortedColumns.end())
    FSortedColumns.push_back(Column);
}

void TCustomkdTreeListControl::RemoveSortedColumn(TkdTreeListColumn* Column) {
  FSortedColumns.erase(std::remove(FSortedColumns.begin(), FSortedColumns.end(), Column), FSortedColumns.end());
}

// Writes FSorted directly, so the sort hooks do not run. TkdTreeList calls this from within one of
// them.
void TCustomkdTreeListControl::ClearSorting() {
  FSortedColumns.clear();
  for (TkdTreeListColumn* Column : FColumns) Column->FSorted = csNone;
}

void TCustomkdTreeListControl::UnlockSorting() {
  // An unlock without a matching lock is ignored, so the count cannot go below 0.
  if (FSortingLock > 0) --FSortingLock;
}

void TCustomkdTreeListControl::RefreshSorting() {
  if (!IsOptionOn(aoAutoSort)) return;
  TUpdateScope<TCustomkdTreeList> Update(this);
  TkdTreeListColumn* First = nullptr;
  // With multiple sorting the front of the sort list leads. Otherwise, or while that list is
  // empty, it is the first column in column order that has a sort direction.
  if (CanMultiSort() && !FSortedColumns.empty()) {
    First = FSortedColumns.front();
  } else {
    for (TkdTreeListColumn* Column : FColumns)
      if (Column->GetSorted() != csNone) {
        First = Column;
        break;
      }
    // Puts the column found into the empty sort list, so that columns sorted later line up behind
    // it.
    if (First && CanMultiSort() && FSortedColumns.empty()) FSortedColumns.push_back(First);
  }
  if (First && First->GetSorted() != csNone) SortNodes(-1, First->GetValueIndex(), First->GetSorted() == csDown);
}

// --- TkdTreeList ---

TkdTreeList::TkdTreeList(TComponent* AOwner) : TCustomkdTreeListControl(AOwner) {}

TkdTreeList::~TkdTreeList() {
  // Nodes are cleared here and not left to the base destructor, while this class's overrides still
  // apply. Marking the control first makes RequestResort return at once for each node deleted.
  Destroying();
  ClearSelection();
  ClearNodes();
}

void TkdTreeList::RequestResort() {
  if (IsClearingNodes() || IsDestroying() || !IsOptionExOn(aoAutoSortRefresh)) return;
  // Inside an update the request is only noted, so adding a hundred nodes in one update leads to
  // one sort in UpdateClosed instead of a hundred.
  if (IsUpdating())
    FResortPending = true;
  else
    RefreshSorting();
}

void TkdTreeList::UpdateClosed() {
  bool Pending = FResortPending;
  // Cleared before sorting, because RefreshSorting opens an update of its own and must not find
  // the old request still pending when that closes.
  FResortPending = false;
  // The option is asked again since it may have been switched off during the update. The request
  // is then dropped.
  if (Pending && IsOptionExOn(aoAutoSortRefresh) && !IsDestroying()) RefreshSorting();
}

void TkdTreeList::NodeAdded(TkdTreeListNode* Node) {
  TCustomkdTreeListControl::NodeAdded(Node);
  RequestResort();
}

void TkdTreeList::NodeDeleted(TkdTreeListNode* Node, TkdTreeListNode* Prev, TkdTreeListNode* NextVisible, bool WasLast,
                              bool WasVisible) {
  TCustomkdTreeListControl::NodeDeleted(Node, Prev, NextVisible, WasLast, WasVisible);
  RequestResort();
}

// A new sort normally replaces the old one. The old one stays when a shift-click adds a column
// under aoMultiSort, or while sorting is locked.
void TkdTreeList::ColumnSortChanging(TkdTreeListColumn* Column) {
  if (IsOptionOn(aoAutoSort) && !(FSortingByShiftClick && IsOptionExOn(aoMultiSort)) && !IsSortingLocked())
    ClearSorting();
}

void TkdTreeList::ColumnSortChanged(TkdTreeListColumn* Column) {
  // If another column is already sorted but the list is empty, that column goes in first. With A
  // sorted and B now added, the list becomes A, B and A stays in the lead.
  if (CanMultiSort() && FSortedColumns.empty())
    for (TkdTreeListColumn* C : FColumns)
      if (C != Column && C->GetSorted() != csNone) {
        FSortedColumns.push_back(C);
        break;
      }
  TCustomkdTreeListControl::ColumnSortChanged(Column);
  if (IsOptionOn(aoAutoSort) && !IsSortingLocked())
    SortNodes(-1, Column->GetValueIndex(), Column->GetSorted() == csDown);
}

void TkdTreeList::UnlockSorting() {
  TCustomkdTreeListControl::UnlockSorting();
  // Locks nest: with two locks held, the first unlock does nothing more and the second sorts.
  if (!IsSortingLocked()) RefreshSorting();
}
