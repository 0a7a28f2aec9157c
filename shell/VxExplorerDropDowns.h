// The two drop-downs of the explorer combo box: a tree of the namespace's folders (the
// classic style lists the desktop's first two levels and the folders on the way to the
// box's folder; choosing a folder makes it the box's folder) and a flat list of the paths
// that begin with what was typed (choosing one puts it into the edit and goes there);
// with the option objects that publish their settings.
#pragma once

#include <memory>
#include <string>

#include "shell/VxDropDown.h"
#include "shell/VxExplorerCombo.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxShellAutoComplete.h"
#include "shell/VxWideStrings.h"
#include "treeview/VxTrees_StringTree.h"

class TPopupExplorerDropDown;
class TPopupAutoCompleteDropDown;

// (The class library names its own combo box styles TComboBoxStyle.)
enum TKETComboBoxStyle : uint8_t { cbsClassic, cbsKETEnhanced };

using TOnAutoCompleteUpdateList = TDelegate<void(TObject* Sender, const std::u16string& CurrentEditContents,
                                                 TWideStringList* EnumList, bool& Handled)>;

// What both drop-downs share: their tree beside the scroll bar, the bar following the
// tree and scrolling it, the tree's look following poThemeAware.
class TVxTreeDropDown : public TDropDownWnd {
  KLV_CLASS(TVxTreeDropDown, TDropDownWnd)
 public:
  explicit TVxTreeDropDown(TComponent* AOwner) : TDropDownWnd(AOwner) {}
  void SetOptions(TPopupOptions Value) override;
  // The scroll bar follows the list (after the list was filled anew).
  void SyncScrollBarNow() { SyncScrollBar(); }

 protected:
  // Takes Tree as the list: a child without scroll bars or border, rows of 17 pixels.
  void TakeTree(TBaseVxTree* Tree);
  void SyncScrollBar() override;
  int32_t RowHeight() override;
  void LayoutChildren(int32_t Width, int32_t Height) override;
  void Dispatch(TMessage& Message) override;

 private:
  TBaseVxTree* FListTree = nullptr;  // owned as a component by the drop-down
};

// Paints Tree through Paint, with the grip over its content where the grip lies over the
// list (the drop-down's list needs no scroll bar).
void PaintTreeWithGrip(TDropDownWnd* DropDown, TBaseVxTree* Tree, const std::function<void()>& Paint);

// --- The explorer drop-down ---------------------------------------------------------------

class TPopupExplorerTree : public TVxExplorerTree {
  KLV_CLASS(TPopupExplorerTree, TVxExplorerTree)
 public:
  TPopupExplorerTree(TComponent* AOwner, TPopupExplorerDropDown* ADropDown);
  TPopupExplorerDropDown* DropDown() const { return FDropDown; }

  void SetDefaultOptions() override;
  void FireOnEnumFolder(TNamespace* NS, bool& AllowAsChild) override;
  bool BrowseTo(LPCITEMIDLIST PIDL, bool ExpandTarget, bool SelectTarget, bool SetFocusToTree, bool CollapseAllFirst,
                bool ExpandPath) override;
  void FireOnExpanded(PVxNode Node) override;
  void FireOnCollapsed(PVxNode Node) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  void MouseMoved(int32_t X, int32_t Y);
  TPopupExplorerDropDown* FDropDown;
};

class TPopupExplorerDropDown : public TVxTreeDropDown {
  KLV_CLASS(TPopupExplorerDropDown, TVxTreeDropDown)
 public:
  explicit TPopupExplorerDropDown(TComponent* AOwner);
  ~TPopupExplorerDropDown() override;

  TPopupExplorerTree* Tree() const { return FTree; }
  TKETComboBoxStyle GetComboBoxStyle() const { return FComboBoxStyle; }
  void SetComboBoxStyle(TKETComboBoxStyle Value);
  // The folder to show at the next opening (a private copy; none: the desktop).
  LPCITEMIDLIST GetTargetPIDL() const { return FTargetPIDL.get(); }
  void SetTargetPIDL(LPCITEMIDLIST Value);
  bool SelectFolder = false;
  TCustomVxExplorerCombobox* ComboBox = nullptr;

  virtual TPopupExplorerTree* CreateTree();

 protected:
  void PrepareShow() override;
  void DoRollUp(bool Selected) override;
  void HandleKey(MSG& Message, bool& Handled) override;
  // The bar is repainted at once.
  void SyncScrollBar() override;

 private:
  TPopupExplorerTree* FTree = nullptr;  // owned as a component
  TKETComboBoxStyle FComboBoxStyle = cbsClassic;
  TOwnedPIDL FTargetPIDL;
};

// --- The auto-complete drop-down ------------------------------------------------------------

class TPopupAutoCompleteTree : public TVxStringTree {
  KLV_CLASS(TPopupAutoCompleteTree, TVxStringTree)
 public:
  TPopupAutoCompleteTree(TComponent* AOwner, TPopupAutoCompleteDropDown* ADropDown);
  ~TPopupAutoCompleteTree() override;
  TPopupAutoCompleteDropDown* DropDown() const { return FDropDown; }
  TVxShellAutoComplete* AutoComplete() const { return FAutoComplete.get(); }
  TWideStringList* Strings() const { return FStrings.get(); }
  // Lists the candidates for Text: the handler's own strings, else the paths collected
  // for Text's folder that begin with Text (every one when Text ends with "/").
  void UpdateList(const std::u16string& Text);
  // The path a node stands for.
  std::u16string PathOf(PVxNode Node);

