// The tree list's layout store read from random stores into a fixed tree list: the input
// is a registry file's text, optionally followed by a line "[[INI]]" and an ini file's
// text. The registry part's root key becomes the layout key (its sub-keys the band and
// column keys), the ini part is read under the tree list's own section name; the input's
// length picks automatic sorting and multi-sort. After each read: the tree list's
// bookkeeping holds, every column is still there once with each node's text in it, bands,
// rows and counts are within what the tree list can hold, the sorted-column list names
// sorted columns of this tree list once each; and writing what was read and reading it
// again changes nothing the tree list shows. (A hidden column's row may settle anew: the
// rows are closed up around the shown columns, and a hidden one remembers a row that its
// band may no longer have.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/IniFiles.h"
#include "fuzz/per_input_limit.h"
#include "fuzz/registry_fuzz.h"
#include "fuzz/treelist_fuzz_util.h"
#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

using namespace klv::fuzz;

const char* const kLayout = "Software\\Kelvora\\TreeLayout";
const char* const kColumnNames[] = {"A", "B", "C", "D"};

const std::string& Folder() {
  static const std::string Dir = [] {
    std::string Template = access("/dev/shm", W_OK) == 0 ? "/dev/shm/klv-fuzz-tl-XXXXXX" : "/tmp/klv-fuzz-tl-XXXXXX";
    const char* D = mkdtemp(Template.data());
    return std::string(D ? D : "/tmp");
  }();
  return Dir;
}

// Form F with tree list T: three bands, four columns, a few nodes with a text per column.
struct TFixture {
  TForm* Form;
  TkdTreeList* Tree;
  explicit TFixture(size_t Variant) : Form(new TForm(nullptr)) {
    Form->SetName("F");
    Tree = new TkdTreeList(Form);
    Tree->SetName("T");
    Tree->SetParent(Form);
    Tree->SetDefaultLayout(false);
    Tree->GetBands()->Add();
    Tree->GetBands()->Add();
    if (Variant & 1) Tree->SetOptions(Tree->GetOptions() + aoAutoSort);
    if (Variant & 2) Tree->SetOptionsEx(Tree->GetOptionsEx() + aoMultiSort);
    if (Variant & 4) Tree->SetOptionsEx(Tree->GetOptionsEx() + aoAutoHeaderPanelHeight);
    Tree->SetHeaderPanelRowCount(2);
    for (const char* Name : kColumnNames) Tree->CreateColumn()->SetName(Name);
    Tree->GetColumn(3)->SetBandIndex(2);
    Tree->GetColumn(1)->SetRowIndex(1);
    for (int32_t R = 0; R < 3; ++R) {
      TkdTreeListNode* Root = Tree->Add();
      // Fewer texts than columns on some nodes: the missing ones are empty.
      for (int32_t C = 0; C < 4 - R; ++C) Root->SetString(C, kColumnNames[C] + std::to_string(2 - R));
      TkdTreeListNode* Child = Root->AddChild();
      for (int32_t C = 0; C < 4; ++C) Child->SetString(C, kColumnNames[C] + std::to_string(R) + "c");
    }
  }
  ~TFixture() { TObject::Free(Form); }
};

// Each column's text of each node, by column name.
using TTexts = std::map<std::pair<TkdTreeListNode*, std::string>, std::string>;
TTexts ColumnTexts(TkdTreeList* T) {
  TTexts Result;
  for (TkdTreeListNode* N : AllNodes(*T))
    for (int32_t I = 0; I < T->GetColumnCount(); ++I)
      Result[{N, T->GetColumn(I)->GetName()}] = N->GetString(T->GetColumn(I)->GetIndex());
  return Result;
}

void Check(bool Ok, const char* What) {
  if (!Ok) TreeListFault(What);
}

