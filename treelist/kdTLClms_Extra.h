// The tree list's column kinds beyond the text and mask columns. Each kind edits and draws
// its cells with one of the data editors: it names its in-place editor class, keeps that
// editor's settings as its own properties, copies them into the editor when one is
// prepared and into the view data its cells are painted from, and converts between the
// node's text and the editor's value where the value is not plain text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/ShortCuts.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdGrDate.h"
#include "treelist/kdTLClms_Mask.h"

// The check column's default value texts.
extern const char* const SkdTLCheckTrue;   // "True"
// Both pointers are themselves const, and a const at namespace scope has internal linkage unless
// it is declared extern. The definitions therefore need this declaration in sight to give every
// unit the same pair.
extern const char* const SkdTLCheckFalse;  // "False"

// ---------------------------------------------------------------------------------------
// The in-place editor classes of the kinds: the data editors under the tree list's names.

#define KLV_TL_EDITOR(Name, Base) \
  class Name : public Base {      \
    KLV_CLASS(Name, Base)         \
   public:                        \
    using Base::Base;             \
  };
// Each line makes a subclass that inherits the base editor's constructors and adds no behaviour,
// only a class identity of its own. The GetEditorClass overrides of the kinds below return these
// classes rather than the plain data editors, so a kind with a new editor needs a line here,
// before the #undef.
KLV_TL_EDITOR(TkdInplaceTreeListMemoEdit, TkdInplaceMemoEdit)
KLV_TL_EDITOR(TkdInplaceTreeListDropDownEdit, TkdInplaceDropDownEdit)
KLV_TL_EDITOR(TkdInplaceTreeListDateEdit, TkdInplaceDateEdit)
KLV_TL_EDITOR(TkdInplaceTreeListButtonEdit, TkdInplaceButtonEdit)
KLV_TL_EDITOR(TkdInplaceTreeListCheckEdit, TkdInplaceCheckEdit)
KLV_TL_EDITOR(TkdInplaceTreeListImageEdit, TkdInplaceImageEdit)
KLV_TL_EDITOR(TkdInplaceTreeListSpinEdit, TkdInplaceSpinEdit)
KLV_TL_EDITOR(TkdInplaceTreeListPickEdit, TkdInplacePickEdit)
KLV_TL_EDITOR(TkdInplaceTreeListCalcEdit, TkdInplaceCalcEdit)
KLV_TL_EDITOR(TkdInplaceTreeListHyperLinkEdit, TkdInplaceHyperLinkEdit)
KLV_TL_EDITOR(TkdInplaceTreeListTimeEdit, TkdInplaceTimeEdit)
KLV_TL_EDITOR(TkdInplaceTreeListCurrencyEdit, TkdInplaceCurrencyEdit)
KLV_TL_EDITOR(TkdInplaceTreeListGraphicEdit, TkdInplaceGraphicEdit)
KLV_TL_EDITOR(TkdInplaceTreeListMRUEdit, TkdInplaceMRUEdit)
KLV_TL_EDITOR(TkdInplaceTreeListBlobEdit, TkdInplaceBlobEdit)
#undef KLV_TL_EDITOR

// When a drop-down or spin column shows its buttons: in the focused row (sbDefault), in
// every row (sbAlways) or never (sbNone); always only while the tree list shows editor
// buttons (aoShowButtonAlways).
enum TkdShowButtonStyle { sbDefault, sbAlways, sbNone };

// ---------------------------------------------------------------------------------------
// Memo.

class TkdTreeListMemoColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListMemoColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListMemoColumn(TComponent* AOwner);
  TClass GetEditorClass() const override { return TkdInplaceTreeListMemoEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  // Fixed for the kind: it stays true when WordWrap is switched off, because the memo's text can
  // hold line breaks of its own.
  bool IsMultiLine() const override { return true; }
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;

  bool GetHideScrollBars() const { return FHideScrollBars; }
  // A plain store, like the other one-line setters of the column kinds: it reports no change, so
  // neither the cells nor an editor that is already open hear of the new value from here. A
  // setting that alters how cells are drawn needs a setter that does more than this.
  void SetHideScrollBars(bool Value) { FHideScrollBars = Value; }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  bool GetSelectionBar() const { return FSelectionBar; }
  void SetSelectionBar(bool Value);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

 private:
  bool FHideScrollBars = true;
  TScrollStyle FScrollBars = ssNone;
  bool FSelectionBar = false;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

// ---------------------------------------------------------------------------------------
// Drop-down (the base of the drop-down kinds; not registered on its own).

class TkdTreeListDropDownColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListDropDownColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListDropDownColumn(TComponent* AOwner);
  ~TkdTreeListDropDownColumn() override;
  // Each derived kind overrides this again with its own editor class, so InitEditor of a derived
  // kind can count on getting its own editor only as long as the two overrides are kept in step.
  TClass GetEditorClass() const override { return TkdInplaceTreeListDropDownEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // The rule by style and earlier focus is the one in klv::treelist::EditorButtonClick. WasFocused
  // has to describe the state before the press: the press itself may move the focus, and a value
  // taken afterwards would make a first click look like a second one.
  bool IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const override;
  // Holds for every show-button style, sbNone included, and for the derived drop-down kinds too,
  // as none of them overrides it.
  bool IsHotTrackCell() const override { return true; }

  // Overridable operations of the drop-down kinds, in slot order.
  virtual void DoCloseUp(std::string& Text, bool& Accept) {}
  // Has no parameters, so an override that needs the node must find it itself. OnEditButtonClick
  // is the matching event for a program that does not derive a class.
  virtual void DoEditButtonClick();
  // Asked per node because sbDefault gives a different answer for the focused row than for the
  // others; klv::treelist::EditorButtonShown holds that rule. It is virtual, so a derived kind can
  // refine it without touching the painting.
  virtual bool IsButtonShown(TkdTreeListNode* Node) const;

  TkdShowButtonStyle GetShowButtonStyle() const { return FShowButtonStyle; }
  void SetShowButtonStyle(TkdShowButtonStyle Value);
  // Reading makes an empty bitmap on first use; nil or an empty bitmap frees it.
  TBitmap* GetButtonGlyph();
  // The column keeps its own bitmap in FButtonGlyph. A pointer taken earlier from GetButtonGlyph
  // must not be kept across this call, since setting nil or an empty bitmap frees the object it
  // points to.
  void SetButtonGlyph(TBitmap* Value);
  // Both tests are needed. GetButtonGlyph creates an empty bitmap merely by being read, so a
  // pointer that is not null does not yet mean that there is a glyph to draw. Use this method to
  // ask, as it creates nothing.
  bool HasButtonGlyph() const { return FButtonGlyph && !FButtonGlyph->GetEmpty(); }
  int32_t GetDropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int32_t Value) { FDropDownRows = Value; }
  int32_t GetDropDownWidth() const { return FDropDownWidth; }
  // The image column's SetListWidth ends here as well, so both names write the same field.
  void SetDropDownWidth(int32_t Value) { FDropDownWidth = Value; }
  bool GetImmediateDropDown() const { return FImmediateDropDown; }
  void SetImmediateDropDown(bool Value) { FImmediateDropDown = Value; }
  bool GetImmediatePopup() const { return FImmediatePopup; }
  void SetImmediatePopup(bool Value) { FImmediatePopup = Value; }
  TAlignment GetPopupAlignment() const { return FPopupAlignment; }
  void SetPopupAlignment(TAlignment Value) { FPopupAlignment = Value; }
  TkdPopupBorder GetPopupBorder() const { return FPopupBorder; }
  void SetPopupBorder(TkdPopupBorder Value) { FPopupBorder = Value; }

  TNotifyEvent OnEditButtonClick;

 protected:
  // The editor's hooks, bound to the column while it edits.
  void EditorCloseUp(TObject* Sender, std::string& Value, bool& Accept) { DoCloseUp(Value, Accept); }
  // The close-up hook above goes through the virtual DoCloseUp with Value and Accept passed by
  // reference. The image and pick kinds therefore change what closing does by overriding
  // DoCloseUp, with no hook of their own, and whatever they write to the two arguments reaches the
  // editor's caller.
  void EditorDropDown(TObject* Sender);

  TkdShowButtonStyle FShowButtonStyle = sbDefault;
  // Null until a glyph is read or set, which is why HasButtonGlyph tests the pointer before it
  // asks the bitmap anything.
  std::unique_ptr<TBitmap> FButtonGlyph;
  int32_t FDropDownRows = 7;
  int32_t FDropDownWidth = 0;
  bool FImmediateDropDown = false;
  bool FImmediatePopup = false;
  TAlignment FPopupAlignment = taLeftJustify;
  TkdPopupBorder FPopupBorder = pbDefault;
};

