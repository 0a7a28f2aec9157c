// TCustomkdTreeListControl (the banded, multi-column tree list: columns, bands, sorted
// columns) and TkdTreeList (text nodes, selection list, sorting and the node stream).
// Their caches, band rows, best fit, drawing hooks and published appearance are declared in
// treelist/kdTL_ControlView.inc and treelist/kdTL_TreeListView.inc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "treelist/kdTL_Core.h"

class TkdTreeListBands;
class TkdInplaceEdit;
class TkdRegIniWrapper;

class TCustomkdTreeListControl : public TCustomkdTreeList {
  KLV_CLASS(TCustomkdTreeListControl, TCustomkdTreeList)
  friend class TkdTreeListColumn;
  friend class TkdTreeListBand;

 public:
  explicit TCustomkdTreeListControl(TComponent* AOwner);
  ~TCustomkdTreeListControl() override;

  // --- columns ---
  int32_t GetColumnCount() const { return static_cast<int32_t>(FColumns.size()); }
  TkdTreeListColumn* GetColumn(int32_t Index) const;
  TkdTreeListColumn* Columns(int32_t Index) const { return GetColumn(Index); }
  int32_t IndexOfColumn(const TkdTreeListColumn* Column) const;
  // A new column of the given class (TkdTreeListColumn when none), owned by the control's
  // owner (or by the control when it has none) and attached to the control.
  TkdTreeListColumn* CreateColumn(TClass ColumnClass = nullptr);
  void AddColumn(TkdTreeListColumn* Column);
  void RemoveColumn(TkdTreeListColumn* Column);
  // The first column whose Name equals the text, ASCII letters compared without case.
  TkdTreeListColumn* ColumnByName(const std::string& AName) const;
  // A column reported a change (nullptr: all columns).
  virtual void ColumnChanged(TkdTreeListColumn* Column);
  // Moves the value at From to To in every node, so texts stay with their columns.
  void MoveNodeValues(int32_t From, int32_t To);
  // Moves a column in the column list (no value moves, no report).
  void MoveColumnInList(int32_t From, int32_t To);

  // --- bands ---
  TkdTreeListBands* GetBands() const { return FBands.get(); }
  int32_t GetBandCount() const;
  int32_t GetHeaderPanelRowCount() const { return FHeaderPanelRowCount; }
  void SetHeaderPanelRowCount(int32_t Value);

  // --- sorted columns ---
  int32_t GetSortedColumnCount() const override { return static_cast<int32_t>(FSortedColumns.size()); }
  bool IsSortedColumnDescending(int32_t Index) const override;
  int32_t GetSortedColumnIndex(int32_t Index) const override;
  TkdTreeListColumn* GetSortedColumn(int32_t Index) const;
  virtual void ColumnSortChanging(TkdTreeListColumn* Column);
  virtual void ColumnSortChanged(TkdTreeListColumn* Column);
  void RemoveSortedColumn(TkdTreeListColumn* Column);
  void ClearSorting() override;
  void LockSorting() { ++FSortingLock; }
  virtual void UnlockSorting();
  bool IsSortingLocked() const { return FSortingLock > 0; }
  // Re-sorts every node by the driving sort column.
  void RefreshSorting();
  // Set while a Shift+click on a header adds a sort column under aoMultiSort.
  bool FSortingByShiftClick = false;

