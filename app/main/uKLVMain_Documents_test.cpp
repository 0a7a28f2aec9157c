// The main window's documents: opening in every mode, untitled numbering, the
// replace-untitled rule, keys and the same file under other names, the read-only rule,
// the open-documents list, next and previous, close all, dropped files; saving, backups,
// Save As, revert, taking the backup back; recent files; the highlighter choice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Registry.h"
#include "classlib/SafeSave.h"
#include "dataeditors/dximctrl.h"
#include "lookandfeel/kcPC.h"
#include "editor/KlvEditHighlighter.h"
#include "platform/CodePages.h"
#include "platform/FileDrop.h"
#include "platform/user_testing.h"
#include "platform/win32_shell.h"

namespace {

using namespace klv::app::testutil;

// The keys are checked after each step, so the counter's rule can be traced: documents 1 and 2 are
// made and closed, the next is 3, a given 5 raises the counter to 5, a given 4 leaves it there,
// and the last new one is 6.
TEST_F(DocsTest, UntitledNumbersOnlyGrowAndAGivenNumberRaisesThem) {
  Main->kdNewClick(nullptr);
  Main->kdNewClick(nullptr);
  EXPECT_EQ(Keys(), (std::vector<std::string>{U(1), U(2)}));
  CloseAllQuietly();
  Main->kdNewClick(nullptr);
  EXPECT_EQ(Keys(), (std::vector<std::string>{U(3)})) << "numbers of closed documents are not reused";
  // Crash recovery brings back number 5; the next new one is 6, an older number stays free.
  Main->OpenDocument(false, "", 5, true, "");
  // A given number below the highest is taken as it is and does not pull the counter back;
  // otherwise the next new document would be 5 a second time.
  Main->OpenDocument(false, "", 4, true, "");
  Main->kdNewClick(nullptr);
  // Keys come in the order of opening, not of number, so 5 stands before 4. Editors(0) is the
  // window opened last, and its name counts windows: 1, 2, 3, 5, 4 and 6 make six in this test.
  // That it equals the document number here is chance.
  EXPECT_EQ(Keys(), (std::vector<std::string>{U(3), U(5), U(4), U(6)}));
  // Window names are never reused either.
  EXPECT_EQ(Main->Editors(0)->GetName(), "fmEditor6");
}

// The window menu lists each document by its caption; an "&" in a name is a character
// there, not the mark of a key.
TEST_F(DocsTest, TheWindowMenuShowsAnAmpersandInADocumentsName) {
  const std::string F = Make("Tom & Jerry.html", "<p>");
  ASSERT_NE(Main->OpenDocument(false, F, 0, true, ""), nullptr);
  // The menu's popup handler is called directly, as no menu is opened here. It has to run before
  // the links are read, since it is what brings them up to date with the open documents.
  Main->kdChildrenPopup(nullptr);
  TkdBarItemLinks* Links = Main->kdChildren->ItemLinks();
  ASSERT_EQ(Links->GetCount(), 1);
  const std::string Caption = Links->GetItem(0)->GetItem()->GetCaption();
  // The bar takes "&&" for one drawn ampersand, so the caption must hold the name with the
  // character doubled.
  EXPECT_NE(Caption.find("Tom && Jerry.html"), std::string::npos) << Caption;
}

// A file takes the place of an open document only when three things hold together: it is untitled
// document 1, it is unmodified, and no other window is open. The first case has them all; each
// other case breaks one and must keep its documents.
TEST_F(DocsTest, AFileReplacesOnlyTheUntouchedFirstUntitledDocumentAlone) {
  const std::string F = Make("a.html", "<p>");
  struct Case {
    const char* Name;
    // Before sets up the windows that are open when the file arrives; After is the expected row of
    // keys once it has been opened.
    std::function<void()> Before;
    std::vector<std::string> After;
  } Cases[] = {
      {"the untouched first one alone", [&] { Main->kdNewClick(nullptr); }, {F}},
      {"modified",
       [&] {
         Main->kdNewClick(nullptr);
         // The flag is set after the text, so the document counts as modified whatever setting the
         // whole text does to that flag.
         Main->ActiveEditor()->seEditor->SetAllText("x");
         Main->ActiveEditor()->seEditor->SetModified(true);
       },
       {U(1), F}},
      {"two windows",
       [&] {
         Main->kdNewClick(nullptr);
         Main->kdNewClick(nullptr);
       },
       {U(1), U(2), F}},
      {"number 2 alone",
       [&] {
         Main->kdNewClick(nullptr);
         Main->kdNewClick(nullptr);
         // Only number 2 is left, alone and untouched. It still stays beside the file, so the rule
         // asks for the first number and not just for a single untitled window.
         Main->FindEditorByName(U(1))->Close();
       },
       {U(2), F}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case needs numbering from 1 again, as its expected keys start with U(1) or U(2) counted
    // from an empty window.
    Reset();
    C.Before();
    ASSERT_NE(Main->OpenDocument(false, F, 0, true, ""), nullptr);
    Pump();
    EXPECT_EQ(Keys(), C.After);
    EXPECT_EQ(ListItems(), C.After) << "the list follows the windows";
  }
}

// A document is recognised by the file it stands for and not by the spelling of its path. Each
// round opens another spelling and expects the same window back.
TEST_F(DocsTest, TheSameFileUnderAnotherNameIsTheOpenDocument) {
  const std::string F = Make("site/index.html", "<html>");
  std::filesystem::create_symlink(F, Dir / "link.html");
  TfmEditor* First = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(First, nullptr);
  Main->kdNewClick(nullptr);
  // Three spellings of one file: a symbolic link to it, a path that goes up and down again through
  // "..", and one with a backslash as the separator.
  for (const std::string& Other : {(Dir / "link.html").string(), (Dir / "site" / ".." / "site" / "index.html").string(),
                                   D() + "site\\index.html"}) {
    SCOPED_TRACE(Other);
    EXPECT_EQ(Main->OpenDocument(false, Other, 0, true, ""), First);
    EXPECT_EQ(Main->ActiveEditor(), First) << "only brought forward";
    // Another untitled document goes in front, so that the next round again starts with First in
    // the background. Without it First would already be active and the check for activation would
    // prove nothing.
    Main->kdNewClick(nullptr);
  }
  {
    // So in a batch (the command line, a working set), which looks at each document's
    // file once, also after a save in it gave the file another inode.
    const auto Batch = Main->BeginOpenBatch();
    const std::string Link = (Dir / "link.html").string();
    EXPECT_EQ(Main->OpenDocument(false, Link, 0, true, ""), First);
    struct stat Before = {};
    struct stat After = {};
    ASSERT_EQ(::stat(F.c_str(), &Before), 0);
    Main->SaveDocument(First, false);
    ASSERT_TRUE(First->LastSaveSucceeded);
    ASSERT_EQ(::stat(F.c_str(), &After), 0);
    // This secures the premise of the next check. The save must have given the path a new inode,
    // or finding First through the link would not show that the batch copes with a changed file
    // identity.
    ASSERT_NE(Before.st_ino, After.st_ino) << "the save put a new file in place of the old";
    EXPECT_EQ(Main->OpenDocument(false, Link, 0, true, ""), First);
  }
  // The file's one window and four untitled ones: one made before the loop and one in each of its
  // three rounds. The repeated openings, in the loop and in the batch, added no window.
  EXPECT_EQ(Main->EditorCount(), 5);
  // Names differ by case on Linux: another file, another document.
  const std::string Upper = Make("site/INDEX.html", "<HTML>");
  EXPECT_NE(Main->OpenDocument(false, Upper, 0, true, ""), First);
  // A missing file opens nothing and says nothing.
  EXPECT_EQ(Main->OpenDocument(false, D() + "missing.html", 0, true, ""), nullptr);
  EXPECT_EQ(Shown.size(), 0u);
}

// A file on disk may bear the very caption of an untitled document. Its key is the full path, so a
// search for the bare caption finds the untitled document or nothing.
TEST_F(DocsTest, UntitledKeysNeverMatchASavedFile) {
  // U gives the caption in Windows-1251, as the keys are held, while Make takes a name in UTF-8,
  // hence the conversion for the file on disk.
  const std::string F = Make(klv::platform::Cp1251ToUtf8(U(2)), "text");
  // Number 1 is used up here, so that the new document made further down gets number 2, the one
  // whose caption the file bears.
  Main->kdNewClick(nullptr);
  ASSERT_NE(Main->OpenDocument(false, D() + U(2), 0, false, ""), nullptr);
  EXPECT_EQ(Main->FindEditorByName(U(2)), nullptr) << "the file is not untitled document 2";
  Main->kdNewClick(nullptr);
  EXPECT_NE(Main->FindEditorByName(U(2)), nullptr);
  EXPECT_TRUE(Main->FindEditorByName(U(2))->FileName.empty());
  EXPECT_EQ(Main->FindEditorByName(klv::platform::Cp1251LowerCase(U(2))), Main->FindEditorByName(U(2)))
      << "captions ignore case";
}

TEST_F(DocsTest, AFileThatCannotBeReadLeavesNoWindow) {
  // A pipe is refused by the reader (it would wait for a writer); a file without read
  // permission too, for users other than root.
  std::vector<std::string> Unreadable;
  const std::string Pipe = D() + "pipe.html";
  ASSERT_EQ(::mkfifo((Dir / "pipe.html").c_str(), 0600), 0);
  Unreadable.push_back(Pipe);
  // Root reads a file whatever its permission bits say, so as root the list holds the pipe alone.
  if (::geteuid() != 0) {
    const std::string F = Make("secret.html", "<p>");
    ::chmod((Dir / "secret.html").c_str(), 0);
    Unreadable.push_back(F);
  }
  for (const std::string& F : Unreadable) {
    SCOPED_TRACE(F);
    // Cleared in each round, because the check below wants exactly one message for each file.
    Shown.clear();
    EXPECT_EQ(Main->OpenDocument(false, F, 0, true, ""), nullptr);
    EXPECT_EQ(Main->EditorCount(), 0);
    // The list is checked besides the window count: a failed opening must not leave an entry
    // behind for a window that is gone.
    EXPECT_EQ(ListItems(), std::vector<std::string>{});
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(ExtractFileName(F)), std::string::npos) << Shown[0];
  }
}

// A leading dot only hides a file in listings and must not make its document read-only. What
// counts is the missing write permission, here mode 0444.
TEST_F(DocsTest, ReadOnlyMeansNoWritePermissionNotADot) {
  const std::string Plain = Make("a.html"), Dotted = Make(".hidden.css"), Locked = Make("locked.js");
  ::chmod(Locked.c_str(), 0444);  // read-only for root too: its save would be refused
  for (const auto& [Name, ReadOnly] :
       std::vector<std::pair<std::string, bool>>{{Plain, false}, {Dotted, false}, {Locked, true}}) {
    TfmEditor* E = Main->OpenDocument(false, Name, 0, true, "");
    ASSERT_NE(E, nullptr) << Name;
    EXPECT_EQ(E->seEditor->GetReadOnly(), ReadOnly) << Name;
  }
}

TEST_F(DocsTest, NextAndPreviousWrapThroughTheListAndCloseAllStopsAtACancel) {
  Main->kdNextWindowClick(nullptr);  // nothing to do without documents
  Main->kdNewClick(nullptr);
  Main->kdNextWindowClick(nullptr);
  // With a single document the step wraps onto itself, so the same document stays active.
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), U(1)) << "one document: nothing moves";
  Main->kdNewClick(nullptr);
  Main->kdNewClick(nullptr);
  Main->kdNewClick(nullptr);
  // Document 4 was made last and is active, so the first step forward already wraps to 1. The four
  // steps then give 1, 2, 3, 4, and one step back from 4 gives 3.
  const std::vector<std::string> Order = {U(1), U(2), U(3), U(4)};
  for (const std::string& Want : Order) {
    Main->kdNextWindowClick(nullptr);
    EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), Want);
  }
  Main->kdPriorWindowClick(nullptr);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), U(3));

  // The second window in window order is modified; its question is cancelled.
  Main->ActivateEditor(U(4), false);
  // The window order is read only after the activation, since activating moves a window within it.
  // Close all is expected to go through the windows in this order.
  const std::vector<std::string> Order2 = WindowOrder();
  TfmEditor* Second = Main->FindEditorByName(Order2[1]);
  Second->seEditor->SetAllText("keep");
  Second->seEditor->SetModified(true);
  // The cancel has to end the whole run and not just spare one window. Of four windows the first
  // closes without a question, the second asks and stays, and the two behind it are never reached:
  // three remain and one question was shown.
  Answer = IDCANCEL;
  Main->kdCloseAllWindowsClick(nullptr);
  Pump();
  EXPECT_EQ(Main->EditorCount(), 3) << "the first closed; the cancelled one and those after it stay";
  EXPECT_TRUE(Main->IsInFilesList(Order2[1]));
  EXPECT_FALSE(Main->IsInFilesList(Order2[0]));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(Order2[1]), std::string::npos);
}

