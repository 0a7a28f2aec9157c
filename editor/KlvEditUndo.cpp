#include "editor/KlvEditUndo.h"

#include <algorithm>
#include <new>

#include "classlib/Exceptions.h"
#include "editor/KlvEditTextBuffer.h"

KLV_CLASS_IMPL(TKlvEditUndoItem)
KLV_CLASS_IMPL(TKlvEditUndoList)

void TKlvEditUndoItem::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvEditUndoItem*>(Source)) {
    FChangeReason = Src->FChangeReason;
    FChangeSelMode = Src->FChangeSelMode;
    FChangeStartPos = Src->FChangeStartPos;
    FChangeEndPos = Src->FChangeEndPos;
    FChangeStr = Src->FChangeStr;
    FChangeNumber = Src->FChangeNumber;
    FImage = Src->FImage ? std::make_unique<TKlvUndoLineImage>(*Src->FImage) : nullptr;
    FCovered = Src->FCovered;
    return;
  }
  TPersistent::Assign(Source);
}

TKlvEditUndoList::TKlvEditUndoList() = default;

TKlvEditUndoList::~TKlvEditUndoList() { Clear(); }

void TKlvEditUndoList::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TKlvEditUndoList*>(Source);
  if (Src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (Src == this) return;
  // Copy first, then swap in, so a failed copy leaves this list as it was.
  std::vector<std::unique_ptr<TKlvEditUndoItem>> Copy;
  Copy.reserve(Src->FItems.size());
  for (const auto& It : Src->FItems) {
    auto N = std::make_unique<TKlvEditUndoItem>();
    N->Assign(It.get());
    Copy.push_back(std::move(N));
  }
  Clear();
  FItems = std::move(Copy);
  FBlockChangeNumber = Src->FBlockChangeNumber;
  FBlockCount = Src->FBlockCount;
  FFullUndoImposible = Src->FFullUndoImposible;
  FLockCount = Src->FLockCount;
  FMaxUndoActions = Src->FMaxUndoActions;
  FNextChangeNumber = Src->FNextChangeNumber;
}

void TKlvEditUndoList::IncNextChangeNumber() {
  ++FNextChangeNumber;
  if (FNextChangeNumber == 0) FNextChangeNumber = 1;  // 0 means "no block"
}

void TKlvEditUndoList::AddChange(TKlvUndoReason AReason, const TBufferCoord& AStart, const TBufferCoord& AEnd,
                                 std::string ChangeText, TKlvSelectionMode SelMode) {
  if (FLockCount > 0) return;
  auto Item = std::make_unique<TKlvEditUndoItem>();
  Item->FChangeReason = AReason;
  Item->FChangeSelMode = SelMode;
  Item->FChangeStartPos = AStart;
  Item->FChangeEndPos = AEnd;
  Item->FChangeStr = std::move(ChangeText);
  if (FBlockChangeNumber != 0) {
    Item->FChangeNumber = FBlockChangeNumber;
  } else {
    Item->FChangeNumber = FNextChangeNumber;
    IncNextChangeNumber();
  }
  PushItem(std::move(Item));
}

void TKlvEditUndoList::BeginBlock() {
  ++FBlockCount;
  FBlockChangeNumber = FNextChangeNumber;
  if (FBlockCount == 1 && OnBlockBegun) OnBlockBegun(this);
}

void TKlvEditUndoList::EndBlock() {
  if (FBlockCount <= 0) return;
  --FBlockCount;
  if (FBlockCount > 0) return;
  const uint32_t Closed = FBlockChangeNumber;
  FBlockChangeNumber = 0;
  IncNextChangeNumber();
  const TKlvEditUndoItem* Newest = PeekItem();
  if (Newest != nullptr && Newest->FChangeNumber == Closed && OnAddedUndo) OnAddedUndo(this);
  if (OnBlockEnded) OnBlockEnded(this);
}

void TKlvEditUndoList::Clear() {
  FItems.clear();
  FFullUndoImposible = false;
}

TKlvEditUndoItem* TKlvEditUndoList::PeekItem() const { return FItems.empty() ? nullptr : FItems.back().get(); }

std::unique_ptr<TKlvEditUndoItem> TKlvEditUndoList::PopItem() {
  if (FItems.empty()) return nullptr;
  std::unique_ptr<TKlvEditUndoItem> R = std::move(FItems.back());
  FItems.pop_back();
  return R;
}

