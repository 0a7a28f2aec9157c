// The wide edit over a UTF-16 window: typing any character, the class library's 8-bit
// view of it, the window's text both ways, a re-created window, the posted selection,
// the 8-bit fallback; the character encoding past the key handling; caption holders.
#include "shell/VxUnicodeControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace {

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

// Fixture that owns a form with one wide edit on it and records what reaches OnKeyPress. Make is
// called by the tests instead of a SetUp, because some tests must change a setting or use another
// control before a window is made.
class WideEditTest : public ControlTest {
 protected:
  void Make() {
    Form = PlainForm(300, 100);
    Edit = new TWideEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 200, 24);
    // OnKeyPress gets the 8-bit key, so Seen shows the class library's view of typing while
    // GetTextW shows what the edit stored.
    Edit->OnKeyPress = MakeEvent(this, &WideEditTest::KeyPressed);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  // The form goes first, while the windows it owns are still of the kind they were made as. The
  // switch is process-wide, so it is put back for the tests that follow, even after a failed
  // assertion.
  void TearDown() override {
    Form.reset();
    SetUnicodeWindowsAvailable(true);
    ControlTest::TearDown();
  }
  // The cast through uint8_t matters where char is signed: 0xFF would otherwise be recorded as -1
  // and never equal the expected value.
  void KeyPressed(TObject*, char& Key) { Seen.push_back(static_cast<uint8_t>(Key)); }
  void Type(std::initializer_list<char32_t> Chars) {
    for (char32_t C : Chars) pt::TypeCharacter(C);
    Pump();
  }
  TOwned<TForm> Form;
  TWideEdit* Edit = nullptr;
  std::vector<int> Seen;
};

// The two views must part exactly at U+00FF: U+00E9 passes the key handling as itself, while
// U+044F and above show up there as 0xFF, yet the text holds the real character.
TEST_F(WideEditTest, TypedCharactersGoInWholeWhileTheClassLibrarySeesTheirEightBitForm) {
  Make();
  ASSERT_TRUE(IsWindowUnicode(Edit->GetHandle()));
  struct Case {
    const char* Name;
    char32_t Char;
    std::u16string Wide;  // what the edit holds after it
    int KeySeen;          // what OnKeyPress saw
  } const Cases[] = {
      {"ascii", U'a', u"a", 'a'},
      {"cyrillic ya", U'\u044F', u"\u044F", 0xFF},
      {"cjk", U'\u4E2D', u"\u4E2D", 0xFF},
      {"latin-1 e acute", U'\u00E9', u"\u00E9", 0xE9},
      {"outside the basic plane", U'\U0001F600', u"\U0001F600", 0xFF},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->SetTextW(u"");
    Seen.clear();
    Type({C.Char});
    EXPECT_EQ(Edit->GetTextW(), C.Wide);
    ASSERT_FALSE(Seen.empty());
    // Only the first key is compared, so the case outside the basic plane passes whatever number
    // of key events its two UTF-16 units give.
    EXPECT_EQ(Seen.front(), C.KeySeen);
  }
  // The class library's 8-bit text: what Windows-1251 holds, '?' for the rest.
  Edit->SetTextW(u"");
  Type({U'x', U'\u0436', U'\u4E2D', U'\U0001F600'});
  EXPECT_EQ(Edit->GetTextW(), u"x\u0436\u4E2D\U0001F600");
  // U+0436 has the Windows-1251 code 0xE6. The last two characters have none and give one "?"
  // each, although the second of them is a surrogate pair.
  EXPECT_EQ(Edit->GetText(), "x\xE6??");
  char Ansi[16] = {};
  GetWindowText(Edit->GetHandle(), Ansi, sizeof Ansi);
  EXPECT_EQ(std::string(Ansi), "x\xE6??");
  // Backspace takes the whole last character, and the caret steps over pairs.
  pt::KeyPress(VK_BACK);
  Pump();
  // One Backspace had to remove both units of the pair; half a pair left at the end would make
  // this comparison fail.
  EXPECT_EQ(Edit->GetTextW(), u"x\u0436\u4E2D");
}

