// Sorting of sibling lists and the clipboard operations of the tree: copy and cut put the
// selection on the clipboard as "Kelvora Tree Data" (node chunks), with a reference to
// the source tree and, for string trees, as text, CSV, HTML and RTF; paste inserts the
// node chunks. Text also reaches other programs through the X clipboard.
#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include <strings.h>

#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_StringTree.h"

void TBaseVxTree::RelinkChildren(PVxNode Node, const TNodeArray& Order) {
  if (Order.empty()) return;
  TStructureGuard Guard(this);
  PVxNode Prev = nullptr;
  uint32_t Index = 0;
  for (PVxNode N : Order) {
    N->PrevSibling = Prev;
    N->Index = Index++;
    if (Prev) Prev->NextSibling = N;
    Prev = N;
  }
  Prev->NextSibling = nullptr;
  Node->FirstChild = Order.front();
  Node->LastChild = Order.back();
  InvalidateCache();
}

void TBaseVxTree::SortChildren(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  HaltCacheValidation();
  if (HasState(tsEditStartPending)) {
    KillTreeTimer(EditTimer);
    ChangeTreeStates({}, {tsEditStartPending});
  }
  if (HasState(tsEditorActive) && !EndEditing()) return;
  if (!Node) Node = FRoot;
  if (!Node->Has(nsHasChildren)) return;
  if (DoInit) {
    if (Node->ChildCount == 0) InitChildren(Node);
    InitializeChildren(Node, false);
  }
  if (Node->ChildCount > 1) {
    TNodeArray Order;
    Order.reserve(Node->ChildCount);
    for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) Order.push_back(C);
    // A later node goes before an earlier one only when the comparison says so, so
    // equal nodes keep their order in both directions.
    if (Direction == sdAscending)
      std::stable_sort(Order.begin(), Order.end(),
                       [&](PVxNode A, PVxNode B) { return FireOnCompareNodes(B, A, Column) > 0; });
    else
      std::stable_sort(Order.begin(), Order.end(),
                       [&](PVxNode A, PVxNode B) { return FireOnCompareNodes(B, A, Column) < 0; });
    RelinkChildren(Node, Order);
  }
  if (FUpdateCount == 0) {
    StartCacheValidation();
    Invalidate();
  }
}

void TBaseVxTree::SortAllNodes(TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  if (Column < NoColumn) return;
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    // Walk without recursion: a work list of nodes whose children are to be sorted.
    std::vector<PVxNode> Work{FRoot};
    while (!Work.empty()) {
      PVxNode N = Work.back();
      Work.pop_back();
      SortChildren(N, Column, Direction, DoInit);
      for (PVxNode C = N->LastChild; C; C = C->PrevSibling) {
        if (DoInit && !C->Has(nsInitialized)) InitializeNode(C);
        if (C->Has(nsInitialized) && C->Has(nsHasChildren)) Work.push_back(C);
      }
    }
  }
  InvalidateCache();
  if (FUpdateCount == 0) {
    StartCacheValidation();
    Invalidate();
  }
}

// ---------------------------------------------------------------------------------------
// Live trees by token.

namespace {
std::map<uint32_t, TBaseVxTree*>& LiveTrees() {
  static std::map<uint32_t, TBaseVxTree*> Trees;
  return Trees;
}
UINT TreeDataFormat() {
  static const UINT F = RegisterClipboardFormat("Kelvora Tree Data");
  return F;
}
UINT TreeReferenceFormat() {
  static const UINT F = RegisterClipboardFormat("Kelvora Tree Reference");
  return F;
}
HGLOBAL GlobalOf(const std::string& Bytes) {
  if (Bytes.empty()) return nullptr;
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, Bytes.size());
  if (!G) return nullptr;
  std::memcpy(GlobalLock(G), Bytes.data(), Bytes.size());
  GlobalUnlock(G);
  return G;
}
}  // namespace

TBaseVxTree::TLiveToken::~TLiveToken() {
  if (Value) LiveTrees().erase(Value);
}

uint32_t TBaseVxTree::TreeToken() {
  if (!FLiveToken.Value) {
    // A random token, never reused while the process runs: a reference to a tree that
    // is gone names nothing even when another tree now lives at the same address.
    static std::mt19937 Random{std::random_device{}()};
    uint32_t T;
    do T = Random();
    while (T == 0 || LiveTrees().count(T));
    FLiveToken.Value = T;
    LiveTrees()[T] = this;
  }
  return FLiveToken.Value;
}

