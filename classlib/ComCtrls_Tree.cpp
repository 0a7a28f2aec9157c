/*
 * Keeps a tree of nodes, in which each node's vector owns its children, and shows the expanded
 * part of it as rows in a custom control. The list of rows is not stored: painting, hit testing,
 * scrolling and the keys each build it again with VisibleNodes and count from FTopRow, the first
 * row shown. Nodes hold a pointer to their view and report changes to it; the view then sorts if
 * needed and repaints. Expanding, selecting and deleting also pass through the view, which raises
 * the events and keeps FSelected from pointing at a freed node.
 */
#include "classlib/ComCtrls_Tree.h"

#include <algorithm>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

KLV_CLASS_IMPL(TCustomTreeView)

// ---- TTreeNode

void TTreeNode::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  // With a text sort active this reorders the siblings, so the node's index may differ after the
  // call.
  FOwner->NodeChanged(this);
}

void TTreeNode::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  FOwner->NodeChanged(this);
}

void TTreeNode::SetSelectedIndex(int32_t Value) {
  if (FSelectedIndex == Value) return;
  FSelectedIndex = Value;
  FOwner->NodeChanged(this);
}

void TTreeNode::SetStateIndex(int32_t Value) {
  if (FStateIndex == Value) return;
  FStateIndex = Value;
  FOwner->NodeChanged(this);
}

// Searches the siblings by address, so the cost grows with their number and the result holds only
// until the next sort, insertion or deletion.
int32_t TTreeNode::GetIndex() const {
  const auto& Siblings = FOwner->GetItems()->SiblingsOf(FParent);
  for (size_t I = 0; I < Siblings.size(); ++I)
    if (Siblings[I].get() == this) return static_cast<int32_t>(I);
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& Siblings = FOwner->GetItems()->SiblingsOf(FParent);
  const int32_t Index = GetIndex();
  // The test for -1 must come first: size_t(-1) + 1 wraps to 0 and would pass the size check.
  return Index >= 0 && size_t(Index) + 1 < Siblings.size() ? Siblings[size_t(Index) + 1].get() : nullptr;
}

int32_t TTreeNode::GetLevel() const {
  int32_t Level = 0;
  for (const TTreeNode* P = FParent; P; P = P->FParent) ++Level;
  return Level;
}

// Ignores the expanded state, so a walk from the first root reaches hidden nodes too. From a last
// child without children it climbs: in A(A1(A1a), A2), A1a has no sibling, A1 has, and A2 is
// returned.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front().get();
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (TTreeNode* Sibling = N->GetNextSibling()) return Sibling;
  return nullptr;
}

// The view is asked before the flag changes, and OnExpanded or OnCollapsed fires after it, so
// those handlers see the new state. Setting the state a node already has raises no event.
void TTreeNode::SetExpanded(bool Value) {
  if (Value == FExpanded) return;
  if (Value ? !FOwner->CanExpand(this) : !FOwner->CanCollapse(this)) return;
  FExpanded = Value;
  // A selection inside a collapsed branch moves up to the branch.
  if (!Value) {
    // Climbs from the selection until it meets a direct child of this node, so a selection at any
    // depth below is found. FExpanded is already false here, and SetSelected expands only the
    // ancestors of the node it is given, so the branch stays closed.
    for (TTreeNode* N = FOwner->GetSelected(); N; N = N->FParent)
      if (N->FParent == this) {
        FOwner->SetSelected(this);
        break;
      }
  }
  if (Value ? static_cast<bool>(FOwner->OnExpanded) : static_cast<bool>(FOwner->OnCollapsed))
    (Value ? FOwner->OnExpanded : FOwner->OnCollapsed)(FOwner, this);
  FOwner->Invalidate();
}

// The children are visited even when OnExpanding refuses this node, and nodes without children are
// marked expanded as well.
void TTreeNode::Expand(bool Recurse) {
  SetExpanded(true);
  if (Recurse)
    for (auto& C : FChildren) C->Expand(true);
}

// Works from the bottom up, so a selection deep inside climbs one branch at a time, with a change
// of selection at each collapsing level.
void TTreeNode::Collapse(bool Recurse) {
  if (Recurse)
    for (auto& C : FChildren) C->Collapse(true);
  SetExpanded(false);
}

bool TTreeNode::IsVisible() const {
  for (const TTreeNode* P = FParent; P; P = P->FParent)
    if (!P->FExpanded) return false;
  return true;
}

bool TTreeNode::GetSelected() const { return FOwner->GetSelected() == this; }
bool TTreeNode::GetFocused() const { return GetSelected(); }
void TTreeNode::MakeVisible() { FOwner->MakeVisible(this); }

