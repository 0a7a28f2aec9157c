// The column drag picture: a layered popup window, 140 of 255 opaque, that paints the
// dragged caption and follows the mouse.
#include "treeview/VxTrees_HeaderDrag.h"

#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"

namespace {
constexpr const char* ColumnDragClass = "VxColumnDragPicture";
constexpr BYTE ColumnDragAlpha = 140;
}  // namespace

// A window still up is destroyed here, because its user data points at this object and WindowProc
// would follow it.
TColumnDragPicture::~TColumnDragPicture() { Hide(); }

LRESULT TColumnDragPicture::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_PAINT: {
      PAINTSTRUCT PS{};
      HDC DC = BeginPaint(Wnd, &PS);
      // The pointer is null for messages that arrive while the window is being created; Show
      // stores it only afterwards.
      auto* Self = reinterpret_cast<TColumnDragPicture*>(GetWindowLongPtr(Wnd, GWLP_USERDATA));
      if (Self && Self->FPicture)
        BitBlt(DC, 0, 0, Self->FPicture->GetWidth(), Self->FPicture->GetHeight(),
               Self->FPicture->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
      EndPaint(Wnd, &PS);
      return 0;
    }
    default: return DefWindowProc(Wnd, Msg, WParam, LParam);
  }
}

void TColumnDragPicture::Prepare(std::unique_ptr<TBitmap> Picture, const TPoint& TopLeft, const TPoint& HotSpot,
                                 bool Restricted) {
  // The old window goes before its bitmap is replaced, so the next Show creates one of the new
  // picture's size.
  Hide();
  FPicture = std::move(Picture);
  FTopLeft = TopLeft;
  FHotSpot = HotSpot;
  FRestricted = Restricted;
}

void TColumnDragPicture::Show() {
  if (!FPicture || FHandle) return;
  // The class is registered once per process; a failed attempt is remembered and not repeated.
  static const bool Registered = [] {
    WNDCLASSA C{};
    C.lpfnWndProc = WindowProc;
    C.hInstance = GetModuleHandle(nullptr);
    C.lpszClassName = ColumnDragClass;
    C.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassA(&C) != 0;
  }();
  if (!Registered) return;
  FHandle = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TRANSPARENT,
                           ColumnDragClass, "", WS_POPUP, FTopLeft.x, FTopLeft.y, FPicture->GetWidth(),
                           FPicture->GetHeight(), nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  if (!FHandle) return;
  // The pointer must be stored before the window is shown, since UpdateWindow paints at once and
  // needs the picture.
  SetWindowLongPtr(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetLayeredWindowAttributes(FHandle, 0, ColumnDragAlpha, LWA_ALPHA);
  ShowWindow(FHandle, SW_SHOWNOACTIVATE);
  UpdateWindow(FHandle);
}

void TColumnDragPicture::MoveTo(const TPoint& P) {
  if (!FHandle) return;
  // FTopLeft stays the starting place, so steps never add up. With FTopLeft (100, 50) and FHotSpot
  // (110, 60), a mouse at (130, 75) gives (120, 65), or (120, 50) when restricted.
  TPoint TopLeft{FTopLeft.x + P.x - FHotSpot.x, FRestricted ? FTopLeft.y : FTopLeft.y + P.y - FHotSpot.y};
  SetWindowPos(FHandle, nullptr, TopLeft.x, TopLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TColumnDragPicture::Hide() {
  if (!FHandle) return;
  HWND H = FHandle;
  // The field is cleared first, so code that runs during the destruction already sees no window.
  FHandle = nullptr;
  DestroyWindow(H);
}
