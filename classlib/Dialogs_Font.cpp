// The font dialog: TFontDialog and the form it shows (classlib/Dialogs.h).
#include <algorithm>

#include "classlib/Dialogs.h"
#include "classlib/Graphics.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/InterfaceTexts.h"

// Lets the user choose a font family, a size, bold and italic in a modal form. Execute loads the
// dialog's font into the form with SetFont, runs it, and writes back through GetFont only after
// mrOk. The two edit boxes hold the answer; the lists merely fill them, and FamilyRow and ReadSize
// judge their text in Accept, in GetFont and for the sample. FSyncing keeps the name box and the
// family list from answering each other's changes.
KLV_CLASS_IMPL(TFontDialog)
KLV_CLASS_IMPL(TFontDialogForm)

std::function<void(TFontDialogForm&)> TFontDialogForm::TestDriver;

namespace {

namespace kp = klv::platform;
constexpr int32_t kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The row of the first family that begins with Text (case ignored), -1 for none.
int32_t FamilyRow(const TStrings* Names, const std::string& Text, bool Whole) {
  // Empty text would count as the beginning of any name, so it is turned away first. Whole asks
  // for the full name: with the rows Arial and Courier New, "cou" gives 1 when Whole is false and
  // -1 when it is true.
  if (Text.empty()) return -1;
  const std::string Want = AnsiLowerCase(Text);
  for (int32_t I = 0; I < Names->GetCount(); ++I) {
    const std::string N = AnsiLowerCase(Names->Get(I));
    if (Whole ? N == Want : N.compare(0, Want.size(), Want) == 0) return I;
  }
  return -1;
}

// Blanks around the number are dropped and the rest must be digits, so " 12 " gives 12 while "-12"
// and "10.5" fail. "0" is converted and then refused, so Size may be overwritten even when the
// answer is false.
bool ReadSize(const std::string& Text, int32_t& Size) {
  const std::string T = Trim(Text);
  return !T.empty() && T.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(T, Size) && Size >= 1 &&
         Size <= TFontDialogForm::kMaxSize;
}

}  // namespace

TFontDialog::TFontDialog(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

void TFontDialog::SetFont(TFont* Value) { FFont->Assign(Value); }

bool TFontDialog::Execute() {
  TFontDialogForm Form(nullptr);
  Form.SetFont(FFont.get());
  const TModalResult Result = RunDialogForm(Form, TFontDialogForm::TestDriver);
  // GetFont tests the entries again, so an mrOk that did not come through Accept, such as one set
  // by a test driver, cannot store an unknown family or a bad size.
  return Result == mrOk && Form.GetFont(FFont.get());
}

TFontDialogForm::TFontDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(kp::InterfaceText(kp::itFontTitle));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(430);
  SetClientHeight(300);
  auto Label = [this](const std::string& Caption, int32_t X, int32_t Y, TWinControl* For) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(X, Y, 150, 16);
    L->SetCaption(Caption);
    L->SetFocusControl(For);
  };
  edName = new TEdit(this);
  edName->SetParent(this);
  edName->SetBounds(10, 28, 200, 22);
  edName->OnChange = MakeEvent(this, &TFontDialogForm::NameChange);
  lbNames = new TListBox(this);
  lbNames->SetParent(this);
  lbNames->SetBounds(10, 52, 200, 160);
  lbNames->GetItems()->Assign(Screen->GetFonts());
  lbNames->OnClick = MakeEvent(this, &TFontDialogForm::NamesClick);
  lbNames->OnDblClick = [this](TObject*) { Accept(); };
  Label(kp::InterfaceText(kp::itFontLabel), 10, 8, edName);
  edSize = new TEdit(this);
  edSize->SetParent(this);
  edSize->SetBounds(220, 28, 60, 22);
  edSize->SetMaxLength(4);
  edSize->OnChange = [this](TObject*) { UpdateSample(); };
  lbSizes = new TListBox(this);
  lbSizes->SetParent(this);
  lbSizes->SetBounds(220, 52, 60, 160);
  for (int32_t S : kFontSizes) lbSizes->GetItems()->Add(IntToStr(S));
  lbSizes->OnClick = MakeEvent(this, &TFontDialogForm::SizesClick);
  Label(kp::InterfaceText(kp::itSizeLabel), 220, 8, edSize);
  cbBold = new TCheckBox(this);
  cbBold->SetParent(this);
  cbBold->SetBounds(290, 28, 130, 20);
  cbBold->SetCaption(kp::InterfaceText(kp::itBold));
  cbBold->OnClick = MakeEvent(this, &TFontDialogForm::StyleClick);
  cbItalic = new TCheckBox(this);
  cbItalic->SetParent(this);
  cbItalic->SetBounds(290, 52, 130, 20);
  cbItalic->SetCaption(kp::InterfaceText(kp::itItalic));
  cbItalic->OnClick = MakeEvent(this, &TFontDialogForm::StyleClick);
  lbSample = new TLabel(this);
  lbSample->SetParent(this);
  lbSample->SetAutoSize(false);
  lbSample->SetBounds(10, 222, 270, 70);
  lbSample->SetCaption(kp::InterfaceText(kp::itFontSample));
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(320, 230, 100, 25);
  btOk->SetCaption(kp::InterfaceText(kp::itOK));
  btOk->SetDefault(true);
  // OK carries no modal result of its own: it closes the form through Accept, so a refused entry
  // keeps it open. Cancel checks nothing.
  btOk->OnClick = [this](TObject*) { Accept(); };
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetBounds(320, 262, 100, 25);
  btCancel->SetCaption(kp::InterfaceText(kp::itCancel));
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
}

