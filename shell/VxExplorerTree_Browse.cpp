// Finding the node of a PIDL (creating the nodes on the way when asked), browsing to an
// item, and following a linked control through the change dispatch.
#include "shell/VxExplorerTree.h"

#include <cstring>
#include <string>
#include <string_view>

#include "classlib/Scopes.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxWideStrings.h"

namespace {

// The start node of a lookup: the hidden root with a hidden root folder, else the top node.
PVxNode LookupStart(TCustomVxExplorerTree* Tree) {
  // Both callers have checked GetRootNode() by now, but the top node is null while the root has no
  // child.
  return Tree->HasFolderOption(toHideRootFolder) ? Tree->GetRootNode() : Tree->GetRootNode()->FirstChild;
}

// The byte offset just behind the first Items item IDs of P.
size_t OffsetAfterItems(LPCITEMIDLIST P, int32_t Items) {
  auto* B = reinterpret_cast<const uint8_t*>(P);
  size_t At = 0;
  // Each item ID starts with its own size, two little-endian bytes that count themselves, so
  // adding sizes hops from item to item. Items of 20 and 30 bytes give 0, 20, 50. At the closing
  // zero size the offset stops moving.
  for (int32_t I = 0; I < Items; ++I) At += static_cast<uint16_t>(B[At] | (B[At + 1] << 8));
  return At;
}

}  // namespace

// Walks down from the start node, matching one item ID of PIDL per level among the children of the
// node reached so far. Null comes back when PIDL is null, lies outside the start node's branch, or
// has a level that is neither found nor added.
PVxNode TCustomVxExplorerTree::FindOrCreateNodeByPIDL(LPCITEMIDLIST PIDL, bool SelectTarget, bool ExpandPath) {
  if (!PIDL || !GetRootNode()) return nullptr;
  PVxNode Start = LookupStart(this);
  // The namespace is read from the node on the next line, so a top node not yet initialized is
  // initialized first; the hidden root is exempt.
  if (Start && Start != GetRootNode() && !Start->Has(nsInitialized)) InitializeNode(Start);
  TNamespace* StartNS = NamespaceOf(Start);
  if (!StartNS || !StartNS->AbsolutePIDL()) return nullptr;
  if (PIDLsEqual(StartNS->AbsolutePIDL(), PIDL)) return Start;
  // The walk goes only downwards, so a target that is not below the start could never be reached.
  if (!PIDLIsParent(StartNS->AbsolutePIDL(), PIDL, false)) return nullptr;
  // Walk a private copy one item ID at a time, cut behind the current item.
  LPITEMIDLIST Walk = PIDLMgr()->CopyPIDL(PIDL);
  // Frees the copy on every way out. Nothing found keeps a pointer into it, and an added node gets
  // a copy of its own.
  TScopeExit FreeWalk([Walk] { PIDLMgr()->FreePIDL(Walk); });
  auto* B = reinterpret_cast<uint8_t*>(Walk);
  const int32_t Total = TPIDLManager::ItemCount(Walk);
  PVxNode Current = Start;
  // The items of the start's own PIDL count as matched. With a start of 1 item and a target of 3,
  // the loop runs for Level 1 and 2, cutting behind the second and then the third item.
  for (int32_t Level = TPIDLManager::ItemCount(StartNS->AbsolutePIDL()); Level < Total && Current; ++Level) {
    const size_t Cut = OffsetAfterItems(Walk, Level + 1);
    // These two bytes are the size field of the next item. Zeroed, they end the list, so Walk
    // reads as the PIDL of this level; they must be put back before the next round, which finds
    // its offset by reading the sizes again.
    uint8_t Saved[2] = {B[Cut], B[Cut + 1]};
    B[Cut] = B[Cut + 1] = 0;
    LPCITEMIDLIST Item = TPIDLManager::LastItem(Walk);
    // Opens the parents along the way, but not the node finally reached.
    if (ExpandPath) SetExpanded(Current, true);
    PVxNode Next = nullptr;
    for (PVxNode C = FirstChildOf(Current); C && !Next; C = NextSiblingOf(C)) {
      TNamespace* NS = NamespaceOf(C);
      if (NS && CompareChildPIDLs(Current, NS->RelativePIDL(), Item) == 0) Next = C;
    }
    // An item below the network folder may be missing from the children, so a node is added for
    // it; elsewhere a missing item ends the walk with null. The copy has to be taken while the cut
    // is in place, so that it ends at this level and not at the target.
    if (!Next && NetworkNeighborHoodFolder() && PIDLIsParent(NetworkNeighborHoodFolder()->AbsolutePIDL(), Walk, false))
      Next = AddCustomNode(Current, new TNamespace(PIDLMgr()->CopyPIDL(Walk), nullptr), false);
    B[Cut] = Saved[0];
    B[Cut + 1] = Saved[1];
    Current = Next;
  }
  if (SelectTarget && Current) {
    UnselectAll();
    SetSelected(Current, true);
    SetTopNode(Current);
    SetFocusedNode(Current);
  }
  return Current;
}

