// TPrinter: the printer list, the selected printer's device context and its documents.
#include "classlib/Printers.h"

#include <cstdio>

#include "platform/CodePages.h"
#include "platform/InterfaceTexts.h"
#include "platform/Printing.h"

KLV_CLASS_IMPL(EPrinter)
KLV_CLASS_IMPL(TPrinterCanvas)
KLV_CLASS_IMPL(TPrinter)

namespace printing = klv::platform::printing;

void TPrinterCanvas::CreateHandle() {
  // The context is borrowed: TPrinter creates it and deletes it in FreeHandle.
  HDC DC = FPrinter->GetHandle();
  SetHandle(DC);
  // Fonts keep their point size at the printer's resolution.
  TFont* F = GetFont();
  int32_t Size = F->GetSize();
  F->SetPixelsPerInch(GetDeviceCaps(DC, LOGPIXELSY));
  F->SetSize(Size);
}

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() {
  // A document still open is cancelled: nothing half-printed goes out.
  if (FPrinting && FDC) AbortDoc(FDC);
  FreeHandle();
}

// Value is the state the caller needs: true for work inside a document, false for starting one or
// changing the printer.
void TPrinter::CheckPrinting(bool Value) {
  if (FPrinting == Value) return;
  throw EPrinter(Value ? SNotPrinting : SPrinting);
}

// Builds the list once, until Refresh clears FListed. System queues come first and the PDF entry
// last: of three queues with one left out, FSystemCount is 2 and the PDF entry has index 2.
void TPrinter::LoadPrinters() {
  if (FListed) return;
  FPrinters->Clear();
  FSystemCount = 0;
  for (const printing::PrinterInfo& P : printing::CurrentSpooler().Printers()) {
    std::optional<std::string> Name = klv::platform::Utf8ToCp1251(P.name);
    if (!Name) {
      // Our texts are Windows-1251: a queue named outside it cannot be chosen here.
      std::fprintf(stderr, "kelvora: printing: the printer \"%s\" has a name outside Windows-1251, left out\n",
                   P.name.c_str());
      continue;
    }
    FPrinters->Add(*Name);
    ++FSystemCount;
  }
  // The file device's name as the interface's language shows it; its device is found by index.
  FPrinters->Add(klv::platform::InterfaceText(klv::platform::itPdfFile));
  // Set last, so an exception on the way makes the next call build the list again.
  FListed = true;
}

void TPrinter::FreeHandle() {
  // The canvas lets go of the context before it is deleted.
  if (FCanvas) FCanvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
}

// Carries the selection over by name, because positions can shift. A queue that moved from 2 to 1
// stays selected, but its context is dropped; one that vanished gives -1, which GetPrinterIndex
// later turns into the default.
void TPrinter::Refresh() {
  CheckPrinting(false);
  std::string Selected = FPrinterIndex >= 0 && FListed ? FPrinters->Get(FPrinterIndex) : std::string();
  FListed = false;
  LoadPrinters();
  int32_t Index = Selected.empty() ? -1 : FPrinters->IndexOf(Selected);
  if (Index != FPrinterIndex || Selected.empty()) FreeHandle();
  FPrinterIndex = Index;
}

TStrings* TPrinter::GetPrinters() {
  LoadPrinters();
  return FPrinters.get();
}

int32_t TPrinter::GetSystemPrinterCount() {
  LoadPrinters();
  return FSystemCount;
}

int32_t TPrinter::GetPdfFileIndex() {
  LoadPrinters();
  return FPrinters->GetCount() - 1;
}

int32_t TPrinter::GetPrinterIndex() {
  LoadPrinters();
  // The default: the system's default printer comes first in the list.
  if (FPrinterIndex < 0) FPrinterIndex = FSystemCount > 0 ? 0 : GetPdfFileIndex();
  return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int32_t Value) {
  CheckPrinting(false);
  LoadPrinters();
  if (Value < -1 || Value >= FPrinters->GetCount()) throw EPrinter(SPrinterIndexError);
  if (Value == -1) Value = FSystemCount > 0 ? 0 : GetPdfFileIndex();
  // Choosing the current printer again keeps its open context.
  if (Value == FPrinterIndex) return;
  FreeHandle();
  FPrinterIndex = Value;
}

