// The host form on the headless backend: keys typed through the input queue into the edit
// control, clicks on the text, the menu bar and the scroll bar, the wheel, the About box,
// the pixels of text, selection, menu bar and status line; and documents opened from and
// saved to real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>

#include "app/parts/AppTestUtil.h"
#include "testhost/demo_form.h"
#include "testhost/HostEditors.h"
#include "classlib/Exceptions.h"
#include "classlib/GraphicsTestUtil.h"
#include "classlib/SafeSave.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace {

namespace test = klv::platform::test;
using klv::app::TextPos;
using klv::app::TfmDemo;

using klv::app::testutil::Pump;

void Press(std::initializer_list<UINT> Held, UINT Key) {
  for (UINT K : Held) test::KeyDown(K);
  test::KeyPress(Key);
  for (UINT K : Held) test::KeyUp(K);
}

// Alt with a letter as a hand types it: each stroke reaches the program before the next
// (the bar hooks read the keys' state as each key arrives).
void AltWith(UINT Key) {
  test::KeyDown(VK_MENU);
  Pump();
  test::KeyPress(Key);
  Pump();
  test::KeyUp(VK_MENU);
  Pump();
}

using klv::classlib::testutil::PixelRgb;

class DemoForm : public testing::Test {
 public:
  void SetUp() override {
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    Form = new TfmDemo(nullptr);
    Form->NewDocument(klv::app::SampleText());
    Form->View->SetCaretXY(BufferCoord(5, 3));
    Form->View->SetBlockBegin(BufferCoord(1, 3));
    Form->View->SetBlockEnd(BufferCoord(5, 3));
    Form->Show();
    Pump();
    View = Form->View;
    ASSERT_GT(View->GetLineHeight(), 0);
    ASSERT_GT(View->GetCharWidth(), 0);
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    // Whatever a test typed is dropped without asking.
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    TObject::Free(Form);
    test::SetMessageBoxAnswer(nullptr);
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    test::ResetThreadWindows();
    test::PumpMessages();
  }

  // Screen point of a text cell (its left edge, half a line down).
  int Margin() const { return View->GetGutterWidth() + 2; }
  TPoint Cell(int Row, int Col) const {
    return View->ClientToScreen(
        TPoint{Margin() + Col * View->GetCharWidth(), Row * View->GetLineHeight() + View->GetLineHeight() / 2});
  }
  std::string Line(int I) const { return View->GetLines()->Get(I); }
  TextPos Caret() const { return TextPos{View->GetCaretY() - 1, View->GetCaretX() - 1}; }
  void ClickCell(int Row, int Col) {
    const TPoint P = Cell(Row, Col);
    test::MouseClick(P.x, P.y);
    Pump();
  }
  // A top-level menu caption on the main menu bar (client coordinates of the bar).
  TRect MenuRect(int Index) const {
    const RECT R = Form->Bars->MainMenu->ItemLinks()->GetItem(Index)->ItemRect;
    return TRect{R.left, R.top, R.right, R.bottom};
  }
  HWND MenuBarHandle() const { return Form->Bars->MainMenu->GetControl()->GetHandle(); }
  // The middle of a top-level menu caption, in screen coordinates.
  TPoint MenuPoint(int Index) const {
    const TRect R = MenuRect(Index);
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(MenuBarHandle(), &P);
    return TPoint{P.x, P.y};
  }
  // How many pixels of a text row (cells from..to) have colour Rgb.
  int CountInRow(int Row, int FromCol, int ToCol, uint32_t Color) const {
    int N = 0;
    const int H = View->GetLineHeight(), W = View->GetCharWidth(), M = Margin();
    for (int Y = Row * H; Y < (Row + 1) * H; ++Y)
      for (int X = M + FromCol * W; X < M + ToCol * W; ++X) N += test::ClientPixel(View->Handle(), X, Y) == Color;
    return N;
  }
  std::string Status() const { return Form->pnStatus->GetCaption(); }

  TfmDemo* Form = nullptr;
  TKlvEdit* View = nullptr;
};

TEST_F(DemoForm, LayoutMenuBarOnTopStatusLineBelowTextBetween) {
  const TRect Client = Form->GetClientRect();
  EXPECT_EQ(Form->pnStatus->GetTop() + Form->pnStatus->GetHeight(), Client.bottom);
  // The top dock holds the menu bar on its first row and the toolbars below it; then the
  // text.
  TkdDockControl* Toolbars = Form->Bars->Manager->Bars()->GetDockControl(dsTop);
  EXPECT_EQ(Toolbars->GetTop(), 0);
  EXPECT_EQ(Toolbars->GetWidth(), RectWidth(Client));
  RECT Menu{}, Standard{}, Dock{};
  GetWindowRect(MenuBarHandle(), &Menu);
  GetWindowRect(Form->Bars->Standard->GetControl()->GetHandle(), &Standard);
  GetWindowRect(Toolbars->GetHandle(), &Dock);
  EXPECT_EQ(Menu.top, Dock.top);
  EXPECT_GE(Standard.top, Menu.bottom);
  EXPECT_GT(Toolbars->GetHeight(), 0);
  EXPECT_EQ(View->GetTop(), Toolbars->GetTop() + Toolbars->GetHeight());
  // Between the text and the status line: the documents' tabs.
  EXPECT_EQ(View->GetTop() + View->GetHeight(), Form->tcDocuments->GetTop());
  EXPECT_EQ(Form->tcDocuments->GetTop() + Form->tcDocuments->GetHeight(), Form->pnStatus->GetTop());
  // The captions are drawn on the bar: pixels other than the face colour in both boxes.
  for (int I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    const TRect R = MenuRect(I);
    ASSERT_GT(RectWidth(R), 0);
    int Dark = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) Dark += test::ClientPixel(MenuBarHandle(), X, Y) != PixelRgb(clBtnFace);
    EXPECT_GT(Dark, 0);
  }
  EXPECT_EQ(Form->GetCaption(), "Kelvora");
  EXPECT_EQ(Status(), " Line: 3  Col: 5    Insert");
}

