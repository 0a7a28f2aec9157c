// The control container item: any control of the form (an edit, a check box, a panel ...)
// shown inside a toolbar or menu. The control sits on a borderless host laid over the
// view's place in the bar window; the item follows the control's size, keeps it from
// serving two container items, and shows a hatched placeholder while it has no control or
// the form is designed.
#pragma once

#include <cstdint>
#include <memory>

#include "bars/kdBarItems.h"
#include "bars/kdBarViews.h"
#include "classlib/Controls.h"

class TkdBarControlContainerControl;

// The host the control sits on: a borderless window in the bar window over the view's
// rectangle, whose free area shows the bar's background.
class TPlaceForm : public TCustomControl {
  KLV_CLASS(TPlaceForm, TCustomControl)
 public:
  explicit TPlaceForm(TComponent* AOwner);
  // The view whose rectangle the host covers (none while it covers nothing).
  TkdBarControlContainerControl* View = nullptr;

 protected:
  void WndProc(TMessage& Message) override;
  void Paint() override;
};

class TkdBarControlContainerItem : public TkdBarItem {
  KLV_CLASS(TkdBarControlContainerItem, TkdBarItem)
 public:
  explicit TkdBarControlContainerItem(TComponent* AOwner);
  ~TkdBarControlContainerItem() override;

  TControl* GetControl() const { return FControl; }
  // Raises EkdBarControlContainerError when another container item of the same manager
  // holds the control already.
  void SetControl(TControl* Value);
  TPlaceForm* GetPlaceForm() const { return FPlaceForm.get(); }

  void SetName(const std::string& NewName) override;
  bool CanClick() const override { return false; }
  bool CanAccelerate(const TkdBarItemLink* Link) const override;
  bool IsHiddenFromCustomizing() const override { return true; }
  bool HasViewWindows() const override { return true; }
  void HideViewWindow(TkdBarItemControl* View) override;

  // The size the control had when last seen.
  int32_t ControlWidth() const { return FControlWidth; }
  int32_t ControlHeight() const { return FControlHeight; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TkdBarControlContainerControl;
  void ControlWindowProc(TMessage& Message);
  bool AnyViewPlacing() const;

  TControl* FControl = nullptr;
  std::unique_ptr<TPlaceForm> FPlaceForm;
  TWndMethod FSavedWindowProc;
  int32_t FControlWidth = 0, FControlHeight = 0;
};

class EkdBarControlContainerError : public Exception {
  KLV_CLASS(EkdBarControlContainerError, Exception)
 public:
  using Exception::Exception;
};

class TkdBarControlContainerControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarControlContainerControl, TkdBarItemControl)
 public:
  using TkdBarItemControl::TkdBarItemControl;
  ~TkdBarControlContainerControl() override;
  TkdBarControlContainerItem* Container() const;

  bool CanClick() const override;
  bool CanSelect() const override;
  void VisibleChanged() override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

  // In the quick-customization list the view is an entry like any command.
  bool InQuickList() const;
  // Not in that list, the item has a control and the form is not being designed.
  bool OwnsPlacement() const;
  // Lays the host with the control over the view's rectangle.
  void PlaceControl();
  bool IsPlacing() const { return FPlacing; }
  bool IsPlaced() const { return FPlaced; }

 private:
  friend class TkdBarControlContainerItem;
  bool FPlacing = false;
  bool FPlaced = false;
};
