// Search and replace on a headless edit control with both engines, the histories, the
// confirmation's answers and placement, and going to a line or an offset.
#include "aids/DocumentSearch.h"

#include <gtest/gtest.h>

#include "classlib/Controls.h"
#include "editor/KlvCompanionTestUtil.h"
#include "editor/KlvRegExpr.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

using namespace klv::aids;

namespace {

// Answers the questions from a script and records where it was asked to stand.
struct TScriptedConfirmation : TReplaceConfirmation {
  // What one PrepareShow was given. The calls are recorded in the order of the questions, so a
  // test can match the first entry with the first occurrence.
  struct TCall {
    TRect Frame;
    int32_t X, Y1, Y2;
    std::string ReplaceText;
  };
  // These point into the fixture because the search frees the window when it ends, and the tests
  // look at the records after that.
  std::vector<int32_t>* Answers;
  std::vector<TCall>* Calls;
  int32_t* Alive;
  // Counts the windows that exist now; with the destructor's decrement a test sees 0 once the
  // search has let go of its window.
  TScriptedConfirmation(std::vector<int32_t>* A, std::vector<TCall>* C, int32_t* L) : Answers(A), Calls(C), Alive(L) {
    ++*Alive;
  }
  ~TScriptedConfirmation() override { --*Alive; }
  void PrepareShow(const TRect& Frame, int32_t X, int32_t Y1, int32_t Y2, const std::string& R) override {
    Calls->push_back({Frame, X, Y1, Y2, R});
  }
  // Takes the answers from the front, one a question. A script that runs out cancels, so a search
  // asking more often than expected ends there, and the surplus question still shows in Calls.
  int32_t ShowModal() override {
    if (Answers->empty()) return mrCancel;
    const int32_t A = Answers->front();
    Answers->erase(Answers->begin());
    return A;
  }
};

// Wires a TDocumentSearch to recorders in place of real windows: Informed takes the messages,
// Calls the questions, Made the number of windows created. The base class supplies the edit
// control and the text helpers.
class DocumentSearchTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    KlvCompanionTest::SetUp();
    Search.Inform = [this](const std::string& S) { Informed.push_back(S); };
    // A fixed frame of 800 x 600 whose edges all differ, so a test can tell that it was passed
    // through unchanged.
    Search.Frame = [] { return TRect{100, 50, 900, 650}; };
    // Called by the search only at a question that needs a window. Made staying 0 therefore proves
    // that nothing was asked.
    Search.MakeConfirmation = [this] {
      ++Made;
      return std::make_unique<TScriptedConfirmation>(&Answers, &Calls, &Alive);
    };
  }
  std::string Selected() const { return Edit->GetSelText(); }

  TDocumentSearch Search;
  std::vector<std::string> Informed;
  std::vector<int32_t> Answers;
  std::vector<TScriptedConfirmation::TCall> Calls;
  int32_t Alive = 0, Made = 0;
};

// Lets a table row spell out the whole option set, to be compared for equality.
TKlvSearchOptions Opts(std::initializer_list<TKlvSearchOption> L) {
  TKlvSearchOptions O;
  for (auto X : L) O.Include(X);
  return O;
}

}  // namespace

// The sets are compared whole, so an option too many fails as well as one missing. Backwards comes
// in as the argument while the state's own Backwards stays false, which shows that the argument
// decides.
TEST(SearchOptions, TheStateMapsOntoTheEditControlsOptions) {
  struct Case {
    const char* Name;
    bool Replace, Backwards, Case_, FromCaret, SelOnly, Whole;
    TKlvSearchOptions Want;
  };
  const Case Cases[] = {
      {"a first search covers the whole scope", false, false, false, false, false, false, Opts({ssoEntireScope})},
      {"after a dialog's search it starts at the caret", false, false, false, true, false, false, Opts({})},
      {"replacing asks about every match", true, false, false, true, false, false,
       Opts({ssoReplace, ssoReplaceAll, ssoPrompt})},
      {"backwards, case and whole words", false, true, true, true, false, true,
       Opts({ssoBackwards, ssoMatchCase, ssoWholeWord})},
      {"selection only", false, false, false, false, true, false, Opts({ssoEntireScope, ssoSelectedOnly})},
  };
  for (const Case& C : Cases) {
    TSearchState S;
    S.CaseSensitive = C.Case_;
    S.SearchFromCaret = C.FromCaret;
    S.SelectedOnly = C.SelOnly;
    S.WholeWords = C.Whole;
    EXPECT_EQ(SearchOptionsFor(S, C.Replace, C.Backwards), C.Want) << C.Name;
  }
}

