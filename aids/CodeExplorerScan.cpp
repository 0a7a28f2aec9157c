#include "aids/CodeExplorerScan.h"

#include "aids/CodeExplorerQuiet.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <malloc.h>

#include "aids/CodeExplorerTree.h"
#include "aids/FindInFiles.h"
#include "appbase/uFuncs.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "classlib/TextHash.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/win32_kernel.h"

namespace klv::aids {
namespace {

// clang-format off
// Scan words after "$", each searched as a whole word.
const char* const kWordPasses[] = {"var", "function", "sub", "class", "href", "src",
                                   "action", "background", "include", "require"};
const char* const kLinkWords[] = {"href", "src", "action", "background", "include", "require"};
// The words that, standing before a class's "{", mean the brace is not the class's own.
const char* const kScanWords[] = {"$", "var", "function", "sub", "class", "href", "src",
                                  "action", "background", "include", "require"};
// clang-format on

bool IsLatin(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsIdentChar(unsigned char C) { return IsLatin(C) || IsDigit(C) || C == '_'; }
bool IsWordChar(unsigned char C) {
  return IsLatin(C) || IsDigit(C) || C == '!' || C == '-' || C == '.' || C == '/' || C == ':' || C == '@' ||
         C == '\\' || C == '_';
}
bool IsLinkChar(unsigned char C) { return IsWordChar(C); }
bool IsBlank(unsigned char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

unsigned char Lower(unsigned char C) { return (C >= 'A' && C <= 'Z') ? C + 32 : C; }
bool SameAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != Lower(B[I])) return false;
  return true;
}

// Where ExtractLinkTarget's walk over Text ends (one past the character that ends it), so
// that only that head is handed over instead of the whole rest of the document. Trimming
// does not change the outcome: a trailing blank ends the walk as the end of text does.
size_t LinkScanEnd(std::string_view Text) {
  bool Started = false, Inside = false;
  size_t I = 0;
  while (I < Text.size() && static_cast<unsigned char>(Text[I]) <= ' ') ++I;
  for (; I < Text.size(); ++I) {
    unsigned char C = Text[I];
    if (IsLinkChar(C)) {
      if (C == '\\' && I + 1 < Text.size() && (Text[I + 1] == '"' || Text[I + 1] == '\'')) continue;
      if (!Started) return I + 1;
      Inside = true;
    } else {
      if (C == '"' || C == '\'' || C == '=') Started = true;
      if (Inside) return I + 1;
      if (C == '"' || C == '\'') Inside = true;
    }
  }
  return Text.size();
}

std::string CollapseBlanks(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (char C : S) {
    if (C == ' ' && !R.empty() && R.back() == ' ') continue;
    R += C;
  }
  return R;
}

bool SignatureHeadChar(unsigned char C) {
  return C == '\t' || C == '\r' || C == '\n' || C == ' ' || C == '!' || C == '-' || IsDigit(C) || IsLatin(C) ||
         C == '_' || C >= 0xC0 || C == 0xA8 || C == 0xB8;
}

static_assert(sizeof(TCompactText) == 12 && sizeof(TCodeExplRec) <= 56, "a big document has millions of findings");
static_assert(sizeof(TCodeExplEntry) <= 29, "a document of distinct names has millions of entries");

// A distinct entry's hash, from its fields (the class's and the file's hashed already):
// equal entries hash equal. Four bytes: a change of one goes unseen only once in four
// billion.
uint32_t FieldsHash(const TExplCategory& Category, std::string_view Name, std::string_view Additional,
                    bool AdditionalIsOffset, bool AdditionalIsRelative, uint64_t ClassHash, uint64_t FileHash) {
  uint64_t H = 1469598103934665603ull;
  const auto Mix = [&](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
  const std::hash<std::string_view> S;
  Mix(S(Category.str()));
  Mix(S(Name));
  Mix(AdditionalIsOffset ? 1 : S(Additional) + (AdditionalIsRelative ? 2 : 0));
  Mix(ClassHash);
  Mix(FileHash);
  return uint32_t(H ^ (H >> 32));
}

// A class's body bounds "start|end" as held from Offset on, and back.
std::string RelativeBounds(int64_t Start, int64_t End, int64_t Offset) {
  return std::to_string(Start - Offset) + "|" + std::to_string(End - Offset);
}

std::string AbsoluteBounds(std::string_view Relative, uint32_t Offset) {
  const size_t Bar = Relative.find('|');
  if (Bar == std::string_view::npos) return std::string(Relative);
  int64_t Start = 0, End = 0;
  std::from_chars(Relative.data(), Relative.data() + Bar, Start);
  std::from_chars(Relative.data() + Bar + 1, Relative.data() + Relative.size(), End);
  return std::to_string(Start + Offset) + "|" + std::to_string(End + Offset);
}

// The additional text of an entry as a finding at Offset reads it.
std::string AdditionalAt(const TCodeExplEntry& E, uint32_t Offset) {
  if (E.AdditionalIsOffset) return std::to_string(Offset);
  if (E.AdditionalIsRelative) return AbsoluteBounds(E.Additional.view(), Offset);
  return E.Additional.str();
}

// The hash of Text, kept with the text it was taken of while that is the one asked for.
uint64_t SharedHash(const TSharedText& Text, TSharedText& Hashed, uint64_t& Hash) {
  if (Text.Identity() != Hashed.Identity()) {
    Hashed = Text;
    Hash = Text.empty() ? 0 : std::hash<std::string_view>()(Text.str());
  }
  return Hash;
}

}  // namespace

}  // namespace klv::aids

namespace {

// The captions entries were found under, in the order first met; each stays for the
// program's life (there are a handful). Read without a lock: a slot is filled before the
// index that names it is handed out.
constexpr size_t kMaxCategories = 256;
std::atomic<const std::string*> gCategories[kMaxCategories];
std::atomic<uint16_t> gCategoryCount{1};
std::mutex gCategoryLock;

}  // namespace

uint8_t TExplCategory::IndexOf(std::string_view Caption) {
  if (Caption.empty()) return 0;
  const uint16_t Count = gCategoryCount.load(std::memory_order_acquire);
  for (uint16_t I = 1; I < Count; ++I)
    if (*gCategories[I].load(std::memory_order_acquire) == Caption) return uint8_t(I);
  const std::lock_guard<std::mutex> Lock(gCategoryLock);
  const uint16_t Now = gCategoryCount.load(std::memory_order_acquire);
  for (uint16_t I = Count; I < Now; ++I)
    if (*gCategories[I].load(std::memory_order_acquire) == Caption) return uint8_t(I);
  if (Now >= kMaxCategories) throw std::length_error("too many code explorer categories");
  gCategories[Now].store(new std::string(Caption), std::memory_order_release);
  gCategoryCount.store(uint16_t(Now + 1), std::memory_order_release);
  return uint8_t(Now);
}

const std::string& TExplCategory::CaptionAt(uint8_t Index) {
  static const std::string None;
  return Index == 0 ? None : *gCategories[Index].load(std::memory_order_acquire);
}

TCodeExplRec TCodeExplFindings::operator[](size_t I) const {
  TCodeExplRec R;
  if (!FPlaces) {
    const TCodeExplRec& S = FRecords[I];
    R.Category = S.Category;
    R.Name = S.Name.Lent();
    R.Additional = S.Additional.Lent();
    R.ClassName = S.ClassName;
    R.FileName = S.FileName;
    R.Line = S.Line;
    R.Column = S.Column;
    R.Moves = S.Moves;
    return R;
  }
  const TCodeExplPlace& P = FPlaces[I];
  const TCodeExplEntry& E = FEntries[P.Entry];
  R.Category = E.Category;
  R.Name = E.Name.Lent();
  // A text of its own borrowed; one the finding's offset gives, made.
  if (E.AdditionalIsOffset || E.AdditionalIsRelative)
    R.Additional = klv::aids::AdditionalAt(E, P.Offset);
  else
    R.Additional = E.Additional.Lent();
  R.Moves = E.AdditionalIsOffset ? 1 : E.AdditionalIsRelative ? 2 : 0;
  R.ClassName = FScopes[E.Scope].ClassName();
  R.FileName = FScopes[E.Scope].FileName();
  PlaceOf(I, R.Line, R.Column);
  return R;
}

TCodeExplFindings::TMoved TCodeExplFindings::MovedOf(size_t I) const {
  if (!FPlaces || !FShift.Moves() || I >= FForeignFrom) return TMoved::No;
  int32_t Line = 0, Column = 0;
  PlaceOf(I, Line, Column);
  if (Line >= FShift.FromLine) return TMoved::Yes;
  return FShift.Lines > 0 && Line >= FShift.FromLine - FShift.Lines ? TMoved::Over : TMoved::No;
}

TCodeExplRec TCodeExplFindings::Was(size_t I) const {
  TCodeExplRec R = (*this)[I];
  if (Moved(I)) MoveBack(I, R);
  return R;
}

void TCodeExplFindings::MoveBack(size_t I, TCodeExplRec& R) const {
  R.Line -= FShift.Lines;
  const TCodeExplPlace& P = FPlaces[I];
  const TCodeExplEntry& E = FEntries[P.Entry];
  if (E.AdditionalIsOffset || E.AdditionalIsRelative)
    R.Additional = klv::aids::AdditionalAt(E, uint32_t(int64_t(P.Offset) - FShift.Bytes));
}

std::vector<TCodeExplRec> TCodeExplFindings::Copy() const {
  std::vector<TCodeExplRec> Out;
  Out.reserve(FSize);
  for (size_t I = 0; I < FSize; ++I) {
    Out.push_back((*this)[I]);
    Out.back().Name.Own();
    Out.back().Additional.Own();
  }
  return Out;
}

namespace klv::aids {

// clang-format off
const std::string& CatVariables() { static const std::string S = Cp1251("Переменные"); return S; }
const std::string& CatFunctions() { static const std::string S = Cp1251("Функции"); return S; }
const std::string& CatClasses() { static const std::string S = Cp1251("Классы"); return S; }
const std::string& CatFiles() { static const std::string S = Cp1251("Файлы"); return S; }
const std::string& CatAddresses() { static const std::string S = Cp1251("Адреса"); return S; }
// clang-format on

std::string ExtractIdentifier(std::string_view Text, bool AtOnce) {
  size_t I = 0;
  if (AtOnce) {
    if (Text.empty() || !(IsLatin(Text[0]) || Text[0] == '_')) return {};
  } else {
    while (I < Text.size() && IsBlank(Text[I])) ++I;
  }
  size_t Start = I;
  while (I < Text.size() && IsIdentChar(Text[I])) ++I;
  if (I == Start || IsDigit(Text[Start])) return {};
  return std::string(Text.substr(Start, I - Start));
}

bool ContainsWord(std::string_view Word, std::string_view Text) {
  if (Word.empty()) return false;
  auto Fits = [&](std::string_view Hay, size_t Pos) {
    bool Before = Pos == 0 || !IsWordChar(Hay[Pos - 1]);
    size_t End = Pos + Word.size();
    bool After = End >= Hay.size() || !IsWordChar(Hay[End]);
    return Before && After;
  };
  // The first occurrence of each line.
  size_t LineStart = 0;
  while (LineStart <= Text.size()) {
    size_t LineEnd = Text.find_first_of("\r\n", LineStart);
    if (LineEnd == std::string_view::npos) LineEnd = Text.size();
    std::string_view Line = Text.substr(LineStart, LineEnd - LineStart);
    size_t Pos = Line.find(Word);
    if (Pos != std::string_view::npos && Fits(Line, Pos)) return true;
    if (LineEnd >= Text.size()) break;
    LineStart = LineEnd + ((Text[LineEnd] == '\r' && LineEnd + 1 < Text.size() && Text[LineEnd + 1] == '\n') ? 2 : 1);
  }
  // Once more on what follows the first occurrence in the whole text.
  size_t First = Text.find(Word);
  if (First == std::string_view::npos) return false;
  std::string_view Rest = Text.substr(First + Word.size());
  size_t Pos = Rest.find(Word);
  return Pos != std::string_view::npos && Fits(Rest, Pos);
}

namespace {

// Calls Brace(I, Opens) for each "{" (Opens true) and "}" in Text from From to To, in order:
// eight bytes at a time, since braces are a few bytes in a hundred of a script and a scan
// walks the whole text for them.
template <class TBrace>
void ForEachBrace(std::string_view Text, size_t From, size_t To, TBrace&& Brace) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const auto HasByte = [](uint64_t W, uint64_t Of) {
    const uint64_t X = W ^ (Of * kOnes);
    return (X - kOnes) & ~X & kHigh;
  };
  size_t I = From;
  for (; I + 8 <= To; I += 8) {
    uint64_t W;
    std::memcpy(&W, Text.data() + I, 8);
    if (!(HasByte(W, '{') | HasByte(W, '}'))) continue;
    for (size_t J = I; J < I + 8; ++J)
      if (Text[J] == '{' || Text[J] == '}') Brace(J, Text[J] == '{');
  }
  for (; I < To; ++I)
    if (Text[I] == '{' || Text[I] == '}') Brace(I, Text[I] == '{');
}

// Whether the text between a class's name and its "{" leaves it a body: a scan word there
// (a "$", a "function") tells the brace opens something else.
bool HeadAllowsBody(std::string_view Head) {
  const std::string Lowered = AnsiLowerCase(std::string(Head));
  for (const char* W : kScanWords)
    if (ContainsWord(W, Lowered)) return false;
  return true;
}

}  // namespace

bool ExtractClassBody(std::string_view Text, std::string& Body, size_t& Q) {
  Body.clear();
  Q = 0;
  size_t Open = Text.find('{');
  if (Open == std::string_view::npos || Text.find('}') == std::string_view::npos) return false;
  if (!HeadAllowsBody(Text.substr(0, Open))) return false;
  size_t Opened = 0, Closed = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '{') {
      if (Opened++ == 0) Q = I + 1;
    } else if (Text[I] == '}') {
      ++Closed;
      if (Closed == Opened) {
        Body.assign(Text.substr(Q - 1, I - (Q - 1) + 1));
        return true;
      }
    }
  }
  Q = 0;
  return false;
}

std::string ExtractSignature(std::string_view Text) {
  size_t Paren = Text.find(')');
  size_t Brace = Text.find('{');
  if (Paren == std::string_view::npos && Brace == std::string_view::npos) return {};
  size_t R = Paren == std::string_view::npos ? std::string_view::npos : Paren + 1;
  size_t Cut = (Brace != std::string_view::npos && (R == std::string_view::npos || Brace < R)) ? Brace : R;
  std::string S = CollapseBlanks(TextToOneLine(TrimText(Text.substr(0, Cut))));
  auto EraseAt = [&](size_t Pos) {
    if (Pos < S.size() && S[Pos] == ' ') S.erase(Pos, 1);
  };
  size_t Open = S.find('(');
  if (Open != std::string::npos) {
    if (Open > 0 && S[Open - 1] == ' ') {
      S.erase(Open - 1, 1);
      --Open;
    }
    EraseAt(Open + 1);
  }
  size_t Close = S.find(')');
  if (Close != std::string::npos) {
    if (Close > 0 && S[Close - 1] == ' ') {
      S.erase(Close - 1, 1);
      --Close;
    }
    EraseAt(Close + 1);
  }
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == ',' && (I + 1 >= S.size() || S[I + 1] != ' ')) S.insert(I + 1, 1, ' ');
  bool HasOpen = S.find('(') != std::string::npos, HasClose = S.find(')') != std::string::npos;
  if (!HasOpen && !HasClose)
    S += "()";
  else if (!HasOpen || !HasClose)
    return {};
  Open = S.find('(');
  for (size_t I = 0; I < Open; ++I)
    if (!SignatureHeadChar(static_cast<unsigned char>(S[I]))) return {};
  size_t B1 = S.find(' ');
  size_t B2 = B1 == std::string::npos ? B1 : S.find(' ', B1 + 1);
  if (B2 != std::string::npos && B2 < Open) S = S.substr(0, B2) + "()";
  return S;
}

// ---------------------------------------------------------------------------------------

