// The commands of the main window's panel trees on the bars and on the documents: the
// reference window and the legend on the help menu, the trees' shared popup menu pmManual
// with the code explorer's commands shown where they apply, and the documents the trees
// act on (going to an entry, inserting a node's text). Apart from uKLVMain_Trees.cpp,
// because the tree list's names clash with the bars' and the edit control's.
#include "aids/DocumentSearch.h"
#include "aids/uLegend.h"
#include "aids/uManuals.h"
#include "app/document/uEditor.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

void TfmKLVMain::BuildTreeCommands() {
  using M = TfmKLVMain;
  kdShowManuals = NewAction("kdShowManuals", Cp1251("Справо&чники..."), "", &M::kdShowManualsClick);
  kdLegend = NewAction("kdLegend", Cp1251("&Легенда..."), "", &M::kdLegendClick);
  kdExpandManual = NewAction("kdExpandManual", Cp1251("Развернуть все"), "", &M::kdExpandManualClick);
  kdCollapseManual = NewAction("kdCollapseManual", Cp1251("Свернуть все"), "", &M::kdCollapseManualClick);
  kdInsFromManual = NewAction("kdInsFromManual", Cp1251("&Вставить в редактор"), "", &M::kdInsFromManualClick);
  kdGoToEntered = NewAction("kdGoToEntered", Cp1251("Перейти на в&хождение"), "", &M::kdGoToEnteredClick);
  kdOpenFile = NewAction("kdOpenFile", Cp1251("&Перейти на файл"), "", &M::kdOpenFileClick);
  // The search commands' "Перейти по адресу" (made before these) serves the popup.

  AddMenuItem(miHelp, kdShowManuals, true);
  AddMenuItem(miHelp, kdLegend);

  pmManual = new TkdBarPopupMenu(this);
  pmManual->SetName("pmManual");
  pmManual->SetBarManager(kdBarManager);
  for (TAction* A : {kdExpandManual, kdCollapseManual, kdInsFromManual, kdGoToEntered, kdOpenFile, kdGoToAddr}) {
    TkdBarItemLink* L = pmManual->ItemLinks()->Add();
    L->SetItem(AddMenuItem(nullptr, A));
    L->SetBeginGroup(A == kdInsFromManual || A == kdGoToEntered);
  }
  PopupManualMenu = [this](const std::vector<TAction*>&) { pmManual->PopupAtCursor(); };
}

void TfmKLVMain::ShowManualPopup(bool GoToEntered, bool OpenFile, bool GoToAddr) {
  if (!pmManual) return;
  ButtonOf(kdGoToEntered)->SetVisible(GoToEntered ? ivAlways : ivNever);
  ButtonOf(kdOpenFile)->SetVisible(OpenFile ? ivAlways : ivNever);
  ButtonOf(kdGoToAddr)->SetVisible(GoToAddr ? ivAlways : ivNever);
  std::vector<TAction*> Shown;
  for (int32_t I = 0; I < pmManual->ItemLinks()->Count(); ++I) {
    auto* B = dynamic_cast<TkdBarButton*>(pmManual->ItemLinks()->GetItem(I)->GetItem());
    if (B && B->GetVisible() != ivNever)
      if (auto* A = dynamic_cast<TAction*>(B->GetAction())) Shown.push_back(A);
  }
  if (PopupManualMenu) PopupManualMenu(Shown);
}

std::string TfmKLVMain::TreesActiveDocumentKey() const {
  TfmEditor* E = ActiveEditor();
  return E ? E->GetDocumentName() : std::string();
}

void TfmKLVMain::TreesInsertText(const std::string& Text) { InsertTextInEditor(ActiveEditor(), Text, false); }

void TfmKLVMain::GoToExplorerEntry(int32_t Line, const std::string& FileName, int32_t Column) {
  if (Line <= 0) return;
  TfmEditor* E = FileName.empty() ? ActiveEditor() : FindEditorByName(FileName);
  if (!E && !FileName.empty() && !IsUntitled(FileName) && FileExists(FileName))
    E = OpenDocument(false, FileName, 0, true, "");
  if (!E) return;
  ActivateEditor(E->GetDocumentName(), true);
  // The jump must not replace the tree by the entries of the document it went to.
  ClickEditControl(E->seEditor);
  E->ShowEditorPage();
  klv::aids::GoToPositionInEditor(E->seEditor, Line, Column, 0);
}

void TfmKLVMain::kdShowManualsClick(TObject*) {
  TManualsHost Host;
  Host.StateImages = ilManuals;
  Host.ExpandAll = kdExpandManual;
  Host.CollapseAll = kdCollapseManual;
  Host.SetPopupTree = [this](TkdTreeList* Tree) { PopupTree = Tree; };
  ShowManuals(this, Host);
  // The window's tree is gone with it.
  if (PopupTree != tlManuals && PopupTree != tlCodeExplorer) PopupTree = nullptr;
}

void TfmKLVMain::kdLegendClick(TObject*) { ShowLegend(this); }
