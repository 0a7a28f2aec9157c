// Sorting: the comparers (values, tree order, the tie-break) and the sort of sibling lists.
#include "treelist/kdTL_Core.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

namespace {
int32_t Sign(int64_t V) { return V < 0 ? -1 : V > 0 ? 1 : 0; }
bool IsNumeric(const Variant& V) { return V.Type() == varInteger || V.Type() == varDouble || V.Type() == varDate; }
}  // namespace

int32_t VariantCompare(const Variant& A, const Variant& B) {
  try {
    if (A == B) return 0;
    if (A.IsNull()) return -1;
    if (B.IsNull()) return 1;
    bool Less;
    if (A.Type() == varInteger && B.Type() == varInteger) {
      Less = A.AsInteger() < B.AsInteger();
    } else if (IsNumeric(A) || IsNumeric(B)) {
      // A text against a number compares as a number; a text that is none fails below.
      double X = A.IsEmpty() ? 0.0 : A.AsDouble(), Y = B.IsEmpty() ? 0.0 : B.AsDouble();
      if (X == Y) return 0;
      Less = X < Y;
    } else {
      int32_t R = A.AsString().compare(B.AsString());
      if (R == 0) return 0;
      Less = R < 0;
    }
    return Less ? -1 : 1;
  } catch (const EVariantError&) {
    return -1;
  }
}

int32_t TreeOrderCompare(const TkdTreeListNode* A, const TkdTreeListNode* B) {
  if (A == B) return 0;
  if (A->HasAsParent(B)) return 1;
  if (B->HasAsParent(A)) return -1;
  int32_t LA = A->GetLevel(), LB = B->GetLevel();
  for (; LA > LB; --LA) A = A->GetParent();
  for (; LB > LA; --LB) B = B->GetParent();
  while (A->GetParent() != B->GetParent()) {
    A = A->GetParent();
    B = B->GetParent();
  }
  return A->GetIndex() - B->GetIndex();
}

int32_t TCustomkdTreeList::CompareNodesTie(const TkdTreeListNode* A, const TkdTreeListNode* B) {
  // Creation order: the same in every run, unlike the nodes' addresses.
  return A->GetSerial() < B->GetSerial() ? -1 : A->GetSerial() > B->GetSerial() ? 1 : 0;
}

namespace {

// Asks for the whole of a node ahead: a text node spans two or three cache lines, its
// first text in the last of them.
inline void PrefetchNode(const TkdTreeListNode* Node) {
  const char* P = reinterpret_cast<const char*>(Node);
  __builtin_prefetch(P);
  __builtin_prefetch(P + 64);
  __builtin_prefetch(P + sizeof(TkdTreeListTextNode) - 1);
}

// A sort record: the node's position in the list and, for text keys, the first eight
// bytes of the key in an order that compares as the bytes do.
struct TSortKey {
  uint64_t Prefix;
  uint32_t Index;
  uint32_t HasPrefix;  // the locale order's prefix (AnsiSortPrefix) is set
};

uint64_t BytePrefix(const std::string& S) {
  uint64_t P = 0;
  for (size_t I = 0; I < 8; ++I) P = P << 8 | (I < S.size() ? static_cast<uint8_t>(S[I]) : 0);
  return P;
}

// A bottom-up merge sort: every step stays inside the array and the sort ends after
// log2(n) passes whatever Less answers (an OnCompare handler need not be consistent).
template <class TLess>
void MergeSort(std::vector<TSortKey>& Keys, std::vector<TSortKey>& Buffer, TLess Less) {
  size_t Count = Keys.size();
  // Short runs first by insertion, each step bounded by the run's start.
  constexpr size_t Run = 16;
  for (size_t Lo = 0; Lo < Count; Lo += Run) {
    size_t Hi = std::min(Lo + Run, Count);
    for (size_t I = Lo + 1; I < Hi; ++I) {
      TSortKey Key = Keys[I];
      size_t J = I;
      for (; J > Lo && Less(Key, Keys[J - 1]); --J) Keys[J] = Keys[J - 1];
      Keys[J] = Key;
    }
  }
  Buffer.resize(Count);
  for (size_t Width = Run; Width < Count; Width *= 2) {
    for (size_t Lo = 0; Lo < Count; Lo += 2 * Width) {
      size_t Mid = std::min(Lo + Width, Count), Hi = std::min(Lo + 2 * Width, Count);
      size_t I = Lo, J = Mid, Out = Lo;
      while (I < Mid && J < Hi) Buffer[Out++] = Less(Keys[J], Keys[I]) ? Keys[J++] : Keys[I++];
      while (I < Mid) Buffer[Out++] = Keys[I++];
      while (J < Hi) Buffer[Out++] = Keys[J++];
    }
    Keys.swap(Buffer);
  }
}

// Working storage of one list's sort. A tree's many short lists reuse one set (a sort of
// the whole tree otherwise allocates a dozen blocks per list); a sort started from inside
// a handler during another one gets its own.
struct TSortScratch {
  std::vector<int32_t> Columns;
  std::vector<uint8_t> Descendings;
  std::vector<TkdTreeListNode*> Nodes, Sorted;
  std::vector<TSortKey> Keys, Buffer;
  // Texts by column: the nodes' own where they can be read in place, else copies in Owned.
  std::vector<std::vector<const std::string*>> Texts;
  std::vector<std::vector<std::string>> Owned;
  std::vector<std::vector<Variant>> Values;
  std::vector<std::vector<uint8_t>> IsText;
};
thread_local TSortScratch SharedScratch;
thread_local int ScratchUsers = 0;

}  // namespace

