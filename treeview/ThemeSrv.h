// Visual-styles services: a reference-counted binding to the visual-styles library
// (platform/win32_uxtheme.h here, which stands in for the system library and can be
// told that it is missing), and TThemeServices, the process's one object that says
// whether themed drawing is in effect, keeps a theme handle per element class, draws
// themed parts and follows theme changes through the hooked application window.
#pragma once

#include <cstdint>

#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/Object.h"
#include "platform/win32_uxtheme.h"

class TWinControl;

// Entry points of the library; nullptr while it is not loaded (or when it lacks one).
struct TThemeEntryPoints {
  HTHEME (*OpenThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT (*CloseThemeData)(HTHEME) = nullptr;
  HRESULT (*DrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT (*DrawThemeText)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*) = nullptr;
  HRESULT (*DrawThemeEdge)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*) = nullptr;
  HRESULT (*DrawThemeParentBackground)(HWND, HDC, const RECT*) = nullptr;
  HRESULT (*GetThemeBackgroundContentRect)(HTHEME, HDC, int, int, const RECT*, RECT*) = nullptr;
  HRESULT (*GetThemePartSize)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*) = nullptr;
  HRESULT (*GetThemeBackgroundRegion)(HTHEME, HDC, int, int, const RECT*, HRGN*) = nullptr;
  BOOL (*IsThemeBackgroundPartiallyTransparent)(HTHEME, int, int) = nullptr;
  HRESULT (*GetThemeColor)(HTHEME, int, int, int, COLORREF*) = nullptr;
  BOOL (*IsThemeActive)() = nullptr;
  BOOL (*IsAppThemed)() = nullptr;
  DWORD (*GetThemeAppProperties)() = nullptr;
  HRESULT (*GetCurrentThemeName)(LPWSTR, int, LPWSTR, int, LPWSTR, int) = nullptr;
};
extern TThemeEntryPoints ThemeAPI;

constexpr DWORD STAP_ALLOW_NONCLIENT = 1, STAP_ALLOW_CONTROLS = 2, STAP_ALLOW_WEBCONTENT = 4;

// Loads the library on first use (the count rises even when loading fails); true when
// it is loaded.
bool LoadThemeLibrary();
// Drops one reference; the last one unloads the library and clears the entry points.
void ReleaseThemeLibrary();
int32_t ThemeLibraryReferenceCount();
bool ThemeLibraryLoaded();
// The library is loaded and both the application and the system have themes on.
bool ThemesEnabled();

enum TThemedElement {
  teButton,
  teClock,
  teComboBox,
  teEdit,
  teExplorerBar,
  teHeader,
  teListView,
  teMenu,
  tePage,
  teProgress,
  teRebar,
  teScrollBar,
  teSpin,
  teStartPanel,
  teStatus,
  teTab,
  teTaskBand,
  teTaskBar,
  teToolBar,
  teToolTip,
  teTrackBar,
  teTrayNotify,
  teTreeview,
  teWindow,
  teElementCount
};

struct TThemedElementDetails {
  TThemedElement Element;
  int32_t Part;
  int32_t State;
};

class TThemeServices : public TObject {
  KLV_CLASS(TThemeServices, TObject)
 public:
  // Hooks Window's window procedure (none when nullptr) to follow theme changes.
  explicit TThemeServices(HWND Window = nullptr);
  ~TThemeServices() override;

  bool ThemesAvailable() const { return FThemesAvailable; }
  bool UseThemes() const { return FUseThemes; }
  bool ControlsEnabled() const { return FControlsEnabled; }
  bool ThemedControlsEnabled() const { return FThemesAvailable && FUseThemes && FControlsEnabled; }
  HTHEME ThemeHandle(TThemedElement Element);
  void DrawElement(HDC DC, const TThemedElementDetails& Details, const TRect& R, const TRect* ClipRect = nullptr);
  static TThemedElementDetails EditElement(int32_t Value);
  static TThemedElementDetails HeaderElement(int32_t Value);
  static TThemedElementDetails TreeviewElement(int32_t Value);
  // The themed 2-pixel client edge of a control with WS_EX_CLIENTEDGE.
  void DrawClientEdge(HWND Control, bool EraseCorner);
  void RefreshThemeState();
  void CloseThemes();
  HWND HookedWindow() const { return FWindow; }
  static const char16_t* ElementClassName(TThemedElement Element);

  TNotifyEvent OnThemeChange;

 protected:
  virtual void FireThemeChange();

 private:
  static LRESULT HookedWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  HWND FWindow = nullptr;
  WNDPROC FPreviousProc = nullptr;
  bool FThemesAvailable = false;
  bool FUseThemes = false;
  bool FControlsEnabled = false;
  HTHEME FThemes[teElementCount] = {};
};

// The process's services object, created on first use (for no window: the tree and
// the other controls poll it; WM_THEMECHANGED reaches them directly).
TThemeServices* ThemeServices();
// Frees it (the unit's end; tests call it to start over).
void FreeThemeServices();
