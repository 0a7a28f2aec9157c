// Global memory and the clipboard: ownership, text conversions, registered formats,
// the viewer chain and the native clipboard bridge.
#include <cstdio>
#include <cstring>

#include "platform/ClipboardManager.h"
#include "platform/ClipboardRead.h"
#include "platform/CodePages.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class ClipboardTest : public UserTest {
 protected:
  static HGLOBAL Block(const void* p, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), p, n);
    GlobalUnlock(h);
    return h;
  }
  static std::string Bytes(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s(p);
    GlobalUnlock(h);
    return s;
  }
  static std::u16string Wide(HANDLE h) {
    const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
    std::u16string s(p);
    GlobalUnlock(h);
    return s;
  }
};

TEST_F(ClipboardTest, GlobalMemoryBlocks) {
  HGLOBAL m = GlobalAlloc(GHND, 10);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 10u);
  auto* p = static_cast<char*>(GlobalLock(m));
  EXPECT_EQ(p[9], 0) << "GMEM_ZEROINIT";
  EXPECT_EQ(GlobalFlags(m) & GMEM_LOCKCOUNT, 1u);
  std::strcpy(p, "abc");
  GlobalUnlock(m);
  m = GlobalReAlloc(m, 1000, GMEM_MOVEABLE);
  EXPECT_EQ(GlobalSize(m), 1000u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(m)), "abc") << "contents survive a resize";
  GlobalUnlock(m);
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalSize(m), 0u) << "a freed handle is no longer valid";
  HGLOBAL fixed = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block's handle is its address";
  EXPECT_EQ(GlobalHandle(fixed), fixed);
  GlobalFree(fixed);
}

TEST_F(ClipboardTest, TextRoundTripsBetweenCodePagesWithCyrillic) {
  HWND h = Top(WS_POPUP);
  const std::string cp1251 = Cp1251("Привет, world");
  const std::u16string wide = u"Привет, world";
  struct Case {
    UINT put;
  };
  for (UINT put : {CF_TEXT, CF_UNICODETEXT}) {
    SCOPED_TRACE(put);
    ASSERT_TRUE(OpenClipboard(h));
    ASSERT_TRUE(EmptyClipboard());
    if (put == CF_TEXT)
      SetClipboardData(CF_TEXT, Block(cp1251.c_str(), cp1251.size() + 1));
    else
      SetClipboardData(CF_UNICODETEXT, Block(wide.c_str(), (wide.size() + 1) * 2));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), h);
    for (UINT f : {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT}) EXPECT_TRUE(IsClipboardFormatAvailable(f)) << f;
    EXPECT_EQ(CountClipboardFormats(), 3);
    ASSERT_TRUE(OpenClipboard(h));
    HANDLE t = GetClipboardData(CF_TEXT);
    HANDLE u = GetClipboardData(CF_UNICODETEXT);
    HANDLE o = GetClipboardData(CF_OEMTEXT);
    ASSERT_TRUE(t && u && o);
    EXPECT_EQ(Bytes(t), cp1251);
    EXPECT_EQ(Wide(u), wide);
    EXPECT_EQ(Bytes(o), "\x8F\xE0\xA8\xA2\xA5\xE2, world") << "CP866";
    std::vector<UINT> formats;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
    EXPECT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats.front(), put) << "the owner's own format comes first";
    CloseClipboard();
  }
  // The text reaches the native clipboard as UTF-8.
  EXPECT_EQ(klv::platform::headless::NativeClipboardText(), "Привет, world");
}

TEST_F(ClipboardTest, OwnershipEmptyingAndPrivateFormats) {
  HWND a = Top(WS_POPUP);
  HWND b = Top(WS_POPUP);
  UINT fmt = RegisterClipboardFormat("KlvEdit Control Block Type");
  EXPECT_EQ(RegisterClipboardFormat("KLVEDIT CONTROL BLOCK TYPE"), fmt);
  const char block[] = {1, 0, 2, 0, 3};
  ASSERT_TRUE(OpenClipboard(a));
  EmptyClipboard();
  SetClipboardData(fmt, Block(block, sizeof block));
  CloseClipboard();
  DWORD seq = GetClipboardSequenceNumber();
  EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(b));
  HANDLE d = GetClipboardData(fmt);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GlobalSize(d), sizeof block);
  EXPECT_EQ(std::memcmp(GlobalLock(d), block, sizeof block), 0) << "binary data with NUL bytes survives";
  GlobalUnlock(d);
  rec.seen.clear();
  EmptyClipboard();
  EXPECT_EQ(rec.Count(WM_DESTROYCLIPBOARD, a), 1) << "the old owner hears of it";
  EXPECT_EQ(GetClipboardOwner(), b);
  EXPECT_FALSE(OpenClipboard(a)) << "someone else has it open";
  CloseClipboard();
  EXPECT_GT(GetClipboardSequenceNumber(), seq);
  EXPECT_FALSE(CloseClipboard()) << "not open";
  EXPECT_EQ(SetClipboardData(CF_TEXT, Block("x", 2)), nullptr) << "setting needs an open clipboard";
}

