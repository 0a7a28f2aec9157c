// The shell's part of dropping files on a window: WM_DROPFILES carries an HDROP in its
// WPARAM; the window reads the files with DragQueryFile and releases the drop with
// DragFinish. Windows take dropped files after DragAcceptFiles.
#pragma once

#include "platform/win32_types.h"

KLV_DECLARE_HANDLE(HDROP);

// Sets or clears WS_EX_ACCEPTFILES on the window.
void DragAcceptFiles(HWND Hwnd, BOOL Accept);
// File Index's name (Windows-1251) into Buffer (at most Size bytes with the NUL); returns
// the length copied without the NUL. Index 0xFFFFFFFF returns the number of files; a null
// Buffer returns the length the name needs (without the NUL). 0 for an unknown drop.
UINT DragQueryFile(HDROP Drop, UINT Index, LPSTR Buffer, UINT Size);
// Where the files were dropped, in the client coordinates of the window; FALSE when that
// is outside its client area.
BOOL DragQueryPoint(HDROP Drop, POINT* Point);
// Releases the drop; its handle is invalid afterwards.
void DragFinish(HDROP Drop);
