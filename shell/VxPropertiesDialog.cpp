// The properties dialog of shell items (see VxPropertiesDialog.h).
#include "shell/VxPropertiesDialog.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <set>

#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"
#include "platform/ShellContextMenu.h"

// Collects caption and value pairs for one or several shell items and lays them out as two columns
// of labels on a modal form. PropertyRowsOf takes names and types from the namespace objects and
// the rest from lstat on the native path, so a lone item without such a path gets just its name
// and type. The constructor fills FRows before its body runs, then stacks a label pair per row and
// sizes the form from where the last one ended. Names and types are converted to Windows-1251 on
// their way into the rows.
KLV_CLASS_IMPL(TVxPropertiesDialog)

namespace {

// Both tables in TextsFor fill this struct by position, so a new caption must go to the same place
// here and in each table. The pointers own nothing.
struct TPropertyTexts {
  const char *Name, *Type, *Place, *Size, *Contains, *Modified, *Accessed, *Changed, *Permissions, *Owner, *Items,
      *Folder, *Bytes, *Several, *Title, *Close, *Link;
};

const TPropertyTexts& TextsFor(LANGID Language) {
  static const TPropertyTexts English{"Name:",     "Type:",         "Place:",       "Size:",  "Contains:", "Modified:",
                                      "Accessed:", "Changed:",      "Permissions:", "Owner:", "Items:",    "Folder",
                                      "bytes",     "several kinds", "Properties",   "Close",  "Link to:"};
  // Russian below keeps c_str() pointers into these strings, so the array must be static, come
  // first and stay unmodified.
  static const std::string R[] = {
      Cp1251("Имя:"),      Cp1251("Тип:"),         Cp1251("Размещение:"), Cp1251("Размер:"),
      Cp1251("Содержит:"), Cp1251("Изменён:"),     Cp1251("Открыт:"),     Cp1251("Атрибуты изменены:"),
      Cp1251("Права:"),    Cp1251("Владелец:"),    Cp1251("Объектов:"),   Cp1251("Папка"),
      Cp1251("байт"),      Cp1251("разных типов"), Cp1251("Свойства"),    Cp1251("Закрыть"),
      Cp1251("Ссылка на:")};
  static const TPropertyTexts Russian{R[0].c_str(),  R[1].c_str(),  R[2].c_str(),  R[3].c_str(),  R[4].c_str(),
                                      R[5].c_str(),  R[6].c_str(),  R[7].c_str(),  R[8].c_str(),  R[9].c_str(),
                                      R[10].c_str(), R[11].c_str(), R[12].c_str(), R[13].c_str(), R[14].c_str(),
                                      R[15].c_str(), R[16].c_str()};
  // The low ten bits of a LANGID are the primary language: 0x0419 & 0x3FF is 0x19, so the
  // sublanguage does not matter.
  return (Language & 0x3FF) == 0x19 ? Russian : English;
}

// When the conversion yields no value, the whole text becomes a single question mark.
std::string Ansi(const std::u16string& Text) { return klv::platform::Utf16ToCp1251(Text).value_or("?"); }
std::string AnsiOfName(const std::string& Utf8) { return klv::platform::Utf8ToCp1251(Utf8).value_or("?"); }

// "1 234 567 bytes" with groups of three.
std::string ByteCount(uint64_t N, const char* Unit) {
  std::string Digits = std::to_string(N), Out;
  for (size_t I = 0; I < Digits.size(); ++I) {
    if (I && (Digits.size() - I) % 3 == 0) Out += ' ';
    Out += Digits[I];
  }
  return Out + " " + Unit;
}

std::string TimeText(const timespec& T) {
  std::tm Local{};
  const time_t S = T.tv_sec;
  localtime_r(&S, &Local);
  char Buf[32];
  std::strftime(Buf, sizeof Buf, "%Y-%m-%d %H:%M:%S", &Local);
  return Buf;
}

std::string PermissionText(mode_t Mode) {
  const char* Letters = "rwxrwxrwx";
  std::string S = S_ISDIR(Mode) ? "d" : S_ISLNK(Mode) ? "l" : "-";
  // The mask walks from 0400 (owner read) to 0001 (others execute) in step with the letters; a
  // folder with 0755 gives "drwxr-xr-x (0755)". The set-id and sticky bits show in the octal part
  // alone.
  for (int I = 0; I < 9; ++I) S += (Mode & (0400 >> I)) ? Letters[I] : '-';
  char Octal[8];
  std::snprintf(Octal, sizeof Octal, "%04o", static_cast<unsigned>(Mode & 07777));
  return S + " (" + Octal + ")";
}

// Bytes and entries below a folder; links are counted, never followed, so a loop ends.
void CountFolder(const std::string& Path, uint64_t& Bytes, uint64_t& Entries, int Depth) {
  // Folders at depths 0 to 64 are read; a deeper one counts as an entry, but not its contents.
  // This also bounds the open directory handles, as each level keeps its own while it recurses.
  if (Depth > 64) return;
  DIR* D = opendir(Path.c_str());
  // A folder that cannot be opened adds nothing, so the totals can be lower than the real ones.
  if (!D) return;
  TScopeExit Close([D] { closedir(D); });
  while (dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (Name == "." || Name == "..") continue;
    const std::string Child = Path + "/" + Name;
    struct stat St {};
    if (lstat(Child.c_str(), &St) != 0) continue;
    ++Entries;
    // Bytes and Entries are added to, never reset, so callers start them at zero. A folder's own
    // st_size is left out, while a link adds its own size and not its target's.
    if (S_ISDIR(St.st_mode))
      CountFolder(Child, Bytes, Entries, Depth + 1);
    else
      Bytes += static_cast<uint64_t>(St.st_size);
  }
}

std::string NativePathOf(TNamespace* NS) {
  if (!NS->IsFileSystem()) return {};
  return klv::platform::shell::WideToName(NS->NameForParsing());
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  // "/home/a" gives "/home", "/a" gives "/", and a path without a slash gives an empty string.
  return Slash == std::string::npos ? std::string() : Slash == 0 ? "/" : Path.substr(0, Slash);
}

}  // namespace

