// Saving the open documents as a named working set: the name, chosen from the sets that
// exist or typed anew.
#pragma once

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TkdPickEdit;

class TfmWGSave : public TfmDialog {
  KLV_CLASS(TfmWGSave, TfmDialog)
 public:
  explicit TfmWGSave(TComponent* AOwner);
  TLabel* lbName = nullptr;
  TkdPickEdit* peWGName = nullptr;  // editable; drops down the existing sets
  TButton* btCancel = nullptr;
  // The name field (the pick list's text).
  std::string GetSetName() const;
  void SetSetName(const std::string& Value);
};