void TScanBuffer::Clear() {
  // The storage goes too: a big document's copy held between scans doubled it at the next
  // one, whose copy is made before this one is let go.
  std::string().swap(FOwn);
  FPages = TTextPages();
  FText = {};
  FBase = 0;
  FHeld = 0;
  std::vector<uint32_t>().swap(FStarts);
  FBodyEnd = 0;
  FGivenCrLf = false;
}

namespace {

// The lines of Text and what holding it with CR LF breaks takes: the line count and the
// size of the text so held.
struct TLineCount {
  size_t Lines = 0;
  size_t HeldSize = 0;
  bool OnlyCrLf = true;
};

TLineCount CountLines(std::string_view Text) {
  TLineCount C;
  if (Text.empty()) return C;
  C.Lines = 1;
  C.HeldSize = Text.size();
  // Each break character is looked for on its own: a search for either of two calls
  // memchr at every byte, and a big document's lines are counted at every scan.
  const char* const End = Text.data() + Text.size();
  const auto Next = [End](const char* From, char Ch) {
    return static_cast<const char*>(std::memchr(From, Ch, size_t(End - From)));
  };
  const char* Cr = Next(Text.data(), '\r');
  const char* Lf = Next(Text.data(), '\n');
  while (Cr || Lf) {
    const char* I = Cr && (!Lf || Cr < Lf) ? Cr : Lf;
    if (*I == '\r' && I + 1 < End && I[1] == '\n') {
      ++I;
    } else {
      C.OnlyCrLf = false;
      ++C.HeldSize;  // a lone break becomes two characters
    }
    if (I + 1 < End) ++C.Lines;  // a final break opens no line
    if (Cr && Cr <= I) Cr = Next(I + 1, '\r');
    if (Lf && Lf <= I) Lf = Next(I + 1, '\n');
  }
  return C;
}

}  // namespace

void TScanBuffer::SetText(std::string_view Text) {
  Clear();
  const TLineCount Count = CountLines(Text);
  FOwn.reserve(Count.HeldSize);
  FStarts.reserve(Count.Lines);
  size_t I = 0;
  bool FinalBreak = false;
  while (I < Text.size()) {
    size_t End = Text.find_first_of("\r\n", I);
    if (End == std::string_view::npos) End = Text.size();
    if (!FStarts.empty()) FOwn += "\r\n";
    FStarts.push_back(uint32_t(FOwn.size()));
    FOwn.append(Text.substr(I, End - I));
    if (End >= Text.size()) break;
    I = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
    if (I >= Text.size()) {
      // A final line break ends the last line; it opens no new one.
      FBodyEnd = FOwn.size();
      FOwn += "\r\n";
      FinalBreak = true;
      break;
    }
  }
  if (!FinalBreak) FBodyEnd = FOwn.size();
  FText = FOwn;
  FHeld = int64_t(FText.size());
  FGivenCrLf = Count.OnlyCrLf;
}

void TScanBuffer::SetText(std::string&& Text) {
  // Lines that end in CR LF only are held as they are: the text is taken over, and only
  // where each line starts is noted.
  Clear();
  if (!Text.empty()) FStarts.push_back(0);
  if (!FindCrLfStarts(Text, 0, Text.size(), FStarts)) {
    SetText(std::string_view(Text));
    return;
  }
  FOwn = std::move(Text);
  FText = FOwn;
  FHeld = int64_t(FText.size());
  FBodyEnd = BodyEnd(FText);
  FGivenCrLf = true;
}

bool TScanBuffer::FindCrLfStarts(std::string_view Text, size_t From, size_t To, std::vector<uint32_t>& Starts) {
  // Every LF must follow a CR, and there must be as many CRs: counted apart (a count the
  // compiler makes wide), the LFs found once, for the line starts too. (A big document's
  // lines were counted and then found again at every scan.)
  const std::string_view Part = Text.substr(From, To - From);
  const size_t Crs = size_t(std::count(Part.begin(), Part.end(), '\r'));
  // Room for them at once, and for a few lines more (grown by doubling, a big document's
  // starts took twice their room).
  const size_t Lines = Starts.size() + Crs + 1;
  if (Lines > Starts.capacity()) Starts.reserve(Lines + Lines / 256);
  const char* const Data = Text.data();
  const char* const End = Data + To;
  size_t Lfs = 0;
  for (const char* I = Data + From; I < End; ++I) {
    I = static_cast<const char*>(std::memchr(I, '\n', size_t(End - I)));
    if (!I) break;
    if (I == Data || I[-1] != '\r' || ++Lfs > Crs) return false;
    if (I + 1 < Data + Text.size()) Starts.push_back(uint32_t(I + 1 - Data));  // a final break opens no line
  }
  return Lfs == Crs;
}

size_t TScanBuffer::BodyEnd(std::string_view Text) {
  return Text.size() >= 2 && Text.substr(Text.size() - 2) == "\r\n" ? Text.size() - 2 : Text.size();
}

bool TScanBuffer::SetText(TTextPages&& Text, int64_t Base, std::vector<uint32_t>&& Starts, size_t TailLines,
                          int64_t Moved, int64_t Held, bool FinalBreak) {
  Base = std::clamp<int64_t>(Base, 0, int64_t(Text.size()));
  Held = std::clamp<int64_t>(Held, Base, int64_t(Text.size()));
  const std::string_view View = Text.view();
  // (A break across Base is the last text's, which held CR LF breaks only.)
  const size_t Checked = size_t(Base) + (Base > 0 && Base < int64_t(View.size()) && View[size_t(Base)] == '\n' ? 1 : 0);
  Clear();
  // The starts of the lines before Base, the last text's: a break across Base is in them.
  FStarts = std::move(Starts);
  const size_t Head = size_t(std::upper_bound(FStarts.begin(), FStarts.end(), uint32_t(Base + 1)) - FStarts.begin());
  // The lines the same at the end begin where they began, moved; the break before the
  // first of them is looked for with the rest (it finds that start). They follow the head
  // (a line the same at the end starts after the first change, and Base is before it).
  size_t Tail = FStarts.size();
  int64_t TailStart = int64_t(View.size());
  if (TailLines > 0 && TailLines <= FStarts.size() && FStarts.size() - TailLines + 1 >= Head) {
    const int64_t At = int64_t(FStarts[FStarts.size() - TailLines]) + Moved;
    if (At >= int64_t(Checked) + 2 && At <= int64_t(View.size()) && View.substr(size_t(At) - 2, 2) == "\r\n") {
      Tail = FStarts.size() - TailLines + 1;
      TailStart = At;
    }
  }
  // The starts of the lines not held are the last ones moved, or none.
  if (Held < int64_t(View.size()) && (Tail == FStarts.size() || Held < TailStart)) {
    Starts = std::move(FStarts);
    return false;
  }
  bool Found;
  if (Tail == FStarts.size()) {
    FStarts.resize(Head);
    if (FStarts.empty() && !View.empty()) FStarts.push_back(0);
    // (The break before a line starting at Base + 1 stands before Base: none found twice.)
    Found = FindCrLfStarts(View, Checked, View.size(), FStarts);
  } else {
    // The starts between go in place of the last ones there, those after them moved.
    std::vector<uint32_t> Between;
    if (Head == 0) Between.push_back(0);
    Found = FindCrLfStarts(View, Checked, size_t(TailStart), Between);
    if (Found) {
      const size_t Was = Tail - Head;
      if (Between.size() > Was)
        FStarts.insert(FStarts.begin() + std::ptrdiff_t(Tail), Between.size() - Was, 0);
      else
        FStarts.erase(FStarts.begin() + std::ptrdiff_t(Head + Between.size()), FStarts.begin() + std::ptrdiff_t(Tail));
      std::copy(Between.begin(), Between.end(), FStarts.begin() + std::ptrdiff_t(Head));
      for (size_t K = Head + Between.size(); K < FStarts.size(); ++K) FStarts[K] = uint32_t(FStarts[K] + Moved);
    }
  }
  if (!Found) {
    Clear();
    return false;
  }
  FPages = std::move(Text);
  FText = FPages.view();
  FBase = Base;
  FHeld = Held;
  FBodyEnd = Held == int64_t(FText.size()) ? BodyEnd(FText) : FText.size() - (FinalBreak ? 2 : 0);
  FGivenCrLf = true;
  return true;
}

void TScanBuffer::LetGoBefore(int64_t To) {
  if (FPages.empty()) return;
  To = To / int64_t(TTextPages::kPage) * int64_t(TTextPages::kPage);
  // Each giving back flushes the address space's translations on every core: the pages go
  // a stretch at a time, not one by one as the classes pass them.
  if (To < FBase + kLetGoStretch) return;
  FPages.Discard(size_t(FBase), size_t(To));
  FBase = To;
}

std::vector<uint32_t> TScanBuffer::TakeStarts() {
  std::vector<uint32_t> Starts;
  Starts.swap(FStarts);
  Clear();
  return Starts;
}

TScanBuffer::TLine TScanBuffer::LineAt(size_t L) const {
  const size_t Start = FStarts[L];
  const size_t End = L + 1 < FStarts.size() ? size_t(FStarts[L + 1]) - 2 : FBodyEnd;
  return {Start, End - Start};
}

uint32_t TScanBuffer::LineHash(size_t L) const {
  const TLine Line = LineAt(L);
  return uint32_t(klv::classlib::TextHash(FText.substr(Line.Start, Line.Length)));
}

size_t TScanBuffer::LineOf(int64_t P, size_t& Near) const {
  const size_t Count = FStarts.size();
  if (Count == 0) return Near = 0;
  // The lines around Near, a step twice the one before each time, bound the search.
  size_t Lo = std::min(Near, Count - 1), Hi = Lo + 1;
  if (int64_t(FStarts[Lo]) <= P) {
    for (size_t Step = 1; Hi < Count && int64_t(FStarts[Hi]) <= P; Step *= 2) {
      Lo = Hi;
      Hi = std::min(Count, Lo + Step);
    }
  } else {
    Hi = Lo;
    for (size_t Step = 1; Lo > 0 && int64_t(FStarts[Lo]) > P; Step *= 2) {
      Hi = Lo;
      Lo = Lo > Step ? Lo - Step : 0;
    }
  }
  const auto It = std::upper_bound(FStarts.begin() + Lo, FStarts.begin() + Hi, P,
                                   [](int64_t Q, uint32_t S) { return Q < int64_t(S); });
  return Near = It == FStarts.begin() ? 0 : size_t(It - FStarts.begin()) - 1;
}

size_t TScanBuffer::LineOf(int64_t P) const {
  auto It = std::upper_bound(FStarts.begin(), FStarts.end(), P, [](int64_t Q, uint32_t S) { return Q < int64_t(S); });
  return It == FStarts.begin() ? 0 : size_t(It - FStarts.begin()) - 1;
}

int64_t TScanBuffer::LineStartOf(int64_t P) const {
  auto It = std::upper_bound(FStarts.begin(), FStarts.end(), P, [](int64_t Q, uint32_t S) { return Q < int64_t(S); });
  return It == FStarts.begin() ? 0 : int64_t(*(It - 1));
}

int64_t TScanBuffer::LineEndOf(int64_t P) const {
  auto It = std::upper_bound(FStarts.begin(), FStarts.end(), P, [](int64_t Q, uint32_t S) { return Q < int64_t(S); });
  return It == FStarts.end() ? int64_t(FText.size()) : int64_t(*It);
}

void TScanBuffer::ForEachMatch(TKlvEditSearch& Engine, const std::string& Word, bool WholeWord,
                               const std::function<bool(int32_t, int32_t, int32_t)>& Found, int64_t From,
                               int64_t To) const {
  TKlvSearchOptions Options;
  if (WholeWord) Options.Include(ssoWholeWord);
  Engine.SetOptions(Options);
  Engine.SetPattern(Word);
  // The first line whose end lies past From (the ends grow with the lines).
  size_t Low = 0, High = FStarts.size();
  while (Low < High) {
    const size_t Mid = Low + (High - Low) / 2;
    const TLine M = LineAt(Mid);
    if (From < int64_t(M.Start + M.Length))
      High = Mid;
    else
      Low = Mid + 1;
  }
  for (size_t L = Low; L < FStarts.size(); ++L) {
    const TLine Line = LineAt(L);
    if (int64_t(Line.Start) > To) break;
    if (Line.Length < Word.size()) continue;
    int32_t N = Engine.FindAll(FText.substr(Line.Start, Line.Length));
    for (int32_t M = 0; M < N; ++M) {
      int32_t Col = Engine.GetMatchPos(M);
      if (!Found(int32_t(L + 1), Col, int32_t(Line.Start) + Col - 1)) return;
    }
  }
}

// ---------------------------------------------------------------------------------------

namespace {

// The store's blocks: a text longer than a quarter of one gets a block of its own.
constexpr size_t kTextBlock = size_t{1} << 20;
// What rescans may store before the store is made anew (when it is half of it or more).
constexpr size_t kCompactAfter = 64 * 1024;

}  // namespace

const char* TTextStore::Store(std::string_view Text) {
  const size_t Need = Text.size() + 1;
  char* At;
  if (Need > kTextBlock / 4) {
    // Before the block being filled, which stays the last.
    std::shared_ptr<char[]> Own(std::make_unique_for_overwrite<char[]>(Need));
    At = Own.get();
    const size_t Before = FBlocks.empty() ? 0 : FBlocks.size() - 1;
    FBlocks.insert(FBlocks.begin() + ptrdiff_t(Before), std::move(Own));
    FBlockSizes.insert(FBlockSizes.begin() + ptrdiff_t(Before), Need);
  } else {
    if (FBlocks.empty() || FUsed + Need > FBlockSizes.back()) {
      // Not cleared: its pages become resident only as texts fill them.
      FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
      FBlockSizes.push_back(kTextBlock);
      FUsed = 0;
    }
    At = FBlocks.back().get() + FUsed;
    FUsed += Need;
  }
  std::memcpy(At, Text.data(), Text.size());
  At[Text.size()] = '\0';
  FBytes += Need;
  return At;
}

TCompactText TTextStore::Keep(std::string_view Text, bool Shared) {
  if (Text.size() <= TCompactText::kInPlace || Text.size() > TCompactText::kMaxBorrowed) return TCompactText(Text);
  const uint32_t Size = uint32_t(Text.size());
  if (!Shared) return TCompactText::Borrow(Store(Text), Size);
  const size_t H = std::hash<std::string_view>()(Text);
  // The slot's hash is the low half: the table's masks take no more.
  auto [Slot, Added] = FTable.FindOrAdd(TSlot{Text.data(), Size, uint32_t(H)}, [&](const TSlot& S) {
    return S.Size == Size && std::memcmp(S.Text, Text.data(), Size) == 0;
  });
  // A new slot points at the caller's text until the store's copy takes its place.
  if (Added) Slot->Text = Store(Text);
  return TCompactText::Borrow(Slot->Text, Size);
}

void TTextStore::EndScan() { FTable.clear(); }

void TTextStore::Share(const TTextStore& From) {
  for (size_t I = 0; I < From.FBlocks.size(); ++I) {
    const char* Begin = From.FBlocks[I].get();
    FShared.push_back({Begin, Begin + From.FBlockSizes[I], From.FBlocks[I]});
  }
  std::sort(FShared.begin(), FShared.end(),
            [](const TSharedBlock& A, const TSharedBlock& B) { return A.Begin < B.Begin; });
}

TCompactText TTextStore::Lend(std::string_view Text) {
  if (Text.size() <= TCompactText::kInPlace || Text.size() > TCompactText::kMaxBorrowed) return TCompactText(Text);
  // The last block that starts at or before the text: it holds the text if it ends after it.
  auto It = std::upper_bound(FShared.begin(), FShared.end(), Text.data(),
                             [](const char* P, const TSharedBlock& B) { return P < B.Begin; });
  if (It != FShared.begin() && Text.data() + Text.size() < std::prev(It)->End && Text.data()[Text.size()] == '\0')
    return TCompactText::Borrow(Text.data(), uint32_t(Text.size()));
  return Keep(Text, false);
}

void TTextStore::Clear() {
  EndScan();
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FShared.clear();
  FShared.shrink_to_fit();
  FBlockSizes.clear();
  FBlockSizes.shrink_to_fit();
  FUsed = 0;
  FBytes = 0;
}

