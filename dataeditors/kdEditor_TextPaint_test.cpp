// Pixels of the text, mask and memo editors on the headless display: frame, hot-tracked
// frame, shadow and the corner beside it, background and text in the normal, hot,
// focused, disabled and read-only states; the ellipsis and word-wrapped cells painted
// from view data.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdEditor.h"
#include "platform/user_testing.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

constexpr uint32_t kBlue = 0x0000FF, kYellow = 0xFFFF00;

uint32_t Rgb(COLORREF C) { return (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C); }

enum class Kind { Text, Mask, Memo };
enum class State { Normal, Hot, Focused, Disabled, ReadOnly };

const char* Name(Kind K) { return K == Kind::Text ? "text" : K == Kind::Mask ? "mask" : "memo"; }
const char* Name(State S) {
  const char* Names[] = {"normal", "hot", "focused", "disabled", "read-only"};
  return Names[static_cast<int>(S)];
}

class TextPaintTest : public ControlTest {};

TEST_F(TextPaintTest, FramesShadowsBackgroundsAndTextInEveryState) {
  constexpr int W = 120, H = 40;
  for (Kind K : {Kind::Text, Kind::Mask, Kind::Memo}) {
    for (State S : {State::Normal, State::Hot, State::Focused, State::Disabled, State::ReadOnly}) {
      SCOPED_TRACE(std::string(Name(K)) + " " + Name(S));
      auto Form = PlainForm(300, 200);
      TkdInplaceTextEdit* E = nullptr;
      switch (K) {
        case Kind::Text: E = new TkdEdit(Form.get()); break;
        case Kind::Mask: {
          auto* M = new TkdMaskEdit(Form.get());
          M->SetEditMask(">LLLL;1;_");
          E = M;
          break;
        }
        case Kind::Memo: E = new TkdMemo(Form.get()); break;
      }
      E->SetParent(Form.get());
      E->SetAutoSize(false);
      E->SetBounds(20, 20, W, H);
      E->GetStyle()->SetBorderStyle(xbsSingle);
      E->GetStyle()->SetBorderColor(clBlue);
      E->GetStyle()->SetHotTrack(true);
      E->GetStyle()->SetShadow(true);
      E->SetColor(clYellow);
      E->SetText("MMMM");
      auto* Other = new TkdEdit(Form.get());
      Other->SetParent(Form.get());
      Other->SetBounds(20, 120, 80, 21);
      Form->Show();
      Other->SetFocus();
      pt::MouseMove(290, 190);
      if (S == State::Hot) {
        const TPoint P = ScreenPoint(E, 60, 10);
        pt::MouseMove(P.x, P.y);
      }
      if (S == State::Focused) E->SetFocus();
      if (S == State::Disabled) E->SetEnabled(false);
      if (S == State::ReadOnly) E->SetReadOnly(true);
      Pump();
      HWND Wnd = E->GetHandle();
      const bool Raised = S == State::Hot || S == State::Focused;
      // The frame: one line inside the margin, two from the edge when raised.
      EXPECT_EQ(pt::WindowPixel(Wnd, 1, 1), kBlue);
      EXPECT_EQ(pt::WindowPixel(Wnd, 0, 0) == kBlue, Raised);
      // The shadow at the right and the bottom; the corner beside it shows the form.
      EXPECT_EQ(pt::WindowPixel(Wnd, W - 2, H / 2), Rgb(GetSysColor(COLOR_BTNSHADOW)));
      EXPECT_EQ(pt::WindowPixel(Wnd, W / 2, H - 2), Rgb(GetSysColor(COLOR_BTNSHADOW)));
      EXPECT_EQ(pt::WindowPixel(Form->GetHandle(), 20 + W - 2, 21), pt::WindowPixel(Form->GetHandle(), 5, 5));
      // The background, and ink of the text at the left of the first line.
      const uint32_t Paper = S == State::Disabled ? Rgb(GetSysColor(COLOR_BTNFACE)) : kYellow;
      EXPECT_EQ(pt::WindowPixel(Wnd, W - 12, 8), Paper);
      bool Ink = false;
      for (int X = 3; X < 40 && !Ink; ++X)
        for (int Y = 3; Y < 18 && !Ink; ++Y) Ink = pt::WindowPixel(Wnd, X, Y) != Paper;
      EXPECT_TRUE(Ink);
    }
  }
}

// A cell from view data: a long text with the end ellipsis stops at the rectangle with
// dots; a memo cell wraps onto more lines.
TEST_F(TextPaintTest, CellsFromViewDataShowEllipsisDotsAndWrappedLines) {
  auto Draw = [](bool Ellipsis, uint16_t Alignment, const std::string& Text, int Width, int Height) {
    TBitmap Bmp;
    Bmp.SetSize(Width, Height);
    HDC DC = Bmp.GetCanvas()->GetHandle();
    TkdTextEditViewData VD;
    VD.Value = Variant(Text);
    VD.Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    VD.Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    VD.BkColor = RGB(255, 255, 255);
    VD.TextColor = RGB(0, 0, 0);
    VD.EndEllipsis = Ellipsis;
    VD.DrawAlignment = Alignment;
    TkdInplaceTextEdit::DrawContent(DC, TRect{0, 0, Width, Height}, true, &VD);
    std::vector<std::vector<bool>> Ink(static_cast<size_t>(Height), std::vector<bool>(static_cast<size_t>(Width)));
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) Ink[Y][X] = (GetPixel(DC, X, Y) & 0xFFFFFF) != 0xFFFFFF;
    return Ink;
  };
  const std::string Long = "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz";
  const auto Plain = Draw(false, 0, Long, 80, 18), Dotted = Draw(true, 0, Long, 80, 18);
  // The dots: the rightmost inked columns form three small separate marks.
  int Marks = 0;
  bool InMark = false;
  for (int X = 60; X < 80; ++X) {
    bool Column = false;
    for (int Y = 0; Y < 18; ++Y) Column = Column || Dotted[Y][X];
    if (Column && !InMark) ++Marks;
    InMark = Column;
  }
  EXPECT_GE(Marks, 3);
  EXPECT_NE(Plain, Dotted);
  // Word-wrapped (the memo's draw alignment): ink on a second line.
  const auto Wrapped = Draw(false, KDDT_WORDBREAK, Long, 80, 60);
  bool Second = false;
  for (int Y = 20; Y < 40 && !Second; ++Y)
    for (int X = 0; X < 80 && !Second; ++X) Second = Wrapped[Y][X];
  EXPECT_TRUE(Second);
}

}  // namespace
