// The main window's printing: the printer object with the page setup kept in the key
// "PageSetup", the header and footer of every printed page, and the four commands of the
// File menu (printer set-up, page setup, print, preview). A document that shows its
// preview page is printed by the browser instead of the printer object.
#include <memory>

#include "app/parts/HostStatusBar.h"
#include "app/services/PreviewEngine.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "app/dialogs/uPageSetup.h"
#include "app/dialogs/uPreview.h"
#include "app/dialogs/uPrintDialog.h"
#include "bars/kdBarManager.h"
#include "bars/kdStatusBar.h"
#include "classlib/Dialogs.h"
#include "classlib/Printers.h"
#include "classlib/Scopes.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditPrint.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

std::vector<std::string> PrinterNames() {
  TStrings* List = Printer()->GetPrinters();
  std::vector<std::string> Names;
  for (int32_t I = 0; I < List->GetCount(); ++I) Names.push_back(List->Get(I));
  return Names;
}

// The key shown whole in the header while it is shorter than this.
constexpr size_t kHeaderKeyLimit = 50;

}  // namespace

void TfmKLVMain::BuildPrintCommands() {
  using M = TfmKLVMain;
  kdPrinterSetup = NewAction("kdPrinterSetup", Cp1251("&Установки принтера..."), "", &M::kdPrinterSetupClick);
  kdPrinterSetup->SetHint(Cp1251("Установки принтера"));
  kdPageSetup = NewAction("kdPageSetup", Cp1251("Параметры страни&цы..."), "", &M::kdPageSetupClick);
  kdPageSetup->SetHint(Cp1251("Параметры страницы при печати"));
  kdPrint = NewAction("kdPrint", Cp1251("Пе&чать файла..."), "Ctrl+P", &M::kdPrintClick);
  kdPrint->SetHint(Cp1251("Печать файла"));
  kdPreview = NewAction("kdPreview", Cp1251("Прос&мотр..."), "", &M::kdPreviewClick);
  kdPreview->SetHint(Cp1251("Предварительный просмотр печати"));

  KlvEditPrint = new TKlvEditPrint(this);
  KlvEditPrint->SetName("KlvEditPrint");
  SetPageSetup(TPageSetupValues{});
  if (!PrinterCount) PrinterCount = [] { return Printer()->GetPrinters()->GetCount(); };
}

TPageSetupValues TfmKLVMain::GetPageSetup() const {
  TKlvEditPrintMargins* M = KlvEditPrint->GetMargins();
  TPageSetupValues V;
  // Whole millimetres: the fraction is cut off.
  V.Left = int32_t(M->GetLeft());
  V.Right = int32_t(M->GetRight());
  V.Top = int32_t(M->GetTop());
  V.Bottom = int32_t(M->GetBottom());
  V.Gutter = int32_t(M->GetGutter());
  V.LineNumbers = KlvEditPrint->GetLineNumbers();
  V.NumbersInMargin = KlvEditPrint->GetLineNumbersInMargin();
  V.Colors = KlvEditPrint->GetColors();
  V.Highlight = KlvEditPrint->GetHighlight();
  V.Wrap = KlvEditPrint->GetWrap();
  V.Colontituls = Colontituls;
  return V;
}

void TfmKLVMain::SetPageSetup(const TPageSetupValues& V) {
  TKlvEditPrintMargins* M = KlvEditPrint->GetMargins();
  M->SetUnitSystem(usMM);
  M->SetLeft(V.Left);
  M->SetRight(V.Right);
  M->SetTop(V.Top);
  M->SetBottom(V.Bottom);
  M->SetGutter(V.Gutter);
  KlvEditPrint->SetLineNumbers(V.LineNumbers);
  KlvEditPrint->SetLineNumbersInMargin(V.NumbersInMargin);
  KlvEditPrint->SetColors(V.Colors);
  KlvEditPrint->SetHighlight(V.Highlight);
  KlvEditPrint->SetWrap(V.Wrap);
  Colontituls = V.Colontituls;
}

