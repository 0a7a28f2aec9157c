// Process-wide resources of the trees (check image lists, error texts), blending, wide
// text drawing and shortening, sorting of node arrays and the text builders.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

// Holds the resources that trees share and the low-level helpers they draw, sort and build text
// with. SetUpTreeGlobals creates the image lists once and paints them with GDI from strips of
// cells; CheckImagesOf hands out these shared pointers, which are null before set-up and after
// TearDownTreeGlobals. BlendBitmaps resolves device contexts to raw 32-bit pixels and passes
// clipped rows to the row blenders. DrawWideText measures or draws text line by line, and
// ShortenWideString cuts a string to a pixel width by binary search. The buffered strings grow in
// blocks as text is appended.
const TCheckState PressedState[6] = {chsUncheckedPressed, chsUncheckedPressed, chsCheckedPressed,
                                     chsCheckedPressed,   chsMixedPressed,     chsMixedPressed};
// Runs in the same pairs as the table above, so one index gives the pressed and the unpressed form
// of the same check value: index 3 is chsCheckedPressed there and chsChecked here.
const TCheckState UnpressedState[6] = {chsUnchecked, chsUnchecked, chsChecked, chsChecked, chsMixed, chsMixed};

const char* const SEditLinkIsNil = "Edit link must not be nil.";
const char* const SWrongMoveError = "Target node cannot be a child node of the node to be moved.";
const char* const SWrongStreamFormat = "Unable to load tree structure, the format is wrong.";
const char* const SWrongStreamVersion = "Unable to load tree structure, the version is unknown.";
const char* const SStreamTooSmall = "Unable to load tree structure, not enough data available.";
const char* const SCorruptStream1 = "Stream data corrupt. A node's anchor chunk is missing.";
const char* const SCorruptStream2 = "Stream data corrupt. Unexpected data after node's end position.";
const char* const SClipboardFailed = "Clipboard operation failed.";
const char* const SCannotSetUserData =
    "Cannot set initial user data because there is not enough user data space allocated.";

// Leaves by throwing on every path; THeaderReader::Fail depends on that for its [[noreturn]].
// Number travels with the exception as its help context.
void ReportTreeError(const std::string& Message, int32_t Number) {
  EVxTreeError E(Message);
  E.SetHelpContext(Number);
  throw E;
}

void Application_CancelHint() {
  if (Application) Application->CancelHint();
}

bool TreeGlobalsReady = false;
bool MMXAvailable = false;
bool HintWindowDestroyed = false;
TCustomImageList* LightCheckImages = nullptr;
TCustomImageList* DarkCheckImages = nullptr;
TCustomImageList* LightTickImages = nullptr;
TCustomImageList* DarkTickImages = nullptr;
TCustomImageList* FlatImages = nullptr;
TCustomImageList* XPImages = nullptr;
TCustomImageList* UtilityImages = nullptr;
TCustomImageList* SystemCheckImages = nullptr;
TCustomImageList* SystemFlatCheckImages = nullptr;

