// The main window's edit commands on the active document and the status bar's panel
// clicks: appending to the clipboard, inserting and adding files, the check states the
// menus show, the selection mode stepped by its panel.
#include <gtest/gtest.h>

#include <string>

#include "app/DocumentTemplates.h"
#include "app/HostStatusBar.h"
#include "app/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Clipbrd.h"
#include "classlib/ImageList.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"
#include "shell/VxExplorerTree.h"

namespace {

using namespace klv::app::testutil;

class EditCommandsTest : public DocsTest {
 protected:
  // A new document holding Text, with its first occurrence of Select selected.
  TfmEditor* Document(const std::string& Text, const std::string& Select = "") {
    TfmEditor* E = Main->OpenDocument(false, "", 0, true, "");
    E->seEditor->GetLines()->SetTextStr(Text);
    if (!Select.empty()) {
      E->seEditor->SetSelStart(int32_t(Text.find(Select)));
      E->seEditor->SetSelLength(int32_t(Select.size()));
    }
    return E;
  }
};

// The right button in a document opens the edit popup, which shows the document's modes.
TEST_F(EditCommandsTest, TheRightButtonInADocumentOpensTheEditPopupShowingItsModes) {
  TfmEditor* E = Document("abc");
  E->seEditor->SetReadOnly(true);
  int32_t Popups = 0;
  bool ReadOnlyDown = false;
  Main->pmEditor->OnPopup = [&](TObject* Sender) {
    Main->pmEditorPopup(Sender);
    ++Popups;
    ReadOnlyDown = Main->kdReadOnly->GetChecked();
    klv::platform::test::KeyPress(VK_ESCAPE);
  };
  E->seEditorMouseUp(E->seEditor, mbLeft, TShiftState{}, 5, 5);
  EXPECT_EQ(Popups, 0) << "the left button opens nothing";
  E->seEditorMouseUp(E->seEditor, mbRight, TShiftState{}, 5, 5);
  EXPECT_EQ(Popups, 1);
  EXPECT_TRUE(ReadOnlyDown);
  EXPECT_FALSE(Main->pmEditor->IsPoppedUp()) << "closed by Escape before the call returned";
}

// "Новый по шаблону" lists the templates after "&Открыть файл..."; an entry opens an
// untitled document holding its file's text, highlighted by the file's extension.
TEST_F(EditCommandsTest, TheTemplatesSubmenuListsTheTemplatesAndMakesDocumentsFromThem) {
  TkdBarItemLinks* File = Main->miFile->ItemLinks();
  ASSERT_GT(File->GetCount(), 2);
  EXPECT_EQ(File->GetItem(2)->GetItem(), Main->kdNewWithTemplate) << "after the open command";
  Main->kdNewWithTemplate->DoPopup();
  EXPECT_EQ(Main->kdTemplatesList->GetItems()->GetCount(), 0);
  EXPECT_EQ(Main->kdNoTemplates->GetVisible(), ivAlways) << "no templates: the disabled entry shows";

  const std::string Page = Make("page.php", "<?php echo 1; ?>\r\n");
  ASSERT_TRUE(klv::app::WriteTemplateFile("PHP page", Page));
  ASSERT_TRUE(klv::app::WriteTemplateFile("Gone", Page + ".missing"));
  Main->kdNewWithTemplate->DoPopup();
  ASSERT_EQ(Main->kdTemplatesList->GetItems()->GetCount(), 2);
  EXPECT_EQ(Main->kdNoTemplates->GetVisible(), ivNever);
  const int32_t Row = Main->kdTemplatesList->GetItems()->IndexOf("PHP page");
  ASSERT_GE(Row, 0);
  Main->kdTemplatesList->SetItemIndex(Row);
  Main->kdTemplatesListClick(Main->kdTemplatesList);
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(TfmKLVMain::IsUntitled(E->GetDocumentName()));
  EXPECT_EQ(E->seEditor->GetLines()->GetTextStr(), "<?php echo 1; ?>\r\n");
  ASSERT_NE(E->seEditor->GetHighlighter(), nullptr);
  EXPECT_EQ(E->seEditor->GetHighlighter(), Main->SetHighlighterByExt(E, ".php"));

  // A template whose file has gone is said, and its document stays empty and untitled.
  Shown.clear();
  Main->kdTemplatesList->SetItemIndex(Main->kdTemplatesList->GetItems()->IndexOf("Gone"));
  Main->kdTemplatesListClick(Main->kdTemplatesList);
  EXPECT_EQ(Shown.size(), 1u);
  ASSERT_NE(Main->ActiveEditor(), nullptr);
  EXPECT_EQ(Main->ActiveEditor()->seEditor->GetLines()->GetTextStr(), "");
}

TEST_F(EditCommandsTest, AppendCommandsAddTheSelectionToTheClipboardText) {
  struct TCase {
    const char* Name;
    bool ClipboardHasText;
    const char* Select;  // "" for no selection
    TAction* TfmKLVMain::*Command;
    const char* Clipboard;  // afterwards
    const char* Text;       // afterwards
  };
  using M = TfmKLVMain;
  const TCase Cases[] = {
      {"CopyOntoEmpty", false, "bc", &M::kdCopyAndAppend, "bc", "abcd"},
      {"CopyAfterText", true, "bc", &M::kdCopyAndAppend, "xbc", "abcd"},
      {"CutAfterText", true, "bc", &M::kdCutAndAppend, "xbc", "ad"},
      {"NoSelectionKeepsTheClipboard", true, "", &M::kdCopyAndAppend, "x", "abcd"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    if (C.ClipboardHasText)
      Clipboard()->SetAsText("x");
    else
      Clipboard()->Clear();
    TfmEditor* E = Document("abcd", C.Select);
    (Main->*C.Command)->Execute();
    EXPECT_EQ(Clipboard()->GetAsText(), C.Clipboard);
    EXPECT_EQ(E->seEditor->GetLines()->Get(0), C.Text);
  }
}

TEST_F(EditCommandsTest, FilesAreInsertedAboveTheCaretOrAppendedAndMarkTheDocument) {
  const std::string A = Make("a.txt", "A1\r\nA2"), B = Make("b.txt", "B1");
  TfmEditor* E = Document("L1\r\nL2\r\nL3\r\nL4");
  E->seEditor->SetModified(false);
  E->seEditor->SetCaretXY(BufferCoord(2, 3));
  // Two files, no selection: the second goes above the line where the first left the caret.
  Main->InsertFileIntoDocument(E, A, true);
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 2));
  Main->InsertFileIntoDocument(E, B, true);
  EXPECT_EQ(E->seEditor->GetLines()->GetTextStr(), "L1\r\nB1\r\nL2\r\nA1\r\nA2\r\nL3\r\nL4");
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 1));
  EXPECT_TRUE(E->seEditor->GetModified());
  EXPECT_TRUE(Main->IsDocumentMarkedModified(E->GetDocumentName()));
  const int32_t Row = Main->lbFilesList->GetItems()->IndexOf(E->GetDocumentName());
  EXPECT_EQ(Main->lbFilesList->GetImageIndex(Row), 1) << "the open documents' list shows the modified image";
  EXPECT_EQ(Main->lbFilesList->GetImageList(), Main->ilMain);
  EXPECT_GT(Main->ilMain->GetCount(), 1) << "images 0 and 1 of the main image list";

  // Added after the last line: the caret at the start of the first added line.
  const int32_t Count = E->seEditor->GetLines()->GetCount();
  Main->InsertFileIntoDocument(E, A, false);
  EXPECT_EQ(E->seEditor->GetLines()->Get(Count), "A1");
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, Count + 1));

  // A selection that holds more than blanks is replaced; the caret stays where it was.
  TfmEditor* S = Document("one two three", "two");
  const TBufferCoord Caret = S->seEditor->GetCaretXY();
  Main->InsertFileIntoDocument(S, B, true);
  EXPECT_EQ(S->seEditor->GetLines()->Get(0), "one B1 three");
  EXPECT_EQ(S->seEditor->GetCaretXY(), Caret);

  // A file that is not there changes nothing.
  S->seEditor->SetModified(false);
  Main->InsertFileIntoDocument(S, D() + "missing.txt", true);
  EXPECT_FALSE(S->seEditor->GetModified());
}