void TCustomkdTreeList::SortNodeList(TkdTreeListNodeList& List, int32_t Column, bool Descending) {
  int32_t Count = List.Count();
  if (Count < 2) return;
  std::optional<TSortScratch> Own;
  TSortScratch& W = ScratchUsers > 0 ? Own.emplace() : SharedScratch;
  ++ScratchUsers;
  TScopeExit Release([] { --ScratchUsers; });
  std::vector<int32_t>& Columns = W.Columns;
  std::vector<uint8_t>& Descendings = W.Descendings;
  Columns.assign(1, Column);
  Descendings.assign(1, Descending);
  if (CanMultiSort() && GetSortedColumnCount() > 1) {
    Columns.clear();
    Descendings.clear();
    for (int32_t I = 0; I < GetSortedColumnCount(); ++I) {
      Columns.push_back(GetSortedColumnIndex(I));
      Descendings.push_back(IsSortedColumnDescending(I));
    }
  }
  std::vector<TkdTreeListNode*>& Nodes = W.Nodes;
  Nodes.assign(List.Items().begin(), List.Items().end());
  std::vector<TSortKey>& Keys = W.Keys;
  Keys.resize(static_cast<size_t>(Count));
  for (uint32_t I = 0; I < static_cast<uint32_t>(Count); ++I) Keys[I] = {0, I, 0};
  auto Tie = [&](const TSortKey& A, const TSortKey& B) { return CompareNodesTie(Nodes[A.Index], Nodes[B.Index]) < 0; };

  if (OnCompare) {
    MergeSort(Keys, W.Buffer, [&](const TSortKey& A, const TSortKey& B) {
      int32_t R = 0;
      OnCompare(this, Nodes[A.Index], Nodes[B.Index], R);
      return R != 0 ? R < 0 : Tie(A, B);
    });
  } else {
    // The keys, column by column; texts are kept apart so that comparing them copies
    // nothing, other values (rare) as Variants.
    size_t ColumnCount = Columns.size();
    auto& Texts = W.Texts;
    auto& Owned = W.Owned;
    auto& Values = W.Values;
    auto& IsText = W.IsText;
    if (Texts.size() < ColumnCount) {
      Texts.resize(ColumnCount);
      Owned.resize(ColumnCount);
      Values.resize(ColumnCount);
      IsText.resize(ColumnCount);
    }
    bool AllText = true;  // of the first column
    const bool InPlace = CanReadSortTextsInPlace();
    constexpr int32_t kInPlaceMax = 64;
    for (size_t C = 0; C < ColumnCount; ++C) {
      Texts[C].resize(static_cast<size_t>(Count));
      IsText[C].assign(static_cast<size_t>(Count), 0);
      Values[C].clear();
      Owned[C].clear();
      for (size_t I = 0; I < static_cast<size_t>(Count); ++I) {
        // Siblings may lie far apart in a large tree: ask for the nodes ahead (a short
        // text lies in its node, a long one in its own block).
        if (I + 16 < static_cast<size_t>(Count)) PrefetchNode(Nodes[I + 16]);
        if (I + 8 < static_cast<size_t>(Count) && Nodes[I + 8]->IsTextNode()) {
          const auto& Strings = static_cast<const TkdTreeListTextNode*>(Nodes[I + 8])->FStrings;
          if (!Strings.empty()) __builtin_prefetch(Strings[0].data());
        }
        // A short list compares the texts where they lie; a long one copies them side by
        // side (its comparisons would otherwise reach into nodes all over the tree).
        const std::string* Text = InPlace ? FindNodeSortText(Nodes[I], Columns[C]) : nullptr;
        if (Text && Count <= kInPlaceMax) {
          Texts[C][I] = Text;
          IsText[C][I] = 1;
          continue;
        }
        Variant V = Text ? Variant() : GetNodeSortValue(Nodes[I], Columns[C]);
        if (Text || V.Type() == varString) {
          // Reserved once for the whole list, so the addresses taken stay valid.
          if (Owned[C].capacity() < static_cast<size_t>(Count)) Owned[C].reserve(static_cast<size_t>(Count));
          Owned[C].push_back(Text ? *Text : V.AsString());
          Texts[C][I] = &Owned[C].back();
          IsText[C][I] = 1;
          continue;
        }
        if (C == 0) AllText = false;
        if (Values[C].empty()) Values[C].resize(static_cast<size_t>(Count));
        Values[C][I] = std::move(V);
      }
    }
    bool Ansi = IsOptionExOn(aoAnsiSort);
    // The value of a key as a Variant, for the comparisons that are not text with text.
    auto ValueOf = [&](size_t C, uint32_t I) -> Variant { return IsText[C][I] ? Variant(*Texts[C][I]) : Values[C][I]; };
    // -1, 0, 1 for one column: texts by bytes or by the locale, other values as Variants.
    auto CompareColumn = [&](size_t C, uint32_t A, uint32_t B) -> int32_t {
      if (IsText[C][A] && IsText[C][B]) {
        const std::string &X = *Texts[C][A], &Y = *Texts[C][B];
        if (X == Y) return 0;
        return Ansi ? Sign(AnsiCompareStr(X, Y)) : Sign(X.compare(Y));
      }
      Variant X = ValueOf(C, A), Y = ValueOf(C, B);
      if (X == Y) return 0;
      if (Ansi && IsText[C][A]) return Sign(AnsiCompareStr(*Texts[C][A], Y.AsString()));
      return VariantCompare(X, Y);
    };
    auto ByColumns = [&](const TSortKey& A, const TSortKey& B) {
      for (size_t C = 0; C < ColumnCount; ++C) {
        int32_t R = CompareColumn(C, A.Index, B.Index);
        if (R != 0) return Descendings[C] ? R > 0 : R < 0;
      }
      return Tie(A, B);
    };
    if (AllText && !Ansi) {
      // Byte order: the prefixes decide most comparisons without reaching the texts.
      for (TSortKey& K : Keys) K.Prefix = BytePrefix(*Texts[0][K.Index]);
      bool Down = Descendings[0];
      MergeSort(Keys, W.Buffer, [&](const TSortKey& A, const TSortKey& B) {
        if (A.Prefix != B.Prefix) return Down ? A.Prefix > B.Prefix : A.Prefix < B.Prefix;
        return ByColumns(A, B);
      });
    } else if (AllText && ColumnCount == 1) {
      // One column of texts by the locale (the application's trees): the comparison
      // without the per-column dispatch.
      const std::string* const* Text = Texts[0].data();
      bool Down = Descendings[0];
      // The letter weights of the first eight letters decide most comparisons without the
      // collation of both texts.
      for (TSortKey& K : Keys) K.HasPrefix = AnsiSortPrefix(*Text[K.Index], K.Prefix);
      MergeSort(Keys, W.Buffer, [&](const TSortKey& A, const TSortKey& B) {
        if (A.HasPrefix && B.HasPrefix && A.Prefix != B.Prefix) return Down ? A.Prefix > B.Prefix : A.Prefix < B.Prefix;
        const std::string &X = *Text[A.Index], &Y = *Text[B.Index];
        const int32_t R = X == Y ? 0 : AnsiCompareStr(X, Y);
        if (R != 0) return Down ? R > 0 : R < 0;
        return Tie(A, B);
      });
    } else {
      MergeSort(Keys, W.Buffer, ByColumns);
    }
  }
  std::vector<TkdTreeListNode*>& Sorted = W.Sorted;
  Sorted.resize(static_cast<size_t>(Count));
  for (size_t I = 0; I < static_cast<size_t>(Count); ++I) Sorted[I] = Nodes[Keys[I].Index];
  List.Reorder(Sorted);
  // A sort of a very long list does not keep its storage for the short ones after it.
  if (Count > 4096) {
    for (auto& T : W.Texts) std::vector<const std::string*>().swap(T);
    for (auto& T : W.Owned) std::vector<std::string>().swap(T);
    for (auto& V : W.Values) std::vector<Variant>().swap(V);
    std::vector<TSortKey>().swap(W.Buffer);
  }
}

