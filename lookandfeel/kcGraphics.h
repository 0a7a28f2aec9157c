// The drawing vocabulary of the custom-drawn controls: a canvas wrapper (frames, edge
// strips, tiled fills, aligned and embossed text, clip regions), an owned region, a
// canvas on the screen, border sets and the light colours of hot and pressed buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Graphics.h"
#include "classlib/Object.h"
#include "classlib/Set.h"

enum TkcBorder { bLeft, bTop, bRight, bBottom };
using TkcBorders = TSet<TkcBorder>;
inline const TkcBorders kcAllBorders{bLeft, bTop, bRight, bBottom};
// The bit value of a border set (left 1, top 2, right 4, bottom 8).
uint32_t BordersToMask(TkcBorders Borders);
TkcBorders BordersFromMask(uint32_t Mask);

// Text flags of the canvas.
constexpr uint32_t kcAlignLeft = 0x1, kcAlignRight = 0x2, kcAlignHorzCenter = 0x4, kcAlignTop = 0x8,
                   kcAlignBottom = 0x10, kcAlignVertCenter = 0x20, kcSingleLine = 0x40, kcDontClip = 0x80,
                   kcExpandTabs = 0x100, kcShowPrefix = 0x200, kcWordBreak = 0x400, kcShowEndEllipsis = 0x800,
                   kcCalcRect = 0x1000, kcShowPathEllipsis = 0x2000;
// The system text-drawing flags of these flags.
UINT TextFlagsToSystemFlags(uint32_t Flags);

// The nearest colour the screen can show.
TColor NearestScreenColor(TColor Color);
// Per channel: signed percentages of clBtnFace, clHighlight and clWindow added and
// clamped; clHighlight itself when the button face is pure black or white.
TColor SystemLightColor(int32_t FacePercent, int32_t HighlightPercent, int32_t WindowPercent);
TColor PressedLightColor();
TColor HotLightColor();

enum TkcRegionOperation { roSet, roAdd, roSubtract, roIntersect };

class TkcRegion : public TObject {
  KLV_CLASS(TkcRegion, TObject)
 public:
  explicit TkcRegion(HRGN AHandle) : FHandle(AHandle) {}
  static TkcRegion* CreateFromHandle(HRGN AHandle) { return new TkcRegion(AHandle); }
  static TkcRegion* CreateRect(const TRect& R);
  static TkcRegion* CreateBounds(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  static TkcRegion* CreateEmpty() { return CreateBounds(0, 0, 0, 0); }
  ~TkcRegion() override { DestroyHandle(); }
  TkcRegion(const TkcRegion&) = delete;
  TkcRegion& operator=(const TkcRegion&) = delete;
  HRGN GetHandle() const { return FHandle; }
  void DestroyHandle();
  // Combines Other into this region; Other is freed afterwards when AFreeOther.
  void Combine(TkcRegion* Other, TkcRegionOperation Operation, bool AFreeOther = true);
  void Offset(int32_t DX, int32_t DY);
  bool IsEmpty() const;

 private:
  HRGN FHandle;
};

class TkcCanvas : public TObject {
  KLV_CLASS(TkcCanvas, TObject)
 public:
  explicit TkcCanvas(TCanvas* ACanvas) : FCanvas(ACanvas) {}
  TCanvas* GetCanvas() const { return FCanvas; }
  void SetCanvas(TCanvas* ACanvas) { FCanvas = ACanvas; }

  TBrush* GetBrush() const { return FCanvas->GetBrush(); }
  TFont* GetFont() const { return FCanvas->GetFont(); }
  TPen* GetPen() const { return FCanvas->GetPen(); }
  HDC GetHandle() const { return FCanvas->GetHandle(); }
  TPoint GetWindowOrg() const;
  void SetFont(TFont* Value) { FCanvas->SetFont(Value); }
  void SetPixel(int32_t X, int32_t Y, TColor Color) { FCanvas->SetPixel(X, Y, Color); }
  void SetBrushColor(TColor Value);

  void CopyRectFrom(const TRect& Dest, TCanvas* ACanvas, const TRect& Source) {
    FCanvas->CopyRect(Dest, ACanvas, Source);
  }
  void DrawGraphic(int32_t X, int32_t Y, TGraphic* Graphic) { FCanvas->Draw(X, Y, Graphic); }
  void MovePenTo(int32_t X, int32_t Y) { FCanvas->MoveTo(X, Y); }
  void DrawLineTo(int32_t X, int32_t Y) { FCanvas->LineTo(X, Y); }
  void DrawPolygon(const std::vector<TPoint>& Points) { FCanvas->Polygon(Points); }
  void DrawPolyline(const std::vector<TPoint>& Points) { FCanvas->Polyline(Points); }

