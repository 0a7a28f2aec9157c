// The "RichEdit20A" window class: undo and redo of many steps, the EM_ messages and EN_
// notifications, lines of any length, the formatting rectangle and the selection bar,
// and the switch that refuses dropped text.
#include "platform/CodePages.h"
#include "platform/TextDrop.h"
#include "platform/user_test_util.h"
#include "platform/win32_richedit.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class RichEditTest : public UserTest {
 protected:
  HWND top = nullptr;
  HWND Make(DWORD style = 0, const char* text = "") {
    top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
    return CreateWindowEx(0, RICHEDIT_CLASSA, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 300, 200, top,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(9)), nullptr, nullptr);
  }
  static std::string Text(HWND h) {
    std::string s(static_cast<size_t>(GetWindowTextLength(h)) + 1, '\0');
    GetWindowText(h, s.data(), static_cast<int>(s.size()));
    s.resize(s.size() - 1);
    return s;
  }
  static std::pair<LONG, LONG> Sel(HWND h) {
    CHARRANGE r{};
    SendMessage(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return {r.cpMin, r.cpMax};
  }
  static void Replace(HWND h, const char* s) { SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(s)); }
};

TEST_F(RichEditTest, UndoAndRedoManySteps) {
  HWND e = Make(ES_MULTILINE);
  ASSERT_NE(e, nullptr);
  SetFocus(e);
  kt::TypeText("abc");  // consecutive typing is one step
  kt::PumpMessages();
  SendMessage(e, EM_SETSEL, 1, 2);
  Replace(e, "XY");
  kt::KeyPress(VK_RETURN);
  kt::PumpMessages();
  SendMessage(e, EM_SETSEL, 0, 1);
  kt::KeyPress(VK_DELETE);
  kt::PumpMessages();
  const std::vector<std::string> States = {"", "abc", "aXYc", "aXY\r\nc", "XY\r\nc"};
  ASSERT_EQ(Text(e), States.back());
  for (size_t I = States.size() - 1; I > 0; --I) {
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), States[I - 1]);
  }
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  for (size_t I = 1; I < States.size(); ++I) {
    EXPECT_TRUE(SendMessage(e, EM_CANREDO, 0, 0));
    EXPECT_TRUE(SendMessage(e, EM_REDO, 0, 0));
    EXPECT_EQ(Text(e), States[I]);
  }
  EXPECT_FALSE(SendMessage(e, EM_CANREDO, 0, 0));
  SendMessage(e, EM_UNDO, 0, 0);
  Replace(e, "!");  // a new change drops what could be redone
  EXPECT_FALSE(SendMessage(e, EM_CANREDO, 0, 0));
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  // Undo puts the selection back where it was before the change.
  SetWindowText(e, "hello");
  SendMessage(e, EM_SETSEL, 1, 4);
  Replace(e, "");
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "hello");
  EXPECT_EQ(Sel(e), (std::pair<LONG, LONG>{1, 4}));
}

TEST_F(RichEditTest, LimitSelectionAndSelectedText) {
  HWND e = Make();
  SendMessage(e, EM_EXLIMITTEXT, 0, 5);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 5);
  SetFocus(e);
  kt::TypeText("abcdefg");
  kt::PumpMessages();
  EXPECT_EQ(Text(e), "abcde");
  // A selection set backwards keeps the caret at its left end.
  CHARRANGE R{4, 1};
  SendMessage(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&R));
  EXPECT_EQ(Sel(e), (std::pair<LONG, LONG>{1, 4}));
  char Buf[16] = {};
  EXPECT_EQ(SendMessage(e, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(Buf)), 3);
  EXPECT_STREQ(Buf, "bcd");
  kt::KeyDown(VK_SHIFT);
  kt::KeyPress(VK_LEFT);  // the caret was at 1: the selection grows to the left
  kt::KeyUp(VK_SHIFT);
  kt::PumpMessages();
  EXPECT_EQ(Sel(e), (std::pair<LONG, LONG>{0, 4}));
}

