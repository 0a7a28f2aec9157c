// The menu window: placement, layout in one column, personalized menus, scrolling, keys
// and mouse of an open menu, painting through the manager's painter.
#include "bars/kdBarMenuWindow.h"

#include "bars/kdBarPopupMenu.h"

#include <algorithm>

#include "bars/kdBarBackgrounds.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarQuickCustomizing.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarTexts.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "platform/Keyboard.h"
#include "platform/ModalLoop.h"
#include "platform/WindowKind.h"
#include "platform/win32.h"

// Runs one open menu as its own popup window. CreateWnd counts the entries to show, measures them
// and places the window; Paint, hit testing and scrolling then read the rectangles that
// CalcItemRects stores in the links, starting at FTopIndex. Menus hang together upwards through
// FParentBarControl or DropDownOwner and downwards through FChildMenu. Closing one frees it, often
// in the middle of a message, which is why IsLiveBarControl and the life watch guard so many
// steps. Expand replaces the window under FReopening, so that its opener does not take this for a
// close.
KLV_CLASS_IMPL(TkdBarSubMenuControl)

// Asks for the detach bar's hint after the input that made the bar hot.
constexpr UINT kdMenuDetachHintMessage = WM_USER + 3;

namespace {

// Every menu of the open chain shows all its items: set from the customizing state when a
// chain starts and by any expansion.
bool gShowAllMenuItems = false;

// The high bit of GetKeyState says the key is down; the low one is only the toggle. The state is
// that of the last message taken from the queue.
bool KeyHeld(int VK) { return (GetKeyState(VK) & 0x8000) != 0; }

// Null without links, or when their owner has no answers for a menu; callers then use their
// defaults.
TkdBarMenuOwner* MenuOwnerOf(const TkdBarItemLinks* Links) {
  return Links ? dynamic_cast<TkdBarMenuOwner*>(Links->GetLinksOwner()) : nullptr;
}

}  // namespace

// A sub-menu asks its parent first, so a whole chain takes the font of its root. Only a menu
// without a live parent looks at the popup menu's own font, and it falls back to the common one if
// that font has no handle.
HFONT TkdBarSubMenuControl::TextFont() const {
  if (FParentBarControl && IsLiveBarControl(FParentBarControl)) return FParentBarControl->TextFont();
  if (auto* Popup = dynamic_cast<TkdBarPopupMenu*>(MenuOwnerOf(FItemLinks));
      Popup && Popup->GetUseOwnFont() && Popup->GetOwnFontHandle())
    return Popup->GetOwnFontHandle();
  return TCustomkdBarControl::TextFont();
}

// Follows the same order as TextFont; the two have to stay in step, or text would be measured in
// one font and described by another.
TFont* TkdBarSubMenuControl::TextFontObject() const {
  if (FParentBarControl && IsLiveBarControl(FParentBarControl)) return FParentBarControl->TextFontObject();
  if (auto* Popup = dynamic_cast<TkdBarPopupMenu*>(MenuOwnerOf(FItemLinks)); Popup && Popup->GetUseOwnFont())
    return Popup->GetFont();
  return TCustomkdBarControl::TextFontObject();
}

bool MenusShowAllItems() { return gShowAllMenuItems; }
void SetMenusShowAllItems(bool Value) { gShowAllMenuItems = Value; }

// Takes the monitor nearest to P, so a point outside the monitors still gives an area. If the
// query fails, the work area of the primary monitor serves.
RECT MonitorWorkArea(POINT P) {
  MONITORINFO MI{};
  MI.cbSize = sizeof MI;
  if (GetMonitorInfo(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST), &MI)) return MI.rcWork;
  RECT R{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  return R;
}

// ---- construction ---------------------------------------------------------------------------

TkdBarSubMenuControl::TkdBarSubMenuControl(TkdBarManager* AManager) : TCustomkdBarControl(nullptr) {
  // GetBarManager falls back on this manager when the links are absent or have none.
  FMenuManager = AManager;
  SetBounds(GetLeft(), GetTop(), 0, GetHeight());
}

TkdBarSubMenuControl::~TkdBarSubMenuControl() {
  // Set first, so that a Close reached from the steps below returns at once instead of freeing the
  // menu a second time.
  FClosing = true;
  if (FChildMenu && IsLiveBarControl(FChildMenu) && !FChildMenu->IsClosing()) FChildMenu->Close();
  FChildMenu = nullptr;
  // The parent may have opened another child by now; its pointer is cleared only if it still means
  // this menu.
  if (FParentBarControl && IsLiveBarControl(FParentBarControl))
    if (auto* Parent = dynamic_cast<TkdBarSubMenuControl*>(FParentBarControl); Parent && Parent->FChildMenu == this)
      Parent->FChildMenu = nullptr;
  LeaveDropDownOwnersMenu();
  if (HandleAllocated()) DestroyHandle();
  // Compared first for the same reason: the links may already be shown by a newer window.
  if (FItemLinks && FItemLinks->GetBarControl() == this) FItemLinks->SetBarControl(nullptr);
  if (FNonRecentBrush) DeleteObject(FNonRecentBrush);
}

TkdBarManager* TkdBarSubMenuControl::GetBarManager() const {
  if (FItemLinks && FItemLinks->GetBarManager()) return FItemLinks->GetBarManager();
  return FMenuManager;
}

// Climbs from menu to menu, through the parent or else the window of the drop-down button, until
// it meets something that is not a menu. A menu opened from a toolbar ends at that toolbar; a free
// popup menu has nothing above it and yields null, as does a chain broken by a closed window.
TkdBarControl* TkdBarSubMenuControl::RootToolbarControl() const {
  const TCustomkdBarControl* W = this;
  while (auto* Menu = dynamic_cast<const TkdBarSubMenuControl*>(W)) {
    W = Menu->FParentBarControl ? Menu->FParentBarControl
                                : (Menu->DropDownOwner ? Menu->DropDownOwner->Parent() : nullptr);
    if (!W || !IsLiveBarControl(W)) return nullptr;
  }
  return dynamic_cast<TkdBarControl*>(const_cast<TCustomkdBarControl*>(W));
}

// Applies to a drop-down button that sits in a menu itself: that menu must not keep a pointer to
// this one as its child.
void TkdBarSubMenuControl::LeaveDropDownOwnersMenu() {
  if (!DropDownOwner || !IsLiveBarControl(DropDownOwner->Parent())) return;
  if (auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(DropDownOwner->Parent()); Menu && Menu->FChildMenu == this)
    Menu->FChildMenu = nullptr;
}

// Frees the menu, so neither the caller nor a method of this class may touch it afterwards. The
// window goes first, while the object is still whole and its overrides still run; a second call
// does nothing.
void TkdBarSubMenuControl::Close() {
  if (FClosing) return;
  FClosing = true;
  if (HandleAllocated()) DestroyHandle();
  TObject::Free(this);
}

void TkdBarSubMenuControl::CreateParams(TCreateParams& Params) {
  TCustomkdBarControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  // An owned window stays above its owner, so without a given parent window the manager's form
  // becomes the owner.
  HWND Owner = ParentWindowHandle;
  if (!Owner) {
    TkdBarManager* M = GetBarManager();
    TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
    if (Form) Owner = Form->GetHandle();
  }
  Params.WndParent = Owner;
}

void TkdBarSubMenuControl::CreateMenuWindow() {
  if (!HandleAllocated()) HandleNeeded();
}

void TkdBarSubMenuControl::CreateWnd() {
  // A chain starts: every menu of it shows all items only while customizing.
  if (!FReopening && !FParentBarControl && !DropDownOwner) gShowAllMenuItems = IsCustomizing();
  // Needed by the first painting. An expansion finds the brush still there, since DestroyWnd
  // deletes it only on a real close.
  if (!FNonRecentBrush) FNonRecentBrush = CreateSolidBrush(NonRecentColor());
  TCustomkdBarControl::CreateWnd();
  // The desktop tells a menu dropped from a bar (menu bar, drop-down button) from a
  // context menu and its sub-menus: shadows and fades of a compositor differ.
  klv::platform::SetMenuWindowKind(GetHandle(), RootToolbarControl() ? klv::platform::MenuWindowKind::DropDown
                                                                     : klv::platform::MenuWindowKind::Popup);
  // The wanted position is kept before PlaceOnScreen moves or flips the window. Expand and Rebuild
  // start from it again, as the opener's rectangle can be worked out only from there.
  RequestedLeft = GetLeft();
  RequestedTop = GetTop();
  SetActive(true);
  // Has to come before the placing, because the number of shown entries decides the height.
  UpdateRecentCount();
  FTopIndex = 0;
  bool X = false, Y = false;
  PlaceOnScreen(X, Y);
  // The frames lead up to the final bounds, so those must be settled by now.
  if (Animating) PrepareAnimation();
  if (!FReopening) PlayMenuSound("MenuPopup");
}

