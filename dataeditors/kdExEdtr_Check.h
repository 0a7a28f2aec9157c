// The check editor, its view data and its style. Included by kdExEdtr.h.
#pragma once

enum TkdCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
enum TkdShowNullFieldStyle { nsUnchecked, nsInactive, nsGrayedChecked };

class TkdCheckEditViewData : public TkdEditViewData {
  KLV_CLASS(TkdCheckEditViewData, TkdEditViewData)
 public:
  TkdCheckEditViewData() = default;
  std::string Caption;
  TBitmap* Glyph = nullptr;
  int32_t GlyphCount = 6;
  TkdShowNullFieldStyle ShowNullFieldStyle = nsGrayedChecked;
  bool Pressed = false;
  TkdCheckBoxState State = cbsUnchecked;
};

class TkdCheckEditStyleController : public TkdEditStyleController {
  KLV_CLASS(TkdCheckEditStyleController, TkdEditStyleController)
 public:
  explicit TkdCheckEditStyleController(TComponent* AOwner);
  void RestoreDefaults() override;
};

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

  void SetCheckState(TkdCheckBoxState Value);
  TkdCheckBoxState GetCheckState() const { return FState; }
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  int32_t GetGlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int32_t Value);
  TkdShowNullFieldStyle GetShowNullFieldStyle() const { return FShowNullFieldStyle; }
  void SetShowNullFieldStyle(TkdShowNullFieldStyle Value);
  bool GetPressed() const { return FPressed; }

 protected:
  bool FAllowGrayed = false;
  TkdCheckBoxState FState = cbsUnchecked;
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FGlyphCount = 6;
  TkdShowNullFieldStyle FShowNullFieldStyle = nsGrayedChecked;
  bool FPressed = false;
  bool FTracking = false;
  bool FInternalChange = false;
};
