// The main window's text tools on the active document (menu "Сервис"): in its submenu
// "Выделенный текст" recoding, transliteration, the two keyboard-layout repairs and the case
// change; commenting and uncommenting; and copying the text as HTML, RTF or TeX source.
// The rewriting tools compute a new text and put it in place of the selection as one
// undoable edit, selected afterwards; three of the case changes are the edit control's own
// commands. Recoding, commenting and the case change ask first in their dialogs.
#include <memory>

#include "aids/CaseChange.h"
#include "aids/CharMapping.h"
#include "aids/Comments.h"
#include "aids/EditorTools.h"
#include "aids/uChangeCase.h"
#include "aids/uCodePageConvertor.h"
#include "aids/uComment.h"
#include "aids/uRecode.h"
#include "app/parts/HostHighlighters.h"
#include "app/document/uEditor.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarSubItems.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/CodePages.h"

using namespace klv::aids;

namespace {

// The active document's selected text; false without a document or a selection.
bool TakeSelection(TfmEditor* Active, std::string& Text) {
  if (!Active || Active->seEditor->GetSelLength() == 0) return false;
  Text = Active->seEditor->GetSelectedText();
  return true;
}

// The component name by which the comment styles know a highlighter: the main window's
// instances are shared ones that carry no name of their own.
std::string HighlighterName(TKlvCustomHighlighter* H) {
  if (!H) return {};
  const klv::app::THostHighlighters& Host = klv::app::HostHighlighters();
  if (H == Host.Multi) return "KlvMultiKlv";
  const TKlvSharedHighlighters& S = *Host.Shared;
  const std::pair<TKlvCustomHighlighter*, const char*> Names[] = {
      {S.KlvHTML, "KlvHTML"}, {S.KlvXML, "KlvXML"}, {S.KlvVrml, "KlvVrml"},
      {S.KlvCSS, "KlvCSS"},   {S.KlvPHP, "KlvPHP"}, {S.KlvPerl, "KlvPerl"},
      {S.KlvJava, "KlvJava"}, {S.KlvJS, "KlvJS"},   {S.KlvVBS, "KlvVBS"}};
  for (auto [Highlighter, Name] : Names)
    if (H == Highlighter) return Name;
  return H->GetName();
}

// A dialog of the tools for one showing, made with the application as its owner.
template <class TDialog>
std::unique_ptr<TDialog> MakeToolDialog() {
  std::unique_ptr<TDialog> Dialog(new TDialog(Application));
  Dialog->AfterConstruction();
  return Dialog;
}

}  // namespace

void TfmKLVMain::BuildToolsCommands() {
  using M = TfmKLVMain;
  auto Command = [&](TAction*& Field, const char* Name, const char* Caption, const char* Hint, const char* Keys,
                     void (M::*Handler)(TObject*)) {
    Field = NewAction(Name, Cp1251(Caption), Keys, Handler);
    Field->SetHint(Cp1251(Hint));
  };
  Command(kdRecode, "kdRecode", "Перекодиров&ать...", "Перекодировать", "", &M::kdRecodeClick);
  Command(kdRus2Eng, "kdRus2Eng", "Английский &транслит", "Английский транслит", "", &M::kdRus2EngClick);
  Command(kdChangeLayout2Rus, "kdChangeLayout2Rus", "&Русская раскладка", "Русская раскладка", "",
          &M::kdChangeLayout2RusClick);
  kdChangeLayout2Rus->SetTag(1);
  Command(kdChangeLayout2Eng, "kdChangeLayout2Eng", "&Английская раскладка", "Английская раскладка", "",
          &M::kdChangeLayout2RusClick);
  kdChangeLayout2Eng->SetTag(0);
  Command(kdChangeTextCase, "kdChangeTextCase", "&Изменить регистр...", "Изменить регистр", "",
          &M::kdChangeTextCaseClick);
  Command(kdComment, "kdComment", "&Закомментировать...", "Закомментировать", "Ctrl+K", &M::kdCommentClick);
  Command(kdCopyAsHTML, "kdCopyAsHTML", "Копировать как &HTML", "Копировать как HTML", "", &M::kdCopyAsHTMLClick);
  Command(kdCopyAsRTF, "kdCopyAsRTF", "Копировать как &RTF", "Копировать как RTF", "", &M::kdCopyAsRTFClick);
  Command(kdCopyAsTex, "kdCopyAsTex", "Копировать как &TeX", "Копировать как TeX", "", &M::kdCopyAsTexClick);

  FCodePageConvertor = new TCodePageConvertor(this);
  KlvExporterHTML = new TKlvExporterHTML(this);
  KlvExporterRTF = new TKlvExporterRTF(this);
  KlvExporterTeX = new TKlvExporterTeX(this);
  for (TKlvCustomExporter* E :
       {static_cast<TKlvCustomExporter*>(KlvExporterHTML), static_cast<TKlvCustomExporter*>(KlvExporterRTF),
        static_cast<TKlvCustomExporter*>(KlvExporterTeX)})
    SetUpCopyExporter(E);

  // One "Выделенный текст" for every command on the selection: the indent commands join
  // these five (uKLVMain_Macros.cpp).
  miSelectedText = AddSubMenu(miTools, Cp1251("Выделенный текст"));
  miSelectedText->SetName("kdBlockIndent");
  for (TAction* A : {kdRecode, kdRus2Eng, kdChangeLayout2Rus, kdChangeLayout2Eng, kdChangeTextCase})
    AddMenuItem(miSelectedText, A);
  // The case change also on the edit toolbar, in a group of its own after the modes.
  TkdBarItemLink* CaseOnBar = barEdit->ItemLinks()->Add();
  CaseOnBar->SetItem(AddMenuItem(nullptr, kdChangeTextCase));
  CaseOnBar->SetBeginGroup(true);
  AddMenuItem(miTools, kdComment);
  AddMenuItem(miTools, kdCopyAsHTML, true);
  for (TAction* A : {kdCopyAsRTF, kdCopyAsTex}) AddMenuItem(miTools, A);
}