// The copy is always a new untitled document. It takes the selected text if there is more than
// blanks in it, otherwise the whole text, and carries over the highlighter and, for the whole
// text, the caret.
TEST_F(DocsTest, DuplicatingTakesTheSelectionOrTheWholeText) {
  const std::string F = Make("page.js", "var a = 1;\r\nvar b = 2;\r\n");
  struct Case {
    const char* Name;
    std::string Text;
    int32_t SelStart, SelLength;
    // The expected text of the copy, where "*" stands for the whole text of the source document.
    std::string Copy;
    bool Modified, AllSelected;
  } Cases[] = {
      {"a selection", "var a = 1;\r\nvar b = 2;\r\n", 4, 1, "a", true, true},
      {"blanks only: the whole text", "var a = 1;\r\nvar b = 2;\r\n", 3, 1, "*", true, false},
      {"an empty document", "", 0, 0, "", false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    // An empty text means a new untitled document instead of the file; the comma expression makes
    // it first and then yields it as the active one.
    TfmEditor* A =
        C.Text.empty() ? (Main->kdNewClick(nullptr), Main->ActiveEditor()) : Main->OpenDocument(false, F, 0, true, "");
    // Positions count from 0. In "var a = 1;" start 4 with length 1 selects the "a", and start 3
    // with length 1 only the blank before it, which counts as no selection.
    A->seEditor->SetSelStart(C.SelStart);
    A->seEditor->SetSelLength(C.SelLength);
    Main->kdDuplicateWindowClick(nullptr);
    TfmEditor* Copy = Main->ActiveEditor();
    ASSERT_NE(Copy, A);
    EXPECT_TRUE(Copy->FileName.empty());
    EXPECT_EQ(Copy->seEditor->GetAllText(), C.Copy == "*" ? A->seEditor->GetAllText() : C.Copy);
    if (C.Copy == "*") EXPECT_EQ(Copy->seEditor->GetSelStart(), 3) << "the caret where it was";
    EXPECT_EQ(Copy->seEditor->GetModified(), C.Modified);
    // The mark in the main window's list must agree with the editor's own flag. An empty copy is
    // unmodified, so nothing would be asked when it is closed.
    EXPECT_EQ(Main->IsDocumentMarkedModified(Copy->GetDocumentName()), C.Modified);
    EXPECT_EQ(Copy->seEditor->GetHighlighter(), A->seEditor->GetHighlighter());
    if (C.AllSelected) EXPECT_EQ(Copy->seEditor->GetSelText(), C.Copy);
  }
}

TEST_F(DocsTest, DroppedFilesOpenInTheDropOrder) {
  const std::string A = Make("a.html"), B = Make("b.css"), C = Make("c.js");
  Main->OpenDocument(false, B, 0, true, "");
  // The window takes drops only once it is registered for them, and the drop is aimed at a screen
  // position, so the client point is converted before use.
  DragAcceptFiles(Main->GetHandle(), TRUE);
  POINT At{100, 100};
  ClientToScreen(Main->GetHandle(), &At);
  ASSERT_TRUE(klv::platform::FileDropAt(At, {C, B, A}));
  Pump();
  // The drop is C, B, A with B open beforehand. B keeps its first place, C and A are added behind
  // it in the order of the drop, and the last one dropped ends up active.
  EXPECT_EQ(ListItems(), (std::vector<std::string>{B, C, A})) << "the open one is only activated";
  EXPECT_EQ(Main->ActiveEditor()->FileName, A);
}

// Files opened together (a drop, the command line, a working set) reach the tab strip and
// the open-documents list held, laid out once at the end, and the tab is chosen once, for
// the document activated at the end, when all the tabs are there: not once per document.
TEST_F(DocsTest, FilesOpenedTogetherChooseTheirTabOnceAtTheEnd) {
  const std::string A = Make("a.html"), B = Make("b.css"), C = Make("c.js");
  TStrings* Tabs = Main->tcChildrenTabs->GetTabs();
  TStrings* Files = Main->lbFilesList->GetItems();
  struct TChoice {
    // What one change of tab found: the number of tabs there at that moment, and the sum of the
    // open update locks on the tab strip and the list. Held is 0 only when neither is still being
    // held back from laying out.
    int32_t Tabs, Held;
  };
  std::vector<TChoice> Choices;
  // The handler in place is kept and called from the recording one, so the program goes on
  // reacting to the change as usual while the calls are counted.
  const TNotifyEvent Own = Main->tcChildrenTabs->OnChange;
  Main->tcChildrenTabs->OnChange = [&, Own](TObject* Sender) {
    Choices.push_back({Tabs->GetCount(), Tabs->GetUpdateCount() + Files->GetUpdateCount()});
    if (Own) Own(Sender);
  };
  DragAcceptFiles(Main->GetHandle(), TRUE);
  POINT At{100, 100};
  ClientToScreen(Main->GetHandle(), &At);
  ASSERT_TRUE(klv::platform::FileDropAt(At, {A, B, C}));
  Pump();
  // Put back before the checks: the recording handler refers to local variables of this test and
  // must not outlive them.
  Main->tcChildrenTabs->OnChange = Own;
  ASSERT_EQ(Choices.size(), 1u);
  EXPECT_EQ(Choices[0].Tabs, 3) << "chosen when all three were there";
  EXPECT_EQ(Choices[0].Held, 0) << "after the strip and the list were laid out";
  // Every hold taken for the batch must have been released again; a count left above 0 would keep
  // the strip or the list from being drawn anew.
  EXPECT_EQ(Tabs->GetUpdateCount(), 0);
  EXPECT_EQ(Files->GetUpdateCount(), 0);
  EXPECT_EQ(ListItems(), (std::vector<std::string>{A, B, C}));
  // The third of three entries, counted from 0. List, tab strip and active window must agree on
  // the last file opened.
  EXPECT_EQ(Main->lbFilesList->GetItemIndex(), 2);
  ASSERT_EQ(Tabs->GetCount(), 3);
  EXPECT_EQ(Tabs->Get(2), "c.js");
  EXPECT_EQ(Main->tcChildrenTabs->GetTabIndex(), 2);
  EXPECT_EQ(Main->ActiveEditor()->FileName, C);
}

// ---------------------------------------------------------------------------------------
// Saving

TEST_F(DocsTest, SavingWritesTheBytesBackAndTheBackupHoldsTheTextBefore) {
  // The file has bare line feeds and no carriage returns. This shows whether a save keeps the
  // breaks found in the file or writes its own kind.
  const std::string F = Make("page.html", "one\nLF file\n");
  Main->AppOptions.SaveBKP = true;
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  // Type puts the text at the start of the document, so successive letters pile up in reverse: A,
  // then B, then C give "CBAone".
  Type(E, "A");
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Read(F), "Aone\nLF file\n") << "the line breaks as read, the last break kept";
  EXPECT_EQ(Read(F + ".bkp"), "one\nLF file\n");
  EXPECT_FALSE(E->seEditor->GetModified());
  EXPECT_FALSE(Main->IsDocumentMarkedModified(F));
  EXPECT_TRUE(E->LastSaveSucceeded);
  Type(E, "B");
  Main->kdSaveClick(nullptr);
  // After the second save the file holds "BAone" and the backup "Aone": the backup is one step
  // behind, taken from the file as it was just before the save.
  EXPECT_EQ(Read(F + ".bkp"), "Aone\nLF file\n") << "one backup, replaced by the text before each save";
  // The file deleted meanwhile: the save writes it and leaves the backup alone.
  std::filesystem::remove(*klv::platform::NativePath(F));
  // With the file gone there is no earlier text to keep. The old backup with "Aone" must survive
  // this save, not be emptied or removed.
  Type(E, "C");
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Read(F), "CBAone\nLF file\n");
  EXPECT_EQ(Read(F + ".bkp"), "Aone\nLF file\n");
  // Without the option no backup is made.
  Main->AppOptions.SaveBKP = false;
  const std::string G = Make("other.html", "x\r\n");
  TfmEditor* E2 = Main->OpenDocument(false, G, 0, true, "");
  Type(E2, "y");
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Read(G), "yx\r\n");
  EXPECT_FALSE(std::filesystem::exists(G + ".bkp"));
}

