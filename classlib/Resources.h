// The program's built-in resources: bitmaps, icons, cursors and other data embedded at
// build time from the files under resources/, found by name or number.
//
// A file resources/<kind>/<name>.<ext> becomes the resource <name> of that kind
// (kinds: bitmap, icon, cursor, data); a name made of digits only is also found by
// that number. Names compare without regard to ASCII letter case.
//
// Numbered texts come from resources/strings/*.txt: one "<number> <text>" per line in
// UTF-8 (lines starting with # are comments; \n, \t and \\ are escapes), handed out
// in Windows-1251 like every text of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "classlib/Exceptions.h"
#include "platform/win32_types.h"

enum TResourceKind { rkBitmap, rkIcon, rkCursor, rkData, rkStrings };

struct TResourceData {
  const char* Name;
  TResourceKind Kind;
  const uint8_t* Data;
  size_t Size;
};

KLV_EXCEPTION(EResNotFound, Exception);

// nullptr when there is no such resource.
const TResourceData* FindResourceData(std::string_view Name, TResourceKind Kind);
const TResourceData* FindResourceData(int32_t Id, TResourceKind Kind);
// All resources (for listing and tests).
const TResourceData* ResourceTable(size_t& Count);

// The numbered text Id in Windows-1251, "" when there is none.
std::string LoadStr(int32_t Id);
// The same, telling whether the text exists.
bool FindResourceString(int32_t Id, std::string& Text);

namespace klv::classlib {
// Adds the texts of one string file to Out (a later line wins over an earlier one).
void ParseResourceStrings(std::string_view Text, std::map<int32_t, std::string>& Out);
}  // namespace klv::classlib

// A cursor made from the cursor resource Name (or number); nullptr when missing or
// malformed. The cursor lives until the end of the program.
HCURSOR LoadCursorResource(std::string_view Name);
HCURSOR LoadCursorResource(int32_t Id);
// The same for an icon resource.
HICON LoadIconResource(std::string_view Name);

namespace klv::classlib {
// Lets the platform's LoadCursor(GetModuleHandle(nullptr), ...) and LoadIcon find the
// program's own cursor and icon resources (idempotent).
void InstallResourceImageLoader();
}  // namespace klv::classlib
