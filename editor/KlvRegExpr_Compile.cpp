// The expression compiler: a recursive-descent parser (alternatives, branch, piece,
// atom) that emits the node program, then the analysis that finds the search
// shortcuts (first-character set, start character, anchor, required literal).
#include <cstring>

#include "editor/KlvRegExpr.h"

namespace klv::editor::rx {

// Turns an expression into node bytecode, then inspects that bytecode for facts that speed up a
// search. Compile runs the Compiler, whose parse methods call one another from alternatives down
// to atoms, sharing one read position and appending to one byte vector. Nodes are addressed by
// index and linked by relative offsets, so a quantifier can still be put in front of an atom
// already emitted. Once the program is complete, the Analyzer walks it to collect first
// characters, and Compile reads literals off its main chain. Errors at any depth leave as a
// ParseFailure, which Compile turns into a code and position.
int CharSet::Count() const {
  int N = 0;
  for (uint8_t B : Bits) N += __builtin_popcount(B);
  return N;
}

namespace {

// fMayBeEmpty: counted as having width, yet it can match nothing (a back reference to
// an empty group), so a repetition of it must stop a round that consumed nothing.
enum : int { fHasWidth = 1, fSimple = 2, fSpStart = 4, fMayBeEmpty = 8 };

// Pos is a 0-based byte offset taken from the read position at the throw, which is why several
// callers move that position before they call Fail.
struct ParseFailure {
  int32_t Code;
  int32_t Pos;
};

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

class Compiler {
 public:
  // Keeps only pointers and references, so the expression text, the options and the byte vector
  // must outlive the object.
  Compiler(std::string_view Expr, const CompileOptions& Opt, std::vector<uint8_t>& Code)
      : B(Expr.data()), P(Expr.data()), E(Expr.data() + Expr.size()), O(Opt), Code(Code), Mods(Opt.Modifiers) {}

  // The magic byte takes index 0, so the first node is at index 1, where Compile starts its
  // analysis. For ab the layout is BRANCH at 1, EXACTLY at 6 with two characters and a zero, and
  // END at 14; the next offsets are 13 for BRANCH and 8 for EXACTLY.
  void Run(int& Flags) {
    Code.clear();
    Code.push_back(kMagic);
    ParseReg(false, Flags);
  }

 private:
  const char* B;
  const char* P;
  const char* E;
  const CompileOptions& O;
  std::vector<uint8_t>& Code;
  uint32_t Mods;
  // A group takes its number at its opening parenthesis: in ((a)b) the outer one is 1 and the
  // inner one 2.
  int NPar = 0;

  [[noreturn]] void Fail(int32_t Code_) { throw ParseFailure{Code_, int32_t(P - B)}; }

  // --- emission helpers -------------------------------------------------------
  int32_t Emit(uint8_t Op) {
    // Callers get an index and not a pointer, because the vector may reallocate at the next
    // append. The four zero bytes mean "no next node" until Tail fills them.
    int32_t At = int32_t(Code.size());
    Code.push_back(Op);
    Code.insert(Code.end(), 4, 0);
    return At;
  }
  void EmitInt(int32_t V) {
    for (int i = 0; i < 4; ++i) Code.push_back(uint8_t(uint32_t(V) >> (8 * i)));
  }
  void PutInt(int32_t At, int32_t V) {
    for (int i = 0; i < 4; ++i) Code[At + i] = uint8_t(uint32_t(V) >> (8 * i));
  }
  // Inserts a node (with OperandBytes zero bytes of operand) in front of the node at At.
  void Insert(uint8_t Op, int32_t At, int OperandBytes) {
    // The buffer has room for 8 operand bytes, the most a caller may ask for. Nothing in front of
    // At may already point into or past the moved nodes; this holds because ParseBranch and
    // ParseReg link a piece only after ParsePiece has returned it.
    uint8_t Head[kNodeHeader + 8] = {};
    Head[0] = Op;
    Code.insert(Code.begin() + At, Head, Head + kNodeHeader + OperandBytes);
  }
  int32_t Next(int32_t Node) const {
    int32_t Off = ReadInt(&Code[Node + 1]);
    return Off == 0 ? -1 : Node + Off;
  }
  // Sets the next-node offset of the last node of the chain that starts at Node.
  void Tail(int32_t Node, int32_t Val) {
    // The chain must end in a zero offset, since on a cycle this loop would not stop.
    int32_t Scan = Node;
    for (;;) {
      int32_t N = Next(Scan);
      if (N < 0) break;
      Scan = N;
    }
    PutInt(Scan + 1, Val - Scan);
  }
  // Tail on the operand of a BRANCH node.
  void OpTail(int32_t Node, int32_t Val) {
    // The operand of a BRANCH is the node right behind its header. Other opcodes are ignored, so
    // ParseReg can call this for OPEN and CLOSE nodes too.
    if (Node >= 0 && Code[Node] == opBRANCH) Tail(Node + kNodeHeader, Val);
  }