// ---------------------------------------------------------------------------------------
// Date.

class TkdTreeListDateColumn : public TkdTreeListDropDownColumn {
  KLV_CLASS(TkdTreeListDateColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListDateColumn(TComponent* AOwner) : TkdTreeListDropDownColumn(AOwner) {}
  TClass GetEditorClass() const override { return TkdInplaceTreeListDateEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  // The drop-down settings live in the base class, so an editor is only complete when both the
  // inherited settings and the date ones have been copied into it.
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // The date editor takes a date: the node's text is read as one (a text that is none
  // loads as no date rather than failing).
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;

  TDateButtons GetDateButtons() const { return FDateButtons; }
  void SetDateButtons(TDateButtons Value) { FDateButtons = Value; }
  TDateOnError GetDateOnError() const { return FDateOnError; }
  void SetDateOnError(TDateOnError Value) { FDateOnError = Value; }
  bool GetDateValidation() const { return FDateValidation; }
  void SetDateValidation(bool Value) { FDateValidation = Value; }
  bool GetSaveTime() const { return FSaveTime; }
  void SetSaveTime(bool Value) { FSaveTime = Value; }
  bool GetUseEditMask() const { return FUseEditMask; }
  void SetUseEditMask(bool Value) { FUseEditMask = Value; }

  // Raised for typed input through EditorValidateInput. The date, the message and the error flag
  // are references there, so a handler can supply another date, word the message or change the
  // error flag.
  TkdDateValidateInput OnDateValidateInput;

 private:
  // Has the shape of the editor's validation event, so it can be bound to the editor while the
  // column edits. AText is const: a handler changes the outcome through ADate, AMessage and
  // AError, never by rewriting what was typed.
  void EditorValidateInput(TObject* Sender, const std::string& AText, double& ADate, std::string& AMessage,
                           bool& AError);

  // The set holds both buttons by default. SetDateButtons replaces the whole set, so passing only
  // btnClear also takes btnToday away.
  TDateButtons FDateButtons{btnToday, btnClear};
  TDateOnError FDateOnError = deToday;
  bool FDateValidation = false;
  bool FSaveTime = true;
  bool FUseEditMask = false;
};

// ---------------------------------------------------------------------------------------
// Button.

enum TkdEditButtonStyle { ebsSimple, ebsEllipsis, ebsDown, ebsGlyph };

class TkdTreeListButtonColumn;

// The buttons of a button column: a change of the collection is a change of every column
// (the row height and the cells follow the buttons).
class TkdColumnEditButtons : public TkdEditButtons {
  KLV_CLASS(TkdColumnEditButtons, TkdEditButtons)
 public:
  // The base class is given no owner. The column is kept in FColumn instead and handed out by
  // GetOwner, so code that asks the collection for its owner still arrives at the column.
  explicit TkdColumnEditButtons(TkdTreeListColumn* AColumn) : TkdEditButtons(nullptr), FColumn(AColumn) {}
  TPersistent* GetOwner() const override { return FColumn; }

 protected:
  // The hook through which a change of the collection reaches the column. FColumn is the only link
  // back, so the hook works without the collection knowing which kind of column holds it.
  void ButtonsChanged() override;

 private:
  // Not owned. The button column owns the collection through FButtons, so the column outlives the
  // collection and this pointer stays good for the collection's whole life.
  TkdTreeListColumn* FColumn;
};

// A drop-down column whose editor carries a collection of buttons. A press travels from the editor
// to EditorButtonClick and on to the virtual DoButtonClick with the button's index. The inherited
// show-button style and button glyph remain alongside the style and glyph added here, so the two
// sets of settings must not be mixed up.
class TkdTreeListButtonColumn : public TkdTreeListDropDownColumn {
  KLV_CLASS(TkdTreeListButtonColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListButtonColumn(TComponent* AOwner);
  ~TkdTreeListButtonColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListButtonEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;

  // Receives only the index, because EditorButtonClick drops the editor it was called from. An
  // override that still wants OnButtonClick raised has to call this base method.
  virtual void DoButtonClick(int32_t AbsoluteIndex);

  bool GetButtonOnly() const { return FButtonOnly; }
  void SetButtonOnly(bool Value);
  TkdColumnEditButtons* GetButtons() const { return FButtons.get(); }
  // Copies the contents into the column's own collection. The collection object itself is never
  // replaced, so a pointer from GetButtons stays valid, and the caller keeps ownership of Value.
  void SetButtons(TkdEditButtons* Value) { FButtons->Assign(Value); }
  TkdEditButtonStyle GetEditButtonStyle() const { return FEditButtonStyle; }
  void SetEditButtonStyle(TkdEditButtonStyle Value);
  TShortCut GetClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut Value) { FClickKey = Value; }
  TBitmap* GetGlyph() { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  bool GetHideEditCursor() const { return FHideEditCursor; }
  // Separate from ButtonOnly: each flag has its own field, and setting one leaves the other as it
  // was.
  void SetHideEditCursor(bool Value);

  TkdEditButtonClickEvent OnButtonClick;

 private:
  void EditorButtonClick(TObject* Sender, int32_t AbsoluteIndex) { DoButtonClick(AbsoluteIndex); }

  bool FButtonOnly = false;
  std::unique_ptr<TkdColumnEditButtons> FButtons;
  TkdEditButtonStyle FEditButtonStyle = ebsEllipsis;
  // Ctrl+Enter: a shortcut combines the modifier flag and the virtual key code in one value, so
  // the two parts are joined with a bitwise or. The hyperlink column's start key has the same
  // default.
  TShortCut FClickKey = scCtrl | VK_RETURN;
  // Not the same bitmap as the inherited FButtonGlyph. Each has its own setter, and setting one
  // does not touch the other.
  std::unique_ptr<TBitmap> FGlyph;
  bool FHideEditCursor = false;
};

// ---------------------------------------------------------------------------------------
// Check.

using TkdToggleEvent = TDelegate<void(TObject* Sender, const std::string& Text, TkdCheckBoxState State)>;

// Nodes hold text while the editor works with a check state, so this kind translates in both
// directions. TextToState and StateToText are that translation, and loading, storing and painting
// must agree on it: if one of them read the texts differently, a cell would change its look or its
// value just by being opened.
class TkdTreeListCheckColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListCheckColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListCheckColumn(TComponent* AOwner);
  ~TkdTreeListCheckColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListCheckEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  // The text goes through the state and back, so any node text comes out as one of the three value
  // texts. With ValueChecked set to "True", a node holding "TRUE" is read as checked and formatted
  // as "True", while a text matching neither the checked nor the unchecked value is formatted as
  // ValueGrayed.
  std::string FormatText(const std::string& Text) const override { return StateToText(TextToState(Text)); }
  // The check mark, not the text, needs the room in this kind, so the column states a height
  // itself and MeasuresTextLines answers false.
  int32_t GetMinRowHeight(TCanvas* ACanvas) const override;
  bool MeasuresTextLines() const override { return false; }
  void InitEditor(TkdInplaceEdit* AEdit) override;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  // Called with the editor as a plain object while the edit is still open, so it must not assume
  // that the node already holds the new text; that is the work of StoreEditorValue.
  void EditorChanged(TObject* Sender) override;

  // ValueChecked (any case) is checked, else ValueUnchecked unchecked, anything else grayed.
  TkdCheckBoxState TextToState(const std::string& Text) const;
  // Returns a reference, so do not hold on to it while the value texts may change. FormatText is
  // unaffected, as it returns a copy.
  const std::string& StateToText(TkdCheckBoxState State) const;

  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool GetBorder3D() const { return FBorder3D; }
  void SetBorder3D(bool Value);
  // nullptr without a glyph.
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  int32_t GetGlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int32_t Value);
  TkdShowNullFieldStyle GetShowNullFieldStyle() const { return FShowNullFieldStyle; }
  void SetShowNullFieldStyle(TkdShowNullFieldStyle Value);
  const std::string& GetValueChecked() const { return FValueChecked; }
  // Changing a value text changes how existing node texts are read, without altering the nodes. If
  // ValueChecked goes from "True" to "Yes", a node that still holds "True" no longer counts as
  // checked; unless it matches ValueUnchecked it becomes grayed.
  void SetValueChecked(const std::string& Value);
  const std::string& GetValueGrayed() const { return FValueGrayed; }
  void SetValueGrayed(const std::string& Value);
  const std::string& GetValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const std::string& Value);

