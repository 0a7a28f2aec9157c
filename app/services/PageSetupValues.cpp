// The key "PageSetup" read and written through the registry calls.
#include "app/services/PageSetupValues.h"

#include "platform/win32_registry.h"

namespace {

// The fields in the order of kPageSetupValueNames: the five margins, then the six flags.
int32_t TPageSetupValues::*const kMargins[5] = {&TPageSetupValues::Left, &TPageSetupValues::Right,
                                                &TPageSetupValues::Top, &TPageSetupValues::Bottom,
                                                &TPageSetupValues::Gutter};
bool TPageSetupValues::*const kFlags[6] = {&TPageSetupValues::LineNumbers, &TPageSetupValues::NumbersInMargin,
                                           &TPageSetupValues::Colors,      &TPageSetupValues::Highlight,
                                           &TPageSetupValues::Wrap,        &TPageSetupValues::Colontituls};

// Missing and Bad both leave the setting alone, but only Bad is reported to the caller.
enum class TRead { Missing, Read, Bad };

// Value is written only when the result is Read.
TRead ReadDword(HKEY Key, const char* Name, DWORD& Value) {
  // Size goes in as the room in Data and comes back as the size of the stored value, which is why
  // it is checked afterwards.
  DWORD Type = 0, Size = sizeof(Value);
  DWORD Data = 0;
  const LONG R = RegQueryValueEx(Key, Name, nullptr, &Type, reinterpret_cast<BYTE*>(&Data), &Size);
  if (R == ERROR_FILE_NOT_FOUND) return TRead::Missing;
  // Anything else than a 4-byte number (a text, a longer value) is damage, not a setting.
  if (R != ERROR_SUCCESS || Type != REG_DWORD || Size != sizeof(DWORD)) return TRead::Bad;
  Value = Data;
  return TRead::Read;
}

}  // namespace

bool MarginsLeaveTextArea(const TPageSetupValues& V) {
  // Widened to 64 bits before subtracting, so extreme margins cannot overflow. The defaults leave
  // 210 - 25 - 15 - 0 = 170 mm of width.
  const int64_t Width = int64_t(kSheetWidthMM) - V.Left - V.Right - V.Gutter;
  const int64_t Height = int64_t(kSheetHeightMM) - V.Top - V.Bottom;
  return Width >= kMinTextAreaMM && Height >= kMinTextAreaMM;
}

bool ReadPageSetupValues(TPageSetupValues& Values, std::vector<std::string>* Rejected) {
  HKEY Key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kPageSetupKey, 0, KEY_READ, &Key) != ERROR_SUCCESS) return false;
  auto Reject = [&](const std::string& Name) {
    if (Rejected) Rejected->push_back(Name);
  };
  // Work happens on a copy, so Values still holds the earlier margins if the new ones have to be
  // given up.
  TPageSetupValues Read = Values;
  for (int I = 0; I < 11; ++I) {
    DWORD Value = 0;
    switch (ReadDword(Key, kPageSetupValueNames[I], Value)) {
      case TRead::Missing: continue;
      case TRead::Bad: Reject(kPageSetupValueNames[I]); continue;
      case TRead::Read: break;
    }
    if (I < 5) {
      // Compared while still unsigned: a stored 0xFFFFFFFF is refused here instead of turning into
      // -1.
      if (Value > DWORD(kMaxMarginMM))
        Reject(kPageSetupValueNames[I]);
      else
        Read.*kMargins[I] = int32_t(Value);
    } else {
      Read.*kFlags[I - 5] = Value != 0;
    }
  }
  RegCloseKey(Key);
  // Checked once all are read, since margins can each be within range and still not fit together:
  // Left 150 and Right 100 exceed the 210 mm sheet. All five go back together, while the flags
  // just read are kept.
  if (!MarginsLeaveTextArea(Read)) {
    for (int32_t TPageSetupValues::*M : kMargins) Read.*M = Values.*M;
    Reject("margins");
  }
  Values = Read;
  return true;
}

bool WritePageSetupValues(const TPageSetupValues& Values) {
  HKEY Key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kPageSetupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool Ok = true;
  for (int I = 0; I < 11; ++I) {
    const DWORD Value = I < 5 ? DWORD(Values.*kMargins[I]) : DWORD(Values.*kFlags[I - 5] ? 1 : 0);
    // The call stands before "&& Ok", so a failed write does not stop the later ones; on false
    // some values may already be stored.
    Ok = RegSetValueEx(Key, kPageSetupValueNames[I], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value),
                       sizeof(Value)) == ERROR_SUCCESS &&
         Ok;
  }
  RegCloseKey(Key);
  return Ok;
}
