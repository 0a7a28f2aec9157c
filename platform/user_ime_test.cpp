// Text an input method commits: WM_IME_COMPOSITION with its result string for the focused
// window, read from the window's input context in both forms; the default handling types
// it as characters (what Windows-1251 lacks left out with a beep, never replaced); the
// place of the pre-edit text and its font kept by the context.
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/backend/Backend.h"
#include "platform/user_test_util.h"
#include "platform/win32_imm.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class ImeTest : public UserTest {};

// Each text once through a window that reads its result and leaves the message to the
// default handling.
TEST_F(ImeTest, CommittedTextComesAsACompositionResultAndThenAsCharacters) {
  struct Case {
    const char* Name;
    std::string Utf8;
    std::string Ansi;     // the result's 8-bit form
    std::u16string Wide;  // its UTF-16 form
    std::string Typed;    // the WM_CHAR bytes the default handling gives
    int Beeps;
  } Cases[] = {
      {"a Compose sequence", "\xC2\xAB", "\xAB", u"\u00AB", "\xAB", 0},
      {"a dead key and a Cyrillic letter", "\xD1\x91", "\xB8", u"\u0451", "\xB8", 0},
      {"several characters from a server", "ok \xD0\xB4\xD0\xB0", "ok \xE4\xE0", u"ok \u0434\u0430", "ok \xE4\xE0", 0},
      {"a letter the code page lacks", "a\xC3\xA9z", "a?z", u"a\u00E9z", "az", 1},
  };
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  for (const Case& C : Cases) {
    std::string Ansi;
    std::u16string Wide;
    LPARAM Flags = 0;
    rec.handlers[WM_IME_COMPOSITION] = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      Flags = lp;
      HIMC Imc = ImmGetContext(w);
      const LONG Bytes = ImmGetCompositionStringA(Imc, GCS_RESULTSTR, nullptr, 0);
      Ansi.assign(size_t(std::max<LONG>(Bytes, 0)), '\0');
      ImmGetCompositionStringA(Imc, GCS_RESULTSTR, Ansi.data(), DWORD(Ansi.size()));
      const LONG WideBytes = ImmGetCompositionStringW(Imc, GCS_RESULTSTR, nullptr, 0);
      Wide.assign(size_t(std::max<LONG>(WideBytes, 0)) / 2, u'\0');
      ImmGetCompositionStringW(Imc, GCS_RESULTSTR, Wide.data(), DWORD(Wide.size() * 2));
      ImmReleaseContext(w, Imc);
      return DefWindowProc(w, m, wp, lp);
    };
    rec.seen.clear();
    const int Beeps = kt::BeepCount();
    klv::platform::input::TextEvent(C.Utf8);
    kt::PumpMessages();
    EXPECT_EQ(rec.Only({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}, h),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}))
        << C.Name;
    EXPECT_TRUE(Flags & GCS_RESULTSTR) << C.Name;
    EXPECT_EQ(Ansi, C.Ansi) << C.Name;
    EXPECT_EQ(Wide, C.Wide) << C.Name;
    std::string Typed;
    for (const Seen& S : rec.Of(WM_CHAR)) Typed += char(S.wParam);
    EXPECT_EQ(Typed, C.Typed) << C.Name;
    EXPECT_EQ(kt::BeepCount() - Beeps, C.Beeps) << C.Name;
  }
}

TEST_F(ImeTest, EachCompositionReadsItsOwnResult) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  std::vector<std::string> Read;
  rec.handlers[WM_IME_COMPOSITION] = [&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    HIMC Imc = ImmGetContext(w);
    std::string S(size_t(ImmGetCompositionStringA(Imc, GCS_RESULTSTR, nullptr, 0)), '\0');
    ImmGetCompositionStringA(Imc, GCS_RESULTSTR, S.data(), DWORD(S.size()));
    ImmReleaseContext(w, Imc);
    Read.push_back(S);
    return 0;  // handled: nothing typed besides
  };
  // Two commits queued before either is handled.
  klv::platform::input::TextEvent("one");
  klv::platform::input::TextEvent("two");
  kt::PumpMessages();
  EXPECT_EQ(Read, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(rec.Count(WM_CHAR, h), 0);
}