void TCustomkdTreeList::SortNodes(int32_t Level, int32_t Column, bool Descending) {
  TCursor OldCursor = crDefault;
  bool HourGlass = IsOptionExOn(aoShowHourGlass) && Screen;
  if (HourGlass) {
    OldCursor = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
  }
  TScopeExit RestoreCursor([&] {
    if (HourGlass) Screen->SetCursor(OldCursor);
  });
  // The order changes under the visible list: it is rebuilt on the next query (an open
  // update emptied it already, and its close rebuilds it).
  TScopeExit Forget([this] {
    if (!IsUpdating()) ClearCaches();
  });
  // Lists are visited parents first, with an explicit path: (list, depth, next entry).
  struct TStep {
    TkdTreeListNodeList* List;
    int32_t Depth;
    int32_t Next;
  };
  std::vector<TStep> Path{{&FRoots, 0, 0}};
  if (Level == -1 || Level == 0) SortNodeList(FRoots, Column, Descending);
  if (Level == 0) return;
  if (!OnCompare) {
    // Each list is sorted on its own, so the order in which the lists are visited does not
    // matter to the result: a node's children are visited in the order they had before
    // their parent's list was sorted (for a tree just filled, the order the nodes were made
    // and lie in memory). Following the sorted order instead would jump across the whole
    // tree once per node that has children.
    // Frames over one stack of snapshots: a frame's children lie at the stack's end.
    struct TFrame {
      size_t Begin, Next, End;
      int32_t Depth;
    };
    std::vector<TkdTreeListNode*> Snapshot(FRoots.Items().begin(), FRoots.Items().end());
    std::vector<TFrame> Frames{{0, 0, Snapshot.size(), 0}};
    while (!Frames.empty()) {
      TFrame& F = Frames.back();
      if (F.Next >= F.End) {
        Snapshot.resize(F.Begin);
        Frames.pop_back();
        continue;
      }
      // Ahead of the walk, in stages: a node, then its child list, then the children.
      if (F.Next + 8 < F.End) PrefetchNode(Snapshot[F.Next + 8]);
      if (F.Next + 4 < F.End)
        if (const TkdTreeListNodeList* Ahead = Snapshot[F.Next + 4]->FChildren.get()) __builtin_prefetch(Ahead);
      if (F.Next + 2 < F.End)
        if (const TkdTreeListNodeList* Ahead = Snapshot[F.Next + 2]->FChildren.get())
          __builtin_prefetch(Ahead->Items().data());
      if (F.Next + 1 < F.End)
        if (const TkdTreeListNodeList* Ahead = Snapshot[F.Next + 1]->FChildren.get())
          for (TkdTreeListNode* Child : Ahead->Items().first(std::min<size_t>(Ahead->Items().size(), 16)))
            PrefetchNode(Child);
      TkdTreeListNode* N = Snapshot[F.Next++];
      const int32_t Depth = F.Depth + 1;
      TkdTreeListNodeList* Children = N->FChildren.get();
      if (!Children) continue;
      const bool Descend = Level == -1 || Depth < Level;
      const size_t Begin = Snapshot.size();
      if (Descend) Snapshot.insert(Snapshot.end(), Children->Items().begin(), Children->Items().end());
      if (Level == -1 || Depth == Level) SortNodeList(*Children, Column, Descending);
      if (Descend) Frames.push_back({Begin, Begin, Snapshot.size(), Depth});
    }
    return;
  }
  while (!Path.empty()) {
    TStep& S = Path.back();
    if (S.Next >= S.List->Count()) {
      Path.pop_back();
      continue;
    }
    if (TkdTreeListNode* Ahead = S.List->Item(S.Next + 8)) __builtin_prefetch(Ahead);
    TkdTreeListNode* N = S.List->Item(S.Next++);
    int32_t Depth = S.Depth + 1;
    if (!N->FChildren) continue;
    if (Level == -1 || Depth == Level) SortNodeList(*N->FChildren, Column, Descending);
    if (Level == -1 || Depth < Level) Path.push_back({N->FChildren.get(), Depth, 0});
  }
}
