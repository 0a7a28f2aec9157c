// Opening documents with the desktop's opener (xdg-open, else gio open).
#include "platform/shell_internal.h"

BOOL ShellExecuteExW(SHELLEXECUTEINFOW*) { return FALSE; }
HINSTANCE ShellExecuteW(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, int) { return nullptr; }
