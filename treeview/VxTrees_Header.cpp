// The header band and its columns: column items with their limits, the position array
// (display order apart from the collection order), the layout of left edges, the header
// stream and the band's painting.
#include <algorithm>
#include <cstring>

#include "classlib/ImageList.h"
#include "classlib/Streams.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_DragImage.h"
#include "treeview/VxTrees_Internal.h"

// Manages the header's columns, which have two orders: the collection index and the display
// position. FPositionToIndex maps position to index, and LayOutColumns derives every column's
// position and left edge from it, so code that changes order, width or visibility must lead back
// there. Collection changes arrive through Notify for deletions and through Update, which lays
// out, fits the auto-size column and repaints. While the tree loads or an update is open, setters
// hold back much of this follow-up work. The header stream is written field by field, and reading
// parses it completely before the header is changed.
KLV_CLASS_IMPL(TVxTreeColumn)
KLV_CLASS_IMPL(TVxTreeColumns)
KLV_CLASS_IMPL(TVxHeader)

namespace {
// Null links anywhere along the chain count as not loading, so a column without a collection or
// tree can still use its setters.
bool TreeLoading(TVxTreeColumns* C) {
  return C && C->Header() && C->Header()->Treeview() &&
         C->Header()->Treeview()->GetComponentState().Contains(csLoading);
}
void RepaintTree(TVxTreeColumns* C) {
  if (C && C->Header() && C->Header()->Treeview() && C->Header()->Treeview()->HandleAllocated())
    C->Header()->Treeview()->Invalidate();
}
}  // namespace

// ---------------------------------------------------------------------------------------
TVxTreeColumn::TVxTreeColumn(TCollection* ACollection) : TCollectionItem(ACollection) {
  // The count is taken to include the new item already, so the third column gets position 2 and
  // starts out last in the display order.
  if (ACollection) FPosition = static_cast<TColumnPosition>(ACollection->Count() - 1);
  TakeParentBiDiMode();
  TakeParentColor();
}
TVxTreeColumn::~TVxTreeColumn() {}
TVxTreeColumns* TVxTreeColumn::Owner() const { return static_cast<TVxTreeColumns*>(GetCollection()); }

namespace {
TBaseVxTree* TreeOf(const TVxTreeColumns* C) { return C && C->Header() ? C->Header()->Treeview() : nullptr; }
}  // namespace

// The tree's value is followed just while the parent option is set. SetBiDiMode and SetColor drop
// their option when given a different value, so an explicit choice is not overwritten here.
void TVxTreeColumn::TakeParentBiDiMode() {
  TBaseVxTree* T = TreeOf(Owner());
  if (!T || !FOptions.Contains(coParentBidiMode) || FBiDiMode == T->GetBiDiMode()) return;
  FBiDiMode = T->GetBiDiMode();
  Notify();
}
void TVxTreeColumn::TakeParentColor() {
  TBaseVxTree* T = TreeOf(Owner());
  if (!T || !FOptions.Contains(coParentColor) || FColor == T->GetColor()) return;
  FColor = T->GetColor();
  Notify();
}

// FLeft counts from the first column without horizontal scrolling; TVxHeader::Invalidate adds the
// tree's offset itself.
TRect TVxTreeColumn::HeaderCellRect() const {
  TVxTreeColumns* C = Owner();
  TRect R = C && C->Header() ? C->Header()->HeaderRect() : TRect{0, 0, 0, 0};
  R.left += FLeft;
  R.right = R.left + FWidth;
  return R;
}

// FLastWidth is the width before the latest change in SetWidth. Without a collection two calls
// swap the widths: after 100 to 150 the first gives 100 and the second 150 again.
void TVxTreeColumn::RevertWidth() {
  if (TVxTreeColumns* C = Owner())
    C->ResizeAnimated(GetIndex(), FLastWidth);
  else
    SetWidth(FLastWidth);
}

void TVxTreeColumn::SetIndex(int32_t Value) {
  TVxTreeColumns* C = Owner();
  // The position array has to be remapped before the collection moves the item, as GetIndex still
  // returns the old index here. The column thereby keeps its place on screen.
  if (C && Value != GetIndex() && Value >= 0 && Value < C->Count()) C->RemapPositions(GetIndex(), Value);
  TCollectionItem::SetIndex(Value);
}
void TVxTreeColumn::Notify() { Changed(false); }

void TVxTreeColumn::SetText(const std::u16string& Value) {
  if (Value == FText) return;
  FText = Value;
  Notify();
}
void TVxTreeColumn::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Notify();
  RepaintTree(Owner());
}
void TVxTreeColumn::SetBiDiMode(TBiDiMode Value) {
  if (Value == FBiDiMode) return;
  FBiDiMode = Value;
  FOptions.Exclude(coParentBidiMode);
  Notify();
  RepaintTree(Owner());
}
void TVxTreeColumn::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FOptions.Exclude(coParentColor);
  Notify();
  RepaintTree(Owner());
}
void TVxTreeColumn::SetImageIndex(int32_t Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Notify();
}
void TVxTreeColumn::SetLayout(TVxHeaderColumnLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Notify();
}
void TVxTreeColumn::SetSpacing(int32_t Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Notify();
}
void TVxTreeColumn::SetStyle(TVxTreeColumnStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Notify();
}
void TVxTreeColumn::SetMargin(int32_t Value) {
  // A negative margin selects the default of 4.
  if (Value < 0) Value = 4;
  if (Value == FMargin) return;
  FMargin = Value;
  Notify();
}
// The minimum gives way to the maximum, which keeps FMinWidth <= FMaxWidth. Setting FWidth to -1
// gets the old width past the equality test in SetWidth and keeps FLastWidth unchanged if it is
// clamped: width 50 with a new minimum of 80 becomes 80.
void TVxTreeColumn::SetMinWidth(int32_t Value) {
  if (Value < 0) Value = 0;
  FMinWidth = std::min(FMaxWidth, Value);
  const int32_t W = FWidth;
  FWidth = -1;  // re-applied through the setter
  SetWidth(W);
}
void TVxTreeColumn::SetMaxWidth(int32_t Value) {
  // Here the maximum is raised to the minimum if needed. A width of 200 with a new maximum of 120
  // is re-applied and ends at 120.
  FMaxWidth = std::max(Value, FMinWidth);
  const int32_t W = FWidth;
  FWidth = -1;
  SetWidth(W);
}

