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
    using Clock = std::chrono::steady_clock;
    auto Since = [](Clock::time_point T) {
      return std::chrono::duration<double, std::milli>(Clock::now() - T).count();
    };
    const auto TRead = Clock::now();
    std::ifstream In(argv[1], std::ios::binary | std::ios::ate);
    std::string Bytes(static_cast<size_t>(In.tellg()), '\0');
    In.seekg(0);
    In.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    std::vector<std::u16string> Lines;
    Lines.reserve(Bytes.size() / 16);
    const char16_t* Table = klv::platform::CodePageTable(1251);
    std::vector<std::string_view> Raw;  // the line bytes, written out in the new order
    size_t Start = 0;
    while (Start < Bytes.size()) {
      size_t End = Bytes.find('\n', Start);
      if (End == std::string::npos) End = Bytes.size();
      size_t Stop = End;
      if (Stop > Start && Bytes[Stop - 1] == '\r') --Stop;
      Raw.push_back(std::string_view(Bytes).substr(Start, Stop - Start));
      std::u16string& L = Lines.emplace_back(Raw.back().size(), u'\0');
      for (size_t I = 0; I < L.size(); ++I) L[I] = Table[static_cast<uint8_t>(Raw.back()[I])];
      Start = End + 1;
    }
    const double ReadMs = Since(TRead);
    const auto TBuild = Clock::now();
    auto* Tree = new TVxStringTree(nullptr);
    Tree->SetNodeDataSize(sizeof(uint32_t));
    Tree->OnInitNode = [](TBaseVxTree* T, PVxNode, PVxNode N, TVxNodeInitStates&) {
      *T->GetNodeData<uint32_t>(N) = N->Index;
    };
    Tree->OnGetText = [&](TBaseVxTree* T, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) {
      S = Lines[*T->GetNodeData<uint32_t>(N)];
    };
    Tree->SetRootNodeCount(static_cast<uint32_t>(Lines.size()));
    const double BuildMs = Since(TBuild);
    const auto T0 = std::chrono::steady_clock::now();
    Tree->SortByText(nullptr, NoColumn, sdAscending);
    const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    const auto TWrite = Clock::now();
    std::string Out;
    Out.reserve(Bytes.size());
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = N->NextSibling) {
      Out += Raw[*Tree->GetNodeData<uint32_t>(N)];
      Out += "\r\n";
    }
    std::ofstream(argv[2], std::ios::binary) << Out;
    const double WriteMs = Since(TWrite);
    const auto TFree = Clock::now();
    TObject::Free(Tree);
    std::printf("%zu lines, read %.0f ms, tree %.0f ms, sort %.1f ms, write %.0f ms, free %.0f ms\n", Lines.size(),
                ReadMs, BuildMs, Ms, WriteMs, Since(TFree));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tree_sort: %s\n", E.what());
    return 1;
  }
  return 0;
}
