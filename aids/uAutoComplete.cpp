// The code-template editor (see uAutoComplete.h).
#include "aids/uAutoComplete.h"

#include "aids/DialogControls.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmAutoComplete)

using klv::aids::TTemplateEditor;

namespace {

void FocusOn(TWinControl* Control) {
  if (Control->CanFocus()) Control->SetFocus();
}

}  // namespace

TfmAutoComplete::TfmAutoComplete(TComponent* AOwner, TStrings* List, const std::string& DataFolder, bool Writable,
                                 TKlvCustomHighlighter* Highlighter, TCustomImageList* Images)
    : TfmDialog(AOwner), FList(List), FDataFolder(DataFolder), FWritable(Writable), FEditor(List) {
  SetName("fmAutoComplete");
  SetCaption(Cp1251("Заготовки кода"));
  SetClientWidth(600);
  SetClientHeight(420);
  btClose->SetCaption("&OK");
  btClose->SetDefault(false);  // "Со&хранить" takes Enter
  HelpContext = 17;

  lbAutoComplete = new TkdImageListBox(this);
  lbAutoComplete->SetName("lbAutoComplete");
  lbAutoComplete->SetBounds(8, 8, 180, 360);
  lbAutoComplete->SetSorted(true);
  lbAutoComplete->SetImageList(Images);
  lbAutoComplete->SetParent(this);
  lbAutoComplete->OnClick = MakeEvent(this, &TfmAutoComplete::lbAutoCompleteClick);
  lbAutoComplete->OnKeyDown = TKeyEvent(this, &TfmAutoComplete::lbAutoCompleteKeyDown);

  klv::aids::AddDialogLabel(this, "Описание шаблона", 200, 8, 200);
  edDescription = klv::aids::AddDialogEdit(this, "edDescription", 200, 26, 390);
  klv::aids::AddDialogLabel(this, "Текст", 200, 54, 60);
  klv::aids::AddDialogLabel(this, "заменять", 200, 68, 60);
  edFrom = klv::aids::AddDialogEdit(this, "edFrom", 264, 58, 160);

  seTo = new TKlvEdit(this);
  seTo->SetName("seTo");
  seTo->SetBounds(200, 88, 390, 200);
  seTo->SetHighlighter(Highlighter);
  // A click past the end of a line puts the caret at its end: the body of a template gets
  // no blanks in front of the text typed after a click into its empty box.
  seTo->SetOptions(seTo->GetOptions().Exclude(eoScrollPastEol));
  seTo->SetParent(this);
  seTo->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { seToKeyDown(S, K, Sh); };

  btNew = klv::aids::AddDialogButton(this, "btNew", "&Новый", 200, 296);
  btNew->OnClick = MakeEvent(this, &TfmAutoComplete::btNewClick);
  btSave = klv::aids::AddDialogButton(this, "btSave", "Со&хранить", 298, 296);
  btSave->SetDefault(true);
  btSave->OnClick = MakeEvent(this, &TfmAutoComplete::btSaveClick);
  btDel = klv::aids::AddDialogButton(this, "btDel", "&Удалить", 396, 296);
  btDel->OnClick = MakeEvent(this, &TfmAutoComplete::btDelClick);
  btClear = klv::aids::AddDialogButton(this, "btClear", "О&чистить", 494, 296);
  btClear->OnClick = MakeEvent(this, &TfmAutoComplete::btClearClick);

  klv::aids::AddDialogLabel(this, "Использование", 200, 326, 390);
  auto* Usage = klv::aids::AddDialogLabel(
      this, "После ввода начальной фразы, дописать код по заготовке можно нажатием клавиш Ctrl+J", 200, 344, 390);
  Usage->SetName("lbUsage");
  // Wrapped in its box: sized to its text it ran on one line past the dialog's edge.
  Usage->SetAutoSize(false);
  Usage->SetWordWrap(true);
  Usage->SetBounds(200, 344, 390, 32);

  OnCreate = MakeEvent(this, &TfmAutoComplete::FormCreate);
  OnClose = TCloseEvent(this, &TfmAutoComplete::FormClose);
  // The names take the keys first, not the close button made before them: arrows choose
  // a template at once.
  OnShow = [this](TObject*) { FocusOn(lbAutoComplete); };
}

void TfmAutoComplete::FormCreate(TObject*) { RefillList(true); }

void TfmAutoComplete::RefillList(bool Reload) {
  if (Reload) {
    const std::string File = klv::aids::TemplatesFile(FDataFolder);
    // A file that is there but cannot be read is said so; the templates in memory stay.
    if (!klv::aids::ReloadTemplates(FList, FDataFolder) && (FileExists(File) || DirectoryExists(File)))
      MessageDlg(Cp1251("Не удается прочитать файл:\n\r") + File, mtError, TMsgDlgButtons{mbOK}, 0);
  }
  FEditor.Refill();
  TStrings* Items = lbAutoComplete->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  if (!Trim(FList->GetTextStr()).empty())
    for (const std::string& Name : FEditor.Names()) lbAutoComplete->AddItem(Name, ItemImage);
  Items->EndUpdate();
}

