// The edit control's marks and bookmarks, clipboard (plain text and the private block
// that keeps the selection mode), search and replace driver, mouse with auto-scroll and
// drag and drop, and its window messages and edit actions.
#include <algorithm>
#include <optional>
#include <climits>
#include <cstring>

#include "classlib/Actions.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "classlib/Scopes.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/ClipboardRead.h"
#include "platform/SessionEnd.h"
#include "platform/CodePages.h"
#include "platform/win32.h"
#include "platform/win32_imm.h"
#include "platform/win32_shell.h"

// Covers most of what the user does to the edit control apart from typing: marks, clipboard,
// replacing, mouse and drag work, and window messages. Dispatch and the mouse handlers turn input
// into commands or into changes of FCaret, FBlockBegin and FBlockEnd, the state nearly everything
// here shares. Cutting, pasting, dropping and replace-all lock the undo list or open an undo
// block, so one user action is undone as one. Painting, locks, options and the clipboard are held
// by scope objects, whose destruction order is part of the logic.
KLV_CLASS_IMPL(TKlvEditMark)
KLV_CLASS_IMPL(TKlvEditMarkList)
KLV_CLASS_IMPL(TKlvEditPlugin)

using klv::editor::TPaintBatch;
using klv::editor::TScanBatch;
using klv::editor::TScoped;
using klv::editor::TUndoBlock;

namespace {

// Holds the system clipboard open for a block and closes it on every way out, exceptions included.
// OpenClipboard fails while another window has the clipboard, so callers have to test IsOpen
// before using it. Copying is deleted because two holders would close it twice.
class TClipboardScope {
 public:
  explicit TClipboardScope(HWND Owner) : FOpen(OpenClipboard(Owner) != FALSE) {}
  ~TClipboardScope() {
    if (FOpen) CloseClipboard();
  }
  TClipboardScope(const TClipboardScope&) = delete;
  TClipboardScope& operator=(const TClipboardScope&) = delete;
  bool IsOpen() const { return FOpen; }

 private:
  bool FOpen;
};

}  // namespace

// Windows gives the same number to every program that registers the same name, so edit controls in
// different processes can exchange the block. The number is fetched on the first call and kept.
UINT KlvEditClipboardFormat() {
  static const UINT Format = RegisterClipboardFormat(KlvEditClipboardFormatName);
  return Format;
}

// ---- Marks --------------------------------------------------------------------------------

TKlvEditMark::TKlvEditMark(TCustomKlvEdit* AOwner) : FEdit(AOwner) {}

// Membership in the control's mark list decides whether the back pointer still counts. If the mark
// is not in the list, FEdit is set to null for good, and from then on the setters just store their
// values without repainting. Each call searches the list from its start.
TCustomKlvEdit* TKlvEditMark::GetEdit() {
  if (FEdit && !FEdit->GetMarks()->Contains(this)) FEdit = nullptr;
  return FEdit;
}

void TKlvEditMark::SetLine(int32_t Value) {
  if (FVisible && GetEdit()) {
    if (FLine > 0) FEdit->InvalidateGutterLine(FLine);
    FLine = Value;
    FEdit->InvalidateGutterLine(FLine);
  } else {
    FLine = Value;
  }
}