// One step of the save is made to fail at a time. Each time the old file must be whole, the
// document still modified and marked so, and one message must name the file and the cause.
TEST_F(DocsTest, AFullDiskNamesTheFileAndLeavesItAsItWas) {
  using klv::classlib::FailNthSaveStep;
  using klv::classlib::TSaveFaultKind;
  using klv::classlib::TSaveFaultScope;
  const std::string F = Make("page.html", "old text\n");
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  Type(E, "new ");
  struct Case {
    const char* Name;
    // Whether backups are on for the case. With them on, the first write of the save is the one to
    // the backup, so the same fault strikes there and the message names the ".bkp" file.
    bool Backup;
    TSaveFaultKind Kind;
    int Errno;
    const char* Cause;  // the system's text, in the interface's Russian (UTF-8 here)
  } Cases[] = {
      {"the file's write", false, TSaveFaultKind::Write, ENOSPC, "Недостаточно места на диске."},
      {"its flush", false, TSaveFaultKind::Sync, EIO, "Присоединенное к системе устройство не работает."},
      {"the rename", false, TSaveFaultKind::Rename, EACCES, "Отказано в доступе."},
      {"the backup's write", true, TSaveFaultKind::Write, ENOSPC, "Недостаточно места на диске."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Shown.clear();
    Main->AppOptions.SaveBKP = C.Backup;
    {
      // The fault strikes the first step of its kind and lives only in this block, so reading the
      // file back and the later saves run undisturbed.
      TSaveFaultScope Fault(FailNthSaveStep(C.Kind, 1, C.Errno));
      Main->kdSaveClick(nullptr);
    }
    EXPECT_EQ(Read(F), "old text\n");
    EXPECT_TRUE(E->seEditor->GetModified());
    EXPECT_TRUE(Main->IsDocumentMarkedModified(F));
    EXPECT_FALSE(E->LastSaveSucceeded);
    ASSERT_EQ(Shown.size(), 1u);
    // A reverse search limited to position 0 finds only a match at the very start, so this checks
    // that the message begins with that text.
    EXPECT_EQ(Shown[0].rfind(Cp1251("Не удается сохранить файл:\n\r"), 0), 0u) << Shown[0];
    EXPECT_NE(Shown[0].find(C.Backup ? F + ".bkp" : F), std::string::npos) << Shown[0];
    EXPECT_NE(Shown[0].find(Cp1251(C.Cause)), std::string::npos) << Shown[0];
    // The folder holds the document's file and nothing else. A temporary file or half a backup
    // left by the failed save would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1) << "nothing left beside the file";
  }
  // With room again the save goes through.
  Main->AppOptions.SaveBKP = false;
  // The text was typed once, before the loop, and is still unsaved after four failures. The one
  // good save therefore writes "new " in front of the old text.
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Read(F), "new old text\n");
}

// Three ways through the save dialog, in turn: a copy, which leaves the document's name and
// modified state alone; a target that is open in another window, which is refused; and a new name,
// which the document takes over.
TEST_F(DocsTest, SaveAsRenamesACopyKeepsTheDocumentAndAnOpenFileIsRefused) {
  const std::string A = Make("index.html", "<p>\n"), B = Make("b.html", "b\n");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, true, "");
  Main->OpenDocument(false, B, 0, true, "");
  Main->ActivateEditor(A, false);
  Type(EA, "x");
  // A copy: proposed as "index copy.html"; the document keeps its key and its mark.
  std::string Proposed;
  // Stands in for the user. It receives the dialog, notes the name proposed, types another, and
  // accepts, or cancels if the dialog does not take the name.
  SaveAsAnswer = [&](TFileDialogForm& F) {
    Proposed = F.edName->GetText();
    F.edName->SetText("index.txt");
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  Main->kdSaveCopyClick(nullptr);
  EXPECT_EQ(Proposed, "index copy.html");
  EXPECT_EQ(Read(D() + "index.txt"), "x<p>\n");
  EXPECT_EQ(EA->GetDocumentName(), A);
  EXPECT_TRUE(EA->seEditor->GetModified());
  EXPECT_EQ(EA->seEditor->GetHighlighter(), nullptr) << "the copy's extension chose the highlighter";

  // Onto another open document (also by another name of the same file): refused.
  std::filesystem::create_symlink(B, Dir / "blink.html");
  // The second target is a symbolic link to b.html, so the refusal must rest on the file reached
  // and not on the name typed.
  for (const char* Target : {"b.html", "blink.html"}) {
    SCOPED_TRACE(Target);
    Shown.clear();
    // The refusal of the round before brought the other window forward. The save works on the
    // active document, so A has to be in front again.
    Main->ActivateEditor(A, false);
    SaveAsAnswer = [&](TFileDialogForm& F) {
      // Chosen is filled in directly, without going through Accept. The refusal checked here is
      // therefore the one made after the dialog has closed, not one from the dialog's own checks.
      F.Chosen = {D() + Target};
      F.SetModalResult(mrOk);
    };
    Main->kdSaveAsClick(nullptr);
    EXPECT_EQ(Read(B), "b\n");
    EXPECT_FALSE(EA->LastSaveSucceeded);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], Cp1251("Нельзя заменить файл, который активен в другом окне!"));
    EXPECT_EQ(Main->ActiveEditor()->FileName, B) << "that window comes forward";
  }

  // A new name: the document, its list item and caption follow.
  Main->ActivateEditor(A, false);
  // Replaces the answer above, which refers to the loop's variable, before another dialog is
  // opened. The bare name typed lands in the document's own folder.
  SaveAsAnswer = [&](TFileDialogForm& F) {
    F.edName->SetText("renamed.css");
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  Main->kdSaveAsClick(nullptr);
  EXPECT_EQ(EA->GetDocumentName(), D() + "renamed.css");
  EXPECT_EQ(EA->GetCaption(), "renamed.css");
  // Read without working off messages first: the title must be set by the save itself.
  EXPECT_EQ(Application->GetTitle(), "Kelvora - [renamed.css]") << "the title follows at once";
  EXPECT_FALSE(EA->seEditor->GetModified());
  EXPECT_TRUE(Main->IsInFilesList(D() + "renamed.css"));
  EXPECT_FALSE(Main->IsInFilesList(A));
  EXPECT_EQ(Read(A), "<p>\n") << "the old file is left as it was";
}

// The untitled document is in front and comes first in the run. Its dialog is cancelled, so it
// stays modified and the run ends before a.html, which keeps its old text on disk.
TEST_F(DocsTest, SaveAllStopsAtTheFirstDocumentThatStaysModified) {
  const std::string A = Make("a.html", "a");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, true, "");
  Type(EA, "1");
  Main->kdNewClick(nullptr);
  Type(Main->ActiveEditor(), "untitled");
  int Asked = 0;
  SaveAsAnswer = [&](TFileDialogForm& F) {
    ++Asked;
    F.SetModalResult(mrCancel);
  };
  Main->kdSaveAllClick(nullptr);
  // One dialog only: the cancelled document is neither asked about again nor skipped in favour of
  // the next.
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Read(A), "a") << "after the cancelled dialog nothing more is saved";
}

// The question belongs to the window being closed, even when another one is active. Saving the
// active document instead would write b.html and lose the text of a.html.
TEST_F(DocsTest, TheCloseQuestionSavesItsOwnWindow) {
  const std::string A = Make("a.html", "a"), B = Make("b.html", "b");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, true, "");
  TfmEditor* EB = Main->OpenDocument(false, B, 0, true, "");
  Type(EA, "1");
  Type(EB, "2");
  Main->ActivateEditor(B, false);
  // The cases run in this order on one and the same window. Cancel leaves it open with "1a" still
  // unsaved, so that Yes then has something to save and closes it.
  struct Case {
    int Answer;
    bool Closes;
    const char* OnDisk;
  } Cases[] = {{IDCANCEL, false, "a"}, {IDYES, true, "1a"}};
  for (const auto& C : Cases) {
    Shown.clear();
    Answer = C.Answer;
    EA->Close();  // asked while B is the active window
    Pump();
    EXPECT_EQ(Main->IsInFilesList(A), !C.Closes);
    EXPECT_EQ(Read(A), C.OnDisk);
    EXPECT_EQ(Read(B), "b") << "the other window's text is not saved";
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], Cp1251("Текст в файле \"a.html\" был изменен!\n\rСохранить изменения?"));
  }
  // A failed save keeps the window open; No closes without saving.
  Answer = IDYES;
  {
    // The fault covers both the close and the messages worked off after it, so the save fails
    // whenever within this block it is done.
    klv::classlib::TSaveFaultScope Fault(
        klv::classlib::FailNthSaveStep(klv::classlib::TSaveFaultKind::Write, 1, ENOSPC));
    EB->Close();
    Pump();
  }
  EXPECT_TRUE(Main->IsInFilesList(B));
  // The document is still modified, as its save failed, so the question comes again. No closes the
  // window and leaves the file with its old "b".
  Answer = IDNO;
  EB->Close();
  Pump();
  EXPECT_FALSE(Main->IsInFilesList(B));
  EXPECT_EQ(Read(B), "b");
  EXPECT_EQ(Main->EditorCount(), 0);
}