  // Strips of AWidth along the sides in Borders: left and top in ATopLeft, right and
  // bottom in ABottomRight.
  void DrawComplexFrame(const TRect& R, TColor ATopLeft, TColor ABottomRight, TkcBorders Borders = kcAllBorders,
                        int32_t AWidth = 1);
  void DrawFrame3D(const TRect& R, bool Sunken, bool Outer, TkcBorders Borders = kcAllBorders);
  void DrawFocusRect(const TRect& R);
  void DrawCaptionText(std::string_view Text, TRect R, bool Enabled, uint32_t Flags);
  // The same with the flags before the enabled state (the order the bar painters use).
  void DrawCaptionText(std::string_view Text, TRect R, uint32_t Flags, bool Enabled) {
    DrawCaptionText(Text, R, Enabled, Flags);
  }
  // The same in a given colour (the font's colour is left as it is).
  void DrawCaptionText(std::string_view Text, TRect R, bool Enabled, uint32_t Flags, TColor TextColor);
  // Takes the font unless the canvas's font already looks the same.
  void AssignFont(TFont* AFont);
  // Fills with the brush, or tiles ABitmap on the grid of its size.
  void FillRectOrTile(const TRect& R, TBitmap* ABitmap);
  void FillRect(const TRect& R, TColor Color);
  // Strips of AWidth inside R on the sides in Borders; 0x20000000 keeps the brush colour.
  void FillBorderEdges(const TRect& R, TColor Color, TkcBorders Borders, int32_t AWidth = 1);
  // The same with the width before the borders (the order the bar painters use).
  void FillBorderEdges(const TRect& R, TColor Color, int32_t AWidth, TkcBorders Borders) {
    FillBorderEdges(R, Color, Borders, AWidth);
  }
  void FrameRect(const TRect& R, TColor Color, int32_t AWidth = 1) { FillBorderEdges(R, Color, kcAllBorders, AWidth); }
  void InvertRect(const TRect& R);
  TSize TextExtent(std::string_view Text) { return FCanvas->TextExtent(Text); }
  int32_t TextWidth(std::string_view Text) { return FCanvas->TextWidth(Text); }
  int32_t TextHeight(std::string_view Text) { return FCanvas->TextHeight(Text); }
  void CalcTextRect(std::string_view Text, TRect& R, uint32_t Flags);
  void ExcludeClip(const TRect& R);
  void IntersectClip(const TRect& R);
  // A new region with the current clip (or the huge rectangle without one); the caller
  // frees it.
  TkcRegion* GetClipRegion();
  void SetClipRegion(TkcRegion* Region, TkcRegionOperation Operation, bool AFreeRegion = true);
  // Solid drawing through the device context's own brush and pen colours: nothing is
  // created per call. Empty or inverted rects draw nothing.
  void FillSolid(const TRect& R, TColor Color);
  void FrameSolid(const TRect& R, TColor TopLeft, TColor BottomRight);
  void FrameSolid(const TRect& R, TColor Color) { FrameSolid(R, Color, Color); }
  void LineSolid(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color);
  void PolylineSolid(const TPoint* Points, int32_t Count, TColor Color);
  void PolygonSolid(const TPoint* Points, int32_t Count, TColor Color);
  void PixelSolid(int32_t X, int32_t Y, TColor Color) { SetPixelV(GetHandle(), X, Y, ColorToRGB(Color)); }
  // Saves and restores the device context state (clip included).
  int32_t SaveState();
  void RestoreState(int32_t Saved);

 protected:
  TCanvas* FCanvas;
};

// A canvas on the whole screen; its device context is taken when first needed.
class TkcScreenCanvas : public TkcCanvas {
  KLV_CLASS(TkcScreenCanvas, TkcCanvas)
 public:
  TkcScreenCanvas();
  ~TkcScreenCanvas() override;

 private:
  std::unique_ptr<TCanvas> FScreen;
};

// The screen canvas shared by the family (created on first use).
TkcScreenCanvas* ScreenCanvas();
