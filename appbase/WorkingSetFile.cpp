// The working-set file format (see WorkingSetFile.h).
#include "appbase/WorkingSetFile.h"

#include <iterator>
#include <limits>

namespace {

// The cast matters where char is signed: a Windows-1251 letter such as 0xC0 would otherwise be
// negative and count as blank.
bool IsBlank(char C) { return uint8_t(C) <= ' '; }

// The result is a view into the caller's text, which must stay alive while it is used.
std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// A decimal number, blanks around it allowed; anything else, a negative value or one past
// the 32-bit range gives 0.
int32_t FieldNumber(std::string_view Field) {
  Field = Trimmed(Field);
  if (!Field.empty() && Field.front() == '+') Field.remove_prefix(1);
  if (Field.empty()) return 0;
  int64_t V = 0;
  for (char C : Field) {
    if (C < '0' || C > '9') return 0;
    V = V * 10 + (C - '0');
    // Checked after each digit, so V stays far inside 64 bits however long the field is.
    // 2147483647 passes and 2147483648 gives 0.
    if (V > std::numeric_limits<int32_t>::max()) return 0;
  }
  return int32_t(V);
}

// A decimal number as a selection field holds it (a sign allowed, blanks around).
bool IsNumberField(std::string_view Field) {
  // Tests the form and not the range: -3 and 99999999999 pass here, though FieldNumber turns both
  // into 0. ParseWorkingSetLine therefore does not take such a field for an encoding.
  Field = Trimmed(Field);
  if (!Field.empty() && (Field.front() == '+' || Field.front() == '-')) Field.remove_prefix(1);
  if (Field.empty()) return false;
  for (char C : Field)
    if (C < '0' || C > '9') return false;
  return true;
}

using klv::platform::TTextFileEncoding;

// The words of the encoding field, by the encoding's number.
constexpr std::string_view kEncodingWords[] = {"bytes", "utf8", "utf8bom"};

// The last field of the active document's line.
constexpr std::string_view kActiveWord = "active";

// A word's position is its encoding's number, so kEncodingWords must keep the order of the
// enumeration. Case counts: "UTF8" is not found.
std::optional<TTextFileEncoding> EncodingOfWord(std::string_view Word) {
  for (size_t I = 0; I < std::size(kEncodingWords); ++I)
    if (Trimmed(Word) == kEncodingWords[I]) return TTextFileEncoding(I);
  return std::nullopt;
}

}  // namespace

// Takes fields off the right end of Line, so bars inside the path survive. From
// a|b.txt|5|2|utf8|active it removes active and utf8, then reads length 2, start 5 and the path
// a|b.txt. A blank line returns false with Entry untouched.
bool ParseWorkingSetLine(std::string_view Line, TWorkingSetEntry& Entry) {
  if (Trimmed(Line).empty()) return false;
  Entry = TWorkingSetEntry{};
  if (const size_t Bar = Line.rfind('|');
      Bar != std::string_view::npos && Trimmed(Line.substr(Bar + 1)) == kActiveWord) {
    Entry.Active = true;
    Line = Line.substr(0, Bar);
  }
  if (const size_t Bar = Line.rfind('|'); Bar != std::string_view::npos) {
    const std::string_view Last = Line.substr(Bar + 1);
    // The assignment is also the test: an unknown word leaves Encoding empty and goes on to the
    // next check.
    if ((Entry.Encoding = EncodingOfWord(Last))) {
      Line = Line.substr(0, Bar);
    } else if (!Trimmed(Last).empty() && !IsNumberField(Last)) {
      // "path|start|length|<something else>": an encoding of a later version, or damage.
      const size_t Length = Bar == 0 ? std::string_view::npos : Line.rfind('|', Bar - 1);
      const size_t Start =
          Length == 0 || Length == std::string_view::npos ? std::string_view::npos : Line.rfind('|', Length - 1);
      // In a.txt|5|2|koi8 the bars at 5, 7 and 9 frame the numbers 5 and 2, so koi8 goes to
      // BadEncoding and a.txt|5|2 is parsed below.
      if (Start != std::string_view::npos && IsNumberField(Line.substr(Length + 1, Bar - Length - 1)) &&
          IsNumberField(Line.substr(Start + 1, Length - Start - 1))) {
        Entry.BadEncoding = std::string(Trimmed(Last));
        Line = Line.substr(0, Bar);
      }
    }
  }
  const size_t Last = Line.rfind('|');
  if (Last == std::string_view::npos) {
    Entry.Path = std::string(Trimmed(Line));
    return true;
  }
  // With the bar at 0, Last - 1 would wrap round to the largest size_t and the search would find
  // the same bar again.
  const size_t Before = Last == 0 ? std::string_view::npos : Line.rfind('|', Last - 1);
  if (Before == std::string_view::npos) {  // "path|start" only
    Entry.Path = std::string(Trimmed(Line.substr(0, Last)));
    Entry.SelStart = FieldNumber(Line.substr(Last + 1));
    return true;
  }
  Entry.Path = std::string(Trimmed(Line.substr(0, Before)));
  Entry.SelStart = FieldNumber(Line.substr(Before + 1, Last - Before - 1));
  Entry.SelLength = FieldNumber(Line.substr(Last + 1));
  return true;
}

std::vector<TWorkingSetEntry> ParseWorkingSet(std::string_view Text) {
  std::vector<TWorkingSetEntry> Out;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    TWorkingSetEntry E;
    if (ParseWorkingSetLine(Text.substr(Start, End - Start), E)) Out.push_back(std::move(E));
    if (End == Text.size()) break;
    // CR LF is skipped as one break: after a|1|2 with CR LF, End is 5 and the next Start is 7.
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
  }
  return Out;
}

std::string FormatWorkingSet(const std::vector<TWorkingSetEntry>& Entries) {
  std::string Out;
  for (const TWorkingSetEntry& E : Entries) {
    // A set without a mark brings its first document to the front: only another is marked.
    const bool Marked = E.Active && &E != &Entries.front();
    Out += E.Path + "|" + std::to_string(E.SelStart) + "|" + std::to_string(E.SelLength);
    // An encoding that has no word is left out, and the line then reads back with its encoding
    // unknown.
    if (E.Encoding && size_t(*E.Encoding) < std::size(kEncodingWords))
      Out += "|" + std::string(kEncodingWords[size_t(*E.Encoding)]);
    if (Marked) Out += "|" + std::string(kActiveWord);
    Out += "\r\n";
  }
  return Out;
}

// Counterpart of FormatWorkingSet: an active first entry is written and read back without a mark,
// and the fallback to 0 still picks it. An empty set also gives 0, so the caller must check for
// that before indexing.
size_t ActiveWorkingSetEntry(const std::vector<TWorkingSetEntry>& Entries) {
  for (size_t I = 0; I < Entries.size(); ++I)
    if (Entries[I].Active) return I;
  return 0;
}

// Judges single bytes of Windows-1251 text. Dots and slashes are refused, so a name cannot point
// into another folder.
bool IsValidSetName(const std::string& Name) {
  if (Trimmed(Name).empty()) return false;
  for (char Ch : Name) {
    const uint8_t C = uint8_t(Ch);
    const bool Latin = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    const bool Cyrillic = C >= 0xC0 || C == 0xA8 || C == 0xB8;  // А..я, Ё, ё in Windows-1251
    const bool Digit = C >= '0' && C <= '9';
    if (!Latin && !Cyrillic && !Digit && C != ' ' && C != '!' && C != '-' && C != '_') return false;
  }
  return true;
}