// The registered HTML and RTF formats reach the native clipboard under their MIME types:
// the HTML format's page (without its offset envelope) as UTF-8, RTF as it is.
TEST_F(ClipboardTest, HtmlAndRtfFormatsGoToTheNativeClipboardByMimeType) {
  const UINT html = RegisterClipboardFormat("HTML Format"), rtf = RegisterClipboardFormat("Rich Text Format");
  const std::string page = "<p>" + Cp1251("я") + "</p>";
  char envelope[128];
  std::snprintf(envelope, sizeof envelope, "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\n", 55,
                int(55 + page.size()));
  const std::string block = std::string(envelope) + page;
  ASSERT_EQ(std::string(envelope).size(), 55u);
  const std::string rtfText = "{\\rtf1 \\'FF}";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(html, Block(block.c_str(), block.size() + 1));
  SetClipboardData(rtf, Block(rtfText.c_str(), rtfText.size() + 1));
  CloseClipboard();
  EXPECT_EQ(klv::platform::headless::NativeClipboardItem("text/html"), "<p>\xD1\x8F</p>");
  EXPECT_EQ(klv::platform::headless::NativeClipboardItem("text/rtf"), rtfText);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  // A plain text copy replaces them.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("plain", 6));
  CloseClipboard();
  EXPECT_EQ(klv::platform::headless::NativeClipboardText(), "plain");
  EXPECT_EQ(klv::platform::headless::NativeClipboardItem("text/html"), "");
}

TEST_F(ClipboardTest, ViewerChainIsToldOfChanges) {
  HWND first = Top(WS_POPUP);
  HWND second = Top(WS_POPUP);
  HWND next1 = nullptr;
  // Each viewer passes the notice on to the next, as viewers must.
  rec.handlers[WM_DRAWCLIPBOARD] = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (h == second && next1) SendMessage(next1, m, wp, lp);
    return 0;
  };
  EXPECT_EQ(SetClipboardViewer(first), nullptr);
  next1 = SetClipboardViewer(second);
  EXPECT_EQ(next1, first);
  EXPECT_EQ(GetClipboardViewer(), second);
  rec.seen.clear();
  OpenClipboard(first);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("abc", 4));
  CloseClipboard();
  EXPECT_EQ(rec.Count(WM_DRAWCLIPBOARD, second), 1);
  EXPECT_EQ(rec.Count(WM_DRAWCLIPBOARD, first), 1);
  // Another program takes the clipboard.
  rec.seen.clear();
  klv::platform::headless::SetForeignClipboardText("снаружи");
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_DRAWCLIPBOARD, second), 1);
  OpenClipboard(first);
  HANDLE t = GetClipboardData(CF_TEXT);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bytes(t), Cp1251("снаружи"));
  CloseClipboard();
  // Leaving the chain: the first viewer is told to relink.
  rec.seen.clear();
  ChangeClipboardChain(first, nullptr);
  auto cc = rec.Of(WM_CHANGECBCHAIN);
  ASSERT_EQ(cc.size(), 1u);
  EXPECT_EQ(cc[0].hwnd, second);
  EXPECT_EQ(reinterpret_cast<HWND>(cc[0].wParam), first);
  ChangeClipboardChain(second, nullptr);
  EXPECT_EQ(GetClipboardViewer(), nullptr);
}

TEST_F(ClipboardTest, AnotherProgramsTextIsReadOnceAndReplacesWhatWeHeld) {
  using klv::platform::ClipboardRead;
  using klv::platform::LastClipboardRead;
  namespace hl = klv::platform::headless;
  HWND w = Top(WS_POPUP);
  const UINT Private = RegisterClipboardFormat("Test Private Block");
  OpenClipboard(w);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("ours", 5));
  SetClipboardData(Private, Block("\1ours", 6));
  CloseClipboard();
  ASSERT_TRUE(IsClipboardFormatAvailable(Private));

  // Another program takes the clipboard: our private block is gone at once (a paste
  // must not find it and then fail to get it), and its text is read once, when a paste
  // asks for the data; asking whether there is text does not wait for that program.
  hl::SetForeignClipboardText("снаружи");
  kt::PumpMessages();
  const int Before = hl::NativeClipboardReads();
  EXPECT_FALSE(IsClipboardFormatAvailable(Private));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(hl::NativeClipboardReads(), Before);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(GetClipboardData(Private), nullptr);
  HANDLE t = GetClipboardData(CF_TEXT);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bytes(t), Cp1251("снаружи"));
  EXPECT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(hl::NativeClipboardReads() - Before, 1);
  EXPECT_EQ(LastClipboardRead(), ClipboardRead::Ok);

  // Failed reads give no text, say why, and never bring back what we held. A read that
  // may go better later is tried again at the next paste; one that cannot is said again
  // without reading.
  struct Case {
    const char* name;
    ClipboardRead result;
    int readsForTwoPastes;
    bool textAfter;  // IsClipboardFormatAvailable(CF_TEXT) after the first paste
  } cases[] = {
      {"no answer", ClipboardRead::NoAnswer, 2, true},
      {"stalled", ClipboardRead::Stalled, 2, true},
      {"cancelled", ClipboardRead::Cancelled, 2, true},
      {"too large", ClipboardRead::TooLarge, 1, false},
  };
  for (const Case& c : cases) {
    hl::SetForeignClipboardText("unread", c.result);
    kt::PumpMessages();
    const int Reads = hl::NativeClipboardReads();
    for (int Paste = 0; Paste < 2; ++Paste) {
      ASSERT_TRUE(OpenClipboard(w));
      EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << c.name;
      EXPECT_EQ(LastClipboardRead(), c.result) << c.name;
      CloseClipboard();
      EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT) != FALSE, c.textAfter) << c.name;
    }
    if (!c.textAfter) {
      EXPECT_EQ(LastClipboardRead(), c.result) << c.name;
    }
    EXPECT_EQ(hl::NativeClipboardReads() - Reads, c.readsForTwoPastes) << c.name;
    EXPECT_EQ(klv::platform::ClipboardReadMessage(c.result).empty(), c.result == ClipboardRead::Cancelled) << c.name;
  }
  // Text of our own again: nothing of the failure stays.
  OpenClipboard(w);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("again", 6));
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(LastClipboardRead(), ClipboardRead::Ok);
}