TEST_F(DocumentSearchTest, EachEngineFindsTheMatchTheOptionsAskFor) {
  struct Case {
    const char* Name;
    const char* Pattern;
    bool Regex, MatchCase, Whole, FromCaret, Backwards;
    TBufferCoord Caret, WantBegin, WantEnd;
  };
  // Line 1 "foo Foobar FOO", line 2 "xfoo foo".
  const Case Cases[] = {
      {"plain, whole scope: the first match", "foo", false, false, false, false, false, {8, 2}, {1, 1}, {4, 1}},
      {"plain from the caret", "foo", false, false, false, true, false, {2, 1}, {5, 1}, {8, 1}},
      {"plain with case", "FOO", false, true, false, true, false, {2, 1}, {12, 1}, {15, 1}},
      {"plain, whole words only", "foo", false, false, true, true, false, {2, 1}, {12, 1}, {15, 1}},
      {"plain backwards from the caret", "foo", false, false, false, true, true, {1, 2}, {12, 1}, {15, 1}},
      {"plain backwards over the whole scope", "foo", false, false, false, false, true, {1, 1}, {6, 2}, {9, 2}},
      {"regular expression without case", "f[a-z]+r", true, false, false, false, false, {1, 1}, {5, 1}, {11, 1}},
      {"regular expression with case", "[A-Z]{3}", true, true, false, true, false, {1, 1}, {12, 1}, {15, 1}},
  };
  for (const Case& C : Cases) {
    // Text and caret are set again for each row, since the previous search left its match
    // selected.
    SetText("foo Foobar FOO\r\nxfoo foo");
    Edit->SetCaretXY(C.Caret);
    TSearchState& S = Search.State();
    S.SearchText = C.Pattern;
    S.RegularExpression = C.Regex;
    S.CaseSensitive = C.MatchCase;
    S.WholeWords = C.Whole;
    S.SearchFromCaret = C.FromCaret;
    // The result is 1 although several matches exist: a search without replacing stops at the
    // first.
    EXPECT_EQ(Search.SearchInEditor(false, C.Backwards, Edit, false), 1) << C.Name;
    EXPECT_EQ(Edit->GetBlockBegin(), C.WantBegin) << C.Name;
    EXPECT_EQ(Edit->GetBlockEnd(), C.WantEnd) << C.Name;
    // The control still has the engine after the search, so the choice made from the state can be
    // checked afterwards.
    EXPECT_EQ(Edit->GetSearchEngine(), C.Regex ? static_cast<TKlvEditSearchCustom*>(Search.RegexEngine())
                                               : static_cast<TKlvEditSearchCustom*>(Search.PlainEngine()))
        << C.Name;
  }
  EXPECT_TRUE(Informed.empty());
}

TEST_F(DocumentSearchTest, NoMatchInformsAndCollapsesTheSelectionInTheSearchDirection) {
  for (bool Backwards : {false, true}) {
    SetText("alpha beta\r\ngamma");
    Edit->SetBlockBegin(BufferCoord(2, 1));
    Edit->SetBlockEnd(BufferCoord(4, 2));
    // The recorder outlives a pass of the loop; without this the second pass would count two
    // messages.
    Informed.clear();
    Search.State().SearchText = "zeta";
    Search.State().SearchFromCaret = true;
    EXPECT_EQ(Search.SearchInEditor(false, Backwards, Edit, false), 0);
    ASSERT_EQ(Informed.size(), 1u);
    EXPECT_EQ(Informed[0], Cp1251("Текст \"zeta\" не найден!"));
    const TBufferCoord Want = Backwards ? BufferCoord(2, 1) : BufferCoord(4, 2);
    EXPECT_FALSE(Edit->SelAvail()) << Backwards;
    EXPECT_EQ(Edit->GetCaretXY(), Want) << Backwards;
  }
}