void TVxTreeColumn::SetWidth(int32_t Value) {
  Value = std::min(std::max(Value, FMinWidth), FMaxWidth);
  if (Value == FWidth) return;
  if (FWidth >= 0) FLastWidth = FWidth;
  TVxTreeColumns* C = Owner();
  TVxHeader* H = C ? C->Header() : nullptr;
  // The auto-size column gets what the others leave over, so a requested width is not stored for
  // it. The exception is FWidth = -1 from the limit setters, which must be replaced by a real
  // width.
  const bool AutoSized = H && H->GetOptions().Contains(hoAutoResize) && H->GetAutoSizeIndex() == GetIndex();
  if (!AutoSized || FWidth < 0) {
    FWidth = Value;
    if (C) C->LayOutColumns();
  }
  if (!C || TreeLoading(C) || C->UpdateCount() > 0) return;
  // Passing this column's index makes a column to its right absorb the change, so the one being
  // sized keeps its new width.
  if (H && H->GetOptions().Contains(hoAutoResize)) C->FitAutoSizeColumn(GetIndex(), false);
  if (H && H->Treeview()) H->Treeview()->ColumnResized(GetIndex());
}

// Compares old and new sets so that just the options that changed have effects. Turning on a
// parent option copies the tree's value at once.
void TVxTreeColumn::SetOptions(TVxColumnOptions Value) {
  if (Value == FOptions) return;
  const TVxColumnOptions Old = FOptions;
  const bool VisibleChanged = Old.Contains(coVisible) != Value.Contains(coVisible);
  FOptions = Value;
  TVxTreeColumns* C = Owner();
  TBaseVxTree* T = C && C->Header() ? C->Header()->Treeview() : nullptr;
  if (T && !Old.Contains(coParentBidiMode) && Value.Contains(coParentBidiMode)) FBiDiMode = T->GetBiDiMode();
  if (T && !Old.Contains(coParentColor) && Value.Contains(coParentColor)) FColor = T->GetColor();
  // Drops the fraction of a pixel left from an earlier spring period, so it cannot add to the
  // first new share.
  if (!Old.Contains(coAutoSpring) && Value.Contains(coAutoSpring)) FSpringRest = 0;
  Notify();
  // A hidden column takes no room, so switching coVisible moves the left edges of the columns
  // behind it.
  if (C && VisibleChanged) C->LayOutColumns();
  if (!C || TreeLoading(C) || C->UpdateCount() > 0) return;
  if ((!Old.Contains(coParentColor) && Value.Contains(coParentColor)) || VisibleChanged) RepaintTree(C);
  if (VisibleChanged && T && T->HandleAllocated()) T->UpdateHorizontalScrollBar(false);
}

void TVxTreeColumn::SetPosition(TColumnPosition Value) {
  TVxTreeColumns* C = Owner();
  // Without a collection or during loading the value is just stored, as the other columns may not
  // exist yet. RebuildPositions can later turn stored positions into the array.
  if (!C || TreeLoading(C)) {
    FPosition = Value;
    return;
  }
  if (Value >= static_cast<TColumnPosition>(C->Count())) Value = static_cast<TColumnPosition>(C->Count() - 1);
  if (Value == FPosition) return;
  C->SizePositionArray();
  if (C->UpdateCount() > 0) return;
  C->MoveToPosition(GetIndex(), Value);
  C->LayOutColumns();
  RepaintTree(C);
}

std::string TVxTreeColumn::GetDisplayName() const {
  // One character above 0xFF cannot be held in a single byte, so the whole caption is replaced by
  // the column's index, as in "Column 2".
  for (char16_t Ch : FText)
    if (Ch > 0xFF) return "Column " + std::to_string(GetIndex());
  std::string R;
  for (char16_t Ch : FText) R += static_cast<char>(Ch);
  return R;
}

void TVxTreeColumn::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TVxTreeColumn*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The column's own options are put aside so that SetOptions below compares them with the
  // source's and runs the usual effects of a change. The other fields are copied directly, without
  // a notification for each.
  const TVxColumnOptions Keep = FOptions;
  FOptions = {};
  FBiDiMode = S->FBiDiMode;
  FImageIndex = S->FImageIndex;
  FLayout = S->FLayout;
  FMargin = S->FMargin;
  FMaxWidth = S->FMaxWidth;
  FMinWidth = S->FMinWidth;
  FPosition = S->FPosition;
  FSpacing = S->FSpacing;
  FStyle = S->FStyle;
  FText = S->FText;
  FHint = S->FHint;
  FWidth = S->FWidth;
  FAlignment = S->FAlignment;
  FColor = S->FColor;
  FTag = S->FTag;
  FOptions = Keep;
  SetOptions(S->FOptions);
  Notify();
}

// Compares the settings and the position. Values from running, such as FLeft, FLastWidth and
// FSpringRest, play no part. O must not be null.
bool TVxTreeColumn::SameAs(const TVxTreeColumn* O) const {
  return FBiDiMode == O->FBiDiMode && FImageIndex == O->FImageIndex && FLayout == O->FLayout && FMargin == O->FMargin &&
         FMaxWidth == O->FMaxWidth && FMinWidth == O->FMinWidth && FPosition == O->FPosition &&
         FSpacing == O->FSpacing && FStyle == O->FStyle && FText == O->FText && FHint == O->FHint &&
         FWidth == O->FWidth && FAlignment == O->FAlignment && FColor == O->FColor && FTag == O->FTag &&
         FOptions == O->FOptions;
}

