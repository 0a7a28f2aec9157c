// The key "Application" as the program reads it back, after any program or a damaged file
// left in it values of any name, type and content: colour texts that name nothing, numbers
// as texts, texts as numbers, binary data, bytes above 127, NULs. Reading never fails, and
// what it made of them is stored and read again unchanged.
//
// Input: records of a name byte (below 46 one of the key's values, else a name of its
// own), a type byte (number, text or binary), a length byte and that many data bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "appbase/AppSettings.h"
#include "classlib/Exceptions.h"
#include "classlib/Registry.h"
#include "fuzz/registry_fuzz.h"
#include "platform/win32_registry.h"

namespace {

const char* const kNames[] = {"HideInterval",
                              "ShowInterval",
                              "TabScrollInterval",
                              "HideMovingInterval",
                              "HideMovingSize",
                              "FontName",
                              "FontSize",
                              "Tabs2Spaces",
                              "DisRoll",
                              "bHidden",
                              "CtrlC",
                              "FigureIndent",
                              "LoadLastWG",
                              "SelBG",
                              "SelFG",
                              "CSSbg",
                              "CSSfg",
                              "JSbg",
                              "JSfg",
                              "PHPbg",
                              "PHPfg",
                              "CurRow",
                              "Indent",
                              "ExtraLines",
                              "CodeDelay",
                              "AutoSaveInt",
                              "GutterShow",
                              "GutterNumbers",
                              "HLMarks",
                              "Duplicate",
                              "HLBrackets",
                              "SaveBKP",
                              "HTMLKeys",
                              "InfoAftPaste",
                              "SaveForPreview",
                              "ShowInputParams",
                              "ReplaceAddrs",
                              "CollapseCats",
                              "FailPaths",
                              "LastColor",
                              "SearchTextHistory",
                              "ReplaceTextHistory",
                              "PathPHP",
                              "PathPerl",
                              "ParamsPHP",
                              "ParamsPerl"};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

const char* kFuzzKey = "\\Software\\KelvoraFuzz\\Application";
const char* kCopyKey = "\\Software\\KelvoraFuzz\\Copy";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  klv::fuzz::UsePrivateRegistry("app-settings");
  TRegistry Reg;
  Reg.DeleteKey(kFuzzKey);
  if (!Reg.OpenKey(kFuzzKey, true)) __builtin_trap();
  size_t P = 0;
  while (P + 3 <= Size) {
    const uint8_t NameByte = Data[P], Type = Data[P + 1] % 3, Length = Data[P + 2];
    P += 3;
    const size_t N = std::min<size_t>(Length, Size - P);
    const std::string Bytes(reinterpret_cast<const char*>(Data + P), N);
    P += N;
    const std::string Name = NameByte < kNameCount ? kNames[NameByte] : "Other" + std::to_string(NameByte);
    if (Type == 0) {
      int32_t V = 0;
      std::memcpy(&V, Bytes.data(), std::min<size_t>(N, 4));
      Reg.WriteInteger(Name, V);
    } else if (Type == 1) {
      Reg.WriteString(Name, Bytes);
    } else {
      Reg.WriteBinaryData(Name, Bytes.data(), int32_t(N));
    }
  }

  TAppOptions Options = DefaultAppOptions();
  TAppExtras Extras;
  ReadApplicationValues(Reg, Options, Extras);  // must not throw
  Reg.CloseKey();

  // What was read comes back unchanged through a store and a read.
  Reg.DeleteKey(kCopyKey);
  if (!Reg.OpenKey(kCopyKey, true)) __builtin_trap();
  TAppOptions StoredOptions = Options;
  TAppExtras StoredExtras = Extras;
  WriteApplicationValues(Reg, StoredOptions, StoredExtras);
  TAppOptions Again = DefaultAppOptions();
  TAppExtras AgainExtras;
  Again.FontName = "x";  // every value is in the copy: nothing may stay from before
  ReadApplicationValues(Reg, Again, AgainExtras);
  Reg.CloseKey();
  if (!(Again == Options) || !(AgainExtras == Extras)) __builtin_trap();
  klv::platform::RegistryReset();
  return 0;
}
