// The toolbar layout store: the arrangement the user gave the bars (docking, rows,
// positions, visibility, the links of every bar and named sub-item with their own
// captions, glyphs, styles, widths and usage) and the manager's personalization
// options, written to and read from a registry key or an INI file. Items, categories and
// the manager's other properties come from the form itself and are never stored.
//
// Reading is forgiving, since the store is outside data the user (or another version of
// the program) may have left in any state: a value of the wrong type or out of range is
// skipped, a stored count is only an upper bound (the reader walks the keys and sections
// that exist), and the main menu bar is never hidden.
#pragma once

#include <string>

#include "bars/kdBarTypes.h"

class TCustomIniFile;
class TComponent;

namespace klv::bars::layout {

// "\\Software\\X\\Toolbars" from "Software\\X\\Toolbars\\" (a leading '\' added, one
// trailing '\' removed); "" stays "".
std::string NormalizeRegistryPath(const std::string& Path);

// The dock site's name preceded by the names of its owners up the chain that have one,
// joined by "." ("" for none).
std::string DockControlPath(const TComponent* DockControl);

// The prefix of every INI section of the manager: "«form name».«manager name».".
std::string IniSectionPrefix(const TkdBarManager* Manager);

// One link collection under an open registry key path / an INI section. The readers
// clear the collection, rebuild it and apply its loaded state. WithVisible: links of a
// bar (their Visible is stored).
void WriteLinksToRegistry(TkdBarItemLinks* Links, const std::string& KeyPath, bool WithVisible);
void ReadLinksFromRegistry(TkdBarItemLinks* Links, const std::string& KeyPath, bool WithVisible);
void WriteLinksToIni(TkdBarItemLinks* Links, TCustomIniFile* Ini, const std::string& Section, bool WithVisible);
void ReadLinksFromIni(TkdBarItemLinks* Links, TCustomIniFile* Ini, const std::string& Section, bool WithVisible);

// A stored index text: decimal digits without leading zeros, within int32 ("0" is one).
// -1 for anything else.
int32_t ParseStoredIndex(std::string_view Text);

}  // namespace klv::bars::layout
