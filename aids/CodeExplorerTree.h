// The code explorer's tree as a plain ordered model: categories, entries (with the
// members of each class under the class) and one line node per occurrence; the open state
// of each node survives a rebuild by its text. The window's tree list copies it.
//
// Building. A whole build's nodes borrow their long texts from the scanner's blocks, which
// the model keeps alive until its nodes go; texts not found there it keeps side by side in
// a store of its own. It finds a finding's node by its parent and folded name in a table
// sized once from the distinct entries the findings name; where names repeat (twice as
// many findings as distinct entries or more) an entry's later findings go straight to the
// node its first one found, and the document's occurrences of each node are gathered
// packed as they come and ordered and packed one node at a time at the build's end.
//
// Nodes. A model's nodes live in blocks of its own, freed with it: 56 bytes a node (its
// file a number in a table of file names the process keeps, its kind and flags two bytes,
// its children one pointer to a block of their addresses, which carries its occurrences
// too, since most nodes have neither). The build's lookups and those kept for takeovers and
// patches name a node by its number in the blocks (four bytes) and a text by half its hash.
// An entry keeps its occurrences as small records (8 bytes each, the file named once an
// entry), packed once ordered (the distance in lines and the column, a few bytes) and
// unpacked when the entry opens; their line nodes are made, in the model and in the
// window's tree, when the entry first opens (until then the tree shows its button only).
//
// Patches. An edit's patch is planned on the worker from the prints and keys of the
// findings (the keys whose findings changed, with all their findings): the findings are
// met in their order, a run that differs passed by meeting the next print within a reach
// on either side, and those passed by have their prints sorted side by side; more than an
// eighth of the findings changed is built whole at once. Text inserted or removed before
// the rest of a document moves the findings after it: the rescan tells the lines that are
// the same at the end (a hash a line, kept from scan to scan only for documents of up to
// kCodeExplorerPrintsLimit findings) and how far they moved, the plan meets their findings
// by their prints as they stood before the edit (a finding on a line the edit inserted
// where moved ones stood is met by none), and the patch moves the shown nodes' lines and
// the offsets their additional texts hold, walking the nodes' blocks in memory order. A
// big tree's nodes are moved kCodeExplorerMoveSlice at a time, one synchronized call each
// (MovePart, on the model the host's ShownModel gives), the window serving its messages
// between them, before the takeover applies the rest (once begun, the shown model takes
// no other patch; its nodes show their places moved or not for those few calls). A packed list of occurrences holds its moves until it is next read; the
// occurrences of the entry nodes a patch makes anew are listed by the worker with the plan.
// The window applies the patch to the nodes it shows, in place: only the entry nodes of
// those keys are made anew, each node that takes a state gets the one a whole takeover
// would give, and a change only a whole build gives (a category or class come or gone,
// siblings the collation holds equal) or a tree shown that is not the one planned from is
// refused whole, the worker then building the tree whole. So an edit costs what it changes
// without a second tree; the nodes a patch drops are freed by the next one, once the
// window's tree has let go of them. A plan holds only the prints and keys of the findings
// between the unchanged start and end; once the window applied it, the worker changes the
// kept prints into the new ones in place. A model built before for the same document (one
// a takeover gave the replaced nodes back to) can also build the next tree from its nodes
// the same way.
//
// Open states and links. The roots and classes take their open state from the node of
// their text in the tree replaced; the entries and members the user opened are kept by
// their texts with the tree (OpenTexts), so a whole build, a patch and a build after a tree
// of categories alone open them again. The words of the links shown while Ctrl is held
// over the text are looked up in the list the takeover reads the open states from: it
// holds every node by a hash of its word (lower case, slashes as "/"), so nodes that differ
// only in those share a hash and each lookup compares the texts it finds; no table of
// words is made after a takeover.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "aids/CodeExplorerScan.h"

