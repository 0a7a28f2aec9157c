// The drop-down editor base: buttons in the frame, the popup's opening and closing, key
// routing while it is open, and its placement below (or above) the editor.
#include <algorithm>

#include "dataeditors/kdCntner.h"
#include "dataeditors/kdEditor.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"

// Places buttons inside an editor's frame, paints them, and opens, positions and closes the popup
// they belong to. CreateViewData gathers the style and button state, CalcLayout cuts the buttons
// out of the text area, and DrawBorder and ButtonAt both use ButtonRects, so what is painted and
// what is hit agree. A hit test sets FHotButton, a press goes to PressButton, and the opening is
// posted as KDM_DROPDOWN; -1 in FHotButton or FPressedButton means no button. While the popup is
// open, WndProc shares the keys between editor and list. FLosingFocus keeps a closing popup from
// pulling the focus back.
KLV_CLASS_IMPL(TkdDropDownEditViewData)
KLV_CLASS_IMPL(TkdInplaceDropDownEdit)

namespace {

int32_t Wd(const TRect& R) { return R.right - R.left; }
int32_t Ht(const TRect& R) { return R.bottom - R.top; }

// A filled triangle of base Base (odd) centred in R, pointing down (or up).
void DrawArrow(HDC DC, const TRect& R, int32_t Base, bool Up, COLORREF Color) {
  if (Base <= 0) return;
  // For an odd base each row is two pixels narrower than the one before, down to a single pixel:
  // base 7 gives four rows of 7, 5, 3 and 1.
  const int32_t H = Base / 2 + 1;
  const int32_t X0 = R.left + (Wd(R) - Base) / 2;
  const int32_t Y0 = R.top + (Ht(R) - H) / 2;
  HBRUSH Brush = CreateSolidBrush(Color);
  for (int32_t I = 0; I < H; ++I) {
    const int32_t Row = Up ? Y0 + H - 1 - I : Y0 + I;
    RECT Line{X0 + I, Row, X0 + Base - I, Row + 1};
    // An even base would leave its last row empty: with base 6, row 3 starts and ends at X0 + 3.
    if (Line.right > Line.left) FillRect(DC, &Line, Brush);
  }
  DeleteObject(Brush);
}

void DrawDots(HDC DC, const TRect& R, int32_t Size, COLORREF Color) {
  HBRUSH Brush = CreateSolidBrush(Color);
  // With size 2 the dots start at 0, 4 and 8, so the group is 10 pixels wide, and that width is
  // what gets centred.
  const int32_t Total = 5 * Size;  // three dots spaced by twice their size
  const int32_t X0 = R.left + (Wd(R) - Total) / 2, Y0 = R.top + (Ht(R) - Size) / 2;
  for (int32_t I = 0; I < 3; ++I) {
    RECT D{X0 + I * 2 * Size, Y0, X0 + I * 2 * Size + Size, Y0 + Size};
    FillRect(DC, &D, Brush);
  }
  DeleteObject(Brush);
}

}  // namespace

TkdInplaceDropDownEdit::TkdInplaceDropDownEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) {}

TkdInplaceDropDownEdit::~TkdInplaceDropDownEdit() = default;

// ---------------------------------------------------------------------------------------
// Properties.

TBitmap* TkdInplaceDropDownEdit::GetButtonGlyph() {
  // Created on first use, so merely asking for the glyph leaves an empty bitmap behind. That is
  // why other code checks GetEmpty as well as the pointer.
  if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
  return FButtonGlyph.get();
}

void TkdInplaceDropDownEdit::SetButtonGlyph(TBitmap* Value) {
  // Null and an empty bitmap both mean no glyph, which brings the arrow back. Another bitmap is
  // assigned into the editor's own object, so the caller's pointer is not kept.
  if (!Value || Value->GetEmpty()) {
    FButtonGlyph.reset();
  } else {
    GetButtonGlyph()->Assign(Value);
  }
  StyleChanged();
}

TkdPopupBorder TkdInplaceDropDownEdit::EffectivePopupBorder() {
  // An explicit setting wins. Otherwise an in-place editor asks its container, and a standalone
  // one derives the popup's border from its own.
  if (FPopupBorder != pbDefault) return FPopupBorder;
  const TkdEditBorderStyle B = GetStyle()->GetBorderStyle();
  if (IsInplace()) return FContainer ? FContainer->PopupBorderFor(B) : pbFrame3D;
  switch (B) {
    case xbsSingle:
    case xbs3D: return pbSingle;
    case xbsFlat: return pbFlat;
    default: return pbFrame3D;
  }
}

