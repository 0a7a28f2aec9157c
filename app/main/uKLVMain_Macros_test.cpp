// The main window's stored lists and marks: the commands on their menus, a macro recorded
// under a name, stored, chosen and played back (one undo takes it back), the naming rule's
// refusals, the template and auto-correct editors reaching the document, the bookmarks set
// and reached, the line marks of the gutter by kind, and the block indent.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "aids/MacroFiles.h"
#include "aids/uAutoComplete.h"
#include "aids/uAutoCorrect.h"
#include "aids/uMacros.h"
#include "aids/uNewMacro.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/document/uEditor.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"
#include "platform/TestSupport.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvEditKeyCmds.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"

using namespace klv::app::testutil;

namespace {

// The message boxes' texts, and the answer each gets.
std::vector<std::string> Shown;
int Answer = IDOK;

// A main window started as the program starts it (its settings, data folder and template
// component made), with a private registry and program folder.
class MacrosTest : public ::testing::Test {
 protected:
  // The message box hook and the program folder are in place before the window starts, so start-up
  // cannot block on a real box or use the real folder. Shown is emptied again after the start, so
  // tests see just their own messages.
  void SetUp() override {
    Shown.clear();
    Answer = IDOK;
    klv::platform::test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      return Answer;
    });
    SetProgramFolderForTests(Program.Path());
    Main = Run.Start();
    Shown.clear();
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    // Changed documents would ask about saving when the window is freed; clearing the flag keeps
    // the teardown silent.
    for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    Run.Free();
    SetProgramFolderForTests("");
    klv::platform::test::SetMessageBoxAnswer(nullptr);
    klv::platform::test::ResetThreadWindows();
    klv::platform::test::PumpMessages();
  }
  void CloseAllQuietly() {
    // Takes the first document again and again, since the list shrinks as each one closes. Pump
    // lets the close finish before the count is read again.
    while (Main->EditorCount() > 0) {
      TfmEditor* E = Main->Editors(0);
      E->seEditor->SetModified(false);
      E->Close();
      Pump();
    }
  }
  std::string Make(const std::string& Name, const std::string& Text) {
    const std::string Path = Files.Path() + "/" + Name;
    // Binary mode keeps the \r\n in the text exactly as the test wrote it.
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
  }
  static std::string Read(const std::string& Name) {
    // Read in binary so that line breaks can be compared exactly. A file that cannot be opened
    // gives an empty string.
    std::ifstream In(*klv::platform::NativePath(Name), std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // Writes the file, then opens it as the program would, and lets pending messages run before the
  // test touches the edit control.
  TKlvEdit* Open(const std::string& Name, const std::string& Text) {
    TfmEditor* E = Main->OpenDocument(false, Make(Name, Text), 0, true, "");
    EXPECT_NE(E, nullptr);
    Pump();
    return E ? E->seEditor : nullptr;
  }
  static void Type(TKlvEdit* Edit, const std::string& Text) {
    // The characters go in as ecChar commands, the same form the recorder stores, so typing needs
    // no keyboard focus.
    for (char C : Text) Edit->CommandProcessor(ecChar, C, nullptr);
  }
  // Runs Action while Step acts in the modal dialog of class D once it shows.
  template <class D>
  void WithDialog(TAction* Action, std::function<void(D*)> Step) {
    // Static, so the idle handler can reach it without capturing anything. Each dialog class has
    // its own copy of the template and so its own Pending.
    static std::function<void(TForm*)> Pending;
    Pending = [Step](TForm* F) { Step(static_cast<D*>(F)); };
    Application->OnIdle = [](TObject*, bool&) {
      // Pending is emptied before the step runs. A step that presses keys may let idle run again,
      // and it must not start a second time.
      if (auto* F = dynamic_cast<D*>(Screen->GetActiveForm()); F && Pending) std::exchange(Pending, nullptr)(F);
    };
    TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
    // Blocks until the modal dialog closes, so Step has to close it, by a button or a key. If the
    // dialog did not appear, Pending is still filled and the check below fails.
    Action->Execute();
    EXPECT_EQ(Pending, nullptr) << "the dialog showed";
  }
  // The record command answered with Name (and Enter).
  void Record(const std::string& Name) {
    // Enter confirms the name dialog. With a bad or refused name the call still returns, just
    // without a recording.
    WithDialog<TfmNewMacro>(Main->kdRecord, [Name](TfmNewMacro* D) {
      D->SetMacroName(Name);
      klv::platform::test::KeyPress(VK_RETURN);
    });
  }
  std::vector<int32_t> LineMarkKinds(TKlvEdit* Edit, int32_t Line) {
    std::vector<int32_t> Kinds;
    for (int32_t I = 0; I < Edit->GetMarks()->Count(); ++I) {
      TKlvEditMark* M = Edit->GetMarks()->GetMark(I);
      // Bookmarks are skipped; for a line mark the picture index is its kind, so {10} means one
      // pointer mark.
      if (!M->IsBookmark() && M->GetLine() == Line) Kinds.push_back(M->GetImageIndex());
    }
    return Kinds;
  }
  int32_t BookmarkLine(TKlvEdit* Edit, int32_t N) {
    int32_t X = 0, Y = 0;
    // Lines count from 1, so 0 can stand for a bookmark that is not set.
    return Edit->GetBookMark(N, X, Y) ? Y : 0;
  }
  // Members are destroyed in reverse order, so the private registry and folders outlive Run. Main
  // is a plain pointer to the window that Run starts and frees.
  klv::testing::PrivateRegistry Registry{"macros-registry"};
  klv::testing::TempFolder Program{"macros-program"};
  klv::testing::TempFolder Files{"macros-files"};
  TMainWindowRun Run;
  TfmKLVMain* Main = nullptr;
};

// Gives the captions in menu order, ampersands included, so one comparison checks order, text and
// access keys.
std::vector<std::string> LinkCaptions(TkdBarItemLinks* Links) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < Links->GetCount(); ++I) R.push_back(Links->GetItem(I)->GetItem()->GetCaption());
  return R;
}

