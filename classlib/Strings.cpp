/*
 * Implements a list of byte strings, each with an object pointer, in two layers. The lower layer
 * composes editing, text, delimited, name/value and stream operations from virtual calls such as
 * Get, Insert and Delete, so they run on whatever storage a descendant supplies. TStringList
 * supplies a vector of string and object pairs and brackets its edits with Changing and Changed,
 * which stay silent while the update counter is above zero. Compound edits open an update scope,
 * so listeners hear of one change instead of every step. Once the list is sorted, a binary search
 * picks the place of new lines, which is why Put and Insert refuse to work then.
 */
#include "classlib/Strings.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "classlib/Exceptions.h"
#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TStrings)
KLV_CLASS_IMPL(TStringList)

// ---------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int32_t Index) const { throw EStringListError(SStringListIndexError, {Index}); }

// Reads the object first, because Delete takes it away with the line. Replacing the last line
// works too: in a list of 3, deleting index 2 leaves a count of 2, and inserting at 2 appends.
void TStrings::Put(int32_t Index, const std::string& S) {
  TUpdateScope Update(this);
  TObject* obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}

void TStrings::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

// Saves the first line and its object before overwriting them, since the second half needs them.
// With "a" and "b", the first Put leaves "b", "b" and the saved "a" then goes to Index2.
void TStrings::Exchange(int32_t Index1, int32_t Index2) {
  TUpdateScope Update(this);
  std::string s = Get(Index1);
  TObject* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

std::string TStrings::GetTextStr() const {
  // One pass: Get may build each line afresh, so it is called once per line.
  const int32_t n = GetCount();
  std::string r;
  for (int32_t i = 0; i < n; ++i) {
    r += Get(i);
    r += sLineBreak;
  }
  return r;
}

void TStrings::SetTextStr(const std::string& Value) {
  TUpdateScope Update(this);
  Clear();
  const size_t n = Value.size();
  size_t i = 0;
  while (i < n) {
    size_t start = i;
    while (i < n && Value[i] != '\r' && Value[i] != '\n') ++i;
    Add(Value.substr(start, i - start));
    // CR and LF are skipped by separate tests in this order, so CR LF counts as one break.
    // "a\r\n\nb" gives "a", "" and "b", while LF followed by CR counts as two breaks.
    if (i < n && Value[i] == '\r') ++i;
    if (i < n && Value[i] == '\n') ++i;
  }
}

int32_t TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return AnsiCompareText(S1, S2); }

int32_t TStrings::Add(const std::string& S) {
  int32_t i = GetCount();
  Insert(i, S);
  return i;
}

// Uses the index that Add returns rather than the old count, because an overriding Add may place
// the line elsewhere.
int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  int32_t i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  TUpdateScope Update(this);
  // Counted first, so adding a list to itself doubles it instead of looping.
  const int32_t n = Strings->GetCount();
  for (int32_t i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  TUpdateScope Update(this);
  std::string s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

int32_t TStrings::IndexOf(const std::string& S) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

// Splits at the first separator, so the name in "a=b=c" is "a". A line without a separator never
// matches, even if its whole text equals Name.
int32_t TStrings::IndexOfName(const std::string& Name) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    std::string s = Get(i);
    size_t p = s.find(FNameValueSeparator);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* AObject) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Compares bytes directly instead of through CompareStrings, so letter case counts here even where
