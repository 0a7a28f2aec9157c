// TPersistent, TComponent, TCollectionItem, TCollection and TOwnedCollection.
//
// Ownership: a component frees the components it owns when it is destroyed (the most
// recently inserted first, each removed from the owner's list before it is freed); a
// component that is destroyed first leaves its owner's list by itself. References
// between components are plain pointers kept valid by notifications: when a component
// goes away, its owner, the owner's other components and every component that asked
// for FreeNotification receive Notification(it, opRemove) and clear their references.
//
// A component that has an owner lives on the heap (the owner deletes it). Free it with
// TObject::Free / FreeAndNil (or let its owner free it): BeforeDestruction then runs
// while the object is whole and marks it csDestroying. In a derived destructor the
// derived part is already gone when ~TComponent runs, so Notification overrides of the
// dying component itself are not called from there; a class whose own destructor needs
// its owned components freed first calls DestroyComponents() at its start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classlib/Events.h"
#include "classlib/Object.h"
#include "classlib/Set.h"

class TComponent;
class TCollection;
class TCollectionItem;

// Objects that can be copied from one another (Assign) and name themselves in a path.
class TPersistent : public TObject {
  KLV_CLASS(TPersistent, TObject)
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  ~TPersistent() override = default;

  // Copies Source into this object. The base asks Source to AssignTo(this); with no way
  // to copy, raises EConvertError "Cannot assign a %s to a %s" (nullptr names "nil").
  virtual void Assign(TPersistent* Source);
  // Owner-qualified name ("Form1.Edit1", "Edit1.Columns[2]"); the class name when the
  // object has no name of its own.
  virtual std::string GetNamePath() const;
  // The object that owns this one for naming and storing (nullptr for none).
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

// The components at one end of free-notification links, in the order they were added.
// Adding, finding and removing one cost O(1) amortized however many there are (a shared
// highlighter or image list is watched by every control that uses it): a removed entry
// leaves a hole, closed once holes outnumber entries; a small set is searched directly
// and indexed only once it grows.
class TComponentLinks {
 public:
  bool Empty() const { return FCount == 0; }
  size_t Count() const { return FCount; }
  bool Contains(const TComponent* C) const { return Find(C) != kNone; }
  // Adds C after the others; false when it is there already.
  bool Add(TComponent* C);
  // Takes C out, keeping the order of the rest; false when it was not there.
  bool Remove(const TComponent* C);
  // The most recently added entry still there (nullptr when none).
  TComponent* Last() const { return FItems.empty() ? nullptr : FItems.back(); }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kIndexFrom = 16;  // searched directly up to this many slots
  size_t Find(const TComponent* C) const;
  void Reindex();

  std::vector<TComponent*> FItems;                       // nullptr marks a hole; the last slot is never one
  std::unordered_map<const TComponent*, size_t> FIndex;  // slot of each entry, when indexed
  bool FIndexed = false;
  size_t FCount = 0;
};

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem>;

class TComponent : public TPersistent, public virtual IInterface {
  KLV_CLASS(TComponent, TPersistent)
 public:
  // Inserts the new component into AOwner's list (AOwner may be nullptr).
  explicit TComponent(TComponent* AOwner);
  // Marks the component destroying, notifies the components that asked for free
  // notification, frees the owned components and leaves the owner.
  ~TComponent() override;

  // Owner and owned components.
  TComponent* GetOwner() const override { return FOwner; }
  TComponent* Owner() const { return FOwner; }
  int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  int32_t ComponentCount() const { return GetComponentCount(); }
  // Raises EListError "List index out of bounds (%d)" for a bad index.
  TComponent* GetComponent(int32_t Index) const;
  TComponent* Components(int32_t Index) const { return GetComponent(Index); }
  // The index in the owner's list (-1 without owner); setting moves it there (clamped).
  int32_t GetComponentIndex() const;
  void SetComponentIndex(int32_t Value);
  // The owned component of that name (letter case ignored), or nullptr; an empty name
  // finds nothing.
  TComponent* FindComponent(std::string_view AName) const;

