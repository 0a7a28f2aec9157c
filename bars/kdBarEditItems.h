// Window items: a text field in a toolbar or menu. TkdBarWindowItem holds the text and
// its events, TkdBarEdit is a text box, TCustomkdBarCombo a text box with a drop-down
// window the application supplies, TkdBarCustomCombo / TkdBarCombo a combo box with a
// list of strings in the bars' own drop-down list. Their views host a real "Edit" control
// (the platform's text field) in the bar window only while the user edits; otherwise the
// painter draws the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bars/kdBarItems.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarViews.h"
#include "classlib/ShortCuts.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"

class TkdBarWinControl;
class TkdBarDropDownListBox;

class TkdBarWindowItem : public TkdBarItem {
  KLV_CLASS(TkdBarWindowItem, TkdBarItem)
 public:
  explicit TkdBarWindowItem(TComponent* AOwner);

  bool CanClick() const override { return false; }
  bool HasViewWindows() const override { return true; }

  const std::string& GetText() const { return FText; }
  // On a change: stores it, updates the views, raises OnChange (not while loading).
  virtual void SetText(const std::string& Value);
  // The text in the field being edited, else Text; setting it puts it into that field
  // without committing (no OnChange), or sets Text when nobody edits.
  std::string GetCurText() const;
  void SetCurText(const std::string& Value);
  // The link whose view is editing now (none).
  TkdBarItemLink* GetFocusedItemLink() const;
  // Starts editing in the first view of the item (only one whose bar window is visible
  // with OnlyVisible): a toolbar enters keyboard mode with it selected, a menu selects it.
  virtual void SetFocus(bool OnlyVisible = false);

  virtual void Change();
  virtual void CurChange();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);

  TNotifyEvent OnChange;
  TNotifyEvent OnCurChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

 protected:
  // The view that edits now (none).
  TkdBarWinControl* EditingView() const;
  std::string FText;
  bool FHideEditor = false;
};

class TkdBarEdit : public TkdBarWindowItem {
  KLV_CLASS(TkdBarEdit, TkdBarWindowItem)
 public:
  explicit TkdBarEdit(TComponent* AOwner);

  int32_t GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value > 0 ? Value : 0; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  int32_t GetWidth() const { return FWidth; }
  // Below 20 becomes 20; the views whose links keep the item's width re-layout.
  void SetWidth(int32_t Value);
  int32_t GetItemWidth() const override { return FWidth; }
  bool CanAccelerate(const TkdBarItemLink* Link) const override;
  // Whether the view being edited is a combo view with its list open.
  bool GetDroppedDown() const;
  virtual void WidthChanged();

 private:
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FShowCaption = false;
  int32_t FWidth = 100;
};

using TkdBarCheckKeyForDropDownWindowEvent =
    TDelegate<void(TkdBarItem* Sender, uint16_t Key, TShiftState Shift, bool& Accept)>;
using TkdBarGetDropDownWindowEvent = TDelegate<void(TkdBarItem* Sender, HWND& Window)>;

class TCustomkdBarCombo : public TkdBarEdit {
  KLV_CLASS(TCustomkdBarCombo, TkdBarEdit)
 public:
  explicit TCustomkdBarCombo(TComponent* AOwner);

  // False: the text cannot be typed and the whole field opens the drop-down.
  bool GetShowEditor() const { return !FHideEditor; }
  void SetShowEditor(bool Value);
  // Opens or closes the list of the view being edited (nothing when nobody edits).
  void SetDroppedDown(bool Value);

  // Whether a key typed in the field goes to the open drop-down window.
  virtual bool CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift);
  virtual HWND GetDropDownWindow();
  virtual void PrepareDropDownWindow() {}
  // Shows the drop-down window at the screen point (X, Y) below or beside the item.
  virtual void DropDown(int32_t X, int32_t Y);
  virtual void AfterDropDown() {}
  virtual void CloseUp();

  // Where a drop-down window of Size goes for an item of ItemSize whose window opens at
  // (X, Y): kept on the work area; beside the item (menus, vertical toolbars) or below it.
  static POINT AdjustDropDownPosition(POINT At, SIZE Size, SIZE ItemSize, const RECT& WorkArea, bool Beside);

  TkdBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;
  TkdBarGetDropDownWindowEvent OnGetDropDownWindow;
};

class TkdBarCustomCombo : public TCustomkdBarCombo {
  KLV_CLASS(TkdBarCustomCombo, TCustomkdBarCombo)
 public:
  explicit TkdBarCustomCombo(TComponent* AOwner);
  ~TkdBarCustomCombo() override;

  int32_t GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = Value > 0 ? Value : 1; }
  int32_t GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int32_t Value) { FDropDownWidth = Value > 0 ? Value : 0; }
  int32_t GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value) { FItemHeight = Value > 0 ? Value : 0; }
  TStrings* GetItems() const { return FItems.get(); }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  int32_t GetItemIndex() const { return FItemIndex; }
  // Only on a change: an index outside the items becomes -1 and the text that item's
  // string; OnChange is raised even when the text stays the same.
  void SetItemIndex(int32_t Value);
  // The edited view's current index, else ItemIndex.
  int32_t GetCurItemIndex() const;
  // Selects the item whose string is the text (-1 when there is none), then sets it.
  void SetText(const std::string& Value) override;
  // The row for a typed text (without regard to case): the first item beginning with the
  // whole text, else the first with the longest common beginning, else -1.
  int32_t FindItem(const std::string& Text) const;

  bool CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) override;
  HWND GetDropDownWindow() override;
  void PrepareDropDownWindow() override;
  void DropDown(int32_t X, int32_t Y) override;
  void AfterDropDown() override;
  void CloseUp() override;
  void CurChange() override;

  // The list's width: DropDownWidth, else the field's, widened to the widest row.
  virtual int32_t CalcDropDownWidth();
  virtual void MeasureItem(int32_t Index, int32_t& Height);
  virtual void DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField);
  virtual int32_t GetItemWidth(int32_t Index);
  TkdBarDropDownListBox* GetListBox() const { return FListBox; }
  // Brings the open list in step with the field (see FindItem).
  void SyncList();

  TDelegate<void(TkdBarItem* Sender, int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC)> OnDrawItem;
  TDelegate<void(TkdBarItem* Sender, int32_t Index, int32_t& Height)> OnMeasureItem;

 private:
  void ItemsChanged(TObject* Sender);
  std::unique_ptr<TStringList> FItems;
  TkdBarDropDownListBox* FListBox = nullptr;  // owned as a component
  int32_t FDropDownCount = 8;
  int32_t FDropDownWidth = 0;
  int32_t FItemHeight = 0;
  bool FSorted = false;
  int32_t FItemIndex = -1;
};

