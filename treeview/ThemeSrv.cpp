// Visual-styles services over the platform's theme entry points.
#include "treeview/ThemeSrv.h"

#include <mutex>

#include "platform/win32_user.h"

KLV_CLASS_IMPL(TThemeServices)

TThemeEntryPoints ThemeAPI;

namespace {

// Built on the first call, so code that runs during static initialization can already take the
// lock.
std::mutex& ThemeLibraryLock() {
  static std::mutex M;
  return M;
}
bool gLibraryLoaded = false;
// Counts failed loads as well, so every LoadThemeLibrary call needs its own ReleaseThemeLibrary,
// whatever it returned.
int32_t gReferenceCount = 0;

// The application has no switch of its own here: it counts as themed exactly when the system does.
BOOL AppThemed() { return IsThemeActive(); }
// All three bits, 1 | 2 | 4 = 7, so the controls test in RefreshThemeState passes whenever the
// library is bound.
DWORD AppProperties() { return STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT; }

void BindEntryPoints() {
  ThemeAPI.OpenThemeData = &::OpenThemeData;
  ThemeAPI.CloseThemeData = &::CloseThemeData;
  ThemeAPI.DrawThemeBackground = &::DrawThemeBackground;
  ThemeAPI.DrawThemeText = &::DrawThemeText;
  ThemeAPI.DrawThemeEdge = &::DrawThemeEdge;
  ThemeAPI.DrawThemeParentBackground = &::DrawThemeParentBackground;
  ThemeAPI.GetThemeBackgroundContentRect = &::GetThemeBackgroundContentRect;
  ThemeAPI.GetThemePartSize = &::GetThemePartSize;
  ThemeAPI.GetThemeBackgroundRegion = &::GetThemeBackgroundRegion;
  ThemeAPI.IsThemeBackgroundPartiallyTransparent = &::IsThemeBackgroundPartiallyTransparent;
  ThemeAPI.GetThemeColor = &::GetThemeColor;
  ThemeAPI.IsThemeActive = &::IsThemeActive;
  ThemeAPI.IsAppThemed = &AppThemed;
  ThemeAPI.GetThemeAppProperties = &AppProperties;
  ThemeAPI.GetCurrentThemeName = &::GetCurrentThemeName;
}

TThemeServices* gServices = nullptr;

// Unit end: release every reference still held.
struct TThemeUnitEnd {
  // The services object goes first: its destructor closes handles through ThemeAPI and gives back
  // its own reference. The loop then drops what other callers still hold.
  ~TThemeUnitEnd() {
    FreeThemeServices();
    while (ThemeLibraryReferenceCount() > 0) ReleaseThemeLibrary();
  }
} gThemeUnitEnd;

}  // namespace

bool LoadThemeLibrary() {
  std::lock_guard<std::mutex> Lock(ThemeLibraryLock());
  ++gReferenceCount;
  // Presence is tested again on each call until a load succeeds. If the first call fails and the
  // second succeeds, the count is 2 and both must be released before the library unloads.
  if (!gLibraryLoaded && klv::platform::UxThemeLibraryPresent()) {
    gLibraryLoaded = true;
    BindEntryPoints();
  }
  return gLibraryLoaded;
}

void ReleaseThemeLibrary() {
  std::lock_guard<std::mutex> Lock(ThemeLibraryLock());
  // A surplus release leaves the count at 0.
  if (gReferenceCount > 0) --gReferenceCount;
  if (gLibraryLoaded && gReferenceCount == 0) {
    gLibraryLoaded = false;
    // Every entry becomes nullptr again, which is why callers test a pointer before using it.
    ThemeAPI = TThemeEntryPoints();
  }
}

int32_t ThemeLibraryReferenceCount() {
  std::lock_guard<std::mutex> Lock(ThemeLibraryLock());
  return gReferenceCount;
}
bool ThemeLibraryLoaded() {
  std::lock_guard<std::mutex> Lock(ThemeLibraryLock());
  return gLibraryLoaded;
}

bool ThemesEnabled() {
  if (!ThemeLibraryLoaded()) return false;
  return ThemeAPI.IsAppThemed && ThemeAPI.IsThemeActive && ThemeAPI.IsAppThemed() && ThemeAPI.IsThemeActive();
}