  // Adds AComponent to this component's owned list (taking it from its previous owner).
  // Raises EComponentError when its name is already used among this one's components.
  void InsertComponent(TComponent* AComponent);
  // Takes AComponent out of the owned list without freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the most recently inserted first.
  void DestroyComponents();
  // Marks this component and its owned components as being destroyed.
  void Destroying();

  // AComponent will be told (AComponent->Notification(this, opRemove)) when this
  // component is freed; in turn this one is told when AComponent is freed. Asking twice
  // is asking once.
  void FreeNotification(TComponent* AComponent);
  // AComponent will no longer be told about this component's end. A request the other
  // way (AComponent->FreeNotification(this)) is kept, and a component that goes away
  // always tells everything still linked to it, so no reference is left dangling.
  void RemoveFreeNotification(TComponent* AComponent);

  // Published properties.
  const std::string& GetName() const { return FName; }
  // An empty name or an identifier (letter or "_", then letters, digits, "_"). Raises
  // EComponentError "'%s' is not a valid component name" or "A component named %s
  // already exists" and keeps the old name.
  virtual void SetName(const std::string& NewName);
  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t Value) { FTag = Value; }

  TComponentState GetComponentState() const { return FComponentState; }
  TComponentState ComponentState() const { return FComponentState; }
  TComponentStyle GetComponentStyle() const { return FComponentStyle; }
  TComponentStyle ComponentStyle() const { return FComponentStyle; }

  std::string GetNamePath() const override;
  // Where a stored description would be read: the component has been configured.
  virtual void Loaded();
  // Marks the component as being loaded (cleared by Loaded).
  void BeginLoading() { FComponentState.Include(csLoading); }

  // Marks the component destroying before its destructor runs (see TObject::Free).
  void BeforeDestruction() override;

  // The component that holds this one in a stored description when it is not the owner
  // (a bar group inside its manager); none by default.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value) {}
  // A component published as a property of its owner rather than stored on its own.
  void SetSubComponent(bool Value) {
    if (Value)
      FComponentStyle.Include(csSubComponent);
    else
      FComponentStyle.Exclude(csSubComponent);
  }

  // Updating state for a batch of changes made from outside.
  virtual void Updating() { FComponentState.Include(csUpdating); }
  virtual void Updated() { FComponentState.Exclude(csUpdating); }

  static bool IsValidIdent(std::string_view Ident);

  // A component's interfaces are not counted (its owner frees it): AddRef and Release
  // do nothing. Descendants answer their own interfaces in QueryInterface.
  int32_t QueryInterface(const TGUID& Iid, void** Obj) override;
  uint32_t AddRef() override { return UINT32_MAX; }
  uint32_t Release() override { return UINT32_MAX; }

 protected:
  // Told about components inserted into or removed from the owner (opRemove also when
  // one merely moves to another owner), and about freed components linked to this one
  // by FreeNotification. The base passes the call to every owned component.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Raises EComponentError when NewName is not a valid name or is taken among the
  // owner's components (another one than AComponent).
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  // Checks that AComponent may be inserted into this one (its name free).
  virtual void ValidateInsert(TComponent* AComponent);
  void SetComponentState(TComponentState Value) { FComponentState = Value; }
  void SetComponentStyle(TComponentStyle Value) { FComponentStyle = Value; }

  TComponentState FComponentState;
  TComponentStyle FComponentStyle{csInheritable};

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  // Renumbers FOwnerSlot of the owned components from position From on.
  void RenumberFrom(size_t From);
  void ForgetLinks(TComponent* AComponent);
  void UpdateFreeNotificationState();
  void NotifyAll(TComponent* AComponent, TOperation Operation);

