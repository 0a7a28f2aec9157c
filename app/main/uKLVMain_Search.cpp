// The main window's commands that find and move (menu "П&оиск"): the search and replace
// dialogs with their shared search state, the repeat commands, the find in files with its
// result list and wait window, go to line, quick open, the code explorer's address and
// the external preview. The find in files runs on a worker: the window keeps painting and
// its cancel answers at once, while the main window itself takes no input.
#include <algorithm>
#include <chrono>

#include "aids/DocumentSearch.h"
#include "aids/FindInFiles.h"
#include "aids/OpenAddress.h"
#include "aids/uConfirmReplace.h"
#include "aids/uFindInFilesWait.h"
#include "aids/uGoTo.h"
#include "aids/uReplace.h"
#include "aids/uSearch.h"
#include "app/document/uEditor.h"
#include "app/dialogs/uFastOpen.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "app/dialogs/uSelFolder.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

using namespace klv::aids;

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Result lines longer than this show their line of text fitted to 350 pixels.
constexpr int32_t kResultLineFitWidth = 350;

}  // namespace

// What the search commands keep while the window lives, and the find in files' run.
struct TfmKLVMain::TSearchRun {
  TDocumentSearch Search;
  TGoToState GoTo;
  TOwnedObject<TFindInFilesThread> Thread;
  std::unique_ptr<TfmFindInFilesWait> Wait;
  TTimer* WindUp = nullptr;         // frees the wait window after the search
  std::vector<std::string> Values;  // the result list's item values
  bool Running = false;             // the worker has not said it is done
  bool Closing = false;             // the window goes: what the worker still hands over is dropped
  bool ListOpen = false;            // the result list's update is open
  int64_t FlushClock = 0;
  int32_t FlushCount = 0;
  // The files the matches were found in (a file's matches come together).
  std::string LastFile;
  int32_t Files = 0;
  std::function<void()> WindUpNow;  // what the wind-up timer does
  // Gone with the window: a wind-up queued without a pause finds it expired then.
  std::shared_ptr<char> Alive = std::make_shared<char>();
};

void TfmKLVMain::TSearchRunFree::operator()(TSearchRun* Run) const {
  if (Run && Run->Thread) {
    Run->Closing = true;
    Run->Thread->Cancel();
    Run->Thread->WaitFor();
  }
  delete Run;
}

TSearchState& TfmKLVMain::SearchState() { return SearchRun->Search.State(); }
TGoToState& TfmKLVMain::GoToState() { return SearchRun->GoTo; }

