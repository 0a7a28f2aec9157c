// The choice of the current keyboard macro (see uMacros.h).
#include "aids/uMacros.h"

#include "aids/MacroFiles.h"
#include "classlib/Dialogs.h"
#include "aids/DialogControls.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

// Lets the user pick a stored macro to load into the recorder, or delete one. The constructor
// fills the drop-down's list once, and that same list is what both button handlers look the chosen
// name up in and pass on to the storage functions. The recorder is borrowed and may be null when
// the box is filled.
KLV_CLASS_IMPL(TfmMacros)

using namespace klv::aids;

TfmMacros::TfmMacros(TComponent* AOwner, TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder)
    : TfmDialog(AOwner), FRecorder(Recorder), FDataFolder(DataFolder) {
  SetName("fmMacros");
  SetCaption(Cp1251("Макросы"));
  SetClientWidth(360);
  SetClientHeight(120);
  HelpContext = 18;
  klv::aids::AddDialogLabel(this, "Выбор текущего макроса", 12, 12, 336);
  peMacros = new TkdPickEdit(this);
  peMacros->SetName("peMacros");
  peMacros->SetBounds(12, 32, 336, 21);
  peMacros->SetDropDownListStyle(true);
  peMacros->SetParent(this);
  ListMacros(FDataFolder, peMacros->GetItems());
  if (FRecorder) peMacros->SetText(MacroTitleOf(FRecorder));

  // With mrNone the button does not close the dialog by itself; btOKClick sets the result after it
  // has tried to load.
  btOK = AddConfirmButton("btOK", "&OK", mrNone);
  btOK->OnClick = MakeEvent(this, &TfmMacros::btOKClick);
  btDelMacro = new TButton(this);
  btDelMacro->SetName("btDelMacro");
  btDelMacro->SetCaption(Cp1251("&Удалить"));
  btDelMacro->SetBounds(12, btClose->GetTop(), 80, 25);
  btDelMacro->SetAnchors(TAnchors{akLeft, akBottom});
  btDelMacro->SetParent(this);
  btDelMacro->OnClick = MakeEvent(this, &TfmMacros::btDelMacroClick);
}

std::string TfmMacros::GetChosen() const { return peMacros->GetText(); }

void TfmMacros::SetChosen(const std::string& Name) { peMacros->SetText(Name); }

TStrings* TfmMacros::GetListed() const { return peMacros->GetItems(); }

void TfmMacros::btOKClick(TObject*) {
  TStrings* Listed = peMacros->GetItems();
  const std::string Typed = peMacros->GetText();
  const int32_t I = Listed->IndexOf(Typed);
  if (I >= 0) {
    const std::string File = MacroFile(FDataFolder, Listed->Get(I));
    // IsWholeMacroFile is false for a missing file too, so existence is tested first: only a file
    // that is there but incomplete gets the message.
    if (FileExists(File) && !IsWholeMacroFile(File))
      MessageDlg(Cp1251("Файл макроса поврежден и не загружен:\n\r") + File, mtError, TMsgDlgButtons{mbOK}, 0);
    else
      LoadStoredMacro(FRecorder, FDataFolder, Typed, Listed);
  }
  // Reached on every path: a name not listed, a damaged file and a finished load all close with
  // mrOk.
  SetModalResult(mrOk);
}

void TfmMacros::btDelMacroClick(TObject*) {
  TStrings* Listed = peMacros->GetItems();
  const std::string Typed = peMacros->GetText();
  if (Listed->IndexOf(Typed) < 0) return;
  if (MessageDlg(Cp1251("Удалить выделенный элемент?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return;
  DeleteStoredMacro(FDataFolder, Typed, Listed);
  // Shows the first remaining name, or nothing once the list is empty. The recorder is not
  // touched, so a deleted macro that was loaded can still be played.
  peMacros->SetText(Listed->GetCount() > 0 ? Listed->Get(0) : std::string());
}