// Revert loads the saved file again, after a confirmation. Taking the backup back loads the text
// from before the last save into the editor and leaves the file on disk alone.
TEST_F(DocsTest, RevertAndTakingTheBackupBack) {
  const std::string F = Make("page.html", "saved\n");
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  Main->kdRevertClick(nullptr);
  EXPECT_EQ(Shown.size(), 0u) << "not modified: nothing to revert";
  Type(E, "x");
  Answer = IDOK;
  Main->kdRevertClick(nullptr);
  EXPECT_EQ(E->seEditor->GetLines()->Get(0), "saved");
  EXPECT_FALSE(E->seEditor->GetModified());

  // No backup: why not is said.
  Shown.clear();
  // The two refusals are brought about in turn: first with backups switched off, then switched on
  // but with no backup file made yet. The messages must come in that order.
  Main->AppOptions.SaveBKP = false;
  Main->kdCancelSaveClick(nullptr);
  Main->AppOptions.SaveBKP = true;
  Main->kdCancelSaveClick(nullptr);
  EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Сохранение резервных файлов отключено!"),
                                             Cp1251("Резервный файл не найден!")}));
  // This save, now with backups on, puts "saved" into the backup and "ysaved" into the file. That
  // makes the two texts different for the checks that follow.
  Type(E, "y");
  Main->kdSaveClick(nullptr);
  Main->kdCancelSaveClick(nullptr);
  EXPECT_EQ(E->seEditor->GetLines()->Get(0), "saved") << "the backup's text";
  // The text taken back differs from the file, so the document has to count as modified. Otherwise
  // the next save or the closing question would pass it over.
  EXPECT_TRUE(E->seEditor->GetModified());
  EXPECT_EQ(Read(F), "ysaved\n") << "the file waits for the next save";
}

// ---------------------------------------------------------------------------------------
// Recent files

TEST_F(DocsTest, RecentFilesTopFifteenNoUntitledNoMissingAndTheStoredList) {
  // Seventeen files for a list of fifteen, so two must fall out. Added from f0 to f16, the newest
  // stand first and the list ends at f2; f0 and f1 are gone.
  std::vector<std::string> Files;
  for (int I = 0; I < 17; ++I) Files.push_back(Make("f" + std::to_string(I) + ".html"));
  Main->AddRecentFile(U(1));
  Main->AddRecentFile(D() + "missing.html");
  EXPECT_TRUE(Main->RecentFiles.empty());
  for (const auto& F : Files) Main->AddRecentFile(F);
  // Adding an entry again moves it. The list goes from f16, f15 and so on to f5, f16, f15 and so
  // on, and its length stays at fifteen.
  Main->AddRecentFile(Files[5]);
  ASSERT_EQ(Main->RecentFiles.size(), 15u);
  EXPECT_EQ(Main->RecentFiles[0], Files[5]) << "moved to the top, once";
  EXPECT_EQ(Main->RecentFiles[1], Files[16]);
  EXPECT_EQ(std::count(Main->RecentFiles.begin(), Main->RecentFiles.end(), Files[1]), 0) << "the oldest pushed out";

  // Closing a document enters it.
  Main->RecentFiles.clear();
  Main->OpenDocument(false, Files[0], 0, true, "");
  Main->kdCloseClick(nullptr);
  EXPECT_EQ(Main->RecentFiles, std::vector<std::string>{Files[0]});

  // The stored list now holds f0 alone, which is what the load after the clearing has to bring
  // back.
  Main->SaveRecentFiles();
  // A cleared list stores nothing: the next start shows the old one again.
  Main->kdClearRecentFilesClick(nullptr);
  Main->SaveRecentFiles();
  Main->LoadRecentFiles();
  EXPECT_EQ(Main->RecentFiles, std::vector<std::string>{Files[0]});
  std::filesystem::remove(*klv::platform::NativePath(Files[3]));
  // The list is set directly, because AddRecentFile would refuse the removed file. This way a
  // missing entry gets into the stored list and the loading has to drop it.
  Main->RecentFiles = {Files[2], Files[3]};
  Main->SaveRecentFiles();
  // Emptied first, so that what the check finds can only come from the stored list.
  Main->RecentFiles.clear();
  Main->LoadRecentFiles();
  EXPECT_EQ(Main->RecentFiles, std::vector<std::string>{Files[2]}) << "missing files are dropped when read";
}

// ---------------------------------------------------------------------------------------
// Highlighters

TEST_F(DocsTest, TheHighlighterFollowsTheExtensionAsTheFilterTextsHoldIt) {
  const TKlvSharedHighlighters& S = SharedHighlighters();
  Main->kdNewClick(nullptr);
  TfmEditor* E = Main->ActiveEditor();
  TKlvCustomHighlighter* Multi = Main->KlvMultiKlv;
  // Want is what the lookup really yields, also where the language has another name than the
  // extension suggests: ".c" gives Perl and ".cs" gives CSS.
  struct Case {
    const char* Ext;
    TKlvCustomHighlighter* Want;
  } Cases[] = {
      {".TXT", nullptr}, {".text", Multi},  {".c", S.KlvPerl},    {".h", Multi},      {"", Multi},
      {".php", Multi},   {".inc", Multi},   {".Java", S.KlvJava}, {".xsd", S.KlvXML}, {".x3d", S.KlvVrml},
      {".js", S.KlvJS},  {".vb", S.KlvVBS}, {".cs", S.KlvCSS},    {".asp", Multi},    {".tpl", Multi},
  };
  for (const auto& C : Cases) EXPECT_EQ(Main->SetHighlighterByExt(E, C.Ext), C.Want) << C.Ext;
}

}  // namespace

namespace {

// Loading has three outcomes, shown in turn: a language with its own key gets the stored value,
// one without a key keeps what it has, and with the whole key gone the presets apply.
TEST_F(DocsTest, TheHighlightersKeyKeepsEachLanguageAndAMissingOneKeepsItsOwn) {
  const TKlvSharedHighlighters& S = SharedHighlighters();
  TKlvHighlighterAttributes* Php = S.KlvPHP->GetAttribute(0);
  TKlvHighlighterAttributes* Css = S.KlvCSS->GetAttribute(0);
  ASSERT_NE(Php, nullptr);
  ASSERT_NE(Css, nullptr);
  // These highlighters are shared by the program and last beyond this test, so their colours are
  // noted here and put back at the end.
  const TColor PhpWas = Php->GetForeground(), CssWas = Css->GetForeground();
  Php->SetForeground(TColor(0x00123456));
  Css->SetForeground(TColor(0x00654321));
  Main->SaveHighlighters();
  // The CSS subkey goes; what the program holds then changes.
  {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    // The PHP key must be there, or the value read back below would not come from the registry.
    // The CSS key is deleted, so that only this one language has nothing stored.
    ASSERT_TRUE(Reg.KeyExists(std::string(KLVRegKey) + "\\Highlighters\\PHP"));
    ASSERT_TRUE(Reg.DeleteKey(std::string(KLVRegKey) + "\\Highlighters\\CSS"));
  }
  // New values, equal to neither the stored ones nor each other. After loading, PHP must show
  // 0x00123456 from its key again, while CSS keeps 0x00000002.
  Php->SetForeground(TColor(0x00000001));
  Css->SetForeground(TColor(0x00000002));
  Main->LoadHighlighters();
  EXPECT_EQ(Php->GetForeground(), TColor(0x00123456)) << "read back from its key";
  EXPECT_EQ(Css->GetForeground(), TColor(0x00000002)) << "no key: the value it had stays";
  // Without the key every language gets its first preset, which is not what was stored.
  {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(Reg.DeleteKey(std::string(KLVRegKey) + "\\Highlighters"));
  }
  Main->LoadHighlighters();
  // The colour was 0x00123456 just before this load. That it is different now shows that a preset
  // was put in and the value not simply kept.
  EXPECT_NE(Php->GetForeground(), TColor(0x00123456));
  Php->SetForeground(PhpWas);
  Css->SetForeground(CssWas);
}

TEST_F(DocsTest, TheOpenDialogOpensTheChosenFilesInTheirOrder) {
  const std::string A = Make("a.html"), B = Make("b.css"), C = Make("c.js");
  Main->OpenDocument(false, B, 0, true, "");
  std::string Preset, Folder;
  SaveAsAnswer = [&](TFileDialogForm& F) {
    Preset = F.edName->GetText();
    Folder = F.GetFolder();
    // Several names are typed as quoted names in one line. The b.css among them is already open
    // and keeps its first place, and the other two follow in the order typed: c.js, then a.html.
    F.edName->SetText("\"c.js\" \"a.html\" \"b.css\"");
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  Main->kdOpenClick(nullptr);
  EXPECT_EQ(Preset, "b.css") << "the active document's file name";
  EXPECT_EQ(Folder, D());
  EXPECT_EQ(ListItems(), (std::vector<std::string>{B, C, A}));
}

}  // namespace

namespace {

// A save compares the file with what the program last read or wrote. If someone else wrote it
// meanwhile, the user is asked; cancelling leaves their text, and agreeing puts the document over
// it.
TEST_F(DocsTest, SavingOverAFileChangedElsewhereAsksFirst) {
  const std::string F = Make("page.html", "mine\n");
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  Type(E, "1");
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Shown.size(), 0u) << "our own save asks nothing";
  // Written past the program, straight to the disk. The new text also has another length than
  // "1mine", so the change shows in the file's size even if both writes carry the same time.
  std::ofstream(Dir / "page.html", std::ios::binary | std::ios::trunc) << "theirs, longer\n";
  Type(E, "2");
  Answer = IDCANCEL;
  Main->kdSaveClick(nullptr);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(F), std::string::npos);
  EXPECT_EQ(Read(F), "theirs, longer\n");
  EXPECT_FALSE(E->LastSaveSucceeded);
  EXPECT_TRUE(E->seEditor->GetModified());
  Answer = IDOK;
  Main->kdSaveClick(nullptr);
  // The 1 was saved earlier and the 2 typed in front of it. The answer replaces the other text
  // completely and merges nothing.
  EXPECT_EQ(Read(F), "21mine\n");
  Shown.clear();
  // The agreed save must also renew what the program remembers of the file. If it did not, this
  // next save would ask again about its own writing.
  Type(E, "3");
  Main->kdSaveClick(nullptr);
  EXPECT_EQ(Shown.size(), 0u) << "once written, the file is ours again";
}

}  // namespace

