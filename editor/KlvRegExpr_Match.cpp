// The matcher: runs the node program from one start position.
//
// Backtracking without recursion. Every choice (another alternative, another count of a
// repetition, leaving or repeating a counted loop) is a frame on FStack; so is every
// change of state that must be undone when a later choice fails (a group boundary, a
// loop counter, the loop depth). On failure frames are popped: undo frames restore
// their value, the first choice frame found resumes matching. The work of one search
// is bounded by FStepLimit and the stack by FStackLimit; both raise ERegExpr.
#include <algorithm>
#include <cstring>

#include "editor/KlvRegExpr.h"

using namespace klv::editor::rx;

namespace {

// The kind decides what a frame's fields hold. Group undos keep the group and its old boundary; a
// counter undo keeps the slot, old count and old round start; a depth undo keeps just the depth.
// Branch and loop choices keep a node and a text position, while a repeat choice keeps node,
// start, count and step.
enum : uint32_t {
  kUndoStart,
  kUndoEnd,
  kUndoCounter,
  kUndoDepth,
  kChoiceBranch,
  kChoiceRepeat,
  kChoiceLoopExit,
  kChoiceLoopBody,
};

// Links are stored relative to the node, right after its opcode byte: a node at 10 with offset 12
// leads to 22. Offset 0 means no successor and comes back as -1, so callers must test the result
// before indexing the program with it.
inline int32_t NextOf(const uint8_t* Code, int32_t Node) {
  const int32_t Off = ReadInt(Code + Node + 1);
  return Off == 0 ? -1 : Node + Off;
}

// Each group has its own opcode, so the group number is the distance from opOPEN or opCLOSE. The
// lower bound is exclusive, hence numbers run from 1 to kMaxGroups.
inline bool IsGroupOpen(uint8_t Op) { return Op > opOPEN && Op <= opOPEN + kMaxGroups; }
inline bool IsGroupClose(uint8_t Op) { return Op > opCLOSE && Op <= opCLOSE + kMaxGroups; }

}  // namespace

void TRegExpr::Push(uint32_t Kind, int32_t A, int32_t B, int32_t C, int32_t D) {
  // The limit is tested before the frame is added, so the stack never grows beyond FStackLimit
  // frames.
  if (int64_t(FStack.size()) >= FStackLimit) Error(kErrStackLimit);
  FStack.push_back(Frame{Kind, A, B, C, D});
}

bool TRegExpr::IsWord(int32_t Pos) const { return Pos < FLen && FWordSet[uint8_t(FIn[Pos])]; }

// A line starts at the beginning of the text, after a complete separator pair, or after a single
// separator. With CR LF as the pair, the position after LF qualifies, but the one between CR and
// LF does not, even if CR is also in FSepSet.
bool TRegExpr::BolMl(int32_t Pos) const {
  if (Pos == 0) return true;
  const char P = FIn[Pos - 1];
  if (FHasPair && Pos >= 2 && FIn[Pos - 2] == FPairHead && P == FPairTail) return true;
  const bool InsidePair = FHasPair && Pos < FLen && P == FPairHead && FIn[Pos] == FPairTail;
  return FSepSet[uint8_t(P)] && !InsidePair;
}

// Mirror of BolMl: the line ends before the head of a pair, and never between head and tail. For
// CR LF that makes the position before CR an end and the position before LF none.
bool TRegExpr::EolMl(int32_t Pos) const {
  if (Pos >= FLen) return true;
  const char C = FIn[Pos];
  if (FHasPair && C == FPairHead && Pos + 1 < FLen && FIn[Pos + 1] == FPairTail) return true;
  const bool InsidePair = FHasPair && Pos > 0 && C == FPairTail && FIn[Pos - 1] == FPairHead;
  return FSepSet[uint8_t(C)] && !InsidePair;
}

