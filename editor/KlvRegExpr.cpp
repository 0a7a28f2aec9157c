// TRegExpr: the object (expression, modifiers, separators, input), the search over
// start positions, substitution and the error texts. The matcher itself is in
// KlvRegExpr_Match.cpp, the compiler in KlvRegExpr_Compile.cpp.
#include "editor/KlvRegExpr.h"

#include <cstring>

#include "classlib/Scopes.h"
#include "platform/win32_kernel.h"

// Holds the settings of a regular expression, compiles it on demand and looks for the first start
// position at which the matcher succeeds. Setters mostly just drop the compiled program;
// PrepareProgram rebuilds it before the next search or substitution. ExecFrom uses what the
// compiler learned about possible first characters and required literals to skip hopeless
// positions, and TryAt runs the matcher at the rest. The results live in FStart and FEnd as
// zero-based offsets, -1 meaning no match, and the ExecNext functions, GetMatch and Substitute
// read them. An input must therefore be set and searched before those are of use.
KLV_CLASS_IMPL(ERegExpr)

using namespace klv::editor::rx;

namespace klv::editor::rx {
bool ParseModifierLetters(std::string_view Text, uint32_t& Mods);
}

namespace {

// The system's case inversion for every byte, built once: the upper-case form when
// it differs, else the lower-case form.
const uint8_t* SystemInvertTable() {
  static const auto Table = [] {
    struct T {
      uint8_t V[256];
    } R;
    for (int C = 0; C < 256; ++C) {
      // Both forms start from the same byte: 'a' has the differing upper form 'A' and maps to it;
      // 'A' has none, so its lower form 'a' is taken; '1' maps to itself.
      char Up = char(C), Low = char(C);
      CharUpperBuff(&Up, 1);
      CharLowerBuff(&Low, 1);
      R.V[C] = uint8_t(Up != char(C) ? Up : Low);
    }
    return R;
  }();
  return Table.V;
}

}  // namespace

TRegExpr::TRegExpr()
    : FSpaceChars(" \t\n\r\f"),
      FWordChars("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"),
      FLineSeparators("\r\n"),
      FPairHead('\r'),
      FPairTail('\n'),
      FHasPair(true) {
  std::memcpy(FInvert, SystemInvertTable(), 256);
  // An offset of -1 marks a group without a match, so the match getters give -1 or an empty string
  // before the first search.
  for (auto& S : FStart) S = -1;
  for (auto& E : FEnd) E = -1;
  RebuildRuntimeSets();
}

TRegExpr::~TRegExpr() = default;

// Called whenever something the compiler reads has changed. Nothing is compiled here, so several
// settings can change in a row at the cost of one compilation.
void TRegExpr::InvalidateProgram() {
  FProgram = Program{};
  FCompiled = false;
}

void TRegExpr::SetExpressionText(std::string_view Value) {
  // The shortcut needs a compiled program: the same text set again after another setting changed
  // just takes the normal path. An empty expression counts as none at all and makes the next
  // compilation raise error 1003.
  if (FHasExpression && FCompiled && Value == FExpression) return;
  FExpression.assign(Value);
  FHasExpression = !Value.empty();
  InvalidateProgram();
}

bool TRegExpr::GetModifierByIndex(int32_t Index) {
  if (Index < 1 || Index > 6) Error(1013);
  // Indexes run from 1 to 6 and name bits 0 to 5, so index 3 tests the value 4. Error always
  // throws, so no shift by a wrong amount is reached.
  return FModifiers & (1u << (Index - 1));
}

// The program is not dropped here. PrepareProgram compares the modifiers it was compiled with
// against FModifiers, so switching one on and off again between searches costs no compilation.
void TRegExpr::SetModifierByIndex(int32_t Index, bool Value) {
  if (Index < 1 || Index > 6) Error(1013);
  if (Value)
    FModifiers |= 1u << (Index - 1);
  else
    FModifiers &= ~(1u << (Index - 1));
}

bool TRegExpr::ParseModifiers(std::string_view Text, uint32_t& Mods) { return ParseModifierLetters(Text, Mods); }

