#include "aids/CodeExplorerQuiet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace klv::aids {
namespace {

// The languages, as the lexer's modes.
enum : uint8_t { mMarkup, mPhp, mScript, mCss, mPerl, mAsp };
// The stretches that can be open.
enum : uint8_t { iNone, iLine, iBlock, iHtml, iString, iHereDoc, iPod };

// A resumable point every this many bytes: an edit lexes again at most this much before it.
constexpr int64_t kPointStep = 16 * 1024;
// The furthest a decision reads ahead of the byte it is made at (a heredoc's closing label
// is the longest), so a point this far before an edit saw nothing of it.
constexpr int64_t kLookAhead = 256;

bool IsIdent(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C >= 0x80;
}
unsigned char Lower(unsigned char C) { return (C >= 'A' && C <= 'Z') ? C + 32 : C; }

std::string ExtOf(const std::string& Name) {
  const size_t Slash = Name.find_last_of("/\\");
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return {};
  std::string E = Name.substr(Dot + 1);
  for (char& C : E) C = char(Lower(static_cast<unsigned char>(C)));
  return E;
}

}  // namespace

TLexStart LexStartFor(const std::string& FileName) {
  const std::string E = ExtOf(FileName);
  if (E == "js" || E == "mjs" || E == "json") return TLexStart::Script;
  if (E == "css") return TLexStart::Css;
  if (E == "pl" || E == "pm" || E == "cgi" || E == "t") return TLexStart::Perl;
  // Pages, PHP (which starts as a page until its "<?php"), templates and anything unknown:
  // a page has only "<!-- -->" outside its code blocks, the safest reading of a text whose
  // language is not known.
  return TLexStart::Markup;
}

void TQuietMap::Clear() {
  FSpans.clear();
  FPoints.clear();
  FCursor = 0;
}

void TQuietMap::Build(std::string_view Text, TLexStart Start) {
  Clear();
  FStart = Start;
  Lex(Text, 0, StateAtStart(Start));
}

TQuietMap::TState TQuietMap::StateAtStart(TLexStart Start) {
  TState S;
  switch (Start) {
    case TLexStart::Markup: S.Mode = mMarkup; break;
    case TLexStart::Php: S.Mode = mPhp; break;
    case TLexStart::Script: S.Mode = mScript; break;
    case TLexStart::Css: S.Mode = mCss; break;
    case TLexStart::Perl: S.Mode = mPerl; break;
  }
  S.Outer = S.Mode;
  return S;
}

bool TQuietMap::Update(std::string_view Text, TLexStart Start, int64_t From, int64_t TailFrom, int64_t Moved,
                       int64_t Wall) {
  FWalled = false;
  // (Lexed whole or to the end, it reads past the wall: the text up to the end is needed.)
  const bool Walls = Wall < int64_t(Text.size());
  if (Walls && (Start != FStart || TailFrom == INT64_MAX || TailFrom < From)) {
    FWalled = true;
    return false;
  }
  if (Start != FStart) {
    Build(Text, Start);
    return false;
  }
  // The last point whose decisions read nothing at or after From.
  auto It = std::upper_bound(FPoints.begin(), FPoints.end(), From - kLookAhead,
                             [](int64_t F, const TPoint& P) { return F < P.Offset; });
  // (None: from the start.)
  const TPoint Point = It == FPoints.begin() ? TPoint{0, 0, StateAtStart(Start)} : *--It;
  // Only points past TailFrom can be met; one byte more, since a decision reads the byte
  // before it.
  const bool Tail = TailFrom != INT64_MAX && TailFrom >= From;
  TResync R;
  if (Tail) {
    R.TailFrom = TailFrom + 1;
    R.Moved = Moved;
    R.CutAt = TailFrom;
    auto First = std::upper_bound(It, FPoints.end(), TailFrom + 1 - Moved,
                                  [](int64_t F, const TPoint& P) { return F <= P.Offset; });
    R.Points.assign(First, FPoints.end());
    R.Head = Point.Spans;
    R.WasFrom = size_t(std::partition_point(FSpans.begin(), FSpans.end(),
                                            [&](const TSpan& S) { return int64_t(S.End) <= TailFrom - Moved; }) -
                       FSpans.begin());
  }
  // The point resumed from stays (the lexing goes on from it): were it dropped, each edit at
  // the end of a text would resume from a point further back than the last.
  const auto Cut = It == FPoints.end() || It->Offset != Point.Offset || Point.Offset == 0 ? It : std::next(It);
  const size_t KeptPoints = size_t(Cut - FPoints.begin());
  // (Those let go come back if the lexing stops at the wall.)
  std::vector<TPoint> Erased;
  if (Walls) Erased.assign(std::make_move_iterator(Cut), std::make_move_iterator(FPoints.end()));
  FPoints.erase(Cut, FPoints.end());
  FCursor = 0;
  if (!Tail) {
    FSpans.resize(Point.Spans);
    Lex(Text, Point.Offset, Point.State);
    return false;
  }
  R.Wall = Walls ? Wall - kWallGuard : INT64_MAX;
  Lex(Text, Point.Offset, Point.State, &R);
  if (R.Walled) {
    FPoints.resize(KeptPoints);
    FPoints.insert(FPoints.end(), std::make_move_iterator(Erased.begin()), std::make_move_iterator(Erased.end()));
    FWalled = true;
    return false;
  }
  return R.Holds;
}

