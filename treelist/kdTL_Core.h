// TCustomkdTreeList: the tree list control core. This header holds the node bookkeeping,
// the visible order, scrolling by rows, focus, selection, sorting and the node events; the
// layout, painting and appearance members are declared in treelist/kdTL_CoreView.inc,
// which the class body includes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataeditors/kdCntner.h"
#include "treelist/kdTL_DragHeaders.h"
#include "treelist/kdTL_Nodes.h"
#include "treelist/kdTL_Types.h"

class TCustomkdTreeList : public TCustomkdContainer {
  KLV_CLASS(TCustomkdTreeList, TCustomkdContainer)
  friend class TkdTreeListNode;

 public:
  explicit TCustomkdTreeList(TComponent* AOwner);
  ~TCustomkdTreeList() override;

  // --- nodes ---
  TkdTreeListNode* Add();
  // Adds Count children at the end of Parent, each handed to Init (which may open it: its
  // children show with it), and lays them out at once: an open branch takes them with one
  // move of the rows below it, where nodes added one at a time move those rows once each
  // and an update walks every node.
  void AppendChildren(TkdTreeListNode* Parent, int32_t Count, const std::function<void(TkdTreeListNode*)>& Init);
  void ClearNodes();
  // Empties the tree at once, like ClearNodes, but its nodes are freed later, a few at a
  // time, by FreeClearedNodes (a tree of millions of nodes takes longer to free than a
  // message may). Until then they belong to no tree: nothing shows, walks or selects them;
  // OnDeletion comes for each as it is freed. ClearNodes and the destructor free what is left.
  void ClearNodesInSteps();
  // Frees at most Budget nodes of those ClearNodesInSteps left; true once none is left.
  bool FreeClearedNodes(int32_t Budget);
  bool HasClearedNodes() const { return !FClearedPath.empty(); }
  void BeginUpdate();
  void EndUpdate();
  int32_t GetUpdateCount() const { return FUpdateCount; }
  bool IsUpdating() const { return FUpdateCount > 0; }
  void FullExpand();
  void FullCollapse();
  TkdTreeListNode* GetNextVisible(const TkdTreeListNode* Node) const;
  void MakeNodeVisible(TkdTreeListNode* Node);
  int32_t IndexOfRoot(const TkdTreeListNode* Node) const { return FRoots.IndexOf(Node); }
  bool IsNodeVisible(const TkdTreeListNode* Node) const;
  int32_t GetCount() const { return FRoots.Count(); }
  TkdTreeListNode* GetItem(int32_t Index) const { return FRoots.Item(Index); }
  TkdTreeListNode* Items(int32_t Index) const { return GetItem(Index); }
  const TkdTreeListNodeList& Roots() const { return FRoots; }
  // Calls Fn for every node in tree order, reading the child lists directly (no per-node
  // index lookups, no recursion).
  template <class TFn>
  void ForEachNode(TFn Fn) const {
    std::vector<std::pair<const TkdTreeListNodeList*, size_t>> Path{{&FRoots, 0}};
    while (!Path.empty()) {
      auto& [List, Next] = Path.back();
      if (Next >= List->Items().size()) {
        Path.pop_back();
        continue;
      }
      TkdTreeListNode* N = List->Items()[Next++];
      Fn(N);
      if (N->FChildren) Path.push_back({N->FChildren.get(), 0});
    }
  }
  bool IsClearingNodes() const { return FClearing; }

  // --- visible order ---
  int32_t GetAbsoluteCount() const;
  int32_t GetAbsoluteIndex(const TkdTreeListNode* Node) const;
  TkdTreeListNode* GetAbsoluteNode(int32_t Index) const;
  TkdTreeListNode* GetFirstNode() const { return FRoots.First(); }
  TkdTreeListNode* GetLastVisibleNode() const;
  // The node's position in the visible list (its absolute index); -1 when absent or when
  // the lists are not built.
  int32_t FindVisiblePosition(const TkdTreeListNode* Node) const;
  bool VisibleListsValid() const;
  virtual void RebuildVisibleNodes();
  virtual void ClearCaches();
  virtual void ClearRowHeightCache();
  void UpdateVisibleListsForNode(TkdTreeListNode* Node, bool Removal);

