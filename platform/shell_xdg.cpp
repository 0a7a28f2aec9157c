// The desktop's outside texts and folders: user-dirs.dirs, .hidden, .trashinfo,
// mountinfo, index.theme; the XDG folders in effect and the test seams.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/shell_internal.h"

namespace klv::platform::shell {
namespace {

// Turns the desktop's text files into plain data and answers where the home, config, data, trash
// and user folders are. The parsers work on a whole text in memory, cut it with the same small
// line and field helpers and never touch the disk; ReadMounts and UserDir read a file and pass its
// text on to them. Path overrides and the cached user folders sit in one Settings object behind a
// mutex that is not recursive: public functions lock it, while helpers whose names end in Locked
// expect it to be held already.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

// The views point into Text and must not outlive it. A newline at the very end adds no empty line,
// but blank lines in between are kept.
std::vector<std::string_view> Lines(std::string_view Text) {
  std::vector<std::string_view> Out;
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    Out.push_back(Text.substr(0, End));
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
  return Out;
}

std::vector<std::string_view> Fields(std::string_view Line, char Sep) {
  std::vector<std::string_view> Out;
  size_t Pos = 0;
  // Running also when Pos equals the size keeps empty fields at the end: "a," gives two fields,
  // and an empty line gives one.
  while (Pos <= Line.size()) {
    const size_t End = std::min(Line.find(Sep, Pos), Line.size());
    Out.push_back(Line.substr(Pos, End - Pos));
    Pos = End + 1;
  }
  return Out;
}

// Undoes the octal escapes (\040 for a blank) of the mount table.
std::string UnescapeOctal(std::string_view S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    auto Oct = [&](size_t K) { return K < S.size() && S[K] >= '0' && S[K] <= '7'; };
    if (S[I] == '\\' && Oct(I + 1) && Oct(I + 2) && Oct(I + 3)) {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank; the mask keeps values above \377 within
      // one byte.
      Out.push_back(static_cast<char>(((S[I + 1] - '0') * 64 + (S[I + 2] - '0') * 8 + (S[I + 3] - '0')) & 0xFF));
      I += 3;
    } else {
      Out.push_back(S[I]);
    }
  }
  return Out;
}

// Kernel and service file systems that are no drives of their own.
bool IsPseudoFs(std::string_view Type) {
  static const char* const kPseudo[] = {
      "proc",    "sysfs",    "devtmpfs",    "devpts",          "cgroup",     "cgroup2",    "securityfs",
      "pstore",  "bpf",      "tracefs",     "debugfs",         "mqueue",     "hugetlbfs",  "configfs",
      "fusectl", "autofs",   "binfmt_misc", "efivarfs",        "selinuxfs",  "rpc_pipefs", "nsfs",
      "ramfs",   "squashfs", "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs", "overlay"};
  for (const char* P : kPseudo)
    if (Type == P) return true;
  return false;
}

UINT DriveTypeFor(std::string_view Type, std::string_view Mount) {
  static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3",      "smbfs", "ncpfs",
                                        "afs", "ceph", "9p",   "glusterfs", "davfs"};
  for (const char* R : kRemote)
    if (Type == R) return DRIVE_REMOTE;
  if (Type.substr(0, 4) == "fuse") return DRIVE_REMOTE;
  if (Type == "iso9660" || Type == "udf") return DRIVE_CDROM;
  if (Type == "tmpfs" || Type == "ramfs") return DRIVE_RAMDISK;
  // The type alone does not decide: vfat at /media/u/STICK is removable, while vfat at /data falls
  // through to fixed.
  if ((Type == "vfat" || Type == "exfat" || Type == "msdos") &&
      (Mount.substr(0, 7) == "/media/" || Mount.substr(0, 11) == "/run/media/"))
    return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Works on bytes, so %D0%96 becomes the two UTF-8 bytes of one letter, and a plus sign stays a
// plus. On false, Out may hold the part decoded so far.
bool PercentDecode(std::string_view S, std::string* Out) {
  Out->clear();
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '%') {
      Out->push_back(S[I]);
      continue;
    }
    // Both digits must be there: in "/a%2" the percent sign is at 2 and the size is 4, so the cut
    // escape is refused.
    if (I + 2 >= S.size()) return false;
    const int H = HexValue(S[I + 1]), L = HexValue(S[I + 2]);
    if (H < 0 || L < 0) return false;
    Out->push_back(static_cast<char>(H * 16 + L));
    I += 2;
  }
  return true;
}

