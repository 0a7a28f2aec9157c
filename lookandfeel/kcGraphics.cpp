// Canvas wrapper, regions and light colours.
#include "lookandfeel/kcGraphics.h"

#include <algorithm>
#include <cstring>

#include "platform/win32_gdi.h"
#include "platform/win32_user.h"

// Draws frames, fills, tiles, text and clip changes through a canvas the wrapper does not own, and
// mixes the light colours of hot and pressed buttons. Two routes run side by side: some methods
// work through the canvas's brush and leave its colour changed, while the Solid methods set
// colours on the device context and leave the canvas's brush and pen objects alone. Rects are
// half-open, so right and bottom lie outside the painted area. A region owns its handle, and
// nearest-colour matching runs on one shared screen canvas.
KLV_CLASS_IMPL(TkcRegion)
KLV_CLASS_IMPL(TkcCanvas)
KLV_CLASS_IMPL(TkcScreenCanvas)

uint32_t BordersToMask(TkcBorders Borders) {
  uint32_t M = 0;
  // The loop needs the four enumerators to stay consecutive from bLeft to bBottom, since the
  // enumerator itself is the bit number. Left and right together give 1 + 4 = 5.
  for (int B = bLeft; B <= bBottom; ++B)
    if (Borders.Contains(static_cast<TkcBorder>(B))) M |= 1u << B;
  return M;
}

// Bits above the fourth are ignored. A mask of 10 is 2 + 8 and gives top and bottom.
TkcBorders BordersFromMask(uint32_t Mask) {
  TkcBorders S;
  for (int B = bLeft; B <= bBottom; ++B)
    if (Mask & (1u << B)) S.Include(static_cast<TkcBorder>(B));
  return S;
}

// Left and top alignment have no line here because DT_LEFT and DT_TOP are zero.
UINT TextFlagsToSystemFlags(uint32_t Flags) {
  UINT R = DT_NOPREFIX;
  if (Flags & kcAlignRight) R |= DT_RIGHT;
  if (Flags & kcAlignHorzCenter) R |= DT_CENTER;
  if (Flags & kcAlignBottom) R |= DT_BOTTOM;
  if (Flags & kcAlignVertCenter) R |= DT_VCENTER;
  if (Flags & kcSingleLine) R |= DT_SINGLELINE;
  if (Flags & kcDontClip) R |= DT_NOCLIP;
  if (Flags & kcExpandTabs) R |= DT_EXPANDTABS;
  // Prefix handling is off from the start, so this flag has to take a bit away where the others
  // add one.
  if (Flags & kcShowPrefix) R &= ~DT_NOPREFIX;
  // DT_EDITCONTROL makes the wrapping follow a multi-line edit box, which also leaves out a last
  // line that is only partly visible.
  if (Flags & kcWordBreak) R |= DT_WORDBREAK | DT_EDITCONTROL;
  if (Flags & kcShowEndEllipsis) R |= DT_END_ELLIPSIS;
  if (Flags & kcCalcRect) R |= DT_CALCRECT;
  if (Flags & kcShowPathEllipsis) R |= DT_PATH_ELLIPSIS;
  return R;
}

// ColorToRGB comes first because GetNearestColor takes a real RGB value, not a symbolic system
// colour.
TColor NearestScreenColor(TColor Color) {
  return static_cast<TColor>(GetNearestColor(ScreenCanvas()->GetHandle(), ColorToRGB(Color)));
}

// With a channel of 240 in the face, 0 in the highlight and 255 in the window, the percentages 14,
// 44 and 40 give (3360 + 0 + 10200) / 100 = 135.
TColor SystemLightColor(int32_t FacePercent, int32_t HighlightPercent, int32_t WindowPercent) {
  const COLORREF Face = ColorToRGB(clBtnFace), High = ColorToRGB(clHighlight), Win = ColorToRGB(clWindow);
  if (Face == 0 || Face == 0xFFFFFF) return static_cast<TColor>(High);
  COLORREF R = 0;
  // Shifts 0, 8 and 16 reach red, green and blue in a COLORREF.
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    auto Ch = [&](COLORREF C) { return static_cast<int32_t>((C >> Shift) & 0xFF); };
    const int32_t V = (Ch(Face) * FacePercent + Ch(High) * HighlightPercent + Ch(Win) * WindowPercent) / 100;
    // A negative percentage can push V below 0, and large ones can push it above 255. Clamping
    // before the shift keeps one channel from spilling into the next.
    R |= static_cast<COLORREF>(std::clamp(V, 0, 255)) << Shift;
  }
  return static_cast<TColor>(R);
}

