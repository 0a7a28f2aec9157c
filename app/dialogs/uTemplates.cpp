// The document templates dialog (see uTemplates.h).
#include "app/dialogs/uTemplates.h"

#include <memory>

#include "app/services/DocumentTemplates.h"
#include "appbase/Pictures.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "dataeditors/dximctrl.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmTemplates)

namespace {

// The texts in this file are UTF-8 and captions take Windows-1251, hence the conversion. Parent
// serves as both owner and parent of the label.
TLabel* AddLabel(TWinControl* Parent, const char* Utf8, int X, int Y, int W) {
  auto* L = new TLabel(Parent);
  L->SetCaption(Cp1251(Utf8));
  L->SetBounds(X, Y, W, 16);
  L->SetParent(Parent);
  return L;
}

TButton* AddButton(TfmTemplates* Form, const char* Name, const char* Utf8, int X, int Y, int W) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetCaption(Cp1251(Utf8));
  B->SetBounds(X, Y, W, 25);
  B->SetParent(Form);
  return B;
}

// Replaces the first "%s" only and does not scan the inserted value, so a template name that
// contains "%" appears as typed. The format is converted to Windows-1251 here; Value must already
// be in it.
std::string Replace(const char* Utf8Format, const std::string& Value) {
  std::string Text = Cp1251(Utf8Format);
  const size_t At = Text.find("%s");
  if (At != std::string::npos) Text.replace(At, 2, Value);
  return Text;
}

}  // namespace

// Builds the controls but leaves the list empty: FormCreate fills it through OnCreate, so a caller
// that uses plain new has to call AfterConstruction. Host is not owned and may be null.
TfmTemplates::TfmTemplates(TComponent* AOwner, ITemplatesHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmTemplates");
  SetCaption(Cp1251("Шаблоны"));
  SetClientWidth(440);
  SetClientHeight(300);
  btClose->SetCaption("&OK");
  btClose->SetDefault(false);  // "&Добавить" takes Enter
  HelpContext = 7;

  AddLabel(this, "Список шаблонов", 8, 8, 200);
  lbTemplates = new TkdImageListBox(this);
  lbTemplates->SetName("lbTemplates");
  ilTemplates = new TImageList(this);
  ilTemplates->SetName("ilTemplates");
  // The list's only picture; RefreshList gives its index, 0, to every item.
  klv::appbase::AddListPicture(ilTemplates, klv::appbase::TListPicture::Template);
  lbTemplates->SetImageList(ilTemplates);
  lbTemplates->SetBounds(8, 26, 200, 220);
  lbTemplates->SetParent(this);
  lbTemplates->OnClick = MakeEvent(this, &TfmTemplates::lbTemplatesClick);
  lbTemplates->OnKeyDown = MakeEvent(this, &TfmTemplates::lbTemplatesKeyDown);

  AddLabel(this, "Параметры", 220, 8, 200);
  AddLabel(this, "Название", 220, 30, 200);
  edName = new TEdit(this);
  edName->SetName("edName");
  edName->SetBounds(220, 48, 210, 21);
  edName->SetParent(this);
  AddLabel(this, "Файл", 220, 78, 200);
  edFile = new TEdit(this);
  edFile->SetName("edFile");
  edFile->SetBounds(220, 96, 184, 21);
  edFile->SetParent(this);
  btFile = AddButton(this, "btFile", "...", 406, 96, 24);
  btFile->OnClick = MakeEvent(this, &TfmTemplates::edFileButtonClick);

  btAdd = AddButton(this, "btAdd", "&Добавить", 220, 132, 100);
  btAdd->SetDefault(true);
  btAdd->OnClick = MakeEvent(this, &TfmTemplates::btAddClick);
  btDelete = AddButton(this, "btDelete", "&Удалить", 330, 132, 100);
  btDelete->OnClick = MakeEvent(this, &TfmTemplates::btDeleteClick);

  // Runs after the base dialog's creation.
  OnCreate = MakeEvent(this, &TfmTemplates::FormCreate);
}

void TfmTemplates::FormCreate(TObject*) { RefreshList(); }

void TfmTemplates::RefreshList() {
  TStringList Names;
  klv::app::ListTemplates(&Names);
  FPaths.clear();
  lbTemplates->GetItems()->Clear();
  for (int32_t I = 0; I < Names.GetCount(); ++I) {
    FPaths.push_back(klv::app::ReadTemplateFile(Names.Get(I)));
    lbTemplates->AddItem(Names.Get(I), 0);
    lbTemplates->SetItemValue(I, FPaths.back());
  }
}