std::vector<TPropertyRow> PropertyRowsOf(const TNamespaceArray& Namespaces, LANGID Language) {
  const TPropertyTexts& T = TextsFor(Language);
  std::vector<TPropertyRow> Rows;
  if (Namespaces.empty()) return Rows;
  if (Namespaces.size() == 1) {
    TNamespace* NS = Namespaces.front();
    const std::string Path = NativePathOf(NS);
    Rows.push_back({T.Name, Ansi(NS->NameNormal())});
    struct stat St {};
    // With lstat a link is described as itself, which is what makes the link row below possible.
    const bool Known = !Path.empty() && lstat(Path.c_str(), &St) == 0;
    const bool Folder = Known ? S_ISDIR(St.st_mode) : NS->IsFolder();
    const std::u16string Type = NS->FileTypeText();
    Rows.push_back({T.Type, Folder && Type.empty() ? std::string(T.Folder) : Ansi(Type)});
    if (Path.empty()) return Rows;
    Rows.push_back({T.Place, AnsiOfName(FolderOf(Path))});
    if (!Known) return Rows;
    if (S_ISLNK(St.st_mode)) {
      char Target[4096];
      // readlink writes no terminating null, so the string is built from the returned length; a
      // target beyond 4095 bytes is cut.
      const ssize_t N = readlink(Path.c_str(), Target, sizeof Target - 1);
      if (N >= 0) Rows.push_back({T.Link, AnsiOfName(std::string(Target, static_cast<size_t>(N)))});
    }
    if (S_ISDIR(St.st_mode)) {
      uint64_t Bytes = 0, Entries = 0;
      // The whole tree is walked before the rows are returned, so the dialog of a large folder
      // appears only after that.
      CountFolder(Path, Bytes, Entries, 0);
      Rows.push_back({T.Size, ByteCount(Bytes, T.Bytes)});
      Rows.push_back({T.Contains, std::to_string(Entries)});
    } else {
      Rows.push_back({T.Size, ByteCount(static_cast<uint64_t>(St.st_size), T.Bytes)});
    }
    Rows.push_back({T.Modified, TimeText(St.st_mtim)});
    Rows.push_back({T.Accessed, TimeText(St.st_atim)});
    Rows.push_back({T.Changed, TimeText(St.st_ctim)});
    Rows.push_back({T.Permissions, PermissionText(St.st_mode)});
    const passwd* User = getpwuid(St.st_uid);
    const group* Group = getgrgid(St.st_gid);
    // An id without an entry in the user or group database is shown as its number.
    Rows.push_back({T.Owner, AnsiOfName((User ? std::string(User->pw_name) : std::to_string(St.st_uid)) + ":" +
                                        (Group ? std::string(Group->gr_name) : std::to_string(St.st_gid)))});
    return Rows;
  }
  // Several items: how many, of which kinds, where, and how big together.
  Rows.push_back({T.Items, std::to_string(Namespaces.size())});
  std::set<std::u16string> Kinds;
  std::set<std::string> Places;
  uint64_t Bytes = 0;
  for (TNamespace* NS : Namespaces) {
    Kinds.insert(NS->FileTypeText());
    const std::string Path = NativePathOf(NS);
    // An item without a native path adds an empty place, so mixing it with files gives two places
    // and no place row.
    Places.insert(FolderOf(Path));
    struct stat St {};
    // Such an item still counts in the number, kinds and places, but adds no bytes.
    if (Path.empty() || lstat(Path.c_str(), &St) != 0) continue;
    if (S_ISDIR(St.st_mode)) {
      uint64_t Entries = 0;
      CountFolder(Path, Bytes, Entries, 0);
    } else {
      Bytes += static_cast<uint64_t>(St.st_size);
    }
  }
  Rows.push_back({T.Type, Kinds.size() == 1 ? Ansi(*Kinds.begin()) : std::string(T.Several)});
  if (Places.size() == 1 && !Places.begin()->empty()) Rows.push_back({T.Place, AnsiOfName(*Places.begin())});
  Rows.push_back({T.Size, ByteCount(Bytes, T.Bytes)});
  return Rows;
}

