// The document window's preview page: the tab set and the page switch, the browser view
// through the preview engine, the navigation history with its back and forward menus, the
// address box, the query parameters with their dialog, the page's commands (stop,
// refresh, find, the page's source, saving and printing the page), and the notice shown
// when no engine can show the page.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/services/PreviewEngine.h"
#include "app/document/uEditor.h"
#include "app/parts/HostStatusBar.h"
#include "app/document/uEditorHost.h"
#include "app/services/KLVProgram.h"
#include "aids/OpenAddress.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdStatusBar.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Menus.h"
#include "classlib/SafeSave.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/ForeignWindow.h"

using namespace klv::app;

namespace {

// The address of the notice an untitled document shows instead of its text.
std::string UntitledAddress() { return Cp1251("about:Документ%20не%20сохранялся!"); }

std::string UntitledNoticeHtml() {
  return Cp1251(
      "<html><head><meta charset=\"windows-1251\"></head>"
      "<body><h3>Документ не сохранялся!</h3></body></html>");
}

std::string PhpWarningText() {
  return Cp1251(
      "Внимание!\n\rДля просмотра PHP-файлов необходимо предварительно задать замену локального адреса "
      "на web-адрес в \"Параметрах\" программы (меню \"Сервис\", страница \"Просмотр\").\n\r"
      "Например, каталог \"/var/www/html/\" заменяется адресом \"http://localhost/\".\n\r"
      "Учитывайте при этом настройки Вашего web-сервера!");
}

bool IsPhpAddress(const std::string& Address) {
  const std::string Ext = AnsiLowerCase(ExtractFileExt(Address));
  return Ext == ".php" || Ext == ".phtml" || Ext == ".phtm" || Ext == ".php3";
}

TkdBarButton* NewBarButton(TComponent* Owner, TkdBarManager* Manager, const char* Name, const char* Caption) {
  auto* B = new TkdBarButton(Owner);
  B->SetBarManager(Manager);
  B->SetName(Name);
  B->SetCaption(Cp1251(Caption));
  // The bar shows the picture alone; the hint names the command without its hot key.
  B->SetHint(StripHotkey(B->GetCaption()));
  return B;
}

void Link(TkdBarItemLinks* Links, TkdBarItem* Item, bool BeginGroup = false) {
  TkdBarItemLink* L = Links->Add();
  L->SetItem(Item);
  L->SetBeginGroup(BeginGroup);
}

constexpr int32_t kShownParamsWidth = 115;
constexpr int32_t kStatusTextWidth = 350;
constexpr int32_t kProgressWidth = 100;

}  // namespace

// ---------------------------------------------------------------------------------------
// The browser area.

KLV_CLASS_IMPL(TPreviewBrowser)

TPreviewBrowser::TPreviewBrowser(TComponent* AOwner) : TCustomControl(AOwner) {
  // The host takes the focus like a control, and hands it to the embedded view.
  SetTabStop(true);
  btOpenOutside = new TButton(AOwner);
  btOpenOutside->SetName("btOpenOutside");
  btOpenOutside->SetCaption(Cp1251("Открыть в браузере"));
  btOpenOutside->SetBounds(16, 48, 160, 25);
  btOpenOutside->SetVisible(false);
  btOpenOutside->SetParent(this);
  btRestart = new TButton(AOwner);
  btRestart->SetName("btRestart");
  btRestart->SetCaption(Cp1251("Запустить снова"));
  btRestart->SetBounds(184, 48, 160, 25);
  btRestart->SetVisible(false);
  btRestart->SetParent(this);
}

uint64_t TPreviewBrowser::HostId() { return klv::platform::AttachForeignHost(GetHandle()); }

void TPreviewBrowser::SetNoticeShown(bool Value) {
  if (FNoticeShown == Value) return;
  FNoticeShown = Value;
  UpdateButtons();
}

void TPreviewBrowser::SetEngineEnded(bool Value) {
  if (FEngineEnded == Value) return;
  FEngineEnded = Value;
  UpdateButtons();
}

void TPreviewBrowser::UpdateButtons() {
  btOpenOutside->SetVisible(FNoticeShown);
  btRestart->SetVisible(FNoticeShown && FEngineEnded);
  Invalidate();
}

std::string TPreviewBrowser::NoticeText() const {
  // A browser that was there and ended is not a missing one: the user may start it again.
  return Cp1251(FEngineEnded ? "Обозреватель страниц завершил работу. Его можно запустить снова."
                             : "Страницу здесь показать нельзя: нет обозревателя.");
}

void TPreviewBrowser::Paint() {
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(clWindow);
  C->FillRect(GetClientRect());
  if (!FNoticeShown) return;
  C->GetFont()->SetColor(clWindowText);
  C->TextOut(16, 16, NoticeText());
}

// ---------------------------------------------------------------------------------------
// Building the page.