// The same walk as FindOrCreateNodeByPIDL, but over the raw FirstChild and NextSibling links and
// without expanding or adding nodes.
PVxNode TCustomVxExplorerTree::FindNodeByPIDL(LPCITEMIDLIST PIDL) {
  if (!PIDL || !GetRootNode()) return nullptr;
  PVxNode Start = LookupStart(this);
  TNamespace* StartNS = NamespaceOf(Start);
  if (!StartNS || !StartNS->AbsolutePIDL()) return nullptr;
  if (PIDLsEqual(StartNS->AbsolutePIDL(), PIDL)) return Start;
  if (!PIDLIsParent(StartNS->AbsolutePIDL(), PIDL, false)) return nullptr;
  if (!Start->FirstChild) return Start;
  // Only nodes that exist are visited: nothing is listed or initialized.
  LPITEMIDLIST Walk = PIDLMgr()->CopyPIDL(PIDL);
  TScopeExit FreeWalk([Walk] { PIDLMgr()->FreePIDL(Walk); });
  auto* B = reinterpret_cast<uint8_t*>(Walk);
  const int32_t Total = TPIDLManager::ItemCount(Walk);
  PVxNode Current = Start;
  for (int32_t Level = TPIDLManager::ItemCount(StartNS->AbsolutePIDL()); Level < Total && Current; ++Level) {
    const size_t Cut = OffsetAfterItems(Walk, Level + 1);
    uint8_t Saved[2] = {B[Cut], B[Cut + 1]};
    // The cut makes LastItem return the item of this level instead of the target's last one.
    B[Cut] = B[Cut + 1] = 0;
    PVxNode Next = nullptr;
    // The parent chain matched already: the child is the one whose own item ID has the
    // same bytes. A folder of many children is looked up through an index of them.
    const LPCITEMIDLIST Item = TPIDLManager::LastItem(Walk);
    // The key is a view of the item's bytes inside Walk, size field included. The cut lies behind
    // them, so it does not change them.
    const std::string_view Key(reinterpret_cast<const char*>(Item), Item->mkid.cb);
    if (Current->ChildCount > 32) {
      // The index serves one parent at a time and is rebuilt when a lookup reaches another one
      // with more than 32 children. It holds plain node pointers, which is why
      // FireOnStructureChange discards it.
      if (FLookupParent != Current) {
        FLookupIndex.clear();
        for (PVxNode C = Current->FirstChild; C; C = C->NextSibling)
          if (TNamespace* NS = NamespaceOf(C); NS && NS->RelativePIDL())
            FLookupIndex.emplace(
                std::string(reinterpret_cast<const char*>(NS->RelativePIDL()), NS->RelativePIDL()->mkid.cb), C);
        FLookupParent = Current;
      }
      auto It = FLookupIndex.find(std::string(Key));
      if (It != FLookupIndex.end()) Next = It->second;
    } else {
      for (PVxNode C = Current->FirstChild; C && !Next; C = C->NextSibling) {
        TNamespace* NS = NamespaceOf(C);
        const LPCITEMIDLIST Own = NS ? NS->RelativePIDL() : nullptr;
        // Comparing the sizes first keeps memcmp from reading past the end of a shorter item.
        if (Own && Own->mkid.cb == Key.size() && std::memcmp(Own, Key.data(), Key.size()) == 0) Next = C;
      }
    }
    B[Cut] = Saved[0];
    B[Cut + 1] = Saved[1];
    Current = Next;
  }
  return Current;
}

