// The tree stream: a magic and version, a count of top-level nodes and one chunk per
// node (base data, then the children's chunks inside the base chunk, the application's
// chunk and, in the string tree, the caption). All numbers little-endian.
//
// Reading is hardened: before anything changes, the whole stream is walked once
// without recursion, checking every chunk size against what its container leaves, every
// child count against the bytes that could hold that many nodes, and the nesting depth.
// Nodes are then read into records that hang below the hidden root without being linked
// to it; only when everything was read do the old nodes go and the new ones come in. A
// malformed stream therefore raises its error and leaves the tree as it was.
#include <cstring>

#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_Stream.h"

namespace {

constexpr uint16_t StoredStateMask =
    0xDDE9;  // without nsChecking, nsCutOrCopy, nsDeleting, nsInitialUserData, nsHeightMeasured
// What a reader takes from the stored states: the flags that describe the node itself.
// The flags of an operation in progress (clearing), the bits no operation sets and the
// all-children-hidden flag (worked out from the children read) are dropped; a stream is
// outside data, and a node read as "being deleted" would be freed while still linked.
constexpr uint16_t ReadStateMask = (1u << nsInitialized) | (1u << nsDisabled) | (1u << nsExpanded) |
                                   (1u << nsHasChildren) | (1u << nsVisible) | (1u << nsSelected) | (1u << nsMultiline);
static_assert((ReadStateMask & ~StoredStateMask) == 0);

void PutU32(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
  P[2] = static_cast<uint8_t>(V >> 16);
  P[3] = static_cast<uint8_t>(V >> 24);
}
uint32_t GetU32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void ReadOrFail(TStream* S, void* Buffer, int32_t Count) {
  if (S->Read(Buffer, Count) != Count) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
}

void PatchChunkSize(TStream* Stream, int64_t Start, int64_t End) {
  uint8_t B[4];
  PutU32(B, static_cast<uint32_t>(End - Start - 8));
  Stream->Seek(Start + 4, soFromBeginning);
  Stream->WriteBuffer(B, 4);
  Stream->Seek(End, soFromBeginning);
}

}  // namespace

int32_t TreeStreamMaxDepth = 2048;
const uint32_t AllNodes = 0x7FFFFFFF;

// Walks the node chunks from the stream's position up to End without changing the
// tree; raises the tree error a reader would meet. TopCount limits the top-level nodes
// (as the reader does). The position is put back afterwards.
namespace {
// The stream's bytes seen through the few stream calls the validator makes: a memory
// stream is walked in place, any other stream through its own calls.
class TChunkSource {
 public:
  explicit TChunkSource(TStream* S) : FStream(S) {
    if (auto* M = dynamic_cast<TCustomMemoryStream*>(S)) {
      FMemory = static_cast<const uint8_t*>(M->GetMemory());
      FPos = S->GetPosition();
    }
  }
  int64_t GetPosition() { return FMemory ? FPos : FStream->GetPosition(); }
  void Seek(int64_t P) {
    if (FMemory)
      FPos = P;
    else
      FStream->Seek(P, soFromBeginning);
  }
  void Read(uint8_t* Buffer, int32_t Count) {
    if (!FMemory) return ReadOrFail(FStream, Buffer, Count);
    std::memcpy(Buffer, FMemory + FPos, static_cast<size_t>(Count));  // callers checked the bounds
    FPos += Count;
  }

 private:
  TStream* FStream;
  const uint8_t* FMemory = nullptr;
  int64_t FPos = 0;
};
}  // namespace

