/*
 * Runs a small probe worker to check that a thread finishes even when Run throws, that priority
 * levels are masked and limited, and that the reference count and fixed texts hold.
 */
#include "shell/VxThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/TestSupport.h"

namespace {

class TProbeThread : public TVxThread {
 public:
  // Starts suspended, so FThrow and Ran are set before Run can use them.
  explicit TProbeThread(bool Throw) : TVxThread(true), FThrow(Throw) {}
  std::atomic<bool> Ran{false};

 protected:
  void Run() override {
    Ran = true;
    if (FThrow) throw std::runtime_error("worker failure");
  }

 private:
  bool FThrow;
};

TEST(VxThread, RunEndsWithFinishedEvenWhenItRaises) {
  for (bool Throw : {false, true}) {
    TProbeThread T(Throw);
    EXPECT_TRUE(T.Suspended());
    EXPECT_FALSE(T.Ran);
    T.SetSuspended(false);
    EXPECT_FALSE(T.Suspended());
    ASSERT_TRUE(klv::testing::WaitUntil([&] { return T.Finished(); })) << "Throw=" << Throw;
    EXPECT_TRUE(T.Ran);
    EXPECT_TRUE(T.WaitForFinished(0));
  }
}

TEST(VxThread, PriorityTakesLevelsZeroToSixOnly) {
  TProbeThread T(false);
  EXPECT_EQ(T.Priority(), vtpNormal);
  // The cases build on each other: 7 is above 6 and leaves 6, 0x85 masked with 0x7F gives 5, and
  // 0x7F is 127 and leaves 5.
  struct Case {
    uint8_t Level, Want;
  } Cases[] = {{0, 0}, {6, 6}, {7, 6}, {0x85, 5}, {0x7F, 5}, {3, 3}};
  for (auto C : Cases) {
    T.SetPriority(C.Level);
    EXPECT_EQ(T.Priority(), C.Want) << int(C.Level);
  }
  // The destructor does not wait for the thread, so it must finish before T goes out of scope.
  T.SetSuspended(false);
  ASSERT_TRUE(klv::testing::WaitUntil([&] { return T.Finished(); }));
}

TEST(VxThread, RefCountAndTexts) {
  TProbeThread T(false);
  T.IncRefCount();
  T.IncRefCount();
  T.DecRefCount();
  EXPECT_EQ(T.RefCount(), 1);
  T.SetSuspended(false);
  ASSERT_TRUE(klv::testing::WaitUntil([&] { return T.Finished(); }));
  EXPECT_EQ(std::u16string(ShellEventKindNames[0]), u"Assocciation Changed");
  EXPECT_EQ(std::u16string(ShellEventKindNames[19]), u"Update Item");
  EXPECT_EQ(PathNotFoundMessage(u"/x"), u"Windows can not find \"/x\" Please check the spelling and try again.");
}

}  // namespace
