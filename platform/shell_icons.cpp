// File types and icons: content types from names alone (GIO), the freedesktop icon-theme
// look-up (the GSettings theme, else Adwaita, then hicolor; PNG only, with alpha), the
// built-in icons when no theme has one, the two system image lists and SHGetFileInfo.
//
// The system image lists grow only: an icon key (its list of icon names) gets one index,
// the same in the 16 and the 32 pixel list, and keeps it; FileIconInit(TRUE) draws every
// index again from the current theme in place.
#include <dirent.h>
#include <gio/gio.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/CodePages.h"
#include "platform/Surface.h"
#include "platform/shell_internal.h"
#include "platform/win32_imagelist.h"

namespace klv::platform::shell {

// Turns a shell item or a path into an index in two shared image lists, plus a type name and
// attributes. IconNamesOf lists icon names from best to most general, SystemLists gives that list
// an index, and LoadIcon fills the index from a theme file or a built-in PNG. Themes finds the
// files and remembers its answers until Forget or Reset marks them stale. Drawing takes the Themes
// lock while the SystemLists lock is held, so Themes must never call back into the lists. After a
// theme change, forget the themes first and then reload the lists.
struct BuiltinIcon {
  const char* Name;
  const uint8_t* Bytes;
  size_t Size;
};
// The array ends with an entry whose Name is null; LoadIcon walks it until there.
extern const BuiltinIcon kBuiltinIcons[];

namespace {

struct Pixels {
  int W = 0, H = 0;
  std::vector<uint32_t> Argb;
};

bool DecodePngMemory(const uint8_t* Bytes, size_t Size, Pixels* Out) {
  png_image Img;
  std::memset(&Img, 0, sizeof Img);
  Img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Img, Bytes, Size)) return false;
  // The size comes from the file header, so it is checked before memory is taken: 1024 by 1024
  // pixels need at most 4 MB.
  if (Img.width > 1024 || Img.height > 1024) {
    png_image_free(&Img);
    return false;
  }
  // PNG_IMAGE_SIZE depends on the format, so the format must be set before the buffer is sized.
  Img.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> Buf(PNG_IMAGE_SIZE(Img));
  if (!png_image_finish_read(&Img, nullptr, Buf.data(), 0, nullptr)) {
    png_image_free(&Img);
    return false;
  }
  Out->W = static_cast<int>(Img.width);
  Out->H = static_cast<int>(Img.height);
  Out->Argb.resize(static_cast<size_t>(Out->W) * Out->H);
  for (size_t I = 0; I < Out->Argb.size(); ++I) {
    const uint8_t* P = Buf.data() + I * 4;
    // The buffer holds blue, green, red, alpha in this order; the result is 0xAARRGGBB. Bytes 10
    // 20 30 FF become 0xFF302010.
    Out->Argb[I] = (uint32_t{P[3]} << 24) | (uint32_t{P[2]} << 16) | (uint32_t{P[1]} << 8) | P[0];
  }
  return true;
}

bool DecodePngFile(const std::string& Path, Pixels* Out) {
  Surface S;
  if (!ReadPng(Path, &S, nullptr, true)) return false;
  Out->W = S.Width();
  Out->H = S.Height();
  Out->Argb.resize(static_cast<size_t>(Out->W) * Out->H);
  for (int Y = 0; Y < Out->H; ++Y)
    for (int X = 0; X < Out->W; ++X) Out->Argb[static_cast<size_t>(Y) * Out->W + X] = S.At(X, Y);
  return true;
}

