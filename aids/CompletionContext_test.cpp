// The completion context: the seven checks, whether the popup opens after the last key,
// the order of the lists it is filled with, the tidying after an insertion and the pairs.
#include "aids/CompletionContext.h"

#include <gtest/gtest.h>

#include <vector>

#include "aids/AidsTestUtil.h"
#include "aids/CodeExplorerTree.h"
#include "aids/CompletionLists.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompanionTestUtil.h"

using namespace klv::aids;

namespace {

// "|" marks the caret.
TTextContextSource Src(const std::string& Marked) {
  // The first "|" is cut out and its offset becomes the caret: "a|b" gives the text "ab" with the
  // caret at 1. Without a mark, erase throws std::out_of_range, so the case of an empty text is
  // written as "|".
  size_t Caret = Marked.find('|');
  std::string Text = Marked;
  Text.erase(Caret, 1);
  return TTextContextSource(Text, int64_t(Caret));
}

// The category is written in UTF-8 and converted to code page 1251 before it becomes a
// TExplCategory. The document is fixed to "doc", the name the tests also hand to Rebuild. A record
// with a Class is a member of that class; with the default it stands at document level.
TCodeExplRec Rec(const char* CatUtf8, const char* Name, const char* Add = "", const char* Class = "") {
  return {TExplCategory(Cp1251(CatUtf8)), TCompactText(Name), TCompactText(Add), 0, Class, "doc", 1, 1};
}

class CompletionContextTest : public ::testing::Test {
 protected:
  // The names these tests expect to be known as tags, attributes, CSS properties and JavaScript
  // objects come from the reference tables, which are filled once before the first test of the
  // fixture.
  static void SetUpTestSuite() { aids_test::FillReferenceBase(); }
};

TShiftState Sh(bool Shift, bool Ctrl = false) {
  TShiftState S;
  if (Shift) S.Include(ssShift);
  if (Ctrl) S.Include(ssCtrl);
  return S;
}

}  // namespace

TEST_F(CompletionContextTest, ChecksAndTheLastKeyDecideWhetherThePopupOpens) {
  TCodeExplorerModel Explorer;
  // One variable and one class are enough for the class check: "$obj = new Foo;" before "$obj->"
  // must find Foo, while "$obj = old Foo;" must leave the class empty.
  Explorer.Rebuild({Rec("Переменные", "$obj", "0"), Rec("Классы", "Foo", "")}, "doc", false);
  struct Case {
    const char* Text;
    // A Windows virtual-key code, not a character: 32 is the space bar, 187 the "=" key, 190 the
    // "." key. "color:" must open for 186 and also for 54, both with Shift, so more than one key
    // can stand for the colon.
    uint16_t Key;
    bool Shift;
    // Ctrl with 32 asks for the popup outright: "a foo|" opens with it though no tag, brace or
    // object is found, while "plain text |" after a bare blank stays closed.
    bool Ctrl;
    const char* Want;
    bool Opens;
  };
  // Want: tag/attribute(+ when it has values)/brace word or "-" outside braces/CSS/JS/previous word/class
  const Case Cases[] = {
      {"<table |", 32, false, false, "table//-///table/", true},
      {"< |", 32, false, false, "//-////", false},
      {"<b>text |", 32, false, false, "//-///text/", false},
      {"plain text |", 32, false, false, "//-///text/", false},
      {"<td align=|", 187, false, false, "td/align+/-///align/", true},
      // The tables list address schemes as the values of "href".
      {"<a href=|", 187, false, false, "a/href+/-///href/", true},
      {"<a hreflang=|", 187, false, false, "a/hreflang/-///hreflang/", false},
      {"<td align =|", 187, false, false, "td//-///align/", false},
      {"<td align=le|", 32, false, true, "td/align+/-///align/", true},
      {"body {|", 219, true, false, "//body///body/", true},
      {"body {\r\n color:|", 186, true, false, "//body/color//color/", true},
      {"body {\r\n color:red;|", 186, true, false, "//body///red/", false},
      {"body {\r\n color:|", 54, true, false, "//body/color//color/", true},
      {"{ a } x {|", 219, true, false, "//x///x/", true},
      {"{ a } x|", 219, true, false, "//-///a/", false},
      {"document.|", 190, false, false, "//-//document/document/", true},
      {"document.wr|", 32, false, true, "//-//document/document/", true},
      {"x.|", 190, false, false, "//-///x/", false},
      {"$obj = new Foo;\r\n$obj->|", 190, false, false, "//-///obj/Foo", true},
      {"$obj = new Foo;\r\n$obj -> na|", 190, false, false, "//-///obj/Foo", true},
      {"$obj = old Foo;\r\n$obj->|", 190, false, false, "//-///obj/", false},
      {"$x = new\r\n|", 32, false, false, "//-///new/", true},
      {"require '|", 222, false, false, "//-///require/", true},
      {"$|", 52, true, false, "//-////", true},
      {"a foo|", 32, false, true, "//-///a/", true},
  };
  for (const auto& C : Cases) {
    TTextContextSource S = Src(C.Text);
    TCompletionContext Ctx = FindCompletionContext(S, &Explorer);
    // Folds the context into one string so that a failure shows all the checks at once. "<td
    // align=|" gives "td/align+/-///align/": tag, attribute with values, outside braces, no CSS
    // property, no JavaScript object, previous word "align", no class. The "-" keeps "outside
    // braces" apart from braces with no word before them.
    std::string Got = Ctx.Tag + "/" + Ctx.Attribute + (Ctx.HasValues ? "+" : "") + "/" +
                      (Ctx.InBraces ? Ctx.BraceWord : "-") + "/" + Ctx.CSSProperty + "/" + Ctx.JSObject + "/" +
                      Ctx.PreviousWord + "/" + Ctx.ClassName;
    EXPECT_EQ(Got, C.Want) << C.Text;
    // The context decides together with the key: "<td align=" opens after 187, but "<td align ="
    // does not, because the blank before "=" leaves the attribute empty.
    EXPECT_EQ(CompletionOpens(Ctx, C.Key, Sh(C.Shift, C.Ctrl)), C.Opens) << C.Text;
  }
}

