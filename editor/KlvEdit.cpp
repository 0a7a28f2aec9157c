// The edit control object: what it owns, its options and state, the paint lock and the
// status reports, its reaction to buffer changes, undo and redo, coordinates, the caret
// and scrolling.
#include "editor/KlvEdit.h"
#include "editor/KlvEdit_Scopes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "classlib/AppEvnts.h"
#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "platform/win32.h"
#include "platform/win32_imm.h"
#include "platform/win32_shell.h"

// Joins a text buffer, two undo lists, a caret and a scrolled window into one edit control. The
// buffer announces its changes through events hooked in the constructor, and the handlers keep
// wrapping, range scanning, repaint areas and scroll bars in step. Lines replaced inside an edit
// go to a journal, are flushed as an image onto an undo item, and undo and redo exchange that
// image with the buffer. While the paint lock is held, caret, scroll bar and status work is only
// noted in flags, and the last release carries it out. Lines and columns count from 1, buffer
// indexes from 0.
KLV_CLASS_IMPL(TCustomKlvEdit)
KLV_CLASS_IMPL(TKlvEdit)
KLV_CLASS_IMPL(EKlvEditError)
KLV_CLASS_IMPL(TKlvEditPlugin)

using klv::editor::TPaintBatch;
using klv::editor::TScanBatch;
using klv::editor::TScoped;
using klv::editor::TUndoBlock;

namespace {

// The shared scroll hint window.
THintWindow* gScrollHint = nullptr;

// Multiplies before it divides, in 64 bits, and cuts the quotient towards zero; a zero divisor
// gives 0. So 50000 on a range of 100000 becomes 50000 * 32767 / 100000 = 16383 on the scaled
// scroll bar.
int64_t MulDiv64(int64_t A, int64_t B, int64_t C) { return C == 0 ? 0 : A * B / C; }

}  // namespace

// ---- Construction -----------------------------------------------------------------------

TCustomKlvEdit::TCustomKlvEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  FLines = std::make_unique<TKlvEditStringList>();
  // The two OnBefore events feed the undo journal and must come while the old lines are still in
  // the buffer. The other events tell the view what has been or is being changed.
  FLines->OnChange = MakeEvent(this, &TCustomKlvEdit::HandleLinesChanged);
  FLines->OnChanging = MakeEvent(this, &TCustomKlvEdit::LinesChanging);
  FLines->OnCleared = MakeEvent(this, &TCustomKlvEdit::ListCleared);
  FLines->OnDeleted = MakeEvent(this, &TCustomKlvEdit::ListDeleted);
  FLines->OnInserted = MakeEvent(this, &TCustomKlvEdit::ListInserted);
  FLines->OnPut = MakeEvent(this, &TCustomKlvEdit::ListPutted);
  FLines->OnBeforeChange = MakeEvent(this, &TCustomKlvEdit::LinesBeforeChange);
  FLines->OnBeforePartChange = MakeEvent(this, &TCustomKlvEdit::LinesBeforePartChange);
  FLines->SetTabWidth(FTabWidth);
  FFontDummy = std::make_unique<TFont>();
  FUndoList = std::make_unique<TKlvEditUndoList>();
  // Blocks are watched on the undo list only: an open block there keeps an edit's journal going.
  // The redo list reports just the items it gets, through the same handler, which tells the lists
  // apart by the sender.
  FUndoList->OnAddedUndo = MakeEvent(this, &TCustomKlvEdit::HandleUndoAdded);
  FUndoList->OnBlockBegun = MakeEvent(this, &TCustomKlvEdit::UndoBlockBegun);
  FUndoList->OnBlockEnded = MakeEvent(this, &TCustomKlvEdit::UndoBlockEnded);
  FRedoList = std::make_unique<TKlvEditUndoList>();
  FRedoList->OnAddedUndo = MakeEvent(this, &TCustomKlvEdit::HandleUndoAdded);
  FSelectedColor = std::make_unique<TKlvSelectedColor>();
  FSelectedColor->OnChange = MakeEvent(this, &TCustomKlvEdit::SelectedColorsChanged);
  FBookMarkOpt = std::make_unique<TKlvBookMarkOpt>(this);
  FBookMarkOpt->OnChange = MakeEvent(this, &TCustomKlvEdit::BookmarkOptionsChanged);
  FGutter = std::make_unique<TKlvGutter>();
  FGutter->OnChange = MakeEvent(this, &TCustomKlvEdit::GutterChanged);
  FWordWrapGlyph = std::make_unique<TKlvGlyph>(nullptr, "KlvEditWrapped", clLime);
  FWordWrapGlyph->OnChange = MakeEvent(this, &TCustomKlvEdit::WordWrapGlyphChanged);
  SetColor(clWindow);
  SetParentColor(false);
  SetParentFont(false);
  TFont* F = GetFont();
  F->SetName("Courier New");
  F->SetSize(10);
  F->SetCharset(DEFAULT_CHARSET);
  FTextDrawer = std::make_unique<TheTextDrawer>(StyleIndexBold, F);
  FKbdHandler = std::make_unique<TKlvEditKbdHandler>();
  FKeystrokes = std::make_unique<TKlvEditKeyStrokes>(this);
  ResetKeystrokes();
  FMarkList = std::make_unique<TKlvEditMarkList>(this);
  FMarkList->OnChange = MakeEvent(this, &TCustomKlvEdit::MarkListChange);
  FScrollTimer = new TTimer(this);
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetOnTimer(MakeEvent(this, &TCustomKlvEdit::ScrollTimerHandler));
  SetBounds(0, 0, 200, 150);
  SetCursor(crIBeam);
  SetTabStop(true);
  FControlStyle.Include(csOpaque);
  FGutterWidth = FGutter->GetWidth();
  // The text begins 2 pixels to the right of the gutter. The same 2 stands in the window width and
  // in the pixel conversions, so a change here has to be made in those places too.
  FTextOffset = FGutterWidth + 2;
  // The handler returns while the drawer or the gutter is still missing, so the first measuring of
  // the character cell has to be asked for here, once both exist.
  FontChangedHandler(this);
}

TCustomKlvEdit::~TCustomKlvEdit() {
  // Set before anything is released, because SetHighlighter, Notification and MeasureKick look at
  // it and then start no rescan, repaint or background measuring.
  FDestroying = true;
  // The window is destroyed by the base: it stops taking files first.
  if (HandleAllocated() && FOptions.Contains(eoDropFiles)) DragAcceptFiles(FHandle, FALSE);
  // Takes this control off the highlighter's hooks and free notifications, so that a highlighter
  // that lives longer does not call back into it. With FDestroying set no rescan follows.
  SetHighlighter(nullptr);
  if (FSearchEngine) FSearchEngine->RemoveFreeNotification(this);
  FHookedCommandHandlers.clear();
  // The control owns its plug-ins. Each one leaves the list and loses its owner pointer before it
  // is deleted, so its destructor does not erase from the list that this loop is emptying.
  while (!FPlugins.empty()) {
    TKlvEditPlugin* P = FPlugins.back();
    FPlugins.pop_back();
    P->FOwner = nullptr;
    delete P;
  }
  if (gScrollHint && gScrollHint->GetOwner() == this) gScrollHint = nullptr;
  // The buffer's notifications must not reach a half-destroyed control.
  FLines->OnChange = nullptr;
  FLines->OnChanging = nullptr;
  FLines->OnCleared = nullptr;
  FLines->OnDeleted = nullptr;
  FLines->OnInserted = nullptr;
  FLines->OnPut = nullptr;
  FLines->OnBeforeChange = nullptr;
  FLines->OnBeforePartChange = nullptr;
  FUndoList->OnAddedUndo = nullptr;
  FUndoList->OnBlockBegun = nullptr;
  FUndoList->OnBlockEnded = nullptr;
  FRedoList->OnAddedUndo = nullptr;
  FWordWrap.reset();
  FMarkList.reset();
}

// Raises the flag before the inherited step, so that notifications arriving between this call and
// the destructor already find the control going down.
void TCustomKlvEdit::BeforeDestruction() {
  FDestroying = true;
  inherited::BeforeDestruction();
}

// ---- Paint lock and status ------------------------------------------------------------

void TCustomKlvEdit::IncPaintLock() { ++FPaintLock; }

// Undoes one IncPaintLock; a call without a matching lock is ignored. The last release does the
// postponed work in a fixed order: scroll bars, then the correction of a wrapped caret, then the
// system caret, then the status event. The correction sets both a caret flag and a status bit, so
// the last two steps must follow it. Without a window the flags stay set for later.
void TCustomKlvEdit::DecPaintLock() {
  if (FPaintLock <= 0) return;
  --FPaintLock;
  if (FPaintLock != 0 || !HandleAllocated()) return;
  if (FStateFlags.Contains(sfScrollbarChanged)) UpdateScrollBars();
  // In a wrapped view the caret may stand at most one cell behind the last visible column. With 80
  // characters in the window column 81 is allowed, while column 90 is brought back to 81 of the
  // same row. If the caret was only being shown at a row's end, dropping that flag is enough, as
  // the same buffer position is then shown at the start of the next row.
  if (FWordWrap && (FStatusChanges.Contains(scCaretX) || FStatusChanges.Contains(scCaretY)) && FCharsInWindow > 0) {
    const TDisplayCoord D = GetDisplayCaret();
    if (D.Column > FCharsInWindow + 1) {
      if (FCaretAtEOL) {
        FCaretAtEOL = false;
      } else {
        const TDisplayCoord Back = DisplayCoord(FCharsInWindow + 1, D.Row);
        FCaret = DisplayToBufferPos(Back);
        FStatusChanges.Include(scCaretX);
      }
      UpdateLastCaretX();
      FStateFlags.Include(sfCaretChanged);
    }
  }
  if (FStateFlags.Contains(sfCaretChanged)) UpdateCaret();
  if (!FStatusChanges.Empty()) FireStatusChange(FStatusChanges);
}

// Adds to the bits already gathered, so several changes under one paint lock reach the handler as
// a single event when DecPaintLock releases the last lock.
void TCustomKlvEdit::StatusChanged(TKlvStatusChanges AChanges) {
  FStatusChanges += AChanges;
  if (FPaintLock == 0) FireStatusChange(FStatusChanges);
}

// The gathered bits are cleared after a handler has received them. With no handler assigned they
// stay in the set.
void TCustomKlvEdit::FireStatusChange(TKlvStatusChanges Changes) {
  if (!OnStatusChange) return;
  OnStatusChange(this, Changes);
  FStatusChanges.Clear();
}

// ---- Simple properties ----------------------------------------------------------------

void TCustomKlvEdit::LockUndo() {
  FUndoList->Lock();
  FRedoList->Lock();
}

// Has to be paired with LockUndo; both lists are locked and unlocked together, so that neither
// records without the other.
void TCustomKlvEdit::UnlockUndo() {
  FUndoList->Unlock();
  FRedoList->Unlock();
}

std::string TCustomKlvEdit::GetLineText() const {
  if (FCaret.Line >= 1 && FCaret.Line <= FLines->GetCount()) return FLines->Get(FCaret.Line - 1);
  return {};
}

void TCustomKlvEdit::SetLineText(const std::string& Value) {
  if (FCaret.Line >= 1 && FCaret.Line <= FLines->GetCount()) FLines->Put(FCaret.Line - 1, Value);
}

void TCustomKlvEdit::ClearAll() {
  FLines->Clear();
  // A mark is taken off the list before it is deleted, and a bookmark slot that points to it is
  // emptied first, so no slot is left with a pointer to a freed mark. The loop works from the end,
  // so no remaining mark changes its index.
  while (FMarkList->Count() > 0) {
    TKlvEditMark* M = FMarkList->GetMark(FMarkList->Count() - 1);
    FMarkList->DeleteAt(FMarkList->Count() - 1);
    for (auto& B : FBookMarks)
      if (B == M) B = nullptr;
    delete M;
  }
  FUndoList->Clear();
  FRedoList->Clear();
  SetModified(false);
}

// Setting the state by hand also moves the undo list's save point, from which UpdateModifiedStatus
// later derives the flag. The group break goes in before the save point is set, so that the point
// is taken on a list that already holds the break.
void TCustomKlvEdit::SetModified(bool Value) {
  if (Value == FModified) return;
  FModified = Value;
  if (FOptions.Contains(eoGroupUndo) && !Value && FUndoList->CanUndo()) FUndoList->AddGroupBreak();
  FUndoList->SetAtSavePoint(!Value);
  StatusChanged({scModified});
}

// Derives the flag from the save point instead of from the fact that something changed, so undoing
// back to the saved text makes the control unmodified again. The event is sent only when the value
// really turns.
void TCustomKlvEdit::UpdateModifiedStatus() {
  const bool Value = !FUndoList->GetAtSavePoint();
  if (Value == FModified) return;
  FModified = Value;
  StatusChanged({scModified});
}

// Serves both lists. A new item on the undo list makes the redo items worthless, since they start
// from text that no longer exists, and so clears them. Two cases are left out: items a redo step
// records itself, and a group break, which changes no text. The change event waits while the
// sending list has a block open.
void TCustomKlvEdit::HandleUndoAdded(TObject* Sender) {
  UpdateModifiedStatus();
  auto* List = static_cast<TKlvEditUndoList*>(Sender);
  if (List == FUndoList.get() && !FStateFlags.Contains(sfInsideRedo) && FUndoList->PeekItem() &&
      FUndoList->PeekItem()->GetChangeReason() != urGroupBreak)
    FRedoList->Clear();
  if (List->GetBlockCount() == 0) FireChange();
}

void TCustomKlvEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  StatusChanged({scReadOnly});
}

// A handler is registered once; registering it again keeps the first entry together with the data
// pointer given then.
void TCustomKlvEdit::RegisterCommandHandler(const THookedCommandEvent& AHandlerProc, void* AHandlerData) {
  if (!AHandlerProc) return;
  for (const auto& E : FHookedCommandHandlers)
    if (E.FEvent == AHandlerProc) return;
  FHookedCommandHandlers.push_back({AHandlerData, AHandlerProc});
}