  TkdToggleEvent OnToggleClick;

 private:
  bool FAllowGrayed = false;
  bool FBorder3D = false;
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FGlyphCount = 6;
  TkdShowNullFieldStyle FShowNullFieldStyle = nsUnchecked;
  // These three have no initialiser here, unlike the fields around them, so the constructor has to
  // supply the default texts.
  std::string FValueChecked, FValueGrayed, FValueUnchecked;
  // Held by value, so the scope lasts exactly as long as the column and needs no release by hand.
  TkdExEdtrScope FResourceScope;  // the check box size
};

// ---------------------------------------------------------------------------------------
// Image.

using TkdTLImageColumnCloseUp = TDelegate<void(TObject* Sender, std::string& Value, bool& Accept)>;

// A drop-down column that draws pictures from image lists for its node values. Three string lists
// describe the choices, and the image lists are borrowed components. A change in either kind of
// list has to reach the column, because the cells' look and height depend on them while the nodes
// stay the same.
class TkdTreeListImageColumn : public TkdTreeListDropDownColumn {
  KLV_CLASS(TkdTreeListImageColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListImageColumn(TComponent* AOwner);
  ~TkdTreeListImageColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListImageEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  std::string FormatText(const std::string& Text) const override;
  // Follows the small image list only: a list with 16 pixel high images asks for 16, and without a
  // list the answer is 0, which sets no lower limit. LargeImages has no part in the row height.
  int32_t GetMinRowHeight(TCanvas* ACanvas) const override { return FImages ? FImages->GetHeight() : 0; }
  // Text adds to the row height only when it may run over several lines; otherwise the images
  // decide.
  bool MeasuresTextLines() const override { return FMultiLineText; }
  int32_t GetBestFitWidth(TCanvas* ACanvas, TkdTreeListNode* Node) const override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // Reached from the editor through the base class's EditorCloseUp. Text and Accept are
  // references, so the value or the acceptance can still be changed here before the editor uses
  // them.
  void DoCloseUp(std::string& Text, bool& Accept) override;

  bool GetDefaultImages() const { return FDefaultImages; }
  void SetDefaultImages(bool Value);
  TStrings* GetDescriptions() const { return FDescriptions.get(); }
  void SetDescriptions(TStrings* Value);
  TStrings* GetImageIndexes() const { return FImageIndexes.get(); }
  void SetImageIndexes(TStrings* Value);
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* Value);
  TCustomImageList* GetImages() const { return FImages; }
  // The column does not take ownership of the list. The pointer and its change link belong
  // together: a list whose link stayed with the former list would change without the cells
  // following.
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  bool GetIncremental() const { return FIncremental; }
  void SetIncremental(bool Value) { FIncremental = Value; }
  // The list width is the drop-down width under another name (never stored).
  int32_t GetListWidth() const { return GetDropDownWidth(); }
  // There is no field for the list width. After SetListWidth(120), GetDropDownWidth also returns
  // 120, and of two calls under the two names the later one wins.
  void SetListWidth(int32_t Value) { SetDropDownWidth(Value); }
  bool GetMultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool Value);
  bool GetShowDescription() const { return FShowDescription; }
  void SetShowDescription(bool Value);

  TkdTLImageColumnCloseUp OnCloseUp;

 protected:
  // The component library calls this when a component is inserted or removed. It matters here
  // because FImages and FLargeImages are bare pointers to components the column does not own, and
  // GetMinRowHeight follows FImages whenever it is not null; a pointer left to a freed list would
  // be used at the next measuring.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Neither handler looks at Sender: whichever list changed, the column as a whole is reported as
  // changed. One handler can thus serve several lists.
  void StringsChanged(TObject* Sender) { Changed(false); }
  void ImagesChanged(TObject* Sender) { Changed(false); }

  bool FDefaultImages = true;
  // Owned as TStringList but handed out as TStrings, so callers edit the contents in place and
  // cannot replace the objects.
  std::unique_ptr<TStringList> FDescriptions, FImageIndexes, FValues;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  // Two links, because the two image lists can be set and freed independently. The column owns the
  // links, though not the lists they listen to.
  std::unique_ptr<TChangeLink> FImagesLink, FLargeImagesLink;
  bool FIncremental = false;
  bool FMultiLineText = false;
  bool FShowDescription = false;
};

