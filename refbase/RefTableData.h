// The form in which the generator hands over one reference table: a pool of
// Windows-1251 bytes and, per record, one span per field. The fill routines of the
// reference base read their records through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TStrings;

namespace klv::refbase {

// A text field: Offset and Length of its bytes in the pool. A list field: the index of
// its first line in Lines and the number of lines. A bool field: Offset 1 or 0.
// A list line with Length kSharedLine stands for the run-time list named
// SharedNames[Offset], whose lines are appended at that point.
struct TRefSpan {
  uint32_t Offset;
  uint32_t Length;
};

inline constexpr uint32_t kSharedLine = 0xFFFFFFFFu;

// Gives the run-time list of that name, or nullptr when none exists.
using TSharedListResolver = TStrings* (*)(std::string_view Name);

struct TRefTableData {
  const char* Pool;
  const TRefSpan* Cells;  // Rows * Fields, record after record
  const TRefSpan* Lines;
  const char* const* SharedNames;
  int32_t SharedCount;
  int32_t Rows;
  int32_t Fields;

  const TRefSpan& Cell(int32_t Row, int32_t Field) const { return Cells[Row * Fields + Field]; }
  std::string_view View(int32_t Row, int32_t Field) const {
    const TRefSpan& S = Cell(Row, Field);
    return std::string_view(Pool + S.Offset, S.Length);
  }
  std::string Text(int32_t Row, int32_t Field) const { return std::string(View(Row, Field)); }
  bool Flag(int32_t Row, int32_t Field) const { return Cell(Row, Field).Offset != 0; }
  // Number of lines the list field holds in the data (a shared list counts as one).
  int32_t LineCount(int32_t Row, int32_t Field) const { return static_cast<int32_t>(Cell(Row, Field).Length); }
  // Appends the list field's lines to To, one Add per line, a shared list's lines in one
  // AddStrings at its place; a shared list the resolver does not know adds nothing.
  void AppendLines(TStrings* To, int32_t Row, int32_t Field, TSharedListResolver Shared) const;
};

}  // namespace klv::refbase
