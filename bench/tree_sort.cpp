// Sorts the lines of a Windows-1251 text file as the nodes of a string tree (one node
// per line, texts through OnGetText, SortByText in the Windows-1251 byte order) and
// writes them in the new order: the program bench/compare_tree_sort.sh runs beside
// `LC_ALL=C sort` on the same file. Prints the time of the sort alone.
//
//   tree_sort INPUT OUTPUT
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "treeview/VxTrees_StringTree.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tree_sort INPUT OUTPUT\n");
    return 2;
  }
  try {
    std::ifstream In(argv[1], std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> Lines;
    std::vector<std::string_view> Raw;  // the line bytes, written out in the new order
    size_t Start = 0;
    while (Start < Bytes.size()) {
      size_t End = Bytes.find('\n', Start);
      if (End == std::string::npos) End = Bytes.size();
      size_t Stop = End;
      if (Stop > Start && Bytes[Stop - 1] == '\r') --Stop;
      Raw.push_back(std::string_view(Bytes).substr(Start, Stop - Start));
      Lines.push_back(klv::platform::Cp1251ToUtf16(Raw.back()));
      Start = End + 1;
    }
    auto* Tree = new TVxStringTree(nullptr);
    Tree->SetNodeDataSize(sizeof(uint32_t));
    Tree->OnInitNode = [](TBaseVxTree* T, PVxNode, PVxNode N, TVxNodeInitStates&) {
      *T->GetNodeData<uint32_t>(N) = N->Index;
    };
    Tree->OnGetText = [&](TBaseVxTree* T, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) {
      S = Lines[*T->GetNodeData<uint32_t>(N)];
    };
    Tree->SetRootNodeCount(static_cast<uint32_t>(Lines.size()));
    const auto T0 = std::chrono::steady_clock::now();
    Tree->SortByText(nullptr, NoColumn, sdAscending);
    const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    std::string Out;
    Out.reserve(Bytes.size());
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = N->NextSibling) {
      Out += Raw[*Tree->GetNodeData<uint32_t>(N)];
      Out += "\r\n";
    }
    std::ofstream(argv[2], std::ios::binary) << Out;
    std::printf("%zu lines, sort %.1f ms\n", Lines.size(), Ms);
    TObject::Free(Tree);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tree_sort: %s\n", E.what());
    return 1;
  }
  return 0;
}
