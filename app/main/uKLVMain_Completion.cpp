// The main window's completion popup (KlvCP) and parameter hint (KlvCPParams): set up once
// after the reference base is filled, bound to the active document's edit control by
// BindEditingAids, and opened through the editing aids' engines with the last key the
// document windows recorded and the code explorer's findings of the active document.
#include <utility>

#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "aids/ParamHints.h"
#include "app/main/uKLVMain.h"
#include "editor/KlvCompletionProposal.h"

void TfmKLVMain::InitCompletion() {
  // The seventeen builders fill KlvCP once; the five lists keep its snapshot.
  AppTrace("AddGlobalCompletionItems");
  SetupKlvCP(KlvCP, AppOptions.CodeDelay);
  SetupKlvCPParams(KlvCPParams);
  AddGlobalCompletionItems(KlvCP);
  AppTrace("InitCompletion");
  CompletionLists = std::make_unique<TCompletionLists>();
  CompletionLists->InitCompletion(KlvCP, KlvCPParams);
  // Ctrl+Space and the trigger characters: the lists of the context at the caret; "(" and
  // Ctrl+Shift+Space: the parameters of the function before it.
  // The popup asks again, with the word typed since, when a big document's lists were narrowed
  // to the word typed before.
  KlvCP->OnExecute = [this](KlvCompletionType, TObject* Sender, std::string& Typed, int32_t&, int32_t&,
                            bool& CanExecute) { KlvCPExecute(Sender, Typed, CanExecute); };
  KlvCP->OnAfterCodeCompletion = MakeEvent(this, &TfmKLVMain::KlvCPAfterCodeCompletion);
  KlvCP->OnCancelled = MakeEvent(this, &TfmKLVMain::KlvCPCancelled);
  KlvCPParams->OnExecute = [this](KlvCompletionType, TObject* Sender, std::string&, int32_t&, int32_t&,
                                  bool& CanExecute) { KlvCPParamsExecute(Sender, CanExecute); };
}

void TfmKLVMain::KlvCPExecute(TObject*, const std::string& Typed, bool& CanExecute) {
  if (!CompletionLists || !KlvCP->GetActiveEditor()) {
    CanExecute = false;
    return;
  }
  // (A big document's names come once the worker built them.)
  RequestExplorerEntries();
  klv::aids::CompletionExecute(KlvCP, *CompletionLists, &CodeExplorerModel, LastEditorKey, LastEditorShift, Typed,
                               CanExecute);
}

void TfmKLVMain::KlvCPAfterCodeCompletion(TObject*, const std::string& Value, TShiftState, int32_t, char) {
  PendingTagBlank = {};
  if (auto* E = KlvCP->GetActiveEditor(); E && klv::aids::AfterCodeCompletion(E, Value))
    PendingTagBlank = {E, E->GetCaretY(), E->GetCaretX()};
  // The description of what went in, when the options ask for it.
  if (AppOptions.InfoAftPaste) DescribeWordInPanel(Value);
}

void TfmKLVMain::KlvCPCancelled(TObject*) {
  const TTagBlank Blank = std::exchange(PendingTagBlank, {});
  if (Blank.Editor && Blank.Editor == KlvCP->GetActiveEditor())
    klv::aids::WithdrawTagBlank(Blank.Editor, Blank.Line, Blank.Col);
}

void TfmKLVMain::KlvCPParamsExecute(TObject*, bool& CanExecute) {
  if (!CompletionLists || !KlvCPParams->GetActiveEditor()) {
    CanExecute = false;
    return;
  }
  RequestExplorerEntries();
  klv::aids::ParamsExecute(KlvCPParams, CompletionLists->ParamFuncNames(), &CodeExplorerModel, CanExecute);
}
