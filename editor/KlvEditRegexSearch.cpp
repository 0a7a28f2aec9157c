#include "editor/KlvEditRegexSearch.h"

#include "classlib/Exceptions.h"

KLV_CLASS_IMPL(TKlvEditRegexSearch)

TKlvEditRegexSearch::TKlvEditRegexSearch(TComponent* AOwner)
    : TKlvEditSearchCustom(AOwner), FRegex(std::make_unique<TRegExpr>()) {}

TKlvEditRegexSearch::~TKlvEditRegexSearch() = default;

int32_t TKlvEditRegexSearch::GetMatchLength(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FLengths.size())) throw EListError(SListIndexError, {Index});
  return FLengths[size_t(Index)];
}

int32_t TKlvEditRegexSearch::GetMatchPos(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FPositions.size())) throw EListError(SListIndexError, {Index});
  return FPositions[size_t(Index)];
}

void TKlvEditRegexSearch::SetOptions(TKlvSearchOptions Value) {
  FRegex->SetModifierByIndex(1, !Value.Contains(ssoMatchCase));
}

int32_t TKlvEditRegexSearch::FindAll(std::string_view NewText) {
  FPositions.clear();
  FLengths.clear();
  if (FRegex->ExecInput(NewText)) {
    do {
      FPositions.push_back(FRegex->GetMatchPos(0));
      FLengths.push_back(FRegex->GetMatchLen(0));
    } while (FRegex->ExecNext());
  }
  return int32_t(FPositions.size());
}

std::string TKlvEditRegexSearch::GetReplacement(const std::string& ASearch, const std::string& AReplace) {
  return FRegex->Replace(ASearch, AReplace, true);
}
