// A document window: a child form of the main window with two pages, the editor page
// (page 0, the document's edit control `seEditor`) and the preview page (page 1, the
// document in a browser view with its address box, history, query parameters and status
// bar), chosen by the tab set at its bottom. Its key (GetDocumentName) is the file's path,
// or the untitled caption. The editor page's behaviour (panels, keys, pair characters,
// bracket highlight, line colours, links and the close question) lives in uEditor.cpp, the
// preview page's in uEditor_Preview.cpp. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/DirMonitor.h"
#include "app/services/PreviewAddress.h"
#include "app/services/PreviewEngine.h"
#include "appbase/uFuncs.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "editor/KlvEdit.h"
#include "platform/TextFileEncoding.h"

class IEditorHost;
class TfmEditor;
class TButton;
class TPanel;
class TProgressBar;
class TSplitter;
class TkcTabControl;
class TkdBar;
class TkdBarButton;
class TkdBarCombo;
class TkdBarDockControl;
class TkdBarManager;
class TkdBarPopupMenu;
class TkdImageListBox;
class TkdStatusBar;

// The preview page's browser area: the host of the engine's view, or, when no engine can
// show the page, a notice with a button that opens the address with the desktop's opener;
// when the engine ended under the page, the notice says so and a second button starts it
// again.
class TPreviewBrowser : public TCustomControl {
  KLV_CLASS(TPreviewBrowser, TCustomControl)
 public:
  explicit TPreviewBrowser(TComponent* AOwner);
  // The native window the engine embeds its view into (0 when this display has none).
  uint64_t HostId();
  // Shows the notice (and its button) instead of the view, or hides it again.
  void SetNoticeShown(bool Value);
  bool GetNoticeShown() const { return FNoticeShown; }
  // The engine ended under the page (until a view shows pages again).
  void SetEngineEnded(bool Value);
  bool GetEngineEnded() const { return FEngineEnded; }
  // The notice's text (Windows-1251).
  std::string NoticeText() const;
  TButton* btOpenOutside = nullptr;  // "Открыть в браузере"
  TButton* btRestart = nullptr;      // "Запустить снова", while the engine has ended

 protected:
  void Paint() override;

 private:
  void UpdateButtons();
  bool FNoticeShown = false;
  bool FEngineEnded = false;
};

// The name a document shows in the program's title and print header: its key, reduced to
// the file name for a saved document; on the preview page (Page 1, or -1 for the window's
// current page) of a document drawn by the multi-language highlighter, the text of its
// first <title> element when that is 1 to 150 characters long.
std::string DocumentDisplayName(TfmEditor* Window, int32_t Page);

// Where the bracket highlight paints: the bracket beside the caret (the one after it,
// else the one before) and its partner, each as a 1-based column and line; Found false
// when there is nothing to paint.
struct TBracketHighlight {
  bool Found = false;
  TBufferCoord Bracket{}, Partner{};
  bool HasPartner = false;
  char BracketChar = 0, PartnerChar = 0;
};
TBracketHighlight FindBracketHighlight(TKlvEdit* Edit);

// Asks whether a text holding Count characters the code page cannot hold goes in with
// "?" in their places (the user's word; "no" leaves the document as it was).
bool AskInsertUnfitText(size_t Count);

class TfmEditor : public TForm, public klv::app::IPreviewSink {
  KLV_CLASS(TfmEditor, TForm)
 public:
  explicit TfmEditor(TComponent* AOwner);
  ~TfmEditor() override;

  TKlvEdit* seEditor = nullptr;

  std::string FileName;  // empty for an untitled document
  // How the file holds the text: kept from reading to saving; a new document is saved in
  // the encoding of the user's locale.
  klv::platform::TTextFileEncoding FileEncoding = klv::platform::LocaleTextFileEncoding();
  // The file held characters the code page cannot hold (shown as "?"): the first line
  // with one, 1-based; 0 when none. Such a document is never saved over its file.
  int64_t UnfitLine = 0;
  uint64_t ChangeStamp = 0;        // counts changes of the text (auto-save); 0: not counted
  bool LastSaveSucceeded = false;  // outcome of the latest save attempt
  std::vector<int32_t> DiffLines;  // lines the document comparison marks
  int32_t ErrorLine = -1;          // line a syntax check reported, -1 for none
  bool MouseHeld = false;          // a button went down in the edit control and is still down
  bool ChangedSinceScan = false;   // the text changed since a key last woke the code explorer
  std::string LinkToken;           // the token under the mouse while Ctrl is held
  std::string LinkCategory, LinkDocument, LinkPath;
  int32_t LinkLine = 0, LinkColumn = 0;
  TFileStamp DiskStamp, AskedStamp;  // the file as read or saved here; as last asked about

