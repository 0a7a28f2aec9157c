#include "aids/CodeExplorerTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "classlib/SysUtils.h"

namespace klv::aids {
namespace {

const char* const kImageExts[] = {"bmp", "tif", "gif", "jpg", "jpeg", "jpe", "ico", "png", "tiff", "wbmp", "wbm", "pct"};
const char* const kArchiveExts[] = {"zip", "rar", "exe"};

template <size_t N>
bool InTable(const std::string& Ext, const char* const (&Table)[N]) {
  std::string L = AnsiLowerCase(Ext);
  for (const char* E : Table)
    if (L == E) return true;
  return false;
}

// Every node below Nodes but the line nodes, each before its children, in their order. A
// node's children are all line nodes or none is (a build gives line nodes to entries and
// members only, members to classes only), so the first child tells, and the line nodes,
// most of a big tree, are never touched.
template <typename TNodes, typename TVisit>
void ForEachEntryNode(TNodes& Nodes, const TVisit& Visit) {
  if (Nodes.empty() || Nodes.front()->Kind == 30) return;
  for (auto& N : Nodes) {
    Visit(*N);
    ForEachEntryNode(N->Children, Visit);
  }
}

uint64_t TextHash(std::string_view Text) { return std::hash<std::string_view>()(Text); }

TExplorerNode* AddChild(std::vector<std::unique_ptr<TExplorerNode>>& List, TExplorerNode* Parent) {
  List.push_back(std::make_unique<TExplorerNode>());
  List.back()->Parent = Parent;
  return List.back().get();
}

void SortLevel(std::vector<std::unique_ptr<TExplorerNode>>& List) {
  std::stable_sort(List.begin(), List.end(), [](const auto& A, const auto& B) {
    return AnsiCompareText(A->Text(), B->Text()) < 0;
  });
  for (auto& N : List) SortLevel(N->Children);
}

int32_t CountEntries(const TExplorerNode& N) {
  int32_t Count = 0;
  for (const auto& C : N.Children)
    if (C->Kind != 30) Count += 1 + CountEntries(*C);
  return Count;
}

}  // namespace

std::string TExplorerNode::Value(int32_t Index) const {
  switch (Index) {
    case 0: return Caption;
    case 1: return HasPlace ? std::to_string(Line) : std::string();
    case 2: return HasPlace ? std::to_string(Column) : std::string();
    case 3: return Additional;
    case 4: return File();
    default: return std::string();
  }
}

const std::string& TExplorerNode::File() const {
  static const std::string None;
  return FileName ? *FileName : None;
}

void TExplorerNode::Set(std::string Text, int32_t ALine, int32_t AColumn, std::string AAdditional,
                        std::shared_ptr<const std::string> AFileName) {
  Caption = std::move(Text);
  Line = ALine;
  Column = AColumn;
  HasPlace = true;
  Additional = std::move(AAdditional);
  FileName = std::move(AFileName);
}

int32_t CodeExplorerEntryKind(const TCodeExplRec& E) {
  if (E.Category == CatVariables()) return E.Name.find('$') != std::string::npos ? 25 : 31;
  if (E.Category == CatFunctions()) return E.Additional.rfind("sub", 0) == 0 ? 32 : 26;
  if (E.Category == CatClasses()) return 27;
  if (E.Category == CatFiles()) {
    std::string Ext;
    size_t Dot = E.Name.rfind('.');
    if (Dot != std::string::npos) {
      Ext = E.Name.substr(Dot + 1);
      if (!Ext.empty() && Ext.back() == '"') Ext.pop_back();
    }
    if (InTable(Ext, kImageExts)) return 34;
    if (InTable(Ext, kArchiveExts)) return 35;
    return 28;
  }
  if (E.Category == CatAddresses()) return E.Name.find('@') != std::string::npos ? 33 : 29;
  return 0;
}

namespace {

// What a build looks nodes up by, hashed so that each finding costs the same however many
// siblings it has: the first root of each caption, the first child of a node by its exact
// text, and the first child whose text AnsiSameText takes for a name. The tables hold a
// hash of the parent and the text (or of its collation key) and the node, whose own text
// settles a shared hash. A text whose bytes the platform compares itself has no key; it
// is compared with each sibling, as are the (rare) siblings of that sort when a plain
// text is looked up.
class TBuildIndex {
 public:
  explicit TBuildIndex(size_t Expected) {
    FExact.reserve(Expected);
    FFolded.reserve(Expected);
  }
  TExplorerNode* Root(const std::string& Caption) const {
    auto It = FRoots.find(Caption);
    return It == FRoots.end() ? nullptr : It->second;
  }
  TExplorerNode* ChildByText(const TExplorerNode* Parent, const std::string& Text) const {
    const TSlot* S = First(FExact, Mix(Parent, Text), [&](const TExplorerNode& N) { return N.Text() == Text; });
    return S ? S->Node : nullptr;
  }
  TExplorerNode* ChildBySameText(const TExplorerNode* Parent, const std::string& Name) {
    if (!AnsiSameTextKey(Name, FScratch)) {
      for (const auto& C : Parent->Children)
        if (AnsiSameText(C->Text(), Name)) return C.get();
      return nullptr;
    }
    const TSlot* Best =
        First(FFolded, Mix(Parent, FScratch), [&](const TExplorerNode& N) { return AnsiSameText(N.Text(), Name); });
    if (auto It = FUnkeyed.find(Parent); It != FUnkeyed.end())
      for (const TSlot& S : It->second) {
        if (Best && Best->Order < S.Order) break;
        if (AnsiSameText(S.Node->Text(), Name)) {
          Best = &S;
          break;
        }
      }
    return Best ? Best->Node : nullptr;
  }
  void AddRoot(TExplorerNode* R) { FRoots.emplace(R->Text(), R); }
  void AddChild(const TExplorerNode* Parent, TExplorerNode* Child) {
    const TSlot Slot{Child, Parent->Children.size() - 1};
    FExact.emplace(Mix(Parent, Child->Text()), Slot);
    if (AnsiSameTextKey(Child->Text(), FScratch))
      FFolded.emplace(Mix(Parent, FScratch), Slot);
    else
      FUnkeyed[Parent].push_back(Slot);
  }

