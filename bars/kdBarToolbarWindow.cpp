// The toolbar window: docked in a dock row or floating with a caption of its own; its
// frame, hit testing, keyboard mode, the move between docked and floating, sizing in item
// steps, and the layout of its views.
#include <algorithm>

#include "bars/kdBarBackgrounds.h"
#include "bars/kdBarCustomizing.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLayout.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarQuickCustomizing.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "lookandfeel/kdOffice11.h"
#include "classlib/Scopes.h"
#include "platform/Keyboard.h"
#include "platform/ModalLoop.h"
#include "platform/win32.h"

// Keeps one toolbar's window in step with its bar, whether it sits in a dock or floats above the
// form. The side is set before the dock control, which recreates the window when it changes
// between the two kinds. Measuring methods switch the side for the length of a call and, for
// wrapping bars, leave the line breaks on the views; CalcItemRects then turns these into the
// rectangles that painting and hit testing read. HitTest mostly answers that the mouse is in the
// client area and records the real place in NCHitCode, from which the button handlers start a
// drag, a close or a change of docking.
KLV_CLASS_IMPL(TkdBarControl)

using namespace kdbar;

namespace {

// Each half is sign-extended, since screen coordinates are negative on monitors left of or above
// the primary one: a low word of 0xFFF6 is -10, not 65526.
POINT PointOf(LPARAM lp) { return POINT{static_cast<int16_t>(LOWORD(lp)), static_cast<int16_t>(HIWORD(lp))}; }

// Set through SetMDIStateForTest. While true, a main menu bar shows its MDI buttons without a real
// maximized child window.
bool gMDIMaximized = false;
// Read only while gMDIMaximized is true. Bit 1 has no effect, because IsMDIButtonEnabled answers
// for restore before it looks here.
uint32_t gMDIDisabled = 0;  // bit 0 minimize, 1 restore, 2 close

// Leaves out WS_VISIBLE, which CreateParams adds for a docked bar that is to be shown at once.
constexpr DWORD kDockedStyle = 0x46000000;    // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
// Of the two bits that make up WS_CAPTION only WS_BORDER is present, so the system gives the
// window no caption; PaintNonClient draws one. WS_THICKFRAME gives it the sizing that arrives as
// WM_SIZING.
constexpr DWORD kFloatingStyle = 0x868C0000;  // WS_POPUP | clip | WS_BORDER | WS_SYSMENU | WS_THICKFRAME

// The effective group flags of the shown links in one pass: a shown link begins a group
// when it or an available link hidden since the previous shown one does (the first never).
std::vector<bool> ShownBeginGroups(const TkdBarItemLinks* Links) {
  // Walks the available and the shown links side by side; J moves on when the available link is
  // the next shown one. With A, B and C available, B beginning a group and only A and C shown, B
  // leaves Pending set and C gets the flag. Asking each link separately would repeat the search
  // through its hidden neighbours.
  const int32_t Shown = Links->GetShownItemCount();
  std::vector<bool> Out(static_cast<size_t>(Shown), false);
  bool Pending = false;
  int32_t J = 0;
  for (int32_t I = 0; I < Links->GetAvailableItemCount() && J < Shown; ++I) {
    TkdBarItemLink* L = Links->GetAvailableItem(I);
    if (L == Links->GetShownItem(J)) {
      Out[size_t(J)] = J > 0 && (Pending || L->GetStoredBeginGroup());
      Pending = false;
      ++J;
    } else {
      Pending = Pending || L->GetStoredBeginGroup();
    }
  }
  // Shown links out of the available order (not expected): ask each link.
  for (; J < Shown; ++J) Out[size_t(J)] = Links->GetShownItem(J)->GetBeginGroup();
  return Out;
}

}  // namespace

// The state belongs to the whole process and not to one bar, so a test has to set it back to false
// and 0 when it is done.
void TkdBarControl::SetMDIStateForTest(bool Maximized, uint32_t DisabledCommands) {
  gMDIMaximized = Maximized;
  gMDIDisabled = DisabledCommands;
}

TkdBarControl::TkdBarControl(TComponent* AOwner) : TCustomkdBarControl(AOwner) {}

// The quick customizing window is detached first: the field is cleared before ForgetToolbar and
// Close run, so that nothing they call back finds it here. CloseAll then ends the keyboard mode,
// which also takes this bar out of the manager. The dock is told last, and not at all when it is
// itself being destroyed.
TkdBarControl::~TkdBarControl() {
  if (TkdBarQuickControl* Q = FQuickControl) {
    FQuickControl = nullptr;
    Q->ForgetToolbar();
    Q->Close();
  }
  CloseAll();
  if (FRotatedFont) DeleteObject(FRotatedFont);
  if (FDockControl && FBar && !FDockControl->ComponentState().Contains(csDestroying)) FDockControl->RemoveBar(this);
}

// ---- place --------------------------------------------------------------------------------

void TkdBarControl::SetDockingStyle(TkdBarDockingStyle Value) {
  // Changes the side and what follows directly from it, but does not move the window;
  // SetDockControl does that and reads the side set here.
  if (FDockingStyle == Value) return;
  FDockingStyle = Value;
  // Whether items were cut off was found for the old side's length. CalcItemRects only raises this
  // flag, so it has to be lowered here for the new side to be judged afresh.
  Truncated = false;
  // A rotated font follows the side.
  ApplyRotatedFont();
  UpdateAlphaBlend();
}

// Translucency applies to floating bars; a docked one, or a window without a bar, gets the opaque
// value 255.
void TkdBarControl::UpdateAlphaBlend() {
  if (!HandleAllocated()) return;
  SetWindowAlphaBlend(FHandle, FDockingStyle == dsNone && FBar ? FBar->GetAlphaBlendValue() : 255);
}

// Moves the window between a dock and the desktop. A null dock or the side dsNone means floating,
// so the side must be set before this call. Docked and floating windows have different styles,
// which CreateParams chooses, so the window is destroyed when the kind changes and kept when a bar
// moves from one dock to another.
void TkdBarControl::SetDockControl(TkdDockControl* Value) {
  bool Floating = Value == nullptr || FDockingStyle == dsNone;
  bool WasFloating = FDockControl == nullptr;
  FDockControl = Floating ? nullptr : Value;
  if (HandleAllocated() && Floating != WasFloating) DestroyHandle();
  SetParent(Floating ? nullptr : Value);
  // A docked window lives only while its bar is shown: it shows with its dock, also when
  // the dock's own window comes later (a bar made before its form is shown).
  if (!Floating) FVisible = true;
  // Creates the window now only if the dock already has one; otherwise it would force the dock's
  // window into being too early.
  if (!Floating && Value->HandleAllocated()) HandleNeeded();
}

// A floating bar may break its views into lines; a docked one needs the bar's multi-line setting.
// The measuring methods rely on this reading FDockingStyle, which they switch for a while.
bool TkdBarControl::CanWrap() const { return FDockingStyle == dsNone || (FBar && FBar->GetMultiLine()); }

bool TkdBarControl::Rotates() const { return IsVertical() && FBar && FBar->GetRotateWhenVertical(); }

// Falls back to 8 pixels without a bar, a manager or a painter, so that measuring gives usable
// numbers even then.
int32_t TkdBarControl::GripSize() const {
  TkdBarManager* M = GetBarManager();
  return M && FBar && M->PainterClass() ? M->BarGripArea(FBar) : 8;
}

int32_t TkdBarControl::FrameWidth() const {
  TkdBarManager* M = GetBarManager();
  return M && M->PainterClass() ? M->FloatFrameWidth() : 3;
}

int32_t TkdBarControl::CaptionHeight() const { return PainterOfWindow(this)->FloatCaptionHeight(); }

// Gives the total frame added to the client size, both edges together, for the side asked and not
// the current one. Without a painter a bar docked at the top gets 12 by 4: two edges of 2 plus the
// 8 pixel handle along the bar, and two edges of 2 across it.
SIZE TkdBarControl::NonClientSize(TkdBarDockingStyle Side) const {
  if (FBar && GetBarManager() && GetBarManager()->PainterClass())
    return SIZE{FBar->GetNonClientWidth(Side), FBar->GetNonClientHeight(Side)};
  if (Side == dsNone) return SIZE{6, 6 + CaptionHeight()};
  return Side == dsLeft || Side == dsRight ? SIZE{4, 4 + GripSize()} : SIZE{4 + GripSize(), 4};
}

// Shrinks a window rectangle to its client area. WM_NCCALCSIZE and PaintNonClient both use it, so
// the painted ring matches the real client area; a change in one place only would leave gaps or
// overpaint. It works by offsets, so it serves screen and window coordinates alike.
void TkdBarControl::CalcNonClient(RECT& R) const {
  TkdBarItemControlPainterClass P = PainterOfWindow(this);
  if (FDockingStyle == dsNone) {
    if (P->UsesSystemFloatFrame())
      InflateRect(&R, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
    else
      InflateRect(&R, -P->FloatFrameWidth(), -P->FloatFrameHeight());
    // The caption and the bands around the client area the style keeps.
    R.top += P->FloatCaptionHeight() + P->FloatFrameInsetTop();
    R.left += P->FloatFrameInsetX();
    R.right -= P->FloatFrameInsetX();
    R.bottom -= P->FloatFrameInsetBottom();
  } else if (!FBar || FBar->GetBorderStyle() != bbsNone) {
    const RECT B = P->FloatBarBorderWidths(FBar, FDockingStyle);
    R.left += B.left;
    R.top += B.top;
    R.right -= B.right;
    R.bottom -= B.bottom;
    // The drag handle lies at the start of the bar: on top of a vertical one, left of a horizontal
    // one.
    if (IsVertical())
      R.top += GripSize();
    else
      R.left += GripSize();
  } else if (FBar->IsStatusBarLike()) {
    // FBar cannot be null here, since the branch before takes the null case. A bar without a
    // border has no drag handle band, just the inset above and the room for the size grip.
    R.top += P->BorderlessBarTopInset(GetBarManager());
    if (ShowsSizeGrip) R.right -= P->SizeGripSize(GetBarManager()).cx;
  }
  // A window smaller than its frame gets an empty client area instead of an inverted rectangle.
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
}

// Compares the wanted state with the one the current frame was calculated for. The field is not
// written here: SWP_FRAMECHANGED brings WM_NCCALCSIZE, whose handler stores the new value and
// resizes the client area. The views are placed only after that, for the new width.
void TkdBarControl::UpdateSizeGrip() {
  if (!HandleAllocated() || !FBar || FDockingStyle == dsNone) return;
  if (FBar->ShowsSizeGrip() == ShowsSizeGrip) return;
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  CalcItemRects();
  Invalidate();
}

RECT TkdBarControl::GetSizeGripRect() const {
  if (!ShowsSizeGrip || !HandleAllocated()) return RECT{};
  RECT C{};
  ::GetClientRect(FHandle, &C);
  const SIZE G = PainterOfWindow(this)->SizeGripSize(GetBarManager());
  // In client coordinates, but lying just right of the client area, because CalcNonClient took the
  // grip's width off there. With a client of 500 by 22 and a grip of 16 by 16 this is 500, 6, 516,
  // 22.
  return RECT{C.right, C.bottom - G.cy, C.right + G.cx, C.bottom};
}

void TkdBarControl::CreateParams(TCreateParams& Params) {
  TCustomkdBarControl::CreateParams(Params);
  Params.ExStyle = 0;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // The dock is checked as well as the side: a docked side without a dock control would leave a
  // child window without a parent.
  if (FDockingStyle != dsNone && FDockControl) {
    Params.Style = kDockedStyle;
  } else {
    Params.Style = kFloatingStyle;
    TkdBarManager* M = GetBarManager();
    TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
    // For a popup window the given parent becomes its owner, which keeps the bar above the form
    // and hides it when the form is minimized.
    Params.WndParent = Form ? Form->GetHandle() : nullptr;
  }
  // A floating window is shown without activation once placed; made visible it would be
  // activated and take the focus from the form.
  if (FVisible && Params.Style == kDockedStyle) Params.Style |= WS_VISIBLE;
  if (FBar) Params.Caption = FBar->GetCaption();
}

void TkdBarControl::CreateWnd() {
  TCustomkdBarControl::CreateWnd();
  if (FBar) SetWindowText(FHandle, FBar->GetCaption().c_str());
  ApplyRotatedFont();
  UpdateAlphaBlend();
  // Made hidden (see CreateParams), shown now without taking the activation.
  if (FVisible && FDockingStyle == dsNone) ShowWindow(FHandle, SW_SHOWNA);
}

// Rebuilds the turned font from the current text font. The old handle is owned by this object and
// deleted first, so a call on each change of side or window does not leak fonts. If the font
// cannot be created, the field stays null and PaintFont falls back to the straight one.
void TkdBarControl::ApplyRotatedFont() {
  if (!HandleAllocated()) return;
  HFONT Base = TextFont();
  if (FRotatedFont) {
    DeleteObject(FRotatedFont);
    FRotatedFont = nullptr;
  }
  if (Rotates() && Base) {
    LOGFONTA LF{};
    GetObject(Base, sizeof LF, &LF);
    // Angles are in tenths of a degree counterclockwise, so -900 turns the text a quarter
    // clockwise and it reads downwards. TrueType is demanded because raster fonts do not turn.
    LF.lfEscapement = -900;
    LF.lfOrientation = -900;
    LF.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    FRotatedFont = CreateFontIndirect(&LF);
  }
  // The window itself is given the straight font; the turned one is handed out by PaintFont.
  if (Base) SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Base), 0);
}