// ---- TTreeNodes

TTreeNodes::~TTreeNodes() = default;

// A null Parent stands for the top level, which lets roots and children share the same code for
// adding, deleting and finding siblings.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* Parent) {
  return Parent ? Parent->FChildren : FRoots;
}

// The text is written straight to the field, since SetText would notify the view and could sort
// the whole tree; only this group needs sorting. The text must be in place before Sort compares
// it. Node stays valid afterwards because sorting moves the owning pointers, not the nodes.
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& Text) {
  auto& Siblings = SiblingsOf(Parent);
  Siblings.push_back(std::make_unique<TTreeNode>(FOwner, Parent));
  TTreeNode* Node = Siblings.back().get();
  Node->FText = Text;
  FOwner->Sort(Siblings);
  FOwner->Invalidate();
  return Node;
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  // Children go first, the last one first, so that every notification sees a whole tree
  // above the node it names.
  while (!Node->FChildren.empty()) Delete(Node->FChildren.back().get());
  // The view is told while the node is still alive and in its place, so an OnDeletion handler can
  // read it and FSelected is cleared before the memory goes. The position is looked up only after
  // that, and erasing the entry frees the node.
  FOwner->Delete(Node);
  auto& Siblings = SiblingsOf(Node->FParent);
  auto It = std::find_if(Siblings.begin(), Siblings.end(), [&](auto& P) { return P.get() == Node; });
  if (It != Siblings.end()) Siblings.erase(It);
  FOwner->Invalidate();
}

void TTreeNodes::Clear() {
  while (!FRoots.empty()) Delete(FRoots.back().get());
}

// Walks the whole tree on each call; a loop that calls this and GetItem for every index grows much
// faster than one that follows GetNext.
int32_t TTreeNodes::GetCount() const {
  int32_t Count = 0;
  for (TTreeNode* N = GetFirstNode(); N; N = N->GetNext()) ++Count;
  return Count;
}

// Counts Index steps in depth-first order, hidden nodes included. Past the end N runs out and is
// null; a negative Index skips the loop, fails the final test and gives null too.
TTreeNode* TTreeNodes::GetItem(int32_t Index) const {
  TTreeNode* N = GetFirstNode();
  for (; N && Index > 0; --Index) N = N->GetNext();
  return Index == 0 ? N : nullptr;
}

// Writes the fields directly, so copying raises no expanding events and no change notices. Data is
// copied as a bare pointer, which leaves both trees referring to the same object.
void TTreeNodes::CopyChildren(TTreeNode* To, const TTreeNode* From) {
  for (const auto& Child : From->FChildren) {
    TTreeNode* Copy = AddChild(To, Child->FText);
    Copy->FImageIndex = Child->FImageIndex;
    Copy->FSelectedIndex = Child->FSelectedIndex;
    Copy->FStateIndex = Child->FStateIndex;
    Copy->Data = Child->Data;
    CopyChildren(Copy, Child.get());
    Copy->FExpanded = Child->FExpanded;
  }
}

void TTreeNodes::Assign(const TTreeNodes& Source) {
  // Without this test, assigning a tree to itself would clear the source before it is read.
  if (&Source == this) return;
  Clear();
  for (const auto& Root : Source.FRoots) {
    // Add sorts by this view's own sort type, so the copies may stand in another order than in
    // Source.
    TTreeNode* Copy = Add(Root->FText);
    Copy->FImageIndex = Root->FImageIndex;
    Copy->FSelectedIndex = Root->FSelectedIndex;
    Copy->FStateIndex = Root->FStateIndex;
    Copy->Data = Root->Data;
    CopyChildren(Copy, Root.get());
    Copy->FExpanded = Root->FExpanded;
  }
}

// ---- TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner),
      FItems(std::make_unique<TTreeNodes>(this)),
      FImageLink(std::make_unique<TChangeLink>()),
      FStateImageLink(std::make_unique<TChangeLink>()) {
  FImageLink->OnChange = MakeEvent(this, &TCustomTreeView::ImageListChanged);
  FStateImageLink->OnChange = MakeEvent(this, &TCustomTreeView::ImageListChanged);
  SetBounds(GetLeft(), GetTop(), 121, 97);
  SetTabStop(true);
}

// The links must leave the image lists before the members that own them are destroyed, or the
// lists would keep dangling pointers. The nodes are cleared here, while the view is still whole,
// because each deletion calls back into it; OnDeletion therefore still fires during destruction.
TCustomTreeView::~TCustomTreeView() {
  SetImages(nullptr);
  SetStateImages(nullptr);
  FItems->Clear();
}

