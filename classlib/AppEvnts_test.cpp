// TApplicationEvents: every component gets the application's events, newest first, until
// one cancels; the application's own handler runs last and comes back when they go.
#include "classlib/AppEvnts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Exercises event dispatch by having each handler append its name to Log, so that one string shows
// both who ran and in what order. SetUp installs the application's handlers before a test makes
// its first component, because that is when they are saved as the earlier ones. Components are
// locals of the test body, so they are gone, and the saved handlers back in place, before TearDown
// clears them.
class AppEventsTest : public testing::Test {
 protected:
  std::string Log;
  void SetUp() override {
    Application->OnMessage = [this](MSG&, bool&) { Log += "app "; };
    Application->OnActivate = [this](TObject*) { Log += "app "; };
    Application->OnException = [this](TObject*, Exception*) { Log += "app "; };
  }
  void TearDown() override {
    Application->OnMessage = nullptr;
    Application->OnActivate = nullptr;
    Application->OnException = nullptr;
  }
  std::unique_ptr<TApplicationEvents> Make(const std::string& Name) {
    auto E = std::make_unique<TApplicationEvents>(nullptr);
    E->OnMessage = [this, Name](MSG& M, bool& Handled) {
      Log += Name + " ";
      Handled = M.message == WM_USER && Name == "b";
    };
    // The handler lives inside the component it points to, so the raw pointer is valid whenever
    // the handler runs.
    E->OnActivate = [this, Name, P = E.get()](TObject*) {
      Log += Name + " ";
      if (Name == "b") P->CancelDispatch();
    };
    return E;
  }
  void Message(UINT Msg) {
    MSG M{};
    M.message = Msg;
    bool Handled = false;
    Application->OnMessage(M, Handled);
  }
};

TEST_F(AppEventsTest, NewestFirstUntilHandledOrCanceledThenTheApplicationsOwn) {
  auto A = Make("a");
  auto B = Make("b");
  auto C = Make("c");
  // With WM_USER, c logs and leaves Handled false, then b sets it, so neither a nor the
  // application's handler runs. In the activation case b stops the walk through CancelDispatch
  // instead.
  const struct {
    const char* Name;
    std::function<void()> Fire;
    std::string Want;
  } Cases[] = {
      {"message nobody handles", [&] { Message(WM_NULL); }, "c b a app "},
      {"message b handles", [&] { Message(WM_USER); }, "c b "},
      {"activation b cancels", [&] { Application->ActiveChanged(true); }, "c b "},
  };
  for (const auto& K : Cases) {
    Log.clear();
    K.Fire();
    EXPECT_EQ(Log, K.Want) << K.Name;
  }
  Log.clear();
  // The list a, b, c becomes b, c, a, and the walk reads it from the end: a, c, b.
  A->Activate();  // a goes to the front
  Message(WM_NULL);
  EXPECT_EQ(Log, "a c b app ");
  // Undoes the activation made in the table, so a later test in the same process does not start
  // with the application active.
  Application->ActiveChanged(false);
}

TEST_F(AppEventsTest, TheApplicationsHandlersComeBackWhenTheLastComponentGoes) {
  {
    auto A = Make("a");
    Log.clear();
    Message(WM_NULL);
    EXPECT_EQ(Log, "a app ");
  }
  Log.clear();
  Message(WM_NULL);
  EXPECT_EQ(Log, "app ");
}

TEST_F(AppEventsTest, AComponentFreedByAnEarlierHandlerIsSkipped) {
  auto A = Make("a");
  // Newer than a, so it runs first and frees a while a is already in the walk's copy of the list.
  auto B = std::make_unique<TApplicationEvents>(nullptr);
  B->OnMessage = [&](MSG&, bool&) {
    Log += "b ";
    A.reset();
  };
  Log.clear();
  Message(WM_NULL);
  EXPECT_EQ(Log, "b app ");
}

TEST_F(AppEventsTest, ExceptionsGoToTheNewestComponentWithAHandler) {
  auto A = Make("a");
  auto B = Make("b");
  Exception E("boom");
  Log.clear();
  Application->OnException(nullptr, &E);
  EXPECT_EQ(Log, "app ") << "no component handles exceptions: the application's own handler";
  A->OnException = [&](TObject*, Exception* X) { Log += std::string("a:") + X->Message() + " "; };
  Log.clear();
  // The search passes b, which is newer but has no exception handler, and stops at a.
  Application->OnException(nullptr, &E);
  EXPECT_EQ(Log, "a:boom ");
}

TEST_F(AppEventsTest, ActivationIsReportedOncePerChange) {
  int Activations = 0, Deactivations = 0;
  auto A = std::make_unique<TApplicationEvents>(nullptr);
  A->OnActivate = [&](TObject*) { ++Activations; };
  A->OnDeactivate = [&](TObject*) { ++Deactivations; };
  // Starting inactive, only the first true, the first false and the last true are changes: two
  // activations and one deactivation.
  for (bool Active : {true, true, true, false, false, true}) Application->ActiveChanged(Active);  // one per window
  EXPECT_EQ(Activations, 2);
  EXPECT_EQ(Deactivations, 1);
  Application->ActiveChanged(false);
}

}  // namespace
