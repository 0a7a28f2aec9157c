// Tests of the reference base tables: counts, quoted rows, the lookups the readers make,
// the shared value lists and what the fill and free routines create, copy and release.
#include "refbase/uBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"

namespace {

// The lifecycle test sets this to zero before each step and reads it after. Elsewhere it just runs
// on.
int Passes = 0;
void CountPass() { ++Passes; }

// The order matters, since the tests compare the whole list and not merely its contents.
std::vector<std::string> TestFonts = {"Arial", "Courier New", "Tahoma"};
void FixedFonts(TStrings* Into) {
  for (const auto& F : TestFonts) Into->Add(F);
}

// A vector can be compared in one EXPECT_EQ, which prints both lists when they differ. The list
// must not be null.
std::vector<std::string> LinesOf(const TStrings* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
  return R;
}

std::vector<std::string> Digits() { return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}; }
// These are the sixteen colours in the order of the shared list. Many tests compare against them
// line by line, so a change of order fails as surely as a missing name.
std::vector<std::string> Colors() {
  return {"black",  "maroon", "green", "olive",  "navy", "purple",  "teal", "gray",
          "silver", "red",    "lime",  "yellow", "blue", "fuchsia", "aqua", "white"};
}
// A is taken by value, so the caller's list stays unchanged and temporaries can be passed
// directly.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Counts the list objects a table holds.
template <class T, class... F>
int CountLists(const T* Table, int32_t Count, F T::*... Lists) {
  int N = 0;
  // The fold adds 1 for each named list that exists in the row. The 112 HTML tags with three lists
  // each give 336 after a fill and 0 after a free.
  for (int32_t I = 0; I < Count; ++I) N += ((Table[I].*Lists ? 1 : 0) + ...);
  return N;
}

// Every table of the reference base filled once for the whole suite, with a counting
// message pump and fixed fonts; the free routines are tested on their own fills.
class RefBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    SetReferenceFontSource(&FixedFonts);
    // The shared lists come before the table fills, because the attributes and the CSS properties
    // take copies of them. The font source has to be set earlier still, as the font list is built
    // from it.
    CreateValueLists();
    FillHTMLTags();
    FillWMLTags();
    FillAttributes();
    FillAttrValues();
    FillEvents();
    FillJS();
    FillJSProps();
    FillJSMethods();
    FillCSS();
    FillCSSVals();
  }
  static void TearDownTestSuite() {
    // The hooks are cleared but the tables are not freed, so they stay filled after the suite.
    SetReferenceMessagePump(nullptr);
    SetReferenceFontSource(nullptr);
  }
};

// --- Shared value lists ------------------------------------------------------

TEST_F(RefBase, SharedListsHoldColoursDigitsAndTheScreenFonts) {
  // The comparisons below read all three lists, so a missing one has to stop the test.
  ASSERT_TRUE(ColorList && DigitList && FontList);
  EXPECT_EQ(LinesOf(ColorList.get()), Colors());
  EXPECT_EQ(LinesOf(DigitList.get()), Digits());
  EXPECT_EQ(LinesOf(FontList.get()), TestFonts);
  // The pointers are compared, not the lines: both names must refer to one and the same list
  // object.
  EXPECT_EQ(ColorValueList.get(), ColorList.get());
}

TEST(RefBaseValueLists, CopiesSurviveTheSharedListsAndTheirChanges) {
  SetReferenceMessagePump(&CountPass);
  SetReferenceFontSource(&FixedFonts);
  CreateValueLists();
  FillAttributes();
  // The font is removed after the attributes were filled. If "face" merely pointed to the shared
  // list, it would now show two fonts instead of three.
  FontList->Delete(0);
  FreeValueLists();
  // All three pointers are empty after the free, yet the comparisons below still find the full
  // lists, so the attributes must own their copies.
  EXPECT_FALSE(ColorList || DigitList || FontList);
  const int32_t Face = IndexOfAttribute("face");
  EXPECT_EQ(LinesOf(AttributeTable[Face].Values.get()), TestFonts);
  EXPECT_EQ(LinesOf(AttributeTable[IndexOfAttribute("bgcolor")].Values.get()), Colors());
  // The attributes are freed and filled again so that this test leaves them as complete as it
  // found them.
  FreeAttributes();
  // The suite's fill is the one the other tests read.
  CreateValueLists();
  FillAttributes();
  SetReferenceMessagePump(nullptr);
  SetReferenceFontSource(nullptr);
}