// Space characters are read only during compilation, so unlike the word characters they need no
// lookup table rebuilt.
void TRegExpr::SetSpaceChars(std::string_view Value) {
  if (Value == FSpaceChars) return;
  FSpaceChars.assign(Value);
  InvalidateProgram();
}

void TRegExpr::SetWordChars(std::string_view Value) {
  if (Value == FWordChars) return;
  FWordChars.assign(Value);
  InvalidateProgram();
  // PreCheck tests word boundaries with the table, not with the program. Without this call it
  // would go on using the old characters after the expression was compiled with the new ones.
  RebuildRuntimeSets();
}

void TRegExpr::SetLineSeparators(std::string_view Value) {
  if (Value == FLineSeparators) return;
  FLineSeparators.assign(Value);
  InvalidateProgram();
  RebuildRuntimeSets();
}

std::string TRegExpr::GetLinePairedSeparator() const {
  if (!FHasPair) return std::string();
  return std::string{FPairHead, FPairTail};
}

void TRegExpr::SetLinePairedSeparator(std::string_view Value) {
  if (Value.empty()) {
    if (!FHasPair) return;
    FHasPair = false;
    FPairHead = FPairTail = 0;
  } else {
    // The pair is checked before any field changes, so a rejected value leaves the old pair in
    // force. An empty value, handled above, switches the pair off.
    if (Value.size() != 2 || Value[0] == Value[1]) Error(128);
    if (FHasPair && FPairHead == Value[0] && FPairTail == Value[1]) return;
    FHasPair = true;
    FPairHead = Value[0];
    FPairTail = Value[1];
  }
  InvalidateProgram();
}

void TRegExpr::SetInvertCase(TRegExprInvertCaseFunction Func) {
  FInvertFunc = Func;
  if (!Func) {
    std::memcpy(FInvert, SystemInvertTable(), 256);
  } else {
    // The function is called once for each byte value here and never during a search; a function
    // whose answers change later has to be set again.
    for (int C = 0; C < 256; ++C) FInvert[C] = uint8_t(Func(char(C)));
  }
  InvalidateProgram();
}

void TRegExpr::RebuildRuntimeSets() {
  // The tables are cleared first, or characters removed from a setting would stay members. The
  // casts below keep characters above 127 from becoming negative indexes.
  std::memset(FWordSet, 0, sizeof FWordSet);
  std::memset(FSepSet, 0, sizeof FSepSet);
  for (char C : FWordChars) FWordSet[uint8_t(C)] = true;
  for (char C : FLineSeparators) FSepSet[uint8_t(C)] = true;
}

// Gathers the settings into one options object and compiles. Either a complete program is left
// with FCompiled set, or none at all and an exception.
void TRegExpr::CompileExpression() {
  FCompilerErrorPos = 0;
  if (!FHasExpression) Error(1003);
  CompileOptions Opt;
  Opt.Modifiers = FModifiers;
  Opt.Invert = FInvert;
  for (char C : FSpaceChars) Opt.Space.Add(uint8_t(C));
  for (char C : FWordChars) Opt.Word.Add(uint8_t(C));
  Opt.HaveLineSeparators = !FLineSeparators.empty() || FHasPair;
  for (char C : FLineSeparators) Opt.LineEndFirst.Add(uint8_t(C));
  // Only the first character of the pair goes into this set, since a paired line end is recognised
  // from where it begins.
  if (FHasPair) Opt.LineEndFirst.Add(uint8_t(FPairHead));
  CompileError Err;
  InvalidateProgram();
  // These remember where the old program's required literal was found in the input. A new program
  // may require another literal, so keeping them would let ExecFrom skip real matches.
  FReqPos = FReqAbsentFrom = FReqFrom = -1;
  if (!Compile(FExpression, Opt, FProgram, Err)) {
    InvalidateProgram();
    // The position has to be stored before Error is called, because Error puts it into the message
    // and the exception.
    FCompilerErrorPos = Err.Pos;
    Error(Err.Code);
  }
  FCompiled = true;
}

