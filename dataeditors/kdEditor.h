// kdEditor: the data editors. This header holds the framework: edit styles and style
// controllers, the view data an editor paints from, and TkdInplaceEdit, the base of every
// editor (in-place over a container's cell, or standalone on a form). The editors built
// on it are declared in the topic headers included at the end.
//
// Class-level operations. A container paints the cells of a column from view data with no
// editor window, so painting, measuring and layout are operations of the editor *class*:
// each editor class declares them as static members (CalcLayout, PaintViewData,
// DrawBorder, DrawContent, GetViewCursor, GetAutoHeight, GetFixedContentRect,
// NewViewData, IsInplaceClass), hiding its base's, and its metaclass (TkdInplaceEditMeta,
// made by KLV_CLASS_IMPL) turns them into the virtual operations of TkdEditClassOps. A
// view data remembers the class that made it, so a class-level operation that calls
// another one reaches the most derived version through ViewData->EditClass().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Controls.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "classlib/Variant.h"
#include "dataeditors/kdEdLib.h"

class TCustomkdContainer;
class TkdInplaceEdit;
class TkdEditStyle;
class TkdEditViewData;

// Rejected editor input.
KLV_EXCEPTION(EkdEditInvalidInput, Exception);

// The default validation text.
extern const char* const SkdEditInvalidInput;  // "Invalid input value. Use escape key to abandon changes"

// ---------------------------------------------------------------------------------------
// Styles.
enum TkdEditBorderStyle { xbsNone, xbsSingle, xbsThick, xbsFlat, xbs3D };
enum TkdEditButtonViewStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat };
enum TkdEditButtonTransparence { ebtNone, ebtInactive, ebtAlways, ebtHideInactive };
enum TkdEditEdge { edgLeft, edgTop, edgRight, edgBottom };
using TkdEditEdges = TSet<TkdEditEdge>;
inline const TkdEditEdges kdAllEdges{edgLeft, edgTop, edgRight, edgBottom};
// The style values (bits 0 to 6). They live in a scope of their own: the look-and-feel
// container style has values of the same names (svBorderColor ...) at namespace scope.
struct TkdEditStyleValueNames {
  enum TkdEditStyleValue {
    svBorderColor,
    svBorderStyle,
    svButtonStyle,
    svButtonTransparence,
    svEdges,
    svHotTrack,
    svShadow
  };
};
using TkdEditStyleValue = TkdEditStyleValueNames::TkdEditStyleValue;
using TkdEditStyleValues = TSet<TkdEditStyleValue>;

using TkdStyleChangedEvent = TDelegate<void(TObject* Sender, TObject* Link)>;

// A non-visual source of style settings; linked editors are not owned.
class TkdStyleController : public TComponent {
  KLV_CLASS(TkdStyleController, TComponent)
 public:
  explicit TkdStyleController(TComponent* AOwner);
  ~TkdStyleController() override;

  // Overridable operations, in slot order.
  virtual void AddLink(TkdInplaceEdit* Edit);
  virtual void RemoveLink(TkdInplaceEdit* Edit);
  virtual void NotifyLink(TkdInplaceEdit* Edit);
  virtual void RestoreDefaults() {}

  void BeginUpdate();
  void EndUpdate();
  void Loaded() override;
  // Every linked editor gets NotifyLink, in list order (nothing while updating or loading).
  void NotifyAll();
  bool IsUpdating() const { return FUpdateCount > 0; }
  int32_t LinkCount() const { return static_cast<int32_t>(FLinks.size()); }
  TkdInplaceEdit* Link(int32_t Index) const { return FLinks.at(static_cast<size_t>(Index)); }

  TkdStyleChangedEvent OnStyleChanged;

 protected:
  std::vector<TkdInplaceEdit*> FLinks;
  int32_t FUpdateCount = 0;
};

class TkdEditStyleController : public TkdStyleController {
  KLV_CLASS(TkdEditStyleController, TkdStyleController)
 public:
  explicit TkdEditStyleController(TComponent* AOwner);

