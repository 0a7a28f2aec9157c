// The edit control's line buffer: an ordered list of 8-bit lines, each with a cached
// tab-expansion state and the highlighter's range value at its end. It loads any bytes
// (NUL bytes, any code page, CR LF / LF / CR breaks), remembers the line-break style it
// found and writes the same style back. Every change is reported through six handlers
// bound by the edit control.
//
// The undo and redo lists live in KlvEditUndo.h and are included here, so that users
// of the text core need only this header.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Strings.h"
#include "editor/KlvEditBigBlocks.h"
#include "editor/KlvEditMiscProcs.h"
#include "editor/KlvEditUndo.h"

class TStream;
class TSafeFileStream;

KLV_EXCEPTION(EKlvEditStringList, EStringListError);

enum TKlvLineBreakStyle : uint8_t { lbsCRLF = 0, lbsLF = 1, lbsCR = 2 };

enum TKlvLineFlag : uint8_t {
  lfHasTabs = 0,        // the line holds at least one tab
  lfHasNoTabs = 1,      // the line holds no tab: its expanded form is the text itself
  lfLengthUnknown = 2,  // expanded length and the two tab bits are not computed yet
};

// 8-bit set of TKlvLineFlag. Bits 3 and 4 hold the line's own end (see BreakCode).
struct TKlvLineFlags {
  uint8_t Bits = 0;
  constexpr bool Contains(TKlvLineFlag F) const { return (Bits >> F) & 1; }
  constexpr void Include(TKlvLineFlag F) { Bits = static_cast<uint8_t>(Bits | (1u << F)); }
  constexpr void Exclude(TKlvLineFlag F) { Bits = static_cast<uint8_t>(Bits & ~(1u << F)); }
  // How the line ends: 0 as the list's style says (every line of a file with one kind of
  // end, and every line typed), else the TKlvLineBreakStyle + 1 it had in its file. Kept in
  // the flags byte every line has anyway, so that keeping each line's end costs a uniform
  // file nothing, and the end moves with its line wherever the line's slot moves.
  static constexpr int kBreakShift = 3;
  constexpr uint8_t BreakCode() const { return static_cast<uint8_t>((Bits >> kBreakShift) & 3); }
  constexpr void SetBreakCode(uint8_t Code) {
    Bits = static_cast<uint8_t>((Bits & ~(3u << kBreakShift)) | ((Code & 3u) << kBreakShift));
  }
  friend constexpr bool operator==(TKlvLineFlags, TKlvLineFlags) = default;
};

// One record per line: the text, counted bytes (NUL bytes allowed) that either belong
// to the record or lie in the block the buffer last loaded, which it keeps while any
// line still uses it (so loading a file copies no line). A line's flags, range and
// object live in arrays beside the records: a line costs 15 bytes besides its text (17
// once a range outside 16 bits was stored, 21 once one outside 32 bits was, 8 more once
// any line carries an object). Records are packed to 12 bytes: at a million lines and
// more (a 40 MB source file) every byte of a record is a megabyte. The expanded length
// is not kept: a line without tabs (lfHasNoTabs) is its own expanded form, and a line
// with tabs is measured when asked, which costs a pass over its bytes, as building its
// expanded text for painting does anyway.
struct [[gnu::packed, gnu::aligned(4)]] TKlvEditStringRec {
  const char* FText;  // nullptr for an empty line
  int32_t FLength;    // bytes of text
};

// Sender, first line index, number of lines.
using TKlvStringListChangeEvent = TDelegate<void(TObject* Sender, int32_t Index, int32_t Count)>;

class TKlvEditStringList : public TStrings {
  KLV_CLASS(TKlvEditStringList, TStrings)
 public:
  // The most bytes one buffer takes (its counts are 32-bit).
  static constexpr int64_t MaxTextSize = 0x7FFFFFFF;

  TKlvEditStringList();
  ~TKlvEditStringList() override;
  TKlvEditStringList(const TKlvEditStringList&) = delete;
  TKlvEditStringList& operator=(const TKlvEditStringList&) = delete;

