// The menu window: the popup that shows an open menu (a sub-item's sub-menu, a button's
// drop-down menu, a popup menu). It places itself inside the work area of its monitor,
// flipping to the other side of the item it drops from, lays its views out in one
// column (recently used ones first in personalized menus, the rest behind an expand
// button), scrolls with arrows when it is taller than the screen, and runs the keys of
// an open menu. Showing it animated and its drop shadow live in kdBarMenuEffects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bars/kdBarWindows.h"
#include "classlib/Events.h"
#include "classlib/Scopes.h"

class TkdBarShadow;
class TkdBarContainerSource;

class TkdBarSubMenuControl : public TCustomkdBarControl {
  KLV_CLASS(TkdBarSubMenuControl, TCustomkdBarControl)
 public:
  explicit TkdBarSubMenuControl(TkdBarManager* AManager);
  ~TkdBarSubMenuControl() override;

  bool IsMenuWindow() const override { return true; }
  TkdBarManager* GetBarManager() const override;
  // A sub-menu speaks in the font of the window it opened from; a popup menu with a font
  // of its own in that one; any other in the manager's.
  HFONT TextFont() const override;
  TFont* TextFontObject() const override;

  // ---- What the opener sets before showing
  // The item the menu drops from: its screen rectangle (kept clear of the shadow) and the
  // width (sideways opening) or height (downward opening) the menu flips over.
  int32_t OwnerItemWidth = 0;
  int32_t OwnerItemHeight = 0;
  bool PreferRight = true;
  bool PreferDown = true;
  // The view of the parent window whose sub-menu this is, and the button view whose
  // drop-down menu this is.
  TkdBarItemControl* OwnerSubItemControl = nullptr;
  TkdBarButtonControl* DropDownOwner = nullptr;
  // Owner of the popup window (none: the manager's form).
  HWND ParentWindowHandle = nullptr;
  TNotifyEvent OnShowing;
  TNotifyEvent OnClosed;
  // The frame animation is asked for (by the mouse opener, by an expansion).
  bool Animating = false;
  TkdBarMenuAnimations Animation = maNone;

  TCustomkdBarControl* GetParentBarControl() const { return FParentBarControl; }
  void SetParentBarControl(TCustomkdBarControl* Value) { FParentBarControl = Value; }
  TkdBarSubMenuControl* GetChildMenu() const { return FChildMenu; }
  void SetChildMenu(TkdBarSubMenuControl* Value) { FChildMenu = Value; }
  // The toolbar at the root of the chain this menu hangs from (none for a popup menu).
  TkdBarControl* RootToolbarControl() const;

  // Destroys the window and frees the object (once).
  void Close();
  bool IsClosing() const { return FClosing; }
  // Creates the window (placed) without showing it.
  void CreateMenuWindow();

  // ---- Layout and placement
  // Lays the views out from TopIndex; with Needed, also the client size all would take.
  void CalcItemRects(SIZE* Needed = nullptr);
  // Moves and sizes the window into the work area; tells whether it flipped.
  void PlaceOnScreen(bool& FlippedSideways, bool& FlippedVertically);
  bool FlippedSideways() const { return FFlippedX; }
  bool FlippedVertically() const { return FFlippedY; }
  int32_t RequestedLeft = 0, RequestedTop = 0;
  int32_t GetBandWidth() const;
  // The bitmap behind the items: a popup menu's own, else the manager's menu bitmap.
  TBitmap* GetMenuBitmap() const;

  // ---- Detach bar (a detachable sub-item's menu)
  // The sub-item the menu drops from is detachable.
  bool IsDetachable() const;
  // Detachable, the sub-item names a bar, and the menu does not hang from that bar.
  bool CanDetach() const;
  // Half the text height, made odd.
  int32_t GetDetachMarkHeight() const;
  int32_t GetDetachBarHeight() const;
  // In window coordinates (the bar lies in the non-client area above the items).
  RECT GetDetachBarRect() const;
  bool GetDetachBarHot() const { return FDetachBarHot; }
  void SetDetachBarHot(bool Value);
  // The drag that turns the menu into its floating bar.
  void DragDetach();

  // ---- Scrolling
  int32_t GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(int32_t Value);
  bool CanScrollUp() const { return FTopIndex > 0; }
  bool CanScrollDown() const;
  // Items from TopIndex that got a rectangle in the last layout.
  int32_t GetFitCount() const { return FFitCount; }
  // Width of the arrow part of a drop-down button's row (from the painter's menu metrics).
  int32_t GetMenuArrowWidth() const { return FMenuArrowWidth; }
  bool IsScrolling() const { return FScrollTimer != 0; }

  // ---- Personalized menus
  bool Personalized() const;
  void UpdateRecentCount();
  bool HasMark() const override;
  void SetMarkState(int32_t State) override;
  RECT GetExpandButtonRect() const;
  // Shows every item (for the whole chain) and re-shows the menu.
  void Expand();
  bool IsNonRecent(const TkdBarItemLink* Link) const;
  HBRUSH GetNonRecentBrush() const override { return FNonRecentBrush; }
  // The colour of rarely used items: button face lightened by 20 per channel.
  static COLORREF NonRecentColor();