int ClampedInt(std::string_view S, int Default) {
  S = Trim(S);
  // At most six digits keep V below 1000000, so it cannot overflow. 100000 is then cut to 65536,
  // but a seven-digit number gives Default.
  if (S.empty() || S.size() > 6) return Default;
  int V = 0;
  for (char C : S) {
    if (C < '0' || C > '9') return Default;
    V = V * 10 + (C - '0');
  }
  return std::min(V, 65536);
}

// Lock must be held to read or write the other fields. Dirs counts only while DirsLoaded is true.
struct Settings {
  std::mutex Lock;
  std::string MountInfoPath;               // empty: /proc/self/mountinfo
  std::string Home, ConfigHome, DataHome;  // empty: from the environment
  bool DirsLoaded = false;
  std::vector<std::pair<std::string, std::string>> Dirs;
};

Settings& State() {
  static Settings S;
  return S;
}

std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = std::getenv(Name);
  // A variable that is set but empty counts as unset, as the XDG base directory rules ask.
  return V && *V ? std::string(V) : Default;
}

// An override comes back as given; the value of HOME loses its trailing slashes, so /home/u/ gives
// /home/u, while a lone / stays.
std::string HomeLocked(Settings& S) {
  if (!S.Home.empty()) return S.Home;
  std::string H = EnvOr("HOME", "/");
  while (H.size() > 1 && H.back() == '/') H.pop_back();
  return H;
}

std::string ConfigHomeLocked(Settings& S) {
  if (!S.ConfigHome.empty()) return S.ConfigHome;
  return EnvOr("XDG_CONFIG_HOME", HomeLocked(S) + "/.config");
}

std::string DataHomeLocked(Settings& S) {
  if (!S.DataHome.empty()) return S.DataHome;
  return EnvOr("XDG_DATA_HOME", HomeLocked(S) + "/.local/share");
}

}  // namespace

// Reads at most Limit bytes and returns true even when the file is longer, so the text may be cut.
// False means that the file did not open, and Out is then unchanged.
bool ReadSmallFile(const std::string& Path, std::string* Out, size_t Limit) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Out->clear();
  char Buf[65536];
  while (In && Out->size() < Limit) {
    // A short read at the end of the file puts the stream in a failed state, which ends the loop;
    // gcount tells how much of Buf is valid.
    In.read(Buf, static_cast<std::streamsize>(std::min(sizeof Buf, Limit - Out->size())));
    Out->append(Buf, static_cast<size_t>(In.gcount()));
  }
  return true;
}

