/*
 * Checks the notification chain and the option objects of the edit control with Google Test. Chain
 * tests let handlers append a letter each to a shared log, so the order of a firing and the point
 * where it stopped can be read from one string; they also raise, change the chain or free it while
 * it fires. Option tests attach a counter to OnChange, often after the setup calls, so that only
 * the calls under test are counted. A stub component stands in as owner to follow what happens
 * when an image list is destroyed.
 */
#include "editor/KlvEditMiscClasses.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- Handler chains -----------------------------------------------------------------------

struct THandlers : TObject {
  // Keeps a reference, so the string must be constructed before this object and outlive it.
  explicit THandlers(std::string& ALog) : Log(ALog) {}
  void A(TObject*) { Log += "A"; }
  void B(TObject*) {
    // Logged before raising, so a "B" in the log shows the handler was reached even when it
    // failed.
    Log += "B";
    if (Raise) throw Exception("B failed");
    if (RaiseOther) throw std::runtime_error("B failed badly");
  }
  void C(TObject* Sender) {
    Log += "C";
    LastSender = Sender;
  }
  std::string& Log;
  bool Raise = false, RaiseOther = false;
  TObject* LastSender = nullptr;
};

class MethodChain : public ::testing::Test {
 protected:
  void AddABC() {
    Chain.AddHandler(MakeEvent(&H, &THandlers::A));
    Chain.AddHandler(MakeEvent(&H, &THandlers::B));
    Chain.AddHandler(MakeEvent(&H, &THandlers::C));
  }
  // The order of these members matters: H binds to Log and Chain takes the address of Sender, so
  // both must come first. Destruction runs backwards, and the chain goes before the objects its
  // handlers point to.
  std::string Log;
  THandlers H{Log};
  TObject Sender;
  TKlvNotifyEventChain Chain{&Sender};
};

TEST_F(MethodChain, FiresInTheOrderAddedWithTheChainsSender) {
  AddABC();
  Chain.Fire();
  EXPECT_EQ(Log, "ABC");
  EXPECT_EQ(H.LastSender, &Sender);
  // LastSender holds &Sender by now, so a null afterwards can only come from the second firing.
  Chain.SetSender(nullptr);
  Chain.Fire();
  EXPECT_EQ(H.LastSender, nullptr);
}

TEST_F(MethodChain, RaisingHandlerStopsTheFiringWithoutAnExceptionHandler) {
  AddABC();
  H.Raise = true;
  try {
    Chain.Fire();
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "B failed");
  }
  EXPECT_EQ(Log, "AB");
  // The chain is usable afterwards.
  H.Raise = false;
  // Handlers append to the log; without clearing it, the second firing would leave "ABABC".
  Log.clear();
  Chain.Fire();
  EXPECT_EQ(Log, "ABC");
}

TEST_F(MethodChain, ExceptionHandlerDecidesWhetherTheFiringGoesOn) {
  AddABC();
  H.Raise = true;
  std::vector<std::string> Seen;
  bool GoOn = true;
  // The handler is given the chain itself, not the chain's Sender. DoContinue arrives as true, so
  // a handler that leaves it alone lets the firing go on.
  Chain.SetExceptionHandler([&](TObject* S, const Exception& E, bool& DoContinue) {
    EXPECT_EQ(S, &Chain);
    EXPECT_TRUE(DoContinue);
    Seen.push_back(E.Message());
    // GoOn is captured by reference, so one handler serves both firings: the first runs on to C,
    // the second stops after B.
    DoContinue = GoOn;
  });
  Chain.Fire();
  EXPECT_EQ(Log, "ABC");
  Log.clear();
  GoOn = false;
  Chain.Fire();
  EXPECT_EQ(Log, "AB");
  EXPECT_EQ(Seen, (std::vector<std::string>{"B failed", "B failed"}));
  // Exceptions that are not the class library's pass through untouched.
  H.Raise = false;
  // Raise has to be off here, since B tests it first and would throw the library's Exception
  // instead.
  H.RaiseOther = true;
  EXPECT_THROW(Chain.Fire(), std::runtime_error);
}

