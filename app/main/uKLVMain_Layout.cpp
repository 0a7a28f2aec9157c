// The main window's layout: the docking manager with its four sites and seven panels, the
// "Вид" menu's panel commands, the bottom of the window kept in order, and the stored
// arrangement: "Style" and its snapshot "Style_first", "OptimizeLayout" (the panels'
// auto-hide), the toolbar and dock layouts "Toolbars" and "Layout" with their snapshots
// "Toolbars_first" and "Layout_first", and the command that brings the snapshot back.
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "app/parts/ExplorerPanel.h"
#include "app/parts/HostStatusBar.h"
#include "app/services/DirMonitor.h"
#include "app/services/uConsts.h"
#include "appbase/uDialog.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/Dialogs.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "dataeditors/dximctrl.h"
#include "classlib/Registry.h"
#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "lookandfeel/kcPC.h"
#include "lookandfeel/kcPCPaintersFactory.h"
#include "platform/CodePages.h"
#include "platform/TextFileEncoding.h"
#include "platform/win32_registry.h"

namespace {

// A stored number, when the value is there and is a number; anything else leaves Out.
bool ReadNumber(TRegistry& Reg, const char* Name, int32_t& Out) {
  if (!Reg.ValueExists(Name)) return false;
  try {
    Out = Reg.ReadInteger(Name);
    return true;
  } catch (const Exception&) {
    return false;  // a value of another type counts as missing
  }
}

// The panels' names and captions, in the order of their stored auto-hide flags.
struct TPanelInfo {
  const char* Name;
  const char* Caption;
  const char* Value;  // under "OptimizeLayout"
};
constexpr TPanelInfo kPanels[TfmKLVMain::DockPanelCount] = {
    {"dpCodeExplorer", "Исследование кода", "CodeExplorer"},
    {"dpFilesManager", "Проводник", "FilesManager"},
    {"dpManuals", "Справочники", "Manuals"},
    {"dpFilesList", "Активные окна", "FilesList"},
    {"dpFindInFiles", "Поиск в файлах", "FindInFiles"},
    {"dpClipboards", "Буфер обмена", "Clipboards"},
    {"dpDescriptionHint", "Подсказка", "DescriptionHint"},
};

// The open documents' two images: a page, and the page with a red mark when modified.
void AddDocumentImages(TImageList* Images) {
  Images->SetWidth(16);
  Images->SetHeight(16);
  for (bool Modified : {false, true}) {
    TBitmap Page;
    Page.SetWidth(16);
    Page.SetHeight(16);
    TCanvas* C = Page.GetCanvas();
    C->GetBrush()->SetColor(clFuchsia);
    C->FillRect(TRect{0, 0, 16, 16});
    C->GetBrush()->SetColor(clWhite);
    C->GetPen()->SetColor(clGray);
    C->Rectangle(3, 1, 13, 15);
    C->GetPen()->SetColor(clSilver);
    for (int32_t Y = 4; Y < 13; Y += 2) {
      C->MoveTo(5, Y);
      C->LineTo(11, Y);
    }
    if (Modified) {
      C->GetBrush()->SetColor(clRed);
      C->GetPen()->SetColor(clMaroon);
      C->Ellipse(8, 8, 15, 15);
    }
    Images->AddMasked(&Page, clFuchsia);
  }
}

// Takes a panel off its hide bar: the panel itself, or the container auto-hidden with it.
void ShowFromHideBar(TkdDockPanel* Panel) {
  while (TkdCustomDockControl* Host = Panel->GetAutoHideHostSite()) {
    Host->SetAutoHide(false);
    if (Host->GetAutoHide()) return;
  }
}

}  // namespace