TBaseVxTree* TBaseVxTree::TreeFromReference(const void* Data, size_t Size) {
  if (!Data || Size < 8) return nullptr;
  uint32_t Pid, Token;
  std::memcpy(&Pid, Data, 4);
  std::memcpy(&Token, static_cast<const uint8_t*>(Data) + 4, 4);
  if (Pid != GetCurrentProcessId()) return nullptr;
  auto It = LiveTrees().find(Token);
  return It == LiveTrees().end() ? nullptr : It->second;
}

// ---------------------------------------------------------------------------------------
// Copy, cut and paste.

// ---------------------------------------------------------------------------------------
// The registry of clipboard formats.

void TClipboardFormatList::AddEntry(const std::string& Description, TClass TreeClass, const tagFORMATETC& FormatEtc,
                                    int32_t Priority) {
  FEntries.push_back({Description, TreeClass, Priority, FormatEtc});
  SortByPriority();
}

void TClipboardFormatList::SortByPriority() {
  std::stable_sort(
      FEntries.begin(), FEntries.end(),
      [](const TClipboardFormatListEntry& A, const TClipboardFormatListEntry& B) { return A.Priority < B.Priority; });
}

void TClipboardFormatList::FormatsForClass(TClass TreeClass, TFormatEtcArray& Formats, TStrings* Allowed) const {
  Formats.clear();
  for (const auto& E : FEntries)
    if (TreeClass->InheritsFrom(E.TreeClass) && (!Allowed || Allowed->IndexOf(E.Description) >= 0))
      Formats.push_back(E.FormatEtc);
}

TClass TClipboardFormatList::FindByName(const std::string& Name, UINT& Format) const {
  for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It)
    if (strcasecmp(It->Description.c_str(), Name.c_str()) == 0) {
      Format = It->FormatEtc.cfFormat;
      return It->TreeClass;
    }
  return nullptr;
}

TClipboardFormatList& TreeClipboardFormatList() {
  static TClipboardFormatList List;
  static bool Filled = false;
  if (!Filled) {
    Filled = true;
    AddNamedClipboardFormat("Kelvora Tree Data", TBaseVxTree::StaticClass(), 50);
    const TClass StringTree = TCustomVxStringTree::StaticClass();
    AddNamedClipboardFormat("HTML Format", StringTree, 80);
    AddNamedClipboardFormat("Rich Text Format Without Objects", StringTree, 84);
    AddNamedClipboardFormat("Rich Text Format", StringTree, 85);
    AddNamedClipboardFormat("CSV", StringTree, 90);
    AddVxClipboardFormat(CF_TEXT, StringTree, 100);
    AddVxClipboardFormat(CF_UNICODETEXT, StringTree, 95);
  }
  return List;
}

UINT AddNamedClipboardFormat(const std::string& Description, TClass TreeClass, int32_t Priority, DWORD Tymed,
                             void* TargetDevice, DWORD Aspect, LONG Index) {
  tagFORMATETC F;
  F.cfFormat = RegisterClipboardFormat(Description.c_str());
  F.ptd = TargetDevice;
  F.dwAspect = Aspect;
  F.lindex = Index;
  F.tymed = Tymed;
  TreeClipboardFormatList().AddEntry(Description, TreeClass, F, Priority);
  return F.cfFormat;
}

void AddVxClipboardFormat(UINT Format, TClass TreeClass, int32_t Priority) {
  static const char* const Predefined[16] = {"Plain text",
                                             "Windows bitmap",
                                             "Windows metafile",
                                             "Symbolic link",
                                             "Data interchange format",
                                             "Tiff image",
                                             "OEM text",
                                             "DIB image",
                                             "Palette data",
                                             "Pen data",
                                             "Riff audio data",
                                             "Wav audio data",
                                             "Unicode text",
                                             "Enhanced metafile image",
                                             "File name(s)",
                                             "Locale descriptor"};
  std::string Name;
  if (Format >= 1 && Format <= 16) {
    Name = Predefined[Format - 1];
  } else {
    char Buffer[2049] = {};
    const int N = GetClipboardFormatName(Format, Buffer, sizeof(Buffer) - 1);
    Name.assign(Buffer, static_cast<size_t>(std::max(N, 0)));
  }
  tagFORMATETC F;
  F.cfFormat = Format;
  TreeClipboardFormatList().AddEntry(Name, TreeClass, F, Priority);
}

TClipboardFormats::TClipboardFormats(TBaseVxTree* AOwner) : FOwner(AOwner) {
  SetSorted(true);
  SetDuplicates(dupIgnore);
}

