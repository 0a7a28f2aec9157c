// Word wrap: the row-length table of the edit control's text and its conversions.
#include "editor/KlvEditWordWrap.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "classlib/List.h"
#include "editor/KlvEdit.h"

KLV_CLASS_IMPL(TKlvWordWrapPlugin)

namespace {
constexpr int32_t kMaxRow = 255;
constexpr int32_t kLineStep = 256;
constexpr int32_t kRowStep = 512;
}  // namespace

TKlvWordWrapPlugin::TKlvWordWrapPlugin(TComponent* aOwner) {
  FEditor = dynamic_cast<TCustomKlvEdit*>(aOwner);
  if (!FEditor) throw Exception("TKlvWordWrapPlugin must be owned by TCustomKlvEdit");
  Reset();
}

int32_t TKlvWordWrapPlugin::CurrentMaxRowLength() const { return std::clamp(FEditor->FCharsInWindow, 0, kMaxRow); }

void TKlvWordWrapPlugin::GrowLines(int32_t aCount) {
  if (size_t(aCount) > FLineOffsets.size()) FLineOffsets.resize(size_t(aCount / kLineStep * kLineStep + kLineStep));
}

void TKlvWordWrapPlugin::GrowRows(int32_t aCount) {
  if (size_t(aCount) > FRowLengths.size()) FRowLengths.resize(size_t(aCount / kRowStep * kRowStep + kRowStep));
}

int32_t TKlvWordWrapPlugin::GetRowLength(int32_t aRow) {
  if (aRow < 1 || aRow > RowCount()) TList::Error("List index out of bounds (%d)", aRow);
  return FRowLengths[size_t(aRow - 1)];
}

int32_t TKlvWordWrapPlugin::LineOfRow(int32_t aRow) const {
  // The first line whose offset (rows up to and including it) exceeds the row.
  const auto End = FLineOffsets.begin() + FLineCount;
  return int32_t(std::upper_bound(FLineOffsets.begin(), End, aRow) - FLineOffsets.begin());
}

namespace {

// Where the row that starts at RowStart ends, when more than a row's worth of text is
// left (RowStart + MaxRow < Length). It reads no text at or beyond RowStart + 257 other
// than to see whether a run of blanks reaches that far.
int32_t NextCut(const char* aText, int32_t aLength, int32_t RowStart, int32_t aMaxRow, int32_t aMinRow,
                const TKlvCharSet& aBreaks, int32_t aTabWidth) {
  const int32_t Candidate = RowStart + aMaxRow;
  int32_t Cut;
  const char C = aText[Candidate];
  if (C == ' ' || C == '\t') {
    Cut = Candidate;
    while (Cut < aLength && (aText[Cut] == ' ' || aText[Cut] == '\t')) ++Cut;
  } else {
    Cut = Candidate;
    for (int32_t I = Candidate - 1; I > RowStart; --I)
      if (aBreaks.Contains(aText[I]) && I - RowStart > aMinRow) {
        Cut = I + 1;
        break;
      }
  }
  if (Cut - RowStart > kMaxRow) {
    Cut = RowStart + kMaxRow;
    if (aText[Cut] == '\t' || aText[Cut - 1] == '\t') {
      const int32_t Stop = RowStart + kMaxRow - kMaxRow % std::max(1, aTabWidth);
      while (Cut > Stop && aText[Cut - 1] == '\t' && aText[Cut] == '\t') --Cut;
    }
  }
  // A double-byte character stays whole on the next row.
  if (Cut > RowStart + 1 && Cut < aLength) {
    int32_t I = RowStart;
    while (I < Cut - 1) I += klv::editor::IsLeadByte(aText[I]) ? 2 : 1;
    if (I == Cut - 1 && klv::editor::IsLeadByte(aText[I])) --Cut;
  }
  return Cut <= RowStart ? RowStart + 1 : Cut;
}

// Text beyond a row's start that can decide where the row ends (see NextCut).
constexpr int32_t kRowReach = kMaxRow + 2;

}  // namespace

void TKlvWordWrapPlugin::WrapLine(const char* aText, int32_t aLength, int32_t aMaxRow, int32_t aMinRow,
                                  const TKlvCharSet& aBreaks, int32_t aTabWidth, std::vector<uint8_t>& aRows) {
  aRows.clear();
  int32_t RowStart = 0;
  while (RowStart + aMaxRow < aLength) {
    const int32_t Cut = NextCut(aText, aLength, RowStart, aMaxRow, aMinRow, aBreaks, aTabWidth);
    aRows.push_back(uint8_t(Cut - RowStart));
    RowStart = Cut;
  }
  aRows.push_back(uint8_t(aLength - RowStart));
}