  void NotifyLink(TkdInplaceEdit* Edit) override;
  void RestoreDefaults() override;
  void Assign(TPersistent* Source) override;

  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  TkdEditBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TkdEditBorderStyle Value);
  TkdEditButtonViewStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TkdEditButtonViewStyle Value);
  TkdEditButtonTransparence GetButtonTransparence() const { return FButtonTransparence; }
  void SetButtonTransparence(TkdEditButtonTransparence Value);
  TkdEditEdges GetEdges() const { return FEdges; }
  void SetEdges(TkdEditEdges Value);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  bool GetShadow() const { return FShadow; }
  void SetShadow(bool Value);

 private:
  TColor FBorderColor = clWindowFrame;
  TkdEditBorderStyle FBorderStyle = xbs3D;
  TkdEditButtonViewStyle FButtonStyle = btsDefault;
  TkdEditButtonTransparence FButtonTransparence = ebtNone;
  TkdEditEdges FEdges = kdAllEdges;
  bool FHotTrack = false;
  bool FShadow = false;
};

// The one default style controller of the program (never nullptr while the program runs).
TkdEditStyleController* DefaultEditStyleController();

// The look settings an editor paints from: each assigned locally or inherited from the
// editor's controller, else the default controller, else the built-in defaults.
class TkdEditStyle : public TPersistent, public TkdEditStyleValueNames {
  KLV_CLASS(TkdEditStyle, TPersistent)
 public:
  explicit TkdEditStyle(TkdInplaceEdit* AEdit);
  ~TkdEditStyle() override;

  // Overridable operations, in slot order.
  virtual void Changed();
  virtual TColor InheritedBorderColor() const;
  virtual TkdEditBorderStyle InheritedBorderStyle() const;
  virtual TkdEditButtonViewStyle InheritedButtonStyle() const;
  virtual TkdEditButtonTransparence InheritedButtonTransparence() const;
  virtual TkdEditEdges InheritedEdges() const;
  virtual bool InheritedHotTrack() const;
  virtual bool InheritedShadow() const;
  virtual TkdEditStyleController* DefaultController() const;
  virtual void RestoreDefaults();

  void Assign(TPersistent* Source) override;
  TkdInplaceEdit* GetEdit() const { return FEdit; }

  TkdEditStyleValues GetAssignedValues() const { return FAssignedValues; }
  void SetAssignedValues(TkdEditStyleValues Value);
  TColor GetBorderColor() const;
  void SetBorderColor(TColor Value);
  TkdEditBorderStyle GetBorderStyle() const;
  void SetBorderStyle(TkdEditBorderStyle Value);
  TkdEditButtonViewStyle GetButtonStyle() const;
  void SetButtonStyle(TkdEditButtonViewStyle Value);
  TkdEditButtonTransparence GetButtonTransparence() const;
  void SetButtonTransparence(TkdEditButtonTransparence Value);
  TkdEditEdges GetEdges() const;
  void SetEdges(TkdEditEdges Value);
  bool GetHotTrack() const;
  void SetHotTrack(bool Value);
  bool GetShadow() const;
  void SetShadow(bool Value);

 protected:
  // The controller values are inherited from (the editor's, else the default one).
  TkdEditStyleController* SourceController() const;

 private:
  TkdInplaceEdit* FEdit;
  TkdEditStyleValues FAssignedValues;
  TColor FBorderColor = clWindowFrame;
  TkdEditBorderStyle FBorderStyle = xbs3D;
  TkdEditButtonViewStyle FButtonStyle = btsDefault;
  TkdEditButtonTransparence FButtonTransparence = ebtNone;
  TkdEditEdges FEdges = kdAllEdges;
  bool FHotTrack = false;
  bool FShadow = false;
};

// ---------------------------------------------------------------------------------------
// View data and layout.
class TkdEditClassOps;

// What an editor looks like now; made for one paint, frame computation or cursor query.
class TkdEditViewData : public TObject {
  KLV_CLASS(TkdEditViewData, TObject)
 public:
  TkdEditViewData() = default;
  // The editor class whose class-level operations serve this view data.
  const TkdEditClassOps* EditClass() const { return FEditClass; }
  void SetEditClass(const TkdEditClassOps* Value) { FEditClass = Value; }

