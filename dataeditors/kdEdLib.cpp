// Drawing and settings routines shared by the data editors and the tree list.
#include "dataeditors/kdEdLib.h"

#include <algorithm>
#include <cstring>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"

// Draws patterns, bitmaps, text, frames and shadows for the editors, places their popups and
// stores settings in an ini file or the registry. Most drawing routines take a plain DC and put
// back what they select or change, so calls can follow one another on the same DC. The patterned
// and transparent drawings are composed with memory DCs and raster operations. DrawPopupFrame and
// SetPopupWindowRegion share one shadow geometry and must change together. The settings wrapper
// picks its target on each call from the actual type of the object it holds.
KLV_CLASS_IMPL(TkdRegIniWrapper)

namespace {

// The program's checkerboard and shadow brushes, made on first use and deleted at exit.
struct TSharedBrushes {
  HBRUSH Checker = nullptr;
  HBRUSH Shadow = nullptr;
  TSharedBrushes() {
    // 8 x 8, one bit per pixel, rows padded to 16 bits; 0 (black) where x and y are both
    // even or both odd.
    static const uint8_t Bits[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HBITMAP Pattern = CreateBitmap(8, 8, 1, 1, Bits);
    // The brush keeps its own copy of the pattern, so the bitmap can be deleted at once.
    Checker = CreatePatternBrush(Pattern);
    DeleteObject(Pattern);
    // The system colour is read once, on first use, and the brush keeps that colour until exit.
    Shadow = CreateSolidBrush(ColorToRGB(clBtnShadow));
  }
  ~TSharedBrushes() {
    DeleteObject(Checker);
    DeleteObject(Shadow);
  }
};
TSharedBrushes& Brushes() {
  static TSharedBrushes B;
  return B;
}

int32_t Width(const TRect& R) { return R.right - R.left; }
int32_t Height(const TRect& R) { return R.bottom - R.top; }

// Colours and font of a DC for the length of a call.
class TDCState {
 public:
  TDCState(HDC DC, HFONT Font, COLORREF Bk, COLORREF Text) : FDC(DC) {
    // A null Font leaves the DC's own font in place, and the destructor then has none to put back.
    FOldFont = Font ? static_cast<HFONT>(SelectObject(DC, Font)) : nullptr;
    FOldBk = SetBkColor(DC, Bk);
    FOldText = SetTextColor(DC, Text);
    // Only saved here. DrawTextInRect changes the mode afterwards and relies on the destructor to
    // restore it.
    FOldMode = GetBkMode(DC);
  }
  ~TDCState() {
    SetBkMode(FDC, FOldMode);
    SetTextColor(FDC, FOldText);
    SetBkColor(FDC, FOldBk);
    if (FOldFont) SelectObject(FDC, FOldFont);
  }
  TDCState(const TDCState&) = delete;
  TDCState& operator=(const TDCState&) = delete;

