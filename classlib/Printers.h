// TPrinter: the printer the program prints on, with a canvas over its device context.
//
//   TPrinter* P = Printer();
//   P->SetTitle("Report");
//   P->BeginDoc();               // starts the print job (or the PDF file, see FileName)
//   P->GetCanvas()->TextOut(...);  // 300 dpi device pixels, origin at the printable area
//   P->NewPage();
//   P->EndDoc();                 // sends the job / writes the file
//
// The printer list holds the system's printers (the default first) and, last, one
// "PDF file" entry (A4, 300 dpi; named in the interface language) that writes to FileName. A FileName set also sends the
// output of a system printer to that file instead of the printer. Without system
// printers the "PDF file" entry is selected; printing on it without a FileName raises
// EPrinter.
#pragma once

#include <memory>
#include <string>

#include "classlib/Exceptions.h"
#include "classlib/Graphics.h"
#include "classlib/Strings.h"
#include "platform/win32.h"

KLV_EXCEPTION(EPrinter, Exception);

inline constexpr const char* SPrinting = "Printing in progress";
inline constexpr const char* SNotPrinting = "Printer is not currently printing";
inline constexpr const char* SInvalidPrinter = "Printer selected is not valid";
inline constexpr const char* SNoDefaultPrinter = "There is no default printer currently selected";
inline constexpr const char* SPrinterIndexError = "Printer index out of range";

class TPrinter;

// The canvas of a printer: its handle is the printer's device context, its font scales
// to the printer's resolution.
class TPrinterCanvas : public TCanvas {
  KLV_CLASS(TPrinterCanvas, TCanvas)
 public:
  explicit TPrinterCanvas(TPrinter* APrinter) : FPrinter(APrinter) {}

 protected:
  void CreateHandle() override;

 private:
  TPrinter* FPrinter;
};

class TPrinter : public TObject {
  KLV_CLASS(TPrinter, TObject)
 public:
  TPrinter();
  ~TPrinter() override;

  // Starts a document (EPrinter when one is in progress, the printer is not valid, or
  // the "PDF file" entry has no FileName); page 1 begins.
  void BeginDoc();
  // Ends the page and the document: the job goes to the printer, or the PDF file is
  // written whole (never a partial file).
  void EndDoc();
  // Ends the page and begins the next one.
  void NewPage();
  // Cancels the document: the printer's job is cancelled, no file is left.
  void Abort();
  // Reads the printer list again (keeps the selected printer when it is still there).
  void Refresh();

  // The last document was aborted (until the next BeginDoc).
  bool GetAborted() const { return FAborted; }
  bool GetPrinting() const { return FPrinting; }
  TCanvas* GetCanvas();
  // The device context of the selected printer (made on first use).
  HDC GetHandle();
  // The printable area in device pixels (HORZRES, VERTRES).
  int32_t GetPageWidth();
  int32_t GetPageHeight();
  // The page being printed (1-based; 0 when not printing).
  int32_t GetPageNumber() const { return FPageNumber; }

  // The printer names: the system's printers, the default first, then "PDF file".
  TStrings* GetPrinters();
  // The selected printer; -1 selects the default (the system's default printer, else
  // the "PDF file" entry). Raises EPrinter while printing or for an index out of range.
  int32_t GetPrinterIndex();
  void SetPrinterIndex(int32_t Value);
  // How many of the entries are system printers (0: the system lists none).
  int32_t GetSystemPrinterCount();
  // The index of the "PDF file" entry.
  int32_t GetPdfFileIndex();

  // The job name (Windows-1251).
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(std::string Value) { FTitle = std::move(Value); }
  // A PDF file to print into (Windows-1251 path); empty: the printer itself.
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(std::string Value) { FFileName = std::move(Value); }

 private:
  void CheckPrinting(bool Value);
  void LoadPrinters();
  void FreeHandle();

  std::unique_ptr<TStringList> FPrinters;
  int32_t FSystemCount = 0;
  bool FListed = false;
  int32_t FPrinterIndex = -1;
  HDC FDC = nullptr;
  std::unique_ptr<TPrinterCanvas> FCanvas;
  std::string FTitle;
  std::string FFileName;
  bool FPrinting = false;
  bool FAborted = false;
  int32_t FPageNumber = 0;
};

// The program's printer (made on first use, freed at exit).
TPrinter* Printer();
// Replaces the program's printer (tests); returns the previous one, which the caller
// now owns (nullptr when none was made yet).
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> NewPrinter);