void TCustomKlvEdit::UnregisterCommandHandler(const THookedCommandEvent& AHandlerProc) {
  if (!AHandlerProc) return;
  for (size_t I = FHookedCommandHandlers.size(); I-- > 0;)
    if (FHookedCommandHandlers[I].FEvent == AHandlerProc) {
      FHookedCommandHandlers.erase(FHookedCommandHandlers.begin() + std::ptrdiff_t(I));
      return;
    }
}

void TCustomKlvEdit::RemoveFocusControl(TWinControl* aControl) { std::erase(FFocusList, aControl); }

// A plug-in puts itself on its control's list and takes itself off when it goes.
TKlvEditPlugin::TKlvEditPlugin(TCustomKlvEdit* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FPlugins.push_back(this);
}

TKlvEditPlugin::~TKlvEditPlugin() {
  if (FOwner) std::erase(FOwner->FPlugins, this);
}

// Without a highlighter the underscore, digits, Latin letters and the bytes 192 to 255 count as
// identifier characters. IsIdentChar tests the same default ranges by hand, so the two have to be
// changed together.
TKlvCharSet TCustomKlvEdit::GetIdentChars() const {
  if (FHighlighter) return FHighlighter->GetIdentifierChars();
  TKlvCharSet S("_");
  S.IncludeRange('0', '9');
  S.IncludeRange('A', 'Z');
  S.IncludeRange('a', 'z');
  S.IncludeRange(192, 255);
  return S;
}