namespace {
// Shifting writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
void PutI32(std::string& B, int32_t V) {
  for (int I = 0; I < 4; ++I) B += static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
}
// The prefix counts UTF-16 units, not bytes: "Ab" takes 4 bytes for the length 2 and 4 for the
// text.
void PutWide(std::string& B, const std::u16string& S) {
  PutI32(B, static_cast<int32_t>(S.size()));
  for (char16_t C : S) {
    B += static_cast<char>(C & 0xFF);
    B += static_cast<char>(C >> 8);
  }
}
// The enumerator's value is the bit number, so reordering TVxColumnOption would change the meaning
// of stored streams.
uint32_t OptionBits(const TVxColumnOptions& O) {
  uint32_t R = 0;
  for (int I = 0; I <= coFixed; ++I)
    if (O.Contains(static_cast<TVxColumnOption>(I))) R |= 1u << I;
  return R;
}
}  // namespace

// The field order is the format: TVxHeader::ReadFromStream takes the values in the same sequence,
// so both have to change together. The record goes out in a single write.
void TVxTreeColumn::WriteToStream(TStream* Stream) const {
  std::string B;
  PutWide(B, FText);
  PutWide(B, FHint);
  for (int32_t V :
       {FWidth, FMinWidth, FMaxWidth, static_cast<int32_t>(FStyle), FImageIndex, static_cast<int32_t>(FLayout), FMargin,
        FSpacing, static_cast<int32_t>(FBiDiMode), static_cast<int32_t>(OptionBits(FOptions) & 0xFFFF), FTag,
        static_cast<int32_t>(FAlignment), static_cast<int32_t>(FColor)})
    PutI32(B, V);
  Stream->WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
}

// ---------------------------------------------------------------------------------------
// The columns are of the tree's column class (a tree that makes its own kind of columns
// makes its header again in its own constructor, where that class is its own).
TVxTreeColumns::TVxTreeColumns(TVxHeader* AOwner)
    : TCollection(AOwner && AOwner->Treeview() ? AOwner->Treeview()->ColumnClass() : TVxTreeColumn::StaticClass()),
      FHeader(AOwner) {}
TVxTreeColumns::~TVxTreeColumns() { FClearing = true; }

int32_t TVxTreeColumns::Count() const { return GetCount(); }
// Gives null for an index out of range, which LayOutColumns and the hit test use to skip stale
// entries.
TVxTreeColumn* TVxTreeColumns::Items(TColumnIndex Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return static_cast<TVxTreeColumn*>(GetItem(Index));
}
TVxTreeColumn* TVxTreeColumns::AddColumn() { return static_cast<TVxTreeColumn*>(Add()); }
void TVxTreeColumns::ClearColumns() {
  // While this flag is set, Notify ignores the deletions; the indices are reset in one go below
  // instead of being moved for each column.
  FClearing = true;
  // The destructor lowers the flag even if Clear throws. Otherwise later single deletions would go
  // unnoticed and leave stale indices.
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } Reset{FClearing};
  FHoverIndex = FDownIndex = FTrackIndex = FClickIndex = NoColumn;
  if (FHeader) {
    FHeader->FAutoSizeIndex = NoColumn;
    FHeader->FMainColumn = NoColumn;
    FHeader->FSortColumn = NoColumn;
  }
  Clear();
  FPositionToIndex.clear();
}
bool TVxTreeColumns::IsValidColumn(TColumnIndex Column) const { return Column >= 0 && Column < GetCount(); }

void TVxTreeColumns::Assign(TPersistent* Source) {
  TCollection::Assign(Source);
  if (auto* S = dynamic_cast<TVxTreeColumns*>(Source)) {
    // Copied after the items, because the base Assign knows nothing of the display order.
    // LayOutColumns then renews positions and left edges from it.
    FPositionToIndex = S->FPositionToIndex;
    LayOutColumns();
  }
}

void TVxTreeColumns::SizePositionArray() {
  const size_t N = static_cast<size_t>(GetCount());
  if (FPositionToIndex.size() == N) return;
  const size_t Old = FPositionToIndex.size();
  FPositionToIndex.resize(N);
  // New entries map to their own index, so added columns appear at the right end: growing from 2
  // to 3 adds position 2 with index 2.
  for (size_t P = Old; P < N; ++P) FPositionToIndex[P] = static_cast<TColumnIndex>(P);
  if (N < Old) {
    bool Changed = true;
    while (Changed) {
      Changed = false;
      for (auto& E : FPositionToIndex)
        if (E >= static_cast<TColumnIndex>(N)) {
          --E;
          Changed = true;
        }
    }
  }
}

// Item is the one column that changed, and then just its header cell is redrawn. Null stands for a
// wider change: scroll bar, whole band and tree are refreshed.
void TVxTreeColumns::Update(TCollectionItem* Item) {
  SizePositionArray();
  LayOutColumns();
  if (FHeader && GetCount() > 0 && FHeader->FMainColumn < 0) FHeader->FMainColumn = 0;
  TBaseVxTree* T = TreeOf(this);
  if (!T || TreeLoading(this)) return;
  // InvalidColumn says that no particular column was resized, so the auto-size column itself takes
  // up the difference.
  if (FHeader->GetOptions().Contains(hoAutoResize)) FitAutoSizeColumn(InvalidColumn, false);
  if (Item) {
    FHeader->Invalidate(static_cast<TVxTreeColumn*>(Item));
  } else if (T->HandleAllocated()) {
    T->UpdateHorizontalScrollBar(false);
    FHeader->Invalidate();
    T->Invalidate();
  }
}

// Renumbers the array for a moved column, or for a removed one if NewIndex is negative. Positions
// on screen stay: moving index 0 to 2 turns [2, 0, 3, 1] into [1, 2, 3, 0], the indices in between
// closing the gap.
void TVxTreeColumns::RemapPositions(TColumnIndex OldIndex, TColumnIndex NewIndex) {
  if (NewIndex < 0) {
    auto It = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), OldIndex);
    if (It != FPositionToIndex.end()) FPositionToIndex.erase(It);
    for (auto& E : FPositionToIndex)
      if (E > OldIndex) --E;
    return;
  }
  for (auto& E : FPositionToIndex) {
    if (E == OldIndex)
      E = NewIndex;
    else if (OldIndex > NewIndex && E >= NewIndex && E < OldIndex)
      ++E;
    else if (OldIndex < NewIndex && E > OldIndex && E <= NewIndex)
      --E;
  }
}

