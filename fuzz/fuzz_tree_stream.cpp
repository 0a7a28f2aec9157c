// Feeds arbitrary bytes to the tree stream reader of a string tree. Nothing may crash,
// leak or hang; a stream it refuses raises EVxTreeError and leaves the tree exactly as it
// was (it saves to the same bytes), and a stream it accepts saves to bytes that load
// again and save to the same bytes. What was read keeps the tree's bookkeeping exact
// while its nodes are deleted one at a time, and every node that received a caption is
// announced when it is freed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "fuzz/tree_fuzz_util.h"
#include "treeview/VxTrees_StringTree.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

namespace {

struct TFixture {
  TVxStringTree* Tree = new TVxStringTree(nullptr);
  std::map<PVxNode, std::u16string> Texts;
  TFixture() {
    Tree->OnGetText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType T, std::u16string& S) {
      auto It = Texts.find(N);
      if (T == ttNormal && It != Texts.end()) S = It->second;
    };
    Tree->OnNewText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { Texts[N] = S; };
    Tree->OnFreeNode = [this](TBaseVxTree*, PVxNode N) { Texts.erase(N); };
  }
  void Reset() {
    Tree->Clear();
    klv::fuzz::Require(Texts.empty(), "every node with a caption is announced when freed");
    PVxNode N = Tree->AppendChild(nullptr);
    Texts[N] = u"keep";
    Tree->AppendChild(N);
  }
  std::string Save() {
    TStringStream S{std::string()};
    Tree->SaveToStream(&S);
    return S.GetDataString();
  }
  bool Load(const std::string& Bytes) {
    TStringStream S(Bytes);
    try {
      Tree->LoadFromStream(&S);
    } catch (const EVxTreeError&) {
      return false;
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixture F;
  F.Reset();
  const std::string Before = F.Save();
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  if (!F.Load(Input)) {
    if (F.Save() != Before) __builtin_trap();
    return 0;
  }
  klv::fuzz::CheckTree(F.Tree, "loading");
  // Every node deleted on its own, last in tree order first (a node read as "being
  // deleted", or hidden, used to break the links or the heights here); before anything
  // else touches the nodes read (saving initializes them).
  const bool Small = F.Tree->GetTotalCount() <= 64;
  while (PVxNode Last = F.Tree->GetRootNode()->LastChild) {
    while (Last->LastChild) Last = Last->LastChild;
    F.Tree->DeleteNode(Last);
    if (Small) klv::fuzz::CheckTree(F.Tree, "deleting a node");
  }
  klv::fuzz::CheckTree(F.Tree, "deleting every node");
  klv::fuzz::Require(F.Texts.empty(), "every node with a caption is announced when freed");
  // Loaded again, saved, loaded and saved: the same bytes.
  if (!F.Load(Input)) __builtin_trap();
  const std::string Written = F.Save();
  if (!F.Load(Written)) __builtin_trap();
  if (F.Save() != Written) __builtin_trap();
  return 0;
}
