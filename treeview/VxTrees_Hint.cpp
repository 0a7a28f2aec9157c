// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

std::u16string TBaseVxTree::NodeHint(PVxNode Node, TColumnIndex Column) { return {}; }
std::u16string TBaseVxTree::NodeTooltip(PVxNode Node, TColumnIndex Column) { return {}; }
void TBaseVxTree::HandleHintShow(TMessage& Message) {}
void TBaseVxTree::HandleHintShowPause(TMessage& Message) {}