void TfmKLVMain::kdRus2EngClick(TObject*) {
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  InsertTextInEditor(Active, TranslitText(Active->seEditor->GetSelectedText()), true);
}

void TfmKLVMain::kdChangeLayout2RusClick(TObject* Sender) {
  TfmEditor* Active = ActiveEditor();
  auto* Component = dynamic_cast<TComponent*>(Sender);
  if (!Active || !Component) return;
  InsertTextInEditor(Active, SwitchTextLayout(Active->seEditor->GetSelectedText(), Component->GetTag() == 1), true);
}

void TfmKLVMain::kdCommentClick(TObject*) {
  TfmEditor* Active = ActiveEditor();
  std::string Text;
  if (!TakeSelection(Active, Text)) return;
  auto Dialog = MakeToolDialog<TfmComment>();
  const std::string Key = Active->GetDocumentName();
  Dialog->Propose(Text, HighlighterName(Active->seEditor->GetHighlighter()), !IsUntitled(Key) && IsPHPDocument(Key));
  if (Dialog->ShowModal() != mrOk) return;
  // The document may have gone or changed while the dialog was open.
  Active = ActiveEditor();
  if (!TakeSelection(Active, Text)) return;
  InsertTextInEditor(Active, Dialog->Apply(Text), true);
}

void TfmKLVMain::kdRecodeClick(TObject*) {
  std::string Text;
  if (!TakeSelection(ActiveEditor(), Text)) return;
  auto Dialog = MakeToolDialog<TfmRecode>();
  if (Dialog->ShowModal() != mrOk) return;
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  InsertTextInEditor(Active, Dialog->Apply(Active->seEditor->GetSelectedText(), *FCodePageConvertor), true);
}

void TfmKLVMain::kdChangeTextCaseClick(TObject*) {
  std::string Text;
  if (!TakeSelection(ActiveEditor(), Text)) return;
  auto Dialog = MakeToolDialog<TfmChangeCase>();
  Dialog->SelectChoice(FLastCaseChoice);
  Dialog->LastChoice = &FLastCaseChoice;
  if (Dialog->ShowModal() != mrOk) return;
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  const TCaseChange Way = Dialog->SelectedWay();
  if (const int Command = EditorCommandOfCaseChange(Way)) {
    Active->ShowEditorPage();
    Active->seEditor->CommandProcessor(TKlvEditorCommand(Command), '\0', nullptr);
    return;
  }
  InsertTextInEditor(Active, ChangeCaseText(Active->seEditor->GetSelectedText(), Way), true);
}

void TfmKLVMain::kdCopyAsHTMLClick(TObject*) {
  if (TfmEditor* Active = ActiveEditor()) CopyEditorAs(KlvExporterHTML, Active->seEditor, Active->GetDocumentName());
}

void TfmKLVMain::kdCopyAsRTFClick(TObject*) {
  if (TfmEditor* Active = ActiveEditor()) CopyEditorAs(KlvExporterRTF, Active->seEditor, Active->GetDocumentName());
}

void TfmKLVMain::kdCopyAsTexClick(TObject*) {
  if (TfmEditor* Active = ActiveEditor()) CopyEditorAs(KlvExporterTeX, Active->seEditor, Active->GetDocumentName());
}
