// Drop shadows of popup windows (classlib/DropShadow.h).
#include "classlib/DropShadow.h"

#include <algorithm>

#include "platform/WindowKind.h"
#include "platform/win32_com.h"
#include "platform/win32.h"

namespace {
// Draws the shadow of a popup window as thin popup windows along its lower and right edges and
// those of the item it is attached to. TDropShadow::SetGeometry stores the two rectangles, and
// Refresh turns them into strips with ShadowParts, one TDropShadowPart for each. With desktop
// composition a strip is a layered window whose pixels take their alpha from ShadowPartAlpha;
// otherwise it is filled with a plain colour. The colour depth that helps to decide this is cached
// in GScreenColourBits until RefreshScreenColourBits is called.
bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }
int32_t GScreenColourBits = 0;
}  // namespace

int32_t ScreenColourBits() {
  // Zero stands for not read yet, so a test that sets 0 makes the next call ask the device again.
  if (GScreenColourBits == 0) RefreshScreenColourBits();
  return GScreenColourBits;
}

void RefreshScreenColourBits() {
  HDC Screen = GetDC(nullptr);
  GScreenColourBits = GetDeviceCaps(Screen, BITSPIXEL) * GetDeviceCaps(Screen, PLANES);
  ReleaseDC(nullptr, Screen);
}

void SetScreenColourBitsForTest(int32_t Bits) { GScreenColourBits = Bits; }

bool ShadowsTransparent() {
  BOOL Composed = FALSE;
  return ScreenColourBits() > 8 && DwmIsCompositionEnabled(&Composed) == S_OK && Composed;
}

int32_t ShadowSize() { return ShadowsTransparent() ? 4 : 2; }

std::vector<TDropShadowPartSpec> ShadowParts(RECT A, RECT B, int32_t S) {
  std::vector<TDropShadowPartSpec> Parts;
  const bool HasA = !Empty(A);
  // Stacked rectangles share a horizontal edge: an item {0,0,50,20} over a window {0,20,120,200}
  // has A.bottom equal to B.top. With S 4 this gives three strips: {50,4,54,20}, {4,200,124,204}
  // and {120,24,124,200}.
  const bool Horizontal = !HasA || A.bottom == B.top || A.top == B.bottom;
  // An item below or right of the window: the same shape seen from the other side.
  if (HasA && ((Horizontal && A.top == B.bottom) || (!Horizontal && A.left == B.right))) std::swap(A, B);
  auto Add = [&](int32_t Kind, uint32_t Corners, RECT R) {
    if (!Empty(R)) Parts.push_back(TDropShadowPartSpec{R, Kind, Corners});
  };
  if (Horizontal) {
    if (HasA) Add(1, ShadowFadeTop, RECT{A.right, A.top + S, A.right + S, A.bottom});
    Add(0, ShadowFadeLeft | ShadowFadeRight, RECT{B.left + S, B.bottom, B.right + S, B.bottom + S});
    if (HasA) {
      // The item's lower edge shows where it reaches past the window, on the left by more than S
      // or on the right.
      if (A.left + S < B.left) Add(0, ShadowFadeLeft, RECT{A.left + S, A.bottom, B.left, A.bottom + S});
      if (B.right < A.right) Add(0, ShadowFadeRight, RECT{B.right, A.bottom, A.right + S, A.bottom + S});
    }
    // An item that ends short of the window leaves the window's top right corner free, so that
    // strip starts S lower and fades. Otherwise the item covers the corner, and the strip runs
    // from the window's top without a fade.
    if (!HasA || A.right < B.right)
      Add(1, ShadowFadeTop, RECT{B.right, B.top + S, B.right + S, B.bottom});
    else
      Add(1, 0, RECT{B.right, B.top, B.right + S, B.bottom});
  } else {
    // Side by side: after the swap A is the left one and B the right one.
    Add(1, ShadowFadeTop, RECT{B.right, B.top + S, B.right + S, B.bottom});
    if (A.top + S < B.top) Add(1, ShadowFadeTop, RECT{A.right, A.top + S, A.right + S, B.top});
    if (B.bottom < A.bottom) {
      Add(0, ShadowFadeLeft | ShadowFadeRight, RECT{A.left + S, A.bottom, A.right + S, A.bottom + S});
      Add(1, 0, RECT{A.right, B.bottom, A.right + S, A.bottom});
    } else {
      Add(0, ShadowFadeLeft, RECT{A.left + S, A.bottom, A.right, A.bottom + S});
    }
    // When B goes lower than A its own left corner shows, hence both fades. With equal bottoms A's
    // strip ends at A.right, where this one begins, and the two read as one line.
    if (A.bottom < B.bottom)
      Add(0, ShadowFadeLeft | ShadowFadeRight, RECT{B.left + S, B.bottom, B.right + S, B.bottom + S});
    else
      Add(0, ShadowFadeRight, RECT{B.left, B.bottom, B.right + S, B.bottom + S});
  }
  return Parts;
}

