// The folder-browse dialog behind SHBrowseForFolder (platform/win32_browse.h): the title,
// a tree of the shell namespace's folders (under the root item, or the desktop's items
// when there is none; a folder's children listed when it is first expanded), a status
// line when asked for, OK and Cancel. The callback hears BFFM_INITIALIZED once the window
// exists and BFFM_SELCHANGED with each new selection; the form's window answers
// BFFM_SETSTATUSTEXT, BFFM_ENABLEOK and BFFM_SETSELECTION. With BIF_RETURNONLYFSDIRS OK
// is enabled only for items with a file-system path (before the callback has its say).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/win32_browse.h"

class TLabel;
class TButton;
class TCustomTreeView;
class TTreeNode;

class TFolderDialogForm : public TForm {
  KLV_CLASS(TFolderDialogForm, TForm)
 public:
  TFolderDialogForm(TComponent* AOwner, BROWSEINFOA& Info);
  ~TFolderDialogForm() override;
  TLabel* lbTitle = nullptr;
  TCustomTreeView* tvFolders = nullptr;
  TLabel* lbStatus = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;

  // Fills the tree, tells the callback the dialog is initialised and selects the first
  // item when the callback selected none.
  void Initialize();
  // The absolute PIDL of a node (owned by the form).
  LPCITEMIDLIST PidlOf(const TTreeNode* Node) const;
  // Lists a node's child folders when not yet listed.
  void ListChildren(TTreeNode* Node);
  // Selects the item of an absolute PIDL, expanding its ancestors; false when the tree
  // does not hold it (the selection then stays).
  bool SelectPidl(LPCITEMIDLIST Pidl);
  // The chosen item (a new PIDL for the caller) with its name and image; null when
  // nothing is selected.
  LPITEMIDLIST TakeResult();

  // Tests: runs instead of the modal loop once the dialog is ready; it acts on the form
  // and sets its ModalResult.
  static std::function<void(TFolderDialogForm&)> TestDriver;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  struct TNodeItem;
  TTreeNode* AddNode(TTreeNode* Parent, LPITEMIDLIST Pidl, const std::string& Name);
  void TreeChange(TObject* Sender, TTreeNode* Node);
  void TreeExpanding(TObject* Sender, TTreeNode* Node, bool& Allow);
  BROWSEINFOA& FInfo;
  std::vector<std::unique_ptr<TNodeItem>> FItems;
};

namespace klv::classlib {
// Registers the folder dialog above as the platform's (once; a test's own stays).
void InstallFolderDialog();
}  // namespace klv::classlib