bool TClipboardFormats::Allowed(const std::string& S) const {
  UINT Format = 0;
  TClass C = TreeClipboardFormatList().FindByName(S, Format);
  return C && FOwner && FOwner->ClassType()->InheritsFrom(C);
}

int32_t TClipboardFormats::Add(const std::string& S) { return Allowed(S) ? TStringList::Add(S) : -1; }

void TClipboardFormats::Insert(int32_t Index, const std::string& S) {
  if (Allowed(S)) TStringList::Insert(Index, S);
}

// ---------------------------------------------------------------------------------------
// Copy, cut and paste.

void TBaseVxTree::CollectClipboardFormats(TFormatEtcArray& Formats) {
  TreeClipboardFormatList().FormatsForClass(ClassType(), Formats, FClipboardFormats.get());
  FireOnGetUserClipboardFormats(Formats);
}

HRESULT TBaseVxTree::RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) {
  std::string Bytes;
  if (FormatEtcIn.cfFormat == TreeDataFormat()) {
    TMemoryStream S;
    for (PVxNode N : SortedSelection(true)) WriteStreamNode(&S, N);
    Bytes.assign(4, '\0');
    const uint32_t Size = static_cast<uint32_t>(S.GetSize());
    std::memcpy(Bytes.data(), &Size, 4);
    Bytes.append(static_cast<const char*>(S.GetMemory()), Size);
  } else if (FormatEtcIn.cfFormat == TreeReferenceFormat()) {
    Bytes.assign(8, '\0');
    const uint32_t Pid = GetCurrentProcessId(), Token = TreeToken();
    std::memcpy(Bytes.data(), &Pid, 4);
    std::memcpy(Bytes.data() + 4, &Token, 4);
  } else {
    return FireOnRenderOLEData(FormatEtcIn, Medium, ForClipboard);
  }
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = GlobalOf(Bytes);
  Medium.pUnkForRelease = nullptr;
  return Medium.hGlobal ? S_OK : E_OUTOFMEMORY;
}

void TBaseVxTree::CopySelectionToClipboard() {
  if (FSelectionCount == 0) return;
  // An application's data object has no place here (the platform's clipboard holds data,
  // not objects); the event still tells the application that one would be made.
  IDataObject* DataObject = nullptr;
  FireOnCreateDataObject(DataObject);
  // The clipboard receives every offered rendering now, and always the reference that
  // tells a paste in this program which tree the data came from.
  TFormatEtcArray Formats;
  CollectClipboardFormats(Formats);
  HWND Owner = HandleAllocated() ? GetHandle() : nullptr;
  if (!OpenClipboard(Owner)) ReportTreeError(SClipboardFailed, hcTFClipboardFailed);
  {
    // Emptying tells the old owner (maybe this tree) that its data went; that is no
    // reason to drop the marks of this copy.
    TStateScope Flushing(this, tsFlushingClipboard);
    EmptyClipboard();
  }
  // The clipboard no longer holds what another tree of this program cut or copied: its
  // marks go (its cut nodes are not moved or deleted by a later paste).
  for (auto& [Token, Other] : LiveTrees())
    if (Other != this && (Other->HasState(tsCutPending) || Other->HasState(tsCopyPending))) Other->UnmarkCutOrCopy();
  tagFORMATETC Reference;
  Reference.cfFormat = TreeReferenceFormat();
  Formats.push_back(Reference);
  for (const tagFORMATETC& F : Formats) {
    tagSTGMEDIUM Medium;
    if (RenderTreeData(F, Medium, true) == S_OK && Medium.hGlobal) SetClipboardData(F.cfFormat, Medium.hGlobal);
  }
  CloseClipboard();
  UnmarkCutOrCopy();
  MarkSelectionCutOrCopy();
  ChangeTreeStates({tsCopyPending}, {tsCutPending});
  Invalidate();
}

void TBaseVxTree::CutSelectionToClipboard() {
  if (FSelectionCount == 0 || IsReadOnly()) return;
  CopySelectionToClipboard();
  ChangeTreeStates({tsCutPending}, {tsCopyPending});
}

void TBaseVxTree::DeleteCutNodes() {
  TNodeArray Nodes = CutCopyNodes(true);
  SuspendUpdates();
  TUpdateResumer Resume(this);
  for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It) DeleteNode(*It);
  ChangeTreeStates({}, {tsCutPending});
}

// ---------------------------------------------------------------------------------------
// Moving nodes.

