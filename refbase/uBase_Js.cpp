// The JavaScript tables: objects with their member lists, properties, and methods with
// their call forms; fill and free routines and lookups.
#include "platform/CodePages.h"
#include "refbase/JSMethods_data.h"
#include "refbase/JSObjects_data.h"
#include "refbase/JSProps_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

// Three tables, three generated sources: each pair must have the same number of rows, since the
// loops below bound the row index by the table size alone.
static_assert(data::kJSObjectTableRows == JSObjectCount);
static_assert(data::kJSPropertyTableRows == JSPropertyCount);
static_assert(data::kJSMethodTableRows == JSMethodCount);

TJS JSObjectTable[JSObjectCount];
TJSProps JSPropertyTable[JSPropertyCount];
TJSMethods JSMethodTable[JSMethodCount];

// The member lists hold names in their display case, while the property, method and event tables
// store lower case. The link between them is by name only, through lookups that lower the word, so
// a renamed member must be changed in both places.
void FillJS() {
  CreateLists(JSObjectTable, JSObjectCount, &TJS::Properties, &TJS::Methods, &TJS::Events);
  const TRefTableData& D = data::JSObjectTable;
  for (int32_t I = 0; I < JSObjectCount; ++I) {
    TJS& E = JSObjectTable[I];
    E.Name = D.Text(I, data::kJSObjectTable_Name);
    E.Description = D.Text(I, data::kJSObjectTable_Description);
    AppendLines(E.Properties.get(), D, I, data::kJSObjectTable_Properties);
    AppendLines(E.Methods.get(), D, I, data::kJSObjectTable_Methods);
    AppendLines(E.Events.get(), D, I, data::kJSObjectTable_Events);
  }
}

// Strings are assigned over the old ones, so this can run again at no cost beyond the copying and
// needs no other fill before it.
void FillJSProps() {
  const TRefTableData& D = data::JSPropertyTable;
  for (int32_t I = 0; I < JSPropertyCount; ++I) {
    JSPropertyTable[I].Name = D.Text(I, data::kJSPropertyTable_Name);
    JSPropertyTable[I].Description = D.Text(I, data::kJSPropertyTable_Description);
  }
}

void FillJSMethods() {
  const TRefTableData& D = data::JSMethodTable;
  for (int32_t I = 0; I < JSMethodCount; ++I) {
    JSMethodTable[I].Name = D.Text(I, data::kJSMethodTable_Name);
    JSMethodTable[I].Description = D.Text(I, data::kJSMethodTable_Description);
    JSMethodTable[I].Syntax = D.Text(I, data::kJSMethodTable_Syntax);
  }
}

// Only the objects own lists; the property and method tables have nothing to release.
void FreeJS() { FreeLists(JSObjectTable, JSObjectCount, &TJS::Properties, &TJS::Methods, &TJS::Events); }

// "Math" is lowered to "math" before the scan. If a name occurs twice, the lower index wins.
int32_t IndexOfJSObject(std::string_view Word) {
  return IndexOfKey(JSObjectTable, JSObjectCount, &TJS::Name, Cp1251LowerCase(Word));
}

int32_t IndexOfJSProperty(std::string_view Word) {
  return IndexOfKey(JSPropertyTable, JSPropertyCount, &TJSProps::Name, Cp1251LowerCase(Word));
}

int32_t IndexOfJSMethod(std::string_view Word) {
  return IndexOfKey(JSMethodTable, JSMethodCount, &TJSMethods::Name, Cp1251LowerCase(Word));
}