bool IsDir(const std::string& P) {
  struct stat St;
  return stat(P.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool IsFile(const std::string& P) {
  struct stat St;
  return stat(P.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The icon themes and where they live. A theme's folders are listed once, when a look-up
// first needs them, and every answer is kept: a screen of rows costs a few look-ups in
// memory, not a stat per folder of every theme per icon name.
class Themes {
 public:
  // The file of the best PNG for Name at Size, or empty.
  std::string Find(const std::string& Name, int Size) {
    // The lock covers loading, searching and storing, since all three change the maps. The private
    // methods expect it to be held and must not take it again, as the mutex is not recursive.
    std::lock_guard<std::mutex> G(FLock);
    Load();
    // The newline keeps name and size apart: without it "a1" at 6 and "a" at 16 would share a key.
    const std::string Key = Name + '\n' + std::to_string(Size);
    auto Known = FFound.find(Key);
    if (Known != FFound.end()) return Known->second;
    // An empty answer is kept as well, so an icon no theme has is searched for once per load.
    return FFound[Key] = Search(Name, Size);
  }

  void Reset(const std::string& Dir, const std::string& Theme) {
    std::lock_guard<std::mutex> G(FLock);
    FTestDir = Dir;
    FTestTheme = Theme;
    // Only marks the data as stale; the next Find rebuilds it. An empty Dir brings back the normal
    // search folders.
    FLoaded = false;
  }

  void Forget() {
    std::lock_guard<std::mutex> G(FLock);
    FLoaded = false;
  }

 private:
  // One folder of a theme and, once listed, the icon names it holds as PNG files.
  struct ThemeFolder {
    std::string Path;
    IconThemeDir Dir;
    bool Listed = false;
    std::unordered_set<std::string> Names;
  };

  bool Holds(ThemeFolder& F, const std::string& Name) {
    if (!F.Listed) {
      // Set before the folder is opened, so one that is missing or unreadable counts as empty and
      // is not tried again.
      F.Listed = true;
      if (DIR* D = opendir(F.Path.c_str())) {
        while (struct dirent* E = readdir(D)) {
          const std::string_view N = E->d_name;
          // Symbolic links pass, as themes often use them for aliases, and so do entries whose
          // type the file system does not report.
          if (N.size() > 4 && N.substr(N.size() - 4) == ".png" && E->d_type != DT_DIR)
            F.Names.emplace(N.substr(0, N.size() - 4));
        }
        closedir(D);
      }
    }
    return F.Names.count(Name) != 0;
  }

  std::string Search(const std::string& Name, int Size) {
    // Theme order outranks size: a 48 pixel icon of the first theme wins over an exact 16 pixel
    // one of a theme it inherits. Size decides only between the folders of one theme.
    for (const std::string& T : FChain) {
      ThemeFolder* Best = nullptr;
      int BestDistance = 1 << 30;
      for (ThemeFolder& F : FFolders[T]) {
        const int Distance = SizeDistance(F.Dir, Size);
        // The distance is tested first, so a folder that could not win is never listed. On a tie
        // the earlier folder stays.
        if (Distance >= BestDistance || !Holds(F, Name)) continue;
        Best = &F;
        BestDistance = Distance;
        if (Distance == 0) break;
      }
      if (Best) return Best->Path + "/" + Name + ".png";
    }
    // Icons outside all themes are the last resort. For the base /usr/share/icons this looks in
    // /usr/share/pixmaps.
    for (const std::string& Base : FBases) {
      const std::string Pixmap = Base + "/../pixmaps/" + Name + ".png";
      if (IsFile(Pixmap)) return Pixmap;
    }
    return {};
  }

  // Says how many pixels Size lies outside the range a folder serves, zero meaning a fit. A
  // threshold folder of size 32 with threshold 2 serves 30 to 34, so a request for 16 gives 32 - 2
  // - 16 = 14.
  static int SizeDistance(const IconThemeDir& D, int Size) {
    const int S = Size * 1;
    if (D.Type == "Fixed") return std::abs(D.Size - S);
    if (D.Type == "Scalable") return S < D.MinSize ? D.MinSize - S : S > D.MaxSize ? S - D.MaxSize : 0;
    if (S < D.Size - D.Threshold) return D.Size - D.Threshold - S;
    if (S > D.Size + D.Threshold) return S - D.Size - D.Threshold;
    return 0;
  }

  void AddChain(const std::string& Theme, std::vector<std::string>& Chain, int Depth) {
    // Themes may inherit each other in a circle; the search in Chain ends that, and the depth
    // limit bounds a long line of parents.
    if (Depth > 16 || Theme.empty() || std::find(Chain.begin(), Chain.end(), Theme) != Chain.end()) return;
    if (!FIndexes.count(Theme)) {
      // One theme may be spread over several base folders, so every index found is kept, in the
      // order of the bases.
      for (const std::string& Base : FBases) {
        std::string Text;
        if (ReadSmallFile(Base + "/" + Theme + "/index.theme", &Text, 1u << 20))
          FIndexes[Theme].emplace_back(Base + "/" + Theme, ParseIconThemeIndex(Text));
      }
    }
    // The [] access leaves an empty entry for a theme without an index, so its files are not
    // looked for again when another theme names it.
    if (FIndexes[Theme].empty()) return;
    // Added before its parents, both to give it precedence and to let the check above catch a
    // circle.
    Chain.push_back(Theme);
    std::vector<ThemeFolder>& Folders = FFolders[Theme];
    for (const auto& [Base, Index] : FIndexes[Theme])
      for (const IconThemeDir& D : Index.Dirs) Folders.push_back({Base + "/" + D.Path, D, false, {}});
    // The recursion adds other themes to FIndexes during this loop. That is allowed because
    // inserting into a std::map leaves references to existing entries valid.
    for (const auto& [Base, Index] : FIndexes[Theme])
      for (const std::string& Parent : Index.Inherits) AddChain(Parent, Chain, Depth + 1);
  }

  static std::string GSettingsTheme() {
    GSettingsSchemaSource* Source = g_settings_schema_source_get_default();
    if (!Source) return {};
    // GSettings ends the program when asked for a schema or key that is not installed, so both are
    // checked before use. Without them the result is empty and LoadBases falls back to its default
    // theme.
    GSettingsSchema* Schema = g_settings_schema_source_lookup(Source, "org.gnome.desktop.interface", TRUE);
    if (!Schema) return {};
    std::string Theme;
    if (g_settings_schema_has_key(Schema, "icon-theme")) {
      GSettings* S = g_settings_new_full(Schema, nullptr, nullptr);
      gchar* V = g_settings_get_string(S, "icon-theme");
      if (V) Theme = V;
      g_free(V);
      g_object_unref(S);
    }
    g_settings_schema_unref(Schema);
    return Theme;
  }

  // Rebuilds everything together: found paths, folder lists and the chain all depend on the bases,
  // so none may outlive a reload. The bases must come before AddChain, which reads the indexes
  // from them.
  void Load() {
    if (FLoaded) return;
    FLoaded = true;
    FIndexes.clear();
    FFolders.clear();
    FFound.clear();
    FChain.clear();
    FBases.clear();
    LoadBases();
    AddChain(FTheme, FChain, 0);
    // hicolor is the common fallback of all themes; it is added only if inheritance has not
    // already brought it in.
    if (std::find(FChain.begin(), FChain.end(), "hicolor") == FChain.end()) AddChain("hicolor", FChain, 0);
  }

  void LoadBases() {
    // With a test folder neither the user's icons nor the system's are searched, so results do not
    // depend on the machine.
    if (!FTestDir.empty()) {
      FBases.push_back(FTestDir);
      FTheme = FTestTheme;
      return;
    }
    // Earlier bases win, so the user's own folders come before the system ones.
    FBases.push_back(HomeDir() + "/.icons");
    FBases.push_back(DataHomeDir() + "/icons");
    const char* Dirs = std::getenv("XDG_DATA_DIRS");
    std::string List = Dirs && *Dirs ? Dirs : "/usr/local/share:/usr/share";
    size_t Pos = 0;
    while (Pos <= List.size()) {
      const size_t End = std::min(List.find(':', Pos), List.size());
      // Skips empty parts of the list, as in "/a::/b".
      if (End > Pos) FBases.push_back(List.substr(Pos, End - Pos) + "/icons");
      Pos = End + 1;
    }
    std::erase_if(FBases, [](const std::string& B) { return !IsDir(B); });
    FTheme = GSettingsTheme();
    if (FTheme.empty()) FTheme = "Adwaita";
  }

  std::mutex FLock;
  bool FLoaded = false;
  std::string FTestDir, FTestTheme, FTheme;
  std::vector<std::string> FBases;
  std::map<std::string, std::vector<std::pair<std::string, IconThemeIndex>>> FIndexes;
  std::vector<std::string> FChain;  // the theme, what it inherits, then hicolor
  std::map<std::string, std::vector<ThemeFolder>> FFolders;
  std::unordered_map<std::string, std::string> FFound;  // name and size to file ("" when none)
};

Themes& TheThemes() {
  static Themes T;
  return T;
}

// Decoded icon files: many types share an icon (and a file may serve both sizes), so each
// file is decoded once until the icons are reloaded. Used under the image lists' lock.
std::unordered_map<std::string, std::optional<Pixels>> GDecoded;

// The first of Names that a theme or the built-in set has, at Size.
bool LoadIcon(const std::vector<std::string>& Names, int Size, Pixels* Out) {
  // Every name is tried in the themes before any built-in icon, so a general icon from a theme is
  // preferred to a more exact built-in one.
  for (const std::string& N : Names) {
    const std::string File = TheThemes().Find(N, Size);
    if (File.empty()) continue;
    auto It = GDecoded.find(File);
    if (It == GDecoded.end()) {
      Pixels P;
      // A file that cannot be decoded is stored as nullopt: it is not read again, and the search
      // goes on with the next name.
      It = GDecoded.emplace(File, DecodePngFile(File, &P) ? std::optional<Pixels>(std::move(P)) : std::nullopt).first;
    }
    if (It->second) {
      *Out = *It->second;
      return true;
    }
  }
  for (const std::string& N : Names) {
    // Built-in icons are stored per size under names such as "folder-16", so only the exact size
    // matches.
    const std::string Want = N + "-" + std::to_string(Size);
    for (const BuiltinIcon* B = kBuiltinIcons; B->Name; ++B)
      if (Want == B->Name && DecodePngMemory(B->Bytes, B->Size, Out)) return true;
  }
  return false;
}

// The two system image lists and the index of every icon key.
class SystemLists {
 public:
  int IndexOf(const std::vector<std::string>& Names) {
    std::string Key;
    // The order of names is part of the key, as it decides which icon is drawn.
    for (const auto& N : Names) Key += N + "\n";
    std::lock_guard<std::mutex> G(FLock);
    Init();
    auto It = FIndex.find(Key);
    if (It != FIndex.end()) return It->second;
    // The new index is the number of keys so far. It matches the picture's place only as long as
    // Draw adds exactly one picture to each list per key.
    const int Index = static_cast<int>(FKeys.size());
    FKeys.push_back(Names);
    FIndex[Key] = Index;
    Draw(Index, Names);
    return Index;
  }

  HIMAGELIST List(bool Large) {
    std::lock_guard<std::mutex> G(FLock);
    Init();
    return Large ? FLarge : FSmall;
  }

  int LinkEmblem() {
    std::lock_guard<std::mutex> G(FLock);
    Init();
    return FEmblem;
  }

  void Reload() {
    std::lock_guard<std::mutex> G(FLock);
    // A file may have a new picture under the same path, so the decoded copies go before anything
    // is drawn again.
    GDecoded.clear();
    Init();
    // Indexes already handed out stay valid; only the pictures behind them change.
    for (size_t I = 0; I < FKeys.size(); ++I) Draw(static_cast<int>(I), FKeys[I]);
  }

 private:
  void Init() {
    // Every public method calls this first with the lock held, so the lists are created on first
    // use and only once.
    if (FSmall) return;
    FSmall = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 64, 64);
    FLarge = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 64, 64);
    // Fixed first entries: an unknown file, a folder, an open folder, the link emblem.
    for (const auto& Names : std::vector<std::vector<std::string>>{{"text-x-generic", "application-x-generic"},
                                                                   {"folder"},
                                                                   {"folder-open", "folder"},
                                                                   {"emblem-symbolic-link"}}) {
      // The key must be built exactly as in IndexOf, or a later request for a plain folder would
      // get a second index.
      std::string Key;
      for (const auto& N : Names) Key += N + "\n";
      FIndex[Key] = static_cast<int>(FKeys.size());
      FKeys.push_back(Names);
      Draw(FIndex[Key], Names);
    }
    // The position of the link emblem in the list above, counted from zero; both must change
    // together. It is registered as overlay 1 in both lists.
    FEmblem = 3;
    ImageList_SetOverlayImage(FSmall, FEmblem, 1);
    ImageList_SetOverlayImage(FLarge, FEmblem, 1);
  }

  void Draw(int Index, const std::vector<std::string>& Names) {
    for (const auto& [List, Size] : {std::pair<HIMAGELIST, int>{FSmall, 16}, {FLarge, 32}}) {
      Pixels P;
      if (!LoadIcon(Names, Size, &P) && !LoadIcon({"text-x-generic"}, Size, &P)) {
        // When even the general file icon is missing, one transparent pixel stands in, so both
        // lists still grow by one and the indexes stay in step.
        P.W = P.H = 1;
        P.Argb = {0};
      }
      // An index that is already there is drawn over; a new key passes -1 to get a new entry at
      // the end.
      const bool Exists = Index < ImageList_GetImageCount(List);
      klv::platform::ImageListPutPixels(List, Exists ? Index : -1, P.W, P.H, P.Argb.data());
    }
  }

  std::mutex FLock;
  HIMAGELIST FSmall = nullptr, FLarge = nullptr;
  int FEmblem = 3;
  std::vector<std::vector<std::string>> FKeys;
  std::map<std::string, int> FIndex;
};

SystemLists& Lists() {
  // Never deleted, so no destructor runs at exit while other code may still use the lists.
  static SystemLists* L = new SystemLists;  // used until the process ends
  return *L;
}

std::mutex GGioLock;

// The content type of a file name (from the name alone), its icon names and, when asked
// for (GIO reads it from the MIME database's texts, slowly), its description.
struct TypeInfo {
  std::string Type;
  std::vector<std::string> Icons;
  bool DescriptionRead = false;
  std::string Description;
};

// Answers by the name's extension (or the whole name without one), so a folder of many
// files of a few types asks GIO a few times.
std::map<std::pair<std::string, bool>, TypeInfo> GTypeCache;

// Returns a copy because the cache entry may be cleared by another thread once the lock is
// released.
TypeInfo TypeOfName(const std::string& Name, bool Folder, bool WithDescription = false) {
  const size_t Dot = Name.rfind('.');
  // "notes.txt" is looked up as ".txt", while "Makefile" and ".bashrc" are used whole, since a dot
  // in first place does not begin an extension. Folders share one empty key, kept apart by the
  // flag.
  const std::string Key = Folder ? std::string() : Dot == std::string::npos || Dot == 0 ? Name : Name.substr(Dot);
  std::lock_guard<std::mutex> G(GGioLock);
  auto Hit = GTypeCache.find({Key, Folder});
  if (Hit == GTypeCache.end()) {
    // Names without an extension each take an entry, so the cache is emptied once it has grown
    // past 4096.
    if (GTypeCache.size() > 4096) GTypeCache.clear();
    Hit = GTypeCache.emplace(std::pair{Key, Folder}, TypeInfo{}).first;
    TypeInfo& T = Hit->second;
    gchar* Type = Folder ? g_strdup("inode/directory") : g_content_type_guess(Name.c_str(), nullptr, 0, nullptr);
    if (!Type) return T;
    T.Type = Type;
    if (GIcon* I = g_content_type_get_icon(Type)) {
      if (G_IS_THEMED_ICON(I))
        for (const gchar* const* N = g_themed_icon_get_names(G_THEMED_ICON(I)); N && *N; ++N) T.Icons.emplace_back(*N);
      g_object_unref(I);
    }
    // The generic name goes last, so the more exact names are tried before it.
    if (gchar* Generic = g_content_type_get_generic_icon_name(Type)) {
      T.Icons.emplace_back(Generic);
      g_free(Generic);
    }
    g_free(Type);
  }
  TypeInfo& T = Hit->second;
  if (WithDescription && !T.DescriptionRead && !T.Type.empty()) {
    // Set before asking, so a type without a description is not asked about again.
    T.DescriptionRead = true;
    if (gchar* D = g_content_type_get_description(T.Type.c_str())) {
      T.Description = D;
      g_free(D);
    }
  }
  return T;
}

std::vector<std::string> IconNamesOf(const std::vector<ItemView>& Items, const std::string& Path, bool Open) {
  // An empty item list stands for the desktop, the root of the namespace.
  if (Items.empty()) return {"user-desktop", "folder"};
  const ItemView& V = Items.back();
  switch (V.Kind) {
    case ItemKind::Home: return {"user-home", "folder"};
    case ItemKind::Computer: return {"computer"};
    case ItemKind::Trash: return {"user-trash", "folder"};
    case ItemKind::Mount: {
      // A mount that is no longer in the table keeps this value and gets the hard disk icon.
      UINT Type = DRIVE_FIXED;
      for (const MountEntry& M : ReadMounts())
        if (M.MountPoint == V.Name) Type = M.DriveType;
      if (Type == DRIVE_REMOTE) return {"folder-remote", "drive-harddisk"};
      if (Type == DRIVE_CDROM) return {"media-optical", "drive-harddisk"};
      if (Type == DRIVE_REMOVABLE) return {"drive-removable-media", "drive-harddisk"};
      return {"drive-harddisk"};
    }
    default: break;
  }
  if (V.Flags & kItemFolder) {
    // The user's desktop folder is recognized by its path and gets the same icon as the root.
    if (Path == UserDir("DESKTOP")) return {"user-desktop", "folder"};
    return Open ? std::vector<std::string>{"folder-open", "folder"} : std::vector<std::string>{"folder"};
  }
  auto Names = TypeOfName(std::string(V.Name), false).Icons;
  // The general file icon closes the list, so a type without a picture of its own still shows as a
  // file.
  Names.push_back("text-x-generic");
  return Names;
}

}  // namespace

int IconIndexOfPidl(LPCITEMIDLIST AbsPidl, bool Open) {
  const auto Items = ItemsOf(AbsPidl);
  // The names are worked out before the list lock is taken, so the GIO lock and the list lock are
  // never held together.
  return Lists().IndexOf(IconNamesOf(Items, PathOfItems(Items), Open));
}

int LinkOverlayImageIndex() { return Lists().LinkEmblem(); }

// Changes no picture by itself: the lists keep their old icons until FileIconInit(TRUE) draws them
// again.
void ResetIconCaches() { TheThemes().Forget(); }

void SetIconDirectoryForTest(const std::string& Directory, const std::string& Theme) {
  TheThemes().Reset(Directory, Theme);
}

}  // namespace klv::platform::shell