// The bar's own font counts when it is switched on and its handle exists; in other cases the
// inherited choice applies.
HFONT TkdBarControl::TextFont() const {
  if (FBar && FBar->GetUseOwnFont() && FBar->GetOwnFontHandle()) return FBar->GetOwnFontHandle();
  return TCustomkdBarControl::TextFont();
}

TFont* TkdBarControl::TextFontObject() const { return FBar ? FBar->GetFont() : TCustomkdBarControl::TextFontObject(); }

HFONT TkdBarControl::PaintFont() const { return FRotatedFont ? FRotatedFont : TextFont(); }

// ---- layout -------------------------------------------------------------------------------

std::vector<LayoutItem> TkdBarControl::LayoutItems(bool Vertical, bool) {
  // Returns one entry per shown link under the same index, and callers write results back by that
  // index. A link whose view cannot be made still gets an entry, so the following ones do not
  // shift. Missing views are created here, which lets a bar be measured before its controls were
  // built.
  std::vector<LayoutItem> Items;
  if (!FItemLinks) return Items;
  Items.reserve(size_t(FItemLinks->GetShownItemCount()));
  const std::vector<bool> Groups = ShownBeginGroups(FItemLinks);
  for (int32_t i = 0; i < FItemLinks->GetShownItemCount(); ++i) {
    TkdBarItemLink* Link = FItemLinks->GetShownItem(i);
    if (!Link->GetControl()) Link->CreateControl();
    TkdBarItemControl* View = Link->GetControl();
    LayoutItem It;
    if (View) {
      int32_t W = View->GetRealWidth(), H = View->GetRealHeight();
      // Length runs along the bar and thickness across it. A view of 60 by 22 has length 60 on a
      // horizontal bar, but length 22 and thickness 60 on a vertical one.
      It.length = Vertical ? H : W;
      It.thickness = Vertical ? W : H;
      It.align = View->GetAlign();
      It.minLength = Vertical ? View->GetClientMinHeight() : View->GetClientMinWidth();
      // Takes over the line breaks that the last measuring left on the views.
      It.wrapBefore = View->WrapBefore;
    }
    It.beginGroup = Groups[size_t(i)];
    Items.push_back(It);
  }
  return Items;
}

void TkdBarControl::CalcItemRects() {
  if (!FItemLinks) return;
  // All visible links are cleared first, because only the shown ones get a place below. A
  // rectangle left from an earlier layout would keep a left-out view alive for hit testing and
  // keep its hosted window on the bar.
  for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i)
    if (TkdBarItemLink* L = FItemLinks->GetVisibleItem(i)) {
      L->ItemRect = RECT{0, 0, 0, 0};
      L->LineSize = 0;
    }
  bool Vertical = IsVertical();
  std::vector<LayoutItem> Items = LayoutItems(Vertical, Rotates());
  // Without a window the client area is worked out from the stored bounds less the frame, so the
  // layout can run before the window exists.
  RECT Client{};
  if (HandleAllocated())
    ::GetClientRect(FHandle, &Client);
  else
    Client = RECT{0, 0, GetWidth() - NonClientSize(FDockingStyle).cx, GetHeight() - NonClientSize(FDockingStyle).cy};
  LineParams P;
  P.vertical = Vertical;
  P.canWrap = CanWrap();
  P.dockedWithMark = FDockingStyle != dsNone && HasMark();
  P.clientWidth = Client.right;
  P.clientHeight = Client.bottom;
  P.separatorSize = GetSeparatorSize();
  P.closeArea = ShowsCloseButtonArea();
  // The room for the MDI or close buttons is measured along the bar, hence height on a vertical
  // one.
  P.mdiAreaLength = Vertical ? GetMDIAreaHeight() : GetMDIAreaWidth();
  LineLayout L = PlaceItems(Items, P);
  if (L.truncated) Truncated = true;
  for (int32_t i = 0; i < int32_t(Items.size()); ++i) {
    TkdBarItemLink* Link = FItemLinks->GetShownItem(i);
    Link->ItemRect = L.items[size_t(i)].rect;
    Link->LineSize = L.items[size_t(i)].lineSize;
    if (TkdBarItemControl* V = Link->GetControl()) {
      // LineEnd lets HitTestItemControl find the lines, and BeginsGroup spares Paint from working
      // out the groups again.
      V->LineEnd = L.items[size_t(i)].lineEnd;
      V->BeginsGroup = Items[size_t(i)].beginGroup;
    }
  }
  // A view that got no place takes its window (a hosted control) off the bar.
  for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i) {
    TkdBarItemLink* Link = FItemLinks->GetVisibleItem(i);
    TkdBarItemControl* V = Link ? Link->GetControl() : nullptr;
    // Only items that host real windows matter here. Other views are simply not painted, but a
    // child window would stay visible at its old place.
    if (!V || !Link->GetItem() || !Link->GetItem()->HasViewWindows()) continue;
    const RECT& R = Link->ItemRect;
    if (FItemLinks->ShownIndexOf(Link) < 0 || R.right <= R.left || R.bottom <= R.top)
      Link->GetItem()->HideViewWindow(V);
  }
}

// Extends the inherited search, which needs a view under the point, to the empty parts of a line.
// The answer is then a neighbouring view and whether the place lies before it, so a drop has a
// target.
TCustomkdBarControl::TItemHit TkdBarControl::HitTestItemControl(POINT P) {
  TItemHit Hit = TCustomkdBarControl::HitTestItemControl(P);
  if (Hit.View || !HandleAllocated()) return Hit;
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  if (!PtInRect(&Client, P)) return Hit;
  const bool Vertical = IsVertical();
  // The line holding the point is found by the view that ends it.
  int32_t LineStart = 0;
  for (int32_t i = 0; i < FItemLinks->GetShownItemCount(); ++i) {
    TkdBarItemControl* View = FItemLinks->GetShownItem(i)->GetControl();
    if (!View || !View->LineEnd) continue;
    const int32_t First = LineStart;
    LineStart = i + 1;
    if (!View->IsSameManager()) continue;
    // The rectangle of the view is stretched across its line, so the ending view alone tells
    // whether the point lies in the line's band.
    const RECT R = GetItemControlRect(View);
    if (Vertical ? (P.x < R.left || P.x >= R.right) : (P.y < R.top || P.y >= R.bottom)) continue;
    const bool BeforeIt = Vertical ? P.y < R.top : P.x < R.left;
    Hit.View = View;
    Hit.Before = BeforeIt;
    if (BeforeIt && (View->GetAlign() == iaLeft || View->GetAlign() == iaClient)) {
      // A gap inside the line: the drop goes before the first view of the line that
      // starts after the point.
      for (int32_t j = First; j < i; ++j) {
        TkdBarItemControl* V = FItemLinks->GetShownItem(j)->GetControl();
        if (!V) continue;
        const RECT VR = GetItemControlRect(V);
        if (Vertical ? P.y < VR.top : P.x < VR.left) {
          Hit.View = V;
          break;
        }
      }
    }
    return Hit;
  }
  return Hit;
}

// ItemRect has the view's own thickness; this is the same place widened to the whole line.
// Painting tests and separators use the stretched form.
RECT TkdBarControl::GetItemControlRect(TkdBarItemControl* View) const {
  if (!View || !View->ItemLink()) return RECT{0, 0, 0, 0};
  return StretchAcrossLine(View->ItemLink()->ItemRect, View->ItemLink()->LineSize, IsVertical());
}

// Only a bar with personalized menus behaviour leaves out rarely used items to fit. In design mode
// it does not, so every item can be reached.
bool TkdBarControl::FitsRecentItems() const {
  TkdBarManager* M = GetBarManager();
  return FItemLinks && FItemLinks->UsesRecentItems() && !(M && M->IsDesigning());
}

Fit TkdBarControl::FitRecentItems(bool Vertical, int32_t Room, int32_t& Count) {
  // Every item first; when they do not all fit, the most recently used ones: the count is
  // raised from 1 until the line overflows, and the last count that fitted is taken. The
  // counts are tried on the measured items, without changing the links' lists.
  const int32_t Saved = FItemLinks->GetRecentItemCount();
  TScopeExit Restore([&] {
    if (FItemLinks->GetRecentItemCount() != Saved) FItemLinks->SetRecentItemCount(Saved);
  });
  if (Saved != -1) FItemLinks->SetRecentItemCount(-1);
  const std::vector<LayoutItem> Items = LayoutItems(Vertical, Vertical && Rotates());
  const int32_t Sep = GetSeparatorSize();
  Fit Best = FitLine(Items, Room, Sep);
  Count = -1;
  const int32_t N = int32_t(Items.size());
  // Ranks are found by visible index but used for the shown items, so the two lists must have
  // equal length for the search to make sense.
  if (Best.count >= N || !FitsRecentItems() || FItemLinks->GetVisibleItemCount() != N) return Best;
  // Rank of each shown item in the recent order.
  std::vector<int32_t> Rank(size_t(N), N);
  int32_t Next = 0;
  for (int32_t j = 0; j < FItemLinks->GetRecentCount() && Next < N; ++j) {
    const int32_t V = FItemLinks->VisibleIndexOf(FItemLinks->GetRecentItem(j));
    // An item listed twice keeps its first, more recent rank.
    if (V >= 0 && Rank[size_t(V)] == N) Rank[size_t(V)] = Next++;
  }
  // Example: four items of 30 without separators and room for 70. One item takes 30, two take 60
  // and three would take 90, so Count ends as 2. The full set needs no trial, since it was already
  // found not to fit.
  for (int32_t K = 1; K < N; ++K) {
    // The K most recent in link order; a separator of a left-out item passes to the next
    // one shown (never to the first).
    Fit F;
    bool Group = false;
    for (int32_t i = 0; i < N; ++i) {
      Group = Group || Items[size_t(i)].beginGroup;
      if (Rank[size_t(i)] >= K) continue;
      F.length += (Group && F.count > 0 ? Sep : 0) + Items[size_t(i)].length;
      F.thickness = std::max(F.thickness, Items[size_t(i)].thickness);
      ++F.count;
      Group = false;
    }
    // A single item is accepted even when it is longer than the room, so a very short bar still
    // shows one.
    if (F.count > 1 && F.length > Room) break;
    Best = F;
    Count = K;
  }
  return Best;
}

