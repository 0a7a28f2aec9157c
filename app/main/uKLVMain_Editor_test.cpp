// The document window's editor page: the status panels, the window's own keys, pair
// characters, the bracket highlight, special line colours, Ctrl+click on addresses, text
// insertion and the display name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/uDocsTestUtil.h"
#include "app/services/UserBufferSlots.h"
#include "app/document/uFuncs_Editor.h"
#include "classlib/ComCtrls.h"
#include "editor/KlvEditKeyCmds.h"
#include "platform/Process.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::app::testutil;

// Checks one document window at a time, by calling its event handlers directly or by sending
// simulated keys and mouse moves, then reading back text, caret, panels or pixels. Tests open
// their documents through Doc or kdNewClick on the shared Main window, and those that depend on an
// option set it in Main->AppOptions before opening. Pump lets queued messages run, so it stands
// between an action and a check that depends on its effects. Table tests that reuse a file name
// clear the modified flag and close the document before the next case opens it.
class EditorPageTest : public DocsTest {
 protected:
  // A document with Text, caret at (Col, Line).
  TfmEditor* Doc(const std::string& File, const std::string& Text, int32_t Col, int32_t Line) {
    // The file is written to disk by Make and then opened from there, so the window has a real
    // file name and extension, which the tag key cases depend on.
    TfmEditor* E = Main->OpenDocument(false, Make(File, Text), 0, true, "");
    E->seEditor->SetCaretXY(BufferCoord(Col, Line));
    return E;
  }
  // Key is this helper's own copy, so a handler that sets it to 0 to swallow the key goes
  // unnoticed here. A test that checks for that must call seEditorKeyDown itself, as the brace
  // block test does.
  static void KeyDown(TfmEditor* E, uint16_t Key, TShiftState Shift) { E->seEditorKeyDown(E->seEditor, Key, Shift); }
  static std::vector<std::string> Lines(TfmEditor* E) {
    std::vector<std::string> L;
    for (int32_t I = 0; I < E->seEditor->GetLines()->GetCount(); ++I) L.push_back(E->seEditor->GetLines()->Get(I));
    return L;
  }
};

// The line numbers' column is as wide as the document's largest number: seven digits for
// a file of a million and more lines, four for a short one.
TEST_F(EditorPageTest, TheGutterShowsEveryDigitOfTheLineNumbers) {
  // Four digits is the minimum: 12 lines need only two but still get 4. Beyond that the count
  // follows the largest number, 10000 giving 5 and 1234567 giving 7.
  struct Case {
    const char* Name;
    int32_t Lines;
    int32_t Digits;
  } Cases[] = {{"short", 12, 4}, {"ten thousand", 10000, 5}, {"a million and more", 1234567, 7}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Text;
    // The loop adds one line break fewer than the wanted line count, because the last "x" forms a
    // line without a break.
    for (int32_t I = 1; I < C.Lines; ++I) Text += "x\r\n";
    TfmEditor* E = Doc(std::string("g") + std::to_string(C.Lines) + ".txt", Text + "x", 1, 1);
    Pump();
    ASSERT_EQ(E->seEditor->GetLines()->GetCount(), C.Lines);
    TKlvGutter* G = E->seEditor->GetGutter();
    G->SetVisible(true);  // as the options show it by default
    G->SetShowLineNumbers(true);
    EXPECT_EQ(G->GetAutoSizeDigitCount(), C.Digits);
    // Only a lower bound is checked, since the gutter may hold more than the digits.
    EXPECT_GE(E->seEditor->GetGutterWidth(), C.Digits * E->seEditor->GetCharWidth());
  }
}

TEST_F(EditorPageTest, TheStatusPanelsShowTheActiveDocument) {
  TfmEditor* E = Doc("a.html", "one\r\ntwo", 1, 1);
  Pump();
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusCaret), "X=1; Y=1; Abs=0; Sel=0");
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusInsert), Cp1251("Вставка"));
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusModified), "");
  EXPECT_EQ(Main->GetStatusPanelWidth(TfmKLVMain::StatusModified), 0) << "an empty panel takes no room";
  // Offsets count each line break as two characters.
  E->seEditor->SetCaretXY(BufferCoord(2, 2));
  E->seEditor->SetSelStart(6);
  E->seEditor->SetSelLength(2);
  E->seEditor->SetInsertMode(false);
  E->seEditor->SetSelectionMode(smColumn);
  E->seEditor->SetReadOnly(true);
  E->seEditor->SetModified(true);
  Pump();
  // The handler is called directly with scAll so that every panel is refreshed at once, whichever
  // changes the control has reported by itself.
  E->seEditorStatusChange(E->seEditor, TKlvStatusChanges{scAll});
  EXPECT_NE(Main->GetStatusText(TfmKLVMain::StatusCaret).find("Abs=6; Sel=2"), std::string::npos)
      << Main->GetStatusText(TfmKLVMain::StatusCaret);
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusInsert), Cp1251("Замена"));
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusModified), Cp1251("Изменен"));
  EXPECT_GT(Main->GetStatusPanelWidth(TfmKLVMain::StatusModified), 0);
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusSelMode), Cp1251("Выделение столбцов"));
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusReadOnly), Cp1251("Только чтение"));
  EXPECT_TRUE(Main->IsDocumentMarkedModified(E->FileName)) << "the list's mark follows the edit control";
}