TVxPropertiesDialog::TVxPropertiesDialog(TComponent* AOwner, const TNamespaceArray& Namespaces)
    : TForm(AOwner), FRows(PropertyRowsOf(Namespaces, klv::platform::ContextMenuLanguage())) {
  const TPropertyTexts& T = TextsFor(klv::platform::ContextMenuLanguage());
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  const std::string Title = Namespaces.size() == 1 ? Ansi(Namespaces.front()->NameNormal()) : std::string(T.Title);
  SetCaption(Title + (Namespaces.size() == 1 ? std::string(" - ") + T.Title : std::string()));
  constexpr int32_t Left = 12, ValueLeft = 130, RowHeight = 22;
  int32_t Y = 12;
  for (const TPropertyRow& R : FRows) {
    auto* Caption = new TLabel(this);
    Caption->SetParent(this);
    Caption->SetBounds(Left, Y, ValueLeft - Left - 6, RowHeight - 4);
    Caption->SetCaption(R.first);
    auto* Value = new TLabel(this);
    Value->SetParent(this);
    Value->SetBounds(ValueLeft, Y, 330, RowHeight - 4);
    Value->SetCaption(R.second);
    Y += RowHeight;
  }
  auto* Close = new TButton(this);
  Close->SetParent(this);
  Close->SetCaption(T.Close);
  Close->SetModalResult(mrOk);
  Close->SetDefault(true);
  Close->SetCancel(true);
  Close->SetBounds(ValueLeft + 330 - 80, Y + 10, 80, 25);
  // The client width is 130 + 330 + 12 = 472; with ten rows Y ends at 232 and the height becomes
  // 279.
  SetClientWidth(ValueLeft + 330 + 12);
  SetClientHeight(Y + 10 + 25 + 12);
}

bool ShowPropertiesDialog(HWND Owner, const TNamespaceArray& Namespaces) {
  if (Namespaces.empty()) return false;
  TComponent* OwnerForm = nullptr;
  (void)Owner;  // dialogs stay with the active form; the owner window is not a form here
  std::unique_ptr<TVxPropertiesDialog> Dialog(new TVxPropertiesDialog(OwnerForm, Namespaces));
  Dialog->ShowModal();
  return true;
}