// Run before each search and substitution. A program compiled under other modifiers is dropped
// first, then a missing one is built, and last its leading mark is checked.
void TRegExpr::PrepareProgram() {
  if (FCompiled && FProgram.Modifiers != FModifiers) InvalidateProgram();
  if (!FCompiled) CompileExpression();
  if (FProgram.Code.empty() || FProgram.Code[0] != kMagic) Error(1004);
}

const std::string& TRegExpr::GetInputString() const {
  // The cast is needed because Error records the code in the object, while this getter is const.
  if (!FHasInput) const_cast<TRegExpr*>(this)->Error(1008);
  return FInput;
}

void TRegExpr::SetInputString(std::string_view Value) {
  // The cap leaves room for the one-based offset just past the end: with INT32_MAX - 2 characters
  // that offset is INT32_MAX - 1, which still fits an int32_t.
  if (Value.size() > size_t(INT32_MAX - 2)) Value = Value.substr(0, size_t(INT32_MAX - 2));
  if (Value.empty())
    std::string().swap(FInput);  // gives back the memory of a long input
  else
    FInput.assign(Value);
  // The view is taken after the assignment, which may have moved the string's buffer. The
  // remembered literal positions and the old match refer to the previous text, so they are cleared
  // as well.
  FInputView = FInput;
  FHasInput = true;
  FReqPos = FReqAbsentFrom = FReqFrom = -1;
  for (auto& S : FStart) S = -1;
  for (auto& E : FEnd) E = -1;
}

bool TRegExpr::ExecInput(std::string_view Text) {
  SetInputString(Text);
  return ExecFrom(1);
}

// Searches the caller's characters without copying them. They must stay alive and unchanged for
// later searches, GetMatch and Substitute too, since those read through the view. The call with an
// empty string resets the match state and releases an earlier copy.
void TRegExpr::SetInputView(std::string_view Text) {
  SetInputString(std::string_view());
  FInputView = Text.substr(0, std::min(Text.size(), size_t(INT32_MAX - 2)));
}

bool TRegExpr::ExecView(std::string_view Text) {
  SetInputView(Text);
  return ExecFrom(1);
}

namespace {

// Finds a literal: memchr for its first character, then a comparison of the rest.
// Lines are short and literals shorter, so this beats a general memmem's setup.
inline const char* FindLiteral(const char* Hay, size_t N, const std::string& Lit) {
  const size_t M = Lit.size();
  // An empty literal is reported as not found. The length test also keeps N - M below from
  // wrapping round.
  if (M == 0 || N < M) return nullptr;
  const char First = Lit[0];
  const char* P = Hay;
  const char* Last = Hay + (N - M);  // last possible start
  while (P <= Last) {
    // The scan ends at the last possible start, so the comparison that follows cannot read past
    // the text: with 10 characters and a literal of 3, starts 0 to 7 are searched.
    P = static_cast<const char*>(std::memchr(P, First, size_t(Last - P) + 1));
    if (!P) return nullptr;
    if (std::memcmp(P + 1, Lit.data() + 1, M - 1) == 0) return P;
    ++P;
  }
  return nullptr;
}

// Finds the next position >= From (and <= Len) whose character is in the set; the
// position Len (the end) counts as character 0.
inline int32_t NextCandidate(const char* In, int32_t From, int32_t Len, const bool* Set) {
  const uint8_t* S = reinterpret_cast<const uint8_t*>(In);
  int32_t P = From;
  // Four characters are tested per round while four remain; the loop below takes the up to three
  // left over. For a length of 6 from 0, that is 0 to 3 and then 4 and 5.
  while (P + 4 <= Len) {
    if (Set[S[P]]) return P;
    if (Set[S[P + 1]]) return P + 1;
    if (Set[S[P + 2]]) return P + 2;
    if (Set[S[P + 3]]) return P + 3;
    P += 4;
  }
  for (; P < Len; ++P)
    if (Set[S[P]]) return P;
  return (P == Len && Set[0]) ? Len : -1;
}

}  // namespace

