// The fixture of the explorer tree's file tests: a tree as the program's explorer panel
// (several siblings selectable, its files dragged, drops taken) over a temporary home,
// the file commands' questions answered by the test's prompts, and a private Trash.
#pragma once

#include <algorithm>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "shell/ShellTestSupport.h"
#include "shell/ShellTestUtil.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"

namespace klv::shelltest {

class ExplorerFilesTest : public klv::classlib::testutil::ControlTest {
 protected:
  klv::shell::testing::TTemporaryHome Home;
  klv::classlib::testutil::TOwned<TForm> Form = klv::classlib::testutil::PlainForm(300, 400);
  TVxExplorerTree* Tree = nullptr;
  TFileTransferPrompts* OldPrompts = nullptr;

  // Builds the home's Dirs and Files, then the tree over it, Prompts answering.
  void Open(std::initializer_list<std::string> Dirs, std::initializer_list<std::string> Files,
            TFileTransferPrompts& Prompts) {
    Home.MakeDirs(Dirs);
    Home.MakeFiles(Files);
    // Nothing left on the clipboard by an earlier test.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    OldPrompts = SetFileTransferPrompts(&Prompts);
    SetFileTransferTrashRoot(Home.Path("Trash"));
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 400);
    Form->Show();
    TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
    O->SetSelectionOptions(TVxSelectionOptions{toMultiSelect, toSiblingSelectConstraint});
    TVxMiscOptions M = O->GetMiscOptions();
    M.Include(toAcceptOLEDrop);
    O->SetMiscOptions(M);
    TKETShellOptions S = O->GetKETShellOptions();
    S.Include(toDragDrop);
    O->SetKETShellOptions(S);
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    Tree->SetActive(true);
  }
  void TearDown() override {
    Finish();
    SetFileTransferPrompts(OldPrompts);
    SetFileTransferTrashRoot({});
    Form.reset();
    ControlTest::TearDown();
  }
  void SetReadOnly() {
    TKETMiscOptions O = Tree->GetTreeOptions()->GetKETMiscOptions();
    O.Include(toKETReadOnly);
    Tree->GetTreeOptions()->SetKETMiscOptions(O);
  }
  // A node by its path below the home ("a/f1.txt").
  PVxNode Node(const std::string& Path) {
    PVxNode N = Tree->GetRootNode()->FirstChild;
    size_t At = 0;
    while (N && At < Path.size()) {
      const size_t Slash = std::min(Path.find('/', At), Path.size());
      const std::string Name = Path.substr(At, Slash - At);
      PVxNode C = Tree->FirstChildOf(N);
      while (C && klv::platform::Utf16ToUtf8(Tree->CellText(C, NoColumn)).value_or("") != Name)
        C = Tree->NextSiblingOf(C);
      N = C;
      At = Slash + 1;
    }
    return N;
  }
  void Select(std::initializer_list<const char*> Paths) {
    Tree->ClearSelection();
    for (const char* P : Paths) Tree->SetSelected(Node(P), true);
  }
  // Waits for every file operation to end.
  static bool Finish() {
    return PumpUntil([] { return FileTransfersRunning() == 0; });
  }
};

}  // namespace klv::shelltest
