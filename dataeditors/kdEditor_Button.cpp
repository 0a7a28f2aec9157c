// The button editor and its edit buttons.
#include "classlib/Format.h"
#include "dataeditors/kdEditor.h"

// Implements an editor's push buttons and the collection that owns them. Button setters store a
// value and report through Changed, which leads to the collection's Update and on to
// ButtonsChanged, where a lone button becomes the default and the in-place collection has its
// editor refresh its style. For painting, the editor copies visible buttons into view data. Clicks
// come back as visible positions and are translated to collection indexes before OnButtonClick
// fires.
KLV_CLASS_IMPL(TkdEditButton)
KLV_CLASS_IMPL(TkdEditButtons)
KLV_CLASS_IMPL(TkdInplaceEditButtons)
KLV_CLASS_IMPL(TkdInplaceButtonEdit)

const char* const SkdTooManyButtons = "Too many buttons ( >= %d)";

namespace {

// A full collection takes no more buttons (checked before the button joins it).
TCollection* WithRoom(TCollection* C) {
  // Runs while the base constructor's argument is evaluated, so a throw leaves the collection
  // untouched. With a limit of 8, a count of 7 passes and 8 throws; a null collection skips the
  // check.
  if (C && C->GetCount() >= kdMaxEditButtons) throw Exception(Format(SkdTooManyButtons, {kdMaxEditButtons}));
  return C;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdEditButton

TkdEditButton::TkdEditButton(TCollection* ACollection) : TCollectionItem(WithRoom(ACollection)) {}

TkdEditButton::~TkdEditButton() = default;

// Leaves FDefault alone. Fields are written directly so that one Changed call covers them all.
void TkdEditButton::RestoreDefaults() {
  FGlyph.reset();
  FKind = bkEllipsis;
  FLeftAlignment = false;
  FVisible = true;
  FWidth = 0;
  Changed(true);
}

void TkdEditButton::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdEditButton*>(Source)) {
    TCollection* C = GetCollection();
    // Groups the notifications of the setters below; a button without a collection has nothing to
    // group.
    if (C) C->BeginUpdate();
    RestoreDefaults();
    SetDefault(Src->FDefault);
    // Reads the field, not GetGlyph, so a source without a glyph does not gain an empty bitmap.
    SetGlyph(Src->FGlyph.get());
    SetKind(Src->FKind);
    SetLeftAlignment(Src->FLeftAlignment);
    SetVisible(Src->FVisible);
    SetWidth(Src->FWidth);
    if (C) C->EndUpdate();
    return;
  }
  TCollectionItem::Assign(Source);
}

void TkdEditButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  // At most one button may be the default, so the flag is cleared on every item before this one
  // takes it.
  if (Value && GetCollection()) {
    for (int32_t I = 0; I < GetCollection()->GetCount(); ++I)
      static_cast<TkdEditButton*>(GetCollection()->GetItem(I))->FDefault = false;
  }
  FDefault = Value;
  Changed(true);
}

// Creates the bitmap on first use and never returns null, so a non-null result doesn't prove there
// is an image; HasGlyph does.
TBitmap* TkdEditButton::GetGlyph() {
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  return FGlyph.get();
}

void TkdEditButton::SetGlyph(TBitmap* Value) {
  if (!Value)
    FGlyph.reset();
  else
    GetGlyph()->Assign(Value);
  Changed(true);
}

void TkdEditButton::SetKind(TkdEditButtonKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  Changed(true);
}

void TkdEditButton::SetLeftAlignment(bool Value) {
  if (FLeftAlignment == Value) return;
  FLeftAlignment = Value;
  Changed(true);
}

void TkdEditButton::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(true);
}

void TkdEditButton::SetWidth(int32_t Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  Changed(true);
}

// ---------------------------------------------------------------------------------------
// TkdEditButtons

TkdEditButtons::TkdEditButtons(TkdInplaceEdit* AEdit) : TCollection(TkdEditButton::StaticClass()), FEdit(AEdit) {}

int32_t TkdEditButtons::VisibleCount() const {
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I) N += GetItem(I)->GetVisible() ? 1 : 0;
  return N;
}

// Hidden buttons don't use up the count: with visibility true, false, true, VisibleIndex 1 returns
// 2.
int32_t TkdEditButtons::VisibleToIndex(int32_t VisibleIndex) const {
  if (VisibleIndex < 0) return -1;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (GetItem(I)->GetVisible() && VisibleIndex-- == 0) return I;
  return -1;
}

TkdEditButton* TkdEditButtons::VisibleButton(int32_t VisibleIndex) const {
  const int32_t I = VisibleToIndex(VisibleIndex);
  return I >= 0 ? GetItem(I) : nullptr;
}

void TkdEditButtons::RestoreDefaults() {
  BeginUpdate();
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RestoreDefaults();
  EndUpdate();
}