bool TRegExpr::ExecFrom(int32_t Offset) {
  // Cleared before anything can fail, so after an exception or an unsuccessful search no earlier
  // match is left to be read.
  for (auto& S : FStart) S = -1;
  for (auto& E : FEnd) E = -1;
  PrepareProgram();
  if (!FHasInput) Error(1005);
  if (Offset < 1) Error(1006);
  const int32_t Len = int32_t(FInputView.size());
  // An offset one past the last character is allowed, because an expression may match the empty
  // text at the end.
  if (Offset > Len + 1) return false;
  FIn = FInputView.data();
  FLen = Len;
  // Reset once per search and not per start position, so the count runs on over all the starts
  // tried.
  FSteps = 0;
  const int32_t From = Offset - 1;

  const Program& Pr = FProgram;
  if (!Pr.Required.empty()) {
    // A search without the required literal after the offset cannot succeed.
    // The literal seen last is the first one at or after From only when the search that
    // found it started at or before From (a search may start before the last one did).
    if (FReqPos < From || FReqFrom > From) {
      // Once the literal is known to be missing from some position on, a search starting there or
      // later fails without a scan. One that starts earlier has to look again, since the literal
      // may lie in between.
      if (FReqAbsentFrom >= 0 && From >= FReqAbsentFrom) return false;
      const char* Q = FindLiteral(FIn + From, size_t(Len - From), Pr.Required);
      if (!Q) {
        FReqAbsentFrom = From;
        return false;
      }
      FReqPos = int32_t(Q - FIn);
      FReqFrom = From;
    }
  }
  if (Pr.Anchored) return TryAt(From);
  // Here a match can begin only where the literal does, so just its occurrences are tried. The
  // next scan begins one character after a failed start and not after the whole literal, so
  // overlapping ones are found: "aa" occurs in "aaa" at 0 and 1.
  if (Pr.RequiredLeads) {
    int32_t P = FReqPos;
    for (;;) {
      if (TryAt(P)) return true;
      const int32_t Next = P + 1;
      const char* Q = FindLiteral(FIn + Next, size_t(Len - Next), Pr.Required);
      if (!Q) {
        FReqAbsentFrom = Next;
        return false;
      }
      // Position and scan start are updated together, which keeps the pair valid for the next
      // search on the same input.
      P = FReqPos = int32_t(Q - FIn);
      FReqFrom = Next;
    }
  }
  if (Pr.StartChar >= 0) {
    int32_t P = From;
    // The end of the input is no candidate here, as a match has to begin with an actual character.
    while (P < Len) {
      const void* Q = std::memchr(FIn + P, Pr.StartChar, size_t(Len - P));
      if (!Q) return false;
      P = int32_t(static_cast<const char*>(Q) - FIn);
      if (PreCheck(P) && TryAt(P)) return true;
      ++P;
    }
    return false;
  }
  if (Pr.FirstCharsAll) {
    for (int32_t P = From; P <= Len; ++P)
      if (PreCheck(P) && TryAt(P)) return true;
    return false;
  }
  const bool* Set = Pr.FirstTable;
  const int Members = Pr.FirstCount;
  const int Only[2] = {Pr.FirstOnly[0], Pr.FirstOnly[1]};
  // NextCandidate lets character 0 stand for the end of the input too. memchr would never report
  // that position, so a set whose first entry is 0 is left to the general loop at the bottom.
  if (Members == 1 && Only[0] != 0) {
    int32_t P = From;
    while (P < Len) {
      const void* Q = std::memchr(FIn + P, Only[0], size_t(Len - P));
      if (!Q) return false;
      P = int32_t(static_cast<const char*>(Q) - FIn);
      if (PreCheck(P) && TryAt(P)) return true;
      ++P;
    }
    return false;
  }
  if (Members == 2 && Only[0] != 0) {
    // Two characters (typically the two cases of one letter): two memchr scans.
    int32_t P = From;
    // -2 means not looked for yet and -1 means no more in the text. A position found earlier is
    // kept until P has passed it: with 'A' at 2 and 'a' at 6, only the scan for 'A' is repeated
    // after the try at 2.
    int32_t NextA = -2, NextB = -2;
    while (P < Len) {
      if (NextA != -1 && NextA < P) {
        const void* Q = std::memchr(FIn + P, Only[0], size_t(Len - P));
        NextA = Q ? int32_t(static_cast<const char*>(Q) - FIn) : -1;
      }
      if (NextB != -1 && NextB < P) {
        const void* Q = std::memchr(FIn + P, Only[1], size_t(Len - P));
        NextB = Q ? int32_t(static_cast<const char*>(Q) - FIn) : -1;
      }
      if (NextA < 0 && NextB < 0) return false;
      P = NextA < 0 ? NextB : NextB < 0 ? NextA : std::min(NextA, NextB);
      if (PreCheck(P) && TryAt(P)) return true;
      ++P;
    }
    return false;
  }
  int32_t P = From;
  while (P <= Len) {
    P = NextCandidate(FIn, P, Len, Set);
    if (P < 0) return false;
    if (PreCheck(P) && TryAt(P)) return true;
    ++P;
  }
  return false;
}

