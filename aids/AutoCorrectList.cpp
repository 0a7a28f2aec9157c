// The auto-correct list and "ACor.dci" (see AutoCorrectList.h).
#include "aids/AutoCorrectList.h"

#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace klv::aids {

// Supplies, stores and edits the typing corrections, each kept as one line of Windows-1251 text
// with a Tab between the wrong word and the right one. The built-in pairs are built on first use
// and copied into a caller's list; loading and saving report failure through their result rather
// than by an exception. The editor works on lines of its own, splitting each one to look up the
// wrong word, so the list it was made from stays as it was until ApplyTo.
const std::vector<std::string>& BuiltInAutoCorrectPairs() {
  // Latin words typed with the Russian layout active, and common misspellings.
  static const std::vector<std::string> Lines = [] {
    static const char* const Pairs[][2] = {
        {"реьд", "html"},
        {"ищвн", "body"},
        {"руфв", "head"},
        {"мукышщт", "version"},
        {"агтсешщт", "function"},
        {"мфдгу", "value"},
        {"екгу", "true"},
        {"афдыу", "false"},
        {"ture", "true"},
        {"flase", "false"},
        {"зкщсувгку", "procedure"},
        {"funtion", "function"},
        {"procdure", "procedure"},
        {"мфдгу", "value"},
        {"valeu", "value"},
        {"дутпер", "length"},
        {"legnth", "length"},
        {"ащте", "font"},
        {"ышяу", "size"},
        {"siez", "size"},
        {"зкште", "print"},
        {"ащк", "for"},
        {"цршду", "while"},
        {"удыу", "else"},
        {"esle", "else"},
        {"усрщ", "echo"},
        {"куйгшку", "require"},
        {"reqiure", "require"},
        {"гыу", "use"},
        {"шьзщке", "import"},
        {"inport", "import"},
        {"згидшс", "public"},
        {"сдфыы", "class"},
        {"мфк", "var"},
        {"туче", "next"},
        {"вщсгьуте", "document"},
        {"docuemnt", "document"},
        {"ша", "if"},
        {"иупшт", "begin"},
    };
    std::vector<std::string> Out;
    // Only the wrong words need converting: the corrections are plain ASCII, the same bytes in
    // UTF-8 and Windows-1251.
    for (const auto& P : Pairs) Out.push_back(Cp1251(P[0]) + "\t" + P[1]);
    return Out;
  }();
  return Lines;
}

void FillBuiltInAutoCorrect(TStrings* Items) {
  TUpdateScope Update(Items);
  Items->Clear();
  for (const std::string& Line : BuiltInAutoCorrectPairs()) Items->Add(Line);
}

std::string AutoCorrectFile(const std::string& DataFolder) { return DataFolder + "/ACor.dci"; }

bool LoadAutoCorrect(TStrings* Items, const std::string& DataFolder) {
  const std::string File = AutoCorrectFile(DataFolder);
  if (!DirectoryExists(DataFolder) || !FileExists(File)) return false;
  // The file is read into a list of its own first, so a failure half way cannot leave Items partly
  // replaced.
  TStringList Lines;
  try {
    Lines.LoadFromFile(File);
  } catch (const Exception&) {
    return false;  // an unreadable file leaves the pairs held
  }
  Items->Assign(&Lines);
  return true;
}

bool SaveAutoCorrect(TStrings* Items, const std::string& DataFolder, bool Writable) {
  // Writable is the caller's finding and is not tested here; a folder that does not exist is not
  // created.
  if (!Writable || !DirectoryExists(DataFolder)) return false;
  try {
    Items->SaveToFile(AutoCorrectFile(DataFolder));  // through a temporary file
  } catch (const Exception&) {
    return false;
  }
  return true;
}

void SplitAutoCorrectPair(std::string_view Line, std::string& From, std::string& To) {
  const size_t Tab = Line.find('\t');
  if (Tab == std::string_view::npos) {
    From.clear();
    To = std::string(Line);
    return;
  }
  From = std::string(Line.substr(0, Tab));
  // Later Tabs stay in To: "a", Tab, "b", Tab, "c" gives From "a" and To "b", Tab, "c".
  To = std::string(Line.substr(Tab + 1));
}

TAutoCorrectEditor::TAutoCorrectEditor(TStrings* Items) {
  for (int32_t I = 0; I < Items->GetCount(); ++I) FItems.push_back(Items->Get(I));
}

int32_t TAutoCorrectEditor::Save(std::string& From, const std::string& To) {
  // Trimming comes before the check, so a From of blanks counts as empty; the caller's string
  // changes even when nothing is saved.
  From = Trim(From);
  // From is not empty past this point, so a line without a Tab, whose wrong word reads as empty,
  // cannot match and be overwritten.
  if (From.empty() || To.empty()) return -1;
  size_t At = FItems.size();
  for (size_t I = 0; I < FItems.size(); ++I) {
    std::string Wrong, Right;
    SplitAutoCorrectPair(FItems[I], Wrong, Right);
    if (AnsiSameText(Wrong, From)) {
      At = I;
      // With the same wrong word on two lines, only the earlier one takes the new correction.
      break;
    }
  }
  // At still equal to the size means no match: with 39 lines At is 39, and the empty line added
  // here makes that index valid.
  if (At == FItems.size()) FItems.emplace_back();
  FItems[At] = From + "\t" + To;
  return int32_t(At);
}

void TAutoCorrectEditor::Delete(int32_t Index) {
  // An index out of range, such as the -1 that Save may return, is ignored; after a removal the
  // later lines each stand one index lower.
  if (Index >= 0 && size_t(Index) < FItems.size()) FItems.erase(FItems.begin() + Index);
}

void TAutoCorrectEditor::ApplyTo(TStrings* Items) const {
  TUpdateScope Update(Items);
  Items->Clear();
  for (const std::string& Line : FItems) Items->Add(Line);
}

}  // namespace klv::aids
