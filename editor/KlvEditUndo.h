// Undo and redo lists of the edit control. Every text change is recorded as an item
// (kind, where it began and ended, the selection mode, the text needed to reverse it);
// items recorded inside one block share a change number and are undone together.
// The undo list also remembers the save point, which gives the control its modified
// state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "editor/KlvEditBigBlocks.h"
#include "editor/KlvEditTypes.h"

enum TKlvUndoReason : uint8_t {
  urInsert = 0,
  urPaste = 1,
  urDragDropInsert = 2,
  urDeleteAfterCursor = 3,
  urDelete = 4,
  urLineBreak = 5,
  urIndent = 6,
  urUnindent = 7,
  urSilentDelete = 8,
  urSilentDeleteAfterCursor = 9,
  urAutoCompleteBegin = 10,
  urAutoCompleteEnd = 11,
  urPasteBegin = 12,
  urPasteEnd = 13,
  urSpecial1Begin = 14,
  urSpecial1End = 15,
  urSpecial2Begin = 16,
  urSpecial2End = 17,
  urCaret = 18,
  urSelection = 19,
  urNothing = 20,
  urGroupBreak = 21,
  urDeleteAll = 22,
  urWhiteSpaceAdd = 25,
  // Lines from the start line to the end line were replaced as a whole (a replace-all);
  // the item's text is the other version of those lines joined by CR LF, restored byte
  // for byte, trailing blanks included.
  urReplaceLines = 26,
};

class TKlvEditStringList;
enum TKlvLineBreakStyle : uint8_t;  // KlvEditTextBuffer.h

// Lines kept in one block: their bytes one after another and where each ends. Keeping a
// whole document this way (a select-all replaced) costs one allocation and four bytes a
// line instead of one allocation and a string object per line. Lines put in front go to
// a second block in reverse order, so that a window widened a line at a time towards
// the start does not copy what it holds. Each line's end goes with it as the break code of
// its flags (TKlvLineFlags::BreakCode), kept only for lines whose end is their own, so
// that undo puts the ends back too at no cost for a file with one kind of end.
class TKlvLinePack {
 public:
  size_t size() const { return FHead.Ends.size() + FBody.Ends.size(); }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t K) const {
    const size_t H = FHead.Ends.size();
    return K < H ? FHead.View(H - 1 - K) : FBody.View(K - H);
  }
  // The break code line K had (0: the document's style).
  uint8_t BreakCode(size_t K) const {
    const size_t H = FHead.Ends.size();
    return K < H ? FHead.Code(H - 1 - K) : FBody.Code(K - H);
  }
  // The end line K had, in Lines (whose style the pack's lines were taken with).
  TKlvLineBreakStyle BreakOf(const TKlvEditStringList& Lines, size_t K) const;
  void push_back(std::string_view S, uint8_t Code = 0) { FBody.Push(S, Code); }
  void PushFront(std::string_view S, uint8_t Code = 0) { FHead.Push(S, Code); }
  // Lines From..End-1 of Lines after / before the pack's own.
  void AppendLines(const TKlvEditStringList& Lines, int32_t From, int32_t End);
  void PrependLines(const TKlvEditStringList& Lines, int32_t From, int32_t End);
  // Room for lines From..End-1 of Lines to be appended later, a few at a time, without
  // the block growing (and being copied) on the way.
  void ReserveLines(const TKlvEditStringList& Lines, int32_t From, int32_t End);
  // Lines From..End-1 of Lines after the pack's own, where Gone..End-1 are about to be
  // deleted or replaced: when those lie back to back in a shared block of Lines that
  // nothing else uses (the lines of a paste), the pack takes the block over instead of
  // copying them, and the lines are left empty (see TKlvEditStringList::DetachBlock).
  void TakeLines(TKlvEditStringList& Lines, int32_t From, int32_t Gone, int32_t End);
  void clear() {
    FHead.Clear();
    FBody.Clear();
  }
  // Only S (which may lie in the pack itself), ending as Code says.
  void AssignOne(std::string_view S, uint8_t Code);
  // Bytes of all lines.
  size_t Bytes() const { return FHead.Size + FBody.Size; }
  // Hands the block that holds the lines added at the back over to the caller, who keeps
  // it alive as long as the pack's views are read (a line buffer the lines go back to,
  // see TKlvEditStringList::ShareBlock); nullptr when it holds nothing. Its bytes are
  // BackBytes(). Nothing may be added to the pack afterwards.
  std::unique_ptr<char, klv::editor::TFreeDeleter> HandOverBack() {
    return FBody.Size != 0 ? std::move(FBody.Owned) : nullptr;
  }
  size_t BackBytes() const { return FBody.Size; }

 private:
  struct TPart {
    // The bytes (in a big block for a large pack), unless handed over: Text stays.
    std::unique_ptr<char, klv::editor::TFreeDeleter> Owned;
    char* Text = nullptr;
    size_t Size = 0, Cap = 0;
    std::vector<uint32_t> Ends;  // a buffer holds less than 2 GB
    // The lines (by position in Ends, ascending) whose break code is not 0, and theirs.
    std::vector<std::pair<uint32_t, uint8_t>> Codes;

    TPart() = default;
    TPart(const TPart& P);
    TPart& operator=(const TPart& P);
    TPart(TPart&&) noexcept = default;
    TPart& operator=(TPart&&) noexcept = default;
    std::string_view View(size_t K) const {
      const size_t Start = K == 0 ? 0 : Ends[K - 1];
      return std::string_view(Text + Start, Ends[K] - Start);
    }
    void Push(std::string_view S, uint8_t Code) {
      if (Size + S.size() > Cap || Owned == nullptr) Reserve(0, S.size());
      if (!S.empty()) std::memcpy(Text + Size, S.data(), S.size());
      Size += S.size();
      if (Code != 0) Codes.emplace_back(static_cast<uint32_t>(Ends.size()), Code);
      Ends.push_back(static_cast<uint32_t>(Size));
    }
    uint8_t Code(size_t K) const {
      if (Codes.empty()) return 0;
      const auto It = std::lower_bound(Codes.begin(), Codes.end(), std::pair<uint32_t, uint8_t>(uint32_t(K), 0));
      return It != Codes.end() && It->first == K ? It->second : 0;
    }
    // Room for Lines more lines of Bytes more bytes; the room at least doubles when it
    // grows, so that many small additions (a replace-all's lines one by one) cost
    // linear time.
    void Reserve(size_t Lines, size_t Bytes);
    void Clear() {
      Size = 0;
      Ends.clear();
      Codes.clear();
    }
  };
  TPart FHead, FBody;
};

