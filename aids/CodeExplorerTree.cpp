#include "aids/CodeExplorerTree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <compare>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "aids/OpenTable.h"
#include "aids/Varint.h"
#include "classlib/SysUtils.h"

namespace klv::aids {
namespace {

const char* const kImageExts[] = {"bmp", "tif", "gif",  "jpg",  "jpeg", "jpe",
                                  "ico", "png", "tiff", "wbmp", "wbm",  "pct"};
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

// Each byte as the word a text is found by holds it: lower case, a backslash as a slash.
const unsigned char* WordFold() {
  static const auto Table = [] {
    std::array<unsigned char, 256> T{};
    for (int C = 0; C < 256; ++C)
      T[size_t(C)] = C == '\\' ? '/' : static_cast<unsigned char>(AnsiLowerCase(std::string(1, char(C)))[0]);
    return T;
  }();
  return Table.data();
}

// The word an entry is found by: slashes as "/", lower case.
std::string WordOf(std::string_view Text) {
  std::string W(Text);
  const unsigned char* Fold = WordFold();
  for (char& C : W) C = static_cast<char>(Fold[static_cast<unsigned char>(C)]);
  return W;
}

// A hash of a text's word (32 bits, what the lookups of a million nodes keep): the texts
// that differ only in letter case or slashes share it. One list by this hash serves both
// the open states a takeover looks up by the exact text and the links looked up by the
// word; each compares the texts of what it finds.
uint32_t TextHash32(std::string_view Text) {
  const unsigned char* Fold = WordFold();
  uint64_t H = 1469598103934665603ull;
  for (const char C : Text) H = (H ^ Fold[static_cast<unsigned char>(C)]) * 1099511628211ull;
  // (the bits above mixed into all: the list is indexed by its hashes' top bits)
  H ^= H >> 29;
  H *= 0xBF58476D1CE4E5B9ull;
  H ^= H >> 32;
  return uint32_t(H);
}

// The collation reads std::string: node texts (held compactly) are compared through two
// buffers a thread keeps, with no block made per comparison.
int32_t CompareText(std::string_view A, std::string_view B) {
  thread_local std::string TextA, TextB;
  TextA.assign(A);
  TextB.assign(B);
  return AnsiCompareText(TextA, TextB);
}

// True when the line nodes' texts of the document's own occurrences ("Строка N") sort as
// the decimal numbers do by their characters: their letters compare by weight alone and the
// digits' weights rise from 0 to 9 (a text the platform weighs itself gives no such order).
bool LinesSortByDigits() {
  static const bool Holds = [] {
    std::string Key;
    if (!AnsiSameTextKey(Cp1251("Строка ") + "0123456789", Key)) return false;
    const auto Primary = [&](size_t I) { return (uint8_t(Key[I * 3]) << 8) | uint8_t(Key[I * 3 + 1]); };
    const size_t First = Key.size() / 3 - 10;
    for (size_t D = 0; D + 1 < 10; ++D)
      if (Primary(First + D) >= Primary(First + D + 1)) return false;
    return true;
  }();
  return Holds;
}

// The place of a number's decimal text among all such texts in the order of their
// characters (a shorter text first where it is the start of a longer one): each digit one
// above its value, an ended text 0, ten places of base 11.
uint64_t DigitsOrder(uint32_t Value) {
  char Digits[10];
  int N = 0;
  do {
    Digits[N++] = char(Value % 10);
    Value /= 10;
  } while (Value);
  uint64_t Key = 0;
  for (int I = 0; I < 10; ++I) Key = Key * 11 + (I < N ? uint64_t(Digits[N - 1 - I]) + 1 : 0);
  return Key;
}

// An entry's occurrences in the order of their line nodes' texts (each text made once).
// The document's own (all of them in most entries, hundreds of thousands in a big one) are
// ordered in place by a number a line, not by a copy of their texts.
void OrderLines(TExplorerLines& Lines) {
  constexpr int kPlaceBits = 29;  // 11^10 takes the other 35 of 64
  const bool ByNumber =
      Lines.size() < (size_t(1) << kPlaceBits) && LinesSortByDigits() &&
      std::all_of(Lines.begin(), Lines.end(), [](const TExplorerLine& L) { return !L.Foreign && L.Line >= 0; });
  if (ByNumber) {
    // The order of each line's text, then its place (equal texts keep theirs); once
    // sorted, the place a line comes from, marked by the top bit once moved.
    std::vector<uint64_t> Order(Lines.size());
    for (size_t I = 0; I < Lines.size(); ++I) Order[I] = DigitsOrder(uint32_t(Lines[I].Line)) << kPlaceBits | I;
    std::sort(Order.begin(), Order.end());
    constexpr uint64_t kPlace = (uint64_t(1) << kPlaceBits) - 1, kMoved = uint64_t(1) << 63;
    for (uint64_t& O : Order) O &= kPlace;
    for (size_t I = 0; I < Order.size(); ++I) {
      if (Order[I] & kMoved || Order[I] == I) continue;
      const TExplorerLine Held = Lines[I];
      size_t J = I;
      while (Order[J] != I) {
        const size_t From = size_t(Order[J]);
        Lines[J] = Lines[From];
        Order[J] |= kMoved;
        J = From;
      }
      Lines[J] = Held;
      Order[J] |= kMoved;
    }
    return;
  }
  std::vector<std::pair<std::string, size_t>> Keys;
  Keys.reserve(Lines.size());
  for (size_t I = 0; I < Lines.size(); ++I) Keys.emplace_back(Lines.Text(I), I);
  std::stable_sort(Keys.begin(), Keys.end(),
                   [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
  std::vector<size_t> Order(Keys.size());
  for (size_t I = 0; I < Keys.size(); ++I) Order[I] = Keys[I].second;
  Lines.Reorder(Order);
}

// The same, packed once ordered (an entry packed is ordered already).
void SortLines(TExplorerLines& Lines) {
  if (Lines.Packed()) return;
  Lines.ShrinkToFit();
  if (Lines.size() < 2) return;
  OrderLines(Lines);
  Lines.Pack();
}

void SortLevel(TExplorerNodes& List) {
  List.shrink_to_fit();
  if (List.size() > 1) {
    // Each text's first letter weights as a number, made once: most comparisons end there,
    // on the keys side by side, not on the nodes' texts.
    struct TKeyed {
      uint64_t Prefix;
      bool HasPrefix;
      TExplorerNodeRef Ref;
    };
    std::vector<TKeyed> Keys(List.size());
    std::string Text;
    for (size_t I = 0; I < List.size(); ++I) {
      Text.assign(List[I]->View());
      Keys[I].HasPrefix = AnsiSortPrefix(Text, Keys[I].Prefix);
      Keys[I].Ref = List[I];
    }
    std::stable_sort(Keys.begin(), Keys.end(), [](const TKeyed& A, const TKeyed& B) {
      if (A.HasPrefix && B.HasPrefix && A.Prefix != B.Prefix) return A.Prefix < B.Prefix;
      return CompareText(A.Ref->View(), B.Ref->View()) < 0;
    });
    for (size_t I = 0; I < Keys.size(); ++I) List[I] = Keys[I].Ref;
  }
  for (auto& N : List) {
    SortLevel(N->Children);
    if (!N->Lines().empty()) SortLines(N->EditLines());
  }
}

int32_t CountEntries(const TExplorerNode& N) {
  int32_t Count = 0;
  for (const auto& C : N.Children)
    if (C->Kind != 30) Count += 1 + CountEntries(*C);
  return Count;
}

}  // namespace

static_assert(sizeof(TExplorerNode) <= 80, "a big document has millions of entry nodes");
static_assert(std::is_trivially_copyable_v<TExplorerNodeRef>, "the children move as bytes");

static_assert(sizeof(TExplorerLines) == sizeof(void*), "the occurrences ride in a block that moves as bytes");

void TExplorerNodes::Grow(size_t Room) {
  const size_t N = size();
  const bool Owns = FBlock && FBlock->Owns;
  const bool New = !FBlock;
  void* Grown = std::realloc(FBlock, sizeof(THead) + Room * sizeof(TExplorerNodeRef));
  if (!Grown) throw std::bad_alloc();
  FBlock = static_cast<THead*>(Grown);
  if (New) new (FBlock->Lines) TExplorerLines();
  FBlock->Size = uint32_t(N);
  FBlock->Room = uint32_t(Room);
  FBlock->Owns = Owns;
}

void TExplorerNodes::Free() {
  if (!FBlock) return;
  LinesOf(FBlock)->~TExplorerLines();
  std::free(std::exchange(FBlock, nullptr));
}

void TExplorerNodes::reserve(size_t Room) {
  if (Room > (FBlock ? FBlock->Room : 0)) Grow(Room);
}

TExplorerNodeRef* TExplorerNodes::insert(const TExplorerNodeRef* Place, TExplorerNode* Node) {
  const size_t At = size_t(Place - begin()), N = size();
  if (!FBlock || N == FBlock->Room) Grow(N < 2 ? 2 : N * 2);
  TExplorerNodeRef* Items = begin();
  std::memmove(static_cast<void*>(Items + At + 1), Items + At, (N - At) * sizeof(TExplorerNodeRef));
  Items[At].Node = Node;
  ++FBlock->Size;
  return Items + At;
}

void TExplorerNodes::push_back(std::unique_ptr<TExplorerNode> Node) {
  if (empty()) {
    if (!FBlock) Grow(2);
    FBlock->Owns = 1;
  }
  insert(end(), Node.get());
  Node.release();
}

TExplorerNodeRef* TExplorerNodes::erase(const TExplorerNodeRef* Place) {
  const size_t At = size_t(Place - begin());
  TExplorerNodeRef* Items = begin();
  if (FBlock->Owns) delete Items[At].Node;
  std::memmove(static_cast<void*>(Items + At), Items + At + 1, (size() - At - 1) * sizeof(TExplorerNodeRef));
  --FBlock->Size;
  return Items + At;
}

void TExplorerNodes::clear() {
  if (!FBlock) return;
  if (FBlock->Owns)
    for (TExplorerNodeRef& R : *this) delete R.Node;
  FBlock->Size = 0;
  FBlock->Owns = 0;
}

void TExplorerNodes::shrink_to_fit() {
  if (!FBlock || FBlock->Size == FBlock->Room) return;
  if (FBlock->Size == 0 && LinesOf(FBlock)->empty()) {
    Free();
    return;
  }
  if (void* Fit = std::realloc(FBlock, sizeof(THead) + FBlock->Size * sizeof(TExplorerNodeRef))) {
    FBlock = static_cast<THead*>(Fit);
    FBlock->Room = FBlock->Size;
  }
}
static_assert(std::is_trivially_copyable_v<TExplorerLine>, "the occurrences move as bytes");

static_assert(sizeof(TExplorerLine) == 8, "a big document has millions of occurrences");

namespace {

// Block made Bytes long (a null Block: a new one).
template <typename T>
T* Resized(T* Block, size_t Bytes) {
  void* Grown = std::realloc(Block, Bytes);
  if (!Grown) throw std::bad_alloc();
  return static_cast<T*>(Grown);
}

}  // namespace

void TExplorerLines::push_back(const TExplorerLine& Line, const TSharedText* File) {
  Unpack();
  const size_t N = size();
  if (!FBlock || N == FBlock->Room) {
    // Half again, trimmed once the entry's occurrences are all in (ShrinkToFit): a big
    // document's occurrences are millions, and doubling left a third of them spare.
    const size_t Room = N < 2 ? 2 : N + N / 2;
    const bool New = !FBlock;
    FBlock = Resized(FBlock, sizeof(THead) + Room * sizeof(TExplorerLine));
    if (New) {
      FBlock->Packed = 0;
      FBlock->Document = nullptr;
      FBlock->Files = nullptr;
      FBlock->Moves = nullptr;
    }
    FBlock->Size = uint32_t(N);
    FBlock->Room = uint32_t(Room);
    if (FBlock->Files) FBlock->Files = Resized(FBlock->Files, Room * sizeof(const TSharedText*));
  }
  std::memcpy(static_cast<void*>(Items() + N), &Line, sizeof Line);
  if (Line.Foreign && !FBlock->Files) {
    FBlock->Files = Resized<const TSharedText*>(nullptr, FBlock->Room * sizeof(const TSharedText*));
    for (size_t I = 0; I < N; ++I) FBlock->Files[I] = FBlock->Document;
  }
  if (FBlock->Files) FBlock->Files[N] = File;
  if (!Line.Foreign && !FBlock->Document) FBlock->Document = File;
  ++FBlock->Size;
}

void TExplorerLines::ShrinkToFit() {
  if (!FBlock || FBlock->Packed || FBlock->Size == FBlock->Room) return;
  if (FBlock->Size == 0) {
    std::free(FBlock->Files);
    delete FBlock->Moves;
    std::free(std::exchange(FBlock, nullptr));
    return;
  }
  FBlock = Resized(FBlock, sizeof(THead) + FBlock->Size * sizeof(TExplorerLine));
  FBlock->Room = FBlock->Size;
  if (FBlock->Files) FBlock->Files = Resized(FBlock->Files, FBlock->Size * sizeof(const TSharedText*));
}

void TExplorerLines::Pack() {
  if (!FBlock || FBlock->Packed || FBlock->Size < 2) return;
  // Made beside, not in place: a line far from the one before and a wide column may take
  // more than their eight bytes.
  thread_local std::vector<uint8_t> Bytes;
  Bytes.clear();
  int64_t Last = 0;
  for (const TExplorerLine& L : *this) {
    PutVarint(Bytes, ZigZag(int64_t(L.Line) - Last));
    PutVarint(Bytes, uint64_t(L.Column) << 1 | L.Foreign);
    Last = L.Line;
  }
  const size_t Size = FBlock->Size;
  if (Bytes.size() >= Size * sizeof(TExplorerLine)) return;
  std::memcpy(static_cast<void*>(Items()), Bytes.data(), Bytes.size());
  FBlock = Resized(FBlock, sizeof(THead) + Bytes.size());
  FBlock->Room = uint32_t(Bytes.size());
  FBlock->Packed = 1;
  if (Bytes.capacity() > (size_t(1) << 20)) std::vector<uint8_t>().swap(Bytes);
}

void TExplorerLines::Unpack() {
  if (!Packed()) return;
  const size_t Size = FBlock->Size;
  THead* Block = Resized<THead>(nullptr, sizeof(THead) + Size * sizeof(TExplorerLine));
  *Block = *FBlock;
  Block->Packed = 0;
  Block->Room = uint32_t(Size);
  const uint8_t* At = reinterpret_cast<const uint8_t*>(FBlock) + sizeof(THead);
  auto* Out = reinterpret_cast<TExplorerLine*>(reinterpret_cast<char*>(Block) + sizeof(THead));
  int64_t Last = 0;
  for (size_t I = 0; I < Size; ++I) {
    TExplorerLine L;
    L.Line = int32_t(Last + UnZigZag(GetVarint(At)));
    const uint64_t C = GetVarint(At);
    L.Column = uint32_t(C >> 1);
    L.Foreign = uint32_t(C & 1);
    Last = L.Line;
    std::memcpy(static_cast<void*>(Out + I), &L, sizeof L);
  }
  std::free(std::exchange(FBlock, Block));
  if (std::unique_ptr<std::vector<std::pair<int32_t, int32_t>>> Moves{std::exchange(FBlock->Moves, nullptr)})
    MakeMoves(*Moves);
}

void TExplorerLines::Move(int32_t From, int32_t By) {
  if (!FBlock || By == 0) return;
  if (FBlock->Packed) {
    if (!FBlock->Moves) FBlock->Moves = new std::vector<std::pair<int32_t, int32_t>>;
    FBlock->Moves->emplace_back(From, By);
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> One{{From, By}};
  MakeMoves(One);
}

void TExplorerLines::MakeMoves(std::vector<std::pair<int32_t, int32_t>>& Moves) {
  bool Any = false;
  for (const auto& [From, By] : Moves)
    for (TExplorerLine& L : *this)
      if (!L.Foreign && L.Line >= From) {
        L.Line += By;
        Any = true;
      }
  if (Any) OrderLines(*this);
}

void TExplorerLines::Reorder(const std::vector<size_t>& Order) {
  const std::vector<TExplorerLine> Was(begin(), end());
  std::vector<const TSharedText*> WasFiles;
  if (FBlock->Files) WasFiles.assign(FBlock->Files, FBlock->Files + size());
  for (size_t I = 0; I < Order.size(); ++I) {
    (*this)[I] = Was[Order[I]];
    if (FBlock->Files) FBlock->Files[I] = WasFiles[Order[I]];
  }
}

std::string TExplorerLines::Text(size_t I) const {
  static const std::string LineWord = Cp1251("Строка ");
  std::string Text = LineWord + std::to_string((*this)[I].Line);
  if ((*this)[I].Foreign) {
    const TSharedText* File = FileOf(I);
    Text += " - (" + ExtractFileName(File ? File->str() : std::string()) + ")";
  }
  return Text;
}

namespace {

// The file names by number: block K holds kFirst << K of them, so that a number gives its
// block and place by arithmetic, and a block once made never moves (a reader takes no
// lock: the number it reads came to it after the name was put in).
struct TFileTable {
  static constexpr size_t kFirst = 256, kBlocks = 32;
  static std::pair<size_t, size_t> Place(uint32_t No) {
    const size_t K = size_t(std::bit_width(size_t(No) / kFirst + 1)) - 1;
    return {K, No - kFirst * ((size_t(1) << K) - 1)};
  }
  std::mutex Lock;
  std::unordered_map<std::string, uint32_t> Numbers;  // under Lock
  uint32_t Count = 1;                                 // under Lock; 0 names the empty name
  std::atomic<TSharedText*> Blocks[kBlocks] = {};
};

// Made once and never destroyed: a node freed while the program ends may still ask.
TFileTable& FileTable() {
  static TFileTable* Table = new TFileTable;
  return *Table;
}

}  // namespace

uint32_t TExplorerFiles::Number(const TSharedText& Name) {
  if (Name.empty()) return 0;
  // A build asks for one file's name node after node: the last name asked is known without
  // the lock (its copy held, so that its address is never another text's).
  thread_local TSharedText Last;
  thread_local uint32_t LastNo = 0;
  if (Name.Identity() == Last.Identity()) return LastNo;
  TFileTable& T = FileTable();
  std::lock_guard Guard(T.Lock);
  const auto [It, New] = T.Numbers.try_emplace(Name.str(), T.Count);
  if (New) {
    const auto [K, At] = TFileTable::Place(T.Count);
    TSharedText* Block = T.Blocks[K].load(std::memory_order_relaxed);
    if (!Block) {
      Block = new TSharedText[TFileTable::kFirst << K];
      T.Blocks[K].store(Block, std::memory_order_release);
    }
    Block[At] = Name;
    ++T.Count;
  }
  Last = Name;
  LastNo = It->second;
  return LastNo;
}

const TSharedText& TExplorerFiles::Name(uint32_t No) {
  static const TSharedText None;
  if (No == 0) return None;
  const auto [K, At] = TFileTable::Place(No);
  return FileTable().Blocks[K].load(std::memory_order_acquire)[At];
}

std::string TExplorerNode::Value(int32_t Index) const {
  switch (Index) {
    case 0: return Caption.str();
    case 1: return HasPlace ? std::to_string(Line) : std::string();
    case 2: return HasPlace ? std::to_string(Column) : std::string();
    case 3: return Additional;
    case 4: return File();
    default: return std::string();
  }
}

bool TExplorerNode::MakeLineNodes(size_t Count) {
  if (!HasLineNodes()) return true;
  if (OwnLine) {
    if (!Children.empty() || Count == 0) return !Children.empty();
    TExplorerLines Own;
    TExplorerLine L;
    L.Line = Line;
    L.Column = uint32_t(std::max(Column, 0));
    L.Foreign = OwnLine == 2;
    Own.push_back(L, &FileText());
    Children.push_back(std::make_unique<TExplorerNode>());
    TExplorerNode& N = *Children.back();
    N.Parent = this;
    N.Set(Own.Text(0), Line, Column, std::string(), FileText());
    N.Kind = 30;
    return true;
  }
  EditLines().Unpack();
  if (Children.empty()) Children.reserve(Lines().size());
  const size_t End = std::min(Count, Lines().size());
  for (size_t I = Children.size(); I < End; ++I) {
    Children.push_back(std::make_unique<TExplorerNode>());
    // Read after the push: the occurrences move with the children's block.
    const TExplorerLines& Occurrences = Lines();
    const TExplorerLine& L = Occurrences[I];
    TExplorerNode& N = *Children.back();
    N.Parent = this;
    const TSharedText* File = Occurrences.FileOf(I);
    N.Set(Occurrences.Text(I), L.Line, int32_t(L.Column), std::string(), File ? *File : TSharedText());
    N.Kind = 30;
  }
  return Children.size() >= Lines().size();
}

void TExplorerNode::Set(std::string Text, int32_t ALine, int32_t AColumn, const TCompactText& AAdditional,
                        const TSharedText& AFileName) {
  Caption = Text;
  Line = ALine;
  Column = AColumn;
  HasPlace = true;
  Additional = AAdditional;
  FileNo = TExplorerFiles::Number(AFileName);
}

void TExplorerNode::Set(std::string Text, int32_t ALine, int32_t AColumn, const std::string& AAdditional,
                        const TSharedText& AFileName) {
  Set(std::move(Text), ALine, AColumn, TCompactText(AAdditional), AFileName);
}

void TExplorerNode::Set(TTextStore& Texts, std::string_view Text, int32_t ALine, int32_t AColumn,
                        std::string_view AAdditional, const TSharedText& AFileName) {
  Caption = Texts.Lend(Text);
  Line = ALine;
  Column = AColumn;
  HasPlace = true;
  Additional = Texts.Lend(AAdditional);
  FileNo = TExplorerFiles::Number(AFileName);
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

// The blocks a model keeps its nodes in, with their numbers, and the lookups that name the
// nodes by those: the build's own, and those it keeps for the takeover and for the next
// build from the same nodes (once a takeover gave them back).
namespace {

// A node block's room: small for a small document (32 nodes, doubling), from the block
// kGrowing on 4096 nodes each (a few hundred kilobytes).
constexpr size_t kFullShift = 12, kGrowing = 7;
constexpr size_t Room(size_t K) { return size_t(16) << std::min<size_t>(K + 1, kFullShift - 4); }
constexpr uint32_t GrowingNodes() {
  uint32_t N = 0;
  for (size_t K = 0; K < kGrowing; ++K) N += uint32_t(Room(K));
  return N;
}
constexpr uint32_t kGrowingNodes = GrowingNodes();
static_assert(Room(kGrowing - 1) < Room(kGrowing) && Room(kGrowing) == Room(kGrowing + 1) &&
              Room(kGrowing) == (size_t(1) << kFullShift));

// A model's nodes but the line nodes, in blocks freed with it (millions of nodes each a
// block of its own cost a big document a fifth more, and as many frees); a node a patch
// drops is emptied and given to the next one it adds.
class TNodeBlocks {
 public:
  TExplorerNode* Make(TExplorerNodes& List, TExplorerNode* Parent) {
    TExplorerNode* N = nullptr;
    if (!FFree.empty()) {
      N = FFree.back();
      FFree.pop_back();
    } else {
      if (FBlocks.empty() || FBlocks.back().size() == FBlocks.back().capacity()) {
        // Small for a small document, a few hundred kilobytes at most for a big one.
        const uint32_t Start = FBlocks.empty() ? 0 : FStarts.back() + uint32_t(FBlocks.back().capacity());
        FBlocks.emplace_back();
        FBlocks.back().reserve(Room(FBlocks.size() - 1));
        FStarts.push_back(Start);
        const std::pair<const TExplorerNode*, uint32_t> At{FBlocks.back().data(), uint32_t(FBlocks.size() - 1)};
        FByAddress.insert(std::upper_bound(FByAddress.begin(), FByAddress.end(), At, ByAddress), At);
      }
      N = &FBlocks.back().emplace_back();
    }
    N->Parent = Parent;
    List.push_back(N);
    return N;
  }
  // N is out of its list already.
  void Drop(TExplorerNode* N) {
    *N = TExplorerNode();
    FFree.push_back(N);
  }
  // A node's number: where it stands in the blocks. The lookups of a big tree name its
  // million nodes by these, four bytes where an address takes eight.
  uint32_t NoOf(const TExplorerNode* N) const {
    const auto It = std::upper_bound(FByAddress.begin(), FByAddress.end(), std::make_pair(N, UINT32_MAX), ByAddress);
    assert(It != FByAddress.begin() && "a node of these blocks");
    const uint32_t Block = std::prev(It)->second;
    return FStarts[Block] + uint32_t(N - FBlocks[Block].data());
  }
  // Up to Count nodes of the blocks from the number From on, in the order they lie (those
  // dropped and not made again are empty ones, with no place); returns the number after the
  // last one walked (Count() once all are).
  template <typename TFn>
  uint32_t ForEachFrom(uint32_t From, size_t Count, const TFn& Fn) {
    const uint32_t Total = this->Count();
    while (From < Total && Count > 0) {
      const size_t B = size_t(std::upper_bound(FStarts.begin(), FStarts.end(), From) - FStarts.begin()) - 1;
      std::vector<TExplorerNode>& Block = FBlocks[B];
      const size_t I = From - FStarts[B], End = std::min(Block.size(), I + Count);
      for (size_t J = I; J < End; ++J) Fn(Block[J]);
      Count -= End - I;
      // (Only the last block has room left: the others are full.)
      From = End < Block.size() ? FStarts[B] + uint32_t(End) : B + 1 < FBlocks.size() ? FStarts[B + 1] : Total;
    }
    return std::min(From, Total);
  }
  // The number after the last node made.
  uint32_t Count() const { return FBlocks.empty() ? 0 : FStarts.back() + uint32_t(FBlocks.back().size()); }
  TExplorerNode* At(uint32_t No) const {
    // Past the growing blocks, every block holds the same: a takeover looks up a node by
    // its number for each of a big tree's hundreds of thousands of classes.
    const size_t Block = No >= kGrowingNodes
                             ? kGrowing + ((No - kGrowingNodes) >> kFullShift)
                             : size_t(std::upper_bound(FStarts.begin(), FStarts.end(), No) - FStarts.begin()) - 1;
    return const_cast<TExplorerNode*>(FBlocks[Block].data()) + (No - FStarts[Block]);
  }

 private:
  static bool ByAddress(const std::pair<const TExplorerNode*, uint32_t>& A,
                        const std::pair<const TExplorerNode*, uint32_t>& B) {
    return std::less<const TExplorerNode*>()(A.first, B.first);
  }
  std::vector<std::vector<TExplorerNode>> FBlocks;
  // The number of each block's first node; the blocks by the address of their first node.
  std::vector<uint32_t> FStarts;
  std::vector<std::pair<const TExplorerNode*, uint32_t>> FByAddress;
  std::vector<TExplorerNode*> FFree;
};

// A node by a hash of its text (the upper half) and its number in the blocks.
struct TTextPlace {
  uint32_t Hash = 0;
  uint32_t Node = 0;
  friend auto operator<=>(const TTextPlace&, const TTextPlace&) = default;
};
// A node by its key and its number: twelve bytes, where a pair with an address took sixteen.
#pragma pack(push, 4)
struct TKeyPlace {
  uint64_t Key = 0;
  uint32_t Node = 0;
  friend auto operator<=>(const TKeyPlace&, const TKeyPlace&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TKeyPlace) == 12);

// What a build looks nodes up by, hashed so that each finding costs the same however many
// siblings it has: the first root of each caption and the first child whose text
// AnsiSameText takes for a name. The tables hold a
// hash of the parent and the text (or of its collation key) and the node, whose own text
// settles a shared hash. A text whose bytes the platform compares itself has no key; it
// is compared with each sibling, as are the (rare) siblings of that sort when a plain
// text is looked up.
class TBuildIndex {
 public:
  // The findings of a big document name far fewer nodes than they are (each name's
  // occurrences are findings too): the table grows with the nodes, not with them. Nodes
  // are named by their numbers in the blocks that hold them.
  explicit TBuildIndex(const TNodeBlocks& Nodes) : FNodes(Nodes) {}
  // Room for Count keyed nodes at once: a table grown by doubling held its old slots beside
  // twice as many new ones, the height of a big build (50 MB for a million and a half nodes,
  // where 17 serve).
  void reserve(size_t Count) { FTable.reserve(Count); }
  TExplorerNode* Root(const std::string& Caption) const {
    auto It = FRoots.find(Caption);
    return It == FRoots.end() ? nullptr : It->second;
  }
  // Key: Name's collation key, or null when it has none.
  TExplorerNode* ChildBySameText(const TExplorerNode* Parent, const std::string& Name, const std::string* Key) {
    if (!Key) {
      for (const auto& C : Parent->Children)
        if (AnsiSameText(C->Text(), Name)) return C.get();
      return nullptr;
    }
    uint32_t Best = 0;
    FTable.ForEachOf(Mix(Parent, *Key), [&](const TFlat& S) {
      const TExplorerNode* Node = FNodes.At(S.No - 1);
      if (Node->Parent == Parent && (!Best || S.No < Best) && AnsiSameText(Node->Text(), Name)) Best = S.No;
    });
    TExplorerNode* Found = Best ? FNodes.At(Best - 1) : nullptr;
    if (auto It = FUnkeyed.find(Parent); It != FUnkeyed.end())
      for (const TSlot& S : It->second) {
        if (Best && Best < S.No) break;
        if (AnsiSameText(S.Node->Text(), Name)) {
          Found = S.Node;
          break;
        }
      }
    return Found;
  }
  void AddRoot(TExplorerNode* R) { FRoots.emplace(R->Text(), R); }
  // Key: the child's collation key, or null when it has none. Children are added in their
  // order among their siblings.
  void AddChild(const TExplorerNode* Parent, TExplorerNode* Child, const std::string* Key) {
    const uint32_t No = FNodes.NoOf(Child) + 1;
    if (Key) {
      FTable.Add(TFlat{Mix(Parent, *Key), No});
    } else {
      FUnkeyed[Parent].push_back(TSlot{Child, No});
    }
  }

 private:
  // A node and its number (one past it in the blocks): a whole build's nodes are numbered
  // as they are made, so that of two siblings the first has the lower one (the first of
  // several matches wins).
  struct TSlot {
    TExplorerNode* Node;
    uint32_t No;
  };
  // The keyed nodes in one open table (a slot each, probed in a row): a node a block cost
  // twice the room, and a big build's blocks stayed with the process once freed. Eight
  // bytes a slot (millions of them, at the height of a big build, and twice as many while
  // the table grows): the hash's low half, which places the slot and sorts out most
  // others, and the node's number; the parent and the text settle.
  struct TFlat {
    uint32_t Hash = 0;
    uint32_t No = 0;  // none: a free slot
    bool Taken() const { return No != 0; }
  };
  static uint32_t Mix(const TExplorerNode* Parent, std::string_view Text) {
    const uint64_t H = std::hash<std::string_view>()(Text);
    const uint64_t M = H ^ (uint64_t(reinterpret_cast<uintptr_t>(Parent)) * 0x9E3779B97F4A7C15ull);
    return uint32_t(M ^ (M >> 29) ^ (M >> 43));  // the table is placed by this low half
  }
  std::unordered_map<std::string, TExplorerNode*> FRoots;
  // The blocks the nodes are numbered in.
  const TNodeBlocks& FNodes;
  TOpenTable<TFlat> FTable;
  std::unordered_map<const TExplorerNode*, std::vector<TSlot>> FUnkeyed;
};

// The first node of each exact text put in, in one open table of the texts' hashes and
// the nodes, whose own texts settle a shared hash (a node-based map of a big document's
// hundreds of thousands of classes took four times the room).
class TFirstByName {
 public:
  TExplorerNode* Find(std::string_view Name) const {
    const TSlot* S = FSlots.Find(TextHash(Name), [&](const TSlot& S) { return S.Node->View() == Name; });
    return S ? S->Node : nullptr;
  }
  // Keeps the node a text had first.
  void Add(TExplorerNode* N) {
    const std::string_view Name = N->View();
    FSlots.FindOrAdd(TSlot{TextHash(Name), N}, [&](const TSlot& S) { return S.Node->View() == Name; });
  }

 private:
  struct TSlot {
    uint64_t Hash = 0;
    TExplorerNode* Node = nullptr;  // none: a free slot
    bool Taken() const { return Node; }
  };
  TOpenTable<TSlot> FSlots;
};

// How many distinct entries the findings name: no more nodes than that come of them (a
// finding's node follows from its entry's category or class and name), a few for a big
// document whose names repeat.
// Span: one past the highest entry index named.
size_t DistinctEntries(const TCodeExplFindings& Entries, size_t& Span) {
  size_t Last = 0;
  for (size_t I = 0; I < Entries.size(); ++I) Last = std::max(Last, Entries.EntryIndex(I));
  Span = Entries.empty() ? 0 : Last + 1;
  std::vector<bool> Seen(Span);
  size_t Count = 0;
  for (size_t I = 0; I < Entries.size(); ++I)
    if (!Seen[Entries.EntryIndex(I)]) {
      Seen[Entries.EntryIndex(I)] = true;
      ++Count;
    }
  return Count;
}

// The copy of a file name an occurrence points at: the run's own (TExplorerFiles), which the
// line nodes made from the occurrences share too.
const TSharedText* KeptFile(const TSharedText& Name) { return &TExplorerFiles::Name(TExplorerFiles::Number(Name)); }

}  // namespace

// How the prints and keys of a build's findings change into those of the next one: the
// first Pre and the last Suf stay (the last moved to the new end), the middle is Prints and
// Keys. An edit changes a few findings of millions: the lists change in place rather than
// being made anew beside the old ones (two copies of them were a big document's peak
// while it was typed into).
struct TPrintsChange {
  size_t Pre = 0;
  size_t Suf = 0;
  std::vector<uint64_t> Prints;
  std::vector<uint64_t> Keys;

  // Into the lists the change was planned from.
  void ApplyTo(std::vector<uint64_t>& List, const std::vector<uint64_t>& Middle) const {
    const size_t NOld = List.size(), NNew = Pre + Middle.size() + Suf;
    if (NNew > NOld) {
      // Room for the next edits too: a list grown by its exact need is copied at each one.
      if (NNew > List.capacity()) List.reserve(NNew + NNew / 64 + 64);
      List.resize(NNew);
      std::copy_backward(List.begin() + ptrdiff_t(NOld - Suf), List.begin() + ptrdiff_t(NOld), List.end());
    } else if (NNew < NOld) {
      std::copy(List.begin() + ptrdiff_t(NOld - Suf), List.end(), List.begin() + ptrdiff_t(NNew - Suf));
      List.resize(NNew);
    }
    std::copy(Middle.begin(), Middle.end(), List.begin() + ptrdiff_t(Pre));
  }
};

struct TCodeExplorerModel::TState {
  // The texts of the nodes a whole build made, over eleven characters each, side by side
  // (a block of its own a text cost a big document's million names twice their size); they
  // go after the nodes that borrow them. A patch's nodes hold their own.
  TTextStore Texts;
  // The nodes (the model's lists only name them).
  TNodeBlocks Nodes;
  // Which build the nodes come from (a patch planned from its findings applies to them
  // only); a patch applied in place keeps it.
  uint64_t Id = 0;
  // Per finding of the build, in order: a hash of all its fields, and its key (the
  // parent it goes to and its name with the case folded, the lowest bit set on a class).
  // HasPrints: they are here (not kept beyond a size, or moved out by SplitPrints).
  std::vector<uint64_t> Prints;
  std::vector<uint64_t> Keys;
  bool HasPrints = false;
  // Let go while the worker waits (LetPrintsGo): made again from the same findings before
  // its next scan changes them; how many there were.
  bool PrintsGone = false;
  size_t PrintsCount = 0;
  // Of a model that holds only the prints: the entry nodes of the tree they were split from.
  size_t NodesShown = 0;
  // A patch applied to the nodes by the window, its change still to be made in Prints and
  // Keys (on the worker, before they are next read).
  std::optional<TPrintsChange> Unapplied;
  void ApplyPrintsChange() {
    if (!Unapplied) return;
    Unapplied->ApplyTo(Prints, Unapplied->Prints);
    Unapplied->ApplyTo(Keys, Unapplied->Keys);
    Unapplied.reset();
  }
  // The entry node of each key, in the order of the keys (twelve bytes a node: a big
  // document has a million and a half; a node-based map took four times that).
  std::vector<TKeyPlace> NodeOf;
  TExplorerNode* NodeFor(uint64_t Key) const {
    auto It =
        std::lower_bound(NodeOf.begin(), NodeOf.end(), Key, [](const TKeyPlace& E, uint64_t K) { return E.Key < K; });
    return It != NodeOf.end() && It->Key == Key ? Nodes.At(It->Node) : nullptr;
  }
  // The root the findings of a category go to; the first class node of each exact name
  // (the one its members go to).
  std::unordered_map<std::string, TExplorerNode*> RootOf;
  TFirstByName ClassOf;
  // Every node but the line nodes, by a hash of its word (TextHash32), in the order of the hashes (8
  // bytes a node, where a hashed table of millions costs six times that).
  std::vector<TTextPlace> ByText;
  // A build's lookups by text: every node of Roots (but line nodes) into ByText, the takers
  // into TakerHashes.
  void IndexTexts(const TExplorerNodes& Roots) {
    size_t Count = 0;
    ForEachEntryNode(Roots, [&](const TExplorerNode&) { ++Count; });
    ByText.reserve(Count + Count / 64 + 64);
    ForEachEntryNode(Roots, [&](const TExplorerNode& N) { ByText.push_back({TextHash32(N.View()), Nodes.NoOf(&N)}); });
    std::sort(ByText.begin(), ByText.end());
    IndexByText();
    TakerHashes.reserve(Takers.size());
    for (TExplorerNode* T : Takers) TakerHashes.emplace_back(TextHash32(T->View()), T);
    std::sort(TakerHashes.begin(), TakerHashes.end());
  }
  // Where the hashes of each value of their top bits start in ByText, and the shift that
  // gives those bits (none for a small tree): a takeover looks up each class's text, and a
  // binary search of millions read twenty places of it for each.
  std::vector<uint32_t> ByTextStart;
  int ByTextShift = 32;
  // The first of the hash in ByText (or where it would stand).
  std::vector<TTextPlace>::const_iterator ByTextFrom(uint32_t Hash) const {
    auto Lo = ByText.begin(), Hi = ByText.end();
    if (!ByTextStart.empty()) {
      const size_t B = size_t(Hash >> ByTextShift);
      Hi = Lo + ByTextStart[B + 1];
      Lo += ByTextStart[B];
    }
    return std::lower_bound(Lo, Hi, Hash, [](const TTextPlace& E, uint32_t H) { return E.Hash < H; });
  }
  void IndexByText() {
    const size_t N = ByText.size();
    ByTextStart.clear();
    if (N < 256) return;
    int Bits = 1;
    while (Bits < 26 && (size_t(8) << Bits) < N) ++Bits;  // eight hashes a bucket or so
    ByTextShift = 32 - Bits;
    ByTextStart.resize((size_t(1) << Bits) + 1);
    size_t J = 0;
    for (size_t B = 0; B < ByTextStart.size(); ++B) {
      while (J < N && (ByText[J].Hash >> ByTextShift) < B) ++J;
      ByTextStart[B] = uint32_t(J);
    }
  }
  // The same after a patch takes the hashes of Gone out of ByText and puts those of New in
  // (before it does): each start moves by the hashes gone and come before it, a pass over
  // the starts rather than over ByText.
  void ReindexByText(const std::vector<TTextPlace>& Gone, const std::vector<TTextPlace>& New) {
    std::vector<std::pair<size_t, int>> Moves;
    for (const auto& G : Gone) Moves.emplace_back(size_t(G.Hash >> ByTextShift), -1);
    for (const auto& N : New) Moves.emplace_back(size_t(N.Hash >> ByTextShift), +1);
    std::sort(Moves.begin(), Moves.end());
    int64_t Shift = 0;
    size_t M = 0;
    for (size_t B = 0; B < ByTextStart.size(); ++B) {
      ByTextStart[B] = uint32_t(int64_t(ByTextStart[B]) + Shift);
      for (; M < Moves.size() && Moves[M].first == B; ++M) Shift += Moves[M].second;
    }
  }
  // The nodes that take their open state from the shown tree (TakesState set): the roots
  // and the classes with members; and the same by the hashes of their texts, in order.
  std::vector<TExplorerNode*> Takers;
  std::vector<std::pair<uint32_t, TExplorerNode*>> TakerHashes;
  // The nodes opened in the tree since (a build closes those that take no state).
  std::unordered_set<TExplorerNode*> Opened;
  // The texts of the nodes that take no state from a build (entries, members) the user has
  // open: every node of such a text shows open after a rebuild, also one made by a later
  // build (the entries of a category built after its root).
  std::unordered_set<std::string> OpenTexts;
  // Opens every node of the texts of OpenTexts that takes no state from a build (noting it
  // in Opened); Forget: a text no node has any more is forgotten.
  void OpenByTexts(bool Forget) {
    for (auto T = OpenTexts.begin(); T != OpenTexts.end();) {
      const uint32_t Hash = TextHash32(*T);
      bool Met = false;
      for (auto It = ByTextFrom(Hash); It != ByText.end() && It->Hash == Hash; ++It) {
        TExplorerNode* N = Nodes.At(It->Node);
        if (N->View() != *T || !N->Parent || N->TakesState) continue;
        Met = true;
        N->Expanded = true;
        Opened.insert(N);
      }
      T = Met || !Forget ? std::next(T) : OpenTexts.erase(T);
    }
  }
  // False when the findings hold what the keys cannot tell (a name the collation weighs
  // itself, a member of a class with no node, a stopped build): the next build is whole.
  bool Patchable = true;
  // The roots only were built (EntriesLater).
  bool RootsOnly = false;
  // The nodes a patch in place took out: the tree that showed them may read them until
  // the window has patched or emptied it, so they are freed by the next patch.
  std::vector<TExplorerNode*> Dropped;
  // The line nodes of entries an edit moved, taken out the same way.
  std::vector<TExplorerNodes> DroppedLines;
  // A patch whose moves of the nodes' places were begun ahead of its takeover (its serial;
  // none 0), and the number of the node they go on from: no other patch applies until it.
  uint64_t MovesFor = 0;
  uint32_t MovedTo = 0;
  void FreeDropped() {
    for (TExplorerNode* N : Dropped) {
      Opened.erase(N);
      Nodes.Drop(N);
    }
    Dropped.clear();
    for (TExplorerNodes& Lines : DroppedLines)
      for (const TExplorerNodeRef& L : Lines) Opened.erase(L.get());
    DroppedLines.clear();
  }
};

// A patch of a model's nodes by what changed in its findings: the new findings' prints and
// keys, and the keys whose nodes are made anew, each with all its findings (their places
// in Entries, which stay unchanged until it is applied).
struct TCodeExplorerModel::TPlan {
  TPrintsChange Change;
  std::vector<std::pair<uint64_t, std::vector<size_t>>> Findings;
  // A view of them (as cheap to copy as a pointer; what it reads stays as it is until the
  // plan is applied).
  std::optional<TCodeExplFindings> Entries;
  // The findings after the edit's changed stretch that only moved (matched by where they
  // stood before it): the nodes' places move by it.
  TCodeExplShift Shift;
  // The occurrences of each entry node made anew (by Findings' places), made by the
  // worker: a name found hundreds of thousands of times took the window that long to list.
  struct TMade {
    uint8_t OwnLine = 0;
    TExplorerLines Lines;
  };
  std::vector<TMade> Made;
  uint64_t Base = 0;    // the build whose nodes it changes
  uint64_t Serial = 0;  // this plan among all (never 0)
  bool Refused = false;
};

namespace {

// A hash of all a finding's fields. The category and the file name repeat from one finding
// to the next (and a file name is long): their hashes are kept while they do.
class TPrints {
 public:
  uint64_t Of(const TCodeExplRec& E) {
    uint64_t H = 1469598103934665603ull;
    const auto Mix = [&](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
    Mix(FCategory.Of(E.Category));
    Mix(std::hash<std::string_view>()(E.Name.view()));
    Mix(std::hash<std::string_view>()(E.Additional.view()));
    Mix(E.ClassName.empty() ? 0 : std::hash<std::string>()(E.ClassName));
    Mix(FFile.Of(E.FileName));
    Mix(uint64_t(uint32_t(E.Line)) << 32 | uint32_t(E.Column));
    return H;
  }

 private:
  struct TLast {
    std::string Text;
    uint64_t Hash = std::hash<std::string>()(std::string());
    uint64_t Of(const std::string& S) {
      if (S != Text) {
        Text = S;
        Hash = std::hash<std::string>()(S);
      }
      return Hash;
    }
  };
  TLast FCategory, FFile;
};

// What picks a finding's node in a build: its parent (the category's root, or the class a
// member belongs to by its exact name) and its name with the case folded. False when the
// name has no folded key.
// Fold: the name's collation key, made already.
uint64_t KeyOfFolded(const TCodeExplRec& E, const std::string& Fold) {
  const bool Member = !E.ClassName.empty();
  const std::hash<std::string> S;
  const uint64_t Parent = S(Member ? E.ClassName.str() : E.Category.str()) * 0x9E3779B97F4A7C15ull + (Member ? 1 : 0);
  return ((Parent ^ (S(Fold) * 0xC2B2AE3D27D4EB4Full)) & ~uint64_t(1)) |
         (!Member && E.Category == CatClasses() ? 1 : 0);
}

// Writes Digits (a decimal number) plus Bytes at To, backwards from its end; gives where the
// number begins. A move of a big document's nodes makes a million of them.
char* MovedNumber(std::string_view Digits, int64_t Bytes, char* End) {
  int64_t V = 0;
  for (char C : Digits) V = V * 10 + (C - '0');
  uint64_t N = uint64_t(std::max<int64_t>(V + Bytes, 0));
  char* To = End;
  do {
    *--To = char('0' + N % 10);
    N /= 10;
  } while (N != 0);
  return To;
}

// An additional text that holds a place (Moves), Bytes further on: an offset, or the bounds
// "start|end". Made in place, without a string of its own (an edit near the top of a big
// document moves a million of them), in the text's own storage when it is as long.
void MoveAdditional(TCompactText& Text, uint8_t Moves, int64_t Bytes) {
  const std::string_view Was = Text.view();
  const bool Digits = !Was.empty() && Was.size() <= 40 && std::all_of(Was.begin(), Was.end(), [&](char C) {
    return (C >= '0' && C <= '9') || (Moves == 2 && C == '|');
  });
  if (!Digits) return;
  char Out[48];
  char* const End = Out + sizeof(Out);
  char* From;
  if (Moves == 1) {
    From = MovedNumber(Was, Bytes, End);
  } else {
    const size_t Bar = Was.find('|');
    if (Bar == std::string_view::npos) return;
    From = MovedNumber(Was.substr(Bar + 1), Bytes, End);
    *--From = '|';
    From = MovedNumber(Was.substr(0, Bar), Bytes, From);
  }
  const std::string_view Moved(From, size_t(End - From));
  if (!Text.Overwrite(Moved)) Text = Moved;
}

// Moves the place of a node in the document (DocumentNo) that stands in the stretch an edit
// only moved, as its findings moved: its line, its occurrences' lines (ordered anew: their
// line nodes' texts order them) and the offsets its additional text holds. An entry so
// moved lets its line nodes go into Dropped (the tree that shows them may read them until
// the window patched it); they are made anew when it opens, as after a whole build, which
// leaves every entry closed.
void MoveNode(TExplorerNode& N, const TCodeExplShift& Shift, uint32_t DocumentNo,
              std::vector<TExplorerNodes>& Dropped) {
  // The first line of the stretch as it was.
  const int32_t From = Shift.FromLine - Shift.Lines;
  // Lines moved: the texts of its line nodes change.
  bool Moved = false;
  if (N.HasPlace && N.FileNo == DocumentNo && N.Line >= From) {
    N.Line += Shift.Lines;
    if (N.Moves) MoveAdditional(N.Additional, N.Moves, Shift.Bytes);
    Moved = Shift.Lines != 0;
  }
  // A category and a class have neither occurrences nor line nodes: their children (a
  // class's members) are not read for them.
  if (!N.HasPlace || N.Kind == 27 || Shift.Lines == 0) return;
  // (Those of a name found many times are moved when next read: they may not be.)
  if (!N.Lines().empty()) {
    TExplorerLines& Lines = N.EditLines();
    Lines.Pack();
    Lines.Move(From, Shift.Lines);
    Moved = true;
  }
  if (Moved && !N.Children.empty() && N.Children.front()->Kind == 30) {
    TExplorerLines Occurrences = std::move(N.EditLines());
    Dropped.emplace_back();
    Dropped.back().swap(N.Children);
    if (!Occurrences.empty()) N.EditLines() = std::move(Occurrences);
  }
}

bool KeyOf(const TCodeExplRec& E, std::string& Fold, uint64_t& Key) {
  if (!AnsiSameTextKey(E.Name, Fold)) return false;
  Key = KeyOfFolded(E, Fold);
  return true;
}

// The occurrence of a finding (at Line and Column of File) under its entry node.
void AddLine(TExplorerNode* N, int32_t Line, int32_t Column, const TSharedText& File, const std::string& DocumentKey) {
  const bool Own = Line == N->Line && Column == N->Column && N->File() == File.str();
  if (!N->OwnLine && N->Lines().empty() && Own) {
    N->OwnLine = File != DocumentKey ? 2 : 1;
    return;
  }
  if (N->OwnLine) {
    // A second occurrence: both go into the records.
    TExplorerLine First;
    First.Line = N->Line;
    First.Column = uint32_t(std::max(N->Column, 0));
    First.Foreign = N->OwnLine == 2;
    N->EditLines().push_back(First, &N->FileText());
    N->OwnLine = 0;
  }
  TExplorerLine L;
  L.Line = Line;
  L.Column = uint32_t(std::max(Column, 0));
  L.Foreign = File != DocumentKey;
  N->EditLines().push_back(L, KeptFile(File));
}
void AddLine(TExplorerNode* N, const TCodeExplRec& E, const std::string& DocumentKey) {
  AddLine(N, E.Line, E.Column, E.FileName, DocumentKey);
}

// The occurrences of a build's nodes where names repeat, gathered packed as they come (the
// distance in lines from the one before and the column, a few bytes): millions of them took
// eight bytes each, and half as much again spare, until each entry was ordered and packed
// at the end of the build, its height. Each node's are then unpacked, ordered and packed
// one node at a time. Only the document's own occurrences are gathered so; another file's
// go to the node's records as they come (the order is made by their texts, and no text of
// another file's occurrence is one of the document's).
class TGatheredLines {
 public:
  void Add(TExplorerNode* N, uint32_t No, int32_t Line, int32_t Column, const TSharedText& File,
           const std::string& DocumentKey) {
    if (File != DocumentKey || N->OwnLine == 2) {
      AddLine(N, Line, Column, File, DocumentKey);
      return;
    }
    if (No >= FOf.size()) FOf.resize(std::max<size_t>(No + 1, FOf.size() + FOf.size() / 2));
    TOf& Of = FOf[No];
    const bool Own = Line == N->Line && Column == N->Column && N->File() == File.str();
    if (!N->OwnLine && Of.Count == 0 && N->Lines().empty() && Own) {
      N->OwnLine = 1;
      return;
    }
    if (!FDocument) FDocument = KeptFile(File);
    if (N->OwnLine) {
      // A second occurrence: both are gathered.
      Put(Of, N->Line, N->Column);
      N->OwnLine = 0;
    }
    Put(Of, Line, Column);
  }
  // Each node's gathered occurrences into its records, ordered and packed.
  void Settle(TNodeBlocks& Nodes) {
    std::vector<TExplorerLine> Lines;
    for (size_t No = 0; No < FOf.size(); ++No) {
      TOf& Of = FOf[No];
      if (Of.Count == 0) continue;
      TExplorerLines& To = Nodes.At(uint32_t(No))->EditLines();
      const uint8_t* At = Of.Bytes.data();
      int64_t Last = 0;
      for (uint32_t I = 0; I < Of.Count; ++I) {
        TExplorerLine L;
        L.Line = int32_t(Last + UnZigZag(GetVarint(At)));
        L.Column = uint32_t(GetVarint(At));
        Last = L.Line;
        To.push_back(L, FDocument);
      }
      std::vector<uint8_t>().swap(Of.Bytes);
      SortLines(To);
    }
    std::vector<TOf>().swap(FOf);
  }

 private:
  struct TOf {
    std::vector<uint8_t> Bytes;
    int32_t Last = 0;
    uint32_t Count = 0;
  };
  static void Put(TOf& Of, int32_t Line, int32_t Column) {
    PutVarint(Of.Bytes, ZigZag(int64_t(Line) - Of.Last));
    PutVarint(Of.Bytes, uint64_t(std::max(Column, 0)));
    Of.Last = Line;
    ++Of.Count;
  }
  std::vector<TOf> FOf;
  const TSharedText* FDocument = nullptr;
};

bool TextLess(const TExplorerNodeRef& A, const TExplorerNodeRef& B) { return CompareText(A->View(), B->View()) < 0; }

// Where N stands in its sorted siblings.
TExplorerNodeRef* PlaceOf(TExplorerNodes& List, const TExplorerNode* N) {
  auto It = std::lower_bound(List.begin(), List.end(), N->View(),
                             [](const auto& A, std::string_view T) { return CompareText(A->View(), T) < 0; });
  for (auto J = It; J != List.end() && CompareText((*J)->View(), N->View()) == 0; ++J)
    if (J->get() == N) return J;
  return std::find_if(List.begin(), List.end(), [&](const auto& P) { return P.get() == N; });
}

}  // namespace

namespace {

uint64_t NextBuildId() {
  static std::atomic<uint64_t> Last{0};
  return ++Last;
}

// Takes the items of Gone out of List (sorted) and puts those of New in. Each goes by a
// binary search, and only what stands after the first of them moves, in place: the lists
// have an item a node (a million and a half in a big document), so a pass that checked
// every item, or a merge through a buffer of their size, cost the window a tenth of a
// second a patch.
// Room for a list's patches to come (a list grown on the window thread copied it whole,
// into memory the system had yet to give). Room never used costs no memory: a list with
// enough stays as it is.
template <typename T>
void KeepRoom(std::vector<T>& List) {
  const size_t Room = List.size() + List.size() / 64 + 64;
  if (List.capacity() >= Room) return;
  std::vector<T> Kept;
  Kept.reserve(Room);
  Kept.assign(List.begin(), List.end());
  List.swap(Kept);
}

template <typename T>
void Relist(std::vector<T>& List, std::vector<T>& Gone, std::vector<T>& New) {
  std::sort(Gone.begin(), Gone.end());
  std::vector<size_t> At;
  for (const T& G : Gone)
    if (auto It = std::lower_bound(List.begin(), List.end(), G); It != List.end() && *It == G)
      At.push_back(size_t(It - List.begin()));
  if (!At.empty()) {
    size_t To = At[0];
    for (size_t K = 0; K < At.size(); ++K) {
      const size_t End = K + 1 < At.size() ? At[K + 1] : List.size();
      for (size_t From = At[K] + 1; From < End; ++From) List[To++] = std::move(List[From]);
    }
    List.resize(To);
  }
  std::sort(New.begin(), New.end());
  size_t I = List.size(), J = New.size();
  if (I + J > List.capacity()) {
    List.resize(I + J);
    KeepRoom(List);
  } else {
    List.resize(I + J);
  }
  for (size_t K = I + J; J > 0;) {
    if (I > 0 && New[J - 1] < List[I - 1])
      List[--K] = std::move(List[--I]);
    else
      List[--K] = std::move(New[--J]);
  }
}

}  // namespace

TCodeExplorerModel::TCodeExplorerModel() = default;
TCodeExplorerModel::~TCodeExplorerModel() = default;
TCodeExplorerModel::TCodeExplorerModel(TCodeExplorerModel&&) noexcept = default;
TCodeExplorerModel& TCodeExplorerModel::operator=(TCodeExplorerModel&&) noexcept = default;

void TCodeExplorerModel::Build(const TCodeExplFindings& Entries, const std::string& DocumentKey,
                               const std::atomic<bool>* Stopping) {
  const bool Reuse = BuiltFor(DocumentKey);
  FTaken = false;
  FPlan.reset();
  if (Reuse && Patch(Entries, Stopping)) {
    FLastWhole = false;
    return;
  }
  FLastWhole = true;
  FLastChanges = 0;
  if (EntriesLater && RootsBuild(Entries, DocumentKey, Stopping)) return;
  WholeBuild(Entries, DocumentKey, Stopping);
}

namespace {

// The classes a build of the roots alone has met: by a hash of each one's collation key, the
// first class of that key (its finding's number, one up: 0 is a free slot), whose exact name
// a member's class must have for the member to have its node. Eight bytes a slot in an open
// table placed by the low half of the hash (a slot of that half is told from another key's
// by the whole hash, made again from its name): a big document has hundreds of thousands of
// classes, and node-based sets took a block for each.
struct TRootsClass {
  uint32_t Hash = 0;
  uint32_t Finding = 0;
  bool Taken() const { return Finding != 0; }
};
static_assert(sizeof(TRootsClass) == 8);

// What a roots-only build works in, kept by the thread for its next build: a big document's
// is a few megabytes, and taken fresh each time every page of it faulted in anew (and went
// back to the system with a flush of every core's page tables), several times the build.
struct TRootsScratch {
  TOpenTable<TRootsClass> Classes;
  std::vector<uint32_t> Order;
  std::vector<bool> Met;
  std::vector<uint8_t> ScopeIs;
};

}  // namespace

bool TCodeExplorerModel::RootsBuild(const TCodeExplFindings& Entries, const std::string& DocumentKey,
                                    const std::atomic<bool>* Stopping) {
  // The scanner's findings only: their entries give category and class without a record.
  // (Their numbers fit in four bytes.)
  if (Entries.empty() || !Entries.EntryOf(0) || Entries.size() >= UINT32_MAX) return false;
  auto State = std::make_unique<TState>();
  TState& S = *State;
  TExplorerNodes Roots;
  // The roots a whole build makes: one per category of the findings that are not members;
  // a member goes under the first class node of its class's exact name. Such a node is
  // made by the first class of a name the collation holds equal, so a member of a class
  // named otherwise (or of none) gets a root of its own there: that takes a whole build.
  std::vector<std::pair<TExplCategory, TExplorerNode*>> RootOf;  // a handful
  // The classes by a hash of their collation keys (two keys of one hash only keep a class
  // of the second out: its members then take a whole build, never a wrong one). The
  // scanner lists the members class by class in the order it found the classes: a member's
  // class is mostly the one after the last member's among them in the order met (Order,
  // their findings), read in a row where the table is read at random.
  thread_local TRootsScratch Scratch;
  TOpenTable<TRootsClass>& Classes = Scratch.Classes;
  Classes.Empty();
  std::vector<uint32_t>& Order = Scratch.Order;
  Order.clear();
  size_t Cursor = 0;
  const auto NameOf = [&](uint32_t Finding) { return Entries.EntryOf(Finding - 1)->Name.view(); };
  const auto Follows = [&](std::string_view Name) {
    for (size_t K = Cursor; K < Order.size() && K < Cursor + 4; ++K)
      if (NameOf(Order[K]) == Name) {
        Cursor = K + 1;
        return true;
      }
    return false;
  };
  std::string Fold, OtherFold;
  // The classes met and not yet put in the table (each one's whole hash and finding, one
  // up): their slots are asked for ahead, a few at a time, and put in in the order met
  // before the next member's class is looked up.
  std::array<std::pair<uint64_t, uint32_t>, 16> Pending;
  size_t PendingCount = 0;
  const auto PutPending = [&] {
    for (size_t P = 0; P < PendingCount; ++P) {
      const uint64_t Key = Pending[P].first;
      const uint32_t Finding = Pending[P].second;
      const auto SameKey = [&](const TRootsClass& C) {
        return AnsiSameTextKey(std::string(NameOf(C.Finding)), OtherFold) && TextHash(OtherFold) == Key;
      };
      if (Classes.FindOrAdd({uint32_t(Key), Finding}, SameKey).second) Order.push_back(Finding);
    }
    PendingCount = 0;
  };
  // A finding of an entry met before adds nothing: its root and class are made (the
  // classes only grow, so a member whose class was there stays one).
  std::vector<bool>& Met = Scratch.Met;
  Met.clear();
  // (About one finding in ten is a class where classes abound: room made once, not grown
  // through every size before it.)
  Classes.reserve(Entries.size() / 9);
  // What each scope (the entries' pair of class and file) was found to be: its class name
  // is read once, not once an entry (a pointer chased for each of millions).
  enum : uint8_t { kScopeUnread, kScopeNoClass, kScopeClassMet };
  std::vector<uint8_t>& ScopeIs = Scratch.ScopeIs;
  ScopeIs.clear();
  const TExplCategory ClassCategory(CatClasses());
  for (size_t I = 0; I < Entries.size(); ++I) {
    if ((I & 4095) == 0 && Stopping && *Stopping) return false;
    const size_t No = Entries.EntryIndex(I);
    if (No >= Met.size()) Met.resize(std::max(No + 1, Met.size() * 2));
    if (Met[No]) continue;
    Met[No] = true;
    const TCodeExplEntry& E = *Entries.EntryOf(I);
    if (E.Scope >= ScopeIs.size()) ScopeIs.resize(std::max<size_t>(E.Scope + 1, ScopeIs.size() * 2), kScopeUnread);
    uint8_t& Scope = ScopeIs[E.Scope];
    if (Scope == kScopeClassMet) continue;
    if (Scope == kScopeUnread) {
      const TSharedText& ClassName = Entries.ScopeOf(I).ClassName();
      if (!ClassName.empty()) {
        // (A class's members share its scope: its name is looked up once.)
        const std::string_view Name = ClassName.str();
        PutPending();
        if (!Follows(Name) &&
            !(AnsiSameTextKey(ClassName.str(), Fold) &&
              Classes.Find(TextHash(Fold), [&](const TRootsClass& C) { return NameOf(C.Finding) == Name; })))
          return false;
        Scope = kScopeClassMet;
        continue;
      }
      Scope = kScopeNoClass;
    }
    auto It = std::find_if(RootOf.begin(), RootOf.end(), [&](const auto& R) { return R.first == E.Category; });
    if (It == RootOf.end()) {
      TExplorerNode* Root = S.Nodes.Make(Roots, nullptr);
      Root->Caption = E.Category.str();
      Root->TakesState = true;
      Root->EntriesWait = true;
      S.Takers.push_back(Root);
      RootOf.emplace_back(E.Category, Root);
    }
    if (E.Category == ClassCategory) {
      if (!AnsiSameTextKey(E.Name, Fold)) return false;
      const uint64_t Key = TextHash(Fold);
      Classes.Prefetch(Key);
      Pending[PendingCount++] = {Key, uint32_t(I + 1)};
      if (PendingCount == Pending.size()) PutPending();
    }
  }
  // (The classes still pending are read by nothing after the last finding.)
  FRoots.swap(Roots);
  FPlan.reset();
  FPrintsOnly = false;
  FState = std::move(State);
  S.Id = NextBuildId();
  S.Patchable = false;
  S.RootsOnly = true;
  S.PrintsCount = Entries.size();
  FDocumentKey = DocumentKey;
  SortLevel(FRoots);
  S.IndexTexts(FRoots);
  return true;
}

bool TCodeExplorerModel::WaitsForEntries() const { return FState && FState->RootsOnly; }

void TCodeExplorerModel::WholeBuild(const TCodeExplFindings& Entries, const std::string& DocumentKey,
                                    const std::atomic<bool>* Stopping) {
  FRoots.clear();
  FPlan.reset();
  FPrintsOnly = false;
  FState = std::make_unique<TState>();
  TState& S = *FState;
  S.Id = NextBuildId();
  FDocumentKey = DocumentKey;
  // The findings' longer texts are the scanner's: the nodes borrow them, its blocks kept
  // alive with the nodes (a big document's million names are not copied a second time).
  if (Entries.Texts()) S.Texts.Share(*Entries.Texts());
  // Gone before the lookups the model keeps are made: a big build holds one or the other.
  std::optional<TBuildIndex> Built(std::in_place, S.Nodes);
  TBuildIndex& Index = *Built;
  size_t Span = 0;
  const size_t Distinct = DistinctEntries(Entries, Span);
  Index.reserve(Distinct);
  const bool Keep = Entries.size() <= kCodeExplorerPrintsLimit;
  // (Made later, the prints are not in the build's height; the keys of the nodes are.)
  const bool KeepPrints = Keep && !PrintsLater;
  if (!Keep) S.Patchable = false;
  S.HasPrints = Keep;
  S.PrintsGone = Keep && PrintsLater;
  S.PrintsCount = Entries.size();
  if (KeepPrints) {
    S.Prints.reserve(Entries.size() + Entries.size() / 64 + 64);
    S.Keys.reserve(Entries.size() + Entries.size() / 64 + 64);
  }
  if (Keep) {
    // A node at most a finding: never grown (a copy of millions), and what is not used
    // is never touched.
    S.NodeOf.reserve(Entries.size() + Entries.size() / 64 + 64);
  }
  std::string Fold;
  TPrints Prints;
  // The node of each distinct entry, once a finding of it found or made one (number + 1):
  // a finding's node follows from its entry (its category or class, and its name), so a
  // name found again is not looked up again, nor read whole when nothing is kept of it. A
  // big document repeats a few thousand names millions of times (where its names are
  // mostly found once, the list would only add to the build's height). A member met while
  // no class of its class's name had a node is not noted: such a node may come later and
  // take the entry's next findings.
  const bool ByEntry = !Entries.empty() && Entries.EntryOf(0) != nullptr && Entries.size() >= 2 * Distinct;
  std::vector<uint32_t> NodeOfEntry(ByEntry ? Span : 0);
  // (Where names repeat, their occurrences are many: gathered packed.)
  TGatheredLines Gathered;
  const auto Occurs = [&](TExplorerNode* N, int32_t Line, int32_t Column, const TSharedText& File) {
    if (ByEntry)
      Gathered.Add(N, S.Nodes.NoOf(N), Line, Column, File, DocumentKey);
    else
      AddLine(N, Line, Column, File, DocumentKey);
  };
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Stopping && *Stopping) {
      S.Patchable = false;
      break;
    }
    uint32_t* const Noted = ByEntry ? &NodeOfEntry[Entries.EntryIndex(I)] : nullptr;
    if (Noted && *Noted) {
      TExplorerNode* const N = S.Nodes.At(*Noted - 1);
      const bool Class = Entries.EntryOf(I)->Category == CatClasses();
      if (KeepPrints) {
        const TCodeExplRec E = Entries[I];
        S.Prints.push_back(Prints.Of(E));
        S.Keys.push_back(AnsiSameTextKey(E.Name, Fold) ? KeyOfFolded(E, Fold) : 0);
        if (!Class) Occurs(N, E.Line, E.Column, E.FileName);
      } else if (!Class) {
        int32_t Line = 0, Column = 0;
        Entries.PlaceOf(I, Line, Column);
        Occurs(N, Line, Column, Entries.ScopeOf(I).FileName());
      }
      continue;
    }
    const TCodeExplRec E = Entries[I];
    uint64_t Key = 0;
    // The name's collation key, made once for its key and the index's lookup and entry.
    const bool Folded = AnsiSameTextKey(E.Name, Fold);
    if (Keep) {
      if (Folded)
        Key = KeyOfFolded(E, Fold);
      else
        S.Patchable = false;
      if (KeepPrints) {
        S.Prints.push_back(Prints.Of(E));
        S.Keys.push_back(Key);
      }
    }
    // The parent: the class's node for a member (the first class of that exact name), the
    // category's root otherwise; a member of a class with no node gets a root of its own.
    TExplorerNode* P = nullptr;
    TExplorerNode* Classes = Index.Root(CatClasses());
    if (!E.ClassName.empty()) {
      // The model's own table of the first class of each name serves (a second table of
      // every node by its exact text cost a big build a hundred megabytes).
      if (Classes) P = S.ClassOf.Find(E.ClassName.str());
    } else {
      P = Index.Root(E.Category);
    }
    // An entry whose name its parent already holds (case ignored) gains a line node only.
    TExplorerNode* N = P ? Index.ChildBySameText(P, E.Name, Folded ? &Fold : nullptr) : nullptr;
    const bool Found = N != nullptr;
    const bool Lasting = P || E.ClassName.empty();
    if (!P) {
      P = S.Nodes.Make(FRoots, nullptr);
      P->Caption = E.Category.str();
      Index.AddRoot(P);
      S.RootOf.emplace(E.Category, P);
      if (!E.ClassName.empty()) S.Patchable = false;
    }
    if (!Found) {
      N = S.Nodes.Make(P->Children, P);
      N->Set(S.Texts, E.Name.view(), E.Line, E.Column, E.Additional.view(), E.FileName);
      N->Kind = CodeExplorerEntryKind(E);
      N->Moves = E.Moves;
      Index.AddChild(P, N, Folded ? &Fold : nullptr);
      if (P == Index.Root(CatClasses())) S.ClassOf.Add(N);
      if (!P->TakesState) S.Takers.push_back(P);
      P->TakesState = true;
    }
    // A name found again names the node of its first finding, by the same key.
    if (Keep && !Found) S.NodeOf.push_back({Key, S.Nodes.NoOf(N)});
    if (E.Category != CatClasses()) Occurs(N, E.Line, E.Column, E.FileName);
    if (Noted && Lasting) *Noted = S.Nodes.NoOf(N) + 1;
  }
  Built.reset();
  Gathered.Settle(S.Nodes);
  if (Keep) {
    std::sort(S.NodeOf.begin(), S.NodeOf.end());
    // Two nodes of one key (a hash shared by chance): a patch could not tell them apart.
    if (std::adjacent_find(S.NodeOf.begin(), S.NodeOf.end(),
                           [](const TKeyPlace& A, const TKeyPlace& B) { return A.Key == B.Key; }) != S.NodeOf.end())
      S.Patchable = false;
    KeepRoom(S.NodeOf);
  }
  SortLevel(FRoots);
  S.IndexTexts(FRoots);
}

std::string TCodeExplorerModel::MemoryNote() const {
  const auto Mb = [](size_t Bytes) { return std::to_string(Bytes >> 20); };
  size_t Nodes = 0, Children = 0, Lines = 0;
  const auto Count = [&](const TExplorerNodes& List, const auto& Self) -> void {
    Children += List.size() * sizeof(TExplorerNodeRef);
    for (const auto& N : List) {
      ++Nodes;
      Lines += N->Lines().Bytes();
      Self(N->Children, Self);
    }
  };
  Count(FRoots, Count);
  std::string Note = "model: nodes=" + std::to_string(Nodes) + " nodes_mb=" + Mb(Nodes * sizeof(TExplorerNode)) +
                     " children_mb=" + Mb(Children) + " lines_mb=" + Mb(Lines);
  if (FState) {
    const TState& S = *FState;
    Note += " texts_mb=" + Mb(S.Texts.Reserved()) +
            " prints_mb=" + Mb((S.Prints.capacity() + S.Keys.capacity()) * sizeof(uint64_t)) +
            " node_of_mb=" + Mb(S.NodeOf.capacity() * sizeof(S.NodeOf[0])) + " by_text_mb=" +
            Mb(S.ByText.capacity() * sizeof(S.ByText[0]) + S.ByTextStart.capacity() * sizeof(uint32_t));
  }
  return Note;
}

namespace {

// The patch of the nodes built from the findings Prints and Keys name, to those of Entries:
// false when the change is big (a whole build costs less) or a new name has no key.
// Change: how the prints and keys change into the new findings'.
bool MakePlan(const std::vector<uint64_t>& OldPrints, const std::vector<uint64_t>& OldKeys,
              const TCodeExplFindings& Entries, TPrintsChange& Change,
              std::vector<std::pair<uint64_t, std::vector<size_t>>>& Findings) {
  const size_t NOld = OldPrints.size(), NNew = Entries.size();
  TPrints Printer;
  // The findings that stay: the same ones at the start and at the end, then those of the
  // rest met in both (an edit leaves the findings before it and moves or redoes a few).
  // Those after the edit's changed stretch, which text inserted or removed before them
  // moved (all of them, for a line typed near the top), are met by their prints as they
  // stood before it; they stay in the rest, whose prints are written anew.
  size_t Pre = 0, Suf = 0;
  const size_t Common = std::min(NOld, NNew);
  using TMoved = TCodeExplFindings::TMoved;
  const auto Stays = [&](size_t J) { return Entries.MovedOf(J) == TMoved::No; };
  while (Pre < Common && Stays(Pre) && Printer.Of(Entries[Pre]) == OldPrints[Pre]) ++Pre;
  while (Suf < Common - Pre && Stays(NNew - 1 - Suf) &&
         Printer.Of(Entries[NNew - 1 - Suf]) == OldPrints[NOld - 1 - Suf])
    ++Suf;
  Change.Pre = Pre;
  Change.Suf = Suf;
  // The rest are matched by their prints, giving up once the findings gone and come pass
  // the limit: a big change is built whole, which costs less than this way. (A hashed
  // table of millions took longer than the whole build that follows.)
  const size_t Limit = std::max<size_t>(256, NNew / 8);
  const size_t OldRest = NOld - Pre - Suf, NewRest = NNew - Pre - Suf;
  if ((OldRest > NewRest ? OldRest - NewRest : NewRest - OldRest) > Limit) return false;
  std::vector<uint64_t>& Prints = Change.Prints;
  std::vector<uint64_t>& Keys = Change.Keys;
  Prints.resize(NewRest);
  Keys.assign(NewRest, 0);
  // Each of the rest's print, and the print it is met by: a moved one by its print as it
  // stood before the edit (one reading of it serves both); one that stands where moved
  // ones stood by none (its key's node is made anew).
  std::vector<uint64_t> Met(NewRest);
  for (size_t J = 0; J < NewRest; ++J) {
    TCodeExplRec R = Entries[Pre + J];
    Prints[J] = Printer.Of(R);
    switch (Entries.MovedOf(Pre + J)) {
      case TMoved::Yes:
        Entries.MoveBack(Pre + J, R);
        Met[J] = Printer.Of(R);
        break;
      case TMoved::Over: Met[J] = ~Prints[J]; break;
      case TMoved::No: Met[J] = Prints[J]; break;
    }
  }
  const uint64_t* OldRestPrints = OldPrints.data() + Pre;
  const uint64_t* OldRestKeys = OldKeys.data() + Pre;
  // First in their order: an edit leaves each pass's findings and each class's members in
  // the order they stood, a few gone or come where it changed the text, and a moving edit
  // moves the rest of each pass (millions, of which sorting cost the most of such an edit).
  // A run that differs is passed by meeting the next print further on either side; those
  // passed are left to the sorted match below, and so is all that follows once they pass
  // the limit.
  std::vector<size_t> LeftOld, LeftNew;
  constexpr size_t kReach = 64;
  size_t I = 0, J = 0;
  while (I < OldRest && J < NewRest && LeftOld.size() + LeftNew.size() <= Limit) {
    if (OldRestPrints[I] == Met[J]) {
      Keys[J++] = OldRestKeys[I++];
      continue;
    }
    size_t K = 1;
    for (; K <= kReach; ++K) {
      if (J + K < NewRest && Met[J + K] == OldRestPrints[I]) {
        for (const size_t End = J + K; J < End;) LeftNew.push_back(J++);
        break;
      }
      if (I + K < OldRest && OldRestPrints[I + K] == Met[J]) {
        for (const size_t End = I + K; I < End;) LeftOld.push_back(I++);
        break;
      }
    }
    if (K > kReach) {
      LeftOld.push_back(I++);
      LeftNew.push_back(J++);
    }
  }
  while (I < OldRest) LeftOld.push_back(I++);
  while (J < NewRest) LeftNew.push_back(J++);
  // The rest by their prints, sorted and walked side by side (each print matched as often
  // as both sides hold it).
  const auto Sorted = [](const std::vector<size_t>& Places, const auto& MetBy) {
    std::vector<std::pair<uint64_t, size_t>> List(Places.size());
    for (size_t P = 0; P < Places.size(); ++P) List[P] = {MetBy(Places[P]), Places[P]};
    std::sort(List.begin(), List.end());
    return List;
  };
  const auto Old = Sorted(LeftOld, [&](size_t P) { return OldRestPrints[P]; });
  const auto New = Sorted(LeftNew, [&](size_t P) { return Met[P]; });
  std::vector<size_t>().swap(LeftOld);
  std::vector<size_t>().swap(LeftNew);
  std::vector<uint64_t>().swap(Met);
  std::vector<size_t> Added;
  // The keys whose findings changed: their nodes are made anew from all their findings.
  std::unordered_set<uint64_t> Touched;
  size_t Removed = 0;
  for (size_t I = 0, J = 0; I < Old.size() || J < New.size();) {
    if (J == New.size() || (I < Old.size() && Old[I].first < New[J].first)) {
      Touched.insert(OldRestKeys[Old[I++].second]);
      ++Removed;
    } else if (I == Old.size() || New[J].first < Old[I].first) {
      Added.push_back(New[J++].second);
    } else {
      Keys[New[J++].second] = OldRestKeys[Old[I++].second];
    }
    if (Added.size() + Removed > Limit) return false;
  }
  std::string Fold;
  for (size_t J : Added) {
    if (!KeyOf(Entries[Pre + J], Fold, Keys[J])) return false;
    Touched.insert(Keys[J]);
  }
  // All the findings of those keys, in order (a bit per key's low bits spares most of
  // the lookups); the keys of the start and the end are the old ones.
  std::unordered_map<uint64_t, std::vector<size_t>> Of;
  std::vector<bool> Maybe(4096);
  for (uint64_t K : Touched) {
    Of[K];
    Maybe[(K >> 1) & 4095] = true;
  }
  const auto Gather = [&](const uint64_t* From, size_t Count, size_t First) {
    for (size_t J = 0; J < Count; ++J)
      if (Maybe[(From[J] >> 1) & 4095])
        if (auto It = Of.find(From[J]); It != Of.end()) It->second.push_back(First + J);
  };
  if (!Touched.empty()) {
    Gather(OldKeys.data(), Pre, 0);
    Gather(Keys.data(), NewRest, Pre);
    Gather(OldKeys.data() + (NOld - Suf), Suf, NNew - Suf);
  }
  Findings.assign(std::make_move_iterator(Of.begin()), std::make_move_iterator(Of.end()));
  std::sort(Findings.begin(), Findings.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  return true;
}

}  // namespace

bool TCodeExplorerModel::Patch(const TCodeExplFindings& Entries, const std::atomic<bool>* Stopping) {
  TState& S = *FState;
  S.ApplyPrintsChange();
  auto Plan = std::make_unique<TPlan>();
  static std::atomic<uint64_t> Plans{0};
  Plan->Serial = ++Plans;
  if (!MakePlan(S.Prints, S.Keys, Entries, Plan->Change, Plan->Findings)) return false;
  Plan->Entries = Entries;
  Plan->Shift = Entries.Shift();
  // Each entry node's occurrences, as the window would list them from its findings.
  Plan->Made.resize(Plan->Findings.size());
  for (size_t F = 0; F < Plan->Findings.size(); ++F) {
    const auto& [Key, Js] = Plan->Findings[F];
    if ((Key & 1) || Js.empty()) continue;
    const TCodeExplRec First = Entries[Js.front()];
    TExplorerNode N;
    N.Set(First.Name, First.Line, First.Column, First.Additional, First.FileName);
    for (size_t J : Js)
      if (Entries[J].Category != CatClasses()) AddLine(&N, Entries[J], FDocumentKey);
    if (!N.Lines().empty()) SortLines(N.EditLines());
    Plan->Made[F].OwnLine = N.OwnLine;
    if (!N.Lines().empty()) Plan->Made[F].Lines = std::move(N.EditLines());
  }
  Plan->Base = S.Id;
  if (FPrintsOnly) {
    // The nodes are the shown model's: its takeover of this applies the patch.
    FLastChanges = 2 * Plan->Findings.size();
    FPlan = std::move(Plan);
    return true;
  }
  if (Stopping && *Stopping) return false;
  if (!Apply(*Plan, nullptr)) return false;
  S.Id = NextBuildId();
  S.Unapplied = std::move(Plan->Change);
  S.ApplyPrintsChange();
  return true;
}

template <typename TGive>
void TCodeExplorerModel::StatesFrom(const std::vector<TExplorerNode*>& Nodes, bool CollapseCats,
                                    const TGive& Give) const {
  // The first node of each text, in the order the tree shows them, gives its state. A
  // lookup per node: a big document's hundreds of thousands are looked up a batch at a
  // time, each step asking the memory for what the next step of every one of the batch
  // reads (one at a time, each waited for its reads in turn).
  const TState* Old = FState.get();
  std::unordered_map<std::string_view, const TExplorerNode*> Shared;
  constexpr size_t kBatch = 64;
  uint32_t Hashes[kBatch];
  for (size_t First = 0; First < Nodes.size(); First += kBatch) {
    const size_t Count = std::min(kBatch, Nodes.size() - First);
    for (size_t I = 0; I < Count; ++I) {
      Hashes[I] = TextHash32(Nodes[First + I]->View());
      if (Old && !Old->ByTextStart.empty())
        __builtin_prefetch(&Old->ByTextStart[size_t(Hashes[I] >> Old->ByTextShift)]);
    }
    if (Old && !Old->ByTextStart.empty())
      for (size_t I = 0; I < Count; ++I)
        __builtin_prefetch(Old->ByText.data() + Old->ByTextStart[size_t(Hashes[I] >> Old->ByTextShift)]);
    if (Old)
      for (size_t I = 0; I < Count; ++I)
        if (auto It = Old->ByTextFrom(Hashes[I]); It != Old->ByText.end() && It->Hash == Hashes[I])
          __builtin_prefetch(Old->Nodes.At(It->Node));
    for (size_t I = 0; I < Count; ++I) {
      const std::string_view Text = Nodes[First + I]->View();
      // A text many old nodes share is looked up once (each lookup walks them all).
      const auto Known = Shared.find(Text);
      size_t Found = 0;
      const TExplorerNode* Was = Known != Shared.end() ? Known->second : FirstByText(Text, Hashes[I], &Found);
      if (Found > 1) Shared.emplace(Text, Was);
      Give(First + I, Was ? Was->Expanded : !CollapseCats);
    }
  }
}

bool TCodeExplorerModel::Apply(TPlan& Plan, const bool* CollapseCats) {
  TState& S = *FState;
  // The nodes' places moved ahead by another plan: only that one applies to them now.
  if (S.MovesFor != 0 && S.MovesFor != Plan.Serial) return false;
  const bool MovedAhead = S.MovesFor != 0;
  const TCodeExplFindings& Entries = *Plan.Entries;
  // What each key's findings do to the nodes, all checked before any node changes: a change
  // that only a whole build gives leaves them all as they are.
  struct TStep {
    uint64_t Key;
    const std::vector<size_t>* Js;
    TExplorerNode* Was;  // the key's node now (none: a new name)
    TExplorerNode* P;    // the parent of its node (none for a class)
    TPlan::TMade* Made;  // its occurrences
  };
  std::vector<TStep> Steps;
  Steps.reserve(Plan.Findings.size());
  std::vector<std::pair<TExplorerNode*, ptrdiff_t>> RootSizes;
  for (size_t F = 0; F < Plan.Findings.size(); ++F) {
    const auto& [Key, Js] = Plan.Findings[F];
    TPlan::TMade* Made = &Plan.Made[F];
    TExplorerNode* Was = S.NodeFor(Key);
    if (Key & 1) {
      // A class keeps its node and its members while its first finding keeps the name (it
      // moved, its body changed); one come or gone, or named anew, takes its members along
      // (and they find it by its exact name): built whole.
      if (!Was || Js.empty() || Entries[Js.front()].Name.view() != Was->View()) return false;
      Steps.push_back({Key, &Js, Was, nullptr, Made});
      continue;
    }
    TExplorerNode* P = nullptr;
    if (Was) {
      P = Was->Parent;
    } else if (!Js.empty()) {
      const TCodeExplRec& E = Entries[Js.front()];
      if (E.ClassName.empty()) {
        if (auto It = S.RootOf.find(E.Category.str()); It != S.RootOf.end()) P = It->second;
      } else {
        P = S.ClassOf.Find(E.ClassName.str());
      }
      if (!P) return false;  // a new category or a class with no node
    } else {
      continue;
    }
    Steps.push_back({Key, &Js, Was, P, Made});
    if (!P->Parent) {
      auto It = std::find_if(RootSizes.begin(), RootSizes.end(), [&](const auto& R) { return R.first == P; });
      if (It == RootSizes.end()) It = RootSizes.insert(It, {P, ptrdiff_t(P->Children.size())});
      It->second += (Js.empty() ? 0 : 1) - (Was ? 1 : 0);
    }
  }
  // A category gone: its root goes too.
  for (const auto& [Root, Size] : RootSizes)
    if (Size <= 0) return false;
  // Siblings the collation holds equal stand in the order their findings came: told by a
  // whole build. So a new node may meet no sibling of an equal text that stays, nor
  // another new one.
  std::vector<const TExplorerNode*> Leaving;
  // (The names held, not viewed: a finding read from the scanner is a record made for the
  // reading, whose short texts go with it.)
  std::vector<std::pair<const TExplorerNode*, TCompactText>> Coming;
  for (const TStep& St : Steps)
    if (St.P) {
      if (St.Was) Leaving.push_back(St.Was);
      if (!St.Js->empty()) Coming.emplace_back(St.P, std::move(Entries[St.Js->front()].Name));
    }
  std::sort(Leaving.begin(), Leaving.end());
  for (const auto& [P, Text] : Coming) {
    const auto& List = P->Children;
    auto Lo = std::lower_bound(List.begin(), List.end(), Text,
                               [](const auto& A, std::string_view T) { return CompareText(A->View(), T) < 0; });
    for (; Lo != List.end() && CompareText((*Lo)->View(), Text) == 0; ++Lo)
      if (!std::binary_search(Leaving.begin(), Leaving.end(), Lo->get())) return false;
  }
  std::sort(Coming.begin(), Coming.end(), [](const auto& A, const auto& B) {
    return A.first != B.first ? A.first < B.first : CompareText(A.second.view(), B.second.view()) < 0;
  });
  for (size_t I = 1; I < Coming.size(); ++I)
    if (Coming[I].first == Coming[I - 1].first &&
        CompareText(Coming[I].second.view(), Coming[I - 1].second.view()) == 0)
      return false;

  // The states the nodes that take one would get from these nodes in a takeover (read
  // before they change). A node that takes one and is the only node of its text here
  // would get its own: it keeps it. So only those of a text shared (a run of a hash in
  // ByText) are looked up, and the parents that may come to take one.
  std::vector<TExplorerNode*> Candidates;
  std::vector<std::pair<const TExplorerNode*, bool>> States;
  if (CollapseCats) {
    // Both lists in the order of the hashes, side by side: no node is read.
    const auto& List = S.ByText;
    size_t I = 0;
    for (const auto& [Hash, T] : S.TakerHashes) {
      while (I < List.size() && List[I].Hash < Hash) ++I;
      if (I + 1 < List.size() && List[I].Hash == Hash && List[I + 1].Hash == Hash) Candidates.push_back(T);
    }
    for (const TStep& St : Steps)
      if (St.P && St.P->Parent) Candidates.push_back(St.P);
    States.resize(Candidates.size());
    StatesFrom(Candidates, *CollapseCats, [&](size_t I, bool Open) { States[I] = {Candidates[I], Open}; });
  }

  // The nodes dropped last time are freed now: the tree that showed them has let go (or
  // with the first part of the moves made ahead).
  if (!MovedAhead) S.FreeDropped();
  // Those after the edit move first (those not moved ahead); the nodes of the keys changed
  // are made below from the findings as they stand now.
  MoveNodes(Plan, MovedAhead ? S.MovedTo : 0, SIZE_MAX);
  S.MovesFor = 0;
  S.MovedTo = 0;
  size_t Changes = 0;
  std::vector<TTextPlace> Gone, New;
  std::vector<TKeyPlace> KeysGone, KeysNew;
  std::vector<std::pair<uint32_t, TExplorerNode*>> TakersGone, TakersNew;
  for (const TStep& St : Steps) {
    const std::vector<size_t>& Js = *St.Js;
    if (!St.P) {
      const TCodeExplRec& First = Entries[Js.front()];
      St.Was->Set(First.Name, First.Line, First.Column, First.Additional, First.FileName);
      St.Was->Kind = CodeExplorerEntryKind(First);
      St.Was->Moves = First.Moves;
      ++Changes;
      continue;
    }
    TExplorerNode* P = St.P;
    if (TExplorerNode* Was = St.Was) {
      const uint32_t No = S.Nodes.NoOf(Was);
      Gone.push_back({TextHash32(Was->View()), No});
      KeysGone.push_back({St.Key, No});
      S.Opened.erase(Was);
      P->Children.erase(PlaceOf(P->Children, Was));
      S.Dropped.push_back(Was);
      ++Changes;
    }
    if (!Js.empty()) {
      const TCodeExplRec& First = Entries[Js.front()];
      TExplorerNodes Made;
      TExplorerNode* N = S.Nodes.Make(Made, P);
      N->Set(First.Name, First.Line, First.Column, First.Additional, First.FileName);
      N->Kind = CodeExplorerEntryKind(First);
      N->Moves = First.Moves;
      N->OwnLine = St.Made->OwnLine;
      if (!St.Made->Lines.empty()) N->EditLines() = std::move(St.Made->Lines);
      auto& List = P->Children;
      List.insert(std::upper_bound(List.begin(), List.end(), Made.front(), TextLess), N);
      const uint32_t No = S.Nodes.NoOf(N);
      KeysNew.push_back({St.Key, No});
      New.push_back({TextHash32(N->View()), No});
      ++Changes;
    }
    if (!P->Parent) continue;
    if (P->Children.empty()) {
      // A class with no members left takes no state and shows closed.
      if (P->TakesState) {
        S.Takers.erase(std::find(S.Takers.begin(), S.Takers.end(), P));
        TakersGone.emplace_back(TextHash32(P->View()), P);
      }
      P->TakesState = false;
      P->Expanded = false;
    } else if (!P->TakesState) {
      P->TakesState = true;
      S.Takers.push_back(P);
      TakersNew.emplace_back(TextHash32(P->View()), P);
    }
  }
  // Branches opened while these nodes showed: as after a whole build, those of the texts
  // kept open show open, the others closed.
  for (TExplorerNode* N : S.Opened)
    if (!N->TakesState) N->Expanded = false;
  S.Opened.clear();
  const bool Indexed = !S.ByTextStart.empty();
  if (Indexed) S.ReindexByText(Gone, New);
  Relist(S.ByText, Gone, New);
  if (!Indexed) S.IndexByText();
  Relist(S.NodeOf, KeysGone, KeysNew);
  Relist(S.TakerHashes, TakersGone, TakersNew);
  for (const auto& [N, Open] : States)
    if (N->TakesState) const_cast<TExplorerNode*>(N)->Expanded = Open;
  S.OpenByTexts(!S.RootsOnly);
  FLastChanges = Changes;
  return true;
}

void TCodeExplorerModel::SetExpanded(TExplorerNode& Node, bool Value) {
  Node.Expanded = Value;
  if (!FState) return;
  // Only this model's nodes are kept (a tree being patched may still show replaced ones).
  const TExplorerNode* Root = &Node;
  while (Root->Parent) Root = Root->Parent;
  if (std::none_of(FRoots.begin(), FRoots.end(), [&](const auto& R) { return R.get() == Root; })) return;
  // An entry's or a member's state is kept by its text (the builds give the others theirs).
  if (Node.Parent && !Node.TakesState) {
    if (Value)
      FState->OpenTexts.emplace(Node.View());
    else
      FState->OpenTexts.erase(std::string(Node.View()));
  }
  if (Value) FState->Opened.insert(&Node);
}

bool TCodeExplorerModel::BuiltFor(const std::string& DocumentKey) const {
  return FState && FState->Patchable && FState->HasPrints && !FState->PrintsGone && FDocumentKey == DocumentKey;
}

size_t TCodeExplorerModel::BuiltEntryCount() const { return FState ? FState->ByText.size() : 0; }

const TExplorerNode* TCodeExplorerModel::FirstByText(std::string_view Text, uint32_t Hash, size_t* Count) const {
  if (Count) *Count = 0;
  if (!FState) return nullptr;
  // The places of the nodes of a run of siblings the collation holds equal, once one of
  // them was asked for: nodes of one text are siblings of one text as often (the roots a
  // class's members get when no class of its exact name has a node), and a walk of the run
  // for each of them cost the cube of their number.
  std::unordered_map<const TExplorerNode*, ptrdiff_t> InRun;
  const auto IndexOf = [&](TExplorerNodes& List, const TExplorerNode* N) -> ptrdiff_t {
    if (auto It = InRun.find(N); It != InRun.end()) return It->second;
    const TExplorerNodeRef* At = PlaceOf(List, N);
    if (At != List.end() && At->get() == N) {
      // The run N stands in, from its first node on.
      const auto Same = [&](const TExplorerNodeRef* R) { return CompareText((*R)->View(), N->View()) == 0; };
      const TExplorerNodeRef* From = At;
      while (From != List.begin() && Same(From - 1)) --From;
      for (const TExplorerNodeRef* R = From; R != List.end() && Same(R); ++R) InRun.emplace(R->get(), R - List.begin());
    }
    return At - List.begin();
  };
  // The place of a node in the tree's order: its index at each level from the root.
  const auto Path = [&](const TExplorerNode* N) {
    std::vector<const TExplorerNode*> Chain;
    for (; N; N = N->Parent) Chain.push_back(N);
    std::vector<ptrdiff_t> Places;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
      auto& List = (*It)->Parent ? (*It)->Parent->Children : const_cast<TCodeExplorerModel*>(this)->FRoots;
      Places.push_back(IndexOf(List, *It));
    }
    return Places;
  };
  const TExplorerNode* Best = nullptr;
  std::vector<ptrdiff_t> BestPath;
  for (auto It = FState->ByTextFrom(Hash); It != FState->ByText.end() && It->Hash == Hash; ++It) {
    const TExplorerNode* N = FState->Nodes.At(It->Node);
    if (N->View() != Text) continue;
    if (Count) ++*Count;
    if (!Best) {
      Best = N;
      continue;
    }
    if (BestPath.empty()) BestPath = Path(Best);
    std::vector<ptrdiff_t> Here = Path(N);
    if (Here < BestPath) {
      Best = N;
      BestPath = std::move(Here);
    }
  }
  return Best;
}

void TCodeExplorerModel::TakeOver(TCodeExplorerModel&& Prepared, bool CollapseCats) {
  if (SuppressRebuild) {
    SuppressRebuild = false;
    return;
  }
  if (Prepared.FPlan) {
    TPlan& Plan = *Prepared.FPlan;
    if (FState && FState->Id == Plan.Base && FDocumentKey == Prepared.FDocumentKey && Apply(Plan, &CollapseCats)) {
      // Prepared now holds the prints of the nodes patched, for the next patch (changed
      // into them by the worker: a big document's are tens of megabytes to move).
      Prepared.FState->Unapplied = std::move(Plan.Change);
      Prepared.FPlan.reset();
      Prepared.FTaken = true;
    } else {
      Plan.Refused = true;
    }
    return;
  }
  // The nodes that take a state are roots and classes; line nodes never give one. The
  // entries and members open before are open again by their texts.
  if (Prepared.FState) {
    const std::vector<TExplorerNode*>& Takers = Prepared.FState->Takers;
    StatesFrom(Takers, CollapseCats, [&](size_t I, bool Open) { Takers[I]->Expanded = Open; });
    Prepared.FState->OpenTexts.clear();
    if (FState) Prepared.FState->OpenTexts.swap(FState->OpenTexts);
    Prepared.FState->OpenByTexts(!Prepared.FState->RootsOnly);
  }
  // The replaced nodes go back with Prepared: freeing a big tree, or building the next one
  // from it, is its owner's work (the worker's), not the window thread's.
  FRoots.swap(Prepared.FRoots);
  FState.swap(Prepared.FState);
  FDocumentKey.swap(Prepared.FDocumentKey);
  Prepared.FTaken = true;
}

std::unique_ptr<TCodeExplorerModel> TCodeExplorerModel::SplitPrints() {
  if (!FState || !FState->HasPrints || !FState->Patchable || FPrintsOnly) return nullptr;
  FState->ApplyPrintsChange();
  auto Spare = std::make_unique<TCodeExplorerModel>();
  Spare->FState = std::make_unique<TState>();
  Spare->FState->Id = FState->Id;
  Spare->FState->Prints = std::move(FState->Prints);
  Spare->FState->Keys = std::move(FState->Keys);
  Spare->FState->HasPrints = true;
  Spare->FState->PrintsGone = FState->PrintsGone;
  Spare->FState->PrintsCount = FState->PrintsCount;
  Spare->FState->NodesShown = FState->ByText.size();
  Spare->FPrintsOnly = true;
  Spare->FDocumentKey = FDocumentKey;
  FState->HasPrints = false;
  return Spare;
}

bool TCodeExplorerModel::PatchRefused() const { return FPlan && FPlan->Refused; }

bool TCodeExplorerModel::PatchMoves() const { return FPlan && FPlan->Shift.Moves(); }

// The nodes as they lie in their blocks, not the tree's walk: a big document's million are
// read in the order of their memory.
uint32_t TCodeExplorerModel::MoveNodes(const TPlan& Plan, uint32_t From, size_t Count) {
  TState& S = *FState;
  if (!Plan.Shift.Moves()) return S.Nodes.Count();
  const uint32_t DocumentNo = TExplorerFiles::Number(TSharedText(FDocumentKey));
  return S.Nodes.ForEachFrom(From, Count,
                             [&](TExplorerNode& N) { MoveNode(N, Plan.Shift, DocumentNo, S.DroppedLines); });
}

bool TCodeExplorerModel::MovePart(const TCodeExplorerModel& Prepared, size_t Count) {
  const TPlan* Plan = Prepared.FPlan.get();
  // Nothing here for it: a takeover refuses or applies it whole.
  if (!Plan || Plan->Refused || !Plan->Shift.Moves() || !FState || FState->Id != Plan->Base ||
      FDocumentKey != Prepared.FDocumentKey)
    return true;
  TState& S = *FState;
  if (S.MovesFor != Plan->Serial) {
    if (S.MovesFor != 0) return true;  // another plan's moves were begun: it is refused
    S.FreeDropped();
    S.MovesFor = Plan->Serial;
    S.MovedTo = 0;
  }
  S.MovedTo = MoveNodes(*Plan, S.MovedTo, std::max<size_t>(Count, 1));
  return S.MovedTo >= S.Nodes.Count();
}

void TCodeExplorerModel::SettlePrints() {
  if (FState) FState->ApplyPrintsChange();
}

void TCodeExplorerModel::LetPrintsGo() {
  if (!FPrintsOnly || !FState || !FState->HasPrints || FState->PrintsGone) return;
  // (A patch's change still to be made in them is not made: only how many they would be.)
  const std::optional<TPrintsChange>& Change = FState->Unapplied;
  FState->PrintsCount = Change ? Change->Pre + Change->Prints.size() + Change->Suf : FState->Prints.size();
  FState->Unapplied.reset();
  std::vector<uint64_t>().swap(FState->Prints);
  std::vector<uint64_t>().swap(FState->Keys);
  FState->PrintsGone = true;
}

bool TCodeExplorerModel::PrintsGone() const { return FState && FState->PrintsGone; }

bool TCodeExplorerModel::MakePrints(const TCodeExplFindings& Entries) {
  if (!PrintsGone()) return true;
  TState& S = *FState;
  S.PrintsGone = false;
  // They were the prints of these findings only if there are as many.
  bool Made = Entries.size() == S.PrintsCount;
  if (Made) {
    S.Prints.reserve(Entries.size() + Entries.size() / 64 + 64);
    S.Keys.reserve(Entries.size() + Entries.size() / 64 + 64);
    TPrints Printer;
    std::string Fold;
    for (size_t I = 0; I < Entries.size() && Made; ++I) {
      const TCodeExplRec E = Entries[I];
      S.Prints.push_back(Printer.Of(E));
      S.Keys.emplace_back();
      Made = KeyOf(E, Fold, S.Keys.back());
    }
  }
  if (!Made) {
    S.HasPrints = false;
    std::vector<uint64_t>().swap(S.Prints);
    std::vector<uint64_t>().swap(S.Keys);
  }
  return Made;
}

void TCodeExplorerModel::Rebuild(const TCodeExplFindings& Entries, const std::string& DocumentKey, bool CollapseCats,
                                 const std::atomic<bool>* Stopping) {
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
  const std::string Want = WordOf(Name);
  Category.clear();
  if (Want.empty() || !FState) return false;
  // The children of the roots of that word: the last root in order that holds one gives
  // it, its first there. A word names one node mostly; the places of several are found by
  // address (siblings the collation holds equal may be many: roots of one text).
  std::vector<const TExplorerNode*> Of;
  const uint32_t Hash = TextHash32(Want);
  for (auto It = FState->ByTextFrom(Hash); It != FState->ByText.end() && It->Hash == Hash; ++It) {
    const TExplorerNode* N = FState->Nodes.At(It->Node);
    if (N->Parent && !N->Parent->Parent && WordOf(N->View()) == Want) Of.push_back(N);
  }
  if (Of.empty()) return false;
  const TExplorerNode* Found = Of.front();
  if (Of.size() > 1) {
    // (Sorted addresses: a word may name a node under each of thousands of roots.)
    std::vector<const TExplorerNode*> Parents;
    Parents.reserve(Of.size());
    for (const TExplorerNode* N : Of) Parents.push_back(N->Parent);
    std::sort(Parents.begin(), Parents.end());
    const TExplorerNode* Root = nullptr;
    for (const TExplorerNodeRef& R : FRoots)
      if (std::binary_search(Parents.begin(), Parents.end(), R.get())) Root = R.get();
    std::sort(Of.begin(), Of.end());
    for (const TExplorerNodeRef& C : Root->Children)
      if (std::binary_search(Of.begin(), Of.end(), C.get())) {
        Found = C.get();
        break;
      }
  }
  Category = Found->Parent->Text();
  Line = Found->HasPlace ? Found->Line : 0;
  Column = Found->HasPlace ? Found->Column : 0;
  Additional = Found->Additional;
  FileName = Found->File();
  return true;
}

}  // namespace klv::aids