TEST_F(EditorPageTest, TheBraceBlockOpensAnIndentedLineAndClosesUnderTheBrace) {
  Main->AppOptions.FigureIndent = true;
  Main->AppOptions.Indent = 2;
  // The brace in "  if (x) {" is at column 10, so the closing one gets nine blanks before it. The
  // caret goes to 10 plus the Indent of 2, column 12 on the new line. That line itself stays
  // empty, so the caret stands beyond its end. Blanks after the brace are dropped, and a caret
  // with text still to its right gets no block.
  struct Case {
    const char* Name;
    std::string Line;
    int32_t Col;
    std::vector<std::string> After;
    TBufferCoord Caret;
  } Cases[] = {
      {"at the end", "  if (x) {", 11, {"  if (x) {", "", "         }"}, BufferCoord(12, 2)},
      {"beyond the end, blanks after the brace",
       "  if (x) {  ",
       15,
       {"  if (x) {", "", "         }"},
       BufferCoord(12, 2)},
      {"in the middle: nothing extra", "a { b", 4, {"a { b"}, BufferCoord(4, 1)},
      {"no brace", "  x;", 5, {"  x;"}, BufferCoord(5, 1)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc("b.js", C.Line, C.Col, 1);
    // A named variable is needed because the handler takes the key by reference and sets it to 0
    // when it has dealt with the Enter. A key left at VK_RETURN is one the edit control would
    // still act on.
    uint16_t Key = VK_RETURN;
    E->seEditorKeyDown(E->seEditor, Key, TShiftState{});
    EXPECT_EQ(Lines(E), C.After);
    EXPECT_EQ(E->seEditor->GetCaretXY(), C.Caret);
    EXPECT_EQ(Key, C.After.size() > 1 ? 0 : VK_RETURN) << "only the brace block takes the Enter";
    if (C.After.size() > 1) {
      // The block must form a single undo step that also restores the trailing blanks it removed,
      // hence the comparison with the case's original line.
      E->seEditor->Undo();
      EXPECT_EQ(Lines(E)[0], C.Line) << "one undo takes the block back";
      EXPECT_EQ(E->seEditor->GetLines()->GetCount(), 1);
    }
    E->seEditor->SetModified(false);
    Main->kdCloseClick(nullptr);
    Pump();
  }
}

TEST_F(EditorPageTest, PairCharactersTypedWithTheirPartner) {
  Main->AppOptions.Duplicate = true;
  // The caret ends between the two characters. If the partner already follows, it is not doubled:
  // "(" typed before ")" gives "f()", not "f())". Over a selection the typed character replaces
  // the text and no partner is added, so "xyz" with "x" selected becomes "(yz".
  struct Case {
    const char* Name;
    std::string Line;
    int32_t Col, SelLength;
    char Typed;
    std::string After;
    int32_t CaretCol;
  } Cases[] = {
      {"after a name", "f", 2, 0, '(', "f()", 3},     {"before its partner", "f)", 2, 0, '(', "f()", 3},
      {"a quote", "a=", 3, 0, '"', "a=\"\"", 4},      {"over a selection", "xyz", 1, 1, '(', "(yz", 2},
      {"no pair character", "a", 2, 0, 'b', "ab", 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc("p.php", C.Line, C.Col, 1);
    E->seEditor->SetSelLength(C.SelLength);
    E->seEditor->SetFocus();
    Pump();
    // The character is typed into the focused control instead of being passed to a handler, so the
    // control's own insertion and the pairing are checked together.
    klv::platform::test::TypeText(std::string(1, C.Typed));
    Pump();
    EXPECT_EQ(E->seEditor->GetLines()->Get(0), C.After);
    EXPECT_EQ(E->seEditor->GetCaretX(), C.CaretCol);
    E->seEditor->SetModified(false);
    Main->kdCloseClick(nullptr);
    Pump();
  }
}

TEST_F(EditorPageTest, TagKeysCloseTheLastTagAndWrapTheSelection) {
  Main->AppOptions.HTMLKeys = true;
  // CaretCol shows where typing goes on. Alt+D leaves the caret at 9, between the opening and the
  // new closing tag. Wrapping "word" puts it at 12, after the eleven characters of "<b>word</b>",
  // while an empty selection leaves it at 4, inside the pair. A tag with attributes and a closing
  // tag are left as they are by Alt+D. The file extension decides between "<br>" and "<br/>".
  struct Case {
    const char* Name;
    std::string File, Line;
    int32_t Col, SelLength;
    uint16_t Key;
    TShiftState Shift;
    std::string After;
    int32_t CaretCol;
  } Cases[] = {
      {"Alt+D after <td>", "a.html", "<tr><td>", 9, 0, 'D', TShiftState{ssAlt}, "<tr><td></td>", 9},
      {"Alt+D after a tag with attributes", "a.html", "<td class=x>", 13, 0, 'D', TShiftState{ssAlt}, "<td class=x>",
       13},
      {"Alt+D after a closing tag", "a.html", "</td>", 6, 0, 'D', TShiftState{ssAlt}, "</td>", 6},
      {"Alt+comma", "a.html", "ab", 2, 0, 0xBC, TShiftState{ssAlt}, "a<>b", 3},
      {"Alt+period", "a.html", "ab", 2, 0, 0xBE, TShiftState{ssAlt}, "a</>b", 4},
      {"Ctrl+B around the selection", "a.html", "word", 1, 4, 'B', TShiftState{ssCtrl}, "<b>word</b>", 12},
      {"Ctrl+U without one", "a.html", "", 1, 0, 'U', TShiftState{ssCtrl}, "<u></u>", 4},
      {"Ctrl+Enter in HTML", "a.html", "x", 2, 0, VK_RETURN, TShiftState{ssCtrl}, "x<br>", 6},
      {"Ctrl+Enter in XML", "a.xsl", "x", 2, 0, VK_RETURN, TShiftState{ssCtrl}, "x<br/>", 7},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc(C.File, C.Line, C.Col, 1);
    E->seEditor->SetSelLength(C.SelLength);
    KeyDown(E, C.Key, C.Shift);
    EXPECT_EQ(E->seEditor->GetLines()->Get(0), C.After);
    EXPECT_EQ(E->seEditor->GetCaretX(), C.CaretCol);
    E->seEditor->SetModified(false);
    Main->kdCloseClick(nullptr);
    Pump();
  }
  // An untitled document counts as HTML.
  Main->kdNewClick(nullptr);
  KeyDown(Main->ActiveEditor(), VK_RETURN, TShiftState{ssCtrl});
  EXPECT_EQ(Main->ActiveEditor()->seEditor->GetLines()->Get(0), "<br>");
}

// The user buffer's keys pressed as the user presses them, so that whatever the edit
// control itself makes of the chord shows too.
TEST_F(EditorPageTest, CtrlAltShiftDigitStoresTheSelectionAndCtrlAltDigitInsertsItUnselected) {
  // The modifiers go down in the order given and come up in reverse, as fingers would do it. The
  // closing Pump handles the queued keys before the caller looks at the text or the slot.
  auto Chord = [](std::initializer_list<UINT> Mods, UINT Key) {
    for (UINT M : Mods) pt::KeyDown(M);
    pt::KeyPress(Key);
    for (auto M = std::rbegin(Mods); M != std::rend(Mods); ++M) pt::KeyUp(*M);
    Pump();
  };
  TfmEditor* E = Doc("a.html", "hello world", 7, 1);
  ClickEditControl(E->seEditor);
  Pump();
  ASSERT_TRUE(E->seEditor->Focused());
  // This relies on the caret being at column 7 still after the click, so that the five characters
  // selected are "world".
  E->seEditor->SetSelLength(5);
  Chord({VK_CONTROL, VK_MENU, VK_SHIFT}, '3');
  EXPECT_EQ(ReadUserBufferSlot('3'), "world");
  EXPECT_EQ(E->seEditor->GetAllText(), "hello world") << "storing changes nothing in the text";
  EXPECT_EQ(E->seEditor->GetSelText(), "world");

  // Moving the caret away drops the selection, so the insertion replaces nothing. Five characters
  // inserted at column 1 leave the caret at column 6.
  E->seEditor->SetCaretXY(BufferCoord(1, 1));
  Chord({VK_CONTROL, VK_MENU}, '3');
  EXPECT_EQ(E->seEditor->GetAllText(), "worldhello world");
  EXPECT_EQ(E->seEditor->GetSelLength(), 0) << "the inserted text is not selected";
  EXPECT_EQ(E->seEditor->GetCaretX(), 6);

  // A slot of several lines; a slot never written inserts nothing.
  ASSERT_TRUE(WriteUserBufferSlot('0', "<p>\r\n</p>"));
  // The caret is still at column 6 from the insertion before, so the two-line slot lands between
  // the first "world" and "hello".
  Chord({VK_CONTROL, VK_MENU}, '0');
  EXPECT_EQ(E->seEditor->GetAllText(), "world<p>\r\n</p>hello world");
  // Slot 7 is not written in this test, so the check needs it to be empty at the start.
  Chord({VK_CONTROL, VK_MENU}, '7');
  EXPECT_EQ(E->seEditor->GetAllText(), "world<p>\r\n</p>hello world");

  // An empty selection stored empties the slot; the empty slot then leaves a selection alone.
  E->seEditor->SetSelLength(0);
  Chord({VK_CONTROL, VK_MENU, VK_SHIFT}, '3');
  EXPECT_EQ(ReadUserBufferSlot('3'), "");
  E->seEditor->SetCaretXY(BufferCoord(1, 1));
  // The selected "world" would vanish if inserting the empty slot counted as replacing the
  // selection with nothing.
  E->seEditor->SetSelLength(5);
  Chord({VK_CONTROL, VK_MENU}, '3');
  EXPECT_EQ(E->seEditor->GetAllText(), "world<p>\r\n</p>hello world");
  EXPECT_EQ(E->seEditor->GetSelText(), "world");
}

TEST_F(EditorPageTest, CtrlClickOpensOnlyWebMailAndFtpAddressesWithAnArgumentVector) {
  std::vector<std::vector<std::string>> Started;
  klv::platform::SetProcessStarterForTests([&](const std::vector<std::string>& Argv, std::string*) {
    Started.push_back(Argv);
    return true;
  });
  TfmEditor* E = Doc("links.html", "go https://example.org/a?b=1&c=2;rm now\r\nfile:///etc/passwd", 1, 1);
  Pump();
  auto ClickAt = [&](int32_t Col, int32_t Line) {
    // The text position is turned into a display position and then into client pixels. Two pixels
    // are added to land inside the character cell instead of on its edge.
    const TPoint Px = E->seEditor->RowColumnToPixels(E->seEditor->BufferToDisplayPos(BufferCoord(Col, Line)));
    POINT Screen{Px.x + 2, Px.y + 2};
    ClientToScreen(E->seEditor->GetHandle(), &Screen);
    klv::platform::test::MouseMove(Screen.x, Screen.y);
    // The move comes before the button release because it is the Ctrl+move that looks up what is
    // under the pointer; the release acts on what was found.
    E->seEditorMouseMove(E->seEditor, TShiftState{ssCtrl}, Px.x + 2, Px.y + 2);
    E->seEditorMouseUp(E->seEditor, mbLeft, TShiftState{ssCtrl}, Px.x + 2, Px.y + 2);
  };
  // Column 10 is inside the address, which begins at column 4 of the first line.
  ClickAt(10, 1);
  ClickAt(8, 2);  // a file address is not handed out
  ClickAt(1, 1);  // plain text
  klv::platform::SetProcessStarterForTests({});
  // One start is expected from three clicks. The address runs up to the blank, so "&" and ";rm"
  // stay in it, and it is passed as one argument with no shell to split it.
  EXPECT_EQ(Started, (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/a?b=1&c=2;rm"}}));
}

TEST_F(EditorPageTest, TheBracketBesideTheCaretAndItsPartner) {
  // With a bracket on both sides the one after the caret wins: in "f();" at column 3 that is ")"
  // at 3, with its partner at 2. If the next character is no bracket, the one before counts, so
  // column 9 after "{ " finds the brace at 8 and its partner at 13.
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Col;
    bool Found;
    TBufferCoord Bracket, Partner;
    int32_t Row = 1;
  } Cases[] = {
      {"between ( and )", "f();", 3, true, BufferCoord(3, 1), BufferCoord(2, 1)},
      {"after a {", "if (a) { b; }", 9, true, BufferCoord(8, 1), BufferCoord(13, 1)},
      {"no bracket near", "abc", 2, false, {}, {}},
      {"< takes precedence and draws nothing", "a <b", 4, false, {}, {}},
      {"on a later line", "a\r\nb[c]", 3, true, BufferCoord(2, 2), BufferCoord(4, 2), 2},
      {"the line before ends in one: a line break is beside the caret", "f(\r\nx)", 1, false, {}, {}, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc("h.js", C.Text, C.Col, C.Row);
    const TBracketHighlight H = FindBracketHighlight(E->seEditor);
    EXPECT_EQ(H.Found, C.Found);
    if (C.Found) {
      EXPECT_EQ(H.Bracket, C.Bracket);
      EXPECT_TRUE(H.HasPartner);
      EXPECT_EQ(H.Partner, C.Partner);
    }
    // The same caret position is asked again with one character selected, so only the selection
    // can account for the different answer.
    E->seEditor->SetSelLength(1);
    EXPECT_FALSE(FindBracketHighlight(E->seEditor).Found) << "nothing while text is selected";
    Main->kdCloseClick(nullptr);
    Pump();
  }
}

TEST_F(EditorPageTest, SpecialLineColoursFirstMatchWins) {
  TfmEditor* E = Doc("c.php", "a\r\nb\r\nc", 1, 1);
  E->DiffLines = {2};
  E->ErrorLine = 2;
  struct Case {
    int32_t Line;
    bool Special;
    TColor FG, BG;
  } Cases[] = {{2, true, clWindowText, TColor(0x0000D500)}, {1, false, clNone, clNone}};
  for (const auto& C : Cases) {
    bool Special = false;
    TColor FG = clNone, BG = clNone;
    E->seEditorSpecialLineColors(E->seEditor, C.Line, Special, FG, BG);
    EXPECT_EQ(Special, C.Special) << C.Line;
    EXPECT_EQ(FG, C.FG);
    EXPECT_EQ(BG, C.BG);
  }
  // With the differences gone, the same line falls through to the error colours. TColor keeps red
  // in the lowest byte, so 0x00000080 is a dark red, under white text.
  E->DiffLines.clear();
  bool Special = false;
  TColor FG = clNone, BG = clNone;
  E->seEditorSpecialLineColors(E->seEditor, 2, Special, FG, BG);
  EXPECT_EQ(FG, TColor(0x00FFFFFF));
  EXPECT_EQ(BG, TColor(0x00000080));
  E->seEditor->SetSelText("x");  // any change forgets the error line
  Pump();
  EXPECT_EQ(E->ErrorLine, -1);
}

TEST_F(EditorPageTest, InsertedTextLeavesTheCaretAfterItOrBetweenParentheses) {
  // Offsets count from 0. "strlen()" is 8 characters long and the caret goes to 7, before the
  // closing parenthesis, while a lone "(" has nothing to step back over and leaves it at 1. With
  // Select the whole insertion is selected, 0 to 6 for "trim()", and no step back takes place. The
  // line break in "a\r\nb" counts as two, giving 4.
  struct Case {
    const char* Text;
    bool Select;
    int32_t SelStart, SelLength;
  } Cases[] = {
      {"strlen()", false, 7, 0}, {"()", false, 1, 0},    {"(", false, 1, 0},
      {"abc", false, 3, 0},      {"trim()", true, 0, 6}, {"a\r\nb", false, 4, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    Main->kdNewClick(nullptr);
    TfmEditor* E = Main->ActiveEditor();
    InsertTextInEditor(E, C.Text, C.Select);
    EXPECT_TRUE(E->seEditor->Focused()) << "the edit control has the focus, as after a click into it";
    EXPECT_EQ(E->seEditor->GetSelStart(), C.SelStart);
    EXPECT_EQ(E->seEditor->GetSelLength(), C.SelLength);
    EXPECT_EQ(E->seEditor->GetAllText(), C.Text);
    E->seEditor->SetModified(false);
  }
  InsertTextInEditor(nullptr, "x", false);  // no window: nothing
}

TEST_F(EditorPageTest, TheDisplayNameIsTheFileNameOrThePreviewedTitle) {
  TfmEditor* E = Doc("site/page.html", "<html><title>Home</title></html>", 1, 1);
  // Mode 0 gives the file name although the text has a title; the cases below ask with mode 1,
  // where the title is used.
  EXPECT_EQ(DocumentDisplayName(E, 0), "page.html");
  // A title is used only if it has 1 to 150 characters and stands between lower-case tags in the
  // right order; otherwise the file name is shown. Decimal, hexadecimal and the known named
  // references are converted. One that is malformed, unknown, without its semicolon or not
  // convertible stays exactly as written, and does not spoil the rest of the title.
  struct Case {
    std::string Text, Name;
  } Cases[] = {
      {"<title>Home</title>", "Home"},
      {"<title></title>", "page.html"},
      {"<title>" + std::string(151, 'x') + "</title>", "page.html"},
      {"<title>" + std::string(150, 'x') + "</title>", std::string(150, 'x')},
      {"<TITLE>Caps</TITLE>", "page.html"},
      {"</title><title>", "page.html"},
      {"<title>&#1055;&#x440;&#1080;&#1074;&#1077;&#1090; &amp; &lt;b&gt;</title>", Cp1251("Привет & <b>")},
      {"<title>&#9731; &#0; &#xZZ; &bogus; &#1055</title>", "&#9731; &#0; &#xZZ; &bogus; &#1055"},
  };
  for (const auto& C : Cases) {
    E->seEditor->SetAllText(C.Text);
    EXPECT_EQ(DocumentDisplayName(E, 1), C.Name) << C.Text;
  }
  Main->kdNewClick(nullptr);
  // An untitled document has no file name to fall back on, so its own name is shown.
  EXPECT_EQ(DocumentDisplayName(Main->ActiveEditor(), -1), U(1));
}

}  // namespace

namespace {

TEST_F(EditorPageTest, MeasuredTextsAndPathsShortenOnlyWhenTooWide) {
  EXPECT_EQ(MeasureTextWidth("", "", false, true), 0);
  const int32_t W = MeasureTextWidth("abcdef", "", false, false);
  EXPECT_GT(W, 0);
  // The last argument adds a margin of 10 pixels, but not to an empty text, which measures 0
  // either way.
  EXPECT_EQ(MeasureTextWidth("abcdef", "", false, true), W + 10);
  EXPECT_GE(MeasureTextWidth("abcdef", "", true, false), W);
  EXPECT_EQ(FitTextToWidth("abcdef", W + 20), "abcdef") << "never \"...\" on a text that was not cut";
  const std::string Cut = FitTextToWidth(std::string(60, 'w'), W + 10);
  EXPECT_LT(Cut.size(), 60u);
  EXPECT_EQ(Cut.substr(Cut.size() - 3), "...");
  // Three characters are too few to cut, so the text comes back whole even though it does not fit.
  EXPECT_EQ(FitTextToWidth("   ", 1), "   ");
  // The cut is the first of those three characters apart, from the end, that fits: the
  // same whichever way the cuts are looked through, for short and very long texts.
  const auto CutOneByOne = [](const std::string& Text, int32_t Width) {
    // A plain model of the rule to compare with: 10 pixels are held back from the width, unless
    // the width is 10 or less and is then used in full. The dots are added after measuring, so
    // they are not part of the comparison with the limit.
    const int32_t Limit = Width > 10 ? Width - 10 : Width;
    std::string S = Text;
    bool Cut = false;
    while (MeasureTextWidth(S, "", false, false) > Limit) {
      // Too short to cut again, so the text is returned as it is and without dots, even after
      // earlier cuts. For example "wwwww" at width 1 becomes "ww", which still does not fit and is
      // returned like that.
      if (S.size() < 4) return S;
      S.resize(S.size() - 3);
      Cut = true;
    }
    return Cut ? S + "..." : S;
  };
  struct Row {
    const char* Name;
    std::string Text;
    int32_t Width;
  };
  std::string Mixed;
  // Pieces of different widths and lengths keep the pixel width from being a simple multiple of
  // the character count, which would hide an error in choosing the cut.
  for (int I = 0; Mixed.size() < 3000; ++I) Mixed += (I % 7 == 0 ? "W" : I % 5 == 0 ? "i " : "ab");
  // In the "one cut" row the limit is exactly the width of "abcdefg", so a single cut of three
  // characters must be enough. Lengths 301, 302 and 303 leave remainders 1, 2 and 0 when divided
  // by three, which covers each way the cuts can run out at the front.
  const Row Rows[] = {
      {"fits", "abc", 1000},
      {"one cut", "abcdefghij", MeasureTextWidth("abcdefg", "", false, false) + 10},
      {"below four characters", "wwwww", 1},
      {"exactly four", "wwww", 1},
      {"long mixed line", Mixed, 350},
      {"long line of one letter", std::string(2000, 'm'), 350},
      {"narrow", Mixed.substr(0, 200), 25},
      {"lengths of each remainder", Mixed.substr(0, 301), 120},
      {"", Mixed.substr(0, 302), 120},
      {"", Mixed.substr(0, 303), 120},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name + std::string(" ") + std::to_string(R.Text.size()));
    EXPECT_EQ(FitTextToWidth(R.Text, R.Width), CutOneByOne(R.Text, R.Width));
  }
  EXPECT_EQ(FitPathToWidth("/f.txt", 1), "/f.txt") << "a file in the root stays, however narrow";
  EXPECT_EQ(FitPathToWidth("/a/b/c/d/f.txt", 1), "/.../f.txt") << "the shortest form";
  EXPECT_EQ(FitPathToWidth("/a/b/c/d/f.txt", 10000), "/a/b/c/d/f.txt");
  EXPECT_EQ(SelectionModeCaption(smLine), Cp1251("Выделение строк"));
  EXPECT_EQ(SelectionModeCaption(smNormal), "");
}

}  // namespace

namespace {

// Pixels of a character cell of the edit control in a colour (0x00RRGGBB); Red: any
// reddish pixel (glyphs are smoothed over their background).
int CellPixels(TfmEditor* E, int32_t Col, int32_t Line, uint32_t Rgb) {
  // The cell's top left corner in client pixels, which is what ClientPixel is asked for below.
  const TPoint P = E->seEditor->RowColumnToPixels(E->seEditor->BufferToDisplayPos(BufferCoord(Col, Line)));
  int N = 0;
  // Walks over one cell, a line high and a character wide. Colours other than red must match
  // exactly. The red test needs a high red byte with low green and blue, so plain yellow, whose
  // green byte is 0xFF, is not counted as red.
  for (int Y = P.y; Y < P.y + E->seEditor->GetLineHeight(); ++Y)
    for (int X = P.x; X < P.x + E->seEditor->GetCharWidth(); ++X)
      if (const uint32_t C = klv::platform::test::ClientPixel(E->seEditor->GetHandle(), X, Y);
          Rgb == 0xFF0000 ? (C >> 16) > 0xC0 && ((C >> 8) & 0xFF) < 0xA0 && (C & 0xFF) < 0x40 : C == Rgb)
        ++N;
  return N;
}

TEST_F(EditorPageTest, TheBracketAndItsPartnerAreDrawnRedOnYellow) {
  constexpr uint32_t Yellow = 0xFFFF00, Red = 0xFF0000;
  for (bool On : {true, false}) {
    SCOPED_TRACE(On ? "on" : "off");
    Main->AppOptions.HLBrackets = On;
    // Each pass opens a file of its own name, since the first document is not closed before the
    // second one opens.
    TfmEditor* E = Doc(On ? "on.js" : "off.js", "f(a);", 4, 1);
    E->seEditor->SetCaretXY(BufferCoord(4, 1));  // between "a" and ")"
    // A full repaint is asked for and carried out by Pump, so the pixels read below belong to the
    // current option and caret.
    E->seEditor->Invalidate();
    Pump();
    EXPECT_EQ(CellPixels(E, 4, 1, Yellow) > 0, On) << "the bracket after the caret";
    EXPECT_EQ(CellPixels(E, 2, 1, Yellow) > 0, On) << "its partner";
    EXPECT_EQ(CellPixels(E, 4, 1, Red) > 0, On);
    EXPECT_EQ(CellPixels(E, 3, 1, Yellow), 0) << "the letter between stays as it was";
  }
}

}  // namespace

namespace {

TEST_F(EditorPageTest, ListItemsByKeyAndTheUSLayout) {
  TListBox* L = Main->lbFilesList;
  EXPECT_EQ(FindListItemByKey(nullptr, "x"), -1);
  EXPECT_EQ(FindListItemByKey(L, "x"), -1) << "an empty list";
  // "Beta" and "beta\ttwo" have the same key once case and the part after the TAB are ignored, so
  // a search for "beta" must stop at index 1 and not go on to 2.
  for (const char* S : {"alpha\tone", "Beta", "beta\ttwo"}) L->GetItems()->Add(S);
  EXPECT_EQ(FindListItemByKey(L, "ALPHA"), 0) << "the text before the TAB, case ignored";
  EXPECT_EQ(FindListItemByKey(L, "beta"), 1) << "the first that matches";
  // "one" stands after the TAB and is not part of the key.
  EXPECT_EQ(FindListItemByKey(L, "one"), -1);
  L->GetItems()->Clear();
  EnsureUSKeyboardLayout();
  EXPECT_TRUE(IsUSKeyboardLayout());
}

}  // namespace

namespace {

TEST_F(EditorPageTest, F1IsTheProgramsCtrlF1ContextHelpCtrlJATemplate) {
  Main->kdNewClick(nullptr);
  TKlvEditKeyStrokes* Keys = Main->ActiveEditor()->seEditor->GetKeystrokes();
  const int32_t F1 = Keys->FindKeycode(VK_F1, TShiftState{});
  // F1 may have no entry at all, or one with another command. The test for a negative index comes
  // first so that GetItem is not called with it.
  EXPECT_TRUE(F1 < 0 || Keys->GetItem(F1)->GetCommand() != ecContextHelp);
  const int32_t CtrlF1 = Keys->FindKeycode(VK_F1, TShiftState{ssCtrl});
  ASSERT_GE(CtrlF1, 0);
  EXPECT_EQ(Keys->GetItem(CtrlF1)->GetCommand(), ecContextHelp);
  const int32_t CtrlJ = Keys->FindKeycode('J', TShiftState{ssCtrl});
  ASSERT_GE(CtrlJ, 0);
  EXPECT_EQ(Keys->GetItem(CtrlJ)->GetCommand(), ecAutoCompletion);
}

}  // namespace

namespace {

TEST_F(EditorPageTest, AGutterClickPutsTheCaretOnTheLineAndTakesABookmarkAway) {
  TfmEditor* E = Doc("g.html", "a\r\nb\r\nc", 2, 3);
  E->seEditor->SetBookMark(3, 1, 2);
  TKlvEditMarks Marks{};
  E->seEditor->GetMarks()->GetMarksForLine(2, Marks);
  // The array starts out as nulls, so this proves that the mark was found before it is handed to
  // the handler.
  ASSERT_NE(Marks[0], nullptr);
  E->seEditorGutterClick(E->seEditor, mbLeft, 0, 0, 2, Marks[0]);
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 2));
  int32_t X = 0, Y = 0;
  EXPECT_FALSE(E->seEditor->GetBookMark(3, X, Y)) << "the bookmark is gone";
  // Without a mark the click has nothing to remove and only moves the caret to the start of the
  // line.
  E->seEditorGutterClick(E->seEditor, mbLeft, 0, 0, 1, nullptr);
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 1));
}