TkdDockPanel* TfmKLVMain::DockPanels(int32_t Index) const {
  TkdDockPanel* const Panels[DockPanelCount] = {dpCodeExplorer, dpFilesManager, dpManuals,        dpFilesList,
                                                dpFindInFiles,  dpClipboards,   dpDescriptionHint};
  return Index >= 0 && Index < DockPanelCount ? Panels[Index] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Building.

void TfmKLVMain::BuildLayoutCommands() {
  using M = TfmKLVMain;
  kdClipboards = NewAction("kdClipboards", Cp1251("&Буфер обмена"), "", &M::kdPanelClick);
  kdDescriptionHint = NewAction("kdDescriptionHint", Cp1251("&Подсказка"), "", &M::kdPanelClick);
  kdFindInFiles = NewAction("kdFindInFiles", Cp1251("Пои&ск в файлах"), "", &M::kdPanelClick);
  kdCodeExplorer = NewAction("kdCodeExplorer", Cp1251("&Исследование кода"), "", &M::kdPanelClick);
  kdManuals = NewAction("kdManuals", Cp1251("&Справочники"), "", &M::kdPanelClick);
  // Each panel command carries its panel's place in the stored order.
  kdCodeExplorer->SetTag(0);
  kdManuals->SetTag(2);
  kdFindInFiles->SetTag(4);
  kdClipboards->SetTag(5);
  kdDescriptionHint->SetTag(6);
  kdLayoutRestore = NewAction("kdLayoutRestore", Cp1251("П&ервоначальные установки"), "", &M::kdLayoutRestoreClick);
  kdLayoutRestore->SetHint(Cp1251("Вернуть первоначальные установки"));
  kdInterface = NewAction("kdInterface", Cp1251("&Интерфейс..."), "", &M::kdInterfaceClick);
  kdInterface->SetHint(Cp1251("Стиль отображения"));
  kdClearSearchList = NewAction("kdClearSearchList", Cp1251("О&чистить список"), "", &M::kdClearSearchListClick);
  kdClearSearchList->SetHint(Cp1251("Очистить список"));
  kdSaveSearchList = NewAction("kdSaveSearchList", Cp1251("Со&хранить как..."), "", &M::kdSaveSearchListClick);
  kdSaveSearchList->SetHint(Cp1251("Сохранить как"));
}

void TfmKLVMain::BuildDocking() {
  kdDockingManager = new TkdDockingManager(this);
  kdDockingManager->SetName("kdDockingManager");
  kdDockingManager->SetViewStyle(vsUseLookAndFeel);
  kdDockingManager->GetLookAndFeel()->SetKind(lfStandard);
  kdDockingManager->GetLookAndFeel()->SetNativeStyle(true);

  // The sites come after the bars and the status bar, so they lie inside them.
  TkdDockSite** Sites[4] = {&kdDockSiteLeft, &kdDockSiteRight, &kdDockSiteTop, &kdDockSiteBottom};
  const TAlign Edges[4] = {alLeft, alRight, alTop, alBottom};
  const char* SiteNames[4] = {"kdDockSiteLeft", "kdDockSiteRight", "kdDockSiteTop", "kdDockSiteBottom"};
  for (int I = 0; I < 4; ++I) {
    auto* S = new TkdDockSite(this);
    S->SetName(SiteNames[I]);
    S->SetParent(this);
    S->SetAlign(Edges[I]);
    // Empty, a site takes no room, and still takes drops in a strip along its edge.
    S->SetOriginalWidth(I < 2 ? 0 : 100);
    S->SetOriginalHeight(I < 2 ? 100 : 0);
    S->SetAutoSize(true);
    *Sites[I] = S;
  }
  kdDockSiteBottom->OnLayoutChanged = MakeEvent(this, &TfmKLVMain::kdDockSiteBottomLayoutChanged);
  // Made after the bottom site, so it stands above it.
  BuildTabStrip();

  TkdDockPanel** Fields[DockPanelCount] = {&dpCodeExplorer, &dpFilesManager, &dpManuals,        &dpFilesList,
                                           &dpFindInFiles,  &dpClipboards,   &dpDescriptionHint};
  for (int I = 0; I < DockPanelCount; ++I) {
    auto* P = new TkdDockPanel(this);
    P->SetName(kPanels[I].Name);
    P->SetCaption(Cp1251(kPanels[I].Caption));
    P->SetOriginalWidth(200);
    P->SetOriginalHeight(120);
    P->SetBounds(0, 0, 200, 120);
    *Fields[I] = P;
  }

  vtExplorer = new TVxExplorerTree(this);
  vtExplorer->SetName("vtExplorer");
  vtExplorer->SetParent(dpFilesManager);
  vtExplorer->SetAlign(alClient);
  klv::app::ConfigureExplorerTree(vtExplorer);
  // Reached by the mouse: the window's activation leaves the focus in the documents.
  vtExplorer->SetTabStop(false);
  vtExplorer->OnDblClick = MakeEvent(this, &TfmKLVMain::vtExplorerDblClick);
  vtExplorer->OnKeyDown = TKeyEvent(this, &TfmKLVMain::vtExplorerKeyDown);
  vtExplorer->OnEditing = MakeEvent(this, &TfmKLVMain::vtExplorerEditing);
  vtExplorer->OnEdited = MakeEvent(this, &TfmKLVMain::vtExplorerEdited);
  vtExplorer->OnFileTransferDone = TKETFileTransferDoneEvent(this, &TfmKLVMain::vtExplorerFileTransferDone);

  // The open documents: image 0 saved, image 1 modified.
  ilMain = new TImageList(this);
  ilMain->SetName("ilMain");
  AddDocumentImages(ilMain);
  tcChildrenTabs->SetImages(ilMain);
  lbFilesList = new TkdImageListBox(this);
  lbFilesList->SetImageList(ilMain);
  lbFilesList->SetName("lbFilesList");
  lbFilesList->SetParent(dpFilesList);
  lbFilesList->SetAlign(alClient);
  lbFilesList->OnClick = MakeEvent(this, &TfmKLVMain::lbFilesListClick);
  lbFilesList->OnDblClick = MakeEvent(this, &TfmKLVMain::lbFilesListClick);
  lbFilesList->OnMouseDown = MakeEvent(this, &TfmKLVMain::lbFilesListMouseDown);
  lbFilesList->OnDrawItem = MakeEvent(this, &TfmKLVMain::lbFilesListDrawItem);

  lbFindInFiles = new TListBox(this);
  lbFindInFiles->SetName("lbFindInFiles");
  lbFindInFiles->SetParent(dpFindInFiles);
  lbFindInFiles->SetAlign(alClient);
  lbFindInFiles->OnMouseDown = MakeEvent(this, &TfmKLVMain::lbFindInFilesMouseDown);

  BuildClipboardList();
  FinishBars();

  BuildPanelTrees(dpCodeExplorer, dpManuals);

  meHintDesc = new TMemo(this);
  meHintDesc->SetName("meHintDesc");
  meHintDesc->SetParent(dpDescriptionHint);
  meHintDesc->SetAlign(alClient);
  meHintDesc->SetReadOnly(true);
  // Docked from the start: a panel's controls (the explorer's tree) make their windows
  // inside the main window, never as windows of their own.
  ArrangeFactoryLayout();
}

void TfmKLVMain::ArrangeFactoryLayout() {
  // The code explorer, the explorer and the open documents as tabs on the left, the other
  // four as tabs at the bottom.
  if (dpCodeExplorer->GetDockSite()) return;
  dpCodeExplorer->DockTo(kdDockSiteLeft, dtClient, -1);
  dpFilesManager->DockTo(dpCodeExplorer, dtClient, -1);
  dpFilesList->DockTo(dpFilesManager, dtClient, -1);
  dpDescriptionHint->DockTo(kdDockSiteBottom, dtClient, -1);
  for (TkdDockPanel* P : {dpManuals, dpFindInFiles, dpClipboards}) P->DockTo(dpDescriptionHint, dtClient, -1);
  kdDockingController()->FreeQueued();
}

void TfmKLVMain::HookDockPanels() {
  for (int32_t I = 0; I < GetComponentCount(); ++I)
    if (auto* P = dynamic_cast<TkdDockPanel*>(GetComponent(I)))
      P->OnAutoHideChanged = MakeEvent(this, &TfmKLVMain::DockPanelAutoHideChanged);
}

void TfmKLVMain::DockPanelAutoHideChanged(TkdCustomDockControl*) { RestackBottom(); }

void TfmKLVMain::kdDockSiteBottomLayoutChanged(TkdCustomDockControl*) { RestackBottom(); }

// ---------------------------------------------------------------------------------------
// The bottom of the window and the panels.

void TfmKLVMain::RestackBottom() {
  // Only when the status bar no longer ends at the window's bottom: from the bottom up
  // come the status bar, the bottom dock site and the tab strip.
  if (!kdStatusBar || !kdDockSiteBottom || !tcChildrenTabs) return;
  // While a stored layout is read the window's alignment is held and the positions are
  // not yet those the user will see; whoever read it restacks once alignment is back.
  if (AlignDisabled()) return;
  // The docking re-aligns the bottom site when its panels come and go, which can put it
  // above the tab strip: that too is put back.
  const bool StatusLeft = GetHeight() - (kdStatusBar->GetTop() + kdStatusBar->GetHeight()) >= 50;
  const bool StripBelowSite = tcChildrenTabs->GetTop() > kdDockSiteBottom->GetTop();
  if (!StatusLeft && !StripBelowSite) return;
  StackBottom();
}

void TfmKLVMain::StackBottom() {
  TControl* const Stack[] = {kdStatusBar, kdDockSiteBottom, tcChildrenTabs};
  // Each of the steps below would line the window's edges up again; they are lined up
  // once, in the new order.
  DisableAlign();
  TScopeExit Held([this] { EnableAlign(); });
  for (TControl* C : Stack) C->SetAlign(alNone);
  // Bottom-aligned controls stack in their order among the window's controls, the first
  // lowest.
  for (int I = 2; I >= 0; --I) Stack[I]->SendToBack();
  for (TControl* C : Stack) C->SetAlign(alBottom);
}

void TfmKLVMain::RefreshTabContainers() {
  // A tab container shows its active page again, so that its tabs are drawn for what it
  // holds after the stored layout was read.
  for (int32_t I = 0; I < DockPanelCount; ++I) {
    TkdTabContainerDockSite* T = DockPanels(I)->GetTabContainer();
    if (!T || T->GetValidChildCount() <= 1) continue;
    if (T->GetActiveChildIndex() == 1) {
      T->SetActiveChildIndex(0);
      T->SetActiveChildIndex(1);
    } else {
      T->SetActiveChild(T->GetActiveChild());
    }
  }
}

void TfmKLVMain::ShowDockPanel(TkdDockPanel* Panel, int32_t Mode) {
  if (!Panel) return;
  const bool Was = Panel->GetVisible();
  // A panel behind another tab of its container is shown but not seen: its command brings
  // it to the front rather than hiding it.
  auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(Panel->GetContainer());
  const bool Behind = Was && Tabs && Tabs->GetActiveChild() != Panel;
  const bool Now = Mode < 0 ? !Was || Behind : Mode > 0;
  Panel->SetVisible(Now);
  if (Now) {
    ShowFromHideBar(Panel);
    if (TkdContainerDockSite* C = Panel->GetContainer()) C->SetActiveChild(Panel);
  }
  if (Now != Was) RestackBottom();
}

void TfmKLVMain::HideSecondaryPanels() {
  for (TkdDockPanel* P : {dpClipboards, dpFindInFiles, dpManuals}) P->SetVisible(false);
}

void TfmKLVMain::kdFilesManagerClick(TObject*) { ShowDockPanel(dpFilesManager, -1); }
void TfmKLVMain::kdFilesListClick(TObject*) { ShowDockPanel(dpFilesList, -1); }

void TfmKLVMain::kdPanelClick(TObject* Sender) {
  if (auto* Command = dynamic_cast<TComponent*>(Sender)) ShowDockPanel(DockPanels(int32_t(Command->GetTag())), -1);
}

void TfmKLVMain::miViewPopup(TObject*) {
  const std::pair<TAction*, TkdDockPanel*> Checks[] = {{kdFilesManager, dpFilesManager},
                                                       {kdFilesList, dpFilesList},
                                                       {kdClipboards, dpClipboards},
                                                       {kdDescriptionHint, dpDescriptionHint},
                                                       {kdFindInFiles, dpFindInFiles},
                                                       {kdCodeExplorer, dpCodeExplorer},
                                                       {kdManuals, dpManuals}};
  for (const auto& [Command, Panel] : Checks) Command->SetChecked(Panel->GetVisible());
}

// ---------------------------------------------------------------------------------------
// Styles.

void TfmKLVMain::LoadStyle(const std::string& Key) {
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(Key) || !Reg.OpenKeyReadOnly(Key)) return;
  // Each value applies at once; one that is missing, not a number or not one of its
  // owner's styles leaves that property as it is.
  int32_t V = 0;
  auto Kind = [&](const char* Name, TkcLookAndFeel* Look) {
    if (ReadNumber(Reg, Name, V) && V >= lfFlat && V <= lfUltraFlat) Look->SetKind(TkcLookAndFeelKind(V));
  };
  auto Native = [&](const char* Name, TkcLookAndFeel* Look) {
    if (ReadNumber(Reg, Name, V)) Look->SetNativeStyle(V != 0);
  };
  if (ReadNumber(Reg, "ToolbarsStyle", V) && V >= bmsStandard && V <= bmsUseLookAndFeel)
    kdBarManager->SetStyle(TkdBarManagerStyle(V));
  Native("ToolbarsNativeStyle", kdBarManager->GetLookAndFeel());
  Kind("ToolbarsKind", kdBarManager->GetLookAndFeel());
  if (ReadNumber(Reg, "RollsStyle", V) && V >= vsStandard && V <= vsUseLookAndFeel)
    kdDockingManager->SetViewStyle(TkdDockingViewStyle(V));
  Native("RollsNativeStyle", kdDockingManager->GetLookAndFeel());
  Kind("RollsKind", kdDockingManager->GetLookAndFeel());
  if (ReadNumber(Reg, "TabsStyle", V) && (V == 0 || V == 1 || V == 2 || V == 3 || V == 5)) tcChildrenTabs->SetStyle(V);
  Native("TabsNativeStyle", tcChildrenTabs->GetLookAndFeel());
  Kind("TabsKind", tcChildrenTabs->GetLookAndFeel());
  if (ReadNumber(Reg, "StatusStyle", V) && V >= stpsStandard && V <= stpsUseLookAndFeel)
    kdStatusBar->SetPaintStyle(TkdStatusBarPaintStyle(V));
  Native("StatusNativeStyle", kdStatusBar->GetLookAndFeel());
  Kind("StatusKind", kdStatusBar->GetLookAndFeel());
}