void TTextStore::Swap(TTextStore& Other) noexcept {
  FBlocks.swap(Other.FBlocks);
  FShared.swap(Other.FShared);
  FBlockSizes.swap(Other.FBlockSizes);
  std::swap(FUsed, Other.FUsed);
  std::swap(FBytes, Other.FBytes);
  FTable.swap(Other.FTable);
}

size_t TTextStore::Reserved() const {
  size_t N = FTable.Bytes();
  for (size_t S : FBlockSizes) N += S;
  return N;
}

// ---------------------------------------------------------------------------------------

bool ReadReferencedFile(const std::string& NativePath, std::string& Text) {
  std::string Read;
  if (!ReadWholeFile(NativePath, Read, size_t(kMaxReferencedFile))) return false;
  Text = std::move(Read);
  return true;
}

TCodeExplorerScanner::TCodeExplorerScanner() : FEngine(std::make_unique<TKlvEditSearch>(nullptr)) {
  ReadFile = [](const std::string& Path, std::string& Text) {
    // Path is the program's (Windows-1251); the file system knows the file by its own name.
    const std::optional<std::string> Native = klv::platform::NativePath(Path);
    return Native && ReadReferencedFile(*Native, Text);
  };
}

TCodeExplorerScanner::~TCodeExplorerScanner() = default;

std::string TCodeExplorerScanner::EntryKey(const std::string& Name, const std::string& ClassName, int32_t Line,
                                           int32_t Column) {
  std::string K = AnsiLowerCase(Name);
  K += '\x01';
  K += AnsiLowerCase(ClassName);
  K += '\x01';
  K += std::to_string(Line);
  K += ':';
  K += std::to_string(Column);
  return K;
}

// A member is met twice when the passes of two classes of one name (case ignored, as
// entries are looked up) find the same match.
bool TCodeExplorerScanner::TwinMeets(uint32_t Name, uint32_t P) {
  const TTwinMet Met{(uint64_t(P) + 1) << 32 | Name};
  return FTwinSeen.FindOrAdd(Met, [&](const TTwinMet& S) { return S.Key == Met.Key; }).second;
}

// What the twins met is forgotten: a big table's room goes (a class of hundreds of
// kilobytes holds tens of thousands of members, the thousands of small twins after it a
// few each), a small one's is kept.
void TCodeExplorerScanner::ForgetTwinsMet() {
  if (FTwinSeen.empty()) return;
  if (FTwinSeen.Bytes() > 64 * 1024)
    FTwinSeen.clear();
  else
    FTwinSeen.Empty();
}

int32_t TCodeExplorerScanner::FindEntry(const std::string& Name, const std::string& ClassName, int32_t Line,
                                        int32_t Column) const {
  const std::string K = EntryKey(Name, ClassName, Line, Column);
  if (FIndex.size() == FEntries.size()) {
    auto It = FIndex.find(K);
    return It == FIndex.end() ? -1 : It->second;
  }
  // The document's own findings go unindexed (they never repeat one another): looked for
  // one by one.
  const TCodeExplFindings All = Entries();
  for (size_t I = 0; I < FEntries.size(); ++I) {
    int32_t L = 0, C = 0;
    All.PlaceOf(I, L, C);
    const TCodeExplEntry& E = FTable[FEntries[I].Entry];
    if (EntryKey(E.Name, FScopes[E.Scope].ClassName(), L, C) == K) return int32_t(I);
  }
  return -1;
}

uint32_t TCodeExplorerScanner::EntryFor(const TExplCategory& Category, std::string_view Name,
                                        std::string_view Additional, bool AdditionalIsOffset,
                                        bool AdditionalIsRelative) {
  const uint32_t Hash =
      FieldsHash(Category, Name, Additional, AdditionalIsOffset, AdditionalIsRelative,
                 SharedHash(FCurrentClass, FHashedClass, FClassHash), SharedHash(FCurrentFile, FHashedFile, FFileHash));
  const auto Same = [&](uint32_t Slot) {
    const TCodeExplEntry& E = FTable[Slot - 1];
    return E.Category == Category && E.AdditionalIsOffset == AdditionalIsOffset &&
           E.AdditionalIsRelative == AdditionalIsRelative && E.Name.view() == Name &&
           E.Additional.view() == Additional && FScopes[E.Scope].ClassName() == FCurrentClass &&
           FScopes[E.Scope].FileName() == FCurrentFile;
  };
  // Without the lookup (let go after a scan of many entries), the first few are found by
  // reading the hashes in a row: a few milliseconds each at millions of entries, where
  // making the lookup again costs a hundred.
  const bool Whole = FLookup.size() == FTable.size();
  if (!Whole && FLinearLookups < kLinearLookups) {
    ++FLinearLookups;
    for (auto It = FTableHashes.begin(); (It = std::find(It, FTableHashes.end(), Hash)) != FTableHashes.end(); ++It)
      if (Same(uint32_t(It - FTableHashes.begin()) + 1)) return uint32_t(It - FTableHashes.begin());
  } else {
    if (!Whole) {
      // Room for what a rescan adds besides (a table grown in the scan is twice the size,
      // beside the old one while it moves).
      FLookup.clear();
      FLookup.reserve(FTable.size() + FTable.size() / 16 + 4096);
      for (uint32_t I = 1; I <= FTable.size(); ++I) FLookup.Add(I);
    }
    if (const uint32_t* Found = FLookup.Find(Hash, Same)) return *Found - 1;
  }
  TCodeExplEntry E;
  E.Category = Category;
  E.AdditionalIsOffset = AdditionalIsOffset;
  E.AdditionalIsRelative = AdditionalIsRelative;
  E.Name = FTexts.Keep(Name);
  E.Additional = FTexts.Keep(Additional);
  if (FScopes[FScope].ClassName().Identity() != FCurrentClass.Identity() ||
      FScopes[FScope].FileName().Identity() != FCurrentFile.Identity()) {
    FScopes.emplace_back(FCurrentClass, FCurrentFile);
    FScope = uint32_t(FScopes.size() - 1);
  }
  E.Scope = FScope;
  FTable.push_back(std::move(E));
  FTableHashes.push_back(Hash);
  if (FLookup.size() + 1 == FTable.size()) FLookup.Add(uint32_t(FTable.size()));
  return uint32_t(FTable.size() - 1);
}

void TCodeExplorerScanner::AddEntry(const TCodeExplPlace& Place, int32_t Line, int32_t Column) {
  const TCodeExplEntry& E = FTable[Place.Entry];
  FIndex.emplace(EntryKey(E.Name, FScopes[E.Scope].ClassName(), Line, Column), int32_t(FEntries.size()));
  FEntries.push_back(Place);
  FForeign.push_back(TForeignPlace{Line, Column});
}

void TCodeExplorerScanner::Pass(const std::string& Word, int64_t From, int64_t To) {
  if (FAbandoned || FBuffer.IsEmpty()) return;
  // A class pass walks only the lines of the class body: matches outside it are ignored
  // anyway, and walking the whole text once per class made big files quadratic.
  const bool InClass = !FCurrentClass.empty();
  // The lines it walks are held whole (a match read past them asks for more itself).
  const int64_t Last = InClass ? int64_t(FClassEnd) : To;
  if (!NeedTo(Last >= int64_t(FBuffer.Text().size()) ? Last : FBuffer.LineEndOf(std::max<int64_t>(Last, 0)))) return;
  FBuffer.ForEachMatch(
      *FEngine, Word, Word != "$",
      [&](int32_t Line, int32_t Column, int32_t P) {
        CollectMatch(Word, Line, Column, P);
        return !FAbandoned;
      },
      InClass ? std::max<int64_t>(FClassStart, From) : From, InClass ? FClassEnd : To);
}

namespace {

// One past the last byte a finding read: it stays as it is while the text up to there does.
constexpr int64_t kToTheEnd = INT64_MAX;

}  // namespace

void TCodeExplorerScanner::CollectMatch(const std::string& Word, int32_t Line, int32_t Column, int32_t P) {
  const std::string_view Text = FBuffer.Text();
  if (Word != "$" && P > 0 && Text[size_t(P) - 1] == '$') return;
  if (!FCurrentClass.empty() && (P < FClassStart || P > FClassEnd)) return;
  if (FRestart && FRestart->load(std::memory_order_relaxed)) {
    // Stale: this pass and the following ones find nothing.
    FAbandoned = true;
    FBuffer.Clear();
    return;
  }
  const bool IsLink = Word != "$" && Word != "var" && Word != "function" && Word != "sub" && Word != "class";
  // Comments and strings declare nothing; a link may stand in a string (the page a script
  // prints), never in a comment.
  if (FQuietNow) {
    const TQuietKind K = FQuietNow->KindAt(P);
    if (K == TQuietKind::Comment || (K == TQuietKind::String && !IsLink)) return;
  }
  std::string_view Rest = Text.substr(size_t(P) + Word.size());
  const int64_t RestAt = int64_t(P) + int64_t(Word.size());
  // How far an identifier read reaches: its blanks, its characters and the one after.
  const auto IdentExtent = [&](const std::string& X, bool AtOnce) {
    size_t I = 0;
    if (!AtOnce)
      while (I < Rest.size() && (Rest[I] == ' ' || Rest[I] == '\t' || Rest[I] == '\r' || Rest[I] == '\n')) ++I;
    return RestAt + int64_t(I + X.size()) + 1;
  };
  TExplCategory Category;
  std::string Name, Additional;
  bool AtOffset = false, Relative = false;
  int64_t Extent = 0;
  bool Yields = true;
  if (Word == "$") {
    std::string X = ExtractIdentifier(Rest, true);
    Extent = IdentExtent(X, true);
    if (X.empty()) {
      Yields = false;
    } else {
      Name = "$" + X;
      Category = CatVariables();
      AtOffset = true;
    }
  } else if (Word == "var") {
    std::string X = ExtractIdentifier(Rest, false);
    Extent = IdentExtent(X, false);
    if (X.empty() || SameAscii(X, "var")) {
      Yields = false;
    } else {
      Category = CatVariables();
      Name = std::move(X);
      AtOffset = true;
    }
  } else if (Word == "function" || Word == "sub") {
    std::string X = ExtractIdentifier(Rest, false);
    Extent = IdentExtent(X, false);
    if (X.empty() || SameAscii(X, "function") || SameAscii(X, "sub")) {
      Yields = false;
    } else {
      Category = CatFunctions();
      Name = X + "()";
      const std::string_view From = Text.substr(size_t(P));
      Additional = ExtractSignature(From);
      // The signature reads up to the first ")" or "{", and needs both to be known.
      const size_t Paren = From.find(')'), Brace = From.find('{');
      Extent = std::max(Extent, Paren == std::string_view::npos || Brace == std::string_view::npos
                                    ? kToTheEnd
                                    : int64_t(P) + int64_t(std::min(Paren, Brace)) + 1);
    }
  } else if (Word == "class") {
    std::string X = ExtractIdentifier(Rest, false);
    Extent = IdentExtent(X, false);
    if (X.empty() || SameAscii(X, "class")) {
      Yields = false;
    } else {
      Category = CatClasses();
      Name = std::move(X);
      int64_t Open = 0, Close = 0;
      if (ClassBodyAt(RestAt, Open, Close) && Close - Open + 1 >= 3) {
        int64_t Start = Open + 1;
        int64_t End = Close;
        Additional = RelativeBounds(Start, End, P);
        Relative = true;
        Extent = std::max(Extent, End + 2);
      } else {
        Extent = kToTheEnd;  // a body may yet close further on
      }
    }
  } else {
    bool IsAddress = false;
    const size_t Head = LinkScanEnd(Rest);
    Extent = Head >= Rest.size() ? kToTheEnd : RestAt + int64_t(Head) + 1;
    std::string T = ExtractLinkTarget(Rest.substr(0, Head), IsAddress);
    T = ReplaceSlashes(T, '/');
    for (const char* W : kLinkWords)
      if (SameAscii(T, W)) T.clear();
    if (T.empty()) {
      Yields = false;
    } else {
      Name = "\"" + T + "\"";
      if (IsAddress) {
        Category = CatAddresses();
      } else {
        Category = CatFiles();
        Additional = ResolveRelativePath(FCurrentFile, T, true);
      }
    }
  }
  // What it read reached past the text held: it reads again with that text held too (one
  // that read to the end, with twice as much after it each time).
  if (const int64_t Held = FBuffer.Held(); Extent > Held && Held < int64_t(Text.size())) {
    if (NeedTo(Extent == kToTheEnd ? Held + std::max(FFillStretch, Held - P) : Extent))
      CollectMatch(Word, Line, Column, P);
    return;
  }
  if (FCollecting) {
    // The document's own findings are kept with what they read, for the next scan; their
    // entries go to the findings in the passes' order.
    TFound F;
    F.P = P;
    F.Extent = uint32_t(std::min<int64_t>(Extent, INT32_MAX));
    if (Yields) {
      // Members of two classes of one name (case ignored) may stand at one place.
      if (!FTwinClass || TwinMeets(FTwinName, uint32_t(P))) {
        Emit(TCodeExplPlace{EntryFor(Category, Name, Additional, AtOffset, Relative), uint32_t(P)});
        F.Yields = 1;
      }
    }
    FCollecting->push_back(F);
    return;
  }
  if (!Yields || FindEntry(Name, FCurrentClass, Line, Column) >= 0) return;
  AddEntry(TCodeExplPlace{EntryFor(Category, Name, Additional, AtOffset, Relative), uint32_t(P)}, Line, Column);
}

bool TCodeExplorerScanner::ClassBodyAt(int64_t At, int64_t& Open, int64_t& Close) {
  const std::string_view Rest = FBuffer.Text().substr(size_t(At));
  const size_t O = Rest.find('{');
  if (O == std::string_view::npos) return false;
  const std::string_view Head = Rest.substr(0, O);
  if (Head.find('}') != std::string_view::npos) {
    // A "}" before the "{" counts against the braces after it: the walk itself, as
    // ExtractClassBody makes it (a rare text, never a class's declaration).
    std::string Body;
    size_t Q = 0;
    if (!ExtractClassBody(Rest, Body, Q)) return false;
    Open = At + int64_t(Q) - 1;
    Close = Open + int64_t(Body.size()) - 1;
    return true;
  }
  if (!HeadAllowsBody(Head)) return false;
  Open = At + int64_t(O);
  Close = MatchingBrace(Open);
  return Close >= 0;
}

int64_t TCodeExplorerScanner::MatchingBrace(int64_t Open) {
  const std::string_view Text = FBuffer.Text();
  if (FBraces.Text != Text.data() || FBraces.Size != Text.size() || Open < FBraces.From) {
    FBraces = TBraces();
    FBraces.Text = Text.data();
    FBraces.Size = Text.size();
    FBraces.From = FBraces.Reached = Open;
  }
  // The braces walked from From on, each "{" with the "}" that closes it: the one after
  // which as many close as opened from it on (a "}" with none open is passed by). The walk
  // goes on only until the brace asked for is closed (a rescan's classes close near it),
  // to the end only for one never closed.
  constexpr int64_t kStep = 64 * 1024;
  const auto Walk = [&] {
    // The text held first; then more of it asked for. (A scan that could not get it finds
    // nothing more: what it walks is moot.)
    int64_t To = std::min<int64_t>(FBraces.Reached + kStep, int64_t(Text.size()));
    if (FBuffer.Held() > FBraces.Reached)
      To = std::min(To, FBuffer.Held());
    else
      NeedTo(To);
    ForEachBrace(Text, size_t(FBraces.Reached), size_t(To), [&](size_t I, bool Opens) {
      if (Opens) {
        FBraces.Stack.push_back(uint32_t(FBraces.Opens.size()));
        FBraces.Opens.push_back(uint32_t(I));
        FBraces.Closes.push_back(UINT32_MAX);
      } else if (!FBraces.Stack.empty()) {
        FBraces.Closes[FBraces.Stack.back()] = uint32_t(I);
        FBraces.Stack.pop_back();
      }
    });
    FBraces.Reached = To;
  };
  while (FBraces.Reached <= Open) Walk();
  const size_t At =
      size_t(std::lower_bound(FBraces.Opens.begin(), FBraces.Opens.end(), uint32_t(Open)) - FBraces.Opens.begin());
  while (FBraces.Closes[At] == UINT32_MAX && FBraces.Reached < int64_t(Text.size())) Walk();
  const uint32_t Close = FBraces.Closes[At];
  return Close == UINT32_MAX ? -1 : int64_t(Close);
}

