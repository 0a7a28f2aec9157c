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

void TKlvWordWrapPlugin::WrapLine(const char* aText, int32_t aLength, int32_t aMaxRow, int32_t aMinRow,
                                  const TKlvCharSet& aBreaks, int32_t aTabWidth, std::vector<uint8_t>& aRows) {
  aRows.clear();
  int32_t RowStart = 0;
  int32_t Candidate = aMaxRow;
  while (Candidate < aLength) {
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
    if (Cut <= RowStart) Cut = RowStart + 1;
    aRows.push_back(uint8_t(Cut - RowStart));
    RowStart = Cut;
    Candidate = Cut + aMaxRow;
  }
  aRows.push_back(uint8_t(aLength - RowStart));
}

int32_t TKlvWordWrapPlugin::ReWrapLine(int32_t aIndex) {
  const std::string Text = FEditor->FLines->GetExpandedString(aIndex);
  WrapLine(Text.data(), int32_t(Text.size()), FMaxRowLength, FMinRowLength, FBreakChars, FEditor->FTabWidth, FScratch);
  const int32_t First = FirstRowOfLine(aIndex);
  const int32_t OldRows = FLineOffsets[size_t(aIndex)] - First;
  const int32_t NewRows = int32_t(FScratch.size());
  const int32_t Diff = NewRows - OldRows;
  const int32_t Total = RowCount();
  if (Diff != 0) {
    if (Diff > 0) GrowRows(Total + Diff);
    std::memmove(&FRowLengths[size_t(First + NewRows)], &FRowLengths[size_t(First + OldRows)],
                 size_t(Total - First - OldRows));
    for (int32_t I = aIndex; I < FLineCount; ++I) FLineOffsets[size_t(I)] += Diff;
  }
  std::memcpy(&FRowLengths[size_t(First)], FScratch.data(), size_t(NewRows));
  return Diff;
}

int32_t TKlvWordWrapPlugin::LinesInserted(int32_t aIndex, int32_t aCount) {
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

TDisplayCoord TKlvWordWrapPlugin::BufferToDisplayPos(const TBufferCoord& aPos) {
  assert(aPos.Char >= 1 && aPos.Line >= 1);
  if (aPos.Line > FLineCount) return DisplayCoord(aPos.Char, RowCount() + aPos.Line - FLineCount);
  const int32_t Line = aPos.Line - 1;
  const int32_t First = FirstRowOfLine(Line), Last = FLineOffsets[size_t(Line)];
  int32_t Sum = 0;
  for (int32_t R = First; R < Last; ++R) {
    const int32_t Len = FRowLengths[size_t(R)];
    if (Sum + Len >= aPos.Char) return DisplayCoord(aPos.Char - Sum, R + 1);
    Sum += Len;
  }
  return DisplayCoord(FRowLengths[size_t(Last - 1)] + aPos.Char - Sum, Last);
}

TBufferCoord TKlvWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& aPos) {
  assert(aPos.Column >= 1 && aPos.Row >= 1);
  if (aPos.Row > RowCount()) return BufferCoord(aPos.Column, aPos.Row + FLineCount - RowCount());
  const int32_t Row = aPos.Row - 1;
  const int32_t Line = LineOfRow(Row);
  const int32_t First = FirstRowOfLine(Line);
  const bool LastRow = Row == FLineOffsets[size_t(Line)] - 1;
  const int32_t Column = std::min(aPos.Column, (LastRow ? FMaxRowLength : FRowLengths[size_t(Row)]) + 1);
  int32_t Char = Column;
  for (int32_t R = First; R < Row; ++R) Char += FRowLengths[size_t(R)];
  return BufferCoord(Char, Line + 1);
}
