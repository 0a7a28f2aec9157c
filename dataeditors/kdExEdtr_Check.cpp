// The check editor: states and toggling, glyph strips, the three box looks, input.
#include "dataeditors/kdExEdtr.h"

#include <algorithm>

#include "classlib/Menus.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdCntner.h"

// Runs a check box editor that holds one of three states, changes it on mouse, keyboard,
// accelerator or container input, and paints it. The input handlers keep a pressed look and lead
// to Toggle, which picks the next state and passes it to SetCheckState to store, repaint and
// report. LoadValue goes through the same setter with FInternalChange raised, so loading a value
// stays silent. Painting and measuring are static and work from view data: CreateViewData copies
// the editor's state into it, and DrawContent and GetAutoHeight read it from there.
KLV_CLASS_IMPL(TkdCheckEditViewData)
KLV_CLASS_IMPL(TkdCheckEditStyleController)
KLV_CLASS_IMPL(TkdCheckEditStyle)
KLV_CLASS_IMPL(TkdInplaceCheckEdit)
KLV_CLASS_IMPL(TkdCheckEdit)

namespace {

// Falls back to asking for the size directly when the shared resources do not exist, so callers
// need no null check.
TSize DefaultCheckSize() {
  TkdExEdtrResources* R = kdExEdtrResources();
  return R ? R->CheckBoxSize : GetCheckBoxSize();
}

int32_t Wd(const TRect& R) { return R.right - R.left; }
int32_t Ht(const TRect& R) { return R.bottom - R.top; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Style.

TkdCheckEditStyleController::TkdCheckEditStyleController(TComponent* AOwner) : TkdEditStyleController(AOwner) {
  // A virtual call from the base constructor cannot reach this class's override, so the check
  // defaults are applied here.
  RestoreDefaults();
}

void TkdCheckEditStyleController::RestoreDefaults() {
  BeginUpdate();
  TkdEditStyleController::RestoreDefaults();
  // These two must follow the inherited call, which would otherwise overwrite them with the
  // general editor defaults.
  SetBorderStyle(xbsNone);
  SetButtonStyle(bts3D);
  EndUpdate();
}

TkdEditStyleController* TkdCheckEditStyle::DefaultController() const {
  TkdExEdtrResources* R = kdExEdtrResources();
  // Without resources, or before a check controller exists in them, the style takes the base's
  // controller.
  return R && R->CheckStyleController ? R->CheckStyleController.get() : TkdEditStyle::DefaultController();
}

TSize GetCheckGlyphSize(TBitmap* Glyph, int32_t Count) {
  // The Count test also guards the division. It is an integer division: a strip 62 wide with 6
  // glyphs gives cells of 10, and the last 2 columns are not used.
  if (Glyph && !Glyph->GetEmpty() && Count > 0) return TSize{Glyph->GetWidth() / Count, Glyph->GetHeight()};
  return DefaultCheckSize();
}

// ---------------------------------------------------------------------------------------
// The editor.

TkdInplaceCheckEdit::TkdInplaceCheckEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {
  // The style made by the base is of the base's class; the check style supplies its
  // own defaults.
  FStyle = CreateStyleOfClass();
  // OnClick reports toggles only, never the bare mouse click.
  TControlStyle S = GetControlStyle();
  S.Exclude(csClickEvents);
  SetControlStyle(S);
}

TkdInplaceCheckEdit::~TkdInplaceCheckEdit() = default;

std::unique_ptr<TkdEditStyle> TkdInplaceCheckEdit::CreateStyleOfClass() {
  return std::make_unique<TkdCheckEditStyle>(this);
}

void TkdInplaceCheckEdit::Toggle() {
  // This guard serves the callers that do not test editability themselves, ContainerClick and the
  // accelerator in Dispatch.
  if (!CanModify()) return;
  switch (FState) {
    // With grayed allowed the cycle is unchecked, grayed, checked, unchecked. Without it a grayed
    // state can still be loaded, and it leaves to checked like the other.
    case cbsUnchecked: SetCheckState(FAllowGrayed ? cbsGrayed : cbsChecked); break;
    case cbsChecked: SetCheckState(cbsUnchecked); break;
    case cbsGrayed: SetCheckState(cbsChecked); break;
  }
  SetModified(true);
}

void TkdInplaceCheckEdit::SetCheckState(TkdCheckBoxState Value) {
  // Setting the present state again neither repaints nor fires an event.
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  // The new state is already stored here, so a handler that reads GetCheckState sees it. Code that
  // calls the setter directly fires the events too, not just user input.
  if (!ComponentState().Contains(csLoading) && !FInternalChange) {
    if (OnClick) OnClick(this);
    Change();
  }
}

void TkdInplaceCheckEdit::SetGlyph(TBitmap* Value) {
  if (Value) {
    // The editor fills a bitmap of its own and does not keep the pointer, so Value stays with the
    // caller.
    if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
    FGlyph->Assign(Value);
  } else {
    FGlyph.reset();
  }
  Invalidate();
}

void TkdInplaceCheckEdit::SetGlyphCount(int32_t Value) {
  if (FGlyphCount == Value) return;
  FGlyphCount = Value;
  // Without a strip the count has no effect on the picture. Zero or less is accepted and makes
  // DrawContent paint the standard box.
  if (FGlyph) Invalidate();
}

void TkdInplaceCheckEdit::SetShowNullFieldStyle(TkdShowNullFieldStyle Value) {
  if (FShowNullFieldStyle == Value) return;
  FShowNullFieldStyle = Value;
  Invalidate();
}

void TkdInplaceCheckEdit::LoadValue(const Variant& Value) {
  const bool WasModified = GetModified();
  // Both guards also run when AsInteger throws, as it does for Null: the state is then untouched,
  // the modified flag is back and later toggles report again.
  TScopeExit Restore([&] { SetModified(WasModified); });
  TScopedValue<bool> Internal(FInternalChange, true);
  const int64_t V = Value.AsInteger();
  // Values other than 1 and 2 load as unchecked, for example 0, -1 or 7.
  SetCheckState(V == 1 ? cbsChecked : V == 2 ? cbsGrayed : cbsUnchecked);
}

// Yields 0, 1 or 2 from the enum order, the numbers LoadValue reads back.
Variant TkdInplaceCheckEdit::GetDisplayValue(bool) { return Variant(static_cast<int64_t>(FState)); }

Variant TkdInplaceCheckEdit::GetEditValue() { return Variant(static_cast<int64_t>(FState)); }

std::unique_ptr<TkdEditViewData> TkdInplaceCheckEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceEdit::CreateViewData(PaintCopy);
  // Base view data of another class goes back as it came, without the check fields.
  if (auto* C = dynamic_cast<TkdCheckEditViewData*>(VD.get())) {
    C->Caption = GetText();
    // A borrowed pointer: the view data must not be used after SetGlyph(nullptr) or after the
    // editor is gone.
    C->Glyph = FGlyph.get();
    C->GlyphCount = FGlyphCount;
    C->ShowNullFieldStyle = FShowNullFieldStyle;
    C->Pressed = FPressed;
    C->State = FState;
  }
  return VD;
}

// The container's click has no press and release phase here, so the state changes at once.
void TkdInplaceCheckEdit::ContainerClick() { Toggle(); }

void TkdInplaceCheckEdit::LayoutBox(const TRect& R, TSize Glyph, TAlignment Alignment, TRect& Box, TRect& Caption) {
  // A centred box uses the whole rectangle without the inset and leaves no room for text, hence
  // the empty caption.
  if (Alignment == taCenter) {
    Box.left = R.left + (Wd(R) - Glyph.cx) / 2;
    Box.top = R.top + (Ht(R) - Glyph.cy) / 2;
    Box.right = Box.left + Glyph.cx;
    Box.bottom = Box.top + Glyph.cy;
    Caption = TRect{0, 0, 0, 0};
    return;
  }
  TRect In = R;
  // With R 0,0,100,20 and a glyph of 13 by 13 the inset gives 2,2,98,18. The top is 2 + (16 - 13)
  // / 2 = 3, a left box spans 2 to 15, and its caption starts at 18 after a gap of 3.
  InflateRect(&In, -2, -2);
  Box.top = In.top + (Ht(In) - Glyph.cy) / 2;
  Box.bottom = Box.top + Glyph.cy;
  Caption = In;
  if (Alignment == taRightJustify) {
    Box.right = In.right;
    Box.left = In.right - Glyph.cx;
    Caption.right = In.right - (Glyph.cx + 3);
  } else {
    Box.left = In.left;
    Box.right = In.left + Glyph.cx;
    Caption.left = In.left + Glyph.cx + 3;
  }
}

int32_t TkdInplaceCheckEdit::GlyphIndex(TkdCheckBoxState State, bool Pressed, int32_t Count) {
  // Pressed and grayed gives 5. A strip of 6 shows image 5, a strip of 5 or 3 folds it to 5 % 3 =
  // 2. The I > 2 test ends the loop for counts below 3, where the remainder could go no lower.
  int32_t I = static_cast<int32_t>(State) + (Pressed ? 3 : 0);
  while (I >= Count && I > 2) I %= 3;
  return I;
}

bool TkdInplaceCheckEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdCheckEditViewData*>(ViewData);
  // View data of another class is left to the base painter.
  if (!VD) return TkdInplaceEdit::DrawContent(DC, R, PaintCopy, ViewData);
  const TSize G = GetCheckGlyphSize(VD->Glyph, VD->GlyphCount);
  // Measuring returns before the device context or the rectangle is used.
  if (VD->MeasureOnly) {
    VD->MeasuredHeight = G.cy;
    return true;
  }
  TRect Box, Caption;
  LayoutBox(R, G, VD->Alignment, Box, Caption);
  if (!VD->Transparent) FillRect(DC, &R, VD->Brush);
  if (VD->Alignment != taCenter && !VD->Caption.empty()) {
    // The device context belongs to the caller, so its former font is selected again after the
    // text.
    HGDIOBJ Old = VD->Font ? SelectObject(DC, VD->Font) : nullptr;
    SetBkMode(DC, TRANSPARENT);
    const UINT Flags =
        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (VD->Alignment == taRightJustify ? DT_RIGHT : DT_LEFT);
    TRect T = Caption;
    // Disabled text looks engraved: a highlight copy one pixel down and right, then the shadow
    // copy over it. The order matters, as the second must cover the first.
    if (!VD->Enabled) {
      TRect E = T;
      OffsetRect(&E, 1, 1);
      SetTextColor(DC, ColorToRGB(clBtnHighlight));
      DrawText(DC, VD->Caption.c_str(), static_cast<int>(VD->Caption.size()), &E, Flags);
      SetTextColor(DC, ColorToRGB(clBtnShadow));
    } else {
      SetTextColor(DC, VD->TextColor);
    }
    DrawText(DC, VD->Caption.c_str(), static_cast<int>(VD->Caption.size()), &T, Flags);
    if (Old) SelectObject(DC, Old);
  }
  // The same test as in GetCheckGlyphSize, so inside this branch G is the size of one cell of the
  // strip.
  if (VD->Glyph && !VD->Glyph->GetEmpty() && VD->GlyphCount > 0) {
    const int32_t I = GlyphIndex(VD->State, VD->Pressed, VD->GlyphCount);
    TBitmap Cell;
    Cell.SetSize(G.cx, G.cy);
    // Cuts one image out of the strip: with cells 10 wide, index 4 starts at x = 40.
    BitBlt(Cell.GetCanvas()->GetHandle(), 0, 0, G.cx, G.cy, VD->Glyph->GetCanvas()->GetHandle(), I * G.cx, 0, SRCCOPY);
    // The new cell does not know the strip's transparent colour, so it is handed over before
    // drawing.
    Cell.SetTransparentColor(VD->Glyph->GetTransparentColor());
    DrawTransparentBitmap(DC, VD->Brush, Box, &Cell);
    return true;
  }
  UINT Flags;
  if (VD->Enabled) {
    // DFCS_BUTTONCHECK is zero and DFCS_BUTTON3STATE a bit of its own, so the tests below can tell
    // the two kinds apart. A grayed box with nsUnchecked gets the three-state bit alone and so no
    // mark.
    Flags = DFCS_BUTTONCHECK;
    if (VD->State == cbsChecked) Flags |= DFCS_CHECKED;
    if (VD->State == cbsGrayed) {
      Flags = DFCS_BUTTON3STATE;
      if (VD->ShowNullFieldStyle == nsInactive) Flags |= DFCS_INACTIVE;
      if (VD->ShowNullFieldStyle == nsGrayedChecked) Flags |= DFCS_CHECKED;
    }
    if (VD->Pressed) Flags |= DFCS_PUSHED;
  } else {
    // When disabled, checked and grayed look alike, and ShowNullFieldStyle plays no part.
    Flags = DFCS_BUTTON3STATE | DFCS_PUSHED | (VD->State != cbsUnchecked ? DFCS_CHECKED : DFCS_INACTIVE);
  }
  const TkdEditButtonViewStyle Style = VD->ButtonStyle;
  if (Style != bts3D) Flags |= DFCS_FLAT;
  if (Style == btsFlat || Style == btsSimple) {
    // The platform draws its box at a fixed size, so its own frame cannot be cut away:
    // the box is drawn here, the platform lends only the mark.
    TRect F = Box;
    // The flat frame takes two pixels on each side, the simple one takes one: a box of 13 keeps an
    // inside of 9 or 11.
    if (Style == btsFlat) {
      DrawEdge(DC, &F, BDR_SUNKENOUTER, BF_RECT);
      InflateRect(&F, -1, -1);
      DrawEdge(DC, &F, BDR_SUNKENINNER, BF_RECT | BF_FLAT);
      InflateRect(&F, -1, -1);
    } else {
      HBRUSH Shadow = CreateSolidBrush(ColorToRGB(clBtnShadow));
      FrameRect(DC, &F, Shadow);
      DeleteObject(Shadow);
      InflateRect(&F, -1, -1);
    }
    // Pressed, disabled, inactive and grayed-with-mark boxes get the button face. An enabled,
    // unpressed checked box keeps the window colour.
    const bool Dim = (Flags & (DFCS_PUSHED | DFCS_INACTIVE)) || ((Flags & DFCS_BUTTON3STATE) && (Flags & DFCS_CHECKED));
    HBRUSH Fill = CreateSolidBrush(ColorToRGB(Dim ? clBtnFace : clWindow));
    FillRect(DC, &F, Fill);
    DeleteObject(Fill);
    if (Flags & DFCS_CHECKED) {
      TRect M = F;
      // The three-state bit, set for grayed and disabled boxes, dims the mark as well.
      SetTextColor(DC, ColorToRGB((Flags & DFCS_BUTTON3STATE) ? clBtnShadow : clWindowText));
      DrawFrameControl(DC, &M, DFC_MENU, DFCS_MENUCHECK | DFCS_TRANSPARENT);
    }
  } else {
    TRect B = Box;
    DrawFrameControl(DC, &B, DFC_BUTTON, Flags);
  }
  return true;
}

