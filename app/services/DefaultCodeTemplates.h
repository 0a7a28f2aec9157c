// The code templates of the main window's template engine at start-up: the user's
// "AC.dci" from the data folder when it exists (even empty), otherwise the 49 templates
// the program carries. A template is a header line "[keyword | description]" and its
// lines; a "|" in a line marks where the caret goes after the expansion.
#pragma once

#include <string>

class TStrings;

namespace klv::app {

// The number of built-in templates.
inline constexpr int kDefaultCodeTemplateCount = 49;

// Clears List and appends the built-in templates in their fixed order, each followed by
// one empty line except the last.
void BuildDefaultCodeTemplates(TStrings* List);

// What LoadCodeTemplates found.
enum TCodeTemplatesSource {
  ctsFile,       // "AC.dci" read, its lines alone
  ctsBuiltIn,    // no "AC.dci": the built-in templates
  ctsUnreadable  // "AC.dci" exists but could not be read: the built-in templates, the file untouched
};

// Fills List at start-up from DataFolder's "AC.dci", or with the built-in templates when
// there is no such file. A file that exists but cannot be read (a folder of that name, no
// permission) is reported by the result and the built-in templates serve, so that the
// engine is never left without any; the file itself is not touched.
TCodeTemplatesSource LoadCodeTemplates(TStrings* List, const std::string& DataFolder);

}  // namespace klv::app
