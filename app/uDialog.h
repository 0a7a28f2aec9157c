// The base of the program's modal dialogs: a dialog frame centred on the screen, hints
// shown, keys seen by the dialog before its controls, a close button that both Enter and
// Esc press, a help button and a separator line above the buttons. Every dialog opens on
// the first page of its page and tab controls. Created for one showing.
#pragma once

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TfmDialog : public TForm {
  KLV_CLASS(TfmDialog, TForm)
 public:
  explicit TfmDialog(TComponent* AOwner);

  TButton* btClose = nullptr;  // "&Закрыть": modal result OK, default and cancel
  TButton* btHelp = nullptr;   // "&Справка": the topic of its help context
  TPanel* Panel1 = nullptr;    // the line above the buttons

  // The base creation; every descendant's creation runs it first (AfterConstruction
  // does, before OnCreate).
  void FormCreate(TObject* Sender);
  // A dialog that closes with OK or cancels: the close button becomes "&OK" (Enter only)
  // and a cancel button "От&мена" (Esc) is put beside it, before the help button.
  TButton* AddCancelButton();
  // Opens the help file at the clicked button's topic when the help file exists.
  void btHelpClick(TObject* Sender);
  void AfterConstruction();
};
