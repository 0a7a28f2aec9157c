// Three small models that hang off the bar manager: the categories that sort its items
// (each item keeps the index of its category, so every change of the list renumbers the
// items), the groups that enable, disable, show or hide items and groups together, and
// the popup-menu links that open a popup menu for a control of the form on a right
// click, the context-menu key or Shift+F10, and run the menu's shortcuts while the
// control has the focus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Strings.h"
#include "lookandfeel/kcClasses.h"
#include "platform/win32_types.h"

class TWinControl;

extern const TResStringRec SkdRecursiveGroups;

// ---------------------------------------------------------------------------------------
// Categories

class TkdBarManagerCategories : public TStringList {
  KLV_CLASS(TkdBarManagerCategories, TStringList)
 public:
  explicit TkdBarManagerCategories(TkdBarManager* ABarManager);
  ~TkdBarManagerCategories() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }

  // Inserting before the end moves the items of every later category one index up.
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override;
  // Destroys the category's items and moves those of later categories one index down;
  // deleting the last category leaves "Default".
  void Delete(int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  void Move(int32_t CurIndex, int32_t NewIndex) override;
  // Empties the list without touching the items.
  void Clear() override;

  // The per-category values (ivAlways and True for a category that never had a record).
  TkdBarItemVisible GetItemsVisible(int32_t Index) const;
  TkdBarItemVisible GetLoadedItemsVisible(int32_t Index) const;
  bool GetVisible(int32_t Index) const;
  void SetItemsVisibleValue(int32_t Index, TkdBarItemVisible Value);
  void SetLoadedItemsVisible(int32_t Index, TkdBarItemVisible Value);
  void SetVisibleValue(int32_t Index, bool Value);
  bool HasRecord(int32_t Index) const;

  // The stored lists "ItemsVisibles" and "Visibles", one entry per category in list order.
  std::vector<int32_t> GetItemsVisibles() const;
  std::vector<bool> GetVisibles() const;
  // Applied to categories 0, 1, ... up to the end of the shorter list, in one update.
  void SetItemsVisibles(const std::vector<int32_t>& Values);
  void SetVisibles(const std::vector<bool>& Values);

 protected:
  void Changed() override;

 private:
  struct TRecord;
  TRecord* Record(int32_t Index) const;
  TRecord* NeedRecord(int32_t Index);
  void FreeRecord(int32_t Index);
  void RenumberItems(int32_t Category, int32_t NewCategory);

  TkdBarManager* FBarManager;
  bool FMoving = false;
};

// ---------------------------------------------------------------------------------------
// Groups

class TkdBarGroup : public TComponent {
  KLV_CLASS(TkdBarGroup, TComponent)
 public:
  // The manager is the owner form's (else the first live manager).
  explicit TkdBarGroup(TComponent* AOwner);
  ~TkdBarGroup() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void Loaded() override;
  void SetName(const std::string& NewName) override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TkdBarItemVisible GetVisible() const { return FVisible; }
  void SetVisible(TkdBarItemVisible Value);

  // Members: items and groups, not owned. Add ignores none, a member and anything else;
  // a group that is this one or holds it at any depth raises "You cannot create recursive
  // groups".
  void Add(TComponent* Member);
  void Remove(TComponent* Member);
  int32_t IndexOf(const TComponent* Member) const;
  void MoveMember(int32_t CurIndex, int32_t NewIndex);
  int32_t GetCount() const { return static_cast<int32_t>(FMembers.size()); }
  TComponent* GetMember(int32_t Index) const;
  // Whether the group holds Member, directly or through groups it holds.
  bool Contains(const TComponent* Member) const;

  // The place in the manager's group list.
  int32_t GetIndex() const;
  void SetIndex(int32_t Value);

  // The stored "Items": the members' names in order; while loading, the names read, which
  // are resolved among the form's components once loading ends.
  std::vector<std::string> GetItemNames() const;
  void SetItemNames(const std::vector<std::string>& Names);
  // The manager went before the group.
  void BarManagerDestroyed() { FBarManager = nullptr; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TkdBarManager* FBarManager = nullptr;
  bool FEnabled = true;
  TkdBarItemVisible FVisible = ivAlways;
  std::vector<TComponent*> FMembers;
  std::vector<std::string> FLoadedNames;
};

// ---------------------------------------------------------------------------------------
// Popup-menu links

class TkdBarPopupMenuLink;
using TkdBarPopupMenuLinkActionEvent =
    TDelegate<void(TkdBarPopupMenuLink* Sender, int32_t& X, int32_t& Y, bool ClickedByMouse, bool& AllowPopup)>;

class TkdBarPopupMenuLink : public TCollectionItem {
  KLV_CLASS(TkdBarPopupMenuLink, TCollectionItem)
 public:
  explicit TkdBarPopupMenuLink(TCollection* ACollection);
  ~TkdBarPopupMenuLink() override;

  TkdBarManager* GetBarManager() const;
  TWinControl* GetControl() const { return FControl; }
  // Only a control on the manager's form is taken; any other becomes none.
  void SetControl(TWinControl* Value);
  TkdBarPopupMenu* GetPopupMenu() const;
  void SetPopupMenu(TkdBarPopupMenu* Value);
  bool GetProcessChildren() const { return FProcessChildren; }
  void SetProcessChildren(bool Value) { FProcessChildren = Value; }
  TkdBarPopupMenuLinkActionEvent OnAction;

  // Control and PopupMenu by component name among the manager's form's components.
  void Assign(TPersistent* Source) override;

 private:
  friend class TkdBarPopupMenuLinks;
  // Offers the request to this link; Position is in Window's client coordinates.
  bool TryPopup(HWND Window, POINT Position, bool ByMouse);
  bool TryShortCut(TkdShortCut ShortCut);

  TWinControl* FControl = nullptr;
  TComponent* FPopupMenu = nullptr;
  bool FProcessChildren = true;
};

class TkdBarPopupMenuLinks : public TCollection {
  KLV_CLASS(TkdBarPopupMenuLinks, TCollection)
 public:
  explicit TkdBarPopupMenuLinks(TkdBarManager* ABarManager);
  ~TkdBarPopupMenuLinks() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  TPersistent* GetOwner() const override;
  TkdBarPopupMenuLink* Add();
  TkdBarPopupMenuLink* GetItem(int32_t Index) const;

  // Opens the popup menu linked to Control (or, with ProcessChildren, to an ancestor of
  // it); Point is a screen point, or (-1, -1) from the keyboard: then the menu opens at
  // Window's caret, or at its top-left corner when it has none. True when a link handled
  // the request.
  bool ShowPopup(TWinControl* Control, HWND Window, POINT Point);
  // Runs a shortcut of the menu linked to Control the same way; true when it ran.
  bool IsShortCut(TWinControl* Control, TkdShortCut ShortCut);
  // A linked control or menu goes.
  void ComponentRemoved(TComponent* AComponent);

 private:
  template <class F>
  bool ForLinksOf(TWinControl* Control, F&& Try);
  TkdBarManager* FBarManager;
};
