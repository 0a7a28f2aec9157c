// The base of the program's modal dialogs: a dialog frame centred on the screen, hints
// shown, keys seen by the dialog before its controls, a close button that both Enter and
// Esc press, a help button and a separator line above the buttons. Every dialog opens on
// the first page of its page and tab controls. Created for one showing.
#pragma once

#include <memory>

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
  // The help topic btHelp opens (set per dialog).
  int32_t HelpContext = 0;

  // The base creation; every descendant's creation runs it first (AfterConstruction
  // does, before OnCreate).
  void FormCreate(TObject* Sender);
  // A dialog that closes with OK or cancels: the close button becomes "&OK" (Enter only)
  // and a cancel button "От&мена" (Esc) is put beside it, before the help button.
  TButton* AddCancelButton();
  // A dialog whose own button confirms: the close button becomes "От&мена" (Esc, not the
  // default) and a button Caption is put beside it as the default, closing with Result
  // (mrNone for a button whose click decides whether the dialog closes).
  TButton* AddConfirmButton(const std::string& Name, const std::string& Caption, TModalResult Result = mrOk);
  // Opens the help page of the dialog's topic when it exists; nothing otherwise.
  void btHelpClick(TObject* Sender);
  void AfterConstruction();
};

class TkcCustomTabControl;

// The tab strip whose look-and-feel and painter style every dialog's page and tab controls
// take when the dialog is made (the main window's document tabs, so that a style chosen
// for them shows in every dialog opened later). None: the controls keep their own. The
// owner of the strip sets it back to none before freeing it.
void SetDialogTabsSource(TkcCustomTabControl* Source);
TkcCustomTabControl* GetDialogTabsSource();

// What a dialog's help button runs with the dialog's help context: the program's help pages,
// set by the program (the dialogs sit below it). None: the button does nothing.
void SetDialogHelp(bool (*Show)(int32_t Context));

// Creates a dialog of the class for one showing, shows it modally and frees it; its modal
// result.
template <class TDialog>
TModalResult ShowDialogOnce(TComponent* Owner) {
  std::unique_ptr<TDialog> Dialog(new TDialog(Owner));
  Dialog->AfterConstruction();
  return Dialog->ShowModal();
}