void ValidateTreeStream(TStream* Stream, int32_t Version, int64_t End, uint32_t TopCount) {
  const int64_t Start = Stream->GetPosition();
  End = std::min(End, Stream->GetSize());
  TChunkSource Source(Stream);
  const bool Counted = TopCount != AllNodes;
  const int32_t BaseSize = Version >= 2 ? 17 : 12;
  const int64_t MinNode = 8 + 8 + BaseSize;
  struct TFrame {
    int64_t NodeEnd;
    int64_t BaseEnd;
    uint32_t ChildrenLeft;
    bool InBase;
  };
  std::vector<TFrame> Stack;
  auto OpenNode = [&](int64_t Limit) {
    uint8_t H[8];
    const int64_t Pos = Source.GetPosition();
    if (Limit - Pos < 8) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
    Source.Read(H, 8);
    if (static_cast<int32_t>(GetU32(H)) != 1) ReportTreeError(SCorruptStream1, hcTFCorruptStream1);
    const int32_t Size = static_cast<int32_t>(GetU32(H + 4));
    if (Size < 0 || Size > Limit - Pos - 8) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
    if (static_cast<int32_t>(Stack.size()) >= TreeStreamMaxDepth) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
    Stack.push_back(TFrame{Pos + 8 + Size, 0, 0, false});
  };
  while (TopCount > 0 && Source.GetPosition() < End) {
    --TopCount;
    OpenNode(End);
    while (!Stack.empty()) {
      TFrame& F = Stack.back();
      const int64_t Pos = Source.GetPosition();
      if (F.InBase) {
        if (F.ChildrenLeft > 0) {
          --F.ChildrenLeft;
          OpenNode(F.BaseEnd);
          continue;
        }
        F.InBase = false;
        continue;
      }
      if (Pos == F.NodeEnd) {
        Stack.pop_back();
        continue;
      }
      if (F.NodeEnd - Pos < 8) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
      uint8_t H[8];
      Source.Read(H, 8);
      const int32_t Type = static_cast<int32_t>(GetU32(H));
      const int32_t Size = static_cast<int32_t>(GetU32(H + 4));
      const int64_t ContentStart = Pos + 8;
      if (Size > F.NodeEnd - ContentStart) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
      if (Type == 2) {
        if (Size < BaseSize) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
        uint8_t C[4];
        Source.Read(C, 4);
        const uint32_t ChildCount = GetU32(C);
        const int64_t BaseEnd = ContentStart + Size;
        if (static_cast<int64_t>(ChildCount) > (BaseEnd - ContentStart - BaseSize) / MinNode)
          ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
        Source.Seek(ContentStart + BaseSize);
        F.BaseEnd = BaseEnd;
        F.ChildrenLeft = ChildCount;
        F.InBase = true;
      } else {
        // User data, captions and unknown chunks: their content is opaque here.
        if (Size > 0) Source.Seek(ContentStart + Size);
      }
      if (Source.GetPosition() > F.NodeEnd) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
    }
  }
  // A counted stream that ends before all its nodes is truncated.
  if (Counted && TopCount > 0) ReportTreeError(SStreamTooSmall, hcTFStreamTooSmall);
  Stream->Seek(Start, soFromBeginning);
}

// ---------------------------------------------------------------------------------------
// Writing.

