// The notice after an abnormal end: which documents come back from their auto-save copies.
#pragma once

#include "appbase/uDialog.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/dximctrl.h"

class TfmFilesRestore : public TfmDialog {
  KLV_CLASS(TfmFilesRestore, TfmDialog)
 public:
  explicit TfmFilesRestore(TComponent* AOwner);
  TLabel* lbHeading = nullptr;
  TLabel* lbLine1 = nullptr;
  TLabel* lbLine2 = nullptr;
  TImage* imIcon = nullptr;
  // The documents' keys, sorted, each with image 0 of ilRestore once the notice shows.
  TkdImageListBox* lbRestoreFiles = nullptr;
  TImageList* ilRestore = nullptr;
  void FormShow(TObject* Sender);
};