TColor PressedLightColor() { return NearestScreenColor(SystemLightColor(14, 44, 40)); }
TColor HotLightColor() { return NearestScreenColor(SystemLightColor(-2, 30, 72)); }

// ---------------------------------------------------------------------------------------
TkcRegion* TkcRegion::CreateRect(const TRect& R) { return CreateBounds(R.left, R.top, R.right, R.bottom); }
// The result is a new object that the caller has to free.
TkcRegion* TkcRegion::CreateBounds(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return new TkcRegion(CreateRectRgn(Left, Top, Right, Bottom));
}

// Clearing the field makes a second call harmless; the destructor calls this too. A region without
// a handle counts as empty and is given a new handle by Combine.
void TkcRegion::DestroyHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

// The result replaces this region. For roSubtract the order matters: Other is taken away from this
// region, not the reverse.
void TkcRegion::Combine(TkcRegion* Other, TkcRegionOperation Operation, bool AFreeOther) {
  // Taken over before any work, so that Other is freed on leaving, after CombineRgn has read its
  // handle.
  std::unique_ptr<TkcRegion> Owned(AFreeOther ? Other : nullptr);
  if (!Other) return;
  // CombineRgn writes into a region that must already exist.
  if (!FHandle) FHandle = CreateRectRgn(0, 0, 0, 0);
  // Indexed by the operation, so the entries must keep the order of TkcRegionOperation.
  static const int Modes[] = {RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND};
  // RGN_COPY copies its first source, which is why roSet passes Other there.
  CombineRgn(FHandle, Operation == roSet ? Other->FHandle : FHandle, Other->FHandle, Modes[Operation]);
}

void TkcRegion::Offset(int32_t DX, int32_t DY) {
  if (FHandle) OffsetRgn(FHandle, DX, DY);
}

bool TkcRegion::IsEmpty() const {
  RECT R;
  return !FHandle || GetRgnBox(FHandle, &R) == NULLREGION;
}

// ---------------------------------------------------------------------------------------
TPoint TkcCanvas::GetWindowOrg() const {
  TPoint P{0, 0};
  GetWindowOrgEx(GetHandle(), &P);
  return P;
}

// Writes only on a change, so repeated fills in one colour leave the brush alone.
void TkcCanvas::SetBrushColor(TColor Value) {
  if (GetBrush()->GetColor() != Value) GetBrush()->SetColor(Value);
}

// clDefault means the brush as it stands. Another colour stays in the brush after the call, unlike
// with FillSolid.
void TkcCanvas::FillRect(const TRect& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (Color != clDefault) SetBrushColor(Color);
  FCanvas->FillRect(R);
}

// Later strips win the corners: right covers the end of top, and bottom covers both lower corners.
// The strips go through FillSolid, so a side coloured clNone is left unpainted.
void TkcCanvas::DrawComplexFrame(const TRect& R, TColor ATopLeft, TColor ABottomRight, TkcBorders Borders,
                                 int32_t AWidth) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (Borders.Contains(bLeft)) FillSolid(Rect(R.left, R.top, R.left + AWidth, R.bottom), ATopLeft);
  if (Borders.Contains(bTop)) FillSolid(Rect(R.left, R.top, R.right, R.top + AWidth), ATopLeft);
  if (Borders.Contains(bRight)) FillSolid(Rect(R.right - AWidth, R.top, R.right, R.bottom), ABottomRight);
  if (Borders.Contains(bBottom)) FillSolid(Rect(R.left, R.bottom - AWidth, R.right, R.bottom), ABottomRight);
}

