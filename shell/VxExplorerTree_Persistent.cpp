// The explorer tree's saved state: stream forms and the storage tree keyed by PIDLs. The
// parts that walk a live tree (save and restore) are in VxExplorerTree_State.cpp.
#include "shell/VxExplorerTree_Persistent.h"

#include <algorithm>
#include <cstring>

#include "classlib/Exceptions.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "shell/VxWideStrings.h"

namespace {

// --- PIDL bytes (the public item-ID-list layout: u16 cb, cb-2 bytes, ..., u16 0) --------

uint16_t ItemSize(const void* P) {
  uint16_t Cb;
  std::memcpy(&Cb, P, 2);
  return Cb;
}

// Bytes of the list including the terminator.
size_t PIDLBytes(LPCITEMIDLIST P) {
  // No list counts as 0 bytes, but the desktop's empty list counts as 2, so the two stay distinct
  // in the stream form.
  if (!P) return 0;
  auto* B = reinterpret_cast<const uint8_t*>(P);
  size_t N = 0;
  // Each size field covers itself, so adding it steps to the next one. Items of 20 and 30 bytes
  // give N = 20, then 50, and the result is 52 with the terminator.
  for (uint16_t Cb; (Cb = ItemSize(B + N)) != 0;) N += Cb;
  return N + 2;
}

// Both a null list and the desktop give 0, so a caller that must tell them apart uses
// IsDesktopPIDL.
int32_t PIDLItemCount(LPCITEMIDLIST P) {
  if (!P) return 0;
  auto* B = reinterpret_cast<const uint8_t*>(P);
  int32_t Count = 0;
  for (uint16_t Cb; (Cb = ItemSize(B)) != 0; B += Cb) ++Count;
  return Count;
}

bool IsDesktopPIDL(LPCITEMIDLIST P) { return P && ItemSize(P) == 0; }

// The buffer must come from the task allocator because TPIDLFree gives it back with CoTaskMemFree.
LPITEMIDLIST AllocPIDL(size_t Bytes) { return static_cast<LPITEMIDLIST>(CoTaskMemAlloc(Bytes)); }

TOwnedPIDL CopyPIDL(LPCITEMIDLIST P) {
  if (!P) return nullptr;
  size_t N = PIDLBytes(P);
  LPITEMIDLIST R = AllocPIDL(N);
  if (!R) throw EOutOfMemory(SOutOfMemory);
  std::memcpy(R, P, N);
  return TOwnedPIDL(R);
}

TOwnedPIDL EmptyPIDL() {
  LPITEMIDLIST R = AllocPIDL(2);
  if (!R) throw EOutOfMemory(SOutOfMemory);
  std::memset(R, 0, 2);
  return TOwnedPIDL(R);
}

// The last item ID inside P (P itself for the desktop).
LPITEMIDLIST LastItem(LPITEMIDLIST P) {
  // The result points into P's own buffer: it owns nothing and dies with P. As P's terminator
  // follows the last item, the result is itself a valid one-item list. With items of 20 and 30
  // bytes it is P + 20.
  auto* B = reinterpret_cast<uint8_t*>(P);
  uint8_t* Last = B;
  for (uint16_t Cb; (Cb = ItemSize(B)) != 0; B += Cb) Last = B;
  return reinterpret_cast<LPITEMIDLIST>(Last);
}

// Parent + one item ID.
TOwnedPIDL JoinPIDL(LPCITEMIDLIST Parent, LPCITEMIDLIST Item) {
  // The parent's terminator is left off so that the item can follow directly. A 52-byte parent and
  // a 30-byte item give A = 50, I = 30 and a new list of 82 bytes. A null parent joins like the
  // desktop, with A = 0.
  size_t A = Parent ? PIDLBytes(Parent) - 2 : 0;
  size_t I = Item ? ItemSize(Item) : 0;
  LPITEMIDLIST R = AllocPIDL(A + I + 2);
  if (!R) throw EOutOfMemory(SOutOfMemory);
  auto* B = reinterpret_cast<uint8_t*>(R);
  if (A) std::memcpy(B, Parent, A);
  if (I) std::memcpy(B + A, Item, I);
  std::memset(B + A + I, 0, 2);
  return TOwnedPIDL(R);
}

// A copy of P without its last item ID.
TOwnedPIDL ParentPIDL(LPCITEMIDLIST P) {
  // Keep is the offset of the last item, so a 52-byte list of items 20 and 30 keeps 20 bytes and
  // becomes 22 long. For the desktop LastItem returns P itself, Keep is 0 and the result is again
  // the empty list. P must not be null.
  size_t Keep =
      reinterpret_cast<const uint8_t*>(LastItem(const_cast<LPITEMIDLIST>(P))) - reinterpret_cast<const uint8_t*>(P);
  LPITEMIDLIST R = AllocPIDL(Keep + 2);
  if (!R) throw EOutOfMemory(SOutOfMemory);
  std::memcpy(R, P, Keep);
  std::memset(reinterpret_cast<uint8_t*>(R) + Keep, 0, 2);
  return TOwnedPIDL(R);
}

// This is stricter than the shell's CompareIDs, which may call two lists with different bytes the
// same item. Two null lists are equal, and a null list differs from the desktop's.
bool PIDLsEqualBytes(LPCITEMIDLIST A, LPCITEMIDLIST B) {
  if (!A || !B) return A == B;
  size_t N = PIDLBytes(A);
  return N == PIDLBytes(B) && std::memcmp(A, B, N) == 0;
}

// Item order of a folder: CompareIDs by column 0, its low byte read as a signed number.
int CompareInFolder(IShellFolder* Folder, LPCITEMIDLIST A, LPCITEMIDLIST B) {
  if (!Folder) return 0;
  HRESULT Hr = Folder->CompareIDs(0, A, B);
  // CompareIDs returns its order in the low bits of a success code. A low byte of 0xFF becomes -1
  // (A before B), 0x01 becomes 1, and 0 means the same item.
  return static_cast<int8_t>(static_cast<uint32_t>(Hr) & 0xFF);
}

TKETDesktopFolderSource GDesktopFolderSource = nullptr;

// The caller owns the returned reference and must release it. Failure gives nullptr, which the
// callers test for.
IShellFolder* BindDesktopFolder() {
  IShellFolder* F = nullptr;
  HRESULT Hr = GDesktopFolderSource ? GDesktopFolderSource(&F) : SHGetDesktopFolder(&F);
  return FAILED(Hr) ? nullptr : F;
}

// --- Stream fields ---------------------------------------------------------------------

int64_t BytesLeft(TStream* S) { return std::max<int64_t>(0, S->GetSize() - S->GetPosition()); }

uint32_t ReadU32(TStream* S) {
  uint32_t V;
  S->ReadBuffer(&V, 4);
  return V;
}
uint8_t ReadU8(TStream* S) {
  uint8_t V;
  S->ReadBuffer(&V, 1);
  return V;
}
void WriteU32(TStream* S, uint32_t V) { S->WriteBuffer(&V, 4); }
void WriteU8(TStream* S, uint8_t V) { S->WriteBuffer(&V, 1); }

// A count of items each at least MinBytes long: raises EReadError when the stream cannot
// hold that many, so no reader reserves memory for a count the stream does not back.
uint32_t ReadCount(TStream* S, int64_t MinBytes) {
  // The count is taken off the stream first, so BytesLeft covers only what follows it. With 100
  // bytes left and MinBytes 19 the limit is 5, and a count of 6 raises.
  uint32_t N = ReadU32(S);
  if (static_cast<int64_t>(N) > BytesLeft(S) / std::max<int64_t>(1, MinBytes)) throw EReadError(SReadError);
  return N;
}

// The version field of a streamable object or list, checked the same way as the base.
int32_t ReadVersion(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // Callers pass their own Version and flag on to nested objects, not the number returned here, so
  // with the flag set each nested object reads a version field of its own.
  return ReadVerFromStream ? static_cast<int32_t>(ReadU32(S)) : Version;
}

// The length counts 16-bit units, not bytes, hence the minimum of 2 bytes per unit and the
// doubling below.
std::u16string ReadWideText(TStream* S) {
  uint32_t N = ReadCount(S, 2);
  std::u16string T(N, u'\0');
  if (N) S->ReadBuffer(T.data(), static_cast<int32_t>(N * 2));
  return T;
}
void WriteWideText(TStream* S, const std::u16string& T) {
  WriteU32(S, static_cast<uint32_t>(T.size()));
  if (!T.empty()) S->WriteBuffer(T.data(), static_cast<int32_t>(T.size() * 2));
}

// Elements are read as raw memory, so T must be a plain type of fixed size. The count is in
// elements: three uint16_t values take 4 + 6 bytes.
template <class T>
void ReadArray(TStream* S, std::vector<T>& A) {
  uint32_t N = ReadCount(S, sizeof(T));
  A.assign(N, T{});
  if (N) S->ReadBuffer(A.data(), static_cast<int32_t>(N * sizeof(T)));
}
template <class T>
void WriteArray(TStream* S, const std::vector<T>& A) {
  WriteU32(S, static_cast<uint32_t>(A.size()));
  if (!A.empty()) S->WriteBuffer(A.data(), static_cast<int32_t>(A.size() * sizeof(T)));
}

// Smallest stream form of one node storage / leaf node / view (for bounding counts).
constexpr int64_t MinStorageBytes = 4 + 1 + 1 + 1 + 4 + 4 + 4;
constexpr int64_t MinLeafBytes = 1 + 4;

}  // namespace

