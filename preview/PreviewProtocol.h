// The channel between the editor and its browser helper (kelvora-preview): the messages
// both sides exchange over one socket pair, their byte form, and a reader that takes the
// bytes as they come.
//
// A frame is a 32-bit little-endian length (of what follows), a 16-bit little-endian kind
// and the kind's fields in a fixed order: 32-bit and 64-bit integers little-endian, flags
// as one byte 0 or 1, texts as a 32-bit length and the bytes. Texts on this channel are
// UTF-8 (page bytes are the page's own bytes). The editor sends commands, the helper sends
// events; each side's reader accepts only what the other side may send, so a confused or
// hostile peer gets a clear error instead of being half understood.
//
// Pure code: no threads, no toolkit. Both the editor and the helper build on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace klv::preview {

enum class TPreviewKind : uint16_t {
  // Commands (editor to helper)
  pkCreate = 1,     // View, Host: a new view embedded into the native window Host
  pkNavigate = 2,   // View, Text (address), BypassCache, Text2 (the encoding of a page that names
                    // none; empty: the browser's own default)
  pkLoadHtml = 3,   // View, Text (HTML), Text2 (base address)
  pkStop = 4,       // View
  pkReload = 5,     // View
  pkFind = 6,       // View, Text (empty ends finding), Forward, MatchCase
  pkPageBytes = 7,  // View, Request
  pkPrint = 8,      // View, Request, Text (printer, empty for a PDF file), Text2 (PDF path), Preview
  pkDestroy = 9,    // View
  pkPing = 10,      // Request: answered by a pong with the same number (the helper is alive)
  // Events (helper to editor)
  evPlugReady = 101,     // View
  evNavigating = 102,    // View, Text (address): a top-level navigation starts
  evProgress = 103,      // View, Position, Maximum
  evStatusText = 104,    // View, Text
  evLoadFinished = 105,  // View, Text (address)
  evPageBytes = 106,     // View, Request, Text (the bytes)
  evPrinted = 107,       // View, Request, Ok, Text (why not)
  evViewLost = 108,      // View: the browser behind this one view died
  evPong = 109,          // Request: the answer to a ping
};

// Which side a reader stands on: the helper reads commands, the editor reads events.
enum class TPreviewSide { psHelper, psEditor };

// True for a kind the given side may receive.
bool PreviewKindReadBy(TPreviewKind Kind, TPreviewSide Side);
// The kind's name for messages and logs ("create", "load finished" ...); "?" when unknown.
const char* PreviewKindName(TPreviewKind Kind);

// One message. Only the fields its kind names are sent; the others keep their defaults.
struct TPreviewMessage {
  TPreviewKind Kind = TPreviewKind::pkCreate;
  int32_t View = 0;
  int32_t Request = 0;
  uint64_t Host = 0;
  int32_t Position = 0;
  int32_t Maximum = 0;
  bool BypassCache = false;
  bool Forward = false;
  bool MatchCase = false;
  bool Preview = false;
  bool Ok = false;
  std::string Text;
  std::string Text2;

  bool operator==(const TPreviewMessage&) const = default;
};

// A frame may not be longer than this (a page's bytes or an HTML text fit many times over);
// a longer length is refused before anything is allocated for it.
constexpr size_t kPreviewMaxFrame = size_t{64} << 20;

// The frame for Message, appended to Out.
void EncodePreviewMessage(const TPreviewMessage& Message, std::string& Out);
std::string EncodePreviewMessage(const TPreviewMessage& Message);

// Takes bytes in pieces of any size and gives back whole messages. After a malformed
// frame it stays failed (the stream has lost its framing): the channel must be closed.
class TPreviewReader {
 public:
  enum class TResult { rrNeedMore, rrMessage, rrError };

  explicit TPreviewReader(TPreviewSide Side, size_t MaxFrame = kPreviewMaxFrame);

  // Appends bytes received.
  void Feed(const void* Data, size_t Size);
  // The next whole message into Message (rrMessage); rrNeedMore when the bytes fed so far
  // end inside a frame; rrError for a malformed, oversized or unexpected frame (Error()
  // says which).
  TResult Next(TPreviewMessage& Message);
  const std::string& Error() const { return FError; }
  bool Failed() const { return !FError.empty(); }
  // Bytes held that are not yet a whole message.
  size_t Pending() const { return FBuffer.size() - FStart; }

 private:
  TResult Fail(std::string Why);
  TPreviewSide FSide;
  size_t FMaxFrame;
  std::string FBuffer;
  size_t FStart = 0;
  std::string FError;
};

// Decodes exactly one frame's body (kind and fields, without the length) for Side; empty
// result on success, else the reason.
std::string DecodePreviewBody(std::string_view Body, TPreviewSide Side, TPreviewMessage& Message);

// A connected pair of stream sockets, both close-on-exec; false with errno set on failure.
bool MakePreviewChannel(int Fds[2]);

}  // namespace klv::preview