void TKlvEditMark::SetImage(int32_t Value) {
  FImage = Value;
  if (FVisible && GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

void TKlvEditMark::SetInternalImage(bool Value) {
  FInternalImage = Value;
  if (FVisible && GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

void TKlvEditMark::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

// The list owns the marks that are still in it at the end. Remove and DeleteAt merely take a mark
// out, so whoever calls them has to delete it, as ClearLine and ClearBookMark do.
TKlvEditMarkList::~TKlvEditMarkList() {
  for (TKlvEditMark* M : FItems) delete M;
}

void TKlvEditMarkList::Add(TKlvEditMark* Item) {
  FItems.push_back(Item);
  OnChange(this);
}

// The placing event runs before the mark joins the list. A null mark adds nothing, yet OnChange is
// still raised.
void TKlvEditMarkList::Place(TKlvEditMark* Mark) {
  if (FEdit) FEdit->OnPlaceBookmark(FEdit, Mark);
  if (Mark) FItems.push_back(Mark);
  OnChange(this);
}

void TKlvEditMarkList::Remove(TKlvEditMark* Item) {
  std::erase(FItems, Item);
  OnChange(this);
}

// Index is not checked: it has to lie between 0 and Count() - 1.
void TKlvEditMarkList::DeleteAt(int32_t Index) {
  FItems.erase(FItems.begin() + Index);
  OnChange(this);
}

void TKlvEditMarkList::ClearLine(int32_t Line) {
  for (int32_t I = Count() - 1; I >= 0; --I) {
    TKlvEditMark* M = FItems[size_t(I)];
    if (M->GetLine() == Line && !M->IsBookmark()) {
      DeleteAt(I);
      delete M;
    }
  }
}

bool TKlvEditMarkList::Contains(const TKlvEditMark* Mark) const {
  return std::find(FItems.begin(), FItems.end(), Mark) != FItems.end();
}

// Fills the fixed array from the front in list order and leaves null in the rest, so a reader can
// stop at the first null. Marks beyond the array's size are left out.
void TKlvEditMarkList::GetMarksForLine(int32_t Line, TKlvEditMarks& Marks) const {
  Marks.fill(nullptr);
  size_t N = 0;
  for (TKlvEditMark* M : FItems)
    if (M->GetLine() == Line) {
      Marks[N++] = M;
      if (N == Marks.size()) break;
    }
}

// The plugin enters itself in the control's list and its destructor takes it out again, so the
// control must still exist at that time, or FOwner must have been set to null before.
TKlvEditPlugin::TKlvEditPlugin(TCustomKlvEdit* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FPlugins.push_back(this);
}

TKlvEditPlugin::~TKlvEditPlugin() {
  if (FOwner) std::erase(FOwner->FPlugins, this);
}

void TCustomKlvEdit::SetBookMark(int32_t BookMark, int32_t X, int32_t Y) {
  if (BookMark < 0 || BookMark > 9 || Y < 1 || Y > std::max(1, FLines->GetCount())) return;
  auto* Mark = new TKlvEditMark(this);
  Mark->SetLine(Y);
  Mark->SetChar(X);
  Mark->SetImage(BookMark);
  Mark->SetBookmarkNumber(BookMark);
  Mark->SetVisible(true);
  Mark->SetInternalImage(FBookMarkOpt->GetBookmarkImages() == nullptr);
  // The event works on a separate pointer, so the new mark can be told from what comes back. A
  // mark that was exchanged or refused is deleted here. The old bookmark of this number is cleared
  // after that point, so a refusal leaves it in place.
  TKlvEditMark* Placed = Mark;
  FirePlaceBookmark(Placed);
  if (Placed != Mark) delete Mark;
  if (!Placed) return;
  if (FBookMarks[size_t(BookMark)]) ClearBookMark(BookMark);
  FBookMarks[size_t(BookMark)] = Placed;
  FMarkList->Add(Placed);
}

// The event comes first, while the mark is still whole and listed. Then the mark leaves the list,
// is deleted, and its slot is emptied, so that neither holder keeps a dead pointer.
void TCustomKlvEdit::ClearBookMark(int32_t BookMark) {
  if (BookMark < 0 || BookMark > 9 || !FBookMarks[size_t(BookMark)]) return;
  TKlvEditMark* M = FBookMarks[size_t(BookMark)];
  FireClearBookmark(M);
  FMarkList->Remove(FBookMarks[size_t(BookMark)]);
  delete FBookMarks[size_t(BookMark)];
  FBookMarks[size_t(BookMark)] = nullptr;
}

// A bookmark past the last line is ignored, which can happen when lines were removed. The old
// selection is invalidated while its ends are still known, and only then do both ends collapse
// onto the caret.
void TCustomKlvEdit::GotoBookMark(int32_t BookMark) {
  if (BookMark < 0 || BookMark > 9 || !FBookMarks[size_t(BookMark)]) return;
  TKlvEditMark* M = FBookMarks[size_t(BookMark)];
  if (M->GetLine() > FLines->GetCount()) return;
  TPaintBatch Batch(this);
  SetCaretXYEx(false, BufferCoord(M->GetChar(), M->GetLine()));
  EnsureCursorPosVisibleEx(true);
  if (SelAvail()) InvalidateSelection();
  FBlockBegin = FBlockEnd = FCaret;
}

// Looks through the mark list rather than the FBookMarks slots, and takes the first bookmark with
// that number. X and Y keep their values when it returns false.
bool TCustomKlvEdit::GetBookMark(int32_t BookMark, int32_t& X, int32_t& Y) const {
  for (int32_t I = 0; I < FMarkList->Count(); ++I) {
    TKlvEditMark* M = FMarkList->GetMark(I);
    if (M->IsBookmark() && M->GetBookmarkNumber() == BookMark) {
      X = M->GetChar();
      Y = M->GetLine();
      return true;
    }
  }
  return false;
}

bool TCustomKlvEdit::IsBookmarkSet(int32_t BookMark) const {
  int32_t X = 0, Y = 0;
  return GetBookMark(BookMark, X, Y);
}

// ---- Clipboard -------------------------------------------------------------------------------

void TCustomKlvEdit::DoCopyToClipboard(const std::string& SText) {
  if (SText.empty()) return;
  bool Failed = false;
  {
    // The inner braces close the clipboard before a failure is thrown at the end, so an error
    // dialog raised for it does not keep other programs from using the clipboard.
    TClipboardScope Clip(HandleAllocated() ? FHandle : nullptr);
    if (!Clip.IsOpen()) throw EKlvEditError("Clipboard copy operation failed");
    EmptyClipboard();
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SText.size() + 1);
    char* P = Mem ? static_cast<char*>(GlobalLock(Mem)) : nullptr;
    if (P) {
      std::memcpy(P, SText.data(), SText.size());
      P[SText.size()] = '\0';
      GlobalUnlock(Mem);
      // After a successful SetClipboardData the memory belongs to the system and must not be freed
      // or written here. When the call fails it is still ours, hence the GlobalFree in that
      // branch.
      if (!SetClipboardData(CF_TEXT, Mem)) {
        GlobalFree(Mem);
        Failed = true;
      }
    } else {
      if (Mem) GlobalFree(Mem);
      Failed = true;
    }
    if (!Failed) {
      // The private block is one byte of selection mode, the text, and a closing zero. For the
      // text "abc" that is 5 bytes, against 4 for the plain form. PasteFromClipboard reads it back
      // in the same layout, so both must change together.
      HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SText.size() + 2);
      char* Q = Block ? static_cast<char*>(GlobalLock(Block)) : nullptr;
      if (Q) {
        Q[0] = char(FSelectionMode);
        std::memcpy(Q + 1, SText.data(), SText.size());
        Q[SText.size() + 1] = '\0';
        GlobalUnlock(Block);
        if (!SetClipboardData(KlvEditClipboardFormat(), Block)) {
          GlobalFree(Block);
          Failed = true;
        }
      } else {
        if (Block) GlobalFree(Block);
        Failed = true;
      }
    }
  }
  if (Failed) throw EKlvEditError("Clipboard copy operation failed");
}

void TCustomKlvEdit::CopyToClipboard() {
  if (!SelAvail()) return;
  std::string Text;
  if (FSelectionMode == smColumn && FOptions.Contains(eoTrimTrailingSpaces)) {
    // Trimming is switched off while the text of a column selection is gathered. TBack switches it
    // on again even if GetSelText throws, and before the clipboard is touched.
    FOptions.Exclude(eoTrimTrailingSpaces);
    struct TBack {
      TKlvEditorOptions& O;
      ~TBack() { O.Include(eoTrimTrailingSpaces); }
    } Back{FOptions};
    Text = GetSelText();
  } else {
    Text = GetSelText();
  }
  DoCopyToClipboard(Text);
}

// Copies first and deletes afterwards: if the clipboard cannot be written, DoCopyToClipboard
// throws and the text stays as it was.
void TCustomKlvEdit::CutToClipboard() {
  if (GetReadOnly() || !SelAvail()) return;
  TEditScope Edit(this);
  const std::string Text = GetSelText();
  DoCopyToClipboard(Text);
  // The ends are taken before OrderBlock may swap them, so undo can restore the selection in the
  // direction the user made it. Whole has to be asked now as well, while the text is still there.
  const TBufferCoord B = FBlockBegin, E = FBlockEnd;
  const bool Whole = DeletesWholeText();  // the item then needs no copy of the text
  {
    // With the list locked, the deletion records nothing by itself. The single urDelete item is
    // added after the lock is released, since an item added under the lock would be lost.
    FUndoList->Lock();
    struct TUnlock {
      TKlvEditUndoList* L;
      ~TUnlock() { L->Unlock(); }
    } Unlock{FUndoList.get()};
    OrderBlock();
    SetSelTextPrimitive(FSelectionMode, "");
  }
  FUndoList->AddChange(urDelete, B, E, Whole ? std::string() : Text, FSelectionMode);
}

bool TCustomKlvEdit::CanPaste() const {
  return !GetReadOnly() &&
         (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(KlvEditClipboardFormat()));
}

namespace {
// Another program's text that could not be read is said so, never a silent nothing.
void ThrowIfForeignReadFailed() {
  const std::string Why = klv::platform::ClipboardReadMessage(klv::platform::LastClipboardRead());
  if (!Why.empty()) throw EKlvEditError("Clipboard paste operation failed. " + Why);
}
}  // namespace

// Takes the private block when there is one, because it carries the selection mode, and otherwise
// the plain text read as code page 1251. The paste is recorded between a urPasteBegin and a
// urPasteEnd item inside one undo block. Nothing is recorded or changed unless some text was
// really obtained, so a refused or empty clipboard leaves the undo list without paste items.
void TCustomKlvEdit::PasteFromClipboard() {
  if (GetReadOnly()) return;
  FirePaintTransient(ttBefore);
  bool EndDue = false;
  {
    TUndoBlock Block(FUndoList.get());
    // Declared after Block and so destroyed before it: the urPasteEnd item still falls inside the
    // undo block, also when the insertion throws. Due stays false until urPasteBegin was added, so
    // the two items come in pairs.
    struct TEndMarker {
      TCustomKlvEdit* E;
      bool& Due;
      ~TEndMarker() {
        if (Due) E->FUndoList->AddChange(urPasteEnd, E->GetBlockBegin(), E->GetBlockEnd(), "", smNormal);
      }
    } EndMarker{this, EndDue};
    const bool Private = IsClipboardFormatAvailable(KlvEditClipboardFormat()) != FALSE;
    const bool Plain = IsClipboardFormatAvailable(CF_TEXT) != FALSE;
    if (!Private && !Plain) ThrowIfForeignReadFailed();
    if (Private || Plain) {
      TClipboardScope Clip(HandleAllocated() ? FHandle : nullptr);
      if (!Clip.IsOpen()) throw EKlvEditError("Clipboard paste operation failed.");
      std::string Text;
      TKlvSelectionMode PasteMode = FSelectionMode;
      bool Got = false;
      if (Private) {
        HANDLE Mem = GetClipboardData(KlvEditClipboardFormat());
        const char* P = Mem ? static_cast<const char*>(GlobalLock(Mem)) : nullptr;
        if (!P) throw EKlvEditError("Clipboard paste operation failed.");
        const size_t Size = GlobalSize(Mem);
        if (Size >= 1) {
          // A stored mode that is no mode is not trusted: the text pastes as normal text.
          const uint8_t Mode = uint8_t(P[0]);
          PasteMode = Mode <= smColumn ? TKlvSelectionMode(Mode) : smNormal;
          // The length is bounded by the memory block, less the mode byte, so a text without a
          // closing zero is not read past its end. GlobalSize may be larger than what was asked
          // for, which is why the zero is searched for at all.
          Text.assign(P + 1, strnlen(P + 1, Size - 1));
          Got = true;
        }
        GlobalUnlock(Mem);
      }
      // Reached when there is no private block or when it has no bytes. Plain text has no mode of
      // its own, so it goes in with the mode the control is in now.
      if (!Got && Plain) {
        klv::platform::TCodePageFit Fit;
        const bool Read = klv::platform::ReadClipboardText1251(Fit);
        if (!Read) ThrowIfForeignReadFailed();
        // Another program's characters the code page lacks would be '?': never put in
        // without the user's word.
        bool Insert = Read && Fit.Unfit == 0;
        if (Read && Fit.Unfit > 0) {
          if (OnUnfitText)
            OnUnfitText(this, Fit.Unfit, Insert);
          else
            MessageBeep(MB_OK);
        }
        if (Insert) {
          Text = std::move(Fit.Text);
          Got = true;
        }
        PasteMode = FSelectionMode;
      }
      if (Got) {
        FUndoList->AddChange(urPasteBegin, GetBlockBegin(), GetBlockEnd(), "", smNormal);
        EndDue = true;
        // What the paste replaces is recorded as a deletion before it happens, while the selected
        // text can still be read. SetSelTextPrimitive below then removes it and inserts the new
        // text in one go.
        if (SelAvail()) FUndoList->AddChange(urDelete, FBlockBegin, FBlockEnd, UndoSelText(), FSelectionMode);
        // The start is worked out before the insertion moves the caret. A line selection counts
        // from column 1, whatever column it was begun in.
        TBufferCoord Start = SelAvail() ? GetBlockBegin() : FCaret;
        if (SelAvail() && FSelectionMode == smLine) Start.Char = 1;
        OrderBlock();
        const TKlvSelectionMode OwnMode = FSelectionMode;
        SetSelTextPrimitive(PasteMode, Text);
        (void)OwnMode;
        if (PasteMode == smNormal || (!Private && PasteMode == smLine)) {
          FUndoList->AddChange(urPaste, Start, FBlockEnd, "", smNormal);
        } else if (PasteMode == smLine) {
          if (FCaret.Char == 1)
            FUndoList->AddChange(urPaste, BufferCoord(1, Start.Line), BufferCoord(FCharsInWindow, FBlockEnd.Line - 1),
                                 "", smLine);
          else
            FUndoList->AddChange(urPaste, BufferCoord(1, Start.Line), FBlockEnd, "", smNormal);
        }
      }
    }
  }
  if (FOptions.Contains(eoHideShowScrollbars)) {
    // The paint lock is lifted for this one call and put back afterwards, so the scroll bars are
    // brought up to date even if a caller is holding back painting.
    const int32_t Lock = FPaintLock;
    FPaintLock = 0;
    UpdateScrollBars();
    FPaintLock = Lock;
  }
  EnsureCursorPosVisible();
  StatusChanged({scSelection});
  FirePaintTransient(ttAfter);
}

// ---- Search and replace -----------------------------------------------------------------------

TKlvReplaceAction TCustomKlvEdit::FireReplaceText(const std::string& ASearch, const std::string& AReplace, int32_t Line,
                                                  int32_t Column) {
  // Starts at raCancel, so a handler that leaves Action alone ends the search instead of replacing
  // something unasked.
  TKlvReplaceAction Action = raCancel;
  OnReplaceText(this, ASearch, AReplace, Line, Column, Action);
  return Action;
}

// Searches line by line inside a scope, so a match cannot span two lines. Without ssoReplace or
// ssoReplaceAll it selects the first match and returns 1, or returns 0. The result counts the
// matches reached in the scope, including those the user skipped or cancelled at. Whole lines are
// replaced at once where possible; backward searches, prompted ones and awkward lines go match by
// match.
int32_t TCustomKlvEdit::SearchReplace(const std::string& ASearch, const std::string& AReplace,
                                      TKlvSearchOptions AOptions) {
  if (!FSearchEngine) throw EKlvEditError("No search engine has been assigned");
  if (ASearch.empty()) return 0;
  TEditScope Edit(this);  // undoing a replacement brings the caret back from the match
  if (!SelAvail()) AOptions.Exclude(ssoSelectedOnly);
  // A replace-all that asks nothing shows nothing until it is done: the lines it changed
  // are scanned once at its end.
  std::optional<TScanBatch> Scan;
  if (AOptions.Contains(ssoReplaceAll) && !AOptions.Contains(ssoPrompt)) Scan.emplace(this);
  const bool Backwards = AOptions.Contains(ssoBackwards);
  TBufferCoord ScopeB, ScopeE;
  const bool SelOnly = AOptions.Contains(ssoSelectedOnly);
  // The scope is copied from the selection because the selection itself moves with each match. A
  // line selection is widened to whole lines. A column selection drawn from right to left, say
  // from column 9 to 4, has its columns swapped so that the tests below can take the smaller one
  // as the left edge.
  if (SelOnly) {
    ScopeB = GetBlockBegin();
    ScopeE = GetBlockEnd();
    if (FSelectionMode == smLine) {
      ScopeB.Char = 1;
      ScopeE.Char = LineLength(ScopeE.Line) + 1;
    } else if (FSelectionMode == smColumn && ScopeB.Char > ScopeE.Char) {
      std::swap(ScopeB.Char, ScopeE.Char);
    }
  } else {
    ScopeB = BufferCoord(1, 1);
    ScopeE = BufferCoord(LineLength(FLines->GetCount()) + 1, std::max(1, FLines->GetCount()));
    // Without ssoEntireScope the search covers the part of the text on one side of the caret: from
    // the start up to it when going backwards, from it to the end when going forwards.
    if (!AOptions.Contains(ssoEntireScope)) {
      if (Backwards)
        ScopeE = FCaret;
      else
        ScopeB = FCaret;
    }
  }
  const bool ColumnScope = SelOnly && FSelectionMode == smColumn;
  const bool LineScope = SelOnly && FSelectionMode == smLine;
  // Each match is selected in normal mode below; a search limited to a column selection
  // gives the user's column mode back when it ends (a one-line selection reads the same in
  // both), rather than leaving the control in another mode than the one the user chose.
  TScopeExit KeepColumnMode([this, ColumnScope] {
    if (ColumnScope && FSelectionMode != smColumn) SetSelectionMode(smColumn);
  });
  FSearchEngine->SetOptions(AOptions);
  FSearchEngine->SetPattern(ASearch);
  FirePaintTransient(ttBefore);
  bool ReplaceAll = AOptions.Contains(ssoReplaceAll);
  bool Prompt = AOptions.Contains(ssoPrompt);
  const bool Replace = AOptions.Contains(ssoReplace) || ReplaceAll;
  bool LockRaised = false, BlockOpened = false;
  // A replace-all is recorded as one change of the lines of its scope (their text before
  // and after), not as one pair of items per match: however many matches it replaces,
  // the undo list's size limit can never leave it half undoable. Undo and redo put the
  // lines back byte for byte, so the trailing blanks of lines it did not touch stay, and
  // the caret and selection come back on both sides. The lines before it are kept once:
  // by the edit's line image, which undoes it, or (only when no image is being gathered)
  // as the item's text.
  struct TBulk {
    TCustomKlvEdit* E;
    bool Active = false, Imaged = false;
    int32_t First = 0, Last = 0, CountBefore = 0;
    std::string Before;
    TBufferCoord Caret, SelB, SelE;
    TKlvSelectionMode Mode = smNormal;
    // Does nothing on a second call, or when the scope holds no line; Active then stays false and
    // the destructor records nothing. First and Last keep the line numbers as they were before the
    // first replacement.
    void Start(int32_t AFirst, int32_t ALast) {
      const int32_t Count = E->FLines->GetCount();
      First = std::max(1, AFirst);
      Last = std::min(ALast, Count);
      if (Active || Last < First) return;
      CountBefore = Count;
      Imaged = E->Journaling();
      if (Imaged) {
        // The image takes the scope's lines a few at a time as matches change them:
        // room for all is made once rather than grown (and copied) again and again.
        E->FJournal.ExpectLines(*E->FLines, First - 1, Last);
        Begin();
        return;
      }
      size_t Size = 0;
      for (int32_t L = First; L <= Last; ++L) Size += size_t(E->FLines->GetLineLength(L - 1)) + 2;
      Before.reserve(Size);
      for (int32_t L = First; L <= Last; ++L) {
        if (L > First) Before += "\r\n";
        Before += E->FLines->GetLineView(L - 1);
      }
      Begin();
    }
    // Notes the caret and selection before the undo list is locked and before replacements move
    // them. From here until the destructor, single replacements add no undo items of their own.
    void Begin() {
      Caret = E->FCaret;
      SelB = E->FBlockBegin;
      SelE = E->FBlockEnd;
      Mode = E->FSelectionMode;
      E->FUndoList->Lock();
      Active = true;
    }
    ~TBulk() {
      if (!Active) return;
      E->FUndoList->Unlock();
      const int32_t NewLast = Last + E->FLines->GetCount() - CountBefore;
      if (Imaged) {
        if (E->FJournal.Empty() || E->ImageChangesNothing(E->FJournal.Image())) return;
      } else if (NewLast == Last) {
        // Nothing to record when every replacement gave back what it found.
        std::string_view Rest = Before;
        bool Same = true;
        for (int32_t L = First; L <= Last && Same; ++L) {
          const std::string_view Now = E->FLines->GetLineView(L - 1);
          // Compares the kept text with the present lines without splitting it. The first test
          // must pass before the second is tried: it proves Rest has at least Now.size()
          // characters, so taking the part behind them cannot throw. The last line has no break
          // after it and must use up Rest exactly.
          Same = Rest.substr(0, Now.size()) == Now &&
                 (L == Last ? Rest.size() == Now.size() : Rest.substr(Now.size(), 2) == "\r\n");
          Rest.remove_prefix(std::min(Rest.size(), Now.size() + 2));
        }
        if (Same) return;
      }
      // Undo takes the newest item first: the lines, then the selection, then the caret.
      // With an image the lines go back with it, and no item claims to hold them.
      TKlvEditUndoList& U = *E->FUndoList;
      // The items lie symmetrically: caret and selection from before, the lines, then selection
      // and caret from after. Whichever end undo or redo starts from, the lines are dealt with
      // between the two selection states.
      U.AddChange(urCaret, Caret, Caret, "", Mode);
      U.AddChange(urSelection, SelB, SelE, "", Mode);
      if (!Imaged)
        U.AddChange(urReplaceLines, BufferCoord(1, First), BufferCoord(1, NewLast), std::move(Before), smNormal);
      U.AddChange(urSelection, E->FBlockBegin, E->FBlockEnd, "", E->FSelectionMode);
      U.AddChange(urCaret, E->FCaret, E->FCaret, "", E->FSelectionMode);
    }
  };
  // Holds references to the two flags, not copies, because the lock and the block may be opened
  // later, when the user answers "replace all" in the middle of the search.
  struct TFinish {
    TCustomKlvEdit* E;
    bool& Lock;
    bool& Block;
    ~TFinish() {
      if (Lock) E->EndUpdate();
      if (Block) E->EndUndoBlock();
      E->FirePaintTransient(ttAfter);
    }
  } Finish{this, LockRaised, BlockOpened};
  // Declared after Finish, so it is destroyed first: its undo items are added while the undo block
  // is still open, and Finish closes the block afterwards. Swapping the two lines would put the
  // items outside the block.
  TBulk Bulk{this};
  // With a prompt the bulk record is not started here, because single answers can still skip or
  // cancel. It starts further down if the user chooses to replace all the rest.
  if (ReplaceAll) {
    BeginUpdate();
    LockRaised = true;
    if (!Prompt) {
      BeginUndoBlock();
      BlockOpened = true;
      Bulk.Start(ScopeB.Line, ScopeE.Line);
    }
  }
  int32_t Result = 0;
  // Replacing all without asking takes a line in one piece: its replacements are put
  // together and the line is written once, so the highlighter scans it once and no caret,
  // selection or undo work is done per match. The caret and selection end where replacing
  // match by match would leave them. A replacement that holds a line break, and with
  // trailing blanks trimmed a change that reaches the line's trailing blanks (which each
  // single replacement would trim at once), leave the line to the match-by-match way.
  const bool Trim = FOptions.Contains(eoTrimTrailingSpaces);
  // Where a line replaced at once leaves the caret and selection is only kept: they are
  // set once, when a line goes match by match or the replace-all ends, rather than after
  // every line (each setting clamps them and reports the selection).
  struct TPending {
    bool Due = false, EndMoved = false;
    TBufferCoord Caret, ScopeEnd;
  } Pending;
  // Due is cleared at once, so the stored position is used one time. The mode is set before the
  // block ends, as these belong to a normal selection, and the caret before them, because the
  // block starts from where the caret really ended up.
  auto PutPending = [&] {
    if (!Pending.Due) return;
    Pending.Due = false;
    SetSelectionMode(smNormal);
    SetCaretXYEx(false, Pending.Caret);
    SetBlockBegin(FCaret);
    SetBlockEnd(Pending.EndMoved ? Pending.ScopeEnd : FCaret);
  };
  // Builds the new line from unchanged pieces of the old one and the replacements between them.
  // With "foo bar foo" and "ab" for "foo", the matches are at 1 and 9; after the first, Offset is
  // -1, so the second counts as position 8, and the caret ends at 8 + 2 = 10, behind "ab bar ab".
  // It returns false before anything outside its own variables has changed, so the caller can
  // start the same line afresh match by match.
  auto ReplaceLineAtOnce = [&](int32_t ALine, int32_t Count) {
    const std::string_view Old = FLines->GetLineView(ALine - 1);
    const size_t Body = Old.find_last_not_of(" \t") + 1;  // 0 when all blank
    bool Wrote = false;
    std::string New;
    size_t Copied = 0;
    int32_t Offset = 0, Replaced = 0, End = 0, ScopeEnd = ScopeE.Char;
    bool EndMoved = false;
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t Raw = FSearchEngine->GetMatchPos(I);
      // Raw is the place in the old line, Pos the place it has once the replacements before it are
      // made. Copying uses Raw, the scope tests use Pos, since the scope's end on the last line
      // shifts along with the replacements.
      const int32_t Pos = Raw + Offset;
      const int32_t Len = FSearchEngine->GetMatchLength(I);
      if (ColumnScope) {
        if (ScopeB.Char != ScopeE.Char && (Pos < ScopeB.Char || Pos + Len > ScopeE.Char)) continue;
      } else if (!LineScope) {
        if (ALine == ScopeB.Line && Pos < ScopeB.Char) continue;
        if (ALine == ScopeE.Line && Pos + Len > ScopeEnd) continue;
      }
      const std::string Found(Old.substr(size_t(Raw - 1), size_t(Len)));
      const std::string Repl = FSearchEngine->GetReplacementAt(I, Found, AReplace);
      if (Repl.find_first_of("\r\n") != std::string::npos) return false;
      ++Replaced;
      End = Pos + int32_t(Repl.size());
      EndMoved = false;
      if (Len == 0 && Repl.empty()) continue;  // changes nothing, trims nothing
      // Body is the length without trailing blanks, so this catches a match that ends at or after
      // the last visible character. In "foo  " Body is 3, and a match of "foo" ends at 0 + 3,
      // which sends the line to the other way. So does a match at the very end of a line without
      // trailing blanks.
      if (Trim && size_t(Raw - 1 + Len) >= Body) return false;
      Wrote = true;
      New.append(Old.substr(Copied, size_t(Raw - 1) - Copied));
      New += Repl;
      Copied = size_t(Raw - 1 + Len);
      const int32_t Diff = int32_t(Repl.size()) - Len;
      Offset += Diff;
      // Match by match, the selection reaches the scope's end when the last replacement
      // on the scope's last line changed its length.
      EndMoved = Diff != 0 && !ColumnScope && ALine == ScopeE.Line;
      if (EndMoved) ScopeEnd += Diff;
    }
    // All matches lay outside the scope: the line is settled without a write, and an earlier
    // pending caret stays as it is.
    if (Replaced == 0) return true;
    Result += Replaced;
    if (Wrote) {
      // Adds what follows the last match. With trimming on, that stops at Body, which leaves the
      // trailing blanks off; Copied cannot exceed Body then, and the minimum keeps the subtraction
      // from going below zero.
      New.append(Old.substr(Copied, Trim ? Body - std::min(Body, Copied) : std::string_view::npos));
      ScopeE.Char = ScopeEnd;
      FLines->Put(ALine - 1, New);
    }
    Pending = TPending{true, EndMoved, BufferCoord(End, ALine), ScopeE};
    return true;
  };
  // Both ends of the loop are read again on each pass, because a replacement with line breaks
  // moves ScopeE.Line and Line forward together.
  int32_t Line = Backwards ? ScopeE.Line : ScopeB.Line;
  while (Backwards ? Line >= ScopeB.Line : Line <= ScopeE.Line) {
    if (Line > FLines->GetCount()) break;
    // Between lines every line is whole (replaced or not): a replace-all over millions of
    // lines serves the end of the session here.
    klv::platform::ServeSessionEnd();
    const int32_t Count = FSearchEngine->FindAll(FLines->GetLineView(Line - 1));
    if (Bulk.Active && !Prompt && !Backwards && Count > 0 && ReplaceLineAtOnce(Line, Count)) {
      ++Line;
      continue;
    }
    // The match-by-match way starts from the real caret and selection, so what earlier lines left
    // pending is set first. Lines without a match skip this and keep it pending.
    if (Count > 0) PutPending();
    int32_t Offset = 0;
    for (int32_t K = 0; K < Count; ++K) {
      // Going backwards takes the line's matches from right to left. A replacement then leaves the
      // positions still to come untouched, so Offset stays 0 in that direction.
      const int32_t I = Backwards ? Count - 1 - K : K;
      const int32_t Pos = FSearchEngine->GetMatchPos(I) + Offset;
      const int32_t Len = FSearchEngine->GetMatchLength(I);
      // Matches outside the scope.
      if (ColumnScope) {
        if (ScopeB.Char != ScopeE.Char && (Pos < ScopeB.Char || Pos + Len > ScopeE.Char)) continue;
      } else if (!LineScope) {
        if (Line == ScopeB.Line && Pos < ScopeB.Char) continue;
        if (Line == ScopeE.Line && Pos + Len > ScopeE.Char) continue;
      }
      ++Result;
      // A match is a stream of characters within its line: it is selected and replaced
      // as one, whatever the mode of the selection that gave the scope.
      SetSelectionMode(smNormal);
      SetBlockBegin(BufferCoord(Pos, Line));
      // The caret visits column 1 before the view is adjusted, so the line's beginning is brought
      // into view first. The move to the match below then scrolls sideways as far as needed to
      // show it.
      SetCaretXYEx(false, BufferCoord(1, Line));
      // Replacing all without asking shows only where it ends.
      if (!Bulk.Active) EnsureCursorPosVisibleEx(true);
      SetBlockEnd(BufferCoord(Pos + Len, Line));
      SetCaretXYEx(!Bulk.Active, Backwards ? BufferCoord(Pos, Line) : BufferCoord(Pos + Len, Line));
      if (!Replace) return Result;
      TKlvReplaceAction Action = raReplace;
      if (Prompt && OnReplaceText) {
        Action = FireReplaceText(ASearch, AReplace, Line, Pos);
        if (Action == raCancel) return Result;
      }
      // Skipping goes on to the next match in a replace-all, but ends a single replace, whose next
      // match is left for the next call.
      if (Action == raSkip) {
        if (!ReplaceAll) return Result;
        continue;
      }
      if (Action == raReplaceAll && !ReplaceAll) {
        ReplaceAll = true;
        Prompt = false;
        if (!LockRaised) {
          BeginUpdate();
          LockRaised = true;
        }
        if (!BlockOpened) {
          BeginUndoBlock();
          BlockOpened = true;
        }
        // The bulk record covers the lines still ahead in the search direction, the current one
        // included. Replacements the user confirmed before this already have their own undo items
        // in the list.
        if (Backwards)
          Bulk.Start(ScopeB.Line, Line);
        else
          Bulk.Start(Line, ScopeE.Line);
      }
      if (Action == raReplaceAll) Prompt = false;
      const std::string Found = GetSelText();
      const int32_t LinesBefore = FLines->GetCount();
      SetSelectedTextEx(FSearchEngine->GetReplacementAt(I, Found, AReplace));
      if (!Backwards && FCaret.Line != Line) {
        const int32_t Added = FLines->GetCount() - LinesBefore;
        // Moves the scope's end to where the same character now stands. Replacing the first comma
        // of "a,b,c" with a line break leaves the caret at column 1 of the next line, and an end
        // of 6 becomes 6 - 3 + 1 = 4, just behind "b,c".
        if (Line == ScopeE.Line) ScopeE.Char = ScopeE.Char - (Pos + Len) + FCaret.Char;
        ScopeE.Line += Added;
        // The line's other matches are those found in it at first (never searched again
        // in what is left of it, where an empty match or an anchor would see another
        // context): they now stand on the line where the replacement ended.
        Offset = FCaret.Char - (Pos - Offset + Len);
        Line = FCaret.Line;
        if (!ReplaceAll) return Result;
        continue;
      }
      // The length is measured from the caret instead of the replacement string, so it reflects
      // what really arrived in the line. It is used in the forward direction alone; backwards the
      // caret may be on another line.
      const int32_t ReplLen = FCaret.Char - Pos;
      if (!Backwards) {
        SetCaretXYEx(false, BufferCoord(Pos + ReplLen, Line));
        const int32_t Diff = ReplLen - Len;
        if (Diff != 0) {
          Offset += Diff;
          if (!ColumnScope && Line == ScopeE.Line) {
            ScopeE.Char += Diff;
            SetBlockEnd(ScopeE);
          }
        }
      }
      if (!ReplaceAll) return Result;
    }
    Line += Backwards ? -1 : 1;
  }
  PutPending();
  if (Bulk.Active) EnsureCursorPosVisible();
  return Result;
}

// Puts the item's lines in place of those in its range and gives Target an item that does the
// reverse, so the same method can serve undo and redo. Text is a view of the item's own string, so
// the item must stay alive and unchanged until the end.
void TCustomKlvEdit::ExchangeReplacedLines(const TKlvEditUndoItem& Item, TKlvEditUndoList& Target) {
  const int32_t First = Item.FChangeStartPos.Line;
  const int32_t Last = std::min(Item.FChangeEndPos.Line, FLines->GetCount());
  const std::string_view Text = Item.FChangeStr;
  // The item's lines are taken one after another from its text, never split up front.
  size_t Next = 0;
  auto NextLine = [&] {
    const size_t Br = Text.find("\r\n", Next);
    const std::string_view L = Text.substr(Next, Br == std::string_view::npos ? std::string_view::npos : Br - Next);
    // After the last line Next lies past the end of the text, and one more call would throw.
    // NewCount is counted from the same breaks, and the loops below take exactly that many lines.
    // An empty text counts as one empty line.
    Next = Br == std::string_view::npos ? Text.size() + 2 : Br + 2;
    return L;
  };
  int32_t NewCount = 1;
  for (size_t Br = Text.find("\r\n"); Br != std::string_view::npos; Br = Text.find("\r\n", Br + 2)) ++NewCount;
  std::string Old;
  size_t Size = 0;
  for (int32_t L = First; L <= Last; ++L) Size += size_t(FLines->GetLineLength(L - 1)) + 2;
  Old.reserve(Size);
  for (int32_t L = First; L <= Last; ++L) {
    if (L > First) Old += "\r\n";
    Old += FLines->GetLineView(L - 1);
  }
  const int32_t OldCount = std::max(0, Last - First + 1);
  Target.AddChange(urReplaceLines, BufferCoord(1, First), BufferCoord(1, First + NewCount - 1), Old, smNormal);
  SetCaretXYEx(false, BufferCoord(1, First));
  TUpdateScope Update(FLines.get());
  const int32_t Common = std::min(OldCount, NewCount);
  // Only the lines that differ are written, so the highlighter rescans no more.
  for (int32_t I = 0; I < Common; ++I) {
    const std::string_view L = NextLine();
    if (FLines->GetLineView(First - 1 + I) != L) FLines->Put(First - 1 + I, std::string(L));
  }
  if (NewCount > OldCount) {
    FLines->InsertLines(First - 1 + Common, NewCount - Common);
    for (int32_t I = Common; I < NewCount; ++I) FLines->Put(First - 1 + I, std::string(NextLine()));
    DoLinesInserted(First + Common, NewCount - Common);
  } else if (OldCount > NewCount) {
    FLines->DeleteLines(First - 1 + Common, OldCount - Common);
    DoLinesDeleted(First + Common, OldCount - Common);
  }
}

// ---- Mouse ----------------------------------------------------------------------------------

void TCustomKlvEdit::ComputeCaret(int32_t X, int32_t Y) {
  TDisplayCoord D = PixelsToDisplayPos(X, Y);
  D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  SetInternalDisplayXY(D);
}

// Returns false and leaves P alone when the pointer is outside the control.
bool TCustomKlvEdit::GetPositionUnderMouse(TBufferCoord& P) {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  if (C.x < 0 || C.y < 0 || C.x > GetWidth() || C.y > GetHeight()) return false;
  P = DisplayToBufferPos(PixelsToDisplayPosTrunc(C.x, C.y));
  return true;
}

// Turns the distance beyond the text area into a scroll step per timer tick, so pulling further
// scrolls faster. With a text height of 16 and a bottom at 320, Y = 350 gives 30 / 16 + 1 = 2
// lines. Inside the area both steps are 0 and the timer stops. The timer also stops when nobody is
// holding the mouse or dragging.
void TCustomKlvEdit::ComputeScroll(int32_t X, int32_t Y) {
  if (!GetMouseCapture() && !FDragging) {
    FScrollTimer->SetEnabled(false);
    return;
  }
  TRect R{FGutterWidth, 0, FGutterWidth + FCharsInWindow * FCharWidth, FLinesInWindow * FTextHeight};
  // Without a border, the zone that scrolls begins two pixels inside the edge. A control that
  // reaches the screen's edge could otherwise not be pulled past it.
  if (FBorderStyle == kbsNone) InflateRect(&R, -2, -2);
  FScrollDeltaX = X < R.left ? (X - R.left) / FCharWidth - 1 : X >= R.right ? (X - R.right) / FCharWidth + 1 : 0;
  FScrollDeltaY = Y < R.top ? (Y - R.top) / FTextHeight - 1 : Y >= R.bottom ? (Y - R.bottom) / FTextHeight + 1 : 0;
  FScrollTimer->SetEnabled(FScrollDeltaX != 0 || FScrollDeltaY != 0);
}

void TCustomKlvEdit::ScrollTimerHandler(TObject*) {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  TDisplayCoord D = PixelsToDisplayPosTrunc(C.x, C.y);
  D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  if (FScrollDeltaX != 0) {
    SetLeftChar(FLeftChar + FScrollDeltaX);
    // Read from FLeftChar after the scroll, not worked out from the step, because the setter may
    // have stopped at a limit. The caret lands on the edge column in the direction of movement.
    D.Column = FLeftChar + (FScrollDeltaX > 0 ? FCharsInWindow : 0);
  }
  if (FScrollDeltaY != 0) {
    const bool Shift = GetKeyState(VK_SHIFT) < 0;
    SetTopLine(FTopLine + (Shift ? FScrollDeltaY * FLinesInWindow : FScrollDeltaY));
    D.Row = FTopLine + (FScrollDeltaY > 0 ? FLinesInWindow - 1 : 0);
    D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  }
  const TBufferCoord P = DisplayToBufferPos(D);
  if (!(P == FCaret)) {
    TPaintBatch Batch(this);
    SetCaretXYEx(true, P);
    if (GetMouseCapture()) SetBlockEnd(FCaret);
  }
  // Measured again at each tick, so the speed follows the pointer and the timer stops once it is
  // back inside, even if no mouse message arrives.
  ComputeScroll(C.x, C.y);
}

// Decides between placing the caret, extending the selection and a possible drag of the selected
// text. A press on selected text changes nothing yet: MouseMove turns it into a drag when the
// pointer goes far enough, and MouseUp treats it as a plain click when it does not.
void TCustomKlvEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The selection is kept from before the inherited handler and the caret move, both of which can
  // change it. It is put back below so that the test for a press inside the selection looks at
  // what the user saw.
  const TBufferCoord SavedB = FBlockBegin, SavedE = FBlockEnd;
  const bool HadSel = SelAvail();
  if (Button == mbLeft && HadSel) FMouseDownPoint = TPoint{X, Y};
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && Shift.Contains(ssDouble)) return;
  FKbdHandler->ExecuteMouseDown(this, Button, Shift, X, Y);
  if (Button == mbLeft || Button == mbRight) {
    if (Button == mbRight) {
      if (!FOptions.Contains(eoRightMouseMovesCursor)) goto Gutter;
      const TDisplayCoord D = PixelsToDisplayPos(X, Y);
      // A right click inside the selection keeps it, so a popup menu can act on it. Elsewhere the
      // selection is dropped and the caret follows the click.
      if (HadSel && IsPointInSelection(DisplayToBufferPos(D))) goto Gutter;
      InvalidateSelection();
      FBlockEnd = FBlockBegin;
    }
    ComputeCaret(X, Y);
  }
  if (Button == mbLeft) {
    FBlockBegin = SavedB;
    FBlockEnd = SavedE;
    SetMouseCapture(true);
    FStateFlags.Exclude(sfWaitForDragging);
    if (HadSel && FOptions.Contains(eoDragDropEditing) && X > FGutterWidth + 2 && FSelectionMode == smNormal &&
        IsPointInSelection(FCaret)) {
      FStateFlags.Include(sfWaitForDragging);
    } else if (!FStateFlags.Contains(sfDblClicked)) {
      if (Shift.Contains(ssShift)) {
        SetBlockEnd(FCaret);
      } else {
        SetBlockBegin(FCaret);
        if (FOptions.Contains(eoAltSetsColumnMode) && FSelectionMode != smLine)
          SetSelectionMode(Shift.Contains(ssAlt) ? smColumn : smNormal);
      }
    }
  }
