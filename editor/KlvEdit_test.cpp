// The edit control on the headless backend: defaults and option rules, undo and redo,
// coordinates and caret rules, selection in three modes, editing commands, the command
// pipeline, clipboard, window messages, search and replace, marks and bookmarks, and the
// scroll-bar scaling of very long documents.
#include "editor/KlvEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classlib/AppEvnts.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEditRegexSearch.h"
#include "editor/KlvEditSearch.h"
#include "platform/FileDrop.h"
#include "platform/SessionEndTesting.h"
#include "platform/user_testing.h"
#include "platform/win32.h"
#include "platform/win32_imm.h"
#include "platform/win32_shell.h"

using namespace klv::classlib::testutil;

namespace {

class KlvEditTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 500, 300);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Edit->OnStatusChange = nullptr;
    Edit->OnReplaceText = nullptr;
    Edit->OnClearBookmark = nullptr;
    Edit->OnGutterClick = nullptr;
    Edit->OnCommandProcessed = nullptr;
    Form.reset();
    ControlTest::TearDown();
  }
  void SetText(const std::string& T) {
    Edit->GetLines()->SetText(T);
    Edit->ClearUndo();
  }
  std::string Text() const { return Edit->GetLines()->GetTextStr(); }
  void Cmd(TKlvEditorCommand C, char Ch = '\0', void* Data = nullptr) { Edit->CommandProcessor(C, Ch, Data); }
  void Type(const std::string& S) {
    for (char C : S) Cmd(ecChar, C);
  }
  void Select(TBufferCoord B, TBufferCoord E, TKlvSelectionMode M = smNormal) {
    Edit->SetSelectionMode(M);
    Edit->SetCaretXY(E);
    Edit->SetBlockBegin(B);
    Edit->SetBlockEnd(E);
  }
  void UndoAll() {
    for (int I = 0; I < 1000 && Edit->CanUndo(); ++I) Edit->Undo();
  }

  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

TEST_F(KlvEditTest, NewControlHasTheDefaults) {
  TKlvEdit E(nullptr);
  EXPECT_EQ(E.GetOptions().ToInt(), 0x03360092u);
  EXPECT_EQ(E.GetMaxUndo(), 1024);
  EXPECT_EQ(E.GetTabWidth(), 8);
  EXPECT_EQ(E.GetRightEdge(), 80);
  EXPECT_EQ(E.GetCaretXY(), BufferCoord(1, 1));
  EXPECT_EQ(E.GetLines()->GetCount(), 0);
  EXPECT_EQ(E.GetMaxScrollWidth(), 1024);
  EXPECT_TRUE(E.GetInsertMode());
  EXPECT_EQ(E.GetWidth(), 200);
  EXPECT_EQ(E.GetHeight(), 150);
  EXPECT_EQ(E.GetFont()->GetName(), "Courier New");
  EXPECT_EQ(E.GetScrollBars(), ssBoth);
  EXPECT_EQ(E.GetActiveLineColor(), clNone);
  EXPECT_FALSE(E.GetWantTabs());
  EXPECT_TRUE(E.GetWantReturns());
}

TEST_F(KlvEditTest, TabWidthAndMaxScrollWidthAreClamped) {
  struct Case {
    const char* Name;
    int32_t Set, Want;
  } Cases[] = {{"zero", 0, 1}, {"big", 300, 256}, {"normal", 4, 4}};
  for (const Case& C : Cases) {
    Edit->SetTabWidth(C.Set);
    EXPECT_EQ(Edit->GetTabWidth(), C.Want) << C.Name;
    EXPECT_EQ(Edit->GetLines()->GetTabWidth(), C.Want) << C.Name;
  }
  Edit->SetMaxScrollWidth(0);
  EXPECT_EQ(Edit->GetMaxScrollWidth(), 1);
}

TEST_F(KlvEditTest, ProportionalFontIsDrawnInFixedCells) {
  TFont F;
  F.SetName("Arial");
  F.SetSize(12);
  F.SetStyle({fsBold});
  Edit->SetFont(&F);
  EXPECT_EQ(Edit->GetFont()->GetName(), "Arial");
  EXPECT_EQ(Edit->GetFont()->GetSize(), 12);
  EXPECT_GT(Edit->GetCharWidth(), 0);
  // Every cell has the same width: the caret after 10 characters is 10 cells on.
  SetText("iiiiiiiiiiWWWWWWWWWW");
  EXPECT_EQ(Edit->RowColumnToPixels(DisplayCoord(11, 1)).x - Edit->RowColumnToPixels(DisplayCoord(1, 1)).x,
            10 * Edit->GetCharWidth());
}

TEST_F(KlvEditTest, PendingStatusChangesWaitForTheFirstHandler) {
  SetText("abc\r\ndef");
  Edit->OnStatusChange = nullptr;
  Edit->SetCaretXY(BufferCoord(2, 2));
  Edit->SetInsertMode(false);
  TKlvStatusChanges Got;
  int Calls = 0;
  Edit->OnStatusChange = [&](TObject*, TKlvStatusChanges C) {
    Got = C;
    ++Calls;
  };
  Edit->SetReadOnly(true);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Got.Contains(scCaretX));
  EXPECT_TRUE(Got.Contains(scCaretY));
  EXPECT_TRUE(Got.Contains(scInsertMode));
  EXPECT_TRUE(Got.Contains(scReadOnly));
}

// ---- Undo and redo

TEST_F(KlvEditTest, GroupUndoTakesARunOfTypingTogether) {
  SetText("");
  Type("abc");
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Edit->GetUndoList()->ItemCount(), 3);
  Edit->Undo();
  EXPECT_EQ(Text(), "");
  Edit->Redo();
  EXPECT_EQ(Text(), "abc");

  SetText("");
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoGroupUndo);
  Edit->SetOptions(O);
  Type("abc");
  Edit->Undo();
  EXPECT_EQ(Text(), "ab");
}

TEST_F(KlvEditTest, ACaretMoveBreaksTheGroup) {
  SetText("");
  Type("ab");
  Cmd(ecLeft);
  Type("xy");
  EXPECT_EQ(Text(), "axyb");
  Edit->Undo();
  EXPECT_EQ(Text(), "ab");
  Edit->Undo();
  EXPECT_EQ(Text(), "");
}

TEST_F(KlvEditTest, ModifiedFollowsTheSavePoint) {
  SetText("x");
  Edit->SetModified(false);
  Edit->SetCaretXY(BufferCoord(2, 1));
  Type("y");
  EXPECT_TRUE(Edit->GetModified());
  Edit->Undo();
  EXPECT_FALSE(Edit->GetModified());
  Edit->Redo();
  EXPECT_TRUE(Edit->GetModified());
  EXPECT_EQ(Text(), "xy");
  // Typing after an undo clears the redo list.
  Edit->Undo();
  Type("z");
  EXPECT_FALSE(Edit->GetRedoList()->CanUndo());
}

// Undo and redo walk their lists alike: each call moves one group and leaves the others
// where they are (a redo records on the undo list without clearing the redo list), the
// modified flag follows, and a read-only editor keeps its text and both lists.
TEST_F(KlvEditTest, UndoAndRedoEachMoveOneGroupAndNothingWhileReadOnly) {
  SetText("");
  Edit->SetModified(false);
  Type("ab");
  Cmd(ecLeft);
  Type("xy");
  const struct {
    const char* Name;
    bool Redo, ReadOnly;
    const char* Text;
    bool UndoLeft, RedoLeft, Modified;
  } Steps[] = {
      {"undo while read-only", false, true, "axyb", true, false, true},
      {"undo", false, false, "ab", true, true, true},
      {"undo again", false, false, "", false, true, false},
      {"redo while read-only", true, true, "", false, true, false},
      {"redo", true, false, "ab", true, true, true},
      {"redo again", true, false, "axyb", true, false, true},
  };
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    Edit->SetReadOnly(S.ReadOnly);
    if (S.Redo)
      Edit->Redo();
    else
      Edit->Undo();
    Edit->SetReadOnly(false);
    EXPECT_EQ(Text(), S.Text);
    EXPECT_EQ(Edit->GetUndoList()->CanUndo(), S.UndoLeft);
    EXPECT_EQ(Edit->GetRedoList()->CanUndo(), S.RedoLeft);
    EXPECT_EQ(Edit->GetModified(), S.Modified);
  }
}

TEST_F(KlvEditTest, MaxUndoKeepsOnlyTheNewestChanges) {
  SetText("");
  Edit->SetMaxUndo(2);
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoGroupUndo);
  Edit->SetOptions(O);
  Type("abc");
  UndoAll();
  EXPECT_EQ(Text(), "a");
}

TEST_F(KlvEditTest, BlockIndentUndoesInOneStepAndRestoresTheSelection) {
  SetText("one\r\ntwo\r\nthree");
  Select(BufferCoord(1, 1), BufferCoord(1, 3));
  Cmd(ecBlockIndent);
  EXPECT_EQ(Text(), "        one\r\n        two\r\nthree");
  Edit->Undo();
  EXPECT_EQ(Text(), "one\r\ntwo\r\nthree");
  EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(1, 1));
  EXPECT_EQ(Edit->GetBlockEnd(), BufferCoord(1, 3));
  Edit->Redo();
  EXPECT_EQ(Text(), "        one\r\n        two\r\nthree");
}

// ---- Coordinates and caret

TEST_F(KlvEditTest, TabsExpandInDisplayColumns) {
  SetText("\tabc");
  EXPECT_EQ(Edit->BufferToDisplayPos(BufferCoord(2, 1)).Column, 9);
  EXPECT_EQ(Edit->DisplayToBufferPos(DisplayCoord(5, 1)).Char, 1);
  EXPECT_EQ(Edit->DisplayToBufferPos(DisplayCoord(9, 1)).Char, 2);
  EXPECT_EQ(Edit->DisplayToBufferPos(DisplayCoord(20, 1)).Char, 13);
  for (int32_t C = 1; C <= 12; ++C)
    EXPECT_EQ(Edit->DisplayToBufferPos(Edit->BufferToDisplayPos(BufferCoord(C, 1))).Char, C) << C;
}

TEST_F(KlvEditTest, CaretIsClampedByTheOptions) {
  SetText("abc\r\nlonger line");
  Edit->SetCaretXY(BufferCoord(50, 1));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(50, 1));
  Edit->SetCaretXY(BufferCoord(5000, 1));
  EXPECT_EQ(Edit->GetCaretX(), 1025);
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoScrollPastEol);
  Edit->SetOptions(O);
  Edit->SetCaretXY(BufferCoord(50, 1));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(4, 1));
  Edit->SetCaretXY(BufferCoord(3, 9));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(3, 2));
  Edit->GetLines()->Clear();
  Edit->SetCaretXY(BufferCoord(7, 7));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(1, 1));
}

