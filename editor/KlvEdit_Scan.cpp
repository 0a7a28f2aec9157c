// The edit control's scan of the highlighter's ranges: lazily, on demand and in the
// background. Each line stores the range the highlighter has at its end; a line's colours
// hang on the range of the line before it. Changed lines join a queue (TKlvScanQueue);
// the scan takes the queue's first line, scans it from the certain range before it and,
// when its range comes out other than stored, queues the line behind it. So every line
// before the queue's first holds what a scan from the document's start gives, and a
// block edit costs no scan at all until something needs its lines.
#include <algorithm>
#include <chrono>

#include "classlib/Scopes.h"
#include "editor/KlvEdit.h"

namespace {

// The background scan works in steps this long, so that a key waits at most one step.
constexpr double kStepMs = 4;
// A highlighter attached to a text scans it at once for this long.
constexpr double kAttachStepMs = 2;
// Painting scans the waiting lines before the view when they are at most this many lines
// and bytes; further behind, the view is painted from a fresh start this far above it.
constexpr int32_t kNearLines = 500;
constexpr int64_t kNearBytes = 256 * 1024;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TCustomKlvEdit::ScanRanges() {
  ++FScanEpoch;
  FScanQueue.Clear();
  FProvFrom = FProvTo = 0;
  if (!FHighlighter || FLines->GetCount() == 0) {
    ScanKick();
    return;
  }
  FScanQueue.Add(0, FLines->GetCount());
  // A small document is scanned whole at once (most are, and then need no timer); a
  // big one as far as this short step goes, the rest in the background.
  ScanQueued(INT32_MAX, NowNs() + int64_t(kAttachStepMs * 1e6));
  ScanKick();
}

uint64_t TCustomKlvEdit::ScannedEpoch() const {
  return FHighlighter && FScanQueue.Empty() && FProvFrom == FProvTo ? FScanEpoch : 0;
}

void TCustomKlvEdit::EndScanBatch() {
  if (--FScanBatch > 0) return;
  ScanKick();
}

void TCustomKlvEdit::ScanKick() {
  const bool Waiting = FHighlighter && !FScanQueue.Empty() && FScanBatch == 0 && !FDestroying;
  if (!FScanTimer) {
    if (!Waiting) return;
    // Made only for a control that has something to scan in the background: the timer
    // takes a window of its own.
    FScanTimer = new TTimer(this);
    FScanTimer->SetEnabled(false);
    FScanTimer->SetInterval(1);
    FScanTimer->SetOnTimer(MakeEvent(this, &TCustomKlvEdit::ScanTimerHandler));
  }
  if (FScanTimer->GetEnabled() != Waiting) FScanTimer->SetEnabled(Waiting);
}

int32_t TCustomKlvEdit::GetScanProgress() const {
  const int32_t Count = FLines->GetCount();
  if (!GetScanPending() || Count == 0) return 100;
  return int32_t(int64_t(FScanQueue.First(Count)) * 100 / Count);
}

intptr_t TCustomKlvEdit::ScanLineRange(int32_t Index) {
  // A very long line is scanned from the states kept inside it where they still hold.
  // The 32 bits are kept as a signed number (read back, TKlvRange takes the same bits):
  // the buffer's range slots stay 16 bits wide while every range fits as such, and never
  // need 64 (a value with the top bit set, as a multi-language highlighter gives, is a
  // small negative number).
  return intptr_t(int32_t(FLongLines->ScanLine(FHighlighter, *FLines, Index)));
}

bool TCustomKlvEdit::StoreRange(int32_t Index, intptr_t R) {
  if (FLines->GetRange(Index) == R) return false;
  // The buffer reports a stored range as a change of the lines; the control ignores it
  // (the text is as it was), and the one report comes at the end of the outer update.
  ++FScanWriting;
  TScopeExit Done([this] { --FScanWriting; });
  FLines->PutRange(Index, R);
  return true;
}

void TCustomKlvEdit::ScanRangesChanged(int32_t First, int32_t Last) {
  // The line after a changed range (1-based: Index + 2) paints in other colours; the
  // lines being painted now need nothing more.
  int32_t A = First + 2, B = Last + 2;
  if (FPaintLastLine >= FPaintFirstLine) {
    if (A >= FPaintFirstLine && B <= FPaintLastLine) return;
    if (A < FPaintFirstLine && B <= FPaintLastLine) B = FPaintFirstLine - 1;
    if (A >= FPaintFirstLine && B > FPaintLastLine) A = FPaintLastLine + 1;
  }
  InvalidateLines(A, B);
}

bool TCustomKlvEdit::ScanQueued(int32_t Last, int64_t Deadline) {
  const int32_t Count = FLines->GetCount();
  if (!FHighlighter) {
    FScanQueue.Clear();
    return false;
  }
  int32_t Held = -2;  // the line whose end range the highlighter holds
  int32_t ChangedFirst = INT32_MAX, ChangedLast = -1;
  int32_t Since = 0;
  // One update for all the ranges stored: the buffer reports it once.
  ++FScanWriting;
  FLines->BeginUpdate();
  {
    TScopeExit Done([this] {
      FLines->EndUpdate();
      --FScanWriting;
    });
    while (!FScanQueue.Empty()) {
      const int32_t J = FScanQueue.First(Count);
      if (J >= Count) {
        FScanQueue.Clear();
        break;
      }
      if (J > Last) break;
      if (Deadline != 0 && ++Since >= 8) {
        Since = 0;
        if (NowNs() >= Deadline) break;
      }
      if (J != Held + 1) {
        if (J == 0)
          FHighlighter->ResetRange();
        else
          FHighlighter->SetRange(TKlvRange(FLines->GetRange(J - 1)));
      }
      if (Deadline != 0 && FLines->GetLineLength(J) > 4096) Since = 8;  // look at the clock after a long line
      const intptr_t R = ScanLineRange(J);
      FScanQueue.PopFirst();
      if (StoreRange(J, R)) {
        if (J + 1 < Count) FScanQueue.Add(J + 1, J + 2);
        ChangedFirst = std::min(ChangedFirst, J);
        ChangedLast = J;
      }
      Held = J;
    }
  }
  // Provisional ranges the scan has passed are certain now.
  if (FProvTo <= FScanQueue.First(Count)) FProvFrom = FProvTo = 0;
  if (ChangedLast >= 0) ScanRangesChanged(ChangedFirst, ChangedLast);
  return !FScanQueue.Empty();
}

void TCustomKlvEdit::PrepareRanges(int32_t From, int32_t To) {
  if (!FHighlighter) return;
  const int32_t Count = FLines->GetCount();
  To = std::min(To, Count - 1);
  From = std::max(From, 0);
  if (To < From) return;
  const int32_t Certain = FScanQueue.First(Count);
  if (To < Certain) return;
  // Where a fresh scan for the view would start: some lines above it, not before the
  // certain part.
  int32_t Start = From;
  int64_t Bytes = 0;
  while (Start > Certain && From - Start < kNearLines && Bytes < kNearBytes) Bytes += FLines->GetLineLength(--Start);
  if (Start <= Certain) {
    ScanQueued(To, 0);
    return;
  }
  // Far behind the scanned part: a provisional run of ranges from a fresh start, kept
  // and extended while the view stays in it.
  const bool Keep = FProvTo > FProvFrom && FProvFrom > Certain && FProvFrom <= From && FProvTo >= Start;
  if (!Keep) FProvFrom = FProvTo = Start;
  if (FProvTo > To) return;
  int32_t ChangedFirst = INT32_MAX, ChangedLast = -1;
  ++FScanWriting;
  FLines->BeginUpdate();
  {
    TScopeExit Done([this] {
      FLines->EndUpdate();
      --FScanWriting;
    });
    if (FProvTo == FProvFrom)
      FHighlighter->ResetRange();
    else
      FHighlighter->SetRange(TKlvRange(FLines->GetRange(FProvTo - 1)));
    for (int32_t J = FProvTo; J <= To; ++J) {
      if (StoreRange(J, ScanLineRange(J))) {
        ChangedFirst = std::min(ChangedFirst, J);
        ChangedLast = J;
      }
    }
  }
  // The run's first line and the line behind it do not follow from the lines before
  // them: the scan must look at them when it comes.
  FScanQueue.Add(FProvFrom, FProvFrom + 1);
  if (To + 1 < Count) FScanQueue.Add(To + 1, To + 2);
  FProvTo = To + 1;
  if (ChangedLast >= 0) ScanRangesChanged(ChangedFirst, ChangedLast);
  ScanKick();
}

void TCustomKlvEdit::ScanWritten(int32_t Index, int32_t Count) {
  const int32_t Lines = FLines->GetCount();
  const int32_t End = std::min(Index + Count, Lines);
  if (Index >= FScanQueue.First(Lines) || Index >= End) {
    FScanQueue.Add(Index, Index + Count);
    ScanKick();
    return;
  }
  // Written after certain lines (a key, a replace-all's scattered lines): scanned at
  // once, which usually leaves its range as it was and nothing waiting. Only a changed
  // range queues the line behind it.
  if (Index == 0)
    FHighlighter->ResetRange();
  else
    FHighlighter->SetRange(TKlvRange(FLines->GetRange(Index - 1)));
  int32_t ChangedFirst = INT32_MAX, ChangedLast = -1;
  for (int32_t J = Index; J < End; ++J) {
    if (StoreRange(J, ScanLineRange(J))) {
      ChangedFirst = std::min(ChangedFirst, J);
      ChangedLast = J;
    }
  }
  if (ChangedLast == End - 1 && End < Lines) {
    FScanQueue.Add(End, End + 1);
    ScanKick();
  }
  if (ChangedLast >= 0) ScanRangesChanged(ChangedFirst, ChangedLast);
}

intptr_t TCustomKlvEdit::GetLineRange(int32_t Index) {
  if (Index < 0 || Index >= FLines->GetCount()) return 0;
  if (FHighlighter) ScanQueued(Index, 0);
  return FLines->GetRange(Index);
}

void TCustomKlvEdit::FinishScan() {
  ScanQueued(INT32_MAX, 0);
  ScanKick();
}

bool TCustomKlvEdit::ScanStep(double Ms) {
  const bool More = ScanQueued(INT32_MAX, NowNs() + int64_t(Ms * 1e6));
  ScanKick();
  return More;
}

void TCustomKlvEdit::ScanTimerHandler(TObject*) {
  if (FScanBatch > 0) return;
  ScanStep(kStepMs);
  if (OnScanProgress) OnScanProgress(this);
}
