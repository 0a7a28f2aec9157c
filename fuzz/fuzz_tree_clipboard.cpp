// Two string trees exchanging nodes through the clipboard, driven by the input as a
// program: adding captioned nodes, selecting, copying, cutting, pasting into either tree,
// reading every rendering back, and pasting or dropping clipboard data that comes from
// outside (any bytes, a size that lies, a reference naming a live tree or none). After
// every step both trees' bookkeeping must match their records; data that is refused
// leaves the tree as it was; the node data a copy rendered reads back into an empty tree
// and renders to the same bytes; a cut pasted inside its own tree keeps every node; and
// when the trees are cleared, every node the application heard of was announced freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "fuzz/tree_fuzz_util.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_StringTree.h"

// A program of up to a few hundred steps, each followed by a walk over every record of
// both trees: a few tenths of a second under the sanitizers, more on a busy machine.
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=10");
  return 0;
}

namespace {

using namespace klv::fuzz;

constexpr uint32_t MaxNodes = 1000;

// A string tree whose captions live with the application, keyed by node.
struct TCaptionedTree {
  TVxStringTree* Tree = new TVxStringTree(nullptr);
  std::map<PVxNode, std::u16string> Captions;
  TCaptionedTree() {
    Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
    Tree->OnGetText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType T, std::u16string& S) {
      // A node without a caption shows none (not the default text), as a writer stores
      // no empty caption.
      auto It = Captions.find(N);
      if (T == ttNormal) S = It != Captions.end() ? It->second : std::u16string();
    };
    Tree->OnNewText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { Captions[N] = S; };
    Tree->OnFreeNode = [this](TBaseVxTree*, PVxNode N) { Captions.erase(N); };
  }
  // A node with a caption, initialized so that the application hears of it when it goes.
  PVxNode Add(PVxNode Parent, const std::u16string& Caption) {
    PVxNode N = Tree->AppendChild(Parent);
    Captions[N] = Caption;
    Tree->CellText(N, NoColumn);
    return N;
  }
  std::string Save() {
    TMemoryStream S;
    Tree->SaveToStream(&S);
    return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
  }
};

struct TFixture {
  TCaptionedTree Trees[2];
  TCaptionedTree Scratch;
  // Whether the clipboard's node data is what one of the trees rendered (else it came
  // from outside, and only has to be read safely).
  bool Rendered = false;
  TFixture() { setenv("KLV_BACKEND", "headless", 1); }
};

UINT TreeDataFormat() { return RegisterClipboardFormat("Kelvora Tree Data"); }
UINT TreeReferenceFormat() { return RegisterClipboardFormat("Kelvora Tree Reference"); }

std::string ClipboardBytes(UINT Format) {
  std::string R;
  if (HANDLE H = GetClipboardData(Format)) {
    if (const void* P = GlobalLock(H)) R.assign(static_cast<const char*>(P), GlobalSize(H));
    GlobalUnlock(H);
  }
  return R;
}

void PutOnClipboard(const std::string& Data, const std::string& Reference) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  for (auto [Format, Bytes] : {std::pair{TreeDataFormat(), &Data}, std::pair{TreeReferenceFormat(), &Reference}}) {
    if (Bytes->empty()) continue;
    HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, Bytes->size());
    std::memcpy(GlobalLock(G), Bytes->data(), Bytes->size());
    GlobalUnlock(G);
    SetClipboardData(Format, G);
  }
  CloseClipboard();
}

// Every rendering of the clipboard is read; the node data (a size, then node chunks) is
// read into an empty tree, which must render the same chunks again.
void ReadBack(TFixture& F) {
  if (!OpenClipboard(nullptr)) return;
  const std::string Data = ClipboardBytes(TreeDataFormat());
  for (UINT Format : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), CF_CSV(), CF_HTML(), CF_RTF(), CF_RTFNOOBJS()})
    ClipboardBytes(Format);
  CloseClipboard();
  if (Data.size() < 4) return;
  uint32_t Size;
  std::memcpy(&Size, Data.data(), 4);
  if (!F.Rendered || Size != Data.size() - 4) return;
  TBaseVxTree* Tree = F.Scratch.Tree;
  Tree->Clear();
  TStringStream S(Data.substr(4));
  try {
    Tree->InsertNodeChunks(&S, nullptr, amAddChildLast);
  } catch (const EVxTreeError&) {
    return;  // outside data that merely had the right size
  }
  CheckTree(Tree, "reading node data back");
  TMemoryStream Again;
  for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = N->NextSibling) Tree->WriteStreamNode(&Again, N);
  const std::string Rendered(static_cast<const char*>(Again.GetMemory()), static_cast<size_t>(Again.GetSize()));
  Require(Rendered == Data.substr(4), "node data read back renders the same bytes");
  Tree->Clear();
}

