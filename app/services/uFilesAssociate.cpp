#include "app/services/uFilesAssociate.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/services/MimeAppsList.h"
#include "app/services/uConsts.h"
#include "classlib/Exceptions.h"
#include "classlib/Registry.h"
#include "classlib/SafeSave.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace klv::app {

namespace {

constexpr const char* kNewExtsKey = "\\Software\\Varmund\\KLV\\NewExts";
constexpr const char* kProgramEntry = "kelvora.desktop";
constexpr const char* kOpenInEntry = "kelvora-open.desktop";
constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kEntryHeading = "[Desktop Entry]\n";
constexpr const char* kDefaults = "Default Applications";
constexpr const char* kAdded = "Added Associations";
constexpr const char* kAnyFileType = "application/octet-stream";

// A native (UTF-8) text inside a message of the program (Windows-1251).
std::string ForMessage(const std::string& Native) { return klv::platform::Utf8ToCp1251(Native).value_or(Native); }

// The file's bytes; false when it does not exist. A file that exists but cannot be read is
// an error: writing it anew would lose what it holds.
bool ReadNative(const std::string& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    const int Err = errno;
    std::error_code E;
    if (!fs::exists(Path, E) && !E) return false;
    throw Exception("Cannot read \"" + ForMessage(Path) + "\". " + std::strerror(Err ? Err : EACCES));
  }
  Text.assign(std::istreambuf_iterator<char>(In), {});
  if (In.bad()) throw Exception("Cannot read \"" + ForMessage(Path) + "\".");
  return true;
}

// Through the safe-save writer: the old file stays whole until the new one is complete.
void WriteNative(const std::string& Path, const std::string& Text) {
  std::error_code E;
  fs::create_directories(fs::path(Path).parent_path(), E);
  const auto Name = klv::platform::Utf8ToCp1251(Path);
  if (!Name) throw Exception("Cannot write \"" + Path + "\": its name is not a Windows-1251 text.");
  SafeSaveFile(*Name, [&](TStream& S) { S.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size())); });
}

void RemoveNative(const std::string& Path) {
  std::error_code E;
  fs::remove(Path, E);
  if (E) throw Exception("Cannot delete \"" + ForMessage(Path) + "\". " + E.message());
}

// Item put first in a list value (moved there when it is already in it).
std::string PutFirst(const std::string& Value, const std::string& Item) {
  std::vector<std::string> Items = SplitListValue(Value);
  Items.erase(std::remove(Items.begin(), Items.end(), Item), Items.end());
  Items.insert(Items.begin(), Item);
  return JoinListValue(Items);
}

// The key holding the list, without Item; the key goes when nothing else is left.
void RemoveFromList(TKeyFile& File, const std::string& Group, const std::string& Key, const std::string& Item) {
  std::string Value;
  if (!File.Get(Group, Key, Value)) return;
  std::vector<std::string> Items = SplitListValue(Value);
  const auto Old = Items.size();
  Items.erase(std::remove(Items.begin(), Items.end(), Item), Items.end());
  if (Items.size() == Old) return;
  if (Items.empty()) {
    File.Remove(Group, Key);
    // A group this left empty goes too: the desktop reads nothing from it.
    File.RemoveGroupIfEmpty(Group);
  } else {
    File.Set(Group, Key, JoinListValue(Items));
  }
}

void AddToList(TKeyFile& File, const std::string& Group, const std::string& Key, const std::string& Item) {
  std::string Value;
  File.Get(Group, Key, Value);
  const std::vector<std::string> Items = SplitListValue(Value);
  if (std::find(Items.begin(), Items.end(), Item) == Items.end()) File.Set(Group, Key, PutFirst(Value, Item));
}

bool ListHas(const TKeyFile& File, const std::string& Group, const std::string& Key, const std::string& Item,
             bool First) {
  std::string Value;
  if (!File.Get(Group, Key, Value)) return false;
  const std::vector<std::string> Items = SplitListValue(Value);
  if (First) return !Items.empty() && Items[0] == Item;
  return std::find(Items.begin(), Items.end(), Item) != Items.end();
}

// An extension our own file type can be named after: a glob, a file name and a MIME type
// must all hold it, so no path separators, glob characters, blanks or control bytes.
bool CanNameOwnType(const std::string& Ext) {
  if (Ext.empty()) return false;
  return std::none_of(Ext.begin(), Ext.end(), [](char C) {
    const auto U = static_cast<unsigned char>(C);
    return U <= ' ' || U == 0x7F || std::strchr("/\\*?[]:<>\"&'", C) != nullptr;
  });
}

