// Class registry, width solver and resource texts.
#include "lookandfeel/kcClasses.h"

#include <algorithm>

#include "classlib/Resources.h"
#include "platform/InterfaceTexts.h"
#include "platform/win32_kernel.h"

// Keeps an ordered class list, shares out widths and looks up resource texts. The registry
// searches its list by pointer or by exact name. The width solver is filled through NewItem, given
// SpaceAvailable and run by Calculate, which leaves its answer in each item's ResultWidth. The
// text lookup asks a static replacement table, shared by the whole program, before its other
// sources.
KLV_CLASS_IMPL(TkcInterfacedPersistent)
KLV_CLASS_IMPL(TkcComponent)
KLV_CLASS_IMPL(TkcRegisteredClasses)
KLV_CLASS_IMPL(TkcAutoWidthItem)
KLV_CLASS_IMPL(TkcAutoWidthObject)

void TkcComponent::BeforeDestruction() {
  // Destroying is started here only if it has not begun yet, so a component already being taken
  // down does not go through it twice.
  if (!GetComponentState().Contains(csDestroying)) Destroying();
  inherited::BeforeDestruction();
}

void TkcRegisteredClasses::Register(TClass AClass, const std::string& ADescription) {
  // A null class or one already listed is dropped silently, and the first description stays.
  if (!AClass || IndexOfClass(AClass) >= 0) return;
  FItems.emplace_back(ADescription, AClass);
  if (FRegisterClasses) RegisterClass(AClass);
}

void TkcRegisteredClasses::Unregister(TClass AClass) {
  const int32_t I = IndexOfClass(AClass);
  if (I >= 0) FItems.erase(FItems.begin() + I);
}

TClass TkcRegisteredClasses::FindByClassName(const std::string& AClassName) const {
  for (const auto& E : FItems)
    if (E.second->ClassName() == AClassName) return E.second;
  return nullptr;
}

int32_t TkcRegisteredClasses::IndexOfClass(TClass AClass) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].second == AClass) return static_cast<int32_t>(I);
  return -1;
}

TkcAutoWidthItem* TkcAutoWidthObject::NewItem() {
  FItems.push_back(std::make_unique<TkcAutoWidthItem>());
  return FItems.back().get();
}

int32_t TkcAutoWidthObject::TotalDesiredWidth() const {
  int32_t W = 0;
  for (const auto& I : FItems) W += I->DesiredWidth;
  return W;
}

void TkcAutoWidthObject::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

// Fixed items leave the pool first; then passes repeat until one pins nothing, and a last pass
// hands out the shares. For space 100 and desired widths 1, 1, 2 with a minimum of 40 on the
// first, pass one offers 25, 25, 50 and pins the first at 40; the others then share 60 as 20 and
// 40.
void TkcAutoWidthObject::Calculate() {
  int32_t RA = SpaceAvailable, RW = TotalDesiredWidth();
  for (auto& I : FItems) {
    I->ResultWidth = -1;
    if (I->IsFixed) {
      I->ResultWidth = I->DesiredWidth;
      RA -= I->DesiredWidth;
      RW -= I->DesiredWidth;
    }
  }
  bool Final = false;
  for (;;) {
    // All shares of a pass use the totals from its start, because pinning changes RA and RW on the
    // way.
    const int32_t A = RA, W = RW;
    int32_t S = 0;
    bool Pinned = false;
    for (auto& I : FItems) {
      if (I->ResultWidth != -1) continue;
      // With nothing left to share (W = 0) every share is the system's -1 result of a zero
      // divisor minus itself, i.e. 0, so every such item takes its minimum.
      const int32_t Share = MulDiv(S + I->DesiredWidth, A, W) - MulDiv(S, A, W);
      if (Final) {
        I->ResultWidth = Share;
      } else if (I->MinimumWidth >= Share) {
        I->ResultWidth = I->MinimumWidth;
        RA -= I->MinimumWidth;
        RW -= I->DesiredWidth;
        Pinned = true;
      }
      S += I->DesiredWidth;
    }
    if (Final || RW == 0) break;
    if (!Pinned) Final = true;
  }
}

namespace {
bool IsEnglishInterface() { return PRIMARYLANGID(klv::platform::InterfaceLanguage()) == 0x09; }

std::map<int32_t, std::string>& Replacements() {
  static std::map<int32_t, std::string> T;
  return T;
}
}  // namespace

std::string GetResourceText(const TResStringRec& ResString) {
  const auto& T = Replacements();
  if (auto It = T.find(ResString.Identifier); It != T.end()) return It->second;
  // In another interface language than English, the system's table of texts translates
  // the libraries' own.
  std::string Text;
  // An empty translation counts as none, and the search goes on to the string table.
  if (!IsEnglishInterface() && !(Text = klv::platform::InterfaceText(ResString.Identifier)).empty()) return Text;
  if (FindResourceString(ResString.Identifier, Text)) return Text;
  return ResString.DefaultText ? ResString.DefaultText : "";
}

void SetResourceTextReplacements(std::map<int32_t, std::string> Table) { Replacements() = std::move(Table); }
