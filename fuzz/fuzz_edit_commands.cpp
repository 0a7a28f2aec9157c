// Random editor command sequences on the edit control (headless backend). The first two
// bytes choose the options (trimmed trailing blanks, tabs to spaces, group undo, auto
// indent, smart tabs, tab indent), the starting text (tabs, trailing blanks, empty lines,
// no lines at all), the highlighter (none, HTML, CSS), the tab width and the undo limit;
// then every two bytes are one step: typing (Latin, Cyrillic, tabs, blanks), moves that
// select in the three selection modes, deletions, line breaks and inserted lines, Tab and
// Shift+Tab, block indent and unindent, case change, copy, cut and paste of both clipboard
// forms in every mode, search and replace (plain and regular expression, in the
// selection or the whole text), word wrap on and off, overwrite mode, option changes,
// undo limits, undo and redo. After every step, undoing everything must give back the
// starting text and caret, and redoing everything the text of the step.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/edit_undo_check.h"

namespace {

using klv::fuzz::EditFixture;
using klv::fuzz::PutClipboard;
using klv::fuzz::TEditFixture;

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
    ecLowerCaseBlock,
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
    ecDeleteChar,
    ecLineBreak,
    ecTab,
    ecBlockIndent,
    ecBlockUnindent,
    ecInsertLine,
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

const char kTyped[] = {'a', 'Z', ' ', ' ', '\t', '(', ')', '\xE0', '\xDF', '1', '_', '<', '>', '{'};

const char* const kTexts[] = {
    "first line\r\n\tindented (x)\r\n\r\nlast",
    "int\tx;  \r\n    y = 1;\t\r\n\t\tz\r\n  ",
    "<p class=\"a\">text</p>\r\n<style>\r\n  b { color: red; }  \r\n</style>",
    "ab\r\ncd\r\nef",
    "",
    "   \r\n\t\r\n \t ",
};
constexpr size_t kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);

const char* const kClips[] = {"X",  "X\r\nY",  "one\r\ntwo\r\n", "\tA \r\n\r\n B\t",
                              "  ", "p\nq\rr", "\r\n",           "ab  \r\ncd"};
constexpr size_t kClipCount = sizeof(kClips) / sizeof(kClips[0]);

const char* const kPatterns[] = {"a", "ab", " ", "\t", "x", "e"};
const char* const kRegexes[] = {"[a-c]+", " +", "\\t", "[^ ]+", "b", "e."};
const char* const kReplacements[] = {"", "Q", "  ", "\t", "long text", "\\0\\0"};

const TKlvEditorOption kFlippable[] = {eoTrimTrailingSpaces, eoTabsToSpaces, eoGroupUndo,     eoAutoIndent,
                                       eoSmartTabs,          eoTabIndent,    eoScrollPastEol, eoSmartTabDelete};

