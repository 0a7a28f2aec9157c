// The working-set load dialog (see uWGLoad.h).
#include "app/dialogs/uWGLoad.h"

#include <utility>

#include "app/services/KLVProgram.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmWGLoad)

TfmWGLoad::TfmWGLoad(TComponent* AOwner, TLoadSet ALoadSet) : TfmDialog(AOwner), FLoadSet(std::move(ALoadSet)) {
  SetName("fmWGLoad");
  SetCaption(Cp1251("Рабочие наборы"));
  SetClientWidth(360);
  SetClientHeight(120);
  lbName = new TLabel(this);
  lbName->SetName("lbName");
  lbName->SetCaption(Cp1251("Загрузить рабочий набор"));
  lbName->SetBounds(12, 12, 336, 16);
  lbName->SetParent(this);
  peWGs = new TkdPickEdit(this);
  peWGs->SetName("peWGs");
  peWGs->SetBounds(12, 32, 336, 21);
  peWGs->SetDropDownListStyle(true);
  peWGs->SetParent(this);
  ListWorkingSets(peWGs->GetItems());
  // The first set is preselected, so OK works at once; with no sets the text stays as it is and
  // SelectedSet finds nothing.
  if (peWGs->GetItems()->GetCount() > 0) peWGs->SetText(peWGs->GetItems()->Get(0));

  btDelMacro = new TButton(this);
  btDelMacro->SetName("btDelMacro");
  btDelMacro->SetCaption(Cp1251("&Удалить"));
  btDelMacro->SetBounds(12, btClose->GetTop(), 80, 25);
  btDelMacro->SetAnchors(TAnchors{akLeft, akBottom});
  btDelMacro->SetParent(this);
  btDelMacro->OnClick = MakeEvent(this, &TfmWGLoad::btDelMacroClick);

  btCancel = AddCancelButton();
  btClose->OnClick = MakeEvent(this, &TfmWGLoad::btCloseClick);
  HelpContext = 4;
}

// The text counts as a choice only if it is in the list, so the callers get either a listed name
// or an empty string.
std::string TfmWGLoad::SelectedSet() const {
  const std::string Name = peWGs->GetText();
  return peWGs->GetItems()->IndexOf(Name) >= 0 ? Name : std::string();
}

TStrings* TfmWGLoad::GetSets() const { return peWGs->GetItems(); }

void TfmWGLoad::btDelMacroClick(TObject*) {
  const std::string Name = SelectedSet();
  if (Name.empty()) return;
  if (Application->MessageBox(Cp1251("Удалить выделенный элемент?"), Application->GetTitle(),
                              MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  const std::string File = WorkingSetsFolder() + "/" + Name + ".wg";
  // A set whose file is already gone skips the deletion but still leaves the list below.
  if (FileExists(File)) DeleteFile(File);
  TStrings* Items = peWGs->GetItems();
  // SelectedSet has already found this name in the list, so the index is valid here.
  Items->Delete(Items->IndexOf(Name));
  // The next choice is the first remaining set, or empty text after the last one is deleted, which
  // makes a further press of the button do nothing.
  peWGs->SetText(Items->GetCount() > 0 ? Items->Get(0) : std::string());
}

// With no choice File would be just the folder and ".wg", so the name is tested as well as the
// file. FLoadSet is tested because calling an empty std::function throws.
void TfmWGLoad::btCloseClick(TObject*) {
  const std::string Name = SelectedSet();
  const std::string File = WorkingSetsFolder() + "/" + Name + ".wg";
  // The dialog closes with OK in any case (its button's result) once the set is loaded.
  if (!Name.empty() && FileExists(File) && FLoadSet) FLoadSet(File);
}