// Gives one column the width that the other visible ones leave: a client width of 500 with others
// of 120 and 180 gives 200, or 150 if that is its maximum. Without a valid auto-size index the
// last column in the collection is used.
void TVxTreeColumns::FitAutoSizeColumn(TColumnIndex CurrentIndex, bool Force) {
  const int32_t N = Count();
  TBaseVxTree* T = TreeOf(this);
  if (N == 0 || !T) return;
  TColumnIndex Target = IsValidColumn(FHeader->GetAutoSizeIndex()) ? FHeader->GetAutoSizeIndex() : N - 1;
  // Resizing a column never resizes one to its left.
  if (IsValidColumn(CurrentIndex) && Items(CurrentIndex)->GetPosition() >= Items(Target)->GetPosition()) {
    Target = GetNextVisibleColumn(CurrentIndex);
    if (Target < 0) return;
  }
  int32_t Available = T->HandleAllocated() ? T->GetClientWidth() : T->GetWidth();
  for (int32_t I = 0; I < N; ++I)
    if (I != Target && Items(I)->GetOptions().Contains(coVisible)) Available -= Items(I)->GetWidth();
  TVxTreeColumn* C = Items(Target);
  const int32_t W = std::max(C->GetMinWidth(), std::min(C->GetMaxWidth(), Available));
  if (Force || W != C->FWidth) {
    // Written directly because SetWidth would not store the width of the auto-size column and
    // would call back into this method.
    C->FWidth = W;
    LayOutColumns();
    T->ColumnResized(Target);
  }
}

// Runs while the column is still in the collection, so its index is valid and GetCount still
// includes it. It removes the array entry and moves every stored index.
void TVxTreeColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action != cnDeleting || FClearing) return;
  const TColumnIndex Old = Item->GetIndex();
  auto It = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Old);
  if (It != FPositionToIndex.end()) FPositionToIndex.erase(It);
  for (auto& E : FPositionToIndex)
    if (E > Old) --E;
  // With column 2 deleted, a stored 2 becomes NoColumn, 5 becomes 4 and 1 stays.
  auto Follow = [&](TColumnIndex& I) {
    if (I == Old)
      I = NoColumn;
    else if (I > Old)
      --I;
  };
  for (TColumnIndex* I : {&FHoverIndex, &FDownIndex, &FTrackIndex, &FClickIndex}) Follow(*I);
  if (!FHeader) return;
  Follow(FHeader->FAutoSizeIndex);
  Follow(FHeader->FSortColumn);
  // The main column falls back to index 0 while others remain. The test is > 1 because the deleted
  // column is still counted.
  if (FHeader->FMainColumn == Old)
    FHeader->FMainColumn = GetCount() > 1 ? 0 : NoColumn;
  else if (FHeader->FMainColumn > Old)
    --FHeader->FMainColumn;
}

// The array is the authority here: FPosition and FLeft are overwritten from it. A hidden column
// gets a left edge but does not advance it, so widths of 100, 50 (hidden) and 80 start at 0, 100
// and 100.
void TVxTreeColumns::LayOutColumns() {
  SizePositionArray();
  int32_t Left = 0;
  for (size_t P = 0; P < FPositionToIndex.size(); ++P) {
    TVxTreeColumn* C = Items(FPositionToIndex[P]);
    if (!C) continue;
    C->FPosition = static_cast<TColumnPosition>(P);
    C->FLeft = Left;
    if (C->FOptions.Contains(coVisible)) Left += C->FWidth;
  }
}

// Goes the other way from LayOutColumns and builds the array from the stored positions. Columns
// with positions 2, 0, 1 give [1, 2, 0]; positions 0, 0, 1 contain a duplicate and give [0, 1, 2].
void TVxTreeColumns::RebuildPositions() {
  const int32_t N = GetCount();
  std::vector<TColumnIndex> A(static_cast<size_t>(N), -1);
  bool Valid = true;
  for (int32_t I = 0; I < N; ++I) {
    const TColumnPosition P = Items(I)->FPosition;
    if (P >= static_cast<TColumnPosition>(N) || A[P] != -1) {
      Valid = false;
      break;
    }
    A[P] = I;
  }
  // Positions that do not form a permutation fall back to the collection order.
  if (!Valid)
    for (int32_t I = 0; I < N; ++I) A[static_cast<size_t>(I)] = I;
  FPositionToIndex = std::move(A);
  LayOutColumns();
}

void TVxTreeColumns::MoveToPosition(TColumnIndex Column, TColumnPosition P) {
  SizePositionArray();
  auto It = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
  if (It == FPositionToIndex.end() || P >= FPositionToIndex.size()) return;
  // Erasing first makes P the column's final position: column 0 moved to 2 in [0, 1, 2, 3] gives
  // [1, 2, 0, 3]. Left edges are not renewed here, so LayOutColumns has to follow.
  FPositionToIndex.erase(It);
  FPositionToIndex.insert(FPositionToIndex.begin() + P, Column);
}

TColumnIndex TVxTreeColumns::ColumnAtPosition(TColumnPosition P) const {
  return P < FPositionToIndex.size() ? FPositionToIndex[P] : NoColumn;
}

bool TVxTreeColumns::SameAs(const TVxTreeColumns* O) const {
  if (GetCount() != O->GetCount() || FPositionToIndex != O->FPositionToIndex) return false;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (!Items(I)->SameAs(O->Items(I))) return false;
  return true;
}

// X has the same origin as GetLeft. The right edge is exclusive, so with widths 100 and 80 an X of
// 100 hits the second column. Hidden columns must be skipped, as they keep a width and overlap the
// next one.
TColumnIndex TVxTreeColumns::ColumnFromPosition(int32_t X, bool Relative) const {
  for (TColumnIndex I : FPositionToIndex) {
    TVxTreeColumn* C = Items(I);
    if (!C || !C->GetOptions().Contains(coVisible)) continue;
    if (X >= C->GetLeft() && X < C->GetLeft() + C->GetWidth()) return I;
  }
  return InvalidColumn;
}

