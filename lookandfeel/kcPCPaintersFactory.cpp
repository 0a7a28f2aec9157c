/*
 * Keeps one process-wide list of painter classes and answers lookups by asking the classes
 * themselves. RegisterPainterClass creates the list's owner on demand and UnregisterPainterClass
 * destroys it with the last entry, so a pointer from PaintersFactory must not be kept across an
 * unregistration. Registration order decides the searches: look-and-feel lookups run from the
 * newest entry, style number lookups from the oldest.
 */
#include "lookandfeel/kcPCPaintersFactory.h"

#include <algorithm>
#include <memory>

#include "classlib/Exceptions.h"
#include "lookandfeel/kcClasses.h"

namespace {
std::unique_ptr<TkcPCPaintersFactory>& Registry() {
  // A local static is built on first use, so registrations made by static objects in other source
  // files work whatever the initialization order.
  static std::unique_ptr<TkcPCPaintersFactory> R;
  return R;
}

const TResStringRec SPCNoStyles{52100, "There are no styles registered"};
const TResStringRec SPCPainterClassNil{52101, "PCPainterClass is nil"};

[[noreturn]] void RaiseFactoryError(const char* Operation, const TResStringRec& Text) {
  throw Exception(std::string("TkcPCPaintersFactory.") + Operation + ": " + GetResourceText(Text));
}
}  // namespace

TkcPCPainterClass TkcPCPaintersFactory::GetPainterClassAt(int32_t Index) const {
  if (Index < 0 || Index >= PainterClassCount()) throw EListError("List index out of bounds (%d)", {Index});
  return FClasses[static_cast<size_t>(Index)];
}

TkcPCPainterClass TkcPCPaintersFactory::FindPainterClass(TkcPCStyleID StyleID) const {
  for (TkcPCPainterClass C : FClasses)
    if (C->GetStyleID() == StyleID) return C;
  return nullptr;
}

TkcPCStyleID TkcPCPaintersFactory::GetStyleIDByLookAndFeel(TkcLookAndFeel* ALookAndFeel) const {
  // Going backwards lets a class registered later take precedence over an earlier one that accepts
  // the same look-and-feel.
  for (auto It = FClasses.rbegin(); It != FClasses.rend(); ++It)
    if ((*It)->AcceptsLookAndFeel(ALookAndFeel)) return (*It)->GetStyleID();
  return pcsNone;
}

TkcPCStyleID TkcPCPaintersFactory::GetDefaultStyleID(TkcLookAndFeel* ALookAndFeel) const {
  if (FClasses.empty()) RaiseFactoryError("GetDefaultStyleID", SPCNoStyles);
  for (auto It = FClasses.rbegin(); It != FClasses.rend(); ++It)
    if ((*It)->IsDefaultForLookAndFeel(ALookAndFeel)) return (*It)->GetStyleID();
  // No class claims the look-and-feel, so the oldest registration serves; the emptiness check
  // above makes front() valid.
  return FClasses.front()->GetStyleID();
}

TkcPCCustomPainter* TkcPCPaintersFactory::GetPainterInstance(TkcPCPainterClass AClass,
                                                             TkcCustomTabControl* AControl) const {
  if (!AClass) RaiseFactoryError("GetPainterInstance", SPCPainterClassNil);
  return AClass->Construct(AControl);
}

void RegisterPainterClass(TkcPCPainterClass AClass) {
  if (!AClass) return;
  auto& R = Registry();
  if (!R) R = std::make_unique<TkcPCPaintersFactory>();
  if (std::find(R->FClasses.begin(), R->FClasses.end(), AClass) == R->FClasses.end()) R->FClasses.push_back(AClass);
}

void UnregisterPainterClass(TkcPCPainterClass AClass) {
  auto& R = Registry();
  if (!R) return;
  auto It = std::find(R->FClasses.begin(), R->FClasses.end(), AClass);
  if (It != R->FClasses.end()) R->FClasses.erase(It);
  if (R->FClasses.empty()) R.reset();
}

TkcPCPaintersFactory* PaintersFactory() { return Registry().get(); }
