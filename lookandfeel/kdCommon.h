// Helpers the drop-down windows of the command bars and data editors share: the height
// of a drop-down's grip band, the corner of its size grip, the grip's hit-test code, and
// the painting of a size grip in any corner.
#pragma once

#include <cstdint>

#include "platform/win32_gdi.h"
#include "platform/win32_user.h"

// 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
using TkdDropDownCorner = int32_t;

// max(horizontal scroll-bar height + 3, caption-button height + 1).
int32_t DropDownFrameHeight();
TkdDropDownCorner DropDownCornerOf(const RECT& EditRect, const RECT& DropDownRect);
// HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT or HTBOTTOMRIGHT.
int32_t HitTestOfCorner(TkdDropDownCorner Corner);
// Cuts R down to the grip's square in the corner and paints the system size grip there,
// mirrored so that its ridges point into the corner.
void PaintSizeGrip(HDC DC, RECT& R, TkdDropDownCorner Corner);
