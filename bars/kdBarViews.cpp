// Item views and the button view.
#include "bars/kdBarViews.h"

#include <algorithm>
#include <unordered_map>

#include "bars/kdBarDraw.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarPopupMenu.h"
#include "lookandfeel/kdOffice11.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/ImageList.h"
#include "classlib/ShortCuts.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Views that measure, paint and take input for the links shown in a bar or menu window. A view
// reads what it shows through its link and the link's item; a change comes back as a repaint of
// the view or, where sizes may shift, a rebuild of the window. Input runs from ControlClick
// through Press to Click, which hands the command to the item. The button view derives width and
// height from a length along the bar and a thickness across it, and paints by filling a
// description for the manager's painter. Closing menus, click handlers and rebuilds can free a
// view in mid-call, so the order of steps and the life checks matter.
KLV_CLASS_IMPL(TkdBarItemControl)
KLV_CLASS_IMPL(TkdBarButtonControl)

const TkdBarItemControlClassOps* ItemControlClassOps(TClass AClass) {
  // A cross cast: the metaclass of a view class inherits the constructor interface beside its
  // class data, so any other class, or a null one, gives nullptr.
  return dynamic_cast<const TkdBarItemControlClassOps*>(AClass);
}

// ---- base view ------------------------------------------------------------------------------

TkdBarItemControl::TkdBarItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : FParent(AParent), FItemLink(AItemLink) {}

// Withdraws the pointers that the manager and the window may still hold to this view as their
// selection; left in place they would dangle.
TkdBarItemControl::~TkdBarItemControl() {
  TkdBarManager* Manager = GetBarManager();
  if (Manager && Manager->GetSelectedItem() == this) Manager->SetSelectedItem(nullptr);
  // The window can go before its views, so it is tested for life before it is asked anything.
  if (FParent && IsLiveBarControl(FParent) && FParent->GetSelectedControl() == this) {
    // Clearing directly: the view is going, nothing of it may be repainted.
    FParent->TCustomkdBarControl::SetSelectedControl(nullptr);
  }
}

TkdBarItem* TkdBarItemControl::Item() const { return FItemLink ? FItemLink->GetItem() : nullptr; }

// The link decides whenever there is one, even if it has no manager; the window is asked only for
// a view without a link.
TkdBarManager* TkdBarItemControl::GetBarManager() const {
  return FItemLink ? FItemLink->GetBarManager() : (FParent ? FParent->GetBarManager() : nullptr);
}

// Skipped while the window tears down its views or has no handle yet, so notifications arriving at
// such times do no drawing.
void TkdBarItemControl::Repaint() {
  if (FParent && IsLiveBarControl(FParent) && !FParent->IsDestroyingViews() && FParent->HandleAllocated())
    FParent->DrawItemControl(this);
}

void TkdBarItemControl::DescribePopupJoint(TkdBarPaintView& V, TCustomkdBarControl* Popup) const {
  if (!Popup || !Popup->HandleAllocated() || !FParent || !FParent->HandleAllocated() || !FItemLink) return;
  // The edge comes in screen coordinates, as the mapping below shows. An empty edge leaves V as
  // the caller set it up.
  RECT Edge = Popup->GetJointEdgeRect(true);
  if (IsRectEmpty(&Edge)) return;
  RECT Popped{};
  ::GetWindowRect(Popup->GetHandle(), &Popped);
  const RECT Own = FParent->GetItemScreenRect(const_cast<TkdBarItemControl*>(this));
  // An edge one pixel high is horizontal, so the tops are compared; otherwise the left sides are.
  // A popup with its top at 300 over a view with its top at 320 lies before it.
  V.PopupBefore = Edge.bottom - Edge.top == 1 ? Popped.top < Own.top : Popped.left < Own.left;
  // The rectangle is passed as its two corner points, mapped from the screen to the parent's
  // client area.
  MapWindowPoints(nullptr, FParent->GetHandle(), reinterpret_cast<POINT*>(&Edge), 2);
  V.PopupJointEdge = Edge;
}

// A rebuild can replace this view, so the notifications that call this do so as their last step.
void TkdBarItemControl::Realign() {
  if (FParent && IsLiveBarControl(FParent)) FParent->Rebuild();
}