// Right clicks that leave the caret alone join here, so they still take part in the gutter
// handling and in setting the focus. For the left button the gutter event waits for MouseUp, as
// the press may become a selection of lines.
Gutter:
  if (X < FGutterWidth) {
    FStateFlags.Include(sfPossibleGutterClick);
    if (Button == mbRight) FireGutterClick(Button, X, Y);
  }
  if (CanFocus()) SetFocus();
}

// Handles three states in order: a drag under way, a press on the selection still waiting to
// become one, and an ordinary selection being drawn. The first two return early, so the selection
// is not altered by the movement.
void TCustomKlvEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FDragging) {
    DragOver(this, X, Y, Shift);
    TrackDragTarget(X, Y, Shift);
    return;
  }
  if (GetMouseCapture() && FStateFlags.Contains(sfWaitForDragging)) {
    // The system's drag distance keeps a slight shake of the hand during a click from moving text.
    if (std::abs(FMouseDownPoint.x - X) >= GetSystemMetrics(SM_CXDRAG) ||
        std::abs(FMouseDownPoint.y - Y) >= GetSystemMetrics(SM_CYDRAG)) {
      FStateFlags.Exclude(sfWaitForDragging);
      FDragging = true;
      DragOver(this, X, Y, Shift);
      TrackDragTarget(X, Y, Shift);
    }
    return;
  }
  if (Shift.Contains(ssLeft) && GetMouseCapture()) {
    ComputeScroll(X, Y);
    TDisplayCoord D = PixelsToDisplayPos(X, Y);
    D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
    // While a direction is being scrolled, the timer moves the caret in it. Keeping the present
    // column or row here stops the two from pulling the caret to different places.
    if (FScrollDeltaX != 0) D.Column = GetDisplayX();
    if (FScrollDeltaY != 0) D.Row = GetDisplayY();
    {
      TPaintBatch Batch(this);
      SetInternalDisplayXY(D);
      SetBlockEnd(FCaret);
    }
    if (FStateFlags.Contains(sfPossibleGutterClick) && FBlockBegin.Line != FCaret.Line)
      FStateFlags.Include(sfGutterDragging);
  }
}

void TCustomKlvEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FKbdHandler->ExecuteMouseUp(this, Button, Shift, X, Y);
  FScrollTimer->SetEnabled(false);
  // A right click that opens a menu must not pass for a gutter click or the end of a drag, so the
  // flags are cleared and the rest is skipped.
  if (Button == mbRight && GetPopupMenu()) {
    FStateFlags.Exclude(sfDblClicked);
    FStateFlags.Exclude(sfPossibleGutterClick);
    FStateFlags.Exclude(sfGutterDragging);
    return;
  }
  if (FDragging) {
    FDragging = false;
    SetMouseCapture(false);
    // Released over this control: dropped here as ever. Over another control: dropped
    // there when it accepts, else nothing happens; the document stays as it was.
    if (TrackDragTarget(X, Y, Shift)) {
      DragDrop(this, X, Y, Shift);
    } else if (TControl* Target = FDragTarget; Target && FDragAccepted) {
      // The target is forgotten before its DragDrop runs, since that code may do anything, even
      // destroy the target. The point is converted through the screen, because both controls have
      // their own origin.
      Target->RemoveFreeNotification(this);
      FDragTarget = nullptr;
      FDragAccepted = false;
      const TPoint L = Target->ScreenToClient(ClientToScreen(TPoint{X, Y}));
      Target->DragDrop(this, L.x, L.y);
    } else {
      LeaveDragTarget(X, Y);
      DragCanceled();
    }
    ::SetCursor(CursorHandle(crDefault));
  } else {
    SetMouseCapture(false);
    if (FStateFlags.Contains(sfPossibleGutterClick) && X < FGutterWidth && Button != mbRight) {
      // Counts as a gutter click when the press began in the gutter and the release is there too.
      // Otherwise, a press on the selection that never became a drag is made good as the click it
      // was, and the selection collapses or is extended with Shift.
      FireGutterClick(Button, X, Y);
    } else if (FStateFlags.Contains(sfWaitForDragging) && !FStateFlags.Contains(sfDblClicked)) {
      ComputeCaret(X, Y);
      if (Shift.Contains(ssShift))
        SetBlockEnd(FCaret);
      else
        SetBlockBegin(FCaret);
      FStateFlags.Exclude(sfWaitForDragging);
    }
  }
  FStateFlags.Exclude(sfDblClicked);
  FStateFlags.Exclude(sfPossibleGutterClick);
  FStateFlags.Exclude(sfGutterDragging);
}