TEST_F(DemoForm, ShowsTextSelectionAndScrollBar) {
  EXPECT_GT(CountInRow(0, 0, 8, PixelRgb(clWindowText)), 0);
  EXPECT_GT(CountInRow(0, 0, 8, PixelRgb(clWindow)), 0);
  // The initial selection (four cells of line 3) in the highlight colours.
  EXPECT_GT(CountInRow(2, 0, 4, PixelRgb(clHighlight)), 0);
  EXPECT_GT(CountInRow(2, 0, 4, PixelRgb(clHighlightText)), 0);
  EXPECT_EQ(CountInRow(2, 5, 9, PixelRgb(clHighlight)), 0);
  EXPECT_GT(CountInRow(1, 0, 8, PixelRgb(clWindowText)), 0);  // the Russian line
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(View->Handle(), SB_VERT, &SI));
  EXPECT_EQ(SI.nMax, View->GetLines()->GetCount());
  EXPECT_EQ(SI.nPos, 1);
  EXPECT_EQ(int(SI.nPage), View->GetClientHeight() / View->GetLineHeight());
}

TEST_F(DemoForm, TypingOnBothLayoutsReachesTheViewAndTheStatusLineFollows) {
  ClickCell(0, 0);
  EXPECT_EQ(Caret(), (TextPos{0, 0}));
  EXPECT_EQ(Status(), " Line: 1  Col: 1    Insert");
  const std::string Before = Line(0);
  // Physical keys G, H, ; with and without Shift on the US layout, then on the Russian one.
  auto Keys = [] {
    test::KeyPress('G');
    Press({VK_SHIFT}, 'H');
    test::KeyPress(VK_OEM_1);
    Pump();
  };
  Keys();
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  Keys();
  test::KeyPress(VK_OEM_2);
  Pump();
  EXPECT_EQ(Line(0), "gH;" + Cp1251("пРж.") + Before);
  EXPECT_EQ(Caret(), (TextPos{0, 7}));
  EXPECT_EQ(Status(), " Line: 1  Col: 8    Insert    Modified");

  // Backspace removes the character before the caret; Ctrl+letter types nothing.
  test::KeyPress(VK_BACK);
  Press({VK_CONTROL}, 'D');
  Pump();
  EXPECT_EQ(Line(0), "gH;" + Cp1251("пРж") + Before);

  // Enter splits the line; the status line shows the caret on the next line.
  test::KeyPress(VK_LEFT);
  test::KeyPress(VK_LEFT);
  test::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Line(0), "gH;" + Cp1251("п"));
  EXPECT_EQ(Status(), " Line: 2  Col: 1    Insert    Modified");

  // Insert switches to overwriting, which the status line shows.
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
  test::KeyPress(VK_INSERT);
  test::TypeText("xy");
  Pump();
  EXPECT_EQ(Line(1), "xy" + Before);
  EXPECT_EQ(Status(), " Line: 2  Col: 3    Overwrite    Modified");
}

