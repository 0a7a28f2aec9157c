// The main window's settings and help dialogs: options, highlighting, document templates,
// file associations, the user buffer, help and the small launchers of the Help menu. Each
// dialog lives in a unit of its own and reaches the window through a small host interface,
// implemented here over the window's members.
#include <memory>
#include <string>

#include "app/services/DefaultCodeTemplates.h"
#include "app/services/DocumentTemplates.h"
#include "app/dialogs/uAbout.h"
#include "app/dialogs/uAdvices.h"
#include "app/document/uEditor.h"
#include "app/services/uFilesAssociate.h"
#include "app/dialogs/uFilesAssociate_Form.h"
#include "app/dialogs/uHelp.h"
#include "app/dialogs/uHighlighters.h"
#include "app/main/uKLVMain.h"
#include "app/dialogs/uNewInVer.h"
#include "app/dialogs/uParams.h"
#include "app/dialogs/uTemplates.h"
#include "app/dialogs/uThanks.h"
#include "app/dialogs/uUserBuffer.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Dialogs.h"
#include "docking/kdDockControl.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

namespace {

using M = TfmKLVMain;

// Built on the stack by ShowParams for a single run of the dialog. Options, extras and the address
// list are handed out by reference, so what the dialog writes there lands directly in the window's
// own members, with no copy to bring back. ParamsApplied then carries the new values to the
// timers, panels and open documents.
class TParamsHost : public IParamsHost {
 public:
  explicit TParamsHost(TfmKLVMain& W) : Window(W) {}
  TAppOptions& ParamsOptions() override { return Window.AppOptions; }
  TAppExtras& ParamsExtras() override { return Window.AppExtras; }
  std::vector<TReplaceAddrsList>& ParamsAddressList() override { return Window.ReplaceAddrsList; }
  TColor ParamsChooseColor(TColor Color) override { return Window.ExecuteColorDialog(Color); }
  // May be null: kdOpenClick creates the dialog when it finds none, so a caller has to check the
  // pointer.
  TOpenDialog* ParamsOpenDialog() override { return Window.OpenDialog; }
  std::string ParamsDocumentFilter() override { return Window.SaveDialog ? Window.SaveDialog->GetFilter() : ""; }
  void ParamsApplied() override { Window.ApplyParams(); }

 private:
  TfmKLVMain& Window;
};

class THighlightersHost : public IHighlightersHost {
 public:
  explicit THighlightersHost(TfmKLVMain& W) : Window(W) {}
  // On false both outputs are left as they were. On true Key is the document's name, a full path
  // or an untitled caption, and Highlighter can be null, since an untitled document starts with
  // none.
  bool ActiveDocument(TKlvCustomHighlighter*& Highlighter, std::string& Key) override {
    TfmEditor* E = Window.ActiveEditor();
    if (!E) return false;
    Highlighter = E->seEditor->GetHighlighter();
    Key = E->GetDocumentName();
    return true;
  }
  TColor ExecuteColorDialog(TColor Initial) override { return Window.ExecuteColorDialog(Initial); }

 private:
  TfmKLVMain& Window;
};

class TTemplatesHost : public ITemplatesHost {
 public:
  explicit TTemplatesHost(TfmKLVMain& W) : Window(W) {}
  // FileName goes both ways: it is the name proposed when the dialog opens, and it is overwritten
  // only after the user accepts. A cancelled or absent dialog returns false and leaves it
  // unchanged.
  bool ExecuteOpenDialog(std::string& FileName) override {
    TOpenDialog* D = Window.OpenDialog;
    if (!D) return false;
    D->SetFileName(FileName);
    if (!D->Execute()) return false;
    FileName = D->GetFileName();
    return true;
  }

 private:
  TfmKLVMain& Window;
};

}  // namespace

