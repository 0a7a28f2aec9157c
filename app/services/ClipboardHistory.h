// The clipboard history: the last ten texts copied to the clipboard by any program, newest
// first, each kept in a ".cbd" file of the folder "KLV_Clpb" while the program runs.
//
// The history knows every entry's text by its length and a hash, so a capture costs the
// same whatever the entries hold: a file is read back only when a new text matches an
// entry's length and hash, to be sure it is the same. An entry whose file cannot be written
// (the data folder read-only, the disk full) keeps its text in memory instead: choosing it
// still inserts its text, and copying it again still finds it. The list never grows past
// ten entries, whether files can be written or not.
//
// Copies that a password manager marks secret are never captured. Only files named as the
// history names them (a stamp, ".cbd") are ever read or deleted in the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the entry files live. Names are bare file names ("20261213_153000.cbd").
class TClipboardHistoryFiles {
 public:
  virtual ~TClipboardHistoryFiles() = default;
  // False when the file could not be written whole (nothing is left under Name then).
  virtual bool Write(const std::string& Name, std::string_view Bytes) = 0;
  // Nothing when the file is missing or cannot be read.
  virtual std::optional<std::string> Read(const std::string& Name) = 0;
  virtual bool Remove(const std::string& Name) = 0;
  // The names of the regular files in the folder.
  virtual std::vector<std::string> List() = 0;
};

// The folder on disk. Made (mode 0700) when the first file is written; each file is written
// to a temporary of mode 0600, then renamed in, so other users never read a copied text
// and a full disk never leaves half a file.
class TClipboardHistoryFolder : public TClipboardHistoryFiles {
 public:
  // Folder: a Windows-1251 path.
  explicit TClipboardHistoryFolder(std::string Folder);
  bool Write(const std::string& Name, std::string_view Bytes) override;
  std::optional<std::string> Read(const std::string& Name) override;
  bool Remove(const std::string& Name) override;
  std::vector<std::string> List() override;
  const std::string& GetFolder() const { return FFolder; }

  // Tests: asked before each write; true makes it fail as a full disk would.
  std::function<bool(const std::string& Name)> WriteFault;

 private:
  std::string FFolder;  // Windows-1251
};

// Files in memory, for tests, benchmarks and fuzzing.
class TClipboardHistoryMemory : public TClipboardHistoryFiles {
 public:
  bool Write(const std::string& Name, std::string_view Bytes) override;
  std::optional<std::string> Read(const std::string& Name) override;
  bool Remove(const std::string& Name) override;
  std::vector<std::string> List() override;

  std::map<std::string, std::string> Files;
  bool Full = false;  // every write fails, as on a full disk
};

// What the exit asks about: the last captured text (by its length and hash: a copy of
// its own would double the memory a large text takes, and freeing it would cost the next
// capture) and whether the program was the active application when it was copied.
struct TClipboardCheck {
  size_t Size = 0;
  uint64_t Hash = 0;
  bool Active = false;
};

struct TClipboardHistoryEntry {
  std::string Stamp;  // "yyyymmdd_hhnnss" (a "_n" added when a stamp is taken); the item's value
  std::string Shown;  // the first 256 characters on one line
  size_t Size = 0;    // the text's length and hash
  uint64_t Hash = 0;
  bool InFile = false;  // else the text is in Memory
  std::string Memory;
};

class TClipboardHistory {
 public:
  static constexpr int kMaxEntries = 10;
  static constexpr int kImageIndex = 34;  // of the main window's image list
  static constexpr size_t kShownChars = 256;
  // A clipboard text longer than this, copied while the program was active, is asked about
  // at exit.
  static constexpr size_t kLargeText = 500;

  // Writable: whether the data folder may be written (files are not even tried otherwise).
  TClipboardHistory(std::unique_ptr<TClipboardHistoryFiles> Files, bool Writable);
  ~TClipboardHistory();
  TClipboardHistory(const TClipboardHistory&) = delete;
  TClipboardHistory& operator=(const TClipboardHistory&) = delete;

  enum class TCapture {
    NoText,      // the clipboard holds no text: nothing done
    Secret,      // marked secret by a password manager: nothing done
    SameSecond,  // a second copy within the same second: not captured (show the panel when CtrlC)
    Found,       // already in the history: that entry is selected, in its place
    Added,       // a new entry at the top
  };
  // One change of the clipboard: Text its text as read (empty when it holds none), Now the
  // time, Active whether the program is the active application, Secret whether a password
  // manager marked the copy secret.
  TCapture Capture(std::string_view Text, time_t Now, bool Active, bool Secret);

  int Count() const { return int(FEntries.size()); }
  const TClipboardHistoryEntry& Entry(int Index) const { return FEntries.at(size_t(Index)); }
  // The selected entry, -1 for none; Capture selects the entry found, the user selects by
  // clicking.
  int GetSelected() const { return FSelected; }
  void SetSelected(int Index) { FSelected = Index >= 0 && Index < Count() ? Index : -1; }
  // The index of the entry with that stamp, -1 when none.
  int FindItem(std::string_view Stamp) const;
  // The index of the entry holding exactly this text (line breaks as an edit control gives
  // them), -1 when none.
  int FindEntry(std::string_view Text);
  // The whole text of an entry; nothing when its file has gone.
  std::optional<std::string> EntryText(int Index);
  std::optional<std::string> StampText(std::string_view Stamp);
  // Removes an entry and its file.
  void Delete(int Index);
  // Every entry, and every history file left in the folder (by an earlier run that ended
  // abnormally, too); other files stay.
  void Clear();

  const TClipboardCheck& GetCheck() const { return FCheck; }
  // At exit: whether to ask about keeping a clipboard text of this many characters.
  bool AskToKeep(size_t ClipboardTextLength) const { return ClipboardTextLength > kLargeText && FCheck.Active; }
  bool GetWritable() const { return FWritable; }
  TClipboardHistoryFiles& Files() { return *FFiles; }

 private:
  std::string UniqueStamp(time_t Now) const;
  int FindEntry(std::string_view Text, uint64_t Hash);
  std::optional<std::string> Load(const TClipboardHistoryEntry& E);

  std::unique_ptr<TClipboardHistoryFiles> FFiles;
  bool FWritable;
  std::vector<TClipboardHistoryEntry> FEntries;  // newest first
  int FSelected = -1;
  std::optional<time_t> FLastCapture;
  TClipboardCheck FCheck;
};

// The hash the history knows its texts by (FNV-1a, 64 bits).
uint64_t ClipboardTextHash(std::string_view Text);
