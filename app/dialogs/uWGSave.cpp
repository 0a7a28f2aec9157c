// The working-set save dialog (see uWGSave.h).
#include "app/dialogs/uWGSave.h"

#include "app/services/KLVProgram.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmWGSave)

TfmWGSave::TfmWGSave(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmWGSave");
  SetCaption(Cp1251("Сохранение рабочего набора"));
  SetClientWidth(360);
  SetClientHeight(120);
  lbName = new TLabel(this);
  lbName->SetName("lbName");
  lbName->SetCaption(Cp1251("Введите название"));
  lbName->SetBounds(12, 12, 336, 16);
  lbName->SetParent(this);
  peWGName = new TkdPickEdit(this);
  peWGName->SetName("peWGName");
  peWGName->SetBounds(12, 32, 336, 21);
  peWGName->SetParent(this);
  // The existing sets are only suggestions: the field is not restricted to its list as the load
  // dialog's is, so a new name can be typed.
  ListWorkingSets(peWGName->GetItems());
  btCancel = AddCancelButton();
  HelpContext = 4;
}

// The text is returned exactly as typed, neither trimmed nor compared with the list, so it may be
// empty.
std::string TfmWGSave::GetSetName() const { return peWGName->GetText(); }

void TfmWGSave::SetSetName(const std::string& Value) { peWGName->SetText(Value); }
