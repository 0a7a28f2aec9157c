/*
 * Holds one page description that the two fill methods write as a whole, setting FIsUpdated last
 * so that later getters use the stored values. SetPrinter and UpdatePrinter clear the flag, and
 * Fresh then calls Refresh on the next read. The four conversions scale millimetres by the
 * resolution and subtract the gutter of the edge they measure from.
 */
#include "editor/KlvEditPrinterInfo.h"

#include <cmath>

using klv::editor::RoundHalfEven;

TKlvEditPrinterInfo& TKlvEditPrinterInfo::Fresh() {
  if (!FIsUpdated) Refresh();
  return *this;
}

void TKlvEditPrinterInfo::FillDefault() {
  FPhysicalWidth = 2481;
  FPhysicalHeight = 3507;
  FPrintableWidth = 2358;
  FPrintableHeight = 3407;
  FLeftGutter = 65;
  FRightGutter = 58;
  FTopGutter = 50;
  FBottomGutter = 50;
  FXPixPrInch = 300;
  FYPixPrInch = 300;
  FXPixPrmm = 300 / 25.4;
  FYPixPrmm = 300 / 25.4;
  FIsUpdated = true;
}

void TKlvEditPrinterInfo::FillFromDevice(HDC DC, int32_t PrintableWidth, int32_t PrintableHeight) {
  FPhysicalWidth = GetDeviceCaps(DC, PHYSICALWIDTH);
  FPhysicalHeight = GetDeviceCaps(DC, PHYSICALHEIGHT);
  FPrintableWidth = PrintableWidth;
  FPrintableHeight = PrintableHeight;
  FLeftGutter = GetDeviceCaps(DC, PHYSICALOFFSETX);
  FTopGutter = GetDeviceCaps(DC, PHYSICALOFFSETY);
  // Only the left and top offsets are read from the device; the opposite edges are what remains,
  // as in 2481 - 2358 - 65 = 58.
  FRightGutter = FPhysicalWidth - FPrintableWidth - FLeftGutter;
  FBottomGutter = FPhysicalHeight - FPrintableHeight - FTopGutter;
  FXPixPrInch = GetDeviceCaps(DC, LOGPIXELSX);
  FYPixPrInch = GetDeviceCaps(DC, LOGPIXELSY);
  FXPixPrmm = FXPixPrInch / 25.4;
  FYPixPrmm = FYPixPrInch / 25.4;
  FIsUpdated = true;
}

int32_t TKlvEditPrinterInfo::PixFromLeft(double mm) { return RoundHalfEven(mm * GetXPixPrmm() - FLeftGutter); }
int32_t TKlvEditPrinterInfo::PixFromRight(double mm) { return RoundHalfEven(mm * GetXPixPrmm() - FRightGutter); }
int32_t TKlvEditPrinterInfo::PixFromTop(double mm) { return RoundHalfEven(mm * GetYPixPrmm() - FTopGutter); }
int32_t TKlvEditPrinterInfo::PixFromBottom(double mm) { return RoundHalfEven(mm * GetYPixPrmm() - FBottomGutter); }