bool TQuietMap::FreshMatches(const TResync& R, size_t Upto) const {
  size_t K = R.WasFrom;
  for (const TSpan& Q : R.Fresh) {
    if (int64_t(Q.End) <= R.CutAt) continue;
    if (K >= Upto) return false;
    const TSpan& W = FSpans[K++];
    if (Q.Kind != W.Kind || int64_t(Q.End) != int64_t(W.End) + R.Moved ||
        std::max<int64_t>(Q.Start, R.CutAt) != std::max<int64_t>(int64_t(W.Start) + R.Moved, R.CutAt))
      return false;
  }
  return K == Upto;
}

int64_t TQuietMap::ResumeAt(TLexStart Start, int64_t From) const {
  if (Start != FStart) return 0;
  auto It = std::upper_bound(FPoints.begin(), FPoints.end(), From - kLookAhead,
                             [](int64_t F, const TPoint& P) { return F < P.Offset; });
  return It == FPoints.begin() ? 0 : std::prev(It)->Offset;
}

bool TQuietMap::Resynced(int64_t Offset, const TState& S, TResync& R) {
  while (R.Next < R.Points.size() && R.Points[R.Next].Offset + R.Moved < Offset) ++R.Next;
  if (R.Next == R.Points.size()) return false;
  const TPoint& P = R.Points[R.Next];
  const TState& Was = P.State;
  if (P.Offset + R.Moved != Offset || S.Mode != Was.Mode || S.Outer != Was.Outer || S.Inside != Was.Inside ||
      S.Quote != Was.Quote || S.HereDoc != Was.HereDoc || (S.Inside != 0 && S.OpenAt != Was.OpenAt + R.Moved))
    return false;
  // The same state at the same place in the same text: the lexer would find what it found.
  // The stretches from the point on are the last ones, so those after the cut hold when the
  // fresh ones before the point do.
  R.Holds = FreshMatches(R, P.Spans);
  // The fresh stretches take the place of the last ones up to the point (the rest move
  // along in place, their pages already there), then the rest move by the edit.
  const size_t Replaced = P.Spans - R.Head;
  if (R.Fresh.size() > Replaced)
    FSpans.insert(FSpans.begin() + std::ptrdiff_t(P.Spans), R.Fresh.size() - Replaced, TSpan{});
  else
    FSpans.erase(FSpans.begin() + std::ptrdiff_t(R.Head + R.Fresh.size()), FSpans.begin() + std::ptrdiff_t(P.Spans));
  std::copy(R.Fresh.begin(), R.Fresh.end(), FSpans.begin() + std::ptrdiff_t(R.Head));
  const size_t Base = R.Head + R.Fresh.size();
  for (size_t K = Base; K < FSpans.size(); ++K) {
    FSpans[K].Start = uint32_t(FSpans[K].Start + R.Moved);
    FSpans[K].End = uint32_t(FSpans[K].End + R.Moved);
  }
  for (size_t K = R.Next; K < R.Points.size(); ++K) {
    TPoint Q = std::move(R.Points[K]);
    Q.Offset += R.Moved;
    Q.Spans = Q.Spans - P.Spans + Base;
    if (Q.State.Inside != 0) Q.State.OpenAt += R.Moved;
    FPoints.push_back(std::move(Q));
  }
  return true;
}

TQuietKind TQuietMap::KindAt(int64_t P) const {
  // The first stretch that ends after P.
  size_t C = std::min(FCursor, FSpans.size());
  const auto EndsAfter = [](int64_t Q, const TSpan& S) { return Q < S.End; };
  if (C > 0 && FSpans[C - 1].End > P)
    C = size_t(std::upper_bound(FSpans.begin(), FSpans.begin() + std::ptrdiff_t(C), P, EndsAfter) - FSpans.begin());
  else if (C < FSpans.size() && FSpans[C].End <= P)
    C = size_t(std::upper_bound(FSpans.begin() + std::ptrdiff_t(C), FSpans.end(), P, EndsAfter) - FSpans.begin());
  FCursor = C;
  return C < FSpans.size() && FSpans[C].Start <= P ? FSpans[C].Kind : TQuietKind::Code;
}