void TfmEditor::BuildPreviewPage() {
  TabSet = new TkcTabControl(this);
  TabSet->SetName("TabSet");
  TabSet->SetParent(this);
  TabSet->SetAlign(alBottom);
  TabSet->SetHeight(22);
  TabSet->SetTabPosition(tpBottom);
  TabSet->SetTabStop(false);
  TabSet->GetTabs()->Add(Cp1251("Редактор"));
  TabSet->GetTabs()->Add(Cp1251("Просмотр"));
  TabSet->SetTabIndex(0);
  TabSet->OnChange = [this](TObject*) { TabSetChange(TabSet->GetTabIndex()); };
  TabSet->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
    if (Button == mbRight)
      if (IEditorHost* M = MainForm()) M->PopupEditorMenu();
  };
  // The two pages fill the window above the tab strip, one shown at a time: the edit
  // control is page 0; the preview page waits for its first showing (EnsurePreviewPanel),
  // so that a document window has no windows it does not show.
}

void TfmEditor::EnsurePreviewPanel() {
  if (pnPreview) return;
  pnPreview = new TPanel(this);
  pnPreview->SetName("pnPreview");
  pnPreview->SetCaption("");
  pnPreview->SetBevelOuter(bvNone);
  pnPreview->SetVisible(false);
  pnPreview->SetParent(this);
  pnPreview->SetAlign(alClient);
}

void TfmEditor::EnsureBrowserPage() {
  if (BrowserPageBuilt()) return;
  BuildBrowserControls();
  ApplyBrowserBarsStyle();
  // The controls take over what the page held without them.
  const TPendingPage Held = std::exchange(FPending, TPendingPage{});
  TStrings* Urls = cbURLs->GetItems();
  for (const std::string& A : Held.Addresses) Urls->Add(A);
  SetAddress(Held.Address);
  kdBack->SetEnabled(History.CanGoBack());
  kdForward->SetEnabled(History.CanGoForward());
  WebBrowserStatusTextChange(Held.StatusText);
  SetParamsList(Held.Params);
  lbInput->SetWidth(Held.ParamsListWidth);
  kdInput->SetDown(Held.ParamsListWidth > 1);
}

