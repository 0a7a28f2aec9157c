// Menu animation (unfold, slide, fade) and the drop shadows of bar windows.
#include "bars/kdBarMenuEffects.h"

#include <algorithm>
#include <random>

#include "bars/kdBarDib.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "platform/WindowKind.h"
#include "platform/win32.h"

namespace {

TkdBarSubMenuControl* gAnimatedMenu = nullptr;
std::function<int32_t()> gRandomSource;

int32_t NextRandom() {
  if (gRandomSource) return gRandomSource();
  static std::minstd_rand Engine(static_cast<unsigned>(GetTickCount()));
  return static_cast<int32_t>(Engine() % 100);
}

bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

}  // namespace

TkdBarMenuAnimations RandomMenuAnimation(int32_t R) { return R < 33 ? maUnfold : R < 66 ? maSlide : maFade; }
void SetMenuAnimationRandomForTest(std::function<int32_t()> Source) { gRandomSource = std::move(Source); }
TkdBarSubMenuControl* AnimatedMenu() { return gAnimatedMenu; }

// Unfold grows both sides by 8 a frame, the longer side ahead by the difference; slide
// lowers the full width by 17 a frame.
int32_t MenuAnimationFrames(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH) {
  if (Kind == maUnfold) return (ClientH - ClientW <= 0 ? ClientH : ClientW) / 8;
  return ClientH / 17;
}

