// The search engines of the edit control: the abstract engine the search and replace
// driver talks to, and the plain engine (a shift-table search, optionally without
// regard to case and for whole words only).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Set.h"

// The search options of the edit control; the engines read match case and whole word.
enum TKlvSearchOption {
  ssoMatchCase,
  ssoWholeWord,
  ssoBackwards,
  ssoEntireScope,
  ssoSelectedOnly,
  ssoReplace,
  ssoReplaceAll,
  ssoPrompt
};
using TKlvSearchOptions = TSet<TKlvSearchOption>;

// Finds every match in one line and computes replacement texts. Matches are numbered
// from 0 in the order found; positions are 1-based character positions in the line.
class TKlvEditSearchCustom : public TComponent {
  KLV_CLASS(TKlvEditSearchCustom, TComponent)
 public:
  explicit TKlvEditSearchCustom(TComponent* AOwner) : TComponent(AOwner) {}

  virtual std::string GetPattern() const = 0;
  virtual void SetPattern(const std::string& Value) = 0;
  virtual int32_t GetMatchLength(int32_t Index) const = 0;
  virtual int32_t GetMatchPos(int32_t Index) const = 0;
  virtual int32_t GetMatchCount() const = 0;
  virtual void SetOptions(TKlvSearchOptions Value) = 0;
  // Searches the whole line (zero bytes included); returns the number of matches.
  virtual int32_t FindAll(std::string_view NewText) = 0;
  virtual std::string GetReplacement(const std::string& ASearch, const std::string& AReplace) = 0;
  // The text that replaces match Index of the last FindAll (no other line searched
  // since), whose text is AFound. By default GetReplacement of the found text.
  virtual std::string GetReplacementAt(int32_t Index, const std::string& AFound, const std::string& AReplace) {
    return GetReplacement(AFound, AReplace);
  }
};

class TKlvEditSearch : public TKlvEditSearchCustom {
  KLV_CLASS(TKlvEditSearch, TKlvEditSearchCustom)
 public:
  explicit TKlvEditSearch(TComponent* AOwner);

  std::string GetPattern() const override { return FPattern; }
  void SetPattern(const std::string& Value) override;
  // The pattern length, whatever the index.
  int32_t GetMatchLength(int32_t Index) const override { return FPatLen; }
  // The stored position, 0 for an index outside the list.
  int32_t GetMatchPos(int32_t Index) const override;
  int32_t GetMatchCount() const override { return int32_t(FResults.size()); }
  void SetOptions(TKlvSearchOptions Value) override;
  // Raises Exception "Pattern is empty" for an empty pattern.
  int32_t FindAll(std::string_view NewText) override;
  std::string GetReplacement(const std::string& ASearch, const std::string& AReplace) override { return AReplace; }

  bool GetSensitive() const { return FSensitive; }
  void SetSensitive(bool Value);
  bool GetWhole() const { return FWhole; }
  void SetWhole(bool Value) { FWhole = Value; }

 private:
  void MakeCompTable(bool Sensitive);
  void MakeDelimiterTable();
  void InitShiftTable();
  bool TestWholeWord(size_t Start, size_t End) const;

  std::vector<int32_t> FResults;
  uint8_t FCompTable[256];
  bool FDelimTable[256];
  std::string FPattern;
  int32_t FPatLen = 0;
  int32_t FShift[256];
  int32_t FLookAt = 0;
  bool FShiftInitialized = false;
  // The line being searched.
  const uint8_t* FOrigin = nullptr;
  size_t FTextLen = 0;
  bool FSensitive = false;
  bool FWhole = false;
};
