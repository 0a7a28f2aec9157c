// The check editor, its view data and its style. Included by kdExEdtr.h.
#pragma once

// Declares a three-state check editor for container cells and forms, with the view data it is
// painted from and the style that gives its defaults. The editor holds the live state and copies
// it into TkdCheckEditViewData, from which the static methods draw, measure and lay out without an
// editor object. The enum values 0, 1 and 2 are also the editor's value as a number and the image
// index in a glyph strip, so their order must stay.
enum TkdCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
// Matters for an enabled grayed box drawn without a glyph strip: no mark, the inactive look, or a
// dimmed check mark.
enum TkdShowNullFieldStyle { nsUnchecked, nsInactive, nsGrayedChecked };

// A snapshot for one painting or measuring pass. Later changes of the editor do not reach it.
class TkdCheckEditViewData : public TkdEditViewData {
  KLV_CLASS(TkdCheckEditViewData, TkdEditViewData)
 public:
  TkdCheckEditViewData() = default;
  std::string Caption;
  // Not owned: it points at the editor's own bitmap.
  TBitmap* Glyph = nullptr;
  // Three states, each normal and pressed, make 6 images.
  int32_t GlyphCount = 6;
  TkdShowNullFieldStyle ShowNullFieldStyle = nsGrayedChecked;
  bool Pressed = false;
  TkdCheckBoxState State = cbsUnchecked;
  // Height-only mode: nothing is drawn, MeasuredHeight gets the box height.
  bool MeasureOnly = false;
  // Written by DrawContent when MeasureOnly is set, and otherwise left at 0.
  int32_t MeasuredHeight = 0;
};

class TkdCheckEditStyleController : public TkdEditStyleController {
  KLV_CLASS(TkdCheckEditStyleController, TkdEditStyleController)
 public:
  explicit TkdCheckEditStyleController(TComponent* AOwner);
  void RestoreDefaults() override;
};

// Differs from the base style in where its defaults come from: the shared check controller, if
// there is one.
class TkdCheckEditStyle : public TkdEditStyle {
  KLV_CLASS(TkdCheckEditStyle, TkdEditStyle)
 public:
  explicit TkdCheckEditStyle(TkdInplaceEdit* AEdit) : TkdEditStyle(AEdit) {}
  TkdEditStyleController* DefaultController() const override;
};

// One glyph's size of a strip of Count glyphs (the default check size without one).
TSize GetCheckGlyphSize(TBitmap* Glyph, int32_t Count);

class TkdInplaceCheckEdit : public TkdInplaceEdit {
  KLV_CLASS(TkdInplaceCheckEdit, TkdInplaceEdit)
 public:
  explicit TkdInplaceCheckEdit(TComponent* AOwner);
  ~TkdInplaceCheckEdit() override;

  virtual void Toggle();

  // Fires OnClick and the change notice on a real change, also when called from code. LoadValue is
  // the silent way.
  void SetCheckState(TkdCheckBoxState Value);
  TkdCheckBoxState GetCheckState() const { return FState; }
  bool GetAllowGrayed() const { return FAllowGrayed; }
  // Affects the next Toggle from unchecked and nothing else: a box that is already grayed stays
  // so.
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  int32_t GetGlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int32_t Value);
  TkdShowNullFieldStyle GetShowNullFieldStyle() const { return FShowNullFieldStyle; }
  void SetShowNullFieldStyle(TkdShowNullFieldStyle Value);
  bool GetPressed() const { return FPressed; }

  // Overrides of the editor base.
  void LoadValue(const Variant& Value) override;
  Variant GetDisplayValue(bool PaintCopy) override;
  Variant GetEditValue() override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  std::unique_ptr<TkdEditStyle> CreateStyleOfClass() override;
  void ContainerClick() override;
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);
  static int32_t GetAutoHeight(TkdEditViewData* ViewData);
  // Makes the class that CreateViewData and DrawContent look for with their casts.
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdCheckEditViewData>(); }
  // The box and the caption area in a content rectangle.
  static void LayoutBox(const TRect& R, TSize Glyph, TAlignment Alignment, TRect& Box, TRect& Caption);
  // The glyph of a strip of Count: the state, 3 more while pressed, folded into a strip of 3.
  static int32_t GlyphIndex(TkdCheckBoxState State, bool Pressed, int32_t Count);

 protected:
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  LRESULT DialogCode() override;
  bool PointInClient(int32_t X, int32_t Y);
  void SetPressed(bool Value);
  void StopTracking();

  TkdExEdtrScope FResourceScope;
  // True from the space key's press to its release, so the character in between does not toggle as
  // well.
  bool FSpaceDown = false;
  bool FAllowGrayed = false;
  TkdCheckBoxState FState = cbsUnchecked;
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FGlyphCount = 6;
  TkdShowNullFieldStyle FShowNullFieldStyle = nsGrayedChecked;
  // The pressed look, from mouse or space. It goes false when a drag leaves the client area, while
  // FTracking stays true.
  bool FPressed = false;
  // True from a left press on the editor until the release or a cancel.
  bool FTracking = false;
  // Raised while LoadValue runs, which keeps SetCheckState from firing events.
  bool FInternalChange = false;
};

// The standalone check editor of forms.
class TkdCheckEdit : public TkdInplaceCheckEdit {
  KLV_CLASS(TkdCheckEdit, TkdInplaceCheckEdit)
 public:
  explicit TkdCheckEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};