std::vector<MountEntry> ParseMountInfo(std::string_view Text) {
  std::vector<MountEntry> Out;
  for (std::string_view Line : Lines(Text)) {
    // id parent major:minor root mountpoint options [optional fields] - fstype source super
    auto F = Fields(Line, ' ');
    // The number of optional fields varies, so type and source are found from the lone dash and
    // not by a fixed index.
    auto Dash = std::find(F.begin(), F.end(), std::string_view("-"));
    // At least six fields must precede the dash and two follow it. In "36 1 8:1 / / rw - ext4
    // /dev/sda1 rw" the dash has index 6 and the mount point index 4.
    if (F.size() < 7 || Dash == F.end() || Dash - F.begin() < 6 || F.end() - Dash < 3) continue;
    MountEntry E;
    E.MountPoint = UnescapeOctal(F[4]);
    if (E.MountPoint.empty() || E.MountPoint[0] != '/') continue;
    E.FsType = std::string(*(Dash + 1));
    E.Source = UnescapeOctal(*(Dash + 2));
    if (IsPseudoFs(E.FsType)) continue;
    // Service mounts of the system, not places a user browses.
    const std::string& M = E.MountPoint;
    // Matches whole path components: "/dev" takes /dev and /dev/shm but not /devel.
    auto Under = [&](const char* P) {
      const size_t N = std::char_traits<char>::length(P);
      return M.compare(0, N, P) == 0 && (M.size() == N || M[N] == '/');
    };
    // /run and /tmp are compared exactly, so a drive mounted below them, such as
    // /run/media/u/STICK, stays in the list.
    if (M != "/" && (Under("/proc") || Under("/sys") || Under("/dev") || Under("/run/user") || Under("/run/lock") ||
                     Under("/run/credentials") || M == "/run" || Under("/snap") || Under("/boot/efi") || M == "/tmp" ||
                     Under("/var/lib/docker") || Under("/var/snap")))
      continue;
    E.DriveType = DriveTypeFor(E.FsType, E.MountPoint);
    // A later mount on the same point hides the earlier one.
    std::erase_if(Out, [&](const MountEntry& O) { return O.MountPoint == E.MountPoint; });
    Out.push_back(std::move(E));
  }
  // "/" always stands first, the rest in path order.
  std::stable_sort(Out.begin(), Out.end(), [](const MountEntry& A, const MountEntry& B) {
    // Decides only when exactly one of the two is the root; ReadMounts relies on finding the root
    // at the front.
    if ((A.MountPoint == "/") != (B.MountPoint == "/")) return A.MountPoint == "/";
    return A.MountPoint < B.MountPoint;
  });
  return Out;
}

std::vector<MountEntry> ReadMounts() {
  std::string Path;
  {
    // The path is copied under the lock and the file read after its release, so a slow read blocks
    // no other caller.
    std::lock_guard<std::mutex> G(State().Lock);
    Path = State().MountInfoPath.empty() ? "/proc/self/mountinfo" : State().MountInfoPath;
  }
  std::string Text;
  // An unreadable table gives an empty list; any readable one gives a list that starts with "/".
  if (!ReadSmallFile(Path, &Text, 4u << 20)) return {};
  auto Mounts = ParseMountInfo(Text);
  // The parser drops a root of a type such as overlay, which is common in containers, so a fixed
  // drive is put in front for it.
  if (Mounts.empty() || Mounts.front().MountPoint != "/") {
    MountEntry Root;
    Root.MountPoint = "/";
    Root.FsType = "rootfs";
    Root.DriveType = DRIVE_FIXED;
    Mounts.insert(Mounts.begin(), Root);
  }
  return Mounts;
}

std::string MountInfoPath() {
  std::lock_guard<std::mutex> G(State().Lock);
  return State().MountInfoPath.empty() ? "/proc/self/mountinfo" : State().MountInfoPath;
}

std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view Text, const std::string& Home) {
  std::vector<std::pair<std::string, std::string>> Out;
  for (std::string_view Line : Lines(Text)) {
    Line = Trim(Line);
    if (Line.empty() || Line[0] == '#') continue;
    const size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos) continue;
    std::string_view Key = Trim(Line.substr(0, Eq));
    std::string_view Value = Trim(Line.substr(Eq + 1));
    // Nine characters are the least that leave a name between the prefix and the suffix, which
    // take four each.
    if (Key.size() < 9 || Key.substr(0, 4) != "XDG_" || Key.substr(Key.size() - 4) != "_DIR") continue;
    if (Value.size() < 2 || Value.front() != '"' || Value.back() != '"') continue;
    Value = Value.substr(1, Value.size() - 2);
    std::string Path;
    if (Value.substr(0, 5) == "$HOME") {
      // $HOME must stand alone or be followed by a slash, so $HOMEvideos is not taken for a folder
      // under the home.
      if (Value.size() > 5 && Value[5] != '/') continue;
      Path = Home;
      Value.remove_prefix(5);
    } else if (Value.empty() || Value[0] != '/') {
      continue;  // only absolute paths and paths under $HOME are allowed
    }
    bool Bad = false;
    for (size_t I = 0; I < Value.size(); ++I) {
      if (Value[I] == '\\') {
        // A backslash in last place means that the closing quote was itself escaped, so the value
        // has no proper end.
        if (I + 1 >= Value.size()) {
          Bad = true;
          break;
        }
        Path.push_back(Value[++I]);
      } else if (Value[I] == '"') {
        Bad = true;
        break;
      } else {
        Path.push_back(Value[I]);
      }
    }
    if (Bad || Path.empty()) continue;
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    // XDG_DESKTOP_DIR has 15 characters, so 7 are taken from index 4: DESKTOP. A repeated key
    // drops the earlier entry, and the new one goes to the end.
    std::string Name(Key.substr(4, Key.size() - 8));
    std::erase_if(Out, [&](const auto& P) { return P.first == Name; });
    Out.emplace_back(std::move(Name), std::move(Path));
  }
  return Out;
}

