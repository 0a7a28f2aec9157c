// Visual-styles entry points: each forwards to the installed theme provider; without one
// no theme is active and every call fails the way the system's does with themes off.
#include "platform/win32_uxtheme.h"

#include <algorithm>

#include <string>

namespace klv::platform {
namespace {
// Borrowed, not owned: whoever installs a provider keeps it alive until it is replaced or cleared,
// as the entry points below call straight through this pointer.
ThemeProvider* gProvider = nullptr;
bool gLibraryPresent = true;
// A negative count reads up to the terminator. Otherwise exactly count units are taken, so the
// text then needs no terminator. Null gives an empty string whatever the count.
std::u16string WideOf(LPCWSTR s, int count = -1) {
  if (!s) return {};
  if (count < 0) return std::u16string(s);
  return std::u16string(s, static_cast<size_t>(count));
}
// Cuts the text to what fits and still terminates it: "Luna" into a buffer of 4 becomes "Lun" and
// the NUL. A null buffer or a size below 1 is skipped, which lets callers leave out results they
// don't want.
void CopyWide(const std::u16string& s, LPWSTR buf, int max) {
  if (!buf || max <= 0) return;
  const size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
  s.copy(buf, n);
  // basic_string::copy writes no terminator, so it is added here; n is at most max - 1, which
  // keeps this index inside the buffer.
  buf[n] = 0;
}
}  // namespace
void SetThemeProvider(ThemeProvider* provider) { gProvider = provider; }
ThemeProvider* GetThemeProvider() { return gProvider; }
bool UxThemeLibraryPresent() { return gLibraryPresent; }
void SetUxThemeLibraryPresent(bool present) { gLibraryPresent = present; }
}  // namespace klv::platform

using klv::platform::gProvider;

HTHEME OpenThemeData(HWND, LPCWSTR classList) {
  if (!gProvider || !classList) return nullptr;
  return gProvider->Open(klv::platform::WideOf(classList));
}
HRESULT CloseThemeData(HTHEME theme) {
  if (!gProvider || !theme) return E_FAIL;
  return gProvider->Close(theme);
}
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, const RECT* clipRect) {
  if (!gProvider || !theme || !rect) return E_FAIL;
  return gProvider->DrawBackground(theme, dc, partId, stateId, *rect, clipRect);
}
HRESULT DrawThemeText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                      DWORD, const RECT* rect) {
  if (!gProvider || !theme || !rect) return E_FAIL;
  return gProvider->DrawText(theme, dc, partId, stateId, klv::platform::WideOf(text, charCount), textFlags, *rect);
}
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int partId, int stateId, const RECT* boundingRect,
                                      RECT* contentRect) {
  if (!gProvider || !theme || !boundingRect || !contentRect) return E_FAIL;
  return gProvider->ContentRect(theme, dc, partId, stateId, *boundingRect, *contentRect);
}
// Unlike the drawing calls, this one accepts a null rect and hands the provider the pointer
// itself.
HRESULT GetThemePartSize(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, THEMESIZE sizeKind,
                         SIZE* size) {
  if (!gProvider || !theme || !size) return E_FAIL;
  return gProvider->PartSize(theme, dc, partId, stateId, rect, sizeKind, *size);
}
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, HRGN* region) {
  if (!gProvider || !theme || !rect || !region) return E_FAIL;
  return gProvider->BackgroundRegion(theme, dc, partId, stateId, *rect, *region);
}
// contentRect is optional and goes through as it is, so a provider has to expect null.
HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int partId, int stateId, const RECT* destRect, UINT edge, UINT flags,
                      RECT* contentRect) {
  if (!gProvider || !theme || !destRect) return E_FAIL;
  return gProvider->DrawEdge(theme, dc, partId, stateId, *destRect, edge, flags, contentRect);
}
// Failure can't be told from an opaque part here: with no provider or a null theme the answer is
// FALSE too.
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int partId, int stateId) {
  if (!gProvider || !theme) return FALSE;
  return gProvider->PartiallyTransparent(theme, partId, stateId) ? TRUE : FALSE;
}
// Needs no provider or theme handle, since the parent window does the painting.
HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect) {
  // The parent paints its own background into the child's area: ask it to erase there.
  if (!hwnd || !dc) return E_FAIL;
  HWND parent = GetParent(hwnd);
  if (!parent) return E_FAIL;
  POINT org{0, 0};
  // Maps the child's client origin into the parent's coordinates: a child at (30, 40) in the
  // parent's client area gives org (30, 40).
  MapWindowPoints(hwnd, parent, &org, 1);
  POINT old;
  // With the window origin moved by org, what the parent draws at its own (30, 40) lands on the
  // child's (0, 0).
  OffsetWindowOrgEx(dc, org.x, org.y, &old);
  SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  // Sent after the erase, so that whatever the parent prints lies over its background and is not
  // wiped by it.
  SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Puts back the saved origin as an absolute value, so the caller's DC is right again even if a
  // handler moved it. The replies to both messages are ignored.
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
  (void)rect;
  return S_OK;
}
HRESULT GetThemeColor(HTHEME theme, int partId, int stateId, int propId, COLORREF* color) {
  if (!gProvider || !theme || !color) return E_FAIL;
  return gProvider->Color(theme, partId, stateId, propId, *color);
}
BOOL IsThemeActive() { return gProvider && gProvider->IsActive() ? TRUE : FALSE; }
HRESULT GetCurrentThemeName(LPWSTR themeFileName, int maxNameChars, LPWSTR colorBuff, int maxColorChars,
                            LPWSTR sizeBuff, int maxSizeChars) {
  // On failure the three buffers are left untouched, not emptied.
  if (!gProvider || !gProvider->IsActive()) return E_FAIL;
  std::u16string f, c, s;
  gProvider->CurrentName(f, c, s);
  klv::platform::CopyWide(f, themeFileName, maxNameChars);
  klv::platform::CopyWide(c, colorBuff, maxColorChars);
  klv::platform::CopyWide(s, sizeBuff, maxSizeChars);
  return S_OK;
}
