// Printing in the host: File > "Печать в PDF" writes the active document as a PDF file
// beside it, and "Предварительный просмотр" shows its pages in a preview window that pages
// with first, previous, next and last and shows "Страница N из M". Both put the program's
// header and footer on every page: the document's name and the date and time above, the
// program's name and the page number below.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Component.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "editor/KlvEditPrint.h"
#include "editor/KlvEditPrintPreview.h"
#include "app/parts/PrintTexts.h"

class TCustomKlvEdit;

namespace klv::app {

class TfmDemo;

// The preview window: the preview control on the whole page, a row of buttons and a status
// line. PageUp, PageDown, Home and End page too; Esc closes.
class TfmPreview : public TForm {
  KLV_CLASS(TfmPreview, TForm)
 public:
  explicit TfmPreview(TComponent* AOwner);
  TPanel* pnButtons = nullptr;
  TButton* btFirst = nullptr;
  TButton* btPrevious = nullptr;
  TButton* btNext = nullptr;
  TButton* btLast = nullptr;
  TButton* btClose = nullptr;
  TPanel* pnStatus = nullptr;
  TKlvEditPrintPreview* KlvEditPrintPreview = nullptr;
  // Print "preview N M" on standard output at every page change.
  bool Report = false;

 private:
  void PreviewPage(TObject* Sender, int32_t PageNumber);
  void FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled);
};

class THostPrint : public TComponent {
  KLV_CLASS(THostPrint, TComponent)
 public:
  explicit THostPrint(TfmDemo* AOwner);

  // The two items, inserted into the File menu at Index.
  void AddMenuItems(TMenuItem* FileMenu, int32_t Index);
  // Writes the active document as a PDF beside its file; the file's name, or empty when
  // nothing was written (the user was told why).
  std::string PrintToPdf();
  void ShowPreview();
  // Takes over an editor for printing: its lines, highlighting and selection, the title and
  // the header and footer for a document of that name.
  void Prepare(TCustomKlvEdit* Editor, const std::string& DocumentName);
  TKlvEditPrint* GetPrint() const { return FPrint; }
  TMenuItem* miPrintPdf = nullptr;
  TMenuItem* miPreview = nullptr;

 private:
  TfmDemo* FForm;
  TKlvEditPrint* FPrint;
};

}  // namespace klv::app