TEST_F(MethodChain, ExceptionHandlerThatRaisesIsAnError) {
  AddABC();
  H.Raise = true;
  Chain.SetExceptionHandler([](TObject*, const Exception&, bool&) { throw Exception("again"); });
  try {
    Chain.Fire();
    FAIL() << "no error";
  } catch (const EKlvMethodChain& E) {
    // The chain's own error replaces both "B failed" and the "again" thrown by the handler.
    EXPECT_EQ(E.Message(),
              "TKlvNotifyEventChain.DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler");
  }
}

TEST_F(MethodChain, UnassignedHandlerIsRefused) {
  const std::tuple<bool, const char*> Cases[] = {
      {true, "TKlvNotifyEventChain.Entry : the parameter `AEvent' must be specified."},
      {false, "TKlvNotifyEventChain.Remove: the parameter `AEvent' must be specified."},
  };
  for (auto [Adding, Message] : Cases) {
    try {
      if (Adding)
        Chain.AddHandler(TNotifyEvent());
      else
        Chain.RemoveHandler(TNotifyEvent());
      // ADD_FAILURE does not leave the test as FAIL would, so the other case still runs.
      ADD_FAILURE() << "no error";
    } catch (const EKlvMethodChain& E) {
      EXPECT_EQ(E.Message(), Message);
    }
  }
  EXPECT_EQ(Chain.GetCount(), 0);
}

TEST_F(MethodChain, RemoveTakesEveryEqualEntry) {
  Chain.AddHandler(MakeEvent(&H, &THandlers::A));
  Chain.AddHandler(MakeEvent(&H, &THandlers::C));
  Chain.AddHandler(MakeEvent(&H, &THandlers::A));
  // One call removes both entries for A, taking the count from 3 to 1.
  Chain.RemoveHandler(MakeEvent(&H, &THandlers::A));
  EXPECT_EQ(Chain.GetCount(), 1);
  Chain.Fire();
  EXPECT_EQ(Log, "C");
  // Same method of another object is another handler.
  std::string OtherLog;
  THandlers Other(OtherLog);
  Chain.RemoveHandler(MakeEvent(&Other, &THandlers::C));
  EXPECT_EQ(Chain.GetCount(), 1);
}

TEST_F(MethodChain, ChangesDuringFiring) {
  // The first handler adds D and removes C: D is called in this firing, C is not, and B
  // keeps its turn.
  Chain.AddHandler([&](TObject*) {
    Log += "1";
    Chain.AddHandler([&](TObject*) { Log += "D"; });
    Chain.RemoveHandler(MakeEvent(&H, &THandlers::C));
  });
  Chain.AddHandler(MakeEvent(&H, &THandlers::B));
  Chain.AddHandler(MakeEvent(&H, &THandlers::C));
  Chain.Fire();
  EXPECT_EQ(Log, "1BD");
  // Three handlers were added, then D came and C went, which leaves three.
  EXPECT_EQ(Chain.GetCount(), 3);
}

// The chain's owner goes away on the event it fires: the handler frees the chain, the
// firing ends there and reads nothing of it afterwards (the ASan build of this test
// catches a read of the freed chain).
TEST(MethodChainFreed, HandlerThatFreesTheChainEndsTheFiring) {
  struct TCase {
    const char* Name;
    bool Raise;  // the freeing handler also raises
  };
  for (const TCase C : {TCase{"returns", false}, TCase{"raises", true}}) {
    std::string Log;
    // The first handler deletes the chain on both paths, so the test must not delete it again.
    auto* Chain = new TKlvNotifyEventChain(nullptr);
    Chain->AddHandler([&](TObject*) {
      Log += "1";
      delete Chain;
      if (C.Raise) throw Exception("after freeing");
    });
    // Would add "2" to the log if the firing went on after the chain was freed.
    Chain->AddHandler([&](TObject*) { Log += "2"; });
    if (C.Raise)
      EXPECT_THROW(Chain->Fire(), Exception) << C.Name;
    else
      Chain->Fire();
    EXPECT_EQ(Log, "1") << C.Name;
  }
}