void TfmKLVMain::BuildSearchCommands() {
  using M = TfmKLVMain;
  SearchRun.reset(new TSearchRun);
  TDocumentSearch& S = SearchRun->Search;
  S.MakeConfirmation = [this]() -> std::unique_ptr<TReplaceConfirmation> {
    return std::make_unique<TConfirmReplaceWindow>(this);
  };
  S.Frame = [this] {
    const TPoint TopLeft = ClientToScreen(TPoint{0, 0});
    return TRect{TopLeft.x, TopLeft.y, TopLeft.x + GetClientWidth(), TopLeft.y + GetClientHeight()};
  };
  S.Inform = [](const std::string& Text) { MessageDlg(Text, mtInformation, TMsgDlgButtons{mbOK}, 0); };
  SearchRun->WindUp = new TTimer(this);
  SearchRun->WindUp->SetName("tmFindInFilesWindUp");
  SearchRun->WindUp->SetEnabled(false);
  SearchRun->WindUpNow = [this] {
    SearchRun->WindUp->SetEnabled(false);
    SearchRun->Thread.reset();  // it has said all it will
    // The main window takes input again in the same step as the wait window goes. Were
    // both to take it during the pause, a focus the window manager gives the one late (on
    // a busy display) and the program's own request for the other would each answer the
    // other's focus event with a request of its own, for ever: the loop would never get
    // to this timer.
    SetEnabled(true);
    SearchRun->Wait.reset();
    if (lbFindInFiles) lbFindInFiles->Invalidate();
    if (lbFindInFiles && lbFindInFiles->GetItems()->GetCount() == 0)
      MessageDlg(NotFoundText(SearchState().SearchText), mtInformation, TMsgDlgButtons{mbOK}, 0);
    else if (lbFindInFiles)
      // What the search found, once the wait window that counted it is gone.
      SetStatusText(StatusOperation, Cp1251("Найдено совпадений: ") + IntToStr(lbFindInFiles->GetItems()->GetCount()) +
                                         Cp1251(", в файлах: ") + IntToStr(SearchRun->Files));
  };
  SearchRun->WindUp->SetOnTimer(TNotifyEvent([this](TObject*) { SearchRun->WindUpNow(); }));

  kdFind = NewAction("kdFind", Cp1251("&Поиск текста..."), "Ctrl+F", &M::kdFindClick);
  kdFind->SetTag(0);
  kdSearchInFiles = NewAction("kdSearchInFiles", Cp1251("Поиск в ф&айлах..."), "Ctrl+Shift+F", &M::kdFindClick);
  kdSearchInFiles->SetTag(1);
  kdReplace = NewAction("kdReplace", Cp1251("&Замена текста..."), "Ctrl+R", &M::kdReplaceClick);
  kdFindNext = NewAction("kdFindNext", Cp1251("Найти &следующее"), "F3", &M::kdFindPriorClick);
  kdFindNext->SetTag(0);
  kdFindPrior = NewAction("kdFindPrior", Cp1251("Пр&едыдущее"), "Ctrl+F3", &M::kdFindPriorClick);
  kdFindPrior->SetTag(1);
  kdGo = NewAction("kdGo", Cp1251("Перей&ти на строку..."), "Ctrl+G", &M::kdGoClick);
  kdGoToAddr = NewAction("kdGoToAddr", Cp1251("Перейти по &адресу"), "", &M::kdGoToAddrClick);
  kdFastOpen = NewAction("kdFastOpen", Cp1251("&Быстрое открытие..."), "", &M::kdFastOpenClick);
  kdPreviewOrEdit = NewAction("kdPreviewOrEdit", Cp1251("Прос&мотреть"), "F9", &M::kdPreviewOrEditClick);
  kdPreviewInBrowser =
      NewAction("kdPreviewInBrowser", Cp1251("Вне&шний просмотр"), "Ctrl+F9", &M::kdPreviewInBrowserClick);

  // "П&оиск" stands between "&Правка" and "&Вид".
  miSearch = AddSubMenu(nullptr, Cp1251("П&оиск"));
  miSearch->SetName("miSearch");
  TkdBarItemLinks* Top = barMainMenu->ItemLinks();
  TkdBarItemLink* Link = Top->Add();
  Link->SetItem(miSearch);
  for (int32_t I = 0; I < Top->Count(); ++I)
    if (Top->GetItem(I)->GetItem() == miEdit) Link->SetIndex(I + 1);
  for (TAction* A : {kdFind, kdReplace, kdFindNext, kdFindPrior}) AddMenuItem(miSearch, A);
  AddMenuItem(miSearch, kdSearchInFiles, true);
  AddMenuItem(miSearch, kdGo, true);
  AddMenuItem(miSearch, kdFastOpen);
  AddMenuItem(miView, kdPreviewOrEdit, true);
  AddMenuItem(miView, kdPreviewInBrowser);
}

void TfmKLVMain::HookFindResultList() {
  // The result list draws its lines in four pieces and opens them on a click.
  if (!lbFindInFiles) return;
  lbFindInFiles->SetStyle(lbOwnerDrawFixed);
  lbFindInFiles->OnDrawItem = MakeEvent(this, &TfmKLVMain::lbFindInFilesDrawItem);
  lbFindInFiles->OnClick = MakeEvent(this, &TfmKLVMain::lbFindInFilesClick);
  lbFindInFiles->OnDblClick = MakeEvent(this, &TfmKLVMain::lbFindInFilesClick);
}

// ---------------------------------------------------------------------------------------
// Search and replace.

