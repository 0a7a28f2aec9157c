// The clipboard history's entry files (".cbd"): one copied text, stored as the lines of an
// edit control, each line followed by CR LF. Only bytes in and bytes out here: the folder
// that holds the files is ClipboardHistory's business.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// The largest entry file read back; a larger one is reported, never loaded.
constexpr size_t kCbdMaxBytes = size_t(256) << 20;

// A text as an edit control gives it back: every line break (CR LF, a lone LF or a lone
// CR) becomes CR LF, nothing else changes.
std::string EditControlText(std::string_view Text);

// The file's bytes for a text: its lines (split at CR LF, LF or CR), each followed by
// CR LF; an empty text gives an empty file.
std::string EncodeCbd(std::string_view Text);

struct TCbdRead {
  bool Ok = false;
  std::string Text;   // the lines joined by CR LF (Ok only)
  std::string Error;  // why the bytes are not an entry file (not Ok only)
};
// The text of an entry file: its lines (each ended by CR LF, LF or CR; a last line may lack
// its break) joined by CR LF. A NUL byte (no copied text holds one) or a file larger than
// kCbdMaxBytes is reported.
TCbdRead DecodeCbd(std::string_view Bytes);

// The stamp of a capture at Now in local time: "yyyymmdd_hhnnss".
std::string ClipboardStamp(time_t Now);
// True for a name the history gives its files: a stamp, optionally "_" and a number
// (two captures whose local times read alike, as when the clock is set back), then
// ".cbd". Nothing else in the folder is ever read or deleted.
bool IsClipboardHistoryFileName(std::string_view Name);
