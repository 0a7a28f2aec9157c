// The preview engine's client of the helper process, against a fake helper that speaks the
// channel: events reach the window thread, texts cross the code-page boundary, a killed,
// crashed, confused or stopped helper is reported lost and reaped, and the engine gives up
// after two deaths in a row.
#include "app/services/PreviewHelperEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/win32_user.h"

namespace klv::app {
namespace {

std::string FakeHelper() { return std::string(klv::testing::BinaryDir()) + "/app/kelvora-preview-fake"; }

struct TSinkLog : IPreviewSink {
  std::vector<std::string> Events;
  bool OffWindowThread = false;
  std::string Status;
  std::string PageBytes;
  int32_t BytesRequest = 0, PrintRequest = 0;
  bool PrintOk = false;
  std::string PrintError;
  int Lost = 0;

  void Note(std::string E) {
    if (!TThread::IsMainThread()) OffWindowThread = true;
    Events.push_back(std::move(E));
  }
  void PreviewReady() override { Note("ready"); }
  void PreviewNavigating(const std::string& Url) override { Note("navigating " + Url); }
  void PreviewProgress(int32_t P, int32_t M) override {
    Note("progress " + std::to_string(P) + "/" + std::to_string(M));
  }
  void PreviewStatusText(const std::string& Text) override {
    Status = Text;
    Note("status");
  }
  void PreviewLoadFinished(const std::string& Url) override { Note("finished " + Url); }
  void PreviewPageBytes(int32_t Request, const std::string& Bytes) override {
    BytesRequest = Request, PageBytes = Bytes;
    Note("bytes");
  }
  void PreviewPrinted(int32_t Request, bool Ok, const std::string& Error) override {
    PrintRequest = Request, PrintOk = Ok, PrintError = Error;
    Note("printed");
  }
  void PreviewLost() override {
    ++Lost;
    Note("lost");
  }
  bool Saw(const std::string& E) const { return std::find(Events.begin(), Events.end(), E) != Events.end(); }
};

// Runs the calls the engine's worker queued for the window thread until Done holds. The
// limit only stops a broken run; nothing here measures time.
bool PumpUntil(const std::function<bool()>& Done) {
  const klv::testing::Deadline Limit;
  while (!Done()) {
    if (Limit.Expired()) return false;
    klv::classlib::CheckSynchronize(10);
  }
  return true;
}

bool Reaped(int Pid) { return waitpid(Pid, nullptr, WNOHANG) < 0 && errno == ECHILD && kill(Pid, 0) < 0; }

std::unique_ptr<TPreviewHelperEngine> MakeEngine(size_t MaxQueued = size_t{96} << 20) {
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = FakeHelper();
  Options.MaxQueuedBytes = MaxQueued;
  return std::make_unique<TPreviewHelperEngine>(Options);
}

TEST(PreviewHelperEngineTest, ANavigationIsReportedOnTheWindowThreadInOrder) {
  auto Engine = MakeEngine();
  TSinkLog Sink;
  EXPECT_EQ(Engine->HelperPid(), 0) << "nothing starts before the first view";
  const int32_t View = Engine->CreateView(0x400001, &Sink);
  ASSERT_NE(View, 0);
  const std::string Url = Cp1251("file:///tmp/страница 1.html");
  Engine->Navigate(View, Url, true, "");
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("finished " + Url); }));
  EXPECT_EQ(Sink.Events,
            (std::vector<std::string>{"ready", "navigating " + Url, "progress 50/100", "finished " + Url}));
  EXPECT_FALSE(Sink.OffWindowThread);
  EXPECT_EQ(Engine->HelperStarts(), 1);
}

