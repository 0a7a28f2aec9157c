// The real browser helper on a real X display: a local HTML file loads in a view embedded
// into a plain X window this test makes, the page's bytes come back as they are on disk,
// and a print to a PDF file writes the file whole. Skipped without a display (ctest runs it
// under xvfb-run as preview_helper_x11) or without the helper built.
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/PreviewHelperEngine.h"
#include "classlib/Threads.h"
#include "platform/Process.h"
#include "platform/TestSupport.h"
#include "preview/PreviewProtocol.h"

extern char** environ;

namespace klv::app {
namespace {

namespace fs = std::filesystem;

struct TSink : IPreviewSink {
  std::vector<std::string> Events;
  std::string Bytes;
  bool Printed = false, PrintOk = false;
  std::string PrintError;
  void PreviewReady() override { Events.push_back("ready"); }
  void PreviewNavigating(const std::string& Url) override { Events.push_back("navigating " + Url); }
  void PreviewLoadFinished(const std::string& Url) override { Events.push_back("finished " + Url); }
  void PreviewPageBytes(int32_t, const std::string& B) override {
    Bytes = B;
    Events.push_back("bytes");
  }
  void PreviewPrinted(int32_t, bool Ok, const std::string& Error) override {
    Printed = true, PrintOk = Ok, PrintError = Error;
  }
  void PreviewLost() override { Events.push_back("lost"); }
  bool Saw(const std::string& E) const { return std::find(Events.begin(), Events.end(), E) != Events.end(); }
};

// A browser's first start on a loaded machine takes seconds: a generous bound, which only
// stops a broken run.
bool PumpUntil(const std::function<bool()>& Done) {
  const klv::testing::Deadline Limit(std::chrono::seconds(90));
  while (!Done()) {
    if (Limit.Expired()) return false;
    klv::classlib::CheckSynchronize(20);
  }
  return true;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class PreviewHelperX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Helper = std::string(klv::testing::BinaryDir()) + "/app/kelvora-preview";
    if (access(Helper.c_str(), X_OK) != 0) GTEST_SKIP() << "kelvora-preview is not built";
    if (!std::getenv("DISPLAY") || !(Display = XOpenDisplay(nullptr))) GTEST_SKIP() << "no X display";
    Host = XCreateSimpleWindow(Display, DefaultRootWindow(Display), 0, 0, 640, 480, 0, 0, 0xFFFFFF);
    XMapWindow(Display, Host);
    XSync(Display, False);
    Folder = fs::path(klv::testing::BinaryDir()) / "preview_x11_test";
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override {
    if (Display) XCloseDisplay(Display);
    if (!Folder.empty()) fs::remove_all(Folder);
  }
  std::string Helper;
  ::Display* Display = nullptr;
  ::Window Host = 0;
  fs::path Folder;
};

TEST_F(PreviewHelperX11Test, ALocalPageLoadsInAnEmbeddedViewAndPrintsToAWholePdf) {
  const std::string Html =
      "<html><head><meta charset=\"utf-8\"></head><body><h1 style=\"color:red\">"
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</h1><p>page</p></body></html>\n";
  const fs::path Page = Folder / "page.html";
  std::ofstream(Page, std::ios::binary) << Html;
  const std::string Url = "file://" + Page.string();

  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = Helper;
  auto Engine = std::make_unique<TPreviewHelperEngine>(Options);
  TSink Sink;
  const int32_t View = Engine->CreateView(Host, &Sink);
  ASSERT_NE(View, 0);
  Engine->Navigate(View, Url, false, "");
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("finished " + Url) || Sink.Saw("lost"); })) << Engine->LastLossReason();
  ASSERT_FALSE(Sink.Saw("lost")) << Engine->LastLossReason();
  EXPECT_TRUE(Sink.Saw("ready"));
  EXPECT_TRUE(Sink.Saw("navigating " + Url));

  // The plug is a child of our window now.
  ::Window Root, Parent, *Children = nullptr;
  unsigned Count = 0;
  ASSERT_TRUE(XQueryTree(Display, Host, &Root, &Parent, &Children, &Count));
  EXPECT_EQ(Count, 1u);
  if (Children) XFree(Children);

  // Loads that bypass the cache: the page shown again, and another address.
  for (const std::string& Again : {Url, Url + "?fresh=1"}) {
    Sink.Events.clear();
    Engine->Navigate(View, Again, true, "");
    ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("finished " + Again) || Sink.Saw("lost"); }));
    EXPECT_TRUE(Sink.Saw("finished " + Again)) << Again;
  }

  Engine->RequestPageBytes(View);
  ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("bytes"); }));
  EXPECT_EQ(Sink.Bytes, Html);

  const fs::path Pdf = Folder / "page.pdf";
  Engine->Print(View, TPreviewPrintTarget{"", Pdf.string(), false});
  ASSERT_TRUE(PumpUntil([&] { return Sink.Printed; }));
  EXPECT_TRUE(Sink.PrintOk) << Sink.PrintError;
  EXPECT_EQ(ReadFile(Pdf).substr(0, 5), "%PDF-");
  const platform::RunResult Text = platform::RunCaptured({"pdftotext", Pdf.string(), "-"});
  if (Text.Started)
    EXPECT_NE(Text.Out.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << Text.Out;
  for (const auto& Entry : fs::directory_iterator(Folder))
    EXPECT_EQ(Entry.path().filename().string().find(".part-"), std::string::npos) << "a temporary file was left";

  // A printer that does not exist: a failure with its reason, not a hang or a silent success.
  Sink.Printed = false;
  Engine->Print(View, TPreviewPrintTarget{"kelvora-no-such-printer", "", false});
  ASSERT_TRUE(PumpUntil([&] { return Sink.Printed; }));
  EXPECT_FALSE(Sink.PrintOk);
  EXPECT_FALSE(Sink.PrintError.empty());

  const int Pid = Engine->HelperPid();
  Engine.reset();
  EXPECT_TRUE(waitpid(Pid, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

// The address a top-level navigation reports is where it goes: a page that moves on by
// itself (as a followed link does) reports the next page, not the one it leaves; an address
// that fails to load is reported too, so the history and the address box follow it.
TEST_F(PreviewHelperX11Test, ANavigationReportsTheAddressItGoesTo) {
  std::ofstream(Folder / "second.html", std::ios::binary) << "<html><body>second</body></html>\n";
  std::ofstream(Folder / "first.html", std::ios::binary)
      << "<html><body><script>location.href = 'second.html';</script></body></html>\n";
  const std::string First = "file://" + (Folder / "first.html").string();
  const std::string Second = "file://" + (Folder / "second.html").string();
  const std::string Missing = "file://" + (Folder / "missing.html").string();
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = Helper;
  TPreviewHelperEngine Engine(Options);
  TSink Sink;
  const int32_t View = Engine.CreateView(Host, &Sink);
  ASSERT_NE(View, 0);
  const struct {
    const char* Name;
    std::string Address, Reported;
  } Cases[] = {{"a page that moves on", First, Second}, {"an address that fails", Missing, Missing}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sink.Events.clear();
    Engine.Navigate(View, C.Address, false, "");
    ASSERT_TRUE(PumpUntil([&] { return Sink.Saw("navigating " + C.Reported) || Sink.Saw("lost"); }))
        << ::testing::PrintToString(Sink.Events);
    EXPECT_FALSE(Sink.Saw("lost"));
  }
}

// kill -9 of the real helper in the middle of a load or a print: the view is lost, the
// helper reaped, and the next view runs in a new helper that loads the page.
TEST_F(PreviewHelperX11Test, AHelperKilledMidWayIsLostAndTheNextViewLoads) {
  const fs::path Page = Folder / "page.html";
  std::ofstream(Page, std::ios::binary) << "<html><body><p>" << std::string(200000, 'x') << "</p></body></html>";
  const std::string Url = "file://" + Page.string();
  struct TCase {
    const char* Name;
    std::function<void(TPreviewHelperEngine&, int32_t View)> Start;
  };
  const TCase Cases[] = {
      {"during a load", [&](TPreviewHelperEngine& E, int32_t View) { E.Navigate(View, Url, true, ""); }},
      {"during a print",
       [&](TPreviewHelperEngine& E, int32_t View) {
         E.Print(View, TPreviewPrintTarget{"", (Folder / "out.pdf").string(), false});
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPreviewHelperEngine::TOptions Options;
    Options.HelperPath = Helper;
    TPreviewHelperEngine Engine(Options);
    TSink First;
    const int32_t View = Engine.CreateView(Host, &First);
    ASSERT_TRUE(PumpUntil([&] { return First.Saw("ready"); }));
    if (std::string(C.Name) == "during a print") {
      Engine.Navigate(View, Url, false, "");
      ASSERT_TRUE(PumpUntil([&] { return First.Saw("finished " + Url); }));
    }
    C.Start(Engine, View);
    const int Pid = Engine.HelperPid();
    kill(Pid, SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return First.Saw("lost"); }));
    EXPECT_TRUE(waitpid(Pid, nullptr, WNOHANG) < 0 && errno == ECHILD);
    EXPECT_FALSE(fs::exists(Folder / "out.pdf"));
    TSink Second;
    const int32_t Again = Engine.CreateView(Host, &Second);
    ASSERT_NE(Again, 0);
    Engine.Navigate(Again, Url, false, "");
    ASSERT_TRUE(PumpUntil([&] { return Second.Saw("finished " + Url) || Second.Saw("lost"); }));
    EXPECT_TRUE(Second.Saw("finished " + Url));
    EXPECT_EQ(Engine.HelperStarts(), 2);
  }
}

// The window a view is embedded in goes away under it (the editor closed the document
// window before the view was destroyed), or never was: that view is lost, the helper and
// the other views live on.
TEST_F(PreviewHelperX11Test, AViewWhoseWindowIsDestroyedIsLostAloneAndTheHelperLivesOn) {
  ::Window Other = XCreateSimpleWindow(Display, DefaultRootWindow(Display), 0, 0, 320, 240, 0, 0, 0xFFFFFF);
  XMapWindow(Display, Other);
  XSync(Display, False);
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = Helper;
  TPreviewHelperEngine Engine(Options);
  TSink Doomed, Kept;
  Engine.CreateView(Other, &Doomed);
  const int32_t KeptView = Engine.CreateView(Host, &Kept);
  ASSERT_TRUE(PumpUntil([&] { return Doomed.Saw("ready") && Kept.Saw("ready"); }));
  XDestroyWindow(Display, Other);
  XSync(Display, False);
  ASSERT_TRUE(PumpUntil([&] { return Doomed.Saw("lost"); }));
  // A window id that names no window at all.
  TSink Nowhere;
  Engine.CreateView(0x7FFFFF01, &Nowhere);
  ASSERT_TRUE(PumpUntil([&] { return Nowhere.Saw("lost"); }));
  EXPECT_FALSE(Nowhere.Saw("ready"));
  Engine.Navigate(KeptView, "about:blank", false, "");
  ASSERT_TRUE(PumpUntil([&] { return Kept.Saw("finished about:blank") || Kept.Saw("lost"); }));
  EXPECT_FALSE(Kept.Saw("lost"));
  EXPECT_EQ(Engine.HelperStarts(), 1);
}

// The helper ends by itself, cleanly, when the editor's end of the channel closes (as when
// the editor dies), also with a view open.
TEST_F(PreviewHelperX11Test, TheHelperEndsWhenTheChannelCloses) {
  int Fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds), 0);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Fds[1], 3);
  std::vector<std::string> Args{Helper, "--channel-fd=3"};
  std::vector<char*> Argv{Args[0].data(), Args[1].data(), nullptr};
  pid_t Pid = 0;
  ASSERT_EQ(posix_spawn(&Pid, Helper.c_str(), &Actions, nullptr, Argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&Actions);
  close(Fds[1]);
  preview::TPreviewMessage Create;
  Create.Kind = preview::TPreviewKind::pkCreate, Create.View = 1, Create.Host = Host;
  const std::string Frame = preview::EncodePreviewMessage(Create);
  ASSERT_EQ(write(Fds[0], Frame.data(), Frame.size()), static_cast<ssize_t>(Frame.size()));
  char Ready[64];
  EXPECT_GT(read(Fds[0], Ready, sizeof Ready), 0) << "the view reports ready";
  close(Fds[0]);
  int ExitStatus = 0;
  const klv::testing::Deadline Limit(std::chrono::seconds(90));
  pid_t W = 0;
  while ((W = waitpid(Pid, &ExitStatus, WNOHANG)) == 0 && !Limit.Expired()) usleep(10000);
  if (W == 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &ExitStatus, 0);
    FAIL() << "the helper did not end";
  }
  EXPECT_TRUE(WIFEXITED(ExitStatus) && WEXITSTATUS(ExitStatus) == 0) << ExitStatus;
}

}  // namespace
}  // namespace klv::app
