// Choosing a working set to load, or deleting one.
#pragma once

#include <functional>
#include <string>

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TkdPickEdit;

class TfmWGLoad : public TfmDialog {
  KLV_CLASS(TfmWGLoad, TfmDialog)
 public:
  // What loads a chosen set (its file); none: the dialog only lists and deletes.
  using TLoadSet = std::function<void(const std::string& File)>;
  TfmWGLoad(TComponent* AOwner, TLoadSet ALoadSet);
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
  TLoadSet FLoadSet;
};
