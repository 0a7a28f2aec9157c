// The main window's life cycle: the program's main block, creation (the write probe, the
// data folder, first run and new version, the set-up and the settings in fixed orders, the
// reference data), the first showing, the close rules and shut-down.
#include "app/main/uKLVMain.h"

#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "aids/AutoCorrectList.h"
#include "aids/CodeExplorerScan.h"
#include "aids/CodeTemplates.h"
#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "aids/ParamHints.h"
#include "aids/ManualsTree.h"
#include "app/services/ClipboardViewer.h"
#include "app/main/MainImages.h"
#include "app/dialogs/uAbout.h"
#include "app/services/uConsts.h"
#include "app/document/uEditor.h"
#include "app/dialogs/uHelp.h"
#include "classlib/ComCtrls.h"
#include "classlib/Dialogs.h"
#include "platform/win32_shell.h"
#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEditBigBlocks.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvCompletionProposal.h"
#include "lookandfeel/kcPC.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"
#include "platform/LargeBuffer.h"
#include "platform/win32_kernel.h"
#include "refbase/uBase.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileOperations.h"

TfmKLVMain* fmKLVMain = nullptr;

// The metaclasses of the main window, the hand-off thread and the document window.
KLV_CLASS_IMPL(TfmKLVMain)
KLV_CLASS_IMPL(TFilesToOpen)
KLV_CLASS_IMPL(TfmEditor)

// ---------------------------------------------------------------------------------------
// The program's main block.

int KelvoraMain(int argc, char** argv) {
  klv::platform::SetBigBlockHeapRule();
  std::vector<std::string> Args;
  for (int I = 0; I < argc; ++I) {
    // The command line is bytes (UTF-8 mostly); the program's names are Windows-1251,
    // with what that code page lacks escaped, so every name opens the file it names.
    Args.push_back(klv::platform::FileNameTo1251(argv[I]));
  }
  SetProgramArguments(Args);

  TraceStepsToStandardError();
  AppTrace("Main.Initialize");
  Application->Initialize();
  Application->SetTitle("Kelvora");
  AppTrace("Main.CheckSingleInstance");
  if (!CheckSingleInstance()) return 0;

  AppTrace("Main.Splash");
  std::unique_ptr<TfmAbout> Splash(new TfmAbout(Application));
  Splash->AfterConstruction();
  Splash->AllowClose = false;
  Splash->Show();
  Splash->Update();
  Screen->SetCursor(crHourGlass);
  std::this_thread::yield();

  AppTrace("Main.CreateMainForm");
  Application->CreateForm(fmKLVMain);

  AppTrace("Main.CloseSplash");
  Splash->AllowClose = true;
  Splash->Close();
  Splash.reset();
  Screen->SetCursor(crDefault);

  AppTrace("Main.LoadMainFormPlacement");
  fmKLVMain->LoadMainFormPlacement();
  AppTrace("Main.Run");
  Application->Run();
  AppTrace("Main.End");
  return 0;
}

// ---------------------------------------------------------------------------------------
// The window.

TfmKLVMain::TfmKLVMain(TComponent* AOwner) : TForm(AOwner) {
  fmKLVMain = this;
  SetEditorHost(this);
  // The program speaks Russian: the system's error texts in its messages too.
  FormerInterfaceLanguage = klv::platform::InterfaceLanguage();
  klv::platform::SetInterfaceLanguage(LOCALE_RUSSIAN);
  SetDialogHelp(&ShowHelpContext);
  SetName("fmKLVMain");
  SetCaption("Kelvora");
  SetFormStyle(fsMDIForm);
  SetBounds(0, 0, 900, 640);
  SetKeyPreview(true);
  BuildCommands();
  BuildCheckCommand();

  BuildStatusBar();
  BuildDocking();
  HookFindResultList();
  BuildDescriptionPanel();

  tmAutoSave = new TTimer(this);
  tmAutoSave->SetName("tmAutoSave");
  tmAutoSave->SetEnabled(false);
  tmAutoSave->SetInterval(10000);
  tmAutoSave->SetOnTimer(MakeEvent(this, &TfmKLVMain::tmAutoSaveTimer));

  KlvCP = new TKlvCompletionProposal(this);
  KlvCP->SetName("KlvCP");
  KlvCPParams = new TKlvCompletionProposal(this);
  KlvCPParams->SetName("KlvCPParams");
  KlvMacroRecorder = new TKlvMacroRecorder(this);
  KlvMacroRecorder->SetName("KlvMacroRecorder");
  SetUpMacroRecorder();
  KlvAutoCorrect = new TKlvAutoCorrect(this);
  KlvAutoCorrect->SetName("KlvAutoCorrect");
  // The pairs it corrects until "ACor.dci" is read (and when there is none).
  klv::aids::FillBuiltInAutoCorrect(KlvAutoCorrect->GetItems());

  OnCreate = MakeEvent(this, &TfmKLVMain::FormCreate);
  OnShow = MakeEvent(this, &TfmKLVMain::FormShow);
  OnCloseQuery = MakeEvent(this, &TfmKLVMain::FormCloseQuery);
  OnDblClick = MakeEvent(this, &TfmKLVMain::FormDblClick);
  OnClose = MakeEvent(this, &TfmKLVMain::FormClose);
  OnDestroy = MakeEvent(this, &TfmKLVMain::FormDestroy);
}

