// The code explorer: the scan thread's entries and the tree built from them.
//
// The records are sized for documents of millions of findings:
// - A finding as the scanner holds it (TCodeExplPlace) is eight bytes: the number of its
//   entry and the offset of its match, which also is a variable's additional text. Its line
//   and column come from where the document's lines start (TLineStarts: four bytes a line,
//   kept from the scan, searched from the line found last); a referenced file's findings
//   keep their line and column beside.
// - A distinct entry (TCodeExplEntry) is 29 bytes: category, name, additional text and the
//   number of its class-and-file scope in the scanner's list of them (made anew with the
//   entry table; a pair is sixteen bytes, held there in place). A class's body bounds are held relative to its place, so that classes
//   of one name and shape share one entry.
// - A name or additional text (TCompactText) is twelve bytes: up to eleven characters in
//   place, a longer one in a block of its exact size or borrowed from the one copy the
//   scanner keeps of each text.
// - The texts many entries share (the file, the class: TSharedText) are eight-byte holders
//   of one counted block (aids/CountedBlock.h).
// - TCodeExplRec is the whole record (56 bytes) that the model and the tests read the
//   findings as, through a view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aids/CountedBlock.h"

// A text that many entries hold alike (the file they were found in, the class they belong
// to): one copy shared by all of them instead of one each. A big document has millions of
// entries, and a file's path is long enough to need a block of its own in every copy. It
// reads as the std::string it holds; eight bytes a holder (one counted block, no control
// block beside it).
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(const std::string& Text) { Assign(std::string(Text)); }
  TSharedText(std::string&& Text) { Assign(std::move(Text)); }
  TSharedText(const char* Text) { Assign(std::string(Text)); }
  TSharedText(const std::shared_ptr<const std::string>& Text) {
    if (Text) Assign(std::string(*Text));
  }

  const std::string& str() const { return FBlock ? *FBlock : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  // The one copy (null when empty): the same for every holder that shares it.
  const std::string* Identity() const { return FBlock.get(); }
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  void clear() { FBlock.reset(); }

  friend bool operator==(const TSharedText& A, const TSharedText& B) {
    return A.Identity() == B.Identity() || A.str() == B.str();
  }
  friend bool operator==(const TSharedText& A, const std::string& B) { return A.str() == B; }
  friend bool operator==(const TSharedText& A, const char* B) { return A.str() == B; }
  friend std::string operator+(const TSharedText& A, const std::string& B) { return A.str() + B; }
  friend std::string operator+(const TSharedText& A, const char* B) { return A.str() + B; }
  friend std::string operator+(const std::string& A, const TSharedText& B) { return A + B.str(); }
  friend std::string operator+(std::string&& A, const TSharedText& B) { return std::move(A) + B.str(); }
  friend std::string operator+(const char* A, const TSharedText& B) { return A + B.str(); }
  friend std::ostream& operator<<(std::ostream& Out, const TSharedText& T) { return Out << T.str(); }

 private:
  // An empty text holds no block.
  void Assign(std::string&& Text) {
    if (!Text.empty()) FBlock = klv::aids::TCounted<std::string>::Make(std::move(Text));
  }
  static const std::string& Empty() {
    static const std::string None;
    return None;
  }
  klv::aids::TCounted<std::string> FBlock;
};
static_assert(sizeof(TSharedText) == 8, "millions of entries hold one each");

// A text held in twelve bytes: up to eleven characters in place, a longer one in a block of
// its exact size. Names and signatures of a big document's entries are millions; a
// std::string takes nearly three times the room and rounds its blocks up.
// A longer text may instead be borrowed: it then points into storage that another owns (the
// scanner keeps one copy of each text its findings hold alike), which must outlive it. A
// copy of a borrowed text owns its characters; only a move keeps borrowing.
class TCompactText {
 public:
  TCompactText() { SetInlineSize(0); }
  explicit TCompactText(std::string_view Text) { Init(Text); }
  explicit TCompactText(const std::string& Text) { Init(Text); }
  explicit TCompactText(const char* Text) { Init(Text); }
  TCompactText(const TCompactText& Other) { Init(Other.view()); }
  TCompactText(TCompactText&& Other) noexcept {
    std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
    Other.SetInlineSize(0);
  }
  TCompactText& operator=(const TCompactText& Other) {
    if (this != &Other) Set(Other.view());
    return *this;
  }
  TCompactText& operator=(TCompactText&& Other) noexcept {
    if (this != &Other) {
      Free();
      std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
      Other.SetInlineSize(0);
    }
    return *this;
  }
  TCompactText& operator=(std::string_view Text) { return Set(Text); }
  TCompactText& operator=(const std::string& Text) { return Set(Text); }
  TCompactText& operator=(const char* Text) { return Set(Text); }
  ~TCompactText() { Free(); }