// A paste typed right after another program copied may be handled before the notice of
// that copy: it still gets that program's text, never what was held before, and the
// notice coming later reads nothing again.
TEST_F(ClipboardTest, APasteAheadOfTheNoticeOfANewOwnerGetsTheNewText) {
  namespace hl = klv::platform::headless;
  HWND w = Top(WS_POPUP);
  struct Case {
    const char* name;
    const char* ours;  // what this program held before (null: nothing)
    bool askFirst;     // the paste asks IsClipboardFormatAvailable before opening
  } cases[] = {
      {"held nothing", nullptr, true},
      {"held text of its own", "ours", true},
      {"held text of its own, data asked at once", "ours", false},
  };
  for (const Case& c : cases) {
    if (c.ours) {
      ASSERT_TRUE(OpenClipboard(w)) << c.name;
      EmptyClipboard();
      SetClipboardData(CF_TEXT, Block(c.ours, std::strlen(c.ours) + 1));
      CloseClipboard();
    }
    kt::PumpMessages();
    const DWORD Sequence = GetClipboardSequenceNumber();
    // The notice is queued, not handled: no message is pumped before the paste.
    hl::SetForeignClipboardText("вставка");
    const int Reads = hl::NativeClipboardReads();
    if (c.askFirst) EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << c.name;
    ASSERT_TRUE(OpenClipboard(w)) << c.name;
    HANDLE t = GetClipboardData(CF_TEXT);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(Bytes(t), Cp1251("вставка")) << c.name;
    CloseClipboard();
    EXPECT_EQ(hl::NativeClipboardReads() - Reads, 1) << c.name;
    // The notice comes: the change is counted once, and a paste after it is answered from
    // what was read.
    kt::PumpMessages();
    EXPECT_EQ(GetClipboardSequenceNumber() - Sequence, 1u) << c.name;
    ASSERT_TRUE(OpenClipboard(w)) << c.name;
    t = GetClipboardData(CF_TEXT);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(Bytes(t), Cp1251("вставка")) << c.name;
    CloseClipboard();
    EXPECT_EQ(hl::NativeClipboardReads() - Reads, 1) << c.name;
  }
}

// X drops a selection with its owner: at exit what we hold is handed to a clipboard manager
// when one runs, and only what we hold.
TEST_F(ClipboardTest, OurTextIsHandedToAClipboardManagerWhenOneRuns) {
  HWND a = Top(WS_POPUP);
  ASSERT_TRUE(OpenClipboard(a));
  EmptyClipboard();
  const std::string Text = Cp1251("Длинный\r\nтекст");
  SetClipboardData(CF_TEXT, Block(Text.c_str(), Text.size() + 1));
  CloseClipboard();
  using klv::platform::ClipboardHandOver;
  kt::SetClipboardManager(false);
  EXPECT_EQ(klv::platform::HandClipboardToManager(), ClipboardHandOver::NoManager);
  kt::SetClipboardManager(true, false);
  EXPECT_EQ(klv::platform::HandClipboardToManager(), ClipboardHandOver::Refused);
  kt::SetClipboardManager(true);
  EXPECT_EQ(klv::platform::HandClipboardToManager(), ClipboardHandOver::Saved);
  EXPECT_EQ(kt::ClipboardManagerSaved(), "Длинный\r\nтекст");
  kt::ForeignClipboard("someone else's");
  kt::PumpMessages();
  kt::SetClipboardManager(true);
  EXPECT_EQ(klv::platform::HandClipboardToManager(), ClipboardHandOver::NotOurs);
  EXPECT_EQ(kt::ClipboardManagerSaved(), "");
  kt::SetClipboardManager(false);
}

}  // namespace
