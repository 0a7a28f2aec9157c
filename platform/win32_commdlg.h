// The common open and save dialogs: GetOpenFileName and GetSaveFileName with OPENFILENAME.
// The platform has no dialog of its own to show; the class library registers the one it
// builds from its controls (classlib/Dialogs.h), and tests may register their own.
#pragma once

#include <functional>

#include "platform/win32_types.h"

// Flags of OPENFILENAME.
constexpr DWORD OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
                OFN_NOCHANGEDIR = 0x00000008, OFN_SHOWHELP = 0x00000010, OFN_NOVALIDATE = 0x00000100,
                OFN_ALLOWMULTISELECT = 0x00000200, OFN_EXTENSIONDIFFERENT = 0x00000400, OFN_PATHMUSTEXIST = 0x00000800,
                OFN_FILEMUSTEXIST = 0x00001000, OFN_CREATEPROMPT = 0x00002000, OFN_NOREADONLYRETURN = 0x00008000,
                OFN_EXPLORER = 0x00080000, OFN_ENABLESIZING = 0x00800000, OFN_DONTADDTORECENT = 0x02000000,
                OFN_FORCESHOWHIDDEN = 0x10000000;
// CommDlgExtendedError codes.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF, CDERR_INITIALIZATION = 0x0002, FNERR_BUFFERTOOSMALL = 0x3003,
                FNERR_INVALIDFILENAME = 0x3002;

struct OPENFILENAMEA {
  DWORD lStructSize = sizeof(OPENFILENAMEA);
  HWND hwndOwner = nullptr;
  // Pairs of a description and its patterns ("*.htm;*.html"), each NUL-terminated, the
  // list ended by a second NUL.
  LPCSTR lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;  // 1-based; 0 takes the first
  // In: the name to preset. Out: the chosen file's full name; with OFN_ALLOWMULTISELECT and
  // several files, the folder, then each file name, each NUL-terminated, ended by a second
  // NUL, in the order the user chose them.
  LPSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;     // where the file name begins in lpstrFile
  WORD nFileExtension = 0;  // where its extension begins (0: none)
  LPCSTR lpstrDefExt = nullptr;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// Run the dialog modally; TRUE when the user chose a name (the structure then holds it),
// FALSE when cancelled or failed (CommDlgExtendedError tells which: 0 for cancelled).
BOOL GetOpenFileName(LPOPENFILENAMEA Ofn);
BOOL GetSaveFileName(LPOPENFILENAMEA Ofn);
DWORD CommDlgExtendedError();

namespace klv::platform {
// The dialog behind the two calls: Save tells which. It returns TRUE with the structure
// filled, or FALSE (SetCommDlgError says why; 0 for cancelled).
using FileDialogProvider = std::function<BOOL(OPENFILENAMEA& Ofn, bool Save)>;
void SetFileDialogProvider(FileDialogProvider Provider);
bool HasFileDialogProvider();
void SetCommDlgError(DWORD Code);
}  // namespace klv::platform
