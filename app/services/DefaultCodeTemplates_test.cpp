// The code templates at start-up: the built-in list (its order, headers and the bodies
// that are fixed), an expansion through the template engine, and "AC.dci" taking the
// built-in list's place whenever it exists.
#include "app/services/DefaultCodeTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/Strings.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvCompanionTestUtil.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace {

using klv::app::BuildDefaultCodeTemplates;
using klv::app::LoadCodeTemplates;

// Copies the list into a vector, so that whole lists can be compared at once and a failure prints
// their lines.
std::vector<std::string> Lines(TStrings* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
  return R;
}

// A template's lines as the list holds them: from its header to the next header, less
// the one empty line that separates templates.
std::vector<std::string> BodyOf(TStrings* L, const std::string& Keyword) {
  // An unknown keyword gives an empty body: the search stops at the end and the second loop never
  // runs. The search text includes the " | " after the keyword, so "form" does not stop at "[formi
  // | ".
  std::vector<std::string> Body;
  const std::vector<std::string> All = Lines(L);
  size_t I = 0;
  while (I < All.size() && All[I].rfind("[" + Keyword + " | ", 0) != 0) ++I;
  // Starts after the header. The test for an empty line comes before the look at the first
  // character and keeps empty lines inside a body.
  for (++I; I < All.size() && (All[I].empty() || All[I][0] != '['); ++I) Body.push_back(All[I]);
  if (I < All.size() && !Body.empty() && Body.back().empty()) Body.pop_back();
  return Body;
}

TEST(DefaultCodeTemplates, FortyNineTemplatesInTheirOrderWithRussianDescriptions) {
  TStringList List;
  // Has to be gone afterwards: the first line is checked below to be the header of "html".
  List.Add("left over");
  BuildDefaultCodeTemplates(&List);
  // The engine parses the list by itself, so the count and names below prove that it recognises
  // the headers, not merely that the table has 49 entries.
  TKlvAutoComplete Engine(nullptr);
  Engine.SetAutoCompleteList(&List);
  const std::vector<std::string> Order = {
      "html",        "body",        "head",   "linki",      "link",   "meta",      "!--",
      "!doct",       "a",           "an",     "form",       "formi",  "input",     "applet",
      "frameset",    "img",         "js",     "script",     "style",  "table",     "tableh",
      "tr",          "td",          "ul",     "ol",         "xml",    "xmlcss",    "perl",
      "vrml",        "curl",        "if",     "function",   "sub",    "for",       "while",
      "do",          "switch",      "print",  "echo",       "@mail",  "setcookie", "mysql_connect",
      "mysql_query", "mysql_close", "header", "h_location", "fwrite", "fread",     "{"};
  ASSERT_EQ(Engine.TemplateCount(), klv::app::kDefaultCodeTemplateCount);
  for (int32_t I = 0; I < Engine.TemplateCount(); ++I) EXPECT_EQ(Engine.TemplateName(I), Order[size_t(I)]) << I;
  EXPECT_EQ(List.Get(0), Cp1251("[html | Структура HTML-файла]"));
  // Indexes start at 0, so 39 is the fortieth template, "@mail", and 48 is the last, "{".
  EXPECT_EQ(Engine.TemplateComment(39), Cp1251("Отправить e-mail"));
  EXPECT_EQ(Engine.TemplateComment(48), Cp1251("Скобки"));
  // One empty line before every header but the first, none after the last template.
  for (int32_t I = 1; I < List.GetCount(); ++I)
    if (List.Get(I)[0] == '[') EXPECT_EQ(List.Get(I - 1), "") << List.Get(I);
  // The closing line of the "{" template; a trailing separator would make this an empty string.
  EXPECT_EQ(List.Get(List.GetCount() - 1), "}");
}