  // The longest text held in place, and the longest one that may be borrowed.
  static constexpr size_t kInPlace = 11;
  static constexpr size_t kMaxBorrowed = 0xFFFFFE;

  // Text borrowed: Data[Size] must be a zero and stay, unchanged, while this (or what it
  // is moved to) borrows it. A text of up to eleven characters is copied in place, and so
  // is one too long to tell its size here.
  static TCompactText Borrow(const char* Data, uint32_t Size) {
    if (Size <= kInPlace || Size > kMaxBorrowed) return TCompactText(std::string_view(Data, Size));
    TCompactText T;
    T.SetOutOfLine(Data, Size, kBorrowed);
    return T;
  }
  bool Borrows() const { return uint8_t(FBytes[kInline]) == kBorrowed; }
  // A borrowed text gets a copy of its own (its storage is about to go).
  void Own() {
    if (Borrows()) Init(view());
  }
  // The same text borrowed from this one (copied when held in place): this must outlive it.
  TCompactText Lent() const {
    if (!OutOfLine()) {
      TCompactText T;
      std::memcpy(T.FBytes, FBytes, sizeof FBytes);
      return T;
    }
    if (size() > kMaxBorrowed) return TCompactText(view());
    return Borrow(data(), uint32_t(size()));
  }

  size_t size() const { return OutOfLine() ? HeapSize() : kInline - uint8_t(FBytes[kInline]); }
  bool empty() const { return size() == 0; }
  const char* data() const { return OutOfLine() ? HeapData() : FBytes; }
  const char* c_str() const { return data(); }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  char operator[](size_t I) const { return data()[I]; }
  char back() const { return data()[size() - 1]; }
  std::string_view view() const { return {data(), size()}; }
  // Writes Text over the text held, in its own storage, when it is as long and that storage
  // is this one's (in place or a block of its own, not borrowed); false, nothing changed,
  // otherwise. A text changed in place a million times takes no new block each time.
  bool Overwrite(std::string_view Text) {
    if (Text.size() != size() || uint8_t(FBytes[kInline]) == kBorrowed) return false;
    if (!Text.empty()) std::memmove(const_cast<char*>(data()), Text.data(), Text.size());
    return true;
  }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }
  size_t find(char C, size_t From = 0) const { return view().find(C, From); }
  size_t find(std::string_view S, size_t From = 0) const { return view().find(S, From); }
  size_t rfind(char C, size_t From = std::string_view::npos) const { return view().rfind(C, From); }
  size_t rfind(std::string_view S, size_t From = std::string_view::npos) const { return view().rfind(S, From); }
  std::string substr(size_t From, size_t Count = std::string_view::npos) const {
    return std::string(view().substr(From, Count));
  }
  void clear() { Set(std::string_view()); }

  friend bool operator==(const TCompactText& A, const TCompactText& B) { return A.view() == B.view(); }
  friend bool operator==(const TCompactText& A, std::string_view B) { return A.view() == B; }
  friend std::string operator+(const TCompactText& A, std::string_view B) { return A.str().append(B); }
  friend std::string operator+(const std::string& A, const TCompactText& B) { return A + std::string(B.view()); }
  friend std::string operator+(const char* A, const TCompactText& B) { return std::string(A).append(B.view()); }
  friend std::ostream& operator<<(std::ostream& Out, const TCompactText& T) { return Out << T.view(); }

 private:
  // The last byte tells: eleven less the size of a text in place (so that one of eleven
  // characters ends in a zero), kHeap for a block of its own or kBorrowed for another's
  // storage (either: its address, then its size in three bytes). A block's text of
  // kLongSize characters or more has its size in the eight bytes before it.
  static constexpr size_t kInline = kInPlace;
  static constexpr uint8_t kHeap = 0x80;
  static constexpr uint8_t kBorrowed = 0x81;
  static constexpr uint32_t kLongSize = 0xFFFFFF;
  bool OnHeap() const { return uint8_t(FBytes[kInline]) == kHeap; }
  bool OutOfLine() const { return uint8_t(FBytes[kInline]) >= kHeap; }
  void SetOutOfLine(const char* P, uint32_t S, uint8_t Tag) {
    std::memcpy(FBytes, &P, sizeof P);
    const uint32_t Short = S < kLongSize ? S : kLongSize;
    FBytes[8] = char(Short & 0xFF);
    FBytes[9] = char((Short >> 8) & 0xFF);
    FBytes[10] = char((Short >> 16) & 0xFF);
    FBytes[kInline] = char(Tag);
  }
  const char* HeapData() const {
    const char* P;
    std::memcpy(&P, FBytes, sizeof P);
    return P;
  }
  uint32_t ShortSize() const {
    return uint32_t(uint8_t(FBytes[8])) | uint32_t(uint8_t(FBytes[9])) << 8 | uint32_t(uint8_t(FBytes[10])) << 16;
  }
  size_t HeapSize() const {
    const uint32_t S = ShortSize();
    if (S < kLongSize) return S;
    uint64_t Long;
    std::memcpy(&Long, HeapData() - sizeof Long, sizeof Long);
    return size_t(Long);
  }
  void SetInlineSize(size_t N) {
    FBytes[N] = '\0';
    FBytes[kInline] = char(kInline - N);
  }
  void Init(std::string_view Text) {
    if (Text.size() <= kInline) {
      if (!Text.empty()) std::memcpy(FBytes, Text.data(), Text.size());
      SetInlineSize(Text.size());
      return;
    }
    const bool Long = Text.size() >= kLongSize;
    const size_t Head = Long ? sizeof(uint64_t) : 0;
    char* Block = new char[Head + Text.size() + 1];
    char* P = Block + Head;
    if (Long) {
      const uint64_t Size = Text.size();
      std::memcpy(Block, &Size, sizeof Size);
    }
    std::memcpy(P, Text.data(), Text.size());
    P[Text.size()] = '\0';
    SetOutOfLine(P, uint32_t(std::min<size_t>(Text.size(), kLongSize)), kHeap);
  }
  void Free() {
    if (OnHeap()) delete[](HeapData() - (ShortSize() < kLongSize ? 0 : sizeof(uint64_t)));
  }
  TCompactText& Set(std::string_view Text) {
    // Text may lie in this one's block: the new copy is made before the old goes.
    TCompactText Copy(Text);
    *this = std::move(Copy);
    return *this;
  }
  alignas(4) char FBytes[12];
};