TEST(RefBaseValueLists, NoScreenFontsLeavesFaceWithoutValues) {
  SetReferenceMessagePump(&CountPass);
  // A lambda without captures converts to the plain function pointer the setter takes. This one
  // adds nothing, which stands for a screen without fonts.
  SetReferenceFontSource([](TStrings*) {});
  CreateValueLists();
  EXPECT_EQ(FontList->GetCount(), 0);
  FillAttributes();
  // The list object still exists and is merely empty, so readers can ask for its count without a
  // null test.
  EXPECT_EQ(AttributeTable[IndexOfAttribute("face")].Values->GetCount(), 0);
  // The colours do not depend on the font source and keep their sixteen lines.
  EXPECT_EQ(AttributeTable[IndexOfAttribute("color")].Values->GetCount(), 16);
  FreeAttributes();
  SetReferenceFontSource(&FixedFonts);
  // The shared lists must be built again after the fonts are put back. A new font source alone
  // would leave the font list empty, and "face" with it.
  CreateValueLists();
  FillAttributes();
  SetReferenceMessagePump(nullptr);
  SetReferenceFontSource(nullptr);
}

// --- HTML tags ---------------------------------------------------------------

TEST_F(RefBase, HtmlTagCountsAndQuotedRows) {
  // The totals cover the whole table, so a line lost or added in a row that is not quoted below
  // still shows.
  int Lines = 0, Attrs = 0, Events = 0, Empties = 0;
  for (const auto& T : HTMLTagTable) {
    ASSERT_TRUE(T.Description && T.Attributes && T.Events) << T.Name;
    Lines += T.Description->GetCount();
    Attrs += T.Attributes->GetCount();
    Events += T.Events->GetCount();
    // The flag counts as 0 or 1, so the sum is the number of tags marked empty.
    Empties += T.Empty;
  }
  EXPECT_EQ(Lines, 130);
  EXPECT_EQ(Attrs, 1093);
  EXPECT_EQ(Events, 2531);
  EXPECT_EQ(Empties, 16);
  EXPECT_EQ(HTMLTagTable[0].Name, "HTML");
  // The comment tag has two blanks inside its name, and the lookup needs them both.
  EXPECT_EQ(HTMLTagTable[37].Name, "!--  --");
  EXPECT_EQ(HTMLTagTable[111].Name, "SPACER");
  EXPECT_EQ(HTMLTagTable[37].Category, Cp1251("Структура тела документа"));
  EXPECT_EQ(HTMLTagTable[36].Category, Cp1251("Символы и текст"));
  EXPECT_EQ(HTMLTagTable[HTMLTagCount - 1].Category, Cp1251("Специальные теги"));
  EXPECT_EQ(LinesOf(HTMLTagTable[IndexOfHTMLTag("H1")].Description.get()),
            std::vector<std::string>{Cp1251("Элемент <H1> позволяет создать заголовок 1-го уровня.")});
  EXPECT_EQ(HTMLTagTable[IndexOfHTMLTag("BR")].Description->Get(0),
            Cp1251("Конец строки. Вынужденный перенос. Закрывающий тег не ставится."));
  EXPECT_EQ(HTMLTagTable[37].Description->Get(0), Cp1251("Комментарий. Закрывающий тег не ставится."));
  EXPECT_EQ(HTMLTagTable[IndexOfHTMLTag("TABLE")].Description->Get(0),
            Cp1251("Тег <TABLE> позволяет вставить таблицу в документ. Данный тег должен так же "
                   "содержать другие элементы: строки, колонки, ячейки и т.д."));
  EXPECT_EQ(HTMLTagTable[IndexOfHTMLTag("HEAD")].Description->GetCount(), 3);
}

TEST_F(RefBase, HtmlLookupUpperCasesTheWord) {
  struct Case {
    const char* Word;
    int32_t Index;
  };
  // The spelling of the word may differ in case, but it must match as a whole: "imgx" gives -1
  // although "IMG" exists, and so does an empty word.
  for (Case C : {Case{"img", 26}, Case{"Img", 26}, Case{"IMG", 26}, Case{"html", 0}, Case{"spacer", 111},
                 Case{"!--  --", 37}, Case{"imgx", -1}, Case{"", -1}})
    EXPECT_EQ(IndexOfHTMLTag(C.Word), C.Index) << C.Word;
  const THTMLTags& Img = HTMLTagTable[26];
  EXPECT_TRUE(Img.Empty);
  EXPECT_EQ(Img.Attributes->GetCount(), 28);
  EXPECT_EQ(Img.Events->GetCount(), 39);
}

TEST_F(RefBase, HtmlEmptyFlagsAndClosingSentence) {
  // These are the sixteen tags counted in the test above. The loop compares in both directions, so
  // a flag set on any other tag fails as well.
  const std::vector<std::string> Empty = {"!DOCTYPE", "BASE",  "BASEFONT", "ISINDEX", "LINK",    "META",
                                          "AREA",     "HR",    "IMG",      "BR",      "!--  --", "COL",
                                          "FRAME",    "INPUT", "KEYGEN",   "PARAM"};
  const std::string Closing = Cp1251("Закрывающий тег не ставится.");
  for (const auto& T : HTMLTagTable) {
    const bool Listed = std::find(Empty.begin(), Empty.end(), T.Name) != Empty.end();
    EXPECT_EQ(T.Empty, Listed) << T.Name;
    const std::string Last = T.Description->Get(T.Description->GetCount() - 1);
    // The size is tested first because the subtraction is unsigned and would wrap for a line
    // shorter than the closing sentence.
    const bool Ends =
        Last.size() >= Closing.size() && Last.compare(Last.size() - Closing.size(), Closing.size(), Closing) == 0;
    // "COL" and "FRAME" are marked empty but lack the sentence, so fourteen of the sixteen tags
    // end with it. No unmarked tag may end with it.
    EXPECT_EQ(Ends, Listed && T.Name != "COL" && T.Name != "FRAME") << T.Name;
  }
  EXPECT_FALSE(HTMLTagTable[IndexOfHTMLTag("WBR")].Empty);
}

