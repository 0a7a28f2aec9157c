// F8 on the main window: the interpreter runs off the window thread, its output reaches
// the description panel, the named line becomes the document's error line (white on dark
// red) with the caret on it, and the refusals come as their messages; a missing
// interpreter opens the options on the check's page.
#include <chrono>

#include "app/main/uDocsTestUtil.h"
#include "app/dialogs/uParams.h"
#include "classlib/Scopes.h"
#include "lookandfeel/kcPC.h"
#include "platform/user_testing.h"
#include "classlib/Threads.h"
#include "docking/kdDockPanel.h"
#include "editor/KlvEdit.h"

namespace klv::app::testutil {
namespace {

class CheckTest : public DocsTest {
 protected:
  // Runs the window thread's loop (and the worker's calls) until Done or 30 s.
  bool PumpUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Done() && std::chrono::steady_clock::now() < Deadline) {
      klv::classlib::CheckSynchronize(20);
      Pump();
    }
    return Done();
  }
  bool Running() const { return Main->CheckRunning(); }
  // Pixels of exactly the colour (0x00RRGGBB) in a character cell of the edit control.
  static int CellPixels(TfmEditor* E, int32_t Col, int32_t Line, uint32_t Rgb) {
    const TPoint P = E->seEditor->RowColumnToPixels(E->seEditor->BufferToDisplayPos(BufferCoord(Col, Line)));
    int N = 0;
    for (int Y = P.y; Y < P.y + E->seEditor->GetLineHeight(); ++Y)
      for (int X = P.x; X < P.x + E->seEditor->GetCharWidth(); ++X)
        N += klv::platform::test::ClientPixel(E->seEditor->GetHandle(), X, Y) == Rgb;
    return N;
  }
};

TEST_F(CheckTest, PerlErrorLineGetsTheCaretAndThePanelTheOutput) {
  if (!FileExists("/usr/bin/perl")) GTEST_SKIP() << "no /usr/bin/perl";
  Main->AppOptions.PathPerl = "/usr/bin/perl";
  Main->AppOptions.ParamsPerl = "-c";
  const std::string Path = Make("my dir/bad.pl", "use strict;\nmy $a = 1;\nmy $b = ;\nprint 1;\n");
  TfmEditor* E = Main->OpenDocument(false, Path, 0, true, "");
  ASSERT_TRUE(E);
  Main->kdCheckCode->Execute();
  EXPECT_TRUE(Running());  // the window thread is free while the interpreter runs
  // A second F8 meanwhile is refused quietly, not run beside the first.
  Main->kdCheckCode->Execute();
  EXPECT_TRUE(Shown.empty());
  ASSERT_TRUE(PumpUntil([&] { return !Running(); }));
  EXPECT_EQ(E->ErrorLine, 3);
  EXPECT_EQ(E->seEditor->GetCaretXY().Line, 3);
  EXPECT_EQ(E->seEditor->GetCaretXY().Char, 1);
  // The output is in the description panel, shown.
  EXPECT_TRUE(Main->dpDescriptionHint->GetVisible());
  EXPECT_NE(Main->meHintDesc->GetText().find("line 3"), std::string::npos) << Main->meHintDesc->GetText();
  // The error line is painted white on dark red; the line above it is not.
  E->seEditor->Invalidate();
  Pump();
  EXPECT_GT(CellPixels(E, 1, 3, 0x800000), 0) << "dark red behind the error line";
  EXPECT_GT(CellPixels(E, 4, 3, 0xFFFFFF), 0) << "its text in white";
  EXPECT_EQ(CellPixels(E, 1, 2, 0x800000), 0);

  // Fixed and checked again: the error line goes.
  E->seEditor->SetAllText("my $a = 1;\r\n");
  Main->kdCheckCode->Execute();
  ASSERT_TRUE(PumpUntil([&] { return !Running(); }));
  EXPECT_EQ(E->ErrorLine, -1);
  E->seEditor->Invalidate();
  Pump();
  EXPECT_EQ(CellPixels(E, 1, 1, 0x800000), 0) << "the colouring went with the error";
}

TEST_F(CheckTest, ALoopingBeginBlockIsStoppedAtTheLimitAndThePanelSaysSo) {
  if (!FileExists("/usr/bin/perl")) GTEST_SKIP() << "no /usr/bin/perl";
  Main->AppOptions.PathPerl = "/usr/bin/perl";
  Main->CheckTimeLimitMs = 500;
  TfmEditor* E = Main->OpenDocument(false, Make("loop.pl", "BEGIN { 1 while 1 }\n"), 0, true, "");
  ASSERT_TRUE(E);
  Main->kdCheckCode->Execute();
  ASSERT_TRUE(PumpUntil([&] { return !Running(); }));
  EXPECT_EQ(E->ErrorLine, -1);
  EXPECT_NE(Main->meHintDesc->GetText().find(klv::aids::CheckTimeLimitNotice(500)), std::string::npos);
}

TEST_F(CheckTest, RefusalsAsMessages) {
  struct {
    const char* Name;
    const char* File;  // empty: an untitled document
    std::string Perl;  // the interpreter's path
    std::string Message;
  } Cases[] = {
      {"not PHP or Perl", "a.css", "/usr/bin/perl", Cp1251("Проверка только для PHP или Perl кода!")},
      {"no interpreter", "a.pl", "/no/such/perl", Cp1251("Выполняемый файл PHP или Perl не найден!")},
      {"untitled", "", "/bin/sh", Cp1251("Документ не сохранялся!")},
  };
  // A missing interpreter opens the options on the check's page, closed here by Esc.
  static int32_t OptionsPage = -1;
  Application->OnIdle = [](TObject*, bool&) {
    if (auto* D = dynamic_cast<TfmParams*>(Screen->GetActiveForm())) {
      OptionsPage = D->pcParams->GetActivePageIndex();
      klv::platform::test::KeyPress(VK_ESCAPE);
    }
  };
  TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
  for (const auto& C : Cases) {
    Reset();
    OptionsPage = -1;
    Main->AppOptions.PathPerl = C.Perl;
    Main->AppOptions.PathPHP = C.Perl;
    TfmEditor* E = Main->OpenDocument(false, *C.File ? Make(C.File, "a") : "", 0, true, "");
    ASSERT_TRUE(E) << C.Name;
    Main->kdCheckCode->Execute();
    EXPECT_FALSE(Running()) << C.Name;
    ASSERT_EQ(Shown.size(), 1u) << C.Name;
    EXPECT_EQ(Shown[0], C.Message) << C.Name;
    EXPECT_EQ(OptionsPage, C.Perl == "/no/such/perl" ? kParamsCheckPage : -1) << C.Name;
  }
}

}  // namespace
}  // namespace klv::app::testutil
