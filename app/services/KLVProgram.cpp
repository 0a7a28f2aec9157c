// The program's free routines below its windows (declared in KLVProgram.h): the trace of the
// life cycle, the program's and the data folder and the write probe, first run and new
// version, the command line, the program's title, the documents' names and the working
// sets' folder. Texts are Windows-1251.
#include "app/services/KLVProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "appbase/uFuncs.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

#ifndef KLV_VERSION_TEXT
#define KLV_VERSION_TEXT "0.0.0.0"
#endif

// ---------------------------------------------------------------------------------------
// The trace of the life cycle's steps.

namespace {
TAppTraceSink GTraceSink;
}  // namespace

// KLV_START_TRACE=1: each step to standard error with the monotonic clock's milliseconds,
// to be laid beside a probe that watches the screen (bench/start_picture_probe.cpp --log
// prints its exec on the same clock).
void TraceStepsToStandardError() {
  const char* On = std::getenv("KLV_START_TRACE");
  if (!On || !*On || GTraceSink) return;
  GTraceSink = [](std::string_view Step) {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    std::fprintf(stderr, "kelvora: %.1f ms %.*s\n", T.tv_sec * 1000.0 + T.tv_nsec / 1e6, int(Step.size()), Step.data());
  };
}

void SetAppTraceSink(TAppTraceSink Sink) { GTraceSink = std::move(Sink); }
void AppTrace(std::string_view Step) {
  if (GTraceSink) GTraceSink(Step);
}

// ---------------------------------------------------------------------------------------
// Folders, the write probe, first run and new version.

namespace {

std::string GProgramFolderOverride;
std::vector<std::string> GArguments;

// An environment variable as a Windows-1251 text; empty when unset or not expressible.
std::string EnvText(const char* Name) {
  const char* V = std::getenv(Name);
  std::string Out;
  if (!V || !*V || !klv::classlib::Utf8ToCp1251(V, Out)) return {};
  return Out;
}

}  // namespace

std::string ProgramFolder() {
  if (!GProgramFolderOverride.empty()) return IncludeTrailingPathDelimiter(GProgramFolderOverride);
  std::string Base = EnvText("XDG_DATA_HOME");
  if (Base.empty() || Base[0] != '/') {
    const std::string Home = EnvText("HOME");
    Base = (Home.empty() ? std::string("/tmp") : Home) + "/.local/share";
  }
  return IncludeTrailingPathDelimiter(Base) + "kelvora/";
}

std::string DataFolder() { return ProgramFolder() + "KLV_Main"; }

