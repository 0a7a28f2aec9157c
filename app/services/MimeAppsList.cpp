/*
 * Edits INI-like key files line by line and works out which MIME type a file extension has. A key
 * file is cut into lines that hold their raw text beside the parsed group, key and value; lookups
 * use the parsed part, Text joins the raw part, so an edit has to change both and lines it does
 * not touch keep their bytes. Values pass through the key file as they stand: splitting, joining
 * and escaping are separate steps for the caller. The MIME half parses glob lists first, then
 * searches several of them together, where a later list can cancel what earlier ones said.
 */
#include "app/services/MimeAppsList.h"

#include <algorithm>

#include "platform/CodePages.h"

namespace klv::app {

namespace {

// A carriage return is not a blank here, so the parser takes it off before anything is trimmed.
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Bytes outside A to Z, UTF-8 sequences among them, stay as they are, whatever the locale.
std::string LowerAscii(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Key files.

TKeyFile::TKeyFile(std::string_view Text) {
  std::string Group;
  bool InGroup = false;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    const size_t End = Text.find('\n', Pos);
    // The line ending stays in Raw, so joining all Raw texts gives the input back: "a=1\nb"
    // becomes "a=1\n" and "b". A final line ending starts no further line.
    const size_t Next = End == std::string_view::npos ? Text.size() : End + 1;
    TLine L;
    L.Raw = std::string(Text.substr(Pos, Next - Pos));
    Pos = Next;
    // Content, Body and Key are views into L.Raw, so L may be moved into FLines only after their
    // last use.
    std::string_view Content = L.Raw;
    if (!Content.empty() && Content.back() == '\n') Content.remove_suffix(1);
    if (!Content.empty() && Content.back() == '\r') Content.remove_suffix(1);
    const int Number = static_cast<int>(FLines.size()) + 1;
    // Only the first damage is kept, with its line number counted from 1. Parsing goes on, so the
    // damaged line still gets its place in FLines and its bytes survive.
    auto Damage = [&](const char* Reason) {
      if (FDamagedLine) return;
      FDamagedLine = Number;
      FDamageReason = Reason;
    };
    if (Content.find('\0') != std::string_view::npos)
      Damage("holds a NUL byte");
    else if (!klv::platform::IsWellFormedUtf8(Content))
      Damage("is not UTF-8");
    // The blanks are counted, not just skipped, because the value's start is later computed as a
    // position in Content.
    size_t Lead = 0;
    while (Lead < Content.size() && IsBlank(Content[Lead])) ++Lead;
    const std::string_view Body = Content.substr(Lead);
    // Blank lines and comments belong to the group above them, which RemoveGroupIfEmpty relies on.
    if (Body.empty() || Body[0] == '#') {
      L.Group = Group;
    } else if (Body[0] == '[') {
      const size_t Close = Body.find(']');
      // Refused are "[a", "[a] b", "[]" and "[a[b]"; blanks after the bracket are allowed. A
      // refused heading opens no group, so the keys below it count to the group before.
      if (Close == std::string_view::npos || !TrimBlanks(Body.substr(Close + 1)).empty() || Close == 1 ||
          Body.substr(1, Close - 1).find('[') != std::string_view::npos) {
        Damage("is a group heading without its closing bracket or with text after it");
        L.Group = Group;
      } else {
        Group = std::string(Body.substr(1, Close - 1));
        InGroup = true;
        L.Kind = lkGroup;
        L.Group = Group;
      }
    } else {
      // The first "=" divides, so a value may hold more of them: "Exec = a=b" gives the key "Exec"
      // and the value "a=b".
      const size_t Eq = Body.find('=');
      const std::string_view Key = Eq == std::string_view::npos ? std::string_view{} : TrimBlanks(Body.substr(0, Eq));
      if (Eq == std::string_view::npos)
        Damage("is neither a group, a key nor a comment");
      else if (Key.empty())
        Damage("has no key before \"=\"");
      else if (!InGroup)
        Damage("is a key before the first group");
      L.Group = Group;
      if (Eq != std::string_view::npos && !Key.empty() && InGroup) {
        L.Kind = lkKey;
        L.Key = std::string(Key);
        // Blanks after "=" are skipped but those at the end stay in the value. Set depends on
        // this: the value must be exactly what stands before the line ending.
        size_t V = Lead + Eq + 1;
        while (V < Content.size() && IsBlank(Content[V])) ++V;
        L.Value = std::string(Content.substr(V));
      }
    }
    FLines.push_back(std::move(L));
  }
}

std::string TKeyFile::Text() const {
  std::string R;
  for (const TLine& L : FLines) R += L.Raw;
  return R;
}

bool TKeyFile::HasGroup(std::string_view Group) const {
  return std::any_of(FLines.begin(), FLines.end(),
                     [&](const TLine& L) { return L.Kind == lkGroup && L.Group == Group; });
}

// Searches from the end, so of duplicate keys the last one counts, also when the group's heading
// occurs more than once. Get and Set share this search and so agree on the line.
int TKeyFile::FindKey(std::string_view Group, std::string_view Key) const {
  for (int I = static_cast<int>(FLines.size()) - 1; I >= 0; --I) {
    const TLine& L = FLines[static_cast<size_t>(I)];
    if (L.Kind == lkKey && L.Group == Group && L.Key == Key) return I;
  }
  return -1;
}

// Value is left untouched when the key is not found.
bool TKeyFile::Get(std::string_view Group, std::string_view Key, std::string& Value) const {
  const int I = FindKey(Group, Key);
  if (I < 0) return false;
  Value = FLines[static_cast<size_t>(I)].Value;
  return true;
}

void TKeyFile::Insert(size_t At, TLine Line) {
  // The line before may be the file's last one without its line ending.
  if (At > 0) {
    std::string& Before = FLines[At - 1].Raw;
    if (!Before.empty() && Before.back() != '\n') Before += '\n';
  }
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At), std::move(Line));
}

