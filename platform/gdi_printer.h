// Printer DCs inside gdi: the device and its document, and the drawing calls the other
// gdi files hand over to it when a DC is a printer's.
//
// Coordinates given here are device pixels (300 dpi, origin at the printable area's
// top-left corner); the PDF page places them on the paper by the device's offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Printing.h"
#include "platform/Region.h"
#include "platform/win32_gdi.h"

namespace klv::platform::gdi {

struct DCObj;
struct PrinterDevice;
class FontInstance;

// Raises printing::UnsupportedPrinterCall for a call a printer DC does not serve.
[[noreturn]] void RefusePrinterCall(const char* call);

int PrinterDeviceCaps(const PrinterDevice& device, int index);

// Text already placed by the caller: each character at startX + the sum of the advances
// before it, on the baseline; `rc` (device, may be null) with ETO_OPAQUE and ETO_CLIPPED.
void PrinterTextOut(DCObj* dc, FontInstance* f, const char16_t* text, UINT count, const int* adv, LONG total,
                    LONG startX, LONG baseline, UINT options, const RECT* rc);
// A polyline with the DC's pen (device points; closed adds the closing segment).
void PrinterPolyline(DCObj* dc, const std::vector<POINT>& pts, bool closed);
// Rectangle with the DC's pen and brush (device rectangle, normalized).
void PrinterRectangle(DCObj* dc, const RECT& r);
// Fills device rectangles with a brush through a ternary raster operation (only the
// copying ones are served).
void PrinterFillRects(DCObj* dc, const std::vector<RECT>& rects, HBRUSH brush, uint8_t rop);

}  // namespace klv::platform::gdi
