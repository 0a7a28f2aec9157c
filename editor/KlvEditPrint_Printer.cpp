// The printing component's side that talks to the printer: the printer metrics, the print
// job of PrintRange and its abort.
#include "classlib/Printers.h"
#include "classlib/Scopes.h"
#include "editor/KlvEditPrint.h"

void TKlvEditPrinterInfo::Refresh() {
  TPrinter* P = FPrinter ? FPrinter : Printer();
  HDC DC = nullptr;
  try {
    DC = P->GetHandle();
  } catch (const EPrinter&) {
    DC = nullptr;
  }
  // Without a printer the sheet is the fixed 300-dpi A4 page.
  if (!DC) {
    FillDefault();
    return;
  }
  FillFromDevice(DC, P->GetPageWidth(), P->GetPageHeight());
}

TPrinter* TKlvEditPrint::GetPrinter() const { return FPrinter ? FPrinter : Printer(); }

void TKlvEditPrint::SetPrinter(TPrinter* Value) {
  FPrinter = Value;
  FPrinterInfo->SetPrinter(Value);
  FPagesValid = false;
}

void TKlvEditPrint::AbortPrinter() {
  TPrinter* P = GetPrinter();
  if (P->GetPrinting()) P->Abort();
}

void TKlvEditPrint::PrintRange(int32_t StartPage, int32_t EndPage) {
  if (FSelectedOnly && !FSelAvail) return;
  TPrinter* P = GetPrinter();
  TScopedValue Printing(FPrinting, true);
  FAbort = false;
  P->SetTitle(FDocTitle.empty() ? FTitle : FDocTitle);
  P->BeginDoc();
  // A print cut short by an error cancels the job: no partial job, no partial file.
  TScopeExit Cancel([P] {
    if (P->GetPrinting()) P->Abort();
  });
  FirePrintStatus(pstStart, StartPage, FAbort);
  if (FAbort) return;
  FCanvas = P->GetCanvas();
  FPrinterInfo->UpdatePrinter();
  InitPrint();
  FPagesValid = true;
  if (EndPage < 0 || EndPage > FPageCount) EndPage = FPageCount;
  StartPage = std::max(1, StartPage);
  for (int32_t Copy = 1; Copy <= FCopies && !FAbort; ++Copy)
    for (int32_t Page = StartPage; Page <= EndPage && !FAbort; ++Page) {
      PrintPage(Page);
      if (!FAbort && !(Copy == FCopies && Page == EndPage)) P->NewPage();
    }
  if (!FAbort) FirePrintStatus(pstFinish, EndPage, FAbort);
  if (!FAbort) P->EndDoc();
}
