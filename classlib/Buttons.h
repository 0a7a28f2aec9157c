// TSpeedButton: a tool button without a window of its own, showing a picture or a
// caption, raised when flat only while the mouse is over it, sunk while pressed or down.
#pragma once

#include <memory>
#include <string>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

class TSpeedButton : public TGraphicControl {
  KLV_CLASS(TSpeedButton, TGraphicControl)
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  // The picture, centred (owned; empty: the caption is shown instead).
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  // -1: the glyph, or else the caption, centred. 0 and more: the glyph that many pixels in
  // from the left, with the caption (when there is one) 4 pixels after it.
  int32_t GetMargin() const { return FMargin; }
  void SetMargin(int32_t Value);
  // A button of a group (GroupIndex not 0) stays down once clicked, and releases the
  // group's other buttons of its parent; AllowAllUp lets a click release it again.
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value) { FGroupIndex = Value; }
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool GetDown() const { return FDown; }
  void SetDown(bool Value);
  // Whether it is drawn pressed now (the mouse held on it, or down).
  bool IsPressed() const { return FPressed || FDown; }

  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Dispatch(TMessage& Message) override;

 private:
  void GlyphChanged(TObject* Sender);
  std::unique_ptr<TBitmap> FGlyph;
  bool FFlat = false;
  int32_t FMargin = -1;
  int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FPressed = false;  // the left button went down on it and is held over it
  bool FMouseInside = false;
};