namespace klv::aids {

// One occurrence of an entry: what its line node shows, held compactly until the node is
// made (most line nodes of a big document are never seen; a big one has millions).
struct TExplorerLine {
  int32_t Line = 0;
  uint32_t Column : 31 = 0;
  uint32_t Foreign : 1 = 0;  // found in another file than the document: the text names it
};

// An entry's occurrences: a single pointer on the node (most entries have none), their
// count and room at the head of the block it points to. The file of the document's own
// occurrences is kept once at the head; the others' (found in other files, few) one an
// occurrence beside. The file names are the run's own copies (TExplorerFiles).
// Once in the order of their line nodes they are packed (Pack): a name repeated across a
// big document has hundreds of thousands, and most entries are never opened. Read by
// index or added to, they must be unpacked (Unpack) first; an entry opened makes a node of
// each anyway, ten times their unpacked size.
class TExplorerLines {
 public:
  TExplorerLines() = default;
  TExplorerLines(TExplorerLines&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  TExplorerLines& operator=(TExplorerLines&& Other) noexcept {
    std::swap(FBlock, Other.FBlock);
    return *this;
  }
  ~TExplorerLines() {
    if (FBlock) {
      std::free(FBlock->Files);
      delete FBlock->Moves;
    }
    std::free(FBlock);
  }

  size_t size() const { return FBlock ? FBlock->Size : 0; }
  bool empty() const { return size() == 0; }
  // Each occurrence as the distance in lines from the one before and its column, in bytes
  // of seven bits: a few bytes, not eight (nothing when that saves nothing).
  void Pack();
  void Unpack();
  bool Packed() const { return FBlock && FBlock->Packed; }
  // The bytes the occurrences take in their block.
  size_t Bytes() const { return !FBlock ? 0 : FBlock->Packed ? FBlock->Room : FBlock->Size * sizeof(TExplorerLine); }
  TExplorerLine* begin() { return Items(); }
  TExplorerLine* end() { return Items() + size(); }
  const TExplorerLine* begin() const { return Items(); }
  const TExplorerLine* end() const { return Items() + size(); }
  TExplorerLine& operator[](size_t I) { return Items()[I]; }
  const TExplorerLine& operator[](size_t I) const { return Items()[I]; }
  // File: the name of the file the occurrence was found in.
  void push_back(const TExplorerLine& Line, const TSharedText* File);
  // The file of occurrence I (null for none).
  const TSharedText* FileOf(size_t I) const { return (*this)[I].Foreign ? FBlock->Files[I] : FBlock->Document; }
  // The text of its line node: "Строка N", with the file's name after it when foreign.
  std::string Text(size_t I) const;
  // Gives back the room beyond the occurrences held.
  void ShrinkToFit();
  // Puts the occurrences in the order Order gives (the place each one comes from).
  void Reorder(const std::vector<size_t>& Order);
  // The document's occurrences from line From on, By lines further (an edit before them
  // moved them), ordered anew. Packed, they are moved when next unpacked: a name found
  // hundreds of thousands of times is not read for each edit before it.
  void Move(int32_t From, int32_t By);

 private:
  struct THead {
    uint32_t Size : 31;
    uint32_t Packed : 1;
    uint32_t Room;  // packed: the bytes of the occurrences
    const TSharedText* Document;
    // The file of each occurrence, made once one is foreign (its room the lines').
    const TSharedText** Files;
    // Packed: the moves still to make, in order (From, By); none mostly.
    std::vector<std::pair<int32_t, int32_t>>* Moves;
  };
  // Makes the moves held (unpacked).
  void MakeMoves(std::vector<std::pair<int32_t, int32_t>>& Moves);
  TExplorerLine* Items() const {
    return FBlock ? reinterpret_cast<TExplorerLine*>(reinterpret_cast<char*>(FBlock) + sizeof(THead)) : nullptr;
  }
  THead* FBlock = nullptr;
};

// The file names the explorer's nodes show, each held once for the rest of the run and named
// by a number: four bytes a node, where a holder of the shared copy took eight (a big
// document has millions of nodes and a handful of files). A name is never let go: the
// names are the documents scanned and the files they reference, a few hundred bytes each.
// Any thread may ask; a number is read without a lock.
class TExplorerFiles {
 public:
  // Name's number (0 for an empty name).
  static uint32_t Number(const TSharedText& Name);
  // The name of a number Number gave (the empty name for 0).
  static const TSharedText& Name(uint32_t No);
};

struct TExplorerNode;

// An item of a branch's children: gives its node as a pointer does.
struct TExplorerNodeRef {
  TExplorerNode* Node = nullptr;
  TExplorerNode* get() const { return Node; }
  TExplorerNode& operator*() const { return *Node; }
  TExplorerNode* operator->() const { return Node; }
};

// A branch's children in their order, held as one pointer on the node (most nodes have
// none) to a block of their count and room and the nodes' addresses. A model's entry nodes
// live in its own blocks of nodes and are only named here; the line nodes an entry makes
// (and the nodes of a list filled by unique_ptr) are owned by the list, freed with it.
// The block also carries the node's occurrences (TExplorerNode::Lines): one pointer serves
// both, since most of a big document's nodes have neither.
class TExplorerNodes {
 public:
  TExplorerNodes() = default;
  TExplorerNodes(TExplorerNodes&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  TExplorerNodes& operator=(TExplorerNodes&& Other) noexcept {
    std::swap(FBlock, Other.FBlock);
    return *this;
  }
  ~TExplorerNodes() {
    clear();
    Free();
  }

  size_t size() const { return FBlock ? FBlock->Size : 0; }
  bool empty() const { return size() == 0; }
  TExplorerNodeRef* begin() { return Items(); }
  TExplorerNodeRef* end() { return Items() + size(); }
  const TExplorerNodeRef* begin() const { return Items(); }
  const TExplorerNodeRef* end() const { return Items() + size(); }
  TExplorerNodeRef& operator[](size_t I) { return Items()[I]; }
  const TExplorerNodeRef& operator[](size_t I) const { return Items()[I]; }
  TExplorerNodeRef& front() { return Items()[0]; }
  const TExplorerNodeRef& front() const { return Items()[0]; }
  TExplorerNodeRef& back() { return Items()[size() - 1]; }
  const TExplorerNodeRef& back() const { return Items()[size() - 1]; }
  void reserve(size_t Room);
  // A node that its model's blocks hold.
  void push_back(TExplorerNode* Node) { insert(end(), Node); }
  // A node of this list's own: all of a list's nodes are its own or none is.
  void push_back(std::unique_ptr<TExplorerNode> Node);
  TExplorerNodeRef* insert(const TExplorerNodeRef* Place, TExplorerNode* Node);
  // Takes the node out (freed when the list's own).
  TExplorerNodeRef* erase(const TExplorerNodeRef* Place);
  void clear();
  // Gives back the room beyond the nodes held.
  void shrink_to_fit();
  void swap(TExplorerNodes& Other) noexcept { std::swap(FBlock, Other.FBlock); }
  // The occurrences carried along (none without a block); EditLines makes a block for them.
  const TExplorerLines& Lines() const {
    static const TExplorerLines None;
    return FBlock ? *LinesOf(FBlock) : None;
  }
  TExplorerLines& EditLines() {
    if (!FBlock) Grow(0);
    return *LinesOf(FBlock);
  }

 private:
  struct THead {
    uint32_t Size;
    uint32_t Room : 31;
    uint32_t Owns : 1;
    // The occurrences, made in place with the block and moved with it as bytes (they are
    // one pointer).
    alignas(TExplorerLines) unsigned char Lines[sizeof(TExplorerLines)];
  };
  static TExplorerLines* LinesOf(THead* Block) { return std::launder(reinterpret_cast<TExplorerLines*>(Block->Lines)); }
  TExplorerNodeRef* Items() const {
    return FBlock ? reinterpret_cast<TExplorerNodeRef*>(reinterpret_cast<char*>(FBlock) + sizeof(THead)) : nullptr;
  }
  void Grow(size_t Room);
  void Free();
  THead* FBlock = nullptr;
};

struct TExplorerNode {
  // The tree's five columns: 0 the text, 1 the line, 2 the column, 3 the additional text,
  // 4 the file name or key (lines and columns empty on a category).
  std::string Value(int32_t Index) const;
  // An entry's or a line node's values; the file name is the one copy its findings share.
  void Set(std::string Text, int32_t ALine, int32_t AColumn, const TCompactText& AAdditional,
           const TSharedText& AFileName);
  void Set(std::string Text, int32_t ALine, int32_t AColumn, const std::string& AAdditional,
           const TSharedText& AFileName);
  // The same, the texts borrowed from Texts (which must outlive the node, or its texts).
  void Set(TTextStore& Texts, std::string_view Text, int32_t ALine, int32_t AColumn, std::string_view AAdditional,
           const TSharedText& AFileName);
  // A copy (the node holds its text compactly); View reads it in place.
  std::string Text() const { return Caption.str(); }
  std::string_view View() const { return Caption.view(); }
  const std::string& File() const { return FileText().str(); }
  // The file name as the one copy its holders share (see TExplorerFiles).
  const TSharedText& FileText() const { return TExplorerFiles::Name(FileNo); }

