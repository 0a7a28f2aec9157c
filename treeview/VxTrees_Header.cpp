// The header band and its columns: enough layout for the tree core (column bounds,
// visible-column walks, main and sort column); the band's painting, mouse handling and
// streaming grow here.
#include <algorithm>

#include "treeview/VxTrees.h"

KLV_CLASS_IMPL(TVxTreeColumn)
KLV_CLASS_IMPL(TVxTreeColumns)
KLV_CLASS_IMPL(TVxHeader)

// ---------------------------------------------------------------------------------------
TVxTreeColumn::TVxTreeColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}
TVxTreeColumn::~TVxTreeColumn() {}
TVxTreeColumns* TVxTreeColumn::Owner() const { return static_cast<TVxTreeColumns*>(GetCollection()); }

// ---------------------------------------------------------------------------------------
TVxTreeColumns::TVxTreeColumns(TVxHeader* AOwner)
    : TCollection(TVxTreeColumn::StaticClass()), FHeader(AOwner) {}
TVxTreeColumns::~TVxTreeColumns() {}

int32_t TVxTreeColumns::Count() const { return GetCount(); }
TVxTreeColumn* TVxTreeColumns::Items(TColumnIndex Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return static_cast<TVxTreeColumn*>(GetItem(Index));
}
TVxTreeColumn* TVxTreeColumns::AddColumn() {
  auto* C = static_cast<TVxTreeColumn*>(Add());
  RebuildPositions();
  return C;
}
void TVxTreeColumns::ClearColumns() { Clear(); }
bool TVxTreeColumns::IsValidColumn(TColumnIndex Column) const { return Column >= 0 && Column < GetCount(); }

void TVxTreeColumns::RebuildPositions() {
  // Display order is the collection order until column dragging arrives.
  int32_t Left = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TVxTreeColumn* C = Items(I);
    C->FPosition = static_cast<TColumnPosition>(I);
    C->FLeft = Left;
    if (C->GetOptions().Contains(coVisible)) Left += C->GetWidth();
  }
}

TColumnIndex TVxTreeColumns::ColumnFromPosition(int32_t X, bool Relative) const {
  for (int32_t I = 0; I < GetCount(); ++I) {
    TVxTreeColumn* C = Items(I);
    if (!C->GetOptions().Contains(coVisible)) continue;
    if (X >= C->GetLeft() && X < C->GetLeft() + C->GetWidth()) return I;
  }
  return InvalidColumn;
}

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
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Items(I)->GetOptions().Contains(coVisible)) return I;
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetLastVisibleColumn() const {
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (Items(I)->GetOptions().Contains(coVisible)) return I;
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetNextVisibleColumn(TColumnIndex Column) const {
  for (int32_t I = Column + 1; I < GetCount(); ++I)
    if (Items(I)->GetOptions().Contains(coVisible)) return I;
  return InvalidColumn;
}
TColumnIndex TVxTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column) const {
  for (int32_t I = std::min(Column, GetCount()) - 1; I >= 0; --I)
    if (Items(I)->GetOptions().Contains(coVisible)) return I;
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
    : FOwner(AOwner), FColumns(std::make_unique<TVxTreeColumns>(this)), FFont(std::make_unique<TFont>()) {}
TVxHeader::~TVxHeader() {}

void TVxHeader::Assign(TPersistent* Source) {
  auto* H = dynamic_cast<TVxHeader*>(Source);
  if (!H) {
    TPersistent::Assign(Source);
    return;
  }
  FColumns->Assign(H->FColumns.get());
  FMainColumn = H->FMainColumn;
  FSortColumn = H->FSortColumn;
  FSortDirection = H->FSortDirection;
  FHeight = H->FHeight;
  FOptions = H->FOptions;
  FStyle = H->FStyle;
  FColumns->RebuildPositions();
}

TColumnIndex TVxHeader::GetMainColumn() const {
  if (FColumns->Count() == 0) return NoColumn;
  return FColumns->IsValidColumn(FMainColumn) ? FMainColumn : 0;
}
void TVxHeader::SetMainColumn(TColumnIndex Value) { FMainColumn = Value; }
void TVxHeader::SetSortColumn(TColumnIndex Value) { FSortColumn = Value; }
void TVxHeader::SetSortDirection(TSortDirection Value) { FSortDirection = Value; }
void TVxHeader::SetHeight(int32_t Value) { FHeight = Value; }
void TVxHeader::SetOptions(TVxHeaderOptions Value) { FOptions = Value; }
bool TVxHeader::UseColumns() const { return FColumns->Count() > 0; }
bool TVxHeader::PointInHeader(const TPoint& P) const {
  return FOptions.Contains(hoVisible) && P.x >= FHeaderRect.left && P.x < FHeaderRect.right &&
         P.y >= FHeaderRect.top && P.y < FHeaderRect.bottom;
}
bool TVxHeader::HandleHeaderMessage(TMessage& Message) { return false; }
void TVxHeader::Invalidate(TVxTreeColumn* Column, bool ExpandToBorder) {}
void TVxHeader::RecalculateLayout() { FColumns->RebuildPositions(); }
void TVxHeader::ClampMainColumn() {
  if (FColumns->Count() == 0)
    FMainColumn = NoColumn;
  else if (!FColumns->IsValidColumn(FMainColumn))
    FMainColumn = 0;
}
void TVxHeader::FitAutoSizeColumn() {}
void TVxHeader::AutoFitColumns(bool Animated) {}
void TVxHeader::RestoreColumns() {}
void TVxHeader::ApplyScale(int32_t M, int32_t D) {}
void TVxHeader::PaintHeader(HDC DC, const TRect& R, int32_t HOffset) {}
