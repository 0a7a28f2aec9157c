// Keyword table for highlighters that recognise keywords by hashing: buckets indexed
// by a hash value the highlighter computes itself, each bucket a chain of entries
// ordered by keyword length, so that a lookup compares the length first and the text
// only for keywords of the right length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/List.h"
#include "classlib/Object.h"
#include "editor/KlvEditMiscProcs.h"

// One keyword; owns the rest of its chain.
class TKlvHashEntry : public TObject {
 public:
  TKlvHashEntry(const std::string& AKeyword, int32_t AKind);
  ~TKlvHashEntry() override;
  TKlvHashEntry(const TKlvHashEntry&) = delete;
  TKlvHashEntry& operator=(const TKlvHashEntry&) = delete;

  // Inserts NewEntry into the chain headed by this entry and returns the head after
  // insertion (NewEntry when it is shorter than this keyword). The chain takes over
  // NewEntry. A keyword equal to one already in the chain without regard to case
  // raises Exception "Keyword "<kw>" already in list"; NewEntry is then freed and the
  // chain is left as it was.
  virtual TKlvHashEntry* AddEntry(TKlvHashEntry* NewEntry);

  TKlvHashEntry* GetNext() const { return FNext.get(); }
  int32_t GetKeywordLen() const { return FKeywordLen; }
  const std::string& GetKeyword() const { return FKeyword; }
  int32_t GetKind() const { return FKind; }

 private:
  std::unique_ptr<TKlvHashEntry> FNext;
  int32_t FKeywordLen;
  std::string FKeyword;
  int32_t FKind;
};

// The buckets: entry i is the head of the chain for hash value i, or none. Owns every
// entry.
class TKlvHashEntryList : public TList {
  KLV_CLASS(TKlvHashEntryList, TList)
 public:
  TKlvHashEntryList() = default;
  ~TKlvHashEntryList() override;

  // Frees all chains and empties the list.
  void Clear() override;
  // Chain head at Index, nullptr for an empty bucket or an index outside the list.
  TKlvHashEntry* GetEntry(int32_t Index) const;
  // Adds AEntry to bucket Index (growing the list to Index + 1 buckets when needed).
  // The list takes over AEntry, also when the insertion fails. A negative Index
  // raises EListError.
  void PutEntry(int32_t Index, TKlvHashEntry* AEntry);
  // The entry of bucket Index whose keyword equals Token without regard to case
  // (length compared first), or nullptr.
  TKlvHashEntry* Find(int32_t Index, std::string_view Token) const;
};

// Called once per keyword with the keyword and the token kind.
using TKlvKeywordProc = std::function<void(const std::string& AKeyword, int32_t AKind)>;

// Splits AKeywords into maximal runs of characters of AIdentChars and hands each run
// to AKeywordProc with AKind. Nothing happens without a callback.
void EnumerateKeywords(int32_t AKind, std::string_view AKeywords, const TKlvCharSet& AIdentChars,
                       const TKlvKeywordProc& AKeywordProc);
