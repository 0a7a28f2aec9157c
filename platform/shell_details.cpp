// The namespace's detail columns: which columns each kind of folder shows (files, the
// Computer folder, the Trash), their titles and states, the texts of one item and the
// order of two items by a column other than the name.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <ctime>

#include "platform/shell_internal.h"

namespace klv::platform::shell {
namespace {

// Answers a folder view's questions about its columns from constant tables and builds cell texts
// from system data. TableOf picks the table for a DetailSet, and the count, state and title calls
// read it, so a column is known only by its position there. DetailText and CompareDetail use the
// same positions as plain numbers, so moving a column means changing both along with the table.
// They ask for mounts, .trashinfo files or lstat again on each call and keep nothing between
// calls. The name column, and the size, type and time of ordinary files, give an empty text and
// compare as equal here.
struct DetailColumn {
  const char16_t* Title;
  DWORD State;
  int Format;  // 0 left, 1 right
  int Chars;
};

constexpr DWORD kStr = SHCOLSTATE_TYPE_STR, kInt = SHCOLSTATE_TYPE_INT, kDate = SHCOLSTATE_TYPE_DATE,
                kOn = SHCOLSTATE_ONBYDEFAULT;

// The owner of a file is asked of the user database: slower, so it starts hidden.
constexpr DetailColumn kFileColumns[] = {{u"Name", kStr | kOn, 0, 30},        {u"Size", kInt | kOn, 1, 15},
                                         {u"Type", kStr | kOn, 0, 15},        {u"Modified", kDate | kOn, 0, 15},
                                         {u"Permissions", kStr | kOn, 0, 10}, {u"Owner", kStr, 0, 10}};
// DetailText and CompareDetail count on this order: 1 is the drive type, 2 the total, 3 the free
// space, 4 the file system.
constexpr DetailColumn kComputerColumns[] = {{u"Name", kStr | kOn, 0, 20},
                                             {u"Type", kStr | kOn, 0, 15},
                                             {u"Total", kInt | kOn, 1, 12},
                                             {u"Free", kInt | kOn, 1, 12},
                                             {u"File system", kStr | kOn, 0, 10}};
constexpr DetailColumn kTrashColumns[] = {
    {u"Name", kStr | kOn, 0, 30}, {u"Original place", kStr | kOn, 0, 30}, {u"Deleted", kDate | kOn, 0, 15}};

// The tables differ in length, so the count travels with the pointer and callers check a column
// against it before indexing.
struct ColumnTable {
  const DetailColumn* Columns;
  UINT Count;
};

// The default branch serves ordinary files and also an unexpected value, so the result always
// points at a real table.
ColumnTable TableOf(DetailSet Set) {
  switch (Set) {
    case DetailSet::Computer: return {kComputerColumns, std::size(kComputerColumns)};
    case DetailSet::Trash: return {kTrashColumns, std::size(kTrashColumns)};
    default: return {kFileColumns, std::size(kFileColumns)};
  }
}

// Widens char by char without decoding, which is right for ASCII only. Names that may hold other
// letters go through NameToWide instead.
std::u16string DetailAscii(std::string_view S) { return std::u16string(S.begin(), S.end()); }

// "12 bytes", "3.4 KB", "1.2 GB": one decimal below ten units, none above.
std::u16string ByteCountText(unsigned long long Bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  if (Bytes < 1024) return DetailAscii(std::to_string(Bytes) + " bytes");
  double V = static_cast<double>(Bytes);
  size_t U = 0;
  // 3482 bytes are divided once to 3.40 and give "3.4 KB"; 20480 bytes become 20 and give "20 KB".
  // The second condition stops at PB, so a larger value stays in PB and never indexes past the
  // units.
  while (V >= 1024 && U + 1 < std::size(kUnits)) {
    V /= 1024;
    ++U;
  }
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, V < 10 ? "%.1f %s" : "%.0f %s", V, kUnits[U]);
  return DetailAscii(Buf);
}

// Builds the ten characters that ls shows. Mode 04755 of a plain file first gives "-rwxr-xr-x",
// then the set-user-ID bit turns position 3 into "s": "-rwsr-xr-x".
std::string PermissionText(mode_t Mode) {
  std::string S = S_ISDIR(Mode) ? "d" : S_ISLNK(Mode) ? "l" : "-";
  const char* const Letters = "rwxrwxrwx";
  for (int I = 0; I < 9; ++I) S += (Mode & (0400 >> I)) ? Letters[I] : '-';
  // These three bits share a place with an execute letter, so a capital tells that the execute bit
  // under it is off.
  if (Mode & S_ISUID) S[3] = (Mode & S_IXUSR) ? 's' : 'S';
  if (Mode & S_ISGID) S[6] = (Mode & S_IXGRP) ? 's' : 'S';
  if (Mode & S_ISVTX) S[9] = (Mode & S_IXOTH) ? 't' : 'T';
  return S;
}

std::string OwnerName(uid_t Uid) {
  struct passwd Pw, *Found = nullptr;
  char Buf[4096];
  // A lookup may succeed and still find no entry, so Found is tested too. An unknown user, or an
  // entry too big for Buf, is shown as the numeric id.
  if (getpwuid_r(Uid, &Pw, Buf, sizeof Buf, &Found) == 0 && Found && Found->pw_name) return Found->pw_name;
  return std::to_string(Uid);
}

std::string DriveTypeText(UINT Type) {
  switch (Type) {
    case DRIVE_REMOVABLE: return "Removable disk";
    case DRIVE_REMOTE: return "Network drive";
    case DRIVE_CDROM: return "CD drive";
    case DRIVE_RAMDISK: return "RAM disk";
    default: return "Local disk";
  }
}

// The result points into Mounts, so the caller must keep that vector alive and unchanged while
// using it.
const MountEntry* FindMount(const std::vector<MountEntry>& Mounts, std::string_view Point) {
  for (const MountEntry& M : Mounts)
    if (M.MountPoint == Point) return &M;
  return nullptr;
}

// Total (Free false) or available (Free true) bytes of a mount; a network mount is not
// asked (it may not answer).
bool MountSpace(const MountEntry& M, bool Free, unsigned long long* Bytes) {
  if (M.DriveType == DRIVE_REMOTE) return false;
  struct statvfs Vs;
  // On failure *Bytes stays as it was; CompareDetail relies on this and starts from zero.
  if (statvfs(M.MountPoint.c_str(), &Vs) != 0) return false;
  *Bytes = static_cast<unsigned long long>(Free ? Vs.f_bavail : Vs.f_blocks) * Vs.f_frsize;
  return true;
}

// The original path and deletion time of a Trash entry (the time as written, ISO 8601).
bool TrashEntryInfo(std::string_view Name, std::string* Original, std::string* Deleted) {
  std::string Text;
  return ReadSmallFile(TrashDir() + "/info/" + std::string(Name) + ".trashinfo", &Text, 65536) &&
         ParseTrashInfo(Text, Original, Deleted);
}

std::string ParentPathOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  // "/home/u/f" gives "/home/u" and "/f" gives "/"; a text without a slash has no parent and gives
  // an empty string.
  if (Slash == std::string::npos) return {};
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// "2024-03-05T10:20:30" as "2024-03-05 10:20", the form of the Modified column.
std::string ShortTime(const std::string& Iso) {
  // Sixteen characters reach up to the minutes. A shorter or empty text is kept whole, and the
  // size test guards the look at position 10.
  std::string S = Iso.substr(0, 16);
  if (S.size() > 10 && S[10] == 'T') S[10] = ' ';
  return S;
}

template <class T>
int OrderOf(const T& A, const T& B) {
  // Needs only operator< and avoids subtraction, which would wrap around for unsigned sizes.
  return A < B ? -1 : B < A ? 1 : 0;
}

}  // namespace

