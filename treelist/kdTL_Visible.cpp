// TCustomkdTreeList: the visible order (absolute indexes), the top row and scrolling by
// rows and pixels, and the focused node and column.
#include "treelist/kdTL_Core.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Scopes.h"

// --- visible list ---
//
// The visible list holds every visible node in visible order. Each node caches its
// position; positions below FVisibleValidEnd are exact, and a query for a later node
// renumbers the tail once. Expanding or collapsing one node splices its branch in or out
// and costs the branch plus one move of the tail, not a walk of the whole tree.

bool TCustomkdTreeList::VisibleListsValid() const { return EnsureVisibleLists(); }

// Lists are built on first demand, not at each change. False means that callers must walk the
// nodes instead: during teardown, when nothing has been built yet inside an update or a freeze,
// and also when the tree has no visible rows.
bool TCustomkdTreeList::EnsureVisibleLists() const {
  if (IsDestroying() || FClearing) return false;
  if (!FListsBuilt) {
    if (IsUpdating() || FListsFrozen) return false;
    const_cast<TCustomkdTreeList*>(this)->BuildVisibleList();
    FListsBuilt = true;
  }
  return !FVisible.empty();
}

// A depth-first walk with its own stack of child lists and next indexes, so deep trees cost no
// call recursion. With roots r0, r1, r2 and r1 open over c1 and c2, the positions come out as
// r0=0, r1=1, c1=2, c2=3, r2=4.
void TCustomkdTreeList::BuildVisibleList() {
  FVisible.clear();
  std::vector<std::pair<const TkdTreeListNodeList*, int32_t>> Path{{&FRoots, 0}};
  while (!Path.empty()) {
    auto& [List, Next] = Path.back();
    if (Next >= List->Count()) {
      Path.pop_back();
      continue;
    }
    TkdTreeListNode* N = List->Item(Next++);
    N->FVisiblePos = static_cast<uint32_t>(FVisible.size());
    FVisible.push_back(N);
    // This push can move the stack's storage and leave List and Next dangling, so it has to stay
    // the last step of the round.
    if (N->FExpanded && N->FChildren) Path.push_back({N->FChildren.get(), 0});
  }
  FVisibleValidEnd = FVisible.size();
}

void TCustomkdTreeList::RenumberVisible() const {
  for (size_t I = FVisibleValidEnd; I < FVisible.size(); ++I) FVisible[I]->FVisiblePos = static_cast<uint32_t>(I);
  FVisibleValidEnd = FVisible.size();
}

// Gives -1 for a null or hidden node and whenever the lists are not built; it does not build them
// itself.
int32_t TCustomkdTreeList::FindVisiblePosition(const TkdTreeListNode* Node) const {
  if (!Node || !FListsBuilt) return -1;
  for (int Pass = 0; Pass < 2; ++Pass) {
    size_t Pos = Node->FVisiblePos;
    // The cached position counts only if the list holds this very node there. That check rejects a
    // stale number left in a node that has since moved or gone.
    if (Pos < FVisibleValidEnd && FVisible[Pos] == Node) return static_cast<int32_t>(Pos);
    // With every position exact, a miss means that the node is not visible. Otherwise the tail is
    // renumbered and the second pass decides.
    if (FVisibleValidEnd == FVisible.size()) return -1;
    RenumberVisible();
  }
  return -1;
}

// Works in two ways: with FChangingNode set it patches that one node's row in or out, without it
// the whole list is built again. UpdateVisibleListsForNode sets up the first case.
void TCustomkdTreeList::RebuildVisibleNodes() {
  if (FChangingNode) {
    if (FChangingNodeVisible && VisibleListsValid()) {
      TkdTreeListNode* N = FChangingNode;
      if (FChangingRemoval) {
        int32_t P = FindVisiblePosition(N);
        if (P >= 0) {
          FVisible.erase(FVisible.begin() + P);
          FVisibleValidEnd = std::min(FVisibleValidEnd, static_cast<size_t>(P));
          N->FVisiblePos = UINT32_MAX;
        }
      } else if (FindVisiblePosition(N) < 0) {
        // The new row goes right before the first node that follows N's branch, or at the end of
        // the list if that node is absent or has no row.
        TkdTreeListNode* F = NodeAfterSubtree(N);
        int32_t V = F ? FindVisiblePosition(F) : -1;
        size_t At = V >= 0 ? static_cast<size_t>(V) : FVisible.size();
        FVisible.insert(FVisible.begin() + static_cast<ptrdiff_t>(At), N);
        N->FVisiblePos = static_cast<uint32_t>(At);
        // The new node's own position is exact, so the valid part may reach one past it. Inserting
        // at 2 into five exact rows leaves 3 valid entries, and the rows pushed down are
        // renumbered at the next query that needs them.
        FVisibleValidEnd = std::min(FVisibleValidEnd, At) == At ? At + 1 : FVisibleValidEnd;
      }
      // The tree lines of the second-to-last child change with its last sibling.
      if (TkdTreeListNode* Parent = N->GetParent();
          Parent && !FChangingRemoval && N->GetIsLast() && Parent->GetCount() > 1)
        Parent->GetItem(Parent->GetCount() - 2)->FRowHeight = 0;
    }
  } else if (!FListsFrozen && !IsUpdating()) {
    BuildVisibleList();
  }
  if (!FListsFrozen && IsRowAutoHeight()) ClearRowHeightCache();
  // After a call during an update or a freeze the lists count as not built, so a later query
  // outside both builds them anew.
  FListsBuilt = !FListsFrozen && !IsUpdating();
}