// OnChanging can refuse before anything is altered. OnChange comes last, when FSelected is set and
// the node has been scrolled into view. Selecting the current node again returns at once and does
// not scroll.
void TCustomTreeView::SetSelected(TTreeNode* Node) {
  if (Node == FSelected) return;
  bool Allow = true;
  if (OnChanging) OnChanging(this, Node, Allow);
  if (!Allow) return;
  FSelected = Node;
  if (Node) MakeVisible(Node);
  Change(Node);
  Invalidate();
}

// Two ties bind the view to a list: the change link repaints when the list's content changes, and
// the free notification lets Notification drop the pointer when the list is destroyed. Both are
// undone on the old list before the pointer is replaced.
void TCustomTreeView::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageLink.get());
    FImages->FreeNotification(this);
  }
  ImagesChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
  if (Value == FStateImages) return;
  if (FStateImages) {
    FStateImages->UnRegisterChanges(FStateImageLink.get());
    FStateImages->RemoveFreeNotification(this);
  }
  FStateImages = Value;
  if (FStateImages) {
    FStateImages->RegisterChanges(FStateImageLink.get());
    FStateImages->FreeNotification(this);
  }
  ImagesChanged();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Going through the setters also removes the links. These are two separate tests because one
  // list may serve both roles.
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FStateImages) SetStateImages(nullptr);
}

void TCustomTreeView::ImageListChanged(TObject*) { ImagesChanged(); }
// A repaint is enough even when the image size changed, as RowHeight reads the sizes anew each
// time.
void TCustomTreeView::ImagesChanged() { Invalidate(); }

void TCustomTreeView::SetIndent(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FIndent) return;
  FIndent = Value;
  Invalidate();
}

void TCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  Invalidate();
}
void TCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  Invalidate();
}
void TCustomTreeView::SetShowRoot(bool Value) {
  FShowRoot = Value;
  Invalidate();
}

// Switching to stNone leaves the nodes in their present order; the order of insertion is not
// restored.
void TCustomTreeView::SetSortType(TSortType Value) {
  if (Value == FSortType) return;
  FSortType = Value;
  SortAll();
}

// A handler replaces the text comparison entirely, and a result it leaves at 0 means equal.
// Without a handler, a sort type other than the two text ones finds all nodes equal.
int32_t TCustomTreeView::Compare(TTreeNode* A, TTreeNode* B) {
  int32_t Result = 0;
  if (OnCompare) {
    OnCompare(this, A, B, 0, Result);
    return Result;
  }
  if (FSortType == TSortType::stText || FSortType == TSortType::stBoth)
    Result = AnsiCompareText(A->GetText(), B->GetText());
  return Result;
}

// The stable sort keeps equal nodes in their existing order. An OnCompare handler must order nodes
// consistently, as std::stable_sort requires. Only the owning pointers move, so FSelected and
// FParent remain valid.
void TCustomTreeView::Sort(std::vector<std::unique_ptr<TTreeNode>>& Nodes) {
  if (FSortType == TSortType::stNone) return;
  std::stable_sort(Nodes.begin(), Nodes.end(), [&](auto& A, auto& B) { return Compare(A.get(), B.get()) < 0; });
}

// Each group is sorted before the walk enters it: the roots first, then a node's children before
// GetNext steps down to them. GetNext relies on current positions, so sorting a group in the
// middle of its walk could skip or repeat nodes.
void TCustomTreeView::SortAll() {
  Sort(FItems->FRoots);
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNext()) Sort(N->FChildren);
  Invalidate();
}

void TCustomTreeView::FullExpand() {
  for (int32_t I = 0; I < FItems->GetRootCount(); ++I) FItems->GetRoot(I)->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (int32_t I = 0; I < FItems->GetRootCount(); ++I) FItems->GetRoot(I)->Collapse(true);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool Allow = true;
  if (OnExpanding) OnExpanding(this, Node, Allow);
  return Allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool Allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, Allow);
  return Allow;
}

// Called for each node before it is freed. Losing the selected node cannot be refused, so
// OnChanging is not asked, but OnChange is still told with null.
void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
  if (Node == FSelected) {
    FSelected = nullptr;
    Change(nullptr);
  }
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

// Image changes arrive here as well as text changes, and under a text sort either one sorts the
// whole tree. Code that renames nodes in a loop by index must expect them to move.
void TCustomTreeView::NodeChanged(TTreeNode* Node) {
  if (FSortType == TSortType::stText || FSortType == TSortType::stBoth) SortAll();
  (void)Node;
  Invalidate();
}