// Checks what BuildMacroCommands, SetUpMacroRecorder and AttachLineMarks set up, without running a
// macro or mark command.
TEST_F(MacrosTest, TheCommandsOnTheirMenusWithTheirKeys) {
  EXPECT_EQ(LinkCaptions(Main->miMacros->ItemLinks()),
            (std::vector<std::string>{Cp1251("&Запись макроса..."), Cp1251("&Остановить запись"),
                                      Cp1251("В&ыбор макроса..."), Cp1251("&Воспроизвести")}));
  EXPECT_EQ(Main->kdRecord->GetShortCut(), TextToShortCut("Ctrl+Shift+R"));
  EXPECT_EQ(Main->kdPlayMacros->GetShortCut(), TextToShortCut("Ctrl+Shift+P"));
  EXPECT_EQ(Main->kdStopRecord->GetShortCut(), TextToShortCut("Esc"));
  EXPECT_FALSE(Main->kdStopRecord->GetEnabled()) << "Esc is free while nothing records";
  EXPECT_EQ(Main->KlvMacroRecorder->GetRecordShortCut(), TextToShortCut("Ctrl+Shift+F12"));
  EXPECT_EQ(Main->KlvMacroRecorder->GetPlaybackShortCut(), TextToShortCut("Ctrl+Shift+F11"));
  EXPECT_EQ(Main->kdSetMarkerMenu->ItemLinks()->GetCount(), 10);
  EXPECT_EQ(Main->kdGoToMarkerMenu->ItemLinks()->GetItem(9)->GetItem()->GetCaption(), Cp1251("Метка 9"));
  // The indents end the one "Выделенный текст", after the text tools.
  std::vector<std::string> OnSelection = LinkCaptions(Main->kdBlockIndent->ItemLinks());
  // Guards the end() - 2 below. Just the last two entries are compared, so the text tools before
  // them may change freely.
  ASSERT_GE(OnSelection.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(OnSelection.end() - 2, OnSelection.end()),
            (std::vector<std::string>{Cp1251("Сдвинуть в&лево"), Cp1251("Сдвинуть в&право")}));
  EXPECT_EQ(LinkCaptions(Main->pmMarks->ItemLinks()),
            (std::vector<std::string>{Cp1251("&Указатель"), Cp1251("&Вопрос"), Cp1251("В&ажно"), Cp1251("&Баг"),
                                      Cp1251("&Ошибка"), Cp1251("Уда&лить метку")}));
  EXPECT_TRUE(Main->kdMarkArr->GetChecked());
  // Ten digits and five kinds make 15 pictures.
  EXPECT_EQ(Main->ilGutter->GetCount(), 15);
  TKlvEdit* Edit = Open("a.txt", "x");
  EXPECT_EQ(Edit->GetBookMarkOptions()->GetBookmarkImages(), Main->ilGutter);
}