TEST_F(RichEditTest, ChangeAndSelectionNotificationsFollowTheEventMask) {
  HWND e = Make();
  rec.seen.clear();
  Replace(e, "ab");
  EXPECT_EQ(rec.Count(WM_COMMAND), 0);  // no event mask: no EN_CHANGE
  EXPECT_EQ(rec.Count(WM_NOTIFY), 0);
  SendMessage(e, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  std::vector<std::pair<LONG, LONG>> Ranges;
  rec.handlers[WM_NOTIFY] = [&](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
    const auto* S = reinterpret_cast<const SELCHANGE*>(lp);
    if (S->nmhdr.code == EN_SELCHANGE) Ranges.push_back({S->chrg.cpMin, S->chrg.cpMax});
    return 0;
  };
  Replace(e, "c");
  SendMessage(e, EM_SETSEL, 0, 2);
  SendMessage(e, EM_SETSEL, 0, 2);  // no change, no notification
  ASSERT_EQ(rec.Count(WM_COMMAND), 1);
  EXPECT_EQ(HIWORD(rec.Of(WM_COMMAND)[0].wParam), EN_CHANGE);
  EXPECT_EQ(Ranges, (std::vector<std::pair<LONG, LONG>>{{3, 3}, {0, 2}}));
}

TEST_F(RichEditTest, LinesOfAnyLength) {
  const std::string Long(70000, 'x');
  HWND e = Make(ES_MULTILINE);
  SetWindowText(e, ("one\ntwo\r\n" + Long + "\r\n").c_str());
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 5, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_EXLINEFROMCHAR, 0, 11), 2);
  char Buf[8];
  const WORD Size = 8;
  std::memcpy(Buf, &Size, sizeof Size);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(Buf)), 3);
  EXPECT_EQ(std::string(Buf, 3), "two");
  const LONG Start = static_cast<LONG>(SendMessage(e, EM_LINEINDEX, 2, 0));
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(Start), 0), 70000);
  std::string Got(70001, '\0');
  TEXTRANGEA R{{Start, Start + 70000}, Got.data()};
  EXPECT_EQ(SendMessage(e, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&R)), 70000);
  EXPECT_EQ(Got.substr(0, 70000), Long);
  std::string Line;
  EXPECT_EQ(SendMessage(e, EM_GETLINETEXT, 2, reinterpret_cast<LPARAM>(&Line)), 70000);
  EXPECT_EQ(Line, Long);
  EXPECT_EQ(SendMessage(e, EM_GETLINETEXT, 3, reinterpret_cast<LPARAM>(&Line)), 0);
  EXPECT_EQ(Line, "");
  EXPECT_EQ(SendMessage(e, EM_GETLINETEXT, 4, reinterpret_cast<LPARAM>(&Line)), -1);
  // A single-line window keeps the first line of what is set.
  HWND s = CreateWindowEx(0, RICHEDIT_CLASSA, "a\r\nb", WS_CHILD, 0, 0, 50, 20, top, nullptr, nullptr, nullptr);
  EXPECT_EQ(Text(s), "a");
  EXPECT_EQ(SendMessage(s, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(RichEditTest, FormattingRectangleSelectionBarAndPassword) {
  HWND e = Make(ES_MULTILINE | ES_SELECTIONBAR, "first\r\nsecond\r\nthird");
  RECT F{};
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&F));
  EXPECT_EQ(F.left, 8 + 1);  // the selection bar and one pixel
  // A click in the bar selects the whole line under it, its line break included.
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 2));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(3, 2));
  EXPECT_EQ(Sel(e), (std::pair<LONG, LONG>{0, 7}));
  RECT Mine{20, 5, 200, 100};
  SendMessage(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&Mine));
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&F));
  EXPECT_EQ(F.left, 20);
  EXPECT_EQ(F.top, 5);
  SendMessage(e, EM_SETPASSWORDCHAR, '*', 0);
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessage(e, EM_SETSEL, 0, 5);
  SendMessage(e, WM_CUT, 0, 0);  // a password field gives nothing away
  EXPECT_EQ(Text(e), "first\r\nsecond\r\nthird");
  EXPECT_EQ(SendMessage(e, EM_SETTEXTMODE, TM_PLAINTEXT, 0), 0);
  EXPECT_EQ(SendMessage(e, EM_GETTEXTMODE, 0, 0), static_cast<LRESULT>(TM_PLAINTEXT));
}

