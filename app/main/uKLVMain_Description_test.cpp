// The description panel of the main window: F1 on a word of the active document shows its
// first description and counts every match, the counter opens the matches and a chosen
// one is shown, a document's selection dropped on the panel is described and on the
// clipboard list copied, and a tab change empties the panel.
#include <algorithm>
#include <vector>

#include "aids/RefKinds.h"
#include "app/main/uKLVMain_AidsTestUtil.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/Clipbrd.h"
#include "classlib/Scopes.h"
#include "docking/kdDockPanel.h"
#include "editor/KlvEdit.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

namespace {

using klv::app::testutil::AidsMainTest;
using klv::app::testutil::Pump;
namespace pt = klv::platform::test;

// Line breaks aside: the memo keeps its lines, the description joins them with CRs.
std::string WithoutBreaks(std::string S) {
  S.erase(std::remove_if(S.begin(), S.end(), [](char C) { return C == '\r' || C == '\n'; }), S.end());
  return S;
}

class DescriptionTest : public AidsMainTest {
 protected:
  std::string Counter() const { return Main->sbDescCnt->GetCaption(); }
  TColor CounterColor() const { return Main->sbDescCnt->GetFont()->GetColor(); }
  // The panel shows this description (caption label, name label, memo).
  void ExpectShown(const TReferenceDescription& D) const {
    EXPECT_EQ(Main->lnHintRazdel->GetCaption(), D.Caption + ": ");
    EXPECT_EQ(Main->lnHintName->GetCaption(), D.Name);
    EXPECT_EQ(WithoutBreaks(Main->meHintDesc->GetText()), WithoutBreaks(D.Description));
    EXPECT_FALSE(D.Description.empty());
  }
  void ExpectEmpty() const {
    EXPECT_EQ(Main->lnHintRazdel->GetCaption(), "");
    EXPECT_EQ(Main->lnHintName->GetCaption(), "");
    EXPECT_EQ(Main->meHintDesc->GetText(), "");
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(CounterColor(), clBtnShadow);
  }
  // Text is opened in a document with the caret at column Column of its first line.
  TfmEditor* Document(const std::string& Name, const std::string& Text, int32_t Column) {
    TfmEditor* E = Open(Name, Text);
    if (E) E->seEditor->SetCaretXY(BufferCoord(Column, 1));
    return E;
  }
  // A real left click in the middle of a control.
  static void ClickOn(TControl* C) {
    const TPoint P = C->ClientToScreen(TPoint{C->GetWidth() / 2, C->GetHeight() / 2});
    pt::MouseClick(P.x, P.y);
    Pump();
  }
  static void Select(TfmEditor* E, int32_t From, int32_t To) {
    E->seEditor->SetCaretAndSelection(BufferCoord(To, 1), BufferCoord(From, 1), BufferCoord(To, 1));
  }
};

TEST_F(DescriptionTest, F1OnAWordFoundTwiceShowsTheFirstAndCountsBoth) {
  std::vector<TReferenceDescription> Matches;
  const TReferenceDescription First = DescribeWordInAllKinds("color", &Matches);
  ASSERT_GE(Matches.size(), 2u) << "an attribute and a style property";
  Main->ShowDockPanel(Main->dpDescriptionHint, 0);
  ASSERT_TRUE(Document("page.html", "<font color=red>x</font>\n", 9));
  Press(VK_F1);
  EXPECT_TRUE(Main->dpDescriptionHint->GetVisible()) << "F1 shows the panel";
  ExpectShown(First);
  EXPECT_EQ(Main->lnHintName->GetLeft(), Main->lnHintRazdel->GetLeft() + Main->lnHintRazdel->GetWidth() + 3);
  EXPECT_EQ(Counter(), std::to_string(Matches.size()));
  EXPECT_EQ(CounterColor(), TColor(0x000000B9));
  EXPECT_EQ(Main->pmDesc->ItemLinks()->GetCount(), int32_t(Matches.size()));
}

TEST_F(DescriptionTest, TheCounterListsTheMatchesAndAChosenOneIsShownWithTheCounterKept) {
  std::vector<TReferenceDescription> Matches;
  DescribeWordInAllKinds("color", &Matches);
  ASSERT_GE(Matches.size(), 2u);
  ASSERT_TRUE(Document("page.html", "<font color=red>x</font>\n", 9));
  Press(VK_F1);
  std::vector<std::string> Listed;
  Main->pmDesc->OnPopup = [&](TObject*) {
    TkdBarItemLinks* Links = Main->pmDesc->ItemLinks();
    for (int32_t I = 0; I < Links->GetCount(); ++I) Listed.push_back(Links->GetItem(I)->GetItem()->GetCaption());
    // The second item.
    pt::KeyPress(VK_DOWN);
    pt::KeyPress(VK_DOWN);
    pt::KeyPress(VK_RETURN);
  };
  ClickOn(Main->sbDescCnt);
  std::vector<std::string> Expected;
  for (const auto& M : Matches) Expected.push_back(M.Caption + ": " + M.Name);
  EXPECT_EQ(Listed, Expected);
  ExpectShown(Matches[1]);
  EXPECT_EQ(Counter(), std::to_string(Matches.size()));
  EXPECT_FALSE(Main->pmDesc->IsPoppedUp());
}

// The strip's two buttons are flat 17 by 17 speed buttons: the describe command's picture,
// and the counter's bold number; a click on the first describes like F1.
TEST_F(DescriptionTest, TheStripsSpeedButtonsShowThePictureAndTheCounterAndDescribeOnAClick) {
  struct {
    const char* Name;
    TSpeedButton* Button;
    const char* Caption;
  } Cases[] = {{"describe", Main->sbShowDesc, ""}, {"counter", Main->sbDescCnt, "0"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_TRUE(C.Button->GetFlat());
    EXPECT_EQ(C.Button->GetWidth(), 17);
    EXPECT_EQ(C.Button->GetHeight(), 17);
    EXPECT_EQ(C.Button->GetCaption(), C.Caption);
    EXPECT_TRUE(C.Button->GetShowHint());
  }
  EXPECT_EQ(Main->sbShowDesc->GetHint(), Cp1251("Показать информацию о выделенном тексте (F1)"));
  EXPECT_EQ(Main->sbDescCnt->GetHint(), Cp1251("Найдено элементов - Выбор"));
  EXPECT_EQ(Main->sbShowDesc->GetGlyph()->GetWidth(), 16) << "the describe command's picture";
  EXPECT_TRUE(Main->sbDescCnt->GetGlyph()->GetEmpty());
  EXPECT_TRUE(Main->sbDescCnt->GetFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(CounterColor(), clBtnShadow);

  ASSERT_TRUE(Document("page.html", "<table>\n", 3));
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Pump();
  ClickOn(Main->sbShowDesc);
  std::vector<TReferenceDescription> Matches;
  DescribeWordInAllKinds("table", &Matches);
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>");
  EXPECT_EQ(Counter(), std::to_string(Matches.size()));
}

TEST_F(DescriptionTest, OneMatchOrNoneOpensNoList) {
  struct {
    const char* Name;
    const char* Word;
    const char* Counter;
    std::string Caption;  // of the one shown
  } Cases[] = {
      {"found nowhere", "qqqzzz", "0", ""},
      {"an event counted once", "onclick", "1", Cp1251("Событие")},
  };
  int32_t Opened = 0;
  Main->pmDesc->OnPopup = [&](TObject*) {
    ++Opened;
    pt::KeyPress(VK_ESCAPE);
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Main->DescribeWordInPanel(C.Word);
    EXPECT_EQ(Counter(), C.Counter);
    EXPECT_EQ(CounterColor(), clBtnShadow);
    EXPECT_EQ(Main->lnHintRazdel->GetCaption(), C.Caption.empty() ? "" : C.Caption + ": ");
    Main->sbDescCnt->Click();
    Pump();
    EXPECT_EQ(Opened, 0);
  }
}

TEST_F(DescriptionTest, F1DescribesTheSelectionOrTheWordAtTheCaretAndNothingWithoutADocument) {
  TfmEditor* E = Document("page.html", "<table>   x\n", 1);
  ASSERT_TRUE(E);
  Select(E, 1, 8);
  Press(VK_F1);
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>") << "the selection";
  // Only blanks selected, the caret after "table": that word.
  E->seEditor->SetAllText("table   x");
  E->seEditor->SetCaretAndSelection(BufferCoord(6, 1), BufferCoord(6, 1), BufferCoord(9, 1));
  ASSERT_EQ(E->seEditor->GetSelectedText(), "   ");
  Main->ClearDescriptionHint();
  Press(VK_F1);
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>") << "the word at the caret";

  // No document: the panel stays as it was.
  while (Main->EditorCount() > 0) {
    Main->Editors(0)->seEditor->SetModified(false);
    Main->Editors(0)->Close();
    Pump();
  }
  Main->DescribeWordInPanel("table");
  const std::string Before = Counter();
  Main->kdWhatText->Execute();
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>");
  EXPECT_EQ(Counter(), Before);
}

TEST_F(DescriptionTest, ADocumentsSelectionDroppedOnThePanelIsDescribedAndOnTheClipboardListCopied) {
  TfmEditor* E = Document("page.html", "<table>\n", 1);
  ASSERT_TRUE(E);
  Select(E, 1, 8);
  bool Accept = false;
  Main->meHintDesc->DragOver(E->seEditor, 5, 5, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  Main->meHintDesc->DragDrop(E->seEditor, 5, 5);
  EXPECT_EQ(Main->lnHintRazdel->GetCaption(), Cp1251("HTML тег") + ": ");
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>");

  Accept = false;
  auto* Clipboards = dynamic_cast<TControl*>(Main->FindComponent("lbClipboards"));
  ASSERT_TRUE(Clipboards);
  Clipboards->DragOver(E->seEditor, 5, 5, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  Clipboards->DragDrop(E->seEditor, 5, 5);
  EXPECT_EQ(Clipboard()->GetAsText(), "<table>");

  // Anything else is refused by both.
  for (TControl* Target : {static_cast<TControl*>(Main->meHintDesc), Clipboards}) {
    Accept = true;
    Target->DragOver(Main->meHintDesc, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept) << Target->GetName();
  }
}

// The same with the real mouse: a selection dragged out of the document onto the panel's
// memo is described there, onto the clipboard list copied; the document stays unchanged.
TEST_F(DescriptionTest, ASelectionDraggedWithTheMouseFromADocumentReachesThePanelAndTheClipboardList) {
  TfmEditor* E = Document("page.html", "<table>\n", 1);
  ASSERT_TRUE(E);
  auto* Clipboards = dynamic_cast<TControl*>(Main->FindComponent("lbClipboards"));
  ASSERT_TRUE(Clipboards);
  TKlvEdit* Edit = E->seEditor;
  const int32_t CW = Edit->GetCharWidth(), X0 = Edit->GetGutterWidth() + 2, Y = Edit->GetLineHeight() / 2;
  int32_t Presses = 0;
  auto Drag = [&](TControl* Onto) {
    ASSERT_GT(Onto->GetWidth(), 4);
    ASSERT_GT(Onto->GetHeight(), 4);
    Select(E, 1, 8);
    // Inside the selection, at another place each time: one place twice is a double click.
    const TPoint From = Edit->ClientToScreen(TPoint{X0 + (2 + 2 * (Presses++ % 2)) * CW + CW / 2, Y});
    const TPoint To = Onto->ClientToScreen(TPoint{Onto->GetWidth() / 2, Onto->GetHeight() / 2});
    pt::MouseDown(From.x, From.y);
    Pump();
    pt::MouseMove(From.x + 12, From.y + 3);
    Pump();
    pt::MouseMove(To.x, To.y);
    Pump();
    pt::MouseUp(To.x, To.y);
    Pump();
  };
  // Each panel in front in its turn: they may share a tab container.
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Pump();
  Drag(Main->meHintDesc);
  EXPECT_EQ(Main->lnHintRazdel->GetCaption(), Cp1251("HTML тег") + ": ");
  EXPECT_EQ(Main->lnHintName->GetCaption(), "<table>");
  Clipboard()->SetAsText("before");
  Main->ShowDockPanel(Main->dpClipboards, 1);
  Pump();
  Drag(Clipboards);
  EXPECT_EQ(Clipboard()->GetAsText(), "<table>");
  EXPECT_EQ(Edit->GetLines()->GetTextStr(), "<table>\r\n");
  EXPECT_FALSE(Edit->CanUndo()) << "nothing dropped into the document";
}

TEST_F(DescriptionTest, AnotherDocumentsTabEmptiesThePanel) {
  TfmEditor* Page = Document("a.html", "<table>\n", 2);
  TfmEditor* Other = Document("b.html", "<p>\n", 2);
  ASSERT_TRUE(Page && Other);
  Press(VK_F1);
  ASSERT_EQ(Main->lnHintName->GetCaption(), "<p>");
  auto* Files = dynamic_cast<TListBox*>(Main->FindComponent("lbFilesList"));
  ASSERT_TRUE(Files);
  Main->tcChildrenTabs->SetTabIndex(Files->GetItems()->IndexOf(Page->GetDocumentName()));
  Pump();
  ASSERT_EQ(Main->ActiveEditor(), Page);
  ExpectEmpty();
}

}  // namespace