void TfmEditor::BuildBrowserControls() {
  EnsurePreviewPanel();
  // The bar "Просмотр" in a dock site of its own at the page's top.
  kdBarManager_Browser = new TkdBarManager(this);
  kdBarManager_Browser->SetName("kdBarManager_Browser");
  kdBarManager_Browser->SetMenusShowRecentItemsFirst(false);
  dcBrowser = new TkdBarDockControl(this);
  dcBrowser->SetName("dcBrowser");
  dcBrowser->SetBarManager(kdBarManager_Browser);
  kdBarManager_Browser->AddDockControl(dcBrowser);
  dcBrowser->SetParent(pnPreview);
  dcBrowser->SetAlign(alTop);

  TkdBarManager* BM = kdBarManager_Browser;
  pmHistoryBack = new TkdBarPopupMenu(this);
  pmHistoryBack->SetName("pmHistoryBack");
  pmHistoryBack->SetBarManager(BM);
  pmHistoryBack->OnPopup = [this](TObject* S) { pmHistoryBackPopup(S); };
  pmHistoryForward = new TkdBarPopupMenu(this);
  pmHistoryForward->SetName("pmHistoryForward");
  pmHistoryForward->SetBarManager(BM);
  pmHistoryForward->OnPopup = [this](TObject* S) { pmHistoryForwardPopup(S); };

  kdBack = NewBarButton(this, BM, "kdBack", "&Назад");
  kdBack->SetShortCut(TextToShortCut("Alt+Left"));
  kdBack->SetButtonStyle(bsDropDown);
  kdBack->SetDropDownMenu(pmHistoryBack);
  kdBack->SetEnabled(false);
  kdBack->OnClick = [this](TObject* S) { kdBackClick(S); };
  kdForward = NewBarButton(this, BM, "kdForward", "&Вперед");
  kdForward->SetShortCut(TextToShortCut("Alt+Right"));
  kdForward->SetButtonStyle(bsDropDown);
  kdForward->SetDropDownMenu(pmHistoryForward);
  kdForward->SetEnabled(false);
  kdForward->OnClick = [this](TObject* S) { kdForwardClick(S); };
  // The engine has no options dialog of its own.
  kdBrowserOptions = NewBarButton(this, BM, "kdBrowserOptions", "Настройки...");
  kdBrowserOptions->SetEnabled(false);
  kdFindIE = NewBarButton(this, BM, "kdFindIE", "Найти по тексту...");
  kdFindIE->OnClick = [this](TObject* S) { kdFindIEClick(S); };
  kdSaveHTML = NewBarButton(this, BM, "kdSaveHTML", "Со&хранить страницу...");
  kdSaveHTML->OnClick = [this](TObject* S) { kdSaveHTMLClick(S); };
  kdShowHTML = NewBarButton(this, BM, "kdShowHTML", "Прос&мотреть HTML-код...");
  kdShowHTML->OnClick = [this](TObject* S) { kdShowHTMLClick(S); };
  kdInput = NewBarButton(this, BM, "kdInput", "Входные параметры");
  kdInput->SetButtonStyle(bsChecked);
  kdInput->OnClick = [this](TObject* S) { kdInputClick(S); };
  kdStop = NewBarButton(this, BM, "kdStop", "О&становить");
  kdStop->SetShortCut(TextToShortCut("Esc"));
  kdStop->OnClick = [this](TObject* S) { kdStopClick(S); };
  kdRefresh = NewBarButton(this, BM, "kdRefresh", "&Обновить");
  kdRefresh->SetShortCut(TextToShortCut("F5"));
  kdRefresh->OnClick = [this](TObject* S) { kdRefreshClick(S); };
  cbURLs = new TkdBarCombo(this);
  cbURLs->SetBarManager(BM);
  cbURLs->SetName("cbURLs");
  cbURLs->SetCaption(Cp1251("Адрес"));
  cbURLs->SetShowCaption(true);
  cbURLs->SetWidth(300);
  // The address box takes the rest of the bar's row.
  cbURLs->SetAlign(iaClient);
  cbURLs->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { cbURLsKeyDown(S, K, Sh); };
  cbURLs->OnKeyPress = [this](TObject* S, char& K) { cbURLsKeyPress(S, K); };
  cbURLs->OnChange = [this](TObject* S) { cbURLsChange(S); };

  barBrowser = BM->Bars()->Add();
  barBrowser->SetCaption(Cp1251("Просмотр"));
  barBrowser->SetAllowClose(false);
  barBrowser->AllowCustomizing = false;
  barBrowser->SetAllowQuickCustomizing(false);
  barBrowser->NotDocking = AllDockingStyles();
  barBrowser->SetUseRestSpace(true);
  // A narrow window wraps the bar rather than hiding the address box behind its mark.
  barBrowser->SetMultiLine(true);
  TkdBarItemLinks* Items = barBrowser->ItemLinks();
  Link(Items, kdBack);
  Link(Items, kdForward);
  Link(Items, kdBrowserOptions, true);
  Link(Items, kdFindIE);
  Link(Items, kdSaveHTML);
  Link(Items, kdShowHTML);
  Link(Items, kdInput, true);
  Link(Items, kdStop, true);
  Link(Items, kdRefresh);
  Link(Items, cbURLs, true);
  // The items show their pictures from the main image list, as a browser's bar does, so
  // the bar and its address box stand on one row.
  if (IEditorHost* M = MainForm()) M->ShareCommandImages(BM);
  barBrowser->SetDockControl(dcBrowser);
  barBrowser->SetVisible(true);

  // The status bar: the progress in panel 0, texts in panel 1.
  kdStatusBarBrowser = new TkdStatusBar(this);
  kdStatusBarBrowser->SetName("kdStatusBarBrowser");
  kdStatusBarBrowser->SetParent(pnPreview);
  kdStatusBarBrowser->SetAlign(alBottom);
  TkdStatusBarPanel* Progress = kdStatusBarBrowser->GetPanels()->Add();
  Progress->SetPanelStyleClassName("TkdStatusBarContainerPanelStyle");
  Progress->SetMinWidth(0);
  Progress->SetWidth(0);
  Progress->SetFixed(true);
  TkdStatusBarPanel* Text = kdStatusBarBrowser->GetPanels()->Add();
  Text->SetWidth(kStatusTextWidth);
  pbBrowser = new TProgressBar(this);
  pbBrowser->SetName("pbBrowser");
  pbBrowser->SetVisible(false);
  if (auto* Style = dynamic_cast<TkdStatusBarContainerPanelStyle*>(Progress->GetPanelStyle()))
    if (TkdStatusBarContainerControl* C = Style->GetContainer()) {
      pbBrowser->SetParent(C);
      pbBrowser->SetAlign(alClient);
    }

  // The parameters at the left, the splitter beside them, the browser in the rest.
  lbInput = new TkdImageListBox(this);
  lbInput->SetName("lbInput");
  lbInput->SetSorted(true);
  lbInput->SetParent(pnPreview);
  lbInput->SetAlign(alLeft);
  lbInput->SetWidth(1);
  lbInput->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    lbInputMouseDown(S, B, Sh, X, Y);
  };
  lbInput->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { lbInputKeyDown(S, K, Sh); };
  lbInput->OnDblClick = [this](TObject* S) { lbInputDblClick(S); };
  spInputMoved = new TSplitter(this);
  spInputMoved->SetName("spInputMoved");
  spInputMoved->SetParent(pnPreview);
  spInputMoved->SetAlign(alLeft);
  spInputMoved->SetLeft(lbInput->GetLeft() + lbInput->GetWidth());
  spInputMoved->SetMinSize(1);
  spInputMoved->OnMoved = [this](TObject* S) { spInputMovedMoved(S); };
  WebBrowser = new TPreviewBrowser(this);
  WebBrowser->SetName("WebBrowser");
  WebBrowser->SetParent(pnPreview);
  WebBrowser->SetAlign(alClient);
  WebBrowser->btOpenOutside->OnClick = [this](TObject* S) { btOpenOutsideClick(S); };
  WebBrowser->btRestart->OnClick = [this](TObject* S) { btRestartClick(S); };

  pmInParams = new TkdBarPopupMenu(this);
  pmInParams->SetName("pmInParams");
  pmInParams->SetBarManager(BM);
  kdInParamAdd = NewBarButton(this, BM, "kdInParamAdd", "&Добавить...");
  kdInParamAdd->OnClick = [this](TObject* S) { kdInParamAddClick(S); };
  kdInParamEdit = NewBarButton(this, BM, "kdInParamEdit", "&Редактировать...");
  kdInParamEdit->OnClick = [this](TObject* S) { kdInParamEditClick(S); };
  kdInParamDel = NewBarButton(this, BM, "kdInParamDel", "&Удалить");
  kdInParamDel->OnClick = [this](TObject* S) { kdInParamDelClick(S); };
  kdInParamClear = NewBarButton(this, BM, "kdInParamClear", "&Очистить");
  kdInParamClear->OnClick = [this](TObject* S) { kdInParamClearClick(S); };
  kdRemember = NewBarButton(this, BM, "kdRemember", "&Запомнить");
  kdRemember->SetButtonStyle(bsChecked);
  kdParamsExec = NewBarButton(this, BM, "kdParamsExec", "&Выполнить");
  kdParamsExec->OnClick = [this](TObject* S) { kdParamsExecClick(S); };
  Link(pmInParams->ItemLinks(), kdInParamAdd);
  Link(pmInParams->ItemLinks(), kdInParamEdit);
  Link(pmInParams->ItemLinks(), kdInParamDel);
  Link(pmInParams->ItemLinks(), kdInParamClear, true);
  Link(pmInParams->ItemLinks(), kdRemember, true);
  Link(pmInParams->ItemLinks(), kdParamsExec, true);
}

