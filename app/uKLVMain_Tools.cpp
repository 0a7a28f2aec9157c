// The main window's text tools on the selection of the active document (menu "Сервис"):
// transliteration, the two keyboard-layout repairs, the seven case changes, commenting and
// uncommenting, and recoding between Windows-1251 and KOI8-R. Each computes a new text and
// puts it in place of the selection as one undoable edit, selected afterwards; the three
// plain case changes are the edit control's own commands. The choices the dialogs of these
// tools would offer are made here the way those dialogs propose them.
#include "aids/CaseChange.h"
#include "aids/CharMapping.h"
#include "aids/Comments.h"
#include "aids/RecodeTables.h"
#include "app/HostHighlighters.h"
#include "app/uEditor.h"
#include "app/uFuncs_Editor.h"
#include "app/uKLVMain.h"
#include "bars/kdBarSubItems.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditHighlighter.h"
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

}  // namespace

void TfmKLVMain::BuildToolsCommands() {
  using M = TfmKLVMain;
  kdRus2Eng = NewAction("kdRus2Eng", Cp1251("Английский &транслит"), "", &M::kdRus2EngClick);
  kdChangeLayout2Rus = NewAction("kdChangeLayout2Rus", Cp1251("&Русская раскладка"), "", &M::kdChangeLayout2RusClick);
  kdChangeLayout2Rus->SetTag(1);
  kdChangeLayout2Eng =
      NewAction("kdChangeLayout2Eng", Cp1251("&Английская раскладка"), "", &M::kdChangeLayout2RusClick);
  kdChangeLayout2Eng->SetTag(0);
  kdComment = NewAction("kdComment", Cp1251("&Закомментировать"), "Ctrl+K", &M::kdCommentClick);
  kdRecodeWin2Koi = NewAction("kdRecodeWin2Koi", Cp1251("Из Ansi в Koi8R"), "", &M::kdRecodeClick);
  kdRecodeWin2Koi->SetTag(int(TRecodeOption::Ansi2Koi8r));
  kdRecodeKoi2Win = NewAction("kdRecodeKoi2Win", Cp1251("Из Koi8R в Ansi"), "", &M::kdRecodeClick);
  kdRecodeKoi2Win->SetTag(int(TRecodeOption::Koi8r2Ansi));
  static const char* const kCaseNames[kCaseChangeCount] = {"kdCaseUpper",    "kdCaseLower",     "kdCaseReverse",
                                                           "kdCaseWords",    "kdCaseSentences", "kdCaseTagsUpper",
                                                           "kdCaseTagsLower"};
  static const char* const kCaseCaptions[kCaseChangeCount] = {
      "В ВЕРХНИЙ РЕГИСТР",   "перевести в нижний регистр", "оБРАТИТЬ рЕГИСТР",       "Каждое Слово С Заглавной Буквы",
      "Как в предложениях.", "<ТЕГИ> в верхний регистр",   "<теги> в нижний регистр"};
  for (int I = 0; I < kCaseChangeCount; ++I) {
    kdChangeTextCase[I] = NewAction(kCaseNames[I], Cp1251(kCaseCaptions[I]), "", &M::kdChangeTextCaseClick);
    kdChangeTextCase[I]->SetTag(I);
  }

  for (TAction* A : {kdRus2Eng, kdChangeLayout2Rus, kdChangeLayout2Eng, kdComment}) AddMenuItem(miTools, A);
  TkdBarSubItem* Case = AddSubMenu(miTools, Cp1251("&Изменить регистр"));
  Case->SetName("miChangeTextCase");
  for (TAction* A : kdChangeTextCase) AddMenuItem(Case, A);
  TkdBarSubItem* Recode = AddSubMenu(miTools, Cp1251("Перекодиров&ать"));
  Recode->SetName("miRecode");
  for (TAction* A : {kdRecodeWin2Koi, kdRecodeKoi2Win}) AddMenuItem(Recode, A);
}

void TfmKLVMain::kdRus2EngClick(TObject* Sender) {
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

void TfmKLVMain::kdCommentClick(TObject* Sender) {
  TfmEditor* Active = ActiveEditor();
  std::string Text;
  if (!TakeSelection(Active, Text)) return;
  // A selection that begins with a mark is uncommented in that mark's style; any other is
  // commented in the style of the document's language.
  if (const int Style = LeadingCommentStyle(Text)) {
    InsertTextInEditor(Active, UncommentText(Text, Style), true);
    return;
  }
  const std::string Key = Active->GetDocumentName();
  const int Style =
      DefaultCommentStyle(HighlighterName(Active->seEditor->GetHighlighter()), !IsUntitled(Key) && IsPHPDocument(Key));
  InsertTextInEditor(Active, CommentText(Text, Style), true);
}

void TfmKLVMain::kdRecodeClick(TObject* Sender) {
  TfmEditor* Active = ActiveEditor();
  auto* Component = dynamic_cast<TComponent*>(Sender);
  std::string Text;
  if (!Component || !TakeSelection(Active, Text)) return;
  InsertTextInEditor(Active, RecodeText(Text, TRecodeOption(Component->GetTag())), true);
}

void TfmKLVMain::kdChangeTextCaseClick(TObject* Sender) {
  TfmEditor* Active = ActiveEditor();
  auto* Component = dynamic_cast<TComponent*>(Sender);
  std::string Text;
  if (!Component || !TakeSelection(Active, Text)) return;
  const auto Way = TCaseChange(Component->GetTag());
  if (const int Command = EditorCommandOfCaseChange(Way)) {
    Active->ShowEditorPage();
    Active->seEditor->CommandProcessor(TKlvEditorCommand(Command), '\0', nullptr);
    return;
  }
  InsertTextInEditor(Active, ChangeCaseText(Text, Way), true);
}