void TBaseVxTree::WriteStreamNode(TStream* Stream, PVxNode Node) {
  if (HasMiscOption(toInitOnSave)) {
    if (!Node->Has(nsInitialized)) InitializeNode(Node);
    if (Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
  }
  const int64_t Start = Stream->GetPosition();
  uint8_t H[8];
  PutU32(H, 1);
  PutU32(H + 4, 0);
  Stream->WriteBuffer(H, 8);
  WriteNodeChunks(Stream, Node);
  PatchChunkSize(Stream, Start, Stream->GetPosition());
}

void TBaseVxTree::WriteNodeChunks(TStream* Stream, PVxNode Node) {
  const int64_t Start = Stream->GetPosition();
  uint8_t B[25];
  PutU32(B, 2);
  PutU32(B + 4, 0);
  PutU32(B + 8, Node->ChildCount);
  PutU32(B + 12, Node->NodeHeight);
  const uint16_t States = Node->States & StoredStateMask;
  B[16] = static_cast<uint8_t>(States);
  B[17] = static_cast<uint8_t>(States >> 8);
  B[18] = Node->Align;
  B[19] = Node->CheckState;
  B[20] = Node->CheckType;
  PutU32(B + 21, 0);
  Stream->WriteBuffer(B, 25);
  // Children are written whenever their records exist: a node that was never
  // initialized but already has children (SetChildCount on it) must come back with
  // them, since ChildCount above announces them to the reader.
  for (PVxNode Child = Node->FirstChild; Child; Child = Child->NextSibling) WriteStreamNode(Stream, Child);
  PatchChunkSize(Stream, Start, Stream->GetPosition());
  // The application's chunk, dropped again when the handler wrote nothing.
  const int64_t UserStart = Stream->GetPosition();
  uint8_t U[8];
  PutU32(U, 4);
  PutU32(U + 4, 0);
  Stream->WriteBuffer(U, 8);
  FireOnSaveNode(Node, Stream);
  const int64_t UserEnd = Stream->GetPosition();
  if (UserEnd == UserStart + 8) {
    Stream->Seek(UserStart, soFromBeginning);
    Stream->SetSize(UserStart);
  } else {
    PatchChunkSize(Stream, UserStart, UserEnd);
  }
}

void TBaseVxTree::SaveToStream(TStream* Stream, PVxNode Node) {
  static const uint8_t Magic[12] = {0x45, 0x20, 0x56, 0x00, 0x54, 0x00, 0x02, 0x00, 0x20, 0x00, 0x46, 0x20};
  Stream->WriteBuffer(Magic, 12);
  uint8_t C[4];
  if (Node && Node != FRoot) {
    PutU32(C, 1);
    Stream->WriteBuffer(C, 4);
    WriteStreamNode(Stream, Node);
    return;
  }
  PutU32(C, FRoot->ChildCount);
  Stream->WriteBuffer(C, 4);
  for (PVxNode Run = FRoot->FirstChild; Run; Run = Run->NextSibling) WriteStreamNode(Stream, Run);
}

// ---------------------------------------------------------------------------------------
// Reading.

void TBaseVxTree::ReadStreamNode(TStream* Stream, int32_t Version, PVxNode Node) {
  uint8_t H[8];
  ReadOrFail(Stream, H, 8);
  if (static_cast<int32_t>(GetU32(H)) != 1) ReportTreeError(SCorruptStream1, hcTFCorruptStream1);
  const int64_t End = Stream->GetPosition() + static_cast<int32_t>(GetU32(H + 4));
  if (++FStreamDepth > TreeStreamMaxDepth) {
    --FStreamDepth;
    ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
  }
  TCountRestorer Depth(FStreamDepth);
  while (Stream->GetPosition() < End) {
    ReadOrFail(Stream, H, 8);
    const int32_t Size = static_cast<int32_t>(GetU32(H + 4));
    if (Size > End - Stream->GetPosition()) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
    ReadStreamChunk(Stream, Version, Node, static_cast<int32_t>(GetU32(H)), Size);
  }
  if (Stream->GetPosition() != End) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
}

bool TBaseVxTree::ReadStreamChunk(TStream* Stream, int32_t Version, PVxNode Node, int32_t ChunkType,
                                  int32_t ChunkSize) {
  const int64_t ChunkEnd = Stream->GetPosition() + std::max(ChunkSize, 0);
  switch (ChunkType) {
    case 2: {
      const int32_t BaseSize = Version >= 2 ? 17 : 12;
      if (ChunkSize < BaseSize) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
      uint8_t B[17];
      ReadOrFail(Stream, B, BaseSize);
      const uint32_t ChildCount = GetU32(B);
      const uint32_t Height = GetU32(B + 4);
      uint16_t States;
      const uint8_t* Rest;
      if (Version >= 2) {
        States = static_cast<uint16_t>(B[8] | B[9] << 8);
        Rest = B + 10;
      } else {
        States = B[8];
        States |= 1u << ((States & 0x80) ? nsSelected : nsVisible);
        Rest = B + 9;
      }
      // A node whose application data came in an earlier chunk keeps that mark.
      Node->States = static_cast<uint16_t>((States & ReadStateMask) | (Node->States & (1u << nsInitialUserData)));
      Node->NodeHeight = static_cast<uint16_t>(Height);
      Node->TotalHeight = Node->NodeHeight;
      Node->Align = Rest[0];
      Node->CheckState = Rest[1] <= chsMixedPressed ? Rest[1] : uint8_t(chsUnchecked);
      Node->CheckType = Rest[2] <= chtButton ? Rest[2] : uint8_t(chtNone);
      const int32_t MinNode = 8 + 8 + BaseSize;
      if (static_cast<int64_t>(ChildCount) > (ChunkEnd - Stream->GetPosition()) / MinNode)
        ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
      for (uint32_t I = 0; I < ChildCount; ++I) {
        // Linked by hand: totals are computed once the subtree is complete.
        PVxNode Child = AllocateNode();
        Child->Parent = Node;
        Child->PrevSibling = Node->LastChild;
        Child->Index = Node->LastChild ? Node->LastChild->Index + 1 : 0;
        if (Node->LastChild)
          Node->LastChild->NextSibling = Child;
        else
          Node->FirstChild = Child;
        Node->LastChild = Child;
        ++Node->ChildCount;
        ReadStreamNode(Stream, Version, Child);
      }
      if (Stream->GetPosition() > ChunkEnd) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
      return true;
    }
    case 4: {
      if (ChunkSize <= 0) return true;
      const int64_t Before = Stream->GetPosition();
      // The application may attach data to the node here: it hears of the node when it is
      // freed, initialized or not.
      Node->Include(nsInitialUserData);
      FireOnLoadNode(Node, Stream);
      const bool Moved = Stream->GetPosition() != Before;
      Stream->Seek(ChunkEnd, soFromBeginning);
      return Moved;
    }
    default: Stream->Seek(ChunkEnd, soFromBeginning); return false;
  }
}

void TBaseVxTree::SkipStreamNode(TStream* Stream) {
  uint8_t H[8];
  ReadOrFail(Stream, H, 8);
  if (static_cast<int32_t>(GetU32(H)) != 1) ReportTreeError(SCorruptStream1, hcTFCorruptStream1);
  const int32_t Size = static_cast<int32_t>(GetU32(H + 4));
  if (Size < 0 || Size > Stream->GetSize() - Stream->GetPosition())
    ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
  Stream->Seek(Size, soFromCurrent);
}

// Frees records read but not linked into the tree (iteratively, deepest first).
void TBaseVxTree::FreeStagedNodes(std::vector<PVxNode>& Staged) {
  std::vector<PVxNode> Work(Staged.begin(), Staged.end());
  Staged.clear();
  while (!Work.empty()) {
    PVxNode N = Work.back();
    if (N->FirstChild) {
      PVxNode C = N->FirstChild;
      N->FirstChild = C->NextSibling;
      C->NextSibling = nullptr;
      Work.push_back(C);
      continue;
    }
    Work.pop_back();
    FreeNodeMemory(N);
  }
}

// Counts and heights of a subtree read from a stream (post-order, without recursion).
void TBaseVxTree::ComputeSubtreeTotals(PVxNode Top) {
  PVxNode Run = Top;
  // Descend to the first leaf, then walk in post-order.
  while (Run->FirstChild) Run = Run->FirstChild;
  while (true) {
    uint32_t Count = 1;
    uint64_t Height = Run->NodeHeight;
    const bool Expanded = Run->Has(nsExpanded);
    bool AnyVisible = false;
    for (PVxNode C = Run->FirstChild; C; C = C->NextSibling) {
      Count += C->TotalCount;
      if (C->Has(nsVisible)) {
        AnyVisible = true;
        if (Expanded) Height += C->TotalHeight;
      }
    }
    Run->TotalCount = Count;
    Run->TotalHeight = Height;
    if (Run->FirstChild) {
      Run->Include(nsHasChildren);
      if (AnyVisible)
        Run->Exclude(nsAllChildrenHidden);
      else
        Run->Include(nsAllChildrenHidden);
    }
    if (Run == Top) break;
    if (Run->NextSibling) {
      Run = Run->NextSibling;
      while (Run->FirstChild) Run = Run->FirstChild;
    } else {
      Run = Run->Parent;
    }
  }
}

void TBaseVxTree::ReadStagedNodes(TStream* Stream, int32_t Version, PVxNode Parent, uint32_t Count,
                                  std::vector<PVxNode>& Staged) {
  const int64_t Size = Stream->GetSize();
  ValidateTreeStream(Stream, Version, Size, Count);
  while (Stream->GetPosition() < Size && Count > 0) {
    --Count;
    PVxNode Node = AllocateNode();
    Node->Parent = Parent;  // upward walks of event handlers work; the parent does not list it yet
    Staged.push_back(Node);
    ReadStreamNode(Stream, Version, Node);
    ComputeSubtreeTotals(Node);
  }
}

void TBaseVxTree::LinkStagedNodes(std::vector<PVxNode>& Staged, PVxNode Target, TVxNodeAttachMode Mode) {
  TStructureGuard Guard(this);  // one halt of the cache validation for all the nodes
  // The selection follows the stored flags (one node only without multiselect); it is
  // added once for all the nodes, as adding merges with the whole selection.
  TNodeArray Selected;
  PVxNode Parent = nullptr;
  // Linking leaves the siblings' indexes alone; they are numbered once at the end (else
  // every node renumbers all that follow it).
  TScopedValue<bool> Defer(FDeferReindex, true);
  for (PVxNode Node : Staged) {
    Node->Parent = nullptr;
    Node->NextSibling = Node->PrevSibling = nullptr;
    ConnectNode(Node, Target, Mode, this);
    Parent = Node->Parent;
    // The next node goes after this one, so that the nodes keep their order in every mode.
    Target = Node;
    Mode = amInsertAfter;
    PVxNode Stop = Node->NextSibling;
    for (PVxNode Run = Node; Run && Run != Stop;) {
      if (Run->Has(nsSelected)) {
        if (HasSelectionOption(toMultiSelect)) {
          Run->Exclude(nsSelected);
          Selected.push_back(Run);
        } else {
          Run->Exclude(nsSelected);
        }
      }
      if (Run->FirstChild) {
        Run = Run->FirstChild;
      } else {
        while (Run != Node && !Run->NextSibling) Run = Run->Parent;
        Run = Run == Node ? nullptr : Run->NextSibling;
      }
    }
  }
  if (Parent) {
    uint32_t Index = 0;
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) C->Index = Index++;
  }
  FDeferReindex = false;
  if (!Selected.empty()) AddNodesToSelection(Selected.data(), static_cast<int32_t>(Selected.size()), false);
  Staged.clear();
}