// The MIME subtype and file name part made of the extension: ASCII letters in lower case,
// digits, "+", "-", "." and "_" as they are, every other byte of its UTF-8 as "_xx".
std::string OwnTypeSuffix(const std::string& Utf8Ext) {
  static const char Hex[] = "0123456789abcdef";
  std::string R;
  for (char C : Utf8Ext) {
    const auto U = static_cast<unsigned char>(C);
    if ((U >= 'a' && U <= 'z') || (U >= '0' && U <= '9') || C == '+' || C == '-' || C == '.')
      R += C;
    else if (U >= 'A' && U <= 'Z')
      R += static_cast<char>(U - 'A' + 'a');
    else {
      R += '_';
      R += Hex[U >> 4];
      R += Hex[U & 15];
    }
  }
  return R;
}

std::string OwnTypeName(const std::string& Utf8Ext) { return "application/x-kelvora-" + OwnTypeSuffix(Utf8Ext); }

template <size_t N>
bool InTableExactly(const std::array<std::string_view, N>& Table, const std::string& Ext) {
  return std::find(Table.begin(), Table.end(), Ext) != Table.end();
}

std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

}  // namespace

TAssocPlaces TAssocPlaces::FromEnvironment() {
  TAssocPlaces P;
  const std::string Home = Env("HOME");
  P.DataHome = Env("XDG_DATA_HOME");
  if (P.DataHome.empty() || P.DataHome[0] != '/') P.DataHome = Home + "/.local/share";
  P.ConfigHome = Env("XDG_CONFIG_HOME");
  if (P.ConfigHome.empty() || P.ConfigHome[0] != '/') P.ConfigHome = Home + "/.config";
  const std::string Dirs = Env("XDG_DATA_DIRS");
  for (size_t Pos = 0; Pos <= Dirs.size();) {
    size_t End = Dirs.find(':', Pos);
    if (End == std::string::npos) End = Dirs.size();
    const std::string D = Dirs.substr(Pos, End - Pos);
    if (!D.empty() && D[0] == '/') P.DataDirs.push_back(D);
    Pos = End + 1;
  }
  if (P.DataDirs.empty()) P.DataDirs = {"/usr/local/share", "/usr/share"};
  std::error_code E;
  P.ProgramPath = fs::read_symlink("/proc/self/exe", E).string();
  return P;
}

TFileAssociations::TFileAssociations(TAssocPlaces Places) : FPlaces(std::move(Places)) {}

std::string TFileAssociations::CommandLine() const {
  return EscapeValue(QuoteExecArgument(FPlaces.ProgramPath)) + " %F";
}

std::string TFileAssociations::MimeAppsPath() const { return FPlaces.ConfigHome + "/mimeapps.list"; }
std::string TFileAssociations::DesktopEntryPath() const { return FPlaces.DataHome + "/applications/" + kProgramEntry; }
std::string TFileAssociations::OpenInEntryPath() const { return FPlaces.DataHome + "/applications/" + kOpenInEntry; }
std::string TFileAssociations::OwnPackagePath(const std::string& Ext) const {
  return FPlaces.DataHome + "/mime/packages/kelvora-" + OwnTypeSuffix(klv::platform::Cp1251ToUtf8(Ext)) + ".xml";
}

bool TFileAssociations::IsWebExt(const std::string& Ext) { return InTableExactly(WebExts, Ext); }
bool TFileAssociations::IsCustomExt(const std::string& Ext) { return !InTableExactly(EditableExts, Ext); }

std::string TFileAssociations::MimeTypeOf(const std::string& Ext) const {
  const std::string Utf8 = klv::platform::Cp1251ToUtf8(Ext);
  std::vector<std::vector<TMimeGlob>> Files;
  // The least important folder first: the last of XDG_DATA_DIRS, the user's own last of all.
  std::vector<std::string> Dirs(FPlaces.DataDirs.rbegin(), FPlaces.DataDirs.rend());
  Dirs.push_back(FPlaces.DataHome);
  for (const std::string& D : Dirs) {
    std::string Text;
    try {
      if (ReadNative(D + "/mime/globs2", Text)) Files.push_back(ParseGlobs2(Text));
    } catch (const Exception&) {
      // A database file nobody may read is one the desktop cannot use either.
    }
  }
  std::string Type = MimeTypeForExtension(Files, Utf8);
  std::error_code E;
  if (Type.empty() && fs::exists(OwnPackagePath(Ext), E)) Type = OwnTypeName(Utf8);
  return Type;
}

void TFileAssociations::ChangeMimeApps(const std::function<void(TKeyFile&)>& Change) {
  ChangeKeyFile(MimeAppsPath(), Change);
}

