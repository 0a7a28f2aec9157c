/*
 * Exercises the highlighter classes: attributes and their change events, the base highlighter's
 * attribute list, assignment and line scanning, the list of registered classes, and storage in the
 * registry. Small stubs do the observing: TChangeLog collects the senders that travel from an
 * attribute through the highlighter to a hooked event, and Tokens drains the line that was set
 * before it. Scanning carries state from line to line, so a range must be set or reset before the
 * line is. The registry cases work on a private registry directory and compare values in memory
 * with the text of its file.
 */
#include "editor/KlvEditHighlighter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "editor/KlvHighlighterTestUtil.h"
#include "platform/TestSupport.h"

namespace {

// Another class with two attributes, one sharing a name with TTestKlv's.
class TOtherKlv : public TKlvCustomHighlighter {
  KLV_CLASS(TOtherKlv, TKlvCustomHighlighter)
 public:
  // Keeps a pointer to "Comment" so that a test can recolour it. "Other" has no counterpart in
  // TTestKlv, so an Assign between the two classes finds one matching name.
  explicit TOtherKlv(TComponent* AOwner) : TKlvCustomHighlighter(AOwner) {
    Comment = new TKlvHighlighterAttributes("Comment");
    AddAttribute(Comment);
    AddAttribute(new TKlvHighlighterAttributes("Other"));
  }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t) const override { return nullptr; }
  // True from the start, so a scanning loop such as Tokens ends at once and never depends on the
  // empty NextToken.
  bool IsEndOfLine() const override { return true; }
  std::string GetTokenText() const override { return ""; }
  TKlvHighlighterAttributes* GetTokenAttribute() const override { return nullptr; }
  int32_t GetTokenKind() const override { return 0; }
  int32_t GetTokenPos() const override { return 0; }
  void NextToken() override {}
  void SetLine(std::string_view, int32_t) override {}
  std::string GetSampleSource() const override { return "other sample"; }
  TKlvHighlighterAttributes* Comment;
};
KLV_CLASS_IMPL(TOtherKlv)

// Records the senders of the attribute-change chain.
struct TChangeLog : TObject {
  void Changed(TObject* Sender) { Senders.push_back(Sender); }
  // Each call builds a new event, but events with the same object and method compare equal, so
  // UnhookAttrChange(Log.Event()) removes what an earlier HookAttrChange(Log.Event()) added.
  TNotifyEvent Event() { return MakeEvent(this, &TChangeLog::Changed); }
  // Holds plain pointers and owns nothing. A null sender is recorded too, since it marks a change
  // that belongs to no single attribute.
  std::vector<TObject*> Senders;
};

// The defaulted comparison covers position, text and kind, so a token with the right text at the
// wrong offset still fails. Pos counts from 0.
struct TToken {
  int32_t Pos;
  std::string Text;
  int32_t Kind;
  friend bool operator==(const TToken&, const TToken&) = default;
};

// Expects the range and the line to be set already. Position, text and kind are read before
// NextToken moves on, and afterwards the highlighter stands at the end of the line, where GetRange
// gives the state for the next one.
std::vector<TToken> Tokens(TKlvCustomHighlighter& H) {
  std::vector<TToken> R;
  for (; !H.IsEndOfLine(); H.NextToken()) R.push_back({H.GetTokenPos(), H.GetTokenText(), H.GetTokenKind()});
  return R;
}

// ---- Attributes -------------------------------------------------------------------------

TEST(KlvHighlighterAttributes, DefaultsSettersAndOnChange) {
  TKlvHighlighterAttributes A("Reserved Word");
  EXPECT_EQ(A.GetName(), "Reserved Word");
  // The same number that clNone is stored as in the registry text further down (dword:1fffffff),
  // so a new attribute has no colour of its own.
  EXPECT_EQ(A.GetBackground(), 0x1FFFFFFF);
  EXPECT_EQ(A.GetForeground(), 0x1FFFFFFF);
  EXPECT_TRUE(A.GetStyle().Empty());
  TChangeLog Log;
  A.OnChange = Log.Event();
  A.SetForeground(0x0000FF);
  A.SetForeground(0x0000FF);  // unchanged: nothing
  A.SetBackground(clWindow);
  A.SetStyle({fsBold, fsStrikeOut});
  A.SetStyle({fsBold, fsStrikeOut});
  // Five setter calls give three events: the repeated foreground and the repeated style change
  // nothing and stay silent.
  EXPECT_EQ(Log.Senders, (std::vector<TObject*>{&A, &A, &A}));
  // The style is a bit set: bold is 1 and strike-out is 8, which makes 9.
  EXPECT_EQ(A.GetIntegerStyle(), 9);
}