// Applies the count that fits a given client length to the links. Bars that can wrap are left
// alone, since they break into lines instead of dropping items.
void TkdBarControl::ShowRecentItemsFitting(int32_t ClientLength) {
  if (!FitsRecentItems() || CanWrap()) return;
  const bool Vertical = IsVertical();
  int32_t Room = ClientLength - (HasMark() ? kMarkSize : 0) -
                 (ShowsCloseButtonArea() ? (Vertical ? GetMDIAreaHeight() : GetMDIAreaWidth()) : 0);
  int32_t Count = -1;
  FitRecentItems(Vertical, Room, Count);
  // Setting the count only when it differs avoids changing the links' shown list without need.
  if (FItemLinks->GetRecentItemCount() != Count) FItemLinks->SetRecentItemCount(Count);
}

// Measures with the list cut to one item and then restores it. Across picks the thickness instead
// of the length; a bar without shown items gives 0.
int32_t TkdBarControl::FirstRecentLength(bool Vertical, bool Across) {
  // The view a one-item personalized bar shows: its most recently used one.
  const bool Recent = FitsRecentItems();
  if (Recent) FItemLinks->SetRecentItemCount(1);
  TScopeExit Restore([&] {
    if (Recent) FItemLinks->RestoreRecentItemCount();
  });
  std::vector<LayoutItem> Items = LayoutItems(Vertical, false);
  if (Items.empty()) return 0;
  return Across ? Items[0].thickness : Items[0].length;
}

// The smallest client width on the given side. The side is switched in the field because CanWrap
// and the measuring of the views look there, and the scope exit puts it back on every return.
int32_t TkdBarControl::GetMinWidth(TkdBarDockingStyle Side) {
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  bool Vertical = Side == dsLeft || Side == dsRight;
  std::vector<LayoutItem> Items = LayoutItems(false, false);
  int32_t W = 0;
  // An empty bar keeps a small area, 23 wide here and 22 high in GetMinHeight, so it can still be
  // seen and receive a drop.
  if (Items.empty()) {
    W = 23;
  } else if (Vertical || CanWrap()) {
    // With one view per line the widest view decides. A bar that cannot wrap needs room for its
    // first view and the buttons side by side, so there the widths are added.
    for (const LayoutItem& I : Items) W = std::max(W, I.length);
    if (ShowsCloseButtonArea()) W = std::max(W, GetMDIAreaWidth());
  } else {
    W = FirstRecentLength(false, false) + (ShowsCloseButtonArea() ? GetMDIAreaWidth() : 0);
  }
  if (!Vertical && Side != dsNone && HasMark()) W += kMarkSize;
  return W;
}

// The counterpart of GetMinWidth with the directions exchanged: a horizontal or wrapping bar needs
// its thickest view, a single-line vertical one its first view plus the button area. The mark adds
// its length on vertical sides.
int32_t TkdBarControl::GetMinHeight(TkdBarDockingStyle Side) {
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  bool Horizontal = Side == dsTop || Side == dsBottom;
  std::vector<LayoutItem> Items = LayoutItems(false, false);  // length is width, thickness height
  int32_t H = 0;
  if (Items.empty()) {
    H = 22;
  } else if (Horizontal || CanWrap()) {
    for (const LayoutItem& I : Items) H = std::max(H, I.thickness);
    if (ShowsCloseButtonArea()) H = std::max(H, GetMDIAreaHeight());
  } else {
    H = FirstRecentLength(false, true) + (ShowsCloseButtonArea() ? GetMDIAreaHeight() : 0);
  }
  if ((Side == dsLeft || Side == dsRight) && HasMark()) H += kMarkSize;
  return H;
}

int32_t TkdBarControl::GetFullWidth(TkdBarDockingStyle Side) {
  // Taken before the field is switched; GetMinWidth does its own switching and restoring.
  int32_t Min = GetMinWidth(Side);
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  std::vector<LayoutItem> Items = LayoutItems(false, false);
  int32_t W = 0;
  if (Side == dsTop || Side == dsBottom || CanWrap()) {
    // All views in one line with their separators, then the buttons and, when docked, the mark.
    // Three views of 24 with one separator of 6 give 78.
    W = SumLengths(Items, GetSeparatorSize());
    if (ShowsCloseButtonArea()) W += GetMDIAreaWidth();
    if ((Side == dsTop || Side == dsBottom) && HasMark()) W += kMarkSize;
  } else {
    for (const LayoutItem& I : Items) W = std::max(W, I.length);
    if (ShowsCloseButtonArea()) W = std::max(W, GetMDIAreaWidth());
  }
  return std::max(Min, W);
}

// The height that is enough for every arrangement on the side. On a vertical side it is the whole
// column with separators; on other bars that can wrap it is the sum of all thicknesses, as if each
// view had a line of its own; on a single line it is the thickest view.
int32_t TkdBarControl::GetFullHeight(TkdBarDockingStyle Side) {
  int32_t Min = GetMinHeight(Side);
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  bool Vertical = Side == dsLeft || Side == dsRight;
  std::vector<LayoutItem> Items = LayoutItems(Vertical, Rotates());
  int32_t H = 0;
  if (Vertical || CanWrap()) {
    if (Vertical) {
      H = SumLengths(Items, GetSeparatorSize());
    } else {
      for (size_t i = 0; i < Items.size(); ++i) H += Items[i].thickness;
    }
    if (ShowsCloseButtonArea()) H += GetMDIAreaHeight();
    if (Vertical && HasMark()) H += kMarkSize;
  } else {
    for (const LayoutItem& I : Items) H = std::max(H, I.thickness);
    if (ShowsCloseButtonArea()) H = std::max(H, GetMDIAreaHeight());
  }
  return std::max(Min, H);
}

// Measures the client size for a width. For bars that can wrap this is not a pure question: it
// also leaves the line breaks on the views, and the next CalcItemRects lays out by them. The last
// call before a layout must therefore be for the size that is really used.
SIZE TkdBarControl::GetSizeForWidth(TkdBarDockingStyle Side, int32_t Width) {
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  bool Vertical = Side == dsLeft || Side == dsRight;
  // Every recent item shown while measuring (nothing to change when they all are already).
  const bool ShowAll = FItemLinks && FItemLinks->GetRecentItemCount() != -1;
  if (ShowAll) FItemLinks->SetRecentItemCount(-1);
  TScopeExit RestoreRecent([&] {
    if (ShowAll) FItemLinks->RestoreRecentItemCount();
  });
  if (CanWrap() && !Vertical) {
    // One pass over the views gives the minimal size and the items to wrap.
    std::vector<LayoutItem> Items = LayoutItems(false, false);
    SIZE Size{23, 22};
    if (!Items.empty()) {
      // Size starts as the largest single view, which no line can go below, and WrapItems then
      // works on it for the asked width.
      Size = SIZE{0, 0};
      for (const LayoutItem& I : Items) {
        Size.cx = std::max<LONG>(Size.cx, I.length);
        Size.cy = std::max<LONG>(Size.cy, I.thickness);
      }
      if (ShowsCloseButtonArea()) {
        Size.cx = std::max<LONG>(Size.cx, GetMDIAreaWidth());
        Size.cy = std::max<LONG>(Size.cy, GetMDIAreaHeight());
      }
    }
    if (Side != dsNone && HasMark()) Size.cx += kMarkSize;
    WrapParams P;
    P.length = Width;
    P.docked = Side != dsNone;
    P.hasMark = HasMark();
    P.separatorSize = GetSeparatorSize();
    P.closeArea = ShowsCloseButtonArea();
    P.mdiAreaLength = GetMDIAreaWidth();
    P.mdiAreaThickness = GetMDIAreaHeight();
    WrapItems(Items, P, Size);
    // Hands the breaks to the views, index by index, for the layout that follows.
    for (int32_t i = 0; i < int32_t(Items.size()); ++i)
      if (TkdBarItemControl* V = FItemLinks->GetShownItem(i)->GetControl()) V->WrapBefore = Items[size_t(i)].wrapBefore;
    return Size;
  }
  if (CanWrap() && Vertical) {
    // The tallest arrangement at least the asked width across, found by halving.
    int32_t Lo = GetMinHeight(Side), Hi = std::max(Lo, GetFullHeight(Side));
    SIZE Size = GetSizeForHeight(Side, Hi);
    // Here the width falls as the height grows. Halving keeps Lo at a height where the width still
    // reaches the asked one and Hi at a height where it does not, until they are neighbours. A
    // distance of 128 takes seven steps.
    if (Size.cx < Width && GetSizeForHeight(Side, Lo).cx >= Width) {
      while (Hi - Lo > 1) {
        int32_t Mid = Lo + (Hi - Lo) / 2;
        if (GetSizeForHeight(Side, Mid).cx >= Width)
          Lo = Mid;
        else
          Hi = Mid;
      }
      // Measured once more, because the last trial may have been for another height and left its
      // line breaks on the views.
      Size = GetSizeForHeight(Side, Lo);
    }
    return Size;
  }
  // A single column has one size on its side, so the asked width plays no part.
  if (Vertical) return SIZE{GetMinWidth(Side), GetFullHeight(Side)};
  SIZE Size{GetMinWidth(Side), GetMinHeight(Side)};
  // Raising the width to the minimum first means that, after the buttons and the mark are taken
  // off, at least the first view's length remains.
  int32_t Room = std::max<int32_t>(Width, Size.cx) - (ShowsCloseButtonArea() ? GetMDIAreaWidth() : 0);
  if (FItemLinks->GetVisibleItemCount() == 0) return Size;
  if (HasMark()) Room -= kMarkSize;
  int32_t Count = -1;
  // Count is not used: this call asks for the size, and the choice of items is applied later by
  // ShowRecentItemsFitting.
  Fit F = FitRecentItems(false, Room, Count);
  int32_t Length = F.length + (HasMark() ? kMarkSize : 0);
  Size.cx = std::max<int32_t>(Size.cx, Length);
  Size.cy = F.thickness;
  if (ShowsCloseButtonArea()) {
    Size.cx += GetMDIAreaWidth();
    Size.cy = std::max<int32_t>(Size.cy, GetMDIAreaHeight());
  }
  return Size;
}