TEST_F(KlvEditTest, VerticalMovesKeepTheRememberedColumn) {
  SetText("long line here\r\nab\r\nanother long line");
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoScrollPastEol);
  O.Include(eoKeepCaretX);
  Edit->SetOptions(O);
  Edit->SetCaretXY(BufferCoord(10, 1));
  Cmd(ecDown);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(3, 2));
  Cmd(ecDown);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(10, 3));
}

TEST_F(KlvEditTest, PageDownMovesHalfAPageWithTheOption) {
  std::string T;
  for (int I = 0; I < 200; ++I) T += "line\r\n";
  SetText(T);
  const int32_t Rows = Edit->GetLinesInWindow();
  ASSERT_GT(Rows, 4);
  TKlvEditorOptions O = Edit->GetOptions();
  O.Include(eoHalfPageScroll);
  Edit->SetOptions(O);
  Cmd(ecPageDown);
  EXPECT_EQ(Edit->GetCaretY(), 1 + Rows / 2);
  O.Include(eoScrollByOneLess);
  Edit->SetOptions(O);
  Edit->SetCaretXY(BufferCoord(1, 1));
  Edit->SetTopLine(1);
  Cmd(ecPageDown);
  EXPECT_EQ(Edit->GetCaretY(), 1 + Rows / 2 - 1);
}

// ---- Selection

TEST_F(KlvEditTest, CharacterOffsets) {
  SetText("ab\r\ncd");
  EXPECT_EQ(Edit->RowColToCharIndex(BufferCoord(1, 2)), 4);
  EXPECT_EQ(Edit->CharIndexToRowCol(2), BufferCoord(3, 1));
  EXPECT_EQ(Edit->CharIndexToRowCol(100), BufferCoord(1, 3));
  SetText("0123456789abcdef");
  Edit->SetSelStart(10);
  Edit->SetSelLength(-3);
  EXPECT_EQ(Edit->GetSelStart(), 7);
  EXPECT_EQ(Edit->GetSelEnd(), 10);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(8, 1));
}

TEST_F(KlvEditTest, SelectedTextInEachMode) {
  struct Case {
    const char* Name;
    TKlvSelectionMode Mode;
    TBufferCoord B, E;
    const char* Want;
  } Cases[] = {
      {"normal one line", smNormal, {2, 1}, {4, 1}, "bc"},
      {"normal lines", smNormal, {3, 1}, {2, 3}, "cdef\r\nxy\r\n1"},
      {"line", smLine, {3, 1}, {1, 2}, "abcdef\r\nxy\r\n"},
      {"line to end", smLine, {1, 2}, {1, 3}, "xy\r\n123456"},
      {"column, trailing blanks trimmed", smColumn, {2, 1}, {5, 3}, "bcd\r\ny\r\n234"},
  };
  for (const Case& C : Cases) {
    SetText("abcdef\r\nxy\r\n123456");
    Select(C.B, C.E, C.Mode);
    EXPECT_EQ(Edit->GetSelText(), C.Want) << C.Name;
  }
}

TEST_F(KlvEditTest, LineSelectionOfTheWholeBufferCopiesWithOneBreak) {
  SetText("ab\r\ncd");
  Select(BufferCoord(1, 1), BufferCoord(1, 2), smLine);
  EXPECT_EQ(Edit->GetSelText(), "ab\r\ncd");
}

TEST_F(KlvEditTest, ReplacingALineSpanningSelectionMovesMarks) {
  SetText("one\r\ntwo\r\nthree\r\nfour");
  Edit->SetBookMark(1, 1, 4);
  Edit->SetBookMark(2, 1, 3);
  Select(BufferCoord(2, 1), BufferCoord(2, 3));
  Edit->SetSelText("X");
  EXPECT_EQ(Text(), "oXhree\r\nfour");
  int32_t X = 0, Y = 0;
  ASSERT_TRUE(Edit->GetBookMark(1, X, Y));
  EXPECT_EQ(Y, 2);
  ASSERT_TRUE(Edit->GetBookMark(2, X, Y));
  EXPECT_EQ(Y, 1);
  Edit->Undo();
  EXPECT_EQ(Text(), "one\r\ntwo\r\nthree\r\nfour");
}

TEST_F(KlvEditTest, InsertionModes) {
  struct Case {
    const char* Name;
    TKlvSelectionMode Mode;
    TBufferCoord At;
    const char* Insert;
    const char* Want;
  } Cases[] = {
      {"line mode above the caret line", smLine, {3, 2}, "L1\r\nL2\r\nL3\r\n", "abc\r\nL1\r\nL2\r\nL3\r\ndef\r\nghi"},
      {"column with LF", smColumn, {2, 1}, "X\nY\nZ", "aXbc\r\ndYef\r\ngZhi"},
      {"column appends lines", smColumn, {2, 3}, "1\r\n2", "abc\r\ndef\r\ng1hi\r\n 2"},
      {"normal with breaks", smNormal, {2, 1}, "1\r\n2", "a1\r\n2bc\r\ndef\r\nghi"},
  };
  for (const Case& C : Cases) {
    SetText("abc\r\ndef\r\nghi");
    Edit->SetCaretXY(C.At);
    Edit->SetSelTextPrimitive(C.Mode, C.Insert);
    EXPECT_EQ(Text(), C.Want) << C.Name;
  }
}

TEST_F(KlvEditTest, TrailingTabInsertPutsTheCaretAfterTheExpandedLine) {
  SetText("ab");
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoTabsToSpaces);
  Edit->SetOptions(O);
  Edit->SetCaretXY(BufferCoord(3, 1));
  Edit->SetSelTextPrimitive(smNormal, "\t");
  EXPECT_EQ(Text(), "ab");  // trailing blanks and tabs are trimmed
  EXPECT_EQ(Edit->GetCaretX(), 9);
}

// ---- Editing commands

TEST_F(KlvEditTest, TypingBeyondTheLineEndPadsAndUndoesAsOne) {
  SetText("abc");
  Edit->SetCaretXY(BufferCoord(10, 1));
  Cmd(ecChar, 'x');
  EXPECT_EQ(Text(), "abc      x");
  EXPECT_EQ(Edit->GetUndoList()->Item(0)->GetChangeReason(), urWhiteSpaceAdd);
  EXPECT_EQ(Edit->GetUndoList()->Item(1)->GetChangeReason(), urInsert);
  Edit->Undo();
  EXPECT_EQ(Text(), "abc");
}

TEST_F(KlvEditTest, ControlCharactersTypeNothing) {
  SetText("abc");
  Cmd(ecChar, '\x07');
  Cmd(ecChar, '\x7F');
  EXPECT_EQ(Text(), "abc");
  EXPECT_FALSE(Edit->GetUndoList()->CanUndo());
}

TEST_F(KlvEditTest, EnterKeepsTheIndent) {
  SetText("    abc");
  Edit->SetCaretXY(BufferCoord(6, 1));
  Cmd(ecLineBreak);
  EXPECT_EQ(Text(), "    a\r\n    bc");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(5, 2));
  Edit->Undo();
  EXPECT_EQ(Text(), "    abc");
  Edit->Redo();
  EXPECT_EQ(Text(), "    a\r\n    bc");
}

TEST_F(KlvEditTest, SmartBackspaceGoesBackToTheIndentAbove) {
  SetText("a\r\n  b\r\n      c");
  Edit->SetCaretXY(BufferCoord(7, 3));
  Cmd(ecDeleteLastChar);
  EXPECT_EQ(Text(), "a\r\n  b\r\n  c");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(3, 3));
  Edit->Undo();
  EXPECT_EQ(Text(), "a\r\n  b\r\n      c");
}

TEST_F(KlvEditTest, DeletionsJoinLinesAndUndo) {
  SetText("abc\r\ndef");
  Edit->SetCaretXY(BufferCoord(1, 2));
  Cmd(ecDeleteLastChar);
  EXPECT_EQ(Text(), "abcdef");
  Cmd(ecDeleteChar);
  EXPECT_EQ(Text(), "abcef");
  Edit->SetCaretXY(BufferCoord(4, 1));
  Cmd(ecDeleteEOL);
  EXPECT_EQ(Text(), "abc");
  UndoAll();
  EXPECT_EQ(Text(), "abc\r\ndef");
  Edit->SetCaretXY(BufferCoord(2, 1));
  Cmd(ecDeleteLine);
  EXPECT_EQ(Text(), "def");
  Edit->Undo();
  EXPECT_EQ(Text(), "abc\r\ndef");
}

TEST_F(KlvEditTest, BlockIndentSkipsALastLineSelectedAtColumnOne) {
  SetText("l1\r\nl2\r\nl3\r\nl4\r\nl5");
  Select(BufferCoord(3, 2), BufferCoord(1, 5));
  Cmd(ecBlockIndent);
  EXPECT_EQ(Text(), "l1\r\n        l2\r\n        l3\r\n        l4\r\nl5");
  Cmd(ecBlockUnindent);
  EXPECT_EQ(Text(), "l1\r\nl2\r\nl3\r\nl4\r\nl5");
  Edit->Undo();
  EXPECT_EQ(Text(), "l1\r\n        l2\r\n        l3\r\n        l4\r\nl5");
}

TEST_F(KlvEditTest, CaseChanges) {
  struct Case {
    const char* Name;
    TKlvEditorCommand Cmd;
    const char* Want;
  } Cases[] = {{"toggle", ecToggleCase, "aB1 cd"},
               {"upper", ecUpperCase, "AB1 cd"},
               {"lower", ecLowerCase, "ab1 cd"},
               {"title", ecTitleCase, "Ab1 cd"}};
  for (const Case& C : Cases) {
    SetText("Ab1 cd");
    Edit->SetCaretXY(BufferCoord(2, 1));
    Cmd(C.Cmd);
    EXPECT_EQ(Text(), C.Want) << C.Name;
    EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(2, 1)) << C.Name;
    Edit->Undo();
    EXPECT_EQ(Text(), "Ab1 cd") << C.Name;
  }
  SetText(Cp1251("Привет"));
  Select(BufferCoord(1, 1), BufferCoord(7, 1));
  Cmd(ecUpperCaseBlock);
  EXPECT_EQ(Text(), Cp1251("ПРИВЕТ"));
}

TEST_F(KlvEditTest, TabInsertsBlanksToTheNextStop) {
  SetText("ab");
  Edit->SetCaretXY(BufferCoord(3, 1));
  Cmd(ecTab);
  EXPECT_EQ(Edit->GetCaretX(), 9);
  Cmd(ecChar, 'x');
  EXPECT_EQ(Text(), "ab      x");
}

// ---- Command pipeline