void CheckLayout(TkdTreeList* T, const TTexts& Before) {
  CheckTreeList(*T);
  Check(T->GetColumnCount() == 4 && T->GetBandCount() == 3, "columns or bands lost");
  std::set<std::string> Names;
  for (int32_t I = 0; I < T->GetColumnCount(); ++I) {
    TkdTreeListColumn* C = T->GetColumn(I);
    Names.insert(C->GetName());
    Check(C->GetIndex() == I && C->GetTreeList() == T, "column index");
    Check(C->GetBandIndex() >= -1 && C->GetBandIndex() < T->GetBandCount(), "band index outside the bands");
    Check(C->GetRowIndex() >= 0 && C->GetRowIndex() < T->GetHeaderPanelRowCount(), "row outside the header rows");
    Check(C->GetStoredRowIndex() >= 0 && C->GetStoredRowIndex() < T->GetHeaderPanelMaxRowCount(), "stored row");
    Check(C->GetWidth() >= 0 && C->GetWidth() <= 32767, "column width");
    Check(C->GetSorted() >= csNone && C->GetSorted() <= csUp, "sort kind");
  }
  Check(Names.size() == 4, "a column twice");
  Check(ColumnTexts(T) == Before, "a text left its column");
  for (int32_t I = 0; I < T->GetBandCount(); ++I) Check(T->GetBands()->GetItem(I)->GetWidth() <= 32767, "band width");
  Check(T->GetHeaderPanelRowCount() >= 1 && T->GetHeaderPanelRowCount() <= T->GetHeaderPanelMaxRowCount(),
        "header rows");
  Check(T->GetBandRowCount() >= 1 && T->GetBandRowCount() <= T->GetBandMaxRowCount(), "band rows");
  Check(T->GetDefaultRowHeight() >= 0 && T->GetDefaultRowHeight() <= 1024, "row height");
  std::set<TkdTreeListColumn*> Sorted;
  for (int32_t I = 0; I < T->GetSortedColumnCount(); ++I) {
    TkdTreeListColumn* C = T->GetSortedColumn(I);
    Check(C && C->GetTreeList() == T && C->GetSorted() != csNone && Sorted.insert(C).second, "sorted-column list");
  }
}

// What the tree list shows of its layout, to compare after writing and reading it again.
std::string Summary(TkdTreeList* T) {
  std::string S;
  for (int32_t I = 0; I < T->GetColumnCount(); ++I) {
    TkdTreeListColumn* C = T->GetColumn(I);
    S += C->GetName() + std::to_string(C->GetVisible()) + "," + std::to_string(C->GetWidth()) + "," +
         std::to_string(C->GetBandIndex()) + "," + (C->GetVisible() ? std::to_string(C->GetRowIndex()) : "") + "," +
         std::to_string(C->GetSorted()) + ";";
  }
  for (int32_t I = 0; I < T->GetBandCount(); ++I) {
    TkdTreeListBand* B = T->GetBands()->GetItem(I);
    S += std::to_string(B->GetID()) + "," + std::to_string(B->GetVisible()) + "," + std::to_string(B->GetWidth()) + ";";
  }
  return S + std::to_string(T->GetHeaderPanelRowCount()) + "," + std::to_string(T->GetBandRowCount()) + "," +
         std::to_string(T->GetShowGrid()) + std::to_string(T->GetShowPreviewGrid());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=10");
  setenv("KLV_BACKEND", "headless", 1);
  klv::platform::RegistrySetDirectory(Folder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TLayoutInput In = SplitLayoutInput(std::string_view(reinterpret_cast<const char*>(Data), Size));
  std::string Error;
  if (!ReplaceRegistryKey(In.Registry, kLayout, Error) && std::getenv("KLV_FUZZ_VERBOSE"))
    std::fprintf(stderr, "registry text: %s\n", Error.c_str());

  TFixture F(Size);
  const TTexts Before = ColumnTexts(F.Tree);
  try {
    F.Tree->LoadFromRegistry(kLayout);
    CheckLayout(F.Tree, Before);
    TMemIniFile Stored("");
    Stored.SetText(std::string(In.Ini));
    F.Tree->LoadLayout(&Stored, F.Tree->GetReadingIniSection());
    CheckLayout(F.Tree, Before);
    // What was read, written and read again, is what the tree list shows.
    const std::string Shown = Summary(F.Tree);
    if (std::getenv("KLV_FUZZ_VERBOSE")) std::fprintf(stderr, "read: %s\n", Shown.c_str());
    TMemIniFile Again("");
    F.Tree->SaveLayout(&Again, "Again");
    F.Tree->LoadLayout(&Again, "Again");
    CheckLayout(F.Tree, Before);
    if (Summary(F.Tree) != Shown) {
      if (std::getenv("KLV_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n%s\n", Shown.c_str(), Summary(F.Tree).c_str());
      TreeListFault("a written layout reads back differently");
    }
  } catch (const Exception& E) {
    // Reading never fails on what the store holds.
    std::fprintf(stderr, "failed: %s\n", E.what());
    std::abort();
  }
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