// ---- Option objects ---------------------------------------------------------------------

struct TChangeCounter : TObject {
  void Changed(TObject* Sender) {
    ++Count;
    Last = Sender;
  }
  int Count = 0;
  TObject* Last = nullptr;
};

TEST(KlvSelectedColor, DefaultsSettersAndAssign) {
  TKlvSelectedColor S;
  EXPECT_EQ(S.GetBackground(), static_cast<TColor>(0x8000000Du));
  EXPECT_EQ(S.GetForeground(), static_cast<TColor>(0x8000000Eu));
  TChangeCounter C;
  S.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  S.SetBackground(clHighlight);  // unchanged
  EXPECT_EQ(C.Count, 0);
  S.SetBackground(clWhite);
  S.SetForeground(clBlack);
  EXPECT_EQ(C.Count, 2);
  EXPECT_EQ(C.Last, &S);
  // Holds the colours S already has, so the third report shows that Assign tells without
  // comparing.
  TKlvSelectedColor Same;
  Same.SetBackground(clWhite);
  Same.SetForeground(clBlack);
  S.Assign(&Same);  // always tells
  EXPECT_EQ(C.Count, 3);
  TKlvGutter G;
  EXPECT_THROW(S.Assign(&G), EConvertError);
}

TEST(KlvGutter, Defaults) {
  TKlvGutter G;
  EXPECT_EQ(G.GetColor(), clBtnFace);
  EXPECT_EQ(G.GetWidth(), 30);
  EXPECT_EQ(G.GetDigitCount(), 4);
  EXPECT_EQ(G.GetAutoSizeDigitCount(), 4);
  EXPECT_EQ(G.GetLeftOffset(), 16);
  EXPECT_EQ(G.GetRightOffset(), 2);
  EXPECT_EQ(G.GetBorderStyle(), gbsMiddle);
  EXPECT_EQ(G.GetCursor(), 0);
  EXPECT_TRUE(G.GetVisible() && G.GetUseFontStyle());
  EXPECT_FALSE(G.GetAutoSize() || G.GetShowLineNumbers() || G.GetLeadingZeros() || G.GetZeroStart());
  EXPECT_EQ(G.GetFont()->GetName(), "Courier New");
  EXPECT_EQ(G.GetFont()->GetSize(), 8);
  EXPECT_TRUE(G.GetFont()->GetStyle().Empty());
}

TEST(KlvGutter, FontChangesAreReported) {
  TKlvGutter G;
  TChangeCounter C;
  G.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  // The style is set on the font directly, past any setter of the gutter, yet the report must name
  // the gutter as sender.
  G.GetFont()->SetStyle({fsBold});
  EXPECT_EQ(C.Count, 1);
  EXPECT_EQ(C.Last, &G);
  TFont F;
  F.SetName("Arial");
  F.SetSize(12);
  G.SetFont(&F);
  // Only a lower bound: SetFont changes name and size at once, and the test leaves open how many
  // reports that makes.
  EXPECT_GE(C.Count, 2);
  EXPECT_EQ(G.GetFont()->GetName(), "Arial");
  // The gutter copies the values into its own font and does not keep a pointer to the caller's.
  EXPECT_NE(G.GetFont(), &F);
}

