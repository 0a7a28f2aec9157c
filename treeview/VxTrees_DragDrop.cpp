// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

bool TBaseVxTree::IsDragging() const { return {}; }
bool TBaseVxTree::AutoScrollAllowed() { return {}; }
bool TBaseVxTree::DragImageWanted() { return {}; }
void TBaseVxTree::CheckAutoScroll(int32_t X, int32_t Y) {}
HRESULT TBaseVxTree::HandleOleDrop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) { return {}; }
HRESULT TBaseVxTree::HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) { return {}; }
void TBaseVxTree::HandleOleDragLeave() {}
HRESULT TBaseVxTree::HandleOleDragOver(TObject* Source, uint32_t KeyState, TDragState DragState, const TPoint& Pt, uint32_t& Effect) { return {}; }
int32_t TBaseVxTree::ProposeDropEffect(TObject* Source, TShiftState Shift, const TPoint& Pt, int32_t AllowedEffects) { return {}; }
void TBaseVxTree::RedrawAroundDragImage() {}
void TBaseVxTree::FinishDrag() {}
void TBaseVxTree::DoAutoScrollStep() {}
void TBaseVxTree::DropTargetChanged(bool Accept) {}