// ---------------------------------------------------------------------------------------
// Spin.

class TkdTreeListSpinColumn : public TkdTreeListColumn {
  // Derives straight from the plain column, not from the drop-down one, so it carries its own
  // show-button style, IsButtonShown and IsImmediateEditorClick. A change to the button rules in
  // the drop-down column does not reach it; only the helper functions in klv::treelist can be
  // common to both.
  KLV_CLASS(TkdTreeListSpinColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListSpinColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {}
  TClass GetEditorClass() const override { return TkdInplaceTreeListSpinEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // The node holds text and the editor wants a number, so the text is read by the rule of
  // TextToValue: an empty text or one like "abc" loads as 0 instead of failing.
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  // The way back, by the rule of ValueToText. With vtInt the fraction is lost here, so loading and
  // storing a node whose text is "2.5" does not give the same text again.
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  bool IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const override;
  bool IsHotTrackCell() const override { return true; }

  // A virtual of its own with the same signature as the drop-down column's. The two are unrelated,
  // so code holding only a TkdTreeListColumn must find out the kind before it can ask.
  virtual bool IsButtonShown(TkdTreeListNode* Node) const;

  // The text a value is stored as: vtFloat in the general format with 15 digits, vtInt
  // rounded half away from zero (a value beyond the 64-bit range or not finite keeps its
  // general form rather than being rounded into an undefined integer).
  static std::string ValueToText(double Value, TkdValueType ValueType);
  // A node's text as the editor's value: 0 for an empty text or one that is no number.
  static double TextToValue(const std::string& Text);

  bool GetEditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
  double GetIncrement() const { return FIncrement; }
  void SetIncrement(double Value) { FIncrement = Value; }
  double GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  double GetMinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  TkdShowButtonStyle GetShowButtonStyle() const { return FShowButtonStyle; }
  void SetShowButtonStyle(TkdShowButtonStyle Value);
  bool GetUseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool Value) { FUseCtrlIncrement = Value; }
  TkdValueType GetValueType() const { return FValueType; }
  void SetValueType(TkdValueType Value) { FValueType = Value; }

 private:
  bool FEditorEnabled = true;
  double FIncrement = 1;
  double FMaxValue = 0, FMinValue = 0;
  TkdShowButtonStyle FShowButtonStyle = sbDefault;
  bool FUseCtrlIncrement = false;
  // With this default, ValueToText makes 2.5 into "3" and -2.5 into "-3", because halves go away
  // from zero. A column meant for fractions must be set to vtFloat before its first value is
  // stored.
  TkdValueType FValueType = vtInt;
};

// ---------------------------------------------------------------------------------------
// Pick and MRU.

using TkdTLPickColumnCloseUp = TDelegate<void(TObject* Sender, Variant& Value, bool& Accept)>;

// Offers a list of texts to pick from. The column owns the list in FItems, and the MRU column
// builds on this class, so a change to the loading, storing or closing here affects that kind too.
class TkdTreeListPickColumn : public TkdTreeListDropDownColumn {
  KLV_CLASS(TkdTreeListPickColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListPickColumn(TComponent* AOwner);
  ~TkdTreeListPickColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListPickEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // Text is a string here, while a handler of OnCloseUp gets a Variant, so a value has to be
  // converted on its way to the handler and back again.
  void DoCloseUp(std::string& Text, bool& Accept) override;

  bool GetCanDeleteText() const { return FCanDeleteText; }
  void SetCanDeleteText(bool Value) { FCanDeleteText = Value; }
  bool GetDropDownListStyle() const { return FDropDownListStyle; }
  void SetDropDownListStyle(bool Value) { FDropDownListStyle = Value; }
  TStrings* GetItems() const { return FItems.get(); }
  // Copies the texts into the column's own list. The caller keeps Value, and later changes to
  // Value do not show in the column.
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  bool GetItemsSorted() const { return FItemsSorted; }
  void SetItemsSorted(bool Value) { FItemsSorted = Value; }
  bool GetRevertable() const { return FRevertable; }
  void SetRevertable(bool Value) { FRevertable = Value; }

  TkdTLPickColumnCloseUp OnCloseUp;

 protected:
  // Protected, not private as in the other kinds that hold lists, so the MRU column can work on
  // the items directly.
  std::unique_ptr<TStringList> FItems;
  bool FCanDeleteText = false;
  bool FDropDownListStyle = false;
  bool FItemsSorted = false;
  bool FRevertable = false;
};

// A pick column that also overrides StoreEditorValue, the point at which an edited value leaves
// the editor for the node. The items and the pick options are inherited, so only the item limit
// and the ellipsis button are settings of this class.
class TkdTreeListMRUColumn : public TkdTreeListPickColumn {
  KLV_CLASS(TkdTreeListMRUColumn, TkdTreeListPickColumn)
 public:
  explicit TkdTreeListMRUColumn(TComponent* AOwner);
  TClass GetEditorClass() const override { return TkdInplaceTreeListMRUEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // Besides giving the node its value, this is the last moment at which the editor's state can
  // still be carried over to the column, as the editor is only prepared for the time of the edit.
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;

  // Takes no index, unlike the method of this name in the button column, because there is a single
  // ellipsis button to report. EditorEllipsisClick forwards to it.
  virtual void DoButtonClick();

  int32_t GetMaxItemCount() const { return FMaxItemCount; }
  void SetMaxItemCount(int32_t Value) { FMaxItemCount = Value; }
  bool GetShowEllipsis() const { return FShowEllipsis; }
  void SetShowEllipsis(bool Value);

  TNotifyEvent OnButtonClick;

 private:
  void EditorEllipsisClick(TObject* Sender) { DoButtonClick(); }

  int32_t FMaxItemCount = 7;
  bool FShowEllipsis = true;
};

// ---------------------------------------------------------------------------------------
// Calculator.

class TkdTreeListCalcColumn : public TkdTreeListDropDownColumn {
  KLV_CLASS(TkdTreeListCalcColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListCalcColumn(TComponent* AOwner) : TkdTreeListDropDownColumn(AOwner) {}
  TClass GetEditorClass() const override { return TkdInplaceTreeListCalcEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void InitEditor(TkdInplaceEdit* AEdit) override;

  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool Value) { FBeepOnError = Value; }
  TkdButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TkdButtonStyle Value) { FButtonStyle = Value; }
  uint8_t GetPrecision() const { return FPrecision; }
  // The parameter is a uint8_t, so a larger number is cut to 8 bits before it gets here: 300
  // arrives as 44 (300 - 256), with no error raised.
  void SetPrecision(uint8_t Value) { FPrecision = Value; }
  bool GetQuickClose() const { return FQuickClose; }
  void SetQuickClose(bool Value) { FQuickClose = Value; }
  bool GetShowButtonFrame() const { return FShowButtonFrame; }
  void SetShowButtonFrame(bool Value) { FShowButtonFrame = Value; }

