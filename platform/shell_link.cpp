// Shortcuts over symbolic links (the shell link object), and CoCreateInstance of it.
#include "platform/shell_internal.h"

HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* Obj) {
  if (Obj) *Obj = nullptr;
  return REGDB_E_CLASSNOTREG;
}