void TkdBarSubMenuControl::DestroyWnd() {
  // The animation and both timers are ended while the window they run on still exists.
  WaitForAnimation();
  StopScroll(false);
  StopDelayTimer();
  if (FChildMenu && IsLiveBarControl(FChildMenu) && !FChildMenu->IsClosing() && FChildMenu->HandleAllocated()) {
    // A button's list belongs to no sub-item that would free it: it goes whole, so that
    // the button can open it again.
    if (FChildMenu->DropDownOwner)
      FChildMenu->Close();
    else
      FChildMenu->DestroyHandle();
  }
  if (FShadow) FShadow->SetVisible(false);
  // An expansion creates the window anew right away: the menu stays active, and its opener and
  // OnClosed hear nothing.
  if (!FReopening) {
    SetActive(false);
    LeaveDropDownOwnersMenu();
    if (DropDownOwner && IsLiveBarControl(DropDownOwner->Parent())) {
      TkdBarButtonControl* Owner = DropDownOwner;
      TCustomkdBarControl* OwnerWindow = Owner->Parent();
      // Cleared before the button is told, so that nothing called from CloseUp comes back here
      // with an owner still set.
      DropDownOwner = nullptr;
      Owner->CloseUp();
      // After Escape, Left or Right the keyboard goes on from the opener, and where the mouse
      // happens to rest must not close the chain.
      if (OwnerWindow->HandleAllocated() && !KeyHeld(VK_ESCAPE) && !KeyHeld(VK_LEFT) && !KeyHeld(VK_RIGHT)) {
        POINT P{};
        GetCursorPos(&P);
        // A press on the opener itself keeps its window going: on a button ending at x = 130 with
        // an arrow 12 wide, the release is ignored from x = 118 on. A press elsewhere closes the
        // whole chain.
        RECT R = OwnerWindow->GetItemScreenRect(Owner);
        if (PtInRect(&R, P)) {
          // The release of the press that closed the menu would open it again.
          OwnerWindow->IgnoreNextMouseUp = P.x >= R.right - Owner->GetArrowWidth();
          if (!OwnerWindow->IsMenuWindow()) OwnerWindow->CloseAll();
        } else {
          OwnerWindow->CloseAll();
        }
      }
    }
  }
  TCustomkdBarControl::DestroyWnd();
  if (!FReopening) {
    // Told after the window is gone. The handler must not free the menu, as the brush is released
    // after it.
    if (OnClosed) OnClosed(this);
    if (FNonRecentBrush) {
      DeleteObject(FNonRecentBrush);
      FNonRecentBrush = nullptr;
    }
  }
}

// ---- metrics --------------------------------------------------------------------------------

COLORREF TkdBarSubMenuControl::NonRecentColor() {
  const COLORREF C = GetSysColor(COLOR_BTNFACE);
  // Each channel is raised by 20 and held at 255: 192 becomes 212, 240 becomes 255.
  auto Up = [](int V) { return static_cast<BYTE>(std::min(V + 20, 255)); };
  return RGB(Up(GetRValue(C)), Up(GetGValue(C)), Up(GetBValue(C)));
}

// Measures with the menu's font on a screen DC, so it works before there is a window. The old font
// goes back into the DC before the DC is released.
void TkdBarSubMenuControl::CalcDrawingConsts() {
  TCustomkdBarControl::CalcDrawingConsts();
  TkdBarPaintWindow W;
  HDC DC = GetDC(nullptr);
  HFONT Font = TextFont();
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  Describe(DC, W);
  PainterOfWindow(this)->CalcMenuItemMetrics(W, ItemTextHeight, FMenuArrowWidth, FExpandButtonHeight, FMenuGlyphSize);
  FDetachMarkHeight = 0;  // measured again with the font
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
}

int32_t TkdBarSubMenuControl::GetSeparatorSize() const { return PainterOfWindow(this)->MenuSeparatorHeight(); }

// A negative answer counts as no band.
int32_t TkdBarSubMenuControl::GetBandWidth() const {
  TkdBarMenuOwner* Owner = MenuOwnerOf(FItemLinks);
  return Owner ? std::max(0, Owner->MenuBarSize()) : 0;
}

// Collects afresh what the painter has to know on each call, so a changed count, band or bitmap
// shows in the next drawing. The rectangle of the detach bar is given in window coordinates, not
// client ones.
void TkdBarSubMenuControl::DescribeMenu(HDC DC, TkdBarPaintWindow& W) {
  FillPaintWindow(W, this, DC);
  W.DockingStyle = dsNone;
  W.BandWidth = GetBandWidth();
  W.HasExpandButton = HasMark();
  W.ExpandButtonHeight = FExpandButtonHeight;
  W.ItemCount = FItemLinks ? FItemLinks->GetShownItemCount() : 0;
  W.HasDetachBar = IsDetachable();
  if (W.HasDetachBar) {
    W.DetachMarkHeight = GetDetachMarkHeight();
    W.DetachBarRect = GetDetachBarRect();
  }
  W.BackgroundBitmap = GetMenuBitmap();
  W.JointEdgeRect = GetJointEdgeRect(false);
}

// The owner's picture wins over the manager's; one that is present but empty counts as none.
TBitmap* TkdBarSubMenuControl::GetMenuBitmap() const {
  if (TkdBarMenuOwner* Owner = MenuOwnerOf(FItemLinks))
    if (TBitmap* B = Owner->MenuBackgroundBitmap(); B && !B->GetEmpty()) return B;
  TkdBarManager* M = GetBarManager();
  return M && M->GetBackgrounds() ? M->GetBackgrounds()->SubMenuBitmap() : nullptr;
}

// ---- personalized menus ---------------------------------------------------------------------

bool TkdBarSubMenuControl::Personalized() const {
  // Once the chain shows all items this is false, and with it go the limit on the entries, the
  // expand button and its timers.
  TkdBarManager* M = GetBarManager();
  return M && M->ShowsRecentItemsFirst() && FItemLinks && FItemLinks->UsesRecentItems() && !gShowAllMenuItems;
}

void TkdBarSubMenuControl::UpdateRecentCount() {
  if (!FItemLinks) return;
  if (Personalized())
    FItemLinks->SetRecentItemCount(FItemLinks->CalcRecentItemCount());
  else
    FItemLinks->SetRecentItemCount(-1);
}

// Leaves gShowAllMenuItems out on purpose of the result: an expanded menu still sets its rarely
// used entries apart. With a recent count of 5 the links from recent index 5 on are non-recent; a
// negative count stands for all visible links, so none is.
bool TkdBarSubMenuControl::IsNonRecent(const TkdBarItemLink* Link) const {
  TkdBarManager* M = GetBarManager();
  if (!Link || !FItemLinks || !M || !M->ShowsRecentItemsFirst() || !FItemLinks->UsesRecentItems()) return false;
  int32_t R = FItemLinks->CalcRecentItemCount();
  if (R < 0) R = FItemLinks->GetVisibleItemCount();
  return Link->GetRecentIndex() >= R;
}

// With 5 of 12 visible entries shown there is a button to open the rest; with all 12 shown there
// is none.
bool TkdBarSubMenuControl::HasMark() const {
  return Personalized() && FItemLinks && FItemLinks->GetShownItemCount() < FItemLinks->GetVisibleItemCount();
}