void TBaseVxTree::LoadFromStream(TStream* Stream) {
  if (IsReadOnly()) return;
  uint8_t Magic[12];
  if (Stream->Read(Magic, 12) != 12) ReportTreeError(SStreamTooSmall, hcTFStreamTooSmall);
  auto Unit = [&](int I) { return static_cast<uint16_t>(Magic[2 * I] | Magic[2 * I + 1] << 8); };
  if (Unit(0) != 0x2045 || Unit(1) != u'V' || Unit(2) != u'T' || Unit(5) != 0x2046)
    ReportTreeError(SWrongStreamFormat, hcTFWrongStreamFormat);
  const int32_t Version = Unit(3);
  if (Version > 2) ReportTreeError(SWrongStreamVersion, hcTFWrongStreamVersion);
  uint32_t Count = AllNodes;
  if (Version == 2) {
    uint8_t C[4];
    if (Stream->Read(C, 4) != 4) ReportTreeError(SStreamTooSmall, hcTFStreamTooSmall);
    Count = GetU32(C);
  }
  std::vector<PVxNode> Staged;
  struct TStagedFree {
    TBaseVxTree* T;
    std::vector<PVxNode>& S;
    ~TStagedFree() {
      if (!S.empty()) T->FreeStagedNodes(S);
    }
  } Guard{this, Staged};
  ReadStagedNodes(Stream, Version, FRoot, Count, Staged);
  DeleteAllNodes();
  SuspendUpdates();
  TUpdateResumer Resume(this);
  LinkStagedNodes(Staged, FRoot, amAddChildLast);
  FireOnNodeCopied(nullptr);
}