 private:
  bool FBeepOnError = true;
  TkdButtonStyle FButtonStyle = bsStandard;
  uint8_t FPrecision = 13;
  bool FQuickClose = false;
  bool FShowButtonFrame = false;
};

// ---------------------------------------------------------------------------------------
// Hyperlink.

class TkdTreeListHyperLinkColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListHyperLinkColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListHyperLinkColumn(TComponent* AOwner);
  ~TkdTreeListHyperLinkColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListHyperLinkEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // Cursor is a reference, so the method answers by overwriting it; leaving it alone keeps the
  // cursor the caller proposed.
  void DoHotTrack(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) override;

  virtual void DoStartClick(TObject* Sender);

  // Underlined; its colour is EditFontColor with SingleClick, else clDefault.
  TFont* GetLinkFont() const { return FLinkFont.get(); }
  TColor GetEditBackgroundColor() const { return FEditBackgroundColor; }
  void SetEditBackgroundColor(TColor Value);
  TColor GetEditFontColor() const { return FEditFontColor; }
  void SetEditFontColor(TColor Value);
  bool GetSingleClick() const { return FSingleClick; }
  // More than a click option: it also decides the colour of the link font, so the font has to
  // follow when it changes.
  void SetSingleClick(bool Value);
  TShortCut GetStartKey() const { return FStartKey; }
  void SetStartKey(TShortCut Value) { FStartKey = Value; }

  TNotifyEvent OnStartClick;

 private:
  // The link font is derived from the column's font, SingleClick and EditFontColor, so it is out
  // of date as soon as one of these changes. Anything that changes them has to bring it up to date
  // before the next cell is painted.
  void RefreshLinkFont();

  TColor FEditBackgroundColor = clWhite;
  TColor FEditFontColor = clBlue;
  // While this is false the link font has the colour clDefault, so the clBlue above shows in the
  // link font only once SingleClick is switched on.
  bool FSingleClick = false;
  TShortCut FStartKey = scCtrl | VK_RETURN;
  std::unique_ptr<TFont> FLinkFont;
  // A bare handle kept for comparing, not owned and not to be deleted here. Null means that no
  // link font has been made from a column font yet.
  HFONT FLinkFontSource = nullptr;  // the column font the link font was made from
  TkdExEdtrScope FResourceScope;    // the hand cursor
};

// ---------------------------------------------------------------------------------------
// Time and currency.

class TkdTreeListTimeColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListTimeColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListTimeColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {}
  TClass GetEditorClass() const override { return TkdInplaceTreeListTimeEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  // The time editor's spin buttons belong to the open editor, not to every cell.
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  // Only storing is overridden in this kind; loading is left to the base class, so the editor is
  // given its value in the way of a plain column.
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;

  TkdTimeEditFormat GetTimeEditFormat() const { return FTimeEditFormat; }
  void SetTimeEditFormat(TkdTimeEditFormat Value) { FTimeEditFormat = Value; }
  bool GetUseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool Value) { FUseCtrlIncrement = Value; }