// Our texts are Windows-1251, the helper's UTF-8: each crosses converted, both ways; page
// bytes cross untouched.
TEST(PreviewHelperEngineTest, TextsAreConvertedAtTheBoundaryAndPageBytesAreNot) {
  auto Engine = MakeEngine();
  TSinkLog Sink;
  const int32_t View = Engine->CreateView(0, &Sink);
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    std::function<void()> Check;
  };
  const TCase Cases[] = {
      {"a find text goes out as UTF-8 and its echo comes back as ours",
       [&] { Engine->Find(View, Cp1251("Ёлка №1 «x»"), true, false); },
       [&] { EXPECT_EQ(Sink.Status, Cp1251("Ёлка №1 «x»")); }},
      {"characters we cannot hold: percent bytes in an address, '?' in a status text",
       [&] { Engine->Navigate(View, "fake:foreign", false, ""); },
       [&] {
         EXPECT_TRUE(Sink.Saw(Cp1251("navigating http://x/%E6%97%A5?а=1")));
         EXPECT_EQ(Sink.Status, Cp1251("? я?"));
       }},
      {"malformed UTF-8: each byte percent-encoded in an address, a '?' for each in a status text",
       [&] { Engine->Navigate(View, "fake:malformed", false, ""); },
       [&] {
         EXPECT_TRUE(Sink.Saw("navigating http://x/%E6%97 %C0%AF %ED%A0%80 %F4%90%80%80 %F0%9F%98%80 %D0"))
             << ::testing::PrintToString(Sink.Events);
         EXPECT_EQ(Sink.Status, "?? ?? ??? ???? ? ?");
       }},
      {"the HTML text and its base address go out converted",
       [&] {
         Engine->LoadHtml(View, Cp1251("<p>Документ не сохранялся!</p>"), Cp1251("about:Документ%20не%20сохранялся!"));
       },
       [&] { EXPECT_TRUE(Sink.Saw(Cp1251("finished about:Документ%20не%20сохранялся!"))); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sink.Events.clear();
    Sink.Status.clear();
    C.Act();
    ASSERT_TRUE(PumpUntil(
        [&] { return !Sink.Events.empty() && (Sink.Saw("status") || Sink.Events.back().rfind("finished", 0) == 0); }));
    C.Check();
  }

  const int32_t Bytes = Engine->RequestPageBytes(View);
  const int32_t Printed = Engine->Print(View, TPreviewPrintTarget{Cp1251("Принтер"), "", false});
  ASSERT_NE(Bytes, Printed);
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("printed"); }));
  EXPECT_EQ(Sink.BytesRequest, Bytes);
  EXPECT_EQ(Sink.PageBytes, std::string("<p>\xE9\0</p>", 9));
  EXPECT_EQ(Sink.PrintRequest, Printed);
  EXPECT_FALSE(Sink.PrintOk);
  EXPECT_EQ(Sink.PrintError, Cp1251("printer Принтер нет"));
}

// kill -9 of the helper: every live view hears PreviewLost once, the helper is reaped, and
// the next view starts a new helper.
TEST(PreviewHelperEngineTest, AKilledHelperLosesItsViewsIsReapedAndRestarts) {
  auto Engine = MakeEngine();
  TSinkLog A, B, Gone;
  const int32_t ViewA = Engine->CreateView(0, &A);
  Engine->CreateView(0, &B);
  const int32_t ViewGone = Engine->CreateView(0, &Gone);
  Engine->Navigate(ViewA, "file:///a.html", false, "");
  ASSERT_TRUE(PumpUntil([&] { return A.Saw("finished file:///a.html") && Gone.Saw("ready"); }));
  Engine->DestroyView(ViewGone);
  const int Pid = Engine->HelperPid();
  ASSERT_GT(Pid, 0);
  kill(Pid, SIGKILL);
  ASSERT_TRUE(PumpUntil([&] { return A.Lost && B.Lost; }));
  EXPECT_EQ(A.Lost, 1);
  EXPECT_EQ(B.Lost, 1);
  EXPECT_EQ(Gone.Lost, 0) << "a destroyed view hears nothing more";
  EXPECT_TRUE(Reaped(Pid));
  EXPECT_EQ(Engine->HelperPid(), 0);
  EXPECT_TRUE(Engine->Available());

  // Calls on the lost views are dropped, not sent to the next helper.
  Engine->Navigate(ViewA, "file:///stale.html", false, "");
  TSinkLog C;
  const int32_t ViewC = Engine->CreateView(0, &C);
  ASSERT_NE(ViewC, 0);
  ASSERT_TRUE(PumpUntil([&] { return C.Saw("ready"); }));
  EXPECT_NE(Engine->HelperPid(), Pid);
  EXPECT_EQ(Engine->HelperStarts(), 2);
  EXPECT_FALSE(A.Saw("navigating file:///stale.html"));
}