void TCustomKlvEdit::DblClick() {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  if (C.x < FGutterWidth + 2) {
    inherited::DblClick();
    return;
  }
  if (!FOptions.Contains(eoNoSelection)) SetWordBlock(FCaret);
  inherited::DblClick();
  // The flag makes the MouseUp that follows leave the word selection alone. Giving up the capture
  // keeps small movements after the double click from redrawing it.
  FStateFlags.Include(sfDblClicked);
  SetMouseCapture(false);
}

// Finds the clicked mark by walking the line's marks in slots of equal width. With an offset of
// 12, X = 15 is past the first slot and inside the second, up to 24. A click to the right of all
// the marks reports the line with a null mark.
void TCustomKlvEdit::FireGutterClick(TMouseButton Button, int32_t X, int32_t Y) {
  if (!OnGutterClick) return;
  const int32_t Line = RowToLine(PixelsToDisplayPosTrunc(X, Y).Row);
  if (Line > FLines->GetCount()) return;
  TKlvEditMarks Marks;
  FMarkList->GetMarksForLine(Line, Marks);
  int32_t Offset = 0;
  TKlvEditMark* Mark = nullptr;
  for (TKlvEditMark* M : Marks) {
    if (!M) break;
    Offset += FBookMarkOpt->GetXoffset();
    if (X < Offset) {
      Mark = M;
      break;
    }
  }
  OnGutterClick(this, Button, X, Y, Line, Mark);
}