// Each case sets the text by one route and then reads it by four: the control's wide text, the
// editing core, the 8-bit text and the window itself. U+00E9 is not in Windows-1251, hence "?t?"
// in the 8-bit view.
TEST_F(WideEditTest, TextSetEitherWayReachesBothViews) {
  Make();
  struct Case {
    const char* Name;
    std::function<void(TWideEdit*)> Set;
    std::u16string Wide;
    std::string Ansi;
  } const Cases[] = {
      {"SetTextW", [](TWideEdit* E) { E->SetTextW(u"a\u4E2Db"); }, u"a\u4E2Db", "a?b"},
      {"the class library's SetText", [](TWideEdit* E) { E->SetText("\xCF\xF0\xE8"); }, u"\u041F\u0440\u0438",
       "\xCF\xF0\xE8"},
      {"SetWindowTextW", [](TWideEdit* E) { SetWindowTextW(E->GetHandle(), u"\u00E9t\u00E9"); }, u"\u00E9t\u00E9",
       "?t?"},
      {"SetWindowText, 8-bit", [](TWideEdit* E) { SetWindowText(E->GetHandle(), "\xE6"); }, u"\u0436", "\xE6"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Set(Edit);
    EXPECT_EQ(Edit->GetTextW(), C.Wide);
    EXPECT_EQ(Edit->EditorTextW(), C.Wide);
    EXPECT_EQ(Edit->GetText(), C.Ansi);
    char16_t W[16] = {};
    GetWindowTextW(Edit->GetHandle(), W, 16);
    EXPECT_EQ(std::u16string(W), C.Wide);
  }
}

TEST_F(WideEditTest, ARecreatedWindowKeepsTheTextAndTheSubclassing) {
  Make();
  Edit->SetTextW(u"\u4E2D\u6587");
  // The window is destroyed directly, not through the control, so the text has to be saved by what
  // the control and its trap do on the window's own messages.
  DestroyWindow(Edit->GetHandle());
  Pump();
  EXPECT_FALSE(Edit->HandleAllocated());
  EXPECT_EQ(Edit->GetTextW(), u"\u4E2D\u6587") << "kept while there is no window";
  Edit->HandleNeeded();
  ASSERT_TRUE(IsWindowUnicode(Edit->GetHandle()));
  EXPECT_EQ(Edit->GetTextW(), u"\u4E2D\u6587");
  Edit->SetFocus();
  Pump();
  Seen.clear();
  // With everything selected, the typed character replaces the old text, so the result does not
  // depend on where the caret stands in the new window.
  Edit->SelectAll();
  Type({U'\u0416'});
  EXPECT_EQ(Edit->GetTextW(), u"\u0416");
  EXPECT_EQ(Seen, std::vector<int>{0xFF}) << "typing passes the trap of the new window too";
}

TEST_F(WideEditTest, TheClipboardCarriesTheWideTextBothWays) {
  Make();
  const std::u16string Text = u"a\u4E2D\U0001F600";
  // Reads the raw clipboard bytes as UTF-16 units. The buffer can hold a terminator and more after
  // the text, so the string ends at the first zero unit; memcpy avoids reading char16_t from a
  // char buffer.
  auto ClipboardWide = [] {
    const std::string B = Clipboard()->GetBuffer(CF_UNICODETEXT);
    std::u16string S(B.size() / 2, u'\0');
    std::memcpy(S.data(), B.data(), S.size() * 2);
    return S.substr(0, S.find(u'\0'));
  };
  struct Case {
    const char* Name;
    std::function<void()> Copy, Paste;
    bool Cuts;
  } const Cases[] = {
      {"ctrl+c, ctrl+v",
       [] {
         pt::KeyDown(VK_CONTROL);
         pt::KeyPress('C');
         pt::KeyUp(VK_CONTROL);
       },
       [] {
         pt::KeyDown(VK_CONTROL);
         pt::KeyPress('V');
         pt::KeyUp(VK_CONTROL);
       },
       false},
      {"ctrl+x, shift+insert",
       [] {
         pt::KeyDown(VK_CONTROL);
         pt::KeyPress('X');
         pt::KeyUp(VK_CONTROL);
       },
       [] {
         pt::KeyDown(VK_SHIFT);
         pt::KeyPress(VK_INSERT);
         pt::KeyUp(VK_SHIFT);
       },
       true},
      {"the window's messages", [this] { SendMessageW(Edit->GetHandle(), WM_CUT, 0, 0); },
       [this] { SendMessageW(Edit->GetHandle(), WM_PASTE, 0, 0); }, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->SetTextW(Text);
    Edit->SelectAll();
    C.Copy();
    Pump();
    EXPECT_EQ(ClipboardWide(), Text);
    EXPECT_EQ(Edit->GetTextW(), C.Cuts ? u"" : Text);
    // Emptied before pasting, so that the text found afterwards can only have come from the
    // clipboard, also in the case that copies without cutting.
    Edit->SetTextW(u"");
    C.Paste();
    Pump();
    EXPECT_EQ(Edit->GetTextW(), Text);
  }
  // What another program put there as text arrives whole.
  pt::ForeignClipboard("\xD0\xB6\xE4\xB8\xAD");  // UTF-8: zhe, a CJK character
  Pump();
  Edit->SetTextW(u"");
  Edit->PasteFromClipboardW();
  EXPECT_EQ(Edit->GetTextW(), u"\u0436\u4E2D");
}

// A handler hooked in front of the trap by somebody else: the trap finds itself further
// down the chain and neither hooks twice nor loses the later hook.
struct TLaterHook {
  TWndMethod Next;
  int Chars = 0;
  void Handle(TMessage& M) {
    if (M.Msg == WM_CHAR) ++Chars;
    Next(M);
  }
};

// The chain is window, Later, trap, control. Making the window anew subclasses it again, and the
// trap must then notice that it is still in the chain although it is no longer the front handler.
TEST_F(WideEditTest, AHookAddedAfterTheTrapStaysAndTheTrapIsNotDoubled) {
  Make();
  TLaterHook Later;
  // The current handler, the trap's, is saved before it is replaced; the other order would make
  // Later call itself without end.
  Later.Next = Edit->WindowProc;
  Edit->WindowProc = MakeEvent(&Later, &TLaterHook::Handle);
  DestroyWindow(Edit->GetHandle());
  Pump();
  Edit->HandleNeeded();
  Edit->SetFocus();
  Pump();
  EXPECT_TRUE(Edit->WindowProc == MakeEvent(&Later, &TLaterHook::Handle)) << "the later hook is kept in front";
  Seen.clear();
  Type({U'\u4E2D'});
  // Only the last character is looked at, since the point here is that the character arrived
  // whole.
  EXPECT_EQ(Edit->GetTextW().back(), u'\u4E2D');
  EXPECT_EQ(Seen, std::vector<int>{0xFF}) << "encoded once, seen once";
  EXPECT_EQ(Later.Chars, 1);
  // Later is a local of this test, while the form lives until TearDown. Leaving the hook in place
  // would send the closing window's messages to a dead object.
  Edit->WindowProc = Later.Next;  // the hook goes with this test
}

// The text has units 0 (U+00E9), 1 and 2 (the pair), then 3 to 5 (xyz). The range 1 to 4 therefore
// covers the pair and "x", which is 3 units but 2 characters.
TEST_F(WideEditTest, APostedSelectionCountsUtf16UnitsAndComesAfterWhatWasQueued) {
  Make();
  Edit->SetTextW(u"\u00E9\U0001F600xyz");  // 1 unit, 2 units, 3 units
  Edit->SetSelectionPosted(1, 4);
  EXPECT_NE(Edit->GetSelTextW(), u"\U0001F600x") << "nothing changes before the message is handled";
  Pump();
  DWORD A = 0, B = 0;
  SendMessageW(Edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&A), reinterpret_cast<LPARAM>(&B));
  EXPECT_EQ(A, 1u);
  EXPECT_EQ(B, 4u);
  EXPECT_EQ(Edit->GetSelTextW(), u"\U0001F600x");
  EXPECT_EQ(Edit->GetSelText(), "?x") << "the 8-bit form";

  // Unit 2 lies between the two halves of the pair. Both ends move back to 1, so no edit can split
  // the character.
  Edit->SetSelectionPosted(2, 2);  // inside the pair: the caret goes before it
  Pump();
  SendMessageW(Edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&A), reinterpret_cast<LPARAM>(&B));
  EXPECT_EQ(A, 1u);
  EXPECT_EQ(B, 1u);
  // The 8-bit selection text goes in as the character it stands for.
  Edit->SetSelectionPosted(1, 4);
  Pump();
  // 0xE6 stands for U+0436 and replaces the selected pair and "x", which leaves U+00E9, U+0436,
  // "yz".
  Edit->SetSelText("\xE6");
  EXPECT_EQ(Edit->GetTextW(), u"\u00E9\u0436yz");
}

