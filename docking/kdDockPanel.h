// The dock panel: the captioned pane the application puts its content on. It docks at any
// edge of another dock control, joins tab and side containers, floats, auto-hides and
// closes; it may show a single tab of its own.
#pragma once

#include "docking/kdDockControl.h"

class TkdDockPanel : public TkdCustomDockControl {
  KLV_CLASS(TkdDockPanel, TkdCustomDockControl)
 public:
  explicit TkdDockPanel(TComponent* AOwner);

  bool GetShowSingleTab() const { return FShowSingleTab; }
  void SetShowSingleTab(bool Value);
  TkdTabContainerTabsPosition GetTabPosition() const { return FTabPosition; }
  void SetTabPosition(TkdTabContainerTabsPosition Value);
  TkdTabContainerTabsPosition GetEffectiveTabPosition() const;
  bool IsSingleTabPoint(const TPoint& P) const;
  TRect GetTabsRect() const { return FTabsRect; }
  TRect GetTabRect() const { return FTabRect; }
  bool GetTabPressed() const { return FTabPressed; }
  // Lays out the single tab inside R (what is left after border and caption).
  void CalculateSingleTab(TRect& R);

  bool HasTabs() const override;
  bool HasBorder() const override;
  bool HasCaption() const override;
  bool CanActive() const override { return true; }
  bool CanDock() const override { return true; }
  bool CanAutoHide() const override;
  bool CanMaximize() const override;
  bool CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const override;
  void CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) override;
  void CreateTabContainerLayout(TkdCustomDockControl* AControl, int32_t AIndex) override;
  bool CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const override { return true; }
  bool CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const override { return true; }
  void CalculateNC(TRect& ARect) override;
  void NCPaint(TCanvas* ACanvas) override;
  void SetParent(TWinControl* AParent) override;
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override;
  // Nothing is docked into a panel: a dock control is refused as a child window.
  void ValidateChildInsert(TControl* AControl) override;

  // Mouse on the single tab (client coordinates).
  void SingleTabMouseDown(const TPoint& P);
  void SingleTabMouseUp(const TPoint& P);
  void SingleTabMouseMove(const TPoint& P);

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  bool FShowSingleTab = false;
  TkdTabContainerTabsPosition FTabPosition = tctpBottom;
  bool FTabPressed = false;
  TPoint FTabPressPoint{0, 0};
  TRect FTabsRect{0, 0, 0, 0};
  TRect FTabRect{0, 0, 0, 0};
};
