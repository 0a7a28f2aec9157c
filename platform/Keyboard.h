// Keyboard: virtual-key codes, scan codes, keyboard layouts and the translation of key
// presses into characters.
//
// A virtual-key code names the physical key, always as the US layout labels it, so the
// key right of L is VK_OEM_1 whatever layout is active. The active layout decides the
// character a key gives: English (US) 0x04090409 and Russian 0x04190419 are built in.
// 8-bit characters are Windows-1251 bytes.
#pragma once

#include "platform/win32_types.h"

// ---- Virtual-key codes ---------------------------------------------------------------
constexpr BYTE VK_LBUTTON = 0x01;
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_CANCEL = 0x03;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_XBUTTON1 = 0x05;
constexpr BYTE VK_XBUTTON2 = 0x06;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_CLEAR = 0x0C;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
constexpr BYTE VK_MENU = 0x12;
constexpr BYTE VK_PAUSE = 0x13;
constexpr BYTE VK_CAPITAL = 0x14;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_PRIOR = 0x21;
constexpr BYTE VK_NEXT = 0x22;
constexpr BYTE VK_END = 0x23;
constexpr BYTE VK_HOME = 0x24;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_SELECT = 0x29;
constexpr BYTE VK_PRINT = 0x2A;
constexpr BYTE VK_EXECUTE = 0x2B;
constexpr BYTE VK_SNAPSHOT = 0x2C;
constexpr BYTE VK_INSERT = 0x2D;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_HELP = 0x2F;
// '0'..'9' = 0x30..0x39 and 'A'..'Z' = 0x41..0x5A are their own virtual-key codes.
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;
constexpr BYTE VK_SLEEP = 0x5F;
constexpr BYTE VK_NUMPAD0 = 0x60;
constexpr BYTE VK_NUMPAD1 = 0x61;
constexpr BYTE VK_NUMPAD2 = 0x62;
constexpr BYTE VK_NUMPAD3 = 0x63;
constexpr BYTE VK_NUMPAD4 = 0x64;
constexpr BYTE VK_NUMPAD5 = 0x65;
constexpr BYTE VK_NUMPAD6 = 0x66;
constexpr BYTE VK_NUMPAD7 = 0x67;
constexpr BYTE VK_NUMPAD8 = 0x68;
constexpr BYTE VK_NUMPAD9 = 0x69;
constexpr BYTE VK_MULTIPLY = 0x6A;
constexpr BYTE VK_ADD = 0x6B;
constexpr BYTE VK_SEPARATOR = 0x6C;
constexpr BYTE VK_SUBTRACT = 0x6D;
constexpr BYTE VK_DECIMAL = 0x6E;
constexpr BYTE VK_DIVIDE = 0x6F;
constexpr BYTE VK_F1 = 0x70;
constexpr BYTE VK_F2 = 0x71;
constexpr BYTE VK_F3 = 0x72;
constexpr BYTE VK_F4 = 0x73;
constexpr BYTE VK_F5 = 0x74;
constexpr BYTE VK_F6 = 0x75;
constexpr BYTE VK_F7 = 0x76;
constexpr BYTE VK_F8 = 0x77;
constexpr BYTE VK_F9 = 0x78;
constexpr BYTE VK_F10 = 0x79;
constexpr BYTE VK_F11 = 0x7A;
constexpr BYTE VK_F12 = 0x7B;
constexpr BYTE VK_F13 = 0x7C;
constexpr BYTE VK_F14 = 0x7D;
constexpr BYTE VK_F15 = 0x7E;
constexpr BYTE VK_F16 = 0x7F;
constexpr BYTE VK_F17 = 0x80;
constexpr BYTE VK_F18 = 0x81;
constexpr BYTE VK_F19 = 0x82;
constexpr BYTE VK_F20 = 0x83;
constexpr BYTE VK_F21 = 0x84;
constexpr BYTE VK_F22 = 0x85;
constexpr BYTE VK_F23 = 0x86;
constexpr BYTE VK_F24 = 0x87;
constexpr BYTE VK_NUMLOCK = 0x90;
constexpr BYTE VK_SCROLL = 0x91;
constexpr BYTE VK_LSHIFT = 0xA0;
constexpr BYTE VK_RSHIFT = 0xA1;
constexpr BYTE VK_LCONTROL = 0xA2;
constexpr BYTE VK_RCONTROL = 0xA3;
constexpr BYTE VK_LMENU = 0xA4;
constexpr BYTE VK_RMENU = 0xA5;
constexpr BYTE VK_OEM_1 = 0xBA;       // ;:  (Russian: жЖ)
constexpr BYTE VK_OEM_PLUS = 0xBB;    // =+
constexpr BYTE VK_OEM_COMMA = 0xBC;   // ,<  (Russian: бБ)
constexpr BYTE VK_OEM_MINUS = 0xBD;   // -_
constexpr BYTE VK_OEM_PERIOD = 0xBE;  // .>  (Russian: юЮ)
constexpr BYTE VK_OEM_2 = 0xBF;       // /?  (Russian: . and ,)
constexpr BYTE VK_OEM_3 = 0xC0;       // `~  (Russian: ёЁ)
constexpr BYTE VK_OEM_4 = 0xDB;       // [{  (Russian: хХ)
constexpr BYTE VK_OEM_5 = 0xDC;       // \|  (Russian: \ and /)
constexpr BYTE VK_OEM_6 = 0xDD;       // ]}  (Russian: ъЪ)
constexpr BYTE VK_OEM_7 = 0xDE;       // '"  (Russian: эЭ)
constexpr BYTE VK_OEM_102 = 0xE2;     // the extra key of ISO keyboards, left of Z
constexpr BYTE VK_PROCESSKEY = 0xE5;
constexpr BYTE VK_PACKET = 0xE7;

