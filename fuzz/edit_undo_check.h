// Shared by the edit-control fuzz targets: one edit control on the headless backend
// (with two highlighters and both search engines at hand), the clipboard forms, and the
// undo check run after every step: undoing everything gives back the bytes and line
// count of the text the sequence started from and the caret from before its first edit;
// redoing everything gives back the text of the step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditRegexSearch.h"
#include "editor/KlvEditSearch.h"
#include "highlight/KlvHighlighterCss.h"
#include "highlight/KlvHighlighterHtml.h"
#include "platform/win32.h"

namespace klv::fuzz {

inline void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "undo check failed: %s\n", What);
  std::abort();
}

struct TEditFixture {
  TEditFixture() {
    setenv("KLV_BACKEND", "headless", 1);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 160, 60);  // small: painting is most of the cost
    Edit = new TKlvEdit(Form);
    Edit->SetParent(Form);
    Edit->SetAlign(alClient);
    Edit->SetScrollBars(ssNone);  // redrawing them after every change would cost most of the run
    Html = new TKlvHTMLKlv(Form);
    Css = new TKlvCssKlv(Form);
    Plain = new TKlvEditSearch(Form);
    Regex = new TKlvEditRegexSearch(Form);
    Form->Show();
    Application->ProcessMessages();
  }
  TForm* Form;
  TKlvEdit* Edit;
  TKlvHTMLKlv* Html;
  TKlvCssKlv* Css;
  TKlvEditSearch* Plain;
  TKlvEditRegexSearch* Regex;
};

inline TEditFixture& EditFixture() {
  static TEditFixture* F = new TEditFixture();  // lives for the whole run
  return *F;
}

// Puts Text on the clipboard as plain text, and with Mode >= 0 also as the private block
// whose first byte is Mode (any byte: the paste must cope with one that is no mode).
inline void PutClipboard(int Mode, const std::string& Text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  auto Put = [](UINT Format, const std::string& Data) {
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Data.size() + 1);
    std::memcpy(GlobalLock(Mem), Data.c_str(), Data.size() + 1);
    GlobalUnlock(Mem);
    SetClipboardData(Format, Mem);
  };
  Put(CF_TEXT, Text);
  if (Mode >= 0) Put(KlvEditClipboardFormat(), std::string(1, char(Mode)) + Text);
  CloseClipboard();
}

inline std::string Escaped(std::string S) {
  for (size_t P = 0; (P = S.find("\r\n", P)) != std::string::npos;) S.replace(P, 2, "|");
  return S;
}

// Puts the control into a known state for one input.
inline void ResetEdit(TKlvEdit* E, const std::string& Text, bool NoLines) {
  E->SetReadOnly(false);
  E->SetWordWrap(false);
  E->SetSelectionMode(smNormal);
  E->SetInsertMode(true);
  E->SetOptions(KlvDefaultOptions());
  E->SetTabWidth(8);
  E->SetHighlighter(nullptr);
  E->SetMaxUndo(1024);
  E->GetLines()->Clear();
  if (!NoLines) E->GetLines()->SetText(Text);
  if (!NoLines && Text.empty()) E->GetLines()->Add("");
  E->ClearUndo();
  E->SetCaretXY(BufferCoord(1, 1));
}