// A hidden column also gets bounds, from its left edge and stored width. An invalid index sets
// both to 0.
TColumnIndex TVxTreeColumns::GetColumnBounds(TColumnIndex Column, int32_t& Left, int32_t& Right) const {
  if (!IsValidColumn(Column)) {
    Left = Right = 0;
    return InvalidColumn;
  }
  TVxTreeColumn* C = Items(Column);
  Left = C->GetLeft();
  Right = Left + C->GetWidth();
  return Column;
}

TColumnIndex TVxTreeColumns::GetFirstVisibleColumn() const {
  for (TColumnIndex I : FPositionToIndex)
    if (Items(I) && Items(I)->GetOptions().Contains(coVisible)) return I;
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetLastVisibleColumn() const {
  for (auto It = FPositionToIndex.rbegin(); It != FPositionToIndex.rend(); ++It)
    if (Items(*It) && Items(*It)->GetOptions().Contains(coVisible)) return *It;
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetNextVisibleColumn(TColumnIndex Column) const {
  if (!IsValidColumn(Column)) return InvalidColumn;
  for (size_t P = Items(Column)->GetPosition() + 1; P < FPositionToIndex.size(); ++P)
    if (Items(FPositionToIndex[P])->GetOptions().Contains(coVisible)) return FPositionToIndex[P];
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column) const {
  if (!IsValidColumn(Column)) return InvalidColumn;
  // The test comes before the decrement takes effect, so the unsigned counter ends cleanly at 0
  // and a column at position 0 gets no pass.
  for (size_t P = Items(Column)->GetPosition(); P-- > 0;)
    if (Items(FPositionToIndex[P])->GetOptions().Contains(coVisible)) return FPositionToIndex[P];
  return InvalidColumn;
}
int32_t TVxTreeColumns::GetVisibleColumnCount() const {
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Items(I)->GetOptions().Contains(coVisible)) ++N;
  return N;
}
int32_t TVxTreeColumns::TotalWidth() const {
  int32_t W = 0;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Items(I)->GetOptions().Contains(coVisible)) W += Items(I)->GetWidth();
  return W;
}

// ---------------------------------------------------------------------------------------
TVxHeader::TVxHeader(TBaseVxTree* AOwner)
    : FOwner(AOwner), FColumns(std::make_unique<TVxTreeColumns>(this)), FFont(std::make_unique<TFont>()) {
  // Reacts to changes made inside the font object, so the band is also redrawn when SetFont,
  // SetParentFont or ReadFromStream alters it.
  FFont->OnChange = [this](TObject* Sender) { HeaderFontChanged(Sender); };
  // A dragged caption shows through the tree's drag image, darker than the band and
  // evenly translucent so that the drop mark stays visible beneath it.
  FDragImage = std::make_unique<TVxDragImage>(AOwner);
  FDragImage->SetConstantAlpha(140);
  FDragImage->SetPreBias(-50);
  FDragImage->SetPostBias(0);
  FDragImage->SetRadialFade(false);
}
TVxHeader::~TVxHeader() {}

void TVxHeader::Assign(TPersistent* Source) {
  auto* H = dynamic_cast<TVxHeader*>(Source);
  if (!H) {
    TPersistent::Assign(Source);
    return;
  }
  FAutoSizeIndex = H->FAutoSizeIndex;
  FBackground = H->FBackground;
  FColumns->Assign(H->FColumns.get());
  FFont->Assign(H->FFont.get());
  FHeight = H->FHeight;
  FImages = H->FImages;
  FMainColumn = H->GetMainColumn();
  FOptions = H->FOptions;
  FPopupMenu = H->FPopupMenu;
  FSortColumn = H->FSortColumn;
  FSortDirection = H->FSortDirection;
  FStyle = H->FStyle;
  FColumns->LayOutColumns();
}

// Tolerates a stored index that no longer fits and answers 0 instead, without changing the field.
TColumnIndex TVxHeader::GetMainColumn() const {
  if (FColumns->Count() == 0) return NoColumn;
  return FColumns->IsValidColumn(FMainColumn) ? FMainColumn : 0;
}
void TVxHeader::SetMainColumn(TColumnIndex Value) {
  // During loading the columns may not be there yet, and clamping to their count would lose the
  // value.
  if (FOwner && FOwner->GetComponentState().Contains(csLoading)) {
    FMainColumn = Value;
    return;
  }
  if (FColumns->Count() == 0)
    Value = NoColumn;
  else
    Value = std::min(std::max(Value, 0), FColumns->Count() - 1);
  if (Value == FMainColumn) return;
  FMainColumn = Value;
  if (FOwner) {
    FOwner->NotifyMainColumnChanged();
    if (FOwner->HandleAllocated()) FOwner->Invalidate();
  }
}
void TVxHeader::SetSortColumn(TColumnIndex Value) {
  if (FOwner && FOwner->GetComponentState().Contains(csLoading)) {
    FSortColumn = Value;
    return;
  }
  // NoColumn is a legal value here and means that no column is sorted. With an empty collection
  // the upper bound is -1.
  Value = std::min(std::max(Value, NoColumn), FColumns->Count() - 1);
  if (Value == FSortColumn) return;
  FSortColumn = Value;
  Invalidate();
  // Automatic sorting is held back while the tree is in an update block.
  if (FOwner && FOwner->HasAutoOption(toAutoSort) && FOwner->GetUpdateCount() == 0)
    FOwner->SortAllNodes(FSortColumn, FSortDirection, true);
}
void TVxHeader::SetSortDirection(TSortDirection Value) {
  if (Value == FSortDirection) return;
  FSortDirection = Value;
  Invalidate();
  if (FOwner && FOwner->HasAutoOption(toAutoSort) && FOwner->GetUpdateCount() == 0)
    FOwner->SortAllNodes(FSortColumn, FSortDirection, true);
}
void TVxHeader::SetHeight(int32_t Value) {
  FHeight = Value;
  if (FOwner && !FOwner->GetComponentState().Contains(csLoading)) RecalculateLayout();
}
void TVxHeader::SetOptions(TVxHeaderOptions Value) {
  const TVxHeaderOptions Old = FOptions;
  FOptions = Value;
  // Done before the checks for loading and a window handle, since column widths also matter
  // without a window.
  if (Old.Contains(hoAutoResize) != Value.Contains(hoAutoResize) && FColumns->Count() > 0) FitAutoSizeColumn();
  if (!FOwner || FOwner->GetComponentState().Contains(csLoading) || !FOwner->HandleAllocated()) return;
  // Showing or hiding the band changes the window's frame, so a repaint alone is not enough.
  if (Old.Contains(hoVisible) != Value.Contains(hoVisible)) RecalculateLayout();
  Invalidate();
  FOwner->Invalidate();
}
void TVxHeader::SetStyle(TVxHeaderStyle Value) {
  FStyle = Value;
  Invalidate();
}
void TVxHeader::SetBackground(TColor Value) {
  FBackground = Value;
  Invalidate();
}
void TVxHeader::SetAutoSizeIndex(TColumnIndex Value) {
  FAutoSizeIndex = Value;
  if (FOptions.Contains(hoAutoResize)) FitAutoSizeColumn();
}
void TVxHeader::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  FImages = Value;
  if (FOwner && !FOwner->GetComponentState().Contains(csLoading)) Invalidate();
}
void TVxHeader::SetFont(TFont* Value) {
  FFont->Assign(Value);
  FParentFont = false;
}
void TVxHeader::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (FParentFont && FOwner) FFont->Assign(FOwner->GetFont());
}
void TVxHeader::HeaderFontChanged(TObject*) { Invalidate(); }

