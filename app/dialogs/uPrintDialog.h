// The program's own print and printer set-up dialogs over the printer list: the printer
// (a system printer or the "PDF file" device with the file to write), and for printing
// the number of copies and the pages. Nothing here prints; the caller takes the choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appbase/uDialog.h"

// What the user chose. Pages are 1-based; ToPage below 0 means to the last page.
struct TPrintChoice {
  int32_t PrinterIndex = 0;  // into the list given
  std::string FileName;      // the PDF file (the program's path text), for the PDF device
  int32_t Copies = 1;
  int32_t FromPage = 1, ToPage = -1;
};

class TfmPrint : public TfmDialog {
  KLV_CLASS(TfmPrint, TfmDialog)
 public:
  // Printers: the list's names; PdfIndex: the PDF device's entry (-1 none). Setup: only
  // the printer and its file are asked, not copies or pages.
  TfmPrint(TComponent* AOwner, const std::vector<std::string>& Printers, int32_t PdfIndex, bool Setup);

  TComboBox* cbPrinter = nullptr;
  TEdit* edFileName = nullptr;  // enabled for the PDF device
  TEdit* edCopies = nullptr;
  TRadioButton* rbAllPages = nullptr;
  TRadioButton* rbPages = nullptr;
  TEdit* edFromPage = nullptr;
  TEdit* edToPage = nullptr;
  TButton* btCancel = nullptr;

  void SetChoice(const TPrintChoice& Choice);
  // The choice as the fields hold it; false with the field to mend focused and the
  // reason told when it is not one that can print.
  bool GetChoice(TPrintChoice& Choice);
  void cbPrinterChange(TObject* Sender);
  void btOKClick(TObject* Sender);
  void DigitsKeyPress(TObject* Sender, char& Key);

 private:
  int32_t FPdfIndex;
  bool FSetup;
  TPrintChoice FChoice;
};

// Shows the dialog modally; true with Choice taken from it when confirmed (Choice is
// also what it starts from).
bool ExecutePrintDialog(TComponent* Owner, const std::vector<std::string>& Printers, int32_t PdfIndex, bool Setup,
                        TPrintChoice& Choice);
