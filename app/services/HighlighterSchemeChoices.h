// The key "HLSchemas": which preset colour scheme the highlighting settings last showed
// for each of the nine languages, as the item index of that language's scheme list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace klv::app {

inline constexpr int kSchemeLanguageCount = 9;
using TSchemeIndexes = std::array<int32_t, kSchemeLanguageCount>;

// The value names in the order of the settings' pages: "HTML", "XML", "Vrml", "CSS",
// "PHP", "Perl", "Java", "JS", "VBS".
const std::array<const char*, kSchemeLanguageCount>& SchemeValueNames();
// "\Software\Varmund\KLV\HLSchemas" below HKEY_CURRENT_USER.
std::string SchemeChoicesKey();

struct TSchemeChoicesRead {
  // Item indexes: 0 unless a value says otherwise; -1 (no selection) for a stored index
  // outside its list (0 .. Counts[i] - 1).
  TSchemeIndexes Indexes{};
  // Values that were there but could not be taken (missing from an existing key, or not
  // an integer): their lists stay on item 0.
  std::vector<std::string> Damaged;
};

// Reads the key without creating it. A damaged value costs only its own list its choice:
// the dialog still opens, and its next close writes all nine values whole again.
TSchemeChoicesRead ReadSchemeChoices(const TSchemeIndexes& Counts);

// Writes all nine indexes as integers, creating the key when missing. False (and nothing
// reported) when the key cannot be opened or the registry cannot be written.
bool WriteSchemeChoices(const TSchemeIndexes& Indexes);

}  // namespace klv::app