TEST_F(DemoForm, SynthesizedKeysTypeIntoTheFocusedView) {
  ClickCell(0, 0);
  const std::string Before = Line(0);
  // A closing brace typed the way a program presses keys for the user: switch to the US
  // layout if another is active, then Shift and the key right of P.
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  ASSERT_NE(LoadKeyboardLayout("00000409", KLF_ACTIVATE), nullptr);
  keybd_event(VK_SHIFT, static_cast<BYTE>(MapVirtualKey(VK_SHIFT, MAPVK_VK_TO_VSC)), 0, 0);
  keybd_event(VK_OEM_6, static_cast<BYTE>(MapVirtualKey(VK_OEM_6, MAPVK_VK_TO_VSC)), 0, 0);
  keybd_event(VK_OEM_6, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  Pump();
  EXPECT_EQ(Line(0), "}" + Before);
  EXPECT_EQ(Caret(), (TextPos{0, int(Before.size()) + 1}));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // the modifiers were released again
}

TEST_F(DemoForm, ClickPlacesTheCaretWhereTheCaretIsDrawn) {
  ClickCell(3, 5);
  EXPECT_EQ(Caret(), (TextPos{3, 5}));
  EXPECT_FALSE(View->SelAvail());
  POINT CaretPt{};
  ASSERT_TRUE(GetCaretPos(&CaretPt));
  // The vertical-line caret stands one pixel left of the cell, one pixel down.
  EXPECT_EQ(CaretPt.x, Margin() + 5 * View->GetCharWidth() - 1);
  EXPECT_EQ(CaretPt.y, 3 * View->GetLineHeight() + 1);
  EXPECT_EQ(Status(), " Line: 4  Col: 6    Insert");
  // Beyond the end of a line the caret stays where it was clicked (past-the-end editing).
  const int Cells = (View->GetClientWidth() - Margin()) / View->GetCharWidth();
  ClickCell(0, Cells - 1);
  EXPECT_EQ(Caret(), (TextPos{0, Cells - 1}));
}

TEST_F(DemoForm, ScrollBarArrowAndWheelScroll) {
  const int H = View->GetLineHeight(), M = Margin();
  uint32_t RowBefore[4];
  for (int I = 0; I < 4; ++I) RowBefore[I] = test::ClientPixel(View->Handle(), M + I, H + H / 2);
  // The down arrow: the bottom square of the bar right of the client area.
  const TPoint Arrow = View->ClientToScreen(TPoint{View->GetClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2,
                                                   View->GetClientHeight() - GetSystemMetrics(SM_CYVSCROLL) / 2});
  test::MouseClick(Arrow.x, Arrow.y);
  Pump();
  EXPECT_EQ(View->GetTopLine(), 2);
  EXPECT_EQ(GetScrollPos(View->Handle(), SB_VERT), 2);
  for (int I = 0; I < 4; ++I) EXPECT_EQ(test::ClientPixel(View->Handle(), M + I, H / 2), RowBefore[I]) << I;

  const TPoint Mid = View->ClientToScreen(TPoint{View->GetClientWidth() / 2, View->GetClientHeight() / 2});
  test::MouseWheel(Mid.x, Mid.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(View->GetTopLine(), 5);
  test::MouseWheel(Mid.x, Mid.y, 10 * WHEEL_DELTA);
  Pump();
  EXPECT_EQ(View->GetTopLine(), 1);
}

// Each way of opening the File menu reaches About; OK ends the modal dialog with mrOk.
TEST_F(DemoForm, MenuOpensTheAboutBoxAndOkClosesIt) {
  // Downs: the keys down to About. Alt+F opens File with its first entry selected; F10
  // selects File on the menu bar and Down opens it so.
  struct Case {
    const char* Name;
    std::function<void(DemoForm*)> Open;
    int Downs;
  } const Cases[] = {
      {"click on File",
       [](DemoForm* T) {
         const TPoint P = T->MenuPoint(0);
         test::MouseMove(P.x, P.y);
         test::MouseClick(P.x, P.y);
       },
       1},
      {"Alt+F", [](DemoForm*) { AltWith('F'); }, 0},
      {"F10", [](DemoForm*) { test::KeyPress(VK_F10); }, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClickCell(0, 0);
    bool MainDisabled = false;
    std::string Label;
    int Clicks = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
      klv::app::TfmAbout* About = Form->GetAboutForm();
      if (!About || !IsWindowVisible(About->Handle()) || Clicks) return;
      ++Clicks;
      MainDisabled = !IsWindowEnabled(Form->Handle());
      Label = About->lbText->GetCaption();
      const TPoint P = About->btOk->ClientToScreen(TPoint{10, 10});
      test::MouseClick(P.x, P.y);
      Done = false;
    };
    C.Open(this);
    Pump();
    for (int I = 0; I < C.Downs; ++I) test::KeyPress(VK_DOWN);  // to the first item: About...
    test::KeyPress(VK_RETURN);
    Pump();
    Application->OnIdle = nullptr;
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Form->GetLastAboutResult(), mrOk);
    EXPECT_EQ(Form->GetAboutForm(), nullptr);
    EXPECT_TRUE(MainDisabled);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_EQ(Label, "Kelvora: a text editor for web developers.");
    EXPECT_EQ(Line(0), "Kelvora: a text editor for web developers.");  // no key leaked into the text
  }
}

TEST_F(DemoForm, FileExitClosesTheForm) {
  ClickCell(0, 0);
  AltWith('F');
  test::KeyPress(VK_UP);  // wraps around to the last item: Exit
  test::KeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(Form->GetVisible());
  EXPECT_FALSE(IsWindowVisible(Form->Handle()));
  EXPECT_EQ(Form->GetLastAboutResult(), mrNone);
}

// An item added after the menu bar was built shows when its menu opens; when its handler
// fails, the error is shown and the menu stays whole, its shortcuts still working.
TEST_F(DemoForm, AFailingMenuItemLeavesTheMenuWhole) {
  auto* Bad = new TMenuItem(Form);
  Bad->SetCaption("Fail");
  Bad->OnClick = [](TObject*) { throw Exception("the item failed"); };
  Form->miEdit->Add(Bad);
  const int Count = Form->miEdit->GetCount();
  static std::string Shown;
  Shown.clear();
  test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    Shown = Text;
    return IDOK;
  });
  ClickCell(0, 0);
  AltWith('E');
  test::KeyPress(VK_UP);  // wraps around to the last item
  test::KeyPress(VK_RETURN);
  Pump();
  test::SetMessageBoxAnswer(nullptr);
  EXPECT_NE(Shown.find("the item failed"), std::string::npos) << Shown;
  EXPECT_EQ(Form->miEdit->GetCount(), Count);
  EXPECT_EQ(Form->miCopy->GetParent(), Form->miEdit);
  Press({VK_CONTROL}, 'A');
  Pump();
  EXPECT_EQ(View->GetBlockEnd().Line, View->GetLines()->GetCount());
}