void TfmKLVMain::SaveStyle(const std::string& Key) {
  TRegistry Reg;
  if (!Reg.OpenKey(Key, true)) return;
  try {
    TkcLookAndFeel* Bars = kdBarManager->GetLookAndFeel();
    TkcLookAndFeel* Rolls = kdDockingManager->GetLookAndFeel();
    TkcLookAndFeel* Status = kdStatusBar->GetLookAndFeel();
    Reg.WriteInteger("ToolbarsStyle", int32_t(kdBarManager->GetStyle()));
    Reg.WriteInteger("ToolbarsNativeStyle", Bars->GetNativeStyle() ? 1 : 0);
    Reg.WriteInteger("ToolbarsKind", int32_t(Bars->GetKind()));
    Reg.WriteInteger("RollsStyle", int32_t(kdDockingManager->GetViewStyle()));
    Reg.WriteInteger("RollsNativeStyle", Rolls->GetNativeStyle() ? 1 : 0);
    Reg.WriteInteger("RollsKind", int32_t(Rolls->GetKind()));
    TkcLookAndFeel* Tabs = tcChildrenTabs->GetLookAndFeel();
    Reg.WriteInteger("TabsStyle", int32_t(tcChildrenTabs->GetStyle()));
    Reg.WriteInteger("TabsNativeStyle", Tabs->GetNativeStyle() ? 1 : 0);
    Reg.WriteInteger("TabsKind", int32_t(Tabs->GetKind()));
    Reg.WriteInteger("StatusStyle", int32_t(kdStatusBar->GetPaintStyleProperty()));
    Reg.WriteInteger("StatusNativeStyle", Status->GetNativeStyle() ? 1 : 0);
    Reg.WriteInteger("StatusKind", int32_t(Status->GetKind()));
  } catch (const Exception&) {
    // The registry file could not be written: the styles of this run are not kept.
  }
}

