// The explorer tree's saved state: the expanded folders, selection, focus, top node and
// root of a whole tree (TKETPersistent), named views of that state (TView, TViewManager,
// TGlobalViewManager), and the storage tree keyed by item PIDLs in which the tree keeps
// check states and column layouts across rebuilds (TNodeStorage, TRootNodeStorage).
//
// Every object here streams on the versioned bases TStreamableClass/TStreamableList. The
// readers trust nothing in the stream: counts are bounded by the bytes left, each PIDL's
// size chain is checked, nesting is limited, user objects must be registered
// TStreamableClass descendants, loaded child lists are put back into item order, and a
// load either replaces the whole object or leaves it as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Set.h"
#include "classlib/Streams.h"
#include "platform/win32_shell.h"
#include "treeview/VxTrees.h"
#include "shell/VxShellUtilities.h"

class TCustomVxExplorerTree;
class TNodeStorage;
class TRootNodeStorage;

// The deepest nesting of node storages a stream may hold (one level per item ID of the
// deepest PIDL; no real path comes near it).
inline constexpr int32_t KETMaxStorageDepth = 256;

// A PIDL owned through the shell's task allocator.
struct TPIDLFree {
  void operator()(ITEMIDLIST* P) const;
};
using TOwnedPIDL = std::unique_ptr<ITEMIDLIST, TPIDLFree>;

// Where the storage binds folders from and checks stored items against: the shell's
// desktop folder, or (tests, fuzz targets) another source; nullptr restores the shell's.
using TKETDesktopFolderSource = HRESULT (*)(IShellFolder** Folder);
void SetKETDesktopFolderForTest(TKETDesktopFolderSource Source);

// PIDL stream form: u32 byte count including the two-byte terminator, then the bytes; a
// count of 0 (or, reading, 0 or less) is no PIDL. The reader raises EReadError for a
// count beyond the bytes left or an item-size chain that does not end exactly at the
// terminator.
void KETWritePIDL(TStream* S, LPCITEMIDLIST PIDL);
TOwnedPIDL KETReadPIDL(TStream* S);

enum TStorageKind : uint8_t { skCheckState, skColumnLayout, skUserObject };
using TStorageKinds = TSet<TStorageKind>;
uint8_t StorageKindsToByte(const TStorageKinds& Kinds);
TStorageKinds StorageKindsFromByte(uint8_t B);

struct TColumnStorage {
  std::vector<uint16_t> Widths;
  std::vector<uint16_t> Positions;
  std::vector<uint8_t> Visible;  // 0 or 1 per column
};

struct TStorage {
  TStorageKinds Kinds;
  uint8_t CheckState = 0;
  uint8_t CheckType = 0;
  TColumnStorage Columns;
  // Owned: it goes with the storage (clearing with FreeUserObject false keeps it).
  std::unique_ptr<TStreamableClass> UserObject;
};

// The child storages of one storage, kept in the item order of that storage's folder.
class TNodeStorageList : public TStreamableList {
  KLV_CLASS(TNodeStorageList, TStreamableList)
 public:
  TNodeStorageList() = default;
  ~TNodeStorageList() override;
  TNodeStorageList(const TNodeStorageList&) = delete;
  TNodeStorageList& operator=(const TNodeStorageList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TNodeStorage* Item(int32_t I) const { return FItems[static_cast<size_t>(I)].get(); }
  void Insert(int32_t Index, std::unique_ptr<TNodeStorage> S);
  std::unique_ptr<TNodeStorage> Take(TNodeStorage* S);
  void Clear() override;

  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;

 private:
  friend class TNodeStorage;
  // Depth of the storage that owns this list (the root's list is at depth 1).
  int32_t FDepth = 1;
  std::vector<std::unique_ptr<TNodeStorage>> FItems;
};

class TNodeStorage : public TStreamableClass {
  KLV_CLASS(TNodeStorage, TStreamableClass)
 public:
  // Takes AAbsolutePIDL over (nullptr: none).
  TNodeStorage(LPITEMIDLIST AAbsolutePIDL, TNodeStorage* AParentNode);
  ~TNodeStorage() override;

  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  virtual void Clear(bool FreeUserObject);
  // The item's folder, bound on first use and kept (nullptr when it cannot be bound).
  IShellFolder* GetShellFolder();

  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;

  TNodeStorageList* ChildNodes() const { return FChildNodes.get(); }
  TNodeStorageList* EnsureChildNodes();
  LPCITEMIDLIST AbsolutePIDL() const { return FAbsolutePIDL.get(); }
  LPCITEMIDLIST RelativePIDL() const { return FRelativePIDL; }
  TNodeStorage* ParentNode() const { return FParentNode; }
  TStorage Storage;

 protected:
  friend class TNodeStorageList;
  friend class TRootNodeStorage;
  friend class TKETPersistent;
  void SetAbsolutePIDL(TOwnedPIDL P);
  // Reads this storage's fields into a fresh object; Depth bounds the nesting.
  void LoadFields(TStream* S, int32_t Version, bool ReadVerFromStream, int32_t Depth);

  std::unique_ptr<TNodeStorageList> FChildNodes;
  LPITEMIDLIST FRelativePIDL = nullptr;
  TOwnedPIDL FAbsolutePIDL;
  TNodeStorage* FParentNode = nullptr;
  IShellFolder* FShellFolder = nullptr;  // a reference held while cached
};

class TRootNodeStorage : public TNodeStorage {
  KLV_CLASS(TRootNodeStorage, TNodeStorage)
 public:
  TRootNodeStorage();
  ~TRootNodeStorage() override;