SIZE MenuAnimationFrame(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH, int32_t K) {
  int32_t W, H;
  if (Kind == maUnfold) {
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
  const TLifeFlag::TWatch Alive = Menu->FLife.Watch();
  if (Menu->OnShowing) Menu->OnShowing(Menu);
  if (!Alive.Alive()) return;
  TkdBarControl* Root = Menu->RootToolbarControl();
  TkdBarManager* M = Root && Root->GetBarManager() ? Root->GetBarManager() : Menu->GetBarManager();
  TkdBarMenuAnimations A = M ? M->GetMenuAnimations() : maNone;
  if (A == maRandom) A = RandomMenuAnimation(NextRandom());
  Menu->Animation = A;
  TkdBarItemLinks* Links = Menu->GetItemLinks();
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
  if (!Menu->Animating) Flags |= SWP_SHOWWINDOW;
  SetWindowPos(Menu->GetHandle(), nullptr, 0, 0, 0, 0, Flags);
  if (!Menu->Animating) {
    UpdateWindow(Menu->GetHandle());
    Menu->UpdateShadow();
  }
}

// ---- frame animation -----------------------------------------------------------------------

void TkdBarSubMenuControl::PrepareAnimation() {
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
  S->OldBitmap = SelectObject(S->ImageDC, S->Image);
  Animating = false;
  CalcItemRects();
  PaintWindow(S->ImageDC);
  Animating = true;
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
  if (K == 1) Cur = S.Final;
  const int32_t X = S.GrowsLeft ? Cur.right - (W + S.ExtraW) : Cur.left;
  const int32_t Y = S.GrowsUp ? Cur.bottom - (H + S.ExtraH) : Cur.top;
  SetWindowPos(FHandle, nullptr, X, Y, W + S.ExtraW, H + S.ExtraH,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOREDRAW);
  // The content slides out of the edge the menu grows from.
  const int32_t SrcX = S.GrowsUp ? 0 : (S.GrowsLeft ? S.ClientW - W : 0);
  const int32_t SrcY = S.GrowsUp ? 0 : S.ClientH - H;
  HDC DC = GetDC(FHandle);
  BitBlt(DC, 0, 0, W, H, S.ImageDC, SrcX, SrcY, SRCCOPY);
  ReleaseDC(FHandle, DC);
  SendMessage(FHandle, WM_NCPAINT, 1, 0);
  S.Shown = RECT{0, 0, W, H};
  if (K >= S.Frames) FinishAnimation();
}

void TkdBarSubMenuControl::FinishAnimation() {
  if (gAnimatedMenu == this) gAnimatedMenu = nullptr;
  if (!FAnim) {
    Animating = false;
    return;
  }
  std::unique_ptr<TAnimState> S = std::move(FAnim);
  if (HandleAllocated()) KillTimer(FHandle, kdMenuAnimationTimer);
  SelectObject(S->ImageDC, S->OldBitmap);
  DeleteObject(S->Image);
  DeleteDC(S->ImageDC);
  Animating = false;
  if (FClosing || !HandleAllocated()) return;
  SetWindowPos(FHandle, nullptr, S->Final.left, S->Final.top, S->Final.right - S->Final.left,
               S->Final.bottom - S->Final.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  InvalidateRect(FHandle, nullptr, FALSE);
  UpdateWindow(FHandle);
  UpdateShadow();
}

void TkdBarSubMenuControl::WaitForAnimation() {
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
    if (FShadow) FShadow->SetVisible(false);
    return;
  }
  if (!FShadow) FShadow = std::make_unique<TkdBarShadow>(FHandle);
  RECT B{};
  ::GetWindowRect(FHandle, &B);
  FShadow->SetGeometry(IsAttachedToOwnerItem() ? OwnerItemRect : RECT{0, 0, 0, 0}, B);
  FShadow->SetVisible(true);
}

void TkdBarManager::RefreshFloatingShadows() {
  // The solid shadows take the new button-shadow colour, the blended ones are made again.
  for (int32_t I = 0; I < BarControlCount(); ++I) {
    TCustomkdBarControl* W = GetBarControl(I);
    if (!W || W->GetBarManager() != this || !W->Shadow()) continue;
    W->Shadow()->Refresh();
    for (int32_t P = 0; P < W->Shadow()->PartCount(); ++P) InvalidateRect(W->Shadow()->PartHandle(P), nullptr, TRUE);
  }
}

// ---- shadows -------------------------------------------------------------------------------

bool ShadowsTransparent() {
  BOOL Composed = FALSE;
  return ScreenBitsPerPixel() > 8 && DwmIsCompositionEnabled(&Composed) == S_OK && Composed;
}

int32_t ShadowSize() { return ShadowsTransparent() ? 4 : 2; }

std::vector<TkdBarShadowPartSpec> ShadowParts(RECT A, RECT B, int32_t S) {
  std::vector<TkdBarShadowPartSpec> Parts;
  const bool HasA = !Empty(A);
  const bool Horizontal = !HasA || A.bottom == B.top || A.top == B.bottom;
  // An item below or right of the window: the same shape seen from the other side.
  if (HasA && ((Horizontal && A.top == B.bottom) || (!Horizontal && A.left == B.right))) std::swap(A, B);
  auto Add = [&](int32_t Kind, uint32_t Corners, RECT R) {
    if (!Empty(R)) Parts.push_back(TkdBarShadowPartSpec{R, Kind, Corners});
  };
  if (Horizontal) {
    if (HasA) Add(1, kdShadowTop, RECT{A.right, A.top + S, A.right + S, A.bottom});
    Add(0, kdShadowLeft | kdShadowRight, RECT{B.left + S, B.bottom, B.right + S, B.bottom + S});
    if (HasA) {
      if (A.left + S < B.left) Add(0, kdShadowLeft, RECT{A.left + S, A.bottom, B.left, A.bottom + S});
      if (B.right < A.right) Add(0, kdShadowRight, RECT{B.right, A.bottom, A.right + S, A.bottom + S});
    }
    if (!HasA || A.right < B.right)
      Add(1, kdShadowTop, RECT{B.right, B.top + S, B.right + S, B.bottom});
    else
      Add(1, 0, RECT{B.right, B.top, B.right + S, B.bottom});
  } else {
    Add(1, kdShadowTop, RECT{B.right, B.top + S, B.right + S, B.bottom});
    if (A.top + S < B.top) Add(1, kdShadowTop, RECT{A.right, A.top + S, A.right + S, B.top});
    if (B.bottom < A.bottom) {
      Add(0, kdShadowLeft | kdShadowRight, RECT{A.left + S, A.bottom, A.right + S, A.bottom + S});
      Add(1, 0, RECT{A.right, B.bottom, A.right + S, A.bottom});
    } else {
      Add(0, kdShadowLeft, RECT{A.left + S, A.bottom, A.right, A.bottom + S});
    }
    if (A.bottom < B.bottom)
      Add(0, kdShadowLeft | kdShadowRight, RECT{B.left + S, B.bottom, B.right + S, B.bottom + S});
    else
      Add(0, kdShadowRight, RECT{B.left, B.bottom, B.right + S, B.bottom + S});
  }
  return Parts;
}

uint8_t ShadowPartAlpha(const TkdBarShadowPartSpec& Part, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t S) {
  int32_t A = Part.Kind == 0 ? 15 * (H - Y) : 15 * (W - X);
  auto Fade = [&](int32_t I) { A = MulDiv(A, I + 1, S + 1); };
  if (Part.Kind == 0) {
    if ((Part.Corners & kdShadowLeft) && X < S) Fade(X);
    if ((Part.Corners & kdShadowRight) && W - 1 - X < S) Fade(W - 1 - X);
  } else if ((Part.Corners & kdShadowTop) && Y < S) {
    Fade(Y);
  }
  return static_cast<uint8_t>(std::clamp(A, 0, 255));
}

namespace {
const char* kShadowClass = "KdBarShadowPart";

LRESULT ShadowPartProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT PS{};
      HDC DC = BeginPaint(Wnd, &PS);
      if (!(GetWindowLongPtr(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED))
        FillRect(DC, &PS.rcPaint, GetSysColorBrush(COLOR_BTNSHADOW));
      EndPaint(Wnd, &PS);
      return 0;
    }
  }
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

void RegisterShadowClass() {
  static bool Done = false;
  if (Done) return;
  WNDCLASSA C{};
  C.lpfnWndProc = ShadowPartProc;
  C.hInstance = GetModuleHandle(nullptr);
  C.lpszClassName = kShadowClass;
  C.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Done = RegisterClassA(&C) != 0;
}
}  // namespace

