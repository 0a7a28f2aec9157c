/*
 * Renders text through the GDI-style calls onto small canvases and checks the pixels, extents and
 * metrics that come back. Most tests share a fixture that keeps a 13-pixel Courier New selected,
 * whose 8-pixel advance makes expected positions plain arithmetic: four characters are 32 pixels
 * wide. Drawing is judged by finding inked columns, ink boxes and colour counts, so a test refills
 * the canvas with white before it draws again. Further tests cover the sharing of realized fonts,
 * font enumeration, quarter-turn text, glyphs taken from another face and scaled mapping modes;
 * these create their own DCs and fonts or call the font functions directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/gdi_font.h"
#include "platform/gdi_test_util.h"
#include "platform/TestSupport.h"

using namespace klv::platform::testing;

namespace {

// A negative height asks for the character height and a positive one for the cell height.
// Smoothing is off by default, so glyph pixels have the plain text colour and can be counted by
// exact comparison. The caller owns the font and must deselect it before deleting it.
HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false,
               bool strike = false, BYTE quality = NONANTIALIASED_QUALITY) {
  return CreateFont(height, 0, 0, 0, weight, italic, underline, strike, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, face);
}

// Each test gets a fresh canvas, font and metrics. The background mode starts as TRANSPARENT, so
// what shows is glyph ink unless a test switches to OPAQUE or asks for a filled rectangle.
class TextTest : public ::testing::Test {
 protected:
  TextTest() : c(400, 120) {
    font = MakeFont("Courier New", -13);
    old = SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    // Metrics describe the font selected at the time of the call, so this has to follow
    // SelectObject.
    GetTextMetrics(c.dc(), &tm);
  }
  // The previous font goes back first because a font must not be deleted while a DC has it
  // selected. The canvas is a member, so its DC still exists while this body runs.
  ~TextTest() override {
    SelectObject(c.dc(), old);
    DeleteObject(font);
  }
  // Starts of the runs of inked columns (left to right) between rows y0 and y1.
  std::vector<int> InkRunStarts(int y0, int y1) {
    // A column counts as inked if a pixel in rows [y0, y1) is not white, and a start is recorded
    // where an inked column follows a blank one. Ink in columns 12-14 and 20-22 gives {12, 20}.
    // Glyphs that touch merge into one run, so tests that count glyphs need letters with a gap
    // between them.
    std::vector<int> starts;
    bool prev = false;
    for (int x = 0; x < c.w(); ++x) {
      bool ink = false;
      for (int y = y0; y < y1 && !ink; ++y) ink = c.At(x, y) != kWhite;
      if (ink && !prev) starts.push_back(x);
      prev = ink;
    }
    return starts;
  }
  Canvas c;
  HFONT font;
  HGDIOBJ old;
  TEXTMETRIC tm{};
};

// Realized fonts are shared by the logical fonts that differ only in what does not change
// the glyphs (the face name's case, the escapement within the same quarter turn), and kept
// apart by every attribute that does.
TEST(FontCache, OneRealizedFontPerDistinctLogicalFont) {
  // Sharing is tested by pointer identity: two logical fonts share a realized font when
  // RealizeFont returns the same FontInstance for both.
  LOGFONTA Base{};
  Base.lfHeight = -13;
  Base.lfWeight = FW_NORMAL;
  Base.lfCharSet = DEFAULT_CHARSET;
  Base.lfQuality = NONANTIALIASED_QUALITY;
  std::strcpy(Base.lfFaceName, "Courier New");
  struct Case {
    const char* Name;
    void (*Change)(LOGFONTA&);
    bool Same;
  };
  // Each row alters one attribute of a fresh copy of Base, so a failure points at that attribute.
  // Escapements are in tenths of a degree: 300 is 30 degrees and stays with the unrotated font,
  // while 900 is a full quarter turn and needs its own.
  const Case Cases[] = {
      {"face name in another case", [](LOGFONTA& L) { std::strcpy(L.lfFaceName, "COURIER new"); }, true},
      {"escapement within the quarter", [](LOGFONTA& L) { L.lfEscapement = 300; }, true},
      {"another face", [](LOGFONTA& L) { std::strcpy(L.lfFaceName, "Arial"); }, false},
      {"height", [](LOGFONTA& L) { L.lfHeight = -14; }, false},
      {"height sign", [](LOGFONTA& L) { L.lfHeight = 13; }, false},
      {"width", [](LOGFONTA& L) { L.lfWidth = 7; }, false},
      {"weight", [](LOGFONTA& L) { L.lfWeight = FW_BOLD; }, false},
      {"italic", [](LOGFONTA& L) { L.lfItalic = 1; }, false},
      {"underline", [](LOGFONTA& L) { L.lfUnderline = 1; }, false},
      {"strike-out", [](LOGFONTA& L) { L.lfStrikeOut = 1; }, false},
      {"character set", [](LOGFONTA& L) { L.lfCharSet = RUSSIAN_CHARSET; }, false},
      {"pitch and family", [](LOGFONTA& L) { L.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; }, false},
      {"smoothing", [](LOGFONTA& L) { L.lfQuality = ANTIALIASED_QUALITY; }, false},
      {"a quarter turn", [](LOGFONTA& L) { L.lfEscapement = 900; }, false},
  };
  klv::platform::gdi::FontInstance* Plain = klv::platform::gdi::RealizeFont(Base);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(klv::platform::gdi::RealizeFont(Base), Plain);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    LOGFONTA Other = Base;
    C.Change(Other);
    klv::platform::gdi::FontInstance* Got = klv::platform::gdi::RealizeFont(Other);
    ASSERT_NE(Got, nullptr);
    EXPECT_EQ(Got == Plain, C.Same);
    // Asking again must find the same instance. Without this check, the rows that expect a
    // different font would also pass if nothing were cached at all.
    EXPECT_EQ(klv::platform::gdi::RealizeFont(Other), Got);
  }
}

TEST_F(TextTest, CourierNewTenPointMetrics) {
  // 10 pt at 96 dpi is a character height of 13 pixels.
  EXPECT_EQ(10 * GetDeviceCaps(c.dc(), LOGPIXELSY) / 72, 13);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // Height less internal leading is the character height, which is what the requested -13 stands
  // for.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  EXPECT_GE(tm.tmExternalLeading, 0);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // clear means fixed pitch
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  // The font was requested with DEFAULT_CHARSET; the metrics report the character set that was
  // settled on.
  EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(tm.tmOverhang, 0);
  // Every printable Windows-1251 character, Cyrillic included, has the same width.
  int widths[256];
  ASSERT_TRUE(GetCharWidth32(c.dc(), 0, 255, widths));
  for (int ch = 0x20; ch < 256; ++ch) {
    // 0x7F is a control character and 0x98 is unassigned in Windows-1251, so neither is held to
    // the common width.
    if (ch == 0x7F || ch == 0x98) continue;
    ASSERT_EQ(widths[ch], 8) << "char " << ch;
  }
  ABC abc[256];
  ASSERT_TRUE(GetCharABCWidths(c.dc(), 0x20, 0xFF, abc));
  // Index 0 holds character 0x20, so the range 0x20 to 0xFF fills 0xE0 (224) entries and the rest
  // of the array stays unset. A, B and C add up to the full advance, even where A or C is
  // negative.
  for (int i = 0; i < 0xE0; ++i)
    ASSERT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, 8) << "char " << i + 0x20;
  char face[LF_FACESIZE];
  GetTextFace(c.dc(), LF_FACESIZE, face);
  EXPECT_STREQ(face, "Courier New");
}

TEST_F(TextTest, ProportionalBoldItalicAndCellHeight) {
  HFONT arial = MakeFont("Arial", -16, FW_BOLD, true);
  SelectObject(c.dc(), arial);
  TEXTMETRIC t;
  GetTextMetrics(c.dc(), &t);
  EXPECT_TRUE(t.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means variable pitch
  EXPECT_EQ(t.tmWeight, FW_BOLD);
  EXPECT_EQ(t.tmItalic, 1);
  EXPECT_EQ(t.tmHeight, t.tmAscent + t.tmDescent);
  SIZE i, w;
  GetTextExtentPoint32(c.dc(), "i", 1, &i);
  GetTextExtentPoint32(c.dc(), "W", 1, &w);
  EXPECT_LT(i.cx, w.cx);
  // A positive height asks for the cell height.
  HFONT cell = MakeFont("Arial", 20);
  SelectObject(c.dc(), cell);
  GetTextMetrics(c.dc(), &t);
  // Here the 20 pixels include the internal leading, unlike the negative heights used elsewhere.
  EXPECT_EQ(t.tmHeight, 20);
  // Selecting the fixture's font releases `cell`, and selecting `cell` had already released
  // `arial`, so both can now be deleted.
  SelectObject(c.dc(), font);
  DeleteObject(arial);
  DeleteObject(cell);
}

TEST_F(TextTest, AdvanceArrayPlacesEveryGlyph) {
  const char* text = "IIIII";
  // Each entry is the distance from one character's origin to the next. The glyphs are identical,
  // so their left bearings cancel out and the ink starts lie at 0, 12, 32, 41 and 56 from the
  // first. The last entry, 10, moves no drawn glyph.
  INT dx[5] = {12, 20, 9, 15, 10};
  ExtTextOut(c.dc(), 10, 10, 0, nullptr, text, 5, dx);
  std::vector<int> starts = InkRunStarts(10, 10 + tm.tmHeight);
  ASSERT_EQ(starts.size(), 5u);
  int sum = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(starts[static_cast<size_t>(i)] - starts[0], sum) << i;
    sum += dx[i];
  }
  // Without an array the natural (monospace) advance applies.
  c.Fill(kWhite);
  ExtTextOut(c.dc(), 10, 10, 0, nullptr, text, 5, nullptr);
  starts = InkRunStarts(10, 10 + tm.tmHeight);
  ASSERT_EQ(starts.size(), 5u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(starts[static_cast<size_t>(i)] - starts[static_cast<size_t>(i - 1)], 8);
  // Character extra spacing adds to every natural advance.
  c.Fill(kWhite);
  SetTextCharacterExtra(c.dc(), 3);
  ExtTextOut(c.dc(), 10, 10, 0, nullptr, text, 5, nullptr);
  starts = InkRunStarts(10, 10 + tm.tmHeight);
  ASSERT_EQ(starts.size(), 5u);
  // Each advance is now 8 + 3 = 11, and four advances separate the first and last glyph, giving
  // 44.
  EXPECT_EQ(starts[4] - starts[0], 4 * 11);
  SIZE sz;
  GetTextExtentPoint32(c.dc(), text, 5, &sz);
  // The extent counts the extra after the last character too: 55, not 52.
  EXPECT_EQ(sz.cx, 5 * 11);
  SetTextCharacterExtra(c.dc(), 0);
}

TEST_F(TextTest, OpaqueRectangleClippingAndBackground) {
  SetBkColor(c.dc(), kRed);
  RECT r{20, 20, 60, 40};
  // The fill does not depend on there being text, nor on the background mode, which is still
  // TRANSPARENT here. Right and bottom edges are exclusive, so the rectangle covers 40 by 20
  // pixels.
  ExtTextOut(c.dc(), 22, 22, ETO_OPAQUE, &r, "", 0, nullptr);
  EXPECT_EQ(c.InkBox(kWhite), r);
  EXPECT_EQ(c.Count(kRed), 40 * 20);
  // ETO_CLIPPED keeps the glyphs inside the rectangle.
  c.Fill(kWhite);
  RECT clip{0, 0, 20, 100};
  // Eight cells from x = 2 would reach x = 66, so the text must be cut at the rectangle's right
  // edge.
  ExtTextOut(c.dc(), 2, 2, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
  EXPECT_LE(c.InkBox(kWhite).right, 20);
  EXPECT_GT(c.Count(kBlack), 0);
  // OPAQUE background mode fills the character cells.
  c.Fill(kWhite);
  SetBkMode(c.dc(), OPAQUE);
  TextOut(c.dc(), 5, 6, "ab", 2);
  // The background colour is still red from above, which makes the two 8-pixel cells visible over
  // their full height and not just where the letters have ink.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{5, 6, 5 + 16, 6 + tm.tmHeight}));
  SetBkMode(c.dc(), TRANSPARENT);
}

TEST_F(TextTest, AlignmentFlagsAndCurrentPosition) {
  struct Case {
    UINT align;
    int x, y;
    // The text is 4 * 8 = 32 pixels wide, so for a reference x of 100 right alignment gives 68 to
    // 100 and centring gives 84 to 116.
    int wantLeft, wantRight;  // extent box of the 4-char text: [wantLeft, wantRight)
  } cases[] = {
      {TA_LEFT | TA_TOP, 100, 10, 100, 132},    {TA_RIGHT | TA_TOP, 100, 10, 68, 100},
      {TA_CENTER | TA_TOP, 100, 10, 84, 116},   {TA_LEFT | TA_BASELINE, 100, 50, 100, 132},
      {TA_LEFT | TA_BOTTOM, 100, 60, 100, 132},
  };
  for (const Case& k : cases) {
    c.Fill(kWhite);
    SetTextAlign(c.dc(), k.align);
    TextOut(c.dc(), k.x, k.y, "HHHH", 4);
    RECT ink = c.InkBox(kWhite);
    EXPECT_GE(ink.left, k.wantLeft) << k.align;
    EXPECT_LE(ink.right, k.wantRight) << k.align;
    // The slack of 4 pixels allows for the blank left bearing of "H", yet still catches text
    // placed half a cell off.
    EXPECT_LT(ink.left, k.wantLeft + 4) << k.align;
    // TA_BASELINE includes the TA_BOTTOM bit, so it is tested first and by comparing the whole
    // value; a plain test for TA_BOTTOM would also match baseline alignment.
    int base = (k.align & TA_BASELINE) == TA_BASELINE ? k.y
               : (k.align & TA_BOTTOM)                ? k.y - tm.tmDescent
                                                      : k.y + tm.tmAscent;
    EXPECT_EQ(ink.bottom, base) << k.align;  // "H" stands on the baseline
  }
  // TA_UPDATECP: the second call continues where the first ended.
  c.Fill(kWhite);
  SetTextAlign(c.dc(), TA_UPDATECP);
  MoveToEx(c.dc(), 10, 10, nullptr);
  // With TA_UPDATECP the coordinates passed are ignored and the current position is used, so both
  // calls can pass 0, 0. Two calls of two characters move it by 32 pixels.
  TextOut(c.dc(), 0, 0, "II", 2);
  TextOut(c.dc(), 0, 0, "II", 2);
  POINT cur;
  GetCurrentPositionEx(c.dc(), &cur);
  EXPECT_EQ(cur.x, 10 + 32);
  std::vector<int> starts = InkRunStarts(0, 40);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[3] - starts[0], 24);
  SetTextAlign(c.dc(), TA_LEFT | TA_TOP);
}

TEST_F(TextTest, ExtentsFitAndPartialWidths) {
  SIZE s;
  GetTextExtentPoint32(c.dc(), "hello", 5, &s);
  EXPECT_EQ(s.cx, 40);
  EXPECT_EQ(s.cy, tm.tmHeight);
  int fit = -1;
  INT partial[5];
  // Three characters take 24 pixels and four would take 32, so 27 fits three. The partial widths
  // are still given for all five characters, past the point where the limit is reached.
  GetTextExtentExPoint(c.dc(), "hello", 5, 27, &fit, partial, &s);
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(partial[0], 8);
  EXPECT_EQ(partial[4], 40);
  // Windows-1251 bytes with a NUL in the middle are measured by count, not by NUL.
  const char bytes[3] = {'\xC0', '\0', '\xFF'};
  GetTextExtentPoint32(c.dc(), bytes, 3, &s);
  EXPECT_EQ(s.cx, 24);
  // Cyrillic letters render with ink.
  TextOut(c.dc(), 10, 10, Cp1251("АБВ").c_str(), 3);
  // One run for each of the three letters shows that the glyphs are present and kept apart.
  EXPECT_EQ(InkRunStarts(10, 30).size(), 3u);
  // The UTF-16 form agrees.
  SIZE w;
  GetTextExtentPoint32W(c.dc(), u"\u0410\u0411\u0412", 3, &w);
  EXPECT_EQ(w.cx, 24);
}

TEST_F(TextTest, UnderlineAndStrikeOutAreLines) {
  HFONT u = MakeFont("Courier New", -13, FW_NORMAL, false, true, true);
  SelectObject(c.dc(), u);
  TextOut(c.dc(), 10, 10, "    ", 4);  // spaces: only the lines show
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 10 + 32);
  int full = 0;
  // A row counts when all 32 pixels of the four cells are black, so the lines must run unbroken
  // across the spaces.
  for (int y = 10; y < 10 + tm.tmHeight; ++y)
    if (c.Count(kBlack, RECT{10, y, 42, y + 1}) == 32) ++full;
  EXPECT_GE(full, 2);  // one underline row and one strike-out row at least
  EXPECT_GT(ink.top, 10 + tm.tmAscent / 3);
  EXPECT_GT(ink.bottom, 10 + tm.tmAscent);  // the underline is below the baseline
  SelectObject(c.dc(), font);
  DeleteObject(u);
}

TEST_F(TextTest, ClippedToSurfaceDCVisibleArea) {
  klv::platform::Surface s(60, 30);
  s.Fill(0xFFFFFF);
  // The region lets through columns 10 to 29. Seven cells are 56 pixels wide, so the text crosses
  // both of its sides and each one is put to the test.
  HDC dc = klv::platform::CreateSurfaceDC(&s, POINT{5, 5}, klv::platform::Region(10, 0, 30, 30));
  SelectObject(dc, font);
  TextOut(dc, 0, 0, "WWWWWWW", 7);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if (x < 10 || x >= 30) {
        ASSERT_EQ(s.At(x, y), 0xFFFFFFu) << x << "," << y;
      }
  // The DC draws into `s`, so it is released while the surface still exists, and before the
  // fixture deletes the font selected into it.
  klv::platform::ReleaseSurfaceDC(dc);
}

// ---- DrawText -----------------------------------------------------------------

TEST_F(TextTest, DrawTextCalcRect) {
  struct Case {
    const char* text;
    UINT fmt;
    // Wrapping follows from this width. In 60 pixels "aaa bbb" (56) fits but a third word does
    // not, giving two lines; the space at the break adds no width. At width 0 each word gets a
    // line of its own. With DT_EDITCONTROL a long word is split as well: 40 pixels hold five
    // characters, giving "longw", "ordhe" and "re x".
    int width;      // rectangle width given
    // A single "&" is a prefix and takes no width, so "&File" measures 32, or 40 with DT_NOPREFIX,
    // while "&&" counts as one character. A tab moves to the next multiple of eight average
    // widths, so "a\tb" is 64 + 8 = 72.
    int wantWidth;  // resulting width
    int wantLines;
  } cases[] = {
      {"hello", DT_SINGLELINE, 300, 40, 1},
      {"one\ntwo words\nx", 0, 300, 72, 3},
      {"aaa bbb ccc ddd", DT_WORDBREAK, 60, 56, 2},
      {"aaa bbb ccc ddd", DT_WORDBREAK, 0, 24, 4},
      {"a\tb", DT_EXPANDTABS | DT_SINGLELINE, 300, 8 * 8 + 8, 1},
      {"&File", DT_SINGLELINE, 300, 32, 1},
      {"&File", DT_SINGLELINE | DT_NOPREFIX, 300, 40, 1},
      {"a&&b", DT_SINGLELINE, 300, 24, 1},
      {"longwordhere x", DT_WORDBREAK | DT_EDITCONTROL, 40, 40, 3},
  };
  for (const Case& k : cases) {
    // The rectangle starts with no height, so DT_CALCRECT has to work out the bottom edge itself,
    // while left and top must stay where they are.
    RECT r{10, 20, 10 + k.width, 20};
    int h = DrawText(c.dc(), k.text, -1, &r, k.fmt | DT_CALCRECT);
    EXPECT_EQ(h, k.wantLines * tm.tmHeight) << k.text;
    EXPECT_EQ(r.left, 10) << k.text;
    EXPECT_EQ(r.top, 20) << k.text;
    EXPECT_EQ(r.right - r.left, k.wantWidth) << k.text;
    EXPECT_EQ(r.bottom - r.top, k.wantLines * tm.tmHeight) << k.text;
  }
  EXPECT_EQ(c.Count(kWhite), 400 * 120);  // measuring draws nothing
  // DrawTextEx takes the tab size in average character widths.
  char tabbed[] = "a\tb";
  DRAWTEXTPARAMS p{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
  RECT r{0, 0, 300, 0};
  DrawTextEx(c.dc(), tabbed, -1, &r, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT, &p);
  // The tab stop is at 4 * 8 = 32, and "b" adds 8.
  EXPECT_EQ(r.right, 4 * 8 + 8);
  // DT_TABSTOP takes it from the format's second byte (which then holds no flags).
  RECT d{0, 0, 300, 30};
  DrawText(c.dc(), "a\tb", -1, &d, DT_EXPANDTABS | DT_SINGLELINE | DT_TABSTOP | (4 << 8));
  std::vector<int> starts = InkRunStarts(0, 30);
  ASSERT_EQ(starts.size(), 2u);
  // Dividing and multiplying by 8 rounds the ink start down to its cell's edge, which removes the
  // left bearing: a start of 33 becomes 32.
  EXPECT_EQ(starts[1] / 8 * 8, 32);
}

// A tab counts as a break character: one at the start of a line narrower than it used to
// give an empty line without moving on, for ever.
TEST_F(TextTest, WordWrapMovesOnAfterABreakAtTheLineStart) {
  for (const char* text : {"\tetl2niab", "x\r\n\tab cd", "\t\t\tz"}) {
    // No character fits in a rectangle of zero width, which forces a break decision at each line
    // start.
    RECT r{0, 0, 0, 0};
    int h = DrawText(c.dc(), text, -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(h, 0) << text;
    // Each line must use up at least one character, so the nine characters of "\tetl2niab" can
    // give at most nine lines.
    EXPECT_LE(h, static_cast<int>(std::strlen(text)) * tm.tmHeight) << text;
  }
}

TEST_F(TextTest, DrawTextEllipsesAndModifyString) {
  struct Case {
    const char* text;
    UINT flag;
    // Ten cells hold "Hello w..." exactly. DT_WORD_ELLIPSIS drops the partly fitting word and
    // leaves "Hello...". For the path, "C:", the dots and "\file.txt" make 2 + 3 + 9 = 14 cells.
    // Text that already fits is not changed.
    const char* want;
  } cases[] = {
      {"Hello wonderful world", DT_END_ELLIPSIS, "Hello w..."},
      {"Hello wonderful world", DT_WORD_ELLIPSIS, "Hello..."},
      {"C:\\dir\\subdir\\file.txt", DT_PATH_ELLIPSIS, "C:...\\file.txt"},
      {"short", DT_END_ELLIPSIS, "short"},
  };
  for (const Case& k : cases) {
    // DT_MODIFYSTRING writes the shortened text back, so the buffer must be writable and have room
    // beyond the text.
    char buf[64];
    std::strcpy(buf, k.text);
    // 10 characters fit: 80 pixels, or 14 for the path.
    int w = (k.flag == DT_PATH_ELLIPSIS) ? 14 * 8 : 10 * 8;
    RECT r{0, 0, w, 20};
    c.Fill(kWhite);
    DrawText(c.dc(), buf, -1, &r, k.flag | DT_SINGLELINE | DT_MODIFYSTRING | DT_NOPREFIX);
    EXPECT_STREQ(buf, k.want) << k.text;
    EXPECT_LE(c.InkBox(kWhite).right, w) << k.text;
    EXPECT_EQ(static_cast<int>(InkRunStarts(0, 20).size()) > 0, true);
  }
  // Without DT_MODIFYSTRING the caller's text stays as it was.
  char buf[64] = "Hello wonderful world";
  RECT r{0, 0, 80, 20};
  DrawText(c.dc(), buf, -1, &r, DT_END_ELLIPSIS | DT_SINGLELINE);
  EXPECT_STREQ(buf, "Hello wonderful world");
}

TEST_F(TextTest, PathEllipsisShortensPathsOfAnyLengthKeepingTheirNames) {
  for (size_t Length : {size_t{40}, size_t{400}, size_t{4000}}) {
    std::string path = "/home";
    while (path.size() + 9 < Length) path += "/folder";
    // For a length of 40 the loop grows the path through 5, 12, 19 and 26 to 33 characters, and
    // the name brings it to 42. The lengths are therefore approximate.
    path += "/name.txt";
    std::vector<char> buf(path.begin(), path.end());
    // DT_MODIFYSTRING may add up to four characters, so there is room for those and the
    // terminating NUL.
    buf.resize(path.size() + 5, 0);
    RECT r{0, 0, 25 * 8, 20};
    DrawText(c.dc(), buf.data(), -1, &r,
             DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_MODIFYSTRING | DT_NOPREFIX | DT_CALCRECT);
    const std::string shown(buf.data());
    // The result is 25 characters, exactly the rectangle's 200 pixels. It is the same for each
    // length because the paths differ only in how many middle folders are dropped. DT_CALCRECT
    // draws nothing, but the string is still modified.
    EXPECT_EQ(shown, "/home/folder/.../name.txt") << Length;
    EXPECT_LE(r.right, 25 * 8) << Length;
  }
}

TEST_F(TextTest, DrawTextPrefixUnderlineAndAlignment) {
  RECT r{10, 10, 200, 40};
  DrawText(c.dc(), "&File", -1, &r, DT_SINGLELINE);
  // The first row below the baseline is 10 + tmAscent; the underline is expected one row further
  // down.
  int uy = 10 + tm.tmAscent + 1;
  // The underline spans the "F" cell only.
  EXPECT_EQ(c.Count(kBlack, RECT{10, uy, 18, uy + 1}), 8);
  EXPECT_EQ(c.Count(kBlack, RECT{18, uy, 60, uy + 1}), 0);
  c.Fill(kWhite);
  // DT_HIDEPREFIX still consumes the "&" but draws no underline.
  DrawText(c.dc(), "&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(c.Count(kBlack, RECT{10, uy, 18, uy + 1}), 0);
  // Right, centre and vertical centre place the text box inside the rectangle.
  struct Case {
    UINT fmt;
    int left, top;
  } cases[] = {
      {DT_SINGLELINE | DT_RIGHT, 200 - 32, 10},
      {DT_SINGLELINE | DT_CENTER, 10 + (190 - 32) / 2, 10},
      {DT_SINGLELINE | DT_VCENTER, 10, 10 + (30 - tm.tmHeight) / 2},
      {DT_SINGLELINE | DT_BOTTOM, 10, 40 - tm.tmHeight},
  };
  // With an opaque red background the ink box equals the text box, so positions can be compared
  // exactly. The rectangle is 190 by 30, so centring 32 pixels puts the left edge at 10 + 79 = 89,
  // and right alignment puts it at 168.
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kRed);
  for (const Case& k : cases) {
    c.Fill(kWhite);
    DrawText(c.dc(), "abcd", -1, &r, k.fmt);
    EXPECT_EQ(c.InkBox(kWhite), (RECT{k.left, k.top, k.left + 32, k.top + tm.tmHeight})) << k.fmt;
  }
  SetBkMode(c.dc(), TRANSPARENT);
}

TEST_F(TextTest, EditControlHidesAPartlyVisibleLastLine) {
  // The second line lacks its last three rows, so it is only partly visible.
  RECT r{0, 0, 100, tm.tmHeight * 2 - 3};
  DrawText(c.dc(), "one\ntwo", -1, &r, 0);
  EXPECT_GT(c.InkBox(kWhite).bottom, tm.tmHeight);  // the clipped second line shows in part
  c.Fill(kWhite);
  DrawText(c.dc(), "one\ntwo", -1, &r, DT_EDITCONTROL);
  EXPECT_LE(c.InkBox(kWhite).bottom, tm.tmHeight);
  EXPECT_GT(c.Count(kBlack), 0);
}

TEST_F(TextTest, DrawTextClipsUnlessNoClip) {
  RECT r{10, 10, 30, 30};
  DrawText(c.dc(), "WWWWWWWW", -1, &r, DT_SINGLELINE);
  EXPECT_LE(c.InkBox(kWhite).right, 30);
  c.Fill(kWhite);
  DrawText(c.dc(), "WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  // Eight cells from x = 10 end near 74, well past the rectangle's right edge at 30.
  EXPECT_GT(c.InkBox(kWhite).right, 60);
}

// What the enumeration reports of one family.
struct EnumeratedFamily {
  // `face` is limited to LF_FACESIZE - 1 characters; `fullName` can hold a longer name.
  std::string face, fullName;
  DWORD type = 0;
  BYTE pitch = 0;
};

std::vector<EnumeratedFamily> EnumerateFamilies(const char* only = "") {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<EnumeratedFamily> out;
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, only);
  EnumFontFamiliesEx(
      dc, &lf,
      [](const LOGFONT* f, const TEXTMETRIC*, DWORD type, LPARAM p) -> int {
        // The LOGFONT is the first member of an ENUMLOGFONTEX, so the same pointer also leads to
        // the full name.
        const auto* e = reinterpret_cast<const ENUMLOGFONTEX*>(f);
        // The callback captures nothing so that it can convert to a plain function pointer; the
        // result vector reaches it through the LPARAM. The names are copied into strings, and the
        // mask keeps just the two pitch bits.
        reinterpret_cast<std::vector<EnumeratedFamily>*>(p)->push_back(
            {f->lfFaceName, reinterpret_cast<const char*>(e->elfFullName), type,
             static_cast<BYTE>(f->lfPitchAndFamily & 3)});
        return 1;
      },
      reinterpret_cast<LPARAM>(&out), 0);
  DeleteDC(dc);
  return out;
}

TEST(Fonts, EnumerationListsInstalledAndClassicNames) {
  const std::vector<EnumeratedFamily> names = EnumerateFamilies();
  // Returns a pointer into `names`, or null if the family is not listed, so it is valid only as
  // long as that vector is.
  auto find = [&](const char* n) -> const EnumeratedFamily* {
    for (const EnumeratedFamily& e : names)
      if (e.face == n) return &e;
    return nullptr;
  };
  struct Case {
    const char* name;
    DWORD type;
    BYTE pitch;
  } const cases[] = {
      {"Courier New", TRUETYPE_FONTTYPE, FIXED_PITCH},
      {"Arial", TRUETYPE_FONTTYPE, VARIABLE_PITCH},
      {"Liberation Mono", TRUETYPE_FONTTYPE, FIXED_PITCH},
      {"Liberation Serif", TRUETYPE_FONTTYPE, VARIABLE_PITCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnumeratedFamily* e = find(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->pitch, c.pitch);
  }
  for (const EnumeratedFamily& e : names)
    EXPECT_TRUE(e.type == TRUETYPE_FONTTYPE || e.type == RASTER_FONTTYPE || e.type == 0) << e.face;
  // Asking for one face gives that face only; a callback returning 0 stops.
  EXPECT_EQ(EnumerateFamilies("Courier New").size(), 1u);
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  int calls = 0;
  EnumFontFamiliesEx(
      dc, &lf,
      [](const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM p) -> int {
        ++*reinterpret_cast<int*>(p);
        return 0;
      },
      reinterpret_cast<LPARAM>(&calls), 0);
  // Several families were found above, so a single call shows that returning 0 ended the
  // enumeration.
  EXPECT_EQ(calls, 1);
  DeleteDC(dc);
}

TEST(Fonts, FamiliesAreNamedInWindows1251OrLeftOut) {
  const std::string dir = std::string(klv::testing::SourceDir()) + "/testdata/fonts/";
  ASSERT_TRUE(klv::platform::gdi::AddAppFontFile(dir + "cyrillic-family.bdf"));
  ASSERT_TRUE(klv::platform::gdi::AddAppFontFile(dir + "japanese-family.bdf"));
  const std::string cyrillic = Cp1251("Келвора Растр");
  const std::string japanese = "ケルボラ";  // fontconfig's UTF-8, which no Windows-1251 name spells
  bool listed = false;
  for (const EnumeratedFamily& e : EnumerateFamilies()) {
    listed = listed || e.face == cyrillic;
    EXPECT_NE(e.face, japanese) << "a name Windows-1251 cannot hold is left out, not passed on garbled";
  }
  EXPECT_TRUE(listed) << "a Cyrillic name is given in Windows-1251";
}

TEST(Fonts, ABitmapFamilyWithALongNameIsListedCutWithItsTypeFromTheFormat) {
  const std::string whole = "Kelvora Test Bitmap Family With A Long Name";
  const std::string fixture = std::string(klv::testing::SourceDir()) + "/testdata/fonts/long-family.bdf";
  ASSERT_TRUE(klv::platform::gdi::AddAppFontFile(fixture));
  // LF_FACESIZE is 32 including the NUL, so 31 characters remain: "Kelvora Test Bitmap Family
  // With".
  const std::string cut = whole.substr(0, LF_FACESIZE - 1);
  const EnumeratedFamily* found = nullptr;
  // `found` points into this vector, so the list is kept in a variable and not used as a
  // temporary.
  const std::vector<EnumeratedFamily> names = EnumerateFamilies();
  for (const EnumeratedFamily& e : names)
    if (e.fullName == whole) found = &e;
  ASSERT_NE(found, nullptr) << "a name of 32 characters or more is listed";
  EXPECT_EQ(found->face, cut);
  EXPECT_EQ(found->type, static_cast<DWORD>(RASTER_FONTTYPE)) << "BDF is a bitmap format";
  EXPECT_EQ(found->pitch, FIXED_PITCH);
  EXPECT_EQ(klv::platform::gdi::FamilyOfCutName(cut), whole);
  // A name that was not cut gives an empty result, so callers can tell the two cases apart.
  EXPECT_EQ(klv::platform::gdi::FamilyOfCutName("Liberation Mono"), "");
  EXPECT_EQ(EnumerateFamilies(cut.c_str()).size(), 1u) << "asked for by the cut name";
}

}  // namespace

namespace {

TEST(RotatedText, QuarterTurnEscapements) {
  struct Case {
    // Tenths of a degree, counter-clockwise, so 900 makes the text run upwards.
    LONG esc;
    // expected ink box edges relative to the reference point (50, 80); a = ascent
    int which;
  } cases[] = {{900, 1}, {1800, 2}, {2700, 3}};
  for (const Case& k : cases) {
    Canvas c(160, 160);
    HFONT f = CreateFont(-13, 0, k.esc, k.esc, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                         "Courier New");
    HGDIOBJ of = SelectObject(c.dc(), f);
    SetBkMode(c.dc(), TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc(), &tm);
    TextOut(c.dc(), 50, 80, "HHHH", 4);
    RECT ink = c.InkBox(kWhite);
    int a = tm.tmAscent;
    switch (k.which) {
      case 1:  // bottom to top: "H" stands on a baseline at x = 50 + ascent
        // The letters' tops point left and the cell extends right from x = 50. The right edge is
        // exclusive, so ink standing on the baseline ends exactly at 50 + ascent. The four
        // advances run upwards, from y = 80 to 48.
        EXPECT_EQ(ink.right, 50 + a);
        EXPECT_GE(ink.left, 50);
        EXPECT_LE(ink.bottom, 80);
        EXPECT_GE(ink.top, 80 - 32);
        EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
        break;
      case 2:  // upside down, running left
        // After a half turn the cell extends up from y = 80, so the baseline becomes the top edge
        // of the ink.
        EXPECT_EQ(ink.top, 80 - a);
        EXPECT_LE(ink.right, 50);
        EXPECT_GE(ink.left, 50 - 32);
        break;
      default:  // top to bottom: baseline at x = 50 - ascent
        EXPECT_EQ(ink.left, 50 - a);
        EXPECT_LE(ink.right, 50);
        EXPECT_GE(ink.top, 80);
        EXPECT_LE(ink.bottom, 80 + 32);
        EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
    }
    // The extent is measured along the baseline whatever the angle.
    SIZE sz;
    GetTextExtentPoint32(c.dc(), "HHHH", 4, &sz);
    EXPECT_EQ(sz.cx, 32);
    SelectObject(c.dc(), of);
    DeleteObject(f);
  }
}

}  // namespace

namespace {

TEST(Fallback, CharactersMissingFromTheFaceComeFromAnother) {
  Canvas c(120, 40);
  HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
  HGDIOBJ of = SelectObject(c.dc(), f);
  SetBkMode(c.dc(), TRANSPARENT);
  // The snowman is not in the Arial stand-in but is installed elsewhere; the
  // missing-glyph box of the face would be a hollow rectangle instead.
  ABC snow{}, box{};
  ASSERT_TRUE(GetCharABCWidthsW(c.dc(), 0x2603, 0x2603, &snow));
  ASSERT_TRUE(GetCharABCWidthsW(c.dc(), 0xE000, 0xE000, &box));  // private use: no face has it
  // If the snowman had been replaced by the missing-glyph box, both ink widths would be equal.
  EXPECT_NE(snow.abcB, box.abcB);
  TextOutW(c.dc(), 5, 5, u"\u2603", 1);
  EXPECT_GT(c.Count(kBlack), 20);
  // A surrogate pair is one character: drawn once, with one advance.
  c.Fill(kWhite);
  SIZE one, pair;
  // The count is in UTF-16 units, so this one character is passed as 2, while GetCharWidth32W
  // below takes its code point.
  GetTextExtentPoint32W(c.dc(), u"\U0001F600", 2, &pair);
  GetCharWidth32W(c.dc(), 0x1F600, 0x1F600, reinterpret_cast<INT*>(&one.cx));
  EXPECT_EQ(pair.cx, one.cx);
  TextOutW(c.dc(), 5, 5, u"\U0001F600", 2);
  EXPECT_GT(c.Count(kBlack), 20);
  SelectObject(c.dc(), of);
  DeleteObject(f);
}

}  // namespace

namespace {

TEST(ScaledText, AnisotropicMappingScalesFontsAndAdvances) {
  // A print-preview style mapping: two logical units per pixel.
  Canvas c(300, 60);
  // The mode is set first because MM_TEXT ignores changes to the extents.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 200, 200, nullptr);
  SetViewportExtEx(c.dc(), 100, 100, nullptr);
  // 26 logical units come to 13 pixels, the size that has 8-pixel advances elsewhere in these
  // tests.
  HFONT f =
      CreateFont(-26, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Courier New");
  HGDIOBJ of = SelectObject(c.dc(), f);
  SetBkMode(c.dc(), TRANSPARENT);
  TEXTMETRIC tm;
  GetTextMetrics(c.dc(), &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 16);  // 8 pixels, in logical units
  SIZE s;
  GetTextExtentPoint32(c.dc(), "abc", 3, &s);
  EXPECT_EQ(s.cx, 48);
  INT dx[4] = {20, 20, 20, 20};  // 10 pixels each
  ExtTextOut(c.dc(), 20, 20, 0, nullptr, "IIII", 4, dx);
  std::vector<int> starts;
  bool prev = false;
  // The canvas is scanned in pixels, which the mapping mode does not affect. Advances of 20
  // logical units must therefore show up 10 pixels apart.
  for (int x = 0; x < 300; ++x) {
    bool ink = false;
    for (int y = 0; y < 60 && !ink; ++y) ink = c.At(x, y) != kWhite;
    if (ink && !prev) starts.push_back(x);
    prev = ink;
  }
  ASSERT_EQ(starts.size(), 4u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(starts[static_cast<size_t>(i)] - starts[static_cast<size_t>(i - 1)], 10);
  EXPECT_GE(starts[0], 10);
  // Logical x = 20 is pixel 10; the remaining slack allows for the left bearing of "I".
  EXPECT_LT(starts[0], 14);
  SelectObject(c.dc(), of);
  DeleteObject(f);
}

}  // namespace
