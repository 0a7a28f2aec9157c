// Printing an edit control's lines: TKlvEditPrint paginates a copy of the lines (or of the
// selection), optionally wrapping long lines into rows, and draws each page with margins,
// header and footer, line numbers and the highlighter's colours, on the system printer, a
// PDF file or any canvas (the print preview draws through it). Every character takes one
// cell of a fixed grid, so the printed text lines up as the editor shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/Strings.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvEditPrintHeaderFooter.h"
#include "editor/KlvEditPrintMargins.h"
#include "editor/KlvEditPrinterInfo.h"
#include "editor/KlvEditTypes.h"

class TCustomKlvEdit;
class TPrinter;

enum TKlvPrintStatus { pstStart = 0, pstPage = 1, pstFinish = 2 };

using TPrintLineEvent = TDelegate<void(TObject* Sender, int32_t LineNumber, int32_t PageNumber)>;
using TPrintStatusEvent = TDelegate<void(TObject* Sender, TKlvPrintStatus Status, int32_t PageNumber, bool& Abort)>;

// Where a page starts: its first line (0-based index) and, when a line has more rows than a
// page holds, the row of that line the page starts with.
struct TPageLine {
  int32_t FirstLine = 0;
  int32_t FirstRow = 0;
};

// A row of a wrapped line ends after this 1-based character index.
using TWrapPos = int32_t;

namespace klv::editor {
// The row breaks of a line of Text for MaxCol columns (empty when it fits): at blanks,
// commas and hyphens; else at ")", "." and ";"; else fixed cuts of MaxCol characters.
std::vector<TWrapPos> PrintRowBreaks(std::string_view Text, int32_t MaxCol);
}  // namespace klv::editor

class TKlvEditPrint : public TComponent {
  KLV_CLASS(TKlvEditPrint, TComponent)
 public:
  explicit TKlvEditPrint(TComponent* AOwner);
  ~TKlvEditPrint() override;

  // The longest run drawn by one text output call.
  static constexpr int32_t MaxRun = 1024;

  // Highlighter, font and tab width from the editor, then its lines and selection.
  void AssignFromEditor(TCustomKlvEdit* AEditor);
  void PrintAll() { PrintRange(1, -1); }
  // Prints pages StartPage..EndPage (EndPage below 0: to the last page) on the printer,
  // Copies times.
  void PrintRange(int32_t StartPage, int32_t EndPage);
  // Draws one page on ACanvas with the current layout.
  void PrintToCanvas(TCanvas* ACanvas, int32_t PageNumber);
  // Makes ACanvas the target and lays the document out for it.
  void LayoutFor(TCanvas* ACanvas);
  // The page count; lays out on a screen canvas first when the pages are not valid.
  int32_t GetPageCount();

  virtual void FirePrintStatus(TKlvPrintStatus Status, int32_t PageNumber, bool& Abort);
  virtual void FirePrintLine(int32_t LineNumber, int32_t PageNumber);