TEST_F(DemoForm, CopyAndPasteThroughTheEditMenuAndItsShortcuts) {
  // Edit is the second caption; Cut, Copy, Paste, -, Select All.
  auto EditMenu = [this](int Downs) {
    const TPoint P = MenuPoint(1);
    test::MouseMove(P.x, P.y);
    test::MouseClick(P.x, P.y);
    Pump();
    for (int I = 0; I < Downs; ++I) test::KeyPress(VK_DOWN);
    test::KeyPress(VK_RETURN);
    Pump();
  };
  auto Clipboard = [this] {
    std::string Got;
    if (!OpenClipboard(View->Handle())) return Got;
    if (HANDLE Mem = GetClipboardData(CF_TEXT)) {
      if (const char* P = static_cast<const char*>(GlobalLock(Mem))) {
        Got = P;
        GlobalUnlock(Mem);
      }
    }
    CloseClipboard();
    return Got;
  };
  const std::string Russian = Line(1);
  // Ctrl+Insert copies too, and does not switch to overwriting.
  ClickCell(1, 0);
  for (int I = 0; I < 7; ++I) Press({VK_SHIFT}, VK_RIGHT);
  Press({VK_CONTROL}, VK_INSERT);
  Pump();
  EXPECT_EQ(Clipboard(), Russian.substr(0, 7));
  EXPECT_TRUE(View->GetInsertMode());

  Press({VK_SHIFT}, VK_END);
  Pump();
  ASSERT_EQ(View->GetSelText(), Russian);
  EditMenu(2);  // Copy
  EXPECT_EQ(Clipboard(), Russian);
  ASSERT_TRUE(OpenClipboard(View->Handle()));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // offered to other programs too
  CloseClipboard();

  ClickCell(0, 0);
  const std::string First = Line(0);
  EditMenu(3);  // Paste
  EXPECT_EQ(Line(0), Russian + First);
  EXPECT_EQ(Caret(), (TextPos{0, int(Russian.size())}));

  // The same through the shortcuts the menu items carry: cut takes the selection out,
  // pasting it back restores the text.
  Press({VK_SHIFT}, VK_HOME);
  Press({VK_CONTROL}, 'X');
  Pump();
  EXPECT_EQ(Line(0), First);
  Press({VK_CONTROL}, 'V');
  Pump();
  EXPECT_EQ(Line(0), Russian + First);
  Press({VK_CONTROL}, 'A');
  Pump();
  EXPECT_EQ(View->GetBlockBegin(), BufferCoord(1, 1));
  EXPECT_EQ(View->GetBlockEnd().Line, View->GetLines()->GetCount());
  // Undo takes the paste, the cut and the first paste back.
  Press({VK_CONTROL}, 'Z');
  Press({VK_CONTROL}, 'Z');
  Press({VK_CONTROL}, 'Z');
  Pump();
  EXPECT_EQ(Line(0), First);
  EXPECT_FALSE(View->GetModified());
}

// ---- Documents on real files --------------------------------------------------------------

class HostFiles : public testing::Test {
 public:
  void SetUp() override {
    Form = new TfmDemo(nullptr);
    Shown.clear();
    test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      return Answer;
    });
  }
  void TearDown() override {
    Answer = IDNO;
    TObject::Free(Form);
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const std::string P = Dir.Path() + "/" + Name;
    std::ofstream(P, std::ios::binary) << Bytes;
    return P;
  }
  static inline std::vector<std::string> Shown;
  static inline int Answer = IDNO;
  klv::testing::TempFolder Dir{"host"};
  TfmDemo* Form = nullptr;
};

TEST_F(HostFiles, SavesByteForByteInTheBreakStyleItWasReadWith) {
  struct Case {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"crlf.txt", "one\r\ntwo\r\n"},
      {"lf.txt", "one\ntwo\n"},
      {"cr.txt", "one\rtwo"},
      {"nofinal.txt", "one\ntwo"},
      {"empty.txt", ""},
      {"cp1251.txt", Cp1251("строка\r\n") + std::string("\x00\xFF", 2)},
  };
  for (const Case& C : Cases) {
    const std::string P = Write(C.Name, C.Bytes);
    ASSERT_TRUE(Form->OpenDocument(P)) << C.Name;
    ASSERT_TRUE(Form->SaveDocument(Form->ActiveDocument())) << C.Name;
    EXPECT_EQ(klv::testing::ReadFileBytes(P), C.Bytes) << C.Name;
  }
  // An edit is saved in the file's own style.
  const std::string P = Write("edit.txt", "a\nb\n");
  ASSERT_TRUE(Form->OpenDocument(P));
  Form->View->SetCaretXY(BufferCoord(2, 1));
  Form->View->CommandProcessor(ecChar, 'x', nullptr);
  Form->View->CommandProcessor(ecLineBreak, '\0', nullptr);
  EXPECT_TRUE(Form->View->GetModified());
  ASSERT_TRUE(Form->SaveDocument(Form->ActiveDocument()));
  EXPECT_EQ(klv::testing::ReadFileBytes(P), "ax\n\nb\n");
  EXPECT_FALSE(Form->View->GetModified());
  EXPECT_TRUE(Shown.empty());
}

TEST_F(HostFiles, AScanThatRunsLongShowsItsProgressInTheStatusLine) {
  std::string T;
  for (int I = 0; I < 100000; ++I) T += "<p class=\"a\">text <!-- note --> <b>bold</b></p>\n";
  const std::string P = Write("big.html", T);
  Form->ProgressAfterMs = 0;  // "long" at once, so that the test need not wait a second
  Form->Show();
  ASSERT_TRUE(Form->OpenDocument(P));
  // Shown before its ranges were scanned: the first screen does not wait for them.
  ASSERT_TRUE(Form->View->GetScanPending())
      << Form->View->GetScanProgress() << "% of " << Form->View->GetLines()->GetCount() << " lines";
  const std::string First = Form->pnStatus->GetCaption();
  EXPECT_NE(First.find("Scanning "), std::string::npos) << First;
  // The scan goes on in steps and the status line follows it to the end. The steps are
  // run here as the scan's timer runs them (a step, then the progress event): on a busy
  // machine the timer's steps could all fall inside one pump, and no caption between
  // the first and the last would be seen.
  std::set<std::string> Seen{First};
  for (int Steps = 0; Form->View->GetScanPending() && Steps < 1000000; ++Steps) {
    Form->View->ScanStep(0.1);
    Form->View->OnScanProgress(Form->View);
    if (Form->pnStatus->GetCaption().find("Scanning") != std::string::npos) Seen.insert(Form->pnStatus->GetCaption());
  }
  EXPECT_FALSE(Form->View->GetScanPending());
  EXPECT_GT(Seen.size(), 1u) << "no progress between the start and the end";
  EXPECT_EQ(Form->pnStatus->GetCaption().find("Scanning"), std::string::npos) << Form->pnStatus->GetCaption();
  // A short scan shows nothing.
  Form->ProgressAfterMs = 1000;
  Form->View->CommandProcessor(ecChar, 'x', nullptr);
  EXPECT_EQ(Form->pnStatus->GetCaption().find("Scanning"), std::string::npos);
}

