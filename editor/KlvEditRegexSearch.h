// The regular-expression search engine: finds matches with TRegExpr and builds
// replacements from a substitution template ($1, ${12}, $&).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/KlvEditSearch.h"
#include "editor/KlvRegExpr.h"

class TKlvEditRegexSearch : public TKlvEditSearchCustom {
  KLV_CLASS(TKlvEditRegexSearch, TKlvEditSearchCustom)
 public:
  explicit TKlvEditRegexSearch(TComponent* AOwner);
  ~TKlvEditRegexSearch() override;

  std::string GetPattern() const override { return FRegex->GetExpression(); }
  void SetPattern(const std::string& Value) override { FRegex->SetExpressionText(Value); }
  // Both raise EListError "List index out of bounds (%d)" for an index outside the list.
  int32_t GetMatchLength(int32_t Index) const override;
  int32_t GetMatchPos(int32_t Index) const override;
  int32_t GetMatchCount() const override { return int32_t(FPositions.size()); }
  // Case-insensitive unless match case is set; whole word does not apply.
  void SetOptions(TKlvSearchOptions Value) override;
  // Expression errors (and a search too complex for the line) raise ERegExpr.
  int32_t FindAll(std::string_view NewText) override;
  // The found text with its first match replaced once by the template.
  std::string GetReplacement(const std::string& ASearch, const std::string& AReplace) override;
  // The template filled from match Index of the last FindAll, in the context of its line.
  std::string GetReplacementAt(int32_t Index, const std::string& AFound, const std::string& AReplace) override;

  TRegExpr& RegExpr() { return *FRegex; }

 private:
  std::unique_ptr<TRegExpr> FRegex;
  std::vector<int32_t> FPositions;
  std::vector<int32_t> FLengths;
};