TEST_F(KlvEditTest, TwoKeyChordRunsOnTheSecondKey) {
  SetText("abc");
  Edit->GetKeystrokes()->Clear();
  TKlvEditKeyStroke* K = Edit->GetKeystrokes()->Add();
  K->SetCommand(ecEditorBottom);
  K->SetKey('K');
  K->SetShift({ssCtrl});
  K->SetKey2('B');
  K->SetShift2({ssCtrl});
  std::vector<TKlvEditorCommand> Seen;
  Edit->OnCommandProcessed = [&](TObject*, TKlvEditorCommand& C, char&, void*) { Seen.push_back(C); };
  void* Data = nullptr;
  EXPECT_EQ(Edit->TranslateKeyCode('K', {ssCtrl}, Data), ecNone);
  EXPECT_EQ(Edit->TranslateKeyCode('B', {ssCtrl}, Data), ecEditorBottom);
  // A key outside 30..145 breaks the memory.
  EXPECT_EQ(Edit->TranslateKeyCode('K', {ssCtrl}, Data), ecNone);
  EXPECT_EQ(Edit->TranslateKeyCode(VK_F24 + 30, {}, Data), ecNone);
  EXPECT_EQ(Edit->TranslateKeyCode('B', {ssCtrl}, Data), ecNone);
  Edit->OnCommandProcessed = nullptr;
}

TEST_F(KlvEditTest, CommandHooksSeeEveryCommandAndCanStopIt) {
  SetText("abc");
  Edit->SetCaretXY(BufferCoord(4, 1));
  struct Hook {
    std::vector<std::pair<bool, TKlvEditorCommand>> Calls;
    bool Stop = false;
    void Handle(TObject*, bool After, bool& Handled, TKlvEditorCommand& C, char&, void*, void* HandlerData) {
      Calls.push_back({After, C});
      EXPECT_EQ(HandlerData, this);
      if (Stop && !After) Handled = true;
    }
  } H;
  Edit->RegisterCommandHandler(MakeEvent(&H, &Hook::Handle), &H);
  Edit->RegisterCommandHandler(MakeEvent(&H, &Hook::Handle), &H);  // registered once
  EXPECT_EQ(Edit->CommandHookCount(), 1);
  std::vector<TKlvEditorCommand> Processed;
  Edit->OnCommandProcessed = [&](TObject*, TKlvEditorCommand& C, char&, void*) { Processed.push_back(C); };
  Cmd(ecChar, 'x');
  EXPECT_EQ(Text(), "abcx");
  ASSERT_EQ(H.Calls.size(), 2u);
  EXPECT_FALSE(H.Calls[0].first);
  EXPECT_TRUE(H.Calls[1].first);
  H.Calls.clear();
  H.Stop = true;
  Cmd(ecChar, 'y');
  EXPECT_EQ(Text(), "abcx");
  EXPECT_EQ(H.Calls.size(), 1u);
  ASSERT_EQ(Processed.size(), 2u);
  EXPECT_EQ(Processed[1], ecNone);
  Edit->UnregisterCommandHandler(MakeEvent(&H, &Hook::Handle));
  EXPECT_EQ(Edit->CommandHookCount(), 0);
  Edit->OnCommandProcessed = nullptr;
}

TEST_F(KlvEditTest, SetMarkerTogglesOnItsLineAndMovesFromAnother) {
  SetText("a\r\nb\r\nc");
  Edit->SetCaretXY(BufferCoord(1, 2));
  Cmd(ecSetMarker3);
  EXPECT_TRUE(Edit->IsBookmarkSet(3));
  Cmd(ecSetMarker3);
  EXPECT_FALSE(Edit->IsBookmarkSet(3));
  Cmd(ecSetMarker3);
  Edit->SetCaretXY(BufferCoord(1, 3));
  Cmd(ecSetMarker3);
  int32_t X = 0, Y = 0;
  ASSERT_TRUE(Edit->GetBookMark(3, X, Y));
  EXPECT_EQ(Y, 3);
  Edit->SetCaretXY(BufferCoord(1, 1));
  Cmd(ecGotoMarker3);
  EXPECT_EQ(Edit->GetCaretY(), 3);
}

TEST_F(KlvEditTest, MatchingBrackets) {
  SetText("f(a[1], {b})\r\n<x>");
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(2, 1)), BufferCoord(12, 1));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(12, 1)), BufferCoord(2, 1));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(9, 1)), BufferCoord(11, 1));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(1, 2)), BufferCoord(3, 2));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(1, 1)), BufferCoord(0, 0));
}

TEST_F(KlvEditTest, WordMoves) {
  SetText("one two_3  four\r\nnext");
  Edit->SetCaretXY(BufferCoord(1, 1));
  Cmd(ecWordRight);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(5, 1));
  Cmd(ecWordRight);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(12, 1));
  Cmd(ecWordRight);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(16, 1));
  Cmd(ecWordRight);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(1, 2));
  Cmd(ecWordLeft);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(16, 1));
  Cmd(ecWordLeft);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(12, 1));
  EXPECT_EQ(Edit->GetWordAtRowCol(BufferCoord(6, 1)), "two_3");
}

// ---- Clipboard

TEST_F(KlvEditTest, ColumnCopyPastesAsAColumnBlockIntoAnotherControl) {
  SetText("abcdef\r\nxy\r\n123456");
  Select(BufferCoord(2, 1), BufferCoord(5, 3), smColumn);
  Edit->CopyToClipboard();
  // Other programs read the plain text without the mode byte.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "bcd\r\ny  \r\n234");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  CloseClipboard();
  auto* Other = new TKlvEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(0, 300, 300, 90);
  Other->GetLines()->SetText("000\r\n111\r\n222\r\n");
  Other->SetCaretXY(BufferCoord(2, 1));
  Other->PasteFromClipboard();
  EXPECT_EQ(Other->GetLines()->GetTextStr(), "0bcd00\r\n1y  11\r\n223422");
  Other->Undo();
  EXPECT_EQ(Other->GetLines()->GetTextStr(), "000\r\n111\r\n222");
}

TEST_F(KlvEditTest, LineCopyPastesAboveTheCaretLine) {
  SetText("L1\r\nL2\r\nrest");
  Select(BufferCoord(1, 1), BufferCoord(1, 2), smLine);
  Edit->CopyToClipboard();
  Edit->SetSelectionMode(smNormal);
  Edit->SetCaretXY(BufferCoord(3, 3));
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "L1\r\nL2\r\nL1\r\nL2\r\nrest");
  Edit->Undo();
  EXPECT_EQ(Text(), "L1\r\nL2\r\nrest");
}

TEST_F(KlvEditTest, PrivateBlockWithAnInvalidModePastesAsNormalText) {
  SetText("abc\r\ndef");
  const std::string Block = std::string(1, char(7)) + "X\r\nY";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Block.size() + 1);
  std::memcpy(GlobalLock(Mem), Block.c_str(), Block.size() + 1);
  GlobalUnlock(Mem);
  SetClipboardData(KlvEditClipboardFormat(), Mem);
  CloseClipboard();
  Edit->SetCaretXY(BufferCoord(2, 1));
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "aX\r\nYbc\r\ndef");
}

TEST_F(KlvEditTest, PlainTextPastesInTheControlsModeAndNotIntoAReadOnlyControl) {
  SetText("abc\r\ndef");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(Mem), "1\r\n2", 5);
  GlobalUnlock(Mem);
  SetClipboardData(CF_TEXT, Mem);
  CloseClipboard();
  Edit->SetReadOnly(true);
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "abc\r\ndef");
  EXPECT_FALSE(Edit->CanPaste());
  Edit->SetReadOnly(false);
  Edit->SetSelectionMode(smColumn);
  Edit->SetCaretXY(BufferCoord(2, 1));
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "a1bc\r\nd2ef");
}

TEST_F(KlvEditTest, AnotherProgramsTextPastesAtTheFirstTryAndAFailedReadSaysWhy) {
  namespace kt = klv::platform::test;
  using klv::platform::ClipboardRead;
  SetText("abc");
  Select(BufferCoord(1, 1), BufferCoord(4, 1));
  Edit->CopyToClipboard();
  // Another program takes the clipboard after our copy: its text, not a failure over
  // our own private block, comes at the first paste.
  kt::ForeignClipboard("xyz");
  kt::PumpMessages();
  Edit->SetCaretXY(BufferCoord(4, 1));
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "abcxyz");
  // A read that fails says why and changes nothing; one the user cancelled says nothing.
  struct Case {
    ClipboardRead result;
    const char* message;  // null: no message
  } cases[] = {
      {ClipboardRead::NoAnswer,
       "Clipboard paste operation failed. The program that holds the clipboard did not answer."},
      {ClipboardRead::TooLarge, "Clipboard paste operation failed. The clipboard text is larger than 256 MB."},
      {ClipboardRead::Cancelled, nullptr},
  };
  for (const Case& c : cases) {
    kt::ForeignClipboard("never pasted", c.result);
    kt::PumpMessages();
    for (int Paste = 0; Paste < 2; ++Paste) {
      std::string Said;
      try {
        Edit->PasteFromClipboard();
      } catch (const EKlvEditError& E) {
        Said = E.Message();
      }
      EXPECT_EQ(Said, c.message ? c.message : "");
      EXPECT_EQ(Text(), "abcxyz");
    }
  }
}

// Another program's text with characters Windows-1251 lacks: never pasted with '?' unless
// the handler says so; asked once with the count.
TEST_F(KlvEditTest, ForeignTextTheCodePageCannotHoldIsPastedOnlyWhenTheHandlerAgrees) {
  namespace kt = klv::platform::test;
  struct {
    const char* Name;
    bool Handler;
    bool Answer;
    std::string Expected;
  } const Cases[] = {
      {"NoHandlerRefuses", false, false, "abc"},
      {"Cancelled", true, false, "abc"},
      {"InsertedWithReplacements", true, true, "abc??" + Cp1251(" Жук")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetText("abc");
    Edit->SetModified(false);
    size_t Asked = 0, Count = 0;
    Edit->OnUnfitText = nullptr;
    if (C.Handler)
      Edit->OnUnfitText = [&](TObject*, size_t N, bool& Insert) {
        ++Asked;
        Count = N;
        Insert = C.Answer;
      };
    kt::ForeignClipboard("日本 Жук");
    kt::PumpMessages();
    Edit->SetCaretXY(BufferCoord(4, 1));
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), C.Expected);
    EXPECT_EQ(Asked, C.Handler ? 1u : 0u);
    if (C.Handler) EXPECT_EQ(Count, 2u);
    EXPECT_EQ(Edit->GetModified(), C.Answer);
  }
  // Text that fits needs no question, Russian included.
  SetText("abc");
  Edit->OnUnfitText = [](TObject*, size_t, bool&) { ADD_FAILURE() << "asked about text that fits"; };
  kt::ForeignClipboard("Жук");
  kt::PumpMessages();
  Edit->SetCaretXY(BufferCoord(4, 1));
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "abc" + Cp1251("Жук"));
  Edit->OnUnfitText = nullptr;
}

