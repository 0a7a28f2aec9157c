// Saved highlighter states inside very long lines.
#include "editor/KlvEditLongLines.h"

#include <algorithm>
#include <climits>

#include "editor/KlvEditTextBuffer.h"

namespace klv::editor {

int32_t TKlvLongLineStates::MinLength = 16384;
int32_t TKlvLongLineStates::Spacing = 4096;

namespace {
// A state is taken after a token, whose scan may have looked this far past its end: an
// edit closer behind it may have changed it.
constexpr int32_t LookAhead = TKlvWindowScan::LookAhead;
}  // namespace

TKlvLongLineStates::TKlvLongLineStates() = default;
TKlvLongLineStates::~TKlvLongLineStates() = default;

void TKlvLongLineStates::Clear() {
  FLines.clear();
  FScan.reset();
  FHighlighter = nullptr;
}

int32_t TKlvLongLineStates::PointCount(int32_t Index) const {
  auto It = FLines.find(Index);
  return It == FLines.end() ? 0 : int32_t(It->second.Points.size());
}

bool TKlvLongLineStates::Prepare(TKlvCustomHighlighter* H) {
  if (H != FHighlighter) {
    Clear();
    FHighlighter = H;
    if (H) FScan = H->NewLineScan();
  }
  return FScan != nullptr;
}

TKlvRange TKlvLongLineStates::ScanLine(TKlvCustomHighlighter* H, const TKlvEditStringList& Lines, int32_t Index) {
  const std::string_view Line = Lines.GetLineView(Index);
  if (int64_t(Line.size()) < MinLength || !Prepare(H)) {
    H->SetLine(Line, Index);
    H->SkipToEol();
    return H->GetRange();
  }
  const bool Reset = Index == 0;
  const TEntry& E = Ensure(Index, Line, Reset, Reset ? 0 : TKlvRange(Lines.GetRange(Index - 1)));
  H->SetRange(E.End);
  return E.End;
}

TKlvLineScan* TKlvLongLineStates::ScanAt(TKlvCustomHighlighter* H, const TKlvEditStringList& Lines, int32_t Index,
                                         int32_t Pos) {
  const std::string_view Line = Lines.GetLineView(Index);
  if (int64_t(Line.size()) < MinLength || !Prepare(H)) return nullptr;
  const bool Reset = Index == 0;
  const TEntry& E = Ensure(Index, Line, Reset, Reset ? 0 : TKlvRange(Lines.GetRange(Index - 1)));
  auto It = std::upper_bound(E.Points.begin() + 1, E.Points.end(), Pos,
                             [](int32_t P, const TPoint& Q) { return P < Q.P.Pos; });
  FScan->Resume(Line, E.Facts, Index, std::prev(It)->P);
  return FScan.get();
}

TKlvLongLineStates::TEntry& TKlvLongLineStates::Ensure(int32_t Index, std::string_view Line, bool Reset,
                                                       TKlvRange Before) {
  auto It = FLines.find(Index);
  // States taken from another start state, or on a text that changed unseen, are of no use.
  if (It != FLines.end() && (It->second.Reset != Reset || (!Reset && It->second.Before != Before) ||
                             It->second.Length != int32_t(Line.size()))) {
    FLines.erase(It);
    It = FLines.end();
  }
  if (It == FLines.end()) {
    TEntry& E = FLines[Index];
    E.Reset = Reset;
    E.Before = Before;
    E.Length = int32_t(Line.size());
    Build(E, Index, Line);
    return E;
  }
  if (!It->second.Dirty.empty()) Settle(It->second, Index, Line);
  return It->second;
}

void TKlvLongLineStates::Build(TEntry& E, int32_t Index, std::string_view Line) {
  E.Points.clear();
  E.Dirty.clear();
  FScan->LineFacts(Line, E.Facts);
  TKlvScanPoint Start;
  FScan->StartPoint(E.Reset, E.Before, Start);
  E.Points.push_back(TPoint{Start, true});
  FScan->Resume(Line, E.Facts, Index, Start);
  int32_t NextAt = Spacing;
  TKlvScanPoint P;
  while (!FScan->AtEnd()) {
    if (FScan->TokenPos() + FScan->TokenLength() >= NextAt && FScan->Save(P)) {
      E.Points.push_back(TPoint{P, true});
      NextAt = P.Pos + Spacing;
    }
    FScan->Next();
  }
  E.End = FScan->Range();
}

void TKlvLongLineStates::Settle(TEntry& E, int32_t Index, std::string_view Line) {
  while (!E.Dirty.empty()) {
    const int32_t D = E.Dirty.front();
    // The scan starts at the last state that no change behind it can have touched; the
    // states kept behind the change are compared with the new ones as the scan meets them.
    size_t K = 0;
    while (K + 1 < E.Points.size() && E.Points[K + 1].P.Pos + LookAhead <= D) ++K;
    std::vector<TPoint> Old;
    for (size_t i = K + 1; i < E.Points.size(); ++i)
      if (!E.Points[i].Confirmed) Old.push_back(std::move(E.Points[i]));
    E.Points.resize(K + 1);
    FScan->Resume(Line, E.Facts, Index, E.Points[K].P);
    int32_t NextAt = E.Points[K].P.Pos + Spacing;
    size_t T = 0;
    bool Met = false;
    TKlvScanPoint P;
    // The same state at the same place: from here on the line scans as it did, up to the
    // next change.
    auto Meet = [&](size_t At) {
      const int32_t B = Old[At].P.Pos;
      while (!E.Dirty.empty() && E.Dirty.front() < B) E.Dirty.erase(E.Dirty.begin());
      const int64_t Next = E.Dirty.empty() ? INT64_MAX : E.Dirty.front();
      for (size_t i = At; i < Old.size(); ++i) {
        if (Old[i].P.Pos + LookAhead <= Next) Old[i].Confirmed = true;
        E.Points.push_back(std::move(Old[i]));
      }
      Met = true;
    };
    while (!FScan->AtEnd()) {
      const int32_t TP = FScan->TokenPos();
      const int32_t B = TP + FScan->TokenLength();
      // Kept states inside the token (a long one is cut where its language can cut it).
      for (; T < Old.size() && Old[T].P.Pos < B; ++T)
        if (Old[T].P.Pos > TP && Old[T].P.Pos > D && FScan->SaveInside(Old[T].P.Pos, P) && P.SameAs(Old[T].P)) {
          Meet(T);
          break;
        }
      if (Met) break;
      bool Saved = false;
      if (T < Old.size() && Old[T].P.Pos == B && B > D) {
        Saved = FScan->Save(P);
        if (Saved && P.SameAs(Old[T].P)) {
          Meet(T);
          break;
        }
      }
      if (B >= NextAt && (Saved || FScan->Save(P))) {
        E.Points.push_back(TPoint{P, true});
        NextAt = P.Pos + Spacing;
      }
      FScan->Next();
    }
    if (!Met) {
      E.End = FScan->Range();
      E.Dirty.clear();
    }
  }
}

void TKlvLongLineStates::LinePut(const TKlvEditStringList& Lines, int32_t Index) {
  auto It = FLines.find(Index);
  if (It == FLines.end()) return;
  TEntry& E = It->second;
  int32_t A = 0, OldEnd = 0, NewEnd = 0;
  const std::string_view Line = Lines.GetLineView(Index);
  if (!FScan || !Lines.GetPutChange(Index, A, OldEnd, NewEnd) ||
      int64_t(E.Length) - (OldEnd - A) + (NewEnd - A) != int64_t(Line.size()) ||
      !FScan->UpdateFacts(Line, E.Facts, A, OldEnd, NewEnd)) {
    FLines.erase(It);
    return;
  }
  const int32_t Delta = NewEnd - OldEnd;
  // The end of something in the line (the multi-language highlighter's last marker): in
  // front of the change it stays, behind it it moves by Delta, inside it it is gone.
  auto Move = [&](int32_t& Pos) {
    if (Pos > OldEnd)
      Pos += Delta;
    else if (Pos > A)
      Pos = -1;
  };
  std::vector<TPoint> Kept;
  Kept.reserve(E.Points.size());
  for (size_t i = 0; i < E.Points.size(); ++i) {
    TPoint& Q = E.Points[i];
    if (i > 0 && Q.P.Pos + LookAhead > A && Q.P.Pos < OldEnd) continue;
    if (i > 0 && Q.P.Pos >= OldEnd) {
      Q.P.Pos += Delta;
      Q.Confirmed = false;
      Move(Q.P.Own[2]);
    }
    Kept.push_back(std::move(Q));
  }
  E.Points = std::move(Kept);
  for (int32_t& D : E.Dirty) {
    if (D >= OldEnd)
      D += Delta;
    else if (D > A)
      D = A;
  }
  E.Dirty.push_back(A);
  std::sort(E.Dirty.begin(), E.Dirty.end());
  E.Dirty.erase(std::unique(E.Dirty.begin(), E.Dirty.end()), E.Dirty.end());
  E.Length = int32_t(Line.size());
}

void TKlvLongLineStates::LinesInserted(int32_t Index, int32_t Count) {
  if (FLines.empty() || Count <= 0) return;
  std::map<int32_t, TEntry> Moved;
  for (auto& [Line, E] : FLines) Moved.emplace(Line >= Index ? Line + Count : Line, std::move(E));
  FLines = std::move(Moved);
}

void TKlvLongLineStates::LinesDeleted(int32_t Index, int32_t Count) {
  if (FLines.empty() || Count <= 0) return;
  std::map<int32_t, TEntry> Moved;
  for (auto& [Line, E] : FLines) {
    if (Line >= Index && Line - Index < Count) continue;
    Moved.emplace(Line >= Index ? Line - Count : Line, std::move(E));
  }
  FLines = std::move(Moved);
}

}  // namespace klv::editor