void TKlvEditUndoList::PushItem(std::unique_ptr<TKlvEditUndoItem> Item) {
  if (!Item) return;
  const bool IsGroupBreak = Item->FChangeReason == urGroupBreak;
  Item->FSerial = ++FLastSerial;
  FItems.push_back(std::move(Item));
  TrimToMaxEntries();
  if (!IsGroupBreak && OnAddedUndo) OnAddedUndo(this);
}

TKlvUndoReason TKlvEditUndoList::LastChangeReason() const {
  return FItems.empty() ? urNothing : FItems.back()->FChangeReason;
}

void TKlvEditUndoList::AddGroupBreak() {
  if (LastChangeReason() == urGroupBreak) return;
  AddChange(urGroupBreak, TBufferCoord{0, 0}, TBufferCoord{0, 0}, std::string(), smNormal);
}

void TKlvEditUndoList::SetMaxUndoActions(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FMaxUndoActions) return;
  FMaxUndoActions = Value;
  TrimToMaxEntries();
}

void TKlvEditUndoList::TrimToMaxEntries() {
  const auto Max = static_cast<size_t>(FMaxUndoActions);
  if (FItems.size() <= Max) return;
  FFullUndoImposible = true;
  FItems.erase(FItems.begin(), FItems.begin() + static_cast<std::ptrdiff_t>(FItems.size() - Max));
}

bool TKlvEditUndoList::GetAtSavePoint() const {
  if (!FHasSavePoint) return false;
  if (FItems.empty()) return FSavedChangeNumber == 0;
  return FItems.back()->FChangeNumber == FSavedChangeNumber;
}

void TKlvEditUndoList::SetAtSavePoint(bool Value) {
  if (Value) {
    FHasSavePoint = true;
    FSavedChangeNumber = FItems.empty() ? 0 : FItems.back()->FChangeNumber;
  } else if (GetAtSavePoint()) {
    FHasSavePoint = false;
  }
}

namespace klv::editor {
namespace {

bool IsBeginMarker(TKlvUndoReason R) {
  return R == urAutoCompleteBegin || R == urPasteBegin || R == urSpecial1Begin || R == urSpecial2Begin;
}
bool IsEndMarker(TKlvUndoReason R) {
  return R == urAutoCompleteEnd || R == urPasteEnd || R == urSpecial1End || R == urSpecial2End;
}
// The begin marker of an end marker and the other way round (they are adjacent values).
TKlvUndoReason MatchingMarker(TKlvUndoReason R) {
  return static_cast<TKlvUndoReason>(IsBeginMarker(R) ? R + 1 : R - 1);
}

// Sets a list's block change number and puts the old one back on every exit.
class TBlockNumberScope {
 public:
  TBlockNumberScope(TKlvEditUndoList& L, uint32_t N) : FList(L), FOld(L.GetBlockChangeNumber()) {
    L.SetBlockChangeNumber(N);
  }
  ~TBlockNumberScope() { FList.SetBlockChangeNumber(FOld); }
  TBlockNumberScope(const TBlockNumberScope&) = delete;
  TBlockNumberScope& operator=(const TBlockNumberScope&) = delete;