// Adds Count children at the end of Parent and lays out their rows with a single insertion. Init
// runs on each node once it is already attached, and may give it children or open it.
void TCustomkdTreeList::AppendChildren(TkdTreeListNode* Parent, int32_t Count,
                                       const std::function<void(TkdTreeListNode*)>& Init) {
  if (!Parent || Count <= 0) return;
  // Decided before any child is added, while the lists still match the tree. Rows are spliced in
  // only if Parent is open and has a row of its own.
  const bool Splice =
      !IsUpdating() && !IsDestroying() && Parent->FExpanded && VisibleListsValid() && FindVisiblePosition(Parent) >= 0;
  size_t At = 0;
  if (Splice) {
    // The insertion point is where the node after Parent's branch stands now. With a, a1, a2, b at
    // rows 0 to 3, three children appended to a take rows 3 to 5 and b moves to 6.
    TkdTreeListNode* After = NodeAfterSubtree(Parent);
    const int32_t A = After ? FindVisiblePosition(After) : -1;
    At = A >= 0 ? static_cast<size_t>(A) : FVisible.size();
  }
  TkdTreeListNode* OldLast = Parent->GetCount() > 0 ? Parent->GetItem(Parent->GetCount() - 1) : nullptr;
  Parent->ReserveChildren(Parent->GetCount() + Count);
  std::vector<TkdTreeListNode*> Added;
  Added.reserve(static_cast<size_t>(Count));
  {
    // Counted as an update without opening one: each node's addition leaves the lists
    // alone, and the caches stay.
    ++FUpdateCount;
    // The count is restored even if Init throws; otherwise the tree would stay in an update for
    // good.
    TScopeExit Close([this] { --FUpdateCount; });
    for (int32_t I = 0; I < Count; ++I) {
      TkdTreeListNode* N = Parent->AddChild();
      Added.push_back(N);
      if (Init) Init(N);
    }
  }
  // The count is still above zero here if the caller had opened an update of its own, and then the
  // lists and the painting are left alone.
  if (IsUpdating() || IsDestroying()) return;
  if (!Splice) {
    // Out of sight, or the lists are built afresh when next asked for.
    if (Parent->FExpanded && Parent->GetIsVisible()) FListsBuilt = false;
    return;
  }
  // The tree lines of the former last child change with its new siblings.
  if (OldLast) OldLast->FRowHeight = 0;
  const bool AutoHeight = IsRowAutoHeight();
  // An added node that Init opened shows its children too.
  std::vector<TkdTreeListNode*> Rows;
  Rows.reserve(Added.size());
  for (TkdTreeListNode* N : Added) {
    if (AutoHeight) N->FRowHeight = 0;
    Rows.push_back(N);
    if (N->FExpanded && N->FChildren) AppendVisibleDescendants(N, Rows);
  }
  FVisible.insert(FVisible.begin() + static_cast<ptrdiff_t>(At), Rows.begin(), Rows.end());
  FVisibleValidEnd = std::min(FVisibleValidEnd, At);
  // Repainting starts at the former last child because its lines change too, and goes to the
  // bottom because every row below has moved. This call also refreshes the scroll bars.
  InvalidateNode(OldLast ? OldLast : Parent, true);
}

