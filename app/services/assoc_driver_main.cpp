// The associations driven from a command line, for the end-to-end check against the
// desktop's own tools (scripts/e2e-assoc.sh):
//   klv-assoc-driver PROGRAM register EXT...   the extensions associated with PROGRAM
//   klv-assoc-driver PROGRAM unregister EXT...
//   klv-assoc-driver PROGRAM open-in           the command for every file
//   klv-assoc-driver PROGRAM associated EXT    exit 0 when associated, 1 when not
// The desktop's folders come from the environment (XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_DATA_DIRS). An error is printed and ends it with 2.
#include <cstdio>
#include <string>

#include "app/services/uFilesAssociate.h"
#include "classlib/Exceptions.h"
#include "platform/CodePages.h"
#include "platform/win32_registry.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM register|unregister|open-in|associated [EXT...]\n", argv[0]);
    return 2;
  }
  klv::app::TAssocPlaces Places = klv::app::TAssocPlaces::FromEnvironment();
  Places.ProgramPath = argv[1];
  klv::app::TFileAssociations A(Places);
  const std::string Command = argv[2];
  try {
    for (int I = 3; I < argc; ++I) {
      const std::string Ext = klv::platform::Utf8ToCp1251(argv[I]).value_or(argv[I]);
      if (Command == "register")
        A.RegisterExt(Ext);
      else if (Command == "unregister")
        A.UnregisterExt(Ext);
      else if (Command == "associated")
        return A.IsExtAssociated(Ext) ? 0 : 1;
    }
    if (Command == "open-in") A.RegisterOpenInVerb();
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s\n", klv::platform::Cp1251ToUtf8(E.Message()).c_str());
    return 2;
  }
  klv::platform::RegistryFlushAll();
  return 0;
}
