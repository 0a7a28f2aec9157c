// The printer's page geometry in printer pixels: paper and printable size, the unprintable
// edges, the resolution, and the conversion of millimetres from each paper edge into
// coordinates of the printable area.
#pragma once

#include <cstdint>

#include "platform/win32.h"

class TPrinter;

class TKlvEditPrinterInfo {
 public:
  TKlvEditPrinterInfo() = default;

  // Every getter refreshes the values first when they are out of date.
  int32_t GetPhysicalWidth() { return Fresh().FPhysicalWidth; }
  int32_t GetPhysicalHeight() { return Fresh().FPhysicalHeight; }
  int32_t GetPrintableWidth() { return Fresh().FPrintableWidth; }
  int32_t GetPrintableHeight() { return Fresh().FPrintableHeight; }
  int32_t GetLeftGutter() { return Fresh().FLeftGutter; }
  int32_t GetRightGutter() { return Fresh().FRightGutter; }
  int32_t GetTopGutter() { return Fresh().FTopGutter; }
  int32_t GetBottomGutter() { return Fresh().FBottomGutter; }
  int32_t GetXPixPrInch() { return Fresh().FXPixPrInch; }
  int32_t GetYPixPrInch() { return Fresh().FYPixPrInch; }
  double GetXPixPrmm() { return Fresh().FXPixPrmm; }
  double GetYPixPrmm() { return Fresh().FYPixPrmm; }

  // Millimetres from a paper edge as a coordinate of the printable area, rounded to the
  // nearest pixel (halves to even).
  int32_t PixFromLeft(double mm);
  int32_t PixFromRight(double mm);
  int32_t PixFromTop(double mm);
  int32_t PixFromBottom(double mm);

  // The printer measured (not owned); the class library's current printer when none.
  void SetPrinter(TPrinter* Value) {
    FPrinter = Value;
    FIsUpdated = false;
  }

  // Marks the values out of date: the next getter reads the printer again.
  void UpdatePrinter() { FIsUpdated = false; }

  // Reads the printer now: the class library's current printer, or the fixed 300-dpi A4
  // page when the system lists no printer.
  void FillDefault();
  // Reads the metrics of a printer device context; PrintableWidth and PrintableHeight are
  // the printer object's page size.
  void FillFromDevice(HDC DC, int32_t PrintableWidth, int32_t PrintableHeight);

 private:
  TKlvEditPrinterInfo& Fresh();
  void Refresh();

  int32_t FPhysicalWidth = 0, FPhysicalHeight = 0;
  int32_t FPrintableWidth = 0, FPrintableHeight = 0;
  int32_t FLeftGutter = 0, FRightGutter = 0, FTopGutter = 0, FBottomGutter = 0;
  int32_t FXPixPrInch = 0, FYPixPrInch = 0;
  double FXPixPrmm = 0, FYPixPrmm = 0;
  bool FIsUpdated = false;
  TPrinter* FPrinter = nullptr;
};

namespace klv::editor {
// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double Value);
}  // namespace klv::editor