// Follows one macro all the way: recorded under a name, stopped by key, stored, played into
// another document, undone, replaced in the recorder by a second macro and chosen again from its
// file.
TEST_F(MacrosTest, AMacroIsRecordedStoredAndPlayedBackAsOneUndo) {
  TKlvEdit* Edit = Open("rec.txt", "");
  Record(Cp1251("Мой макрос-1"));
  ASSERT_EQ(Main->KlvMacroRecorder->GetState(), mrsRecording);
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusOperation), Cp1251("Запись макроса..."));
  EXPECT_TRUE(Main->tmMoveProgress->GetEnabled());
  EXPECT_TRUE(Main->kdStopRecord->GetEnabled());
  Type(Edit, "ab");
  Edit->CommandProcessor(ecLineBreak, '\0', nullptr);
  Type(Edit, "c");
  // Esc in the document stops the recording.
  Edit->SetFocus();
  // Esc reaches the stop command because the recording enabled it; the focus must be in the
  // document for the key to arrive there.
  klv::platform::test::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Main->KlvMacroRecorder->GetState(), mrsStopped);
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusOperation), "");
  EXPECT_FALSE(Main->tmMoveProgress->GetEnabled());
  const std::string File = klv::aids::MacroFile(DataFolder(), Cp1251("Мой макрос-1"));
  ASSERT_TRUE(FileExists(File));
  EXPECT_TRUE(IsWholeMacroFile(File));

  const std::string Before = Cp1251("начало\r\nконец");
  TKlvEdit* Other = Open("play.txt", Before);
  Other->SetCaretXY(BufferCoord(7, 1));
  Main->kdPlayMacros->Execute();
  EXPECT_EQ(Other->GetAllText(), Cp1251("началоab\r\nc\r\nконец"));
  Other->Undo();
  EXPECT_EQ(Other->GetAllText(), Before) << "one undo takes the whole playback back";

  // Chosen again from the stored files after another recording replaced it.
  Record("other");
  Type(Other, "zzz");
  Main->kdStopRecord->Execute();
  WithDialog<TfmMacros>(Main->kdChooseMacro, [](TfmMacros* D) {
    // Given in another letter case than the stored name. The title checked below comes back in its
    // stored spelling.
    D->SetChosen(Cp1251("мой МАКРОС-1"));
    D->btOK->Click();
  });
  EXPECT_EQ(Main->KlvMacroRecorder->GetMacroTitle(), Cp1251("Мой макрос-1"));
  // The macro holds at least four events: a, b, the line break and c. ASSERT stops the test here
  // if they are missing, before event 0 is read.
  ASSERT_GE(Main->KlvMacroRecorder->EventCount(), 4);
  EXPECT_EQ(Main->KlvMacroRecorder->GetEvent(0)->GetAsText(), "ecChar a")
      << "the first macro's events, not the other's";
}

// Calls the timer handler directly instead of waiting for ticks, so the positions are exact.
TEST_F(MacrosTest, TheStatusBarMovesWhileRecordingAndAPausedRecorderRefusesToPlay) {
  Open("p.txt", "");
  Record("anim");
  ASSERT_TRUE(Main->pbStatus->GetVisible());
  Main->pbStatus->SetPosition(98);
  Main->tmMoveProgressTimer(Main->tmMoveProgress);
  EXPECT_EQ(Main->pbStatus->GetPosition(), 99);
  Main->tmMoveProgressTimer(Main->tmMoveProgress);
  EXPECT_EQ(Main->pbStatus->GetPosition(), 0) << "round again at the maximum";
  // Pausing raises the state event, which hides the bar and stops the timer, just as stopping
  // does.
  Main->KlvMacroRecorder->Pause();
  EXPECT_FALSE(Main->pbStatus->GetVisible());
  EXPECT_FALSE(Main->tmMoveProgress->GetEnabled());
  Main->pbStatus->SetPosition(5);
  Main->tmMoveProgressTimer(Main->tmMoveProgress);
  EXPECT_EQ(Main->pbStatus->GetPosition(), 5) << "a hidden bar is left alone";
  Shown.clear();
  // The play command refuses silently while recording or playing, but a paused recorder passes
  // that test and throws. The exception's text then arrives in Shown.
  Main->kdPlayMacros->Execute();
  EXPECT_EQ(Shown, std::vector<std::string>{SCannotPlay});
  Main->kdStopRecord->Execute();
  EXPECT_EQ(Main->KlvMacroRecorder->GetState(), mrsPaused) << "stop leaves a paused recorder alone";
  // Ends the paused macro, so the teardown starts with a stopped recorder.
  Main->KlvMacroRecorder->Stop();
}

