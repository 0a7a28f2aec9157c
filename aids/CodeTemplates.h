// The code-template list and its file "AC.dci" in the data folder: reading and writing
// the file, and the template editor's operations on the list without its window (list the
// names, show a template, save, delete, delete all).
//
// "AC.dci" holds the list's lines as bytes: each line ends in CR LF when written, and CR,
// LF or CR LF end a line when read. A template is a header line "[name | description]"
// followed by its body lines; the editor puts one empty line before a template it appends
// to a non-empty list and one after a template it rewrites in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

namespace klv::aids {

// DataFolder + "/AC.dci".
std::string TemplatesFile(const std::string& DataFolder);
// Loads "AC.dci" into List, replacing it, when the file exists. False when there is no
// file or it cannot be read (the list is then left as it was).
bool ReloadTemplates(TStrings* List, const std::string& DataFolder);
// Writes the whole list to "AC.dci" through a temporary file, when the data folder exists
// and the program's folder is writable. False when nothing was written; a failed write
// leaves the old file whole.
bool WriteTemplates(TStrings* List, const std::string& DataFolder, bool Writable);

// How the editor reads a line: any line holding "[" is a header; the name is the text
// between the first "[" and the first "|" (trimmed; empty without "|" or when "|" comes
// first); the description runs from the second character after the first "|" to the first
// "]" (trimmed; empty without "]" or when "]" comes before "|").
bool IsTemplateHeader(std::string_view Line);
std::string TemplateNameOf(std::string_view Line);
std::string TemplateDescriptionOf(std::string_view Line);
// The header line of the template Name: the first line holding "[" + Name + " | ", letters
// compared without regard to case (the names listed are treated so too); -1 when none.
int32_t FindTemplateHeader(TStrings* List, const std::string& Name);
// Deletes a template's lines: from the header up to the next line whose first character is
// "[", or to the end of the list.
void DeleteTemplateLines(TStrings* List, int32_t Header);

// The template editor's operations on the component's list (List, not owned): every
// change goes to the list at once, which makes the component parse it again.
class TTemplateEditor {
 public:
  explicit TTemplateEditor(TStrings* List) : FList(List) { Refill(); }

  // The names shown: one per header line, sorted without regard to letter case (a header
  // with an empty name lists an empty name).
  const std::vector<std::string>& Names() const { return FNames; }
  // The index of a listed name equal to Name in any letter case, -1 when none.
  int32_t IndexOfName(const std::string& Name) const;
  // The names again from the list in memory.
  void Refill();
  // Opening: "AC.dci" reloaded over the list when it exists, then the names listed.
  void Open(const std::string& DataFolder);

  struct TShown {
    std::string Name, Description;
    std::vector<std::string> Body;
  };
  // The template of a listed name as the editor shows it: its header's name and
  // description and its body lines (up to the next header), less one last empty line.
  TShown Show(const std::string& Name) const;

  enum TSaveResult {
    tsIgnored,         // an empty name, description or body
    tsBracketsInName,  // "[" or "]" in a text: refused with a warning
    tsBracketsInDescription,
    tsBracketsInBody,
    tsAppended,   // a new template at the end of the list
    tsRewritten,  // a listed template replaced in place
    tsNotFound,   // a listed name whose header is gone: nothing changes
  };
  // Saves a template as typed: appended after one empty line (the list's trailing empty
  // lines removed first) when no listed name equals Name in any letter case, else rewritten
  // in place followed by one empty line.
  TSaveResult Save(const std::string& Name, const std::string& Description, const std::vector<std::string>& Body);
  // Deletes the template of a listed name and its item; false when the name is not listed.
  bool Delete(const std::string& Name);
  // Deletes the template of every listed name, the last first; lines of no listed template
  // stay.
  void DeleteAll();

 private:
  TStrings* FList;
  std::vector<std::string> FNames;
};

}  // namespace klv::aids