void TFontDialogForm::SetFont(TFont* Value) {
  edName->SetText(Value->GetName());
  edSize->SetText(IntToStr(Value->GetSize()));
  cbBold->SetChecked(Value->GetStyle().Contains(fsBold));
  cbItalic->SetChecked(Value->GetStyle().Contains(fsItalic));
  // The whole font is copied first, so a family missing from the list still shows in the sample;
  // UpdateSample only replaces the name when it finds a row.
  lbSample->GetFont()->Assign(Value);
  UpdateSample();
}

bool TFontDialogForm::GetFont(TFont* Font) const {
  const int32_t Row = FamilyRow(lbNames->GetItems(), Trim(edName->GetText()), true);
  int32_t Size;
  // Both entries are tested before the font is touched, so a false answer leaves it unchanged.
  if (Row < 0 || !ReadSize(edSize->GetText(), Size)) return false;
  // Starts from the styles the font already has, so underline and strikeout survive; only bold and
  // italic follow the boxes.
  TFontStyles Style = Font->GetStyle();
  Style.Exclude(fsBold);
  Style.Exclude(fsItalic);
  if (cbBold->GetChecked()) Style.Include(fsBold);
  if (cbItalic->GetChecked()) Style.Include(fsItalic);
  // The family's own spelling, whatever the case typed.
  Font->SetName(lbNames->GetItems()->Get(Row));
  Font->SetSize(Size);
  Font->SetStyle(Style);
  return true;
}

bool TFontDialogForm::Accept() {
  if (FamilyRow(lbNames->GetItems(), Trim(edName->GetText()), true) < 0)
    return RefuseDialogEntry(edName, kp::InterfaceText(kp::itFontNameUnknown));
  int32_t Size;
  if (!ReadSize(edSize->GetText(), Size)) return RefuseDialogEntry(edSize, kp::InterfaceText(kp::itFontSizeInvalid));
  SetModalResult(mrOk);
  return true;
}

void TFontDialogForm::NameChange(TObject*) {
  if (FSyncing) return;
  TScopedValue Syncing(FSyncing, true);
  // A beginning is enough here, so the list follows the typing; no match gives -1, which clears
  // the selection.
  const int32_t Row = FamilyRow(lbNames->GetItems(), Trim(edName->GetText()), false);
  lbNames->SetItemIndex(Row);
  if (Row >= 0) lbNames->SetTopIndex(Row);
  UpdateSample();
}

void TFontDialogForm::NamesClick(TObject*) {
  const int32_t Row = lbNames->GetItemIndex();
  if (Row < 0 || FSyncing) return;
  TScopedValue Syncing(FSyncing, true);
  edName->SetText(lbNames->GetItems()->Get(Row));
  // Needed here because NameChange returns at once while FSyncing is set.
  UpdateSample();
}

void TFontDialogForm::SizesClick(TObject*) {
  const int32_t Row = lbSizes->GetItemIndex();
  // The new text raises the size box's OnChange, which updates the sample. Nothing moves the size
  // list in return, so no guard is needed.
  if (Row >= 0) edSize->SetText(lbSizes->GetItems()->Get(Row));
}

void TFontDialogForm::StyleClick(TObject*) { UpdateSample(); }

void TFontDialogForm::UpdateSample() {
  if (!lbSample) return;
  TFont* F = lbSample->GetFont();
  const int32_t Row = FamilyRow(lbNames->GetItems(), Trim(edName->GetText()), true);
  // A half-typed name leaves the sample in the last family found.
  if (Row >= 0) F->SetName(lbNames->GetItems()->Get(Row));
  int32_t Size;
  // The cap of 72 is for the sample alone; GetFont hands back the full size.
  if (ReadSize(edSize->GetText(), Size)) F->SetSize(std::min(Size, 72));
  TFontStyles Style;
  if (cbBold && cbBold->GetChecked()) Style.Include(fsBold);
  if (cbItalic && cbItalic->GetChecked()) Style.Include(fsItalic);
  F->SetStyle(Style);
}