// Draws one ring of a two-ring edge. For the whole edge, call it with Outer on the full rect and
// again without Outer on the rect shrunk by one.
void TkcCanvas::DrawFrame3D(const TRect& R, bool Sunken, bool Outer, TkcBorders Borders) {
  TColor TL, BR;
  if (Sunken) {
    TL = Outer ? clBtnShadow : cl3DDkShadow;
    BR = Outer ? clBtnHighlight : cl3DLight;
  } else {
    TL = Outer ? cl3DLight : clBtnHighlight;
    BR = Outer ? cl3DDkShadow : clBtnShadow;
  }
  DrawComplexFrame(R, TL, BR, Borders, 1);
}

// The brush stays white and the font black after the call, so a caller that needs its own colours
// must set them again.
void TkcCanvas::DrawFocusRect(const TRect& R) {
  SetBrushColor(clWhite);
  GetFont()->SetColor(clBlack);
  FCanvas->DrawFocusRect(R);
}

void TkcCanvas::DrawCaptionText(std::string_view Text, TRect R, bool Enabled, uint32_t Flags) {
  DrawCaptionText(Text, R, Enabled, Flags, GetFont()->GetColor());
}

// Works in two ways: DrawTextA lays out text that wraps or needs prefixes or ellipses, while a
// plain single line is placed by hand and written with ExtTextOutA. Both go through Out, so
// disabled text gets its two copies either way.
void TkcCanvas::DrawCaptionText(std::string_view Text, TRect R, bool Enabled, uint32_t Flags, TColor TextColor) {
  if (Text.empty() || R.right <= R.left || R.bottom <= R.top) return;
  const bool Formatted = !(Flags & kcSingleLine) || (Flags & (kcShowPrefix | kcShowEndEllipsis | kcShowPathEllipsis));
  const TSize Size = TextExtent(Text);  // also selects the canvas's font
  // Text that fits needs no clipping, and without it the shifted highlight of disabled text is not
  // cut at the edge.
  if (Size.cx <= RectWidth(R) && Size.cy <= RectHeight(R)) Flags |= kcDontClip;
  // Keeps one pixel free at the right or bottom for the highlight copy of disabled text.
  const int32_t Dis = Enabled ? 0 : 1;
  HDC DC = GetHandle();
  const std::string S(Text);
  const int Len = static_cast<int>(S.size());
  UINT SysFlags = 0;
  TPoint Origin{R.left, R.top};
  if (Formatted) {
    // DrawTextA honours bottom and centre alignment for single lines only, so wrapped text is
    // measured first and R.top is moved. In a rect from 0 to 40, text 26 high starts at 7 when
    // centred and at 14 when at the bottom and enabled.
    if (!(Flags & kcSingleLine) && (Flags & (kcAlignBottom | kcAlignVertCenter))) {
      TRect M = Rect(R.left, R.top, R.right - Dis, R.bottom);
      ::DrawTextA(DC, S.c_str(), Len, &M,
                  TextFlagsToSystemFlags((Flags & ~(kcAlignBottom | kcAlignVertCenter)) | kcCalcRect));
      const int32_t H = RectHeight(M);
      if (Flags & kcAlignBottom)
        R.top = R.bottom - H - Dis;
      else
        R.top = (R.top + R.bottom - H) / 2;
      // R.top now carries the alignment, so the flags must not apply it again.
      Flags &= ~(kcAlignBottom | kcAlignVertCenter);
    }
    SysFlags = TextFlagsToSystemFlags(Flags);
  } else {
    if (Flags & kcAlignRight)
      Origin.x = R.right - Size.cx - Dis;
    else if (Flags & kcAlignHorzCenter)
      Origin.x = (R.left + R.right - Size.cx) / 2;
    if (Flags & kcAlignBottom)
      Origin.y = R.bottom - Size.cy - Dis;
    else if (Flags & kcAlignVertCenter)
      Origin.y = (R.top + R.bottom - Size.cy) / 2;
  }
  // The text goes straight to the device context in a colour of its own, so the canvas's
  // brush and font (and their handles) stay as they were.
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF OldColor = GetTextColor(DC);
  // Both output calls take their position as the top left corner of the text, which holds only
  // under this alignment.
  const UINT OldAlign = SetTextAlign(DC, TA_LEFT | TA_TOP);
  auto Out = [&](TRect Box, TPoint At, TColor C) {
    SetTextColor(DC, ColorToRGB(C));
    if (Formatted)
      ::DrawTextA(DC, S.c_str(), Len, &Box, SysFlags);
    else
      ::ExtTextOutA(DC, At.x, At.y, (Flags & kcDontClip) ? 0 : ETO_CLIPPED, &Box, S.c_str(), static_cast<UINT>(Len),
                    nullptr);
  };
  if (!Enabled) {
    // The highlight goes first, one pixel right and down, so that the shadow copy lies on top and
    // the text looks engraved.
    Out(Rect(R.left + 1, R.top + 1, R.right + 1, R.bottom + 1), TPoint{Origin.x + 1, Origin.y + 1}, clBtnHighlight);
    Out(R, Origin, clBtnShadow);
  } else {
    Out(R, Origin, TextColor);
  }
  SetTextAlign(DC, OldAlign);
  SetTextColor(DC, OldColor);
  SetBkMode(DC, OldMode);
}