namespace {

// A function-local static is built on first use, so the lock is ready even if a static initialiser
// elsewhere gets here early. Both image builders take it.
std::mutex& ImageListLock() {
  static std::mutex M;
  return M;
}

// Both builders flood their strip with this colour and name it as the mask, so pixels left
// untouched become transparent. Drawing in the same red would leave holes in an image.
constexpr TColor MaskColor = 0x0000FF;  // red

// Draws the 25 check images (empty; radio unchecked, radio checked, check box
// unchecked, checked, mixed, button-style; each normal, hot, pressed, disabled) with the
// system's frame controls into a strip and fills List with them.
void BuildCheckSet(TCustomImageList* List, int32_t Size, bool Flat, bool Dark) {
  std::lock_guard<std::mutex> Lock(ImageListLock());
  List->Clear();
  List->SetWidth(Size);
  List->SetHeight(Size);
  TBitmap Strip;
  Strip.SetSize(Size * 25, Size);
  TCanvas* C = Strip.GetCanvas();
  C->GetBrush()->SetColor(MaskColor);
  C->FillRect(TRect{0, 0, Size * 25, Size});
  HDC DC = C->GetHandle();
  for (int I = 0; I < 24; ++I) {
    UINT Type = I < 8 ? DFCS_BUTTONRADIO : I < 16 ? DFCS_BUTTONCHECK : I < 20 ? DFCS_BUTTON3STATE : DFCS_BUTTONPUSH;
    UINT State = 0;
    switch (I % 4) {
      case 1: State = DFCS_HOT; break;
      case 2: State = DFCS_PUSHED; break;
      case 3: State = DFCS_INACTIVE; break;
      default: break;
    }
    // For a three-state button DFCS_CHECKED gives the mixed look, which is why 16 to 19 are
    // included here.
    if ((I >= 4 && I < 8) || (I >= 12 && I < 20)) State |= DFCS_CHECKED;
    if (Flat) State |= DFCS_FLAT;
    const int X = (I + 1) * Size;
    RECT R{X + 1, 2, X + Size - 2, Size - 1};
    DrawFrameControl(DC, &R, DFC_BUTTON, Type | State);
    if (Dark) {
      RECT Frame{X + 1, 2, X + Size - 2, Size - 1};
      FrameRect(DC, &Frame, GetSysColorBrush(COLOR_BTNSHADOW));
    }
  }
  List->AddMasked(&Strip, MaskColor);
}

void BuildUtilityImages(TCustomImageList* List) {
  std::lock_guard<std::mutex> Lock(ImageListLock());
  const int32_t Size = 16;
  List->Clear();
  List->SetWidth(Size);
  List->SetHeight(Size);
  TBitmap Strip;
  Strip.SetSize(Size * 9, Size);
  TCanvas* C = Strip.GetCanvas();
  C->GetBrush()->SetColor(MaskColor);
  C->FillRect(TRect{0, 0, Size * 9, Size});
  C->GetPen()->SetColor(clBtnShadow);
  C->GetBrush()->SetColor(clBtnShadow);
  // 0, 1: drop marks pointing right and left
  for (int I = 0; I < 5; ++I) {
    // LineTo leaves out its end point. The column at I = 0 covers rows 3 to 12 and the one at I =
    // 4 just rows 7 and 8, which forms the tip of the triangle.
    C->MoveTo(4 + I, 3 + I);
    C->LineTo(4 + I, 13 - I);
    C->MoveTo(Size + 11 - I, 3 + I);
    C->LineTo(Size + 11 - I, 13 - I);
  }
  // 2..5: sort arrows (descending, ascending; plain and themed)
  for (int K = 0; K < 4; ++K) {
    const int X = (2 + K) * Size;
    const bool Down = K % 2 == 0;
    for (int I = 0; I < 4; ++I) {
      const int Y = Down ? 6 + I : 9 - I;
      C->MoveTo(X + 4 + I, Y);
      C->LineTo(X + 12 - I, Y);
    }
  }
  // 6..8: hot underline ends and middle
  for (int K = 0; K < 3; ++K) {
    const int X = (6 + K) * Size;
    C->MoveTo(X + (K == 0 ? 2 : 0), 14);
    C->LineTo(X + (K == 2 ? 14 : 16), 14);
  }
  List->AddMasked(&Strip, MaskColor);
}

// The image lists live until the process ends: freeing them from a static destructor
// would run after the drawing layer's own globals are gone.

}  // namespace

void SetUpTreeGlobals() {
  // The flag makes repeated calls harmless; a second run would replace the list pointers and leak
  // the first lists. TearDownTreeGlobals clears it, so a later call builds the lists again.
  if (TreeGlobalsReady) return;
  TreeGlobalsReady = true;
  // The blending below is portable code with the same arithmetic as the packed routines.
  MMXAvailable = true;
  auto Make = [] { return new TCustomImageList(16, 16); };
  LightCheckImages = Make();
  DarkCheckImages = Make();
  LightTickImages = Make();
  DarkTickImages = Make();
  FlatImages = Make();
  XPImages = Make();
  UtilityImages = Make();
  SystemCheckImages = Make();
  SystemFlatCheckImages = Make();
  BuildCheckSet(LightCheckImages, 16, false, false);
  BuildCheckSet(DarkCheckImages, 16, false, true);
  BuildCheckSet(LightTickImages, 16, true, false);
  BuildCheckSet(DarkTickImages, 16, true, true);
  BuildCheckSet(FlatImages, 16, true, false);
  BuildCheckSet(XPImages, 16, false, false);
  BuildUtilityImages(UtilityImages);
  // The system sets follow the menu check mark's width but never fall below 16 pixels: a metric of
  // 15 gives 18, a metric of 10 gives 16.
  const int32_t SysW = GetSystemMetrics(SM_CXMENUCHECK) + 3;
  BuildCheckSet(SystemCheckImages, std::max(SysW, 16), false, false);
  BuildCheckSet(SystemFlatCheckImages, std::max(SysW, 16), true, false);
}

