// Handing the clipboard to the desktop's clipboard manager before the program ends. X keeps
// no copy of a selection: what a program holds on the clipboard goes with it, unless a
// clipboard manager (the owner of CLIPBOARD_MANAGER) takes a copy when asked to
// (SAVE_TARGETS).
#pragma once

#include <string>

namespace klv::platform {

enum class ClipboardHandOver {
  Saved,      // the manager took a copy
  NoManager,  // no clipboard manager runs
  NotOurs,    // another program holds the clipboard (nothing of ours to keep)
  Refused,    // the manager answered that it could not take it
  NoAnswer,   // the manager did not answer in time, or Escape was pressed while waiting
};

// How long the manager may take to copy what we hold.
constexpr int kClipboardHandOverMs = 5000;

// Asks the manager to copy what this program holds on the clipboard and waits for its
// answer, serving its requests meanwhile. Window thread only.
ClipboardHandOver HandClipboardToManager();

}  // namespace klv::platform

namespace klv::platform::test {
// Headless backend only: whether a clipboard manager runs and whether it takes copies; the
// text it last took (UTF-8, as offered), empty before.
void SetClipboardManager(bool Running, bool Accepts = true);
std::string ClipboardManagerSaved();
}  // namespace klv::platform::test