 private:
  TkdTimeEditFormat FTimeEditFormat = tfHourMinSec;
  bool FUseCtrlIncrement = false;
};

// The node keeps plain text, the editor works with a number and the cell shows the number through
// DisplayFormat. These are three separate forms: DisplayText is for drawing only, and its result
// must not be written back to a node, since a formatted text may no longer read as a number.
class TkdTreeListCurrencyColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListCurrencyColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListCurrencyColumn(TComponent* AOwner);
  TClass GetEditorClass() const override { return TkdInplaceTreeListCurrencyEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;

  // A cell text as drawn: through DisplayFormat when it is set and the text is a number
  // (an empty text is 0); otherwise the text itself.
  std::string DisplayText(const std::string& Text) const;
  // The system's settings changed: an unset DisplayFormat follows the locale again.
  void SettingsChanged();

  uint32_t GetDecimalPlaces() const { return FDecimalPlaces; }
  // The count is unsigned, so a negative argument is not refused but wraps: -1 becomes 4294967295.
  void SetDecimalPlaces(uint32_t Value) { FDecimalPlaces = Value; }
  const std::string& GetDisplayFormat() const { return FDisplayFormat; }
  // A format set here is meant to last, so it must be marked in FDisplayFormatSet; without the
  // mark the next SettingsChanged would replace it with the locale's format.
  void SetDisplayFormat(const std::string& Value);
  bool IsDisplayFormatSet() const { return FDisplayFormatSet; }
  double GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  double GetMinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  bool GetUseThousandSeparator() const { return FUseThousandSeparator; }
  void SetUseThousandSeparator(bool Value) { FUseThousandSeparator = Value; }

 private:
  uint32_t FDecimalPlaces = 2;
  std::string FDisplayFormat;
  // Tells a format chosen by the program from one taken from the locale. The text alone cannot,
  // since a chosen format may happen to equal the locale's or be empty.
  bool FDisplayFormatSet = false;
  double FMaxValue = 0, FMinValue = 0;
  bool FUseThousandSeparator = false;
};

// ---------------------------------------------------------------------------------------
// Graphic.

using TkdTLAssignPictureEvent = TDelegate<void(TObject* Sender, TPicture*& Picture)>;
using TkdTLGetGraphicClassEvent = TDelegate<void(TObject* Sender, TkdTreeListNode* Node, TGraphicClass& GraphicClass)>;

// The nodes hold picture bytes, which are turned into a picture for each cell drawn and for the
// editor. LoadNodePicture does that work, with GetGraphicClass naming the class to read them into,
// so both ways show the same picture for the same node.
class TkdTreeListGraphicColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListGraphicColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListGraphicColumn(TComponent* AOwner);
  ~TkdTreeListGraphicColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListGraphicEdit::StaticClass(); }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  // The text-based width would measure the raw picture bytes, so this kind needs an answer of its
  // own.
  int32_t GetBestFitWidth(TCanvas* ACanvas, TkdTreeListNode* Node) const override;
  bool MeasuresTextLines() const override { return false; }
  void InitEditor(TkdInplaceEdit* AEdit) override;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;

  // The class a node's picture bytes are read into (nullptr: by their signature).
  virtual TGraphicClass GetGraphicClass(TkdTreeListNode* Node) const;
  // The node's picture into Picture (emptied for no or unreadable bytes).
  void LoadNodePicture(TkdTreeListNode* Node, TPicture* Picture) const;

  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  const std::string& GetCustomFilter() const { return FCustomFilter; }
  void SetCustomFilter(const std::string& Value) { FCustomFilter = Value; }
  bool GetCustomGraphic() const { return FCustomGraphic; }
  void SetCustomGraphic(bool Value);
  bool GetDblClickActivate() const { return FDblClickActivate; }
  void SetDblClickActivate(bool Value) { FDblClickActivate = Value; }
  TkdGraphicEditTransparency GetGraphicTransparency() const { return FGraphicTransparency; }
  void SetGraphicTransparency(TkdGraphicEditTransparency Value);
  TkdPopupToolBarWindow* GetPopupToolBar() const { return FPopupToolBar.get(); }
  // Copies the settings into the column's own toolbar object; the object stays the same and Value
  // remains the caller's.
  void SetPopupToolBar(TkdPopupToolBarWindow* Value) { FPopupToolBar->Assign(Value); }
  bool GetPopupToolbarPosStored() const { return FPopupToolbarPosStored; }
  void SetPopupToolbarPosStored(bool Value);
  TPoint GetToolbarPos() const { return FToolbarPos; }
  void SetToolbarPos(TPoint Value) { FToolbarPos = Value; }
  bool GetQuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool Value);
  bool GetShadowSelection() const { return FShadowSelection; }
  void SetShadowSelection(bool Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);

  // Picture is a reference to a pointer, so a handler can put another picture object in its place,
  // not only change the one it was given.
  TkdTLAssignPictureEvent OnAssignPicture;
  TNotifyEvent OnCustomClick;
  // GraphicClass is a reference that the handler fills in for the given node. Leaving it nullptr
  // leaves the choice to the signature of the bytes.
  TkdTLGetGraphicClassEvent OnGetGraphicClass;

 private:
  void EditorCustomClick(TObject* Sender);

  bool FCenter = true;
  std::string FCustomFilter;
  bool FCustomGraphic = false;
  bool FDblClickActivate = true;
  TkdGraphicEditTransparency FGraphicTransparency = gtDefault;
  std::unique_ptr<TkdPopupToolBarWindow> FPopupToolBar;
  bool FPopupToolbarPosStored = true;
  TPoint FToolbarPos{-10000, -10000};
  bool FQuickDraw = false;
  bool FShadowSelection = true;
  bool FStretch = true;
  // One picture serves all cells in turn, so it holds only the cell handled last. Do not keep a
  // pointer to it from one cell to the next.
  std::unique_ptr<TPicture> FPicture;  // the drawing picture of the cells
  std::unique_ptr<TBitmap> FTempBitmap;
};

// ---------------------------------------------------------------------------------------
// Blob.