KLV_CLASS_IMPL(TNodeStorageList)
KLV_CLASS_IMPL(TNodeStorage)
KLV_CLASS_IMPL(TRootNodeStorage)
KLV_CLASS_IMPL(TLeafNode)
KLV_CLASS_IMPL(TLeafNodeList)
KLV_CLASS_IMPL(TKETPersistent)
KLV_CLASS_IMPL(TView)
KLV_CLASS_IMPL(TViewList)
KLV_CLASS_IMPL(TViewManager)
KLV_CLASS_IMPL(TGlobalViewManager)

void SetKETDesktopFolderForTest(TKETDesktopFolderSource Source) { GDesktopFolderSource = Source; }

void TPIDLFree::operator()(ITEMIDLIST* P) const { CoTaskMemFree(P); }

// The desktop is written as the count 2 and two zero bytes, a null list as the count 0 alone, so
// KETReadPIDL gives back the right one of the two.
void KETWritePIDL(TStream* S, LPCITEMIDLIST PIDL) {
  uint32_t N = static_cast<uint32_t>(PIDLBytes(PIDL));
  WriteU32(S, N);
  if (N) S->WriteBuffer(PIDL, static_cast<int32_t>(N));
}

TOwnedPIDL KETReadPIDL(TStream* S) {
  // Read as signed, so a field of 0xFFFFFFFF is -1 and means no PIDL, not a huge length.
  int32_t N = static_cast<int32_t>(ReadU32(S));
  if (N <= 0) return nullptr;
  // One byte cannot hold even the terminator, so a count of 1 is refused along with counts beyond
  // the stream's end.
  if (N < 2 || N > BytesLeft(S)) throw EReadError(SReadError);
  LPITEMIDLIST P = AllocPIDL(static_cast<size_t>(N));
  if (!P) throw EOutOfMemory(SOutOfMemory);
  // Ownership is taken before the read, so the buffer is freed when ReadBuffer or one of the
  // checks below raises.
  TOwnedPIDL Owned(P);
  S->ReadBuffer(P, N);
  // The item sizes must chain exactly to a terminator in the last two bytes.
  auto* B = reinterpret_cast<const uint8_t*>(P);
  int32_t At = 0;
  while (true) {
    // Both bytes of the size field must lie inside the buffer before ItemSize reads them; a size
    // that leads past the end is caught here on the next round.
    if (At + 2 > N) throw EReadError(SReadError);
    uint16_t Cb = ItemSize(B + At);
    if (Cb == 0) break;
    // An item includes its own two-byte size field, so a size of 1 is impossible.
    if (Cb < 2) throw EReadError(SReadError);
    At += Cb;
  }
  // With N = 52 and items of 20 and 30 bytes, At stops at 50 and passes. A zero size already at 20
  // gives 22, not 52, and raises, so no stray bytes hide behind the terminator.
  if (At + 2 != N) throw EReadError(SReadError);
  return Owned;
}

