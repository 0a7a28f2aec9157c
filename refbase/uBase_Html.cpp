// The HTML and WML tag tables and the HTML attribute, attribute-value and event tables:
// their storage, fill and free routines and lookups.
#include "platform/CodePages.h"
#include "refbase/Attributes_data.h"
#include "refbase/AttrValues_data.h"
#include "refbase/Events_data.h"
#include "refbase/HTMLTags_data.h"
#include "refbase/WMLTags_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251UpperCase;

// Changing a count in uBase.h without regenerating the matching data, or the reverse, fails here.
// The fills rely on this and do no range check of their own.
static_assert(data::kHTMLTagTableRows == HTMLTagCount);
static_assert(data::kWMLTagTableRows == WMLTagCount);
static_assert(data::kAttributeTableRows == AttributeCount);
static_assert(data::kAttrValueTableRows == AttrValueCount);
static_assert(data::kEventTableRows == EventCount);

THTMLTags HTMLTagTable[HTMLTagCount];
TWMLTags WMLTagTable[WMLTagCount];
TAttributes AttributeTable[AttributeCount];
TAttrValues AttrValueTable[AttrValueCount];
TEvents EventTable[EventCount];

// CreateLists runs through the whole table before any text is set. Its message passes can
// therefore run other code while later entries still have null lists on a first fill.
void FillHTMLTags() {
  CreateLists(HTMLTagTable, HTMLTagCount, &THTMLTags::Description, &THTMLTags::Attributes, &THTMLTags::Events);
  const TRefTableData& D = data::HTMLTagTable;
  for (int32_t I = 0; I < HTMLTagCount; ++I) {
    THTMLTags& E = HTMLTagTable[I];
    E.Name = D.Text(I, data::kHTMLTagTable_Name);
    // The flag is only ever raised here; false comes from the default in THTMLTags. A refill gives
    // the same result because the data is compiled in.
    if (D.Flag(I, data::kHTMLTagTable_Empty)) E.Empty = true;
    E.Category = D.Text(I, data::kHTMLTagTable_Category);
    AppendLines(E.Description.get(), D, I, data::kHTMLTagTable_Description);
    AppendLines(E.Attributes.get(), D, I, data::kHTMLTagTable_Attributes);
    AppendLines(E.Events.get(), D, I, data::kHTMLTagTable_Events);
  }
}

void FillWMLTags() {
  CreateLists(WMLTagTable, WMLTagCount, &TWMLTags::Description, &TWMLTags::Attributes, &TWMLTags::Syntax);
  const TRefTableData& D = data::WMLTagTable;
  for (int32_t I = 0; I < WMLTagCount; ++I) {
    TWMLTags& E = WMLTagTable[I];
    E.Name = D.Text(I, data::kWMLTagTable_Name);
    // Assigned in both directions, so this does not lean on the default as the HTML fill does.
    E.Empty = D.Flag(I, data::kWMLTagTable_Empty);
    AppendLines(E.Syntax.get(), D, I, data::kWMLTagTable_Syntax);
    AppendLines(E.Description.get(), D, I, data::kWMLTagTable_Description);
    AppendLines(E.Attributes.get(), D, I, data::kWMLTagTable_Attributes);
  }
}

// Resets the three lists but keeps Name, Category and Empty. Code that reads a list after this
// must first check for null or fill again.
void FreeHTMLTags() {
  FreeLists(HTMLTagTable, HTMLTagCount, &THTMLTags::Description, &THTMLTags::Attributes, &THTMLTags::Events);
}

void FreeWMLTags() {
  FreeLists(WMLTagTable, WMLTagCount, &TWMLTags::Description, &TWMLTags::Attributes, &TWMLTags::Syntax);
}

// Values may name a shared list such as ColorList, whose lines are then copied, so
// CreateValueLists has to run before this.
void FillAttributes() {
  CreateLists(AttributeTable, AttributeCount, &TAttributes::Values);
  const TRefTableData& D = data::AttributeTable;
  for (int32_t I = 0; I < AttributeCount; ++I) {
    TAttributes& E = AttributeTable[I];
    E.Name = D.Text(I, data::kAttributeTable_Name);
    if (D.Flag(I, data::kAttributeTable_NoValue)) E.NoValue = true;
    E.Description = D.Text(I, data::kAttributeTable_Description);
    AppendLines(E.Values.get(), D, I, data::kAttributeTable_Values);
  }
}

// The records hold plain strings only, so there is no list to create, no message pass and no free
// routine; the same goes for FillEvents.
void FillAttrValues() {
  const TRefTableData& D = data::AttrValueTable;
  for (int32_t I = 0; I < AttrValueCount; ++I) {
    AttrValueTable[I].Value = D.Text(I, data::kAttrValueTable_Value);
    AttrValueTable[I].Description = D.Text(I, data::kAttrValueTable_Description);
  }
}

void FillEvents() {
  const TRefTableData& D = data::EventTable;
  for (int32_t I = 0; I < EventCount; ++I) {
    EventTable[I].Name = D.Text(I, data::kEventTable_Name);
    EventTable[I].Description = D.Text(I, data::kEventTable_Description);
  }
}

void FreeAttributes() { FreeLists(AttributeTable, AttributeCount, &TAttributes::Values); }

// HTML names are stored in capitals, so "img" becomes "IMG" before the exact comparison. The
// converted text is a temporary that lives until IndexOfKey returns, long enough for the view
// passed to it.
int32_t IndexOfHTMLTag(std::string_view Word) {
  return IndexOfKey(HTMLTagTable, HTMLTagCount, &THTMLTags::Name, Cp1251UpperCase(Word));
}

int32_t IndexOfWMLTag(std::string_view Word) {
  return IndexOfKey(WMLTagTable, WMLTagCount, &TWMLTags::Name, Cp1251LowerCase(Word));
}

int32_t IndexOfAttribute(std::string_view Word) {
  return IndexOfKey(AttributeTable, AttributeCount, &TAttributes::Name, Cp1251LowerCase(Word));
}

// Values keep the case they have in a document, so IndexOfKey with its exact comparison would miss
// some. Both sides are lowered instead: the word once, the stored value again for each entry up to
// the match.
int32_t IndexOfAttrValue(std::string_view Word) {
  const std::string Key = Cp1251LowerCase(Word);
  for (int32_t I = 0; I < AttrValueCount; ++I)
    if (Cp1251LowerCase(AttrValueTable[I].Value) == Key) return I;
  return -1;
}

// Lowering the word lets the "onClick" form used in the JavaScript objects' event lists find the
// entry "onclick".
int32_t IndexOfEvent(std::string_view Word) {
  return IndexOfKey(EventTable, EventCount, &TEvents::Name, Cp1251LowerCase(Word));
}
