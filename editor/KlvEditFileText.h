// A document's file read into and written from the line buffer in the file's own
// encoding: a UTF-8 file is decoded into the buffer's code page and written back as
// UTF-8 (its byte-order mark kept), any other file is its bytes as they are.
#pragma once

#include <cstdint>
#include <string>

#include "platform/CodePages.h"
#include "platform/TextFileEncoding.h"

class TKlvEditStringList;

namespace klv::editor {

struct TKlvTextFileLoad {
  klv::platform::TTextFileEncoding Encoding = klv::platform::TTextFileEncoding::Bytes;
  size_t Unfit = 0;            // characters the code page cannot hold, shown as '?'
  int64_t FirstUnfitLine = 0;  // 1-based line of the first of them; 0 when none
  // Every byte below 0x80 and no mark (an empty file too): read the same in every
  // encoding, so what is typed into it may be saved in the locale's (Encoding stays Bytes).
  bool Ascii = false;
};

// Reads FileName into Lines as LoadFromFile does (its errors, its limits), then decodes
// a UTF-8 file. A file with characters the code page cannot hold is loaded with '?' in
// their places: the caller must keep it from being saved over the file.
TKlvTextFileLoad LoadTextFile(TKlvEditStringList& Lines, const std::string& FileName,
                              unsigned CodePage = klv::platform::kCodePage1251);

// Writes Lines to FileName in Encoding through the safe writer (the old file stays whole
// on any failure). Encoding a single-byte code page's text never loses a character.
void SaveTextFile(const TKlvEditStringList& Lines, const std::string& FileName,
                  klv::platform::TTextFileEncoding Encoding, unsigned CodePage = klv::platform::kCodePage1251);

}  // namespace klv::editor