// ---------------------------------------------------------------------------------------
// The address box, the parameter list and the view.

std::string TfmEditor::GetAddress() const { return cbURLs ? cbURLs->GetCurText() : FPending.Address; }

void TfmEditor::SetAddress(const std::string& Value) {
  if (!cbURLs) {
    FPending.Address = Value;
    return;
  }
  FSettingAddress = true;
  cbURLs->SetText(Value);
  cbURLs->SetCurText(Value);
  FSettingAddress = false;
}

std::vector<std::string> TfmEditor::Params() const {
  if (!lbInput) return FPending.Params;
  std::vector<std::string> Out;
  TStrings* Items = lbInput->GetItems();
  for (int32_t I = 0; I < Items->GetCount(); ++I) Out.push_back(Items->Get(I));
  return Out;
}

void TfmEditor::SetParamsList(const std::vector<std::string>& Items) {
  if (!lbInput) {
    FPending.Params = Items;
    return;
  }
  lbInput->GetItems()->Clear();
  for (const std::string& S : Items) lbInput->AddItem(S, 0);
}

bool TfmEditor::EnsureView() {
  if (FView != 0) return true;
  EnsureBrowserPage();
  IPreviewEngine& Engine = PreviewEngine();
  if (!Engine.Available()) return false;
  FView = Engine.CreateView(WebBrowser->HostId(), this);
  if (FView != 0) WebBrowser->SetEngineEnded(false);
  return FView != 0;
}

void TfmEditor::FreePreviewView() {
  if (FView == 0) return;
  // Nothing more arrives for the view after this: a page loading while the window closes
  // cannot reach a window that is gone.
  PreviewEngine().DestroyView(std::exchange(FView, 0));
}

void TfmEditor::ShowPage(int32_t Page) {
  FActivePage = Page;
  if (Page == 1) EnsurePreviewPanel();
  if (pnPreview) pnPreview->SetVisible(Page == 1);
  seEditor->SetVisible(Page == 0);
  // The bar's keys (Esc, F5, Alt+Left, Alt+Right) belong to the page only while it shows:
  // on the editor page they are the edit control's.
  if (barBrowser) barBrowser->SetVisible(Page == 1);
  if (TabSet->GetTabIndex() != Page) {
    TabSet->LockEvents();
    TabSet->SetTabIndex(Page);
    TabSet->UnlockEvents();
  }
  // The keys go to the page shown: the edit control, or the browser's view. (Hiding the
  // control that had the focus leaves it nowhere.)
  IEditorHost* M = MainForm();
  if (!M || M->ActiveEditor() != this) return;
  TWinControl* Target = Page == 0 ? static_cast<TWinControl*>(seEditor) : WebBrowser;
  if (Target->CanFocus()) Target->SetFocus();
}