namespace {
bool Contains(PVxNode Ancestor, PVxNode Node, PVxNode Root) {
  for (PVxNode Run = Node; Run && Run != Root; Run = Run->Parent)
    if (Run == Ancestor) return true;
  return false;
}
// Watches for many nodes at once, let go last first (each watch then leaves the tree's
// list in constant time).
class TNodeWatches {
 public:
  TNodeWatches(TBaseVxTree* Tree, const TNodeArray& Nodes) {
    FWatches.reserve(Nodes.size());
    for (PVxNode N : Nodes) FWatches.push_back(std::make_unique<TNodeWatch>(Tree, N));
  }
  ~TNodeWatches() {
    while (!FWatches.empty()) FWatches.pop_back();
  }
  size_t Size() const { return FWatches.size(); }
  PVxNode operator[](size_t I) const { return FWatches[I]->Node(); }

 private:
  std::vector<std::unique_ptr<TNodeWatch>> FWatches;
};
}  // namespace

size_t TBaseVxTree::MoveNodesTo(const TNodeArray& Nodes, PVxNode Target, TVxNodeAttachMode Mode) {
  if (Nodes.empty() || Mode == amNoWhere || IsReadOnly()) return 0;
  if (!Target) Target = FRoot;
  if (Target == FRoot) {
    if (Mode == amInsertBefore) Mode = amAddChildFirst;
    if (Mode == amInsertAfter) Mode = amAddChildLast;
  }
  TNodeWatch TargetWatch(this, Target);
  // The application decides first, before anything changes (its handlers see the tree
  // as it is and may change it; what they free is skipped).
  TNodeArray Allowed;
  {
    TNodeWatches Watches(this, Nodes);
    TNodeArray Asked;
    for (size_t I = 0; I < Watches.Size() && TargetWatch.Alive(); ++I)
      if (PVxNode N = Watches[I]; N && FireOnNodeMoving(N, Target == FRoot ? nullptr : Target)) Asked.push_back(N);
    if (!TargetWatch.Alive()) return 0;
    for (size_t I = 0, J = 0; I < Watches.Size() && J < Asked.size(); ++I)
      if (Watches[I] == Asked[J]) {
        Allowed.push_back(Asked[J]);
        ++J;
      }
  }
  TNodeArray Moved, Parents;
  {
    TStructureGuard Guard(this);
    TScopedValue<bool> Defer(FDeferReindex, true);
    for (PVxNode N : Allowed) {
      // A node that holds the target (or is the target) cannot go there; it stays.
      if (N == FRoot || Contains(N, Target, FRoot) || OwnerTreeOf(N) != this) continue;
      Parents.push_back(N->Parent);
      DisconnectNode(N, true, false);
      ConnectNode(N, Target, Mode, this);
      Moved.push_back(N);
    }
    if (Moved.empty()) return 0;
    Parents.push_back(Moved.front()->Parent);
    std::sort(Parents.begin(), Parents.end());
    Parents.erase(std::unique(Parents.begin(), Parents.end()), Parents.end());
    for (PVxNode P : Parents) {
      uint32_t Index = 0;
      for (PVxNode C = P->FirstChild; C; C = C->NextSibling) C->Index = Index++;
      if (P != FRoot) RecomputeHiddenChildren(P);
    }
    InvalidateCache();
  }
  {
    TNodeWatches Watches(this, Moved);
    for (size_t I = 0; I < Watches.Size(); ++I)
      if (PVxNode N = Watches[I]) {
        FireOnNodeMoved(N);
        if (Watches[I]) NoteStructureChange(Watches[I], crNodeMoved);
      }
  }
  if (FUpdateCount == 0) {
    StartCacheValidation();
    RefreshScrollBars(true);
    Invalidate();
  }
  return Moved.size();
}

