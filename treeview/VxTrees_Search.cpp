// Incremental search: typed characters move the focus to the next node whose text
// begins with what was typed so far; timer 7 ends the search after a pause.
#include "platform/CodePages.h"
#include "treeview/VxTrees_Internal.h"

namespace {

// The typed character as UTF-16: the program's characters are Windows-1251 bytes.
char16_t KeyToUnicode(char16_t Character) {
  // Values from 0x100 up are taken as Unicode already. Smaller ones go through the code page
  // table, so 0xC0 becomes U+0410; without a table or an entry the value stays as it is.
  if (Character >= 0x100) return Character;
  const char16_t* T = klv::platform::CodePageTable(1251);
  return T && T[Character] ? T[Character] : Character;
}

}  // namespace

// A match is a node for which FireOnIncrementalSearch returns 0. CharCode 0 searches for nothing
// and only restarts the timer.
void TBaseVxTree::DoIncrementalSearch(char16_t CharCode) {
  KillTreeTimer(SearchTimer);
  if (FIncrementalSearch == isNone) return;
  auto Restart = [&] {
    if (HandleAllocated()) SetTimer(GetHandle(), SearchTimer, FSearchTimeout, nullptr);
  };
  if (CharCode == 0) {
    Restart();
    return;
  }
  ChangeTreeStates({tsSearchActive}, {});
  const char16_t C = KeyToUnicode(CharCode);
  const bool Backspace = C == 8;
  // Removing the last character would leave nothing to look for, so the buffer stays as it is.
  if (Backspace && FSearchBuffer.size() <= 1) {
    Restart();
    return;
  }
  PVxNode Start = nullptr;
  switch (FSearchStart) {
    case ssLastHit: Start = FLastSearchNode; break;
    case ssFocusedNode: Start = FFocusedNode; break;
    default: break;
  }
  // A start node outside the set being searched is dropped; the walk then begins at the end of the
  // tree that Wrap returns.
  if (Start && FIncrementalSearch == isInitializedOnly && !Start->Has(nsInitialized)) Start = nullptr;
  if (Start && FIncrementalSearch == isVisibleOnly && !IsFullyVisible(Start)) Start = nullptr;
  const PVxNode Origin = Start;
  TVxSearchDirection Direction = FSearchDirection;
  if (Backspace) Direction = Direction == sdForward ? sdBackward : sdForward;
  // Typing the same single character again moves on to the next match: after "a", another "a"
  // looks for the next node with "a". If the start node itself matches "aa", the search goes on
  // with "aa" instead.
  bool Repeat = FSearchBuffer.size() == 1 && !Backspace && C == FSearchBuffer[0];
  if (Repeat && Start && FireOnIncrementalSearch(Start, FSearchBuffer + C) == 0) Repeat = false;

  auto Next = [&](PVxNode N) -> PVxNode {
    switch (FIncrementalSearch) {
      case isInitializedOnly: return Direction == sdForward ? NextNodeUninitialized(N) : PreviousNodeUninitialized(N);
      case isVisibleOnly: return Direction == sdForward ? NextVisibleNode(N) : PreviousVisibleNode(N);
      default: return Direction == sdForward ? NextNode(N) : PreviousNode(N);
    }
  };
  auto Wrap = [&]() -> PVxNode {
    switch (FIncrementalSearch) {
      case isInitializedOnly: return Direction == sdForward ? FirstNodeUninitialized() : LastNodeUninitialized();
      case isVisibleOnly: return Direction == sdForward ? FirstVisibleNode() : LastVisibleNode();
      default: return Direction == sdForward ? FirstNode() : LastNode();
    }
  };
  PVxNode Current = Start;
  // With a longer text the start node is tested first, since it may still match. In the other
  // cases the walk begins at its neighbour.
  const bool Advance = FSearchBuffer.empty() || !Current || Repeat || Backspace;
  bool OriginSkipped = false;
  if (Advance) {
    if (Current) {
      OriginSkipped = true;
      Current = Next(Current);
      if (!Current) Current = Wrap();
    } else {
      Current = Wrap();
    }
  }
  std::u16string Text;
  if (Repeat)
    Text = FSearchBuffer;
  else if (Backspace) {
    // Backspace shortens the buffer even if no node is found, whereas a typed character is kept
    // only after a hit.
    FSearchBuffer.pop_back();
    Text = FSearchBuffer;
  } else
    Text = FSearchBuffer + C;

  PVxNode Found = nullptr;
  PVxNode Ended = nullptr;
  // Bounded by the number of nodes: the walk stops at Origin or at the tree's end.
  while (Current) {
    if ((Current != Origin || !OriginSkipped) && FireOnIncrementalSearch(Current, Text) == 0) {
      Found = Current;
      break;
    }
    PVxNode N = Next(Current);
    // Wrapping needs Origin as the mark to stop at; without it the walk ends after one pass.
    if (!N && Origin) N = Wrap();
    if (!N) break;
    if (N == Origin) {
      Ended = Origin;
      break;
    }
    Current = N;
  }
  if (Found) {
    UnselectAll();
    FSearchBuffer = Text;
    FLastSearchNode = Found;
    SetFocusedNode(Found);
    // Origin may have been skipped at the start, so it is tested once more before the beep.
    SetSelected(Found, true);
  } else if (Ended && FireOnIncrementalSearch(Ended, Text) != 0) {
    MessageBeep(0);
  }
  Restart();
}