// Each kind takes the bit of its enum value, so skCheckState with skUserObject gives 1 + 4 = 5.
// The enum order is therefore part of the stream format.
uint8_t StorageKindsToByte(const TStorageKinds& Kinds) {
  uint8_t B = 0;
  for (int I = 0; I < 3; ++I)
    if (Kinds.Contains(static_cast<TStorageKind>(I))) B |= static_cast<uint8_t>(1u << I);
  return B;
}

// Bits above the third are ignored, so 0xFF reads as all three kinds.
TStorageKinds StorageKindsFromByte(uint8_t B) {
  TStorageKinds K;
  for (int I = 0; I < 3; ++I)
    if (B & (1u << I)) K.Include(static_cast<TStorageKind>(I));
  return K;
}

// --- TNodeStorageList ---------------------------------------------------------------------

TNodeStorageList::~TNodeStorageList() = default;

// Index must lie in 0..Count, and the list does not check the order: the caller picks the place
// that keeps it sorted, as FindChild does with its search.
void TNodeStorageList::Insert(int32_t Index, std::unique_ptr<TNodeStorage> S) {
  FItems.insert(FItems.begin() + Index, std::move(S));
}

// Matches by address, not by PIDL, and hands ownership to the caller. Dropping the result destroys
// the storage with its whole subtree. A storage that is not in this list gives nullptr.
std::unique_ptr<TNodeStorage> TNodeStorageList::Take(TNodeStorage* S) {
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if (It->get() == S) {
      // The pointer is moved out before the erase, which would otherwise destroy the storage.
      auto R = std::move(*It);
      FItems.erase(It);
      return R;
    }
  return nullptr;
}

void TNodeStorageList::Clear() { FItems.clear(); }

void TNodeStorageList::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableList::SaveToStream(S, Version, WriteVerToStream);
  WriteU32(S, static_cast<uint32_t>(FItems.size()));
  for (auto& It : FItems) It->SaveToStream(S, Version, WriteVerToStream);
}

void TNodeStorageList::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // The nesting limit is tested before anything is read, since lists and storages load each other
  // recursively and a deep stream would otherwise use up the call stack.
  if (FDepth > KETMaxStorageDepth) throw EReadError(SReadError);
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  uint32_t N = ReadCount(S, MinStorageBytes);
  std::vector<std::unique_ptr<TNodeStorage>> Read;
  Read.reserve(N);
  IShellFolder* Desktop = BindDesktopFolder();
  // A stream that fails half-way still lets the folder go.
  TScopeExit ReleaseDesktop([Desktop] {
    if (Desktop) Desktop->Release();
  });
  for (uint32_t I = 0; I < N; ++I) {
    auto Node = std::make_unique<TNodeStorage>(nullptr, nullptr);
    // Each storage is read in full, subtree included, before it is decided whether to keep it. A
    // dropped one has thus used up its bytes and the next one starts at the right place.
    Node->LoadFields(S, Version, ReadVerFromStream, FDepth + 1);
    // Keep only storages whose item still exists in the shell.
    bool Keep = false;
    LPCITEMIDLIST P = Node->AbsolutePIDL();
    // The desktop has no parent folder to ask, so it is kept unchecked. Without a desktop folder
    // to bind from, it is the only kind of item that is kept.
    if (IsDesktopPIDL(P)) {
      Keep = true;
    } else if (P && Desktop) {
      TOwnedPIDL Parent = ParentPIDL(P);
      LPCITEMIDLIST Last = LastItem(const_cast<LPITEMIDLIST>(P));
      IShellFolder* Folder = nullptr;
      if (PIDLItemCount(P) == 1) {
        // The parent of a one-item list is the desktop folder itself. The extra reference balances
        // the Release below, which is shared with the folders bound by BindToObject.
        Folder = Desktop;
        Folder->AddRef();
      } else if (FAILED(Desktop->BindToObject(Parent.get(), nullptr, IID_IShellFolder,
                                              reinterpret_cast<void**>(&Folder)))) {
        Folder = nullptr;
      }
      if (Folder) {
        // SFGAO_VALIDATE makes the folder check that the item really exists instead of answering
        // from the item ID alone; only success matters, and the returned attributes are not used.
        ULONG Attrs = SFGAO_FOLDER | SFGAO_VALIDATE;
        Keep = SUCCEEDED(Folder->GetAttributesOf(1, &Last, &Attrs));
        Folder->Release();
      }
    }
    if (Keep) Read.push_back(std::move(Node));
  }
  // The old items are replaced only here, after all reads, so an exception leaves the list as it
  // was.
  FItems = std::move(Read);
  StreamVersion = V;
}

