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

// The answers of a drop source (QueryContinueDrag, GiveFeedback) and the effect bit that
// says the target scrolled under the drag.
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101,
                  DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr uint32_t DROPEFFECT_SCROLL = 0x80000000u;

// What a tree's drag and drop asks of its drag manager (the program's own, or one that
// OnCreateDragManager supplies).
struct IVxDragManager {
  virtual ~IVxDragManager() = default;
  // Ends the system feedback over the tree (there is none here: nothing to end).
  virtual void ReleaseHelperTarget() = 0;
  virtual IDataObject* CurrentDataObject() = 0;
  virtual TBaseVxTree* SourceTree() = 0;
  virtual bool HasDropHelper() = 0;
  virtual bool TargetActive() = 0;
};

// A tree's drop target and drop source: the drag loop calls it as the drag enters, moves
// over, leaves or drops on the tree, and asks it whether the drag goes on. There is no
// OLE: these are the operations of its drop-target and drop-source interfaces, called in
// the program and for drags of other programs (XDND) through the tree's text drop path.
class TVxDragManager : public IVxDragManager {
 public:
  explicit TVxDragManager(TBaseVxTree* Tree) : FTree(Tree) {}
  ~TVxDragManager() override;

  HRESULT DragEnter(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect);
  HRESULT DragOver(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect);
  HRESULT DragLeave();
  HRESULT Drop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect);
  // Cancel on Escape or with both the left and the right button down; drop when neither is down.
  static HRESULT QueryContinueDrag(bool EscapePressed, uint32_t KeyState);
  static HRESULT GiveFeedback(uint32_t Effect);

  void ReleaseHelperTarget() override {}
  IDataObject* CurrentDataObject() override;
  TBaseVxTree* SourceTree() override { return FSourceTree; }
  bool HasDropHelper() override { return false; }
  bool TargetActive() override { return FTargetActive; }

 private:
  TBaseVxTree* FTree;
  TBaseVxTree* FSourceTree = nullptr;
  bool FTargetActive = false;
  IDataObject* FDataObject = nullptr;
  std::unique_ptr<IDataObject> FOwnData;
};
