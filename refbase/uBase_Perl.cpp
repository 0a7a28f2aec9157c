// The Perl tables: built-in functions, special variables, XS keywords and the C
// interface for extensions, with their fill and free routines and lookups.
#include "platform/CodePages.h"
#include "refbase/PerlAPI_data.h"
#include "refbase/PerlFuncs_data.h"
#include "refbase/PerlKeywords_data.h"
#include "refbase/PerlVars_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251UpperCase;

// FillPerlFuncs2 takes its last index from PerlFuncCount, so this check also keeps the second half
// of the split fill within the generated rows.
static_assert(data::kPerlFuncTableRows == PerlFuncCount);
static_assert(data::kPerlVarTableRows == PerlVarCount);
static_assert(data::kPerlKeywordTableRows == PerlKeywordCount);
static_assert(data::kPerlAPITableRows == PerlAPICount);

TPerlFuncs PerlFuncTable[PerlFuncCount];
TPerlVars PerlVarTable[PerlVarCount];
TPerlKeywords PerlKeywordTable[PerlKeywordCount];
TPerlAPI PerlAPITable[PerlAPICount];

namespace {

// Last is included. The lists of the range must already exist, because the lines go into whatever
// Description points to and nothing here creates it.
void FillPerlFuncRange(int32_t First, int32_t Last) {
  const TRefTableData& D = data::PerlFuncTable;
  for (int32_t I = First; I <= Last; ++I) {
    TPerlFuncs& E = PerlFuncTable[I];
    E.Name = D.Text(I, data::kPerlFuncTable_Name);
    E.Syntax = D.Text(I, data::kPerlFuncTable_Syntax);
    E.Category = D.Text(I, data::kPerlFuncTable_Category);
    AppendLines(E.Description.get(), D, I, data::kPerlFuncTable_Description);
  }
}

}  // namespace

// One fill cut in two at entry 71: the first routine creates every list.
void FillPerlFuncs1() {
  // Covers all 184 entries, not just the 71 filled next, so that the second routine finds its
  // lists ready.
  CreateLists(PerlFuncTable, PerlFuncCount, &TPerlFuncs::Description);
  FillPerlFuncRange(0, 70);
}

// Takes the remaining 113 entries, 71 to 183. It neither creates nor replaces lists, so each run
// must follow a run of FillPerlFuncs1, also after FreePerlFuncs has released them.
void FillPerlFuncs2() { FillPerlFuncRange(71, PerlFuncCount - 1); }

// Unlike the functions, variables are created and filled in one routine, so this can be repeated
// or called in any order with the other Perl fills.
void FillPerlVars() {
  CreateLists(PerlVarTable, PerlVarCount, &TPerlVars::Description);
  const TRefTableData& D = data::PerlVarTable;
  for (int32_t I = 0; I < PerlVarCount; ++I) {
    PerlVarTable[I].Name = D.Text(I, data::kPerlVarTable_Name);
    AppendLines(PerlVarTable[I].Description.get(), D, I, data::kPerlVarTable_Description);
  }
}

void FillPerlKeywords() {
  CreateLists(PerlKeywordTable, PerlKeywordCount, &TPerlKeywords::Description);
  const TRefTableData& D = data::PerlKeywordTable;
  for (int32_t I = 0; I < PerlKeywordCount; ++I) {
    PerlKeywordTable[I].Name = D.Text(I, data::kPerlKeywordTable_Name);
    AppendLines(PerlKeywordTable[I].Description.get(), D, I, data::kPerlKeywordTable_Description);
  }
}

void FillPerlAPI() {
  CreateLists(PerlAPITable, PerlAPICount, &TPerlAPI::Description);
  const TRefTableData& D = data::PerlAPITable;
  for (int32_t I = 0; I < PerlAPICount; ++I) {
    TPerlAPI& E = PerlAPITable[I];
    E.Name = D.Text(I, data::kPerlAPITable_Name);
    E.Syntax = D.Text(I, data::kPerlAPITable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kPerlAPITable_Description);
  }
}

// The four frees are independent and keep the texts; lookups go on working, but the Description
// pointers are null until the next fill.
void FreePerlFuncs() { FreeLists(PerlFuncTable, PerlFuncCount, &TPerlFuncs::Description); }
void FreePerlVars() { FreeLists(PerlVarTable, PerlVarCount, &TPerlVars::Description); }
void FreePerlKeywords() { FreeLists(PerlKeywordTable, PerlKeywordCount, &TPerlKeywords::Description); }
void FreePerlAPI() { FreeLists(PerlAPITable, PerlAPICount, &TPerlAPI::Description); }

int32_t IndexOfPerlFunc(std::string_view Word) {
  return IndexOfKey(PerlFuncTable, PerlFuncCount, &TPerlFuncs::Name, Cp1251LowerCase(Word));
}

// Names such as "INPUT_RECORD_SEPARATOR" are stored in capitals, and punctuation such as "/"
// passes through the conversion unchanged, so one rule serves both forms.
int32_t IndexOfPerlVar(std::string_view Word) {
  return IndexOfKey(PerlVarTable, PerlVarCount, &TPerlVars::Name, Cp1251UpperCase(Word));
}

int32_t IndexOfPerlKeyword(std::string_view Word) {
  return IndexOfKey(PerlKeywordTable, PerlKeywordCount, &TPerlKeywords::Name, Cp1251UpperCase(Word));
}

// Stored names mix cases, as in "G_ARRAY" and "newXS", so the stored side is lowered too. Names
// that differ only in case would therefore meet, and the lower index would be returned.
int32_t IndexOfPerlAPI(std::string_view Word) {
  const std::string Key = Cp1251LowerCase(Word);
  for (int32_t I = 0; I < PerlAPICount; ++I)
    if (Cp1251LowerCase(PerlAPITable[I].Name) == Key) return I;
  return -1;
}