void TCustomKlvEdit::UpdateMouseCursor() {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  TCursor Cur;
  const TBufferCoord P = DisplayToBufferPos(PixelsToDisplayPosTrunc(C.x, C.y));
  if (C.x < FGutterWidth) {
    Cur = FGutter->GetCursor();
  } else if (FOptions.Contains(eoDragDropEditing) && !GetMouseCapture() && IsPointInSelection(P)) {
    Cur = crArrow;
  } else {
    Cur = GetCursor();
  }
  // The event and then the keyboard handlers see the suggested cursor before it is set, the
  // handlers last.
  OnMouseCursor(this, P, Cur);
  FKbdHandler->ExecuteMouseCursor(this, P, Cur);
  ::SetCursor(CursorHandle(Cur));
}

// ---- Drag and drop between edit controls --------------------------------------------------

bool TCustomKlvEdit::DragOver(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift) {
  if (!Source || !Source->SelAvail() || GetReadOnly()) return false;
  (void)Shift;
  if (Source != this) {
    ComputeCaret(X, Y);
  } else if (X < 0 || Y < 0 || X >= GetClientWidth() || Y >= GetClientHeight()) {
    ComputeCaret(FMouseDownPoint.x, FMouseDownPoint.y);
  } else {
    TDisplayCoord D = PixelsToDisplayPosTrunc(X, Y);
    D.Column = MinMax(D.Column, FLeftChar, FLeftChar + FCharsInWindow - 1);
    D.Row = MinMax(D.Row, FTopLine, FTopLine + FLinesInWindow - 1);
    SetInternalDisplayXY(D);
    ComputeScroll(X, Y);
  }
  return true;
}