void TBaseVxTree::MoveNodeTo(PVxNode Source, PVxNode Target, TVxNodeAttachMode Mode, bool ChildrenOnly) {
  if (!Source || Source == FRoot || Mode == amNoWhere || IsReadOnly()) return;
  Assert(OwnerTreeOf(Source) == this, "The source tree must contain the source node.");
  if (Target == Source && !(ChildrenOnly && (Mode == amInsertBefore || Mode == amInsertAfter))) return;
  TBaseVxTree* TargetTree = Target ? OwnerTreeOf(Target) : this;
  if (!Target) {
    Target = FRoot;
    Mode = amAddChildFirst;
  }
  if (TargetTree == this) {
    if (Target != Source && Contains(Source, Target, FRoot)) ReportTreeError(SWrongMoveError, hcTFWrongMoveError);
    TNodeArray Nodes;
    if (ChildrenOnly) {
      // Last child first, each linked with Mode relative to Target.
      for (PVxNode C = Source->LastChild; C; C = C->PrevSibling) Nodes.push_back(C);
    } else {
      Nodes.push_back(Source);
    }
    MoveNodesTo(Nodes, Target, Mode);
    return;
  }
  // Into another tree: the nodes travel as node chunks, then leave this tree (only once
  // the other tree took them).
  TNodeWatch Watch(this, Source);
  if (!FireOnNodeMoving(Source, Target == TargetTree->FRoot ? nullptr : Target) || !Watch.Alive()) return;
  TMemoryStream S;
  if (ChildrenOnly) {
    for (PVxNode C = Source->FirstChild; C; C = C->NextSibling) WriteStreamNode(&S, C);
  } else {
    WriteStreamNode(&S, Source);
  }
  S.SetPosition(0);
  if (!TargetTree->InsertNodeChunks(&S, Target == TargetTree->FRoot ? nullptr : Target, Mode) || !Watch.Alive()) return;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  if (ChildrenOnly)
    RemoveChildren(Source, false);
  else
    RemoveNode(Source, true);
}

bool TBaseVxTree::InsertFromGlobal(HGLOBAL Data, PVxNode Target, TVxNodeAttachMode Mode) {
  if (!Data) return false;
  const size_t Total = GlobalSize(Data);
  const auto* P = static_cast<const uint8_t*>(GlobalLock(Data));
  if (!P || Total < 4) {
    if (P) GlobalUnlock(Data);
    return false;
  }
  uint32_t Size;
  std::memcpy(&Size, P, 4);
  // The stated size is trusted only as far as the block reaches.
  const std::string Bytes(reinterpret_cast<const char*>(P) + 4, std::min<size_t>(Size, Total - 4));
  GlobalUnlock(Data);
  TStringStream S(Bytes);
  return InsertNodeChunks(&S, Target, Mode);
}

bool TBaseVxTree::PasteFromOleClipboard() {
  if (IsReadOnly()) return false;
  if (!OpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) ReportTreeError(SClipboardFailed, hcTFClipboardFailed);
  TBaseVxTree* Source = nullptr;
  bool Result = false;
  {
    TScopeExit Close([] { CloseClipboard(); });
    if (HANDLE R = GetClipboardData(TreeReferenceFormat())) {
      Source = TreeFromReference(GlobalLock(R), GlobalSize(R));
      GlobalUnlock(R);
    }
    // A cut inside this tree moves the marked nodes themselves; nothing is copied or
    // deleted, so pasting onto (or into) a cut node cannot lose it: such a node stays.
    if (Source == this && HasState(tsCutPending)) {
      const TNodeArray Cut = CutCopyNodes(true);
      if (!Cut.empty()) {
        TVxNodeAttachMode Mode = FDefaultPasteMode;
        if (!FFocusedNode && Mode == amInsertBefore) Mode = amAddChildFirst;
        if (!FFocusedNode && Mode == amInsertAfter) Mode = amAddChildLast;
        // Each node is linked relative to the target, so these modes take them last first
        // to keep their order.
        TNodeArray Order = Cut;
        if (Mode == amInsertAfter || Mode == amAddChildFirst) std::reverse(Order.begin(), Order.end());
        SuspendUpdates();
        TUpdateResumer Resume(this);
        if (MoveNodesTo(Order, FFocusedNode, Mode) == 0) return false;
        UnmarkCutOrCopy();
        ChangeTreeStates({}, {tsCutPending});
        return true;
      }
    }
    Result = InsertFromGlobal(GetClipboardData(TreeDataFormat()), FFocusedNode, FDefaultPasteMode);
  }
  // A cut from another tree ends here: its marked nodes go (the pasted copies took their
  // place).
  if (Result && Source && Source != this && Source->HasState(tsCutPending)) Source->DeleteCutNodes();
  if (Result && Source == this) ChangeTreeStates({}, {tsCutPending});
  return Result;
}

void TBaseVxTree::HandleClipboardMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CUT: CutSelectionToClipboard(); break;
    case WM_COPY: CopySelectionToClipboard(); break;
    case WM_PASTE: PasteFromOleClipboard(); break;
    case WM_DESTROYCLIPBOARD:
      // Another program (or tree) replaced what this tree put there: a pending cut or
      // copy is over.
      if (!HasState(tsFlushingClipboard) && (HasState(tsCutPending) || HasState(tsCopyPending))) {
        UnmarkCutOrCopy();
        ChangeTreeStates({}, {tsCutPending, tsCopyPending});
        Invalidate();
      }
      break;
    default: break;
  }
}
