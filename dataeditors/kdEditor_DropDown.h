// The drop-down editor base: buttons in the frame and a popup window. Included by
// kdEditor.h.
//
// A button press or the after-show step asks for the popup by posting
// KDM_DROPDOWN to the editor itself (so that the popup opens after the mouse handler
// returned); a popup reports its closing with KDM_CLOSEUP. Alt+Up, Alt+Down and F4
// toggle the popup, Enter closes it accepting, Escape without; while it is open keys go
// to it (or, for searchable lists, to the text, the list following the text).
#pragma once

// Posted by a popup when it closes (clears the popup-open state).
constexpr UINT KDM_CLOSEUP = 32869;
// Posted by the editor to itself to open the popup.
constexpr UINT KDM_DROPDOWN = 32870;

constexpr int32_t kdMaxEditButtons = 8;

// One button of the view data: kind 0 ellipsis, 1 down arrow, 2 glyph.
struct TkdEditButtonViewInfo {
  TBitmap* Glyph = nullptr;
  int32_t Index = 0;
  int32_t Kind = 1;
  bool LeftAligned = false;
  int32_t Width = 0;
};

class TkdDropDownEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdDropDownEditViewData, TkdTextEditViewData)
 public:
  TkdDropDownEditViewData() = default;
  TkdEditButtonViewInfo Buttons[kdMaxEditButtons];
  int32_t ButtonCount = 0;
  bool ButtonsHidden = false;
  int32_t HotButton = -1;
  int32_t PressedButton = -1;
  // The buttons fill the whole inner width (button editors with vsButtonOnly).
  bool ButtonOnly = false;
};

using TkdDropDownEditCloseUp = TDelegate<void(TObject* Sender, std::string& Value, bool& Accept)>;

class TkdInplaceDropDownEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceDropDownEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceDropDownEdit(TComponent* AOwner);
  ~TkdInplaceDropDownEdit() override;

  // Overridable operations added, in slot order.
  virtual void PlacePopup(TWinControl* Popup, bool Widen);                                            // 1
  virtual void CloseUp(bool Accept) {}                                                                // 2
  virtual void PressButton(bool NoCapture, int32_t Index);                                            // 3
  virtual void ButtonClick(int32_t VisibleIndex) {}                                                   // 4
  virtual void DoCloseUp(std::string& Value, bool& Accept);                                           // 5
  virtual bool DropDownKey(uint16_t& Key, TShiftState Shift);                                         // 6
  virtual void Step(int32_t Delta, bool Wrap) {}                                                      // 7
  virtual void DropDown() {}                                                                          // 8
  virtual void DoDropDown();                                                                          // 9
  virtual void SyncListToText(const std::string& Text) {}                                             // 10
  virtual void ButtonsToViewData(TkdDropDownEditViewData* ViewData);                                  // 11
  static int32_t DefaultButtonWidth(TkdEditViewData* ViewData, const TkdEditButtonViewInfo& Button);  // 12

  // Overrides of the editor base.
  void AfterShow() override;
  bool IsFocused() override;
  void HideEditor() override;
  void ShowEditor() override;
  void ContainerMouseDown(int32_t X, int32_t Y) override;
  void ContainerClick() override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  void SetMouseInside(bool Value) override;
  bool KeepsWheel() override { return true; }
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdDropDownEditViewData>(); }
  static void CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& Layout);
  static void DrawBorder(HDC DC, const TkdEditLayout& Layout, TkdEditViewData* ViewData);
  // One button face in R (also the spin editor's halves; Kind 1 down, 3 up).
  static void DrawButton(HDC DC, TRect R, TkdEditViewData* ViewData, const TkdEditButtonViewInfo& Button, bool Hot,
                         bool Pressed);
  // The rectangles of the buttons (window coordinates) for a layout.
  static void ButtonRects(const TkdEditLayout& Layout, TkdDropDownEditViewData* ViewData, TRect* Rects);

  // The mouse-release handler a descendant binds to its popup list: a left release
  // closes the popup, accepting inside the popup's client area.
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void RefocusEditor();
  // Asks for the popup open or closed (opening is posted).
  void SetPopupOpenRequest(bool Open);
  // The popup is open: it exists, shows and has the focus or takes the keys.
  bool IsPopupOpen() const;
  // The popup window exists and shows (whatever holds the keys).
  bool PopupShowing() const;
  TWinControl* GetActivePopup() const { return FPopup; }
  void SetActivePopup(TWinControl* Value) { FPopup = Value; }
  bool GetPopupOpenFlag() const { return FPopupOpen; }
  int32_t GetHotButton() const { return FHotButton; }
  int32_t GetPressedButton() const { return FPressedButton; }
  // The popup border in effect (pbDefault resolved).
  TkdPopupBorder EffectivePopupBorder();

  TBitmap* GetButtonGlyph();
  void SetButtonGlyph(TBitmap* Value);
  int32_t GetDropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int32_t Value) { FDropDownRows = Value; }
  int32_t GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int32_t Value) { FDropDownWidth = Value; }
  bool GetImmediateDropDown() const { return FImmediateDropDown; }
  void SetImmediateDropDown(bool Value) { FImmediateDropDown = Value; }
  bool GetImmediatePopup() const { return FImmediatePopup; }
  void SetImmediatePopup(bool Value) { FImmediatePopup = Value; }
  TAlignment GetPopupAlignment() const { return FPopupAlignment; }
  void SetPopupAlignment(TAlignment Value) { FPopupAlignment = Value; }
  TkdPopupBorder GetPopupBorder() const { return FPopupBorder; }
  void SetPopupBorder(TkdPopupBorder Value) { FPopupBorder = Value; }

  TNotifyEvent OnDropDown;
  TkdDropDownEditCloseUp OnCloseUp;
  // Set by a container; runs before OnDropDown.
  TNotifyEvent DropDownHook;

 protected:
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  LRESULT DialogCode() override;
  void DoExit() override;
  // The button under a window point (-1 for none).
  int32_t ButtonAt(const TPoint& WindowPoint);
  void SetHotButton(int32_t Value);
  void ReleaseButton();
  void RepaintFrame();
  // The popup's window or one of its children.
  bool IsPopupWindow(HWND Wnd) const;

  TWinControl* FPopup = nullptr;
  bool FPopupOpen = false;
  int32_t FHotButton = -1;
  int32_t FPressedButton = -1;
  bool FKeyRouting = true;
  bool FSearchStyle = false;
  bool FClickOpens = false;
  // Set while the popup closes because the focus went elsewhere: it is not taken back.
  bool FLosingFocus = false;
  std::unique_ptr<TBitmap> FButtonGlyph;
  int32_t FDropDownRows = 7;
  int32_t FDropDownWidth = 0;
  bool FImmediateDropDown = true;
  bool FImmediatePopup = false;
  TAlignment FPopupAlignment = taLeftJustify;
  TkdPopupBorder FPopupBorder = pbDefault;
};