namespace {

TEST_F(DocsTest, MinimizeAllKeepsOnlyTheGivenDocumentsShownAndTheTitleFollowsTheActiveOne) {
  const std::string A = Make("a.html"), B = Make("b.html"), C = Make("c.html");
  for (const auto& F : {A, B, C}) Main->OpenDocument(false, F, 0, true, "");
  EXPECT_EQ(Application->GetTitle(), "Kelvora - [c.html]");
  // The documents to keep are given as one string of keys with a carriage return between them.
  Main->MinimizeAllExcept(A + "\r" + C);
  Pump();
  EXPECT_EQ(Main->FindEditorByName(A)->GetWindowState(), wsNormal);
  EXPECT_EQ(Main->FindEditorByName(B)->GetWindowState(), wsMinimized);
  EXPECT_EQ(Main->FindEditorByName(C)->GetWindowState(), wsNormal);
  Main->kdMinimizeAllWindowsClick(nullptr);
  Pump();
  for (const auto& F : {A, B, C}) EXPECT_EQ(Main->FindEditorByName(F)->GetWindowState(), wsMinimized) << F;
  // Activating works on a minimized window too, and the title has to follow it there.
  Main->ActivateEditor(B, false);
  EXPECT_EQ(Application->GetTitle(), "Kelvora - [b.html]");
  Main->kdCloseAllWindowsClick(nullptr);
  Pump();
  EXPECT_EQ(Main->EditorCount(), 0);
  EXPECT_EQ(Application->GetTitle(), "Kelvora");
}

}  // namespace

namespace {

// The last argument names a template. Its text fills the new document and its extension, here
// .css, chooses the highlighter, but the key is that of untitled document 1, so a save cannot land
// on the template.
TEST_F(DocsTest, ATemplateMakesAnUntitledDocumentWithItsTextAndHighlighter) {
  const std::string T = Make("templates/page.css", "body { }\n");
  TfmEditor* E = Main->OpenDocument(false, "", 0, true, T);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetDocumentName(), U(1));
  EXPECT_TRUE(E->FileName.empty()) << "a template is never the document's file";
  EXPECT_EQ(E->seEditor->GetLines()->Get(0), "body { }");
  EXPECT_EQ(E->seEditor->GetHighlighter(), SharedHighlighters().KlvCSS);
}

TEST_F(DocsTest, TheRecentFilesMenuListsTheEntriesAndOpensTheChosenOne) {
  // The popup handler brings the menu up to date. With no recent files the placeholder item is
  // visible and the one for clearing the list is hidden; with entries it is the other way round.
  Main->pmRecentFilesPopup(nullptr);
  EXPECT_EQ(Main->kdNoRecentFiles->GetVisible(), ivAlways);
  EXPECT_EQ(Main->kdClearRecentFiles->GetVisible(), ivNever);
  const std::string A = Make("a.html"), B = Make("b.html");
  Main->AddRecentFile(A);
  Main->AddRecentFile(B);
  Main->pmRecentFilesPopup(nullptr);
  ASSERT_NE(Main->kdRecentFiles, nullptr);
  std::vector<TkdBarItem*> Entries;
  // Gathers the menu's file entries by leaving out its two fixed items, the placeholder and the
  // clearing command.
  auto Collect = [&] {
    Entries.clear();
    TkdBarItemLinks* Links = Main->kdRecentFiles->ItemLinks();
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (TkdBarItem* Item = Links->GetItem(I)->GetItem();
          Item != Main->kdNoRecentFiles && Item != Main->kdClearRecentFiles)
        Entries.push_back(Item);
  };
  Collect();
  ASSERT_EQ(Entries.size(), 2u);
  // The file added last stands first. The hint is what carries the path by which the entry is
  // known here.
  EXPECT_EQ(Entries[0]->GetHint(), B);
  Main->pmRecentFilesPopup(nullptr);  // again: the entries are not doubled
  // The items are fetched anew, as the second popup may have put others in place of those
  // collected before.
  Collect();
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Main->kdNoRecentFiles->GetVisible(), ivNever);
  EXPECT_EQ(Main->kdClearRecentFiles->GetVisible(), ivAlways);
  // The handler learns from its sender which entry was chosen. The second one is a.html, as b.html
  // was added after it.
  Main->kdRecentFilesClick(Entries[1]);
  ASSERT_NE(Main->ActiveEditor(), nullptr);
  EXPECT_EQ(Main->ActiveEditor()->FileName, A);
}

}  // namespace

namespace {

// The untouched document 1, alone in the window, is just what a file would replace. The replacing
// must therefore wait until the file has really been read; a pipe is refused, so it never comes to
// that.
TEST_F(DocsTest, AFileThatCannotBeReadReplacesNothing) {
  Main->kdNewClick(nullptr);
  ASSERT_EQ(::mkfifo((Dir / "pipe.html").c_str(), 0600), 0);
  EXPECT_EQ(Main->OpenDocument(false, D() + "pipe.html", 0, true, ""), nullptr);
  Pump();
  EXPECT_EQ(Keys(), std::vector<std::string>{U(1)}) << "the untitled document stays";
}

}  // namespace

namespace {
// Activating a document with the focus puts the focus in its edit control by the focus
// call, not by a click into it: caret and selection stay where they were, and no mouse
// press reaches the control.
TEST_F(DocsTest, ActivatingWithTheFocusKeepsTheCaretAndTheSelection) {
  const std::string A = Make("a.html", "<p>first</p>\n<p>second</p>\n"), B = Make("b.html", "b\n");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, true, "");
  TfmEditor* EB = Main->OpenDocument(false, B, 0, true, "");
  ASSERT_TRUE(EA && EB);
  Pump();
  TKlvEdit* Edit = EA->seEditor;
  // Column and line count from 1. In "<p>second</p>" the word begins at column 4 and ends before
  // column 10, so the selection is "second" with the caret at its start.
  Edit->SetCaretAndSelection(BufferCoord(4, 2), BufferCoord(4, 2), BufferCoord(10, 2));
  int32_t Presses = 0;
  Edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++Presses; };
  // The focus goes to the other document first, so that the activation below really has to move
  // it.
  EB->seEditor->SetFocus();
  Pump();
  Main->ActivateEditor(A, true);
  Pump();
  EXPECT_EQ(Main->ActiveEditor(), EA);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Presses, 0);
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(4, 2));
  EXPECT_EQ(Edit->GetBlockBegin(), BufferCoord(4, 2));
  EXPECT_EQ(Edit->GetBlockEnd(), BufferCoord(10, 2));
  EXPECT_EQ(Edit->GetSelText(), "second");
  // The handler counts into a local variable and is taken off before that goes away.
  Edit->OnMouseDown = nullptr;
}

// ---------------------------------------------------------------------------------------
// Files in their own encoding.

// Each file opened, "Жук" typed at its start and saved: the file keeps its encoding, and
// the status line names it.
TEST_F(DocsTest, EachFileIsSavedInItsOwnEncodingAndTheStatusLineNamesIt) {
  // The literals are UTF-8 as the source is, and Windows-1251 bytes are spelt out as escapes: C6
  // F3 EA is "Жук". In the file with a byte order mark the typed text must come after the mark,
  // not before it.
  struct {
    const char* Name;
    std::string File, Saved, Panel;
  } const Cases[] = {
      {"utf8.php", "<?php echo \"Привет, мир\"; ?>\n", "Жук<?php echo \"Привет, мир\"; ?>\n", "UTF-8"},
      {"lang.php", "\xEF\xBB\xBF$lang['a'] = 'Анализ';\r\n", "\xEF\xBB\xBFЖук$lang['a'] = 'Анализ';\r\n", "UTF-8 BOM"},
      {"cp1251.php", "\xCF\xF0\xE8\n", "\xC6\xF3\xEA\xCF\xF0\xE8\n", "Windows-1251"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string F = Make(C.Name, C.File);
    TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
    ASSERT_NE(E, nullptr);
    EXPECT_FALSE(E->seEditor->GetReadOnly());
    EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusEncoding), C.Panel);
    // The editor works in Windows-1251 inside, so the typed text is converted first; the save
    // turns it into the encoding of the file.
    Type(E, Cp1251("Жук"));
    Main->kdSaveClick(nullptr);
    EXPECT_TRUE(E->LastSaveSucceeded);
    EXPECT_EQ(Read(F), C.Saved);
  }
  EXPECT_TRUE(Shown.empty());
}

// Characters that Windows-1251 lacks are lost once the text is in the editor, so a save would
// destroy them. The document is read-only for that reason, and the save refuses on its own account
// as well.
TEST_F(DocsTest, AFileWithCharactersOutsideTheCodePageIsReadOnlyAndNeverSavedOver) {
  const std::string Original = "<?php\n// ok\necho '日本';\n";
  const std::string F = Make("jp.php", Original);
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->seEditor->GetReadOnly());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(klv::platform::Cp1251ToUtf8(F)), std::string::npos) << Shown[0];
  // The characters stand on the third line of the text, counted from 1.
  EXPECT_NE(Shown[0].find("3"), std::string::npos) << "the line of the first such character";
  // Made writable and edited by hand: still not written over the file.
  E->seEditor->SetReadOnly(false);
  Type(E, "x");
  Shown.clear();
  Main->kdSaveClick(nullptr);
  EXPECT_FALSE(E->LastSaveSucceeded);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Read(F), Original);
  // Elsewhere only with the user's word: a "no" shows no dialog and writes nothing.
  bool DialogShown = false;
  SaveAsAnswer = [&](TFileDialogForm& Dlg) {
    DialogShown = true;
    Dlg.SetModalResult(mrCancel);
  };
  // The question comes before the dialog. With No the dialog must not appear at all, which the
  // flag set in the answer function would betray.
  Answer = IDNO;
  Main->kdSaveAsClick(nullptr);
  EXPECT_FALSE(DialogShown);
  EXPECT_FALSE(E->LastSaveSucceeded);
  EXPECT_EQ(Read(F), Original);
}