  // Held as numbers and a file's number, not as five strings: a big document has millions
  // of entry nodes (56 bytes a node).
  TCompactText Caption;
  TCompactText Additional;
  int32_t Line = 0;
  int32_t Column = 0;
  uint32_t FileNo = 0;        // TExplorerFiles' number of the file name
  uint8_t Kind = 0;           // the reference kinds' numbers (all below 40)
  bool HasPlace : 1 = false;  // a line and column to show (all but the categories)
  bool Expanded : 1 = false;
  // Set by a build on the nodes that gained children there: their open state comes from
  // the node of the same text in the tree they replace.
  bool TakesState : 1 = false;
  // An entry whose one occurrence is its own place (most of them) keeps no record for it:
  // 1 found in the document, 2 in another file.
  uint8_t OwnLine : 2 = 0;
  // What the additional text holds of the place (the finding's Moves): moved with it.
  uint8_t Moves : 2 = 0;
  // A root of a tree built without its entries (see TCodeExplorerModel::EntriesLater):
  // it shows its button, and its entries come with a build that makes them.
  bool EntriesWait : 1 = false;
  TExplorerNode* Parent = nullptr;
  // Categories' entries, classes' members; an entry's line nodes once MakeLineNodes made
  // them (a line node's kind is 30).
  TExplorerNodes Children;
  // An entry's occurrences in the order of their line nodes (none when OwnLine tells it),
  // in the children's block; EditLines makes the block when there is none.
  const TExplorerLines& Lines() const { return Children.Lines(); }
  TExplorerLines& EditLines() { return Children.EditLines(); }
  bool HasLineNodes() const { return OwnLine != 0 || !Lines().empty(); }
  // Makes the line nodes of Lines as Children (once; the tree calls it when the entry
  // first opens).
  void MakeLineNodes() { MakeLineNodes(SIZE_MAX); }
  // The same for the first Count of them only, after those made before (an entry of
  // hundreds of thousands of occurrences is made a part at a time); true once all are made.
  bool MakeLineNodes(size_t Count);
};
static_assert(sizeof(TExplorerNode) == 56, "a big document has millions of nodes");

// Up to how many entries the window walks its shown tree to patch it by what changed
// (beyond it the tree is copied anew, in slices).
constexpr size_t kCodeExplorerPatchLimit = 250000;
class TCodeExplorerModel {
 public:
  TCodeExplorerModel();
  ~TCodeExplorerModel();
  TCodeExplorerModel(TCodeExplorerModel&&) noexcept;
  TCodeExplorerModel& operator=(TCodeExplorerModel&&) noexcept;

