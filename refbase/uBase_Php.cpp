// The PHP function table: 1,215 functions with their signatures, Russian descriptions
// and groups, filled in nine steps after its description lists are created.
#include "platform/CodePages.h"
#include "refbase/PHPFunctions_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

// Copies the function rows from a constant data table into a global table and answers lookups by
// name. FillPHPFunctions creates the description lists first, because the nine steps only append
// lines to a list that must already exist. The steps write separate index ranges that together
// cover 0 to 1214 once, so their order among themselves does not matter. FreePHPFunctions releases
// the lists and leaves the texts in place.
static_assert(data::kPHPFunctionTableRows == PHPFunctionCount);

TPHPFunctions PHPFunctionTable[PHPFunctionCount];

namespace {

// Fills entries First to Last inclusive: name, signature, description lines, category.
void FillPHPRange(int32_t First, int32_t Last) {
  const TRefTableData& D = data::PHPFunctionTable;
  for (int32_t I = First; I <= Last; ++I) {
    TPHPFunctions& E = PHPFunctionTable[I];
    E.Name = D.Text(I, data::kPHPFunctionTable_Name);
    E.Syntax = D.Text(I, data::kPHPFunctionTable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kPHPFunctionTable_Description);
    E.Category = D.Text(I, data::kPHPFunctionTable_Category);
  }
}

}  // namespace

void FillPHPFunctions1() { FillPHPRange(0, 142); }
void FillPHPFunctions2() { FillPHPRange(148, 306); }
void FillPHPFunctions3() { FillPHPRange(307, 463); }
// Entry 620 stands apart from the main range because 614 to 619 belong to FillPHPFunctions5.
void FillPHPFunctions4() {
  FillPHPRange(464, 613);
  FillPHPRange(620, 620);
}
void FillPHPFunctions5() {
  FillPHPRange(143, 147);
  FillPHPRange(614, 619);
  FillPHPRange(621, 803);
}
void FillPHPFunctions6() { FillPHPRange(804, 952); }
void FillPHPFunctions7() { FillPHPRange(953, 1028); }
void FillPHPFunctions8() { FillPHPRange(1029, 1201); }
void FillPHPFunctions9() { FillPHPRange(1202, 1214); }

void FillPHPFunctions() {
  CreateLists(PHPFunctionTable, PHPFunctionCount, &TPHPFunctions::Description);
  FillPHPFunctions1();
  FillPHPFunctions2();
  FillPHPFunctions3();
  FillPHPFunctions4();
  FillPHPFunctions5();
  FillPHPFunctions6();
  FillPHPFunctions7();
  FillPHPFunctions8();
  FillPHPFunctions9();
}

void FreePHPFunctions() { FreeLists(PHPFunctionTable, PHPFunctionCount, &TPHPFunctions::Description); }

// The word is lower-cased before the search, so "STRLEN" finds "strlen" at 49. A word without an
// entry gives -1.
int32_t IndexOfPHPFunction(std::string_view Word) {
  return IndexOfKey(PHPFunctionTable, PHPFunctionCount, &TPHPFunctions::Name, Cp1251LowerCase(Word));
}
