// The shell's context menu of file-system items: the menu a folder's GetUIObjectOf gives
// for IContextMenu (IContextMenu2, IContextMenu3). It fills a menu with our own verbs,
// captions in the user's language:
//   "open" | "cut" "copy" "paste" | "link" "delete" "rename" | "properties"
// "paste" only for one folder, "rename" only with CMF_CANRENAME, each verb only where
// the items allow it (a virtual folder offers "open" and "properties").
//
// "open" is done here (ShellExecuteEx). The others act on files and dialogs that live in
// the program's layers above: the program installs a handler that receives each
// invocation; without one, InvokeCommand answers E_NOTIMPL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32_shell.h"

namespace klv::platform {

// Offsets of the verbs (command number = the first number given + offset).
enum class ContextVerb : UINT { Open, Cut, Copy, Paste, Link, Delete, Rename, Properties, Count };
const char* ContextVerbName(ContextVerb Verb);

struct ContextMenuInvocation {
  ContextVerb Verb;
  HWND Owner;                        // the invoke record's window
  std::string Folder;                // native path of the folder that holds the items ("" for virtual)
  std::vector<std::string> Paths;    // native paths of the items (file-system items only)
  std::vector<LPCITEMIDLIST> Pidls;  // absolute PIDLs of all items, valid during the call
};
// Answers S_OK when the verb was done (or started), a failure code otherwise.
using ContextMenuVerbHandler = std::function<HRESULT(const ContextMenuInvocation& Invocation)>;
// Installs Handler for every menu (empty: none); returns the former one.
ContextMenuVerbHandler SetContextMenuVerbHandler(ContextMenuVerbHandler Handler);

// The captions' language: Russian when LC_ALL, LC_MESSAGES or LANG (the first set)
// starts with "ru", else English. A test may fix it (0x0419, 0x0409; 0 follows the
// environment again).
LANGID ContextMenuLanguage();
void SetContextMenuLanguage(LANGID Language);
// The caption of a verb in a language (Windows-1251, with its "&" mark).
std::string ContextVerbCaption(ContextVerb Verb, LANGID Language);

}  // namespace klv::platform
