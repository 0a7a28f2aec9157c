// Clipboard-history entry files (".cbd") as read back from the folder, where another
// program or a damaged disk may have left anything: bytes above 127, NULs, breaks of every
// kind, no final break. A file is either reported or read as a text that, written again,
// reads back the same; the history inserts exactly that text for the entry.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/CbdFile.h"
#include "app/ClipboardHistory.h"

namespace {

// One entry file in memory, replaced by the input once the history has written it.
struct TOneFile : TClipboardHistoryFiles {
  std::map<std::string, std::string> Files;
  bool Write(const std::string& Name, std::string_view Bytes) override {
    Files[Name] = std::string(Bytes);
    return true;
  }
  std::optional<std::string> Read(const std::string& Name) override {
    auto It = Files.find(Name);
    if (It == Files.end()) return std::nullopt;
    return It->second;
  }
  bool Remove(const std::string& Name) override { return Files.erase(Name) > 0; }
  std::vector<std::string> List() override {
    std::vector<std::string> Out;
    for (const auto& [N, B] : Files) Out.push_back(N);
    return Out;
  }
};

}  // namespace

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
  auto Files = std::make_unique<TOneFile>();
  TOneFile* Disk = Files.get();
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