  // ---- Overrides of the window base
  void CloseAll() override;
  void Rebuild() override;
  void SetActive(bool Value) override;
  void CalcDrawingConsts() override;
  int32_t GetSeparatorSize() const override;
  void CreateControls() override;
  void DestroyControls() override;
  TItemHit HitTestItemControl(POINT ClientPoint) override;
  void DrawItemControl(TkdBarItemControl* View) override;
  // A menu opened from an item under a toolbar leaves the right button alone.
  bool RightButtonActsAsLeft() const;

  // ---- Effects (kdBarMenuEffects.cpp)
  // Stops a running frame animation at once: the menu shows complete.
  void WaitForAnimation();
  bool IsAnimatingNow() const;
  // Not while the menu unfolds: the shadow follows the finished menu.
  bool IsShadowVisible() override;
  // Frame animation state, kept by the menu being animated.
  struct TAnimState {
    bool GrowsLeft = false, GrowsUp = false;
    RECT Final{};  // final window rectangle
    int32_t ClientW = 0, ClientH = 0, ExtraW = 0, ExtraH = 0;
    int32_t SizeDifference = 0, Total = 0, Step = 0;
    int32_t Frame = 0, Frames = 0;
    RECT Shown{};
    HDC ImageDC = nullptr;
    HBITMAP Image = nullptr;
    HGDIOBJ OldBitmap = nullptr;
  };
  const TAnimState* AnimState() const { return FAnim.get(); }

  // Test and benchmark counters: full paints and views drawn since the last reset.
  int32_t PaintCount = 0;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void ChangeSelectedControl(TkdBarItemControl* Value) override;
  void HandleKeyDown(uint16_t& Key) override;
  void HandleLButtonDown(POINT P, TShiftState Shift) override;
  void HandleLButtonUp(POINT P) override;
  void HandleMouseMove(POINT P) override;
  void HandleMouseLeave() override;
  void FillBackground(HDC DC, const RECT& R) override;
  void FillNonRecentBackground(HDC DC, const RECT& R) override;

 private:
  friend void ShowMenuAnimated(TkdBarSubMenuControl* Menu);
  void StartScroll(bool Up);
  void StopScroll(bool SendMove);
  void ScrollTick();
  void StartDelayTimer(UINT Id, UINT Ms);
  void StopDelayTimer();
  void DelayTick(UINT Id);
  RECT UpArrowRect() const;
  RECT DownArrowRect() const;
  void KeepInView(TkdBarItemControl* View);
  bool SelectNext(bool Forward);
  void DescribeMenu(HDC DC, TkdBarPaintWindow& W);
  bool TiesToParentMenu() const;
  // A drop-down list stops being the open sub-menu of the menu its button lies in.
  void LeaveDropDownOwnersMenu();
  POINT ClientToWindow(POINT P) const;
  // Frame animation (kdBarMenuEffects.cpp).
  void PrepareAnimation();
  void AnimationTick();
  void FinishAnimation();

  struct TContainerRecord {
    TkdBarItemLink* Link;
    TkdBarContainerSource* Source;
    int32_t Added;
  };
  std::vector<TContainerRecord> FContainerLinks;
  bool FRestoringContainers = false;
  TkdBarManager* FMenuManager = nullptr;
  TkdBarSubMenuControl* FChildMenu = nullptr;
  bool FClosing = false;
  bool FReopening = false;
  bool FFlippedX = false, FFlippedY = false;
  int32_t FTopIndex = 0;
  int32_t FFitCount = 0;
  // The views' rectangles stand for the window's size, top index and links.
  bool FLayoutValid = false;
  UINT_PTR FScrollTimer = 0;
  bool FScrollUp = false;
  UINT_PTR FDelayTimer = 0;
  HBRUSH FNonRecentBrush = nullptr;
  int32_t FExpandButtonHeight = 19;
  int32_t FMenuGlyphSize = 19;
  int32_t FMenuArrowWidth = 0;
  bool FExpandHot = false;
  bool FDetachBarHot = false;
  mutable int32_t FDetachMarkHeight = 0;
  std::unique_ptr<TAnimState> FAnim;
  TLifeFlag FLife;
};

// Shows a menu window: animated as the manager of its chain asks (unfold, slide or fade),
// at once otherwise.
void ShowMenuAnimated(TkdBarSubMenuControl* Menu);
// The work area of the monitor that holds the point.
RECT MonitorWorkArea(POINT P);
// Plays a named system sound of the menus ("MenuPopup", "MenuCommand").
void PlayMenuSound(const char* Name);

// Window timers of the menu window.
inline constexpr UINT_PTR kdMenuScrollTimer = 1;
inline constexpr UINT_PTR kdMenuHotTimer = 2;
inline constexpr UINT_PTR kdMenuExpandTimer = 3;
inline constexpr UINT_PTR kdMenuAnimationTimer = 4;
// The pacing of the menus (milliseconds).
inline constexpr UINT kdMenuScrollDelay = 80;
inline constexpr UINT kdMenuExpandDelay = 4000;
inline constexpr UINT kdMenuExpandHoverDelay = 1000;
inline constexpr UINT kdMenuAnimationTick = 15;
