// The notice after an abnormal end: which documents come back from their auto-save copies.
#pragma once

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmFilesRestore : public TfmDialog {
  KLV_CLASS(TfmFilesRestore, TfmDialog)
 public:
  explicit TfmFilesRestore(TComponent* AOwner);
  TLabel* lbHeading = nullptr;
  TLabel* lbLine1 = nullptr;
  TLabel* lbLine2 = nullptr;
  TListBox* lbRestoreFiles = nullptr;  // the documents' keys, sorted
};
