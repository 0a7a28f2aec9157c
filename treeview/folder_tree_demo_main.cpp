// The folder tree demo as a program (a test tool for the end-to-end test):
//   klv_folder_tree_demo DIRECTORY
// shows the folders below DIRECTORY in a window titled "Kelvora Tree" and reports on
// standard output:
//   geometry client=l,t,r,b row=H indent=I     the tree's client area on the screen
//   focus PATH                                  each time the focused folder changes
//   expanded PATH / collapsed PATH
//   offset Y                                    each time the tree scrolls vertically
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/Forms.h"
#include "treeview/FolderTreeDemo.h"

using klv::treeview::TFolderTree;

namespace {

class TfmFolders : public TForm {
 public:
  explicit TfmFolders(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Kelvora Tree");
    SetBounds(40, 40, 320, 260);
    Tree = new TFolderTree(this);
    Tree->SetParent(this);
    Tree->SetAlign(alClient);
    Tree->OnFocusChanged = [this](TBaseVxTree*, PVxNode N, TColumnIndex) {
      std::printf("focus %s\n", Tree->RelativePathOf(N).c_str());
      std::fflush(stdout);
    };
    Tree->OnExpanded = [this](TBaseVxTree*, PVxNode N) {
      std::printf("expanded %s\n", Tree->RelativePathOf(N).c_str());
      std::fflush(stdout);
    };
    Tree->OnCollapsed = [this](TBaseVxTree*, PVxNode N) {
      std::printf("collapsed %s\n", Tree->RelativePathOf(N).c_str());
      std::fflush(stdout);
    };
    Tree->OnScroll = [this](TBaseVxTree*, int64_t, int64_t) {
      std::printf("offset %lld\n", static_cast<long long>(Tree->GetOffsetY()));
      std::fflush(stdout);
    };
  }
  void PrintGeometry() {
    const TPoint O = Tree->ClientToScreen(TPoint{0, 0});
    std::printf("geometry client=%d,%d,%d,%d row=%u indent=%u\n", O.x, O.y, O.x + Tree->GetClientWidth(),
                O.y + Tree->GetClientHeight(), Tree->GetDefaultNodeHeight(), Tree->GetIndent());
    std::fflush(stdout);
  }
  TFolderTree* Tree;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: klv_folder_tree_demo DIRECTORY\n");
    return 2;
  }
  Application->Initialize();
  Application->SetTitle("Kelvora Tree");
  auto* Form = new TfmFolders(nullptr);
  Application->SetMainForm(Form);
  Form->Tree->SetRootPath(argv[1]);
  Form->Show();
  Application->ProcessMessages();
  Form->Tree->SetFocus();
  Form->PrintGeometry();
  Application->Run();
  TObject::Free(Form);
  return 0;
}
