/*
 * Checks the font sharing, the per-style handles and the fixed-cell output of the text drawer. The
 * font tests compare record pointers, counts and handles, mostly through font stocks and once
 * directly on the manager. The drawing tests send text to a test canvas and read back its pixels,
 * the drawer's cell array or the context's text colour. The manager is shared by the whole
 * process, so each test has to give back the references and locks it takes.
 */
#include "editor/KlvEditTextDrawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_test_util.h"

namespace {

using klv::platform::testing::Canvas;

std::unique_ptr<TFont> MakeFont(const char* Name, int32_t Size, TFontStyles Style = {}) {
  auto F = std::make_unique<TFont>();
  F->SetName(Name);
  F->SetSize(Size);
  F->SetStyle(Style);
  return F;
}

// Left edges of the runs of ink along one row.
std::vector<int> InkStarts(const Canvas& C, int Y, COLORREF Bg) {
  std::vector<int> Starts;
  bool In = false;
  for (int X = 0; X < C.w(); ++X) {
    const bool Ink = C.At(X, Y) != Bg;
    // A run starts where ink follows background, so ink at X = 1, 2 and 4 gives {1, 4}. Ink at X =
    // 0 counts too, because In starts out false.
    if (Ink && !In) Starts.push_back(X);
    In = Ink;
  }
  return Starts;
}

TEST(TheFontsInfoManager, FontsDifferingOnlyInSlantOrLinesShareARecord) {
  TheFontsInfoManager* M = GetFontsInfoManager();
  // Records held elsewhere in the process may already be listed, so the counts below are relative
  // to this one.
  const int32_t Before = M->Count();
  auto Plain = MakeFont("Courier New", 10);
  auto Decorated = MakeFont("Courier New", 10, {fsItalic, fsUnderline, fsStrikeOut});
  auto Bold = MakeFont("Courier New", 10, {fsBold});
  auto Bigger = MakeFont("Courier New", 12);
  auto Other = MakeFont("Arial", 10);
  {
    TheFontStock A(Plain.get()), B(Decorated.get());
    EXPECT_EQ(A.GetFontsInfo(), B.GetFontsInfo());
    EXPECT_EQ(M->Count(), Before + 1);
    EXPECT_EQ(A.GetFontsInfo()->RefCount, 2);
    TheFontStock C(Bold.get()), D(Bigger.get()), E(Other.get());
    EXPECT_NE(C.GetFontsInfo(), A.GetFontsInfo());
    EXPECT_NE(D.GetFontsInfo(), A.GetFontsInfo());
    EXPECT_NE(E.GetFontsInfo(), A.GetFontsInfo());
    // Plain and Decorated share one record; bold, the larger size and the other face add one each,
    // 1 + 3 = 4. Weight stays in the key, unlike slant and lines.
    EXPECT_EQ(M->Count(), Before + 4);
  }
  // The last stock of each font freed its record.
  EXPECT_EQ(M->Count(), Before);
}

TEST(TheFontStock, StyleFontsAreMadeOnceAndMeasured) {
  auto F = MakeFont("Courier New", 10);
  TheFontStock S(F.get());
  TheSharedFontInfo* Info = S.GetFontsInfo();
  EXPECT_NE(Info->FontsData[0].Handle, nullptr);
  EXPECT_EQ(Info->FontsData[1].Handle, nullptr);
  S.SetStyle(1);
  const HFONT BoldHandle = S.GetFontHandle();
  EXPECT_EQ(Info->FontsData[1].Handle, BoldHandle);
  EXPECT_GT(S.GetCharAdvance(), 0);
  EXPECT_GT(S.GetCharHeight(), 0);
  // Not a double-byte font.
  EXPECT_FALSE(S.IsDBCSFont());
  EXPECT_EQ(S.GetDBCSCharAdvance(), 0);
  // Leaving bold and coming back must find the handle kept in the record, not make a second font.
  S.SetStyle(0);
  S.SetStyle(1);
  EXPECT_EQ(S.GetFontHandle(), BoldHandle);
  // The record has 16 style slots, so 16 is the first index past the end. The refused call must
  // leave bold current, because the advance read next is compared with slot 1.
  EXPECT_THROW(S.SetStyle(16), EAssertionFailed);
  // Letting the handles go deletes them; the metrics stay and the handle comes back.
  const int32_t Adv = S.GetCharAdvance();
  // S is the one stock holding this record's handles, so the lock count falls to 0 and the style
  // fonts are deleted.
  S.DropFontHandles();
  EXPECT_EQ(Info->FontsData[1].Handle, nullptr);
  EXPECT_EQ(Info->FontsData[1].CharAdv, Adv);
  // Bold was already the current style, yet setting it again must fetch a new handle.
  S.SetStyle(1);
  EXPECT_NE(S.GetFontHandle(), nullptr);
  EXPECT_EQ(S.GetCharAdvance(), Adv);
}

TEST(TheFontStock, MissingFontIsRefusedAndTheOldOneKept) {
  auto F = MakeFont("Courier New", 10);
  TheFontStock S(F.get());
  TheSharedFontInfo* Info = S.GetFontsInfo();
  try {
    S.SetBaseFont(nullptr);
    FAIL() << "no error";
  } catch (const EheFontStockException& E) {
    EXPECT_EQ(E.Message(), "SetBaseFont: 'Value' must be specified.");
  }
  EXPECT_EQ(S.GetFontsInfo(), Info);
  EXPECT_THROW(TheFontStock(nullptr), EheFontStockException);
}

TEST(TheFontsInfoManager, ReleasingALockedRecordIsAnError) {
  TheFontsInfoManager* M = GetFontsInfoManager();
  auto F = MakeFont("Courier New", 11);
  TheSharedFontInfo* Info = M->AcquireFontsInfo(F.get());
  M->ActivateFontsInfo(Info);
  try {
    M->ReleaseFontsInfo(Info);
    FAIL() << "no error";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find("Call DeactivateFontsInfo before calling this."), std::string::npos);
  }
  // The refused release must not have used up the reference: after unlocking, the same release has
  // to succeed and free the record.
  M->DeactivateFontsInfo(Info);
  M->ReleaseFontsInfo(Info);
}

