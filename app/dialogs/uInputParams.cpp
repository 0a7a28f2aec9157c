// The query parameter dialog of the preview page (see uInputParams.h).
#include "app/dialogs/uInputParams.h"

#include <memory>

#include "classlib/Dialogs.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

// Asks for a parameter's name and value in a small modal form built entirely in code.
// ExecuteInputParams fills the two edits, runs the form and copies the texts back only when it
// ends with mrOk. The OK button carries no modal result of its own, so btOKClick alone lets the
// form close with success, and only for a name that is not blank.
KLV_CLASS_IMPL(TfmInputParams)

std::function<void(TfmInputParams&)> TfmInputParams::TestDriver;

TfmInputParams::TfmInputParams(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmInputParams");
  SetCaption(Cp1251("Параметр"));
  HelpContext = 11;
  SetClientWidth(320);
  SetClientHeight(170);
  auto Label = [this](const char* Name, const char* Caption, int32_t Top) {
    auto* L = new TLabel(this);
    L->SetName(Name);
    L->SetCaption(Cp1251(Caption));
    L->SetBounds(12, Top, 296, 16);
    L->SetParent(this);
    return L;
  };
  auto Edit = [this](const char* Name, int32_t Top) {
    auto* E = new TEdit(this);
    E->SetName(Name);
    E->SetBounds(110, Top, 198, 21);
    E->SetParent(this);
    return E;
  };
  lbHeading = Label("lbHeading", "Входной параметр", 10);
  lbParamName = Label("lbParamName", "Наименование", 40);
  lbParamName->SetWidth(96);
  edParamName = Edit("edParamName", 37);
  lbParamValue = Label("lbParamValue", "Значение", 72);
  lbParamValue->SetWidth(96);
  edParamValue = Edit("edParamValue", 69);
  lbParamName->SetFocusControl(edParamName);
  lbParamValue->SetFocusControl(edParamValue);
  // OK decides in its click whether the dialog closes.
  btOK = AddConfirmButton("btOK", Cp1251("&OK"), mrNone);
  btOK->OnClick = [this](TObject* S) { btOKClick(S); };
  btHelp->SetVisible(false);
}

void TfmInputParams::btOKClick(TObject*) {
  // Trim serves the check only. A name of spaces is refused, but " id " passes and is returned
  // with its spaces.
  if (Trim(edParamName->GetText()).empty()) {
    MessageDlg(Cp1251("Необходимо задать наименование!"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    // SetFocus is called only when the edit can take the focus.
    if (edParamName->CanFocus()) edParamName->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}

// On any result other than mrOk the function returns early, leaving Name and Value as the caller
// passed them.
bool ExecuteInputParams(TComponent* Owner, std::string& Name, std::string& Value) {
  std::unique_ptr<TfmInputParams> Dialog(new TfmInputParams(Owner));
  Dialog->AfterConstruction();
  Dialog->edParamName->SetText(Name);
  Dialog->edParamValue->SetText(Value);
  if (RunDialogForm(*Dialog, TfmInputParams::TestDriver) != mrOk) return false;
  Name = Dialog->edParamName->GetText();
  Value = Dialog->edParamValue->GetText();
  return true;
}