// Goes depth first like GetNext but enters only expanded nodes. When a node has no next sibling,
// the inner loop climbs to the nearest ancestor that has one. With A open over A1 and A2, the walk
// goes from A2 up to A and on to root B.
std::vector<TTreeNode*> TCustomTreeView::VisibleNodes() const {
  std::vector<TTreeNode*> Rows;
  for (TTreeNode* N = FItems->GetFirstNode(); N;) {
    Rows.push_back(N);
    if (N->GetExpanded() && N->HasChildren()) {
      N = N->GetFirstChild();
      continue;
    }
    TTreeNode* Next = nullptr;
    for (TTreeNode* U = N; U && !Next; U = U->GetParent()) Next = U->GetNextSibling();
    N = Next;
  }
  return Rows;
}

// The tallest of text and images sets one height for all rows. It is at least 1 because callers
// divide by it.
int32_t TCustomTreeView::RowHeight() {
  int32_t H = Canvas()->TextHeight("0") + 2;
  if (FImages) H = std::max(H, FImages->GetHeight());
  if (FStateImages) H = std::max(H, FStateImages->GetHeight());
  return std::max(H, 1);
}

// With the default indent of 19, a node at level 2 starts at (2 + 1) * 19 = 57, or at 38 when
// FShowRoot is off.
int32_t TCustomTreeView::NodeLeft(const TTreeNode* Node) const {
  return (Node->GetLevel() + (FShowRoot ? 1 : 0)) * FIndent;
}

// The ancestors are opened first, since a node below a collapsed one has no row. The scroll is the
// smallest that works: with 5 rows to a page and the top at 0, row 7 moves the top to 7 - 5 + 1 =
// 3, and a row above the top becomes the top.
void TCustomTreeView::MakeVisible(TTreeNode* Node) {
  if (!Node) return;
  for (TTreeNode* P = Node->GetParent(); P; P = P->GetParent())
    if (!P->GetExpanded()) P->SetExpanded(true);
  const auto Rows = VisibleNodes();
  const int32_t Row = static_cast<int32_t>(std::find(Rows.begin(), Rows.end(), Node) - Rows.begin());
  const int32_t PerPage = std::max(1, GetClientHeight() / RowHeight());
  if (Row < FTopRow)
    FTopRow = Row;
  else if (Row >= FTopRow + PerPage)
    FTopRow = Row - PerPage + 1;
  Invalidate();
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t X, int32_t Y) {
  (void)X;
  // Division rounds toward zero, so without this test a point just above the client area would
  // count as the first row.
  if (Y < 0) return nullptr;
  const auto Rows = VisibleNodes();
  const size_t Row = size_t(FTopRow + Y / RowHeight());
  return Row < Rows.size() ? Rows[Row] : nullptr;
}

// Moves Left across the row by the same widths Paint uses for X; a change to the layout has to be
// made in both.
THitTest TCustomTreeView::GetHitTestAt(int32_t X, int32_t Y) {
  TTreeNode* Node = GetNodeAt(X, Y);
  if (!Node || X < 0) return THitTest::htNowhere;
  // For a root at indent 19, Left is 19 and the button zone is 0 to 18; one level deeper the zone
  // is 19 to 37.
  int32_t Left = NodeLeft(Node);
  if (X < Left) {
    // The last indent step in front of the node holds its button.
    if (FShowButtons && Node->HasChildren() && X >= Left - FIndent) return THitTest::htOnButton;
    return THitTest::htOnIndent;
  }
  if (FStateImages && Node->GetStateIndex() >= 0) {
    if (X < Left + FStateImages->GetWidth()) return THitTest::htOnStateIcon;
    Left += FStateImages->GetWidth();
  }
  if (FImages) {
    if (X < Left + FImages->GetWidth()) return THitTest::htOnIcon;
    Left += FImages->GetWidth() + 3;
  }
  if (X < Left + Canvas()->TextWidth(Node->GetText()) + 4) return THitTest::htOnLabel;
  return THitTest::htOnRight;
}

