// The new macro's name dialog (see uNewMacro.h).
#include "aids/uNewMacro.h"

#include <memory>

#include "aids/DialogControls.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

// Builds a small modal dialog in code and wraps it in one call. AskMacroName fills the list and
// the proposed name, shows the form and hands the name back on OK. The accessors reach the pick
// edit for it and for other callers.
KLV_CLASS_IMPL(TfmNewMacro)

TfmNewMacro::TfmNewMacro(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmNewMacro");
  SetCaption(Cp1251("Новый макрос"));
  SetClientWidth(360);
  SetClientHeight(120);
  HelpContext = 18;
  klv::aids::AddDialogLabel(this, "Задайте имя макросу", 12, 12, 336);
  peMacroName = new TkdPickEdit(this);
  peMacroName->SetName("peMacroName");
  peMacroName->SetBounds(12, 32, 336, 21);
  peMacroName->SetParent(this);
  btCancel = AddCancelButton();
  btClose->SetDefault(true);
}

std::string TfmNewMacro::GetMacroName() const { return peMacroName->GetText(); }

void TfmNewMacro::SetMacroName(const std::string& Name) { peMacroName->SetText(Name); }

TStrings* TfmNewMacro::GetStored() const { return peMacroName->GetItems(); }

bool AskMacroName(TComponent* Owner, std::string& Name, TStrings* Stored) {
  std::unique_ptr<TfmNewMacro> Dialog(new TfmNewMacro(Owner));
  Dialog->AfterConstruction();
  // A null Stored simply leaves the drop-down list empty.
  if (Stored) Dialog->GetStored()->Assign(Stored);
  Dialog->SetMacroName(Name);
  // On any other result Name keeps the caller's proposal; the form is freed on both ways out.
  if (Dialog->ShowModal() != mrOk) return false;
  Name = Dialog->GetMacroName();
  return true;
}
