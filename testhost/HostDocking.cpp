// The host's dock panels and their layout store.
#include "testhost/HostDocking.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "testhost/demo_form.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Registry.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(klv::app::THostDocking)

namespace klv::app {

namespace {
struct TPanelName {
  const char* Name;
  const char* Caption;  // UTF-8 here; the program's text is Windows-1251
};
// The main window's panels, in the order of its stored auto-hide flags.
const TPanelName kPanels[] = {
    {"dpCodeExplorer", "Исследование кода"}, {"dpFilesManager", "Проводник"},     {"dpManuals", "Справочники"},
    {"dpFilesList", "Активные окна"},        {"dpFindInFiles", "Поиск в файлах"}, {"dpClipboards", "Буфер обмена"},
    {"dpDescriptionHint", "Подсказка"},
};
// The position of a caption is cast to TkdDockingViewStyle by its menu item, so the order here
// must be that of the enumeration: position 1 is vsNET.
const char* const kStyles[] = {"Стандартный", "Стиль NET", "MS Office", "Windows XP", "Настраиваемый"};

bool KeyExists(const char* Key) {
  TRegistry R;
  return R.KeyExists(Key);
}
}  // namespace

// Builds the manager, the panels, the two lists and the menu, but no dock sites. Until LoadLayout
// has made those, FormShown, SaveLayout and RestoreFirstLayout return without doing anything.
THostDocking::THostDocking(TfmDemo* AForm, TMainMenu* AMenu) : TComponent(AForm), FForm(AForm) {
  // The layout store finds the panels' form by its name.
  if (AForm->GetName().empty()) AForm->SetName("fmKLVMain");
  FManager = new TkdDockingManager(AForm);
  FManager->SetName("kdDockingManager");
  FManager->SetViewStyle(vsUseLookAndFeel);
  // The panels must exist before the list boxes below, which are put into them by name, and before
  // the menu, which has one item for each.
  for (const TPanelName& P : kPanels) AddPanel(P.Name, Cp1251(P.Caption));

  // "Активные окна": the open documents; a click activates one.
  FFilesList = new TListBox(AForm);
  FFilesList->SetParent(Panel("dpFilesList"));
  FFilesList->SetAlign(alClient);
  // DocumentsChanged adds the documents in their own order, so the index in the list is the index
  // of the document. It is negative when nothing is selected.
  FFilesList->OnClick = [this](TObject*) {
    if (FFilesList->GetItemIndex() >= 0) FForm->ActivateDocument(FFilesList->GetItemIndex());
  };
  // "Проводник": the active document's folder.
  FFilesManager = new TListBox(AForm);
  FFilesManager->SetParent(Panel("dpFilesManager"));
  FFilesManager->SetAlign(alClient);

  FViewMenu = new TMenuItem(AForm);
  FViewMenu->SetCaption("&View");
  AMenu->GetItems()->Add(FViewMenu);
  // Items are pushed in the order of FPanels, and UpdateViewMenu relies on it to pair them by
  // index. P is captured by value, so each item keeps its own panel.
  for (TkdDockPanel* P : FPanels) {
    auto* Item = new TMenuItem(AForm);
    Item->SetCaption(P->GetCaption());
    Item->OnClick = [P](TObject*) { P->SetVisible(!P->GetVisible()); };
    FViewMenu->Add(Item);
    FPanelItems.push_back(Item);
  }
  auto* Sep = new TMenuItem(AForm);
  Sep->SetCaption("-");
  FViewMenu->Add(Sep);
  auto* Styles = new TMenuItem(AForm);
  Styles->SetCaption(Cp1251("&Свитки"));
  FViewMenu->Add(Styles);
  for (int I = 0; I < 5; ++I) {
    auto* Item = new TMenuItem(AForm);
    Item->SetCaption(Cp1251(kStyles[I]));
    Item->SetRadioItem(true);
    Item->OnClick = [this, I](TObject*) { FManager->SetViewStyle(static_cast<TkdDockingViewStyle>(I)); };
    Styles->Add(Item);
    FStyleItems.push_back(Item);
  }
  auto* Restore = new TMenuItem(AForm);
  Restore->SetCaption(Cp1251("П&ервоначальные установки"));
  Restore->SetHint(Cp1251("Вернуть первоначальные установки"));
  Restore->OnClick = [this](TObject*) { RestoreFirstLayout(true); };
  FViewMenu->Add(Restore);
  // The check marks are set anew when the menu opens, because panels and style also change by
  // other ways than these items, such as a layout being loaded.
  FViewMenu->OnClick = MakeEvent(this, &THostDocking::UpdateViewMenu);
}

// The sites come last, so they lie inside the form's menu bar, status line and tabs.
void THostDocking::CreateSites() {
  // A second call makes no second set of sites. The other methods test the same first entry to
  // learn whether the sites exist.
  if (FSites[0]) return;
  const TAlign Edges[4] = {alLeft, alRight, alTop, alBottom};
  const char* Names[4] = {"dsLeft", "dsRight", "dsTop", "dsBottom"};
  for (int I = 0; I < 4; ++I) {
    auto* S = new TkdDockSite(FForm);
    S->SetName(Names[I]);
    S->SetParent(FForm);
    S->SetAlign(Edges[I]);
    // Empty, a site takes no room, and still takes drops in a strip along its edge.
    S->SetOriginalWidth(I < 2 ? 0 : 100);
    S->SetOriginalHeight(I < 2 ? 100 : 0);
    S->SetAutoSize(true);
    FSites[I] = S;
  }
}

// The form owns the panel; FPanels holds a plain pointer in order of creation, which is the order
// of kPanels and so of the menu items.
TkdDockPanel* THostDocking::AddPanel(const char* Name, const std::string& Caption) {
  auto* P = new TkdDockPanel(FForm);
  P->SetName(Name);
  P->SetCaption(Caption);
  P->SetOriginalWidth(180);
  P->SetOriginalHeight(110);
  P->SetBounds(0, 0, 180, 110);
  FPanels.push_back(P);
  return P;
}

// Entries are null until CreateSites has run and are passed over, so before that the result is
// null for any edge.
TkdDockSite* THostDocking::GetSite(TAlign Edge) const {
  for (TkdDockSite* S : FSites)
    if (S && S->GetAlign() == Edge) return S;
  return nullptr;
}

// The name must match exactly, case included, and an unknown one gives null. The callers here use
// the result unchecked, so the names they pass must stand in kPanels.
TkdDockPanel* THostDocking::Panel(const std::string& Name) const {
  for (TkdDockPanel* P : FPanels)
    if (P->GetName() == Name) return P;
  return nullptr;
}

// The first arrangement: the explorer, the folder and the open documents as tabs on the
// left, the other four as tabs at the bottom.
void THostDocking::ArrangeFirstTime() {
  Panel("dpCodeExplorer")->DockTo(GetSite(alLeft), dtClient, -1);
  Panel("dpFilesManager")->DockTo(Panel("dpCodeExplorer"), dtClient, -1);
  Panel("dpFilesList")->DockTo(Panel("dpFilesManager"), dtClient, -1);
  Panel("dpDescriptionHint")->DockTo(GetSite(alBottom), dtClient, -1);
  for (const char* N : {"dpManuals", "dpFindInFiles", "dpClipboards"})
    Panel(N)->DockTo(Panel("dpDescriptionHint"), dtClient, -1);
  // Docking moves can leave dock controls queued for release; they are freed here, before the next
  // step works on the tree.
  kdDockingController()->FreeQueued();
}

// The order matters: the arrangement needs the sites, and the stored layout is loaded over a
// complete first arrangement, with every panel already docked.
void THostDocking::LoadLayout() {
  CreateSites();
  ArrangeFirstTime();
  if (!KeyExists(kLayoutKey)) {
    // No stored arrangement yet: the secondary panels start hidden.
    for (const char* N : {"dpClipboards", "dpFindInFiles", "dpManuals"}) Panel(N)->SetVisible(false);
    return;
  }
  // A stored layout that cannot be read must not stop the start, so the error goes to standard
  // error and the program goes on.
  try {
    FManager->LoadLayoutFromRegistry(kLayoutKey);
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the stored panel layout was not read: %s\n", E.Message().c_str());
  }
  kdDockingController()->FreeQueued();
}

void THostDocking::FormShown() {
  if (!FSites[0]) return;
  // Written only while the key is absent, so later starts leave the kept arrangement alone,
  // whatever the user has moved since.
  if (!KeyExists(kFirstLayoutKey)) FManager->SaveLayoutToRegistry(kFirstLayoutKey);
}

// Auto-hiding is ended on the live panels, not just in what is written, so a call in the middle of
// a session would visibly change the window.
void THostDocking::SaveLayout() {
  if (!FSites[0]) return;
  // The layout is stored with no panel auto-hidden.
  for (TkdDockPanel* P : FPanels) P->SetAutoHide(false);
  FManager->SaveLayoutToRegistry(kLayoutKey);
}

void THostDocking::RestoreFirstLayout(bool Ask) {
  // Tested before the question, so the user is not asked about an arrangement that was never
  // stored.
  if (!FSites[0] || !KeyExists(kFirstLayoutKey)) return;
  // Any answer but OK leaves the layout as it is. With Ask false the box is not shown at all.
  if (Ask && Application->MessageBox(Cp1251("Вы действительно хотите восстановить первоначальный\n\rрасклад "
                                            "инструментов и параметры отображения?"),
                                     "Kelvora", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  try {
    FManager->LoadLayoutFromRegistry(kFirstLayoutKey);
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the first panel layout was not read: %s\n", E.Message().c_str());
  }
  kdDockingController()->FreeQueued();
}

// Both lists are emptied and rebuilt, so the call can be repeated at any time and needs no record
// of what changed.
void THostDocking::DocumentsChanged() {
  FFilesList->GetItems()->Clear();
  for (int32_t I = 0; I < FForm->DocumentCount(); ++I)
    FFilesList->GetItems()->Add(TfmDemo::TabCaption(FForm->Document(I).FileName));
  // The active index can be negative when no document is open, so it is checked at both ends
  // before it is used as a list index.
  if (FForm->ActiveDocument() >= 0 && FForm->ActiveDocument() < FFilesList->GetItems()->GetCount())
    FFilesList->SetItemIndex(FForm->ActiveDocument());
  FFilesManager->GetItems()->Clear();
  // The folder list is already empty here, so with no active document, or an untitled one that has
  // no folder, the panel stays blank.
  if (FForm->ActiveDocument() < 0) return;
  const TDemoDocument& D = FForm->Document(FForm->ActiveDocument());
  if (D.Untitled) return;
  // The folder's names, as the program writes them (names Windows-1251 cannot hold are
  // left out rather than shown wrong).
  std::error_code Ec;
  // The file name is kept in Windows-1251 and is turned into UTF-8 for the file system before its
  // folder is taken.
  const std::filesystem::path Folder = std::filesystem::path(klv::classlib::Cp1251ToUtf8(D.FileName)).parent_path();
  std::vector<std::string> Names;
  // With Ec passed, a folder that cannot be opened gives an empty walk instead of an exception.
  // Subfolders are listed along with the files.
  for (const auto& E : std::filesystem::directory_iterator(Folder, Ec)) {
    std::string N;
    if (klv::classlib::Utf8ToCp1251(E.path().filename().string(), N)) Names.push_back(N);
  }
  // The walk has no set order. The sort goes by bytes, so ASCII capitals come before small
  // letters.
  std::sort(Names.begin(), Names.end());
  for (const std::string& N : Names) FFilesManager->GetItems()->Add(N);
}

namespace {
// The value is used directly as an index, so the names must stand in the order of TkdDockingType.
const char* TypeName(TkdDockingType T) {
  static const char* const Names[] = {"none", "client", "left", "top", "right", "bottom"};
  return Names[T];
}
// Only the window's top left corner is added: with a window at 100,50, the rectangle 0,0,180,20
// gives 100,50,280,70. A control without a window has no place on the screen and gives zeros.
std::string ScreenRect(TkdCustomDockControl* C, TRect R) {
  // R in the control's window coordinates.
  if (!C->HandleAllocated()) return "0,0,0,0";
  RECT W;
  GetWindowRect(C->GetHandle(), &W);
  return std::to_string(W.left + R.left) + "," + std::to_string(W.top + R.top) + "," +
         std::to_string(W.left + R.right) + "," + std::to_string(W.top + R.bottom);
}
}  // namespace

// Call it with true after LoadLayout: sites that do not exist yet are passed over and would report
// no sliding. With false only the flag changes, and ReportLayout then prints nothing.
void THostDocking::SetReport(bool Value) {
  FReport = Value;
  if (!Value) return;
  // Reported once the change has settled (windows aligned), not from inside it.
  FReportTimer = new TTimer(this);
  // The timer works as a one-shot: the handlers below only enable it and its tick stops it, so a
  // burst of changes within the interval gives one report.
  FReportTimer->SetEnabled(false);
  FReportTimer->SetInterval(30);
  FReportTimer->SetOnTimer([this](TObject*) {
    FReportTimer->SetEnabled(false);
    // Back to the short wait, since a panel sliding out sets the interval to 400.
    FReportTimer->SetInterval(30);
    ReportLayout();
  });
  for (TkdDockPanel* P : FPanels)
    P->OnAutoHideChanged = [this](TkdCustomDockControl*) { FReportTimer->SetEnabled(true); };
  FManager->OnLayoutChanged = [this](TkdCustomDockControl*) { FReportTimer->SetEnabled(true); };
  FManager->OnActiveDockControlChanged = [this](TObject*) { FReportTimer->SetEnabled(true); };
  for (TkdDockSite* S : FSites) {
    if (!S) continue;
    S->OnShowControl = [this](TkdDockSite*, TkdCustomDockControl* C) {
      std::printf("slid %s out\n", C->GetName().c_str());
      std::fflush(stdout);
      // Reported again once it is all the way out.
      FReportTimer->SetInterval(400);
      FReportTimer->SetEnabled(true);
    };
    S->OnHideControl = [](TkdDockSite*, TkdCustomDockControl* C) {
      std::printf("slid %s back\n", C->GetName().c_str());
      std::fflush(stdout);
    };
  }
}

// dock NAME site=SITE parent=CLASS type=TYPE visible=V autohide=A caption=L,T,R,B
//   button=L,T,R,B (its hide-bar button, auto-hidden) tab=L,T,R,B (in a tab container)
//   back=L,T,R,B (its strip's scroll-back button) window=L,T,R,B (floating: the floating window)
void THostDocking::ReportLayout() {
  if (!FReport) return;
  for (TkdDockPanel* P : FPanels) {
    TkdCustomDockControl* Root = P->GetTopMostDockControl();
    // A panel that is its own topmost control is docked nowhere and gives "none". A floating site
    // gives "float", and otherwise the root is an edge site, reported by a name such as dsLeft.
    std::string Site = Root == P ? "none" : dynamic_cast<TkdFloatDockSite*>(Root) ? "float" : Root->GetName();
    TkdCustomDockControl* Parent = P->ParentDockControl();
    std::printf("dock %s site=%s parent=%s type=%s visible=%d autohide=%d caption=%s", P->GetName().c_str(),
                Site.c_str(), Parent ? Parent->ClassName().c_str() : "none", TypeName(P->GetDockType()),
                int(P->GetVisible()), int(P->GetAutoHide()), ScreenRect(P, P->CaptionRect).c_str());
    // The button rectangles go by the index of the controls, but there may be fewer of them, so
    // the index is checked against both lists.
    if (TkdDockSite* S = P->GetDockSite(); S && P->GetAutoHide())
      if (TkdDockSiteHideBar* B = S->GetHideBarByControl(P))
        for (size_t I = 0; I < B->Controls.size() && I < B->ButtonRects.size(); ++I)
          if (B->Controls[I] == P) std::printf(" button=%s", ScreenRect(S, B->ButtonRects[I]).c_str());
    // A tab is printed only if its rectangle exists; whether the panel is the active one is
    // printed for every panel in a container with tabs.
    if (TkdTabContainerDockSite* T = P->GetTabContainer(); T && T->HasTabs()) {
      const int32_t I = T->IndexOfChild(P);
      if (I >= 0 && I < T->TabRectCount()) std::printf(" tab=%s", ScreenRect(T, T->GetTabRect(I)).c_str());
      std::printf(" active=%d", int(T->GetActiveChild() == P));
      if (T->ScrollButtonsShown()) std::printf(" back=%s", ScreenRect(T, T->GetBackButtonRect()).c_str());
    }
    // The rectangle comes from the system in screen coordinates already, so it needs no shift by
    // ScreenRect.
    if (TkdFloatDockSite* F = P->GetFloatDockSite())
      if (TkdFloatForm* W = F->GetFloatFormObject(); W && W->HandleAllocated()) {
        RECT R;
        GetWindowRect(W->GetHandle(), &R);
        std::printf(" window=%d,%d,%d,%d", int(R.left), int(R.top), int(R.right), int(R.bottom));
      }
    std::printf("\n");
  }
  // Marks the end of one report, so a reader knows that it has the lines of all panels.
  std::printf("docks end\n");
  std::fflush(stdout);
}

void THostDocking::UpdateViewMenu(TObject*) {
  // Both vectors were filled from the same panels in the constructor, so one index serves for
  // both.
  for (size_t I = 0; I < FPanels.size(); ++I) FPanelItems[I]->SetChecked(FPanels[I]->GetVisible());
  for (size_t I = 0; I < FStyleItems.size(); ++I)
    FStyleItems[I]->SetChecked(static_cast<size_t>(FManager->GetViewStyle()) == I);
}

}  // namespace klv::app
