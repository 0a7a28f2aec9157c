// Registry content loaded as the dock layout of a form with a dock site and the seven
// panels of the main window. A load either fails and leaves the tree as it was, or
// succeeds; either way the tree keeps its invariants, and after a successful load a save
// followed by a load gives the same tree again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include "classlib/Forms.h"
#include "docking/DockTreeCheck.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "fuzz/registry_fuzz.h"
#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"

namespace {

const char* const kLayout = "Software\\Varmund\\KLV\\Layout";
const char* const kAgain = "Software\\Varmund\\KLV\\LayoutAgain";

struct TWorld {
  TForm* Form = nullptr;
  TkdDockSite* Site = nullptr;
  std::vector<TkdDockPanel*> Panels;
  // A stored name that no panel has makes a new panel; each input starts from the seven.
  void DropExtraPanels() {
    std::vector<TkdDockPanel*> Extra;
    for (int32_t I = 0; I < Form->GetComponentCount(); ++I)
      if (auto* P = dynamic_cast<TkdDockPanel*>(Form->GetComponent(I)))
        if (std::find(Panels.begin(), Panels.end(), P) == Panels.end()) Extra.push_back(P);
    for (TkdDockPanel* P : Extra) TObject::Free(P);
    kdDockingController()->FreeQueued();
  }
  TWorld() {
    // Every input writes the registry file (with fsync): memory-backed where there is one.
    static std::string Dir = [] {
      std::string Template =
          access("/dev/shm", W_OK) == 0 ? "/dev/shm/klv-fuzz-dock-XXXXXX" : "/tmp/klv-fuzz-dock-XXXXXX";
      const char* D = mkdtemp(Template.data());
      return std::string(D ? D : "/tmp");
    }();
    klv::platform::RegistrySetDirectory(Dir);
    Form = new TForm(nullptr);
    Form->SetName("fmKLVMain");
    Form->SetBounds(0, 0, 1000, 700);
    Site = new TkdDockSite(Form);
    Site->SetName("DockSite");
    Site->SetParent(Form);
    Site->SetAlign(alClient);
    for (const char* Name : {"dpCodeExplorer", "dpFilesManager", "dpManuals", "dpFilesList", "dpFindInFiles",
                             "dpClipboards", "dpDescriptionHint"}) {
      auto* P = new TkdDockPanel(Form);
      P->SetName(Name);
      P->SetCaption(Name + 2);
      Panels.push_back(P);
    }
  }
};

TWorld& World() {
  static TWorld W;
  return W;
}

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

// The form, the panels and what their first use sets up (fonts, the registry) are made
// before the first input, so that a one-time allocation is not taken for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TWorld& W = World();
  kdDockingController()->SaveLayoutToRegistry(std::string("\\") + kAgain, W.Form);
  kdDockingController()->LoadLayoutFromRegistry(std::string("\\") + kAgain, W.Form);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::platform::registry;
  using klv::docking::testutil::TreeProblem;
  using klv::docking::testutil::TreeText;
  TWorld& World = ::World();
  // The input is a registry file; its root key's sub-keys are the layout's sections.
  RegKey Tree;
  std::string Error;
  if (!ParseRegistryText(std::string_view(reinterpret_cast<const char*>(Data), Size), "HKEY_CURRENT_USER", Tree, Error))
    return 0;
  RegDeleteTree(HKEY_CURRENT_USER, kLayout);
  klv::fuzz::WriteRegistryKey(Tree, kLayout);
  TkdDockingController* C = kdDockingController();
  const std::string Before = TreeText(World.Site);
  bool Loaded = true;
  try {
    C->LoadLayoutFromRegistry(std::string("\\") + kLayout, World.Form);
  } catch (const Exception& E) {
    Loaded = false;
    if (std::getenv("KLV_FUZZ_VERBOSE")) std::fprintf(stderr, "refused: %s\n", E.what());
  }
  C->FreeQueued();
  Check(TreeProblem().empty());
  if (!Loaded) {
    Check(TreeText(World.Site) == Before);
    World.DropExtraPanels();
    return 0;
  }
  const std::string After = TreeText(World.Site);
  if (std::getenv("KLV_FUZZ_VERBOSE")) std::fprintf(stderr, "loaded: %s\n", After.c_str());
  C->SaveLayoutToRegistry(std::string("\\") + kAgain, World.Form);
  C->LoadLayoutFromRegistry(std::string("\\") + kAgain, World.Form);
  C->FreeQueued();
  Check(TreeProblem().empty());
  Check(TreeText(World.Site) == After);
  World.DropExtraPanels();
  Check(TreeProblem().empty());
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