// How many times in a row the simple node matches at Pos, at most Max.
int32_t TRegExpr::RegRepeat(int32_t Node, int32_t Max, int32_t Pos) {
  // Consumes nothing itself: the caller gets a count and moves the position. Only the node kinds
  // in the switch can be repeated this way, and for literals just the first byte is compared, so a
  // repeated literal must be one character long.
  const uint8_t* Code = FProgram.Code.data();
  const uint8_t* Opnd = Code + Node + kNodeHeader;
  const uint8_t* S = reinterpret_cast<const uint8_t*>(FIn) + Pos;
  // Capping by the remaining text lets the single-character loops read S[N] without a separate end
  // check. Back references cannot use this cap as their limit, since one repetition may span
  // several bytes; they test the remaining length themselves.
  const int32_t Lim = std::min(Max, FLen - Pos);
  int32_t N = 0;
  switch (Code[Node]) {
    case opANY: return Lim;
    case opEXACTLY: {
      const uint8_t Ch = Opnd[0];
      while (N < Lim && S[N] == Ch) ++N;
      return N;
    }
    case opEXACTLYCI: {
      const uint8_t Ch = Opnd[0], Alt = FInvert[Ch];
      while (N < Lim && (S[N] == Ch || S[N] == Alt)) ++N;
      return N;
    }
    case opANYDIGIT:
      while (N < Lim && S[N] >= '0' && S[N] <= '9') ++N;
      return N;
    case opNOTDIGIT:
      while (N < Lim && !(S[N] >= '0' && S[N] <= '9')) ++N;
      return N;
    case opANYOF3:
      while (N < Lim && (S[N] == Opnd[0] || S[N] == Opnd[1] || S[N] == Opnd[2])) ++N;
      return N;
    case opANYBUT3:
      while (N < Lim && S[N] != Opnd[0] && S[N] != Opnd[1] && S[N] != Opnd[2]) ++N;
      return N;
    // The operand is a bitmap with one bit per byte value: for 'A' (65) it tests bit 1 of byte 8.
    case opANYOFSET:
      while (N < Lim && ((Opnd[S[N] >> 3] >> (S[N] & 7)) & 1)) ++N;
      return N;
    case opBACKREF:
    case opBACKREFCI: {
      const int G = Opnd[0];
      if (G >= kSubExpressions || FStart[G] < 0 || FEnd[G] < FStart[G]) return 0;
      const int32_t L = FEnd[G] - FStart[G];
      if (L == 0) return Max;  // the caller treats empty repetitions as one count
      const uint8_t* T = reinterpret_cast<const uint8_t*>(FIn) + FStart[G];
      const bool CI = Code[Node] == opBACKREFCI;
      int32_t At = Pos;
      while (N < Max && FLen - At >= L) {
        const uint8_t* Q = reinterpret_cast<const uint8_t*>(FIn) + At;
        bool Same;
        if (!CI) {
          Same = std::memcmp(Q, T, size_t(L)) == 0;
        } else {
          Same = true;
          for (int32_t i = 0; i < L && Same; ++i) Same = Q[i] == T[i] || Q[i] == FInvert[T[i]];
        }
        if (!Same) break;
        ++N;
        At += L;
      }
      // The bytes compared count in the step budget like the nodes stepped through.
      FSteps += (int64_t(N) + 1) * L >> 4;
      return N;
    }
    default: break;
  }
  Error(1000);
  return 0;
}

namespace {

// Greedy repetition: the largest count C in [Min, From] whose end position (Start +
// C * Step) carries the hint character (any count when there is no hint); -1 if none.
inline int32_t GreedyCount(const char* In, int32_t Len, int32_t Start, int32_t From, int32_t Min, int32_t Step,
                           int Hint) {
  if (From < Min) return -1;
  // The hint is the first byte of the literal that follows the repetition. Counts whose end lacks
  // that byte would fail at the next node anyway, so skipping them changes no result and saves a
  // frame and a resume for each.
  if (Hint < 0) return From;
  if (Step == 1) {
    const int32_t Lo = Start + Min;
    // The end of the text carries no character, so with a hint the last usable end position is Len
    // - 1. For a*ab on "aaab" From is 3, the search covers offsets 0 to 3, finds the last 'a' at 2
    // and returns count 2.
    const int32_t Hi = std::min(Start + From, Len - 1);
    if (Hi < Lo) return -1;
    const void* Q = memrchr(In + Lo, Hint, size_t(Hi - Lo + 1));
    return Q ? int32_t(static_cast<const char*>(Q) - In) - Start : -1;
  }
  for (int32_t C = From; C >= Min; --C) {
    const int32_t P = Start + C * Step;
    if (P < Len && uint8_t(In[P]) == Hint) return C;
  }
  return -1;
}

}  // namespace