TEST_F(HostFiles, MissingFileOpensEmptyAndIsCreatedOnSave) {
  const std::string P = Dir.Path() + "/new.html";
  ASSERT_TRUE(Form->OpenDocument(P));
  EXPECT_EQ(Form->View->GetLines()->GetCount(), 0);
  EXPECT_EQ(Form->Document(Form->ActiveDocument()).FileName, P);
  Form->View->CommandProcessor(ecChar, 'h', nullptr);
  ASSERT_TRUE(Form->SaveDocument(Form->ActiveDocument()));
  EXPECT_EQ(klv::testing::ReadFileBytes(P), "h");
}

TEST_F(HostFiles, FolderIsRefusedWithAMessageNamingIt) {
  EXPECT_FALSE(Form->OpenDocument(Dir.Path()));
  EXPECT_EQ(Form->DocumentCount(), 0);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(Dir.Path()), std::string::npos) << Shown[0];
}

TEST_F(HostFiles, FailedSaveNamesTheFileKeepsTheDocumentModifiedAndWritesNothing) {
  const std::string P = Dir.Path() + "/no such folder/f.txt";
  ASSERT_TRUE(Form->OpenDocument(P));
  Form->View->CommandProcessor(ecChar, 'z', nullptr);
  EXPECT_FALSE(Form->SaveDocument(Form->ActiveDocument()));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(P), std::string::npos) << Shown[0];
  EXPECT_TRUE(Form->View->GetModified());
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "/no such folder"));
}

// What is not a file is refused with a message naming it, and never holds the window
// thread: a pipe without a writer, a device, a folder. A kernel file that reports no
// size shows what it gives, read-only.
TEST_F(HostFiles, PipesDevicesAndFoldersAreRefusedWithoutWaitingAndKernelFilesShowReadOnly) {
  const std::string Fifo = Dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  // Should opening wait after all, opening the other end after the test's limit ends it.
  std::atomic<bool> Done{false}, Fired{false};
  std::thread Watchdog([&] {
    if (klv::testing::WaitUntil([&] { return Done.load(); })) return;
    Fired = true;
    close(open(Fifo.c_str(), O_RDWR | O_NONBLOCK));
  });
  for (const std::string& Name : {Fifo, std::string("/dev/zero"), Dir.Path()}) {
    SCOPED_TRACE(Name);
    Shown.clear();
    EXPECT_FALSE(Form->OpenDocument(Name));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(Cp1251("«") + Name + Cp1251("»")), std::string::npos) << Shown[0];
  }
  Done = true;
  Watchdog.join();
  EXPECT_FALSE(Fired) << "opening the pipe waited for a writer";
  EXPECT_EQ(Form->DocumentCount(), 0);
  struct stat St;
  ASSERT_EQ(stat(Fifo.c_str(), &St), 0);
  EXPECT_TRUE(S_ISFIFO(St.st_mode)) << "the pipe was replaced";

  Shown.clear();
  ASSERT_TRUE(Form->OpenDocument("/proc/self/status"));
  EXPECT_EQ(Form->View->GetLines()->Get(0).rfind("Name:", 0), 0u);
  EXPECT_TRUE(Form->View->GetReadOnly());
  EXPECT_TRUE(Shown.empty());
}