// With a highlighter this is stricter than GetIdentChars: a character that is also a word break
// does not count.
bool TCustomKlvEdit::IsIdentChar(char C) const {
  if (FHighlighter)
    return FHighlighter->GetIdentifierChars().Contains(C) && !FHighlighter->GetWordBreakChars().Contains(C);
  // A plain char may be signed, and byte 233 would then be -23 and fail the test against 192. The
  // cast makes the comparisons work on 0 to 255.
  const auto B = static_cast<uint8_t>(C);
  return (B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_' || B >= 192;
}

void TCustomKlvEdit::SetMaxUndo(int32_t Value) {
  if (Value < 0) return;
  FUndoList->SetMaxUndoActions(Value);
  FRedoList->SetMaxUndoActions(Value);
}

// The journal goes with the lists: lines kept for a running edit would otherwise be hung onto an
// item of a later one. The serial is moved to the newest number given out, so that FlushJournal
// regards only items added from now on as belonging to the next edit.
void TCustomKlvEdit::ClearUndo() {
  FUndoList->Clear();
  FRedoList->Clear();
  FJournal.Reset();
  FJournalStarted = false;
  FJournalSerial = FUndoList->GetLastSerial();
}

// ---- Exact undo records -------------------------------------------------------------------
//
// Every edit of the control's own (a command, a paste, a replacement, a drop ...) runs
// inside an edit scope or an undo block. The buffer reports each change before it is
// made, and the journal keeps the lines it replaces; when the outermost scope or block
// ends, the image of the whole edit goes to the newest undo item the edit added, and the
// edit's other items are marked covered. Undo and redo then put whole lines back instead
// of replaying each item's text through the insertion primitives, which trim trailing
// blanks, pad short lines and read the selection mode, and so could not always give back
// what was there. Changes made outside any edit (loading, the application writing lines
// directly) are not recorded, as before.

void TCustomKlvEdit::StartJournal() {
  // The caret and selection noted here become the image's Before fields, which is what undo puts
  // back. It must therefore run before the edit moves either of them.
  FJournalStarted = true;
  FJournalCaret = FCaret;
  FJournalBlockBegin = FBlockBegin;
  FJournalBlockEnd = FBlockEnd;
}

// Only the outermost scope starts a journal, and not when an undo block is already open or lines
// are already kept, for then an earlier start has noted the caret. The serial remembered here
// divides the items of this edit from the older ones.
void TCustomKlvEdit::BeginEditScope() {
  if (FEditScope++ == 0 && FUndoList->GetBlockCount() == 0 && FJournal.Empty()) {
    StartJournal();
    FJournalSerial = FUndoList->GetLastSerial();
  }
}

// Scopes and undo blocks may be nested in either order, and the one that ends last flushes. If a
// block is still open here, UndoBlockEnded does it.
void TCustomKlvEdit::EndEditScope() {
  // Inside undo and redo the lists are being moved, not recorded to.
  if (--FEditScope == 0 && FUndoList->GetBlockCount() == 0 && !FJournalOff) FlushJournal();
}

// An undo block opened outside any edit scope (by the application, or by a paste or a
// replacement called directly) is an edit of its own.
void TCustomKlvEdit::UndoBlockBegun(TObject*) {
  if (FEditScope == 0 && FJournal.Empty()) {
    StartJournal();
    FJournalSerial = FUndoList->GetLastSerial();
  }
}

// Leaves the flush to EndEditScope while a scope is still open, so a command that opens and closes
// several blocks still ends up with one image.
void TCustomKlvEdit::UndoBlockEnded(TObject*) {
  if (FEditScope == 0 && !FJournalOff) FlushJournal();
}

bool TCustomKlvEdit::Journaling() const { return !FJournalOff && (FEditScope > 0 || FUndoList->GetBlockCount() > 0); }

// Runs before the buffer changes, so FLines still holds the Count lines that NewCount lines are
// about to replace. The caret is noted here only if no start is on record, as after a flush in the
// middle of an open scope.
void TCustomKlvEdit::LinesBeforeChange(TObject*, int32_t Index, int32_t Count, int32_t NewCount) {
  if (!Journaling()) return;
  if (FJournal.Empty() && !FJournalStarted) StartJournal();
  FJournal.BeforeChange(*FLines, Index, Count, NewCount);
}

// The same for a change inside one line: the journal is told the position and the count of what
// will change, besides the line itself.
void TCustomKlvEdit::LinesBeforePartChange(TObject*, int32_t Index, int32_t Pos, int32_t Count) {
  if (!Journaling()) return;
  if (FJournal.Empty() && !FJournalStarted) StartJournal();
  FJournal.BeforePartChange(*FLines, Index, Pos, Count);
}

namespace {

// A long line changed in place keeps only what changed in its image: the bytes it still
// shares with the line now in its place at either end are dropped (see Head and Tail).
void CompactLineImage(TKlvUndoLineImage& Image, std::string_view Now) {
  constexpr size_t MinLength = 4096;
  // Takes only an image of one line replaced by one line that has not been shortened yet. Head and
  // Tail are counted on the whole old line, so shortening a second time would make them wrong.
  if (Image.Old.size() != 1 || Image.NewCount != 1 || Image.Head != 0 || Image.Tail != 0) return;
  const std::string_view Old = Image.Old[0];
  if (Old.size() < MinLength) return;
  const size_t Limit = std::min(Old.size(), Now.size());
  // Compared a page at a time first: the line may run to megabytes.
  constexpr size_t Page = 4096;
  size_t Head = 0;
  while (Head + Page <= Limit && std::memcmp(Old.data() + Head, Now.data() + Head, Page) == 0) Head += Page;
  while (Head < Limit && Old[Head] == Now[Head]) ++Head;
  // The tail may use only what the head has left of the shorter line, or the two would overlap.
  // With the length test left aside, old "aaa" against new "aa" gives a head of 2, no room for a
  // tail, and "a" as the kept middle.
  size_t Tail = 0;
  while (Tail + Page <= Limit - Head &&
         std::memcmp(Old.data() + Old.size() - Tail - Page, Now.data() + Now.size() - Tail - Page, Page) == 0)
    Tail += Page;
  while (Tail < Limit - Head && Old[Old.size() - 1 - Tail] == Now[Now.size() - 1 - Tail]) ++Tail;
  Image.Old.AssignOne(Old.substr(Head, Old.size() - Head - Tail), Image.Old.BreakCode(0));
  Image.Head = int32_t(Head);
  Image.Tail = int32_t(Tail);
}

// An undo image whose kept lines take this many bytes gives its block to the lines.
constexpr size_t kShareImageBytes = size_t{64} << 10;

// The whole old text of line K of Image, with Now the line in its place.
std::string OldLine(const TKlvUndoLineImage& Image, size_t K, std::string_view Now) {
  if (K != 0 || (Image.Head == 0 && Image.Tail == 0)) return std::string(Image.Old[K]);
  // The line in place is the one the image was taken against, unless the application
  // wrote it outside an edit meanwhile: then no more than it holds is taken.
  const size_t Head = std::min(size_t(Image.Head), Now.size());
  const size_t Tail = std::min(size_t(Image.Tail), Now.size() - Head);
  std::string L;
  L.reserve(Head + Image.Old[0].size() + Tail);
  L.append(Now.substr(0, Head));
  L.append(Image.Old[0]);
  L.append(Now.substr(Now.size() - Tail));
  return L;
}

}  // namespace

// Compares line ends as well as text, since an edit that only changes a line's break is still a
// change. A whole kept text, a different number of lines or a range running past the buffer's end
// counts as changed without a comparison.
bool TCustomKlvEdit::ImageChangesNothing(const TKlvUndoLineImage& I) const {
  if (I.Whole || int32_t(I.Old.size()) != I.NewCount || I.First + I.NewCount > FLines->GetCount()) return false;
  if (I.Head != 0 || I.Tail != 0) return false;  // a line changed in part is taken as changed
  for (int32_t K = 0; K < I.NewCount; ++K)
    if (FLines->GetLineView(I.First + K) != I.Old[size_t(K)] ||
        FLines->GetLineFlags(I.First + K).BreakCode() != I.Old.BreakCode(size_t(K)))
      return false;
  return true;
}

// Closes an edit. It looks for the newest item the edit added, takes the replaced lines from the
// journal, completes the image with the caret and selection of now, and marks the edit's remaining
// items as covered. Early ends still leave the journal ready for the next edit.
void TCustomKlvEdit::FlushJournal() {
  // The newest item this edit added closes it; an edit that changed lines while undo
  // was locked stays unrecorded. Items added by an edit that changed nothing get an image that
  // changes nothing, so that undoing them cannot change the text either.
  TKlvEditUndoItem* Target = nullptr;
  // Starts one past the last item, so that the covering loop further down has nothing to do when
  // the edit added no items.
  int32_t Oldest = FUndoList->ItemCount();
  for (int32_t I = FUndoList->ItemCount() - 1; I >= 0; --I) {
    TKlvEditUndoItem* It = FUndoList->Item(I);
    // The walk goes from newest to oldest and relies on serials rising along the list: the first
    // one that is not newer than the mark belongs to an earlier edit.
    if (It->FSerial <= FJournalSerial) break;
    Oldest = I;
    if (!Target && It->FChangeReason != urGroupBreak && !It->FImage && !It->FCovered) Target = It;
  }
  std::unique_ptr<TKlvUndoLineImage> Image =
      FJournal.Empty() ? (Target ? std::make_unique<TKlvUndoLineImage>() : nullptr) : FJournal.Take();
  // Lines written again as they were (a replace-all whose replacement equals what it
  // found) are no change to record.
  if (!Target && Image && !FUndoList->IsLocked() && !ImageChangesNothing(*Image)) {
    // The edit changed lines without recording an item (a trimmed line under a column
    // insertion of empty pieces): an item of its own carries the change, or undoing
    // the edits before it would start from text they never left.
    FUndoList->AddChange(urInsert, FCaret, FCaret, "", smNormal);
    // The list may have taken nothing, so the serial is checked before the item on top is treated
    // as the one just added. Otherwise an older edit's item would be given this edit's image.
    TKlvEditUndoItem* Added = FUndoList->PeekItem();
    if (Added && Added->FSerial > FJournalSerial) {
      Target = Added;
      Oldest = FUndoList->ItemCount() - 1;
    }
  }
  // If nothing noted the caret before, the present one serves as the state before the edit.
  if (!FJournalStarted) StartJournal();
  FJournalStarted = false;
  // Moved forward before the return below, so the items of this edit are not counted again as part
  // of the next one, even when no image is stored.
  FJournalSerial = FUndoList->GetLastSerial();
  if (!Target || !Image) return;
  Image->CaretBefore = FJournalCaret;
  Image->BlockBeginBefore = FJournalBlockBegin;
  Image->BlockEndBefore = FJournalBlockEnd;
  Image->CaretAfter = FCaret;
  Image->BlockBeginAfter = FBlockBegin;
  Image->BlockEndAfter = FBlockEnd;
  // One edit undoes as one step: its items share the closing item's number.
  for (int32_t I = Oldest; I < FUndoList->ItemCount(); ++I) {
    TKlvEditUndoItem* It = FUndoList->Item(I);
    if (It == Target || It->FChangeReason == urGroupBreak || It->FImage || It->FCovered) continue;
    // A covered item without an image changes no text when it is stepped: StepImageItem just
    // carries it over to the other list. The text comes back through the one image on the closing
    // item, and the shared change number keeps them in one step.
    It->FCovered = true;
    It->FChangeNumber = Target->FChangeNumber;
  }
  // Comparing with the line now in the buffer is right only at the end of the edit, when that line
  // has its final text.
  if (Image->Old.size() == 1 && Image->NewCount == 1 && Image->First < FLines->GetCount())
    CompactLineImage(*Image, FLines->GetLineView(Image->First));
  Target->FImage = std::move(Image);
}

std::unique_ptr<TKlvUndoLineImage> TCustomKlvEdit::ApplyLineImage(TKlvUndoLineImage& Image) {
  auto Inverse = std::make_unique<TKlvUndoLineImage>();
  const int32_t First = Image.First, NewCount = Image.NewCount, OldCount = int32_t(Image.Old.size());
  Inverse->First = First;
  Inverse->NewCount = OldCount;
  Inverse->CaretBefore = Image.CaretAfter;
  Inverse->BlockBeginBefore = Image.BlockBeginAfter;
  Inverse->BlockEndBefore = Image.BlockEndAfter;
  Inverse->CaretAfter = Image.CaretBefore;
  Inverse->BlockBeginAfter = Image.BlockBeginBefore;
  Inverse->BlockEndAfter = Image.BlockEndBefore;
  // A whole text kept aside comes back by exchanging the lines, and what it replaces goes
  // aside the same way. Only while a load still reports its lines is it copied back.
  if (Image.Whole) {
    const int32_t Before = FLines->GetCount();
    const uint64_t Scanned = ScannedEpoch();
    // The exchange must not be journaled: what it replaces already goes into the inverse image.
    TScoped<bool> Off(FJournalOff, true);
    if (FLines->ExchangeLines(*Image.Whole)) {
      const int32_t After = FLines->GetCount();
      if (After > Before) DoLinesInserted(Before + 1, After - Before);
      if (Before > After) DoLinesDeleted(After + 1, Before - After);
      // The text comes back with the ranges its scan stored before it went: when that scan
      // had finished, under the same highlighter, nothing of it waits for a scan again.
      if (FHighlighter && Image.WholeScanned != 0 && Image.WholeScanned == FScanEpoch) {
        FScanQueue.Clear();
        FProvFrom = FProvTo = 0;
        ScanKick();
      }
      Inverse->NewCount = After;
      Inverse->Whole = std::move(Image.Whole);
      Inverse->WholeScanned = Scanned;
      return Inverse;
    }
    // The exchange was refused, so the kept text is turned into ordinary image lines. With Whole
    // emptied the second call takes the path below and cannot come back here.
    Image.Old.AppendLines(*Image.Whole, 0, Image.Whole->GetCount());
    Image.Whole.reset();
    return ApplyLineImage(Image);
  }
  // The lines both sides have are overwritten in place; only the difference is inserted or deleted
  // after them. What is in the buffer now has to be captured for the inverse before the first
  // write.
  const int32_t Common = std::min(NewCount, OldCount);
  // Lines that go (an undone paste) are taken with their block where they have one.
  if (NewCount > OldCount)
    Inverse->Old.TakeLines(*FLines, First, First + Common, First + NewCount);
  else
    Inverse->Old.AppendLines(*FLines, First, First + NewCount);
  // The guards end in reverse order: the block is unpinned first, then the buffer's update ends,
  // and the journal comes back on last, so whatever the end of the update sets off is still not
  // journaled.
  TScoped<bool> Off(FJournalOff, true);
  FLines->BeginUpdate();
  TScopeExit EndUpdate([this] { FLines->EndUpdate(); });
  // Many lines go back: they stay where the image kept them, in its block, which the
  // line buffer takes over (the image is spent), instead of each being copied again.
  const char* Shared = nullptr;
  if (Image.Old.BackBytes() >= kShareImageBytes) {
    // The size is read while the image still has the block. The raw pointer is kept beside it,
    // because ownership passes to the buffer and the block must be named again when it is
    // unpinned.
    const size_t Bytes = Image.Old.BackBytes();
    std::unique_ptr<char, klv::editor::TFreeDeleter> Block = Image.Old.HandOverBack();
    Shared = Block.get();
    FLines->ShareBlock(std::move(Block), Bytes);
  }
  TScopeExit Unpin([&] { FLines->UnpinBlock(Shared); });
  for (int32_t K = 0; K < Common; ++K) {
    const std::string_view Now = FLines->GetLineView(First + K);
    if (K == 0 && (Image.Head != 0 || Image.Tail != 0)) {
      // The old line is built as a string of its own, since Now looks into the very line that Put
      // is about to replace. Lines that are already equal are not written, so they cause no rescan
      // or repaint.
      const std::string Old = OldLine(Image, 0, Now);
      if (Now != Old) FLines->Put(First, Old);
    } else if (Now != Image.Old[size_t(K)]) {
      FLines->PutView(First + K, Image.Old[size_t(K)]);
    }
  }
  if (OldCount > NewCount) {
    // The inserted lines are filled one by one from the image and only then reported, counted from
    // 1. Were they reported earlier, the receiver would see lines without their text.
    FLines->InsertLines(First + Common, OldCount - Common);
    for (int32_t K = Common; K < OldCount; ++K) FLines->PutView(First + K, Image.Old[size_t(K)]);
    DoLinesInserted(First + Common + 1, OldCount - Common);
  } else if (NewCount > OldCount) {
    FLines->DeleteLines(First + Common, NewCount - Common);
    DoLinesDeleted(First + Common + 1, NewCount - Common);
  }
  // The lines end as they did (an edit that split or joined lines moved their ends).
  for (int32_t K = 0; K < OldCount; ++K) FLines->SetLineBreak(First + K, Image.Old.BreakOf(*FLines, size_t(K)));
  if (Inverse->Old.size() == 1 && Inverse->NewCount == 1) CompactLineImage(*Inverse, FLines->GetLineView(First));
  return Inverse;
}

// Returns false for an item that has neither an image nor a cover, and the caller then replays it.
// Otherwise the image is applied, the item moves to Target with the inverse, and the caret is left
// due. When a step takes several items, the last image applied decides where the caret goes.
bool TCustomKlvEdit::StepImageItem(TKlvEditUndoItem& Item, TKlvEditUndoList& Target) {
  if (!Item.FImage && !Item.FCovered) return false;
  std::unique_ptr<TKlvUndoLineImage> Inverse;
  if (Item.FImage) {
    Inverse = ApplyLineImage(*Item.FImage);
    FImageCaret = {Item.FImage->CaretBefore, Item.FImage->BlockBeginBefore, Item.FImage->BlockEndBefore};
    FImageCaretDue = true;
  }
  // Target may take nothing, for instance while it is locked. A serial above this one proves that
  // the item on top is the new one and may be given the inverse.
  const uint64_t Before = Target.GetLastSerial();
  // The item is spent: its text moves on rather than being copied (it may be megabytes).
  Target.AddChange(Item.FChangeReason, Item.FChangeStartPos, Item.FChangeEndPos, std::move(Item.FChangeStr),
                   Item.FChangeSelMode);
  TKlvEditUndoItem* Added = Target.PeekItem();
  if (Added && Added->FSerial > Before) {
    Added->FImage = std::move(Inverse);
    Added->FCovered = Item.FCovered;
  }
  return true;
}

// Runs once at the end of a history step, when the text is complete; a caret set between two items
// could be clamped to a line that is about to change.
void TCustomKlvEdit::RestoreImageCaret() {
  if (!FImageCaretDue) return;
  FImageCaretDue = false;
  // With scrolling past the line end allowed for this call, a caret that stood behind the end
  // before the edit is not pulled back to it. The option returns to its old state by itself.
  TScoped<TKlvEditorOptions> PastEol(FOptions, FOptions + eoScrollPastEol);
  SetCaretXYEx(false, FImageCaret[0]);
  if (FImageCaret[1] == FImageCaret[0] && FImageCaret[2] == FImageCaret[0]) {
    // No selection, only the caret: it stays where the caret is, also past the line's end,
    // as it was before the edit.
    FBlockBegin = FBlockEnd = FCaret;
  } else {
    FBlockBegin = FImageCaret[1];
    FBlockEnd = FImageCaret[2];
    ClampBlockPoint(FBlockBegin);
    ClampBlockPoint(FBlockEnd);
  }
  InvalidateLines(1, INT32_MAX);
  EnsureCursorPosVisible();
  StatusChanged({scSelection});
}

void TCustomKlvEdit::SetActiveLineColor(TColor Value) {
  if (FActiveLineColor == Value) return;
  FActiveLineColor = Value;
  InvalidateLine(FCaret.Line);
}

void TCustomKlvEdit::SetBorderStyle(TKlvBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomKlvEdit::SetExtraLineSpacing(int32_t Value) {
  FExtraLineSpacing = Value;
  FontChanged();
}

void TCustomKlvEdit::SetFont(TFont* Value) { GetFont()->Assign(Value); }

void TCustomKlvEdit::FontChangedHandler(TObject*) {
  if (!FTextDrawer || !FGutter) return;  // during construction
  TFont* F = GetFont();
  TFont* Use = F;
  // A proportional font is drawn in fixed cells: a copy with fixed pitch forced.
  if (F->GetPitch() != fpFixed) {
    FFontDummy->Assign(F);
    FFontDummy->SetPitch(fpFixed);
    Use = FFontDummy.get();
  }
  FTextDrawer->SetBaseFont(Use);
  FontChanged();
  // Without a window SizeOrFontChanged returns before it gets to the gutter, but the gutter's
  // width depends on the character width in that case too.
  if (FGutter->GetShowLineNumbers()) GutterChanged(this);
}

void TCustomKlvEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  InvalidateSelection();
}

void TCustomKlvEdit::SetInsertCaret(TKlvEditCaretType Value) {
  if (FInsertCaret == Value) return;
  FInsertCaret = Value;
  InitializeCaret();
}

void TCustomKlvEdit::SetOverwriteCaret(TKlvEditCaretType Value) {
  if (FOverwriteCaret == Value) return;
  FOverwriteCaret = Value;
  InitializeCaret();
}

void TCustomKlvEdit::SetInsertMode(bool Value) {
  if (FInserting == Value) return;
  FInserting = Value;
  InitializeCaret();
  StatusChanged({scInsertMode});
}

// Fills the control's own list and keeps no pointer to the one passed in; null empties the list.
void TCustomKlvEdit::SetKeystrokes(TKlvEditKeyStrokes* Value) {
  if (!Value)
    FKeystrokes->Clear();
  else
    FKeystrokes->Assign(Value);
}

namespace {
// A text of at most this many lines has its lines measured at once for the horizontal
// scroll bar; a bigger one in the background, in steps of this length.
constexpr int32_t kMeasureAtOnceLines = 65536;
constexpr auto kMeasureStep = std::chrono::milliseconds(4);
}  // namespace

// Gives the buffer's own bound once it is known, or at once for a small text. For a big text still
// being measured the answer may grow from call to call, so it must not be stored as final.
int32_t TCustomKlvEdit::LongestLineBound() const {
  if (FLines->GetLongestLineBoundKnown() || FLines->GetCount() <= kMeasureAtOnceLines)
    return FLines->GetLongestLineBound();
  // Meanwhile the lines in view and the caret's line count too, so that what is shown
  // stays reachable.
  int32_t Longest = FLines->GetLongestMeasuredSoFar();
  // The rows are turned into lines because a wrapped line covers several rows. The upper end may
  // lie behind the last line, which the loop checks.
  const int32_t First = RowToLine(FTopLine), Last = RowToLine(FTopLine + FLinesInWindow);
  for (int32_t L = std::max(First, 1); L <= Last && L <= FLines->GetCount(); ++L)
    Longest = std::max(Longest, FLines->GetExpandedLength(L - 1));
  return std::max(Longest, FLines->GetExpandedLength(FCaret.Line - 1));
}

void TCustomKlvEdit::MeasureKick() {
  const bool Waiting = !FLines->GetLongestLineBoundKnown() && FLines->GetCount() > kMeasureAtOnceLines &&
                       HandleAllocated() && !FDestroying;
  // UpdateScrollBars comes here again and again, so the idle handler is made once and then left in
  // place.
  if (!Waiting || FMeasureEvents) return;
  // Idle time, not a timer: a window that has just taken a big file is usable at once,
  // and input always comes before the next step. Kept once made (its handler returns at
  // once when nothing waits): it is not freed from inside its own event.
  FMeasureEvents = new TApplicationEvents(this);
  FMeasureEvents->OnIdle = MakeEvent(this, &TCustomKlvEdit::MeasureIdle);
}

// Measures one short step per idle event. Clearing Done asks for the next event straight away;
// when the last line is measured, the scroll bars are set again with the final bound.
void TCustomKlvEdit::MeasureIdle(TObject*, bool& Done) {
  if (FLines->GetLongestLineBoundKnown() || FLines->GetCount() <= kMeasureAtOnceLines) return;
  // The buffer keeps where it got to, and keeps it right as lines are written, inserted
  // and deleted between the steps.
  if (!FLines->MeasureLongestStep(std::chrono::steady_clock::now() + kMeasureStep)) {
    Done = false;  // more to measure: idle again at once
    return;
  }
  UpdateScrollBars();
}

// A line longer than MaxScrollWidth (minified scripts and styles run to hundreds of
// thousands of characters) stays reachable to its end; the buffer keeps the bound on the
// longest line as lines are written, so this costs nothing per keystroke.
int32_t TCustomKlvEdit::ScrollWidth() const {
  // One more than the longest line, so that the caret after its end can be scrolled into view.
  return std::max(FMaxScrollWidth, int32_t(std::min<int64_t>(int64_t(LongestLineBound()) + 1, INT32_MAX - 1)));
}

void TCustomKlvEdit::SetMaxScrollWidth(int32_t Value) {
  // The top is one below the largest 32-bit number, because SetCaretXYEx adds 1 to the scroll
  // width and would overflow otherwise.
  Value = MinMax(Value, 1, INT32_MAX - 1);
  if (FMaxScrollWidth == Value) return;
  FMaxScrollWidth = Value;
  if (FOptions.Contains(eoScrollPastEol)) UpdateScrollBars();
}

void TCustomKlvEdit::SetRightEdge(int32_t Value) {
  if (FRightEdge == Value) return;
  FRightEdge = Value;
  Invalidate();
}

void TCustomKlvEdit::SetRightEdgeColor(TColor Value) {
  if (FRightEdgeColor == Value) return;
  FRightEdgeColor = Value;
  if (HandleAllocated()) {
    // FTextOffset already contains the horizontal scrolling. With an offset of 32, the edge at 80
    // and cells 8 wide, X is 32 + 640 + 1 = 673, and the strip from 672 up to but not including
    // 675 is repainted.
    const int32_t X = FTextOffset + FRightEdge * FCharWidth + 1;
    const TRect R{X - 1, 0, X + 2, GetClientHeight()};
    InvalidateArea(R, false);
  }
}

void TCustomKlvEdit::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomKlvEdit::SetTabWidth(int32_t Value) {
  // At least 1, as the column arithmetic divides by the tab width. The buffer gets the value too,
  // since its measured line lengths depend on it, and a wrapped layout has to be worked out anew.
  Value = MinMax(Value, 1, 256);
  if (FTabWidth == Value) return;
  FTabWidth = Value;
  FLines->SetTabWidth(Value);
  Invalidate();
  if (FWordWrap) {
    FWordWrap->Reset();
    UpdateScrollBars();
  }
}

void TCustomKlvEdit::SetSelectionMode(TKlvSelectionMode Value) {
  if (FSelectionMode == Value) return;
  FSelectionMode = Value;
  if (SelAvail()) InvalidateSelection();
  StatusChanged({scSelection});
}

void TCustomKlvEdit::SetOptions(TKlvEditorOptions Value) {
  if (Value == FOptions) return;
  const TKlvEditorOptions Old = FOptions;
  if (!Old.Contains(eoScrollPastEol)) SetLeftChar(FLeftChar);
  if (!Old.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
  FOptions = Value;
  // Sends the caret through the limits of the new options: if it may no longer stand past the
  // line's end, it is brought back here.
  SetCaretXYEx(false, FCaret);
  if (Value.Contains(eoScrollPastEol)) {
    // Both ends are copied before the first setter runs, so the second one gets the old end
    // whatever the first does to the block.
    const TBufferCoord B = FBlockBegin, E = FBlockEnd;
    SetBlockBegin(B);
    SetBlockEnd(E);
  }
  if (Old.Contains(eoDropFiles) != Value.Contains(eoDropFiles) && !GetComponentState().Contains(csDesigning) &&
      HandleAllocated())
    DragAcceptFiles(FHandle, Value.Contains(eoDropFiles) ? TRUE : FALSE);
  if (Old.Contains(eoShowSpecialChars) != Value.Contains(eoShowSpecialChars)) {
    FShowSpecChar = Value.Contains(eoShowSpecialChars);
    Invalidate();
  }
  // Any one of these four options changes how the bars are drawn or how far they reach. One update
  // covers them together, so the loop stops at the first difference.
  for (TKlvEditorOption O : {eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEof, eoScrollPastEol})
    if (Old.Contains(O) != Value.Contains(O)) {
      UpdateScrollBars();
      break;
    }
}

void TCustomKlvEdit::SetWordWrap(bool Value) {
  if (Value == GetWordWrap()) return;
  Invalidate();
  if (Value) {
    FWordWrap = std::make_unique<TKlvWordWrapPlugin>(this);
    // Comes after the wrapper is made, since SetLeftChar then forces column 1: a wrapped text fits
    // the window's width and is not scrolled sideways.
    SetLeftChar(1);
  } else {
    FWordWrap.reset();
  }
  // The flag tells two rows of one wrapped line apart and says nothing about the new layout.
  FCaretAtEOL = false;
  UpdateScrollBars();
  if (FOptions.Contains(eoScrollPastEol)) {
    SetCaretXYEx(false, FCaret);
    const TBufferCoord B = FBlockBegin, E = FBlockEnd;
    SetBlockBegin(B);
    SetBlockEnd(E);
  }
  EnsureCursorPosVisible();
}

void TCustomKlvEdit::WordWrapGlyphChanged(TObject*) {
  if (!GetComponentState().Contains(csLoading)) InvalidateGutter();
}

void TCustomKlvEdit::SetSearchEngine(TKlvEditSearchCustom* Value) {
  if (FSearchEngine == Value) return;
  // The free notification is what lets Notification clear the pointer when the engine is destroyed
  // elsewhere, so it moves along with the pointer.
  if (FSearchEngine) FSearchEngine->RemoveFreeNotification(this);
  FSearchEngine = Value;
  if (FSearchEngine) FSearchEngine->FreeNotification(this);
}

// Drops the pointers to components that are being destroyed, so they are not used afterwards. A
// vanished drag target also cancels the accepted state.
void TCustomKlvEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSearchEngine) FSearchEngine = nullptr;
  if (AComponent == FDragTarget) {
    FDragTarget = nullptr;
    FDragAccepted = false;
  }
  // The pointer is cleared directly and not through SetHighlighter, which would still call into
  // the object that is going away.
  if (AComponent == FHighlighter) {
    FHighlighter = nullptr;
    if (!FDestroying) HandleHighlighterChange();
  }
  if (AComponent == FBookMarkOpt->GetBookmarkImages()) FBookMarkOpt->SetBookmarkImages(nullptr);
}