// What one recorded change did to the lines, exactly: in the text after the change the
// NewCount lines from First (0-based) stand where the lines Old stood before it. Putting
// Old back undoes the change byte for byte, whatever trimming, padding or selection mode
// the change went through; the caret and selection before and after go with it.
struct TKlvLinesDeleter {
  void operator()(TKlvEditStringList* Lines) const;
};

struct TKlvUndoLineImage {
  int32_t First = 0;
  int32_t NewCount = 0;
  TKlvLinePack Old;
  // A whole document deleted (or put back) keeps the old text as a line list of its own
  // instead of in Old (which stays empty): First is 0 and the NewCount lines are the whole
  // text after the change. Undo exchanges the two lists' lines, copying none.
  std::unique_ptr<TKlvEditStringList, TKlvLinesDeleter> Whole;
  // Whole's stored highlighter ranges are every one what a scan from its start gives, for
  // the control's scan of this number (0: not known to be): a text that comes back as it
  // went needs no scan again.
  uint64_t WholeScanned = 0;

  TKlvUndoLineImage() = default;
  TKlvUndoLineImage(const TKlvUndoLineImage& I);  // a whole text is copied line by line
  TKlvUndoLineImage(TKlvUndoLineImage&&) noexcept = default;
  TKlvUndoLineImage& operator=(TKlvUndoLineImage&&) noexcept = default;
  // For one long line that changed in place (a key typed in a line of megabytes), Old[0]
  // keeps only the changed middle: the old line is the Head bytes that begin the line now
  // at First, then Old[0], then the Tail bytes that end it.
  int32_t Head = 0, Tail = 0;
  TBufferCoord CaretBefore, BlockBeginBefore, BlockEndBefore;
  TBufferCoord CaretAfter, BlockBeginAfter, BlockEndAfter;
};