  // --- The list of strings --------------------------------------------------
  int32_t GetCount() const override { return FCount; }
  // The text; the empty string for an index outside the list.
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  // Put of a text that is not a string of its own (a piece of a pasted block); S must not
  // lie in the line's own text.
  void PutView(int32_t Index, std::string_view S);
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  int32_t Add(const std::string& S) override;
  void AddStrings(TStrings* Strings) override;
  void Insert(int32_t Index, const std::string& S) override;
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  int32_t GetCapacity() const override { return FCapacity; }
  void SetCapacity(int32_t NewCapacity) override;
  // Lines joined by CR LF, without a final break.
  std::string GetTextStr() const override;
  void SetUpdateState(bool Updating) override;

  // N all-zero lines (empty, range 0, expanded length 0, no flags) at Index. The capacity
  // grows to exactly what they need, or stays where it was already enough.
  void InsertLines(int32_t Index, int32_t NumLines);
  void DeleteLines(int32_t Index, int32_t NumLines);

  // The text of a line without copying it: valid until the list next changes (any
  // Put, insert, delete, load or clear); empty for an index outside the list.
  std::string_view GetLineView(int32_t Index) const;
  int32_t GetLineLength(int32_t Index) const;
  // Changes with every change of the text (not of ranges, objects or tab width) and is
  // never the same in two lists (lines exchanged take theirs along): a reader that copies
  // the text a part at a time, between other work, knows by it that the text is still the
  // one it began with.
  uint64_t GetTextStamp() const { return FTextStamp; }
  // The first line whose text may differ from the text the list held at Stamp (one of its
  // own stamps): the count when none does; 0 when Stamp is not one of the last changes'.
  // A reader that copied the text at Stamp copies again only from there.
  int32_t FirstLineChangedSince(uint64_t Stamp) const;
  // The lines at the end whose text, and the breaks between them, is the text's at Stamp:
  // the count when none changed; 0 when Stamp is not one of the last changes'. A reader
  // that kept what it made of the text at Stamp takes those lines over, moved.
  int32_t LinesSameAtEndSince(uint64_t Stamp) const;
  // The characters before line Index (clamped to 0..count), each line break counted as
  // two, as the edit control counts character positions. The status line asks it at
  // every caret move: the starts of every 4096th line are kept, and a change keeps those
  // before it (a line's new length moves those after it), so an answer sums at most
  // that many lines, besides the blocks between an earlier change and the line asked.
  int64_t GetCharIndexOfLine(int32_t Index) const;

  // Indexed property Ranges.
  intptr_t GetRange(int32_t Index) const;
  void PutRange(int32_t Index, intptr_t ARange);
  // Bytes each line's range takes: 2 until a range does not fit in 16 bits (as a signed
  // number), 4 until one does not fit in 32, then 8.
  int32_t GetRangeSlotBytes() const { return FWideRanges != nullptr ? 8 : FRanges != nullptr ? 4 : 2; }
  // Indexed properties ExpandedStrings and ExpandedStringLengths.
  std::string GetExpandedString(int32_t Index) const;
  int32_t GetExpandedLength(int32_t Index) const;
  // Expanded length of the longest line; 0 for an empty list.
  int32_t GetLongestLineLength() const;
  // At least the expanded length of every line (the longest's, unless a line has become
  // shorter since the last full count): kept as lines are written, so asking for it
  // after every keystroke costs nothing; a load, Clear or a new tab width count again.
  int32_t GetLongestLineBound() const;
  // Whether GetLongestLineBound answers without measuring every line.
  bool GetLongestLineBoundKnown() const { return FLongestBound >= 0; }
  // Measures lines for GetLongestLineBound until Deadline (an edit control, a step at a
  // time while the application idles): lines moved by inserts and deletes meanwhile stay
  // measured, lines written in the measured part are measured as they are written. True
  // once the bound is known. No expanded length is kept, so the lines are measured once
  // this way rather than measured and then counted again.
  // At most MaxLines are measured (tests take small steps).
  bool MeasureLongestStep(std::chrono::steady_clock::time_point Deadline, int32_t MaxLines = INT32_MAX);
  // The longest of the lines measured so far by MeasureLongestStep.
  int32_t GetLongestMeasuredSoFar() const { return FMeasuredLongest; }
  // The cached index of the longest line, -1 when not known.
  int32_t GetLongestLineIndex() const { return FIndexOfLongestLine; }
  // The line's flags (for the edit control's painting and for checks).
  TKlvLineFlags GetLineFlags(int32_t Index) const;