// ---- Highlighter ------------------------------------------------------------------------

void TCustomKlvEdit::SetHighlighter(TKlvCustomHighlighter* Value) {
  if (Value == FHighlighter) return;
  if (FHighlighter) {
    FHighlighter->UnhookAttrChange(MakeEvent(this, &TCustomKlvEdit::HighlighterAttrChanged));
    FHighlighter->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->HookAttrChange(MakeEvent(this, &TCustomKlvEdit::HighlighterAttrChanged));
    Value->FreeNotification(this);
  }
  FHighlighter = Value;
  if (!FDestroying) HandleHighlighterChange();
}

void TCustomKlvEdit::HighlighterAttrChanged(TObject*) { HandleHighlighterChange(); }

// Measures the cell again, as the highlighter's attributes decide which font styles are in use,
// and drops what was kept about long lines. With a highlighter the ranges are scanned inside one
// buffer update; without one a repaint is enough.
void TCustomKlvEdit::HandleHighlighterChange() {
  FLongLines->Clear();
  RecalcCharExtent();
  if (FHighlighter) {
    TUpdateScope Update(FLines.get());
    ScanRanges();
  } else {
    Invalidate();
  }
  SizeOrFontChanged(true);
}

// The scan of the ranges is in KlvEdit_Scan.cpp.

// ---- Character cell, size and gutter ---------------------------------------------------

void TCustomKlvEdit::FontChanged() {
  RecalcCharExtent();
  SizeOrFontChanged(true);
}

// Finds one cell size that fits the font styles in use. The index is 0 for plain, 1 for bold, 2
// for italic and 3 for both. If plain is 15 high and 8 wide, bold 16 and 9, and the extra spacing
// is 2, the cell becomes 18 by 9. The drawer is left on the widest style.
void TCustomKlvEdit::RecalcCharExtent() {
  bool Used[4] = {false, false, false, false};
  bool Any = false;
  if (FHighlighter && FHighlighter->GetAttributeCount() > 0) {
    for (int32_t I = 0; I < FHighlighter->GetAttributeCount(); ++I) {
      const TFontStyles S = FHighlighter->GetAttribute(I)->GetStyle();
      Used[(S.Contains(fsBold) ? 1 : 0) + (S.Contains(fsItalic) ? 2 : 0)] = true;
      Any = true;
    }
  }
  // No attributes to go by: the style of the control's font is measured alone, so at least one
  // entry is set and the loop below has something to measure.
  if (!Any) {
    const TFontStyles S = GetFont()->GetStyle();
    Used[(S.Contains(fsBold) ? 1 : 0) + (S.Contains(fsItalic) ? 2 : 0)] = true;
  }
  int32_t Height = 0, Width = 0, WidestStyle = 0;
  for (int32_t I = 0; I < 4; ++I) {
    if (!Used[I]) continue;
    FTextDrawer->SetBaseStyle(I);
    Height = std::max(Height, FTextDrawer->GetCharHeight());
    if (FTextDrawer->GetCharWidth() > Width) {
      Width = FTextDrawer->GetCharWidth();
      WidestStyle = I;
    }
  }
  FTextDrawer->SetBaseStyle(WidestStyle);
  // Both sizes are used as divisors, so they are kept at 1 or more, even with a negative extra
  // spacing.
  FTextHeight = std::max(1, Height + FExtraLineSpacing);
  FCharWidth = std::max(1, Width);
}

void TCustomKlvEdit::SizeOrFontChanged(bool bFont) {
  if (!HandleAllocated() || FCharWidth == 0) return;
  const TRect CR = GetClientRect();
  // Only whole cells count. A client area 650 wide with a gutter of 30 and cells of 8 holds (650 -
  // 30 - 2) / 8 = 77 characters.
  FCharsInWindow = std::max(RectWidth(CR) - FGutterWidth - 2, 0) / FCharWidth;
  FLinesInWindow = RectHeight(CR) / FTextHeight;
  // The wrapper breaks its rows at the window's width, so it is told after the new counts are in
  // place and before the scroll bars ask for the number of rows.
  if (FWordWrap) {
    FWordWrap->DisplayChanged();
    Invalidate();
  }
  if (bFont) {
    if (FGutter->GetShowLineNumbers())
      GutterChanged(this);
    else
      UpdateScrollBars();
    InitializeCaret();
    FStateFlags.Exclude(sfCaretChanged);
    Invalidate();
  } else {
    UpdateScrollBars();
  }
  FStateFlags.Exclude(sfScrollbarChanged);
  ResetLeftAndTop();
}

// Sets both positions to their own values again with the matching option switched off, so the
// tighter limits apply: after the window has grown, the view does not stay beyond the text.
// FOptions is written directly, as SetOptions would do far more, and is restored after each
// setter.
void TCustomKlvEdit::ResetLeftAndTop() {
  const TKlvEditorOptions Save = FOptions;
  FOptions.Exclude(eoScrollPastEol);
  SetLeftChar(FLeftChar);
  FOptions = Save;
  FOptions.Exclude(eoScrollPastEof);
  SetTopLine(FTopLine);
  FOptions = Save;
}

void TCustomKlvEdit::GutterChanged(TObject*) {
  if (GetComponentState().Contains(csLoading)) return;
  if (FGutter->GetShowLineNumbers() && FGutter->GetAutoSize()) FGutter->UpdateDigitCount(FLines->GetCount());
  const int32_t NewWidth = std::max(0, FGutter->GutterWidth(FCharWidth));
  // With the width unchanged the text stays where it is and only the gutter is repainted. A new
  // width moves the text's origin and changes how many characters fit, so wrapping and scroll bars
  // follow.
  if (NewWidth == FGutterWidth) {
    InvalidateGutter();
    return;
  }
  FGutterWidth = NewWidth;
  // The origin of column 1, which lies left of the window once the view is scrolled. With a gutter
  // of 30, cells of 8 and FLeftChar 11 it is 32 - 80 = -48, and column 11 then lands at 80 - 48 =
  // 32, the left edge of the text.
  FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
  if (HandleAllocated()) {
    FCharsInWindow = std::max(GetClientWidth() - FGutterWidth - 2, 0) / std::max(1, FCharWidth);
    if (FWordWrap) FWordWrap->DisplayChanged();
    UpdateScrollBars();
    Invalidate();
  }
}

// ---- Buffer notifications -----------------------------------------------------------------

void TCustomKlvEdit::LinesChanging(TObject*) {
  // While this flag is set SetTopLine repaints instead of shifting the window's pixels, which may
  // show text that is already gone. A scan that only stores ranges does not raise it.
  if (FScanWriting == 0) FStateFlags.Include(sfLinesChanging);
}

void TCustomKlvEdit::HandleLinesChanged(TObject*) {
  if (FScanWriting > 0) return;  // only ranges were stored: the text is as it was
  FStateFlags.Exclude(sfLinesChanging);
  if (!HandleAllocated()) return;
  UpdateScrollBars();
  // Moves the block begin to the caret after a change of text. An edit that wants another
  // selection sets it after its writes, as undoing an unindent does.
  SetBlockBegin(FCaret);
  if (!IsRectEmpty(&FInvalidateRect)) {
    InvalidateArea(FInvalidateRect, false);
    FInvalidateRect = TRect{0, 0, 0, 0};
  }
  if (FGutter->GetShowLineNumbers() && FGutter->GetAutoSize()) GutterChanged(this);
  // After a deletion the top line may lie too far down for the shorter text; setting it to its own
  // value applies the limit again.
  if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
}

// Everything that refers to a line is put back to the state of an empty text, undo records
// included, so clearing the buffer cannot be undone. The caret and view fields are written
// directly, with no limits to apply, and the two flags leave the caret and the scroll bars to the
// next update.
void TCustomKlvEdit::ListCleared(TObject*) {
  FLongLines->Clear();
  FScanQueue.Clear();
  FProvFrom = FProvTo = 0;
  if (FWordWrap) FWordWrap->Reset();
  ClearUndo();
  FInvalidateRect = TRect{0, 0, 0, 0};
  Invalidate();
  FCaret = BufferCoord(1, 1);
  FBlockBegin = FBlockEnd = FCaret;
  FCaretAtEOL = false;
  FLastCaretX = 1;
  FTopLine = 1;
  FLeftChar = 1;
  FTextOffset = FGutterWidth + 2;
  FStateFlags.Include(sfCaretChanged);
  FStateFlags.Include(sfScrollbarChanged);
  StatusChanged({scAll});
}

void TCustomKlvEdit::ListDeleted(TObject*, int32_t Index, int32_t Count) {
  FLongLines->LinesDeleted(Index, Count);
  if (FHighlighter) {
    // The provisional run goes from FProvFrom up to but not including FProvTo. For a run of 100 to
    // 200, deleting 10 lines at index 20 moves it to 90 to 190, deleting 10 at 150 ends it at 150,
    // and deleting 20 at 90 leaves it empty, as its beginning is gone.
    FScanQueue.Deleted(Index, Count);
    // A provisional run of ranges holds on only before the deleted lines.
    if (Index + Count <= FProvFrom)
      FProvFrom -= Count, FProvTo -= Count;
    else if (Index < FProvTo)
      FProvTo = std::max(FProvFrom, Index);
    ScanKick();
  }
  if (FWordWrap) FWordWrap->LinesDeleted(Index, Count);
  // The buffer's index counts from 0 and these calls count from 1. Every line after the deleted
  // ones moves up, so the area reaches to the end.
  InvalidateLines(Index + 1, INT32_MAX);
  InvalidateGutterLines(Index + 1, INT32_MAX);
}