void TCodeExplorerScanner::ClassPasses(const std::string& Name, const std::string& Additional, int64_t From) {
  size_t Bar = Additional.find('|');
  if (Bar == std::string::npos) return;
  FCurrentClass = Name;
  FClassStart = std::atoi(Additional.substr(0, Bar).c_str());
  FClassEnd = std::atoi(Additional.substr(Bar + 1).c_str());
  if (!Need(std::max<int64_t>(FClassStart, From) - 8)) return;
  for (const char* W : {"$", "var", "function", "sub"}) Pass(W, From);
}

void TCodeExplorerScanner::ClearFindings() {
  FShift = {};
  FEntries.clear();
  FOverflow.clear();
  // The entries go before the texts they borrow.
  FTable.clear();
  FTableHashes.clear();
  FLookup.clear();
  FForeign.clear();
  FForeignFrom = SIZE_MAX;
  FAddedByRescans = 0;
  FTexts.Clear();
  FTextsByRescans = 0;
  FScopes.assign(1, TExplScope());
  FScope = 0;
}

void TCodeExplorerScanner::ReleaseEntries() {
  FKept.Valid = false;  // the kept findings point into the entries
  ClearFindings();
  std::vector<TCodeExplPlace>().swap(FEntries);
  std::vector<TCodeExplPlace>().swap(FOverflow);
  std::vector<TCodeExplEntry>().swap(FTable);
  std::vector<uint32_t>().swap(FTableHashes);
  std::vector<uint32_t>().swap(FDocumentLines);
  std::vector<TForeignPlace>().swap(FForeign);
  std::unordered_map<std::string, int32_t>().swap(FIndex);
}

std::vector<TCodeExplRec> TCodeExplorerScanner::TakeEntries() {
  FKept.Valid = false;  // the kept findings point into the entries
  std::vector<TCodeExplRec> Taken = Entries().Copy();
  ClearFindings();
  FIndex.clear();
  return Taken;
}

void TCodeExplorerScanner::CompactTexts() {
  if (FTextsByRescans < kCompactAfter || FTextsByRescans * 2 < FTexts.Bytes()) return;
  TTextStore Fresh;
  for (TCodeExplEntry& E : FTable)
    for (TCompactText* T : {&E.Name, &E.Additional})
      if (T->Borrows()) *T = Fresh.Keep(T->view());
  Fresh.EndScan();
  FTexts.Swap(Fresh);
  FTextsByRescans = 0;
}

namespace {

// What rescans may add to the distinct entries before the used ones are counted (and the
// table made anew when the unused outweigh them).
constexpr size_t kCompactEntriesAfter = 4096;

}  // namespace

void TCodeExplorerScanner::CompactEntries() {
  if (FAddedByRescans < kCompactEntriesAfter || FAddedByRescans * 2 < FTable.size()) return;
  FAddedByRescans = 0;
  // The used entries, numbered anew in the order the findings first use them.
  constexpr uint32_t kUnused = UINT32_MAX;
  std::vector<uint32_t> Renumber(FTable.size(), kUnused);
  uint32_t Used = 0;
  for (const TCodeExplPlace& P : FEntries)
    if (Renumber[P.Entry] == kUnused) Renumber[P.Entry] = Used++;
  if (FTable.size() - Used <= Used) return;
  std::vector<TCodeExplEntry> Table(Used);
  std::vector<uint32_t> Hashes(Used);
  for (size_t I = 0; I < FTable.size(); ++I)
    if (Renumber[I] != kUnused) {
      Table[Renumber[I]] = std::move(FTable[I]);
      Hashes[Renumber[I]] = FTableHashes[I];
    }
  for (TCodeExplPlace& P : FEntries) P.Entry = Renumber[P.Entry];
  FLookup.clear();  // made again from the entries left at the next scan
  // So the pairs of class and file the used entries name (0 stays neither).
  std::vector<uint32_t> ScopeTo(FScopes.size(), kUnused);
  std::vector<TExplScope> Scopes(1);
  ScopeTo[0] = 0;
  for (TCodeExplEntry& E : Table) {
    if (ScopeTo[E.Scope] == kUnused) {
      ScopeTo[E.Scope] = uint32_t(Scopes.size());
      Scopes.push_back(std::move(FScopes[E.Scope]));
    }
    E.Scope = ScopeTo[E.Scope];
  }
  FScopes.swap(Scopes);
  FScope = 0;
  // The unused entries' texts go with a store made anew from the used ones'.
  TTextStore Fresh;
  for (TCodeExplEntry& E : Table)
    for (TCompactText* T : {&E.Name, &E.Additional})
      if (T->Borrows()) *T = Fresh.Keep(T->view());
  Fresh.EndScan();
  FTable.swap(Table);
  FTableHashes.swap(Hashes);
  Table.clear();  // the old entries (moved from) before the store they borrowed from
  FTexts.Swap(Fresh);
  FTextsByRescans = 0;
}

void TCodeExplorerScanner::Forget() { FKept = TKept(); }

std::string TCodeExplorerScanner::MemoryNote() const {
  const auto Mb = [](size_t Bytes) { return std::to_string(Bytes >> 20); };
  size_t Texts = FTexts.Reserved();
  for (const TCodeExplEntry& E : FTable)
    for (const TCompactText* T : {&E.Name, &E.Additional})
      if (T->size() > TCompactText::kInPlace && !T->Borrows()) Texts += (T->size() + 1 + 15) / 16 * 16 + 8;
  size_t Passes = 0, Members = 0;
  for (const auto& P : FKept.Passes) Passes += P.Capacity();
  Members = FKept.Members.capacity() * sizeof(TMembers) + FKept.MemberFinds.Capacity();
  // The pairs of class and file (in place), and a class's name in a counted block of its own
  // (shared by the pairs of one class), by the sizes the allocator gives them.
  size_t Scopes = FScopes.capacity() * sizeof(TExplScope);
  std::vector<const std::string*> Names;
  for (const TExplScope& S : FScopes)
    if (S.ClassName().Identity()) Names.push_back(S.ClassName().Identity());
  std::sort(Names.begin(), Names.end());
  Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
  for (const std::string* Name : Names) Scopes += 48 + (Name->size() > 15 ? (Name->size() + 1 + 15) / 16 * 16 : 0);
  return "entries_mb=" + Mb(FEntries.capacity() * sizeof(TCodeExplPlace)) +
         " distinct_mb=" + Mb(FTable.capacity() * sizeof(TCodeExplEntry)) +
         " distinct=" + std::to_string(FTable.size()) + " texts_mb=" + Mb(Texts) +
         " hashes_mb=" + Mb(FTableHashes.capacity() * sizeof(uint32_t) + FLookup.Bytes()) + " passes_mb=" + Mb(Passes) +
         " members_mb=" + Mb(Members) + " quiet_spans_mb=" + Mb(FQuiet.Spans().capacity() * sizeof(TQuietMap::TSpan)) +
         " index_mb=" + Mb(FIndex.size() * 64) + " lines_mb=" + Mb(FDocumentLines.capacity() * sizeof(uint32_t)) +
         " line_hashes_mb=" +
         Mb(FKept.LineHashes.capacity() * sizeof(uint32_t) + FKept.Blocks.capacity() * sizeof(TBlock)) +
         " scopes_mb=" + Mb(Scopes);
}

void TCodeExplorerScanner::Emit(const TCodeExplPlace& Place) {
  if (FOverflow.empty() && FWrite < FRead) {
    FEntries[FWrite++] = Place;
  } else if (FOverflow.empty() && FRead == FEntries.size()) {
    // Nothing of the last scan is left to pass: the findings grow at their end.
    FEntries.push_back(Place);
    FRead = ++FWrite;
  } else {
    FOverflow.push_back(Place);
  }
}

// Starts the entries of a pass or class: of the Old entries it yielded in the last scan
// (the next ones from FRead on), the first Kept still hold.
void TCodeExplorerScanner::KeepSegment(size_t Old, size_t Kept) {
  FSegment = FWrite;
  if (FWrite != FRead)
    std::copy(FEntries.begin() + ptrdiff_t(FRead), FEntries.begin() + ptrdiff_t(FRead + Kept),
              FEntries.begin() + ptrdiff_t(FWrite));
  FWrite += Kept;
  FRead += Old;
}

// Ends a pass or class: what found no room goes in before the last scan's entries not yet
// passed (only these move).
void TCodeExplorerScanner::EndSegment() {
  if (FOverflow.empty()) return;
  FEntries.insert(FEntries.begin() + ptrdiff_t(FRead), FOverflow.begin(), FOverflow.end());
  FWrite += FOverflow.size();
  FRead += FOverflow.size();
  FOverflow.clear();
}

void TCodeExplorerScanner::Scan(std::string_view Text, const std::string& Key, const std::atomic<bool>* Restart) {
  FRefilled = 0;
  FKnownSameAtEnd = -1;
  FBuffer.SetText(Text);
  Run(Key, Restart);
}

void TCodeExplorerScanner::ScanTaken(std::string&& Text, const std::string& Key, const std::atomic<bool>* Restart) {
  FRefilled = 0;
  FKnownSameAtEnd = -1;
  FBuffer.SetText(std::move(Text));
  Run(Key, Restart);
}

void TCodeExplorerScanner::ScanTaken(TTextPages&& Text, const std::string& Key, const std::atomic<bool>* Restart,
                                     int64_t Dropped, int32_t SameAtEnd, int64_t Held) {
  FRefilled = 0;
  // What was let go is the last text's, read by its line starts; so for the lines the same
  // at the end, when its breaks were all CR LF.
  if (!FKept.Valid || FKept.Key != Key) {
    Dropped = 0;
    SameAtEnd = -1;
  }
  if (!FLastGivenCrLf) SameAtEnd = -1;
  FKnownSameAtEnd = SameAtEnd;
  const size_t TailLines = SameAtEnd > 1 ? size_t(SameAtEnd) : 0;
  const int64_t Size = int64_t(Text.size());
  Held = std::clamp<int64_t>(Held, Dropped, Size);
  bool Taken = FBuffer.SetText(std::move(Text), Dropped, std::move(FDocumentLines), TailLines, Size - FKept.Size, Held,
                               FKept.EndsWithBreak);
  if (!Taken) {
    // What the copy does not hold (the text before Dropped, the end after Held) is asked
    // for, and the text held whole: taken as it stands when it was refused for an end left
    // out that is not the last text's end, moved; for breaks other than CR LF, as the
    // copying SetText holds it.
    FKnownSameAtEnd = -1;
    if (const int64_t Asked = Held < Size ? Size : Dropped; Asked > 0) {
      if (FillText && FillText(0, 0, Asked, Text.data()))
        FRefilled += Dropped + (Size - Held);
      else
        FStale = true;
    }
    if (Held == Size || !FBuffer.SetText(std::move(Text), 0, {})) FBuffer.SetText(Text.view());
  }
  Run(Key, Restart);
}

int64_t TCodeExplorerScanner::Fill(int64_t At, int64_t Until) {
  const size_t Line = FBuffer.LineOf(At);
  const int64_t Start = FBuffer.StartOf(Line);
  if (FAbandoned || !FillText || !FillText(int32_t(Line), Start, Until, FBuffer.Pages())) {
    // (The pages stay: what still reads them before the scan ends reads zeros.)
    FAbandoned = true;
    return -1;
  }
  return Start;
}

bool TCodeExplorerScanner::Need(int64_t From) {
  const int64_t Base = FBuffer.Base();
  From = std::max<int64_t>(From, 0);
  if (From >= Base) return true;
  // From the start of its line (the lines before Base start where the last text's did).
  const int64_t Start = Fill(From, Base);
  if (Start < 0) return false;
  FRefilled += Base - Start;
  FBuffer.Lower(Start);
  return true;
}

bool TCodeExplorerScanner::NeedTo(int64_t To) {
  const int64_t Held = FBuffer.Held(), Size = int64_t(FBuffer.Text().size());
  To = std::min(To, Size);
  if (To <= Held) return true;
  // From the line that holds the first byte not held, and a stretch more than asked for
  // (what asks reads on, a little at a time).
  const int64_t Until = std::min(Size, std::max(To, Held + FFillStretch));
  if (Fill(Held, Until) < 0) return false;
  FRefilled += Until - Held;
  FBuffer.Raise(Until);
  return true;
}

namespace {

// The pass of the word "class" among the passes ("$" first, then kWordPasses).
constexpr size_t kClassPass = 4;
// The text in blocks of this size, each remembered by a hash: the next scan finds the
// first block that differs without a copy of the old text.
constexpr size_t kBlock = 4 * 1024;
// The lexer's look-ahead: a finding this close before a change is found again.
constexpr int64_t kNearChange = 256;

// A finding's place of the last scan, By bytes further (an edit before it moved it; a
// match's own: CodeExplorerMatches.h).
TCodeExplPlace MovedBy(TCodeExplPlace P, int64_t By) {
  P.Offset = uint32_t(int64_t(P.Offset) + By);
  return P;
}

// A hash of the findings, in their order, from their entries' hashes and their places:
// equal findings give an equal tree. A finding of the document is placed by its offset and
// where the lines up to it start, so those starts are folded once (up to the line of the
// last finding: text typed after every finding changes none) instead of a line and column
// looked up for each of millions of findings; those of referenced files keep their own.
uint64_t EntriesHash(const std::vector<TCodeExplPlace>& Places, size_t ForeignFrom,
                     const std::vector<TForeignPlace>& Foreign, const std::vector<uint32_t>& Lines,
                     const std::vector<uint32_t>& EntryHashes) {
  uint64_t H = 1469598103934665603ull, G = 0x9E3779B97F4A7C15ull;
  const auto Mix = [](uint64_t& X, uint64_t V) { X = (X ^ V) * 1099511628211ull; };
  const size_t Document = std::min(ForeignFrom, Places.size());
  uint32_t Last = 0;
  for (size_t I = 0; I < Document; ++I) {
    const TCodeExplPlace& P = Places[I];
    Mix(H, uint64_t(EntryHashes[P.Entry]) << 32 | P.Offset);
    Last = std::max(Last, P.Offset);
  }
  for (size_t I = Document; I < Places.size(); ++I) {
    const TCodeExplPlace& P = Places[I];
    Mix(H, uint64_t(EntryHashes[P.Entry]) << 32 | P.Offset);
    const TForeignPlace& F = Foreign[I - Document];
    Mix(G, uint64_t(uint32_t(F.Line)) << 32 | uint32_t(F.Column));
  }
  const size_t LinesRead =
      Document == 0 ? 0 : size_t(std::upper_bound(Lines.begin(), Lines.end(), Last) - Lines.begin());
  Mix(G, LinesRead);
  // (Two starts a step: the chain is as long as the lines are many.)
  for (size_t L = 0; L + 1 < LinesRead; L += 2) Mix(G, uint64_t(Lines[L]) << 32 | Lines[L + 1]);
  if (LinesRead % 2) Mix(G, Lines[LinesRead - 1]);
  Mix(H, Places.size());
  Mix(H, G);
  return H;
}

}  // namespace

// How many lines at the end of the text are as at the end of the last one scanned (the
// text after an edit's change, which only moved), by the kept hashes of its lines.
size_t TCodeExplorerScanner::SameLinesAtEnd(size_t Known) {
  const std::vector<uint32_t>& Lines = FKept.LineHashes;
  const size_t Was = Lines.size(), Count = size_t(FBuffer.LineCount());
  size_t Same = std::min({Known, Was, Count});
  while (Same < Was && Same < Count && Need(FBuffer.StartOf(Count - 1 - Same)) &&
         Lines[Was - 1 - Same] == FBuffer.LineHash(Count - 1 - Same))
    ++Same;
  return Same;
}