  // Replaces every node by the findings; a pending Stopping ends the adding early.
  void Rebuild(const TCodeExplFindings& Entries, const std::string& DocumentKey, bool CollapseCats,
               const std::atomic<bool>* Stopping = nullptr);
  void Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey, bool CollapseCats,
               const std::atomic<bool>* Stopping = nullptr) {
    Rebuild(TCodeExplFindings(Entries), DocumentKey, CollapseCats, Stopping);
  }
  // The first half of a rebuild, which needs nothing of the shown tree and so may run on
  // the worker: the nodes of the findings, sorted, open states still to come. Time and
  // memory grow with the findings only. A model that a TakeOver gave the replaced nodes
  // back to (Taken) turns them into the new findings' tree by the entries that changed
  // since they were built: an edit then costs what it changes (plus a hash per finding),
  // and the result is the one a whole build gives. So does a model built before (taken or
  // not) for the same document.
  void Build(const TCodeExplFindings& Entries, const std::string& DocumentKey,
             const std::atomic<bool>* Stopping = nullptr);
  void Build(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
             const std::atomic<bool>* Stopping = nullptr) {
    Build(TCodeExplFindings(Entries), DocumentKey, Stopping);
  }
  // The second half, on the window thread: takes Prepared's nodes over, each opened or
  // closed as the node of its text was here (or closed by CollapseCats when none was);
  // Prepared gets the replaced nodes, for its owner to free or to build the next tree from.
  // A Prepared that holds a patch (see SplitPrints) changes this model's nodes in place
  // instead, to the tree and states a whole build and takeover give, when the patch was
  // planned from this model's findings and its nodes allow it; else it is refused
  // (PatchRefused) and nothing changes.
  void TakeOver(TCodeExplorerModel&& Prepared, bool CollapseCats);
  // Before its takeover: a model that holds only what a patch of this one's tree is planned
  // from (the findings' prints and keys, moved out of it), or none when this one keeps no
  // such. Its Build for the same document then plans, off the window thread, the patch that
  // a TakeOver by the model shown applies in place (or builds whole when the change is too
  // big): the first edit after a big document opened costs what it changes, without a
  // second tree. Once the patch is applied, it holds the prints of the tree patched.
  std::unique_ptr<TCodeExplorerModel> SplitPrints();
  // A Build that planned a patch of the shown model rather than building nodes.
  bool IsPatch() const { return FPlan != nullptr; }
  // A patch that moves the places of the shown nodes (text inserted or removed before them).
  bool PatchMoves() const;
  // On the model shown, before the TakeOver of Prepared's patch: moves up to Count more of
  // its nodes' places as the patch does (walking them in memory order), so that a big tree's
  // moves take several calls and the window serves its messages between them; true once
  // all are moved, or when the patch is not one for this model (its TakeOver then refuses
  // it). Once begun, no other patch applies here until this one's TakeOver (it applies
  // the rest); the nodes show their places moved or not until then.
  bool MovePart(const TCodeExplorerModel& Prepared, size_t Count);
  // Once a patch was applied: its prints made those of the tree patched now, rather than
  // at the next Build (a patch that moved a big document's findings holds new prints for
  // most of them, tens of megabytes beside the old ones until then).
  void SettlePrints();
  // Of a model that holds only the prints, while the worker waits for the next edit: they
  // go (sixteen bytes a finding), to be made again (MakePrints) from the same findings
  // before the scanner changes them. A document of millions of findings settles that much
  // lighter, and its next edit reads each finding once more.
  void LetPrintsGo();
  bool PrintsGone() const;
  // The prints let go made again from Entries, which must be the findings the tree shown was
  // built from (as many as there were, each print and key as a build makes it); false when
  // they cannot be (the next build is then whole).
  bool MakePrints(const TCodeExplFindings& Entries);
  // A patch that its TakeOver could not apply (the shown model is not the one it was
  // planned from, or its change is one only a whole build gives): the tree stays as it was.
  bool PatchRefused() const;
  // The document the last build was for.
  const std::string& DocumentKey() const { return FDocumentKey; }
  // True once a TakeOver took this model's nodes (it then holds the replaced ones).
  bool Taken() const { return FTaken; }
  // True when the next Build for this document starts from the nodes held (else it is
  // whole): a worker that got back the nodes of another document, or of none, may build
  // these findings' tree once more while it waits, so that the next edit's build is small.
  bool BuiltFor(const std::string& DocumentKey) const;
  // How the last Build went: 0 whole, else the number of entry nodes it made anew or
  // dropped (for the tests and the benchmarks).
  size_t LastBuildChanges() const { return FLastChanges; }
  bool LastBuildWasWhole() const { return FLastWhole; }
  // Skips the next rebuild (the tree keeps its nodes).
  bool SuppressRebuild = false;
  // A whole build makes no prints: they are made when first needed (MakePrints), from the
  // findings it was built from (the worker's, which it keeps until its next scan).
  bool PrintsLater = false;
  // A whole build makes the roots only, each waiting for its entries (EntriesWait), when
  // the roots a whole build would make follow from the categories alone (no member of a
  // class without a node): a big document's closed categories hold millions of entries
  // no one sees, twice the memory of its text. A tree so built is never patched; the
  // next build is whole, and makes the entries once its owner asks for them.
  bool EntriesLater = false;
  // The tree holds its roots only (EntriesLater took): nothing below them, no words to
  // look up.
  bool WaitsForEntries() const;