TEST_F(RefBase, HtmlQuotedAttributeAndEventRows) {
  // The result of the lookup is used as an index unchecked, so these helpers may be given only
  // tags that exist; -1 would point before the table.
  auto Attrs = [](const char* Tag) { return LinesOf(HTMLTagTable[IndexOfHTMLTag(Tag)].Attributes.get()); };
  auto Events = [](const char* Tag) { return LinesOf(HTMLTagTable[IndexOfHTMLTag(Tag)].Events.get()); };
  EXPECT_EQ(Attrs("HTML"), (std::vector<std::string>{"dir", "lang", "version", "title"}));
  const auto Select = Attrs("SELECT");
  ASSERT_EQ(Select.size(), 19u);
  EXPECT_EQ(Select[4], "multiple");
  // "multiple" stands twice in this list, at 4 and 16, which goes with the two rows of that name
  // in the attribute table.
  EXPECT_EQ(Select[16], "multiple");
  EXPECT_EQ(Attrs("FONT"), (std::vector<std::string>{"class", "color", "face", "id", "lang", "size", "style", "title",
                                                     "dir", "language", "point-size", "weight"}));
  EXPECT_EQ(Attrs("INPUT").back(), "emptyok");
  EXPECT_EQ(Attrs("IMG").back(), "localsrc");
  EXPECT_EQ(Attrs("OBJECT").size(), 27u);
  // These seven attributes recur in many tags. "KBD" has exactly these, while "VAR" and "FIELDSET"
  // put one of their own in front.
  const std::vector<std::string> Std = {"class", "id", "lang", "style", "title", "dir", "language"};
  EXPECT_EQ(Attrs("KBD"), Std);
  EXPECT_EQ(Attrs("VAR"), Concat({"cite"}, Std));
  EXPECT_EQ(Attrs("FIELDSET"), Concat({"align"}, Std));
  // The list of "ADDRESS" serves as the yardstick. Its size and both ends are checked first, so
  // the comparisons with the other tags cannot pass on an empty list.
  const std::vector<std::string> Ev32 = Events("ADDRESS");
  ASSERT_EQ(Ev32.size(), 32u);
  EXPECT_EQ(Ev32.front(), "onblur");
  EXPECT_EQ(Ev32.back(), "onselectstart");
  for (const char* Tag : {"H6", "P", "DFN", "NOBR", "UL", "DD"}) EXPECT_EQ(Events(Tag), Ev32) << Tag;
  for (const char* Tag : {"HTML", "HEAD", "BASE", "BASEFONT", "TITLE", "BGSOUND"})
    EXPECT_EQ(Events(Tag), std::vector<std::string>{"onreadystatechange"}) << Tag;
  EXPECT_EQ(Events("STYLE"), std::vector<std::string>{"onerror"});
  EXPECT_EQ(Events("COL").size(), 11u);
  const auto Form = Events("FORM");
  ASSERT_EQ(Form.size(), 34u);
  // The two events of a form stand in the middle of the list, at 12 and 13. Quoting the neighbour
  // at 14 pins their place as well as their presence.
  EXPECT_EQ(Form[12], "onreset");
  EXPECT_EQ(Form[13], "onsubmit");
  EXPECT_EQ(Form[14], "onbeforecopy");
  EXPECT_EQ(Events("BODY")[5], "onload");
}

// --- WML tags ----------------------------------------------------------------

