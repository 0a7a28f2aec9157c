// The VBScript tables: data types and built-in functions, with their fill and free
// routines and lookups.
#include "platform/CodePages.h"
#include "refbase/VBSTypes_data.h"
#include "refbase/VBS_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

// Copies the VBScript type and function rows from the static data tables into the global
// VBSTypeTable and VBSTable, and finds a row by its name. FillVBS creates the Description lists
// before it appends lines to them, and FreeVBS releases those lists. The lookups read the filled
// tables, so the matching fill has to come first.
static_assert(data::kVBSTypeTableRows == VBSTypeCount);
static_assert(data::kVBSTableRows == VBSCount);

TVBSTypes VBSTypeTable[VBSTypeCount];
TVBS VBSTable[VBSCount];

void FillVBSTypes() {
  const TRefTableData& D = data::VBSTypeTable;
  for (int32_t I = 0; I < VBSTypeCount; ++I) {
    VBSTypeTable[I].Name = D.Text(I, data::kVBSTypeTable_Name);
    VBSTypeTable[I].Description = D.Text(I, data::kVBSTypeTable_Description);
  }
}

void FillVBS() {
  CreateLists(VBSTable, VBSCount, &TVBS::Description);
  const TRefTableData& D = data::VBSTable;
  for (int32_t I = 0; I < VBSCount; ++I) {
    TVBS& E = VBSTable[I];
    E.Name = D.Text(I, data::kVBSTable_Name);
    E.Syntax = D.Text(I, data::kVBSTable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kVBSTable_Description);
  }
}

void FreeVBS() { FreeLists(VBSTable, VBSCount, &TVBS::Description); }

// Only Word is folded here; the stored names are lower case already, so "Integer" matches
// "integer" at row 6.
int32_t IndexOfVBSType(std::string_view Word) {
  return IndexOfKey(VBSTypeTable, VBSTypeCount, &TVBSTypes::Name, Cp1251LowerCase(Word));
}

int32_t IndexOfVBS(std::string_view Word) { return IndexOfKey(VBSTable, VBSCount, &TVBS::Name, Cp1251LowerCase(Word)); }
