// Tree list nodes: the node (structure, four flags, user data) and the text node that
// stores one text per value index and three image indexes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "classlib/Variant.h"
#include "treelist/kdTL_Types.h"

// An ordered list of sibling nodes (a node's children or the roots). Positions are cached
// in the nodes, so a node's index, its next sibling and the last child cost O(1) amortised:
// removing the first or the last entry keeps every cached position valid, a change in the
// middle invalidates the positions from there on until the next index query renumbers them.
// The entries sit in one array with a gap at its front, so removing the first entry (as
// freeing all children does, in order) moves nothing.
class TkdTreeListNodeList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FSlots.size() - FHead); }
  bool Empty() const { return FSlots.size() == FHead; }
  TkdTreeListNode* Item(int32_t Index) const {
    return Index >= 0 && Index < Count() ? FSlots[FHead + static_cast<size_t>(Index)] : nullptr;
  }
  TkdTreeListNode* First() const { return Empty() ? nullptr : FSlots[FHead]; }
  TkdTreeListNode* Last() const { return Empty() ? nullptr : FSlots.back(); }
  // Position of a node of this list; -1 when the node is not in it.
  int32_t IndexOf(const TkdTreeListNode* Node) const;
  void Insert(int32_t Index, TkdTreeListNode* Node);
  void Append(TkdTreeListNode* Node) { Insert(Count(), Node); }
  void Reserve(int32_t Entries) { FSlots.reserve(FHead + static_cast<size_t>(Entries)); }
  // Room for Entries more: exact for a list's first run, else grown by half at least, so
  // that runs appended one after another cost amortised constant time a node.
  void ReserveMore(int32_t Entries);
  void Remove(TkdTreeListNode* Node);
  // Replaces the order (the same nodes, another order), as a sort writes it back.
  void Reorder(const std::vector<TkdTreeListNode*>& Nodes);
  void Clear();
  std::span<TkdTreeListNode* const> Items() const { return {FSlots.data() + FHead, FSlots.size() - FHead}; }

 private:
  void Renumber() const;
  // Slot numbers run far in a list whose front keeps growing and shrinking: past this
  // they start again from 0, every cached position forgotten.
  static constexpr int32_t kBaseLimit = 1 << 30;
  void KeepBaseInRange() {
    if (FBase > -kBaseLimit && FBase < kBaseLimit) return;
    FBase = 0;
    FValidEnd = 0;
  }
  std::vector<TkdTreeListNode*> FSlots;  // entries from FHead on
  uint32_t FHead = 0;
  int32_t FBase = 0;              // slot number of entry 0
  mutable int32_t FValidEnd = 0;  // cached positions below this entry are exact
};

// The texts of a text node, one per value index. Most nodes hold one short text: the first
// value lives in the block itself (a short one needs no block of its own), the others in a
// second block that only nodes with several values have. A node that holds exactly one
// empty value keeps an empty second block, so the count (which the node stream writes)
// stays exact. A node with no values has no block at all: a tree whose texts come from
// elsewhere (millions of nodes that read them from their data) pays one pointer a node.
class TkdTreeListTexts {
 public:
  size_t size() const {
    if (!FBox) return 0;
    return FBox->More ? FBox->More->size() + 1 : FBox->First.empty() ? 0 : 1;
  }
  bool empty() const { return size() == 0; }
  const std::string& operator[](size_t Index) const {
    return Index == 0 ? (FBox ? FBox->First : NoText()) : (*FBox->More)[Index - 1];
  }
  // Sets a value; one past the end adds it (with empty values before it).
  void Set(size_t Index, const std::string& Value);
  // Grows (with empty values) or shrinks to Count values.
  void resize(size_t Count);
  void erase(size_t Index);
  void insert(size_t Index, std::string Value);
  std::vector<std::string> ToVector() const;
  // Value I becomes the old value Source[I] (empty when past the end) for I below
  // Source.size(); later values stay. Source names each old index once. Each value moves
  // once; Scratch is reused between calls.
  void Permute(const std::vector<int32_t>& Source, std::vector<std::string>& Scratch);
  bool operator==(const std::vector<std::string>& Other) const { return ToVector() == Other; }