// A place a Ctrl+click on a word names in a file that is not open: the file opens, in
// front, with the caret at the place; in this document the caret only moves.
TEST_F(EditorPageTest, CtrlClickOnANameOfAFileNotOpenOpensItAtThePlace) {
  const std::string Lib = Make("lib.php", "<?php\r\n\r\nfunction helper() {\r\n}\r\n");
  TfmEditor* E = Doc("main.php", "<?php\r\ninclude 'lib.php';\r\nhelper();\r\n", 1, 1);
  Pump();
  struct TCase {
    const char* Name;
    std::string Document;
    int32_t Line, Column;
  };
  const TCase Cases[] = {{"a place in a file not open", Lib, 3, 10}, {"a place in this document", "", 2, 3}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // What a Ctrl+move over the word found among the explorer's entries.
    E->LinkCategory = Cp1251("Функции");
    // The link fields are filled in by hand, so the release below is tested without the lookup
    // that a Ctrl+move would do.
    E->LinkDocument = C.Document;
    E->LinkPath = C.Document;
    E->LinkLine = C.Line;
    E->LinkColumn = C.Column;
    E->seEditor->SetCursor(crHandPoint);
    // The coordinates play no part in the result: the expected caret comes from LinkLine and
    // LinkColumn.
    E->seEditorMouseUp(E->seEditor, mbLeft, TShiftState{ssCtrl}, 5, 5);
    Pump();
    // An empty document name means the place is in the window that was clicked.
    TfmEditor* Target = C.Document.empty() ? E : Main->FindEditorByName(C.Document);
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Main->ActiveEditor(), Target);
    EXPECT_EQ(Target->seEditor->GetCaretXY(), BufferCoord(C.Column, C.Line));
    // The link is used up by the click, so a second release cannot jump again on old data.
    EXPECT_TRUE(E->LinkCategory.empty());
    // The first case leaves lib.php in front, so main.php is brought back before the next one.
    Main->ActivateEditor(E->GetDocumentName(), false);
    Pump();
  }
}

// The gutter, clicked for marks, shows the hand.
TEST_F(EditorPageTest, TheGutterShowsTheHandCursor) {
  TfmEditor* E = Doc("h.html", "a", 1, 1);
  EXPECT_EQ(E->seEditor->GetGutter()->GetCursor(), crHandPoint);
}

}  // namespace