TEST_F(CompletionContextTest, TextHelpers) {
  EXPECT_EQ(ReverseString("abc"), "cba");
  // "-" and "!" count as word characters here, so the run ends at the blank and not before.
  EXPECT_EQ(LeadingWordChars("a-b!c d"), "a-b!c");
  EXPECT_EQ(FirstWordAfterBlanks(" \r\n body{"), "body");
  // Blanks and line breaks are skipped, but nothing else is: the ";" ends the search with an empty
  // word instead of leading on to "body".
  EXPECT_EQ(FirstWordAfterBlanks(" ;body"), "");
  // A digit cannot begin an identifier, so nothing is read after the blanks.
  EXPECT_EQ(ReadIdentifier("  9x"), "");
  EXPECT_EQ(ReadIdentifier("\tFoo()"), "Foo");
  EXPECT_TRUE(IsBlankText(""));
  // Empty text passes this test as it passes IsBlankText, so a caller that needs a name has to
  // test for emptiness itself.
  EXPECT_TRUE(IsIdentifierText(""));
  EXPECT_EQ(StripEnds("\"a\""), "a");
  // Text of a single character comes back whole.
  EXPECT_EQ(StripEnds("a"), "a");
  // Tag names match without regard to case, as CSS property names do below.
  EXPECT_TRUE(IsHTMLTagName("Table"));
  EXPECT_FALSE(IsHTMLTagName(""));
  EXPECT_TRUE(IsCSSPropertyName("COLOR"));
  EXPECT_TRUE(IsJSObjectName("document"));
  struct Pair {
    char In;
    const char* Out;
  };
  // Quotes close with themselves. A letter and a closing bracket have no partner and give "",
  // which a caller can take as "insert nothing".
  for (const Pair& P : {Pair{'(', ")"}, Pair{'\'', "'"}, Pair{'"', "\""}, Pair{'<', ">"}, Pair{'{', "}"},
                        Pair{'[', "]"}, Pair{'a', ""}, Pair{')', ""}})
    EXPECT_EQ(GetClosingPairChar(P.In), P.Out) << P.In;
}