TEST_F(WideEditTest, WithoutUtf16WindowsItIsAnOrdinaryEightBitEdit) {
  // Must come before Make: a window's kind is settled when it is made, and switching later would
  // not turn it into an 8-bit one.
  SetUnicodeWindowsAvailable(false);
  Make();
  EXPECT_FALSE(IsWindowUnicode(Edit->GetHandle()));
  const int Beeps = pt::BeepCount();
  Type({U'\u0436', U'\u4E2D', U'a'});
  EXPECT_EQ(Edit->GetText(),
            "\xE6"
            "a");
  EXPECT_EQ(Edit->GetTextW(), u"\u0436a");
  EXPECT_GT(pt::BeepCount(), Beeps) << "the character Windows-1251 cannot hold is refused";
  // The refused character is missing here as well, so it is stopped before OnKeyPress, and U+0436
  // arrives as its Windows-1251 code and not as 0xFF.
  EXPECT_EQ(Seen, (std::vector<int>{0xE6, 'a'}));
}

TEST_F(WideEditTest, SubclassingAnEightBitWindowIsRefused) {
  Form = PlainForm(300, 100);
  auto* Plain = new TEdit(Form.get());
  Plain->SetParent(Form.get());
  // The window has to exist first, so that the exception is about its kind and not about a missing
  // handle.
  Plain->HandleNeeded();
  try {
    SubClassUnicodeControl(Plain, "");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Pelmar Internal Error: SubClassUnicodeControl.Control is not Unicode.");
  }
}

