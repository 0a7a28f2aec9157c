// The caption, mouse, drag-to-dock and resize loops of the dock controls, and their frame
// (non-client) layout and painting.
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

bool TkdCustomDockControl::CanResizing(int32_t NewWidth, int32_t NewHeight) { return true; }
bool TkdCustomDockControl::CanResizeAtPos(const TPoint& P) { return true; }
void TkdCustomDockControl::StartResizing(TkdZone* Zone, int32_t X, int32_t Y) {}
void TkdCustomDockControl::Resizing(int32_t X, int32_t Y) {}
void TkdCustomDockControl::EndResizing(bool Cancel) {}
void TkdCustomDockControl::StartDocking(const TPoint& Pt) {}
void TkdCustomDockControl::Docking(int32_t X, int32_t Y) {}
void TkdCustomDockControl::EndDocking(bool Cancel) {}
void TkdCustomDockControl::CalculateNC(TRect& ARect) {}
bool TkdCustomDockControl::HasCloseButton() const { return HasCaption() && FCaptionButtons.Contains(cbClose); }
bool TkdCustomDockControl::HasHideButton() const { return HasCaption() && FCaptionButtons.Contains(cbHide); }
bool TkdCustomDockControl::HasMaximizeButton() const { return HasCaption() && FCaptionButtons.Contains(cbMaximize); }
bool TkdCustomDockControl::IsCaptionVertical() const { return false; }
void TkdCustomDockControl::NCPaint(TCanvas* ACanvas) {}
bool TkdCustomDockControl::HandleNCMessage(TMessage& Message) { return false; }
