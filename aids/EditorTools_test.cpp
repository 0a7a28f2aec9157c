// The editor options taken from a settings record, and the copies as HTML, RTF and TeX of
// the selection or the whole document on a headless edit control.
#include "aids/EditorTools.h"

#include <gtest/gtest.h>

#include "appbase/AppSettings.h"
#include "classlib/Clipbrd.h"
#include "editor/KlvCompanionTestUtil.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"
#include "highlight/KlvHighlighterHtml.h"

using namespace klv::aids;

namespace {

// Every test starts with three exporters already passed through SetUpCopyExporter, but with no
// highlighter on Edit. A test that expects a copy to succeed has to set one first, because the
// exporters refuse to run without it.
class EditorToolsTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    // Must come first: Form, which the constructors below take, belongs to the base fixture.
    KlvCompanionTest::SetUp();
    Html = new TKlvHTMLKlv(Form.get());
    HtmlExp = new TKlvExporterHTML(Form.get());
    RtfExp = new TKlvExporterRTF(Form.get());
    TexExp = new TKlvExporterTeX(Form.get());
    for (TKlvCustomExporter* E : Exporters()) SetUpCopyExporter(E);
  }
  // The list is built from the pointers at each call, so it holds nulls until SetUp has assigned
  // all three. SetUpCopyExporter dereferences its argument unchecked.
  std::vector<TKlvCustomExporter*> Exporters() const { return {HtmlExp, RtfExp, TexExp}; }

  TKlvHTMLKlv* Html = nullptr;
  TKlvExporterHTML* HtmlExp = nullptr;
  TKlvExporterRTF* RtfExp = nullptr;
  TKlvExporterTeX* TexExp = nullptr;
};

// Background and foreground differ, as do the font size, indent and line spacing, so a value sent
// to the wrong setter shows up in the checks.
TAppOptions Settings() {
  TAppOptions O = DefaultAppOptions();
  O.FontName = "Courier New";
  O.FontSize = 13;
  O.SelBG = 0x112233;
  O.SelFG = 0x445566;
  O.CurRow = 0x00E0F0FF;
  O.Indent = 3;
  O.ExtraLines = 2;
  O.GutterShow = true;
  O.GutterNumbers = true;
  O.Tabs2Spaces = true;
  return O;
}

}  // namespace

TEST_F(EditorToolsTest, TheSettingsRecordGoesOntoTheControl) {
  TKlvEditorOptions Before = Edit->GetOptions();
  // One option that must survive and one that must be added: the settings have Tabs2Spaces on, so
  // eoTabsToSpaces has to start out absent.
  Before.Include(eoAutoIndent);
  Before.Exclude(eoTabsToSpaces);
  Edit->SetOptions(Before);
  ApplyEditorOptions(Edit, Settings());
  EXPECT_EQ(Edit->GetFont()->GetName(), "Courier New");
  EXPECT_EQ(Edit->GetFont()->GetSize(), 13);
  EXPECT_EQ(Edit->GetSelectedColor()->GetBackground(), TColor(0x112233));
  EXPECT_EQ(Edit->GetSelectedColor()->GetForeground(), TColor(0x445566));
  EXPECT_EQ(Edit->GetActiveLineColor(), TColor(0x00E0F0FF));
  EXPECT_EQ(Edit->GetTabWidth(), 3);
  EXPECT_EQ(Edit->GetExtraLineSpacing(), 2);
  EXPECT_TRUE(Edit->GetGutter()->GetVisible());
  EXPECT_TRUE(Edit->GetGutter()->GetShowLineNumbers());
  TKlvEditorOptions Want = Before;
  Want.Include(eoTabsToSpaces);
  // Comparing the whole set, not one member, also catches any other option being lost or gained.
  EXPECT_EQ(Edit->GetOptions(), Want);

  // The same settings again change nothing; switching Tabs2Spaces off takes only that
  // option away.
  ApplyEditorOptions(Edit, Settings());
  EXPECT_EQ(Edit->GetOptions(), Want);
  EXPECT_EQ(Edit->GetTabWidth(), 3);
  TAppOptions Off = Settings();
  Off.Tabs2Spaces = false;
  Off.CurRow = clNone;
  Off.GutterShow = false;
  ApplyEditorOptions(Edit, Off);
  EXPECT_EQ(Edit->GetOptions(), Before);
  EXPECT_EQ(Edit->GetActiveLineColor(), clNone);
  EXPECT_FALSE(Edit->GetGutter()->GetVisible());
}

TEST_F(EditorToolsTest, ATabWidthOutsideTheControlsRangeIsClampedByIt) {
  TAppOptions O = Settings();
  // ApplyEditorOptions hands Indent over unchecked, and the control's setter bounds it: 0 becomes
  // 1 and 1000 becomes 256.
  O.Indent = 0;
  ApplyEditorOptions(Edit, O);
  EXPECT_EQ(Edit->GetTabWidth(), 1);
  O.Indent = 1000;
  ApplyEditorOptions(Edit, O);
  EXPECT_EQ(Edit->GetTabWidth(), 256);
}