RECT TkdBarSubMenuControl::GetExpandButtonRect() const {
  RECT R{};
  if (!HandleAllocated()) return R;
  ::GetClientRect(FHandle, &R);
  // Counted up from the bottom edge: in a client area 200 high, a gap of 2 and a button of 14 give
  // a bottom of 197 and a top of 183.
  const int32_t Gap = PainterOfWindow(this)->MenuTextGap();
  R.left += Gap + GetBandWidth();
  R.right -= Gap;
  R.bottom -= Gap + 1;
  R.top = R.bottom - FExpandButtonHeight;
  return R;
}

// State 0 is the button at rest, 1 is lit, and 2 opens the rest of the menu at once. Asking for
// the present state does nothing, so a mouse resting on the button does not restart its timer.
void TkdBarSubMenuControl::SetMarkState(int32_t State) {
  TkdBarManager* M = GetBarManager();
  if (IsCustomizing() || !Personalized() || !M) return;
  if (State == FMarkState) return;
  FMarkState = State;
  if (State == 2) {
    Expand();
    return;
  }
  if (HandleAllocated()) {
    RECT R = GetExpandButtonRect();
    InvalidateRect(FHandle, &R, FALSE);
  }
  if (M->GetShowFullMenusAfterDelay()) {
    StopDelayTimer();
    if (State == 1) {
      POINT P{};
      GetCursorPos(&P);
      ::ScreenToClient(FHandle, &P);
      RECT R = GetExpandButtonRect();
      // State 1 also comes from the hot timer while the mouse is elsewhere; then the button is
      // only lit, and the menu waits for the mouse to come.
      if (PtInRect(&R, P)) StartDelayTimer(kdMenuExpandTimer, kdMenuExpandHoverDelay);
    }
  } else if (State == 1) {
    // The button does not open the rest by itself: the hint says how to.
    M->UpdateHint(true, GetResourceText(SkdExpandMenuHint));
  } else {
    M->UpdateHint(false);
  }
}

// Opens the same menu again with all its entries. The flag must be set before the new window
// counts them, and FReopening must span both the destruction and the new showing, so that neither
// the opener nor the menu sound takes part.
void TkdBarSubMenuControl::Expand() {
  if (!HasMark() || !HandleAllocated()) return;
  gShowAllMenuItems = true;
  Animating = true;
  {
    TScopedValue Reopen(FReopening, true);
    DestroyHandle();
    // Back to the wanted position, since the taller menu may have to flip or shift differently.
    SetBounds(RequestedLeft, RequestedTop, GetWidth(), GetHeight());
    ShowMenuAnimated(this);
  }
}

// One delay runs at a time: starting either timer ends the other. If SetTimer fails, 0 is kept and
// nothing is left to stop.
void TkdBarSubMenuControl::StartDelayTimer(UINT Id, UINT Ms) {
  if (!HandleAllocated()) return;
  StopDelayTimer();
  FDelayTimer = SetTimer(FHandle, Id, Ms, nullptr) ? Id : 0;
}

void TkdBarSubMenuControl::StopDelayTimer() {
  if (FDelayTimer && HandleAllocated()) KillTimer(FHandle, FDelayTimer);
  FDelayTimer = 0;
}

// A window timer repeats until it is killed, so it is stopped first to fire just once. The expand
// timer opens the rest; the hot timer only lights the button, and not while a sub-menu is open.
void TkdBarSubMenuControl::DelayTick(UINT Id) {
  StopDelayTimer();
  if (Id == kdMenuExpandTimer)
    SetMarkState(2);
  else if (!(FChildMenu && IsLiveBarControl(FChildMenu)))
    SetMarkState(1);
}

void TkdBarSubMenuControl::SetActive(bool Value) {
  const bool Was = FActive;
  TCustomkdBarControl::SetActive(Value);
  TkdBarManager* M = GetBarManager();
  // Only the step from inactive to active starts the wait; being activated again does not prolong
  // it.
  if (Value && !Was && M && Personalized() && M->GetShowFullMenusAfterDelay())
    StartDelayTimer(kdMenuExpandTimer, kdMenuExpandDelay);
}

// ---- layout ---------------------------------------------------------------------------------

void TkdBarSubMenuControl::CalcItemRects(SIZE* Needed) {
  if (!FItemLinks) return;
  const int32_t Count = FItemLinks->GetShownItemCount();
  // Links before the top index or past the last fitting row keep this empty rectangle, by which
  // Paint and hit testing pass them over.
  for (int32_t I = 0; I < Count; ++I) FItemLinks->GetShownItem(I)->ItemRect = RECT{0, 0, 0, 0};
  TkdBarItemControlPainterClass P = PainterOfWindow(this);
  HDC DC = GetDC(nullptr);
  TkdBarPaintWindow W;
  DescribeMenu(DC, W);
  ReleaseDC(nullptr, DC);
  // Before there is a window, its client area says nothing about the size to be found.
  if (Needed && !HandleAllocated()) W.ClientRect = RECT{0, 0, 0, 0};
  int32_t Top = 0, Bottom = 0;
  RECT Column{};
  P->MenuClientRect(W, Needed != nullptr, Top, Bottom, Column);
  Top = std::max(Top, static_cast<int32_t>(Column.top));
  // Holds in an expanded menu too, so the recent and non-recent bands stay distinguished there.
  const bool Pers =
      Personalized() || (W.Manager && W.Manager->ShowsRecentItemsFirst() && FItemLinks->UsesRecentItems());
  int32_t Widest = 0;
  bool PrevNonRecent = false;
  FFitCount = 0;
  // Rectangles from a measuring pass ignore the top index and the window's height, so Paint must
  // lay the entries out again before using them.
  FLayoutValid = !Needed;
  // Measuring takes in the menu from its first link without a lower limit; the other pass starts
  // at the top index and stops at the bottom.
  const int32_t From = Needed ? 0 : FTopIndex;
  const int32_t Sep = GetSeparatorSize();
  // The fit count is in shown links, as the top index is: a link taking no row (a
  // container expanded in place) counts, or a menu opening with one would take its last
  // row for the down arrow and draw none of its entries.
  int32_t Rows = 0, Placeholders = 0;
  bool Full = false;
  for (int32_t I = From; I < Count; ++I) {
    TkdBarItemLink* Link = FItemLinks->GetShownItem(I);
    TkdBarItemControl* View = Link->GetControl();
    const int32_t H = View ? View->GetHeight() : 0;
    // A container expanded in place only holds its entries' place.
    if (H <= 0) {
      ++Placeholders;
      continue;
    }
    // Only the menu's size needs the widths; a layout of the shown part measures no text.
    const int32_t ViewWidth = Needed ? View->GetWidth() : 0;
    const bool NonRecent = Pers && IsNonRecent(Link);
    const bool BandStart = Pers && (Rows == 0 ? false : NonRecent != PrevNonRecent);
    View->NonRecent = NonRecent;
    View->BandStart = BandStart;
    PrevNonRecent = NonRecent;
    if (BandStart && P->BandBoundaryTakesLine()) ++Top;
    // No line above the first row, nor under the up arrow of a scrolled menu.
    const bool Group = Link->GetBeginGroup() && Rows != 0 && !(From > 0 && Rows == 1);
    View->BeginsGroup = Group;
    if (Group) Top += Sep;
    Widest = std::max(Widest, ViewWidth);
    // The separator is already included in Top: a row of 20 starting at 180 does not fit above a
    // bottom of 195 and ends the layout.
    if (Top + H > Bottom && !Needed) {
      Full = true;
      break;
    }
    Link->ItemRect = RECT{Column.left, Top, Needed ? Column.left + Widest : Column.right, Top + H};
    Top += H;
    // Placeholders before the row that does not fit stay out, so the last fitted link
    // is a row the down arrow can take.
    FFitCount += Placeholders + 1;
    Placeholders = 0;
    ++Rows;
  }
  // When everything fitted, place holders at the end count as well; otherwise a menu closing with
  // one would seem to have more below and show a down arrow.
  if (!Full) FFitCount += Placeholders;
  if (Needed) {
    // The loop used the widest entry met so far; now that the widest of all is known, every row
    // gets the same right edge.
    for (int32_t I = 0; I < Count; ++I) FItemLinks->GetShownItem(I)->ItemRect.right = Column.left + Widest;
    SIZE S{Widest, Top - std::max(0, static_cast<int32_t>(Column.top))};
    P->AdjustMenuSize(W, S, Column);
    *Needed = S;
  }
}