// Takes out Node's row together with the rows of its open branch. Node must still have the
// expanded state its rows were laid out with: if it reads as collapsed, only its own row goes.
void TCustomkdTreeList::RemoveVisibleBranch(TkdTreeListNode* Node) {
  int32_t P = FindVisiblePosition(Node);
  if (P < 0) return;
  size_t End = static_cast<size_t>(P) + 1;
  if (Node->FExpanded) {
    TkdTreeListNode* After = NodeAfterSubtree(Node);
    int32_t A = After ? FindVisiblePosition(After) : -1;
    End = A >= 0 ? static_cast<size_t>(A) : FVisible.size();
  }
  // UINT32_MAX lies beyond any valid end, so a removed node is never found by its old position. It
  // must be set before the erase, while the list still leads to the nodes.
  for (size_t I = static_cast<size_t>(P); I < End; ++I) FVisible[I]->FVisiblePos = UINT32_MAX;
  FVisible.erase(FVisible.begin() + P, FVisible.begin() + static_cast<ptrdiff_t>(End));
  FVisibleValidEnd = std::min(FVisibleValidEnd, static_cast<size_t>(P));
}

// Unlike RemoveVisibleBranch this keeps Node's own row and does not look at FExpanded, so it works
// whether or not the flag has been cleared. For a node at row 1 whose branch is followed by row 4,
// rows 2 and 3 go and the first 2 positions stay exact.
void TCustomkdTreeList::RemoveVisibleDescendants(TkdTreeListNode* Node) {
  int32_t P = FindVisiblePosition(Node);
  if (P < 0) return;
  TkdTreeListNode* After = NodeAfterSubtree(Node);
  int32_t A = After ? FindVisiblePosition(After) : -1;
  size_t Begin = static_cast<size_t>(P) + 1, End = A >= 0 ? static_cast<size_t>(A) : FVisible.size();
  const bool AutoHeight = IsRowAutoHeight();
  for (size_t I = Begin; I < End; ++I) {
    FVisible[I]->FVisiblePos = UINT32_MAX;
    if (AutoHeight) FVisible[I]->FRowHeight = 0;
  }
  FVisible.erase(FVisible.begin() + static_cast<ptrdiff_t>(Begin), FVisible.begin() + static_cast<ptrdiff_t>(End));
  FVisibleValidEnd = std::min(FVisibleValidEnd, Begin);
}

// Collects the rows below Node in visible order without touching FVisible, so callers can insert
// them in one go. Node's own expanded flag is not checked, and its child list must exist.
void TCustomkdTreeList::AppendVisibleDescendants(const TkdTreeListNode* Node, std::vector<TkdTreeListNode*>& Rows) {
  const bool AutoHeight = IsRowAutoHeight();
  std::vector<std::pair<const TkdTreeListNodeList*, int32_t>> Path{{Node->FChildren.get(), 0}};
  while (!Path.empty()) {
    auto& [List, Next] = Path.back();
    if (Next >= List->Count()) {
      Path.pop_back();
      continue;
    }
    TkdTreeListNode* N = List->Item(Next++);
    if (AutoHeight) N->FRowHeight = 0;
    Rows.push_back(N);
    if (N->FExpanded && N->FChildren) Path.push_back({N->FChildren.get(), 0});
  }
}

// The counterpart of RemoveVisibleDescendants. A node without a row or a child list is left as it
// is; otherwise the branch goes in straight after Node's row.
void TCustomkdTreeList::InsertVisibleDescendants(TkdTreeListNode* Node) {
  int32_t P = FindVisiblePosition(Node);
  if (P < 0 || !Node->FChildren) return;
  std::vector<TkdTreeListNode*> Branch;
  AppendVisibleDescendants(Node, Branch);
  size_t At = static_cast<size_t>(P) + 1;
  FVisible.insert(FVisible.begin() + static_cast<ptrdiff_t>(At), Branch.begin(), Branch.end());
  FVisibleValidEnd = std::min(FVisibleValidEnd, At);
}

void TCustomkdTreeList::ClearCaches() {
  if (FListsFrozen) return;
  FListsBuilt = false;
  FVisible.clear();
  FVisibleValidEnd = 0;
  ClearRowHeightCache();
}

// Zero marks a height as not cached. The walk covers all nodes, hidden ones included, and is
// skipped while the tree is being cleared or destroyed.
void TCustomkdTreeList::ClearRowHeightCache() {
  if (FClearing || IsDestroying()) return;
  ForEachNode([](TkdTreeListNode* N) { N->FRowHeight = 0; });
}