TEST_F(RefBase, WmlTagsRowsAndLookup) {
  int Lines = 0;
  for (const auto& T : WMLTagTable) {
    ASSERT_TRUE(T.Syntax && T.Description && T.Attributes) << T.Name;
    // The sum below covers descriptions only, so the single line of syntax is checked tag by tag.
    EXPECT_EQ(T.Syntax->GetCount(), 1) << T.Name;
    Lines += T.Description->GetCount();
  }
  EXPECT_EQ(Lines, 56);
  EXPECT_EQ(IndexOfWMLTag("noop"), 15);
  // The word is lowered before the search, so "P" finds "p". "body" is an HTML tag with no WML row
  // and gives -1.
  EXPECT_EQ(IndexOfWMLTag("P"), 19);
  EXPECT_EQ(IndexOfWMLTag("body"), -1);
  EXPECT_FALSE(WMLTagTable[19].Empty);
  for (const char* Name : {"br", "img", "input", "meta", "noop", "postfield", "setvar", "timer", "access"})
    EXPECT_TRUE(WMLTagTable[IndexOfWMLTag(Name)].Empty) << Name;
  EXPECT_EQ(WMLTagTable[IndexOfWMLTag("b")].Description->Get(0), Cp1251("Отображает текст полужирным шрифтом"));
  EXPECT_EQ(WMLTagTable[28].Description->Get(0), Cp1251("Определяет данные одной ячейки таблицы"));
  EXPECT_EQ(WMLTagTable[33].Description->Get(0), Cp1251("Определяет начало и конец WML-страницы"));
  EXPECT_EQ(WMLTagTable[1].Syntax->Get(0), "<head><acces domain=\" domain\" path=\"path\"/></head>");
  EXPECT_EQ(WMLTagTable[4].Syntax->Get(0), "<br/>");
  EXPECT_EQ(LinesOf(WMLTagTable[5].Attributes.get()),
            (std::vector<std::string>{"title", "id", "newcontext", "ordered", "onenterforward", "onenterbackward",
                                      "ontimer"}));
  EXPECT_EQ(WMLTagTable[IndexOfWMLTag("input")].Description->GetCount(), 4);
}

// --- Attributes, values, events ----------------------------------------------

TEST_F(RefBase, AttributeRowsFlagsAndValueLists) {
  // Two kinds of empty list are told apart: attributes that take no value, and attributes that
  // take one but have no fixed choices to offer.
  int NoValue = 0, EmptyLists = 0;
  for (const auto& A : AttributeTable) {
    ASSERT_TRUE(A.Values) << A.Name;
    NoValue += A.NoValue;
    // The comparison is evaluated before the addition, so each empty list adds 1.
    EmptyLists += A.Values->GetCount() == 0;
    if (A.NoValue) {
      EXPECT_EQ(A.Values->GetCount(), 0) << A.Name;
    }
  }
  EXPECT_EQ(NoValue, 14);
  // The 14 attributes without a value and the 67 without offered choices make 81 empty lists.
  EXPECT_EQ(EmptyLists, 14 + 67);
  auto Values = [](const char* Name) { return LinesOf(AttributeTable[IndexOfAttribute(Name)].Values.get()); };
  EXPECT_EQ(Values("bgcolor"), Colors());
  EXPECT_EQ(Values("border"), Digits());
  // The shared digits come first here and "infinite" after them, eleven lines in all. In "size"
  // below it is the other way round: two own values, then the digits.
  EXPECT_EQ(Values("loop"), Concat(Digits(), {"infinite"}));
  EXPECT_EQ(Values("size"), Concat({"+1", "-1"}, Digits()));
  EXPECT_EQ(Values("face"), TestFonts);
  EXPECT_EQ(Values("accept").size(), 37u);
  EXPECT_EQ(Values("accept")[27], AttrValueTable[200].Value);
  EXPECT_EQ(Values("lang").size(), 120u);
  EXPECT_EQ(Values("lang")[2], "sq");
  EXPECT_EQ(Values("lang").back(), "ja");
  EXPECT_EQ(Values("type").size(), 22u);
  EXPECT_EQ(AttributeTable[IndexOfAttribute("align")].Description, Cp1251("Выравнивание"));
  EXPECT_EQ(AttributeTable[IndexOfAttribute("nowrap")].Description,
            Cp1251("Этот атрибут не позволяет тексту, содержащемуся в ячейке, переноситься"));
  EXPECT_EQ(AttributeTable[IndexOfAttribute("face")].Description,
            Cp1251("Определяет список имён используемых шрифтов. Шрифты должны разделяться запятой и "
                   "указываться в нужном порядке."));
}

TEST_F(RefBase, AttributeLookupFindsTheFirstMultiple) {
  // Two rows have this name, 89 and 167, and the search stops at the first. The second can be read
  // only by its index, as is done below.
  EXPECT_EQ(IndexOfAttribute("multiple"), 89);
  EXPECT_TRUE(AttributeTable[89].NoValue);
  EXPECT_EQ(AttributeTable[89].Values->GetCount(), 0);
  EXPECT_EQ(LinesOf(AttributeTable[167].Values.get()), (std::vector<std::string>{"true", "false"}));
  struct Case {
    const char* Word;
    int32_t Index;
  };
  // The cases include the first row, 0, and the last, 171. "onclick" is an event and not an
  // attribute, so it gives -1.
  for (Case C : {Case{"MAXLENGTH", 85}, Case{"standby", 122}, Case{"Point-Size", 101}, Case{"abbr", 0},
                 Case{"iname", 171}, Case{"onclick", -1}})
    EXPECT_EQ(IndexOfAttribute(C.Word), C.Index) << C.Word;
}