  // A branch opened or closed in the tree that shows this model: a later build closes
  // the opened ones that take no state (as a whole build makes them anew, closed).
  void SetExpanded(TExplorerNode& Node, bool Value);

  const TExplorerNodes& Roots() const { return FRoots; }
  TExplorerNodes& Roots() { return FRoots; }
  // Entries and members (every node below the roots that is not a line node).
  int32_t EntryCount() const;
  // The same, as counted by the last build (no walk).
  size_t BuiltEntryCount() const;
  // What the model holds, in megabytes by part (for the trace).
  std::string MemoryNote() const;

  // The entry behind a word among the children of the roots (slashes as "/", case
  // ignored); the last root in order that holds it gives the outputs, its first entry of
  // the word there. Looked up by the hashes of the nodes' words the build keeps for the
  // open states (no table of its own: a big document has a million and a half entries).
  bool FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                             std::string& Additional, int32_t& Line, int32_t& Column) const;

 private:
  struct TState;
  struct TPlan;
  // Applies Plan to the nodes (all of it or, returning false, nothing but the moves a
  // MovePart made ahead); with CollapseCats, each node that takes a state gets it as a
  // TakeOver of the result would give it.
  bool Apply(TPlan& Plan, const bool* CollapseCats);
  // Moves the places of up to Count nodes from the number From on by Plan's shift; returns
  // the number it stopped at.
  uint32_t MoveNodes(const TPlan& Plan, uint32_t From, size_t Count);
  // The roots only (EntriesLater); false when they take a whole build (nothing changed).
  bool RootsBuild(const TCodeExplFindings& Entries, const std::string& DocumentKey, const std::atomic<bool>* Stopping);
  void WholeBuild(const TCodeExplFindings& Entries, const std::string& DocumentKey, const std::atomic<bool>* Stopping);
  bool Patch(const TCodeExplFindings& Entries, const std::atomic<bool>* Stopping);
  // The first node of the text (of that hash) in the tree's order, or none.
  // Count: how many nodes of that text there are.
  const TExplorerNode* FirstByText(std::string_view Text, uint32_t Hash, size_t* Count = nullptr) const;
  // Gives for each of Nodes (by its place) the open state of the first node of its text
  // here, or !CollapseCats when none has it.
  // (Give is called once a node, a takeover's hundreds of thousands: a template, defined
  // where it is used.)
  template <typename TGive>
  void StatesFrom(const std::vector<TExplorerNode*>& Nodes, bool CollapseCats, const TGive& Give) const;

  // In the blocks of nodes FState holds.
  TExplorerNodes FRoots;
  // What a build keeps besides the nodes (the blocks of nodes too): the lookups a takeover and the next build use.
  std::unique_ptr<TState> FState;
  // A patch planned, for the model it was planned from (this one then holds no nodes).
  std::unique_ptr<TPlan> FPlan;
  // Holds only what SplitPrints moved here (and FPlan).
  bool FPrintsOnly = false;
  std::string FDocumentKey;
  bool FTaken = false;
  size_t FLastChanges = 0;
  bool FLastWhole = true;
};

// The node kind of an entry (the reference kinds' numbers).
int32_t CodeExplorerEntryKind(const TCodeExplRec& E);

}  // namespace klv::aids
