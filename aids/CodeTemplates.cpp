// The code-template list and "AC.dci" (see CodeTemplates.h).
#include "aids/CodeTemplates.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

namespace klv::aids {

// Keeps code templates as plain text lines in one string list, where a header such as "[name |
// description]" opens a template and the lines below it are its body. The free functions load and
// store that list and find, parse or remove a template in it. The editor works on the same list
// and keeps a sorted index of names beside it, so each edit has to change both. Open fills the
// index; Show, Save and Delete then go from a name to its header line by text search. Edits stay
// in memory until WriteTemplates is called.
std::string TemplatesFile(const std::string& DataFolder) { return DataFolder + "/AC.dci"; }

bool ReloadTemplates(TStrings* List, const std::string& DataFolder) {
  const std::string File = TemplatesFile(DataFolder);
  if (!FileExists(File)) return false;
  // Loading into a local list first means a failed read leaves the caller's List as it was.
  TStringList Lines;
  try {
    Lines.LoadFromFile(File);
  } catch (const Exception&) {
    return false;
  }
  List->Assign(&Lines);
  return true;
}

bool WriteTemplates(TStrings* List, const std::string& DataFolder, bool Writable) {
  if (!Writable || !DirectoryExists(DataFolder)) return false;
  try {
    List->SaveToFile(TemplatesFile(DataFolder));  // through a temporary file
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool IsTemplateHeader(std::string_view Line) { return Line.find('[') != std::string_view::npos; }

// For "[fori | for loop]" the bracket is at 0 and the bar at 6, so the five characters between
// them are trimmed to "fori". A missing or misplaced mark gives an empty name.
std::string TemplateNameOf(std::string_view Line) {
  const size_t Open = Line.find('['), Bar = Line.find('|');
  if (Open == std::string_view::npos || Bar == std::string_view::npos || Bar < Open) return {};
  return Trim(std::string(Line.substr(Open + 1, Bar - Open - 1)));
}

std::string TemplateDescriptionOf(std::string_view Line) {
  const size_t Bar = Line.find('|'), Close = Line.find(']');
  // The text starts two past the bar, skipping the bar and one space. This test keeps the length
  // below from going negative: in "[a |]" the bar is at 3 and the bracket at 4, so the result is
  // empty.
  if (Bar == std::string_view::npos || Close == std::string_view::npos || Close < Bar + 2) return {};
  return Trim(std::string(Line.substr(Bar + 2, Close - Bar - 2)));
}

namespace {

// Whether Line holds Key, letters compared without regard to case.
bool HoldsText(const std::string& Line, const std::string& LowerKey) {
  return AnsiLowerCase(Line).find(LowerKey) != std::string::npos;
}

// The closing " | " makes the whole name match: "For" gives "[for | ", which is not found in
// "[fori | ...".
std::string HeaderKey(const std::string& Name) { return AnsiLowerCase("[" + Name + " | "); }

}  // namespace

int32_t FindTemplateHeader(TStrings* List, const std::string& Name) {
  const std::string Key = HeaderKey(Name);
  for (int32_t I = 0; I < List->GetCount(); ++I)
    if (HoldsText(List->Get(I), Key)) return I;
  return -1;
}

void DeleteTemplateLines(TStrings* List, int32_t Header) {
  if (Header < 0 || Header >= List->GetCount()) return;
  TUpdateScope Update(List);
  List->Delete(Header);
  // Header stays put because each deletion moves the next line up into its place. The blank
  // separator after the body goes too.
  while (Header < List->GetCount()) {
    const std::string Line = List->Get(Header);
    if (!Line.empty() && Line[0] == '[') break;
    List->Delete(Header);
  }
}

int32_t TTemplateEditor::IndexOfName(const std::string& Name) const {
  for (size_t I = 0; I < FNames.size(); ++I)
    if (AnsiSameText(FNames[I], Name)) return int32_t(I);
  return -1;
}

void TTemplateEditor::Refill() {
  FNames.clear();
  for (int32_t I = 0; I < FList->GetCount(); ++I) {
    const std::string Line = FList->Get(I);
    if (IsTemplateHeader(Line)) FNames.push_back(TemplateNameOf(Line));
  }
  // Only the index is sorted, ignoring case; the list keeps its own order.
  std::stable_sort(FNames.begin(), FNames.end(),
                   [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; });
}

void TTemplateEditor::Open(const std::string& DataFolder) {
  // The result is ignored: if loading fails, the index is built from whatever the list already
  // holds.
  ReloadTemplates(FList, DataFolder);
  Refill();
}

TTemplateEditor::TShown TTemplateEditor::Show(const std::string& Name) const {
  TShown Shown;
  const std::string Key = HeaderKey(Name);
  bool Inside = false;
  for (int32_t I = 0; I < FList->GetCount(); ++I) {
    const std::string Line = FList->Get(I);
    if (IsTemplateHeader(Line)) {
      if (HoldsText(Line, Key)) {
        Shown.Description = TemplateDescriptionOf(Line);
        Shown.Name = TemplateNameOf(Line);
        Inside = true;
      } else if (Inside) {
        break;
      }
    } else if (Inside) {
      Shown.Body.push_back(Line);
    }
  }
  // Drops one trailing blank line, the separator that Save puts between templates.
  if (!Shown.Body.empty() && Shown.Body.back().empty()) Shown.Body.pop_back();
  return Shown;
}

TTemplateEditor::TSaveResult TTemplateEditor::Save(const std::string& Name, const std::string& Description,
                                                   const std::vector<std::string>& Body) {
  std::string BodyText;
  for (size_t I = 0; I < Body.size(); ++I) BodyText += (I ? "\r\n" : "") + Body[I];
  if (Trim(Name).empty() || Trim(Description).empty() || Trim(BodyText).empty()) return tsIgnored;
  // Brackets mark headers, so one inside a body line would make that line read as the start of
  // another template.
  auto Brackets = [](const std::string& S) { return S.find_first_of("[]") != std::string::npos; };
  if (Brackets(Name)) return tsBracketsInName;
  if (Brackets(Description)) return tsBracketsInDescription;
  if (Brackets(BodyText)) return tsBracketsInBody;
  const std::string Header = "[" + Name + " | " + Description + "]";
  if (IndexOfName(Name) < 0) {
    {
      TUpdateScope Update(FList);
      while (FList->GetCount() > 0 && FList->Get(FList->GetCount() - 1).empty()) FList->Delete(FList->GetCount() - 1);
      // Trailing blanks were removed first, so exactly one separates the new template from the
      // previous one, and none is added to an empty list.
      if (FList->GetCount() > 0) FList->Add("");
      FList->Add(Header);
      for (const std::string& L : Body) FList->Add(L);
    }
    Refill();
    return tsAppended;
  }
  const int32_t At = FindTemplateHeader(FList, Name);
  // A name can be indexed yet not found: "[for|loop]" is listed as "for", but the search needs
  // "[for | ".
  if (At < 0) return tsNotFound;
  {
    TUpdateScope Update(FList);
    DeleteTemplateLines(FList, At);
    // Inserting from the old header's index keeps the template's place in the list. The final
    // blank replaces the separator deleted with the old body.
    int32_t I = At;
    FList->Insert(I++, Header);
    for (const std::string& L : Body) FList->Insert(I++, L);
    FList->Insert(I, "");
  }
  // The listed name follows the letter case the template was saved with.
  FNames[size_t(IndexOfName(Name))] = TemplateNameOf(Header);
  return tsRewritten;
}

bool TTemplateEditor::Delete(const std::string& Name) {
  const int32_t Item = IndexOfName(Name);
  if (Item < 0) return false;
  // A header that isn't found gives -1, which DeleteTemplateLines ignores; the name still leaves
  // the index.
  DeleteTemplateLines(FList, FindTemplateHeader(FList, FNames[size_t(Item)]));
  FNames.erase(FNames.begin() + Item);
  return true;
}

// Removes templates through the index, so lines ahead of the first header survive. Popping a name
// on every pass ends the loop even when its header isn't found.
void TTemplateEditor::DeleteAll() {
  TUpdateScope Update(FList);
  while (!FNames.empty()) {
    DeleteTemplateLines(FList, FindTemplateHeader(FList, FNames.back()));
    FNames.pop_back();
  }
}

}  // namespace klv::aids
