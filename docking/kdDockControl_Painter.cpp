// The standard painter of the dock controls and the shared drawing helpers.
#include "docking/kdDockControlPainters.h"

KLV_CLASS_IMPL(TkdDockControlPainter)
KLV_CLASS_IMPL(TkdDockControlNETPainter)
KLV_CLASS_IMPL(TkdDockControlOfficePainter)
KLV_CLASS_IMPL(TkdDockControlXPPainter)

const TkdDockControlPainterClass* kdPainterClass(TClass AClass) { return dynamic_cast<const TkdDockControlPainterClass*>(AClass); }
TColor DarkColor(TColor AColor, int32_t APercent) { return AColor; }
TColor LightColor(TColor AColor, int32_t APercent) { return AColor; }
void DrawEdges(TCanvas* ACanvas, const TRect& R, int32_t ASides, int32_t AKind, TColor AColor) {}
void DrawDockImage(TCanvas* ACanvas, TCustomImageList* AImages, const TRect& R, int32_t AIndex) {}
void RotateBitmap(TBitmap* ABitmap, int32_t AKind) {}
void TkdDockControlPainter::InitManagerColor(TkdDockingManager* AManager) {}
void TkdDockControlPainter::InitManagerFont(TkdDockingManager* AManager) {}
void TkdDockControlNETPainter::InitManagerFont(TkdDockingManager* AManager) {}
void TkdDockControlOfficePainter::CreateColors() {}
void TkdDockControlOfficePainter::RefreshColors() {}
void TkdDockControlOfficePainter::ReleaseColors() {}
TColor TkdDockControlPainter::GetColor() { return clBtnFace; }
TFont* TkdDockControlPainter::GetFont() { return DockControl->GetFont(); }
TColor TkdDockControlPainter::GetBorderColor() { return clBtnFace; }
TColor TkdDockControlPainter::GetCaptionColor(bool IsActive) { return clBtnFace; }
TFont* TkdDockControlPainter::GetCaptionFont(bool IsActive) { return DockControl->GetFont(); }
TColor TkdDockControlPainter::GetCaptionFontColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlPainter::GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot) { return clBtnFace; }
TColor TkdDockControlPainter::GetTabsColor() { return clBtnFace; }
TColor TkdDockControlPainter::GetTabColor(bool IsActive) { return clBtnFace; }
TFont* TkdDockControlPainter::GetTabFont(bool IsActive) { return DockControl->GetFont(); }
TColor TkdDockControlPainter::GetTabFontColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlPainter::GetTabsButtonColor() { return clBtnFace; }
TColor TkdDockControlPainter::GetTabsButtonSignColor(bool IsEnabled) { return clBtnFace; }
TColor TkdDockControlPainter::GetHideBarColor() { return clBtnFace; }
TColor TkdDockControlPainter::GetHideBarButtonColor() { return clBtnFace; }
TFont* TkdDockControlPainter::GetHideBarButtonFont() { return DockControl->GetFont(); }
TColor TkdDockControlPainter::GetHideBarButtonFontColor() { return clBtnFace; }
void TkdDockControlPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlPainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot) {  }
void TkdDockControlPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, int32_t State) {  }
void TkdDockControlPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide) {  }
void TkdDockControlPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool Maximized) {  }
void TkdDockControlPainter::DrawClient(TCanvas* ACanvas, const TRect& R) {  }
int32_t TkdDockControlPainter::GetTabHeight() { return 0; }
void TkdDockControlPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlPainter::DrawTabContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlPainter::DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
int32_t TkdDockControlPainter::GetHideBarHeight() { return 0; }
int32_t TkdDockControlPainter::GetHideBarWidth() { return 0; }
void TkdDockControlPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlPainter::DrawHideBarButtonContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlPainter::DrawHideBarButtonImage(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R) {  }
void TkdDockControlPainter::DrawHideBarButtonText(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
int32_t TkdDockControlPainter::GetImageHeight() const { return 0; }
int32_t TkdDockControlPainter::GetImageWidth() const { return 0; }
bool TkdDockControlPainter::IsValidImageIndex(int32_t AIndex) const { return false; }
int32_t TkdDockControlPainter::FontSize(TFont* AFont) const { return 0; }
void TkdDockControlPainter::FillRect(TCanvas* ACanvas, const TRect& R, TColor AColor) {  }
void TkdDockControlPainter::DrawLine(TCanvas* ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {  }
void TkdDockControlPainter::DrawTextLine(TCanvas* ACanvas, const std::string& AText, TRect R, TFont* AFont, TColor AColor) {  }
int32_t TkdDockControlPainter::HideBarSegmentLength(TkdAutoHidePosition APosition) const { return 0; }
TColor TkdDockControlNETPainter::GetLightenedColor() { return clBtnFace; }
TColor TkdDockControlNETPainter::GetCaptionColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlNETPainter::GetCaptionFontColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlNETPainter::GetTabsColor() { return clBtnFace; }
TColor TkdDockControlNETPainter::GetTabColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlNETPainter::GetTabFontColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlNETPainter::GetTabsButtonSignColor(bool IsEnabled) { return clBtnFace; }
TColor TkdDockControlNETPainter::GetHideBarColor() { return clBtnFace; }
int32_t TkdDockControlNETPainter::GetCaptionHeight() { return 0; }
int32_t TkdDockControlNETPainter::GetTabHeight() { return 0; }
int32_t TkdDockControlNETPainter::GetHideBarHeight() { return 0; }
int32_t TkdDockControlNETPainter::GetHideBarWidth() { return 0; }
void TkdDockControlNETPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlNETPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlNETPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlNETPainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot) {  }
void TkdDockControlNETPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, int32_t State) {  }
void TkdDockControlNETPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide) {  }
void TkdDockControlNETPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool Maximized) {  }
void TkdDockControlNETPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlNETPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlNETPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlNETPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlNETPainter::DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlNETPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlNETPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlNETPainter::RaisedFrame(TCanvas* ACanvas, const TRect& R, TColor C, bool Sunken) {  }
void TkdDockControlNETPainter::TabsTriangle(TCanvas* ACanvas, TRect R, bool Right, bool IsEnabled) {  }
TColor TkdDockControlOfficePainter::GetBorderColor() { return clBtnFace; }
TColor TkdDockControlOfficePainter::GetCaptionColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlOfficePainter::GetCaptionFontColor(bool IsActive) { return clBtnFace; }
TColor TkdDockControlOfficePainter::GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot) { return clBtnFace; }
TColor TkdDockControlOfficePainter::GetTabsButtonColor() { return clBtnFace; }
TColor TkdDockControlOfficePainter::GetTabsButtonSignColor(bool IsEnabled) { return clBtnFace; }
void TkdDockControlOfficePainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlOfficePainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot) {  }
void TkdDockControlOfficePainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool Maximized) {  }
void TkdDockControlOfficePainter::DrawClient(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlOfficePainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlOfficePainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlOfficePainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlOfficePainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
bool TkdDockControlXPPainter::CanVerticalCaption() { return false; }
int32_t TkdDockControlXPPainter::GetCaptionButtonSize() { return 0; }
int32_t TkdDockControlXPPainter::GetCaptionHeight() { return 0; }
void TkdDockControlXPPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlXPPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlXPPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {  }
void TkdDockControlXPPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, int32_t State) {  }
void TkdDockControlXPPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide) {  }
void TkdDockControlXPPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool Maximized) {  }
void TkdDockControlXPPainter::DrawClient(TCanvas* ACanvas, const TRect& R) {  }
void TkdDockControlXPPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlXPPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlXPPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlXPPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled, TkdTabContainerTabsPosition APos) {  }
void TkdDockControlXPPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {  }
void TkdDockControlXPPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, TkdAutoHidePosition APosition) {  }