// --- TNodeStorage ---------------------------------------------------------------------------

TNodeStorage::TNodeStorage(LPITEMIDLIST AAbsolutePIDL, TNodeStorage* AParentNode)
    : FAbsolutePIDL(AAbsolutePIDL), FParentNode(AParentNode) {
  // Set in the body because FRelativePIDL is declared before FAbsolutePIDL and would be
  // initialised first. It points into the absolute list's buffer and must be recomputed whenever
  // that buffer changes.
  FRelativePIDL = FAbsolutePIDL ? LastItem(FAbsolutePIDL.get()) : nullptr;
}

TNodeStorage::~TNodeStorage() {
  if (FShellFolder) FShellFolder->Release();
}

void TNodeStorage::SetAbsolutePIDL(TOwnedPIDL P) {
  // Moving the new list in frees the old buffer, which leaves FRelativePIDL dangling until the
  // next line. The cached folder belongs to the old PIDL, so it is released too and bound again on
  // demand.
  FAbsolutePIDL = std::move(P);
  FRelativePIDL = FAbsolutePIDL ? LastItem(FAbsolutePIDL.get()) : nullptr;
  if (FShellFolder) {
    FShellFolder->Release();
    FShellFolder = nullptr;
  }
}

TNodeStorageList* TNodeStorage::EnsureChildNodes() {
  if (!FChildNodes) {
    FChildNodes = std::make_unique<TNodeStorageList>();
    // Counts this storage and its ancestors: 1 for the root, 2 for a child of the root. The list
    // carries the depth of its owner, not of its items.
    int32_t Depth = 1;
    for (TNodeStorage* P = FParentNode; P; P = P->FParentNode) ++Depth;
    FChildNodes->FDepth = Depth;
  }
  return FChildNodes.get();
}

// Recurses up the parents, so the first call binds and caches each folder on the way. A storage
// without a parent gets the desktop folder. The reference stays with the storage, so callers must
// not release it. A failed bind is not remembered and is tried again on the next call.
IShellFolder* TNodeStorage::GetShellFolder() {
  if (FShellFolder) return FShellFolder;
  if (!FParentNode) {
    FShellFolder = BindDesktopFolder();
  } else if (IShellFolder* ParentFolder = FParentNode->GetShellFolder(); ParentFolder && FRelativePIDL) {
    IShellFolder* F = nullptr;
    if (SUCCEEDED(ParentFolder->BindToObject(FRelativePIDL, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&F))))
      FShellFolder = F;
  }
  return FShellFolder;
}

// Kinds, check fields and columns stay as they are; only the PIDL, the folder, the children and,
// on request, the user object go.
void TNodeStorage::Clear(bool FreeUserObject) {
  FAbsolutePIDL.reset();
  FRelativePIDL = nullptr;
  if (FShellFolder) {
    FShellFolder->Release();
    FShellFolder = nullptr;
  }
  FChildNodes.reset();
  if (FreeUserObject) Storage.UserObject.reset();
}

void TNodeStorage::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TNodeStorage*>(Source);
  if (!Src) {
    if (!Source) return;
    TStreamableClass::Assign(Source);
    return;
  }
  // Without this test, assigning a storage to itself would destroy its children before they could
  // be copied.
  if (Src == this) return;
  FChildNodes.reset();
  // The copy starts detached, because the source's place in its tree does not carry over. The
  // caller links it to a parent if it needs one.
  FParentNode = nullptr;
  SetAbsolutePIDL(CopyPIDL(Src->AbsolutePIDL()));
  if (Src->FChildNodes) {
    auto* List = EnsureChildNodes();
    for (int32_t I = 0; I < Src->FChildNodes->Count(); ++I) {
      auto Copy = std::make_unique<TNodeStorage>(nullptr, this);
      Copy->Assign(Src->FChildNodes->Item(I));
      // The nested Assign has just cleared the parent pointer, so it is set again.
      Copy->FParentNode = this;
      // Appending needs no search, since the source's list order is taken over as it is.
      List->FItems.push_back(std::move(Copy));
    }
  }
  Storage.Kinds = Src->Storage.Kinds;
  Storage.CheckState = Src->Storage.CheckState;
  Storage.CheckType = Src->Storage.CheckType;
  Storage.Columns = Src->Storage.Columns;
  if (Src->Storage.UserObject) {
    if (!Storage.UserObject) {
      // Created through the source's runtime class, so the copy has the same type even though only
      // the base type is known here.
      TObject* Made = Src->Storage.UserObject->ClassType()->Create();
      auto* AsStreamable = dynamic_cast<TStreamableClass*>(Made);
      if (!AsStreamable) {
        // Nothing owns the new object yet, so it must be deleted by hand before raising.
        delete Made;
        throw EInvalidCast(SInvalidCast);
      }
      Storage.UserObject.reset(AsStreamable);
    }
    Storage.UserObject->Assign(Src->Storage.UserObject.get());
  }
}

