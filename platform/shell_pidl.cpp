// Item-identifier lists: the IL* helpers, validation of the namespace's item layout,
// PIDLs from paths and paths from PIDLs, file-name texts and the namespace's name order.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/CodePages.h"
#include "platform/shell_internal.h"

namespace klv::platform::shell {
namespace {

// Builds, checks and takes apart item-identifier lists: packed items that each start with their
// own byte count, ended by a zero count. Paths become lists through PathToPidl; on the way back
// Walk checks the framing, ValidatePidl adds the namespace's rules on kinds, positions and names,
// and ItemsOf and PathOfItems then read the names. ChildList packs many one-item lists into shared
// blocks. Most IL functions look at the framing alone, while the comparisons and path conversions
// validate first. Newly built lists come from CoTaskMemAlloc and belong to the caller, who frees
// them with ILFree.
constexpr size_t kMaxItems = 4096;
constexpr size_t kMaxName = 4096;

// Copies instead of loading in place, because an item of odd length leaves the next count at an
// odd address.
uint16_t ReadU16(const void* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

// Runs before the byte is cast to ItemKind. The range has to grow with that enum, or lists holding
// a new kind are refused.
bool KindOk(uint8_t K) { return K >= 1 && K <= 6; }

// Walks the list checking each cb; Count and Bytes (terminator excluded) when valid.
bool Walk(LPCITEMIDLIST Pidl, size_t Limit, size_t* Count, size_t* Bytes, bool CheckLayout) {
  if (!Pidl) return false;
  const auto* P = reinterpret_cast<const uint8_t*>(Pidl);
  size_t Off = 0, N = 0;
  for (;;) {
    // The count itself must lie inside Limit before it is read. A Limit of 0 means unbounded, and
    // then the list must have a terminator.
    if (Limit && Off + 2 > Limit) return false;
    const uint16_t Cb = ReadU16(P + Off);
    if (Cb == 0) break;
    // A count below 2 does not even cover itself. The extra 2 keeps room for the next count: with
    // Limit 10, an item of 9 bytes is refused because 9 + 2 exceeds 10.
    if (Cb < 2 || (Limit && Off + Cb + 2 > Limit) || ++N > kMaxItems) return false;
    if (CheckLayout) {
      if (Cb < sizeof(ItemHeader)) return false;
      ItemHeader H;
      std::memcpy(&H, P + Off, sizeof H);
      if (H.magic != kItemMagic || H.version != kItemVersion || !KindOk(H.kind)) return false;
    }
    Off += Cb;
  }
  if (Count) *Count = N;
  if (Bytes) *Bytes = Off;
  return true;
}

// The caller must have checked the header: a cb smaller than it would wrap the name length. The
// name points into the list and lives no longer than it.
ItemView ViewAt(const uint8_t* P) {
  ItemHeader H;
  std::memcpy(&H, P, sizeof H);
  return {static_cast<ItemKind>(H.kind), H.flags,
          std::string_view(reinterpret_cast<const char*>(P + sizeof H), H.cb - sizeof H)};
}

// Simple case folding of the letters file names use most: ASCII, Latin-1, Greek and
// Cyrillic; locale-independent by design.
char32_t Fold(char32_t C) {
  if (C >= 'A' && C <= 'Z') return C + 32;
  if (C < 0x80) return C;
  // 0xD7 is the multiplication sign, which sits among the capitals and has no lower case.
  if ((C >= 0xC0 && C <= 0xDE && C != 0xD7)) return C + 32;
  if (C >= 0x391 && C <= 0x3AB && C != 0x3A2) return C + 32;
  if (C >= 0x410 && C <= 0x42F) return C + 32;
  // This Cyrillic block lies 80 below its small letters, not 32: U+0401 folds to U+0451.
  if (C >= 0x400 && C <= 0x40F) return C + 80;
  if (C >= 0x100 && C <= 0x17F && !(C & 1) && C != 0x130) return C + 1;
  return C;
}

bool IsDigit(char32_t C) { return C >= '0' && C <= '9'; }

}  // namespace

void AppendItem(std::string* Out, ItemKind Kind, uint8_t Flags, std::string_view Name) {
  // The count is stored in 16 bits, so header and name together must stay within 65535 bytes.
  const size_t Cb = sizeof(ItemHeader) + Name.size();
  ItemHeader H{static_cast<uint16_t>(Cb), kItemMagic, kItemVersion, static_cast<uint8_t>(Kind), Flags};
  Out->append(reinterpret_cast<const char*>(&H), sizeof H);
  Out->append(Name);
}

std::string MakeItem(ItemKind Kind, uint8_t Flags, std::string_view Name) {
  std::string Out;
  AppendItem(&Out, Kind, Flags, Name);
  return Out;
}

// Accepts a child only if it is a single Entry item under a parent that is not the desktop (depth
// 0) and the combined depth stays within kMaxItems. Name is set only on success and points into
// Child.
bool EntryChildName(size_t ParentDepth, LPCITEMIDLIST Child, std::string_view* Name) {
  ItemView V;
  if (ParentDepth == 0 || ParentDepth + 1 > kMaxItems || !FirstItem(Child, &V) || ILGetNext(Child) != nullptr ||
      V.Kind != ItemKind::Entry)
    return false;
  *Name = V.Name;
  return true;
}

// Each child is stored as a PIDL of one item with its terminator, padded to an even
// size so that the next one's cb is 2-aligned as PIDLs are read in place.
namespace {
// Adds 2 for the terminator and rounds up to even: a cb of 8 takes 10 bytes, a cb of 9 takes 12.
size_t StoredSize(uint16_t Cb) { return (Cb + 2u + 1u) & ~size_t{1}; }
}  // namespace

ChildList& ChildList::operator=(const ChildList& Other) {
  // Without this, Clear would destroy the source before it is copied.
  if (this == &Other) return *this;
  Clear();
  for (const Block& B : Other.FBlocks) {
    // The copy is exactly as large as what was used, so the next Add opens a new block. Blocks and
    // offsets stay the same, so a position means the same child in both lists.
    Block Copy{std::make_unique_for_overwrite<uint8_t[]>(B.Used), B.Used, B.Used};
    std::memcpy(Copy.Bytes.get(), B.Bytes.get(), B.Used);
    FBlocks.push_back(std::move(Copy));
  }
  FCount = Other.FCount;
  FTotal = Other.FTotal;
  return *this;
}

void ChildList::Clear() {
  FBlocks.clear();
  FCount = FTotal = 0;
}

// Hands out uninitialised bytes and counts one child per call, so each Add calls it once and fills
// all of them. Earlier children never move, as a full list gains blocks instead of reallocating.
uint8_t* ChildList::Room(size_t Bytes) {
  if (FBlocks.empty() || FBlocks.back().Size - FBlocks.back().Used < Bytes) {
    // Blocks grow with the list up to a size the allocator keeps on its heap: freed ones
    // serve the next listing without fresh pages.
    const size_t Size = std::max(Bytes, std::clamp<size_t>(FTotal, 1024, 65536));
    // The first block is normally 1024 bytes; with 5000 bytes stored the next one gets 5000, and
    // growth stops at 65536 unless a single child needs more.
    FBlocks.push_back({std::make_unique_for_overwrite<uint8_t[]>(Size), Size, 0});
  }
  Block& B = FBlocks.back();
  uint8_t* P = B.Bytes.get() + B.Used;
  B.Used += Bytes;
  FTotal += Bytes;
  ++FCount;
  return P;
}

void ChildList::Add(ItemKind Kind, uint8_t Flags, std::string_view Name) {
  const auto Cb = static_cast<uint16_t>(sizeof(ItemHeader) + Name.size());
  const size_t Size = StoredSize(Cb);
  uint8_t* P = Room(Size);
  const ItemHeader H{Cb, kItemMagic, kItemVersion, static_cast<uint8_t>(Kind), Flags};
  std::memcpy(P, &H, sizeof H);
  if (!Name.empty()) std::memcpy(P + sizeof H, Name.data(), Name.size());  // the virtual items have none
  // Writes the terminator and, for an odd cb, the padding byte.
  std::memset(P + Cb, 0, Size - Cb);
}

bool ChildList::Add(LPCITEMIDLIST Child) {
  if (!Child) return false;
  // Only the first item is taken, even from a longer list; an empty list adds nothing and returns
  // false.
  const uint16_t Cb = ReadU16(Child);
  if (Cb == 0) return false;
  const size_t Size = StoredSize(Cb);
  uint8_t* P = Room(Size);
  std::memcpy(P, Child, Cb);
  std::memset(P + Cb, 0, Size - Cb);
  return true;
}

void ChildList::Next(Cursor& C) const {
  // Uses the same size rule as Add, so the two must change together. The cursor must be on a
  // child; stepping past the last one leaves Block equal to the number of blocks and Offset 0.
  C.Offset += StoredSize(ReadU16(FBlocks[C.Block].Bytes.get() + C.Offset));
  if (C.Offset >= FBlocks[C.Block].Used) {
    ++C.Block;
    C.Offset = 0;
  }
}

// Each string must be one whole item, as MakeItem returns it. No items give a bare terminator,
// which is the desktop; null means the allocation failed.
LPITEMIDLIST PidlFromItems(const std::vector<std::string>& Items) {
  size_t Size = 2;
  for (const auto& I : Items) Size += I.size();
  auto* P = static_cast<uint8_t*>(CoTaskMemAlloc(Size));
  if (!P) return nullptr;
  size_t Off = 0;
  for (const auto& I : Items) {
    std::memcpy(P + Off, I.data(), I.size());
    Off += I.size();
  }
  P[Off] = P[Off + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(P);
}

// Expects a list that has already been validated, since it follows the counts without a bound.
// Null gives no items, and the views borrow from Pidl.
std::vector<ItemView> ItemsOf(LPCITEMIDLIST Pidl) {
  std::vector<ItemView> Out;
  const auto* P = reinterpret_cast<const uint8_t*>(Pidl);
  for (size_t Off = 0; P && ReadU16(P + Off) != 0; Off += ReadU16(P + Off)) Out.push_back(ViewAt(P + Off));
  return Out;
}

bool FirstItem(LPCITEMIDLIST Pidl, ItemView* Item) {
  if (!Pidl || Pidl->mkid.cb == 0) return false;
  const auto* P = reinterpret_cast<const uint8_t*>(Pidl);
  const uint16_t Cb = ReadU16(P);
  // The header size is tested first because the subtraction is unsigned and would wrap for a
  // shorter item.
  if (Cb < sizeof(ItemHeader) || Cb - sizeof(ItemHeader) > kMaxName) return false;
  ItemHeader H;
  std::memcpy(&H, P, sizeof H);
  if (H.magic != kItemMagic || H.version != kItemVersion || !KindOk(H.kind)) return false;
  *Item = ViewAt(P);
  if (Item->Kind == ItemKind::Entry || Item->Kind == ItemKind::TrashEntry) {
    // Names are later joined into paths, where "..", a slash or a zero byte would lead somewhere
    // other than a direct child.
    if (Item->Name.empty() || Item->Name == "." || Item->Name == ".." ||
        Item->Name.find('/') != std::string_view::npos || Item->Name.find('\0') != std::string_view::npos)
      return false;
  }
  return true;
}

size_t ItemBytes(LPCITEMIDLIST Pidl) {
  size_t Bytes = 0;
  // A malformed list gives 0, the same as an empty or null one.
  return Walk(Pidl, 0, nullptr, &Bytes, false) ? Bytes : 0;
}

bool ValidatePidl(LPCITEMIDLIST Pidl, size_t Limit) {
  size_t Count = 0;
  if (!Walk(Pidl, Limit, &Count, nullptr, true)) return false;
  // Reading the items is possible only now that Walk has proved every count and header.
  const auto Items = ItemsOf(Pidl);
  for (size_t I = 0; I < Items.size(); ++I) {
    const ItemView& V = Items[I];
    if (V.Name.size() > kMaxName || V.Name.find('\0') != std::string_view::npos) return false;
    switch (V.Kind) {
      case ItemKind::Home:
      case ItemKind::Computer:
      case ItemKind::Trash:
        // The three roots may stand only at the front and carry no name.
        if (I != 0 || !V.Name.empty()) return false;
        break;
      case ItemKind::Mount:
        // A mount follows Computer directly and is spelled one way only: "/" and "/mnt" pass,
        // "/mnt/" and "/a//b" do not. Comparisons go by bytes, so a second spelling would count as
        // another mount.
        if (I != 1 || Items[0].Kind != ItemKind::Computer || V.Name.empty() || V.Name[0] != '/' ||
            (V.Name.size() > 1 && V.Name.back() == '/') || V.Name.find("//") != std::string_view::npos)
          return false;
        break;
      case ItemKind::TrashEntry:
        // After the position check a trash entry falls through to the same name rules as an
        // ordinary one.
        if (I != 1 || Items[0].Kind != ItemKind::Trash) return false;
        [[fallthrough]];
      case ItemKind::Entry:
        if (V.Name.empty() || V.Name == "." || V.Name == ".." || V.Name.find('/') != std::string_view::npos)
          return false;
        // Directly below Computer only a Mount is allowed, and below Trash only a TrashEntry;
        // plain entries may follow from the third item on.
        if (V.Kind == ItemKind::Entry && I == 1 &&
            (Items[0].Kind == ItemKind::Computer || Items[0].Kind == ItemKind::Trash))
          return false;
        break;
    }
  }
  return true;
}

std::string PathOfItems(const std::vector<ItemView>& Items) {
  if (Items.empty()) return {};
  std::string Path;
  // Index of the first item still to be appended as a plain name; the cases move it past what they
  // have already used.
  size_t Next = 1;
  switch (Items[0].Kind) {
    case ItemKind::Home: Path = HomeDir(); break;
    case ItemKind::Computer:
      // Computer by itself is no place on disk, so the path is empty, as it is for Trash alone and
      // for the desktop's empty list.
      if (Items.size() < 2) return {};
      Path = std::string(Items[1].Name);
      Next = 2;
      break;
    case ItemKind::Trash:
      if (Items.size() < 2) return {};
      Path = TrashDir() + "/files/" + std::string(Items[1].Name);
      Next = 2;
      break;
    // A list that starts with an entry hangs off the desktop folder, so its first item is appended
    // too.
    case ItemKind::Entry:
      Path = UserDir("DESKTOP");
      Next = 0;
      break;
    default: return {};
  }
  for (size_t I = Next; I < Items.size(); ++I) {
    // Keeps the root mount from doubling the slash: mount "/" plus "etc" gives "/etc".
    if (Path.empty() || Path.back() != '/') Path += '/';
    Path += Items[I].Name;
  }
  return Path;
}

std::string PidlToPath(LPCITEMIDLIST Pidl) {
  // An empty result can mean an invalid list or a valid one without a path.
  if (!ValidatePidl(Pidl)) return {};
  return PathOfItems(ItemsOf(Pidl));
}

// Works on the text alone and follows no links: "/a/./b/../c/" becomes "/a/c", ".." at the top is
// dropped, and the result always starts with a slash.
std::string NormalizePath(std::string_view Path) {
  std::vector<std::string_view> Parts;
  size_t Pos = 0;
  while (Pos < Path.size()) {
    const size_t End = std::min(Path.find('/', Pos), Path.size());
    const std::string_view C = Path.substr(Pos, End - Pos);
    if (C == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!C.empty() && C != ".") {
      Parts.push_back(C);
    }
    Pos = End + 1;
  }
  std::string Out;
  for (auto C : Parts) {
    Out += '/';
    Out += C;
  }
  return Out.empty() ? "/" : Out;
}

uint8_t FlagsForPath(const std::string& Path, std::string_view Name) {
  uint8_t F = 0;
  struct stat St;
  // For a path that does not exist the folder and link flags stay clear, but the hidden check
  // still runs.
  if (lstat(Path.c_str(), &St) == 0) {
    if (S_ISLNK(St.st_mode)) {
      F |= kItemLink;
      struct stat T;
      // A link to a directory gets both flags; a dangling link is a link only.
      if (stat(Path.c_str(), &T) == 0 && S_ISDIR(T.st_mode)) F |= kItemFolder;
    } else if (S_ISDIR(St.st_mode)) {
      F |= kItemFolder;
    }
  }
  const size_t Slash = Path.rfind('/');
  if (IsHiddenIn(Slash == 0 ? "/" : Path.substr(0, Slash), Name)) F |= kItemHidden;
  return F;
}

LPITEMIDLIST PathToPidl(const std::string& RawPath) {
  if (RawPath.empty() || RawPath[0] != '/') return nullptr;
  const std::string Path = NormalizePath(RawPath);
  const std::string Home = NormalizePath(HomeDir());
  // The anchor: the longest of $HOME and the mount points that holds the path.
  auto Holds = [&](const std::string& A) {
    // The slash test keeps "/mnt2" from counting as inside "/mnt".
    return A == "/" || Path == A || (Path.compare(0, A.size(), A) == 0 && Path[A.size()] == '/');
  };
  std::string Anchor = "/";
  bool AtHome = false;
  for (const MountEntry& M : ReadMounts())
    if (Holds(M.MountPoint) && M.MountPoint.size() > Anchor.size()) Anchor = M.MountPoint;
  // With >= the home wins when it is itself a mount point, while a mount deeper inside it wins by
  // length: with home /home/u and a mount at /home/u/usb, /home/u/usb/x becomes Computer, Mount,
  // x.
  if (Home != "/" && Holds(Home) && Home.size() >= Anchor.size()) {
    Anchor = Home;
    AtHome = true;
  }
  std::vector<std::string> Items;
  if (AtHome) {
    Items.push_back(MakeItem(ItemKind::Home, kItemFolder, {}));
  } else {
    Items.push_back(MakeItem(ItemKind::Computer, kItemFolder, {}));
    Items.push_back(MakeItem(ItemKind::Mount, kItemFolder, Anchor));
  }
  std::string Walked = Anchor;
  // Skips the anchor and its slash. When the path is the anchor itself, Pos lies one past the end
  // and no entries are added.
  size_t Pos = Anchor == "/" ? 1 : Anchor.size() + 1;
  while (Pos < Path.size() + 1 && Pos <= Path.size()) {
    const size_t End = std::min(Path.find('/', Pos), Path.size());
    const std::string Name = Path.substr(Pos, End - Pos);
    if (Name.empty()) break;
    // The same limits as in ValidatePidl, so a list is not built with names or a depth that it
    // would refuse.
    if (Name.size() > kMaxName || Items.size() >= kMaxItems) return nullptr;
    if (Walked.back() != '/') Walked += '/';
    Walked += Name;
    Items.push_back(MakeItem(ItemKind::Entry, FlagsForPath(Walked, Name), Name));
    Pos = End + 1;
  }
  // The mount point was not measured above; an item larger than 16 bits can count would carry a
  // cut-off cb.
  for (const auto& I : Items)
    if (I.size() > 0xFFFF) return nullptr;
  return PidlFromItems(Items);
}

std::u16string NameToWide(std::string_view Bytes) { return FileNameToWide(Bytes); }

std::string WideToName(std::u16string_view Text) { return WideToFileName(Text); }

int CompareNames(std::string_view A, std::string_view B) {
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    size_t I0 = I, J0 = J;
    const char32_t CA = DecodeFileNameChar(A, I), CB = DecodeFileNameChar(B, J);
    if (IsDigit(CA) && IsDigit(CB)) {
      // Digit runs compare by value: skip leading zeros, then the longer run is bigger.
      size_t EA = I0, EB = J0;
      while (EA < A.size() && IsDigit(static_cast<unsigned char>(A[EA]))) ++EA;
      while (EB < B.size() && IsDigit(static_cast<unsigned char>(B[EB]))) ++EB;
      size_t SA = I0, SB = J0;
      while (SA + 1 < EA && A[SA] == '0') ++SA;
      while (SB + 1 < EB && B[SB] == '0') ++SB;
      // With leading zeros gone, length decides: "file10" follows "file9" because 2 digits beat 1.
      // Nothing is converted to a number, so long runs cannot overflow.
      if (EA - SA != EB - SB) return EA - SA < EB - SB ? -1 : 1;
      const int C = A.substr(SA, EA - SA).compare(B.substr(SB, EB - SB));
      if (C) return C < 0 ? -1 : 1;
      I = EA;
      J = EB;
      continue;
    }
    const char32_t FA = Fold(CA), FB = Fold(CB);
    if (FA != FB) return FA < FB ? -1 : 1;
  }
  if ((I < A.size()) != (J < B.size())) return I < A.size() ? 1 : -1;
  // Names equal so far, such as "A" and "a" or "01" and "1", are ordered by their bytes, so only
  // identical names give 0 and sorting is stable from run to run.
  const int C = A.compare(B);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

}  // namespace klv::platform::shell

using namespace klv::platform::shell;

HRESULT SHGetMalloc(LPMALLOC* Malloc) { return CoGetMalloc(1, Malloc); }

UINT ILGetSize(LPCITEMIDLIST Pidl) {
  if (!Pidl) return 0;
  // Includes the terminator: an empty list is 2 bytes, while null is 0.
  return static_cast<UINT>(ItemBytes(Pidl) + 2);
}

LPITEMIDLIST ILGetNext(LPCITEMIDLIST Pidl) {
  if (!Pidl || Pidl->mkid.cb == 0) return nullptr;
  auto* P = reinterpret_cast<const uint8_t*>(Pidl) + Pidl->mkid.cb;
  // Gives null after the last item instead of pointing at the terminator; EntryChildName uses this
  // to recognise a single item.
  return ReadU16(P) == 0 ? nullptr : reinterpret_cast<LPITEMIDLIST>(const_cast<uint8_t*>(P));
}

// The result points into Pidl and must not be freed by itself. For an empty list it is Pidl, that
// is, its terminator.
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST Pidl) {
  if (!Pidl) return nullptr;
  const auto* P = reinterpret_cast<const uint8_t*>(Pidl);
  const uint8_t* Last = P;
  for (size_t Off = 0; ReadU16(P + Off) != 0; Off += ReadU16(P + Off)) Last = P + Off;
  return reinterpret_cast<LPITEMIDLIST>(const_cast<uint8_t*>(Last));
}

BOOL ILRemoveLastID(LPITEMIDLIST Pidl) {
  if (!Pidl || Pidl->mkid.cb == 0) return FALSE;
  LPITEMIDLIST Last = ILFindLastID(Pidl);
  // Cuts the list in place by turning the last count into the terminator. A one-item list becomes
  // the desktop, and the allocation keeps its size.
  Last->mkid.cb = 0;
  return TRUE;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST Pidl) {
  if (!Pidl) return nullptr;
  const UINT Size = ILGetSize(Pidl);
  void* P = CoTaskMemAlloc(Size);
  if (P) std::memcpy(P, Pidl, Size);
  return static_cast<LPITEMIDLIST>(P);
}

LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST Pidl) {
  if (!Pidl) return nullptr;
  // An empty list has a count of 0 and yields a new empty list, not null.
  const UINT Cb = Pidl->mkid.cb;
  auto* P = static_cast<uint8_t*>(CoTaskMemAlloc(Cb + 2));
  if (!P) return nullptr;
  std::memcpy(P, Pidl, Cb);
  P[Cb] = P[Cb + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(P);
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST Parent, LPCITEMIDLIST Child) {
  if (!Parent && !Child) return nullptr;
  // A null side counts as empty, so combining with one null argument makes a copy of the other.
  const size_t A = Parent ? ItemBytes(Parent) : 0, B = Child ? ItemBytes(Child) : 0;
  auto* P = static_cast<uint8_t*>(CoTaskMemAlloc(A + B + 2));
  if (!P) return nullptr;
  if (A) std::memcpy(P, Parent, A);
  if (B) std::memcpy(P + A, Child, B);
  P[A + B] = P[A + B + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(P);
}

void ILFree(LPITEMIDLIST Pidl) { CoTaskMemFree(Pidl); }

BOOL ILIsEmpty(LPCITEMIDLIST Pidl) { return !Pidl || Pidl->mkid.cb == 0; }

namespace {
// Items are the same when kind and name are: the flags (folder, link, hidden) describe
// the item as it was seen and may differ between two PIDLs of one item.
bool SameItem(const ItemView& A, const ItemView& B) { return A.Kind == B.Kind && A.Name == B.Name; }
}  // namespace

namespace klv::platform::shell {
std::string PidlIdentity(LPCITEMIDLIST Pidl) {
  if (!ValidatePidl(Pidl)) return {};
  std::string Key(1, '\1');  // the desktop's identity is not empty
  for (const ItemView& V : ItemsOf(Pidl)) {
    // The length before each name keeps neighbouring names from running together. Flags are left
    // out, as in SameItem, so lists that ILIsEqual accepts share a key; the cast fits because
    // validation caps names at 4096 bytes.
    const auto Size = static_cast<uint16_t>(V.Name.size());
    Key += static_cast<char>(V.Kind);
    Key.append(reinterpret_cast<const char*>(&Size), sizeof Size);
    Key.append(V.Name);
  }
  return Key;
}
}  // namespace klv::platform::shell

BOOL ILIsEqual(LPCITEMIDLIST Pidl1, LPCITEMIDLIST Pidl2) {
  // An invalid list equals nothing, not even itself.
  if (!ValidatePidl(Pidl1) || !ValidatePidl(Pidl2)) return FALSE;
  const auto A = ItemsOf(Pidl1), B = ItemsOf(Pidl2);
  if (A.size() != B.size()) return FALSE;
  for (size_t I = 0; I < A.size(); ++I)
    if (!SameItem(A[I], B[I])) return FALSE;
  return TRUE;
}

BOOL ILIsParent(LPCITEMIDLIST Parent, LPCITEMIDLIST Child, BOOL Immediate) {
  if (!ValidatePidl(Parent) || !ValidatePidl(Child)) return FALSE;
  const auto A = ItemsOf(Parent), B = ItemsOf(Child);
  // Without Immediate, a list counts as its own parent, and the desktop's empty list as a parent
  // of every valid one. With it, depths 2 and 4 fail since 2 + 1 is not 4.
  if (A.size() > B.size() || (Immediate && A.size() + 1 != B.size())) return FALSE;
  for (size_t I = 0; I < A.size(); ++I)
    if (!SameItem(A[I], B[I])) return FALSE;
  return TRUE;
}

LPITEMIDLIST ILCreateFromPathW(LPCWSTR Path) {
  if (!Path) return nullptr;
  return PathToPidl(WideToName(Path));
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST Pidl, LPWSTR Path) {
  if (!Path) return FALSE;
  // Cleared first, so each failure below leaves an empty string in the buffer.
  Path[0] = 0;
  const std::string P = PidlToPath(Pidl);
  if (P.empty()) return FALSE;
  const std::u16string W = NameToWide(P);
  // Equality is refused too, because the terminator needs the last place in a buffer of MAX_PATH.
  if (W.size() >= MAX_PATH) return FALSE;
  std::copy(W.begin(), W.end(), Path);
  Path[W.size()] = 0;
  return TRUE;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST Pidl, LPSTR Path) {
  if (!Path) return FALSE;
  Path[0] = 0;
  WCHAR W[MAX_PATH];
  if (!SHGetPathFromIDListW(Pidl, W)) return FALSE;
  // What Windows-1251 lacks is escaped as in every 8-bit file name.
  const std::optional<std::string> Out =
      klv::platform::FileNameTo1251(klv::platform::WideToFileName(std::u16string_view(W)));
  // Measured again in bytes, since escapes can make this text longer than the wide one that
  // already fitted.
  if (Out->size() >= MAX_PATH) return FALSE;
  std::memcpy(Path, Out->c_str(), Out->size() + 1);
  return TRUE;
}
