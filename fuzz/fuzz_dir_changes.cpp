// Feeds arbitrary bytes to the change-record walk: as inotify reads (split in two at a
// point the first byte picks) through the translator, and as a buffer of packed change
// records through the walk that reports them. Nothing may crash or read past the bytes;
// records packed from the translator's output walk back whole and in order.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/DirChanges.h"

using namespace klv::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The raw bytes as packed records.
  size_t Seen = 0;
  WalkNotifyRecords(Data, Size, [&](DWORD, const std::u16string& Name) {
    if (Name.size() * 2 > Size) __builtin_trap();
    ++Seen;
  });
  if (Seen > Size / 12) __builtin_trap();

  if (Size == 0) return 0;
  const size_t Split = std::min<size_t>(Data[0], Size - 1);
  // Reads come from the kernel aligned; copy each so the fuzzer's bytes are too.
  const std::vector<uint8_t> First(Data + 1, Data + 1 + Split), Second(Data + 1 + Split, Data + Size);
  DirChangeTranslator T;
  std::vector<DirChangeRecord> Records;
  T.Feed(First.data(), First.size(), Records);
  T.Feed(Second.data(), Second.size(), Records);
  T.FlushPending(Records);
  if (T.HasPendingMove()) __builtin_trap();

  std::vector<std::string> Expected;
  for (const auto& R : Records) {
    if (R.Action < FILE_ACTION_ADDED || R.Action > FILE_ACTION_RENAMED_NEW_NAME) __builtin_trap();
    if (R.Name.empty()) __builtin_trap();  // the folder's own changes are no records
    if (Utf8ToUtf16(R.Name)) Expected.push_back(R.Name);
  }
  std::vector<std::string> Walked;
  std::vector<uint8_t> Buffer;
  for (size_t Next = 0; Next < Records.size();) {
    Next = PackNotifyRecords(Records, Next, Buffer, 4097);
    if (Buffer.size() > 4097) __builtin_trap();
    WalkNotifyRecords(Buffer.data(), Buffer.size(),
                      [&](DWORD, const std::u16string& Name) { Walked.push_back(*Utf16ToUtf8(Name)); });
  }
  if (Walked != Expected) __builtin_trap();
  return 0;
}