// Makes the kept hashes of the lines those of the text scanned now (SameLines at its end as
// at the end of the last one): four bytes a line, whatever the findings (a rescan takes
// those after its change over by them).
void TCodeExplorerScanner::KeepLineHashes(bool SameDocument, bool Same, int64_t Changed, size_t SameLines) {
  std::vector<uint32_t>& Lines = FKept.LineHashes;
  const size_t Was = SameDocument ? Lines.size() : 0, Count = size_t(FBuffer.LineCount());
  if (SameDocument && Same && Was == Count) return;
  SameLines = std::min({SameLines, Was, Count});
  // Those before the first change stay, those the same at the end move to their new places,
  // the rest are hashed.
  if (Count > Lines.size()) Lines.resize(Count);
  if (SameLines > 0)
    std::memmove(Lines.data() + (Count - SameLines), Lines.data() + (Was - SameLines), SameLines * sizeof(uint32_t));
  Lines.resize(Count);
  const size_t Kept = std::min({SameDocument ? FBuffer.LineOf(Changed) : 0, Count - SameLines, Was});
  if (Kept < Count - SameLines) Need(FBuffer.StartOf(Kept));
  for (size_t L = Kept; L < Count - SameLines; ++L) Lines[L] = FBuffer.LineHash(L);
}

int64_t TCodeExplorerScanner::BlockEnd(size_t K) const {
  return K + 1 < FKept.Blocks.size() ? int64_t(FKept.Blocks[K + 1].At) : FKept.Size;
}

size_t TCodeExplorerScanner::BlockFrom(int64_t At) const {
  return size_t(std::partition_point(FKept.Blocks.begin(), FKept.Blocks.end(),
                                     [At](const TBlock& B) { return int64_t(B.At) < At; }) -
                FKept.Blocks.begin());
}

int64_t TCodeExplorerScanner::FirstChange(std::string_view Text) {
  // (The blocks of a copy let go were found the same as they were copied: Base begins one.)
  // The lines told the same at the end, where this text leaves its end out, are not read:
  // with the text's size unchanged, blocks the same up to them mean the text is.
  const int64_t Count = FBuffer.LineCount(), Known = std::max(FKnownSameAtEnd, 0);
  const int64_t KnownFrom =
      Known > 0 && Known <= Count ? FBuffer.StartOf(size_t(Count - Known)) - (Count > Known ? 2 : 0) : INT64_MAX;
  for (size_t K = BlockFrom(FBuffer.Base()); K < FKept.Blocks.size(); ++K) {
    const int64_t At = FKept.Blocks[K].At, End = BlockEnd(K);
    if (End > int64_t(Text.size())) return At;
    if (End > FBuffer.Held()) {
      if (At >= KnownFrom && int64_t(Text.size()) == FKept.Size) break;
      if (!NeedTo(End)) return At;
    }
    if (klv::classlib::TextHash(Text.substr(size_t(At), size_t(End - At))) != FKept.Blocks[K].Hash) return At;
  }
  return int64_t(std::min<size_t>(size_t(FKept.Size), Text.size()));
}

static_assert(kBlock % TTextPages::kPage == 0, "what a copy lets go is whole blocks");

void TCodeExplorerScanner::BeginCopy(const std::string& Key, int64_t Size) {
  FWatch = TCopyWatch();
  FWatch.Active = FKept.Valid && FKept.Key == Key && !FDocumentLines.empty();
  FWatch.Size = Size;
  if (!FWatch.Active) return;
  for (const TFoundList& Finds : FKept.Passes) {
    FWatch.Readers.push_back(Finds.Reader());
    const bool Ended = FWatch.Readers.back().Done();
    FWatch.Ended.push_back(Ended);
    FWatch.Firsts.push_back(Ended ? TFound() : FWatch.Readers.back().Next());
    FWatch.Read.push_back(Ended ? 0 : 1);
  }
}

int64_t TCodeExplorerScanner::CopyAdvanced(std::string_view Copied) {
  if (!FWatch.Active || FWatch.Differs) return FWatch.Dropped;
  // The blocks copied whole, against those kept (as FirstChange compares them).
  while (FWatch.Blocks < FKept.Blocks.size()) {
    const int64_t At = FKept.Blocks[FWatch.Blocks].At, End = BlockEnd(FWatch.Blocks);
    if (End > FWatch.Size) {
      FWatch.Differs = true;
      break;
    }
    if (End > int64_t(Copied.size())) break;
    if (klv::classlib::TextHash(Copied.substr(size_t(At), size_t(End - At))) != FKept.Blocks[FWatch.Blocks].Hash) {
      FWatch.Differs = true;
      break;
    }
    ++FWatch.Blocks;
  }
  return WatchSameUpTo();
}

int64_t TCodeExplorerScanner::CopySameUpTo(int64_t Same) {
  if (!FWatch.Active || FWatch.Differs) return FWatch.Dropped;
  Same = std::clamp<int64_t>(Same, 0, std::min(FKept.Size, FWatch.Size));
  // The blocks that end by then.
  size_t Blocks = BlockFrom(Same + 1);
  if (Blocks > 0 && BlockEnd(Blocks - 1) > Same) --Blocks;
  FWatch.Blocks = std::max(FWatch.Blocks, Blocks);
  return WatchSameUpTo();
}

int64_t TCodeExplorerScanner::WatchSameUpTo() {
  // The text is the last one up to here at least: the scan finds its first change there or
  // further on, and so reads from where it would for a change here or further on.
  const int64_t Common = std::min(FKept.Size, FWatch.Size);
  const int64_t Same =
      std::min<int64_t>(FWatch.Blocks < FKept.Blocks.size() ? FKept.Blocks[FWatch.Blocks].At : FKept.Size, Common);
  const int64_t Reads = std::min(ReadsFrom(Same), Same - 2);
  FWatch.Dropped = std::max(FWatch.Dropped, Reads / int64_t(kBlock) * int64_t(kBlock));
  return FWatch.Dropped;
}

int64_t TCodeExplorerScanner::ReadsFrom(int64_t Changed) {
  // A pass reads again from the line of the first of its matches that read past the change
  // (or come close to it), a class's members from the class, a twin's always; the lexer of
  // comments and strings from its last point before the change.
  int64_t From = Changed - kNearChange;
  const auto Reaches = [&](const TFound& F) { return int64_t(F.Extent) + kNearChange > Changed; };
  for (size_t W = 0; W < FWatch.Readers.size(); ++W) {
    // (A class with no body is read again only if the braces after it close it.)
    // (Whole stretches of a pass's matches that read nothing near the change are passed by
    // at once: a big document's passes hold millions.)
    if (!FWatch.Ended[W] && !Reaches(FWatch.Firsts[W]) &&
        FKept.Passes[W].SkipNotReaching(Changed - kNearChange, FWatch.Read[W], FWatch.Readers[W])) {
      FWatch.Ended[W] = FWatch.Readers[W].Done();
      if (!FWatch.Ended[W]) {
        FWatch.Firsts[W] = FWatch.Readers[W].Next();
        ++FWatch.Read[W];
      }
    }
    while (!FWatch.Ended[W] &&
           (!Reaches(FWatch.Firsts[W]) || (W == kClassPass && BodylessMayStay(FWatch.Firsts[W], Changed)))) {
      if (FWatch.Readers[W].Done()) {
        FWatch.Ended[W] = true;
      } else {
        FWatch.Firsts[W] = FWatch.Readers[W].Next();
        ++FWatch.Read[W];
      }
    }
    if (!FWatch.Ended[W]) From = std::min<int64_t>(From, FWatch.Firsts[W].P);
  }
  for (; FWatch.Member < FKept.Members.size(); ++FWatch.Member) {
    const TMembers& M = FKept.Members[FWatch.Member];
    // (Its members read past the change when the furthest does.)
    if (M.Count > 0 && Reaches(TFound{M.P, M.MaxExtent, 0})) {
      From = std::min<int64_t>(From, M.P);
      break;
    }
  }
  From = std::min(From, FQuiet.ResumeAt(LexStartFor(FKept.Key), Changed));
  if (From <= 0) return 0;
  // From the start of its line, and the byte before (a match there reads it).
  const auto Line = std::upper_bound(FDocumentLines.begin(), FDocumentLines.end(), uint32_t(From));
  return std::max<int64_t>(int64_t(Line == FDocumentLines.begin() ? 0 : *std::prev(Line)) - 8, 0);
}

// Keeps the findings of Finds that read only text before Changed and stand before the
// line that holds the first one that did not; returns where the pass goes on from.
int64_t TCodeExplorerScanner::KeepBefore(TFoundList& Finds, int64_t Changed,
                                         bool (TCodeExplorerScanner::*Passes)(const TFound&, int64_t) const) const {
  int64_t First = Changed - kNearChange;
  // (the later ones stand after it)
  if (!Passes) {
    if (TFound F; Finds.FirstReaching(Changed, F)) First = std::min<int64_t>(First, F.P);
  } else {
    for (const TFound F : Finds) {
      if (F.P >= First) break;
      if (int64_t(F.Extent) > Changed && !(this->*Passes)(F, Changed)) {
        First = F.P;
        break;
      }
    }
  }
  const int64_t From = First <= 0 ? 0 : FBuffer.LineStartOf(First);
  Finds.EraseFrom(From);
  return From;
}

const TCodeExplorerScanner::TBodyless* TCodeExplorerScanner::BodylessAt(int32_t P) const {
  const auto It = std::lower_bound(FKept.Bodyless.begin(), FKept.Bodyless.end(), uint32_t(P),
                                   [](const TBodyless& B, uint32_t At) { return B.P < At; });
  return It != FKept.Bodyless.end() && It->P == uint32_t(P) ? &*It : nullptr;
}

bool TCodeExplorerScanner::BodylessMayStay(const TFound& F, int64_t Changed) const {
  if (F.Extent != uint32_t(INT32_MAX) || int64_t(F.P) + kNearChange > Changed) return false;
  const TBodyless* B = BodylessAt(F.P);
  if (!B || int64_t(B->Until) > Changed) return false;
  if (B->Depth == 0) return true;
  const size_t K = BlockFrom(B->Until);
  return K < FKept.Blocks.size() && FKept.Blocks[K].At == B->Until;
}

bool TCodeExplorerScanner::BodylessStill(const TFound& F, int64_t Changed) const {
  if (!BodylessMayStay(F, Changed)) return false;
  const TBodyless* B = BodylessAt(F.P);
  if (B->Depth == 0) return true;
  const size_t Block = BlockFrom(B->Until);
  return Block < FBraceSuffix.size() && FBraceSuffix[Block] < B->Depth;
}

void TCodeExplorerScanner::KeepBlocks(bool SameDocument, bool Same, int64_t Changed, int64_t TailWas, int64_t Moved) {
  std::vector<TBlock>& Blocks = FKept.Blocks;
  const std::string_view Text = FBuffer.Text();
  // The blocks from ReadFrom to ReadTo are made anew, from their text.
  size_t ReadFrom = 0, ReadTo = 0;
  if (!SameDocument) {
    Blocks.clear();
    if (!NeedTo(int64_t(Text.size())) || !Need(0)) return;
    Blocks.reserve(Text.size() / kBlock + 1);
    for (size_t At = 0; At < Text.size(); At += kBlock) Blocks.push_back({uint32_t(At)});
    ReadTo = Blocks.size();
  } else if (!Same) {
    // Those that end by the change stay, but a short last one (text typed at the end grows
    // it rather than follow it).
    size_t Kept = BlockFrom(Changed + 1);
    if (Kept > 0 && BlockEnd(Kept - 1) > Changed) --Kept;
    if (Kept > 0 && Kept == Blocks.size() && BlockEnd(Kept - 1) - int64_t(Blocks[Kept - 1].At) < int64_t(kBlock))
      --Kept;
    const int64_t KeptEnd = Kept == 0 ? 0 : BlockEnd(Kept - 1);
    // Those that begin in the end left alone move, after the ones read anew.
    size_t Tail = TailWas >= 0 ? std::max(BlockFrom(TailWas), Kept) : Blocks.size();
    if (Tail < Blocks.size() && int64_t(Blocks[Tail].At) + Moved < KeptEnd) Tail = Blocks.size();
    const int64_t TailAt = Tail < Blocks.size() ? int64_t(Blocks[Tail].At) + Moved : int64_t(Text.size());
    std::vector<TBlock> Moving(Blocks.begin() + std::ptrdiff_t(Tail), Blocks.end());
    for (TBlock& B : Moving) B.At = uint32_t(int64_t(B.At) + Moved);
    Blocks.resize(Kept);
    if (!NeedTo(TailAt) || !Need(KeptEnd)) return;
    for (int64_t At = KeptEnd; At < TailAt; At += int64_t(kBlock)) Blocks.push_back({uint32_t(At)});
    ReadFrom = Kept;
    ReadTo = Blocks.size();
    Blocks.insert(Blocks.end(), Moving.begin(), Moving.end());
  }
  for (size_t K = ReadFrom; K < ReadTo; ++K) {
    TBlock& B = Blocks[K];
    const size_t End = K + 1 < Blocks.size() ? size_t(Blocks[K + 1].At) : Text.size();
    ForEachBrace(Text, B.At, End, [&B](size_t, bool Opens) {
      if (Opens)
        ++B.Net;
      else if (-(--B.Net) > B.Deficit)
        B.Deficit = -B.Net;
    });
    B.Hash = klv::classlib::TextHash(Text.substr(B.At, End - B.At));
  }
  // From the last block back: the most closed beyond opened from each block's start on.
  FBraceSuffix.assign(Blocks.size() + 1, 0);
  for (size_t K = Blocks.size(); K-- > 0;)
    FBraceSuffix[K] = std::max(Blocks[K].Deficit, FBraceSuffix[K + 1] - Blocks[K].Net);
}

void TCodeExplorerScanner::KeepBodyless(const TFoundList& Classes, int64_t From, int64_t TailFrom, int64_t Moved) {
  std::vector<TBodyless>& Kept = FKept.Bodyless;
  const auto Below = [](const TBodyless& B, uint32_t At) { return B.P < At; };
  // Those of the lines the same at the end hold there as they did, moved (what decides them
  // is the text from them to the end).
  std::vector<TBodyless> Tail;
  if (TailFrom != INT64_MAX)
    Tail.assign(std::lower_bound(Kept.begin(), Kept.end(), uint32_t(TailFrom - Moved), Below), Kept.end());
  Kept.erase(std::lower_bound(Kept.begin(), Kept.end(), uint32_t(std::max<int64_t>(From, 0)), Below), Kept.end());
  const std::string_view Text = FBuffer.Text();
  constexpr int64_t kWord = 5;  // "class"
  // A class still never closed: the braces it opened that are open at the end of its block.
  const auto OpenAtBlockEnd = [&](int64_t Open, TBodyless& B) {
    const size_t K = BlockFrom(Open + 1);
    const size_t End = K < FKept.Blocks.size() ? size_t(FKept.Blocks[K].At) : Text.size();
    if (!NeedTo(int64_t(End))) return;
    for (size_t I = size_t(Open); I < End; ++I) B.Depth += Text[I] == '{' ? 1 : Text[I] == '}' ? -1 : 0;
    B.Until = uint32_t(End);
  };
  for (const TFound F : Classes.RunFrom(From)) {
    if (F.P < From || F.Extent != uint32_t(INT32_MAX) || !F.Yields || F.P < FBuffer.Base()) continue;
    // Those of the lines the same at the end as they were, moved, with the blocks there.
    if (F.P >= TailFrom) {
      // (None there: none here, the text after it read as it did.)
      const auto There = std::lower_bound(Tail.begin(), Tail.end(), uint32_t(F.P - Moved), Below);
      if (There != Tail.end() && There->P == uint32_t(F.P - Moved))
        Kept.push_back({uint32_t(F.P), uint32_t(There->Until + Moved), There->Depth});
      continue;
    }
    // (A class read anew that no brace closes read the text to its end.)
    if (!NeedTo(int64_t(Text.size()))) return;
    const std::string_view Rest = Text.substr(size_t(F.P + kWord));
    const size_t O = Rest.find('{');
    if (O == std::string_view::npos) continue;
    const std::string_view Head = Rest.substr(0, O);
    if (Head.find('}') != std::string_view::npos) continue;
    const int64_t Open = F.P + kWord + int64_t(O);
    TBodyless B{uint32_t(F.P), uint32_t(Open + 1), 0};
    if (HeadAllowsBody(Head)) {
      const int64_t Close = MatchingBrace(Open);
      if (Close >= 0)
        B.Until = uint32_t(Close + 1);  // an empty body
      else
        OpenAtBlockEnd(Open, B);
    }
    Kept.push_back(B);
  }
}

