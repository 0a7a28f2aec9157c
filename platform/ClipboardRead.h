// Reading text that another program holds (the X CLIPBOARD, text dropped from another
// program): how a read ended, and the limits every such read keeps. Another program may
// answer slowly, never, or without end; a read waits for it only so long, takes only so
// much, and the user can cancel it with Escape.
#pragma once

#include <cstddef>
#include <string>

namespace klv::platform {

enum class ClipboardRead {
  Ok,         // the text came
  NoText,     // nothing holds it, or what is held is not text
  NoAnswer,   // the holder did not answer in time
  Stalled,    // the holder stopped sending before the text was whole
  TooLarge,   // the text is larger than kForeignTextMaxBytes
  Cancelled,  // the user pressed Escape while waiting
};

// The largest text taken from another program.
constexpr size_t kForeignTextMaxBytes = size_t(256) << 20;
// How long the holder may take to answer, and to send each further piece.
constexpr int kForeignAnswerMs = 3000;
// How long a whole read may take, however the holder paces its pieces.
constexpr int kForeignReadMs = 60000;

// The outcome of this thread's latest read of another program's clipboard text (by
// IsClipboardFormatAvailable, GetClipboardData, CountClipboardFormats ...): Ok when the
// latest call did not read or read fine.
ClipboardRead LastClipboardRead();
// A sentence for the user saying why a read gave no text; empty for Ok, NoText and
// Cancelled (the user asked for that).
std::string ClipboardReadMessage(ClipboardRead Result);

// Another program's clipboard as bytes of a MIME type ("image/png"); NoText when this
// program holds the clipboard (its own formats answer then) or the holder has no such form.
ClipboardRead ReadForeignClipboardBytes(const char* mime, std::string& bytes);

struct TCodePageFit;  // platform/CodePages.h

// The open clipboard's text in Windows-1251. Text this program put there as Windows-1251
// comes as it is; text another program (or a wide window) gave is converted from its wide
// form, with every character Windows-1251 lacks counted in Out.Unfit and replaced by '?',
// so that the caller can ask before it uses such a text. False when there is no text or
// it could not be read (LastClipboardRead says why).
bool ReadClipboardText1251(TCodePageFit& Out);

}  // namespace klv::platform
