// A document's line ends through the program: a document window edited and saved writes
// each line with the end it had in its file, its auto-save copy carries the same ends,
// and a document recovered from its copy after a crash saves the same bytes. A new
// document, and one recovered untitled, ends its lines with LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/dialogs/uFilesRestore.h"
#include "app/document/uEditor.h"
#include "app/parts/AppTestUtil.h"
#include "app/main/MainRunTestUtil.h"
#include "app/main/uKLVMain.h"
#include "app/services/AutoSaveStore.h"
#include "classlib/AppEvnts.h"
#include "classlib/Dialogs.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace line_ends_app_test {

using klv::app::testutil::Pump;

class LineEndsTest : public klv::app::testutil::MainRunTest {
 protected:
  LineEndsTest() : MainRunTest("ends", "ends-run-") {}

  void TearDown() override {
    TFileDialogForm::TestDriver = nullptr;
    if (Main) Main->DeleteAutoSaveFiles();
    MainRunTest::TearDown();
  }
  static void Cmd(TfmEditor* E, TKlvEditorCommand C, char Ch = '\0') { E->seEditor->CommandProcessor(C, Ch, nullptr); }
  static void Keys(TfmEditor* E, const std::string& Text) {
    for (char Ch : Text) Ch == '\n' ? Cmd(E, ecLineBreak) : Cmd(E, ecChar, Ch);
  }
  TfmEditor* Recovered() const {
    for (int32_t I = 0; I < Main->EditorCount(); ++I)
      if (Main->Editors(I)->seEditor->GetModified()) return Main->Editors(I);
    return nullptr;
  }
  // The active document saved: an untitled one through Save As, under Name.
  void SaveAs(const std::string& Name) {
    TFileDialogForm::TestDriver = [Name](TFileDialogForm& F) {
      F.Chosen = {Name};
      F.SetModalResult(mrOk);
    };
    Main->kdSaveClick(nullptr);
  }
};

struct TCase {
  const char* Name;
  std::string OnDisk;
  std::function<void(TfmEditor*)> Edit;  // through the document's edit control
  std::string Saved;
  bool Utf8;  // the copy holds the text in the code page, not the file's bytes
};

TEST_F(LineEndsTest, ADocumentSavedCopiedAndRecoveredKeepsEveryLinesEnd) {
  const TCase Cases[] = {
      {"a stray CR in an LF file, a letter typed", "line1\nline2 \r inside\nline3\n",
       [](TfmEditor* E) {
         E->seEditor->SetCaretXY(BufferCoord(1, 1));
         Cmd(E, ecChar, 'X');
       },
       "Xline1\nline2 \r inside\nline3\n", false},
      {"mixed ends, Enter in a line ending with CR LF", "a\rbb\r\nccc\nd",
       [](TfmEditor* E) {
         E->seEditor->SetCaretXY(BufferCoord(2, 2));
         Cmd(E, ecLineBreak);
       },
       "a\rb\r\nb\r\nccc\nd", false},
      {"mixed ends, Backspace joining a CR line to the next", "a\rbb\r\nccc\nd",
       [](TfmEditor* E) {
         E->seEditor->SetCaretXY(BufferCoord(1, 2));
         Cmd(E, ecDeleteLastChar);
       },
       "abb\r\nccc\nd", false},
      {"UTF-8 with mixed ends, a letter typed", "Привет\r\nмир\nконец\rend",
       [](TfmEditor* E) {
         E->seEditor->SetCaretXY(BufferCoord(1, 2));
         Cmd(E, ecChar, 'X');
       },
       "Привет\r\nXмир\nконец\rend", true},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string F = File("page" + std::to_string(++N) + ".php", C.OnDisk);
    TfmEditor* Ed = Main->OpenDocument(false, F, 0, false, "");
    ASSERT_TRUE(Ed);
    C.Edit(Ed);
    ASSERT_TRUE(Ed->seEditor->GetModified());
    Main->AutoSaveDocuments();
    if (!C.Utf8) EXPECT_EQ(CopyText(F), C.Saved) << "the copy";

    // Killed, started again, the copy restored over the file and saved.
    StopMain();
    ASSERT_TRUE(Registry.Restart());
    StartMain();
    Restore();
    TfmEditor* R = Recovered();
    ASSERT_TRUE(R) << "nothing recovered";
    Main->SaveDocument(R, false);
    EXPECT_TRUE(R->LastSaveSucceeded);
    EXPECT_EQ(klv::testing::ReadFileBytes(F), C.Saved) << "recovered and saved";

    // Opened again, edited, undone to the file's text and saved: the file's own bytes.
    R->seEditor->SetCaretXY(BufferCoord(1, 1));
    Cmd(R, ecLineBreak);
    Cmd(R, ecChar, 'Y');
    Cmd(R, ecUndo);
    Cmd(R, ecUndo);
    Main->SaveDocument(R, false);
    EXPECT_EQ(klv::testing::ReadFileBytes(F), C.Saved) << "undone and saved";
    Main->DeleteAutoSaveFiles();
    StopMain();
    StartMain();
  }
}

// A new document typed and saved is written with LF, as Linux ends lines; so is an
// untitled document recovered after a crash (also one whose copy holds no break yet).
TEST_F(LineEndsTest, NewAndRecoveredUntitledDocumentsEndLinesWithLF) {
  Main->kdNewClick(nullptr);
  TfmEditor* New = Main->ActiveEditor();
  ASSERT_TRUE(New);
  Keys(New, "<?php\necho \"new\";\n");
  const std::string F = Dir.Path() + "/site/new.php";
  SaveAs(F);
  EXPECT_EQ(klv::testing::ReadFileBytes(F), "<?php\necho \"new\";\n");

  const struct {
    const char* Name;
    std::string Typed, More, Saved;
  } Cases[] = {
      {"a copy with breaks", "one\ntwo", "\nthree", "one\ntwo\nthree"},
      {"a copy of one line", "draft", "\nmore", "draft\nmore"},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Main->kdNewClick(nullptr);
    TfmEditor* Ed = Main->ActiveEditor();
    ASSERT_TRUE(Ed);
    Keys(Ed, C.Typed);
    Main->AutoSaveDocuments();
    StopMain();
    ASSERT_TRUE(Registry.Restart());
    StartMain();
    Restore();
    TfmEditor* R = Recovered();
    ASSERT_TRUE(R) << "nothing recovered";
    ASSERT_TRUE(Main->IsUntitled(R->GetDocumentName()));
    Main->ActivateEditor(R->GetDocumentName(), false);
    R->seEditor->SetCaretXY(
        BufferCoord(R->seEditor->GetLines()->GetLineLength(R->seEditor->GetLines()->GetCount() - 1) + 1,
                    R->seEditor->GetLines()->GetCount()));
    Keys(R, C.More);
    const std::string G = Dir.Path() + "/site/recovered" + std::to_string(++N) + ".txt";
    SaveAs(G);
    EXPECT_EQ(klv::testing::ReadFileBytes(G), C.Saved);
    Main->DeleteAutoSaveFiles();
    StopMain();
    StartMain();
  }
}

}  // namespace line_ends_app_test