// Two deaths in a row without a page loaded in between: the engine is unavailable for the
// run. A page loaded between them starts the count again.
TEST(PreviewHelperEngineTest, TwoDeathsInARowMakeTheEngineUnavailable) {
  enum TDeath { dKill, dCrash, dGarbage };
  struct TCase {
    const char* Name;
    std::vector<TDeath> Deaths;
    bool LoadBetween;
    bool AvailableAfter;
  };
  const TCase Cases[] = {
      {"killed once", {dKill}, false, true},
      {"killed twice", {dKill, dKill}, false, false},
      {"crashed, then sent garbage", {dCrash, dGarbage}, false, false},
      {"killed, a page loaded, killed", {dKill, dKill}, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Engine = MakeEngine();
    for (size_t I = 0; I < C.Deaths.size(); ++I) {
      TSinkLog Sink;
      const int32_t View = Engine->CreateView(0, &Sink);
      ASSERT_NE(View, 0);
      ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("ready"); }));
      if (C.LoadBetween && I > 0) {
        Engine->Navigate(View, "file:///ok.html", false, "");
        ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("finished file:///ok.html"); }));
      }
      const int Pid = Engine->HelperPid();
      switch (C.Deaths[I]) {
        case dKill: kill(Pid, SIGKILL); break;
        case dCrash: Engine->Navigate(View, "fake:crash", false, ""); break;
        case dGarbage: Engine->Navigate(View, "fake:garbage", false, ""); break;
      }
      ASSERT_TRUE(PumpUntil([&] { return Sink.Lost == 1; }));
      EXPECT_TRUE(Reaped(Pid));
      if (C.Deaths[I] == dGarbage) EXPECT_NE(Engine->LastLossReason().find("malformed"), std::string::npos);
    }
    EXPECT_EQ(Engine->Available(), C.AvailableAfter);
    TSinkLog After;
    EXPECT_EQ(Engine->CreateView(0, &After) != 0, C.AvailableAfter);
    // The user's restart tries a given-up engine once more: a new helper shows pages.
    Engine->Restart();
    EXPECT_TRUE(Engine->Available());
    TSinkLog Again;
    ASSERT_NE(Engine->CreateView(0, &Again), 0);
    EXPECT_TRUE(PumpUntil([&] { return Again.Saw("ready"); }));
  }
}

// A stopped helper reads nothing: calls still return at once (they only queue). It is given
// up, killed and reaped, and its views lost, once it has not answered for the hang limit,
// or sooner when the commands queued for it pass their bound.
TEST(PreviewHelperEngineTest, AStoppedHelperDoesNotHoldTheWindowThreadAndIsGivenUp) {
  struct TCase {
    const char* Name;
    int HangLimitMs;
    int MegabytesSent;
    const char* Reason;
    bool KeepSending = false;  // small commands go out all along, as a busy window sends them
  };
  const TCase Cases[] = {
      {"it stops answering", 300, 0, "stopped answering"},
      {"it stops answering while commands still go out", 300, 0, "stopped answering", true},
      {"its queue passes the bound", 600000, 8, "stopped reading"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPreviewHelperEngine::TOptions Options;
    Options.HelperPath = FakeHelper();
    Options.MaxQueuedBytes = size_t{4} << 20;
    Options.HangLimitMs = C.HangLimitMs;
    TPreviewHelperEngine Engine(Options);
    TSinkLog Sink;
    const int32_t View = Engine.CreateView(0, &Sink);
    ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("ready"); }));
    const int Pid = Engine.HelperPid();
    ASSERT_EQ(kill(Pid, SIGSTOP), 0);
    const std::string Page(1 << 20, 'x');
    for (int I = 0; I < C.MegabytesSent; ++I) Engine.LoadHtml(View, Page, "about:blank");
    ASSERT_TRUE(PumpUntil([&] {
      if (C.KeepSending && Sink.Lost == 0) Engine.Stop(View);
      return Sink.Lost == 1;
    }));
    EXPECT_NE(Engine.LastLossReason().find(C.Reason), std::string::npos) << Engine.LastLossReason();
    EXPECT_TRUE(Reaped(Pid));
  }
}