  // --- grammar ----------------------------------------------------------------
  int32_t ParseReg(bool Paren, int& Flags) {
    // Width starts set and is cleared by one alternative without it; the other two flags are set
    // by one alternative that has them. (a|b*) thus has no width, and ParsePiece refuses to repeat
    // it with * or +.
    Flags = fHasWidth;
    // A modifier set inside a group ends with the group but carries over to its later
    // alternatives: in (a(?i)b|c)d both b and c ignore case, d does not.
    const uint32_t SavedMods = Mods;
    int32_t Ret = -1;
    int ParNo = 0;
    if (Paren) {
      // The limit also keeps the opcodes apart: group 14 opens with code 53, just below opCLOSE.
      if (NPar >= kMaxGroups) Fail(102);
      ParNo = ++NPar;
      Ret = Emit(uint8_t(opOPEN + ParNo));
    }
    int BranchFlags;
    int32_t Br = ParseBranch(BranchFlags);
    if (Ret >= 0)
      Tail(Ret, Br);
    else
      Ret = Br;
    if (!(BranchFlags & fHasWidth)) Flags &= ~fHasWidth;
    Flags |= BranchFlags & (fSpStart | fMayBeEmpty);
    // Each alternative is linked to the one before it, never by walking the whole chain
    // again: compiling many alternatives stays linear.
    int32_t LastBr = Br;
    while (P < E && *P == '|') {
      ++P;
      Br = ParseBranch(BranchFlags);
      Tail(LastBr, Br);
      LastBr = Br;
      if (!(BranchFlags & fHasWidth)) Flags &= ~fHasWidth;
      Flags |= BranchFlags & (fSpStart | fMayBeEmpty);
    }
    int32_t Ender = Emit(Paren ? uint8_t(opCLOSE + ParNo) : uint8_t(opEND));
    Tail(Ret, Ender);
    // Gives the end of every alternative's own chain the same successor, the CLOSE or END node.
    for (int32_t Scan = Ret; Scan >= 0; Scan = Next(Scan)) {
      OpTail(Scan, Ender);
      if (Scan == Ender) break;
    }
    if (Paren) {
      if (P >= E || *P != ')') Fail(103);
      ++P;
    } else if (P < E) {
      Fail(*P == ')' ? 104 : 105);
    }
    Mods = SavedMods;
    return Ret;
  }

  // The BRANCH's own next offset stays zero here; ParseReg sets it to the following alternative or
  // to the closing node. fSpStart is taken from the first piece alone.
  int32_t ParseBranch(int& Flags) {
    Flags = 0;
    int32_t Ret = Emit(opBRANCH);
    int32_t Chain = -1;
    while (P < E && *P != '|' && *P != ')') {
      int PieceFlags;
      int32_t Latest = ParsePiece(PieceFlags);
      Flags |= PieceFlags & (fHasWidth | fMayBeEmpty);
      if (Chain < 0)
        Flags |= PieceFlags & fSpStart;
      else
        Tail(Chain, Latest);
      Chain = Latest;
    }
    // An empty alternative, as after the bar in a|, still needs a node, because a BRANCH takes
    // whatever lies behind its header as its body.
    if (Chain < 0) Emit(opNOTHING);
    return Ret;
  }

  // Skips blanks and # comments (extended syntax).
  void SkipExtended() {
    while (P < E) {
      if (IsBlank(*P)) {
        ++P;
      } else if (*P == '#') {
        while (P < E && *P != '\n' && *P != '\r') ++P;
      } else {
        break;
      }
    }
  }

  // A valid {n}, {n,} or {n,m} at Q? Sets the end (after '}') and the digit spans.
  struct Braces {
    // For {n} N2 stays null, while for {n,} it is set and equals N2End; ParsePiece tells an exact
    // count from an open range by this.
    const char* N1 = nullptr;
    const char* N1End = nullptr;
    const char* N2 = nullptr;
    const char* N2End = nullptr;
    const char* End = nullptr;
  };
  // Only looks ahead and leaves P alone. A digit is required after the brace, so {,5} is no
  // quantifier and is read as ordinary text.
  bool ScanBraces(const char* Q, Braces& Br) const {
    if (Q >= E || *Q != '{') return false;
    ++Q;
    Br.N1 = Q;
    while (Q < E && *Q >= '0' && *Q <= '9') ++Q;
    Br.N1End = Q;
    if (Br.N1End == Br.N1) return false;
    Br.N2 = Br.N2End = nullptr;
    if (Q < E && *Q == ',') {
      ++Q;
      Br.N2 = Q;
      while (Q < E && *Q >= '0' && *Q <= '9') ++Q;
      Br.N2End = Q;
    }
    if (Q >= E || *Q != '}') return false;
    Br.End = Q + 1;
    return true;
  }
  bool QuantifierAt(const char* Q) const {
    if (Q >= E) return false;
    if (*Q == '*' || *Q == '+' || *Q == '?') return true;
    Braces Br;
    return ScanBraces(Q, Br);
  }
  // Finds a quantifier behind blanks, as in "a +" with the x modifier, without moving P; if none
  // follows, the blanks are still there to be read as an atom.
  const char* AfterBlanks(const char* Q) const {
    if (!(Mods & modX)) return Q;
    while (Q < E) {
      if (IsBlank(*Q)) {
        ++Q;
      } else if (*Q == '#') {
        while (Q < E && *Q != '\n' && *Q != '\r') ++Q;
      } else {
        break;
      }
    }
    return Q;
  }
  int32_t ParseNumber(const char* From, const char* To) {
    // Eight digits reach at most 99999999, which fits in 32 bits, so the sum below cannot
    // overflow. Leading zeros count as digits.
    if (To - From > 8) {
      P = From;
      Fail(122);
    }
    int32_t V = 0;
    for (const char* Q = From; Q < To; ++Q) V = V * 10 + (*Q - '0');
    return V;
  }