void TCustomKlvEdit::ListInserted(TObject*, int32_t Index, int32_t Count) {
  FLongLines->LinesInserted(Index, Count);
  if (FHighlighter) {
    // Lines inserted at or before the provisional run shift it: 5 lines at index 100 turn 100 to
    // 200 into 105 to 205. Lines inserted inside cut it off, so an insertion at 150 leaves 100 to
    // 150.
    FScanQueue.Inserted(Index, Count);
    if (Index <= FProvFrom)
      FProvFrom += Count, FProvTo += Count;
    else if (Index < FProvTo)
      FProvTo = Index;
    ScanKick();
  }
  if (FWordWrap) FWordWrap->LinesInserted(Index, Count);
  // Lines added below the view move nothing shown.
  if (FWordWrap || int64_t(Index) + 1 <= int64_t(FTopLine) + FLinesInWindow) {
    InvalidateLines(Index + 1, INT32_MAX);
    InvalidateGutterLines(Index + 1, INT32_MAX);
  }
  if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) {
    // Every line of a batch (a load, a pasted block) counts, not only its first.
    int32_t Widest = 0;
    for (int32_t I = Index; I < Index + Count; ++I) Widest = std::max(Widest, FLines->GetExpandedLength(I));
    if (Widest > FMaxScrollWidth) SetMaxScrollWidth(Widest);
  }
}

void TCustomKlvEdit::ListPutted(TObject*, int32_t Index, int32_t Count) {
  for (int32_t I = Index; I < Index + Count; ++I) FLongLines->LinePut(*FLines, I);
  // Normally the written line alone is repainted. When the wrapper reports that the number of rows
  // changed, all that follows moves, so the area and the gutter are extended to the end.
  int32_t EndLine = Index + 1;
  if (FWordWrap && FWordWrap->LinesPutted(Index, Count) != 0) {
    EndLine = INT32_MAX;
    InvalidateGutterLines(Index + 1, EndLine);
  }
  if (FHighlighter) {
    // A written line ends the provisional run in front of it, since the ranges after it were
    // worked out from the old text.
    if (Index >= FProvFrom && Index < FProvTo) FProvTo = Index;
    ScanWritten(Index, std::max(Count, 1));
  }
  InvalidateLines(Index + 1, EndLine);
  if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) {
    const int32_t L = FLines->GetExpandedLength(Index);
    if (L > FMaxScrollWidth) SetMaxScrollWidth(L);
  }
}

// ---- Undo and redo ------------------------------------------------------------------------

void TCustomKlvEdit::Undo() { HistoryStep(false); }

void TCustomKlvEdit::Redo() { HistoryStep(true); }

// What undo and redo share around the walk over their list: nothing in a read-only editor;
// one repaint and one rescan for the whole step; the edit still being journaled is closed
// first, so the step starts from a list that holds it; afterwards the caret an image left
// due and the modified state.
void TCustomKlvEdit::HistoryStep(bool IsRedo) {
  if (GetReadOnly()) return;
  TPaintBatch Batch(this);
  TScanBatch Scan(this);
  if (FUndoList->GetBlockCount() == 0) FlushJournal();
  // A caret left over from an earlier step must not be applied when this one uses no image.
  FImageCaretDue = false;
  const bool Group = FOptions.Contains(eoGroupUndo);
  if (IsRedo) {
    // Items the redo records on the undo list must not clear the redo list under it.
    FStateFlags.Include(sfInsideRedo);
    TScopeExit Clear([this] { FStateFlags.Exclude(sfInsideRedo); });
    klv::editor::RedoStep(*FRedoList, *FUndoList, Group,
                          [this] { StepHistoryItem(*FRedoList, *FUndoList, &TCustomKlvEdit::RedoItem); });
  } else {
    klv::editor::UndoStep(*FUndoList, *FRedoList, Group,
                          [this] { StepHistoryItem(*FUndoList, *FRedoList, &TCustomKlvEdit::UndoItem); });
  }
  // Items that the step itself put on the undo list are no new edit. Without this move the next
  // flush would take them for its own and cover them.
  FJournalSerial = FUndoList->GetLastSerial();
  RestoreImageCaret();
  UpdateModifiedStatus();
}

// Takes the newest item of From and applies it, recording its inverse on Target. An item
// with a line image (or covered by one) is stepped by the image; any other by Apply, in the
// item's selection mode and with the caret free to stand past a line's end, as it was
// when the change was made. The journal is off: moving items is no edit of its own.
void TCustomKlvEdit::StepHistoryItem(TKlvEditUndoList& From, TKlvEditUndoList& Target,
                                     void (TCustomKlvEdit::*Apply)(const TKlvEditUndoItem&)) {
  // The item belongs to this function from here on and is freed when it ends; what has to survive
  // is put on Target before that.
  std::unique_ptr<TKlvEditUndoItem> Item = From.PopItem();
  if (!Item) return;
  TScoped<bool> Off(FJournalOff, true);
  // Tried first because an image needs neither the item's selection mode nor the relaxed caret
  // limits, which serve the replay below.
  if (StepImageItem(*Item, Target)) return;
  TScoped<TKlvSelectionMode> ModeScope(FSelectionMode, Item->FChangeSelMode);
  TPaintBatch Batch(this);
  TScoped<TKlvEditorOptions> PastEol(FOptions, FOptions + eoScrollPastEol);
  (this->*Apply)(*Item);
}

// Replays one item backwards for which there is no line image, and records its counterpart on the
// redo list. S and E are the start and end of the change as it was recorded, and what FChangeStr
// holds depends on the reason.
void TCustomKlvEdit::UndoItem(const TKlvEditUndoItem& Item) {
  const TBufferCoord S = Item.FChangeStartPos, E = Item.FChangeEndPos;
  switch (Item.FChangeReason) {
    case urInsert:
    case urPaste:
    case urDragDropInsert: {
      // Selects what was inserted, keeps it for redo, and only then puts back the text that the
      // insertion had replaced. For "abc" typed at column 5, S is column 5 and E column 8; redo
      // gets "abc" and an empty string takes its place.
      SetCaretAndSelection(S, S, E);
      const std::string Sel = GetSelText();
      FRedoList->AddChange(Item.FChangeReason, S, E, Sel, Item.FChangeSelMode);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      SetCaretXYEx(false, S);
      break;
    }
    case urDelete:
    case urDeleteAfterCursor:
    case urSilentDelete:
    case urSilentDeleteAfterCursor:
    case urDeleteAll: {
      TBufferCoord P = EarlierCoord(S, E);
      if (Item.FChangeSelMode == smColumn) P = BufferCoord(std::min(S.Char, E.Char), std::min(S.Line, E.Line));
      const bool After = Item.FChangeReason == urDeleteAfterCursor || Item.FChangeReason == urSilentDeleteAfterCursor;
      // If the line the text belongs to no longer exists, an empty one is added first, because the
      // insertion needs a line to write into.
      if (After && P.Line > FLines->GetCount()) {
        FCaret = BufferCoord(1, FLines->GetCount());
        FLines->Add("");
      }
      SetCaretAndSelection(P, P, P);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      if (After)
        SetCaretXYEx(false, S);
      else
        SetCaretXYEx(false, E);
      // The silent reasons get their text back without it being selected; the others show it
      // selected again.
      if (Item.FChangeReason != urSilentDelete && Item.FChangeReason != urSilentDeleteAfterCursor) {
        SetBlockBegin(S);
        SetBlockEnd(E);
      }
      // The text is left empty on purpose: RedoItem selects S to E, reads the text anew for undo,
      // and puts this empty string in its place.
      FRedoList->AddChange(Item.FChangeReason, S, E, "", Item.FChangeSelMode);
      if (Item.FChangeReason == urDeleteAll) {
        SetCaretXYEx(false, BufferCoord(1, 1));
        FBlockEnd = BufferCoord(1, 1);
      }
      EnsureCursorPosVisible();
      break;
    }
    case urLineBreak: {
      SetCaretXYEx(false, S);
      FRedoList->AddChange(Item.FChangeReason, S, E, "", Item.FChangeSelMode);
      // The broken-off rest is joined on again. If the line is now shorter than the break's
      // column, blanks fill the gap, unless the rest has leading blanks of its own: "abc" broken
      // at column 9 gets 9 - 1 - 3 = 5 of them.
      std::string Line = GetLineText();
      if (int32_t(Line.size()) < FCaret.Char - 1 && LeftSpaces(Item.FChangeStr) == 0)
        Line.append(size_t(FCaret.Char - 1 - int32_t(Line.size())), ' ');
      TUpdateScope<TKlvEditStringList> Update(FLines.get());
      ProperSetLine(FCaret.Line - 1, Line + Item.FChangeStr);
      if (E.Line >= 1 && E.Line < FLines->GetCount()) FLines->Delete(E.Line);
      DoLinesDeleted(FCaret.Line + 1, 1);
      break;
    }
    case urIndent:
      FRedoList->AddChange(Item.FChangeReason, S, E, Item.FChangeStr, Item.FChangeSelMode);
      SetCaretAndSelection(E, S, E);
      break;
    case urUnindent: {
      FRedoList->AddChange(Item.FChangeReason, S, E, Item.FChangeStr, Item.FChangeSelMode);
      const int32_t Col = Item.FChangeSelMode == smColumn ? std::min(S.Char, E.Char) : 1;
      const int32_t EndLine = std::max(S.Line, E.Line);
      // FChangeStr holds one removed piece per line, divided by CR LF. "  " CR LF "    " gives two
      // blanks back to the first line and four to the second. Once the pieces are used up Pos
      // stays at the end, and the lines that are left get an empty piece.
      size_t Pos = 0;
      for (int32_t L = std::min(S.Line, E.Line); L <= EndLine && L <= FLines->GetCount(); ++L) {
        size_t Br = Item.FChangeStr.find("\r\n", Pos);
        const std::string Piece = Item.FChangeStr.substr(Pos, Br == std::string::npos ? std::string::npos : Br - Pos);
        Pos = Br == std::string::npos ? Item.FChangeStr.size() : Br + 2;
        std::string Line = FLines->Get(L - 1);
        if (int32_t(Line.size()) < Col - 1) Line.append(size_t(Col - 1 - int32_t(Line.size())), ' ');
        Line.insert(size_t(Col - 1), Piece);
        FLines->Put(L - 1, Line);
      }
      SetCaretAndSelection(S, S, E);
      break;
    }
    case urCaret:
      // The position of now goes to the other list rather than the item's own, so that redo
      // returns to where the caret was before this step.
      FRedoList->AddChange(urCaret, FCaret, FCaret, "", Item.FChangeSelMode);
      SetCaretXYEx(true, S);
      break;
    case urSelection:
      FRedoList->AddChange(urSelection, FBlockBegin, FBlockEnd, "", Item.FChangeSelMode);
      SetBlockBegin(S);
      SetBlockEnd(E);
      break;
    case urReplaceLines: ExchangeReplacedLines(Item, *FRedoList); break;
    case urWhiteSpaceAdd: {
      SetCaretAndSelection(S, S, E);
      FRedoList->AddChange(urWhiteSpaceAdd, S, E, GetSelText(), Item.FChangeSelMode);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      SetCaretXYEx(true, S);
      break;
    }
    default: break;
  }
}

// The forward counterpart of UndoItem: it carries out the change again and puts an item on the
// undo list. HistoryStep has sfInsideRedo set meanwhile, so these items leave the rest of the redo
// list alone.
void TCustomKlvEdit::RedoItem(const TKlvEditUndoItem& Item) {
  const TBufferCoord S = Item.FChangeStartPos, E = Item.FChangeEndPos;
  switch (Item.FChangeReason) {
    case urInsert:
    case urPaste:
    case urDragDropInsert:
      SetCaretAndSelection(S, S, S);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      SetCaretXYEx(false, E);
      FUndoList->AddChange(Item.FChangeReason, S, E, GetSelText(), Item.FChangeSelMode);
      if (Item.FChangeReason == urDragDropInsert) {
        SetBlockBegin(S);
        SetBlockEnd(E);
      }
      break;
    case urDelete:
    case urDeleteAfterCursor:
    case urSilentDelete:
    case urSilentDeleteAfterCursor:
    case urDeleteAll:
      // The selected text is read before it is removed; the new undo item has to hold it, or
      // undoing the deletion again would bring nothing back.
      SetCaretAndSelection(S, S, E);
      FUndoList->AddChange(Item.FChangeReason, S, E, GetSelText(), Item.FChangeSelMode);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      SetCaretXYEx(true, S);
      break;
    case urLineBreak: {
      SetCaretXYEx(false, S);
      // The line break records its own item on the undo list.
      TScoped<TKlvSelectionMode> Normal(FSelectionMode, smNormal);
      DoLineBreak(true);
      break;
    }
    case urIndent:
      FUndoList->AddChange(Item.FChangeReason, S, E, Item.FChangeStr, Item.FChangeSelMode);
      SetCaretAndSelection(E, S, E);
      break;
    case urUnindent: {
      FUndoList->AddChange(Item.FChangeReason, S, E, Item.FChangeStr, Item.FChangeSelMode);
      const int32_t Col = Item.FChangeSelMode == smColumn ? std::min(S.Char, E.Char) : 1;
      size_t Pos = 0;
      int32_t LastLen = 0;
      for (int32_t L = std::min(S.Line, E.Line); L <= std::max(S.Line, E.Line) && L <= FLines->GetCount(); ++L) {
        // Only the length of a piece is used here: as many characters as it has are erased at the
        // column. A line that ends before the column is written back as it was.
        size_t Br = Item.FChangeStr.find("\r\n", Pos);
        const size_t PieceLen = (Br == std::string::npos ? Item.FChangeStr.size() : Br) - Pos;
        Pos = Br == std::string::npos ? Item.FChangeStr.size() : Br + 2;
        std::string Line = FLines->Get(L - 1);
        if (size_t(Col - 1) < Line.size()) Line.erase(size_t(Col - 1), PieceLen);
        FLines->Put(L - 1, Line);
        LastLen = int32_t(PieceLen);
      }
      // The selection moves left with the text: its start by a tab width, its end by what the last
      // line lost. With a tab width of 4, a start at column 9 goes to 5, and neither end goes
      // below column 1.
      if (Item.FChangeSelMode == smNormal)
        SetCaretAndSelection(S, BufferCoord(std::max(1, S.Char - FTabWidth), S.Line),
                             BufferCoord(std::max(1, E.Char - LastLen), E.Line));
      else
        SetCaretAndSelection(S, S, E);
      break;
    }
    case urCaret:
      FUndoList->AddChange(urCaret, FCaret, FCaret, "", Item.FChangeSelMode);
      SetCaretXYEx(true, S);
      break;
    case urSelection:
      FUndoList->AddChange(urSelection, FBlockBegin, FBlockEnd, "", Item.FChangeSelMode);
      SetBlockBegin(S);
      SetBlockEnd(E);
      break;
    case urReplaceLines: ExchangeReplacedLines(Item, *FUndoList); break;
    case urWhiteSpaceAdd:
      FUndoList->AddChange(urWhiteSpaceAdd, S, E, "", Item.FChangeSelMode);
      SetCaretAndSelection(E, E, E);
      SetSelTextPrimitiveEx(Item.FChangeSelMode, Item.FChangeStr, false);
      SetCaretXYEx(true, S);
      break;
    default: break;
  }
}

