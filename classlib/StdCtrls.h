// Standard controls drawn in the classic look: labels, buttons, check and radio boxes,
// group boxes, scroll bars, text fields (edit, memo), list and combo boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "platform/TextEditCore.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Text on the parent's surface; sizes itself to its text while AutoSize is on.
class TLabel : public TGraphicControl {
  KLV_CLASS(TLabel, TGraphicControl)
 public:
  explicit TLabel(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // "&" marks the accelerator letter (underlined) while ShowAccelChar is on.
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AdjustBounds();
  UINT TextFlags() const;

 private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

// A push button. Clicking a button with a ModalResult sets its form's ModalResult (which
// ends a modal loop); Return clicks the Default button of the form and Escape the Cancel
// button; Space clicks the focused button.
class TButton : public TCustomControl {
  KLV_CLASS(TButton, TCustomControl)
 public:
  explicit TButton(TComponent* AOwner);

  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  void Click() override;

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  LRESULT DialogCode() override;

 private:
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
  bool FPressed = false;
  bool FSpaceDown = false;
};

// A check box: a click or Space toggles Checked (and fires OnClick).
class TCheckBox : public TCustomControl {
  KLV_CLASS(TCheckBox, TCustomControl)
 public:
  explicit TCheckBox(TComponent* AOwner);

  bool GetChecked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // Moves to the next state, as a click does.
  virtual void Toggle();

 protected:
  void Click() override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

// A text field: typing, selection with the mouse and Shift, clipboard keys (Ctrl+C,
// Ctrl+X, Ctrl+V, Shift+Delete, Ctrl+Insert, Shift+Insert), one level of undo (Ctrl+Z),
// MaxLength, ReadOnly and PasswordChar. It answers the standard edit actions. The
// caret, selection, undo and limit are the shared editing core's; this class keeps the
// keys, the mouse and the drawing of one line, TMemo those of many.
class TCustomEdit : public TCustomControl {
  KLV_CLASS(TCustomEdit, TCustomControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);

  int32_t GetMaxLength() const { return static_cast<int32_t>(FEditor.Limit()); }
  // 0: no limit. A shorter limit than the text leaves the text as it is.
  void SetMaxLength(int32_t Value) { FEditor.SetLimit(Value < 0 ? 0 : static_cast<size_t>(Value)); }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }

  // Selection in bytes from the start of the text: SelStart is the caret's end of it.
  int32_t GetSelStart() const { return static_cast<int32_t>(FEditor.Caret()); }
  void SetSelStart(int32_t Value);
  int32_t GetSelLength() const { return static_cast<int32_t>(FEditor.SelLength()); }
  void SetSelLength(int32_t Value);
  std::string GetSelText() const { return FEditor.SelText(); }
  // Replaces the selection (ReadOnly does not stop a program from doing it).
  void SetSelText(const std::string& Value);
  void SelectAll();
  void ClearSelection();
  void Clear() { SetText(""); }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanUndo() const { return FEditor.CanUndo(); }
  void Undo();

  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  TNotifyEvent OnChange;

 protected:
  // For TMemo: a core of many lines.
  TCustomEdit(TComponent* AOwner, bool MultiLine);
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  LRESULT DialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; }
  virtual void Change();

  // What a field of many lines changes: where the text is kept after an edit, where a
  // point falls, how the caret is shown and scrolled into view, a page of lines.
  virtual void StoreText();
  virtual void ProgramText(const std::string& Value);
  virtual int32_t PosAt(int32_t X, int32_t Y) const;
  virtual void UpdateCaret();
  virtual int32_t PageLines() const { return 1; }
  // Where Up or Down (Delta rows) and Home or End take the caret from Pos: by lines of the
  // text here; a memo that wraps its lines moves by the rows it shows.
  virtual size_t VerticalMove(size_t Pos, int Delta) const;
  virtual void RowBounds(size_t Pos, size_t& Start, size_t& End) const;
  // The caret's height.
  int32_t LineHeight() const;
  // Moves the caret (with Extend the anchor stays) and shows it.
  void MoveCaret(size_t Pos, bool Extend);
  // Replaces the selection with Value as typing does (MaxLength and ReadOnly apply).
  void TypeText(const std::string& Value);
  // How the one line is measured and drawn: the width of the text's first Count bytes of
  // the core, and the bytes [From, To) drawn at X, Y. An edit whose core holds another
  // encoding (the wide edit's UTF-8) measures and draws its own way.
  virtual int32_t TextWidth(int32_t Count) const;
  virtual void DrawShown(HDC DC, int32_t X, int32_t Y, size_t From, size_t To) const;

  klv::platform::TextEditCore FEditor;
  bool FReadOnly = false;
  bool FModified = false;
  bool FAutoSelect = true;
  bool FWantReturns = false;
  bool FWantTabs = false;

 private:
  std::string Shown() const;
  void Edited();
  char FPasswordChar = 0;
  int32_t FScroll = 0;  // pixels scrolled to the left
  bool FSettingText = false;
};

class TEdit : public TCustomEdit {
  KLV_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A frame with a caption around a group of controls (children are aligned inside it).
class TGroupBox : public TCustomControl {
  KLV_CLASS(TGroupBox, TCustomControl)
 public:
  explicit TGroupBox(TComponent* AOwner);
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
  int32_t CaptionHeight() const;
};

// One of a set of choices: checking it unchecks the other radio buttons of its parent.
class TRadioButton : public TCustomControl {
  KLV_CLASS(TRadioButton, TCustomControl)
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool Value);