void TNodeStorage::AssignTo(TPersistent* Dest) {
  if (auto* D = dynamic_cast<TNodeStorage*>(Dest)) {
    D->Assign(this);
    return;
  }
  TStreamableClass::AssignTo(Dest);
}

// The field order is the stream format and must match LoadFields step by step. One byte says
// whether a child list follows, so a storage without a list differs from one with an empty list.
void TNodeStorage::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableClass::SaveToStream(S, Version, WriteVerToStream);
  KETWritePIDL(S, FAbsolutePIDL.get());
  WriteU8(S, FChildNodes ? 1 : 0);
  if (FChildNodes) FChildNodes->SaveToStream(S, Version, WriteVerToStream);
  WriteU8(S, StorageKindsToByte(Storage.Kinds));
  WriteU8(S, Storage.CheckState);
  WriteU8(S, Storage.CheckType);
  WriteArray(S, Storage.Columns.Widths);
  WriteArray(S, Storage.Columns.Positions);
  WriteArray(S, Storage.Columns.Visible);
  // Version 0 has no user object and no flag byte for it, which is why LoadFields reads the flag
  // only from version 1 on.
  if (Version > 0) {
    WriteU8(S, Storage.UserObject ? 1 : 0);
    if (Storage.UserObject) {
      // The class name goes ahead of the object's data so that the reader can create the right
      // class before loading it.
      std::string Name(Storage.UserObject->ClassName());
      WriteU32(S, static_cast<uint32_t>(Name.size()));
      S->WriteBuffer(Name.data(), static_cast<int32_t>(Name.size()));
      Storage.UserObject->SaveToStream(S, Version, WriteVerToStream);
    }
  }
}

void TNodeStorage::LoadFields(TStream* S, int32_t Version, bool ReadVerFromStream, int32_t Depth) {
  // A list at depth D loads its items at D + 1, so with the root at 1 the level 256 is still read
  // and 257 raises.
  if (Depth > KETMaxStorageDepth) throw EReadError(SReadError);
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  SetAbsolutePIDL(KETReadPIDL(S));
  FChildNodes.reset();
  if (ReadU8(S) == 1) {
    auto List = std::make_unique<TNodeStorageList>();
    List->FDepth = Depth;
    List->LoadFromStream(S, Version, ReadVerFromStream);
    // The list creates its items without a parent; they are linked here, once their owner is
    // known.
    for (auto& C : List->FItems) C->FParentNode = this;
    // Put the children back into the folder's item order: a stream may hold them in any
    // order, and the lookups binary-search the list.
    IShellFolder* Folder = GetShellFolder();
    std::stable_sort(List->FItems.begin(), List->FItems.end(), [Folder](const auto& A, const auto& B) {
      return CompareInFolder(Folder, A->RelativePIDL(), B->RelativePIDL()) < 0;
    });
    FChildNodes = std::move(List);
  }
  Storage.Kinds = StorageKindsFromByte(ReadU8(S));
  Storage.CheckState = ReadU8(S);
  // Streams before version 2 have no such byte. Reading one anyway would shift all fields after
  // it.
  Storage.CheckType = V >= 2 ? ReadU8(S) : 0;
  ReadArray(S, Storage.Columns.Widths);
  ReadArray(S, Storage.Columns.Positions);
  ReadArray(S, Storage.Columns.Visible);
  Storage.UserObject.reset();
  if (V >= 1 && ReadU8(S) == 1) {
    uint32_t Len = ReadCount(S, 1);
    std::string Name(Len, '\0');
    if (Len) S->ReadBuffer(Name.data(), static_cast<int32_t>(Len));
    // Only registered streamable classes may be built from a stream.
    TClass Class = GetClass(Name);
    if (!Class || !Class->InheritsFrom(TStreamableClass::StaticClass()) || !Class->CanCreate())
      throw EClassNotFound(Format(SClassNotFound, {Name}));
    // Creation comes only after the name is found, descends from TStreamableClass and can be
    // created, so an unknown name raises before any object exists.
    TObject* Made = Class->Create();
    auto* Obj = dynamic_cast<TStreamableClass*>(Made);
    if (!Obj) {
      delete Made;
      throw EClassNotFound(Format(SClassNotFound, {Name}));
    }
    // The storage owns the object before it loads, so it is freed if its LoadFromStream raises.
    Storage.UserObject.reset(Obj);
    Obj->LoadFromStream(S, Version, ReadVerFromStream);
  }
  StreamVersion = V;
}

void TNodeStorage::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // Read into a fresh storage and take its fields only when the whole of it was read.
  int32_t Depth = 1;
  for (TNodeStorage* P = FParentNode; P; P = P->FParentNode) ++Depth;
  // The scratch storage gets the same parent, so it loads at the depth and place of this one.
  TNodeStorage Fresh(nullptr, FParentNode);
  Fresh.LoadFields(S, Version, ReadVerFromStream, Depth);
  SetAbsolutePIDL(std::move(Fresh.FAbsolutePIDL));
  FChildNodes = std::move(Fresh.FChildNodes);
  if (FChildNodes) {
    // The children still point at the local Fresh, which dies on return, so they must be linked to
    // this storage.
    FChildNodes->FDepth = Depth;
    for (auto& C : FChildNodes->FItems) C->FParentNode = this;
  }
  Storage = std::move(Fresh.Storage);
  StreamVersion = Fresh.StreamVersion;
}

