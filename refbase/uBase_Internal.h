// What the reference base's fill routines share: creating and releasing line lists
// with one message pass per entry, the shared-list resolver for the generated data,
// and the first-match lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/Strings.h"
#include "refbase/RefTableData.h"
#include "refbase/uBase.h"

namespace klv::refbase {

using TListField = std::unique_ptr<TStringList>;

// The shared value list of that name ("ColorList", "DigitList", "FontList").
TStrings* SharedValueList(std::string_view Name);

// For each entry from 0: one message pass, then new empty lists in the order given.
template <class T, class... F>
void CreateLists(T* Table, int32_t Count, F T::*... Lists) {
  for (int32_t I = 0; I < Count; ++I) {
    ReferenceMessagePass();
    ((Table[I].*Lists = std::make_unique<TStringList>()), ...);
  }
}

// For each entry from 0: one message pass, then the lists released in the order given.
template <class T, class... F>
void FreeLists(T* Table, int32_t Count, F T::*... Lists) {
  for (int32_t I = 0; I < Count; ++I) {
    ReferenceMessagePass();
    ((Table[I].*Lists).reset(), ...);
  }
}

inline void AppendLines(TStringList* To, const TRefTableData& D, int32_t Row, int32_t Field) {
  D.AppendLines(To, Row, Field, &SharedValueList);
}

// The first entry whose key equals Word exactly, or -1.
template <class T>
int32_t IndexOfKey(const T* Table, int32_t Count, std::string T::*Key, std::string_view Word) {
  for (int32_t I = 0; I < Count; ++I)
    if (Table[I].*Key == Word) return I;
  return -1;
}

}  // namespace klv::refbase