int32_t TKlvWordWrapPlugin::SpliceRows(int32_t aIndex, int32_t aFrom, int32_t aTo) {
  const int32_t NewRows = int32_t(FScratch.size());
  const int32_t Diff = NewRows - (aTo - aFrom);
  const int32_t Total = RowCount();
  if (Diff != 0) {
    if (Diff > 0) GrowRows(Total + Diff);
    std::memmove(&FRowLengths[size_t(aFrom + NewRows)], &FRowLengths[size_t(aTo)], size_t(Total - aTo));
    for (int32_t I = aIndex; I < FLineCount; ++I) FLineOffsets[size_t(I)] += Diff;
  }
  if (NewRows > 0) std::memcpy(&FRowLengths[size_t(aFrom)], FScratch.data(), size_t(NewRows));
  return Diff;
}

int32_t TKlvWordWrapPlugin::ReWrapLine(int32_t aIndex) {
  FStartsLine = -1;
  TKlvEditStringList& Lines = *FEditor->FLines;
  int32_t Prefix = 0, OldEnd = 0, NewEnd = 0;
  if (aIndex < FLineCount && Lines.GetPutChange(aIndex, Prefix, OldEnd, NewEnd))
    return ReWrapChange(aIndex, Prefix, OldEnd, NewEnd);
  // A line without tabs is its own expanded form.
  Lines.GetExpandedLength(aIndex);
  std::string Expanded;
  std::string_view Text;
  if (Lines.GetLineFlags(aIndex).Contains(lfHasNoTabs)) {
    Text = Lines.GetLineView(aIndex);
  } else {
    Expanded = Lines.GetExpandedString(aIndex);
    Text = Expanded;
  }
  WrapLine(Text.data(), int32_t(Text.size()), FMaxRowLength, FMinRowLength, FBreakChars, FEditor->FTabWidth, FScratch);
  return SpliceRows(aIndex, FirstRowOfLine(aIndex), FLineOffsets[size_t(aIndex)]);
}

int32_t TKlvWordWrapPlugin::ReWrapChange(int32_t aIndex, int32_t aPrefix, int32_t aOldEnd, int32_t aNewEnd) {
  const std::string_view Text = FEditor->FLines->GetLineView(aIndex);
  const int32_t Length = int32_t(Text.size());
  const int32_t Delta = aNewEnd - aOldEnd;
  const int32_t First = FirstRowOfLine(aIndex), End = FLineOffsets[size_t(aIndex)];
  // The rows whose ends cannot depend on the changed text stay.
  int32_t Row = First, Start = 0;
  while (Row < End - 1 && Start + kRowReach < aPrefix) Start += FRowLengths[size_t(Row++)];
  // Wrap anew from there until a new row starts where an old one did, shifted by the
  // change, behind the changed text: from there on the rows are the old ones.
  FScratch.clear();
  int32_t OldRow = Row, OldStart = Start, NewStart = Start;
  for (;;) {
    if (NewStart >= aNewEnd && NewStart > Start) {
      while (OldRow < End && OldStart < NewStart - Delta) OldStart += FRowLengths[size_t(OldRow++)];
      if (OldRow < End && OldStart == NewStart - Delta && OldStart >= aOldEnd) break;
    }
    if (NewStart + FMaxRowLength >= Length) {
      FScratch.push_back(uint8_t(Length - NewStart));
      OldRow = End;
      break;
    }
    const int32_t Cut =
        NextCut(Text.data(), Length, NewStart, FMaxRowLength, FMinRowLength, FBreakChars, FEditor->FTabWidth);
    FScratch.push_back(uint8_t(Cut - NewStart));
    NewStart = Cut;
  }
  return SpliceRows(aIndex, Row, OldRow);
}

int32_t TKlvWordWrapPlugin::LinesInserted(int32_t aIndex, int32_t aCount) {
  FStartsLine = -1;
  if (FMaxRowLength == 0) return 0;
  assert(aIndex >= 0 && aIndex <= FLineCount && aCount > 0);
  GrowLines(FLineCount + aCount);
  const int32_t Before = FirstRowOfLine(aIndex);
  if (aIndex < FLineCount)
    std::memmove(&FLineOffsets[size_t(aIndex + aCount)], &FLineOffsets[size_t(aIndex)],
                 size_t(FLineCount - aIndex) * sizeof(int32_t));
  for (int32_t I = aIndex; I < aIndex + aCount; ++I) FLineOffsets[size_t(I)] = Before;
  FLineCount += aCount;
  int32_t Result = 0;
  for (int32_t I = aIndex; I < aIndex + aCount; ++I) Result += ReWrapLine(I);
  return Result;
}