// Another program changed the file after it was opened (it grew, was rewritten with the
// same size, was replaced by another file of the same size and time, was created where
// none was): Ctrl+S asks first. No keeps the other program's text and the document
// modified; Yes writes over it. A save that finds its own file asks nothing.
TEST_F(HostFiles, SaveAsksBeforeWritingOverAnotherProgramsChanges) {
  const auto SetTime = [](const std::string& P, const struct timespec& T) {
    const struct timespec Times[2] = {T, T};
    ASSERT_EQ(utimensat(AT_FDCWD, P.c_str(), Times, 0), 0);
  };
  const auto TimeOf = [](const std::string& P) {
    struct stat St;
    stat(P.c_str(), &St);
    return St.st_mtim;
  };
  struct Case {
    const char* Name;
    bool Exists;
    std::function<void(const std::string&)> Change;
  } Cases[] = {
      {"grew", true, [&](const std::string& P) { std::ofstream(P, std::ios::app) << "more"; }},
      {"same size, later time", true,
       [&](const std::string& P) {
         struct timespec T = TimeOf(P);
         std::ofstream(P, std::ios::binary) << "THEIRS\n";
         T.tv_sec += 5;
         SetTime(P, T);
       }},
      {"replaced, same size and time", true,
       [&](const std::string& P) {
         const struct timespec T = TimeOf(P);
         std::ofstream(P + ".new", std::ios::binary) << "THEIRS\n";
         SetTime(P + ".new", T);
         ASSERT_EQ(rename((P + ".new").c_str(), P.c_str()), 0);
       }},
      {"created", false, [&](const std::string& P) { std::ofstream(P, std::ios::binary) << "THEIRS\n"; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string P = Dir.Path() + "/" + C.Name + ".txt";
    if (C.Exists) Write(std::string(C.Name) + ".txt", "ours..\n");
    ASSERT_TRUE(Form->OpenDocument(P));
    Form->View->CommandProcessor(ecChar, 'x', nullptr);
    C.Change(P);
    const std::string Theirs = klv::testing::ReadFileBytes(P);
    Shown.clear();
    Answer = IDNO;
    EXPECT_FALSE(Form->SaveDocument(Form->ActiveDocument()));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(Cp1251("«") + P + Cp1251("»")), std::string::npos) << Shown[0];
    EXPECT_EQ(klv::testing::ReadFileBytes(P), Theirs);
    EXPECT_TRUE(Form->View->GetModified());
    Answer = IDYES;
    EXPECT_TRUE(Form->SaveDocument(Form->ActiveDocument()));
    EXPECT_EQ(klv::testing::ReadFileBytes(P), C.Exists ? "xours..\n" : "x");
    EXPECT_FALSE(Form->View->GetModified());
    // Saved here: the next save finds the file as it left it.
    Shown.clear();
    Form->View->CommandProcessor(ecChar, 'y', nullptr);
    EXPECT_TRUE(Form->SaveDocument(Form->ActiveDocument()));
    EXPECT_TRUE(Shown.empty());
  }
  Answer = IDNO;
}

// Backups and temporaries of in-place saves go to a scratch cache folder for its life.
struct PrivateCache {
  PrivateCache() {
    if (const char* Old = std::getenv("XDG_CACHE_HOME")) Kept = Old, Had = true;
    setenv("XDG_CACHE_HOME", Folder.Path().c_str(), 1);
  }
  ~PrivateCache() {
    if (Had)
      setenv("XDG_CACHE_HOME", Kept.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
  }
  klv::testing::TempFolder Folder{"host-cache"};
  std::string Kept;
  bool Had = false;
};

// A save whose write or flush fails (a full disk, a failing device) on either save path
// says so, naming the file and the cause; the file keeps its old text and the document
// stays modified.
TEST_F(HostFiles, AFailedWriteOrFlushIsReportedAndTheDocumentStaysModified) {
  const PrivateCache Cache;
  using klv::classlib::TSaveStep;
  struct Case {
    const char* Name;
    bool HardLinked;
    TSaveStep Step;
    int Error;
    const char* Cause;
  } Cases[] = {
      {"rename, disk full", false, TSaveStep::WriteTemporary, ENOSPC, "not enough space"},
      {"rename, flush fails", false, TSaveStep::Sync, EIO, "."},
      {"in place, disk full", true, TSaveStep::WriteTarget, ENOSPC, "not enough space"},
      {"in place, flush fails", true, TSaveStep::Sync, EIO, "."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string P = Write(std::string(C.Name) + ".txt", "old text\n");
    if (C.HardLinked) {
      ASSERT_EQ(link(P.c_str(), (P + ".twin").c_str()), 0);
    }
    ASSERT_TRUE(Form->OpenDocument(P));
    Form->View->CommandProcessor(ecChar, 'x', nullptr);
    Shown.clear();
    klv::classlib::SetSafeSaveFaultHook([&](TSaveStep Step, size_t&) { return Step == C.Step ? C.Error : 0; });
    EXPECT_FALSE(Form->SaveDocument(Form->ActiveDocument()));
    klv::classlib::SetSafeSaveFaultHook(nullptr);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(Cp1251("«") + P + Cp1251("»")), std::string::npos) << Shown[0];
    EXPECT_NE(Shown[0].find(C.Cause), std::string::npos) << Shown[0];
    EXPECT_EQ(klv::testing::ReadFileBytes(P), "old text\n");
    EXPECT_TRUE(Form->View->GetModified());
  }
}

// A save into a hard-linked file that was cut short (the writer killed mid-write, shown
// here by a write and the putting back that both fail) leaves a backup; opening the file
// puts the old text back and says so, and the start of the program finds the others.
TEST_F(HostFiles, AnInterruptedSaveIsMadeWholeWhenTheFileIsOpenedAndAtStart) {
  const PrivateCache Cache;
  const std::string Old(100000, 'o'), New(120000, 'n');
  const std::string P = Write("page.html", Old), Q = Write("other.html", Old);
  ASSERT_EQ(link(P.c_str(), (P + ".twin").c_str()), 0);
  ASSERT_EQ(link(Q.c_str(), (Q + ".twin").c_str()), 0);
  for (const std::string& F : {P, Q}) {
    int TargetWrites = 0;
    klv::classlib::SetSafeSaveFaultHook([&](klv::classlib::TSaveStep Step, size_t& Count) {
      using klv::classlib::TSaveStep;
      if (Step == TSaveStep::Restore) return EIO;
      if (Step != TSaveStep::WriteTarget) return 0;
      if (++TargetWrites > 1) return EIO;
      Count /= 2;
      return 0;
    });
    EXPECT_THROW(SafeSaveFile(F, [&](TStream& S) { S.WriteBuffer(New.data(), int32_t(New.size())); }), EWriteError);
    klv::classlib::SetSafeSaveFaultHook(nullptr);
    ASSERT_NE(klv::testing::ReadFileBytes(F), Old) << "the file was not torn";
  }
  Shown.clear();
  ASSERT_TRUE(Form->OpenDocument(P));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(Cp1251("«") + P + Cp1251("»")), std::string::npos) << Shown[0];
  EXPECT_NE(Shown[0].find(Cp1251("прежний текст")), std::string::npos) << Shown[0];
  EXPECT_TRUE(Form->View->GetLines()->Get(0) == Old);
  EXPECT_TRUE(klv::testing::ReadFileBytes(P) == Old);

  Shown.clear();
  Form->RecoverInterruptedSaves();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(Cp1251("«") + Q + Cp1251("»")), std::string::npos) << Shown[0];
  EXPECT_TRUE(klv::testing::ReadFileBytes(Q) == Old);
  EXPECT_TRUE(std::filesystem::is_empty(Cache.Folder.Path() + "/kelvora")) << "a backup was left behind";
}