// The answer depends on the text and the fallback language alone, so this test needs neither the
// fixture nor the reference tables.
TEST(ScriptLanguage, TheNearestMarkerBeforeTheCaretOrTheDocumentsLanguage) {
  using L = TScriptLanguage;
  const struct {
    const char* Name;
    const char* Marked;  // "|" the caret
    // Document is the answer when no marker stands before the caret: "if (a < b) docu|" stays
    // JavaScript, since "<" followed by a blank is no marker. After an end marker such as "?>" the
    // answer is Markup.
    L Document, Want;
  } Cases[] = {
      {"a script file", "var d = docu|", L::JavaScript, L::JavaScript},
      {"a page's script", "<p>x</p>\r\n<SCRIPT type=\"text/javascript\">\r\n docu|", L::Markup, L::JavaScript},
      {"after the script", "<script>a()</script>\r\n<p>docu|", L::Markup, L::Markup},
      {"php in a page", "<html><?php\r\n echo str|", L::Markup, L::PHP},
      {"after php", "<?php echo 1; ?> <b>str|", L::Markup, L::Markup},
      {"asp", "<% Response.Wri|", L::Markup, L::VBScript},
      {"after asp", "<% x %> docu|", L::Markup, L::Markup},
      {"a page without scripts", "<p>docu|", L::Markup, L::Markup},
      {"a comparison in a script file", "if (a < b) docu|", L::JavaScript, L::JavaScript},
      {"empty", "|", L::PHP, L::PHP},
  };
  for (const auto& C : Cases) {
    TTextContextSource S = Src(C.Marked);
    EXPECT_EQ(FindScriptLanguage(S, C.Document), C.Want) << C.Name;
  }
  EXPECT_EQ(ScriptLanguageOfHighlighter("JavaScript"), L::JavaScript);
  EXPECT_EQ(ScriptLanguageOfHighlighter("PHP"), L::PHP);
  EXPECT_EQ(ScriptLanguageOfHighlighter("General Multi-Highlighter"), L::Markup);
}

// The global list gives the context language's own kinds first, each part in its order.
TEST_F(CompletionContextTest, TheGlobalListGivesTheLanguagesOwnNamesFirst) {
  aids_test::FillReferenceBase();
  // The explorer stays empty and the contexts below set nothing but Language, so whatever
  // FillCompletion lists comes from the five global pairs.
  TCodeExplorerModel Explorer;
  TCompletionLists Lists;
  // The colour at the front tells the kind of an entry, so these texts carry the colours the
  // global list is built with: $00FF8000 is that of the PHP functions, $007200AE that of the
  // JavaScript objects. An entry with another colour would not be moved to the front for its
  // language.
  const std::pair<const char*, const char*> Global[] = {
      {"\\color{$000000DF}html \\column{}<dd>", "<dd></dd>"},
      {"\\color{$00FF8000}string \\column{}docroot", "docroot()"},
      {"\\color{$00FF8080}ssi \\column{}document_name", "document_name"},
      {"\\color{$00FF8080}ssi \\column{}document_url", "document_url"},
      {"\\color{$007200AE}js object\\column{}document", "document"},
  };
  for (const auto& [Display, Insert] : Global) {
    Lists.RefItemTexts()->Add(Display);
    Lists.RefInsertTexts()->Add(Insert);
  }
  const struct {
    const char* Name;
    TScriptLanguage Language;
    std::vector<std::string> Want;
  } Cases[] = {
      {"javascript",
       TScriptLanguage::JavaScript,
       {"document", "<dd></dd>", "docroot()", "document_name", "document_url"}},
      {"php", TScriptLanguage::PHP, {"docroot()", "<dd></dd>", "document_name", "document_url", "document"}},
      {"markup: as built",
       TScriptLanguage::Markup,
       {"<dd></dd>", "docroot()", "document_name", "document_url", "document"}},
  };
  for (const auto& C : Cases) {
    TCompletionContext Ctx;
    Ctx.Language = C.Language;
    TStringList Items, Inserts;
    FillCompletion(&Items, &Inserts, Lists, Ctx, &Explorer);
    std::vector<std::string> Got;
    for (int32_t I = 0; I < Inserts.GetCount(); ++I) Got.push_back(Inserts[I]);
    EXPECT_EQ(Got, C.Want) << C.Name;
    // Stops the case here if the lists differ in length, because the loop below reads both with
    // one index.
    ASSERT_EQ(Items.GetCount(), Inserts.GetCount()) << C.Name;
    // The insertion is longer than the name shown, so its first three characters are looked for:
    // "<dd></dd>" is sought as "<dd" in the display of "<dd>". This shows that both lists were
    // reordered in the same way.
    for (int32_t I = 0; I < Items.GetCount(); ++I)
      EXPECT_NE(Items[I].find(Inserts[I].substr(0, 3)), std::string::npos) << C.Name << ": pairs kept";
  }
}

