// TShape: a rectangle, square, rounded rectangle, ellipse or circle drawn with its own pen
// and brush (colour swatches, frames).
#pragma once

#include <memory>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
  KLV_CLASS(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;

  // Both are owned; a change repaints.
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TShapeType GetShape() const { return FShape; }
  void SetShape(TShapeType Value);

 protected:
  void Paint() override;

 private:
  void StyleChanged(TObject* Sender);
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TShapeType FShape = stRectangle;
};
