// The CSS tables: properties with the values offered after them, and the values and
// placeholders; fill and free routines and lookups.
#include "platform/CodePages.h"
#include "refbase/CSSVals_data.h"
#include "refbase/CSS_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

// The fills below use one index for both the generated rows and the table, so a size that differs
// between them must stop the build here.
static_assert(data::kCSSTableRows == CSSCount);
static_assert(data::kCSSValueTableRows == CSSValueCount);

TCSS CSSTable[CSSCount];
TCSSVals CSSValueTable[CSSValueCount];

// Fresh lists replace those of an earlier fill, so pointers into the old Values do not outlive a
// refill. The shared value lists come first, because AppendLines hands the data SharedValueList to
// resolve their names.
void FillCSS() {
  CreateLists(CSSTable, CSSCount, &TCSS::Values);
  const TRefTableData& D = data::CSSTable;
  for (int32_t I = 0; I < CSSCount; ++I) {
    TCSS& E = CSSTable[I];
    E.Category = D.Text(I, data::kCSSTable_Category);
    E.Name = D.Text(I, data::kCSSTable_Name);
    E.Description = D.Text(I, data::kCSSTable_Description);
    AppendLines(E.Values.get(), D, I, data::kCSSTable_Values);
  }
}

void FillCSSVals() {
  const TRefTableData& D = data::CSSValueTable;
  for (int32_t I = 0; I < CSSValueCount; ++I) {
    CSSValueTable[I].Value = D.Text(I, data::kCSSValueTable_Value);
    CSSValueTable[I].Description = D.Text(I, data::kCSSValueTable_Description);
  }
}

// The texts stay, so IndexOfCSS still finds entries afterwards, but their Values are then null.
void FreeCSS() { FreeLists(CSSTable, CSSCount, &TCSS::Values); }

// Only the word is lowered; a name stored with capitals would never match.
int32_t IndexOfCSS(std::string_view Word) { return IndexOfKey(CSSTable, CSSCount, &TCSS::Name, Cp1251LowerCase(Word)); }

int32_t IndexOfCSSValue(std::string_view Word) {
  return IndexOfKey(CSSValueTable, CSSValueCount, &TCSSVals::Value, Cp1251LowerCase(Word));
}