// An entry's category: one of a few captions, held as its index in the table of the
// captions met (one byte, not a string a finding: the scanner knows five).
class TExplCategory {
 public:
  TExplCategory() = default;
  explicit TExplCategory(const std::string& Caption) : FIndex(IndexOf(Caption)) {}
  explicit TExplCategory(const char* Caption) : FIndex(IndexOf(Caption)) {}
  TExplCategory& operator=(const std::string& Caption) {
    FIndex = IndexOf(Caption);
    return *this;
  }
  TExplCategory& operator=(const char* Caption) {
    FIndex = IndexOf(Caption);
    return *this;
  }
  const std::string& str() const { return CaptionAt(FIndex); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return FIndex == 0; }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const TExplCategory& A, const TExplCategory& B) { return A.FIndex == B.FIndex; }
  friend bool operator==(const TExplCategory& A, const std::string& B) { return A.str() == B; }
  friend bool operator==(const TExplCategory& A, const char* B) { return A.str() == B; }
  friend std::string operator+(const TExplCategory& A, const std::string& B) { return A.str() + B; }
  friend std::string operator+(const std::string& A, const TExplCategory& B) { return A + B.str(); }
  friend std::ostream& operator<<(std::ostream& Out, const TExplCategory& C) { return Out << C.str(); }

 private:
  static uint8_t IndexOf(std::string_view Caption);
  static const std::string& CaptionAt(uint8_t Index);
  uint8_t FIndex = 0;  // 0: none
};

// One code-explorer entry: fifty-six bytes (a big document has millions of them).
struct TCodeExplRec {
  TExplCategory Category;
  TCompactText Name;
  TCompactText Additional;
  // What the additional text holds of the finding's place, so that it moves with it when
  // text before it grows or shrinks: 0 nothing, 1 the offset (a variable), 2 the body's
  // bounds "start|end" (a class).
  uint8_t Moves = 0;
  TSharedText ClassName;
  TSharedText FileName;
  int32_t Line = 0;
  int32_t Column = 0;
};

// The class and the file a run of entries was found in: the scanner lists each pair once,
// and its entries name it by number. The pair is held in place (sixteen bytes), not in a
// counted block of its own: a big document has hundreds of thousands of classes, each a
// pair, and a block beside each of them cost twice the pair.
class TExplScope {
 public:
  TExplScope() = default;
  TExplScope(const TSharedText& ClassName, const TSharedText& FileName) : FClassName(ClassName), FFileName(FileName) {}
  const TSharedText& ClassName() const { return FClassName; }
  const TSharedText& FileName() const { return FFileName; }