using namespace klv::platform::shell;

namespace {

// Shared by the wide and 8-bit calls. The caller gives either an item list or a path; both become
// Items, Path, Name and Folder, and the rest works on these alone. Texts come back as strings so
// that the caller can cut them to its buffers.
template <class Info>
DWORD_PTR FileInfo(const std::string& PathOrEmpty, LPCITEMIDLIST Pidl, DWORD FileAttributes, Info* Out, UINT Flags,
                   std::u16string* DisplayName, std::u16string* TypeName) {
  std::vector<ItemView> Items;
  std::string Path = PathOrEmpty, Name, KeepItem;
  bool Folder = false;
  if (Pidl) {
    if (!ValidatePidl(Pidl)) return 0;
    Items = ItemsOf(Pidl);
    Path = PathOfItems(Items);
    // The root and the special places count as folders; only an ordinary entry is judged by its
    // flag. The next line does the same for Trash entries, which may be files.
    Folder = Items.empty() || Items.back().Kind != ItemKind::Entry ? true : (Items.back().Flags & kItemFolder) != 0;
    if (!Items.empty() && Items.back().Kind == ItemKind::TrashEntry) Folder = (Items.back().Flags & kItemFolder) != 0;
    Name = Items.empty() ? std::string() : std::string(Items.back().Name);
  } else {
    if (Path.empty()) return 0;
    const size_t Slash = Path.rfind('/');
    Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    // With this flag the given attributes are believed and the disk is not touched, so a path that
    // does not exist also gets an icon and a type.
    if (Flags & SHGFI_USEFILEATTRIBUTES) {
      Folder = (FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else {
      struct stat St;
      if (stat(Path.c_str(), &St) != 0) return 0;
      // stat follows links, so a link to a folder is treated as a folder.
      Folder = S_ISDIR(St.st_mode);
    }
    const uint8_t F = Folder ? kItemFolder : 0;
    // A path ending in a slash, such as "/home/u/", leaves Name empty, so the item gets a
    // placeholder name. KeepItem owns the bytes that the view in Items points to and must live as
    // long as Items.
    KeepItem = MakeItem(ItemKind::Entry, F, Name.empty() ? "x" : Name);
    Items.push_back({ItemKind::Entry, F, std::string_view(KeepItem).substr(sizeof(ItemHeader))});
  }
  DWORD_PTR Result = 1;
  if (Flags & SHGFI_SYSICONINDEX) {
    Out->iIcon = Lists().IndexOf(IconNamesOf(Items, Path, (Flags & SHGFI_OPENICON) != 0));
    // Here the return value is the image list itself, the large one unless the small one is asked
    // for; otherwise a plain 1 reports success.
    Result = reinterpret_cast<DWORD_PTR>(Lists().List(!(Flags & SHGFI_SMALLICON)));
  }
  if (Flags & SHGFI_TYPENAME) {
    if (!Items.empty() && Items.back().Kind != ItemKind::Entry && Items.back().Kind != ItemKind::TrashEntry)
      *TypeName = u"System Folder";
    else
      *TypeName = NameToWide(TypeOfName(Name, Folder, true).Description);
  }
  // An empty name, as for "/", shows the whole path instead.
  if (Flags & SHGFI_DISPLAYNAME) *DisplayName = NameToWide(Name.empty() ? Path : Name);
  if (Flags & SHGFI_ATTRIBUTES) {
    DWORD A = SFGAO_FILESYSTEM;
    if (Folder) A |= SFGAO_FOLDER;
    if (!Items.empty() && (Items.back().Flags & kItemLink)) A |= SFGAO_LINK;
    Out->dwAttributes = A;
  }
  return Result;
}

}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR Path, DWORD FileAttributes, SHFILEINFOW* Info, UINT InfoSize, UINT Flags) {
  if (!Path || (Info && InfoSize < sizeof(SHFILEINFOW))) return 0;
  SHFILEINFOW Local{};
  // Info may be null when only the return value matters; the results then go into Local and are
  // dropped.
  SHFILEINFOW* Out = Info ? Info : &Local;
  std::u16string Display, Type;
  const DWORD_PTR R =
      (Flags & SHGFI_PIDL)
          ? FileInfo(std::string(), reinterpret_cast<LPCITEMIDLIST>(Path), FileAttributes, Out, Flags, &Display, &Type)
          : FileInfo(WideToName(Path), nullptr, FileAttributes, Out, Flags, &Display, &Type);
  if (!R) return 0;
  // Both texts are cut to leave room for the terminating zero, which the copies below include
  // through size() + 1.
  Display.resize(std::min<size_t>(Display.size(), MAX_PATH - 1));
  Type.resize(std::min<size_t>(Type.size(), 79));
  if (Flags & SHGFI_DISPLAYNAME) std::copy(Display.c_str(), Display.c_str() + Display.size() + 1, Out->szDisplayName);
  if (Flags & SHGFI_TYPENAME) std::copy(Type.c_str(), Type.c_str() + Type.size() + 1, Out->szTypeName);
  return R;
}

DWORD_PTR SHGetFileInfoA(LPCSTR Path, DWORD FileAttributes, SHFILEINFOA* Info, UINT InfoSize, UINT Flags) {
  if (!Path || (Info && InfoSize < sizeof(SHFILEINFOA))) return 0;
  SHFILEINFOW W{};
  DWORD_PTR R;
  if (Flags & SHGFI_PIDL) {
    // With SHGFI_PIDL the pointer is an item list, not text, so it is passed on as it is and must
    // not be converted.
    R = SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Path), FileAttributes, &W, sizeof W, Flags);
  } else {
    const std::u16string Wide = klv::platform::Cp1251ToUtf16(Path);
    R = SHGetFileInfoW(Wide.c_str(), FileAttributes, &W, sizeof W, Flags);
  }
  if (!R || !Info) return R;
  // All fields are copied from W, which started as zeros, so fields that were not requested are
  // cleared here, while the wide call leaves them untouched.
  Info->hIcon = W.hIcon;
  Info->iIcon = W.iIcon;
  Info->dwAttributes = W.dwAttributes;
  // Texts Windows-1251 cannot hold are left empty rather than mangled.
  const auto D = klv::platform::Utf16ToCp1251(W.szDisplayName), T = klv::platform::Utf16ToCp1251(W.szTypeName);
  std::snprintf(Info->szDisplayName, sizeof Info->szDisplayName, "%s", D ? D->c_str() : "");
  std::snprintf(Info->szTypeName, sizeof Info->szTypeName, "%s", T ? T->c_str() : "");
  return R;
}

BOOL FileIconInit(BOOL Restore) {
  if (Restore) {
    // The themes must be forgotten before the reload, or the pictures would be drawn again from
    // the remembered old paths.
    ResetIconCaches();
    Lists().Reload();
  } else {
    // Only makes sure that the lists exist; pictures already drawn stay as they are.
    Lists().List(false);
  }
  return TRUE;
}

// Hands out the shared lists themselves, not copies, so a caller must not destroy them.
HIMAGELIST Shell_GetImageLists(HIMAGELIST* Large, HIMAGELIST* Small) {
  if (Large) *Large = Lists().List(true);
  if (Small) *Small = Lists().List(false);
  return Lists().List(false);
}

// GIO keeps its MIME tables and fontconfig its caches for the life of the process and
// never free them; under the leak checker of sanitized builds they are not our leaks.
// Programs without the shell may give a list of their own (a weak one).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgio-2.0.so\nleak:libglib-2.0.so\nleak:libfontconfig\n";
}