TEST(DefaultCodeTemplates, FixedBodiesLineByLine) {
  TStringList List;
  BuildDefaultCodeTemplates(&List);
  struct TCase {
    const char* Keyword;
    std::vector<std::string> Body;
  };
  // Chosen for what splitting could spoil: the line of four blanks in "html", the empty lines
  // within "if" and "switch", and "{", which has no header after it.
  const TCase Cases[] = {
      {"html",
       {"<html>", "  <head>", "    <title>|</title>", "  </head>", "", "  <body>", "    ", "  </body>", "</html>"}},
      {"tr", {"<tr>", "  <td>|</td>", "</tr>"}},
      {"ul", {"<ul type=square>", "  <li>|", "</ul>"}},
      {"if", {"if (|)", "{", "", "}", "else", "{", "", "}"}},
      {"for", {"for ($|i = 0; $i < $n; $i++)", "{", "", "}"}},
      {"switch",
       {"switch ($|i)", "{", "  case 0:", "", "    break;", "  case 1:", "", "    break;", "  case 2:", "",
        "    break;", "}"}},
      {"{", {"{", "  |", "}"}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(BodyOf(&List, C.Keyword), C.Body) << C.Keyword;
  // The code page and language the page templates declare.
  for (const char* K : {"meta", "head"}) {
    // Joined into one string, so the search does not depend on which line holds the declaration.
    std::string Joined;
    for (const std::string& L : BodyOf(&List, K)) Joined += L + "\n";
    EXPECT_NE(Joined.find("charset=windows-1251"), std::string::npos) << K;
    EXPECT_NE(Joined.find("content=\"ru\""), std::string::npos) << K;
  }
  // Fatal when it fails, because the next check reads element 0.
  ASSERT_EQ(BodyOf(&List, "!doct").size(), 1u);
  EXPECT_NE(BodyOf(&List, "!doct")[0].find("HTML 4.0 Transitional//RU"), std::string::npos);
  // Every template says where the caret goes.
  TKlvAutoComplete Engine(nullptr);
  Engine.SetAutoCompleteList(&List);
  for (int32_t I = 0; I < Engine.TemplateCount(); ++I)
    EXPECT_NE(Engine.TemplateText(I).find('|'), std::string::npos) << Engine.TemplateName(I);
}

class DefaultCodeTemplatesExpansion : public KlvCompanionTest {};

TEST_F(DefaultCodeTemplatesExpansion, TablePutsTheCaretInsideTheCell) {
  TKlvAutoComplete Engine(nullptr);
  Engine.SetEndOfTokenChr("()[]>=\":;,. ");
  // Fills the engine's own list directly, unlike the tests above, which hand it a separate one.
  BuildDefaultCodeTemplates(Engine.GetAutoCompleteList());
  Engine.SetEditor(Edit);
  SetText("table");
  // Columns count from 1, so 6 is just behind the five letters of "table".
  Edit->SetCaretXY(BufferCoord(6, 1));
  Cmd(ecAutoCompletion);
  // Index 2 is the third line of the template, with the "|" taken out.
  EXPECT_EQ(Edit->GetLines()->Get(2), "    <td></td>");
  EXPECT_EQ(Edit->GetCaretXY().Line, 3);
  // Four blanks and "<td>" make eight characters, which puts the caret at column 9, where the "|"
  // stood.
  EXPECT_EQ(Edit->GetCaretXY().Char, 9);  // after "    <td>"
}

class CodeTemplatesAtStartUp : public ::testing::Test {
 protected:
  // Binary mode keeps the CR LF of the cases exactly as given. The stream is a temporary, closed
  // at the end of the statement, so the file is complete before it is loaded.
  void Write(const std::string& Bytes) { std::ofstream(Data.Path() + "/AC.dci", std::ios::binary) << Bytes; }
  klv::testing::TempFolder Data{"codetemplates"};
  TStringList List;
};

TEST_F(CodeTemplatesAtStartUp, WithoutAFileTheBuiltInTemplatesServe) {
  EXPECT_EQ(LoadCodeTemplates(&List, Data.Path()), klv::app::ctsBuiltIn);
  // Built separately for comparison: the fallback must equal the built-in list line by line, not
  // just have its length.
  TStringList Built;
  BuildDefaultCodeTemplates(&Built);
  EXPECT_EQ(Lines(&List), Lines(&Built));
  EXPECT_FALSE(std::filesystem::exists(Data.Path() + "/AC.dci"));  // nothing written at start-up
}

TEST_F(CodeTemplatesAtStartUp, AFileIsUsedAloneEvenWhenEmpty) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Expected;
  };
  // The file counts as read whatever is in it: no bytes give an empty list, and a line without any
  // header is kept as it stands.
  const TCase Cases[] = {
      {"empty", "", {}},
      {"one template", "[tbl | table]\r\n<table>|</table>\r\n", {"[tbl | table]", "<table>|</table>"}},
      {"bare lines", "just text\n", {"just text"}},
  };
  for (const TCase& C : Cases) {
    Write(C.Bytes);
    // Old content that each load must replace. Without it the empty case could not show that the
    // list is cleared.
    List.SetText("[stale | old]\r\nx");
    EXPECT_EQ(LoadCodeTemplates(&List, Data.Path()), klv::app::ctsFile) << C.Name;
    EXPECT_EQ(Lines(&List), C.Expected) << C.Name;
  }
}

TEST_F(CodeTemplatesAtStartUp, AnUnreadableFileLeavesTheBuiltInTemplatesAndTheFileAlone) {
  // A folder in the file's place makes reading fail for every user, whereas denied permissions
  // would not stop an administrator.
  std::filesystem::create_directory(Data.Path() + "/AC.dci");
  EXPECT_EQ(LoadCodeTemplates(&List, Data.Path()), klv::app::ctsUnreadable);
  // Guards Get(0) against an empty list, so that a missing fallback shows up as a failed
  // comparison.
  EXPECT_EQ(List.GetCount() > 0 ? List.Get(0) : "", Cp1251("[html | Структура HTML-файла]"));
  EXPECT_TRUE(std::filesystem::is_directory(Data.Path() + "/AC.dci"));
}

}  // namespace