// ---------------------------------------------------------------------------------------
const char16_t* TThemeServices::ElementClassName(TThemedElement Element) {
  // Indexed by TThemedElement, so the names must stay in the order of the enumerators.
  static const char16_t* const Names[teElementCount] = {
      u"button",   u"clock",    u"combobox", u"edit",      u"explorerbar", u"header",     u"listview", u"menu",
      u"page",     u"progress", u"rebar",    u"scrollbar", u"spin",        u"startpanel", u"status",   u"tab",
      u"taskband", u"taskbar",  u"toolbar",  u"tooltip",   u"trackbar",    u"traynotify", u"treeview", u"window"};
  return Element >= 0 && Element < teElementCount ? Names[Element] : u"";
}

TThemeServices::TThemeServices(HWND Window) {
  if (Window) {
    FWindow = Window;
    // The old procedure must be saved before it is replaced, since HookedWindowProc forwards
    // messages to it.
    FPreviousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Window, GWLP_WNDPROC));
    SetWindowLongPtr(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TThemeServices::HookedWindowProc));
  }
  // Takes the reference the destructor gives back. It must precede RefreshThemeState, because
  // ThemesEnabled is false until the library is loaded.
  FThemesAvailable = LoadThemeLibrary();
  RefreshThemeState();
}

TThemeServices::~TThemeServices() {
  // The old procedure is put back only while ours is still the window's current one; otherwise a
  // hook installed later would be cut off.
  if (FWindow && FPreviousProc && IsWindow(FWindow) &&
      GetWindowLongPtr(FWindow, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&TThemeServices::HookedWindowProc))
    SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPreviousProc));
  // Handles are closed before the reference is dropped, since the last release clears
  // CloseThemeData.
  CloseThemes();
  ReleaseThemeLibrary();
}

void TThemeServices::RefreshThemeState() {
  // Uses the old FUseThemes value, so it must run before the update. Dropping the handles makes
  // ThemeHandle reopen them under the new theme.
  if (FUseThemes) CloseThemes();
  // The common controls count as version 6 here (the platform draws them itself).
  FUseThemes = ThemesEnabled();
  FControlsEnabled =
      FUseThemes && ThemeAPI.GetThemeAppProperties && (ThemeAPI.GetThemeAppProperties() & STAP_ALLOW_CONTROLS);
}

void TThemeServices::CloseThemes() {
  if (FWindow && !IsWindow(FWindow)) {
    // The handles went with the window.
    for (HTHEME& T : FThemes) T = nullptr;
    return;
  }
  // Each slot is cleared after closing, so a second call does nothing and ThemeHandle can open it
  // afresh.
  for (HTHEME& T : FThemes) {
    if (T && ThemeAPI.CloseThemeData) ThemeAPI.CloseThemeData(T);
    T = nullptr;
  }
}

HTHEME TThemeServices::ThemeHandle(TThemedElement Element) {
  if (!FUseThemes || Element < 0 || Element >= teElementCount) return nullptr;
  // Opened on first request and kept until CloseThemes. A failed open leaves nullptr, so the next
  // request tries again.
  if (!FThemes[Element] && ThemeAPI.OpenThemeData)
    FThemes[Element] = ThemeAPI.OpenThemeData(FWindow, reinterpret_cast<LPCWSTR>(ElementClassName(Element)));
  return FThemes[Element];
}

void TThemeServices::DrawElement(HDC DC, const TThemedElementDetails& Details, const TRect& R, const TRect* ClipRect) {
  HTHEME T = ThemeHandle(Details.Element);
  // Without a handle nothing is drawn and the caller is not told; it has to check UseThemes if it
  // needs a plain fallback.
  if (T && ThemeAPI.DrawThemeBackground) ThemeAPI.DrawThemeBackground(T, DC, Details.Part, Details.State, &R, ClipRect);
}

