// The menu "Сервис" of the main window: each text tool rewrites the selection of the active
// document as one undoable edit and leaves the new text selected; nothing happens without
// a selection.
#include <gtest/gtest.h>

#include "aids/CaseChange.h"
#include "app/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Menus.h"
#include "platform/CodePages.h"

using namespace klv::app::testutil;

namespace {

class ToolsTest : public DocsTest {};

struct TToolCase {
  const char* Name;
  const char* File;    // the document's file name (its extension chooses the highlighter)
  const char* Text;    // UTF-8 here, Windows-1251 in the document
  const char* Select;  // the part of Text selected (its first occurrence)
  TAction* TfmKLVMain::*Action;
  int CaseWay;           // for the case actions, the way; -1 otherwise
  const char* Expected;  // the whole text afterwards
  const char* Selected;  // the selection afterwards
};

TEST_F(ToolsTest, EachToolRewritesTheSelectionUndoablyAndKeepsItSelected) {
  using M = TfmKLVMain;
  const TToolCase Cases[] = {
      {"Translit", "a.txt", "x Щука y", "Щука", &M::kdRus2Eng, -1, "x SHuka y", "SHuka"},
      {"LayoutToRussian", "a.txt", "ghbdtn!", "ghbdtn", &M::kdChangeLayout2Rus, -1, "привет!", "привет"},
      {"LayoutToEnglish", "a.txt", "руддщ", "руддщ", &M::kdChangeLayout2Eng, -1, "hello", "hello"},
      {"CommentJs", "a.js", "a = 1;\r\nb = 2;", "a = 1;\r\nb = 2;", &M::kdComment, -1, "//a = 1;\r\n//b = 2;",
       "//a = 1;\r\n//b = 2;"},
      {"CommentPhpBlock", "a.php", "echo 1;", "echo 1;", &M::kdComment, -1, "/*echo 1;*/", "/*echo 1;*/"},
      {"CommentHtmlBlock", "a.html", "<p>", "<p>", &M::kdComment, -1, "<!--<p>-->", "<!--<p>-->"},
      {"UncommentLeavesColour", "a.pl", "  #x\r\ncolor: #FFF", "  #x\r\ncolor: #FFF", &M::kdComment, -1,
       "  x\r\ncolor: #FFF", "  x\r\ncolor: #FFF"},
      {"RecodeKoiBack", "a.txt", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xF0\xD2\xC9\xD7\xC5\xD4", &M::kdRecodeKoi2Win, -1,
       "Привет", "Привет"},
      {"CaseUpper", "a.txt", "ёлка tree", "ёлка", nullptr, 0, "ЁЛКА tree", "ЁЛКА"},
      {"CaseLower", "a.txt", "ЁЛКА", "ЁЛКА", nullptr, 1, "ёлка", "ёлка"},
      {"CaseReverse", "a.txt", "Ёлка Tree", "Ёлка Tree", nullptr, 2, "ёЛКА tREE", "ёЛКА tREE"},
      {"CaseWords", "a.txt", "привет, мир", "привет, мир", nullptr, 3, "Привет, Мир", "Привет, Мир"},
      {"CaseSentences", "a.txt", "да. нет", "да. нет", nullptr, 4, "Да. Нет", "Да. Нет"},
      {"CaseTagsUpper", "a.html", "<p class=x>t</p>", "<p class=x>t</p>", nullptr, 5, "<P class=x>t</P>",
       "<P class=x>t</P>"},
      {"CaseTagsLower", "a.html", "<DIV>", "<DIV>", nullptr, 6, "<div>", "<div>"},
  };
  for (const TToolCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    // Texts given as bytes (the KOI8-R one) go into the file as they are.
    const bool Bytes = std::string(C.Name) == "RecodeKoiBack";
    const std::string Text = Bytes ? C.Text : Cp1251(C.Text);
    TfmEditor* E = Main->OpenDocument(false, Make(C.File, Text), 0, true, "");
    ASSERT_NE(E, nullptr);
    TKlvEdit* Edit = E->seEditor;
    const std::string Sel = Bytes ? C.Select : Cp1251(C.Select);
    Edit->SetSelStart(int32_t(Text.find(Sel)));
    Edit->SetSelLength(int32_t(Sel.size()));
    TAction* A = C.Action ? Main->*C.Action : Main->kdChangeTextCase[C.CaseWay];
    ASSERT_NE(A, nullptr);
    A->Execute();
    Pump();
    EXPECT_EQ(klv::platform::Cp1251ToUtf8(Edit->GetAllText()), C.Expected);
    EXPECT_EQ(klv::platform::Cp1251ToUtf8(Edit->GetSelText()), C.Selected);
    EXPECT_TRUE(Edit->GetModified());
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), Text) << "undo restores the text exactly";
  }
}

TEST_F(ToolsTest, RecodingToKoiAndBackGivesTheSameBytes) {
  const std::string Text = Cp1251("Ёжик, привет! № 5\r\n");
  TfmEditor* E = Main->OpenDocument(false, Make("r.txt", Text), 0, true, "");
  E->seEditor->SetSelStart(0);
  E->seEditor->SetSelLength(int32_t(Text.size()) - 2);
  Main->kdRecodeWin2Koi->Execute();
  EXPECT_EQ(E->seEditor->GetSelText().substr(0, 5), "\xB3\xD6\xC9\xCB,");
  // "№" has no KOI8-R letter: it goes to 0x97 and comes back as "?", the one loss.
  Main->kdRecodeKoi2Win->Execute();
  EXPECT_EQ(E->seEditor->GetAllText(), Cp1251("Ёжик, привет! ? 5\r\n"));
}

TEST_F(ToolsTest, WithoutASelectionNothingChanges) {
  TfmEditor* E = Main->OpenDocument(false, Make("n.txt", "ghbdtn"), 0, true, "");
  E->seEditor->SetSelStart(2);
  E->seEditor->SetSelLength(0);
  for (TAction* A : {Main->kdRus2Eng, Main->kdChangeLayout2Rus, Main->kdChangeLayout2Eng, Main->kdComment,
                     Main->kdRecodeWin2Koi, Main->kdRecodeKoi2Win})
    A->Execute();
  for (TAction* A : Main->kdChangeTextCase) A->Execute();
  EXPECT_EQ(E->seEditor->GetAllText(), "ghbdtn");
  EXPECT_FALSE(E->seEditor->GetModified());
  // And no document at all is no fault either.
  Reset();
  Main->kdRus2Eng->Execute();
  Main->kdComment->Execute();
}

TEST_F(ToolsTest, TheServiceMenuHoldsTheToolsAndTakesMore) {
  ASSERT_NE(Main->miTools, nullptr);
  EXPECT_EQ(Main->miTools->GetCaption(), Cp1251("С&ервис"));
  TkdBarItemLinks* Links = Main->miTools->ItemLinks();
  const int32_t Before = Links->GetCount();
  // four commands, the case and recode submenus, the macros' submenu, the templates and the
  // corrections, then the syntax check
  EXPECT_EQ(Before, 10);
  EXPECT_EQ(Links->GetItem(9)->GetItem()->GetAction(), Main->kdCheckCode);
  auto* More = new TkdBarButton(Main);
  Links->Add()->SetItem(More);
  EXPECT_EQ(Links->GetItem(Before)->GetItem(), More);
}

}  // namespace
