/*
 * Gives an 8-bit class library its UTF-16 side: a string list, a file stream opened by a wide
 * name, and free routines on zero-terminated buffers, paths and shell strings. Text crosses to and
 * from 8-bit code through AnsiToWide and WideToAnsi, and the second loses what Windows-1251 lacks.
 * In the list, the Add forms end in AddItem, which picks the place, and InsertItem, which grows
 * the capacity and fires the events around the insertion. A sorted list relies on CompareEntries
 * for ordering and searching alike. Loading decodes bytes into one text that SetText cuts into
 * lines; saving joins the lines with GetText and writes them behind a byte order mark.
 */
#include "shell/VxWideStrings.h"

#include <algorithm>
#include <cstring>

#include "classlib/Exceptions.h"
#include "classlib/Format.h"
#include "classlib/Graphics.h"
#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TWideStringList)
KLV_CLASS_IMPL(TWideFileStream)

WideString AnsiToWide(const std::string& S) { return klv::platform::Cp1251ToUtf16(S); }

std::string WideToAnsi(const WideString& S) {
  std::string R;
  R.reserve(S.size());
  for (char16_t C : S) {
    auto One = klv::platform::Utf16ToCp1251(std::u16string_view(&C, 1));
    R += One ? *One : std::string("?");
  }
  return R;
}

// Bytes from Offset to the end of PIDL's first item: an offset text never reads past it.
static size_t ReadLimit(LPCITEMIDLIST PIDL, UINT Offset) {
  uint16_t CB;
  // Copied bytewise, because an item list need not be aligned for a 16-bit read.
  std::memcpy(&CB, PIDL, 2);
  // The leading size counts the whole item, itself included: with CB 20 and Offset 4, 16 bytes
  // remain. An offset at or past the end gives 0 instead of wrapping round as an unsigned
  // difference.
  return Offset < CB ? CB - Offset : 0;
}

// ---------------------------------------------------------------------------------------
// TWideStringList

TWideStringList::~TWideStringList() {
  // Destruction fires nothing.
  OnChange.Clear();
  OnChanging.Clear();
  // Called explicitly because owned objects are freed in Clear, not by the vector's own
  // destruction.
  Clear();
}

// Case is ignored and the order is the user's locale, not the code order. Both texts end at their
// first zero unit here, whatever their size.
int TWideStringList::CompareEntries(const WideString& A, const WideString& B) {
  return lstrcmpiW(A.c_str(), B.c_str());
}

void TWideStringList::Error(const char* Msg, int32_t Value) const { throw EStringListError(Msg, {Value}); }

void TWideStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

// Fires at once; no update counter holds events back, so a bulk operation built on InsertItem
// fires once per entry.
void TWideStringList::Changed() {
  if (OnChange) OnChange(this);
}

void TWideStringList::Changing() {
  if (OnChanging) OnChanging(this);
}

WideString TWideStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FList[Index].FString;
}

TObject* TWideStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

void TWideStringList::Put(int32_t Index, const WideString& S) {
  // Replacing a text in place could break the order that Find's binary search depends on, so a
  // sorted list refuses it before looking at the index.
  if (FSorted) throw EStringListError(SSortedListError);
  CheckIndex(Index);
  Changing();
  FList[Index].FString = S;
  Changed();
}

void TWideStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[Index].FObject = AObject;
  Changed();
}

void TWideStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < GetCount() || NewCapacity > MaxCapacity) Error(SListCapacityError, NewCapacity);
  FCapacity = NewCapacity;
  // FCapacity is the list's own figure and may fall below what the vector holds, as reserve never
  // shrinks. Memory is given back just for capacity 0.
  FList.reserve(static_cast<size_t>(NewCapacity));
  if (NewCapacity == 0) FList.shrink_to_fit();
}

void TWideStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

void TWideStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorting comes before the flag is set: CustomSort returns at once on a list already marked as
  // sorted.
  if (Value) Sort();
  FSorted = Value;
}

int32_t TWideStringList::Add(const WideString& S) { return AddObject(S, nullptr); }