void TfmKLVMain::kdFindClick(TObject* Sender) {
  TfmEditor* Editor = ActiveEditor();
  auto* Command = dynamic_cast<TComponent*>(Sender);
  if (!Editor) return;
  Editor->ShowEditorPage();
  ShowSearchDialog(false, Editor, Command ? int32_t(Command->GetTag()) : 0);
}

void TfmKLVMain::kdReplaceClick(TObject*) {
  TfmEditor* Editor = ActiveEditor();
  if (!Editor) return;
  Editor->ShowEditorPage();
  ShowSearchDialog(true, Editor, 0);
}

void TfmKLVMain::kdFindPriorClick(TObject* Sender) {
  TfmEditor* Editor = ActiveEditor();
  auto* Command = dynamic_cast<TComponent*>(Sender);
  if (!Editor) return;
  Editor->ShowEditorPage();
  SearchInEditor(false, Command && Command->GetTag() == 1, Editor->seEditor, false);
}

int32_t TfmKLVMain::SearchInEditor(bool Replace, bool Backwards, TKlvEdit* Editor, bool Collect) {
  // An expression the engine refuses is shown in the standard error box; the state keeps it.
  try {
    return SearchRun->Search.SearchInEditor(Replace, Backwards, Editor, Collect);
  } catch (const Exception&) {
    Application->HandleException(this);
  }
  return 0;
}

void TfmKLVMain::ShowSearchDialog(bool Replace, TfmEditor* Editor, int32_t Page) {
  if (!Editor) return;
  if (FindInFilesRunning()) {
    MessageBeep(0);  // one find in files at a time
    return;
  }
  TSearchState& State = SearchState();
  State.SearchTextHistory = AppExtras.SearchTextHistory;
  State.ReplaceTextHistory = AppExtras.ReplaceTextHistory;
  State.InFolder = AppExtras.FindInFolder;
  State.SubFolders = AppExtras.FindSubFolders;
  State.Folder = AppExtras.FindFolder;
  State.FileMask = AppExtras.FindFileMask;
  std::unique_ptr<TfmSearch> Dialog(Replace ? new TfmReplace(this) : new TfmSearch(this));
  Dialog->AfterConstruction();
  Dialog->PickFolder = [this](const std::string& Start, std::string& Chosen) {
    TBrowseFolder Browse(nullptr);
    Browse.SetOwnerHandle(GetHandle());
    Browse.SetDirectory(Start);
    if (!Browse.Execute()) return false;
    Chosen = Browse.GetDirectory();
    return true;
  };
  if (!Replace) Dialog->SetPage(Page);
  Dialog->SetValues(OpenSearchDialog(State, Editor->seEditor, Replace, Dialog->GetPage()));
  if (Dialog->ShowModal() != mrOk) return;
  TSearchDialogValues Values = Dialog->GetValues();
  const bool InFiles = !Replace && Dialog->GetPage() == FindInFilesPage;
  Dialog.reset();
  AcceptSearchDialog(State, Values, Replace);
  AppExtras.SearchTextHistory = State.SearchTextHistory;
  if (Replace) AppExtras.ReplaceTextHistory = State.ReplaceTextHistory;
  AppExtras.FindInFolder = State.InFolder;
  AppExtras.FindSubFolders = State.SubFolders;
  AppExtras.FindFolder = State.Folder;
  AppExtras.FindFileMask = State.FileMask.empty() ? std::string("*.*") : State.FileMask;
  if (State.SearchText.empty()) return;
  if (InFiles) {
    FindInFiles(Values.InFolder, Values.Folder);
    return;
  }
  try {
    SearchRun->Search.SearchAfterDialog(Replace, Editor->seEditor);
  } catch (const Exception&) {
    State.SearchFromCaret = true;
    Application->HandleException(this);
  }
}

// ---------------------------------------------------------------------------------------
// Find in files.

bool TfmKLVMain::FindInFilesRunning() const { return SearchRun && (SearchRun->Running || SearchRun->Wait); }

TForm* TfmKLVMain::FindInFilesWaitWindow() const { return SearchRun ? SearchRun->Wait.get() : nullptr; }

