// Reading the generated reference-table data into string lists.
#include "refbase/RefTableData.h"

#include "classlib/Strings.h"

namespace klv::refbase {

void TRefTableData::AppendLines(TStrings* To, int32_t Row, int32_t Field, TSharedListResolver Shared) const {
  const TRefSpan& C = Cell(Row, Field);
  for (uint32_t I = 0; I < C.Length; ++I) {
    // A cell of {5, 2} takes Lines[5] and Lines[6]; a Length of 0 adds nothing.
    const TRefSpan& L = Lines[C.Offset + I];
    // This test must come before the pool read: a marked line's Offset indexes SharedNames, and
    // its Length is no byte count.
    if (L.Length == kSharedLine) {
      if (TStrings* S = Shared ? Shared(SharedNames[L.Offset]) : nullptr) To->AddStrings(S);
      continue;
    }
    To->Add(std::string(Pool + L.Offset, L.Length));
  }
}

}  // namespace klv::refbase
