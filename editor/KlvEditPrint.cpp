/*
 * Lays out a list of text lines as pages and draws them with header, footer, line numbers and
 * highlighting. Changes to lines or settings mark cached state as stale; LayoutFor, or
 * GetPageCount on a screen canvas, rebuilds it through InitPrint, which measures the character
 * cell, collects highlighter ranges and lets CalcPages fill the page table. PrintPage reads that
 * table and calls PrintLine for the rows of one page. RowCount and PrintLine must split a line
 * alike, since one decides the pages and the other draws them.
 */
#include "editor/KlvEditPrint.h"

#include <algorithm>
#include <climits>

#include "classlib/Scopes.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditMiscProcs.h"

KLV_CLASS_IMPL(TKlvEditPrint)

namespace {

// The three sets of break characters, tried in turn.
bool IsBreak1(char C) { return C == '\t' || C == ' ' || C == ',' || C == '-'; }
bool IsBreak2(char C) { return C == ')' || C == '.' || C == ';'; }

// Breaks Text into rows of at most MaxCol characters at members of one break set. A row
// without a break character inside MaxCol runs on to the first one after it. True when at
// least one break was made.
template <class IsBreak>
bool BreakAt(std::string_view Text, int32_t MaxCol, IsBreak Is, std::vector<TWrapPos>& Breaks) {
  Breaks.clear();
  const int32_t Len = int32_t(Text.size());
  if (Len <= MaxCol) return false;
  int32_t RowStart = 0, Last = -1;
  for (int32_t I = 0; I < Len; ++I) {
    if (I - RowStart >= MaxCol && Last >= RowStart) {
      Breaks.push_back(Last + 1);
      RowStart = Last + 1;
      Last = -1;
      if (Len - RowStart <= MaxCol) break;
    }
    if (Is(Text[size_t(I)])) Last = I;
  }
  return !Breaks.empty();
}

}  // namespace

TKlvEditPrint::TKlvEditPrint(TComponent* AOwner)
    : TComponent(AOwner),
      FHeader(std::make_unique<THeader>()),
      FFooter(std::make_unique<TFooter>()),
      FMargins(std::make_unique<TKlvEditPrintMargins>()),
      FLines(std::make_unique<TStringList>()),
      FFont(std::make_unique<TFont>()),
      FPrinterInfo(std::make_unique<TKlvEditPrinterInfo>()),
      FETODist(size_t(MaxRun), 0) {
  FLines->OnChange = [this](TObject*) { LinesChanged(); };
}

// Three caches depend on the lines: the text copy, the highlighter state at each line start and
// the page table. If one stayed valid, pages could be drawn with line numbers of the old list.
void TKlvEditPrint::LinesChanged() {
  FTextValid = false;
  FRangesValid = false;
  FPagesValid = false;
}

// Copies the lines on first use after a change, so that PrintedText can return views into strings
// this object holds.
void TKlvEditPrint::SyncText() const {
  if (FTextValid) return;
  const int32_t N = FLines->GetCount();
  FText.resize(size_t(N));
  for (int32_t I = 0; I < N; ++I) FText[size_t(I)] = FLines->Get(I);
  FTextValid = true;
}

TKlvEditPrint::~TKlvEditPrint() = default;

void TKlvEditPrint::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHighlighter) {
    FHighlighter = nullptr;
    FRangesValid = false;
    FPagesValid = false;
  }
}

void TKlvEditPrint::SetLines(TStrings* Value) {
  // The converter fills a tab's cells with tab characters, so turning them into blanks moves no
  // column: a, tab, b at width 4 ends as a, three blanks, b. Value must not be FLines itself,
  // which is cleared before Value is read.
  const TConvertTabsProc Convert = ChooseTabConverter(FTabWidth);
  TUpdateScope Update(FLines.get());
  FLines->Clear();
  const int32_t N = Value->GetCount();
  for (int32_t I = 0; I < N; ++I) {
    std::string S = Convert(Value->Get(I), FTabWidth);
    std::replace(S.begin(), S.end(), '\t', ' ');
    FLines->Add(S);
  }
}

void TKlvEditPrint::SetFont(TFont* Value) {
  FFont->Assign(Value);
  FPagesValid = false;
}

void TKlvEditPrint::SetWrap(bool Value) {
  if (Value != FWrap) FPagesValid = false;
  FWrap = Value;
}

void TKlvEditPrint::SetHighlight(bool Value) {
  FHighlight = Value;
  FPagesValid = false;
}

