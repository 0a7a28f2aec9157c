/*
 * Packs a key code and its modifiers into one 16-bit value and converts that value to text and
 * back. Both text directions go through KeyCodeName, so a key without a name there can be neither
 * shown nor parsed. The functions keep no state between calls.
 */
#include "classlib/ShortCuts.h"

#include <string_view>

#include "classlib/SysUtils.h"

namespace {

struct TKeyName {
  uint16_t Key;
  const char* Name;
};

// Keys with a fixed name; letters, digits and function keys are computed.
constexpr TKeyName KeyNames[] = {
    {0x08, "BkSp"},  {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},     {0x20, "Space"},
    {0x21, "PgUp"},  {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},    {0x25, "Left"},
    {0x26, "Up"},    {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},     {0x2E, "Del"},
    {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num Del"}, {0x6F, "Num /"},
};

bool StartsWithText(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  return SameText(std::string(S.substr(0, Prefix.size())), std::string(Prefix));
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // A larger code would run into the modifier bits: 0x2041 would read as Shift+A.
  if (Key > 0xFF) return 0;
  TShortCut Result = Key;
  if (Shift.Contains(ssShift)) Result |= scShift;
  if (Shift.Contains(ssCtrl)) Result |= scCtrl;
  if (Shift.Contains(ssAlt)) Result |= scAlt;
  return Result;
}

void ShortCutToKey(TShortCut AShortCut, uint16_t& Key, TShiftState& Shift) {
  Key = AShortCut & 0xFF;
  Shift.Clear();
  if (AShortCut & scShift) Shift.Include(ssShift);
  if (AShortCut & scCtrl) Shift.Include(ssCtrl);
  if (AShortCut & scAlt) Shift.Include(ssAlt);
}

std::string KeyCodeName(uint16_t Key) {
  for (const TKeyName& K : KeyNames)
    if (K.Key == Key) return K.Name;
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, static_cast<char>(Key));
  // 0x60 to 0x69 become "Num 0" to "Num 9".
  if (Key >= 0x60 && Key <= 0x69) return "Num " + std::string(1, static_cast<char>('0' + Key - 0x60));
  // 0x70 - 0x6F is 1, so the range runs from F1 to F24 (0x87).
  if (Key >= 0x70 && Key <= 0x87) return "F" + IntToStr(static_cast<int32_t>(Key - 0x6F));
  return "";
}

std::string ShortCutToText(TShortCut AShortCut) {
  const std::string Name = KeyCodeName(AShortCut & 0xFF);
  if (Name.empty()) return "";
  std::string Result;
  if (AShortCut & scShift) Result += "Shift+";
  if (AShortCut & scCtrl) Result += "Ctrl+";
  if (AShortCut & scAlt) Result += "Alt+";
  return Result + Name;
}

TShortCut TextToShortCut(const std::string& Text) {
  std::string_view S = Text;
  TShortCut Shift = 0;
  // Each pass strips one modifier, so order does not matter and a repeated one changes nothing:
  // "ctrl+shift+F1" ends as 0x6000 with "F1" left, giving 0x6070.
  for (;;) {
    if (StartsWithText(S, "Shift+")) {
      Shift |= scShift;
      S.remove_prefix(6);
    } else if (StartsWithText(S, "Ctrl+")) {
      Shift |= scCtrl;
      S.remove_prefix(5);
    } else if (StartsWithText(S, "Alt+")) {
      Shift |= scAlt;
      S.remove_prefix(4);
    } else {
      break;
    }
  }
  if (S.empty()) return 0;
  const std::string Name(S);
  // The scan starts at the lowest code that has a name. The counter is wider than a byte so that
  // it can pass 0xFF and end the loop.
  for (uint16_t Key = 0x08; Key <= 0xFF; ++Key) {
    const std::string KeyName = KeyCodeName(Key);
    if (!KeyName.empty() && SameText(KeyName, Name)) return static_cast<TShortCut>(Key | Shift);
  }
  return 0;
}
