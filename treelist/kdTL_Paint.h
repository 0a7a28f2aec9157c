// Drawing routines of the tree list's painting, shared with its descendants and tests.
#pragma once

#include "classlib/Graphics.h"
#include "treelist/kdTL_Types.h"

class TCustomImageList;

// The 9 x 9 expand button horizontally centred in Cell, its middle row at Y.
void DrawExpandButton(HDC DC, const TRect& Cell, int32_t Y, bool Plus);
// The 11 x 11 raised button of the ultra-flat look in the outlook style.
void DrawExpandButton3D(HDC DC, const TRect& Cell, bool Plus);
// The platform's dotted focus rectangle (black background, white text colour).
void DrawFocusFrame(HDC DC, const TRect& R);
// Inverts the four one-pixel edges of R.
void DrawInvertedFrame(HDC DC, const TRect& R);
void DrawImageCentered(HDC DC, const TRect& R, TCustomImageList* Images, int32_t Index);
void DrawButtonFrame(HDC DC, TRect R, HBRUSH Brush, TkdLookAndFeel Look, int32_t Kind, bool Pressed);
