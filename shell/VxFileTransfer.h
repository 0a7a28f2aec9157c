// VxFileTransfer: what the explorer's commands do with files: copy and cut to the X
// clipboard, paste from it, drop, link, delete to the Trash or for good. The context
// menu's verbs, the tree's keys and its drag and drop all come here, so one set of rules
// (never overwrite unasked, name the file and the reason of every failure, a worker
// with a progress window and Cancel) holds for all of them.
//
// Paths are native (UTF-8) absolute paths. Every entry point runs on the window thread;
// the long part runs on a worker (VxFileOperations.h) while the window keeps answering.
// Questions and failures are shown in message boxes owned by Owner (may be null).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32_types.h"
#include "shell/VxFileOperations.h"
#include "shell/VxShellUtilities.h"

// What a drop or paste does with its files: the OLE drop-effect values.
enum TFileTransferEffect : uint32_t {
  fteNone = 0,  // DROPEFFECT_NONE
  fteCopy = 1,  // DROPEFFECT_COPY
  fteMove = 2,  // DROPEFFECT_MOVE
  fteLink = 4,  // DROPEFFECT_LINK
};

using TFileTransferDone = std::function<void(const TFileTransferOutcome& Outcome)>;

// Sent to the owner window of every operation once it ended, after its Done: WParam the
// operation's const TFileOpRequest*, LParam its const TFileTransferOutcome*, both valid
// during the call only. Whatever started the operation on that window (its keys, its
// context menu, a drop on it, a paste into it) is told what moved or went, without the
// layers above having to wrap each entry point.
inline constexpr UINT WM_FILETRANSFERDONE = 0x8039;  // WM_APP + 57

// The native paths of namespace objects that stand for files or folders (others left out).
std::vector<std::string> FileTransferPathsOf(const TNamespaceArray& Namespaces);

// Clipboard. Copy and cut put the files on the X CLIPBOARD as
// x-special/gnome-copied-files, text/uri-list, application/x-kde-cutselection and the
// paths as text. False for an empty list.
bool FileTransferCopy(HWND Owner, const std::vector<std::string>& Paths);
bool FileTransferCut(HWND Owner, const std::vector<std::string>& Paths);
// True when the clipboard holds files of any of those forms (from any program).
bool FileTransferCanPaste();
// Pastes the clipboard's files into TargetFolder: a copy copies; a cut moves and then
// empties the clipboard. Answers whether the operation started; Done (optional) is
// called on the window thread when it ends.
bool FileTransferPaste(HWND Owner, const std::string& TargetFolder, TFileTransferDone Done = {});

// Drop of Paths onto TargetFolder with one effect (fteCopy, fteMove or fteLink; a
// right-button drop asks first with FileTransferAskDropEffect). Sources already in the
// target folder are left alone for a move and copied as "name (2)" for a copy.
bool FileTransferDrop(HWND Owner, const std::vector<std::string>& Paths, const std::string& TargetFolder,
                      uint32_t Effect, TFileTransferDone Done = {});
// The effect a drop inside the program takes from the keys (Shift 1, Ctrl 4 of the
// shift state): Ctrl+Shift link, Ctrl copy, Shift move; without keys a move when every
// source lies on the target's mount, else a copy. Allowed masks the answer (0: none fits).
uint32_t FileTransferDefaultEffect(const std::vector<std::string>& Paths, const std::string& TargetFolder,
                                   uint32_t ShiftState, uint32_t Allowed = fteCopy | fteMove | fteLink);
// The right-button drop menu "copy here / move here / link here / cancel" at Screen
// (only the allowed effects offered); fteNone for cancel.
uint32_t FileTransferAskDropEffect(HWND Owner, POINT Screen, uint32_t Allowed);

// The "link" verb: a symbolic link to each of Paths in TargetFolder (empty: beside its
// source), named like the source, or "name (2)" where that name is taken.
bool FileTransferLink(HWND Owner, const std::vector<std::string>& Paths, const std::string& TargetFolder = {},
                      TFileTransferDone Done = {});

// The "delete" verb and the Delete key: asks first (naming the item or the count), then
// moves to the Trash; where the Trash cannot take an item, asks to delete it for good.
// ForGood (Shift+Delete) deletes for good after its own question.
bool FileTransferDelete(HWND Owner, const std::vector<std::string>& Paths, bool ForGood = false,
                        TFileTransferDone Done = {});

// The questions and reports of the file commands. The default shows the program's own
// dialogs; tests put an object of their own in its place.
class TFileTransferPrompts {
 public:
  virtual ~TFileTransferPrompts() = default;
  // Before a delete: "Move "name" to the Trash?" (or the count); ForGood asks to delete
  // for good instead. True to go on.
  virtual bool ConfirmDelete(HWND Owner, const std::vector<std::string>& Paths, bool ForGood) = 0;
  virtual TFileOpChoice AskConflict(HWND Owner, const std::string& Source, const std::string& Target) = 0;
  virtual TFileOpChoice AskDeleteForGood(HWND Owner, const std::string& Path, const std::string& Reason) = 0;
  // Once an operation ended with failures ("path: reason" each).
  virtual void ReportFailures(HWND Owner, const std::vector<std::string>& Failed) = 0;
  virtual uint32_t AskDropEffect(HWND Owner, POINT Screen, uint32_t Allowed) = 0;
};
// Puts Prompts in place of the dialogs (null: the dialogs again); answers the former one.
TFileTransferPrompts* SetFileTransferPrompts(TFileTransferPrompts* Prompts);
// A Trash of the program's own at Root (files/ and info/ below it) in place of the user's;
// empty: the user's Trash again. For tests.
void SetFileTransferTrashRoot(const std::string& Root);
// How many operations are still running.
int FileTransfersRunning();
// The progress window shows once an operation runs this long (milliseconds).
inline constexpr int kFileTransferProgressDelayMs = 1000;
