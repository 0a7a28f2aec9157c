// Choosing a working set to load, or deleting one.
#pragma once

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TkdPickEdit;
class TfmKLVMain;

class TfmWGLoad : public TfmDialog {
  KLV_CLASS(TfmWGLoad, TfmDialog)
 public:
  TfmWGLoad(TComponent* AOwner, TfmKLVMain* AMainForm);
  TLabel* lbName = nullptr;
  TkdPickEdit* peWGs = nullptr;   // choice only from the existing sets
  TButton* btDelMacro = nullptr;  // "&Удалить"
  TButton* btCancel = nullptr;
  // The set chosen, "" when none.
  std::string SelectedSet() const;
  // The sets listed (the pick list's items).
  TStrings* GetSets() const;
  void btDelMacroClick(TObject* Sender);
  void btCloseClick(TObject* Sender);

 private:
  TfmKLVMain* FMainForm;
};
