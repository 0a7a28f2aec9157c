// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

bool TBaseVxTree::AbortEditing() { return {}; }
void TBaseVxTree::StartEditing() {}
bool TBaseVxTree::FinishEditing() { return {}; }
