#include "editor/KlvEditKbdHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A handler object that records its calls in a shared log and can act on the key.
struct TRecorder : TObject {
  TRecorder(std::string AName, std::string& ALog) : Name(std::move(AName)), Log(ALog) {}
  void KeyDown(TObject*, uint16_t& Key, TShiftState) {
    Log += Name;
    if (Swallow) Key = 0;
    if (Nested) Nested();
    if (Throw) throw std::runtime_error("handler failed");
  }
  void KeyPress(TObject*, char& Key) {
    Log += Name;
    if (Swallow) Key = '\0';
  }
  void MouseDown(TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    Log += Name + std::to_string(X) + "," + std::to_string(Y) + ";";
  }
  std::string Name;
  std::string& Log;
  bool Swallow = false;
  bool Throw = false;
  std::function<void()> Nested;
};

class KbdHandler : public ::testing::Test {
 protected:
  TKeyEvent KeyDownOf(TRecorder& R) { return MakeEvent(&R, &TRecorder::KeyDown); }
  uint16_t KeyDown(uint16_t Key = 'A') {
    H.ExecuteKeyDown(nullptr, Key, {});
    return Key;
  }
  std::string Log;
  TRecorder A{"A", Log}, B{"B", Log}, Cc{"C", Log};
  TKlvEditKbdHandler H;
};

TEST_F(KbdHandler, NewestHandlerRunsFirstAndASwallowedKeyStopsTheWalk) {
  H.AddKeyDownHandler(KeyDownOf(A));
  H.AddKeyDownHandler(KeyDownOf(B));
  EXPECT_EQ(KeyDown(), 'A');
  EXPECT_EQ(Log, "BA");
  Log.clear();
  B.Swallow = true;
  EXPECT_EQ(KeyDown(), 0);
  EXPECT_EQ(Log, "B");
}

TEST_F(KbdHandler, KeyPressStopsAtTheZeroCharacterMouseNeverStops) {
  H.AddKeyPressHandler(MakeEvent(&A, &TRecorder::KeyPress));
  H.AddKeyPressHandler(MakeEvent(&B, &TRecorder::KeyPress));
  B.Swallow = true;
  char Ch = 'x';
  H.ExecuteKeyPress(nullptr, Ch);
  EXPECT_EQ(Ch, '\0');
  EXPECT_EQ(Log, "B");

  Log.clear();
  H.AddMouseDownHandler(MakeEvent(&A, &TRecorder::MouseDown));
  H.AddMouseDownHandler(MakeEvent(&B, &TRecorder::MouseDown));
  H.ExecuteMouseDown(nullptr, mbLeft, {}, 3, 4);
  EXPECT_EQ(Log, "B3,4;A3,4;");
}

TEST_F(KbdHandler, RemoveTakesOneEntryByIdentityAndIgnoresStrangers) {
  H.AddKeyDownHandler(KeyDownOf(A));
  H.AddKeyDownHandler(KeyDownOf(B));
  H.AddKeyDownHandler(KeyDownOf(A));
  H.RemoveKeyDownHandler(KeyDownOf(A));   // the most recent A goes
  H.RemoveKeyDownHandler(KeyDownOf(Cc));  // never added: ignored
  EXPECT_EQ(H.KeyDownHandlerCount(), 2);
  KeyDown();
  EXPECT_EQ(Log, "BA");
}

TEST_F(KbdHandler, HandlerRemovedWhileTheChainRunsIsNotCalled) {
  H.AddKeyDownHandler(KeyDownOf(A));
  H.AddKeyDownHandler(KeyDownOf(B));
  H.AddKeyDownHandler(KeyDownOf(Cc));
  // C removes itself and A during its call; B still runs, A does not.
  Cc.Nested = [&] {
    H.RemoveKeyDownHandler(KeyDownOf(Cc));
    H.RemoveKeyDownHandler(KeyDownOf(A));
  };
  KeyDown();
  EXPECT_EQ(Log, "CB");
  Log.clear();
  KeyDown();
  EXPECT_EQ(Log, "B");
}