void TfmTemplates::lbTemplatesClick(TObject*) {
  const int32_t I = lbTemplates->GetItemIndex();
  // The index is negative when nothing is selected; the upper check keeps it within FPaths.
  if (I < 0 || I >= int32_t(FPaths.size())) return;
  edName->SetText(lbTemplates->GetItems()->Get(I));
  edFile->SetText(FPaths[size_t(I)]);
}

void TfmTemplates::edFileButtonClick(TObject*) {
  std::string File = edFile->GetText();
  // File goes in as the current text and comes back as the choice. Without a host, or when the
  // host returns false, the field keeps its text.
  if (FHost && FHost->ExecuteOpenDialog(File)) edFile->SetText(File);
}

// Checks the name first, then the file, and stops at the first failure with a message and the
// focus on that field. Trim serves the test alone: a name of blanks is refused, but a valid one is
// stored as typed.
bool TfmTemplates::ValidateFields() {
  if (Trim(edName->GetText()).empty()) {
    MessageDlg(Cp1251("Введите название!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    if (edName->CanFocus()) edName->SetFocus();
    return false;
  }
  if (!FileExists(edFile->GetText())) {
    MessageDlg(Replace("Файл \"%s\" не найден!", edFile->GetText()), mtInformation, TMsgDlgButtons{mbOK}, 0);
    if (edFile->CanFocus()) edFile->SetFocus();
    return false;
  }
  return true;
}

void TfmTemplates::btAddClick(TObject*) {
  if (!ValidateFields()) return;
  const std::string Name = edName->GetText();
  klv::app::WriteTemplateFile(Name, edFile->GetText());
  RefreshList();
  // The registry keeps the first spelling of a name: a name typed in another letter case
  // replaced that template, whose item is the one to select.
  TStrings* Items = lbTemplates->GetItems();
  // The comparison ignores letter case: typing "PAGE" over a stored "Page" selects the item
  // "Page".
  for (int32_t I = 0; I < Items->GetCount(); ++I)
    if (AnsiSameText(Items->Get(I), Name)) {
      lbTemplates->SetItemIndex(I);
      break;
    }
}

void TfmTemplates::btDeleteClick(TObject*) {
  const int32_t I = lbTemplates->GetItemIndex();
  // The Delete key also leads here, possibly with nothing selected.
  if (I < 0) return;
  const std::string Name = lbTemplates->GetItems()->Get(I);
  // Any answer but OK keeps the template.
  if (MessageDlg(Replace("Удалить шаблон \"%s\"?", Name), mtConfirmation, mbOKCancel, 0) != mrOk) return;
  klv::app::DeleteTemplate(Name);
  RefreshList();
}

// Goes through the button's handler, so the key asks for the same confirmation.
void TfmTemplates::lbTemplatesKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_DELETE) btDeleteClick(Sender);
}

TTemplateProposal ProposeTemplate(const std::string& ActiveKey) {
  TTemplateProposal P;
  if (ActiveKey.empty()) return P;
  // A separator in the key marks a document with a file: "/site/a.html" proposes the name "a.html"
  // and that path. A key such as "New1" gives a name and leaves the file blank.
  const bool Saved = ActiveKey.find_first_of("\\/") != std::string::npos;
  P.Name = Saved ? ExtractFileName(ActiveKey) : ActiveKey;
  if (Saved) P.File = ActiveKey;
  return P;
}

void ShowTemplatesDialog(TComponent* Owner, ITemplatesHost& Host, const std::string& ActiveKey) {
  struct TFree {
    void operator()(TObject* O) const { TObject::Free(O); }
  };
  std::unique_ptr<TfmTemplates, TFree> Dialog(new TfmTemplates(Owner, &Host));
  // This step fills the list, and it has to come before ShowModal. The proposal is written into
  // the fields afterwards, ready for Add.
  Dialog->AfterConstruction();
  const TTemplateProposal P = ProposeTemplate(ActiveKey);
  Dialog->edName->SetText(P.Name);
  Dialog->edFile->SetText(P.File);
  Dialog->ShowModal();
}

// Returns true when Items is empty after the call, not when templates were found.
bool FillTemplatesSubmenu(TStrings* Items) {
  klv::app::ListTemplates(Items);
  return Items->GetCount() == 0;
}
