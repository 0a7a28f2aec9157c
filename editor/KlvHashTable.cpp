#include "editor/KlvHashTable.h"

#include "classlib/Exceptions.h"

TKlvHashEntry::TKlvHashEntry(const std::string& AKeyword, int32_t AKind)
    : FKeywordLen(static_cast<int32_t>(AKeyword.size())), FKeyword(AKeyword), FKind(AKind) {}

TKlvHashEntry::~TKlvHashEntry() {
  // Free the rest of the chain iteratively: a long chain must not nest destructors.
  TKlvHashEntry* P = FNext;
  FNext = nullptr;
  while (P != nullptr) {
    TKlvHashEntry* Next = P->FNext;
    P->FNext = nullptr;
    delete P;
    P = Next;
  }
}

TKlvHashEntry* TKlvHashEntry::AddEntry(TKlvHashEntry* NewEntry) {
  if (NewEntry == nullptr) return this;
  TKlvHashEntry* Prev = nullptr;
  TKlvHashEntry* Cur = this;
  for (;;) {
    if (NewEntry->FKeywordLen == Cur->FKeywordLen &&
        klv::editor::SameTextAnsi(NewEntry->FKeyword, Cur->FKeyword)) {
      const std::string Existing = Cur->FKeyword;
      delete NewEntry;
      throw Exception("Keyword \"" + Existing + "\" already in list");
    }
    if (NewEntry->FKeywordLen < Cur->FKeywordLen) {
      NewEntry->FNext = Cur;
      if (Prev == nullptr) return NewEntry;
      Prev->FNext = NewEntry;
      return this;
    }
    if (Cur->FNext == nullptr) {
      Cur->FNext = NewEntry;
      return this;
    }
    Prev = Cur;
    Cur = Cur->FNext;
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
    delete AEntry;
    throw EListError(SListIndexError, {Index});
  }
  if (Index >= GetCount()) SetCount(Index + 1);
  auto* Head = static_cast<TKlvHashEntry*>(Get(Index));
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