  // --- node values (text nodes) ---
  TkdTreeListNode* CreateNode() override;
  void DeleteNodeValue(TkdTreeListNode* Node, int32_t ValueIndex) override;
  int32_t GetNodeImageIndex(const TkdTreeListNode* Node) override;
  int32_t GetNodeSelectedIndex(const TkdTreeListNode* Node) override;
  int32_t GetNodeStateIndex(const TkdTreeListNode* Node) override;
  void SetNodeImageIndex(TkdTreeListNode* Node, int32_t Value) override;
  void SetNodeSelectedIndex(TkdTreeListNode* Node, int32_t Value) override;
  void SetNodeStateIndex(TkdTreeListNode* Node, int32_t Value) override;
  std::string GetNodeString(const TkdTreeListNode* Node, int32_t ValueIndex) override;
  void SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) override;
  Variant GetNodeValue(const TkdTreeListNode* Node, int32_t ValueIndex) override;
  void SetNodeValue(TkdTreeListNode* Node, int32_t ValueIndex, const Variant& Value) override;

  TTLGetImageEvent OnGetImageIndex, OnGetSelectedIndex, OnGetStateIndex;

  // --- in-place editing ---
  // Each column kind edits with its own editor class: one editor per class, made on first
  // use; the focused column permits, sets up and loads it.
  void DoEditing(TkdTreeListNode* Node, bool& Allow) override;
  TkdInplaceEdit* CreateEditor(int32_t Column) override;
  TkdInplaceEdit* FindEditor(int32_t Column) override;
  void PrepareEditor(TkdInplaceEdit* Edit) override;
  void LoadEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* Edit, Variant& Value) override;
  bool IsImmediateEditorClick(int32_t X, int32_t Y, int32_t Column, bool WasFocused) override;
  bool CanEditCell() override;
  // The column at the focused flat visible column, or nullptr.
  TkdTreeListColumn* GetFocusedColumnObject();
  // --- end in-place editing ---

 protected:
  std::vector<TkdTreeListColumn*> FColumns;
  std::unique_ptr<TkdTreeListBands> FBands;
  std::vector<TkdTreeListColumn*> FSortedColumns;
  int32_t FSortingLock = 0;
  int32_t FHeaderPanelRowCount = 1;
  bool FDestroyingColumns = false;

 public:
  // --- layout store ---
  // Where the user's arrangement of bands and columns is kept between runs: a registry key
  // below the current user (aoStoreToRegistry) and an ini file (aoStoreToIniFile).
  const std::string& GetRegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const std::string& Value) { FRegistryPath = Value; }
  const std::string& GetIniFileName() const { return FIniFileName; }
  void SetIniFileName(const std::string& Value) { FIniFileName = Value; }
  // The base section name; empty: the form's name, "_" and the tree list's name.
  const std::string& GetIniSectionName() const { return FIniSectionName; }
  void SetIniSectionName(const std::string& Value) { FIniSectionName = Value; }
  // \A\B from A\B, \A\B\ or A\B\\ (one leading separator, none trailing); "" when
  // nothing else remains.
  static std::string NormalizeLayoutPath(const std::string& Path);
  // Each runs once in the control's life, and not in design mode.
  void LoadLayoutFromStorage();
  void SaveLayoutToStorage();
  void LoadFromRegistry(const std::string& KeyPath);
  void SaveToRegistry(const std::string& KeyPath);
  void LoadFromIniFile(const std::string& FileName);
  void SaveToIniFile(const std::string& FileName);
  // The section names the ini file uses for this tree list, when reading and when writing.
  std::string GetReadingIniSection() const;
  std::string GetWritingIniSection() const;
  // Storage: a TMemIniFile, a TIniFile or a TRegIniFile (positioned at the root).
  void LoadLayout(TObject* Storage, const std::string& Path);
  void SaveLayout(TObject* Storage, const std::string& Path);
  virtual void ReadGeneralLayout(TkdRegIniWrapper& Storage, const std::string& Path);
  virtual void ReadColumnLayout(TkdRegIniWrapper& Storage, const std::string& Path, TkdTreeListColumn* Column);
  virtual void WriteGeneralLayout(TkdRegIniWrapper& Storage, const std::string& Path);
  virtual void WriteColumnLayout(TkdRegIniWrapper& Storage, const std::string& Path, TkdTreeListColumn* Column);
  virtual void BeginLayoutLoad(TkdRegIniWrapper& Storage);
  virtual void EndLayoutLoad(TkdRegIniWrapper& Storage);
  bool IsLayoutLoading() const { return FLayoutLoadDepth > 0; }
  // Ends automatic header rows (no other effect).
  void ClearAutoHeaderPanelHeight() { FOptionsEx.Exclude(aoAutoHeaderPanelHeight); }
  // The sorted-column list anew: the sorted columns in column order, then ordered by the
  // sort order each column keeps.
  void BuildSortedColumns();
  // Puts the columns in the given order (every column once), moving each node's values
  // once for the whole reorder; reports one change.
  void ReorderColumns(const std::vector<TkdTreeListColumn*>& Order);
  // The form name recorded when the control last got a parent on a form.
  const std::string& GetParentFormName() const { return FParentFormName; }
  void SetParent(TWinControl* AParent) override;
  void Loaded() override;
  void BeforeDestruction() override;

 protected:
  // Writes the layout once, at the start of destruction; a failing store is reported and
  // the destruction goes on.
  void SaveLayoutWhileDestroying();
  std::string FRegistryPath, FIniFileName, FIniSectionName, FParentFormName;
  bool FLayoutLoaded = false, FLayoutSaved = false;
  int32_t FLayoutLoadDepth = 0;
  std::vector<std::string> FPermuteScratch;

 public:
#include "treelist/kdTL_ControlView.inc"

 public:
  // --- band and header drags, hot tracking, cursors ---
  // The bands' and columns' answers to the drags (fixed bands and DisableDragging refuse,
  // then the events may), the moves, hides and shows with their events.
  bool CanBandDragging(int32_t VisibleBand) override;
  bool CanHeaderDragging(int32_t Column) override;
  void DoStartedBandDragging(int32_t VisibleBand) override;
  void DoStartedHeaderDragging(int32_t Column) override;
  void DoDragOverBand(TPoint P, int32_t VisibleBand, bool& Accept) override;
  void DoDragOverHeader(TPoint P, int32_t Column, bool& Accept) override;
  void DoDragEndBand(TPoint P, int32_t VisibleBand, bool& Accept, int32_t& NewIndex, int32_t OldIndex) override;
  void DoDragEndHeader(TPoint P, int32_t Column, bool& Accept, TkdHeaderPosInfo& NewPos, int32_t OldIndex) override;
  // The band at visible position From takes the collection index of the band at To.
  void MoveBand(int32_t FromVisible, int32_t ToVisible) override;
  void MoveColumn(int32_t Column, int32_t VisibleBand, int32_t Row, int32_t Pos) override;
  void HideBand(int32_t VisibleBand) override;
  void HideColumn(int32_t Column) override;
  // Shows a hidden band at a visible position, a hidden column at a place (a customizing
  // box would ask for them; none exists in this family).
  void ShowBand(int32_t Position, int32_t BandIndex);
  void ShowColumn(int32_t VisibleBand, int32_t Row, int32_t Pos, int32_t Column);
  bool IsBandCustomizingDisabled(int32_t VisibleBand) override;
  bool IsColumnCustomizingDisabled(int32_t Column) override;
  bool GetBandOnlyOwnColumns(int32_t VisibleBand) override;
  bool HitTestHeaderButton(int32_t X, int32_t Y, int32_t Column, int32_t& Zone) override;
  int32_t GetHeaderButtonState(int32_t Column) override;
  // A column may take part in hot tracking by itself, and reacts to its hot cell (the
  // cursor) before OnHotTrackNode.
  bool IsHotTrackCell(int32_t X, int32_t Y, TkdTreeListNode* Node, int32_t Column, int32_t& Part) override;
  void DoHotTrackNode(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) override;
  TkdTLCanBandDragging OnCanBandDragging;
  TkdTLBandEvent OnStartBandDragging, OnHideBand;
  TkdTLDragOverBand OnDragOverBand;
  TkdTLDragEndBand OnDragEndBand;
  TkdTLShowBand OnShowBand;
  TkdTLCanHeaderDragging OnCanHeaderDragging;
  TkdTLColumnEvent OnStartHeaderDragging, OnHeaderMoved, OnHideHeader;
  TkdTLDragOverHeader OnDragOverHeader;
  TkdTLDragEndHeader OnDragEndHeader;
  TTLColumnMovedEvent OnColumnMoved;
  TkdTLEndDragColumn OnEndDragColumn;
  TkdTLShowHeader OnShowHeader;
  void GetNodeDragText(TkdTreeListNode* Node, int32_t Column, std::string& Text) override;
  TkdTLGetNodeDragText OnGetNodeDragText;
};

class TkdTreeList : public TCustomkdTreeListControl {
  KLV_CLASS(TkdTreeList, TCustomkdTreeListControl)
 public:
  explicit TkdTreeList(TComponent* AOwner);
  ~TkdTreeList() override;

  // --- selection list, kept in address order ---
  int32_t GetSelectedCount() const override { return static_cast<int32_t>(FSelection.size()); }
  TkdTreeListNode* GetSelectedItem(int32_t Index) const override;
  bool IsNodeSelected(const TkdTreeListNode* Node) const override;
  void SetNodeSelected(TkdTreeListNode* Node, bool Value) override;
  void SelectRange(TkdTreeListNode* A, TkdTreeListNode* B) override;
  void ClearSelection() override;
  void DeleteSelection() override;

  // --- sorting ---
  Variant GetNodeSortValue(const TkdTreeListNode* Node, int32_t ValueIndex) override;
  bool CanReadSortTextsInPlace() const override;
  const std::string* FindNodeSortText(const TkdTreeListNode* Node, int32_t ValueIndex) override;
  void SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) override;
  void NodeAdded(TkdTreeListNode* Node) override;
  void NodeDeleted(TkdTreeListNode* Node, TkdTreeListNode* Prev, TkdTreeListNode* NextVisible, bool WasLast,
                   bool WasVisible) override;
  void ColumnSortChanging(TkdTreeListColumn* Column) override;
  void ColumnSortChanged(TkdTreeListColumn* Column) override;
  void UnlockSorting() override;
  // Sorts now, or once the open update closes.
  void RequestResort();
  bool IsResortPending() const { return FResortPending; }

  // --- node stream (the stored "Data") ---
  void WriteData(TStream* Stream);
  void ReadData(TStream* Stream);
  // The first word of the last stream read when it was negative, else 0.
  int32_t GetStreamMarker() const { return FStreamMarker; }

 protected:
  void UpdateClosed() override;

  std::vector<TkdTreeListNode*> FSelection;
  bool FResortPending = false;
  int32_t FStreamMarker = 0;

 public:
  // --- in-place editing ---
  // The column writes the editor's value into the node; the node keeps the column's
  // display text of it, and the row and the sorting follow.
  void PostEditorValue(TkdTreeListNode* Node, int32_t Column, TkdInplaceEdit* Edit, Variant& Value) override;
  // --- end in-place editing ---

#include "treelist/kdTL_TreeListView.inc"
};
