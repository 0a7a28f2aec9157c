// The ASP, server-side include and curl tables: text-only records filled from their
// data, and the lookups the readers make.
#include <algorithm>

#include "platform/CodePages.h"
#include "refbase/ASP_data.h"
#include "refbase/Curl_data.h"
#include "refbase/SSI_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

// Each Fill function copies its table's text columns, row by row, into a global array, and the
// lookups scan those arrays. Filling must therefore come before any lookup. The asserts stop the
// build when a data table and its array differ in row count, since the loops run to the array's
// count.
static_assert(data::kASPTableRows == ASPCount);
static_assert(data::kSSITableRows == SSICount);
static_assert(data::kCurlTableRows == CurlCount);

TASP ASPTable[ASPCount];
TSSI SSITable[SSICount];
TCurl CurlTable[CurlCount];

void FillASP() {
  const TRefTableData& D = data::ASPTable;
  for (int32_t I = 0; I < ASPCount; ++I) {
    ASPTable[I].Category = D.Text(I, data::kASPTable_Category);
    ASPTable[I].Name = D.Text(I, data::kASPTable_Name);
    ASPTable[I].Description = D.Text(I, data::kASPTable_Description);
  }
}

void FillSSI() {
  const TRefTableData& D = data::SSITable;
  for (int32_t I = 0; I < SSICount; ++I) {
    SSITable[I].Category = D.Text(I, data::kSSITable_Category);
    SSITable[I].Name = D.Text(I, data::kSSITable_Name);
    SSITable[I].Description = D.Text(I, data::kSSITable_Description);
  }
}

void FillCurl() {
  const TRefTableData& D = data::CurlTable;
  for (int32_t I = 0; I < CurlCount; ++I) {
    TCurl& E = CurlTable[I];
    E.Category = D.Text(I, data::kCurlTable_Category);
    E.Option = D.Text(I, data::kCurlTable_Option);
    E.Syntax = D.Text(I, data::kCurlTable_Syntax);
    E.Description = D.Text(I, data::kCurlTable_Description);
  }
}

int32_t IndexOfASP(std::string_view Word) { return IndexOfKey(ASPTable, ASPCount, &TASP::Name, Cp1251LowerCase(Word)); }

// Only the word is lowered here, so "BREAK" and "break" search alike.
int32_t IndexOfSSI(std::string_view Word) { return IndexOfKey(SSITable, SSICount, &TSSI::Name, Cp1251LowerCase(Word)); }

// Word is compared as given, case included, because -a and -A are different options. It must come
// without dashes: "-a" finds nothing.
int32_t IndexOfCurlOption(std::string_view Word) {
  for (int32_t I = 0; I < CurlCount; ++I) {
    std::string_view Option = CurlTable[I].Option;
    // For "--append" the prefix is 2, leaving "append". With no other character the search gives
    // npos, which min cuts to the size.
    Option.remove_prefix(std::min(Option.find_first_not_of('-'), Option.size()));
    if (Option == Word) return I;
  }
  return -1;
}