UINT DetailColumnCount(DetailSet Set) { return TableOf(Set).Count; }

HRESULT DetailColumnState(DetailSet Set, UINT Column, DWORD* Flags) {
  if (!Flags) return E_POINTER;
  const ColumnTable T = TableOf(Set);
  if (Column >= T.Count) return E_INVALIDARG;
  *Flags = T.Columns[Column].State;
  return S_OK;
}

HRESULT DetailColumnTitle(DetailSet Set, UINT Column, SHELLDETAILS* Details, std::u16string* Title) {
  if (!Details || !Title) return E_POINTER;
  const ColumnTable T = TableOf(Set);
  if (Column >= T.Count) return E_INVALIDARG;
  Details->fmt = T.Columns[Column].Format;
  Details->cxChar = T.Columns[Column].Chars;
  *Title = T.Columns[Column].Title;
  return S_OK;
}

std::u16string DetailText(DetailSet Set, const ItemView& Item, const std::string& Path, UINT Column) {
  if (Set == DetailSet::Computer) {
    const auto Mounts = ReadMounts();
    // A mount item carries its mount point as its name, which is the key for the search.
    const MountEntry* M = Item.Kind == ItemKind::Mount ? FindMount(Mounts, Item.Name) : nullptr;
    if (!M) return {};
    unsigned long long Bytes = 0;
    switch (Column) {
      case 1: return DetailAscii(DriveTypeText(M->DriveType));
      case 2:
      case 3: return MountSpace(*M, Column == 3, &Bytes) ? ByteCountText(Bytes) : std::u16string();
      case 4: return NameToWide(M->FsType);
      default: return {};
    }
  }
  if (Set == DetailSet::Trash) {
    std::string Original, Deleted;
    if (Item.Kind != ItemKind::TrashEntry || !TrashEntryInfo(Item.Name, &Original, &Deleted)) return {};
    if (Column == 1) return NameToWide(ParentPathOf(Original));
    if (Column == 2) return DetailAscii(ShortTime(Deleted));
    return {};
  }
  struct stat St;
  // lstat describes a symbolic link itself, so its row shows the link's own permissions and owner.
  if (Path.empty() || lstat(Path.c_str(), &St) != 0) return {};
  if (Column == 4) return DetailAscii(PermissionText(St.st_mode));
  if (Column == 5) return NameToWide(OwnerName(St.st_uid));
  return {};
}