TEST_F(MacrosTest, RecordRefusesBadNamesAndKeepsAStoredMacroUnlessAllowed) {
  Open("a.txt", "");
  // Each row gives the name typed, the answer to a question, the messages expected and whether a
  // recording starts.
  struct {
    const char* Name;
    const char* Typed;
    int Answer;
    std::vector<std::string> Shown;
    bool Records;
  } Cases[] = {
      {"Dot", "a.b", IDOK, {Cp1251("Использовались неверные символы!")}, false},
      {"Slash", "a/b", IDOK, {Cp1251("Использовались неверные символы!")}, false},
      {"Blank", "   ", IDOK, {Cp1251("Использовались неверные символы!")}, false},
      {"ExistingKept", "stored", IDCANCEL, {Cp1251("Элемент с таким названием уже существует! Перезаписать?")}, false},
      {"ExistingReplaced", "stored", IDOK, {Cp1251("Элемент с таким названием уже существует! Перезаписать?")}, true},
  };
  ForceDirectories(klv::aids::MacrosFolder(DataFolder()));
  // Takes up the name "stored", so the last two rows meet an existing macro. The folder is made
  // first because a file stream does not create one.
  std::ofstream(*klv::platform::NativePath(klv::aids::MacroFile(DataFolder(), "stored")), std::ios::binary)
      << std::string(4, '\0');
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Shown.clear();
    Answer = C.Answer;
    Record(C.Typed);
    EXPECT_EQ(Shown, C.Shown);
    EXPECT_EQ(Main->KlvMacroRecorder->GetState() == mrsRecording, C.Records);
    // The row that records must be stopped again, or the recorder would still be running in the
    // checks that follow.
    if (C.Records) Main->kdStopRecord->Execute();
  }
  // Five rows used the command, four of them without a recording, and the number went from 1 to 6.
  EXPECT_EQ(Main->NextMacroNumber, 6) << "every use of the command took a number";
  // Without a document the command only counts.
  CloseAllQuietly();
  // With no document no name dialog opens, so the command is run directly and not through Record.
  Main->kdRecord->Execute();
  EXPECT_EQ(Main->NextMacroNumber, 7);
}

// Both dialogs change the components the documents use, so the new entries work in the running
// window.
TEST_F(MacrosTest, TemplatesAndCorrectionsEditedInTheirDialogsWorkInTheDocument) {
  WithDialog<TfmAutoComplete>(Main->kdAutoComplete, [](TfmAutoComplete* D) {
    D->edFrom->SetText("zz");
    D->edDescription->SetText("test");
    D->seTo->SetAllText("<b>|</b>");
    D->btSave->Click();
    // btSave stores the template but leaves the dialog open; Esc then ends the modal loop that
    // WithDialog waits on.
    klv::platform::test::KeyPress(VK_ESCAPE);
  });
  const std::string Stored = Read(DataFolder() + "/AC.dci");
  EXPECT_NE(Stored.find("[zz | test]\r\n<b>|</b>\r\n"), std::string::npos);
  TKlvEdit* Edit = Open("t.html", "");
  Type(Edit, "zz");
  Edit->CommandProcessor(ecAutoCompletion, '\0', nullptr);
  EXPECT_EQ(Edit->GetAllText(), "<b></b>");
  // The bar marks the caret's place and is not inserted. It stood after the three characters of
  // "<b>", which is column 4.
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(4, 1)) << "the caret where the bar stood";

  WithDialog<TfmAutoCorrect>(Main->kdAutoCorrect, [](TfmAutoCorrect* D) {
    D->edFrom->SetText("wrold");
    D->edTo->SetText("world");
    D->btAddEdit->Click();
    klv::platform::test::KeyPress(VK_ESCAPE);
  });
  // A new correction goes to the end of the list, its two words joined by a tab.
  EXPECT_EQ(Main->KlvAutoCorrect->GetItems()->Get(Main->KlvAutoCorrect->GetItems()->GetCount() - 1), "wrold\tworld");
}

