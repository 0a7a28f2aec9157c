// Word wrap: the row-length table of the edit control's text and its conversions.
#include "editor/KlvEditWordWrap.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "classlib/List.h"
#include "editor/KlvEdit.h"

// Turns the editor's lines into display rows and keeps the length of each row, so that buffer
// positions and display positions can be converted both ways. Reset wraps the whole text. After
// that the insert, delete and put notifications wrap only what changed and adjust the running
// totals, which the lookups then search by halving. Lines are wrapped into the shared FScratch,
// which is copied into the table before the next line is wrapped. While the maximum row length is
// 0 the table stays empty and the notifications return 0.
KLV_CLASS_IMPL(TKlvWordWrapPlugin)

namespace {
// Row lengths are stored as uint8_t, so 255 is the longest row the table can hold.
constexpr int32_t kMaxRow = 255;
}  // namespace

TKlvWordWrapPlugin::TKlvWordWrapPlugin(TComponent* aOwner) {
  FEditor = dynamic_cast<TCustomKlvEdit*>(aOwner);
  // The cast gives null for a null owner as well as for one of another class, so both end in this
  // exception.
  if (!FEditor) throw Exception("TKlvWordWrapPlugin must be owned by TCustomKlvEdit");
  // Reads the editor's width, identifier characters and lines, so these must exist before the
  // plug-in is built.
  Reset();
}

int32_t TKlvWordWrapPlugin::CurrentMaxRowLength() const { return std::clamp(FEditor->FCharsInWindow, 0, kMaxRow); }

void TKlvWordWrapPlugin::SetChunkLines(int32_t aLines) {
  FChunkLines = std::max(1, aLines);
  Reset();
}

int32_t TKlvWordWrapPlugin::ChunkOfLine(int32_t aLine) const {
  const auto It = std::upper_bound(FChunkLine.begin(), FChunkLine.end() - 1, aLine);
  return std::max(0, int32_t(It - FChunkLine.begin()) - 1);
}

void TKlvWordWrapPlugin::LineRows(int32_t aLine, int32_t& aChunk, int32_t& aFirst, int32_t& aCount) const {
  aChunk = ChunkOfLine(aLine);
  const TChunk& K = FChunks[size_t(aChunk)];
  const int32_t L = aLine - FChunkLine[size_t(aChunk)];
  aFirst = L == 0 ? 0 : K.Ends[size_t(L - 1)];
  aCount = K.Ends[size_t(L)] - aFirst;
}

int32_t TKlvWordWrapPlugin::FirstRowOfLine(int32_t aLine) const {
  if (aLine <= 0) return 0;
  if (aLine >= FLineCount) return FChunkRow.back();
  int32_t C, First, Count;
  LineRows(aLine, C, First, Count);
  return FChunkRow[size_t(C)] + First;
}

int32_t TKlvWordWrapPlugin::RowsOfLine(int32_t aLine) const {
  int32_t C, First, Count;
  LineRows(aLine, C, First, Count);
  return Count;
}

int32_t TKlvWordWrapPlugin::GetRowLength(int32_t aRow) {
  if (aRow < 1 || aRow > RowCount()) TList::Error("List index out of bounds (%d)", aRow);
  const int32_t Row = aRow - 1;
  // Row is at least 0 and the first chunk starts at row 0, so the result cannot fall below chunk
  // 0.
  const int32_t C = int32_t(std::upper_bound(FChunkRow.begin(), FChunkRow.end() - 1, Row) - FChunkRow.begin()) - 1;
  return FChunks[size_t(C)].Rows[size_t(Row - FChunkRow[size_t(C)])];
}

int32_t TKlvWordWrapPlugin::LineOfRow(int32_t aRow) const {
  if (aRow >= FChunkRow.back()) return FLineCount;
  const int32_t C =
      std::max(0, int32_t(std::upper_bound(FChunkRow.begin(), FChunkRow.end() - 1, aRow) - FChunkRow.begin()) - 1);
  // The first line of the chunk whose row end exceeds the row.
  const std::vector<int32_t>& Ends = FChunks[size_t(C)].Ends;
  return FChunkLine[size_t(C)] +
         int32_t(std::upper_bound(Ends.begin(), Ends.end(), aRow - FChunkRow[size_t(C)]) - Ends.begin());
}