void TCustomkdTreeList::UpdateVisibleListsForNode(TkdTreeListNode* Node, bool Removal) {
  FChangingNode = Node;
  // For a removal the answer comes from FRemovedNodeWasVisible instead of from the node. A flag
  // that is already set stays set.
  FChangingNodeVisible = FChangingNodeVisible || (Removal ? FRemovedNodeWasVisible : Node->GetIsVisible());
  FChangingRemoval = Removal;
  // The reset has to happen on every way out, or the next plain call of RebuildVisibleNodes would
  // patch this old node instead of building the list.
  TScopeExit Reset([this] {
    FChangingNode = nullptr;
    FChangingNodeVisible = false;
    FChangingRemoval = false;
  });
  RebuildVisibleNodes();
}

bool TCustomkdTreeList::IsRowAutoHeight() const { return IsOptionExOn(aoRowAutoHeight) && FMaxRowLineCount != 0; }

int32_t TCustomkdTreeList::GetAbsoluteCount() const {
  if (VisibleListsValid()) return static_cast<int32_t>(FVisible.size());
  // Without lists the count costs a walk over all visible rows, so repeated calls inside an update
  // are slow on a large tree.
  int32_t Count = 0;
  for (TkdTreeListNode* N = FRoots.First(); N; N = GetNextVisible(N)) ++Count;
  return Count;
}

int32_t TCustomkdTreeList::GetAbsoluteIndex(const TkdTreeListNode* Node) const {
  if (!Node || FRoots.Empty()) return -1;
  if (VisibleListsValid()) return FindVisiblePosition(Node);
  // A hidden node would never be met by the walk, so this spares going through all the rows just
  // to return -1.
  if (!Node->GetIsVisible()) return -1;
  int32_t Index = 0;
  for (TkdTreeListNode* N = FRoots.First(); N; N = GetNextVisible(N), ++Index)
    if (N == Node) return Index;
  return -1;
}

TkdTreeListNode* TCustomkdTreeList::GetAbsoluteNode(int32_t Index) const {
  if (Index < 0) return nullptr;
  if (VisibleListsValid())
    return static_cast<size_t>(Index) < FVisible.size() ? FVisible[static_cast<size_t>(Index)] : nullptr;
  TkdTreeListNode* N = FRoots.First();
  // The walk runs out of nodes if Index is past the last row, which gives null just as the list
  // lookup does.
  for (int32_t I = 0; N && I < Index; ++I) N = GetNextVisible(N);
  return N;
}

TkdTreeListNode* TCustomkdTreeList::GetLastVisibleNode() const {
  TkdTreeListNode* Last = FRoots.Last();
  return Last ? Last->GetLastVisibleDescendant() : nullptr;
}

// Column texts are separated by tabs, with no tab after the last. The line break is part of the
// result here, while GetNodeLineText returns its line without one.
std::string TCustomkdTreeList::GetHeaderLineText() {
  std::string Line;
  for (int32_t I = 0; I < GetVisibleColumnCount(); ++I) {
    if (I > 0) Line += '\t';
    Line += GetColumnHeaderText(GetVisibleColumn(I));
  }
  return Line + "\r\n";
}

std::string TCustomkdTreeList::GetNodeLineText(TkdTreeListNode* Node) {
  if (IsGroupNode(Node)) return Node->GetString(0);
  std::string Line;
  for (int32_t I = 0; I < GetVisibleColumnCount(); ++I) {
    if (I > 0) Line += '\t';
    Line += GetCellText(Node, GetVisibleColumn(I));
  }
  return Line;
}

// --- top row and scrolling ---

int32_t TCustomkdTreeList::GetTopIndex() const { return FTopVisibleNode ? GetAbsoluteIndex(FTopVisibleNode) : -1; }

// The top row is kept as a node, not as an index, so the same row stays on top when rows above it
// are added or removed, and GetTopIndex works out its number when asked.
void TCustomkdTreeList::SetTopVisibleNode(TkdTreeListNode* Node, TObject* Sender) {
  FTopVisibleNode = Node;
  OnChangeTopVisibleNode(this);
}