// The counterpart of GetSizeForWidth for a given height, with the same side effect of leaving line
// breaks on the views of a bar that can wrap.
SIZE TkdBarControl::GetSizeForHeight(TkdBarDockingStyle Side, int32_t Height) {
  TkdBarDockingStyle Saved = FDockingStyle;
  FDockingStyle = Side;
  TScopeExit Restore([&] { FDockingStyle = Saved; });
  bool Vertical = Side == dsLeft || Side == dsRight;
  if (CanWrap() && Vertical) {
    // Within this branch cx is the extent along the bar and cy the one across it, as WrapItems
    // expects. The return exchanges them back to width and height.
    SIZE Size{GetMinHeight(Side), GetMinWidth(Side)};  // along, across
    std::vector<LayoutItem> Items = LayoutItems(true, Rotates());
    WrapParams P;
    P.length = Height;
    P.docked = true;
    P.hasMark = HasMark();
    P.separatorSize = GetSeparatorSize();
    WrapItems(Items, P, Size);
    for (int32_t i = 0; i < int32_t(Items.size()); ++i)
      if (TkdBarItemControl* V = FItemLinks->GetShownItem(i)->GetControl()) V->WrapBefore = Items[size_t(i)].wrapBefore;
    return SIZE{Size.cy, Size.cx};
  }
  if (CanWrap()) {
    // The widest arrangement whose lines reach the asked height. The height falls as the
    // width grows, so the width is found by halving: a sizing step costs a few passes over
    // the items, never one pass per width.
    std::vector<LayoutItem> Items = LayoutItems(false, false);
    WrapParams P;
    P.docked = Side != dsNone;
    P.hasMark = HasMark();
    P.separatorSize = GetSeparatorSize();
    P.closeArea = ShowsCloseButtonArea();
    P.mdiAreaLength = GetMDIAreaWidth();
    P.mdiAreaThickness = GetMDIAreaHeight();
    const int32_t MinW = GetMinWidth(Side), MinH = GetMinHeight(Side);
    std::vector<LayoutItem> Work;
    auto sizeFor = [&](int32_t W) {
      // Each trial starts from an untouched copy, since WrapItems marks its breaks in the items it
      // is given.
      Work = Items;
      SIZE S{MinW, MinH};
      P.length = W;
      WrapItems(Work, P, S);
      return S;
    };
    int32_t Lo = MinW, Hi = std::max(MinW, GetFullWidth(Side));
    SIZE Size = sizeFor(Hi);
    // Lo is a width whose lines reach the asked height and Hi one whose lines do not. The search
    // ends at the widest width that still reaches it. If even the narrowest stays lower, the
    // narrowest is taken.
    if (Size.cy < Height && sizeFor(Lo).cy >= Height) {
      while (Hi - Lo > 1) {
        int32_t Mid = Lo + (Hi - Lo) / 2;
        if (sizeFor(Mid).cy >= Height)
          Lo = Mid;
        else
          Hi = Mid;
      }
      Size = sizeFor(Lo);
    } else if (Size.cy < Height) {
      Size = sizeFor(Lo);
    }
    // In every branch the last trial is the one returned, so Work holds the breaks that belong to
    // Size. A further trial added after it would break this.
    for (int32_t i = 0; i < int32_t(Work.size()); ++i)
      if (TkdBarItemControl* V = FItemLinks->GetShownItem(i)->GetControl()) V->WrapBefore = Work[size_t(i)].wrapBefore;
    return Size;
  }
  // A single horizontal line has one size, whatever height is asked.
  if (!Vertical) return SIZE{GetFullWidth(Side), GetMinHeight(Side)};
  SIZE Size{GetMinWidth(Side), GetMinHeight(Side)};
  if (FItemLinks->GetVisibleItemCount() == 0) return Size;
  int32_t Room = std::max<int32_t>(Height, Size.cy) - (ShowsCloseButtonArea() ? GetMDIAreaHeight() : 0);
  if (HasMark()) Room -= kMarkSize;
  int32_t Count = -1;
  Fit F = FitRecentItems(true, Room, Count);
  Size.cy = std::max<int32_t>(Size.cy, F.length + (HasMark() ? kMarkSize : 0));
  Size.cx = F.thickness;
  if (ShowsCloseButtonArea()) {
    Size.cy += GetMDIAreaHeight();
    Size.cx = std::max<int32_t>(Size.cx, GetMDIAreaWidth());
  }
  return Size;
}

// The outer window size the bar would like on a side, frame included. A whole-row bar takes the
// dock's full length: in a dock 800 wide with a frame of 12 the views are measured for 788 and the
// window is 800 again.
SIZE TkdBarControl::GetNaturalSize(TkdBarDockingStyle Side) {
  SIZE NC = NonClientSize(Side);
  SIZE S{0, 0};
  bool Whole = FBar && FBar->GetWholeRow();
  RECT DockClient{0, 0, 0, 0};
  if (FDockControl && FDockControl->HandleAllocated()) ::GetClientRect(FDockControl->GetHandle(), &DockClient);
  if (Side == dsNone) {
    // A positive stored width is one the bar had while floating; without it the bar opens as a
    // single line.
    int32_t W = FBar && FBar->GetFloatClientWidth() > 0 ? FBar->GetFloatClientWidth() : GetFullWidth(dsNone);
    S = GetSizeForWidth(dsNone, W);
    S.cx += NC.cx;
    S.cy += NC.cy;
  } else if (Side == dsLeft || Side == dsRight) {
    int32_t L = Whole ? DockClient.bottom - NC.cy : GetFullHeight(Side);
    S = GetSizeForHeight(Side, L);
    S.cx += NC.cx;
    S.cy = Whole ? DockClient.bottom : S.cy + NC.cy;
  } else {
    int32_t L = Whole ? DockClient.right - NC.cx : GetFullWidth(Side);
    S = GetSizeForWidth(Side, L);
    S.cx = Whole ? DockClient.right : S.cx + NC.cx;
    S.cy += NC.cy;
  }
  return S;
}

POINT TkdBarControl::GetGrabPoint(TkdBarDockingStyle Side) {
  // While this bar is dragged on its starting side: along the bar the cursor's offset
  // from the window's corner, across it the negated drag offset.
  if (TkdBars* Bars = FBar ? FBar->GetBars() : nullptr;
      Bars && Bars->IsDragging() && Bars->GetDraggedWindow() == this && Side == Bars->GetDragStartStyle()) {
    const POINT Anchor = Bars->GetDragAnchor(), Off = Bars->GetDragOffset();
    return Side == dsLeft || Side == dsRight ? POINT{-Off.x, Anchor.y} : POINT{Anchor.x, -Off.y};
  }
  // The grab values were stored by HandleLButtonDown at the press, in relation to the window's
  // size at that moment.
  return kdbar::GrabPoint(GetNaturalSize(Side), GrabX, GrabWidth, GrabY, GrabHeight);
}

SIZE TkdBarControl::GetFloatingSize() {
  SIZE NC = NonClientSize(dsNone);
  int32_t W = FBar && FBar->GetFloatClientWidth() > 0 ? FBar->GetFloatClientWidth() : GetFullWidth(dsNone);
  SIZE S = GetSizeForWidth(dsNone, W);
  return SIZE{S.cx + NC.cx, S.cy + NC.cy};
}