TEST(KlvHighlighterAttributes, AssignCopiesNameAndFiresOnceAndDefaultsDecideStoring) {
  TKlvHighlighterAttributes Src("Comment"), Dst("String");
  Src.SetBackground(clWhite);
  Src.SetForeground(0x008000);
  Src.SetStyle({fsItalic});
  // Takes the still untouched values as defaults, so that after Assign both colours and the style
  // count as non-default.
  Dst.SaveDefaults();
  TChangeLog Log;
  Dst.OnChange = Log.Event();
  // The name, two colours and the style all change here, yet listeners must hear of it once, not
  // once per property.
  Dst.Assign(&Src);
  EXPECT_EQ(Dst.GetName(), "Comment");
  EXPECT_EQ(Dst.GetBackground(), clWhite);
  EXPECT_EQ(Dst.GetForeground(), 0x008000);
  EXPECT_TRUE(Dst.GetStyle() == TFontStyles{fsItalic});
  EXPECT_EQ(Log.Senders.size(), 1u);
  EXPECT_TRUE(Dst.IsBackgroundNonDefault() && Dst.IsForegroundNonDefault() && Dst.IsStyleNonDefault());
  Dst.AssignColorAndStyle(&Src);  // nothing differs: no change
  EXPECT_EQ(Log.Senders.size(), 1u);
  // The values stay as they are; what moves is the baseline they are compared with, so all three
  // non-default answers turn false.
  Dst.SaveDefaults();
  EXPECT_FALSE(Dst.IsBackgroundNonDefault() || Dst.IsForegroundNonDefault() || Dst.IsStyleNonDefault());
  TKlvSelectedColor Other;
  EXPECT_THROW(Dst.Assign(&Other), EConvertError);
}

// ---- The highlighter base ------------------------------------------------------------------

