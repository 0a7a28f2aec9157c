// TRegExpr: the regular-expression engine of the edit control family.
//
// An expression is compiled into a byte program (magic byte 216, then nodes of one
// opcode byte, a signed 32-bit next-node offset and an operand) and run by a
// backtracking matcher. The matcher keeps its choice points on an explicit stack
// (never recursing per node or per repetition), and one search is bounded by a step
// budget (node steps, and the bytes a back reference compares), so a pathological
// expression ends in an ERegExpr instead of a hang. A repetition of what can match
// nothing stops at a round that consumed nothing.
//
// Texts are 8-bit (Windows-1251 for Russian letters). Inputs are taken with their full
// length: a zero byte inside an input is an ordinary character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Exceptions.h"

class ERegExpr : public Exception {
  KLV_CLASS(ERegExpr, Exception)
 public:
  ERegExpr(std::string Msg, int32_t Code, int32_t Pos)
      : Exception(std::move(Msg)), ErrorCode(Code), CompilerErrorPos(Pos) {}
  int32_t ErrorCode = 0;
  int32_t CompilerErrorPos = 0;
};

// Returns the character in the other letter case (or the character itself).
using TRegExprInvertCaseFunction = char (*)(char Ch);

namespace klv::editor::rx {

// Opcodes of the program.
enum : uint8_t {
  opEND = 0,
  opBOL = 1,
  opEOL = 2,
  opANY = 3,
  opBRANCH = 6,
  opBACK = 7,
  opEXACTLY = 8,
  opNOTHING = 9,
  opSTAR = 10,
  opPLUS = 11,
  opANYDIGIT = 12,
  opNOTDIGIT = 13,
  opBRACES = 18,
  opCOMMENT = 19,
  opEXACTLYCI = 20,
  opLOOPENTRY = 23,
  opLOOP = 24,
  opANYOF3 = 25,
  opANYBUT3 = 26,
  opANYOFSET = 27,
  opBACKREF = 28,
  opBACKREFCI = 29,
  opSTARNG = 30,
  opPLUSNG = 31,
  opBRACESNG = 32,
  opLOOPNG = 33,
  opBOLML = 34,
  opEOLML = 35,
  opANYML = 36,
  opBOUND = 37,
  opNOTBOUND = 38,
  opOPEN = 39,   // OPEN n is opOPEN + n, n = 1..14
  opCLOSE = 54,  // CLOSE n is opCLOSE + n
};

inline constexpr uint8_t kMagic = 216;
inline constexpr int kNodeHeader = 5;  // opcode + next offset
inline constexpr int kMaxGroups = 14;  // groups 1..14; 0 is the whole match
inline constexpr int kSubExpressions = 15;
inline constexpr int kLoopStackSize = 10;
inline constexpr int32_t kInfiniteMax = 2147483646;  // {n,} and the loops of * and +

// Modifier bits.
enum : uint32_t { modI = 1, modR = 2, modS = 4, modG = 8, modM = 16, modX = 32 };
inline constexpr uint32_t kDefaultModifiers = modR | modS | modG;

// Error codes beyond the classic table: the work bounds of the matcher.
inline constexpr int32_t kErrStepLimit = 1016;
inline constexpr int32_t kErrStackLimit = 1017;

struct CharSet {
  uint8_t Bits[32] = {};
  void Add(uint8_t C) { Bits[C >> 3] |= uint8_t(1u << (C & 7)); }
  bool Has(uint8_t C) const { return (Bits[C >> 3] >> (C & 7)) & 1; }
  void Fill() {
    for (auto& B : Bits) B = 0xFF;
  }
  int Count() const;
};

// The result of compiling: program bytes plus the search shortcuts.
struct Program {
  std::vector<uint8_t> Code;
  uint32_t Modifiers = 0;
  CharSet FirstChars;  // characters a match can begin with (0 also stands for the end)
  bool FirstCharsAll = true;
  int StartChar = -1;     // every match begins with this character (-1: unknown)
  bool Anchored = false;  // matches only at the start of the input
  std::string Must;       // literal present in every match (empty: none)
  // For the search loop: the first-character set as a table, its size and (when it
  // has one or two members) the members; a literal every match contains, found more
  // often than Must (any literal on the path every match takes).
  bool FirstTable[256] = {};
  int FirstCount = 256;
  uint8_t FirstOnly[2] = {0, 0};
  std::string Required;
  // The first node of a single alternative: a literal (Lead, LeadCI) or a word
  // boundary (LeadBound), checked before a start position is tried.
  std::string Lead;
  bool LeadCI = false;
  bool LeadBound = false;
  bool RequiredLeads = false;
};

// Compiler input besides the expression.
struct CompileOptions {
  uint32_t Modifiers = kDefaultModifiers;
  const uint8_t* Invert = nullptr;  // 256-entry case inversion table
  CharSet Space, Word;
  bool HaveLineSeparators = true;  // line separators or a paired separator exist
  CharSet LineEndFirst;            // separator characters (and the pair's head)
};

struct CompileError {
  int32_t Code = 0;
  int32_t Pos = 0;
};

// Compiles Expr. On success returns true and fills Out; else fills Err.
bool Compile(std::string_view Expr, const CompileOptions& Opt, Program& Out, CompileError& Err);

// Reads the signed 32-bit value at Code[At] (little-endian).
inline int32_t ReadInt(const uint8_t* P) {
  return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

}  // namespace klv::editor::rx

class TRegExpr {
 public:
  TRegExpr();
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;
  virtual ~TRegExpr();