 private:
  HDC FDC;
  HFONT FOldFont;
  COLORREF FOldBk, FOldText;
  int FOldMode;
};

void DrawFocusAround(HDC DC, TRect R) {
  // The frame lies one pixel outside the given rectangle, so it doesn't run over the text.
  InflateRect(&R, 1, 1);
  // DrawFocusRect combines its pattern with the target by XOR. Fixed black and white keep the
  // result independent of the colours the caller has set.
  const COLORREF OldBk = SetBkColor(DC, RGB(0, 0, 0));
  const COLORREF OldText = SetTextColor(DC, RGB(255, 255, 255));
  DrawFocusRect(DC, &R);
  SetTextColor(DC, OldText);
  SetBkColor(DC, OldBk);
}

bool HasLineBreak(const char* Text, int32_t Len) {
  // Searches exactly Len bytes, so the text needs no terminating zero.
  return std::memchr(Text, '\r', static_cast<size_t>(Len)) || std::memchr(Text, '\n', static_cast<size_t>(Len));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Bitmaps and patterns.

void EnsureBitmapSize(TBitmap* Bitmap, int32_t AWidth, int32_t AHeight) {
  if (!Bitmap) return;
  // Each side only grows: a 100 x 20 bitmap asked for 50 x 30 becomes 100 x 30. The size is left
  // alone when it already suffices, so a shared buffer isn't rebuilt needlessly.
  const int32_t W = std::max(Bitmap->GetWidth(), AWidth), H = std::max(Bitmap->GetHeight(), AHeight);
  if (W != Bitmap->GetWidth() || H != Bitmap->GetHeight()) Bitmap->SetSize(W, H);
}

// Both brushes belong to the shared holder and last until exit, so callers must not delete them.
HBRUSH CheckerBrush() { return Brushes().Checker; }
HBRUSH EditShadowBrush() { return Brushes().Shadow; }

void DrawCheckerPattern(HDC DC, const TRect& R, TColor Color) {
  const int32_t W = Width(R), H = Height(R);
  if (W <= 0 || H <= 0) return;
  // The pattern's cells are placed from R's top-left corner, whatever the brush origin.
  HDC Mem = CreateCompatibleDC(DC);
  HBITMAP Buf = CreateCompatibleBitmap(DC, W, H);
  HGDIOBJ OldBmp = SelectObject(Mem, Buf);
  // A one-bit pattern brush takes its colours from the DC: 0 bits use the text colour and 1 bits
  // the background colour. That is how one brush serves both passes below.
  HGDIOBJ OldBrush = SelectObject(Mem, CheckerBrush());
  // The mask: black on the black cells, white elsewhere; AND it into the target.
  SetTextColor(Mem, RGB(0, 0, 0));
  SetBkColor(Mem, RGB(255, 255, 255));
  PatBlt(Mem, 0, 0, W, H, PATCOPY);
  BitBlt(DC, R.left, R.top, W, H, Mem, 0, 0, SRCAND);
  // The colour on the black cells, black elsewhere; OR it in.
  SetTextColor(Mem, ColorToRGB(Color));
  SetBkColor(Mem, RGB(0, 0, 0));
  PatBlt(Mem, 0, 0, W, H, PATCOPY);
  // After both passes a target pixel T on a black cell is (T AND 0) OR Color, which is Color. On
  // any other cell it is (T AND white) OR 0, which is T unchanged.
  BitBlt(DC, R.left, R.top, W, H, Mem, 0, 0, SRCPAINT);
  // The shared brush and the buffer are deselected before the buffer and the DC are deleted, since
  // a selected bitmap can't be deleted.
  SelectObject(Mem, OldBrush);
  SelectObject(Mem, OldBmp);
  DeleteObject(Buf);
  DeleteDC(Mem);
}

namespace {
// Draws Bitmap at (X, Y) of the memory DC Dest (W x H visible), its transparent colour
// replaced by Brush.
void BlitReplacingTransparent(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HBRUSH Brush, TBitmap* Bitmap) {
  // The bitmap's own canvas holds its handle (a bitmap is selected into one DC at a time).
  HDC Src = Bitmap->GetCanvas()->GetHandle();
  HDC MaskDC = CreateCompatibleDC(Dest);
  HBITMAP Tmp = CreateCompatibleBitmap(Dest, W, H);
  HGDIOBJ OldMask = SelectObject(MaskDC, Bitmap->MaskHandle());
  HDC TmpDC = CreateCompatibleDC(Dest);
  HGDIOBJ OldTmp = SelectObject(TmpDC, Tmp);
  // The image is composed in a temporary bitmap, so Dest receives the finished pixels in one copy
  // and doesn't flicker.
  BitBlt(TmpDC, 0, 0, W, H, Src, 0, 0, SRCCOPY);
  // D ^ (S & (P ^ D)): the brush where the mask is white, the image elsewhere.
  HGDIOBJ OldBrush = SelectObject(TmpDC, Brush);
  // Copying the one-bit mask to a colour DC turns 1 bits into the background colour and 0 bits
  // into the text colour. White and black make it a clean selector: S all ones yields P, S zero
  // yields D.
  SetBkColor(TmpDC, RGB(255, 255, 255));
  SetTextColor(TmpDC, RGB(0, 0, 0));
  BitBlt(TmpDC, 0, 0, W, H, MaskDC, 0, 0, 0xE20746);
  SelectObject(TmpDC, OldBrush);
  BitBlt(Dest, X, Y, W, H, TmpDC, 0, 0, SRCCOPY);
  SelectObject(TmpDC, OldTmp);
  DeleteDC(TmpDC);
  DeleteObject(Tmp);
  SelectObject(MaskDC, OldMask);
  DeleteDC(MaskDC);
}
}  // namespace

void DrawTransparentBitmap(HDC DC, HBRUSH Brush, const TRect& R, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->GetEmpty()) return;
  // The image is never stretched: it starts at the top-left of R, and whatever exceeds R is cut
  // off.
  const int32_t W = std::min(Width(R), Bitmap->GetWidth()), H = std::min(Height(R), Bitmap->GetHeight());
  if (W <= 0 || H <= 0) return;
  BlitReplacingTransparent(DC, R.left, R.top, W, H, Brush, Bitmap);
}

void DrawTransparentBitmapClipped(HDC DC, HBRUSH Brush, const TRect& ClipRect, const TRect& TargetRect,
                                  TBitmap* Bitmap) {
  const int32_t CW = Width(ClipRect), CH = Height(ClipRect);
  if (CW <= 0 || CH <= 0) return;
  HDC Mem = CreateCompatibleDC(DC);
  HBITMAP Buf = CreateCompatibleBitmap(DC, CW, CH);
  HGDIOBJ Old = SelectObject(Mem, Buf);
  RECT All{0, 0, CW, CH};
  // The whole clip area is filled first, so the space around the image, or all of it when there is
  // no bitmap, shows the brush.
  FillRect(Mem, &All, Brush);
  if (Bitmap && !Bitmap->GetEmpty()) {
    const int32_t X = TargetRect.left - ClipRect.left, Y = TargetRect.top - ClipRect.top;
    // Limits the copy to the buffer's far edges. In a 50 wide clip, an image 60 wide starting at
    // 10 is copied 40 wide. A negative X widens the copy to match, and the DC cuts off the part
    // left of the buffer.
    const int32_t W = std::min(Bitmap->GetWidth(), CW - X), H = std::min(Bitmap->GetHeight(), CH - Y);
    if (W > 0 && H > 0) BlitReplacingTransparent(Mem, X, Y, W, H, Brush, Bitmap);
  }
  BitBlt(DC, ClipRect.left, ClipRect.top, CW, CH, Mem, 0, 0, SRCCOPY);
  SelectObject(Mem, Old);
  DeleteObject(Buf);
  DeleteDC(Mem);
}

COLORREF ColorToImageListColor(TColor Color) {
  // The two special values are handled before ColorToRGB because the image list has its own codes
  // for no colour and the default colour.
  if (Color == clNone) return CLR_NONE;
  if (Color == clDefault) return CLR_DEFAULT;
  return ColorToRGB(Color);
}

void DrawImageListImage(HDC DC, int32_t X, int32_t Y, int32_t Index, TCustomImageList* Images) {
  if (!Images || !Images->HandleAllocated()) return;
  // Indexed by the drawing style, so the order must follow that enumeration.
  static const UINT Styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  UINT Style = Styles[Images->GetDrawingStyle()];
  if (Images->GetImageType() == itMask) Style |= ILD_MASK;
  // Zero for width and height draws the image at its full size.
  ImageList_DrawEx(Images->GetHandle(), Index, DC, X, Y, 0, 0, ColorToImageListColor(Images->GetBkColor()),
                   ColorToImageListColor(Images->GetBlendColor()), Style);
}

// ---------------------------------------------------------------------------------------
// Text.

int32_t DrawTextInRect(HDC DC, const char* Text, int32_t Len, const TRect& FillRect, const TRect& TextRect,
                       uint16_t Flags, HBRUSH Brush, HFONT Font, COLORREF BkColor, COLORREF TextColor,
                       int32_t* TextHeight) {
  // Null text is treated as empty, and a negative length as zero. Drawing then still fills the
  // background.
  if (!Text || Len < 0) Len = 0;
  if (!Text) Text = "";
  const bool Measure = Flags & KDDT_CALCRECT;
  const bool Transparent = Flags & KDDT_TRANSPARENT;
  TDCState State(DC, Font, BkColor, TextColor);
  SIZE Extent{0, 0};
  if (Len > 0) GetTextExtentPoint32A(DC, Text, Len, &Extent);
  if (Measure) {
    if (TextHeight) *TextHeight = Extent.cy;
    // Empty text measures as 0, without the padding that other results include.
    if (Extent.cy == 0) return 0;
  }
  if (!(Flags & KDDT_KEEP_BKMODE)) SetBkMode(DC, TRANSPARENT);
  const int32_t TW = Width(TextRect), TH = Height(TextRect);
  // Judged from the text as a single line, even if it will be wrapped later.
  const bool TooWide = Extent.cx > TW;
  const uint16_t HAlign = Flags & KDDT_HALIGN_MASK;
  // Prefix characters and word wrapping always need DrawText. An ellipsis needs it only when the
  // text is too wide or has a line break, so short text keeps the fast path.
  const bool SystemPath =
      (Flags & (KDDT_PREFIX | KDDT_WORDBREAK)) ||
      ((Flags & (KDDT_END_ELLIPSIS | KDDT_PATH_ELLIPSIS | KDDT_WORDBREAK)) && (TooWide || HasLineBreak(Text, Len)));
  // The vertical padding around the text. With a fill height of 24 and a text height of 20 it is
  // 4, so text 13 high measures as 17.
  const int32_t Extra = Height(FillRect) - TH;

  if (SystemPath) {
    UINT DT = (HAlign == 1 ? DT_CENTER : HAlign == 2 ? DT_RIGHT : DT_LEFT) | DT_EXPANDTABS;
    // Text that fits in width is drawn without clipping.
    if (!TooWide) DT |= DT_NOCLIP;
    if (!(Flags & KDDT_PREFIX)) DT |= DT_NOPREFIX;
    if (Flags & KDDT_END_ELLIPSIS) DT |= DT_END_ELLIPSIS;
    if (Flags & KDDT_PATH_ELLIPSIS) DT |= DT_PATH_ELLIPSIS;
    const bool Single = !(Flags & KDDT_WORDBREAK);
    if (Single)
      DT |= DT_SINGLELINE | ((Flags & KDDT_VCENTER) ? DT_VCENTER : (Flags & KDDT_BOTTOM) ? DT_BOTTOM : DT_TOP);
    else
      DT |= DT_WORDBREAK;
    if (Measure) {
      RECT R = TextRect;
      // Vertical alignment is taken out because only the height is wanted here, and the rectangle
      // is a copy since DT_CALCRECT changes it.
      DrawTextA(DC, Text, Len, &R, (DT & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
      return Height(R) + Extra;
    }
    // The leading :: is needed because the FillRect parameter hides the system function.
    if (!Transparent) ::FillRect(DC, &FillRect, Brush);
    RECT R = TextRect;
    DrawTextA(DC, Text, Len, &R, DT);
    if (Flags & KDDT_FOCUSRECT) {
      if (!(Flags & KDDT_FOCUS_TEXTONLY)) {
        DrawFocusAround(DC, TextRect);
      } else if (Len > 0) {
        RECT C = TextRect;
        DrawTextA(DC, Text, Len, &C, (DT & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
        // Held to the text rectangle, so the focus frame doesn't follow text that is cut off.
        const int32_t CW = std::min<int32_t>(Width(C), TW), CH = std::min<int32_t>(Height(C), TH);
        TRect F;
        F.left = HAlign == 1 ? TextRect.left + (TW - CW) / 2 : HAlign == 2 ? TextRect.right - CW : TextRect.left;
        F.right = F.left + CW;
        if (Single && (Flags & KDDT_BOTTOM)) {
          F.bottom = TextRect.bottom;
        } else if (Single && (Flags & KDDT_VCENTER)) {
          // Matches the centring of the text: with TH 20 and CH 13 the frame runs from 3 to 16
          // below the top.
          F.bottom = TextRect.top + (TH - CH) / 2 + CH;
        } else {
          F.bottom = TextRect.top + CH;
        }
        F.top = F.bottom - CH;
        DrawFocusAround(DC, F);
      }
    }
    return 0;
  }

  // Fast path: one line placed by hand.
  int32_t X = TextRect.left;
  // Text that is too wide ignores its alignment and starts at the left, so its beginning stays
  // readable.
  if (!TooWide) {
    if (HAlign == 1)
      X += (TW - Extent.cx) / 2;
    else if (HAlign == 2)
      X = TextRect.right - Extent.cx;
  }
  int32_t Y = TextRect.top;
  if (Flags & KDDT_VCENTER)
    Y += (TH - Extent.cy) / 2;
  else if (Flags & KDDT_BOTTOM)
    Y = TextRect.bottom - Extent.cy;
  if (Measure) return Extent.cy + Extra;
  RECT Clip = FillRect;
  if (TooWide) {
    // The clip below ends at the text's right edge, and the opaque fill ends with it. The
    // remaining strip is filled here: with a fill to 100 and text to 96, that is 96 to 100.
    if (!Transparent && FillRect.right > TextRect.right) {
      RECT Right{TextRect.right, FillRect.top, FillRect.right, FillRect.bottom};
      ::FillRect(DC, &Right, Brush);
    }
    Clip.right = std::min<LONG>(Clip.right, TextRect.right);
  }
  // ETO_OPAQUE paints the background with BkColor, not with Brush, so the two should agree where
  // both are used.
  ExtTextOutA(DC, X, Y, ETO_CLIPPED | (Transparent ? 0u : ETO_OPAQUE), &Clip, Text, static_cast<UINT>(Len), nullptr);
  if (Flags & KDDT_FOCUSRECT) {
    if (!(Flags & KDDT_FOCUS_TEXTONLY)) {
      DrawFocusAround(DC, TextRect);
    } else if (Len > 0) {
      TRect F{X, Y, std::min<int32_t>(X + Extent.cx, TextRect.right), Y + Extent.cy};
      DrawFocusAround(DC, F);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Frames, shadows and popup windows.

void DrawEditShadow(HDC DC, const TRect& ShadowRect, int32_t ShadowSize, HBRUSH Brush) {
  if (ShadowSize <= 0) return;
  // Only the bottom and right strips are filled, since the popup covers the rest of the shadow.
  // They overlap in the corner, which is harmless with a solid brush.
  RECT Bottom{ShadowRect.left, ShadowRect.bottom - ShadowSize, ShadowRect.right, ShadowRect.bottom};
  RECT Right{ShadowRect.right - ShadowSize, ShadowRect.top, ShadowRect.right, ShadowRect.bottom};
  ::FillRect(DC, &Bottom, Brush);
  ::FillRect(DC, &Right, Brush);
}

void DrawPopupFrame(HDC DC, TRect& R, TkdPopupBorder Border, bool BothScrollBars, bool Shadow, int32_t ShadowSize) {
  TRect ShadowRect{0, 0, 0, 0};
  if (Shadow) {
    // R shrinks to the popup body and the shadow is the same rectangle moved down and right. For
    // 120 x 80 and a size of 2, the body is (0, 0, 118, 78) and the shadow (2, 2, 120, 80).
    R.right -= ShadowSize;
    R.bottom -= ShadowSize;
    ShadowRect = R;
    OffsetRect(&ShadowRect, ShadowSize, ShadowSize);
  }
  switch (Border) {
    case pbSingle: DrawEdge(DC, &R, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST | BF_FLAT | BF_MONO); break;
    case pbFrame3D:
      // BF_ADJUST moves R inwards after each edge, so the three edges nest. On return R is the
      // area inside the border, which the caller gets back by reference.
      DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_ADJUST);
      DrawEdge(DC, &R, BDR_SUNKENINNER, BF_RECT | BF_ADJUST | BF_FLAT);
      DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      break;
    case pbFlat: DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_ADJUST); break;
    case pbDefault: break;
  }
  if (Shadow) DrawEditShadow(DC, ShadowRect, ShadowSize, EditShadowBrush());
  // When both scroll bars are present, neither covers the square where they meet, so it is painted
  // here.
  if (BothScrollBars) {
    RECT Box{R.right - GetSystemMetrics(SM_CXVSCROLL), R.bottom - GetSystemMetrics(SM_CYHSCROLL), R.right, R.bottom};
    ::FillRect(DC, &Box, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void DrawPopupWindowFrame(HWND Wnd, TkdPopupBorder Border, bool BothScrollBars, bool Shadow, int32_t ShadowSize) {
  RECT W;
  if (!GetWindowRect(Wnd, &W)) return;
  // A window DC has its origin at the window's corner, so the screen rectangle is reduced to its
  // size.
  TRect R{0, 0, W.right - W.left, W.bottom - W.top};
  HDC DC = GetWindowDC(Wnd);
  if (!DC) return;
  DrawPopupFrame(DC, R, Border, BothScrollBars, Shadow, ShadowSize);
  ReleaseDC(Wnd, DC);
}

void SetPopupWindowRegion(HWND Wnd, bool Shadow, int32_t ShadowSize) {
  if (!Shadow) {
    // A null region gives the window back its full rectangle, removing a shape set earlier.
    SetWindowRgn(Wnd, nullptr, TRUE);
    return;
  }
  RECT W;
  if (!GetWindowRect(Wnd, &W)) return;
  const int32_t Wd = W.right - W.left - ShadowSize, Ht = W.bottom - W.top - ShadowSize;
  HRGN Rgn = CreateRectRgn(0, 0, Wd, Ht);
  HRGN Moved = CreateRectRgn(ShadowSize, ShadowSize, ShadowSize + Wd, ShadowSize + Ht);
  // The union leaves out the top-right and bottom-left corners, which neither body nor shadow
  // covers, so what lies behind shows through. Only Moved is deleted here.
  CombineRgn(Rgn, Rgn, Moved, RGN_OR);
  DeleteObject(Moved);
  SetWindowRgn(Wnd, Rgn, TRUE);  // the window owns the region now
}

// ---------------------------------------------------------------------------------------
// Placement.

TRect GetMonitorWorkArea(const TPoint& P) {
  MONITORINFO Info{};
  // GetMonitorInfo fails unless the size is filled in.
  Info.cbSize = sizeof(Info);
  if (HMONITOR M = MonitorFromPoint(POINT{P.x, P.y}, MONITOR_DEFAULTTONEAREST); M && GetMonitorInfo(M, &Info))
    return Info.rcWork;
  // Falls back to the primary monitor's work area when the monitor can't be queried.
  RECT R{0, 0, 0, 0};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  return R;
}

void ClampPopupToWorkArea(TPoint& P, int32_t PopupWidth, int32_t PopupHeight, int32_t AnchorHeight) {
  // The monitor is chosen from the point as passed in, before any shift could move it to a
  // neighbouring one.
  const TRect W = GetMonitorWorkArea(P);
  // Right edge first, then the left edge, so that a popup wider than the work area
  // keeps its left edge (where its text starts) on it.
  P.x = std::min(P.x, W.right - PopupWidth);
  // With a work area from 0 to 1000 and a popup 1200 wide at 50, the line above gives -200 and
  // this one brings it back to 0.
  P.x = std::max(P.x, W.left);
  if (P.y + PopupHeight > W.bottom && W.bottom - P.y - AnchorHeight < P.y - W.top) P.y -= PopupHeight + AnchorHeight;
}

// ---------------------------------------------------------------------------------------
// TkdRegIniWrapper

int32_t TkdRegIniWrapper::ReadInteger(const std::string& Section, const std::string& Name, int32_t Default) {
  // A null object or one of another type fails both casts, so the caller gets Default.
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject)) return Ini->ReadInteger(Section, Name, Default);
  if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject)) return Reg->ReadInteger(Section, Name, Default);
  return Default;
}

void TkdRegIniWrapper::WriteInteger(const std::string& Section, const std::string& Name, int32_t Value) {
  // With neither kind of object the value is dropped without an error. WriteBool behaves the same
  // way.
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject))
    Ini->WriteInteger(Section, Name, Value);
  else if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject))
    Reg->WriteInteger(Section, Name, Value);
}

bool TkdRegIniWrapper::ReadBool(const std::string& Section, const std::string& Name, bool Default) {
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject)) return Ini->ReadBool(Section, Name, Default);
  if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject)) return Reg->ReadBool(Section, Name, Default);
  return Default;
}