// Several such files opened together: one notice names them all, at the batch's end.
TEST_F(DocsTest, FilesOpenedTogetherReadOnlyAreToldOfInOneNotice) {
  std::vector<std::string> Paths;
  for (const char* Name : {"x1.php", "x2.php", "x3.php"}) Paths.push_back(Make(Name, "<?php\n// 日本\n"));
  Shown.clear();
  DragAcceptFiles(Main->GetHandle(), TRUE);
  POINT At{100, 100};
  ClientToScreen(Main->GetHandle(), &At);
  ASSERT_TRUE(klv::platform::FileDropAt(At, Paths));
  Pump();
  ASSERT_EQ(Shown.size(), 1u);
  for (const std::string& P : Paths) EXPECT_NE(Shown[0].find(klv::platform::Cp1251ToUtf8(P)), std::string::npos) << P;
  EXPECT_NE(Shown[0].find("2"), std::string::npos) << "the line of the first such character";
}

// The memory a big document took goes back to the system once its window is closed, not
// only to the process's heap.
TEST_F(DocsTest, ABigDocumentsMemoryGoesBackWhenItCloses) {
  // The second number in /proc/self/statm is the resident part of the process in pages; times the
  // page size it gives bytes.
  auto Resident = [] {
    long Pages = 0, Res = 0;
    std::ifstream("/proc/self/statm") >> Pages >> Res;
    return static_cast<int64_t>(Res) * sysconf(_SC_PAGESIZE);
  };
  std::string Text;
  // Lines are added until the text reaches 24 MiB. The running number makes each line different
  // from the others.
  for (int I = 0; Text.size() < (size_t(24) << 20); ++I)
    Text += "<p class=\"note\">Line " + std::to_string(I) + " of a <b>long</b> page, text " + std::to_string(I * 7) +
            "</p>\n";
  const std::string F = Make("big.html", Text);
  // The test's own copy of the text is let go before the first measurement, or its release later
  // on would be taken for the document's.
  Text = std::string();
  Pump();
  const int64_t Before = Resident();
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(E, nullptr);
  Pump();
  const int64_t Open = Resident();
  // Open, the document must occupy more than the size of its file. If it did not, the check after
  // closing would pass without showing anything.
  ASSERT_GT(Open - Before, int64_t(24) << 20) << "the document did not take its memory";
  E->Close();
  Pump();
  Pump();
  const int64_t After = Resident();
  // Up to a quarter of the growth may stay with the process. If the document took 60 MB, for
  // instance, less than 15 MB may be left after closing.
  EXPECT_LT(After - Before, (Open - Before) / 4)
      << "kept " << (After - Before) / 1024 << " KB of " << (Open - Before) / 1024 << " KB";
}

// A new document follows the user's locale: UTF-8 on a UTF-8 system, Windows-1251 bytes
// in an 8-bit one.
TEST_F(DocsTest, ANewDocumentOrAnAsciiFileIsSavedInTheEncodingOfTheLocale) {
  const char* Old = std::getenv("LC_ALL");
  // Copied, because the text getenv points to may change with the setenv calls below. The pointer
  // itself is later used only to tell an unset variable from a set one.
  const std::string Kept = Old ? Old : "";
  struct {
    const char* Locale;
    const char* File;
    std::string Saved;
  } const Cases[] = {{"C.utf8", "new-utf8.txt", "Жук"}, {"C", "new-8bit.txt", "\xC6\xF3\xEA"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Locale);
    // Set before the documents are opened, since both the ASCII file and the new document take
    // their encoding from the locale.
    setenv("LC_ALL", C.Locale, 1);
    // A file of ASCII alone: "Жук" typed at its start goes in as a new document's would.
    const std::string Ascii = Make(std::string("ascii-") + C.File, "<?php\n");
    TfmEditor* A = Main->OpenDocument(false, Ascii, 0, false, "");
    ASSERT_NE(A, nullptr);
    Type(A, Cp1251("Жук"));
    Main->SaveDocument(A, false);
    // The ASCII bytes are the same in either encoding, so only the typed word shows the choice:
    // six bytes in UTF-8, three in the 8-bit locale.
    EXPECT_EQ(Read(Ascii), C.Saved + "<?php\n");
    TfmEditor* E = Main->OpenDocument(false, "", 0, false, "");
    Type(E, Cp1251("Жук"));
    const std::string Target = D() + C.File;
    SaveAsAnswer = [&](TFileDialogForm& Dlg) {
      Dlg.edName->SetText(Target);
      Dlg.SetModalResult(Dlg.Accept() ? mrOk : mrCancel);
    };
    Main->SaveDocumentAs(E, false);
    EXPECT_EQ(Read(D() + C.File), C.Saved);
  }
  if (Old)
    setenv("LC_ALL", Kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// Text from another program with characters Windows-1251 lacks: the user is told how many
// and chooses; "no" leaves the document as it was, "yes" puts "?" in their places.
TEST_F(DocsTest, APasteOrAnInsertedFileWithCharactersTheCodePageLacksAsksFirst) {
  namespace kt = klv::platform::test;
  const std::string Inserted = Make("insert.txt", "日本 ok\n");
  struct {
    const char* Name;
    int Answer;
    std::string Expected;
  } const Cases[] = {{"Cancelled", IDNO, "doc"}, {"Replaced", IDYES, "??doc"}};
  // Both ways in, the clipboard and a file, are run with both answers, which makes four rounds.
  for (bool FromFile : {false, true})
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (FromFile ? " file" : " paste"));
      Reset();
      TfmEditor* E = Main->OpenDocument(false, "", 0, false, "");
      E->seEditor->SetAllText("doc");
      // Cleared after the text is set, so the flag checked at the end speaks only of the paste or
      // the insertion.
      E->seEditor->SetModified(false);
      // The caret stands at the very start, so what is inserted comes in front of "doc".
      E->seEditor->SetCaretXY(BufferCoord(1, 1));
      Answer = C.Answer;
      if (FromFile) {
        Main->InsertFileIntoDocument(E, Inserted, true);
        // Only the first five characters are compared, the inserted line itself: two replaced
        // characters, a blank and "ok".
        if (C.Answer == IDYES)
          EXPECT_EQ(E->seEditor->GetLines()->Get(0).substr(0, 5), "?? ok");
        else
          EXPECT_EQ(E->seEditor->GetAllText(), "doc");
      } else {
        kt::ForeignClipboard("日本");
        Pump();
        Main->kdPasteClick(nullptr);
        EXPECT_EQ(E->seEditor->GetAllText(), C.Expected);
      }
      ASSERT_EQ(Shown.size(), 1u);
      // Two characters cannot be held, 日 and 本, and the question gives their number.
      EXPECT_NE(Shown[0].find("2"), std::string::npos) << "the count: " << Shown[0];
      // Declining must not even mark the document as modified; a replaced text must.
      EXPECT_EQ(E->seEditor->GetModified(), C.Answer == IDYES);
    }
}

}  // namespace

namespace {

// The desktop's task list shows the main window's own title: it carries the application's
// title as the documents come and go.
TEST_F(DocsTest, TheMainWindowsTitleIsTheApplicationsTitle) {
  // Reads the title from the window itself through the system call, not from the application
  // object, so the two can be compared.
  const auto WindowTitle = [&] {
    char Text[128] = {};
    GetWindowText(Main->Handle(), Text, sizeof(Text));
    return std::string(Text);
  };
  const std::string A = Make("a.html"), B = Make("b.html");
  Main->OpenDocument(false, A, 0, true, "");
  EXPECT_EQ(WindowTitle(), "Kelvora - [a.html]");
  Main->OpenDocument(false, B, 0, true, "");
  EXPECT_EQ(WindowTitle(), "Kelvora - [b.html]");
  Main->ActivateEditor(A, false);
  EXPECT_EQ(WindowTitle(), "Kelvora - [a.html]");
  CloseAllQuietly();
  EXPECT_EQ(WindowTitle(), "Kelvora");
  EXPECT_EQ(WindowTitle(), Application->GetTitle());
}

// Splits a list key at its last slash: the name is returned and the folder goes to the second
// argument. For a file in the root the folder is "/" and not empty, and a caption without a slash
// has no folder.
TEST(FilesListRows, ANameComesFirstAndItsFolderAfterIt) {
  const struct {
    const char* Key;
    const char* Name;
    const char* Folder;
  } Cases[] = {
      {"/home/dev/dokuwiki/inc/parser/xhtml.php", "xhtml.php", "/home/dev/dokuwiki/inc/parser"},
      {"/index.html", "index.html", "/"},
      {"Документ 3", "Документ 3", ""},  // untitled: its caption alone
      {"/site/odd name (1).html", "odd name (1).html", "/site"},
  };
  for (const auto& C : Cases) {
    // Filled beforehand, so that a call that leaves the folder untouched for an untitled document
    // would be noticed.
    std::string Folder = "stale";
    EXPECT_EQ(FilesListRowName(Cp1251(C.Key), Folder), Cp1251(C.Name)) << C.Key;
    EXPECT_EQ(Folder, Cp1251(C.Folder)) << C.Key;
  }
}

// Two files of one deep folder in a narrow panel: their rows differ where they start (the
// whole paths, cut at the panel's edge, read the same).
TEST_F(DocsTest, TheOpenDocumentsRowsDifferWhereTheyStart) {
  // The two paths are alike up to the file name, so rows that began with the path would look the
  // same within the strip compared below.
  const std::string Deep = "a_rather_long_folder_name/another_long_folder/third/";
  ASSERT_TRUE(Main->OpenDocument(false, Make(Deep + "first.php"), 0, true, ""));
  ASSERT_TRUE(Main->OpenDocument(false, Make(Deep + "second.php"), 0, true, ""));
  Main->ShowDockPanel(Main->dpFilesList, 1);
  // With no row selected, both are drawn in the same colours, and what differs can only be their
  // text.
  Main->lbFilesList->SetItemIndex(-1);
  Main->lbFilesList->Repaint();
  Pump();
  ASSERT_EQ(Main->lbFilesList->GetItems()->GetCount(), 2);
  const TRect R0 = Main->lbFilesList->ItemRect(0), R1 = Main->lbFilesList->ItemRect(1);
  // The strip compared below runs from 20 to 59 pixels from the row's left edge and has to lie
  // inside the row.
  ASSERT_GT(R0.right - R0.left, 60);
  int32_t Different = 0;
  // Each point is compared at the same height within its own row, so that the place of the rows in
  // the list does not matter.
  for (int32_t X = R0.left + 20; X < R0.left + 60; ++X)
    for (int32_t Y = 0; Y < R0.bottom - R0.top; ++Y)
      Different += klv::platform::test::ClientPixel(Main->lbFilesList->GetHandle(), X, R0.top + Y) !=
                   klv::platform::test::ClientPixel(Main->lbFilesList->GetHandle(), X, R1.top + Y);
  EXPECT_GT(Different, 10) << "the names stand first";
}

}  // namespace