void TfmEditor::ShowEditorPage() {
  if (FActivePage != 0) TabSetChange(0);
}

// ---------------------------------------------------------------------------------------
// The page switch and navigation.

void TfmEditor::TabSetChange(int32_t NewPage) {
  if (NewPage != 0 && NewPage != 1) return;
  if (NewPage == 1) EnsureBrowserPage();
  IEditorHost* M = MainForm();
  // The title and the main window's button speak of the active document: a window in the
  // background that changes its page leaves them to the one in front.
  const bool Active = M && M->ActiveEditor() == this;
  if (Active || !M) SetApplicationTitle("Kelvora - [" + DocumentDisplayName(this, NewPage) + "]");
  ShowPage(NewPage);
  if (Active) M->CheckPreviewCommand(NewPage == 1);
  if (NewPage == 0) {
    kdStopClick(this);
    if (kdRemember && kdRemember->GetDown()) RememberedQuery = JoinParams(Params(), "&");
    return;
  }
  ApplyBrowserBarsStyle();
  // This document is saved, whichever window is in front (the save command saves that one);
  // a file's document as it was read needs no save (and a read-only one could not take it).
  if (M && M->EditorOptions().SaveForPreview && (seEditor->GetModified() || FileName.empty()))
    M->SaveDocument(this, false);
  // The save may have closed nothing, but it may have run the save dialog: this window is
  // still the one to show.
  const std::string Key = GetDocumentName();
  std::string Address = FileName.empty() ? UntitledAddress() : (M ? M->MapPathToURL(Key) : Key);
  if (M && IsPhpAddress(Address) && AnsiLowerCase(Address).rfind("http://", 0) != 0 && M->TakePreviewWarning()) {
    MessageDlg(PhpWarningText(), mtWarning, TMsgDlgButtons{mbOK}, 0);
  }
  if (kdRemember->GetDown()) {
    Address = AddressWithoutQuery(Address);
    if (!RememberedQuery.empty()) Address += "?" + RememberedQuery;
  }
  SetAddress(Address);
  // No waiting here for the page: it reports its load when it has one, and this window
  // may be closed meanwhile.
  EnsureView();
  NavigateToAddress();
}

void TfmEditor::NavigateToAddress() {
  const std::string Address = GetAddress();
  if (FActivePage == 1) EnsureView();
  if (WebBrowser) WebBrowser->SetNoticeShown(FView == 0 && FActivePage == 1);
  if (FView == 0) {
    // Without a browser the page still keeps its address, history and parameters.
    WebBrowserBeforeNavigate2(Address);
    return;
  }
  IPreviewEngine& Engine = PreviewEngine();
  if (Address == UntitledAddress()) {
    Engine.LoadHtml(FView, UntitledNoticeHtml(), Address);
    return;
  }
  const std::string Target = IsLocalPath(Address) ? PathToFileUrl(Address) : Address;
  Engine.Navigate(FView, Target, Address.find("about:blank") == std::string::npos, OwnPageCharset(Address));
}

std::string TfmEditor::OwnPageCharset(const std::string& Address) const {
  // Only the document's own page is known to be in its file's encoding; a page that
  // names none in a UTF-8 file would otherwise be read as Latin-1.
  using klv::platform::TTextFileEncoding;
  if (FileName.empty() || FileEncoding == TTextFileEncoding::Bytes) return {};
  IEditorHost* M = MainForm();
  const std::string Own = M ? M->MapPathToURL(GetDocumentName()) : GetDocumentName();
  return AddressWithoutQuery(Address) == AddressWithoutQuery(Own) ? "UTF-8" : std::string();
}

void TfmEditor::WebBrowserBeforeNavigate2(const std::string& Url) {
  IEditorHost* M = MainForm();
  const std::string Local = FileUrlToPath(Url);
  const std::string Address = M ? M->MapPathToURL(Local) : Local;
  if (Address.find("mailto:") != std::string::npos) return;
  History.Navigated(Address);
  if (BrowserPageBuilt()) {
    TStrings* Urls = cbURLs->GetItems();
    if (const int32_t I = Urls->IndexOf(Address); I != 0) {
      if (I > 0) Urls->Delete(I);
      Urls->Insert(0, Address);
    }
    kdBack->SetEnabled(History.CanGoBack());
    kdForward->SetEnabled(History.CanGoForward());
    FSettingAddress = true;
    cbURLs->SetItemIndex(0);
    cbURLs->SetCurText(Address);
    FSettingAddress = false;
  } else {
    // The same list without the box: the address at its top.
    std::vector<std::string>& Urls = FPending.Addresses;
    Urls.erase(std::remove(Urls.begin(), Urls.end(), Address), Urls.end());
    Urls.insert(Urls.begin(), Address);
    FPending.Address = Address;
  }
  WebBrowserStatusTextChange(Address);
  SetParamsList(SplitQueryParams(Address));
  if (M && M->EditorOptions().ShowInputParams) {
    if (!Params().empty())
      ShowParams();
    else
      HideParams();
  }
}

