/*
 * Prints the active document to a PDF or shows it in a modal preview, both through one print
 * object that THostPrint sets up once. Each command first calls Prepare, which refills the header
 * and footer and takes over the editor's contents. PrintToPdf then borrows the global printer and
 * gives it back afterwards, while ShowPreview hands the print object to a temporary TfmPreview
 * window. With Report set, the steps are also written to standard output.
 */
#include "testhost/HostPrint.h"

#include <cstdio>

#include "testhost/demo_form.h"
#include "classlib/Printers.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"

namespace klv::app {

KLV_CLASS_IMPL(TfmPreview)
KLV_CLASS_IMPL(THostPrint)

// ---------------------------------------------------------------------------------------
// The preview window

TfmPreview::TfmPreview(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(Cp1251("Предварительный просмотр"));
  SetBounds(60, 30, 720, 640);
  SetPosition(poMainFormCenter);
  pnButtons = new TPanel(this);
  pnButtons->SetParent(this);
  pnButtons->SetAlign(alTop);
  pnButtons->SetHeight(32);
  // Left and Width are chosen by the caller to leave gaps of 4 pixels: the first button ends at 4
  // + 150 = 154 and the next starts at 158. The last one ends at 560 + 90 = 650, inside the
  // window's width of 720.
  auto Button = [this](int32_t Left, int32_t Width, const std::string& Caption, TNotifyEvent Click) {
    auto* B = new TButton(this);
    B->SetParent(pnButtons);
    B->SetBounds(Left, 4, Width, 24);
    B->SetCaption(Caption);
    B->SetTabStop(false);
    B->OnClick = Click;
    return B;
  };
  // The handlers read KlvEditPrintPreview when clicked, so it does not matter that the control is
  // created further down.
  btFirst = Button(4, 150, Cp1251("К &первой странице"), [this](TObject*) { KlvEditPrintPreview->FirstPage(); });
  btPrevious = Button(158, 110, Cp1251("К пр&едыдущей"), [this](TObject*) { KlvEditPrintPreview->PreviousPage(); });
  btNext = Button(272, 110, Cp1251("К с&ледующей"), [this](TObject*) { KlvEditPrintPreview->NextPage(); });
  btLast = Button(386, 170, Cp1251("К п&оследней странице"), [this](TObject*) { KlvEditPrintPreview->LastPage(); });
  // Needs no click handler: the modal result ends ShowModal, and SetCancel ties the button to Esc.
  btClose = Button(560, 90, Cp1251("&Закрыть"), nullptr);
  btClose->SetModalResult(mrCancel);
  btClose->SetCancel(true);
  pnStatus = new TPanel(this);
  pnStatus->SetParent(this);
  pnStatus->SetAlign(alBottom);
  pnStatus->SetHeight(20);
  pnStatus->SetBevelOuter(bvLowered);
  pnStatus->SetAlignment(taLeftJustify);
  KlvEditPrintPreview = new TKlvEditPrintPreview(this);
  KlvEditPrintPreview->SetParent(this);
  KlvEditPrintPreview->SetScaleMode(pscWholePage);
  KlvEditPrintPreview->OnPreviewPage = MakeEvent(this, &TfmPreview::PreviewPage);
  OnShortCut = MakeEvent(this, &TfmPreview::FormShortCut);
}

void TfmPreview::PreviewPage(TObject*, int32_t PageNumber) {
  const int32_t Count = KlvEditPrintPreview->GetPageCount();
  pnStatus->SetCaption(" " + PreviewStatusText(PageNumber, Count));
  if (Report) {
    std::printf("preview %d %d\n", int(PageNumber), int(Count));
    // Flushed at once so that a program reading the output through a pipe sees each page change as
    // it happens.
    std::fflush(stdout);
  }
}

void TfmPreview::FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled) {
  // With a modifier held, such as Ctrl+End, the key is left alone and Handled keeps the value it
  // came with.
  if (Shift != TShiftState{}) return;
  Handled = true;
  switch (Key) {
    case VK_HOME: KlvEditPrintPreview->FirstPage(); break;
    case VK_PRIOR: KlvEditPrintPreview->PreviousPage(); break;
    case VK_NEXT: KlvEditPrintPreview->NextPage(); break;
    case VK_END: KlvEditPrintPreview->LastPage(); break;
    // Takes back the true set above, so keys that do not page, Esc among them, go on to their
    // usual handling.
    default: Handled = false;
  }
}

// ---------------------------------------------------------------------------------------
// The printing commands

THostPrint::THostPrint(TfmDemo* AOwner) : TComponent(AOwner), FForm(AOwner), FPrint(new TKlvEditPrint(this)) {
  // The program's page setup: margins of 25, 15, 25 and 25 mm, colours and highlighting,
  // long lines not wrapped.
  TKlvEditPrintMargins* M = FPrint->GetMargins();
  // Prepare does not touch these settings, so they hold for every PDF and preview made with this
  // object.
  M->SetLeft(25);
  M->SetRight(15);
  M->SetTop(25);
  M->SetBottom(25);
  M->SetGutter(0);
  FPrint->SetLineNumbers(false);
  FPrint->SetLineNumbersInMargin(false);
  FPrint->SetColors(true);
  FPrint->SetHighlight(true);
  FPrint->SetWrap(false);
}