// Makes the views anew and fits the window to them. Nothing happens while the window is missing or
// going away, or while the bar's updates are locked.
void TkdBarControl::Rebuild() {
  if (FDestroying || !HandleAllocated() || (FBar && FBar->GetLockUpdate())) return;
  TkdBarItemLink* Remembered = nullptr;
  TkdBarManager* M = GetBarManager();
  if (IsCustomizing() && M && M->GetSelectedItem() && M->GetSelectedItem()->Parent() == this) {
    // The link is remembered, not the view, because DestroyControls removes the views; the
    // selection is then set on the link's new view.
    Remembered = M->GetSelectedItem()->ItemLink();
    M->SetSelectedItem(nullptr);
  }
  // Both fields point at views about to be destroyed, so they are cleared first.
  FSelectedControl = nullptr;
  FPressedControl = nullptr;
  DestroyControls();
  CreateControls();
  if (Remembered && Remembered->GetControl()) SetSelectedControl(Remembered->GetControl());
  if (FDockingStyle != dsNone && FDockControl) {
    // A docked bar does not size itself; its dock places all its bars again.
    FDockControl->Realign();
  } else if (FDockingStyle == dsNone) {
    RECT C{};
    ::GetClientRect(FHandle, &C);
    // Keeps the width the user sees now. The stored width, and after that the one-line width,
    // serve a window whose client area is still empty.
    int32_t W = C.right > 0
                    ? C.right
                    : (FBar && FBar->GetFloatClientWidth() > 0 ? FBar->GetFloatClientWidth() : GetFullWidth(dsNone));
    SIZE S = GetSizeForWidth(dsNone, W);
    SIZE NC = NonClientSize(dsNone);
    // The size change brings WM_WINDOWPOSCHANGED, which stores no position while updates are
    // locked.
    BeginUpdate();
    SetWindowPos(FHandle, nullptr, 0, 0, S.cx + NC.cx, S.cy + NC.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EndUpdate();
    UpdateBounds();
  }
  CalcItemRects();
  Invalidate();
}

void TkdBarControl::StyleChanged() {
  CalcDrawingConsts();
  RepaintBar();
  Rebuild();
}

// Copies the window's place into the bar. It is skipped while dragging, since the places passed on
// the way are not the user's choice.
void TkdBarControl::StoreBarPosition() {
  if (!FBar || !HandleAllocated() || FDragging || IsUpdateLocked()) return;
  RECT W{}, C{};
  ::GetWindowRect(FHandle, &W);
  ::GetClientRect(FHandle, &C);
  if (FDockingStyle == dsNone) {
    FBar->SetFloatLeft(W.left);
    FBar->SetFloatTop(W.top);
    // The client size is stored rather than the window size, because another style may have a
    // different frame; GetFloatingSize adds the current frame again.
    FBar->SetFloatClientWidth(C.right);
    FBar->SetFloatClientHeight(C.bottom);
  } else if (FDockControl) {
    FBar->WasDocked = true;
    FBar->DockedDockingStyle = FDockingStyle;
    TkdBars* Bars = GetBarManager() ? GetBarManager()->GetBars() : nullptr;
    // A built-in dock is stored as null, as the side alone identifies it. ToggleDocking then goes
    // back by side instead of by dock control.
    FBar->SetDockedDockControl(
        Bars && Bars->IsBuiltInDock(FDockControl) ? nullptr : dynamic_cast<TkdBarDockControl*>(FDockControl));
    FBar->SetDockedLeft(GetLeft());
    FBar->SetDockedTop(GetTop());
    int32_t Row = 0;
    for (int32_t r = 0; r < FDockControl->GetRowCount(); ++r) {
      TkdDockRow* DR = FDockControl->GetRow(r);
      for (int32_t c = 0; c < DR->GetColCount(); ++c)
        if (DR->GetCol(c)->BarControl() == this) Row = r;
    }
    FBar->SetRow(Row);
    if (TkdDockCol* Col = FDockControl->FindCol(this)) FBar->OneOnRow = Col->Row()->GetColCount() == 1;
  }
}

void TkdBarControl::SetDragMode(bool Value) {
  if (FDragging == Value) return;
  FDragging = Value;
  SetSizeAllCursor(Value);
  // FDragging is already false here; StoreBarPosition would return at once if it were still set.
  if (!Value) StoreBarPosition();
}

// The mark appears when items were cut off or when the style shows it on every bar with quick
// customization, provided the bar allows a mark at all.
bool TkdBarControl::HasMark() const {
  if (!FBar || !FBar->GetShowMark()) return false;
  if (Truncated) return true;
  // The styles that offer quick customization show the mark on every bar that allows it.
  TkdBarManager* M = GetBarManager();
  return M && M->PainterClass() && M->PainterClass()->ShowsQuickCustomizeMark() && FBar->GetAllowQuickCustomizing();
}

bool TkdBarControl::IgnoresMouseMove(POINT ClientPoint) {
  if (TCustomkdBarControl::IgnoresMouseMove(ClientPoint)) return true;
  if (FDockingStyle == dsNone) return false;
  TkdBarManager* M = GetBarManager();
  TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
  if (!Form || !Form->HandleAllocated()) return false;
  // A docked bar reacts to the mouse while the active window is the form, something inside it, or
  // a window directly owned by it. GetActiveWindow gives null when the active window belongs to
  // another thread; every comparison then fails and the move is ignored.
  HWND Active = GetActiveWindow();
  return Active != Form->GetHandle() && !IsChild(Form->GetHandle(), Active) &&
         ::GetParent(Active) != Form->GetHandle() && GetWindow(Active, GW_OWNER) != Form->GetHandle();
}

// ---- MDI buttons ----------------------------------------------------------------------------

bool TkdBarControl::ShowsMDIButtons() const {
  if (!FBar || !FBar->GetIsMainMenu()) return false;
  if (gMDIMaximized) return true;
  // A maximized document child of the manager's frame that has a system menu.
  TkdBarManager* M = GetBarManager();
  HWND Child = M && M->IsMDIChildMaximized() ? M->GetMDIActiveChild() : nullptr;
  return Child && IsWindow(Child) && GetSystemMenu(Child, FALSE);
}

namespace {
// The order is the button index used throughout: 0 minimize, 1 restore, 2 close. It matches the
// bits of gMDIDisabled and the kinds in DrawMDIButtons.
const UINT kMDICommands[] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
}  // namespace

// Also true for a main menu whose manager shows a close button of its own. Then index 2 is the
// only button, which is why the loops over the buttons start at 2 without the MDI buttons.
bool TkdBarControl::ShowsCloseButtonArea() const {
  TkdBarManager* M = GetBarManager();
  return ShowsMDIButtons() || (FBar && FBar->GetIsMainMenu() && M && M->GetShowCloseButton());
}

int32_t TkdBarControl::GetMDIAreaWidth() const {
  int32_t W = GetSystemMetrics(SM_CXMENUSIZE) - 2;
  // Three buttons and a gap of 2 before the close button. With a system size of 19 one button is
  // 17 wide and the area 17 * 3 + 2 = 53.
  return ShowsMDIButtons() && !IsVertical() ? W * 3 + 2 : W;
}

int32_t TkdBarControl::GetMDIAreaHeight() const {
  int32_t H = GetSystemMetrics(SM_CYMENUSIZE) - 4;
  return ShowsMDIButtons() && IsVertical() ? H * 3 + 2 : H;
}

RECT TkdBarControl::GetMDIButtonRect(int32_t Index) const {
  RECT C{};
  if (HandleAllocated()) ::GetClientRect(FHandle, &C);
  bool V = IsVertical();
  // Works along and across the bar as if it were horizontal and turns the result at the end, where
  // across is counted from the right edge for a vertical bar.
  int32_t L = V ? C.bottom : C.right, T = V ? C.right : C.bottom;
  if (FDockingStyle != dsNone && HasMark()) L -= kMarkSize;
  int32_t w = GetSystemMetrics(SM_CXMENUSIZE) - 2, h = GetSystemMetrics(SM_CYMENUSIZE) - 4;
  if (V) std::swap(w, h);
  int32_t A = V ? GetMDIAreaHeight() : GetMDIAreaWidth();
  // In a client area of 400 by 22 without a mark, with buttons of 17 by 15, the area starts at
  // 347. The buttons begin at 347, 364 and 383, the last moved by the gap of 2 and ending exactly
  // at 400. Without the MDI buttons the close button alone ends there.
  int32_t Along = ShowsMDIButtons() ? L + Index * w - A + (Index == 2 ? 2 : 0) : L - w;
  int32_t Across = (T - h) / 2;
  RECT R{Along, Across, Along + w, Across + h};
  if (V) R = RECT{C.right - (Across + h), Along, C.right - Across, Along + w};
  return R;
}

bool TkdBarControl::IsMDIButtonEnabled(int32_t Index, uint32_t Flags) const {
  // Restore stays available, since the buttons are shown for a maximized child. A close button
  // without MDI buttons belongs to the manager, so there is no child menu to ask.
  if (Index == 1) return true;
  if (Index == 2 && !ShowsMDIButtons()) return true;
  if (gMDIMaximized) return (gMDIDisabled & (1u << Index)) == 0;
  TkdBarManager* M = GetBarManager();
  HMENU Menu = M && M->GetMDIActiveChild() ? GetSystemMenu(M->GetMDIActiveChild(), FALSE) : nullptr;
  const UINT State = Menu && Index >= 0 && Index <= 2 ? GetMenuState(Menu, kMDICommands[Index], MF_BYCOMMAND) : 0;
  // Flags chooses what counts as disabled: painting passes 1 (grayed), pressing passes 3 (grayed
  // or disabled). GetMenuState gives -1 for a command the menu does not have; that counts as
  // enabled, as does a missing menu.
  return State == static_cast<UINT>(-1) || (State & Flags) == 0;
}

void TkdBarControl::DrawMDIButtons(HDC DC) {
  if (!ShowsCloseButtonArea()) return;
  static const UINT Kinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  for (int32_t i = ShowsMDIButtons() ? 0 : 2; i <= 2; ++i) {
    RECT R = GetMDIButtonRect(i);
    UINT State = Kinds[i];
    if (!IsMDIButtonEnabled(i, 1)) State |= DFCS_INACTIVE;
    // The pressed button looks pushed only while the mouse is over it, so the user sees that
    // releasing elsewhere does nothing.
    if (FMDIPressed == i && FMDIHot == i) State |= DFCS_PUSHED;
    DrawFrameControl(DC, &R, DFC_CAPTION, State);
  }
}

// ---- keyboard mode -----------------------------------------------------------------------------

void TkdBarControl::EnterKeyboardMode(TkdBarItemControl* View) {
  // Remembered before anything is activated, so that LeaveKeyboardMode can return the focus to
  // this window.
  FFocusedWindow = GetFocus();
  if (!View && FItemLinks) {
    // Without a given view the first shown link that has one is selected.
    for (int32_t i = 0; i < FItemLinks->GetShownItemCount() && !View; ++i)
      View = FItemLinks->GetShownItem(i)->GetControl();
  }
  SetSelectedControl(View);
  // Calls the inherited method directly; the override here handles leaving the mode.
  TCustomkdBarControl::SetActive(true);
  if (TkdBarManager* M = GetBarManager()) M->SetKeyboardModeBar(this);
}

void TkdBarControl::LeaveKeyboardMode() {
  TkdBarManager* M = GetBarManager();
  // Only the bar registered with the manager may leave the mode. The registration is cleared
  // first, so a nested call caused by the steps below ends here.
  if (!M || M->GetKeyboardModeBar() != this) return;
  M->SetKeyboardModeBar(nullptr);
  SetSelectedControl(nullptr);
  TCustomkdBarControl::SetActive(false);
  FLastMousePos = POINT{-1, -1};
  // The window may have been destroyed or hidden while the bar was active, so it is checked before
  // it gets the focus.
  if (FFocusedWindow && IsWindow(FFocusedWindow) && ::IsWindowVisible(FFocusedWindow)) ::SetFocus(FFocusedWindow);
  FFocusedWindow = nullptr;
}

// Switching off closes an open drop-down and leaves the keyboard mode, which itself sets the bar
// inactive. The call goes on to the inherited method when the bar is still active after that, as
// with a bar that was not the registered one, and also while customizing.
void TkdBarControl::SetActive(bool Value) {
  if (!Value && FActive) {
    if (auto* B = dynamic_cast<TkdBarButtonControl*>(FSelectedControl); B && B->DroppedDown()) B->CloseUp();
    DropDownMode = false;
    if (!IsCustomizing()) {
      LeaveKeyboardMode();
      if (!FActive) return;
    }
  }
  TCustomkdBarControl::SetActive(Value);
}

void TkdBarControl::CloseAll() {
  LeaveKeyboardMode();
  TCustomkdBarControl::CloseAll();
}

void TkdBarControl::SetSelectedControl(TkdBarItemControl* Value) {
  TkdBarItemControl* Previous = FSelectedControl;
  TCustomkdBarControl::SetSelectedControl(Value);
  // The inherited call can run code that ends this window, so Alive is asked before the fields are
  // read. A view is activated only when the selection really changed to it, which prevents
  // activating twice.
  if (Alive() && Value && FSelectedControl == Value && Value != Previous && !Value->IsActive() && !IsCustomizing())
    Value->Activate();
}

void TkdBarControl::HandleKeyDown(uint16_t& Key) {
  if (!ActiveBarControl()) return;
  // On a vertical bar the arrow keys are exchanged before anything else looks at them, so the rest
  // of the handling can think in horizontal terms. The four arrow codes are consecutive, which the
  // range test uses.
  if (IsVertical() && Key >= VK_LEFT && Key <= VK_DOWN) Key = static_cast<uint16_t>(TurnArrowForVertical(Key));
  bool Ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (Key == VK_TAB && Ctrl) {
    SwitchToNextBar((GetKeyState(VK_SHIFT) & 0x8000) == 0);
    return;
  }
  if (Key == VK_ESCAPE) {
    // Setting Key to 0 tells the caller that the key has been used.
    Key = 0;
    CloseAll();
    return;
  }
  if (Key == VK_MENU || Key == VK_F10) {
    Key = 0;
    CloseAll();
    return;
  }
  if ((Key == VK_RETURN || Key == VK_UP || Key == VK_DOWN) && FSelectedControl) {
    // A key the selected view took is done: passed on again it would press the view a
    // second time (closing the menu the first press opened).
    if (!PassKeyToSelected(Key) && Key == VK_RETURN) FSelectedControl->ControlClick(false);
    return;
  }
  TCustomkdBarControl::HandleKeyDown(Key);
}

void TkdBarControl::SwitchToNextBar(bool Forward) {
  TkdBarManager* M = GetBarManager();
  TkdBars* Bars = M ? M->GetBars() : nullptr;
  if (!Bars || !FBar) return;
  int32_t Count = Bars->GetCount(), Start = FBar->GetIndex();
  for (int32_t Step = 1; Step < Count; ++Step) {
    // The added Count keeps the index positive when going backward: with four bars, from bar 0,
    // one step back gives ((0 - 1) % 4 + 4) % 4 = 3. Bars without a window or without a selectable
    // link are passed over.
    int32_t I = ((Start + (Forward ? Step : -Step)) % Count + Count) % Count;
    TkdBar* B = Bars->GetItem(I);
    TkdBarControl* W = B ? B->GetControl() : nullptr;
    if (!W || !W->HandleAllocated() || !B->GetItemLinks()->GetFirstSelectable()) continue;
    // LeaveKeyboardMode clears the remembered window. It is handed to the next bar, so that
    // leaving the mode there returns the focus to where it was before the first bar.
    HWND Focus = FFocusedWindow;
    LeaveKeyboardMode();
    W->EnterKeyboardMode(B->GetItemLinks()->GetFirstSelectable()->GetControl());
    W->FFocusedWindow = Focus;
    return;
  }
}

// ---- mouse ----------------------------------------------------------------------------------

void TkdBarControl::HandleLButtonDown(POINT P, TShiftState Shift) {
  if (IgnoreNextMouseUp) return;
  // The mark comes first, as it may lie over a place that would otherwise start a drag or select a
  // view.
  if (MarkLButtonDown(P)) return;
  if (IsCustomizing() && UpdateEditSizing(P)) {
    // Dragging an edge of the selected edit item sets its width.
    EditNewWidth = 0;
    SetCapture(FHandle);
    return;
  }
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  // The point can lie outside the client area: HitTest reports the handle and the caption as
  // client area, so presses there arrive here too.
  bool InClient = PtInRect(&Client, P) != 0;
  TkdBarItemControl* View = InClient ? ItemControlAtPos(P) : nullptr;
  if (View && View->GetEnabled() && (View->CanSelect() || View->CanClick())) {
    if (FActive && View != FSelectedControl) {
      DropDownMode = false;
      // An active bar just moves its selection; an inactive one enters the keyboard mode with the
      // pressed view.
      SetSelectedControl(View);
    } else if (!FActive) {
      EnterKeyboardMode(View);
    }
  } else if (!View) {
    SetActive(false);
  }
  // MDI buttons of the main menu.
  if (InClient && ShowsCloseButtonArea()) {
    for (int32_t i = ShowsMDIButtons() ? 0 : 2; i <= 2; ++i) {
      RECT R = GetMDIButtonRect(i);
      if (PtInRect(&R, P) && IsMDIButtonEnabled(i, 3)) {
        FMDIPressed = FMDIHot = i;
        // The capture brings the release here even if the mouse leaves the window; the command
        // runs in HandleLButtonUp.
        SetCapture(FHandle);
        Invalidate();
        return;
      }
    }
  }
  if (View) {
    TCustomkdBarControl::HandleLButtonDown(P, Shift);
    // The press may have run a command that ended this bar, so nothing of it is touched
    // afterwards.
    if (!Alive()) return;
  }
  if (NCHitCode == HTCAPTION) {
    // The press's own place: the mouse may have moved on by the time it is handled.
    const DWORD PressPos = GetMessagePos();
    const POINT Cursor{GET_X_LPARAM(PressPos), GET_Y_LPARAM(PressPos)};
    RECT W{};
    ::GetWindowRect(FHandle, &W);
    // The place within the window and the window's size at the press are kept, so GetGrabPoint can
    // find a matching place when the bar takes another shape during the drag.
    GrabX = Cursor.x - W.left;
    GrabY = Cursor.y - W.top;
    GrabWidth = W.right - W.left;
    GrabHeight = W.bottom - W.top;
    TkdBarManager* M = GetBarManager();
    if (M && M->GetBars()) M->GetBars()->DragBar(this);
    return;
  }
  if (!InClient && !IsCustomizing() && NCHitCode != 0) {
    POINT S = P;
    ::ClientToScreen(FHandle, &S);
    // What is left is a frame part reported as client area, such as the close button. The press is
    // sent on with its true code, and WM_NCLBUTTONDOWN starts the close button's loop.
    SendMessage(FHandle, WM_NCLBUTTONDOWN, WPARAM(NCHitCode), MAKELPARAM(S.x, S.y));
  }
}

void TkdBarControl::HandleLButtonUp(POINT P) {
  if (EditSizing && GetCapture() == FHandle) {
    EditSizingEnd(true);
    return;
  }
  if (FMDIPressed >= 0) {
    int32_t Pressed = FMDIPressed;
    bool Over = FMDIHot == Pressed;
    // The pressed state is cleared before the capture is released and before the command runs, so
    // nothing that happens during either sees a button still held.
    FMDIPressed = FMDIHot = -1;
    if (GetCapture() == FHandle) ReleaseCapture();
    Invalidate();
    TkdBarManager* M = GetBarManager();
    // Releasing off the button does nothing. A lone close button raises the manager's event; an
    // MDI button sends its system command to the active child.
    if (Over && !ShowsMDIButtons()) {
      if (M && M->OnCloseButtonClick) M->OnCloseButtonClick(M);
    } else if (Over && M && M->GetMDIActiveChild()) {
      SendMessage(M->GetMDIActiveChild(), WM_SYSCOMMAND, kMDICommands[Pressed], 0);
    }
    return;
  }
  TCustomkdBarControl::HandleLButtonUp(P);
}

void TkdBarControl::HandleMouseMove(POINT P) {
  if (EditSizing && GetCapture() == FHandle) {
    EditSizingMove(P);
    return;
  }
  if (FMDIPressed >= 0) {
    RECT R = GetMDIButtonRect(FMDIPressed);
    // While one button is held the others do not react; it is pressed or not, depending on the
    // mouse.
    int32_t Hot = PtInRect(&R, P) ? FMDIPressed : -1;
    if (Hot != FMDIHot) {
      FMDIHot = Hot;
      Invalidate();
    }
    return;
  }
  MarkMouseMove(P);
  CloseButtonMouseMove(P);
  TCustomkdBarControl::HandleMouseMove(P);
}

void TkdBarControl::CloseButtonMouseMove(POINT P) {
  TkdBarManager* M = GetBarManager();
  if (FDockingStyle != dsNone || !M || !M->PainterClass() || !M->PainterClass()->HotTracksCaptionButtons() ||
      IsCustomizing() || !FBar || !FBar->ShowsCloseButton())
    return;
  // The caption's close button lights under the mouse in the styles that light it.
  RECT W{};
  ::GetWindowRect(FHandle, &W);
  POINT S = P;
  ::ClientToScreen(FHandle, &S);
  // The mouse place comes in client coordinates, but the button's rectangle is relative to the
  // window's corner, so the point is converted through the screen.
  const POINT InWindow{S.x - W.left, S.y - W.top};
  const RECT Close = GetCloseButtonRect();
  const int32_t State = PtInRect(&Close, InWindow) ? 1 : 0;
  // Without the request no WM_MOUSELEAVE would come and the button would stay lit. The flag avoids
  // asking again on each move.
  if (State == 1 && !FTrackingLeave) {
    TRACKMOUSEEVENT T{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
    FTrackingLeave = TrackMouseEvent(&T) != 0;
  }
  SetCloseButtonState(State);
}

// 0 is the resting look, 1 the lit one and 2 the pressed one. The frame is painted again only when
// the state changes.
void TkdBarControl::SetCloseButtonState(int32_t State) {
  if (CloseButtonState == State) return;
  CloseButtonState = State;
  if (HandleAllocated()) PaintNonClient();
}

void TkdBarControl::HandleMouseLeave() {
  TCustomkdBarControl::HandleMouseLeave();
  if (Alive()) SetCloseButtonState(0);
}

void TkdBarControl::HandleDblClick(POINT P) {
  TkdBarManager* M = GetBarManager();
  // A double click on the handle, the caption or an empty place of the bar switches between docked
  // and floating; on a view it is handled as usual. In design mode it does not switch.
  if (NCHitCode == HTCAPTION && !(M && M->IsDesigning())) {
    ToggleDocking();
    return;
  }
  TCustomkdBarControl::HandleDblClick(P);
}

void TkdBarControl::ToggleDocking() {
  if (!FBar) return;
  if (FDockingStyle != dsNone) {
    // Stores the docked place before the bar leaves it, so the next toggle can return there.
    StoreBarPosition();
    FBar->SetDockingStyle(dsNone);
    return;
  }
  TkdBarDockingStyle Side = FBar->DockedDockingStyle;
  TkdBarDockControl* Dock = FBar->GetDockedDockControl();
  if (Side == dsNone) Side = dsTop;
  TkdBars* Bars = GetBarManager() ? GetBarManager()->GetBars() : nullptr;
  if (!FBar->WasDocked && !Dock && Side == dsTop && Bars) {
    // Its docked place holds only the defaults: rather than pushing into the first row
    // beside the bars there, it takes a new row of its own after the last.
    FBar->OneOnRow = true;
    // Rows count from 0, so the row count is the index after the last: with two rows the bar asks
    // for row 2.
    if (TkdDockControl* Top = Bars->GetDockControl(dsTop)) FBar->SetRow(Top->GetRowCount());
  }
  // A stored dock control is one that is not built in; for the built-in docks the side is enough.
  if (Dock)
    FBar->SetDockControl(Dock);
  else
    FBar->SetDockingStyle(Side);
}

// ---- frame and messages ------------------------------------------------------------------------

RECT TkdBarControl::GetCaptionRect() const {
  RECT W{};
  if (HandleAllocated()) ::GetWindowRect(FHandle, &W);
  // The rectangle is relative to the window's corner, as painting with a window DC needs. With a
  // window 200 wide, a frame of 3 and a caption height of 17 it is 3, 3, 197, 19.
  OffsetRect(&W, -W.left, -W.top);
  InflateRect(&W, -FrameWidth(), -FrameWidth());
  W.bottom = W.top + CaptionHeight() - 1;
  return W;
}

RECT TkdBarControl::GetCloseButtonRect() const {
  RECT C = GetCaptionRect();
  int32_t S = C.bottom - C.top;
  // A square as high as the caption at its right end, less 2 on each side: for a caption of 3, 3,
  // 197, 19 this gives 183, 5, 195, 17.
  RECT R{C.right - S, C.top, C.right, C.bottom};
  InflateRect(&R, -2, -2);
  return R;
}

// Tells the system what lies under the mouse and notes the bar's own view of it in NCHitCode. 0
// there means a view or an MDI button, and HTCAPTION a place to drag by. The handlers for pressing
// and double clicking depend on the value from the latest call.
LRESULT TkdBarControl::HitTest(POINT Screen, LRESULT) {
  NCHitCode = 0;
  RECT W{};
  ::GetWindowRect(FHandle, &W);
  POINT P{Screen.x - W.left, Screen.y - W.top};
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  POINT C = Screen;
  ::ScreenToClient(FHandle, &C);
  bool InClient = PtInRect(&Client, C) != 0;
  TkdBarItemControl* View = InClient ? ItemControlAtPos(C) : nullptr;
  // A view that can be neither selected nor clicked does not count, so the bar can be dragged by
  // it; while customizing every view counts.
  bool Counts = View && (View->CanSelect() || View->CanClick() || IsCustomizing());
  // The mark is pressed, not a place to drag the bar by.
  if (const RECT Mark = MarkClientRect(); InClient && PtInRect(&Mark, C)) Counts = true;
  bool OnMDI = false;
  if (InClient && ShowsCloseButtonArea())
    for (int32_t i = ShowsMDIButtons() ? 0 : 2; i <= 2; ++i) {
      RECT R = GetMDIButtonRect(i);
      OnMDI |= PtInRect(&R, C) != 0;
    }
  if (FDockingStyle != dsNone) {
    if (Counts || OnMDI) return HTCLIENT;
    // The grip of a status-bar-like bar sizes the form.
    if (const RECT Grip = GetSizeGripRect(); PtInRect(&Grip, C)) {
      NCHitCode = HTBOTTOMRIGHT;
      return HTBOTTOMRIGHT;
    }
    // The system gets HTCLIENT and not HTCAPTION, since HTCAPTION would start its own moving loop
    // instead of DragBar.
    NCHitCode = HTCAPTION;
    return HTCLIENT;
  }
  int32_t Fw = FrameWidth(), Height = W.bottom - W.top, Width = W.right - W.left;
  bool Left = P.x < Fw, Right = P.x >= Width - Fw, Top = P.y < Fw, Bottom = P.y >= Height - Fw;
  if (Left || Right || Top || Bottom) {
    // Corners are told apart before plain edges, so a point near two edges sizes both directions.
    LRESULT Edge = Top      ? (Left    ? HTTOPLEFT
                               : Right ? HTTOPRIGHT
                                       : HTTOP)
                   : Bottom ? (Left    ? HTBOTTOMLEFT
                               : Right ? HTBOTTOMRIGHT
                                       : HTBOTTOM)
                            : (Left ? HTLEFT : HTRIGHT);
    Edge = FloatingEdgeHit(int(Edge), P.y, Height, Fw);
    NCHitCode = int32_t(Edge);
    return Edge;
  }
  if (InClient) {
    // Free space inside a floating bar drags it like its caption.
    if (!Counts && !OnMDI) NCHitCode = HTCAPTION;
    return HTCLIENT;
  }
  // The caption band: its mark is pressed like a button, not a place to drag by.
  if (const RECT Mark = GetMarkWindowRect(); !IsCustomizing() && PtInRect(&Mark, P)) {
    NCHitCode = HTCLIENT;
    return HTCLIENT;
  }
  RECT Close = GetCloseButtonRect();
  if (FBar && FBar->ShowsCloseButton() && PtInRect(&Close, P))
    NCHitCode = HTCLOSE;
  else
    NCHitCode = HTCAPTION;
  return HTCLIENT;
}

// Follows a press on the caption's close button until release, like a system button. The bar is
// hidden only if the button is released over it; losing the capture cancels.
void TkdBarControl::RunCloseButtonLoop() {
  CloseButtonState = 2;
  PaintNonClient();
  SetCapture(FHandle);
  bool Counted = false;
  for (;;) {
    // Checked on every turn, since a message dispatched below may destroy the window or take the
    // capture away.
    if (!IsWindow(FHandle) || GetCapture() != FHandle) break;
    MSG M;
    if (!klv::platform::GetModalMessage(M)) break;
    if (M.message == WM_MOUSEMOVE || M.message == WM_LBUTTONUP) {
      RECT W{};
      ::GetWindowRect(FHandle, &W);
      POINT P{M.pt.x - W.left, M.pt.y - W.top};
      RECT Close = GetCloseButtonRect();
      int32_t State = PtInRect(&Close, P) ? 2 : 1;
      if (State != CloseButtonState) {
        CloseButtonState = State;
        PaintNonClient();
      }
      if (M.message == WM_LBUTTONUP) {
        Counted = State == 2;
        break;
      }
      // Mouse moves and the release are used up here; all other messages are dispatched, so
      // painting and timers go on.
      continue;
    }
    DispatchMessage(&M);
  }
  if (IsWindow(FHandle) && GetCapture() == FHandle) ReleaseCapture();
  CloseButtonState = 0;
  if (IsWindow(FHandle)) PaintNonClient();
  if (Counted && FBar) {
    // Hiding the bar may end this window, so the bar and the manager are kept in locals and no
    // member is used after SetVisible.
    TkdBar* Bar = FBar;
    TkdBarManager* M = GetBarManager();
    Bar->SetVisible(false);
    if (M && M->OnBarClose) M->OnBarClose(M, Bar);
  }
}

// Cases that return have fully answered the message; cases that break let the inherited handling
// follow. Turning one into the other changes whether the system's default also runs.
void TkdBarControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CAPTURECHANGED:
      // The capture was taken away during edit sizing with a width already chosen; the sizing ends
      // with false, where a normal release passes true.
      if (EditSizing && EditNewWidth != 0) EditSizingEnd(false);
      break;
    case WM_TIMER:
      if (Message.WParam == kBarTimerId && FBarTimer) {
        BarTimerTick();
        return;
      }
      break;
    case WM_DESTROY: {
      StopBarTimer();
      // Destroyed by the system with the window it hangs on: remembered, so that the bar
      // comes back when that window does.
      TkdBarManager* M = GetBarManager();
      TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
      if (M && FBar && !FBar->IsHiding() && !IsUpdateLocked() && !FDragging && !M->IsDestroying() &&
          !ComponentState().Contains(csDestroying) && !(Form && Form->ComponentState().Contains(csDestroying)))
        M->AddBarToShowAgain(FBar);
      break;
    }
    case WM_NCCALCSIZE: {
      auto* R = reinterpret_cast<RECT*>(Message.LParam);
      // Stored before CalcNonClient, which reads it. From here on it describes the frame the
      // window really has, which is what UpdateSizeGrip compares with.
      ShowsSizeGrip = FBar && FDockingStyle != dsNone && FBar->ShowsSizeGrip();
      CalcNonClient(*R);
      Message.Result = 0;
      return;
    }
    case WM_NCHITTEST: Message.Result = HitTest(PointOf(Message.LParam), HTCLIENT); return;
    case WM_NCPAINT: PaintNonClient(); return;
    case WM_NCACTIVATE:
      // Answered without the default handling, which would draw the system's own frame over the
      // bar's.
      Message.Result = TRUE;
      PaintNonClient();
      return;
    case WM_SETFOCUS: return;
    case WM_GETMINMAXINFO: {
      auto* MMI = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      // Allows bars far smaller than the system's usual minimum for a sizable window.
      MMI->ptMinTrackSize = POINT{10, 10};
      MMI->ptMaxSize = MMI->ptMaxPosition = MMI->ptMaxTrackSize = POINT{30000, 30000};
      return;
    }
    case WM_NCLBUTTONDOWN:
      // Open menus are closed first, and that may end this bar.
      CloseAll();
      if (!Alive()) return;
      if (Message.WParam == HTCLOSE || NCHitCode == HTCLOSE) {
        RunCloseButtonLoop();
        return;
      }
      break;
    case WM_SIZING:
      if (FDockingStyle == dsNone) {
        auto* R = reinterpret_cast<RECT*>(Message.LParam);
        RECT Current{};
        ::GetWindowRect(FHandle, &Current);
        SIZE NC = NonClientSize(dsNone);
        // The proposed rectangle is changed in place, so the frame jumps between sizes the items
        // can fill. Dragging a side asks for the size by width, dragging top or bottom by height.
        SizingStep(
            int(Message.WParam), *R, Current, NC, [this](int W) { return GetSizeForWidth(dsNone, W); },
            [this](int H) { return GetSizeForHeight(dsNone, H); });
        Message.Result = TRUE;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (FDockingStyle == dsNone) {
        auto* WP = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        if ((WP->flags & SWP_NOMOVE) == 0 || (WP->flags & SWP_NOSIZE) == 0) {
          RECT W{};
          ::GetWindowRect(FHandle, &W);
          // The flags say which values the message leaves unset; those are filled from the current
          // window so that KeepReachable gets a whole rectangle.
          int x = (WP->flags & SWP_NOMOVE) ? W.left : WP->x, y = (WP->flags & SWP_NOMOVE) ? W.top : WP->y;
          int cx = (WP->flags & SWP_NOSIZE) ? W.right - W.left : WP->cx;
          int cy = (WP->flags & SWP_NOSIZE) ? W.bottom - W.top : WP->cy;
          // The monitor under the cursor is used, so a bar dragged to another screen is kept
          // within that screen's work area and not pulled back.
          POINT Cursor{};
          GetCursorPos(&Cursor);
          MONITORINFO MI{sizeof MI};
          RECT Work{};
          if (GetMonitorInfo(MonitorFromPoint(Cursor, MONITOR_DEFAULTTONEAREST), &MI))
            Work = MI.rcWork;
          else
            SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
          KeepReachable(Work, x, y, cx, cy);
          if ((WP->flags & SWP_NOMOVE) == 0 || x != W.left || y != W.top) {
            WP->x = x;
            WP->y = y;
            // A pure size change may need a move as well; without clearing the flag the system
            // would ignore the corrected place.
            WP->flags &= ~UINT(SWP_NOMOVE);
          }
        }
      }
      break;
    case WM_WINDOWPOSCHANGED:
      // The inherited handling comes first so that the control's bounds are current when the place
      // is stored and the views are laid out.
      TCustomkdBarControl::WndProc(Message);
      if (!IsUpdateLocked() && !FDragging && FBar && !FDestroying) StoreBarPosition();
      CalcItemRects();
      return;
    case WM_MOUSEACTIVATE:
      // A click on a bar must not take the activation from the form. A floating bar is brought to
      // the top by hand, as activation would otherwise have done.
      Message.Result = MA_NOACTIVATE;
      if (FDockingStyle == dsNone && !FActive)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    case WM_RBUTTONDOWN: {
      if (GetCapture() == FHandle) ReleaseCapture();
      // Handled first by the inherited code; the window is checked again before a popup, since
      // that may have destroyed it.
      TCustomkdBarControl::WndProc(Message);
      TkdBarManager* M = GetBarManager();
      if (M && !IsCustomizing() && !M->IsCustomizingOrDesigning() && HandleAllocated()) {
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ClientToScreen(FHandle, &P);
        ShowToolbarsPopup(this, M, P);
      } else if (M && M->IsCustomizing() && HandleAllocated()) {
        // While customizing: the popup of the command under the mouse.
        ShowCustomizingPopup(this, POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      }
      return;
    }
    case WM_SIZE:
      if (ComponentState().Contains(csDestroying)) return;
      break;
    case WM_SETCURSOR:
      if (GetCapture() == nullptr) {
        POINT P{};
        GetCursorPos(&P);
        ::ScreenToClient(FHandle, &P);
        if (UpdateEditSizing(P)) {
          ::SetCursor(Screen->GetCursors(crkdBarEditSizing));
          Message.Result = TRUE;
          return;
        }
      }
      // Over the drag handle of a docked bar that may move: the four-way arrow.
      if (GetCapture() == nullptr && FDockingStyle != dsNone && !FDragging && FBar && FBar->CanMove() &&
          LOWORD(Message.LParam) == HTCLIENT) {
        POINT P{};
        GetCursorPos(&P);
        ::ScreenToClient(FHandle, &P);
        // The handle lies before the client area, so client coordinates there are negative: x on a
        // horizontal bar, y on a vertical one.
        if (IsVertical() ? P.y < 0 : P.x < 0) {
          ::SetCursor(Screen->GetCursors(crSizeAll));
          Message.Result = TRUE;
          return;
        }
      }
      break;
  }
  TCustomkdBarControl::WndProc(Message);
}

// Paints all of the window outside the client area, in window coordinates. Docked bars get face
// strips and a border, borderless ones a band and the size grip, floating ones a frame and a
// caption.
void TkdBarControl::PaintNonClient() {
  if (!HandleAllocated()) return;
  HDC DC = GetWindowDC(FHandle);
  RECT W{};
  ::GetWindowRect(FHandle, &W);
  OffsetRect(&W, -W.left, -W.top);
  RECT C = W;
  CalcNonClient(C);
  HRGN Ring = CreateRectRgnIndirect(&W);
  HRGN Inner = CreateRectRgnIndirect(&C);
  // The client area is cut out of the filled region, so painting the frame does not wipe the
  // views.
  CombineRgn(Ring, Ring, Inner, RGN_DIFF);
  FillRgn(DC, Ring, GetSysColorBrush(COLOR_BTNFACE));
  DeleteObject(Inner);
  DeleteObject(Ring);
  TkdBarManager* Manager = GetBarManager();
  TkdBarItemControlPainterClass FramePainter = Manager ? Manager->PainterClass() : nullptr;
  TkdBarPaintWindow Frame;
  Describe(DC, Frame);
  // This DC starts at the window's corner, not at the client's, so the dock's background needs the
  // other origin.
  if (Frame.DockBackground) Frame.DockBackground = [this](HDC D, const RECT& R) { FillDockBackground(D, R, true); };
  Frame.CanMove = FBar && FBar->CanMove();
  if (FDockingStyle != dsNone) {
    if ((!FBar || FBar->GetBorderStyle() != bbsNone) && FramePainter) {
      // Inside the style's border the frame shows the bar's own face, lined up with the
      // client area's (a gradient continues into the drag handle's band).
      const RECT Widths = FramePainter->DockedBarBorderWidths(Frame);
      const RECT Inner{W.left + Widths.left, W.top + Widths.top, W.right - Widths.right, W.bottom - Widths.bottom};
      const RECT Strips[] = {{Inner.left, Inner.top, Inner.right, C.top},
                             {Inner.left, C.bottom, Inner.right, Inner.bottom},
                             {Inner.left, C.top, C.left, C.bottom},
                             {C.right, C.top, Inner.right, C.bottom}};
      // The style's own face is measured over the bar's length with its handle; a picture
      // or colour of the bar's own fills as in the client area.
      const bool OwnFace = (FBar && (!FBar->GetBackgroundBitmap()->GetEmpty() || FBar->GetColor() != clDefault)) ||
                           (Manager->GetBackgrounds() && Manager->GetBackgrounds()->BarBitmap());
      TkdBarPaintWindow Along;
      Describe(DC, Along);
      Along.HasBorder = true;
      Along.IsMainMenu = FBar && FBar->GetIsMainMenu();
      // The bar's full face in client coordinates. For a window of 200 by 26 with borders of 2 and
      // a handle of 8, the client starts at 10, 2 and this is -8, 0, 188, 22. A gradient measured
      // over it runs through the handle without a step.
      Along.ClientRect = IsVertical() ? RECT{0, Inner.top - C.top, C.right - C.left, Inner.bottom - C.top}
                                      : RECT{Inner.left - C.left, 0, Inner.right - C.left, C.bottom - C.top};
      POINT Old{};
      // The origin moves to the client corner so that the strips are filled in the same
      // coordinates as the client area; it is put back before the border is drawn.
      SetViewportOrgEx(DC, C.left, C.top, &Old);
      for (RECT S : Strips)
        if (S.right > S.left && S.bottom > S.top) {
          OffsetRect(&S, -C.left, -C.top);
          if (OwnFace)
            FillBackground(DC, S);
          else
            FramePainter->DrawDockedBarBackground(Along, DC, Along.BkBrush, S, Along.ClientRect);
        }
      SetViewportOrgEx(DC, Old.x, Old.y, nullptr);
      RECT B = W;
      FramePainter->DrawDockedBarBorder(Frame, DC, Frame.BkBrush, B);
    } else if (FBar && FBar->IsStatusBarLike() && FramePainter) {
      // The band above the client area and the size grip right of it.
      Frame.IsStatusBarLike = true;
      Frame.HasBorder = false;
      Frame.AssignPainterBrushes(FramePainter);
      const RECT Band{W.left, W.top, W.right, C.top};
      if (Band.bottom > Band.top) FramePainter->DrawBarNonClientBackground(Frame, DC, Frame.BkBrush, Band);
      RECT Grip = GetSizeGripRect();
      if (!IsRectEmpty(&Grip)) {
        // The grip's rectangle is in client coordinates and the DC in window ones.
        OffsetRect(&Grip, C.left, C.top);
        FramePainter->DrawSizeGripArea(Frame, DC, Frame.BkBrush, Grip);
      }
    }
  } else {
    RECT F = W;
    if (FramePainter) FramePainter->DrawFloatBarFrame(Frame, DC, Frame.BkBrush, F, GetCaptionRect());
    if (FramePainter) {
      // The bands the style keeps around the client area take the bar's face.
      const RECT Bands{C.left - FramePainter->FloatFrameInsetX(), C.top - FramePainter->FloatFrameInsetTop(),
                       C.right + FramePainter->FloatFrameInsetX(), C.bottom + FramePainter->FloatFrameInsetBottom()};
      HRGN Outer = CreateRectRgnIndirect(&Bands);
      HRGN Client = CreateRectRgnIndirect(&C);
      if (CombineRgn(Outer, Outer, Client, RGN_DIFF) != NULLREGION && Frame.BkBrush) FillRgn(DC, Outer, Frame.BkBrush);
      DeleteObject(Client);
      DeleteObject(Outer);
    }
    RECT Cap = GetCaptionRect();
    TkdBarManager* M = GetBarManager();
    TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
    if (Painter) {
      TkdBarPaintWindow PW;
      Describe(DC, PW);
      std::string Caption = FBar ? FBar->GetCaption() : std::string();
      PW.Caption = Caption;
      PW.ShowsCloseButton = FBar && FBar->ShowsCloseButton();
      PW.CloseButtonState = CloseButtonState;
      PW.CanMove = FBar && FBar->CanMove();
      TCustomForm* Form = M->GetOwnerForm();
      // The bar does not become active itself, so its caption follows the form's activation.
      bool Active = Form && Form->HandleAllocated() && GetActiveWindow() == Form->GetHandle();
      PW.ManagerActive = Active;
      // The mark of the styles that offer quick customization sits in the caption.
      PW.MarkState = FMarkState;
      PW.FloatMarkArea = Cap;
      PW.ShowsQuickCustomizeMark = HasMark() && Painter->ShowsQuickCustomizeMark();
      PW.MarkWindowRect = GetMarkWindowRect();
      Painter->DrawFloatCaption(PW, DC, PW.BkBrush, Active, Cap);
    }
  }
  ReleaseDC(FHandle, DC);
}

void TkdBarControl::FillDockBackground(HDC DC, const RECT& R, bool WindowCoords) {
  // Without a dock window there is nothing to continue, and the plain face colour is used.
  if (!FDockControl || !FDockControl->HandleAllocated() || !HandleAllocated()) {
    FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // Where this window's origin lies in the dock: the dock paints in its own coordinates,
  // moved so that its pixels land under the window's.
  POINT Origin{0, 0};
  if (WindowCoords) {
    RECT Window{};
    ::GetWindowRect(FHandle, &Window);
    Origin = POINT{Window.left, Window.top};
    ::ScreenToClient(FDockControl->GetHandle(), &Origin);
  } else {
    ::MapWindowPoints(FHandle, FDockControl->GetHandle(), &Origin, 1);
  }
  POINT Old{};
  // Example: the bar lies at 40, 26 in its dock. The origin moves by -40, -26 and the rectangle by
  // 40, 26, so the dock paints its own pixels there and they land at the same place in the bar.
  OffsetViewportOrgEx(DC, -Origin.x, -Origin.y, &Old);
  RECT InDock = R;
  OffsetRect(&InDock, Origin.x, Origin.y);
  FDockControl->FillBackground(DC, InDock);
  SetViewportOrgEx(DC, Old.x, Old.y, nullptr);
}

void TkdBarControl::FillBackground(HDC DC, const RECT& R) {
  // The first source that applies wins: the bar's picture, the bar's colour, the manager's common
  // picture, then the style. PaintNonClient repeats the first three as OwnFace, so a new source
  // has to be added there too.
  if (FBar && !FBar->GetBackgroundBitmap()->GetEmpty()) {
    // Tiled from the client area's corner, so a partial repaint continues the pattern.
    RECT Origin{};
    if (HandleAllocated()) ::GetClientRect(FHandle, &Origin);
    TileBitmap(DC, R, Origin, FBar->GetBackgroundBitmap());
    return;
  }
  if (FBar && FBar->GetColor() != clDefault) {
    FillRectColor(DC, R, FBar->GetColor());
    return;
  }
  // The style's own background: the painter's face brush, or its gradient.
  TkdBarManager* M = GetBarManager();
  if (TBitmap* Tile = M && M->GetBackgrounds() ? M->GetBackgrounds()->BarBitmap() : nullptr) {
    // A docked bar continues its dock's pattern, a floating one starts it at its corner.
    RECT Origin{};
    if (HandleAllocated()) ::GetClientRect(FHandle, &Origin);
    if (FDockingStyle != dsNone && FDockControl && FDockControl->HandleAllocated() && HandleAllocated()) {
      POINT InDock{0, 0};
      ::MapWindowPoints(FHandle, FDockControl->GetHandle(), &InDock, 1);
      // The tiles start at the dock's corner: for a bar at 40, 26 the pattern's origin is -40,
      // -26, and the seams meet those of the dock.
      OffsetRect(&Origin, -InDock.x, -InDock.y);
    }
    TileBitmap(DC, R, Origin, Tile);
    return;
  }
  if (!M || !M->PainterClass()) {
    TCustomkdBarControl::FillBackground(DC, R);
    return;
  }
  TkdBarPaintWindow W;
  Describe(DC, W);
  W.HasBorder = !FBar || FBar->GetBorderStyle() != bbsNone;
  W.IsStatusBarLike = FBar && FBar->IsStatusBarLike();
  if (W.IsStatusBarLike) W.AssignPainterBrushes(M->PainterClass());
  if (FDockingStyle != dsNone)
    M->PainterClass()->DrawDockedBarBackground(W, DC, W.BkBrush, R, W.ClientRect);
  else
    M->PainterClass()->DrawFloatingBarBackground(W, DC, W.BkBrush, R, W.ClientRect);
}

void TkdBarControl::Paint() {
  if (FDestroying || !FItemLinks) return;
  TkdBarManager* M = GetBarManager();
  // Nothing is drawn while the form is hidden.
  if (M && M->GetOwnerForm() && M->GetOwnerForm()->HandleAllocated() &&
      !IsWindowVisible(M->GetOwnerForm()->GetHandle()))
    return;
  // The views were placed when the window was sized or rebuilt; a paint (a hover, a press)
  // draws what lies in the update area and nothing else, so its cost does not grow with
  // the number of buttons.
  HDC DC = Canvas()->GetHandle();
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  RECT Box{};
  if (GetClipBox(DC, &Box) == NULLREGION) Box = RECT{0, 0, 0, 0};
  // The background is filled for the update box only; the views below are skipped against the same
  // box.
  IntersectRect(&Box, &Box, &Client);
  FillBackground(DC, Box);
  bool Vertical = IsVertical();
  int32_t Sep = GetSeparatorSize();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  TkdBarPaintWindow PW;
  Describe(DC, PW);
  PW.MarkState = FMarkState;
  PW.HasHiddenItems = Truncated;
  const int32_t Shown = FItemLinks->GetShownItemCount();
  for (int32_t i = 0; i < Shown; ++i) {
    TkdBarItemLink* Link = FItemLinks->GetShownItem(i);
    TkdBarItemControl* View = Link->GetControl();
    const RECT& IR = Link->ItemRect;
    // Along a line nothing outside the update box is touched (a separator lies within the
    // separator size before its view).
    if (!View || IR.right <= IR.left) continue;
    // A view at the start of a line may have its separator across the whole bar, outside its own
    // extent, so the quick test along the line must not skip it.
    const bool LineStart = Vertical ? IR.top == 0 : IR.left == 0;
    if (!LineStart && (Vertical ? (IR.bottom < Box.top || IR.top - Sep > Box.bottom)
                                : (IR.right < Box.left || IR.left - Sep > Box.right)))
      continue;
    RECT R = GetItemControlRect(View);
    // The group separator before the view.
    View->SeparatorRect = RECT{0, 0, 0, 0};
    // The flag was set by CalcItemRects. The first view gets no separator, as there is nothing
    // before it.
    if (i > 0 && View->BeginsGroup) {
      RECT S{};
      if (!Vertical)
        S = R.left == 0 && R.top > 0 ? RECT{0, R.top - Sep, Client.right, R.top}
                                     : RECT{R.left - Sep, R.top, R.left, R.bottom};
      else
        S = R.top > 0 ? RECT{R.left, R.top - Sep, R.right, R.top} : RECT{R.right, 0, R.right + Sep, Client.bottom};
      View->SeparatorRect = S;
      RECT Hit{};
      if (Painter && IntersectRect(&Hit, &S, &Box)) Painter->DrawToolbarSeparator(PW, DC, Rotates(), PW.BkBrush, S);
    }
    RECT Hit{};
    if (!IntersectRect(&Hit, &R, &Box) || !RectVisible(DC, &R)) continue;
    ++ViewsDrawn;
    // The clipping keeps a view from drawing beyond its own rectangle. It is undone before the
    // customizing focus is drawn, which therefore is not cut off.
    int SavedDC = SaveDC(DC);
    IntersectClipRect(DC, Link->ItemRect.left, Link->ItemRect.top, Link->ItemRect.right, Link->ItemRect.bottom);
    View->Paint(DC, Link->ItemRect, Rotates() ? 2 : 0);
    RestoreDC(DC, SavedDC);
    DrawCustomizingFocus(DC, View);
  }
  DrawMDIButtons(DC);
  // Drawn after the views, for docked bars only; a floating bar has its mark in the caption,
  // painted by PaintNonClient.
  if (FDockingStyle != dsNone && HasMark() && Painter) {
    TkdBarPaintWindow MW;
    DescribeMark(DC, MW);
    const RECT Mark = Painter->MarkRect(MW);
    Painter->DrawToolbarMark(MW, DC, MW.BkBrush, FMarkState, Mark);
  }
}