 protected:
  void Click() override;
  void Paint() override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;

 private:
  bool FChecked = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = TDelegate<void(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos)>;

// A scroll bar control on the window system's own scroll bar.
class TScrollBar : public TWinControl {
  KLV_CLASS(TScrollBar, TWinControl)
 public:
  explicit TScrollBar(TComponent* AOwner);

  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }
  int32_t GetPosition() const { return FPosition; }
  int32_t GetPageSize() const { return FPageSize; }
  int32_t GetSmallChange() const { return FSmallChange; }
  int32_t GetLargeChange() const { return FLargeChange; }
  void SetMin(int32_t Value) { SetParams(FPosition, Value, FMax); }
  void SetMax(int32_t Value) { SetParams(FPosition, FMin, Value); }
  void SetPosition(int32_t Value) { SetParams(Value, FMin, FMax); }
  void SetPageSize(int32_t Value);
  void SetSmallChange(int32_t Value) { FSmallChange = Value; }
  void SetLargeChange(int32_t Value) { FLargeChange = Value; }
  // Raises EInvalidOperation "Property value out of range" when AMax < AMin; the
  // position is kept within the range.
  void SetParams(int32_t APosition, int32_t AMin, int32_t AMax);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void Dispatch(TMessage& Message) override;
  virtual void Change();

