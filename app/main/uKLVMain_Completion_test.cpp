// The completion popup and the parameter hint in the main window's documents: Ctrl+Space
// lists what the caret's context offers before the reference list, Enter inserts an item
// and tidies around it, the parameter hint follows "(" and an inserted function, and both
// proposals follow the active document.
#include <algorithm>
#include <functional>
#include <vector>

#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "aids/ParamHints.h"
#include "app/main/uKLVMain_AidsTestUtil.h"
#include "classlib/Strings.h"
#include "editor/KlvCompletionProposal.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

namespace {

using klv::app::testutil::AidsMainTest;
using klv::app::testutil::Pump;

class CompletionTest : public AidsMainTest {
 protected:
  bool PopupShown() const { return Main->KlvCP->GetForm()->GetVisible(); }
  bool HintShown() const { return Main->KlvCPParams->GetForm()->GetVisible(); }
  static std::string Line(TfmEditor* E) { return E->seEditor->GetLineText(); }
  // The insert texts of the rows the popup shows, in order.
  std::vector<std::string> ShownInserts() const {
    std::vector<std::string> Rows;
    auto* Form = Main->KlvCP->GetForm();
    for (int32_t R = 0; R < Form->GetShownList()->GetCount(); ++R) {
      const int32_t I = Form->ItemListIndex(R);
      if (I >= 0 && I < Main->KlvCP->GetInsertList()->GetCount()) Rows.push_back(Main->KlvCP->GetInsertList()->Get(I));
    }
    return Rows;
  }
  // The hint line the reference gives for a function.
  static std::string HintOf(const std::string& Function) {
    TStringList Expected;
    EXPECT_TRUE(klv::aids::BuildParamsHint(Function, &Expected, nullptr));
    return Expected.GetCount() ? Expected.Get(0) : "";
  }
};

TEST_F(CompletionTest, CtrlSpaceListsTheTagsAttributesBeforeTheReferenceAndEnterInsertsOne) {
  TfmEditor* E = Open("page.html", "<html>\n<body>\n\n</body>\n</html>\n");
  ASSERT_TRUE(E);
  E->seEditor->SetCaretXY(BufferCoord(1, 3));
  Type("<table bor");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(Main->KlvCP->GetActiveEditor(), E->seEditor);
  // The attributes of "table" come first, the whole reference list last.
  TStringList* Inserts = Main->KlvCP->GetInsertList();
  const int32_t Global = Inserts->GetCount() - GlobalCompletionItemCount;
  ASSERT_GT(Global, 0);
  EXPECT_EQ(Main->KlvCP->GetItemList()->GetCount(), Inserts->GetCount());
  const int32_t Border = Inserts->IndexOf("border=");
  EXPECT_GE(Border, 0);
  EXPECT_LT(Border, Global);
  for (int32_t I = 0; I < GlobalCompletionItemCount; I += 97)
    EXPECT_EQ(Inserts->Get(Global + I), Main->CompletionLists->RefInsertTexts()->Get(I)) << I;
  EXPECT_GE(Inserts->IndexOf("strlen()"), Global);

  // Enter takes the first attribute the typed "bor" matches; the "=" is typed again, a
  // key the document window records for the next opening.
  Press(VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return Line(E).size() >= 14 && Line(E).back() == '='; }, 5)) << Line(E);
  EXPECT_EQ(Line(E).rfind("<table border", 0), 0u) << Line(E);
  EXPECT_EQ(E->seEditor->GetCaretX(), int32_t(Line(E).size()) + 1);
  EXPECT_EQ(Main->LastEditorKey, VK_OEM_PLUS);
  EXPECT_TRUE(Main->LastEditorShift.Empty());
}

// The popup's lists are filled only when it opens: a pause after a trigger character
// that opens nothing (a blank in plain text) leaves them as they were, for nothing (a big
// document's explorer gives hundreds of thousands of names) and so that a popup left open
// keeps the lists its rows index.
TEST_F(CompletionTest, APauseAfterATriggerFillsTheListsOnlyWhenThePopupOpens) {
  struct Case {
    const char* Name;
    const char* Typed;
    bool Opens;
  } Cases[] = {
      {"a blank after plain text", "x ", false},
      {"a blank after a tag's name", "<table ", true},
  };
  for (const Case& C : Cases) {
    TfmEditor* E = Open(std::string("page") + (C.Opens ? "1" : "2") + ".html", "<html>\n<body>\n\n</body>\n</html>\n");
    ASSERT_TRUE(E) << C.Name;
    E->seEditor->SetCaretXY(BufferCoord(1, 3));
    Main->KlvCP->SetTimerInterval(10);
    int32_t Executed = 0;
    auto Was = Main->KlvCP->OnExecute;
    Main->KlvCP->OnExecute = [&](KlvCompletionType Kind, TObject* Sender, std::string& Input, int32_t& X, int32_t& Y,
                                 bool& CanExecute) {
      Was(Kind, Sender, Input, X, Y, CanExecute);
      ++Executed;
    };
    Main->KlvCP->GetItemList()->Clear();
    Main->KlvCP->GetItemList()->Add("kept");
    Type(C.Typed);
    EXPECT_TRUE(PumpUntil([&] { return Executed > 0; }, 5)) << C.Name;
    Main->KlvCP->OnExecute = Was;
    EXPECT_EQ(PopupShown(), C.Opens) << C.Name;
    const TStringList* Items = Main->KlvCP->GetItemList();
    EXPECT_EQ(Items->GetCount() == 1 && Items->Get(0) == "kept", !C.Opens) << C.Name;
    if (PopupShown()) Press(VK_ESCAPE);
  }
}