uint8_t ShadowPartAlpha(const TDropShadowPartSpec& Part, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t S) {
  // The alpha falls by 15 a pixel away from the window: a strip 4 high has 60, 45, 30, 15. A
  // fading end then scales it by (I + 1) / (S + 1), so with S 4 the 60 becomes 12 at the outermost
  // pixel and 48 at the fourth.
  int32_t A = Part.Kind == 0 ? 15 * (H - Y) : 15 * (W - X);
  auto Fade = [&](int32_t I) { A = MulDiv(A, I + 1, S + 1); };
  if (Part.Kind == 0) {
    if ((Part.Corners & ShadowFadeLeft) && X < S) Fade(X);
    if ((Part.Corners & ShadowFadeRight) && W - 1 - X < S) Fade(W - 1 - X);
  } else if ((Part.Corners & ShadowFadeTop) && Y < S) {
    Fade(Y);
  }
  return static_cast<uint8_t>(std::clamp(A, 0, 255));
}

namespace {
const char* kShadowClass = "KlvDropShadowPart";

LRESULT ShadowPartProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    // The mouse goes through to what lies below, and a click does not activate the strip.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT PS{};
      HDC DC = BeginPaint(Wnd, &PS);
      // A layered strip gets its picture from UpdateLayeredWindow, so only the solid one is filled
      // here.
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

class TDropShadowPart {
 public:
  TDropShadowPart(HWND Owner, const TDropShadowPartSpec& Spec, bool Transparent, int32_t S)
      : FOwner(Owner), FSpec(Spec), FTransparent(Transparent), FSize(S) {}
  ~TDropShadowPart() { HidePart(); }
  const TDropShadowPartSpec& Spec() const { return FSpec; }
  HWND Handle() const { return FHandle; }
  bool CanShow() const {
    const int32_t W = FSpec.Bounds.right - FSpec.Bounds.left, H = FSpec.Bounds.bottom - FSpec.Bounds.top;
    // Fades need S pixels in both directions; a strip with no fading corner may be smaller.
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
      // Black, its alpha falling away from the window.
      BITMAPINFO Info{};
      Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      Info.bmiHeader.biWidth = W;
      // The negative height makes row 0 the top one, which is how ShadowPartAlpha counts Y.
      Info.bmiHeader.biHeight = -H;
      Info.bmiHeader.biPlanes = 1;
      Info.bmiHeader.biBitCount = 32;
      Info.bmiHeader.biCompression = BI_RGB;
      void* Bits = nullptr;
      HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
      HDC DC = CreateCompatibleDC(nullptr);
      HGDIOBJ Old = Bitmap && DC ? SelectObject(DC, Bitmap) : nullptr;
      if (Bits && Old) {
        auto* Pixels = static_cast<uint32_t*>(Bits);
        for (int32_t Y = 0; Y < H; ++Y)
          for (int32_t X = 0; X < W; ++X)
            Pixels[Y * W + X] = static_cast<uint32_t>(ShadowPartAlpha(FSpec, W, H, X, Y, FSize)) << 24;
        POINT Dst{R.left, R.top}, Src{0, 0};
        SIZE Size{W, H};
        BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(FHandle, nullptr, &Dst, &Size, DC, &Src, 0, &Blend, ULW_ALPHA);
      }
      // The bitmap has to leave the DC before it can be deleted.
      if (Old) SelectObject(DC, Old);
      if (DC) DeleteDC(DC);
      if (Bitmap) DeleteObject(Bitmap);
    }
    SetWindowPos(FHandle, FOwner, R.left, R.top, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  void HidePart() {
    if (!FHandle) return;
    HWND H = FHandle;
    // Forgotten before the window goes, so a call that comes back in during DestroyWindow finds
    // nothing to destroy twice.
    FHandle = nullptr;
    ShowWindow(H, SW_HIDE);
    DestroyWindow(H);
  }

 private:
  HWND FOwner;
  TDropShadowPartSpec FSpec;
  bool FTransparent;
  int32_t FSize;
  HWND FHandle = nullptr;
};

TDropShadow::TDropShadow(HWND Owner) : FOwner(Owner) {}
// Defined here, where TDropShadowPart is complete, as its unique_ptr needs; each part destroys its
// own window.
TDropShadow::~TDropShadow() = default;

// Index is not checked and must lie within the parts of the last Refresh; the handle is null until
// the part has been shown.
HWND TDropShadow::PartHandle(int32_t Index) const { return FParts[static_cast<size_t>(Index)]->Handle(); }
const TDropShadowPartSpec& TDropShadow::PartSpec(int32_t Index) const {
  return FParts[static_cast<size_t>(Index)]->Spec();
}

void TDropShadow::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  for (auto& P : FParts) Value ? P->ShowPart() : P->HidePart();
}

void TDropShadow::SetGeometry(const RECT& Attached, const RECT& Window) {
  FAttached = Attached;
  FWindow = Window;
  const bool HasA = !Empty(Attached);
  FHorizontal = !HasA || Attached.bottom == Window.top || Attached.top == Window.bottom;
  Refresh();
}

void TDropShadow::Refresh() {
  // Dropping the old parts destroys their windows. The mode is read anew below, so a change of
  // composition reaches the strips only through another Refresh.
  FParts.clear();
  const bool Transparent = ShadowsTransparent();
  const int32_t S = Transparent ? 4 : 2;
  for (const TDropShadowPartSpec& Spec : ShadowParts(FAttached, FWindow, S)) {
    FParts.push_back(std::make_unique<TDropShadowPart>(FOwner, Spec, Transparent, S));
    if (FVisible) FParts.back()->ShowPart();
  }
}