TEST_F(EditCommandsTest, MenusShowTheModesAndTheStatusPanelsRunTheirCommands) {
  TfmEditor* E = Document("text");
  TkdStatusBarPanels* Panels = Main->kdStatusBar->GetPanels();
  Main->miEdit->DoPopup();
  EXPECT_FALSE(Main->kdReadOnly->GetChecked());
  EXPECT_FALSE(Main->kdOverride->GetChecked());
  Panels->GetItem(TfmKLVMain::StatusReadOnly)->Click();
  Panels->GetItem(TfmKLVMain::StatusInsert)->Click();
  EXPECT_TRUE(E->seEditor->GetReadOnly());
  EXPECT_FALSE(E->seEditor->GetInsertMode());
  Main->kdReadOnly->SetChecked(false);
  Main->kdOverride->SetChecked(false);
  Main->miEdit->DoPopup();
  EXPECT_TRUE(Main->kdReadOnly->GetChecked());
  EXPECT_TRUE(Main->kdOverride->GetChecked());

  // Panel 6 steps normal, line, column and back; the submenu checks the mode in force.
  const TKlvSelectionMode Steps[] = {smLine, smColumn, smNormal};
  for (TKlvSelectionMode Mode : Steps) {
    Panels->GetItem(TfmKLVMain::StatusSelMode)->Click();
    EXPECT_EQ(E->seEditor->GetSelectionMode(), Mode);
    Main->kdSelMode->DoPopup();
    for (TAction* A : {Main->kdSelNormal, Main->kdSelLine, Main->kdSelColumn})
      EXPECT_EQ(A->GetChecked(), A->GetTag() == Mode) << A->GetName();
  }
}