void TKlvEditPrint::SetSelectedOnly(bool Value) {
  if (Value != FSelectedOnly) FPagesValid = false;
  FSelectedOnly = Value;
}

void TKlvEditPrint::SetLineNumbers(bool Value) {
  if (Value != FLineNumbers) FPagesValid = false;
  FLineNumbers = Value;
}

void TKlvEditPrint::SetLineNumbersInMargin(bool Value) {
  if (Value != FLineNumbersInMargin) FPagesValid = false;
  FLineNumbersInMargin = Value;
}

void TKlvEditPrint::SetHighlighter(TKlvCustomHighlighter* Value) {
  if (FHighlighter == Value) return;
  if (FHighlighter) FHighlighter->RemoveFreeNotification(this);
  FHighlighter = Value;
  if (FHighlighter) FHighlighter->FreeNotification(this);
  FRangesValid = false;
  FPagesValid = false;
}

void TKlvEditPrint::AssignFromEditor(TCustomKlvEdit* AEditor) {
  SetHighlighter(AEditor->GetHighlighter());
  SetFont(AEditor->GetFont());
  // Must be set before SetLines, which expands the tabs with it; Column below uses the same width,
  // so character 3 of a, tab, b at width 4 becomes column 5, where b stands in the copy.
  FTabWidth = std::max(1, AEditor->GetTabWidth());
  SetLines(AEditor->GetLines());
  FSelAvail = AEditor->SelAvail();
  FSelMode = AEditor->GetSelectionMode();
  FBlockBegin = AEditor->GetBlockBegin();
  FBlockEnd = AEditor->GetBlockEnd();
  // The copy of the lines has its tabs expanded: selection ends become the display columns
  // the user saw, so a column selection cuts every line where the block showed.
  TStrings* L = AEditor->GetLines();
  auto Column = [&](TBufferCoord C) {
    const std::string Line = C.Line >= 1 && C.Line <= L->GetCount() ? L->Get(C.Line - 1) : std::string();
    return CharIndexToCaretColumn(C.Char, FTabWidth, Line);
  };
  FBlockBegin.Char = Column(FBlockBegin);
  FBlockEnd.Char = Column(FBlockEnd);
}

void TKlvEditPrint::PrintedLines(int32_t& First, int32_t& Last) const {
  First = 0;
  Last = FLines->GetCount() - 1;
  if (FSelectedOnly) {
    First = std::max(0, FBlockBegin.Line - 1);
    Last = std::min(Last, FBlockEnd.Line - 1);
  }
}

bool TKlvEditPrint::LinePrinted(int32_t Index) const {
  return !FSelectedOnly || (Index >= FBlockBegin.Line - 1 && Index <= FBlockEnd.Line - 1);
}

// Begin receives the offset of the printed part in the full line, which PrintLine needs to place
// highlighter tokens. The view points into FText and must not be kept across a change of the
// lines.
std::string_view TKlvEditPrint::PrintedText(int32_t Index, int32_t& Begin) const {
  SyncText();
  Begin = 0;
  if (Index < 0 || Index >= int32_t(FText.size())) return {};
  const std::string& Full = FText[size_t(Index)];
  Begin = 0;
  int32_t End = int32_t(Full.size());
  if (FSelectedOnly) {
    switch (FSelMode) {
      case smNormal:
        // Selection characters count from 1 and the end is exclusive: 3 to 5 on one line gives
        // Begin 2 and End 4, two characters. Lines between the first and the last stay whole.
        if (Index == FBlockBegin.Line - 1) Begin = FBlockBegin.Char - 1;
        if (Index == FBlockEnd.Line - 1) End = FBlockEnd.Char - 1;
        break;
      case smColumn:
        Begin = std::min(FBlockBegin.Char, FBlockEnd.Char) - 1;
        End = std::max(FBlockBegin.Char, FBlockEnd.Char) - 1;
        break;
      default: break;
    }
    // A selection can reach past the end of a short line. End is held at or above Begin, so the
    // length below cannot be negative and such a line prints as empty.
    Begin = std::clamp(Begin, 0, int32_t(Full.size()));
    End = std::clamp(End, Begin, int32_t(Full.size()));
  }
  return std::string_view(Full).substr(size_t(Begin), size_t(End - Begin));
}

std::vector<TWrapPos> TKlvEditPrint::RowBreaks(std::string_view Text) const {
  return klv::editor::PrintRowBreaks(Text, FMaxCol);
}

