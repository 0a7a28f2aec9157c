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
    } while (FRegex->ExecNextGlobal());
  }
  return int32_t(FPositions.size());
}

// The found text's own match (its first) is replaced once; a second search inside the
// found text would replace what the expression also finds in there (an empty match at
// its end, for one) and give more than one replacement for one match.
std::string TKlvEditRegexSearch::GetReplacement(const std::string& ASearch, const std::string& AReplace) {
  if (!FRegex->ExecInput(ASearch)) return ASearch;
  const size_t Pos = size_t(FRegex->GetMatchPos(0) - 1), Len = size_t(FRegex->GetMatchLen(0));
  return ASearch.substr(0, Pos) + FRegex->Substitute(AReplace) + ASearch.substr(Pos + Len);
}

// The match is found again where it was found in the line, so its groups, and what
// anchors and word boundaries saw around it, are those of the line. A non-empty match
// is searched for as non-empty: where it followed the match before it, an empty one
// was refused there. Should the line have been searched since, the found text alone
// stands for it.
std::string TKlvEditRegexSearch::GetReplacementAt(int32_t Index, const std::string& AFound,
                                                  const std::string& AReplace) {
  const int32_t Pos = GetMatchPos(Index), Len = GetMatchLength(Index);
  if (!FRegex->ExecFrom(Pos, Len > 0) || FRegex->GetMatchPos(0) != Pos || FRegex->GetMatchLen(0) != Len)
    return GetReplacement(AFound, AReplace);
  return FRegex->Substitute(AReplace);
}