// Measures from Start downwards and, if the nodes run out first, on upwards from the row before
// Start. FullRows counts the rows that fit and Rows also the one that no longer does: 20-pixel
// rows in 50 pixels give 2 full rows, 3 rows and 40 pixels.
TCustomkdTreeList::TRowCount TCustomkdTreeList::CountRowsInHeight(TkdTreeListNode* Start, int32_t Height) {
  TRowCount R{0, 0, 0};
  bool Stopped = false;
  for (TkdTreeListNode* N = Start; N; N = GetNextVisible(N)) {
    int32_t H = GetRowHeight(N);
    ++R.Rows;
    if (R.Pixels + H > Height) {
      Stopped = true;
      break;
    }
    R.Pixels += H;
    ++R.FullRows;
  }
  // Runs only if the end of the tree was reached with room left. Starting at row 8 of 10 with room
  // for five, two rows count downwards and three upwards, so a full page is still reported near
  // the end.
  for (TkdTreeListNode* N = Start ? Start->GetPrevVisible() : nullptr; N && !Stopped; N = N->GetPrevVisible()) {
    int32_t H = GetRowHeight(N);
    ++R.Rows;
    if (R.Pixels + H > Height) break;
    R.Pixels += H;
    ++R.FullRows;
  }
  // At least one row is reported, even for an empty tree or a row taller than the area, so that
  // paging always has a step.
  R.Rows = std::max(R.Rows, 1);
  R.FullRows = std::max(R.FullRows, 1);
  return R;
}

int32_t TCustomkdTreeList::CalcPageRows() {
  TRowCount R = CountRowsInHeight(FTopVisibleNode, RectHeight(GetRowsRect()));
  FPartialRows = R.Rows;
  FPageRows = R.FullRows;
  return R.Pixels;
}

// Relies on FPageRows, so CalcPageRows has to run first. With 50 rows and a page of 20 the range
// is 0 to 49, and Windows stops the thumb at 49 - 20 + 1 = 30, the last top index with a full
// page.
TCustomkdTreeList::TScrollInfo TCustomkdTreeList::GetVertScrollInfo() {
  TScrollInfo Info;
  int32_t Count = GetAbsoluteCount();
  Info.Min = 0;
  Info.Max = FPageRows >= Count ? 0 : Count - 1;
  Info.Page = FPageRows;
  Info.Pos = GetTopIndex();
  return Info;
}

void TCustomkdTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // Twice: showing one bar changes the room, and so the range, of the other.
  auto Apply = [this](int32_t Bar, int32_t Min, int32_t Max, int32_t Page, int32_t Pos) {
    SCROLLINFO Shown{};
    Shown.cbSize = sizeof(Shown);
    Shown.fMask = SIF_ALL;
    // A bar that already shows these values is not set again.
    if (GetFlatScrollInfo(Bar, Shown) && Shown.nMin == Min && Shown.nMax == Max &&
        Shown.nPage == static_cast<UINT>(std::max(Page, 0)) && Shown.nPos == Pos)
      return;
    SCROLLINFO Si{};
    Si.cbSize = sizeof(Si);
    Si.fMask = SIF_ALL;
    Si.nMin = Min;
    Si.nMax = Max;
    Si.nPage = static_cast<UINT>(std::max(Page, 0));
    Si.nPos = Pos;
    SetFlatScrollInfo(Bar, Si, true);
  };
  for (int Round = 0; Round < 2; ++Round) {
    if (HasVertScrollBar()) {
      CalcPageRows();
      TScrollInfo V = GetVertScrollInfo();
      // The top index is -1 when there is no top row; the bar then shows 0.
      Apply(SB_VERT, V.Min, V.Max, V.Page, std::max(V.Pos, 0));
    }
    if (HasHorzScrollBar()) {
      int32_t Area = GetScrollAreaWidth(), Width = GetScrollWidth();
      Apply(SB_HORZ, 0, Area >= Width ? 0 : Width - 1, Area, FLeftCoord);
    }
  }
}

void TCustomkdTreeList::ClampScrollPositions() {
  int32_t Count = GetAbsoluteCount(), Top = GetTopIndex();
  CalcPageRows();
  // When rows have gone or the area has grown, the top moves up to fill the page: with 100 rows
  // and a page of 20, top 90 becomes 80.
  if (Top >= 0 && Top + FPageRows > Count) SetTopIndex(std::max(Count - FPageRows, 0));
  int32_t Area = GetScrollAreaWidth(), Width = GetScrollWidth();
  if (Width > Area) {
    if (FLeftCoord + Area > Width) {
      FLeftCoord = Width - Area;
      Invalidate();
    }
  } else if (FLeftCoord != 0) {
    SetLeftCoord(0);
  }
}

