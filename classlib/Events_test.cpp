/*
 * Checks how delegates compare and call, and how handler chains behave when their handlers change
 * them mid-walk. The chain tests mostly share a fixture whose handlers log their name and then run
 * one common Action hook. A test fills the chain, sets Action to edit it, fires, and compares Log
 * with the expected order. Action and Log carry over between walks, so a test resets them before a
 * walk that must run undisturbed.
 */
#include "classlib/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Object.h"

namespace {

// Only OnNotify and Other follow Log, so a listener used just for Twice may leave it null.
struct TListener {
  std::string Name;
  std::vector<std::string>* Log;
  void OnNotify(TObject*) { Log->push_back(Name); }
  void Other(TObject*) { Log->push_back(Name + "!"); }
  int Twice(int V) const { return 2 * V; }
};

int Triple(int V) { return 3 * V; }

TEST(Delegate, EqualityIsObjectPlusMethod) {
  std::vector<std::string> Log;
  TListener A{"a", &Log}, B{"b", &Log};
  const TNotifyEvent Aa = MakeEvent(&A, &TListener::OnNotify);
  EXPECT_TRUE(Aa == MakeEvent(&A, &TListener::OnNotify));
  EXPECT_FALSE(Aa == MakeEvent(&B, &TListener::OnNotify));
  EXPECT_FALSE(Aa == MakeEvent(&A, &TListener::Other));
  EXPECT_FALSE(Aa == TNotifyEvent());
  EXPECT_TRUE(TNotifyEvent() == nullptr);
  EXPECT_EQ(Aa.Data(), &A);

  // A lambda equals only itself and its copies.
  const TNotifyEvent L1 = [&](TObject*) { Log.push_back("l"); };
  // Same text as L1 but held in its own shared holder, so FObj differs; L1Copy shares L1's holder
  // and compares equal.
  const TNotifyEvent L2 = [&](TObject*) { Log.push_back("l"); };
  const TNotifyEvent L1Copy = L1;
  EXPECT_TRUE(L1 == L1Copy);
  EXPECT_FALSE(L1 == L2);
  EXPECT_EQ(L1.Data(), nullptr);

  Aa(nullptr);
  L1Copy(nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "l"}));
}

TEST(Delegate, UnassignedCallIsNoOpReturningDefault) {
  TDelegate<int(int)> F;
  EXPECT_FALSE(F);
  EXPECT_EQ(F(5), 0);
  TListener L{"x", nullptr};
  F = MakeEvent(&L, &TListener::Twice);
  EXPECT_TRUE(F.Assigned());
  EXPECT_EQ(F(5), 10);
  // Converts through the free-function constructor and replaces the bound method; FObj is null
  // again.
  F = Triple;
  EXPECT_EQ(F(5), 15);
  EXPECT_TRUE(F == TDelegate<int(int)>(Triple));
  F.Clear();
  EXPECT_EQ(F(5), 0);
}

// The reference in the signature survives forwarding through the thunk, so the handler writes the
// caller's own Key: 65 becomes 0.
TEST(Delegate, ReferenceArgumentsReachTheHandler) {
  TDelegate<void(TObject*, uint16_t&)> KeyDown = [](TObject*, uint16_t& Key) { Key = 0; };
  uint16_t Key = 65;
  KeyDown(nullptr, Key);
  EXPECT_EQ(Key, 0);
}

// A chain fixture: handlers record their calls and may act on the chain while it fires.
class HandlerChain : public ::testing::Test {
 protected:
  // Event() builds a new delegate each time, yet they compare equal because object and method
  // match; that is how Remove and Contains find an entry added earlier. Run logs before it calls
  // Action, so the name is recorded even if Action throws.
  struct THandler {
    HandlerChain* Test;
    std::string Name;
    void Run(TObject*) {
      Test->Log.push_back(Name);
      if (Test->Action) Test->Action(Name);
    }
    TNotifyEvent Event() { return MakeEvent(this, &THandler::Run); }
  };
  THandlerChain<TNotifyEvent> Chain;
  std::vector<std::string> Log;
  std::function<void(const std::string&)> Action;
  THandler A{this, "a"}, B{this, "b"}, C{this, "c"};
};

TEST_F(HandlerChain, CallsInOrderAndNewestFirst) {
  Chain.Add(A.Event());
  Chain.Add(B.Event());
  Chain.Add(C.Event());
  Chain.Call(static_cast<TObject*>(nullptr));
  Chain.CallNewestFirst(static_cast<TObject*>(nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "b", "c", "c", "b", "a"}));
}