void TfmKLVMain::ApplyBrowserBarsStyle() {
  // Every document's preview page takes the main bars' and status bar's look. The
  // dialogs' page controls take the tab strip's look each time one opens.
  for (TfmEditor* E : EditorList()) E->ApplyBrowserBarsStyle();
}

// ---------------------------------------------------------------------------------------
// The interface dialog's owners.

int32_t TfmKLVMain::GetOwnerStyle(TStyleOwner Owner) {
  switch (Owner) {
    case soToolbars: return int32_t(kdBarManager->GetStyle());
    case soRolls: return int32_t(kdDockingManager->GetViewStyle());
    case soTabs: return int32_t(tcChildrenTabs->GetStyle());
    case soStatus: return int32_t(kdStatusBar->GetPaintStyleProperty());
  }
  return 0;
}

void TfmKLVMain::SetOwnerStyle(TStyleOwner Owner, int32_t Style) {
  switch (Owner) {
    case soToolbars: kdBarManager->SetStyle(TkdBarManagerStyle(Style)); break;
    case soRolls: kdDockingManager->SetViewStyle(TkdDockingViewStyle(Style)); break;
    case soTabs: tcChildrenTabs->SetStyle(Style); break;
    case soStatus: kdStatusBar->SetPaintStyle(TkdStatusBarPaintStyle(Style)); break;
  }
}