// ---- Coordinates -------------------------------------------------------------------------

int32_t TCustomKlvEdit::LineLength(int32_t Line) const {
  return Line >= 1 && Line <= FLines->GetCount() ? FLines->GetLineLength(Line - 1) : 0;
}

std::string TCustomKlvEdit::ExpandedLine(int32_t Line) const {
  return Line >= 1 && Line <= FLines->GetCount() ? FLines->GetExpandedString(Line - 1) : std::string();
}

// The line must exist; the callers in this section check that before they ask.
bool TCustomKlvEdit::LineHasNoTabs(int32_t Line) const {
  FLines->GetExpandedLength(Line - 1);  // measures the line when it changed
  return FLines->GetLineFlags(Line - 1).Contains(lfHasNoTabs);
}

// Turns a character position into a cell column by adding up cells from the line's start. With
// tabs of 8 and the line "ab", tab, "c", position 4 stands on the c: 2 cells, then 6 for the tab,
// so column 9. Positions behind the line's end count one cell each, and the sum is kept in 64 bits
// until it is capped.
int32_t TCustomKlvEdit::CaretColumnOf(int32_t Char, int32_t Line) const {
  if (Line < 1 || Line > FLines->GetCount()) return Char;
  // A line without tabs has a cell per character (the buffer knows it once it measured
  // the line), so a very long line is not walked.
  if (LineHasNoTabs(Line)) return Char;
  const std::string_view S = FLines->GetLineView(Line - 1);
  const int32_t Len = int32_t(S.size());
  const int32_t Inside = std::min(Char - 1, Len);
  int64_t X = 0;
  for (int32_t I = 0; I < Inside; ++I) X += S[size_t(I)] == '\t' ? FTabWidth - X % FTabWidth : 1;
  X += std::max(0, Char - 1 - Len);
  return int32_t(std::min<int64_t>(X + 1, INT32_MAX));
}

// Tabs are resolved first and wrapping second, because the wrapper works on cell columns.
// DisplayToBufferPos does it the other way round.
TDisplayCoord TCustomKlvEdit::BufferToDisplayPos(const TBufferCoord& P) const {
  TDisplayCoord D = DisplayCoord(CaretColumnOf(P.Char, P.Line), P.Line);
  if (FWordWrap && P.Char >= 1 && P.Line >= 1) D = FWordWrap->BufferToDisplayPos(BufferCoord(D.Column, D.Row));
  return D;
}

TBufferCoord TCustomKlvEdit::DisplayToBufferPos(const TDisplayCoord& P) const {
  TBufferCoord B = BufferCoord(P.Column, P.Row);
  if (FWordWrap && P.Column >= 1 && P.Row >= 1) B = FWordWrap->DisplayToBufferPos(P);
  if (B.Line < 1 || B.Line > FLines->GetCount()) return B;
  if (B.Char >= 1 && LineHasNoTabs(B.Line) && !klv::editor::GetLeadByteTable()) return B;
  const std::string_view S = FLines->GetLineView(B.Line - 1);
  const int32_t Len = int32_t(S.size());
  const int64_t Col = B.Char;
  int64_t X = 0;
  int32_t I = 1;
  for (;; ++I) {
    if (I > Len) {
      I += int32_t(std::min<int64_t>(std::max<int64_t>(Col - X - 1, 0), INT32_MAX - I));
      break;
    }
    const int64_t W = S[size_t(I - 1)] == '\t' ? FTabWidth - X % FTabWidth : 1;
    if (X + W >= Col) break;
    X += W;
  }
  // A column on the trail byte of a double-byte character moves to the next character.
  if (I >= 2 && I <= Len) {
    // The walk has to start at the line's beginning, as a trail byte can have the same value as a
    // lead byte or a plain character and cannot be recognised alone.
    int32_t J = 1;
    while (J < I) J += klv::editor::IsLeadByte(S[size_t(J - 1)]) ? 2 : 1;
    if (J > I) ++I;
  }
  B.Char = I;
  return B;
}

int32_t TCustomKlvEdit::GetDisplayLineCount() const {
  if (!FWordWrap) return FLines->GetCount();
  if (FLines->GetCount() == 0) return 0;
  return FWordWrap->RowCount();
}

int32_t TCustomKlvEdit::LineToRow(int32_t aLine) const {
  if (!FWordWrap) return aLine;
  return BufferToDisplayPos(BufferCoord(1, aLine)).Row;
}

int32_t TCustomKlvEdit::RowToLine(int32_t aRow) const {
  if (!FWordWrap) return aRow;
  return DisplayToBufferPos(DisplayCoord(1, aRow)).Line;
}

TPoint TCustomKlvEdit::RowColumnToPixels(const TDisplayCoord& P) const {
  // The column needs no FLeftChar, since FTextOffset already contains it, while the row is counted
  // from FTopLine. Positions outside the view give values outside the window, which UpdateCaret
  // tests for.
  return TPoint{(P.Column - 1) * FCharWidth + FTextOffset, (P.Row - FTopLine) * FTextHeight};
}

// Finds the cell edge nearest to the point, as a click places the caret between characters. With
// cells of 8, a point 5 pixels into a cell gives 0.625, rounds to 1 and lands behind the
// character, where PixelsToDisplayPosTrunc would name the cell itself. A point below the last
// whole row counts as being in that row.
TDisplayCoord TCustomKlvEdit::PixelsToDisplayPos(int32_t X, int32_t Y) const {
  if (Y >= FLinesInWindow * FTextHeight) Y = std::max(0, FLinesInWindow * FTextHeight - 1);
  // Rounding half to even, as the class library's Round does.
  const double F = double(X - FGutterWidth - 2) / double(FCharWidth);
  const int32_t R = int32_t(std::nearbyint(F));
  return DisplayCoord(std::max(1, FLeftChar + R), std::max(1, FTopLine + Y / FTextHeight));
}

TDisplayCoord TCustomKlvEdit::PixelsToDisplayPosTrunc(int32_t X, int32_t Y) const {
  return DisplayCoord(std::max(1, FLeftChar + (X - FGutterWidth - 2) / FCharWidth),
                      std::max(1, FTopLine + Y / FTextHeight));
}

// At a wrap the end of one row and the start of the next are the same buffer position. FCaretAtEOL
// chooses the former: row 6, column 1 becomes row 5, one column behind its last cell.
TDisplayCoord TCustomKlvEdit::GetDisplayCaret() const {
  TDisplayCoord D = BufferToDisplayPos(FCaret);
  if (FWordWrap && FCaretAtEOL && D.Column == 1 && D.Row > 1 && D.Row - 1 <= FWordWrap->RowCount()) {
    --D.Row;
    D.Column = FWordWrap->GetRowLength(D.Row) + 1;
  }
  return D;
}

// ---- Caret setters -----------------------------------------------------------------------

void TCustomKlvEdit::SetCaretXY(const TBufferCoord& Value) {
  TPaintBatch Batch(this);
  FStatusChanges.Include(scSelection);
  SetCaretXYEx(true, Value);
  // The old selection is marked for repainting while the block still describes it. The block then
  // takes FCaret and not Value, because the caret may have been limited on the way.
  if (SelAvail()) InvalidateSelection();
  FBlockBegin = FCaret;
  FBlockEnd = FCaret;
}

// Moves the caret within the limits of the options and leaves the selection alone; SetCaretXY is
// the one that also drops it. Lines are limited before columns, since the allowed column may
// depend on the line that results.
void TCustomKlvEdit::SetCaretXYEx(bool CallEnsureCursorPos, TBufferCoord Value) {
  FCaretAtEOL = false;
  FirePaintTransientEx(ttBefore, true);
  TScopeExit After([this] { FirePaintTransientEx(ttAfter, true); });
  int32_t MaxX = FWordWrap ? INT32_MAX : ScrollWidth() + 1;
  if (Value.Line > FLines->GetCount()) Value.Line = FLines->GetCount();
  if (Value.Line < 1) {
    Value.Line = 1;
    if (!FOptions.Contains(eoScrollPastEol)) MaxX = 1;
  } else if (!FOptions.Contains(eoScrollPastEol)) {
    MaxX = LineLength(Value.Line) + 1;
  } else if (MaxX != INT32_MAX) {
    // The target line's own end is always reachable, also while the longest line of a big
    // text is still being measured (the bound then knows only the lines in view).
    MaxX = std::max(MaxX, LineLength(Value.Line) + 1);
  }
  if (Value.Char > MaxX && !(FOptions.Contains(eoScrollPastEol) && FOptions.Contains(eoAutoSizeMaxScrollWidth)))
    Value.Char = MaxX;
  if (Value.Char < 1) Value.Char = 1;
  // The caret does not move, but the remembered column is refreshed, so that a later move up or
  // down starts from here.
  if (Value == FCaret) {
    UpdateLastCaretX();
    return;
  }
  TPaintBatch Batch(this);
  if (Value.Char != FCaret.Char) {
    FCaret.Char = Value.Char;
    FStatusChanges.Include(scCaretX);
  }
  if (Value.Line != FCaret.Line) {
    // Both lines need painting: one gains the active line's colour and the other loses it.
    if (FActiveLineColor != clNone) {
      InvalidateLine(Value.Line);
      InvalidateLine(FCaret.Line);
    }
    FCaret.Line = Value.Line;
    FStatusChanges.Include(scCaretY);
  }
  UpdateLastCaretX();
  if (CallEnsureCursorPos) EnsureCursorPosVisible();
  FStateFlags.Include(sfCaretChanged);
  FStateFlags.Include(sfScrollbarChanged);
}

void TCustomKlvEdit::SetInternalDisplayXY(const TDisplayCoord& aPos) {
  TPaintBatch Batch(this);
  SetCaretXYEx(true, DisplayToBufferPos(aPos));
  // A column behind the row's last cell is, in the buffer, the start of the next row. With rows of
  // 80 cells, column 81 of row 5 would show at row 6, column 1; the flag keeps it in row 5.
  if (FWordWrap && aPos.Row <= FWordWrap->RowCount() && aPos.Column > FWordWrap->GetRowLength(aPos.Row)) {
    if (GetDisplayCaret().Row != aPos.Row) {
      FCaretAtEOL = true;
      FStateFlags.Include(sfCaretChanged);
    }
  }
  UpdateLastCaretX();
}

// Remembers the display column for moves up and down. MoveCaretVert saves the old value and puts
// it back, since setting the caret comes through here.
void TCustomKlvEdit::UpdateLastCaretX() {
  FLastDbcsStep = false;
  FLastCaretX = GetDisplayX();
}

// ---- Movement primitives ----------------------------------------------------------------

void TCustomKlvEdit::MoveCaretAndSelection(const TBufferCoord& ptBefore, const TBufferCoord& ptAfter,
                                           bool SelectionCommand) {
  // A caret move ends the group of edits, so that typing before and after it is undone separately.
  if (FOptions.Contains(eoGroupUndo) && FUndoList->CanUndo()) FUndoList->AddGroupBreak();
  TPaintBatch Batch(this);
  if (SelectionCommand) {
    if (!SelAvail()) SetBlockBegin(ptBefore);
    TBufferCoord E = ptAfter;
    // In column mode a move straight up or down gives a block with no width. One more character
    // makes it one column wide, so that there is something to select.
    if (FSelectionMode == smColumn && ptBefore.Char == ptAfter.Char && ptBefore.Line != ptAfter.Line) ++E.Char;
    SetBlockEnd(E);
  } else {
    SetBlockBegin(ptAfter);
  }
  SetCaretXYEx(true, ptAfter);
}

void TCustomKlvEdit::SetCaretAndSelection(const TBufferCoord& ptCaret, const TBufferCoord& ptBefore,
                                          const TBufferCoord& ptAfter) {
  TPaintBatch Batch(this);
  SetCaretXYEx(true, ptCaret);
  SetBlockBegin(ptBefore);
  SetBlockEnd(ptAfter);
}

