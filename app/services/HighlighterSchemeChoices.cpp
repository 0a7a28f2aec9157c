// The key "HLSchemas" (see HighlighterSchemeChoices.h).
#include "app/services/HighlighterSchemeChoices.h"

#include "classlib/Exceptions.h"
#include "classlib/Registry.h"

namespace klv::app {

const std::array<const char*, kSchemeLanguageCount>& SchemeValueNames() {
  static const std::array<const char*, kSchemeLanguageCount> Names = {"HTML", "XML",  "Vrml", "CSS", "PHP",
                                                                      "Perl", "Java", "JS",   "VBS"};
  return Names;
}

std::string SchemeChoicesKey() { return "\\Software\\Varmund\\KLV\\HLSchemas"; }

TSchemeChoicesRead ReadSchemeChoices(const TSchemeIndexes& Counts) {
  TSchemeChoicesRead Result;
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(SchemeChoicesKey()) || !Reg.OpenKeyReadOnly(SchemeChoicesKey())) return Result;
  for (int I = 0; I < kSchemeLanguageCount; ++I) {
    const char* Name = SchemeValueNames()[size_t(I)];
    // Only a value of the integer type is a choice; anything else would stop a strict read
    // and with it the dialog, for good, since only the dialog writes the key.
    if (!Reg.ValueExists(Name) || Reg.GetDataType(Name) != rdInteger) {
      Result.Damaged.push_back(Name);
      continue;
    }
    int32_t Index = 0;
    try {
      Index = Reg.ReadInteger(Name);
    } catch (const Exception&) {  // an integer of the wrong size
      Result.Damaged.push_back(Name);
      continue;
    }
    Result.Indexes[size_t(I)] = Index >= 0 && Index < Counts[size_t(I)] ? Index : -1;
  }
  return Result;
}

bool WriteSchemeChoices(const TSchemeIndexes& Indexes) {
  try {
    TRegistry Reg;
    if (!Reg.OpenKey(SchemeChoicesKey(), true)) return false;
    for (int I = 0; I < kSchemeLanguageCount; ++I) Reg.WriteInteger(SchemeValueNames()[size_t(I)], Indexes[size_t(I)]);
    Reg.CloseKey();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

}  // namespace klv::app
