// Tests: a text this program copies to the clipboard, as an edit control's Copy puts it
// there (Windows-1251, zero-terminated).
#pragma once

#include <cstring>
#include <string>

#include "platform/win32.h"

namespace klv::app::testutil {

// False when the clipboard could not be opened (nothing is copied then).
inline bool CopyTextAs(HWND Owner, const std::string& Text) {
  if (!OpenClipboard(Owner)) return false;
  EmptyClipboard();
  HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  std::memcpy(GlobalLock(H), Text.c_str(), Text.size() + 1);
  GlobalUnlock(H);
  SetClipboardData(CF_TEXT, H);
  CloseClipboard();
  return true;
}

}  // namespace klv::app::testutil
