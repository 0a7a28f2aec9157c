// Feeds arbitrary values to the reader of the "Application" settings: any of its value
// names (or another name) with any registry type and any data. Nothing may crash; a value
// of a type its setting does not take changes nothing (the same as when it is missing);
// and what was read, written back and read again is the same settings, colour texts
// included.
//
// Input: a run of records [name byte][type byte][length byte][data], read as far as it
// goes. The name byte picks one of the names the writer writes (or, past them, a name of
// its own); the type byte one of eight registry types.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appbase/AppSettings.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "platform/TestSupport.h"
#include "platform/win32_registry.h"

namespace {

const char* const kKey = "\\Software\\Varmund\\KLV\\Application";
const char* const kCopy = "\\Software\\Varmund\\KLV\\ApplicationCopy";

struct TName {
  std::string Name;
  TRegDataType Written;  // the type the writer gives it
};

// The names and types the writer uses, learnt from the writer itself.
const std::vector<TName>& Names() {
  static const std::vector<TName> List = [] {
    std::vector<TName> L;
    TRegistry Reg;
    Reg.OpenKey("\\Software\\Varmund\\KLV\\Learn", true);
    TAppOptions O = DefaultAppOptions();
    TAppExtras X;
    WriteApplicationValues(Reg, O, X);
    TStringList Values;
    Reg.GetValueNames(&Values);
    for (int32_t I = 0; I < Values.GetCount(); ++I) L.push_back({Values.Get(I), Reg.GetDataType(Values.Get(I))});
    Reg.CloseKey();
    Reg.DeleteKey("\\Software\\Varmund\\KLV\\Learn");
    return L;
  }();
  return List;
}

bool Takes(TRegDataType Written, DWORD Type) {
  if (Written == rdInteger) return Type == REG_DWORD;
  return Type == REG_SZ || Type == REG_EXPAND_SZ;
}

struct TRead {
  TAppOptions Options;
  TAppExtras Extras;
  bool operator==(const TRead&) const = default;
};

TRead ReadKey(const char* Key) {
  TRead R{DefaultAppOptions(), TAppExtras{}};
  TRegistry Reg(KEY_READ);
  if (Reg.OpenKeyReadOnly(Key)) ReadApplicationValues(Reg, R.Options, R.Extras);
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static klv::testing::PrivateRegistry Registry("fuzz-application-values");
  static const DWORD kTypes[] = {REG_SZ,       REG_EXPAND_SZ, REG_DWORD, REG_BINARY,
                                 REG_MULTI_SZ, REG_QWORD,     REG_NONE,  REG_DWORD_BIG_ENDIAN};
  const auto& Known = Names();
  HKEY Full = nullptr, Filtered = nullptr;
  RegDeleteTree(HKEY_CURRENT_USER, kKey + 1);
  RegDeleteTree(HKEY_CURRENT_USER, kCopy + 1);
  RegCreateKeyEx(HKEY_CURRENT_USER, kKey + 1, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Full, nullptr);
  RegCreateKeyEx(HKEY_CURRENT_USER, kCopy + 1, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Filtered, nullptr);
  if (!Full || !Filtered) __builtin_trap();
  for (size_t Pos = 0; Pos + 3 <= Size;) {
    const uint8_t Pick = Data[Pos], TypeByte = Data[Pos + 1];
    size_t Length = Data[Pos + 2];
    Pos += 3;
    if (Length > Size - Pos) Length = Size - Pos;
    const std::string Name = Pick < Known.size() ? Known[Pick].Name : "Other" + std::to_string(Pick);
    const DWORD Type = kTypes[TypeByte % 8];
    // A value the registry refuses (a QWORD of the wrong size ...) changes neither key.
    if (RegSetValueEx(Full, Name.c_str(), 0, Type, Data + Pos, static_cast<DWORD>(Length)) != ERROR_SUCCESS) {
      Pos += Length;
      continue;
    }
    // The same key without the values of a type their setting does not take.
    if (Pick < Known.size() && Takes(Known[Pick].Written, Type))
      RegSetValueEx(Filtered, Name.c_str(), 0, Type, Data + Pos, static_cast<DWORD>(Length));
    else
      RegDeleteValue(Filtered, Name.c_str());
    Pos += Length;
  }
  RegCloseKey(Full);
  RegCloseKey(Filtered);

  const TRead First = ReadKey(kKey);
  if (!(ReadKey(kCopy) == First)) __builtin_trap();  // a value of the wrong type changed something

  // Written back and read again: the same settings.
  {
    TRegistry Reg;
    if (!Reg.OpenKey(kCopy, true)) __builtin_trap();
    TRead Copy = First;
    WriteApplicationValues(Reg, Copy.Options, Copy.Extras);
  }
  if (!(ReadKey(kCopy) == First)) __builtin_trap();
  return 0;
}
