// Paste in random states: the clipboard holds the fuzzer's text as plain text alone or
// also as the private block with any mode byte (0 normal, 1 line, 2 column, or no mode
// at all); the control has a selection in one of the three modes (anchor left or right
// of the caret, caret beyond the line end), word wrap on or off, insert or overwrite
// mode, trimmed trailing blanks or not, and pastes once or twice. After every paste,
// undoing everything must give back the starting text and caret, and redoing everything
// the pasted text.
//   byte 0: the mode byte of the private block
//   byte 1: selection mode (bits 0-1), word wrap, overwrite, plain text only, paste
//           twice, keep trailing blanks, tabs kept (bits 2-7)
//   byte 2: the starting text (bits 0-2), group undo off, highlighter, line mode for the
//           second paste, a typed character between the pastes (bits 3-7)
//   bytes 3, 4: the selection's anchor and caret (column 1-16, line 1-6)
//   the rest: the clipboard text
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/edit_undo_check.h"

namespace {

using klv::fuzz::EditFixture;

const char* const kTexts[] = {
    "ab\r\ncd\r\nef",
    "one\r\ntwo\r\nthree",
    "int\tx;  \r\n    y\r\n\r\n\tz",
    "",
    "  a  \r\n\t\r\nlast line here",
    "abcdef\r\nghijkl\r\nmn",
};
constexpr size_t kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);

TBufferCoord PointOf(uint8_t B) { return BufferCoord(1 + B % 16, 1 + (B >> 4) % 6); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 5) return 0;
  TKlvEdit* E = EditFixture().Edit;
  const uint8_t ModeByte = Data[0], State = Data[1], Setup = Data[2];
  const size_t TextIndex = Setup % (kTextCount + 1);
  klv::fuzz::ResetEdit(E, TextIndex < kTextCount ? kTexts[TextIndex] : "", TextIndex == kTextCount);
  TKlvEditorOptions O = E->GetOptions();
  if (State & 0x40) O.Exclude(eoTrimTrailingSpaces);
  if (State & 0x80) O.Exclude(eoTabsToSpaces);
  if (Setup & 0x08) O.Exclude(eoGroupUndo);
  E->SetOptions(O);
  if (Setup & 0x10) E->SetHighlighter(EditFixture().Html);
  E->SetWordWrap(State & 0x04);
  E->SetInsertMode(!(State & 0x08));
  const std::string Text(reinterpret_cast<const char*>(Data + 5), std::min<size_t>(Size - 5, 256));
  klv::fuzz::PutClipboard((State & 0x10) ? -1 : ModeByte, Text);

  // The selection: anchor first, then the caret (which may lie beyond its line's end).
  E->SetSelectionMode(TKlvSelectionMode(State % 3));
  TBufferCoord Anchor = PointOf(Data[3]), Caret = PointOf(Data[4]);
  E->CommandProcessor(ecGotoXY, '\0', &Anchor);
  E->CommandProcessor(ecSelGotoXY, '\0', &Caret);

  klv::fuzz::TUndoChecker Checker(E);
  Checker.BeforeStep();
  E->PasteFromClipboard();
  Checker.AfterStep(false);
  if (State & 0x20) {
    if (Setup & 0x40) {
      Checker.BeforeStep();
      E->CommandProcessor(ecChar, 'x', nullptr);
      Checker.AfterStep(false);
    }
    if (Setup & 0x20) E->SetSelectionMode(smLine);
    Checker.BeforeStep();
    E->CommandProcessor(ecPaste, '\0', nullptr);
    Checker.AfterStep(false);
    if (Setup & 0x80) {
      Checker.BeforeStep();
      E->Undo();
      Checker.AfterStep(true);
    }
  }
  klv::fuzz::ReleaseEdit(E);
  return 0;
}
