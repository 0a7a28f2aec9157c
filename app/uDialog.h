// The base of the program's modal dialogs: a fixed dialog frame centred on the main
// window, Escape cancels, Enter takes the default button; created for one showing.
#pragma once

#include "classlib/Forms.h"

class TfmDialog : public TForm {
  KLV_CLASS(TfmDialog, TForm)
 public:
  explicit TfmDialog(TComponent* AOwner);
};