TEST_F(CompletionContextTest, FillCompletionOrder) {
  TCodeExplorerModel Explorer;
  // One record of each kind, so that a context shows which kinds it lets in. The member "$m"
  // belongs to class C, and the file and the address keep their quotes in the name.
  Explorer.Rebuild({Rec("Переменные", "$a", "0"), Rec("Функции", "f()", "function f($x)"), Rec("Классы", "C", "5|9"),
                    Rec("Переменные", "$m", "6", "C"), Rec("Файлы", "\"x.php\""), Rec("Адреса", "\"http://e.org\"")},
                   "doc", false);
  TCompletionLists Lists;
  Lists.RefItemTexts()->Add("GLOBAL");
  Lists.RefInsertTexts()->Add("global");
  TStringList Items, Inserts;
  // Refills the same two lists for the context at the mark and returns the last insertion, which
  // tells whether the global list really comes at the end. FillCompletion empties the lists
  // itself; the count of 3 after the second call depends on that.
  auto Fill = [&](const char* Marked) {
    TTextContextSource S = Src(Marked);
    FillCompletion(&Items, &Inserts, Lists, FindCompletionContext(S, &Explorer), &Explorer);
    EXPECT_EQ(Items.GetCount(), Inserts.GetCount()) << Marked;
    return Inserts.GetCount() > 0 ? Inserts[Inserts.GetCount() - 1] : std::string();
  };
  // Ctrl+Space after "href=": files and addresses, variables and functions, the tag's
  // attributes, then the global list; no window message is processed meanwhile.
  const int PassesBefore = aids_test::MessagePasses;
  EXPECT_EQ(Fill("<a href=|"), "global");
  EXPECT_EQ(aids_test::MessagePasses, PassesBefore);
  ASSERT_GE(Inserts.GetCount(), 6);
  EXPECT_EQ(Inserts[0], "http://e.org");
  // rfind with position 0 can match at the start only, so the result 0 means that the display
  // begins with this colour and word.
  EXPECT_EQ(Items[0].rfind("\\color{$000DC8AC}addr", 0), 0u);
  EXPECT_EQ(Inserts[1], "x.php");
  EXPECT_EQ(Items[1].rfind("\\color{$002291AC}file", 0), 0u);
  EXPECT_EQ(Inserts[2], "$a");
  EXPECT_EQ(Items[2], "\\color{$00D9D900}var\\column{}\\style{+B}\\color{clBlack}$a");
  EXPECT_EQ(Inserts[3], "f()");
  EXPECT_NE(Items[3].find("\\style{+B}"), std::string::npos);
  EXPECT_GT(Inserts.GetCount(), 6);  // the tag's attributes and events follow
  // "$": the document's variables first.
  Fill("$|");
  EXPECT_EQ(Inserts[0], "$a");
  // "$a", "f()" and the global entry. The class, its member, the file and the address do not
  // belong after a "$".
  EXPECT_EQ(Inserts.GetCount(), 3);
  // "new ": classes first.
  Fill("$o = new |");
  // The previous word "new" brings the classes in, ahead of the variables and functions.
  EXPECT_EQ(Inserts[0], "C");
  EXPECT_EQ(Items[0], "\\color{$008A008A}class\\column{}\\style{+B}\\color{clBlack}C");
}

