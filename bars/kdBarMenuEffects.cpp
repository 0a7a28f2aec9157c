// Menu animation (unfold, slide, fade) and the drop shadows of bar windows (drawn by
// classlib/DropShadow.h).
#include "bars/kdBarMenuEffects.h"

#include <algorithm>
#include <random>

#include "bars/kdBarDraw.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "platform/win32.h"

namespace {

// Not an owner. PrepareAnimation sets it when the timer starts and FinishAnimation clears it, so
// one menu at most is animated at a time.
TkdBarSubMenuControl* gAnimatedMenu = nullptr;
std::function<int32_t()> gRandomSource;

int32_t NextRandom() {
  if (gRandomSource) return gRandomSource();
  static std::minstd_rand Engine(static_cast<unsigned>(GetTickCount()));
  return static_cast<int32_t>(Engine() % 100);
}

}  // namespace

// The ranges are 0 to 32, 33 to 65 and 66 to 99, so fade gets one value more than the others.
TkdBarMenuAnimations RandomMenuAnimation(int32_t R) { return R < 33 ? maUnfold : R < 66 ? maSlide : maFade; }
void SetMenuAnimationRandomForTest(std::function<int32_t()> Source) { gRandomSource = std::move(Source); }
TkdBarSubMenuControl* AnimatedMenu() { return gAnimatedMenu; }

// Unfold grows both sides by 8 a frame, the longer side ahead by the difference; slide
// lowers the full width by 17 a frame.
int32_t MenuAnimationFrames(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH) {
  // An unfold counts steps of the shorter side and drops the remainder: 100 by 260 gives 100 / 8 =
  // 12 frames. The missing pixels come with FinishAnimation, which sets the final size.
  if (Kind == maUnfold) return (ClientH - ClientW <= 0 ? ClientH : ClientW) / 8;
  return ClientH / 17;
}

SIZE MenuAnimationFrame(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH, int32_t K) {
  int32_t W, H;
  if (Kind == maUnfold) {
    // For 100 by 260 the difference is 160, so frame 1 is 8 by 168 and frame 12 is 96 by 256.
    const int32_t D = ClientH - ClientW;
    if (D < 0) {
      H = K * 8;
      W = H - D;
    } else {
      W = K * 8;
      H = D + K * 8;
    }
  } else {
    W = ClientW;
    H = K * 17;
  }
  return SIZE{std::min(W, ClientW), std::min(H, ClientH)};
}

// ---- showing a menu ------------------------------------------------------------------------

void ShowMenuAnimated(TkdBarSubMenuControl* Menu) {
  if (!Menu) return;
  // OnShowing and the window calls below can run code that frees the menu, so the watch is asked
  // after them before the menu is touched again.
  const TLifeFlag::TWatch Alive = Menu->FLife.Watch();
  if (Menu->OnShowing) Menu->OnShowing(Menu);
  if (!Alive.Alive()) return;
  TkdBarControl* Root = Menu->RootToolbarControl();
  TkdBarManager* M = Root && Root->GetBarManager() ? Root->GetBarManager() : Menu->GetBarManager();
  TkdBarMenuAnimations A = M ? M->GetMenuAnimations() : maNone;
  if (A == maRandom) A = RandomMenuAnimation(NextRandom());
  Menu->Animation = A;
  TkdBarItemLinks* Links = Menu->GetItemLinks();
  // Animating is also an input: the caller's wish is only ever narrowed here. Empty menus and
  // menus being customized appear at once.
  Menu->Animating = Menu->Animating && (A == maUnfold || A == maSlide) && Links && Links->GetVisibleItemCount() > 0 &&
                    !Menu->IsCustomizing();
  if (A == maFade) {
    Menu->Animating = false;
    Menu->CreateMenuWindow();
    if (!Alive.Alive() || !Menu->HandleAllocated()) return;
    // The blend shows the finished menu: it paints before the window appears.
    AnimateWindow(Menu->GetHandle(), 150, AW_BLEND);
    if (!Alive.Alive()) return;
    Menu->UpdateShadow();
    return;
  }
  Menu->CreateMenuWindow();
  if (!Alive.Alive() || !Menu->HandleAllocated()) return;
  UINT Flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // An animated menu stays hidden at this point, and AnimationTick shows it with the first frame.
  // Otherwise it would flash up in full size.
  if (!Menu->Animating) Flags |= SWP_SHOWWINDOW;
  SetWindowPos(Menu->GetHandle(), nullptr, 0, 0, 0, 0, Flags);
  if (!Menu->Animating) {
    UpdateWindow(Menu->GetHandle());
    Menu->UpdateShadow();
  }
}