void TearDownTreeGlobals() {
  if (!TreeGlobalsReady) return;
  // Walks the addresses of the global pointers rather than their values, so each global itself is
  // reset to null after its list is deleted.
  for (TCustomImageList** L : {&LightCheckImages, &DarkCheckImages, &LightTickImages, &DarkTickImages, &FlatImages,
                               &XPImages, &UtilityImages, &SystemCheckImages, &SystemFlatCheckImages}) {
    delete *L;
    *L = nullptr;
  }
  TreeGlobalsReady = false;
}

TCustomImageList* CheckImagesOf(TCheckImageKind Kind) {
  switch (Kind) {
    case ckLightCheck: return LightCheckImages;
    case ckDarkCheck: return DarkCheckImages;
    case ckLightTick: return LightTickImages;
    case ckDarkTick: return DarkTickImages;
    case ckFlat: return FlatImages;
    case ckXP: return XPImages;
    case ckSystem: return SystemCheckImages;
    case ckSystemFlat: return SystemFlatCheckImages;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Helpers.

TRect NormalizeRect(const TRect& R) {
  TRect Result = R;
  if (Result.left > Result.right) std::swap(Result.left, Result.right);
  if (Result.top > Result.bottom) std::swap(Result.top, Result.bottom);
  return Result;
}

// Low and High are both inclusive, hence the + 1 on the end iterator: 0 and 2 sort three nodes.
// The order is by node address, not by place in the tree. The integers are compared because < on
// unrelated pointers has no specified result.
void SortNodeArray(TNodeArray& Array, int32_t Low, int32_t High) {
  if (Low >= High) return;
  std::sort(Array.begin() + Low, Array.begin() + High + 1,
            [](PVxNode A, PVxNode B) { return reinterpret_cast<uintptr_t>(A) < reinterpret_cast<uintptr_t>(B); });
}

// These two are markers, not colours, and must be mapped to their GDI counterparts before
// ColorToRGB could turn them into a real colour.
COLORREF ColorToColorRef(TColor Color) {
  if (Color == clNone) return CLR_NONE;
  if (Color == clDefault) return CLR_DEFAULT;
  return ColorToRGB(Color);
}

// ---------------------------------------------------------------------------------------
// Blending: 4 bytes per pixel, each combined the same way.

namespace {
// A plain cast would wrap around: 260 would become 4 instead of 255, and a negative bias could
// turn black into a bright value.
uint8_t Saturate(int32_t V) { return static_cast<uint8_t>(std::clamp(V, 0, 255)); }
}  // namespace

// ConstantAlpha weighs the source in 256ths, and Bias is added after the shift. With destination
// 100, source 200, alpha 128 and bias -50 the mix is 150 and the result 100. The fourth byte of a
// pixel is treated like the colour bytes.
void BlendRowConstantAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha,
                           int32_t Bias) {
  const int32_t A = ConstantAlpha;
  for (int32_t I = 0; I < Count * 4; ++I)
    Destination[I] = Saturate(((Destination[I] * (256 - A) + Source[I] * A) >> 8) + Bias);
}

// Each pixel is weighted by its own fourth byte. The colour bytes are multiplied by that alpha
// here, so the source must hold colours that are not premultiplied.
void BlendRowSourceAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count) {
  for (int32_t P = 0; P < Count; ++P) {
    const int32_t A = Source[P * 4 + 3];
    for (int32_t K = 0; K < 4; ++K) {
      uint8_t& D = Destination[P * 4 + K];
      D = Saturate((D * (256 - A) + Source[P * 4 + K] * A) >> 8);
    }
  }
}