  // The document key: the file's path, or the caption of an untitled document.
  std::string GetDocumentName() const;
  // Panels 3 to 7 of the main window's status line from the edit control.
  void UpdatePositionPanel();

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void seEditorChange(TObject* Sender);
  void seEditorStatusChange(TObject* Sender, TKlvStatusChanges Changes);
  void seEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void seEditorKeyPress(TObject* Sender, char& Key);
  void seEditorKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void seEditorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorSpecialLineColors(TObject* Sender, int32_t Line, bool& Special, TColor& FG, TColor& BG);
  void seEditorPaintTransient(TObject* Sender, TCanvas* Canvas, TTransientType TransientType);
  void seEditorGutterClick(TObject* Sender, TMouseButton Button, int32_t X, int32_t Y, int32_t Line,
                           TKlvEditMark* Mark);
  // An entry of the reference tree or the code explorer dropped on the text goes in as a
  // double click on it puts it; other drags are refused (the control's own drags of its
  // selection are its business).
  void seEditorDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  void seEditorDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y);
  bool Closed = false;                                // closed and waiting to be freed: no longer a document
  int32_t ActivePage() const { return FActivePage; }  // 0 the editor page, 1 the preview page
  // Back to the editor page when the preview page shows.
  void ShowEditorPage();

  // ---- The preview page (uEditor_Preview.cpp)
  TkcTabControl* TabSet = nullptr;  // "Редактор", "Просмотр"
  // Page 1, beside the edit control (page 0) in the window, one of them shown. Made on the
  // page's first showing, null until then: most documents are never previewed.
  TPanel* pnPreview = nullptr;
  // The page's controls from here to kdParamsExec are made on its first showing
  // (EnsureBrowserPage) and are null until then.
  TkdBarManager* kdBarManager_Browser = nullptr;
  TkdBarDockControl* dcBrowser = nullptr;  // where the bar "Просмотр" stands, at the page's top
  TkdBar* barBrowser = nullptr;
  TkdBarButton *kdBack = nullptr, *kdForward = nullptr, *kdBrowserOptions = nullptr, *kdFindIE = nullptr,
               *kdSaveHTML = nullptr, *kdShowHTML = nullptr, *kdInput = nullptr, *kdStop = nullptr,
               *kdRefresh = nullptr;
  TkdBarCombo* cbURLs = nullptr;  // "Адрес"
  TkdImageListBox* lbInput = nullptr;
  TSplitter* spInputMoved = nullptr;
  TPreviewBrowser* WebBrowser = nullptr;
  TkdStatusBar* kdStatusBarBrowser = nullptr;
  TProgressBar* pbBrowser = nullptr;
  TkdBarPopupMenu *pmHistoryBack = nullptr, *pmHistoryForward = nullptr, *pmInParams = nullptr;
  TkdBarButton *kdInParamAdd = nullptr, *kdInParamEdit = nullptr, *kdInParamDel = nullptr, *kdInParamClear = nullptr,
               *kdRemember = nullptr, *kdParamsExec = nullptr;

  klv::app::TPreviewHistory History;  // addresses navigated at the top level
  int32_t ParamsWidth = 1;            // the parameter list's width to show it with
  std::string RememberedQuery;        // kept by "&Запомнить" while the editor page shows

  // The address box's text (what is typed in it, while it is being edited).
  std::string GetAddress() const;
  void SetAddress(const std::string& Value);
  // The parameter list's items in order.
  std::vector<std::string> Params() const;
  // The engine's view of this window, 0 while there is none.
  int32_t PreviewView() const { return FView; }

  void TabSetChange(int32_t NewPage);
  void NavigateToAddress();
  // The encoding the preview reads Address in when the page names none ("UTF-8" for the
  // document's own page read from a UTF-8 file; empty otherwise).
  std::string OwnPageCharset(const std::string& Address) const;
  // A top-level navigation to Url is starting.
  void WebBrowserBeforeNavigate2(const std::string& Url);
  void WebBrowserProgressChange(int32_t Progress, int32_t ProgressMax);
  void WebBrowserStatusTextChange(const std::string& Text);
  void EditParam(bool Edit);
  void ShowParams();
  void HideParams();
  // The bar manager and status bar of the page take the main window's styles.
  void ApplyBrowserBarsStyle();
  // Prints the page shown (a preview goes to a temporary PDF file that the desktop's
  // viewer opens); a failure is reported when the engine answers.
  void PrintPreviewPage(const klv::app::TPreviewPrintTarget& Target);

  void kdBackClick(TObject* Sender);
  void kdForwardClick(TObject* Sender);
  void pmHistoryBackPopup(TObject* Sender);
  void pmHistoryForwardPopup(TObject* Sender);
  void HistoryItemClick(TObject* Sender);
  void kdStopClick(TObject* Sender);
  void kdRefreshClick(TObject* Sender);
  void cbURLsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void cbURLsChange(TObject* Sender);
  void cbURLsKeyPress(TObject* Sender, char& Key);
  void kdSaveHTMLClick(TObject* Sender);
  void kdShowHTMLClick(TObject* Sender);
  void kdFindIEClick(TObject* Sender);
  void kdInputClick(TObject* Sender);
  void spInputMovedMoved(TObject* Sender);
  void lbInputMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void lbInputKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void lbInputDblClick(TObject* Sender);
  void kdInParamAddClick(TObject* Sender);
  void kdInParamEditClick(TObject* Sender);
  void kdInParamDelClick(TObject* Sender);
  void kdInParamClearClick(TObject* Sender);
  void kdParamsExecClick(TObject* Sender);
  void btOpenOutsideClick(TObject* Sender);
  void btRestartClick(TObject* Sender);

  // What the engine reports for this window's view.
  void PreviewReady() override;
  void PreviewNavigating(const std::string& Url) override;
  void PreviewProgress(int32_t Position, int32_t Maximum) override;
  void PreviewStatusText(const std::string& Text) override;
  void PreviewLoadFinished(const std::string& Url) override;
  void PreviewPageBytes(int32_t Request, const std::string& Bytes) override;
  void PreviewPrinted(int32_t Request, bool Ok, const std::string& Error) override;
  void PreviewLost() override;
  // The page's bars, lists, status bar and browser area are made on the first switch to
  // it (most documents are never previewed): until then the controls above are null and
  // the page keeps its history, address, address list, status text and parameters without
  // them. This makes them, holding that state, when they are not made yet.
  void EnsureBrowserPage();
  bool BrowserPageBuilt() const { return kdBarManager_Browser != nullptr; }
  // The window's icon: image Index of Images (0 saved, 1 modified), shown in its caption
  // and, while it is maximized, at the start of the menu bar. The index it shows (-1 none).
  void SetDocumentIcon(TCustomImageList* Images, int32_t Index);
  int32_t GetDocumentIconIndex() const { return FDocIconIndex; }

 protected:
  // The window that holds this one (null in none).
  IEditorHost* MainForm() const;
  void CreateWnd() override;

 private:
  std::unique_ptr<TIcon> FDocIcon;
  int32_t FDocIconIndex = -1;
  void BuildPreviewPage();
  void BuildBrowserControls();
  void EnsurePreviewPanel();
  void FreePreviewView();
  // Makes the engine's view when the engine can, and there is none yet.
  bool EnsureView();
  void ShowPage(int32_t Page);
  // Fills a history menu with one item per address.
  void FillHistoryMenu(TkdBarPopupMenu* Menu, const std::vector<std::string>& Addresses);
  void SetParamsList(const std::vector<std::string>& Items);
  void SavePageBytes(const std::string& Bytes);

  int32_t FActivePage = 0;
  int32_t FView = 0;
  bool FSettingAddress = false;  // the address is being set by the page, not typed
  // What the page's controls would show while they are not made.
  struct TPendingPage {
    std::string Address;                 // the address box's text
    std::vector<std::string> Addresses;  // its drop-down list, the latest first
    std::string StatusText;              // the status bar's text panel
    std::vector<std::string> Params;     // the parameter list's items
    int32_t ParamsListWidth = 1;         // the parameter list's width (1: hidden)
  };
  TPendingPage FPending;
  int32_t FSaveRequest = 0, FSourceRequest = 0, FPrintRequest = 0;
  std::string FSaveTarget;  // the file the page's bytes go to
  klv::app::TPreviewPrintTarget FPrintTarget;
  std::string FFindText;
  std::vector<TkdBarButton*> FHistoryItems;  // the history menus' items, made at each opening
};