int32_t TKlvWordWrapPlugin::LinesDeleted(int32_t aIndex, int32_t aCount) {
  FStartsLine = -1;
  if (FMaxRowLength == 0) return 0;
  assert(aIndex >= 0 && aCount >= 1 && aIndex + aCount <= FLineCount);
  const int32_t First = FirstRowOfLine(aIndex);
  const int32_t Last = FLineOffsets[size_t(aIndex + aCount - 1)];
  const int32_t Removed = Last - First;
  const int32_t Total = RowCount();
  std::memmove(&FRowLengths[size_t(First)], &FRowLengths[size_t(Last)], size_t(Total - Last));
  for (int32_t I = aIndex + aCount; I < FLineCount; ++I)
    FLineOffsets[size_t(I - aCount)] = FLineOffsets[size_t(I)] - Removed;
  FLineCount -= aCount;
  return Removed;
}

int32_t TKlvWordWrapPlugin::LinesPutted(int32_t aIndex, int32_t aCount) {
  if (FMaxRowLength == 0) return 0;
  int32_t Result = 0;
  for (int32_t I = aIndex; I < aIndex + aCount && I < FLineCount; ++I) Result += ReWrapLine(I);
  return Result;
}

void TKlvWordWrapPlugin::DisplayChanged() {
  if (CurrentMaxRowLength() != FMaxRowLength) Reset();
}

void TKlvWordWrapPlugin::Reset() {
  FStartsLine = -1;
  FMaxRowLength = uint8_t(CurrentMaxRowLength());
  FMinRowLength = uint8_t(std::max(1, FMaxRowLength - FMaxRowLength / 3));
  const TKlvCharSet Ident = FEditor->GetIdentChars();
  FBreakChars = TKlvCharSet();
  for (int B = 0; B < 256; ++B)
    if (!Ident.Contains(char(B))) FBreakChars.Include(char(B));
  const int32_t Count = FEditor->FLines->GetCount();
  FLineCount = 0;
  if (Count == 0 || FMaxRowLength == 0) {
    FLineOffsets = {};
    FRowLengths = {};
    return;
  }
  GrowLines(Count);
  int32_t Rows = 0;
  for (int32_t I = 0; I < Count; ++I) {
    const std::string Text = FEditor->FLines->GetExpandedString(I);
    WrapLine(Text.data(), int32_t(Text.size()), FMaxRowLength, FMinRowLength, FBreakChars, FEditor->FTabWidth,
             FScratch);
    GrowRows(Rows + int32_t(FScratch.size()));
    std::memcpy(&FRowLengths[size_t(Rows)], FScratch.data(), FScratch.size());
    Rows += int32_t(FScratch.size());
    FLineOffsets[size_t(I)] = Rows;
  }
  FLineCount = Count;
}

const std::vector<int32_t>& TKlvWordWrapPlugin::RowStarts(int32_t aLine) {
  if (FStartsLine != aLine) {
    const int32_t First = FirstRowOfLine(aLine), Last = FLineOffsets[size_t(aLine)];
    FStarts.resize(size_t(Last - First + 1));
    int32_t Sum = 0;
    for (int32_t R = First; R < Last; ++R) {
      FStarts[size_t(R - First)] = Sum;
      Sum += FRowLengths[size_t(R)];
    }
    FStarts.back() = Sum;
    FStartsLine = aLine;
  }
  return FStarts;
}

TDisplayCoord TKlvWordWrapPlugin::BufferToDisplayPos(const TBufferCoord& aPos) {
  assert(aPos.Char >= 1 && aPos.Line >= 1);
  if (aPos.Line > FLineCount) return DisplayCoord(aPos.Char, RowCount() + aPos.Line - FLineCount);
  const int32_t Line = aPos.Line - 1;
  const int32_t First = FirstRowOfLine(Line), Last = FLineOffsets[size_t(Line)];
  // The row holding the character: the first whose end reaches it (a character at a row
  // boundary belongs to the earlier row); found by halving over the row starts.
  const std::vector<int32_t>& Starts = RowStarts(Line);
  const auto It = std::lower_bound(Starts.begin() + 1, Starts.end(), aPos.Char);
  if (It == Starts.end()) return DisplayCoord(FRowLengths[size_t(Last - 1)] + aPos.Char - Starts.back(), Last);
  const int32_t R = int32_t(It - Starts.begin()) - 1;
  return DisplayCoord(aPos.Char - Starts[size_t(R)], First + R + 1);
}

TBufferCoord TKlvWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& aPos) {
  assert(aPos.Column >= 1 && aPos.Row >= 1);
  if (aPos.Row > RowCount()) return BufferCoord(aPos.Column, aPos.Row + FLineCount - RowCount());
  const int32_t Row = aPos.Row - 1;
  const int32_t Line = LineOfRow(Row);
  const int32_t First = FirstRowOfLine(Line);
  const bool LastRow = Row == FLineOffsets[size_t(Line)] - 1;
  const int32_t Column = std::min(aPos.Column, (LastRow ? FMaxRowLength : FRowLengths[size_t(Row)]) + 1);
  return BufferCoord(Column + RowStarts(Line)[size_t(Row - First)], Line + 1);
}