 private:
  TSharedText FClassName;
  TSharedText FFileName;
};
static_assert(sizeof(TExplScope) == 16, "a big document has hundreds of thousands of them");

// What the scanner keeps of a finding besides its place: a big document names a few tens
// of thousands of things millions of times, so each distinct one is held once and every
// finding points at it. Twenty-nine bytes, packed (a document of distinct names has
// millions of them): the two flags and the scope's number share four bytes.
#pragma pack(push, 1)
struct TCodeExplEntry {
  TCompactText Name;
  TCompactText Additional;
  TExplCategory Category;
  // A variable's additional text is the offset it was found at: the finding's own, held
  // in its place (the entry's Additional is then empty).
  uint32_t AdditionalIsOffset : 1 = 0;
  // A class's body bounds ("start|end") are held from the finding's offset on (the
  // classes of one name and shape are then one entry, where each class was one of its own):
  // each finding reads them from its own offset.
  uint32_t AdditionalIsRelative : 1 = 0;
  // The class and the file it was found in: the number of that pair among the scanner's
  // scopes. Thirty bits: a pair is made only where a class or a file begins, and a class
  // takes eight bytes of the text at the least, which holds at most kMaxScannedText bytes.
  uint32_t Scope : 30 = 0;
};
#pragma pack(pop)
static_assert(sizeof(TCodeExplEntry) == 29, "a document of distinct names has millions of entries");

// A finding as the scanner holds it: its entry (an index into the scanner's distinct
// entries) and the offset of its match in the text it was found in, which gives its line and
// column by where the text's lines start (and a variable's additional text).
struct TCodeExplPlace {
  uint32_t Entry = 0;
  uint32_t Offset = 0;
};
static_assert(sizeof(TCodeExplPlace) == 8, "a big document has millions of findings");

// Where the lines of a text start (offsets), as a scanned text held them: the line and
// column of an offset, found from the line of the last one asked for (the findings mostly
// come in the order of their offsets).
class TLineStarts {
 public:
  TLineStarts() = default;
  TLineStarts(const uint32_t* Starts, size_t Count) : FStarts(Starts), FCount(Count) {}
  // 1-based, as the edit control counts them.
  void Place(uint32_t Offset, int32_t& Line, int32_t& Column) const {
    if (FCount == 0) {
      Line = 1;
      Column = int32_t(Offset + 1);
      return;
    }
    // The lines around the last one found, a step twice the one before each time, bound
    // the search: a finding mostly lies a few lines past the one before.
    size_t Lo = std::min(FLast, FCount - 1), Hi = Lo + 1;
    if (FStarts[Lo] <= Offset) {
      for (size_t Step = 1; Hi < FCount && FStarts[Hi] <= Offset; Step *= 2) {
        Lo = Hi;
        Hi = std::min(FCount, Lo + Step);
      }
    } else {
      Hi = Lo;
      for (size_t Step = 1; Lo > 0 && FStarts[Lo] > Offset; Step *= 2) {
        Hi = Lo;
        Lo = Lo > Step ? Lo - Step : 0;
      }
    }
    const size_t L = size_t(std::upper_bound(FStarts + Lo, FStarts + Hi, Offset) - FStarts);
    FLast = L > 0 ? L - 1 : 0;
    Line = int32_t(FLast + 1);
    Column = int32_t(Offset - FStarts[FLast] + 1);
  }

 private:
  const uint32_t* FStarts = nullptr;
  size_t FCount = 0;
  mutable size_t FLast = 0;
};

// The one stretch of the document an edit changed since the scan before, as the rescan
// found it: from line FromLine (1-based) on, the text is the one that scan read, Lines lines
// and Bytes bytes further on (both may be negative). The findings there are the same ones,
// moved; a tree of the last findings is changed by moving its places rather than by making
// their nodes anew. FromLine 0: nothing is known to have only moved.
struct TCodeExplShift {
  int32_t FromLine = 0;
  int32_t Lines = 0;
  int64_t Bytes = 0;
  bool Moves() const { return FromLine > 0 && (Lines != 0 || Bytes != 0); }
};

// The line and column of a finding in another file than the document (few: such a file is
// read one level deep), kept beside the findings.
struct TForeignPlace {
  int32_t Line = 0;
  int32_t Column = 0;
};

// The findings read one by one as whole records, from a list of records or from the
// scanner's entries and places alike. A record read borrows the longer texts of what it
// was read from (which must outlive it); the list of records a conversion makes owns its
// own. A view is valid while what it reads does not change.
namespace klv::aids {
class TTextStore;
}