// A helper that keeps answering is never taken for hung, however short the limit: the pings
// it answers keep it alive while nothing else happens.
TEST(PreviewHelperEngineTest, AnIdleHelperThatAnswersIsKept) {
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = FakeHelper();
  Options.HangLimitMs = 200;
  TPreviewHelperEngine Engine(Options);
  TSinkLog Sink;
  const int32_t View = Engine.CreateView(0, &Sink);
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("ready"); }));
  // Idle for five limits, the window thread serving what arrives.
  const klv::testing::Deadline Idle(std::chrono::milliseconds(1000));
  while (!Idle.Expired()) klv::classlib::CheckSynchronize(50);
  Engine.Navigate(View, "file:///after.html", false, "");
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("finished file:///after.html") || Sink.Lost; }));
  EXPECT_EQ(Sink.Lost, 0) << Engine.LastLossReason();
}

// Ending the engine ends the helper, whether it is running, stopped, or hung on a command:
// nothing is left behind.
TEST(PreviewHelperEngineTest, EndingTheEngineReapsTheHelperInEveryState) {
  struct TCase {
    const char* Name;
    std::function<void(TPreviewHelperEngine&, int32_t View, int Pid)> Before;
  };
  const TCase Cases[] = {
      {"running", [](TPreviewHelperEngine&, int32_t, int) {}},
      {"stopped", [](TPreviewHelperEngine&, int32_t, int Pid) { kill(Pid, SIGSTOP); }},
      {"not reading", [](TPreviewHelperEngine& E, int32_t View, int) { E.Navigate(View, "fake:hang", false, ""); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Engine = MakeEngine();
    TSinkLog Sink;
    const int32_t View = Engine->CreateView(0, &Sink);
    ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("ready"); }));
    const int Pid = Engine->HelperPid();
    C.Before(*Engine, View, Pid);
    Engine.reset();
    EXPECT_TRUE(Reaped(Pid));
    klv::classlib::CheckSynchronize(0);  // calls still queued find no engine
    EXPECT_EQ(Sink.Lost, 0) << "an engine that ends reports no loss";
  }
}

TEST(PreviewHelperEngineTest, AViewLostAloneLeavesTheHelperAndTheOtherViews) {
  auto Engine = MakeEngine();
  TSinkLog A, B;
  const int32_t ViewA = Engine->CreateView(0, &A);
  const int32_t ViewB = Engine->CreateView(0, &B);
  Engine->Navigate(ViewA, "fake:viewlost", false, "");
  ASSERT_TRUE(PumpUntil([&] { return A.Lost == 1; }));
  Engine->Navigate(ViewB, "file:///b.html", false, "");
  ASSERT_TRUE(PumpUntil([&] { return B.Saw("finished file:///b.html"); }));
  EXPECT_EQ(B.Lost, 0);
  EXPECT_EQ(Engine->HelperStarts(), 1);
}

TEST(PreviewHelperEngineTest, AMissingHelperGivesNoViewAndIsGivenUpOnTheSecondTry) {
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = std::string(klv::testing::BinaryDir()) + "/no-such-helper";
  TPreviewHelperEngine Engine(Options);
  TSinkLog Sink;
  EXPECT_TRUE(Engine.Available());
  EXPECT_EQ(Engine.CreateView(0, &Sink), 0);
  EXPECT_NE(Engine.LastLossReason().find("no-such-helper"), std::string::npos) << Engine.LastLossReason();
  EXPECT_EQ(Engine.CreateView(0, &Sink), 0);
  EXPECT_FALSE(Engine.Available());
}

// The program's engine on a display that cannot host the helper's windows is one that is
// never available; a test's engine stands in for it until taken back.
TEST(PreviewEngineTest, TheProgramsEngineOnTheHeadlessDisplayIsNeverAvailableAndTestsReplaceIt) {
  ASSERT_STREQ(platform::DisplayBackendName(), "headless");
  IPreviewEngine& Own = PreviewEngine();
  TSinkLog Sink;
  EXPECT_FALSE(Own.Available());
  EXPECT_EQ(Own.CreateView(0x400001, &Sink), 0);
  auto Fake = MakeEngine();
  SetPreviewEngineForTesting(Fake.get());
  EXPECT_EQ(&PreviewEngine(), Fake.get());
  SetPreviewEngineForTesting(nullptr);
  EXPECT_EQ(&PreviewEngine(), &Own);
}

}  // namespace
}  // namespace klv::app