// A document whose explorer holds more names than the popup lists whole: the popup lists
// those that begin with the typed word, and the lists are made again as typing and
// backspace change it (a name the first list left out comes back).
TEST_F(CompletionTest, ABigDocumentsNamesFollowTheTypedWord) {
  std::string Php = "<?php\n";
  const size_t Count = klv::aids::kCompletionExplorerNames + 1000;
  for (size_t I = 0; I < Count; ++I) Php += "$w" + std::to_string(I) + " = 1;\n";
  Php += "\n?>\n";
  // (In front, the explorer scans the document as it opens.)
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  TfmEditor* E = Open("big.php", Php);
  ASSERT_TRUE(E);
  ASSERT_TRUE(PumpUntil([&] { return Main->CodeExplorerModel.BuiltEntryCount() > Count; }, 20));
  E->seEditor->SetCaretXY(BufferCoord(1, int32_t(Count) + 2));
  const auto Listed = [&](const std::string& Name) { return Main->KlvCP->GetInsertList()->IndexOf(Name) >= 0; };
  Type("$w12");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  EXPECT_TRUE(Listed("$w12"));
  EXPECT_TRUE(Listed("$w1299"));
  EXPECT_FALSE(Listed("$w13")) << "narrowed to the typed word";
  Type("3");
  EXPECT_EQ(Main->KlvCP->GetForm()->GetTypedText(), "$w123");
  EXPECT_TRUE(Listed("$w1234"));
  EXPECT_FALSE(Listed("$w1299")) << "made again for the longer word";
  Press(VK_BACK);
  Press(VK_BACK);
  Press(VK_BACK);
  EXPECT_EQ(Main->KlvCP->GetForm()->GetTypedText(), "$w");
  EXPECT_TRUE(Listed("$w13")) << "made again for the shorter word";
  ASSERT_GT(Main->KlvCP->GetForm()->GetShownList()->GetCount(), 0);
  EXPECT_NE(Main->KlvCP->GetForm()->GetShownList()->Get(0).find("$w0"), std::string::npos) << "the first in order";
  Press(VK_ESCAPE);
}

// Out of sight (its panel closed, or behind another tab as by default) the code explorer
// scans nothing per edit; the popup opened right after typing still lists the names the
// document holds now, those just typed among them.
TEST_F(CompletionTest, ThePopupListsTheNamesJustTypedWhileTheExplorerIsOutOfSight) {
  struct Case {
    const char* Name;
    std::function<void()> Hide;
  } Cases[] = {
      {"closed", [&] { Main->ShowDockPanel(Main->dpCodeExplorer, 0); }},
      {"behind another tab",
       [&] {
         Main->ShowDockPanel(Main->dpCodeExplorer, 1);
         Main->ShowDockPanel(Main->dpFilesList, 1);
       }},
  };
  int32_t N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Hide();
    Pump();
    ASSERT_FALSE(Main->CodeExplorerSeen());
    TfmEditor* E = Open("vars" + std::to_string(++N) + ".php", "<?php\n$alpha = 1;\n\n");
    ASSERT_TRUE(E);
    ASSERT_TRUE(PumpUntil([&] { return Main->CodeExplorerThread->Idle(); }));
    const int32_t Scans = Main->CodeExplorerThread->ScanCount();
    E->seEditor->SetCaretXY(BufferCoord(1, 3));
    Type("$fresh = 2;");
    Press(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Main->CodeExplorerThread->Idle(); }));
    EXPECT_EQ(Main->CodeExplorerThread->ScanCount(), Scans) << "no scan for the edits";
    Type("$");
    Press(VK_SPACE, true);
    ASSERT_TRUE(PopupShown());
    TStringList* Inserts = Main->KlvCP->GetInsertList();
    EXPECT_GE(Inserts->IndexOf("$fresh"), 0) << "typed just before";
    EXPECT_GE(Inserts->IndexOf("$alpha"), 0) << "there when the document opened";
    Press(VK_ESCAPE);
    E->seEditor->SetModified(false);
  }
}