int32_t TWideStringList::Add(WideString&& S) { return AddItem(std::move(S), nullptr); }

int32_t TWideStringList::AddObject(const WideString& S, TObject* AObject) { return AddItem(WideString(S), AObject); }

// An unsorted list appends and never checks duplicates. A sorted one asks Find for the place; on a
// match FDuplicates decides between returning the existing index, raising an error and inserting
// before the first equal entry.
int32_t TWideStringList::AddItem(WideString&& S, TObject* AObject) {
  int32_t Index;
  if (!FSorted) {
    Index = GetCount();
  } else if (Find(S, Index)) {
    if (FDuplicates == wdupIgnore) return Index;
    if (FDuplicates == wdupError) throw EStringListError(SDuplicateString);
  }
  InsertItem(Index, std::move(S), AObject);
  return Index;
}

void TWideStringList::AddStrings(TWideStringList* Strings) {
  for (int32_t I = 0; I < Strings->GetCount(); ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
}

void TWideStringList::AddAnsiStrings(TStrings* Strings) {
  for (int32_t I = 0; I < Strings->GetCount(); ++I) AddObject(AnsiToWide(Strings->Get(I)), Strings->GetObject(I));
}

void TWideStringList::Grow() {
  // From empty the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first, then a
  // quarter, which keeps the number of reallocations low for long lists.
  int32_t Delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  // The sum is formed in 64 bits so that it cannot overflow before it is cut to MaxCapacity.
  SetCapacity(std::min<int64_t>(int64_t(FCapacity) + Delta, MaxCapacity));
}

// Index must already be checked and, in a sorted list, be the place Find gave; neither is verified
// here.
void TWideStringList::InsertItem(int32_t Index, WideString&& S, TObject* AObject) {
  Changing();
  if (GetCount() == FCapacity) Grow();
  // Long lists are filled at their end: no insertion machinery for that.
  if (Index == GetCount())
    FList.push_back(TWideStringItem{std::move(S), AObject});
  else
    FList.insert(FList.begin() + Index, TWideStringItem{std::move(S), AObject});
  Changed();
}

void TWideStringList::Insert(int32_t Index, const WideString& S) {
  if (FSorted) throw EStringListError(SSortedListError);
  // Index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, WideString(S), nullptr);
}

void TWideStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  if (FOwnsObjects && FList[Index].FObject) {
    TObject* Obj = FList[Index].FObject;
    // The entry lets go of the object before it is freed, so code run by the object's destructor
    // does not find a dangling pointer in the list.
    FList[Index].FObject = nullptr;
    TObject::Free(Obj);
  }
  FList.erase(FList.begin() + Index);
  Changed();
}

void TWideStringList::Clear() {
  // An empty list fires no events and keeps its capacity.
  if (GetCount() == 0) return;
  Changing();
  // One pass (deleting from the front one by one was quadratic in the count).
  for (TWideStringItem& I : FList) {
    if (FOwnsObjects && I.FObject) {
      TObject* Obj = I.FObject;
      I.FObject = nullptr;
      TObject::Free(Obj);
    }
  }
  FList.clear();
  // Only possible after the entries are gone, since SetCapacity refuses a value below the count.
  SetCapacity(0);
  Changed();
}

void TWideStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[Index1], FList[Index2]);
  Changed();
}

// Binary search that needs a sorted list. Index is always set: to the matching entry, or to the
// place where S belongs. For "a", "c" and a search for "b" it returns false with Index 1.
bool TWideStringList::Find(const WideString& S, int32_t& Index) const {
  bool Result = false;
  int32_t L = 0, H = GetCount() - 1;
  while (L <= H) {
    int32_t I = L + (H - L) / 2;
    int C = CompareEntries(FList[I].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Result = true;
        if (FDuplicates != wdupAccept) L = I;
      }
    }
  }
  Index = L;
  return Result;
}

int32_t TWideStringList::IndexOf(const WideString& S) const {
  if (FSorted) {
    int32_t Index;
    return Find(S, Index) ? Index : -1;
  }
  // An unsorted list is scanned from the front with the same comparison, so case is ignored here
  // too and the first match wins.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (CompareEntries(FList[I].FString, S) == 0) return I;
  return -1;
}

