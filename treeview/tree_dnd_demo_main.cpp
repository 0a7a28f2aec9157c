// Two of these programs drag nodes to each other (a test tool for the end-to-end test of
// drag and drop between programs):
//   klv_tree_dnd_demo NAME LEFT TOP WORD...
// shows a string tree of the WORDs in a window titled "Kelvora Drag NAME" at LEFT, TOP;
// nodes are dragged with the mouse, and text dropped on the tree from another program
// becomes one node per line. Reports on standard output:
//   geometry client=l,t,r,b row=H     the tree's client area on the screen
//   dropped TEXT                      each line of text taken from another program
//   nodes A,B,...                     the nodes after each drop
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "treeview/VxTrees_DragDrop.h"
#include "treeview/VxTrees_StringTree.h"

namespace {

class TfmDrag : public TForm {
 public:
  TfmDrag(TComponent* AOwner, const std::string& Name, int Left, int Top) : TForm(AOwner) {
    SetCaption("Kelvora Drag " + Name);
    SetBounds(Left, Top, 240, 200);
    Tree = new TVxStringTree(this);
    Tree->SetParent(this);
    Tree->SetAlign(alClient);
    Tree->SetDragMode(dmAutomatic);
    Tree->OnGetText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) { S = Texts[N]; };
    Tree->OnDragOver = [](TBaseVxTree*, TObject*, TShiftState, TDragState, const TPoint&, TDropMode, int32_t&,
                          bool& Accept) { Accept = true; };
    Tree->OnDragDrop = [this](TBaseVxTree* T, TObject*, IDataObject* D, const TFormatArray&, TShiftState, const TPoint&,
                              int32_t& Effect, TDropMode) {
      if (TreeFromDataObject(D)) {
        InsertFromDataObject(T, D, nullptr, amAddChildLast);
      } else if (D->Has(CF_UNICODETEXT)) {
        const std::string& W = D->Formats[CF_UNICODETEXT];
        std::u16string Text(W.size() / 2, u'\0');
        std::memcpy(Text.data(), W.data(), Text.size() * 2);
        Text.resize(std::min(Text.find(u'\0'), Text.size()));
        for (size_t At = 0; At < Text.size();) {
          size_t End = std::min(Text.find(u'\n', At), Text.size());
          std::u16string Line = Text.substr(At, End - At);
          if (!Line.empty() && Line.back() == u'\r') Line.pop_back();
          At = End + 1;
          if (Line.empty()) continue;
          Texts[T->AppendChild(nullptr)] = Line;
          std::printf("dropped %s\n", klv::platform::Utf16ToUtf8(Line).value_or("?").c_str());
        }
      } else {
        Effect = DROPEFFECT_NONE;
      }
      PrintNodes();
    };
  }
  void Add(const std::string& Word) {
    Texts[Tree->AppendChild(nullptr)] = klv::platform::Utf8ToUtf16(Word).value_or(u"?");
  }
  void PrintNodes() {
    std::string R;
    for (PVxNode N = Tree->FirstNode(); N; N = Tree->NextNode(N)) {
      if (!R.empty()) R += ',';
      R += klv::platform::Utf16ToUtf8(Texts[N]).value_or("?");
    }
    std::printf("nodes %s\n", R.c_str());
    std::fflush(stdout);
  }
  void PrintGeometry() {
    const TPoint O = Tree->ClientToScreen(TPoint{0, 0});
    std::printf("geometry client=%d,%d,%d,%d row=%u\n", O.x, O.y, O.x + Tree->GetClientWidth(),
                O.y + Tree->GetClientHeight(), Tree->GetDefaultNodeHeight());
    std::fflush(stdout);
  }
  TVxStringTree* Tree;
  std::map<PVxNode, std::u16string> Texts;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: klv_tree_dnd_demo NAME LEFT TOP WORD...\n");
    return 2;
  }
  Application->Initialize();
  Application->SetTitle("Kelvora Drag");
  auto* Form = new TfmDrag(nullptr, argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
  Application->SetMainForm(Form);
  for (int I = 4; I < argc; ++I) Form->Add(argv[I]);
  Form->Show();
  Application->ProcessMessages();
  AcceptTextDrops(Form->Tree);
  Form->Tree->SetFocus();
  Form->PrintGeometry();
  Form->PrintNodes();
  Application->Run();
  TObject::Free(Form);
  return 0;
}