// The first set that makes a break serves the whole line; the sets are not mixed. If neither makes
// one, the line is cut at fixed steps: 10 characters at MaxCol 4 give 4 and 8, while 8 characters
// give only 4, so no empty row follows.
std::vector<TWrapPos> klv::editor::PrintRowBreaks(std::string_view Text, int32_t MaxCol) {
  std::vector<TWrapPos> Breaks;
  MaxCol = std::max(1, MaxCol);
  if (BreakAt(Text, MaxCol, IsBreak1, Breaks)) return Breaks;
  if (BreakAt(Text, MaxCol, IsBreak2, Breaks)) return Breaks;
  Breaks.clear();
  for (int32_t P = MaxCol; int32_t(Text.size()) - P > 0; P += MaxCol) Breaks.push_back(P);
  return Breaks;
}

// An empty line still takes one row. PrintLine repeats this width test, and the two must stay in
// step, or rows would be drawn on a page they were not counted for.
int32_t TKlvEditPrint::RowCount(int32_t Index) const {
  int32_t Begin;
  const std::string_view Text = PrintedText(Index, Begin);
  if (!FWrap || int64_t(Text.size()) * FCharWidth <= FMaxWidth) return 1;
  return int32_t(RowBreaks(Text).size()) + 1;
}

// The range stored for a line is the highlighter's state after the line before it, so a page can
// start in the middle of the text with the right colours. FText must be current; InitPrint calls
// SyncText first.
void TKlvEditPrint::InitRanges() {
  if (FRangesValid) return;
  const int32_t N = FLines->GetCount();
  FRanges.assign(size_t(N), 0);
  if (FHighlighter && N > 0) {
    FHighlighter->ResetRange();
    FRanges[0] = FHighlighter->GetRange();
    for (int32_t I = 1; I < N; ++I) {
      FHighlighter->SetLine(FText[size_t(I - 1)], I - 1);
      FHighlighter->SkipToEol();
      FRanges[size_t(I)] = FHighlighter->GetRange();
    }
  }
  FRangesValid = true;
}

void TKlvEditPrint::InitPrint() {
  SyncText();
  FFontColor = FFont->GetColor();
  // Fonts take the printer's resolution with their point sizes kept, so a layout on a
  // screen canvas (the preview) measures what the printer will print.
  const int32_t Dpi = FPrinterInfo->GetYPixPrInch();
  FHeader->SetPixelsPerInch(Dpi);
  FFooter->SetPixelsPerInch(Dpi);
  // Read before the resolution changes and set again after it, so the font keeps its point size.
  const int32_t Size = FFont->GetSize();
  FFont->SetPixelsPerInch(Dpi);
  FFont->SetSize(Size);
  FCanvas->GetFont()->SetPixelsPerInch(Dpi);
  FCanvas->SetFont(FFont.get());
  // The bits of S must match those in SelectStyle: bold is 1 and underline is 4, so bold
  // underlined text uses entry 5.
  for (int32_t S = 0; S < 16; ++S) {
    FStyleFonts[S] = std::make_unique<TFont>();
    FStyleFonts[S]->SetPixelsPerInch(Dpi);
    FStyleFonts[S]->Assign(FFont.get());
    TFontStyles Style;
    if (S & 1) Style.Include(fsBold);
    if (S & 2) Style.Include(fsItalic);
    if (S & 4) Style.Include(fsUnderline);
    if (S & 8) Style.Include(fsStrikeOut);
    FStyleFonts[S]->SetStyle(Style);
  }
  // The cell is measured with the four styles on, and its width becomes the spacing of plain text
  // too, so columns line up whatever the style of a run. The font's own style is restored before
  // margins and pages are worked out.
  FCanvas->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut});
  FCanvas->TextWidth("W");  // selects the font
  TEXTMETRICA Tm{};
  GetTextMetrics(FCanvas->GetHandle(), &Tm);
  FCharWidth = std::max<int32_t>(1, Tm.tmAveCharWidth);
  FLineHeight = std::max<int32_t>(1, Tm.tmHeight + Tm.tmExternalLeading);
  std::fill(FETODist.begin(), FETODist.end(), FCharWidth);
  FCanvas->GetFont()->SetStyle(FFont->GetStyle());
  // The order matters: the margins give CalcPages its text area, and header and footer need the
  // page count it finds.
  FMargins->InitPage(FCanvas, 1, FPrinterInfo.get(), FLineNumbers, FLineNumbersInMargin,
                     FLines->GetCount() + FLineOffset);
  if (FHighlight && FHighlighter) InitRanges();
  CalcPages();
  FHeader->InitPrint(FCanvas, FPageCount, FTitle, FMargins.get());
  FFooter->InitPrint(FCanvas, FPageCount, FTitle, FMargins.get());
  FUseHighlighter = FHighlight && FHighlighter && FLines->GetCount() > 0;
}