std::vector<std::string> ParseHiddenList(std::string_view Text) {
  std::vector<std::string> Out;
  for (std::string_view Line : Lines(Text)) {
    // Only the carriage return of a DOS line end goes; blanks stay, since they can be part of a
    // file name.
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.empty() || Line.find('/') != std::string_view::npos || Line.find('\0') != std::string_view::npos) continue;
    Out.emplace_back(Line);
  }
  std::sort(Out.begin(), Out.end());
  Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
  return Out;
}

// Strict inside its group: a repeated group, a repeated Path or a line without "=" refuses the
// whole text, while unknown keys and other groups are passed over. The outputs may be null and are
// written only on success; the date is handed on unchecked.
bool ParseTrashInfo(std::string_view Text, std::string* Path, std::string* DeletionDate) {
  bool InGroup = false, SawGroup = false, HavePath = false;
  std::string P, D;
  for (std::string_view Line : Lines(Text)) {
    Line = Trim(Line);
    if (Line.empty() || Line[0] == '#') continue;
    if (Line.front() == '[') {
      InGroup = Line == "[Trash Info]";
      if (InGroup) {
        if (SawGroup) return false;
        SawGroup = true;
      }
      continue;
    }
    if (!InGroup) continue;
    const size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos) return false;
    const std::string_view Key = Trim(Line.substr(0, Eq)), Value = Trim(Line.substr(Eq + 1));
    if (Key == "Path") {
      // The search for a NUL has to follow the decoding, since %00 becomes one only there.
      if (HavePath || !PercentDecode(Value, &P) || P.empty() || P.find('\0') != std::string::npos) return false;
      HavePath = true;
    } else if (Key == "DeletionDate") {
      D = std::string(Value);
    }
  }
  if (!SawGroup || !HavePath) return false;
  if (Path) *Path = std::move(P);
  if (DeletionDate) *DeletionDate = std::move(D);
  return true;
}

