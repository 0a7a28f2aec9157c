// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

void TBaseVxTree::PrepareBitmaps(bool NeedButtons, bool NeedLines) {}
void TBaseVxTree::AdjustCellSpan(TVxPaintInfo& PaintInfo, TColumnIndex& NextColumn) {}
void TBaseVxTree::PaintDropMark(TCanvas* Canvas, PVxNode Node, const TRect& R) {}
void TBaseVxTree::PaintNodeContent(TVxPaintInfo& PaintInfo) {}
int32_t TBaseVxTree::CheckImageIndex(PVxNode Node) { return {}; }
void TBaseVxTree::DrawCheckImage(TVxPaintInfo& PaintInfo) {}
void TBaseVxTree::DrawNodeImage(TVxPaintInfo& PaintInfo, TVxImageKind Which, bool DoOverlay, TCustomImageList* Images) {}
void TBaseVxTree::DrawExpandButton(TCanvas* Canvas, PVxNode Node, const TRect& R, int32_t ButtonX, int32_t ButtonY, TBiDiMode BidiMode) {}
void TBaseVxTree::DrawTreeLines(TVxPaintInfo& PaintInfo, int32_t VAlignment, int32_t IndentSize, const std::vector<uint8_t>& LineImage) {}
void TBaseVxTree::PaintClientArea() {}
void TBaseVxTree::PaintTreeArea(TCanvas* TargetCanvas, const TRect& Window, const TPoint& Target, uint32_t PaintOptions) {}
void TBaseVxTree::PaintBorder(HDC DC) {}