 private:
  struct TSlot {
    TExplorerNode* Node;
    size_t Order;  // the place among its siblings: the first of several matches wins
  };
  using TSlots = std::unordered_multimap<uint64_t, TSlot>;
  static uint64_t Mix(const TExplorerNode* Parent, std::string_view Text) {
    const uint64_t H = std::hash<std::string_view>()(Text);
    return H ^ (uint64_t(reinterpret_cast<uintptr_t>(Parent)) * 0x9E3779B97F4A7C15ull);
  }
  template <typename TMatch>
  const TSlot* First(const TSlots& Table, uint64_t Hash, const TMatch& Match) const {
    const TSlot* Best = nullptr;
    auto [From, To] = Table.equal_range(Hash);
    for (auto It = From; It != To; ++It) {
      const TSlot& S = It->second;
      if ((!Best || S.Order < Best->Order) && Match(*S.Node)) Best = &S;
    }
    return Best;
  }
  std::unordered_map<std::string, TExplorerNode*> FRoots;
  TSlots FExact;
  TSlots FFolded;
  std::unordered_map<const TExplorerNode*, std::vector<TSlot>> FUnkeyed;
  std::string FScratch;
};

// One string per file name for all the nodes of a build (a document's findings come in
// runs of one file, so the last one is tried first).
class TSharedNames {
 public:
  std::shared_ptr<const std::string> Shared(const std::string& Name) {
    if (FLast && *FLast == Name) return FLast;
    auto& Slot = FNames[Name];
    if (!Slot) Slot = std::make_shared<const std::string>(Name);
    FLast = Slot;
    return Slot;
  }