  // Parses an atom and, if a quantifier follows, wraps the nodes just emitted. A simple atom gets
  // one compact node in front (STAR, PLUS, BRACES); others get a branch loop or a counted loop.
  // The returned index stays the start of the atom, which may by then hold the inserted node.
  int32_t ParsePiece(int& Flags) {
    int AtomFlags;
    int32_t Ret = ParseAtom(AtomFlags);
    const char* Q = AfterBlanks(P);
    if (!QuantifierAt(Q)) {
      Flags = AtomFlags;
      return Ret;
    }
    P = Q;
    const char Op = *P;
    int32_t Min = 0, Max = kInfiniteMax;
    // An atom without width cannot be repeated, so \b* and (a*)* end in error 106. With ? it is
    // allowed, as that runs it at most once.
    if (!(AtomFlags & fHasWidth) && Op != '?') Fail(106);
    if (Op == '*') {
      Min = 0;
      ++P;
    } else if (Op == '+') {
      Min = 1;
      ++P;
    } else if (Op == '?') {
      Min = 0;
      Max = 1;
      ++P;
    } else {
      Braces Br;
      ScanBraces(P, Br);
      Min = ParseNumber(Br.N1, Br.N1End);
      if (!Br.N2)
        Max = Min;
      else if (Br.N2End == Br.N2)
        Max = kInfiniteMax;
      else
        Max = ParseNumber(Br.N2, Br.N2End);
      // Only a written second number can be below the first, so Br.N2 is not null here: {3,2}
      // gives error 124 at the 2.
      if (Max < Min) {
        P = Br.N2;
        Fail(124);
      }
      P = Br.End;
    }
    // Without the g modifier every quantifier is non-greedy, and a ? suffix then changes nothing.
    bool NonGreedy = !(Mods & modG);
    if (P < E && *P == '?') {
      NonGreedy = true;
      ++P;
    }
    const bool Simple = AtomFlags & fSimple;
    // The branch-and-back form of * and + has no check that a round consumed something;
    // what can match nothing takes the counted loop, which stops such a round.
    const bool MayBeEmpty = AtomFlags & fMayBeEmpty;
    if (Op == '*') {
      if (Simple)
        Insert(NonGreedy ? opSTARNG : opSTAR, Ret, 0);
      else if (!NonGreedy && !MayBeEmpty)
        EmitStarLoop(Ret);
      else
        EmitCountedLoop(Ret, 0, kInfiniteMax, NonGreedy);
    } else if (Op == '+') {
      if (Simple)
        Insert(NonGreedy ? opPLUSNG : opPLUS, Ret, 0);
      else if (!NonGreedy && !MayBeEmpty)
        EmitPlusLoop(Ret);
      else
        EmitCountedLoop(Ret, 1, kInfiniteMax, NonGreedy);
    } else if (Op == '?') {
      if (!NonGreedy)
        EmitOptional(Ret);
      else if (Simple)
        EmitBraces(Ret, opBRACESNG, 0, 1);
      else
        EmitCountedLoop(Ret, 0, 1, true);
    } else {
      if (Simple)
        EmitBraces(Ret, NonGreedy ? opBRACESNG : opBRACES, Min, Max);
      else
        EmitCountedLoop(Ret, Min, Max, NonGreedy);
    }
    // Width needs at least one compulsory round: a+ and a{2,5} have it, while a*, a? and a{0,3} do
    // not and get fSpStart instead.
    if (Op == '+')
      Flags = fHasWidth;
    else if (Op == '{')
      Flags = Min > 0 ? fHasWidth : fSpStart;
    else
      Flags = fSpStart;
    Flags |= AtomFlags & fMayBeEmpty;
    Q = AfterBlanks(P);
    // A second quantifier, as in a** or a{2}{3}, is error 107 at its position. The non-greedy ?
    // was consumed above, so it is not mistaken for one.
    if (QuantifierAt(Q)) {
      P = Q;
      Fail(107);
    }
    return Ret;
  }