TEST(KlvCustomHighlighter, AttributeListInNameOrderWithBoundsAndDuplicates) {
  TTestKlv H(nullptr);
  ASSERT_EQ(H.GetAttributeCount(), 4);
  std::vector<std::string> Names;
  for (int32_t i = 0; i < H.GetAttributeCount(); ++i) Names.push_back(H.GetAttribute(i)->GetName());
  EXPECT_EQ(Names, (std::vector<std::string>{"Comment", "Identifier", "Space", "Symbol"}));
  // An index outside 0..3 gives null instead of raising, unlike Items of the class list, which
  // throws EListError.
  EXPECT_EQ(H.GetAttribute(-1), nullptr);
  EXPECT_EQ(H.GetAttribute(4), nullptr);
  EXPECT_EQ(H.FindAttribute("SYMBOL"), H.Symbol);
  try {
    // Names are compared without regard to case, so "comment" collides with "Comment". The refused
    // add must leave the count at 4.
    H.AddAttribute(new TKlvHighlighterAttributes("comment"));
    FAIL() << "no error";
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(H.GetAttributeCount(), 4);
}

TEST(KlvCustomHighlighter, BaseDefaults) {
  TTestKlv H(nullptr);
  EXPECT_TRUE(H.GetEnabled());
  // The full expected set. The loop tries all 256 byte values, so a character too many, such as
  // '#' or '_', fails just as a missing one does.
  const std::string Breaks = "!\"'()*+,-./:;=?[\\]^{|}";
  for (int C = 0; C < 256; ++C)
    EXPECT_EQ(H.GetWordBreakChars().Contains(static_cast<char>(C)),
              Breaks.find(static_cast<char>(C)) != std::string::npos)
        << C;
  // This set is independent of the word breaks: '!' is in both. '\xFF' is a negative value where
  // char is signed, so it checks that high bytes are looked up properly.
  const TKlvCharSet Ident = H.GetIdentifierChars();
  EXPECT_FALSE(Ident.Contains(' '));
  EXPECT_TRUE(Ident.Contains('!'));
  EXPECT_TRUE(Ident.Contains('\xFF'));
  EXPECT_EQ(H.LanguageName(), "Test");
  EXPECT_EQ(TKlvCustomHighlighter::GetLanguageName(), "<Unknown>");
  TOtherKlv O(nullptr);
  // A class that supplies no language name of its own falls back to the base answer.
  EXPECT_EQ(O.LanguageName(), "<Unknown>");
  // Capabilities are asked of the class, without needing an object.
  EXPECT_TRUE(HighlighterClassOps(TTestKlv::StaticClass())->GetCapabilities() ==
              TKlvHighlighterCapabilities{hcRegistry});
  TStringList L;
  // The entry is there so that the count of 0 below proves the list was emptied, not merely left
  // alone.
  L.Add("x");
  H.EnumUserSettings(&L);
  EXPECT_EQ(L.GetCount(), 0);
}

TEST(KlvCustomHighlighter, ChangeChainFiresForAttributesAndEnabled) {
  TTestKlv H(nullptr);
  TChangeLog Log;
  H.HookAttrChange(Log.Event());
  H.Symbol->SetStyle({fsBold});
  H.SetEnabled(true);  // unchanged: nothing
  H.SetEnabled(false);
  // An attribute change names the attribute as sender; a change of the highlighter itself, here
  // Enabled, sends null.
  EXPECT_EQ(Log.Senders, (std::vector<TObject*>{H.Symbol, nullptr}));
  // While loading a stored description nothing fires; Loaded fires once, no sender.
  Log.Senders.clear();
  H.BeginLoading();
  H.Comment->SetForeground(0x123456);
  EXPECT_TRUE(Log.Senders.empty());
  H.Loaded();
  EXPECT_EQ(Log.Senders, (std::vector<TObject*>{nullptr}));
  H.UnhookAttrChange(Log.Event());
  H.Comment->SetForeground(0x654321);
  // The one entry is still the null sender from Loaded; the colour change after unhooking added
  // nothing.
  EXPECT_EQ(Log.Senders.size(), 1u);
}

TEST(KlvCustomHighlighter, AssignFromAnotherClassCopiesMatchingAttributesOnly) {
  TTestKlv H(nullptr);
  H.SetSampleSource("mine");
  TOtherKlv O(nullptr);
  O.Comment->SetForeground(0x00AA00);
  O.SetDefaultFilter("Other|*.o");
  O.SetEnabled(false);
  TKlvCharSet Breaks;
  // '#' is not a default word break and '!' is, so the two checks after Assign show that the set
  // was replaced and not merged.
  Breaks.Include('#');
  O.SetWordBreakChars(Breaks);
  H.Assign(&O);
  EXPECT_EQ(H.Comment->GetForeground(), 0x00AA00);
  // The source has no "Symbol", so the target's own colour stays.
  EXPECT_EQ(H.Symbol->GetForeground(), 0x0000FF);
  EXPECT_EQ(H.GetDefaultFilter(), "Other|*.o");
  EXPECT_FALSE(H.GetEnabled());
  EXPECT_TRUE(H.GetWordBreakChars().Contains('#'));
  EXPECT_FALSE(H.GetWordBreakChars().Contains('!'));
  EXPECT_EQ(H.GetSampleSource(), "mine");
  // Same class: the sample source comes along.
  TTestKlv H2(nullptr);
  H2.SetSampleSource("theirs");
  H.Assign(&H2);
  EXPECT_EQ(H.GetSampleSource(), "theirs");
}

TEST(KlvCustomHighlighter, ScanningProtocolCarriesTheRangeAcrossLines) {
  TTestKlv H(nullptr);
  const std::vector<std::string> Lines = {"a /* open", "still */b", "c"};
  std::vector<TKlvRange> Ranges;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i == 0)
      H.ResetRange();
    else
      H.SetRange(Ranges.back());
    H.SetLine(Lines[i], static_cast<int32_t>(i));
    // The comment's remainder takes 8 characters, offsets 0 to 7, so "b" starts at 8. The other
    // lines use SkipToEol, which must update the range just as stepping through the tokens does.
    if (i == 1)
      EXPECT_EQ(Tokens(H), (std::vector<TToken>{{0, "still */", tkComment}, {8, "b", tkIdentifier}}));
    else
      H.SkipToEol();
    Ranges.push_back(H.GetRange());
  }
  EXPECT_EQ(Ranges, (std::vector<TKlvRange>{1, 0, 0}));
}