void TfmEditor::WebBrowserProgressChange(int32_t Progress, int32_t ProgressMax) {
  if (!BrowserPageBuilt()) return;
  TkdStatusBarPanel* Panel = kdStatusBarBrowser->GetPanels()->GetItem(0);
  if (Progress != 0 && Progress < ProgressMax) {
    Panel->SetWidth(kProgressWidth);
    pbBrowser->SetRange(0, ProgressMax);
    pbBrowser->SetPosition(Progress);
    pbBrowser->SetVisible(true);
  } else {
    Panel->SetWidth(0);
    pbBrowser->SetVisible(false);
  }
}

void TfmEditor::WebBrowserStatusTextChange(const std::string& Text) {
  if (!BrowserPageBuilt()) {
    FPending.StatusText = Text;
    return;
  }
  kdStatusBarBrowser->GetPanels()->GetItem(1)->SetText(Text);
}

void TfmEditor::ApplyBrowserBarsStyle() {
  IEditorHost* M = MainForm();
  if (!M || !BrowserPageBuilt()) return;
  M->ApplyBarsStyle(kdBarManager_Browser, kdStatusBarBrowser);
}

// ---------------------------------------------------------------------------------------
// History.

void TfmEditor::kdBackClick(TObject*) {
  if (History.Index() < 1) return;
  if (const std::string Previous = History.Previous(); !Previous.empty()) SetAddress(Previous);
  NavigateToAddress();
}

void TfmEditor::kdForwardClick(TObject*) {
  if (!History.CanGoForward()) return;
  if (const std::string Next = History.Next(); !Next.empty()) SetAddress(Next);
  NavigateToAddress();
}

void TfmEditor::FillHistoryMenu(TkdBarPopupMenu* Menu, const std::vector<std::string>& Addresses) {
  Menu->ItemLinks()->Clear();
  // The items of the other menu go too: only one menu is open at a time.
  for (TkdBarButton* B : FHistoryItems) TObject::Free(B);
  FHistoryItems.clear();
  for (const std::string& A : Addresses) {
    auto* B = new TkdBarButton(this);
    B->SetBarManager(kdBarManager_Browser);
    B->SetCaption(URLDecodeText(A));
    B->SetHint(A);
    B->OnClick = [this](TObject* S) { HistoryItemClick(S); };
    Link(Menu->ItemLinks(), B);
    FHistoryItems.push_back(B);
  }
}

void TfmEditor::pmHistoryBackPopup(TObject*) {
  pmHistoryForward->ItemLinks()->Clear();
  FillHistoryMenu(pmHistoryBack, History.BackMenu());
}

void TfmEditor::pmHistoryForwardPopup(TObject*) {
  pmHistoryBack->ItemLinks()->Clear();
  FillHistoryMenu(pmHistoryForward, History.ForwardMenu());
}

void TfmEditor::HistoryItemClick(TObject* Sender) {
  auto* Item = dynamic_cast<TkdBarItem*>(Sender);
  if (!Item) return;
  SetAddress(Item->GetHint());
  NavigateToAddress();
}

void TfmEditor::kdStopClick(TObject*) {
  if (FView != 0) PreviewEngine().Stop(FView);
  WebBrowserProgressChange(0, 0);
}

void TfmEditor::kdRefreshClick(TObject*) {
  if (FView != 0)
    PreviewEngine().Reload(FView);
  else
    NavigateToAddress();
}

// ---------------------------------------------------------------------------------------
// The address box.

void TfmEditor::cbURLsKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    NavigateToAddress();
  } else if (Key == VK_DELETE && Shift.Contains(ssShift)) {
    cbURLs->GetItems()->Clear();
  }
}

void TfmEditor::cbURLsChange(TObject*) {
  if (FSettingAddress) return;
  if (cbURLs->GetItems()->IndexOf(GetAddress()) >= 0) NavigateToAddress();
}

void TfmEditor::cbURLsKeyPress(TObject*, char&) {
  if (!cbURLs->GetDroppedDown() && cbURLs->GetItems()->GetCount() > 0) cbURLs->SetDroppedDown(true);
}

// ---------------------------------------------------------------------------------------
// The page's commands.

void TfmEditor::kdFindIEClick(TObject*) {
  if (FView == 0) return;
  std::string Text = FFindText;
  if (!InputQuery(Cp1251("Найти по тексту"), Cp1251("Текст:"), Text)) return;
  FFindText = Text;
  PreviewEngine().Find(FView, Text, true, false);
}

void TfmEditor::kdShowHTMLClick(TObject*) {
  if (FView == 0) return;
  FSourceRequest = PreviewEngine().RequestPageBytes(FView);
}