// --- TRootNodeStorage ----------------------------------------------------------------------

TRootNodeStorage::TRootNodeStorage() : TNodeStorage(EmptyPIDL().release(), nullptr) {}

TRootNodeStorage::~TRootNodeStorage() = default;

void TRootNodeStorage::Clear(bool FreeUserObject) {
  // The cache points at this storage or one below it. It is forgotten before the children are
  // freed, so it cannot dangle.
  FLookupCache = nullptr;
  TNodeStorage::Clear(FreeUserObject);
}

TNodeStorage* TRootNodeStorage::FindChild(LPCITEMIDLIST ItemID, TNodeStorage* Parent, bool Force, bool Intermediate) {
  // The list is created even for a plain lookup, so a miss without Force can leave an empty child
  // list behind.
  TNodeStorageList* List = Parent->EnsureChildNodes();
  IShellFolder* Folder = Parent->GetShellFolder();
  // On a miss Low is left at the insertion place. With children ordered 10, 20, 30 and 25 wanted,
  // Middle 1 gives Low = 2, Middle 2 gives High = 1, and the new item goes in at 2, before 30.
  auto Search = [&](int32_t& Low) {
    Low = 0;
    int32_t High = List->Count() - 1;
    while (Low <= High) {
      int32_t Middle = (Low + High) / 2;
      int C = CompareInFolder(Folder, List->Item(Middle)->RelativePIDL(), ItemID);
      if (C == 0) return Middle;
      if (C > 0)
        High = Middle - 1;
      else
        Low = Middle + 1;
    }
    return -1;
  };
  int32_t Low = 0;
  if (List->Count() > 0) {
    int32_t Found = Search(Low);
    if (Found >= 0) return List->Item(Found);
  }
  if (!Force) return nullptr;
  auto Made = std::make_unique<TNodeStorage>(JoinPIDL(Parent->AbsolutePIDL(), ItemID).release(), Parent);
  // Storage here is the root's own, not Parent's: the check type of the whole tree decides how
  // storages made merely as path steps start out. The wanted item itself gets no such defaults.
  if (Intermediate && Storage.CheckType == 1) {
    Made->Storage.CheckType = 1;
    Made->Storage.CheckState = 4;
    Made->Storage.Kinds = TStorageKinds{skCheckState};
  }
  // Sets Low afresh, also for an empty list, where the first search was skipped and the place is
  // 0. A hit here would mean that a duplicate is about to be inserted.
  if (Search(Low) >= 0) throw Exception("Error in NodeListBinarySearch. Node unexpectedly found");
  // The raw pointer is taken before the move empties Made; the list owns the storage from then on.
  TNodeStorage* Result = Made.get();
  List->Insert(Low, std::move(Made));
  return Result;
}

// Returns the storage for a PIDL, creating the missing steps when Force is set. FLookupCache holds
// the parent of the last storage found by a walk, so a run of lookups among siblings costs one
// child search each instead of a walk from the root.
TNodeStorage* TRootNodeStorage::Locate(LPCITEMIDLIST PIDL, bool Force) {
  if (IsDesktopPIDL(PIDL)) return this;
  if (FLookupCache && PIDL) {
    TOwnedPIDL Parent = ParentPIDL(PIDL);
    if (PIDLsEqualBytes(Parent.get(), FLookupCache->AbsolutePIDL())) {
      // A miss under the cached parent is not final: it falls through to the full walk.
      if (TNodeStorage* S = FindChild(LastItem(const_cast<LPITEMIDLIST>(PIDL)), FLookupCache, Force, false)) return S;
    }
  }
  FLookupCache = nullptr;
  if (!PIDL) return nullptr;
  // Walk one item ID at a time on a private copy, cut behind the current item.
  TOwnedPIDL Walk = CopyPIDL(PIDL);
  auto* B = reinterpret_cast<uint8_t*>(Walk.get());
  TNodeStorage* Current = this;
  size_t At = 0;
  while (Current) {
    uint16_t Cb = ItemSize(B + At);
    if (Cb == 0) break;
    uint8_t* Item = B + At;
    uint8_t* Next = Item + Cb;
    // Zeroing the next size makes the current item a one-item list for the search; the saved value
    // is put back before moving on. For items of 20 and 30 bytes the first round saves 30, so the
    // step is intermediate. The second saves 0, so it is the wanted item.
    uint16_t Saved = ItemSize(Next);
    std::memset(Next, 0, 2);
    bool Intermediate = Saved != 0;
    Current = FindChild(reinterpret_cast<LPCITEMIDLIST>(Item), Current, Force, Intermediate);
    std::memcpy(Next, &Saved, 2);
    At += Cb;
  }
  // The parent is cached, not the result. After a miss the cache stays empty.
  if (Current) FLookupCache = Current->ParentNode();
  return Current;
}

// Kinds are added to those already there. The caller fills in the matching fields of the returned
// storage; a null PIDL gives nullptr.
TNodeStorage* TRootNodeStorage::Store(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds) {
  TNodeStorage* S = Locate(PIDL, true);
  if (S) S->Storage.Kinds += Kinds;
  return S;
}

