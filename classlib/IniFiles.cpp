// Ini files.
#include "classlib/IniFiles.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

// Keeps an ini file in memory as raw lines grouped by section, so comments and blank lines survive
// a load and save. Both file classes load in their constructors; reads and writes then work on
// FSections, and an edit that alters something calls Modified. Sections are found through an index
// of positions that is built on first use, so code that moves or removes sections must call
// SectionsChanged. UpdateFile writes the whole text back.
KLV_CLASS_IMPL(TCustomIniFile)
KLV_CLASS_IMPL(TMemIniFile)
KLV_CLASS_IMPL(TIniFile)

TCustomIniFile::TCustomIniFile(const std::string& AFileName) : FFileName(AFileName) {}

void TCustomIniFile::LoadFile() {
  // A missing file is not an error; the object just starts without sections.
  if (FFileName.empty() || !FileExists(FFileName)) return;
  TStringList Lines;
  try {
    Lines.LoadFromFile(FFileName);
  } catch (const Exception&) {
    return;  // unreadable: starts empty, and the file stays until something is written
  }
  SetText(Lines.GetText());
}

void TCustomIniFile::SetText(const std::string& Text) {
  FPreamble.clear();
  FSections.clear();
  SectionsChanged();
  TStringList Lines;
  Lines.SetText(Text);
  for (int32_t I = 0; I < Lines.GetCount(); ++I) {
    const std::string Line = Lines.Get(I);
    const std::string T = Trim(Line);
    // The length test keeps a lone "[" from counting as a header. "[ Main ]" gives the name Main
    // and "[]" an empty one. A repeated name makes a second section, which lookups by name do not
    // reach.
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']') {
      FSections.push_back(TSection{Trim(T.substr(1, T.size() - 2)), {}});
      SectionsChanged();
      continue;
    }
    // Lines above the first header belong to no section. They are kept for GetText but cannot be
    // read as values.
    if (FSections.empty()) {
      FPreamble.push_back(Line);
      continue;
    }
    TLine L;
    L.Raw = Line;
    const size_t Eq = Line.find('=');
    // An empty Name marks a line that is no value: blank, comment or without '='. The split is at
    // the first '=', so "a=b=c" has the name a and the value b=c.
    if (!T.empty() && T[0] != ';' && T[0] != '#' && Eq != std::string::npos) L.Name = Trim(Line.substr(0, Eq));
    FSections.back().Lines.push_back(std::move(L));
  }
}

std::string TCustomIniFile::GetText() const {
  std::string Out;
  // Lines end in CRLF whatever the source text used, and headers are rebuilt from the trimmed
  // name.
  for (const std::string& L : FPreamble) Out += L + "\r\n";
  for (const TSection& S : FSections) {
    Out += "[" + S.Name + "]\r\n";
    for (const TLine& L : S.Lines) Out += L.Raw + "\r\n";
  }
  return Out;
}

void TCustomIniFile::IndexSection(size_t Position) const {
  std::string Key;
  // A name for which no key can be made is listed apart and has to be compared one by one.
  if (AnsiSameTextKey(FSections[Position].Name, Key))
    FSectionIndex[Key].push_back(Position);
  else
    FUnkeyedSections.push_back(Position);
}

void TCustomIniFile::IndexSections() const {
  if (FIndexValid) return;
  FSectionIndex.clear();
  FUnkeyedSections.clear();
  for (size_t I = 0; I < FSections.size(); ++I) IndexSection(I);
  FIndexValid = true;
}

const TCustomIniFile::TSection* TCustomIniFile::FindSection(const std::string& Name) const {
  std::string Key;
  // Without a key for the wanted name the index cannot help, so all sections are compared in
  // order. The returned pointer refers into FSections and holds only until sections are added or
  // removed.
  if (!AnsiSameTextKey(Name, Key)) {
    for (const TSection& S : FSections)
      if (AnsiSameText(S.Name, Name)) return &S;
    return nullptr;
  }
  IndexSections();
  // The first section of the name in file order, as a search from the top finds it.
  size_t Found = FSections.size();
  // Positions are indexed in ascending order, so the front one is the first in the file.
  if (auto It = FSectionIndex.find(Key); It != FSectionIndex.end() && !It->second.empty()) Found = It->second.front();
  // A section without a key may still match and stand earlier: with an indexed match at 5 and one
  // here at 2, 2 wins.
  for (size_t I : FUnkeyedSections)
    if (I < Found && AnsiSameText(FSections[I].Name, Name)) Found = I;
  return Found < FSections.size() ? &FSections[Found] : nullptr;
}

TCustomIniFile::TSection* TCustomIniFile::FindSection(const std::string& Name) {
  return const_cast<TSection*>(static_cast<const TCustomIniFile*>(this)->FindSection(Name));
}

