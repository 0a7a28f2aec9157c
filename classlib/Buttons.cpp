// TSpeedButton (classlib/Buttons.h).
#include "classlib/Buttons.h"

#include "platform/win32.h"

// Turns mouse, hover and group state into a drawn button. The mouse overrides keep the pressed
// flag, Dispatch keeps the hover flag, and Click changes the group state through SetDown. A change
// that affects the look asks for a repaint with Invalidate, and Paint later reads the flags to
// choose edge, offset and content. The overrides update their own state first and then pass the
// call on to TGraphicControl.
KLV_CLASS_IMPL(TSpeedButton)

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  FWidth = 23;
  FHeight = 22;
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FParentFont = true;
  // The glyph's bottom-left colour shows the face through.
  FGlyph->SetTransparent(true);
  // Lets a change made directly on the bitmap from GetGlyph repaint the button too.
  FGlyph->OnChange = MakeEvent(this, &TSpeedButton::GlyphChanged);
}

// Detached first, so the bitmap cannot call back into the button while the members are being
// destroyed.
TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::SetGlyph(TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->SetSize(0, 0);
  // Repeated here so that transparency does not depend on what Assign took from Value.
  FGlyph->SetTransparent(true);
  Invalidate();
}

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

// Code may release a group's down button even when FAllowAllUp is false; only Click honours that
// flag.
void TSpeedButton::SetDown(bool Value) {
  // Without a group a button cannot stay down, so a request to set it ends up as false.
  if (FGroupIndex == 0) Value = false;
  if (FDown == Value) return;
  FDown = Value;
  if (Value && FParent) {
    for (int32_t I = 0; I < FParent->GetControlCount(); ++I) {
      auto* Other = dynamic_cast<TSpeedButton*>(FParent->GetControl(I));
      if (Other && Other != this && Other->FGroupIndex == FGroupIndex) {
        Other->FDown = false;
        Other->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::Click() {
  if (FGroupIndex != 0) {
    if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  // Runs after the group state has changed, so anything it calls already reads the new GetDown.
  TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && GetEnabled()) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FControlState.Contains(csLButtonDown)) {
    // Dragging off the button lifts it and dragging back presses it again. At width 23, X from 0
    // to 22 is inside and 23 is not.
    const bool Inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
    if (Inside != FPressed) {
      FPressed = Inside;
      Invalidate();
    }
  }
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    FMouseInside = Message.Msg == CM_MOUSEENTER;
    // Hovering alters only the flat look, whose raised edge depends on it.
    if (FFlat) Invalidate();
  }
  TGraphicControl::Dispatch(Message);
}

void TSpeedButton::SetMargin(int32_t Value) {
  if (FMargin == Value) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::Paint() {
  TCanvas* C = GetCanvas();
  RECT R{0, 0, FWidth, FHeight};
  const bool Pressed = IsPressed();
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(TRect{0, 0, FWidth, FHeight});
  HDC DC = C->GetHandle();
  if (Pressed)
    DrawEdge(DC, &R, FFlat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  else if (!FFlat || (FMouseInside && GetEnabled()))
    DrawEdge(DC, &R, FFlat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
  // Moves the content one pixel right and down along with the sunken edge.
  const int32_t Shift = Pressed ? 1 : 0;
  if (FMargin >= 0) {
    // Glyph and caption side by side from the margin.
    int32_t X = FMargin;
    if (!FGlyph->GetEmpty()) {
      // For example, a 16 by 16 glyph with margin 4 on a button 22 high is drawn at 4, 3, and the
      // caption starts at 24. Pressed, each moves by one.
      C->Draw(X + Shift, (FHeight - FGlyph->GetHeight()) / 2 + Shift, FGlyph.get());
      X += FGlyph->GetWidth() + 4;
    }
    const std::string Text = GetCaption();
    if (Text.empty()) return;
    C->SetFont(GetFont());
    if (!GetEnabled()) C->GetFont()->SetColor(clGrayText);
    C->GetBrush()->SetStyle(bsClear);
    RECT T{X + Shift, Shift, FWidth + Shift, FHeight + Shift};
    DrawText(C->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (!FGlyph->GetEmpty()) {
    // Without a margin the glyph wins: the caption is not drawn beside it.
    C->Draw((FWidth - FGlyph->GetWidth()) / 2 + Shift, (FHeight - FGlyph->GetHeight()) / 2 + Shift, FGlyph.get());
    return;
  }
  const std::string Text = GetCaption();
  if (Text.empty()) return;
  C->SetFont(GetFont());
  if (!GetEnabled()) C->GetFont()->SetColor(clGrayText);
  C->GetBrush()->SetStyle(bsClear);
  const TSize E = C->TextExtent(Text);
  C->TextOut((FWidth - E.cx) / 2 + Shift, (FHeight - E.cy) / 2 + Shift, Text);
}