class TkdBarShadowPart {
 public:
  TkdBarShadowPart(HWND Owner, const TkdBarShadowPartSpec& Spec, bool Transparent, int32_t S)
      : FOwner(Owner), FSpec(Spec), FTransparent(Transparent), FSize(S) {}
  ~TkdBarShadowPart() { HidePart(); }
  const TkdBarShadowPartSpec& Spec() const { return FSpec; }
  HWND Handle() const { return FHandle; }
  bool CanShow() const {
    const int32_t W = FSpec.Bounds.right - FSpec.Bounds.left, H = FSpec.Bounds.bottom - FSpec.Bounds.top;
    return FSpec.Corners == 0 || (W >= FSize && H >= FSize);
  }
  void ShowPart() {
    if (!CanShow()) return;
    const RECT& R = FSpec.Bounds;
    const int32_t W = R.right - R.left, H = R.bottom - R.top;
    if (!FHandle) {
      RegisterShadowClass();
      DWORD Ex = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
      if (FTransparent) Ex |= WS_EX_LAYERED;
      if (GetWindowLongPtr(FOwner, GWL_EXSTYLE) & WS_EX_TOPMOST) Ex |= WS_EX_TOPMOST;
      FHandle = CreateWindowEx(Ex, kShadowClass, "", WS_POPUP, R.left, R.top, W, H, FOwner, nullptr,
                               GetModuleHandle(nullptr), nullptr);
      if (!FHandle) return;
      // Told to the desktop as what it belongs to (a compositor treats it as it treats the menu).
      klv::platform::SetMenuWindowKind(FHandle, klv::platform::GetMenuWindowKind(FOwner));
    }
    if (FTransparent) {
      kdbar::TDibStore Image;
      if (Image.Make(W, H)) {
        for (int32_t Y = 0; Y < H; ++Y)
          for (int32_t X = 0; X < W; ++X)
            Image.Bits[Y * W + X] = static_cast<uint32_t>(ShadowPartAlpha(FSpec, W, H, X, Y, FSize)) << 24;
        POINT Dst{R.left, R.top}, Src{0, 0};
        SIZE Size{W, H};
        BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(FHandle, nullptr, &Dst, &Size, Image.DC, &Src, 0, &Blend, ULW_ALPHA);
      }
      Image.Free();
    }
    SetWindowPos(FHandle, FOwner, R.left, R.top, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  void HidePart() {
    if (!FHandle) return;
    HWND H = FHandle;
    FHandle = nullptr;
    ShowWindow(H, SW_HIDE);
    DestroyWindow(H);
  }

 private:
  HWND FOwner;
  TkdBarShadowPartSpec FSpec;
  bool FTransparent;
  int32_t FSize;
  HWND FHandle = nullptr;
};

TkdBarShadow::TkdBarShadow(HWND Owner) : FOwner(Owner) {}
TkdBarShadow::~TkdBarShadow() = default;

HWND TkdBarShadow::PartHandle(int32_t Index) const { return FParts[static_cast<size_t>(Index)]->Handle(); }
const TkdBarShadowPartSpec& TkdBarShadow::PartSpec(int32_t Index) const {
  return FParts[static_cast<size_t>(Index)]->Spec();
}

void TkdBarShadow::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  for (auto& P : FParts) Value ? P->ShowPart() : P->HidePart();
}

void TkdBarShadow::SetGeometry(const RECT& Attached, const RECT& Window) {
  FAttached = Attached;
  FWindow = Window;
  const bool HasA = !Empty(Attached);
  FHorizontal = !HasA || Attached.bottom == Window.top || Attached.top == Window.bottom;
  Refresh();
}

void TkdBarShadow::Refresh() {
  FParts.clear();
  const bool Transparent = ShadowsTransparent();
  const int32_t S = Transparent ? 4 : 2;
  for (const TkdBarShadowPartSpec& Spec : ShadowParts(FAttached, FWindow, S)) {
    FParts.push_back(std::make_unique<TkdBarShadowPart>(FOwner, Spec, Transparent, S));
    if (FVisible) FParts.back()->ShowPart();
  }
}

// ---- sounds --------------------------------------------------------------------------------

void PlayMenuSound(const char* Name) { PlaySound(Name, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT); }
