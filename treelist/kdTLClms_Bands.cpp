// Tree list bands: defaults, setters, moving a band with its columns, and the repair of
// the fixed bands' arrangement.
#include "treelist/kdTLClms_Columns.h"

#include <algorithm>
#include <optional>

#include "classlib/Scopes.h"

// Keeps a tree list's bands in order and its columns pointing at the right band. Columns refer to
// a band by collection index, so deleting or moving a band rewrites the indices of the columns
// concerned. Setters report through Changed to the collection's Update, which clears caches,
// repairs the fixed bands and notifies the tree list. Header queries first translate the
// collection index into a visible index that skips hidden bands, and answer 0 or null when there
// is none.
KLV_CLASS_IMPL(TkdTreeListBand)
KLV_CLASS_IMPL(TkdTreeListBands)

TkdTreeListBand::TkdTreeListBand(TCollection* ACollection) : TCollectionItem(ACollection) {}

// Columns of the dying band become bandless (-1) and those of later bands move down one: deleting
// band 1 of three turns column band indices 0, 1, 2 into 0, -1, 1. Nothing is renumbered while the
// tree list is being destroyed, loading or updating.
TkdTreeListBand::~TkdTreeListBand() {
  TCustomkdTreeListControl* TreeList = GetTreeList();
  if (TreeList && !TreeList->GetComponentState().Contains(csDestroying) && !TreeList->IsUpdating() &&
      !TreeList->GetComponentState().Contains(csLoading)) {
    int32_t Index = GetIndex();
    for (int32_t I = 0; I < TreeList->GetColumnCount(); ++I) {
      TkdTreeListColumn* C = TreeList->GetColumn(I);
      if (C->GetBandIndex() == Index)
        C->WriteBandIndex(-1);
      else if (C->GetBandIndex() > Index)
        C->WriteBandIndex(C->GetBandIndex() - 1);
    }
  }
}

TCustomkdTreeListControl* TkdTreeListBand::GetTreeList() const {
  auto* Bands = dynamic_cast<TkdTreeListBands*>(GetCollection());
  return Bands ? Bands->GetTreeList() : nullptr;
}

int32_t TkdTreeListBand::GetRowCount() const {
  TCustomkdTreeListControl* TreeList = GetTreeList();
  int32_t V = TreeList ? TreeList->GetBands()->GetVisibleIndex(GetIndex()) : -1;
  return V < 0 ? 0 : TreeList->GetBandHeaderRowCount(V);
}

int32_t TkdTreeListBand::GetRowColumnCount(int32_t Row) const {
  TCustomkdTreeListControl* TreeList = GetTreeList();
  int32_t V = TreeList ? TreeList->GetBands()->GetVisibleIndex(GetIndex()) : -1;
  return V < 0 ? 0 : TreeList->GetBandRowColumnCount(V, Row);
}

TkdTreeListColumn* TkdTreeListBand::GetRowColumn(int32_t Row, int32_t Pos) const {
  TCustomkdTreeListControl* TreeList = GetTreeList();
  int32_t V = TreeList ? TreeList->GetBands()->GetVisibleIndex(GetIndex()) : -1;
  return V < 0 ? nullptr : TreeList->GetColumn(TreeList->GetBandRowColumn(V, Row, Pos));
}

void TkdTreeListBand::RestoreDefaults() {
  FAlignment = taCenter;
  FFixed = bfNone;
  FMinWidth = 30;
  FOnlyOwnColumns = false;
  FSizing = true;
  FWidth = 250;
}

void TkdTreeListBand::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdTreeListBand*>(Source)) {
    std::optional<TUpdateScope<TCollection>> Update;
    if (GetCollection()) Update.emplace(GetCollection());
    RestoreDefaults();
    SetAlignment(Src->FAlignment);
    SetCaption(Src->FCaption);
    SetFixed(Src->FFixed);
    // The minimum goes first because SetWidth clamps against it: for a source with minimum 10 and
    // width 15, the default minimum of 30 would turn the width into 30.
    SetMinWidth(Src->FMinWidth);
    SetOnlyOwnColumns(Src->FOnlyOwnColumns);
    SetSizing(Src->FSizing);
    SetVisible(Src->FVisible);
    SetWidth(Src->FWidth);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TkdTreeListBand::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed(false);
}

void TkdTreeListBand::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed(false);
}

void TkdTreeListBand::SetDisableCustomizing(bool Value) {
  if (Value == FDisableCustomizing) return;
  FDisableCustomizing = Value;
  Changed(false);
}

void TkdTreeListBand::SetSizing(bool Value) {
  if (Value == FSizing) return;
  FSizing = Value;
  Changed(false);
}

void TkdTreeListBand::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // Hiding a band also unfixes it, and showing it again does not bring the fixed side back.
  if (!Value) FFixed = bfNone;
  Changed(true);
}

void TkdTreeListBand::SetWidth(int32_t Value) {
  Value = std::max(Value, FMinWidth);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed(true);
}

void TkdTreeListBand::SetMinWidth(int32_t Value) {
  FMinWidth = std::max(Value, 0);
  // Sending the current width through SetWidth lifts it to a raised minimum; a lowered minimum
  // leaves it as it is.
  SetWidth(FWidth);
}

