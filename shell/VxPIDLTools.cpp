/*
 * Works on PIDLs as chains of bytes: each item starts with a two-byte size that includes those two
 * bytes, and a size of zero ends the chain. The static helpers walk or cut a chain in place, while
 * copies, joins and PIDLs read from a stream get a new block from the manager's task allocator.
 * TPIDLList owns the pointers it holds and frees them through a manager that it creates on first
 * use. Sizes are checked only when they come from a stream; the walking helpers need a well-formed
 * chain.
 */
#include "shell/VxPIDLTools.h"

#include <cstring>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "shell/VxWideStrings.h"

KLV_CLASS_IMPL(TPIDLManager)
KLV_CLASS_IMPL(TPIDLList)

namespace {

// Items can have odd sizes, so the next size field may lie at an odd address; memcpy reads it
// without needing alignment.
inline uint16_t ReadCB(const void* P) {
  uint16_t CB;
  std::memcpy(&CB, P, 2);
  return CB;
}

inline void WriteCB(void* P, uint16_t CB) { std::memcpy(P, &CB, 2); }

inline const uint8_t* Bytes(LPCITEMIDLIST P) { return reinterpret_cast<const uint8_t*>(P); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TPIDLManager

TPIDLManager::TPIDLManager() {
  if (SHGetMalloc(&FMalloc) != S_OK) FMalloc = nullptr;
}

TPIDLManager::~TPIDLManager() {
  if (FMalloc) FMalloc->Release();
}

TPIDLManager* TPIDLManager::Create() {
  auto* M = new TPIDLManager;
  // The other methods use FMalloc without testing it, so an instance that has no allocator is not
  // handed out.
  if (!M->FMalloc) {
    delete M;
    return nullptr;
  }
  return M;
}

// Counting starts at 2 for the terminator: items of 20 and 14 bytes give 36, an empty PIDL gives 2
// and null gives 0.
uint32_t TPIDLManager::PIDLSize(LPCITEMIDLIST PIDL) {
  if (!PIDL) return 0;
  uint32_t Size = 2;
  const uint8_t* P = Bytes(PIDL);
  for (uint16_t CB; (CB = ReadCB(P)) != 0; P += CB) Size += CB;
  return Size;
}

int32_t TPIDLManager::ItemCount(LPCITEMIDLIST PIDL) {
  if (!PIDL) return 0;
  int32_t N = 0;
  const uint8_t* P = Bytes(PIDL);
  for (uint16_t CB; (CB = ReadCB(P)) != 0; P += CB) ++N;
  return N;
}

// Takes one step with no check for null or the end. On the terminator the size is 0 and the same
// address comes back, so a loop must test for the end itself.
LPITEMIDLIST TPIDLManager::NextItem(LPCITEMIDLIST PIDL) {
  return reinterpret_cast<LPITEMIDLIST>(const_cast<uint8_t*>(Bytes(PIDL)) + ReadCB(PIDL));
}

// Last trails P by one item. An empty PIDL gives its own terminator, not null. The result points
// into the caller's block and must not be freed by itself.
LPITEMIDLIST TPIDLManager::LastItem(LPCITEMIDLIST PIDL) {
  if (!PIDL) return nullptr;
  auto* P = const_cast<uint8_t*>(Bytes(PIDL));
  uint8_t* Last = P;
  for (uint16_t CB; (CB = ReadCB(P)) != 0; P += CB) Last = P;
  return reinterpret_cast<LPITEMIDLIST>(Last);
}

bool TPIDLManager::IsDesktopPIDL(LPCITEMIDLIST PIDL) { return PIDL && ReadCB(PIDL) == 0; }

LPITEMIDLIST TPIDLManager::StripLastItem(LPITEMIDLIST PIDL) {
  uint16_t CB;
  LPITEMIDLIST Item;
  return CutLastItem(PIDL, CB, Item);
}

// A zero written over the size of the last item makes that item the terminator. Its other bytes
// stay, so writing OldCB back at Item undoes the cut. The block keeps its address and is still
// freed through PIDL.
LPITEMIDLIST TPIDLManager::CutLastItem(LPITEMIDLIST PIDL, uint16_t& OldCB, LPITEMIDLIST& Item) {
  OldCB = 0;
  Item = nullptr;
  if (!PIDL) return nullptr;
  Item = LastItem(PIDL);
  OldCB = ReadCB(Item);
  WriteCB(Item, 0);
  return PIDL;
}

// Null comes back for a null PIDL and also when the allocation fails.
LPITEMIDLIST TPIDLManager::CopyPIDL(LPCITEMIDLIST PIDL) {
  if (!PIDL) return nullptr;
  uint32_t Size = PIDLSize(PIDL);
  void* P = FMalloc->Alloc(Size);
  if (!P) return nullptr;
  std::memcpy(P, PIDL, Size);
  return static_cast<LPITEMIDLIST>(P);
}

// First is copied without its terminator and the one of Second ends the result: 20 + 16 = 36 bytes
// for items of 20 and 14. Null counts as empty, so two nulls give a two-byte empty PIDL.
LPITEMIDLIST TPIDLManager::AppendPIDL(LPCITEMIDLIST First, LPCITEMIDLIST Second) {
  uint32_t FirstItems = First ? PIDLSize(First) - 2 : 0;
  uint32_t SecondSize = Second ? PIDLSize(Second) : 2;
  auto* P = static_cast<uint8_t*>(FMalloc->Alloc(FirstItems + SecondSize));
  if (!P) return nullptr;
  if (FirstItems) std::memcpy(P, First, FirstItems);
  if (Second)
    std::memcpy(P + FirstItems, Second, SecondSize);
  else
    WriteCB(P + FirstItems, 0);
  return reinterpret_cast<LPITEMIDLIST>(P);
}

void TPIDLManager::FreePIDL(LPITEMIDLIST PIDL) {
  if (PIDL) FMalloc->Free(PIDL);
}

void TPIDLManager::FreeAndClearPIDL(LPITEMIDLIST& PIDL) {
  // The caller's variable is cleared before the block is freed, so it does not hold a freed
  // pointer.
  LPITEMIDLIST Old = PIDL;
  PIDL = nullptr;
  FreePIDL(Old);
}

void TPIDLManager::FreeShellMemory(void* Block) { FMalloc->Free(Block); }

// Cuts Long after as many items as Prefix has and lets the shell compare the two. Long is written
// to for that time, so it must be writable and not in use on another thread.
bool TPIDLManager::BeginsWith(LPITEMIDLIST Long, LPCITEMIDLIST Prefix) {
  if (!Long || !Prefix) return false;
  int32_t N = ItemCount(Prefix);
  if (ItemCount(Long) < N) return false;
  auto* P = reinterpret_cast<uint8_t*>(Long);
  for (int32_t I = 0; I < N; ++I) P += ReadCB(P);
  uint16_t Saved = ReadCB(P);
  WriteCB(P, 0);
  // The cut is put back also when the comparison raises.
  TScopeExit Restore([&] { WriteCB(P, Saved); });
  return PIDLsEqual(Long, Prefix);
}

bool PIDLBytesValid(const uint8_t* Bytes, size_t Size) {
  size_t Pos = 0;
  for (;;) {
    // Pos cannot pass Size, because an accepted item leaves at least two bytes behind it, so the
    // unsigned subtraction does not wrap.
    if (Size - Pos < 2) return false;
    uint16_t CB = ReadCB(Bytes + Pos);
    if (CB == 0) return Pos + 2 == Size;
    // The minimum of 3 also keeps the loop moving. In 8 bytes an item of 6 just fits (8 - 0 - 2 =
    // 6), and the terminator then ends at 6 + 2 = 8.
    if (CB < 3 || CB > Size - Pos - 2) return false;
    Pos += CB;
  }
}

LPITEMIDLIST TPIDLManager::ReadPIDL(TStream* Stream) {
  if (!Stream) return nullptr;
  int32_t N;
  Stream->ReadBuffer(&N, 4);
  if (N <= 0) return nullptr;
  int64_t Left = Stream->GetSize() - Stream->GetPosition();
  if (N > Left || N > MaxStreamedPIDLSize) throw EReadError(SReadError);
  // The bytes go into a vector first, which cleans up by itself if the read or the check throws.
  // The allocator's block is taken when only the copy remains.
  std::vector<uint8_t> Data(static_cast<size_t>(N));
  Stream->ReadBuffer(Data.data(), N);
  if (!PIDLBytesValid(Data.data(), Data.size())) throw EReadError("Invalid item identifier list in stream");
  void* P = FMalloc->Alloc(static_cast<uint32_t>(N));
  if (!P) throw EOutOfMemory(SOutOfMemory);
  std::memcpy(P, Data.data(), Data.size());
  return static_cast<LPITEMIDLIST>(P);
}

// Null is written as a count of 0 alone, an empty PIDL as a count of 2 and its terminator, so
// reading tells them apart.
void TPIDLManager::WritePIDL(TStream* Stream, LPCITEMIDLIST PIDL) {
  int32_t N = static_cast<int32_t>(PIDLSize(PIDL));
  Stream->WriteBuffer(&N, 4);
  if (N) Stream->WriteBuffer(PIDL, N);
}

// ---------------------------------------------------------------------------------------
// TPIDLList

TPIDLList::~TPIDLList() {
  // Set before Clear, so that destroying a list which never needed a manager does not create one.
  // The manager goes last because Clear frees the entries through it.
  FDestroying = true;
  Clear();
  delete FManager;
}

TPIDLManager* TPIDLList::Manager() {
  if (!FManager && !FDestroying) FManager = TPIDLManager::Create();
  return FManager;
}

// A null PIDL becomes a null entry, which FreePIDL ignores and WritePIDL stores as an absent PIDL.
int32_t TPIDLList::CopyAdd(LPCITEMIDLIST PIDL) { return Add(Manager()->CopyPIDL(PIDL)); }

void TPIDLList::Clear() {
  TPIDLManager* M = FDestroying ? FManager : Manager();
  if (M)
    for (int32_t I = 0; I < GetCount(); ++I) M->FreePIDL(GetPIDL(I));
  TList::Clear();
}

bool TPIDLList::LoadFromStream(TStream* Stream) {
  std::vector<LPITEMIDLIST> Read;
  TPIDLManager* M = Manager();
  int64_t Start = Stream ? Stream->GetPosition() : 0;
  try {
    int32_t C;
    Stream->ReadBuffer(&C, 4);
    // Each entry takes at least its four-byte size.
    if (C < 0 || C > (Stream->GetSize() - Stream->GetPosition()) / 4) throw EReadError(SReadError);
    Read.reserve(static_cast<size_t>(C));
    for (int32_t I = 0; I < C; ++I) Read.push_back(M->ReadPIDL(Stream));
  } catch (const Exception&) {
    // The PIDLs read so far are not in the list yet, so they have to be freed here.
    for (LPITEMIDLIST P : Read) M->FreePIDL(P);
    if (Stream) Stream->SetPosition(Start);
    return false;
  }
  for (LPITEMIDLIST P : Read) Add(P);
  return true;
}

bool TPIDLList::SaveToStream(TStream* Stream) {
  try {
    int32_t C = GetCount();
    Stream->WriteBuffer(&C, 4);
    for (int32_t I = 0; I < C; ++I) Manager()->WritePIDL(Stream, GetPIDL(I));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Free routines

void LoadPIDLCompareFunctions() {
  // The shell stand-in exports ILIsEqual and ILIsParent directly; nothing to look up.
}

// Null equals nothing, not even another null.
bool PIDLsEqual(LPCITEMIDLIST A, LPCITEMIDLIST B) { return A && B && ILIsEqual(A, B); }

bool PIDLIsParent(LPCITEMIDLIST Parent, LPCITEMIDLIST Child, bool ImmediateOnly) {
  return Parent && Child && ILIsParent(Parent, Child, ImmediateOnly);
}

// Works in two steps: it gets the display name of the personal folder from that folder's parent,
// then looks among the desktop's folders for one with the same name, ignoring case.
LPITEMIDLIST FindMyDocumentsOnDesktop() {
  IShellFolder* Desktop = nullptr;
  if (SHGetDesktopFolder(&Desktop) != S_OK || !Desktop) return nullptr;
  TScopeExit ReleaseDesktop([&] { Desktop->Release(); });
  std::u16string Name;
  LPITEMIDLIST Location = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &Location) == S_OK && Location) {
    TPIDLManager* M = TPIDLManager::Create();
    if (M) {
      LPITEMIDLIST Last = TPIDLManager::LastItem(Location);
      // The name of the folder as its own parent shows it.
      uint16_t CB;
      LPITEMIDLIST Item;
      // The cut is made on a copy, because Last points into Location and must keep its size for
      // GetDisplayNameOf.
      LPITEMIDLIST ParentPIDL = M->CopyPIDL(Location);
      TPIDLManager::CutLastItem(ParentPIDL, CB, Item);
      IShellFolder* Parent = nullptr;
      if (TPIDLManager::IsDesktopPIDL(ParentPIDL)) {
        Parent = Desktop;
        // An empty parent PIDL means the desktop itself is the parent. The extra reference
        // balances the Release below, which serves both branches.
        Parent->AddRef();
      } else {
        Desktop->BindToObject(ParentPIDL, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&Parent));
      }
      if (Parent) {
        STRRET Ret{};
        if (Parent->GetDisplayNameOf(Last, SHGDN_INFOLDER, &Ret) == S_OK) Name = StrRetToWide(Ret, Last);
        Parent->Release();
      }
      M->FreePIDL(ParentPIDL);
      delete M;
    }
    CoTaskMemFree(Location);
  }
  // A child whose name cannot be read has an empty ChildName, which would match an empty Name.
  if (Name.empty()) return nullptr;
  IEnumIDList* Enum = nullptr;
  if (Desktop->EnumObjects(nullptr, SHCONTF_FOLDERS, &Enum) != S_OK || !Enum) return nullptr;
  TScopeExit ReleaseEnum([&] { Enum->Release(); });
  LPITEMIDLIST Child = nullptr;
  ULONG Fetched = 0;
  while (Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1) {
    STRRET Ret{};
    std::u16string ChildName;
    if (Desktop->GetDisplayNameOf(Child, SHGDN_NORMAL, &Ret) == S_OK) ChildName = StrRetToWide(Ret, Child);
    // The match goes to the caller unfreed; the children passed over are freed in the loop.
    if (lstrcmpiW(ChildName.c_str(), Name.c_str()) == 0) return Child;
    CoTaskMemFree(Child);
    Child = nullptr;
  }
  return nullptr;
}