// The pixel's alpha is scaled by the constant one first: 140 and an opaque 255 give (140 * 255) >>
// 8 = 139.
void BlendRowScaledAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha) {
  for (int32_t P = 0; P < Count; ++P) {
    const int32_t A = (ConstantAlpha * Source[P * 4 + 3]) >> 8;
    for (int32_t K = 0; K < 4; ++K) {
      uint8_t& D = Destination[P * 4 + K];
      D = Saturate((D * (256 - A) + Source[P * 4 + K] * A) >> 8);
    }
  }
}

// Color is taken low byte first, the first byte of a DIB pixel being blue. The fourth byte fades
// towards 0. With alpha 64, a colour byte of 40 over 200 gives (40 * 64 + 200 * 192) >> 8 = 160.
void TintRow(uint8_t* Destination, int32_t Count, int32_t ConstantAlpha, uint32_t Color) {
  const uint8_t C[4] = {static_cast<uint8_t>(Color & 0xFF), static_cast<uint8_t>((Color >> 8) & 0xFF),
                        static_cast<uint8_t>((Color >> 16) & 0xFF), 0};
  const int32_t A = ConstantAlpha;
  for (int32_t P = 0; P < Count; ++P)
    for (int32_t K = 0; K < 4; ++K) {
      uint8_t& D = Destination[P * 4 + K];
      D = Saturate((C[K] * A + D * (256 - A)) >> 8);
    }
}

namespace {
// The pixels of the 32-bit DIB selected into DC: start of row 0 and the row step.
bool DIBBitsOf(HDC DC, uint8_t*& Bits, ptrdiff_t& Stride, int32_t& Width, int32_t& Height) {
  HBITMAP Bitmap = static_cast<HBITMAP>(GetCurrentObject(DC, OBJ_BITMAP));
  DIBSECTION Info{};
  // GetObject fills a whole DIBSECTION just for DIB sections; for a device-dependent bitmap it
  // returns the smaller size of a BITMAP, which this test catches.
  if (!Bitmap || GetObject(Bitmap, sizeof(Info), &Info) != sizeof(Info) || !Info.dsBm.bmBits)
    Assert(false, "Alpha blending DC error: no bitmap available.");
  if (Info.dsBm.bmBitsPixel != 32) Assert(false, "Alpha blending error: bitmap must use 32 bpp.");
  Width = Info.dsBm.bmWidth;
  Height = Info.dsBm.bmHeight;
  Stride = Info.dsBm.bmWidthBytes;
  Bits = static_cast<uint8_t*>(Info.dsBm.bmBits);
  // Starting at the last stored row with a negative step lets callers find row Y at Bits + Y *
  // Stride for both orientations. With 10 rows of 64 bytes, Bits moves by 576 and the step becomes
  // -64.
  if (Info.dsBmih.biHeight > 0) {
    // Bottom-up rows.
    Bits += Stride * (Height - 1);
    Stride = -Stride;
  }
  return true;
}
}  // namespace