 private:
  TKlvEditUndoList& FList;
  uint32_t FOld;
};

// Moves a group break on top of From to To, keeping its change number.
void CarryGroupBreak(TKlvEditUndoList& From, TKlvEditUndoList& To) {
  const TKlvEditUndoItem* Top = From.PeekItem();
  if (Top == nullptr || Top->GetChangeReason() != urGroupBreak) return;
  const std::unique_ptr<TKlvEditUndoItem> Break = From.PopItem();
  TBlockNumberScope Scope(To, Break->GetChangeNumber());
  To.AddGroupBreak();
}

void ApplyOne(TKlvEditUndoList& Source, const std::function<void()>& StepOne) {
  const int32_t Before = Source.ItemCount();
  StepOne();
  if (Source.ItemCount() >= Before) throw EInvalidOperation("Undo step did not take the newest item of its list");
}

// One user step from Source to Target. Opening is the kind of marker that makes the
// step run until its partner marker (end markers for undo, begin markers for redo).
int32_t Walk(TKlvEditUndoList& Source, TKlvEditUndoList& Target, bool GroupUndo, bool (*Opening)(TKlvUndoReason),
             const std::function<void()>& StepOne) {
  const TKlvEditUndoItem* First = Source.PeekItem();
  if (First == nullptr) return 0;
  const TKlvUndoReason FirstReason = First->GetChangeReason();
  const uint32_t FirstNumber = First->GetChangeNumber();
  const bool Marked = Opening(FirstReason);
  const TKlvUndoReason Partner = Marked ? MatchingMarker(FirstReason) : urNothing;
  TBlockNumberScope Scope(Target, FirstNumber);
  int32_t Count = 0;
  for (;;) {
    const TKlvUndoReason Reason = Source.PeekItem()->GetChangeReason();
    const uint32_t Number = Source.PeekItem()->GetChangeNumber();
    ApplyOne(Source, StepOne);
    ++Count;
    const TKlvEditUndoItem* Next = Source.PeekItem();
    if (Next == nullptr) break;
    if (Marked) {
      if (Next->GetChangeReason() == Partner) break;
      continue;
    }
    // A step never stops inside one change: the items that share the number of the
    // item just undone go with it, also when group undo brought the walk there.
    if (Next->GetChangeNumber() == FirstNumber || Next->GetChangeNumber() == Number) continue;
    if (GroupUndo && Next->GetChangeReason() == Reason && Reason != urIndent && Reason != urUnindent) continue;
    break;
  }
  if (Marked) {
    const TKlvEditUndoItem* Next = Source.PeekItem();
    if (Next != nullptr && Next->GetChangeReason() == Partner) {
      ApplyOne(Source, StepOne);
      ++Count;
    }
  }
  return Count;
}

}  // namespace

int32_t UndoStep(TKlvEditUndoList& UndoList, TKlvEditUndoList& RedoList, bool GroupUndo,
                 const std::function<void()>& StepOne) {
  CarryGroupBreak(UndoList, RedoList);
  return Walk(UndoList, RedoList, GroupUndo, &IsEndMarker, StepOne);
}

int32_t RedoStep(TKlvEditUndoList& RedoList, TKlvEditUndoList& UndoList, bool GroupUndo,
                 const std::function<void()>& StepOne) {
  const int32_t Count = Walk(RedoList, UndoList, GroupUndo, &IsBeginMarker, StepOne);
  CarryGroupBreak(RedoList, UndoList);
  return Count;
}

}  // namespace klv::editor

// ---- The line journal ---------------------------------------------------------------------

void TKlvLinePack::TPart::Reserve(size_t Lines, size_t Bytes) {
  if (Ends.size() + Lines > Ends.capacity()) Ends.reserve(std::max(Ends.size() + Lines, 2 * Ends.capacity()));
  if (Size + Bytes <= Cap && (Owned != nullptr || Text == nullptr)) return;
  const size_t NewCap = std::max(Size + Bytes, 2 * Cap);
  if (Owned == nullptr && Text != nullptr) {
    // Handed over: the pack starts a block of its own.
    std::unique_ptr<char, klv::editor::TFreeDeleter> B(static_cast<char*>(klv::editor::AllocBig(NewCap)));
    if (Size != 0) std::memcpy(B.get(), Text, Size);
    Owned = std::move(B);
  } else {
    void* P = klv::editor::ReallocBig(Owned.get(), NewCap);
    if (P == nullptr) throw std::bad_alloc();
    (void)Owned.release();
    Owned.reset(static_cast<char*>(P));
  }
  Text = Owned.get();
  Cap = NewCap;
}

TKlvLinePack::TPart::TPart(const TPart& P) : Ends(P.Ends), Codes(P.Codes) {
  if (P.Size != 0) {
    Owned.reset(static_cast<char*>(klv::editor::AllocBig(P.Size)));
    std::memcpy(Owned.get(), P.Text, P.Size);
    Text = Owned.get();
    Size = Cap = P.Size;
  }
}

TKlvLinePack::TPart& TKlvLinePack::TPart::operator=(const TPart& P) {
  if (this != &P) *this = TPart(P);
  return *this;
}

namespace {
// Bytes of lines From..End-1: counted first, so that a block of many lines is copied once.
size_t LineBytes(const TKlvEditStringList& Lines, int32_t From, int32_t End) {
  size_t N = 0;
  for (int32_t L = From; L < End; ++L) N += size_t(Lines.GetLineLength(L));
  return N;
}
}  // namespace

void TKlvLinePack::AppendLines(const TKlvEditStringList& Lines, int32_t From, int32_t End) {
  if (From >= End) return;
  FBody.Reserve(size_t(End - From), LineBytes(Lines, From, End));
  for (int32_t L = From; L < End; ++L) FBody.Push(Lines.GetLineView(L), Lines.GetLineFlags(L).BreakCode());
}

