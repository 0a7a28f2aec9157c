/*
 * Builds and draws the text bands at the top and bottom of a printed page. InitPrint comes first:
 * it keeps the date, title, page count and margins pointer, renumbers the item lines from 1 and
 * has CalcHeight measure them. Print then runs once per page, drawing the frame and placing each
 * item with its macros expanded. Both steps read pixel values from the margins object, so its
 * InitPage has to run before them.
 */
#include "editor/KlvEditPrintHeaderFooter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

KLV_CLASS_IMPL(THeaderFooter)
KLV_CLASS_IMPL(THeader)
KLV_CLASS_IMPL(TFooter)

namespace klv::editor {

// Greedy subtraction from the largest value down; the table holds pairs such as CM and IV, so no
// symbol repeats four times below 4000. For example, 1994 takes M, CM, XC and IV in turn.
std::string IntToRoman(int32_t Value) {
  static constexpr struct {
    int32_t Value;
    const char* Text;
  } Table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
               {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string R;
  for (const auto& E : Table)
    while (Value >= E.Value) {
      R += E.Text;
      Value -= E.Value;
    }
  return R;
}

std::string ExpandHeaderFooterMacros(const std::string& Text, const THeaderFooterMacros& Values) {
  const bool Blank = std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) <= ' '; });
  if (Blank) return Text;
  auto Number = [&](int32_t N) { return Values.Roman ? IntToRoman(N) : std::to_string(N); };
  std::string R;
  R.reserve(Text.size());
  size_t I = 0;
  for (;;) {
    const size_t Start = Text.find('$', I);
    if (Start == std::string::npos) {
      R.append(Text, I, std::string::npos);
      break;
    }
    R.append(Text, I, Start - I);
    // A dollar sign with no partner ends the scan, and the rest of the text is copied as it
    // stands.
    const size_t End = Text.find('$', Start + 1);
    if (End == std::string::npos) {
      R.append(Text, Start, std::string::npos);
      break;
    }
    // The name keeps both dollar signs. Only this copy is upper-cased, so text that proves not to
    // be a macro is output in its original case.
    std::string Name = Text.substr(Start, End - Start + 1);
    for (char& C : Name) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    if (Name == "$PAGENUM$")
      R += Number(Values.PageNum);
    else if (Name == "$PAGECOUNT$")
      R += Number(Values.PageCount);
    else if (Name == "$TITLE$")
      R += Values.Title;
    else if (Name == "$DATE$")
      R += Values.Date;
    else if (Name == "$TIME$")
      R += Values.Time;
    else if (Name == "$DATETIME$")
      R += Values.Date + " " + Values.Time;
    else if (Name == "$TIMEDATE$")
      R += Values.Time + " " + Values.Date;
    else {
      // Not a macro: the closing sign may open the next one.
      R.append(Text, Start, End - Start);
      // With page 3, "Cost $5 $PAGENUM$" first yields the name "$5 $"; "$5 " is copied, the scan
      // resumes on the second dollar sign, and the result is "Cost $5 3".
      I = End;
      continue;
    }
    I = End + 1;
  }
  return R;
}

}  // namespace klv::editor

using klv::editor::ExpandHeaderFooterMacros;

THeaderFooterItem::THeaderFooterItem() : FFont(std::make_unique<TFont>()) {}

THeaderFooter::THeaderFooter() : FDefaultFont(std::make_unique<TFont>()) {
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetSize(10);
  FDefaultFont->SetColor(clBlack);
}

THeaderFooter::~THeaderFooter() = default;

// The item gets its own copy of the font, so the caller keeps ownership of AFont. LineNumber may
// be any value with gaps or repeats, since InitPrint turns it into a consecutive number.
int32_t THeaderFooter::AddItem(const std::string& Text, TFont* AFont, TAlignment Alignment, int32_t LineNumber) {
  auto Item = std::make_unique<THeaderFooterItem>();
  Item->SetFont(AFont ? AFont : FDefaultFont.get());
  Item->SetAlignment(Alignment);
  Item->SetLineNumber(LineNumber);
  Item->SetIndex(Count());
  Item->SetText(Text);
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

void THeaderFooter::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  // Items behind the erased one have moved down a place, so their stored indexes must follow.
  for (int32_t I = Index; I < Count(); ++I) FItems[size_t(I)]->SetIndex(I);
}

void THeaderFooter::ClearItems() { FItems.clear(); }

