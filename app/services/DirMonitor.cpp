// The directory monitor component (see DirMonitor.h).
#include "app/services/DirMonitor.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/services/ProcessMonitor.h"
#include "classlib/Exceptions.h"
#include "platform/CodePages.h"
#include "platform/DirChanges.h"
#include "platform/win32_kernel.h"

using klv::platform::DirChangeWatch;

KLV_CLASS_IMPL(TDirMonitor)

namespace {

// How deep and how many folders a subtree watch follows (a watch costs kernel memory;
// the system's own limit is per user).
constexpr int kMaxDepth = 32;
constexpr size_t kMaxSubfolders = 4096;

std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

}  // namespace

TDirMonitor::TDirMonitor(TComponent* AOwner) : TComponent(AOwner) {
  FWatch = std::make_unique<DirChangeWatch>();
  FWorker = std::make_unique<TProcessMonitor>(this);
}

TDirMonitor::~TDirMonitor() {
  FDestroying = true;
  *FAlive = false;
  FActive = false;
  if (FWorker && !FWorker->GetSuspended()) {
    FWorker->Terminate();
    FWatch->Wake();
    FWorker->WaitFor();
  }
  FWorker.reset();
}

const std::string& TDirMonitor::GetDirectory() const {
  static const std::string None;
  return FDirectories.empty() ? None : FDirectories.front();
}

void TDirMonitor::SetDirectory(const std::string& Value) { SetDirectories({Value}); }

void TDirMonitor::SetDirectories(const std::vector<std::string>& Value) {
  if (!FActive) {
    FDirectories = Value;
    return;
  }
  // Re-aim in place: drop the watches of folders no longer wanted, add the new ones.
  std::vector<std::string> Roots;
  for (const auto& D : Value) Roots.push_back(WithSlash(D));
  std::vector<TWatched> Kept, Dropped;
  for (auto& W : FWatched)
    (std::find(Roots.begin(), Roots.end(), W.Folder) != Roots.end() ? Kept : Dropped).push_back(W);
  // One folder reached by two paths has one watch: it goes only when neither path is left.
  for (const auto& W : Dropped)
    if (std::none_of(Kept.begin(), Kept.end(), [&](const TWatched& K) { return K.Watch == W.Watch; }))
      FWatch->RemoveFolder(W.Watch);
  FWatched = std::move(Kept);
  for (const auto& D : Value) {
    const std::string Root = WithSlash(D);
    if (std::none_of(FWatched.begin(), FWatched.end(), [&](const TWatched& W) { return W.Folder == Root; }))
      AddWatches(D, false);
  }
  FDirectories = Value;
}

void TDirMonitor::SetActive(bool Value) {
  if (ComponentState().Contains(csLoading)) {
    FStoredActive = Value;
    return;
  }
  if (Value == FActive) return;
  if (Value)
    Activate();
  else
    Deactivate();
}

void TDirMonitor::Loaded() {
  TComponent::Loaded();
  if (FStoredActive) SetActive(true);
}

uint32_t TDirMonitor::BuildNotifyFilter() const {
  static constexpr uint32_t kFlags[] = {FILE_NOTIFY_CHANGE_FILE_NAME,  FILE_NOTIFY_CHANGE_DIR_NAME,
                                        FILE_NOTIFY_CHANGE_ATTRIBUTES, FILE_NOTIFY_CHANGE_SIZE,
                                        FILE_NOTIFY_CHANGE_LAST_WRITE, FILE_NOTIFY_CHANGE_LAST_ACCESS,
                                        FILE_NOTIFY_CHANGE_CREATION,   FILE_NOTIFY_CHANGE_SECURITY};
  uint32_t Filter = 0;
  for (int F = nfFILE_NAME; F <= nfSECURITY; ++F)
    if (FFilterNotification.Contains(static_cast<TFil>(F))) Filter |= kFlags[F];
  return Filter;
}