// Resumes a repetition choice with its next count.
bool TRegExpr::RepeatNext(Frame& F, int32_t& Pos, int32_t& Node) {
  // The frame holds only the node, start, last count and step, so the bounds and operand are
  // decoded again exactly as Run does. Returning false means this repetition has no count left,
  // and the caller goes on popping older frames.
  const uint8_t* Code = FProgram.Code.data();
  const int32_t RepNode = F.A, Start = F.B, Count = F.C, Step = F.D;
  const uint8_t Op = Code[RepNode];
  int32_t Min = 0, Max = INT32_MAX, Opnd = RepNode + kNodeHeader;
  if (Op == opPLUS || Op == opPLUSNG) Min = 1;
  if (Op == opBRACES || Op == opBRACESNG) {
    Min = ReadInt(Code + RepNode + kNodeHeader);
    Max = ReadInt(Code + RepNode + kNodeHeader + 4);
    Opnd += 8;
  }
  const int32_t Next = NextOf(Code, RepNode);
  if (Next < 0) Error(1002);
  const int Hint = Code[Next] == opEXACTLY ? Code[Next + kNodeHeader] : -1;
  const bool Greedy = Op == opSTAR || Op == opPLUS || Op == opBRACES;
  if (Greedy) {
    // Count was already tried, so the search resumes one below it. A new frame is pushed only
    // while a smaller count remains possible, which is why Count - 1 is never below Min here.
    const int32_t C = GreedyCount(FIn, FLen, Start, Count - 1, Min, Step, Hint);
    if (C < 0) return false;
    if (C > Min) Push(kChoiceRepeat, RepNode, Start, C, Step);
    Pos = Start + C * Step;
    Node = Next;
    return true;
  }
  // The non-greedy side grows instead: each pass verifies one more repetition at P, then stops at
  // the first count whose end carries the hint. The earlier repetitions need no new check, because
  // they matched before this frame was pushed.
  int32_t C = Count, P = Start + Count * Step;
  for (;;) {
    if (C >= Max) return false;
    if (++FSteps > FStepLimit) Error(kErrStepLimit);
    if (RegRepeat(Opnd, 1, P) != 1) return false;
    ++C;
    P += Step;
    if (Hint < 0 || (P < FLen && uint8_t(FIn[P]) == Hint)) break;
  }
  if (C < Max) Push(kChoiceRepeat, RepNode, Start, C, Step);
  Pos = P;
  Node = Next;
  return true;
}