// Sections are collected first and matched with the listed names once the whole text is read, so
// their order in the text does not matter. The result follows the directory lists, and a section
// that no list names is left out.
IconThemeIndex ParseIconThemeIndex(std::string_view Text) {
  IconThemeIndex Out;
  std::string Group;
  std::vector<std::string> DirNames;
  std::vector<std::pair<std::string, IconThemeDir>> Groups;
  for (std::string_view Line : Lines(Text)) {
    Line = Trim(Line);
    if (Line.empty() || Line[0] == '#') continue;
    if (Line.front() == '[' && Line.back() == ']') {
      Group = std::string(Line.substr(1, Line.size() - 2));
      if (Group != "Icon Theme" && Groups.size() < 4096) {
        IconThemeDir D;
        D.Path = Group;
        Groups.emplace_back(Group, D);
      }
      continue;
    }
    const size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos || Group.empty()) continue;
    const std::string_view Key = Trim(Line.substr(0, Eq)), Value = Trim(Line.substr(Eq + 1));
    if (Group == "Icon Theme") {
      if (Key == "Inherits") {
        for (auto F : Fields(Value, ','))
          if (!Trim(F).empty() && Out.Inherits.size() < 64) Out.Inherits.emplace_back(Trim(F));
      } else if (Key == "Directories" || Key == "ScaledDirectories") {
        for (auto F : Fields(Value, ','))
          if (!Trim(F).empty() && DirNames.size() < 4096) DirNames.emplace_back(Trim(F));
      }
      continue;
    }
    // Past the cap a new section is not stored; without this test its keys would overwrite those
    // of the last stored one.
    if (Groups.empty() || Groups.back().first != Group) continue;
    IconThemeDir& D = Groups.back().second;
    if (Key == "Size")
      D.Size = ClampedInt(Value, 0);
    else if (Key == "Scale")
      D.Scale = std::max(1, ClampedInt(Value, 1));
    else if (Key == "MinSize")
      D.MinSize = ClampedInt(Value, 0);
    else if (Key == "MaxSize")
      D.MaxSize = ClampedInt(Value, 0);
    else if (Key == "Threshold")
      D.Threshold = ClampedInt(Value, 2);
    else if (Key == "Type")
      D.Type = std::string(Value);
  }
  for (const std::string& Name : DirNames) {
    auto It = std::find_if(Groups.begin(), Groups.end(), [&](const auto& G) { return G.first == Name; });
    if (It == Groups.end() || It->second.Size <= 0) continue;
    IconThemeDir D = It->second;
    if (D.Type.empty()) D.Type = "Threshold";
    // Filled in only now, because Size may come after the other keys: Size=48 without limits gives
    // a range from 48 to 48.
    if (D.MinSize == 0) D.MinSize = D.Size;
    if (D.MaxSize == 0) D.MaxSize = D.Size;
    Out.Dirs.push_back(std::move(D));
  }
  return Out;
}

std::string HomeDir() {
  std::lock_guard<std::mutex> G(State().Lock);
  return HomeLocked(State());
}

std::string DataHomeDir() {
  std::lock_guard<std::mutex> G(State().Lock);
  return DataHomeLocked(State());
}

std::string ConfigHomeDir() {
  std::lock_guard<std::mutex> G(State().Lock);
  return ConfigHomeLocked(State());
}

// DataHomeDir takes the lock itself, so this must not be called while it is held.
std::string TrashDir() { return DataHomeDir() + "/Trash"; }

// The file is read at the first call and its entries are kept, so later edits go unseen until
// DirsLoaded is cleared.
std::string UserDir(const std::string& Name) {
  std::lock_guard<std::mutex> G(State().Lock);
  Settings& S = State();
  const std::string Home = HomeLocked(S);
  if (!S.DirsLoaded) {
    std::string Text;
    S.Dirs.clear();
    if (ReadSmallFile(ConfigHomeLocked(S) + "/user-dirs.dirs", &Text, 1u << 20)) S.Dirs = ParseUserDirs(Text, Home);
    // Set even if the file could not be read, so a missing one is not tried again at each call.
    S.DirsLoaded = true;
  }
  for (const auto& [K, V] : S.Dirs)
    if (K == Name) return V;
  return Name == "DESKTOP" ? Home + "/Desktop" : Home;
}

void SetMountInfoPathForTest(const std::string& Path) {
  std::lock_guard<std::mutex> G(State().Lock);
  State().MountInfoPath = Path;
}

void SetXdgDirsForTest(const std::string& Home, const std::string& ConfigHome, const std::string& DataHome) {
  std::lock_guard<std::mutex> G(State().Lock);
  State().Home = Home;
  State().ConfigHome = ConfigHome;
  State().DataHome = DataHome;
  // The cached paths were expanded with the former home, so they have to be read anew.
  State().DirsLoaded = false;
}

void ResetCachesForTest() {
  {
    std::lock_guard<std::mutex> G(State().Lock);
    State().DirsLoaded = false;
  }
  // Stays outside the lock's scope: a folder lookup made under the lock on the same thread would
  // deadlock.
  ResetIconCaches();
}

}  // namespace klv::platform::shell