// An explorer of more names than the limit lists only those that begin with the typed
// word (as the popup matches them: ASCII letters without case), the first of them in its
// order up to the limit, and says so; one within the limit lists all as before.
TEST_F(CompletionContextTest, ABigExplorerListsOnlyTheNamesThatBeginWithTheTypedWord) {
  std::vector<TCodeExplRec> Recs;
  // With the three below this makes 33 records, so a limit of 100 lists them all and the limits of
  // 20, 10 and 5 narrow the list. The expected names come in text order, not in the order added:
  // "$v10" follows "$v1" and precedes "$v2".
  for (int I = 0; I < 30; ++I) Recs.push_back(Rec("Переменные", ("$v" + std::to_string(I)).c_str(), "0"));
  Recs.push_back(Rec("Переменные", "$Value", "0"));
  Recs.push_back(Rec("Функции", "vet()", "function vet()"));
  Recs.push_back(Rec("Классы", "Vector", "5|9"));
  TCodeExplorerModel Explorer;
  Explorer.Rebuild(Recs, "doc", false);
  TCompletionLists Lists;
  Lists.RefItemTexts()->Add("GLOBAL");
  Lists.RefInsertTexts()->Add("global");
  struct Case {
    const char* Name;
    const char* Marked;
    // Handed to FillCompletion on its own, apart from the context. The "$" is part of a name:
    // "$v1" matches "$v1" and "$v10" to "$v19", eleven names, while "v" matches "Vector" and
    // "vet()" but none of the variables.
    std::string Typed;
    size_t Limit;
    bool Narrowed;
    std::vector<std::string> Want;  // the explorer's names listed, in order
  } Cases[] = {
      {"within the limit: all", "$|", "$", 100, false, {}},
      {"beyond it: those of the typed word",
       "$v1|",
       "$v1",
       20,
       true,
       {"$v1", "$v10", "$v11", "$v12", "$v13", "$v14", "$v15", "$v16", "$v17", "$v18", "$v19"}},
      {"case ignored", "$VAL|", "$VAL", 20, true, {"$Value"}},
      {"the limit cuts the first in order", "$|", "$", 5, true, {"$v0", "$v1", "$v10", "$v11", "$v12"}},
      {"a class after new, then the functions", "$o = new v|", "v", 10, true, {"Vector", "vet()"}},
  };
  for (const Case& C : Cases) {
    TStringList Items, Inserts;
    TTextContextSource S = Src(C.Marked);
    const bool Narrowed =
        FillCompletion(&Items, &Inserts, Lists, FindCompletionContext(S, &Explorer), &Explorer, C.Typed, C.Limit);
    EXPECT_EQ(Narrowed, C.Narrowed) << C.Name;
    std::vector<std::string> Got;
    // Collects the explorer's part, which ends where the global entry begins.
    for (int32_t I = 0; I < Inserts.GetCount() && Inserts[I] != "global"; ++I) Got.push_back(Inserts[I]);
    ASSERT_EQ(Items.GetCount(), Inserts.GetCount()) << C.Name;
    // 33 records less the class make 32 names, as classes are listed after "new" and the text here
    // is a bare "$".
    if (!C.Narrowed)
      EXPECT_EQ(Got.size(), Recs.size() - 1) << C.Name << ": every variable and function, the class aside";
    else
      EXPECT_EQ(Got, C.Want) << C.Name;
  }
}

TEST_F(CompletionContextTest, ClassMembersComeFirstAndAreLeftOutOfTheVariables) {
  TCodeExplorerModel Explorer;
  // The plain variable "m" has the same name as the member "$m" of class C once the "$" is
  // dropped, which is the clash this test is about.
  Explorer.Rebuild({Rec("Переменные", "$o", "0"), Rec("Переменные", "m"), Rec("Классы", "C", "5|9"),
                    Rec("Переменные", "$m", "6", "C"), Rec("Функции", "go()", "function go()", "C")},
                   "doc", false);
  TCompletionLists Lists;
  // The global lists are left empty, so the three entries counted below all come from the
  // explorer.
  TStringList Items, Inserts;
  TTextContextSource S = Src("$o = new C;\r\n$o->|");
  TCompletionContext Ctx = FindCompletionContext(S, &Explorer);
  // Without the class no members would be listed and the checks below would fail for another
  // reason, so the test stops here.
  ASSERT_EQ(Ctx.ClassName, "C");
  FillCompletion(&Items, &Inserts, Lists, Ctx, &Explorer);
  ASSERT_EQ(Inserts.GetCount(), 3);
  EXPECT_EQ(Inserts[0], "m");  // a variable member inserts its name without "$"
  EXPECT_EQ(Inserts[1], "go()");
  EXPECT_EQ(Inserts[2], "$o");  // "m" of the variables is a member: left out
}

