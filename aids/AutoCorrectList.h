// The auto-correct list: its 39 built-in pairs, its file "ACor.dci" in the data folder,
// and the list editor's operations without its window (save a pair, delete, delete all,
// and the list given back to the component when the editor closes).
//
// One pair per line: the wrong word, a Tab, the correction. "ACor.dci" holds the lines as
// bytes, each ending in CR LF when written; CR, LF or CR LF end a line when read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

namespace klv::aids {

// The list before "ACor.dci" is read (Windows-1251; "мфдгу" is there twice).
const std::vector<std::string>& BuiltInAutoCorrectPairs();
// Replaces Items with the built-in pairs.
void FillBuiltInAutoCorrect(TStrings* Items);

// DataFolder + "/ACor.dci".
std::string AutoCorrectFile(const std::string& DataFolder);
// Loads "ACor.dci" into Items, replacing them, when the data folder and the file exist;
// false otherwise or when the file cannot be read (Items keep what they hold).
bool LoadAutoCorrect(TStrings* Items, const std::string& DataFolder);
// Writes Items to "ACor.dci" through a temporary file when the data folder exists and the
// program's folder is writable; an empty list writes an empty file. False when nothing was
// written; a failed write leaves the old file whole.
bool SaveAutoCorrect(TStrings* Items, const std::string& DataFolder, bool Writable);

// The editor's two columns of a line: the text before its first Tab and the text after
// it; a line without a Tab has an empty first column and the whole line in the second.
void SplitAutoCorrectPair(std::string_view Line, std::string& From, std::string& To);

// The list editor: a copy of the component's lines, changed by the editor's buttons and
// given back whole when it closes.
class TAutoCorrectEditor {
 public:
  explicit TAutoCorrectEditor(TStrings* Items);

  const std::vector<std::string>& Items() const { return FItems; }
  // Saves a pair: From is trimmed (the field shows it so); nothing with an empty From or
  // To (To is kept as typed). The first line whose wrong word equals From in any letter
  // case takes the pair, else it is appended. Returns the index of the line, -1 when
  // nothing was saved.
  int32_t Save(std::string& From, const std::string& To);
  void Delete(int32_t Index);
  void DeleteAll() { FItems.clear(); }
  // Closing: Items become the editor's lines, in their order.
  void ApplyTo(TStrings* Items) const;

 private:
  std::vector<std::string> FItems;
};

}  // namespace klv::aids
