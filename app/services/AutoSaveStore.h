// Auto-save copies of modified documents and their list in the registry.
//
// Every copy lies in one folder ("KLV_Save" of the data folder, made 0700), never beside
// the user's file: nothing of the user's is ever overwritten, and no stray files appear in
// site folders that servers and version control watch, or on read-only and removable media.
// A document with a file gets "<8 hex digits of its path's hash>_<name with '~' before its
// first '.'>" ("1a2b3c4d_index~.html", "0badf00d_Makefile~"); an untitled one its caption
// and "~.tmp". A running copy of the program adds its owner tag and ".ksv"
// ("1a2b3c4d_index~.html.5e6f7a8b.ksv"), so two copies of the program editing the same
// file never write one auto-save copy. The registry key lists the copies: the value's
// name is the copy's path, its data the document's key.
//
// A copy describes itself, so that recovery needs neither the registry nor the name:
//   KLV auto-save copy 1
//   key <document key>
//   stamp <size> <modification time in ns>   the file as the document last read or saved it
//   owner <boot id> <pid> <start time> <display>
//   file-encoding <number>     how the document's file holds its text (TTextFileEncoding)
//   <blank line>
//   <the text as it would be saved>
//   end <text length> <checksum, 16 hex digits>
// Values escape '%' and control bytes as %HH. A reader skips header lines whose name it
// does not know, so a field for each document is one more "name value" line (written by
// FormatAutoSaveHeader, read into TAutoSaveHeader by ParseAutoSaveCopy). The "end" line
// comes last and is preceded by a line break of its own: its checksum covers every byte
// before it, so a copy cut short, emptied or overwritten with anything else is known as
// damaged and never taken for the document's text; so is one cut anywhere inside its first
// line. A copy without the first line is one of an earlier version (plain text, no proof):
// its text is offered only as a new untitled document, never loaded into the file's own.
//
// Order, so that a crash at any point leaves nothing half-written and no text lost:
// - writing: the value is written and flushed first; then the copy goes to a temporary and
//   is renamed in. A value may name a copy that is not there yet (recovery skips it); a
//   copy is never there without its value, unless the registry itself was lost, and then
//   the folder's copies are found by what they say of themselves.
// - deleting: the copy first, then its value.
// Only documents changed since their last copy are written (every modified one when its
// changes are not counted). Only regular files directly inside the copies' folder, under a
// name this store gives, are ever deleted, and only this running copy's own (or those a
// recovery took over).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextFileEncoding.h"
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
// The copy's file name of a running copy of the program whose owner tag is Tag (8 hex
// digits).
std::string AutoSaveOwnedCopyName(std::string_view Key, std::string_view Tag);

// This process as the owner of copies: "<boot id> <pid> <start time> <display>"; a pid
// reused after a reboot or by a later process has another boot id or start time.
std::string AutoSaveOwnerOfThisProcess();
// True when the process Owner names still runs (the same boot, pid and start time).
bool AutoSaveOwnerRunning(std::string_view Owner);
// The 8 hex digits that stand for Owner in copy names.
std::string AutoSaveOwnerTag(std::string_view Owner);

// What a copy says of itself.
struct TAutoSaveHeader {
  std::string DocumentKey;
  bool HasStamp = false;  // false for an untitled document or one never read from its file
  int64_t FileSize = 0, FileModifiedNs = 0;
  std::string Owner;
  // How the document's file holds its text, so a recovered document is saved as it would
  // have been; none in copies of earlier versions (and in the session's own copy).
  std::optional<klv::platform::TTextFileEncoding> Encoding;
  // A "file-encoding" field this version cannot read, as it stands: the text is still
  // whole (the checksum holds), only the encoding is not known; the start says so.
  std::string BadEncoding;
  bool operator==(const TAutoSaveHeader&) const = default;
};
// The lines before the text, the blank one included.
std::string FormatAutoSaveHeader(const TAutoSaveHeader& Header);
// The line after the text (with the line break before it): Length bytes of text; Sum the
// checksum of every byte before this line.
std::string FormatAutoSaveTrailer(uint64_t Length, uint64_t Sum);
// A whole copy: header, text, trailer.
std::string FormatAutoSaveCopy(const TAutoSaveHeader& Header, std::string_view Text);

enum class TAutoSaveCopyState {
  acsWhole,    // a copy with its proof, the proof holds
  acsLegacy,   // no header at all (a copy of an earlier version): plain text without proof
  acsDamaged,  // it starts as a copy does (even cut inside its first line) but the proof
               // fails (Why says how)
};
// Reads a copy's bytes. Text gets the document's text for a whole or legacy copy; Header
// what a whole copy says of itself; Why the reason a damaged one is refused.
TAutoSaveCopyState ParseAutoSaveCopy(std::string_view Bytes, TAutoSaveHeader& Header, std::string& Text,
                                     std::string& Why);