namespace {
// Brings the edit control and SetText from the base fixture. It fills no reference tables; a test
// that needs them does so itself.
class AfterCompletionTest : public KlvCompanionTest {};
}  // namespace

TEST_F(AfterCompletionTest, TidyingAfterAnInsertion) {
  struct Case {
    const char* Line;
    const char* V;
    const char* Want;
    // Column after the tidying, counted from 1. For "abs()" 5 is between the brackets, for
    // "<table></table>" 8 is between the tags, and for "<br>" 4 is just before ">".
    int Caret;
    // The keys asked for: "32+sc" is Space with Shift and Ctrl, the shortcut of the parameter
    // popup. "187" follows "align=" after its "=" was taken out of the text, so that pressing it
    // puts it back and opens the values.
    const char* Keys;
  };
  const Case Cases[] = {
      {"abs()|", "abs()", "abs()", 5, "32+sc"},
      {"abs()|()", "abs()", "abs()", 5, "32+sc"},
      {"abs()|($x)", "abs()", "abs($x)", 5, "32+sc"},
      {"<table></table>|", "<table></table>", "<table></table>", 8, ""},
      {"<br>|>", "<br>", "<br>", 4, "32"},
      {"<br/>|/>", "<br/>", "<br/>", 4, "32"},
      {"<!--  -->|", "<!--  -->", "<!--  -->", 6, ""},
      {"align=|", "align=", "align", 6, "187"},
      {"align=|=", "align=", "align", 6, "187"},
      {"ab|()", "ab", "ab()", 3, ""},
  };
  for (const auto& C : Cases) {
    std::string Line = C.Line;
    size_t Caret = Line.find('|');
    Line.erase(Caret, 1);
    SetText(Line);
    // The caret offset counts from 0 and columns from 1, hence the 1 added.
    Edit->SetCaretXY(BufferCoord(int32_t(Caret) + 1, 1));
    std::string Keys;
    // Records the keys in place of PostKey, so nothing reaches the input queue and the text is
    // seen as it is before the key takes effect. That is why "<br>" shows no blank yet.
    AfterCodeCompletion(Edit, C.V, [&](uint16_t Key, uint32_t Shift, bool) {
      Keys += std::to_string(Key);
      if (Shift) Keys += std::string("+") + ((Shift & kPostShift) ? "s" : "") + ((Shift & kPostCtrl) ? "c" : "");
    });
    EXPECT_EQ(Edit->GetLineText(), C.Want) << C.Line;
    EXPECT_EQ(Edit->GetCaretX(), C.Caret) << C.Line;
    EXPECT_EQ(Keys, C.Keys) << C.Line;
  }
}