// A window taking the focus while an input method is open is told the method is open for
// it, after WM_SETFOCUS; with none open nothing is said.
TEST_F(ImeTest, AWindowTakingTheFocusIsToldTheInputMethodIsOpen) {
  for (bool Open : {true, false}) {
    kt::SetInputMethodOpen(Open);
    HWND A = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
    HWND B = Top(WS_POPUP | WS_VISIBLE, RECT{300, 100, 400, 200});
    SetFocus(A);
    rec.seen.clear();
    SetFocus(B);
    std::vector<UINT> Expected{WM_SETFOCUS};
    if (Open) Expected.push_back(WM_IME_NOTIFY);
    EXPECT_EQ(rec.Only({WM_SETFOCUS, WM_IME_NOTIFY}, B), Expected) << Open;
    for (const Seen& S : rec.Of(WM_IME_NOTIFY)) EXPECT_EQ(S.wParam, IMN_SETOPENSTATUS);
    DestroyWindow(A);
    DestroyWindow(B);
  }
}

// A window's context closed or taken away keeps the input method off its keys (the
// display sends them on as they are); another window's context is its own.
TEST_F(ImeTest, AClosedOrTakenAwayContextKeepsTheInputMethodOffTheFocusedWindow) {
  HWND A = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  HWND B = Top(WS_POPUP | WS_VISIBLE, RECT{300, 100, 400, 200});
  SetFocus(A);
  HIMC Imc = ImmGetContext(A);
  ASSERT_NE(Imc, nullptr);
  EXPECT_TRUE(ImmGetOpenStatus(Imc));
  EXPECT_TRUE(klv::platform::input::InputMethodWanted());
  // Closing tells the window; closing again says nothing more.
  rec.seen.clear();
  EXPECT_TRUE(ImmSetOpenStatus(Imc, FALSE));
  EXPECT_TRUE(ImmSetOpenStatus(Imc, FALSE));
  EXPECT_EQ(rec.Of(WM_IME_NOTIFY).size(), 1u);
  EXPECT_FALSE(ImmGetOpenStatus(Imc));
  EXPECT_FALSE(klv::platform::input::InputMethodWanted());
  SetFocus(B);
  EXPECT_TRUE(klv::platform::input::InputMethodWanted()) << "B's context is open";
  SetFocus(A);
  EXPECT_TRUE(ImmSetOpenStatus(Imc, TRUE));
  EXPECT_TRUE(klv::platform::input::InputMethodWanted());
  // Taken away: no context, and another window's context is not A's to take.
  EXPECT_EQ(ImmAssociateContext(A, nullptr), Imc);
  EXPECT_EQ(ImmGetContext(A), nullptr);
  EXPECT_FALSE(ImmSetOpenStatus(Imc, TRUE));
  EXPECT_FALSE(klv::platform::input::InputMethodWanted());
  EXPECT_EQ(ImmAssociateContext(A, ImmGetContext(B)), nullptr);
  EXPECT_EQ(ImmGetContext(A), nullptr);
  EXPECT_EQ(ImmAssociateContext(A, Imc), nullptr);
  EXPECT_EQ(ImmGetContext(A), Imc);
  EXPECT_TRUE(klv::platform::input::InputMethodWanted());
  DestroyWindow(A);
  DestroyWindow(B);
}

TEST_F(ImeTest, TheContextKeepsThePlaceAndFontOfThePreEditText) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  HIMC Imc = ImmGetContext(h);
  ASSERT_NE(Imc, nullptr);
  COMPOSITIONFORM Form;
  Form.dwStyle = CFS_POINT;
  Form.ptCurrentPos = POINT{40, 25};
  EXPECT_TRUE(ImmSetCompositionWindow(Imc, &Form));
  LOGFONTA Font{};
  Font.lfHeight = -13;
  EXPECT_TRUE(ImmSetCompositionFontA(Imc, &Font));
  ImmReleaseContext(h, Imc);
  Imc = ImmGetContext(h);
  COMPOSITIONFORM Got;
  ASSERT_TRUE(ImmGetCompositionWindow(Imc, &Got));
  EXPECT_EQ(Got.dwStyle, CFS_POINT);
  EXPECT_EQ(Got.ptCurrentPos.x, 40);
  EXPECT_EQ(Got.ptCurrentPos.y, 25);
  LOGFONTA GotFont{};
  ASSERT_TRUE(ImmGetCompositionFontA(Imc, &GotFont));
  EXPECT_EQ(GotFont.lfHeight, -13);
  ImmReleaseContext(h, Imc);
  // No result outside a composition message's handling of another window; no context
  // for what is no window.
  HWND Other = Top(WS_POPUP | WS_VISIBLE, RECT{300, 100, 400, 200});
  HIMC OtherImc = ImmGetContext(Other);
  EXPECT_EQ(ImmGetCompositionStringA(OtherImc, GCS_RESULTSTR, nullptr, 0), 0);
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
}

}  // namespace