TfmKLVMain::~TfmKLVMain() {
  // The threads hold this window: they end before it goes, whatever path the
  // destruction took.
  if (CodeExplorerThread) {
    CodeExplorerThread->ShutDown();
    CodeExplorerThread.reset();
  }
  FilesToOpenThread.reset();
  if (fmKLVMain == this) fmKLVMain = nullptr;
  if (EditorHost() == this) SetEditorHost(nullptr);
  klv::platform::SetInterfaceLanguage(FormerInterfaceLanguage);
  SetPartialRecordFolder({});
}

void TfmKLVMain::BeforeDestruction() {
  // The dock panels go with their sites before the window's own components: a worker
  // they wait for lets pending synchronized calls run, and the directory monitor's must
  // not reach a list that is gone.
  Destroying = true;
  if (GetDialogTabsSource() == tcChildrenTabs) SetDialogTabsSource(nullptr);
  DeactivateDirMonitor();
  // A window freed without closing leaves the viewer chain while its handle still exists.
  if (ClipboardViewer) ClipboardViewer->Leave();
  // OnDestroy runs while every component still exists.
  TForm::BeforeDestruction();
}

TAction* TfmKLVMain::NewAction(const char* Name, const std::string& Caption, const char* ShortCutText,
                               void (TfmKLVMain::*Handler)(TObject*)) {
  auto* A = new TAction(this);
  A->SetName(Name);
  A->SetActionList(alMain);
  A->SetCaption(Caption);
  if (ShortCutText && *ShortCutText) A->SetShortCut(TextToShortCut(ShortCutText));
  A->OnExecute = TNotifyEvent(this, Handler);
  // The picture is known by the name: given now, before any bar shows the command, it
  // costs no relayout of the bars.
  A->SetImageIndex(klv::app::MainImageOf(Name));
  return A;
}

