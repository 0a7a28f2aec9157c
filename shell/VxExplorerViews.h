// The two ready-made explorer controls: a list view showing one folder's contents with
// shell columns, and a tree view of folders. Each can be linked to the other through the
// change dispatch, so the list shows the folder selected in the tree and the tree selects
// the folder the list browses into.
#pragma once

#include <memory>

#include "shell/VxExplorerTree.h"

class TVxExplorerListview;
class TVxExplorerTreeview;

// The common base of both views: an explorer tree that lists hidden items by default.
class TVxExplorerViews : public TCustomVxExplorerTree {
  KLV_CLASS(TVxExplorerViews, TCustomVxExplorerTree)
 public:
  explicit TVxExplorerViews(TComponent* AOwner);
};

// One folder's contents as a report list.
class TVxExplorerListview : public TVxExplorerViews {
  KLV_CLASS(TVxExplorerListview, TVxExplorerViews)
 public:
  explicit TVxExplorerListview(TComponent* AOwner);
  ~TVxExplorerListview() override;
  void Assign(TPersistent* Source) override;

  // The folder the list may not leave under toListviewLimitBrowseToRoot: a copy of its
  // root when its window was made.
  TNamespace* GetLimitRoot() const { return FLimitRoot.get(); }
  TVxExplorerTreeview* GetVxExplorerTreeview() const { return FVxExplorerTreeview; }
  void SetVxExplorerTreeview(TVxExplorerTreeview* Value);

  // Re-roots the list at PIDL's folder (its parent for an item that is no folder; then
  // the item is selected when asked). True when the list now has a custom root.
  bool BrowseTo(LPCITEMIDLIST PIDL, bool ExpandTarget, bool SelectTarget, bool SetFocusToTree, bool CollapseAllFirst,
                bool ExpandPath) override;
  // The browse-limit check.
  bool AcceptBrowseTarget(LPCITEMIDLIST PIDL) override;
  void ExecuteNode(PVxNode Node) override;
  void RereadFolder(PVxNode Node, bool Resort) override;
  void RebuildFromRoot() override;
  TNamespace* FollowedFolder() override { return RootNamespace(); }
  TNamespace* ReportedFolder() override { return RootNamespace(); }
  void ForgetLinkedControl(TKETChangeLink* Link) override;
  void SetDefaultOptions() override;
  void FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted,
                           int32_t& Index) override;
  bool FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) override;
  void CreateWnd() override;

 private:
  std::unique_ptr<TNamespace> FLimitRoot;
  TVxExplorerTreeview* FVxExplorerTreeview = nullptr;
  bool FRebuilding = false;
};

// A folder tree.
class TVxExplorerTreeview : public TVxExplorerViews {
  KLV_CLASS(TVxExplorerTreeview, TVxExplorerViews)
 public:
  explicit TVxExplorerTreeview(TComponent* AOwner);
  TVxExplorerListview* GetVxExplorerListview() const { return FVxExplorerListview; }
  void SetVxExplorerListview(TVxExplorerListview* Value);
  void ForgetLinkedControl(TKETChangeLink* Link) override;
  void SetDefaultOptions() override;

 private:
  TVxExplorerListview* FVxExplorerListview = nullptr;
};