void TkdBarItemControl::CaptionChanged() {
  // In a toolbar a client-aligned view is measured along the bar by its client minimum, not its
  // caption, so new text needs no new layout.
  if (GetAlign() == iaClient)
    Repaint();
  else
    Realign();
}

void TkdBarItemControl::EnabledChanged() {
  // A disabled view gives up the selection first, so that the repaint below already shows it
  // unselected.
  if (!GetEnabled() && FParent && FParent->GetSelectedControl() == this) FParent->SetSelectedControl(nullptr);
  Repaint();
}

bool TkdBarItemControl::IsSameManager() const {
  return Item() && FParent && Item()->GetBarManager() == FParent->GetBarManager();
}

// While customizing, a view whose item belongs to another manager, or that has no item, cannot be
// selected; at other times nothing is refused here.
bool TkdBarItemControl::CanSelect() const { return !(FParent && FParent->IsCustomizing() && !IsSameManager()); }

bool TkdBarItemControl::IsSelected() const { return FParent && FParent->GetSelectedControl() == this; }

// Combines the cursor's current position, in client coordinates like ItemRect, with the high bit
// of the left button's key state, which is set while the button is down.
bool TkdBarItemControl::IsPressedUnderCursor() const {
  if (!GetEnabled() || !FParent || !FParent->HandleAllocated() || !FItemLink) return false;
  POINT P{};
  GetCursorPos(&P);
  ::ScreenToClient(FParent->GetHandle(), &P);
  RECT R = FItemLink->ItemRect;
  return PtInRect(&R, P) && (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void TkdBarItemControl::SetExecuting(bool Value) {
  // The flag changes before the notification because the base handler reads it and repaints only
  // when execution ends.
  FExecuting = Value;
  ExecutingChanged();
}

std::string TkdBarItemControl::GetCaption() const { return FItemLink ? FItemLink->GetCaption() : std::string(); }
bool TkdBarItemControl::GetEnabled() const { return FItemLink && Item() && Item()->GetEnabled(); }
TBitmap* TkdBarItemControl::GetGlyph() const { return FItemLink ? FItemLink->GetGlyph() : nullptr; }
int32_t TkdBarItemControl::GetImageIndex() const { return Item() ? Item()->GetImageIndex() : -1; }
std::string TkdBarItemControl::GetHint() const { return Item() ? Item()->GetHint() : std::string(); }
TkdShortCut TkdBarItemControl::GetShortCut() const { return FItemLink && Item() ? Item()->GetShortCut() : 0; }
// Hints are for toolbars: a view in a menu window reports none even if its item has one.
bool TkdBarItemControl::HasHint() const { return !GetHint().empty() && FParent && !FParent->IsMenuWindow(); }
TkdBarItemAlign TkdBarItemControl::GetAlign() const { return Item() ? Item()->GetAlign() : iaLeft; }

TCustomImageList* TkdBarItemControl::GetImages() const {
  TkdBarManager* M = GetBarManager();
  if (!M) return nullptr;
  // For a disabled view the manager's disabled images win over the item's own list, and the same
  // image index is then used in that list.
  if (!GetEnabled() && M->GetDisabledImages()) return M->GetDisabledImages();
  return Item() && Item()->GetImages() ? Item()->GetImages() : M->GetImages();
}

// An empty bitmap does not count and falls through to the image list, where the index must exist:
// in a list of 10 images, 9 is a glyph while 10 and -1 are not.
bool TkdBarItemControl::HasGlyph() const {
  TBitmap* Glyph = GetGlyph();
  if (Glyph && !Glyph->GetEmpty()) return true;
  TCustomImageList* Images = GetImages();
  int32_t Index = GetImageIndex();
  return Images && Index >= 0 && Index < Images->GetCount();
}

// Along a horizontal bar a client-aligned view asks only for its minimum width; in vertical bars
// and menus its ordinary width counts.
int32_t TkdBarItemControl::GetRealWidth() {
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  if (GetAlign() == iaClient && Bar && !Bar->IsVertical()) return GetClientMinWidth();
  return GetWidth();
}

// The counterpart for vertical bars. If the bar rotates its views, the minimum width runs down the
// bar and so becomes the height.
int32_t TkdBarItemControl::GetRealHeight() {
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  if (GetAlign() == iaClient && Bar && Bar->IsVertical())
    return Bar->Rotates() ? GetClientMinWidth() : GetClientMinHeight();
  return GetHeight();
}

void TkdBarItemControl::Click() {
  TkdBarItemLink* Link = FItemLink;
  TkdBarItem* TheItem = Item();
  if (!Link || !TheItem) return;
  TkdBarItemLink* Original = Link->GetOriginalLink();
  TCustomkdBarControl* Window = FParent;
  // Use is counted on the original link and also on the clicked one when they differ, while both
  // surely still exist.
  if (ClosesMenusOnClick()) {
    try {
      Original->MarkUsed(true);
      if (Original != Link) Link->MarkUsed(true);
    } catch (const std::exception&) {
      // Usage counting never stops a command.
    }
  }
  // The pressed look is kept during the command only if the item asks for it and the view is not
  // about to vanish with its menu: it stands in a toolbar, or its click leaves menus open.
  bool KeepPressed = TheItem->GetUnclickAfterDoing() && (!ClosesMenusOnClick() || !Window->IsMenuWindow());
  if (KeepPressed) SetExecuting(true);
  // Closing the menus frees the views of their windows, this one among them; the click
  // handler may free the item, its links and this view: after either, the link and this
  // view are touched only while their life flags say they still exist.
  bool WasExecuting = KeepPressed;
  // Both watches are taken before the menus close, since afterwards FLife and the link may no
  // longer be there to ask.
  const TLifeFlag::TWatch SelfAlive = FLife.Watch();
  const TLifeFlag::TWatch OriginalAlive = Original->LifeWatch();
  // The window is asked for its kind before CloseAll, after which it may be gone.
  if (Window->IsMenuWindow()) PlayMenuSound("MenuCommand");
  if (ClosesMenusOnClick()) Window->CloseAll();
  if (!OriginalAlive.Alive()) return;
  // The item learns which link was clicked for the duration of its Click; the original link is
  // given because a menu's own link may already have gone.
  TheItem->SetClickItemLink(Original);
  TheItem->Click();
  if (!OriginalAlive.Alive()) return;
  // Only the pointer is compared before TheItem is used: if the link has come to show another
  // item, the clicked one may no longer exist and is left alone.
  if (Original->GetItem() == TheItem) TheItem->SetClickItemLink(nullptr);
  // Besides being alive, the view must still be the one the original link shows before its pressed
  // look is taken back.
  if (WasExecuting && SelfAlive.Alive() && Original->GetControl() == this) {
    try {
      SetExecuting(false);
    } catch (const std::exception&) {}
  }
}

void TkdBarItemControl::ControlClick(bool ByMouse) {
  if (!GetEnabled()) return;
  // Window and link are copied first because Press may open a menu or cause a rebuild that frees
  // this view, and its fields could not be read then.
  TCustomkdBarControl* Window = FParent;
  TkdBarItemLink* Link = FItemLink;
  Press(ByMouse);
  // The tests run from the outside in: the window lives, it still holds this view, and the link
  // still shows it. Until the second has passed, this is used only as an address.
  if (IsLiveBarControl(Window) && Window->ContainsItemControl(this) && Link->GetControl() == this) Click();
}

// ---- button view ----------------------------------------------------------------------------

TkdBarButtonControl::TkdBarButtonControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : TkdBarItemControl(AParent, AItemLink) {}

// Gives nullptr for an item that is not a button, so callers test the result before using it.
TkdBarButton* TkdBarButtonControl::Button() const { return dynamic_cast<TkdBarButton*>(Item()); }

TkdBarButtonControl::~TkdBarButtonControl() {
  // The bar may be rebuilt while this view's menu is open (the menu's filling changed an
  // item of a shown bar): the menu stays, no longer tied to a view that is gone. An item
  // going away has no button part left here, so nothing of it is touched.
  if (TkdBarButton* B = Button(); B && B->GetDropDownMenu())
    if (TkdBarSubMenuControl* Menu = B->GetDropDownMenu()->GetSubMenuControl(); Menu && Menu->DropDownOwner == this)
      Menu->DropDownOwner = nullptr;
}

void TkdBarButtonControl::GlyphChanged() {
  if (AdjustPaintStyle() == psStandard)
    Realign();
  else
    Repaint();
}

bool TkdBarButtonControl::IsHot() const {
  // While its command executes, the button counts as hot even if it is not selected or the bar is
  // being customized.
  return (TkdBarItemControl::IsHot() && !(FParent && FParent->IsCustomizing())) || FExecuting;
}

bool TkdBarButtonControl::ClosesMenusOnClick() const {
  // On a toolbar a click ends any open menus; in a menu the button's own setting decides.
  if (FParent && !FParent->IsMenuWindow()) return true;
  return Button() && Button()->GetCloseSubMenuOnClick();
}

// A positive arrow width set by the menu window wins over the manager's; 11 pixels serve when
// there is no manager.
int32_t TkdBarButtonControl::GetArrowWidth() const {
  if (auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(FParent); Menu && Menu->GetMenuArrowWidth() > 0)
    return Menu->GetMenuArrowWidth();
  TkdBarManager* M = GetBarManager();
  return M ? M->ArrowWidth() : 11;
}

TkdBarPaintStyle TkdBarButtonControl::AdjustPaintStyle() const {
  TkdBarPaintStyle Style = FItemLink ? FItemLink->GetPaintStyle() : psStandard;
  // Only toolbars make this switch. The same link without a glyph keeps psStandard in a menu,
  // where the row's length includes the caption whatever the style.
  if (Style == psStandard && !HasGlyph() && FParent && !FParent->IsMenuWindow()) Style = psCaption;
  return Style;
}

bool TkdBarButtonControl::ShowsCaption() const {
  TkdBarPaintStyle S = AdjustPaintStyle();
  return S == psCaption || S == psCaptionGlyph;
}

int32_t BarTextWidth(TCustomkdBarControl* Window, std::string_view Text) {
  if (!Window) return 0;
  // A memory DC of the screen's kind measures as the screen does, without making and
  // releasing a screen DC for every view of every layout (a bar is measured many times).
  static const HDC DC = CreateCompatibleDC(nullptr);
  HFONT Font = Window->TextFont();
  // The widths measured last, by font and text: a dock lines its bars up measuring every
  // caption several times. Font handles are never reused, so a width stays right.
  static std::unordered_map<std::string, int32_t> Measured;
  // The key is the raw bytes of the font handle followed by the text. The handle part has a fixed
  // length, so two different pairs cannot give the same key.
  std::string Key(reinterpret_cast<const char*>(&Font), sizeof Font);
  Key.append(Text);
  if (auto It = Measured.find(Key); It != Measured.end()) return It->second;
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  SIZE Size{0, 0};
  GetTextExtentPoint32(DC, Text.data(), static_cast<int>(Text.size()), &Size);
  if (Old) SelectObject(DC, Old);
  // The whole cache is dropped at 4096 entries, which bounds its memory; the widths still needed
  // are simply measured again.
  if (Measured.size() >= 4096) Measured.clear();
  Measured.emplace(std::move(Key), Size.cx);
  return Size.cx;
}

namespace {

// The caption as shown: accelerator ampersands dropped, "&&" a single "&".
std::string ShownCaption(const std::string& Caption) {
  std::string S;
  for (size_t i = 0; i < Caption.size(); ++i) {
    // For example "Save && E&xit" becomes "Save & Exit": the pair yields one ampersand and is
    // skipped as a whole, while a single one, even at the end, yields nothing.
    if (Caption[i] == '&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == '&') {
        S += '&';
        ++i;
      }
      continue;
    }
    S += Caption[i];
  }
  return S;
}

int32_t CaptionWidth(TCustomkdBarControl* Window, const std::string& Caption) {
  return BarTextWidth(Window, ShownCaption(Caption));
}

// The key of the item a view shows, as a menu shows it (empty without one): its own, else
// the one it only shows.
std::string ShortCutTextOf(const TkdBarItemControl* View) {
  TkdShortCut Cut = View->GetShortCut();
  if (!Cut && View->Item()) Cut = View->Item()->GetShownShortCut();
  return Cut ? ShortCutToText(static_cast<TShortCut>(Cut)) : std::string();
}

// The width of a menu's key column: its widest key, at least Text's.
int32_t MenuKeyColumnWidth(TCustomkdBarControl* Window, const std::string& Text) {
  // Text sets the least width, then the keys of the other shown views widen it; links without a
  // view are passed over.
  int32_t Column = BarTextWidth(Window, Text);
  if (TkdBarItemLinks* Links = Window->GetItemLinks())
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (TkdBarItemControl* Other = Links->GetItem(I)->GetControl())
        if (const std::string Key = ShortCutTextOf(Other); !Key.empty())
          Column = std::max(Column, BarTextWidth(Window, Key));
  return Column;
}

// In a menu, the room a view's key takes beside its caption (0 without one): the whole key
// column, which is as wide as the menu's widest key, so that a long caption beside a short
// key never runs under the column's start.
int32_t MenuShortCutLength(const TkdBarItemControl* View) {
  const std::string Text = ShortCutTextOf(View);
  TCustomkdBarControl* Window = View->Parent();
  if (Text.empty() || !Window) return 0;
  // Together with GetLength this makes a row the caption plus the key column plus three row
  // heights: caption 80, column 40 and height 20 give 80 + 40 + 6 + 54 = 180.
  return MenuKeyColumnWidth(Window, Text) + Window->ItemTextHeight - 6;
}

// The key of a menu row R, drawn in the menu's key column.
void PaintMenuShortCut(TkdBarButtonControl* View, HDC DC, const RECT& R) {
  const std::string Text = ShortCutTextOf(View);
  TCustomkdBarControl* Window = View->Parent();
  TkdBarManager* M = View->GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (Text.empty() || !Painter || !Window) return;
  // The keys of a menu start in one column: its right end lies the row's height and 5
  // pixels before the row's right edge, and it is as wide as the menu's widest key.
  const int32_t Column = MenuKeyColumnWidth(Window, Text);
  RECT T = R;
  T.right = R.right - (R.bottom - R.top) - 5;
  // In a row too narrow for the column the keys start at the row's left edge instead of before it.
  T.left = std::max(R.left, T.right - Column);
  TkdBarPaintWindow W;
  Window->Describe(DC, W);
  TkdBarPaintView V;
  // V refers to W by address, so W has to outlive the painter's call.
  V.Window = &W;
  V.Layout = vlMenu;
  V.Enabled = View->GetEnabled();
  V.Hot = View->IsHot();
  V.Caption = Text;
  const bool Flat = Painter->HighlightsHotText() && !ButtonFaceIsWhite();
  Painter->DrawItemText(V, DC, Flat, false, false, V.Hot, V.Enabled, 0, T, Text);
}

int32_t FontSize(TCustomkdBarControl* Window) {
  TkdBarManager* M = Window ? Window->GetBarManager() : nullptr;
  // 8 stands in when there is no manager or font, so caption padding does not fall to zero.
  return M && M->GetFont() ? M->GetFont()->GetSize() : 8;
}

}  // namespace

int32_t TkdBarButtonControl::GetThickness() {
  TkdBarManager* M = GetBarManager();
  int32_t ButtonHeight = M ? M->ButtonHeight() : 22;
  int32_t ButtonWidth = M ? M->ButtonWidth() : 23;
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  // A menu row is as high as the window's text rows, whatever the button size.
  if (!FParent || FParent->IsMenuWindow()) return FParent ? FParent->ItemTextHeight : ButtonHeight;
  // Where views are rotated, the button's width lies across the bar. A caption may widen the
  // result but not shrink it: text height 19 against a button height of 22 gives 22.
  int32_t Across = Bar && Bar->Rotates() ? ButtonWidth : ButtonHeight;
  if (ShowsCaption()) return std::max(FParent->ItemTextHeight, Across);
  return Across;
}

int32_t TkdBarButtonControl::GetLength() {
  TkdBarManager* M = GetBarManager();
  int32_t ButtonWidth = M ? M->ButtonWidth() : 23;
  int32_t ButtonHeight = M ? M->ButtonHeight() : 22;
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  bool Rotated = Bar && Bar->Rotates();
  // Menu rows are measured apart from the paint style: caption, two row heights, 6 pixels and, if
  // the row has a key, the key column.
  if (FParent && FParent->IsMenuWindow())
    return CaptionWidth(FParent, GetCaption()) + 2 * FParent->ItemTextHeight + 6 + MenuShortCutLength(this);
  switch (AdjustPaintStyle()) {
    // The font size is the padding of both ends together: a caption of 50 in size 8 takes 58, and
    // Paint starts the text 4 pixels in.
    case psCaption: return CaptionWidth(FParent, GetCaption()) + FontSize(FParent);
    // The glyph's slot is one button wide, or one button high when rotated; Paint starts the
    // caption right after it.
    case psCaptionGlyph: return CaptionWidth(FParent, GetCaption()) + (Rotated ? ButtonHeight : ButtonWidth) + 4;
    default: return Rotated ? ButtonHeight : ButtonWidth;
  }
}

int32_t TkdBarButtonControl::GetWidth() {
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  // On a vertical bar length and thickness change places, except for a view without a caption on a
  // rotating bar. GetHeight must use the same condition, or one of the two measures would be
  // counted twice.
  bool Swapped = Bar && Bar->IsVertical() && (Bar->Rotates() ? ShowsCaption() : true);
  int32_t W = Swapped ? GetThickness() : GetLength();
  // The arrow is added along the button's length: here, or in GetHeight when the measures are
  // swapped, so a toolbar button gets it exactly once. Menu rows get no addition, as their arrow
  // is drawn inside the row.
  if (Bar && Button() && Button()->GetButtonStyle() == bsDropDown && !(Bar->IsVertical() && Swapped))
    W += GetArrowWidth();
  return W;
}

int32_t TkdBarButtonControl::GetHeight() {
  auto* Bar = dynamic_cast<TkdBarControl*>(FParent);
  bool Swapped = Bar && Bar->IsVertical() && (Bar->Rotates() ? ShowsCaption() : true);
  int32_t H = Swapped ? GetLength() : GetThickness();
  if (Bar && Button() && Button()->GetButtonStyle() == bsDropDown && Bar->IsVertical() && Swapped) H += GetArrowWidth();
  return H;
}

void TkdBarButtonControl::Press(bool ByMouse) {
  TkdBarButton* B = Button();
  if (B && B->GetButtonStyle() == bsDropDown && ByMouse && FParent && FParent->HandleAllocated() && FItemLink) {
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FParent->GetHandle(), &P);
    RECT R = FItemLink->ItemRect;
    // With a right edge at 100 and an arrow 11 wide, x from 89 to 99 opens the menu; the right
    // edge itself is outside the rectangle.
    if (P.x >= R.right - GetArrowWidth() && PtInRect(&R, P)) {
      // DropDown repaints by itself. If the menu opened, the Click that ControlClick sends next is
      // ignored because the view is marked dropped down.
      DropDown(true);
      return;
    }
  }
  if ((FParent && !FParent->IsMenuWindow()) || (B && B->GetButtonStyle() == bsDropDown)) Repaint();
}