TEST_F(CompletionTest, AnInsertedFunctionGetsItsParenthesesAndOpensTheParameterHint) {
  TfmEditor* E = Open("calc.php", "<?php\n\n?>\n");
  ASSERT_TRUE(E);
  E->seEditor->SetCaretXY(BufferCoord(1, 2));
  Type("$n = strle");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  Press(VK_RETURN);
  EXPECT_EQ(Line(E), "$n = strlen()");
  EXPECT_EQ(E->seEditor->GetCaretX(), 13) << "between the parentheses";
  // The completion pressed Ctrl+Shift+Space: the hint of "strlen", its first parameter.
  ASSERT_TRUE(PumpUntil([&] { return HintShown(); }));
  ASSERT_EQ(Main->KlvCPParams->GetItemList()->GetCount(), 1);
  EXPECT_EQ(Main->KlvCPParams->GetItemList()->Get(0), HintOf("strlen"));
  EXPECT_EQ(Main->KlvCPParams->GetForm()->GetCurrentIndex(), 0);
}

// A tag without a closing part gets a blank before ">" that opens its attributes; left
// without a choice, that blank goes and the caret stands after the tag; a chosen
// attribute keeps it.
TEST_F(CompletionTest, ATagLeftWithoutAnAttributeKeepsNoBlank) {
  TfmEditor* E = Open("form.html", "<html>\n\n</html>\n");
  ASSERT_TRUE(E);
  E->seEditor->SetCaretXY(BufferCoord(1, 2));
  Type("<inp");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return PopupShown() && Line(E) == "<input >"; })) << Line(E);
  Press(VK_ESCAPE);
  EXPECT_EQ(Line(E), "<input>");
  EXPECT_EQ(E->seEditor->GetCaretX(), 8) << "after the tag";
  // A chosen attribute keeps the blank before it.
  E->seEditor->SetLineText("");
  E->seEditor->SetCaretX(1);
  Type("<inp");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return PopupShown() && Line(E) == "<input >"; })) << Line(E);
  Type("nam");
  Press(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return Line(E).rfind("<input name=", 0) == 0; })) << Line(E);
  Press(VK_ESCAPE);
  EXPECT_EQ(Line(E).rfind("<input name=", 0), 0u) << Line(E);
}

TEST_F(CompletionTest, TheParameterHintOpensAfterATypedParenthesisAndCountsTheCommas) {
  TfmEditor* E = Open("cut.php", "<?php\n\n?>\n");
  ASSERT_TRUE(E);
  E->seEditor->SetCaretXY(BufferCoord(1, 2));
  Type("substr(");
  // "(" is the hint's trigger: it opens by itself after its delay.
  ASSERT_TRUE(PumpUntil([&] { return HintShown(); }));
  EXPECT_EQ(Main->KlvCPParams->GetItemList()->Get(0), HintOf("substr"));
  EXPECT_EQ(Main->KlvCPParams->GetForm()->GetCurrentIndex(), 0);
  Press(VK_ESCAPE);
  Type("$s,");
  Press(VK_SPACE, true, true);
  ASSERT_TRUE(PumpUntil([&] { return HintShown(); }));
  EXPECT_EQ(Main->KlvCPParams->GetForm()->GetCurrentIndex(), 1) << "the second parameter";
  EXPECT_EQ(Line(E), "substr($s,");
  EXPECT_EQ(E->seEditor->GetCaretX(), 11) << "the hint's key types nothing";
}

TEST_F(CompletionTest, BothProposalsFollowTheActiveDocumentAndTheDelayComesFromTheOptions) {
  EXPECT_EQ(Main->KlvCP->GetTimerInterval(), Main->AppOptions.CodeDelay);
  EXPECT_EQ(Main->KlvCPParams->GetTimerInterval(), 1000);
  TfmEditor* Page = Open("a.html", "<p>\n");
  TfmEditor* Style = Open("b.css", "p {\n\n}\n");
  ASSERT_TRUE(Page && Style);
  EXPECT_EQ(Main->KlvCP->GetEditor(), Style->seEditor);
  EXPECT_EQ(Main->KlvCPParams->GetEditor(), Style->seEditor);
  // The tab of the page: the popup opens in the page, with the page's context.
  auto* Files = dynamic_cast<TListBox*>(Main->FindComponent("lbFilesList"));
  ASSERT_TRUE(Files);
  const int32_t PageTab = Files->GetItems()->IndexOf(Page->GetDocumentName());
  ASSERT_GE(PageTab, 0);
  Main->tcChildrenTabs->SetTabIndex(PageTab);
  Pump();
  ASSERT_EQ(Main->ActiveEditor(), Page);
  EXPECT_EQ(Main->KlvCP->GetEditor(), Page->seEditor);
  EXPECT_EQ(Main->KlvCPParams->GetEditor(), Page->seEditor);
  Main->ActivateEditor(Page->GetDocumentName(), true);
  Pump();
  Page->seEditor->SetCaretXY(BufferCoord(4, 1));
  Type("<a ");
  Press(VK_SPACE, true);
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(Main->KlvCP->GetActiveEditor(), Page->seEditor);
  EXPECT_GE(Main->KlvCP->GetInsertList()->IndexOf("href="), 0);
}

