// The painter interface: the base painter's metrics and the choice of a class by style.
#include "bars/kdBarPainter.h"

#include "bars/kdBarManager.h"
#include "platform/win32_user.h"

KLV_CLASS_IMPL(TkdBarItemControlPainter)
KLV_CLASS_IMPL(TkdBarItemControlStandardPainter)
KLV_CLASS_IMPL(TkdBarItemControlEnhancedPainter)

TkdBarItemControlPainterClass TkdBarItemControlPainter::Instance() {
  static const TkdBarItemControlPainter P;
  return &P;
}
TkdBarItemControlPainterClass TkdBarItemControlStandardPainter::Instance() {
  static const TkdBarItemControlStandardPainter P;
  return &P;
}
TkdBarItemControlPainterClass TkdBarItemControlEnhancedPainter::Instance() {
  static const TkdBarItemControlEnhancedPainter P;
  return &P;
}

int32_t TkdBarItemControlPainter::ButtonArrowSize(const TkdBarManager* Manager) const {
  int32_t W = Manager->GetButtonArrowWidth();
  if (Manager->GetLargeIcons()) W *= 2;
  return W % 2 == 0 ? W + 1 : W;
}

int32_t TkdBarItemControlPainter::LargeButtonArrowSize(const TkdBarManager* Manager) const {
  return Manager->GetLargeButtonArrowWidth();
}

int32_t TkdBarItemControlPainter::FloatFrameWidth() const { return GetSystemMetrics(SM_CXFRAME); }
int32_t TkdBarItemControlPainter::FloatFrameHeight() const { return GetSystemMetrics(SM_CYFRAME); }

HBRUSH TkdBarItemControlPainter::ManagerBarBrush(const TkdBarManager* Manager) const {
  return Manager->FlatFaceBrush();
}

TkdBarItemControlPainterClass PainterOfStyle(TkdBarManagerStyle Style) {
  switch (Style) {
    case bmsEnhanced:
      return TkdBarItemControlEnhancedPainter::Instance();
    default:
      return TkdBarItemControlStandardPainter::Instance();
  }
}
