// Tree list bands (a collection) and columns (components that show one value index of
// every node).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "treelist/kdTL_Control.h"

class TkdTreeListBand : public TCollectionItem {
  KLV_CLASS(TkdTreeListBand, TCollectionItem)
 public:
  explicit TkdTreeListBand(TCollection* ACollection);
  ~TkdTreeListBand() override;
  void Assign(TPersistent* Source) override;
  void RestoreDefaults();

  // Moves the band, renumbering the columns' BandIndex so every column stays with its band.
  void SetIndex(int32_t Value) override;
  TCustomkdTreeListControl* GetTreeList() const;
  // The header rows of this band, the columns in a row, the column at a row and position
  // (the tree list's answers for the band's visible index; 0 or nil without one).
  int32_t GetRowCount() const;
  int32_t GetRowColumnCount(int32_t Row) const;
  TkdTreeListColumn* GetRowColumn(int32_t Row, int32_t Pos) const;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TkdTreeListBandFixed GetFixed() const { return FFixed; }
  void SetFixed(TkdTreeListBandFixed Value);
  int32_t GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value);
  bool GetSizing() const { return FSizing; }
  void SetSizing(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  bool GetDisableCustomizing() const { return FDisableCustomizing; }
  void SetDisableCustomizing(bool Value);
  bool GetDisableDragging() const { return FDisableDragging; }
  void SetDisableDragging(bool Value) { FDisableDragging = Value; }
  bool GetOnlyOwnColumns() const { return FOnlyOwnColumns; }
  void SetOnlyOwnColumns(bool Value) { FOnlyOwnColumns = Value; }

  // Plain write used while renumbering fixed bands (no report).
  void WriteFixed(TkdTreeListBandFixed Value) { FFixed = Value; }

 private:
  TAlignment FAlignment = taCenter;
  std::string FCaption;
  TkdTreeListBandFixed FFixed = bfNone;
  int32_t FMinWidth = 30;
  bool FSizing = true;
  bool FVisible = true;
  int32_t FWidth = 250;
  bool FOnlyOwnColumns = false;
  bool FDisableCustomizing = false;
  bool FDisableDragging = false;
};

class TkdTreeListBands : public TCollection {
  KLV_CLASS(TkdTreeListBands, TCollection)
 public:
  explicit TkdTreeListBands(TCustomkdTreeListControl* ATreeList);
  TkdTreeListBand* Add() { return static_cast<TkdTreeListBand*>(TCollection::Add()); }
  TkdTreeListBand* GetItem(int32_t Index) const { return static_cast<TkdTreeListBand*>(TCollection::GetItem(Index)); }
  TCustomkdTreeListControl* GetTreeList() const { return FTreeList; }
  TPersistent* GetOwner() const override;
  // Visible bands: their number, a visible index as a collection index and back (-1
  // outside), and the band at a visible index.
  int32_t GetVisibleCount() const;
  int32_t GetAbsoluteIndex(int32_t VisibleIndex) const;
  int32_t GetVisibleIndex(int32_t Index) const;
  TkdTreeListBand* GetVisibleItem(int32_t VisibleIndex) const;
  // Repairs a wrong arrangement of fixed bands (a fixed-left band not first and so on).
  void NormalizeFixedBands();
  // Cleared while the control adds its first band, so that adding it reports nothing.
  TCustomkdTreeListControl* FTreeList;

 protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TkdTreeListColumn : public TComponent {
  KLV_CLASS(TkdTreeListColumn, TComponent)
 public:
  explicit TkdTreeListColumn(TComponent* AOwner);
  ~TkdTreeListColumn() override;
  void Assign(TPersistent* Source) override;
  virtual void RestoreDefaults();

  TCustomkdTreeListControl* GetTreeList() const { return FTreeList; }
  // Leaves the current tree list and joins another (nullptr: none).
  void AttachTo(TCustomkdTreeListControl* ATreeList);
  // The column's Index: its position in the column list, which is also its value index.
  virtual int32_t GetValueIndex() const;
  int32_t GetIndex() const { return GetValueIndex(); }
  virtual void MoveTo(int32_t Index);
  void SetIndex(int32_t Value) { MoveTo(Value); }
  void Changed(bool AllColumns);

  TAlignment GetAlignment() const;
  void SetAlignment(TAlignment Value);
  std::string GetCaption() const;
  void SetCaption(const std::string& Value);
  TkdCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TkdCharCase Value);
  TColor GetColor() const;
  void SetColor(TColor Value);
  bool GetDisableCaption() const { return FDisableCaption; }
  void SetDisableCaption(bool Value);
  bool GetDisableCustomizing() const { return FDisableCustomizing; }
  void SetDisableCustomizing(bool Value);
  bool GetDisableDragging() const { return FDisableDragging; }
  void SetDisableDragging(bool Value) { FDisableDragging = Value; }
  bool GetDisableEditor() const { return FDisableEditor; }
  void SetDisableEditor(bool Value) { FDisableEditor = Value; }
  TAlignment GetHeaderAlignment() const { return FHeaderAlignment; }
  void SetHeaderAlignment(TAlignment Value);
  int32_t GetHeaderMaxLineCount() const { return FHeaderMaxLineCount; }
  void SetHeaderMaxLineCount(int32_t Value);
  int32_t GetMaxLength() const;
  void SetMaxLength(int32_t Value);
  int32_t GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value);
  bool GetOEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool GetReadOnly() const;
  void SetReadOnly(bool Value);
  bool GetSizing() const { return FSizing; }
  void SetSizing(bool Value);
  TkdVertAlignment GetVertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TkdVertAlignment Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  int32_t GetBandIndex() const { return FBandIndex; }
  void SetBandIndex(int32_t Value);
  int32_t GetRowIndex() const;
  void SetRowIndex(int32_t Value);
  // The row asked for, kept while the tree list has fewer header rows (stored as
  // "StoredRowIndex").
  int32_t GetStoredRowIndex() const { return FStoredRowIndex; }
  void SetStoredRowIndex(int32_t Value) { FStoredRowIndex = Value; }
  int32_t GetColIndex() const;
  void SetColIndex(int32_t Value);
  TkdTreeListColumnSort GetSorted() const { return FSorted; }
  void SetSorted(TkdTreeListColumnSort Value);
  // "SortedOrder": the position in the tree list's sorted-column list, stored only under
  // multi-sort with more than one sorted column (HasStoredSortedOrder); reading keeps it
  // for the tree list's rebuild after loading.
  int32_t GetSortedOrder() const;
  bool HasStoredSortedOrder() const;
  void SetSortedOrder(int32_t Value) { FSortedOrder = Value; }
  bool GetHeaderButtonOff() const { return FHeaderButtonOff; }
  void SetHeaderButtonOff(bool Value) { FHeaderButtonOff = Value; }

  // The column's own font: a copy of the tree list's font that follows it until the
  // column's font is set (or changed) for itself.
  TFont* GetFont();
  void SetFont(TFont* Value);
  bool IsFontSet() const { return FFontSet; }
  // The header glyph (an empty bitmap until one is set); nullptr frees it.
  TBitmap* GetHeaderGlyph();
  void SetHeaderGlyph(TBitmap* Value);
  bool HasHeaderGlyph() const { return FHeaderGlyph && !FHeaderGlyph->GetEmpty(); }

  bool IsWidthSet() const { return FWidthSet; }
  // Plain write used while renumbering bands (no report).
  void WriteBandIndex(int32_t Value) { FBandIndex = Value; }

  // Cell and editor operations.
  virtual int32_t GetDefaultWidth() const { return 100; }
  virtual std::string GetDisplayText(TkdTreeListNode* Node) const;
  virtual bool CanEdit() const { return !FDisableEditor; }
  virtual bool IsMultiLine() const { return false; }
  virtual bool HasHeaderButton() const;
  virtual int32_t GetMinRowHeight(TCanvas* ACanvas) const { return 0; }
  virtual std::string FormatText(const std::string& Text) const { return Text; }
  virtual int32_t GetBestFitWidth(TCanvas* ACanvas, TkdTreeListNode* Node) const;

  // --- in-place editing ---
  // What the column does for the editor the tree list opens on one of its cells. The
  // editor class itself is GetEditorClass (its cells are painted by that class too).
  // Sets the editor up for this column: read-only state, change and validation hooks,
  // and for a text editor its text settings.
  virtual void InitEditor(TkdInplaceEdit* AEdit);
  // Puts the node's value into the editor; Value receives what the editor holds then.
  virtual void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value);
  // Takes the editor's value into the node; Value receives the node's value afterwards.
  virtual void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value);
  // The editor's change and validation hooks while it edits this column.
  virtual void EditorChanged(TObject* Sender);
  virtual void EditorValidate(TObject* Sender, std::string& ErrorText, bool& Accept);
  // Whether a press at (X, Y) of a cell goes straight into the editor (the tree list asks
  // only when aoShowButtonAlways lets it); WasFocused: the cell was focused before.
  virtual bool IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const { return false; }
  // The hot-tracked cell of this column changed (Cursor may be set).
  virtual void DoHotTrack(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) {}
  // --- end in-place editing ---

  // --- column kinds ---
  // The cell of Node is about to be measured or drawn (a column whose behaviour depends on
  // the node, such as the wrapper column, records it).
  virtual void ServeCell(TkdTreeListNode* Node) {}
  // The column's cells take part in hot tracking (the kinds with editor buttons).
  virtual bool IsHotTrackCell() const { return false; }
  // The cells draw their text in lines (false: a picture, a check box or bytes, one line
  // whatever the value holds).
  virtual bool MeasuresTextLines() const { return true; }
  // While set (not -1), the column reads and writes the nodes' values at that index: a
  // wrapper column lends its own index to the column it borrows.
  void SetValueIndexOverride(int32_t Value) { FValueIndexOverride = Value; }
  // --- end column kinds ---

  // The column's own cell handler: whether there is one, and firing it (with the column as
  // AColumn).
  virtual bool HasCustomDrawCell() const { return static_cast<bool>(OnCustomDrawCell); }
  virtual void DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect, TkdTreeListNode* ANode, bool ASelected,
                                bool AFocused, bool ANewItemRow, std::string& AText, TColor& AColor, TFont* AFont,
                                TAlignment& AAlignment, bool& ADone) {
    if (OnCustomDrawCell)
      OnCustomDrawCell(this, ACanvas, ARect, ANode, this, ASelected, AFocused, ANewItemRow, AText, AColor, AFont,
                       AAlignment, ADone);
  }

  TNotifyEvent OnChange;
  TkdTLEditValidateEvent OnValidate;
  TkdTLCustomDrawCell OnCustomDrawCell;
  TkdTLCustomDrawHeader OnCustomDrawColumnHeader;

 protected:
  friend class TCustomkdTreeListControl;
  // What the plain setters of every column kind do: store the value and, when it differs,
  // report the change (AllColumns: of every column, where the header or the row height
  // may change with it).
  template <class T>
  void ChangeSetting(T& Field, const std::type_identity_t<T>& Value, bool AllColumns = false) {
    if (Field == Value) return;
    Field = Value;
    Changed(AllColumns);
  }
  // The same for a setting that remembers it was set (until then it follows the tree list).
  template <class T>
  void ChangeStoredSetting(T& Field, bool& IsSet, const std::type_identity_t<T>& Value) {
    if (IsSet && Field == Value) return;
    Field = Value;
    IsSet = true;
    Changed(false);
  }

  TCustomkdTreeListControl* FTreeList = nullptr;
  TAlignment FAlignment = taLeftJustify;
  bool FAlignmentSet = false;
  std::string FCaption;
  bool FCaptionSet = false;
  TkdCharCase FCharCase = TEditCharCase::ecNormal;
  TColor FColor = clWindow;
  bool FColorSet = false;
  bool FDisableCaption = false;
  bool FDisableCustomizing = false;
  bool FDisableDragging = false;
  bool FDisableEditor = false;
  TAlignment FHeaderAlignment = taLeftJustify;
  int32_t FHeaderMaxLineCount = 1;
  int32_t FMaxLength = 0;
  bool FMaxLengthSet = false;
  int32_t FMinWidth = 20;
  bool FOEMConvert = false;
  char FPasswordChar = 0;
  bool FReadOnly = false;
  bool FReadOnlySet = false;
  bool FSizing = true;
  TkdVertAlignment FVertAlignment = tlTop;
  bool FVisible = true;
  int32_t FWidth = 100;
  bool FWidthSet = false;
  bool FTabStop = true;
  int32_t FBandIndex = 0;
  int32_t FRowIndex = 0;
  int32_t FStoredRowIndex = 0;
  TkdTreeListColumnSort FSorted = csNone;
  int32_t FSortedOrder = -1;  // read from "SortedOrder"; -1: none
  int32_t FValueIndexOverride = -1;
  bool FHeaderButtonOff = false;
  std::unique_ptr<TFont> FFont;
  bool FFontSet = false;
  bool FCopyingFont = false;  // the tree list's font is being copied in: not a change of its own
  std::unique_ptr<TBitmap> FHeaderGlyph;

 private:
  void FontChanged(TObject* Sender);
  void CopyTreeListFont();

 public:
#include "treelist/kdTLClms_ColumnView.inc"
};