TEST_F(KlvEditTest, CutIsOneUndoStep) {
  SetText("hello world");
  Select(BufferCoord(1, 1), BufferCoord(7, 1));
  Cmd(ecCut);
  EXPECT_EQ(Text(), "world");
  Edit->Undo();
  EXPECT_EQ(Text(), "hello world");
}

// ---- Window messages

// The window takes dropped files while the option is set: from its creation and on a
// change, and no longer once the option goes. Without the
// option the drop goes past it to the form beneath.
TEST_F(KlvEditTest, DropFilesOptionSwitchesTheWindowsAcceptance) {
  DragAcceptFiles(Form->GetHandle(), TRUE);
  const TPoint At = ScreenPoint(Edit, 40, 30);
  auto Takes = [&] { return (GetWindowLong(Edit->GetHandle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; };
  EXPECT_FALSE(Takes());
  EXPECT_EQ(klv::platform::FileDropTargetAt(At), Form->GetHandle());
  Edit->SetOptions(Edit->GetOptions() + eoDropFiles);
  EXPECT_TRUE(Takes());
  EXPECT_EQ(klv::platform::FileDropTargetAt(At), Edit->GetHandle());
  Edit->RecreateWnd();
  Edit->HandleNeeded();
  EXPECT_TRUE(Takes()) << "a window made while the option is set takes files";
  Edit->SetOptions(Edit->GetOptions() - eoDropFiles);
  EXPECT_FALSE(Takes());
  EXPECT_EQ(klv::platform::FileDropTargetAt(At), Form->GetHandle());
}

TEST_F(KlvEditTest, DroppedFilesReachTheHandlerWithTheDropPoint) {
  Edit->SetOptions(Edit->GetOptions() + eoDropFiles);
  std::vector<std::string> Got;
  TPoint Point{-1, -1};
  int Calls = 0;
  Edit->OnDropFiles = [&](TObject* Sender, int32_t X, int32_t Y, TStrings* Files) {
    EXPECT_EQ(Sender, Edit);
    ++Calls;
    for (int32_t I = 0; I < Files->GetCount(); ++I) Got.push_back(Files->Get(I));
    Point = TPoint{X, Y};
  };
  const TPoint At = ScreenPoint(Edit, 40, 30);
  ASSERT_TRUE(klv::platform::FileDropAt(At, {"/tmp/one.html", "/tmp/two words.css"}));
  Pump();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Got, (std::vector<std::string>{"/tmp/one.html", "/tmp/two words.css"}));
  EXPECT_EQ(Point.x, 40);
  EXPECT_EQ(Point.y, 30);
  // Without a handler the drop is taken and finished quietly; the text stays.
  Edit->OnDropFiles = nullptr;
  SetText("kept");
  ASSERT_TRUE(klv::platform::FileDropAt(At, {"/tmp/one.html"}));
  Pump();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Text(), "kept");
}

// Text an input method commits goes in once, as one change, where the caret is; a key
// typed afterwards is typed as ever. Text with characters the code page lacks is asked
// about as a paste is.
TEST_F(KlvEditTest, CommittedTextOfAnInputMethodGoesInOnce) {
  struct Case {
    const char* Name;
    std::string Utf8;
    bool Answer;       // what the question answers, when asked
    int Asked;         // how often it is asked
    std::string Line;  // the line afterwards, an "x" typed after the commit
  } Cases[] = {
      {"a Compose sequence", "\xC2\xAB", false, 0, "ab\xABxcd"},
      {"a dead key and its letter", "\xD1\x91", false, 0, "ab\xB8xcd"},
      {"several characters", "\xD0\xB4\xD0\xB0", false, 0, "ab\xE4\xE0xcd"},
      {"a letter the code page lacks, refused", "\xC3\xA9", false, 1, "abxcd"},
      {"a letter the code page lacks, taken", "\xC3\xA9", true, 1, "ab?xcd"},
  };
  for (const Case& C : Cases) {
    SetText("abcd");
    Edit->SetFocus();
    Pump();
    Edit->SetCaretXY(BufferCoord(3, 1));
    int Asked = 0;
    Edit->OnUnfitText = [&](TObject*, size_t Count, bool& Insert) {
      ++Asked;
      EXPECT_EQ(Count, 1u) << C.Name;
      Insert = C.Answer;
    };
    klv::platform::test::CommitText(C.Utf8);
    Pump();
    klv::platform::test::TypeCharacter(U'x');
    Pump();
    EXPECT_EQ(Edit->GetLines()->Get(0), C.Line) << C.Name;
    EXPECT_EQ(Asked, C.Asked) << C.Name;
    // One undo takes the typed key, the next the whole committed text.
    Edit->Undo();
    Edit->Undo();
    EXPECT_EQ(Edit->GetLines()->Get(0), "abcd") << C.Name;
    Edit->OnUnfitText = nullptr;
  }
}

TEST_F(KlvEditTest, PreEditTextStandsAtTheCaret) {
  SetText("one\r\ntwo three");
  Edit->SetFocus();
  Pump();
  Edit->SetCaretXY(BufferCoord(5, 2));
  Pump();
  HIMC Imc = ImmGetContext(Edit->GetHandle());
  ASSERT_NE(Imc, nullptr);
  COMPOSITIONFORM Place;
  ASSERT_TRUE(ImmGetCompositionWindow(Imc, &Place));
  ImmReleaseContext(Edit->GetHandle(), Imc);
  POINT Caret{};
  GetCaretPos(&Caret);
  EXPECT_EQ(Place.dwStyle, CFS_POINT);
  EXPECT_EQ(Place.ptCurrentPos.x, Caret.x);
  EXPECT_EQ(Place.ptCurrentPos.y, Caret.y);
  EXPECT_EQ(Place.ptCurrentPos.y, Edit->GetLineHeight() + 1);
  // The input method open when the control takes the focus gives its pre-edit text the
  // control's font.
  Edit->GetFont()->SetName("DejaVu Sans Mono");
  Edit->GetFont()->SetSize(17);
  klv::platform::test::SetInputMethodOpen(true);
  Form->SetFocus();
  ::SetFocus(Form->GetHandle());
  Edit->SetFocus();
  Pump();
  klv::platform::test::SetInputMethodOpen(false);
  Imc = ImmGetContext(Edit->GetHandle());
  LOGFONTA Font{}, Own{};
  ASSERT_TRUE(ImmGetCompositionFontA(Imc, &Font));
  ImmReleaseContext(Edit->GetHandle(), Imc);
  GetObject(Edit->GetFont()->GetHandle(), sizeof Own, &Own);
  EXPECT_EQ(Font.lfHeight, Own.lfHeight);
  EXPECT_STREQ(Font.lfFaceName, Own.lfFaceName);
}

TEST_F(KlvEditTest, WindowMessages) {
  Edit->SetWantTabs(false);
  Edit->SetWantReturns(true);
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_GETDLGCODE, 0, 0), 0x85);
  Edit->SetWantTabs(true);
  Edit->SetWantReturns(false);
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_GETDLGCODE, 0, 0), 0x83);
  SetText("0123456789abc");
  char Buf[10];
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_GETTEXT, 10, LPARAM(Buf)), 9);
  EXPECT_STREQ(Buf, "012345678");
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_GETTEXTLENGTH, 0, 0), 13);
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_SETTEXT, 0, LPARAM("new\r\ntext")), -1);
  EXPECT_EQ(Text(), "new\r\ntext");
  Select(BufferCoord(1, 1), BufferCoord(4, 1));
  Edit->SetReadOnly(true);
  EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_CUT, 0, 0), 1);
  EXPECT_EQ(Text(), "new\r\ntext");
}

// ---- Search and replace

// A signal's end of the session during a replace-all over many lines is served inside it,
// between lines (the text whole, as a last auto-save would copy it); the replace then
// goes on to the end and stays one undoable change.
TEST_F(KlvEditTest, AReplaceAllServesTheSessionsEndBetweenLines) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  std::string Before;
  for (int I = 0; I < 2000; ++I) Before += I ? "\r\nab ab" : "ab ab";
  SetText(Before);
  int Served = 0;
  std::string Seen;
  {
    klv::testing::PendingSessionEnd End([&] {
      ++Served;
      Seen = Text();
    });
    EXPECT_EQ(Edit->SearchReplace("ab", "xyz", {ssoReplaceAll, ssoEntireScope}), 4000);
  }
  EXPECT_EQ(Served, 1);
  EXPECT_EQ(Seen, Before);
  std::string After;
  for (int I = 0; I < 2000; ++I) After += I ? "\r\nxyz xyz" : "xyz xyz";
  EXPECT_EQ(Text(), After);
  Edit->Undo();
  EXPECT_EQ(Text(), Before);
}

TEST_F(KlvEditTest, SearchAndReplace) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  SetText("aaa");
  EXPECT_EQ(Edit->SearchReplace("a", "bb", {ssoReplaceAll, ssoEntireScope}), 3);
  EXPECT_EQ(Text(), "bbbbbb");
  Edit->Undo();
  EXPECT_EQ(Text(), "aaa");
  EXPECT_EQ(Edit->SearchReplace("", "x", {ssoReplaceAll}), 0);

  SetText("one two one two");
  Edit->SetCaretXY(BufferCoord(2, 1));
  EXPECT_EQ(Edit->SearchReplace("one", "", {}), 1);
  EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(9, 1));
  EXPECT_EQ(Edit->GetSelText(), "one");
  EXPECT_EQ(Edit->SearchReplace("one", "", {}), 0);

  // Answering "all" to the first prompt replaces the rest without asking.
  SetText("x x x");
  int Prompts = 0;
  Edit->OnReplaceText = [&](TObject*, const std::string&, const std::string&, int32_t, int32_t, TKlvReplaceAction& A) {
    ++Prompts;
    A = raReplaceAll;
  };
  Edit->SetCaretXY(BufferCoord(1, 1));
  EXPECT_EQ(Edit->SearchReplace("x", "yy", {ssoReplace, ssoPrompt}), 3);
  EXPECT_EQ(Prompts, 1);
  EXPECT_EQ(Text(), "yy yy yy");

  // A match that starts before a column scope is skipped.
  SetText("abcdefgh");
  Select(BufferCoord(3, 1), BufferCoord(6, 1), smColumn);
  EXPECT_EQ(Edit->SearchReplace("bcd", "", {ssoSelectedOnly, ssoEntireScope}), 0);
  Edit->SetSearchEngine(nullptr);
  EXPECT_THROW(Edit->SearchReplace("a", "", {}), EKlvEditError);
}

// ---- Marks