  void EmitBraces(int32_t Ret, uint8_t Op, int32_t Min, int32_t Max) {
    // Min and Max fill the 8 operand bytes, so the repeated node begins behind them, where the
    // Analyzer looks for it.
    Insert(Op, Ret, 8);
    PutInt(Ret + kNodeHeader, Min);
    PutInt(Ret + kNodeHeader + 4, Max);
  }
  // x* as BRANCH(x, BACK to the BRANCH) BRANCH(NOTHING).
  void EmitStarLoop(int32_t Ret) {
    // The order counts. The first OpTail hangs BACK on the end of x; the second finds BACK as that
    // end and points it at the BRANCH. From then on the operand chain leads back to Ret, so the
    // later calls use Tail from Ret, which follows the outer chain and never enters the cycle.
    Insert(opBRANCH, Ret, 0);
    OpTail(Ret, Emit(opBACK));
    OpTail(Ret, Ret);
    Tail(Ret, Emit(opBRANCH));
    Tail(Ret, Emit(opNOTHING));
  }
  // x+ as x BRANCH(BACK to x) BRANCH(NOTHING).
  void EmitPlusLoop(int32_t Ret) {
    // x stands before the choice, which makes the first round compulsory. BACK lies right behind
    // the BRANCH header and so becomes its operand; the second BRANCH leaves through NOTHING.
    int32_t Next_ = Emit(opBRANCH);
    Tail(Ret, Next_);
    Tail(Emit(opBACK), Ret);
    Tail(Next_, Emit(opBRANCH));
    Tail(Ret, Emit(opNOTHING));
  }
  // x? as BRANCH(x) BRANCH(NOTHING).
  void EmitOptional(int32_t Ret) {
    Insert(opBRANCH, Ret, 0);
    Tail(Ret, Emit(opBRANCH));
    int32_t Nothing = Emit(opNOTHING);
    Tail(Ret, Nothing);
    // The end of x must lead to the same NOTHING as the empty alternative, or the path through x
    // would miss whatever follows the piece.
    OpTail(Ret, Nothing);
  }
  // LOOPENTRY x LOOP(min, max, back offset).
  void EmitCountedLoop(int32_t Ret, int32_t Min, int32_t Max, bool NonGreedy) {
    // LOOPENTRY's next offset goes to LOOP, past the body, and the end of the body leads to LOOP
    // as well. The back offset is stored as a positive distance: the body starts at LOOP minus
    // that value, as Walk computes it.
    Insert(opLOOPENTRY, Ret, 0);
    const int32_t Body = Ret + kNodeHeader;
    int32_t Loop = Emit(NonGreedy ? opLOOPNG : opLOOP);
    EmitInt(Min);
    EmitInt(Max);
    EmitInt(Loop - Body);
    Tail(Ret, Loop);
    Tail(Body, Loop);
  }

  void EmitSet(const CharSet& Members, bool Negated) {
    CharSet S = Members;
    // Case folding comes before negation, so with the i modifier [^a] also excludes the other case
    // of a.
    if (Mods & modI) {
      for (int C = 0; C < 256; ++C)
        if (Members.Has(uint8_t(C))) S.Add(O.Invert[C]);
    }
    const int Count = S.Count();
    // Up to three members are stored as plain bytes with the last one repeated as padding: a and b
    // become a, b, b. Larger sets take a 32-byte bitmap, where negation just inverts the bytes and
    // needs no opcode of its own.
    if (Count <= 3) {
      uint8_t Chars[3];
      int N = 0;
      for (int C = 0; C < 256 && N < 3; ++C)
        if (S.Has(uint8_t(C))) Chars[N++] = uint8_t(C);
      for (int i = N; i < 3; ++i) Chars[i] = N ? Chars[N - 1] : 0;
      Emit(Negated ? opANYBUT3 : opANYOF3);
      Code.insert(Code.end(), Chars, Chars + 3);
    } else {
      Emit(opANYOFSET);
      for (uint8_t Byte : S.Bits) Code.push_back(Negated ? uint8_t(~Byte) : Byte);
    }
  }

  // Decodes the escape whose letter is at P[-1] as one character (\t, \xHH ...).
  uint8_t EscapeChar(char C) {
    switch (C) {
      case 't': return '\t';
      case 'n': return '\n';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'a': return 7;
      case 'e': return 27;
      case 'x': return ParseHex();
      default: return uint8_t(C);
    }
  }
  uint8_t ParseHex() {
    if (P >= E) Fail(111);
    if (*P == '{') {
      ++P;
      uint32_t V = 0;
      while (true) {
        if (P >= E) Fail(111);
        if (*P == '}') break;
        int H = HexValue(*P);
        if (H < 0) Fail(108);
        V = V * 16 + uint32_t(H);
        // Testing at each digit keeps V from overflowing however many digits follow: \x{1FF} goes
        // through 1 and 31 and fails at 511.
        if (V > 255) Fail(112);
        ++P;
      }
      ++P;
      return uint8_t(V);
    }
    int H1 = HexValue(*P);
    if (H1 < 0) Fail(108);
    ++P;
    if (P >= E) Fail(111);
    int H2 = HexValue(*P);
    if (H2 < 0) Fail(108);
    ++P;
    return uint8_t(H1 * 16 + H2);
  }