void TkdBarButtonControl::Click() {
  if (FDroppedDown) return;
  TkdBarButton* B = Button();
  // A checked button flips before the command runs, so the click handler already sees the new
  // state.
  if (B && B->GetButtonStyle() == bsChecked) B->SetDown(!B->GetDown());
  Deactivate();
  // The base click comes last because it may free this view.
  TkdBarItemControl::Click();
}

void TkdBarButtonControl::Deactivate() {
  TkdBarItemControl::Deactivate();
  // Closing up follows the base call, so the view is already inactive when its menu goes.
  if (FDroppedDown) CloseUp();
}

bool TkdBarButtonControl::WantsKey(uint16_t Key) const {
  TkdBarButton* B = Button();
  if (!B || B->GetButtonStyle() != bsDropDown) return false;
  // In a menu the up and down keys are left to move between rows, so only the right arrow opens
  // the list; on a toolbar up and down open it.
  if (FParent && FParent->IsMenuWindow()) return Key == VK_RIGHT;
  return Key == VK_UP || Key == VK_DOWN;
}

void TkdBarButtonControl::KeyDown(uint16_t Key) {
  // Accepts the keys of both window kinds; the distinction between menu and toolbar is made in
  // WantsKey.
  if (Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN) DropDown(false);
}

void TkdBarButtonControl::DropDown(bool ByMouse) {
  TkdBarButton* B = Button();
  // A view already dropped down, a disabled one, or a button without an enabled menu changes
  // nothing, so a repeated call does not open the menu twice.
  if (FDroppedDown || !GetEnabled() || !B || !B->GetDropDownEnabled() || !B->GetDropDownMenu()) return;
  // The state is set before the repaint and before the menu opens, so the button is drawn open and
  // a nested call stops at the test above.
  FDroppedDown = true;
  FActive = true;
  FOpenedByMouse = ByMouse;
  Repaint();
  // The view stays marked dropped down until the menu closes up.
  B->GetDropDownMenu()->DropDownFrom(this, ByMouse);
}