TShiftState TVxHeader::CurrentShiftState() {
  TShiftState S;
  // The high bit of the result means the key is down, which makes the SHORT negative.
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  return S;
}

// Shares a change of the band's width among the columns with coAutoSpring and carries fractions
// over in FSpringRest. With two springs and one pixel of shrinking, each share is 0.5 and no width
// changes; the next pixel brings both to 1.0 and each loses one.
void TVxHeader::DistributeSpring() {
  const int32_t Width = FHeaderRect.right - FHeaderRect.left;
  if (FOptions.Contains(hoAutoSpring) && FSpringWidth != 0) {
    const float Delta = static_cast<float>(Width - FSpringWidth);
    const int32_t Sign = Delta >= 0 ? 1 : -1;
    int32_t Springs = 0;
    for (int32_t I = 0; I < FColumns->Count(); ++I)
      if (FColumns->Items(I)->GetOptions().Contains(coAutoSpring)) ++Springs;
    if (Delta != 0 && Springs > 0) {
      const float Share = std::abs(Delta) / static_cast<float>(Springs);
      float Remaining = std::abs(Delta);
      for (int32_t I = 0; I < FColumns->Count(); ++I) {
        TVxTreeColumn* C = FColumns->Items(I);
        if (!C->GetOptions().Contains(coAutoSpring)) continue;
        const float Part = C->FSpringRest + Share;
        const int32_t Whole = static_cast<int32_t>(Part);
        if (Part >= 1) C->SetWidth(C->GetWidth() + Sign * Whole);
        C->FSpringRest = Part - static_cast<float>(Whole);
        Remaining -= Share;
        if (Remaining < 0) break;
      }
    }
  }
  // Recorded even with the option off, so that switching it on later does not distribute old
  // changes. A value of 0 means no width is known yet, and the first call just stores it.
  FSpringWidth = Width;
}
bool TVxHeader::UseColumns() const { return FColumns->Count() > 0; }
bool TVxHeader::PointInHeader(const TPoint& P) const {
  return FOptions.Contains(hoVisible) && P.x >= FHeaderRect.left && P.x < FHeaderRect.right && P.y >= FHeaderRect.top &&
         P.y < FHeaderRect.bottom;
}
void TVxHeader::Invalidate(TVxTreeColumn* Column, bool ExpandToBorder) {
  if (!FOptions.Contains(hoVisible) || !FOwner || !FOwner->HandleAllocated()) return;
  // The cell (or the whole band) in window coordinates, then in client coordinates, where
  // the band lies above 0: only the frame is redrawn, the client area stays valid. (A
  // validation in the same call would take the frame's pending paint back.)
  TRect R = FHeaderRect;
  if (Column) {
    R = Column->HeaderCellRect();
    OffsetRect(&R, static_cast<int>(FOwner->GetOffsetX()), 0);
    if (ExpandToBorder) R.right = FHeaderRect.right;
  }
  // The offset from window to client coordinates is the window corner minus the client origin.
  // With a window at 100, 100 and a client origin at 102, 126, a band starting at window row 2
  // moves to client row -24.
  const TPoint Origin = FOwner->ClientToScreen(TPoint{0, 0});
  RECT W;
  GetWindowRect(FOwner->GetHandle(), &W);
  OffsetRect(&R, W.left - Origin.x, W.top - Origin.y);
  RECT Area = R;
  RedrawWindow(FOwner->GetHandle(), &Area, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN);
}
// The left edges and the band's rectangle are renewed before SWP_FRAMECHANGED makes the window
// recompute its frame. The flags rule out moving, resizing, reordering and activation.
void TVxHeader::RecalculateLayout() {
  FColumns->LayOutColumns();
  if (!FOwner || !FOwner->HandleAllocated()) return;
  FOwner->ComputeHeaderRect();
  SetWindowPos(FOwner->GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOSIZE |
                   SWP_NOZORDER);
}
void TVxHeader::ClampMainColumn() {
  if (FColumns->Count() == 0)
    FMainColumn = NoColumn;
  else
    FMainColumn = std::min(std::max(FMainColumn, 0), FColumns->Count() - 1);
}

void TVxHeader::ApplyScale(int32_t M, int32_t D) {
  // MulDiv rounds to the nearest value: size 9 scaled by 120 / 96 is 11.25 and becomes 11. A
  // divisor of 0 leaves the font alone.
  if (D != 0) FFont->SetSize(MulDiv(FFont->GetSize(), M, D));
}

// ---------------------------------------------------------------------------------------
// The header stream.