TkcLookAndFeel* TfmKLVMain::GetOwnerLookAndFeel(TStyleOwner Owner) {
  switch (Owner) {
    case soToolbars: return kdBarManager->GetLookAndFeel();
    case soRolls: return kdDockingManager->GetLookAndFeel();
    case soTabs: return tcChildrenTabs->GetLookAndFeel();
    case soStatus: return kdStatusBar->GetLookAndFeel();
  }
  return nullptr;
}

void TfmKLVMain::PropagateStyles() { ApplyBrowserBarsStyle(); }

// ---------------------------------------------------------------------------------------
// The document tab strip.

void TfmKLVMain::BuildTabStrip() {
  tcChildrenTabs = new TkcTabControl(this);
  tcChildrenTabs->SetName("tcChildrenTabs");
  tcChildrenTabs->SetParent(this);
  tcChildrenTabs->SetAlign(alBottom);
  tcChildrenTabs->SetHeight(24);
  tcChildrenTabs->SetTabPosition(tpBottom);
  tcChildrenTabs->SetTabStop(false);
  tcChildrenTabs->GetLookAndFeel()->SetKind(lfStandard);
  tcChildrenTabs->GetLookAndFeel()->SetNativeStyle(true);
  tcChildrenTabs->SetStyle(pcsLookAndFeel);
  tcChildrenTabs->OnChange = MakeEvent(this, &TfmKLVMain::tcChildrenTabsChange);
  tcChildrenTabs->OnMouseDown = MakeEvent(this, &TfmKLVMain::tcChildrenTabsMouseDown);
  // The dialogs' page controls look like it.
  SetDialogTabsSource(tcChildrenTabs);
}

