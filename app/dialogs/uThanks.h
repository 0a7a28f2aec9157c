// "Благодарности": two pages of thanks, each with a mail address that writes a letter.
#pragma once

#include "appbase/uDialog.h"

class TkcPageControl;
class TkcTabSheet;

class TfmThanks : public TfmDialog {
  KLV_CLASS(TfmThanks, TfmDialog)
 public:
  explicit TfmThanks(TComponent* AOwner);

  TkcPageControl* pcMain = nullptr;
  TkcTabSheet* tsSpecial = nullptr;  // "Особая"
  TkcTabSheet* tsOthers = nullptr;   // "Другие"
  TLabel* Label2 = nullptr;          // the mail address on the first page
  TLabel* lbEmail = nullptr;         // the mail address on the second page

  // A letter to the address the label shows, handed to the desktop's mail program.
  void Label2Click(TObject* Sender);
  void lbEmailClick(TObject* Sender);
};

// The main window's "Благодарности...": the dialog shown modally and freed.
void ShowThanks(TComponent* Owner);