// Tiles sit on a grid that starts at the canvas origin, not at R, so neighbouring fills join
// without a visible seam.
void TkcCanvas::FillRectOrTile(const TRect& R, TBitmap* ABitmap) {
  if (R.bottom < R.top || R.right < R.left) return;
  // Without a usable bitmap the canvas's current brush fills R. The test must come before the size
  // is used, as W and H are divisors below.
  if (!ABitmap || ABitmap->GetEmpty()) {
    FCanvas->FillRect(R);
    return;
  }
  const int32_t W = ABitmap->GetWidth(), H = ABitmap->GetHeight();
  // Plain division rounds towards zero and would put -1 in cell 0. With B = 8, this gives -1 for
  // -1 and -8, and -2 for -9.
  auto FloorDiv = [](int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
  // The last pixel is right - 1. From 1 to 11 with tiles 4 wide, the columns run from 0 to 2.
  const int32_t C0 = FloorDiv(R.left, W), C1 = FloorDiv(R.right - 1, W);
  const int32_t R0 = FloorDiv(R.top, H), R1 = FloorDiv(R.bottom - 1, H);
  for (int32_t Row = R0; Row <= R1; ++Row)
    for (int32_t Col = C0; Col <= C1; ++Col) {
      TRect Cell = Rect(Col * W, Row * H, Col * W + W, Row * H + H), Part;
      // A rect of zero width or height passes the check at the top and is dropped here.
      if (!IntersectRect(&Part, &Cell, &R)) continue;
      // The source offset is the distance into the cell, so a tile cut at its left or top starts
      // at the matching pixel.
      BitBlt(GetHandle(), Part.left, Part.top, RectWidth(Part), RectHeight(Part), ABitmap->GetCanvas()->GetHandle(),
             Part.left - Cell.left, Part.top - Cell.top, SRCCOPY);
    }
}

// The brush version of an edge frame: one colour for the chosen sides, and that colour stays in
// the brush.
void TkcCanvas::FillBorderEdges(const TRect& R, TColor Color, TkcBorders Borders, int32_t AWidth) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (Color != clDefault) SetBrushColor(Color);
  if (Borders.Contains(bLeft)) FCanvas->FillRect(Rect(R.left, R.top, R.left + AWidth, R.bottom));
  if (Borders.Contains(bRight)) FCanvas->FillRect(Rect(R.right - AWidth, R.top, R.right, R.bottom));
  if (Borders.Contains(bTop)) FCanvas->FillRect(Rect(R.left, R.top, R.right, R.top + AWidth));
  if (Borders.Contains(bBottom)) FCanvas->FillRect(Rect(R.left, R.bottom - AWidth, R.right, R.bottom));
}