class TCodeExplFindings {
 public:
  TCodeExplFindings(const std::vector<TCodeExplRec>& Records) : FRecords(Records.data()), FSize(Records.size()) {}
  // Lines: where the document's lines start; the findings from ForeignFrom on were found in
  // other files, at Foreign's places.
  // Scopes: the pairs of class and file the entries name by number.
  TCodeExplFindings(const TCodeExplEntry* Entries, const TExplScope* Scopes, const TCodeExplPlace* Places, size_t Count,
                    TLineStarts Lines, size_t ForeignFrom, const TForeignPlace* Foreign)
      : FEntries(Entries),
        FScopes(Scopes),
        FPlaces(Places),
        FSize(Count),
        FLines(Lines),
        FForeignFrom(ForeignFrom),
        FForeign(Foreign) {}

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TCodeExplRec operator[](size_t I) const;
  // The distinct entry of the I-th finding, and its index (the scanner's findings only;
  // a list of records gives each finding an entry of its own: null, and I).
  const TCodeExplEntry* EntryOf(size_t I) const { return FPlaces ? &FEntries[FPlaces[I].Entry] : nullptr; }
  size_t EntryIndex(size_t I) const { return FPlaces ? FPlaces[I].Entry : I; }
  // The class and file of the I-th finding's entry (the scanner's findings only).
  const TExplScope& ScopeOf(size_t I) const { return FScopes[EntryOf(I)->Scope]; }
  // The line and column of the I-th finding.
  void PlaceOf(size_t I, int32_t& Line, int32_t& Column) const {
    if (!FPlaces) {
      Line = FRecords[I].Line;
      Column = FRecords[I].Column;
    } else if (I >= FForeignFrom) {
      Line = FForeign[I - FForeignFrom].Line;
      Column = FForeign[I - FForeignFrom].Column;
    } else {
      FLines.Place(FPlaces[I].Offset, Line, Column);
    }
  }

  class const_iterator {
   public:
    using value_type = TCodeExplRec;
    using difference_type = ptrdiff_t;
    using reference = TCodeExplRec;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;
    const_iterator() = default;
    const_iterator(const TCodeExplFindings* Of, size_t At) : FOf(Of), FAt(At) {}
    TCodeExplRec operator*() const { return (*FOf)[FAt]; }
    const_iterator& operator++() {
      ++FAt;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator Was = *this;
      ++FAt;
      return Was;
    }
    friend bool operator==(const const_iterator& A, const const_iterator& B) { return A.FAt == B.FAt; }

   private:
    const TCodeExplFindings* FOf = nullptr;
    size_t FAt = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, FSize}; }

  // The shift of the edit since the scan before (the scanner's findings only), and the
  // I-th finding as that scan read it: moved back when it stands in the stretch that only
  // moved.
  const TCodeExplShift& Shift() const { return FShift; }
  TCodeExplFindings& WithShift(const TCodeExplShift& Shift) {
    FShift = Shift;
    return *this;
  }
  // Where the I-th finding stands against the shift: not in the stretch that moved, in it,
  // or on a line the edit inserted where moved ones stood before it (Over: its print may
  // equal one of theirs, so it must not be met by its print). One reading of its place.
  enum class TMoved : uint8_t { No, Yes, Over };
  TMoved MovedOf(size_t I) const;
  bool Moved(size_t I) const { return MovedOf(I) == TMoved::Yes; }
  TCodeExplRec Was(size_t I) const;
  // R, finding I as read here, made what it was before the shift (I one that moved).
  void MoveBack(size_t I, TCodeExplRec& R) const;

  // A copy of every finding that owns its texts (it may outlive what was read).
  std::vector<TCodeExplRec> Copy() const;
  operator std::vector<TCodeExplRec>() const { return Copy(); }

  // The store the findings' longer texts are borrowed from (none for a list of records):
  // a tree built from them may share its blocks rather than copy the texts.
  const klv::aids::TTextStore* Texts() const { return FTexts; }
  TCodeExplFindings& WithTexts(const klv::aids::TTextStore* Texts) {
    FTexts = Texts;
    return *this;
  }

 private:
  const klv::aids::TTextStore* FTexts = nullptr;
  const TCodeExplRec* FRecords = nullptr;
  const TCodeExplEntry* FEntries = nullptr;
  const TExplScope* FScopes = nullptr;
  const TCodeExplPlace* FPlaces = nullptr;
  size_t FSize = 0;
  TLineStarts FLines;
  size_t FForeignFrom = 0;
  const TForeignPlace* FForeign = nullptr;
  TCodeExplShift FShift;
};
