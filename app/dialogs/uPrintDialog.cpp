// The print and printer set-up dialogs built in code, and their checks on OK.
#include "app/dialogs/uPrintDialog.h"

#include <memory>

#include "classlib/Dialogs.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmPrint)

namespace {

// Parent is both the owner and the parent of the label, so X and Y count from the corner of that
// control: the form for most labels, the group box for the one between the page fields.
TLabel* AddLabel(TWinControl* Parent, const std::string& Caption, int32_t X, int32_t Y) {
  auto* L = new TLabel(Parent);
  L->SetCaption(Caption);
  L->SetLeft(X);
  L->SetTop(Y);
  L->SetParent(Parent);
  return L;
}

// A whole number of one to six digits, else -1.
int32_t FieldNumber(const std::string& Text) {
  const std::string T = Trim(Text);
  // Six digits keep the value at 999999 or less, so the sum below cannot overflow. The result -1
  // lies below the least number that GetChoice accepts, which is 1.
  if (T.empty() || T.size() > 6) return -1;
  int32_t Value = 0;
  for (char C : T) {
    // A sign is refused like any other character, so -1 can only mean text that is no number. For
    // "12" the value goes from 0 to 1 to 12.
    if (C < '0' || C > '9') return -1;
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

}  // namespace

TfmPrint::TfmPrint(TComponent* AOwner, const std::vector<std::string>& Printers, int32_t PdfIndex, bool Setup)
    : TfmDialog(AOwner), FPdfIndex(PdfIndex), FSetup(Setup) {
  SetName(Setup ? "fmPrinterSetup" : "fmPrint");
  SetCaption(Cp1251(Setup ? "Установки принтера" : "Печать"));
  SetClientWidth(400);
  SetClientHeight(Setup ? 150 : 250);
  btCancel = AddCancelButton();
  // The base dialog's btClose serves as the OK button. Its own modal result is cleared so that a
  // click does not close the dialog; btOKClick does that once the fields have passed the checks.
  btClose->SetModalResult(mrNone);
  btClose->OnClick = MakeEvent(this, &TfmPrint::btOKClick);
  btHelp->SetVisible(false);

  AddLabel(this, Cp1251("Принтер"), 12, 15);
  cbPrinter = new TComboBox(this);
  cbPrinter->SetName("cbPrinter");
  cbPrinter->SetStyle(csDropDownList);
  cbPrinter->SetBounds(110, 12, 278, 21);
  cbPrinter->SetParent(this);
  // The names are added in the order given, so an item index is also an index into Printers and
  // can be compared with FPdfIndex.
  for (const std::string& Name : Printers) cbPrinter->GetItems()->Add(Name);
  cbPrinter->OnChange = MakeEvent(this, &TfmPrint::cbPrinterChange);
  AddLabel(this, Cp1251("Файл PDF"), 12, 47);
  edFileName = new TEdit(this);
  edFileName->SetName("edFileName");
  edFileName->SetBounds(110, 44, 278, 21);
  edFileName->SetParent(this);
  // The keys go to the printer first, then in the order the fields stand.
  cbPrinter->SetTabOrder(0);
  edFileName->SetTabOrder(1);
  OnShow = [this](TObject*) {
    if (cbPrinter->CanFocus()) cbPrinter->SetFocus();
  };
  // In set-up mode the copies and page controls are not created and their pointers stay null,
  // which is why SetChoice and GetChoice test FSetup before they touch them.
  if (Setup) return;

  AddLabel(this, Cp1251("Копий"), 12, 81);
  edCopies = new TEdit(this);
  edCopies->SetName("edCopies");
  edCopies->SetBounds(110, 78, 50, 21);
  edCopies->SetMaxLength(3);
  edCopies->SetParent(this);
  edCopies->OnKeyPress = MakeEvent(this, &TfmPrint::DigitsKeyPress);
  auto* Pages = new TGroupBox(this);
  Pages->SetCaption(Cp1251("Страницы"));
  Pages->SetBounds(8, 108, 384, 90);
  Pages->SetParent(this);
  edCopies->SetTabOrder(2);
  Pages->SetTabOrder(3);
  // Both radio buttons have the group box as parent, which makes checking one clear the other.
  rbAllPages = new TRadioButton(this);
  rbAllPages->SetName("rbAllPages");
  rbAllPages->SetCaption(Cp1251("&Все"));
  rbAllPages->SetBounds(12, 20, 120, 17);
  rbAllPages->SetParent(Pages);
  rbPages = new TRadioButton(this);
  rbPages->SetName("rbPages");
  rbPages->SetCaption(Cp1251("С&траницы с"));
  rbPages->SetBounds(12, 50, 100, 17);
  rbPages->SetParent(Pages);
  // X counts from the left of the group box. The length limit of six matches what FieldNumber
  // accepts.
  auto PageField = [&](const char* Name, int32_t X) {
    auto* E = new TEdit(this);
    E->SetName(Name);
    E->SetBounds(X, 48, 50, 21);
    E->SetMaxLength(6);
    E->SetParent(Pages);
    E->OnKeyPress = MakeEvent(this, &TfmPrint::DigitsKeyPress);
    return E;
  };
  edFromPage = PageField("edFromPage", 116);
  AddLabel(Pages, Cp1251("по"), 172, 51);
  edToPage = PageField("edToPage", 196);
}

void TfmPrint::SetChoice(const TPrintChoice& Choice) {
  // The whole choice is kept because GetChoice starts from it: in set-up mode the copies and pages
  // come back as they were given.
  FChoice = Choice;
  cbPrinter->SetItemIndex(Choice.PrinterIndex);
  edFileName->SetText(Choice.FileName);
  if (!FSetup) {
    edCopies->SetText(std::to_string(Choice.Copies));
    // Pages 1 to -1 mean all pages. From 3 to -1 is a range whose end field stays empty, and 1 to
    // 5 is a range as well.
    const bool Range = Choice.FromPage > 1 || Choice.ToPage >= 0;
    rbAllPages->SetChecked(!Range);
    rbPages->SetChecked(Range);
    edFromPage->SetText(std::to_string(Choice.FromPage));
    edToPage->SetText(Choice.ToPage >= 0 ? std::to_string(Choice.ToPage) : std::string());
  }
  // The direct call brings the file field in line with the printer just set, whether or not
  // SetItemIndex raises OnChange.
  cbPrinterChange(cbPrinter);
}

bool TfmPrint::GetChoice(TPrintChoice& Choice) {
  // Always gives false, so that a failed check can return it directly after telling the reason and
  // moving the focus.
  auto Refuse = [](TWinControl* Field, const char* Text) {
    MessageDlg(Cp1251(Text), mtInformation, TMsgDlgButtons{mbOK}, 0);
    if (Field->CanFocus()) Field->SetFocus();
    return false;
  };
  // The checks work on a copy and Choice is written only at the end, so a refused entry leaves it
  // unchanged. This matters in btOKClick, which passes FChoice itself.
  TPrintChoice C = FChoice;
  C.PrinterIndex = cbPrinter->GetItemIndex();
  if (C.PrinterIndex < 0) return Refuse(cbPrinter, "Выберите принтер!");
  C.FileName = Trim(edFileName->GetText());
  // The index is 0 or more here, so a PdfIndex of -1 matches no printer and no file name is
  // demanded.
  if (C.PrinterIndex == FPdfIndex && C.FileName.empty()) return Refuse(edFileName, "Укажите имя файла PDF!");
  if (!FSetup) {
    C.Copies = FieldNumber(edCopies->GetText());
    if (C.Copies < 1) return Refuse(edCopies, "Число копий должно быть не меньше 1!");
    C.FromPage = 1;
    C.ToPage = -1;
    if (rbPages->GetChecked()) {
      C.FromPage = FieldNumber(edFromPage->GetText());
      const std::string To = Trim(edToPage->GetText());
      // An empty end field means up to the last page. An unreadable one also gives -1, but the
      // check below refuses it because the text is not empty: from 3 to "x" compares -1 with 3.
      C.ToPage = To.empty() ? -1 : FieldNumber(To);
      if (C.FromPage < 1 || (!To.empty() && C.ToPage < C.FromPage))
        return Refuse(edFromPage, "Неверно указаны страницы!");
    }
  }
  Choice = C;
  return true;
}

void TfmPrint::cbPrinterChange(TObject*) { edFileName->SetEnabled(cbPrinter->GetItemIndex() == FPdfIndex); }

void TfmPrint::btOKClick(TObject*) {
  if (GetChoice(FChoice)) SetModalResult(mrOk);
}

void TfmPrint::DigitsKeyPress(TObject*, char& Key) {
  // Backspace has to pass or typing could not be corrected; a zero Key drops the character. Text
  // set or pasted without key presses is still checked by FieldNumber.
  if ((Key < '0' || Key > '9') && Key != '\b') Key = 0;
}

bool ExecutePrintDialog(TComponent* Owner, const std::vector<std::string>& Printers, int32_t PdfIndex, bool Setup,
                        TPrintChoice& Choice) {
  std::unique_ptr<TfmPrint> Dialog(new TfmPrint(Owner, Printers, PdfIndex, Setup));
  Dialog->AfterConstruction();
  // The fields are filled before the dialog is shown. On cancel Choice is not touched; after OK
  // the fields are read a second time, now into the caller's Choice.
  Dialog->SetChoice(Choice);
  if (Dialog->ShowModal() != mrOk) return false;
  return Dialog->GetChoice(Choice);
}