TEST(KlvGutter, SettersClampAndTellOnlyOnChange) {
  TKlvGutter G;
  TChangeCounter C;
  G.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  // Each pair is the value set and the value stored, with limits 2 and 12: 1 and -3 rise to 2, 20
  // drops to 12, 7 stays.
  const std::tuple<int32_t, int32_t> Digits[] = {{1, 2}, {20, 12}, {7, 7}, {-3, 2}};
  for (auto [Set, Stored] : Digits) {
    G.SetDigitCount(Set);
    EXPECT_EQ(G.GetDigitCount(), Stored);
    EXPECT_EQ(G.GetAutoSizeDigitCount(), Stored);
  }
  G.SetLeftOffset(-5);
  G.SetRightOffset(-1);
  G.SetWidth(-10);
  EXPECT_EQ(G.GetLeftOffset(), 0);
  EXPECT_EQ(G.GetRightOffset(), 0);
  EXPECT_EQ(G.GetWidth(), 0);
  // From here each value passed to Width, Visible and Color is the one already stored; Width
  // became 0 through the clamp above.
  C.Count = 0;
  G.SetWidth(0);
  G.SetVisible(true);
  G.SetColor(clBtnFace);
  G.SetCursor(-2);  // a plain field
  EXPECT_EQ(C.Count, 0);
  G.SetBorderStyle(gbsMiddle);  // tells even unchanged
  G.SetBorderStyle(gbsMiddle);
  EXPECT_EQ(C.Count, 2);
}

TEST(KlvGutter, AutomaticDigitCount) {
  struct TCase {
    bool AutoSize, ShowNumbers, ZeroStart;
    int32_t Lines;
    int32_t Expected;
    int Changes;
  };
  // 99999 lines need 5 digits and 100000 need 6, but numbering from zero ends at 99999 and needs 5
  // again. 12 lines would fit in 2 digits, yet the count does not fall below DigitCount, 4. With
  // automatic sizing or line numbers off it stays at 4.
  const TCase Cases[] = {
      {true, true, false, 99999, 5, 1}, {true, true, true, 100000, 5, 1},  {true, true, false, 100000, 6, 1},
      {true, true, false, 12, 4, 0},    {false, true, false, 99999, 4, 0}, {true, false, false, 99999, 4, 0},
  };
  for (const TCase& T : Cases) {
    TKlvGutter G;
    G.SetAutoSize(T.AutoSize);
    G.SetShowLineNumbers(T.ShowNumbers);
    G.SetZeroStart(T.ZeroStart);
    TChangeCounter C;
    G.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
    G.UpdateDigitCount(T.Lines);
    EXPECT_EQ(G.GetAutoSizeDigitCount(), T.Expected) << T.Lines;
    EXPECT_EQ(C.Count, T.Changes) << T.Lines;
  }
  // Without automatic sizing the count silently follows DigitCount again.
  TKlvGutter G;
  G.SetAutoSize(true);
  G.SetShowLineNumbers(true);
  // A million lines need 7 digits, so the 4 expected below is a real return to DigitCount. The
  // counter is attached after this call and sees only the last update.
  G.UpdateDigitCount(1000000);
  G.SetAutoSize(false);
  TChangeCounter C;
  G.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  G.UpdateDigitCount(1000000);
  EXPECT_EQ(G.GetAutoSizeDigitCount(), 4);
  EXPECT_EQ(C.Count, 0);
}

TEST(KlvGutter, LineNumberTextAndWidth) {
  const std::tuple<bool, bool, int32_t, const char*> Cases[] = {
      {true, false, 7, "0007"},  {true, true, 1, "0000"},       {false, false, 7, "   7"},
      {false, true, 10, "   9"}, {true, false, 12345, "12345"},
  };
  for (auto [Zeros, ZeroStart, Line, Text] : Cases) {
    TKlvGutter G;
    G.SetLeadingZeros(Zeros);
    G.SetZeroStart(ZeroStart);
    EXPECT_EQ(G.LineNumberText(Line), Text);
  }
  TKlvGutter G;
  G.SetDigitCount(9);
  EXPECT_EQ(G.GutterWidth(8), 30);  // line numbers off: Width whatever the digits
  G.SetShowLineNumbers(true);
  // Offsets of 16 and 2, nine digits of 8 pixels and 2 more make 92, and Width no longer counts.
  EXPECT_EQ(G.GutterWidth(8), 16 + 2 + 8 * 9 + 2);
  G.SetVisible(false);
  EXPECT_EQ(G.GutterWidth(8), 0);
}