class TkdTreeListBlobColumn : public TkdTreeListDropDownColumn {
  // A drop-down column for content too large for a cell, shown as a memo or a picture according to
  // BlobEditKind. The Memo settings and the Picture settings are separate groups, and both keep
  // their values when the kind is switched.
  KLV_CLASS(TkdTreeListBlobColumn, TkdTreeListDropDownColumn)
 public:
  explicit TkdTreeListBlobColumn(TComponent* AOwner);
  ~TkdTreeListBlobColumn() override;
  TClass GetEditorClass() const override { return TkdInplaceTreeListBlobEdit::StaticClass(); }
  bool MeasuresTextLines() const override { return false; }
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  void InitEditor(TkdInplaceEdit* AEdit) override;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;

  // Overridable operations, in slot order.
  virtual void DoAssignPicture(TPicture*& Picture);
  // Takes no node: the popup belongs to the node being edited, which is the focused one.
  // GetGraphicClass is the form for any given node.
  virtual TGraphicClass GetFocusedGraphicClass();
  virtual void SavePopupSize(TObject* Sender);
  // Not const, unlike the graphic column's method of the same name, and not related to it by
  // inheritance; an override copied from there must drop the const.
  virtual TGraphicClass GetGraphicClass(TkdTreeListNode* Node);

  bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
  TkdBlobEditKind GetBlobEditKind() const { return FBlobEditKind; }
  // Decides how the same node content is read, as text or as picture bytes, so loading, storing
  // and painting must all go by the same kind.
  void SetBlobEditKind(TkdBlobEditKind Value);
  TkdBlobPaintStyle GetBlobPaintStyle() const { return FBlobPaintStyle; }
  void SetBlobPaintStyle(TkdBlobPaintStyle Value);
  int32_t GetMaxDisplayLength() const { return FMaxDisplayLength; }
  void SetMaxDisplayLength(int32_t Value) { FMaxDisplayLength = Value; }
  TEditCharCase GetMemoCharCase() const { return FMemoCharCase; }
  void SetMemoCharCase(TEditCharCase Value) { FMemoCharCase = Value; }
  bool GetMemoHideScrollBars() const { return FMemoHideScrollBars; }
  void SetMemoHideScrollBars(bool Value) { FMemoHideScrollBars = Value; }
  int32_t GetMemoMaxLength() const { return FMemoMaxLength; }
  void SetMemoMaxLength(int32_t Value) { FMemoMaxLength = Value; }
  bool GetMemoOEMConvert() const { return FMemoOEMConvert; }
  void SetMemoOEMConvert(bool Value) { FMemoOEMConvert = Value; }
  TScrollStyle GetMemoScrollBars() const { return FMemoScrollBars; }
  void SetMemoScrollBars(TScrollStyle Value) { FMemoScrollBars = Value; }
  bool GetMemoSelectionBar() const { return FMemoSelectionBar; }
  void SetMemoSelectionBar(bool Value) { FMemoSelectionBar = Value; }
  bool GetMemoWantReturns() const { return FMemoWantReturns; }
  void SetMemoWantReturns(bool Value) { FMemoWantReturns = Value; }
  bool GetMemoWantTabs() const { return FMemoWantTabs; }
  void SetMemoWantTabs(bool Value) { FMemoWantTabs = Value; }
  bool GetMemoWordWrap() const { return FMemoWordWrap; }
  void SetMemoWordWrap(bool Value) { FMemoWordWrap = Value; }
  bool GetPictureAutoSize() const { return FPictureAutoSize; }
  void SetPictureAutoSize(bool Value) { FPictureAutoSize = Value; }
  const std::string& GetPictureFilter() const { return FPictureFilter; }
  void SetPictureFilter(const std::string& Value) { FPictureFilter = Value; }
  TGraphicClass GetPictureGraphicClass() const { return FPictureGraphicClass; }
  // A class reference, not an object, so nothing is owned and the default nullptr simply means
  // that no class is named.
  void SetPictureGraphicClass(TGraphicClass Value) { FPictureGraphicClass = Value; }
  TkdGraphicEditTransparency GetPictureTransparency() const { return FPictureTransparency; }
  void SetPictureTransparency(TkdGraphicEditTransparency Value) { FPictureTransparency = Value; }
  int32_t GetPopupHeight() const { return FPopupHeight; }
  void SetPopupHeight(int32_t Value) { FPopupHeight = Value; }
  int32_t GetPopupWidth() const { return FPopupWidth; }
  void SetPopupWidth(int32_t Value) { FPopupWidth = Value; }
  bool GetShowExPopupItems() const { return FShowExPopupItems; }
  void SetShowExPopupItems(bool Value) { FShowExPopupItems = Value; }
  bool GetShowPicturePopup() const { return FShowPicturePopup; }
  void SetShowPicturePopup(bool Value) { FShowPicturePopup = Value; }
  bool GetSizeablePopup() const { return FSizeablePopup; }
  void SetSizeablePopup(bool Value) { FSizeablePopup = Value; }

  TkdTLAssignPictureEvent OnAssignPicture;
  TkdTLGetGraphicClassEvent OnGetGraphicClass;

 private:
  // Declared first, so it is constructed before this class's other fields and destroyed after
  // them.
  TkdExEdtrScope FResourceScope;  // the blob images
  bool FAlwaysSaveText = false;
  TkdBlobEditKind FBlobEditKind = bekMemo;
  TkdBlobPaintStyle FBlobPaintStyle = bpsIcon;
  int32_t FMaxDisplayLength = 255;
  TEditCharCase FMemoCharCase = TEditCharCase::ecNormal;
  bool FMemoHideScrollBars = true;
  int32_t FMemoMaxLength = 0;
  bool FMemoOEMConvert = false;
  TScrollStyle FMemoScrollBars = ssBoth;
  bool FMemoSelectionBar = false;
  bool FMemoWantReturns = true;
  bool FMemoWantTabs = true;
  bool FMemoWordWrap = true;
  bool FPictureAutoSize = true;
  std::string FPictureFilter;
  TGraphicClass FPictureGraphicClass = nullptr;
  TkdGraphicEditTransparency FPictureTransparency = gtDefault;
  // The popup's own size, apart from the inherited DropDownRows and DropDownWidth: setting the
  // list width does not alter the popup.
  int32_t FPopupHeight = 140, FPopupWidth = 200;
  bool FShowExPopupItems = false;
  bool FShowPicturePopup = false;
  bool FSizeablePopup = true;
};

