// The drag image: preparing its picture and alpha channel, blending it over the saved
// background and keeping that background right while the image follows the mouse.
#include "treeview/VxTrees_DragImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "treeview/VxTrees.h"
#include "treeview/VxTrees_PaintInfo.h"

namespace {
// A COLORREF keeps red in its lowest byte, while a 32-bit DIB pixel read as a uint32_t keeps blue
// there. Red, 0x0000FF, therefore has to become 0xFF0000 before it can be compared with image
// bits.
uint32_t SwapRB(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
}  // namespace

// DX and DY are old minus new position, so positive values mean left and up. Kept and Vacated use
// old image coordinates, Entered uses new ones. For a width of 10, DX = 3 and DY = 0, Kept spans
// columns 0 to 7 (end exclusive), Vacated 7 to 10 and Entered 0 to 3. Each shift must be smaller
// than the image, or Kept turns inside out; MoveTo checks that before it calls.
TVxMoveRectangles ComputeMoveRectangles(int32_t Width, int32_t Height, int32_t DX, int32_t DY) {
  TVxMoveRectangles M;
  // The columns and rows the old and the new position share (old image coordinates).
  const int32_t KL = std::max(0, -DX), KR = std::min(Width, Width - DX);
  const int32_t KT = std::max(0, -DY), KB = std::min(Height, Height - DY);
  M.Kept = TRect{KL, KT, KR, KB};
  int32_t N = 0;
  if (DX != 0) {
    // Moving left (DX > 0) leaves the old right edge and enters at the new left edge.
    M.Vacated[N] = DX > 0 ? TRect{Width - DX, 0, Width, Height} : TRect{0, 0, -DX, Height};
    M.Entered[N] = DX > 0 ? TRect{0, 0, DX, Height} : TRect{Width + DX, 0, Width, Height};
    ++N;
  }
  if (DY != 0) {
    // Only the columns the vertical strips did not take.
    M.Vacated[N] = DY > 0 ? TRect{KL, Height - DY, KR, Height} : TRect{KL, 0, KR, -DY};
    // The kept columns in new coordinates: with width 10 and DX = 3, columns 0 to 7 become 3 to
    // 10. The corner thus belongs to the vertical strip alone and is not captured twice.
    const int32_t NL = KL + DX, NR = KR + DX;
    M.Entered[N] = DY > 0 ? TRect{NL, 0, NR, DY} : TRect{NL, Height + DY, NR, Height};
    ++N;
  }
  M.Count = N;
  return M;
}

TVxDragImage::TVxDragImage(TBaseVxTree* Tree) : FTree(Tree) {}

TVxDragImage::~TVxDragImage() { FinishDrag(); }

// FWidth and FHeight must be set before this call. The result can be drawn on by GDI through DC
// and read or written directly through Bits, one uint32_t per pixel without row padding.
void TVxDragImage::MakeDib(TDib& D) {
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = FWidth;
  Info.bmiHeader.biHeight = -FHeight;  // top-down rows
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  D.Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  D.Bits = static_cast<uint32_t*>(Bits);
  D.DC = CreateCompatibleDC(nullptr);
  D.Old = SelectObject(D.DC, D.Bitmap);
}

// The old bitmap goes back into the DC first, because a bitmap should not be deleted while it is
// selected. Resetting the struct makes a second call do nothing.
void TVxDragImage::FreeDib(TDib& D) {
  if (D.DC) {
    SelectObject(D.DC, D.Old);
    DeleteDC(D.DC);
  }
  if (D.Bitmap) DeleteObject(D.Bitmap);
  D = TDib{};
}

// Ends any earlier drag, then sets up a new one that is still hidden until ShowImage. HotSpot is
// the mouse position from which MoveTo measures its first step. With an unusable bitmap it returns
// early and nothing is prepared, so ShowImage has no effect.
void TVxDragImage::PrepareImage(HBITMAP Bitmap, const TPoint& ImagePosition, IDataObject* DataObject,
                                const TPoint& HotSpot) {
  (void)DataObject;  // no system drag-image service to hand the picture to
  FShellImage = false;
  FinishDrag();
  BITMAP BM{};
  if (!Bitmap || !GetObject(Bitmap, sizeof BM, &BM) || BM.bmWidth <= 0 || BM.bmHeight <= 0) return;
  FLastPosition = HotSpot;
  FWidth = BM.bmWidth;
  FHeight = BM.bmHeight;
  MakeDib(FImage);
  MakeDib(FBackground);
  MakeDib(FWork);
  // Read straight from the bitmap: it usually still sits in its own canvas's DC, and a
  // bitmap is selected into one DC at a time, so a copy through another DC would fail.
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = FWidth;
  Info.bmiHeader.biHeight = -FHeight;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  // GDI may still hold batched drawing; it has to reach the bitmap before the bits are read.
  GdiFlush();
  GetDIBits(FImage.DC, Bitmap, 0, static_cast<UINT>(FHeight), FImage.Bits, &Info, DIB_RGB_COLORS);
  if (FPreBias != 0) {
    // A brightness shift of the picture (constant alpha 255 over itself with the bias).
    for (int32_t I = 0; I < FWidth * FHeight; ++I) {
      uint32_t& P = FImage.Bits[I];
      uint32_t R = 0;
      // Each colour byte is shifted and clamped on its own, so nothing carries into its neighbour:
      // with a bias of 20, 250 becomes 255 and 100 becomes 120.
      for (int32_t K = 0; K < 24; K += 8)
        R |= static_cast<uint32_t>(std::clamp<int32_t>(static_cast<int32_t>((P >> K) & 0xFF) + FPreBias, 0, 255)) << K;
      P = (P & 0xFF000000u) | R;
    }
  }
  BuildAlphaChannel();
  FImagePosition = ImagePosition;
  FHidden = FPrepared = FOwnImage = true;
}

void TVxDragImage::BuildAlphaChannel() {
  if (!FImage.Bits) return;
  const int32_t M = std::max(FWidth, FHeight);
  const int32_t CX = FWidth / 2, CY = FHeight / 2;
  const bool Keyed = FKeyColor != clNone;
  const uint32_t Key = Keyed ? SwapRB(ColorToRGB(FKeyColor)) : 0;
  for (int32_t Y = 0; Y < FHeight; ++Y)
    for (int32_t X = 0; X < FWidth; ++X) {
      uint32_t& P = FImage.Bits[Y * FWidth + X];
      const double R = std::hypot(X - CX, Y - CY) / M;
      uint32_t A = static_cast<uint32_t>(std::lround(255.0 * std::exp(-8.0 * R)));
      // Pixels of the key colour become fully transparent wherever they lie. The compare masks the
      // top byte, which is not part of the colour.
      if (Keyed && (P & 0xFFFFFF) == Key) A = 0;
      P = (P & 0xFFFFFF) | (A << 24);
    }
}

uint32_t TVxDragImage::ImagePixel(int32_t X, int32_t Y) const {
  if (!FImage.Bits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FImage.Bits[Y * FWidth + X];
}

uint32_t TVxDragImage::BackgroundPixel(int32_t X, int32_t Y) const {
  if (!FBackground.Bits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  // Only the colour is returned; the top byte of a captured pixel carries no meaning here.
  return FBackground.Bits[Y * FWidth + X] & 0xFFFFFF;
}

// Blends in FWork, so the saved background stays free of the image and can be blended over again
// after the next move. With a null DC the result just stays in FWork, which is how Present uses
// it.
void TVxDragImage::BlendOnto(HDC DC, const TPoint& Origin) {
  if (!FWork.DC) return;
  std::memcpy(FWork.Bits, FBackground.Bits, sizeof(uint32_t) * FWidth * FHeight);
  const TRect All{0, 0, FWidth, FHeight};
  if (FRadialFade || FKeyColor != clNone)
    BlendBitmaps(FImage.DC, FWork.DC, All, TPoint{0, 0}, 2, FConstantAlpha, FPostBias);
  else
    BlendBitmaps(FImage.DC, FWork.DC, All, TPoint{0, 0}, 0, FConstantAlpha, FPostBias);
  if (DC) BitBlt(DC, Origin.x, Origin.y, FWidth, FHeight, FWork.DC, 0, 0, SRCCOPY);
}

bool TVxDragImage::IsShown() const { return FPrepared && FOwnImage && !FHidden && !FShellImage; }

TRect TVxDragImage::ScreenRect() const {
  if (!IsShown()) return TRect{0, 0, 0, 0};
  return TRect{FImagePosition.x, FImagePosition.y, FImagePosition.x + FWidth, FImagePosition.y + FHeight};
}

// Fills the part of DC at At with what lies in screen rectangle R. The tree's colour goes down
// first, so that parts outside the program's root window, or a failed lookup, still leave defined
// pixels.
void TVxDragImage::CaptureScreen(HDC DC, const TRect& R, const TPoint& At) {
  const int32_t W = R.right - R.left, H = R.bottom - R.top;
  if (W <= 0 || H <= 0) return;
  HBRUSH Back = CreateSolidBrush(ColorToRGB(FTree ? FTree->GetColor() : clWindow));
  const RECT Fill{At.x, At.y, At.x + W, At.y + H};
  FillRect(DC, &Fill, Back);
  DeleteObject(Back);
  if (!FTree || !FTree->HandleAllocated()) return;
  HWND Root = GetAncestor(FTree->GetHandle(), GA_ROOT);
  RECT WR{};
  if (!Root || !IsWindowVisible(Root) || !GetWindowRect(Root, &WR)) return;
  RECT Part{};
  const RECT Want{R.left, R.top, R.right, R.bottom};
  if (!IntersectRect(&Part, &Want, &WR)) return;
  HDC Source = GetWindowDC(Root);
  // Both ends are offset by the clipped part. With R starting at 90,90, the window at 100,100 and
  // At at 0,0, the copy goes from 0,0 in the window to 10,10 in the target.
  BitBlt(DC, At.x + Part.left - R.left, At.y + Part.top - R.top, Part.right - Part.left, Part.bottom - Part.top, Source,
         Part.left - WR.left, Part.top - WR.top, SRCCOPY);
  ReleaseDC(Root, Source);
}

// Builds the window region row by row from runs of visible pixels, each run one pixel high. This
// walks the whole image, so Present calls it only when the hole has moved.
void TVxDragImage::UpdateShape() {
  if (!FWindow) return;
  // The pixel under the mouse is left out, so that the window under the pointer is the
  // one below the image (for the drop target in the program and for other programs').
  FHole = TPoint{FLastPosition.x - FImagePosition.x, FLastPosition.y - FImagePosition.y};
  HRGN Shape = CreateRectRgn(0, 0, 0, 0);
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    int32_t X = 0;
    while (X < FWidth) {
      auto Visible = [&](int32_t PX) {
        if (PX == FHole.x && Y == FHole.y) return false;
        if (FComposited) return true;
        // Without a compositor only the pixels that the blend changes are kept.
        const uint32_t A = FImage.Bits[Y * FWidth + PX] >> 24;
        const bool PerPixel = FRadialFade || FKeyColor != clNone;
        // The product is scaled as in Present, so faint pixels can drop to nothing: with a
        // constant alpha of 128, a pixel alpha of 1 gives 0 and is cut out, while 2 gives 1 and
        // stays.
        return (PerPixel ? (FConstantAlpha * A) >> 8 : FConstantAlpha) > 0;
      };
      while (X < FWidth && !Visible(X)) ++X;
      const int32_t Start = X;
      while (X < FWidth && Visible(X)) ++X;
      if (X > Start) {
        HRGN Run = CreateRectRgn(Start, Y, X, Y + 1);
        CombineRgn(Shape, Shape, Run, RGN_OR);
        DeleteObject(Run);
      }
    }
  }
  // The system owns the region after a successful call, so it must not be deleted or used again
  // here.
  SetWindowRgn(FWindow, Shape, FALSE);
}

// Brings the window's picture, position and shape up to date from FImagePosition and
// FLastPosition, so both must be set before the call. The saved background matters only when there
// is no compositor.
void TVxDragImage::Present() {
  if (!FWindow) return;
  POINT Src{0, 0}, Dst{FImagePosition.x, FImagePosition.y};
  SIZE Size{FWidth, FHeight};
  if (FComposited) {
    // The compositor blends: the window holds the image with its own alpha, premultiplied.
    const bool PerPixel = FRadialFade || FKeyColor != clNone;
    for (int32_t I = 0; I < FWidth * FHeight; ++I) {
      const uint32_t P = FImage.Bits[I];
      const uint32_t A = PerPixel ? (FConstantAlpha * (P >> 24)) >> 8 : FConstantAlpha;
      uint32_t R = A << 24;
      for (int32_t K = 0; K < 24; K += 8) {
        int32_t C = static_cast<int32_t>((P >> K) & 0xFF);
        if (!PerPixel) C = std::clamp(C + FPostBias, 0, 255);
        // Premultiplied means that the colour is already scaled by alpha. A constant alpha of 200
        // and a pixel alpha of 255 give A = 199, and a colour value of 100 is then stored as 78.
        R |= static_cast<uint32_t>(C * static_cast<int32_t>(A) / 255) << K;
      }
      FWork.Bits[I] = R;
    }
    BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(FWindow, nullptr, &Dst, &Size, FWork.DC, &Src, 0, &Blend, ULW_ALPHA);
  } else {
    BlendOnto(nullptr, TPoint{0, 0});
    UpdateLayeredWindow(FWindow, nullptr, &Dst, &Size, FWork.DC, &Src, 0, nullptr, ULW_OPAQUE);
  }
  // In free movement the pointer and the image shift together and the hole stays put. With a
  // locked axis the pointer slides along the image, and the region must follow it.
  const TPoint Hole{FLastPosition.x - FImagePosition.x, FLastPosition.y - FImagePosition.y};
  if (Hole.x != FHole.x || Hole.y != FHole.y) UpdateShape();
}

void TVxDragImage::ShowImage() {
  if (!FPrepared || !FOwnImage || !FHidden) return;
  FHidden = false;
  GdiFlush();
  // The background is read before the window is shown.
  CaptureScreen(FBackground.DC,
                TRect{FImagePosition.x, FImagePosition.y, FImagePosition.x + FWidth, FImagePosition.y + FHeight},
                TPoint{0, 0});
  if (!FWindow) {
    BOOL Composed = FALSE;
    // Decided once per window; Present and UpdateShape rely on it until FinishDrag destroys the
    // window.
    FComposited = DwmIsCompositionEnabled(&Composed) == S_OK && Composed;
    FWindow =
        CreateWindowEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                       "Static", "", WS_POPUP | WS_DISABLED, FImagePosition.x, FImagePosition.y, FWidth, FHeight,
                       FTree && FTree->HandleAllocated() ? FTree->GetHandle() : nullptr, nullptr, nullptr, nullptr);
    // This lies outside the image, so a pointer over the image differs from it and the first
    // Present builds the shape.
    FHole = TPoint{-1, -1};
  }
  // The content is set before the window becomes visible, so that it does not appear empty.
  Present();
  if (FWindow)
    SetWindowPos(FWindow, HWND_TOPMOST, FImagePosition.x, FImagePosition.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The window and the bitmaps are kept, so ShowImage can bring the image back by capturing a fresh
// background.
void TVxDragImage::HideImage() {
  if (!IsShown()) return;
  FHidden = true;
  // What lay under the image shows again once its window is gone from the screen.
  if (FWindow) ShowWindow(FWindow, SW_HIDE);
}

// Uses the same axis rule as MoveTo: an FMoveAxis of 1 ignores vertical movement, 2 ignores
// horizontal movement. Unlike MoveTo, it reports nothing while the image is hidden.
bool TVxDragImage::WouldMove(const TPoint& P) const {
  if (!IsShown()) return false;
  const int32_t DX = FMoveAxis == 2 ? 0 : FLastPosition.x - P.x;
  const int32_t DY = FMoveAxis == 1 ? 0 : FLastPosition.y - P.y;
  return DX != 0 || DY != 0;
}

// Returns false only when there is no movement along a permitted axis and no forced repaint. A
// shift as large as the image leaves no overlap, so the whole background is read again, as it is
// for a forced repaint.
bool TVxDragImage::MoveTo(const TPoint& P, bool ForceRepaint) {
  const int32_t DX = FMoveAxis == 2 ? 0 : FLastPosition.x - P.x;
  const int32_t DY = FMoveAxis == 1 ? 0 : FLastPosition.y - P.y;
  if (DX == 0 && DY == 0 && !ForceRepaint) return false;
  if (IsShown()) {
    if (std::abs(DX) >= FWidth || std::abs(DY) >= FHeight || ForceRepaint) {
      // Lets the tree paint what is pending first, so that the capture reads its current content.
      if (ForceRepaint && FTree && FTree->HandleAllocated()) UpdateWindow(FTree->GetHandle());
      FImagePosition.x -= DX;
      FImagePosition.y -= DY;
      CaptureScreen(FBackground.DC,
                    TRect{FImagePosition.x, FImagePosition.y, FImagePosition.x + FWidth, FImagePosition.y + FHeight},
                    TPoint{0, 0});
    } else {
      // The old strips show the screen again by themselves once the window moves; the
      // part still covered scrolls inside the background and only the new strips are read.
      const TVxMoveRectangles M = ComputeMoveRectangles(FWidth, FHeight, DX, DY);
      const TRect& K = M.Kept;
      const int32_t KW = K.right - K.left;
      if (KW > 0) {
        // Rows are copied in the order that reads each one before it is overwritten. With height
        // 10 and DY = 3, row 6 goes to 9 first; starting at the top would put row 0 over row 3
        // before row 3 had moved. Overlap within a row is left to memmove.
        const int32_t Step = DY > 0 ? -1 : 1;
        const int32_t First = DY > 0 ? K.bottom - 1 : K.top, Last = DY > 0 ? K.top - 1 : K.bottom;
        for (int32_t Y = First; Y != Last; Y += Step)
          std::memmove(FBackground.Bits + (Y + DY) * FWidth + K.left + DX, FBackground.Bits + Y * FWidth + K.left,
                       sizeof(uint32_t) * KW);
      }
      FImagePosition.x -= DX;
      FImagePosition.y -= DY;
      // Entered is relative to the new position, so FImagePosition has to be updated before this
      // loop.
      for (int32_t I = 0; I < M.Count; ++I) {
        const TRect& E = M.Entered[I];
        CaptureScreen(FBackground.DC,
                      TRect{FImagePosition.x + E.left, FImagePosition.y + E.top, FImagePosition.x + E.right,
                            FImagePosition.y + E.bottom},
                      TPoint{E.left, E.top});
      }
    }
    // Present works out the hole from FLastPosition, so this must come first.
    FLastPosition = P;
    Present();
    return true;
  }
  // Hidden (the drag is over no tree), it keeps its place beside the pointer, so that it
  // shows there again.
  FImagePosition.x -= DX;
  FImagePosition.y -= DY;
  FLastPosition = P;
  return true;
}

// Also run by the destructor and by PrepareImage; with nothing left to release it does nothing
// harmful. HideImage comes before the flags are cleared, because it acts only while IsShown holds.
void TVxDragImage::FinishDrag() {
  HideImage();
  FPrepared = FOwnImage = false;
  if (FWindow) {
    DestroyWindow(FWindow);
    FWindow = nullptr;
  }
  FreeDib(FImage);
  FreeDib(FBackground);
  FreeDib(FWork);
}

// Repaints the part of the saved background that lies under client rectangle R of Tree, by letting
// the tree paint into it. VisibleRegion, if given, is in screen coordinates and limits the
// painting.
void TVxDragImage::RefreshBackground(TBaseVxTree* Tree, TRect R, HRGN VisibleRegion, bool CaptureFrame,
                                     bool ShowAgain) {
  if (!IsShown() || !Tree) return;
  const TPoint TL = Tree->ClientToScreen(TPoint{R.left, R.top});
  TRect S{TL.x, TL.y, TL.x + R.right - R.left, TL.y + R.bottom - R.top};
  const RECT Image{FImagePosition.x, FImagePosition.y, FImagePosition.x + FWidth, FImagePosition.y + FHeight};
  RECT Cut{};
  if (!IntersectRect(&Cut, reinterpret_cast<const RECT*>(&S), &Image)) return;
  const RECT Relative{Cut.left - Image.left, Cut.top - Image.top, Cut.right - Image.left, Cut.bottom - Image.top};
  const int SavedDC = SaveDC(FBackground.DC);
  if (VisibleRegion) {
    // A copy is shifted into image coordinates, so the caller's region stays unchanged.
    // SelectClipRgn takes its own copy, so this one can be deleted at once.
    HRGN Clip = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(Clip, VisibleRegion, nullptr, RGN_COPY);
    OffsetRgn(Clip, -FImagePosition.x, -FImagePosition.y);
    SelectClipRgn(FBackground.DC, Clip);
    DeleteObject(Clip);
  }
  IntersectClipRect(FBackground.DC, Relative.left, Relative.top, Relative.right, Relative.bottom);
  if (CaptureFrame) {
    // The frame of the tree window as it stands on the screen.
    RECT WR{};
    GetWindowRect(Tree->GetHandle(), &WR);
    // Maps the window's top-left corner to its place relative to the image: with the image at x =
    // 150 and the window at 100, the origin is 50, so column 50 of the window lands in column 0.
    // It is reset afterwards because PaintTreeArea gets its target in image coordinates.
    SetWindowOrgEx(FBackground.DC, FImagePosition.x - WR.left, FImagePosition.y - WR.top, nullptr);
    SendMessage(Tree->GetHandle(), WM_PRINT, reinterpret_cast<WPARAM>(FBackground.DC), PRF_NONCLIENT);
    SetWindowOrgEx(FBackground.DC, 0, 0, nullptr);
  }
  // The client area in tree coordinates (client plus the scroll offsets).
  const TPoint ClientTL = Tree->ScreenToClient(TPoint{Cut.left, Cut.top});
  // With a client y of 10 and a GetOffsetY() of -200, the area starts at 210 in the tree.
  const TRect Window{static_cast<LONG>(ClientTL.x - Tree->GetOffsetX()),
                     static_cast<LONG>(ClientTL.y - Tree->GetOffsetY()),
                     static_cast<LONG>(ClientTL.x - Tree->GetOffsetX() + (Cut.right - Cut.left)),
                     static_cast<LONG>(ClientTL.y - Tree->GetOffsetY() + (Cut.bottom - Cut.top))};
  {
    TCanvas C;
    C.SetHandle(FBackground.DC);
    Tree->PaintTreeArea(&C, Window, TPoint{Relative.left, Relative.top}, DefaultPaintPasses);
    // The canvas only borrows the DC, which still has to be restored and used afterwards.
    C.SetHandle(nullptr);
  }
  RestoreDC(FBackground.DC, SavedDC);
  if (ShowAgain) {
    // BlendOnto reads the background's bits directly, so batched drawing must be finished first.
    // Without ShowAgain the new background is used at the next Present.
    GdiFlush();
    Present();
  }
}