 private:
  struct TBox {
    std::string First;
    std::unique_ptr<std::vector<std::string>> More;  // values from index 1 on
  };
  static const std::string& NoText();
  TBox& Box() {
    if (!FBox) FBox = std::make_unique<TBox>();
    return *FBox;
  }
  // Makes the count explicit before the first value may become empty.
  void NeedMore();
  std::unique_ptr<TBox> FBox;
};

class TkdTreeListNode : public TObject {
  KLV_CLASS(TkdTreeListNode, TObject)
  friend class TCustomkdTreeList;
  friend class TkdTreeListNodeList;

 public:
  // Only the tree list's node factory constructs nodes; a nil owner raises
  // EInvalidkdTreeListOperation "Invalid Owner TkdTreeListNode".
  explicit TkdTreeListNode(TCustomkdTreeList* AOwner) : TkdTreeListNode(AOwner, false) {}

  // Frees the node and its subtree with every notification (children first). Never
  // recursive, so a tree of any depth is freed.
  void Free();

  TkdTreeListNode* AddChild();
  TkdTreeListNode* InsertChild(TkdTreeListNode* BeforeNode);
  // Room for Count children in all, for a caller that adds a run of known length.
  void ReserveChildren(int32_t Count);
  void DeleteChildren();

  int32_t GetCount() const { return FChildren ? FChildren->Count() : 0; }
  int32_t Count() const { return GetCount(); }
  TkdTreeListNode* GetItem(int32_t Index) const { return FChildren ? FChildren->Item(Index) : nullptr; }
  TkdTreeListNode* Items(int32_t Index) const { return GetItem(Index); }
  int32_t IndexOf(const TkdTreeListNode* Child) const;
  int32_t GetIndex() const;
  int32_t GetLevel() const;
  bool GetIsLast() const;
  bool HasAsParent(const TkdTreeListNode* Node) const;
  bool GetIsVisible() const;
  TkdTreeListNode* GetFirstChild() const { return FChildren ? FChildren->First() : nullptr; }
  TkdTreeListNode* GetLastChild() const { return FChildren ? FChildren->Last() : nullptr; }
  TkdTreeListNode* GetNextSibling() const;
  TkdTreeListNode* GetPrevSibling() const;
  TkdTreeListNode* GetPrevSiblingOrParent() const;
  TkdTreeListNode* GetNext() const;
  TkdTreeListNode* GetPrev() const;
  TkdTreeListNode* GetNextVisible() const;
  TkdTreeListNode* GetPrevVisible() const;
  TkdTreeListNode* GetLastVisibleDescendant() const;
  int32_t GetAbsoluteIndex() const;
  void MakeVisible();

  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool GetHasChildren() const { return FHasChildren; }
  void SetHasChildren(bool Value);
  bool GetDeleting() const { return FDeleting; }
  bool GetFocused() const;
  void SetFocused(bool Value);
  bool GetSelected() const;
  void SetSelected(bool Value);

  std::string GetString(int32_t ValueIndex) const;
  void SetString(int32_t ValueIndex, const std::string& Value);
  Variant GetValue(int32_t ValueIndex) const;
  void SetValue(int32_t ValueIndex, const Variant& Value);
  int32_t GetImageIndex() const;
  int32_t GetSelectedIndex() const;
  int32_t GetStateIndex() const;
  void SetImageIndex(int32_t Value);
  void SetSelectedIndex(int32_t Value);
  void SetStateIndex(int32_t Value);

  // The user data word: as wide as a pointer, so a handler may keep an object's address.
  intptr_t GetData() const { return FData; }
  void SetData(intptr_t Value);

  // The tree list: held by every node, so that reaching it costs no walk up a deep branch.
  TCustomkdTreeList* GetOwner() const { return FOwnerList; }
  TkdTreeListNode* GetParent() const { return FParent; }
  // Creation number within the tree list: equal sort keys keep this order, in every run.
  uint32_t GetSerial() const { return FSerial; }
  // A TkdTreeListTextNode (checked without a cast on every text access).
  bool IsTextNode() const { return FIsTextNode; }