namespace {
uint32_t HeaderOptionBits(const TVxHeaderOptions& O) {
  uint32_t R = 0;
  for (int I = 0; I <= hoAutoSpring; ++I)
    if (O.Contains(static_cast<TVxHeaderOption>(I))) R |= 1u << I;
  return R;
}

// Reads a header stream from memory with every length checked against what remains.
class THeaderReader {
 public:
  explicit THeaderReader(std::string B) : FBytes(std::move(B)) {}
  size_t Remaining() const { return FBytes.size() - FPos; }
  int32_t I32() {
    Need(4);
    uint32_t V = 0;
    for (int I = 0; I < 4; ++I) V |= uint32_t(static_cast<uint8_t>(FBytes[FPos + I])) << (8 * I);
    FPos += 4;
    return static_cast<int32_t>(V);
  }
  std::u16string Wide() {
    const int32_t N = I32();
    // Dividing what remains by 2, instead of doubling N, cannot overflow. The check also comes
    // before the string is allocated, so a corrupt length does not lead to a huge request.
    if (N < 0 || static_cast<size_t>(N) > Remaining() / 2) Fail();
    std::u16string S(static_cast<size_t>(N), u'\0');
    for (int32_t I = 0; I < N; ++I)
      S[I] = static_cast<char16_t>(static_cast<uint8_t>(FBytes[FPos + 2 * I]) |
                                   static_cast<uint8_t>(FBytes[FPos + 2 * I + 1]) << 8);
    FPos += 2 * static_cast<size_t>(N);
    return S;
  }
  std::string Bytes(int32_t N) {
    if (N < 0 || static_cast<size_t>(N) > Remaining()) Fail();
    std::string S = FBytes.substr(FPos, static_cast<size_t>(N));
    FPos += static_cast<size_t>(N);
    return S;
  }
  // Steps back over the value just read, so it is valid only after a successful I32.
  void Back4() { FPos -= 4; }
  size_t Position() const { return FPos; }
  [[noreturn]] static void Fail() { ReportTreeError(SCorruptStream2, hcTFCorruptStream2); }

 private:
  void Need(size_t N) {
    if (Remaining() < N) Fail();
  }
  std::string FBytes;
  size_t FPos = 0;
};

struct TColumnRecord {
  std::u16string Text, Hint;
  int32_t Width, MinWidth, MaxWidth, Style, ImageIndex, Layout, Margin, Spacing, BiDi, Options,
      Tag = 0, Alignment = 0, Color = static_cast<int32_t>(clWindow);
};

// Fits older option bits to the present numbering. Version 2 uses the low eight bits. Below that,
// bits 4 to 6 move up by one and bit 4 stays clear: 0x13 becomes 0x23.
TVxColumnOptions ColumnOptionsOf(uint32_t Bits, int32_t Version) {
  Bits &= 0xFFFF;
  if (Version == 2) Bits &= 0xFF;
  if (Version < 2) Bits = (Bits & 0x0F) | ((Bits & 0x70) << 1);
  TVxColumnOptions O;
  for (int I = 0; I <= coAutoSpring; ++I)
    if (Bits & (1u << I)) O.Include(static_cast<TVxColumnOption>(I));
  return O;
}
}  // namespace

void TVxHeader::WriteToStream(TStream* Stream) {
  std::string B;
  // A column count cannot be negative, so -1 tells the reader that a version number follows.
  PutI32(B, -1);
  PutI32(B, 3);
  const int32_t N = FColumns->Count();
  PutI32(B, N);
  Stream->WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
  B.clear();
  if (N > 0) {
    for (int32_t I = 0; I < N; ++I) FColumns->Items(I)->WriteToStream(Stream);
    // The reader expects exactly one position per column, so the array must have the column
    // count's length before it is written.
    FColumns->SizePositionArray();
    for (TColumnIndex P : FColumns->PositionArray()) PutI32(B, P);
  }
  PutI32(B, FAutoSizeIndex);
  PutI32(B, static_cast<int32_t>(FBackground));
  PutI32(B, FHeight);
  PutI32(B, static_cast<int32_t>(HeaderOptionBits(FOptions) & 0xFFFF));
  PutI32(B, static_cast<int32_t>(FStyle));
  PutI32(B, static_cast<int32_t>(FFont->GetColor()));
  PutI32(B, FFont->GetHeight());
  PutI32(B, static_cast<int32_t>(FFont->GetName().size()));
  B += FFont->GetName();
  PutI32(B, static_cast<int32_t>(FFont->GetPitch()));
  const TFontStyles S = FFont->GetStyle();
  PutI32(B, (S.Contains(fsBold) ? 1 : 0) | (S.Contains(fsItalic) ? 2 : 0) | (S.Contains(fsUnderline) ? 4 : 0) |
                (S.Contains(fsStrikeOut) ? 8 : 0));
  PutI32(B, FMainColumn);
  PutI32(B, FSortColumn);
  PutI32(B, static_cast<int32_t>(FSortDirection));
  Stream->WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
}