// Gathers the lines a change replaces, from the buffer's before-change reports, into one
// line image: a window of lines that only grows, so however many reports one change
// makes, the window's old lines are the text before it.
class TKlvLineJournal {
 public:
  // Lines [Index, Index + Count) of Lines are about to be replaced by NewCount lines.
  void BeforeChange(const TKlvEditStringList& Lines, int32_t Index, int32_t Count, int32_t NewCount);
  // Count bytes at Pos of line Index are about to be replaced, the rest of the line stays:
  // as the first change of an edit only those bytes are kept (Head and Tail of the image).
  void BeforePartChange(const TKlvEditStringList& Lines, int32_t Index, int32_t Pos, int32_t Count);
  // A change of an edit replaced the whole text by NewCount lines, and the lines it had
  // are Old (see TKlvUndoLineImage::Whole); only where CanKeepWhole. After earlier changes
  // of the edit, the lines they replaced are put back in Old first (or Old is dropped
  // when the text before the edit was set aside whole already).
  void KeepWhole(std::unique_ptr<TKlvEditStringList, TKlvLinesDeleter> Old, int32_t NewCount, uint64_t Scanned = 0);
  // No change yet, or earlier changes whose lines cost little to put back (at most
  // kWholeAfterLines before and after them together).
  bool CanKeepWhole() const;
  static constexpr size_t kWholeAfterLines = size_t{1} << 16;
  // Lines [From, End) of Lines are likely to be kept before the next Take (a replace-all
  // that goes through them): room for them is made at once.
  void ExpectLines(const TKlvEditStringList& Lines, int32_t From, int32_t End);
  bool Empty() const { return !FActive; }
  // The image gathered so far; only while not Empty().
  const TKlvUndoLineImage& Image() const { return FImage; }
  // The image gathered so far (the caller fills in caret and selection); empties the journal.
  std::unique_ptr<TKlvUndoLineImage> Take();
  void Reset();

 private:
  // The window's old lines written back over its new ones in Lines.
  void PutBackWindow(TKlvEditStringList& Lines) const;
  bool FActive = false;
  TKlvUndoLineImage FImage;
};

class TKlvEditUndoItem : public TPersistent {
  KLV_CLASS(TKlvEditUndoItem, TPersistent)
 public:
  TKlvEditUndoItem() = default;
  // From another undo item copies all six fields; anything else goes to the base.
  void Assign(TPersistent* Source) override;

  TKlvUndoReason FChangeReason = urInsert;
  TKlvSelectionMode FChangeSelMode = smNormal;
  TBufferCoord FChangeStartPos;
  TBufferCoord FChangeEndPos;
  std::string FChangeStr;
  uint32_t FChangeNumber = 0;
  // The exact effect of the change this item closes (the newest item of one edit), or
  // nullptr. The other items of that edit are marked covered: its image undoes them.
  std::unique_ptr<TKlvUndoLineImage> FImage;
  bool FCovered = false;
  // Order of addition to its list (1 = first ever added).
  uint64_t FSerial = 0;

  TKlvUndoReason GetChangeReason() const { return FChangeReason; }
  TKlvSelectionMode GetChangeSelMode() const { return FChangeSelMode; }
  const TBufferCoord& GetChangeStartPos() const { return FChangeStartPos; }
  const TBufferCoord& GetChangeEndPos() const { return FChangeEndPos; }
  const std::string& GetChangeStr() const { return FChangeStr; }
  uint32_t GetChangeNumber() const { return FChangeNumber; }
};

class TKlvEditUndoList : public TPersistent {
  KLV_CLASS(TKlvEditUndoList, TPersistent)
 public:
  TKlvEditUndoList();
  ~TKlvEditUndoList() override;
  TKlvEditUndoList(const TKlvEditUndoList&) = delete;
  TKlvEditUndoList& operator=(const TKlvEditUndoList&) = delete;

  // From another undo list: its items and counters, not its save point nor handler.
  void Assign(TPersistent* Source) override;

