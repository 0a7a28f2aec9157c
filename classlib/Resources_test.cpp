// The built-in resource table and loading bitmaps from it.
#include "classlib/Resources.h"

#include <gtest/gtest.h>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

namespace {

// The sizes are pinned in pixels, so replacing one of these bitmap files with one of other
// dimensions means changing this table too.
TEST(Resources, BitmapsAreFoundByNameInAnyCase) {
  struct Case {
    const char* Name;
    int32_t Width, Height;
  } const Cases[] = {
      {"KlvEditWrapped", 15, 14},
      {"KLVEDITWRAPPED", 15, 14},
      {"KlvEditInternalImages", 110, 14},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Asserted rather than expected, since the load below would throw for a missing name and hide
    // which check failed.
    ASSERT_NE(FindResourceData(C.Name, rkBitmap), nullptr);
    EXPECT_EQ(FindResourceData(C.Name, rkCursor), nullptr);  // kinds are apart
    TBitmap B;
    B.LoadFromResourceName(nullptr, C.Name);
    EXPECT_EQ(B.GetWidth(), C.Width);
    EXPECT_EQ(B.GetHeight(), C.Height);
  }
}

TEST(Resources, TheGlyphsHaveTheirMaskColourInTheCorner) {
  // Both glyph bitmaps are drawn with lime as the transparent colour.
  for (const char* Name : {"KlvEditWrapped", "KlvEditInternalImages"}) {
    TBitmap B;
    B.LoadFromResourceName(nullptr, Name);
    EXPECT_EQ(B.GetTransparentColor(), clLime) << Name;
  }
}

TEST(Resources, AMissingResourceIsReportedByName) {
  TBitmap B;
  // The size set here is the marker for the check near the end: after both failed loads the bitmap
  // must still be 2 wide, so a failed load leaves the old picture alone.
  B.SetSize(2, 2);
  try {
    B.LoadFromResourceName(nullptr, "NoSuchBitmap");
    // Reached only when the load returns normally; an exception of another type leaves the test
    // body and fails it as well.
    ADD_FAILURE() << "found";
  } catch (const EResNotFound& E) {
    EXPECT_EQ(E.Message(), "Resource NoSuchBitmap not found");
  }
  EXPECT_THROW(B.LoadFromResourceID(nullptr, 4242), EResNotFound);
  EXPECT_EQ(B.GetWidth(), 2);
  // Cursor lookup reports a missing name by its result, where the bitmap loads throw.
  EXPECT_EQ(LoadCursorResource("NoSuchCursor"), nullptr);
}

TEST(Resources, EveryBitmapInTheTableLoads) {
  size_t Count = 0;
  const TResourceData* Table = ResourceTable(Count);
  for (size_t i = 0; i < Count; ++i) {
    if (Table[i].Kind != rkBitmap) continue;
    SCOPED_TRACE(Table[i].Name);
    TBitmap B;
    EXPECT_NO_THROW(B.LoadFromResourceName(nullptr, Table[i].Name));
    EXPECT_FALSE(B.GetEmpty());
  }
}

TEST(Resources, EveryCursorLoadsWithItsMaskAndHotSpot) {
  size_t Count = 0, Cursors = 0;
  const TResourceData* Table = ResourceTable(Count);
  for (size_t i = 0; i < Count; ++i) {
    if (Table[i].Kind != rkCursor) continue;
    SCOPED_TRACE(Table[i].Name);
    ++Cursors;
    TIcon I;
    // The length is passed explicitly because the data is binary: a string built from the pointer
    // alone would end at the first zero byte.
    TStringStream S(std::string(reinterpret_cast<const char*>(Table[i].Data), Table[i].Size));
    I.LoadFromStream(&S);
    EXPECT_EQ(I.GetWidth(), 32);
    EXPECT_EQ(I.GetHeight(), 32);
    EXPECT_LT(I.GetHotSpot().x, 32);
    EXPECT_NE(LoadCursorResource(Table[i].Name), nullptr);
  }
  // Keeps the loop from passing without having checked anything. It is a lower bound, so adding
  // cursors does not break the test.
  EXPECT_GE(Cursors, 14u);
  TIcon Hand;
  TStringStream S(std::string(reinterpret_cast<const char*>(FindResourceData("KD_HANDPOINT", rkCursor)->Data),
                              FindResourceData("KD_HANDPOINT", rkCursor)->Size));
  Hand.LoadFromStream(&S);
  // The two coordinates differ, so a reader that swapped them would be caught here.
  EXPECT_EQ(Hand.GetHotSpot().x, 11);
  EXPECT_EQ(Hand.GetHotSpot().y, 0);
}

TEST(Resources, TheNumberedCursorsOfTheControlsExist) {
  // The controls register these by number at start-up; every one must be there.
  for (const char* Name :
       {"KC_DRAGCOPYCURSOR", "KC_FULLSCROLLCURSOR", "KC_HORSCROLLCURSOR", "KC_VERSCROLLCURSOR", "KC_UPSCROLLCURSOR",
        "KC_RIGHTSCROLLCURSOR", "KC_DOWNSCROLLCURSOR", "KC_LEFTSCROLLCURSOR", "KC_REMOVECURSOR", "KC_VERTSIZECURSOR",
        "KC_HORZSIZECURSOR", "KC_MULTIDRAGCURSOR", "KC_NODROPCURSOR", "KC_DRAGCURSOR"})
    EXPECT_NE(LoadCursorResource(Name), nullptr) << Name;
}

TEST(ResourceStrings, NumberedTextsOfTheControls) {
  struct Case {
    int32_t Id;
    const char* Text;
  } const Cases[] = {{38905, "&OK"},
                     {38914, "Cu&t"},
                     {38925, "Save to file..."},
                     {38947, "NOW"},
                     {65198, "Drag to make this menu float"}};
  for (const Case& C : Cases) EXPECT_EQ(LoadStr(C.Id), C.Text) << C.Id;
  // The preset value shows that a failed lookup leaves the caller's string untouched.
  std::string S = "kept";
  EXPECT_FALSE(FindResourceString(12345678, S));
  EXPECT_EQ(S, "kept");
  EXPECT_EQ(LoadStr(12345678), "");
}

TEST(ResourceStrings, FileFormat) {
  std::map<int32_t, std::string> T;
  klv::classlib::ParseResourceStrings(
      "# a comment\r\n"
      "1 plain text\r\n"
      "2 two\\nlines\\tand a tab and a \\\\ backslash\n"
      "-3 negative number\n"
      "\n"
      "4\n"  // no text: not a text line
      "x5 not a number\n"
      "99999999999 too large\n"
      "6  leading space kept\n"
      "7 Файл\n"
      "1 a later line wins",
      T);
  // The five keys are 1, 2, -3, 6 and 7; the repeated 1 counts once. The size is checked first
  // because operator[] below would insert any key that is missing.
  EXPECT_EQ(T.size(), 5u);
  EXPECT_EQ(T[1], "a later line wins");
  // The parser receives a backslash followed by a letter, as the doubled backslashes in the
  // literal above stand for single ones, and turns each pair into one character.
  EXPECT_EQ(T[2], "two\nlines\tand a tab and a \\ backslash");
  EXPECT_EQ(T[-3], "negative number");
  // Only the first space separates number and text, so the second one belongs to the text.
  EXPECT_EQ(T[6], " leading space kept");
  EXPECT_EQ(T[7], Cp1251("Файл"));
  EXPECT_EQ(T[7].size(), 4u);  // one byte per letter
}

}  // namespace

TEST(Resources, LoadCursorFindsTheProgramsOwnCursors) {
  const HINSTANCE Program = GetModuleHandle(nullptr);
  const HCURSOR Hand = LoadCursor(Program, "KD_HANDPOINT");
  // Must stop here on failure: two failed lookups would both give nullptr and pass the equality
  // checks below.
  ASSERT_NE(Hand, nullptr);
  EXPECT_EQ(Hand, LoadCursor(Program, "kd_handpoint"));  // one handle per resource
  EXPECT_EQ(Hand, LoadCursorResource("KD_HANDPOINT"));
  EXPECT_EQ(LoadCursor(Program, "NoSuchCursor"), nullptr);
  // A cursor of the same name is not an icon.
  EXPECT_EQ(LoadIcon(Program, "KD_HANDPOINT"), nullptr);
  // The standard cursors still come from the system.
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), Hand);
  // MAKEINTRESOURCE carries the number in the pointer value itself, so the lookup must recognise
  // it as a number and not read it as a string.
  EXPECT_EQ(LoadCursor(Program, MAKEINTRESOURCE(4242)), nullptr);
}
