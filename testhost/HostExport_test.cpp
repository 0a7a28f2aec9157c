// Edit > copy as HTML, RTF and TeX in the host, with the real highlighters: what reaches
// the clipboard (the markup as text, and the HTML and RTF formats for other programs),
// what is refused silently, selections, and a selection that starts inside a PHP block.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testhost/HostExport.h"
#include "testhost/demo_form.h"
#include "classlib/Clipbrd.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::app;
namespace test = klv::platform::test;

// Lines of the fixture: markup with "<" in text, Russian text, a PHP block over lines.
const char* const kPage[] = {
    "<p class=\"x\">a &lt; b</p>",      // 1
    "<b>Привет, мир</b>",               // 2
    "<?php",                            // 3
    "  $name = \"value\"; // comment",  // 4
    "?>",                               // 5
};

class HostExportTest : public testing::Test {
 protected:
  void SetUp() override {
    Form = new TfmDemo(nullptr);
    std::string Text;
    for (const char* L : kPage) Text += Cp1251(L) + "\n";
    Page = Dir.Path() + "/page.php";
    std::ofstream(Page) << Text;
    std::ofstream(Dir.Path() + "/notes.txt") << "plain <text>\n";
  }
  void TearDown() override {
    TObject::Free(Form);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // The Edit menu's item whose caption begins with Caption (Windows-1251 of the UTF-8 given).
  TMenuItem* EditItem(const char* Caption) {
    const std::string C = Cp1251(Caption);
    for (int32_t I = 0; I < Form->miEdit->GetCount(); ++I)
      if (Form->miEdit->GetItem(I)->GetCaption() == C) return Form->miEdit->GetItem(I);
    return nullptr;
  }
  void Put(const std::string& Text) { Clipboard()->SetAsText(Text); }
  std::string Got() { return Clipboard()->GetAsText(); }

  klv::testing::TempFolder Dir{"hostexport"};
  TfmDemo* Form = nullptr;
  std::string Page;
};

TEST_F(HostExportTest, CopyAsHtmlThroughTheMenu) {
  ASSERT_TRUE(Form->OpenDocument(Page));
  TMenuItem* Item = EditItem("Копировать как &HTML");
  ASSERT_NE(Item, nullptr);
  Item->Click();
  const std::string T = Got();
  EXPECT_EQ(T.rfind("<?xml", 0), 0u) << "the markup as plain text";
  EXPECT_NE(T.find("&lt;"), std::string::npos);
  EXPECT_NE(T.find("<span class=\"html1-"), std::string::npos);
  EXPECT_NE(T.find("<span class=\"php1-"), std::string::npos);
  // "Привет" as references of its Windows-1251 characters.
  EXPECT_NE(T.find("&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;"), std::string::npos);
  EXPECT_NE(T.find("<title>" + Form->Document(0).FileName), std::string::npos);
  // Other programs get the page itself as text/html, without the clipboard envelope.
  const std::string Html = test::NativeClipboardItem("text/html");
  EXPECT_EQ(Html.rfind("<?xml", 0), 0u) << Html.substr(0, 80);
  EXPECT_NE(Html.find("<!--StartFragment--><pre><code>"), std::string::npos);
  EXPECT_NE(Html.find("&#1055;"), std::string::npos);
  EXPECT_EQ(Html.substr(Html.size() - 7), "</html>");
  // Copying twice gives the same text.
  Item->Click();
  EXPECT_EQ(Got(), T);
}

TEST_F(HostExportTest, CopyAsRtfAndTeX) {
  ASSERT_TRUE(Form->OpenDocument(Page));
  EditItem("Копировать как &RTF")->Click();
  const std::string R = Got();
  EXPECT_EQ(R.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
  EXPECT_NE(R.find("\\'CF\\'F0\\'E8\\'E2\\'E5\\'F2"), std::string::npos) << "Привет";
  EXPECT_EQ(test::NativeClipboardItem("text/rtf"), R);
  EditItem("Копировать как &TeX")->Click();
  const std::string T = Got();
  EXPECT_NE(T.find("\\usepackage[cp1251]{inputenc}"), std::string::npos);
  EXPECT_NE(T.find(Cp1251("Привет")), std::string::npos);
  EXPECT_EQ(test::NativeClipboardItem("text/html"), "") << "TeX has no format of its own";
}

TEST_F(HostExportTest, ADocumentWithoutHighlighterCopiesNothing) {
  ASSERT_TRUE(Form->OpenDocument(Dir.Path() + "/notes.txt"));
  Put("before");
  for (const char* C : {"Копировать как &HTML", "Копировать как &RTF", "Копировать как &TeX"}) {
    EditItem(C)->Click();
    EXPECT_EQ(Got(), "before") << C;
  }
}

TEST_F(HostExportTest, OnlyTheSelectedCharactersAreCopied) {
  ASSERT_TRUE(Form->OpenDocument(Page));
  TKlvEdit* E = Form->View;
  E->SetBlockBegin(TBufferCoord{4, 1});  // "class=..."
  E->SetBlockEnd(TBufferCoord{6, 2});    // "<b>Пр"
  ASSERT_TRUE(Form->GetExport()->CopyAs(TExportFormat::TeX, E, "t"));
  const std::string T = Got();
  const size_t Body = T.find("\\noindent\r\n");
  ASSERT_NE(Body, std::string::npos);
  const std::string B = T.substr(Body);
  EXPECT_NE(B.find("class"), std::string::npos);
  EXPECT_EQ(B.find("{p}"), std::string::npos) << "the tag name before the selection is left out";
  EXPECT_NE(B.find(Cp1251("Пр")), std::string::npos);
  EXPECT_EQ(B.find(Cp1251("ив")), std::string::npos);
}

TEST_F(HostExportTest, ASelectionInsideAPhpBlockIsColouredAsPhp) {
  ASSERT_TRUE(Form->OpenDocument(Page));
  TKlvEdit* E = Form->View;
  E->SetBlockBegin(TBufferCoord{3, 4});
  E->SetBlockEnd(TBufferCoord{8, 4});  // "$name"
  ASSERT_TRUE(Form->GetExport()->CopyAs(TExportFormat::TeX, E, "t"));
  const std::string T = Got();
  const std::string B = T.substr(T.find("\\noindent\r\n") + 11);
  EXPECT_EQ(B.rfind("\\PHP", 0), 0u) << B.substr(0, 60);
}

// The highlighter's scan of a big document runs in the background: a copy from far below
// the part scanned so far must still start in the state the lines above leave (here a PHP
// block opened on the first line), not in the stale state stored for an unscanned line.
TEST_F(HostExportTest, ACopyFarAheadOfTheBackgroundScanStartsFromTheTextAbove) {
  std::string Text = "<?php\n";
  for (int I = 0; I < 200000; ++I) Text += "  $x = 1;\n";
  const std::string Big = Dir.Path() + "/big.php";
  std::ofstream(Big) << Text;
  ASSERT_TRUE(Form->OpenDocument(Big));
  TKlvEdit* E = Form->View;
  ASSERT_TRUE(E->GetScanPending()) << "the document must be big enough to leave lines unscanned";
  E->SetBlockBegin(TBufferCoord{3, 150000});
  E->SetBlockEnd(TBufferCoord{5, 150000});  // "$x"
  ASSERT_TRUE(Form->GetExport()->CopyAs(TExportFormat::TeX, E, "t"));
  const std::string T = Got();
  const std::string B = T.substr(T.find("\\noindent\r\n") + 11);
  EXPECT_EQ(B.rfind("\\PHP", 0), 0u) << B.substr(0, 60);
}

}  // namespace