// Adds the watch of Folder (and, for a subtree, of the folders below it). Raise: a folder
// that cannot be watched is an error; else it is left out.
void TDirMonitor::AddWatches(const std::string& Folder, bool Raise) {
  const auto Native = klv::platform::NativePath(Folder);
  struct stat St;
  if (!Native || stat(Native->c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
    if (Raise) throw EInvalidOperation("No se ha encontrado el directorio");
    return;
  }
  const std::string Root = WithSlash(Folder);
  std::vector<std::pair<std::string, int>> Pending = {{*Native, 0}};
  size_t Added = 0;
  while (!Pending.empty()) {
    auto [Dir, Depth] = std::move(Pending.back());
    Pending.pop_back();
    const int W = FWatch->AddFolder(Dir, BuildNotifyFilter());
    if (W < 0) {
      if (Raise && Added == 0) throw Exception("Error en \"ReadDirectoryChanges\"");
      continue;
    }
    // A subfolder's names are reported relative to the folder the monitor was aimed at.
    std::string Prefix;
    if (Dir.size() > Native->size()) {
      auto Rel = klv::platform::PathFromNative(Dir.substr(Native->size() + (Native->back() == '/' ? 0 : 1)));
      if (!Rel) continue;
      Prefix = *Rel + "/";
    }
    FWatched.push_back({W, Root, Prefix});
    ++Added;
    if (!FWatchSubtree || Depth >= kMaxDepth || Added >= kMaxSubfolders) continue;
    if (DIR* D = opendir(Dir.c_str())) {
      while (struct dirent* E = readdir(D)) {
        if (E->d_type != DT_DIR || !std::strcmp(E->d_name, ".") || !std::strcmp(E->d_name, "..")) continue;
        Pending.emplace_back(WithSlash(Dir) + E->d_name, Depth + 1);
      }
      closedir(D);
    }
  }
}

void TDirMonitor::Activate() {
  if (!FWatch->Ok()) throw Exception("Error en \"CreateIoCompletionPort\"");
  if (FDirectories.empty()) throw EInvalidOperation("No se ha encontrado el directorio");
  // The first folder is Directory: it must exist; the others are added when they can be.
  AddWatches(FDirectories.front(), true);
  for (size_t I = 1; I < FDirectories.size(); ++I) AddWatches(FDirectories[I], false);
  FActive = true;
  if (FWorker->GetFinished()) FWorker = std::make_unique<TProcessMonitor>(this);
  if (FWorker->GetSuspended()) FWorker->Start();
}

void TDirMonitor::Deactivate() {
  for (const auto& W : FWatched) FWatch->RemoveFolder(W.Watch);
  FWatched.clear();
  FActive = false;
  FWatch->Wake();  // the worker goes back to waiting with nothing watched
}

void TDirMonitor::RunBatch(int Watch, const std::vector<uint8_t>& Buffer) {
  // A batch of a watch dropped since it was read (the monitor re-aimed or stopped) is
  // not reported.
  if (FDestroying || !FActive) return;
  // A folder reached by two paths has one watch: its changes are told under each path.
  std::vector<TWatched> Paths;
  for (const auto& W : FWatched)
    if (W.Watch == Watch) Paths.push_back(W);
  for (const auto& W : Paths) {
    if (FDestroying || !FActive) return;
    ProcessChanges(Buffer.data(), Buffer.size(), W.Folder, W.Prefix);
  }
}

void TDirMonitor::RunIdle() {
  if (FDestroying || !FActive) return;
  OnIdle(this);
}

void TDirMonitor::RunOverflow() {
  if (FDestroying || !FActive) return;
  OnOverflow(this);
}

void TDirMonitor::ProcessChanges(const uint8_t* Buffer, size_t Size, const std::string& Folder,
                                 const std::string& Prefix) {
  struct TRecord {
    TAction Action;
    std::string Name;
  };
  std::vector<TRecord> Records;
  klv::platform::WalkNotifyRecords(Buffer, Size, [&](DWORD Platform, const std::u16string& Name) {
    const TAction Action =
        Platform >= faADDED && Platform <= faRENAMED_NEW_NAME ? static_cast<TAction>(Platform) : faADDED;
    // The name as documents name their files (what the code page lacks escaped), so a
    // change to "日本_index.php" reaches its document too.
    Records.push_back({Action, Prefix + klv::platform::FileNameTo1251(klv::platform::WideToFileName(Name))});
  });
  const std::string Saved = std::exchange(FChangeDirectory, WithSlash(Folder));
  for (const auto& R : Records) {
    if (FDestroying) break;
    if (!FFilterAction.Contains(R.Action) || !OnChange || R.Name.empty() || R.Name == Prefix) continue;
    OnChange(this, R.Action, R.Name);
  }
  FChangeDirectory = Saved;
}

// ---------------------------------------------------------------------------

TFileStamp TFileStamp::Of(const std::string& Path) {
  TFileStamp S;
  const auto Native = klv::platform::NativePath(Path);
  struct stat St;
  if (!Native || stat(Native->c_str(), &St) != 0) return S;
  S.Exists = true;
  S.Device = St.st_dev;
  S.Inode = St.st_ino;
  S.Size = St.st_size;
  S.ModifiedNs = int64_t{St.st_mtim.tv_sec} * 1000000000 + St.st_mtim.tv_nsec;
  return S;
}

TOutsideChange ClassifyOutsideChange(const TFileStamp& Now, const TFileStamp& Disk, const TFileStamp& Asked,
                                     bool RenamedToExists) {
  if (Now.Exists && Now == Disk) return ocNone;
  if (Now == Asked && (Now.Exists || Disk.Exists)) return ocNone;
  if (Now.Exists) return ocModified;
  return RenamedToExists ? ocRenamed : ocRemoved;
}