// Copies settings and items, giving each item a font of its own. Measured heights, texts and
// margins of a print are not taken over, so InitPrint has to run before the copy is printed.
void THeaderFooter::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<THeaderFooter*>(Source)) {
    ClearItems();
    FType = Src->FType;
    FFrameTypes = Src->FFrameTypes;
    FShadedColor = Src->FShadedColor;
    FLineColor = Src->FLineColor;
    for (const auto& It : Src->FItems) AddItem(It->GetText(), It->GetFont(), It->GetAlignment(), It->GetLineNumber());
    FDefaultFont->Assign(Src->FDefaultFont.get());
    FRomanNumbers = Src->FRomanNumbers;
    FMirrorPosition = Src->FMirrorPosition;
    return;
  }
  inherited::Assign(Source);
}

void THeaderFooter::SetPixelsPerInch(int32_t Value) {
  for (const auto& It : FItems) {
    TFont* F = It->GetFont();
    // The point size is read before the resolution changes and set again afterwards, so the font
    // scales with the device: 10 points are about 83 pixels at 600 per inch.
    const int32_t Size = F->GetSize();
    F->SetPixelsPerInch(Value);
    F->SetSize(Size);
  }
}

// There is one set of saved objects, so each save needs its restore before the next save; a nested
// save would overwrite the outer state.
void THeaderFooter::SaveFontPenBrush(TCanvas* ACanvas) {
  FOldFont = std::make_unique<TFont>();
  FOldFont->SetPixelsPerInch(ACanvas->GetFont()->GetPixelsPerInch());
  FOldFont->Assign(ACanvas->GetFont());
  FOldPen = std::make_unique<TPen>();
  FOldPen->Assign(ACanvas->GetPen());
  FOldBrush = std::make_unique<TBrush>();
  FOldBrush->Assign(ACanvas->GetBrush());
}

void THeaderFooter::RestoreFontPenBrush(TCanvas* ACanvas) {
  if (FOldFont) ACanvas->SetFont(FOldFont.get());
  if (FOldPen) ACanvas->SetPen(FOldPen.get());
  if (FOldBrush) ACanvas->SetBrush(FOldBrush.get());
}

void THeaderFooter::InitPrint(TCanvas* ACanvas, int32_t NumPages, const std::string& Title,
                              TKlvEditPrintMargins* Margins) {
  SaveFontPenBrush(ACanvas);
  // The clock is read once per print, so every page shows the same date and time.
  SYSTEMTIME Now{};
  GetLocalTime(&Now);
  // The system's short date and long time formats of a Russian desktop.
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%02d.%02d.%04d", int(Now.wDay), int(Now.wMonth), int(Now.wYear));
  FDate = Buf;
  // The hour has no leading zero, unlike the minutes and seconds: "9:05:07".
  std::snprintf(Buf, sizeof Buf, "%d:%02d:%02d", int(Now.wHour), int(Now.wMinute), int(Now.wSecond));
  FTime = Buf;
  FNumPages = NumPages;
  FTitle = Title;
  FMargins = Margins;
  // Items of one line stay together; their order inside the line does not matter.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& A, const auto& B) { return A->GetLineNumber() < B->GetLineNumber(); });
  FLineInfo.clear();
  int32_t Current = 0, Number = 0;
  bool First = true;
  for (size_t I = 0; I < FItems.size(); ++I) {
    FItems[I]->SetIndex(int32_t(I));
    // Lines numbered 2, 2 and 5 become 1, 1 and 2, with two FLineInfo entries. Current holds the
    // number before renumbering, and First makes the opening item start a line even when its
    // number is 0.
    if (First || FItems[I]->GetLineNumber() != Current) {
      First = false;
      Current = FItems[I]->GetLineNumber();
      ++Number;
      FLineInfo.push_back(TLineInfo{});
    }
    FItems[I]->SetLineNumber(Number);
  }
  CalcHeight(ACanvas);
  RestoreFontPenBrush(ACanvas);
}

// Expects items sorted and renumbered from 1, because the line number minus 1 indexes FLineInfo.
// The height of -1 for an empty band makes Print return at once.
void THeaderFooter::CalcHeight(TCanvas* ACanvas) {
  if (FItems.empty()) {
    FFrameHeight = -1;
    return;
  }
  FFrameHeight = 0;
  int32_t Line = 0, LineTop = 0;
  for (const auto& It : FItems) {
    if (It->GetLineNumber() != Line) {
      Line = It->GetLineNumber();
      LineTop = FFrameHeight;
    }
    ACanvas->SetFont(It->GetFont());
    const int32_t H = ACanvas->TextHeight("W");
    TEXTMETRICA Tm{};
    GetTextMetrics(ACanvas->GetHandle(), &Tm);
    TLineInfo& Info = FLineInfo[size_t(Line - 1)];
    Info.LineHeight = std::max(Info.LineHeight, H);
    // Height less descent is the distance from the top of the text to its baseline. The largest
    // one in the line becomes the common baseline for mixed fonts.
    Info.MaxBaseDist = std::max<int32_t>(Info.MaxBaseDist, Tm.tmHeight - Tm.tmDescent);
    FFrameHeight = std::max(FFrameHeight, LineTop + H);
  }
  // Space above and below the text; Print skips the upper part before the first line.
  FFrameHeight += 2 * (FMargins ? FMargins->PHFInternalMargin : 0);
}