void TCustomKlvEdit::DragCanceled() {
  FScrollTimer->SetEnabled(false);
  FDragging = false;
}

// Finds the control under the pointer and tells it about the drag: first dsDragEnter, then
// dsDragMove while it stays the same. Returns true when the pointer is over this control itself,
// which is handled apart and so never becomes FDragTarget. The free notification is asked for as
// long as a foreign control is held in FDragTarget.
bool TCustomKlvEdit::TrackDragTarget(int32_t X, int32_t Y, TShiftState Shift) {
  const TPoint At = ClientToScreen(TPoint{X, Y});
  TControl* Under = FindDragTarget(At);
  const bool Here = Under == this;
  if (Here) Under = nullptr;
  TDragState State = dsDragMove;
  if (Under != FDragTarget) {
    LeaveDragTarget(X, Y);
    FDragTarget = Under;
    if (Under) Under->FreeNotification(this);
    State = dsDragEnter;
  }
  // Cleared before each question, so a control that does not answer counts as refusing, even if it
  // accepted a moment ago.
  FDragAccepted = false;
  if (FDragTarget) {
    const TPoint L = FDragTarget->ScreenToClient(At);
    FDragTarget->DragOver(this, L.x, L.y, State, FDragAccepted);
  }
  TCursor Cur = FDragAccepted ? crDrag : crNoDrop;
  if (Here) Cur = Shift.Contains(ssCtrl) ? crMultiDrag : crDrag;
  ::SetCursor(CursorHandle(Cur));
  return Here;
}

// The fields are emptied before the target hears dsDragLeave, so code it runs in answer finds no
// target in them. Its reply is of no interest and goes into a throwaway variable.
void TCustomKlvEdit::LeaveDragTarget(int32_t X, int32_t Y) {
  TControl* Target = FDragTarget;
  if (!Target) return;
  FDragTarget = nullptr;
  FDragAccepted = false;
  Target->RemoveFreeNotification(this);
  bool Ignored = false;
  const TPoint L = Target->ScreenToClient(ClientToScreen(TPoint{X, Y}));
  Target->DragOver(this, L.x, L.y, dsDragLeave, Ignored);
}

void TCustomKlvEdit::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  inherited::DragOver(Source, X, Y, State, Accept);
  auto* Edit = dynamic_cast<TCustomKlvEdit*>(Source);
  if (!Edit || State == dsDragLeave) return;
  // Accept is raised to true but not lowered, so an acceptance given by the inherited handler
  // stands.
  if (DragOver(Edit, X, Y, KeyboardStateToShiftState())) Accept = true;
}

void TCustomKlvEdit::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  inherited::DragDrop(Source, X, Y);
  if (auto* Edit = dynamic_cast<TCustomKlvEdit*>(Source)) DragDrop(Edit, X, Y, KeyboardStateToShiftState());
}

// Within one control the text is moved, or copied with Ctrl; from another control it is copied, or
// moved with Shift. Deletion and insertion are recorded in one undo block of this control. The
// dropped text ends up selected.
void TCustomKlvEdit::DragDrop(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift) {
  FScrollTimer->SetEnabled(false);
  if (!Source || GetReadOnly() || !Source->SelAvail()) return;
  TPaintBatch Batch(this);
  ComputeCaret(X, Y);
  TBufferCoord Drop = FCaret;
  const bool Same = Source == this;
  bool Move, DoDrop;
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  bool After = false;
  if (Same) {
    Move = !Shift.Contains(ssCtrl);
    // Moving text onto its own edge would change nothing, so the edges count as inside for a move.
    // For a copy they are valid places, hence >= and <= there. A drop inside the selection merely
    // restores it.
    After = Drop.Line > E.Line || (Drop.Line == E.Line && (Move ? Drop.Char > E.Char : Drop.Char >= E.Char));
    const bool Before =
        Drop.Line < B.Line || (Drop.Line == B.Line && (Move ? Drop.Char < B.Char : Drop.Char <= B.Char));
    DoDrop = After || Before;
  } else {
    Move = Shift.Contains(ssShift);
    DoDrop = true;
  }
  if (!DoDrop) {
    SetCaretAndSelection(FCaret, B, E);
    return;
  }
  // Text and mode are read before anything is deleted, since a move empties the source's
  // selection.
  const std::string Text = Source->GetSelText();
  const TKlvSelectionMode Mode = Source->GetSelectionMode();
  TUndoBlock Block(FUndoList.get());
  if (Same && Move) {
    const TBufferCoord RawB = FBlockBegin, RawE = FBlockEnd;
    {
      FUndoList->Lock();
      struct TUnlock {
        TKlvEditUndoList* L;
        ~TUnlock() { L->Unlock(); }
      } Unlock{FUndoList.get()};
      FBlockBegin = B;
      FBlockEnd = E;
      SetSelTextPrimitive(FSelectionMode, "");
    }
    FUndoList->AddChange(urDelete, RawB, RawE, Text, FSelectionMode);
    if (After && Drop.Line == E.Line) {
      Drop.Char -= B.Line == E.Line ? E.Char - B.Char : E.Char - 1;
      if (B.Line != E.Line) Drop.Char += B.Char - 1;
    }
    if (After && E.Line > B.Line) Drop.Line -= E.Line - B.Line;
  } else if (Move) {
    Source->ClearSelection();
  }
  TKlvEditorOptions Saved = FOptions;
  FOptions.Include(eoScrollPastEol);
  struct TBack {
    TKlvEditorOptions& O;
    TKlvEditorOptions S;
    ~TBack() { O = S; }
  } Back{FOptions, Saved};
  SetCaretXYEx(false, Drop);
  FBlockBegin = FBlockEnd = Drop;
  {
    FUndoList->Lock();
    struct TUnlock {
      TKlvEditUndoList* L;
      ~TUnlock() { L->Unlock(); }
    } Unlock{FUndoList.get()};
    SetSelTextPrimitive(Mode, Text);
  }
  const TBufferCoord EndPos = FCaret;
  FUndoList->AddChange(Same ? urDragDropInsert : urInsert, Drop, EndPos, "", Mode);
  SetCaretAndSelection(Drop, Drop, EndPos);
}

// ---- Window glue -----------------------------------------------------------------------------

void TCustomKlvEdit::SetFocus() {
  if (!FFocusList.empty()) {
    FFocusList.back()->SetFocus();
    return;
  }
  inherited::SetFocus();
}

bool TCustomKlvEdit::CanFocus() const {
  const TCustomForm* Form = GetParentForm();
  if (!Form || !Form->GetEnabled() || !Form->GetVisible()) return false;
  return inherited::CanFocus();
}

// Tells a dialog which keys the control wants for itself. Without DLGC_WANTTAB the Tab key moves
// to the next control, and without DLGC_WANTALLKEYS Enter presses the default button.
LRESULT TCustomKlvEdit::DialogCode() {
  LRESULT R = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantTabs) R |= DLGC_WANTTAB;
  if (FWantReturns) R |= DLGC_WANTALLKEYS;
  return R;
}

void TCustomKlvEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FBorderStyle == kbsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Without these two class styles a change of size does not invalidate the whole window. Windows
  // sends double-click messages only to classes with CS_DBLCLKS, so DblClick depends on it.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomKlvEdit::CreateWnd() {
  inherited::CreateWnd();
  if (FOptions.Contains(eoDropFiles) && !GetComponentState().Contains(csDesigning)) DragAcceptFiles(FHandle, TRUE);
  SizeOrFontChanged(true);
  UpdateScrollBars();
}

// File dropping is withdrawn before the inherited call, while the window handle still exists.
void TCustomKlvEdit::DestroyWnd() {
  if (HandleAllocated() && FOptions.Contains(eoDropFiles) && !GetComponentState().Contains(csDesigning))
    DragAcceptFiles(FHandle, FALSE);
  inherited::DestroyWnd();
}

