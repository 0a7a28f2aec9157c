#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdCheckEditViewData)
KLV_CLASS_IMPL(TkdCheckEditStyleController)
KLV_CLASS_IMPL(TkdCheckEditStyle)
KLV_CLASS_IMPL(TkdInplaceCheckEdit)

TkdCheckEditStyleController::TkdCheckEditStyleController(TComponent* AOwner) : TkdEditStyleController(AOwner) {}
void TkdCheckEditStyleController::RestoreDefaults() { TkdEditStyleController::RestoreDefaults(); }
TkdEditStyleController* TkdCheckEditStyle::DefaultController() const { return TkdEditStyle::DefaultController(); }
TSize GetCheckGlyphSize(TBitmap* Glyph, int32_t Count) { return GetCheckBoxSize(); }
TkdInplaceCheckEdit::TkdInplaceCheckEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {}
TkdInplaceCheckEdit::~TkdInplaceCheckEdit() = default;
void TkdInplaceCheckEdit::Toggle() {}
void TkdInplaceCheckEdit::SetCheckState(TkdCheckBoxState Value) { FState = Value; }
void TkdInplaceCheckEdit::SetGlyph(TBitmap* Value) {}
void TkdInplaceCheckEdit::SetGlyphCount(int32_t Value) { FGlyphCount = Value; }
void TkdInplaceCheckEdit::SetShowNullFieldStyle(TkdShowNullFieldStyle Value) { FShowNullFieldStyle = Value; }