TNodeStorage* TRootNodeStorage::Find(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds) {
  TNodeStorage* S = Locate(PIDL, false);
  // One shared kind is enough. A storage made only as a step on the way to another, with no kinds
  // set, therefore counts as not found.
  if (S && !(S->Storage.Kinds * Kinds).empty()) return S;
  return nullptr;
}

bool TRootNodeStorage::TryFind(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds, TNodeStorage*& Result) {
  Result = Find(PIDL, Kinds);
  return Result != nullptr;
}

void TRootNodeStorage::Delete(LPCITEMIDLIST PIDL, const TStorageKinds& Kinds, bool ForceDelete, bool FreeUserObject) {
  TNodeStorage* S = Locate(PIDL, false);
  if (!S) return;
  S->Storage.Kinds -= Kinds;
  // The storage goes when no kinds are left or when forced, and its children go with it. The root
  // itself is not removed.
  if ((ForceDelete || S->Storage.Kinds.empty()) && S != this) {
    // The cache may point at S or into its subtree: forget it either way.
    FLookupCache = nullptr;
    // A storage owns its user object, so it goes with the storage either way.
    S->ParentNode()->ChildNodes()->Take(S);
    return;
  }
  if (Kinds.Contains(skUserObject) && FreeUserObject) S->Storage.UserObject.reset();
  if (S == this) Storage.CheckState = 0;
}

// --- TLeafNode and TLeafNodeList ------------------------------------------------------------

void TLeafNode::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableClass::SaveToStream(S, Version, WriteVerToStream);
  WriteU8(S, Expanded ? 1 : 0);
  KETWritePIDL(S, PIDL.get());
}

void TLeafNode::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  // Both fields are read into locals first, so a failing PIDL read leaves the node unchanged.
  bool E = ReadU8(S) != 0;
  TOwnedPIDL P = KETReadPIDL(S);
  Expanded = E;
  PIDL = std::move(P);
  StreamVersion = V;
}

TLeafNodeList::~TLeafNodeList() = default;

// Stores a copy, so the caller keeps its own PIDL. Entries stay in the order they were added.
void TLeafNodeList::AddLeafNode(LPCITEMIDLIST PIDL, bool Expanded) {
  auto N = std::make_unique<TLeafNode>();
  N->PIDL = CopyPIDL(PIDL);
  N->Expanded = Expanded;
  FItems.push_back(std::move(N));
}

void TLeafNodeList::Clear() { FItems.clear(); }

void TLeafNodeList::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableList::SaveToStream(S, Version, WriteVerToStream);
  WriteU32(S, static_cast<uint32_t>(FItems.size()));
  for (auto& N : FItems) N->SaveToStream(S, Version, WriteVerToStream);
}

void TLeafNodeList::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  uint32_t N = ReadCount(S, MinLeafBytes);
  std::vector<std::unique_ptr<TLeafNode>> Read;
  Read.reserve(N);
  for (uint32_t I = 0; I < N; ++I) {
    auto L = std::make_unique<TLeafNode>();
    L->LoadFromStream(S, Version, ReadVerFromStream);
    Read.push_back(std::move(L));
  }
  FItems = std::move(Read);
  StreamVersion = V;
}

// --- TKETPersistent ---------------------------------------------------------------------------

TKETPersistent::TKETPersistent() : RootNodeStorage(std::make_unique<TRootNodeStorage>()) {}
TKETPersistent::~TKETPersistent() = default;

void TKETPersistent::Clear() {
  SelectedPIDLs.clear();
  LeafNodes.Clear();
  SelectionFolderPIDL.reset();
  RootFolderCustomPIDL.reset();
  // The root's user object is kept. Clearing also drops the root's PIDL, so the empty desktop list
  // is put back on the next line.
  RootNodeStorage->Clear(false);
  RootNodeStorage->SetAbsolutePIDL(EmptyPIDL());
}

// The order must match LoadFields. FocusPIDL, SavedTopNodePIDL and Saving are not part of the
// stream and do not survive a round trip.
void TKETPersistent::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableClass::SaveToStream(S, Version, WriteVerToStream);
  LeafNodes.SaveToStream(S, Version, WriteVerToStream);
  KETWritePIDL(S, SelectionFolderPIDL.get());
  WriteU32(S, static_cast<uint32_t>(SelectedPIDLs.size()));
  for (auto& P : SelectedPIDLs) KETWritePIDL(S, P.get());
  KETWritePIDL(S, RootFolderCustomPIDL.get());
  KETWritePIDL(S, TopNodePIDL.get());
  WriteU8(S, RootFolder);
  WriteWideText(S, RootFolderCustomPath);
  RootNodeStorage->SaveToStream(S, Version, WriteVerToStream);
}

