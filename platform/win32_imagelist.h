// Image lists (comctl32): the ImageList_* calls over HIMAGELIST handles. Every image is
// 32-bit pixels plus a mask (a pixel is transparent where the mask is set); lists made
// with ILC_COLOR32 keep an alpha channel for images added with alpha. Drawing combines
// them with the destination through the GDI, so clipping and origins apply.
#pragma once

#include <cstdint>

#include "platform/win32_gdi.h"
#include "platform/win32_types.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
// The overlay bits of a drawing style: overlay image 1 to 15.
constexpr UINT INDEXTOOVERLAYMASK(UINT Overlay) { return Overlay << 8; }

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);  // removes all images
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Adds the images of a strip (its width divided by the list's image width); the mask
// (monochrome sense: white = transparent) may be nullptr. Returns the first index or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags);
// Makes image the overlay image 1 to 15 of the list.
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
// ILD_NORMAL draws over the list's background colour (transparently when that is
// CLR_NONE); ILD_TRANSPARENT always transparently; ILD_MASK draws the mask;
// ILD_BLEND25/50 blend the image with fg (CLR_DEFAULT: the highlight colour). An image
// with alpha is blended over the destination. The overlay bits draw that overlay image
// over the image.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);

namespace klv::platform {
// Adds (Index -1) or replaces an image from Width x Height pixels 0xAARRGGBB, top-down,
// scaled to the list's size; alpha 0 is transparent. Returns the index, or -1.
int ImageListPutPixels(HIMAGELIST List, int Index, int Width, int Height, const uint32_t* Argb);
}  // namespace klv::platform