TEST_F(KlvEditTest, BookmarksAndMarks) {
  SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  int Cleared = 0;
  Edit->OnClearBookmark = [&](TObject*, TKlvEditMark*&) { ++Cleared; };
  Edit->SetBookMark(1, 1, 9);
  Edit->SetBookMark(1, 1, 5);
  EXPECT_EQ(Cleared, 1);
  int32_t X = 0, Y = 0;
  ASSERT_TRUE(Edit->GetBookMark(1, X, Y));
  EXPECT_EQ(Y, 5);
  Edit->SetBookMark(2, 1, 0);
  Edit->SetBookMark(2, 1, 10);
  EXPECT_FALSE(Edit->IsBookmarkSet(2));
  // A plain mark and a bookmark on line 7; ClearLine keeps the bookmark.
  Edit->SetBookMark(4, 1, 7);
  auto* M = new TKlvEditMark(Edit);
  M->SetLine(7);
  Edit->GetMarks()->Add(M);
  EXPECT_EQ(M->GetEdit(), Edit);
  Edit->GetMarks()->ClearLine(7);
  EXPECT_TRUE(Edit->IsBookmarkSet(4));
  EXPECT_EQ(Edit->GetMarks()->Count(), 2);
  // A removed mark no longer knows its control.
  auto* N = new TKlvEditMark(Edit);
  Edit->GetMarks()->Add(N);
  Edit->GetMarks()->Remove(N);
  EXPECT_EQ(N->GetEdit(), nullptr);
  delete N;
  for (int I = 0; I < 20; ++I) {
    auto* K = new TKlvEditMark(Edit);
    K->SetLine(8);
    Edit->GetMarks()->Add(K);
  }
  TKlvEditMarks Marks;
  Edit->GetMarks()->GetMarksForLine(8, Marks);
  EXPECT_NE(Marks[15], nullptr);
  // An empty buffer allows line 1.
  Edit->ClearAll();
  Edit->SetBookMark(0, 1, 1);
  EXPECT_TRUE(Edit->IsBookmarkSet(0));
}

TEST_F(KlvEditTest, GutterClickReportsTheMarkUnderThePoint) {
  SetText("a\r\nb");
  Edit->SetBookMark(1, 1, 2);
  Edit->SetBookMark(2, 1, 2);
  TKlvEditMark* Clicked = nullptr;
  int32_t Line = 0;
  Edit->OnGutterClick = [&](TObject*, TMouseButton, int32_t, int32_t, int32_t L, TKlvEditMark* M) {
    Line = L;
    Clicked = M;
  };
  const int32_t Y = Edit->GetLineHeight() + 2;
  Click(Edit, 15, Y);
  Pump();
  EXPECT_EQ(Line, 2);
  ASSERT_NE(Clicked, nullptr);
  EXPECT_EQ(Clicked->GetBookmarkNumber(), 2);
}

// ---- Long documents

TEST_F(KlvEditTest, ScrollBarStaysExactForAMillionLines) {
  std::string T;
  T.reserve(8000000);
  for (int I = 1; I <= 1000000; ++I) T += "line\r\n";
  T += "last";
  Edit->GetLines()->SetText(T);
  ASSERT_EQ(Edit->GetLines()->GetCount(), 1000001);
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Edit->GetHandle(), SB_VERT, &SI));
  EXPECT_EQ(SI.nMax, 32767);
  EXPECT_GT(int(SI.nPage), 0);
  // The thumb dragged to the end of its track shows the last lines.
  SendMessage(Edit->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 32767), 0);
  EXPECT_EQ(Edit->GetTopLine(), 1000001 - Edit->GetLinesInWindow() + 1);
  // Positions in the middle map back and forth without overflow.
  for (int32_t Top : {1, 65536, 500000, 999000}) {
    Edit->SetTopLine(Top);
    const int32_t Pos = Edit->TopLineToScrollPos(Top);
    EXPECT_GE(Pos, 0);
    EXPECT_LE(Pos, 32767);
    EXPECT_NEAR(Edit->ScrollPosToTopLine(Pos), Top, 40) << Top;
  }
  Edit->SetCaretXY(BufferCoord(1, 1000001));
  Cmd(ecChar, 'x');
  EXPECT_EQ(Edit->GetLines()->Get(1000000), "xlast");
}

// A line longer than MaxScrollWidth (a minified script) is reached to its end by every
// way of moving there, and edited there; the horizontal range reaches its end too.
TEST_F(KlvEditTest, LinesLongerThanMaxScrollWidthAreReachableAndEditable) {
  const std::string Long(100000, 'a');
  const std::string Start = "short\r\n" + Long;
  ASSERT_EQ(Edit->GetMaxScrollWidth(), 1024);
  const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
  struct Row {
    const char* Name;
    std::function<void()> MoveToEnd;
  };
  const Row Rows[] = {
      {"End",
       [&] {
         Edit->SetCaretXY(BufferCoord(1, 2));
         Cmd(ecLineEnd);
       }},
      {"Ctrl+End", [&] { Cmd(ecEditorBottom); }},
      {"GotoXY",
       [&] {
         TBufferCoord P = BufferCoord(100001, 2);
         Cmd(ecGotoXY, '\0', &P);
       }},
      {"a click after scrolling to the end",
       [&] {
         SendMessage(Edit->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
         const int32_t Col = 100001 - Edit->GetLeftChar();  // columns from the left edge
         Click(Edit, Edit->GetGutterWidth() + 2 + Col * CW + 1, LH + LH / 2);
         Pump();
       }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetText(Start);
    R.MoveToEnd();
    ASSERT_EQ(Edit->GetCaretXY(), BufferCoord(100001, 2));
    EXPECT_GT(Edit->GetLeftChar() + Edit->GetCharsInWindow(), 100001);  // the caret is in view
    Type("XYZ");
    EXPECT_TRUE(Edit->GetLines()->Get(1) == Long + "XYZ");
    EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(100004, 2));
    for (int I = 0; I < 2; ++I) Cmd(ecSelLeft);
    EXPECT_EQ(Edit->GetSelText(), "YZ");
    Cmd(ecDeleteLastChar);
    EXPECT_TRUE(Edit->GetLines()->Get(1) == Long + "X");
    UndoAll();
    EXPECT_TRUE(Text() == Start);
    Edit->Redo();
    EXPECT_TRUE(Edit->GetLines()->Get(1) == Long + "XYZ");
  }

  // Typed in the middle of the long line, and past the end of a short line as far out
  // as the long line reaches.
  SetText(Start);
  TBufferCoord P = BufferCoord(50000, 2);
  Cmd(ecGotoXY, '\0', &P);
  Type("m");
  EXPECT_TRUE(Edit->GetLines()->Get(1) == std::string(49999, 'a') + "m" + std::string(50001, 'a'));
  P = BufferCoord(70000, 1);
  Cmd(ecGotoXY, '\0', &P);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(70000, 1));
  Type("q");
  EXPECT_TRUE(Edit->GetLines()->Get(0) == "short" + std::string(69994, ' ') + "q");
  // A selection reaches beyond column 1,025 too, in every mode.
  for (TKlvSelectionMode M : {smNormal, smColumn}) {
    Select(BufferCoord(99990, 2), BufferCoord(100001, 2), M);
    EXPECT_EQ(Edit->GetSelText(), std::string(11, 'a')) << M;
  }

  // The horizontal scroll range reaches the end of the long line.
  SetText(Start);
  SendMessage(Edit->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
  EXPECT_GT(Edit->GetLeftChar() + Edit->GetCharsInWindow(), 100001);
  SendMessage(Edit->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
  SendMessage(Edit->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 32767), 0);
  EXPECT_GT(Edit->GetLeftChar() + Edit->GetCharsInWindow(), 100001);
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Edit->GetHandle(), SB_HORZ, &SI));
  EXPECT_EQ(SI.nMax, 32767);                           // a range beyond 32767 columns is scaled
  EXPECT_NEAR(SI.nPos + int(SI.nPage), 32767 + 1, 2);  // the thumb at the end, within the scaling
}

// A big text is shown before all its lines are measured: the horizontal scroll range
// covers the lines in view and the caret's line at once, and the longest line of all
// (lines written meanwhile included) as soon as the application idles.
// In a text too big to measure at once, the end of a long line far from the view is a
// place the caret can be put before the measuring is done (past-end-of-line on).
TEST_F(KlvEditTest, TheEndOfALongLineIsReachableBeforeABigTextIsMeasured) {
  std::string Big;
  for (int I = 0; I < 70000; ++I) Big += "<td>cell</td>\n";
  Big += std::string(100000, 'm') + "\n";
  for (int I = 0; I < 10; ++I) Big += "<td>cell</td>\n";
  SetText(Big);
  ASSERT_TRUE(Edit->GetOptions().Contains(eoScrollPastEol));
  ASSERT_FALSE(Edit->GetLines()->GetLongestLineBoundKnown()) << "still being measured";
  Edit->SetCaretXY(BufferCoord(100001, 70001));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(100001, 70001));
  Cmd(ecChar, 'a');
  Cmd(ecDeleteLastChar, '\0');
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(100001, 70001)) << "a key typed there and taken back";
}

TEST_F(KlvEditTest, BigTextHorizontalRangeBecomesExactWhenIdle) {
  auto HorzMax = [&] {
    SCROLLINFO SI{};
    SI.cbSize = sizeof SI;
    SI.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(Edit->GetHandle(), SB_HORZ, &SI));
    return SI.nMax;
  };
  // Idles until nothing waits; the extra listener keeps the last idle from waiting for a
  // message that never comes.
  auto IdleOut = [&] {
    TOwned<TApplicationEvents> Spin(new TApplicationEvents(nullptr));
    Spin->OnIdle = [](TObject*, bool& Done) { Done = false; };
    for (int I = 0; I < 10000 && !Edit->GetLines()->GetLongestLineBoundKnown(); ++I) Application->HandleMessage();
  };
  const std::string Short = "<td>cell</td>\n";
  std::string Big;
  for (int I = 0; I < 100000; ++I) Big += Short;
  Big += std::string(3000, 'x') + "\t" + std::string(1999, 'y');  // 3000 + tab to 3008 + 1999
  TKlvEditorOptions O = Edit->GetOptions();
  O.Exclude(eoScrollPastEol);  // the range is then the longest line's length itself
  Edit->SetOptions(O);
  SetText(Big);
  EXPECT_EQ(HorzMax(), 13);  // the lines in view
  IdleOut();
  EXPECT_EQ(HorzMax(), 5007);

  SetText(Big);
  TBufferCoord P = BufferCoord(1, 50000);
  Cmd(ecGotoXY, '\0', &P);
  Edit->SetSelText(std::string(6000, 'z'));  // the caret's line counts at once
  EXPECT_EQ(HorzMax(), 6013);
  IdleOut();
  EXPECT_EQ(HorzMax(), 6013);
  SetText(Big);  // a new text is measured again
  IdleOut();
  EXPECT_EQ(HorzMax(), 5007);

  // A line measured already, written while the rest is measured (one idle step in), then
  // lines deleted: the range covers the written line, measured anew with its tabs.
  std::string Bigger;
  for (int I = 0; I < 3; ++I) Bigger += Big + "\n";
  SetText(Bigger);
  {
    TOwned<TApplicationEvents> Spin(new TApplicationEvents(nullptr));
    Spin->OnIdle = [](TObject*, bool& Done) { Done = false; };
    Application->HandleMessage();
  }
  Edit->GetLines()->Put(0, "\t\t" + std::string(7000, 'w'));
  Edit->GetLines()->Delete(5);
  IdleOut();
  EXPECT_EQ(HorzMax(), 7016);
  EXPECT_EQ(Edit->GetLines()->GetLongestLineBound(), 7016);
}