TEST(KlvCustomHighlighter, LineWithNulBytesIsScannedWholeAndKeptAsACopy) {
  TTestKlv H(nullptr);
  H.ResetRange();
  // The explicit length of 15 is needed: built from the literal alone, the string would end at the
  // first NUL and hold just "ab".
  std::string Line("ab\0cd /* x\0y */", 15);
  H.SetLine(Line, 0);
  // The caller's text goes away while the highlighter still answers.
  Line.assign(Line.size(), '#');
  Line.shrink_to_fit();
  // A NUL outside a comment is a symbol of its own, while one inside a comment belongs to the
  // comment. The last token starts at 6 and is 9 long, which reaches the full 15.
  const std::vector<TToken> Expected = {{0, "ab", tkIdentifier},
                                        {2, std::string(1, '\0'), tkSymbol},
                                        {3, "cd", tkIdentifier},
                                        {5, " ", tkSpace},
                                        {6, std::string("/* x\0y */", 9), tkComment}};
  EXPECT_EQ(Tokens(H), Expected);
  EXPECT_EQ(H.GetRange(), 0u);
}

// A component that hooks a highlighter and lets go of it when told it goes away.
class TEditStub : public TComponent {
 public:
  explicit TEditStub(TKlvCustomHighlighter* H) : TComponent(nullptr), FHighlighter(H) {
    H->HookAttrChange(MakeEvent(this, &TEditStub::AttrChanged));
    // Without this request the stub would not be told when the highlighter is freed, and
    // FHighlighter would be left dangling.
    H->FreeNotification(this);
  }
  void AttrChanged(TObject*) { ++Changes; }
  TKlvCustomHighlighter* FHighlighter;
  int Changes = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Notifications can concern other components or operations, so both are checked. Unhooking
    // goes through FHighlighter and therefore has to come before the pointer is cleared.
    if (Operation == opRemove && AComponent == FHighlighter) {
      FHighlighter->UnhookAttrChange(MakeEvent(this, &TEditStub::AttrChanged));
      FHighlighter = nullptr;
    }
  }
};

TEST(KlvCustomHighlighter, HookedComponentUnhooksWhileTheHighlighterIsFreed) {
  auto* H = new TTestKlv(nullptr);
  TEditStub Edit(H);
  // Comment starts out italic, so setting an empty style is a real change and fires once.
  H->Comment->SetStyle({});
  EXPECT_EQ(Edit.Changes, 1);
  TObject::Free(H);
  EXPECT_EQ(Edit.FHighlighter, nullptr);
}

TEST(KlvHighlighterList, RegistersEachClassOnce) {
  // The list is shared beyond this test, so the classes may be registered already. The count can
  // thus grow by 0 to 2, and the check is an upper bound, not an exact number.
  const int32_t Before = GetPlaceableHighlighters()->Count();
  RegisterHighlighterClass(TTestKlv::StaticClass());
  RegisterHighlighterClass(TTestKlv::StaticClass());
  RegisterHighlighterClass(TOtherKlv::StaticClass());
  TKlvHighlighterList* L = GetPlaceableHighlighters();
  EXPECT_LE(L->Count(), Before + 2);
  EXPECT_GE(L->IndexOf(TTestKlv::StaticClass()), 0);
  EXPECT_NE(L->IndexOf(TTestKlv::StaticClass()), L->IndexOf(TOtherKlv::StaticClass()));
  EXPECT_THROW(L->Items(L->Count()), EListError);
}

// ---- Registry --------------------------------------------------------------------------

class HighlighterRegistry : public ::testing::Test {
 protected:
  void Restart() { ASSERT_TRUE(FRegistry.Restart()); }
  // Starts from the hand-written registry file.
  void UseFixture() {
    // The registry state is dropped before the file is put in place, so that the load that follows
    // reads the copied content. Both streams are binary to keep its bytes unchanged.
    klv::platform::RegistryReset();
    std::ifstream In(std::string(klv::testing::SourceDir()) + "/testdata/highlighter/HKEY_CURRENT_USER.reg",
                     std::ios::binary);
    ASSERT_TRUE(In.good());
    std::ofstream Out(FDir + "/HKEY_CURRENT_USER.reg", std::ios::binary);
    Out << In.rdbuf();
  }
  std::string FileText() { return klv::testing::ReadFileBytes(FDir + "/HKEY_CURRENT_USER.reg"); }
  static constexpr const char* Key = "\\Software\\Varmund\\KLV\\Highlighters\\Test";
  klv::testing::PrivateRegistry FRegistry{"highlighter"};
  // Must stay declared after FRegistry: members are initialised in declaration order, and the path
  // is taken from that object.
  std::string FDir = FRegistry.Path();
};