// Creates the actions first, then places them. The menus they go into must already exist, and so
// must kdOpen with its button in the File menu, because BuildTemplatesSubmenu looks for it there.
void TfmKLVMain::BuildDialogCommands() {
  kdHighlighters = NewAction("kdHighlighters", Cp1251("Подсветка &синтаксиса..."), "", &M::kdHighlightersClick);
  kdHighlighters->SetHint(Cp1251("Настройка подсветки синтаксиса"));
  kdTemplates = NewAction("kdTemplates", Cp1251("&Шаблоны..."), "", &M::kdTemplatesClick);
  kdTemplates->SetHint(Cp1251("Редактировать список шаблонов"));
  kdExtAssociate = NewAction("kdExtAssociate", Cp1251("&Ассоциировать файлы..."), "", &M::kdExtAssociateClick);
  kdExtAssociate->SetHint(Cp1251("Связать файлы с программой"));
  kdUserBuffer = NewAction("kdUserBuffer", Cp1251("По&льзовательский буфер..."), "", &M::kdUserBufferClick);
  kdUserBuffer->SetHint(Cp1251("Вставка зарезервированных значений"));
  // F1 describes the word at the caret (kdWhatText); the help has no key of its own.
  kdHelp = NewAction("kdHelp", Cp1251("&Вызов справки"), "", &M::kdHelpClick);
  // The same context number that kdHelpClick opens; change the two together.
  kdHelp->SetHelpContext(1);
  kdNewInVer = NewAction("kdNewInVer", Cp1251("Новое в версии..."), "", &M::kdNewInVerClick);
  kdAdvices = NewAction("kdAdvices", Cp1251("Полезные советы..."), "", &M::kdAdvicesClick);
  kdThanks = NewAction("kdThanks", Cp1251("&Благодарности..."), "", &M::kdThanksClick);
  kdGoToSite = NewAction("kdGoToSite", Cp1251("Перейти на &сайт проекта"), "", &M::kdGoToSiteClick);
  kdSendEmail = NewAction("kdSendEmail", Cp1251("Написать &письмо автору"), "", &M::kdSendEmailClick);

  AddMenuItem(miView, kdHighlighters, true);
  BuildHighlightersMenu();
  AddMenuItem(miView, kdExtAssociate);
  AddMenuItem(miFile, kdTemplates, true);
  BuildTemplatesSubmenu();
  AddMenuItem(miEdit, kdUserBuffer, true);
  AddMenuItem(miHelp, kdHelp, true);
  for (TAction* A : {kdNewInVer, kdAdvices, kdThanks}) AddMenuItem(miHelp, A);
  AddMenuItem(miHelp, kdGoToSite, true);
  AddMenuItem(miHelp, kdSendEmail);
}

// Called once while the menus are built. It only sets up two fixed items, the list and the
// disabled placeholder; their contents and visibility are settled by kdNewWithTemplatePopup at
// each opening.
void TfmKLVMain::BuildTemplatesSubmenu() {
  // "Новый по шаблону" after "&Открыть файл...": the templates' list, or a disabled
  // "<нет шаблонов>".
  kdNewWithTemplate = AddSubMenu(miFile, Cp1251("Новый по шаблону"));
  kdNewWithTemplate->SetName("kdNewWithTemplate");
  kdNewWithTemplate->OnPopup = MakeEvent(this, &TfmKLVMain::kdNewWithTemplatePopup);
  TkdBarItemLinks* FileLinks = miFile->ItemLinks();
  if (TkdBarButton* Open = ButtonOf(kdOpen))
    for (int32_t I = 0; I < FileLinks->GetCount(); ++I)
      if (FileLinks->GetItem(I)->GetItem() == Open) {
        // Relies on the submenu just added being the File menu's last link. With six links and the
        // open command at index 1, link 5 moves to index 2. If the open command has no button or
        // is not in this menu, the submenu stays at the end.
        FileLinks->GetItem(FileLinks->GetCount() - 1)->SetIndex(I + 1);
        // The move has renumbered the links after this one, so the search must not go on.
        break;
      }
  kdTemplatesList = new TkdBarListItem(this);
  kdTemplatesList->SetBarManager(kdBarManager);
  kdTemplatesList->SetName("kdTemplatesList");
  kdTemplatesList->SetCaption(Cp1251("Шаблоны"));
  kdTemplatesList->SetShowNumbers(false);
  kdTemplatesList->OnClick = MakeEvent(this, &TfmKLVMain::kdTemplatesListClick);
  kdNewWithTemplate->ItemLinks()->Add()->SetItem(kdTemplatesList);
  kdNoTemplates = new TkdBarButton(this);
  kdNoTemplates->SetBarManager(kdBarManager);
  kdNoTemplates->SetName("kdNoTemplates");
  kdNoTemplates->SetCaption(Cp1251("<нет шаблонов>"));
  kdNoTemplates->SetEnabled(false);
  kdNewWithTemplate->ItemLinks()->Add()->SetItem(kdNoTemplates);
}

