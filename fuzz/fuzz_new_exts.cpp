// The registry's list of added extensions ("NewExts") read back whatever it holds: values
// of any name and type, blank names, bytes above 127. Reading never fails; every name it
// gives is a value of the key and not blank; an extension added is listed exactly when it
// is not one of the offered ones, and one removed is listed no more.
//
// Input: records of a type byte (text, number or binary), a name length byte, the name, a
// data length byte and the data.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/services/uFilesAssociate.h"
#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "platform/win32_registry.h"

namespace {

const char* kKey = "\\Software\\Varmund\\KLV\\NewExts";

char GFolder[] = "/tmp/klv-fuzz-new-exts-XXXXXX";

void PrivateRegistryOnce() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  if (!mkdtemp(GFolder)) __builtin_trap();
  klv::platform::RegistrySetDirectory(GFolder);
  std::atexit([] {
    klv::platform::RegistryReset();
    std::error_code Ignored;
    std::filesystem::remove_all(GFolder, Ignored);
  });
}

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::app::TFileAssociations;
  PrivateRegistryOnce();
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  Reg.DeleteKey(kKey);
  if (!Reg.OpenKey(kKey, true)) __builtin_trap();
  std::string LastName;
  size_t P = 0;
  auto Take = [&](size_t Want) {
    const size_t N = std::min(Want, Size - P);
    std::string S(reinterpret_cast<const char*>(Data + P), N);
    P += N;
    return S;
  };
  while (P + 2 <= Size) {
    const uint8_t Type = Data[P] % 3, NameLength = Data[P + 1] % 16;
    P += 2;
    std::string Name = Take(NameLength);
    for (char& C : Name)
      if (C == '\0') C = '0';  // a value name ends at a NUL
    const std::string Bytes = P < Size ? Take(Data[P++] % 32) : std::string();
    if (Type == 0)
      Reg.WriteString(Name, Bytes);
    else if (Type == 1)
      Reg.WriteInteger(Name, static_cast<int32_t>(Bytes.size()));
    else
      Reg.WriteBinaryData(Name, Bytes.data(), static_cast<int32_t>(Bytes.size()));
    if (!Trim(Name).empty()) LastName = Name;
  }
  Reg.CloseKey();

  const auto Listed = TFileAssociations::LoadNewExts();
  if (!Reg.OpenKeyReadOnly(kKey)) __builtin_trap();
  for (const std::string& Ext : Listed) Check(!Trim(Ext).empty() && Reg.ValueExists(Ext));
  Reg.CloseKey();
  // Names are compared without regard to case: the first spelling stays.
  if (!LastName.empty())
    Check(std::any_of(Listed.begin(), Listed.end(), [&](const std::string& E) { return AnsiSameText(E, LastName); }));

  // The input's last name added once more, then removed.
  const std::string Ext = LastName.empty() ? "asp" : LastName;
  TFileAssociations::RemoveNewExt(Ext);
  TFileAssociations::AddNewExt(Ext);
  auto Has = [&] {
    const auto Now = TFileAssociations::LoadNewExts();
    return std::find(Now.begin(), Now.end(), Ext) != Now.end();
  };
  Check(Has() == TFileAssociations::IsCustomExt(Ext));
  TFileAssociations::RemoveNewExt(Ext);
  Check(!Has());
  klv::platform::RegistryReset();
  return 0;
}