TEST_F(EditorToolsTest, EachCopyPutsTheMarkupOfTheWholeDocumentOnTheClipboardAsText) {
  struct Case {
    const char* Name;
    TKlvCustomExporter* Exporter;
    const char* Begins;
    const char* Holds;
  };
  Edit->SetHighlighter(Html);
  SetText("<b>bold</b>\r\ntext");
  // Begins must stand at the very start of the markup, Holds anywhere in it. The HTML row looks
  // for the title, the other two for a word of the first line.
  const Case Cases[] = {
      {"HTML", HtmlExp, "<?xml", "<title>/docs/page.html</title>"},
      {"RTF", RtfExp, "{\\rtf1", "bold"},
      {"TeX", TexExp, "\\documentclass", "bold"},
  };
  for (const Case& C : Cases) {
    // A known text beforehand, so that what the previous exporter left cannot pass for this one's
    // result.
    Clipboard()->SetAsText("before");
    ASSERT_TRUE(CopyEditorAs(C.Exporter, Edit, "/docs/page.html")) << C.Name;
    const std::string Got = Clipboard()->GetAsText();
    EXPECT_EQ(Got.rfind(C.Begins, 0), 0u) << C.Name << ": " << Got.substr(0, 40);
    EXPECT_NE(Got.find(C.Holds), std::string::npos) << C.Name;
    EXPECT_NE(Got.find("text"), std::string::npos) << C.Name << ": the last line too";
    EXPECT_EQ(Got, std::string(C.Exporter->GetBuffer())) << C.Name;
    // The second run would differ if the exporter added to its buffer instead of starting it
    // afresh.
    ASSERT_TRUE(CopyEditorAs(C.Exporter, Edit, "/docs/page.html")) << C.Name;
    EXPECT_EQ(Clipboard()->GetAsText(), Got) << C.Name << ": copying twice gives the same text";
  }
}

TEST_F(EditorToolsTest, OnlyTheSelectedCharactersAreCopied) {
  Edit->SetHighlighter(Html);
  SetText("alpha beta\r\ngamma delta");
  // Coordinates are (column, line), counted from 1, and the end is exclusive. "alpha " fills
  // columns 1 to 6, so 7 is the b of "beta"; "gamma" fills 1 to 5, so 6 is just past it. The
  // selection spans the line break.
  Edit->SetBlockBegin(BufferCoord(7, 1));
  Edit->SetBlockEnd(BufferCoord(6, 2));
  ASSERT_TRUE(CopyEditorAs(TexExp, Edit, "t"));
  const std::string Got = Clipboard()->GetAsText();
  EXPECT_NE(Got.find("beta"), std::string::npos);
  EXPECT_NE(Got.find("gamma"), std::string::npos);
  EXPECT_EQ(Got.find("alpha"), std::string::npos);
  EXPECT_EQ(Got.find("delta"), std::string::npos);
}

TEST_F(EditorToolsTest, WithoutHighlighterOrLinesNothingIsCopied) {
  struct Case {
    const char* Name;
    bool Highlighter;
    const char* Text;
  };
  const Case Cases[] = {{"no highlighter (a text file)", false, "plain"}, {"no lines", true, ""}};
  for (const Case& C : Cases) {
    // Both the highlighter and the lines stay on the control between cases, so each case resets
    // them. With an empty Text the list is left just cleared.
    Edit->SetHighlighter(C.Highlighter ? Html : nullptr);
    Edit->GetLines()->Clear();
    if (*C.Text) SetText(C.Text);
    for (TKlvCustomExporter* E : Exporters()) {
      Clipboard()->SetAsText("kept");
      // The refusal reaches ExportEditor as EAbort and comes back as false, so CopyEditorAs
      // returns before it touches the clipboard.
      EXPECT_FALSE(CopyEditorAs(E, Edit, "x")) << C.Name;
      EXPECT_EQ(Clipboard()->GetAsText(), "kept") << C.Name;
    }
  }
}

TEST_F(EditorToolsTest, TheCopiesCommonSettings) {
  for (TKlvCustomExporter* E : Exporters()) {
    EXPECT_EQ(E->GetFont()->GetName(), "Courier New");
    EXPECT_EQ(E->GetFont()->GetSize(), 10);
    EXPECT_EQ(E->GetFont()->GetColor(), clWindowText);
    EXPECT_EQ(E->GetColor(), clWindow);
    EXPECT_FALSE(E->GetUseBackground());
  }
  // Only the HTML exporter has this setting; SetUpCopyExporter reaches it through a dynamic_cast
  // that skips the others.
  EXPECT_FALSE(HtmlExp->GetCreateHTMLFragment());
  Edit->SetHighlighter(Html);
  SetText("x");
  ASSERT_TRUE(CopyEditorAs(HtmlExp, Edit, ""));
  EXPECT_NE(Clipboard()->GetAsText().find("<title>Untitled</title>"), std::string::npos);
  // Not one of the common settings: CopyEditorAs passes AsText as true, and the exporter keeps it
  // after the copy.
  EXPECT_TRUE(HtmlExp->GetExportAsText());
}