  void EmitLiteral(const std::string& Text) {
    Emit((Mods & modI) ? opEXACTLYCI : opEXACTLY);
    Code.insert(Code.end(), Text.begin(), Text.end());
    Code.push_back(0);
  }
  // A single character; a zero byte cannot live in a zero-terminated literal.
  void EmitChar(uint8_t C) {
    if (C == 0) {
      CharSet S;
      S.Add(0);
      EmitSet(S, false);
    } else {
      EmitLiteral(std::string(1, char(C)));
    }
  }

  int32_t ParseAtom(int& Flags) {
    Flags = 0;
    // The atom is named by the place of the next node, so each path below has to emit at least one
    // node; blanks and (?...) emit COMMENT for this reason.
    const int32_t Ret = int32_t(Code.size());
    if ((Mods & modX) && (IsBlank(*P) || *P == '#')) {
      SkipExtended();
      Emit(opCOMMENT);
      return Ret;
    }
    const char C = *P++;
    switch (C) {
      // The multi-line nodes are used only with the m modifier and when separators exist; \A and
      // \Z take the plain nodes whatever the modifiers.
      case '^': Emit(((Mods & modM) && O.HaveLineSeparators) ? opBOLML : opBOL); break;
      case '$': Emit(((Mods & modM) && O.HaveLineSeparators) ? opEOLML : opEOL); break;
      case '.':
        if (Mods & modS) {
          Emit(opANY);
          Flags = fHasWidth | fSimple;
        } else {
          // Not marked simple, so with s off .* becomes a branch loop or counted loop and not a
          // STAR node.
          Emit(opANYML);
          Flags = fHasWidth;
        }
        break;
      case '[':
        ParseClass();
        Flags = fHasWidth | fSimple;
        break;
      case '(':
        if (P < E && *P == '?') {
          ++P;
          if (P < E && *P == '#') {
            while (P < E && *P != ')') ++P;
            if (P >= E) Fail(125);
            ++P;
          } else {
            const char* Start = P;
            while (P < E && *P != ')') ++P;
            if (P >= E) {
              P = Start;
              Fail(127);
            }
            // Whatever follows (? is read as modifier letters up to the parenthesis. There is no
            // (?:...) form: the colon is an unknown letter and gives error 127.
            uint32_t M = Mods;
            if (!ParseModifierText(std::string_view(Start, size_t(P - Start)), M)) {
              P = Start;
              Fail(127);
            }
            Mods = M;
            ++P;
          }
          Emit(opCOMMENT);
        } else {
          int GroupFlags;
          ParseReg(true, GroupFlags);
          Flags = GroupFlags & (fHasWidth | fSpStart | fMayBeEmpty);
        }
        break;
      case '|':
      case ')': --P; Fail(114);
      case '?':
      case '+':
      case '*': --P; Fail(115);
      case '\\':
        if (P >= E) Fail(116);
        ParseEscapeAtom(Flags);
        break;
      default:
        --P;
        ParseRun(Flags);
        break;
    }
    return Ret;
  }

  void ParseEscapeAtom(int& Flags) {
    const char C = *P++;
    Flags = fHasWidth | fSimple;
    switch (C) {
      case 'd': Emit(opANYDIGIT); return;
      case 'D': Emit(opNOTDIGIT); return;
      case 'w': EmitSet(O.Word, false); return;
      case 'W': EmitSet(O.Word, true); return;
      case 's': EmitSet(O.Space, false); return;
      case 'S': EmitSet(O.Space, true); return;
      case 'b':
        Emit(opBOUND);
        Flags = 0;
        return;
      case 'B':
        Emit(opNOTBOUND);
        Flags = 0;
        return;
      case 'A':
        Emit(opBOL);
        Flags = 0;
        return;
      case 'Z':
        Emit(opEOL);
        Flags = 0;
        return;
      default: break;
    }
    // One digit is read, so \10 is a reference to group 1 followed by the character 0.
    if (C >= '1' && C <= '9') {
      Emit((Mods & modI) ? opBACKREFCI : opBACKREF);
      Code.push_back(uint8_t(C - '0'));
      Flags |= fMayBeEmpty;
      return;
    }
    EmitChar(EscapeChar(C));
  }

  static bool IsMeta(char C) {
    switch (C) {
      case '^':
      case '$':
      case '.':
      case '[':
      case '(':
      case ')':
      case '|':
      case '?':
      case '+':
      case '*':
      case '\\':
      case '{': return true;
      default: return false;
    }
  }