void TKlvEditPrint::CalcPages() {
  FMaxWidth = FMargins->PRight - FMargins->PLeft;
  // The most "W"s whose width stays below the usable width.
  const int32_t WWidth = std::max(1, FCanvas->TextWidth("W"));
  auto Width = [&](int32_t N) { return N <= 0 ? 0 : FCanvas->TextWidth(std::string(size_t(N), 'W')); };
  // A first guess that the two loops correct against measured widths. With a W 10 wide and 100
  // usable, 10 of them give exactly 100, so the first loop steps down to 9 and FMaxWidth becomes
  // 90.
  int32_t N = std::max(0, FMaxWidth / WWidth);
  while (N > 0 && Width(N) >= FMaxWidth) --N;
  while (Width(N + 1) < FMaxWidth) ++N;
  FMaxCol = N;
  FMaxWidth = Width(N);

  FPages.clear();
  int32_t First, Last;
  PrintedLines(First, Last);
  // There is a first page even with no lines, so the count is at least 1.
  FPages.push_back(TPageLine{std::max(0, First), 0});
  const int32_t Top = FMargins->PTop, Bottom = FMargins->PBottom, LH = FLineHeight;
  int32_t Y = Top;
  bool Empty = true;  // nothing on the current page yet
  for (int32_t I = First; I <= Last; ++I) {
    const int32_t Rows = RowCount(I);
    // The rows of a line stay on one page when they fit on one...
    if (!Empty && Y + int64_t(Rows) * LH > Bottom) {
      FPages.push_back(TPageLine{I, 0});
      Y = Top;
    }
    // ...and a line longer than a page continues on the next pages.
    int32_t Row = 0;
    for (;;) {
      // With Top 100, Bottom 400 and rows 50 high, six rows fit. A line of 15 rows at the top of a
      // page adds pages starting at its rows 6 and 12 and leaves Y at 250. The minimum of 1 keeps
      // the loop moving when not even one row fits.
      const int32_t Fit = std::max(1, (Bottom - Y) / LH);
      if (Rows - Row <= Fit) break;
      Row += Fit;
      FPages.push_back(TPageLine{I, Row});
      Y = Top;
    }
    Y += (Rows - Row) * LH;
    Empty = false;
  }
  FPageCount = int32_t(FPages.size());
}

void TKlvEditPrint::LayoutFor(TCanvas* ACanvas) {
  FCanvas = ACanvas;
  FPrinterInfo->UpdatePrinter();
  InitPrint();
  // Set last, so a layout that ends in an exception is not taken for a finished one.
  FPagesValid = true;
}

int32_t TKlvEditPrint::GetPageCount() {
  if (FPagesValid) return FPageCount;
  const HDC DC = GetDC(nullptr);
  if (!DC) return 0;
  TCanvas Screen;
  Screen.SetHandle(DC);
  // Screen is local, so FCanvas must not go on pointing to it. The handle is taken out of the
  // canvas before the DC is released, and this happens also when the layout throws.
  TScopeExit Release([&] {
    Screen.SetHandle(nullptr);
    ReleaseDC(nullptr, DC);
    FCanvas = nullptr;
  });
  LayoutFor(&Screen);
  return FPageCount;
}

void TKlvEditPrint::FirePrintStatus(TKlvPrintStatus Status, int32_t PageNumber, bool& Abort) {
  Abort = false;
  if (OnPrintStatus) OnPrintStatus(this, Status, PageNumber, Abort);
  // PrintToCanvas clears FPrinting, so an abort there just leaves the page undrawn.
  if (Abort && FPrinting) AbortPrinter();
}

void TKlvEditPrint::FirePrintLine(int32_t LineNumber, int32_t PageNumber) {
  if (OnPrintLine) OnPrintLine(this, LineNumber, PageNumber);
}

void TKlvEditPrint::SelectStyle(TFontStyles Style) {
  int32_t S = 0;
  if (Style.Contains(fsBold)) S |= 1;
  if (Style.Contains(fsItalic)) S |= 2;
  if (Style.Contains(fsUnderline)) S |= 4;
  if (Style.Contains(fsStrikeOut)) S |= 8;
  SelectObject(FCanvas->GetHandle(), FStyleFonts[S]->GetHandle());
}