// Sets bookmarks by the window's command and by the edit control's own, and expects the same line
// mark from both.
TEST_F(MacrosTest, BookmarksAreSetAndReachedAndEachCarriesALineMark) {
  TKlvEdit* Edit = Open("b.txt", "1\r\n2\r\n3\r\n4\r\n5");
  Edit->SetCaretXY(BufferCoord(1, 2));
  Main->kdSetMarker[3]->Execute();
  EXPECT_EQ(BookmarkLine(Edit, 3), 2);
  // Kind 10, because the pointer button is checked at the start.
  EXPECT_EQ(LineMarkKinds(Edit, 2), std::vector<int32_t>{10});
  // The edit control's own keys (Ctrl+Shift+5 sets, Ctrl+3 goes) mark the line too.
  Edit->SetCaretXY(BufferCoord(1, 4));
  // Sent straight to the edit control, past the window's commands, so the mark can come just from
  // the OnCommandProcessed handler.
  Edit->CommandProcessor(ecSetMarker5, '\0', nullptr);
  EXPECT_EQ(LineMarkKinds(Edit, 4), std::vector<int32_t>{10});
  Edit->CommandProcessor(ecGotoMarker3, '\0', nullptr);
  EXPECT_EQ(Edit->GetCaretY(), 2);
  Main->kdGoToMarker[5]->Execute();
  EXPECT_EQ(Edit->GetCaretY(), 4);
  // Setting the same bookmark on its line takes it away with its mark.
  Main->kdSetMarker[5]->Execute();
  EXPECT_EQ(BookmarkLine(Edit, 5), 0);
  EXPECT_TRUE(LineMarkKinds(Edit, 4).empty());
}

// One document carries its marks through the whole test, so each step depends on the bookmarks and
// the caret line left by those before.
TEST_F(MacrosTest, LineMarksByKindOnTheGutter) {
  TKlvEdit* Edit = Open("m.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12");
  TfmEditor* E = Main->ActiveEditor();
  // A click on a line without marks: the free bookmark and a mark of the current kind.
  E->seEditorGutterClick(Edit, mbLeft, 0, 0, 3, nullptr);
  // Nothing is set yet, so the free bookmark is number 0.
  EXPECT_EQ(BookmarkLine(Edit, 0), 3);
  EXPECT_EQ(LineMarkKinds(Edit, 3), std::vector<int32_t>{10});
  // Another click there cycles the kind, and the kind's button follows.
  E->seEditorGutterClick(Edit, mbLeft, 0, 0, 3, nullptr);
  EXPECT_EQ(LineMarkKinds(Edit, 3), std::vector<int32_t>{11});
  EXPECT_TRUE(Main->kdMarkQues->GetChecked());
  // A click on the line mark itself opens the kinds' popup.
  TKlvEditMarks OnLine{};
  Edit->GetMarks()->GetMarksForLine(3, OnLine);
  // The line holds a bookmark and a line mark; the choice works whichever of the two comes first.
  TKlvEditMark* LineMark = OnLine[0] && !OnLine[0]->IsBookmark() ? OnLine[0] : OnLine[1];
  ASSERT_NE(LineMark, nullptr);
  int32_t Popups = 0;
  // Esc closes the popup as soon as it opens, so the test does not wait for a user. The handler
  // refers to the local counter and is removed right after the click.
  Main->pmMarks->OnPopup = [&](TObject*) {
    ++Popups;
    klv::platform::test::KeyPress(VK_ESCAPE);
  };
  E->seEditorGutterClick(Edit, mbLeft, 0, 0, 3, LineMark);
  Main->pmMarks->OnPopup = nullptr;
  EXPECT_EQ(Popups, 1);
  EXPECT_FALSE(Main->pmMarks->IsPoppedUp());
  EXPECT_EQ(LineMarkKinds(Edit, 3), std::vector<int32_t>{11}) << "the popup alone changes nothing";
  // A kind button gives the mark its kind; cycling from 14 comes round to 10.
  Main->kdMarkErr->Execute();
  EXPECT_EQ(LineMarkKinds(Edit, 3), std::vector<int32_t>{14});
  Main->kdSetMark->Execute();
  EXPECT_EQ(LineMarkKinds(Edit, 3), std::vector<int32_t>{10});
  EXPECT_TRUE(Main->kdMarkArr->GetChecked());
  // A kind chosen elsewhere marks the next line so.
  Main->kdMarkWar->Execute();
  Edit->SetCaretXY(BufferCoord(1, 5));
  Main->kdSetMark->Execute();
  EXPECT_EQ(BookmarkLine(Edit, 1), 5);
  EXPECT_EQ(LineMarkKinds(Edit, 5), std::vector<int32_t>{12});
  // A click on a bookmark takes it away with its mark.
  TKlvEditMarks Marks{};
  Edit->GetMarks()->GetMarksForLine(5, Marks);
  TKlvEditMark* Bookmark = Marks[0] && Marks[0]->IsBookmark() ? Marks[0] : Marks[1];
  ASSERT_NE(Bookmark, nullptr);
  E->seEditorGutterClick(Edit, mbLeft, 0, 0, 5, Bookmark);
  EXPECT_EQ(BookmarkLine(Edit, 1), 0);
  EXPECT_TRUE(LineMarkKinds(Edit, 5).empty());
  // All ten set: the next mark moves bookmark 9, whose old line loses its mark.
  for (int32_t Line = 4; Line <= 12; ++Line) {
    Edit->SetCaretXY(BufferCoord(1, Line));
    Main->kdSetMark->Execute();
  }
  ASSERT_EQ(BookmarkLine(Edit, 9), 12);
  Edit->SetCaretXY(BufferCoord(1, 1));
  Main->kdSetMark->Execute();
  EXPECT_EQ(BookmarkLine(Edit, 9), 1);
  EXPECT_TRUE(LineMarkKinds(Edit, 12).empty());
  // "Уда&лить метку" empties the caret line; "&Удалить все метки" asks, then every line.
  Main->kdDelMark->Execute();
  EXPECT_EQ(BookmarkLine(Edit, 9), 0);
  EXPECT_TRUE(LineMarkKinds(Edit, 1).empty());
  Answer = IDCANCEL;
  Main->kdDelMarks->Execute();
  // The whole list is compared, so it also shows that no earlier step in this test raised a
  // message.
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить все закладки?")});
  EXPECT_GT(Edit->GetMarks()->Count(), 0);
  Answer = IDOK;
  Main->kdDelMarks->Execute();
  EXPECT_EQ(Edit->GetMarks()->Count(), 0);
  for (int32_t N = 0; N <= 9; ++N) EXPECT_FALSE(Edit->IsBookmarkSet(N)) << N;
}

