// The PHP variable, configuration directive and build option tables, with their fill and
// free routines and lookups.
#include "platform/CodePages.h"
#include "refbase/CompileOptions_data.h"
#include "refbase/Directives_data.h"
#include "refbase/PHPVars_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251UpperCase;

// Keeps three global tables that share one life cycle: a fill routine creates the description
// lists, then copies the texts of each row and appends its description lines, and a free routine
// releases the lists. The lists have to be created before the loop, since the loop appends through
// the pointer each entry holds. The tables are independent of each other, so they can be filled
// and freed in any order. The static checks tie the row counts of the data to the array sizes,
// which the loops use as their only bound.
static_assert(data::kPHPVarTableRows == PHPVarCount);
static_assert(data::kDirectiveTableRows == DirectiveCount);
static_assert(data::kCompileOptionTableRows == CompileOptionCount);

TPHPVars PHPVarTable[PHPVarCount];
TDirectives DirectiveTable[DirectiveCount];
TCompileOptions CompileOptionTable[CompileOptionCount];

void FillPHPVars() {
  CreateLists(PHPVarTable, PHPVarCount, &TPHPVars::Description);
  const TRefTableData& D = data::PHPVarTable;
  for (int32_t I = 0; I < PHPVarCount; ++I) {
    TPHPVars& E = PHPVarTable[I];
    E.Name = D.Text(I, data::kPHPVarTable_Name);
    E.Syntax = D.Text(I, data::kPHPVarTable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kPHPVarTable_Description);
    E.Category = D.Text(I, data::kPHPVarTable_Category);
  }
}

void FillCompileOptions() {
  CreateLists(CompileOptionTable, CompileOptionCount, &TCompileOptions::Description);
  const TRefTableData& D = data::CompileOptionTable;
  for (int32_t I = 0; I < CompileOptionCount; ++I) {
    TCompileOptions& E = CompileOptionTable[I];
    E.Name = D.Text(I, data::kCompileOptionTable_Name);
    E.Option = D.Text(I, data::kCompileOptionTable_Option);
    AppendLines(E.Description.get(), D, I, data::kCompileOptionTable_Description);
  }
}

void FillDirectives() {
  CreateLists(DirectiveTable, DirectiveCount, &TDirectives::Description);
  const TRefTableData& D = data::DirectiveTable;
  for (int32_t I = 0; I < DirectiveCount; ++I) {
    TDirectives& E = DirectiveTable[I];
    E.Name = D.Text(I, data::kDirectiveTable_Name);
    E.Syntax = D.Text(I, data::kDirectiveTable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kDirectiveTable_Description);
  }
}

void FreePHPVars() { FreeLists(PHPVarTable, PHPVarCount, &TPHPVars::Description); }
void FreeCompileOptions() { FreeLists(CompileOptionTable, CompileOptionCount, &TCompileOptions::Description); }
void FreeDirectives() { FreeLists(DirectiveTable, DirectiveCount, &TDirectives::Description); }

// The word is upper-cased, so "script_name" finds SCRIPT_NAME at 17. An entry whose stored name is
// in lower case, such as argv, is not matched and gives -1.
int32_t IndexOfPHPVar(std::string_view Word) {
  return IndexOfKey(PHPVarTable, PHPVarCount, &TPHPVars::Name, Cp1251UpperCase(Word));
}

int32_t IndexOfDirective(std::string_view Word) {
  return IndexOfKey(DirectiveTable, DirectiveCount, &TDirectives::Name, Cp1251LowerCase(Word));
}

// The key is the name without leading dashes: "with-mysql" is found, while "--with-mysql=DIR" is
// the text kept in Option.
int32_t IndexOfCompileOption(std::string_view Word) {
  return IndexOfKey(CompileOptionTable, CompileOptionCount, &TCompileOptions::Name, Cp1251LowerCase(Word));
}
