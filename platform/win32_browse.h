// The folder-browse dialog: SHBrowseForFolder with BROWSEINFO and its callback. Like the
// open and save dialogs, the platform shows none of its own: the class library registers
// the one it builds from its controls over the shell namespace (classlib/Dialogs.h), and
// tests may register their own.
#pragma once

#include <functional>

#include "platform/win32_shell.h"
#include "platform/win32_types.h"
#include "platform/win32_user.h"

// BROWSEINFO's flags.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001, BIF_DONTGOBELOWDOMAIN = 0x0002, BIF_STATUSTEXT = 0x0004,
               BIF_RETURNFSANCESTORS = 0x0008, BIF_BROWSEFORCOMPUTER = 0x1000, BIF_BROWSEFORPRINTER = 0x2000;

// What the dialog tells its callback, and the messages the callback sends the dialog.
constexpr UINT BFFM_INITIALIZED = 1;                 // the dialog's window exists; LParam 0
constexpr UINT BFFM_SELCHANGED = 2;                  // LParam: the selected item's absolute PIDL
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;  // LParam: the text (Windows-1251)
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;        // LParam: nonzero enables OK
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;   // WParam TRUE: LParam a path, else a PIDL
constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

using BFFCALLBACK = int (*)(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data);

struct BROWSEINFOA {
  HWND hwndOwner = nullptr;
  LPCITEMIDLIST pidlRoot = nullptr;  // null: the whole namespace under the desktop
  LPSTR pszDisplayName = nullptr;    // out: the chosen item's name (MAX_PATH bytes)
  LPCSTR lpszTitle = nullptr;        // the text above the tree
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;  // handed to the callback as its Data
  int iImage = 0;     // out: the chosen item's image index
};
using LPBROWSEINFOA = BROWSEINFOA*;

// Runs the dialog modally: the chosen item's absolute PIDL (task allocator; the caller
// frees it with ILFree or CoTaskMemFree), or null when cancelled or when no dialog is
// registered.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA Info);
inline LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFOA Info) { return SHBrowseForFolderA(Info); }

namespace klv::platform {
using FolderDialogProvider = std::function<LPITEMIDLIST(BROWSEINFOA& Info)>;
void SetFolderDialogProvider(FolderDialogProvider Provider);
bool HasFolderDialogProvider();
}  // namespace klv::platform
