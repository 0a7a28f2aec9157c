// The data of a drag (and of a drop from another program) inside this program: every
// rendering at once, by clipboard format number (the registered formats included, such
// as "text/uri-list"), as on the clipboard; and the drop effects.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/win32_types.h"

constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

struct IDataObject {
  std::map<UINT, std::string> Formats;
  bool Has(UINT Format) const { return Formats.count(Format) != 0; }
};