// SearchInEditor does not filter an empty text; it reports it as not found, with nothing between
// the quotes. SearchAfterDialog is the one that stops before the search.
TEST_F(DocumentSearchTest, FindNextBeforeAnySearchFindsNothingForTheEmptyText) {
  SetText("text");
  EXPECT_EQ(Search.SearchInEditor(false, false, Edit, false), 0);
  ASSERT_EQ(Informed.size(), 1u);
  EXPECT_EQ(Informed[0], Cp1251("Текст \"\" не найден!"));
}

// Each row starts again from four matches. With no, then yes to all, the first a stays, the second
// is replaced by the answer and the last two without a question: a b b b after 2 questions.
// Cancelling does not undo a replacement already made, so yes, then cancel gives b a a a.
TEST_F(DocumentSearchTest, ReplacingAsksBeforeEachMatchAndFollowsTheAnswers) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Answers;
    const char* Want;
    size_t Questions;
  };
  const Case Cases[] = {
      {"yes, no, yes, no", {mrYes, mrNo, mrYes, mrNo}, "b a b a", 4},
      {"yes to all replaces the rest without asking", {mrNo, mrYesToAll}, "a b b b", 2},
      {"cancel keeps what was replaced so far", {mrYes, mrCancel}, "b a a a", 2},
      {"any other answer cancels", {mrAbort}, "a a a a", 1},
  };
  for (const Case& C : Cases) {
    SetText("a a a a");
    Answers = C.Answers;
    Calls.clear();
    Made = 0;
    Search.State().SearchText = "a";
    Search.State().ReplaceText = "b";
    // Starts over the whole scope, so the caret left by the previous row does not matter.
    Search.State().SearchFromCaret = false;
    Search.SearchInEditor(true, false, Edit, false);
    EXPECT_EQ(Text(), C.Want) << C.Name;
    EXPECT_EQ(Calls.size(), C.Questions) << C.Name;
    // Four questions still use one window: it is made at the first and reused until the search
    // ends.
    EXPECT_EQ(Made, 1) << C.Name << ": one window per search";
    EXPECT_EQ(Alive, 0) << C.Name << ": freed when the search ends";
    EXPECT_FALSE(Search.ConfirmationShown()) << C.Name;
  }
}

TEST_F(DocumentSearchTest, TheConfirmationStandsAtTheOccurrenceWithinTheMainWindowsFrame) {
  SetText("one\r\ntwo two");
  Answers = {mrNo, mrNo};
  Search.State().SearchText = "two";
  Search.State().ReplaceText = "2";
  Search.SearchInEditor(true, false, Edit, false);
  ASSERT_EQ(Calls.size(), 2u);
  for (size_t I = 0; I < 2; ++I) {
    const TPoint P = OccurrenceOnScreen(Edit, 2, I == 0 ? 1 : 5);
    EXPECT_EQ(Calls[I].X, P.x);
    EXPECT_EQ(Calls[I].Y1, P.y);
    EXPECT_EQ(Calls[I].Y2, P.y + Edit->GetLineHeight());
    EXPECT_EQ(Calls[I].Frame.left, 100);
    EXPECT_EQ(Calls[I].Frame.bottom, 650);
    EXPECT_EQ(Calls[I].ReplaceText, "2");
  }
  // Without this the comparisons above would also pass if both occurrences were given one and the
  // same place.
  EXPECT_GT(Calls[1].X, Calls[0].X);
  EXPECT_EQ(Text(), "one\r\ntwo two");
}

// HandleReplaceText answers skip for equal texts before it reaches the window's maker, so not even
// a window is created.
TEST_F(DocumentSearchTest, AReplacementEqualToTheSearchTextNeverAsks) {
  SetText("same same");
  Search.State().SearchText = "same";
  Search.State().ReplaceText = "same";
  Search.SearchInEditor(true, false, Edit, false);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Made, 0);
  EXPECT_EQ(Text(), "same same");
}

