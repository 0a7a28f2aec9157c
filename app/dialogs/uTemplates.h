// The document templates dialog: the list of templates kept in the key "Templates", a name
// and a file to add one (or to replace the file of a name already listed, in any letter
// case) and the deletion of the selected one. Every change goes to the registry at once;
// closing asks nothing. Also the main window's "Новый по шаблону" submenu's filling and
// the proposal the dialog opens with.
#pragma once

#include <string>
#include <vector>

#include "appbase/uDialog.h"
#include "classlib/ImageList.h"
#include "dataeditors/dximctrl.h"

class TEdit;
class TGroupBox;
class TListBox;
class TStrings;

// What the dialog asks of the main window.
class ITemplatesHost {
 public:
  virtual ~ITemplatesHost() = default;
  // The main window's open dialog: true with the chosen file, false when cancelled.
  virtual bool ExecuteOpenDialog(std::string& FileName) = 0;
};

class TfmTemplates : public TfmDialog {
  KLV_CLASS(TfmTemplates, TfmDialog)
 public:
  // Host stays the caller's and must outlive the dialog.
  TfmTemplates(TComponent* AOwner, ITemplatesHost* Host);

  // One item per template, in the registry's order: its value the path, its image 0.
  TkdImageListBox* lbTemplates = nullptr;
  TImageList* ilTemplates = nullptr;
  TEdit* edName = nullptr;      // "Название"
  TEdit* edFile = nullptr;      // "Файл"
  TButton* btFile = nullptr;    // the file field's button: the open dialog
  TButton* btAdd = nullptr;     // "&Добавить", the default button
  TButton* btDelete = nullptr;  // "&Удалить"

  // The stored path of each listed template, by item index.
  const std::vector<std::string>& ItemPaths() const { return FPaths; }

  void FormCreate(TObject* Sender);
  // The list again from the registry.
  void RefreshList();
  void lbTemplatesClick(TObject* Sender);
  void edFileButtonClick(TObject* Sender);
  void btAddClick(TObject* Sender);
  // A name that is not blank and a file that exists; otherwise says which is wrong (an
  // information box) and puts the focus into that field.
  bool ValidateFields();
  void btDeleteClick(TObject* Sender);
  void lbTemplatesKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);

 private:
  ITemplatesHost* FHost;
  std::vector<std::string> FPaths;
};

// The fields the dialog opens with for the active document (Key empty when there is none):
// its file name (an untitled document's caption) and, when saved, its full path.
struct TTemplateProposal {
  std::string Name, File;
};
TTemplateProposal ProposeTemplate(const std::string& ActiveKey);

// The main window's command "&Шаблоны...": the dialog with the proposal for ActiveKey
// (empty without an active document), shown modally and freed.
void ShowTemplatesDialog(TComponent* Owner, ITemplatesHost& Host, const std::string& ActiveKey);

// The submenu "Новый по шаблону" opening: Items gets the template names; the result says
// whether "<нет шаблонов>" is shown (no templates).
bool FillTemplatesSubmenu(TStrings* Items);