// ---------------------------------------------------------------------------------------
// View data, layout and painting.

void TkdInplaceDropDownEdit::ButtonsToViewData(TkdDropDownEditViewData* VD) {
  // Every entry is reset first, so nothing remains from an earlier fill, even when the function
  // then returns with no buttons.
  for (auto& B : VD->Buttons) B = TkdEditButtonViewInfo{};
  VD->ButtonCount = 0;
  // A count of 0 is how hiding works throughout: layout leaves the space to the text, and painting
  // and hit testing find nothing.
  if (VD->ButtonsHidden) return;
  TkdEditButtonViewInfo& B = VD->Buttons[0];
  // The view data only borrows the glyph, so it must not be used after the editor's bitmap is
  // replaced or freed.
  B.Glyph = FButtonGlyph && !FButtonGlyph->GetEmpty() ? FButtonGlyph.get() : nullptr;
  B.Index = 0;
  // DrawButton chooses the symbol by this value: 0 draws dots, 1 a downward arrow, 2 the glyph, 3
  // an upward arrow.
  B.Kind = B.Glyph ? 2 : 1;
  B.LeftAligned = false;
  // Comes last because the width depends on the kind and the glyph set above.
  B.Width = DefaultButtonWidth(VD, B);
  VD->ButtonCount = 1;
}

int32_t TkdInplaceDropDownEdit::DefaultButtonWidth(TkdEditViewData* VD, const TkdEditButtonViewInfo& B) {
  const bool FlatLike = VD->ButtonStyle == btsFlat || VD->ButtonStyle == btsSimple;
  if (B.Kind == 2 && B.Glyph && B.Glyph->GetWidth() > 0) {
    // A glyph 10 pixels wide gives 14 in the 3D style, 13 in the flat and simple styles and 12 in
    // the hot-flat style.
    int32_t W = B.Glyph->GetWidth() + 2;
    if (VD->ButtonStyle == bts3D) W += 2;
    if (FlatLike) W += 1;
    return W;
  }
  return GetSystemMetrics(SM_CXVSCROLL) - (FlatLike ? 1 : 0);
}

std::unique_ptr<TkdEditViewData> TkdInplaceDropDownEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceMaskEdit::CreateViewData(PaintCopy);
  if (auto* D = dynamic_cast<TkdDropDownEditViewData*>(VD.get())) {
    // Has to be set before ButtonsToViewData, which reads it to decide whether there are buttons
    // at all.
    D->ButtonsHidden = GetStyle()->GetButtonTransparence() == ebtHideInactive && !IsHot();
    ButtonsToViewData(D);
    D->HotButton = FHotButton;
    D->PressedButton = FPressedButton;
  }
  return VD;
}

// Expects the frame and border width from CalcLayout, and room in Rects for ButtonCount entries.
// Each button takes its width off the remaining space, so for an inner frame from 2 to 119 and two
// right-aligned buttons of 17, the last gets 102 to 119 and the first 85 to 102.
void TkdInplaceDropDownEdit::ButtonRects(const TkdEditLayout& L, TkdDropDownEditViewData* VD, TRect* Rects) {
  // From the frame inwards: the last button is the outermost.
  TRect R = L.FrameRect;
  InflateRect(&R, -L.BorderWidth, -L.BorderWidth);
  for (int32_t I = VD->ButtonCount - 1; I >= 0; --I) {
    const TkdEditButtonViewInfo& B = VD->Buttons[I];
    // When the frame is too narrow, a button gets what is left, down to zero width, instead of
    // reaching across the opposite border.
    int32_t W = std::min(B.Width, std::max(Wd(R), 0));
    if (VD->ButtonOnly && I == VD->ButtonCount - 1) {
      // The last button takes what the others leave.
      int32_t Others = 0;
      for (int32_t J = 0; J < I; ++J) Others += VD->Buttons[J].Width;
      // With 60 pixels inside the frame and one other button of 17, the last one becomes 43 wide.
      W = std::max(Wd(R) - Others, 0);
    }
    if (B.LeftAligned) {
      Rects[I] = Rect(R.left, R.top, R.left + W, R.bottom);
      R.left += W;
    } else {
      Rects[I] = Rect(R.right - W, R.top, R.right, R.bottom);
      R.right -= W;
    }
  }
}

