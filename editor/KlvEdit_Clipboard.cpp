// The edit control's clipboard: plain text, and the private block that keeps the
// selection mode for a paste into an edit control.
#include "editor/KlvEdit.h"

#include <algorithm>
#include <cstring>

#include "classlib/Scopes.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/ClipboardRead.h"
#include "platform/CodePages.h"
#include "platform/win32.h"

using klv::editor::TUndoBlock;

namespace {

class TClipboardScope {
 public:
  // Remembers whether this object's own OpenClipboard succeeded, so the destructor closes the
  // clipboard just in that case, also when an exception leaves the scope. A copy would close it a
  // second time, hence the deleted copy operations.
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

// Registering the same name again yields the same number from Windows, so the value is fetched
// once and kept for the life of the process.
UINT KlvEditClipboardFormat() {
  static const UINT Format = RegisterClipboardFormat(KlvEditClipboardFormatName);
  return Format;
}

// ---- Clipboard -------------------------------------------------------------------------------

void TCustomKlvEdit::DoCopyToClipboard(const std::string& SText) {
  // An empty text leaves before EmptyClipboard, so what the clipboard held before survives.
  if (SText.empty()) return;
  bool Failed = false;
  {
    TClipboardScope Clip(HandleAllocated() ? FHandle : nullptr);
    if (!Clip.IsOpen()) throw EKlvEditError("Clipboard copy operation failed");
    EmptyClipboard();
    // The extra byte holds the terminator CF_TEXT requires, and SetClipboardData wants movable
    // memory.
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SText.size() + 1);
    char* P = Mem ? static_cast<char*>(GlobalLock(Mem)) : nullptr;
    if (P) {
      std::memcpy(P, SText.data(), SText.size());
      P[SText.size()] = '\0';
      GlobalUnlock(Mem);
      // On success the system owns the block and it must not be freed or written here; after a
      // failure it is still ours to free.
      if (!SetClipboardData(CF_TEXT, Mem)) {
        GlobalFree(Mem);
        Failed = true;
      }
    } else {
      if (Mem) GlobalFree(Mem);
      Failed = true;
    }
    if (!Failed) {
      // Layout of the private block: one byte of selection mode, the text, a zero byte. "abc"
      // therefore asks for 5 bytes. PasteFromClipboard reads the same layout, so the two change
      // together.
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
  // Raised after the scope above has closed the clipboard. If just the private block failed, the
  // plain text has already been placed.
  if (Failed) throw EKlvEditError("Clipboard copy operation failed");
}

void TCustomKlvEdit::CopyToClipboard() {
  if (!SelAvail()) return;
  std::string Text;
  if (FSelectionMode == smColumn && FOptions.Contains(eoTrimTrailingSpaces)) {
    FOptions.Exclude(eoTrimTrailingSpaces);
    // Puts the option back even if GetSelText throws, so a failed column copy does not change the
    // user's settings.
    TScopeExit Back([this] { FOptions.Include(eoTrimTrailingSpaces); });
    Text = GetSelText();
  } else {
    Text = GetSelText();
  }
  DoCopyToClipboard(Text);
}

void TCustomKlvEdit::CutToClipboard() {
  if (GetReadOnly() || !SelAvail()) return;
  TEditScope Edit(this);
  // Copying comes first: if it throws, the selected text has not been deleted.
  DoCopyToClipboard(GetSelText());
  DeleteSelectionWithUndo();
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

void TCustomKlvEdit::PasteFromClipboard() {
  if (GetReadOnly()) return;
  FirePaintTransient(ttBefore);
  bool EndDue = false;
  {
    TUndoBlock Block(FUndoList.get());
    // Declared after Block and so destroyed before it, which places urPasteEnd inside the same
    // undo block. Due stays false until urPasteBegin is recorded, so the two marks stay paired
    // even when the insertion throws.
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
        // GlobalSize can report more than was asked for, so the text ends at its zero byte, and
        // strnlen keeps the search within the Size - 1 bytes after the mode.
        const size_t Size = GlobalSize(Mem);
        if (Size >= 1) {
          // A stored mode that is no mode is not trusted: the text pastes as normal text.
          const uint8_t Mode = uint8_t(P[0]);
          PasteMode = Mode <= smColumn ? TKlvSelectionMode(Mode) : smNormal;
          Text.assign(P + 1, strnlen(P + 1, Size - 1));
          Got = true;
        }
        GlobalUnlock(Mem);
      }
      // Plain text is the fallback for when the private block gave nothing; it carries no mode, so
      // the control's current one is used.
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
        // The selection has to be recorded for undo before SetSelTextPrimitive replaces it.
        if (SelAvail()) RecordSelectionDelete(urDelete);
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
    // The paint lock is lifted just for the scroll bar update, then gets its former depth back.
    const int32_t Lock = FPaintLock;
    FPaintLock = 0;
    UpdateScrollBars();
    FPaintLock = Lock;
  }
  EnsureCursorPosVisible();
  StatusChanged({scSelection});
  FirePaintTransient(ttAfter);
}
