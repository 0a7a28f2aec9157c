// Auto-save copies of modified documents and their list in the registry.
//
// Every copy lies in one folder ("KLV_Save" of the data folder), never beside the user's
// file: nothing of the user's is ever overwritten, and no stray files appear in site
// folders that servers and version control watch, or on read-only and removable media.
// A document with a file gets "<8 hex digits of its path's hash>_<name with '~' before its
// first '.'>" ("1a2b3c4d_index~.html", "0badf00d_Makefile~"); an untitled one its caption
// and "~.tmp". The registry key lists the copies: the value's name is the copy's path,
// its data the document's key, so recovery knows the document without parsing names.
//
// Order, so that a crash at any point leaves nothing half-written and no text lost:
// - writing: the value is written and flushed first; then the copy goes to a temporary and
//   is renamed in. A value may name a copy that is not there yet (recovery skips it); a
//   copy is never there without its value. A failed write keeps the previous copy.
// - deleting: the copy first, then its value.
// Only documents changed since their last copy are written (every modified one when its
// changes are not counted). Only regular files directly
// inside the copies' folder, under a name this store gives, are ever deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_registry.h"

class TStream;

// FNV-1a over the key's bytes.
uint32_t AutoSaveHash(std::string_view Key);
// True when the document key names no file (it holds neither '/' nor '\').
bool IsUntitledKey(std::string_view Key);
// The copy's file name for a document key (no folder).
std::string AutoSaveCopyName(std::string_view Key);
// The file name with Mark put before its first '.', or appended when there is none.
std::string InsertBeforeFirstDot(std::string_view FileName, char Mark);

struct TAutoSaveEntry {
  std::string CopyPath;     // Windows-1251, in the copies' folder
  std::string DocumentKey;  // the path or untitled caption of the document
  bool operator==(const TAutoSaveEntry&) const = default;
};
// An entry as read from the registry: accepted only when Name is SaveFolder, '/' and the
// copy name of the (non-empty) key in Data. Anything else is left alone: never opened as a
// copy, never deleted.
bool ParseAutoSaveEntry(std::string_view Name, std::string_view Data, std::string_view SaveFolder,
                        TAutoSaveEntry& Entry);

// What the store needs of an open document.
struct TAutoSaveDocument {
  std::string Key;
  bool Modified = false;
  uint64_t Stamp = 0;                   // changes whenever the text changes
  std::function<void(TStream&)> Write;  // writes the text as it would be saved
};

class TAutoSaveStore {
 public:
  // Root and SubKey name the registry key; SaveFolder (Windows-1251) the copies' folder.
  TAutoSaveStore(HKEY Root, std::string SubKey, std::string SaveFolder);

  // One tick: copies of the modified documents changed since their copy was written; the
  // copies of documents closed, saved or renamed since are deleted. Failures are silent: a
  // document whose copy could not be written is tried again at the next tick.
  void Tick(const std::vector<TAutoSaveDocument>& Documents);
  // A normal end: every listed copy deleted, then the key.
  void DeleteAll();
  // The accepted entries in the registry's order (for recovery).
  std::vector<TAutoSaveEntry> ReadEntries() const;
  bool KeyExists() const;
  const std::string& GetSaveFolder() const { return FSaveFolder; }
  // The copy path of a document key.
  std::string CopyPathOf(std::string_view Key) const { return FSaveFolder + "/" + AutoSaveCopyName(Key); }

  // Tests: faults, asked before each step that touches the disk or the registry; true makes
  // the step fail as a full disk would.
  enum class TStep { WriteValue, WriteCopy, DeleteCopy, DeleteValue };
  std::function<bool(TStep, const std::string& CopyPath)> FaultHook;

 private:
  struct TWritten {
    std::string Key;
    uint64_t Stamp = 0;
    bool StampKnown = false;  // false for copies of an earlier run: written again
  };
  bool DeleteCopy(const std::string& CopyPath);
  void LoadListed();

  HKEY FRoot;
  std::string FSubKey;
  std::string FSaveFolder;
  bool FLoaded = false;
  std::map<std::string, TWritten> FWritten;  // by copy path: what the key lists
};