TEST_F(RefBase, AttrValueLookupIgnoresCaseOnBothSides) {
  struct Case {
    const char* Word;
    int32_t Index;
  };
  // Case is ignored in the word and in the row, so "A" and "a" both give 81. Lowering the word
  // alone would miss any row spelled with a capital.
  for (Case C :
       {Case{"A", 81}, Case{"a", 81}, Case{"ltr", 0}, Case{"NO", 32}, Case{"alternate", 57}, Case{"TEXT", 68},
        Case{"i", 83}, Case{"text/CSS", 85}, Case{"true", 160}, Case{"X", 331}, Case{"nowrap", 335}, Case{"xyz", -1}})
    EXPECT_EQ(IndexOfAttrValue(C.Word), C.Index) << C.Word;
  // The ten rows 20 to 29 share one description. The nine rows at 109 and the nine at 118 each
  // have another, so a row that slips across a boundary is caught.
  for (int I = 20; I <= 29; ++I) EXPECT_EQ(AttrValueTable[I].Description, Cp1251("Простое целочисленное значение"));
  for (int I = 109; I <= 117; ++I)
    EXPECT_EQ(AttrValueTable[I].Description, Cp1251("Точный размер в точках (1 точка = 1/72 дюйма)"));
  for (int I = 118; I <= 126; ++I) EXPECT_EQ(AttrValueTable[I].Description, Cp1251("Целочисленное значение"));
  EXPECT_EQ(AttrValueTable[IndexOfAttrValue("sq")].Description, Cp1251("Албанский"));
  EXPECT_EQ(AttrValueTable[IndexOfAttrValue("en-us")].Description, Cp1251("Английский (США)"));
  EXPECT_EQ(AttrValueTable[330].Description, Cp1251("WML - Format - Любая цифра"));
  EXPECT_EQ(AttrValueTable[0].Description, Cp1251("Слева направо"));
  EXPECT_EQ(AttrValueTable[4].Description, Cp1251("Черный цвет"));
  EXPECT_EQ(AttrValueTable[IndexOfAttrValue("_blank")].Description, Cp1251("Открытие в новом окне"));
  EXPECT_EQ(AttrValueTable[IndexOfAttrValue("infinite")].Description, Cp1251("Бесконечно"));
  EXPECT_EQ(AttrValueTable[200].Description, Cp1251("Документ RTF"));
  // Searching backwards from position 0 can match only at the start, so this tests for the common
  // beginning of the six descriptions.
  for (int I = 328; I <= 333; ++I)
    EXPECT_EQ(AttrValueTable[I].Description.rfind(Cp1251("WML - Format - "), 0), 0u) << I;
}

TEST_F(RefBase, EventRowsAndLookup) {
  EXPECT_EQ(EventTable[0].Name, "onabort");
  EXPECT_EQ(EventTable[62].Name, "onstop");
  EXPECT_EQ(IndexOfEvent("OnClick"), 13);
  EXPECT_EQ(EventTable[13].Description, Cp1251("Событие по нажатию. Может принимать в качестве значения скрипт."));
  EXPECT_EQ(EventTable[IndexOfEvent("onhelp")].Description,
            Cp1251("Событие на вызов справки (F1). Может принимать в качестве значения скрипт."));
  EXPECT_EQ(EventTable[IndexOfEvent("onmove")].Description,
            Cp1251("Событие происходит, когда пользователь или скрипт перемещают окно или фрейм"));
  const std::string Script = Cp1251("Может принимать в качестве значения скрипт.");
  // The first 59 events, 0 to 58, end with the sentence about taking a script. The last four must
  // not have it, so the boundary is checked from both sides.
  for (int I = 0; I < EventCount; ++I) {
    const std::string& D = EventTable[I].Description;
    // A description shorter than the sentence fails the size test, which keeps the unsigned
    // subtraction from wrapping.
    const bool Ends = D.size() >= Script.size() && D.compare(D.size() - Script.size(), Script.size(), Script) == 0;
    EXPECT_EQ(Ends, I <= 58) << EventTable[I].Name;
  }
}

// --- JavaScript --------------------------------------------------------------