bool TCustomVxExplorerTree::BrowseTo(LPCITEMIDLIST PIDL, bool ExpandTarget, bool SelectTarget, bool SetFocusToTree,
                                     bool CollapseAllFirst, bool ExpandPath) {
  // A refusal comes before anything is suspended, so there is nothing to undo.
  if (!AcceptBrowseTarget(PIDL)) return false;
  FBrowsing = true;
  SuspendDispatch();
  SuspendUpdates();
  PVxNode Node = nullptr;
  bool Result = false;
  {
    // Runs at the end of the inner block, before the return. The selection changes while updates
    // and dispatch are still held back; scrolling waits until both have resumed, and FBrowsing
    // falls last.
    TScopeExit Finally([&] {
      if (SelectTarget && Node) {
        UnselectAll();
        // With the focus cleared first, the later call moves it from nothing to Node even if Node
        // had it already.
        SetFocusedNode(nullptr);
        SetSelected(Node, true);
        SetFocusedNode(Node);
      }
      ResumeUpdates();
      ResumeDispatch();
      if (Node) BringNodeIntoView(Node, false, HasMiscOption(toAutoScrollHorz));
      FBrowsing = false;
    });
    // Passes false for SelectTarget because the scope exit above does the selecting.
    if (PIDL) Node = FindOrCreateNodeByPIDL(PIDL, false, ExpandPath);
    if (Node) {
      // Has to come before SetExpanded, or it would close the target again.
      if (CollapseAllFirst) FullCollapse(nullptr);
      // With ExpandTarget false this collapses the target. The hidden root is left as it is.
      if (Node != GetRootNode()) SetExpanded(Node, ExpandTarget);
      if (SetFocusToTree && CanFocus()) SetFocus();
      Result = true;
    }
  }
  return Result;
}

void TCustomVxExplorerTree::FollowLinkedSelection(TObject*, LPCITEMIDLIST PIDL) {
  // FSyncing stops a change caused by this tree's own browsing from starting a second round.
  if (FSyncing || !PIDL || GetComponentState().Contains(csDesigning)) return;
  TScopedValue<bool> Syncing(FSyncing, true);
  TNamespace* Shown = FollowedFolder();
  // Stays true when there is no followed folder or no desktop to compare with, so the tree then
  // browses.
  bool Differ = true;
  if (Shown) {
    IShellFolder* Desktop = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&Desktop)) && Desktop) {
      // CompareIDs puts a signed 16-bit result in the low word: 0xFFFF becomes -1, and 0 means the
      // same item. A failure such as E_FAIL leaves 0x4005, which counts as different.
      Differ = static_cast<int16_t>(Desktop->CompareIDs(0, PIDL, Shown->AbsolutePIDL()) & 0xFFFF) != 0;
      Desktop->Release();
    }
  }
  if (Differ)
    BrowseTo(PIDL, HasSyncOption(toExpandTarget), HasSyncOption(toSelectTarget), false,
             HasSyncOption(toCollapseTargetFirst), true);
}

TNamespace* TCustomVxExplorerTree::FollowedFolder() { return NamespaceOf(FirstSelectedNode()); }

void TCustomVxExplorerTree::SetExplorerComboBox(TObject* Value) {
  if (Value == FExplorerComboBox) return;
  TObject* Old = FExplorerComboBox;
  FExplorerComboBox = Value;
  FollowControl(Old, Value);
}

