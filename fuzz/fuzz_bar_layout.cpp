// A toolbar layout read from random stores into a fixed form: the input is a registry
// file's text, optionally followed by a line "[[INI]]" and an INI file's text. The
// registry part's root sub-keys become the layout key, the INI part the layout file; the
// form reads both. Neither may crash it, make it append bars without end, leave a link
// to an item that is not the manager's, or hide the main menu.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/registry_fuzz.h"
#include "bars/BarsLayoutForm.h"
#include "bars/kdBar.h"
#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"

namespace {

const char* const kLayout = "Software\\Kelvora\\Toolbars";

const std::string& Folder() {
  // Every input writes the registry and an INI file: memory-backed where there is one.
  static const std::string Dir = [] {
    std::string Template =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/klv-fuzz-bars-XXXXXX" : "/tmp/klv-fuzz-bars-XXXXXX";
    const char* D = mkdtemp(Template.data());
    return std::string(D ? D : "/tmp");
  }();
  return Dir;
}

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

void CheckForm(const klv::bars::testutil::TLayoutForm& F, int32_t BarsBefore) {
  TkdBars* Bars = F.Manager->Bars();
  Check(Bars->Count() >= BarsBefore && Bars->Count() <= BarsBefore + 1024);
  Check(F.MainMenu->GetVisible());
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBarItemLinks* L = Bars->GetItem(I)->ItemLinks();
    for (int32_t J = 0; J < L->GetCount(); ++J)
      Check(L->GetItem(J)->GetItem() && L->GetItem(J)->GetItem()->GetBarManager() == F.Manager);
    const uint8_t Define = [&] {
      uint8_t Bits = 0;
      for (int32_t J = 0; J < L->GetCount(); ++J)
        for (TkdBarUserDefine D : {udCaption, udGlyph, udPaintStyle, udWidth})
          if (L->GetItem(J)->GetUserDefine().Contains(D)) Bits |= static_cast<uint8_t>(1u << D);
      return Bits;
    }();
    Check((Define & ~0x0F) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  klv::platform::RegistrySetDirectory(Folder());
  // What first use sets up (fonts, the registry) is made before the first input.
  klv::bars::testutil::TLayoutForm F(2, 3);
  F.Manager->WriteLayoutToRegistry(kLayout);
  F.Manager->ReadLayoutFromRegistry(kLayout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const klv::fuzz::TLayoutInput In =
      klv::fuzz::SplitLayoutInput(std::string_view(reinterpret_cast<const char*>(Data), Size));
  std::string Error;
  klv::fuzz::ReplaceRegistryKey(In.Registry, kLayout, Error);
  const std::string_view Ini = In.Ini;
  const std::string IniFile = Folder() + "/layout.ini";
  {
    std::ofstream Out(IniFile, std::ios::binary | std::ios::trunc);
    Out.write(Ini.data(), static_cast<std::streamsize>(Ini.size()));
  }
  klv::bars::testutil::TLayoutForm F(2, 3);
  const int32_t BarsBefore = F.Manager->Bars()->Count();
  try {
    F.Manager->ReadLayoutFromRegistry(kLayout);
    CheckForm(F, BarsBefore);
    F.Manager->ReadLayoutFromIni(IniFile);
    CheckForm(F, BarsBefore);
  } catch (const Exception& E) {
    // Reading never fails on what the store holds.
    if (std::getenv("KLV_FUZZ_VERBOSE")) std::fprintf(stderr, "failed: %s\n", E.what());
    Check(false);
  }
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