TEST_F(RichEditTest, MultiLineWithoutAutoHScrollWrapsAtBlanks) {
  std::string Words;
  for (int I = 0; I < 40; ++I) Words += "word ";
  HWND w = Make(ES_MULTILINE, (Words + "\r\nnext").c_str());
  HWND n = CreateWindowEx(0, RICHEDIT_CLASSA, Words.c_str(), WS_CHILD | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0, 300, 200,
                          top, nullptr, nullptr, nullptr);
  auto Y = [](HWND h, size_t p) { return static_cast<SHORT>(HIWORD(SendMessage(h, EM_POSFROMCHAR, p, 0))); };
  auto X = [](HWND h, size_t p) { return static_cast<SHORT>(LOWORD(SendMessage(h, EM_POSFROMCHAR, p, 0))); };
  const size_t Far = Words.size() - 3;
  EXPECT_GT(Y(w, Far), Y(w, 0));                        // on a later row of the same line
  EXPECT_EQ(Y(n, Far), Y(n, 0));                        // no wrapping: one row
  EXPECT_EQ(SendMessage(w, EM_GETLINECOUNT, 0, 0), 2);  // lines stay the text's lines
  // Rows break after a blank: every row but the last starts a word.
  for (size_t P = 5; P < Words.size(); P += 5)
    if (Y(w, P) != Y(w, P - 1)) EXPECT_LT(X(w, P), 5) << P;
  // Down moves to the next row of the same line.
  SetFocus(w);
  SendMessage(w, EM_SETSEL, 0, 0);
  kt::KeyPress(VK_DOWN);
  kt::PumpMessages();
  const auto S = Sel(w);
  EXPECT_GT(S.first, 0);
  EXPECT_LT(S.first, static_cast<LONG>(Words.size()));
  size_t Second = 1;
  while (Y(w, Second) == Y(w, 0)) ++Second;
  EXPECT_EQ(Y(w, static_cast<size_t>(S.first)), Y(w, Second));
}

TEST_F(RichEditTest, ALineWiderThanTheWindowScrollsSidewaysByItsScrollBar) {
  const std::string Long(120, 'm');
  HWND w = Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, (Long + "\r\nshort").c_str());
  auto X = [&](size_t p) { return static_cast<SHORT>(LOWORD(SendMessage(w, EM_POSFROMCHAR, p, 0))); };
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &si));
  RECT client;
  GetClientRect(w, &client);
  const int Width = X(Long.size()) - X(0);  // the long line's width in pixels
  EXPECT_GE(si.nMax, Width);
  EXPECT_LT(static_cast<int>(si.nPage), Width);
  EXPECT_EQ(si.nPos, 0);
  const SHORT Start = X(0);
  struct TCase {
    const char* Name;
    WPARAM Code;
    int Shift;  // how far the text moved left of its start, -1: to the end
  } const Cases[] = {
      {"a line right", SB_LINERIGHT, 1},
      {"a page right", SB_PAGERIGHT, 2},
      {"to the thumb", MAKEWPARAM(SB_THUMBPOSITION, 40), 40},
      {"to the right end", SB_RIGHT, -1},
      {"to the left end", SB_LEFT, 0},
  };
  for (const TCase& C : Cases) {
    SendMessage(w, WM_HSCROLL, C.Code, 0);
    const int Moved = Start - X(0);
    ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, Moved) << C.Name;
    if (C.Shift == 1) EXPECT_GT(Moved, 0) << C.Name;
    if (C.Shift == 2) EXPECT_GE(Moved, static_cast<int>(si.nPage)) << C.Name;
    if (C.Shift == 40 || C.Shift == 0) EXPECT_EQ(Moved, C.Shift) << C.Name;
    if (C.Shift == -1) {
      EXPECT_LT(X(Long.size()), client.right) << C.Name;  // the line's end shows
      EXPECT_GT(X(Long.size()), client.right - 20) << C.Name;
    }
  }
  // A wrapping window has nothing to scroll sideways.
  HWND wrap = Make(ES_MULTILINE | WS_HSCROLL, (Long + " " + Long).c_str());
  const SHORT WrapStart = static_cast<SHORT>(LOWORD(SendMessage(wrap, EM_POSFROMCHAR, 0, 0)));
  SendMessage(wrap, WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessage(wrap, EM_POSFROMCHAR, 0, 0))), WrapStart);
}