  bool Enabled = true, Focused = false, Selected = false;
  TColor BorderColor = clWindowFrame;
  TkdEditBorderStyle BorderStyle = xbs3D;
  TkdEditButtonViewStyle ButtonStyle = bts3D;
  bool ButtonTransparent = false;
  TkdEditEdges Edges = kdAllEdges;
  bool Shadow = false;
  bool Transparent = false;
  TRect ViewBounds{0, 0, 0, 0};
  TRect Offsets{0, 0, 0, 0};
  uint16_t DrawAlignment = 0;  // DrawTextInRect flags: single line
  HFONT Font = nullptr;
  HBRUSH Brush = nullptr;
  COLORREF BkColor = 0, TextColor = 0;
  TAlignment Alignment = taLeftJustify;
  bool IsEditClass = false;
  int32_t DataLength = 0;
  Variant Value;
  TCursor Cursor = crDefault;

 private:
  const TkdEditClassOps* FEditClass = nullptr;
};

struct TkdEditLayout {
  int32_t BorderWidth = 0;
  int32_t ShadowSize = 0;
  TRect OuterBounds{0, 0, 0, 0};
  TRect InnerRect{0, 0, 0, 0};
  bool Left = false, Top = false, Right = false, Bottom = false;
  TRect FrameRect{0, 0, 0, 0};
  TRect ShadowRect{0, 0, 0, 0};
};

// The class-level operations of an editor class (see the top of this file).
class TkdEditClassOps {
 public:
  virtual ~TkdEditClassOps() = default;
  virtual void CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& Layout) const = 0;
  virtual void PaintViewData(HDC DC, HRGN ClipRgn, TkdEditViewData* ViewData) const = 0;
  virtual void DrawBorder(HDC DC, const TkdEditLayout& Layout, TkdEditViewData* ViewData) const = 0;
  virtual bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) const = 0;
  virtual HCURSOR GetViewCursor(int32_t X, int32_t Y, TkdEditViewData* ViewData) const = 0;
  virtual int32_t GetAutoHeight(TkdEditViewData* ViewData) const = 0;
  virtual TRect GetFixedContentRect(TkdEditViewData* ViewData) const = 0;
  // A new view data of the class's view-data class, linked to this class.
  virtual std::unique_ptr<TkdEditViewData> NewViewData() const = 0;
  virtual bool IsInplaceClass() const = 0;
};

template <class T>
class TkdInplaceEditMeta : public klv::classlib::TMetaClassOf<T>, public TkdEditClassOps {
 public:
  using klv::classlib::TMetaClassOf<T>::TMetaClassOf;
  void CalcLayout(TkdEditViewData* VD, bool AutoSize, TkdEditLayout& L) const override {
    T::CalcLayout(VD, AutoSize, L);
  }
  void PaintViewData(HDC DC, HRGN Rgn, TkdEditViewData* VD) const override { T::PaintViewData(DC, Rgn, VD); }
  void DrawBorder(HDC DC, const TkdEditLayout& L, TkdEditViewData* VD) const override { T::DrawBorder(DC, L, VD); }
  bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* VD) const override {
    return T::DrawContent(DC, R, PaintCopy, VD);
  }
  HCURSOR GetViewCursor(int32_t X, int32_t Y, TkdEditViewData* VD) const override { return T::GetViewCursor(X, Y, VD); }
  int32_t GetAutoHeight(TkdEditViewData* VD) const override { return T::GetAutoHeight(VD); }
  TRect GetFixedContentRect(TkdEditViewData* VD) const override { return T::GetFixedContentRect(VD); }
  std::unique_ptr<TkdEditViewData> NewViewData() const override {
    auto VD = T::NewViewData();
    VD->SetEditClass(this);
    return VD;
  }
  bool IsInplaceClass() const override { return T::IsInplaceClass(); }
};

// The class-level operations of an editor class reference (nullptr for other classes).
const TkdEditClassOps* EditClassOps(TClass Class);

// ---------------------------------------------------------------------------------------
// The editor base.

// Stored-values bits: which properties were set locally.
constexpr uint16_t kdsvAlignment = 0x0001, kdsvMaxLength = 0x0002, kdsvEditMask = 0x0004, kdsvValueType = 0x0008,
                   kdsvMaxValue = 0x0010, kdsvMinValue = 0x0020, kdsvReadOnly = 0x0040, kdsvDisplayFormat = 0x0100;

using TkdEditValidateEvent = TDelegate<void(TObject* Sender, std::string& ErrorText, bool& Accept)>;

class TkdInplaceEdit : public TCustomControl {
  KLV_CLASS(TkdInplaceEdit, TCustomControl)
 public:
  template <class T>
  using TMetaOf = TkdInplaceEditMeta<T>;

