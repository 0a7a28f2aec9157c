// Clipboard-history entry files (".cbd") as read back from the folder, where another
// program or a damaged disk may have left anything: bytes above 127, NULs, breaks of every
// kind, no final break. A file is either reported or read as a text that, written again,
// reads back the same; the history inserts exactly that text for the entry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/services/CbdFile.h"
#include "app/services/ClipboardHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const TCbdRead R = DecodeCbd(Bytes);
  if (R.Ok == !R.Error.empty()) __builtin_trap();
  if (R.Ok) {
    if (R.Text.find('\0') != std::string::npos) __builtin_trap();
    if (EditControlText(R.Text) != R.Text) __builtin_trap();  // breaks are CR LF already
    const TCbdRead Again = DecodeCbd(EncodeCbd(R.Text));
    if (!Again.Ok || Again.Text != R.Text) __builtin_trap();
  }
  // The input as a stored entry's file: the history gives its text or nothing.
  auto Files = std::make_unique<TClipboardHistoryMemory>();
  TClipboardHistoryMemory* Disk = Files.get();
  TClipboardHistory History(std::move(Files), true);
  History.Capture("x", 1, false, false);
  if (History.Count() != 1 || Disk->Files.size() != 1) __builtin_trap();
  Disk->Files.begin()->second = std::string(Bytes);
  const std::optional<std::string> Text = History.EntryText(0);
  if (Text.has_value() != R.Ok || (Text && *Text != R.Text)) __builtin_trap();
  History.Clear();
  if (!Disk->Files.empty()) __builtin_trap();
  return 0;
}