TEST_F(RichEditTest, RightAndCentredLinesStartFurtherIn) {
  HWND l = Make(0, "ab");
  HWND r =
      CreateWindowEx(0, RICHEDIT_CLASSA, "ab", WS_CHILD | ES_RIGHT, 0, 40, 300, 20, top, nullptr, nullptr, nullptr);
  HWND c =
      CreateWindowEx(0, RICHEDIT_CLASSA, "ab", WS_CHILD | ES_CENTER, 0, 70, 300, 20, top, nullptr, nullptr, nullptr);
  auto X = [](HWND h) { return static_cast<SHORT>(LOWORD(SendMessage(h, EM_POSFROMCHAR, 0, 0))); };
  EXPECT_LT(X(l), 5);
  EXPECT_GT(X(r), 250);
  EXPECT_GT(X(c), 100);
  EXPECT_LT(X(c), 200);
  // A click at the right end of the right-aligned line lands after the text.
  const POINT End{298, 5};
  EXPECT_EQ(SendMessage(r, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&End)), 2);
}

TEST_F(RichEditTest, DroppedTextIsRefusedWhenSwitchedOff) {
  HWND e = Make(0, "ab");
  const POINT At{100 + 10 + 50, 100 + 10 + 8};
  const std::string Dropped = "zz";
  EXPECT_TRUE(klv::platform::TextDropAt(At, nullptr));
  SendMessage(e, EM_SETREFUSEDROP, TRUE, 0);
  EXPECT_FALSE(klv::platform::TextDropAt(At, nullptr));
  EXPECT_FALSE(klv::platform::TextDropAt(At, &Dropped));
  EXPECT_EQ(Text(e), "ab");
  SendMessage(e, EM_SETREFUSEDROP, FALSE, 0);
  EXPECT_TRUE(klv::platform::TextDropAt(At, &Dropped));
  EXPECT_EQ(Text(e), "abzz");
  klv::platform::TextDropLeave();
}

TEST_F(RichEditTest, CanPasteAndColours) {
  HWND e = Make();
  kt::ForeignClipboard("clip");
  kt::PumpMessages();
  EXPECT_TRUE(SendMessage(e, EM_CANPASTE, 0, 0));
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_FALSE(SendMessage(e, EM_CANPASTE, 0, 0));
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(e, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3))), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(e, EM_SETBKGNDCOLOR, 1, 0)), RGB(1, 2, 3));
}

// ES_OEMCONVERT: a typed character makes the round trip through the OEM code page, in the
// plain edit as in the rich edit; what 866 lacks comes back as its default character.
TEST_F(RichEditTest, OemStyleKeepsWhatTheOemCodePageHolds) {
  struct Case {
    const char* name;
    DWORD style;
    std::string typed, expected;
  };
  const Case cases[] = {
      {"latin and cyrillic stay", ES_OEMCONVERT, Cp1251("aй№"), Cp1251("aй№")},
      {"guillemet and Serbian dje lost", ES_OEMCONVERT, Cp1251("«Ђ»"), "???"},
      {"then upper case", ES_OEMCONVERT | ES_UPPERCASE, Cp1251("й«"), Cp1251("Й?")},
      {"without the style", 0, Cp1251("«Ђ»"), Cp1251("«Ђ»")},
  };
  for (const char* cls : {"EDIT", RICHEDIT_CLASSA}) {
    for (const Case& c : cases) {
      top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
      HWND h = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | c.style, 10, 10, 300, 40, top,
                              nullptr, nullptr, nullptr);
      for (char ch : c.typed) SendMessage(h, WM_CHAR, static_cast<unsigned char>(ch), 0);
      EXPECT_EQ(Text(h), c.expected) << cls << ": " << c.name;
      DestroyWindow(top);
    }
  }
}

}  // namespace