// ---- frame animation -----------------------------------------------------------------------

void TkdBarSubMenuControl::PrepareAnimation() {
  // The global may point to a menu that is gone, so it is checked for life before its animation is
  // completed.
  if (gAnimatedMenu && gAnimatedMenu != this && IsLiveBarControl(gAnimatedMenu)) gAnimatedMenu->WaitForAnimation();
  auto S = std::make_unique<TAnimState>();
  ::GetWindowRect(FHandle, &S->Final);
  RECT C{};
  ::GetClientRect(FHandle, &C);
  S->ClientW = C.right;
  S->ClientH = C.bottom;
  S->ExtraW = (S->Final.right - S->Final.left) - C.right;
  S->ExtraH = (S->Final.bottom - S->Final.top) - C.bottom;
  if (S->ClientW <= 0 || S->ClientH <= 0) {
    Animating = false;
    return;
  }
  // True when both flags are equal; the vertical direction follows the same rule.
  S->GrowsLeft = (!PreferRight && !FFlippedX) || (PreferRight && FFlippedX);
  S->GrowsUp = (!PreferDown && !FFlippedY) || (PreferDown && FFlippedY);
  if (Animation == maUnfold) {
    const int32_t D = S->ClientH - S->ClientW;
    S->SizeDifference = D;
    if (D <= 0) {
      S->Shown = RECT{0, 0, -D, 0};
      S->Total = S->ClientH;
    } else {
      S->Shown = RECT{0, 0, 0, D};
      S->Total = S->ClientW;
    }
    S->Step = 8;
  } else {
    S->SizeDifference = 0;
    S->Shown = RECT{0, 0, S->ClientW, 0};
    S->Total = S->ClientH;
    S->Step = 17;
  }
  S->Frames = MenuAnimationFrames(Animation, S->ClientW, S->ClientH);
  // The menu's final look, painted once.
  HDC WindowDC = GetDC(FHandle);
  S->ImageDC = CreateCompatibleDC(WindowDC);
  S->Image = CreateCompatibleBitmap(WindowDC, S->ClientW, S->ClientH);
  ReleaseDC(FHandle, WindowDC);
  // The previous bitmap is remembered because FinishAnimation must select it back before it can
  // delete Image.
  S->OldBitmap = SelectObject(S->ImageDC, S->Image);
  Animating = false;
  CalcItemRects();
  PaintWindow(S->ImageDC);
  Animating = true;
  // The state is handed over before the test for zero frames, because FinishAnimation releases the
  // DC and bitmap through FAnim. A slide of a menu less than 17 pixels high has no frames.
  FAnim = std::move(S);
  if (FAnim->Frames <= 0) {
    FinishAnimation();
    return;
  }
  gAnimatedMenu = this;
  SetTimer(FHandle, kdMenuAnimationTimer, kdMenuAnimationTick, nullptr);
  AnimationTick();
}

void TkdBarSubMenuControl::AnimationTick() {
  if (!FAnim || !HandleAllocated()) return;
  TAnimState& S = *FAnim;
  const int32_t K = ++S.Frame;
  const SIZE F = MenuAnimationFrame(Animation, S.ClientW, S.ClientH, K);
  const int32_t W = F.cx, H = F.cy;
  RECT Cur{};
  ::GetWindowRect(FHandle, &Cur);
  // The first frame is placed from the final rectangle, later ones from the current one. The edge
  // opposite to the growth therefore stays where it is.
  if (K == 1) Cur = S.Final;
  const int32_t X = S.GrowsLeft ? Cur.right - (W + S.ExtraW) : Cur.left;
  const int32_t Y = S.GrowsUp ? Cur.bottom - (H + S.ExtraH) : Cur.top;
  SetWindowPos(FHandle, nullptr, X, Y, W + S.ExtraW, H + S.ExtraH,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOREDRAW);
  // The content slides out of the edge the menu grows from.
  const int32_t SrcX = S.GrowsUp ? 0 : (S.GrowsLeft ? S.ClientW - W : 0);
  // Growing down, the lower part of the image is shown: with a height of 260 and 168 visible,
  // copying starts at row 92.
  const int32_t SrcY = S.GrowsUp ? 0 : S.ClientH - H;
  HDC DC = GetDC(FHandle);
  BitBlt(DC, 0, 0, W, H, S.ImageDC, SrcX, SrcY, SRCCOPY);
  ReleaseDC(FHandle, DC);
  // SWP_NOREDRAW left the frame unpainted, so it is drawn here. A wParam of 1 means the whole
  // frame.
  SendMessage(FHandle, WM_NCPAINT, 1, 0);
  S.Shown = RECT{0, 0, W, H};
  // This must stay last: S refers into FAnim, which FinishAnimation destroys.
  if (K >= S.Frames) FinishAnimation();
}