TEST_F(RefBase, JsObjectCountsAndQuotedRows) {
  // The totals and the numbers of empty lists are kept apart. With 63 objects and 46 of them
  // without events, the 76 event names belong to 17 objects.
  int Props = 0, Methods = 0, Events = 0, NoProps = 0, NoMethods = 0, NoEvents = 0;
  for (const auto& O : JSObjectTable) {
    ASSERT_TRUE(O.Properties && O.Methods && O.Events) << O.Name;
    Props += O.Properties->GetCount();
    Methods += O.Methods->GetCount();
    Events += O.Events->GetCount();
    NoProps += O.Properties->GetCount() == 0;
    NoMethods += O.Methods->GetCount() == 0;
    NoEvents += O.Events->GetCount() == 0;
  }
  EXPECT_EQ(Props, 386);
  EXPECT_EQ(Methods, 313);
  EXPECT_EQ(Events, 76);
  EXPECT_EQ(NoProps, 13);
  EXPECT_EQ(NoMethods, 23);
  EXPECT_EQ(NoEvents, 46);
  const TJS& Doc = JSObjectTable[10];
  EXPECT_EQ(Doc.Name, "document");
  EXPECT_EQ(Doc.Description, Cp1251("Объект содержит информацию о текущем документе и обеспечивает методами "
                                    "для вывода данных в HTML-файл"));
  // The objects' lists keep the mixed case of the language, while the property table has the same
  // names in lower case.
  EXPECT_EQ(Doc.Properties->Get(0), "alinkColor");
  EXPECT_EQ(Doc.Properties->Get(22), "URL");
  EXPECT_EQ(LinesOf(Doc.Events.get()).back(), "onMouseUp");
  const TJS& This = JSObjectTable[62];
  EXPECT_EQ(This.Name, "this");
  EXPECT_EQ(This.Description, Cp1251("Текущий JS объект"));
  // Counts are never negative, so a sum of 0 proves all three lists empty.
  EXPECT_EQ(This.Properties->GetCount() + This.Methods->GetCount() + This.Events->GetCount(), 0);
  // Only the first seven properties are compared. The range is taken without a size check, so the
  // list must have at least seven lines.
  const auto RegProps = LinesOf(JSObjectTable[48].Properties.get());
  EXPECT_EQ(std::vector<std::string>(RegProps.begin(), RegProps.begin() + 7),
            (std::vector<std::string>{"$1...$9", "$_", "$*", "$&", "$+", "$`", "$'"}));
  EXPECT_EQ(JSObjectTable[61].Methods->Get(11), "crypto.signText");
}

TEST_F(RefBase, JsLookupsLowerCaseTheWord) {
  EXPECT_EQ(IndexOfJSObject("Document"), 10);
  EXPECT_EQ(IndexOfJSObject("MATH"), 37);
  // Two failed lookups would be equal too, at -1. The next line reads the row found and so shows
  // that it is a real one.
  EXPECT_EQ(IndexOfJSProperty("alinkColor"), IndexOfJSProperty("alinkcolor"));
  EXPECT_EQ(JSPropertyTable[IndexOfJSProperty("alinkColor")].Name, "alinkcolor");
  EXPECT_EQ(JSMethodTable[IndexOfJSMethod("charAt")].Name, "charat");
  EXPECT_EQ(EventTable[IndexOfEvent("onMouseOver")].Name, "onmouseover");
  // The nine properties $1 to $9 share this single entry, written with the dots, and it stands
  // first in the table.
  EXPECT_EQ(IndexOfJSProperty("$1...$9"), 0);
  EXPECT_EQ(JSPropertyTable[0].Description,
            Cp1251("Свойства содержат подстроки совпадения. Количество возможных заключенных в скобки "
                   "подстрок является неограниченным, но встроенный объект RegExp может содержать только 9 значений"));
  EXPECT_EQ(JSPropertyTable[177].Name, "pi");
  EXPECT_EQ(JSPropertyTable[177].Description, Cp1251("Число ПИ, равное 3.14159"));
}

TEST_F(RefBase, JsMethodQuotedRowsAndSyntax) {
  // The descriptions are written in the source's own encoding and converted only when compared, so
  // the rows can stay plain constants.
  struct Row {
    int32_t Index;
    const char* Name;
    const char* Description;
    const char* Syntax;
  };
  for (const Row& R :
       {Row{0, "abs", "Возвращает абсолютное значение числового параметра Number", "Math.abs(Number)"},
        Row{200, "substr", "Возвращает подстроку из строки", "textName.substr(start, length)"},
        Row{223, "write", "Добавляет код в html-документ указанному окну или вносит указанную строку в TextStream файл",
            "object.Write(string)"}}) {
    EXPECT_EQ(JSMethodTable[R.Index].Name, R.Name);
    EXPECT_EQ(JSMethodTable[R.Index].Description, Cp1251(R.Description));
    EXPECT_EQ(JSMethodTable[R.Index].Syntax, R.Syntax);
  }
  // Empty syntax and this one name must go together: another method without syntax fails, and so
  // would a syntax given to "datatainting".
  for (const auto& M : JSMethodTable) EXPECT_EQ(M.Syntax.empty(), M.Name == "datatainting") << M.Name;
  // The name of the row is in lower case, but its syntax keeps the case in which the call is
  // written.
  EXPECT_EQ(JSMethodTable[IndexOfJSMethod("parseint")].Syntax, "parseInt(string, [radix])");
}

// --- CSS ---------------------------------------------------------------------