// Modes 0, 1 and 3 select constant alpha, source alpha and tint; other values scale source alpha
// by the constant. R lies in the source and Target is its top left corner in the destination. For
// a tint, R lies in the destination, Bias carries the colour, and Source and Target are not used.
void BlendBitmaps(HDC Source, HDC Destination, const TRect& R, const TPoint& Target, int32_t Mode,
                  int32_t ConstantAlpha, int32_t Bias) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  uint8_t *DBits, *SBits = nullptr;
  ptrdiff_t DStride, SStride = 0;
  int32_t DW, DH, SW = 0, SH = 0;
  DIBBitsOf(Destination, DBits, DStride, DW, DH);
  if (Mode != 3) DIBBitsOf(Source, SBits, SStride, SW, SH);
  const int32_t Width = R.right - R.left;
  for (int32_t Y = 0; Y < R.bottom - R.top; ++Y) {
    if (Mode == 3) {
      const int32_t DY = R.top + Y;
      if (DY < 0 || DY >= DH) continue;
      const int32_t X0 = std::max<int32_t>(R.left, 0), X1 = std::min<int32_t>(R.right, DW);
      if (X1 > X0) TintRow(DBits + DY * DStride + X0 * 4, X1 - X0, ConstantAlpha, static_cast<uint32_t>(Bias));
      continue;
    }
    const int32_t SY = R.top + Y, DY = Target.y + Y;
    if (SY < 0 || SY >= SH || DY < 0 || DY >= DH) continue;
    // Trims the row at the right edge of both bitmaps: a width of 100 from column 40 of a source
    // 120 wide leaves 80. A negative left edge in either bitmap draws nothing, so it has to be
    // clipped beforehand.
    int32_t Count = std::min({Width, SW - R.left, DW - Target.x});
    if (Count <= 0 || R.left < 0 || Target.x < 0) continue;
    const uint8_t* S = SBits + SY * SStride + R.left * 4;
    uint8_t* D = DBits + DY * DStride + Target.x * 4;
    switch (Mode) {
      case 0: BlendRowConstantAlpha(S, D, Count, ConstantAlpha, Bias); break;
      case 1: BlendRowSourceAlpha(S, D, Count); break;
      default: BlendRowScaledAlpha(S, D, Count, ConstantAlpha); break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Wide text.

void DrawWideText(HDC DC, const char16_t* Text, int32_t Length, TRect& Bounds, uint32_t Format, bool AdjustWidth) {
  // Draws the text, or with DT_CALCRECT measures it and changes Bounds instead. A negative Length
  // means the text ends at its terminating null.
  if (!Text) return;
  if (Length < 0) Length = static_cast<int32_t>(std::char_traits<char16_t>::length(Text));
  TEXTMETRICW TM{};
  GetTextMetricsW(DC, &TM);
  const int32_t LineHeight = TM.tmHeight;
  const bool Calc = Format & DT_CALCRECT;
  const UINT Options = (Format & DT_NOCLIP ? 0 : ETO_CLIPPED) | (Format & DT_RTLREADING ? ETO_RTLREADING : 0);
  const UINT OldAlign = GetTextAlign(DC);
  UINT Align = TA_LEFT;
  if (Format & DT_RIGHT)
    Align = TA_RIGHT;
  else if (Format & DT_CENTER)
    Align = TA_CENTER;
  SetTextAlign(DC, Align | TA_TOP);
  // ExtTextOut places text relative to the alignment set above, so x has to be the matching edge
  // or the middle: for 10 to 110, centred text is anchored at 60.
  auto AnchorX = [&](const TRect& R) {
    return (Format & DT_RIGHT) ? R.right : (Format & DT_CENTER) ? (R.left + R.right) / 2 : R.left;
  };
  int32_t Widest = 0;
  if (Format & DT_SINGLELINE) {
    SIZE S{};
    GetTextExtentPoint32W(DC, reinterpret_cast<LPCWSTR>(Text), Length, &S);
    Widest = S.cx;
    int32_t Y = Bounds.top;
    if (Format & DT_VCENTER) Y = (Bounds.top + Bounds.bottom - LineHeight) / 2;
    if (!Calc)
      ExtTextOutW(DC, AnchorX(Bounds), Y, Options, &Bounds, reinterpret_cast<LPCWSTR>(Text), Length, nullptr);
    else
      Bounds.bottom = Bounds.top + LineHeight;
  } else {
    TRect Line{Bounds.left, Bounds.top, Bounds.right, Bounds.top + LineHeight};
    int32_t Start = 0;
    int32_t I = 0;
    for (;;) {
      const bool End = I >= Length || Text[I] == 0;
      const bool Break = !End && (Text[I] == u'\r' || Text[I] == u'\n' || Text[I] == 0x2028);
      if (End || Break) {
        // Drawing ends at the first line that starts below Bounds. Measuring goes on to the end,
        // as the full height is wanted.
        if (!Calc && Line.top >= Bounds.bottom) break;
        SIZE S{};
        GetTextExtentPoint32W(DC, reinterpret_cast<LPCWSTR>(Text + Start), I - Start, &S);
        Widest = std::max<int32_t>(Widest, S.cx);
        if (!Calc)
          ExtTextOutW(DC, AnchorX(Line), Line.top, Options, &Line, reinterpret_cast<LPCWSTR>(Text + Start), I - Start,
                      nullptr);
        if (End) break;
        // CR LF counts as one break. A break at the very end still opens one more, empty line,
        // which counts towards the height.
        if (Text[I] == u'\r' && I + 1 < Length && Text[I + 1] == u'\n') ++I;
        ++I;
        Start = I;
        Line.top += LineHeight;
        Line.bottom += LineHeight;
        continue;
      }
      ++I;
    }
    // Line.bottom is the end of the last line visited: two lines of 16 pixels from top 0 give 32.
    if (Calc) Bounds.bottom = Line.bottom;
  }
  if (Calc && AdjustWidth) Bounds.right = Bounds.left + Widest;
  SetTextAlign(DC, OldAlign);
}

// Expects a string that is too wide, since at least one character is dropped even if the whole
// would fit. An EllipsisWidth of 0 asks for measuring it here. If there is no room beyond the
// ellipsis, the result is empty.
std::u16string ShortenWideString(HDC DC, const std::u16string& S, int32_t Width, int32_t EllipsisWidth,
                                 bool RightToLeft) {
  if (S.empty() || Width <= 0) return {};
  static const std::u16string Ellipsis = u"...";
  auto Extent = [DC](const char16_t* P, size_t N) {
    SIZE Sz{};
    GetTextExtentPoint32W(DC, reinterpret_cast<LPCWSTR>(P), static_cast<int>(N), &Sz);
    return Sz.cx;
  };
  if (EllipsisWidth == 0) EllipsisWidth = Extent(Ellipsis.data(), Ellipsis.size());
  if (Width <= EllipsisWidth) return {};
  const int32_t Room = Width - EllipsisWidth;
  if (!RightToLeft) {
    // The largest n < length whose first n characters fit.
    size_t L = 0, H = S.size() - 1;
    // M is rounded up so that L = M makes progress. Ten characters of 8 pixels with Room 48 try 5
    // (fits), 7 (too wide) and 6 (fits), so six remain. L = 0 leaves the bare ellipsis.
    while (L < H) {
      const size_t M = (L + H + 1) / 2;
      if (Extent(S.data(), M) <= Room)
        L = M;
      else
        H = M - 1;
    }
    return S.substr(0, L) + Ellipsis;
  }
  // The smallest start whose tail fits.
  size_t L = 1, H = S.size();
  // Here M is rounded down because H = M must shrink the range. L can reach S.size(), where the
  // tail is empty and just the ellipsis is returned.
  while (L < H) {
    const size_t M = (L + H) / 2;
    if (Extent(S.data() + M, S.size() - M) <= Room)
      H = M;
    else
      L = M + 1;
  }
  return Ellipsis + S.substr(L);
}

// ---------------------------------------------------------------------------------------
// Text builders.

void TBufferedString::Append(const std::string& S) {
  while (FBuffer.size() - FPosition <= S.size()) FBuffer.resize(FBuffer.size() + 4096);
  // The loop above grows the buffer until more than S.size() elements are free, so at least one
  // stays unused behind the text.
  std::memcpy(FBuffer.data() + FPosition, S.data(), S.size());
  FPosition += S.size();
}

void TBufferedString::AppendLineBreak() {
  if (FBuffer.size() - FPosition <= 2) FBuffer.resize(FBuffer.size() + 4096);
  FBuffer[FPosition++] = '\r';
  FBuffer[FPosition++] = '\n';
}

void TWideBufferedString::Append(const std::u16string& S) {
  while (FBuffer.size() - FPosition <= S.size()) FBuffer.resize(FBuffer.size() + 4096);
  std::memcpy(FBuffer.data() + FPosition, S.data(), S.size() * sizeof(char16_t));
  FPosition += S.size();
}

void TWideBufferedString::AppendLineBreak() {
  // The test is in bytes: with fewer than five free characters the buffer grows, so at least three
  // remain after the break.
  if ((FBuffer.size() - FPosition) * sizeof(char16_t) < 10) FBuffer.resize(FBuffer.size() + 4096);
  FBuffer[FPosition++] = u'\r';
  FBuffer[FPosition++] = u'\n';
}
