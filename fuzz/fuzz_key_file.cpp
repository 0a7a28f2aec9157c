// mimeapps.list and desktop entries as the associations read and change them, whatever the
// files hold: any text is written back byte for byte when nothing is changed; a value set
// reads back, leaves the other keys as they were and keeps a clean file clean; a value
// removed is gone; lists and escapes read back what was written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/MimeAppsList.h"

using klv::app::TKeyFile;

namespace {

struct TProbe {
  const char* Group;
  const char* Key;
};
const TProbe kProbes[] = {{"Default Applications", "text/html"},
                          {"Added Associations", "application/octet-stream"},
                          {"Desktop Entry", "Exec"},
                          {"Desktop Entry", "Name"}};
constexpr size_t kProbeCount = sizeof(kProbes) / sizeof(kProbes[0]);

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TKeyFile File(Text);
  Check(File.Text() == Text);
  Check(TKeyFile(File.Text()).DamagedLine() == File.DamagedLine());

  std::string Before[kProbeCount];
  bool Had[kProbeCount];
  for (size_t I = 0; I < kProbeCount; ++I) Had[I] = File.Get(kProbes[I].Group, kProbes[I].Key, Before[I]);

  // Change one probe (chosen by the input) the way the associations do.
  const size_t Which = Size ? Data[0] % kProbeCount : 0;
  std::string Old;
  File.Get(kProbes[Which].Group, kProbes[Which].Key, Old);
  const std::vector<std::string> Items = klv::app::SplitListValue(Old);
  Check(klv::app::SplitListValue(klv::app::JoinListValue(Items)) == Items);
  std::vector<std::string> NewItems = Items;
  NewItems.insert(NewItems.begin(), "kelvora.desktop");
  std::string Path = Text.substr(0, 40);  // a program path of printable characters
  for (char& C : Path) C = static_cast<char>(0x20 + static_cast<uint8_t>(C) % 95);
  const std::string Value =
      Which == 2 ? klv::app::EscapeValue(klv::app::QuoteExecArgument(Path)) + " %F" : klv::app::JoinListValue(NewItems);
  File.Set(kProbes[Which].Group, kProbes[Which].Key, Value);
  const TKeyFile Changed(File.Text());
  if (Text.find('\0') == std::string::npos && Changed.DamagedLine() == 0) {
    std::string Read;
    Check(Changed.Get(kProbes[Which].Group, kProbes[Which].Key, Read) && Read == Value);
  }
  if (File.DamagedLine() == 0) Check(Changed.DamagedLine() == 0);
  for (size_t I = 0; I < kProbeCount; ++I) {
    if (I == Which ||
        (kProbes[I].Group == std::string(kProbes[Which].Group) && kProbes[I].Key == std::string(kProbes[Which].Key)))
      continue;
    std::string Now;
    const bool Has = File.Get(kProbes[I].Group, kProbes[I].Key, Now);
    Check(Has == Had[I] && (!Has || Now == Before[I]));
    if (File.DamagedLine() == 0) {
      const bool StillHas = Changed.Get(kProbes[I].Group, kProbes[I].Key, Now);
      Check(StillHas == Had[I] && (!StillHas || Now == Before[I]));
    }
  }

  File.Remove(kProbes[Which].Group, kProbes[Which].Key);
  std::string Gone;
  Check(!File.Get(kProbes[Which].Group, kProbes[Which].Key, Gone));

  // A string value's escapes read back the text.
  Check(klv::app::UnescapeValue(klv::app::EscapeValue(Text)) == Text);
  return 0;
}
