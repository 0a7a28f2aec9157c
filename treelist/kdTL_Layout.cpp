// TCustomkdTreeList: metrics, layout and the geometry of rows and cells.
#include "treelist/kdTL_Core.h"

int32_t TCustomkdTreeList::GetRowHeight(TkdTreeListNode* Node) {
  return Node && Node->FRowHeight > 0 ? Node->FRowHeight : FDefaultRowHeight;
}

TRect TCustomkdTreeList::GetRowsRect() { return GetClientRect(); }

void TCustomkdTreeList::RequestLayout() {
  if (IsUpdating() || IsDestroying()) return;
  CalcMetrics();
  RebuildVisibleNodes();
  UpdateScrollBars();
  Invalidate();
}

void TCustomkdTreeList::CalcMetrics() {}

TRect TCustomkdTreeList::GetNodeRect(TkdTreeListNode* Node, bool RowOnly) {
  TRect Rows = GetRowsRect();
  int32_t Top = GetTopIndex(), Index = GetAbsoluteIndex(Node);
  if (Top < 0 || Index < Top) return TRect{0, 0, 0, 0};
  int32_t Y = Rows.top;
  for (TkdTreeListNode* N = GetTopVisibleNode(); N && N != Node && Y < Rows.bottom; N = GetNextVisible(N))
    Y += GetRowHeight(N);
  if (Y >= Rows.bottom) return TRect{0, 0, 0, 0};
  return TRect{Rows.left, Y, Rows.right, Y + GetRowHeight(Node)};
}

TRect TCustomkdTreeList::GetCellRect(TkdTreeListNode* Node, int32_t Column) { return GetNodeRect(Node, true); }
int32_t TCustomkdTreeList::GetScrollAreaWidth() { return RectWidth(GetRowsRect()); }
int32_t TCustomkdTreeList::GetScrollWidth() { return RectWidth(GetRowsRect()); }
int32_t TCustomkdTreeList::GetVisibleColumnCount() { return 1; }
void TCustomkdTreeList::MakeColumnVisible(int32_t Column) {}
int32_t TCustomkdTreeList::GetCharWidth() { return 7; }
bool TCustomkdTreeList::HasFixedBand() { return false; }
int32_t TCustomkdTreeList::GetBand0Width() { return RectWidth(GetRowsRect()); }

void TCustomkdTreeList::SetDefaultRowHeight(int32_t Value) {
  FDefaultRowHeight = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetOptions(TkdTreeListOptions Value) {
  FOptions = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetOptionsEx(TkdTreeListOptionsEx Value) {
  FOptionsEx = Value;
  RequestLayout();
}

void TCustomkdTreeList::Paint() {}