 private:
  void UpdateWindow();
  TScrollBarKind FKind = sbHorizontal;
  int32_t FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0, FSmallChange = 1, FLargeChange = 1;
};

class TStringList;
class TStrings;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
// odComboBoxEdit: a combo box's own field, not a row of its list.
enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
using TDrawItemEvent = TDelegate<void(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TDelegate<void(TWinControl* Control, int32_t Index, int32_t& Height)>;

// A change of a list box's items, reported to the list box before it happens.
enum TListBoxChangeKind {
  lbcAdd,       // a line is added at Index (its sorted place in a sorted list, else the end)
  lbcInsert,    // a line is inserted at Index
  lbcDelete,    // the line at Index is deleted
  lbcReset,     // every line is removed
  lbcExchange,  // the lines at Index and Index2 swap places
  lbcReorder    // the lines are rearranged: new line i is old line (*Order)[i]
};
struct TListBoxChange {
  TListBoxChangeKind Kind;
  int32_t Index = -1;
  int32_t Index2 = -1;
  const std::vector<int32_t>* Order = nullptr;
  // The delete and the insert that replace one line's text (a Put) both carry it.
  bool Replace = false;
};

// A list of lines to choose from: one (ItemIndex) or, with MultiSelect, several. With
// ExtendedSelect (the default) a click chooses one line, Ctrl+click toggles and
// Shift+click or Shift with the keys selects the range from the anchor; without it a
// click toggles. Up, Down, Home, End, Page Up and Page Down move the choice; the list
// scrolls to keep it in view. A user's change of the choice fires OnClick.
// lbOwnerDrawVariable rows have the heights MeasureItem gives them when they are added.
// Every change of Items is shown to ListChanging before it happens, so a descendant can
// keep data of its own in step with the rows.
class TListBox : public TCustomControl {
  KLV_CLASS(TListBox, TCustomControl)
 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TStrings* GetItems() const;
  TStrings* Items() const { return GetItems(); }
  void SetItems(TStrings* Value);
  int32_t GetItemIndex() const { return FItemIndex; }
  // -1 for none; an index outside the list raises EListError.
  void SetItemIndex(int32_t Value);
  int32_t GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(int32_t Value);
  int32_t GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value);
  bool GetSorted() const;
  void SetSorted(bool Value);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool GetSelected(int32_t Index) const;
  void SetSelected(int32_t Index, bool Value);
  int32_t GetSelCount() const;
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  bool GetExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool Value) { FExtendedSelect = Value; }
  // The height keeps to whole rows (of the fixed item height).
  bool GetIntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);
  // The height of one row (the fixed item height unless lbOwnerDrawVariable).
  int32_t GetRowHeight(int32_t Index) const;
  // The row under a client point; -1 (or Count with Existing false below the last row).
  int32_t ItemAtPos(const TPoint& Pos, bool Existing) const;
  TRect ItemRect(int32_t Index) const;
  // Rows that fit in the client area (in all its columns).
  int32_t VisibleRows() const;
  void Clear();
  // 0: one column scrolled up and down. More (not with lbOwnerDrawVariable): that many
  // columns across the client width, the items running down each and on into the next,
  // scrolled sideways a column at a time; Left and Right move the choice a column.
  int32_t GetColumns() const { return FColumns; }
  void SetColumns(int32_t Value);
  // The distance of the tab stops in the items' text in dialog units (4 to a character's
  // average width); 0: tabs are not expanded.
  int32_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value);
  // Draws the item text S into R with Format, tabs expanded by TabWidth.
  void DrawItemText(HDC DC, const std::string& S, RECT& R, UINT Format) const;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  // Called by the list's lines around each change (see TListBoxChange).
  void ItemsChanging(const TListBoxChange& Change);
  void ItemInserted(int32_t Index);

 protected:
  // Sees every change of Items before it happens; the base does nothing.
  virtual void ListChanging(const TListBoxChange& Change) {}
  // The height of a lbOwnerDrawVariable row, asked when it is added: OnMeasureItem.
  virtual void MeasureItem(int32_t Index, int32_t& Height);
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void Resize() override;
  LRESULT DialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void Ctl3DChanged() override;
  virtual void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
  // Whether the focused item gets the dotted focus rectangle after it is drawn.
  virtual bool DrawsItemFocusRect() const { return true; }

 private:
  void ItemsChanged(TObject* Sender);
  void UserSelect(int32_t Index, TShiftState Shift);
  void MakeVisible(int32_t Index);
  void UpdateScrollBar();
  void AdjustIntegralHeight();
  int32_t MaxTopIndex() const;
  std::unique_ptr<TStringList> FItems;
  std::vector<bool> FSelected;
  std::vector<int32_t> FHeights;  // per row, lbOwnerDrawVariable only
  int32_t FItemIndex = -1;
  int32_t FAnchor = -1;
  int32_t FTopIndex = 0;
  int32_t FItemHeight = 16;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FIntegralHeight = false;
  bool FAdjusting = false;
  TListBoxStyle FStyle = lbStandard;
  int32_t FColumns = 0;
  int32_t FTabWidth = 0;
  // Several columns are laid out (Columns set, rows of one height).
  bool MultiColumn() const { return FColumns > 0 && FStyle != lbOwnerDrawVariable; }
  int32_t RowsPerColumn() const;
  int32_t ColumnWidth() const;
};

// csOwnerDrawFixed: chosen as csDropDownList, its field and rows drawn by DrawItem in rows
// of ItemHeight.
enum TComboBoxStyle { csDropDown, csDropDownList, csOwnerDrawFixed };