const TCustomIniFile::TLine* TCustomIniFile::FindLine(const TSection& S, const std::string& Ident) {
  for (const TLine& L : S.Lines)
    if (!L.Name.empty() && AnsiSameText(L.Name, Ident)) return &L;
  return nullptr;
}

std::string TCustomIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                       const std::string& Default) const {
  const TSection* S = FindSection(Section);
  const TLine* L = S ? FindLine(*S, Ident) : nullptr;
  if (!L) return Default;
  // A named line contains '=', so the search succeeds. "a=" yields an empty string, not Default,
  // which is for missing values only.
  return Trim(L->Raw.substr(L->Raw.find('=') + 1));
}

void TCustomIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  TSection* S = FindSection(Section);
  if (!S) {
    FSections.push_back(TSection{Section, {}});
    // A valid index is extended instead of rebuilt. The new position is the highest, so the
    // ascending order holds. An index not yet built will pick the section up later.
    if (FIndexValid) IndexSection(FSections.size() - 1);
    S = &FSections.back();
  }
  const std::string Raw = Ident + "=" + Value;
  if (auto* L = const_cast<TLine*>(FindLine(*S, Ident))) {
    // Writing the same text again is no modification.
    if (L->Raw == Raw) return;
    L->Raw = Raw;
  } else {
    // After the section's last value, before trailing blank lines and comments.
    auto It = S->Lines.end();
    while (It != S->Lines.begin() && (It - 1)->Name.empty()) --It;
    // With the lines a=1, b=2 and a blank, the new value goes between b=2 and the blank.
    S->Lines.insert(It, TLine{Ident, Raw});
  }
  Modified();
}

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const {
  const std::string V = ReadString(Section, Ident, "");
  // StrToIntDef knows hexadecimal by a leading '$', so "0x1F" is passed as "$1F" and gives 31. A
  // missing value arrives as an empty string and ends in Default.
  if (V.size() > 2 && V[0] == '0' && (V[1] == 'x' || V[1] == 'X')) return StrToIntDef("$" + V.substr(2), Default);
  return StrToIntDef(V, Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  // Any number other than 0 is true. Text that is no number, such as "yes", gives the default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TCustomIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
  // Cleared before the lookup, so a missing section leaves the list empty.
  Strings->Clear();
  if (const TSection* S = FindSection(Section))
    for (const TLine& L : S->Lines)
      if (!L.Name.empty()) Strings->Add(L.Name);
}

void TCustomIniFile::ReadSections(TStrings* Strings) const {
  Strings->Clear();
  for (const TSection& S : FSections) Strings->Add(S.Name);
}

void TCustomIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
  Strings->Clear();
  // Rebuilds each entry from the trimmed parts, so "a = 1" is returned as "a=1", with the value as
  // ReadString gives it.
  if (const TSection* S = FindSection(Section))
    for (const TLine& L : S->Lines)
      if (!L.Name.empty()) Strings->Add(L.Name + "=" + Trim(L.Raw.substr(L.Raw.find('=') + 1)));
}

void TCustomIniFile::EraseSection(const std::string& Section) {
  const TSection* S = FindSection(Section);
  if (!S) return;
  // The pointer's distance from the start of the vector is the section's position. If the name
  // occurs twice, only the first section goes.
  FSections.erase(FSections.begin() + (S - FSections.data()));
  SectionsChanged();
  Modified();
}

void TCustomIniFile::EraseSections(const std::function<bool(const std::string& Section)>& Which) {
  // Compacts the kept sections in their order, which shifts positions. If none matched, the method
  // returns before the index is dropped or Modified is called.
  auto It = std::remove_if(FSections.begin(), FSections.end(), [&](const TSection& S) { return Which(S.Name); });
  if (It == FSections.end()) return;
  FSections.erase(It, FSections.end());
  SectionsChanged();
  Modified();
}

void TCustomIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* S = FindSection(Section);
  if (!S) return;
  // Matches lines as FindLine does, but yields the iterator that erase needs.
  auto It = std::find_if(S->Lines.begin(), S->Lines.end(),
                         [&](const TLine& L) { return !L.Name.empty() && AnsiSameText(L.Name, Ident); });
  if (It == S->Lines.end()) return;
  S->Lines.erase(It);
  Modified();
}

bool TCustomIniFile::SectionExists(const std::string& Section) const { return FindSection(Section) != nullptr; }

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  const TSection* S = FindSection(Section);
  return S && FindLine(*S, Ident);
}

void TCustomIniFile::UpdateFile() {
  // Without a file name the contents live in memory only.
  if (FFileName.empty()) return;
  TStringList Lines;
  Lines.SetText(GetText());
  Lines.SaveToFile(FFileName);
}

TMemIniFile::TMemIniFile(const std::string& AFileName) : TCustomIniFile(AFileName) { LoadFile(); }

TIniFile::TIniFile(const std::string& AFileName) : TCustomIniFile(AFileName) { LoadFile(); }