void TkdRegIniWrapper::WriteBool(const std::string& Section, const std::string& Name, bool Value) {
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject))
    Ini->WriteBool(Section, Name, Value);
  else if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject))
    Reg->WriteBool(Section, Name, Value);
}

void TkdRegIniWrapper::ReadSections(TStrings* Strings) {
  // Strings is left as it came when the object is of neither kind, so a caller that reuses a list
  // shouldn't take its contents as a fresh result.
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject))
    Ini->ReadSections(Strings);
  else if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject))
    Reg->ReadSections(Strings);
}

void TkdRegIniWrapper::EraseSection(const std::string& Section) {
  if (auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject))
    Ini->EraseSection(Section);
  else if (auto* Reg = dynamic_cast<TRegIniFile*>(FIniObject))
    Reg->EraseSection(Section);
}

void TkdRegIniWrapper::EraseSectionsWithPrefix(const std::string& Prefix) {
  auto* Ini = dynamic_cast<TCustomIniFile*>(FIniObject);
  if (!Ini) return;  // the registry is left as it is
  TStringList Sections;
  // The names are collected before anything is erased, so erasing can't disturb the loop.
  Ini->ReadSections(&Sections);
  for (int32_t I = 0; I < Sections.GetCount(); ++I) {
    const std::string Name = Sections.Get(I);
    // The comparison is case-sensitive. "Grid" matches "Grid" and "Grid1" but not "MyGrid", and an
    // empty prefix matches every section.
    if (Name.compare(0, Prefix.size(), Prefix) == 0) Ini->EraseSection(Name);
  }
}
