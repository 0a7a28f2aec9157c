// A small tree view: nodes with a text, images and children, shown one row per visible
// node with indentation, expand buttons, keyboard and mouse selection. It serves the bars'
// tree-view combo; the editor's own tree list lives in treeview/ and is far larger.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Events.h"

class TCustomTreeView;
class TCustomImageList;
class TChangeLink;

class TTreeNode {
 public:
  TTreeNode(TCustomTreeView* Owner, TTreeNode* Parent) : FOwner(Owner), FParent(Parent) {}
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  int32_t GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t Value);
  int32_t GetStateIndex() const { return FStateIndex; }
  void SetStateIndex(int32_t Value);
  void* Data = nullptr;

  TTreeNode* GetParent() const { return FParent; }
  int32_t GetCount() const { return static_cast<int32_t>(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  TTreeNode* GetItem(int32_t Index) const { return FChildren.at(size_t(Index)).get(); }
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  TTreeNode* GetNextSibling() const;
  int32_t GetIndex() const;
  int32_t GetLevel() const;
  // The next node depth first: the first child, else the next sibling of the node or of
  // its nearest ancestor that has one.
  TTreeNode* GetNext() const;
  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool IsVisible() const;
  bool GetSelected() const;
  bool GetFocused() const;
  void MakeVisible();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TCustomTreeView* FOwner;
  TTreeNode* FParent;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
  std::string FText;
  int32_t FImageIndex = -1;
  int32_t FSelectedIndex = -1;
  int32_t FStateIndex = -1;
  bool FExpanded = false;
};

// The nodes of one tree view.
class TTreeNodes {
 public:
  explicit TTreeNodes(TCustomTreeView* Owner) : FOwner(Owner) {}
  ~TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  // A new last top-level node, or last child of Parent.
  TTreeNode* Add(const std::string& Text) { return AddChild(nullptr, Text); }
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& Text);
  // Frees the node and its children; the tree hears of each before it goes.
  void Delete(TTreeNode* Node);
  void Clear();
  // All nodes, depth first.
  int32_t GetCount() const;
  TTreeNode* GetItem(int32_t Index) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }
  int32_t GetRootCount() const { return static_cast<int32_t>(FRoots.size()); }
  TTreeNode* GetRoot(int32_t Index) const { return FRoots.at(size_t(Index)).get(); }
  // Replaces the nodes by copies of Source's (texts, images, data, expanded state).
  void Assign(const TTreeNodes& Source);

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* Parent);
  void CopyChildren(TTreeNode* To, const TTreeNode* From);
  TCustomTreeView* FOwner;
  std::vector<std::unique_ptr<TTreeNode>> FRoots;
};

enum class TSortType { stNone, stData, stText, stBoth };

// Where a point lies on a row.
enum class THitTest { htNowhere, htOnButton, htOnIndent, htOnStateIcon, htOnIcon, htOnLabel, htOnRight };

using TTVChangedEvent = TDelegate<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = TDelegate<void(TObject* Sender, TTreeNode* Node, bool& Allow)>;
using TTVExpandingEvent = TDelegate<void(TObject* Sender, TTreeNode* Node, bool& Allow)>;
using TTVExpandedEvent = TDelegate<void(TObject* Sender, TTreeNode* Node)>;
using TTVCompareEvent =
    TDelegate<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int32_t Data, int32_t& Compare)>;

class TCustomTreeView : public TCustomControl {
  KLV_CLASS(TCustomTreeView, TCustomControl)
 public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* GetItems() const { return FItems.get(); }
  TTreeNode* GetSelected() const { return FSelected; }
  // Selects Node (none clears), asking OnChanging first; OnChange follows a change.
  void SetSelected(TTreeNode* Node);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetStateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  int32_t GetIndent() const { return FIndent; }
  void SetIndent(int32_t Value);
  bool GetShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool GetShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool GetShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  TSortType GetSortType() const { return FSortType; }
  void SetSortType(TSortType Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  void FullExpand();
  void FullCollapse();

  int32_t RowHeight();
  int32_t GetTopRow() const { return FTopRow; }
  // The visible rows, top to bottom, as the expanded state gives them.
  std::vector<TTreeNode*> VisibleNodes() const;
  // The node at a client point (none), and which part of its row is there.
  TTreeNode* GetNodeAt(int32_t X, int32_t Y);
  THitTest GetHitTestAt(int32_t X, int32_t Y);
  // Scrolls so that the node's row is in the client area (expanding its ancestors).
  void MakeVisible(TTreeNode* Node);

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVChangedEvent OnDeletion;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVCompareEvent OnCompare;
  TTVChangedEvent OnGetImageIndex;
  TTVChangedEvent OnGetSelectedIndex;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The selection changed (OnChange).
  virtual void Change(TTreeNode* Node);
  // A node is going (after its children).
  virtual void Delete(TTreeNode* Node);
  // The text or an image of a node changed.
  virtual void NodeChanged(TTreeNode* Node);
  // The image lists were replaced or changed.
  virtual void ImagesChanged();
  virtual bool CanExpand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  void Sort(std::vector<std::unique_ptr<TTreeNode>>& Nodes);
  void SortAll();
  int32_t Compare(TTreeNode* A, TTreeNode* B);
  void ImageListChanged(TObject* Sender);
  // Where a node's row draws its parts (client coordinates).
  int32_t NodeLeft(const TTreeNode* Node) const;

 private:
  std::unique_ptr<TTreeNodes> FItems;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  std::unique_ptr<TChangeLink> FImageLink;
  std::unique_ptr<TChangeLink> FStateImageLink;
  int32_t FIndent = 19;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FShowRoot = true;
  bool FReadOnly = false;
  TSortType FSortType = TSortType::stNone;
  int32_t FTopRow = 0;
};