std::string TfmAutoComplete::SelectedName() const {
  const int32_t I = lbAutoComplete->GetItemIndex();
  return I < 0 ? std::string() : lbAutoComplete->GetItems()->Get(I);
}

void TfmAutoComplete::ClearFields() {
  edDescription->SetText("");
  edFrom->SetText("");
  seTo->GetLines()->Clear();
}

void TfmAutoComplete::lbAutoCompleteClick(TObject*) {
  if (lbAutoComplete->GetItemIndex() < 0) return;
  seTo->GetLines()->Clear();
  const TTemplateEditor::TShown Shown = FEditor.Show(SelectedName());
  if (!Shown.Name.empty() || !Shown.Description.empty() || !Shown.Body.empty()) {
    edDescription->SetText(Shown.Description);
    edFrom->SetText(Shown.Name);
  }
  for (const std::string& Line : Shown.Body) seTo->GetLines()->Add(Line);
}

void TfmAutoComplete::btNewClick(TObject*) {
  ClearFields();
  FocusOn(edDescription);
}

void TfmAutoComplete::btSaveClick(TObject*) {
  const std::string Name = edFrom->GetText();
  std::vector<std::string> Body;
  TStrings* Lines = seTo->GetLines();
  for (int32_t I = 0; I < Lines->GetCount(); ++I) Body.push_back(Lines->Get(I));
  TWinControl* Offending = nullptr;
  switch (FEditor.Save(Name, edDescription->GetText(), Body)) {
    case TTemplateEditor::tsIgnored: return;
    case TTemplateEditor::tsBracketsInName: Offending = edFrom; break;
    case TTemplateEditor::tsBracketsInDescription: Offending = edDescription; break;
    case TTemplateEditor::tsBracketsInBody: Offending = seTo; break;
    case TTemplateEditor::tsAppended: RefillList(false); break;
    case TTemplateEditor::tsRewritten:
    case TTemplateEditor::tsNotFound: break;
  }
  if (Offending) {
    FocusOn(Offending);
    MessageDlg(Cp1251("В текстах не должны использоваться квадратные скобки!"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  const int32_t At = FEditor.IndexOfName(Name);
  if (At >= 0) {
    TStrings* Items = lbAutoComplete->GetItems();
    // A rewrite keeps the template's place; its listed name takes the letter case typed.
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      if (AnsiSameText(Items->Get(I), Name)) {
        if (Items->Get(I) != FEditor.Names()[size_t(At)]) RefillList(false);
        break;
      }
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      if (AnsiSameText(Items->Get(I), Name)) {
        lbAutoComplete->SetItemIndex(I);
        break;
      }
  }
}

void TfmAutoComplete::btDelClick(TObject*) {
  const int32_t I = lbAutoComplete->GetItemIndex();
  if (I < 0) return;
  const std::string Name = SelectedName();
  std::string Question = Cp1251("Удалить заготовку \"%s\"?");
  Question.replace(Question.find("%s"), 2, Name);
  if (MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) return;
  FEditor.Delete(Name);
  ClearFields();
  lbAutoComplete->GetItems()->Delete(I);
}

void TfmAutoComplete::btClearClick(TObject*) {
  if (lbAutoComplete->GetItems()->GetCount() == 0) return;
  if (MessageDlg(Cp1251("Удалить все заготовки?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) return;
  FEditor.DeleteAll();
  lbAutoComplete->GetItems()->Clear();
  ClearFields();
}

void TfmAutoComplete::FormClose(TObject*, TCloseAction&) {
  if (!FWritable || !DirectoryExists(FDataFolder)) return;
  // Nothing is lost by a failed write (the templates stay in memory), but the user learns
  // that the next start will not see them.
  if (!klv::aids::WriteTemplates(FList, FDataFolder, FWritable))
    MessageDlg(Cp1251("Не удается сохранить файл:\n\r") + klv::aids::TemplatesFile(FDataFolder), mtError,
               TMsgDlgButtons{mbOK}, 0);
}

void TfmAutoComplete::seToKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    Key = 0;
    btSave->Click();
  } else if (Key == VK_ESCAPE && Shift.Empty()) {
    // The body wants every key, Esc too, so the dialog never sees it: it is passed on
    // here, and Esc closes the dialog from the body as from any other field.
    Key = 0;
    btClose->Click();
  }
}

void TfmAutoComplete::lbAutoCompleteKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_DELETE && Shift.Contains(ssCtrl)) {
    Key = 0;
    btDel->Click();
  }
}
