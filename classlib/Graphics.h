// Colours, fonts, pens, brushes, the canvas, and the graphic classes (bitmaps, icons,
// pictures) of the class library.
//
// A TFont/TPen/TBrush describes a GDI object and creates its handle on first use; any
// change frees the handle (after telling OnChange, so a canvas can put its stock object
// back first) and the next use creates a fresh one. A TCanvas selects its pen, brush
// and font into its device context only when an operation needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Set.h"
#include "platform/win32_gdi.h"

class TStream;

// ---------------------------------------------------------------------------------------
// Geometry.
using TPoint = POINT;
using TRect = RECT;
using TSize = SIZE;

inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return TRect{Left, Top, Left + Width, Top + Height};
}
inline int32_t RectWidth(const TRect& R) { return R.right - R.left; }
inline int32_t RectHeight(const TRect& R) { return R.bottom - R.top; }

// ---------------------------------------------------------------------------------------
// Colours: 0x00BBGGRR for an RGB colour, 0x80000000 + index for a system colour
// (COLOR_WINDOW ...), clNone and clDefault as special values.
using TColor = int32_t;

constexpr TColor SysColor(int Index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(Index)); }

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours through GetSysColor, other values as
// they are (clNone and clDefault included: callers decide what they mean).
COLORREF ColorToRGB(TColor Color);
// "clWhite" for a named colour, "$00BBGGRR" otherwise.
std::string ColorToString(TColor Color);
// Accepts a colour name (any letter case), "$XXXXXXXX" or a decimal number; raises
// EConvertError ("'%s' is not a valid integer value") otherwise.
TColor StringToColor(std::string_view S);
// The same without raising: false for a text that is no colour.
bool IdentToColor(std::string_view Ident, TColor& Color);
bool ColorToIdent(TColor Color, std::string& Ident);

// ---------------------------------------------------------------------------------------
// Graphics objects.
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
// A font style set as its four bits (bold 1, italic 2, underline 4, strike-out 8), the
// form stored styles and style-indexed font tables use; and back (other bits ignored).
int32_t FontStylesToInt(TFontStyles Style);
TFontStyles IntToFontStyles(int32_t Bits);
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
using TFontName = std::string;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;

// Base of TFont, TPen and TBrush: notifies OnChange after every change.
class TGraphicsObject : public TPersistent {
  KLV_CLASS(TGraphicsObject, TPersistent)
 public:
  TGraphicsObject() = default;
  ~TGraphicsObject() override = default;

  TNotifyEvent OnChange;

  // True while this object's current handle exists (for tests and callers that
  // want to know whether a handle will be created).
  virtual bool HandleAllocated() const = 0;

 protected:
  // Tells OnChange, then frees the handle so that the next use creates a new one.
  virtual void Changed();
  virtual void FreeHandle() = 0;
};

class TFont : public TGraphicsObject {
  KLV_CLASS(TFont, TGraphicsObject)
 public:
  TFont();
  ~TFont() override;

  void Assign(TPersistent* Source) override;

  // The font handle, created on first use. SetHandle takes over an existing font:
  // the properties are read from it and the font becomes owned by this object.
  HFONT GetHandle();
  void SetHandle(HFONT Value);
  bool HandleAllocated() const override { return FHandle != nullptr; }

  const TFontName& GetName() const { return FName; }
  void SetName(const TFontName& Value);
  // Points; setting Size sets Height = -Size * PixelsPerInch / 72 (rounded).
  int32_t GetSize() const;
  void SetSize(int32_t Value);
  // Pixels: negative for the character height, positive for the cell height.
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  int32_t GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value > 0 ? Value : 96; }

  // The LOGFONT this font creates its handle from.
  LOGFONTA GetLogFont() const;

 protected:
  void FreeHandle() override;

 private:
  HFONT FHandle = nullptr;
  TFontName FName;
  int32_t FHeight;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int32_t FPixelsPerInch = 96;
};

class TPen : public TGraphicsObject {
  KLV_CLASS(TPen, TGraphicsObject)
 public:
  TPen() = default;
  ~TPen() override;

  void Assign(TPersistent* Source) override;