void TfmEditor::kdSaveHTMLClick(TObject*) {
  IEditorHost* M = MainForm();
  if (!M) return;
  if (FView == 0) {
    MessageDlg(Cp1251("Не удалось сохранить HTML-страницу!"), mtError, TMsgDlgButtons{mbOK, mbHelp}, 42);
    return;
  }
  std::string Proposed = ExtractFileName(FileUrlToPath(AddressWithoutQuery(GetAddress())));
  if (Proposed.empty() || Proposed.find(':') != std::string::npos) Proposed = "page.html";
  std::string Chosen;
  if (!M->AskSaveFileName(Proposed, Chosen)) return;
  FSaveTarget = ExpandFileName(Chosen);
  FSaveRequest = PreviewEngine().RequestPageBytes(FView);
}

void TfmEditor::SavePageBytes(const std::string& Bytes) {
  const std::string Target = std::exchange(FSaveTarget, std::string());
  bool Saved = !Bytes.empty() && !Target.empty();
  if (Saved) {
    try {
      SafeSaveFile(Target, [&](TStream& S) { S.WriteBuffer(Bytes.data(), int32_t(Bytes.size())); });
    } catch (const Exception&) {
      // The old file stays as it was; the user hears of it below.
      Saved = false;
    }
  }
  if (!Saved) MessageDlg(Cp1251("Не удалось сохранить HTML-страницу!"), mtError, TMsgDlgButtons{mbOK, mbHelp}, 42);
}

void TfmEditor::PrintPreviewPage(const TPreviewPrintTarget& Target) {
  if (!EnsureView() || FPrintRequest != 0) {
    MessageDlg(Cp1251(FView == 0 ? "Страницу нельзя напечатать: нет обозревателя." : "Страница еще печатается."),
               mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  FPrintTarget = Target;
  if (FPrintTarget.Preview && FPrintTarget.Printer.empty() && FPrintTarget.PdfFile.empty()) {
    static int32_t Counter = 0;
    const std::string Native = klv::classlib::UserCacheFolder() + "/preview-" + std::to_string(getpid()) + "-" +
                               std::to_string(++Counter) + ".pdf";
    std::error_code Ignored;
    std::filesystem::create_directories(klv::classlib::UserCacheFolder(), Ignored);
    FPrintTarget.PdfFile = Native;  // the engine writes to a native path
  }
  FPrintRequest = PreviewEngine().Print(FView, FPrintTarget);
}

// ---------------------------------------------------------------------------------------
// The parameters.

void TfmEditor::ShowParams() {
  const int32_t Width = ParamsWidth < 2 ? kShownParamsWidth : ParamsWidth;
  if (!lbInput) {
    FPending.ParamsListWidth = Width;
    return;
  }
  lbInput->SetWidth(Width);
  kdInput->SetDown(true);
}

void TfmEditor::HideParams() {
  if (!lbInput) {
    ParamsWidth = std::exchange(FPending.ParamsListWidth, 1);
    return;
  }
  ParamsWidth = lbInput->GetWidth();
  lbInput->SetWidth(1);
  kdInput->SetDown(false);
}

void TfmEditor::kdInputClick(TObject*) {
  if (lbInput->GetWidth() == 1)
    ShowParams();
  else
    HideParams();
}

void TfmEditor::spInputMovedMoved(TObject*) {
  ParamsWidth = lbInput->GetWidth();
  kdInput->SetDown(ParamsWidth > 1);
}

void TfmEditor::lbInputMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbRight) return;
  if (const int32_t I = lbInput->ItemAtPos(TPoint{X, Y}, true); I >= 0) lbInput->SetItemIndex(I);
  pmInParams->PopupAtCursor();
}

void TfmEditor::lbInputKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN)
    EditParam(true);
  else if (Key == VK_INSERT)
    EditParam(false);
  else if (Key == VK_DELETE)
    kdInParamDelClick(this);
}

void TfmEditor::lbInputDblClick(TObject*) { EditParam(true); }
void TfmEditor::kdInParamAddClick(TObject*) { EditParam(false); }
void TfmEditor::kdInParamEditClick(TObject*) { EditParam(true); }

void TfmEditor::EditParam(bool Edit) {
  const int32_t Selected = lbInput->GetItemIndex();
  if (Edit && Selected < 0) return;
  std::string Name, Value;
  if (Edit) {
    const std::string Item = lbInput->GetItems()->Get(Selected);
    const size_t Eq = Item.find('=');
    Name = Item.substr(0, Eq);
    if (Eq != std::string::npos) Value = Item.substr(Eq + 1);
  }
  IEditorHost* M = MainForm();
  if (!M || !M->AskQueryParameter(this, Name, Value)) return;
  if (Edit) lbInput->GetItems()->Delete(Selected);
  lbInput->AddItem(Name + "=" + Value, 0);
  for (int32_t I = 0; I < lbInput->GetItems()->GetCount(); ++I) lbInput->SetImageIndex(I, 0);
}