// Value is written as it stands: text with line breaks must have gone through EscapeValue, or it
// would read back as several lines.
void TKeyFile::Set(std::string_view Group, std::string_view Key, std::string_view Value) {
  const int I = FindKey(Group, Key);
  if (I >= 0) {
    TLine& L = FLines[static_cast<size_t>(I)];
    // Keep the key's spelling, the blanks around "=" and the line ending.
    const std::string_view Raw = L.Raw;
    const std::string Ending(Raw.ends_with("\r\n") ? "\r\n"
                             : Raw.ends_with('\n') ? "\n"
                             : Raw.ends_with('\r') ? "\r"
                                                   : "");
    // Counted from the end: "A = x\r\n" has 7 characters, less 2 for the ending and 1 for the
    // value gives 4, so "A = " is kept.
    const size_t ValueStart = L.Raw.size() - Ending.size() - L.Value.size();
    L.Raw = L.Raw.substr(0, ValueStart) + std::string(Value) + Ending;
    L.Value = std::string(Value);
    return;
  }
  TLine New;
  New.Kind = lkKey;
  New.Group = std::string(Group);
  New.Key = std::string(Key);
  New.Value = std::string(Value);
  New.Raw = New.Key + "=" + New.Value + "\n";
  // After the last key of the group's last heading, or right under the heading.
  int At = -1;
  // Comments and blank lines do not move At, so with "[A]", "a=1", a blank line and "[B]" it ends
  // at 2 and the new key goes above the blank line.
  for (size_t J = 0; J < FLines.size(); ++J) {
    const TLine& L = FLines[J];
    if (L.Group != Group || L.Kind == lkOther) continue;
    if (L.Kind == lkGroup || L.Kind == lkKey) At = static_cast<int>(J) + 1;
  }
  if (At >= 0) {
    Insert(static_cast<size_t>(At), std::move(New));
    return;
  }
  TLine Heading;
  Heading.Kind = lkGroup;
  Heading.Group = std::string(Group);
  Heading.Raw = "[" + Heading.Group + "]\n";
  if (!FLines.empty()) {
    std::string& Last = FLines.back().Raw;
    // A parsed or added line is at least one character long, so back() has something to read.
    if (Last.back() != '\n') Last += '\n';
    // One blank line sets the new group apart, unless the file already ends in one. Last refers
    // into FLines and must not be used after the push_back.
    if (Last != "\n" && Last != "\r\n") {
      TLine Gap;
      Gap.Group = FLines.back().Group;
      Gap.Raw = "\n";
      FLines.push_back(std::move(Gap));
    }
  }
  FLines.push_back(std::move(Heading));
  FLines.push_back(std::move(New));
}