// Collecting adds the replace options by itself, although Replace is false here. The replacement
// zz must not appear: the search text is passed in its place, and equal texts are skipped.
TEST_F(DocumentSearchTest, CollectingHandsEveryMatchOverAndChangesNothing) {
  SetText("ab\r\nxab ab\r\n");
  std::vector<TBufferCoord> Seen;
  Search.Collect = [&](TCustomKlvEdit* E, const std::string& S, int32_t Line, int32_t Column) {
    EXPECT_EQ(E, Edit);
    EXPECT_EQ(S, "ab");
    Seen.push_back(BufferCoord(Column, Line));
  };
  Search.State().SearchText = "ab";
  Search.State().ReplaceText = "zz";
  Search.SearchInEditor(false, false, Edit, true);
  EXPECT_EQ(Seen, (std::vector<TBufferCoord>{{1, 1}, {2, 2}, {5, 2}}));
  // The flag stays on after the search; the next call of SearchInEditor sets it anew.
  EXPECT_TRUE(Search.State().Collecting);
  EXPECT_TRUE(Calls.empty());
  // Text() gives the lines without a closing break, so the one set above is not expected here.
  EXPECT_EQ(Text(), "ab\r\nxab ab");
}

// The exception leaves SearchInEditor past its normal end. The control had no handler before, so
// an empty OnReplaceText proves that the scope exit ran on this path too.
TEST_F(DocumentSearchTest, ARefusedExpressionRaisesAndTheStateKeepsIt) {
  SetText("text");
  Search.State().SearchText = "(unclosed";
  Search.State().RegularExpression = true;
  EXPECT_THROW(Search.SearchInEditor(false, false, Edit, false), ERegExpr);
  EXPECT_EQ(Search.State().SearchText, "(unclosed");
  EXPECT_FALSE(Edit->OnReplaceText) << "the control's own handler is back";
}