void TfmKLVMain::tcChildrenTabsChange(TObject*) {
  if (Destroying || !lbFilesList) return;
  const int32_t I = tcChildrenTabs->GetTabIndex();
  // While a batch opens, only the document in front at its end is activated.
  if (I < 0 || I >= lbFilesList->GetItems()->GetCount() || !OpenBatch.expired()) return;
  ActivateEditor(lbFilesList->GetItems()->Get(I), false);
  ClearDescriptionHint();
}

void TfmKLVMain::tcChildrenTabsMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbRight) return;
  const int32_t I = tcChildrenTabs->IndexOfTabAt(X, Y);
  if (I >= 0) tcChildrenTabs->SetTabIndex(I);
  if (pmWindows) pmWindows->PopupAtCursor();
}

// ---------------------------------------------------------------------------------------
// The stored arrangement.

namespace {

// The stores report what they cannot read; the arrangement then stays as it was.
void ReadToolbars(TkdBarManager* Manager, const std::string& Key) {
  if (!RegKeyExists(Key)) return;
  try {
    Manager->ReadLayoutFromRegistry(Key);
  } catch (const Exception& E) {
    std::fprintf(stderr, "kelvora: the stored toolbar layout was not read: %s\n", E.Message().c_str());
  }
}

void ReadDocks(TkdDockingManager* Manager, const std::string& Key) {
  if (!RegKeyExists(Key)) return;
  try {
    Manager->LoadLayoutFromRegistry(Key);
  } catch (const Exception& E) {
    std::fprintf(stderr, "kelvora: the stored panel layout was not read: %s\n", E.Message().c_str());
  }
  kdDockingController()->FreeQueued();
}

// Every bar and panel that comes and goes while the stores are read would line up the
// window's edges again: the window lines them up once, when both are read.
void ReadStores(TWinControl* Window, TkdBarManager* Bars, TkdDockingManager* Docks, const std::string& ToolbarsKey,
                const std::string& LayoutKeyPath) {
  Window->DisableAlign();
  TScopeExit Held([Window] { Window->EnableAlign(); });
  ReadToolbars(Bars, ToolbarsKey);
  ReadDocks(Docks, LayoutKeyPath);
}

void WriteStores(TkdBarManager* Bars, TkdDockingManager* Docks, const std::string& ToolbarsKey,
                 const std::string& LayoutKeyPath) {
  try {
    Bars->WriteLayoutToRegistry(ToolbarsKey);
    Docks->SaveLayoutToRegistry(LayoutKeyPath);
  } catch (const Exception& E) {
    std::fprintf(stderr, "kelvora: the layout was not stored: %s\n", E.Message().c_str());
  }
}

}  // namespace