void TkdInplaceDropDownEdit::CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& L) {
  // The base must run first, since ButtonRects works from the frame and border it calculates.
  TkdInplaceMaskEdit::CalcLayout(ViewData, AutoSize, L);
  auto* VD = dynamic_cast<TkdDropDownEditViewData*>(ViewData);
  if (!VD || VD->ButtonCount == 0) return;
  TRect Rects[kdMaxEditButtons];
  ButtonRects(L, VD, Rects);
  for (int32_t I = 0; I < VD->ButtonCount; ++I) {
    // Taking the maximum on the left and the minimum on the right moves the text area only
    // inwards, so any larger inset from the base is kept.
    if (VD->Buttons[I].LeftAligned)
      L.InnerRect.left = std::max(L.InnerRect.left, Rects[I].right);
    else
      L.InnerRect.right = std::min(L.InnerRect.right, Rects[I].left);
  }
  if (VD->ButtonOnly) L.InnerRect.right = L.InnerRect.left;
  // In a very narrow editor the two edges could cross; the text area then becomes empty instead of
  // inverted.
  L.InnerRect.right = std::max(L.InnerRect.right, L.InnerRect.left);
}

void TkdInplaceDropDownEdit::DrawBorder(HDC DC, const TkdEditLayout& L, TkdEditViewData* ViewData) {
  // The frame is painted first because the buttons lie within it and have to end up on top.
  TkdInplaceMaskEdit::DrawBorder(DC, L, ViewData);
  auto* VD = dynamic_cast<TkdDropDownEditViewData*>(ViewData);
  if (!VD || VD->ButtonCount == 0) return;
  TRect Rects[kdMaxEditButtons];
  ButtonRects(L, VD, Rects);
  for (int32_t I = 0; I < VD->ButtonCount; ++I)
    DrawButton(DC, Rects[I], VD, VD->Buttons[I], VD->HotButton == I, VD->PressedButton == I);
}