// Every duplicate goes; otherwise an earlier one would come into force once the last was gone.
bool TKeyFile::Remove(std::string_view Group, std::string_view Key) {
  const auto Old = FLines.size();
  FLines.erase(std::remove_if(FLines.begin(), FLines.end(),
                              [&](const TLine& L) { return L.Kind == lkKey && L.Group == Group && L.Key == Key; }),
               FLines.end());
  return FLines.size() != Old;
}

bool TKeyFile::RemoveGroupIfEmpty(std::string_view Group) {
  bool Found = false;
  for (const TLine& L : FLines) {
    if (L.Group != Group) continue;
    if (L.Kind == lkGroup) {
      Found = true;
      continue;
    }
    // A key, a comment or a damaged line keeps the whole group; only blank lines may go with the
    // heading.
    if (L.Kind == lkKey || L.Raw.find_first_not_of(" \t\r\n") != std::string::npos) return false;
  }
  if (!Found) return false;
  // Must be found out before the erase, which changes what the last line is. With the loop below,
  // a group that Set appended after "a=1\n" goes again together with its blank line.
  const bool Last = !FLines.empty() && FLines.back().Group == Group;
  FLines.erase(std::remove_if(FLines.begin(), FLines.end(), [&](const TLine& L) { return L.Group == Group; }),
               FLines.end());
  // The blank lines that set the last group apart from the one before go with it.
  while (Last && !FLines.empty() && FLines.back().Kind == lkOther &&
         FLines.back().Raw.find_first_not_of(" \t\r\n") == std::string::npos)
    FLines.pop_back();
  return true;
}

// ---------------------------------------------------------------------------------------
// Values.

std::vector<std::string> SplitListValue(std::string_view Value) {
  std::vector<std::string> Items;
  std::string Item;
  for (size_t I = 0; I < Value.size(); ++I) {
    const char C = Value[I];
    if (C == '\\') {
      // An escape is kept as it stands, whatever it escapes (";" or "\\" among them); a
      // backslash ending the value escapes nothing and is dropped, so no item ends in one
      // and the list is written back as it reads.
      if (I + 1 < Value.size()) Item += Value.substr(I, 2);
      // Steps over the escaped character, so an escaped ";" does not end the item.
      ++I;
    } else if (C == ';') {
      if (!Item.empty()) Items.push_back(Item);
      Item.clear();
    } else {
      Item += C;
    }
  }
  if (!Item.empty()) Items.push_back(Item);
  return Items;
}

// Each item gets a closing ";", the last one too. Items must still carry their escapes, as
// SplitListValue leaves them, or a ";" inside one would divide it.
std::string JoinListValue(const std::vector<std::string>& Items) {
  std::string R;
  for (const std::string& I : Items) R += I + ";";
  return R;
}

// A ";" is not escaped, so this serves single string values, not list items. Only a blank in first
// place needs "\s", since the parser keeps those at the end.
std::string EscapeValue(std::string_view Text) {
  std::string R;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    switch (C) {
      case '\\': R += "\\\\"; break;
      case '\n': R += "\\n"; break;
      case '\t': R += "\\t"; break;
      case '\r': R += "\\r"; break;
      case ' ': R += I == 0 ? "\\s" : " "; break;  // a leading blank would be trimmed away
      default: R += C;
    }
  }
  return R;
}

std::string UnescapeValue(std::string_view Value) {
  std::string R;
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] != '\\' || I + 1 == Value.size()) {
      R += Value[I];
      continue;
    }
    // Both characters are consumed in one pass, so an escaped backslash followed by "n" gives a
    // backslash and an "n", not a line break.
    switch (Value[++I]) {
      case 's': R += ' '; break;
      case 'n': R += '\n'; break;
      case 't': R += '\t'; break;
      case 'r': R += '\r'; break;
      case '\\': R += '\\'; break;
      default:  // not an escape of a string value (a list's "\;"): left as it is
        R += '\\';
        R += Value[I];
    }
  }
  return R;
}

// Does only the quoting of the command line, where "%" is doubled because a single one starts a
// field code. In a key file EscapeValue has to follow: "$" becomes "\$" here and "\\$" in the
// file.
std::string QuoteExecArgument(std::string_view Argument) {
  std::string R = "\"";
  for (char C : Argument) {
    if (C == '"' || C == '`' || C == '$' || C == '\\') R += '\\';
    if (C == '%') R += '%';
    R += C;
  }
  return R + "\"";
}