// The encoded form keeps 0xFF in the low word and the character in the high word: 0x4E2D becomes
// 0x4E2D00FF. A typed U+00FF has a zero high word, which is how decoding tells the two apart.
TEST(WideChars, EncodeAndDecodeCarryTheCharacterPastEightBits) {
  struct Case {
    const char* Name;
    WPARAM In, Encoded, Decoded;
  } const Cases[] = {
      {"ascii stays", 'a', 'a', 'a'},
      {"latin-1 stays", 0xE9, 0xE9, 0xE9},
      {"above 0xFF moves up", 0x4E2D, 0x4E2D00FF, 0x4E2D},
      {"a real 0xFF stays", 0xFF, 0xFF, 0xFF},
      {"high word merged first", 0x00010041, 0x014100FF, 0x0141},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMessage M{WM_CHAR, C.In, 0, 0};
    EncodeWideChar(M);
    EXPECT_EQ(M.WParam, C.Encoded);
    // Decoding runs on the message just encoded, so each row checks the round trip as well as the
    // form in between.
    DecodeWideChar(M);
    EXPECT_EQ(M.WParam, C.Decoded);
  }
  // Both functions accept WM_CHAR alone, since in other messages WParam is not a character and
  // rewriting it would corrupt them.
  TMessage Other{WM_KEYDOWN, 'A', 0, 0};
  for (auto* F : {&EncodeWideChar, &DecodeWideChar}) {
    try {
      F(Other);
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& E) {
      EXPECT_STREQ(E.what(), "Assertion failure");
    }
  }
}

TEST(WideTexts, LocaleComparisonAndTheDialogFontName) {
  EXPECT_EQ(WideCompareLocale(u"abc", u"abc"), 0);
  EXPECT_EQ(WideCompareLocale(u"abc", u"abd"), -1);
  EXPECT_EQ(WideCompareLocale(u"\u0431", u"\u0430"), 1);
  EXPECT_TRUE(WideSameLocale(u"\u4E2D", u"\u4E2D"));
  // A comparison made through 8-bit text would see "?" on both sides and call these equal.
  EXPECT_FALSE(WideSameLocale(u"\u4E2D", u"?"));
  EXPECT_EQ(ShellDlgFontName(true, 5), "MS Shell Dlg 2");
  EXPECT_EQ(ShellDlgFontName(true, 4), "MS Shell Dlg");
  EXPECT_EQ(ShellDlgFontName(false, 5), "MS Shell Dlg");
}

TEST_F(WideEditTest, AHolderKeepsTheTextOfAControlWithoutAWindow) {
  Form = PlainForm(300, 100);
  auto* Label = new TLabel(Form.get());
  Label->SetParent(Form.get());
  SetWideText(Label, u"\u4E2D\u6587");
  EXPECT_EQ(GetWideText(Label), u"\u4E2D\u6587");
  EXPECT_EQ(Label->GetText(), "??");
  ASSERT_NE(FindCaptionHolder(Label), nullptr);
  Label->SetText("new");  // changed through the class library
  EXPECT_EQ(GetWideText(Label), u"new");
  // Two texts with the same 8-bit form: the control still sees a change.
  SetWideText(Label, u"\u4E2D");
  // Both texts are "?" in 8 bits, so comparing the 8-bit forms cannot reveal this change; the wide
  // text has to be stored regardless.
  SetWideText(Label, u"\u6587");
  EXPECT_EQ(GetWideText(Label), u"\u6587");
  EXPECT_EQ(Label->GetText(), "?");
  // The form owns the label and frees it, and the holder must leave the process-wide list at that
  // moment.
  Form.reset();
  EXPECT_EQ(FindCaptionHolder(Label), nullptr) << "the holder goes with its control";
}

}  // namespace
