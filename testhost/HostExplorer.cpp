// The host's explorer pane: a TVxExplorerTree set as the main window's explorer panel.
#include "testhost/HostExplorer.h"

#include <cstdio>
#include <filesystem>

#include "app/parts/ExplorerPanel.h"
#include "testhost/demo_form.h"
#include "classlib/Exceptions.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Registry.h"
#include "testhost/HostDocking.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/CodePages.h"

namespace klv::app {

// Runs a shell tree in a panel and turns the files selected in it into documents of the form. A
// double-click, Enter and the shell menu's open verb meet in OpenSelected, which filters the
// selection and hands the paths to the form. SetUp loads the hidden-files setting and then
// activates the tree; ShutDown needs the tree still alive, as it reads that state back from it.
// With a report, a timer compares rows and places with those last printed and prints them when
// they differ.
KLV_CLASS_IMPL(THostExplorer)

THostExplorer::THostExplorer(TfmDemo* AForm, TWinControl* AParent, TMenuItem* AViewMenu)
    : TComponent(AForm), FForm(AForm) {
  FTree = new TVxExplorerTree(AForm);
  FTree->SetName("vtExplorer");
  FTree->SetParent(AParent);
  FTree->SetAlign(alClient);
  ConfigureExplorerTree(FTree);
  FTree->OnDblClick = TNotifyEvent(this, &THostExplorer::TreeDblClick);
  FTree->OnKeyDown = TKeyEvent(this, &THostExplorer::TreeKeyDown);
  // The shell menu (right button, menu key): "open" opens files as documents here, as a
  // double-click does, and a folder in the tree; the other verbs are the shell menu's.
  FTree->OnContextMenuCmd = [this](TCustomVxExplorerTree*, TNamespace* NS, const std::u16string& Verb, int32_t,
                                   bool& Handled) {
    if (Verb != u"open" || !NS) return;
    // Set before trying, so the shell does not also open the item when no file could be opened.
    Handled = true;
    // If the selection holds files as well as a folder, the files open and the folder stays as it
    // is.
    if (OpenSelected() > 0) return;
    if (PVxNode N = FTree->GetFocusedNode(); N && NS->IsFolder()) FTree->SetExpanded(N, true);
  };
  // With a report, the end-to-end test learns what a shown menu holds.
  FTree->OnContextMenuShow = [this](TCustomVxExplorerTree*, TNamespace* NS, HMENU Menu, bool&) {
    // The timer is created when a report is asked for, so its pointer serves as the flag too.
    if (!FReportTimer) return;
    std::string Verbs;
    for (int I = 0; I < GetMenuItemCount(Menu); ++I) {
      const UINT Id = GetMenuItemID(Menu, I);
      // Separators have id 0 and submenus give -1; both are written as a dash, so a menu may read
      // open,-,cut.
      const std::u16string V =
          Id == 0 || Id == static_cast<UINT>(-1) ? u"-" : VerbOfCommand(NS, static_cast<int32_t>(Id));
      Verbs += (Verbs.empty() ? "" : ",") + klv::platform::Utf16ToUtf8(V).value_or("?");
    }
    std::printf("vtexplorer-menu %s\n", Verbs.c_str());
    std::fflush(stdout);
  };

  if (AViewMenu) {
    FHiddenItem = new TMenuItem(AForm);
    FHiddenItem->SetCaption(Cp1251("Скрытые файлы"));
    FHiddenItem->OnClick = TNotifyEvent(this, &THostExplorer::HiddenClick);
    AViewMenu->Add(FHiddenItem);
  }
}

void THostExplorer::SetUp() {
  TRegistry R;
  if (R.KeyExists(kSettingsKey) && R.OpenKeyReadOnly(kSettingsKey) && R.ValueExists("bHidden")) {
    try {
      // A value of another type can raise an exception; it is logged and the start goes on with
      // the tree's present choice.
      SetShowHidden(R.ReadBool("bHidden"));
    } catch (const Exception& E) {
      std::fprintf(stderr, "kelvora: the setting bHidden was not read: %s\n", E.Message().c_str());
    }
  }
  // Comes last, so the listing made on activation already follows the stored choice.
  FTree->SetActive(true);
}

void THostExplorer::ShutDown() {
  TRegistry R;
  if (R.OpenKey(kSettingsKey, true)) R.WriteBool("bHidden", ShowHidden());
  FTree->SetActive(false);
}

// The tree's own set is where this state is kept; the menu's check mark is a copy made by
// SetShowHidden.
bool THostExplorer::ShowHidden() const { return FTree->GetFileObjects().Contains(foHidden); }

void THostExplorer::SetShowHidden(bool Value) {
  TFileObjects Objects = FTree->GetFileObjects();
  if (Value)
    Objects.Include(foHidden);
  else
    Objects.Exclude(foHidden);
  FTree->SetFileObjects(Objects);
  if (FHiddenItem) FHiddenItem->SetChecked(Value);
}

void THostExplorer::HiddenClick(TObject*) { SetShowHidden(!ShowHidden()); }

int32_t THostExplorer::OpenSelected() {
  TStrings* Paths = nullptr;
  try {
    // One name that does not fit the code page fails the whole selection: the message is shown and
    // none of the files opens.
    Paths = FTree->SelectedFilePaths();
  } catch (const EConvertError& E) {
    Application->MessageBox(E.Message(), "Kelvora", MB_OK | MB_ICONERROR);
    return 0;
  }
  std::vector<std::string> Existing;
  for (int32_t I = 0; I < Paths->GetCount(); ++I) {
    // The paths are Windows-1251; the file system's names are UTF-8.
    std::string Native = klv::platform::Cp1251ToUtf8(Paths->Get(I));
    std::error_code Ec;
    // With the error code passed, a missing or unreadable path gives false and is skipped instead
    // of throwing. The form gets the Windows-1251 path, not the converted one.
    if (std::filesystem::is_regular_file(Native, Ec)) Existing.push_back(Paths->Get(I));
  }
  if (!Existing.empty()) FForm->OpenDocuments(Existing);
  return static_cast<int32_t>(Existing.size());
}

void THostExplorer::TreeDblClick(TObject*) { OpenSelected(); }

bool THostExplorer::FileCommand(char Key) {
  if (!FTree->Focused()) return false;
  switch (Key) {
    case 'X': FTree->CutSelectionToClipboard(); break;
    case 'C': FTree->CopySelectionToClipboard(); break;
    case 'V': FTree->PasteFromOleClipboard(); break;
    default: return false;
  }
  return true;
}

void THostExplorer::TreeKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) OpenSelected();
}