TEST_F(MacrosTest, TheIndentCommandsMoveTheSelectedLinesAndUndoBack) {
  const std::string Text = "a\r\nb\r\nc";
  TKlvEdit* Edit = Open("i.txt", Text);
  Edit->SetBlockBegin(BufferCoord(1, 1));
  Edit->SetBlockEnd(BufferCoord(2, 2));
  Main->kdIndent->Execute();
  // One indent is a tab's width of spaces or a single tab character, depending on the document's
  // option.
  const std::string Pad =
      Edit->GetOptions().Contains(eoTabsToSpaces) ? std::string(size_t(Edit->GetTabWidth()), ' ') : "\t";
  EXPECT_EQ(Edit->GetAllText(), Pad + "a\r\n" + Pad + "b\r\nc");
  Main->kdUnIndent->Execute();
  EXPECT_EQ(Edit->GetAllText(), Text);
  // The first undo takes back the unindent and the second the indent, which leads to the starting
  // text again.
  Edit->Undo();
  Edit->Undo();
  EXPECT_EQ(Edit->GetAllText(), Text);
  // Without a document nothing happens.
  CloseAllQuietly();
  // ActiveEditor gives null now, and the three commands must return without touching an edit
  // control.
  Main->kdIndent->Execute();
  Main->kdSetMark->Execute();
  Main->kdPlayMacros->Execute();
}

TEST_F(MacrosTest, TheOptionsReachEveryOpenDocumentAndEveryLaterOne) {
  TKlvEdit* A = Open("o1.txt", "x");
  TKlvEdit* B = Open("o2.txt", "y");
  // The expected set is taken from the document before the change, less the one option, so a lost
  // or added option shows up below.
  const TKlvEditorOptions Others = [&] {
    TKlvEditorOptions O = A->GetOptions();
    O.Exclude(eoTabsToSpaces);
    return O;
  }();
  // The option has to be on at first, or finding it off later would prove nothing.
  ASSERT_TRUE(A->GetOptions().Contains(eoTabsToSpaces));
  Main->AppOptions.Tabs2Spaces = false;
  Main->AppOptions.Indent = 5;
  Main->ApplyParams();
  // The third document is opened while the list is built, after ApplyParams has run, so it shows
  // that later documents get the settings too.
  for (TKlvEdit* Edit : {A, B, Open("o3.txt", "z")}) {
    EXPECT_FALSE(Edit->GetOptions().Contains(eoTabsToSpaces));
    EXPECT_EQ(Edit->GetOptions(), Others) << "the other options stay";
    EXPECT_EQ(Edit->GetTabWidth(), 5);
  }
  Main->ApplyParams();
  EXPECT_EQ(A->GetOptions(), Others) << "applying twice changes nothing";
}

}  // namespace