// The header band reaches up from PHeader and the footer band down from PFooter, so the single
// line lies on the edge facing the page body.
void THeaderFooter::DrawFrame(TCanvas* ACanvas) {
  if (FFrameTypes.Empty() || !FMargins) return;
  TPen* Pen = ACanvas->GetPen();
  TBrush* Brush = ACanvas->GetBrush();
  Pen->SetColor(FLineColor);
  Brush->SetColor(FShadedColor);
  Brush->SetStyle(FFrameTypes.Contains(ftShaded) ? bsSolid : bsClear);
  // Shading without a box is drawn with a clear pen, leaving no outline.
  Pen->SetStyle(FFrameTypes.Contains(ftBox) ? psSolid : psClear);
  const int32_t Left = FMargins->PLeft, Right = FMargins->PRight;
  if (FFrameTypes.Contains(ftBox) || FFrameTypes.Contains(ftShaded)) {
    if (FType == hftHeader)
      ACanvas->Rectangle(Left, FMargins->PHeader - FFrameHeight, Right, FMargins->PHeader);
    else
      ACanvas->Rectangle(Left, FMargins->PFooter, Right, FMargins->PFooter + FFrameHeight);
  }
  if (FFrameTypes.Contains(ftLine)) {
    // The pen may still be clear from the step above, which would hide the line.
    Pen->SetStyle(psSolid);
    const int32_t Y = FType == hftHeader ? FMargins->PHeader : FMargins->PFooter;
    ACanvas->MoveTo(Left, Y);
    ACanvas->LineTo(Right, Y);
  }
}

void THeaderFooter::Print(TCanvas* ACanvas, int32_t PageNum) {
  if (FFrameHeight <= 0 || !FMargins) return;
  SaveFontPenBrush(ACanvas);
  DrawFrame(ACanvas);
  // A clear brush keeps the text background from painting over the shading.
  ACanvas->GetBrush()->SetStyle(bsClear);
  int32_t Y = (FType == hftHeader ? FMargins->PHeader - FFrameHeight : FMargins->PFooter) + FMargins->PHFInternalMargin;
  int32_t Line = FItems.front()->GetLineNumber();
  THeaderFooterMacros Macros{PageNum, FNumPages, FRomanNumbers, FTitle, FDate, FTime};
  for (const auto& It : FItems) {
    if (It->GetLineNumber() != Line) {
      // Moves down by the height of the line just finished, so this must happen before Line
      // changes.
      Y += FLineInfo[size_t(Line - 1)].LineHeight;
      Line = It->GetLineNumber();
    }
    ACanvas->SetFont(It->GetFont());
    const std::string Text = ExpandHeaderFooterMacros(It->GetText(), Macros);
    TAlignment Align = It->GetAlignment();
    // Even pages swap left and right for double-sided printing; centred items stay put.
    if (FMirrorPosition && PageNum % 2 == 0) {
      if (Align == taLeftJustify)
        Align = taRightJustify;
      else if (Align == taRightJustify)
        Align = taLeftJustify;
    }
    const int32_t W = ACanvas->TextWidth(Text);
    int32_t X;
    // With indents at 100 and 900, centred text 200 wide starts at (100 + 900 - 200) / 2 = 400.
    switch (Align) {
      case taRightJustify: X = FMargins->PRightHFTextIndent - W; break;
      case taCenter: X = (FMargins->PLeftHFTextIndent + FMargins->PRightHFTextIndent - W) / 2; break;
      default: X = FMargins->PLeftHFTextIndent;
    }
    // Y now means the baseline, so items with different fonts line up. The previous alignment is
    // put back for other drawing on this canvas.
    const UINT OldAlign = SetTextAlign(ACanvas->GetHandle(), TA_BASELINE);
    ACanvas->TextOut(X, Y + FLineInfo[size_t(Line - 1)].MaxBaseDist, Text);
    SetTextAlign(ACanvas->GetHandle(), OldAlign);
  }
  RestoreFontPenBrush(ACanvas);
}