  // Expression text; a new text drops the compiled program (compiled on first use).
  std::string GetExpression() const { return FExpression; }
  void SetExpressionText(std::string_view Value);
  void SetExpression(std::string_view Value) { SetExpressionText(Value); }

  // Modifiers as a bit set (i 1, r 2, s 4, g 8, m 16, x 32) and by index (1 i .. 6 x;
  // another index is error 1013).
  uint32_t GetModifiers() const { return FModifiers; }
  void SetModifiers(uint32_t Value) { FModifiers = Value & 63; }
  bool GetModifierByIndex(int32_t Index);
  void SetModifierByIndex(int32_t Index, bool Value);
  // Reads modifier letters ("i", "-x", "is-g") into Mods; false at an unknown character.
  static bool ParseModifiers(std::string_view Text, uint32_t& Mods);

  // Character classes behind \s, \w, \b, and the line separators.
  std::string GetSpaceChars() const { return FSpaceChars; }
  void SetSpaceChars(std::string_view Value);
  std::string GetWordChars() const { return FWordChars; }
  void SetWordChars(std::string_view Value);
  std::string GetLineSeparators() const { return FLineSeparators; }
  void SetLineSeparators(std::string_view Value);
  std::string GetLinePairedSeparator() const;
  // Two different characters or none; anything else is error 128.
  void SetLinePairedSeparator(std::string_view Value);
  // The case-inversion handler (nullptr: the system's conversion).
  void SetInvertCase(TRegExprInvertCaseFunction Func);
  char InvertCase(char Ch) const { return char(FInvert[uint8_t(Ch)]); }

  void CompileExpression();
  bool IsCompiled() const { return FCompiled; }
  int32_t GetCompilerErrorPos() const { return FCompilerErrorPos; }
  int32_t GetLastError() const { return FLastError; }
  // The compiled program (empty when not compiled).
  const std::vector<uint8_t>& GetProgram() const { return FProgram.Code; }
  const klv::editor::rx::Program& GetCompiled() const { return FProgram; }

  // Input and execution. Offsets and positions are 1-based.
  const std::string& GetInputString() const;
  void SetInputString(std::string_view Value);
  bool ExecInput(std::string_view Text);
  // ExecInput on the caller's text without copying it (a scanner that needs only where
  // the match is, over a line that may be very long). Until the next input the text must
  // stay alive; GetInputString is then empty, while positions, lengths, GetMatch and
  // ExecNext read the caller's text.
  bool ExecView(std::string_view Text);
  // The input of ExecView without running it: later ExecFrom calls read the caller's text.
  void SetInputView(std::string_view Text);
  bool ExecFrom(int32_t Offset);
  // The same, but a match that is empty at Offset itself is not taken: the matcher goes
  // on to the next alternative there, then to the following positions.
  bool ExecFrom(int32_t Offset, bool NotEmptyAtOffset);
  bool ExecNext();
  // The next match of a global replacement: searched from the end of the last match,
  // and never empty right where that match ended. An empty match right after a match
  // would replace nothing a second time (b* by X in abbc gives XaXcX, as sed's s///g).
  bool ExecNextGlobal();