  // Records a change unless locked. Inside a block the item takes the block's
  // number; otherwise it takes the next number, which then advances.
  void AddChange(TKlvUndoReason AReason, const TBufferCoord& AStart, const TBufferCoord& AEnd, std::string ChangeText,
                 TKlvSelectionMode SelMode);
  void BeginBlock();
  void EndBlock();
  void Clear();
  bool CanUndo() const { return !FItems.empty(); }
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  void Lock() { ++FLockCount; }
  void Unlock() {
    if (FLockCount > 0) --FLockCount;
  }
  bool IsLocked() const { return FLockCount > 0; }
  // Newest item, or nullptr. The list keeps it.
  TKlvEditUndoItem* PeekItem() const;
  // Removes the newest item and hands it to the caller, or nullptr.
  std::unique_ptr<TKlvEditUndoItem> PopItem();
  // Appends Item (nullptr is ignored), trims to the maximum, and reports the
  // addition unless the item is a group break.
  void PushItem(std::unique_ptr<TKlvEditUndoItem> Item);
  TKlvUndoReason LastChangeReason() const;
  // Adds a group break unless the newest item already is one.
  void AddGroupBreak();

  int32_t GetMaxUndoActions() const { return FMaxUndoActions; }
  void SetMaxUndoActions(int32_t Value);
  bool GetAtSavePoint() const;
  void SetAtSavePoint(bool Value);
  bool GetFullUndoImpossible() const { return FFullUndoImposible; }
  // The change number given to items while a block is open, 0 when none is. The
  // edit control sets it for the duration of an undo or redo so that every item it
  // moves to the other list keeps one number.
  uint32_t GetBlockChangeNumber() const { return FBlockChangeNumber; }
  void SetBlockChangeNumber(uint32_t Value) { FBlockChangeNumber = Value; }
  int32_t GetBlockCount() const { return FBlockCount; }
  uint32_t GetNextChangeNumber() const { return FNextChangeNumber; }
  // For callers that restore a list's counters (and for tests of the wrap-around).
  void SetNextChangeNumber(uint32_t Value) { FNextChangeNumber = Value == 0 ? 1 : Value; }
  // Item Index (0 = oldest), nullptr outside the list.
  TKlvEditUndoItem* Item(int32_t Index) const {
    return Index < 0 || Index >= ItemCount() ? nullptr : FItems[static_cast<size_t>(Index)].get();
  }

  // Serial of the newest item ever added (0 before the first).
  uint64_t GetLastSerial() const { return FLastSerial; }

  // Called after an item was added (group breaks excepted) or a block closed.
  TNotifyEvent OnAddedUndo;
  // Called when the outermost block opens and when it closes.
  TNotifyEvent OnBlockBegun;
  TNotifyEvent OnBlockEnded;

 private:
  void IncNextChangeNumber();
  void TrimToMaxEntries();

  uint32_t FBlockChangeNumber = 0;
  int32_t FBlockCount = 0;
  bool FFullUndoImposible = false;
  std::vector<std::unique_ptr<TKlvEditUndoItem>> FItems;
  int32_t FLockCount = 0;
  int32_t FMaxUndoActions = 1024;
  uint32_t FNextChangeNumber = 1;
  // The save point: the newest item's change number when the document was saved
  // (0 = saved while the list was empty). "No save point" is a flag of its own, so it
  // can never be mistaken for a real change number.
  uint32_t FSavedChangeNumber = 0;
  bool FHasSavePoint = true;
  uint64_t FLastSerial = 0;
};

namespace klv::editor {

// The grouping walk of the edit control's Undo and Redo: which items of Source form
// one user step. StepOne must take the newest item of Source, apply it and record
// its reverse on Target; it is called once per item of the step. While the walk runs
// Target's block change number is the first item's number (restored afterwards,
// also on failure), so the reversed items form one group on Target. Group breaks are
// carried across as the step requires. Returns the number of items applied.
int32_t UndoStep(TKlvEditUndoList& UndoList, TKlvEditUndoList& RedoList, bool GroupUndo,
                 const std::function<void()>& StepOne);
int32_t RedoStep(TKlvEditUndoList& RedoList, TKlvEditUndoList& UndoList, bool GroupUndo,
                 const std::function<void()>& StepOne);

}  // namespace klv::editor