TEST_F(HighlighterRegistry, SaveThenLoadRestoresEveryAttribute) {
  {
    // Lives in its own block, so the highlighter that saved is gone before another one loads and
    // the values can come from nowhere but the registry.
    TTestKlv H(nullptr);
    H.Comment->SetBackground(clNone);
    H.Comment->SetForeground(clWindowText);
    H.Comment->SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
    H.Identifier->SetBackground(clHighlight);
    H.Space->SetForeground(0x00C0FFEE);
    ASSERT_TRUE(H.SaveToRegistry(HKEY_CURRENT_USER, Key));
  }
  Restart();
  const std::string Text = FileText();
  // Colours are written as eight hex digits, system colours with their high bit: clWindowText is
  // 80000008. All four styles give 1 + 2 + 4 + 8 = 0f.
  EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\Highlighters\\Test\\Comment]\n"
                      "\"Background\"=dword:1fffffff\n"
                      "\"Foreground\"=dword:80000008\n"
                      "\"Style\"=dword:0000000f\n"),
            std::string::npos)
      << Text;

  TTestKlv H(nullptr);
  TChangeLog Log;
  H.HookAttrChange(Log.Event());
  ASSERT_TRUE(H.LoadFromRegistry(HKEY_CURRENT_USER, Key));
  EXPECT_EQ(H.Comment->GetBackground(), clNone);
  EXPECT_EQ(H.Comment->GetForeground(), clWindowText);
  EXPECT_EQ(H.Comment->GetIntegerStyle(), 15);
  EXPECT_EQ(H.Identifier->GetBackground(), clHighlight);
  EXPECT_EQ(H.Space->GetForeground(), 0x00C0FFEE);
  EXPECT_EQ(H.Symbol->GetForeground(), 0x0000FF);
  EXPECT_FALSE(Log.Senders.empty());
}

TEST_F(HighlighterRegistry, MissingKeyGivesFalseAndKeepsEveryAttribute) {
  TTestKlv H(nullptr);
  TChangeLog Log;
  H.HookAttrChange(Log.Event());
  EXPECT_FALSE(H.LoadFromRegistry(HKEY_CURRENT_USER, "\\Software\\Nowhere"));
  // A missing key must not even cause a change event. In the damaged file below, false has another
  // meaning: the readable values are still taken over.
  EXPECT_TRUE(Log.Senders.empty());
  EXPECT_EQ(H.Symbol->GetForeground(), 0x0000FF);
  EXPECT_TRUE(H.Comment->GetStyle() == TFontStyles{fsItalic});
}