void TCustomTreeView::Paint() {
  TCanvas* C = Canvas();
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  const auto Rows = VisibleNodes();
  const int32_t H = RowHeight();
  int32_t Y = 0;
  // Tests the top edge of each row, so a last row that fits only in part is still drawn.
  for (size_t I = size_t(std::max(0, FTopRow)); I < Rows.size() && Y < GetClientHeight(); ++I, Y += H) {
    TTreeNode* Node = Rows[I];
    int32_t X = NodeLeft(Node);
    // When FShowRoot is off, a root starts at 0 and has no indent step to hold a button.
    if (FShowButtons && Node->HasChildren() && X >= FIndent) {
      // The centre lies half an indent left of the content: X 19 and indent 19 give 19 - 9 = 10.
      // The horizontal stroke alone is the minus; a collapsed node gets the vertical one too,
      // making a plus.
      const int32_t Cx = X - FIndent / 2, Cy = Y + H / 2;
      C->GetPen()->SetColor(clGrayText);
      C->Rectangle(Cx - 4, Cy - 4, Cx + 5, Cy + 5);
      C->MoveTo(Cx - 2, Cy);
      C->LineTo(Cx + 3, Cy);
      if (!Node->GetExpanded()) {
        C->MoveTo(Cx, Cy - 2);
        C->LineTo(Cx, Cy + 3);
      }
    }
    if (FStateImages && Node->GetStateIndex() >= 0) {
      FStateImages->Draw(C, X, Y + (H - FStateImages->GetHeight()) / 2, Node->GetStateIndex());
      X += FStateImages->GetWidth();
    }
    if (FImages) {
      const int32_t Index =
          Node == FSelected && Node->GetSelectedIndex() >= 0 ? Node->GetSelectedIndex() : Node->GetImageIndex();
      // An index outside the list draws nothing, yet the width is still added below, so labels on
      // one level line up.
      if (Index >= 0 && Index < FImages->GetCount()) FImages->Draw(C, X, Y + (H - FImages->GetHeight()) / 2, Index);
      X += FImages->GetWidth() + 3;
    }
    const bool Selected = Node == FSelected;
    C->GetBrush()->SetColor(Selected ? clHighlight : GetColor());
    C->GetFont()->SetColor(Selected ? clHighlightText : clWindowText);
    // The 4 is 2 pixels of padding on each side of the text, as in GetHitTestAt.
    const int32_t W = C->TextWidth(Node->GetText()) + 4;
    C->TextRect(TRect{X, Y, X + W, Y + H}, X + 2, Y + 1, Node->GetText());
  }
}

void TCustomTreeView::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Key is passed by reference, so the switch below acts on the value the base class leaves in it.
  TCustomControl::KeyDown(Key, Shift);
  const auto Rows = VisibleNodes();
  if (Rows.empty()) return;
  const auto At = std::find(Rows.begin(), Rows.end(), FSelected);
  // Row is -1 when nothing is selected or the selection has no row; Up and Down then start at the
  // first row.
  const int32_t Row = At == Rows.end() ? -1 : static_cast<int32_t>(At - Rows.begin());
  const int32_t Last = static_cast<int32_t>(Rows.size()) - 1;
  const int32_t Page = std::max(1, GetClientHeight() / RowHeight());
  int32_t Target = Row;
  switch (Key) {
    case VK_UP: Target = Row < 0 ? 0 : std::max(0, Row - 1); break;
    case VK_DOWN: Target = Row < 0 ? 0 : std::min(Last, Row + 1); break;
    case VK_PRIOR: Target = std::max(0, Row - Page); break;
    // No selection counts as row 0 here, and Last caps the step: from row 3 with a page of 10 and
    // 8 rows, the target is 7.
    case VK_NEXT: Target = std::min(Last, std::max(0, Row) + Page); break;
    case VK_HOME: Target = 0; break;
    case VK_END: Target = Last; break;
    case VK_RIGHT:
      if (FSelected && FSelected->HasChildren()) {
        if (!FSelected->GetExpanded())
          FSelected->SetExpanded(true);
        else
          SetSelected(FSelected->GetFirstChild());
      }
      return;
    case VK_LEFT:
      if (FSelected && FSelected->GetExpanded())
        FSelected->SetExpanded(false);
      else if (FSelected && FSelected->GetParent())
        SetSelected(FSelected->GetParent());
      return;
    default: return;
  }
  if (Target >= 0 && Target <= Last) SetSelected(Rows[size_t(Target)]);
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TTreeNode* Node = GetNodeAt(X, Y);
  if (!Node) return;
  // The part is determined before the selection changes, because selecting can scroll the rows
  // under the point. A button click only toggles, while a click elsewhere on the row, even on the
  // indent, selects.
  const THitTest Hit = GetHitTestAt(X, Y);
  if (Hit == THitTest::htOnButton) {
    Node->SetExpanded(!Node->GetExpanded());
    return;
  }
  SetSelected(Node);
  if (Shift.Contains(ssDouble) && Node->HasChildren()) Node->SetExpanded(!Node->GetExpanded());
}