// A cheap look at a start position before the matcher runs: the leading literal must
// be there, a leading word boundary must hold.
bool TRegExpr::PreCheck(int32_t Pos) const {
  const Program& Pr = FProgram;
  // A boundary needs a word character on exactly one side, so two equal answers rule the position
  // out. Before the first character there is none.
  if (Pr.LeadBound) {
    const bool Before = Pos > 0 && FWordSet[uint8_t(FIn[Pos - 1])];
    if (Before == IsWord(Pos)) return false;
  }
  const size_t L = Pr.Lead.size();
  if (L == 0) return true;
  if (size_t(FLen - Pos) < L) return false;
  const uint8_t* S = reinterpret_cast<const uint8_t*>(FIn) + Pos;
  const uint8_t* T = reinterpret_cast<const uint8_t*>(Pr.Lead.data());
  if (!Pr.LeadCI) return std::memcmp(S, T, L) == 0;
  // Each character may equal the literal's or its other case from FInvert, so a lead of "ab" also
  // accepts "Ab" and "aB".
  for (size_t i = 0; i < L; ++i)
    if (S[i] != T[i] && S[i] != FInvert[T[i]]) return false;
  return true;
}

bool TRegExpr::TryAt(int32_t Pos) {
  // An attempt that failed inside a loop may leave the depth raised, so each start begins at zero.
  // The whole match is recorded as group 0 only after the matcher has succeeded.
  FLoopDepth = 0;
  if (!Run(Pos)) return false;
  FStart[0] = Pos;
  FEnd[0] = FMatchEnd;
  return true;
}

bool TRegExpr::ExecFrom(int32_t Offset, bool NotEmptyAtOffset) {
  if (!NotEmptyAtOffset) return ExecFrom(Offset);
  FNotEmptyAt = Offset - 1;
  // The restriction applies to this one search. The scope guard lifts it even when ExecFrom
  // throws, or a later ordinary search would still be bound by it.
  TScopeExit Clear([this] { FNotEmptyAt = -1; });
  return ExecFrom(Offset);
}

// Goes on exactly where the last match ended but refuses an empty match at that place. This lets a
// loop such as the one in Replace advance after an empty match and still find a longer one
// starting there.
bool TRegExpr::ExecNextGlobal() {
  if (!FHasInput || FStart[0] < 0 || FEnd[0] < 0) Error(1007);
  return ExecFrom(FEnd[0] + 1, true);
}

bool TRegExpr::ExecNext() {
  if (!FHasInput || FStart[0] < 0 || FEnd[0] < 0) Error(1007);
  int32_t Offset = FEnd[0] + 1;
  // An empty match is stepped over by one character, or the same one would be found for ever. A
  // match ending at 3 continues from offset 4, but from 5 if it was empty.
  if (FEnd[0] == FStart[0]) ++Offset;
  return ExecFrom(Offset);
}

int32_t TRegExpr::GetMatchPos(int32_t Index) const {
  if (Index < 0 || Index >= kSubExpressions || !FHasInput) return -1;
  if (FStart[Index] < 0 || FEnd[Index] < 0) return -1;
  // Positions are handed out one-based. A group that took no part gives -1, while one that matched
  // empty text has a real position and length 0.
  return FStart[Index] + 1;
}

