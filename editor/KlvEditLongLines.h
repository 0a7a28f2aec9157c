// Saved highlighter states inside very long lines. A keystroke in a line of megabytes
// would otherwise have the highlighter rescan the whole line twice: once for the range at
// its end, once to paint the rows in view from the line's start. For each long line the
// edit control has scanned, the states at places a few kilobytes apart are kept (a
// TKlvScanPoint each); painting starts at the last one before the rows in view, and after
// an edit the line is scanned again from the last one before the change until the state
// at a later place is the one kept there: the rest of the line, and the range at its end,
// are then what they were.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/KlvEditHighlighter.h"

class TKlvEditStringList;

namespace klv::editor {

class TKlvLongLineStates {
 public:
  // Shorter lines are scanned whole, as they always were.
  static int32_t MinLength;
  // Bytes from one kept state to the next.
  static int32_t Spacing;

  TKlvLongLineStates();
  ~TKlvLongLineStates();
  TKlvLongLineStates(const TKlvLongLineStates&) = delete;
  TKlvLongLineStates& operator=(const TKlvLongLineStates&) = delete;

  // Forgets every line (another highlighter, or one configured anew; the text replaced).
  void Clear();

  // The range at the end of line Index, whose start state is the range of the line before
  // it (the first line: the highlighter's reset state), as SetLine, SkipToEol and GetRange
  // give it; H is left in the state the next line starts from. A short line, or one of a
  // highlighter that cannot resume, is scanned whole from H's current state.
  TKlvRange ScanLine(TKlvCustomHighlighter* H, const TKlvEditStringList& Lines, int32_t Index);
  // A scan of line Index started at the last kept place at or before Pos (0-based), valid
  // until the next call or change; nullptr where the line is to be scanned from its start
  // as before (a short line, a highlighter that cannot resume).
  TKlvLineScan* ScanAt(TKlvCustomHighlighter* H, const TKlvEditStringList& Lines, int32_t Index, int32_t Pos);

  // The text changed: line Index was written (what changed in it comes from the buffer's
  // GetPutChange; without it the line's states go), lines were inserted or deleted.
  void LinePut(const TKlvEditStringList& Lines, int32_t Index);
  void LinesInserted(int32_t Index, int32_t Count);
  void LinesDeleted(int32_t Index, int32_t Count);

  // For tests: the number of lines with states, and of the states kept for line Index.
  int32_t LineCount() const { return int32_t(FLines.size()); }
  int32_t PointCount(int32_t Index) const;

 private:
  struct TPoint {
    TKlvScanPoint P;
    bool Confirmed;  // taken on the current text (else before an edit in front of it)
  };
  struct TEntry {
    bool Reset = false;
    TKlvRange Before = 0;
    int32_t Length = 0;
    std::vector<int32_t> Facts;
    std::vector<TPoint> Points;  // by position; the first is the line's start
    TKlvRange End = 0;
    std::vector<int32_t> Dirty;  // where the text changed since, in order
  };

  bool Prepare(TKlvCustomHighlighter* H);
  TEntry& Ensure(int32_t Index, std::string_view Line, bool Reset, TKlvRange Before);
  void Build(TEntry& E, int32_t Index, std::string_view Line);
  void Settle(TEntry& E, int32_t Index, std::string_view Line);

  std::map<int32_t, TEntry> FLines;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  std::unique_ptr<TKlvLineScan> FScan;
};

}  // namespace klv::editor
