// Each highlighter plugged into the edit control on its sample source: a token of a known
// kind is painted in its attribute's colours, through the edit control's own painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "classlib/GraphicsTestUtil.h"
#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

// Keep the attribute's own colour.
constexpr TColor Keep = clNone;

struct TEditDrawCase {
  const char* Name;
  const char* Highlighter;  // short language name, or "multi" for the application's HTML setup
  const char* Source;       // nullptr: the highlighter's sample source
  const char* Token;        // the token's text, found at its first occurrence
  const char* Language;     // the highlighter whose attribute draws the token
  const char* Attribute;    // that attribute's name
  // Colours given to the attribute before drawing where its defaults leave them unset.
  TColor Fore = Keep, Back = Keep;
};

// The default colours where a highlighter has them; the others get colours of their own,
// as a colour scheme would give them.
const TEditDrawCase Cases[] = {
    {"HtmlUnknownWordRed", "html", nullptr, "invalid", "html", "Unknown Word"},
    {"XmlCommentGreyOnSilver", "xml", nullptr, " Comment ", "xml", "Comment"},
    {"VrmlDefinitionNavyOnRed", "vrml", nullptr, "SFNode", "vrml", "Vrml_Definition"},
    {"CssUndefinedProperty", "css", nullptr, "made-up-property", "css", "Undefined Property"},
    {"PhpVariable", "php", nullptr, "$number", "php", "Variable", clMaroon, clAqua},
    {"PerlPragma", "perl", nullptr, "sigtrap", "perl", "Pragma", clGreen, clYellow},
    {"JavaDocumentation", "java", nullptr, "/** Example class */", "java", "Documentation", clNavy, clLime},
    {"JScriptEvent", "js", nullptr, "onLoad", "js", "Event", clRed, clSilver},
    {"VBScriptNumber", "vbs", nullptr, "12345", "vbs", "Number", clPurple, clYellow},
    // The multi-language HTML setup hands a script block to the JavaScript instance.
    {"MultiScriptInHtml", "multi", "<html>\r\n<script>\r\nvar x = 1;\r\n</script>\r\n</html>", "var", "js",
     "Reserved Word", clTeal, clYellow},
    // A PHP doc comment opened at the start of a line and left open: the file's last
    // line is part of it.
    {"MultiPhpDocCommentOpenToTheEnd", "multi", "<?php\r\n/**\r\n * doc", " * doc", "php", "Comment", clRed, clAqua},
    {"MultiPhpDocCommentOpenOnTheLastLine", "multi", "<p>\r\n<?php\r\n/** doc", "/** doc", "php", "Comment", clRed,
     clAqua},
};

using klv::classlib::testutil::PixelRgb;

TKlvHighlighterAttributes* AttributeNamed(TKlvCustomHighlighter* H, const std::string& Name) {
  for (int32_t i = 0; i < H->GetAttributeCount(); ++i)
    if (H->GetAttribute(i)->GetName() == Name) return H->GetAttribute(i);
  return nullptr;
}

class HighlighterInEdit : public ControlTest, public ::testing::WithParamInterface<TEditDrawCase> {
 protected:
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TKlvSharedHighlighters Shared;  // fresh instances: the colours set here stay in this test
  TOwned<TForm> Form;
};