// A text with a list of choices that drops down under it (F4, Alt+Down, or a click on the
// button). Up and Down choose the previous or next item without dropping down; in the
// dropped list Return (or a click) chooses, Escape (or a click elsewhere) closes.
// csDropDown lets the user type any text, csDropDownList only choose.
// Every change of Items is shown to ListChanging before it happens, as in a list box.
class TComboBox : public TCustomControl {
  KLV_CLASS(TComboBox, TCustomControl)
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  TStrings* GetItems() const;
  TStrings* Items() const { return GetItems(); }
  void SetItems(TStrings* Value);
  int32_t GetItemIndex() const { return FItemIndex; }
  // -1 for none; an index outside the list raises EListError.
  void SetItemIndex(int32_t Value);
  std::string GetText() const override;
  int32_t GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value > 0 ? Value : 1; }
  bool GetSorted() const;
  void SetSorted(bool Value);
  int32_t GetMaxLength() const;
  void SetMaxLength(int32_t Value);
  bool GetDroppedDown() const { return FList != nullptr; }
  void SetDroppedDown(bool Value);
  // The edit of a csDropDown box (nullptr for csDropDownList).
  TCustomEdit* GetEdit() const { return FEdit; }
  // The rows' height in the dropped list.
  int32_t GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value);
  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  // Used by the parts of the box.
  bool HandleKey(uint16_t Key, TShiftState Shift);
  void CloseUp(bool Accept);
  void ListHover(int32_t Index);

  // Called by the box's lines around each change (see TListBoxChange).
  void ItemsChanging(const TListBoxChange& Change) { ListChanging(Change); }
  void ItemInserted(int32_t) {}
  // A row of the dropped list drawn on its canvas (csOwnerDrawFixed).
  void DrawListItem(TCanvas* Canvas, int32_t Index, const TRect& Rect, TOwnerDrawState State);

 protected:
  // Sees every change of Items before it happens; the base does nothing.
  virtual void ListChanging(const TListBoxChange& Change) {}
  // Draws an item (-1: none) of a csOwnerDrawFixed box on ItemCanvas(): a row of the
  // dropped list, or the field (odComboBoxEdit). The base draws its text.
  virtual void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State);
  // The canvas DrawItem draws on: the list's for its rows, the box's own for the field.
  TCanvas* ItemCanvas() const { return FItemCanvas ? FItemCanvas : FCanvas.get(); }
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;
  LRESULT DialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

 private:
  void Choose(int32_t Index);
  void EditChanged(TObject* Sender);
  void ItemsChanged(TObject* Sender);
  void PlaceEdit();
  TRect ButtonRect() const;
  TComboBoxStyle FStyle = csDropDown;
  std::unique_ptr<TStringList> FItems;
  int32_t FItemIndex = -1;
  int32_t FDropDownCount = 8;
  int32_t FItemHeight = 16;
  TCanvas* FItemCanvas = nullptr;
  TCustomEdit* FEdit = nullptr;
  class TComboListBox* FList = nullptr;
  bool FSettingEdit = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text field over Lines: typing, Return (unless WantReturns is off),
// Backspace and Delete across line ends, arrows, Home, End, Page Up/Down, Ctrl+Home/End,
// Shift to select, clipboard keys (lines joined with CR LF), ReadOnly and MaxLength;
// the rest is TCustomEdit's.
class TMemo : public TCustomEdit {
  KLV_CLASS(TMemo, TCustomEdit)
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  TStrings* GetLines() const;
  TStrings* Lines() const { return GetLines(); }
  void SetLines(TStrings* Value);
  // The lines joined with CR LF.
  std::string GetText() const override;
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Lines longer than the field is wide go on in the next rows, broken after a blank where
  // one fits (on by default; off, the field scrolls sideways).
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // The caret as a line and a byte in it (0-based).
  TPoint GetCaretPos() const;
  void SetCaretPos(const TPoint& Value);
  int32_t GetTopLine() const { return FTopLine; }
  int32_t VisibleLines() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  LRESULT DialogCode() override;
  void StoreText() override;
  void ProgramText(const std::string& Value) override;
  int32_t PosAt(int32_t X, int32_t Y) const override;
  void UpdateCaret() override;
  int32_t PageLines() const override { return VisibleLines(); }
  size_t VerticalMove(size_t Pos, int Delta) const override;
  void RowBounds(size_t Pos, size_t& Start, size_t& End) const override;
  using TCustomEdit::TextWidth;  // the one-line measure stays beside the memo's own

 private:
  // A row shown: bytes [Start, Start + Len) of line Line.
  struct TRow {
    int32_t Line = 0, Start = 0, Len = 0;
  };
  const std::vector<TRow>& Rows() const;
  int32_t RowOf(size_t Pos) const;
  // The position in Row nearest to X pixels from the row's start.
  size_t PosInRow(const TRow& Row, int32_t X) const;
  void LinesChanged(TObject* Sender);
  int32_t TextWidth(const std::string& S, int32_t Count) const;
  void UpdateScrollBars();
  std::unique_ptr<TStringList> FLines;
  int32_t FTopLine = 0, FLeftPixel = 0;  // the top row shown
  TScrollStyle FScrollBars = ssNone;
  bool FEditing = false;
  bool FWordWrap = true;
  // The rows, made again when the text, the width or the font changed.
  mutable std::vector<TRow> FRows;
  mutable bool FRowsValid = false;
  mutable int32_t FRowsWidth = -1;
  mutable HFONT FRowsFont = nullptr;
};