void TCodeExplorerScanner::Run(const std::string& Key, const std::atomic<bool>* Restart) {
  FBraces = TBraces();
  FIndex.clear();
  FCurrentClass.clear();
  FCurrentFile = Key;
  FRestart = Restart;
  // (The watch of a copy reads the lists the scan changes.)
  FWatch = TCopyWatch();
  // (A text that could not be held whole is scanned as a stale one: nothing found.)
  FAbandoned = std::exchange(FStale, false);
  const std::string_view Text = FBuffer.Text();
  // What of the last scan of this document still holds: the findings before its first
  // changed block, unless they read into it.
  const TLexStart Lang = LexStartFor(Key);
  int64_t Changed = 0;
  const bool SameDocument = FKept.Valid && FKept.Key == Key;
  if (SameDocument)
    Changed = FirstChange(Text);
  else
    Need(0);
  const bool Same = FKept.Valid && FKept.Key == Key && Changed == FKept.Size && int64_t(Text.size()) == FKept.Size;
  // What the last scan's text was, for the shift of what only moved.
  FShift = {};
  FTakenOver = 0;
  const int64_t SizeWas = FKept.Size, TextSize = int64_t(Text.size());
  const size_t LineCountWas = SameDocument ? FKept.LineHashes.size() : 0;
  // The lines the same at the end, counted back from it.
  // (A final line break taken away or added moves them two bytes less or more than the
  // text's size says: then none counts as the same.)
  // (Those the caller knew the same are not compared; the comparison goes on above them: a
  // document loaded again whole tells none.)
  const size_t SameLines = SameDocument && !Same && FBuffer.EndsWithBreak() == FKept.EndsWithBreak
                               ? SameLinesAtEnd(size_t(std::max(FKnownSameAtEnd, 0)))
                               : 0;
  // The findings in those lines (all but the first of them) are the last scan's, moved, when
  // the text there lexes as it did: taken over, not found again. From TailFrom on here,
  // TailWas there, Moved bytes further.
  const int64_t Moved = TextSize - SizeWas;
  int64_t TailFrom = INT64_MAX, TailWas = INT64_MAX;
  if (SameLines > 1 && SameLines < size_t(FBuffer.LineCount())) {
    TailFrom = FBuffer.StartOf(size_t(FBuffer.LineCount()) - SameLines + 1);
    TailWas = TailFrom - Moved;
    // (after what the front keeps, there as here)
    if (TailFrom < Changed || TailWas < Changed) TailFrom = TailWas = INT64_MAX;
  }
  // Whether the stretches of comments and strings from there on are those there (one open
  // across the line before: from that line on).
  bool QuietHolds = false;
  if (!Same && (!SameDocument || Need(FQuiet.ResumeAt(Lang, Changed) - 8))) {
    // (The stretches from the lines the same at the end on are taken over, moved, once the
    // lexer meets the state it had there: of a copy that left its end out, it reads up to
    // what is held, and all of it when it meets none there.)
    if (TailFrom == INT64_MAX) NeedTo(TextSize);
    if (SameDocument) {
      // (More of it asked for each time it stops: a lexer that never meets a state it had
      // reads to the end.)
      for (int64_t More = FFillStretch;; More *= 2) {
        const int64_t Held = FBuffer.Held();
        QuietHolds = FQuiet.Update(Text, Lang, Changed, TailFrom, Moved, Held < TextSize ? Held : INT64_MAX);
        if (!FQuiet.StoppedAtWall() || !NeedTo(Held + More)) break;
      }
    } else {
      FQuiet.Build(Text, Lang);
    }
  }
  KeepBlocks(SameDocument, Same, Changed, TailWas == INT64_MAX ? -1 : TailWas, Moved);
  if (!QuietHolds) TailFrom = TailWas = INT64_MAX;
  // (A change in the first block keeps nothing before it, but still takes the end over.)
  const bool Takes = TailFrom != INT64_MAX;
  // The members' lists are made anew below beside the kept ones: room for as many as the
  // document's last scan found is set aside at once (grown by doubling, a big document's
  // lists were three times their size at the height of the scan).
  const size_t MembersWere = SameDocument ? FKept.Members.size() : 0;
  const size_t MemberBytesWere = SameDocument ? FKept.MemberFinds.Bytes() : 0;
  FKept.Valid = false;
  FKept.Key = Key;
  FQuietNow = &FQuiet;
  // Where the last text's lines started places nothing the scan reads (the findings are
  // placed by the new text's lines once it ends): let go before the scan, not beside the
  // new ones at its height.
  std::vector<uint32_t>().swap(FDocumentLines);
  // Nothing holds: the findings are written anew into the storage the last ones used.
  if (Changed == 0 && !Takes) {
    // Nothing of them is kept: their storage goes before the new lists are made.
    std::vector<TMembers>().swap(FKept.Members);
    FKept.MemberFinds.Release();
    ClearFindings();
    // A big document's findings are millions: grown by doubling, the old storage and the
    // new are both full at each step. Room for about as many as a script's variables
    // suggest (each "$" a finding, found again in its class), and an eighth more for the
    // rescans to grow in, is set aside at once instead; what is not written is never
    // touched, and an estimate short of the findings only means the doubling from there.
    const size_t Variables = std::min<size_t>(2 * size_t(std::count(Text.begin(), Text.end(), '$')), Text.size() / 16);
    const size_t Estimate = Variables + Variables / 8 + 1024;
    // So for the distinct entries (as many as the findings when every name is new).
    if (Estimate > FEntries.capacity()) FEntries.reserve(Estimate);
    if (Estimate > FTable.capacity()) {
      FTable.reserve(Estimate);
      FTableHashes.reserve(Estimate);
    }
  }
  const size_t TextsBefore = FTexts.Bytes();
  const size_t TableBefore = FTable.size();
  // The lookup let go after the last scan is made again only once this one looks up more
  // than a few entries (a letter typed finds a handful).
  FLinearLookups = 0;
  FWrite = FRead = FSegment = 0;
  FOverflow.clear();
  const int64_t Everything = int64_t(Text.size()) + 1;
  const int64_t Limit = Same ? kToTheEnd : Changed;
  std::vector<const char*> Words{"$"};
  Words.insert(Words.end(), std::begin(kWordPasses), std::end(kWordPasses));
  FKept.Passes.resize(Words.size());
  constexpr size_t kFirstLinkPass = 5;
  size_t ClassBase = 0, KeptClasses = 0, LinksFrom = 0, LinksTo = 0;
  for (size_t W = 0; W < Words.size(); ++W) {
    TFoundList& Finds = FKept.Passes[W];
    if (Changed == 0 && !Takes) Finds.clear();
    // The entries a list of matches yields are numbered in order.
    const size_t Old = Finds.Yielding();
    // The matches of the lines the same at the end, moved, taken before the list is cut
    // back (packed: a line typed near the top of a big document moves millions). The
    // places of those that yield (the last of this pass's) stay where they stand until the
    // changed stretch is scanned, then move down after its places, moved: no copy of them.
    TFoundList TailFinds;
    size_t TailYield = 0;
    if (TailWas != INT64_MAX)
      for (const TFound F : Finds.RunFrom(TailWas))
        if (F.P >= TailWas) {
          TailFinds.push_back(MovedBy(F, Moved));
          TailYield += F.Yields;
        }
    const int64_t From =
        Same ? Everything : KeepBefore(Finds, Limit, W == kClassPass ? &TCodeExplorerScanner::BodylessStill : nullptr);
    KeepSegment(Old - TailYield, Finds.Yielding());
    if (W == kClassPass) {
      ClassBase = FSegment;
      KeptClasses = Finds.size();
    }
    if (W == kFirstLinkPass) LinksFrom = FSegment;
    FCollecting = &Finds;
    if (From < Everything && From < TailFrom && Need(From - 8))
      Pass(Words[W], From, TailFrom == INT64_MAX ? INT64_MAX : TailFrom - 1);
    if (!FAbandoned) {
      Finds.Append(TailFinds.All());
      // What the changed stretch found beyond the room its old places left goes in first.
      EndSegment();
      for (size_t K = 0; K < TailYield; ++K) FEntries[FWrite++] = MovedBy(FEntries[FRead++], Moved);
      FTakenOver += TailFinds.size();
      // (The classes' records from where the pass began again, those taken over too.)
      if (W == kClassPass && !Same) KeepBodyless(Finds, std::min(From, TailFrom), TailFrom, Moved);
    } else {
      FRead += TailYield;
    }
    EndSegment();
  }
  LinksTo = FWrite;
  // What the next scan tells its changes by, hashed before the classes' bodies are read:
  // those go through the text in order, and a copy in pages lets go of it behind them.
  if (!FAbandoned) KeepLineHashes(SameDocument, Same, Changed, SameLines);
  // Class bodies, for the classes found (the passes add members, not classes): a class
  // whose body and members read nothing changed keeps its members; the members of two
  // classes of one name are found anew and told apart.
  // Each class with a body, by a hash of its name folded (a big document has tens of
  // thousands of classes, and a map of their names cost a rescan more than its passes).
  // The names are identifiers, ASCII only. Two names of one hash are taken for one name:
  // the members are then only found anew, never wrongly kept.
  const TFoundList& Classes = FKept.Passes[kClassPass];
  // The classes' entries are those of the yielding matches, in order.
  const auto ClassAt = [&](size_t Entry) -> const TCodeExplEntry& { return FTable[FEntries[ClassBase + Entry].Entry]; };
  // (Four bytes a hash: they are made beside the whole text, at the height of a scan.)
  std::vector<uint32_t> NameOf, SortedNames;
  NameOf.reserve(Classes.size());
  for (size_t Entry = 0; const TFound C : Classes)
    if (C.Yields && !ClassAt(Entry++).Additional.empty()) {
      uint64_t H = 1469598103934665603ull;
      for (char Ch : ClassAt(Entry - 1).Name) H = (H ^ Lower(static_cast<unsigned char>(Ch))) * 1099511628211ull;
      NameOf.push_back(uint32_t(H ^ H >> 32));
    }
  SortedNames = NameOf;
  std::sort(SortedNames.begin(), SortedNames.end());
  // Whether each class has a twin, a bit each: the hashes go before the members' lists are
  // made (they were a part of a big document's rescan peak).
  // (Looked up among the hashes that repeat, mostly few: not among every class's.)
  std::vector<uint32_t> Repeated;
  for (size_t I = 1; I < SortedNames.size(); ++I)
    if (SortedNames[I] == SortedNames[I - 1] && (Repeated.empty() || Repeated.back() != SortedNames[I]))
      Repeated.push_back(SortedNames[I]);
  std::vector<uint32_t>().swap(SortedNames);
  std::vector<bool> TwinOf(NameOf.size());
  if (!Repeated.empty())
    for (size_t I = 0; I < NameOf.size(); ++I)
      TwinOf[I] = std::binary_search(Repeated.begin(), Repeated.end(), NameOf[I]);
  std::vector<uint32_t>().swap(NameOf);
  // Where the next class with a twin after class No stands (UINT32_MAX: none), read ahead
  // in the list of classes (asked for in the classes' order, the reading only goes on).
  struct TAhead {
    TFoundList::TReader Reader;
    size_t Left, Entry = 0, No = 0;
    uint32_t P = UINT32_MAX;
    size_t PNo = SIZE_MAX;
  } Ahead{Classes.Reader(), Classes.size()};
  const auto NextTwinAfter = [&](size_t No) -> uint32_t {
    if (Ahead.PNo != SIZE_MAX && Ahead.PNo > No) return Ahead.P;
    Ahead.P = UINT32_MAX;
    Ahead.PNo = SIZE_MAX;
    while (Ahead.Left > 0) {
      const TFound C = Ahead.Reader.Next();
      --Ahead.Left;
      if (!C.Yields || ClassAt(Ahead.Entry++).Additional.empty()) continue;
      const size_t This = Ahead.No++;
      if (This > No && TwinOf[This]) {
        Ahead.P = uint32_t(C.P);
        Ahead.PNo = This;
        break;
      }
    }
    return Ahead.P;
  };
  // The members' matches are listed anew, class by class: the kept ones copied, the others
  // found again (those of the classes the change dropped are gone with them).
  std::vector<TMembers> Members;
  TFoundList MemberFinds;
  Members.reserve(MembersWere);
  MemberFinds.reserve(MemberBytesWere);
  // The members of the classes in the lines the same at the end, that may take them over,
  // moved: the places they yield, copied before the places are written over.
  struct TTailClass {
    int32_t P;     // the class's place there
    size_t First;  // its places in TailPlaces
    uint32_t Places, Begin, Count, Bytes, MaxExtent;
    bool Twin, Shared, Leads;
  };
  std::vector<TTailClass> TailClasses;
  // The bytes of a class's list of members (the lists stand one after another).
  const auto RunBytes = [&](std::vector<TMembers>::const_iterator M) {
    const auto Next = std::next(M);
    return uint32_t((Next == FKept.Members.cend() ? FKept.MemberFinds.Bytes() : Next->Begin) - M->Begin);
  };
  std::vector<TCodeExplPlace, TBigPageAllocator<TCodeExplPlace>> TailPlaces;
  if (TailWas != INT64_MAX) {
    size_t At = FRead;
    // (Room for all the members' places at most: grown by doubling, a big document's
    // tail of a million was copied twice over into fresh pages.)
    TailPlaces.reserve(FEntries.size() - std::min(FRead, FEntries.size()));
    for (auto M = FKept.Members.cbegin(); M != FKept.Members.cend(); ++M) {
      const size_t Yield = M->Yields;
      if (M->P >= TailWas && At + Yield <= FEntries.size()) {
        TailClasses.push_back({M->P, TailPlaces.size(), uint32_t(Yield), M->Begin, M->Count, RunBytes(M), M->MaxExtent,
                               bool(M->Twin), bool(M->Shared), M->Leads});
        for (size_t K = At; K < At + Yield; ++K) TailPlaces.push_back(MovedBy(FEntries[K], Moved));
      }
      At += Yield;
    }
  }
  auto Was = FKept.Members.cbegin();
  ForgetTwinsMet();
  // How far the passes of the twin classes so far have read. A class pass reads whole
  // lines, so a member can only be found twice by classes whose lines meet; the classes
  // come in the order of their places, and once one begins on a line past that reach, no
  // later one reads a member met before. The members remembered go then: a big document
  // of repeated class names would otherwise hold a key for every member it has.
  int64_t TwinReach = -1;
  // The places of the twins kept since the last one that forgot, that the next ones may
  // meet: their members go into the table of those met only when a twin is found anew (a
  // class whose body holds hundreds of twins keeps them all on a letter typed after it).
  struct TUnseen {
    size_t From, To;  // in FEntries
    uint32_t Name;    // the number of the class's name
  };
  std::vector<TUnseen> Unseen;
  // Whether the twins since the last that forgot all took their members over.
  bool GroupTakenOver = false;
  const auto SeeKept = [&] {
    for (const TUnseen& U : Unseen)
      for (size_t K = U.From; K < U.To; ++K) TwinMeets(U.Name, FEntries[K].Offset);
    Unseen.clear();
  };
  const auto ForgetTwins = [&] {
    ForgetTwinsMet();
    Unseen.clear();
  };
  size_t ClassNo = 0, NextEntry = 0, NearLine = 0;
  TFoundList::TReader ClassReader = Classes.Reader();
  for (size_t I = 0; I < Classes.size(); ++I) {
    const TFound C = ClassReader.Next();
    if (FAbandoned) break;
    // Nothing reads the text before a class's line once the classes before it are done.
    // (The line's start is looked for only when that would give pages back.)
    if (C.P - 8 >= FBuffer.Base() + TScanBuffer::kLetGoStretch) FBuffer.LetGoBefore(FBuffer.LineStartOf(C.P) - 8);
    if (!C.Yields) continue;
    const size_t Entry = NextEntry++;
    if (ClassAt(Entry).Additional.empty()) continue;
    FTwinClass = TwinOf[ClassNo++];
    if (FTwinClass)
      FTwinName =
          FTwinNames.try_emplace(AnsiLowerCase(ClassAt(Entry).Name.str()), uint32_t(FTwinNames.size())).first->second;
    // The last scan's members stand class by class in the order of the classes kept; the
    // rest of them belonged to classes dropped, free to write over.
    const bool Kept = I < KeptClasses;
    if (!Kept) FRead = FEntries.size();
    // The classes stand by place here as there: one walk over the last scan's list.
    while (Kept && Was != FKept.Members.end() && Was->P < C.P) ++Was;
    const bool Had = Kept && Was != FKept.Members.end() && Was->P == C.P;
    const size_t Old = !Had ? 0 : Was->Yields;
    // Each class's run reads alone.
    const uint32_t Begin = uint32_t(MemberFinds.Restart());
    const size_t CountBefore = MemberFinds.size();
    // The body's bounds (a copy: the passes add to the findings and the entries), read for
    // a class with a twin and a class scanned anew.
    std::string Bounds;
    size_t Bar = std::string::npos;
    int64_t ClassEnd = -1;
    const auto ReadBounds = [&] {
      Bounds = AdditionalAt(ClassAt(Entry), FEntries[ClassBase + Entry].Offset);
      Bar = Bounds.find('|');
      if (Bar != std::string::npos) ClassEnd = std::atoll(Bounds.c_str() + Bar + 1);
    };
    if (FTwinClass) ReadBounds();
    // The twins before a class read no line of its own when it begins past their reach:
    // what they found is forgotten then.
    // (The lines of places near the class's, found from the line found last.)
    const bool Forgets =
        FTwinClass && (TwinReach < 0 || FBuffer.LineOf(TwinReach, NearLine) < FBuffer.LineOf(C.P, NearLine));
    // Whether the next twin begins on a line this one's or those before it read, and may
    // meet their members.
    const auto NextMeets = [&] {
      const uint32_t Next = NextTwinAfter(ClassNo - 1);
      return Next != UINT32_MAX &&
             FBuffer.LineOf(std::max(TwinReach, ClassEnd), NearLine) >= FBuffer.LineOf(Next, NearLine);
    };
    // A twin whose members it did not find anew (their places From to To of the findings,
    // kept or taken over): they are noted for the next twins that may meet them.
    const auto PassedTwin = [&](size_t From, size_t To, bool TookOver) {
      if (Forgets) ForgetTwins();
      if (NextMeets()) Unseen.push_back({From, To, FTwinName});
      GroupTakenOver = TookOver;
      TwinReach = std::max(TwinReach, ClassEnd);
    };
    // A class before the change keeps its members, a twin's too: the twins before it stand
    // in the same text, and those whose bodies read past the change still read all of its
    // lines (the braces before the change open and close as they did), so its members are
    // told apart from theirs as they were. Its kept members are remembered for the twins
    // after it that meet them and are found anew.
    if (Had && (!FTwinClass || ClassEnd >= 0) && C.Extent <= Limit && (Same || C.Extent + kNearChange <= Changed) &&
        Was->MaxExtent <= Limit) {
      KeepSegment(Old, Old);
      MemberFinds.AppendRun(FKept.MemberFinds.Data() + Was->Begin, RunBytes(Was), Was->Count, Old, 0, false);
      Members.push_back({C.P, Begin, Was->Count, FTwinClass ? 1u : 0u, FTwinClass ? Was->Shared : 0u, Forgets,
                         uint32_t(Old), Was->MaxExtent});
      if (FTwinClass) PassedTwin(FWrite - Old, FWrite, false);
      continue;
    }
    // A class of the lines the same at the end takes its members over, moved. A twin's
    // members were told apart from those of the twins from the one its reach began with:
    // it takes them over when that one stands in those lines too, began the reach there
    // last time as well, and every twin from it on took its members over (those lines read
    // as they did, so what they met is what they met then).
    if (!Kept && int64_t(C.P) >= TailFrom) {
      const int64_t There = int64_t(C.P) - Moved;
      const auto T = std::lower_bound(TailClasses.begin(), TailClasses.end(), There,
                                      [](const TTailClass& A, int64_t P) { return A.P < P; });
      // (A class that was a twin then and is none now, or the other way round, is found
      // anew.)
      const bool Found = T != TailClasses.end() && T->P == There && T->Twin == FTwinClass;
      if (Found && (!FTwinClass || (ClassEnd >= 0 && (Forgets ? T->Leads : GroupTakenOver && !T->Leads)))) {
        KeepSegment(0, 0);
        MemberFinds.AppendRun(FKept.MemberFinds.Data() + T->Begin, T->Bytes, T->Count, T->Places, Moved,
                              T->MaxExtent == uint32_t(INT32_MAX));
        const size_t From = FWrite;
        for (size_t K = T->First; K < T->First + T->Places; ++K) Emit(TailPlaces[K]);
        EndSegment();
        FTakenOver += T->Count;
        const uint32_t Furthest =
            T->MaxExtent == uint32_t(INT32_MAX) || T->Count == 0 ? T->MaxExtent : uint32_t(T->MaxExtent + Moved);
        Members.push_back(
            {C.P, Begin, T->Count, FTwinClass ? 1u : 0u, FTwinClass ? T->Shared : 0u, Forgets, T->Places, Furthest});
        if (FTwinClass) PassedTwin(From, FWrite, true);
        continue;
      }
    }
    KeepSegment(Old, 0);
    FCollecting = &MemberFinds;
    if (!FTwinClass) ReadBounds();
    const std::string Name = ClassAt(Entry).Name.str();
    if (FTwinClass && Forgets) ForgetTwins();
    if (FTwinClass) SeeKept();
    const bool Shared = FTwinClass && !FTwinSeen.empty();
    ClassPasses(Name, Bounds, 0);
    if (FTwinClass && Bar != std::string::npos) TwinReach = std::max<int64_t>(TwinReach, FClassEnd);
    EndSegment();
    const uint32_t Found = uint32_t(MemberFinds.size() - CountBefore);
    const TFoundList::TRun Run = MemberFinds.Run(Begin, Found);
    Members.push_back({C.P, Begin, Found, FTwinClass ? 1u : 0u, Shared ? 1u : 0u, Forgets, uint32_t(YieldingCount(Run)),
                       FurthestExtent(Run)});
    if (FTwinClass) GroupTakenOver = false;
  }
  FKept.Members.swap(Members);
  FKept.MemberFinds.swap(MemberFinds);
  // What is left of the last scan's findings was dropped.
  FEntries.erase(FEntries.begin() + ptrdiff_t(FWrite), FEntries.end());
  FWrite = FRead = FSegment = FEntries.size();
  FTwinClass = false;
  // Its table goes too: with a big document of repeated class names it held every member.
  FTwinSeen.clear();
  std::unordered_map<std::string, uint32_t>().swap(FTwinNames);
  FCollecting = nullptr;
  FCurrentClass.clear();
  FQuietNow = nullptr;
  if (!FAbandoned) {
    FKept.Size = int64_t(Text.size());
    FKept.EndsWithBreak = FBuffer.EndsWithBreak();
    FKept.Valid = true;
  }
  // Referenced files, one level deep; their findings are told apart from all before them.
  // Only the link passes name files.
  // The document's lines, which place its findings from now on (the referenced files' texts
  // take the buffer); the findings of those files are placed as found.
  FLastGivenCrLf = FBuffer.GivenCrLf();
  FDocumentLines = FBuffer.TakeStarts();
  if (SameLines > 0 && !Same) {
    // From the first of the lines the same at the end.
    FShift.FromLine = int32_t(FDocumentLines.size() - SameLines) + 1;
    FShift.Lines = int32_t(int64_t(FDocumentLines.size()) - int64_t(LineCountWas));
    FShift.Bytes = TextSize - SizeWas;
    if (!FShift.Moves()) FShift = {};
  }
  FForeign.clear();
  FForeignFrom = FEntries.size();
  bool Indexed = false;
  for (size_t I = LinksFrom; I < LinksTo && !FAbandoned; ++I) {
    const TCodeExplEntry& Link = FTable[FEntries[I].Entry];
    if (Link.Category != CatFiles() || Link.Additional.empty()) continue;
    const std::string Path = Link.Additional;
    size_t Dot = Path.rfind('.');
    size_t Slash = Path.find_last_of("/\\");
    std::string Ext = (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) ? "" : Path.substr(Dot);
    if (!IsEditableExt(Ext)) continue;
    std::string FileText;
    if (!ReadFile || !ReadFile(Path, FileText)) continue;  // unreadable: go on with the next
    if (!Indexed) {
      const TCodeExplFindings Found = Entries();
      for (size_t J = 0; J < FEntries.size(); ++J) {
        const TCodeExplEntry& E = FTable[FEntries[J].Entry];
        int32_t L = 0, C = 0;
        Found.PlaceOf(J, L, C);
        FIndex.emplace(EntryKey(E.Name, FScopes[E.Scope].ClassName(), L, C), int32_t(J));
      }
      Indexed = true;
    }
    FCurrentClass.clear();
    FCurrentFile = Path;
    FBuffer.SetText(FileText);
    FBraces = TBraces();
    TQuietMap FileQuiet;
    FileQuiet.Build(FBuffer.Text(), LexStartFor(Path));
    FQuietNow = &FileQuiet;
    for (const char* W : {"$", "var", "function", "sub", "class"}) Pass(W, 0);
    size_t Classes = FEntries.size();
    for (size_t J = 0; J < Classes; ++J) {
      const TCodeExplEntry& E = FTable[FEntries[J].Entry];
      if (E.Category == CatClasses() && FScopes[E.Scope].FileName() == FCurrentFile && !E.Additional.empty()) {
        const std::string Name = E.Name.str(), Bounds = AdditionalAt(E, FEntries[J].Offset);
        ClassPasses(Name, Bounds, 0);
      }
    }
    FQuietNow = nullptr;
    FCurrentClass.clear();
  }
  if (FAbandoned) {
    FKept.Valid = false;
    FShift = {};
  }
  FBuffer.Clear();
  FBraces = TBraces();
  FTexts.EndScan();
  if (Changed != 0 || Takes) {
    FTextsByRescans += FTexts.Bytes() - TextsBefore;
    FAddedByRescans += FTable.size() - TableBefore;
    CompactEntries();
    CompactTexts();
  }
  // The lookup of the entries stays for the next scan, unless they are many (a document of
  // distinct names has millions, and their slots weighed on the tree's build that follows;
  // it is made again at the next scan, in a fraction of that scan's time).
  if (FTable.size() > FKeptLookupEntries) FLookup.clear();
  FLastHash =
      EntriesHash(FEntries, FForeignFrom, FForeign, FDocumentLines, FTableHashes) ^ std::hash<std::string>()(Key);
}