bool TRegExpr::Run(int32_t Pos) {
  const uint8_t* Code = FProgram.Code.data();
  const uint8_t* In = reinterpret_cast<const uint8_t*>(FIn);
  const int32_t Len = FLen;
  // Frames left over from an earlier successful run are dropped here. FSteps is not reset, so the
  // steps of consecutive runs add up.
  FStack.clear();
  const int32_t Start = Pos;
  int32_t Node = 1;
  for (;;) {
    if (++FSteps > FStepLimit) Error(kErrStepLimit);
    const uint8_t Op = Code[Node];
    const int32_t Next = NextOf(Code, Node);
    bool Ok = true;
    switch (Op) {
      case opEND:
        // An empty match where one is not allowed backtracks to the next alternative.
        if (Pos == Start && Start == FNotEmptyAt) {
          Ok = false;
          break;
        }
        // Success returns without unwinding: the group boundaries set on the way stay in FStart
        // and FEnd as the result.
        FMatchEnd = Pos;
        return true;
      case opBOL: Ok = Pos == 0; break;
      case opEOL: Ok = Pos == Len; break;
      case opBOLML: Ok = BolMl(Pos); break;
      case opEOLML: Ok = EolMl(Pos); break;
      case opBOUND:
      case opNOTBOUND: {
        const bool Before = Pos > 0 && FWordSet[In[Pos - 1]];
        // IsWord is false at the end of the text and Before is false at its start, so a word
        // touching either edge has a boundary there: "cat" has them at 0 and 3.
        const bool Boundary = Before != IsWord(Pos);
        Ok = (Op == opBOUND) == Boundary;
        break;
      }
      case opANY:
        if (Pos < Len)
          ++Pos;
        else
          Ok = false;
        break;
      case opANYML:
        if (Pos >= Len || FSepSet[In[Pos]] ||
            (FHasPair && In[Pos] == uint8_t(FPairHead) && Pos + 1 < Len && In[Pos + 1] == uint8_t(FPairTail)))
          Ok = false;
        else
          ++Pos;
        break;
      case opANYDIGIT:
        if (Pos < Len && In[Pos] >= '0' && In[Pos] <= '9')
          ++Pos;
        else
          Ok = false;
        break;
      case opNOTDIGIT:
        if (Pos < Len && !(In[Pos] >= '0' && In[Pos] <= '9'))
          ++Pos;
        else
          Ok = false;
        break;
      case opANYOF3: {
        const uint8_t* O = Code + Node + kNodeHeader;
        if (Pos < Len && (In[Pos] == O[0] || In[Pos] == O[1] || In[Pos] == O[2]))
          ++Pos;
        else
          Ok = false;
        break;
      }
      case opANYBUT3: {
        const uint8_t* O = Code + Node + kNodeHeader;
        if (Pos < Len && In[Pos] != O[0] && In[Pos] != O[1] && In[Pos] != O[2])
          ++Pos;
        else
          Ok = false;
        break;
      }
      case opANYOFSET: {
        const uint8_t* O = Code + Node + kNodeHeader;
        if (Pos < Len && ((O[In[Pos] >> 3] >> (In[Pos] & 7)) & 1))
          ++Pos;
        else
          Ok = false;
        break;
      }
      case opEXACTLY: {
        const uint8_t* Lit = Code + Node + kNodeHeader;
        if (Pos >= Len || In[Pos] != Lit[0]) {
          Ok = false;
          break;
        }
        // The literal is zero-terminated in the program. Its first byte was compared above, so
        // most mismatches never reach the length scan.
        const size_t L = std::strlen(reinterpret_cast<const char*>(Lit));
        if (size_t(Len - Pos) < L || std::memcmp(In + Pos, Lit, L) != 0)
          Ok = false;
        else
          Pos += int32_t(L);
        break;
      }
      case opEXACTLYCI: {
        const uint8_t* Lit = Code + Node + kNodeHeader;
        int32_t P = Pos;
        for (; *Lit; ++Lit, ++P) {
          if (P >= Len || (In[P] != *Lit && In[P] != FInvert[*Lit])) {
            Ok = false;
            break;
          }
        }
        if (Ok) Pos = P;
        break;
      }
      case opBACKREF:
      case opBACKREFCI: {
        const int G = Code[Node + kNodeHeader];
        // FStart is set as soon as a group opens, while FEnd may still come from an earlier round.
        // An end before the start therefore means the group is not closed yet, and the reference
        // fails.
        if (G >= kSubExpressions || FStart[G] < 0 || FEnd[G] < FStart[G]) {
          Ok = false;
          break;
        }
        const int32_t L = FEnd[G] - FStart[G];
        if (Len - Pos < L) {
          Ok = false;
          break;
        }
        const uint8_t* T = In + FStart[G];
        FSteps += L >> 4;  // a long comparison costs like the steps it stands for
        if (Op == opBACKREF) {
          Ok = std::memcmp(In + Pos, T, size_t(L)) == 0;
        } else {
          for (int32_t i = 0; i < L && Ok; ++i) Ok = In[Pos + i] == T[i] || In[Pos + i] == FInvert[T[i]];
        }
        if (Ok) Pos += L;
        break;
      }
      case opNOTHING:
      case opBACK:
      case opCOMMENT: break;
      case opBRANCH:
        // The link of an alternative leads to the next one, and its body follows the header
        // directly. Only a following opBRANCH gets a choice frame, so the last alternative leaves
        // nothing behind to resume.
        if (Next >= 0 && Code[Next] == opBRANCH) Push(kChoiceBranch, Next, Pos);
        Node += kNodeHeader;
        continue;
      case opSTAR:
      case opPLUS:
      case opBRACES:
      case opSTARNG:
      case opPLUSNG:
      case opBRACESNG: {
        int32_t Min = 0, Max = INT32_MAX, Opnd = Node + kNodeHeader;
        if (Op == opPLUS || Op == opPLUSNG) Min = 1;
        if (Op == opBRACES || Op == opBRACESNG) {
          Min = ReadInt(Code + Node + kNodeHeader);
          Max = ReadInt(Code + Node + kNodeHeader + 4);
          Opnd += 8;
        }
        if (Next < 0) Error(1002);
        // The hint must be computed as in RepeatNext, or the resumed counts would not continue the
        // sequence begun here.
        const int Hint = Code[Next] == opEXACTLY ? Code[Next + kNodeHeader] : -1;
        const bool Greedy = Op == opSTAR || Op == opPLUS || Op == opBRACES;
        // Characters per repetition: 1, or the text length of a back reference.
        int32_t Step = 1;
        const uint8_t OpndOp = Code[Opnd];
        if (OpndOp == opBACKREF || OpndOp == opBACKREFCI) {
          const int G = Code[Opnd + kNodeHeader];
          Step = (G < kSubExpressions && FStart[G] >= 0 && FEnd[G] >= FStart[G]) ? FEnd[G] - FStart[G] : -1;
          if (Step < 0) {  // the group took no part: zero repetitions are possible
            if (Min > 0) {
              Ok = false;
              break;
            }
            Node = Next;
            continue;
          }
          if (Step == 0) {  // every count ends at the same place: one trial is enough
            if (Min > Max)
              Ok = false;
            else
              Node = Next;
            if (Ok) continue;
            break;
          }
        }
        if (Greedy) {
          const int32_t N = RegRepeat(Opnd, Max, Pos);
          // Long runs are charged one step per 16 repetitions, on top of the step for the node.
          FSteps += N >> 4;
          const int32_t C = GreedyCount(FIn, Len, Pos, N, Min, Step, Hint);
          if (C < 0) {
            Ok = false;
            break;
          }
          if (C > Min) Push(kChoiceRepeat, Node, Pos, C, Step);
          Pos += C * Step;
          Node = Next;
          continue;
        }
        if (Min > 0 && RegRepeat(Opnd, Min, Pos) < Min) {
          Ok = false;
          break;
        }
        FSteps += Min >> 4;
        int32_t C = Min, P = Pos + Min * Step;
        // Extends the minimum until the hint appears. For a*?b on "aab" the count goes 0, 1, 2 and
        // stops with P at 'b'; the frame then stores 2, so a later failure continues with 3.
        while (!(Hint < 0 || (P < Len && In[P] == Hint))) {
          if (C >= Max || RegRepeat(Opnd, 1, P) != 1) {
            Ok = false;
            break;
          }
          if (++FSteps > FStepLimit) Error(kErrStepLimit);
          ++C;
          P += Step;
        }
        // The break inside the while only left that loop; this one leaves the switch and reaches
        // the failure code.
        if (!Ok) break;
        if (C < Max) Push(kChoiceRepeat, Node, Pos, C, Step);
        Pos = P;
        Node = Next;
        continue;
      }
      case opLOOPENTRY: {
        if (FLoopDepth >= kLoopStackSize) Error(1014);
        Push(kUndoDepth, FLoopDepth);
        const int32_t D = ++FLoopDepth;
        // A previous loop at the same depth used this slot, and backtracking into it needs its
        // count and round start back. Both are saved before being overwritten.
        Push(kUndoCounter, D, FLoopCount[D], FLoopIterStart[D]);
        FLoopCount[D] = 0;
        FLoopIterStart[D] = Pos;
        break;
      }
      case opLOOP:
      case opLOOPNG: {
        if (FLoopDepth <= 0) Error(1015);
        const int32_t D = FLoopDepth;
        const int32_t C = FLoopCount[D];
        const int32_t Min = ReadInt(Code + Node + kNodeHeader);
        const int32_t Max = ReadInt(Code + Node + kNodeHeader + 4);
        // The body lies before the loop node, so its offset is stored as a positive distance back.
        const int32_t Body = Node - ReadInt(Code + Node + kNodeHeader + 8);
        // Rounds are counted when they start. With bounds 2 and 3, counts 0 and 1 enter the body
        // without a choice, count 2 may enter or leave, and count 3 must leave.
        if (C < Min) {
          Push(kUndoCounter, D, C, FLoopIterStart[D]);
          FLoopCount[D] = C + 1;
          FLoopIterStart[D] = Pos;
          Node = Body;
          continue;
        }
        if (Op == opLOOP) {
          // Another round first, unless the last round consumed nothing.
          if (C < Max && !(C > 0 && Pos == FLoopIterStart[D])) {
            // The exit choice must lie below the counter undo. On failure the undo is popped
            // first, so the exit resumes with the count and round start as they were at this node.
            Push(kChoiceLoopExit, Node, Pos);
            Push(kUndoCounter, D, C, FLoopIterStart[D]);
            FLoopCount[D] = C + 1;
            FLoopIterStart[D] = Pos;
            Node = Body;
            continue;
          }
        } else {
          // Pushed even if the maximum is reached; the limit and the empty-round test are applied
          // when the frame is resumed. The depth undo pushed next lies above it, so the resumed
          // body finds this loop's depth restored.
          Push(kChoiceLoopBody, Node, Pos);
        }
        // Leave the loop: the rest runs at the enclosing loop's depth.
        Push(kUndoDepth, D);
        FLoopDepth = D - 1;
        break;
      }
      default:
        if (IsGroupOpen(Op)) {
          const int G = Op - opOPEN;
          Push(kUndoStart, G, FStart[G]);
          FStart[G] = Pos;
          break;
        }
        if (IsGroupClose(Op)) {
          const int G = Op - opCLOSE;
          Push(kUndoEnd, G, FEnd[G]);
          FEnd[G] = Pos;
          break;
        }
        Error(1001);
    }
    // Nodes that chose their own successor used continue and never get here; the others follow
    // their link.
    if (Ok) {
      if (Next < 0) Error(1002);
      Node = Next;
      continue;
    }
    // Failure: undo until a choice can be resumed.
    bool Resumed = false;
    while (!Resumed && !FStack.empty()) {
      // The frame is copied before the pop because the handlers below push new frames, which may
      // reuse or reallocate its storage.
      Frame F = FStack.back();
      FStack.pop_back();
      switch (F.Kind) {
        case kUndoStart: FStart[F.A] = F.B; break;
        case kUndoEnd: FEnd[F.A] = F.B; break;
        case kUndoCounter:
          FLoopCount[F.A] = F.B;
          FLoopIterStart[F.A] = F.C;
          break;
        case kUndoDepth: FLoopDepth = F.A; break;
        case kChoiceBranch: {
          if (++FSteps > FStepLimit) Error(kErrStepLimit);
          Pos = F.B;
          const int32_t N = NextOf(Code, F.A);
          // With three alternatives, resuming the second queues the third at the same position, so
          // at most one frame per alternation is waiting at a time.
          if (N >= 0 && Code[N] == opBRANCH) Push(kChoiceBranch, N, Pos);
          Node = F.A + kNodeHeader;
          Resumed = true;
          break;
        }
        case kChoiceRepeat:
          if (++FSteps > FStepLimit) Error(kErrStepLimit);
          // May fail when no count is left; Resumed then stays false and the next older frame is
          // popped.
          Resumed = RepeatNext(F, Pos, Node);
          break;
        case kChoiceLoopExit: {
          if (++FSteps > FStepLimit) Error(kErrStepLimit);
          Pos = F.B;
          // All younger frames are undone by now, so FLoopDepth is again that of the loop being
          // left. The step outward is itself recorded, as older choices still need the inner
          // depth.
          const int32_t D = FLoopDepth;
          Push(kUndoDepth, D);
          FLoopDepth = D - 1;
          Node = NextOf(Code, F.A);
          if (Node < 0) Error(1002);
          Resumed = true;
          break;
        }
        case kChoiceLoopBody: {
          if (++FSteps > FStepLimit) Error(kErrStepLimit);
          Pos = F.B;
          const int32_t D = FLoopDepth;
          const int32_t C = FLoopCount[D];
          const int32_t Max = ReadInt(Code + F.A + kNodeHeader + 4);
          // Without the position test, a body that matches nothing could be repeated endlessly at
          // one place. This break gives up the choice and unwinding goes on.
          if (C >= Max || (C > 0 && Pos == FLoopIterStart[D])) break;
          Push(kUndoCounter, D, C, FLoopIterStart[D]);
          FLoopCount[D] = C + 1;
          FLoopIterStart[D] = Pos;
          Node = F.A - ReadInt(Code + F.A + kNodeHeader + 8);
          Resumed = true;
          break;
        }
      }
    }
    // An empty stack means every choice failed and every recorded change was undone, so groups,
    // counters and depth are back to their values at entry.
    if (!Resumed) return false;
  }
}