  TComponent* FOwner = nullptr;
  std::string FName;
  intptr_t FTag = 0;
  std::vector<TComponent*> FComponents;
  // This component's position in its owner's FComponents (-1 without owner), so leaving
  // the owner needs no search.
  int32_t FOwnerSlot = -1;
  // Components to tell when this one is freed (they asked through FreeNotification).
  TComponentLinks FFreeNotifies;
  // Components whose FFreeNotifies hold this one.
  TComponentLinks FWatching;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  KLV_CLASS(TCollectionItem, TPersistent)
 public:
  // Adds the item to ACollection (which may be nullptr).
  explicit TCollectionItem(TCollection* ACollection);
  // Leaves the collection.
  ~TCollectionItem() override;

  TCollection* GetCollection() const { return FCollection; }
  TCollection* Collection() const { return FCollection; }
  // Moves the item from its collection into another (nullptr: out of any collection).
  virtual void SetCollection(TCollection* Value);
  int32_t GetIndex() const;
  // Moves the item to that position (clamped to the collection).
  virtual void SetIndex(int32_t Value);
  int32_t GetID() const { return FID; }
  int32_t ID() const { return FID; }
  // The name shown for the item; the class name unless a descendant says otherwise.
  virtual std::string GetDisplayName() const;
  virtual void SetDisplayName(const std::string& Value);
  std::string GetNamePath() const override;
  TPersistent* GetOwner() const override;

 protected:
  // Tells the collection: Update(this) or, with AllItems, Update(nullptr).
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
};

class TCollection : public TPersistent {
  KLV_CLASS(TCollection, TPersistent)
 public:
  // A collection of items of class AItemClass (constructed with (TCollection*)).
  explicit TCollection(TClass AItemClass);
  // Frees the items.
  ~TCollection() override;

  // A new item at the end (virtual construction through the item class). Notify
  // (cnAdded) and Update run once the item is fully constructed; an item constructed
  // directly with `new TItem(Collection)` is announced from its base constructor, before
  // its own members are set, so prefer Add.
  TCollectionItem* Add();
  // A new item at Index.
  TCollectionItem* Insert(int32_t Index);
  // Frees the item at Index; EListError for a bad index.
  void Delete(int32_t Index);
  void Clear();
  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Count() const { return GetCount(); }
  int32_t GetCapacity() const { return static_cast<int32_t>(FItems.capacity()); }
  void SetCapacity(int32_t Value);
  // EListError "List index out of bounds (%d)" for a bad index.
  TCollectionItem* GetItem(int32_t Index) const;
  // Assigns Value to the item at Index.
  void SetItem(int32_t Index, TCollectionItem* Value);
  TCollectionItem* Items(int32_t Index) const { return GetItem(Index); }
  TCollectionItem* FindItemID(int32_t ID) const;
  TClass ItemClass() const { return FItemClass; }

  // Changes between BeginUpdate and the last EndUpdate end in one Update(nullptr).
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  // Copies the items of another collection (same item class or a compatible one); when
  // an item cannot be copied the collection keeps its old items.
  void Assign(TPersistent* Source) override;
  std::string GetNamePath() const override;
  // The name of the owner's property that holds this collection (for the name path).
  const std::string& GetPropName() const { return FPropName; }
  void SetPropName(const std::string& Value) { FPropName = Value; }

 protected:
  // After a change: Update(Item) for one item, Update(nullptr) for the whole
  // collection; not called while updating.
  virtual void Update(TCollectionItem* Item) {}
  // Update(nullptr) unless updating (then one Update follows the last EndUpdate).
  void Changed();
  // Called after an item is added, before it is taken out, and before it is deleted.
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
  virtual void SetItemName(TCollectionItem* Item) {}

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, bool Announce = true);
  void AnnounceItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void MoveItem(int32_t CurIndex, int32_t NewIndex);

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int32_t FUpdateCount = 0;
  bool FAddingItem = false;                 // Add is constructing an item
  TCollectionItem* FPendingItem = nullptr;  // joined during Add, announced when built
  int32_t FNextID = 0;
  std::string FPropName;
};

// A collection that names an owner (for GetOwner and the name path).
class TOwnedCollection : public TCollection {
  KLV_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TClass AItemClass) : TCollection(AItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};
