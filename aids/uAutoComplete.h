// The code-template editor "Заготовки кода": the templates of the main window's template
// component listed by name, a template shown, saved (appended or rewritten in place),
// deleted one by one or all at once. Every change goes to the component's list at once, so
// the next Ctrl+J in a document sees it; "AC.dci" is reloaded when the dialog opens and
// written (through a temporary file) when it closes, when the program's folder may be.
#pragma once

#include <string>

#include "aids/CodeTemplates.h"
#include "appbase/uDialog.h"

class TEdit;
class TStrings;
class TKlvEdit;
class TkdImageListBox;
class TCustomImageList;
class TKlvCustomHighlighter;

class TfmAutoComplete : public TfmDialog {
  KLV_CLASS(TfmAutoComplete, TfmDialog)
 public:
  // List is the template component's line list; Highlighter colours the body (the main
  // window's multi-language one); Images is the main image list, whose picture
  // ItemImage marks every listed name. None of them is owned.
  TfmAutoComplete(TComponent* AOwner, TStrings* List, const std::string& DataFolder, bool Writable,
                  TKlvCustomHighlighter* Highlighter, TCustomImageList* Images);

  static constexpr int32_t ItemImage = 41;

  TkdImageListBox* lbAutoComplete = nullptr;  // the names, sorted
  TEdit* edDescription = nullptr;
  TEdit* edFrom = nullptr;   // the name (trigger word)
  TKlvEdit* seTo = nullptr;  // the body
  TButton* btNew = nullptr;
  TButton* btSave = nullptr;  // the default button
  TButton* btDel = nullptr;
  TButton* btClear = nullptr;

  void FormCreate(TObject* Sender);
  // The names again from the list in memory (Reload: "AC.dci" read over it first).
  void RefillList(bool Reload);
  void lbAutoCompleteClick(TObject* Sender);
  void btNewClick(TObject* Sender);
  void btSaveClick(TObject* Sender);
  void btDelClick(TObject* Sender);
  void btClearClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void seToKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void lbAutoCompleteKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);

 private:
  std::string SelectedName() const;
  void ClearFields();

  TStrings* FList;
  std::string FDataFolder;
  bool FWritable;
  klv::aids::TTemplateEditor FEditor;
};