  // While a Put of a long line without tabs (before and after) is being reported, the
  // part of it that changed: the text before Prefix and from OldEnd (before the Put) /
  // NewEnd (after it) to the end is the same; false otherwise. So that a very long line
  // is not looked at whole after each keystroke.
  bool GetPutChange(int32_t Index, int32_t& Prefix, int32_t& OldEnd, int32_t& NewEnd) const;
  // Lines shorter than this report no change (they are cheap to look at whole).
  static constexpr int32_t PutChangeMinLength = 4096;
  // Put of the line with Count bytes from Pos (0-based) replaced by Ins, done in the line's
  // own block: only the text behind Pos moves (a keystroke in a very long line). Ins must
  // not point into the line.
  void PutPart(int32_t Index, int32_t Pos, int32_t Count, std::string_view Ins);

  // Lines per slot chunk are 2 to the power of this (see the slot layout below).
  int32_t GetChunkShift() const { return FChunkShift; }
  // Only while the list holds no slots (capacity 0); tests use small chunks so that a
  // few lines cross many chunk borders.
  void SetChunkShift(int32_t Shift);

  int32_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value);
  // The document's style: the end of every line that has none of its own (lines typed,
  // and in a loaded file those with its most frequent end; a tie goes to CR LF, then LF).
  // Setting it moves those lines to the new style; lines with ends of their own keep them.
  TKlvLineBreakStyle GetLineBreakStyle() const { return FLineBreakStyle; }
  void SetLineBreakStyle(TKlvLineBreakStyle Value) { FLineBreakStyle = Value; }
  // The end line Index has (or would have, for the last line when no final break is
  // written): the one it was loaded with, else the document's style. SetLineBreak reports
  // the line before it changes (OnBeforeChange, for undo) and nothing when it stays; an
  // index outside the list raises the index error.
  TKlvLineBreakStyle GetLineBreak(int32_t Index) const;
  void SetLineBreak(int32_t Index, TKlvLineBreakStyle Value);
  // The end saving writes after line Index: its own, except that a lone CR followed by an
  // empty line that ends with LF is written as CR LF, since that CR and LF would read back
  // as one end and the empty line would be lost (an edit can leave them so).
  TKlvLineBreakStyle GetWrittenBreak(int32_t Index) const;
  // Whether some line ends otherwise than the document's style.
  bool GetHasOwnBreaks() const;
  // When True, saving ends the last line with a break too and loading treats a final
  // break as the end of the last line; when False, the last line is saved without a
  // break and a final break loads as one more, empty, line.
  bool GetAppendFinalBreak() const { return FAppendFinalBreak; }
  void SetAppendFinalBreak(bool Value) { FAppendFinalBreak = Value; }

  // --- Files and streams ----------------------------------------------------
  // Reads the whole stream (from its start) before anything changes: a failed read or
  // a stream larger than MaxTextSize leaves the lines as they were. The line-break
  // style is taken from what was read. LoadFromFile refuses what is not a regular file
  // (a pipe, a device) without waiting; of a file that reports no size (the kernel's
  // /proc and /sys files) it reads what comes, at most kPseudoFileLimit bytes.
  static constexpr int64_t kPseudoFileLimit = int64_t{16} << 20;
  void LoadFromFile(const std::string& FileName) override;
  void LoadFromStream(TStream* Stream) override;
  // All lines, each with its own end, in writes of a few megabytes (the text
  // is never copied whole).
  void SaveToStream(TStream* Stream) override;
  // SaveToStream a part at a time: writes the lines from Line (0 at the start) in pieces
  // of up to 1 MB (a longer line alone) until Budget bytes went out, at least one piece,
  // and leaves Line at the first line not written; true once every line is written. The parts of an unchanged list, one after another,
  // are the bytes SaveToStream writes.
  bool SaveStep(TStream* Stream, int32_t& Line, int64_t Budget);
  // The size of the pieces a save gathers lines into (1 MB); tests use small pieces so
  // that a few lines cross many piece borders.
  void SetSavePiece(size_t Bytes) { FSavePiece = Bytes > 0 ? Bytes : 1; }
  // Writes through a temporary file that replaces the old file only when every byte
  // is on disk; on any failure the old file stays as it was.
  void SaveToFile(const std::string& FileName) override;
  // Bytes that SaveToStream and SaveToFile write.
  int64_t GetSaveSize() const;
  // Bytes of shared blocks (the last load's, a pasted block, lines undo put back) still
  // held because lines lie in them; 0 once every such line was changed or deleted.
  int64_t GetLoadBlockSize() const;

  // --- Shared blocks ----------------------------------------------------------
  // Lines may lie in a block of many instead of each in an allocation of its own (a
  // paste or an undo of megabytes then copies and frees no line). ShareBlock takes
  // Block (Size bytes) over, pinned; from then on PutView of a text that lies in it
  // points the line there. The block goes when it is unpinned and no line lies in it.
  void ShareBlock(std::unique_ptr<char, klv::editor::TFreeDeleter> Block, size_t Size);
  void UnpinBlock(const char* Block);
  // When the Count lines from Index lie back to back in one shared block from its first
  // byte and nothing else uses it: hands the block over (Bytes of lines in it, Cap its
  // size), appends where each line ends to Ends and leaves the lines empty, without
  // notice: the caller deletes or replaces them next. Otherwise nullptr, nothing changed.
  std::unique_ptr<char, klv::editor::TFreeDeleter> DetachBlock(int32_t Index, int32_t Count,
                                                               std::vector<uint32_t>& Ends, size_t& Bytes, size_t& Cap);
  // Exchanges every line (text, range, flags, object, the blocks they lie in) with Other's,
  // without copying a byte or a record: deleting a whole document keeps its lines aside
  // for undo, and undo puts them back, in constant time. Each list keeps its own tab width
  // (lines that come in measured for another are measured again) and its events; this one
  // reports the exchange as the lines both had put, then those added or gone, without
  // OnBeforeChange (the caller keeps what went). False, nothing changed, while a load is
  // still reporting into either list.
  bool ExchangeLines(TKlvEditStringList& Other);
  // The same exchange reporting nothing, for a moment in which the lines are only read (the
  // text before an edit shown to the end of the session) and then exchanged back; the two
  // lists must have the same tab width.
  bool ExchangeLinesQuietly(TKlvEditStringList& Other);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;
  TNotifyEvent OnCleared;
  TKlvStringListChangeEvent OnDeleted;
  TKlvStringListChangeEvent OnInserted;
  TKlvStringListChangeEvent OnPut;
  // Called before lines change: the Count lines from Index (their text still readable)
  // are about to be replaced by NewCount lines. An insertion has Count 0, a deletion
  // NewCount 0. The edit control keeps the lines a change replaced, for exact undo.
  TDelegate<void(TObject* Sender, int32_t Index, int32_t Count, int32_t NewCount)> OnBeforeChange;
  // Called instead of OnBeforeChange, where set, before PutPart replaces Count bytes at Pos
  // of line Index (a key in a long line): only they need keeping.
  TDelegate<void(TObject* Sender, int32_t Index, int32_t Pos, int32_t Count)> OnBeforePartChange;

 private:
  class TUpdate;  // BeginUpdate/EndUpdate for the scope

  void Grow();
  // Slot layout. The slots of all per-line arrays are cut into chunks of 2^FChunkShift;
  // chunk c holds lines c*C .. c*C+C-1 in physical slots c*C .. c*C+C-1, rotated: its
  // first line is in slot c*C + FHeads[c]. Every chunk before the one holding line
  // FCount is full; that one and those after are not rotated, so the used slots are
  // always 0..FCount-1 and a line's slot is found in O(1). Opening or closing K slots
  // moves at most a chunk inside the chunk of the change and then K slots per following
  // chunk (its head turns by K), instead of every following line. Chunks of 2^15 lines:
  // in a 1 GB document (15 million lines) an insertion then visits ~470 chunk borders,
  // each a cache miss in every array, against ~1,900 with 2^13, while the move inside
  // the chunk of the change (at most 32,768 slots, in order) stays cheap.
  int32_t Slot(int32_t Index) const {
    if (!FRotated) return Index;
    const int32_t M = (int32_t{1} << FChunkShift) - 1;
    return (Index & ~M) | ((FHeads[size_t(Index) >> FChunkShift] + Index) & M);
  }
  TKlvEditStringRec& Rec(int32_t Index) const { return FList[Slot(Index)]; }
  TKlvLineFlags& Flags(int32_t Index) const { return FFlags[Slot(Index)]; }
  // Calls F(FirstSlot, FirstIndex, N) for runs of lines First..First+Count-1 that lie in
  // consecutive slots, in line order.
  template <class F>
  void ForEachRun(int32_t First, int32_t Count, F&& Fn) const;
  // Opens Count slots at Index (the following lines move up by Count), FCount not yet
  // raised; the capacity must hold them. CloseSlots removes Count slots at Index, their
  // texts already released, FCount not yet lowered.
  void OpenSlots(int32_t Index, int32_t Count);
  void CloseSlots(int32_t Index, int32_t Count);
  // Unrotates every chunk (all heads 0): the layout of a plain array.
  void Unrotate();
  void ResizeHeads(int32_t Capacity);
  // Fills a slot: text, fresh tab state, the given range and object.
  void InitSlot(int32_t Index, const TKlvEditStringRec& Rec, TKlvLineFlags Flags, intptr_t Range, TObject* AObject);
  // Makes the object array (all nullptr) / range slots wide enough for Range.
  void NeedObjects();
  void WidenRangesFor(intptr_t Range);
  // The shared block P lies in, or nullptr.
  struct TSharedBlock {
    uintptr_t Begin = 0;
    size_t Size = 0;
    int64_t Users = 0;  // lines in it (those a watched load has yet to report too), pins
    std::unique_ptr<char, klv::editor::TFreeDeleter> Data;
  };
  TSharedBlock* BlockOf(const char* P) const;
  bool InSharedBlock(const char* P) const { return P != nullptr && !FBlocks.empty() && BlockOf(P) != nullptr; }
  void AddBlock(std::unique_ptr<char, klv::editor::TFreeDeleter> Block, size_t Size, int64_t Users);
  void DropUser(TSharedBlock* B);
  // ExchangeLines without its reports; only where CanSwapLines.
  bool CanSwapLines(const TKlvEditStringList& Other) const;
  void SwapLines(TKlvEditStringList& Other);
  // The lines came from a list whose style was From: each keeps the end it had there.
  void RestyleBreaks(TKlvLineBreakStyle From);
  void CheckIndex(int32_t Index) const;  // 0..count-1, else EKlvEditStringList
  void InsertItem(int32_t Index, std::string_view S, TObject* AObject);
  void ReleaseRecords(int32_t First, int32_t Count);
  void ReleaseText(TKlvEditStringRec& Rec);
  void SetRecText(TKlvEditStringRec& Rec, std::string_view S);
  // Computes the line's expanded length and tab flags; returns the length.
  int32_t UpdateExpandedLength(int32_t Index) const;
  // The line's expanded length: its length without tabs, else measured.
  int32_t ExpandedLengthOf(int32_t Index) const;
  std::string ExpandLine(int32_t Index) const;
  // Replaces the arrays by these of Capacity slots (taken over, none used yet).
  void AdoptRecords(TKlvEditStringRec* Records, TKlvLineFlags* Flags, int16_t* Ranges, int32_t Capacity);
  // A watched load: adds the lines waiting in FPendingLoad, reported as one insertion.
  void ReportLoadedLines();
  void SpillPendingLoad();
  TKlvEditStringRec TakePendingLine(TKlvLineFlags& LineFlags);
  void DropPendingLoad();
  // A line got a new text: the bound on the longest line takes its length.
  void RaiseLongestBound(int32_t Index) const;
  void LineWritten(int32_t Index, bool StillNoTabs);
  // FromLine: the first line whose text (or whose place) the change touched; LinesAfter:
  // the lines after the last one it touched (0: any from FromLine on may have changed).
  void TextChanged(int32_t FromLine, int32_t LinesAfter = 0);

  // FCapacity slots each; one of the three range arrays holds the ranges: FNarrowRanges
  // until a range does not fit in 16 bits, then FRanges until one does not fit in 32.
  // FObjects is nullptr until an object is set.
  TKlvEditStringRec* FList = nullptr;
  TKlvLineFlags* FFlags = nullptr;
  int16_t* FNarrowRanges = nullptr;
  int32_t* FRanges = nullptr;
  intptr_t* FWideRanges = nullptr;
  TObject** FObjects = nullptr;
  std::vector<int32_t> FHeads;  // one per chunk of the capacity
  int32_t FChunkShift = 15;
  size_t FSavePiece = size_t{1} << 20;
  bool FRotated = false;  // some head is not 0
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  uint64_t FTextStamp = 0;
  // The last changes, each the stamp it changed, the first line it touched and the lines
  // after the last one it touched, in a ring.
  struct TChangeMark {
    uint64_t Before = 0;
    int32_t FromLine = 0;
    int32_t LinesAfter = 0;
  };
  static constexpr size_t kChangeMarks = 64;
  std::array<TChangeMark, kChangeMarks> FChangeMarks{};
  size_t FChangeMarkCount = 0;
  TKlvLineBreakStyle FLineBreakStyle = lbsCRLF;
  bool FAppendFinalBreak = true;
  TConvertTabsProcEx FConvertTabsProc = nullptr;
  // GetCharIndexOfLine's kept starts: FBlockStarts[K] for line K << kStartsShift, the
  // first FBlockStartsValid of them right once the shifts are folded in. Lines changing
  // from Index on leave those up to Index right; a line whose length changed by Delta
  // moves those after it, noted in FBlockShifts (Delta at the first start it moves) and
  // folded in at the next question.
  static constexpr int kStartsShift = 12;
  mutable std::vector<int64_t> FBlockStarts, FBlockShifts;
  mutable size_t FBlockStartsValid = 0;
  mutable bool FShiftsPending = false;
  void StartsChangeFrom(int32_t Index) const;
  void StartsShift(int32_t Index, int64_t Delta) const;
  void FoldStartShifts() const;
  mutable int32_t FIndexOfLongestLine = -1;
  mutable int32_t FLongestBound = -1;  // -1: count at the next GetLongestLineBound
  // While FLongestBound is -1: lines before FMeasureNext are measured, the longest of
  // them (and of those written since) FMeasuredLongest.
  int32_t FMeasureNext = 0;
  mutable int32_t FMeasuredLongest = 0;
  void LoseLongestBound();
  int32_t FTabWidth = 0;
  struct TPutChange {
    int32_t Index = -1, Prefix = 0, OldEnd = 0, NewEnd = 0;
  } FPutChange;
  // The blocks lines lie in (the last load's first), by address.
  mutable std::vector<TSharedBlock> FBlocks;
  // The lines a watched load has not added yet: Count from slot At (they lie after the
  // list's lines), or from Aside[At] (their flags in AsideFlags) once a handler's change
  // moved them aside. Reporting
  // while the load's handlers run (another load is refused meanwhile).
  struct TPendingLoad {
    int32_t Count = 0, At = 0;
    bool Spilled = false, Reporting = false;
    std::vector<TKlvEditStringRec> Aside;
    std::vector<TKlvLineFlags> AsideFlags;
  } FPendingLoad;
};