namespace {

// "日本_index.php" travels inside as escapes of the bytes Windows-1251 lacks; every place
// that shows the name shows it as a person reads it, "??_index.php", and never those
// escapes, while the file reached from there is still the right one.
TEST_F(DocsTest, ANameWindows1251CannotWriteIsShownWithReplacementsEverywhere) {
  // Make returns the path in the program's own form, with the escapes in it, and that is the key
  // the document gets.
  const std::string F = Make("日本_index.php", "<?php\n");
  std::filesystem::create_directories(Dir / "pipes");
  // A pipe of the same name in a folder of its own cannot be read, which brings up the message in
  // which the name has to appear.
  ASSERT_EQ(::mkfifo((Dir / "pipes" / "日本_index.php").c_str(), 0600), 0);
  const std::string Pipe = D() + "pipes/" + klv::platform::FileNameTo1251("日本_index.php");
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(E, nullptr);
  Main->AddRecentFile(F);
  auto LastShown = [&] { return Shown.empty() ? std::string("<nothing shown>") : Shown.back(); };
  // Each entry brings one place to show the name and returns the text found there. They run in the
  // order of the table, on the same open document.
  const struct {
    const char* Place;
    std::function<std::string()> Text;
  } Places[] = {
      {"the window's caption", [&] { return E->GetCaption(); }},
      {"the main window's title",
       [&] {
         char Text[256] = {};
         GetWindowText(Main->Handle(), Text, sizeof(Text));
         return std::string(Text);
       }},
      {"the document tab", [&] { return Main->tcChildrenTabs->GetTabs()->GetTab(0)->GetCaption(); }},
      {"the window menu",
       [&] {
         Main->kdChildrenPopup(nullptr);
         return Main->kdChildren->ItemLinks()->GetItem(0)->GetItem()->GetCaption();
       }},
      {"the recent files menu's entry and its hint",
       [&] {
         Main->pmRecentFilesPopup(nullptr);
         TkdBarItemLinks* Links = Main->kdRecentFiles->ItemLinks();
         for (int32_t I = 0; I < Links->GetCount(); ++I)
           if (TkdBarItem* Item = Links->GetItem(I)->GetItem();
               Item != Main->kdNoRecentFiles && Item != Main->kdClearRecentFiles)
             return Item->GetCaption() + " | " + Item->GetHint();
         return std::string("<no entry>");
       }},
      {"the message for a file that cannot be read",
       [&] {
         Main->OpenDocument(false, Pipe, 0, false, "");
         return LastShown();
       }},
      {"the question before saving over a file changed elsewhere",
       [&] {
         // The document is modified and the file changed behind it, so the save has to ask. The
         // question is cancelled, which leaves the other text on disk, and the answer is set back
         // for what follows.
         Type(E, "1");
         std::ofstream(Dir / "日本_index.php", std::ios::binary | std::ios::trunc) << "theirs, longer\n";
         Answer = IDCANCEL;
         Main->kdSaveClick(nullptr);
         Answer = IDOK;
         return LastShown();
       }},
      {"the file dialog's entry and name box",
       [&] {
         std::string Seen;
         // Looks for the entry by the part of the name that is plain ASCII, selects it and lets
         // the click fill the name box. Both texts are returned joined, and the dialog is then
         // accepted with that choice.
         SaveAsAnswer = [&](TFileDialogForm& Dlg) {
           for (int32_t I = 0; I < Dlg.lbEntries->GetItems()->GetCount(); ++I)
             if (Dlg.lbEntries->GetItems()->Get(I).find("_index.php") != std::string::npos) {
               Seen = Dlg.lbEntries->GetItems()->Get(I);
               Dlg.lbEntries->SetItemIndex(I);
               Dlg.EntriesClick(nullptr);
             }
           Seen += " | " + Dlg.edName->GetText();
           Dlg.SetModalResult(Dlg.Accept() ? mrOk : mrCancel);
         };
         Main->kdOpenClick(nullptr);
         // The answer function refers to Seen, which ends with this call, so it must not stay
         // behind for a later dialog.
         SaveAsAnswer = nullptr;
         return Seen;
       }},
  };
  for (const auto& P : Places) {
    const std::string T = P.Text();
    EXPECT_NE(T.find("??_index.php"), std::string::npos) << P.Place << ": " << T;
    // 0x98 is the one byte to which Windows-1251 gives no character, so in a shown text it can
    // only come from an escape.
    EXPECT_EQ(T.find('\x98'), std::string::npos) << P.Place << ": the escapes are shown";
  }
  // The dialog chose the file its entry shows (already open: brought forward, no other).
  EXPECT_EQ(ListItems(), std::vector<std::string>{F});
  // Save As proposes the document's own name, shown so; taken as it stands (its '?' no
  // pattern), it writes under the real name.
  std::string Preset;
  SaveAsAnswer = [&](TFileDialogForm& Dlg) {
    Preset = Dlg.edName->GetText();
    Dlg.SetModalResult(Dlg.Accept() ? mrOk : mrCancel);
  };
  Main->SaveDocumentAs(E, true);
  SaveAsAnswer = nullptr;
  EXPECT_EQ(Preset, "??_index copy.php");
  EXPECT_TRUE(E->LastSaveSucceeded);
  // The copy is looked for under the real name in its escaped form. Its content is the document's
  // only line, with the "1" typed before, and the line break.
  EXPECT_EQ(Read(D() + klv::platform::FileNameTo1251("日本_index copy.php")), E->seEditor->GetLines()->Get(0) + "\n");
  // The recent entry opens the very file, once its window is gone.
  E->seEditor->SetModified(false);
  E->Close();
  Pump();
  // The menu is built anew and the entry chosen by its hint. The name shown there has lost two
  // characters, so the file opened proves that the entry keeps the real path beside it.
  Main->pmRecentFilesPopup(nullptr);
  TkdBarItemLinks* Links = Main->kdRecentFiles->ItemLinks();
  for (int32_t I = 0; I < Links->GetCount(); ++I)
    if (TkdBarItem* Item = Links->GetItem(I)->GetItem(); Item->GetHint().find("_index.php") != std::string::npos)
      Main->kdRecentFilesClick(Item);
  ASSERT_NE(Main->ActiveEditor(), nullptr);
  EXPECT_EQ(Main->ActiveEditor()->FileName, F);
}

}  // namespace

