// Visual styles ("UxTheme"): the thirteen entry points the themed painters call, under
// their Win32 names. Linux has no theme library: with no provider installed no theme is
// active, every class fails to open and the callers draw their classic way. Tests (and
// nothing else) install a provider to exercise the themed paths.
#pragma once

#include <string>

#include "platform/win32_com.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"

using HTHEME = HANDLE;

enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// Theme colour properties.
constexpr int TMT_TEXTCOLOR = 3803;
constexpr int TMT_FILLCOLOR = 3802;
constexpr int TMT_BORDERCOLOR = 3801;
constexpr int TMT_FILLCOLORHINT = 3821;

HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, const RECT* clipRect);
HRESULT DrawThemeText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                      DWORD textFlags2, const RECT* rect);
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int partId, int stateId, const RECT* boundingRect,
                                      RECT* contentRect);
HRESULT GetThemePartSize(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, THEMESIZE sizeKind,
                         SIZE* size);
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int partId, int stateId, const RECT* rect, HRGN* region);
HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int partId, int stateId, const RECT* destRect, UINT edge, UINT flags,
                      RECT* contentRect);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int partId, int stateId);
HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect);
HRESULT GetThemeColor(HTHEME theme, int partId, int stateId, int propId, COLORREF* color);
BOOL IsThemeActive();
HRESULT GetCurrentThemeName(LPWSTR themeFileName, int maxNameChars, LPWSTR colorBuff, int maxColorChars,
                            LPWSTR sizeBuff, int maxSizeChars);

namespace klv::platform {

// What a theme answers. The handles it gives out are its own (non-zero) values; the
// entry points above pass them back unchanged.
class ThemeProvider {
 public:
  virtual ~ThemeProvider() = default;
  virtual bool IsActive() = 0;
  // The theme file's full name, its colour scheme and size names.
  virtual void CurrentName(std::u16string& file, std::u16string& color, std::u16string& size) = 0;
  // 0 when the class list names no class the theme has.
  virtual HTHEME Open(const std::u16string& classList) = 0;
  virtual HRESULT Close(HTHEME theme) = 0;
  virtual HRESULT DrawBackground(HTHEME theme, HDC dc, int part, int state, const RECT& rect, const RECT* clip) = 0;
  virtual HRESULT DrawText(HTHEME theme, HDC dc, int part, int state, const std::u16string& text, DWORD flags,
                           const RECT& rect) = 0;
  virtual HRESULT ContentRect(HTHEME theme, HDC dc, int part, int state, const RECT& bounds, RECT& content) = 0;
  virtual HRESULT PartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind, SIZE& size) = 0;
  virtual HRESULT BackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT& rect, HRGN& region) = 0;
  virtual HRESULT DrawEdge(HTHEME theme, HDC dc, int part, int state, const RECT& rect, UINT edge, UINT flags,
                           RECT* content) = 0;
  virtual bool PartiallyTransparent(HTHEME theme, int part, int state) = 0;
  virtual HRESULT Color(HTHEME theme, int part, int state, int prop, COLORREF& color) = 0;
};

// Installs the theme every entry point answers from (nullptr: none, the run-time state).
// The caller keeps ownership.
void SetThemeProvider(ThemeProvider* provider);
ThemeProvider* GetThemeProvider();

// Whether the visual-styles library counts as loaded (it is part of this platform, so
// true unless a test simulates a system without it).
bool UxThemeLibraryPresent();
void SetUxThemeLibraryPresent(bool present);

}  // namespace klv::platform
