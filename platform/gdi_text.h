// Text helpers shared by the text output and DrawText code.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi_font.h"
#include "platform/gdi_internal.h"

namespace klv::platform::gdi {

// 8-bit text to UTF-16 by the charset of the DC's font.
std::u16string ToUnicode(HDC dc, const char* text, size_t n);
// The same into a buffer the caller keeps (no allocation once it is large enough).
void ToUnicodeInto(HDC dc, const char* text, size_t n, std::u16string& out);
BOOL TextOutCore(HDC dc, int x, int y, UINT options, const RECT* rc, const char16_t* text, UINT count, const INT* dx);
// Logical extent of the text; `fit`/`partial` as GetTextExtentExPoint.
SIZE MeasureCore(HDC dc, const char16_t* text, size_t n, int maxExtent, int* fit, int* partial);
void NaturalAdvances(DCObj* dc, FontInstance* f, const char16_t* text, size_t n, std::vector<int>& adv);
int DeviceToLogicalX(DCObj* dc, int v);
int DeviceToLogicalY(DCObj* dc, int v);

}  // namespace klv::platform::gdi