void TKlvEditPrint::TextRun(int32_t X, int32_t Y, std::string_view Text) {
  ExtTextOut(FCanvas->GetHandle(), X, Y, 0, nullptr, Text.data(), UINT(Text.size()), FETODist.data());
}

void TKlvEditPrint::DrawRun(int32_t X, int32_t Y, std::string_view Text) {
  // One output call takes at most the spacing array's length.
  while (!Text.empty()) {
    // ExtTextOut reads one spacing entry per character and FETODist holds MaxRun of them, so
    // longer text goes out in pieces, with X moved on by the cells already drawn.
    const size_t N = std::min(Text.size(), size_t(MaxRun));
    TextRun(X, Y, Text.substr(0, N));
    X += int32_t(N) * FCharWidth;
    Text.remove_prefix(N);
  }
}

void TKlvEditPrint::WriteLineNumber(int32_t LineNumber, int32_t Y) {
  const HDC DC = FCanvas->GetHandle();
  const std::string S = std::to_string(LineNumber + FLineOffset) + ": ";
  SelectStyle(TFontStyles{});
  SetTextColor(DC, ColorToRGB(clBlack));
  SetBkColor(DC, ColorToRGB(FColor));
  SetBkMode(DC, OPAQUE);
  SIZE Ext{};
  GetTextExtentPoint32(DC, S.data(), int(S.size()), &Ext);
  ExtTextOut(DC, FMargins->PLeft - Ext.cx, Y, 0, nullptr, S.data(), UINT(S.size()), nullptr);
}

void TKlvEditPrint::PrintLine(int32_t Index, int32_t RowFrom, int32_t RowTo) {
  int32_t Begin;
  const std::string_view Text = PrintedText(Index, Begin);
  std::vector<TWrapPos> Breaks;
  if (FWrap && int64_t(Text.size()) * FCharWidth > FMaxWidth) Breaks = RowBreaks(Text);
  const int32_t Rows = int32_t(Breaks.size()) + 1;
  RowTo = std::min(RowTo, Rows);
  if (FLineNumbers && RowFrom == 0) WriteLineNumber(Index + 1, FYPos);
  const HDC DC = FCanvas->GetHandle();
  const int32_t Y0 = FYPos, Left = FMargins->PLeft;
  // Draws Text[From, To) split at the row breaks; only rows of this page are drawn.
  auto Emit = [&](int32_t From, int32_t To, TFontStyles Style, TColor Fg, TColor Bg) {
    if (From >= To) return;
    SelectStyle(Style);
    SetTextColor(DC, ColorToRGB(Fg));
    // The text area is already filled with Color: text on it needs no background of its
    // own, and its blanks at either end of a run draw nothing (unless they are underlined
    // or struck out).
    const bool OnPage = Bg == FColor;
    SetBkMode(DC, OnPage ? TRANSPARENT : OPAQUE);
    SetBkColor(DC, ColorToRGB(Bg));
    if (OnPage && !Style.Contains(fsUnderline) && !Style.Contains(fsStrikeOut)) {
      while (From < To && Text[size_t(From)] == ' ') ++From;
      while (To > From && Text[size_t(To - 1)] == ' ') --To;
    }
    // Counts the breaks at or before From, which is the row it lies in. With breaks at 3 and 6, a
    // run from 2 to 8 starts in row 0 and is cut into 2 to 3, 3 to 6 and 6 to 8, while a run
    // starting at 3 begins in row 1.
    int32_t Row = int32_t(std::upper_bound(Breaks.begin(), Breaks.end(), From) - Breaks.begin());
    while (From < To) {
      const int32_t RowStart = Row == 0 ? 0 : Breaks[size_t(Row - 1)];
      const int32_t RowEnd = Row < int32_t(Breaks.size()) ? Breaks[size_t(Row)] : INT32_MAX;
      const int32_t PieceEnd = std::min(To, RowEnd);
      if (Row >= RowFrom && Row < RowTo)
        DrawRun(Left + (From - RowStart) * FCharWidth, Y0 + (Row - RowFrom) * FLineHeight,
                Text.substr(size_t(From), size_t(PieceEnd - From)));
      From = PieceEnd;
      ++Row;
    }
  };
  if (!FUseHighlighter) {
    Emit(0, int32_t(Text.size()), FFont->GetStyle(), FFontColor, FColor);
  } else {
    // The whole line is scanned from its stored range, so a selected part keeps the
    // colours it has in the document.
    const std::string& Full = FText[size_t(Index)];
    const int32_t End = Begin + int32_t(Text.size());
    FHighlighter->SetRange(FRanges[size_t(Index)]);
    FHighlighter->SetLine(Full, Index);
    // Neighbouring tokens that look the same are drawn as one run.
    int32_t RunFrom = 0, RunTo = 0;
    TFontStyles RunStyle;
    TColor RunFg = 0, RunBg = 0;
    while (!FHighlighter->IsEndOfLine()) {
      const int32_t Pos = FHighlighter->GetTokenPos();
      const int32_t TokEnd = Pos + FHighlighter->GetTokenLength();
      TKlvHighlighterAttributes* Attr = FHighlighter->GetTokenAttribute();
      FHighlighter->NextToken();
      // Token positions refer to the full line, Emit's to the printed part. With Begin 4 and End
      // 9, a token from 2 to 6 becomes 0 to 2, and one starting at 9 comes out empty and ends the
      // scan.
      const int32_t From = std::max(Pos, Begin) - Begin, To = std::min(TokEnd, End) - Begin;
      if (From >= To) {
        if (Pos >= End) break;
        continue;
      }
      TFontStyles Style = Attr ? Attr->GetStyle() : FFont->GetStyle();
      TColor Fg = FFontColor, Bg = FColor;
      if (FColors && Attr) {
        Fg = Attr->GetForeground() != clNone ? Attr->GetForeground() : FFont->GetColor();
        Bg = Attr->GetBackground() != clNone ? Attr->GetBackground() : FColor;
      }
      if (RunTo > RunFrom && RunTo == From && Style == RunStyle && Fg == RunFg && Bg == RunBg) {
        RunTo = To;
        continue;
      }
      Emit(RunFrom, RunTo, RunStyle, RunFg, RunBg);
      RunFrom = From;
      RunTo = To;
      RunStyle = Style;
      RunFg = Fg;
      RunBg = Bg;
    }
    // The last run is still pending when the loop ends.
    Emit(RunFrom, RunTo, RunStyle, RunFg, RunBg);
  }
  FYPos += std::max(0, RowTo - RowFrom) * FLineHeight;
  // The canvas selects its own font, pen and brush again on its next use.
  FCanvas->Refresh();
}