  // Lines of the exported text: the header texts of the visible columns (in flat visible
  // order, tab-separated) followed by a line end, and a node's texts of those columns.
  std::string GetHeaderLineText();
  std::string GetNodeLineText(TkdTreeListNode* Node);
  // A group row shows one text across the row (no group rows in this family).
  virtual bool IsGroupNode(const TkdTreeListNode* Node) const { return false; }

  // --- top row and scrolling ---
  int32_t GetTopIndex() const;
  void SetTopIndex(int32_t Value);
  TkdTreeListNode* GetTopVisibleNode() const { return FTopVisibleNode; }
  virtual void SetTopVisibleNode(TkdTreeListNode* Node, TObject* Sender = nullptr);
  int32_t GetLeftCoord() const { return FLeftCoord; }
  void SetLeftCoord(int32_t Value);
  virtual int32_t CalcPageRows();
  virtual int32_t GetPartialRowCount() { return FPartialRows; }
  int32_t GetPageRowCount() const { return FPageRows; }
  struct TScrollInfo {
    int32_t Min = 0, Max = 0, Page = 0, Pos = 0;
  };
  virtual TScrollInfo GetVertScrollInfo();
  virtual void UpdateScrollBars();
  void ClampScrollPositions();
  void DropNeedlessScrollBars();
  void WMVScroll(int32_t Code, int32_t TrackPos);
  void WMHScroll(int32_t Code, int32_t TrackPos);
  virtual void InvalidateNode(TkdTreeListNode* Node, bool ToBottom);
  int32_t GetScrollDistance(int32_t Rows);
  struct TRowCount {
    int32_t Rows = 1, FullRows = 1, Pixels = 0;
  };
  TRowCount CountRowsInHeight(TkdTreeListNode* Start, int32_t Height);
  int32_t GetTopIndexForLastRow(int32_t Index);

  // --- focus ---
  TkdTreeListNode* GetFocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(TkdTreeListNode* Node);
  virtual void SetFocusedNodeAndColumn(TkdTreeListNode* Node, int32_t Column, bool MakeVisible);
  virtual void SetFocusedAbsoluteIndex(int32_t Index);
  int32_t GetFocusedAbsoluteIndex() const;
  int32_t GetFocusedColumn() const;
  void SetFocusedColumn(int32_t Value);
  void FocusNextColumn(bool Backwards);
  virtual bool FocusCollapsingNode(TkdTreeListNode* Node);

  // --- selection (the base keeps none; TkdTreeList stores it) ---
  virtual int32_t GetSelectedCount() const { return 0; }
  virtual TkdTreeListNode* GetSelectedItem(int32_t Index) const { return nullptr; }
  virtual bool IsNodeSelected(const TkdTreeListNode* Node) const { return false; }
  virtual void SetNodeSelected(TkdTreeListNode* Node, bool Value) { DoSelectedCountChange(); }
  virtual void SelectRange(TkdTreeListNode* A, TkdTreeListNode* B);
  virtual void ClearSelection() {}
  virtual void DeleteSelection() {}
  virtual void InvalidateSelection();
  virtual bool CanSelectNode(TkdTreeListNode* Node);
  virtual void SetSelectionAnchor(TkdTreeListNode* Node) { FSelectionAnchor = Node; }
  TkdTreeListNode* GetSelectionAnchor() const { return FSelectionAnchor; }
  virtual int32_t CompareWithSelectionAnchor(TkdTreeListNode* Node);
  TkdTreeListNode* GetFirstSelectedNode() const;
  virtual void BeginSelection();
  virtual void EndSelection();
  virtual void DoSelectedCountChange();

