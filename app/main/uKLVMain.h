// The main window: a multiple-document frame that owns every document window, the shared
// services of the documents (highlighters, completion, auto-complete, the directory
// monitor, the hand-off thread) and all settings. Its life from creation to destruction
// (the write probe, the data folder, settings read and written in fixed orders, the first
// showing, shut-down) is in uKLVMain.cpp; each other topic has a source of its own:
//   uKLVMain_Settings.cpp   the application settings, address list, placement
//   uKLVMain_Documents.cpp  opening, the open-documents list, next/previous, close all
//   uKLVMain_Save.cpp       saving, backups, Save As, revert
//   uKLVMain_Recent.cpp     recent files
//   uKLVMain_Instance.cpp   the single-instance hand-off (TFilesToOpen, WM_USER+932)
//   uKLVMain_AutoSave.cpp   auto-save copies and crash recovery
//   uKLVMain_WorkSets.cpp   working sets
//   uKLVMain_Monitor.cpp    the directory monitor's prompts
//   uKLVMain_Tools.cpp      the text tools of the menu "Сервис" on the selection
//   uKLVMain_Trees.cpp      the code explorer's and the reference's trees in their panels
//   uKLVMain_Clipboard.cpp  the clipboard history's panel and the viewer chain's messages
//   uKLVMain_Search.cpp     search, replace, go to, quick open, find in files
//   uKLVMain_EditorHost.cpp what the document windows ask of it (IEditorHost)
// Texts are Windows-1251.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "classlib/Threads.h"
#include "aids/CodeExplorerScan.h"
#include "appbase/AppSettings.h"
#include "app/services/PageSetupValues.h"
#include "aids/CodeExplorerTree.h"
#include "aids/SyntaxCheck.h"
#include "app/dialogs/uCompareFiles.h"
#include "app/dialogs/uInterface.h"
#include "app/document/uEditorHost.h"
#include "app/main/uKLVMainRoutines.h"
#include "app/services/KLVProgram.h"

class TfmEditor;
struct TSessionDocument;
struct TRecoveredCopy;
class TfmPageSetup;
class TfmPreview;
class TKlvEditPrint;
struct TPrintChoice;
class TDirMonitor;
class TProgressBar;
class TCompletionLists;
struct TManualsTree;
namespace klv::platform {
class RegistryWriteBatch;
}
namespace klv::app {
class THostStatusBar;
}
class TkdBarManager;
class TkdBar;
class TkdBarSubItem;
class TkdBarListItem;
class TkdBarToolbarsListItem;
class TkdBarButton;
class TkdBarPopupMenu;
class TkdDockingManager;
class TkdDockSite;
class TkdDockPanel;
class TkdCustomDockControl;
class TImageList;
class TkdImageListBox;
class TkcTabControl;
class TkdTreeList;
class TBaseVxTree;
struct TVxNodeRec;
class TkdTreeListNode;
class TVxExplorerTree;
class TCustomVxExplorerTree;
struct TFileOpRequest;
struct TFileTransferOutcome;
class TOpenDialog;
class TSaveDialog;
class TStringList;
class TKlvAutoComplete;
class TKlvAutoCorrect;
class TKlvCompletionProposal;
class TKlvMacroRecorder;
class TKlvMultiKlv;
class TKlvExporterHTML;
class TKlvExporterRTF;
class TKlvExporterTeX;
namespace klv::aids {
class TCodePageConvertor;
}
class TKlvCustomHighlighter;
class TClipboardHistory;
class TClipboardViewer;
class TKlvEdit;
class TCustomKlvEdit;
class TKlvEditMark;
namespace klv::aids {
struct TSearchState;
struct TGoToState;
class TMacroCommands;
class TLineMarker;
}  // namespace klv::aids

// The hand-off thread: a second copy's paths reach the main window through it
// (WM_FILESTOOPEN), only between the end of the first showing and the start of shut-down.
class TFilesToOpen : public TThread {
  KLV_CLASS(TFilesToOpen, TThread)
 public:
  explicit TFilesToOpen(HWND AMainWindow);
  ~TFilesToOpen() override;
  HWND MainWindow = nullptr;
  // One round: takes at most one pending path and hands it over.
  void PollOnce();

 protected:
  void Execute() override;
};

// Owns an object freed the way an owner frees it (BeforeDestruction first: a thread ends
// before it goes).
struct TFreeObject {
  void operator()(TObject* Object) const { TObject::Free(Object); }
};
template <class T>
using TOwnedObject = std::unique_ptr<T, TFreeObject>;

