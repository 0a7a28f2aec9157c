// A test tool, not a part of the program: the explorer combo box with its two drop-downs
// above an explorer tree view and list view linked to each other and to the box. The
// program itself places no combo box; this tool shows it and the end-to-end test
// (scripts/e2e-shell-combo.sh) drives it.
//
//   explorer_demo [--folder DIR]          shows the form (x11 or headless backend); the box
//                                         starts at DIR
//   explorer_demo [--folder DIR] --once   shows the form, reports once and ends
//
// On standard output it reports, one line each (flushed), at the start and on a change:
//   edit X Y W H              the combo box's edit in screen coordinates
//   button X Y                the middle of the combo box's button in screen coordinates
//   folder PATH               the box's folder ("-" without one, "desktop" for the desktop)
//   tree PATH                 the folder selected in the tree view
//   list PATH                 the folder the list view shows
//   text TEXT                 the edit's text
//   explorer shown|hidden     the explorer drop-down
//   autocomplete shown|hidden N   the auto-complete drop-down and the paths it lists
//   autocomplete missing      a build without the auto-complete drop-down
//   invalid PATH              a typed path that was not found
//   focus CLASS               the class of the control with the keyboard focus
//   opened explorer / closed explorer selected|cancelled   the explorer drop-down opening
//                             and closing, when it happens
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "shell/VxExplorerCombo.h"
#include "shell/VxExplorerDropDowns.h"
#include "shell/VxExplorerViews.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

void Report(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

std::string Utf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }

std::string PathText(TNamespace* NS) {
  if (!NS) return "-";
  if (NS->IsDesktop()) return "desktop";
  WCHAR Buffer[MAX_PATH];
  if (SHGetPathFromIDListW(NS->AbsolutePIDL(), Buffer)) return Utf8(Buffer);
  return Utf8(NS->NameNormal());
}

class TDemo {
 public:
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TVxExplorerCombobox* Box = nullptr;
  TVxExplorerTreeview* Folders = nullptr;
  TVxExplorerListview* List = nullptr;
  TTimer* Watch = nullptr;
  std::string Last[9];

  explicit TDemo(const std::string& Start) {
    Form->SetCaption("Explorer demo");
    Form->SetBounds(40, 40, 760, 480);
    Box = new TVxExplorerCombobox(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(8, 8, 500, 23);
    Box->OnInvalidPath = [](TCustomVxExplorerCombobox*, const std::u16string& Path) {
      Report("invalid " + Utf8(Path));
    };
    Folders = new TVxExplorerTreeview(Form.get());
    Folders->SetParent(Form.get());
    Folders->SetBounds(8, 40, 260, 400);
    List = new TVxExplorerListview(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(276, 40, 460, 400);
    // The tree follows the box; the list shows what the tree selects and the tree selects
    // what the list browses into.
    Folders->SetExplorerComboBox(Box);
    List->SetVxExplorerTreeview(Folders);
    Folders->SetVxExplorerListview(List);
    Folders->SetActive(true);
    List->SetActive(true);
    if (!Start.empty())
      if (LPITEMIDLIST P = PathToPIDL(klv::platform::Utf8ToUtf16(Start).value_or(u""))) {
        TNamespace NS(P, nullptr);
        Box->SetCurrentFolder(&NS);
      }
    // Each opening and closing of a drop-down, as it happens (the polled reports may miss
    // a short one).
    Box->HandleNeeded();
    Box->PopupExplorer()->OnRollDown = [](TObject*, bool&) { Report("opened explorer"); };
    Box->PopupExplorer()->OnRollUp = [](TObject*, bool Selected) {
      Report(std::string("closed explorer ") + (Selected ? "selected" : "cancelled"));
    };
    Watch = new TTimer(Form.get());
    Watch->SetInterval(50);
    Watch->SetOnTimer([this](TObject*) { ReportChanges(); });
  }

  void Say(int Slot, const std::string& Line) {
    if (Last[Slot] == Line) return;
    Last[Slot] = Line;
    Report(Line);
  }

  void ReportChanges() {
    if (Box->HandleAllocated()) {
      const TPoint P = Box->Edit()->ClientToScreen(TPoint{0, 0});
      Say(0, "edit " + std::to_string(P.x) + " " + std::to_string(P.y) + " " + std::to_string(Box->Edit()->GetWidth()) +
                 " " + std::to_string(Box->Edit()->GetHeight()));
      const TRect B = Box->PartRect(cpButton);
      const TPoint C = Box->ClientToScreen(TPoint{(B.left + B.right) / 2, (B.top + B.bottom) / 2});
      Say(8, "button " + std::to_string(C.x) + " " + std::to_string(C.y));
    }
    Say(1, "folder " + PathText(Box->GetCurrentFolder()));
    Say(2, "tree " + PathText(Folders->NamespaceOf(Folders->FirstSelectedNode())));
    Say(3, "list " + PathText(List->RootNamespace()));
    Say(4, "text " + Utf8(Box->Edit()->GetTextW()));
    Say(5, std::string("explorer ") + (Box->ExplorerShown() ? "shown" : "hidden"));
    int32_t Listed = 0;
    if (Box->PopupAutoComplete())
      Listed = static_cast<int32_t>(Box->PopupAutoComplete()->Tree()->GetRootNode()->ChildCount);
    TWinControl* Focused = TWinControl::FindControl(GetFocus());
    Say(7, std::string("focus ") + (Focused ? Focused->ClassName() : "-"));
    if (!Box->PopupAutoComplete())
      Say(6, "autocomplete missing");
    else
      Say(6, std::string("autocomplete ") + (Box->AutoCompleteShown() ? "shown " : "hidden ") + std::to_string(Listed));
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool Once = false;
  std::string Folder;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--once") == 0) Once = true;
    if (std::strcmp(argv[I], "--folder") == 0 && I + 1 < argc) Folder = argv[++I];
  }
  Application->Initialize();
  TDemo D(Folder);
  Application->SetMainForm(D.Form.get());
  D.Form->Show();
  D.Form->SetActiveControl(D.Box->Edit());
  Application->ProcessMessages();
  D.ReportChanges();
  if (Once) return 0;
  Application->Run();
  return 0;
}