void TKlvEditPrint::PrintPage(int32_t Num) {
  FirePrintStatus(pstPage, Num, FAbort);
  if (FAbort || Num < 1 || Num > FPageCount) return;
  // The margins of this page first: mirrored pages fill their own text area.
  const int32_t MaxLine = FLines->GetCount() + FLineOffset;
  FMargins->InitPage(FCanvas, Num, FPrinterInfo.get(), FLineNumbers, FLineNumbersInMargin, MaxLine);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(TRect{FMargins->PLeft, FMargins->PTop, FMargins->PRight, FMargins->PBottom});
  FHeader->Print(FCanvas, Num + FPageOffset);
  FYPos = FMargins->PTop;
  int32_t First, Last;
  PrintedLines(First, Last);
  const TPageLine Page = FPages[size_t(Num - 1)];
  const TPageLine Next = Num < FPageCount ? FPages[size_t(Num)] : TPageLine{Last + 1, 0};
  for (int32_t I = Page.FirstLine; I <= Last; ++I) {
    if (I > Next.FirstLine || (I == Next.FirstLine && Next.FirstRow == 0)) break;
    FLineNumber = I + 1;
    if (!LinePrinted(I)) continue;
    const int32_t RowFrom = I == Page.FirstLine ? Page.FirstRow : 0;
    const int32_t RowTo = I == Next.FirstLine ? Next.FirstRow : INT32_MAX;
    PrintLine(I, RowFrom, RowTo);
    FirePrintLine(FLineNumber, Num);
  }
  FFooter->Print(FCanvas, Num + FPageOffset);
}

// Draws from the page table and fonts of the last layout and makes none itself, so LayoutFor or
// GetPageCount must have run before. A number outside 1 to FPageCount still fires the status event
// but draws nothing.
void TKlvEditPrint::PrintToCanvas(TCanvas* ACanvas, int32_t PageNumber) {
  FAbort = false;
  FPrinting = false;
  FCanvas = ACanvas;
  // Header and footer fonts are given to the canvas in printer points.
  FCanvas->GetFont()->SetPixelsPerInch(FPrinterInfo->GetYPixPrInch());
  PrintPage(PageNumber);
}