// Inverting the same rect twice brings the old pixels back.
void TkcCanvas::InvertRect(const TRect& R) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  // The rect copied onto itself with destination inversion.
  PatBlt(GetHandle(), R.left, R.top, RectWidth(R), RectHeight(R), DSTINVERT);
}

void TkcCanvas::AssignFont(TFont* AFont) {
  if (!AFont) return;
  TFont* F = GetFont();
  const LOGFONTA A = F->GetLogFont(), B = AFont->GetLogFont();
  // The comparison covers the raw bytes of the LOGFONTA, including those behind the face name's
  // terminator. A difference there merely costs an extra Assign.
  if (std::memcmp(&A, &B, sizeof(A)) != 0 || F->GetColor() != AFont->GetColor()) F->Assign(AFont);
}

// Replaces R with the rect the text takes up, aligned inside the rect given. Text 40 wide in a
// width of 100 moves right by 30 when centred and by 60 when right-aligned.
void TkcCanvas::CalcTextRect(std::string_view Text, TRect& R, uint32_t Flags) {
  const TRect Given = R;
  TRect M = R;
  std::string S(Text);
  ::DrawTextA(GetHandle(), S.c_str(), static_cast<int>(S.size()), &M,
              TextFlagsToSystemFlags((Flags & ~kcAlignVertCenter) | kcCalcRect));
  int32_t DX = 0, DY = 0;
  if (Flags & kcAlignHorzCenter)
    DX = (RectWidth(Given) - RectWidth(M)) / 2;
  else if (Flags & kcAlignRight)
    DX = RectWidth(Given) - RectWidth(M);
  if (Flags & kcAlignVertCenter)
    DY = (RectHeight(Given) - RectHeight(M)) / 2;
  else if (Flags & kcAlignBottom)
    DY = RectHeight(Given) - RectHeight(M);
  // Subtracting M's own corner discards any shift made while measuring, so DX and DY count from
  // the corner of the given rect.
  OffsetRect(&M, Given.left - M.left + DX, Given.top - M.top + DY);
  R = M;
}

void TkcCanvas::ExcludeClip(const TRect& R) { ExcludeClipRect(GetHandle(), R.left, R.top, R.right, R.bottom); }
void TkcCanvas::IntersectClip(const TRect& R) { IntersectClipRect(GetHandle(), R.left, R.top, R.right, R.bottom); }

TkcRegion* TkcCanvas::GetClipRegion() {
  auto* Result = TkcRegion::CreateEmpty();
  // GetClipRgn returns 1 only when a clip is set, and it copies into a region that must already
  // exist. In the other cases the huge rectangle stands for an unlimited clip, so SetClipRegion
  // can combine with it as usual.
  if (GetClipRgn(GetHandle(), Result->GetHandle()) != 1) {
    delete Result;
    Result = TkcRegion::CreateBounds(0, 0, 107374182, 107374182);
  }
  return Result;
}

void TkcCanvas::SetClipRegion(TkcRegion* Region, TkcRegionOperation Operation, bool AFreeRegion) {
  std::unique_ptr<TkcRegion> Owned(AFreeRegion ? Region : nullptr);
  if (!Region) return;
  // The region is selected as it is, with no shift by the window origin.
  if (Operation == roSet) {
    SelectClipRgn(GetHandle(), Region->GetHandle());
    return;
  }
  const TPoint Org = GetWindowOrg();
  // Clip regions are kept in device units, so the window origin is taken off first. This moves the
  // passed region itself, which a caller that keeps it will notice.
  Region->Offset(-Org.x, -Org.y);
  std::unique_ptr<TkcRegion> Clip(GetClipRegion());
  // Owned already frees Region where asked, so Combine must not free it too. SelectClipRgn works
  // with a copy, so both regions may go afterwards.
  Clip->Combine(Region, Operation, false);
  SelectClipRgn(GetHandle(), Clip->GetHandle());
}