// ---------------------------------------------------------------------------------------
// The MIME database.

std::vector<TMimeGlob> ParseGlobs2(std::string_view Text) {
  std::vector<TMimeGlob> Globs;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.empty() || Line[0] == '#') continue;
    std::vector<std::string_view> Fields;
    for (size_t F = 0;;) {
      const size_t Colon = Line.find(':', F);
      Fields.push_back(Line.substr(F, Colon == std::string_view::npos ? std::string_view::npos : Colon - F));
      // Has to leave before F is advanced: npos + 1 is 0 and would start the line over without
      // end.
      if (Colon == std::string_view::npos) break;
      F = Colon + 1;
    }
    // Lines that do not fit are skipped without a report. At most three digits means a weight of
    // 999 at most, which std::stoi can hold.
    if (Fields.size() < 3 || Fields[0].empty() || Fields[0].size() > 3 || Fields[1].empty() || Fields[2].empty())
      continue;
    if (!std::all_of(Fields[0].begin(), Fields[0].end(), [](char C) { return C >= '0' && C <= '9'; })) continue;
    TMimeGlob G;
    G.Weight = std::stoi(std::string(Fields[0]));
    G.MimeType = std::string(Fields[1]);
    G.Pattern = std::string(Fields[2]);
    if (Fields.size() > 3) {
      std::string_view Flags = Fields[3];
      while (!Flags.empty()) {
        const size_t Comma = Flags.find(',');
        if (Flags.substr(0, Comma) == "cs") G.CaseSensitive = true;
        if (Comma == std::string_view::npos) break;
        Flags.remove_prefix(Comma + 1);
      }
    }
    Globs.push_back(std::move(G));
  }
  return Globs;
}

// Files come in rising precedence. Only patterns of the form "*." plus the extension are compared,
// as text and not as wildcards, so "*.tar.gz" is found for "tar.gz" but not for "gz".
std::string MimeTypeForExtension(const std::vector<std::vector<TMimeGlob>>& Files, std::string_view Ext) {
  if (Ext.empty()) return {};
  const std::string Wanted = "*." + std::string(Ext), WantedLower = LowerAscii(Wanted);
  std::vector<const TMimeGlob*> Found;
  for (const auto& File : Files) {
    // A pass of its own before this file's globs are added: the marker drops what earlier files
    // gave for the type, never the globs of its own file, wherever it stands in it.
    for (const TMimeGlob& G : File) {
      if (G.Pattern != "__NOGLOBS__") continue;
      Found.erase(
          std::remove_if(Found.begin(), Found.end(), [&](const TMimeGlob* F) { return F->MimeType == G.MimeType; }),
          Found.end());
    }
    for (const TMimeGlob& G : File)
      if (G.CaseSensitive ? G.Pattern == Wanted : LowerAscii(G.Pattern) == WantedLower) Found.push_back(&G);
  }
  const TMimeGlob* Best = nullptr;
  auto IsText = [](const TMimeGlob* G) { return G->MimeType.rfind("text/", 0) == 0; };
  // The highest weight wins; at equal weight a "text/" type beats another, and otherwise the first
  // found stays. With 50 for "application/x-a" and 50 for "text/x-b" the text type is taken; 60
  // for the former would reverse that.
  for (const TMimeGlob* G : Found)
    if (!Best || G->Weight > Best->Weight || (G->Weight == Best->Weight && IsText(G) && !IsText(Best))) Best = G;
  return Best ? Best->MimeType : std::string();
}

std::string MimePackageXml(std::string_view MimeType, std::string_view Comment, std::string_view Ext) {
  // Works character by character, so the "&" of an entity just written is not escaped again.
  auto Xml = [](std::string_view S) {
    std::string R;
    for (char C : S) {
      switch (C) {
        case '&': R += "&amp;"; break;
        case '<': R += "&lt;"; break;
        case '>': R += "&gt;"; break;
        case '"': R += "&quot;"; break;
        default: R += C;
      }
    }
    return R;
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" +
         Xml(MimeType) +
         "\">\n"
         "    <comment>" +
         Xml(Comment) +
         "</comment>\n"
         "    <glob pattern=\"*." +
         Xml(Ext) +
         "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

}  // namespace klv::app