void TQuietMap::Lex(std::string_view T, int64_t From, TState S, TResync* R) {
  const int64_t N = int64_t(T.size());
  int64_t I = From;
  int64_t NextPoint = From + kPointStep;
  // Where the next of R's points may be met.
  int64_t MeetAt = R && !R->Points.empty() ? std::max(R->TailFrom, R->Points.front().Offset + R->Moved) : INT64_MAX;
  // Where the stretches found go (an update that may take the rest over keeps them apart
  // from the last ones until it does), and the number in FSpans the first of them gets.
  std::vector<TSpan>& Out = R ? R->Fresh : FSpans;
  const size_t OutBase = R ? R->Head : 0;
  const auto At = [&](int64_t P, std::string_view W) {
    return P >= 0 && P + int64_t(W.size()) <= N && T.compare(size_t(P), W.size(), W) == 0;
  };
  const auto AtNoCase = [&](int64_t P, std::string_view W) {
    if (P < 0 || P + int64_t(W.size()) > N) return false;
    for (size_t K = 0; K < W.size(); ++K)
      if (Lower(static_cast<unsigned char>(T[size_t(P) + K])) != static_cast<unsigned char>(W[K])) return false;
    return true;
  };
  const auto Open = [&](uint8_t What, int64_t Where) {
    S.Inside = What;
    S.OpenAt = Where;
  };
  const auto Close = [&](int64_t End) {
    const TQuietKind K = (S.Inside == iString || S.Inside == iHereDoc) ? TQuietKind::String : TQuietKind::Comment;
    if (End > S.OpenAt) Out.push_back({uint32_t(S.OpenAt), uint32_t(End), K});
    S.Inside = iNone;
    S.HereDoc.clear();
  };
  // Where the code of a block ends and the page goes on.
  const auto BlockEnds = [&](int64_t P) {
    if (S.Mode == mPhp) return At(P, "?>");
    if (S.Mode == mAsp) return At(P, "%>");
    if (S.Mode == mScript && S.Outer == mMarkup) return AtNoCase(P, "</script");
    if (S.Mode == mCss && S.Outer == mMarkup) return AtNoCase(P, "</style");
    return false;
  };
  const auto NextLine = [&](int64_t P) {
    const void* Nl = std::memchr(T.data() + P, '\n', size_t(N - P));
    return Nl ? int64_t(static_cast<const char*>(Nl) - T.data()) + 1 : N;
  };
  while (I < N) {
    if (R && I >= R->Wall) {
      R->Walled = true;
      return;
    }
    if (I >= MeetAt) {
      if (Resynced(I, S, *R)) {
        FLexed = I - From;
        return;
      }
      MeetAt = R->Next < R->Points.size() ? R->Points[R->Next].Offset + R->Moved : INT64_MAX;
      if (MeetAt == I) MeetAt = R->Next + 1 < R->Points.size() ? R->Points[++R->Next].Offset + R->Moved : INT64_MAX;
    }
    if (I >= NextPoint) {
      FPoints.push_back({I, OutBase + Out.size(), S});
      NextPoint = I + kPointStep;
    }
    const unsigned char C = static_cast<unsigned char>(T[size_t(I)]);
    switch (S.Inside) {
      case iLine:
        // A line comment ends with its line, and also where its block does.
        if (C == '\n' || C == '\r' || BlockEnds(I))
          Close(I);
        else
          ++I;
        continue;
      case iBlock:
        if (At(I, "*/")) {
          Close(I + 2);
          I += 2;
        } else if (S.Mode != mPhp && BlockEnds(I)) {
          Close(I);
        } else {
          ++I;
        }
        continue;
      case iHtml:
        if (At(I, "-->")) {
          Close(I + 3);
          I += 3;
        } else {
          ++I;
        }
        continue;
      case iString:
        if (C == '\\') {
          I += 2;
        } else if (C == static_cast<unsigned char>(S.Quote)) {
          Close(I + 1);
          ++I;
        } else if ((C == '\n' || C == '\r') && S.Quote != '`' &&
                   (S.Mode == mScript || S.Mode == mCss || S.Mode == mAsp)) {
          Close(I);  // a script's quote does not go past its line
        } else if (S.Mode != mPhp && S.Mode != mPerl && BlockEnds(I)) {
          Close(I);
        } else {
          ++I;
        }
        continue;
      case iHereDoc: {
        if (I == 0 || T[size_t(I) - 1] == '\n') {
          int64_t J = I;
          while (J < N && (T[size_t(J)] == ' ' || T[size_t(J)] == '\t')) ++J;
          const int64_t E = J + int64_t(S.HereDoc.size());
          if (At(J, S.HereDoc) && (E >= N || !IsIdent(static_cast<unsigned char>(T[size_t(E)])))) {
            Close(J);
            I = E;
            continue;
          }
        }
        I = NextLine(I);
        continue;
      }
      case iPod:
        if ((I == 0 || T[size_t(I) - 1] == '\n') && At(I, "=cut")) {
          const int64_t E = NextLine(I);
          Close(E);
          I = E;
        } else {
          I = NextLine(I);
        }
        continue;
      default: break;
    }
    // Code or page.
    if (S.Mode == mMarkup) {
      const void* Lt = std::memchr(T.data() + I, '<', size_t(N - I));
      if (!Lt) {
        I = N;
        break;
      }
      I = int64_t(static_cast<const char*>(Lt) - T.data());
      if (At(I, "<!--")) {
        Open(iHtml, I);
        I += 4;
      } else if (At(I, "<?")) {
        I += AtNoCase(I, "<?php") ? 5 : 2;
        S.Mode = mPhp;
        S.Outer = mMarkup;
      } else if (At(I, "<%")) {
        I += 2;
        S.Mode = mAsp;
        S.Outer = mMarkup;
      } else if (AtNoCase(I, "<script") || AtNoCase(I, "<style")) {
        const bool Style = AtNoCase(I, "<style");
        const void* Gt = std::memchr(T.data() + I, '>', size_t(N - I));
        I = Gt ? int64_t(static_cast<const char*>(Gt) - T.data()) + 1 : N;
        S.Mode = Style ? mCss : mScript;
        S.Outer = mMarkup;
      } else {
        ++I;
      }
      continue;
    }
    if (BlockEnds(I)) {
      I += S.Mode == mPhp || S.Mode == mAsp ? 2 : 1;
      S.Mode = S.Mode == mPhp && S.Outer == mScript ? mScript : mMarkup;
      S.Outer = mMarkup;
      continue;
    }
    if (S.Mode == mScript && At(I, "<?")) {
      I += AtNoCase(I, "<?php") ? 5 : 2;
      S.Mode = mPhp;
      S.Outer = mScript;
      continue;
    }
    const bool Slashes = S.Mode != mCss && S.Mode != mPerl;
    if (C == '/' && I + 1 < N && T[size_t(I) + 1] == '*' && S.Mode != mPerl) {
      Open(iBlock, I);
      I += 2;
    } else if (Slashes && C == '/' && I + 1 < N && T[size_t(I) + 1] == '/') {
      Open(iLine, I);
      I += 2;
    } else if (C == '#' &&
               ((S.Mode == mPhp && !At(I + 1, "[")) || (S.Mode == mPerl && !(I > 0 && T[size_t(I) - 1] == '$')))) {
      Open(iLine, I);
      ++I;
    } else if (C == '\'' || C == '"' || (C == '`' && S.Mode != mCss)) {
      Open(iString, I);
      S.Quote = char(C);
      ++I;
    } else if (S.Mode == mPhp && At(I, "<<<")) {
      int64_t J = I + 3;
      while (J < N && (T[size_t(J)] == ' ' || T[size_t(J)] == '\t')) ++J;
      if (J < N && (T[size_t(J)] == '"' || T[size_t(J)] == '\'')) ++J;
      const int64_t L = J;
      while (J < N && IsIdent(static_cast<unsigned char>(T[size_t(J)]))) ++J;
      if (J > L) {
        Open(iHereDoc, I);
        S.HereDoc.assign(T.substr(size_t(L), size_t(J - L)));
        I = NextLine(J);
      } else {
        I += 3;
      }
    } else if (S.Mode == mPerl && C == '=' && (I == 0 || T[size_t(I) - 1] == '\n') && I + 1 < N &&
               ((T[size_t(I) + 1] >= 'a' && T[size_t(I) + 1] <= 'z') ||
                (T[size_t(I) + 1] >= 'A' && T[size_t(I) + 1] <= 'Z'))) {
      Open(iPod, I);
      I = NextLine(I);
    } else {
      ++I;
    }
  }
  // (Past the wall without meeting a point: what was read there is not the text.)
  if (R && R->Wall != INT64_MAX) {
    R->Walled = true;
    return;
  }
  // A stretch still open runs to the end of the text.
  if (S.Inside != iNone) Close(N);
  FLexed = N - From;
  if (R) {
    // Nothing of the last stretches was taken over: the fresh ones follow those kept.
    R->Holds = FreshMatches(*R, FSpans.size());
    FSpans.resize(R->Head);
    FSpans.insert(FSpans.end(), R->Fresh.begin(), R->Fresh.end());
  }
}

}  // namespace klv::aids
