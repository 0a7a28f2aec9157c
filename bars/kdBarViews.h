// Item views: one per shown link in a bar or menu window, made through the item-kind
// registry. A view is not a window; it paints and takes input inside its window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bars/kdBarTypes.h"
#include "classlib/Object.h"
#include "classlib/Scopes.h"
#include "platform/win32_types.h"

class TkdBarItemControl;
class TCustomImageList;
class TBitmap;
struct TkdBarPaintView;

// The class-level constructor of the view family.
class TkdBarItemControlClassOps {
 public:
  virtual ~TkdBarItemControlClassOps() = default;
  virtual TkdBarItemControl* CreateView(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink) const = 0;
};

template <class T>
class TkdBarItemControlMeta : public klv::classlib::TMetaClassOf<T>, public TkdBarItemControlClassOps {
 public:
  using klv::classlib::TMetaClassOf<T>::TMetaClassOf;
  TkdBarItemControl* CreateView(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink) const override {
    if constexpr (std::is_abstract_v<T>)
      klv::classlib::RaiseCannotCreate(this);
    else
      return new T(AParent, AItemLink);
  }
};

// The width of a text in the bar window's font.
int32_t BarTextWidth(TCustomkdBarControl* Window, std::string_view Text);

// The view constructor of a view class (nullptr for another class).
const TkdBarItemControlClassOps* ItemControlClassOps(TClass AClass);

class TkdBarItemControl : public TObject {
  KLV_CLASS(TkdBarItemControl, TObject)
 public:
  template <class T>
  using TMetaOf = TkdBarItemControlMeta<T>;

  TkdBarItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);
  ~TkdBarItemControl() override;
  TkdBarItemControl(const TkdBarItemControl&) = delete;
  TkdBarItemControl& operator=(const TkdBarItemControl&) = delete;

  TCustomkdBarControl* Parent() const { return FParent; }
  TkdBarItemLink* ItemLink() const { return FItemLink; }
  TkdBarItem* Item() const;
  TkdBarManager* GetBarManager() const;

  // Where the open popup Popup (dropped from this view) touches it: the segment in the
  // coordinates of the parent window's client area, and which side the popup lies on.
  void DescribePopupJoint(TkdBarPaintView& V, TCustomkdBarControl* Popup) const;

  // Notifications from the item and the link.
  virtual void CaptionChanged();
  virtual void GlyphChanged() { Repaint(); }
  virtual void EnabledChanged();
  virtual void ShortCutChanged() {}
  virtual void BeginGroupChanged() { Realign(); }
  virtual void VisibleChanged() { Realign(); }
  virtual void WidthChanged() { Realign(); }
  virtual void ExecutingChanged() {
    if (!FExecuting) Repaint();
  }
  // Repaints the view's rectangle in its window.
  virtual void Repaint();
  // The window re-lays out its views.
  virtual void Realign();

  // ---- Input
  // Whether the keyboard can select the view.
  virtual bool CanSelect() const;
  virtual bool CanSelectByKey() const { return CanSelect(); }
  virtual bool CanClick() const { return true; }
  virtual bool IsSameManager() const;
  virtual bool ClosesMenusOnClick() const { return true; }
  // A held view becomes the window's pressed view until the release.
  virtual bool IsHeldOnPress() const { return false; }
  virtual void Press(bool ByMouse) {}
  virtual void Click();
  // Press, then (when the view is still shown) Click; only when enabled.
  void ControlClick(bool ByMouse);
  // The release of a click whose press the view took: clicks it by mouse.
  virtual void ReleaseClick() { ControlClick(true); }
  virtual void Activate() { FActive = true; }
  virtual void Deactivate() { FActive = false; }
  // Deactivates without the delay a view of a menu may take (its sub-menu closes now).
  virtual void DeactivateNow() { Deactivate(); }
  bool IsActive() const { return FActive; }
  virtual bool WantsKey(uint16_t Key) const { return false; }
  virtual void KeyDown(uint16_t Key) {}
  virtual bool IsExpandable() const { return false; }
  // A notification (WM_COMMAND code) of a window the view hosts; False: not the view's.
  virtual bool ChildNotify(HWND Child, uint16_t Code) { return false; }
  virtual void DefaultAction() {}

  // ---- State
  virtual bool IsHot() const { return IsSelected() && (GetEnabled() || !FSelectedByMouse); }
  bool IsSelected() const;
  bool IsPressedUnderCursor() const;
  bool IsExecuting() const { return FExecuting; }
  void SetExecuting(bool Value);
  void SetSelectedByMouse(bool Value) { FSelectedByMouse = Value; }
  bool SelectedByMouse() const { return FSelectedByMouse; }

  // ---- What it shows
  virtual std::string GetCaption() const;
  virtual bool GetEnabled() const;
  virtual TBitmap* GetGlyph() const;
  virtual int32_t GetImageIndex() const;
  virtual TCustomImageList* GetImages() const;
  virtual std::string GetHint() const;
  virtual bool HasHint() const;
  // The key that runs the command the view shows (0 without one).
  virtual TkdShortCut GetShortCut() const;
  bool HasGlyph() const;
  virtual TkdBarItemAlign GetAlign() const;

  // ---- Sizes (width and height in the window's coordinates)
  virtual int32_t GetWidth() { return 0; }
  virtual int32_t GetHeight() { return 0; }
  virtual int32_t GetClientMinWidth() { return 1; }
  virtual int32_t GetClientMinHeight() { return 1; }
  int32_t GetRealWidth();
  int32_t GetRealHeight();

  // Paint type: 0 toolbar, 1 menu, 2 rotated on a vertical toolbar.
  virtual void Paint(HDC DC, const RECT& R, int32_t PaintType) {}

  // Layout flags kept for the window (one line of views and the separator before it).
  bool LineEnd = false;
  bool WrapBefore = false;
  bool BeginsGroup = false;  // the effective group flag when the window last laid out
  RECT SeparatorRect{0, 0, 0, 0};
  // In a personalized menu: the view is rarely used, and starts a band of such views.
  bool NonRecent = false;
  bool BandStart = false;
  // Set by a menu window on a left press just before it tells the view.
  bool OpenedByMouse = false;

 protected:
  TLifeFlag FLife;  // the click handler may free this view
  TCustomkdBarControl* FParent;
  TkdBarItemLink* FItemLink;
  bool FActive = false;
  bool FExecuting = false;
  bool FSelectedByMouse = false;
};

class TkdBarButtonControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarButtonControl, TkdBarItemControl)
 public:
  TkdBarButtonControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);
  ~TkdBarButtonControl() override;

  TkdBarButton* Button() const;
  virtual void ButtonStyleChanged() { Realign(); }
  virtual void DownChanged() { Repaint(); }
  virtual void DropDownEnabledChanged() { Repaint(); }
  virtual void PaintStyleChanged() { Realign(); }
  void GlyphChanged() override;
  // Whether the open drop-down was opened with the mouse.
  bool OpenedByMouse() const { return FOpenedByMouse; }
  bool DroppedDown() const { return FDroppedDown; }

  bool IsHot() const override;
  bool IsHeldOnPress() const override { return !FDroppedDown; }
  void Press(bool ByMouse) override;
  void Click() override;
  void Deactivate() override;
  bool WantsKey(uint16_t Key) const override;
  void KeyDown(uint16_t Key) override;
  bool ClosesMenusOnClick() const override;

  virtual int32_t GetArrowWidth() const;
  // Across and along the bar.
  virtual int32_t GetThickness();
  virtual int32_t GetLength();
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  // The effective paint style: psStandard without glyph shows its caption on toolbars.
  TkdBarPaintStyle AdjustPaintStyle() const;
  bool ShowsCaption() const;
  virtual void DropDown(bool ByMouse);
  virtual void CloseUp();
  bool IsCaptionHighlighted(bool Pressed) const;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

  // Marked by the window while a press from the mouse runs.
  bool PressedByMouse = false;

 protected:
  bool FOpenedByMouse = false;
  bool FDroppedDown = false;

 private:
  void PaintMenuArrowPart(HDC DC, const RECT& Row);
};
