// TDirMonitor: a non-visual component that watches folders and reports each change it is
// told to watch (the kind of change and the name relative to the folder) through OnChange,
// always on the window thread, in the order the changes happened. Its worker
// (TProcessMonitor, ProcessMonitor.h) waits for the system's change records and hands
// each batch over through a synchronized call.
//
// Beyond the one folder `Directory`, the monitor can watch a list of folders at once
// (SetDirectories): the main window watches the folder of every open document, one watch
// each, instead of a whole drive. While OnChange runs, GetChangeDirectory names the
// folder the reported name belongs to. Changes were lost (the system's queue overflowed,
// or a watched folder itself was deleted, moved or unmounted) when OnOverflow fires: the
// owner then has to look at its files again.
//
// Also here: TFileStamp, what tells one state of a file on disk from another (device,
// inode, size and modification time), by which the main window tells its own saves from
// other programs' changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Set.h"

class TProcessMonitor;
namespace klv::platform {
class DirChangeWatch;
}

class TDirMonitor : public TComponent {
  KLV_CLASS(TDirMonitor, TComponent)
 public:
  // The kinds of change that wake the monitor.
  enum TFil { nfFILE_NAME, nfDIR_NAME, nfATTRIBUTES, nfSIZE, nfLAST_WRITE, nfLAST_ACCESS, nfCREATION, nfSECURITY };
  using TFilter = TSet<TFil>;
  // What happened to a name.
  enum TAction { faADDED = 1, faREMOVED, faMODIFIED, faRENAMED_OLD_NAME, faRENAMED_NEW_NAME };
  using TActionFilter = TSet<TAction>;
  using TEventChange = TDelegate<void(TObject* Sender, TAction Action, const std::string& FileName)>;

  explicit TDirMonitor(TComponent* AOwner);
  // Tells the worker to end and waits for it (calls it had queued find the monitor
  // going and do nothing).
  ~TDirMonitor() override;

  // The folder watched (Windows-1251); setting it watches that one folder alone.
  const std::string& GetDirectory() const;
  void SetDirectory(const std::string& Value);
  // Every folder watched, Directory first. While active, a new list takes effect at once:
  // folders that stay keep their watch and lose no change; folders that cannot be watched
  // (gone, not a folder) are left out.
  const std::vector<std::string>& GetDirectories() const { return FDirectories; }
  void SetDirectories(const std::vector<std::string>& Value);
  bool GetWatchSubtree() const { return FWatchSubtree; }
  void SetWatchSubtree(bool Value) { FWatchSubtree = Value; }
  TFilter GetFilterNotification() const { return FFilterNotification; }
  void SetFilterNotification(TFilter Value) { FFilterNotification = Value; }
  TActionFilter GetFilterAction() const { return FFilterAction; }
  void SetFilterAction(TActionFilter Value) { FFilterAction = Value; }
  bool GetActive() const { return FActive; }
  // True starts watching: raises EInvalidOperation "No se ha encontrado el directorio" when
  // Directory is not an existing folder, Exception "Error en \"CreateIoCompletionPort\""
  // when the system gives no change service and "Error en \"ReadDirectoryChanges\"" when
  // it refuses the watch; the monitor then stays inactive. False stops: changes not yet
  // reported are dropped. Setting the value in force does nothing.
  void SetActive(bool Value);
  void Loaded() override;

  TEventChange OnChange;
  TNotifyEvent OnOverflow;
  // Every change seen so far has been reported (the worker found nothing more to read).
  TNotifyEvent OnIdle;

  // The folder (with a final '/') of the change being reported; empty outside OnChange.
  const std::string& GetChangeDirectory() const { return FChangeDirectory; }

  // True until the monitor starts going away: calls queued for later check it (the
  // monitor goes with its owner).
  std::shared_ptr<const bool> GetAliveFlag() const { return FAlive; }

  // The platform change-filter bits of FilterNotification.
  uint32_t BuildNotifyFilter() const;
  // Walks the records in Buffer (of Size bytes, names relative to Folder, or to Prefix
  // inside it) and reports each one the filter lets through; on the window thread. An
  // action outside the five is reported as faADDED; a record without a name is not.
  void ProcessChanges(const uint8_t* Buffer, size_t Size, const std::string& Folder, const std::string& Prefix = {});

  // How big one batch of records may be.
  static constexpr size_t BufferSize = 4097;

 private:
  friend class TProcessMonitor;
  void Activate();
  void Deactivate();
  void AddWatches(const std::string& Folder, bool Raise);
  void RunBatch(int Watch, const std::vector<uint8_t>& Buffer);  // window thread
  void RunOverflow();                                            // window thread
  void RunIdle();                                                // window thread

  std::vector<std::string> FDirectories{"/"};
  bool FWatchSubtree = false;
  TFilter FFilterNotification{nfFILE_NAME};
  TActionFilter FFilterAction{faADDED, faREMOVED, faMODIFIED, faRENAMED_OLD_NAME, faRENAMED_NEW_NAME};
  bool FActive = false;
  bool FStoredActive = false;  // Active asked for while loading
  bool FDestroying = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::string FChangeDirectory;
  std::unique_ptr<klv::platform::DirChangeWatch> FWatch;
  struct TWatched {
    int Watch;
    std::string Folder;  // Windows-1251, with a final '/'
    std::string Prefix;  // a subfolder watch's path below Folder
  };
  std::vector<TWatched> FWatched;
  std::unique_ptr<TProcessMonitor> FWorker;
};

// One state of a file on disk. Two stamps are equal when the file is the same one with
// the same size and modification time; a missing file has Exists false.
struct TFileStamp {
  bool Exists = false;
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0, ModifiedNs = 0;
  bool operator==(const TFileStamp&) const = default;
  // The stamp of the file at Path (Windows-1251) now.
  static TFileStamp Of(const std::string& Path);
};

// What a document's file went through, judged from the file as it is now (Now), as it
// was read or saved here (Disk), as it was when last asked about (Asked) and whether a
// rename took it to a file that is there now:
//   ocNone      the file is as read or saved here (our own save, or a change undone), or
//               this state was asked about already
//   ocModified  the file is there but different (written, or replaced by a rename onto it)
//   ocRenamed   the file is gone and a rename took it to a file that is there
//   ocRemoved   the file is gone otherwise
// A missing file is asked about once, when the file was known here (Disk.Exists).
enum TOutsideChange { ocNone, ocModified, ocRenamed, ocRemoved };
TOutsideChange ClassifyOutsideChange(const TFileStamp& Now, const TFileStamp& Disk, const TFileStamp& Asked,
                                     bool RenamedToExists);