// clNone draws nothing, which lets callers skip a part by its colour. The stock brush needs no
// deleting.
void TkcCanvas::FillSolid(const TRect& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top || Color == clNone) return;
  HDC DC = GetHandle();
  SetDCBrushColor(DC, ColorToRGB(Color));
  ::FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void TkcCanvas::FrameSolid(const TRect& R, TColor TopLeft, TColor BottomRight) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  // The top row and left column stop one pixel short, so the top right and bottom left corners
  // take the second colour.
  FillSolid(Rect(R.left, R.top, R.right - 1, R.top + 1), TopLeft);
  FillSolid(Rect(R.left, R.top, R.left + 1, R.bottom - 1), TopLeft);
  FillSolid(Rect(R.right - 1, R.top, R.right, R.bottom), BottomRight);
  FillSolid(Rect(R.left, R.bottom - 1, R.right, R.bottom), BottomRight);
}

namespace {
// Selects the context's own pen and brush in a colour for one drawing call.
struct TSolidScope {
  HDC DC;
  HGDIOBJ OldPen, OldBrush;
  TSolidScope(HDC ADC, TColor Color, bool Fill) : DC(ADC) {
    const COLORREF C = ColorToRGB(Color);
    SetDCPenColor(DC, C);
    OldPen = SelectObject(DC, GetStockObject(DC_PEN));
    if (Fill) SetDCBrushColor(DC, C);
    // The null brush leaves the inside of a shape unpainted.
    OldBrush = SelectObject(DC, GetStockObject(Fill ? DC_BRUSH : NULL_BRUSH));
  }
  ~TSolidScope() {
    // The old objects must go back, or later drawing on this context would still use the stock pen
    // and brush.
    SelectObject(DC, OldPen);
    SelectObject(DC, OldBrush);
  }
};
}  // namespace

// LineTo leaves out the end point, so a caller that wants the last pixel passes one step more.
void TkcCanvas::LineSolid(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color) {
  TSolidScope S(GetHandle(), Color, false);
  MoveToEx(S.DC, X1, Y1, nullptr);
  ::LineTo(S.DC, X2, Y2);
}

void TkcCanvas::PolylineSolid(const TPoint* Points, int32_t Count, TColor Color) {
  if (Count < 2) return;
  TSolidScope S(GetHandle(), Color, false);
  ::Polyline(S.DC, Points, Count);
}

// Outline and inside share the colour, and GDI joins the last point to the first.
void TkcCanvas::PolygonSolid(const TPoint* Points, int32_t Count, TColor Color) {
  if (Count < 2) return;
  TSolidScope S(GetHandle(), Color, true);
  ::Polygon(S.DC, Points, Count);
}

// The number returned is what RestoreState expects. Going back to it also drops states saved after
// it.
int32_t TkcCanvas::SaveState() { return SaveDC(GetHandle()); }
void TkcCanvas::RestoreState(int32_t Saved) { RestoreDC(GetHandle(), Saved); }

// ---------------------------------------------------------------------------------------
namespace {
class TScreenDCCanvas : public TCanvas {
 public:
  ~TScreenDCCanvas() override { Release(); }
  void Release() {
    if (FDC) {
      // The canvas lets go of the handle before the context is released, so it does not hold a
      // dead one.
      SetHandle(nullptr);
      ReleaseDC(nullptr, FDC);
      FDC = nullptr;
    }
  }

 protected:
  void CreateHandle() override {
    FDC = GetDC(nullptr);
    SetHandle(FDC);
  }

 private:
  HDC FDC = nullptr;
};
}  // namespace

// The base is built before FScreen exists, so it starts with null and FCanvas is set in the body.
// FScreen owns the canvas and FCanvas only points to it.
TkcScreenCanvas::TkcScreenCanvas() : TkcCanvas(nullptr), FScreen(std::make_unique<TScreenDCCanvas>()) {
  FCanvas = FScreen.get();
}
TkcScreenCanvas::~TkcScreenCanvas() = default;

TkcScreenCanvas* ScreenCanvas() {
  // Kept to the end of the program: its context serves every nearest-colour question.
  static TkcScreenCanvas* S = new TkcScreenCanvas();
  return S;
}