// Splits one running number into part and state, with states starting at 1 in each part. Value 5
// gives part 1, state 4; 9 gives part 2, state 1; 0 gives part 0, state 1.
TThemedElementDetails TThemeServices::EditElement(int32_t Value) {
  if (Value >= 2 && Value <= 8) return {teEdit, 1, Value - 2 + 1};
  if (Value == 9) return {teEdit, 2, 1};
  return {teEdit, 0, Value + 1};
}
// The same scheme with four parts: 6 gives part 2, state 2, and 12 gives part 4, state 2.
TThemedElementDetails TThemeServices::HeaderElement(int32_t Value) {
  if (Value >= 2 && Value <= 4) return {teHeader, 1, Value - 2 + 1};
  if (Value >= 5 && Value <= 7) return {teHeader, 2, Value - 5 + 1};
  if (Value >= 8 && Value <= 10) return {teHeader, 3, Value - 8 + 1};
  if (Value >= 11 && Value <= 12) return {teHeader, 4, Value - 11 + 1};
  return {teHeader, 0, Value + 1};
}
// Here 8 gives part 2, state 2, and 9 gives part 3, state 1.
TThemedElementDetails TThemeServices::TreeviewElement(int32_t Value) {
  if (Value >= 2 && Value <= 6) return {teTreeview, 1, Value - 2 + 1};
  if (Value >= 7 && Value <= 8) return {teTreeview, 2, Value - 7 + 1};
  if (Value == 9) return {teTreeview, 3, 1};
  return {teTreeview, 0, Value + 1};
}

void TThemeServices::DrawClientEdge(HWND Control, bool EraseCorner) {
  if (!Control || !(GetWindowLongPtr(Control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  HDC DC = GetWindowDC(Control);
  if (!DC) return;
  RECT R;
  GetWindowRect(Control, &R);
  // A window DC has its origin at the window's own corner, so screen coordinates 100,50,300,250
  // become 0,0,200,200.
  OffsetRect(&R, -R.left, -R.top);
  const LONG_PTR Style = GetWindowLongPtr(Control, GWL_STYLE);
  if (EraseCorner && (Style & WS_HSCROLL) && (Style & WS_VSCROLL)) {
    // The square where the two scroll bars meet, inside the 2-pixel edge: in a 200-pixel-wide
    // window with a 17-pixel bar it runs from x 181 to 198.
    RECT Corner{R.right - 2 - GetSystemMetrics(SM_CXVSCROLL), R.bottom - 2 - GetSystemMetrics(SM_CYHSCROLL),
                R.right - 2, R.bottom - 2};
    FillRect(DC, &Corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  // Leaves only the 2-pixel frame drawable, so the themed background cannot cover the contents.
  // The corner lies inside the excluded area and therefore has to be filled first.
  ExcludeClipRect(DC, R.left + 2, R.top + 2, R.right - 2, R.bottom - 2);
  DrawElement(DC, EditElement(2), R);
  ReleaseDC(Control, DC);
}

void TThemeServices::FireThemeChange() {
  if (OnThemeChange) OnThemeChange(this);
}

LRESULT TThemeServices::HookedWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // A static procedure has no object, so it finds one through gServices, and only if that object
  // hooked this very window.
  TThemeServices* S = gServices && gServices->FWindow == Wnd ? gServices : nullptr;
  WNDPROC Previous = S ? S->FPreviousProc : nullptr;
  if (S && Msg == WM_DESTROY) {
    // Unhooks while the window still exists and clears FWindow, so the destructor leaves the
    // window alone. Previous was copied beforehand, so it still receives WM_DESTROY below.
    SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Previous));
    S->FWindow = nullptr;
  } else if (S && Msg == WM_THEMECHANGED) {
    // State is refreshed before the event, so handlers already see the new theme settings.
    S->RefreshThemeState();
    S->FireThemeChange();
  }
  return Previous ? CallWindowProc(Previous, Wnd, Msg, W, L) : DefWindowProc(Wnd, Msg, W, L);
}

TThemeServices* ThemeServices() {
  // The new object holds a library reference until FreeThemeServices deletes it.
  if (!gServices) gServices = new TThemeServices(nullptr);
  return gServices;
}

void FreeThemeServices() {
  delete gServices;
  // Cleared so that the next ThemeServices call builds a new object; with none present the whole
  // call does nothing.
  gServices = nullptr;
}
