// The printing component's side that talks to the printer: the printer metrics, the print
// job of PrintRange and its abort.
#include "editor/KlvEditPrint.h"

void TKlvEditPrinterInfo::Refresh() { FillDefault(); }

TPrinter* TKlvEditPrint::GetPrinter() const { return FPrinter; }

void TKlvEditPrint::AbortPrinter() {}

void TKlvEditPrint::PrintRange(int32_t StartPage, int32_t EndPage) {}