class TextDrawer : public ::testing::Test {
 protected:
  TextDrawer() : Font(MakeFont("Arial", 12)), Drawer(0, Font.get()) {}
  // Font is declared before Drawer because members are initialised in declaration order and
  // Drawer's constructor takes the font pointer.
  std::unique_ptr<TFont> Font;
  TheTextDrawer Drawer;
};

TEST_F(TextDrawer, EveryStyleAdvancesByTheBaseCellWidth) {
  const int32_t Cell = Drawer.GetCharWidth();
  ASSERT_GT(Cell, 0);
  Canvas C(400, 120);
  const COLORREF White = RGB(255, 255, 255);
  Drawer.SetBackColor(static_cast<TColor>(White));
  Drawer.SetForeColor(0);
  Drawer.StartDrawing(C.dc());
  // An upright bar leaves one run of ink per character on a row, so runs can be counted against
  // characters.
  const std::string Text = "||||||";
  const int32_t Styles[] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    Drawer.SetStyle(Styles[i]);
    const RECT R{0, i * 40, 400, i * 40 + 40};
    Drawer.ExtTextOut(0, i * 40, 0, R, Text.data(), static_cast<int32_t>(Text.size()));
  }
  Drawer.FinishDrawing();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // All bars are sampled at the same height, so an italic slant shifts them equally and their
    // spacing still equals the cell.
    const int Y = i * 40 + Drawer.GetCharHeight() / 2;
    const std::vector<int> Starts = InkStarts(C, Y, White);
    ASSERT_EQ(Starts.size(), Text.size()) << C.RowString(Y, 0, 200, White);
    for (size_t k = 1; k < Starts.size(); ++k) EXPECT_EQ(Starts[k] - Starts[k - 1], Cell);
  }
  // A proportional font's bar is far narrower than the cell, which is the "M" advance.
  EXPECT_GT(Cell, 8);
}