void TfmKLVMain::CancelFindInFiles() {
  if (SearchRun && SearchRun->Thread) SearchRun->Thread->Cancel();
}

std::string TfmKLVMain::FindResultValue(int32_t Index) const {
  // The list may have been cleared by its popup since: its values went with it.
  if (!lbFindInFiles || Index < 0 || size_t(lbFindInFiles->GetItems()->GetCount()) != SearchRun->Values.size() ||
      size_t(Index) >= SearchRun->Values.size())
    return {};
  return SearchRun->Values[size_t(Index)];
}

void TfmKLVMain::FindInFiles(bool InFolder, const std::string& Folder) {
  TSearchRun& Run = *SearchRun;
  if (FindInFilesRunning() || !lbFindInFiles) {
    MessageBeep(0);
    return;
  }
  const TSearchState& State = SearchState();
  lbFindInFiles->GetItems()->Clear();
  Run.Values.clear();
  Run.LastFile.clear();
  Run.Files = 0;
  SetStatusText(StatusOperation, "");
  // Each run shows its list about once a second from its own start.
  Run.FlushClock = NowMs();
  Run.FlushCount = 0;
  ShowDockPanel(dpFindInFiles, 1);

  TFindOptions Options;
  Options.Text = State.SearchText;
  Options.CaseSensitive = State.CaseSensitive;
  Options.WholeWords = State.WholeWords;
  Options.RegularExpression = State.RegularExpression;
  TFindSource Source;
  if (!InFolder) {
    // The documents' texts are taken here, on the window thread, before the worker starts.
    for (TfmEditor* E : EditorList()) Source.Documents.push_back({E->GetDocumentName(), E->seEditor->GetAllText()});
  } else if (!Folder.empty() && DirectoryExists(Folder)) {
    if (auto Native = klv::platform::NativePath(Folder)) Source.Folder = *Native;
    Source.Mask = State.FileMask.empty() ? std::string("*.*") : State.FileMask;
    Source.Subfolders = State.SubFolders;
  }
  // A folder that is empty or gone: nothing is searched.
  const bool Nothing = InFolder && Source.Folder.empty();

  Run.Wait.reset(new TfmFindInFilesWait(nullptr));
  Run.Wait->AfterConstruction();
  Run.Wait->OnCancel = [this] { CancelFindInFiles(); };
  SetLabelTextNow(Run.Wait->lbSearchText, FitTextToWidth(State.SearchText, Run.Wait->lbSearchText->GetWidth()));
  Run.Wait->Show();
  Run.Wait->Repaint();
  Update();  // what the shown list and the wait window left unpainted, not all of it again
  SetEnabled(false);
  lbFindInFiles->GetItems()->BeginUpdate();
  Run.ListOpen = true;
  Run.Running = true;

  auto Thread = TOwnedObject<TFindInFilesThread>(new TFindInFilesThread(Options, Nothing ? TFindSource{} : Source));
  Thread->OnHits = [this](std::vector<TFindHit>&& Hits) {
    TSearchRun& R = *SearchRun;
    if (R.Closing || Destroying) return;
    TStrings* Items = lbFindInFiles->GetItems();
    // The hits of one line come one after another and fit to the same text: it is measured
    // once for them, not once for each (a minified page holds thousands on a line).
    std::string FitFrom, Fitted;
    const std::function<std::string(const std::string&)> Fit = [&](const std::string& T) {
      if (T != FitFrom || Fitted.empty()) {
        Fitted = FitTextToWidth(T, kResultLineFitWidth);
        FitFrom = T;
      }
      return Fitted;
    };
    std::string Text;
    for (const TFindHit& H : Hits) {
      FormFindResult(H, Fit, Text, &R.Values.emplace_back());
      Items->Add(Text);
      if (R.Files == 0 || H.NativePath() != R.LastFile) {
        R.LastFile = H.NativePath();
        ++R.Files;
      }
    }
    if (R.Wait && !Hits.empty()) {
      SetLabelTextNow(R.Wait->lbDoc, FitPathToWidth(Hits.back().File(), R.Wait->lbDoc->GetWidth()));
      SetLabelTextNow(R.Wait->lbCount, IntToStr(Items->GetCount()));
      R.Wait->StepActivity();
    }
    // The list shows what it holds about once a second, not after every batch.
    const int64_t Now = NowMs();
    if (Now - R.FlushClock > 1000 && Items->GetCount() > R.FlushCount) {
      R.FlushCount = Items->GetCount();
      R.FlushClock = Now;
      Items->EndUpdate();
      lbFindInFiles->Repaint();
      Items->BeginUpdate();
    }
  };
  Thread->OnProgress = [this](int32_t Done, int32_t Total, const std::string&) {
    TSearchRun& R = *SearchRun;
    if (R.Closing || Destroying || !R.Wait) return;
    R.Wait->pbFindInFiles->SetRange(0, std::max(Total, 1));
    R.Wait->pbFindInFiles->SetPosition(Done);
  };
  Thread->OnDone = [this](bool, const std::string& Error) {
    TSearchRun& R = *SearchRun;
    R.Running = false;
    if (R.Closing || Destroying) return;
    if (R.ListOpen) {
      lbFindInFiles->GetItems()->EndUpdate();
      R.ListOpen = false;
    }
    Update();
    if (TfmEditor* First = ActiveEditor()) First->seEditor->Invalidate();
    if (R.Wait) R.Wait->pbFindInFilesProgress->SetPosition(R.Wait->pbFindInFilesProgress->GetMax());
    if (!Error.empty()) TThread::Queue(nullptr, [Error] { ShowMessage(Error); });
    // The wait window goes after a short pause, outside the worker's call: the box that
    // may follow must not hold the worker.
    if (FindInFilesWindUpMs > 0) {
      R.WindUp->SetInterval(FindInFilesWindUpMs);
      R.WindUp->SetEnabled(true);
    } else {
      // No pause: queued for the loop, not a timer, whose shortest wait is ten times
      // longer than a small search takes to list its findings.
      TThread::Queue(nullptr, [this, Alive = std::weak_ptr<char>(R.Alive)] {
        if (!Alive.expired()) SearchRun->WindUpNow();
      });
    }
  };
  Run.Thread = std::move(Thread);
  Run.Thread->Start();
}