void TfmKLVMain::LoadPageSetup() {
  Colontituls = true;
  TPageSetupValues V = GetPageSetup();
  std::vector<std::string> Rejected;
  if (!ReadPageSetupValues(V, &Rejected)) return;
  SetPageSetup(V);
  if (Rejected.empty()) return;
  // What was kept instead is said, so a damaged key is not taken for the user's choice.
  std::string Names;
  for (const std::string& N : Rejected) Names += (Names.empty() ? "" : ", ") + N;
  MessageDlg(Cp1251("Некоторые параметры страницы повреждены и не прочитаны (") + Names +
                 Cp1251("). Используются прежние значения."),
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TfmKLVMain::SavePageSetup() {
  // A key that cannot be written is skipped: the next run starts from the previous one.
  WritePageSetupValues(GetPageSetup());
}

bool TfmKLVMain::CheckPrinters() {
  if (PrinterCount() > 0) return true;
  MessageDlg(Cp1251("В системе не найдено принтера, используемого по умолчанию!"), mtInformation, TMsgDlgButtons{mbOK},
             0);
  return false;
}

void TfmKLVMain::SetUpPrintHeaderFooter(TfmEditor* Window) {
  THeader* Header = KlvEditPrint->GetHeader();
  TFooter* Footer = KlvEditPrint->GetFooter();
  Header->ClearItems();
  Footer->ClearItems();
  if (!Window || !Colontituls) return;
  TFont* Font = Window->seEditor->GetFont();
  const std::string Key = Window->GetDocumentName();
  Header->AddItem(Key.size() < kHeaderKeyLimit ? Key : DocumentDisplayName(Window, -1), Font, taLeftJustify, 1);
  Header->AddItem("$DATE$ $TIME$", Font, taRightJustify, 1);
  Footer->AddItem("Kelvora", Font, taLeftJustify, 1);
  Footer->AddItem(Cp1251("Страница $PAGENUM$ из $PAGECOUNT$"), Font, taRightJustify, 1);
}

void TfmKLVMain::FillPageSetupDialog(TfmPageSetup* Dialog) { Dialog->SetValues(GetPageSetup()); }

void TfmKLVMain::ApplyPageSetupDialog(TfmPageSetup* Dialog) { SetPageSetup(Dialog->GetValues()); }

void TfmKLVMain::kdPageSetupClick(TObject*) {
  std::unique_ptr<TfmPageSetup> Dialog(new TfmPageSetup(this));
  Dialog->AfterConstruction();
  FillPageSetupDialog(Dialog.get());
  Dialog->OnApply = [this, D = Dialog.get()](const TPageSetupValues&) { ApplyPageSetupDialog(D); };
  Dialog->ShowModal();
}

bool TfmKLVMain::ChoosePrinter(bool Setup, TPrintChoice& Choice) {
  TPrinter* P = Printer();
  Choice.PrinterIndex = P->GetPrinterIndex();
  Choice.FileName = PrintPdfFile;
  if (Choice.FileName.empty())
    if (TfmEditor* E = ActiveEditor(); E && !E->FileName.empty()) Choice.FileName = E->FileName + ".pdf";
  if (!ExecutePrintDialog(this, PrinterNames(), P->GetPdfFileIndex(), Setup, Choice)) return false;
  P->SetPrinterIndex(Choice.PrinterIndex);
  if (Choice.PrinterIndex == P->GetPdfFileIndex()) PrintPdfFile = Choice.FileName;
  return true;
}

void TfmKLVMain::kdPrinterSetupClick(TObject*) {
  if (!CheckPrinters()) return;
  TPrintChoice Choice;
  ChoosePrinter(true, Choice);
}

void TfmKLVMain::PreparePrint(TfmEditor* Window) {
  SetUpPrintHeaderFooter(Window);
  KlvEditPrint->AssignFromEditor(Window->seEditor);
  KlvEditPrint->SetTitle(Window->GetCaption());
}

bool TfmKLVMain::PrintPages(int32_t FromPage, int32_t ToPage, int32_t Copies) {
  TPrinter* P = Printer();
  const bool ToFile = P->GetPrinterIndex() == P->GetPdfFileIndex();
  // The PDF device writes the file named; a system printer prints, not into a file.
  P->SetFileName(ToFile ? PrintPdfFile : std::string());
  TScopeExit Restore([P] { P->SetFileName(""); });
  KlvEditPrint->SetPrinter(P);
  KlvEditPrint->SetCopies(Copies);
  try {
    KlvEditPrint->PrintRange(FromPage, ToPage);
  } catch (const Exception& E) {
    // The printer or the file refused the document; a PDF file is never left half
    // written (the device writes a temporary file and renames it when complete).
    MessageDlg(Cp1251("Не удалось напечатать документ!\n\r") + E.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  return true;
}

void TfmKLVMain::kdPrintClick(TObject*) {
  if (!CheckPrinters()) return;
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  TPrintChoice Choice;
  if (!ChoosePrinter(false, Choice)) return;
  if (E->ActivePage() == 1) {
    klv::app::TPreviewPrintTarget Target;
    if (Choice.PrinterIndex == Printer()->GetPdfFileIndex())
      Target.PdfFile = klv::platform::NativePath(Choice.FileName).value_or(std::string());
    else
      Target.Printer = PrinterNames()[size_t(Choice.PrinterIndex)];
    E->PrintPreviewPage(Target);
    return;
  }
  PreparePrint(E);
  PrintPages(Choice.FromPage, Choice.ToPage, Choice.Copies);
}

void TfmKLVMain::PrintFromPreview() {
  if (!CheckPrinters()) return;
  TPrinter* P = Printer();
  // The PDF device needs its file: asked as the print command asks it.
  if (P->GetPrinterIndex() == P->GetPdfFileIndex() && PrintPdfFile.empty()) {
    TPrintChoice Choice;
    if (!ChoosePrinter(true, Choice)) return;
  }
  PrintPages(1, -1, 1);
}

void TfmKLVMain::kdPreviewClick(TObject*) {
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  if (E->ActivePage() == 1) {
    klv::app::TPreviewPrintTarget Target;
    Target.Preview = true;
    E->PrintPreviewPage(Target);
    return;
  }
  PreparePrint(E);
  std::unique_ptr<TfmPreview> Form(new TfmPreview(this));
  Form->AfterConstruction();
  Form->SetKlvEditPrint(KlvEditPrint);
  Form->kdBarManager_Printer->SetStyle(kdBarManager->GetStyle());
  Form->kdBarManager_Printer->GetLookAndFeel()->Assign(kdBarManager->GetLookAndFeel());
  Form->kdStatusBarPrint->SetPaintStyle(kdStatusBar->GetPaintStyleProperty());
  Form->kdStatusBarPrint->GetLookAndFeel()->Assign(kdStatusBar->GetLookAndFeel());
  Form->OnPrint = [this] { PrintFromPreview(); };
  Form->SelectedPrinter = [] {
    TPrinter* P = Printer();
    TStrings* List = P->GetPrinters();
    const int32_t I = P->GetPrinterIndex();
    return I >= 0 && I < List->GetCount() ? List->Get(I) : std::string();
  };
  Form->SetWindowState(wsMaximized);
  PreviewWindow = Form.get();
  TScopeExit Forget([this] { PreviewWindow = nullptr; });
  Form->ShowModal();
}