// ---------------------------------------------------------------------------------------
// Wrapper: each node's cell behaves as the column OnGetReferenceColumn names for it.

using TkdTLGetReferenceColumnEvent =
    TDelegate<void(TObject* Sender, TkdTreeListNode* Node, TkdTreeListColumn*& Column)>;

// Owns no cell behaviour: it asks GetReferenceColumn for another column and passes the call on.
// Several of the calls carry no node, so ServeCell first tells it which node is meant, and
// ServedNode supplies that node to them. It also has to cope with getting nullptr, when it acts as
// a plain column.
class TkdTreeListWrapperColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListWrapperColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListWrapperColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {}
  // Has no node parameter, so the editor class can only come from the served node. During an edit
  // that is the focused node, as no cell is being drawn.
  TClass GetEditorClass() const override;
  void FillViewData(TkdEditViewData* ViewData, const TCustomkdTreeList::TkdTreeListCellViewData& Cell) override;
  // The editor given here is of the class GetEditorClass returned, so both must reach the same
  // reference column; otherwise a column would copy its settings into an editor of another kind.
  void InitEditor(TkdInplaceEdit* AEdit) override;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  // Loading and storing must use the same reference column for the node, or a value would be
  // loaded by one kind's conversion and stored by another's.
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override;
  bool IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const override;
  void DoHotTrack(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) override;
  // Must come before the calls for a cell that carry no node, such as MeasuresTextLines; without
  // it they would answer for the focused node instead.
  void ServeCell(TkdTreeListNode* Node) override;
  bool MeasuresTextLines() const override;

  // The column a node's cell borrows (no node: the focused one); nullptr for none, for
  // the wrapper itself or for a column of another tree list.
  virtual TkdTreeListColumn* GetReferenceColumn(TkdTreeListNode* Node) const;
  // The node the column serves now: the one being drawn, else the focused node.
  TkdTreeListNode* ServedNode() const;

  // Column is a reference that the handler sets. The handler may be asked many times for the same
  // node, so it should answer quickly and give the same answer while the node does not change.
  TkdTLGetReferenceColumnEvent OnGetReferenceColumn;

 private:
  // Null when no cell is being served, which makes ServedNode fall back to the focused node. The
  // node is not owned, so the pointer is only good while that cell is handled. It is mutable so
  // that const methods can set it.
  mutable TkdTreeListNode* FServedNode = nullptr;
};

namespace klv::treelist {
// Whether a drop-down or spin column shows its editor buttons in a node's cell: by the
// style, only while the tree list shows editor buttons, in the focused row for sbDefault.
inline bool EditorButtonShown(const TCustomkdTreeList* TreeList, TkdShowButtonStyle Style,
                              const TkdTreeListNode* Node) {
  // The null test must stand before IsOptionExOn, which is called through TreeList. The option
  // also outranks sbAlways: with aoShowButtonAlways off, no style shows a button in a cell.
  if (Style == sbNone || !TreeList || !TreeList->IsOptionExOn(aoShowButtonAlways)) return false;
  // The test of Node is not redundant: when no node is focused, GetFocusedNode may be null, and a
  // null Node would then compare equal and show a button.
  return Style == sbAlways || (Node && Node == TreeList->GetFocusedNode());
}
// Whether a press on such a cell opens its editor at once.
inline bool EditorButtonClick(bool DisableEditor, TkdShowButtonStyle Style, bool WasFocused) {
  // Unlike EditorButtonShown, this does not ask for aoShowButtonAlways, so a press can open the
  // editor although no button was drawn.
  if (DisableEditor || Style == sbNone) return false;
  // With sbDefault the first press on a row finds WasFocused false and only a press on the already
  // focused row opens the editor; with sbAlways the first press is enough.
  return Style == sbAlways || WasFocused;
}

// One update of a column's tree list (none without one) around copying a column.
class TColumnUpdate {
 public:
  // The tree list is read once and kept, so EndUpdate goes to the list that got BeginUpdate even
  // if the column is moved to another one meanwhile. Column itself must not be null.
  explicit TColumnUpdate(TkdTreeListColumn* Column) : FTreeList(Column->GetTreeList()) {
    if (FTreeList) FTreeList->BeginUpdate();
  }
  // Runs on every way out of the scope, an exception from the copying included, so a BeginUpdate
  // is always matched.
  ~TColumnUpdate() {
    if (FTreeList) FTreeList->EndUpdate();
  }
  // A copy would call EndUpdate a second time for a single BeginUpdate, so copying is ruled out.
  TColumnUpdate(const TColumnUpdate&) = delete;
  TColumnUpdate& operator=(const TColumnUpdate&) = delete;

 private:
  TCustomkdTreeList* FTreeList;
};

// A column kind's Assign: a Source of the same kind is copied under one update of the
// tree list, first by the base class TBase, then by Copy (given Source as the kind); a
// Source of another kind is the base class's alone.
template <class TBase, class TKind, class TCopy>
void AssignColumn(TKind* Column, TPersistent* Source, TCopy Copy) {
  // The cast also accepts a class derived from TKind: a pick column given an MRU column copies the
  // pick settings. The other way round it yields null and the base class takes over, as it does
  // for a null Source.
  auto* S = dynamic_cast<TKind*>(Source);
  // The call is qualified with TBase to bypass the virtual call; a plain Assign would come back to
  // the kind's own override and recurse without end.
  if (!S) return Column->TBase::Assign(Source);
  // Declared before the first copy and destroyed after the last, so the tree list sees one change.
  // If the base class's Assign opens an update too, it nests inside this one.
  TColumnUpdate Update(Column);
  Column->TBase::Assign(Source);
  // Copy is given only the source, so the callable must capture the target column itself. It runs
  // after the base class, so its values stand where both write the same setting.
  Copy(S);
}
}  // namespace klv::treelist

// Registers the column kinds with the form loader. Done at start by any program that links
// this unit; a program that only reads its columns from a stored form calls it itself, so
// the unit is linked (calling it again is harmless).
void RegisterTreeListColumnKinds();