// Without a long line the caret still stops at MaxScrollWidth + 1, and what is typed
// there is inserted, not dropped.
TEST_F(KlvEditTest, TypingAtTheScrollWidthInsertsTheCharacter) {
  SetText("ab");
  TBufferCoord P = BufferCoord(5000, 1);
  Cmd(ecGotoXY, '\0', &P);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(1025, 1));
  Type("xy");
  EXPECT_EQ(Edit->GetLines()->Get(0), "ab" + std::string(1022, ' ') + "xy");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(1027, 1));
  UndoAll();
  EXPECT_EQ(Text(), "ab");
}

// Shift with an arrow right after typing selects from the caret, not from where the
// caret was before the last character.
TEST_F(KlvEditTest, SelectingRightAfterTypingStartsAtTheCaret) {
  SetText("ab\r\ncd");
  Edit->SetCaretXY(BufferCoord(3, 2));
  Type("XYZ");
  Cmd(ecSelLeft);
  Cmd(ecSelLeft);
  EXPECT_EQ(Edit->GetSelText(), "YZ");
  Edit->SetCaretXY(BufferCoord(3, 2));
  Type("Q");
  Cmd(ecSelUp);
  EXPECT_EQ(Edit->GetSelText(), "\r\ncdQ");
}

TEST_F(KlvEditTest, ScrollHintTexts) {
  std::string T;
  for (int I = 0; I < 300; ++I) T += "x\r\n";
  SetText(T);
  Edit->SetTopLine(120);
  EXPECT_EQ(Edit->ScrollHintText(), "Top Line: 120");
  Edit->SetScrollHintFormat(shfTopToBottom);
  EXPECT_EQ(Edit->ScrollHintText(), "120 - " + std::to_string(120 + Edit->GetLinesInWindow()));
}

TEST_F(KlvEditTest, MouseWheelKeepsTheRemainder) {
  std::string T;
  for (int I = 0; I < 300; ++I) T += "x\r\n";
  SetText(T);
  Edit->SetTopLine(50);
  const TPoint P = ScreenPoint(Edit, 50, 50);
  klv::platform::test::MouseWheel(P.x, P.y, -120);
  Pump();
  EXPECT_EQ(Edit->GetTopLine(), 53);
  klv::platform::test::MouseWheel(P.x, P.y, -60);
  Pump();
  EXPECT_EQ(Edit->GetTopLine(), 53);
  klv::platform::test::MouseWheel(P.x, P.y, -60);
  Pump();
  EXPECT_EQ(Edit->GetTopLine(), 56);
}

// ---- Mouse

TEST_F(KlvEditTest, ClickPlacesTheCaretAndShiftClickExtends) {
  SetText("hello world\r\nsecond line");
  const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
  const int32_t X0 = Edit->GetGutterWidth() + 2;
  Click(Edit, X0 + 3 * CW, LH / 2);
  Pump();
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(4, 1));
  const TPoint P = ScreenPoint(Edit, X0 + 6 * CW, LH + LH / 2);
  klv::platform::test::KeyDown(VK_SHIFT);
  klv::platform::test::MouseClick(P.x, P.y);
  klv::platform::test::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(Edit->GetSelText(), "lo world\r\nsecond");
}