int32_t TkdInplaceCheckEdit::GetAutoHeight(TkdEditViewData* ViewData) {
  // The result is the largest of several heights, so a small glyph never makes the editor lower
  // than the standard box.
  int32_t H = std::max(TkdInplaceEdit::GetAutoHeight(ViewData), DefaultCheckSize().cy);
  auto* VD = dynamic_cast<TkdCheckEditViewData*>(ViewData);
  if (!VD) return H;
  if (VD->Glyph) H = std::max(H, VD->Glyph->GetHeight());
  if (VD->Alignment != taCenter && !VD->Caption.empty()) {
    // No drawing context is passed in, so the text is measured on the screen's.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = VD->Font ? SelectObject(DC, VD->Font) : nullptr;
    SIZE S{0, 0};
    GetTextExtentPoint32(DC, VD->Caption.c_str(), static_cast<int>(VD->Caption.size()), &S);
    if (Old) SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    // The 4 is the inset of 2 above and below that LayoutBox takes: text 16 high needs 20.
    H = std::max(H, static_cast<int32_t>(S.cy) + 4);
  }
  return H;
}

bool TkdInplaceCheckEdit::PointInClient(int32_t X, int32_t Y) {
  const TRect C = GetClientRect();
  // Right and bottom are exclusive: in a client 121 wide, X = 120 is inside and 121 is outside.
  // While the mouse is captured, points can lie beyond any side.
  return X >= C.left && X < C.right && Y >= C.top && Y < C.bottom;
}