int32_t TRegExpr::GetMatchLen(int32_t Index) const {
  if (Index < 0 || Index >= kSubExpressions || !FHasInput) return -1;
  if (FStart[Index] < 0 || FEnd[Index] < 0) return -1;
  return FEnd[Index] - FStart[Index];
}

std::string TRegExpr::GetMatch(int32_t Index) const {
  const int32_t Pos = GetMatchPos(Index), Len = GetMatchLen(Index);
  if (Pos < 0 || Len <= 0) return std::string();
  return std::string(FInputView.substr(size_t(Pos - 1), size_t(Len)));
}

std::string TRegExpr::Substitute(std::string_view Template) {
  PrepareProgram();
  if (!FHasInput) Error(1005);
  std::string Result;
  if (Template.empty()) return Result;
  const size_t N = Template.size();
  // A group number that is out of range or had no match adds nothing and raises no error.
  auto Append = [&](int64_t Group) {
    if (Group < 0 || Group >= kSubExpressions) return;
    if (FStart[Group] < 0 || FEnd[Group] < FStart[Group]) return;
    Result.append(FInputView.substr(size_t(FStart[Group]), size_t(FEnd[Group] - FStart[Group])));
  };
  size_t I = 0;
  while (I < N) {
    const char C = Template[I];
    // The character after a backslash is copied as it is, so "\$1" yields "$1" and no group. A
    // backslash at the very end stands for itself.
    if (C == '\\') {
      if (I + 1 < N) {
        Result.push_back(Template[I + 1]);
        I += 2;
      } else {
        Result.push_back(C);
        ++I;
      }
      continue;
    }
    if (C == '$' && I + 1 < N) {
      const char D = Template[I + 1];
      if (D >= '0' && D <= '9') {
        size_t J = I + 1;
        int64_t G = 0;
        while (J < N && Template[J] >= '0' && Template[J] <= '9') {
          // The number stops growing once it reaches 1000, so a long run of digits cannot overflow
          // it: "$123456" reads as 1234. All digits are consumed, hence "$12" means group 12, and
          // "${1}2" is the way to write group 1 followed by a 2.
          if (G < 1000) G = G * 10 + (Template[J] - '0');
          ++J;
        }
        Append(G);
        I = J;
        continue;
      }
      if (D == '&') {
        Append(0);
        I += 2;
        continue;
      }
      if (D == '{') {
        size_t J = I + 2;
        int64_t G = 0;
        bool Ok = false;
        if (J < N && Template[J] == '&' && J + 1 < N && Template[J + 1] == '}') {
          Ok = true;
          J += 2;
        } else {
          size_t K = J;
          while (K < N && Template[K] >= '0' && Template[K] <= '9') {
            if (G < 1000) G = G * 10 + (Template[K] - '0');
            ++K;
          }
          if (K < N && Template[K] == '}') {
            Ok = true;
            J = K + 1;
          }
        }
        // Without a proper closing brace nothing is consumed: the '$' is copied below as an
        // ordinary character and the text after it is read normally.
        if (Ok) {
          Append(G);
          I = J;
          continue;
        }
      }
    }
    Result.push_back(C);
    ++I;
  }
  return Result;
}

std::string TRegExpr::Replace(std::string_view Input, std::string_view Replacement, bool UseSubstitution) {
  std::string Result;
  // Copy is the one-based position of the first input character not yet in the result. Replacing X
  // by "-" in "aXbX" copies "a", sets Copy to 3, copies "b", sets it to 5, and gives "a-b-".
  int32_t Copy = 1;
  if (ExecInput(Input)) {
    do {
      const int32_t Pos = GetMatchPos(0), Len = GetMatchLen(0);
      Result.append(FInput, size_t(Copy - 1), size_t(Pos - Copy));
      if (UseSubstitution)
        Result += Substitute(Replacement);
      else
        Result.append(Replacement);
      Copy = Pos + Len;
    } while (ExecNextGlobal());
  }
  // Adds what follows the last match, or the whole input if there was none. The test skips this
  // when the last match reached the end.
  if (size_t(Copy - 1) < FInput.size()) Result.append(FInput, size_t(Copy - 1), std::string::npos);
  return Result;
}