// Pastes; data that is refused leaves the tree exactly as it was.
void Paste(TCaptionedTree& T) {
  const std::string Before = T.Save();
  const bool CutHere = T.Tree->HasState(tsCutPending) && !T.Tree->CutCopyNodes(true).empty();
  const uint32_t Count = T.Tree->GetTotalCount();
  bool Moves = false;
  if (CutHere && OpenClipboard(nullptr)) {
    const std::string R = ClipboardBytes(TreeReferenceFormat());
    CloseClipboard();
    Moves = TBaseVxTree::TreeFromReference(R.data(), R.size()) == T.Tree;
  }
  try {
    T.Tree->PasteFromOleClipboard();
  } catch (const EVxTreeError&) {
    Require(T.Save() == Before, "refused clipboard data leaves the tree as it was");
    return;
  }
  if (Moves) Require(T.Tree->GetTotalCount() == Count, "cut and paste inside a tree keeps every node");
}

void Step(TProgram& P, TFixture& F) {
  const uint8_t Op = P.U8();
  TCaptionedTree& T = F.Trees[Op >> 7];
  TVxStringTree* Tree = T.Tree;
  const bool Room = F.Trees[0].Tree->GetTotalCount() + F.Trees[1].Tree->GetTotalCount() < MaxNodes;
  PVxNode N = PickNode(Tree, P.U16());
  switch (Op % 12) {
    case 0:
      if (Room) {
        const std::string B = P.Bytes(16);
        T.Add(N, std::u16string(B.begin(), B.end()));
      }
      break;
    case 1:
      if (N) Tree->SetSelected(N, !Tree->GetSelected(N));
      break;
    case 2:
    case 3:
      if (Tree->GetSelectedCount() == 0) break;  // the clipboard stays as it is
      if (Op % 12 == 2)
        Tree->CopySelectionToClipboard();
      else
        Tree->CutSelectionToClipboard();
      F.Rendered = true;
      break;
    case 4:
      Tree->SetFocusedNode(N);
      Tree->SetDefaultPasteMode(PickMode(P.U8()));
      if (Room) Paste(T);
      break;
    case 5: ReadBack(F); break;
    case 6: {
      // Outside data: node chunks as given (the size in front may lie) and a reference
      // that names one of the trees, a tree that never lived, or nothing.
      std::string Data = P.Bytes(255);
      const uint8_t R = P.U8();
      std::string Reference;
      if (R % 4 != 3) {
        const uint32_t Pid = GetCurrentProcessId();
        const uint32_t Token = R % 4 == 2 ? 0x1234567u : F.Trees[R % 2].Tree->TreeToken();
        Reference.assign(8, '\0');
        std::memcpy(Reference.data(), &Pid, 4);
        std::memcpy(Reference.data() + 4, &Token, 4);
      }
      PutOnClipboard(Data, Reference);
      F.Rendered = false;
      // The trees' own cut or copy ended with the clipboard's content.
      for (TCaptionedTree& X : F.Trees) X.Tree->UnmarkCutOrCopy();
      break;
    }
    case 7: {
      // A drop of node chunks from outside onto a node.
      const std::string Data = P.Bytes(255);
      const std::string Before = T.Save();
      TStringStream S(Data);
      try {
        if (Room) Tree->InsertNodeChunks(&S, N, PickMode(P.U8()));
      } catch (const EVxTreeError&) {
        Require(T.Save() == Before, "a refused drop leaves the tree as it was");
      }
      break;
    }
    case 8: Tree->DeleteNode(N); break;
    case 9: Tree->DeleteSelectedNodes(); break;
    case 10:
      if (N) Tree->SetExpanded(N, !Tree->GetExpanded(N));
      break;
    case 11: Tree->SetNodeHeight(N, P.U8()); break;
  }
  CheckTree(F.Trees[0].Tree, "a clipboard step");
  CheckTree(F.Trees[1].Tree, "a clipboard step");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixture F;
  for (TCaptionedTree& T : F.Trees) {
    T.Tree->Clear();
    T.Captions.clear();
    PVxNode A = T.Add(nullptr, u"a");
    T.Add(A, u"a1");
    T.Add(nullptr, u"b");
  }
  TProgram P(Data, Size);
  for (int Steps = 0; Steps < 100 && !P.AtEnd(); ++Steps) Step(P, F);
  for (TCaptionedTree& T : F.Trees) {
    T.Tree->Clear();
    Require(T.Captions.empty(), "every node the application heard of is announced when freed");
  }
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