TfmKLVMain::TFindResultPieces TfmKLVMain::SplitFindResult(const std::string& T, const std::string& Value) {
  auto Number = [&](char Open, char Close, int32_t Default) {
    const size_t A = Value.find(Open);
    if (A == std::string::npos) return Default;
    const size_t B = Value.find(Close, A + 1);
    if (B == std::string::npos) return Default;
    return StrToIntDef(Value.substr(A + 1, B - A - 1), Default);
  };
  const size_t P = size_t(std::max(Number('(', ')', 1), 1));
  const size_t L = size_t(std::max(Number(')', '-', 0), 0));
  TFindResultPieces R;
  // A shortened line may put the match past its end: the pieces then stop at the text's end.
  const std::string Head = T.substr(0, std::min(P - 1, T.size()));
  const size_t Close = Head.find("): ");
  if (Close != std::string::npos) R.Head = Head.substr(0, Close + 3);
  R.Before = Head.substr(R.Head.size());
  if (P - 1 < T.size()) {
    R.Match = T.substr(P - 1, L);
    R.Tail = T.substr(P - 1 + R.Match.size());
  }
  return R;
}

void TfmKLVMain::lbFindInFilesDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState) {
  TCanvas* Canvas = lbFindInFiles->GetCanvas();
  const TFindResultPieces Pieces = SplitFindResult(lbFindInFiles->GetItems()->Get(Index), FindResultValue(Index));
  Canvas->FillRect(Rect);
  const std::string FontName = lbFindInFiles->GetFont()->GetName();
  int32_t X = Rect.left + 2;
  // Each result shows its picture first.
  if (ilMain && ilMain->GetCount() > FindResultImage) {
    ilMain->Draw(Canvas, X, Rect.top + std::max(0, (Rect.bottom - Rect.top - ilMain->GetHeight()) / 2),
                 FindResultImage);
    X += ilMain->GetWidth() + 2;
  }
  auto Piece = [&](const std::string& Text, TColor Colour, bool Bold) {
    if (Text.empty()) return;
    Canvas->GetFont()->SetColor(Colour);
    Canvas->GetFont()->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
    Canvas->TextOut(X, Rect.top, Text);
    X += MeasureTextWidth(Text, FontName, Bold, false);
  };
  Piece(klv::platform::FileNameShown(Pieces.Head), cl3DDkShadow, false);  // the file's name as a person reads it
  Piece(Pieces.Before, clBlack, false);
  Piece(Pieces.Match, clBlack, true);
  Piece(Pieces.Tail, clBlack, false);
}