void TkdBarButtonControl::CloseUp() {
  // The old state is kept and the flag cleared first, so a call that comes back while the menu
  // closes finds nothing more to close.
  const bool Was = FDroppedDown;
  FDroppedDown = false;
  // Closed from this side (the bar's chain ends): the menu goes too.
  if (Was)
    if (TkdBarButton* B = Button(); B && B->GetDropDownMenu())
      if (TkdBarSubMenuControl* Menu = B->GetDropDownMenu()->GetSubMenuControl(); Menu && Menu->DropDownOwner == this) {
        // The tie is cut before Close, so nothing that runs during closing finds this view as the
        // menu's owner.
        Menu->DropDownOwner = nullptr;
        Menu->Close();
      }
  Repaint();
}

// A drop-down button's row in a menu ends in its arrow part, a right arrow as a sub-menu's
// row shows: a press there opens the list, and it shows that the row has one.
void TkdBarButtonControl::PaintMenuArrowPart(HDC DC, const RECT& Row) {
  TkdBarButton* B = Button();
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (!B || B->GetButtonStyle() != bsDropDown || !Painter || !FParent) return;
  RECT Arrow = Row;
  // The arrow takes the right end of the row and is cut to the row if that is narrower; an empty
  // part is not drawn.
  Arrow.left = std::max(Row.left, Row.right - GetArrowWidth());
  if (Arrow.right <= Arrow.left) return;
  TkdBarPaintWindow W;
  FParent->Describe(DC, W);
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = vlMenu;
  V.Enabled = GetEnabled();
  V.Hot = IsHot();
  V.Down = B->GetDown();
  V.DroppedDown = FDroppedDown;
  V.ButtonStyle = bsDropDown;
  V.NonRecent = NonRecent;
  int ArrowColour = COLOR_BTNTEXT;
  HBRUSH FaceBrush = W.BkBrush;
  Painter->GetDropButtonColors(V, ArrowColour, FaceBrush);
  Painter->DrawButtonArrowPart(V, DC, Arrow, FaceBrush, ArrowColour, V.Hot, false, FDroppedDown, FDroppedDown,
                               V.Enabled && B->GetDropDownEnabled());
}