void TfmKLVMain::kdNewWithTemplatePopup(TObject*) {
  // The result is true when there are no templates. Refilling at each opening lets templates added
  // or removed since the last one show up without a restart.
  const bool None = FillTemplatesSubmenu(kdTemplatesList->GetItems());
  kdNoTemplates->SetVisible(None ? ivAlways : ivNever);
}

// The chosen entry is turned into a path, and an empty path opens nothing. The empty file name
// makes OpenDocument create an untitled document, number 0 gives it the next free number, and the
// template supplies its text and, by its extension, its highlighter.
void TfmKLVMain::kdTemplatesListClick(TObject*) {
  const int32_t I = kdTemplatesList->GetItemIndex();
  if (I < 0 || I >= kdTemplatesList->GetItems()->GetCount()) return;
  const std::string Path = klv::app::ReadTemplateFile(kdTemplatesList->GetItems()->Get(I));
  if (Path.empty()) return;
  OpenDocument(false, "", 0, true, Path);
}

void TfmKLVMain::kdParamsClick(TObject*) { ShowParams(0); }

void TfmKLVMain::ShowParams(int32_t Page) {
  // Lives on this stack frame, so ExecuteParams must not keep the host after it returns.
  TParamsHost Host(*this);
  ExecuteParams(Host, Page);
}

// Spreads AppOptions to what is already running. The pointer checks let it run while the
// completion window, the autosave timer or the explorer thread does not exist.
void TfmKLVMain::ApplyParams() {
  ApplyDockingSettings();
  if (KlvCP) KlvCP->SetTimerInterval(AppOptions.CodeDelay);
  if (tmAutoSave) tmAutoSave->SetInterval(static_cast<uint32_t>(AppOptions.AutoSaveInt));
  ApplyMarkerColours();
  // The explorer's next rebuild folds the categories as set; its paths are coloured by the
  // option at each painting.
  if (CodeExplorerThread) CodeExplorerThread->SetCollapseCats(AppOptions.CollapseCats);
  RepaintCodeExplorer();
  ApplyExplorerOptions();
  // EditorCount and Editors skip closed windows by the same rule, so each index here yields a live
  // document.
  for (int32_t I = 0; I < EditorCount(); ++I) ApplyEditorOptions(Editors(I));
}

void TfmKLVMain::kdHighlightersClick(TObject*) {
  THighlightersHost Host(*this);
  ShowHighlightersDialog(this, Host);
}

void TfmKLVMain::kdTemplatesClick(TObject*) {
  TTemplatesHost Host(*this);
  TfmEditor* E = ActiveEditor();
  // With no active document the dialog gets an empty name.
  ShowTemplatesDialog(this, Host, E ? E->GetDocumentName() : std::string());
}

void TfmKLVMain::kdExtAssociateClick(TObject*) {
  std::unique_ptr<TfmFilesAssociate> Dialog(new TfmFilesAssociate(this));
  // Set before AfterConstruction, so the handler is in place for whatever runs there. Capturing
  // the window is sound because the dialog is destroyed when this method returns.
  Dialog->OnFileProps = [this](bool Unregister) { RegisterFilePropsExtension(Unregister, false); };
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}

void TfmKLVMain::kdUserBufferClick(TObject*) { ShowUserBufferDialog(this); }

void TfmKLVMain::kdHelpClick(TObject*) { ShowHelpContext(1); }
void TfmKLVMain::kdNewInVerClick(TObject*) { ShowNewInVersion(this); }
void TfmKLVMain::kdAdvicesClick(TObject*) { ShowAdvices(this); }
void TfmKLVMain::kdThanksClick(TObject*) { ShowThanks(this); }
void TfmKLVMain::kdGoToSiteClick(TObject*) { OpenProjectSite(); }
void TfmKLVMain::kdSendEmailClick(TObject*) { WriteToAuthor(); }

void TfmKLVMain::LoadCodeTemplates() {
  // The user's "AC.dci" alone when it exists (even empty), else the built-in templates.
  klv::app::LoadCodeTemplates(AutoComplete->GetAutoCompleteList(), DataFolder());
}

void TfmKLVMain::WriteAssociationsAtStart() {
  // Never raises: a failed write of the desktop's entry leaves the start as it was.
  AppTrace("OpenInVerb");
  std::string Error;
  // The first trace line precedes the attempt and the second follows a failure, so "OpenInVerb"
  // alone in the trace means no failure was reported.
  if (!klv::app::WriteOpenInVerbAtStart(&Error)) AppTrace("OpenInVerb failed");
}