// Shown is the return value, After the list. A ninth text makes nine entries and the last one, 8,
// is cut off. In the list of ten the known 10 only moves from the end to the top, so all ten
// remain.
TEST(SearchHistory, NewTextsGoOnTopUpToEightAndKnownOnesMoveUp) {
  struct Case {
    const char* Name;
    std::vector<std::string> Before;
    const char* Text;
    std::vector<std::string> After;
    const char* Shown;
  };
  const std::vector<std::string> Eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
  const std::vector<std::string> Ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  const Case Cases[] = {
      {"a new text goes on top", {"b", "c"}, "a", {"a", "b", "c"}, "a"},
      {"an empty text changes nothing", {"b"}, "", {"b"}, ""},
      {"the ninth text pushes the oldest out", Eight, "new", {"new", "1", "2", "3", "4", "5", "6", "7"}, "new"},
      {"a known text typed in another case moves up as typed", {"a", "Bee", "c"}, "BEE", {"BEE", "a", "c"}, "BEE"},
      {"a stored history of ten is not cut by a known text",
       Ten,
       "10",
       {"10", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
       "10"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Items = C.Before;
    EXPECT_EQ(RememberSearchText(Items, C.Text), C.Shown) << C.Name;
    EXPECT_EQ(Items, C.After) << C.Name;
  }
}

// CR LF, a lone LF and a lone CR each end a line. Of twelve items the first ten are stored,
// without a break after the last.
TEST(SearchHistory, AtMostTenLinesAreStoredBackAndAnyLineBreakSplits) {
  EXPECT_EQ(HistoryItems("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(HistoryItems("").empty());
  std::vector<std::string> Twelve;
  for (int I = 1; I <= 12; ++I) Twelve.push_back(std::to_string(I));
  EXPECT_EQ(HistoryText(Twelve), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  EXPECT_EQ(HistoryItems(HistoryText({"x", "y"})), (std::vector<std::string>{"x", "y"}));
}

// The window's height and the gap of 4 explain the wanted values: a line from 385 to 401 ends past
// 400, so y = 385 - 120 - 4 = 261, while one ending at 400 gives 404. At x = 700 the right edge
// limits the place to 800 - 300 = 500. A frame 201 wide lacks 99, whose half is cut to 49, so x =
// 50 - 49 = 1.
TEST(ConfirmationPlacement, BesideTheMatchAboveInTheLowerThirdAndInsideTheFrame) {
  struct Case {
    const char* Name;
    TRect Frame;
    int32_t X, Y1, Y2;
    TPoint Want;
  };
  // The window is 300 x 120; the frame 0..800 x 0..600, two thirds at 400.
  const Case Cases[] = {
      {"upper part: below the line", {0, 0, 800, 600}, 100, 200, 216, {100, 220}},
      {"exactly at two thirds: still below", {0, 0, 800, 600}, 100, 384, 400, {100, 404}},
      {"lower third: above the line", {0, 0, 800, 600}, 100, 385, 401, {100, 261}},
      {"kept inside the right edge", {0, 0, 800, 600}, 700, 10, 26, {500, 30}},
      {"a frame narrower than the window: centred", {50, 0, 250, 600}, 70, 10, 26, {0, 30}},
      {"an odd excess is halved towards zero", {50, 0, 251, 600}, 70, 10, 26, {1, 30}},
      {"two thirds rounded: 100 high gives 67", {0, 10, 800, 110}, 0, 60, 77, {0, 81}},
      {"two thirds rounded: just below", {0, 10, 800, 110}, 0, 61, 78, {0, -63}},
  };
  for (const Case& C : Cases) {
    const TPoint P = ConfirmationPosition(C.Frame, 300, 120, C.X, C.Y1, C.Y2);
    EXPECT_EQ(P.x, C.Want.x) << C.Name;
    EXPECT_EQ(P.y, C.Want.y) << C.Name;
  }
  EXPECT_EQ(ConfirmReplaceText("x"), Cp1251("Заменить этот текст на \"x\"?"));
}

TEST_F(DocumentSearchTest, GoToPositionPutsTheCaretAtALineAndColumnOrAnOffset) {
  struct Case {
    const char* Name;
    int32_t Line, Column, Absolute;
    TBufferCoord Want;
  };
  const Case Cases[] = {
      {"line and column", 3, 2, 0, {2, 3}},
      {"an offset counts each line break as two", 1, 1, 6, {1, 2}},
      {"an offset wins over line and column", 3, 4, 13, {2, 3}},
      {"line 0 goes nowhere", 0, 3, 6, {5, 1}},
      {"a negative line goes nowhere", -1, 1, 0, {5, 1}},
  };
  for (const Case& C : Cases) {
    SetText("abcd\r\nefgh\r\nijkl");
    // The start at {5, 1} differs from the target of each row that moves, so a jump that did
    // nothing would be noticed.
    Edit->SetCaretXY(BufferCoord(5, 1));
    GoToPositionInEditor(Edit, C.Line, C.Column, C.Absolute);
    EXPECT_EQ(Edit->GetCaretXY(), C.Want) << C.Name;
    EXPECT_FALSE(Edit->SelAvail()) << C.Name;
  }
}

TEST_F(DocumentSearchTest, GoToALineFarBelowScrollsItIntoView) {
  std::string T;
  for (int I = 1; I <= 500; ++I) T += "line " + std::to_string(I) + "\r\n";
  SetText(T);
  GoToPositionInEditor(Edit, 400, 3, 0);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(3, 400));
  EXPECT_LE(Edit->GetTopLine(), 400);
  EXPECT_GT(Edit->GetTopLine() + Edit->GetLinesInWindow(), 400);
}

// The second 12 and aBC are dropped as already listed. Abc has no closing break at first, so one
// is put before d; otherwise the two would run together into one line.
TEST(GoToHistory, TextsAreAddedOnceInAnyCaseWithoutLimit) {
  std::string H;
  AddToHistory("12", H);
  AddToHistory("", H);
  AddToHistory("7", H);
  AddToHistory("12", H);
  EXPECT_EQ(H, "12\r\n7\r\n");
  std::string Words = "Abc";
  AddToHistory("aBC", Words);
  AddToHistory("d", Words);
  EXPECT_EQ(Words, "Abc\r\nd\r\n");
  // 7 and 12 are listed already, so the hundred numbers add 98 lines to the 2 there.
  for (int I = 0; I < 100; ++I) AddToHistory(std::to_string(I), H);
  EXPECT_EQ(HistoryItems(H).size(), 100u);
}

// An offset of 40 reaches the target only with the absolute choice; otherwise the target gets 0,
// which GoToPositionInEditor takes as no offset.
TEST(GoToDialog, OnlyWholeNumbersGoAndJoinTheHistories) {
  struct Case {
    const char* Name;
    const char* Line;
    const char* Column;
    int32_t Abs;
    bool Absolute, Goes;
    TGoToTarget Want;
  };
  const Case Cases[] = {
      {"line and column", "5", "3", 40, false, true, {5, 3, 0}},
      {"the absolute choice takes the offset", "5", "3", 40, true, true, {5, 3, 40}},
      {"a line that is no number", "five", "3", 0, false, false, {}},
      {"a column of -1 counts as none", "5", "-1", 0, false, false, {}},
      {"line 0 is a number (the go-to then does nothing)", "0", "1", 0, false, true, {0, 1, 0}},
  };
  for (const Case& C : Cases) {
    TGoToState S;
    TGoToTarget T;
    EXPECT_EQ(AcceptGoTo(S, C.Line, C.Column, C.Abs, C.Absolute, T), C.Goes) << C.Name;
    EXPECT_EQ(S.LineText, C.Line) << C.Name << ": the texts are kept either way";
    EXPECT_EQ(S.ColumnText, C.Column) << C.Name;
    EXPECT_EQ(S.AbsolutePosition, C.Abs) << C.Name;
    EXPECT_EQ(S.LineHistory.empty(), !C.Goes) << C.Name;
    // AcceptGoTo leaves the target alone when it refuses, so there is nothing to compare.
    if (!C.Goes) continue;
    EXPECT_EQ(T.Line, C.Want.Line) << C.Name;
    EXPECT_EQ(T.Column, C.Want.Column) << C.Name;
    EXPECT_EQ(T.AbsolutePosition, C.Want.AbsolutePosition) << C.Name;
  }
}

// Columns 3 to 6 of alpha beta, the end not included, are pha. On the files page that selection
// still gives the search text but does not check the cursor box. The last row passes the files
// page with Replace on, to show that the replace dialog ignores the page.
TEST_F(DocumentSearchTest, TheDialogOpensWithTheStateAndAOneLineSelection) {
  struct Case {
    const char* Name;
    bool Replace;
    int32_t Page;
    bool StateFromCursor;
    TBufferCoord SelB, SelE;
    const char* WantText;
    bool WantFromCursor;
  };
  const Case Cases[] = {
      {"text page: the state's choice", false, SearchTextPage, false, {1, 1}, {1, 1}, "stored", false},
      {"text page, a one-line selection", false, SearchTextPage, false, {3, 1}, {6, 1}, "pha", true},
      {"a selection over two lines keeps the stored text",
       false,
       SearchTextPage,
       false,
       {3, 1},
       {2, 2},
       "stored",
       false},
      {"find-in-files page: never from the cursor", false, FindInFilesPage, true, {3, 1}, {6, 1}, "pha", false},
      {"replace dialog: from the cursor as the state says",
       true,
       FindInFilesPage,
       true,
       {1, 1},
       {1, 1},
       "stored",
       true},
  };
  for (const Case& C : Cases) {
    SetText("alpha beta\r\ngamma");
    Edit->SetBlockBegin(C.SelB);
    Edit->SetBlockEnd(C.SelE);
    TSearchState S;
    S.SearchText = "stored";
    S.FromCursor = C.StateFromCursor;
    S.SearchTextHistory = "one\r\ntwo";
    S.ReplaceTextHistory = "r";
    S.ReplaceText = "with";
    S.FileMask = "*.php";
    S.WholeWords = true;
    const TSearchDialogValues V = OpenSearchDialog(S, Edit, C.Replace, C.Page);
    EXPECT_EQ(V.SearchText, C.WantText) << C.Name;
    EXPECT_EQ(V.FromCursor, C.WantFromCursor) << C.Name;
    EXPECT_EQ(V.SearchHistory, (std::vector<std::string>{"one", "two"})) << C.Name;
    // A plain search dialog must not carry the stored replacement, so it is expected empty there
    // although the state holds one.
    EXPECT_EQ(V.ReplaceText, C.Replace ? "with" : "") << C.Name;
    EXPECT_EQ(V.ReplaceHistory.size(), C.Replace ? 1u : 0u) << C.Name;
    EXPECT_EQ(V.FileMask, "*.php") << C.Name;
    EXPECT_TRUE(V.WholeWords) << C.Name;
  }
}

// The missing folder is given in three rows but refused in one: it takes both the files page and
// the checked box for the folder to be looked at.
TEST(SearchDialog, OkIsRefusedForAnEmptyTextOrAMissingFolder) {
  klv::testing::TempFolder Dir("srchdlg");
  struct Case {
    const char* Name;
    const char* Text;
    int32_t Page;
    bool InFolder;
    std::string Folder;
    std::string Want;
  };
  const Case Cases[] = {
      {"an empty text", "", SearchTextPage, false, "", Cp1251("Введите искомый текст!")},
      {"a text", "x", SearchTextPage, true, "/no/such", ""},
      {"a missing folder on the files page", "x", FindInFilesPage, true, "/no/such",
       Cp1251("Директория \"/no/such\" не существует!")},
      {"an existing folder", "x", FindInFilesPage, true, Dir.Path(), ""},
      {"the folder box unchecked", "x", FindInFilesPage, false, "/no/such", ""},
  };
  for (const Case& C : Cases) {
    TSearchDialogValues V;
    V.SearchText = C.Text;
    V.InFolder = C.InFolder;
    V.Folder = C.Folder;
    EXPECT_EQ(CheckSearchDialog(V, C.Page), C.Want) << C.Name;
  }
}

// No editor is passed, so the values come from the state alone. The known text 3 moves to the top
// of twelve entries; storing then keeps ten, which drops 11 and 12.
TEST(SearchDialog, OkStoresTheValuesAndTheHistoriesOfBothTexts) {
  TSearchState S;
  S.SearchTextHistory = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12";
  S.ReplaceTextHistory = "Old";
  TSearchDialogValues V = OpenSearchDialog(S, nullptr, true, SearchTextPage);
  EXPECT_EQ(V.SearchHistory.size(), 12u) << "a longer stored history is offered whole";
  V.SearchText = "3";
  V.ReplaceText = "OLD";
  V.Backwards = V.CaseSensitive = V.RegularExpression = V.SelectedOnly = true;
  V.FromCursor = true;
  V.FileMask = "*.htm";
  AcceptSearchDialog(S, V, true);
  EXPECT_EQ(S.SearchText, "3");
  EXPECT_EQ(S.SearchTextHistory, "3\r\n1\r\n2\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10") << "ten lines stored back";
  EXPECT_EQ(S.ReplaceText, "OLD") << "as typed, not the listed spelling";
  EXPECT_EQ(S.ReplaceTextHistory, "OLD");
  EXPECT_TRUE(S.Backwards && S.CaseSensitive && S.RegularExpression && S.SelectedOnly);
  EXPECT_TRUE(S.SearchFromCaret);
  EXPECT_EQ(S.FileMask, "*.htm");
  // The second closing shows that SearchFromCaret follows the box both ways and is not left on by
  // the first.
  V.FromCursor = false;
  AcceptSearchDialog(S, V, false);
  EXPECT_FALSE(S.SearchFromCaret);
}

// The caret stands at column 2, yet the first search finds column 1, because the whole scope is
// searched until a dialog's search has run. The second starts from the caret and finds the other
// a, at column 5.
TEST_F(DocumentSearchTest, ASearchFromTheDialogMakesTheNextOneStartAtTheCaret) {
  SetText("a b a");
  EXPECT_EQ(Search.SearchAfterDialog(false, Edit), 0);
  EXPECT_TRUE(Informed.empty()) << "an empty text searches nothing";
  // An empty text returns before the flag is set, so the next real search still covers the whole
  // scope.
  EXPECT_FALSE(Search.State().SearchFromCaret);
  Search.State().SearchText = "a";
  Edit->SetCaretXY(BufferCoord(2, 1));
  EXPECT_EQ(Search.SearchAfterDialog(false, Edit), 1);
  EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(1, 1)) << "the whole scope the first time";
  EXPECT_TRUE(Search.State().SearchFromCaret);
  EXPECT_EQ(Search.SearchInEditor(false, false, Edit, false), 1);
  EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(5, 1)) << "then onwards from the caret";
}