  // --- sorting ---
  virtual void ClearSorting() {}
  virtual int32_t CompareNodesTie(const TkdTreeListNode* A, const TkdTreeListNode* B);
  virtual void SortNodes(int32_t Level, int32_t Column, bool Descending);
  void SortNodeList(TkdTreeListNodeList& List, int32_t Column, bool Descending);
  virtual int32_t GetSortedColumnCount() const { return 0; }
  virtual bool IsSortedColumnDescending(int32_t Index) const { return false; }
  virtual int32_t GetSortedColumnIndex(int32_t Index) const { return -1; }
  virtual bool CanMultiSort() const;

  // --- node notifications and node values (the banded control stores the values) ---
  virtual TkdTreeListNode* CreateNode();
  virtual void NodeAdded(TkdTreeListNode* Node);
  virtual void NodeDeleted(TkdTreeListNode* Node, TkdTreeListNode* Prev, TkdTreeListNode* NextVisible, bool WasLast,
                           bool WasVisible);
  virtual bool NodeHasChildren(const TkdTreeListNode* Node) { return Node->GetCount() != 0; }
  virtual void DeleteNodeValue(TkdTreeListNode* Node, int32_t ValueIndex);
  virtual bool CanSetData(TkdTreeListNode* Node) { return true; }
  virtual int32_t GetNodeImageIndex(const TkdTreeListNode* Node) { return -1; }
  virtual int32_t GetNodeSelectedIndex(const TkdTreeListNode* Node) { return -1; }
  virtual int32_t GetNodeStateIndex(const TkdTreeListNode* Node) { return -1; }
  virtual Variant GetNodeValue(const TkdTreeListNode* Node, int32_t ValueIndex) { return Variant(); }
  virtual std::string GetNodeString(const TkdTreeListNode* Node, int32_t ValueIndex) { return std::string(); }
  virtual Variant GetNodeSortValue(const TkdTreeListNode* Node, int32_t ValueIndex) { return Variant(); }
  // Whether every sort value is a text the node stores as it is; then FindNodeSortText
  // gives it in place (no copy), nil for a node that stores none.
  virtual bool CanReadSortTextsInPlace() const { return false; }
  virtual const std::string* FindNodeSortText(const TkdTreeListNode* Node, int32_t ValueIndex) { return nullptr; }
  virtual void SetNodeImageIndex(TkdTreeListNode* Node, int32_t Value) {}
  virtual void SetNodeSelectedIndex(TkdTreeListNode* Node, int32_t Value) {}
  virtual void SetNodeStateIndex(TkdTreeListNode* Node, int32_t Value) {}
  virtual void SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) {}
  virtual void SetNodeValue(TkdTreeListNode* Node, int32_t ValueIndex, const Variant& Value) {}

  // --- event firing ---
  virtual void DoCollapsed(TkdTreeListNode* Node);
  virtual void DoExpanded(TkdTreeListNode* Node);
  virtual void DoCollapsing(TkdTreeListNode* Node, bool& Allow);
  virtual void DoExpanding(TkdTreeListNode* Node, bool& Allow);
  virtual void DoChangeColumn(TkdTreeListNode* Node, int32_t Column);
  virtual void DoChangeLeftCoord();
  virtual void DoChangeNode(TkdTreeListNode* OldNode, TkdTreeListNode* Node);

  // --- in-place editing ---
  // Event firing of an edit: OnEditing may refuse it; OnEditChange and OnEditValidate come
  // from the column's editor hooks with the column as Sender; OnEdited ends it.
  virtual void DoEditing(TkdTreeListNode* Node, bool& Allow);
  virtual void DoEdited(TkdTreeListNode* Node);
  virtual void DoEditChange(TObject* Sender);
  virtual void DoEditValidate(TObject* Sender, std::string& ErrorText, bool& Accept);

  TTLExpandingEvent OnEditing;
  TTLExpandedEvent OnEdited;
  TNotifyEvent OnEditChange;
  TkdTLEditValidateEvent OnEditValidate;
  TkdTLGetEditColor OnGetEditColor;

  // The cycle of one edit: ShowEditor opens it (mouse state 2), PlaceEditor binds the
  // current editor to the focused cell (StartEditing loads the cell's value) and shows it
  // over the cell's edit rectangle; HideEditor validates and closes (CloseEditor posts a
  // modified value and fires OnEdited).
  virtual bool IsEditing();
  void PlaceEditor(bool AllowPopup);
  void StartEditing();
  void CloseEditor(bool Refocus);
  void FinishEditing();
  // Binds the editor again to the focused cell and reloads it: what was typed is dropped.
  void RefreshEditor();
  // Rows above the edited one opened or closed, or the layout changed: the editor moves
  // with its cell, and the edit ends (validated, posted) when the cell has left the rows
  // on screen.
  void FollowEditedRow();
  // Opens the editor and hands it the press at (X, Y) of the tree list.
  void ShowEditorMouse(int32_t X, int32_t Y);
  // Opens the editor for a click on its cell and lets the editor take the click.
  void ShowEditorForClick();
  void StopClickToEditTimer() { StopTimer(tkEditorDelay); }
  virtual std::string GetEditorText();
  virtual void SetEditorText(const std::string& Value);
  // Writes an editor's value into a node (the base keeps no values).
  virtual void PostEditorValue(TkdTreeListNode* Node, int32_t Column, TkdInplaceEdit* Edit, Variant& Value) {}
  // The editor for a flat visible column: made on first use and reused, hidden, until the
  // tree list goes.
  virtual TkdInplaceEdit* CreateEditor(int32_t Column);
  virtual TkdInplaceEdit* FindEditor(int32_t Column);
  virtual void PrepareEditor(TkdInplaceEdit* Edit);
  virtual void LoadEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* Edit, Variant& Value);
  // Whether a press at (X, Y) in Column goes straight into the column's editor.
  virtual bool IsImmediateEditorClick(int32_t X, int32_t Y, int32_t Column, bool WasFocused);
  TkdInplaceEdit* GetInplaceEditor() const { return FEditor; }
  TkdTreeListNode* GetEditNode() const { return FEditNode; }
  int32_t GetEditColumn() const { return FEditColumn; }

  // Answers to the questions of the editors the tree list hosts.
  bool CanEditModify() override { return CanEditCell(); }
  virtual bool CanEditCell() { return true; }
  bool CanEditAcceptKey(char Key) override { return true; }
  TColor GetEditColor() override;
  TFont* GetEditFont() override;
  bool ReservedQuery9() override { return IsOptionOn(aoHideFocusRect); }
  bool IsKeyCaptured() override { return GetFocusedColumn() != FOpeningColumn; }
  bool WantsClickTiming() override { return IsOptionOn(aoImmediateEditor); }
  bool ContainerOption() override { return IsOptionExOn(aoShowButtonAlways); }
  bool EditWantsTab() override { return IsTabs(); }
  void NavigateRequest(bool Backwards) override { FocusNextColumn(Backwards); }
  void EditFocusChanged(TkdInplaceEdit* Edit, bool Focused) override { InvalidateSelection(); }
  TkdPopupBorder PopupBorderFor(TkdEditBorderStyle Border) override;
  void EditFocusLost(TkdInplaceEdit* Edit, HWND FocusedWnd) override;

 protected:
  TkdInplaceEdit* FEditor = nullptr;  // the current editor
  TkdTreeListNode* FEditNode = nullptr;
  int32_t FEditColumn = -1;
  int32_t FOpeningColumn = -1;
  // Every editor the tree list made; freed with the tree list.
  struct TEditorList {
    std::vector<TkdInplaceEdit*> Items;
    TkdInplaceEdit** Current;  // the tree list's current editor, cleared before any goes
    explicit TEditorList(TkdInplaceEdit** ACurrent) : Current(ACurrent) {}
    TEditorList(const TEditorList&) = delete;
    TEditorList& operator=(const TEditorList&) = delete;
    ~TEditorList();
  } FEditors{&FEditor};
  // The editor of the last edit is kept for its class; a new one joins the list.
  TkdInplaceEdit* AddEditor(TClass EditorClass);
  // An editor being freed (with its parent, say) leaves the list and the binding.
  void ForgetEditor(TComponent* AComponent);
  // Opening an update drops the edit: no validation, no posting, no OnEdited.
  void DropEditing();
  // Mouse state 2: the current editor's F2 hook runs and an automatic search ends.
  void SetEditingState();
  void HideEditorWith(bool Refocus);

 public:
  // --- end in-place editing ---

  // --- options (each read through its own query, so a descendant may force one) ---
  TkdTreeListOptions GetOptions() const { return FOptions; }
  TkdTreeListOptionsEx GetOptionsEx() const { return FOptionsEx; }
  virtual bool IsOptionOn(TkdTreeListOption Option) const { return FOptions.Contains(Option); }
  virtual bool IsOptionExOn(TkdTreeListOptionEx Option) const { return FOptionsEx.Contains(Option); }
  bool IsRowAutoHeight() const;

  TTLExpandingEvent OnExpanding, OnCollapsing;
  TTLExpandedEvent OnExpanded, OnCollapsed, OnDeletion;
  TTLChangeNodeEvent OnChangeNode;
  TTLChangeColumnEvent OnChangeColumn;
  TNotifyEvent OnChangeTopVisibleNode, OnChangeLeftCoord, OnSelectedCountChange;
  TkdTLCanNodeSelected OnCanNodeSelected;
  TkdTLCompareEvent OnCompare;

 protected:
  bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }
  bool IsLoading() const { return GetComponentState().Contains(csLoading); }
  // Called by the EndUpdate that closes the outermost update, after the relayout.
  virtual void UpdateClosed() {}
  // Moves every node reference of the control off a node that is being freed.
  void ForgetNodeReferences(TkdTreeListNode* Node, TkdTreeListNode* Replacement);

  TkdTreeListOptions FOptions;
  TkdTreeListOptionsEx FOptionsEx;
  TkdTreeListNode* FSelectionAnchor = nullptr;
  TkdTreeListNode* FRangeStartNode = nullptr;
  int32_t FSelectionDepth = 0;
  int32_t FSelectionCountAtStart = 0;
  bool FKeyboardExtending = false;

  // Makes Value the next node's serial (the tests reach the end of the serials without
  // making four billion nodes).
  void SetNextSerial(uint32_t Value) { FNextSerial = Value; }
  // Frees the node object itself (a test may watch it).
  virtual void DestroyNodeObject(TkdTreeListNode* Node);
  // A node of this tree list's own classes, in the node pool (see TkdTreeListNodePool).
  template <class TNode>
  TNode* NewPooledNode() {
    static_assert(alignof(TNode) <= TkdTreeListNodePool::kAlign);
    if constexpr (!TkdTreeListNodePool::kEnabled) return new TNode(this);
    void* Slot = FNodePool.Allocate(sizeof(TNode));
    // A node of another size than the pool's slots has an allocation of its own.
    if (!Slot) return new TNode(this);
    // The constructor raises only for a nil owner; the slot belongs to the pool either way.
    return new (Slot) TNode(this);
  }

 private:
  void DestroySubtree(TkdTreeListNode* Root);
  void DestroySubtreeKeeping(TkdTreeListNode* Root, std::exception_ptr& Pending);
  void FreeClearedKeeping(int32_t Budget, std::exception_ptr& Pending);
  void DeleteChildrenOf(TkdTreeListNode* Node);
  void RetireNode(TkdTreeListNode* Node, std::exception_ptr& Pending);
  TkdTreeListNode* NodeAfterSubtree(const TkdTreeListNode* Node) const;
  void ChangeExpanded(TkdTreeListNode* Node, bool Value);
  void ExpandBranch(TkdTreeListNode* Node, bool Expand, bool Recurse);
  // Visible list maintenance (kdTL_Visible.cpp).
  void RenumberVisible() const;
  void BuildVisibleList();
  bool EnsureVisibleLists() const;
  void RemoveVisibleBranch(TkdTreeListNode* Node);
  void RemoveVisibleDescendants(TkdTreeListNode* Node);
  void InsertVisibleDescendants(TkdTreeListNode* Node);
  // Node's visible descendants in visible order after Rows' end (their row heights
  // forgotten where rows fit their texts).
  void AppendVisibleDescendants(const TkdTreeListNode* Node, std::vector<TkdTreeListNode*>& Rows);

  TkdTreeListNodePool FNodePool;  // declared first: outlives every node
  TkdTreeListNodeList FRoots;
  // The nodes ClearNodesInSteps left: the path of the walk that frees them, children before
  // their parent (a node's next child is pushed until it has none, then it goes).
  std::vector<TkdTreeListNode*> FClearedPath;
  int32_t FUpdateCount = 0;
  bool FClearing = false;
  bool FListsFrozen = false;
  bool FRemovedNodeWasVisible = false;
  // The next node's serial. Past the last one the nodes are numbered again from 0 in the
  // order of their serials, which keeps that order (once in four billion nodes made).
  uint32_t NextSerial();
  void RenumberSerials();
  uint32_t FNextSerial = 0;

  // Visible order: entry i is the node at absolute index i. Each node caches its position;
  // a cached position below FVisibleValidEnd is exact (see FindVisiblePosition).
  mutable std::vector<TkdTreeListNode*> FVisible;
  mutable size_t FVisibleValidEnd = 0;
  mutable bool FListsBuilt = false;
  TkdTreeListNode* FChangingNode = nullptr;
  bool FChangingNodeVisible = false;
  bool FChangingRemoval = false;

  TkdTreeListNode* FTopVisibleNode = nullptr;
  int32_t FLeftCoord = 0;
  int32_t FPageRows = 1;
  int32_t FPartialRows = 1;
  TkdTreeListNode* FFocusedNode = nullptr;
  int32_t FFocusedColumnField = 0;

 public:
#include "treelist/kdTL_CoreView.inc"

  // --- band and header drags, hot tracking, cursors ---
  // A band (header) drag starts once a pressed band (column header) that may be dragged has
  // moved more than the drag threshold; drop arrows show where it would land, and dropping
  // it outside its panel hides it with aoExtCustomizing. Bands are named by their visible
  // index, columns by their index.
  virtual bool CanBandDragging(int32_t VisibleBand) { return IsOptionExOn(aoBandMoving); }
  virtual bool CanHeaderDragging(int32_t Column) { return IsOptionOn(aoColumnMoving); }
  virtual void DoStartBandDragging(int32_t VisibleBand);
  virtual void DoStartHeaderDragging(int32_t Column);
  // The feedback for the mouse at a client point: arrows, cursor, image, edge scrolling.
  void MoveBandDrag(TPoint P);
  void MoveHeaderDrag(TPoint P);
  // Ends the drag; with Drop, at the last point the mouse reported.
  virtual void EndBandDrag(bool Drop);
  virtual void EndHeaderDrag(bool Drop);
  // Where a band dragged from OldIndex would land for the client point P: a visible index,
  // -1 outside the band panel, -2 no change. Arrow (client, the arrows' top-left) changes
  // only when there is a place.
  virtual int32_t GetBandDropPosition(TPoint P, int32_t OldIndex, TPoint& Arrow);
  // The same for a column header (its ColIndex before the drag in OldIndex).
  virtual TkdHeaderPosInfo GetHeaderDropPosition(TPoint P, int32_t Column, int32_t OldIndex, TPoint& Arrow);
  virtual void GetDragCursor(TPoint P, TCursor& Cursor);
  virtual void DoStartedBandDragging(int32_t VisibleBand) {}
  virtual void DoStartedHeaderDragging(int32_t Column) {}
  virtual void DoDragOverBand(TPoint P, int32_t VisibleBand, bool& Accept) {}
  virtual void DoDragOverHeader(TPoint P, int32_t Column, bool& Accept) {}
  virtual void DoDragEndBand(TPoint P, int32_t VisibleBand, bool& Accept, int32_t& NewIndex, int32_t OldIndex) {}
  virtual void DoDragEndHeader(TPoint P, int32_t Column, bool& Accept, TkdHeaderPosInfo& NewPos, int32_t OldIndex) {}
  virtual void MoveBand(int32_t FromVisible, int32_t ToVisible) {}
  virtual void MoveColumn(int32_t Column, int32_t VisibleBand, int32_t Row, int32_t Pos) {}
  virtual void HideBand(int32_t VisibleBand) {}
  virtual void HideColumn(int32_t Column) {}
  virtual bool IsBandCustomizingDisabled(int32_t VisibleBand) { return false; }
  virtual bool IsColumnCustomizingDisabled(int32_t Column) { return false; }
  virtual bool GetBandOnlyOwnColumns(int32_t VisibleBand) { return false; }
  // There is no customizing box in this family.
  bool HasCustomizingBox() const { return false; }
  // Counted: the first hide takes the rubber line, the arrows and the image off the
  // screen; the matching show puts them back.
  void HideDragFeedback();
  void ShowDragFeedback();
  int32_t GetDragBand() const { return FDragBand; }
  int32_t GetDragColumn() const { return FDragColumn; }
  TkdTLFeedbackPopup* GetDropArrows() const { return FDropArrows.get(); }
  TkdTLFeedbackPopup* GetDragImage() const { return FDragImage.get(); }
  // The arrows' top-left corner, client coordinates ((-100, -100) while none is shown).
  TPoint GetArrowPosition() const { return FArrowPos; }
  // The image of a band or a column header as it is painted (the caller owns it).
  HBITMAP CreateBandDragImage(int32_t VisibleBand);
  HBITMAP CreateHeaderDragImage(int32_t Column);
  static constexpr int32_t kArrowBoxWidth = 11;
  // The image of a node drag: the node's cell in a visible column with its state image,
  // image and drag text, framed and set on Color, which is cut away (the caller owns it).
  HBITMAP CreateNodeDragImage(TkdTreeListNode* Node, int32_t VisibleColumn);
  // The text of a node's drag image: the cell's text (the banded control lets
  // OnGetNodeDragText change it).
  virtual void GetNodeDragText(TkdTreeListNode* Node, int32_t Column, std::string& Text);
  // Puts the node drag's image at the mouse (screen coordinates), over whatever window.
  virtual void MoveNodeDragImage(TPoint ScreenPoint);
  // Where the mouse sits on a node drag image: in its empty left margin, so the window
  // under the mouse is never the image itself.
  static constexpr int32_t kNodeDragImageHotX = 10;
  // A pressed band, header or corner button is drawn pressed only while the mouse is over
  // it: true when State is the mouse state, the mouse is over what was pressed and Item
  // (a visible band or a column; -1 for a corner button) is what was pressed.
  bool ShowsPressed(int32_t State, int32_t Item = -1) const;

  // Hot tracking: the cell or column header under the mouse (aoHotTrack), reported once per
  // change by OnHotTrackNode, which may choose the cursor.
  virtual void HotTrack(const TkdTreeListHitInfo& Hit);
  virtual bool IsHotTrackCell(int32_t X, int32_t Y, TkdTreeListNode* Node, int32_t Column, int32_t& Part) {
    return IsOptionExOn(aoHotTrack);
  }
  virtual bool HitTestHeaderButton(int32_t X, int32_t Y, int32_t Column, int32_t& Zone);
  virtual bool HasHeaderButtons() const { return false; }
  virtual int32_t GetHeaderButtonState(int32_t Column);
  virtual void DoHotTrackNode(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor);
  virtual bool IsHotTrackedCell(TkdTreeListNode* Node, int32_t Column) {
    return Node && Node == FHotTrack.Node && Column == FHotTrack.Column;
  }
  void InvalidateHotTrackItem(const TkdTreeListHotTrackInfo& Info);
  const TkdTreeListHotTrackInfo& GetHotTrackInfo() const { return FHotTrack; }
  void InvalidateHeaderPanel();
  void InvalidateBandPanel();
  // The customize button lives on the bottom panel, which this family never shows.
  virtual bool HasBottomPanel() const { return false; }
  TRect GetCustomizeButtonRect();
  virtual std::string GetCustomizeHintText() { return std::string(); }
  void ShowCustomizeHint(bool Show);
  void HideCustomizeHint();
  bool IsCustomizeHintShown() const { return FCustomizeHint != nullptr; }
  // The cursor hot tracking starts from: the one the application gave the control.
  TCursor GetRememberedCursor() const { return FRememberedCursor; }
  // Registers the tree list's cursors with the screen (once per process).
  static void RegisterCursors();
  // A node drag shows crMultiDrag for more than one selected node; where the family allows
  // copy drags, Ctrl shows the copy cursors.
  virtual bool CanCopyDrag() const { return false; }
  TDragObject* NodeDragObject();
  // The full-scroll mode's cursor for its bars and direction.
  void ShowFullScrollCursor();
  TkdTLHotTrackNode OnHotTrackNode;

 protected:
  // Messages of the drags and the hot tracking (cursors, mouse enter and leave, the hint
  // timers); true when taken.
  bool DragHotTrackMessage(TMessage& Message);
  void DrawDropArrows(TPoint ArrowPos);
  void EraseDropArrows();
  void MoveDragImage(TPoint ClientPoint);
  void StartPanelDrag(int32_t State, HBITMAP Image, int32_t PanelHeight);
  void StartNodeDragImage(HBITMAP Image);
  // Notes whether the pressed item is still under the mouse, repainting it on a change.
  void TrackPressedItem(const TkdTreeListHitInfo& Hit);
  void EndPanelDrag();
  void DragHScrollAt(TPoint P);
  void MovePanelDrag(TPoint P, bool Band);
  int32_t FDragBand = -1, FDragBandOld = -1, FDragColumn = -1, FDragColumnOld = -1;
  TPoint FArrowPos{-100, -100}, FDragPoint{0, 0};
  bool FPressedUnderMouse = false;  // the pressed band, header or corner is under the mouse
  TPoint FDragHotSpot{-1, -1};      // the mouse's place on the drag image; (-1, -1): its centre
  int32_t FArrowBoxHeight = 0, FFeedbackHideCount = 0;
  bool FRubberHidden = false;  // the rubber line is off the screen while the feedback is hidden
  std::unique_ptr<TkdTLFeedbackPopup> FDropArrows, FDragImage;
  std::unique_ptr<TDragControlObject> FNodeDragObject;
  TkdTreeListHotTrackInfo FHotTrack;
  bool FCustomizeHover = false, FHotTrackCursorGuard = false, FHintShowTimer = false, FHintHideTimer = false;
  TkdContainerHintWindow* FCustomizeHint = nullptr;  // owned by the tree list as a component
  TCursor FRememberedCursor = crDefault;
  bool FHasNCHitPoint = false;
  TPoint FNCHitPoint{0, 0};
  static constexpr UINT_PTR kHintShowTimer = 110, kHintHideTimer = 111;
};

// -1, 0 or 1: Null sorts first; a comparison that cannot be made answers -1.
int32_t VariantCompare(const Variant& A, const Variant& B);
// Tree order of two nodes of one tree list (negative: A comes first).
int32_t TreeOrderCompare(const TkdTreeListNode* A, const TkdTreeListNode* B);
