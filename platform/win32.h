// The Windows interfaces as this program uses them: include this one header.
//
// Threads: which handles may cross them.
// - Kernel objects (events, threads, files) and registry keys: any thread, at any time.
// - Pens, brushes, fonts, bitmaps, regions, palettes, icons: process-wide; made on one
//   thread, used on another (one thread at a time). Stock objects and fonts are selected
//   and drawn with by every thread at once. A selected object cannot be deleted, on any
//   thread. A memory DC goes with its bitmap to one thread at a time.
// - A window's DC (GetDC, BeginPaint): the thread that got it; other threads' calls fail.
// - Windows: any thread may ask IsWindow and GetWindowThreadProcessId and may post or
//   send to them (the procedure runs on the window's thread); everything else, and
//   DestroyWindow, belongs to the window's own thread. Class registration and
//   MessageBox: any thread.
// The details stand at the top of gdi_internal.h and user_internal.h.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"
#include "platform/win32_gdi.h"
#include "platform/win32_print.h"
#include "platform/win32_user.h"
#include "platform/win32_unicode.h"
#include "platform/win32_sysmenu.h"
#include "platform/win32_imagelist.h"