void TKETPersistent::LoadFields(TStream* S, int32_t Version, bool ReadVerFromStream) {
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  LeafNodes.LoadFromStream(S, Version, ReadVerFromStream);
  SelectionFolderPIDL = KETReadPIDL(S);
  // Even a missing PIDL takes its 4-byte count, which bounds the number of entries. Such an entry
  // is read back as a null pointer in the list.
  uint32_t N = ReadCount(S, 4);
  SelectedPIDLs.clear();
  for (uint32_t I = 0; I < N; ++I) SelectedPIDLs.push_back(KETReadPIDL(S));
  RootFolderCustomPIDL = KETReadPIDL(S);
  TopNodePIDL = KETReadPIDL(S);
  RootFolder = ReadU8(S);
  if (V >= 3) {
    RootFolderCustomPath = ReadWideText(S);
  } else {
    // Older streams held the path as 8-bit text of the program's code page.
    uint32_t Len = ReadCount(S, 1);
    std::string Bytes(Len, '\0');
    if (Len) S->ReadBuffer(Bytes.data(), static_cast<int32_t>(Len));
    RootFolderCustomPath = klv::platform::Cp1251ToUtf16(Bytes);
  }
  RootNodeStorage->LoadFromStream(S, Version, ReadVerFromStream);
  StreamVersion = V;
}

// Moves over just the streamed fields; the others keep their values in this object.
void TKETPersistent::TakeFields(TKETPersistent& From) {
  LeafNodes.Swap(From.LeafNodes);
  SelectedPIDLs = std::move(From.SelectedPIDLs);
  SelectionFolderPIDL = std::move(From.SelectionFolderPIDL);
  RootFolderCustomPIDL = std::move(From.RootFolderCustomPIDL);
  TopNodePIDL = std::move(From.TopNodePIDL);
  RootFolder = From.RootFolder;
  RootFolderCustomPath = std::move(From.RootFolderCustomPath);
  RootNodeStorage = std::move(From.RootNodeStorage);
  // From gets a new root in place of the one it gave away, so RootNodeStorage is not left null in
  // either object.
  From.RootNodeStorage = std::make_unique<TRootNodeStorage>();
  StreamVersion = From.StreamVersion;
}

void TKETPersistent::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  // All reading happens on a local object, so an exception on the way leaves this one untouched.
  TKETPersistent Fresh;
  Fresh.LoadFields(S, Version, ReadVerFromStream);
  TakeFields(Fresh);
}

// --- Views ------------------------------------------------------------------------------------

void TView::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TKETPersistent::SaveToStream(S, Version, WriteVerToStream);
  WriteWideText(S, ViewName);
}

void TView::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  TView Fresh;
  Fresh.LoadFields(S, Version, ReadVerFromStream);
  // The name follows the base fields and is read before anything is taken over, so a stream that
  // ends inside it changes nothing. That is why LoadFields is called here and not the base's
  // LoadFromStream, which would commit too early.
  Fresh.ViewName = ReadWideText(S);
  TakeFields(Fresh);
  ViewName = std::move(Fresh.ViewName);
}

TViewList::~TViewList() = default;
void TViewList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void TViewList::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableList::SaveToStream(S, Version, WriteVerToStream);
  WriteU32(S, static_cast<uint32_t>(FItems.size()));
  for (auto& V : FItems) V->SaveToStream(S, Version, WriteVerToStream);
}

void TViewList::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  // A view is at least its lists' counts, five PIDL counts, the root byte, two text counts
  // and the root storage.
  uint32_t N = ReadCount(S, 4 + 4 * 5 + 1 + 4 + MinStorageBytes + 4);
  std::vector<std::unique_ptr<TView>> Read;
  Read.reserve(N);
  for (uint32_t I = 0; I < N; ++I) {
    auto View = std::make_unique<TView>();
    View->LoadFromStream(S, Version, ReadVerFromStream);
    Read.push_back(std::move(View));
  }
  FItems = std::move(Read);
  StreamVersion = V;
}

// The comparison ignores case, and the loop runs to the end, so among views of the same name the
// last one wins. No match gives nullptr. The view stays owned by the list.
TView* TViewManager::GetView(const std::u16string& Name) {
  TView* Result = nullptr;
  for (int32_t I = 0; I < Views.Count(); ++I)
    if (WideStrCompareNoCase(Views.Item(I)->ViewName.c_str(), Name.c_str()) == 0) Result = Views.Item(I);
  return Result;
}

void TViewManager::Clear() { Views.Clear(); }

void TViewManager::SaveToStream(TStream* S, int32_t Version, bool WriteVerToStream) {
  TStreamableClass::SaveToStream(S, Version, WriteVerToStream);
  Views.SaveToStream(S, Version, WriteVerToStream);
}

void TViewManager::LoadFromStream(TStream* S, int32_t Version, bool ReadVerFromStream) {
  int32_t V = ReadVersion(S, Version, ReadVerFromStream);
  Views.LoadFromStream(S, Version, ReadVerFromStream);
  StreamVersion = V;
}

void TGlobalViewManager::LoadFromStream(TStream* S, int32_t Version, bool) {
  // Read the whole stream before the old views go, so a bad stream loses nothing.
  TViewManager Fresh;
  // The version field is read whatever the caller's flag says, because SaveToStream below writes
  // it regardless.
  Fresh.LoadFromStream(S, Version, true);
  // The old views end up in Fresh and are destroyed with it on return.
  Views.Swap(Fresh.Views);
  StreamVersion = Fresh.StreamVersion;
}

// The caller's version and flag are ignored: version 3 with version fields is written each time,
// which is what LoadFromStream above expects.
void TGlobalViewManager::SaveToStream(TStream* S, int32_t, bool) { TViewManager::SaveToStream(S, 3, true); }

// Built on the first call and kept until the program ends; callers must not delete it.
TGlobalViewManager* GlobalViewManager() {
  static TGlobalViewManager Manager;
  return &Manager;
}
