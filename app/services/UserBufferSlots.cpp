/*
 * Stores and loads the numbered text slots as registry values under the current user. Every public
 * call that touches the registry opens the key through a short-lived TBufferKey, read-only for
 * loads and creating it for stores, so no handle or text outlives the call. ReadText and WriteText
 * hold the shared format: a REG_SZ ended by one NUL. The dialog's path goes from
 * ReadUserBufferValues through UserBufferFields, and back through WriteUserBufferFields.
 */
#include "app/services/UserBufferSlots.h"

#include <algorithm>
#include <cstring>

#include "platform/win32_registry.h"

namespace {

// The key, opened (or made) for the life of the object.
class TBufferKey {
 public:
  // A load must not create the key, so only Create true goes through RegCreateKeyEx. Failure is
  // not thrown: test the object as a bool before calling Get.
  explicit TBufferKey(bool Create) {
    const LONG R = Create ? RegCreateKeyEx(HKEY_CURRENT_USER, kUserBufferKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &FKey, nullptr)
                          : RegOpenKeyEx(HKEY_CURRENT_USER, kUserBufferKey, 0, KEY_READ, &FKey);
    // Null tells the destructor there is nothing to close.
    if (R != ERROR_SUCCESS) FKey = nullptr;
  }
  ~TBufferKey() {
    if (FKey) RegCloseKey(FKey);
  }
  TBufferKey(const TBufferKey&) = delete;
  TBufferKey& operator=(const TBufferKey&) = delete;
  explicit operator bool() const { return FKey != nullptr; }
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

// A REG_SZ value's text up to its first NUL; false when missing or of another type.
bool ReadText(HKEY Key, const char* Name, std::string& Text) {
  DWORD Type = 0, Size = 0;
  // The first query passes no data buffer and only learns the type and byte count.
  if (RegQueryValueEx(Key, Name, nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS || Type != REG_SZ) return false;
  // One zero byte beyond the stored size: a value of 0 bytes still gives a readable, empty buffer.
  std::string Data(size_t(Size) + 1, '\0');
  // The capacity passed is Size, not Size + 1, so the spare zero is never overwritten. A value
  // that grew since the first query fails here and reads as false.
  DWORD Got = Size;
  if (RegQueryValueEx(Key, Name, nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Got) != ERROR_SUCCESS ||
      Type != REG_SZ)
    return false;
  Data.resize(std::min<size_t>(Got, Data.size()));
  Text.assign(Data.c_str(), strnlen(Data.c_str(), Data.size()));
  return true;
}

bool WriteText(HKEY Key, const char* Name, std::string_view Text) {
  // With no NUL, find gives npos and substr keeps the whole text. The stored size counts the
  // terminator: "abc" is written as 4 bytes.
  const std::string Data(Text.substr(0, Text.find('\0')));
  return RegSetValueEx(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Data.c_str()), DWORD(Data.size() + 1)) ==
         ERROR_SUCCESS;
}

}  // namespace

int UserBufferSlotOfName(std::string_view Name) {
  return Name.size() == 1 && Name[0] >= '0' && Name[0] <= '9' ? Name[0] - '0' : -1;
}

std::string ReadUserBufferSlot(char Slot) {
  std::string Text;
  if (UserBufferSlotOfName(std::string_view(&Slot, 1)) < 0) return Text;
  TBufferKey Key(false);
  const char Name[2] = {Slot, 0};
  if (Key && !ReadText(Key.Get(), Name, Text)) Text.clear();
  return Text;
}

bool WriteUserBufferSlot(char Slot, std::string_view Text) {
  // Checked before the key is opened, so a bad slot does not create the key as a side effect.
  if (UserBufferSlotOfName(std::string_view(&Slot, 1)) < 0) return false;
  TBufferKey Key(true);
  const char Name[2] = {Slot, 0};
  return Key && WriteText(Key.Get(), Name, Text);
}

std::vector<std::pair<std::string, std::string>> ReadUserBufferValues() {
  std::vector<std::pair<std::string, std::string>> Out;
  TBufferKey Key(false);
  if (!Key) return Out;
  for (DWORD I = 0;; ++I) {
    // Windows limits a value name to 16383 characters, so this holds the longest one and its NUL.
    // NameLen goes in as the capacity and comes back as the length without the NUL, hence the
    // reset on each round.
    std::string Name(16384, '\0');
    DWORD NameLen = DWORD(Name.size());
    DWORD Type = 0, DataLen = 0;
    // Any failure ends the listing, the normal end of the values included.
    if (RegEnumValue(Key.Get(), I, Name.data(), &NameLen, nullptr, &Type, nullptr, &DataLen) != ERROR_SUCCESS) break;
    Name.resize(NameLen);
    std::string Text;
    if (Type == REG_SZ && ReadText(Key.Get(), Name.c_str(), Text)) Out.emplace_back(std::move(Name), std::move(Text));
  }
  return Out;
}

std::array<std::string, kUserBufferSlots> UserBufferFields(
    const std::vector<std::pair<std::string, std::string>>& Values) {
  std::array<std::string, kUserBufferSlots> Fields;
  for (const auto& [Name, Text] : Values)
    if (const int Slot = UserBufferSlotOfName(Name); Slot >= 0) Fields[size_t(Slot)] = Text;
  return Fields;
}

bool WriteUserBufferFields(const std::array<std::string, kUserBufferSlots>& Fields) {
  TBufferKey Key(true);
  if (!Key) return false;
  bool Ok = true;
  for (int Slot = 0; Slot < kUserBufferSlots; ++Slot) {
    const char Name[2] = {char('0' + Slot), 0};
    // The write stands left of && so that it runs even after an earlier slot failed; one failure
    // still makes the result false.
    Ok = WriteText(Key.Get(), Name, Fields[size_t(Slot)]) && Ok;
  }
  return Ok;
}