TEST_F(TextDrawer, CellWidthArrayGrowsInStepsOf64) {
  Canvas C(20, 20);
  Drawer.StartDrawing(C.dc());
  const std::string Text(200, 'x');
  const RECT R{0, 0, 20, 20};
  EXPECT_EQ(Drawer.CellWidthCapacity(), 0);
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 63);
  EXPECT_EQ(Drawer.CellWidthCapacity(), 64);
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 64);  // fits
  EXPECT_EQ(Drawer.CellWidthCapacity(), 64);
  // Two steps hold 128 entries, too few for 130, so the array grows to three: 192.
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 130);
  EXPECT_EQ(Drawer.CellWidthCapacity(), 192);
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 10);  // reused, never shrinks while drawing
  EXPECT_EQ(Drawer.CellWidthCapacity(), 192);
  Drawer.FinishDrawing();
  TheTextDrawer Fresh(0, Font.get());
  Fresh.StartDrawing(C.dc());
  // On an empty array an exact multiple of 64 gets one step more, hence 128. The 64 characters
  // above fitted because 63 had already made 64 entries.
  Fresh.ExtTextOut(0, 0, 0, R, Text.data(), 64);
  EXPECT_EQ(Fresh.CellWidthCapacity(), 128);
  Fresh.FinishDrawing();
}

TEST_F(TextDrawer, WiderBaseFontOrCharExtraRefillsTheCells) {
  Canvas C(20, 20);
  const std::string Text(10, 'x');
  const RECT R{0, 0, 20, 20};
  Drawer.StartDrawing(C.dc());
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 10);
  const int32_t Narrow = Drawer.GetCharWidth();
  auto Wide = MakeFont("Arial", 24);
  Drawer.SetBaseFont(Wide.get());
  EXPECT_GT(Drawer.GetCharWidth(), Narrow);
  // The old entries hold the narrower cell, so a new base font empties the array and the next
  // output fills it again.
  EXPECT_EQ(Drawer.CellWidthCapacity(), 0);
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 10);
  // All 64 entries are filled, not just the 10 this text uses, so a longer text can reuse them.
  EXPECT_EQ(Drawer.CellWidths(), std::vector<INT>(64, Drawer.GetCharWidth()));
  const int32_t Before = Drawer.GetCharWidth();
  Drawer.SetCharExtra(3);
  EXPECT_EQ(Drawer.GetCharWidth(), Before + 3);
  Drawer.ExtTextOut(0, 0, 0, R, Text.data(), 10);
  EXPECT_EQ(Drawer.CellWidths(), std::vector<INT>(64, Before + 3));
  Drawer.FinishDrawing();
  // The drawer reports a missing font with its own exception type, and both the base width and the
  // char extra survive.
  EXPECT_THROW(Drawer.SetBaseFont(nullptr), EheTextDrawerException);
  EXPECT_EQ(Drawer.GetCharWidth(), Before + 3);
}

TEST_F(TextDrawer, DrawingNestsOnOneContextAndRestoresItsState) {
  Canvas A(10, 10), B(10, 10);
  // An unusual colour marks the context's own state, to be recognised after the last
  // FinishDrawing.
  SetTextColor(A.dc(), RGB(1, 2, 3));
  Drawer.SetForeColor(clWindowText);
  Drawer.StartDrawing(A.dc());
  EXPECT_EQ(GetTextColor(A.dc()), ColorToRGB(clWindowText));
  Drawer.StartDrawing(A.dc());  // nests
  EXPECT_THROW(Drawer.StartDrawing(B.dc()), EAssertionFailed);
  // TColor keeps red in the low byte, so 0x0000FF reads back as RGB(255, 0, 0).
  Drawer.SetForeColor(0x0000FF);  // applied at once while drawing
  EXPECT_EQ(GetTextColor(A.dc()), RGB(255, 0, 0));
  // Two starts succeeded, so the first finish just leaves the inner level; the refused start on B
  // must not have counted as a third.
  Drawer.FinishDrawing();
  EXPECT_EQ(Drawer.DrawingDC(), A.dc());
  Drawer.FinishDrawing();
  EXPECT_EQ(Drawer.DrawingDC(), nullptr);
  EXPECT_EQ(GetTextColor(A.dc()), RGB(1, 2, 3));
  EXPECT_THROW(Drawer.FinishDrawing(), EAssertionFailed);
  EXPECT_THROW(Drawer.StartDrawing(nullptr), EAssertionFailed);
}

}  // namespace