  HPEN GetHandle();
  void SetHandle(HPEN Value);
  bool HandleAllocated() const override { return FHandle != nullptr; }

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  // The raster operation of lines (SetROP2); applied by the canvas.
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value);

 protected:
  void FreeHandle() override;

 private:
  HPEN FHandle = nullptr;
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
  KLV_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;

  void Assign(TPersistent* Source) override;

  HBRUSH GetHandle();
  void SetHandle(HBRUSH Value);
  bool HandleAllocated() const override { return FHandle != nullptr; }

  TColor GetColor() const { return FColor; }
  // Setting a colour while the style is bsClear makes the brush solid again.
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // A pattern brush from the bitmap (not owned; the caller keeps it alive while the
  // brush uses it). nullptr returns to the colour and style.
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

 protected:
  void FreeHandle() override;

 private:
  HBRUSH FHandle = nullptr;
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

// ---------------------------------------------------------------------------------------
// The canvas.
enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates>;
enum TFillStyle { fsSurface, fsBorder };
using TCopyMode = int32_t;

// CopyMode values (BitBlt raster operations).
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TGraphic;

class TCanvas : public TPersistent {
  KLV_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context. A canvas without one asks CreateHandle (derived canvases
  // make theirs there); a plain TCanvas without a handle raises EInvalidOperation
  // "Canvas does not allow drawing". SetHandle(nullptr) deselects this canvas's
  // objects from the old context and forgets it (the context is not released).
  HDC GetHandle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }

  TPoint GetPenPos();
  void SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  // The clip box of the device context (logical coordinates).
  TRect GetClipRect();
  // ETO_* flags TextOut and TextRect add (ETO_CLIPPED is added by TextRect).
  int32_t GetTextFlags() const { return FTextFlags; }
  void SetTextFlags(int32_t Value) { FTextFlags = Value; }

  TColor GetPixel(int32_t X, int32_t Y);
  void SetPixel(int32_t X, int32_t Y, TColor Value);

  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.left, R.top, R.right, R.bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& R) { Ellipse(R.left, R.top, R.right, R.bottom); }
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Polygon(const TPoint* Points, int32_t Count);
  void Polygon(const std::vector<TPoint>& Points) { Polygon(Points.data(), static_cast<int32_t>(Points.size())); }
  void Polyline(const TPoint* Points, int32_t Count);
  void Polyline(const std::vector<TPoint>& Points) { Polyline(Points.data(), static_cast<int32_t>(Points.size())); }
  void PolyBezier(const TPoint* Points, int32_t Count);

  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void DrawFocusRect(const TRect& R);
  void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle);

  // Text in the canvas font and font colour; the background is painted with the
  // brush colour unless the brush style is bsClear.
  void TextOut(int32_t X, int32_t Y, std::string_view Text);
  // Text at X, Y clipped to R (R is filled with the brush unless bsClear).
  void TextRect(const TRect& R, int32_t X, int32_t Y, std::string_view Text);
  TSize TextExtent(std::string_view Text);
  int32_t TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
  int32_t TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies Source of Canvas to Dest of this canvas with CopyMode (stretching).
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Source of Bitmap to Dest, painting the pixels of Color with this brush.
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // Serializes drawing from several threads on one canvas; nests.
  void Lock();
  void Unlock();
  bool TryLock();
  int32_t GetLockCount() const { return FLockCount; }

  // Deselects the canvas's pen, brush and font from the context; the next
  // operation selects them again.
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changing();
  virtual void Changed();
  // Makes the device context when the canvas has none (derived canvases).
  virtual void CreateHandle() {}
  // Selects whatever the requested state needs.
  void RequiredState(TCanvasState ReqState);
  TCanvasState GetState() const { return FState; }

 private:
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void BrushChanged(TObject* Sender);
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  void DeselectHandles();

  HDC FHandle = nullptr;
  TCanvasState FState;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TPoint FPenPos{0, 0};
  TCopyMode FCopyMode = cmSrcCopy;
  int32_t FTextFlags = 0;
  struct LockImpl;
  std::unique_ptr<LockImpl> FLock;
  int32_t FLockCount = 0;
};