TEST_F(HandlerChain, RemovalDuringFiringTable) {
  // Which handler removes which, and who is still called in that walk and the next.
  struct TCase {
    std::string Remover, Removed;
    std::vector<std::string> FirstWalk, SecondWalk;
  } Cases[] = {
      {"a", "a", {"a", "b", "c"}, {"b", "c"}},  // the running handler removes itself
      {"a", "b", {"a", "c"}, {"a", "c"}},       // a later handler is skipped at once
      {"b", "a", {"a", "b", "c"}, {"b", "c"}},  // an earlier one: only the next walk
      {"c", "c", {"a", "b", "c"}, {"a", "b"}},
  };
  for (const TCase& T : Cases) {
    // Drops the two handlers left by the previous case; the chain is idle here, so they are erased
    // at once.
    Chain.Clear();
    Log.clear();
    Chain.Add(A.Event());
    Chain.Add(B.Event());
    Chain.Add(C.Event());
    THandler* Target = T.Removed == "a" ? &A : T.Removed == "b" ? &B : &C;
    // Captures T and Target by reference, so it must not be used after this pass of the loop.
    Action = [&](const std::string& Name) {
      if (Name == T.Remover) Chain.Remove(Target->Event());
    };
    Chain.Call(static_cast<TObject*>(nullptr));
    EXPECT_EQ(Log, T.FirstWalk) << T.Remover << " removes " << T.Removed;
    Action = nullptr;
    Log.clear();
    Chain.Call(static_cast<TObject*>(nullptr));
    EXPECT_EQ(Log, T.SecondWalk) << T.Remover << " removes " << T.Removed;
    EXPECT_EQ(Chain.Count(), 2);
  }
}

TEST_F(HandlerChain, AddedDuringFiringRunsFromTheNextWalk) {
  Chain.Add(A.Event());
  Action = [&](const std::string& Name) {
    if (Name == "a" && !Chain.Contains(B.Event())) Chain.Add(B.Event());
  };
  Chain.Call(static_cast<TObject*>(nullptr));
  // The walk fixed its length at 1 before a ran, so b at index 1 is out of its reach.
  EXPECT_EQ(Log, (std::vector<std::string>{"a"}));
  Chain.Call(static_cast<TObject*>(nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(HandlerChain, WalkCanSeeHandlersAddedDuringIt) {
  Chain.Add(A.Event());
  Action = [&](const std::string& Name) {
    if (Name == "a" && !Chain.Contains(B.Event())) Chain.Add(B.Event());
  };
  // With SeeAdded the size is read again at each step: after a it is 2, so index 1, the new b, is
  // visited too.
  Chain.ForEach([](const TNotifyEvent& H) { H(nullptr); }, false, true);
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(HandlerChain, RemoveAllTakesEveryCopy) {
  Chain.Add(A.Event());
  Chain.Add(B.Event());
  Chain.Add(A.Event());
  EXPECT_EQ(Chain.RemoveAll(A.Event()), 2);
  EXPECT_EQ(Chain.Count(), 1);
  EXPECT_TRUE(Chain.Get(0) == B.Event());
}

TEST_F(HandlerChain, RemoveTakesTheNewestOfDuplicates) {
  Chain.Add(A.Event());
  Chain.Add(B.Event());
  Chain.Add(A.Event());
  // The search runs from the end: of a, b, a it takes index 2 and leaves a, b.
  EXPECT_TRUE(Chain.Remove(A.Event()));
  EXPECT_EQ(Chain.Count(), 2);
  EXPECT_TRUE(Chain.Get(0) == A.Event());
  EXPECT_TRUE(Chain.Get(1) == B.Event());
  EXPECT_FALSE(Chain.Remove(C.Event()));
  Chain.RemoveObject(&A);
  EXPECT_EQ(Chain.Count(), 1);
}

TEST_F(HandlerChain, WalkStopsWhenHandled) {
  // A separate chain, since the fixture's event type has no key argument.
  THandlerChain<TDelegate<void(TObject*, uint16_t&)>> Keys;
  std::vector<int> Seen;
  Keys.Add([&](TObject*, uint16_t& K) { Seen.push_back(1); });
  Keys.Add([&](TObject*, uint16_t& K) {
    Seen.push_back(2);
    K = 0;
  });
  uint16_t Key = 13;
  // Newest first; a handler that zeroes the key swallows it.
  const bool Completed = Keys.ForEach(
      [&](const auto& H) {
        H(nullptr, Key);
        return Key != 0;
      },
      true);
  // The second handler runs first and turns 13 into 0, so the visit returns false and the first
  // handler is never reached.
  EXPECT_FALSE(Completed);
  EXPECT_EQ(Seen, (std::vector<int>{2}));
}

TEST_F(HandlerChain, ExceptionLeavesChainUsable) {
  Chain.Add(A.Event());
  Chain.Add(B.Event());
  // During the walk b is only marked as removed; when the exception unwinds, the firing guard
  // brings the count back to 0 and compacts the list.
  Action = [&](const std::string& Name) {
    Chain.Remove(B.Event());
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(Chain.Call(static_cast<TObject*>(nullptr)), std::runtime_error);
  EXPECT_FALSE(Chain.Firing());
  Action = nullptr;
  Log.clear();
  Chain.Call(static_cast<TObject*>(nullptr));
  EXPECT_EQ(Log, (std::vector<std::string>{"a"}));
}

TEST(HandlerChainLifetime, HandlerMayDestroyTheChain) {
  auto* Chain = new THandlerChain<TNotifyEvent>;
  int Calls = 0;
  // The walk calls a local copy of the delegate, which keeps this lambda alive after the chain's
  // entries are gone. The chain's destructor clears the shared alive flag, so the walk returns
  // without touching the list again and the second handler is not called.
  Chain->Add([&](TObject*) {
    ++Calls;
    delete Chain;
  });
  Chain->Add([&](TObject*) { ++Calls; });
  Chain->Call(static_cast<TObject*>(nullptr));
  EXPECT_EQ(Calls, 1);
}

}  // namespace