void TfmEditor::kdInParamDelClick(TObject*) {
  const int32_t Selected = lbInput->GetItemIndex();
  if (Selected < 0) return;
  if (MessageDlg(Cp1251("Вы действительно хотите удалить?"), mtConfirmation, mbOKCancel, 0) == mrOk)
    lbInput->GetItems()->Delete(Selected);
}

void TfmEditor::kdInParamClearClick(TObject*) {
  if (lbInput->GetItems()->GetCount() == 0) return;
  if (MessageDlg(Cp1251("Вы действительно хотите полностью очистить?"), mtConfirmation, mbOKCancel, 0) == mrOk)
    lbInput->GetItems()->Clear();
}

void TfmEditor::kdParamsExecClick(TObject*) {
  std::string Address = AddressWithoutQuery(GetAddress());
  if (const std::string Query = JoinParams(Params(), "&"); !Query.empty()) Address += "?" + Query;
  SetAddress(Address);
  NavigateToAddress();
}

void TfmEditor::btRestartClick(TObject*) {
  PreviewEngine().Restart();
  // The page shows its address again in a new view; when none can be made the notice
  // stays, without its offer when the engine cannot run here at all.
  NavigateToAddress();
  if (FView == 0 && !PreviewEngine().Available() && WebBrowser) WebBrowser->SetEngineEnded(false);
}

void TfmEditor::btOpenOutsideClick(TObject*) {
  // A local file opens without its query: the desktop's opener takes a file, not an address.
  const std::string Address = GetAddress();
  const std::string Target = IsLocalPath(Address) ? AddressWithoutQuery(Address) : Address;
  std::string Message;
  if (klv::aids::OpenPreviewTarget(Target, &Message) != klv::aids::TOpenResult::Opened && !Message.empty())
    MessageDlg(Message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

// ---------------------------------------------------------------------------------------
// What the engine reports.

void TfmEditor::PreviewReady() {}

void TfmEditor::PreviewNavigating(const std::string& Url) {
  if (!Closed) WebBrowserBeforeNavigate2(Url);
}

void TfmEditor::PreviewProgress(int32_t Position, int32_t Maximum) {
  if (!Closed) WebBrowserProgressChange(Position, Maximum);
}

void TfmEditor::PreviewStatusText(const std::string& Text) {
  if (!Closed) WebBrowserStatusTextChange(Text);
}

void TfmEditor::PreviewLoadFinished(const std::string&) {
  if (!Closed) WebBrowserProgressChange(0, 0);
}

void TfmEditor::PreviewPageBytes(int32_t Request, const std::string& Bytes) {
  if (Closed) return;
  if (Request == FSaveRequest && FSaveRequest != 0) {
    FSaveRequest = 0;
    SavePageBytes(Bytes);
    return;
  }
  if (Request != FSourceRequest || FSourceRequest == 0) return;
  FSourceRequest = 0;
  IEditorHost* M = MainForm();
  if (!M) return;
  // The page's source as a new document of its own, not modified, shown as HTML.
  TfmEditor* E = M->OpenDocument(false, "", 0, false, "");
  if (!E) return;
  E->seEditor->SetAllText(Bytes);
  M->SetHighlighterByExt(E, ".html");
  E->seEditor->SetModified(false);
  E->seEditorStatusChange(E->seEditor, TKlvStatusChanges{scModified});
}

void TfmEditor::PreviewPrinted(int32_t Request, bool Ok, const std::string& Error) {
  if (Request != FPrintRequest || FPrintRequest == 0) return;
  FPrintRequest = 0;
  if (!Ok) {
    MessageDlg(Error.empty() ? Cp1251("Не удалось напечатать страницу!") : Error, mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (!FPrintTarget.Preview || FPrintTarget.PdfFile.empty()) return;
  std::string Message;
  const std::string Shown = klv::platform::PathFromNative(FPrintTarget.PdfFile).value_or("");
  if (!Shown.empty() && klv::aids::OpenPreviewTarget(Shown, &Message) != klv::aids::TOpenResult::Opened &&
      !Message.empty())
    MessageDlg(Message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

void TfmEditor::PreviewLost() {
  // The view is gone with the engine; the next switch to this page asks for a new one.
  FView = 0;
  const bool Saving = FSaveRequest != 0, Printing = FPrintRequest != 0;
  FSaveRequest = FSourceRequest = FPrintRequest = 0;
  FSaveTarget.clear();
  if (Closed) return;
  // What was asked of the view will not be answered.
  if (Saving) MessageDlg(Cp1251("Не удалось сохранить HTML-страницу!"), mtError, TMsgDlgButtons{mbOK, mbHelp}, 42);
  if (Printing) MessageDlg(Cp1251("Не удалось напечатать страницу!"), mtError, TMsgDlgButtons{mbOK}, 0);
  WebBrowserProgressChange(0, 0);
  if (!WebBrowser) return;
  WebBrowser->SetEngineEnded(true);
  WebBrowser->SetNoticeShown(FActivePage == 1);
}