TEST_F(EditCommandsTest, TheExplorerPanelOpensFilesOnlyAndShowsHiddenItemsAsSet) {
  const std::string File = Make("site/a.html", "<p>");
  Make("site/sub/b.html");
  EXPECT_EQ(Main->OpenExplorerPaths({D() + "site/sub", File, D() + "site/missing.html"}), 1);
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->ActiveEditor()->FileName, File);
  for (bool Hidden : {true, false}) {
    Main->AppOptions.bHidden = Hidden;
    Main->ApplyExplorerOptions();
    EXPECT_EQ(Main->vtExplorer->GetFileObjects().Contains(foHidden), Hidden);
  }
}

TEST_F(EditCommandsTest, WithoutADocumentTheCommandsDoNothing) {
  Clipboard()->SetAsText("kept");
  for (TAction* A : {Main->kdUndo, Main->kdRedo, Main->kdCut, Main->kdCopy, Main->kdPaste, Main->kdCutAndAppend,
                     Main->kdCopyAndAppend, Main->kdCopyFileName, Main->kdReadOnly, Main->kdSelNormal, Main->kdSelLine,
                     Main->kdSelColumn, Main->kdOverride, Main->kdSelectAll})
    A->Execute();
  Main->kdStatusBar->GetPanels()->GetItem(TfmKLVMain::StatusSelMode)->Click();
  Main->miEdit->DoPopup();
  EXPECT_EQ(Clipboard()->GetAsText(), "kept");
  EXPECT_EQ(Main->EditorCount(), 0);
  EXPECT_FALSE(Main->kdReadOnly->GetChecked());
}

}  // namespace
