// Word wrap of the edit control: how the lines of the text buffer fall into display
// rows no wider than the text area, kept as one row-length table that is rewrapped
// only where the buffer changed, and the conversions between buffer columns and
// display rows that follow from it.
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
  int32_t RowCount() override { return FLineCount == 0 ? 0 : FLineOffsets[size_t(FLineCount - 1)]; }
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
  int32_t FirstRowOfLine(int32_t aLine) const { return aLine <= 0 ? 0 : FLineOffsets[size_t(aLine - 1)]; }
  // Rows of a 0-based line.
  int32_t RowsOfLine(int32_t aLine) const { return FLineOffsets[size_t(aLine)] - FirstRowOfLine(aLine); }
  // 0-based line holding a 0-based row (binary search; the tables are ordered).
  int32_t LineOfRow(int32_t aRow) const;
  // Allocated slots of the two tables (they grow in steps of 256 lines and 512 rows).
  size_t LineCapacity() const { return FLineOffsets.size(); }
  size_t RowCapacity() const { return FRowLengths.size(); }

  // Wraps one expanded line: the row lengths in order (at least one row).
  static void WrapLine(const char* aText, int32_t aLength, int32_t aMaxRow, int32_t aMinRow, const TKlvCharSet& aBreaks,
                       int32_t aTabWidth, std::vector<uint8_t>& aRows);

 private:
  int32_t ReWrapLine(int32_t aIndex);
  // Rewraps the rows of a line without tabs that a Put changed between aPrefix and the
  // old / new ends of the changed text (the text around them stayed).
  int32_t ReWrapChange(int32_t aIndex, int32_t aPrefix, int32_t aOldEnd, int32_t aNewEnd);
  // Puts the rows in FScratch in place of rows [aFrom, aTo) of line aIndex; the change in rows.
  int32_t SpliceRows(int32_t aIndex, int32_t aFrom, int32_t aTo);
  // Where each row of a line starts (0-based, in columns), and its end last; kept for the
  // last line asked until the rows change.
  const std::vector<int32_t>& RowStarts(int32_t aLine);
  void GrowLines(int32_t aCount);
  void GrowRows(int32_t aCount);
  int32_t CurrentMaxRowLength() const;

  std::vector<int32_t> FLineOffsets;
  std::vector<uint8_t> FRowLengths;
  TCustomKlvEdit* FEditor;
  uint8_t FMinRowLength = 1;
  uint8_t FMaxRowLength = 0;
  TKlvCharSet FBreakChars;
  int32_t FLineCount = 0;
  std::vector<uint8_t> FScratch;
  int32_t FStartsLine = -1;
  std::vector<int32_t> FStarts;
};