void TCustomKlvEdit::MoveCaretHorz(int32_t DX, bool SelectionCommand) {
  if (FWordWrap) {
    if (DX <= 0) {
      // At the start of a wrapped row the first step left only changes the side of the wrap the
      // caret is shown on: from the start of this row to the end of the one above. The buffer
      // position stays, and so does the selection.
      if (!FCaretAtEOL && FCaret.Char > 1 && GetDisplayCaret().Column == 1) {
        FCaretAtEOL = true;
        UpdateLastCaretX();
        if (GetDisplayX() > FCharsInWindow + 1) {
          SetInternalDisplayXY(DisplayCoord(FCharsInWindow + 1, GetDisplayY()));
          FCaretAtEOL = true;
        }
        FStateFlags.Include(sfCaretChanged);
        UpdateCaret();
        return;
      }
    } else if (FCaretAtEOL) {
      // The reverse of the step above: the caret goes from a row's end to the start of the next
      // row without a move in the buffer.
      FCaretAtEOL = false;
      UpdateLastCaretX();
      FStateFlags.Include(sfCaretChanged);
      UpdateCaret();
      return;
    }
  }
  TBufferCoord P = FCaret;
  const int32_t Len = LineLength(P.Line);
  // When the caret may not leave the text, a step over either end of a line goes on in the
  // neighbouring line: left from column 1 to the end of the line before, right from the end to
  // column 1 of the next.
  if (!FOptions.Contains(eoScrollPastEol) && DX < 0 && P.Char <= 1 && P.Line > 1) {
    P = BufferCoord(LineLength(P.Line - 1) + 1, P.Line - 1);
  } else if (!FOptions.Contains(eoScrollPastEol) && DX > 0 && P.Char > Len && P.Line < FLines->GetCount()) {
    P = BufferCoord(1, P.Line + 1);
  } else {
    // The sum is made in 64 bits and limited before it is narrowed, so that a very large DX cannot
    // wrap round.
    int64_t N = int64_t(P.Char) + DX;
    N = std::max<int64_t>(1, std::min<int64_t>(N, INT32_MAX));
    P.Char = int32_t(N);
    if (!FOptions.Contains(eoScrollPastEol) && DX > 0) P.Char = std::min(P.Char, Len + 1);
    if (klv::editor::GetLeadByteTable() && P.Char >= 2 && P.Char <= Len) {
      const std::string_view S = FLines->GetLineView(P.Line - 1);
      int32_t J = 1;
      while (J < P.Char) J += klv::editor::IsLeadByte(S[size_t(J - 1)]) ? 2 : 1;
      // A position in the middle of a double-byte character is moved on in the direction of
      // travel, so the caret steps over the whole character.
      if (J > P.Char) P.Char += DX < 0 ? -1 : 1;
    }
  }
  // Without a selection the caret is the anchor: typing moves the caret past the block
  // begin that the buffer's change left behind it.
  MoveCaretAndSelection(SelAvail() ? FBlockBegin : FCaret, P, SelectionCommand);
  if (FWordWrap && DX > 0 && FCaret.Char < LineLength(FCaret.Line) + 1) {
    const TDisplayCoord D = GetDisplayCaret();
    // A step right that arrives at a wrap is shown at the end of the row it came from; the next
    // step right then moves to the start of the following row.
    if (D.Column == 1 && LineToRow(FCaret.Line) != D.Row) {
      FCaretAtEOL = true;
      UpdateLastCaretX();
    } else if (D.Column > FCharsInWindow + 1 && FCharsInWindow > 0) {
      SetInternalDisplayXY(DisplayCoord(1, D.Row + 1));
    }
  }
}

// Moves by display rows, so wrapped rows count singly. The target is held between the first and
// the last row, with the sum in 64 bits.
void TCustomKlvEdit::MoveCaretVert(int32_t DY, bool SelectionCommand) {
  const TDisplayCoord Old = GetDisplayCaret();
  TDisplayCoord D = Old;
  int64_t Row = int64_t(D.Row) + DY;
  if (DY >= 0) {
    if (RowToLine(int32_t(std::min<int64_t>(Row, INT32_MAX))) > FLines->GetCount() || Row > GetDisplayLineCount())
      Row = std::max(1, GetDisplayLineCount());
  } else if (Row < 1) {
    Row = 1;
  }
  D.Row = int32_t(Row);
  // Uses the remembered column and not the present one. From column 40 through a line of 10
  // characters to one of 60, the caret may be held at 11 on the way and still returns to 40.
  if (D.Row != Old.Row && FOptions.Contains(eoKeepCaretX)) D.Column = FLastCaretX;
  TBufferCoord P = DisplayToBufferPos(D);
  if (D.Row != Old.Row && klv::editor::GetLeadByteTable()) {
    // The step before was moved one byte left off a trail byte; the addition takes that back, so
    // that repeated moves do not drift to the left.
    if (FLastDbcsStep && !FOptions.Contains(eoKeepCaretX)) ++P.Char;
    const int32_t Len = LineLength(P.Line);
    if (P.Char >= 2 && P.Char <= Len) {
      const std::string_view S = FLines->GetLineView(P.Line - 1);
      int32_t J = 1;
      while (J < P.Char) J += klv::editor::IsLeadByte(S[size_t(J - 1)]) ? 2 : 1;
      if (J > P.Char) {
        --P.Char;
        FLastDbcsStep = true;
      }
    }
  }
  // Setting the caret overwrites both values with those of the new position, so they are kept here
  // and put back at the end. Without that a single short line would lose the column.
  const int32_t SaveLastCaretX = FLastCaretX;
  const bool SaveDbcs = FLastDbcsStep;
  TPaintBatch Batch(this);
  // Without a selection the caret is the anchor: typing moves the caret past the block
  // begin that the buffer's change left behind it.
  MoveCaretAndSelection(SelAvail() ? FBlockBegin : FCaret, P, SelectionCommand);
  if (FWordWrap) {
    const TDisplayCoord Now = BufferToDisplayPos(P);
    // The target position is shown one row further on than asked for, at its start, so it lies on
    // a wrap; the flag holds the caret in the wanted row.
    if (Now.Column == 1 && Now.Row != D.Row && D.Row >= 1) {
      FCaretAtEOL = true;
      FStateFlags.Include(sfCaretChanged);
    }
  }
  FLastCaretX = SaveLastCaretX;
  FLastDbcsStep = SaveDbcs;
}

// With the enhanced key the caret changes between the first character that is not blank and column
// 1. With four leading blanks, column 9 goes to 5, columns 5 and 3 go to 1, and column 1 goes to
// 5.
void TCustomKlvEdit::DoHomeKey(bool Selection) {
  int32_t NewX = 1;
  const std::string_view S =
      FCaret.Line >= 1 && FCaret.Line <= FLines->GetCount() ? FLines->GetLineView(FCaret.Line - 1) : std::string_view();
  // The indentation is in the first row of a wrapped line. In its later rows the key goes to the
  // start of the row.
  const bool FirstRow = !FWordWrap || GetDisplayCaret().Row == LineToRow(FCaret.Line);
  if (FOptions.Contains(eoEnhanceHomeKey) && FirstRow) {
    int32_t First = 1;
    while (First <= int32_t(S.size()) && (S[size_t(First - 1)] == ' ' || S[size_t(First - 1)] == '\t')) ++First;
    NewX = (FCaret.Char <= First && FCaret.Char != 1) ? 1 : First;
  }
  TBufferCoord Target = BufferCoord(NewX, FCaret.Line);
  if (FWordWrap) {
    const TDisplayCoord D = GetDisplayCaret();
    if (NewX == 1)
      Target = DisplayToBufferPos(DisplayCoord(1, D.Row));
    else
      Target = DisplayToBufferPos(DisplayCoord(BufferToDisplayPos(Target).Column, D.Row));
  }
  MoveCaretAndSelection(FCaret, Target, Selection);
}

void TCustomKlvEdit::GotoLineAndCenter(int32_t ALine) {
  TPaintBatch Batch(this);
  // Moves the caret without scrolling, as the view is placed by the centring call at the end.
  SetCaretXYEx(false, BufferCoord(1, ALine));
  if (SelAvail()) InvalidateSelection();
  FBlockBegin = FBlockEnd = FCaret;
  EnsureCursorPosVisibleEx(true);
}

// ---- View ---------------------------------------------------------------------------------

void TCustomKlvEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle) {
  // Without a window there is no view to bring the caret into yet.
  if (!HandleAllocated() || FLinesInWindow <= 0 || FCharsInWindow <= 0) return;
  TPaintBatch Batch(this);
  const TDisplayCoord D = GetDisplayCaret();
  // With FLeftChar 1 and 80 characters in the window, columns 1 to 80 are in view, and column 81
  // makes the left column 81 - 80 + 1 = 2. If nothing has to move, the present value is set once
  // more, which applies the limits again.
  if (D.Column < FLeftChar)
    SetLeftChar(D.Column);
  else if (D.Column >= FLeftChar + FCharsInWindow)
    SetLeftChar(D.Column - FCharsInWindow + 1);
  else
    SetLeftChar(FLeftChar);
  const int32_t Y = D.Row;
  if (ForceToMiddle) {
    // Centres only a caret that is out of view. With 40 rows in the window, top row 1 and the
    // caret at row 200, the top becomes 200 - 40 + 1 + 20 = 181. Coming from below, row 100 gives
    // 100 - 20 = 80.
    if (Y < FTopLine - 1)
      SetTopLine(std::max(1, Y - FLinesInWindow / 2));
    else if (Y > FTopLine + FLinesInWindow - 2)
      SetTopLine(Y - FLinesInWindow + 1 + FLinesInWindow / 2);
  } else {
    if (Y < FTopLine)
      SetTopLine(Y);
    else if (Y > FTopLine + std::max(1, FLinesInWindow) - 1)
      SetTopLine(Y - FLinesInWindow + 1);
    else
      SetTopLine(FTopLine);
  }
}

void TCustomKlvEdit::SetTopLine(int32_t Value) {
  const int32_t Count = GetDisplayLineCount();
  // The last top row still fills the window: 100 rows in a window of 40 give 61, so that 61 to 100
  // are shown. A text shorter than the window gives a number below 1, which the next line raises
  // to 1.
  const int32_t Max = FOptions.Contains(eoScrollPastEof) ? Count : Count - FLinesInWindow + 1;
  Value = std::max(1, std::min(Value, Max));
  if (Value == FTopLine) return;
  const int64_t Delta = int64_t(FTopLine) - Value;
  FTopLine = Value;
  if (HandleAllocated()) {
    // A move by less than a window shifts the pixels, and only the uncovered strip is painted;
    // going from row 10 to 13 gives -3 and shifts the picture up. That needs a picture that
    // matches the text, so during a change of lines or under the paint lock the window is
    // repainted instead.
    if (std::llabs(Delta) < FLinesInWindow && !FStateFlags.Contains(sfLinesChanging) && FPaintLock == 0) {
      ::HideCaret(FHandle);
      ScrollWindow(FHandle, 0, int(Delta * FTextHeight), nullptr, nullptr);
      FStateFlags.Include(sfCaretChanged);
      UpdateCaret();
    } else {
      Invalidate();
      FStateFlags.Include(sfCaretChanged);
    }
  }
  UpdateScrollBars();
  StatusChanged({scTopLine});
}

void TCustomKlvEdit::SetLeftChar(int32_t Value) {
  if (FWordWrap) Value = 1;
  int32_t Max;
  if (FOptions.Contains(eoScrollPastEol)) {
    Max = FOptions.Contains(eoAutoSizeMaxScrollWidth) ? INT32_MAX - FCharsInWindow : ScrollWidth() - FCharsInWindow + 1;
  } else {
    // The view stops where the longest line ends at the right edge: 100 characters in a window of
    // 80 give a largest left column of 21.
    const int32_t Longest = LongestLineBound();
    Max = Longest > FCharsInWindow ? Longest - FCharsInWindow + 1 : 1;
  }
  Value = std::max(1, std::min(Value, Max));
  if (Value == FLeftChar) return;
  const int64_t Delta = int64_t(FLeftChar) - Value;
  FLeftChar = Value;
  FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
  if (HandleAllocated()) {
    // Leaves out the gutter, which stays where it is when the text is scrolled sideways.
    RECT R{FGutterWidth + 2, 0, GetClientWidth(), GetClientHeight()};
    if (std::llabs(Delta) < FCharsInWindow && FPaintLock == 0) {
      ::HideCaret(FHandle);
      ScrollWindow(FHandle, int(Delta * FCharWidth), 0, &R, &R);
      FStateFlags.Include(sfCaretChanged);
      UpdateCaret();
    } else {
      InvalidateArea(R, false);
      FStateFlags.Include(sfCaretChanged);
    }
  }
  // The permitted width grows with the view. SetMaxScrollWidth then brings the scroll bars up to
  // date itself, since scrolling past the line end is on in this case; otherwise it is done
  // directly.
  if (FOptions.Contains(eoAutoSizeMaxScrollWidth) && FOptions.Contains(eoScrollPastEol) &&
      FMaxScrollWidth < int64_t(FLeftChar) + FCharsInWindow)
    SetMaxScrollWidth(int32_t(std::min<int64_t>(int64_t(FLeftChar) + FCharsInWindow, INT32_MAX - 1)));
  else
    UpdateScrollBars();
  StatusChanged({scLeftChar});
}

// ---- Scroll bars ---------------------------------------------------------------------------

namespace {
// The scroll messages carry the thumb's position in 16 bits, and this is the largest signed number
// that fits.
constexpr int32_t kMaxScroll = 32767;

// Range, page and position of a bar; ranges beyond 32767 are scaled to 0..32767 with
// 64-bit products, so no document length overflows them.
void SetBar(HWND H, int Bar, int32_t Range, int32_t Page, int32_t Pos, bool Hide, bool PastEnd,
            const TKlvEditorOptions& O) {
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_ALL;
  // Without the option to hide, a bar that is not needed stays in place and is shown disabled.
  if (!O.Contains(eoHideShowScrollbars)) SI.fMask |= SIF_DISABLENOSCROLL;
  const bool Scaled = Range > kMaxScroll;
  if (!Scaled) {
    SI.nMin = 1;
    SI.nMax = std::max(1, Range);
    SI.nPage = UINT(std::max(0, Page));
    SI.nPos = Pos;
  } else {
    SI.nMin = 0;
    SI.nMax = kMaxScroll;
    // A range of 100000 with a page of 40 gives 40 * 32767 / 100000 = 13, and position 50000 gives
    // 16383. The page is kept at 1 or more, as in a very long text it would come out as 0.
    SI.nPage = UINT(std::max<int64_t>(1, MulDiv64(Page, kMaxScroll, Range)));
    SI.nPos = int(MulDiv64(Pos, kMaxScroll, Range));
  }
  // A bar is hidden only when the option asks for it, the range is not scaled and one page shows
  // it whole.
  const bool Show = !(O.Contains(eoHideShowScrollbars) && !Scaled && Page >= Range);
  (void)Hide;
  ShowScrollBar(H, Bar, Show);
  SetScrollInfo(H, Bar, &SI, TRUE);
  UINT Arrows = ESB_ENABLE_BOTH;
  if (O.Contains(eoDisableScrollArrows) || Page >= Range) {
    // An arrow is switched off on the side where there is nothing more to scroll to, and both when
    // the view stands at the beginning and the end at once.
    const bool CanBack = Pos > 1;
    const bool CanFwd = !PastEnd;
    if (CanBack || CanFwd)
      Arrows = !CanBack ? ESB_DISABLE_LTUP : (!CanFwd ? ESB_DISABLE_RTDN : ESB_ENABLE_BOTH);
    else
      Arrows = ESB_DISABLE_BOTH;
  }
  EnableScrollBar(H, Bar, Arrows);
}
}  // namespace