// ---- Layouts and mapping -------------------------------------------------------------
constexpr UINT KL_NAMELENGTH = 9;
constexpr UINT KLF_ACTIVATE = 0x00000001;
constexpr UINT KLF_SUBSTITUTE_OK = 0x00000002;
constexpr UINT KLF_REORDER = 0x00000008;
constexpr UINT KLF_REPLACELANG = 0x00000010;
constexpr UINT KLF_NOTELLSHELL = 0x00000080;
constexpr UINT KLF_SETFORPROCESS = 0x00000100;
#define HKL_PREV (reinterpret_cast<HKL>(static_cast<uintptr_t>(0)))
#define HKL_NEXT (reinterpret_cast<HKL>(static_cast<uintptr_t>(1)))

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
constexpr UINT MAPVK_VK_TO_VSC_EX = 4;

// keybd_event / SendInput
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;
constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD INPUT_HARDWARE = 2;
constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct HARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
};
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
};
using LPINPUT = INPUT*;

// The layout of the calling thread (all threads share one here; 0 = the caller).
HKL GetKeyboardLayout(DWORD idThread);
// Makes `hkl` (or the next/previous loaded layout for HKL_NEXT/HKL_PREV) active and
// returns the layout that was active, or null when `hkl` is not loaded.
HKL ActivateKeyboardLayout(HKL hkl, UINT flags);
// Loads the layout named by its eight-hex-digit identifier ("00000419"); null when it
// is not one of ours. KLF_ACTIVATE also makes it active.
HKL LoadKeyboardLayout(LPCSTR klid, UINT flags);
// Fills `list` with up to `count` loaded layouts; with count 0 returns how many exist.
int GetKeyboardLayoutList(int count, HKL* list);
// The identifier of the active layout ("00000409"), KL_NAMELENGTH bytes with the NUL.
BOOL GetKeyboardLayoutName(LPSTR name);

UINT MapVirtualKey(UINT code, UINT mapType);
UINT MapVirtualKeyEx(UINT code, UINT mapType, HKL hkl);

// Translates a key and a 256-byte key state (0x80 = down, 0x01 = toggled) into
// characters. Returns the number of characters written (0 or 1 here).
int ToAscii(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags);
int ToAsciiEx(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags, HKL hkl);
int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags);
int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags, HKL hkl);

// The key and shift state that type `ch` on the active layout: low byte the virtual key,
// high byte 1 Shift, 2 Ctrl, 4 Alt; -1 when no key gives it.
SHORT VkKeyScan(CHAR ch);
SHORT VkKeyScanEx(CHAR ch, HKL hkl);
SHORT VkKeyScanW(WCHAR ch);
SHORT VkKeyScanExW(WCHAR ch, HKL hkl);

// The name of a key from a key message's lParam (bits 16..23 scan code, bit 24 extended,
// bit 25 "do not tell left from right"). Returns the length copied (without the NUL).
int GetKeyNameText(LONG lParam, LPSTR buffer, int size);

// Synthesized input goes into this program's own input queue as if typed.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);
UINT SendInput(UINT count, LPINPUT inputs, int size);

namespace klv::platform {

constexpr uintptr_t kLayoutUS = 0x04090409;
constexpr uintptr_t kLayoutRussian = 0x04190419;
inline HKL LayoutHandle(uintptr_t id) { return reinterpret_cast<HKL>(id); }

// True for keys whose key messages carry the extended-key flag whatever key produced
// them (right Ctrl/Alt, the editing block, arrows, keypad /, Num Lock, Windows keys).
bool IsExtendedVk(UINT vk);

// The window system tells the keyboard layer which layout the user switched to (and
// which layouts the user has). Unknown layouts fall back to US. Calls the change hook.
void SetSystemKeyboardLayout(HKL hkl);
void SetSystemKeyboardLayouts(const HKL* list, int count);

// Called after the active layout changed (by the program or the user), so the window
// layer can send WM_INPUTLANGCHANGE and a backend can follow the program's choice.
// `byProgram` is true for ActivateKeyboardLayout/LoadKeyboardLayout.
using LayoutChangeHook = void (*)(HKL now, HKL before, bool byProgram);
// Up to four hooks may be installed; installing one twice is a no-op.
void AddLayoutChangeHook(LayoutChangeHook hook);
void RemoveLayoutChangeHook(LayoutChangeHook hook);

// Where synthesized input goes. The default sinks call the window layer's input entry
// points; tests replace them (null restores the default).
struct SyntheticKey {
  UINT vk;
  UINT scan;
  bool down;
  bool extended;
  char16_t unicode;  // KEYEVENTF_UNICODE: the character (vk is VK_PACKET), else 0
  DWORD time;
};
using SyntheticKeySink = void (*)(const SyntheticKey&);
using SyntheticMouseSink = void (*)(const MOUSEINPUT&);
void SetSyntheticKeySink(SyntheticKeySink sink);
void SetSyntheticMouseSink(SyntheticMouseSink sink);

// Windows-1251 byte <-> UTF-16 for the characters the built-in layouts produce (ASCII,
// the Russian alphabet with Ё, and №); 0 when the character has no byte here.
char16_t LayoutByteToUnicode(unsigned char b);
unsigned char LayoutUnicodeToByte(char16_t c);

}  // namespace klv::platform