 private:
  std::unordered_map<std::string, std::shared_ptr<const std::string>> FNames;
  std::shared_ptr<const std::string> FLast;
};

}  // namespace

void TCodeExplorerModel::Build(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
                               const std::atomic<bool>* Stopping) {
  FRoots.clear();
  FByWord.clear();
  FByWordMade = false;
  FTakers.clear();
  FByText.clear();
  FDocumentKey = DocumentKey;
  TBuildIndex Index(Entries.size());
  TSharedNames Files;
  const std::string LineWord = Cp1251("Строка ");
  for (const auto& E : Entries) {
    if (Stopping && *Stopping) break;
    // The parent: the class's node for a member (the first class of that exact name), the
    // category's root otherwise; a member of a class with no node gets a root of its own.
    TExplorerNode* P = nullptr;
    if (!E.ClassName.empty()) {
      if (TExplorerNode* Classes = Index.Root(CatClasses())) P = Index.ChildByText(Classes, E.ClassName);
    } else {
      P = Index.Root(E.Category);
    }
    // An entry whose name its parent already holds (case ignored) gains a line node only.
    TExplorerNode* N = P ? Index.ChildBySameText(P, E.Name) : nullptr;
    const bool Found = N != nullptr;
    if (!P) {
      P = AddChild(FRoots, nullptr);
      P->Caption = E.Category;
      Index.AddRoot(P);
    }
    if (!Found) {
      N = AddChild(P->Children, P);
      N->Set(E.Name, E.Line, E.Column, E.Additional, Files.Shared(E.FileName));
      N->Kind = CodeExplorerEntryKind(E);
      Index.AddChild(P, N);
      if (!P->TakesState) FTakers.emplace_back(0, P);
      P->TakesState = true;
    }
    if (E.Category != CatClasses()) {
      TExplorerNode* L = AddChild(N->Children, N);
      std::string Text = LineWord + std::to_string(E.Line);
      if (E.FileName != DocumentKey) Text += " - (" + ExtractFileName(E.FileName) + ")";
      L->Set(std::move(Text), E.Line, E.Column, std::string(), Files.Shared(E.FileName));
      L->Kind = 30;
    }
  }
  SortLevel(FRoots);
  ForEachEntryNode(FRoots, [&](const TExplorerNode& N) { FByText.emplace_back(TextHash(N.Text()), &N); });
  // Stable: among the nodes of one hash the tree's order stays, and the first that holds
  // the text is the first in the tree.
  std::stable_sort(FByText.begin(), FByText.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  for (auto& T : FTakers) T.first = TextHash(T.second->Text());
  std::sort(FTakers.begin(), FTakers.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
}

const TExplorerNode* TCodeExplorerModel::FirstByText(std::string_view Text, uint64_t Hash, size_t& From) const {
  // Galloping from where the last lookup ended: the takers come in the order of their
  // hashes, so a takeover reads the index forward once instead of searching all of it for
  // each (a million nodes do not fit the processor's caches).
  size_t Step = 1, Low = From, High = From;
  while (High < FByText.size() && FByText[High].first < Hash) {
    Low = High + 1;
    High += Step;
    Step *= 2;
  }
  High = std::min(High, FByText.size());
  auto It = std::lower_bound(FByText.begin() + ptrdiff_t(Low), FByText.begin() + ptrdiff_t(High), Hash,
                             [](const auto& A, uint64_t H) { return A.first < H; });
  From = size_t(It - FByText.begin());
  for (; It != FByText.end() && It->first == Hash; ++It)
    if (It->second->Text() == Text) return It->second;
  return nullptr;
}

void TCodeExplorerModel::TakeOver(TCodeExplorerModel&& Prepared, bool CollapseCats) {
  if (SuppressRebuild) {
    SuppressRebuild = false;
    return;
  }
  // The first node of each text, in the order the tree shows them, gives its state. The
  // nodes that take one are roots and classes; line nodes never give one. Both lists were
  // made by the builds, so this costs a lookup per node that takes a state.
  size_t From = 0;
  for (const auto& [Hash, N] : Prepared.FTakers) {
    const TExplorerNode* Old = FirstByText(N->Text(), Hash, From);
    N->Expanded = Old ? Old->Expanded : !CollapseCats;
    N->TakesState = false;
  }
  Prepared.FTakers.clear();
  // The replaced nodes go back with Prepared: freeing a big tree is its owner's work (the
  // worker's), not the window thread's.
  FRoots.swap(Prepared.FRoots);
  FByText.swap(Prepared.FByText);
  FDocumentKey.swap(Prepared.FDocumentKey);
  Prepared.FTaken = true;
  FByWord.clear();
  FByWordMade = false;
}

void TCodeExplorerModel::Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
                                 bool CollapseCats, const std::atomic<bool>* Stopping) {
  if (SuppressRebuild) {
    SuppressRebuild = false;
    return;
  }
  TCodeExplorerModel Prepared;
  Prepared.Build(Entries, DocumentKey, Stopping);
  TakeOver(std::move(Prepared), CollapseCats);
}

int32_t TCodeExplorerModel::EntryCount() const {
  int32_t Count = 0;
  for (const auto& R : FRoots) Count += CountEntries(*R);
  return Count;
}

bool TCodeExplorerModel::FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                                               std::string& Additional, int32_t& Line, int32_t& Column) const {
  const auto WordOf = [](const std::string& Text) {
    std::string W = Text;
    for (char& C : W)
      if (C == '\\') C = '/';
    return AnsiLowerCase(W);
  };
  std::string Want = WordOf(Name);
  Category.clear();
  if (Want.empty()) return false;
  if (!FByWordMade) {
    // The first child of each word in a root; a later root's replaces an earlier one's.
    for (size_t R = 0; R < FRoots.size(); ++R)
      for (const auto& C : FRoots[R]->Children) {
        auto [It, New] = FByWord.try_emplace(WordOf(C->Text()), TWordPlace{R, C.get()});
        if (!New && It->second.Root < R) It->second = TWordPlace{R, C.get()};
      }
    FByWordMade = true;
  }
  auto It = FByWord.find(Want);
  if (It == FByWord.end()) return false;
  const TExplorerNode* C = It->second.Node;
  Category = FRoots[It->second.Root]->Text();
  Line = C->HasPlace ? C->Line : 0;
  Column = C->HasPlace ? C->Column : 0;
  Additional = C->Additional;
  FileName = C->File();
  return true;
}

}  // namespace klv::aids