TEST_F(KbdHandler, NestedKeyDoesNotReachTheChain) {
  H.AddKeyDownHandler(KeyDownOf(A));
  H.AddKeyDownHandler(KeyDownOf(B));
  int Nesting = 0;
  B.Nested = [&] {
    if (Nesting++ == 0) KeyDown('N');  // the control processing another key
  };
  KeyDown();
  EXPECT_EQ(Log, "BA");
}

TEST_F(KbdHandler, ExceptionLeavesTheChainUsable) {
  H.AddKeyDownHandler(KeyDownOf(A));
  H.AddKeyDownHandler(KeyDownOf(B));
  B.Throw = true;
  EXPECT_THROW(KeyDown(), std::runtime_error);
  EXPECT_EQ(Log, "B");
  B.Throw = false;
  Log.clear();
  KeyDown();
  EXPECT_EQ(Log, "BA");
}

// A companion of the edit control that goes away on a key frees the handler object from
// inside the walk: the walk ends there and nothing touches the freed object (the ASan
// build of this test catches a write after the walk).
TEST(KbdHandlerFreed, HandlerThatFreesTheObjectEndsTheWalk) {
  using TAdd = void (*)(TKlvEditKbdHandler & H, const std::function<void()>& Act);
  using TRun = void (*)(TKlvEditKbdHandler & H);
  struct TCase {
    const char* Name;
    TAdd Add;  // adds a handler that runs Act
    TRun Run;
  };
  const TCase Cases[] = {
      {"key down",
       [](TKlvEditKbdHandler& H, const std::function<void()>& Act) {
         H.AddKeyDownHandler([Act](TObject*, uint16_t&, TShiftState) { Act(); });
       },
       [](TKlvEditKbdHandler& H) {
         uint16_t K = 'A';
         H.ExecuteKeyDown(nullptr, K, {});
       }},
      {"key press",
       [](TKlvEditKbdHandler& H, const std::function<void()>& Act) {
         H.AddKeyPressHandler([Act](TObject*, char&) { Act(); });
       },
       [](TKlvEditKbdHandler& H) {
         char K = 'a';
         H.ExecuteKeyPress(nullptr, K);
       }},
      {"mouse down",
       [](TKlvEditKbdHandler& H, const std::function<void()>& Act) {
         H.AddMouseDownHandler([Act](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { Act(); });
       },
       [](TKlvEditKbdHandler& H) { H.ExecuteMouseDown(nullptr, mbLeft, {}, 1, 2); }},
  };
  for (const TCase& C : Cases) {
    std::string Log;
    auto* H = new TKlvEditKbdHandler;
    C.Add(*H, [&] { Log += "older"; });
    // The newest handler runs first and frees the object; the older one is not called.
    C.Add(*H, [&] {
      Log += "freeing";
      delete H;
    });
    C.Run(*H);
    EXPECT_EQ(Log, "freeing") << C.Name;
  }
}

TEST_F(KbdHandler, EmptyListsLeaveTheirArgumentsAlone) {
  uint16_t Key = 'Q';
  H.ExecuteKeyUp(nullptr, Key, {ssShift});
  EXPECT_EQ(Key, 'Q');
  TCursor Cursor = -2;
  H.ExecuteMouseCursor(nullptr, BufferCoord(1, 1), Cursor);
  EXPECT_EQ(Cursor, -2);
  EXPECT_EQ(KeyDown('Z'), 'Z');
}

TEST(MethodList, CountAndItemsInTheOrderAdded) {
  std::string Log;
  TRecorder A{"A", Log}, B{"B", Log};
  TMethodList<TKeyEvent> L;
  L.Add(MakeEvent(&A, &TRecorder::KeyDown));
  L.Add(MakeEvent(&B, &TRecorder::KeyDown));
  L.Add(MakeEvent(&A, &TRecorder::KeyDown));
  ASSERT_EQ(L.GetCount(), 3);
  EXPECT_TRUE(L.GetItem(1) == MakeEvent(&B, &TRecorder::KeyDown));
  L.Remove(MakeEvent(&A, &TRecorder::KeyDown));
  ASSERT_EQ(L.GetCount(), 2);
  EXPECT_TRUE(L.GetItem(0) == MakeEvent(&A, &TRecorder::KeyDown));
  EXPECT_TRUE(L.GetItem(1) == MakeEvent(&B, &TRecorder::KeyDown));
}

}  // namespace
