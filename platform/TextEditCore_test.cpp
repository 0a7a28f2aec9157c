// The shared text-editing core: selection, typing within a limit, undo, steps, lines and
// what goes to and comes from the clipboard.
#include "platform/TextEditCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using klv::platform::TextEditCore;

TEST(TextEditCore, TypingReplacesTheSelectionAndUndoSwapsBack) {
  TextEditCore e;
  e.SetText("hello world");
  EXPECT_FALSE(e.CanUndo());
  e.SetSel(0, 5);
  EXPECT_EQ(e.SelText(), "hello");
  EXPECT_TRUE(e.TypeText("HELLO").changed);
  EXPECT_EQ(e.Text(), "HELLO world");
  EXPECT_EQ(e.Caret(), 5u);
  EXPECT_FALSE(e.HasSelection());
  // Undo brings the text and the caret back; a second undo redoes.
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.Text(), "hello world");
  EXPECT_EQ(e.Caret(), 5u);  // where the caret was (the selection's caret end)
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.Text(), "HELLO world");
  // Text set by the program forgets the undo and puts the caret at the start.
  e.SetText("x");
  EXPECT_FALSE(e.CanUndo());
  EXPECT_FALSE(e.Undo());
  EXPECT_EQ(e.Caret(), 0u);
}

TEST(TextEditCore, LimitAndLineBreaksCutTypedText) {
  struct Case {
    const char* name;
    bool multiLine;
    size_t limit;
    const char* before;
    const char* typed;
    const char* after;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"fits", false, 0, "ab", "cd", "abcd", false},
      {"single line keeps the first line", false, 0, "ab", "cd\r\nef", "abcd", false},
      {"limit cuts", false, 4, "ab", "cdef", "abcd", true},
      {"full: nothing goes in", false, 2, "ab", "c", "ab", true},
      {"multi-line makes CR LF", true, 0, "ab", "c\nd\re", "abc\r\nd\r\ne", false},
      {"never half a line break", true, 3, "ab", "\r\n", "ab", true},
  };
  for (const Case& c : cases) {
    TextEditCore e(c.multiLine);
    e.SetLimit(c.limit);
    e.SetText(c.before);
    e.MoveCaret(e.Size(), false);
    const TextEditCore::Typed r = e.TypeText(c.typed);
    EXPECT_EQ(e.Text(), c.after) << c.name;
    EXPECT_EQ(r.truncated, c.truncated) << c.name;
    EXPECT_EQ(r.changed, std::string(c.before) != c.after) << c.name;
  }
}

TEST(TextEditCore, StepsTreatALineBreakAsOneCharacterAndStopAtWords) {
  TextEditCore e(true);
  e.SetText("one, two\r\nthree");
  EXPECT_EQ(e.CharRight(8), 10u);  // over CR LF
  EXPECT_EQ(e.CharLeft(10), 8u);
  EXPECT_EQ(e.WordRight(0), 5u);  // past "one, "
  EXPECT_EQ(e.WordLeft(8), 5u);
  EXPECT_EQ(e.WordEnd(5), 8u);
  // The caret never rests between CR and LF.
  e.SetSel(9, 9);
  EXPECT_EQ(e.Caret(), 8u);
  e.MoveCaret(99, false);
  EXPECT_EQ(e.Caret(), e.Size());
}

TEST(TextEditCore, AUtf8CoreNeverSplitsACharacter) {
  // "aж€😀b": 1, 2, 3 and 4 bytes, then 1.
  const std::string text =
      "a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80"
      "b";
  TextEditCore e;
  e.SetUtf8(true);
  e.SetText(text);
  std::vector<size_t> right, left;
  for (size_t p = 0; p < e.Size(); p = e.CharRight(p)) right.push_back(p);
  for (size_t p = e.Size(); p > 0; p = e.CharLeft(p)) left.push_back(p);
  EXPECT_EQ(right, (std::vector<size_t>{0, 1, 3, 6, 10}));
  EXPECT_EQ(left, (std::vector<size_t>{11, 10, 6, 3, 1}));
  struct Case {
    const char* name;
    size_t anchor, caret;
    size_t wantAnchor, wantCaret;
  } cases[] = {
      {"inside the two-byte letter", 2, 2, 1, 1},
      {"inside the euro", 4, 5, 3, 3},
      {"inside the emoji", 7, 9, 6, 6},
      {"on boundaries", 1, 6, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.SetSel(c.anchor, c.caret);
    EXPECT_EQ(e.Anchor(), c.wantAnchor);
    EXPECT_EQ(e.Caret(), c.wantCaret);
  }
  // The limit counts UTF-16 units and cuts before a character that does not fit whole.
  struct Limit {
    const char* name;
    std::string typed, want;
    bool truncated;
  } limits[] = {
      {"two-byte letters are one unit each", "\xD0\xB6\xD0\xB6", "ab\xD0\xB6\xD0\xB6", false},
      {"a three-byte euro is one unit", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "ab\xE2\x82\xAC\xE2\x82\xAC", true},
      {"an emoji is two units", "x\xF0\x9F\x98\x80", "abx", true},
  };
  for (const Limit& c : limits) {
    SCOPED_TRACE(c.name);
    TextEditCore l;
    l.SetUtf8(true);
    l.SetLimit(4);
    l.SetText("ab");
    l.MoveCaret(2, false);
    EXPECT_EQ(l.TypeText(c.typed).truncated, c.truncated);
    EXPECT_EQ(l.Text(), c.want);
  }
}

TEST(TextEditCore, LinesAndColumns) {
  TextEditCore e(true);
  e.SetText("alpha\nbeta\r\n\r\ngamma");
  EXPECT_EQ(e.Text(), "alpha\r\nbeta\r\n\r\ngamma");
  EXPECT_EQ(e.LineCount(), 4);
  EXPECT_EQ(e.LineStart(1), 7u);
  EXPECT_EQ(e.LineLength(2), 0u);
  EXPECT_EQ(e.LineOf(7), 1);
  EXPECT_EQ(e.LineOf(11), 1);  // the end of "beta"
  EXPECT_EQ(e.LineOf(13), 2);
  EXPECT_EQ(e.ColumnOf(9), 2u);
  EXPECT_EQ(e.PosOf(1, 99), 11u);  // column clamped to the line
  EXPECT_EQ(e.PosOf(-3, 2), 2u);   // line clamped to the text
  EXPECT_EQ(e.PosOf(9, 0), 15u);
  // Changed by the program under the caret: line and column kept where they still are.
  e.MoveCaret(e.PosOf(3, 4), false);
  e.SetTextKeepPlace("a\r\nb\r\nc\r\ndefghij");
  EXPECT_EQ(e.LineOf(e.Caret()), 3);
  EXPECT_EQ(e.ColumnOf(e.Caret()), 4u);
  e.SetTextKeepPlace("short");
  EXPECT_EQ(e.Caret(), 4u);  // line 0, column 4
  // A single-line core has one line, whatever it holds.
  TextEditCore one;
  one.SetText("a\r\nb");
  EXPECT_EQ(one.LineCount(), 1);
  EXPECT_EQ(one.LineLength(0), 4u);
}

TEST(TextEditCore, ClipboardTexts) {
  TextEditCore one, many(true);
  one.SetText("secret");
  one.SelectAll();
  EXPECT_EQ(one.CopyText(false), "secret");
  EXPECT_EQ(one.CopyText(true), "");  // a password field gives nothing
  EXPECT_EQ(one.PasteText("first\r\nsecond"), "first");
  EXPECT_EQ(many.PasteText("first\nsecond\r"), "first\r\nsecond\r\n");
}

}  // namespace
