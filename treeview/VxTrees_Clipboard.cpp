// Sorting of sibling lists and the clipboard operations of the tree: copy and cut put the
// selection on the clipboard as "Kelvora Tree Data" (node chunks), with a reference to
// the source tree and, for string trees, as text, CSV, HTML and RTF; paste inserts the
// node chunks. Text also reaches other programs through the X clipboard.
#include <algorithm>
#include <map>
#include <random>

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

void TBaseVxTree::CollectClipboardFormats(TFormatEtcArray& Formats) {}

HRESULT TBaseVxTree::RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) {
  return static_cast<HRESULT>(0x80004005u);  // E_FAIL: no data objects on this platform; see CopySelectionToClipboard
}

void TBaseVxTree::CopySelectionToClipboard() {
  if (FSelectionCount == 0) return;
  // The clipboard receives every rendering now (the platform's clipboard holds data,
  // not data objects): the node chunks, the reference and, for string trees, the texts.
  TMemoryStream S;
  for (PVxNode N : SortedSelection(true)) WriteStreamNode(&S, N);
  std::string Chunks(4, '\0');
  const uint32_t Size = static_cast<uint32_t>(S.GetSize());
  std::memcpy(Chunks.data(), &Size, 4);
  Chunks.append(static_cast<const char*>(S.GetMemory()), Size);
  std::string Reference(8, '\0');
  const uint32_t Pid = GetCurrentProcessId(), Token = TreeToken();
  std::memcpy(Reference.data(), &Pid, 4);
  std::memcpy(Reference.data() + 4, &Token, 4);
  HWND Owner = HandleAllocated() ? GetHandle() : nullptr;
  if (!OpenClipboard(Owner)) ReportTreeError(SClipboardFailed, hcTFClipboardFailed);
  EmptyClipboard();
  SetClipboardData(TreeDataFormat(), GlobalOf(Chunks));
  SetClipboardData(TreeReferenceFormat(), GlobalOf(Reference));
  if (auto* ST = dynamic_cast<TCustomVxStringTree*>(this)) {
    for (UINT F : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), CF_CSV(), CF_HTML(), CF_RTF(), CF_RTFNOOBJS()}) {
      const std::string Bytes = ST->ExportFormat(F, rkSelected);
      if (!Bytes.empty()) SetClipboardData(F, GlobalOf(Bytes));
    }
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
    Result = InsertFromGlobal(GetClipboardData(TreeDataFormat()), FFocusedNode, FDefaultPasteMode);
  }
  // A cut ends here: the source's marked nodes go (the pasted copies took their place).
  if (Result && Source && Source->HasState(tsCutPending)) Source->DeleteCutNodes();
  return Result;
}

void TBaseVxTree::HandleClipboardMessage(TMessage& Message) {}