std::string THostExplorer::RowsText() {
  std::string R;
  for (PVxNode N = FTree->GetRootNode()->FirstChild ? FTree->FirstVisibleNode() : nullptr; N;
       N = FTree->NextVisibleNode(N)) {
    // One space per level shows the nesting: Desktop, a folder docs inside it and a file in that
    // give "Desktop| docs|  a.txt".
    std::string Row(FTree->NodeLevel(N), ' ');
    Row += klv::platform::Utf16ToUtf8(FTree->CellText(N, NoColumn)).value_or("?");
    R += (R.empty() ? "" : "|") + Row;
  }
  return R;
}

std::string THostExplorer::PositionsText() {
  std::string R;
  if (!FTree->HandleAllocated()) return R;
  const TRect Client = FTree->GetClientRect();
  for (PVxNode N = FTree->GetRootNode()->FirstChild ? FTree->FirstVisibleNode() : nullptr; N;
       N = FTree->NextVisibleNode(N)) {
    const TRect T = FTree->GetDisplayRect(N, NoColumn, true);
    const int Y = (T.top + T.bottom) / 2;
    // A row counts as in view when its middle is: with a client area from 0 to 100, a row from 88
    // to 106 (middle 97) stays, one from 96 to 114 (middle 105) is left out.
    if (Y < Client.top || Y >= Client.bottom) continue;
    const TPoint P = FTree->ClientToScreen(TPoint{T.left + 6, Y});
    std::string Name = klv::platform::Utf16ToUtf8(FTree->CellText(N, NoColumn)).value_or("?");
    R += (R.empty() ? "" : "|") + Name + "=" + std::to_string(P.x) + "," + std::to_string(P.y);
  }
  return R;
}

void THostExplorer::SetReport(bool Value) {
  if (!Value) return;
  FReportTimer = new TTimer(this);
  FReportTimer->SetInterval(200);
  FReportTimer->SetOnTimer(TNotifyEvent(this, &THostExplorer::ReportTick));
  FReportTimer->SetEnabled(true);
}

// The explorer's end-to-end test works on the tree with real input: the panel gets a place
// of its own on the right, out of the tabs it shares on the left (`--explorer`). Other
// tests keep the first arrangement, whose right edge belongs to the form.
void THostExplorer::PlaceApart() {
  auto* Panel = dynamic_cast<TkdDockPanel*>(FTree->GetParent());
  TkdDockSite* Right = FForm->GetDocking()->GetSite(alRight);
  if (Panel && Right) {
    Panel->DockTo(Right, dtClient, -1);
    // Frees at once what the docking may have put in the controller's queue.
    kdDockingController()->FreeQueued();
  }
}

void THostExplorer::ReportTick(TObject*) {
  // Where the panel's tabs are: the test clicks the explorer's tab when it is not in front.
  if (auto* Panel = dynamic_cast<TWinControl*>(FTree->GetParent()))
    if (TWinControl* Tabs = Panel->GetParent(); Tabs && Tabs->HandleAllocated()) {
      const TPoint P = Tabs->ClientToScreen(TPoint{0, 0});
      char Line[120];
      std::snprintf(Line, sizeof Line, "vtexplorer-tabs rect=%d,%d,%d,%d", int(P.x), int(P.y),
                    int(P.x + Tabs->GetClientWidth()), int(P.y + Tabs->GetClientHeight()));
      // FLastTabs is a std::string, so this compares the text and not the array's address.
      if (Line != FLastTabs) {
        FLastTabs = Line;
        std::printf("%s\n", Line);
        std::fflush(stdout);
      }
    }
  if (FTree->HandleAllocated() && FTree->GetVisible()) {
    const TRect R = FTree->GetClientRect();
    const TPoint P = FTree->ClientToScreen(TPoint{R.left, R.top});
    char Geometry[160];
    std::snprintf(Geometry, sizeof Geometry, "vtexplorer-geometry client=%d,%d,%d,%d row=%u", int(P.x), int(P.y),
                  int(P.x + RectWidth(R)), int(P.y + RectHeight(R)), FTree->GetDefaultNodeHeight());
    if (Geometry != FLastGeometry) {
      FLastGeometry = Geometry;
      std::printf("%s\n", Geometry);
      std::fflush(stdout);
    }
  }
  // One string carries two output lines, so a change in either prints both, such as scrolling that
  // moves the places but leaves the rows alone.
  std::string Rows = RowsText() + "\nvtexplorer-at " + PositionsText();
  if (Rows == FLastReport) return;
  FLastReport = Rows;
  std::printf("vtexplorer %s\n", Rows.c_str());
  std::fflush(stdout);
}

}  // namespace klv::app
