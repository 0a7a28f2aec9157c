// The lines of an edit control whose stored highlighter range is not yet certain: the
// queue the control's lazy scan works through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace klv::editor {

// The lines whose stored range may not be what a scan of the line gives from the stored
// range of the line before it: a line written, a line inserted, the line behind a
// deletion, the line behind a line whose range changed. Every line before the first of
// them holds the range a scan from the document's start gives, and so does every line
// behind them once the scan reaches a line after the last of them whose range it leaves
// as it was. Kept as a few sorted, disjoint spans; past a bound the two closest are
// joined, which can only make a scan go further than it must.
class TKlvScanQueue {
 public:
  static constexpr size_t kMaxSpans = 64;

  bool Empty() const { return FSpans.empty(); }
  // The first line to scan; Count when none is queued before Count.
  int32_t First(int32_t Count) const { return FSpans.empty() ? Count : std::min(FSpans.front().From, Count); }
  size_t SpanCount() const { return FSpans.size(); }
  bool Contains(int32_t Line) const {
    for (const TSpan& S : FSpans)
      if (Line >= S.From && Line < S.To) return true;
    return false;
  }
  void Clear() { FSpans.clear(); }

  // Queues lines From..To-1.
  void Add(int32_t From, int32_t To) {
    if (From < 0) From = 0;
    if (To <= From) return;
    // Lines going on from the last span (lines added one at a time at the end).
    if (!FSpans.empty() && From >= FSpans.back().From && From <= FSpans.back().To) {
      FSpans.back().To = std::max(FSpans.back().To, To);
      return;
    }
    auto It =
        std::lower_bound(FSpans.begin(), FSpans.end(), From, [](const TSpan& S, int32_t F) { return S.From < F; });
    It = FSpans.insert(It, TSpan{From, To});
    size_t I = size_t(It - FSpans.begin());
    // Join with the span before and those after that touch or overlap it.
    if (I > 0 && FSpans[I - 1].To >= FSpans[I].From) {
      FSpans[I - 1].To = std::max(FSpans[I - 1].To, FSpans[I].To);
      FSpans.erase(FSpans.begin() + ptrdiff_t(I));
      --I;
    }
    while (I + 1 < FSpans.size() && FSpans[I].To >= FSpans[I + 1].From) {
      FSpans[I].To = std::max(FSpans[I].To, FSpans[I + 1].To);
      FSpans.erase(FSpans.begin() + ptrdiff_t(I + 1));
    }
    if (FSpans.size() > kMaxSpans) JoinClosest();
  }

  // The first queued line was scanned.
  void PopFirst() {
    if (FSpans.empty()) return;
    if (++FSpans.front().From >= FSpans.front().To) FSpans.erase(FSpans.begin());
  }

  // Count lines were inserted at Index: the lines from Index move down, and the new lines
  // and the one behind them are queued.
  void Inserted(int32_t Index, int32_t Count) {
    if (Count <= 0) return;
    for (TSpan& S : FSpans) {
      if (S.From >= Index)
        S.From += Count, S.To += Count;
      else if (S.To > Index)
        S.To += Count;
    }
    Add(Index, Index + Count + 1);
  }

  // Count lines from Index were deleted: the lines behind them move up, and the line that
  // now stands at Index, behind other lines than before, is queued.
  void Deleted(int32_t Index, int32_t Count) {
    if (Count <= 0) return;
    auto Map = [&](int32_t L) { return L <= Index ? L : std::max(Index, L - Count); };
    std::vector<TSpan> Old;
    Old.swap(FSpans);
    for (const TSpan& S : Old) {
      const int32_t F = Map(S.From), T = Map(S.To);
      if (T > F) Add(F, T);
    }
    Add(Index, Index + 1);
  }

 private:
  struct TSpan {
    int32_t From, To;  // lines From..To-1
  };
  void JoinClosest() {
    size_t Best = 0;
    int64_t Gap = INT64_MAX;
    for (size_t I = 0; I + 1 < FSpans.size(); ++I) {
      const int64_t G = int64_t(FSpans[I + 1].From) - FSpans[I].To;
      if (G < Gap) Gap = G, Best = I;
    }
    FSpans[Best].To = FSpans[Best + 1].To;
    FSpans.erase(FSpans.begin() + ptrdiff_t(Best + 1));
  }
  std::vector<TSpan> FSpans;
};

}  // namespace klv::editor