void TfmKLVMain::BuildCommands() {
  alMain = new TActionList(this);
  alMain->SetName("alMain");
  using M = TfmKLVMain;
  kdNew = NewAction("kdNew", Cp1251("&Новый"), "Ctrl+N", &M::kdNewClick);
  kdOpen = NewAction("kdOpen", Cp1251("&Открыть файл..."), "Ctrl+O", &M::kdOpenClick);
  kdSave = NewAction("kdSave", Cp1251("&Сохранить"), "Ctrl+S", &M::kdSaveClick);
  kdSaveAs = NewAction("kdSaveAs", Cp1251("Сохранить &как..."), "", &M::kdSaveAsClick);
  kdSaveCopy = NewAction("kdSaveCopy", Cp1251("Сохранить ко&пию..."), "", &M::kdSaveCopyClick);
  kdSaveAll = NewAction("kdSaveAll", Cp1251("Со&хранить все"), "Ctrl+Shift+S", &M::kdSaveAllClick);
  kdRevert = NewAction("kdRevert", Cp1251("&Вернуть "), "", &M::kdRevertClick);
  kdCancelSave = NewAction("kdCancelSave", Cp1251("Отменит&ь сохранение"), "", &M::kdCancelSaveClick);
  kdSaveWG = NewAction("kdSaveWG", Cp1251("Сохранить рабочий набор..."), "", &M::kdSaveWGClick);
  kdLoadWG = NewAction("kdLoadWG", Cp1251("Выбрать рабочий набор..."), "", &M::kdLoadWGClick);
  kdClose = NewAction("kdClose", Cp1251("&Закрыть окно"), "Ctrl+F4", &M::kdCloseClick);
  kdExit = NewAction("kdExit", Cp1251("В&ыход"), "Alt+X", &M::kdExitClick);
  kdParams = NewAction("kdParams", Cp1251("&Параметры..."), "", &M::kdParamsClick);
  kdFilesManager = NewAction("kdFilesManager", Cp1251("Пров&одник"), "", &M::kdFilesManagerClick);
  kdFilesList = NewAction("kdFilesList", Cp1251("&Активные окна"), "", &M::kdFilesListClick);
  kdDuplicateWindow = NewAction("kdDuplicateWindow", Cp1251("&Дублировать окно"), "", &M::kdDuplicateWindowClick);
  kdCloseAllWindows = NewAction("kdCloseAllWindows", Cp1251("&Закрыть все окна"), "", &M::kdCloseAllWindowsClick);
  kdCascade = NewAction("kdCascade", Cp1251("Окна &каскадом"), "", &M::kdCascadeClick);
  kdVTile = NewAction("kdVTile", Cp1251("&Вертикальная черепица"), "", &M::kdVTileClick);
  kdHTile = NewAction("kdHTile", Cp1251("&Горизонтальная черепица"), "", &M::kdHTileClick);
  kdArrangeIcons = NewAction("kdArrangeIcons", Cp1251("&Упорядочить значки"), "", &M::kdArrangeIconsClick);
  kdMinimizeAllWindows =
      NewAction("kdMinimizeAllWindows", Cp1251("Св&ернуть все окна"), "", &M::kdMinimizeAllWindowsClick);
  kdNextWindow = NewAction("kdNextWindow", Cp1251("&Следующее окно"), "Ctrl+F6", &M::kdNextWindowClick);
  kdPriorWindow = NewAction("kdPriorWindow", Cp1251("&Предыдущее"), "Ctrl+Shift+F6", &M::kdPriorWindowClick);
  // The keys a user of tabbed documents tries first step through them too (the menu
  // shows Ctrl+F6); a document's keys reach the frame's here after its own.
  OnShortCut = [this](uint16_t Key, TShiftState Shift, bool& Handled) {
    if (Key != VK_TAB || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return;
    Handled = (Shift.Contains(ssShift) ? kdPriorWindow : kdNextWindow)->Execute();
  };
  kdAbout = NewAction("kdAbout", Cp1251("&О программе..."), "", &M::kdAboutClick);
  BuildPrintCommands();  // before the bars: the File menu shows them

  BuildEditCommands();
  BuildLayoutCommands();
  BuildBars();
  BuildToolsCommands();
  BuildDialogCommands();
  BuildColorCommands();
  BuildSearchCommands();
  BuildTreeCommands();
  BuildMacroCommands();
  BuildCompareCommand();
}

void TfmKLVMain::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_FILESTOOPEN: WMFilesToOpen(Message); return;
    case WM_COMPAREFILES: WMCompareFiles(Message); return;
    case WM_DROPFILES: WMDropFiles(Message); return;
    case WM_DRAWCLIPBOARD: WMDrawClipboard(Message); return;
    case WM_ACTIVATEAPP:
      // The application's activation reaches every top-level window; noted before the
      // form passes it on to the application.
      SetAppActive(Message.WParam != 0);
      TForm::Dispatch(Message);
      return;
    case WM_BUILDMANUALSTREE: BuildManualsTreeNow(); return;
    case WM_GIVEBACKMEMORY:
      // The blocks the line buffer keeps for a next big document, and the heap's free
      // pages: a closed document is no pattern of reuse to wait for.
      klv::editor::ReleaseSpareBlocks();
      malloc_trim(0);
      return;
    case WM_FILLCODEEXPLORER:
      if (CodeExplorerTreeStale) FillCodeExplorerTree();
      return;
    case WM_TIMER:
      if (Message.WParam != AfterShowTimer) {
        TForm::Dispatch(Message);
        return;
      }
      KillTimer(Handle(), AfterShowTimer);
      // Everything but timers (another window's ticking would hold the writes back for
      // nothing): a look that finds none of it has put the painted window on the screen.
      if (MSG Waiting{}; AfterShowWaits < AfterShowMaxWaits &&
                         PeekMessage(&Waiting, nullptr, WM_TIMER + 1, WM_TIMER - 1, PM_NOREMOVE)) {
        ++AfterShowWaits;
        SetTimer(Handle(), AfterShowTimer, 0, nullptr);
        return;
      }
      WriteAfterShow();
      return;
    case WM_CHANGECBCHAIN:
      TForm::Dispatch(Message);
      Message.Result = ClipboardViewer ? ClipboardViewer->ChangeChain(reinterpret_cast<HWND>(Message.WParam),
                                                                      reinterpret_cast<HWND>(Message.LParam))
                                       : 0;
      return;
    default: TForm::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// Creation.

void TfmKLVMain::FormCreate(TObject*) {
  // A step that fails (exhausted memory in the reference build, say) ends the set-up
  // there; the error is shown and the program comes up with what was made.
  try {
    CreateSteps();
  } catch (...) {
    Application->HandleException(this);
  }
}

void TfmKLVMain::CreateSteps() {
  AppTrace("FormCreate");
  StartRegistryWrites = std::make_unique<klv::platform::RegistryWriteBatch>();
  StartupComplete = false;
  AppTrace("CheckProgramFolder");
  CheckProgramFolder();
  AppTrace("EnsureDataFolder");
  EnsureDataFolder(ProgramFolderWritable);
  AppTrace("FirstRunOrNewVersion");
  if (IsFirstRun() || CheckNewVersion()) {
    RegisterFilePropsExtension(false, true);
    // Nothing of the first showing needs the pages: they are written after it.
    HelpFilesPending = true;
  }
  AppTrace("StoreAppVersion");
  StoreAppVersion();
  InitMainForm();
  BuildReferenceData();
}

void TfmKLVMain::CheckProgramFolder() {
  ProgramFolderWritable = IsWritableProgramFolder();
  if (!ProgramFolderWritable)
    MessageDlg(Cp1251("Вы не сможете полноценно работать в программе\n\rпод пользователем с ограниченными "
                      "правами\n\rили при запуске программы с CD-носителя!"),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TfmKLVMain::RegisterFilePropsExtension(bool, bool Silent) {
  // The file-properties shell extension exists only on Windows: the registration is
  // never started here. Asked aloud, the user learns it.
  AppTrace("RegisterFilePropsExtension");
  if (!Silent)
    MessageDlg(Cp1251("Возможность не поддерживается данной операционной системой!"), mtWarning, TMsgDlgButtons{mbOK},
               0);
}

void TfmKLVMain::InstallPendingHelpFiles() {
  if (std::exchange(HelpFilesPending, false)) InstallHelpFiles();
}

void TfmKLVMain::WriteAfterShow() {
  // The rest of the big files first: their notices of characters the code page lacks
  // come next. A program closing before reads nothing more: the first lines are not
  // modified, so nothing of them is saved.
  if (ShutdownStarted)
    PendingLoads.clear();
  else
    FinishPendingLoads();
  ShowPendingUnfitNotices();
  InstallPendingHelpFiles();
  if (std::exchange(OpenInVerbPending, false)) WriteAssociationsAtStart();
  StartRegistryWrites.reset();
}

void TfmKLVMain::InstallHelpFiles() {
  // The help pages go into the data folder, each through a temporary file.
  AppTrace("InstallHelpFiles");
  if (ProgramFolderWritable && EnsureDataFolder(true)) InstallHelpPages(DataFolder());
}

void TfmKLVMain::TidyExplorerLeftovers() {
  SetPartialRecordFolder({});
  if (!ProgramFolderWritable) return;
  const auto Folder = klv::platform::NativePath(DataFolder() + "/KLV_Part");
  if (!Folder || (::mkdir(Folder->c_str(), 0700) != 0 && errno != EEXIST)) return;
  const TLeftoverCleanup Left = RemoveLeftoverPartials(*Folder);
  for (const std::string& File : Left.Unread)
    std::fprintf(stderr, "kelvora: a record of a copy in the making was not understood and is kept: %s\n",
                 File.c_str());
  SetPartialRecordFolder(*Folder);
}

void TfmKLVMain::InitMainForm() {
  AppTrace("InitMainForm");
  AppTrace("InitMainForm.Counters");
  WindowNameCounter = 1;
  UntitledCounter = 1;
  GoToLineLine = "1";
  GoToLineColumn = "1";
  GoToLineMode = 0;
  NextMacroNumber = 1;
  FindInFilesMask = "*.*";
  PreviewWarningShown = false;
  AppTrace("InitMainForm.ScreenAndClipboardChain");
  ScreenDC = GetDC(nullptr);
  JoinClipboardViewers();
  AppTrace("InitMainForm.Explorer");
  TidyExplorerLeftovers();
  if (vtExplorer && !ExplorerActivationPending) {
    ExplorerActivationPending = true;
    ExplorerNextWndProc = vtExplorer->WindowProc;
    vtExplorer->WindowProc = MakeEvent(this, &TfmKLVMain::vtExplorerWindowProc);
  }
  AppTrace("InitMainForm.DialogFilters");
  ApplyDialogFilters();
  AppTrace("InitMainForm.HookDockPanels");
  HookDockPanels();
  AppTrace("InitMainForm.FilesToOpenThread");
  FilesToOpenThread.reset(new TFilesToOpen(Handle()));
  FilesToOpenThread->AfterConstruction();
  AppTrace("InitMainForm.AutoComplete");
  AutoComplete = new TKlvAutoComplete(this);
  AutoComplete->SetName("AutoComplete");
  AutoComplete->SetEndOfTokenChr("()[]>=\":;,. ");
  AppTrace("InitMainForm.HintText");
  meHintDesc->SetText(Cp1251("Вызвать подсказку можно\rнажатием Ctrl+Пробел"));
  AppTrace("InitMainForm.CodeTemplates");
  LoadCodeTemplates();
  AppTrace("InitMainForm.BracketPairs");
  InitBracketPairs();
  AppTrace("InitMainForm.AcceptDroppedFiles");
  DragAcceptFiles(Handle(), TRUE);
  // The desktop's entry is written to disk (a few milliseconds on a first start): nothing
  // before the window is usable needs it, so it waits for the first painting.
  OpenInVerbPending = true;
  LoadSettings();
  AppTrace("InitMainForm.CodeExplorerThread");
  CodeExplorerThread.reset(new klv::aids::TCodeExplorerThread(this, AppOptions.CollapseCats));
}

void TfmKLVMain::vtExplorerWindowProc(TMessage& Message) {
  // Its nodes are there before the painting that shows them.
  if (Message.Msg == WM_PAINT && std::exchange(ExplorerActivationPending, false) && !ShutdownStarted && !Destroying)
    vtExplorer->SetActive(true);
  ExplorerNextWndProc(Message);
}

void TfmKLVMain::ApplyDialogFilters() {
  // One text for the open and the save dialog, filter 2 ("WEB документы") chosen.
  DialogFilter = OpenSaveFilterText();
  DialogFilterIndex = 2;
  if (!OpenDialog) OpenDialog = new TOpenDialog(this);
  if (!SaveDialog) SaveDialog = new TSaveDialog(this);
  OpenDialog->SetName("OpenDialog");
  SaveDialog->SetName("SaveDialog");
  for (TOpenDialog* D : {static_cast<TOpenDialog*>(OpenDialog), static_cast<TOpenDialog*>(SaveDialog)}) {
    D->SetFilter(DialogFilter);
    D->SetFilterIndex(DialogFilterIndex);
  }
}

void TfmKLVMain::InitBracketPairs() { BracketPairs = "'\"(<[{"; }

void TfmKLVMain::LoadSettings() {
  AppTrace("LoadSettings");
  AppTrace("LoadSettings.1 LoadAutoCorrect");
  LoadAutoCorrect();
  AppTrace("LoadSettings.2 LoadRecentFiles");
  LoadRecentFiles();
  AppTrace("LoadSettings.3 LoadLayout");
  LoadLayout();
  AppTrace("LoadSettings.4 LoadPageSetup");
  LoadPageSetup();
  AppTrace("LoadSettings.5 LoadHighlighters");
  LoadHighlighters();
  AppTrace("LoadSettings.6 LoadApplicationSettings");
  LoadApplicationSettings();
  AppTrace("LoadSettings.7 LoadOptimizeLayout");
  LoadOptimizeLayout();
  AppTrace("LoadSettings.8 RestackBottom");
  RestackBottom();
}

void TfmKLVMain::SaveSettings() {
  AppTrace("SaveSettings");
  AppTrace("SaveSettings.1 SaveOptimizeLayout");
  SaveOptimizeLayout();
  AppTrace("SaveSettings.2 SaveMainFormPlacement");
  SaveMainFormPlacement();
  AppTrace("SaveSettings.3 SaveRecentFiles");
  SaveRecentFiles();
  AppTrace("SaveSettings.4 SaveLayout");
  SaveLayout();
  AppTrace("SaveSettings.5 SavePageSetup");
  SavePageSetup();
  AppTrace("SaveSettings.6 SaveHighlighters");
  SaveHighlighters();
  AppTrace("SaveSettings.7 SaveApplicationSettings");
  SaveApplicationSettings();
  AppTrace("SaveSettings.8 SaveAutoCorrect");
  SaveAutoCorrect();
}

void TfmKLVMain::LoadAutoCorrect() {
  // Without a file (or with an unreadable one) the built-in pairs stay.
  klv::aids::LoadAutoCorrect(KlvAutoCorrect->GetItems(), DataFolder());
}

void TfmKLVMain::SaveAutoCorrect() {
  // A failed write loses this run's pairs; the file keeps the previous ones.
  klv::aids::SaveAutoCorrect(KlvAutoCorrect->GetItems(), DataFolder(), ProgramFolderWritable);
}

// ---------------------------------------------------------------------------------------
// The reference base and what is built from it.

namespace {

void NoMessagePass() {}

}  // namespace

void TfmKLVMain::BuildReferenceData() {
  AppTrace("BuildReferenceData");
  struct TStep {
    const char* Name;
    void (*Fill)();
  };
  static constexpr TStep Steps[] = {
      {"CreateValueLists", &CreateValueLists},
      {"FillHTMLTags", &FillHTMLTags},
      {"FillWMLTags", &FillWMLTags},
      {"FillAttributes", &FillAttributes},
      {"FillAttrValues", &FillAttrValues},
      {"FillEvents", &FillEvents},
      {"FillPHPFunctions", &FillPHPFunctions},
      {"FillPHPVars", &FillPHPVars},
      {"FillCompileOptions", &FillCompileOptions},
      {"FillDirectives", &FillDirectives},
      {"FillASP", &FillASP},
      {"FillSSI", &FillSSI},
      {"FillCSS", &FillCSS},
      {"FillCSSVals", &FillCSSVals},
      {"FillJS", &FillJS},
      {"FillJSProps", &FillJSProps},
      {"FillJSMethods", &FillJSMethods},
      {"FillPerlFuncs1", &FillPerlFuncs1},
      {"FillPerlFuncs2", &FillPerlFuncs2},
      {"FillPerlVars", &FillPerlVars},
      {"FillPerlKeywords", &FillPerlKeywords},
      {"FillPerlAPI", &FillPerlAPI},
      {"FillVBSTypes", &FillVBSTypes},
      {"FillVBS", &FillVBS},
      {"FillCurl", &FillCurl},
      {"FillVRML", &FillVRML},
  };
  for (const TStep& S : Steps) {
    AppTrace(S.Name);
    S.Fill();
  }
  // The completion lists, in their fixed order, then the proposals' settings.
  InitCompletion();
  // The reference tree waits for its panel to show (uKLVMain_Trees.cpp).
  ReferenceBuilt = true;
}

void TfmKLVMain::FreeReferenceData() {
  AppTrace("FreeReferenceData");
  if (!ReferenceBuilt) return;
  ReferenceBuilt = false;
  // Nothing else runs while the lists go: a handler started by a pending message would
  // find a table half released. The messages wait for the loop.
  SetReferenceMessagePump(&NoMessagePass);
  TScopeExit RestorePump([] { SetReferenceMessagePump(nullptr); });
  struct TStep {
    const char* Name;
    void (*Free)();
  };
  static constexpr TStep Steps[] = {
      {"FreePHPFunctions", &FreePHPFunctions},
      {"FreeHTMLTags", &FreeHTMLTags},
      {"FreeWMLTags", &FreeWMLTags},
      {"FreePHPVars", &FreePHPVars},
      {"FreeAttributes", &FreeAttributes},
      {"FreeCompileOptions", &FreeCompileOptions},
      {"FreeDirectives", &FreeDirectives},
      {"FreeCSS", &FreeCSS},
      {"FreeJS", &FreeJS},
      {"FreePerlFuncs", &FreePerlFuncs},
      {"FreePerlVars", &FreePerlVars},
      {"FreePerlKeywords", &FreePerlKeywords},
      {"FreePerlAPI", &FreePerlAPI},
      {"FreeVBS", &FreeVBS},
      {"FreeVRML", &FreeVRML},
      {"FreeValueLists", &FreeValueLists},
  };
  for (const TStep& S : Steps) {
    AppTrace(S.Name);
    S.Free();
  }
}

// ---------------------------------------------------------------------------------------
// The code explorer's view of the documents.

const TKlvEditStringList* TfmKLVMain::GetActiveDocument(std::string& Key) {
  TfmEditor* E = ActiveEditor();
  if (!E || !E->seEditor || (CodeExplorerThread && CodeExplorerThread->GetStopping())) return nullptr;
  Key = E->GetDocumentName();
  return E->seEditor->GetLines();
}

// ---------------------------------------------------------------------------------------
// The first showing.

void TfmKLVMain::FormShow(TObject*) {
  if (FirstShowDone) return;
  FirstShowDone = true;
  AppTrace("FormShow");
  {
    TScopedValue<bool> AtStart(OpeningAtStartup, true);
    OpenAtStartup();
  }
  if (TfmEditor* Front = ActiveEditor(); Front && DocumentsMaximizedAtStart) Front->SetWindowState(wsMaximized);
  AppTrace("FormShow.FactoryLayout");
  SaveFactoryLayout();
  AppTrace("FormShow.AutoSaveTimer");
  if (ProgramFolderWritable) tmAutoSave->SetEnabled(true);
  AppTrace("FormShow.RefreshTabContainers");
  RefreshTabContainers();
  AppTrace("FormShow.StartupComplete");
  StartupComplete = true;
  if (std::exchange(ManualsTreeAskedEarly, false)) RequestManualsTree();
  // A timer comes after the window's painting, as a posted message would not.
  if (HelpFilesPending || OpenInVerbPending || StartRegistryWrites || !UnfitNoticesPending.empty() ||
      !PendingLoads.empty())
    SetTimer(Handle(), AfterShowTimer, 0, nullptr);
}

void TfmKLVMain::OpenAtStartup() {
  AppTrace("OpenAtStartup");
  // The documents of a start come up without drawing each on its way: the document area
  // is drawn once, when they are all there.
  HWND ClientArea = GetClientHandle();
  if (ClientArea) SendMessage(ClientArea, WM_SETREDRAW, FALSE, 0);
  TScopeExit Redraw([ClientArea] {
    if (!ClientArea) return;
    SendMessage(ClientArea, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(ClientArea, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE | RDW_FRAME);
  });
  AppTrace("OpenAtStartup.1 RestoreAfterCrash");
  // Always looked for: the copies describe themselves, so they are found even when the
  // registry that listed them was lost.
  RestoreAfterCrash();
  AppTrace("OpenAtStartup.2 CommandLine");
  OpenCommandLine();
  AppTrace("OpenAtStartup.3 LastWorkingSet");
  const std::string LastSet = LastWorkingSetFile();
  if (EditorCount() == 0 && AppOptions.LoadLastWG && FileExists(LastSet)) LoadWorkingSet(LastSet);
  AppTrace("OpenAtStartup.4 NewDocument");
  if (EditorCount() == 0) kdNewClick(kdNew);
}

void TfmKLVMain::OpenCommandLine() {
  // The parameters joined by blanks name one path first (a path with blanks may come
  // unquoted); when that names no file, each parameter is a file of its own. Relative
  // paths are taken in the folder the program was started in.
  std::vector<std::string> Args;
  for (int32_t I = 1; I <= ParamCount(); ++I) Args.push_back(ParamStr(I));
  std::string Folder;
  try {
    Folder = GetCurrentDir();
  } catch (const Exception&) {
    Folder.clear();  // a folder Windows-1251 cannot name: absolute paths still open
  }
  const auto Batch = BeginOpenBatch();
  for (const std::string& Path : HandOffPaths(Folder, Args)) OpenDocument(false, Path, 0, true, "");
  // A name that opens nothing is said where the user looks, and the others stay open.
  TellFilesNotOpened(HandOffPaths(Folder, Args, true));
}

// ---------------------------------------------------------------------------------------
// Closing.

bool TfmKLVMain::CloseQuery() {
  // Window order: the active document first. A question may save or close windows, so
  // the list is taken before asking.
  std::vector<TCustomForm*> Children;
  for (int32_t I = 0; I < GetMDIChildCount(); ++I) Children.push_back(GetMDIChildren(I));
  for (TCustomForm* Child : Children)
    if (!Child->CloseQuery()) return false;
  return TForm::CloseQuery();
}

void TfmKLVMain::FormCloseQuery(TObject*, bool& CanClose) { CanClose = StartupComplete; }

void TfmKLVMain::FormClose(TObject*, TCloseAction&) {
  AppTrace("FormClose");
  ShutdownMainForm();
  FreeReferenceData();
}

void TfmKLVMain::ShutdownMainForm() {
  AppTrace("ShutdownMainForm");
  ShutdownStarted = true;
  // Closed before the timer set at the first showing came: the pages and the open-in
  // entry are written now, since the next start (no longer the first) would not write the
  // pages.
  WriteAfterShow();
  // Each save below opens and closes its own keys: the registry file is written once, here
  // at the end, with all of them.
  klv::platform::RegistryWriteBatch OneSettingsWrite;
  AppTrace("Shutdown.1 LastWorkingSet");
  SaveWorkingSet(LastWorkingSetFile(), true);
  AppTrace("Shutdown.2 CodeExplorerThread");
  if (CodeExplorerThread) {
    CodeExplorerThread->ShutDown();
    CodeExplorerThread.reset();
  }
  AppTrace("Shutdown.3 ScreenDC");
  if (ScreenDC) {
    ReleaseDC(nullptr, ScreenDC);
    ScreenDC = nullptr;
  }
  AppTrace("Shutdown.4 MacroHook");
  AppTrace("Shutdown.5 ClipboardChain");
  if (ClipboardViewer) ClipboardViewer->Leave();
  AppTrace("Shutdown.6 BigClipboardText");
  AskToKeepClipboard();
  AppTrace("Shutdown.7 Explorer");
  if (vtExplorer) vtExplorer->SetActive(false);
  AppTrace("Shutdown.8 DirMonitor");
  DeactivateDirMonitor();
  AppTrace("Shutdown.9 AutoSaveTimer");
  tmAutoSave->SetEnabled(false);
  AppTrace("Shutdown.10 DeleteAutoSaveFiles");
  if (ProgramFolderWritable) DeleteAutoSaveFiles();
  AppTrace("Shutdown.11 RecentFiles");
  AddOpenDocumentsToRecent();
  AppTrace("Shutdown.12 ClipboardHistory");
  if (ProgramFolderWritable) ClearClipboardHistory();
  AppTrace("Shutdown.13 CodePageConvertor");
  SaveSettings();
}

void TfmKLVMain::FormDestroy(TObject*) {
  AppTrace("FormDestroy");
  AppTrace("FormDestroy.CompletionLists");
  CompletionLists.reset();
  AppTrace("FormDestroy.FilesToOpenThread");
  FilesToOpenThread.reset();
  AppTrace("FormDestroy.AutoComplete");
  if (AutoComplete) {
    TObject::Free(AutoComplete);
    AutoComplete = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Small commands and the status line.

void TfmKLVMain::kdExitClick(TObject*) { Close(); }

void TfmKLVMain::kdAboutClick(TObject*) {
  std::unique_ptr<TfmAbout> About(new TfmAbout(this));
  About->AfterConstruction();
  // Opened with Shift held, the box shows its second picture.
  if (GetKeyState(VK_SHIFT) < 0) About->imPhoto->SetVisible(true);
  About->AllowClose = true;
  About->ShowModal();
}