void SetProgramFolderForTests(const std::string& Folder) {
  // The desktop's folders go under the test's program folder too: the start-up writes
  // the "open in" entry there, never into the user's own.
  static std::optional<std::string> SavedData, SavedConfig;
  static bool Saved = false;
  auto Restore = [](const char* Name, const std::optional<std::string>& Value) {
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  };
  if (!Folder.empty() && !Saved) {
    const char* D = std::getenv("XDG_DATA_HOME");
    const char* C = std::getenv("XDG_CONFIG_HOME");
    SavedData = D ? std::optional<std::string>(D) : std::nullopt;
    SavedConfig = C ? std::optional<std::string>(C) : std::nullopt;
    Saved = true;
  }
  if (!Folder.empty()) {
    setenv("XDG_DATA_HOME", (IncludeTrailingPathDelimiter(Folder) + "xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (IncludeTrailingPathDelimiter(Folder) + "xdg-config").c_str(), 1);
  } else if (Saved) {
    Restore("XDG_DATA_HOME", SavedData);
    Restore("XDG_CONFIG_HOME", SavedConfig);
    Saved = false;
  }
  GProgramFolderOverride = Folder;
}

bool IsWritableProgramFolder() {
  // The folder is made when missing; then a file of a name no one else uses is created
  // and removed again, so that a second copy probing at the same moment cannot interfere.
  const std::string Folder = ProgramFolder();
  if (!DirectoryExists(Folder) && !ForceDirectories(ExcludeTrailingPathDelimiter(Folder))) return false;
  static std::atomic<uint32_t> Serial{0};
  const std::string Name =
      Folder + ".probe-" + IntToStr(int64_t(getpid())) + "-" + IntToStr(int64_t(++Serial)) + ".temp";
  const std::string Native = klv::classlib::NativeFileName(Name);
  const int Fd = ::open(Native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0) return false;
  const bool Written = ::write(Fd, "\r\n", 2) == 2;
  const bool Closed = ::close(Fd) == 0;
  const bool Removed = ::unlink(Native.c_str()) == 0;
  return Written && Closed && Removed;
}

bool EnsureDataFolder(bool Writable) {
  const std::string Folder = DataFolder();
  if (!DirectoryExists(Folder) && Writable) ForceDirectories(Folder);
  // What the folders hold (unsaved texts, clipboard history, working sets) is the user's
  // alone: the program's folders are private, and a folder made wider by an earlier
  // version is narrowed.
  for (const std::string& F : {ExcludeTrailingPathDelimiter(ProgramFolder()), Folder, Folder + "/KLV_Save",
                               Folder + "/KLV_Clpb", Folder + "/WG"}) {
    const auto Native = klv::platform::NativePath(F);
    struct stat St {};
    if (Native && lstat(Native->c_str(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & 077) != 0)
      chmod(Native->c_str(), St.st_mode & 07700);
  }
  return DirectoryExists(Folder);
}

std::string KLVKeyPath(const char* Sub) {
  std::string Path = KLVRegKey;
  Path += '\\';
  Path += Sub;
  return Path;
}

bool IsFirstRun() { return !RegKeyExists(KLVRegKey); }

bool IsNewVersion() {
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(KLVRegKey) || !Reg.OpenKeyReadOnly(KLVRegKey)) return false;
  std::string Stored;
  try {
    Stored = Reg.ReadString("AppVersion");
  } catch (const Exception&) {
    Stored.clear();  // a value of another type counts as no version
  }
  return Stored != GetFileVersion();
}

bool CheckNewVersion() {
  const bool NewVersion = IsNewVersion();
  if (NewVersion) {
    MessageDlg(Cp1251("Обнаружен запуск новой версии программы KLV!\n\rНекоторые установки будут загружены в "
                      "первоначальном виде!"),
               mtInformation, TMsgDlgButtons{mbOK}, 0);
    ResetLayoutKeys();
  }
  return NewVersion;
}

void ResetLayoutKeys() {
  TRegistry Reg;
  for (const char* Key : {"Toolbars", "Toolbars_first", "Layout", "Layout_first", "OptimizeLayout", "Application"})
    if (Reg.KeyExists(KLVKeyPath(Key))) Reg.DeleteKey(KLVKeyPath(Key));
}

void StoreAppVersion() {
  // Stored already: the start does not write the whole registry file again for nothing.
  if (RegKeyExists(KLVRegKey) && !IsNewVersion()) return;
  TRegistry Reg;
  if (!Reg.OpenKey(KLVRegKey, true)) return;
  try {
    Reg.WriteString("AppVersion", GetFileVersion());
    Reg.CloseKey();
  } catch (const Exception&) {
    // The registry file could not be written: the next start sees a new version again.
  }
}

std::string GetFileVersion() { return KLV_VERSION_TEXT; }

// ---------------------------------------------------------------------------------------
// The program's arguments and main block.

void SetProgramArguments(const std::vector<std::string>& Args) { GArguments = Args; }
int32_t ParamCount() { return GArguments.empty() ? 0 : int32_t(GArguments.size()) - 1; }
std::string ParamStr(int32_t Index) {
  return Index >= 0 && size_t(Index) < GArguments.size() ? GArguments[size_t(Index)] : std::string();
}

void SetApplicationTitle(const std::string& Title) {
  if (!Application) return;
  Application->SetTitle(Title);
  if (TCustomForm* Main = Application->GetMainForm()) Main->SetCaption(Title);
}

// ---------------------------------------------------------------------------------------
// The documents' names.

std::string UntitledCaption(int32_t Number) { return Cp1251("Документ ") + std::to_string(Number); }

bool IsUntitledKey(const std::string& Key) {
  return Key.find('\\') == std::string::npos && Key.find('/') == std::string::npos;
}

std::string FilesListRowName(const std::string& Key, std::string& Folder) {
  Folder.clear();
  if (IsUntitledKey(Key)) return Key;
  const size_t Slash = Key.find_last_of("/\\");
  Folder = Slash == 0 ? Key.substr(0, 1) : Key.substr(0, Slash);
  return Key.substr(Slash + 1);
}

bool IsReadOnlyFile(const std::string& Path) { return FileIsWriteProtected(Path); }

// ---------------------------------------------------------------------------------------
// The working sets' folder.

std::string WorkingSetsFolder() { return DataFolder() + "/WG"; }

std::string LastWorkingSetFile() { return WorkingSetsFolder() + "/" + Cp1251("Последний рабочий набор") + ".wg"; }

void ListWorkingSets(TStrings* List) {
  List->Clear();
  const auto Native = klv::platform::NativePath(WorkingSetsFolder());
  std::error_code Err;
  if (!Native || !std::filesystem::is_directory(*Native, Err)) return;
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(*Native, Err)) {
    if (!Entry.is_regular_file(Err) || Entry.path().extension() != ".wg") continue;
    const auto Name = klv::platform::PathFromNative(Entry.path().filename().string());
    if (!Name) continue;  // not a name of ours
    Names.push_back(Name->substr(0, Name->find('.')));
  }
  std::sort(Names.begin(), Names.end());
  const std::string Last = Cp1251("Последний рабочий набор");
  for (const std::string& N : Names)
    if (N != Last) List->Add(N);
}