  int32_t GetCopies() const { return FCopies; }
  void SetCopies(int32_t Value) { FCopies = Value; }
  THeader* GetHeader() const { return FHeader.get(); }
  void SetHeader(THeader* Value) { FHeader->Assign(Value); }
  TFooter* GetFooter() const { return FFooter.get(); }
  void SetFooter(TFooter* Value) { FFooter->Assign(Value); }
  TKlvEditPrintMargins* GetMargins() const { return FMargins.get(); }
  void SetMargins(TKlvEditPrintMargins* Value) { FMargins->Assign(Value); }
  TStrings* GetLines() const { return FLines.get(); }
  // Each line with its tabs expanded for TabWidth; Tab characters left become blanks.
  void SetLines(TStrings* Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  const std::string& GetDocTitle() const { return FDocTitle; }
  void SetDocTitle(const std::string& Value) { FDocTitle = Value; }
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool Value);
  bool GetHighlight() const { return FHighlight; }
  void SetHighlight(bool Value);
  bool GetSelectedOnly() const { return FSelectedOnly; }
  void SetSelectedOnly(bool Value);
  bool GetColors() const { return FColors; }
  void SetColors(bool Value) { FColors = Value; }
  bool GetLineNumbers() const { return FLineNumbers; }
  void SetLineNumbers(bool Value);
  bool GetLineNumbersInMargin() const { return FLineNumbersInMargin; }
  void SetLineNumbersInMargin(bool Value);
  int32_t GetLineOffset() const { return FLineOffset; }
  void SetLineOffset(int32_t Value) { FLineOffset = Value; }
  int32_t GetPageOffset() const { return FPageOffset; }
  void SetPageOffset(int32_t Value) { FPageOffset = Value; }
  int32_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value) { FTabWidth = Value < 1 ? 1 : Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TKlvCustomHighlighter* GetHighlighter() const { return FHighlighter; }
  void SetHighlighter(TKlvCustomHighlighter* Value);
  // The printer the document goes to: the class library's current printer unless set.
  TPrinter* GetPrinter() const;
  void SetPrinter(TPrinter* Value);

  TPrintLineEvent OnPrintLine;
  TPrintStatusEvent OnPrintStatus;

  // The metrics of the last layout (printer pixels).
  TKlvEditPrinterInfo* GetPrinterInfo() const { return FPrinterInfo.get(); }
  int32_t GetCharWidth() const { return FCharWidth; }
  int32_t GetLineHeight() const { return FLineHeight; }
  int32_t GetMaxCol() const { return FMaxCol; }
  int32_t GetMaxWidth() const { return FMaxWidth; }
  const std::vector<TPageLine>& GetPages() const { return FPages; }
  // The row breaks of a line of text at the current maximum column count (empty when it
  // fits): the three sets of break characters in turn, else fixed cuts.
  std::vector<TWrapPos> RowBreaks(std::string_view Text) const;
  // The part of line Index (0-based) that is printed: the whole line, or with SelectedOnly
  // the selected columns. Begin is the first character's 0-based column.
  std::string_view PrintedText(int32_t Index, int32_t& Begin) const;
  // Whether line Index (0-based) is printed at all.
  bool LinePrinted(int32_t Index) const;
  // Line-index range [First, Last] of the lines printed.
  void PrintedLines(int32_t& First, int32_t& Last) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // One text output call: Text (at most MaxRun characters) at (X, Y) in the selected font
  // and colours, one character per character width.
  virtual void TextRun(int32_t X, int32_t Y, std::string_view Text);
  TCanvas* GetTargetCanvas() const { return FCanvas; }

 private:
  void InitPrint();
  void InitRanges();
  void CalcPages();
  void PrintPage(int32_t Num);
  void WriteLineNumber(int32_t LineNumber, int32_t Y);
  // Draws rows [RowFrom, RowTo) of line Index starting at FYPos.
  void PrintLine(int32_t Index, int32_t RowFrom, int32_t RowTo);
  void SelectStyle(TFontStyles Style);
  // Text at (X, Y) in pieces the spacing array covers.
  void DrawRun(int32_t X, int32_t Y, std::string_view Text);
  int32_t RowCount(int32_t Index) const;
  void LinesChanged();
  // The lines as the layout reads them (a copy of Lines taken when they changed).
  void SyncText() const;
  void AbortPrinter();

  int32_t FCopies = 1;
  std::unique_ptr<THeader> FHeader;
  std::unique_ptr<TFooter> FFooter;
  std::unique_ptr<TKlvEditPrintMargins> FMargins;
  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TFont> FFont;
  std::string FTitle, FDocTitle;
  bool FWrap = true;
  bool FHighlight = true;
  bool FSelectedOnly = false;
  bool FColors = false;
  bool FLineNumbers = false;
  bool FLineNumbersInMargin = false;
  int32_t FLineOffset = 0;
  int32_t FPageOffset = 0;
  int32_t FTabWidth = 8;
  TColor FColor = 16777215;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  TPrinter* FPrinter = nullptr;

  std::unique_ptr<TKlvEditPrinterInfo> FPrinterInfo;
  std::vector<TPageLine> FPages;
  int32_t FPageCount = 0;
  TCanvas* FCanvas = nullptr;
  int32_t FCharWidth = 0, FLineHeight = 0;
  std::vector<int32_t> FETODist;
  int32_t FYPos = 0;
  int32_t FLineNumber = 0;
  bool FAbort = false;
  int32_t FMaxWidth = 0, FMaxCol = 0;
  bool FRangesValid = false;
  bool FPagesValid = false;
  bool FUseHighlighter = false;
  TColor FFontColor = clBlack;
  bool FPrinting = false;
  std::vector<TKlvRange> FRanges;
  mutable std::vector<std::string> FText;
  mutable bool FTextValid = false;
  // The font in each style, made for the layout's canvas.
  std::unique_ptr<TFont> FStyleFonts[16];
  // The selection taken from the editor; columns are 1-based display columns (tabs
  // expanded), as the user saw them.
  bool FSelAvail = false;
  TKlvSelectionMode FSelMode = smNormal;
  TBufferCoord FBlockBegin{}, FBlockEnd{};
};