void TCustomKlvEdit::WMImeComposition(TMessage& Message) {
  if (!(Message.LParam & GCS_RESULTSTR)) {
    inherited::Dispatch(Message);
    return;
  }
  HIMC Imc = ImmGetContext(FHandle);
  if (!Imc) {
    inherited::Dispatch(Message);
    return;
  }
  // A call without a buffer returns the size in bytes, and a negative value reports an error. The
  // maximum with 0 turns an error into an empty string, instead of a huge size after the cast.
  const LONG Bytes = ImmGetCompositionStringA(Imc, GCS_RESULTSTR, nullptr, 0);
  std::string Text(size_t(std::max<LONG>(Bytes, 0)) + 1, '\0');
  ImmGetCompositionStringA(Imc, GCS_RESULTSTR, Text.data(), DWORD(Text.size()));
  Text.resize(size_t(std::max<LONG>(Bytes, 0)));
  // The characters the code page lacks are counted on the wide form: the 8-bit one has a
  // '?' in their place, which is never put in without the user's word.
  const LONG WideBytes = ImmGetCompositionStringW(Imc, GCS_RESULTSTR, nullptr, 0);
  std::u16string Wide(size_t(std::max<LONG>(WideBytes, 0)) / sizeof(char16_t), u'\0');
  ImmGetCompositionStringW(Imc, GCS_RESULTSTR, Wide.data(), DWORD(Wide.size() * sizeof(char16_t)));
  ImmReleaseContext(FHandle, Imc);
  const size_t Unfit = klv::platform::Utf16ToCodePageCounted(1251, Wide).Unfit;
  if (Unfit == 0) {
    // The default handling types the string once more as characters: as many as its
    // bytes are passed over.
    FImeCount = int32_t(Text.size());
    CommandProcessor(ecImeStr, '\0', &Text);
    inherited::Dispatch(Message);
    return;
  }
  // Asked about as a paste is; the message is answered here, so nothing is typed besides.
  bool Insert = false;
  if (OnUnfitText)
    OnUnfitText(this, Unfit, Insert);
  else
    MessageBeep(MB_OK);
  if (Insert && !GetReadOnly()) CommandProcessor(ecImeStr, '\0', &Text);
  Message.Result = 0;
}

void TCustomKlvEdit::WMImeNotify(TMessage& Message) {
  if (Message.WParam == IMN_SETOPENSTATUS && HandleAllocated()) {
    if (HIMC Imc = ImmGetContext(FHandle)) {
      LOGFONTA Font{};
      if (GetObject(GetFont()->GetHandle(), sizeof Font, &Font)) ImmSetCompositionFont(Imc, &Font);
      ImmReleaseContext(FHandle, Imc);
    }
  }
  inherited::Dispatch(Message);
}

// The drop handle must be released with DragFinish whatever happens, so this is left to a
// destructor, which also runs when no handler is set or the handler throws.
void TCustomKlvEdit::WMDropFiles(TMessage& Message) {
  const HDROP Drop = reinterpret_cast<HDROP>(Message.WParam);
  struct TFinishDrop {
    HDROP D;
    ~TFinishDrop() { DragFinish(D); }
  } Finish{Drop};
  Message.Result = 0;
  if (!OnDropFiles) return;
  TStringList Files;
  // Asked for index 0xFFFFFFFF, DragQueryFile returns the number of files instead of a name.
  const UINT Count = DragQueryFile(Drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT I = 0; I < Count; ++I) {
    char Name[261];
    DragQueryFile(Drop, I, Name, sizeof Name);
    Files.Add(Name);
  }
  POINT At{0, 0};
  DragQueryPoint(Drop, &At);
  OnDropFiles(this, At.x, At.y, &Files);
}

bool TCustomKlvEdit::ExecuteAction(TBasicAction* Action) {
  if (dynamic_cast<TEditAction*>(Action) == nullptr) return inherited::ExecuteAction(Action);
  if (dynamic_cast<TEditCut*>(Action))
    CommandProcessor(ecCut, '\0', nullptr);
  else if (dynamic_cast<TEditCopy*>(Action))
    CommandProcessor(ecCopy, '\0', nullptr);
  else if (dynamic_cast<TEditPaste*>(Action))
    CommandProcessor(ecPaste, '\0', nullptr);
  else if (dynamic_cast<TEditDelete*>(Action))
    ClearSelection();
  else if (dynamic_cast<TEditUndo*>(Action))
    CommandProcessor(ecUndo, '\0', nullptr);
  else if (dynamic_cast<TEditSelectAll*>(Action))
    CommandProcessor(ecSelectAll, '\0', nullptr);
  else
    return inherited::ExecuteAction(Action);
  return true;
}

// Returns false while the control lacks the focus, which leaves the action free to be updated by
// something else. Delete and select all stay enabled even without a selection.
bool TCustomKlvEdit::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TEditAction*>(Action);
  if (!A) return inherited::UpdateAction(Action);
  if (!Focused()) return false;
  if (dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditCopy*>(Action))
    A->SetEnabled(SelAvail());
  else if (dynamic_cast<TEditPaste*>(Action))
    A->SetEnabled(CanPaste());
  else if (dynamic_cast<TEditDelete*>(Action) || dynamic_cast<TEditSelectAll*>(Action))
    A->SetEnabled(true);
  else if (dynamic_cast<TEditUndo*>(Action))
    A->SetEnabled(CanUndo());
  else
    return inherited::UpdateAction(Action);
  return true;
}

void TCustomKlvEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Answering 1 tells Windows that the background is done, so it is not cleared before each
    // paint, which would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETTEXT: {
      const std::string T = GetAllText();
      const size_t Max = Message.WParam;
      char* Buf = reinterpret_cast<char*>(Message.LParam);
      if (Max == 0 || !Buf) {
        Message.Result = 0;
        return;
      }
      // The size given by the caller includes the closing zero. For "abcdef" and a size of 5, four
      // characters and the zero are copied and 4 is returned.
      const size_t N = std::min(T.size(), Max - 1);
      std::memcpy(Buf, T.data(), N);
      Buf[N] = '\0';
      Message.Result = LRESULT(N);
      return;
    }
    case WM_GETTEXTLENGTH: Message.Result = LRESULT(GetAllText().size()); return;
    case WM_SETTEXT: {
      Message.Result = 0;
      const char* T = reinterpret_cast<const char*>(Message.LParam);
      SetAllText(T ? std::string(T) : std::string());
      Message.Result = -1;
      return;
    }
    case WM_SIZE:
      inherited::Dispatch(Message);
      SizeOrFontChanged(false);
      return;
    case WM_SETFOCUS:
      inherited::Dispatch(Message);
      CommandProcessor(ecFocusIn, '\0', nullptr);
      InitializeCaret();
      if (FHideSelection && SelAvail()) InvalidateSelection();
      return;
    case WM_KILLFOCUS:
      inherited::Dispatch(Message);
      if (!FDestroying && !GetComponentState().Contains(csDestroying)) CommandProcessor(ecFocusOut, '\0', nullptr);
      // The focus handling above may have given the focus back to this window, so the caret is
      // removed only if it is really gone.
      if (!(HandleAllocated() && GetFocus() == FHandle) && !FAlwaysShowCaret) {
        HideCaret();
        DestroyCaret();
        if (FHideSelection && SelAvail()) InvalidateSelection();
      }
      return;
    case WM_CUT:
      if (!GetReadOnly()) CutToClipboard();
      Message.Result = 1;
      return;
    case WM_COPY:
      CopyToClipboard();
      Message.Result = 1;
      return;
    case WM_PASTE:
      if (!GetReadOnly()) PasteFromClipboard();
      Message.Result = 1;
      return;
    case WM_CLEAR:
      if (!GetReadOnly()) ClearSelection();
      return;
    case WM_UNDO: Undo(); return;
    case WM_CAPTURECHANGED:
      // Losing the capture ends the selection being drawn, and without this the timer could go on
      // scrolling until its next check.
      FScrollTimer->SetEnabled(false);
      inherited::Dispatch(Message);
      return;
    case WM_CANCELMODE: return;
    case WM_DROPFILES: WMDropFiles(Message); return;
    case WM_IME_COMPOSITION: WMImeComposition(Message); return;
    case WM_IME_NOTIFY: WMImeNotify(Message); return;
    case WM_SYSCHAR:
      // Alt+Backspace arrives as a system character and is swallowed here, so the default handling
      // does not see it.
      if (Message.WParam == VK_BACK) return;
      break;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_SETCURSOR:
      // The control chooses the cursor over its own client area only. Borders and scroll bars, as
      // well as child windows, go on to the inherited handling, which shows the usual shapes
      // there.
      if (HWND(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
        UpdateMouseCursor();
        Message.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      FontChangedHandler(this);
      return;
    default: break;
  }
  inherited::Dispatch(Message);
}