void TKlvLinePack::ReserveLines(const TKlvEditStringList& Lines, int32_t From, int32_t End) {
  if (From < End) FBody.Reserve(size_t(End - From), LineBytes(Lines, From, End));
}

void TKlvLinePack::PrependLines(const TKlvEditStringList& Lines, int32_t From, int32_t End) {
  if (From >= End) return;
  FHead.Reserve(size_t(End - From), LineBytes(Lines, From, End));
  for (int32_t L = End - 1; L >= From; --L) FHead.Push(Lines.GetLineView(L), Lines.GetLineFlags(L).BreakCode());
}

void TKlvLinePack::TakeLines(TKlvEditStringList& Lines, int32_t From, int32_t Gone, int32_t End) {
  // A paste's block holds its lines but the first and the last (each joined with the
  // text around the paste): it begins at the first or the second line that goes.
  const int32_t Last = End - 1;
  for (int32_t First = std::max(From, Gone); First <= std::max(From, Gone) + 1; ++First) {
    if (FBody.Size != 0 || !FBody.Ends.empty() || Last - First < 2) break;
    FBody.Ends.reserve(size_t(Last - First) + 1);
    size_t Bytes = 0, Cap = 0;
    std::unique_ptr<char, klv::editor::TFreeDeleter> Block =
        Lines.DetachBlock(First, Last - First, FBody.Ends, Bytes, Cap);
    if (Block == nullptr) continue;
    // The lines before the block go in front, the last after it.
    for (int32_t L = First - 1; L >= From; --L) FHead.Push(Lines.GetLineView(L), Lines.GetLineFlags(L).BreakCode());
    for (int32_t L = First; L < Last; ++L)
      if (const uint8_t Code = Lines.GetLineFlags(L).BreakCode()) FBody.Codes.emplace_back(uint32_t(L - First), Code);
    FBody.Text = Block.get();
    FBody.Owned = std::move(Block);
    FBody.Size = Bytes;
    FBody.Cap = Cap;
    FBody.Push(Lines.GetLineView(Last), Lines.GetLineFlags(Last).BreakCode());
    return;
  }
  AppendLines(Lines, From, End);
}

TKlvLineBreakStyle TKlvLinePack::BreakOf(const TKlvEditStringList& Lines, size_t K) const {
  const uint8_t Code = BreakCode(K);
  return Code == 0 ? Lines.GetLineBreakStyle() : static_cast<TKlvLineBreakStyle>(Code - 1);
}

void TKlvLinePack::AssignOne(std::string_view S, uint8_t Code) {
  TPart One;
  One.Push(S, Code);  // S may lie in the pack
  FHead = TPart();
  FBody = std::move(One);
}

void TKlvLineJournal::BeforePartChange(const TKlvEditStringList& Lines, int32_t Index, int32_t Pos, int32_t Count) {
  if (FActive) {
    BeforeChange(Lines, Index, 1, 1);
    return;
  }
  const std::string_view Line = Lines.GetLineView(Index);
  FActive = true;
  FImage.First = Index;
  FImage.NewCount = 1;
  FImage.Old.AssignOne(Line.substr(size_t(Pos), size_t(Count)), Lines.GetLineFlags(Index).BreakCode());
  FImage.Head = Pos;
  FImage.Tail = int32_t(Line.size()) - Pos - Count;
}

void TKlvLineJournal::BeforeChange(const TKlvEditStringList& Lines, int32_t Index, int32_t Count, int32_t NewCount) {
  TKlvUndoLineImage& I = FImage;
  if (FActive && (I.Head != 0 || I.Tail != 0)) {
    // A second change of the edit: the kept middle becomes the whole old line again, from
    // the line as the first change left it.
    const std::string_view Now = Lines.GetLineView(I.First);
    std::string Old;
    Old.reserve(size_t(I.Head) + I.Old[0].size() + size_t(I.Tail));
    Old.append(Now.substr(0, size_t(I.Head)));
    Old.append(I.Old[0]);
    Old.append(Now.substr(Now.size() - size_t(I.Tail)));
    I.Old.AssignOne(Old, I.Old.BreakCode(0));
    I.Head = I.Tail = 0;
  }
  if (!FActive) {
    FActive = true;
    I.First = Index;
    I.NewCount = 0;
    I.Old.clear();
  }
  // Outside the window the lines are still those before the change: widen the window
  // over [Index, Index + Count) with them.
  if (Index < I.First) {
    I.Old.PrependLines(Lines, Index, I.First);
    I.NewCount += I.First - Index;
    I.First = Index;
  }
  const int32_t End = Index + Count;
  const int32_t From = I.First + I.NewCount;
  I.Old.AppendLines(Lines, From, End);
  if (End > From) I.NewCount += End - From;
  I.NewCount += NewCount - Count;
}

