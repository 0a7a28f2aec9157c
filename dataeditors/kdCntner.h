// kdCntner: the editor container (the base of controls that host in-place editors and
// answer their questions), the container hint window and the popup control of the
// drop-down editors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Controls.h"
#include "dataeditors/kdEdLib.h"
#include "dataeditors/kdEditor.h"

// Messages between a drop-down editor and its popup: the editor posts kdWM_DROPDOWN to
// itself to open the popup; the popup posts kdWM_CLOSEUP to its editor when it closes.
constexpr UINT kdWM_CLOSEUP = 32869, kdWM_DROPDOWN = 32870;

class TCustomkdContainer : public TCustomControl {
  KLV_CLASS(TCustomkdContainer, TCustomControl)
 public:
  explicit TCustomkdContainer(TComponent* AOwner);
  ~TCustomkdContainer() override;

  // Overridable operations, in slot order (editors call them).
  virtual bool CanEditModify();                                                           // 1
  virtual bool CanEditAcceptKey(char Key);                                                // 2
  virtual bool ReservedQuery3() { return true; }                                          // 3
  virtual std::unique_ptr<TkdEditStyle> CreateEditStyle(TkdInplaceEdit* Edit);            // 4
  virtual void WheelScroll(bool Up, int32_t LineCount);                                   // 5
  virtual TColor GetEditColor();                                                          // 6
  virtual TFont* GetEditFont();                                                           // 7
  virtual bool ReservedQuery8() { return false; }                                         // 8
  virtual bool ReservedQuery9() { return false; }                                         // 9
  virtual void EditKeyEvent(uint16_t& Key, TShiftState Shift);                            // 10
  virtual bool IsKeyCaptured() { return false; }                                          // 11
  virtual bool WantsClickTiming() { return false; }                                       // 12
  virtual bool ContainerOption() { return false; }                                        // 13
  virtual bool EditWantsTab() { return false; }                                           // 14
  virtual void NavigateRequest(bool Backwards) {}                                         // 15
  virtual void EditFocusChanged(TkdInplaceEdit* Edit, bool Focused) {}                    // 16
  virtual void BeginEditorInit() { FInitializingEditor = true; }                          // 17
  virtual void EndEditorInit() { FInitializingEditor = false; }                           // 18
  virtual TkdPopupBorder PopupBorderFor(TkdEditBorderStyle Border) { return pbFrame3D; }  // 19

  bool IsInitializingEditor() const { return FInitializingEditor; }
  // What an in-place editor hands to its container: keys it does not keep, the editor's
  // lost focus (FocusedWnd is where the focus went), a wheel turn.
  virtual void EditKeyDown(uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  virtual void EditKeyPress(char& Key) { KeyPress(Key); }
  virtual void EditKeyUp(uint16_t& Key, TShiftState Shift) { KeyUp(Key, Shift); }
  virtual void EditFocusLost(TkdInplaceEdit* Edit, HWND FocusedWnd) {}
  virtual void CancelModes() {}

  int32_t GetFlatScrollBarMode() const { return FFlatScrollBarMode; }
  void SetFlatScrollBarMode(int32_t Value);
  bool GetFlatScrollInfo(int32_t Bar, SCROLLINFO& Info);
  int32_t SetFlatScrollInfo(int32_t Bar, const SCROLLINFO& Info, bool Redraw);

 protected:
  void CreateWindowHandle(const TCreateParams& Params) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;

  int32_t FFlatScrollBarMode = 0;
  bool FInitializingEditor = false;
};

class TkdContainerHintWindow : public TCustomControl {
  KLV_CLASS(TkdContainerHintWindow, TCustomControl)
 public:
  explicit TkdContainerHintWindow(TComponent* AOwner);
  // Shows Text with Font at the screen point P, at most the screen width wide.
  void ShowHintText(const TPoint& P, const std::string& Text, TFont* Font);
  // The general form: at most MaxWidth wide (0 or less: the screen width), the font's
  // size taken when TakeSize is set.
  void ShowHint(const TPoint& P, int32_t MaxWidth, bool TakeSize, TFont* Font, const std::string& Text);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
};

class TkdInplacePopupControl : public TCustomControl {
  KLV_CLASS(TkdInplacePopupControl, TCustomControl)
 public:
  explicit TkdInplacePopupControl(TComponent* AOwner);

  // Overridable operations, in slot order.
  virtual void ClosePopup();
  virtual void ShowPopup();

  TkdInplaceEdit* GetOwnerEdit() const { return FOwnerEdit; }
  void SetOwnerEdit(TkdInplaceEdit* Value) { FOwnerEdit = Value; }
  bool GetIsPopup() const { return FIsPopup; }
  void SetIsPopup(bool Value) { FIsPopup = Value; }
  TkdPopupBorder GetPopupBorder() const { return FPopupBorder; }
  void SetPopupBorder(TkdPopupBorder Value);
  bool GetShadow() const { return FShadow; }
  void SetShadow(bool Value);
  int32_t GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(int32_t Value);
  bool GetDrawFrame() const { return FDrawFrame; }
  void SetDrawFrame(bool Value) { FDrawFrame = Value; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void BoundsChanged(bool Resized) override;

  TkdInplaceEdit* FOwnerEdit = nullptr;
  bool FIsPopup = false;
  TkdPopupBorder FPopupBorder = pbDefault;
  bool FShadow = false;
  int32_t FShadowSize = 2;
  bool FDrawFrame = true;
};
