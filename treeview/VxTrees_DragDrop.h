// In-process drag and drop of trees. The platform has no OLE: the dragged data travel as
// an IDataObject that holds every rendering at once (format number to bytes, as on the
// clipboard: "Kelvora Tree Data", "Kelvora Tree Reference" and, from string trees, the
// text formats), and the drag loop of the source tree calls the drop-target operations
// of the tree under the mouse.
#pragma once

#include <map>
#include <string>

#include "platform/DataObject.h"
#include "treeview/VxTrees.h"

// The data of a tree's selection (node chunks with their uint32 size, the reference and
// the texts of a string tree).
void FillTreeData(TBaseVxTree* Tree, const TNodeArray& Nodes, IDataObject& Data);
// The tree a data object comes from when it lives in this process (see TreeFromReference).
TBaseVxTree* TreeFromDataObject(const IDataObject* Data);
// Inserts the data object's node chunks at Target with Mode; false without tree data.
bool InsertFromDataObject(TBaseVxTree* Tree, const IDataObject* Data, PVxNode Target, TVxNodeAttachMode Mode);
// Runs a drag of Tree's selection from the screen point Start until Button (left or right)
// is released (a drop on the tree under the mouse) or Escape is pressed; the effect done.
// The key state of every drag-over and of the drop names the button (MK_LBUTTON or
// MK_RBUTTON), so a target can ask what a right-button drop is to do.
// Outside the program's windows the drag offers its text to other programs (a copy).
uint32_t RunTreeDrag(TBaseVxTree* Tree, const TPoint& Start, TMouseButton Button = mbLeft);
// Text dropped on Tree by other programs goes to its drop path (OnDragOver, OnDragDrop)
// as a data object with CF_UNICODETEXT and CF_TEXT and no source.
void AcceptTextDrops(TBaseVxTree* Tree);