  void FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType, std::u16string& Text) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  void AddNodes(const std::u16string& Text, bool All);
  TPopupAutoCompleteDropDown* FDropDown;
  std::unique_ptr<TVxShellAutoComplete> FAutoComplete;
  std::unique_ptr<TWideStringList> FStrings;
};

class TPopupAutoCompleteDropDown : public TVxTreeDropDown {
  KLV_CLASS(TPopupAutoCompleteDropDown, TVxTreeDropDown)
 public:
  explicit TPopupAutoCompleteDropDown(TComponent* AOwner);

  TPopupAutoCompleteTree* Tree() const { return FTree; }
  TCustomVxExplorerCombobox* ComboBox = nullptr;
  TOnAutoCompleteUpdateList OnAutoCompleteUpdateList;

  virtual TPopupAutoCompleteTree* CreateTree();

 protected:
  void PrepareShow() override;
  void DoRollUp(bool Selected) override;
  void HandleKey(MSG& Message, bool& Handled) override;

 private:
  TPopupAutoCompleteTree* FTree = nullptr;  // owned as a component
};

// --- The published faces ----------------------------------------------------------------------

// What both option objects publish of their drop-down and its tree.
class TPopupDropDownOptions : public TPersistent {
  KLV_CLASS(TPopupDropDownOptions, TPersistent)
 public:
  TPopupDropDownOptions(TDropDownWnd* ADropDown, TBaseVxTree* ATree) : FDropDown(ADropDown), FTree(ATree) {}
  int32_t GetAnimationSpeed() const { return FDropDown->GetAnimationSpeed(); }
  void SetAnimationSpeed(int32_t Value) { FDropDown->SetAnimationSpeed(Value); }
  int32_t GetAutoScrollTimeFast() const { return FDropDown->GetAutoScrollTimeFast(); }
  void SetAutoScrollTimeFast(int32_t Value) { FDropDown->SetAutoScrollTimeFast(Value); }
  int32_t GetAutoScrollTimeSlow() const { return FDropDown->GetAutoScrollTimeSlow(); }
  void SetAutoScrollTimeSlow(int32_t Value) { FDropDown->SetAutoScrollTimeSlow(Value); }
  TColor GetColor() const { return FTree->GetColor(); }
  void SetColor(TColor Value) { FTree->SetColor(Value); }
  uint32_t GetDefaultNodeHeight() const { return FTree->GetDefaultNodeHeight(); }
  void SetDefaultNodeHeight(uint32_t Value) { FTree->SetDefaultNodeHeight(Value); }
  int32_t GetDropDownCount() const { return FDropDown->GetDropDownCount(); }
  void SetDropDownCount(int32_t Value) { FDropDown->SetDropDownCount(Value); }
  uint32_t GetIndent() const { return FTree->GetIndent(); }
  void SetIndent(uint32_t Value) { FTree->SetIndent(Value); }
  TPopupOptions GetOptions() const { return FDropDown->GetOptions(); }
  void SetOptions(TPopupOptions Value) { FDropDown->SetOptions(Value); }
  TOnPopupRollDown GetOnRollDown() const { return FDropDown->OnRollDown; }
  void SetOnRollDown(TOnPopupRollDown Value) { FDropDown->OnRollDown = Value; }
  TOnPopupRollUp GetOnRollUp() const { return FDropDown->OnRollUp; }
  void SetOnRollUp(TOnPopupRollUp Value) { FDropDown->OnRollUp = Value; }

 private:
  TDropDownWnd* FDropDown;
  TBaseVxTree* FTree;
};

class TPopupExplorerOptions : public TPopupDropDownOptions {
  KLV_CLASS(TPopupExplorerOptions, TPopupDropDownOptions)
 public:
  explicit TPopupExplorerOptions(TPopupExplorerDropDown* ADropDown)
      : TPopupDropDownOptions(ADropDown, ADropDown->Tree()), FExplorer(ADropDown) {}
  TKETComboBoxStyle GetComboBoxStyle() const { return FExplorer->GetComboBoxStyle(); }
  void SetComboBoxStyle(TKETComboBoxStyle Value) { FExplorer->SetComboBoxStyle(Value); }
  TKETEnumFolderEvent GetOnEnumFolder() const { return FExplorer->Tree()->OnEnumFolder; }
  void SetOnEnumFolder(TKETEnumFolderEvent Value) { FExplorer->Tree()->OnEnumFolder = Value; }

 private:
  TPopupExplorerDropDown* FExplorer;
};

class TPopupAutoCompleteOptions : public TPopupDropDownOptions {
  KLV_CLASS(TPopupAutoCompleteOptions, TPopupDropDownOptions)
 public:
  explicit TPopupAutoCompleteOptions(TPopupAutoCompleteDropDown* ADropDown)
      : TPopupDropDownOptions(ADropDown, ADropDown->Tree()), FAutoComplete(ADropDown) {}
  // What the list collects, stored straight into the list's auto-complete component.
  TAutoCompleteContents GetContents() const { return FAutoComplete->Tree()->AutoComplete()->GetContents(); }
  void SetContents(TAutoCompleteContents Value) { FAutoComplete->Tree()->AutoComplete()->SetContents(Value); }
  TOnAutoCompleteUpdateList GetOnAutoCompleteUpdateList() const { return FAutoComplete->OnAutoCompleteUpdateList; }
  void SetOnAutoCompleteUpdateList(TOnAutoCompleteUpdateList Value) { FAutoComplete->OnAutoCompleteUpdateList = Value; }

 private:
  TPopupAutoCompleteDropDown* FAutoComplete;
};