void TFileAssociations::ChangeProgramTypes(const std::string& Type, bool Add) {
  // The entry lists the types it was associated with, as desktops expect of an editor's
  // entry (their "open with" lists read it).
  ChangeKeyFile(DesktopEntryPath(), [&](TKeyFile& File) {
    if (Add)
      AddToList(File, kEntryGroup, "MimeType", Type);
    else
      RemoveFromList(File, kEntryGroup, "MimeType", Type);
  });
}

void TFileAssociations::ChangeKeyFile(const std::string& Path, const std::function<void(TKeyFile&)>& Change) {
  std::string Old;
  ReadNative(Path, Old);
  TKeyFile File(Old);
  Change(File);
  const std::string New = File.Text();
  if (New == Old) return;
  if (File.DamagedLine())
    throw Exception("\"" + ForMessage(Path) + "\" is damaged: line " + std::to_string(File.DamagedLine()) + " " +
                    File.DamageReason() + ". The file was left as it is.");
  WriteNative(Path, New);
}

void TFileAssociations::EnsureEntry(const std::string& Path,
                                    const std::vector<std::pair<std::string, std::string>>& Keys) {
  std::string Old;
  const bool Exists = ReadNative(Path, Old);
  // The entry is ours: one the desktop cannot read is made anew.
  TKeyFile File(Old);
  if (!Exists || File.DamagedLine()) File = TKeyFile(kEntryHeading);
  for (const auto& [Key, Value] : Keys) File.Set(kEntryGroup, Key, Value);
  const std::string New = File.Text();
  if (!Exists || New != Old) WriteNative(Path, New);
}

void TFileAssociations::EnsureProgramEntry() {
  EnsureEntry(DesktopEntryPath(), {{"Type", "Application"},
                                   {"Name", "Kelvora"},
                                   {"Exec", CommandLine()},
                                   {"Terminal", "false"},
                                   {"Categories", "Development;TextEditor;"}});
}

bool TFileAssociations::ProgramEntryExecIsOurs(bool& NamesProgram) const {
  NamesProgram = false;
  std::string Text, Exec;
  if (!ReadNative(DesktopEntryPath(), Text)) return false;
  const TKeyFile File(Text);
  if (!File.Get(kEntryGroup, "Exec", Exec)) return false;
  if (Exec == CommandLine()) return true;
  const std::string Name = fs::path(FPlaces.ProgramPath).filename().string();
  NamesProgram = !Name.empty() && Exec.find(Name) != std::string::npos;
  return false;
}

std::string TFileAssociations::EnsureMimeType(const std::string& Ext) {
  std::string Type = MimeTypeOf(Ext);
  if (!Type.empty()) return Type;
  const std::string Utf8 = klv::platform::Cp1251ToUtf8(Ext);
  if (!CanNameOwnType(Utf8)) throw Exception("The extension \"" + Ext + "\" cannot name a file type.");
  Type = OwnTypeName(Utf8);
  // UTF-8, as the desktop reads the package.
  const std::string Comment = "Документ " + klv::platform::Cp1251ToUtf8(klv::platform::Cp1251UpperCase(Ext));
  WriteNative(OwnPackagePath(Ext), MimePackageXml(Type, Comment, Utf8));
  return Type;
}

bool TFileAssociations::IsExtAssociated(const std::string& Ext) {
  const bool Edit = IsWebExt(Ext);
  const std::string Type = MimeTypeOf(Ext);
  if (Type.empty()) return false;
  std::string Text;
  if (!ReadNative(MimeAppsPath(), Text)) return false;
  const TKeyFile File(Text);
  if (!ListHas(File, Edit ? kAdded : kDefaults, Type, kProgramEntry, !Edit)) return false;
  bool NamesProgram = false;
  if (ProgramEntryExecIsOurs(NamesProgram)) return true;
  if (!NamesProgram) return false;
  // Associated by the program installed elsewhere: point the entries at this one.
  RegisterExt(Ext);
  return true;
}

void TFileAssociations::AssociateExt(const std::string& Ext) {
  std::error_code E;
  const bool HadPackage = fs::exists(OwnPackagePath(Ext), E);
  const std::string Type = EnsureMimeType(Ext);
  EnsureProgramEntry();
  ChangeMimeApps([&](TKeyFile& File) {
    std::string Value;
    File.Get(kDefaults, Type, Value);
    File.Set(kDefaults, Type, PutFirst(Value, kProgramEntry));
    AddToList(File, kAdded, Type, kProgramEntry);
  });
  ChangeProgramTypes(Type, true);
  if (HadPackage || !fs::exists(OwnPackagePath(Ext), E)) return;
  // Our own type reaches the desktop through its database; the association above is made
  // whether or not the tool can run.
  const auto R = klv::platform::RunCaptured({MimeDatabaseTool, FPlaces.DataHome + "/mime"});
  if (!R.Started) throw Exception("Cannot run update-mime-database: " + ForMessage(R.Error));
  if (R.ExitCode != 0)
    throw Exception("update-mime-database failed: " + ForMessage(Trim(R.Err.empty() ? R.Out : R.Err)));
}

