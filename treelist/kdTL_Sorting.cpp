// Sorting: the comparers (values, tree order, the tie-break) and the sort of sibling lists.
#include "treelist/kdTL_Core.h"

#include <algorithm>
#include <functional>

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
struct TSortKey {
  TkdTreeListNode* Node;
  std::vector<Variant> Values;  // one per sorted column, in sort order
};
}  // namespace

void TCustomkdTreeList::SortNodeList(TkdTreeListNodeList& List, int32_t Column, bool Descending) {
  int32_t Count = List.Count();
  if (Count < 2) return;
  std::vector<int32_t> Columns{Column};
  std::vector<bool> Descendings{Descending};
  if (CanMultiSort() && GetSortedColumnCount() > 1) {
    Columns.clear();
    Descendings.clear();
    for (int32_t I = 0; I < GetSortedColumnCount(); ++I) {
      Columns.push_back(GetSortedColumnIndex(I));
      Descendings.push_back(IsSortedColumnDescending(I));
    }
  }
  bool ByEvent = static_cast<bool>(OnCompare);
  bool Ansi = IsOptionExOn(aoAnsiSort);
  std::vector<TSortKey> Keys(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    TSortKey& K = Keys[static_cast<size_t>(I)];
    K.Node = List.Item(I);
    if (!ByEvent)
      for (int32_t C : Columns) K.Values.push_back(GetNodeSortValue(K.Node, C));
  }
  auto CompareValues = [&](const Variant& A, const Variant& B) -> int32_t {
    if (Ansi && A.Type() == varString) return Sign(AnsiCompareStr(A.AsString(), B.AsString()));
    return VariantCompare(A, B);
  };
  auto Compare = [&](const TSortKey& A, const TSortKey& B) -> int32_t {
    if (ByEvent) {
      int32_t R = 0;
      OnCompare(this, A.Node, B.Node, R);
      return R != 0 ? Sign(R) : CompareNodesTie(A.Node, B.Node);
    }
    for (size_t I = 0; I < A.Values.size(); ++I) {
      if (A.Values[I] == B.Values[I]) continue;
      int32_t R = CompareValues(A.Values[I], B.Values[I]);
      if (R != 0) return Descendings[I] ? -R : R;
    }
    return CompareNodesTie(A.Node, B.Node);
  };
  // A bottom-up merge sort over positions: every step stays inside the list and the sort
  // ends after log2(n) passes whatever the comparison answers (an OnCompare handler need
  // not be consistent).
  std::vector<int32_t> Order(static_cast<size_t>(Count)), Buffer(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) Order[static_cast<size_t>(I)] = I;
  for (int32_t Width = 1; Width < Count; Width *= 2) {
    for (int32_t Lo = 0; Lo < Count; Lo += 2 * Width) {
      int32_t Mid = std::min(Lo + Width, Count), Hi = std::min(Lo + 2 * Width, Count);
      int32_t I = Lo, J = Mid, Out = Lo;
      while (I < Mid && J < Hi) {
        const TSortKey& Right = Keys[static_cast<size_t>(Order[static_cast<size_t>(J)])];
        const TSortKey& Left = Keys[static_cast<size_t>(Order[static_cast<size_t>(I)])];
        Buffer[static_cast<size_t>(Out++)] =
            Compare(Right, Left) < 0 ? Order[static_cast<size_t>(J++)] : Order[static_cast<size_t>(I++)];
      }
      while (I < Mid) Buffer[static_cast<size_t>(Out++)] = Order[static_cast<size_t>(I++)];
      while (J < Hi) Buffer[static_cast<size_t>(Out++)] = Order[static_cast<size_t>(J++)];
    }
    Order.swap(Buffer);
  }
  std::vector<TkdTreeListNode*> Sorted(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I)
    Sorted[static_cast<size_t>(I)] = Keys[static_cast<size_t>(Order[static_cast<size_t>(I)])].Node;
  List.Reorder(Sorted);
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
  // The order changes under the visible list: it is rebuilt on the next query.
  TScopeExit Forget([this] { ClearCaches(); });
  // Lists are visited parents first, with an explicit path: (list, depth, next entry).
  struct TStep {
    TkdTreeListNodeList* List;
    int32_t Depth;
    int32_t Next;
  };
  std::vector<TStep> Path{{&FRoots, 0, 0}};
  if (Level == -1 || Level == 0) SortNodeList(FRoots, Column, Descending);
  if (Level == 0) return;
  while (!Path.empty()) {
    TStep& S = Path.back();
    if (S.Next >= S.List->Count()) {
      Path.pop_back();
      continue;
    }
    TkdTreeListNode* N = S.List->Item(S.Next++);
    int32_t Depth = S.Depth + 1;
    if (!N->FChildren) continue;
    if (Level == -1 || Depth == Level) SortNodeList(*N->FChildren, Column, Descending);
    if (Level == -1 || Depth < Level) Path.push_back({N->FChildren.get(), Depth, 0});
  }
}