void TfmKLVMain::LoadLayout() {
  ArrangeFactoryLayout();
  KeepBarsDesign();
  if (!RegKeyExists(KLVKeyPath("Layout"))) {
    HideSecondaryPanels();
    return;
  }
  ReadStores(this, kdBarManager, kdDockingManager, KLVKeyPath("Toolbars"), KLVKeyPath("Layout"));
  LoadStyle(KLVKeyPath("Style"));
}

void TfmKLVMain::SaveLayout() {
  SaveStyle(KLVKeyPath("Style"));
  WriteStores(kdBarManager, kdDockingManager, KLVKeyPath("Toolbars"), KLVKeyPath("Layout"));
}

void TfmKLVMain::SaveFactoryLayout() {
  if (RegKeyExists(KLVKeyPath("Layout_first"))) return;
  // The three snapshots reach the registry file in one write, not one write each.
  klv::platform::RegistryWriteBatch OneWrite;
  SaveStyle(KLVKeyPath("Style_first"));
  WriteStores(kdBarManager, kdDockingManager, KLVKeyPath("Toolbars_first"), KLVKeyPath("Layout_first"));
}

namespace {

// Whether every panel under a container is one of those flagged (a container holding
// anything else is never auto-hidden on their behalf).
bool AllPanelsFlagged(TkdCustomDockControl* C, const std::function<bool(TkdCustomDockControl*)>& Flagged) {
  if (C->GetChildCount() == 0) return Flagged(C);
  for (int32_t I = 0; I < C->GetChildCount(); ++I)
    if (!AllPanelsFlagged(C->GetChild(I), Flagged)) return false;
  return true;
}

}  // namespace

void TfmKLVMain::LoadOptimizeLayout() {
  TRegistry Reg(KEY_READ);
  const std::string Key = KLVKeyPath("OptimizeLayout");
  if (!Reg.KeyExists(Key) || !Reg.OpenKeyReadOnly(Key)) return;
  bool Flags[DockPanelCount] = {};
  for (int32_t I = 0; I < DockPanelCount; ++I) {
    int32_t V = 0;
    if (ReadNumber(Reg, kPanels[I].Value, V) && (V == 0 || V == 1)) Flags[I] = V == 1;
  }
  auto Flagged = [&](TkdCustomDockControl* C) {
    for (int32_t I = 0; I < DockPanelCount; ++I)
      if (DockPanels(I) == C) return Flags[I];
    return false;
  };
  // The pin button of a tab container auto-hides the whole container: panels that all
  // share one come back as it, auto-hidden together; a panel flagged alone is auto-hidden
  // by itself.
  for (int32_t I = 0; I < DockPanelCount; ++I) {
    if (!Flags[I]) continue;
    TkdCustomDockControl* Target = DockPanels(I);
    for (TkdCustomDockControl* C = Target->ParentDockControl(); dynamic_cast<TkdContainerDockSite*>(C);
         C = C->ParentDockControl()) {
      if (!AllPanelsFlagged(C, Flagged)) break;
      Target = C;
    }
    if (Target->GetAutoHideHostSite()) continue;  // already, with the others of its container
    try {
      Target->SetAutoHide(true);
    } catch (const Exception&) {
      // Not allowed where the panel stands now: it stays as it is.
    }
  }
  // At the start nothing slides out: the panels wait on their hide bars.
  for (TkdDockSite* S : {kdDockSiteLeft, kdDockSiteRight, kdDockSiteTop, kdDockSiteBottom}) S->HideImmediately(false);
}

void TfmKLVMain::SaveOptimizeLayout() {
  // A panel counts as auto-hidden when it is, or when the container holding it is.
  TRegistry Reg;
  if (Reg.OpenKey(KLVKeyPath("OptimizeLayout"), true)) {
    try {
      for (int32_t I = 0; I < DockPanelCount; ++I)
        Reg.WriteInteger(kPanels[I].Value, DockPanels(I)->GetAutoHideHostSite() ? 1 : 0);
    } catch (const Exception&) {
      // Not written: the next start shows the panels docked.
    }
    Reg.CloseKey();
  }
  // The dock layout is then stored with nothing auto-hidden: neither a panel nor a
  // container above one.
  for (int32_t I = 0; I < DockPanelCount; ++I) ShowFromHideBar(DockPanels(I));
}