// Without a window or under the paint lock only a flag is set; DecPaintLock sees it and calls
// again when the lock is gone.
void TCustomKlvEdit::UpdateScrollBars() {
  if (!HandleAllocated() || FPaintLock != 0) {
    FStateFlags.Include(sfScrollbarChanged);
    return;
  }
  FStateFlags.Exclude(sfScrollbarChanged);
  if (FScrollBars == ssNone) {
    ShowScrollBar(FHandle, SB_BOTH, FALSE);
    return;
  }
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap) {
    // Comes before the bound is used: if a big text is not yet measured, this starts the work in
    // idle time, and MeasureIdle calls back here at the end.
    MeasureKick();
    const int32_t Range = FOptions.Contains(eoScrollPastEol) ? ScrollWidth() : std::max(LongestLineBound(), 1);
    SetBar(FHandle, SB_HORZ, Range, FCharsInWindow, FLeftChar, false, int64_t(FLeftChar) + FCharsInWindow > Range,
           FOptions);
  } else {
    ShowScrollBar(FHandle, SB_HORZ, FALSE);
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    int64_t Range = GetDisplayLineCount();
    // Lets the last row become the top one. With 100 rows and 40 in the window the range is 139,
    // and a thumb at the end of a page of 40 then stands at 100.
    if (FOptions.Contains(eoScrollPastEof)) Range += FLinesInWindow - 1;
    Range = std::min<int64_t>(Range, INT32_MAX);
    SetBar(FHandle, SB_VERT, int32_t(Range), FLinesInWindow, FTopLine, false,
           int64_t(FTopLine) + FLinesInWindow - 1 >= GetDisplayLineCount(), FOptions);
  } else {
    ShowScrollBar(FHandle, SB_VERT, FALSE);
  }
}

// Builds the same range as UpdateScrollBars, so the result agrees with the position the bar was
// given. The two have to stay alike.
int32_t TCustomKlvEdit::TopLineToScrollPos(int32_t aTopLine) const {
  int64_t Range = GetDisplayLineCount();
  if (FOptions.Contains(eoScrollPastEof)) Range += FLinesInWindow - 1;
  if (Range <= kMaxScroll) return aTopLine;
  return int32_t(MulDiv64(aTopLine, kMaxScroll, Range));
}

int32_t TCustomKlvEdit::ScrollPosToTopLine(int32_t aPos) const {
  const int64_t Count = GetDisplayLineCount();
  if (Count <= kMaxScroll) return aPos;
  // The thumb at the end of its track shows the last rows; the product is 64-bit.
  return int32_t(MulDiv64(Count + FLinesInWindow - 1, aPos, kMaxScroll));
}

std::string TCustomKlvEdit::ScrollHintText() const {
  const int32_t First = RowToLine(FTopLine);
  if (FScrollHintFormat == shfTopToBottom) {
    const int32_t Last = RowToLine(FTopLine + std::min(FLinesInWindow, GetDisplayLineCount() - FTopLine));
    return Format("%d - %d", {First, Last});
  }
  return Format("Top Line: %d", {First});
}

void TCustomKlvEdit::WMHScroll(TMessage& Msg) {
  Msg.Result = 0;
  const int32_t Range = FOptions.Contains(eoScrollPastEol) ? ScrollWidth() : std::max(LongestLineBound(), 1);
  // With this option a page step is one column short, so that the last column seen before remains
  // in view.
  const int32_t Page = FCharsInWindow - (FOptions.Contains(eoScrollByOneLess) ? 1 : 0);
  switch (LOWORD(Msg.WParam)) {
    case SB_LINELEFT: SetLeftChar(FLeftChar - 1); break;
    case SB_LINERIGHT: SetLeftChar(FLeftChar + 1); break;
    case SB_PAGELEFT: SetLeftChar(FLeftChar - Page); break;
    case SB_PAGERIGHT: SetLeftChar(FLeftChar + Page); break;
    case SB_LEFT: SetLeftChar(1); break;
    case SB_RIGHT:
      // The longest line's length lies beyond the last permitted left column; SetLeftChar cuts it
      // down.
      SetLeftChar(FOptions.Contains(eoScrollPastEol) ? ScrollWidth() - FCharsInWindow + 1 : LongestLineBound());
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      FIsScrolling = true;
      SCROLLINFO SI{};
      SI.cbSize = sizeof SI;
      SI.fMask = SIF_TRACKPOS;
      // The message has room for 16 bits only. While the thumb is dragged the full position is
      // asked of the bar, and the message's value remains as the answer if that fails.
      int32_t Pos = HIWORD(Msg.WParam);
      if (LOWORD(Msg.WParam) == SB_THUMBTRACK && GetScrollInfo(FHandle, SB_HORZ, &SI)) Pos = SI.nTrackPos;
      // Undoes the scaling of SetBar. Position 16383 of a range of 100000 gives 100000 * 16383 /
      // 32767 = 49998, close to the column it stood for, though not exact.
      SetLeftChar(Range > kMaxScroll ? int32_t(MulDiv64(Range, Pos, kMaxScroll)) : Pos);
      break;
    }
    case SB_ENDSCROLL: FIsScrolling = false; break;
    default: break;
  }
  OnScroll(this, sbHorizontal);
}

void TCustomKlvEdit::WMVScroll(TMessage& Msg) {
  Msg.Result = 0;
  const int32_t Page = FLinesInWindow - (FOptions.Contains(eoScrollByOneLess) ? 1 : 0);
  switch (LOWORD(Msg.WParam)) {
    case SB_LINEUP: SetTopLine(FTopLine - 1); break;
    case SB_LINEDOWN: SetTopLine(FTopLine + 1); break;
    case SB_PAGEUP: SetTopLine(FTopLine - Page); break;
    case SB_PAGEDOWN: SetTopLine(FTopLine + Page); break;
    case SB_TOP: SetTopLine(1); break;
    // Asks for the last row as the top one and leaves it to SetTopLine to stop at the last
    // permitted row.
    case SB_BOTTOM: SetTopLine(GetDisplayLineCount()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      FIsScrolling = true;
      SCROLLINFO SI{};
      SI.cbSize = sizeof SI;
      // The range is wanted as well, because the hint is placed at the thumb's share of it.
      SI.fMask = SIF_TRACKPOS | SIF_RANGE;
      int32_t Pos = HIWORD(Msg.WParam);
      int32_t RangeMax = kMaxScroll;
      if (GetScrollInfo(FHandle, SB_VERT, &SI)) {
        // The track position is 32-bit while the thumb is dragged.
        if (LOWORD(Msg.WParam) == SB_THUMBTRACK) Pos = SI.nTrackPos;
        RangeMax = SI.nMax;
      }
      SetTopLine(ScrollPosToTopLine(Pos));
      if (FOptions.Contains(eoShowScrollHint)) ShowScrollHint(Pos, RangeMax);
      break;
    }
    case SB_ENDSCROLL:
      FIsScrolling = false;
      if (FOptions.Contains(eoShowScrollHint)) HideScrollHint();
      break;
    default: break;
  }
  // Paints at once, so that the text follows the thumb while it is being dragged.
  Update();
  OnScroll(this, sbVertical);
}

void TCustomKlvEdit::ShowScrollHint(int32_t TrackPos, int32_t RangeMax) {
  // One window serves the edit controls in turn. It is made when first needed, belongs to the
  // application and is hidden, not freed, by HideScrollHint.
  if (!gScrollHint) {
    gScrollHint = new THintWindow(Application);
  }
  gScrollHint->SetColor(FScrollHintColor);
  const std::string Text = ScrollHintText();
  TRect R = gScrollHint->CalcHintRect(200, Text);
  const int32_t W = RectWidth(R), H = RectHeight(R);
  const int32_t Arrow = GetSystemMetrics(SM_CYVSCROLL);
  int32_t Y = 10;
  // Places the hint beside the thumb, on the track between the two arrows. With a client height of
  // 400 and arrows of 17, position 50 of 100 gives 17 + 366 / 2 = 200, plus half the hint's
  // height. Without the option it stays 10 pixels below the top.
  if (FOptions.Contains(eoScrollHintFollows) && RangeMax > 0)
    Y = Arrow + int32_t(std::lround(double(GetClientHeight() - 2 * Arrow) * TrackPos / RangeMax)) + H / 2;
  const TPoint P = ClientToScreen(TPoint{GetClientWidth() - W - 4, Y});
  gScrollHint->ActivateHint(TRect{P.x, P.y, P.x + W, P.y + H}, Text);
  gScrollHint->Update();
}

void TCustomKlvEdit::HideScrollHint() {
  if (gScrollHint && gScrollHint->HandleAllocated()) ShowWindow(gScrollHint->GetHandle(), SW_HIDE);
}

bool TCustomKlvEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  int32_t Step;
  if (Shift.Contains(ssCtrl)) {
    Step = FOptions.Contains(eoHalfPageScroll) ? FLinesInWindow / 2 : FLinesInWindow;
  } else {
    // Serves as the number of lines if the system's setting cannot be read. The special page value
    // turns into a whole window, and larger numbers are limited to that as well.
    UINT Lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
    Step = Lines == WHEEL_PAGESCROLL ? FLinesInWindow : std::min<int32_t>(int32_t(Lines), FLinesInWindow);
  }
  // Fine wheels send less than a full notch at a time, so the parts are added up. With 120 to a
  // notch, three turns of 40 scroll once, on the third; a turn of -150 scrolls one notch and
  // leaves -30 for the next.
  FMouseWheelAccumulator += WheelDelta;
  const int32_t Notches = FMouseWheelAccumulator / WHEEL_DELTA;
  FMouseWheelAccumulator %= WHEEL_DELTA;
  SetTopLine(FTopLine - Notches * Step);
  Update();
  OnScroll(this, sbVertical);
  return true;
}

// ---- System caret --------------------------------------------------------------------------

void TCustomKlvEdit::InitializeCaret() {
  // Chooses the caret's shape by the insert mode. FCaretOffset moves the shape within the cell,
  // and UpdateCaret adds it to the position: a half block in a row 18 high is 8 high and begins 8
  // further down.
  const TKlvEditCaretType T = FInserting ? FInsertCaret : FOverwriteCaret;
  int32_t W, H;
  switch (T) {
    case ctHorizontalLine:
      W = FCharWidth;
      H = 2;
      FCaretOffset = TPoint{0, FTextHeight - 2};
      break;
    case ctHalfBlock:
      W = FCharWidth;
      H = (FTextHeight - 2) / 2;
      FCaretOffset = TPoint{0, H};
      break;
    case ctBlock:
      W = FCharWidth;
      H = FTextHeight - 2;
      FCaretOffset = TPoint{0, 0};
      break;
    default:
      W = 2;
      H = FTextHeight - 2;
      FCaretOffset = TPoint{-1, 0};
      break;
  }
  // Windows creates a caret hidden, so the flag must be off before UpdateCaret, or ShowCaret would
  // believe it is already on the screen.
  FStateFlags.Exclude(sfCaretVisible);
  if (HandleAllocated() && (GetFocus() == FHandle || FAlwaysShowCaret)) {
    CreateCaret(FHandle, nullptr, W, H);
    UpdateCaret();
  }
}

// Puts the system caret where the display caret is. Under the paint lock, without a window or
// without the focus it only notes that this is still to be done.
void TCustomKlvEdit::UpdateCaret() {
  if (FPaintLock != 0 || !HandleAllocated() || (GetFocus() != FHandle && !FAlwaysShowCaret)) {
    FStateFlags.Include(sfCaretChanged);
    return;
  }
  FStateFlags.Exclude(sfCaretChanged);
  const TPoint P = RowColumnToPixels(GetDisplayCaret());
  const int32_t X = P.x + FCaretOffset.x, Y = P.y + FCaretOffset.y + 1;
  ::SetCaretPos(X, Y);
  // A caret that is scrolled under the gutter or out of the window is hidden, so that it does not
  // blink over something else.
  if (X >= FGutterWidth && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight())
    ShowCaret();
  else
    HideCaret();
  // An input method's pre-edit text stands at the caret.
  if (HIMC Imc = ImmGetContext(FHandle)) {
    COMPOSITIONFORM Form;
    Form.dwStyle = CFS_POINT;
    Form.ptCurrentPos = POINT{X, Y};
    ImmSetCompositionWindow(Imc, &Form);
    ImmReleaseContext(FHandle, Imc);
  }
}

void TCustomKlvEdit::ShowCaret() {
  // Windows counts the calls that hide a caret and needs as many to show it. The visible flag lets
  // ShowCaret and HideCaret act just once each, so their calls stay paired.
  if (FOptions.Contains(eoNoCaret) || FStateFlags.Contains(sfCaretVisible) || !HandleAllocated()) return;
  if (::ShowCaret(FHandle)) FStateFlags.Include(sfCaretVisible);
}

void TCustomKlvEdit::HideCaret() {
  if (!FStateFlags.Contains(sfCaretVisible) || !HandleAllocated()) return;
  if (::HideCaret(FHandle)) FStateFlags.Exclude(sfCaretVisible);
}

void TCustomKlvEdit::SetAlwaysShowCaret(bool Value) {
  if (FAlwaysShowCaret == Value) return;
  FAlwaysShowCaret = Value;
  // With the focus the caret is there in any case, so nothing changes now; without it the caret is
  // made or removed here, as no focus change will do so.
  if (FDestroying || !HandleAllocated() || GetFocus() == FHandle) return;
  if (Value) {
    InitializeCaret();
  } else {
    HideCaret();
    DestroyCaret();
  }
}
