// TCanvas: drawing with a pen, brush and font on a device context.
#include <mutex>

#include "classlib/Graphics.h"

// Draws on a Windows device context with a pen, brush and font that the canvas owns. FState
// records which of these are currently selected into FHandle, so drawing methods ask RequiredState
// for what they need and only the missing parts are set up. A change to a tool clears its flag and
// puts a stock object in its place, and the next drawing call selects the new handle. Drawing
// calls are bracketed by Changing and Changed. The lock is separate: drawing does not take it, so
// callers sharing a canvas must call Lock and Unlock themselves.
KLV_CLASS_IMPL(TCanvas)

struct TCanvas::LockImpl {
  // Recursive, so the thread that holds the lock can take it again without blocking itself.
  std::recursive_mutex Mutex;
};

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FLock(std::make_unique<LockImpl>()) {
  // From here on, a change to a tool's properties reaches the canvas, which must drop the selected
  // handle before it goes stale.
  FFont->OnChange = MakeEvent(this, &TCanvas::FontChanged);
  FPen->OnChange = MakeEvent(this, &TCanvas::PenChanged);
  FBrush->OnChange = MakeEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() {
  // The context belongs to whoever gave it; only our objects leave it.
  if (FHandle) DeselectHandles();
  FHandle = nullptr;
}

HDC TCanvas::GetHandle() {
  // CreateHandle gets one chance to supply a context; if FHandle is still null afterwards, the
  // caller gets an exception rather than a null handle.
  if (!FHandle) CreateHandle();
  if (!FHandle) throw EInvalidOperation(SNoCanvasHandle);
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  // Setting the same context again keeps the flags, so nothing is reselected.
  if (Value == FHandle) return;
  if (FHandle) DeselectHandles();
  FHandle = Value;
  // The flags described the old context. The new one has none of our tools selected yet.
  FState.Clear();
  if (FHandle) FState.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
  // One valid flag is enough to swap all three for stock objects, which are never freed. GDI does
  // not delete a pen or brush that is still selected.
  if (FHandle && (FState.Contains(csPenValid) || FState.Contains(csBrushValid) || FState.Contains(csFontValid))) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  FState.Exclude(csPenValid).Exclude(csBrushValid).Exclude(csFontValid);
}

// Forces the next drawing call to select its tools and set colours and modes again, for use after
// other code has altered the context.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::RequiredState(TCanvasState ReqState) {
  // Set difference: if handle, pen and brush are asked for and handle and pen are valid, only the
  // brush is left to select.
  TCanvasState Needed = ReqState - FState;
  if (Needed.Empty()) return;
  if (Needed.Contains(csHandleValid)) {
    GetHandle();
    FState.Include(csHandleValid);
  }
  if (Needed.Contains(csFontValid)) CreateFont();
  if (Needed.Contains(csPenValid)) CreatePen();
  if (Needed.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
  HDC DC = GetHandle();
  SelectObject(DC, FFont->GetHandle());
  // The colour is not part of a GDI font, so it has to be set on the context.
  SetTextColor(DC, ColorToRGB(FFont->GetColor()));
  FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
  // Indexed by the pen's mode, so the order must match that enumeration: pmXor has to land on
  // R2_XORPEN, entry 14 counting from 0.
  static constexpr int kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                  R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                  R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                  R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  HDC DC = GetHandle();
  SelectObject(DC, FPen->GetHandle());
  SetROP2(DC, kRop2[FPen->GetMode()]);
  FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  HDC DC = GetHandle();
  UnrealizeObject(FBrush->GetHandle());
  SelectObject(DC, FBrush->GetHandle());
  // The background colour and mode also govern text and the gaps in dashed lines. A solid brush
  // fills them with its own colour; other styles leave them transparent and set the complement, so
  // 0x008000 gives 0xFF7FFF.
  if (FBrush->GetStyle() == bsSolid) {
    SetBkColor(DC, ColorToRGB(FBrush->GetColor()));
    SetBkMode(DC, OPAQUE);
  } else {
    // Hatches and text over a clear brush leave the background as it is.
    SetBkColor(DC, ~ColorToRGB(FBrush->GetColor()) & 0xFFFFFF);
    SetBkMode(DC, TRANSPARENT);
  }
  FState.Include(csBrushValid);
}

// Does nothing unless our font is selected. Otherwise the stock font replaces it, and CreateFont
// runs at the next call that needs text.
void TCanvas::FontChanged(TObject*) {
  if (FHandle && FState.Contains(csFontValid)) {
    FState.Exclude(csFontValid);
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
}

void TCanvas::PenChanged(TObject*) {
  if (FHandle && FState.Contains(csPenValid)) {
    FState.Exclude(csPenValid);
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (FHandle && FState.Contains(csBrushValid)) {
    FState.Exclude(csBrushValid);
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  }
}

void TCanvas::Changing() { OnChanging(this); }
void TCanvas::Changed() { OnChange(this); }

TPoint TCanvas::GetPenPos() {
  RequiredState({csHandleValid});
  POINT P{};
  // Asks the context instead of trusting FPenPos, since GDI calls made outside the canvas can move
  // the position too.
  GetCurrentPositionEx(FHandle, &P);
  FPenPos = P;
  return FPenPos;
}

TRect TCanvas::GetClipRect() {
  RequiredState({csHandleValid});
  RECT R{};
  GetClipBox(FHandle, &R);
  return R;
}

TColor TCanvas::GetPixel(int32_t X, int32_t Y) {
  RequiredState({csHandleValid});
  // Outside the clip region GDI returns CLR_INVALID, which passes through as 0xFFFFFFFF.
  return static_cast<TColor>(::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::SetPixel(FHandle, X, Y, ColorToRGB(Value));
  Changed();
}

void TCanvas::MoveTo(int32_t X, int32_t Y) {
  RequiredState({csHandleValid});
  MoveToEx(FHandle, X, Y, nullptr);
  FPenPos = Point(X, Y);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  Changing();
  // A line needs the brush as well, because CreateBrush sets the background that shows in the gaps
  // of a dashed pen.
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(FHandle, X, Y);
  FPenPos = Point(X, Y);
  Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

// X3 and Y3 are the width and height of the ellipse that rounds the corners, not a point.
void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Polygon(const TPoint* Points, int32_t Count) {
  // Returns before Changing, so an empty call sends no notifications.
  if (!Points || Count <= 0) return;
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(FHandle, Points, Count);
  Changed();
}

void TCanvas::Polyline(const TPoint* Points, int32_t Count) {
  if (!Points || Count <= 0) return;
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polyline(FHandle, Points, Count);
  Changed();
}

// GDI expects a start point plus three points per curve: 4 points give one curve, 7 give two.
void TCanvas::PolyBezier(const TPoint* Points, int32_t Count) {
  if (!Points || Count <= 0) return;
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::PolyBezier(FHandle, Points, static_cast<DWORD>(Count));
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(FHandle, &R, FBrush->GetHandle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  Changing();
  // The focus rectangle is drawn by XOR, so drawing the same one twice removes it.
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(FHandle, &R);
  Changed();
}

void TCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // fsSurface fills the connected area that has Color; otherwise the fill spreads until it meets
  // Color as a border.
  ExtFloodFill(FHandle, X, Y, ColorToRGB(Color), FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
  Changed();
}

void TCanvas::TextOut(int32_t X, int32_t Y, std::string_view Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOut(FHandle, X, Y, static_cast<UINT>(FTextFlags), nullptr, Text.data(), static_cast<UINT>(Text.size()),
             nullptr);
  // Leaves the pen at the right end of the text, at the same Y: text 20 wide drawn at X = 3 ends
  // with the pen at 23.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, std::string_view Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT Options = ETO_CLIPPED | static_cast<UINT>(FTextFlags);
  // Unless the brush is clear, all of R is painted with the background colour, not just the area
  // behind the letters.
  if (FBrush->GetStyle() != bsClear) Options |= ETO_OPAQUE;
  ExtTextOut(FHandle, X, Y, Options, &R, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(std::string_view Text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE S{0, 0};
  GetTextExtentPoint32(FHandle, Text.data(), static_cast<int>(Text.size()), &S);
  return S;
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->GetEmpty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->GetEmpty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, R);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The source needs a valid context of its own before its FHandle can be read below.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, Dest.left, Dest.top, RectWidth(Dest), RectHeight(Dest), Canvas->FHandle, Source.left, Source.top,
             RectWidth(Source), RectHeight(Source), static_cast<DWORD>(FCopyMode));
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->GetEmpty()) return;
  // The part of the bitmap, with the chosen colour replaced by this brush's colour.
  TBitmap Part;
  Part.SetSize(RectWidth(Source), RectHeight(Source));
  // Works on a copy, so the recolouring below leaves the caller's bitmap alone.
  Part.GetCanvas()->CopyRect(Rect(0, 0, Part.GetWidth(), Part.GetHeight()), Bitmap->GetCanvas(), Source);
  // Both colours are converted to the layout of the ScanLine rows. The comparison ignores a
  // pixel's top byte, while a match is overwritten whole.
  const uint32_t From = klv::classlib::RGBToPixel(ColorToRGB(Color));
  const uint32_t To = klv::classlib::RGBToPixel(ColorToRGB(FBrush->GetColor()));
  for (int32_t Y = 0; Y < Part.GetHeight(); ++Y) {
    uint32_t* Row = Part.ScanLine(Y);
    for (int32_t X = 0; X < Part.GetWidth(); ++X)
      if ((Row[X] & 0xFFFFFF) == From) Row[X] = To;
  }
  // This CopyRect call sends this canvas's notifications and applies its copy mode.
  CopyRect(Dest, Part.GetCanvas(), Rect(0, 0, Part.GetWidth(), Part.GetHeight()));
}

void TCanvas::Lock() {
  FLock->Mutex.lock();
  // The count changes only while the mutex is held, which is why Unlock decrements it before
  // releasing.
  ++FLockCount;
}

void TCanvas::Unlock() {
  --FLockCount;
  FLock->Mutex.unlock();
}

bool TCanvas::TryLock() {
  if (!FLock->Mutex.try_lock()) return false;
  ++FLockCount;
  return true;
}