// Starting above 0 builds on the entries at aFrom, which must already be right. Without chunks one
// zero entry remains in each array, so back() stays valid.
void TKlvWordWrapPlugin::Restart(int32_t aFrom) {
  FChunkLine.resize(FChunks.size() + 1);
  FChunkRow.resize(FChunks.size() + 1);
  if (aFrom <= 0) {
    aFrom = 0;
    FChunkLine[0] = 0;
    FChunkRow[0] = 0;
  }
  for (size_t C = size_t(aFrom); C < FChunks.size(); ++C) {
    const TChunk& K = FChunks[C];
    FChunkLine[C + 1] = FChunkLine[C] + int32_t(K.Ends.size());
    FChunkRow[C + 1] = FChunkRow[C] + (K.Ends.empty() ? 0 : K.Ends.back());
  }
  FLineCount = FChunkLine.back();
}

// The order matters: the entries behind the changed chunks are shifted while they still have their
// old indexes, then the arrays grow or shrink, and last the entries of the changed chunks are
// summed anew. The entries at aFrom itself are taken as right.
void TKlvWordWrapPlugin::Reindex(int32_t aFrom, int32_t aOldTo, int32_t aNewTo, int32_t aLines, int32_t aRows) {
  // The chunks behind only move: their starts shift, read from the two index arrays
  // alone (reading thousands of chunks' own arrays would cost a cache miss each).
  for (size_t I = size_t(aOldTo) + 1; I < FChunkLine.size(); ++I) {
    FChunkLine[I] += aLines;
    FChunkRow[I] += aRows;
  }
  if (aNewTo > aOldTo) {
    FChunkLine.insert(FChunkLine.begin() + aOldTo + 1, size_t(aNewTo - aOldTo), 0);
    FChunkRow.insert(FChunkRow.begin() + aOldTo + 1, size_t(aNewTo - aOldTo), 0);
  } else if (aNewTo < aOldTo) {
    FChunkLine.erase(FChunkLine.begin() + aNewTo + 1, FChunkLine.begin() + aOldTo + 1);
    FChunkRow.erase(FChunkRow.begin() + aNewTo + 1, FChunkRow.begin() + aOldTo + 1);
  }
  for (size_t C = size_t(aFrom); C < size_t(aNewTo); ++C) {
    const TChunk& K = FChunks[C];
    FChunkLine[C + 1] = FChunkLine[C] + int32_t(K.Ends.size());
    FChunkRow[C + 1] = FChunkRow[C] + (K.Ends.empty() ? 0 : K.Ends.back());
  }
  FLineCount = FChunkLine.back();
}

void TKlvWordWrapPlugin::SplitChunk(int32_t aChunk) {
  TChunk Old = std::move(FChunks[size_t(aChunk)]);
  const int32_t N = int32_t(Old.Ends.size());
  const int32_t Half = std::max(1, FChunkLines / 2);
  // N / Half parts give each piece at least Half lines. With a limit of 4096, a chunk of 10000
  // lines is cut into 4 pieces of 2500, and one of 4097 into 2048 and 2049.
  const int32_t Parts = std::max(2, N / Half);
  std::vector<TChunk> Pieces(static_cast<size_t>(Parts));
  for (int32_t P = 0; P < Parts; ++P) {
    // The product is formed in 64 bits because line count times part number can exceed 32 bits
    // after a huge insert. Each piece starts where the one before ends, so no line is lost or
    // doubled.
    const int32_t From = int32_t(int64_t(N) * P / Parts), To = int32_t(int64_t(N) * (P + 1) / Parts);
    const int32_t Base = From == 0 ? 0 : Old.Ends[size_t(From - 1)];
    TChunk& K = Pieces[size_t(P)];
    K.Ends.assign(Old.Ends.begin() + From, Old.Ends.begin() + To);
    // Ends count from the chunk's own first row, so the rows of the earlier pieces are taken off.
    for (int32_t& E : K.Ends) E -= Base;
    K.Rows.assign(Old.Rows.begin() + Base, Old.Rows.begin() + Old.Ends[size_t(To - 1)]);
  }
  FChunks.erase(FChunks.begin() + aChunk);
  FChunks.insert(FChunks.begin() + aChunk, std::make_move_iterator(Pieces.begin()),
                 std::make_move_iterator(Pieces.end()));
  // One chunk became Parts chunks with the same lines and rows in total, so nothing behind them
  // shifts. The index must therefore be up to date before the split.
  Reindex(aChunk, aChunk + 1, aChunk + Parts, 0, 0);
}