TEST_F(KlvEditTest, DragAndDropMovesAndCopiesWithinTheControl) {
  SetText("abc def ghi");
  Select(BufferCoord(1, 1), BufferCoord(4, 1));
  Edit->DragDrop(Edit, Edit->GetGutterWidth() + 2 + 11 * Edit->GetCharWidth(), 2, {});
  EXPECT_EQ(Text(), " def ghiabc");
  Edit->Undo();
  EXPECT_EQ(Text(), "abc def ghi");
  // Dropping onto the selection itself changes nothing; with Ctrl at its end it copies.
  Select(BufferCoord(1, 1), BufferCoord(4, 1));
  Edit->DragDrop(Edit, Edit->GetGutterWidth() + 2 + 1 * Edit->GetCharWidth(), 2, {});
  EXPECT_EQ(Text(), "abc def ghi");
  Select(BufferCoord(1, 1), BufferCoord(4, 1));
  Edit->DragDrop(Edit, Edit->GetGutterWidth() + 2 + 3 * Edit->GetCharWidth(), 2, {ssCtrl});
  EXPECT_EQ(Text(), "abcabc def ghi");
}

}  // namespace
namespace {
TEST_F(KlvEditTest, ShiftHomeAfterAPasteSelectsToTheLineStart) {
  SetText("abc");
  Edit->SetCaretXY(BufferCoord(1, 1));
  Edit->DoCopyToClipboard("xyz");
  Edit->PasteFromClipboard();
  EXPECT_EQ(Text(), "xyzabc");
  void* Data = nullptr;
  const TKlvEditorCommand C = Edit->TranslateKeyCode(VK_HOME, {ssShift}, Data);
  EXPECT_EQ(C, ecSelLineStart);
  Cmd(C);
  EXPECT_EQ(Edit->GetSelText(), "xyz");
  Cmd(ecCut);
  EXPECT_EQ(Text(), "abc");
}
}  // namespace
namespace {
TEST_F(KlvEditTest, TypedKeysUndoAsOneGroup) {
  SetText("xyz");
  Click(Edit, Edit->GetGutterWidth() + 3, 3);
  Pump();
  klv::platform::test::TypeText("abc");
  Pump();
  EXPECT_EQ(Text(), "abcxyz");
  Edit->Undo();
  EXPECT_EQ(Text(), "xyz");
}
}  // namespace
namespace {
TEST_F(KlvEditTest, ReplaceAllBeyondMaxUndoIsOneExactUndoStep) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  std::string T;
  for (int I = 0; I < 1500; ++I) T += "ab cd ab\r\n";
  T += "last ab";
  SetText(T);
  const std::string Before = Text();
  EXPECT_EQ(Edit->SearchReplace("ab", "xyz", {ssoReplaceAll, ssoEntireScope}), 3001);
  EXPECT_EQ(Edit->GetLines()->Get(0), "xyz cd xyz");
  EXPECT_EQ(Edit->GetLines()->Get(1500), "last xyz");
  const std::string After = Text();
  Edit->Undo();
  EXPECT_EQ(Text(), Before);
  EXPECT_FALSE(Edit->CanUndo());
  Edit->Redo();
  EXPECT_EQ(Text(), After);
  // A replacement with line breaks changes the line count; undo still restores exactly.
  SetText("a-b-c\r\nd-e");
  EXPECT_EQ(Edit->SearchReplace("-", "\r\n", {ssoReplaceAll, ssoEntireScope}), 3);
  EXPECT_EQ(Text(), "a\r\nb\r\nc\r\nd\r\ne");
  Edit->Undo();
  EXPECT_EQ(Text(), "a-b-c\r\nd-e");
  Edit->SetSearchEngine(nullptr);
}
}  // namespace
namespace {
// Replace-all: what it gives, and that undo brings back the bytes, caret and selection
// before it and redo the bytes after it, trailing blanks of every line included.
TEST_F(KlvEditTest, ReplaceAllGivesWhatPeersGiveAndUndoesExactly) {
  TKlvEditSearch Plain(nullptr);
  TKlvEditRegexSearch Regex(nullptr);
  struct Row {
    const char* Name;
    bool UseRegex;
    std::string Text, Search, Replace, Result;
  };
  const Row Rows[] = {
      {"empty matches beside a match (sed s/b*/X/g)", true, "abbc", "b*", "X", "XaXcX"},
      {"empty matches on several lines", true, "abbc\r\n\r\nbb", "b*", "X", "XaXcX\r\nX\r\nX"},
      {"groups of each match", true, "a: 12px; b: 3px", "(\\d+)px", "$1em", "a: 12em; b: 3em"},
      {"a match that needs its line around it", true, "xy x", "x\\B", "Z", "Zy x"},
      {"untouched lines keep their trailing blanks", false, "keep  \r\nfoo\r\n\tkeep\t\r\nx foo y\r\n  ", "foo", "bar",
       "keep  \r\nbar\r\n\tkeep\t\r\nx bar y\r\n  "},
      {"a touched line with trailing blanks undoes to them", false, "foo  \r\n \t", "foo", "bar", "bar\r\n \t"},
      {"replacements with line breaks", false, "a-b \r\nc  ", "-", "\r\n", "a\r\nb\r\nc  "},
      {"empty matches replaced by line breaks (sed s/b*/\\n/g)", true, "abbc", "b*", "\r\n", "\r\na\r\nc\r\n"},
      {"an anchor after a replacement with a line break", true, "ab", "a|^b", "\r\n", "\r\nb"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Edit->SetSearchEngine(R.UseRegex ? static_cast<TKlvEditSearchCustom*>(&Regex) : &Plain);
    SetText(R.Text);
    Edit->SetCaretXY(BufferCoord(2, 1));
    Edit->SetSelectionMode(smNormal);
    const TBufferCoord Caret = Edit->GetCaretXY();
    Edit->SearchReplace(R.Search, R.Replace, {ssoReplaceAll, ssoEntireScope});
    EXPECT_EQ(Text(), R.Result);
    const TBufferCoord CaretAfter = Edit->GetCaretXY();
    Edit->Undo();
    EXPECT_EQ(Text(), R.Text);
    EXPECT_EQ(Edit->GetCaretXY(), Caret);
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_FALSE(Edit->CanUndo());
    Edit->Redo();
    EXPECT_EQ(Text(), R.Result);
    EXPECT_EQ(Edit->GetCaretXY(), CaretAfter);
    Edit->Undo();
    EXPECT_EQ(Text(), R.Text);
  }
  Edit->SetSearchEngine(nullptr);
}

// Replace-all without asking writes each line once with all its replacements; it must
// leave the text, the count, the caret and the selection exactly as replacing match by
// match does (the same replace-all answered match by match through the prompt), over
// random texts, patterns, replacements and scopes; and one undo brings the text back.
TEST_F(KlvEditTest, ReplaceAllLineByLineEqualsMatchByMatch) {
  TKlvEditSearch Plain(nullptr);
  TKlvEditRegexSearch Regex(nullptr);
  std::mt19937 Rnd(23);
  auto Pick = [&](std::initializer_list<const char*> L) { return std::string(L.begin()[Rnd() % L.size()]); };
  auto Coord = [&](int32_t Lines) {
    const int32_t Line = 1 + int32_t(Rnd() % unsigned(Lines));
    return BufferCoord(1 + int32_t(Rnd() % unsigned(Edit->GetLines()->GetLineLength(Line - 1) + 1)), Line);
  };
  for (int Case = 0; Case < 400; ++Case) {
    std::string T;
    const int32_t Lines = 1 + int32_t(Rnd() % 5);
    for (int32_t L = 0; L < Lines; ++L) {
      if (L) T += "\r\n";
      for (unsigned N = Rnd() % 12; N > 0; --N) T += "ab \tcd"[Rnd() % 6];
    }
    const bool UseRegex = Rnd() % 2;
    const std::string Search =
        UseRegex ? Pick({"b*", "(a)b*|c", "a|d", "[ \t]+", "(b)(c)?"}) : Pick({"a", "ab", "b ", " ", "\t", "cd"});
    const std::string Replace = UseRegex ? Pick({"", "X", "[$1]", "$1$1$1", "a\r\nb", "\r\n"})
                                         : Pick({"", "X", "xyz", "ab", "a\r\nb", "\r\n", " "});
    TKlvSearchOptions Options{ssoReplaceAll};
    if (Rnd() % 2) Options.Include(ssoMatchCase);
    TKlvEditorOptions EditOptions = Edit->GetOptions();
    if (Rnd() % 2)
      EditOptions.Include(eoTrimTrailingSpaces);
    else
      EditOptions.Exclude(eoTrimTrailingSpaces);
    Edit->SetOptions(EditOptions);
    const unsigned Scope = Rnd() % 5;  // entire, from the caret, a normal, line or column selection
    if (Scope == 0) Options.Include(ssoEntireScope);
    if (Scope >= 2) Options.Include(ssoSelectedOnly);
    SCOPED_TRACE(testing::Message() << "case " << Case << ": " << (UseRegex ? "regex " : "plain ") << Search << " -> "
                                    << Replace << " scope " << Scope << " trim "
                                    << EditOptions.Contains(eoTrimTrailingSpaces) << " in [" << T << "]");
    struct TOutcome {
      std::string Text;
      int32_t Count;
      TBufferCoord Caret, BlockBegin, BlockEnd;
    };
    TBufferCoord From = BufferCoord(1, 1), To = From;
    TKlvSelectionMode Mode = smNormal;
    auto Run = [&](bool ByPrompt) {
      Edit->SetSearchEngine(UseRegex ? static_cast<TKlvEditSearchCustom*>(&Regex) : &Plain);
      SetText(T);
      Edit->SetSelectionMode(smNormal);
      Edit->SetCaretXY(From);
      if (Scope >= 2) Select(From, To, Mode);
      TKlvSearchOptions O = Options;
      if (ByPrompt) {
        O.Include(ssoPrompt);
        Edit->OnReplaceText = [](TObject*, const std::string&, const std::string&, int32_t, int32_t,
                                 TKlvReplaceAction& A) { A = raReplace; };
      }
      const int32_t N = Edit->SearchReplace(Search, Replace, O);
      Edit->OnReplaceText = nullptr;
      return TOutcome{Text(), N, Edit->GetCaretXY(), Edit->GetBlockBegin(), Edit->GetBlockEnd()};
    };
    SetText(T);
    const std::string Original = Text();  // a last line break of T ends the last line
    From = Coord(Lines);
    To = Coord(Lines);
    if (To.Line < From.Line || (To.Line == From.Line && To.Char < From.Char)) std::swap(From, To);
    Mode = Scope == 3 ? smLine : Scope == 4 ? smColumn : smNormal;
    const TOutcome ByMatch = Run(true);
    const TOutcome ByLine = Run(false);
    EXPECT_EQ(ByLine.Text, ByMatch.Text);
    EXPECT_EQ(ByLine.Count, ByMatch.Count);
    EXPECT_EQ(ByLine.Caret, ByMatch.Caret);
    EXPECT_EQ(ByLine.BlockBegin, ByMatch.BlockBegin);
    EXPECT_EQ(ByLine.BlockEnd, ByMatch.BlockEnd);
    if (ByLine.Text != Original) {
      Edit->Undo();
      EXPECT_EQ(Text(), Original);
      EXPECT_FALSE(Edit->CanUndo());
      Edit->Redo();
      EXPECT_EQ(Text(), ByLine.Text);
    } else {
      EXPECT_FALSE(Edit->CanUndo());
    }
    if (HasFailure()) break;
  }
  Edit->SetSearchEngine(nullptr);
}

// A character typed into a very long line, or taken out of it with Backspace, is put in
// place; the line, the caret and undo and redo come out as they do in a short line with
// the same text around the caret, trailing blanks trimmed or not.
TEST_F(KlvEditTest, KeysInAVeryLongLineActAsInAShortOne) {
  struct Row {
    const char* Name;
    std::string Tail;  // the end of the line; the caret stands Back characters before its end
    int32_t Back;
    TKlvEditorCommand Cmd;
    char Ch;
  };
  const Row Rows[] = {
      {"a letter at the end", "ab cd", 0, ecChar, 'q'},
      {"a letter in the middle", "ab cd", 2, ecChar, 'q'},
      {"a blank at the end", "ab cd", 0, ecChar, ' '},
      {"a blank in the middle", "ab cd", 2, ecChar, ' '},
      {"Backspace at the end", "ab cd", 0, ecDeleteLastChar, '\0'},
      {"Backspace leaving a blank at the end", "ab c", 0, ecDeleteLastChar, '\0'},
      {"Backspace in the middle", "ab cd", 1, ecDeleteLastChar, '\0'},
      {"Backspace over a blank", "ab cd", 2, ecDeleteLastChar, '\0'},
  };
  for (const bool Trim : {true, false}) {
    TKlvEditorOptions O = Edit->GetOptions();
    if (Trim)
      O.Include(eoTrimTrailingSpaces);
    else
      O.Exclude(eoTrimTrailingSpaces);
    Edit->SetOptions(O);
    for (const Row& R : Rows) {
      SCOPED_TRACE(testing::Message() << R.Name << (Trim ? ", trimmed" : ""));
      struct TOutcome {
        std::string Line;
        TBufferCoord Caret;
      };
      auto Run = [&](const std::string& Head) {
        SetText("before\r\n" + Head + R.Tail + "\r\nafter");
        const std::string Before = Text();
        Edit->SetCaretXY(BufferCoord(int32_t(Head.size() + R.Tail.size()) + 1 - R.Back, 2));
        Cmd(R.Cmd, R.Ch);
        const TOutcome Out{Edit->GetLines()->Get(1).substr(Head.size()), Edit->GetCaretXY()};
        const std::string After = Text();
        Edit->Undo();
        EXPECT_EQ(Text(), Before);
        Edit->Redo();
        EXPECT_EQ(Text(), After);
        return TOutcome{Out.Line, BufferCoord(Out.Caret.Char - int32_t(Head.size()), Out.Caret.Line)};
      };
      const TOutcome Short = Run("x"), Long = Run(std::string(6000, 'x'));
      EXPECT_EQ(Long.Line, Short.Line);
      EXPECT_EQ(Long.Caret, Short.Caret);
    }
  }
}

// With a selection of whole lines as the scope, search and replace select and replace
// the found text, not the lines.
TEST_F(KlvEditTest, SearchInALineSelectionTakesTheFoundText) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  struct Row {
    const char* Name;
    TKlvSearchOptions Options;
    std::string Result, Selected;
  };
  const Row Rows[] = {
      {"find", {ssoSelectedOnly, ssoEntireScope}, "x a\r\ncd a ef a\r\nx a", "a"},
      {"replace one", {ssoSelectedOnly, ssoEntireScope, ssoReplace}, "x a\r\ncd YY ef a\r\nx a", ""},
      {"replace all", {ssoSelectedOnly, ssoEntireScope, ssoReplaceAll}, "x a\r\ncd YY ef YY\r\nx a", ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    SetText("x a\r\ncd a ef a\r\nx a");
    Select(BufferCoord(2, 2), BufferCoord(3, 2), smLine);
    EXPECT_EQ(Edit->SearchReplace("a", "YY", R.Options), R.Options.Contains(ssoReplaceAll) ? 2 : 1);
    EXPECT_EQ(Text(), R.Result);
    if (!R.Options.Contains(ssoReplace) && !R.Options.Contains(ssoReplaceAll)) {
      EXPECT_EQ(Edit->GetSelText(), R.Selected);
      EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(4, 2));
    }
    UndoAll();
    EXPECT_EQ(Text(), "x a\r\ncd a ef a\r\nx a");
  }
  Edit->SetSearchEngine(nullptr);
}

// A search or replace-all limited to a column selection replaces only inside its columns
// and leaves the control in column mode, as the user had it.
TEST_F(KlvEditTest, SearchInAColumnSelectionKeepsColumnMode) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  struct Row {
    const char* Name;
    TKlvSearchOptions Options;
    std::vector<TKlvReplaceAction> Answers;  // to the question before each replacement
    const char* Search;
    int32_t Count;  // occurrences met, replaced or not
    std::string Result;
  };
  const TKlvSearchOptions Scope{ssoSelectedOnly, ssoEntireScope};
  const Row Rows[] = {
      {"find", Scope, {}, "a", 1, "abab\r\nabab\r\nabab"},
      {"replace all", Scope + ssoReplaceAll, {}, "a", 3, "abXb\r\nabXb\r\nabXb"},
      {"replace all, nothing found", Scope + ssoReplaceAll, {}, "q", 0, "abab\r\nabab\r\nabab"},
      {"replace all asked, all answered",
       Scope + ssoReplaceAll + ssoPrompt,
       {raReplaceAll},
       "a",
       3,
       "abXb\r\nabXb\r\nabXb"},
      {"replace all asked, one then cancelled",
       Scope + ssoReplaceAll + ssoPrompt,
       {raReplace, raCancel},
       "a",
       2,
       "abXb\r\nabab\r\nabab"},
      {"replace asked, skipped then replaced",
       Scope + ssoReplace + ssoReplaceAll + ssoPrompt,
       {raSkip, raReplace, raSkip},
       "a",
       3,
       "abab\r\nabXb\r\nabab"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    size_t Asked = 0;
    Edit->OnReplaceText = [&](TObject*, const std::string&, const std::string&, int32_t, int32_t,
                              TKlvReplaceAction& A) { A = Asked < R.Answers.size() ? R.Answers[Asked++] : raCancel; };
    SetText("abab\r\nabab\r\nabab");
    Select(BufferCoord(2, 1), BufferCoord(5, 3), smColumn);
    EXPECT_EQ(Edit->SearchReplace(R.Search, "X", R.Options), R.Count);
    EXPECT_EQ(Text(), R.Result);
    EXPECT_EQ(Edit->GetSelectionMode(), smColumn);
    UndoAll();
    EXPECT_EQ(Text(), "abab\r\nabab\r\nabab");
    EXPECT_EQ(Edit->GetSelectionMode(), smColumn);
  }
  Edit->OnReplaceText = nullptr;
  Edit->SetSearchEngine(nullptr);
}
}  // namespace
namespace {
TEST_F(KlvEditTest, ColumnAndLineModeEditing) {
  // Typing over a column selection replaces the block on every line.
  SetText("abcd\r\nefgh\r\nijkl");
  Select(BufferCoord(2, 1), BufferCoord(3, 3), smColumn);
  Cmd(ecDeleteChar);
  EXPECT_EQ(Text(), "acd\r\negh\r\nikl");
  Edit->Undo();
  EXPECT_EQ(Text(), "abcd\r\nefgh\r\nijkl");
  // Cutting a line selection takes whole lines; undo puts them back.
  Select(BufferCoord(2, 1), BufferCoord(2, 2), smLine);
  Cmd(ecCut);
  EXPECT_EQ(Text(), "ijkl");
  Edit->Undo();
  EXPECT_EQ(Text(), "abcd\r\nefgh\r\nijkl");
  // Block indent of a column selection indents at its left column.
  Select(BufferCoord(3, 1), BufferCoord(4, 2), smColumn);
  Cmd(ecBlockIndent);
  EXPECT_EQ(Text(), "ab        cd\r\nef        gh\r\nijkl");
  Edit->Undo();
  EXPECT_EQ(Text(), "abcd\r\nefgh\r\nijkl");
}

TEST_F(KlvEditTest, GotoLineAndCenterCentresALineOutOfView) {
  std::string T;
  for (int I = 0; I < 500; ++I) T += "x\r\n";
  SetText(T);
  Edit->GotoLineAndCenter(300);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(1, 300));
  EXPECT_EQ(Edit->GetTopLine(), 300 - Edit->GetLinesInWindow() + 1 + Edit->GetLinesInWindow() / 2);
}
}  // namespace
namespace {
TEST_F(KlvEditTest, DeleteBeyondTheLineEndJoinsAndRedoesTheSame) {
  // The join is padded with blanks up to the caret, also while trailing blanks are
  // trimmed: the blanks are not trailing once the next line follows them.
  struct Case {
    const char* Name;
    bool Trim;
    const char* Joined;
  } Cases[] = {{"trimming", true, "ab\r\n   last"}, {"keeping blanks", false, "ab\r\n   last"}};
  for (const Case& C : Cases) {
    SetText("ab\r\n\r\nlast");
    TKlvEditorOptions O = KlvDefaultOptions();
    if (!C.Trim) O.Exclude(eoTrimTrailingSpaces);
    Edit->SetOptions(O);
    Edit->SetCaretXY(BufferCoord(4, 2));
    Cmd(ecDeleteChar);
    EXPECT_EQ(Text(), C.Joined) << C.Name;
    Edit->Undo();
    EXPECT_EQ(Text(), "ab\r\n\r\nlast") << C.Name;
    Edit->Redo();
    EXPECT_EQ(Text(), C.Joined) << C.Name;
  }
}
}  // namespace
namespace {
TEST_F(KlvEditTest, FocusGoesToTheNewestControlOfTheFocusList) {
  auto* Popup = new TEdit(Form.get());
  Popup->SetParent(Form.get());
  Popup->SetBounds(0, 310, 100, 20);
  Edit->AddFocusControl(Popup);
  Edit->SetFocus();
  Pump();
  EXPECT_TRUE(Popup->Focused());
  Edit->RemoveFocusControl(Popup);
  Edit->SetFocus();
  Pump();
  EXPECT_TRUE(Edit->Focused());
  TKlvEdit Orphan(nullptr);
  EXPECT_FALSE(Orphan.CanFocus());
}
}  // namespace
namespace {
TEST_F(KlvEditTest, PressOnTheSelectionWithoutMovingCollapsesIt) {
  SetText("hello world");
  Select(BufferCoord(1, 1), BufferCoord(6, 1));
  const int32_t X0 = Edit->GetGutterWidth() + 2, CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
  Click(Edit, X0 + 2 * CW, LH / 2);
  Pump();
  EXPECT_FALSE(Edit->SelAvail());
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(3, 1));
  // A right click inside the selection keeps it, even when right clicks move the caret.
  Select(BufferCoord(1, 1), BufferCoord(6, 1));
  TKlvEditorOptions O = Edit->GetOptions();
  O.Include(eoRightMouseMovesCursor);
  Edit->SetOptions(O);
  const TPoint P = ScreenPoint(Edit, X0 + 2 * CW, LH / 2);
  klv::platform::test::MouseClick(P.x, P.y, 3);
  Pump();
  EXPECT_EQ(Edit->GetSelText(), "hello");
  // Outside it the right click moves the caret.
  const TPoint Q = ScreenPoint(Edit, X0 + 8 * CW, LH / 2);
  klv::platform::test::MouseClick(Q.x, Q.y, 3);
  Pump();
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(9, 1));
}
}  // namespace
namespace {
TEST_F(KlvEditTest, ThumbDragShowsTheScrollHintAndEndHidesIt) {
  std::string T;
  for (int I = 0; I < 300; ++I) T += "x\r\n";
  SetText(T);
  SendMessage(Edit->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
  EXPECT_EQ(Edit->GetTopLine(), 120);
  SendMessage(Edit->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 120), 0);
  HWND Hint = nullptr;
  for (HWND W = GetTopWindow(nullptr); W; W = GetWindow(W, GW_HWNDNEXT)) {
    char Text[64] = {};
    GetWindowText(W, Text, sizeof Text);
    if (IsWindowVisible(W) && std::string(Text) == "Top Line: 120") Hint = W;
  }
  EXPECT_NE(Hint, nullptr);
  SendMessage(Edit->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  if (Hint) {
    EXPECT_FALSE(IsWindowVisible(Hint));
  }
}

TEST_F(KlvEditTest, DoubleClickSelectsTheWord) {
  SetText(Cp1251("one Привет_2 three"));
  const int32_t X0 = Edit->GetGutterWidth() + 2, CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
  const TPoint P = ScreenPoint(Edit, X0 + 6 * CW + 2, LH / 2);
  klv::platform::test::MouseClick(P.x, P.y);
  klv::platform::test::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Edit->GetSelText(), Cp1251("Привет_2"));
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(13, 1));
}
}  // namespace
namespace {
// A selection dragged with the real mouse: within the control it moves as ever; out of it
// it reaches the control under the pointer, which takes it when it accepts; the document
// stays as it was after a drop there, a refusal or a release over nothing of ours.
TEST_F(KlvEditTest, AMouseDragMovesWithinTheControlAndReachesOtherControlsOutsideIt) {
  namespace pt = klv::platform::test;
  auto* Panel = new TPanel(Form.get());
  Panel->SetParent(Form.get());
  Panel->SetBounds(510, 10, 80, 100);
  std::vector<TDragState> States;
  bool Accept = true;
  std::string Dropped;
  TPoint DropAt{-1, -1};
  Panel->OnDragOver = [&](TObject*, TObject* Source, int32_t, int32_t, TDragState State, bool& A) {
    States.push_back(State);
    A = Accept && dynamic_cast<TKlvEdit*>(Source) == Edit;
  };
  Panel->OnDragDrop = [&](TObject*, TObject* Source, int32_t X, int32_t Y) {
    Dropped = static_cast<TKlvEdit*>(Source)->GetSelText();
    DropAt = TPoint{X, Y};
  };
  Pump();
  const int32_t CW = Edit->GetCharWidth(), X0 = Edit->GetGutterWidth() + 2, Y = Edit->GetLineHeight() / 2;
  int32_t Presses = 0;
  auto Drag = [&](TPoint To) {
    // On the selected "abc", on "a" and "c" by turns: two presses in one place would be
    // a double click.
    const TPoint From = ScreenPoint(Edit, X0 + (Presses++ % 2) * 2 * CW + CW / 2, Y);
    pt::MouseDown(From.x, From.y);
    Pump();
    pt::MouseMove(From.x + 10, From.y + 2);
    Pump();
    EXPECT_TRUE(Edit->IsDragging());
    pt::MouseMove(To.x, To.y);
    Pump();
    pt::MouseUp(To.x, To.y);
    Pump();
    EXPECT_FALSE(Edit->IsDragging());
    EXPECT_EQ(Edit->GetDragTarget(), nullptr);
  };
  auto SelectAbc = [&] {
    SetText("abc def ghi");
    Select(BufferCoord(1, 1), BufferCoord(4, 1));
  };

  // Onto the panel that accepts: it gets the selection; the document keeps it.
  SelectAbc();
  Drag(ScreenPoint(Panel, 40, 50));
  EXPECT_EQ(Dropped, "abc");
  EXPECT_EQ(DropAt.x, 40);
  EXPECT_EQ(DropAt.y, 50);
  ASSERT_FALSE(States.empty());
  EXPECT_EQ(States.front(), dsDragEnter);
  EXPECT_EQ(Text(), "abc def ghi");
  EXPECT_EQ(Edit->GetSelText(), "abc");
  EXPECT_FALSE(Edit->CanUndo());

  // Onto the panel that refuses: it hears the drag leave, nothing is dropped anywhere.
  Dropped.clear();
  States.clear();
  Accept = false;
  SelectAbc();
  Drag(ScreenPoint(Panel, 40, 50));
  EXPECT_EQ(Dropped, "");
  ASSERT_FALSE(States.empty());
  EXPECT_EQ(States.back(), dsDragLeave);
  EXPECT_EQ(Text(), "abc def ghi");
  EXPECT_EQ(Edit->GetSelText(), "abc");

  // Released over nothing of the program's: nothing happens.
  SelectAbc();
  Drag(ScreenPoint(Form.get(), 700, 500));
  EXPECT_EQ(Dropped, "");
  EXPECT_EQ(Text(), "abc def ghi");
  EXPECT_EQ(Edit->GetSelText(), "abc");

  // Within the control: moved to the end, one undo step, as a drop there always did.
  SelectAbc();
  Drag(ScreenPoint(Edit, X0 + 11 * CW, Y));
  EXPECT_EQ(Text(), " def ghiabc");
  EXPECT_EQ(Edit->GetSelText(), "abc");
  Edit->Undo();
  EXPECT_EQ(Text(), "abc def ghi");
}
}  // namespace