namespace {

// Files of every kind through the program: opened, edited at their start, saved, closed
// and opened again, byte for byte. A UTF-8 file stays UTF-8 (its mark kept), any other is
// its bytes as they are, and what was not edited is never touched; one whose characters the
// code page cannot hold is never written over.
TEST_F(DocsTest, FilesRoundTripThroughOpenEditSaveAndReopenByteForByte) {
  using klv::platform::TTextFileEncoding;
  const char* OldLocale = std::getenv("LC_ALL");
  // Kept as a copy, since the value is replaced in the next line and put back at the end of the
  // test.
  const std::string KeptLocale = OldLocale ? OldLocale : "";
  setenv("LC_ALL", "C.utf8", 1);  // what is typed into an ASCII file goes as the locale says
  const std::string Bom = "\xEF\xBB\xBF";
  // Encoding is expected after the save and again after reopening. What is not valid UTF-8 counts
  // as plain bytes: in "invalid-utf8.txt" the D0 is followed by a line break and not by a
  // continuation byte. ASCII and empty files count as UTF-8 here because of the locale set above.
  const struct {
    const char* Name;
    std::string File;
    std::string Typed;  // Windows-1251, at the start; "" types a letter and takes it back
    std::string Saved;  // the file afterwards
    TTextFileEncoding Encoding;
  } Cases[] = {
      {"utf8-lf.php", "<?php echo \"Привет\"; ?>\n", Cp1251("Жук"), "Жук<?php echo \"Привет\"; ?>\n",
       TTextFileEncoding::Utf8},
      {"utf8-crlf.php", "строка\r\nвторая\r\n", Cp1251("Жук"), "Жукстрока\r\nвторая\r\n", TTextFileEncoding::Utf8},
      {"utf8-crlf-unedited.php", "строка\r\nвторая", "", "строка\r\nвторая", TTextFileEncoding::Utf8},
      {"mark-lf.php", Bom + "$a = 'Анализ';\n", Cp1251("ё"), Bom + "ё$a = 'Анализ';\n", TTextFileEncoding::Utf8Bom},
      {"mark-crlf.php", Bom + "$a = 'Анализ';\r\n", Cp1251("ё"), Bom + "ё$a = 'Анализ';\r\n",
       TTextFileEncoding::Utf8Bom},
      {"mark-ascii-unedited.txt", Bom + "x", "", Bom + "x", TTextFileEncoding::Utf8Bom},
      {"cp1251-crlf.txt", "\xCF\xF0\xE8\r\n", Cp1251("Ж"), "\xC6\xCF\xF0\xE8\r\n", TTextFileEncoding::Bytes},
      {"cp1251-lf.txt", "\xCF\xF0\xE8\n\xE2\n", Cp1251("Ж"), "\xC6\xCF\xF0\xE8\n\xE2\n", TTextFileEncoding::Bytes},
      {"koi8.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n", "a", "a\xF0\xD2\xC9\xD7\xC5\xD4\n", TTextFileEncoding::Bytes},
      {"invalid-utf8.txt", "ok\n\xD0\n\xFF\xFE", "a", "aok\n\xD0\n\xFF\xFE", TTextFileEncoding::Bytes},
      {"ascii-lf.txt", "plain\n", Cp1251("Жук"), "Жукplain\n", TTextFileEncoding::Utf8},
      {"ascii-crlf-unedited.txt", "a\r\nb\r\n", "", "a\r\nb\r\n", TTextFileEncoding::Utf8},
      {"empty.txt", "", Cp1251("Жук"), "Жук", TTextFileEncoding::Utf8},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    const std::string F = Make(C.Name, C.File);
    TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
    ASSERT_NE(E, nullptr);
    EXPECT_FALSE(E->seEditor->GetReadOnly());
    // For the cases without typed text an "x" is put in and deleted again. The document has then
    // been edited, yet the file must come out with the very bytes it had.
    Type(E, C.Typed.empty() ? std::string("x") : C.Typed);
    if (C.Typed.empty()) {
      E->seEditor->SetSelStart(0);
      E->seEditor->SetSelLength(1);
      E->seEditor->SetSelText("");
    }
    Main->kdSaveClick(nullptr);
    EXPECT_TRUE(E->LastSaveSucceeded);
    EXPECT_EQ(Read(F), C.Saved);
    EXPECT_EQ(E->FileEncoding, C.Encoding);
    // Taken before the close, as the editor and its text go away with the window.
    const std::string Text = E->seEditor->GetAllText();
    E->Close();
    Pump();
    TfmEditor* Again = Main->OpenDocument(false, F, 0, true, "");
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(Again->seEditor->GetAllText(), Text) << "reopened as it was saved";
    EXPECT_EQ(Again->FileEncoding, C.Encoding);
    // The front entry is read only when the check has failed, which is when there is one.
    EXPECT_TRUE(Shown.empty()) << Shown.front();
  }
  // Characters the code page cannot hold: read-only, and never written over the file.
  Reset();
  const std::string Unfit = "<?php\r\necho '日本 ✓';\r\n";
  const std::string F = Make("unfit.php", Unfit);
  TfmEditor* E = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->seEditor->GetReadOnly());
  E->seEditor->SetReadOnly(false);
  Type(E, "a");
  Main->kdSaveClick(nullptr);
  EXPECT_FALSE(E->LastSaveSucceeded);
  EXPECT_EQ(Read(F), Unfit);
  // The refused save left the document modified. The mark is taken off so that it closes without a
  // question.
  E->seEditor->SetModified(false);
  E->Close();
  Pump();
  TfmEditor* Again = Main->OpenDocument(false, F, 0, true, "");
  ASSERT_NE(Again, nullptr);
  EXPECT_TRUE(Again->seEditor->GetReadOnly());
  EXPECT_EQ(Again->seEditor->GetLines()->Get(1), "echo '?? ?';");
  OldLocale ? setenv("LC_ALL", KeptLocale.c_str(), 1) : unsetenv("LC_ALL");
}

}  // namespace

namespace {

// The open-documents list holds the keys; "日本_index.php" is drawn as "??_index.php" is,
// pixel for pixel, and not as the escapes it holds.
TEST_F(DocsTest, TheOpenDocumentsListDrawsANameOutsideTheCodePageAsItReads) {
  // Question marks are ordinary characters in a file name here, so a second file can really bear
  // the name that the first is shown under and serve as the pattern.
  const std::string Escaped = Make("日本_index.php"), Literal = Make("??_index.php"), Other = Make("z.php");
  for (const std::string& F : {Escaped, Literal, Other}) ASSERT_NE(Main->OpenDocument(false, F, 0, false, ""), nullptr);
  // The third document is made active so that neither of the two compared rows is drawn as the
  // selected one.
  Main->ActivateEditor(Other, false);
  Pump();
  TkdImageListBox* L = Main->lbFilesList;
  ASSERT_TRUE(L->HandleAllocated() && IsWindowVisible(L->GetHandle())) << "the list is not shown";
  ASSERT_EQ(ListItems(), (std::vector<std::string>{Escaped, Literal, Other}));
  const TRect A = L->ItemRect(0), B = L->ItemRect(1);
  ASSERT_EQ(RectHeight(A), RectHeight(B));
  // A point near the right edge and the top of the row, beyond the short name, gives the
  // background colour.
  const uint32_t Back = klv::platform::test::ClientPixel(L->GetHandle(), A.right - 2, A.top + 1);
  int Differ = 0, Ink = 0;
  for (int Y = 0; Y < RectHeight(A); ++Y)
    for (int X = A.left; X < A.right; ++X) {
      // Two counts over the whole row: points that differ between the two rows, and points that
      // are not background. Without the second, two empty rows would pass as equal.
      const uint32_t PA = klv::platform::test::ClientPixel(L->GetHandle(), X, A.top + Y);
      Differ += PA != klv::platform::test::ClientPixel(L->GetHandle(), X, B.top + Y);
      Ink += PA != Back;
    }
  EXPECT_GT(Ink, 0) << "nothing drawn";
  EXPECT_EQ(Differ, 0) << "the escaped name is drawn otherwise than \"??_index.php\"";
}

}  // namespace

namespace {

// The toolbar's read-only button stands for the document in front: set when a read-only
// file opens, and again on every switch between documents.
TEST_F(DocsTest, TheReadOnlyButtonFollowsTheDocumentInFront) {
  const std::string Writable = Make("w.html"), Unfit = Make("jp.php", "echo '日本';\n");
  TfmEditor* W = Main->OpenDocument(false, Writable, 0, true, "");
  ASSERT_NE(W, nullptr);
  Pump();
  EXPECT_FALSE(Main->kdReadOnly->GetChecked());
  TfmEditor* R = Main->OpenDocument(false, Unfit, 0, true, "");
  ASSERT_NE(R, nullptr);
  ASSERT_TRUE(R->seEditor->GetReadOnly());
  // Checked before messages are worked off, so the button must be set by the opening itself.
  EXPECT_TRUE(Main->kdReadOnly->GetChecked()) << "opened read-only";
  Pump();
  struct TStep {
    const char* Name;
    std::string Key;
    bool Down;
  };
  // Back and forth, so that the button has to go up, down and up again; a button that is only ever
  // set would fail at the last step.
  const TStep Steps[] = {{"back to the writable one", Writable, false},
                         {"to the read-only one", Unfit, true},
                         {"to the writable one again", Writable, false}};
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    Main->ActivateEditor(S.Key, false);
    Pump();
    ASSERT_EQ(Main->ActiveEditor()->GetDocumentName(), S.Key);
    EXPECT_EQ(Main->kdReadOnly->GetChecked(), S.Down);
  }
  // A tab chosen by the user does the same.
  Main->tcChildrenTabs->SetTabIndex(1);
  Pump();
  EXPECT_TRUE(Main->kdReadOnly->GetChecked());
}

// A double click on the empty documents area opens a new untitled document.
TEST_F(DocsTest, ADoubleClickOnTheEmptyDocumentsAreaOpensANewDocument) {
  ASSERT_EQ(Main->EditorCount(), 0);
  HWND Client = Main->GetClientHandle();
  ASSERT_NE(Client, nullptr);
  // The double click is sent straight to the client area behind the documents, at a point inside
  // it, so no real pointer is involved.
  SendMessage(Client, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  Pump();
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), U(1));
}

// Every document window carries image 0 of the main image list while saved and image 1
// while modified, as its icon.
TEST_F(DocsTest, TheWindowsIconFollowsTheModifiedState) {
  TfmEditor* E = Main->OpenDocument(false, Make("i.html"), 0, true, "");
  ASSERT_NE(E, nullptr);
  Pump();
  const auto Icon = [&] { return reinterpret_cast<HICON>(SendMessage(E->GetHandle(), WM_GETICON, ICON_SMALL, 0)); };
  // The icon's pixels are the image's.
  const auto SameAsImage = [&](int32_t Index) {
    TIcon Want;
    Main->ilMain->GetIcon(Index, &Want);
    TBitmap Got, Expected;
    for (auto [Bitmap, Handle] : {std::pair{&Got, Icon()}, std::pair{&Expected, Want.GetHandle()}}) {
      Bitmap->SetWidth(16);
      Bitmap->SetHeight(16);
      Bitmap->GetCanvas()->GetBrush()->SetColor(clFuchsia);
      Bitmap->GetCanvas()->FillRect(TRect{0, 0, 16, 16});
      DrawIconEx(Bitmap->GetCanvas()->GetHandle(), 0, 0, Handle, 16, 16, 0, nullptr, DI_NORMAL);
    }
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 16; ++X)
        if (Got.GetCanvas()->GetPixel(X, Y) != Expected.GetCanvas()->GetPixel(X, Y)) return false;
    return true;
  };
  ASSERT_NE(Icon(), nullptr);
  EXPECT_EQ(E->GetDocumentIconIndex(), 0);
  EXPECT_TRUE(SameAsImage(0));
  E->seEditor->SetModified(true);
  // The editor's status handler is called directly with the modified flag as the thing changed;
  // the icon has to follow within this call, as no messages are worked off before the check.
  E->seEditorStatusChange(E->seEditor, TKlvStatusChanges{scModified});
  EXPECT_EQ(E->GetDocumentIconIndex(), 1);
  EXPECT_TRUE(SameAsImage(1));
  E->seEditor->SetModified(false);
  E->seEditorStatusChange(E->seEditor, TKlvStatusChanges{scModified});
  EXPECT_EQ(E->GetDocumentIconIndex(), 0);
  EXPECT_TRUE(SameAsImage(0));
}

}  // namespace