void TVxHeader::ReadFromStream(TStream* Stream) {
  // Everything up to the stream's end is the header's to read; what it does not use
  // stays unread (the position ends behind the header).
  const int64_t Start = Stream->GetPosition();
  const int64_t Size = Stream->GetSize() - Start;
  // The upper limit of 1 GiB also keeps the size within the 32-bit count passed to Read.
  if (Size < 0 || Size > (int64_t(1) << 30)) THeaderReader::Fail();
  std::string All(static_cast<size_t>(Size), '\0');
  if (Size > 0 && Stream->Read(All.data(), static_cast<int32_t>(Size)) != Size) THeaderReader::Fail();
  THeaderReader R(std::move(All));
  // A stream without a version starts directly with its column count. A first value of 4 is
  // therefore put back and read again as Count, and -1 then marks the missing version.
  int32_t Version = R.I32();
  if (Version < 0) {
    Version = R.I32();
  } else {
    R.Back4();
    Version = -1;
  }
  // A higher version is read by the rules of version 3.
  if (Version > 3) Version = 3;
  const int32_t Count = R.I32();
  // Smallest record: two lengths and eleven fields (more from version 1 on).
  const size_t MinRecord = 4 * (2 + 11 + (Version >= 1 ? 2 : 0) + (Version >= 2 ? 1 : 0));
  std::vector<TColumnRecord> Records;
  std::vector<TColumnIndex> Positions;
  if (Count > 0) {
    if (static_cast<size_t>(Count) > R.Remaining() / (MinRecord + 4)) THeaderReader::Fail();
    for (int32_t I = 0; I < Count; ++I) {
      TColumnRecord C;
      C.Text = R.Wide();
      C.Hint = R.Wide();
      C.Width = R.I32();
      C.MinWidth = R.I32();
      C.MaxWidth = R.I32();
      C.Style = R.I32() & 0xFF;
      C.ImageIndex = R.I32();
      C.Layout = R.I32() & 0xFF;
      C.Margin = R.I32();
      C.Spacing = R.I32();
      C.BiDi = R.I32() & 0xFF;
      C.Options = R.I32();
      if (Version >= 1) {
        C.Tag = R.I32();
        C.Alignment = R.I32() & 0xFF;
      }
      if (Version >= 2) C.Color = R.I32();
      Records.push_back(std::move(C));
    }
    std::vector<bool> Seen(static_cast<size_t>(Count), false);
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t P = R.I32();
      // The positions must be a permutation of 0 to Count - 1. An index out of range or a repeated
      // one rejects the stream.
      if (P < 0 || P >= Count || Seen[static_cast<size_t>(P)]) THeaderReader::Fail();
      Seen[static_cast<size_t>(P)] = true;
      Positions.push_back(P);
    }
  }
  const int32_t AutoSize = R.I32();
  const int32_t Background = R.I32();
  const int32_t Height = R.I32();
  const int32_t Options = R.I32();
  const int32_t Style = R.I32() & 0xFF;
  const int32_t FontColor = R.I32();
  const int32_t FontHeight = R.I32();
  const std::string FontName = R.Bytes(R.I32());
  const int32_t Pitch = R.I32() & 0xFF;
  const int32_t FontStyle = R.I32();
  // Streams of version 0 or without a version lack these three values, so the present ones are
  // kept.
  int32_t Main = FMainColumn, Sort = FSortColumn, Direction = FSortDirection;
  if (Version > 0) {
    Main = R.I32();
    Sort = R.I32();
    Direction = R.I32() & 0xFF;
  }
  // The whole rest of the stream was consumed above, so it is set back to the first byte after the
  // header for whoever reads next.
  Stream->Seek(Start + static_cast<int64_t>(R.Position()), soFromBeginning);
  // This is the last rejection. Up to here the header and its columns are untouched, so a corrupt
  // stream leaves them as they were.
  if (Style > hsXPStyle || Direction > sdDescending || Pitch > 2) THeaderReader::Fail();

  // Everything was read: apply.
  FColumns->ClearColumns();
  // With an update open, SetWidth neither fits the auto-size column nor reports each new width to
  // the tree.
  FColumns->BeginUpdate();
  for (const TColumnRecord& C : Records) {
    TVxTreeColumn* Col = FColumns->AddColumn();
    Col->SetText(C.Text);
    Col->FHint = C.Hint;
    Col->SetWidth(C.Width);
    Col->SetMinWidth(C.MinWidth);
    Col->SetMaxWidth(C.MaxWidth);
    Col->SetStyle(C.Style == 1 ? vsOwnerDraw : vsText);
    Col->SetImageIndex(C.ImageIndex);
    Col->SetLayout(static_cast<TVxHeaderColumnLayout>(std::min(C.Layout, 3)));
    Col->SetMargin(C.Margin);
    Col->SetSpacing(C.Spacing);
    // Set directly because SetBiDiMode would drop coParentBidiMode. The limit keeps an unknown
    // number inside the enumeration.
    Col->FBiDiMode = static_cast<TBiDiMode>(std::min(C.BiDi, 3));
    Col->SetOptions(ColumnOptionsOf(static_cast<uint32_t>(C.Options), Version));
    Col->FTag = C.Tag;
    Col->FAlignment = static_cast<TAlignment>(std::min(C.Alignment, 2));
    // Comes after SetOptions, which can put the tree's colour here. SetColor would drop
    // coParentColor, so the field is written directly.
    Col->FColor = static_cast<TColor>(C.Color);
  }
  // Replaces the order that grew while columns were added. It is in place before EndUpdate, so a
  // layout started there already uses the loaded order.
  FColumns->FPositionToIndex = Positions;
  FColumns->EndUpdate();
  FColumns->LayOutColumns();
  // The fields are written past their setters, which would fit columns, repaint or sort in
  // between. One layout and one repaint at the end cover them.
  FAutoSizeIndex = AutoSize;
  FBackground = static_cast<TColor>(Background);
  FHeight = Height;
  TVxHeaderOptions HO;
  for (int I = 0; I <= hoAutoSpring; ++I)
    if (Options & (1 << I)) HO.Include(static_cast<TVxHeaderOption>(I));
  FOptions = HO;
  FStyle = static_cast<TVxHeaderStyle>(Style);
  FFont->SetColor(static_cast<TColor>(FontColor));
  FFont->SetHeight(FontHeight);
  FFont->SetName(FontName);
  FFont->SetPitch(static_cast<TFontPitch>(Pitch));
  TFontStyles FS;
  if (FontStyle & 1) FS.Include(fsBold);
  if (FontStyle & 2) FS.Include(fsItalic);
  if (FontStyle & 4) FS.Include(fsUnderline);
  if (FontStyle & 8) FS.Include(fsStrikeOut);
  FFont->SetStyle(FS);
  const int32_t N = static_cast<int32_t>(Records.size());  // a negative count read as none
  // Stored indices are fitted to the columns loaded: with three columns a main or sort index of 7
  // becomes 2. The sort column may stay NoColumn, while the main column is at least 0 if there are
  // columns.
  FMainColumn = N == 0 ? NoColumn : std::min(std::max(Main, 0), N - 1);
  FSortColumn = std::max(std::min(Sort, N - 1), NoColumn);
  FSortDirection = static_cast<TSortDirection>(Direction);
  if (FOwner && FOwner->HandleAllocated()) {
    RecalculateLayout();
    FOwner->Invalidate();
  }
}
