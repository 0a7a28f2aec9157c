// The key "UserBuffer" as the slots read it back, after any program or a damaged file left
// in it values of any name, type and content. A slot reads as a text without NUL (empty
// when its value is missing or not text), the dialog shows exactly what the slots read,
// and what the dialog saves reads back unchanged.
//
// Input: records of a name byte (below 12 the slots "0" to "9", "10" and "" , else a name
// of its own), a type byte (text, number or binary), a length byte and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/services/UserBufferSlots.h"
#include "fuzz/registry_fuzz.h"
#include "platform/win32_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  klv::fuzz::UsePrivateRegistry("user-buffer");
  RegDeleteTree(HKEY_CURRENT_USER, kUserBufferKey);
  HKEY Key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kUserBufferKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) !=
      ERROR_SUCCESS)
    __builtin_trap();
  static const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY};
  size_t P = 0;
  while (P + 3 <= Size) {
    const uint8_t NameByte = Data[P], Type = Data[P + 1] % 3, Length = Data[P + 2];
    P += 3;
    const size_t N = std::min<size_t>(Length, Size - P);
    const std::string Name = NameByte < 10    ? std::string(1, char('0' + NameByte))
                             : NameByte == 10 ? "10"
                             : NameByte == 11 ? ""
                                              : "Other" + std::to_string(NameByte);
    RegSetValueEx(Key, Name.c_str(), 0, kTypes[Type], Data + P, DWORD(N));
    P += N;
  }
  RegCloseKey(Key);

  const auto Fields = UserBufferFields(ReadUserBufferValues());
  for (int Slot = 0; Slot < kUserBufferSlots; ++Slot) {
    const std::string Text = ReadUserBufferSlot(char('0' + Slot));
    if (Text.find('\0') != std::string::npos || Text != Fields[size_t(Slot)]) __builtin_trap();
  }
  if (!WriteUserBufferFields(Fields)) __builtin_trap();
  if (UserBufferFields(ReadUserBufferValues()) != Fields) __builtin_trap();
  for (int Slot = 0; Slot < kUserBufferSlots; ++Slot)
    if (ReadUserBufferSlot(char('0' + Slot)) != Fields[size_t(Slot)]) __builtin_trap();
  klv::platform::RegistryReset();
  return 0;
}