// ---------------------------------------------------------------------------------------
// Graphics: images that can be drawn on a canvas and stored in streams.
KLV_EXCEPTION(EInvalidGraphic, Exception);
KLV_EXCEPTION(EInvalidGraphicOperation, Exception);

inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";
inline constexpr const char* SInvalidImageSize = "Invalid image size";
inline constexpr const char* SResNotFound = "Resource %s not found";

class TGraphic : public TPersistent {
  KLV_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;
  ~TGraphic() override = default;

  virtual bool GetEmpty() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // Raise EInvalidGraphic for malformed data; the object is unchanged then.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  TNotifyEvent OnChange;

  // Called by TCanvas::Draw/StretchDraw.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

 protected:
  virtual void Changed(TObject* Sender);

 private:
  bool FTransparent = false;
  bool FModified = false;
};

using TGraphicClass = TClass;

namespace klv::classlib {
// Builds a TBitmap from top-down 0x00RRGGBB pixels.
void SetBitmapPixels(TBitmap* Bitmap, int32_t Width, int32_t Height, const uint32_t* Pixels);

// A new image for a bitmap, written in place by a decoder: Start gives W x H top-down
// pixels, all zero (black), and Commit makes them the bitmap's image (without its change
// notice). Until then the bitmap keeps its old image, and a writer dropped uncommitted
// (a decoder that raised) frees the new one.
class TBitmapImageWriter {
 public:
  TBitmapImageWriter() = default;
  ~TBitmapImageWriter();
  TBitmapImageWriter(const TBitmapImageWriter&) = delete;
  TBitmapImageWriter& operator=(const TBitmapImageWriter&) = delete;
  // Raises EInvalidGraphic for a size out of range, EOutOfResources without the memory.
  uint32_t* Start(int32_t Width, int32_t Height);
  void Commit(TBitmap* Bitmap);

 private:
  HBITMAP FHandle = nullptr;
  uint32_t* FBits = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

// Appends Bitmap as a BMP file (what SaveToStream writes) to Out.
void AppendBitmapFile(TBitmap* Bitmap, std::string& Out);
}  // namespace klv::classlib

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// A device-independent image kept as 32-bit pixels; PixelFormat says how it is
// written to a stream (and, for pf1bit, that it is monochrome).
class TBitmap : public TGraphic {
  KLV_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;

  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  void SetWidth(int32_t Value) override { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) override { SetSize(FWidth, Value); }
  // Keeps the pixels that still fit; new area is white.
  void SetSize(int32_t AWidth, int32_t AHeight);

  TCanvas* GetCanvas();
  // The bitmap handle (a 32-bit DIB section), created on first use for a non-empty
  // bitmap. SetHandle takes ownership of Value (its pixels are copied in).
  HBITMAP GetHandle();
  void SetHandle(HBITMAP Value);
  bool HandleAllocated() const { return FHandle != nullptr; }
  // A new handle holding a copy of the image, owned by the caller; this bitmap keeps
  // its own.
  HBITMAP ReleaseHandle();
  // A monochrome mask: 1 (white) where the pixel is TransparentColor.
  HBITMAP MaskHandle();

  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  // Reduces the pixels to what the format holds (pf1bit: black or white; pf4bit and
  // pf8bit: the standard colour tables; pf15bit/pf16bit: 5/6 bits per channel).
  void SetPixelFormat(TPixelFormat Value);
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool Value);

  // tmAuto: the bottom-left pixel; tmFixed: the colour set.
  TColor GetTransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // BMP files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, bit fields and
  // RLE4/RLE8. Malformed data raises EInvalidGraphic ("Bitmap image is not valid").
  void LoadFromStream(TStream* Stream) override;
  // Writes a BMP file in the PixelFormat's depth (pfDevice and pfCustom: 32 bits).
  void SaveToStream(TStream* Stream) override;
  void LoadFromResourceName(HINSTANCE Instance, std::string_view ResName);
  void LoadFromResourceID(HINSTANCE Instance, int32_t ResID);

  // Direct pixel access (0x00RRGGBB), rows top down; nullptr for an empty bitmap.
  uint32_t* ScanLine(int32_t Row);

