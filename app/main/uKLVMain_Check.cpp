// The syntax check of the active PHP or Perl document (F8): the document is saved, its
// interpreter runs on a worker thread (the window keeps working and repainting, and a
// second F8 meanwhile is refused), and the output goes into the description panel; the
// line it names becomes the document's error line, painted white on dark red, with the
// caret on it.
#include <atomic>

#include "aids/DocumentSearch.h"
#include "aids/SyntaxCheck.h"
#include "app/parts/HostHighlighters.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "app/dialogs/uParams.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

namespace {

// The interpreter's run: the output and line reach the window thread in one call at its end.
class TCheckThread : public TThread {
  KLV_CLASS(TCheckThread, TThread)
 public:
  TCheckThread(klv::aids::TCheckLanguage Language, std::string Interpreter, std::string Params, std::string Path,
               int TimeLimitMs)
      : TThread(true),
        FLanguage(Language),
        FInterpreter(std::move(Interpreter)),
        FParams(std::move(Params)),
        FPath(std::move(Path)),
        FTimeLimitMs(TimeLimitMs) {}
  std::function<void(const klv::aids::TSyntaxCheckResult&)> OnDone;
  std::atomic<bool> Cancel{false};

 protected:
  void Execute() override {
    const klv::aids::TSyntaxCheckResult R =
        klv::aids::RunSyntaxCheck(FLanguage, FInterpreter, FParams, FPath, FTimeLimitMs, &Cancel);
    if (!Cancel)
      Synchronize(TThreadMethod([&] {
        if (OnDone) OnDone(R);
      }));
  }

 private:
  klv::aids::TCheckLanguage FLanguage;
  std::string FInterpreter, FParams, FPath;
  int FTimeLimitMs;
};

}  // namespace

KLV_CLASS_IMPL(TCheckThread)

struct TfmKLVMain::TCheckState {
  TOwnedObject<TCheckThread> Thread;
  std::string Key;       // the checked document
  bool Running = false;  // until its result is shown
  bool Closing = false;  // the window goes: a result that still arrives is dropped
};

void TfmKLVMain::TCheckStateFree::operator()(TCheckState* State) const {
  if (State && State->Thread) {
    // The interpreter is killed and the thread ends before the window goes.
    State->Closing = true;
    State->Thread->Cancel = true;
    State->Thread->WaitFor();
  }
  delete State;
}

bool TfmKLVMain::CheckRunning() const { return CheckState && CheckState->Running; }

void TfmKLVMain::BuildCheckCommand() {
  kdCheckCode = NewAction("kdCheckCode", Cp1251("Про&верка PHP/Perl"), "F8", &TfmKLVMain::kdCheckCodeClick);
  kdCheckCode->SetHint(Cp1251("Проверка синтаксиса PHP/Perl"));
  // After the text tools of "Сервис".
  AddMenuItem(miTools, kdCheckCode);
}

void TfmKLVMain::kdCheckCodeClick(TObject*) {
  using klv::aids::TCheckLanguage;
  TfmEditor* Editor = ActiveEditor();
  if (!Editor || !Editor->seEditor->GetHighlighter()) return;
  if (CheckState && CheckState->Running) {
    MessageBeep(0);  // one check at a time
    return;
  }
  const klv::app::THostHighlighters& H = klv::app::HostHighlighters();
  const TKlvCustomHighlighter* Hl = Editor->seEditor->GetHighlighter();
  TCheckLanguage Language;
  if (Hl == H.Shared->KlvPerl)
    Language = TCheckLanguage::Perl;
  else if (Hl == H.Shared->KlvPHP || Hl == H.Multi)
    Language = TCheckLanguage::PHP;
  else {
    MessageDlg(Cp1251("Проверка только для PHP или Perl кода!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  const bool Perl = Language == TCheckLanguage::Perl;
  const std::string Interpreter = Perl ? AppOptions.PathPerl : AppOptions.PathPHP;
  if (!FileExists(Interpreter)) {
    MessageDlg(Cp1251("Выполняемый файл PHP или Perl не найден!"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    ShowParams(kParamsCheckPage);
    return;
  }
  const std::string Key = Editor->GetDocumentName();
  if (IsUntitled(Key)) {
    MessageDlg(Cp1251("Документ не сохранялся!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // The check reads the file on disk, also when this save failed.
  kdSave->Execute();
  if (!CheckState) CheckState.reset(new TCheckState);
  CheckState->Key = Key;
  CheckState->Running = true;
  CheckState->Thread.reset(new TCheckThread(Language, Interpreter, Perl ? AppOptions.ParamsPerl : AppOptions.ParamsPHP,
                                            Key, CheckTimeLimitMs));
  CheckState->Thread->OnDone = [this](const klv::aids::TSyntaxCheckResult& R) { ShowCheckResult(R); };
  SetStatusText(StatusOperation, Cp1251("Проверка синтаксиса..."));
  CheckState->Thread->Start();
}

void TfmKLVMain::ShowCheckResult(const klv::aids::TSyntaxCheckResult& R) {
  SetStatusText(StatusOperation, "");
  const std::string Key = CheckState->Key;
  // The thread has said all it will; the next check frees it.
  CheckState->Running = false;
  if (ShutdownStarted || CheckState->Closing) return;
  TfmEditor* Editor = FindEditorByName(Key);
  if (Editor) Editor->ShowEditorPage();
  // The output goes into the description panel, shown and emptied first.
  ShowDockPanel(dpDescriptionHint, 1);
  ClearDescriptionHint();
  if (meHintDesc) meHintDesc->SetText(R.Text);
  if (!Editor) return;  // closed meanwhile
  Editor->ErrorLine = R.Line;
  klv::aids::GoToPositionInEditor(Editor->seEditor, R.Line, 1, 0);  // nothing when no line was named
  Editor->seEditor->Invalidate();
}
