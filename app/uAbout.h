// The About box, which the program also shows as its splash while the main window is
// made: while AllowClose is false nothing can close it.
#pragma once

#include "app/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmAbout : public TfmDialog {
  KLV_CLASS(TfmAbout, TfmDialog)
 public:
  explicit TfmAbout(TComponent* AOwner);
  bool AllowClose = true;
  TLabel* lbTitle = nullptr;
  TLabel* lbVersion = nullptr;
  TButton* btOk = nullptr;
  void FormCloseQuery(TObject* Sender, bool& CanClose);
};
