// Word wrap of the edit control: how the lines of the text buffer fall into display
// rows no wider than the text area, kept as a row-length table that is rewrapped only
// where the buffer changed, and the conversions between buffer columns and display
// rows that follow from it. The table is cut into chunks of a few thousand lines, each
// with its own rows and row ends, so that a line inserted or deleted moves only its
// chunk and the chunks' starting rows: an Enter in a gigabyte costs as in a megabyte.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/Component.h"
#include "editor/KlvEditMiscProcs.h"
#include "editor/KlvEditTypes.h"

class TCustomKlvEdit;

// What the edit control asks of a plug-in that decides its rows. Positions given to it
// are (display column, line) pairs: tabs are already expanded by the caller.
class IKlvEditBufferPlugin {
 public:
  virtual ~IKlvEditBufferPlugin() = default;
  virtual TDisplayCoord BufferToDisplayPos(const TBufferCoord& aPos) = 0;
  virtual TBufferCoord DisplayToBufferPos(const TDisplayCoord& aPos) = 0;
  virtual int32_t RowCount() = 0;
  virtual int32_t GetRowLength(int32_t aRow) = 0;
  virtual int32_t LinesInserted(int32_t aIndex, int32_t aCount) = 0;
  virtual int32_t LinesDeleted(int32_t aIndex, int32_t aCount) = 0;
  virtual int32_t LinesPutted(int32_t aIndex, int32_t aCount) = 0;
  virtual void DisplayChanged() = 0;
  virtual void Reset() = 0;
};

class TKlvWordWrapPlugin : public TObject, public IKlvEditBufferPlugin {
  KLV_CLASS(TKlvWordWrapPlugin, TObject)
 public:
  // The owner must be an edit control, else Exception "TKlvWordWrapPlugin must be owned
  // by TCustomKlvEdit".
  explicit TKlvWordWrapPlugin(TComponent* aOwner);

  TDisplayCoord BufferToDisplayPos(const TBufferCoord& aPos) override;
  TBufferCoord DisplayToBufferPos(const TDisplayCoord& aPos) override;
  int32_t RowCount() override { return FChunkRow.empty() ? 0 : FChunkRow.back(); }
  // EListError "List index out of bounds (%d)" for a row outside 1..RowCount.
  int32_t GetRowLength(int32_t aRow) override;
  int32_t LinesInserted(int32_t aIndex, int32_t aCount) override;
  int32_t LinesDeleted(int32_t aIndex, int32_t aCount) override;
  int32_t LinesPutted(int32_t aIndex, int32_t aCount) override;
  void DisplayChanged() override;
  void Reset() override;

  int32_t GetMaxRowLength() const { return FMaxRowLength; }
  int32_t GetMinRowLength() const { return FMinRowLength; }
  int32_t LineCount() const { return FLineCount; }
  // 0-based row index of line aLine's (0-based) first row.
  int32_t FirstRowOfLine(int32_t aLine) const;
  // Rows of a 0-based line.
  int32_t RowsOfLine(int32_t aLine) const;
  // 0-based line holding a 0-based row (halving over the chunks, then in one chunk).
  int32_t LineOfRow(int32_t aRow) const;
  // Chunks of the table (tests: edits keep them within their size limits).
  int32_t ChunkCount() const { return int32_t(FChunks.size()); }
  // Lines a chunk holds at most (4096); a chunk that grows past it is cut in halves.
  // Tests set small chunks so that a few lines cross many chunk borders; the table is
  // built again.
  void SetChunkLines(int32_t aLines);

  // Wraps one expanded line: the row lengths in order (at least one row).
  static void WrapLine(const char* aText, int32_t aLength, int32_t aMaxRow, int32_t aMinRow, const TKlvCharSet& aBreaks,
                       int32_t aTabWidth, std::vector<uint8_t>& aRows);

 private:
  // A run of whole lines: Ends[i] is the number of rows of its lines 0..i, Rows the row
  // lengths of all its lines in order.
  struct TChunk {
    std::vector<int32_t> Ends;
    std::vector<uint8_t> Rows;
  };
  // The chunk holding a 0-based line (or the last chunk for the line after the last).
  int32_t ChunkOfLine(int32_t aLine) const;
  // The rows of a 0-based line: its chunk, the index of its first row there, its count.
  void LineRows(int32_t aLine, int32_t& aChunk, int32_t& aFirst, int32_t& aCount) const;
  // Recomputes the first lines and rows of the chunks from chunk aFrom on.
  void Restart(int32_t aFrom);
  // After chunks [aFrom, aOldTo) became [aFrom, aNewTo) and aLines lines and aRows rows
  // came (or went, negative) in them: the first lines and rows of the chunks again.
  void Reindex(int32_t aFrom, int32_t aOldTo, int32_t aNewTo, int32_t aLines, int32_t aRows);
  // Cuts a chunk that outgrew kChunkLines into chunks of kChunkLines / 2 lines or more.
  void SplitChunk(int32_t aChunk);
  int32_t ReWrapLine(int32_t aIndex);
  // Rewraps the rows of a line without tabs that a Put changed between aPrefix and the
  // old / new ends of the changed text (the text around them stayed).
  int32_t ReWrapChange(int32_t aIndex, int32_t aPrefix, int32_t aOldEnd, int32_t aNewEnd);
  // Puts the rows in FScratch in place of rows [aFrom, aTo) of line aIndex (counted from
  // the line's first row); the change in rows.
  int32_t SpliceRows(int32_t aIndex, int32_t aFrom, int32_t aTo);
  // Wraps the expanded text of a line into FScratch.
  void WrapBufferLine(int32_t aIndex);
  // Where each row of a line starts (0-based, in columns), and its end last; kept for the
  // last line asked until the rows change.
  const std::vector<int32_t>& RowStarts(int32_t aLine);
  int32_t CurrentMaxRowLength() const;

  int32_t FChunkLines = 4096;
  std::vector<TChunk> FChunks;
  // First line and first row of each chunk, and the totals last (one more entry).
  std::vector<int32_t> FChunkLine;
  std::vector<int32_t> FChunkRow;
  TCustomKlvEdit* FEditor;
  uint8_t FMinRowLength = 1;
  uint8_t FMaxRowLength = 0;
  TKlvCharSet FBreakChars;
  int32_t FLineCount = 0;
  std::vector<uint8_t> FScratch;
  int32_t FStartsLine = -1;
  std::vector<int32_t> FStarts;
};