  // Row height and line count cached by the layout (0: not computed).
  int32_t FRowHeight = 0;
  int32_t FRowLineCount = 0;

 protected:
  TkdTreeListNode(TCustomkdTreeList* AOwner, bool AIsTextNode);
  // Nodes are freed through Free (or by their parent and tree list), never by delete:
  // the notifications need the whole object, its subclass fields included.
  ~TkdTreeListNode() override;

 private:
  TCustomkdTreeList* Owner() const { return GetOwner(); }
  // Ordered so that the node packs without holes: a large tree has millions of them.
  intptr_t FData = 0;
  std::unique_ptr<TkdTreeListNodeList> FChildren;
  TCustomkdTreeList* FOwnerList;
  // None for a root (or a node not placed yet). A node stays under the parent it was made for.
  TkdTreeListNode* FParent = nullptr;
  uint32_t FSerial = 0;
  mutable int32_t FSlot = 0;                  // position in the sibling list, see TkdTreeListNodeList
  mutable uint32_t FVisiblePos = UINT32_MAX;  // position in the visible list, when it is current
  bool FIsTextNode : 1 = false;
  bool FDeleting : 1 = false;
  bool FExpanded : 1 = false;
  bool FHasChildren : 1 = false;
};

class TkdTreeListTextNode : public TkdTreeListNode {
  KLV_CLASS(TkdTreeListTextNode, TkdTreeListNode)
 public:
  explicit TkdTreeListTextNode(TCustomkdTreeList* AOwner) : TkdTreeListNode(AOwner, true) {}

  int32_t FImageIndex = 0;
  int32_t FSelectedIndex = -1;
  int32_t FStateIndex = -1;
  TkdTreeListTexts FStrings;

 protected:
  ~TkdTreeListTextNode() override = default;
};

// Storage of one tree list's nodes: slots of one size cut from blocks that grow with the
// tree (up to 96 KB each), freed slots used again. A large tree costs one
// allocation per block instead of one per node, and the nodes of a fill lie side by side
// in the order they were made, as the walks and sorts that follow read them. The slots
// take the size of the first node made while the pool is empty (a tree list makes nodes of
// one class, and one of plain nodes needs no room for texts); a node of another size is
// refused. Under the address sanitizer every node is its own allocation, so a use after
// free is still caught.
class TkdTreeListNodePool {
 public:
  static constexpr size_t kAlign = std::max(alignof(TkdTreeListNode), alignof(TkdTreeListTextNode));
  // Blocks stay below the C library's threshold for mapping an allocation on its own, so a
  // tree filled again reuses the memory the last one gave back instead of faulting in
  // fresh pages.
  static constexpr size_t kMaxBlockBytes = 96 * 1024;
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool kEnabled = false;
#else
  static constexpr bool kEnabled = true;
#endif
#else
  static constexpr bool kEnabled = true;
#endif

  TkdTreeListNodePool() = default;
  TkdTreeListNodePool(const TkdTreeListNodePool&) = delete;
  TkdTreeListNodePool& operator=(const TkdTreeListNodePool&) = delete;

  // A slot for a node of Size bytes; none when the pool's slots are of another size.
  void* Allocate(size_t Size);
  size_t SlotSize() const { return FSlotSize; }
  // A slot of this pool (Owns) goes back to it.
  void Release(void* Slot);
  bool Owns(const void* P) const;
  // Gives every block back once no node lives in them (after the tree is cleared).
  void ReleaseBlocksIfEmpty();

 private:
  struct TFreeSlot {
    TFreeSlot* Next;
  };
  struct TBlock {
    std::unique_ptr<std::byte[]> Memory;
    size_t Bytes;
  };
  std::vector<TBlock> FBlocks;  // by address, for Owns
  std::byte* FCursor = nullptr;
  std::byte* FEnd = nullptr;
  TFreeSlot* FFree = nullptr;
  size_t FNextBlockSlots = 16;
  size_t FSlotSize = 0;  // 0 until the first node
  int64_t FLive = 0;
};