static int CompareListEntries(TWideStringList* List, int32_t Index1, int32_t Index2) {
  return TWideStringList::CompareEntries(List->Get(Index1), List->Get(Index2));
}

void TWideStringList::Sort() { CustomSort(&CompareListEntries); }

void TWideStringList::CustomSort(TWideStringListSortCompare Compare) {
  // A list marked as sorted is left alone, as another comparison would destroy the order Find
  // needs.
  if (FSorted || GetCount() < 2) return;
  Changing();
  QuickSort(0, GetCount() - 1, Compare);
  Changed();
}

void TWideStringList::QuickSort(int32_t L, int32_t R, TWideStringListSortCompare Compare) {
  // Entries move with std::swap directly: Exchange would fire the events once per move.
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    // The pivot is kept as an index and not as a copy, because Compare takes positions in the
    // list.
    int32_t P = L + (R - L) / 2;
    do {
      while (Compare(this, I, P) < 0) ++I;
      while (Compare(this, J, P) > 0) --J;
      if (I <= J) {
        std::swap(FList[I], FList[J]);
        // When the swap moved the pivot entry itself, P follows it to its new place; otherwise the
        // rest of the pass would compare with a different entry.
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    // The left part is sorted by recursion and the right one by another turn of the loop.
    if (L < J) QuickSort(L, J, Compare);
    L = I;
  } while (I < R);
}

// Accepts a wide or an 8-bit list and copies texts and object pointers; the objects themselves are
// not duplicated. Other sources go to the base class.
void TWideStringList::Assign(TPersistent* Source) {
  if (auto* W = dynamic_cast<TWideStringList*>(Source)) {
    Clear();
    AddStrings(W);
    return;
  }
  if (auto* A = dynamic_cast<TStrings*>(Source)) {
    Clear();
    AddAnsiStrings(A);
    return;
  }
  TPersistent::Assign(Source);
}

void TWideStringList::AssignTo(TPersistent* Dest) {
  if (auto* W = dynamic_cast<TWideStringList*>(Dest)) {
    // Assign handles a wide source itself, so this does not come back to AssignTo.
    W->Assign(this);
    return;
  }
  if (auto* A = dynamic_cast<TStrings*>(Dest)) {
    A->Clear();
    for (int32_t I = 0; I < GetCount(); ++I) A->AddObject(WideToAnsi(FList[I].FString), FList[I].FObject);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Every entry, the last included, ends in CR LF. SetText adds no empty line for a final break, so
// a list of texts free of breaks and zero units comes back with the same entries.
WideString TWideStringList::GetText() const {
  WideString R;
  for (const auto& It : FList) {
    R += It.FString;
    R += u"\r\n";
  }
  return R;
}

// Besides CR and LF these are the vertical tab, the form feed and Unicode's line and paragraph
// separators.
static bool IsLineBreak(char16_t C) {
  return C == 0x0A || C == 0x0B || C == 0x0C || C == 0x0D || C == 0x2028 || C == 0x2029;
}

void TWideStringList::SetText(const WideString& Text) {
  Clear();
  // A zero unit ends the text, as it would in a zero-terminated buffer; what follows it is
  // dropped.
  size_t End = Text.find(u'\0');
  if (End == WideString::npos) End = Text.size();
  size_t P = 0;
  while (P < End) {
    size_t Start = P;
    while (P < End && !IsLineBreak(Text[P])) ++P;
    Add(Text.substr(Start, P - Start));
    if (P < End) {
      // CR LF counts as one break, but two breaks in a row give an empty entry: "a\r\n\r\nb"
      // becomes "a", "", "b".
      if (Text[P] == 0x0D && P + 1 < End && Text[P + 1] == 0x0A) ++P;
      ++P;
    }
  }
}

// Reads from the current position to the end and decides by the first two bytes: FF FE is
// little-endian UTF-16, FE FF big-endian, and anything else is Windows-1251.
void TWideStringList::LoadFromStream(TStream* Stream) {
  int64_t N = Stream->GetSize() - Stream->GetPosition();
  if (N < 0 || N > INT32_MAX) throw EReadError(SReadError);
  // Fewer than two bytes cannot hold a mark, so they are taken as 8-bit text; an empty stream
  // empties the list.
  if (N < 2) {
    std::string Bytes(static_cast<size_t>(N), '\0');
    if (N) Stream->ReadBuffer(Bytes.data(), static_cast<int32_t>(N));
    SetText(AnsiToWide(Bytes));
    return;
  }
  uint8_t Mark[2];
  Stream->ReadBuffer(Mark, 2);
  bool Le = Mark[0] == 0xFF && Mark[1] == 0xFE;
  bool Be = Mark[0] == 0xFE && Mark[1] == 0xFF;
  if (Le || Be) {
    std::string Bytes(static_cast<size_t>(N - 2), '\0');
    if (!Bytes.empty()) Stream->ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // An odd last byte is half a unit and is left out.
    WideString Text(Bytes.size() / 2, u'\0');
    for (size_t I = 0; I < Text.size(); ++I)
      Text[I] = static_cast<char16_t>(uint8_t(Bytes[2 * I]) | (uint8_t(Bytes[2 * I + 1]) << 8));
    // The units were put together as little-endian, so big-endian text has its bytes crossed. The
    // swap stops at the first zero unit, which is also where SetText stops.
    if (Be) WideSwapByteOrder(Text.data());
    SetText(Text);
    return;
  }
  // The two bytes read were text and not a mark, so they are read again with the rest.
  Stream->Seek(-2, soFromCurrent);
  std::string Bytes(static_cast<size_t>(N), '\0');
  Stream->ReadBuffer(Bytes.data(), static_cast<int32_t>(N));
  SetText(AnsiToWide(Bytes));
}

// Writes the mark FF FE and then each unit low byte first, whatever the machine's byte order;
// LoadFromStream recognises this form.
void TWideStringList::SaveToStream(TStream* Stream) {
  WideString Text = GetText();
  std::string Bytes;
  Bytes.reserve(2 + Text.size() * 2);
  Bytes += '\xFF';
  Bytes += '\xFE';
  for (char16_t C : Text) {
    Bytes += static_cast<char>(C & 0xFF);
    Bytes += static_cast<char>(C >> 8);
  }
  Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

void TWideStringList::LoadFromFile(const WideString& FileName) {
  // Read into a scratch list first, so that a failed read leaves this one as it was.
  TWideStringList Loaded;
  try {
    TWideFileStream Stream(FileName, 0x40);
    Loaded.LoadFromStream(&Stream);
  } catch (const Exception&) {
    RaiseLastOSError(GetLastError());
  }
  Changing();
  Clear();
  for (auto& It : Loaded.FList) InsertItem(GetCount(), std::move(It.FString), It.FObject);
  Changed();
}

void TWideStringList::SaveToFile(const WideString& FileName) {
  // SafeSaveFile is given an 8-bit name, so the name goes through UTF-8 to Windows-1251. A name
  // that fails either step raises EFCreateError before any saving starts, instead of being written
  // under a name with "?" in it.
  auto Native = klv::platform::Utf16ToUtf8(FileName);
  if (!Native) throw EFCreateError(SFCreateErrorName, {WideToAnsi(FileName)});
  auto Ansi = klv::platform::Utf8ToCp1251(*Native);
  if (!Ansi) throw EFCreateError(SFCreateErrorName, {WideToAnsi(FileName)});
  SafeSaveFile(*Ansi, [this](TStream& S) { SaveToStream(&S); });
}

// ---------------------------------------------------------------------------------------
// TWideFileStream

HANDLE WideFileCreate(const WideString& FileName) {
  return CreateFileW(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

HANDLE WideFileOpen(const WideString& FileName, uint16_t Mode) {
  static const DWORD Access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  static const DWORD Share[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  // The low two bits choose the access and bits 4 to 7 the sharing: 0x40 gives access 0, read, and
  // sharing 4, others may read and write. Values outside the tables raise ERangeError.
  unsigned A = Mode & 3, S = (Mode >> 4) & 0xF;
  if (A > 2 || S > 4) throw ERangeError("Range check error");
  return CreateFileW(FileName.c_str(), Access[A], Share[S], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static HANDLE OpenWideFile(const WideString& FileName, uint16_t Mode) {
  // fmCreate is compared as a whole value before the mode is split into its bits.
  if (Mode == fmCreate) {
    HANDLE H = WideFileCreate(FileName);
    if (H == INVALID_HANDLE_VALUE) throw EFCreateError(SFCreateErrorName, {WideToAnsi(FileName)});
    return H;
  }
  HANDLE H = WideFileOpen(FileName, Mode);
  if (H == INVALID_HANDLE_VALUE) throw EFOpenError(SFOpenErrorName, {WideToAnsi(FileName)});
  return H;
}

// The file is opened while the base class's argument is evaluated, so a failure raises before a
// stream exists and no destructor runs on a bad handle.
TWideFileStream::TWideFileStream(const WideString& FileName, uint16_t Mode)
    : THandleStream(OpenWideFile(FileName, Mode)) {}

TWideFileStream::~TWideFileStream() {
  if (FWinHandle && FWinHandle != INVALID_HANDLE_VALUE) CloseHandle(FWinHandle);
}

// ---------------------------------------------------------------------------------------
// Routines on buffers

size_t WideStrLength(const char16_t* S) {
  if (!S) return 0;
  size_t N = 0;
  while (S[N]) ++N;
  return N;
}

char16_t* WideStrMove(char16_t* Dest, const char16_t* Source, size_t Count) {
  // memmove allows the two ranges to overlap; Count is in units, not bytes, and no terminator is
  // added.
  if (Count) std::memmove(Dest, Source, Count * sizeof(char16_t));
  return Dest;
}

const char16_t* WideStrScan(const char16_t* S, char16_t C) {
  if (!S) return nullptr;
  for (;; ++S) {
    // Tested before the end check, so a search for the zero unit finds the terminator.
    if (*S == C) return S;
    if (!*S) return nullptr;
  }
}

// Starts on the terminator and walks back to the first unit, which is tested as well before the
// search gives up.
const char16_t* WideStrScanBack(const char16_t* S, char16_t C) {
  if (!S) return nullptr;
  const char16_t* P = S + WideStrLength(S);
  for (;; --P) {
    if (*P == C) return P;
    if (P == S) return nullptr;
  }
}

const char16_t* WideStrFind(const char16_t* S, const char16_t* Sought) {
  if (!S || !Sought || !*Sought) return nullptr;
  std::u16string_view H(S), N(Sought);
  if (N.size() > H.size()) return nullptr;
  size_t P = H.find(N);
  return P == std::u16string_view::npos ? nullptr : S + P;
}

// Gives the zero-based place of the colon, 1 for "C:\x", or -1 when there is none.
int32_t WideFindDriveSeparator(const WideString& S) {
  size_t P = S.find(u":\\");
  return P == WideString::npos ? -1 : static_cast<int32_t>(P);
}

// Surrogates stand below U+E000 to U+FFFF as units but mean characters above U+FFFF. Moving them
// to 0xF800 to 0xFFFF and the others down by 0x800 makes plain comparison follow the code points:
// 0xFF5E becomes 0xF75E, below 0xD83D, which becomes 0xF83D.
static uint16_t CodePointOrder(char16_t C) {
  uint16_t U = C;
  if (U >= 0xD800 && U <= 0xDFFF) return static_cast<uint16_t>(U + 0x2000);
  if (U >= 0xE000) return static_cast<uint16_t>(U - 0x0800);
  return U;
}

// A null text counts as empty. The result's sign gives the order; its size is the distance between
// the first differing units.
int WideStrCompareCodePoint(const char16_t* A, const char16_t* B) {
  static const char16_t Empty[1] = {0};
  if (!A) A = Empty;
  if (!B) B = Empty;
  for (;; ++A, ++B) {
    if (*A != *B) return int(CodePointOrder(*A)) - int(CodePointOrder(*B));
    if (!*A) return 0;
  }
}

int WideStrCompareCodePoint(const WideString& A, const WideString& B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return int(CodePointOrder(A[I])) - int(CodePointOrder(B[I]));
  if (A.size() == B.size()) return 0;
  // The shorter text is compared as if a zero unit followed it: "ab" against "abc" gives -99, the
  // negated code of "c".
  return A.size() < B.size() ? -int(CodePointOrder(B[N])) : int(CodePointOrder(A[N]));
}

int WideStrCompareNoCase(const char16_t* A, const char16_t* B) { return lstrcmpiW(A ? A : u"", B ? B : u""); }

char16_t* WideStrLowerInPlace(char16_t* S) {
  if (S) CharLowerBuffW(S, static_cast<DWORD>(WideStrLength(S)));
  return S;
}

char16_t* WideStrUpperInPlace(char16_t* S) {
  if (S) CharUpperBuffW(S, static_cast<DWORD>(WideStrLength(S)));
  return S;
}

WideString WideLowerCaseCopy(const WideString& S) {
  WideString R = S;
  if (!R.empty()) CharLowerBuffW(R.data(), static_cast<DWORD>(R.size()));
  return R;
}

void WideSwapByteOrder(char16_t* S) {
  if (!S) return;
  // A zero unit is the same in both byte orders, so the terminator is recognised before and after
  // swapping.
  for (; *S; ++S) *S = static_cast<char16_t>((*S >> 8) | (*S << 8));
}

void WideInsertText(const WideString& Text, WideString& S, int32_t Index) {
  if (Index < 0 || static_cast<size_t>(Index) > S.size()) return;
  S.insert(static_cast<size_t>(Index), Text);
}

WideString WideInsertThousandSeparators(const WideString& S) {
  if (S.size() <= 3) return S;
  char16_t Sep = static_cast<char16_t>(static_cast<unsigned char>(FormatSettings().ThousandSeparator));
  WideString R;
  // The first group takes the remainder so that the others are full: "1234567" has 7 units, starts
  // with "1" and goes on with "234" and "567". Each unit counts as a digit, so S should hold
  // nothing else.
  size_t First = S.size() % 3 ? S.size() % 3 : 3;
  R = S.substr(0, First);
  for (size_t P = First; P < S.size(); P += 3) {
    R += Sep;
    R += S.substr(P, 3);
  }
  return R;
}

WideString WideIntToText(int64_t Value) {
  std::string D = std::to_string(Value);
  return WideString(D.begin(), D.end());
}

// ---------------------------------------------------------------------------------------
// Paths ('/' separates; the root "/" is the one drive root)

bool WideIsDriveRoot(const WideString& S) { return S.size() == 1 && S[0] == WidePathDelim; }

// Index counts from 1, so 0 and values past the length answer false.
bool WideIsBackslashAt(const WideString& S, int32_t Index) {
  return Index >= 1 && static_cast<size_t>(Index) <= S.size() && S[Index - 1] == WidePathDelim;
}

WideString WideAddTrailingBackslash(const WideString& S) {
  if (!S.empty() && S.back() == WidePathDelim) return S;
  return S + WidePathDelim;
}

// The root "/" keeps its delimiter unless Force is set, since without it the path would become
// empty.
WideString WideRemoveTrailingBackslash(const WideString& S, bool Force) {
  if (!S.empty() && S.back() == WidePathDelim && (Force || !WideIsDriveRoot(S))) return S.substr(0, S.size() - 1);
  return S;
}

WideString WideExtractDrive(const WideString& Path) {
  // The "drive" of an absolute path is the root; the mount point plays no part in a name.
  return !Path.empty() && Path[0] == WidePathDelim ? WideString(1, WidePathDelim) : WideString();
}

// "/a/b" gives "/a", "/a" gives the root "/", and a name without a delimiter gives an empty text.
WideString WideExtractDirectory(const WideString& Path) {
  size_t P = Path.rfind(WidePathDelim);
  if (P == WideString::npos) return {};
  if (P == 0) return WideString(1, WidePathDelim);
  return Path.substr(0, P);
}

// The dot is part of the result: "a.txt" gives ".txt". Delimiters are not looked at, so Name
// should be a bare file name.
WideString WideExtractExtension(const WideString& Name) {
  size_t P = Name.rfind(u'.');
  return P == WideString::npos ? WideString() : Name.substr(P);
}

// True for folders as well as files, which WideNewFolderName needs, since either one occupies a
// name.
bool WideFileExists(const WideString& Path) {
  if (Path.empty()) return false;
  WIN32_FIND_DATAW Data;
  HANDLE H = FindFirstFileW(Path.c_str(), &Data);
  if (H == INVALID_HANDLE_VALUE) return false;
  FindClose(H);
  return true;
}

bool WideDirectoryExists(const WideString& Path) {
  if (Path.empty()) return false;
  DWORD A = GetFileAttributesW(Path.c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

WideString WideNewFolderName(const WideString& Folder, const WideString& Suggested) {
  WideString F = Folder;
  // One trailing delimiter is taken off before one is added, so "/a" and "/a/" lead to the same
  // names and the root gives "/New Folder".
  if (!F.empty() && F.back() == WidePathDelim) F.pop_back();
  WideString Base = F + WidePathDelim;
  WideString Candidate = Base + (Suggested.empty() ? WideString(u"New Folder") : Suggested);
  if (!WideFileExists(Candidate)) return Candidate;  // a file of that name takes it too
  // The numbered names start from "New Folder" even when another name was suggested. After 19
  // taken ones the result is empty, which the caller has to check.
  for (int N = 1; N <= 19; ++N) {
    Candidate = Base + u"New Folder (" + WideIntToText(N) + u")";
    if (!WideFileExists(Candidate)) return Candidate;
  }
  return {};
}

bool DriveHasMedia(const WideString& Root) {
  if (Root.empty()) return false;
  DWORD Spc, Bps, Free, Total;
  return GetDiskFreeSpaceW(Root.c_str(), &Spc, &Bps, &Free, &Total) != 0;
}

void WideMessageBox(HWND Window, const WideString& Caption, const WideString& Text) {
  // The box takes 8-bit texts, so characters outside Windows-1251 are shown as "?".
  MessageBox(Window, WideToAnsi(Text).c_str(), WideToAnsi(Caption).c_str(), MB_ICONWARNING | MB_OK);
}

SIZE WideTextExtent(const char16_t* S, HDC DC) {
  SIZE Size{0, 0};
  GetTextExtentPoint32W(DC, S ? S : u"", static_cast<int>(WideStrLength(S)), &Size);
  return Size;
}

WideString StrRetToWide(STRRET& Ret, LPCITEMIDLIST PIDL) {
  switch (Ret.uType) {
    case STRRET_WSTR: {
      WideString R = Ret.pOleStr ? WideString(Ret.pOleStr) : WideString();
      // The string was allocated by whoever filled Ret and is owned here, so it is freed once
      // copied. Clearing the pointer keeps a second call on the same Ret from freeing it again.
      if (Ret.pOleStr) CoTaskMemFree(Ret.pOleStr);
      Ret.pOleStr = nullptr;
      return R;
    }
    case STRRET_OFFSET: {
      if (!PIDL) return {};
      const char* P = reinterpret_cast<const char*>(PIDL) + Ret.uOffset;
      size_t Limit = ReadLimit(PIDL, Ret.uOffset);
      // The text inside the item may lack a terminator, so strnlen stops at the item's end.
      return AnsiToWide(std::string(P, strnlen(P, Limit)));
    }
    case STRRET_CSTR: return AnsiToWide(std::string(Ret.cStr, strnlen(Ret.cStr, sizeof Ret.cStr)));
    default: return {};
  }
}

SIZE WideTextExtentForFont(const WideString& S, TFont* Font) {
  if (S.empty()) return SIZE{0, 0};
  HDC DC = GetDC(nullptr);
  // Without a font the measurement uses the one the screen's device context starts with.
  HGDIOBJ Old = Font ? SelectObject(DC, Font->GetHandle()) : nullptr;
  SIZE Size = WideTextExtent(S.c_str(), DC);
  // The context must not keep the caller's font selected when it is released.
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Size;
}