void TkdBarSubMenuControl::FinishAnimation() {
  if (gAnimatedMenu == this) gAnimatedMenu = nullptr;
  if (!FAnim) {
    Animating = false;
    return;
  }
  // Taking the state out first makes a nested call, for instance from a message sent below, find
  // no animation and do no second release.
  std::unique_ptr<TAnimState> S = std::move(FAnim);
  if (HandleAllocated()) KillTimer(FHandle, kdMenuAnimationTimer);
  SelectObject(S->ImageDC, S->OldBitmap);
  DeleteObject(S->Image);
  DeleteDC(S->ImageDC);
  Animating = false;
  // The timer and GDI objects are already released here, so a closing menu skips only the final
  // display.
  if (FClosing || !HandleAllocated()) return;
  SetWindowPos(FHandle, nullptr, S->Final.left, S->Final.top, S->Final.right - S->Final.left,
               S->Final.bottom - S->Final.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  InvalidateRect(FHandle, nullptr, FALSE);
  UpdateWindow(FHandle);
  UpdateShadow();
}

void TkdBarSubMenuControl::WaitForAnimation() {
  // Nothing is waited for: the remaining frames are skipped and the menu takes its final state at
  // once.
  if (FAnim) FinishAnimation();
}

bool TkdBarSubMenuControl::IsAnimatingNow() const { return FAnim != nullptr; }

bool TCustomkdBarControl::IsShadowVisible() {
  TkdBarManager* M = GetBarManager();
  if (!HandleAllocated() || !IsWindowVisible(FHandle) || !M || !M->PainterClass()) return false;
  // A window inside another (a docked bar) casts none.
  if (GetWindowLongPtr(FHandle, GWL_STYLE) & WS_CHILD) return false;
  TkdBarPaintWindow W;
  HDC DC = GetDC(nullptr);
  Describe(DC, W);
  ReleaseDC(nullptr, DC);
  return M->PainterClass()->HasBarShadow(W);
}

bool TkdBarSubMenuControl::IsShadowVisible() {
  // No shadow during the frames; FinishAnimation clears Animating and then calls UpdateShadow.
  if (Animating || !HandleAllocated() || !IsWindowVisible(FHandle)) return false;
  TkdBarPaintWindow W;
  HDC DC = GetDC(nullptr);
  DescribeMenu(DC, W);
  ReleaseDC(nullptr, DC);
  return PainterOfWindow(this)->HasBarShadow(W);
}

void TCustomkdBarControl::UpdateShadow() {
  if (!HandleAllocated()) return;
  if (!IsShadowVisible()) {
    // The shadow is hidden but kept for the next time. It is created only when first needed.
    if (FShadow) FShadow->SetVisible(false);
    return;
  }
  if (!FShadow) FShadow = std::make_unique<TkdBarShadow>(FHandle);
  RECT B{};
  ::GetWindowRect(FHandle, &B);
  // The owner item's rectangle lets the shadow join it; an empty one means there is no item to
  // join.
  FShadow->SetGeometry(IsAttachedToOwnerItem() ? OwnerItemRect : RECT{0, 0, 0, 0}, B);
  FShadow->SetVisible(true);
}

void TkdBarManager::RefreshFloatingShadows() {
  // The solid shadows take the new button-shadow colour, the blended ones are made again.
  for (int32_t I = 0; I < BarControlCount(); ++I) {
    TCustomkdBarControl* W = GetBarControl(I);
    // The list of bar windows is shared by all managers, so windows of others and those without a
    // shadow are skipped.
    if (!W || W->GetBarManager() != this || !W->Shadow()) continue;
    W->Shadow()->Refresh();
    for (int32_t P = 0; P < W->Shadow()->PartCount(); ++P) InvalidateRect(W->Shadow()->PartHandle(P), nullptr, TRUE);
  }
}

// ---- sounds --------------------------------------------------------------------------------

void PlayMenuSound(const char* Name) { PlaySound(Name, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT); }