struct TAutoSaveEntry {
  std::string CopyPath;     // Windows-1251, in the copies' folder
  std::string DocumentKey;  // the path or untitled caption of the document
  std::string OwnerTag;     // "" for a copy of an earlier version (no owner)
  bool operator==(const TAutoSaveEntry&) const = default;
};
// An entry as read from the registry: accepted only when Name is SaveFolder, '/' and a
// copy name of the (non-empty) key in Data (with or without an owner tag). Anything else
// is left alone: never opened as a copy, never deleted.
bool ParseAutoSaveEntry(std::string_view Name, std::string_view Data, std::string_view SaveFolder,
                        TAutoSaveEntry& Entry);

// What the store needs of an open document.
struct TAutoSaveDocument {
  std::string Key;
  bool Modified = false;
  uint64_t Stamp = 0;                   // changes whenever the text changes
  std::function<void(TStream&)> Write;  // writes the text as it would be saved
  // The same text a part at a time, for a copy written in steps (see TAutoSaveStore::Tick):
  // writes about Budget bytes from Pos (0 at the start, then what the previous call left
  // in it); true once the text is whole. Unset: the copy is written at once.
  std::function<bool(TStream&, uint64_t& Pos, uint64_t Budget)> WriteStep;
  // The bytes the text would take (asked only of a document due for a copy): a text no
  // longer than one step is written whole in the tick. Unset: written in steps.
  std::function<uint64_t()> SaveSize;
  // The file as the document last read or saved it (a recovery compares it with the file
  // then on the disk).
  bool HasFileStamp = false;
  int64_t FileSize = 0, FileModifiedNs = 0;
  std::optional<klv::platform::TTextFileEncoding> Encoding;  // how its file holds the text
};

// One open document of a running copy of the program, as a start after a crash reopens
// it: the documents in tab order, the active one, the caret and selection.
struct TSessionDocument {
  std::string Key;
  bool Active = false;
  int32_t SelStart = 0, SelLength = 0;
  // How its file holds the text (none in sessions of earlier versions); BadEncoding the
  // field as it stands when this version cannot read it (the document still reopens).
  std::optional<klv::platform::TTextFileEncoding> Encoding;
  std::string BadEncoding;
  bool operator==(const TSessionDocument&) const = default;
};
// The session's text: a line per document, "<'*' for the active one, else '-'> <selection
// start> <selection length> <key>", the key escaped as a copy's header value and its blanks
// as %20, so no field holds a blank. A field for each document added later goes after the
// key as "name=value"; a reader skips the names it does not know. "file-encoding=<number>"
// is the encoding of the document's file.
std::string FormatSession(const std::vector<TSessionDocument>& Documents);
// False (and Documents empty) when a line is malformed.
bool ParseSession(std::string_view Text, std::vector<TSessionDocument>& Documents);

// What a recovery found for one copy.
enum class TRecoveryVerdict {
  rvOffer,           // holds changes the file lacks: offered
  rvAskBothChanged,  // the file changed on the disk after the document read it (an edit, a
                     // touch, a checkout, or a save killed before its copy went), and the copy
                     // differs from it: the user chooses (CopyNewer says which is newer)
  rvSameAsFile,      // the file holds the copy's text already: nothing to recover
  rvDamaged,         // the proof fails: reported, set aside, never loaded
  rvUnverified,      // a copy without a header (an earlier version's): nothing proves it is
                     // whole or even a copy, so it is only ever opened, when the user wants
                     // it, as a new untitled document, never bound to the file
};
struct TRecoveredCopy {
  std::string CopyPath;
  std::string DocumentKey;
  TRecoveryVerdict Verdict = TRecoveryVerdict::rvOffer;
  bool Legacy = false;     // a copy of an earlier version
  bool CopyNewer = false;  // rvAskBothChanged: the copy was written after the file
  std::string Text;        // the document's text (not for rvDamaged)
  std::string Why;         // rvDamaged: how the copy is damaged
  TAutoSaveHeader Header;
};

class TAutoSaveStore {
 public:
  // Root and SubKey name the registry key; SaveFolder (Windows-1251) the copies' folder;
  // Owner the running copy of the program the store writes for.
  TAutoSaveStore(HKEY Root, std::string SubKey, std::string SaveFolder,
                 std::string Owner = AutoSaveOwnerOfThisProcess());
  ~TAutoSaveStore();
  TAutoSaveStore(const TAutoSaveStore&) = delete;
  TAutoSaveStore& operator=(const TAutoSaveStore&) = delete;

