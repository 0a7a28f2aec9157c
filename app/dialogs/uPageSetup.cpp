// The page-setup dialog: its two pages built in code, the margin fields kept to digits, OK
// refusing margins that leave no text area.
#include "app/dialogs/uPageSetup.h"

#include "classlib/Dialogs.h"
#include "classlib/SysUtils.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmPageSetup)

namespace {

// The label's owner is the parent's owner, not the parent, so Parent must itself have been created
// with the form as owner. That puts the label among the form's own components, where a walk over
// them finds it.
TLabel* AddLabel(TWinControl* Parent, const std::string& Caption, int32_t X, int32_t Y) {
  auto* L = new TLabel(Parent->GetOwner());
  L->SetCaption(Caption);
  L->SetLeft(X);
  L->SetTop(Y);
  L->SetParent(Parent);
  return L;
}

TGroupBox* AddGroup(TWinControl* Parent, const std::string& Caption, int32_t X, int32_t Y, int32_t W, int32_t H) {
  auto* G = new TGroupBox(Parent->GetOwner());
  G->SetCaption(Caption);
  G->SetBounds(X, Y, W, H);
  G->SetParent(Parent);
  return G;
}

// A whole number of at most nine digits, else 0.
int32_t FieldNumber(const std::string& Text) {
  // Nine digits give at most 999999999, which fits int32_t, so the loop below needs no overflow
  // check; a tenth digit could exceed the type.
  if (Text.empty() || Text.size() > 9) return 0;
  int32_t Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return 0;
    // Shifts the digits read so far one place to the left: "125" goes through 1, 12 and 125.
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

}  // namespace

TfmPageSetup::TfmPageSetup(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmPageSetup");
  SetCaption(Cp1251("Параметры страницы"));
  HelpContext = 8;
  SetClientWidth(330);
  SetClientHeight(262);
  btCancel = AddCancelButton();
  // OK closes only when the margins are accepted.
  btClose->SetModalResult(mrNone);
  btClose->OnClick = MakeEvent(this, &TfmPageSetup::btOKClick);

  pcPageSetup = new TkcPageControl(this);
  pcPageSetup->SetName("pcPageSetup");
  pcPageSetup->SetBounds(8, 8, 314, 200);
  pcPageSetup->SetParent(this);
  auto Sheet = [this](const char* Name, const char* Caption) {
    auto* S = new TkcTabSheet(this);
    S->SetName(Name);
    S->SetPageControl(pcPageSetup);
    S->SetCaption(Cp1251(Caption));
    S->SetColor(clBtnFace);
    return S;
  };
  tsMargins = Sheet("tsMargins", "&Отступы");
  tsOptions = Sheet("tsOptions", "О&пции");

  // Makes one margin row: caption, edit, unit. The labels sit 3 pixels lower than the edit to line
  // up with its text. The five edits share one key handler, which sees typed characters; text set
  // in another way is left to NormalizeMarginFields and FieldNumber.
  auto Field = [this](TWinControl* Parent, const char* Name, const char* Caption, int32_t Y) {
    AddLabel(Parent, Cp1251(Caption), 12, Y + 3);
    auto* E = new TEdit(this);
    E->SetName(Name);
    E->SetBounds(90, Y, 50, 21);
    E->SetMaxLength(3);
    E->SetParent(Parent);
    E->OnKeyPress = MakeEvent(this, &TfmPageSetup::edMarginLeftKeyPress);
    AddLabel(Parent, Cp1251("мм"), 146, Y + 3);
    return E;
  };
  TGroupBox* Fields = AddGroup(tsMargins, Cp1251("Поля"), 8, 4, 290, 122);
  edMarginLeft = Field(Fields, "edMarginLeft", "Слева", 18);
  edMarginRight = Field(Fields, "edMarginRight", "Справа", 43);
  edMarginTop = Field(Fields, "edMarginTop", "Сверху", 68);
  edMarginBottom = Field(Fields, "edMarginBottom", "Снизу", 93);
  TGroupBox* Other = AddGroup(tsMargins, Cp1251("Другое"), 8, 128, 290, 42);
  edMarginGutter = Field(Other, "edMarginGutter", "Линейка", 14);

  TGroupBox* Print = AddGroup(tsOptions, Cp1251("Печать"), 8, 4, 290, 166);
  // The box has no caption of its own; a separate label carries the text. SetFocusControl ties the
  // two together, and Label7Click follows that link to find the box to toggle.
  auto Box = [&](const char* Name, const char* Caption, int32_t Y) {
    auto* C = new TCheckBox(this);
    C->SetName(Name);
    C->SetCaption("");
    C->SetBounds(12, Y, 17, 17);
    C->SetParent(Print);
    TLabel* L = AddLabel(Print, Cp1251(Caption), 32, Y + 1);
    L->SetFocusControl(C);
    L->OnClick = MakeEvent(this, &TfmPageSetup::Label7Click);
    return C;
  };
  cbLineNumbers = Box("cbLineNumbers", "Печатать номера строк", 20);
  cbLineNumbersInMargin = Box("cbLineNumbersInMargin", "Номера строк на линейке", 44);
  cbColors = Box("cbColors", "Цветная печать", 68);
  cbHighlight = Box("cbHighlight", "Подсвечивать синтаксис", 92);
  cbWrap = Box("cbWrap", "Переносить строки", 116);
  cbColontituls = Box("cbColontituls", "Печатать колонтитулы", 140);
  // The keys go to the first margin, the pages' tabs right after the fields.
  pcPageSetup->SetTabOrder(0);
  OnShow = [this](TObject*) {
    if (edMarginLeft->CanFocus()) edMarginLeft->SetFocus();
  };
}

void TfmPageSetup::SetValues(const TPageSetupValues& V) {
  // The order must match MarginFields() and OptionBoxes(), since values and controls are paired by
  // index alone. A new setting has to go in at the same position here, in GetValues and in the
  // header's array.
  const int32_t Margins[5] = {V.Left, V.Right, V.Top, V.Bottom, V.Gutter};
  const bool Flags[6] = {V.LineNumbers, V.NumbersInMargin, V.Colors, V.Highlight, V.Wrap, V.Colontituls};
  for (size_t I = 0; I < 5; ++I) MarginFields()[I]->SetText(std::to_string(Margins[I]));
  for (size_t I = 0; I < 6; ++I) OptionBoxes()[I]->SetChecked(Flags[I]);
}

TPageSetupValues TfmPageSetup::GetValues() const {
  TPageSetupValues V;
  // Pointers into V in the same order as in SetValues, so that the loops below write each
  // control's value straight to its member.
  int32_t* Margins[5] = {&V.Left, &V.Right, &V.Top, &V.Bottom, &V.Gutter};
  bool* Flags[6] = {&V.LineNumbers, &V.NumbersInMargin, &V.Colors, &V.Highlight, &V.Wrap, &V.Colontituls};
  for (size_t I = 0; I < 5; ++I) *Margins[I] = FieldNumber(MarginFields()[I]->GetText());
  for (size_t I = 0; I < 6; ++I) *Flags[I] = OptionBoxes()[I]->GetChecked();
  return V;
}

void TfmPageSetup::NormalizeMarginFields() {
  for (TEdit* E : MarginFields()) {
    const std::string Text = Trim(E->GetText());
    // Text that is not blank stays as typed apart from the trimming: "12a" remains in the field
    // and FieldNumber later reads it as 0.
    E->SetText(Text.empty() ? "0" : Text);
  }
}

void TfmPageSetup::btOKClick(TObject*) {
  // Must come before GetValues: FieldNumber does not trim, so " 7" would be read as 0 instead of
  // 7.
  NormalizeMarginFields();
  const TPageSetupValues Values = GetValues();
  // Margins wider or taller than the sheet would print nothing but the header: refused,
  // the dialog stays open on them.
  if (!MarginsLeaveTextArea(Values)) {
    MessageDlg(Cp1251("Поля страницы не оставляют места для текста!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    // The margins page comes to the front before the focus moves, because the refusal may happen
    // while the options page is showing and the first margin field lies on the other one.
    pcPageSetup->SetActivePage(tsMargins);
    if (edMarginLeft->CanFocus()) edMarginLeft->SetFocus();
    return;
  }
  // An empty OnApply is allowed and skipped. The values are handed over before the modal result is
  // set, while the dialog's fields can still be read by the callee.
  if (OnApply) OnApply(Values);
  SetModalResult(mrOk);
}

void TfmPageSetup::edMarginLeftKeyPress(TObject*, char& Key) {
  // A zeroed Key drops the character. Backspace arrives here as a character too, so it has to be
  // let through by name.
  if ((Key < '0' || Key > '9') && Key != '\b') Key = 0;
}

void TfmPageSetup::Label7Click(TObject* Sender) {
  // Sender must be a label, as the static_cast does not check it. A label with no focus control,
  // or one tied to something other than a check box, gives null here and the click does nothing.
  if (auto* Box = dynamic_cast<TCheckBox*>(static_cast<TLabel*>(Sender)->GetFocusControl()))
    Box->SetChecked(!Box->GetChecked());
}