namespace {

// Where the row that starts at RowStart ends, when more than a row's worth of text is
// left (RowStart + MaxRow < Length). It reads no text at or beyond RowStart + 257 other
// than to see whether a run of blanks reaches that far.
int32_t NextCut(const char* aText, int32_t aLength, int32_t RowStart, int32_t aMaxRow, int32_t aMinRow,
                const TKlvCharSet& aBreaks, int32_t aTabWidth) {
  // This is the first character that no longer fits; the caller has made sure it lies inside the
  // text.
  const int32_t Candidate = RowStart + aMaxRow;
  int32_t Cut;
  const char C = aText[Candidate];
  if (C == ' ' || C == '\t') {
    // Blanks at the edge hang on to this row, so the next one starts with other text and the row
    // may exceed aMaxRow. With a maximum of 10, ten letters and two blanks make a row of 12.
    Cut = Candidate;
    while (Cut < aLength && (aText[Cut] == ' ' || aText[Cut] == '\t')) ++Cut;
  } else {
    // Without a usable break the word is cut at the full width.
    Cut = Candidate;
    // The break character stays at the end of its row. With limits 10 and 7, "abcdefgh abcdefgh"
    // breaks after the blank at offset 8, giving 9. In "abcde abcdefghi" the blank at offset 5 is
    // too near the start, so the row is cut at 10.
    for (int32_t I = Candidate - 1; I > RowStart; --I)
      if (aBreaks.Contains(aText[I]) && I - RowStart > aMinRow) {
        Cut = I + 1;
        break;
      }
  }
  if (Cut - RowStart > kMaxRow) {
    Cut = RowStart + kMaxRow;
    if (aText[Cut] == '\t' || aText[Cut - 1] == '\t') {
      // Inside a run of tabs the cut moves back at most to the last full tab stop: with width 8,
      // 255 % 8 is 7, so it stops at offset 248. The max keeps a width of 0 from dividing by zero.
      const int32_t Stop = RowStart + kMaxRow - kMaxRow % std::max(1, aTabWidth);
      while (Cut > Stop && aText[Cut - 1] == '\t' && aText[Cut] == '\t') --Cut;
    }
  }
  // A double-byte character stays whole on the next row.
  if (Cut > RowStart + 1 && Cut < aLength) {
    // Whether a byte leads a pair can only be told by walking from the row start, since a second
    // byte may look like a lead byte itself.
    int32_t I = RowStart;
    while (I < Cut - 1) I += klv::editor::IsLeadByte(aText[I]) ? 2 : 1;
    if (I == Cut - 1 && klv::editor::IsLeadByte(aText[I])) --Cut;
  }
  // Each row takes at least one character, or the wrapping loops would not end.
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
  // The rest fits in one row. An empty line gets one row of length 0, and so does a line whose
  // hanging blanks reached the end of the text, as an extra last row.
  aRows.push_back(uint8_t(aLength - RowStart));
}

int32_t TKlvWordWrapPlugin::SpliceRows(int32_t aIndex, int32_t aFrom, int32_t aTo) {
  int32_t C, First, Count;
  LineRows(aIndex, C, First, Count);
  TChunk& K = FChunks[size_t(C)];
  const int32_t NewRows = int32_t(FScratch.size());
  // Room is made or removed at the end of the replaced range before the copy. Three new rows for
  // old rows [1, 3) give a Diff of 1: one byte is inserted at row 3, then three are copied from
  // row 1 on.
  const int32_t Diff = NewRows - (aTo - aFrom);
  if (Diff > 0)
    K.Rows.insert(K.Rows.begin() + (First + aTo), size_t(Diff), uint8_t(0));
  else if (Diff < 0)
    K.Rows.erase(K.Rows.begin() + (First + aTo + Diff), K.Rows.begin() + (First + aTo));
  if (NewRows > 0) std::memcpy(&K.Rows[size_t(First + aFrom)], FScratch.data(), size_t(NewRows));
  if (Diff != 0) {
    // The line's own end moves too, as do those of the lines behind it in the chunk; later chunks
    // only shift their first row.
    for (size_t I = size_t(aIndex - FChunkLine[size_t(C)]); I < K.Ends.size(); ++I) K.Ends[I] += Diff;
    for (size_t I = size_t(C) + 1; I < FChunkRow.size(); ++I) FChunkRow[I] += Diff;
  }
  return Diff;
}

void TKlvWordWrapPlugin::WrapBufferLine(int32_t aIndex) {
  TKlvEditStringList& Lines = *FEditor->FLines;
  // A line without tabs is its own expanded form.
  Lines.GetExpandedLength(aIndex);
  // Declared outside the branch because Text may point into it until WrapLine is done.
  std::string Expanded;
  std::string_view Text;
  if (Lines.GetLineFlags(aIndex).Contains(lfHasNoTabs)) {
    Text = Lines.GetLineView(aIndex);
  } else {
    Expanded = Lines.GetExpandedString(aIndex);
    Text = Expanded;
  }
  WrapLine(Text.data(), int32_t(Text.size()), FMaxRowLength, FMinRowLength, FBreakChars, FEditor->FTabWidth, FScratch);
}

int32_t TKlvWordWrapPlugin::ReWrapLine(int32_t aIndex) {
  // The cached row starts may belong to this line, so they are dropped before its rows change.
  FStartsLine = -1;
  int32_t Prefix = 0, OldEnd = 0, NewEnd = 0;
  if (FEditor->FLines->GetPutChange(aIndex, Prefix, OldEnd, NewEnd))
    return ReWrapChange(aIndex, Prefix, OldEnd, NewEnd);
  WrapBufferLine(aIndex);
  return SpliceRows(aIndex, 0, RowsOfLine(aIndex));
}

// Works on the unexpanded text, so offsets equal columns only in a line without tabs. The rows in
// front and behind that still hold are kept, and only those between are spliced.
int32_t TKlvWordWrapPlugin::ReWrapChange(int32_t aIndex, int32_t aPrefix, int32_t aOldEnd, int32_t aNewEnd) {
  const std::string_view Text = FEditor->FLines->GetLineView(aIndex);
  const int32_t Length = int32_t(Text.size());
  const int32_t Delta = aNewEnd - aOldEnd;
  int32_t C, First, End;
  LineRows(aIndex, C, First, End);
  // Points into the chunk's rows, which must not be resized before SpliceRows at the end.
  const uint8_t* Old = FChunks[size_t(C)].Rows.data() + First;
  // The rows whose ends cannot depend on the changed text stay.
  int32_t Row = 0, Start = 0;
  while (Row < End - 1 && Start + kRowReach < aPrefix) Start += Old[Row++];
  // Wrap anew from there until a new row starts where an old one did, shifted by the
  // change, behind the changed text: from there on the rows are the old ones.
  FScratch.clear();
  int32_t OldRow = Row, OldStart = Start, NewStart = Start;
  // Example with limits 10 and 7: "abcdefgh abcdefgh abcdefgh" has rows 9, 9, 8. A letter put in
  // front makes the first new row end at 10, which is old start 9 plus a Delta of 1. The loop
  // stops there, and only the first row is replaced.
  for (;;) {
    if (NewStart >= aNewEnd && NewStart > Start) {
      while (OldRow < End && OldStart < NewStart - Delta) OldStart += Old[OldRow++];
      if (OldRow < End && OldStart == NewStart - Delta && OldStart >= aOldEnd) break;
    }
    if (NewStart + FMaxRowLength >= Length) {
      FScratch.push_back(uint8_t(Length - NewStart));
      // No old start was met, so all old rows from Row on are replaced.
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

// The buffer must already hold the new lines, since their text is read here; aIndex may equal the
// line count to append.
int32_t TKlvWordWrapPlugin::LinesInserted(int32_t aIndex, int32_t aCount) {
  FStartsLine = -1;
  if (FMaxRowLength == 0) return 0;
  assert(aIndex >= 0 && aIndex <= FLineCount && aCount > 0);
  // The new lines' rows, wrapped first and put in their chunk in one move.
  std::vector<int32_t> Ends;
  std::vector<uint8_t> Rows;
  Ends.reserve(size_t(aCount));
  for (int32_t I = aIndex; I < aIndex + aCount; ++I) {
    WrapBufferLine(I);
    Rows.insert(Rows.end(), FScratch.begin(), FScratch.end());
    Ends.push_back(int32_t(Rows.size()));
  }
  if (FChunks.empty()) {
    // The first lines need a chunk to go into, and Restart gives it its index entries before
    // ChunkOfLine reads them.
    FChunks.emplace_back();
    Restart(0);
  }
  const int32_t C = ChunkOfLine(aIndex);
  TChunk& K = FChunks[size_t(C)];
  const int32_t L = aIndex - FChunkLine[size_t(C)];
  const int32_t Base = L == 0 ? 0 : K.Ends[size_t(L - 1)];
  const int32_t Added = int32_t(Rows.size());
  K.Rows.insert(K.Rows.begin() + Base, Rows.begin(), Rows.end());
  // The old ends move before the new ones are put in, or those would be shifted as well. Inserting
  // a line of 3 rows at index 1 of {1, 4, 5} gives {1, 7, 8}, then {1, 4, 7, 8}.
  for (size_t I = size_t(L); I < K.Ends.size(); ++I) K.Ends[I] += Added;
  for (int32_t& E : Ends) E += Base;
  K.Ends.insert(K.Ends.begin() + L, Ends.begin(), Ends.end());
  const bool Split = int32_t(K.Ends.size()) > FChunkLines;
  Reindex(C, C + 1, C + 1, aCount, Added);
  if (Split) SplitChunk(C);
  return Added;
}

// Works from the table alone and never reads the buffer, so the deleted lines may already be gone
// from it.
int32_t TKlvWordWrapPlugin::LinesDeleted(int32_t aIndex, int32_t aCount) {
  FStartsLine = -1;
  if (FMaxRowLength == 0) return 0;
  assert(aIndex >= 0 && aCount >= 1 && aIndex + aCount <= FLineCount);
  const int32_t FirstChunk = ChunkOfLine(aIndex);
  int32_t C = FirstChunk, L = aIndex - FChunkLine[size_t(C)], Left = aCount, Removed = 0;
  while (Left > 0) {
    TChunk& K = FChunks[size_t(C)];
    const int32_t N = std::min(Left, int32_t(K.Ends.size()) - L);
    const int32_t Base = L == 0 ? 0 : K.Ends[size_t(L - 1)];
    // The row count must be read before the ends that hold it are erased.
    const int32_t Gone = K.Ends[size_t(L + N - 1)] - Base;
    K.Rows.erase(K.Rows.begin() + Base, K.Rows.begin() + Base + Gone);
    K.Ends.erase(K.Ends.begin() + L, K.Ends.begin() + L + N);
    for (size_t I = size_t(L); I < K.Ends.size(); ++I) K.Ends[I] -= Gone;
    Removed += Gone;
    Left -= N;
    // Later chunks lose lines from their start. After the loop C is one past the last chunk
    // touched.
    ++C;
    L = 0;
  }
  // Chunks left empty go; a small first chunk joins the next while both fit in one.
  const int32_t Before = int32_t(FChunks.size());
  FChunks.erase(
      std::remove_if(FChunks.begin() + FirstChunk, FChunks.begin() + C, [](const TChunk& K) { return K.Ends.empty(); }),
      FChunks.begin() + C);
  // Chunks [FirstChunk, OldTo) became [FirstChunk, NewTo); Reindex needs both bounds in this form.
  int32_t OldTo = C, NewTo = C - (Before - int32_t(FChunks.size()));
  if (size_t(FirstChunk) + 1 < FChunks.size()) {
    TChunk& A = FChunks[size_t(FirstChunk)];
    TChunk& B = FChunks[size_t(FirstChunk) + 1];
    // Joining only below a quarter of the limit, and only if the sum fits, means the joined chunk
    // never needs a split. With a limit of 4096, a chunk of under 1024 lines qualifies.
    if (int32_t(A.Ends.size()) < FChunkLines / 4 && int32_t(A.Ends.size() + B.Ends.size()) <= FChunkLines) {
      const int32_t Base = A.Ends.empty() ? 0 : A.Ends.back();
      A.Rows.insert(A.Rows.end(), B.Rows.begin(), B.Rows.end());
      for (const int32_t E : B.Ends) A.Ends.push_back(E + Base);
      FChunks.erase(FChunks.begin() + FirstChunk + 1);
      // The two joined chunks count as changed ones.
      for (; NewTo < FirstChunk + 2; ++NewTo) ++OldTo;
      --NewTo;
    }
  }
  Reindex(FirstChunk, OldTo, NewTo, -aCount, -Removed);
  return Removed;
}

int32_t TKlvWordWrapPlugin::LinesPutted(int32_t aIndex, int32_t aCount) {
  if (FMaxRowLength == 0) return 0;
  int32_t Result = 0;
  for (int32_t I = aIndex; I < aIndex + aCount && I < FLineCount; ++I) Result += ReWrapLine(I);
  return Result;
}

void TKlvWordWrapPlugin::DisplayChanged() {
  // Only a new width is noticed here; a change of tab width or identifier characters needs a call
  // of Reset.
  if (CurrentMaxRowLength() != FMaxRowLength) Reset();
}

void TKlvWordWrapPlugin::Reset() {
  FStartsLine = -1;
  FMaxRowLength = uint8_t(CurrentMaxRowLength());
  // A break must leave about two thirds of the row filled: a maximum of 10 gives 10 - 3 = 7.
  FMinRowLength = uint8_t(std::max(1, FMaxRowLength - FMaxRowLength / 3));
  const TKlvCharSet Ident = FEditor->GetIdentChars();
  FBreakChars = TKlvCharSet();
  // Every byte that is not an identifier character may end a row.
  for (int B = 0; B < 256; ++B)
    if (!Ident.Contains(char(B))) FBreakChars.Include(char(B));
  const int32_t Count = FEditor->FLines->GetCount();
  FChunks = {};
  // Sets the totals to 0, which is what stays when there is nothing to wrap.
  Restart(0);
  if (Count == 0 || FMaxRowLength == 0) return;
  // Chunks start half full, so that lines typed in do not cut them at once.
  const size_t Fill = size_t(std::max(1, FChunkLines / 2));
  for (int32_t I = 0; I < Count; ++I) {
    if (FChunks.empty() || FChunks.back().Ends.size() >= Fill) FChunks.emplace_back();
    TChunk& K = FChunks.back();
    WrapBufferLine(I);
    K.Rows.insert(K.Rows.end(), FScratch.begin(), FScratch.end());
    K.Ends.push_back(int32_t(K.Rows.size()));
  }
  Restart(0);
}

// Rows of 9 and 8 give {0, 9, 17}. The returned reference is overwritten by a call for another
// line, and code that changes rows must set FStartsLine to -1.
const std::vector<int32_t>& TKlvWordWrapPlugin::RowStarts(int32_t aLine) {
  if (FStartsLine != aLine) {
    int32_t C, First, Count;
    LineRows(aLine, C, First, Count);
    const uint8_t* Rows = FChunks[size_t(C)].Rows.data() + First;
    FStarts.resize(size_t(Count + 1));
    int32_t Sum = 0;
    for (int32_t R = 0; R < Count; ++R) {
      FStarts[size_t(R)] = Sum;
      Sum += Rows[R];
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
  const int32_t First = FirstRowOfLine(Line);
  // The row holding the character: the first whose end reaches it (a character at a row
  // boundary belongs to the earlier row); found by halving over the row starts.
  const std::vector<int32_t>& Starts = RowStarts(Line);
  const int32_t Count = int32_t(Starts.size()) - 1;
  // The leading 0 is skipped so that the search runs over row ends. With {0, 9, 17}, character 9
  // is column 9 of the first row and 10 is column 1 of the second.
  const auto It = std::lower_bound(Starts.begin() + 1, Starts.end(), aPos.Char);
  // Past the end of the line the column runs on in the last row: character 18 there gives 8 + 18 -
  // 17 = 9.
  if (It == Starts.end())
    return DisplayCoord(Starts[size_t(Count)] - Starts[size_t(Count - 1)] + aPos.Char - Starts.back(), First + Count);
  const int32_t R = int32_t(It - Starts.begin()) - 1;
  return DisplayCoord(aPos.Char - Starts[size_t(R)], First + R + 1);
}

TBufferCoord TKlvWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& aPos) {
  assert(aPos.Column >= 1 && aPos.Row >= 1);
  if (aPos.Row > RowCount()) return BufferCoord(aPos.Column, aPos.Row + FLineCount - RowCount());
  const int32_t Row = aPos.Row - 1;
  const int32_t Line = LineOfRow(Row);
  const int32_t R = Row - FirstRowOfLine(Line);
  const std::vector<int32_t>& Starts = RowStarts(Line);
  const bool LastRow = R == int32_t(Starts.size()) - 2;
  // A column may go one past its row, or past the full width on the last row. With rows 9 and 8
  // and a maximum of 10, column 15 becomes character 10 on the first row and 11 + 9 = 20 on the
  // second.
  const int32_t Column =
      std::min(aPos.Column, (LastRow ? FMaxRowLength : Starts[size_t(R + 1)] - Starts[size_t(R)]) + 1);
  return BufferCoord(Column + Starts[size_t(R)], Line + 1);
}
