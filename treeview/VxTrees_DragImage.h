// The picture that follows the mouse while nodes (or a header column) are dragged: an
// alpha-blended image of the dragged part. There is no screen to draw on here, so the
// image is a top-level window of its own that follows the pointer: where a compositing
// manager runs it is a per-pixel-alpha window the compositor blends over everything;
// where none runs it is a shaped window that shows the image already blended over the
// background it covers (what the program's own window shows there).
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"
#include "platform/DataObject.h"

class TBaseVxTree;

// How a small move of the image (dx, dy: last position minus new position) splits its
// rectangle: the strips of the old position that the new one leaves (old image
// coordinates), the part of the saved background that stays under the image (old image
// coordinates; it goes to Kept offset by (dx, dy) in the new one) and the strips that
// the new position newly covers (new image coordinates). With dx and dy both non-zero
// there are two strips of each kind (a vertical one first), else one.
struct TVxMoveRectangles {
  TRect Vacated[2];
  TRect Kept;
  TRect Entered[2];
  int32_t Count = 0;
};
TVxMoveRectangles ComputeMoveRectangles(int32_t Width, int32_t Height, int32_t DX, int32_t DY);

class TVxDragImage : public TObject {
 public:
  explicit TVxDragImage(TBaseVxTree* Tree);
  ~TVxDragImage() override;
  TVxDragImage(const TVxDragImage&) = delete;
  TVxDragImage& operator=(const TVxDragImage&) = delete;

  uint8_t GetConstantAlpha() const { return FConstantAlpha; }
  void SetConstantAlpha(uint8_t Value) { FConstantAlpha = Value; }
  int8_t GetPreBias() const { return FPreBias; }
  void SetPreBias(int8_t Value) { FPreBias = Value; }
  int8_t GetPostBias() const { return FPostBias; }
  void SetPostBias(int8_t Value) { FPostBias = Value; }
  bool GetRadialFade() const { return FRadialFade; }
  void SetRadialFade(bool Value) { FRadialFade = Value; }
  TColor GetKeyColor() const { return FKeyColor; }
  void SetKeyColor(TColor Value) { FKeyColor = Value; }
  // 0 free, 1 horizontal only, 2 vertical only.
  uint8_t GetMoveAxis() const { return FMoveAxis; }
  void SetMoveAxis(uint8_t Value) { FMoveAxis = Value; }

  // Takes a copy of Bitmap (its top-left corner at the screen point ImagePosition; HotSpot
  // the mouse in screen coordinates). The system drag-image service of the data object's
  // receivers does not exist here: the own image is always used.
  void PrepareImage(HBITMAP Bitmap, const TPoint& ImagePosition, IDataObject* DataObject, const TPoint& HotSpot);
  // Per-pixel alpha: 255 at the centre falling as e^(-8r) with the distance r (relative to
  // the longer side); pixels of KeyColor are fully transparent.
  void BuildAlphaChannel();
  // The saved background with the image blended over it, copied to DC at Origin.
  void BlendOnto(HDC DC, const TPoint& Origin);
  void ShowImage();
  void HideImage();
  // Moves the image by the mouse's move to P (reduced by MoveAxis); false when it did not
  // move and no repaint was forced.
  bool MoveTo(const TPoint& P, bool ForceRepaint);
  bool WouldMove(const TPoint& P) const;
  void FinishDrag();
  TRect ScreenRect() const;
  // The tree painted part R (client coordinates) under the shown image: the saved
  // background takes the new pixels (within VisibleRegion, screen coordinates, when given)
  // and, with ShowAgain, the image shows them.
  void RefreshBackground(TBaseVxTree* Tree, TRect R, HRGN VisibleRegion, bool CaptureFrame, bool ShowAgain);

  bool IsShown() const;
  bool IsPrepared() const { return FPrepared; }
  TPoint GetImagePosition() const { return FImagePosition; }
  TPoint GetLastPosition() const { return FLastPosition; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  // The window that shows the image (null until first shown).
  HWND GetWindow() const { return FWindow; }
  // The image's pixel with its alpha (0xAARRGGBB), image coordinates.
  uint32_t ImagePixel(int32_t X, int32_t Y) const;
  // The saved background's pixel (0x00RRGGBB), image coordinates.
  uint32_t BackgroundPixel(int32_t X, int32_t Y) const;

 protected:
  // What the screen shows in R (screen coordinates), drawn into DC at At: the pixels of
  // the tree's top-level window where it lies, the tree's colour elsewhere (other
  // programs' pixels cannot be read back cheaply).
  virtual void CaptureScreen(HDC DC, const TRect& R, const TPoint& At);

 private:
  struct TDib {
    HBITMAP Bitmap = nullptr;
    HDC DC = nullptr;
    HGDIOBJ Old = nullptr;
    uint32_t* Bits = nullptr;
  };
  void MakeDib(TDib& D);
  void FreeDib(TDib& D);
  void Present();
  void UpdateShape();

  TBaseVxTree* FTree;
  uint8_t FConstantAlpha = 128;
  int8_t FPreBias = 0, FPostBias = 0;
  bool FRadialFade = false;
  TColor FKeyColor = clNone;
  uint8_t FMoveAxis = 0;
  TPoint FImagePosition{0, 0}, FLastPosition{0, 0};
  int32_t FWidth = 0, FHeight = 0;
  TDib FImage, FBackground, FWork;
  bool FHidden = false, FPrepared = false, FOwnImage = false, FShellImage = false;
  HWND FWindow = nullptr;
  bool FComposited = false;
  TPoint FHole{-1, -1};
};