TEST_F(RefBase, CssGroupsAndQuotedRows) {
  // First and Last are both inclusive. The nine groups join without a gap from 0 to 145, so every
  // one of the 146 rows has its caption checked.
  struct Group {
    int32_t First, Last;
    const char* Caption;
  };
  for (const Group& G : {Group{0, 22, "Текст"}, Group{23, 28, "Фон"}, Group{29, 50, "Граница"}, Group{51, 55, "Поля"},
                         Group{56, 60, "Отступ"}, Group{61, 81, "Страница"}, Group{82, 89, "Таблицы"},
                         Group{90, 125, "Специальное"}, Group{126, 145, "Звук"}})
    for (int32_t I = G.First; I <= G.Last; ++I) EXPECT_EQ(CSSTable[I].Category, Cp1251(G.Caption)) << I;
  EXPECT_EQ(CSSTable[0].Name, "color");
  EXPECT_EQ(CSSTable[0].Description, Cp1251("Это свойство используется для определения цвета текста"));
  EXPECT_EQ(LinesOf(CSSTable[0].Values.get()), Colors());
  EXPECT_EQ(CSSTable[2].Name, "font-family");
  EXPECT_EQ(CSSTable[2].Description,
            Cp1251("Позволяет указать имена шрифтов. Последовательность имеет значение, браузер считывает до "
                   "первого существующего в системе шрифта"));
  // The list of this property is a copy of the screen fonts and has no lines of its own.
  EXPECT_EQ(LinesOf(CSSTable[2].Values.get()), TestFonts);
  EXPECT_EQ(CSSTable[94].Name, "cursor");
  EXPECT_EQ(CSSTable[94].Category, Cp1251("Специальное"));
  EXPECT_EQ(CSSTable[94].Description, Cp1251("Тип отображающегося над элементом курсора мышки"));
  EXPECT_EQ(CSSTable[145].Name, "volume");
  struct Val {
    int32_t Index;
    const char* Value;
    const char* Description;
  };
  for (const Val& V : {Val{0, "caption", "Шрифт для кнопок, прокручиваемых списков и т.д."},
                       Val{53, "length", "Длина (целочисленное значение)"},
                       Val{59, "percentage", "Значение выражается в процентах"}, Val{20, "normal", "Нормальный"}}) {
    EXPECT_EQ(CSSValueTable[V.Index].Value, V.Value);
    EXPECT_EQ(CSSValueTable[V.Index].Description, Cp1251(V.Description));
  }
}