TEST_F(CompletionTest, AnInsertionIsDescribedInThePanelOnlyWhenTheOptionIsOn) {
  struct {
    const char* Name;
    bool InfoAftPaste;
    std::string Shown;  // the panel's name label afterwards
  } Cases[] = {{"off", false, ""}, {"on", true, "<table>"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Main->AppOptions.InfoAftPaste = C.InfoAftPaste;
    Main->ClearDescriptionHint();
    TfmEditor* E = Open(std::string(C.Name) + ".html", "\n");
    ASSERT_TRUE(E);
    E->seEditor->SetCaretXY(BufferCoord(1, 1));
    Type("<tab");
    Press(VK_SPACE, true);
    ASSERT_TRUE(PopupShown());
    Press(VK_RETURN);
    EXPECT_EQ(Line(E), "<table></table>");
    EXPECT_EQ(Main->lnHintName->GetCaption(), C.Shown);
  }
}

// A script file: "." after an object of the reference opens the popup by itself with the
// object's properties, methods and events, after the file's own names and before the
// reference list; Ctrl+Space after a started member keeps that object; the reference's
// script functions are members of "global" ("global.parseI" offers parseInt), a bare
// "parseI" matches no item the reference lists.
TEST_F(CompletionTest, AScriptObjectsMembersFollowItsDot) {
  struct Case {
    const char* Name;
    const char* Typed;
    bool CtrlSpace;
    std::vector<std::string> First;  // the first rows shown after the file's own names
  } Cases[] = {
      {"a dot after document", "document.", false, {"alinkColor", "anchors", "applets", "bgColor"}},
      {"a started member of document", "document.wr", true, {"write()", "writeln()"}},
      {"a started member of global", "global.parseI", true, {"parseInt()"}},
      {"an upper-case object", "Math.ro", true, {"round()"}},
  };
  // (In front, the explorer scans each document as it opens, so the file's names are there.)
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  int N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Open("app" + std::to_string(N++) + ".js", "var counter = 1;\nfunction draw(x) {\n}\n\n");
    ASSERT_TRUE(E);
    ASSERT_TRUE(PumpUntil([&] { return Main->CodeExplorerModel.BuiltEntryCount() > 0; }, 10));
    E->seEditor->SetCaretXY(BufferCoord(1, 4));
    Main->KlvCP->SetTimerInterval(10);
    Type(C.Typed);
    if (C.CtrlSpace) Press(VK_SPACE, true);
    ASSERT_TRUE(PumpUntil([&] { return PopupShown(); }, 5));
    const std::vector<std::string> Rows = ShownInserts();
    const auto Own = std::find_if(Rows.begin(), Rows.end(),
                                  [](const std::string& R) { return R != "counter" && R.rfind("draw", 0) != 0; });
    ASSERT_GE(size_t(Rows.end() - Own), C.First.size()) << (Rows.empty() ? "" : Rows.front());
    EXPECT_EQ(std::vector<std::string>(Own, Own + std::ptrdiff_t(C.First.size())), C.First);
    const int32_t Global = Main->KlvCP->GetInsertList()->GetCount() - GlobalCompletionItemCount;
    EXPECT_LT(Main->KlvCP->GetInsertList()->IndexOf(C.First.front()), Global) << "before the reference list";
    Press(VK_ESCAPE);
  }
}

// A bare "parseI": no list the reference gives holds it (its script functions are members
// of "global", not items of the global list), so Ctrl+Space offers nothing.
TEST_F(CompletionTest, ABareScriptFunctionNameMatchesNoItem) {
  TfmEditor* E = Open("calc.js", "\n");
  ASSERT_TRUE(E);
  E->seEditor->SetCaretXY(BufferCoord(1, 1));
  Type("parseI");
  Press(VK_SPACE, true);
  Pump();
  EXPECT_TRUE(ShownInserts().empty());
  EXPECT_LT(Main->KlvCP->GetInsertList()->IndexOf("parseInt()"), 0);
  if (PopupShown()) Press(VK_ESCAPE);
}

}  // namespace