// A write buffer over a stream. The base keeps what it is given; a descendant's Flush
// moves the bytes on.
class TKlvEditFiler : public TObject {
 public:
  TKlvEditFiler();
  ~TKlvEditFiler() override;
  TKlvEditFiler(const TKlvEditFiler&) = delete;
  TKlvEditFiler& operator=(const TKlvEditFiler&) = delete;

  virtual void Flush() {}
  void Write(std::string_view S);
  // S followed by the break of the filer's style, or of Style.
  void WriteLine(std::string_view S);
  void WriteLine(std::string_view S, TKlvLineBreakStyle Style);

  int32_t GetBufferSize() const { return FBufferSize; }
  void SetBufferSize(int32_t Value);
  TKlvLineBreakStyle GetLineBreakStyle() const { return FLineBreakStyle; }
  void SetLineBreakStyle(TKlvLineBreakStyle Value) { FLineBreakStyle = Value; }
  // Bytes held and not yet flushed.
  std::string_view GetBuffered() const { return std::string_view(FBuffer.get(), static_cast<size_t>(FBufferPos)); }

 protected:
  // Makes room for Count more bytes: flushes, and when that frees nothing (the base
  // class) or Count alone exceeds the buffer, enlarges the buffer.
  void Reserve(int64_t Count);
  void Append(const char* Data, size_t Count);

  std::unique_ptr<char[]> FBuffer;
  int32_t FBufferPos = 0;
  int32_t FBufferSize = 0;
  TKlvLineBreakStyle FLineBreakStyle = lbsCRLF;
  std::unique_ptr<TStream> FStream;
};

// Writes a file through a temporary: Commit flushes, forces the bytes to disk and
// puts the file in place; a writer destroyed without Commit leaves the old file
// untouched.
class TKlvEditFileWriter : public TKlvEditFiler {
 public:
  explicit TKlvEditFileWriter(const std::string& FileName);
  ~TKlvEditFileWriter() override;

  void Flush() override;
  void Commit();

 private:
  TSafeFileStream* FSafeStream;  // the owned FStream
};