// ---------------------------------------------------------------------------------------

TCopyStep CopyTextStep(const TKlvEditStringList* Lines, const std::string& Key, TTextCopy& Copy, size_t Budget,
                       int64_t Limit) {
  const uint64_t Stamp = Lines ? Lines->GetTextStamp() : 0;
  const int32_t Count = Lines ? Lines->GetCount() : 0;
  if (!Copy.Begun || Stamp != Copy.Stamp || Key != Copy.Key) {
    Copy.Begun = true;
    Copy.Stamp = Stamp;
    Copy.Key = Key;
    // Each break counts two there, as here; the last line has none.
    Copy.Size = Count > 0 ? Lines->GetCharIndexOfLine(Count) - 2 : 0;
    Copy.TooLarge = Copy.Size > Limit;
    if (Copy.TooLarge) Copy.Size = 0;
    Copy.At = 0;
    Copy.Line = 0;
    Copy.Offset = 0;
    return TCopyStep::Begun;
  }
  if (Copy.TooLarge) return TCopyStep::Done;
  char* const Out = Copy.Into ? Copy.Into : Copy.Text.data();
  const int64_t End = Copy.Into ? Copy.Size : std::min<int64_t>(Copy.Size, int64_t(Copy.Text.size()));
  int64_t Left = int64_t(std::max<size_t>(Budget, 1));
  while (Copy.Line < Count && Left > 0 && Copy.At < Copy.Until) {
    const std::string_view L = Lines->GetLineView(Copy.Line);
    const bool Break = Copy.Offset == 0 && Copy.Line > 0;
    // A line begun gets at least a byte, so that its break is never written twice.
    const int64_t N = std::min<int64_t>(int64_t(L.size()) - Copy.Offset, std::max<int64_t>(Left - (Break ? 2 : 0), 1));
    if (Copy.At + (Break ? 2 : 0) + N > End) {
      // Only a text that changed under its stamp could get here: the copy begins again.
      Copy.Begun = false;
      return CopyTextStep(Lines, Key, Copy, Budget, Limit);
    }
    if (Break) {
      Out[Copy.At] = '\r';
      Out[Copy.At + 1] = '\n';
      Copy.At += 2;
      Left -= 2;
    }
    if (N > 0) std::memcpy(Out + Copy.At, L.data() + Copy.Offset, size_t(N));
    Copy.At += N;
    Copy.Offset += int32_t(N);
    Left -= N;
    if (size_t(Copy.Offset) == L.size()) {
      ++Copy.Line;
      Copy.Offset = 0;
    }
  }
  if (Copy.At >= Copy.Until) return TCopyStep::Done;
  if (Copy.Line < Count) return TCopyStep::Copied;
  if (Copy.At != Copy.Size) {
    Copy.Begun = false;
    return CopyTextStep(Lines, Key, Copy, Budget, Limit);
  }
  return TCopyStep::Done;
}

namespace {

// The process's resident size now and at its peak, for the trace (Linux's own report).
std::string MemoryNote() {
  std::ifstream Status("/proc/self/status");
  std::string Line, Note;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0 || Line.rfind("VmHWM:", 0) == 0)
      Note += Line.substr(0, 5) + "_mb=" + std::to_string(std::atol(Line.c_str() + 6) / 1024) + " ";
  return Note;
}

}  // namespace

KLV_CLASS_IMPL(TCodeExplorerThread)

TCodeExplorerThread::TCodeExplorerThread(ICodeExplorerHost* Host, bool CollapseCats) : TThread(true), FHost(Host) {
  FScanner.FillText = [this](int32_t Line, int64_t From, int64_t To, char* Out) {
    return FillText(Line, From, To, Out);
  };
  FCollapseCats = CollapseCats;
  FWakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!FWakeEvent) throw EOutOfResources(Cp1251("Не удается создать Win32 событие!"));
  Start();
}

TCodeExplorerThread::~TCodeExplorerThread() {
  if (FWakeEvent) CloseHandle(FWakeEvent);
}

void TCodeExplorerThread::BeforeDestruction() {
  // The worker may be asleep on its event: wake it so that the base's wait ends.
  if (!GetSuspended() && !GetFinished()) {
    FStopping = true;
    Stop();
  }
  TThread::BeforeDestruction();
}

void TCodeExplorerThread::Wake() {
  ++FWakes;
  FRestart = true;
  SetEvent(FWakeEvent);
}

void TCodeExplorerThread::ScanNow() {
  FUrgent = true;
  Wake();
}

bool TCodeExplorerThread::WantEntries(const std::string& DocumentKey) {
  {
    std::lock_guard<std::mutex> Lock(FEntriesMutex);
    if (FEntriesFor == DocumentKey) return false;
    FEntriesFor = DocumentKey;
  }
  Wake();
  return true;
}

bool TCodeExplorerThread::WantsEntries() {
  std::lock_guard<std::mutex> Lock(FEntriesMutex);
  return FEntriesFor == FDocumentKey;
}

void TCodeExplorerThread::BuildPrepared(std::unique_ptr<TCodeExplorerModel> From) {
  FPrepared = std::move(From);
  // (The prints of a tree built whole are made at the next edit, from these findings.)
  FPrepared->PrintsLater = true;
  FPrepared->EntriesLater = EntriesLater();
  FPrepared->Build(FScanner.Entries(), FDocumentKey, &FRestart);
}

void TCodeExplorerThread::Stop() {
  Terminate();
  SetEvent(FWakeEvent);
}

void TCodeExplorerThread::ShutDown() {
  FStopping = true;
  Wake();
  Stop();
  WaitFor();
}

