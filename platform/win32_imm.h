// The input method as a window sees it: text an input method (a Compose sequence, a dead
// key, an input-method server) committed comes as WM_IME_COMPOSITION with GCS_RESULTSTR;
// the window reads the text from its input context, or leaves the message to the default
// handling, which types it as WM_IME_CHAR and then WM_CHAR messages. The window says where
// the pre-edit text of an input method should stand (over the spot: at its caret).
#pragma once

#include "platform/win32_gdi.h"
#include "platform/win32_types.h"

struct HIMC__;
using HIMC = HIMC__*;

// WM_IME_COMPOSITION's LPARAM: what changed.
constexpr LPARAM GCS_RESULTSTR = 0x0800;
// WM_IME_NOTIFY's WPARAM: the input method was switched on or off.
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
// ImmGetCompositionString: no such string.
constexpr LONG IMM_ERROR_GENERAL = -2;
// COMPOSITIONFORM::dwStyle.
constexpr DWORD CFS_DEFAULT = 0x0000, CFS_RECT = 0x0001, CFS_POINT = 0x0002;

struct COMPOSITIONFORM {
  DWORD dwStyle = CFS_DEFAULT;
  POINT ptCurrentPos{0, 0};  // client coordinates of the window
  RECT rcArea{0, 0, 0, 0};
};

// The input context of a window (null for no window, or one whose context was taken away
// with ImmAssociateContext); released with ImmReleaseContext.
HIMC ImmGetContext(HWND hwnd);
// Takes the window's input context away (himc null: the input method leaves the window's
// keys alone) or gives a context taken away back; returns the context it had (null when
// none).
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// Whether the input method composes the window's keys (open, as a context starts) or lets
// them go on as they are (closed). A change tells the window (WM_IME_NOTIFY,
// IMN_SETOPENSTATUS).
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// The committed text of the WM_IME_COMPOSITION being handled (GCS_RESULTSTR): its size in
// bytes when buf is null or size 0, else the bytes copied (no terminator). The 8-bit form
// is Windows-1251 with '?' for each character the code page lacks (count them with
// ImmGetCompositionStringW); the wide form is UTF-16.
LONG ImmGetCompositionStringA(HIMC himc, DWORD index, LPVOID buf, DWORD size);
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buf, DWORD size);
inline LONG ImmGetCompositionString(HIMC himc, DWORD index, LPVOID buf, DWORD size) {
  return ImmGetCompositionStringA(himc, index, buf, size);
}
// Where the pre-edit text stands (CFS_POINT: at ptCurrentPos, client coordinates).
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);
// The font of the pre-edit text.
BOOL ImmSetCompositionFontA(HIMC himc, const LOGFONTA* font);
BOOL ImmGetCompositionFontA(HIMC himc, LOGFONTA* font);
inline BOOL ImmSetCompositionFont(HIMC himc, const LOGFONTA* font) { return ImmSetCompositionFontA(himc, font); }