TEST_F(RefBase, CssValueListsWithSharedCopies) {
  // Rows are taken by index because some property names stand twice, and a lookup would reach only
  // the first of them.
  auto Values = [](int32_t I) { return LinesOf(CSSTable[I].Values.get()); };
  EXPECT_EQ(Values(25), Concat({"transparent", "inherit"}, Colors()));  // background-color
  EXPECT_EQ(Values(31), Concat({"inherit"}, Colors()));                 // border-bottom-color
  // These four lists also end in the colours, but begin with a value of their own.
  for (int32_t I : {35, 37, 41, 47}) EXPECT_EQ(Values(I).front(), "transparent") << I;
  EXPECT_EQ(Values(3),
            Concat({"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "larger", "smaller"},
                   Digits()));  // font-size
  for (int32_t I = 121; I <= 125; ++I) EXPECT_EQ(Values(I), Colors()) << I;
  EXPECT_EQ(Values(111), Concat({"invert", "inherit"}, Colors()));  // outline-color
  EXPECT_EQ(Values(145).back(), "9");                               // volume
  // The two lists spell the same word differently. The lines are compared as they stand, with no
  // change of case.
  EXPECT_EQ(Values(72).front(), "Identifier");
  EXPECT_EQ(Values(114).front(), "identifier");
  int Colour = 0, Digit = 0;
  const auto C = Colors(), D = Digits();
  for (const auto& P : CSSTable) {
    const auto L = LinesOf(P.Values.get());
    // The end of the list is compared with the sixteen colours. The size is tested first because
    // stepping back from the end of a shorter list would leave it. A list counts whether or not it
    // has values of its own in front.
    Colour += L.size() >= C.size() && std::equal(C.begin(), C.end(), L.end() - C.size());
    Digit += L.size() >= D.size() && std::equal(D.begin(), D.end(), L.end() - D.size());
  }
  EXPECT_EQ(Colour, 13);
  // These are eleven different names, two of which, "orphans" and "widows", stand twice.
  EXPECT_EQ(Digit, 13);
}

TEST_F(RefBase, CssLookupsTakeTheFirstEntry) {
  // The name stands at 20 and at 88, in the text group and in the table group. The lookup gives
  // the first.
  EXPECT_EQ(IndexOfCSS("vertical-align"), 20);
  EXPECT_EQ(CSSTable[88].Name, "vertical-align");
  EXPECT_EQ(IndexOfCSS("Z-Index"), 81);
  EXPECT_EQ(IndexOfCSS("orphans"), 18);
  EXPECT_EQ(IndexOfCSSValue("Pointer"), IndexOfCSSValue("pointer"));
  EXPECT_EQ(CSSValueTable[IndexOfCSSValue("pointer")].Value, "pointer");
  // The lists of values may offer "attr(x)", but no row has that spelling, so the lookup fails.
  EXPECT_EQ(IndexOfCSSValue("attr(x)"), -1);
  // These eight names each stand exactly twice. The two descriptions must differ, which shows that
  // the second row is not a plain repeat.
  for (const char* Twice :
       {"vertical-align", "orphans", "widows", "border-collapse", "border-spacing", "height", "width", "page"}) {
    int N = 0;
    std::string First;
    for (const auto& P : CSSTable)
      if (P.Name == Twice) {
        // N goes up once for each row found. The first row only stores its description, and a
        // later one is compared with it.
        if (N++ == 0)
          First = P.Description;
        else
          EXPECT_NE(P.Description, First) << Twice;
      }
    EXPECT_EQ(N, 2) << Twice;
  }
}

// --- Fill and free protocol --------------------------------------------------

TEST(RefBaseLifecycle, FillsCreateListsWithOnePassPerEntryAndFreesReleaseThem) {
  // This test does not use the fixture, so it sets the hooks and builds the shared lists itself.
  // The fills of the attributes and of the CSS properties need those lists.
  SetReferenceMessagePump(&CountPass);
  SetReferenceFontSource(&FixedFonts);
  CreateValueLists();
  // A step holds the routine to run, the number of pump calls it should make, and a function that
  // counts the lists of one table afterwards.
  struct Step {
    const char* Name;
    void (*Run)();
    int Passes;
    int (*Lists)();
  };
  auto Html = [] {
    return CountLists(HTMLTagTable, HTMLTagCount, &THTMLTags::Description, &THTMLTags::Attributes, &THTMLTags::Events);
  };
  auto Wml = [] {
    return CountLists(WMLTagTable, WMLTagCount, &TWMLTags::Syntax, &TWMLTags::Description, &TWMLTags::Attributes);
  };
  auto Attr = [] { return CountLists(AttributeTable, AttributeCount, &TAttributes::Values); };
  auto Css = [] { return CountLists(CSSTable, CSSCount, &TCSS::Values); };
  auto Js = [] { return CountLists(JSObjectTable, JSObjectCount, &TJS::Properties, &TJS::Methods, &TJS::Events); };
  // Each free stands directly before its fill, so the count has to fall to 0 and then rise to the
  // full number. A fill that created nothing could not hide behind lists left from before. The
  // tables of plain text have no free step.
  const Step Steps[] = {
      {"FreeHTMLTags", &FreeHTMLTags, 112, Html},
      {"FillHTMLTags", &FillHTMLTags, 112, Html},
      {"FreeWMLTags", &FreeWMLTags, 34, Wml},
      {"FillWMLTags", &FillWMLTags, 34, Wml},
      {"FreeAttributes", &FreeAttributes, 172, Attr},
      {"FillAttributes", &FillAttributes, 172, Attr},
      {"FillAttrValues", &FillAttrValues, 0, Attr},
      {"FillEvents", &FillEvents, 0, Attr},
      {"FreeJS", &FreeJS, 63, Js},
      {"FillJS", &FillJS, 63, Js},
      {"FillJSProps", &FillJSProps, 0, Js},
      {"FillJSMethods", &FillJSMethods, 0, Js},
      {"FreeCSS", &FreeCSS, 146, Css},
      {"FillCSS", &FillCSS, 146, Css},
      {"FillCSSVals", &FillCSSVals, 0, Css},
  };
  // The numbers are rows times lists per row: 112 x 3 = 336, 34 x 3 = 102, 172 x 1, 63 x 3 = 189
  // and 146 x 1. They run in step with the array above, so a new step needs an entry at the same
  // place here.
  const int Expected[] = {0, 336, 0, 102, 0, 172, 172, 172, 0, 189, 189, 189, 0, 146, 146};
  int N = 0;
  for (const Step& S : Steps) {
    // The count starts again for each step, so the number belongs to that routine alone.
    Passes = 0;
    S.Run();
    // There is one pump call per row for routines that build or release lists, and none for those
    // that set only texts.
    EXPECT_EQ(Passes, S.Passes) << S.Name;
    // After a step that sets only texts, the count shown is that of the table handled before it,
    // which must not have changed.
    EXPECT_EQ(S.Lists(), Expected[N++]) << S.Name;
  }
  // A free leaves the texts in place.
  FreeHTMLTags();
  EXPECT_EQ(HTMLTagTable[26].Name, "IMG");
  EXPECT_TRUE(HTMLTagTable[26].Empty);
  // The tags are filled once more because other tests read their lists directly and would
  // otherwise meet null pointers.
  FillHTMLTags();
  SetReferenceMessagePump(nullptr);
  SetReferenceFontSource(nullptr);
}

}  // namespace