// Never returns, and callers rely on that by not guarding the code after it. Codes below 1000
// concern the expression and carry a position in it; the others report position 0.
void TRegExpr::Error(int32_t Code) {
  FLastError = Code;
  std::string Msg = ErrorMsg(Code);
  const int32_t Pos = Code < 1000 ? FCompilerErrorPos : 0;
  if (Code < 1000) Msg += " (pos " + std::to_string(Pos) + ")";
  throw ERegExpr(Msg, Code, Pos);
}

std::string TRegExpr::ErrorMsg(int32_t Code) {
  switch (Code) {
    case 0: return "No errors";
    case 100: return "TRegExpr(comp): Null Argument";
    case 101: return "TRegExpr(comp): Regexp Too Big";
    case 102: return "TRegExpr(comp): ParseReg Too Many ()";
    case 103:
    case 104: return "TRegExpr(comp): ParseReg Unmatched ()";
    case 105: return "TRegExpr(comp): ParseReg Junk On End";
    case 106: return "TRegExpr(comp): *+ Operand Could Be Empty";
    case 107: return "TRegExpr(comp): Nested *?+";
    case 108: return "TRegExpr(comp): Bad Hex Digit";
    case 109: return "TRegExpr(comp): Invalid [] Range";
    case 110: return "TRegExpr(comp): Parse Atom Trailing \\";
    case 111: return "TRegExpr(comp): No Hex Code After \\x";
    case 112: return "TRegExpr(comp): Hex Code After \\x Is Too Big";
    case 113: return "TRegExpr(comp): Unmatched []";
    case 114: return "TRegExpr(comp): Internal Urp";
    case 115: return "TRegExpr(comp): ?+*{ Follows Nothing";
    case 116: return "TRegExpr(comp): Trailing \\";
    case 119: return "TRegExpr(comp): RarseAtom Internal Disaster";
    case 122: return "TRegExpr(comp): BRACES Argument Too Big";
    case 124: return "TRegExpr(comp): BRACE Min Param Greater then Max";
    case 125: return "TRegExpr(comp): Unclosed (?#Comment)";
    case 126:
      return "TRegExpr(comp): If you want take part in beta-testing BRACES '{min,max}' and "
             "non-greedy ops '*?', '+?', '?"
             "?' for complex cases - remove '.' from "
             "{.$DEFINE ComplexBraces}";
    case 127: return "TRegExpr(comp): Urecognized Modifier";
    case 128:
      return "TRegExpr(comp): LinePairedSeparator must countain two different chars or no "
             "chars at all";
    case 1000: return "TRegExpr(exec): RegRepeat Called Inappropriately";
    case 1001: return "TRegExpr(exec): MatchPrim Memory Corruption";
    case 1002: return "TRegExpr(exec): MatchPrim Corrupted Pointers";
    case 1003: return "TRegExpr(exec): Not Assigned Expression Property";
    case 1004: return "TRegExpr(exec): Corrupted Program";
    case 1005: return "TRegExpr(exec): No Input String Specified";
    case 1006: return "TRegExpr(exec): Offset Must Be Greater Then 0";
    case 1007: return "TRegExpr(exec): ExecNext Without Exec[Pos]";
    case 1008: return "TRegExpr(exec): GetInputString Without InputString";
    case 1011: return "TRegExpr(dump): Corrupted Opcode";
    case 1014: return "TRegExpr(exec): Loop Stack Exceeded";
    case 1015: return "TRegExpr(exec): Loop Without LoopEntry !";
    case kErrStepLimit: return "TRegExpr(exec): Expression Too Complex For This Text (step limit exceeded)";
    case kErrStackLimit: return "TRegExpr(exec): Expression Too Complex For This Text (backtrack stack exceeded)";
    case 2000: return "TRegExpr(misc): Bad p-code imported";
    default: return "Unknown error";
  }
}