void TfmKLVMain::lbFindInFilesClick(TObject*) {
  const int32_t I = lbFindInFiles ? lbFindInFiles->GetItemIndex() : -1;
  if (I < 0) return;
  std::string File;
  int32_t Line = 0, Column = 0;
  if (!ParseFindResult(lbFindInFiles->GetItems()->Get(I), FindResultValue(I), File, Line, Column)) return;
  GoToPosition(Line, File, std::max(Column, 1), 0, true);
}

// ---------------------------------------------------------------------------------------
// Going to a place.

void TfmKLVMain::GoToPosition(int32_t Line, const std::string& FileName, int32_t Column, int32_t AbsolutePosition,
                              bool Activate) {
  if (Line <= 0) return;
  TfmEditor* Target = ActiveEditor();
  if (!FileName.empty()) {
    if (!IsInFilesList(FileName) && FileExists(FileName)) OpenDocument(false, FileName, 0, true, "");
    Target = FindEditorByName(FileName);
  }
  if (!Target) return;
  if (Activate) ActivateEditor(Target->GetDocumentName(), true);
  Target->ShowEditorPage();
  GoToPositionInEditor(Target->seEditor, Line, Column, AbsolutePosition);
}

void TfmKLVMain::kdGoClick(TObject*) {
  TfmEditor* Editor = ActiveEditor();
  if (!Editor) return;
  Editor->ShowEditorPage();
  TGoToTarget Target;
  if (ExecuteGoTo(this, GoToState(), Target))
    GoToPosition(Target.Line, "", Target.Column, Target.AbsolutePosition, true);
}

void TfmKLVMain::kdFastOpenClick(TObject*) {
  std::string Folder, Name;
  if (TfmEditor* Editor = ActiveEditor()) {
    const std::string Key = Editor->GetDocumentName();
    if (!IsUntitled(Key)) {
      const std::string Dir = ExtractFilePath(Key);
      if (DirectoryExists(Dir)) Folder = IncludeTrailingPathDelimiter(Dir);
      if (FileExists(Key)) Name = ExtractFileName(Key);
    }
  }
  const std::string Target = ExecuteFastOpen(this, OpenDialog, Folder, Name);
  if (!Target.empty()) OpenDocument(false, Target, 0, true, "");
}

void TfmKLVMain::kdPreviewOrEditClick(TObject*) {
  // The active document shows its other page; the check follows the page shown.
  TfmEditor* Editor = ActiveEditor();
  if (!Editor) return;
  Editor->TabSetChange(Editor->ActivePage() == 1 ? 0 : 1);
  kdPreviewOrEdit->SetChecked(Editor->ActivePage() == 1);
}

void TfmKLVMain::kdPreviewInBrowserClick(TObject*) {
  TfmEditor* Editor = ActiveEditor();
  if (!Editor) return;
  if (AppOptions.SaveForPreview) kdSave->Execute();
  const std::string Key = Editor->GetDocumentName();
  if (IsUntitled(Key)) {
    MessageDlg(Cp1251("Документ не сохранялся!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  std::string Message;
  if (OpenPreviewTarget(MapPathToURL(Key), &Message) != TOpenResult::Opened)
    MessageDlg(Message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}