class TfmKLVMain : public TForm,
                   public klv::aids::ICodeExplorerHost,
                   public IInterfaceHost,
                   public ICompareFilesHost,
                   public IEditorHost {
  KLV_CLASS(TfmKLVMain, TForm)
 public:
  explicit TfmKLVMain(TComponent* AOwner);
  ~TfmKLVMain() override;
  void BeforeDestruction() override;

  // ---- Components ----
  // The commands: each is an action; the bars' items (the menu bar "Главное меню", the
  // toolbars and the popup menus) show them and run them (uKLVMain_Bars.cpp).
  TkdBarManager* kdBarManager = nullptr;
  TkdBar* barMainMenu = nullptr;  // "Главное меню"
  TkdBar* barStandard = nullptr;  // "Стандартная"
  TkdBar* barEdit = nullptr;      // "Правка"
  TkdBarSubItem* miFile = nullptr;
  TkdBarSubItem* miEdit = nullptr;
  TkdBarSubItem* miView = nullptr;
  TkdBarSubItem* miWindow = nullptr;
  TkdBarSubItem* miHelp = nullptr;
  TkdBarSubItem* miTools = nullptr;        // "Сервис": each tool's source appends its commands
  TkdBarSubItem* kdRecentFiles = nullptr;  // submenu "Файлы" of the recent files
  TkdBarButton* kdClearRecentFiles = nullptr;
  TkdBarButton* kdNoRecentFiles = nullptr;
  TkdBarSubItem* kdChildren = nullptr;  // submenu "&Открытые формы"
  // "Панели инс&трументов" of "&Вид": the toolbars to show or hide
  TkdBarToolbarsListItem* kdToolbarsList = nullptr;
  TkdBarSubItem* kdSelMode = nullptr;   // submenu "Режим выделения"
  TkdBarPopupMenu* pmEditor = nullptr;  // the document's edit control
  TkdBarPopupMenu* pmWindows = nullptr;
  TkdBarPopupMenu* pmSearchInFiles = nullptr;
  TActionList* alMain = nullptr;
  TAction* kdNew = nullptr;
  TAction* kdOpen = nullptr;
  TAction* kdSave = nullptr;
  TAction* kdSaveAs = nullptr;
  TAction* kdSaveCopy = nullptr;
  TAction* kdSaveAll = nullptr;
  TAction* kdRevert = nullptr;
  TAction* kdCancelSave = nullptr;
  TAction* kdClose = nullptr;
  TAction* kdCloseAllWindows = nullptr;
  TAction* kdDuplicateWindow = nullptr;
  TAction* kdCascade = nullptr;
  TAction* kdVTile = nullptr;
  TAction* kdHTile = nullptr;
  TAction* kdArrangeIcons = nullptr;
  TAction* kdMinimizeAllWindows = nullptr;
  TAction* kdNextWindow = nullptr;
  TAction* kdPriorWindow = nullptr;
  TAction* kdSaveWG = nullptr;
  TAction* kdLoadWG = nullptr;
  TAction* kdFilesManager = nullptr;
  TAction* kdFilesList = nullptr;
  TAction* kdParams = nullptr;
  TAction* kdAbout = nullptr;
  // The settings and help dialogs' commands (uKLVMain_Dialogs.cpp).
  TAction* kdHighlighters = nullptr;
  // The highlighter menu: kdHighlighters' button opens the settings dialog, its arrow this
  // popup of ten items of one check group that set the active document's highlighter.
  TkdBarButton* kdHighlightersButton = nullptr;
  TkdBarPopupMenu* mpHighlighters = nullptr;
  TkdBarButton *kdHLHTML = nullptr, *kdHLXML = nullptr, *kdHLVrml = nullptr, *kdHLCSS = nullptr, *kdHLPHP = nullptr,
               *kdHLPerl = nullptr, *kdHLJava = nullptr, *kdHLJS = nullptr, *kdHLVBS = nullptr, *kdHLNone = nullptr;
  TAction* kdTemplates = nullptr;
  TAction* kdExtAssociate = nullptr;
  TAction* kdUserBuffer = nullptr;
  TAction* kdHelp = nullptr;
  TAction* kdNewInVer = nullptr;
  TAction* kdAdvices = nullptr;
  TAction* kdThanks = nullptr;
  TAction* kdGoToSite = nullptr;
  TAction* kdSendEmail = nullptr;
  TAction* kdExit = nullptr;
  // The edit commands on the active document (uKLVMain_Bars.cpp).
  TAction* kdUndo = nullptr;
  TAction* kdRedo = nullptr;
  TAction* kdCut = nullptr;
  TAction* kdCopy = nullptr;
  TAction* kdPaste = nullptr;
  TAction* kdCutAndAppend = nullptr;  // Tag 1
  TAction* kdCopyAndAppend = nullptr;
  TAction* kdCopyFileName = nullptr;
  TAction* kdReadOnly = nullptr;
  TAction* kdSelNormal = nullptr;  // the three selection modes: one check group
  TAction* kdSelLine = nullptr;
  TAction* kdSelColumn = nullptr;
  TAction* kdOverride = nullptr;
  TAction* kdSelectAll = nullptr;
  TAction* kdInsertFromFile = nullptr;  // Tag 1
  TAction* kdAddFromFile = nullptr;
  // The panels of "Вид" and the layout (uKLVMain_Layout.cpp).
  TAction* kdClipboards = nullptr;
  TAction* kdDescriptionHint = nullptr;
  TAction* kdFindInFiles = nullptr;
  TAction* kdCodeExplorer = nullptr;
  TAction* kdManuals = nullptr;
  TAction* kdLayoutRestore = nullptr;
  TAction* kdInterface = nullptr;  // "&Интерфейс...": the interface dialog's entry
  TAction* kdClearSearchList = nullptr;
  TAction* kdSaveSearchList = nullptr;
  klv::app::THostStatusBar* kdStatusBar = nullptr;  // nine panels, indexes as the Status* constants
  TProgressBar* pbStatus = nullptr;                 // in panel 2 while an operation runs
  // The dock panels and their sites (uKLVMain_Layout.cpp).
  TkdDockingManager* kdDockingManager = nullptr;
  TkdDockSite* kdDockSiteLeft = nullptr;
  TkdDockSite* kdDockSiteRight = nullptr;
  TkdDockSite* kdDockSiteTop = nullptr;
  TkdDockSite* kdDockSiteBottom = nullptr;
  TkdDockPanel* dpCodeExplorer = nullptr;
  TkdDockPanel* dpFilesManager = nullptr;
  TkdDockPanel* dpManuals = nullptr;
  TkdDockPanel* dpFilesList = nullptr;
  TkdDockPanel* dpFindInFiles = nullptr;
  TkdDockPanel* dpClipboards = nullptr;
  TkdDockPanel* dpDescriptionHint = nullptr;
  TVxExplorerTree* vtExplorer = nullptr;   // the explorer panel's folders and files
  TkdImageListBox* lbFilesList = nullptr;  // the open documents' keys, parallel to the tabs
  TListBox* lbFindInFiles = nullptr;
  TkdImageListBox* lbClipboards = nullptr;  // the clipboard history, newest first (image 34, value the stamp)
  TMemo* meHintDesc = nullptr;
  TImageList* ilMain = nullptr;
  // The seven panels in the order of their stored auto-hide flags.
  static constexpr int32_t DockPanelCount = 7;
  TkdDockPanel* DockPanels(int32_t Index) const;
  // One tab per open document, at the same index as its item of lbFilesList, above the
  // bottom dock site.
  TkcTabControl* tcChildrenTabs = nullptr;
  // The trees the editing aids fill: the code explorer's findings and the reference tree.
  TkdTreeList* tlCodeExplorer = nullptr;
  TkdTreeList* tlManuals = nullptr;
  TImageList* ilManuals = nullptr;  // the reference kinds' pictures, by kind
  TTimer* tmAutoSave = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TDirMonitor* DirMonitor = nullptr;
  TKlvMultiKlv* KlvMultiKlv = nullptr;
  TKlvCompletionProposal* KlvCP = nullptr;
  TKlvCompletionProposal* KlvCPParams = nullptr;
  TKlvMacroRecorder* KlvMacroRecorder = nullptr;
  TKlvAutoCorrect* KlvAutoCorrect = nullptr;

  // Status line panels: StatusKeyboard .. StatusPanelCount, those of IEditorHost.

  // ---- Life cycle (uKLVMain.cpp) ----
  bool ProgramFolderWritable = false;
  bool StartupComplete = false;
  bool ShutdownStarted = false;
  bool Destroying = false;             // the window is being freed: no handler acts any more
  LANGID FormerInterfaceLanguage = 0;  // the system texts' language before this window made it Russian
  int32_t WindowNameCounter = 1;
  int32_t UntitledCounter = 1;
  HDC ScreenDC = nullptr;
  bool PreviewWarningShown = false;
  bool FirstShowDone = false;
  bool ReferenceBuilt = false;
  TOwnedObject<TFilesToOpen> FilesToOpenThread;
  TOwnedObject<klv::aids::TCodeExplorerThread> CodeExplorerThread;
  klv::aids::TCodeExplorerModel CodeExplorerModel;
  std::unique_ptr<TCompletionLists> CompletionLists;  // the five lists the reference build makes
  std::unique_ptr<TManualsTree> ManualsTree;          // the reference tree's content
  TKlvAutoComplete* AutoComplete = nullptr;
  // The open and save dialogs' filter text and the filter chosen at start.
  std::string DialogFilter;
  int32_t DialogFilterIndex = 2;
  // Initial values of the editing aids' fields.
  std::string GoToLineLine = "1", GoToLineColumn = "1";
  int32_t GoToLineMode = 0;
  int32_t NextMacroNumber = 1;
  std::string FindInFilesMask = "*.*";
  std::string BracketPairs;  // the pair characters of the document windows

  void FormCreate(TObject* Sender);
  void CreateSteps();
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Every document window is asked first, in window order; any may refuse. Then the
  // main window's own answer.
  bool CloseQuery() override;
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void FormDblClick(TObject* Sender);
  void CheckProgramFolder();
  void InitMainForm();
  void LoadSettings();
  void SaveSettings();
  void OpenAtStartup();
  void ShutdownMainForm();
  void BuildReferenceData();
  void FreeReferenceData();
  void InitBracketPairs();
  void LoadCodeTemplates();
  void ApplyDialogFilters();
  void LoadAutoCorrect();
  void SaveAutoCorrect();
  void LoadLayout();
  void SaveLayout();
  void LoadPageSetup();
  void SavePageSetup();
  void LoadOptimizeLayout();
  void SaveOptimizeLayout();
  void OpenCommandLine();
  void RestackBottom();
  // From the bottom up: the status bar, the bottom dock site, the tab strip.
  void StackBottom();
  void RefreshTabContainers();
  // ---- Layout (uKLVMain_Layout.cpp) ----
  void BuildLayoutCommands();
  void BuildDocking();
  void ArrangeFactoryLayout();
  void HookDockPanels();
  // ---- The panels' trees (uKLVMain_Trees.cpp) ----
  void BuildPanelTrees(TWinControl* CodeExplorerPanel, TWinControl* ManualsPanel);
  void FillManualsTree();       // from ManualsTree
  void FillCodeExplorerTree();  // from CodeExplorerModel
  // The shown tree made the model's by changing only what differs (false: not possible).
  bool PatchCodeExplorerTree();
  void PatchExplorerChildren(TkdTreeListNode* Parent, const klv::aids::TExplorerNode& Owner);
  void PatchExplorerNode(TkdTreeListNode* Node, const klv::aids::TExplorerNode& N);
  void AddExplorerSubtree(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model);
  // Up to this many entries the shown tree is patched in one step; beyond, copied anew in slices.
  size_t CodeExplorerPatchLimit = klv::aids::kCodeExplorerPatchLimit;
  // A model built on the worker replaces CodeExplorerModel; the tree copies it while its
  // panel shows. Hidden, the tree is emptied (the copy and its memory wait) and filled when
  // it next paints.
  void TakeExplorerModel(klv::aids::TCodeExplorerModel&& Prepared, bool CollapseCats);
  static constexpr UINT WM_FILLCODEEXPLORER = WM_USER + 1208;
  bool CodeExplorerTreeStale = false;
  void TakeTreeNow(klv::aids::TCodeExplorerModel& Prepared, bool CollapseCats);
  int32_t CodeExplorerTakes = 0;    // models taken from the worker (a scan has settled)
  int32_t CodeExplorerTreeTop = 0;  // the top row of the tree when it was emptied
  // A big model is copied into the tree in slices of a bounded number of nodes, one per
  // tick of tmCodeExplorerFill (a timer comes after input and painting, so no message waits
  // behind the whole copy). The tree stays in its update state until the last slice; a
  // newer model drops the rest of the copy and starts its own. The same slices bring the
  // rest of the line nodes of an entry opened (FillExplorerLines), the tree shown between
  // them; a newer model drops those too.
  struct TExplorerFillLevel {
    const klv::aids::TExplorerNodes* Nodes;
    size_t Next;
    TkdTreeListNode* Parent;
    const klv::aids::TExplorerNode* Owner;
  };
  std::vector<TExplorerFillLevel> CodeExplorerFillLevels;
  bool CodeExplorerFilling = false;
  int32_t CodeExplorerFillTop = 0;  // the top row to give back when the copy ends
  int32_t CodeExplorerFillSlice = 4096;
  int32_t CodeExplorerSliceMs = 20;  // and no slice runs longer
  void FillExplorerLines(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model);
  // Whatever reads the explorer's findings (completion, a Ctrl+link) calls this first. Out
  // of sight the findings are not kept current: the scan put off since the last edit runs
  // now, and this returns once its findings are the model's. A big document's tree shows
  // its categories only until something needs their entries (a category opened, a word
  // looked up, completion): then the worker builds them, and they show once its tree is
  // taken.
  void RequestExplorerEntries() override;
  // The findings of the active document's text as it is now, the scan not waited for
  // while the panel shows (its quiet spell then brings them): false when the worker ended.
  bool BringExplorerFindingsUpToDate();
  void AddExplorerRun(TkdTreeListNode* Parent, const klv::aids::TExplorerNodes& Nodes, size_t First, size_t Count);
  TTimer* tmCodeExplorerFill = nullptr;
  void ContinueCodeExplorerFill();
  void DropCodeExplorerFill();
  void tmCodeExplorerFillTimer(TObject* Sender);
  TWndMethod CodeExplorerTreeNextWndProc;
  void tlCodeExplorerWindowProc(TMessage& Message);
  void RepaintCodeExplorer();  // its colours follow the options
  // The reference tree is built the first time its panel shows (or, shown by the stored
  // layout, from a message posted while the window first shows), so the start does not
  // wait for it; built once. 0 not asked, 1 posted, 2 built.
  static constexpr UINT WM_BUILDMANUALSTREE = WM_USER + 1207;
  // Posted as a document window goes: once it is freed, the memory its text, lines and
  // highlighting held goes back to the system at once (a closed big file would otherwise
  // keep the process at its size until the line buffer's kept blocks time out).
  static constexpr UINT WM_GIVEBACKMEMORY = WM_USER + 1209;
  int32_t ManualsTreeState = 0;
  bool ManualsTreeAskedEarly = false;  // asked before the first showing ended: asked again at its end
  TWndMethod ManualsTreeNextWndProc;
  void tlManualsWindowProc(TMessage& Message);
  // The explorer reads the file system and the icon themes when it goes active (10-15 ms
  // of a start): it goes active at its first painting, when its panel first shows, which
  // in the factory layout is not at the start.
  TWndMethod ExplorerNextWndProc;
  bool ExplorerActivationPending = false;
  void vtExplorerWindowProc(TMessage& Message);
  void RequestManualsTree();
  void BuildManualsTreeNow();
  // The popup of both trees and the commands of the reference and the code explorer.
  TkdBarPopupMenu* pmManual = nullptr;
  TkdTreeList* PopupTree = nullptr;  // the tree last right-clicked: the popup acts on it
  TAction* kdShowManuals = nullptr;  // "Справо&чники...": the reference window
  TAction* kdLegend = nullptr;
  TAction* kdExpandManual = nullptr;
  TAction* kdCollapseManual = nullptr;
  TAction* kdInsFromManual = nullptr;
  TAction* kdGoToEntered = nullptr;
  TAction* kdOpenFile = nullptr;
  void BuildTreeCommands();
  void kdShowManualsClick(TObject* Sender);
  void kdLegendClick(TObject* Sender);
  void kdExpandManualClick(TObject* Sender);
  void kdCollapseManualClick(TObject* Sender);
  void kdInsFromManualClick(TObject* Sender);
  void kdGoToEnteredClick(TObject* Sender);
  void kdOpenFileClick(TObject* Sender);
  void tlManualsClick(TObject* Sender);
  void tlManualsDblClick(TObject* Sender);  // Sender: the tree whose node goes in
  void tlManualsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tlManualsKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tlManualsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void tlCodeExplorerDblClick(TObject* Sender);
  void tlCodeExplorerKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void tlCodeExplorerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // The font colour of a code-explorer cell ("FailPaths"); Color when it keeps its own.
  TColor tlCodeExplorerCellColor(TkdTreeListNode* Node, bool Selected, TColor Color);
  // pmManual at the mouse with the three code-explorer commands shown or hidden
  // (uKLVMain_TreeCommands.cpp, apart from the trees: the bars' and the tree list's names
  // meet in no source).
  void ShowManualPopup(bool GoToEntered, bool OpenFile, bool GoToAddr);
  // Opens the popup; tests put their own in its place. Given the commands it shows.
  std::function<void(const std::vector<TAction*>& Shown)> PopupManualMenu;
  // Opens the document of an explorer entry when needed and puts the caret there.
  void GoToExplorerEntry(int32_t Line, const std::string& FileName, int32_t Column);
  std::string TreesActiveDocumentKey() const;     // empty without a document
  void TreesInsertText(const std::string& Text);  // into the active document, the caret after it
  void DockPanelAutoHideChanged(TkdCustomDockControl* Sender);
  void kdDockSiteBottomLayoutChanged(TkdCustomDockControl* Sender);
  void HideSecondaryPanels();
  // Mode -1 toggles, 0 hides, 1 shows; nothing for no panel.
  void ShowDockPanel(TkdDockPanel* Panel, int32_t Mode);
  void LoadStyle(const std::string& Key);
  void SaveStyle(const std::string& Key);
  void SaveFactoryLayout();
  // The restored styles reach each document window's own bars (none yet: the hook).
  void ApplyBrowserBarsStyle();
  void kdLayoutRestoreClick(TObject* Sender);
  void kdInterfaceClick(TObject* Sender);
  // The interface dialog's owners: the bars, the dock panels, the tab strip, the status bar.
  int32_t GetOwnerStyle(TStyleOwner Owner) override;
  void SetOwnerStyle(TStyleOwner Owner, int32_t Style) override;
  TkcLookAndFeel* GetOwnerLookAndFeel(TStyleOwner Owner) override;
  void PropagateStyles() override;
  void BuildTabStrip();
  void tcChildrenTabsChange(TObject* Sender);
  void tcChildrenTabsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void kdPanelClick(TObject* Sender);  // the five panel commands of "Вид" (Tag: the panel's index)
  void lbFindInFilesMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void kdClearSearchListClick(TObject* Sender);
  void kdSaveSearchListClick(TObject* Sender);
  // The explorer panel: hidden items as the settings say (bHidden); a double click or
  // Enter opens the selected items that are files.
  void ApplyExplorerOptions();
  void vtExplorerDblClick(TObject* Sender);
  void vtExplorerKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  // A rename in the explorer panel is the user's own doing here, not another program's:
  // the path of the item whose name is being edited, and what is done once it was renamed.
  std::string ExplorerEditPath;
  void vtExplorerEditing(TBaseVxTree* Sender, TVxNodeRec* Node, int32_t Column, bool& Allowed);
  void vtExplorerEdited(TBaseVxTree* Sender, TVxNodeRec* Node, int32_t Column);
  // The panel's own file commands (Delete, cut and paste, drops, its context menu): the
  // documents whose files they moved or deleted are not asked about later as another
  // program's doing; questions that came up while a command ran wait for its end.
  void vtExplorerFileTransferDone(TCustomVxExplorerTree* Sender, const TFileOpRequest& Request,
                                  const TFileTransferOutcome& Outcome);
  bool AskWhenFileTransfersEnd = false;
  // Opens each of Paths that names an existing file, in order; folders and missing
  // paths are skipped. Returns how many opened.
  int32_t OpenExplorerPaths(const std::vector<std::string>& Paths);
  // ---- Clipboard history (uKLVMain_Clipboard.cpp) ----
  // Made with the viewer chain's joining, once the write probe has told whether the
  // history may write its files; the viewer goes first, as it serves the history.
  std::unique_ptr<TClipboardHistory> ClipboardHistory;
  std::unique_ptr<TClipboardViewer> ClipboardViewer;
  // The time a capture is stamped with (tests set a clock of their own).
  std::function<time_t()> ClipboardClock;
  void BuildClipboardList();
  void JoinClipboardViewers();
  // The explorer's copies in the making that a killed run left are removed, and this run's
  // are recorded, in the data folder's "KLV_Part" (only when the folder may be written).
  void TidyExplorerLeftovers();
  void WMDrawClipboard(TMessage& Message);
  // The list from the history: one item per entry, the history's selection selected.
  void FillClipboardList();
  // A click (the button let go over an entry) or Enter inserts the chosen entry's text
  // into the active document; a double click is the one choice its first click made.
  void lbClipboardsClick(TObject* Sender);
  void lbClipboardsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void lbClipboardsDblClick(TObject* Sender);
  void lbClipboardsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  // The exit's question about a large text copied here, and the history files' removal.
  void AskToKeepClipboard();
  void ClearClipboardHistory();
  bool ClipboardDoubleClick = false;  // the button is down for a double click's second press
  // ---- Bars, status bar and edit commands (uKLVMain_Bars.cpp) ----
  void BuildBars();
  // The toolbars' pictures and the new-document button's template list, once the image
  // list `ilMain` and every command exist (called where `ilMain` is made). A command
  // made later gets its picture by klv::app::ApplyMainImages (app/main/MainImages.h).
  void FinishBars();
  // Keeps the bars as the program made them (before a stored layout changes them) for the
  // Customize dialog's resets (uKLVMain_BarsDesign.cpp).
  void KeepBarsDesign();
  bool BarsDesignKept = false;
  // The toolbar's new-document button: it makes a document, its arrow drops the list of
  // templates of "Новый по шаблону" (`pmNewTemplates`).
  TkdBarButton* kdNewButton = nullptr;
  TkdBarPopupMenu* pmNewTemplates = nullptr;
  // The bar button of an action (the first made for it).
  TkdBarButton* ButtonOf(TAction* Action) const;
  void BuildEditCommands();
  void BuildStatusBar();
  void miEditPopup(TObject* Sender);
  void pmEditorPopup(TObject* Sender);
  void kdSelModePopup(TObject* Sender);
  void kdUndoClick(TObject* Sender);
  void kdRedoClick(TObject* Sender);
  void kdCutClick(TObject* Sender);
  void kdCopyClick(TObject* Sender);
  void kdPasteClick(TObject* Sender);
  void kdCutAndAppendClick(TObject* Sender);
  void kdCopyFileNameClick(TObject* Sender);
  void kdReadOnlyClick(TObject* Sender);
  void kdSelModeClick(TObject* Sender);  // Tag: the selection mode
  void kdOverrideClick(TObject* Sender);
  void kdSelectAllClick(TObject* Sender);
  void kdAddFromFileClick(TObject* Sender);
  // Inserts a file's text into a document (Insert) or appends it (not Insert).
  void InsertFileIntoDocument(TfmEditor* Editor, const std::string& Path, bool Insert);
  void kdStatusBarPanels6Click(TObject* Sender);
  void SetStatusPanelWidth(int32_t Panel, int32_t Width);
  int32_t GetStatusPanelWidth(int32_t Panel) const;
  void RegisterFilePropsExtension(bool Unregister, bool Silent);
  void InstallHelpFiles();
  // What a start writes to disk that the window does not need (a first start's or a new
  // version's help pages, the desktop's open-in entry) is written after the first showing
  // has painted the window, from a timer set at its end (or at the close, when the timer
  // has not come before it).
  static constexpr UINT_PTR AfterShowTimer = 1208;
  // The timer comes after the painting but the painted window reaches the screen only
  // when the queue runs dry: while anything else waits (other timers aside), the writes
  // wait behind it, a turn of the timer (10 ms) at a time and a bounded number of turns,
  // so that a queue that never empties does not hold them off for good.
  static constexpr int AfterShowMaxWaits = 20;
  int AfterShowWaits = 0;
  bool HelpFilesPending = false;
  bool OpenInVerbPending = false;
  // The registry file is written once for the whole start (the version, the settings read
  // with their defaults, the factory layout's snapshots), after the first painting, not
  // once per step along the way.
  std::unique_ptr<klv::platform::RegistryWriteBatch> StartRegistryWrites;
  void InstallPendingHelpFiles();
  void WriteAfterShow();
  // The button AddMenuItem made for each action (ButtonOf's first answer): the bars look
  // each command up as they are built, several hundred times.
  std::unordered_map<const TAction*, TkdBarButton*> MenuButtons;
  void kdExitClick(TObject* Sender);
  void kdAboutClick(TObject* Sender);
  void kdFilesManagerClick(TObject* Sender);
  void kdFilesListClick(TObject* Sender);
  void miViewPopup(TObject* Sender);
  // The status line: panel texts, the current operation with its progress (0..100, -1 none).
  void SetStatusText(int32_t Panel, const std::string& Text);
  std::string GetStatusText(int32_t Panel) const;
  void SetStatusProgress(const std::string& Text, int32_t Percent) override;

  // ---- The document windows' host (uKLVMain_EditorHost.cpp) ----
  const TAppOptions& EditorOptions() const override { return AppOptions; }
  std::string PairCharacters() const override { return BracketPairs; }
  void ShowStatusPanel(int32_t Panel, const std::string& Text) override;
  void CheckPreviewCommand(bool Preview) override;
  void CheckReadOnlyCommand(bool ReadOnly) override;
  void EditorClosed(const std::string& Key) override;
  void EditorDestroyed() override;
  bool IsPageHighlighter(const TKlvCustomHighlighter* Highlighter) const override;
  void NoteEditorKey(uint16_t Key, TShiftState Shift) override;
  void PopupEditorMenu() override;
  bool IsPanelTree(TObject* Source) const override;
  void DropPanelTree(TObject* Source) override { tlManualsDblClick(Source); }
  void WakeCodeExplorer() override;
  void KeepCodeExplorerFindings() override;
  bool TakeKeptCodeExplorerFindings() override;
  bool CodeExplorerReady() const override;
  bool FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                             std::string& Additional, int32_t& Line, int32_t& Column) const override;
  bool TakePreviewWarning() override;
  void ShareCommandImages(TkdBarManager* Manager) override;
  void ApplyBarsStyle(TkdBarManager* Manager, TkdStatusBar* StatusBar) override;
  bool AskSaveFileName(const std::string& Proposed, std::string& FileName) override;
  bool AskQueryParameter(TComponent* Owner, std::string& Name, std::string& Value) override;

  // ---- Settings (uKLVMain_Settings.cpp) ----
  TAppOptions AppOptions;
  std::vector<TReplaceAddrsList> ReplaceAddrsList;
  TAppExtras AppExtras;
  void LoadApplicationSettings();
  void SaveApplicationSettings();
  void LoadReplaceAddrsList();
  void SaveReplaceAddrsList();
  std::string MapPathToURL(const std::string& Path) const override;
  void BindEditingAids(const std::string& Key);
  void ApplyEditorOptions(TfmEditor* Editor) override;
  // The marker colours of the multi-language highlighter's three schemes from the settings.
  void ApplyMarkerColours();
  // The docking manager's five delays and sizes and its hiding of an unfocused rolled-out
  // panel from the settings.
  void ApplyDockingSettings();
  void LoadMainFormPlacement();
  void SaveMainFormPlacement();
  // Whether the documents were maximized when the window last closed ("DocumentState" of
  // "MainForm": 2 maximized, 0 not): the start maximizes the document in front again.
  bool DocumentsMaximizedAtStart = false;
  void kdParamsClick(TObject* Sender);
  // The options dialog on a page (0 the editor's, 4 the check's), and what OK's settings
  // change at once (auto-save, the explorer, every document's editor options).
  void ShowParams(int32_t Page);
  void ApplyParams();
  void kdHighlightersClick(TObject* Sender);
  // The place in ilMain of the find results' picture.
  static constexpr int32_t FindResultImage = 56;
  // Puts down the item of the active document's highlighter ("PHP" for a PHP document of
  // the multi-language one), all up without a document.
  void mpHighlightersPopup(TObject* Sender);
  // Every item of mpHighlighters: the active document takes the item's highlighter.
  void kdHLHTMLClick(TObject* Sender);
  // kdHighlighters as a drop-down button in the View menu, on the edit toolbar and in the
  // edit control's popup, with mpHighlighters as its drop-down.
  void BuildHighlightersMenu();
  void kdTemplatesClick(TObject* Sender);
  // "Новый по шаблону" of the File menu: one entry per document template.
  TkdBarSubItem* kdNewWithTemplate = nullptr;
  TkdBarListItem* kdTemplatesList = nullptr;
  TkdBarButton* kdNoTemplates = nullptr;
  void BuildTemplatesSubmenu();
  void kdNewWithTemplatePopup(TObject* Sender);
  void kdTemplatesListClick(TObject* Sender);
  void kdExtAssociateClick(TObject* Sender);
  void kdUserBufferClick(TObject* Sender);
  void kdHelpClick(TObject* Sender);
  void kdNewInVerClick(TObject* Sender);
  void kdAdvicesClick(TObject* Sender);
  void kdThanksClick(TObject* Sender);
  void kdGoToSiteClick(TObject* Sender);
  void kdSendEmailClick(TObject* Sender);
  void WriteAssociationsAtStart();

  // ---- Documents (uKLVMain_Documents.cpp) ----
  // The one entry for showing a document: open a file (FileName), a new untitled one, an
  // untitled one of a given Number, one from a template, or a duplicate of the active one.
  TfmEditor* OpenDocument(bool Duplicate, const std::string& FileName, int32_t Number, bool ReplaceUntitled,
                          const std::string& TemplateFile) override;
  TfmEditor* FindEditorByName(const std::string& Key) const override;
  bool IsInFilesList(const std::string& Key) const override;
  static bool IsUntitled(const std::string& Key) { return IsUntitledKey(Key); }
  void ActivateEditor(const std::string& Key, bool Focus);
  void AddToFilesList(const std::string& Key, bool Modified);
  void SelectInFilesList(const std::string& Key) override;
  void SetDocumentModified(const std::string& Key, bool Modified) override;
  void RenameInFilesList(const std::string& OldKey, const std::string& NewKey);
  void RemoveFromFilesList(const std::string& Key);
  void MinimizeAllExcept(const std::string& Keys);
  TfmEditor* ActiveEditor() const override;
  int32_t EditorCount() const;
  TfmEditor* Editors(int32_t Index) const;  // window order, the active one first
  // All of them in that order, in one walk (a loop over Editors(I) walks the windows
  // once per step).
  std::vector<TfmEditor*> EditorList() const;
  // The same documents in the order of their tabs (the order they were opened in); any
  // not on the tab strip after them.
  std::vector<TfmEditor*> EditorsInTabOrder() const;
  // While a batch of files opens (the command line, a working set, a drop), each open
  // document's file is looked at once for the same-file check, not once per file opened,
  // and only the document in front at the batch's end is activated (each one opened comes
  // to the front unactivated). The batch lasts while a result of BeginOpenBatch is held.
  struct TOpenBatch;
  std::shared_ptr<TOpenBatch> BeginOpenBatch();
  std::weak_ptr<TOpenBatch> OpenBatch;
  void WMDropFiles(TMessage& Message);
  void ClearDescriptionHint();
  void kdNewClick(TObject* Sender);
  void kdOpenClick(TObject* Sender);
  void kdDuplicateWindowClick(TObject* Sender);
  void kdCloseClick(TObject* Sender);
  void kdCloseAllWindowsClick(TObject* Sender);
  void kdCascadeClick(TObject* Sender);
  void kdVTileClick(TObject* Sender);
  void kdHTileClick(TObject* Sender);
  void kdArrangeIconsClick(TObject* Sender);
  void kdMinimizeAllWindowsClick(TObject* Sender);
  void kdNextWindowClick(TObject* Sender);
  void kdPriorWindowClick(TObject* Sender);
  void kdChildrenPopup(TObject* Sender);
  void kdWindowListClick(TObject* Sender);
  void miWindowPopup(TObject* Sender);
  void lbFilesListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void lbFilesListClick(TObject* Sender);
  // A row shows its file's name first and its folder after it in grey, each shortened to
  // what fits, so that rows of one folder do not all read as the same prefix.
  void lbFilesListDrawItem(TObject* Sender, int32_t Index, TRect Rect);
  bool IsDocumentMarkedModified(const std::string& Key) const;  // the list's image of the key is 1
  bool SkipCodeExplorerRefresh = false;  // set by ClickEditControl: the next key release wakes nothing
  std::string SkipCodeExplorerKey;       // the document the put-off refresh is for
  uint16_t LastEditorKey = 0;            // the latest key pressed in any edit control
  TShiftState LastEditorShift;
  // Highlighter by extension and the "Highlighters" key.
  TKlvCustomHighlighter* SetHighlighterByExt(TfmEditor* Editor, const std::string& Ext) override;
  void SetHighlighterByExt(TfmEditor* Editor, TKlvCustomHighlighter* Given);  // the menu's choice, as given
  void LoadHighlighters();
  void SaveHighlighters();

  // ---- Saving (uKLVMain_Save.cpp) ----
  // Reads Path into the document in the file's own encoding (a UTF-8 file decoded) and
  // notes the encoding; a file with characters the code page cannot hold leaves the
  // document read-only. Raises as the line buffer's load does, the document unchanged.
  void ReadDocumentFile(TfmEditor* Editor, const std::string& Path);
  // The notice for such a file: its name and the first line with such a character.
  static void ShowUnfitNotice(const std::string& FileName, int64_t Line);
  // Documents opened read-only for such characters are told of in one notice: a batch of
  // files opened together names them all at its end, and those the start opens are told
  // once the window is on the screen (from the after-show timer).
  std::vector<std::pair<std::string, int64_t>> UnfitNoticesPending;
  bool OpeningAtStartup = false;
  void NoteUnfitDocument(const std::string& FileName, int64_t Line);
  void ShowPendingUnfitNotices();
  // A big file the start opens shows its first screen before the rest is read: only its
  // first lines are read into the document, which stays read-only, and the whole file is
  // read once the window is on the screen (from the after-show timer, or first when the
  // document is saved), the status bar saying so meanwhile. False (nothing read) when the
  // file is small, not opened at the start, or starts with text that would be decoded.
  static constexpr int64_t kFirstScreenMinSize = int64_t{4} << 20, kFirstScreenBytes = int64_t{64} << 10;
  bool ReadFirstScreen(TfmEditor* Editor, const std::string& Path);
  // Reads the rest of every such document; a file that cannot be read now closes its
  // window with the error (a document of its first lines alone would cut the file short).
  void FinishPendingLoads();
  bool IsLoadPending(const TfmEditor* Editor) const;
  std::vector<std::string> PendingLoads;  // their file names
  void SaveDocument(TfmEditor* Editor, bool Reload) override;
  void SaveDocumentAs(TfmEditor* Editor, bool Copy);
  void kdSaveClick(TObject* Sender);
  void kdSaveAsClick(TObject* Sender);
  void kdSaveCopyClick(TObject* Sender);
  void kdSaveAllClick(TObject* Sender);
  void kdRevertClick(TObject* Sender);
  void kdCancelSaveClick(TObject* Sender);

  // ---- Recent files (uKLVMain_Recent.cpp) ----
  std::vector<std::string> RecentFiles;
  void AddRecentFile(const std::string& Key);
  void AddOpenDocumentsToRecent();
  void LoadRecentFiles();
  void SaveRecentFiles();
  // Writes the recent files when they changed since last written (at each auto-save tick,
  // so that a crash keeps them).
  void KeepRecentFiles();
  std::vector<std::string> RecentFilesWritten;
  void kdRecentFilesClick(TObject* Sender);
  void pmRecentFilesPopup(TObject* Sender);
  void kdClearRecentFilesClick(TObject* Sender);

  // ---- Single instance (uKLVMain_Instance.cpp) ----
  void WMFilesToOpen(TMessage& Message);
  // Handed over since the last report and not opened: said by the next report.
  std::vector<std::string> FilesNotOpened;

  // ---- Auto-save (uKLVMain_AutoSave.cpp) ----
  void tmAutoSaveTimer(TObject* Sender);
  // A tick: every due copy written at once (the end of the session, tests). The timer's
  // own tick writes a big document's copy in steps instead (AutoSaveStepBytes of text each,
  // at tmAutoSaveStep between the window's other messages), so that it never holds the
  // window for long.
  void AutoSaveDocuments();
  void AutoSaveDocuments(uint64_t StepBytes);
  // The last tick at the end of the session (SIGTERM, SIGHUP, the X session's end): the
  // same copies as AutoSaveDocuments(), but nothing is asked or shown, since the desktop
  // ends the program within seconds: a copy that cannot be written leaves its previous one
  // in place and is told on stderr.
  void AutoSaveAtSessionEnd();
  void tmAutoSaveStepTimer(TObject* Sender);
  TTimer* tmAutoSaveStep = nullptr;
  uint64_t AutoSaveStepBytes = uint64_t{2} << 20;
  void DeleteAutoSaveFiles();
  void RestoreAfterCrash();
  // The documents (keys) that come back from their copies.
  void ShowRestoreNotice(const std::vector<std::string>& Documents);
  // A saved (or reverted) document's copy goes at once, before the save is reported: a
  // crash right after a save must not bring its older text back.
  void RetireAutoSave(const std::string& Key);
  bool AutoSaveFailureTold = false;  // a failed tick was said; said again only after a good one
  // The open documents in tab order, for the session kept with the copies.
  std::vector<TSessionDocument> SessionDocuments();
  // Opens (or finds) the document of a recovered copy and fills it with the copy's text.
  // Unbound: the text goes into a new untitled document instead, the file's own document
  // opened beside it as the file is (a copy nothing proves whole).
  TfmEditor* RestoreFromCopy(const TRecoveredCopy& R, bool Unbound = false);

  // ---- Working sets (uKLVMain_WorkSets.cpp) ----
  bool SaveWorkingSet(const std::string& FileName, bool Silent);
  void LoadWorkingSet(const std::string& FileName);
  void kdSaveWGClick(TObject* Sender);
  void kdLoadWGClick(TObject* Sender);

  // ---- Directory monitor (uKLVMain_Monitor.cpp) ----
  // Set while the program is the active application, from the window's creation on: the
  // clipboard history tells copies made here from other programs' by it, with or without
  // documents.
  bool AppActive = false;
  std::string DirMonitorOldName;  // the full path the last rename moved a file away from
  // Documents changed outside and not asked about yet, in order: the key, and the path a
  // rename gave the file (empty for other changes).
  std::vector<std::pair<std::string, std::string>> ExternalChanges;
  bool AskingExternalChanges = false;
  bool AskWhenMonitorIdle = false;  // changes were noted: ask once the monitor has told all
  void WatchDocumentDrive(const std::string& Path);
  // The folders of the open documents that have files, First (when given) ahead of them.
  std::vector<std::string> OpenDocumentFolders(const std::string& First) const;
  void WatchFolders(const std::vector<std::string>& Folders);
  // A document window closed: only the folders of the documents left stay watched.
  void DocumentClosed();
  void DirMonitorChange(TObject* Sender, int32_t Action, const std::string& FileName);
  void DirMonitorOverflow(TObject* Sender);
  void DirMonitorIdle(TObject* Sender);
  void DeactivateDirMonitor();
  void SetAppActive(bool Value);
  void AskExternalChanges();
  // After a document is read from its file or saved: remember the file as it is now.
  void NoteDiskState(TfmEditor* Editor);
  // The item at Path (a document's file, or a folder holding documents) was moved away or
  // deleted by the program itself (renamed, moved or deleted in its explorer panel): the
  // documents' files gone from there count as asked about, so that no question about them
  // comes later as though another program had done it. A file still there is left alone
  // (a command that did not reach it).
  void NoteOwnMove(const std::string& Path);
  // Before a save over the document's file: false when another program changed the file
  // since it was read or saved here and the user chose not to write over it.
  bool ConfirmSaveOverChanged(TfmEditor* Editor);

  // ---- Text tools on the selection (uKLVMain_Tools.cpp) ----
  TAction* kdRus2Eng = nullptr;
  TAction* kdChangeLayout2Rus = nullptr;  // Tag 1
  TAction* kdChangeLayout2Eng = nullptr;  // Tag 0
  TAction* kdComment = nullptr;
  TAction* kdRecode = nullptr;
  TAction* kdChangeTextCase = nullptr;
  TAction* kdCopyAsHTML = nullptr;
  TAction* kdCopyAsRTF = nullptr;
  TAction* kdCopyAsTex = nullptr;
  TkdBarSubItem* miSelectedText = nullptr;                      // "Выделенный текст"
  klv::aids::TCodePageConvertor* FCodePageConvertor = nullptr;  // owned by the window
  TKlvExporterHTML* KlvExporterHTML = nullptr;                  // the copy commands' exporters
  TKlvExporterRTF* KlvExporterRTF = nullptr;
  TKlvExporterTeX* KlvExporterTeX = nullptr;
  std::string FLastCaseChoice;  // the case option confirmed last in this run
  void BuildToolsCommands();
  void BuildDialogCommands();
  void kdRus2EngClick(TObject* Sender);
  void kdChangeLayout2RusClick(TObject* Sender);
  void kdCommentClick(TObject* Sender);
  void kdRecodeClick(TObject* Sender);
  void kdChangeTextCaseClick(TObject* Sender);
  void kdCopyAsHTMLClick(TObject* Sender);
  void kdCopyAsRTFClick(TObject* Sender);
  void kdCopyAsTexClick(TObject* Sender);
  // ---- Syntax check (uKLVMain_Check.cpp) ----
  TAction* kdCheckCode = nullptr;
  int CheckTimeLimitMs = 10000;  // then the interpreter's process group is killed
  struct TCheckState;
  struct TCheckStateFree {
    void operator()(TCheckState* State) const;
  };
  std::unique_ptr<TCheckState, TCheckStateFree> CheckState;
  void BuildCheckCommand();
  void kdCheckCodeClick(TObject* Sender);
  bool CheckRunning() const;  // an interpreter runs and its result is not shown yet
  void ShowCheckResult(const klv::aids::TSyntaxCheckResult& Result);
  // ---- Completion and parameter hint (uKLVMain_Completion.cpp) ----
  // After the reference base: the global list, the five lists, both proposals' settings
  // and their handlers. The proposals follow the active document (BindEditingAids).
  void InitCompletion();
  void KlvCPExecute(TObject* Sender, const std::string& Typed, bool& CanExecute);
  void KlvCPAfterCodeCompletion(TObject* Sender, const std::string& Value, TShiftState Shift, int32_t Index,
                                char EndToken);
  void KlvCPParamsExecute(TObject* Sender, bool& CanExecute);
  // The attributes' popup closed without a choice: the blank typed for it after a tag goes.
  void KlvCPCancelled(TObject* Sender);
  // Where AfterCodeCompletion typed that blank (an editor, line and column), until the
  // next choice or cancel.
  struct TTagBlank {
    TCustomKlvEdit* Editor = nullptr;
    int32_t Line = 0, Col = 0;
  } PendingTagBlank;
  // ---- The description panel (uKLVMain_Description.cpp) ----
  TAction* kdWhatText = nullptr;       // "&Вывести подсказку", F1
  TPanel* pnHintStrip = nullptr;       // the strip above meHintDesc
  TSpeedButton* sbShowDesc = nullptr;  // the describe command's picture
  TSpeedButton* sbDescCnt = nullptr;   // the number of matches; above 1 it opens pmDesc
  TLabel* lnHintRazdel = nullptr;
  TLabel* lnHintName = nullptr;
  TkdBarPopupMenu* pmDesc = nullptr;  // the matches of the last description
  bool Describing = false;            // a description runs: another request is refused
  void BuildDescriptionPanel();
  void DescribeWordInPanel(const std::string& Text);
  void ShowDescriptionInPanel(const std::string& Description, const std::string& Caption, const std::string& Name);
  void AddDescriptionMatch(const std::string& Name, const std::string& Caption, int32_t Kind);
  // The matches' items go (links and buttons).
  void ClearDescriptionMatches();
  void DescriptionMatchClick(TObject* Sender);
  void sbDescCntClick(TObject* Sender);
  void kdWhatTextClick(TObject* Sender);
  // The selected node of a reference tree described in the panel, the counter at "1"
  // (the reference tree's click and a drop of it on the panel).
  void DescribeSelectedReferenceNode(TkdTreeList* Tree);  // uKLVMain_DescriptionTree.cpp
  // Source when it is a tree list named "tlManuals" (what the panel takes a drop from).
  TkdTreeList* ReferenceTreeOf(TObject* Source) const;
  void meHintDescDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  void meHintDescDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y);
  void lbClipboardsDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  void lbClipboardsDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y);
  // ---- Colour picker and special symbols (uKLVMain_Colors.cpp) ----
  TAction* kdColorsCodes = nullptr;
  TAction* kdSymbols = nullptr;
  void BuildColorCommands();
  void kdColorsCodesClick(TObject* Sender);
  void kdSymbolsClick(TObject* Sender);
  // The colour dialog opened fully on the colour: the colour chosen, or the given one.
  TColor ExecuteColorDialog(TColor Color);

  // ---- Search, replace, go-to and find in files (uKLVMain_Search.cpp) ----
  TkdBarSubItem* miSearch = nullptr;   // "П&оиск", between "&Правка" and "&Вид"
  TAction* kdFind = nullptr;           // Tag 0: the search dialog's text page
  TAction* kdSearchInFiles = nullptr;  // Tag 1: its page "Поиск в файлах" (kdFindInFiles toggles the panel)
  TAction* kdReplace = nullptr;
  TAction* kdFindNext = nullptr;   // Tag 0
  TAction* kdFindPrior = nullptr;  // Tag 1
  TAction* kdGo = nullptr;
  TAction* kdGoToAddr = nullptr;
  TAction* kdFastOpen = nullptr;
  TAction* kdPreviewOrEdit = nullptr;
  TAction* kdPreviewInBrowser = nullptr;
  struct TSearchRun;
  struct TSearchRunFree {
    void operator()(TSearchRun* Run) const;
  };
  std::unique_ptr<TSearchRun, TSearchRunFree> SearchRun;
  int32_t FindInFilesWindUpMs = 1000;  // the wait window stays this long after the search
  void BuildSearchCommands();
  // The result list of the find in files draws and opens its lines (the list is made
  // with the dock panels, after the commands).
  void HookFindResultList();
  klv::aids::TSearchState& SearchState();
  klv::aids::TGoToState& GoToState();
  void kdFindClick(TObject* Sender);
  void kdReplaceClick(TObject* Sender);
  void kdFindPriorClick(TObject* Sender);
  void kdGoClick(TObject* Sender);
  void kdGoToAddrClick(TObject* Sender);
  void kdFastOpenClick(TObject* Sender);
  void kdPreviewOrEditClick(TObject* Sender);
  void kdPreviewInBrowserClick(TObject* Sender);
  void ShowSearchDialog(bool Replace, TfmEditor* Editor, int32_t Page);
  // One search over an edit control with the search state; the number of matches.
  int32_t SearchInEditor(bool Replace, bool Backwards, TKlvEdit* Editor, bool Collect);
  // The find in files on its worker; refused (a beep) while one runs.
  void FindInFiles(bool InFolder, const std::string& Folder);
  bool FindInFilesRunning() const;  // from the start until the wait window is gone
  void CancelFindInFiles();
  TForm* FindInFilesWaitWindow() const;
  // The result list's item values, parallel to its lines.
  std::string FindResultValue(int32_t Index) const;
  void GoToPosition(int32_t Line, const std::string& FileName, int32_t Column, int32_t AbsolutePosition,
                    bool Activate) override;
  // A result line is drawn in four pieces: the file with its line number up to "): " (grey),
  // the line's text before the match, the match (bold) and the rest, as its item value
  // "(P)L-C" places the match (at 1-based P, L long; 1 and 0 when not numbers).
  struct TFindResultPieces {
    std::string Head, Before, Match, Tail;
  };
  static TFindResultPieces SplitFindResult(const std::string& Text, const std::string& Value);
  void lbFindInFilesDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void lbFindInFilesClick(TObject* Sender);

  // ---- Code templates, auto-correct, macros, bookmarks and line marks (uKLVMain_Macros.cpp) ----
  TAction* kdAutoComplete = nullptr;  // "&Заготовки кода..."
  TAction* kdAutoCorrect = nullptr;   // "Корректировка..."
  TAction* kdRecord = nullptr;        // the submenu "&Макросы"
  TAction* kdStopRecord = nullptr;    // Esc: enabled only while recording, so Esc is free otherwise
  TAction* kdPlayMacros = nullptr;
  TAction* kdChooseMacro = nullptr;
  TAction* kdSetMarker[10] = {};  // kdSetMarker0 .. kdSetMarker9
  TAction* kdGoToMarker[10] = {};
  TAction* kdMarkArr = nullptr;  // the five kinds of line mark: one check group, Tag the kind
  TAction* kdMarkQues = nullptr;
  TAction* kdMarkWar = nullptr;
  TAction* kdMarkBug = nullptr;
  TAction* kdMarkErr = nullptr;
  TAction* kdSetMark = nullptr;
  TAction* kdDelMark = nullptr;
  TAction* kdDelMarks = nullptr;
  TAction* kdIndent = nullptr;
  TAction* kdUnIndent = nullptr;
  TkdBarSubItem* miMacros = nullptr;
  TkdBarSubItem* kdSetMarkerMenu = nullptr;   // "Установить метку"
  TkdBarSubItem* kdGoToMarkerMenu = nullptr;  // "Перейти к метке"
  TkdBarSubItem* kdBlockIndent = nullptr;     // "Выделенный текст"
  TkdBarPopupMenu* pmMarks = nullptr;
  TImageList* ilGutter = nullptr;  // 0..9 the bookmarks, 10..14 the kinds of line mark
  TTimer* tmMoveProgress = nullptr;
  // The record, stop and play commands around the recorder, and the chosen kind of mark.
  struct TMacroAidsFree {
    void operator()(klv::aids::TMacroCommands* Commands) const;
    void operator()(klv::aids::TLineMarker* Marker) const;
  };
  std::unique_ptr<klv::aids::TMacroCommands, TMacroAidsFree> MacroCommands;
  std::unique_ptr<klv::aids::TLineMarker, TMacroAidsFree> LineMarker;
  void BuildMacroCommands();
  // The recorder's own shortcuts and its state in the status bar (once it exists).
  void SetUpMacroRecorder();
  // A new document's edit control: the gutter pictures and the line mark of every
  // set-bookmark command.
  void AttachLineMarks(TfmEditor* Editor) override;
  void kdAutoCompleteClick(TObject* Sender);
  void kdAutoCorrectClick(TObject* Sender);
  void kdRecordClick(TObject* Sender);
  void kdStopRecordClick(TObject* Sender);
  void kdPlayMacrosClick(TObject* Sender);
  void kdChooseMacroClick(TObject* Sender);
  void KlvMacroRecorderStateChange(TObject* Sender);
  void tmMoveProgressTimer(TObject* Sender);
  void kdSetMarkerClick(TObject* Sender);   // Tag: the bookmark's number
  void kdGoToMarkerClick(TObject* Sender);  // Tag: the bookmark's number
  void kdIndentClick(TObject* Sender);
  void kdUnIndentClick(TObject* Sender);
  void kdMarkArrClick(TObject* Sender);
  void kdSetMarkClick(TObject* Sender);
  void kdDelMarkClick(TObject* Sender);
  void kdDelMarksClick(TObject* Sender);
  // The active document shows its editor page and its edit control runs Command as if
  // typed; nothing without a document.
  void ExecuteEditorCommand(uint16_t Command);  // a TKlvEditorCommand
  void ToggleLineMark(TCustomKlvEdit* Edit, int32_t Line, int32_t Kind);
  void MarkLineOnSetBookmark(TCustomKlvEdit* Edit, uint16_t Command);
  // The kind whose button is down, and a kind's button pressed.
  int32_t CurrentMarkKind() const;
  void ShowMarkKind(int32_t Kind);
  // A click in a document's gutter (not in word-wrap mode): the caret to the line's start,
  // then a line mark set or cycled, a bookmark taken away, or the marks' popup.
  void EditorGutterClick(TfmEditor* Editor, int32_t Line, TKlvEditMark* Mark) override;

  // ---- Printing, page setup and print preview (uKLVMain_Print.cpp) ----
  TAction* kdPrinterSetup = nullptr;
  TAction* kdPageSetup = nullptr;
  TAction* kdPrint = nullptr;
  TAction* kdPreview = nullptr;
  TKlvEditPrint* KlvEditPrint = nullptr;  // the one printer object; holds the page setup
  bool Colontituls = true;                // a header and a footer on every page
  std::string PrintPdfFile;               // the PDF file chosen last (the program's path text)
  TfmPreview* PreviewWindow = nullptr;    // while the print preview is shown
  // How many devices the printer list offers (tests put none in its place).
  std::function<int32_t()> PrinterCount;
  void BuildPrintCommands();
  void kdPrinterSetupClick(TObject* Sender);
  void kdPageSetupClick(TObject* Sender);
  void kdPrintClick(TObject* Sender);
  void kdPreviewClick(TObject* Sender);
  // False, after telling the user, when the printer list offers nothing.
  bool CheckPrinters();
  // The header and footer items for Window (none without one or with Colontituls off).
  void SetUpPrintHeaderFooter(TfmEditor* Window);
  void FillPageSetupDialog(TfmPageSetup* Dialog);
  void ApplyPageSetupDialog(TfmPageSetup* Dialog);
  TPageSetupValues GetPageSetup() const;
  void SetPageSetup(const TPageSetupValues& Values);
  // The print (or, Setup, the printer set-up) dialog from the current printer; the
  // printer chosen is selected. False when cancelled.
  bool ChoosePrinter(bool Setup, TPrintChoice& Choice);
  void PreparePrint(TfmEditor* Window);
  // The printer object's pages on the selected printer; false after an error message.
  bool PrintPages(int32_t FromPage, int32_t ToPage, int32_t Copies);
  void PrintFromPreview();
  // ---- Document comparison (uKLVMain_Compare.cpp) ----
  // Sent by the comparison dialog: WParam 1 when both keys name the same saved document,
  // LParam a zero-terminated text of two document keys split by CR; result 1.
  static constexpr UINT WM_COMPAREFILES = WM_USER + 879;
  TAction* kdCompareFiles = nullptr;  // "Сра&внение файлов..."
  bool CompareLaidOut = false;        // set when the compared documents are open and laid out
  void BuildCompareCommand();
  void kdCompareFilesClick(TObject* Sender);
  void ShowCompareDialog();
  // The keys of all open documents in window order, each but the last followed by CR.
  std::string ListOpenDocuments() const override;
  bool DrawOpenCommandPicture(TBitmap* Glyph) override;
  TOpenDialog* SharedOpenDialog() override;
  void LayOutCompared(const std::string& Keys, bool OwnFile) override;
  std::vector<std::string> NormalDocumentKeys() const override;
  bool DocumentTextsEqual(const std::string& A, const std::string& B) const override;
  // Opens (or brings forward) the documents of the keys and lays them out side by side;
  // with WParam 1, the first one's file is opened beside it as a modified untitled copy.
  void WMCompareFiles(TMessage& Message);
  // Every document window loses its equal-line marks.
  void ClearEqualLineMarks() override;
  // Marks the lines the documents of two keys (split by a line break) share; the count as
  // "Одинаковых строк: N из M", M the other document's line count.
  std::string MarkEqualLines(const std::string& Keys) override;

  // The code explorer's worker asks for the active document here.
  const TKlvEditStringList* GetActiveDocument(std::string& Key) override;
  void TakeTree(klv::aids::TCodeExplorerModel& Prepared, bool CollapseCats, const std::atomic<bool>& Stopping) override;
  bool WantsScan() override;
  // The explorer's tree can be seen: shown, and its panel not behind another tab.
  bool CodeExplorerSeen() const;
  klv::aids::TCodeExplorerModel* ShownModel() override;
  // A scan put off while the explorer's panel was out of sight, to run when it shows or
  // when its findings are read (RequestExplorerEntries).
  bool CodeExplorerScanPutOff = false;
  // The findings were asked for while out of sight: the next scan runs all the same.
  bool CodeExplorerFindingsAsked = false;
  // A reader waits for the findings (the synchronized calls it serves may ask again).
  bool CodeExplorerFindingsWaited = false;
  // Out of sight the worker scans after every edit all the same, as before scans were put
  // off there (for the benchmarks' side-by-side figures).
  bool CodeExplorerScansUnseen = false;
  // The same from findings, building the model here (tests and benchmarks give findings).
  void RebuildTree(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey, bool CollapseCats,
                   const std::atomic<bool>& Stopping);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void BuildCommands();
  TAction* NewAction(const char* Name, const std::string& Caption, const char* ShortCutText,
                     void (TfmKLVMain::*Handler)(TObject*));
  // A button on the bars for Action, added at the end of Parent's menu.
  TkdBarButton* AddMenuItem(TkdBarSubItem* Parent, TAction* Action, bool BeginGroup = false);
  TkdBarSubItem* AddSubMenu(TkdBarSubItem* Parent, const std::string& Caption, bool BeginGroup = false);
  // The bar manager's category of the commands of Menu: that of the menu bar's menu that
  // holds it, named as that menu (made when first asked for, in the menu bar's order);
  // the first category ("Общие") for none.
  int32_t CommandCategoryOf(TkdBarSubItem* Menu);
  bool IsCheckCommand(TAction* Action) const;
};

// The program's main window (set by the main block; null before and after).
extern TfmKLVMain* fmKLVMain;
