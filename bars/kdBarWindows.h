// Bar windows: the base of every toolbar and menu window (TCustomkdBarControl) and the
// toolbar window (TkdBarControl). A window shows one link collection; it owns nothing of
// the model and draws only through its manager's painter class.
#pragma once

#include <cstdint>

#include "bars/kdBarTypes.h"
#include "classlib/Controls.h"

class TCustomkdBarControl : public TCustomControl {
  KLV_CLASS(TCustomkdBarControl, TCustomControl)
 public:
  explicit TCustomkdBarControl(TComponent* AOwner);
  ~TCustomkdBarControl() override;

  // The collection the window shows (set by the collection that owns the window).
  TkdBarItemLinks* GetItemLinks() const { return FItemLinks; }
  virtual void SetItemLinks(TkdBarItemLinks* Value) { FItemLinks = Value; }
  virtual TkdBarManager* GetBarManager() const;
  virtual bool IsMenuWindow() const { return false; }
  // In menu or keyboard mode (a selection there stays while items change).
  virtual bool IsActive() const { return false; }
  TkdBarItemControl* GetSelectedControl() const { return FSelectedControl; }
  virtual void SetSelectedControl(TkdBarItemControl* Value) { FSelectedControl = Value; }
  // Rebuilds the views and the layout.
  virtual void Rebuild() {}
  // Re-reads colours and brushes and repaints frame and client area.
  virtual void RepaintBar() {}
  // Adapts to a new painter class of the manager.
  virtual void StyleChanged() {}
  // The font of the manager or the bar changed.
  virtual void BarFontChanged() {}
  // Closes the chain of open menus that this window belongs to.
  virtual void CloseAll() {}

 protected:
  TkdBarItemLinks* FItemLinks = nullptr;
  TkdBarItemControl* FSelectedControl = nullptr;
};

class TkdBarControl : public TCustomkdBarControl {
  KLV_CLASS(TkdBarControl, TCustomkdBarControl)
 public:
  explicit TkdBarControl(TComponent* AOwner);
  ~TkdBarControl() override;

  TkdBar* GetBar() const { return FBar; }
  void SetBar(TkdBar* Value) { FBar = Value; }
  TkdBarDockingStyle GetDockingStyle() const { return FDockingStyle; }
  // Takes a side (dsNone: floating) and the dock it lies in (none when floating).
  virtual void SetDockingStyle(TkdBarDockingStyle Value) { FDockingStyle = Value; }
  TkdDockControl* GetDockControl() const { return FDockControl; }
  virtual void SetDockControl(TkdDockControl* Value) { FDockControl = Value; }
  // The window size of a floating bar showing its links.
  virtual SIZE GetFloatingSize() { return SIZE{0, 0}; }
  // Stores the window's place into its bar (before the window is freed).
  virtual void StoreBarPosition() {}
  // Update lock around changes of side and dock.
  virtual void BeginUpdate() { ++FUpdateLock; }
  virtual void EndUpdate() {
    if (FUpdateLock > 0) --FUpdateLock;
  }
  bool IsUpdateLocked() const { return FUpdateLock > 0; }
  // Whether the window offers a close button (when the bar allows one).
  virtual bool AllowsCloseButton() const { return true; }
  // The floating window re-applies the bar's alpha value.
  virtual void UpdateAlphaBlend() {}
  // The window is being dragged by TkdBars::DragBar.
  virtual void SetDragMode(bool Value) { FDragging = Value; }
  bool IsDragging() const { return FDragging; }

 protected:
  TkdBar* FBar = nullptr;
  TkdBarDockingStyle FDockingStyle = dsNone;
  TkdDockControl* FDockControl = nullptr;
  int32_t FUpdateLock = 0;
  bool FDragging = false;
};