TEST_F(HostFiles, ClosingAModifiedDocumentAsks) {
  const std::string P = Write("ask.txt", "text\n");
  ASSERT_TRUE(Form->OpenDocument(P));
  Form->View->CommandProcessor(ecChar, 'q', nullptr);
  Answer = IDCANCEL;
  bool CanClose = true;
  Form->OnCloseQuery(Form, CanClose);
  EXPECT_FALSE(CanClose);
  EXPECT_EQ(Shown.size(), 1u);
  Answer = IDYES;
  CanClose = true;
  Form->OnCloseQuery(Form, CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_EQ(klv::testing::ReadFileBytes(P), "qtext\n");
  // Unmodified now: closing asks nothing.
  Shown.clear();
  Form->OnCloseQuery(Form, CanClose);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(HostFiles, SeveralDocumentsAndCtrlTab) {
  ASSERT_TRUE(Form->OpenDocument(Write("a.txt", "A")));
  ASSERT_TRUE(Form->OpenDocument(Write("b.txt", "B")));
  Form->Show();
  Pump();
  EXPECT_EQ(Form->DocumentCount(), 2);
  EXPECT_EQ(Form->View->GetLines()->Get(0), "B");
  Press({VK_CONTROL}, VK_TAB);
  Pump();
  EXPECT_EQ(Form->View->GetLines()->Get(0), "A");
  EXPECT_NE(Form->GetCaption().find("a.txt"), std::string::npos);
  EXPECT_EQ(Form->miDocuments->GetCount(), 2);
}

}  // namespace

namespace {
TEST_F(HostFiles, ReplaceDialogReplacesAll) {
  ASSERT_TRUE(Form->OpenDocument(Write("r.txt", "aXa\nXX\n")));
  Form->Show();
  Pump();
  int Steps = 0;
  Application->OnIdle = [&](TObject*, bool& Done) {
    klv::app::TfmHostReplace* D = nullptr;
    for (int32_t I = 0; I < Form->GetComponentCount(); ++I)
      if (auto* R = dynamic_cast<klv::app::TfmHostReplace*>(Form->GetComponent(I))) D = R;
    if (!D || !IsWindowVisible(D->Handle()) || Steps) return;
    ++Steps;
    D->SetTexts("X", "yz");
    D->SetModalResult(mrOk);
    Done = false;
  };
  Press({VK_CONTROL}, 'R');
  Pump();
  Application->OnIdle = nullptr;
  for (const std::string& S : Shown) ADD_FAILURE() << S;
  EXPECT_EQ(Steps, 1);
  EXPECT_EQ(Form->View->GetLines()->GetTextStr(), "ayza\r\nyzyz\r\n");
}
}  // namespace

// ----- the documents' tabs -----------------------------------------------------------------

namespace {
// The middle of a document's tab, in screen coordinates.
TPoint TabPoint(TfmDemo* F, int Index) {
  const TRect R = F->tcDocuments->GetTabs()->GetTab(Index)->GetDisplayRect();
  return F->tcDocuments->ClientToScreen(TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2});
}
}  // namespace

TEST_F(DemoForm, DocumentsAreTabsAndAClickOnATabSwitches) {
  Form->NewDocument("second");
  Form->NewDocument("third");
  Pump();
  ASSERT_EQ(Form->tcDocuments->GetTabs()->GetCount(), 3);
  EXPECT_EQ(Form->tcDocuments->GetTabs()->Get(1), TfmDemo::UntitledName(2));
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 2);
  EXPECT_EQ(Form->ActiveDocument(), 2);
  // Every tab is shown on the strip at the bottom.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Form->tcDocuments->GetTabs()->GetTab(I)->IsShown()) << I;
  const TPoint P = TabPoint(Form, 0);
  test::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Form->ActiveDocument(), 0);
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 0);
  EXPECT_EQ(Form->View->GetLines()->Get(0), View->GetLines()->Get(0));
  // The edit control keeps the keyboard: typing goes into the chosen document.
  EXPECT_TRUE(Form->View->Focused());
}

TEST_F(DemoForm, CtrlTabWalksTheTabsBothWays) {
  Form->NewDocument("second");
  Pump();
  ASSERT_EQ(Form->ActiveDocument(), 1);
  Press({VK_CONTROL}, VK_TAB);
  Pump();
  EXPECT_EQ(Form->ActiveDocument(), 0);
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 0);
  Press({VK_CONTROL, VK_SHIFT}, VK_TAB);
  Pump();
  EXPECT_EQ(Form->ActiveDocument(), 1);
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 1);
}

TEST_F(DemoForm, ClosingADocumentRemovesItsTab) {
  Form->NewDocument("second");
  Pump();
  Form->CloseDocument(Form->ActiveDocument());
  Pump();
  EXPECT_EQ(Form->tcDocuments->GetTabs()->GetCount(), 1);
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 0);
  EXPECT_EQ(Form->ActiveDocument(), 0);
}