void TBaseVxTree::LoadFromFile(const std::string& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

bool TBaseVxTree::InsertNodeChunks(TStream* Stream, PVxNode Target, TVxNodeAttachMode Mode) {
  if (IsReadOnly()) return false;
  if (!Target) Target = FRoot;
  if (Target == FRoot) {
    if (Mode == amInsertBefore) Mode = amAddChildFirst;
    if (Mode == amInsertAfter) Mode = amAddChildLast;
  }
  std::vector<PVxNode> Staged;
  struct TStagedFree {
    TBaseVxTree* T;
    std::vector<PVxNode>& S;
    ~TStagedFree() {
      if (!S.empty()) T->FreeStagedNodes(S);
    }
  } Guard{this, Staged};
  const PVxNode Parent = (Mode == amAddChildFirst || Mode == amAddChildLast) ? Target : Target->Parent;
  ReadStagedNodes(Stream, 2, Parent, AllNodes, Staged);
  SuspendUpdates();
  TUpdateResumer Resume(this);
  std::vector<PVxNode> Nodes = Staged;
  LinkStagedNodes(Staged, Target, Mode);
  for (PVxNode N : Nodes) {
    if (!FireOnNodeCopying(N, Target == FRoot ? nullptr : Target)) {
      DeleteNode(N);
      continue;
    }
    FireOnNodeCopied(N);
    NoteStructureChange(N, crNodeAdded);
  }
  return true;
}