void TkdTreeListBand::SetIndex(int32_t Value) {
  TCollection* Bands = GetCollection();
  if (!Bands) return;
  Value = std::clamp(Value, 0, Bands->GetCount() - 1);
  int32_t Current = GetIndex();
  // A fixed band refuses to move, which is why SetFixed clears FFixed before calling here.
  if (FFixed != bfNone || Value == Current) return;
  // Every column stays with its band: the moved band's columns park at -2 meanwhile.
  if (TCustomkdTreeListControl* TreeList = GetTreeList()) {
    auto Renumber = [TreeList](int32_t From, int32_t To) {
      for (int32_t I = 0; I < TreeList->GetColumnCount(); ++I)
        if (TreeList->GetColumn(I)->GetBandIndex() == From) TreeList->GetColumn(I)->WriteBandIndex(To);
    };
    // Parking at -1 would mix these columns with the bandless ones, and the last step would pull
    // those in too.
    Renumber(Current, -2);
    // Neighbours shift starting next to the old place, each into a number just vacated. Moving
    // band 3 to 1 renumbers 3 to -2, 2 to 3, 1 to 2 and -2 to 1; the opposite order would merge
    // the columns of bands 1 and 2.
    if (Value < Current)
      for (int32_t K = Current - 1; K >= Value; --K) Renumber(K, K + 1);
    else
      for (int32_t K = Current + 1; K <= Value; ++K) Renumber(K, K - 1);
    Renumber(-2, Value);
  }
  TCollectionItem::SetIndex(Value);
}

void TkdTreeListBand::SetFixed(TkdTreeListBandFixed Value) {
  if (Value == FFixed) return;
  FFixed = bfNone;
  auto* Bands = dynamic_cast<TkdTreeListBands*>(GetCollection());
  if (Value != bfNone && Bands) {
    for (int32_t I = 0; I < Bands->GetCount(); ++I)
      if (Bands->GetItem(I)->FFixed == Value) Bands->GetItem(I)->FFixed = bfNone;
    SetIndex(Value == bfLeft ? 0 : Bands->GetCount() - 1);
  }
  // A hidden band still takes the end position but does not become fixed.
  if (FVisible) FFixed = Value;
  Changed(false);
}

// --- TkdTreeListBands ---

TkdTreeListBands::TkdTreeListBands(TCustomkdTreeListControl* ATreeList)
    : TCollection(TkdTreeListBand::StaticClass()), FTreeList(ATreeList) {}

TPersistent* TkdTreeListBands::GetOwner() const { return FTreeList; }

int32_t TkdTreeListBands::GetVisibleCount() const {
  int32_t Count = 0;
  for (int32_t I = 0; I < GetCount(); ++I) Count += GetItem(I)->GetVisible() ? 1 : 0;
  return Count;
}

// The countdown runs on visible bands only: with bands visible, hidden, visible, visible index 1
// gives 2. GetVisibleIndex is the reverse and gives -1 for the hidden band.
int32_t TkdTreeListBands::GetAbsoluteIndex(int32_t VisibleIndex) const {
  if (VisibleIndex < 0) return -1;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (GetItem(I)->GetVisible() && VisibleIndex-- == 0) return I;
  return -1;
}

int32_t TkdTreeListBands::GetVisibleIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount() || !GetItem(Index)->GetVisible()) return -1;
  int32_t Visible = 0;
  for (int32_t I = 0; I < Index; ++I) Visible += GetItem(I)->GetVisible() ? 1 : 0;
  return Visible;
}

TkdTreeListBand* TkdTreeListBands::GetVisibleItem(int32_t VisibleIndex) const {
  int32_t I = GetAbsoluteIndex(VisibleIndex);
  return I < 0 ? nullptr : GetItem(I);
}

void TkdTreeListBands::Update(TCollectionItem* Item) {
  if (!FTreeList) return;
  // Done even while loading, unlike the steps below: any band count other than one ends the
  // default layout.
  if (GetCount() != 1) FTreeList->SetDefaultLayout(false);
  if (FTreeList->GetComponentState().Contains(csLoading)) return;
  FTreeList->ClearCaches();
  NormalizeFixedBands();
  FTreeList->ColumnChanged(nullptr);
}

void TkdTreeListBands::Notify(TCollectionItem* Item, TCollectionNotification Action) {}

// A left band must be the first visible one and a right band the last visible one, with at most
// one of each. Where several claim a side, the first in collection order keeps it. A repaired
// arrangement passes the check, so a further call from Update returns early.
void TkdTreeListBands::NormalizeFixedBands() {
  TkdTreeListBand *L = nullptr, *R = nullptr;
  int32_t Lefts = 0, Rights = 0, FirstVisible = -1, LastVisible = -1;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkdTreeListBand* B = GetItem(I);
    if (B->GetVisible()) {
      if (FirstVisible < 0) FirstVisible = I;
      LastVisible = I;
    }
    if (B->GetFixed() == bfLeft && Lefts++ == 0) L = B;
    if (B->GetFixed() == bfRight && Rights++ == 0) R = B;
  }
  bool Wrong = (L && L->GetIndex() != FirstVisible) || (R && R->GetIndex() != LastVisible) || Lefts > 1 || Rights > 1;
  if (!Wrong) return;
  // SetFixed returns at once for an unchanged value and SetIndex refuses fixed bands, so the marks
  // are cleared before L and R are set again.
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->WriteFixed(bfNone);
  TUpdateScope<TCollection> Update(this);
  if (L) L->SetFixed(bfLeft);
  if (R) R->SetFixed(bfRight);
}