// Starts from the present position, which must be the wanted one, and reports whether the menu
// ended up on the other side of its opener. OwnerItemWidth marks an opener beside the menu,
// OwnerItemHeight one above it; with neither, the menu hangs from a point.
void TkdBarSubMenuControl::PlaceOnScreen(bool& FlippedX, bool& FlippedY) {
  FlippedX = FlippedY = false;
  SIZE Client{0, 0};
  const int32_t SavedTop = FTopIndex;
  FTopIndex = 0;
  CalcItemRects(&Client);
  FTopIndex = SavedTop;
  int32_t W = Client.cx + 2, H = Client.cy + 2;  // the frame is a pixel on each side
  int32_t L = GetLeft(), T = GetTop();
  const RECT A = MonitorWorkArea(POINT{L, T});
  // Sideways.
  if (L + W > A.right) {
    if (!OwnerItemWidth) {
      L = A.right - W;
    } else if (A.right - L < L - OwnerItemWidth - A.left) {
      // In an area from 0 to 1000, a menu 200 wide at 900 with an opener 100 wide has 100 pixels
      // to its right and 700 to the left of the opener, so it goes to 900 - 100 - 200 = 600.
      L = L - OwnerItemWidth - W;
      FlippedX = true;
    }
  }
  if (L < A.left) {
    if (!OwnerItemWidth) {
      L = A.left;
    } else if (!PreferRight && L + W - A.left < A.right - (L + W + OwnerItemWidth)) {
      // Here the menu was meant to end at the opener's left edge, L + W; it moves past the opener
      // if there is more room on that side.
      L = L + W + OwnerItemWidth;
      FlippedX = true;
    }
  }
  // Covers the cases that found no better side. For a menu wider than the area the left edge wins.
  L = std::max<int32_t>(A.left, std::min<int32_t>(L, A.right - W));
  // Up and down.
  if (T + H > A.bottom) {
    if (OwnerItemHeight) {
      if (A.bottom - T < T - OwnerItemHeight - A.top) {
        // In an area 700 high, a menu of 300 at 600 under an opener 20 high goes to 600 - 20 - 300
        // = 280, as 580 pixels above beat 100 below.
        T = T - OwnerItemHeight - H;
        FlippedY = true;
      } else {
        // No better room above: the menu is cut at the lower edge and scrolls.
        H = A.bottom - T;
      }
    } else if (OwnerItemWidth || T - H < A.top) {
      // A sub-menu beside its item just shifts up, and so does a free menu that has no room above
      // its point.
      T = A.bottom - H;
    } else {
      T = T - H;
      FlippedY = true;
    }
  }
  if (T < A.top) {
    if (PreferDown) {
      // A menu that opened upward loses the part above the area, so that its lower edge stays at
      // the opener: 30 pixels too high means 30 less height.
      if (FlippedY) H -= A.top - T;
      T = A.top;
      H = std::min<int32_t>(H, A.bottom - T);
    } else if (OwnerItemHeight && T + H + OwnerItemHeight < A.bottom &&
               T - A.top < A.bottom - (T + H + OwnerItemHeight)) {
      T = T + H + OwnerItemHeight;
      H = std::min<int32_t>(H, A.bottom - T);
      FlippedY = true;
    } else {
      T = A.top;
      H = std::min<int32_t>(H, A.bottom - T);
    }
  }
  FFlippedX = FlippedX;
  FFlippedY = FlippedY;
  SetBounds(L, T, W, H);
}

bool TkdBarSubMenuControl::CanScrollDown() const {
  if (!FItemLinks) return false;
  // With 12 shown links, a top index of 3 and 6 that fit, 6 is less than the remaining 9, so there
  // is more below.
  return FFitCount < FItemLinks->GetShownItemCount() - FTopIndex;
}

void TkdBarSubMenuControl::SetTopIndex(int32_t Value) {
  // Only the lower end is held here; a caller going down has to ask CanScrollDown first.
  Value = std::max(0, Value);
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  CalcItemRects();
  if (HandleAllocated()) Invalidate();
}

// In a scrolled menu the first row gives its place to the up arrow, and the entry of that row is
// not drawn.
RECT TkdBarSubMenuControl::UpArrowRect() const {
  if (!FItemLinks || FTopIndex >= FItemLinks->GetShownItemCount()) return RECT{};
  return FItemLinks->GetShownItem(FTopIndex)->ItemRect;
}

// The last fitted row serves as the down arrow. It is cut short where it would reach into the
// expand button or the lowest two pixels.
RECT TkdBarSubMenuControl::DownArrowRect() const {
  if (!FItemLinks || FFitCount <= 0) return RECT{};
  RECT R = FItemLinks->GetShownItem(FTopIndex + FFitCount - 1)->ItemRect;
  RECT C{};
  if (HandleAllocated()) ::GetClientRect(FHandle, &C);
  R.bottom = std::min<LONG>(R.bottom, C.bottom - 2 - (HasMark() ? FExpandButtonHeight : 0));
  return R;
}

void TkdBarSubMenuControl::StartScroll(bool Up) {
  if (FScrollTimer || !HandleAllocated()) return;
  TkdBarManager* M = GetBarManager();
  // Entries pass under a resting mouse while the menu scrolls, so neither the manager nor the menu
  // may keep one selected.
  if (M && M->GetSelectedItem() && M->GetSelectedItem()->Parent() == this) M->SetSelectedItem(nullptr);
  SetSelectedControl(nullptr);
  FScrollUp = Up;
  FScrollTimer = SetTimer(FHandle, kdMenuScrollTimer, kdMenuScrollDelay, nullptr) ? kdMenuScrollTimer : 0;
}

void TkdBarSubMenuControl::StopScroll(bool SendMove) {
  if (!FScrollTimer) return;
  if (HandleAllocated()) KillTimer(FHandle, FScrollTimer);
  FScrollTimer = 0;
  // No real position equals this, so the posted move counts as movement and the entry now under a
  // resting mouse can be selected.
  FLastMousePos = POINT{-1, -1};
  if (SendMove && HandleAllocated()) {
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FHandle, &P);
    PostMessage(FHandle, WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y));
  }
}

// Moves one link per tick for as long as the mouse stays on the arrow and there is more in that
// direction, then stops and lets the mouse select again.
void TkdBarSubMenuControl::ScrollTick() {
  POINT P{};
  GetCursorPos(&P);
  ::ScreenToClient(FHandle, &P);
  const RECT R = FScrollUp ? UpArrowRect() : DownArrowRect();
  const bool Possible = FScrollUp ? CanScrollUp() : CanScrollDown();
  if (PtInRect(&R, P) && Possible) {
    SetTopIndex(FTopIndex + (FScrollUp ? -1 : 1));
    return;
  }
  StopScroll(true);
}

void TkdBarSubMenuControl::KeepInView(TkdBarItemControl* View) {
  if (!View || !FItemLinks) return;
  const int32_t Index = FItemLinks->ShownIndexOf(View->ItemLink());
  if (Index < 0) return;
  // The row at the top index is the up arrow, so an entry there counts as hidden too: with top
  // index 5, entry 5 needs a top index of 4. For entry 0 the -1 is raised to 0.
  if (FTopIndex > 0 && Index <= FTopIndex) {
    SetTopIndex(Index - 1);
    return;
  }
  bool Moved = false;
  // Advance until the view lies above the down arrow.
  while (CanScrollDown() && Index >= FTopIndex + FFitCount - 1) {
    // Stepped directly instead of through SetTopIndex, which would ask for a repaint at each step;
    // one at the end is enough.
    ++FTopIndex;
    CalcItemRects();
    Moved = true;
  }
  if (Moved && HandleAllocated()) Invalidate();
}

// ---- views ----------------------------------------------------------------------------------