// Frees what an input left in the control (lines, undo and redo items, the clipboard),
// so that an input frees what it allocated and the leak check need not run after each.
inline void ReleaseEdit(TKlvEdit* E) {
  E->SetHighlighter(nullptr);
  E->SetWordWrap(false);
  E->GetLines()->Clear();
  E->ClearUndo();
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

class TUndoChecker {
 public:
  explicit TUndoChecker(TKlvEdit* E) : FEdit(E), FOriginal(State()), FStartCaret(E->GetCaretXY()) {}

  void BeforeStep() {
    FCaretBefore = FEdit->GetCaretXY();
    FWasEmpty = !FEdit->CanUndo();
  }

  // UndoOrRedo: the step was an undo or a redo (it cannot start a new first edit).
  void AfterStep(bool UndoOrRedo) {
    TKlvEditUndoList* U = FEdit->GetUndoList();
    if (FWasEmpty && FEdit->CanUndo() && !UndoOrRedo) FStartCaret = FCaretBefore;
    const TState Now = State();
    const bool Trace = std::getenv("KLV_FUZZ_TRACE") != nullptr;
    if (Trace) {
      std::fprintf(stderr, "  now: %d lines [%s]\n", Now.Count, Escaped(Now.Text).c_str());
      for (int32_t I = 0; I < U->ItemCount(); ++I) {
        const TKlvEditUndoItem* It = U->Item(I);
        std::fprintf(stderr, "    item %d #%u %d,%d-%d,%d mode %d [%s]%s", int(It->FChangeReason), It->FChangeNumber,
                     It->FChangeStartPos.Char, It->FChangeStartPos.Line, It->FChangeEndPos.Char, It->FChangeEndPos.Line,
                     int(It->FChangeSelMode), Escaped(It->FChangeStr).c_str(), It->FCovered ? " covered" : "");
        if (It->FImage) {
          std::string Old;
          for (size_t K = 0; K < It->FImage->Old.size(); ++K) (Old += It->FImage->Old[K]) += "|";
          std::fprintf(stderr, " image %d+%d old [%s]", It->FImage->First, It->FImage->NewCount, Old.c_str());
        }
        std::fprintf(stderr, "\n");
      }
    }
    // Step by step without grouping, so redo stops exactly where undo started.
    const TKlvEditorOptions Options = FEdit->GetOptions();
    FEdit->SetOptions(Options - eoGroupUndo);
    // Redo goes back over what this undo put on the redo list (items newer than its
    // newest now), not over items an earlier undo left there.
    TKlvEditUndoList* R = FEdit->GetRedoList();
    const uint64_t RedoBase = R->GetLastSerial();
    int Guard = 0;
    const bool Undoable = FEdit->CanUndo();
    while (FEdit->CanUndo() && ++Guard < 100000) FEdit->Undo();
    if (!U->GetFullUndoImpossible()) {
      const TState Start = State();
      if (Trace)
        std::fprintf(stderr, "  undone: %d lines [%s] caret %d,%d (start %d,%d)\n", Start.Count,
                     Escaped(Start.Text).c_str(), FEdit->GetCaretX(), FEdit->GetCaretY(), FStartCaret.Char,
                     FStartCaret.Line);
      Check(Start.Count == FOriginal.Count && Start.Text == FOriginal.Text, "undo to the start gives the text");
      if (Undoable && Reachable(FStartCaret))
        Check(FEdit->GetCaretXY() == FStartCaret, "undo to the start gives the caret");
    }
    Guard = 0;
    while (R->PeekItem() && R->PeekItem()->FSerial > RedoBase && FEdit->CanRedo() && ++Guard < 100000) FEdit->Redo();
    const TState End = State();
    if (Trace) std::fprintf(stderr, "  redone: %d lines [%s]\n", End.Count, Escaped(End.Text).c_str());
    Check(End.Count == Now.Count && End.Text == Now.Text, "redo to the end gives the text");
    FEdit->SetOptions(Options);
  }

 private:
  struct TState {
    int32_t Count;
    std::string Text;
  };
  TState State() const { return {FEdit->GetLines()->GetCount(), FEdit->GetLines()->GetTextStr()}; }
  // Whether the caret can stand at P now: with word wrap on, a caret beyond the end of
  // its line stays within the line's last row, so a start caret from before word wrap
  // was switched on cannot come back there.
  bool Reachable(const TBufferCoord& P) const {
    return !FEdit->GetWordWrap() || P.Char <= FEdit->GetLines()->GetLineLength(P.Line - 1) + 1;
  }

  TKlvEdit* FEdit;
  TState FOriginal;
  TBufferCoord FStartCaret;
  TBufferCoord FCaretBefore;
  bool FWasEmpty = true;
};

}  // namespace klv::fuzz

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