  TNodeStorage* Locate(LPCITEMIDLIST PIDL, bool Force);
  TNodeStorage* Store(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds);
  TNodeStorage* Find(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds);
  bool TryFind(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds, TNodeStorage*& Storage);
  void Delete(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds, bool ForceDelete, bool FreeUserObject);
  TNodeStorage* FindChild(LPCITEMIDLIST ItemID, TNodeStorage* Parent, bool Force, bool Intermediate);
  void Clear(bool FreeUserObject) override;

  TNodeStorage* LookupCache() const { return FLookupCache; }

 private:
  TNodeStorage* FLookupCache = nullptr;
};

class TLeafNode : public TStreamableClass {
  KLV_CLASS(TLeafNode, TStreamableClass)
 public:
  TLeafNode() = default;
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;
  bool Expanded = false;
  TOwnedPIDL PIDL;
};

class TLeafNodeList : public TStreamableList {
  KLV_CLASS(TLeafNodeList, TStreamableList)
 public:
  TLeafNodeList() = default;
  ~TLeafNodeList() override;
  void AddLeafNode(LPCITEMIDLIST PIDL, bool Expanded);
  void Clear() override;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TLeafNode* Item(int32_t I) const { return FItems[static_cast<size_t>(I)].get(); }
  void Swap(TLeafNodeList& Other) {
    FItems.swap(Other.FItems);
    std::swap(StreamVersion, Other.StreamVersion);
  }
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;

 private:
  std::vector<std::unique_ptr<TLeafNode>> FItems;
};

class TKETPersistent : public TStreamableClass {
  KLV_CLASS(TKETPersistent, TStreamableClass)
 public:
  TKETPersistent();
  ~TKETPersistent() override;

  void Clear();
  void SaveTree(TCustomVxExplorerTree* Tree, bool SaveSelection, bool SaveFocus);
  void RestoreTree(TCustomVxExplorerTree* Tree, bool RestoreSelection, bool RestoreFocus, bool RestoreTopNode);
  void SaveNodes(TCustomVxExplorerTree* Tree, PVxNode StartNode, bool SaveSelection);
  void RestoreNodes(TCustomVxExplorerTree* Tree, bool RestoreSelection);
  void SaveLeafNodes(TCustomVxExplorerTree* Tree, PVxNode StartNode);
  void SaveSelectedNodes(TCustomVxExplorerTree* Tree);
  void RestoreLeafNodes(TCustomVxExplorerTree* Tree);
  void RestoreSelectedNodes(TCustomVxExplorerTree* Tree);
  void SetSaving(TCustomVxExplorerTree* Tree, bool On);

  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;

  TLeafNodeList LeafNodes;
  std::vector<TOwnedPIDL> SelectedPIDLs;
  TOwnedPIDL TopNodePIDL;
  std::u16string RootFolderCustomPath;
  uint8_t RootFolder = 0;
  TOwnedPIDL SelectionFolderPIDL;
  std::unique_ptr<TRootNodeStorage> RootNodeStorage;
  bool Saving = false;
  TOwnedPIDL RootFolderCustomPIDL;
  TOwnedPIDL FocusPIDL;
  TOwnedPIDL SavedTopNodePIDL;

 protected:
  // Reads the fields of the layout into this object (called on a fresh object).
  void LoadFields(TStream* S, int32_t Version, bool ReadVerFromStream);
  void TakeFields(TKETPersistent& From);
};

class TView : public TKETPersistent {
  KLV_CLASS(TView, TKETPersistent)
 public:
  explicit TView(std::u16string AName = {}) : ViewName(std::move(AName)) {}
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;
  std::u16string ViewName;
};

class TViewList : public TStreamableList {
  KLV_CLASS(TViewList, TStreamableList)
 public:
  TViewList() = default;
  ~TViewList() override;
  void Clear() override;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TView* Item(int32_t I) const { return FItems[static_cast<size_t>(I)].get(); }
  void Add(std::unique_ptr<TView> V) { FItems.push_back(std::move(V)); }
  void Swap(TViewList& Other) { FItems.swap(Other.FItems); }
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;

 private:
  std::vector<std::unique_ptr<TView>> FItems;
};

class TViewManager : public TStreamableClass {
  KLV_CLASS(TViewManager, TStreamableClass)
 public:
  TViewManager() = default;
  TView* GetView(const std::u16string& Name);
  virtual void Snapshot(const std::u16string& Name, TCustomVxExplorerTree* Tree);
  virtual void ShowView(const std::u16string& Name, TCustomVxExplorerTree* Tree);
  void Clear();
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;
  TViewList Views;
};

class TGlobalViewManager : public TViewManager {
  KLV_CLASS(TGlobalViewManager, TViewManager)
 public:
  void Snapshot(const std::u16string& Name, TCustomVxExplorerTree* Tree) override;
  void ShowView(const std::u16string& Name, TCustomVxExplorerTree* Tree) override;
  void LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) override;
  void SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) override;
};

// The process-wide store of named views (nullptr outside the explorer's lifetime).
TGlobalViewManager* GlobalViewManager();