  // Gathers ordinary characters into one literal. The first is taken untested because ParseAtom
  // has already dealt with the other metacharacters; this is how a brace that starts no quantifier
  // becomes text: a{b is read as a and then {b.
  void ParseRun(int& Flags) {
    if (*P == 0) {  // a zero byte is an atom of its own
      ++P;
      EmitChar(0);
      Flags = fHasWidth | fSimple;
      return;
    }
    std::string Text;
    const char* LastStart = P;
    Text.push_back(*P++);
    while (P < E) {
      const char C = *P;
      if (Mods & modX) {
        if (IsBlank(C)) {
          ++P;
          continue;
        }
        if (C == '#') break;
      }
      if (C == 0 || IsMeta(C)) break;
      LastStart = P;
      Text.push_back(C);
      ++P;
    }
    // A quantifier binds to the last character only: abc* gives the literal ab, and c is read
    // again as an atom of its own. LastStart is used and not P - 1, because extended syntax may
    // have skipped blanks after that character.
    if (Text.size() > 1 && QuantifierAt(AfterBlanks(P))) {
      Text.pop_back();
      P = LastStart;
    }
    EmitLiteral(Text);
    Flags = fHasWidth | (Text.size() == 1 ? fSimple : 0);
  }

  void AddRange(CharSet& S, int Lo, int Hi) {
    // The counter is an int because Hi may be 255; a byte counter would wrap and never pass it.
    for (int C = Lo; C <= Hi; ++C) S.Add(uint8_t(C));
  }

  void ParseClass() {
    CharSet S;
    bool Negated = false;
    if (P < E && *P == '^') {
      Negated = true;
      ++P;
    }
    bool First = true;
    for (;;) {
      if (P >= E) Fail(113);
      // A ] in first place, also after ^, is a member: []a] holds ] and a.
      if (*P == ']' && !First) {
        ++P;
        break;
      }
      First = false;
      int V;
      if (*P == '\\') {
        ++P;
        if (P >= E) Fail(110);
        const char C = *P++;
        if (C == 'd') {
          AddRange(S, '0', '9');
          continue;
        }
        if (C == 's' || C == 'w') {
          const CharSet& Src = C == 's' ? O.Space : O.Word;
          for (int i = 0; i < 32; ++i) S.Bits[i] |= Src.Bits[i];
          continue;
        }
        V = EscapeChar(C);
      } else {
        V = uint8_t(*P++);
      }
      // A range needs a following character that is neither ] nor the end, and not a
      // class escape.
      if (P + 1 < E && *P == '-' && P[1] != ']') {
        if (P[1] == '\\') {
          if (P + 2 >= E) {
            P += 2;
            Fail(110);
          }
          const char C2 = P[2];
          // [a-\d] is no range: a and the hyphen become members, and P is left on the backslash so
          // the next round adds the digits.
          if (C2 == 'd' || C2 == 's' || C2 == 'w') {
            S.Add(uint8_t(V));
            S.Add('-');
            ++P;
            continue;
          }
          // Steps over the hyphen, the backslash and the letter, because ParseHex expects P behind
          // the x. In [a-\x7A] P then stands on the 7, and the range runs from a to z.
          P += 3;
          const int Hi = EscapeChar(C2);
          AddClassRange(S, V, Hi);
        } else {
          const int Hi = uint8_t(P[1]);
          P += 2;
          AddClassRange(S, V, Hi);
        }
        continue;
      }
      S.Add(uint8_t(V));
    }
    EmitSet(S, Negated);
  }

  void AddClassRange(CharSet& S, int Lo, int Hi) {
    // In Windows-1251 the letter yo lies outside the alphabet blocks in both cases, so the full
    // ranges add it separately. The third form runs from 0xE0 down to 0xDF and means both cases;
    // it has to be caught before the order check, which would refuse it with error 109.
    if (Mods & modR) {
      constexpr int LowA = 0xE0, LowYa = 0xFF, CapA = 0xC0, CapYa = 0xDF, LowYo = 0xB8, CapYo = 0xA8;
      if (Lo == LowA && Hi == LowYa) {
        AddRange(S, LowA, LowYa);
        S.Add(LowYo);
        return;
      }
      if (Lo == CapA && Hi == CapYa) {
        AddRange(S, CapA, CapYa);
        S.Add(CapYo);
        return;
      }
      if (Lo == LowA && Hi == CapYa) {
        AddRange(S, CapA, LowYa);
        S.Add(LowYo);
        S.Add(CapYo);
        return;
      }
    }
    if (Hi < Lo) Fail(109);
    AddRange(S, Lo, Hi);
  }

 public:
  // A minus holds for all letters after it: i-gs sets i and clears g and s. When false is
  // returned, the letters before the unknown one have already changed M; ParseAtom works on a
  // copy.
  static bool ParseModifierText(std::string_view Text, uint32_t& M) {
    bool On = true;
    for (char C : Text) {
      uint32_t Bit;
      switch (C) {
        case '-': On = false; continue;
        case 'i': Bit = modI; break;
        case 'r': Bit = modR; break;
        case 's': Bit = modS; break;
        case 'g': Bit = modG; break;
        case 'm': Bit = modM; break;
        case 'x': Bit = modX; break;
        default: return false;
      }
      if (On)
        M |= Bit;
      else
        M &= ~Bit;
    }
    return true;
  }
};

// --- analysis ---------------------------------------------------------------

class Analyzer {
 public:
  Analyzer(const Program& Prog, const CompileOptions& Opt) : Code(Prog.Code), O(Opt) {}