// The blank typed inside a tag for its attributes goes when the popup closed without a
// choice, only while it stands where it was typed with the caret after it.
TEST_F(AfterCompletionTest, TheBlankForATagsAttributesIsWithdrawnOnlyWhereItWasTyped) {
  struct Case {
    const char* Name;
    const char* Line;  // "|" the caret
    // Counted from 1. The blank of "<input |>" is at 7 and the caret at 8; once it is withdrawn,
    // "<input>" has 7 characters and the caret at 8 is past the ">".
    int32_t Col;       // where the blank was typed
    const char* Want;
    int32_t Caret;
    bool Withdrawn;
  };
  const Case Cases[] = {
      {"html tag", "<input |>", 7, "<input>", 8, true},
      {"wml tag", "<br |/>", 4, "<br/>", 6, true},
      {"text follows the tag", "<br |> text", 4, "<br> text", 5, true},
      {"an attribute typed", "<input t|>", 7, "<input t>", 9, false},
      {"caret moved away", "<input >|", 7, "<input >", 9, false},
      {"no tag end after it", "<input |x", 7, "<input x", 8, false},
      {"the blank is gone", "<input|>", 7, "<input>", 7, false},
  };
  for (const auto& C : Cases) {
    std::string Line = C.Line;
    const size_t Caret = Line.find('|');
    Line.erase(Caret, 1);
    SetText(Line);
    Edit->SetCaretXY(BufferCoord(int32_t(Caret) + 1, 1));
    EXPECT_EQ(WithdrawTagBlank(Edit, 1, C.Col), C.Withdrawn) << C.Name;
    EXPECT_EQ(Edit->GetLineText(), C.Want) << C.Name;
    EXPECT_EQ(Edit->GetCaretX(), C.Caret) << C.Name;
  }
  SetText("<input >");
  // Blank, caret and tag end all fit here; the line number alone is wrong, and that has to be
  // enough to leave the text as it is.
  Edit->SetCaretXY(BufferCoord(8, 1));
  EXPECT_FALSE(WithdrawTagBlank(Edit, 2, 7)) << "another line";
  // AfterCodeCompletion says when its key is that blank.
  auto Posts = [&](const char* Text, int32_t Col, const char* V) {
    // Col is the column right after the inserted text, 5 for the four characters of "<br>".
    SetText(Text);
    Edit->SetCaretXY(BufferCoord(Col, 1));
    return AfterCodeCompletion(Edit, V, [](uint16_t, uint32_t, bool) {});
  };
  EXPECT_TRUE(Posts("<br>", 5, "<br>"));
  EXPECT_TRUE(Posts("<br/>", 6, "<br/>"));
  // No key is pressed here, as the caret goes between the two tags.
  EXPECT_FALSE(Posts("<table></table>", 16, "<table></table>"));
  // Space is pressed here too, but with Shift and Ctrl for the parameters, so it types no blank
  // that could be withdrawn later.
  EXPECT_FALSE(Posts("abs()", 6, "abs()"));
}

TEST_F(AfterCompletionTest, TheEditControlReadsAsThePlainText) {
  aids_test::FillReferenceBase();
  TCodeExplorerModel Explorer;
  Explorer.Rebuild({Rec("Переменные", "$obj", "3"), Rec("Классы", "Foo", "")}, "doc", false);
  for (const char* Marked : {"body {\r\n\r\n color:|", "x\r\n$obj = new Foo;\r\n$obj->|", "new\r\n\r\n|",
                             "{ a }\r\nx {|", "<table |", "|", "a\r\n|b"}) {
    std::string Text = Marked;
    size_t Caret = Text.find('|');
    Text.erase(Caret, 1);
    SetText(Text);
    // The caret's line and column from its offset.
    int32_t Line = 1, Col = 1;
    for (size_t I = 0; I < Caret; ++I) {
      if (Text[I] == '\r') {
        ++Line;
        Col = 1;
        ++I;
      } else
        ++Col;
    }
    Edit->SetCaretXY(BufferCoord(Col, Line));
    // Made after the text and the caret are set: the source keeps the caret position it was built
    // with, so a later move would not reach it.
    TEditContextSource E(Edit);
    TTextContextSource T(Text, int64_t(Caret));
    TCompletionContext A = FindCompletionContext(E, &Explorer), B = FindCompletionContext(T, &Explorer);
    EXPECT_EQ(
        A.Tag + "/" + A.Attribute + "/" + A.BraceWord + "/" + A.CSSProperty + "/" + A.PreviousWord + "/" + A.ClassName,
        B.Tag + "/" + B.Attribute + "/" + B.BraceWord + "/" + B.CSSProperty + "/" + B.PreviousWord + "/" + B.ClassName)
        << Marked;
    // Compared apart from the string above, where braces with no word before them and no braces at
    // all look the same.
    EXPECT_EQ(A.InBraces, B.InBraces) << Marked;
    // Two sources that both found nothing would agree as well, so the class is also checked by
    // name.
    if (std::string(Marked).find("->") != std::string::npos) EXPECT_EQ(A.ClassName, "Foo");
  }
}