void TkdBarSubMenuControl::CreateControls() {
  // While customizing, containers stay as single links. A filled list of records means they are
  // already expanded, and expanding them again would double their entries. The restoring flag
  // keeps Rebuild from answering each inserted link.
  if (!IsCustomizing() && FItemLinks && !FRestoringContainers && FContainerLinks.empty() && !FClosing) {
    // Each container puts its entries after its own link, which then only holds the place.
    // The window takes the new links as a whole afterwards, not one by one.
    TScopedValue Expanding(FRestoringContainers, true);
    std::vector<const TkdBarItem*> Seen;
    for (int32_t I = 0; I < FItemLinks->GetCount(); ++I) {
      TkdBarItemLink* Link = FItemLinks->GetItem(I);
      auto* Source = dynamic_cast<TkdBarContainerSource*>(Link->GetItem());
      if (!Source || !Link->GetVisible() || FItemLinks->VisibleIndexOf(Link) < 0) continue;
      // Several links may show the same container; only the first one asks it for fresh data.
      const bool First = std::find(Seen.begin(), Seen.end(), Link->GetItem()) == Seen.end();
      Seen.push_back(Link->GetItem());
      const int32_t Added = Source->AddListedItemLinks(FItemLinks, I + 1, Link, First);
      FContainerLinks.push_back(TContainerRecord{Link, Source, Added});
      // Steps over the links just inserted, so that generated entries are not expanded in their
      // turn.
      I += Added;
    }
  }
  TCustomkdBarControl::CreateControls();
}

void TkdBarSubMenuControl::DestroyControls() {
  // The views go first, since they belong to links that are about to be removed.
  TCustomkdBarControl::DestroyControls();
  if (FRestoringContainers || FContainerLinks.empty() || !FItemLinks) return;
  TScopedValue Restoring(FRestoringContainers, true);
  for (auto It = FContainerLinks.rbegin(); It != FContainerLinks.rend(); ++It) {
    // The position is looked up again, as links may have moved since; if the container's own link
    // is gone, there is no place to remove from.
    const int32_t Index = FItemLinks->IndexOf(It->Link);
    if (Index >= 0) It->Source->RemoveListedItemLinks(FItemLinks, Index + 1, It->Added);
  }
  std::vector<TContainerRecord> Done;
  // The records leave the member before the containers are told, and they are told only after the
  // generated links are out: a container may clear its items then, even if it was listed twice.
  Done.swap(FContainerLinks);
  for (const TContainerRecord& R : Done) R.Source->ContainerClosed();
}

// The arrows and the expand button lie over the rows, so a point on them must not find the entry
// underneath.
TCustomkdBarControl::TItemHit TkdBarSubMenuControl::HitTestItemControl(POINT P) {
  const RECT Up = UpArrowRect(), Down = DownArrowRect();
  if ((CanScrollUp() && PtInRect(&Up, P)) || (CanScrollDown() && PtInRect(&Down, P))) return TItemHit{};
  if (HasMark()) {
    RECT E = GetExpandButtonRect();
    if (PtInRect(&E, P)) return TItemHit{};
  }
  return TCustomkdBarControl::HitTestItemControl(P);
}

void TkdBarSubMenuControl::DrawItemControl(TkdBarItemControl* View) {
  // The whole menu is painted after the last frame; a single entry drawn earlier would appear in
  // the middle of the animation.
  if (FClosing || Animating) return;
  TCustomkdBarControl::DrawItemControl(View);
}

void TkdBarSubMenuControl::ChangeSelectedControl(TkdBarItemControl* Value) {
  TkdBarManager* M = GetBarManager();
  // Each change of selection starts the wait anew, so the expand button lights up only after the
  // selection has rested.
  if (FMarkState == 0 && M && FActive && Personalized() && M->GetShowFullMenusAfterDelay()) {
    StopDelayTimer();
    StartDelayTimer(kdMenuHotTimer, kdMenuExpandDelay);
  }
  if (Value && FMarkState != 0) SetMarkState(0);
  // Scrolled into view before the base class selects it, so that the view has its rectangle by
  // then.
  KeepInView(Value);
  TCustomkdBarControl::ChangeSelectedControl(Value);
  if (M) M->SetSelectedItem(Value);
  // Hovering a view starts opening its sub-menu; keys only select.
  if (Value && Value->SelectedByMouse() && !IsCustomizing() && !Value->IsActive()) Value->Activate();
}

// Asks up the chain: a free popup menu and its sub-menus take the right button as the left one,
// while menus hanging from a toolbar or a drop-down button do not.
bool TkdBarSubMenuControl::RightButtonActsAsLeft() const {
  if (OwnerItemWidth || OwnerItemHeight) {
    if (FParentBarControl && !IsLiveBarControl(FParentBarControl)) return false;
    if (auto* Parent = dynamic_cast<TkdBarSubMenuControl*>(FParentBarControl)) return Parent->RightButtonActsAsLeft();
    if (FParentBarControl || DropDownOwner) return false;
  }
  return true;
}

// ---- chain ------------------------------------------------------------------------------------

void TkdBarSubMenuControl::CloseAll() {
  // With a live parent the base class closes the chain. A drop-down button's menu closes itself
  // and hands on to the button's window, and a root menu simply closes.
  if (FParentBarControl && IsLiveBarControl(FParentBarControl)) {
    TCustomkdBarControl::CloseAll();
    return;
  }
  if (DropDownOwner && IsLiveBarControl(DropDownOwner->Parent())) {
    // Copied to a local because Close frees this menu, and DropDownOwner can no longer be read
    // after it.
    TCustomkdBarControl* OwnerWindow = DropDownOwner->Parent();
    SetActive(false);
    Close();
    if (IsLiveBarControl(OwnerWindow)) OwnerWindow->CloseAll();
    return;
  }
  FChildMenu = nullptr;
  Close();
}

void TkdBarSubMenuControl::Rebuild() {
  // Expanding containers changes the links as well; without this test each change would rebuild
  // the menu in the middle of it.
  if (FClosing || FRestoringContainers || !HandleAllocated() || !FItemLinks) return;
  FLayoutValid = false;
  // The link is remembered and not its view, as the views are about to be destroyed. It may be
  // gone from the menu too, so it is looked up among the shown links before it is used.
  TkdBarItemLink* Selected = FSelectedControl ? FSelectedControl->ItemLink() : nullptr;
  DestroyControls();
  CreateControls();
  UpdateRecentCount();
  const bool WasVisible = IsWindowVisible(FHandle) != 0;
  if (GetLeft() != RequestedLeft || GetTop() != RequestedTop) {
    // A flipped or shifted menu is hidden while it returns to its wanted position to be placed
    // anew, or it would be seen to jump.
    ShowWindow(FHandle, SW_HIDE);
    SetBounds(RequestedLeft, RequestedTop, GetWidth(), GetHeight());
  }
  bool X = false, Y = false;
  PlaceOnScreen(X, Y);
  CalcItemRects();
  // After entries were removed the old top index may leave empty room below, so the menu scrolls
  // back until something lies below again or the first entry is reached.
  while (FTopIndex > 0 && !CanScrollDown()) {
    --FTopIndex;
    CalcItemRects();
  }
  if (FTopIndex > 0 || CanScrollDown()) {
    if (CanScrollDown() && FTopIndex > 0) {
      ++FTopIndex;
      CalcItemRects();
    }
  }
  if (WasVisible && !IsWindowVisible(FHandle)) ShowMenuAnimated(this);
  Invalidate();
  if (Selected && FItemLinks->ShownIndexOf(Selected) >= 0 && Selected->GetControl())
    SetSelectedControl(Selected->GetControl());
}

// ---- messages --------------------------------------------------------------------------------

void TkdBarSubMenuControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      // The parameter points to a rectangle in both forms of this message, as the larger structure
      // begins with one. The client area loses a pixel on each side, which PlaceOnScreen adds as
      // 2, and the detach bar lies above it.
      auto* R = reinterpret_cast<RECT*>(Message.LParam);
      InflateRect(R, -1, -1);
      if (IsDetachable()) R->top += GetDetachBarHeight();
      Message.Result = 0;
      return;
    }
    // The frame and the detach bar count as client area too, so their mouse input arrives as
    // ordinary client messages.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case kdMenuDetachHintMessage:
      // Tested again, because the mouse may have left the bar since the message was posted.
      if (FDetachBarHot)
        if (TkdBarManager* M = GetBarManager()) M->UpdateHint(true, GetResourceText(SkdDetachMenuHint));
      return;
    case WM_SIZE: FLayoutValid = false; break;
    case WM_NCPAINT:
    case WM_PRINT: {
      HDC DC = Message.Msg == WM_PRINT ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(FHandle);
      RECT R{};
      ::GetWindowRect(FHandle, &R);
      OffsetRect(&R, -R.left, -R.top);
      TkdBarPaintWindow W;
      DescribeMenu(DC, W);
      PainterOfWindow(this)->DrawMenuFrame(W, DC, R);
      if (Message.Msg == WM_PRINT) {
        if (Message.LParam & PRF_CLIENT) {
          POINT Old{};
          // The caller's DC starts at the window's corner; this origin moves the client painting
          // in by the one-pixel frame.
          SetWindowOrgEx(DC, -1, -1, &Old);
          SendMessage(FHandle, WM_PRINTCLIENT, Message.WParam, PRF_CLIENT);
          SetWindowOrgEx(DC, Old.x, Old.y, nullptr);
        }
      } else {
        ReleaseDC(FHandle, DC);
      }
      return;
    }
    case WM_TIMER:
      switch (Message.WParam) {
        case kdMenuScrollTimer: ScrollTick(); return;
        case kdMenuHotTimer:
        case kdMenuExpandTimer: DelayTick(static_cast<UINT>(Message.WParam)); return;
        case kdMenuAnimationTimer: AnimationTick(); return;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    // Input and destruction both need the complete menu, so the frames end before the base class
    // sees the message.
    case WM_DESTROY: WaitForAnimation(); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // The base class may close the menu here, hence the tests of Alive before anything else is
      // done with it.
      TCustomkdBarControl::WndProc(Message);
      // While customizing: the popup of the command under the mouse.
      if (Message.Msg == WM_RBUTTONDOWN && Alive() && IsCustomizing() &&
          ShowCustomizingPopup(this, POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}))
        return;
      if (Alive() && HandleAllocated() && RightButtonActsAsLeft())
        SendMessage(FHandle, Message.Msg == WM_RBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, Message.LParam);
      return;
  }
  TCustomkdBarControl::WndProc(Message);
}

