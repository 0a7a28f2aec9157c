// The rich-edit window class "RichEdit20A" in plain-text mode: its styles, messages,
// notifications and records. The class edits with platform/TextEditCore like "Edit",
// adding many levels of undo and redo, lines, a selection bar, change and
// selection-change notifications and colours.
#pragma once

#include "platform/win32_user.h"

constexpr const char* RICHEDIT_CLASSA = "RichEdit20A";

constexpr DWORD ES_SELECTIONBAR = 0x01000000, ES_DISABLENOSCROLL = 0x00002000;

constexpr UINT EM_CANPASTE = WM_USER + 50, EM_EXGETSEL = WM_USER + 52, EM_EXLIMITTEXT = WM_USER + 53,
               EM_EXLINEFROMCHAR = WM_USER + 54, EM_EXSETSEL = WM_USER + 55, EM_GETEVENTMASK = WM_USER + 59,
               EM_GETSELTEXT = WM_USER + 62, EM_GETTEXTRANGE = WM_USER + 75, EM_SETBKGNDCOLOR = WM_USER + 67,
               EM_SETCHARFORMAT = WM_USER + 68, EM_SETEVENTMASK = WM_USER + 69, EM_SETOLECALLBACK = WM_USER + 70,
               EM_REDO = WM_USER + 84, EM_CANREDO = WM_USER + 85, EM_SETTEXTMODE = WM_USER + 89,
               EM_GETTEXTMODE = WM_USER + 90;
// In place of an OLE callback that answers "no drop effect": wParam TRUE makes the
// window refuse text dragged onto it, FALSE takes it again.
constexpr UINT EM_SETREFUSEDROP = WM_USER + 240, EM_GETREFUSEDROP = WM_USER + 241;
// A whole line in one question (EM_GETLINE's WORD-sized count cuts long lines): wParam
// the line, lParam a std::string* that receives it without its line break; the result
// is the line's length, -1 when there is no such line.
constexpr UINT EM_GETLINETEXT = WM_USER + 242;

constexpr WORD EN_SELCHANGE = 0x0702, EN_DRAGDROPDONE = 0x070C;
constexpr DWORD ENM_NONE = 0, ENM_CHANGE = 0x00000001, ENM_UPDATE = 0x00000002, ENM_DRAGDROPDONE = 0x00000010,
                ENM_SELCHANGE = 0x00080000;
constexpr WPARAM TM_PLAINTEXT = 1, TM_RICHTEXT = 2;
constexpr WPARAM SCF_DEFAULT = 0, SCF_SELECTION = 1, SCF_ALL = 4;
constexpr DWORD CFM_COLOR = 0x40000000, CFE_AUTOCOLOR = 0x40000000;
constexpr WORD SEL_EMPTY = 0x0000, SEL_TEXT = 0x0001;

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};

struct CHARFORMATA {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[32];
};

struct TEXTRANGEA {
  CHARRANGE chrg;
  LPSTR lpstrText;  // room for cpMax - cpMin characters and a zero
};