void TCustomVxExplorerTree::FollowControl(TObject* Old, TObject* New) {
  // The old link goes before the new one is made, so the tree does not keep following a control it
  // has let go.
  if (Old) ChangeDispatch()->UnRegisterChangeLink(Old, this, 2);
  if (New)
    ChangeDispatch()->RegisterChangeLink(New, this,
                                         TKETLinkChangeEvent(this, &TCustomVxExplorerTree::FollowLinkedSelection),
                                         TKETLinkFreeEvent(this, &TCustomVxExplorerTree::ForgetLinkedControl));
}

void TCustomVxExplorerTree::ForgetLinkedControl(TKETChangeLink* Link) {
  if (!Link || Link->LinkServer != this) return;
  // The link may belong to either of two properties; the followed tree is tested first, and a
  // match leaves the combo box field alone.
  if (auto* Self = dynamic_cast<TVxExplorerTree*>(this); Self && Link->LinkClient == Self->GetVxExplorerTree()) {
    Self->ForgetVxExplorerTree();
    return;
  }
  if (Link->LinkClient == FExplorerComboBox) FExplorerComboBox = nullptr;
}

void TCustomVxExplorerTree::FireOnStructureChange(PVxNode Node, TChangeReason Reason) {
  // Nodes may be gone or new after the change, so a kept index could return a stale pointer or
  // miss a child.
  ForgetLookupIndex();
  TCustomVxStringTree::FireOnStructureChange(Node, Reason);
}

// --- Lookups by display name ------------------------------------------------------------------

namespace {

// The absolute PIDL (a new copy) of the first child of Folder whose normal display name is
// Text regardless of case, or null.
LPITEMIDLIST FindChildByDisplayName(TNamespace* Folder, const std::u16string& Text, bool NonFolders) {
  if (!Folder) return nullptr;
  const std::u16string Sought = WideLowerCaseCopy(Text);
  LPITEMIDLIST Found = nullptr;
  Folder->EnumerateChildren(
      true, NonFolders, false,
      [&](LPITEMIDLIST Child, TNamespace* Parent, void*, bool& Terminate) {
        TNamespace Item(Child, Parent);
        if (WideLowerCaseCopy(Item.NameNormal()) != Sought) return false;
        // Item lives only for this call, so the result has to be a copy of its PIDL.
        Found = PIDLMgr()->CopyPIDL(Item.AbsolutePIDL());
        Terminate = true;
        return true;
      },
      nullptr);
  return Found;
}

}  // namespace

bool TCustomVxExplorerTree::FindSpecialFolderByName(const std::u16string& Text, TNamespace*& NS) {
  // NS must come in as null or as an object this method may delete. On success it holds a new
  // namespace that the caller owns, otherwise null.
  delete NS;
  NS = nullptr;
  TNamespace* Desktop = DesktopFolder();
  if (!Desktop) return false;
  // The desktop's own name is tried first and so wins over a child with the same name.
  LPITEMIDLIST Found = WideLowerCaseCopy(Text) == WideLowerCaseCopy(Desktop->NameNormal())
                           ? PIDLMgr()->CopyPIDL(Desktop->AbsolutePIDL())
                           : FindChildByDisplayName(Desktop, Text, true);
  if (Found) NS = new TNamespace(Found, nullptr);
  return NS != nullptr;
}

bool TCustomVxExplorerTree::FindDesktopOrDriveItemByName(const std::u16string& Text, TNamespace*& NS) {
  delete NS;
  NS = nullptr;
  LPITEMIDLIST Found = FindChildByDisplayName(DesktopFolder(), Text, false);
  // The drives are searched only when the desktop has no match, so a desktop folder wins over a
  // drive of the same name.
  if (!Found) Found = FindChildByDisplayName(DrivesFolder(), Text, false);
  if (Found) NS = new TNamespace(Found, nullptr);
  return NS != nullptr;
}
