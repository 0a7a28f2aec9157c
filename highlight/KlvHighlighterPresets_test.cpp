// The colour-scheme presets on the shared highlighter instances.
#include "highlight/KlvHighlighterPresets.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/KlvHighlighterShared.h"

namespace {

// The visible part of one attribute. The defaulted comparison lets EXPECT_EQ compare whole vectors
// of looks, so a difference in one colour or style bit of one attribute fails the test.
struct TLook {
  TFontStyles Style;
  TColor Fore, Back;
  bool operator==(const TLook&) const = default;
};

// Copies the values in attribute index order, so a snapshot keeps its contents when a later scheme
// changes the instance.
std::vector<TLook> LookOf(TKlvCustomHighlighter* H) {
  std::vector<TLook> L;
  for (int32_t i = 0; i < H->GetAttributeCount(); ++i)
    L.push_back(
        {H->GetAttribute(i)->GetStyle(), H->GetAttribute(i)->GetForeground(), H->GetAttribute(i)->GetBackground()});
  return L;
}

TEST(ColourSchemePresets, SchemesSetEveryAttributeOfTheSharedInstance) {
  TKlvHTMLKlv* Html = SharedHighlighters().KlvHTML;
  ApplyExtraSchemeHTML5();
  EXPECT_EQ(Html->GetCommentAttri()->GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(Html->GetCommentAttri()->GetForeground(), clSilver);
  EXPECT_EQ(Html->GetCommentAttri()->GetBackground(), 0x00A00000);
  EXPECT_EQ(Html->GetUndefKeyAttri()->GetStyle(), TFontStyles{fsStrikeOut});
  // Applied on top of scheme 5, so the values below also have to replace what that scheme set.
  ApplyDefaultSchemeHTML();
  EXPECT_EQ(Html->GetAndAttri()->GetStyle(), TFontStyles{fsBold});
  EXPECT_EQ(Html->GetAndAttri()->GetForeground(), 0x002488BD);
  EXPECT_EQ(Html->GetAndAttri()->GetBackground(), clNone);
  EXPECT_EQ(Html->GetSpaceAttri()->GetForeground(), clWindowText);
  ApplyThirdSchemeXML();
  EXPECT_EQ(SharedHighlighters().KlvXML->GetCDATAAttri()->GetStyle(), TFontStyles{fsUnderline});
  ApplySecondSchemeVrml();
  EXPECT_EQ(SharedHighlighters().KlvVrml->GetVrmlShapeAttri()->GetForeground(), 0x0043B7FC);
  // The extra parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(SharedHighlighters().KlvVrml->GetVrmlShapeAttri()->GetStyle(), (TFontStyles{fsBold, fsItalic}));
}

TEST(ColourSchemePresets, ASchemeLeavesNoTraceOfTheOneBefore) {
  const struct {
    TKlvPresetLanguage Language;
    TKlvCustomHighlighter* H;
  } Langs[] = {{plHTML, SharedHighlighters().KlvHTML}, {plXML, SharedHighlighters().KlvXML},
               {plVrml, SharedHighlighters().KlvVrml}, {plCSS, SharedHighlighters().KlvCSS},
               {plPHP, SharedHighlighters().KlvPHP},   {plPerl, SharedHighlighters().KlvPerl},
               {plJava, SharedHighlighters().KlvJava}, {plJS, SharedHighlighters().KlvJS},
               {plVBS, SharedHighlighters().KlvVBS}};
  for (const auto& L : Langs) {
    SCOPED_TRACE(L.H->LanguageName());
    // Scheme numbers start at 0, so 2 is the third scheme, the highest number that all nine
    // languages have.
    ApplyScheme(L.Language, 2);
    const std::vector<TLook> Alone = LookOf(L.H);
    ApplyScheme(L.Language, 2);
    EXPECT_EQ(LookOf(L.H), Alone);
    // Scheme 1 goes in between: an attribute that it changes and scheme 2 does not set would keep
    // scheme 1's look and differ from the snapshot.
    ApplyScheme(L.Language, 1);
    ApplyScheme(L.Language, 2);
    EXPECT_EQ(LookOf(L.H), Alone);
    // Every element names an attribute of the instance, each one once.
    const std::vector<std::string> Names = PresetElementNames(L.Language);
    // An attribute added to a highlighter needs an entry in the element list too, or the counts
    // differ.
    EXPECT_EQ(static_cast<int32_t>(Names.size()), L.H->GetAttributeCount());
    for (int32_t i = 0; i < static_cast<int32_t>(Names.size()); ++i)
      EXPECT_NE(L.H->FindAttribute(PresetElementAttri(L.Language, i)->GetName()), nullptr);
  }
}

TEST(ColourSchemePresets, ElementSettingsChangeOneAttributeAndItsOwnBitsOnly) {
  TKlvPHPKlv* Php = SharedHighlighters().KlvPHP;
  ApplyDefaultSchemePHP();
  const std::vector<TLook> Before = LookOf(Php);
  ApplyElementSettingsPHP(nullptr, true, true, true, true, clRed, clBlue);  // nothing selected
  // Indexes are zero-based, so 8 is outside only while the PHP list has at most eight elements.
  ApplyElementSettings(plPHP, 8, true, true, true, true, clRed, clBlue);    // beyond the list
  EXPECT_EQ(LookOf(Php), Before);
  ApplyElementSettings(plPHP, 2, true, true, true, true, clRed, clBlue);  // "Ключевые слова"
  EXPECT_EQ(Php->GetKeyAttri()->GetStyle(), (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));
  // The same call with Italic false: the style goes from all four bits to three, because false
  // clears a bit and does not leave it as it was.
  ApplyElementSettings(plPHP, 2, true, false, true, true, clRed, clBlue);
  EXPECT_EQ(Php->GetKeyAttri()->GetStyle(), (TFontStyles{fsBold, fsUnderline, fsStrikeOut}));
  EXPECT_EQ(Php->GetKeyAttri()->GetForeground(), clRed);
  EXPECT_EQ(Php->GetKeyAttri()->GetBackground(), clBlue);
  EXPECT_EQ(Php->GetCommentAttri()->GetForeground(), 0x0000B0B0);
}

TEST(ColourSchemePresets, ChangesReachTheInstanceChain) {
  int Count = 0;
  struct TCounter : TObject {
    int* N;
    void Changed(TObject*) { ++*N; }
  } Counter;
  Counter.N = &Count;
  TKlvJScriptKlv* Js = SharedHighlighters().KlvJS;
  // Gives a known start whatever scheme an earlier test left, so the second scheme has something
  // to change.
  ApplyDefaultSchemeJS();
  Js->HookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
  ApplySecondSchemeJS();
  EXPECT_GT(Count, 0);
  Count = 0;
  ApplySecondSchemeJS();
  // Holds only while the setters stay silent when given the value they already have.
  EXPECT_EQ(Count, 0);  // nothing differs the second time
  // Counter lives on the stack and the shared instance outlives it, so the handler must come off
  // before the test returns. The checks above are EXPECT, not ASSERT, so a failure still reaches
  // this line.
  Js->UnhookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
}

TEST(ColourSchemePresets, ListsCarryTheDialogTexts) {
  EXPECT_EQ(PresetElementNames(plHTML).front(), Cp1251("& Символы"));
  EXPECT_EQ(PresetElementNames(plVrml).size(), 27u);
  const std::vector<std::string> Html = PresetSchemeNames(plHTML);
  // Eleven schemes and the user's own settings. ASSERT stops here on a shorter list, before index
  // 7 is read.
  ASSERT_EQ(Html.size(), 12u);
  EXPECT_EQ(Html[7], "Visual Studio");
  EXPECT_EQ(Html.back(), Cp1251("Настраиваемый"));
  EXPECT_EQ(PresetSchemeNames(plCSS).size(), 4u);
  const std::vector<TLook> Before = LookOf(SharedHighlighters().KlvCSS);
  ApplyScheme(plCSS, 3);  // the user's own settings: no scheme
  EXPECT_EQ(LookOf(SharedHighlighters().KlvCSS), Before);
}

}  // namespace