int CompareDetail(DetailSet Set, const ItemView& A, const ItemView& B, const std::string& PathA,
                  const std::string& PathB, UINT Column) {
  if (Set == DetailSet::Computer) {
    const auto Mounts = ReadMounts();
    const MountEntry* MA = FindMount(Mounts, A.Name);
    const MountEntry* MB = FindMount(Mounts, B.Name);
    if (!MA || !MB) return 0;
    if (Column == 2 || Column == 3) {
      // A mount whose space is not known keeps zero and so sorts before those with a known size.
      unsigned long long X = 0, Y = 0;
      MountSpace(*MA, Column == 3, &X);
      MountSpace(*MB, Column == 3, &Y);
      return OrderOf(X, Y);
    }
    if (Column == 1) return OrderOf(DriveTypeText(MA->DriveType), DriveTypeText(MB->DriveType));
    if (Column == 4) return OrderOf(MA->FsType, MB->FsType);
    return 0;
  }
  if (Set == DetailSet::Trash) {
    // If an info file cannot be read, its strings stay empty and the entry sorts as an empty text.
    std::string OA, DA, OB, DB;
    TrashEntryInfo(A.Name, &OA, &DA);
    TrashEntryInfo(B.Name, &OB, &DB);
    if (Column == 1) return CompareNames(ParentPathOf(OA), ParentPathOf(OB));
    // ISO 8601 times of the same form sort by date when compared as plain text, and the full text
    // still has the seconds that ShortTime cuts off.
    if (Column == 2) return OrderOf(DA, DB);
    return 0;
  }
  struct stat SA, SB;
  if (Column < 4 || PathA.empty() || PathB.empty() || lstat(PathA.c_str(), &SA) != 0 || lstat(PathB.c_str(), &SB) != 0)
    return 0;
  // The mask drops the file type bits, so a folder and a file with equal permissions compare as
  // equal.
  if (Column == 4) return OrderOf(SA.st_mode & 07777, SB.st_mode & 07777);
  // Equal ids need no name, which saves two queries of the user database.
  if (Column == 5) return SA.st_uid == SB.st_uid ? 0 : CompareNames(OwnerName(SA.st_uid), OwnerName(SB.st_uid));
  return 0;
}

}  // namespace klv::platform::shell
