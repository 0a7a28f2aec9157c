// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

void TBaseVxTree::CollectClipboardFormats(TFormatEtcArray& Formats) {}
void TBaseVxTree::CopySelectionToClipboard() {}
void TBaseVxTree::CutSelectionToClipboard() {}
bool TBaseVxTree::PasteFromOleClipboard() { return {}; }
void TBaseVxTree::SortChildren(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit) {}
void TBaseVxTree::SortAllNodes(TColumnIndex Column, TSortDirection Direction, bool DoInit) {}
void TBaseVxTree::HandleClipboardMessage(TMessage& Message) {}