class TkdBarCombo : public TkdBarCustomCombo {
  KLV_CLASS(TkdBarCombo, TkdBarCustomCombo)
 public:
  using TkdBarCustomCombo::TkdBarCustomCombo;
};

// ---- Views

// A view that hosts a window while the user edits in it.
class TkdBarWinControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarWinControl, TkdBarItemControl)
 public:
  TkdBarWinControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);
  ~TkdBarWinControl() override;

  TkdBarWindowItem* WindowItem() const;
  HWND GetWindow() const { return FWindow; }
  bool IsEditing() const { return FEditing; }
  const RECT& GetEditRect() const { return FEditRect; }
  void SetEditRect(const RECT& R);

  void Press(bool ByMouse) override;
  // A field is not clicked: shortcuts and releases over it do nothing.
  void Click() override {}
  // The press started the edit (and may have toggled a drop-down): pressing again on the
  // release would undo it.
  void ReleaseClick() override {}
  void Deactivate() override;
  bool ChildNotify(HWND Child, uint16_t Code) override;
  // The whole text of the field ("" without a window).
  std::string GetEditText() const;
  virtual void SetEditText(const std::string& Text);
  virtual void SetEditing(bool Value);

 protected:
  // Makes the hosted window (none in the base) and takes over its messages.
  virtual void CreateWindowHandle();
  void DestroyWindowHandle();
  // The hosted window's messages; Handled: not passed to the window.
  virtual LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled);
  LRESULT CallOld(UINT Msg, WPARAM WParam, LPARAM LParam);
  void DropPendingChars();
  // Alt, F10 and Alt combinations typed in the field go to the bars' keyboard hook (the
  // main menu); True when the key is done with.
  bool HandleMenuKey(UINT Msg, uint16_t Key, LPARAM LParam, TShiftState Shift);
  static LRESULT HostProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

  HWND FWindow = nullptr;
  WNDPROC FOldProc = nullptr;
  bool FEditing = false;
  bool FSettingText = false;
  bool FCancelled = false;
  int32_t FAltPresses = 0;
  HWND FPrevFocus = nullptr;
  RECT FEditRect{0, 0, 0, 0};
};

class TkdBarEditControl : public TkdBarWinControl {
  KLV_CLASS(TkdBarEditControl, TkdBarWinControl)
 public:
  using TkdBarWinControl::TkdBarWinControl;
  TkdBarEdit* Edit() const;

  bool IsCaptionShown() const;
  int32_t GetCaptionWidth() const;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetClientMinWidth() override { return GetCaptionWidth() + 20; }
  bool IsHot() const override;
  void WidthChanged() override { Realign(); }
  void SetEditing(bool Value) override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
  // The field's text (a combo's current item) in the colours set on the DC.
  virtual void DrawValue(HDC DC, const RECT& R) const;

 protected:
  void CreateWindowHandle() override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;
  // Commits the field on Enter or Tab; False when the key is then swallowed.
  virtual bool CommitOnKey(uint16_t Key);
  // The window and view as the painter reads them.
  void DescribeView(HDC DC, int32_t PaintType, TkdBarPaintWindow& W, TkdBarPaintView& V);
  // The field part of R after the caption; paints the frame and (unless editing) the text.
  RECT PaintField(HDC DC, const RECT& R, int32_t PaintType, int32_t ButtonRoom, bool DrawWhileEditing);
};

class TCustomkdBarComboControl : public TkdBarEditControl {
  KLV_CLASS(TCustomkdBarComboControl, TkdBarEditControl)
 public:
  using TkdBarEditControl::TkdBarEditControl;
  TCustomkdBarCombo* Combo() const;

  bool GetDroppedDown() const { return FDroppedDown; }
  virtual void SetDroppedDown(bool Value);
  const RECT& GetDropButtonRect() const { return FDropButtonRect; }
  void Press(bool ByMouse) override;
  void Deactivate() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

 protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;

  RECT FDropButtonRect{0, 0, 0, 0};
  bool FDroppedDown = false;
  bool FDroppedAtPress = false;
};

class TkdBarComboControl : public TCustomkdBarComboControl {
  KLV_CLASS(TkdBarComboControl, TCustomkdBarComboControl)
 public:
  using TCustomkdBarComboControl::TCustomkdBarComboControl;
  TkdBarCustomCombo* CustomCombo() const;

  int32_t GetCurItemIndex() const { return FCurItemIndex; }
  void SetCurItemIndex(int32_t Value, bool ShowText);
  // The previous (-1) or next (+1) item shown in the field.
  void StepCurItem(int32_t Delta);
  void SetEditing(bool Value) override;

 protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;
  bool CommitOnKey(uint16_t Key) override;

 public:
  void DrawValue(HDC DC, const RECT& R) const override;

 private:
  int32_t FCurItemIndex = -1;
};
