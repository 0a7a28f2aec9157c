// Random editor command sequences on the edit control over a small document (headless
// backend): typing (Latin, Cyrillic, tabs), line breaks, deletions, moves that select,
// the three selection modes, copy, cut and paste, indentation, case change, undo and
// redo, overwrite mode and word wrap switched on and off. After every step undoing back
// to the start must give the original text exactly, and redoing must give the text of
// that step again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/Forms.h"
#include "editor/KlvEdit.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

struct TFixture {
  TFixture() {
    setenv("KLV_BACKEND", "headless", 1);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 300, 200);
    Edit = new TKlvEdit(Form);
    Edit->SetParent(Form);
    Edit->SetAlign(alClient);
    Form->Show();
    Application->ProcessMessages();
  }
  TForm* Form;
  TKlvEdit* Edit;
};

TFixture& Fixture() {
  static TFixture* F = new TFixture();  // lives for the whole run
  return *F;
}

const TKlvEditorCommand kCommands[] = {
    ecLeft,
    ecRight,
    ecUp,
    ecDown,
    ecWordLeft,
    ecWordRight,
    ecLineStart,
    ecLineEnd,
    ecSelLeft,
    ecSelRight,
    ecSelUp,
    ecSelDown,
    ecSelWordLeft,
    ecSelWordRight,
    ecSelLineStart,
    ecSelLineEnd,
    ecEditorTop,
    ecSelEditorBottom,
    ecSelectAll,
    ecDeleteLastChar,
    ecDeleteChar,
    ecDeleteWord,
    ecDeleteLastWord,
    ecDeleteBOL,
    ecDeleteEOL,
    ecDeleteLine,
    ecLineBreak,
    ecInsertLine,
    ecTab,
    ecShiftTab,
    ecBlockIndent,
    ecBlockUnindent,
    ecUpperCase,
    ecLowerCase,
    ecToggleCase,
    ecTitleCase,
    ecUpperCaseBlock,
    ecToggleCaseBlock,
    ecNormalSelect,
    ecColumnSelect,
    ecLineSelect,
    ecToggleMode,
    ecCopy,
    ecCut,
    ecPaste,
    ecPageDown,
    ecSelPageUp,
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);
std::string Escaped(std::string S) {
  for (size_t P = 0; (P = S.find("\r\n", P)) != std::string::npos;) S.replace(P, 2, "|");
  return S;
}

const char kTyped[] = {'a', 'Z', ' ', '\t', '(', ')', '\xE0', '\xDF', '1', '_'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TKlvEdit* E = Fixture().Edit;
  E->SetWordWrap(false);
  E->SetSelectionMode(smNormal);
  E->SetInsertMode(true);
  E->GetLines()->SetText("first line\r\n\tindented (x)\r\n\r\nlast");
  E->ClearUndo();
  E->SetCaretXY(BufferCoord(1, 1));
  const std::string Original = E->GetAllText();
  int Steps = 0;
  for (size_t I = 0; I + 1 < Size && Steps < 48; I += 2, ++Steps) {
    const uint8_t Op = Data[I], Arg = Data[I + 1];
    switch (Op % 8) {
      case 0:
      case 1: E->CommandProcessor(ecChar, kTyped[Arg % sizeof(kTyped)], nullptr); break;
      case 2: {
        TBufferCoord P = BufferCoord(1 + Arg % 16, 1 + (Arg >> 4) % 6);
        E->CommandProcessor(ecGotoXY, '\0', &P);
        break;
      }
      case 3: E->SetWordWrap(Arg & 1); break;
      case 4: E->Undo(); break;
      case 5: E->Redo(); break;
      default: E->CommandProcessor(kCommands[Arg % kCommandCount], '\0', nullptr); break;
    }
    // Undo back to the start restores the original; redo comes back to this step.
    const std::string Now = E->GetAllText();
    if (std::getenv("KLV_FUZZ_TRACE"))
      std::fprintf(stderr, "step %d op %d arg %d: [%s]\n", Steps, Op % 8, Arg, Escaped(Now).c_str());
    int Undone = 0;
    while (E->CanUndo() && Undone < 4096) {
      E->Undo();
      ++Undone;
    }
    if (std::getenv("KLV_FUZZ_TRACE") && E->GetAllText() != Original)
      std::fprintf(stderr, "undone: [%s]\n", Escaped(E->GetAllText()).c_str());
    Check(E->GetAllText() == Original);
    for (int R = 0; R < Undone; ++R) E->Redo();
    Check(E->GetAllText() == Now);
  }
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