TEST_P(HighlighterInEdit, TokenIsPaintedInItsAttributeColours) {
  const TEditDrawCase& C = GetParam();
  TKlvCustomHighlighter* Owner = Shared.ByName(C.Language);
  ASSERT_NE(Owner, nullptr);
  TKlvHighlighterAttributes* Attr = AttributeNamed(Owner, C.Attribute);
  ASSERT_NE(Attr, nullptr);
  if (C.Fore != Keep) Attr->SetForeground(C.Fore);
  if (C.Back != Keep) Attr->SetBackground(C.Back);
  ASSERT_NE(Attr->GetForeground(), clNone) << "the case needs a foreground to look for";

  TKlvCustomHighlighter* H = nullptr;
  if (std::string(C.Highlighter) == "multi") {
    auto* Multi = new TKlvMultiKlv(Shared.Owner());
    Shared.ConfigureHtmlMulti(Multi);
    H = Multi;
  } else {
    H = Shared.ByName(C.Highlighter);
  }
  ASSERT_NE(H, nullptr);

  Form = PlainForm(700, 400);
  auto* Edit = new TKlvEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetBorderStyle(kbsNone);
  Edit->SetBounds(0, 0, 680, 380);
  Edit->SetHighlighter(H);
  Edit->GetLines()->SetText(C.Source ? std::string(C.Source) : H->GetSampleSource());
  Form->Show();
  Pump();

  // The token's place, and the edit control's own view of what lies there.
  int32_t Line = -1, Col = -1;
  for (int32_t i = 0; i < Edit->GetLines()->GetCount() && Line < 0; ++i) {
    const size_t P = Edit->GetLines()->Get(i).find(C.Token);
    if (P != std::string::npos) Line = i, Col = static_cast<int32_t>(P);
  }
  ASSERT_GE(Line, 0) << "no " << C.Token << " in the source";
  std::string Token;
  int32_t Kind = 0, Start = 0;
  TKlvHighlighterAttributes* At = nullptr;
  ASSERT_TRUE(Edit->GetTokenAt(BufferCoord(Col + 1, Line + 1), Token, Kind, Start, At));
  EXPECT_EQ(Token, C.Token);
  EXPECT_EQ(Start, Col + 1);
  ASSERT_EQ(At, Attr) << "drawn by " << (At ? At->GetName() : std::string("nothing"));

  Edit->SetTopLine(Line + 1);
  Pump();
  const TPoint P = Edit->RowColumnToPixels(Edit->BufferToDisplayPos(BufferCoord(Col + 1, Line + 1)));
  const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
  const int32_t Len = static_cast<int32_t>(Token.size());
  ASSERT_LE(P.x + Len * CW, Edit->GetClientWidth());
  ASSERT_LE(P.y + LH, Edit->GetClientHeight());
  const HWND Wnd = Edit->GetHandle();

  // The cells' background: the attribute's where it has one, else the control's.
  const uint32_t Back = PixelRgb(Attr->GetBackground() != clNone ? Attr->GetBackground() : Edit->GetColor());
  for (int32_t X = P.x; X < P.x + Len * CW; ++X) {
    ASSERT_EQ(pt::ClientPixel(Wnd, X, P.y), Back) << "top row at x " << X;
    ASSERT_EQ(pt::ClientPixel(Wnd, X, P.y + LH - 1), Back) << "bottom row at x " << X;
  }
  // The glyphs: ink in the attribute's foreground. Glyph edges blend it into the
  // background, so every other pixel of the cells is a mix of those two colours (no
  // trace of the control's font colour or of a neighbour's).
  const uint32_t Fore = PixelRgb(Attr->GetForeground());
  auto Between = [](uint32_t V, uint32_t A, uint32_t B, int Shift) {
    const int v = int((V >> Shift) & 0xFF), a = int((A >> Shift) & 0xFF), b = int((B >> Shift) & 0xFF);
    return v >= std::min(a, b) - 2 && v <= std::max(a, b) + 2;
  };
  int Exact = 0, Inked = 0;
  for (int32_t Y = P.y; Y < P.y + LH; ++Y)
    for (int32_t X = P.x; X < P.x + Len * CW; ++X) {
      const uint32_t V = pt::ClientPixel(Wnd, X, Y);
      if (V == Back) continue;
      ++Inked;
      Exact += V == Fore;
      ASSERT_TRUE(Between(V, Fore, Back, 16) && Between(V, Fore, Back, 8) && Between(V, Fore, Back, 0))
          << std::hex << V << " at " << std::dec << X << "," << Y << " is not a mix of " << std::hex << Fore << " and "
          << Back;
    }
  EXPECT_GT(Exact, 0) << "no pixel in the foreground colour";
  EXPECT_GE(Inked, 3 * Len) << "too little ink";
  // The cell just before the token (a blank or a symbol of another attribute, or the
  // margin) does not carry this token's background unless it shares the attribute.
  if (Col > 0 && Attr->GetBackground() != clNone) {
    TKlvHighlighterAttributes* Before = nullptr;
    std::string T;
    Edit->GetTokenAt(BufferCoord(Col, Line + 1), T, Kind, Start, Before);
    if (!Before || Before->GetBackground() != Attr->GetBackground()) {
      EXPECT_NE(pt::ClientPixel(Wnd, P.x - CW / 2, P.y), Back);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, HighlighterInEdit, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TEditDrawCase>& I) { return std::string(I.param.Name); });

}  // namespace