void TkdBarSubMenuControl::HandleKeyDown(uint16_t& Key) {
  WaitForAnimation();
  if (!FItemLinks || !Alive()) return;
  const bool Ctrl = KeyHeld(VK_CONTROL), Shift = KeyHeld(VK_SHIFT), Alt = KeyHeld(VK_MENU);
  if (HasMark()) {
    TkdBarItemLink* Last = FItemLinks->GetLastSelectable();
    const bool OnLast = FSelectedControl && Last && FSelectedControl->ItemLink() == Last;
    // Ctrl+Down opens the rest of a shortened menu from any entry; plain Down or Tab does so only
    // from the last shown one.
    if ((Key == VK_DOWN && Ctrl) || ((Key == VK_TAB || Key == VK_DOWN) && !Ctrl && !Shift && !Alt && OnLast)) {
      // After plain Down or Tab the key is sent again, so that it moves on into the entries that
      // have just appeared.
      const bool Resend = !Ctrl;
      const TLifeFlag::TWatch Self = FLife.Watch();
      TkdBarItemLink* Keep = OnLast ? Last : nullptr;
      Expand();
      if (!Self.Alive()) return;
      // The link outlives the new window but its view does not, so the view is asked for again.
      if (Keep && Keep->GetControl()) SetSelectedControl(Keep->GetControl());
      if (Resend && HandleAllocated()) SendMessage(FHandle, WM_KEYDOWN, Key, 0);
      return;
    }
  }
  if (!ActiveBarControl()) return;
  // The selected view has the first say, so an edit field or a sub-item can use the arrows before
  // the menu does.
  if (PassKeyToSelected(Key)) return;
  switch (Key) {
    case VK_UP:
    case VK_DOWN: SelectNext(Key == VK_DOWN); return;
    case VK_RETURN:
      if (FSelectedControl) FSelectedControl->ControlClick(false);
      return;
    case VK_ESCAPE: {
      TCustomkdBarControl* Parent =
          FParentBarControl && IsLiveBarControl(FParentBarControl) ? FParentBarControl : nullptr;
      // A parent with a selection closes this menu through the view that opened it and keeps that
      // view selected. Leaving drop-down mode keeps a toolbar from going on as if a menu were
      // open.
      if (Parent && Parent->GetSelectedControl()) {
        TkdBarItemControl* View = Parent->GetSelectedControl();
        if (auto* Toolbar = dynamic_cast<TkdBarControl*>(Parent)) Toolbar->DropDownMode = false;
        View->DeactivateNow();
      } else {
        Close();
      }
      return;
    }
    case VK_LEFT: {
      TCustomkdBarControl* Parent = FParentBarControl && IsLiveBarControl(FParentBarControl)
                                        ? FParentBarControl
                                        : (DropDownOwner ? DropDownOwner->Parent() : nullptr);
      if (!Parent || !Parent->GetSelectedControl()) return;
      // Under another menu, Left only closes this one. Under a horizontal toolbar the key goes to
      // the toolbar, and under a vertical one it acts as Escape.
      if (Parent->IsMenuWindow()) {
        Parent->GetSelectedControl()->DeactivateNow();
        return;
      }
      TkdBarControl* Root = RootToolbarControl();
      if (!Root) return;
      if (Root->IsVertical())
        SendMessage(FHandle, WM_KEYDOWN, VK_ESCAPE, 0);
      else
        SendMessage(Root->GetHandle(), WM_KEYDOWN, VK_LEFT, 0);
      return;
    }
    case VK_RIGHT:
      // Only a chain that hangs from a toolbar has a root to pass the key to; in a free popup menu
      // nothing happens.
      if (TkdBarControl* Root = RootToolbarControl(); Root && Root->HandleAllocated())
        SendMessage(Root->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
      return;
  }
  TCustomkdBarControl::HandleKeyDown(Key);
}

// With nothing selected, Down starts at the first selectable entry and Up at the last. False means
// there was no entry to go to, and the selection stays.
bool TkdBarSubMenuControl::SelectNext(bool Forward) {
  TkdBarItemLink* Selected = FSelectedControl ? FSelectedControl->ItemLink() : nullptr;
  TkdBarItemLink* Next = Forward
                             ? (Selected ? FItemLinks->GetNextSelectable(Selected) : FItemLinks->GetFirstSelectable())
                             : (Selected ? FItemLinks->GetPrevSelectable(Selected) : FItemLinks->GetLastSelectable());
  if (!Next || !Next->GetControl()) return false;
  SetSelectedControl(Next->GetControl());
  return true;
}

void TkdBarSubMenuControl::HandleLButtonDown(POINT P, TShiftState Shift) {
  if (FScrollTimer) return;
  WaitForAnimation();
  if (!Alive()) return;
  if (FDetachBarHot) {
    DragDetach();
    return;
  }
  if (HasMark()) {
    RECT E = GetExpandButtonRect();
    if (PtInRect(&E, P)) {
      // The mouse has usually lit the button before the press, which then opens the rest; a press
      // on a button at rest only lights it.
      if (FMarkState != 0) {
        SetMarkState(2);
      } else {
        SetSelectedControl(nullptr);
        SetMarkState(1);
      }
      return;
    }
  }
  TkdBarItemControl* View = ItemControlAtPos(P);
  if (View) View->OpenedByMouse = true;
  TCustomkdBarControl::HandleLButtonDown(P, Shift);
}

void TkdBarSubMenuControl::HandleLButtonUp(POINT P) {
  if (!IgnoreNextMouseUp) {
    TkdBarItemControl* View = ItemControlAtPos(P);
    // A sub-item is opened by its press; its release clicks nothing.
    if (View && !View->CanClick()) return;
  }
  TCustomkdBarControl::HandleLButtonUp(P);
}

void TkdBarSubMenuControl::HandleMouseMove(POINT P) {
  POINT S = P;
  ::ClientToScreen(FHandle, &S);
  // A window growing under a resting mouse brings move messages too. Screen coordinates show that
  // the mouse stood still, so only a real movement cuts the animation short.
  if (IsAnimatingNow() && S.x == FLastMousePos.x && S.y == FLastMousePos.y) return;
  WaitForAnimation();
  if (!Alive() || !HandleAllocated()) return;
  // The parent keeps the view that opened this menu selected.
  if (OwnerSubItemControl && FParentBarControl && IsLiveBarControl(FParentBarControl) &&
      FParentBarControl->GetSelectedControl() != OwnerSubItemControl &&
      FParentBarControl->ContainsItemControl(OwnerSubItemControl))
    FParentBarControl->SetHotControl(OwnerSubItemControl);
  const bool Moved = S.x != FLastMousePos.x || S.y != FLastMousePos.y;
  if (IsDetachable()) {
    const RECT D = GetDetachBarRect();
    // The detach bar lies outside the client area, so the point is compared in window coordinates.
    const bool Over = PtInRect(&D, ClientToWindow(P)) != 0;
    SetDetachBarHot(Over);
    if (Over) {
      FLastMousePos = S;
      return;
    }
  }
  if (HasMark()) {
    RECT E = GetExpandButtonRect();
    const bool Over = PtInRect(&E, P) != 0;
    if (Over && FMarkState == 0) {
      FLastMousePos = S;
      SetSelectedControl(nullptr);
      SetMarkState(1);
      return;
    }
    if (!Over && FMarkState == 1) SetMarkState(0);
    if (Over) return;
  }
  const RECT Up = UpArrowRect(), Down = DownArrowRect();
  const bool OverUp = CanScrollUp() && PtInRect(&Up, P);
  const bool OverDown = CanScrollDown() && PtInRect(&Down, P);
  if (OverUp || OverDown) {
    // Scrolling starts only on a real movement, not because an entry row became an arrow under a
    // resting mouse.
    if (Moved && !FScrollTimer) StartScroll(OverUp);
    FLastMousePos = S;
    return;
  }
  // This move is being handled already, so no further one is posted.
  if (FScrollTimer) StopScroll(false);
  TCustomkdBarControl::HandleMouseMove(P);
}

void TkdBarSubMenuControl::HandleMouseLeave() {
  // No more moves arrive once the mouse is out, so the hot bar and the running scroll are ended
  // here.
  SetDetachBarHot(false);
  if (FScrollTimer) StopScroll(false);
  TCustomkdBarControl::HandleMouseLeave();
  // A menu keeps the view whose sub-menu is open selected when the mouse goes into it.
  if (FActive && FSelectedControl && !(FChildMenu && IsLiveBarControl(FChildMenu))) {
    FSelectedControl->SetSelectedByMouse(true);
    SetHotControl(nullptr);
  }
}

// ---- detach bar ----------------------------------------------------------------------------

bool TkdBarSubMenuControl::IsDetachable() const {
  if (!OwnerSubItemControl) return false;
  auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(OwnerSubItemControl->Item());
  return Sub && Sub->Detachable;
}

bool TkdBarSubMenuControl::CanDetach() const {
  if (!IsDetachable()) return false;
  auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(OwnerSubItemControl->Item());
  TkdBarManager* M = GetBarManager();
  // A negative index means that the sub-item names no bar to detach into.
  const int32_t Index = Sub->GetDetachingBar();
  if (Index < 0 || !M) return false;
  TkdBar* Bar = M->GetBars()->GetItem(Index);
  // Floating the bar this menu hangs from would pull the ground from under the drag.
  return !(FParentBarControl && Bar->GetControl() == FParentBarControl);
}

int32_t TkdBarSubMenuControl::GetDetachMarkHeight() const {
  if (FDetachMarkHeight > 0) return FDetachMarkHeight;
  HDC DC = GetDC(nullptr);
  HFONT Font = TextFont();
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  SIZE S{};
  GetTextExtentPoint32(DC, "Qq", 2, &S);
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // Half the text height, rounded up and made odd: a text of 16 gives 8 and then 9, one of 13
  // gives 7. The value is kept until CalcDrawingConsts sets it to 0.
  int32_t H = (S.cy + 1) / 2;
  if (H % 2 == 0) ++H;
  FDetachMarkHeight = H;
  return H;
}

int32_t TkdBarSubMenuControl::GetDetachBarHeight() const {
  TkdBarPaintWindow W;
  W.DetachMarkHeight = GetDetachMarkHeight();
  return PainterOfWindow(this)->DetachBarHeight(W);
}

RECT TkdBarSubMenuControl::GetDetachBarRect() const {
  RECT R{0, 0, GetWidth(), GetHeight()};
  if (HandleAllocated()) {
    ::GetWindowRect(FHandle, &R);
    OffsetRect(&R, -R.left, -R.top);
  }
  PainterOfWindow(this)->InsetMenuDetachBar(R);
  R.bottom = R.top + GetDetachMarkHeight();
  return R;
}

POINT TkdBarSubMenuControl::ClientToWindow(POINT P) const {
  RECT W{};
  ::GetWindowRect(FHandle, &W);
  ::ClientToScreen(FHandle, &P);
  return POINT{P.x - W.left, P.y - W.top};
}

void TkdBarSubMenuControl::SetDetachBarHot(bool Value) {
  // The bar does not light up while customizing, nor while another window holds the mouse.
  if (Value && (IsCustomizing() || (GetCapture() && GetCapture() != FHandle))) Value = false;
  if (Value == FDetachBarHot || !HandleAllocated()) return;
  FDetachBarHot = Value;
  // Drawn at once on the window DC, as invalidating the client area would not reach the bar.
  HDC DC = GetWindowDC(FHandle);
  TkdBarPaintWindow W;
  DescribeMenu(DC, W);
  PainterOfWindow(this)->FillMenuDetachBar(W, DC, W.DetachBarRect);
  ReleaseDC(FHandle, DC);
  SetSizeAllCursor(Value);
  TkdBarManager* M = GetBarManager();
  if (Value) {
    // Without this request Windows sends no leave message, and the bar would stay hot.
    TRACKMOUSEEVENT T{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&T);
    // Asked once the input of this move is through: the leave of the window the cursor
    // came from would cancel it otherwise.
    PostMessage(FHandle, kdMenuDetachHintMessage, 0, 0);
  } else if (M && !FSelectedControl) {
    M->UpdateHint(false);
  }
}

void TkdBarSubMenuControl::DragDetach() {
  TkdBarItemControl* View = OwnerSubItemControl;
  auto* Sub = View ? dynamic_cast<TCustomkdBarSubItem*>(View->Item()) : nullptr;
  if (!Sub) return;
  // The detaching handler may close this menu, so the watch is asked before any member is read
  // again.
  const TLifeFlag::TWatch Self = FLife.Watch();
  Sub->DoDetaching();
  if (!Self.Alive() || !CanDetach()) return;
  TkdBarManager* M = GetBarManager();
  TkdBar* Bar = M->GetBars()->GetItem(Sub->GetDetachingBar());
  TCustomkdBarControl* Parent = FParentBarControl && IsLiveBarControl(FParentBarControl) ? FParentBarControl : nullptr;
  if (!Parent || !Parent->HandleAllocated()) return;
  SetDetachBarHot(false);
  // The drag may close this menu: what the loop needs is taken now.
  RECT Home = GetDetachBarRect();
  RECT Window{};
  ::GetWindowRect(FHandle, &Window);
  OffsetRect(&Home, Window.left, Window.top);
  // The mouse has to go more than 15 pixels beyond the bar before anything floats, and coming back
  // within that range calls the drag off.
  InflateRect(&Home, 15, 15);
  const int32_t HalfCaption = PainterOfWindow(this)->FloatCaptionHeight() / 2;
  // The parent's window takes the capture, since this menu closes during the drag and would lose
  // it.
  const HWND Capture = Parent->GetHandle();
  auto ViewLives = [&] { return IsLiveBarControl(Parent) && Parent->ContainsItemControl(View); };
  auto Reopen = [&] {
    if (!ViewLives()) return;
    if (auto* SubView = dynamic_cast<TkdBarSubItemControl*>(View)) SubView->OpenNow();
  };
  // Where the bar was, to give it back when the drag is called off.
  const bool WasVisible = Bar->GetVisible();
  const TkdBarDockingStyle WasStyle = Bar->GetDockingStyle();
  TkdBarDockControl* WasDock = Bar->GetDockControl();
  // Hidden while it returns to its dock, so the bar is not seen on the way; then its former
  // visibility is given back.
  auto PutBack = [&] {
    Bar->SetVisible(false);
    if (WasStyle != dsNone) Bar->SetDockingStyleAndControl(WasStyle, WasDock);
    Bar->SetVisible(WasVisible);
  };

  M->SetDetachingMenu(true);
  // Holds only the manager, so it still works on each way out after this menu has been freed.
  TScopeExit EndDetaching([M] { M->SetDetachingMenu(false); });
  SetCapture(Capture);
  bool Floated = false, Dropped = false, BackHome = false;
  // No real position equals this, so the first move is always looked at.
  POINT Last{INT32_MIN, INT32_MIN};
  MSG Msg;
  // Ends on a drop, on Escape, on the way back home or when another window takes the capture;
  // other keys are swallowed meanwhile.
  while (GetCapture() == Capture) {
    if (!klv::platform::GetModalMessage(Msg)) break;
    if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
      if (Msg.wParam == VK_ESCAPE) break;
      continue;
    }
    if (Msg.message == WM_KEYUP || Msg.message == WM_SYSKEYUP || Msg.message == WM_CHAR) continue;
    if (Msg.message == WM_LBUTTONUP) {
      Dropped = true;
      break;
    }
    if (Msg.message != WM_MOUSEMOVE) {
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
      continue;
    }
    POINT P{};
    GetCursorPos(&P);
    if (P.x == Last.x && P.y == Last.y) continue;
    Last = P;
    const bool Inside = PtInRect(&Home, P) != 0;
    if (!Floated) {
      if (Inside) continue;
      // Closes this menu. From here on the loop uses only its locals.
      if (View && ViewLives()) View->DeactivateNow();
      if (Bar->GetDockingStyle() != dsNone) {
        Bar->SetVisible(false);
        Bar->SetDockingStyle(dsNone);
      }
      if (!Bar->GetVisible()) {
        Bar->SetFloatLeft(P.x - 100);
        Bar->SetFloatTop(P.y - HalfCaption);
        Bar->SetVisible(true);
      }
      Floated = true;
      continue;
    }
    if (Inside) {
      BackHome = true;
      break;
    }
    if (TkdBarControl* W = Bar->GetControl(); W && W->HandleAllocated())
      SetWindowPos(W->GetHandle(), nullptr, P.x - W->GetWidth() / 2, P.y - HalfCaption, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (GetCapture() == Capture) ReleaseCapture();
  // Dropped while floating: the bar stays where it is and the open chain closes. A release before
  // the bar has floated changes nothing, and the menu stays open.
  if (Floated && Dropped) {
    if (TCustomkdBarControl* Active = TCustomkdBarControl::ActiveBarControl())
      Active->CloseAll();
    else if (IsLiveBarControl(Parent))
      Parent->CloseAll();
    return;
  }
  if (Floated) PutBack();
  if (Floated || BackHome) Reopen();
}

// ---- painting -------------------------------------------------------------------------------

void TkdBarSubMenuControl::FillBackground(HDC DC, const RECT& R) {
  TkdBarPaintWindow W;
  DescribeMenu(DC, W);
  PainterOfWindow(this)->DrawMenuBackgroundPart(W, DC, W.BkBrush, R);
}

// Uses the plain background if the brush could not be created.
void TkdBarSubMenuControl::FillNonRecentBackground(HDC DC, const RECT& R) {
  TkdBarPaintWindow W;
  DescribeMenu(DC, W);
  PainterOfWindow(this)->DrawMenuBackgroundPart(W, DC, FNonRecentBrush ? FNonRecentBrush : W.BkBrush, R);
}

void TkdBarSubMenuControl::Paint() {
  if (Animating || FClosing || !FItemLinks) return;
  ++PaintCount;
  HDC DC = Canvas()->GetHandle();
  TkdBarItemControlPainterClass P = PainterOfWindow(this);
  TkdBarPaintWindow W;
  DescribeMenu(DC, W);
  RECT R = W.ClientRect;
  // A repaint of a few entries (a hover step) leaves the frame and the empty parts alone:
  // their fills run down the whole menu.
  RECT Clip{};
  GetClipBox(DC, &Clip);
  auto Touches = [&](const RECT& Part) {
    RECT I{};
    return IntersectRect(&I, &Clip, &Part) != 0;
  };
  // True once the clip comes within two pixels of an edge of the client area, where the frame is
  // drawn.
  const bool NearEdge =
      Clip.left < R.left + 2 || Clip.top < R.top + 2 || Clip.right > R.right - 2 || Clip.bottom > R.bottom - 2;
  if (NearEdge)
    P->DrawMenuDetachBarFrame(W, DC, W.BkBrush, R);
  else
    InflateRect(&R, -2, -2);
  const int32_t Band = GetBandWidth();
  if (FItemLinks->GetShownItemCount() > 0) {
    if (!FLayoutValid) CalcItemRects();
    // At least one row is assumed, even if none fitted; the last index is therefore tested before
    // its link is read.
    const int32_t N = std::max(1, FFitCount);
    TkdBarMenuBackground B;
    B.Scrolled = CanScrollUp();
    B.FirstItemRect = UpArrowRect();
    B.CanScrollDown = CanScrollDown();
    const int32_t LastIndex = FTopIndex + N - 1;
    TkdBarItemLink* Last = LastIndex < FItemLinks->GetShownItemCount() ? FItemLinks->GetShownItem(LastIndex) : nullptr;
    RECT Below = Last ? Last->ItemRect : RECT{};
    if (B.CanScrollDown) {
      B.BelowLastRect = DownArrowRect();
    } else {
      // Nothing below to scroll to: an empty strip along the lower edge of the last row tells the
      // painter where the background takes over.
      B.BelowLastRect = RECT{R.left + Band, Below.bottom, R.right, Below.bottom};
      if (Last && Last->GetControl()) {
        B.LastStartsBand = Last->GetControl()->BandStart;
        B.LastNonRecent = Last->GetControl()->NonRecent;
      }
    }
    B.ExpandButtonRect = GetExpandButtonRect();
    B.ExpandButtonHot = FMarkState != 0;
    const RECT Rest{R.left, B.BelowLastRect.top, R.right, W.ClientRect.bottom};
    if (NearEdge || (B.Scrolled && Touches(B.FirstItemRect)) || Touches(Rest)) P->DrawMenuBackground(W, DC, B);
    // The arrow rows are left out: with top index 3, six fitted rows and both arrows, entries 4 to
    // 7 are drawn while rows 3 and 8 hold the arrows.
    const int32_t First = FTopIndex + (B.Scrolled ? 1 : 0);
    const int32_t End = FTopIndex + N - 1 - (B.CanScrollDown ? 1 : 0);
    for (int32_t I = First; I <= End && I < FItemLinks->GetShownItemCount(); ++I) {
      TkdBarItemLink* Link = FItemLinks->GetShownItem(I);
      TkdBarItemControl* View = Link->GetControl();
      if (!View || IsRectEmpty(&Link->ItemRect) || !RectVisible(DC, &Link->ItemRect)) continue;
      ++ViewsDrawn;
      // Cleared first, so that an entry which no longer begins a group keeps no old separator.
      View->SeparatorRect = RECT{0, 0, 0, 0};
      if (View->BeginsGroup) {
        TkdBarPaintView V;
        V.Window = &W;
        V.Layout = vlMenu;
        V.NonRecent = View->NonRecent;
        V.BandStart = View->BandStart;
        V.HasSeparator = true;
        P->DrawMenuSeparator(W, V, Band == 0, Link->ItemRect, DC);
        View->SeparatorRect = V.SeparatorRect;
      }
      View->Paint(DC, Link->ItemRect, vlMenu);
      DrawCustomizingFocus(DC, View);
    }
  } else {
    RECT Items = R;
    Items.left += Band;
    FillBackground(DC, Items);
  }
  if (Band > 0) {
    // Painted last, so that the owner's band lies over the background.
    if (TkdBarMenuOwner* Owner = MenuOwnerOf(FItemLinks)) {
      RECT BandRect{R.left, R.top, R.left + Band, R.bottom};
      Owner->PaintMenuBar(Canvas(), BandRect);
    }
  }
}