// Two bars that are shown only because of each other go: when every visible row fits the
// rows area grown by the horizontal bar's height and the data fits its width grown by the
// vertical bar's width.
void TCustomkdTreeList::DropNeedlessScrollBars() {
  if (!HandleAllocated()) return;
  LONG Style = GetWindowLong(GetHandle(), GWL_STYLE);
  if ((Style & WS_HSCROLL) == 0 || (Style & WS_VSCROLL) == 0) return;
  TRect Rows = GetRowsRect();
  int32_t Height = RectHeight(Rows) + GetSystemMetrics(SM_CYHSCROLL);
  int32_t Width = RectWidth(Rows) + GetSystemMetrics(SM_CXVSCROLL);
  int32_t Used = 0;
  // Stops as soon as the rows exceed the height, so a large tree costs about one page of
  // measuring.
  for (TkdTreeListNode* N = GetFirstNode(); N && Used <= Height; N = GetNextVisible(N)) Used += GetRowHeight(N);
  if (Used > Height || GetScrollWidth() > Width) return;
  SetWindowLong(GetHandle(), GWL_STYLE, Style & ~(WS_HSCROLL | WS_VSCROLL));
  // Windows works out the frame and client area again only when told that the frame changed; the
  // other flags keep position, size, order and activation.
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The result has the sign ScrollWindowEx expects. Going from top 10 to 7 passes Rows = 3 and adds
// up rows 9, 8 and 7, so the contents move down; from 7 to 10 it is -3 and rows 7, 8 and 9, moving
// them up.
int32_t TCustomkdTreeList::GetScrollDistance(int32_t Rows) {
  int32_t Sum = 0;
  if (Rows < 0) {
    TkdTreeListNode* N = FTopVisibleNode;
    for (int32_t I = 0; N && I < -Rows; ++I, N = GetNextVisible(N)) Sum += GetRowHeight(N);
    return -Sum;
  }
  TkdTreeListNode* N = FTopVisibleNode ? FTopVisibleNode->GetPrevVisible() : nullptr;
  for (int32_t I = 0; N && I < Rows; ++I, N = N->GetPrevVisible()) Sum += GetRowHeight(N);
  return Sum;
}

// Finds the lowest top index that still shows row Index in full at the bottom. With 20-pixel rows
// in 100 pixels, row 30 gives 26. A row taller than the area gives its own index.
int32_t TCustomkdTreeList::GetTopIndexForLastRow(int32_t Index) {
  TkdTreeListNode* N = GetAbsoluteNode(Index);
  if (!N) return Index;
  int32_t Height = RectHeight(GetRowsRect()), Sum = GetRowHeight(N), Top = Index;
  for (TkdTreeListNode* P = N->GetPrevVisible(); P; P = P->GetPrevVisible()) {
    Sum += GetRowHeight(P);
    if (Sum > Height) break;
    --Top;
  }
  return Top;
}

void TCustomkdTreeList::SetTopIndex(int32_t Value) {
  HideEditor();
  int32_t Old = GetTopIndex();
  if (Value == Old) return;
  int32_t A = std::max(Value, 0);
  int32_t N = GetAbsoluteCount();
  if (N < 2) return;
  A = std::min(A, N - 1);
  // The full rows from A, and from the rows before A when the nodes run out first.
  TRowCount R = CountRowsInHeight(GetAbsoluteNode(A), RectHeight(GetRowsRect()));
  // Too few rows follow A to fill the page. With 100 rows and a page of 20, a request for 95
  // counts 20 full rows, 100 < 115, and the top becomes 80.
  if (N < A + R.FullRows) {
    CalcPageRows();
    A = std::max(N - FPageRows, 0);
  }
  if (A == Old) return;
  // The distance and the old focus rectangle depend on the current top node, so both must be taken
  // before it changes.
  int32_t D = Old >= 0 ? GetScrollDistance(Old - A) : 0;
  TRect OldFocus = FFocusedNode ? GetNodeRect(FFocusedNode, false) : TRect{0, 0, 0, 0};
  SetTopVisibleNode(GetAbsoluteNode(A));
  UpdateScrollBars();
  if (IsUpdating()) return;
  if (!HandleAllocated()) return;
  // After a jump of more than a page no row on screen can be reused, so the whole window is
  // repainted instead of scrolled.
  if (std::abs(Old - A) > FPageRows) {
    Invalidate();
    return;
  }
  TRect Rows = GetRowsRect();
  ScrollWindowEx(GetHandle(), 0, D, &Rows, &Rows, nullptr, nullptr, SW_INVALIDATE);
  if (FFocusedNode) {
    // Both places of the focused row are repainted, the one it left and the one it now has.
    InvalidateRect(GetHandle(), &OldFocus, FALSE);
    TRect NewFocus = GetNodeRect(FFocusedNode, false);
    InvalidateRect(GetHandle(), &NewFocus, FALSE);
  }
  if (GetPaintStyle() == TkdTreeListPaintStyle::psStandard && GetTreeLineStyle() == tlDot) {
    TRect Strip{Rows.left, Rows.top, Rows.left + GetBand0Width() - (HasFixedBand() ? FLeftCoord : 0), Rows.bottom};
    InvalidateRect(GetHandle(), &Strip, FALSE);
  }
}

void TCustomkdTreeList::SetLeftCoord(int32_t Value) {
  HideEditor();
  if (Value == FLeftCoord) return;
  int32_t Area = GetScrollAreaWidth(), Width = GetScrollWidth();
  Value = std::max(Value, 0);
  // The furthest position puts the right edge of the data at the edge of the area; data narrower
  // than the area gives 0.
  if (Value + Area > Width) Value = std::max(Width - Area, 0);
  if (Value == FLeftCoord) return;
  int32_t Old = FLeftCoord;
  FLeftCoord = Value;
  UpdateScrollBars();
  if (IsUpdating()) return;
  if (HandleAllocated()) {
    // Only the rows area is scrolled below, as one piece. A footer lies outside it and a fixed
    // band must not move with it, so these cases repaint everything, as does a jump wider than the
    // area.
    if (GetShowFooter() || std::abs(Old - Value) > Area || HasFixedBand()) {
      Invalidate();
    } else {
      TRect Rows = GetRowsRect();
      ScrollWindowEx(GetHandle(), Old - Value, 0, &Rows, &Rows, nullptr, nullptr, SW_INVALIDATE);
    }
  }
  DoChangeLeftCoord();
}

// Targets may lie outside the rows, since SetTopIndex brings them back: SB_BOTTOM asks for Count
// and lands on the last full page. TrackPos is a full 32-bit position, so dragging to 99999 of
// 100000 rows with a page of 20 gives 99980.
void TCustomkdTreeList::WMVScroll(int32_t Code, int32_t TrackPos) {
  int32_t Top = GetTopIndex(), Count = GetAbsoluteCount();
  switch (Code) {
    case SB_LINEUP: SetTopIndex(Top - 1); break;
    case SB_LINEDOWN: SetTopIndex(Top + 1); break;
    case SB_PAGEUP: SetTopIndex(Top - FPageRows); break;
    case SB_PAGEDOWN: SetTopIndex(Top + FPageRows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTopIndex(TrackPos <= 0 ? 0 : TrackPos >= Count ? Count : TrackPos); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(Count); break;
    default: break;
  }
}

void TCustomkdTreeList::WMHScroll(int32_t Code, int32_t TrackPos) {
  if (GetVisibleColumnCount() < 1) return;
  int32_t Area = GetScrollAreaWidth(), Width = GetScrollWidth();
  switch (Code) {
    case SB_LINELEFT: SetLeftCoord(FLeftCoord - GetCharWidth()); break;
    case SB_LINERIGHT: SetLeftCoord(FLeftCoord + GetCharWidth()); break;
    case SB_PAGELEFT: SetLeftCoord(FLeftCoord - Area); break;
    case SB_PAGERIGHT: SetLeftCoord(FLeftCoord + Area); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      int32_t T = TrackPos;
      // Dragging moves in steps of 4 pixels, except near the end, where a step could miss the last
      // position. With an area of 200 and a width of 600, 10 gives 11 / 4 * 4 = 8, while 399 gives
      // exactly 400.
      int32_t V = T <= 0 ? 0 : T >= Width ? Width : T + 1 + Area >= Width ? T + 1 : (T + 1) / 4 * 4;
      SetLeftCoord(V);
      break;
    }
    case SB_LEFT: SetLeftCoord(0); break;
    case SB_RIGHT: SetLeftCoord(Width); break;
    default: break;
  }
}

// Null is accepted, so callers can pass a previous node that may not exist. ToBottom is for
// changes that shift the rows below Node.
void TCustomkdTreeList::InvalidateNode(TkdTreeListNode* Node, bool ToBottom) {
  if (!Node || Node->FDeleting || IsUpdating() || IsDestroying() || !Node->GetIsVisible()) return;
  if (ToBottom) {
    // This comes before the handle check, so the top row is clamped even without a window, and
    // before the rectangle is taken, because clamping can move the row.
    UpdateScrollBars();
    ClampScrollPositions();
  }
  if (!HandleAllocated()) return;
  TRect R = GetNodeRect(Node, false);
  if (ToBottom) R.bottom = GetRowsRect().bottom;
  InvalidateRect(GetHandle(), &R, FALSE);
}

// --- focus ---

void TCustomkdTreeList::SetFocusedNode(TkdTreeListNode* Node) {
  SetFocusedNodeAndColumn(Node, GetFocusedColumn(), true);
}

int32_t TCustomkdTreeList::GetFocusedColumn() const {
  if (IsOptionOn(aoRowSelect)) return 0;
  int32_t Count = const_cast<TCustomkdTreeList*>(this)->GetVisibleColumnCount();
  // A stored column that is out of range reads as 0 but is not overwritten, so it counts again
  // once enough columns are visible.
  return FFocusedColumnField >= 0 && FFocusedColumnField < Count ? FFocusedColumnField : 0;
}

// Changes the focus first and reports it last, by comparing with the node and column noted at the
// start. A null node is ignored, so this cannot clear the focus.
void TCustomkdTreeList::SetFocusedNodeAndColumn(TkdTreeListNode* Node, int32_t Column, bool MakeVisibleFlag) {
  if (!Node) return;
  HideEditor();
  TkdTreeListNode* OldNode = FFocusedNode;
  int32_t OldColumn = GetFocusedColumn();
  // Inside an update only the fields change here, without repainting, but the events at the end
  // still fire at once.
  if (IsUpdating()) {
    FFocusedNode = Node;
    FFocusedColumnField = Column;
  } else if (Node == FFocusedNode && (IsOptionOn(aoRowSelect) || Column == OldColumn)) {
    // nothing to repaint
  } else if (Node == FFocusedNode) {
    MakeColumnVisible(Column);
    InvalidateNode(Node, false);
    FFocusedColumnField = Column;
    InvalidateNode(Node, false);
  } else {
    if (!IsOptionOn(aoRowSelect)) {
      FFocusedColumnField = Column;
      MakeColumnVisible(Column);
    }
    InvalidateNode(OldNode, false);
    FFocusedNode = Node;
    InvalidateNode(Node, false);
  }
  // Done even if the focus did not change, so focusing the same node again brings it back into
  // view. A hidden node gets its parents expanded here, before the node change is reported.
  if (FFocusedNode && MakeVisibleFlag) MakeNodeVisible(FFocusedNode);
  int32_t NewColumn = GetFocusedColumn();
  if (FFocusedNode != OldNode || NewColumn != OldColumn) EndIncrementalSearch();
  if (FFocusedNode != OldNode) DoChangeNode(OldNode, FFocusedNode);
  if (NewColumn != OldColumn) DoChangeColumn(FFocusedNode, NewColumn);
}

void TCustomkdTreeList::SetFocusedAbsoluteIndex(int32_t Index) {
  if (FRoots.Empty()) return;
  int32_t Current = GetFocusedAbsoluteIndex();
  if (Index == Current) return;
  Index = std::clamp(Index, 0, std::max(GetAbsoluteCount() - 1, 0));
  // Compared again after clamping: with three rows and the last one focused, 99 becomes 2 and
  // nothing happens.
  if (Index == Current) return;
  SetFocusedNodeAndColumn(GetAbsoluteNode(Index), GetFocusedColumn(), true);
}

// Without a focused node this gives 0, not -1; -1 means that the focused node is hidden.
int32_t TCustomkdTreeList::GetFocusedAbsoluteIndex() const { return FFocusedNode ? GetAbsoluteIndex(FFocusedNode) : 0; }

void TCustomkdTreeList::SetFocusedColumn(int32_t Value) {
  // A column out of range is ignored, not clamped, which makes FocusNextColumn stop at the first
  // and last columns instead of wrapping round.
  if (Value == FFocusedColumnField || Value < 0 || Value >= GetVisibleColumnCount() || !FFocusedNode) return;
  SetFocusedNodeAndColumn(FFocusedNode, Value, true);
}

void TCustomkdTreeList::FocusNextColumn(bool Backwards) {
  HideEditorAndFocus();
  SetFocusedColumn(GetFocusedColumn() + (Backwards ? -1 : 1));
}

bool TCustomkdTreeList::FocusCollapsingNode(TkdTreeListNode* Node) {
  // Passing false leaves out MakeNodeVisible, so the rows are not scrolled to the newly focused
  // node.
  SetFocusedNodeAndColumn(Node, GetFocusedColumn(), false);
  return true;
}