void TkdInplaceCheckEdit::SetPressed(bool Value) {
  // MouseMove and key repeat call this again and again, and an unchanged value must not repaint.
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

void TkdInplaceCheckEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplaceEdit::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // With the capture, moves and the release still arrive when the pointer has left the editor.
  if (HandleAllocated()) SetCapture(GetHandle());
  FTracking = true;
  SetPressed(PointInClient(X, Y));
}

void TkdInplaceCheckEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplaceEdit::MouseMove(Shift, X, Y);
  // Dragging out lifts the pressed look and dragging back in restores it, as long as the button is
  // held.
  if (FTracking) SetPressed(PointInClient(X, Y));
}

void TkdInplaceCheckEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplaceEdit::MouseUp(Button, Shift, X, Y);
  if (!FTracking || Button != mbLeft) return;
  // Read before StopTracking, which clears FPressed. Toggle follows last, so OnClick runs with the
  // capture already released.
  const bool WasPressed = FPressed;
  StopTracking();
  if (WasPressed && IsTextEditable()) Toggle();
}

void TkdInplaceCheckEdit::StopTracking() {
  // Cleared first, because ReleaseCapture sends a message of its own, which then finds the
  // tracking ended.
  FTracking = false;
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  SetPressed(false);
}

void TkdInplaceCheckEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if ((Key == VK_LEFT || Key == VK_RIGHT) && IsInplace() && FContainer) {
    NavigateContainer(Key == VK_LEFT);
    // A zero key marks it as used, and the base handler is skipped, since the container has moved
    // on.
    Key = 0;
    return;
  }
  if (Key == VK_SPACE && Shift.Empty()) {
    // Tells KeyPress that this space will toggle on its release.
    FSpaceDown = true;
    SetPressed(true);
  }
  TkdInplaceEdit::KeyDown(Key, Shift);
}

void TkdInplaceCheckEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_SPACE && FSpaceDown) {
    // A release counts only if its key press was seen here, and the flag is cleared before the
    // handlers run.
    FSpaceDown = false;
    SetPressed(false);
    if (IsTextEditable()) Toggle();
  }
  TkdInplaceEdit::KeyUp(Key, Shift);
}

void TkdInplaceCheckEdit::KeyPress(char& Key) {
  if (Key == ' ') {
    // A space without its key going down first (a container hands it over): toggle now.
    if (!FSpaceDown && IsTextEditable()) Toggle();
    // The space is consumed in either case. While the key is down the character is dropped without
    // a toggle, or one keystroke would toggle twice.
    Key = 0;
    return;
  }
  TkdInplaceEdit::KeyPress(Key);
}

LRESULT TkdInplaceCheckEdit::DialogCode() {
  // In a cell the arrows must reach KeyDown to be passed to the container. A standalone editor
  // claims no keys, so arrows and Tab stay with the form's navigation.
  if (IsInplace()) return DLGC_WANTARROWS | DLGC_WANTTAB;
  return 0;
}

void TkdInplaceCheckEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // A cancelled press ends without a toggle.
      if (FTracking) StopTracking();
      break;
    case CM_TEXTCHANGED: Invalidate(); break;
    case CM_DIALOGCHAR:
      // Alt and the caption's marked letter: the box takes the focus and, once it has it,
      // changes as a click would.
      if (IsAccel(static_cast<char>(Message.WParam), GetText()) && CanFocus()) {
        SetFocus();
        // Focus handlers may have moved the focus on, so it is checked again. A read-only box
        // takes the focus and keeps its state, because Toggle refuses.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TkdInplaceEdit::Dispatch(Message);
}

TkdCheckEdit::TkdCheckEdit(TComponent* AOwner) : TkdInplaceCheckEdit(AOwner) { InitStandalone(); }
