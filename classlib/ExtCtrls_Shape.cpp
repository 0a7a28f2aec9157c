// TShape (classlib/ExtCtrls_Shape.h).
#include "classlib/ExtCtrls_Shape.h"

#include <algorithm>

KLV_CLASS_IMPL(TShape)

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
  FWidth = 65;
  FHeight = 65;
  FBrush->OnChange = MakeEvent(this, &TShape::StyleChanged);
  FPen->OnChange = MakeEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() {
  FBrush->OnChange = nullptr;
  FPen->OnChange = nullptr;
}

void TShape::SetShape(TShapeType Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TShape::StyleChanged(TObject*) { Invalidate(); }

void TShape::Paint() {
  TCanvas* C = GetCanvas();
  C->SetPen(FPen.get());
  C->SetBrush(FBrush.get());
  // The pen's width stays inside the control.
  const int32_t PW = FPen->GetWidth();
  // The pen is centred on the outline, so the outline moves in by half its width. With a pen of 3,
  // a 65 pixel control gets 1 to 64; the far edge is excluded, so the line runs along pixel 63 and
  // reaches 64.
  int32_t X = PW / 2, Y = X;
  int32_t W = FWidth - PW + 1, H = FHeight - PW + 1;
  // A pen of width 0 still draws a one-pixel line, so W and H are brought to the values width 1
  // gives.
  if (PW == 0) {
    --W;
    --H;
  }
  const int32_t S = std::min(W, H);
  // A 60 by 40 control with a pen of 1 gives S = 40 and X = 10, which centres the figure.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    X += (W - S) / 2;
    Y += (H - S) / 2;
    W = H = S;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare: C->Rectangle(X, Y, X + W, Y + H); break;
    case stRoundRect:
    case stRoundSquare: C->RoundRect(X, Y, X + W, Y + H, S / 4, S / 4); break;
    case stEllipse:
    case stCircle: C->Ellipse(X, Y, X + W, Y + H); break;
  }
}