  // Sub-expression i (0 the whole match, 1..14 the groups); -1 when there is none.
  int32_t GetMatchPos(int32_t Index) const;
  int32_t GetMatchLen(int32_t Index) const;
  std::string GetMatch(int32_t Index) const;

  std::string Substitute(std::string_view Template);
  std::string Replace(std::string_view Input, std::string_view Replacement, bool UseSubstitution);

  // Work bounds of one search (ExecFrom): node steps and backtrack entries.
  int64_t GetStepLimit() const { return FStepLimit; }
  void SetStepLimit(int64_t Value) { FStepLimit = Value > 0 ? Value : 1; }
  int64_t GetStackLimit() const { return FStackLimit; }
  // The steps the last search took (bytes compared by back references count 1 per 16).
  int64_t GetStepCount() const { return FSteps; }
  void SetStackLimit(int64_t Value) { FStackLimit = Value > 0 ? Value : 1; }

  [[noreturn]] virtual void Error(int32_t Code);
  virtual std::string ErrorMsg(int32_t Code);

 private:
  struct Frame {
    uint32_t Kind;
    int32_t A, B, C, D;
  };

  void InvalidateProgram();
  void PrepareProgram();
  void RebuildRuntimeSets();
  bool TryAt(int32_t Pos);
  bool PreCheck(int32_t Pos) const;
  bool Run(int32_t Pos);
  int32_t RegRepeat(int32_t Node, int32_t Max, int32_t Pos);
  bool BolMl(int32_t Pos) const;
  bool EolMl(int32_t Pos) const;
  bool IsWord(int32_t Pos) const;
  void Push(uint32_t Kind, int32_t A, int32_t B = 0, int32_t C = 0, int32_t D = 0);
  bool RepeatNext(Frame& F, int32_t& Pos, int32_t& Node);

  std::string FExpression;
  bool FHasExpression = false;
  uint32_t FModifiers = klv::editor::rx::kDefaultModifiers;
  std::string FSpaceChars, FWordChars, FLineSeparators;
  char FPairHead = 0, FPairTail = 0;
  bool FHasPair = false;
  uint8_t FInvert[256];
  TRegExprInvertCaseFunction FInvertFunc = nullptr;

  klv::editor::rx::Program FProgram;
  bool FCompiled = false;
  int32_t FCompilerErrorPos = 0;
  int32_t FLastError = 0;

  std::string FInput;
  std::string_view FInputView;  // what matching reads: FInput, or the text of ExecView
  bool FHasInput = false;
  // Where the required literal was last seen in the input (-1 unknown), and the offset
  // from which it is known to be absent (-1 unknown).
  int32_t FReqPos = -1;
  int32_t FReqAbsentFrom = -1;
  int32_t FReqFrom = -1;  // the offset the search that found FReqPos started from
  int32_t FStart[klv::editor::rx::kSubExpressions];
  int32_t FEnd[klv::editor::rx::kSubExpressions];

  // Run-time state.
  const char* FIn = nullptr;
  int32_t FLen = 0;
  bool FWordSet[256];
  bool FSepSet[256];
  int32_t FLoopCount[klv::editor::rx::kLoopStackSize + 1];
  int32_t FLoopIterStart[klv::editor::rx::kLoopStackSize + 1];
  int32_t FLoopDepth = 0;
  int32_t FMatchEnd = 0;
  int32_t FNotEmptyAt = -1;  // 0-based position where an empty match is refused (-1: none)
  int64_t FSteps = 0;
  int64_t FStepLimit = 50'000'000;
  int64_t FStackLimit = 8'000'000;
  std::vector<Frame> FStack;
};