void SearchReplace(TKlvEdit* E, uint8_t Arg) {
  TEditFixture& F = EditFixture();
  const bool Regex = Arg & 1;
  E->SetSearchEngine(Regex ? static_cast<TKlvEditSearchCustom*>(F.Regex) : F.Plain);
  TKlvSearchOptions O;
  O.Include((Arg & 2) ? ssoReplaceAll : ssoReplace);
  if (Arg & 4) O.Include(ssoSelectedOnly);
  if (Arg & 8) O.Include(ssoEntireScope);
  if (Arg & 16) O.Include(ssoBackwards);
  const std::string Pattern = Regex ? kRegexes[(Arg >> 5) % 6] : kPatterns[(Arg >> 5) % 6];
  E->SearchReplace(Pattern, kReplacements[(Arg >> 2) % 6], O);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  TKlvEdit* E = EditFixture().Edit;
  const uint8_t OptionBits = Data[0], Setup = Data[1];
  const size_t TextIndex = Setup % (kTextCount + 1);
  klv::fuzz::ResetEdit(E, TextIndex < kTextCount ? kTexts[TextIndex] : "", TextIndex == kTextCount);
  TKlvEditorOptions O = E->GetOptions();
  for (size_t B = 0; B < 8; ++B) {
    if (OptionBits & (1u << B)) {
      if (O.Contains(kFlippable[B]))
        O.Exclude(kFlippable[B]);
      else
        O.Include(kFlippable[B]);
    }
  }
  E->SetOptions(O);
  const uint8_t Hl = (Setup >> 3) % 3;
  E->SetHighlighter(Hl == 1   ? static_cast<TKlvCustomHighlighter*>(EditFixture().Html)
                    : Hl == 2 ? static_cast<TKlvCustomHighlighter*>(EditFixture().Css)
                              : nullptr);
  E->SetTabWidth((Setup & 0x20) ? 4 : 8);
  if (Setup & 0x40) E->SetMaxUndo(3 + (Setup >> 7) * 5);
  klv::fuzz::TUndoChecker Checker(E);
  const bool Trace = std::getenv("KLV_FUZZ_TRACE") != nullptr;
  int Steps = 0;
  for (size_t I = 2; I + 1 < Size && Steps < 40; I += 2, ++Steps) {
    const uint8_t Op = Data[I], Arg = Data[I + 1];
    Checker.BeforeStep();
    bool UndoOrRedo = false;
    switch (Op % 16) {
      case 0:
      case 1: E->CommandProcessor(ecChar, kTyped[Arg % sizeof(kTyped)], nullptr); break;
      case 2: {
        TBufferCoord P = BufferCoord(1 + Arg % 16, 1 + (Arg >> 4) % 6);
        E->CommandProcessor(ecGotoXY, '\0', &P);
        break;
      }
      case 3: E->SetWordWrap(Arg & 1); break;
      case 4:
        E->Undo();
        UndoOrRedo = true;
        break;
      case 5:
        E->Redo();
        UndoOrRedo = true;
        break;
      case 6:
      case 7: E->CommandProcessor(kCommands[Arg % kCommandCount], '\0', nullptr); break;
      case 8: {
        // A selection in one of the three modes, from the caret to a point.
        E->SetSelectionMode(TKlvSelectionMode(Arg % 3));
        TBufferCoord P = BufferCoord(1 + (Arg >> 2) % 12, 1 + (Arg >> 5) % 6);
        E->CommandProcessor(ecSelGotoXY, '\0', &P);
        break;
      }
      case 9: {
        // Paste of a chosen clipboard form: plain text, or the private block in each mode.
        const int Form = Arg % 4;
        PutClipboard(Form == 0 ? -1 : Form - 1, kClips[(Arg >> 2) % kClipCount]);
        E->CommandProcessor(ecPaste, '\0', nullptr);
        break;
      }
      case 10: SearchReplace(E, Arg); break;
      case 11:
        if (Arg % 4 == 0)
          E->SetMaxUndo(2 + (Arg >> 2) % 8);
        else
          E->SetInsertMode(Arg & 2);
        break;
      case 12: {
        const TKlvEditorOption Opt = kFlippable[Arg % 8];
        TKlvEditorOptions Now = E->GetOptions();
        if (Now.Contains(Opt))
          Now.Exclude(Opt);
        else
          Now.Include(Opt);
        E->SetOptions(Now);
        break;
      }
      case 13: E->SetSelText(kClips[Arg % kClipCount]); break;
      case 14:
        E->SetHighlighter(Arg % 3 == 1   ? static_cast<TKlvCustomHighlighter*>(EditFixture().Html)
                          : Arg % 3 == 2 ? static_cast<TKlvCustomHighlighter*>(EditFixture().Css)
                                         : nullptr);
        break;
      default: E->CommandProcessor(kCommands[Arg % kCommandCount], '\0', nullptr); break;
    }
    if (Trace) std::fprintf(stderr, "step %d op %d arg %d\n", Steps, Op % 16, Arg);
    Checker.AfterStep(UndoOrRedo);
    // Replacements that grow the text every step would spend the run on copying.
    if (E->GetLines()->GetTextStr().size() > 16384) break;
  }
  klv::fuzz::ReleaseEdit(E);
  return 0;
}