// The text is copied a megabyte at a time, each part in a call of its own on the window
// thread: a copy of tens of megabytes in one call held the window for a second. Between
// the parts the window serves its messages, and an edit among them begins the copy again
// (the lines' stamp tells), so the text scanned is always one the document held.
bool TCodeExplorerThread::TakeActiveDocument() {
  FText = TTextPages();
  FDocumentKey.clear();
  const bool Trace = std::getenv("KLV_TRACE_EXPLORER") != nullptr;
  FCopyStepMaxMs = 0;
  int32_t Steps = 0;
  Synchronize(TThreadMethod(this, &TCodeExplorerThread::BeginTake));
  if (FSkipped) {
    // Nobody sees the findings for now: a copy a wake ended gives its memory back.
    FCopy = TTextCopy();
    return false;
  }
  for (;;) {
    // A stop ends the copy; so does a wake (an edit, another document): the copy begins
    // again once the wakes pause.
    if (Terminated() || FStopping || FRestart) return false;
    if (FCopyStep == TCopyStep::Done) {
      FText = std::move(FCopy.Text);
      FDocumentKey = FCopy.Key;
      FCopiedStamp = FCopy.Stamp;
      FCopiedSize = FCopy.Size;
      FCopiedHeld = std::min(FCopy.Until, FCopy.Size);
      FCopy = TTextCopy();
      if (Trace) std::fprintf(stderr, "explorer copy_steps=%d copy_step_max_ms=%.1f\n", Steps, FCopyStepMaxMs);
      return true;
    }
    if (FCopyStep == TCopyStep::Begun) {
      ++FCopyStarts;
      FCopy.Text = TTextPages(size_t(FCopy.Size));
      FScanner.BeginCopy(FCopy.Key, FCopy.Size);
      // What the document tells unchanged since the text scanned last, and that text's scan
      // will not read again, is not copied at all (the copy goes on from its line).
      FDropped = FCopySame > 0 ? FScanner.CopySameUpTo(FCopySame) : 0;
      FCopyJump = FDropped;
      FLastCopySkipped = 0;
    }
    // The next part's pages are touched here, so that the window thread only copies into
    // memory already given.
    const size_t TouchAt = FCopyJump > 0 ? size_t(FCopyJump) : size_t(FCopy.At);
    FCopy.Text.Touch(TouchAt, size_t(std::min<int64_t>(int64_t(TouchAt + FCopyStepBytes + 2), FCopy.Until)));
    Synchronize(TThreadMethod(this, &TCodeExplorerThread::TakeStep));
    ++Steps;
    // What the scan will not read (the text before an edit, as the last scan read it) is
    // given back as the copy goes: typed at the end of a big document, the copy takes only
    // its last part.
    if (FCopyStep != TCopyStep::Begun) {
      const int64_t Drop = FScanner.CopyAdvanced(FCopy.Text.view().substr(0, size_t(FCopy.At)));
      if (Drop > FDropped) FCopy.Text.Discard(size_t(FDropped), size_t(Drop));
      FDropped = std::max(FDropped, Drop);
    }
  }
}

bool TCodeExplorerThread::FillText(int32_t Line, int64_t From, int64_t To, char* Out) {
  FFill = TTextCopy();
  FFill.Begun = true;
  FFill.Key = FDocumentKey;
  FFill.Stamp = FCopiedStamp;
  FFill.Size = FCopiedSize;
  FFill.Into = Out;
  FFill.Until = To;
  FFill.Line = Line;
  // (The break before the line is written again, as it was.)
  FFill.At = Line > 0 ? From - 2 : 0;
  for (;;) {
    if (Terminated() || FStopping || FRestart) return false;
    FFillStep = TCopyStep::Begun;
    Synchronize(TThreadMethod(this, &TCodeExplorerThread::FillStep));
    if (FFillStep == TCopyStep::Begun) return false;
    if (FFillStep == TCopyStep::Done) return true;
  }
}

void TCodeExplorerThread::FillStep() {
  std::string Key;
  const TKlvEditStringList* Lines = FStopping || !FHost ? nullptr : FHost->GetActiveDocument(Key);
  // Another text than the one copied: the scan is stale.
  if (!Lines || Key != FFill.Key || Lines->GetTextStamp() != FFill.Stamp) return;
  FFillStep = CopyTextStep(Lines, Key, FFill, FCopyStepBytes);
}

void TCodeExplorerThread::BeginTake() {
  FTakenAt = FWakes.load();
  FSkipped = !FStopping && FHost && !FHost->WantsScan();
  FRestart = false;
  FUrgent = false;
  // The wakes so far are answered by this copy: one that came after the worker's quiet
  // spell, before this call, would otherwise leave the event set, and the worker would copy
  // and scan the same text once more (a hundred megabytes for nothing, while Idle said it
  // was idle). A stop keeps it set: the worker must see it.
  if (!FStopping && !Terminated()) ResetEvent(FWakeEvent);
  FCopy.Begun = false;
  if (!FSkipped) TakeStep();
}

void TCodeExplorerThread::TakeStep() {
  const auto T0 = std::chrono::steady_clock::now();
  std::string Key;
  const TKlvEditStringList* Lines = FStopping || !FHost ? nullptr : FHost->GetActiveDocument(Key);
  if (!Lines) Key.clear();
  if (Lines && FCopyJump > 0 && FCopy.Begun && FCopy.At == 0 && Key == FCopy.Key &&
      Lines->GetTextStamp() == FCopy.Stamp)
    CopyFrom(*Lines);
  FCopyJump = 0;
  FCopyStep = CopyTextStep(Lines, Key, FCopy, FCopyStepBytes);
  // A copy begun: from where the document changed since the text the scanner keeps.
  FCopySame = 0;
  if (FCopyStep == TCopyStep::Begun) {
    FCopyTail = -1;
    FCopy.Until = INT64_MAX;
  }
  if (FCopyStep == TCopyStep::Begun && Lines && FKeptStamp != 0 && FCopyChangedOnly && !FWholeScans) {
    FCopySame = Lines->GetCharIndexOfLine(Lines->FirstLineChangedSince(FKeptStamp));
    // And the lines the same at the end: the scanner's lines but for an empty last one,
    // which the copy ends with a break instead.
    const int32_t Count = Lines->GetCount(), Tail = Lines->LinesSameAtEndSince(FKeptStamp);
    FCopyTail = Tail > 0 && Lines->GetLineView(Count - 1).empty() ? Tail - 1 : Tail;
    if (FCopyTail > 1) FCopy.Until = Lines->GetCharIndexOfLine(Count - Tail + 1) + FTailMargin.load();
  }
  FCopyStepMaxMs = std::max(FCopyStepMaxMs,
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
}

void TCodeExplorerThread::TrimIfMuchFreed() {
  const size_t Free = mallinfo2().fordblks;
  // The least the allocator held free since the last trim: what it holds above that was
  // freed since (or given back already and freed again).
  FFreeLeast = std::min(FFreeLeast, Free);
  if (Free - FFreeLeast < FTrimFreedBytes.load()) return;
  malloc_trim(0);
  FFreeLeast = mallinfo2().fordblks;
  ++FTrims;
}

void TCodeExplorerThread::CopyFrom(const TKlvEditStringList& Lines) {
  // The last line that begins at or before the jump: the copy writes its break and on.
  int32_t Lo = 0, Hi = std::max(Lines.GetCount() - 1, 0);
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo + 1) / 2;
    if (Lines.GetCharIndexOfLine(Mid) <= FCopyJump)
      Lo = Mid;
    else
      Hi = Mid - 1;
  }
  FCopy.Line = Lo;
  FCopy.Offset = 0;
  FCopy.At = Lo > 0 ? Lines.GetCharIndexOfLine(Lo) - 2 : 0;
  FLastCopySkipped = FCopy.At;
}

void TCodeExplorerThread::DoRebuild() {
  if (FHost && FPrepared) FHost->TakeTree(*FPrepared, FCollapseCats, FStopping);
}

void TCodeExplorerThread::MoveStep() {
  TCodeExplorerModel* Shown = FHost && !FStopping ? FHost->ShownModel() : nullptr;
  FMoved = !Shown || Shown->MovePart(*FPrepared, FMoveSlice);
  if (Shown) ++FMoveSteps;
}

void TCodeExplorerThread::Execute() {
  const bool Trace = std::getenv("KLV_TRACE_EXPLORER") != nullptr;
  for (;;) {
    if (Terminated() || FStopping) return;
    WaitForSingleObject(FWakeEvent, INFINITE);
    for (;;) {
      if (Terminated() || FStopping) break;
      ResetEvent(FWakeEvent);
      // Keys come faster than a big document scans: wait for them to pause, so that a
      // burst of them costs one scan (a stop ends the wait).
      while (!Terminated() && !FStopping && !FUrgent && WaitForSingleObject(FWakeEvent, FQuietMs) == WAIT_OBJECT_0) {}
      if (Terminated() || FStopping) break;
      const auto TText = std::chrono::steady_clock::now();
      const bool Taken = TakeActiveDocument();
      if (Trace)
        std::fprintf(stderr, "explorer text_ms=%.1f\n",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - TText).count());
      if (Terminated() || FStopping) return;
      if (FSkipped) break;
      // A wake ended the copy: its quiet spell, then the copy again.
      if (!Taken) continue;
      if (FWholeScans) FScanner.Forget();
      const auto T0 = std::chrono::steady_clock::now();
      const int64_t Dropped = FDropped;
      // The prints of the tree shown, let go while the worker waited, are made again from
      // the findings it was built from (still the scanner's) before the scan changes them.
      if (FSpare && FSpare->PrintsGone() &&
          !(FShownValid && FScanner.ResultHash() == FShownHash && FSpare->DocumentKey() == FDocumentKey &&
            FSpare->MakePrints(FScanner.Entries())))
        FSpare.reset();
      FKeptStamp = 0;
      FScanner.ScanTaken(std::move(FText), FDocumentKey, &FRestart, FDropped, FCopyTail, FCopiedHeld);
      // The text the scanner keeps now, when the scan ran to its end.
      if (!FScanner.Abandoned() && !FRestart && !FWholeScans) FKeptStamp = FCopiedStamp;
      FLastLetGo = Dropped;
      FLastRefilled = FScanner.Refilled();
      FLastLeftOut = FCopiedSize - FCopiedHeld;
      // Text the scan read after all could not be copied (the document changed): scanned again.
      if (FScanner.Abandoned()) FRestart = true;
      const auto T1 = std::chrono::steady_clock::now();
      const std::string ScanMemory = Trace ? MemoryNote() : std::string();
      FText = TTextPages();
      ++FScanCount;
      // The tree is built here too, not on the window thread; the findings go with it.
      // Findings equal to those the tree shows need no tree (a key typed in a comment,
      // the document brought to the front again).
      // A patch planned but not applied (a wake came first) still patches the tree shown.
      if (FPrepared && FPrepared->IsPatch() && !FPrepared->PatchRefused() && !FSpare) FSpare = std::move(FPrepared);
      FPrepared.reset();
      // (A tree of roots only is built again with its entries once they are asked for.)
      const bool Unchanged =
          FShownValid && !FWholeScans && FScanner.ResultHash() == FShownHash && !(FShownRootsOnly && WantsEntries());
      if (!FRestart && !Unchanged) {
        auto From = FSpare && !FWholeScans ? std::move(FSpare) : std::make_unique<TCodeExplorerModel>();
        FSpare.reset();
        BuildPrepared(std::move(From));
      }
      // The findings stay: the next scan of the document moves what it keeps from them.
      if (Trace)
        std::fprintf(stderr,
                     "explorer dropped_mb=%lld refilled_kb=%lld scan_ms=%.1f build_ms=%.1f findings=%zu after_scan: %s "
                     "after_build: %s %s\n",
                     (long long)(Dropped >> 20), (long long)(FScanner.Refilled() >> 10),
                     std::chrono::duration<double, std::milli>(T1 - T0).count(),
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T1).count(),
                     FScanner.Entries().size(), ScanMemory.c_str(), MemoryNote().c_str(),
                     FScanner.MemoryNote().c_str());
      if (Trace && FPrepared) std::fprintf(stderr, "explorer %s\n", FPrepared->MemoryNote().c_str());
      Synchronize(TThreadMethod(this, &TCodeExplorerThread::EmptyCall));
      if (!FRestart) break;
    }
    if (Terminated()) return;
    if (FSkipped) {
      FSkipped = false;
      FAnswered = FTakenAt;
      continue;
    }
    if (FRestart) {
      // A wake came after the last pass: its scan follows, this one's results are stale.
      // Pause; a wake or a stop during the pause is kept for the wait that follows.
      // (Someone waiting for the findings: no pause.)
      if (!FUrgent && WaitForSingleObject(FWakeEvent, 100) == WAIT_OBJECT_0) SetEvent(FWakeEvent);
    } else {
      if (FPrepared) {
        Synchronize(TThreadMethod(this, &TCodeExplorerThread::EmptyCall));
        const auto T2 = std::chrono::steady_clock::now();
        // What the next edit's patch of this tree is planned from, kept by the worker while
        // the window shows the tree (for a whole build; a patch keeps its own).
        std::unique_ptr<TCodeExplorerModel> Prints = FWholeScans ? nullptr : FPrepared->SplitPrints();
        // A patch that moves a big tree's places moves them a part per call first. Once begun
        // they are all made, a wake or not (a tree half moved takes only this patch), then
        // the takeover applies the rest.
        if (FPrepared->PatchMoves())
          for (FMoved = false; !FMoved && !Terminated() && !FStopping;)
            Synchronize(TThreadMethod(this, &TCodeExplorerThread::MoveStep));
        bool RootsOnly = FPrepared->WaitsForEntries();
        Synchronize(TThreadMethod(this, &TCodeExplorerThread::DoRebuild));
        if (FPrepared->PatchRefused() && !FRestart && !Terminated() && !FStopping) {
          // The tree shown is not the one the patch was planned from, or the change is one
          // only a whole build gives: built whole now.
          BuildPrepared(std::make_unique<TCodeExplorerModel>());
          Prints = FWholeScans ? nullptr : FPrepared->SplitPrints();
          RootsOnly = FPrepared->WaitsForEntries();
          if (!FRestart) Synchronize(TThreadMethod(this, &TCodeExplorerThread::DoRebuild));
        }
        const auto T3 = std::chrono::steady_clock::now();
        // A tree the host did not take (a stale one, a skipped refresh) shows nothing.
        FShownValid = FPrepared->Taken();
        FShownRootsOnly = FShownValid && RootsOnly;
        FShownHash = FScanner.ResultHash();
        if (FShownValid && !FWholeScans) {
          // The prints of a whole tree taken; or a patch applied, which holds the prints of
          // the tree it patched (else the nodes given back, when built for this document).
          if (Prints)
            FSpare = std::move(Prints);
          else if (FPrepared->BuiltFor(FDocumentKey))
            FSpare = std::move(FPrepared);
          // Until the next edit the findings they are made from stay the scanner's.
          if (FSpare) FSpare->LetPrintsGo();
        } else if (FPrepared->IsPatch() && !FPrepared->PatchRefused() && !FWholeScans) {
          // Not taken (a refresh skipped): the tree shown is still the one it was planned from.
          FSpare = std::move(FPrepared);
        }
        FPrepared.reset();
        // The nodes a big tree replaced were freed on this thread, in blocks the allocator
        // keeps for its reuse; the next scan's copy of the text comes on top of them. They
        // go back to the system now, so that the peak of a big document's rescans is what
        // it holds, not what it held.
        // Only when a lot was freed (a whole big tree replaced): a patch frees little, and a
        // trim after every letter cost a big document's worker a sixth of its time, the
        // pages it gave back faulted in again by the next copy.
        TrimIfMuchFreed();
        if (Trace)
          std::fprintf(stderr, "explorer take_ms=%.1f free_ms=%.1f %s\n",
                       std::chrono::duration<double, std::milli>(T3 - T2).count(),
                       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T3).count(),
                       MemoryNote().c_str());
        // No second tree is built while idle for the first edit after a document opened:
        // the prints split off above plan its patch of the tree shown.
      }
      FAnswered = FTakenAt;
    }
  }
}

}  // namespace klv::aids