void THostPrint::AddMenuItems(TMenuItem* FileMenu, int32_t Index) {
  miPrintPdf = new TMenuItem(this);
  miPrintPdf->SetCaption(Cp1251("Печать в PDF"));
  miPrintPdf->OnClick = [this](TObject*) { PrintToPdf(); };
  FileMenu->Insert(Index, miPrintPdf);
  miPreview = new TMenuItem(this);
  miPreview->SetCaption(Cp1251("Предварительный просмотр"));
  miPreview->OnClick = [this](TObject*) { ShowPreview(); };
  // The first insertion has moved the later items down by one, so Index + 1 is the place right
  // after it. With Index 3 the new items sit at 3 and 4, and the item that was at 3 ends up at 5.
  FileMenu->Insert(Index + 1, miPreview);
}

void THostPrint::Prepare(TCustomKlvEdit* Editor, const std::string& DocumentName) {
  THeader* H = FPrint->GetHeader();
  TFooter* F = FPrint->GetFooter();
  // The same header and footer serve every run, so without clearing them each print or preview
  // would add its items to those of the one before.
  H->ClearItems();
  F->ClearItems();
  TFont* Font = Editor->GetFont();
  const std::string Shown = DocumentName.size() < 50 ? DocumentName : ExtractFileName(DocumentName);
  H->AddItem(Shown, Font, taLeftJustify, 1);
  H->AddItem("$DATE$ $TIME$", Font, taRightJustify, 1);
  F->AddItem("Kelvora", Font, taLeftJustify, 1);
  F->AddItem(Cp1251("Страница $PAGENUM$ из $PAGECOUNT$"), Font, taRightJustify, 1);
  FPrint->AssignFromEditor(Editor);
  FPrint->SetTitle(ExtractFileName(DocumentName));
}

std::string THostPrint::PrintToPdf() {
  const int32_t Active = FForm->ActiveDocument();
  if (Active < 0) return {};
  const TDemoDocument& D = FForm->Document(Active);
  // An untitled document has no path to derive the PDF's name from, so it is turned away before
  // the print object or the printer is changed.
  if (D.Untitled) {
    Application->MessageBox(
        Cp1251("Документ «") + D.FileName + Cp1251("» не связан с файлом; PDF пишется рядом с файлом документа."),
        "Kelvora", MB_OK | MB_ICONWARNING);
    return {};
  }
  Prepare(D.Editor, D.FileName);
  const std::string Pdf = PdfFileNameFor(D.FileName);
  TPrinter* P = Printer();
  // The "PDF file" printer: an A4 sheet whatever the system's printers use.
  const int32_t OldIndex = P->GetPrinterIndex();
  P->SetPrinterIndex(P->GetPdfFileIndex());
  P->SetFileName(Pdf);
  // The printer is shared by the whole program, so its earlier index is put back and the file name
  // cleared on every way out, including the failure return below.
  TScopeExit Restore([P, OldIndex] {
    P->SetFileName("");
    P->SetPrinterIndex(OldIndex);
  });
  FPrint->SetPrinter(P);
  try {
    FPrint->PrintAll();
  } catch (const Exception& E) {
    Application->MessageBox(Cp1251("Не удалось напечатать в «") + Pdf + Cp1251("»: ") + E.Message(), "Kelvora",
                            MB_OK | MB_ICONERROR);
    return {};
  }
  if (FForm->Report) {
    // The name is converted to UTF-8 only for the output; the caller gets it in Windows-1251.
    std::printf("printed %s pages=%d\n", klv::classlib::Cp1251ToUtf8(Pdf).c_str(), int(FPrint->GetPageCount()));
    std::fflush(stdout);
  }
  return Pdf;
}

void THostPrint::ShowPreview() {
  const int32_t Active = FForm->ActiveDocument();
  if (Active < 0) return;
  const TDemoDocument& D = FForm->Document(Active);
  // Untitled documents are accepted here, since a preview writes no file. This must come before
  // the window opens, because the preview draws from FPrint.
  Prepare(D.Editor, D.FileName);
  TfmPreview* Form = new TfmPreview(FForm);
  // Form is a plain pointer, so this guard frees the window after ShowModal returns or if a step
  // before that throws.
  TScopeExit Free([Form] { TObject::Free(Form); });
  // Set before the window is shown, so that the first page is reported too.
  Form->Report = FForm->Report;
  Form->KlvEditPrintPreview->SetKlvEditPrint(FPrint);
  Form->OnShow = [Form](TObject*) {
    Form->KlvEditPrintPreview->UpdatePreview();
    Form->KlvEditPrintPreview->FirstPage();
    Form->KlvEditPrintPreview->SetFocus();
  };
  Form->ShowModal();
  if (FForm->Report) {
    std::printf("preview closed\n");
    std::fflush(stdout);
  }
}

}  // namespace klv::app
