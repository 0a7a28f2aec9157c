/*
 * Files keywords under hash values supplied by the caller and finds them again. PutEntry passes a
 * new entry to the head of its bucket's chain; AddEntry picks the place and returns the head,
 * which PutEntry must store back. Find relies on the order AddEntry keeps. The list holds raw head
 * pointers and each entry owns its successor, so deleting a head frees its chain.
 * EnumerateKeywords works apart from the table, splitting keyword text for a callback.
 */
#include "editor/KlvHashTable.h"

#include "classlib/Exceptions.h"

TKlvHashEntry::TKlvHashEntry(const std::string& AKeyword, int32_t AKind)
    : FKeywordLen(static_cast<int32_t>(AKeyword.size())), FKeyword(AKeyword), FKind(AKind) {}

TKlvHashEntry::~TKlvHashEntry() {
  // Free the rest of the chain iteratively: a long chain must not nest destructors.
  // Each step takes the next entry out before the current one goes.
  std::unique_ptr<TKlvHashEntry> P = std::move(FNext);
  while (P) P = std::move(P->FNext);
}

TKlvHashEntry* TKlvHashEntry::AddEntry(TKlvHashEntry* NewEntry) {
  if (NewEntry == nullptr) return this;
  std::unique_ptr<TKlvHashEntry> Owned(NewEntry);  // freed when it cannot be added
  TKlvHashEntry* Prev = nullptr;
  TKlvHashEntry* Cur = this;
  for (;;) {
    // Lengths never decrease along the chain, so an equal keyword is met before any longer entry
    // and a duplicate is found before anything is linked.
    if (NewEntry->FKeywordLen == Cur->FKeywordLen && klv::editor::SameTextAnsi(NewEntry->FKeyword, Cur->FKeyword))
      throw Exception("Keyword \"" + Cur->FKeyword + "\" already in list");
    if (NewEntry->FKeywordLen < Cur->FKeywordLen) {
      if (Prev == nullptr) {  // the new head owns the old one
        NewEntry->FNext.reset(Cur);
        return Owned.release();
      }
      // The tail moves out first; overwriting Prev->FNext while it still held the tail would free
      // Cur and everything behind it.
      NewEntry->FNext = std::move(Prev->FNext);
      Prev->FNext = std::move(Owned);
      return this;
    }
    if (!Cur->FNext) {
      Cur->FNext = std::move(Owned);
      return this;
    }
    Prev = Cur;
    Cur = Cur->FNext.get();
  }
}

KLV_CLASS_IMPL(TKlvHashEntryList)

TKlvHashEntryList::~TKlvHashEntryList() { TKlvHashEntryList::Clear(); }

void TKlvHashEntryList::Clear() {
  for (int32_t I = 0; I < GetCount(); ++I) {
    delete static_cast<TKlvHashEntry*>(Get(I));
    Put(I, nullptr);
  }
  TList::Clear();
}

TKlvHashEntry* TKlvHashEntryList::GetEntry(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return static_cast<TKlvHashEntry*>(Get(Index));
}

void TKlvHashEntryList::PutEntry(int32_t Index, TKlvHashEntry* AEntry) {
  if (Index < 0) {
    std::unique_ptr<TKlvHashEntry> Refused(AEntry);
    throw EListError(SListIndexError, {Index});
  }
  if (Index >= GetCount()) SetCount(Index + 1);
  auto* Head = static_cast<TKlvHashEntry*>(Get(Index));
  // When AddEntry throws, Put is not reached and the bucket keeps its head.
  Put(Index, Head != nullptr ? Head->AddEntry(AEntry) : AEntry);
}

TKlvHashEntry* TKlvHashEntryList::Find(int32_t Index, std::string_view Token) const {
  const auto Len = static_cast<int64_t>(Token.size());
  for (TKlvHashEntry* E = GetEntry(Index); E != nullptr; E = E->GetNext()) {
    if (E->GetKeywordLen() > Len) break;  // chains are ordered by length
    if (E->GetKeywordLen() == Len && klv::editor::SameTextAnsi(E->GetKeyword(), Token)) return E;
  }
  return nullptr;
}

void EnumerateKeywords(int32_t AKind, std::string_view AKeywords, const TKlvCharSet& AIdentChars,
                       const TKlvKeywordProc& AKeywordProc) {
  if (!AKeywordProc) return;
  size_t I = 0;
  const size_t N = AKeywords.size();
  while (I < N) {
    while (I < N && !AIdentChars.Contains(AKeywords[I])) ++I;
    const size_t Start = I;
    while (I < N && AIdentChars.Contains(AKeywords[I])) ++I;
    if (I > Start) AKeywordProc(std::string(AKeywords.substr(Start, I - Start)), AKind);
  }
}
