// The handler chains: methods called in turn, a handler that may free the chain, and an
// exception handler that decides whether the walk goes on.
#include "editor/KlvEditMiscClasses.h"

#include <exception>

#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// ---- Handler chains ---------------------------------------------------------------------

KLV_CLASS_IMPL(EKlvMethodChain)
KLV_CLASS_IMPL(TKlvMethodChain)
KLV_CLASS_IMPL(TKlvNotifyEventChain)

void TKlvMethodChain::RaiseNoEvent(const char* Operation) const {
  throw EKlvMethodChain(Format("%s.%s: the parameter `AEvent' must be specified.", {ClassName(), Operation}));
}

void TKlvMethodChain::Fire() {
  // A handler may free the chain (its owner goes away on the event): after each call
  // the walk looks at the watch before touching the chain again.
  const TLifeFlag::TWatch Watch = FLife.Watch();
  ++FFiring;
  TScopeExit Done([&] {
    if (Watch.Alive() && --FFiring == 0) Compact();
  });
  for (size_t i = 0; i < EntryCount(); ++i) {
    if (EntryRemoved(i)) continue;
    try {
      CallEntry(i);
    } catch (const Exception& E) {
      if (!Watch.Alive()) throw;  // no chain left to ask
      if (!DoHandleException(E)) break;
    }
    if (!Watch.Alive()) break;
  }
}

bool TKlvMethodChain::DoHandleException(const Exception& E) {
  if (!FExceptionHandler) {
    if (std::current_exception()) throw;
    throw Exception(E.Message());
  }
  bool DoContinue = true;
  try {
    FExceptionHandler(this, E, DoContinue);
  } catch (...) {
    throw EKlvMethodChain(
        Format("%s.DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler", {ClassName()}));
  }
  return DoContinue;
}