TEST(KlvGutter, AssignCopiesAllButCursorAndBorderStyleAndTellsOnce) {
  TKlvGutter Src;
  Src.SetColor(clWhite);
  Src.SetWidth(44);
  Src.SetShowLineNumbers(true);
  Src.SetDigitCount(6);
  Src.SetLeftOffset(3);
  // Cursor and border style are set away from their defaults, so finding the defaults in Dst
  // proves they were not copied.
  Src.SetCursor(-3);
  Src.SetBorderStyle(gbsRight);
  Src.GetFont()->SetName("Arial");
  TKlvGutter Dst;
  TChangeCounter C;
  Dst.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  Dst.Assign(&Src);
  EXPECT_EQ(C.Count, 1);
  EXPECT_EQ(Dst.GetColor(), clWhite);
  EXPECT_EQ(Dst.GetWidth(), 44);
  EXPECT_TRUE(Dst.GetShowLineNumbers());
  EXPECT_EQ(Dst.GetDigitCount(), 6);
  EXPECT_EQ(Dst.GetAutoSizeDigitCount(), 6);
  EXPECT_EQ(Dst.GetLeftOffset(), 3);
  EXPECT_EQ(Dst.GetCursor(), 0);
  EXPECT_EQ(Dst.GetBorderStyle(), gbsMiddle);
  EXPECT_EQ(Dst.GetFont()->GetName(), "Arial");
}

// Stands for the edit control: forgets the image list when told it goes away.
class TOwnerStub : public TComponent {
 public:
  TOwnerStub() : TComponent(nullptr) {}
  std::vector<TComponent*> Removed;
  TKlvBookMarkOpt* Options = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    Removed.push_back(AComponent);
    // Clearing goes through the setter, so losing the list is reported as a change like any other.
    // The comparison ignores the removal of other components.
    if (Options && Options->GetBookmarkImages() == AComponent) Options->SetBookmarkImages(nullptr);
  }
};

TEST(KlvBookMarkOpt, DefaultsSettersAndFreeNotificationOfTheImageList) {
  TOwnerStub Owner;
  TKlvBookMarkOpt B(&Owner);
  Owner.Options = &B;
  EXPECT_EQ(B.GetBookmarkImages(), nullptr);
  EXPECT_TRUE(B.GetDrawBookmarksFirst() && B.GetEnableKeys() && B.GetGlyphsVisible());
  EXPECT_EQ(B.GetLeftMargin(), 2);
  EXPECT_EQ(B.GetXoffset(), 12);
  TChangeCounter C;
  B.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  B.SetEnableKeys(false);  // a plain field
  B.SetLeftMargin(2);
  EXPECT_EQ(C.Count, 0);
  B.SetXoffset(20);
  B.SetGlyphsVisible(false);
  EXPECT_EQ(C.Count, 2);

  // Created without an owner, so Owner can hear of its end only because the list was handed to
  // SetBookmarkImages.
  auto* Images = new TComponent(nullptr);
  B.SetBookmarkImages(Images);
  EXPECT_EQ(C.Count, 3);
  TObject::Free(Images);
  // Images is dangling here; only its address is compared.
  EXPECT_EQ(Owner.Removed, (std::vector<TComponent*>{Images}));
  EXPECT_EQ(B.GetBookmarkImages(), nullptr);
  EXPECT_EQ(C.Count, 4);

  TKlvBookMarkOpt Copy(&Owner);
  Copy.OnChange = MakeEvent(&C, &TChangeCounter::Changed);
  Copy.Assign(&B);
  // Copy reports to the same counter, so going from 4 to 5 means one report for the whole copy.
  EXPECT_EQ(C.Count, 5);
  EXPECT_EQ(Copy.GetXoffset(), 20);
  EXPECT_FALSE(Copy.GetGlyphsVisible());
  EXPECT_FALSE(Copy.GetEnableKeys());
}

}  // namespace