void TFileAssociations::AddEditVerb(const std::string& Ext) {
  // Only a type the desktop already knows gets the edit choice; none is made for it.
  const std::string Type = MimeTypeOf(Ext);
  if (Type.empty()) return;
  EnsureProgramEntry();
  ChangeMimeApps([&](TKeyFile& File) { AddToList(File, kAdded, Type, kProgramEntry); });
  ChangeProgramTypes(Type, true);
}

void TFileAssociations::RemoveEditVerb(const std::string& Ext) {
  const std::string Type = MimeTypeOf(Ext);
  if (Type.empty()) return;
  ChangeMimeApps([&](TKeyFile& File) { RemoveFromList(File, kAdded, Type, kProgramEntry); });
  ChangeProgramTypes(Type, false);
}

void TFileAssociations::ClearExtAssociation(const std::string& Ext) {
  const std::string Type = MimeTypeOf(Ext);
  if (Type.empty()) return;
  // The extension no longer leads to the program at all: with the edit choice left behind
  // the desktop would take it as the default all the same.
  ChangeMimeApps([&](TKeyFile& File) {
    RemoveFromList(File, kDefaults, Type, kProgramEntry);
    RemoveFromList(File, kAdded, Type, kProgramEntry);
  });
  ChangeProgramTypes(Type, false);
}

void TFileAssociations::RegisterExt(const std::string& Ext) {
  // Listed first: an extension typed by the user is offered again the next time even when
  // its association below fails.
  AddNewExt(Ext);
  if (IsWebExt(Ext))
    AddEditVerb(Ext);
  else
    AssociateExt(Ext);
}

void TFileAssociations::UnregisterExt(const std::string& Ext) {
  if (IsWebExt(Ext))
    RemoveEditVerb(Ext);
  else
    ClearExtAssociation(Ext);
  RemoveNewExt(Ext);
}

bool TFileAssociations::IsOpenInVerbRegistered() const {
  std::string Text, Exec;
  if (!ReadNative(OpenInEntryPath(), Text)) return false;
  if (!TKeyFile(Text).Get(kEntryGroup, "Exec", Exec) || Exec != CommandLine()) return false;
  if (!ReadNative(MimeAppsPath(), Text)) return false;
  return ListHas(TKeyFile(Text), kAdded, kAnyFileType, kOpenInEntry, false);
}

void TFileAssociations::RegisterOpenInVerb() {
  // The name is the menu text the desktop shows; desktop entries are UTF-8.
  EnsureEntry(OpenInEntryPath(), {{"Type", "Application"},
                                  {"Name", "Открыть в Kelvora"},
                                  {"Exec", CommandLine()},
                                  {"MimeType", "application/octet-stream;"},
                                  {"NoDisplay", "true"},
                                  {"Terminal", "false"}});
  ChangeMimeApps([&](TKeyFile& File) { AddToList(File, kAdded, kAnyFileType, kOpenInEntry); });
}

void TFileAssociations::UnregisterOpenInVerb() {
  ChangeMimeApps([&](TKeyFile& File) { RemoveFromList(File, kAdded, kAnyFileType, kOpenInEntry); });
  RemoveNative(OpenInEntryPath());
}

void TFileAssociations::AddNewExt(const std::string& Ext) {
  if (!IsCustomExt(Ext)) return;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.OpenKey(kNewExtsKey, true)) Reg.WriteString(Ext, Ext);
}

void TFileAssociations::RemoveNewExt(const std::string& Ext) {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.OpenKey(kNewExtsKey, false) && Reg.ValueExists(Ext)) Reg.DeleteValue(Ext);
}

std::vector<std::string> TFileAssociations::LoadNewExts() {
  std::vector<std::string> Exts;
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (!Reg.OpenKeyReadOnly(kNewExtsKey)) return Exts;
  TStringList Names;
  Reg.GetValueNames(&Names);
  for (int32_t I = 0; I < Names.GetCount(); ++I)
    if (!Trim(Names.Get(I)).empty()) Exts.push_back(Names.Get(I));
  return Exts;
}

bool WriteOpenInVerbAtStart(std::string* Error) {
  try {
    TFileAssociations(TAssocPlaces::FromEnvironment()).RegisterOpenInVerb();
    return true;
  } catch (const Exception& E) {
    if (Error) *Error = E.Message();
    return false;
  }
}

}  // namespace klv::app