  void Dormant() {}
  void FreeImage() {}

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 protected:
  void Changed(TObject* Sender) override;

 private:
  friend class TBitmapCanvas;
  friend void klv::classlib::SetBitmapPixels(TBitmap*, int32_t, int32_t, const uint32_t*);
  friend class klv::classlib::TBitmapImageWriter;
  friend void klv::classlib::AppendBitmapFile(TBitmap*, std::string&);
  // Replaces the image by W x H pixels (top-down rows of SrcStride pixels; nullptr for
  // white), keeping the canvas's context on the new handle.
  void NewImage(int32_t W, int32_t H, const uint32_t* Pixels, ptrdiff_t SrcStride);
  // Makes Handle (a DIB section of W x H whose pixels are Bits) the image.
  void AdoptImage(HBITMAP Handle, uint32_t* Bits, int32_t W, int32_t H);
  void CanvasChanged(TObject* Sender);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  HBITMAP FHandle = nullptr;
  uint32_t* FBits = nullptr;  // the DIB section's pixels, top-down rows
  HBITMAP FMaskHandle = nullptr;
  TPixelFormat FPixelFormat = pfDevice;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

// An icon (or cursor) image with its mask.
class TIcon : public TGraphic {
  KLV_CLASS(TIcon, TGraphic)
 public:
  TIcon();
  ~TIcon() override;

  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override { return FHandle == nullptr; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  // An icon's size comes from its image; setting it raises EInvalidGraphicOperation
  // ("Cannot change the size of an icon").
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;

  HICON GetHandle() const { return FHandle; }
  // Takes ownership of Value.
  void SetHandle(HICON Value);
  HICON ReleaseHandle();

  // .ico/.cur files; the image nearest 32x32 (or the first when all differ) is used.
  // Malformed data raises EInvalidGraphic ("Icon image is not valid").
  void LoadFromStream(TStream* Stream) override;
  // Writes a one-image 32-bit .ico file.
  void SaveToStream(TStream* Stream) override;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

  // The hot spot of a cursor file (0,0 for an icon).
  TPoint GetHotSpot() const { return FHotSpot; }

 private:
  HICON FHandle = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPoint FHotSpot{0, 0};
  std::vector<uint32_t> FPixels;  // top-down 0x00RRGGBB
  std::vector<uint8_t> FMask;     // one byte per pixel: 1 where transparent
  void Rebuild();
};

// Holds one graphic of the class its file extension names.
class TPicture : public TPersistent {
  KLV_CLASS(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;

  void Assign(TPersistent* Source) override;

  TGraphic* GetGraphic() const { return FGraphic.get(); }
  // Copies Value (nullptr empties the picture).
  void SetGraphic(TGraphic* Value);
  // Takes Value itself, without a copy (for large images just read).
  void TakeGraphic(std::unique_ptr<TGraphic> Value);
  // The graphic as a bitmap: a picture holding something else is replaced by an empty
  // bitmap first.
  TBitmap* GetBitmap();
  TIcon* GetIcon();
  int32_t GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
  int32_t GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

  // Chooses the class by the file extension; an unknown one raises EInvalidGraphic
  // ("Unknown picture file extension (.%s)").
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  // The class registry by extension (a leading dot is ignored, any letter case). BMP,
  // ICO, JPG and JPEG are registered from the start.
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                 TGraphicClass GraphicClass);
  static void UnregisterGraphicClass(TGraphicClass GraphicClass);
  static TGraphicClass GraphicClassForExtension(std::string_view Extension);

  TNotifyEvent OnChange;

 private:
  void GraphicChanged(TObject* Sender);
  std::unique_ptr<TGraphic> FGraphic;
};

namespace klv::classlib {
// COLORREF (0x00BBGGRR) <-> pixel (0x00RRGGBB).
constexpr uint32_t RGBToPixel(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
constexpr COLORREF PixelToRGB(uint32_t P) { return ((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16); }
// The colour tables used when a bitmap is reduced to 4 or 8 bits.
const RGBQUAD* StandardPalette16();
}  // namespace klv::classlib
