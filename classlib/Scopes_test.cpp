// Scope guards: each undoes its step when the scope ends, also by an exception; a
// dismissed scope exit does nothing; a life flag's watch sees its object go.
#include "classlib/Scopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct TUpdateLog {
  void BeginUpdate() { Log += "begin "; }
  void EndUpdate() { Log += "end "; }
  void Lock() { Log += "lock "; }
  void Unlock() { Log += "unlock "; }
  std::string Log;
};

TEST(Scopes, PairsCloseAlsoWhenTheBodyRaises) {
  struct TCase {
    const char* Name;
    bool Raise;
  };
  for (const TCase C : {TCase{"returns", false}, TCase{"raises", true}}) {
    TUpdateLog T;
    int Value = 1;
    try {
      TUpdateScope Update(&T);
      TLockScope Locked(&T);
      TScopedValue Changed(Value, 2);
      EXPECT_EQ(Value, 2) << C.Name;
      if (C.Raise) throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(T.Log, "begin lock unlock end ") << C.Name;
    EXPECT_EQ(Value, 1) << C.Name;
  }
}

TEST(Scopes, ScopeExitRunsUnlessDismissed) {
  std::string Log;
  {
    TScopeExit Undo([&] { Log += "undone "; });
  }
  {
    TScopeExit Undo([&] { Log += "never "; });
    Undo.Dismiss();  // the step succeeded
  }
  try {
    TScopeExit Undo([&] { Log += "rolled back "; });
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(Log, "undone rolled back ");
}

TEST(Scopes, LifeFlagWatchOutlivesItsObject) {
  struct TOwner {
    TLifeFlag Life;
  };
  auto Owner = std::make_unique<TOwner>();
  const TLifeFlag::TWatch Watch = Owner->Life.Watch();
  EXPECT_TRUE(Watch.Alive());
  Owner.reset();
  EXPECT_FALSE(Watch.Alive());
}

}  // namespace