void TKlvLinesDeleter::operator()(TKlvEditStringList* Lines) const { delete Lines; }

TKlvUndoLineImage::TKlvUndoLineImage(const TKlvUndoLineImage& I)
    : First(I.First),
      NewCount(I.NewCount),
      Old(I.Old),
      Head(I.Head),
      Tail(I.Tail),
      CaretBefore(I.CaretBefore),
      BlockBeginBefore(I.BlockBeginBefore),
      BlockEndBefore(I.BlockEndBefore),
      CaretAfter(I.CaretAfter),
      BlockBeginAfter(I.BlockBeginAfter),
      BlockEndAfter(I.BlockEndAfter) {
  // (WholeScanned stays 0: the copy may serve another control, of another highlighter.)
  if (!I.Whole) return;
  Whole.reset(new TKlvEditStringList());
  Whole->SetTabWidth(I.Whole->GetTabWidth());
  Whole->SetLineBreakStyle(I.Whole->GetLineBreakStyle());
  for (int32_t K = 0; K < I.Whole->GetCount(); ++K) {
    Whole->Add(std::string(I.Whole->GetLineView(K)));
    Whole->SetLineBreak(K, I.Whole->GetLineBreak(K));
    Whole->PutRange(K, I.Whole->GetRange(K));
  }
}

bool TKlvLineJournal::CanKeepWhole() const {
  return !FActive || FImage.Whole || FImage.Old.size() + size_t(FImage.NewCount) <= kWholeAfterLines;
}

void TKlvLineJournal::PutBackWindow(TKlvEditStringList& Lines) const {
  const TKlvUndoLineImage& I = FImage;
  const int32_t OldCount = int32_t(I.Old.size());
  std::string First;  // a line changed in part, whole again
  if (OldCount > 0 && (I.Head != 0 || I.Tail != 0)) {
    const std::string_view Now = Lines.GetLineView(I.First);
    First.append(Now.substr(0, size_t(I.Head))).append(I.Old[0]).append(Now.substr(Now.size() - size_t(I.Tail)));
  }
  if (OldCount > I.NewCount)
    Lines.InsertLines(I.First + I.NewCount, OldCount - I.NewCount);
  else if (I.NewCount > OldCount)
    Lines.DeleteLines(I.First + OldCount, I.NewCount - OldCount);
  for (int32_t K = 0; K < OldCount; ++K) {
    Lines.PutView(I.First + K, K == 0 && (I.Head != 0 || I.Tail != 0) ? std::string_view(First) : I.Old[size_t(K)]);
    Lines.SetLineBreak(I.First + K, I.Old.BreakOf(Lines, size_t(K)));
  }
}

void TKlvLineJournal::KeepWhole(std::unique_ptr<TKlvEditStringList, TKlvLinesDeleter> Old, int32_t NewCount,
                                uint64_t Scanned) {
  // Changes earlier in the edit: the text before it is the one already set aside whole,
  // or Old once their window has been put back in it.
  if (FActive && FImage.Whole) {
    FImage.NewCount = NewCount;
    return;
  }
  // Lines put back from the window carry the ranges of the text after the earlier changes.
  FImage.WholeScanned = FActive ? 0 : Scanned;
  if (FActive) PutBackWindow(*Old);
  // Later changes of the edit fall inside the window, which covers the whole text: they
  // only move its end (see BeforeChange).
  FActive = true;
  FImage.First = 0;
  FImage.NewCount = NewCount;
  FImage.Old.clear();
  FImage.Head = FImage.Tail = 0;
  FImage.Whole = std::move(Old);
}

void TKlvLineJournal::ExpectLines(const TKlvEditStringList& Lines, int32_t From, int32_t End) {
  // Lines already in the window are not asked for again.
  if (FActive) From = std::max(From, FImage.First + FImage.NewCount);
  FImage.Old.ReserveLines(Lines, From, End);
}

std::unique_ptr<TKlvUndoLineImage> TKlvLineJournal::Take() {
  if (!FActive) return nullptr;
  auto R = std::make_unique<TKlvUndoLineImage>(std::move(FImage));
  Reset();
  return R;
}

void TKlvLineJournal::Reset() {
  FActive = false;
  FImage = TKlvUndoLineImage();
}
