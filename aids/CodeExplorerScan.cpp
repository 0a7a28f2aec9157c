#include "aids/CodeExplorerScan.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "aids/CodeExplorerTree.h"
#include "app/uFuncs.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"

namespace klv::aids {
namespace {

// Scan words after "$", each searched as a whole word.
const char* const kWordPasses[] = {"var", "function", "sub", "class", "href", "src",
                                   "action", "background", "include", "require"};
const char* const kLinkWords[] = {"href", "src", "action", "background", "include", "require"};
// The words that, standing before a class's "{", mean the brace is not the class's own.
const char* const kScanWords[] = {"$", "var", "function", "sub", "class", "href", "src",
                                  "action", "background", "include", "require"};

bool IsLatin(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsIdentChar(unsigned char C) { return IsLatin(C) || IsDigit(C) || C == '_'; }
bool IsWordChar(unsigned char C) {
  return IsLatin(C) || IsDigit(C) || C == '!' || C == '-' || C == '.' || C == '/' || C == ':' ||
         C == '@' || C == '\\' || C == '_';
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
  return C == '\t' || C == '\r' || C == '\n' || C == ' ' || C == '!' || C == '-' || IsDigit(C) ||
         IsLatin(C) || C == '_' || C >= 0xC0 || C == 0xA8 || C == 0xB8;
}

}  // namespace

const std::string& CatVariables() { static const std::string S = Cp1251("Переменные"); return S; }
const std::string& CatFunctions() { static const std::string S = Cp1251("Функции"); return S; }
const std::string& CatClasses() { static const std::string S = Cp1251("Классы"); return S; }
const std::string& CatFiles() { static const std::string S = Cp1251("Файлы"); return S; }
const std::string& CatAddresses() { static const std::string S = Cp1251("Адреса"); return S; }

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

bool ExtractClassBody(std::string_view Text, std::string& Body, size_t& Q) {
  Body.clear();
  Q = 0;
  size_t Open = Text.find('{');
  if (Open == std::string_view::npos || Text.find('}') == std::string_view::npos) return false;
  std::string Head = AnsiLowerCase(std::string(Text.substr(0, Open)));
  for (const char* W : kScanWords)
    if (ContainsWord(W, Head)) return false;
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
  auto EraseAt = [&](size_t Pos) { if (Pos < S.size() && S[Pos] == ' ') S.erase(Pos, 1); };
  size_t Open = S.find('(');
  if (Open != std::string::npos) {
    if (Open > 0 && S[Open - 1] == ' ') { S.erase(Open - 1, 1); --Open; }
    EraseAt(Open + 1);
  }
  size_t Close = S.find(')');
  if (Close != std::string::npos) {
    if (Close > 0 && S[Close - 1] == ' ') { S.erase(Close - 1, 1); --Close; }
    EraseAt(Close + 1);
  }
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == ',' && (I + 1 >= S.size() || S[I + 1] != ' ')) S.insert(I + 1, 1, ' ');
  bool HasOpen = S.find('(') != std::string::npos, HasClose = S.find(')') != std::string::npos;
  if (!HasOpen && !HasClose) S += "()";
  else if (!HasOpen || !HasClose) return {};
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
  FText.clear();
  FLines.clear();
}

void TScanBuffer::SetText(std::string_view Text) {
  Clear();
  FText.reserve(Text.size() + Text.size() / 16);
  size_t I = 0;
  while (I < Text.size()) {
    size_t End = Text.find_first_of("\r\n", I);
    if (End == std::string_view::npos) End = Text.size();
    if (!FLines.empty()) FText += "\r\n";
    FLines.push_back({FText.size(), End - I});
    FText.append(Text.substr(I, End - I));
    if (End >= Text.size()) break;
    I = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
    if (I >= Text.size()) {
      // A final line break ends the last line; it opens no new one.
      FText += "\r\n";
      break;
    }
  }
}

void TScanBuffer::SetText(std::string&& Text) {
  // Only CR LF breaks, and no final break (which SetText(view) would keep as text)?
  std::vector<TLine> Lines;
  size_t I = 0;
  for (;;) {
    size_t End = Text.find_first_of("\r\n", I);
    if (End == std::string::npos) {
      Lines.push_back({I, Text.size() - I});
      break;
    }
    if (Text[End] != '\r' || End + 1 >= Text.size() || Text[End + 1] != '\n' || End + 2 >= Text.size()) {
      SetText(std::string_view(Text));
      return;
    }
    Lines.push_back({I, End - I});
    I = End + 2;
  }
  if (Text.empty()) Lines.clear();
  FText = std::move(Text);
  FLines = std::move(Lines);
}

void TScanBuffer::ForEachMatch(TKlvEditSearch& Engine, const std::string& Word, bool WholeWord,
                               const std::function<bool(int32_t, int32_t, int32_t)>& Found, int64_t From,
                               int64_t To) const {
  TKlvSearchOptions Options;
  if (WholeWord) Options.Include(ssoWholeWord);
  Engine.SetOptions(Options);
  Engine.SetPattern(Word);
  // The first line that reaches From.
  size_t First = size_t(std::upper_bound(FLines.begin(), FLines.end(), From,
                                         [](int64_t P, const TLine& L) { return P < int64_t(L.Start + L.Length); }) -
                        FLines.begin());
  for (size_t L = First; L < FLines.size(); ++L) {
    const TLine Line = FLines[L];
    if (int64_t(Line.Start) > To) break;
    if (Line.Length < Word.size()) continue;
    int32_t N = Engine.FindAll(std::string_view(FText).substr(Line.Start, Line.Length));
    for (int32_t M = 0; M < N; ++M) {
      int32_t Col = Engine.GetMatchPos(M);
      if (!Found(int32_t(L + 1), Col, int32_t(Line.Start) + Col - 1)) return;
    }
  }
}

// ---------------------------------------------------------------------------------------

TCodeExplorerScanner::TCodeExplorerScanner() : FEngine(std::make_unique<TKlvEditSearch>(nullptr)) {
  ReadFile = [](const std::string& Path, std::string& Text) {
    // Path is the program's (Windows-1251); the file system knows the file by its own name.
    const std::optional<std::string> Native = klv::platform::NativePath(Path);
    if (!Native) return false;
    std::ifstream In(*Native, std::ios::binary);
    if (!In) return false;
    std::ostringstream S;
    S << In.rdbuf();
    if (In.bad()) return false;
    Text = S.str();
    return true;
  };
}

TCodeExplorerScanner::~TCodeExplorerScanner() = default;

std::string TCodeExplorerScanner::EntryKey(const std::string& Name, const std::string& ClassName,
                                           int32_t Line, int32_t Column) {
  std::string K = AnsiLowerCase(Name);
  K += '\x01';
  K += AnsiLowerCase(ClassName);
  K += '\x01';
  K += std::to_string(Line);
  K += ':';
  K += std::to_string(Column);
  return K;
}

int32_t TCodeExplorerScanner::FindEntry(const std::string& Name, const std::string& ClassName,
                                        int32_t Line, int32_t Column) const {
  auto It = FIndex.find(EntryKey(Name, ClassName, Line, Column));
  return It == FIndex.end() ? -1 : It->second;
}

void TCodeExplorerScanner::AddEntry(TCodeExplRec E) {
  std::string K = EntryKey(E.Name, E.ClassName, E.Line, E.Column);
  FIndex.emplace(std::move(K), int32_t(FEntries.size()));
  FEntries.push_back(std::move(E));
}

void TCodeExplorerScanner::Pass(const std::string& Word) {
  if (FAbandoned || FBuffer.IsEmpty()) return;
  // A class pass walks only the lines of the class body: matches outside it are ignored
  // anyway, and walking the whole text once per class made big files quadratic.
  const bool InClass = !FCurrentClass.empty();
  FBuffer.ForEachMatch(
      *FEngine, Word, Word != "$",
      [&](int32_t Line, int32_t Column, int32_t P) {
        CollectMatch(Word, Line, Column, P);
        return !FAbandoned;
      },
      InClass ? FClassStart : 0, InClass ? FClassEnd : INT64_MAX);
}

void TCodeExplorerScanner::CollectMatch(const std::string& Word, int32_t Line, int32_t Column, int32_t P) {
  const std::string& Text = FBuffer.Text();
  if (Word != "$" && P > 0 && Text[size_t(P) - 1] == '$') return;
  if (!FCurrentClass.empty() && (P < FClassStart || P > FClassEnd)) return;
  if (FRestart && FRestart->load(std::memory_order_relaxed)) {
    // Stale: this pass and the following ones find nothing.
    FAbandoned = true;
    FBuffer.Clear();
    return;
  }
  std::string_view Rest = std::string_view(Text).substr(size_t(P) + Word.size());
  TCodeExplRec E;
  if (Word == "$") {
    std::string X = ExtractIdentifier(Rest, true);
    if (X.empty()) return;
    E.Name = "$" + X;
    if (FindEntry(E.Name, FCurrentClass, Line, Column) >= 0) return;
    E.Category = CatVariables();
    E.Additional = std::to_string(P);
  } else if (Word == "var") {
    std::string X = ExtractIdentifier(Rest, false);
    if (X.empty() || SameAscii(X, "var")) return;
    if (FindEntry(X, FCurrentClass, Line, Column) >= 0) return;
    E.Category = CatVariables();
    E.Name = X;
    E.Additional = std::to_string(P);
  } else if (Word == "function" || Word == "sub") {
    std::string X = ExtractIdentifier(Rest, false);
    if (X.empty() || SameAscii(X, "function") || SameAscii(X, "sub")) return;
    if (FindEntry(X + "()", FCurrentClass, Line, Column) >= 0) return;
    E.Category = CatFunctions();
    E.Name = X + "()";
    E.Additional = ExtractSignature(std::string_view(Text).substr(size_t(P)));
  } else if (Word == "class") {
    std::string X = ExtractIdentifier(Rest, false);
    if (X.empty() || SameAscii(X, "class")) return;
    if (FindEntry(X, FCurrentClass, Line, Column) >= 0) return;
    E.Category = CatClasses();
    E.Name = X;
    std::string Body;
    size_t Q = 0;
    if (ExtractClassBody(Rest, Body, Q) && Body.size() >= 3) {
      int64_t Start = int64_t(P) + int64_t(Word.size()) + int64_t(Q);
      int64_t End = Start + int64_t(Body.size()) - 2;
      E.Additional = std::to_string(Start) + "|" + std::to_string(End);
    }
  } else {
    bool IsAddress = false;
    std::string T = ExtractLinkTarget(Rest.substr(0, LinkScanEnd(Rest)), IsAddress);
    T = ReplaceSlashes(T, '/');
    if (T.empty()) return;
    for (const char* W : kLinkWords)
      if (SameAscii(T, W)) return;
    std::string Quoted = "\"" + T + "\"";
    if (FindEntry(Quoted, FCurrentClass, Line, Column) >= 0) return;
    E.Name = Quoted;
    if (IsAddress) {
      E.Category = CatAddresses();
    } else {
      E.Category = CatFiles();
      E.Additional = ResolveRelativePath(FCurrentFile, T, true);
    }
  }
  E.Line = Line;
  E.Column = Column;
  E.ClassName = FCurrentClass;
  E.FileName = FCurrentFile;
  AddEntry(std::move(E));
}

void TCodeExplorerScanner::ClassPasses(const TCodeExplRec& Class) {
  size_t Bar = Class.Additional.find('|');
  if (Bar == std::string::npos) return;
  FCurrentClass = Class.Name;
  FClassStart = std::atoi(Class.Additional.substr(0, Bar).c_str());
  FClassEnd = std::atoi(Class.Additional.substr(Bar + 1).c_str());
  for (const char* W : {"$", "var", "function", "sub"}) Pass(W);
}

void TCodeExplorerScanner::ReleaseEntries() {
  std::vector<TCodeExplRec>().swap(FEntries);
  std::unordered_map<std::string, int32_t>().swap(FIndex);
}

void TCodeExplorerScanner::Scan(std::string_view Text, const std::string& Key,
                                const std::atomic<bool>* Restart) {
  FBuffer.SetText(Text);
  Run(Key, Restart);
}

void TCodeExplorerScanner::ScanTaken(std::string&& Text, const std::string& Key, const std::atomic<bool>* Restart) {
  FBuffer.SetText(std::move(Text));
  Run(Key, Restart);
}

void TCodeExplorerScanner::Run(const std::string& Key, const std::atomic<bool>* Restart) {
  FEntries.clear();
  FIndex.clear();
  FCurrentClass.clear();
  FCurrentFile = Key;
  FRestart = Restart;
  FAbandoned = false;
  Pass("$");
  for (const char* W : kWordPasses) Pass(W);
  // Class bodies, for the classes found so far (the passes add members, not classes).
  size_t Count = FEntries.size();
  for (size_t I = 0; I < Count; ++I) {
    if (FEntries[I].Category == CatClasses() && !FEntries[I].Additional.empty()) {
      TCodeExplRec Class = FEntries[I];
      ClassPasses(Class);
    }
  }
  FCurrentClass.clear();
  // Referenced files, one level deep.
  Count = FEntries.size();
  for (size_t I = 0; I < Count && !FAbandoned; ++I) {
    if (FEntries[I].Category != CatFiles() || FEntries[I].Additional.empty()) continue;
    const std::string Path = FEntries[I].Additional;
    size_t Dot = Path.rfind('.');
    size_t Slash = Path.find_last_of("/\\");
    std::string Ext = (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) ? "" : Path.substr(Dot);
    if (!IsEditableExt(Ext)) continue;
    std::string FileText;
    if (!ReadFile || !ReadFile(Path, FileText)) continue;  // unreadable: go on with the next
    FCurrentClass.clear();
    FCurrentFile = Path;
    FBuffer.SetText(FileText);
    for (const char* W : {"$", "var", "function", "sub", "class"}) Pass(W);
    size_t Classes = FEntries.size();
    for (size_t J = 0; J < Classes; ++J) {
      if (FEntries[J].Category == CatClasses() && FEntries[J].FileName == FCurrentFile &&
          !FEntries[J].Additional.empty()) {
        TCodeExplRec Class = FEntries[J];
        ClassPasses(Class);
      }
    }
    FCurrentClass.clear();
  }
  FBuffer.Clear();
}

// ---------------------------------------------------------------------------------------

KLV_CLASS_IMPL(TCodeExplorerThread)

TCodeExplorerThread::TCodeExplorerThread(ICodeExplorerHost* Host, bool CollapseCats)
    : TThread(true), FHost(Host) {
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
  FRestart = true;
  SetEvent(FWakeEvent);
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

void TCodeExplorerThread::TakeActiveDocument() {
  FText.clear();
  FDocumentKey.clear();
  if (!FStopping) {
    std::string Text, Key;
    if (FHost && FHost->GetActiveDocument(Text, Key)) {
      FText = std::move(Text);
      FDocumentKey = std::move(Key);
    }
  }
  FRestart = false;
}

void TCodeExplorerThread::DoRebuild() {
  if (FHost && FPrepared) FHost->TakeTree(*FPrepared, FCollapseCats, FStopping);
}

void TCodeExplorerThread::Execute() {
  for (;;) {
    if (Terminated() || FStopping) return;
    WaitForSingleObject(FWakeEvent, INFINITE);
    for (;;) {
      if (Terminated() || FStopping) break;
      ResetEvent(FWakeEvent);
      // Keys come faster than a big document scans: wait for them to pause, so that a
      // burst of them costs one scan (a stop ends the wait).
      while (!Terminated() && !FStopping && WaitForSingleObject(FWakeEvent, FQuietMs) == WAIT_OBJECT_0) {
      }
      if (Terminated() || FStopping) break;
      Synchronize(TThreadMethod(this, &TCodeExplorerThread::TakeActiveDocument));
      if (Terminated()) break;
      FScanner.ScanTaken(std::move(FText), FDocumentKey, &FRestart);
      FText.clear();
      ++FScanCount;
      // The tree is built here too, not on the window thread; the findings go with it.
      FPrepared.reset();
      if (!FRestart) {
        FPrepared = std::make_unique<TCodeExplorerModel>();
        FPrepared->Build(FScanner.Entries(), FDocumentKey, &FRestart);
        FScanner.ReleaseEntries();
      }
      Synchronize(TThreadMethod(this, &TCodeExplorerThread::EmptyCall));
      if (!FRestart) break;
    }
    if (Terminated()) return;
    if (FRestart) {
      // A wake came after the last pass: its scan follows, this one's results are stale.
      // Pause; a wake or a stop during the pause is kept for the wait that follows.
      if (WaitForSingleObject(FWakeEvent, 100) == WAIT_OBJECT_0) SetEvent(FWakeEvent);
    } else {
      Synchronize(TThreadMethod(this, &TCodeExplorerThread::EmptyCall));
      Synchronize(TThreadMethod(this, &TCodeExplorerThread::DoRebuild));
      FPrepared.reset();
    }
  }
}

}  // namespace klv::aids