  int32_t Next(int32_t Node) const {
    int32_t Off = ReadInt(&Code[Node + 1]);
    return Off == 0 ? -1 : Node + Off;
  }

  // Adds to S the characters one simple node can match.
  void SimpleChars(int32_t Node, CharSet& S) {
    const uint8_t* Opnd = &Code[Node + kNodeHeader];
    switch (Code[Node]) {
      // Walk also calls this for longer literals, of which only the first byte matters.
      case opEXACTLY: S.Add(Opnd[0]); break;
      case opEXACTLYCI:
        S.Add(Opnd[0]);
        S.Add(O.Invert[Opnd[0]]);
        break;
      case opANYDIGIT:
        for (int C = '0'; C <= '9'; ++C) S.Add(uint8_t(C));
        break;
      case opNOTDIGIT:
        for (int C = 0; C < 256; ++C)
          if (C < '0' || C > '9') S.Add(uint8_t(C));
        break;
      case opANYOF3:
        S.Add(Opnd[0]);
        S.Add(Opnd[1]);
        S.Add(Opnd[2]);
        break;
      case opANYBUT3:
        for (int C = 0; C < 256; ++C)
          if (C != Opnd[0] && C != Opnd[1] && C != Opnd[2]) S.Add(uint8_t(C));
        break;
      case opANYOFSET:
        for (int i = 0; i < 32; ++i) S.Bits[i] |= Opnd[i];
        break;
      default: S.Fill(); break;  // ANY, back references
    }
  }

  // Walks from Node adding the possible first characters. Bounded: a walk that goes
  // on too long (which a width-less cycle would) gives up with the full set.
  void Walk(int32_t Node, CharSet& S, int Depth) {
    if (Depth > 200) {
      S.Fill();
      return;
    }
    while (Node >= 0) {
      // Visits is shared by all nested walks, since the depth limit alone would not bound
      // alternatives that fan out again and again. The full set is a valid answer at any time, as
      // it rules out no start position.
      if (++Visits > 100000) {
        S.Fill();
        return;
      }
      const uint8_t Op = Code[Node];
      switch (Op) {
        // Reaching END without a consuming node means the match can be empty, so no character may
        // be ruled out. What a back reference matches is known only while matching.
        case opEND:
        case opANY:
        case opANYML:
        case opBACKREF:
        case opBACKREFCI: S.Fill(); return;
        case opEOL: S.Add(0); return;
        case opEOLML:
          S.Add(0);
          for (int i = 0; i < 32; ++i) S.Bits[i] |= O.LineEndFirst.Bits[i];
          return;
        case opEXACTLY:
        case opEXACTLYCI:
        case opANYDIGIT:
        case opNOTDIGIT:
        case opANYOF3:
        case opANYBUT3:
        case opANYOFSET: SimpleChars(Node, S); return;
        case opBRANCH: {
          int32_t N = Next(Node);
          // A lone BRANCH offers no choice, so its operand is followed in this loop without using
          // up depth.
          if (N < 0 || Code[N] != opBRANCH) {
            Node += kNodeHeader;
            continue;
          }
          for (int32_t Alt = Node; Alt >= 0 && Code[Alt] == opBRANCH; Alt = Next(Alt))
            Walk(Alt + kNodeHeader, S, Depth + 1);
          return;
        }
        case opSTAR:
        case opSTARNG:
          // Zero rounds are possible, so what follows can also begin the match: a*b gives a and b,
          // while a+b gives only a.
          SimpleChars(Node + kNodeHeader, S);
          Node = Next(Node);
          continue;
        case opPLUS:
        case opPLUSNG: SimpleChars(Node + kNodeHeader, S); return;
        case opBRACES:
        case opBRACESNG:
          SimpleChars(Node + kNodeHeader + 8, S);
          if (ReadInt(&Code[Node + kNodeHeader]) != 0) return;
          Node = Next(Node);
          continue;
        case opLOOPENTRY: Node = Next(Node); continue;
        case opLOOP:
        case opLOOPNG: {
          // For (ab){0,3}c the body gives a, and the minimum of 0 lets the walk go on to c. A body
          // that can match nothing leads back to this LOOP until the depth limit fills the set.
          const int32_t Body = Node - ReadInt(&Code[Node + kNodeHeader + 8]);
          Walk(Body, S, Depth + 1);
          if (ReadInt(&Code[Node + kNodeHeader]) != 0) return;
          Node = Next(Node);
          continue;
        }
        default:
          if (Op == opBOL || Op == opBACK || Op == opNOTHING || Op == opCOMMENT || Op == opBOLML || Op == opBOUND ||
              Op == opNOTBOUND || (Op > opOPEN && Op < opOPEN + 1 + kMaxGroups) ||
              (Op > opCLOSE && Op < opCLOSE + 1 + kMaxGroups)) {
            Node = Next(Node);
            continue;
          }
          throw ParseFailure{1001, 0};
      }
    }
    S.Fill();
  }