bool TkdBarButtonControl::IsCaptionHighlighted(bool Pressed) const {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (!Painter) return false;
  TkdBarButton* B = Button();
  const bool Down = B && B->GetDown();
  // With a painter that highlights both hot and down text, a press is enough, but a down button
  // must also be hot.
  if (Painter->HighlightsHotText() && Painter->HighlightsDownText() && (Pressed || (Down && IsHot()))) return true;
  // On a white button face any one of pressed, down or hot is enough, though not while the
  // button's menu is open.
  return ButtonFaceIsWhite() && Painter->HighlightsHotText() && (Pressed || Down || IsHot()) && !FDroppedDown;
}

void TkdBarButtonControl::Paint(HDC DC, const RECT& R0, int32_t PaintType) {
  if (R0.right <= R0.left) return;
  // A menu row: glyph column, caption and the lighter band of rarely used rows, then the
  // key that runs the command.
  if (PaintType == vlMenu) {
    // The row goes first because the key and the arrow part are drawn over it.
    PaintButtonView(this, DC, R0, PaintType);
    PaintMenuShortCut(this, DC, R0);
    PaintMenuArrowPart(DC, R0);
    return;
  }
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (!Painter || !FParent) return;
  TkdBarButton* B = Button();
  TkdBarPaintWindow W;
  FParent->Describe(DC, W);
  const bool DropDownStyle = B && B->GetButtonStyle() == bsDropDown && PaintType != vlMenu;
  const bool Enabled = GetEnabled();
  const bool Hot = IsHot();
  const bool Down = B && B->GetDown();
  // Only the horizontal position is tested; where the result is used, the hot state must hold as
  // well.
  const bool OverArrow = [&] {
    if (!DropDownStyle || !FParent->HandleAllocated()) return false;
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FParent->GetHandle(), &P);
    return P.x >= R0.right - GetArrowWidth();
  }();
  // Three cases look pressed: the mouse held on the face in an active window, a running command
  // unless the button is a checked one, and the window's held view while hot. A press over the
  // arrow counts for neither mouse case.
  const bool Pressed = (Hot && FParent->IsActive() && IsPressedUnderCursor() && !OverArrow && !FDroppedDown) ||
                       (FExecuting && !(B && B->GetButtonStyle() == bsChecked)) ||
                       (FParent->GetPressedControl() == this && Hot && !OverArrow);
  const TkdBarPaintStyle Style = AdjustPaintStyle();
  const std::string Caption = GetCaption();
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = TkdBarViewLayout(PaintType);
  V.Enabled = Enabled;
  V.Hot = Hot;
  V.Pressed = Pressed;
  V.Down = Down;
  V.DroppedDown = FDroppedDown;
  V.ButtonStyle = B ? B->GetButtonStyle() : bsDefault;
  V.PaintStyle = Style;
  V.Glyph = GetGlyph();
  V.Images = GetImages();
  V.ImageIndex = GetImageIndex();
  V.Caption = Caption;
  V.ShowsCaption = ShowsCaption();
  V.HasSeparator = BeginsGroup;
  // The joint is described only if the open menu still names this view as its owner, since the
  // same menu may have been dropped from another view.
  if (FDroppedDown && B && B->GetDropDownMenu())
    if (TkdBarSubMenuControl* Menu = B->GetDropDownMenu()->GetSubMenuControl(); Menu && Menu->DropDownOwner == this)
      DescribePopupJoint(V, Menu);
  TkdBarButtonState S;
  S.Pressed = Pressed;
  // With a painter that highlights hot text, an open menu makes the button look down as well.
  S.Down = Down || (FDroppedDown && Painter->HighlightsHotText());
  S.Hot = Hot;
  S.DroppedDown = FDroppedDown;
  S.Glyphless = Style == psCaption;
  RECT Face = R0, Arrow{0, 0, 0, 0};
  // Splits the button in two: a width of 34 with an arrow of 11 gives a face from 0 to 23 and an
  // arrow from 23 to 34. An open button of a painter that highlights hot text stays whole, and its
  // empty arrow skips the last step.
  if (DropDownStyle && !(FDroppedDown && Painter->HighlightsHotText())) {
    Arrow = R0;
    Arrow.left = R0.right - GetArrowWidth();
    Face.right = Arrow.left;
  }
  if (B && B->GetLowered()) {
    RECT Frame = R0;
    Painter->DrawViewFrame(V, DC, Frame);
  }
  Painter->DrawButtonWithGlyph(V, R0, S, false, Style == psCaption, DropDownStyle ? &Face : nullptr);
  if (Style == psCaption || Style == psCaptionGlyph) {
    const bool Rotated = PaintType == vlRotated;
    // The text is laid out in the face, not the whole button, so a caption does not run under the
    // arrow.
    RECT T = Face;
    // These offsets belong to the lengths GetLength reserves and must change with them. When
    // rotated, the offset runs down from the top.
    int32_t Offset = Style == psCaption ? FontSize(FParent) / 2 : (Rotated ? W.ButtonHeight : W.ButtonWidth);
    if (Rotated)
      T.top += Offset;
    else
      T.left += Offset;
    Painter->ShiftPressedContent(V, Pressed, T);
    const bool Highlighted = IsCaptionHighlighted(Pressed);
    Painter->DrawItemText(V, DC, !Highlighted, true, Rotated, Highlighted, Enabled, 0, T, Caption);
  }
  // The arrow part is drawn after the face and caption, and looks disabled if either the view or
  // its drop-down is.
  if (DropDownStyle && Arrow.right > Arrow.left) {
    int ArrowColour = COLOR_BTNTEXT;
    HBRUSH FaceBrush = W.BkBrush;
    Painter->GetDropButtonColors(V, ArrowColour, FaceBrush);
    Painter->DrawButtonArrowPart(V, DC, Arrow, FaceBrush, ArrowColour, Hot, Pressed, FDroppedDown, FDroppedDown,
                                 Enabled && B->GetDropDownEnabled());
  }
}