  explicit TkdInplaceEdit(TComponent* AOwner);
  ~TkdInplaceEdit() override;

  // The class-level operations of this object's class.
  const TkdEditClassOps& EditClass() const;

  // Overridable operations, in slot order.
  virtual void LoadValue(const Variant& Value);                             // 1
  virtual void RefreshDataBinding();                                        // 2
  virtual Variant GetDisplayValue(bool PaintCopy);                          // 3
  virtual Variant GetEditValue();                                           // 4
  virtual void LoadFromDataBinding();                                       // 5
  virtual bool RequestFocus();                                              // 6
  virtual void FullRefresh();                                               // 7
  virtual void PostToDataBinding();                                         // 8
  virtual void ReservedHook() {}                                            // 9
  virtual bool IsValidChar(char Key);                                       // 10
  virtual void Change();                                                    // 11
  virtual TObject* CreateDataBinding() { return nullptr; }                  // 12
  virtual std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy);  // 13
  virtual void UpdateFocusState();                                          // 14
  virtual bool CanModify();                                                 // 15
  virtual bool IsCloseSuppressed() { return FCloseSuppression; }            // 16
  virtual std::unique_ptr<TkdEditStyle> CreateStyleOfClass();               // 17
  virtual bool GetModified() const { return FModified; }                    // 18
  virtual bool IsTextChangingKey(uint16_t Key, TShiftState Shift);          // 19
  virtual bool IsCtrlDown();                                                // 20
  virtual bool IsNonEditClass() { return !IsEditClass(); }                  // 21
  virtual bool KeepsWheel() { return false; }                               // 22
  virtual bool KeepsTab() { return false; }                                 // 23
  virtual void NavigateContainer(bool Backwards);                           // 24
  virtual void RevertValue();                                               // 25
  virtual void SetActive(bool Value);                                       // 26
  virtual void ApplyAlignment(TAlignment Value);                            // 27
  virtual void ApplyReadOnly(bool Value);                                   // 28
  virtual void SetModified(bool Value) { FModified = Value; }               // 29
  virtual void SetMouseInside(bool Value);                                  // 30
  virtual void StyleChanged();                                              // 31
  virtual void AfterShow() {}                                               // 32
  virtual bool IsTextEditable() { return !GetReadOnly(); }                  // 33
  virtual TAlignment DefaultAlignment() { return taLeftJustify; }           // 34
  virtual bool DefaultReadOnly() { return false; }                          // 35
  virtual bool BoundReadOnly() { return false; }                            // 36
  virtual void DoF2() {}                                                    // 37
  virtual void DoFocusLost(HWND FocusedWnd);                                // 38
  virtual std::string GetDisplayText() { return GetText(); }                // 39
  virtual void HideEditor();                                                // 40
  virtual bool IsEditClass() { return false; }                              // 41
  virtual bool ValidatesOnEnter() { return false; }                         // 42
  virtual bool IsFocused() { return Focused(); }                            // 43
  virtual bool RepaintsOnActivation();                                      // 44
  virtual bool IsHot();                                                     // 45
  virtual bool ContainerOption();                                           // 46
  virtual bool CanRevert() { return IsEditClass(); }                        // 47
  virtual bool HasEditWindow() { return IsEditClass(); }                    // 48
  virtual void ContainerMouseDown(int32_t X, int32_t Y) {}                  // 49
  virtual void ContainerClick() {}                                          // 50
  virtual void RestoreDefaults();                                           // 51
  virtual void SelectAfterShow() {}                                         // 52
  virtual void SetTextByUser(const std::string& Value);                     // 53
  virtual void ShowEditor();                                                // 54
  virtual void ValidateEdit();                                              // 55

  // Class-level operations (56-64; see the top of this file).
  static void CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& Layout);
  static void PaintViewData(HDC DC, HRGN ClipRgn, TkdEditViewData* ViewData);
  static void DrawBorder(HDC DC, const TkdEditLayout& Layout, TkdEditViewData* ViewData);
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);
  static HCURSOR GetViewCursor(int32_t X, int32_t Y, TkdEditViewData* ViewData);
  static int32_t GetAutoHeight(TkdEditViewData* ViewData);
  static TRect GetFixedContentRect(TkdEditViewData* ViewData) { return TRect{0, 0, 0, 0}; }
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdEditViewData>(); }
  static bool IsInplaceClass() { return true; }
  bool IsInplace() const { return EditClass().IsInplaceClass(); }

  // Used by containers.
  void ShowEditorAt(const TRect& R);
  void LockImmediatePopup() { ++FImmediatePopupLock; }
  void UnlockImmediatePopup() { --FImmediatePopupLock; }
  void SetTextOffsets(const TRect& Value);
  TRect GetTextOffsets() const { return FTextOffsets; }
  void LockValidation() { ++FValidationLock; }
  void UnlockValidation() { --FValidationLock; }

  // The container an in-place editor belongs to (nullptr for standalone editors).
  TCustomkdContainer* GetContainer() const { return FContainer; }
  void SetContainer(TCustomkdContainer* Value) { FContainer = Value; }

  // Properties.
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // The effective read-only state.
  bool GetReadOnly() const;
  void SetReadOnly(bool Value);
  TkdEditStyle* GetStyle() const { return FStyle.get(); }
  void SetStyle(TkdEditStyle* Value);
  TkdEditStyleController* GetStyleController() const { return FStyleController; }
  void SetStyleController(TkdEditStyleController* Value);
  uint16_t GetStoredValues() const { return FStoredValues; }
  void SetStoredValues(uint16_t Value) { FStoredValues = Value; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool GetActive() const { return FActive; }
  bool GetMouseInside() const { return FMouseInside; }
  bool GetInplaceVisible() const { return FInplaceVisible; }
  uint32_t GetClickTime() const { return FClickTime; }
  void SetClickTime(uint32_t Value) { FClickTime = Value; }
  void SetCloseSuppression(bool Value) { FCloseSuppression = Value; }

  // The window-description properties "StoredValues" and "Height" (forms are built in
  // code, so these are explicit): Stores... says whether it is written, Write... gives
  // the value to write, Read... takes a read value.
  bool StoresStoredValuesProperty() const { return FStoredValues != 0; }
  int32_t WriteStoredValuesProperty() const { return FStoredValues & 0xFF; }
  void ReadStoredValuesProperty(int32_t Value);
  bool StoresHeightProperty() const;
  int32_t WriteHeightProperty() const { return GetHeight(); }
  void ReadHeightProperty(int32_t Value) { SetHeight(Value); }

  // Frame and region update (on size, font and style changes).
  void UpdateFrameAndRegion();

  TNotifyEvent OnChange, OnMouseEnter, OnMouseLeave;
  TkdEditValidateEvent OnValidate;

 protected:
  // Standalone classes call it from their constructor (a constructor cannot ask which
  // class it is building): 121 x 21, a tab stop, a style of the style class.
  void InitStandalone();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  void PaintWindow(HDC DC) override;
  void BoundsChanged(bool Resized) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  LRESULT DialogCode() override;
  // The text-changing rule: true when Key is consumed.
  bool ConsumesTextChangingKey(uint16_t& Key, TShiftState Shift);
  void PaintNonClient();
  // With hot tracking or button transparence, the frame follows the mouse and the focus.
  void HotTrackRefresh();

  TCustomkdContainer* FContainer = nullptr;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FReadOnly = false;
  std::unique_ptr<TkdEditStyle> FStyle;
  TkdEditStyleController* FStyleController = nullptr;
  uint16_t FStoredValues = 0;
  bool FModified = false;
  std::string FPrevText;
  bool FPrevModified = false;
  int32_t FValidationLock = 0;
  int32_t FImmediatePopupLock = 0;
  bool FActive = false;
  bool FMouseInside = false;
  bool FInplaceVisible = false;
  TRect FTextOffsets{0, 0, 0, 0};
  uint32_t FClickTime = 0;
  bool FTransparent = false;
  bool FCloseSuppression = false;
  TObject* FDataBinding = nullptr;
  bool FUpdatingFrame = false;
};

// The editors built on the framework (each topic header holds its classes).
#include "dataeditors/kdEditor_Text.h"
#include "dataeditors/kdEditor_Mask.h"
#include "dataeditors/kdEditor_Memo.h"
#include "dataeditors/kdEditor_DropDown.h"
#include "dataeditors/kdEditor_Button.h"
#include "dataeditors/kdEditor_Pick.h"
#include "dataeditors/kdEditor_Spin.h"
#include "dataeditors/kdEditor_Standalone.h"