void TkdInplaceDropDownEdit::DrawButton(HDC DC, TRect R, TkdEditViewData* VD, const TkdEditButtonViewInfo& B, bool Hot,
                                        bool Pressed) {
  if (Wd(R) <= 0 || Ht(R) <= 0) return;
  TkdEditButtonViewStyle Style = VD->ButtonStyle;
  // A simple button takes on the flat look while hot or pressed. Only the local style changes; the
  // view data still says simple.
  if (Style == btsSimple && (Hot || Pressed)) Style = btsFlat;
  const bool Transparent = VD->ButtonTransparent;
  const bool Glyph = B.Kind == 2 && B.Glyph;
  // A glyph brings its own background when it is drawn below, so the middle is filled here only
  // for dots and arrows on an opaque button.
  const bool FillMiddle = !Glyph && !Transparent;
  if (Transparent && !Glyph) FillRect(DC, &R, VD->Brush);
  HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
  COLORREF Symbol = VD->Enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_BTNSHADOW);
  // The brush behind a glyph. The hot-flat style replaces it below, so that the glyph's background
  // matches the filled face.
  HBRUSH Back = Face;
  switch (Style) {
    case bts3D:
    default:
      if (Pressed) {
        // DrawEdge with BF_ADJUST shrinks the rectangle it is given, so the edges work on a copy
        // and R is reduced separately by one pixel on each side.
        RECT E = R;
        DrawEdge(DC, &E, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
        DrawEdge(DC, &E, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_ADJUST);
        InflateRect(&R, -1, -1);
      } else {
        RECT E = R;
        DrawEdge(DC, &E, EDGE_RAISED, BF_RECT | BF_ADJUST);
        R = E;
      }
      if (FillMiddle) FillRect(DC, &R, Face);
      break;
    case btsFlat: {
      if (!Transparent) {
        // The leftmost pixel column sets the button apart from the text and stays outside the
        // raised or sunken edge, so R loses it before the edge is drawn.
        RECT Col{R.left, R.top, R.left + 1, R.bottom};
        FillRect(DC, &Col, Face);
      }
      R.left += 1;
      RECT E = R;
      DrawEdge(DC, &E, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      R = E;
      if (FillMiddle) FillRect(DC, &R, Face);
      break;
    }
    case btsSimple:
      if (Transparent) {
        InflateRect(&R, -1, -1);
      } else {
        FrameRect(DC, &R, VD->Brush);
        InflateRect(&R, -1, -1);
        RECT Col{R.left, R.top, R.left + 1, R.bottom};
        FillRect(DC, &Col, VD->Brush);
        R.left += 1;
        if (FillMiddle) FillRect(DC, &R, Face);
      }
      break;
    case btsHotFlat:
      FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
      InflateRect(&R, -1, -1);
      if ((Hot || Pressed) && !Transparent) {
        // The face turns dark here, so the symbol changes to the window colour to stay visible.
        Back = GetSysColorBrush(Pressed ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
        FillRect(DC, &R, Back);
        Symbol = GetSysColor(COLOR_WINDOW);
      } else {
        if (FillMiddle) FillRect(DC, &R, Face);
        if (Hot && Transparent) Symbol = GetSysColor(COLOR_BTNSHADOW);
      }
      break;
  }
  // A pressed symbol moves right and down by one pixel, or by two for a glyph in the 3D style. The
  // hot-flat style shows the press by colour, so its symbol stays put.
  if (Pressed && Style != btsHotFlat) OffsetRect(&R, Glyph && Style == bts3D ? 2 : 1, Glyph && Style == bts3D ? 2 : 1);
  const bool Embossed = !VD->Enabled;
  switch (B.Kind) {
    case 0: {
      // A 3D button 15 wide gets dots of one pixel, a flat one of the same width counts as 16 and
      // gets two. A simple button counts the same whether or not it is being drawn as flat, so its
      // dots keep their size when it turns hot.
      const int32_t Size = B.Width + (Style == btsFlat || VD->ButtonStyle == btsSimple ? 1 : 0) <= 15 ? 1 : 2;
      if (Embossed) {
        // A disabled symbol looks engraved because a highlight copy is drawn first, one pixel
        // right and down, and the shadow-coloured symbol then covers most of it.
        TRect H = R;
        OffsetRect(&H, 1, 1);
        DrawDots(DC, H, Size, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
      DrawDots(DC, R, Size, Symbol);
      break;
    }
    case 1:
    case 3: {
      int32_t Base = Wd(R) / 2;
      // DrawArrow needs an odd base to end in a point: a face of 14 gives 7, and one of 12 gives
      // 6, reduced to 5. A face of 1 gives -1, for which DrawArrow paints nothing.
      if (Base % 2 == 0) Base -= 1;
      // A downward spin half shares kind 1 with the drop-down arrow, so a negative index tells it
      // apart. A face of 14 gives 6 here, raised to 7.
      if (B.Kind == 3 || B.Index < 0) {
        // Spin halves: (face - 2) / 2 made odd by adding 1.
        Base = (Wd(R) - 2) / 2;
        if (Base % 2 == 0) Base += 1;
      }
      if (Embossed) {
        TRect H = R;
        OffsetRect(&H, 1, 1);
        DrawArrow(DC, H, Base, B.Kind == 3, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
      DrawArrow(DC, R, Base, B.Kind == 3, Symbol);
      break;
    }
    case 2:
      if (B.Glyph && !B.Glyph->GetEmpty()) {
        // Centred without scaling: a glyph 10 wide in a face of 16 starts 3 pixels in. A glyph
        // larger than the face gets a target reaching beyond R, which is why R is passed along
        // too.
        const TRect T = Rect(R.left + (Wd(R) - B.Glyph->GetWidth()) / 2, R.top + (Ht(R) - B.Glyph->GetHeight()) / 2,
                             R.left + (Wd(R) - B.Glyph->GetWidth()) / 2 + B.Glyph->GetWidth(),
                             R.top + (Ht(R) - B.Glyph->GetHeight()) / 2 + B.Glyph->GetHeight());
        DrawTransparentBitmapClipped(DC, Transparent ? VD->Brush : Back, R, T, B.Glyph);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// Opening and closing.

bool TkdInplaceDropDownEdit::IsPopupOpen() const {
  if (!FPopup || !FPopup->HandleAllocated() || !IsWindowVisible(FPopup->GetHandle())) return false;
  // Being visible is not enough: the popup counts as open only while the editor routes keys to it
  // or it holds the focus itself. PopupShowing asks for visibility alone.
  return FKeyRouting || GetFocus() == FPopup->GetHandle();
}

bool TkdInplaceDropDownEdit::PopupShowing() const {
  return FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle());
}

bool TkdInplaceDropDownEdit::IsPopupWindow(HWND Wnd) const {
  if (!Wnd || !FPopup || !FPopup->HandleAllocated()) return false;
  HWND P = FPopup->GetHandle();
  // Child windows count too, so moving the focus to a control inside the popup does not close it.
  return Wnd == P || IsChild(P, Wnd);
}

void TkdInplaceDropDownEdit::SetPopupOpenRequest(bool Open) {
  if (Open == IsPopupOpen()) return;
  if (Open) {
    // Posted, so the popup opens only after the message being handled, such as a mouse press, has
    // finished. Closing takes effect at once, and without a window handle an opening request is
    // dropped.
    if (HandleAllocated()) PostMessage(GetHandle(), KDM_DROPDOWN, 0, 0);
  } else {
    CloseUp(false);
  }
}

void TkdInplaceDropDownEdit::DoDropDown() {
  if (DropDownHook) DropDownHook(this);
  if (OnDropDown) OnDropDown(this);
}

void TkdInplaceDropDownEdit::DoCloseUp(std::string& Value, bool& Accept) {
  // Both arguments are references, so the handler can replace the value or turn an accepted close
  // into a rejected one.
  if (OnCloseUp) OnCloseUp(this, Value, Accept);
}

void TkdInplaceDropDownEdit::RefocusEditor() {
  if (FLosingFocus) return;  // the focus is going elsewhere on purpose
  // The focus is taken back only while the application is active; otherwise closing a list could
  // draw the focus away from another program.
  if (!Focused() && CanFocus() && HandleAllocated() && IsWindowVisible(GetHandle()) && Application &&
      Application->GetActive())
    SetFocus();
}

void TkdInplaceDropDownEdit::ListMouseUp(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbLeft || !FPopup) return;
  const TRect C = FPopup->GetClientRect();
  // Releasing the button inside the list accepts the choice; releasing it outside closes the list
  // without accepting.
  CloseUp(X >= C.left && Y >= C.top && X < C.right && Y < C.bottom);
}

void TkdInplaceDropDownEdit::PlacePopup(TWinControl* P, bool Widen) {
  std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
  TkdEditLayout L;
  EditClass().CalcLayout(VD.get(), false, L);
  int32_t W = Wd(L.FrameRect);
  if (L.ShadowSize > 0) W += 2;
  // The popup is only ever widened to match the editor; one that is already wider keeps its width.
  if (Widen && P->GetWidth() < W) P->SetWidth(W);
  RECT WR{0, 0, GetWidth(), GetHeight()};
  if (HandleAllocated()) GetWindowRect(GetHandle(), &WR);
  // Horizontally the popup lines up with the frame, which can be narrower than the window, but
  // vertically it goes by the whole window.
  TRect Ref = Rect(WR.left + L.FrameRect.left, WR.top, WR.left + L.FrameRect.left + W, WR.bottom);
  const TkdEditBorderStyle B = GetStyle()->GetBorderStyle();
  // Thin borders let the popup move closer. A standalone editor without a border is reduced twice,
  // so a window 21 high counts as 17 and the popup starts two pixels above its lower edge.
  if (B == xbsNone || B == xbsSingle) InflateRect(&Ref, 0, -1);
  if (B == xbsNone && !IsInplace()) InflateRect(&Ref, 0, -1);
  TPoint Pt{Ref.left, Ref.bottom};
  if (FPopupAlignment == taRightJustify)
    Pt.x = Ref.right - P->GetWidth();
  else if (FPopupAlignment == taCenter)
    Pt.x = Ref.left + (Wd(Ref) - P->GetWidth()) / 2;
  // The editor's height goes along so that a popup without room below can be placed above the
  // editor instead of over it.
  ClampPopupToWorkArea(Pt, P->GetWidth(), P->GetHeight(), Ht(Ref));
  P->SetBounds(Pt.x, Pt.y, P->GetWidth(), P->GetHeight());
}

// ---------------------------------------------------------------------------------------
// Buttons and the mouse.

int32_t TkdInplaceDropDownEdit::ButtonAt(const TPoint& P) {
  // P is measured from the window's top left corner, not from the client area, because the buttons
  // lie in the non-client frame. Returns -1 when no button is hit.
  if (!HandleAllocated()) return -1;
  std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
  auto* D = dynamic_cast<TkdDropDownEditViewData*>(VD.get());
  if (!D) return -1;
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  // The layout has to cover the whole window, as painting the frame does, or the rectangles would
  // not match the buttons on screen.
  VD->ViewBounds = TRect{0, 0, WR.right - WR.left, WR.bottom - WR.top};
  TkdEditLayout L;
  EditClass().CalcLayout(VD.get(), false, L);
  TRect Rects[kdMaxEditButtons];
  ButtonRects(L, D, Rects);
  for (int32_t I = D->ButtonCount - 1; I >= 0; --I)
    if (P.x >= Rects[I].left && P.x < Rects[I].right && P.y >= Rects[I].top && P.y < Rects[I].bottom) return I;
  return -1;
}

void TkdInplaceDropDownEdit::RepaintFrame() {
  // A wParam of 1 asks for the entire frame to be repainted. Invalidating the client area would
  // not reach the buttons.
  if (HandleAllocated()) SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

void TkdInplaceDropDownEdit::SetHotButton(int32_t Value) {
  // Hit tests arrive with every mouse move, so an unchanged value must not repaint the frame, or
  // the buttons would flicker.
  if (FHotButton == Value) return;
  FHotButton = Value;
  RepaintFrame();
}

void TkdInplaceDropDownEdit::PressButton(bool NoCapture, int32_t Index) {
  // A press while the list is open closes it, so the button works as a toggle. When the popup
  // holds the focus itself, neither branch applies and only the focus moves back.
  if (IsPopupOpen() && FKeyRouting) {
    CloseUp(false);
  } else if (!IsPopupOpen()) {
    FPressedButton = Index;
    FHotButton = Index;
    // With the capture held, the release reaches this window even when the mouse has left it, and
    // arrives as WM_LBUTTONUP rather than as a frame message.
    if (!NoCapture && HandleAllocated()) SetCapture(GetHandle());
    RepaintFrame();
    if (Index >= 0) SetPopupOpenRequest(true);
  }
  if (CanFocus() && !Focused()) SetFocus();
}

void TkdInplaceDropDownEdit::ReleaseButton() {
  if (FPressedButton < 0) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
  // otherwise still see a pressed button and repaint a second time.
  FPressedButton = -1;
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  RepaintFrame();
}

void TkdInplaceDropDownEdit::ContainerMouseDown(int32_t X, int32_t Y) {
  if (!FContainer || !HandleAllocated()) return;
  // The point arrives in the container's client coordinates and goes through screen coordinates to
  // window-relative ones, which ButtonAt expects.
  POINT P{X, Y};
  ::ClientToScreen(FContainer->GetHandle(), &P);
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  const int32_t B = ButtonAt(TPoint{P.x - WR.left, P.y - WR.top});
  if (B >= 0) {
    FHotButton = B;
    PressButton(false, B);
  }
}

void TkdInplaceDropDownEdit::ContainerClick() {
  if (FClickOpens && !IsPopupOpen()) DropDown();
}

void TkdInplaceDropDownEdit::SetMouseInside(bool Value) {
  TkdInplaceMaskEdit::SetMouseInside(Value);
  if (!Value) SetHotButton(-1);
}

void TkdInplaceDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // When clicks open the list, a press on the text acts like one on button 0, but without
  // PressButton taking the capture.
  if (FClickOpens && Button == mbLeft) PressButton(true, 0);
  TkdInplaceMaskEdit::MouseDown(Button, Shift, X, Y);
}

bool TkdInplaceDropDownEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (IsPopupOpen()) {
    if (FPopup->HandleAllocated())
      SendMessage(FPopup->GetHandle(), WM_VSCROLL, WheelDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return true;
  }
  // With the list closed the wheel changes the value instead: turning it towards the user steps by
  // 1, away by -1.
  Step(WheelDelta <= 0 ? 1 : -1, false);
  return true;
}

// ---------------------------------------------------------------------------------------
// Keys and messages.

bool TkdInplaceDropDownEdit::DropDownKey(uint16_t& Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt);
  // Alt with Up or Down, or F4 alone, opens and closes the list. Alt+F4 is left out because it
  // closes the window.
  if (((Key == VK_UP || Key == VK_DOWN) && Alt) || (Key == VK_F4 && !Alt)) {
    if (IsPopupOpen())
      CloseUp(true);
    else
      DropDown();
    Key = 0;
    return true;
  }
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !Alt && IsPopupOpen()) {
    const bool Accept = Key == VK_RETURN;
    if (Accept && HandleAllocated()) {
      // The Return key press has already queued its character. Left there, it would reach the
      // editor as typed input once the list had closed.
      MSG M;
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    CloseUp(Accept);
    // A zero key tells the callers that the key has been used up.
    Key = 0;
    return true;
  }
  return false;
}

void TkdInplaceDropDownEdit::KeyPress(char& Key) {
  // The form moves the focus on Tab; the character it leaves behind is no text.
  if (Key == '\t' && !KeepsTab() && !(DialogCode() & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) Key = 0;
  TkdInplaceMaskEdit::KeyPress(Key);
}

void TkdInplaceDropDownEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (DropDownKey(Key, Shift)) return;
  TkdInplaceMaskEdit::KeyDown(Key, Shift);
}

LRESULT TkdInplaceDropDownEdit::DialogCode() {
  LRESULT R = TkdInplaceMaskEdit::DialogCode();
  // Without this the form would take Return, Escape, Tab and the arrows for itself before the
  // editor or its list could see them.
  if (IsInplace() || IsPopupOpen()) R |= DLGC_WANTALLKEYS;
  return R;
}

void TkdInplaceDropDownEdit::DoExit() {
  if (IsPopupOpen()) {
    // The flag lasts for the CloseUp call, so that RefocusEditor does not take back the focus the
    // user has just moved elsewhere.
    TScopedValue<bool> Losing(FLosingFocus, true);
    CloseUp(false);
  }
  TkdInplaceMaskEdit::DoExit();
}

void TkdInplaceDropDownEdit::WndProc(TMessage& Message) {
  const UINT Msg = Message.Msg;
  // The editor keeps the focus while its list is open, so keys arrive here and are passed on by
  // hand. Keys matched by no branch below go on to the base.
  if (FKeyRouting && (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN || Msg == WM_CHAR) && IsPopupOpen()) {
    const uint16_t Vk = static_cast<uint16_t>(Message.WParam);
    const bool AltF4 = Msg == WM_SYSKEYDOWN && Vk == VK_F4;
    if (!AltF4) {
      // For WM_CHAR the parameter holds a character, not a virtual key, so it must not be tested
      // against the drop-down keys.
      if (Msg != WM_CHAR) {
        uint16_t Key = Vk;
        if (DropDownKey(Key, KeyDataToShiftState(Message.LParam))) return;
      }
      HWND Popup = FPopup->GetHandle();
      // Without text search the list gets every remaining key and the editor's text stays
      // untouched.
      if (!FSearchStyle) {
        Message.Result = SendMessage(Popup, Msg, Message.WParam, Message.LParam);
        return;
      }
      if (Msg == WM_CHAR || Vk == VK_BACK || Vk == VK_DELETE) {
        TkdInplaceMaskEdit::WndProc(Message);
        // Delete produces no character, so the list is synchronised on the key itself. Backspace
        // is followed by a WM_CHAR of its own, and the list follows the text then.
        if (Msg == WM_CHAR || Vk == VK_DELETE) SyncListToText(GetText());
        return;
      }
      // These keys move the caret in the text. They also fall within the range tested next, so
      // they have to be picked out first.
      if (Vk == VK_END || Vk == VK_HOME || Vk == VK_LEFT || Vk == VK_RIGHT) {
        TkdInplaceMaskEdit::WndProc(Message);
        return;
      }
      // After the caret keys above, this range leaves Page Up, Page Down, Up and Down, which move
      // through the list.
      if (Vk >= VK_PRIOR && Vk <= VK_DOWN) {
        Message.Result = SendMessage(Popup, Msg, Message.WParam, Message.LParam);
        return;
      }
    }
  }
  if (Msg == WM_MOUSEMOVE && FPopup && IsPopupOpen() &&
      (FPressedButton >= 0 || (FClickOpens && (Message.WParam & MK_LBUTTON)))) {
    // Dragging from the button into the popup presses there.
    POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    ::ClientToScreen(GetHandle(), &P);
    ::ScreenToClient(FPopup->GetHandle(), &P);
    const TRect C = FPopup->GetClientRect();
    if (P.x >= C.left && P.y >= C.top && P.x < C.right && P.y < C.bottom) {
      // The capture is given up before the press is forwarded, so that the list can track the drag
      // from there on.
      ReleaseButton();
      SendMessage(FPopup->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.x, P.y));
      return;
    }
  }
  TkdInplaceMaskEdit::WndProc(Message);
}

void TkdInplaceDropDownEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Only the open state is reset here; hiding the window is not part of this message.
    case KDM_CLOSEUP: FPopupOpen = false; return;
    case KDM_DROPDOWN: DropDown(); return;
    case WM_NCHITTEST: {
      RECT WR;
      GetWindowRect(GetHandle(), &WR);
      const TPoint P{GET_X_LPARAM(Message.LParam) - WR.left, GET_Y_LPARAM(Message.LParam) - WR.top};
      const int32_t B = ButtonAt(P);
      if (B >= 0) {
        HWND Cap = GetCapture();
        // While another window holds the capture, a drag is going on elsewhere, and passing over a
        // button must not light it up.
        if (Cap && Cap != GetHandle() && FPressedButton < 0) {
          SetHotButton(-1);
        } else {
          // During a press only the pressed button can be hot, so dragging over a neighbour does
          // not highlight it.
          SetHotButton(FPressedButton < 0 || B == FPressedButton ? B : -1);
        }
        // Reporting a border makes Windows deliver the next press as WM_NCLBUTTONDOWN, which is
        // where the buttons are handled.
        Message.Result = HTBORDER;
        return;
      }
      SetHotButton(-1);
      break;
    }
    case WM_NCLBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and has to count as an ordinary
    // press, or it would be lost.
    case WM_NCLBUTTONDBLCLK:
      if (FHotButton >= 0) {
        PressButton(false, FHotButton);
        Message.Result = 0;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (FPressedButton >= 0) {
        // Under capture the position comes in client coordinates, so it is converted before asking
        // for the button. The look drops back when the mouse leaves the pressed button and returns
        // with it.
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ClientToScreen(GetHandle(), &P);
        RECT WR;
        GetWindowRect(GetHandle(), &WR);
        const int32_t B = ButtonAt(TPoint{P.x - WR.left, P.y - WR.top});
        SetHotButton(B == FPressedButton ? B : -1);
      }
      break;
    case WM_LBUTTONUP:
      if (FPressedButton >= 0) {
        // Saved because ReleaseButton resets the field. The release comes before ButtonClick, so a
        // handler that opens a dialog does not run with the mouse still captured.
        const int32_t Pressed = FPressedButton;
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ClientToScreen(GetHandle(), &P);
        RECT WR;
        GetWindowRect(GetHandle(), &WR);
        const bool Over = ButtonAt(TPoint{P.x - WR.left, P.y - WR.top}) >= 0;
        ReleaseButton();
        if (Over) ButtonClick(Pressed);
        return;
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so no release will arrive here; the button is let go
      // without a click.
      if (FPressedButton >= 0 && reinterpret_cast<HWND>(Message.LParam) != GetHandle()) {
        FPressedButton = -1;
        RepaintFrame();
      }
      break;
    case WM_CANCELMODE: ReleaseButton(); break;
    case WM_KILLFOCUS: {
      // The list belongs to the editor: it closes when the focus goes anywhere but into
      // it, another program's window included (that never reaches the form as an exit).
      HWND To = reinterpret_cast<HWND>(Message.WParam);
      // A null window, as when another program gets the focus, is not part of the popup, so the
      // list closes then too.
      if (PopupShowing() && !IsPopupWindow(To)) {
        TScopedValue<bool> Losing(FLosingFocus, true);
        CloseUp(false);
      }
      break;
    }
    case CM_CANCELMODE: {
      // A press somewhere else on the form: the list closes unless the press was on the
      // editor or on the list itself.
      TControl* Sender = reinterpret_cast<TControl*>(Message.LParam);
      ReleaseButton();
      bool Own = Sender == this;
      // Walking up the parents also finds presses on controls inside the popup. A null sender
      // belongs to neither and closes the list.
      for (TControl* C = Sender; C && !Own; C = C->GetParent()) Own = C == FPopup;
      if (PopupShowing() && !Own) CloseUp(false);
      break;
    }
    case CM_HINTSHOW:
      if (PopupShowing()) {
        Message.Result = 1;  // a hint would cover the open list
        return;
      }
      break;
    default: break;
  }
  TkdInplaceMaskEdit::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// Overrides of the editor base.

void TkdInplaceDropDownEdit::AfterShow() {
  // The request is posted, so the list opens only after the editor has finished showing and has
  // its final place.
  if (FImmediatePopup) SetPopupOpenRequest(true);
}

bool TkdInplaceDropDownEdit::IsFocused() {
  if (TkdInplaceMaskEdit::IsFocused()) return true;
  // The focus inside the popup still counts as the editor's own, so moving from the text to the
  // list does not look like leaving the editor.
  return FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle()) &&
         GetFocus() == FPopup->GetHandle();
}

void TkdInplaceDropDownEdit::HideEditor() {
  // An open popup closes with the editor (without accepting).
  if (FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle())) CloseUp(false);
  // Reset even when no popup was visible, so an editor that is hidden and shown again does not
  // start out marked as open.
  FPopupOpen = false;
  TkdInplaceMaskEdit::HideEditor();
}

void TkdInplaceDropDownEdit::ShowEditor() {
  FPopupOpen = false;
  TkdInplaceMaskEdit::ShowEditor();
}