void TfmKLVMain::kdLayoutRestoreClick(TObject*) {
  if (!RegKeyExists(KLVKeyPath("Layout_first"))) return;
  if (MessageDlg(Cp1251("Вы действительно хотите восстановить первоначальный\n\rрасклад инструментов и параметры "
                        "отображения?"),
                 mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return;
  LoadStyle(KLVKeyPath("Style_first"));
  ReadStores(this, kdBarManager, kdDockingManager, KLVKeyPath("Toolbars_first"), KLVKeyPath("Layout_first"));
  ApplyBrowserBarsStyle();
  RestackBottom();
}

void TfmKLVMain::kdInterfaceClick(TObject*) { ExecuteInterface(*this); }

// ---------------------------------------------------------------------------------------
// The find results.

void TfmKLVMain::lbFindInFilesMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
  if (Button != mbRight || lbFindInFiles->GetItems()->GetCount() == 0) return;
  pmSearchInFiles->PopupAtCursor();
}

void TfmKLVMain::kdClearSearchListClick(TObject*) { lbFindInFiles->GetItems()->Clear(); }

void TfmKLVMain::kdSaveSearchListClick(TObject*) {
  if (!SaveDialog) return;
  SaveDialog->SetFileName("");
  SaveDialog->SetFilterIndex(12);
  if (!SaveDialog->Execute()) return;
  try {
    // A list for people to read: in the locale's encoding with LF, as other text files here.
    std::vector<std::string> Lines;
    TStrings* Items = lbFindInFiles->GetItems();
    for (int32_t I = 0; I < Items->GetCount(); ++I) Lines.push_back(Items->Get(I));
    const std::string Bytes = klv::platform::TextForPeople(Lines, klv::platform::LocaleTextFileEncoding());
    SafeSaveFile(SaveDialog->GetFileName(),
                 [&Bytes](TStream& S) { S.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size())); });
  } catch (const Exception& E) {
    MessageDlg(E.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
  }
}

// ---------------------------------------------------------------------------------------
// The explorer panel.

void TfmKLVMain::ApplyExplorerOptions() {
  if (!vtExplorer) return;
  TFileObjects Objects = vtExplorer->GetFileObjects();
  if (AppOptions.bHidden)
    Objects.Include(foHidden);
  else
    Objects.Exclude(foHidden);
  if (Objects != vtExplorer->GetFileObjects()) vtExplorer->SetFileObjects(Objects);
}

int32_t TfmKLVMain::OpenExplorerPaths(const std::vector<std::string>& Paths) {
  int32_t Opened = 0;
  const auto Batch = BeginOpenBatch();
  for (const std::string& P : Paths)
    if (FileExists(P) && OpenDocument(false, P, 0, true, "")) ++Opened;
  return Opened;
}

void TfmKLVMain::vtExplorerDblClick(TObject*) {
  // Every name has a path the program opens (what Windows-1251 lacks escaped).
  std::vector<std::string> Paths;
  TStrings* Selected = vtExplorer->SelectedFilePaths();
  for (int32_t I = 0; I < Selected->GetCount(); ++I) Paths.push_back(Selected->Get(I));
  OpenExplorerPaths(Paths);
}

void TfmKLVMain::vtExplorerKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) vtExplorerDblClick(Sender);
}

namespace {
// The path of the node's item as the program names files (empty for a non-file item).
std::string ExplorerNodePath(TVxExplorerTree* Tree, PVxNode Node) {
  TNamespace* NS = Node ? Tree->NamespaceOf(Node) : nullptr;
  if (!NS || !NS->IsFileSystem()) return {};
  return klv::platform::FileNameTo1251(klv::platform::WideToFileName(NS->NameForParsing()));
}
}  // namespace

void TfmKLVMain::vtExplorerEditing(TBaseVxTree*, PVxNode Node, TColumnIndex, bool&) {
  ExplorerEditPath = ExplorerNodePath(vtExplorer, Node);
}

void TfmKLVMain::vtExplorerEdited(TBaseVxTree*, PVxNode Node, TColumnIndex) {
  const std::string Old = std::exchange(ExplorerEditPath, std::string());
  // A refused name leaves the item where it was: nothing moved.
  if (!Old.empty() && ExplorerNodePath(vtExplorer, Node) != Old && !TFileStamp::Of(Old).Exists) NoteOwnMove(Old);
}
