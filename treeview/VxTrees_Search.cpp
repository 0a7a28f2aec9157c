// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

void TBaseVxTree::DoIncrementalSearch(char16_t Char) {}