// Opens the context on first use and keeps it until FreeHandle, so page sizes can be asked for
// before BeginDoc.
HDC TPrinter::GetHandle() {
  if (!FDC) {
    int32_t Index = GetPrinterIndex();
    const std::string Device = Index == GetPdfFileIndex() ? printing::kPdfFileDevice : FPrinters->Get(Index);
    FDC = CreateDC("WINSPOOL", Device.c_str(), nullptr, nullptr);
    if (!FDC) throw EPrinter(SInvalidPrinter);
  }
  return FDC;
}

TCanvas* TPrinter::GetCanvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this);
  return FCanvas.get();
}

int32_t TPrinter::GetPageWidth() { return GetDeviceCaps(GetHandle(), HORZRES); }
int32_t TPrinter::GetPageHeight() { return GetDeviceCaps(GetHandle(), VERTRES); }

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  int32_t Index = GetPrinterIndex();
  // The PDF entry needs a file name to write to. Without one, the error depends on whether any
  // system printer was listed.
  if (Index == GetPdfFileIndex() && FFileName.empty())
    throw EPrinter(FSystemCount == 0 ? SNoDefaultPrinter : SInvalidPrinter);
  HDC DC = GetHandle();
  // The canvas draws on the printer's context, its objects selected afresh.
  GetCanvas()->Refresh();
  GetCanvas()->GetHandle();
  DOCINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.lpszDocName = FTitle.c_str();
  // A null output sends the document to the device itself instead of a file.
  Info.lpszOutput = FFileName.empty() ? nullptr : FFileName.c_str();
  if (StartDoc(DC, &Info) <= 0) throw EPrinter(SysErrorMessage(GetLastError()));
  if (StartPage(DC) <= 0) {
    // Saved first, because AbortDoc may overwrite the last error.
    uint32_t Error = GetLastError();
    AbortDoc(DC);
    throw EPrinter(SysErrorMessage(Error));
  }
  // Set only after both calls succeed, so a failed start leaves the printer ready for another
  // BeginDoc.
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  EndPage(FDC);
  // FPrinting stays true on this throw, so the caller can still call Abort.
  if (StartPage(FDC) <= 0) throw EPrinter(SysErrorMessage(GetLastError()));
  // Each page starts from the canvas's own pen, brush and font.
  GetCanvas()->Refresh();
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // The :: reaches the system function, which the method of the same name hides.
  int Result = ::EndDoc(FDC);
  // Cleared before the result is checked, so a failed end does not leave the printer stuck in the
  // printing state.
  FPrinting = false;
  FPageNumber = 0;
  if (Result <= 0) throw EPrinter(SysErrorMessage(GetLastError()));
}

void TPrinter::Abort() {
  CheckPrinting(true);
  AbortDoc(FDC);
  FPrinting = false;
  // Stays true until the next BeginDoc succeeds.
  FAborted = true;
  FPageNumber = 0;
}

namespace {
// Returns the holder by reference so that SetPrinter can replace what is in it.
std::unique_ptr<TPrinter>& GlobalPrinter() {
  static std::unique_ptr<TPrinter> P;
  return P;
}
}  // namespace

// The pointer is borrowed; it dangles once the printer handed back by SetPrinter is destroyed.
TPrinter* Printer() {
  auto& P = GlobalPrinter();
  if (!P) P = std::make_unique<TPrinter>();
  return P.get();
}

// Ownership of the old printer passes to the caller, and it may be null if none was made yet.
// Passing null makes the next Printer() call create a new one.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> NewPrinter) {
  std::unique_ptr<TPrinter> Old = std::move(GlobalPrinter());
  GlobalPrinter() = std::move(NewPrinter);
  return Old;
}