// IndexOf ignores it. Objects are not compared.
bool TStrings::Equals(TStrings* Strings) const {
  if (!Strings) return false;
  const int32_t n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (int32_t i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TStrings*>(Source);
  if (!src) {
    // Reached for a null Source as well, since dynamic_cast of null yields null.
    TPersistent::Assign(Source);
    return;
  }
  // Without this, Clear would empty the source before its lines were copied.
  if (src == this) return;
  TUpdateScope Update(this);
  Clear();
  FDelimiter = src->FDelimiter;
  FQuoteChar = src->FQuoteChar;
  FNameValueSeparator = src->FNameValueSeparator;
  FStrictDelimiter = src->FStrictDelimiter;
  // Goes through the virtual AddObject, so a sorted target puts the lines in its own order and
  // applies its own duplicate rule. Whether a list is sorted or case-sensitive is not copied.
  AddStrings(src);
}

void TStrings::BeginUpdate() {
  // Called while the counter is still 0. TStringList reacts with Changing, which fires only at 0,
  // so counting first would silence the opening notification.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;  // unbalanced: nothing to close
  // Lowered before SetUpdateState for the mirrored reason: Changed must see 0 to fire. Nested
  // updates end here without a notification.
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

std::string TStrings::GetDelimitedWith(char Delim, char Quote, bool Strict) const {
  const int32_t n = GetCount();
  std::string r;
  for (int32_t i = 0; i < n; ++i) {
    std::string s = Get(i);
    // An empty line is quoted too: unquoted it would vanish on reading back.
    bool quote = s.empty();
    for (char c : s) {
      // The cast matters where char is signed: letters above 127 would otherwise be negative, pass
      // as control characters and force quotes. With ',' and not strict, the lines "a b" and "c"
      // give "a b" in quotes, then a comma and a bare c.
      if (c == Quote || c == Delim || (!Strict && static_cast<unsigned char>(c) <= ' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) r += Delim;
    r += quote ? AnsiQuotedStr(s, Quote) : s;
  }
  return r;
}

void TStrings::SetDelimitedWith(const std::string& Value, char Delim, char Quote, bool Strict) {
  // The delimiter is left out so that a tab or space can serve as one without being skipped as
  // padding. NUL is left out too and stays part of an item.
  auto blank = [&](char c) { return !Strict && c != Delim && c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  TUpdateScope Update(this);
  Clear();
  std::string_view p(Value);
  while (!p.empty() && blank(p[0])) p.remove_prefix(1);
  while (!p.empty()) {
    std::string s;
    if (p[0] == Quote) {
      // Takes the view itself, so the quoted part is consumed and p continues behind it.
      // Delimiters and blanks inside the quotes therefore do not split.
      s = AnsiExtractQuotedStr(p, Quote);
    } else {
      // May stop at once with i = 0 when p starts with a delimiter, which yields an empty item;
      // the delimiter is removed below, so the loop still advances. Not strict, "a b,,c" gives
      // "a", "b", "" and "c".
      size_t i = 0;
      while (i < p.size() && p[i] != Delim && !blank(p[i])) ++i;
      s.assign(p.data(), i);
      p.remove_prefix(i);
    }
    Add(s);
    while (!p.empty() && blank(p[0])) p.remove_prefix(1);
    if (!p.empty() && p[0] == Delim) {
      p.remove_prefix(1);
      while (!p.empty() && blank(p[0])) p.remove_prefix(1);
      // A delimiter at the very end stands before one more (empty) item.
      if (p.empty()) Add(std::string());
    }
  }
}

std::string TStrings::GetDelimitedText() const { return GetDelimitedWith(FDelimiter, FQuoteChar, FStrictDelimiter); }
void TStrings::SetDelimitedText(const std::string& Value) {
  SetDelimitedWith(Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}
std::string TStrings::GetCommaText() const { return GetDelimitedWith(',', '"', false); }
void TStrings::SetCommaText(const std::string& Value) { SetDelimitedWith(Value, ',', '"', false); }

std::string TStrings::GetNames(int32_t Index) const {
  std::string s = Get(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::GetValues(const std::string& Name) const {
  int32_t i = IndexOfName(Name);
  return i < 0 ? std::string() : GetValueFromIndex(i);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int32_t i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = Name + FNameValueSeparator + Value;
  if (i < 0)
    Add(line);
  else
    ReplaceLine(i, line);
}

// Everything after the first separator is the value, further separators included: "a=b=c" gives
// "b=c".
std::string TStrings::GetValueFromIndex(int32_t Index) const {
  std::string s = Get(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int32_t Index, const std::string& Value) {
  if (Value.empty()) {
    Delete(Index);
    return;
  }
  std::string name = GetNames(Index);
  ReplaceLine(Index, name + FNameValueSeparator + Value);
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Everything is read before the list changes, so a failed read leaves it as it was.
  int64_t size = Stream->GetSize() - Stream->GetPosition();
  std::string s;
  if (size > 0) {
    // ReadBuffer takes a 32-bit count, so a larger remainder is refused before the cast could wrap
    // it. With nothing left to read, the list simply ends up empty.
    if (size > INT32_MAX) throw EReadError(SReadError);
    s.resize(static_cast<size_t>(size));
    Stream->ReadBuffer(s.data(), static_cast<int32_t>(size));
  }
  TUpdateScope Update(this);
  SetTextStr(s);
}

void TStrings::SaveToFile(const std::string& FileName) {
  SafeSaveFile(FileName, [this](TStream& S) { SaveToStream(&S); });
}

void TStrings::SaveToStream(TStream* Stream) {
  std::string s = GetTextStr();
  size_t at = 0;
  while (at < s.size()) {
    // WriteBuffer takes a 32-bit count, so long text goes out in pieces of at most 2^30 bytes,
    // which fit it.
    auto n = static_cast<int32_t>(std::min<size_t>(s.size() - at, 1u << 30));
    Stream->WriteBuffer(s.data() + at, n);
    at += static_cast<size_t>(n);
  }
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // Handlers are dropped before any object is freed, so an object's destructor cannot cause a
  // notification about a list that is being destroyed.
  OnChange.Clear();
  OnChanging.Clear();
  // Frees by line, so an owning list must not hold the same object on two lines.
  if (FOwnsObjects)
    for (auto& it : FList) delete it.FObject;
}

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

void TStringList::Changed() {
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

std::string TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(int32_t Index, const std::string& S) {
  // Refused before Changing, so a failed call sends no notification.
  if (FSorted) throw EStringListError(SSortedListError);
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

// The pointer is overwritten and the object it replaces is not freed, even when the list owns its
// objects.
void TStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FObject = AObject;
  Changed();
}

// Trusts its callers for the index and the sort order. InsertObject checks both beforehand, while
// AddObject and ReplaceLine take the place from Find or, for an unsorted list, the end.
void TStringList::InsertItem(int32_t Index, const std::string& S, TObject* AObject) {
  Changing();
  if (static_cast<size_t>(Index) == FList.size())
    FList.emplace_back(S, AObject);  // built in place: no temporary line to move
  else
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  if (FSorted) throw EStringListError(SSortedListError);
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  // Kept aside so the line is gone before the object is freed. A destructor that looks into the
  // list no longer finds the dying object.
  TObject* obj = FList[static_cast<size_t>(Index)].FObject;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) delete obj;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TStringItem> old;
  // Swapped out first so the list is already empty while the destructors run and when Changed
  // fires. An empty list returned earlier and notifies nobody.
  old.swap(FList);
  if (FOwnsObjects)
    for (auto& it : old) delete it.FObject;
  Changed();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

// A vector's reserve never shrinks, so a value between the count and the present capacity passes
// the check and changes nothing.
void TStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < GetCount()) throw EStringListError(SListCapacityError, {NewCapacity});
  FList.reserve(static_cast<size_t>(NewCapacity));
}

int32_t TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

// An unsorted list appends without looking for duplicates. Otherwise Find sets the index on
// success and on failure, so it is valid for the insert either way. With dupIgnore the existing
// line keeps its object and AObject is not stored.
int32_t TStringList::AddObject(const std::string& S, TObject* AObject) {
  int32_t index;
  if (!FSorted) {
    index = GetCount();
  } else if (Find(S, index)) {
    switch (FDuplicates) {
      case dupIgnore: return index;
      case dupError: throw EStringListError(SDuplicateString);
      case dupAccept: break;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

// Relies on the list being ordered by CompareStrings; on an unsorted list the result means
// nothing. Lines before lo compare below S and lines after hi do not, so lo ends at the insertion
// point: "b" in "a", "c" gives False and 1. With dupAccept, "b" in "a", "b", "b", "c" hits index 1
// first, then narrows left and stays at 1.
bool TStringList::Find(const std::string& S, int32_t& Index) const {
  bool found = false;
  int32_t lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t c = CompareStrings(FList[static_cast<size_t>(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without duplicates any match is the match; with them, keep looking left
        // for the first one.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int32_t i;
  return Find(S, i) ? i : -1;
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FList.size() < 2) return;
  Changing();
  // Order a permutation while the list stands still (Compare reads it by index), then
  // rearrange once.
  std::vector<int32_t> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  // Compare gets positions in the untouched list, so they stay meaningful throughout the sort. For
  // "c", "a", "b" in alphabetical order the permutation becomes 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  // Moving is possible because each index occurs once in the permutation, so no line is read after
  // it was emptied.
  for (int32_t i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList.swap(sorted);
  Changed();
}

void TStringList::Sort() {
  if (FList.size() < 2) return;
  Changing();
  // The same order CustomSort with CompareStrings gives, sorting the items directly.
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& A, const TStringItem& B) {
    return CompareStrings(A.FString, B.FString) < 0;
  });
  Changed();
}

void TStringList::ReplaceLine(int32_t Index, const std::string& S) {
  if (!FSorted) {
    Put(Index, S);
    return;
  }
  CheckIndex(Index);
  // Joins the removal and the insertion into one change, so listeners are not called while the
  // line is missing.
  TUpdateScope Update(this);
  // Taken out and added again, so its object is not freed on the way.
  TObject* obj = FList[static_cast<size_t>(Index)].FObject;
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
  int32_t at;
  // The result is ignored because at is set in both cases. The duplicate rule is not applied, so a
  // changed line stays even if it now equals another. Replacing "a" by "bb" in "a", "b", "c"
  // searches "b", "c" and inserts at 1.
  Find(S, at);
  InsertItem(at, S, obj);
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Ordered before the flag goes up, so Find never meets a list marked sorted that is not.
  // Duplicates already present stay, and switching the flag off keeps the current order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The flag changes the order CompareStrings defines, and the binary search would miss lines if
  // the list kept the old one.
  if (FSorted) Sort();
}