  // A copy that a tick could not write: the document and what the system said.
  struct TFailure {
    std::string DocumentKey;
    std::string Message;
  };
  // One tick: copies of the modified documents changed since their copy was written; the
  // copies of documents closed, saved or renamed since are deleted. A document whose copy
  // could not be written keeps its previous copy, is tried again at the next tick and is
  // returned.
  // With StepBytes, the copy of a document longer than one step that can be written a part
  // at a time (WriteStep, a counted Stamp) is only begun: its temporary opened and
  // described; each Continue then adds about StepBytes of its text, and the last part puts
  // it in place. So a document of a gigabyte keeps no tick from its window's messages for
  // seconds; a shorter one is written whole in the tick. Until then the previous copy
  // stays. A document changed meanwhile (Continue sees its stamp) has its copy begun again
  // from the new text at once, and when that one too is overtaken by an edit, the copy is
  // written whole from the text of that moment: a user who keeps typing still gets a copy
  // within the tick's interval and the time to write it, never one tick later. A document
  // saved or closed meanwhile loses the unfinished copy, temporary and all. A tick without
  // StepBytes (the last one, at the end of the session) writes every due copy at once,
  // dropping those begun.
  // A copy's registry value is written (and forced to the disk) only when the copy is first
  // listed; a copy written again under the same value costs no registry write.
  std::vector<TFailure> Tick(const std::vector<TAutoSaveDocument>& Documents, uint64_t StepBytes = 0);
  // The next part of a copy begun by a stepped tick; Documents as they are now (the same
  // keys and stamps as a tick's). Failures as a tick's.
  // StepBytes, where given, is this part's size instead of the tick's (the end of the
  // session finishes a copy in one part).
  std::vector<TFailure> Continue(const std::vector<TAutoSaveDocument>& Documents, uint64_t StepBytes = 0);
  // True while a copy begun in steps is unfinished.
  bool GetWriting() const { return !FSteps.empty(); }
  // The document was saved (or reverted): its copy is deleted, then its value, at once.
  // False when the copy could not be deleted (it stays listed; the next tick tries again).
  bool Retire(std::string_view Key);
  // A normal end: this owner's listed copies and session deleted (another running copy's
  // are left), with what a recovery took over, then the key when nothing is left in it.
  void DeleteAll();
  // The accepted entries in the registry's order.
  std::vector<TAutoSaveEntry> ReadEntries() const;
  // The copies to recover at a start: those listed in the registry and those found in the
  // folder by what they say of themselves, whose owner no longer runs; each read, checked
  // and compared with its file. Every copy returned is taken over by this store (deleted
  // by the next tick unless a document of that key is modified), except a damaged one,
  // which is renamed aside ("<copy>.damaged") and unlisted.
  std::vector<TRecoveredCopy> Recover();
  // The session (the open documents) is kept beside the copies, "session.<owner tag>.kws",
  // written like a copy (description, text, proof) whenever it changed; a normal end
  // deletes it. Recover reads the sessions of owners that no longer run; the next
  // WriteSession deletes them. False with Message when it could not be written.
  bool WriteSession(const std::vector<TSessionDocument>& Documents, std::string& Message);
  // The documents of the sessions Recover found, in their order.
  const std::vector<TSessionDocument>& RecoveredSession() const { return FRecoveredSession; }
  std::string SessionPath() const { return FSaveFolder + "/session." + FOwnerTag + ".kws"; }
  bool KeyExists() const;
  const std::string& GetSaveFolder() const { return FSaveFolder; }
  const std::string& GetOwner() const { return FOwner; }
  // The copy path of a document key.
  std::string CopyPathOf(std::string_view Key) const {
    return FSaveFolder + "/" + AutoSaveOwnedCopyName(Key, FOwnerTag);
  }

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
  // A copy being written in steps: its temporary (put in place by the last step), what was
  // summed so far, the document's stamp when it began.
  struct TStepWrite;
  TAutoSaveHeader HeaderOf(const TAutoSaveDocument& D) const;
  std::vector<std::unique_ptr<TStepWrite>> FSteps;
  uint64_t FStepBytes = 0;
  void LoadListed();
  void WriteCopy(const TAutoSaveDocument& D, const std::string& Path);
  // Recover's parts: the sessions found (by native name) in the folder, damaged ones into
  // Damaged; one copy read and judged (false: not this start's to recover).
  void RecoverSessions(const std::string& NativeFolder, const std::vector<std::string>& Names,
                       std::vector<TRecoveredCopy>& Damaged);
  bool RecoverCopy(const TAutoSaveEntry& Entry, TRecoveredCopy& Copy);

  HKEY FRoot;
  std::string FSubKey;
  std::string FSaveFolder;
  std::string FOwner, FOwnerTag;
  bool FSessionKnown = false;
  std::string FSessionWritten;  // the text of the session last written
  std::vector<TSessionDocument> FRecoveredSession;
  std::vector<std::string> FOldSessions;  // recovered, deleted by the next WriteSession
  bool FLoaded = false;
  std::map<std::string, TWritten> FWritten;  // by copy path: what the key lists
};
