// Popup list boxes and the pick editor. Included by kdEditor.h.
//
// The pick editor completes typed text to the first item that begins with it, steps
// through the items with the cursor keys, the wheel and (Revertable) a double-click,
// and drops down a list of the items; in DropDownListStyle the text can only be one of
// them.
#pragma once

#include "classlib/Strings.h"

// A borderless top-level list that never takes the focus: owner-drawn rows of the
// text height, the row under the pointer selected (hot tracking), framed by the popup
// border and shadow.
class TCustomkdPopupListBox : public TListBox {
  KLV_CLASS(TCustomkdPopupListBox, TListBox)
 public:
  explicit TCustomkdPopupListBox(TComponent* AOwner);

  bool GetHotTrack() const { return true; }
  TkdPopupBorder GetPopupBorder() const { return FPopupBorder; }
  void SetPopupBorder(TkdPopupBorder Value);
  bool GetShadow() const { return FShadow; }
  void SetShadow(bool Value);
  int32_t GetShadowSize() const { return FShadowSize; }
  // The height of the rows measured last ("Wg" in the list's font).
  int32_t GetMeasuredItemHeight() const { return FMeasuredItemHeight; }
  // The frame's width on each side (right and bottom with the shadow added).
  TRect FrameInsets() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void Dispatch(TMessage& Message) override;
  void MeasureItem(int32_t Index, int32_t& Height) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;

  TkdPopupBorder FPopupBorder = pbDefault;
  bool FShadow = false;
  int32_t FShadowSize = 2;
  int32_t FMeasuredItemHeight = 0;
};

// The list's own incremental search: characters typed within 2000 ms of each other
// build a prefix of at most 32 characters; the first item beginning with it is chosen.
class TCustomkdPopupPickListBox : public TCustomkdPopupListBox {
  KLV_CLASS(TCustomkdPopupPickListBox, TCustomkdPopupListBox)
 public:
  using TCustomkdPopupListBox::TCustomkdPopupListBox;
  const std::string& GetSearchText() const { return FSearchText; }

 protected:
  void KeyPress(char& Key) override;
  std::string FSearchText;
  DWORD FLastSearchTime = 0;
};

class TkdInplacePickEdit;

// The pick editor's list: a left-button release closes it, accepting inside the list.
class TkdPopupPickListBox : public TCustomkdPopupPickListBox {
  KLV_CLASS(TkdPopupPickListBox, TCustomkdPopupPickListBox)
 public:
  using TCustomkdPopupPickListBox::TCustomkdPopupPickListBox;
  TMouseEvent OnListMouseUp;

 protected:
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
};

class TkdInplacePickEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplacePickEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplacePickEdit(TComponent* AOwner);
  ~TkdInplacePickEdit() override;

  // Overrides, in slot order.
  void LoadValue(const Variant& Value) override;
  void SetActive(bool Value) override;
  void ApplyReadOnly(bool Value) override;
  bool IsTextEditable() override;
  bool CanRevert() override { return true; }
  void CloseUp(bool Accept) override;
  void Step(int32_t Delta, bool Wrap) override { StepItem(Delta, Wrap); }
  void DropDown() override;
  void SyncListToText(const std::string& Text) override;
  // New operations.
  virtual void ClearText();
  virtual void SetTextIfChanged(const std::string& Value);

  void StepItem(int32_t Delta, bool Wrap);
  // The first item equal to the text, ignoring case (-1 for none).
  int32_t GetItemIndex();
  // -1 clears a text equal to an item; 0..Count-1 sets that item's text.
  void SetItemIndex(int32_t Value);
  // The first item beginning with S, ignoring case (-1 for an empty S or none).
  int32_t FindItemByPrefix(const std::string& S);
  void ResetSearch();

  TStrings* GetItems() const;
  void SetItems(TStrings* Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool GetDropDownListStyle() const { return FDropDownListStyle; }
  void SetDropDownListStyle(bool Value);
  bool GetCanDeleteText() const { return FCanDeleteText; }
  void SetCanDeleteText(bool Value) { FCanDeleteText = Value; }
  bool GetRevertable() const { return FRevertable; }
  void SetRevertable(bool Value) { FRevertable = Value; }
  TkdPopupPickListBox* GetPopupList() const { return FPopupList; }
  bool GetSearchActive() const { return FSearchActive; }
  const std::string& GetSearchText() const { return FSearchText; }

  // The selection of the text (through the edit window).
  int32_t GetSelStart();
  int32_t GetSelLength();
  void SetSelection(int32_t Anchor, int32_t Caret);
  void SelectAllText();

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Dispatch(TMessage& Message) override;
  // Completes the text to the first item beginning with the search text; false leaves
  // the key to the edit field.
  bool CompleteText();
  void PrepareList();
  bool CanChangeValue() { return CanModify(); }

  bool FDropDownListStyle = false;
  bool FSearchActive = false;
  std::string FSearchText;
  int32_t FItemIndex = -1;
  std::unique_ptr<TStringList> FItems;
  bool FCanDeleteText = false;
  TkdPopupPickListBox* FPopupList = nullptr;  // owned as a component
  bool FRevertable = false;
  bool FSorted = false;
  int32_t FRefreshLock = 0;
  int32_t FSelAnchor = 0, FSelCaret = 0;
};