TEST_F(HighlighterRegistry, HandWrittenFileLoadsAndReportsItsDamagedValue) {
  UseFixture();
  TTestKlv H(nullptr);
  // "Space" holds a text where a colour belongs: the load reports it, keeps that colour
  // and still reads the rest.
  EXPECT_FALSE(H.LoadFromRegistry(HKEY_CURRENT_USER, Key));
  EXPECT_EQ(H.Comment->GetBackground(), clNone);
  EXPECT_EQ(H.Comment->GetForeground(), 0x008000);
  EXPECT_TRUE(H.Comment->GetStyle() == TFontStyles{fsItalic});
  EXPECT_EQ(H.Identifier->GetBackground(), clWindow);
  EXPECT_EQ(H.Identifier->GetForeground(), clWindowText);
  // Only "Style" = 5: bold and underline, both colours kept.
  EXPECT_TRUE(H.Symbol->GetStyle() == (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(H.Symbol->GetForeground(), 0x0000FF);
  EXPECT_EQ(H.Symbol->GetBackground(), clNone);
  EXPECT_EQ(H.Space->GetBackground(), clNone);
  EXPECT_EQ(H.Space->GetForeground(), 0xFF0000);
}

TEST_F(HighlighterRegistry, AttributeLoadReturnsToTheHighlighterKey) {
  UseFixture();
  TTestKlv H(nullptr);
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKeyReadOnly(Key));
  // The attribute finds its subkey relative to the key that is open in Reg and must go back there,
  // whether or not the subkey exists, so that a caller can load several attributes in a row.
  EXPECT_TRUE(H.Comment->LoadFromRegistry(&Reg));
  // Key + 1 skips the leading backslash, which the current path does not contain.
  EXPECT_EQ(Reg.GetCurrentPath(), std::string(Key + 1));
  TKlvHighlighterAttributes Missing("Missing");
  EXPECT_FALSE(Missing.LoadFromRegistry(&Reg));
  EXPECT_EQ(Reg.GetCurrentPath(), std::string(Key + 1));
}

TEST_F(HighlighterRegistry, OlderColourLayouts) {
  UseFixture();
  // The first three fields are the arguments of the load, with OldStyle choosing the layout; the
  // rest is the expected result. Colours have red in the lowest byte, so blue is 0xFF0000 and
  // yellow 0x00FFFF.
  struct TCase {
    const char* Key;
    const char* Name;
    bool OldStyle;
    bool Loaded;
    TColor Fore, Back;
    int32_t Style;
  };
  const TCase Cases[] = {
      // B and I, default foreground, palette background 15.
      {"\\Software\\Old\\Colors", "Comment", true, true, clWindowText, 0xFFFFFF, 3},
      // Palette index 99 is outside the palette: nothing changes.
      {"\\Software\\Old\\Colors", "Symbol", true, false, 0x111111, 0x222222, 8},
      {"\\Software\\Old\\Colors", "Missing", true, false, 0x111111, 0x222222, 8},
      // Index 12 (blue), colour text "clYellow"; "false" in lower case is false.
      {"\\Software\\New\\Colors", "Comment", false, true, 0xFF0000, 0x00FFFF, 1},
      // "$00123456", index 2 (green) but an empty "Default Background" counts as true.
      {"\\Software\\New\\Colors", "Identifier", false, true, 0x123456, clWindow, 2 | 4},
      // "Underline" missing: nothing changes.
      {"\\Software\\New\\Colors", "Symbol", false, false, 0x111111, 0x222222, 8},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Key) + " " + C.Name);
    // The name "Attr" occurs in no case, so the lookup must go by the name passed in. The preset
    // colours and strike-out (8) show what a load touched: a failed one keeps all three, a
    // successful one replaces the style, so 8 is gone from 3, 1 and 2 | 4.
    TKlvHighlighterAttributes A("Attr");
    A.SetForeground(0x111111);
    A.SetBackground(0x222222);
    A.SetStyle({fsStrikeOut});
    EXPECT_EQ(A.LoadFromEditorRegistry(HKEY_CURRENT_USER, C.Key, C.Name, C.OldStyle), C.Loaded);
    EXPECT_EQ(A.GetForeground(), C.Fore);
    EXPECT_EQ(A.GetBackground(), C.Back);
    EXPECT_EQ(A.GetIntegerStyle(), C.Style);
  }
}

TEST(KlvEditColors, ColourTexts) {
  // Accepted are colour names in either case, "$" with hex digits, and plain decimal. A lone "$",
  // a digit that is not hex, nine hex digits (more than 32 bits) and an empty text are refused.
  const std::tuple<const char*, bool, TColor> Cases[] = {
      {"clWhite", true, 0xFFFFFF},
      {"CLWINDOWTEXT", true, clWindowText},
      {"clNone", true, clNone},
      {"$00123456", true, 0x123456},
      {"$80000005", true, clWindow},
      {"255", true, 255},
      {"clNoSuch", false, 0},
      {"$", false, 0},
      {"$12G", false, 0},
      {"$123456789", false, 0},
      {"", false, 0},
  };
  for (auto [Text, Ok, Color] : Cases) {
    // Starts at 0, which the refused texts also expect afterwards, so a partly read value such as
    // 0x12 from "$12G" must not show up in the result.
    TColor C = 0;
    EXPECT_EQ(klv::editor::ColorFromText(Text, C), Ok) << Text;
    EXPECT_EQ(C, Color) << Text;
  }
}

}  // namespace
