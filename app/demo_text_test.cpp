/*
 * Exercises DemoText directly, with no window, so a failure here points at the text model and not
 * at message handling. The editing and clipboard tests are tables: a row gives the starting text,
 * what is done to it and the expected lines and caret, and its name is put in the trace of a
 * failure. The selection and scrolling tests instead keep one object through a sequence of calls,
 * so their later checks depend on the state left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo_text.h"

namespace {

using klv::app::DemoText;
using klv::app::TextPos;
using M = DemoText::Move;

// One editing step: typed text ('\b' Backspace, '\r' Enter, '\x7f' Delete) or a caret
// move (with Shift when `extend`).
struct Step {
  std::string typed;
  M move = M::Left;
  bool extend = false;
  int moves = 0;  // how often the move is made (0: this step types)
};
// Leaves `moves` at 0, so Apply makes no caret move for this step.
Step T(std::string s) { return Step{std::move(s)}; }
Step Mv(M m, int times = 1, bool extend = false) { return Step{"", m, extend, times}; }

// A step's moves run before its typed characters. The view height of 5 lines given to MoveCaret
// matters only to page moves and scrolling.
void Apply(DemoText& t, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    for (int i = 0; i < s.moves; ++i) t.MoveCaret(s.move, s.extend, 5);
    for (char c : s.typed) {
      if (c == '\b') t.Backspace();
      else if (c == '\r') t.NewLine();
      else if (c == '\x7f') t.Delete();
      else t.Type(c);
    }
  }
}

// In the case that keeps the column, End puts the caret at column 6, the first Down passes the
// one-character line "x", and the second Down is back at column 6. The "!" typed there leaves the
// caret at column 7.
TEST(DemoText, Editing) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<Step> steps;
    std::vector<std::string> after;
    TextPos caret;
  } cases[] = {
      {"type at start", {"abc"}, {T("xy")}, {"xyabc"}, {0, 2}},
      {"type at end", {"abc"}, {Mv(M::End), T("!")}, {"abc!"}, {0, 4}},
      {"backspace", {"abc"}, {Mv(M::End), T("\b\b")}, {"a"}, {0, 1}},
      {"backspace at start does nothing", {"abc"}, {T("\b")}, {"abc"}, {0, 0}},
      {"backspace joins lines", {"ab", "cd"}, {Mv(M::Down), T("\b")}, {"abcd"}, {0, 2}},
      {"enter splits", {"abcd"}, {Mv(M::Right, 2), T("\r")}, {"ab", "cd"}, {1, 0}},
      {"delete joins", {"ab", "cd"}, {Mv(M::End), T("\x7f")}, {"abcd"}, {0, 2}},
      {"delete at the very end", {"ab"}, {Mv(M::DocEnd), T("\x7f")}, {"ab"}, {0, 2}},
      {"right wraps to next line", {"ab", "cd"}, {Mv(M::Right, 3), T("X")}, {"ab", "Xcd"}, {1, 1}},
      {"left wraps to previous line", {"ab", "cd"}, {Mv(M::Down), Mv(M::Left), T("X")},
       {"abX", "cd"}, {0, 3}},
      {"up and down keep the column", {"abcdef", "x", "abcdef"},
       {Mv(M::End), Mv(M::Down, 2), T("!")}, {"abcdef", "x", "abcdef!"}, {2, 7}},
      {"typing replaces a selection", {"hello world"}, {Mv(M::Right, 5, true), T("bye")},
       {"bye world"}, {0, 3}},
      {"backspace removes a selection across lines", {"abc", "def", "ghi"},
       {Mv(M::Right), Mv(M::Down, 2, true), T("\b")}, {"ahi"}, {0, 1}},
      {"left without shift ends a selection at its start", {"abcdef"},
       {Mv(M::Right, 4), Mv(M::Left, 2, true), Mv(M::Left), T("|")}, {"ab|cdef"}, {0, 3}},
      {"Cyrillic bytes are plain characters", {""}, {T("\xEF\xF0\xE8\xE2\xE5\xF2")},
       {"\xEF\xF0\xE8\xE2\xE5\xF2"}, {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoText t(c.before);
    Apply(t, c.steps);
    EXPECT_EQ(t.Lines(), c.after);
    EXPECT_EQ(t.Caret(), c.caret);
    // Typing, Backspace, Enter and Delete must leave the anchor at the caret, also when they had
    // nothing to remove.
    EXPECT_FALSE(t.HasSelection());
  }
}

// A line whose break is selected reports one column more than its text: "abcdef" gives 4 to 7 and
// "gh" gives 0 to 3. The last line ends at the caret, so "ijkl" gives just 0 to 1.
TEST(DemoText, SelectionColumnsPerLine) {
  DemoText t({"abcdef", "gh", "ijkl"});
  t.Select(TextPos{0, 4}, TextPos{2, 1});  // from "ef" to "i"
  struct Case {
    int line;
    bool selected;
    int from, to;
  } cases[] = {{0, true, 4, 7}, {1, true, 0, 3}, {2, true, 0, 1}};
  for (const Case& c : cases) {
    int from = -1, to = -1;
    EXPECT_EQ(t.SelectedColumns(c.line, from, to), c.selected) << c.line;
    EXPECT_EQ(from, c.from) << c.line;
    EXPECT_EQ(to, c.to) << c.line;
  }
  // Reversed (anchor after caret) gives the same columns.
  t.Select(TextPos{2, 1}, TextPos{0, 4});
  int from = -1, to = -1;
  ASSERT_TRUE(t.SelectedColumns(0, from, to));
  EXPECT_EQ(from, 4);
  // Positions beyond the text are clamped.
  t.Select(TextPos{-3, 99}, TextPos{9, 99});
  EXPECT_EQ(t.SelStart(), (TextPos{0, 6}));
  EXPECT_EQ(t.SelEnd(), (TextPos{2, 4}));
  t.SetCaret(TextPos{1, 1}, false);
  EXPECT_FALSE(t.SelectedColumns(1, from, to));
}

// With 20 lines and 5 visible the largest top is 20 - 5 = 15, which keeps the last page full.
TEST(DemoText, ScrollingIsClampedAndFollowsTheCaret) {
  std::vector<std::string> lines(20, "x");
  DemoText t(lines);
  const int visible = 5;
  struct Case {
    int scrollTo, top;
  } cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 15}, {-4, 0}, {1000, 15}};
  for (const Case& c : cases) {
    t.ScrollTo(c.scrollTo, visible);
    EXPECT_EQ(t.Top(), c.top) << c.scrollTo;
  }
  // Moving the caret below the view scrolls so that it is on the last visible line.
  t.ScrollTo(0, visible);
  t.MoveCaret(M::Down, false, visible);
  EXPECT_EQ(t.Top(), 0);
  for (int i = 0; i < 6; ++i) t.MoveCaret(M::Down, false, visible);
  EXPECT_EQ(t.Caret().line, 7);
  EXPECT_EQ(t.Top(), 3);
  // Page down moves caret and view by a page less one line.
  t.MoveCaret(M::PageDown, false, visible);
  // A page is 5 - 1 = 4 lines here, so the caret goes from 7 to 11 and the top from 3 to 7.
  EXPECT_EQ(t.Caret().line, 11);
  EXPECT_EQ(t.Top(), 7);
  t.MoveCaret(M::DocStart, false, visible);
  EXPECT_EQ(t.Top(), 0);
  // A text shorter than the view never scrolls.
  DemoText small({"a", "b"});
  small.ScrollTo(3, visible);
  EXPECT_EQ(small.Top(), 0);
  // No lines at all still leaves one empty line to type in.
  DemoText empty({});
  EXPECT_EQ(empty.LineCount(), 1);
  empty.Type('a');
  EXPECT_EQ(empty.Lines()[0], "a");
}

// Pasting across lines joins the rest of the first line to the pasted start and the pasted end to
// the rest of the last line: "ab" + "1" and "2" + "jkl". The empty paste case also has its anchor
// after its caret.
TEST(DemoText, CopyAndPasteText) {
  struct Case {
    const char* name;
    TextPos anchor, caret;     // selection before pasting
    std::string copied;        // what the selection holds
    std::string pasted;
    std::vector<std::string> after;
    TextPos caretAfter;
  } cases[] = {
      {"inside a line", {0, 1}, {0, 3}, "bc", "XY", {"aXYd", "efgh", "ijkl"}, {0, 3}},
      {"across lines, CR LF", {0, 2}, {2, 1}, "cd\r\nefgh\r\ni", "1\r\n2",
       {"ab1", "2jkl"}, {1, 1}},
      {"LF and CR alone break lines too", {1, 0}, {1, 0}, "", "p\nq\rr",
       {"abcd", "p", "q", "refgh", "ijkl"}, {3, 1}},
      {"empty paste deletes the selection", {2, 4}, {0, 0}, "abcd\r\nefgh\r\nijkl", "",
       {""}, {0, 0}},
      {"a trailing break ends on a new line", {0, 4}, {0, 4}, "", "x\r\n",
       {"abcdx", "", "efgh", "ijkl"}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoText t({"abcd", "efgh", "ijkl"});
    t.Select(c.anchor, c.caret);
    // Read before InsertText, which replaces the selection.
    EXPECT_EQ(t.SelectedText(), c.copied);
    t.InsertText(c.pasted);
    EXPECT_EQ(t.Lines(), c.after);
    EXPECT_EQ(t.Caret(), c.caretAfter);
    EXPECT_FALSE(t.HasSelection());
  }
  DemoText t({"abcd", "efgh"});
  t.SelectAll();
  // Line breaks stand between lines only; none follows the last one.
  EXPECT_EQ(t.SelectedText(), "abcd\r\nefgh");
}

}  // namespace
