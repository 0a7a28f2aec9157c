// The theme-handle cache: one cached theme handle per theme class, whether visual styles
// can be used, and the listeners told after the user changes or switches off the theme.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Events.h"
#include "classlib/Object.h"
#include "lookandfeel/kdUxTheme.h"

using TkdThemeClassIndex = int32_t;
constexpr TkdThemeClassIndex tcButton = 0, tcClock = 1, tcComboBox = 2, tcEdit = 3, tcExplorerBar = 4, tcHeader = 5,
                             tcListView = 6, tcMenu = 7, tcPage = 8, tcProgress = 9, tcRebar = 10, tcScrollBar = 11,
                             tcSpin = 12, tcStartPanel = 13, tcStatus = 14, tcTab = 15, tcTaskBand = 16, tcTaskBar = 17,
                             tcToolBar = 18, tcToolTip = 19, tcTrackBar = 20, tcTrayNotify = 21, tcTreeView = 22,
                             tcWindow = 23;
constexpr int32_t kdThemeClassCount = 24;
// The mask bit of a class.
constexpr uint32_t ThemeClassBit(TkdThemeClassIndex Index) { return 1u << Index; }

struct TkdThemeData {
  HTHEME Handle = nullptr;
  std::u16string ClassName;  // the name the handle was opened with; empty: never or failed
};

// The default class name of an index ("Button" ... "Window").
const char16_t* DefaultThemeClassName(TkdThemeClassIndex Index);
// Both names upper-cased as 8-bit text and compared.
bool SameThemeClassName(const std::u16string& A, const std::u16string& B);

bool VisualStylesActive();
// Visual styles are active and the library loaded; with a mask, every masked class opens.
bool VisualStylesUsable(uint32_t Classes = 0);
// The cached handle of the class (opened on first use), 0 when not usable or the class
// does not open. Callers never close it.
HTHEME AcquireThemeHandle(TkdThemeClassIndex Index, const char16_t* Name = nullptr);
// 1: styles not usable; 0: no handle was open; else the result of CloseThemeData.
HRESULT ReleaseThemeHandle(TkdThemeClassIndex Index);
void ReleaseAllThemeHandles();
// The cache entry (for tests and diagnostics).
const TkdThemeData& ThemeDataOf(TkdThemeClassIndex Index);

// A listener of theme changes: listed while the library is loaded, in creation order.
class TkdThemeChangedNotificator : public TObject {
  KLV_CLASS(TkdThemeChangedNotificator, TObject)
 public:
  TkdThemeChangedNotificator();
  ~TkdThemeChangedNotificator() override;
  TDelegate<void()> ThemeChangedHandler;
};

namespace klv::lookandfeel {
// The hidden window that receives WM_THEMECHANGED (created on first use; 0 when the
// library is not loaded).
HWND ThemeChangedReceiverWindow();
// Number of listed notificators.
int ThemeChangedNotificatorCount();
// Shuts the cache down and lets the next use start it again (tests: after a change of
// the platform's theme provider or library presence).
void RestartThemeManager();
}  // namespace klv::lookandfeel