TEST(DemoFormTabs, TabCaptionIsTheFileNameWithItsAmpersandsKept) {
  EXPECT_EQ(TfmDemo::TabCaption("/home/me/site/index.html"), "index.html");
  EXPECT_EQ(TfmDemo::TabCaption("/tmp/R&D.txt"), "R&&D.txt");
  EXPECT_EQ(TabDisplayCaption(TfmDemo::TabCaption("/tmp/R&D.txt")), "R&D.txt");
}

namespace {
TEST_F(HostFiles, DocumentsMenuChangesOneItemAtATime) {
  Form->OpenDocuments({Write("a.txt", "A"), Write("b.txt", "B"), Write("c.txt", "C")});
  ASSERT_EQ(Form->DocumentCount(), 3);
  EXPECT_EQ(Form->ActiveDocument(), 2);
  EXPECT_EQ(Form->View->GetLines()->Get(0), "C");
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 2);
  TMenuItem* M = Form->miDocuments;
  auto Checks = [M] {
    std::string S;
    for (int32_t I = 0; I < M->GetCount(); ++I) S += M->GetItem(I)->GetChecked() ? 'x' : '-';
    return S;
  };
  ASSERT_EQ(M->GetCount(), 3);
  EXPECT_EQ(Checks(), "--x");
  TMenuItem* const A = M->GetItem(0);
  TMenuItem* const C = M->GetItem(2);
  // Another open adds its own item and moves the check mark; the form owns nothing of the
  // document, so no component of the form is told about it.
  const int32_t Owned = Form->GetComponentCount();
  ASSERT_TRUE(Form->OpenDocument(Write("d.txt", "D")));
  EXPECT_EQ(Form->GetComponentCount(), Owned);
  ASSERT_EQ(M->GetCount(), 4);
  EXPECT_EQ(M->GetItem(0), A);
  EXPECT_EQ(M->GetItem(2), C);
  EXPECT_EQ(Checks(), "---x");
  // Closing one in the middle takes its item out; the others still open their own document.
  Form->CloseDocument(1);
  ASSERT_EQ(M->GetCount(), 3);
  EXPECT_EQ(M->GetItem(1), C);
  EXPECT_EQ(Checks(), "-x-");
  EXPECT_EQ(Form->View->GetLines()->Get(0), "C");
  M->GetItem(2)->Click();
  EXPECT_EQ(Form->ActiveDocument(), 2);
  EXPECT_EQ(Form->View->GetLines()->Get(0), "D");
  EXPECT_EQ(Checks(), "--x");
  A->Click();
  EXPECT_EQ(Form->View->GetLines()->Get(0), "A");
  EXPECT_EQ(Checks(), "x--");
  EXPECT_EQ(Form->tcDocuments->GetTabIndex(), 0);
}

// The toolbars run the menu's commands: Save writes the file, the Mode toolbar switches the
// editor's selection mode and word wrap; the View menu hides and shows a toolbar.
TEST_F(HostFiles, TheToolbarsRunTheMenusCommands) {
  const std::string P = Write("bars.txt", "a\n");
  ASSERT_TRUE(Form->OpenDocument(P));
  Form->Show();
  Application->ProcessMessages();
  test::PumpMessages();
  Form->View->SetFocus();
  Form->View->SetCaretXY(BufferCoord(2, 1));
  Form->View->CommandProcessor(ecChar, 'x', nullptr);
  klv::app::THostBars& Bars = *Form->Bars;
  ASSERT_NE(Bars.Standard->GetControl(), nullptr);
  ASSERT_NE(Bars.Mode->GetControl(), nullptr);
  EXPECT_EQ(Bars.Manager->GetStyle(), bmsUseLookAndFeel);
  EXPECT_FALSE(Bars.btSave->GetGlyph()->GetEmpty()) << "KDTOOL_SAVE";
  auto ClickButton = [&](TkdBar* Bar, TkdBarItem* Item) {
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I) {
      TkdBarItemLink* L = Bar->ItemLinks()->GetItem(I);
      if (L->GetItem() != Item) continue;
      HWND H = Bar->GetControl()->GetHandle();
      POINT Pt{(L->ItemRect.left + L->ItemRect.right) / 2, (L->ItemRect.top + L->ItemRect.bottom) / 2};
      ClientToScreen(H, &Pt);
      test::MouseMove(Pt.x, Pt.y);
      test::MouseClick(Pt.x, Pt.y);
      Application->ProcessMessages();
      test::PumpMessages();
    }
  };
  ClickButton(Bars.Standard, Bars.btSave);
  EXPECT_EQ(klv::testing::ReadFileBytes(P), "ax\n");
  ClickButton(Bars.Mode, Bars.btModes[2]);
  EXPECT_EQ(Form->View->GetSelectionMode(), smColumn);
  EXPECT_TRUE(Bars.btModes[2]->GetDown());
  EXPECT_FALSE(Bars.btModes[0]->GetDown());
  ClickButton(Bars.Mode, Bars.btWordWrap);
  EXPECT_TRUE(Form->View->GetWordWrap());
  // The editor keeps the focus: a toolbar never takes it.
  EXPECT_EQ(GetFocus(), Form->View->GetHandle());
  Bars.miMode->Click();
  EXPECT_FALSE(Bars.Mode->GetVisible());
  EXPECT_FALSE(Bars.miMode->GetChecked());
  Bars.miMode->Click();
  EXPECT_TRUE(Bars.Mode->GetVisible());
  EXPECT_NE(Bars.Mode->GetControl(), nullptr);
}
}  // namespace