  int Visits = 0;

 private:
  const std::vector<uint8_t>& Code;
  const CompileOptions& O;
};

}  // namespace

bool ParseModifierLetters(std::string_view Text, uint32_t& Mods) { return Compiler::ParseModifierText(Text, Mods); }

bool Compile(std::string_view Expr, const CompileOptions& Opt, Program& Out, CompileError& Err) {
  Out = Program{};
  try {
    int Flags = 0;
    Compiler C(Expr, Opt, Out.Code);
    C.Run(Flags);

    // Refers to the bytes in Out.Code, so that vector must not be changed while the shortcuts are
    // worked out.
    Analyzer A(Out, Opt);
    A.Walk(1, Out.FirstChars, 0);
    Out.FirstCharsAll = Out.FirstChars.Count() == 256;
    Out.FirstCount = 0;
    for (int Ch = 0; Ch < 256; ++Ch) {
      Out.FirstTable[Ch] = Out.FirstChars.Has(uint8_t(Ch));
      if (Out.FirstTable[Ch]) {
        if (Out.FirstCount < 2) Out.FirstOnly[Out.FirstCount] = uint8_t(Ch);
        ++Out.FirstCount;
      }
    }

    // One top-level alternative: its first node may give a start character or an
    // anchor, and a leading repetition makes a required literal worth looking for.
    const int32_t First = 1;
    const int32_t AfterFirst = A.Next(First);
    // The first BRANCH leads straight to END only when it is the sole alternative; with more, a
    // literal of one need not occur in a match of another.
    if (AfterFirst >= 0 && Out.Code[AfterFirst] == opEND) {
      // COMMENT nodes left by (?i) or by blanks consume nothing, so the node behind them is the
      // one a match begins with.
      int32_t Scan = First + kNodeHeader;
      while (Scan >= 0 && Out.Code[Scan] == opCOMMENT) Scan = A.Next(Scan);
      if (Scan >= 0) {
        const uint8_t Op = Out.Code[Scan];
        if (Op == opEXACTLY)
          Out.StartChar = Out.Code[Scan + kNodeHeader];
        else if (Op == opBOL)
          Out.Anchored = true;
        if (Op == opEXACTLY || Op == opEXACTLYCI) {
          Out.Lead = reinterpret_cast<const char*>(&Out.Code[Scan + kNodeHeader]);
          Out.LeadCI = Op == opEXACTLYCI;
        }
        Out.LeadBound = Op == opBOUND;
      }
      if (Flags & fSpStart) {
        const char* Longest = nullptr;
        size_t Len = 0;
        for (Scan = First + kNodeHeader; Scan >= 0; Scan = A.Next(Scan)) {
          // Case-insensitive literals are passed over, since the input may hold them in the other
          // case.
          if (Out.Code[Scan] == opEXACTLY) {
            const char* Lit = reinterpret_cast<const char*>(&Out.Code[Scan + kNodeHeader]);
            size_t L = std::strlen(Lit);
            // With >= the last of equally long literals wins, while the Required scan below keeps
            // the first. For x*ab.cd Must is cd and Required is first ab, then cd, because Must
            // wins the tie.
            if (L >= Len) {
              Longest = Lit;
              Len = L;
            }
          }
          if (Out.Code[Scan] == opEND) break;
        }
        if (Longest) Out.Must.assign(Longest, Len);
      }
      // Every literal on the alternative's own chain of nodes is passed by every match
      // (operands of repetitions and of inner alternatives are not on that chain).
      for (Scan = First + kNodeHeader; Scan >= 0; Scan = A.Next(Scan)) {
        if (Out.Code[Scan] == opEXACTLY) {
          const char* Lit = reinterpret_cast<const char*>(&Out.Code[Scan + kNodeHeader]);
          const size_t L = std::strlen(Lit);
          if (L > Out.Required.size()) Out.Required.assign(Lit, L);
        }
        if (Out.Code[Scan] == opEND) break;
      }
      if (Out.Must.size() >= Out.Required.size()) Out.Required = Out.Must;
      // Every match starts with the leading literal; when that is the required one,
      // its occurrences are the only start positions worth trying.
      Out.RequiredLeads = !Out.Lead.empty() && !Out.LeadCI && Out.Required == Out.Lead;
    }
    Out.Modifiers = Opt.Modifiers;
    return true;
  } catch (const ParseFailure& F) {
    // A failed compile leaves no partial bytecode or shortcuts behind.
    Out = Program{};
    Err.Code = F.Code;
    Err.Pos = F.Pos;
    return false;
  }
}

}  // namespace klv::editor::rx