void TkdEditButtons::Update(TCollectionItem*) { ButtonsChanged(); }

void TkdEditButtons::ButtonsChanged() {
  const bool Loading = FEdit && FEdit->ComponentState().Contains(csLoading);
  // Sets the field directly because SetDefault would call Changed and notify again from inside an
  // update. During loading the flag is left as read.
  if (!Loading && GetCount() == 1) GetItem(0)->FDefault = true;
}

void TkdInplaceEditButtons::ButtonsChanged() {
  TkdEditButtons::ButtonsChanged();
  // Comes after the base call so the editor sees the settled default flag.
  if (GetEdit()) GetEdit()->StyleChanged();
}

// ---------------------------------------------------------------------------------------
// TkdInplaceButtonEdit

TkdInplaceButtonEdit::TkdInplaceButtonEdit(TComponent* AOwner)
    : TkdInplaceDropDownEdit(AOwner), FButtons(std::make_unique<TkdInplaceEditButtons>(this)) {
  FButtons->Add();
}

TkdInplaceButtonEdit::~TkdInplaceButtonEdit() = default;

void TkdInplaceButtonEdit::SetViewStyle(TkdButtonEditViewStyle Value) {
  if (FViewStyle == Value) return;
  FViewStyle = Value;
  // Without a handle there is no window to rebuild, so storing the style is enough.
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceButtonEdit::Loaded() {
  TkdInplaceDropDownEdit::Loaded();
  if (!FExistButtons) FButtons->Clear();
}

void TkdInplaceButtonEdit::ButtonsToViewData(TkdDropDownEditViewData* VD) {
  TkdInplaceDropDownEdit::ButtonsToViewData(VD);
  VD->ButtonCount = 0;
  // Clears entries left from an earlier, longer button list.
  for (auto& B : VD->Buttons) B = TkdEditButtonViewInfo{};
  if (VD->ButtonsHidden) return;
  // V counts visible buttons only, so B.Index is the position ButtonClick expects, not the
  // collection index.
  int32_t V = 0;
  for (int32_t I = 0; I < FButtons->GetCount() && V < kdMaxEditButtons; ++I) {
    TkdEditButton* Btn = FButtons->GetItem(I);
    if (!Btn->GetVisible()) continue;
    TkdEditButtonViewInfo& B = VD->Buttons[V];
    B.Glyph = Btn->GetGlyph();
    B.Index = V;
    B.Kind = static_cast<int32_t>(Btn->GetKind()) == bkEllipsis ? 0 : Btn->GetKind() == bkDown ? 1 : 2;
    B.LeftAligned = Btn->GetLeftAlignment();
    // Width 0 means automatic. DefaultButtonWidth receives B, so the fields above are filled
    // first.
    B.Width = Btn->GetWidth() ? Btn->GetWidth() : DefaultButtonWidth(VD, B);
    ++V;
  }
  VD->ButtonCount = V;
  VD->ButtonOnly = FViewStyle == TkdButtonEditViewStyle::vsButtonOnly && V > 0;
}

std::unique_ptr<TkdEditViewData> TkdInplaceButtonEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceDropDownEdit::CreateViewData(PaintCopy);
  VD->IsEditClass = IsEditClass();
  return VD;
}

// Does nothing when the default button is hidden or absent.
void TkdInplaceButtonEdit::PressDefault() {
  for (int32_t V = 0; V < FButtons->VisibleCount(); ++V)
    if (FButtons->VisibleButton(V)->GetDefault()) {
      ButtonClick(V);
      return;
    }
}

void TkdInplaceButtonEdit::ButtonClick(int32_t VisibleIndex) {
  const int32_t I = FButtons->VisibleToIndex(VisibleIndex);
  if (OnButtonClick && I >= 0) OnButtonClick(this, I);
  // Runs even when the position matches no button or no handler is set.
  DoDropDown();
}

void TkdInplaceButtonEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Outside vsStandard, IsEditClass is false, so left and right move through the container
  // instead.
  if (FViewStyle != TkdButtonEditViewStyle::vsStandard && (Key == VK_LEFT || Key == VK_RIGHT)) {
    NavigateContainer(Key == VK_LEFT);
    Key = 0;
    return;
  }
  if (FButtons->GetCount() > 0 && ShortCut(Key, Shift) == FClickKey) {
    if (HandleAllocated()) {
      MSG M;
      // Removes the character message already queued for this keystroke, which would otherwise
      // still reach the edit after Key is zeroed.
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    PressDefault();
    Key = 0;
    return;
  }
  TkdInplaceDropDownEdit::KeyDown(Key, Shift);
}

LRESULT TkdInplaceButtonEdit::DialogCode() {
  LRESULT R = TkdInplaceDropDownEdit::DialogCode();
  // Asks the dialog manager to deliver arrow keys here instead of using them to move focus.
  if (IsInplace()) R |= DLGC_WANTARROWS;
  return R;
}
