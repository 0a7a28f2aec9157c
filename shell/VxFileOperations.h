// VxFileOperations: the file operations behind the explorer's commands: copy, move, link,
// move to the Trash, delete for good. One operation runs its list of sources on the
// calling thread (a worker of VxFileTransfer); it asks its callbacks whenever a name is
// taken or the Trash cannot take an item, and never overwrites a file unasked. Cancel may
// come from any thread: the item in work is left as it was (a partial copy is removed,
// a source is deleted only after its copy is whole).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class TFileOpKind : uint8_t { Copy, Move, Link, Trash, DeleteForGood };

// How a finished operation ended.
struct TFileTransferOutcome {
  bool Started = false;             // false: refused before anything was touched (nothing to do,
                                    // the user said no, the clipboard held no files ...)
  bool Cancelled = false;           // the user pressed Cancel or answered Cancel to a question
  std::vector<std::string> Done;    // the sources that reached their target (or the Trash)
  std::vector<std::string> Failed;  // "path: reason" of every failure, as shown
};

// The answer to a question of the operation.
enum class TFileOpAnswer : uint8_t {
  Replace,   // a taken name: put the source in its place; the Trash: delete for good
  Skip,      // leave this item where it is
  KeepBoth,  // a taken name: the source gets the next free "name (n)"
  Cancel,    // stop the whole operation
};
struct TFileOpChoice {
  TFileOpAnswer Answer = TFileOpAnswer::Cancel;
  bool ForAll = false;  // the same answer for the rest of this question's kind
};

struct TFileOpProgress {
  uint64_t BytesDone = 0, BytesTotal = 0;
  size_t ItemsDone = 0, ItemsTotal = 0;
  std::string Current;  // the source being worked on
};

// What the operation asks and tells while it runs. Called on the thread that runs it.
class TFileOpCallbacks {
 public:
  virtual ~TFileOpCallbacks() = default;
  // Target already exists (Source is to go there): Replace, Skip, KeepBoth or Cancel.
  virtual TFileOpChoice AskConflict(const std::string& Source, const std::string& Target) = 0;
  // The Trash cannot take Path (Reason says why): Replace deletes it for good, Skip keeps it.
  virtual TFileOpChoice AskDeleteForGood(const std::string& Path, const std::string& Reason) = 0;
  virtual void Progress(const TFileOpProgress& P) { (void)P; }
};

struct TFileOpRequest {
  TFileOpKind Kind = TFileOpKind::Copy;
  std::vector<std::string> Sources;  // absolute native paths
  std::string TargetFolder;          // Copy, Move, Link; for Link empty: beside each source
  // Trash: empty for the user's Trash (GIO: the home Trash or the mount's .Trash-$uid);
  // otherwise a Trash of our own at this folder (files/ and info/ below it), for tests.
  std::string TrashRoot;
};

class TFileOperation {
 public:
  TFileOperation(TFileOpRequest Request, TFileOpCallbacks& Callbacks);
  TFileOperation(const TFileOperation&) = delete;
  TFileOperation& operator=(const TFileOperation&) = delete;

  // Runs every source once; call once.
  void Run();
  // Stops at the next step (any thread).
  void Cancel() { FCancel.store(true); }
  bool CancelRequested() const { return FCancel.load(); }
  const TFileTransferOutcome& Outcome() const { return FOutcome; }
  const TFileOpRequest& Request() const { return FRequest; }

 private:
  struct Conflict;
  void RunOne(const std::string& Source);
  bool CopyTree(const std::string& Source, const std::string& Target, std::string& Reason);
  bool CopyRegular(const std::string& Source, const std::string& Target, std::string& Reason);
  // Where Source goes: "" to skip it; Target may change to a free name; Replace set when
  // the old target must give way.
  bool ResolveTarget(const std::string& Source, std::string& Target, bool& Replace);
  void TrashOne(const std::string& Source);
  void Fail(const std::string& Path, const std::string& Reason);
  void Tick(uint64_t Bytes);

  TFileOpRequest FRequest;
  TFileOpCallbacks& FCallbacks;
  std::atomic<bool> FCancel{false};
  TFileTransferOutcome FOutcome;
  TFileOpProgress FProgress;
  bool FConflictForAll = false;
  TFileOpAnswer FConflictAll = TFileOpAnswer::Skip;
  bool FTrashForAll = false;
  TFileOpAnswer FTrashAll = TFileOpAnswer::Skip;
};

// Copies in the making left by a run that was killed. Each hidden name an operation makes
// in a target folder (a copy in the making, or an old item stepped aside while its
// replacement takes its name) is first recorded in the record folder, one small file per
// name ("<pid>-<n>.rec", a line "partial<TAB>path" or "aside<TAB>path<TAB>original path"),
// and the record goes when the name is gone. Empty (the default): nothing is recorded.
void SetPartialRecordFolder(const std::string& Folder);
struct TLeftoverCleanup {
  size_t Removed = 0;               // copies in the making removed
  size_t Restored = 0;              // old items given their name back
  std::vector<std::string> Unread;  // records that could not be read or were malformed, kept
};
// At start: acts on the records of runs no longer alive (a record's pid that runs this
// same program is alive): removes each copy in the making, gives an old item stepped aside
// its name back when nothing took it (else removes it, its replacement being whole), and
// deletes the record. Touches only hidden names the operations make.
TLeftoverCleanup RemoveLeftoverPartials(const std::string& Folder);

// "name (n).ext" for a taken "name.ext" in Folder: the first n from 2 up that is free.
// Folders and names without an extension get " (n)" at the end.
std::string FreeNameIn(const std::string& Folder, const std::string& Name, bool IsFolder);
// The mount's device of a path (its folder when the path does not exist); 0 when unknown.
uint64_t DeviceOfPath(const std::string& Path);
// True when Inner is Outer or lies below it (by path, after making both absolute).
bool PathIsWithin(const std::string& Inner, const std::string& Outer);
// The last component and the folder of a native path.
std::string PathBaseName(const std::string& Path);
std::string PathFolder(const std::string& Path);
