// The colour-scheme presets: fixed colour schemes for the shared highlighter instances
// (eleven for HTML, three for each other language) and the one-attribute changes of the
// highlighting settings. A change shows at once wherever an instance draws, through the
// attributes' change notification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "editor/KlvEditHighlighter.h"

class TListBox;

enum TKlvPresetLanguage { plHTML, plXML, plVrml, plCSS, plPHP, plPerl, plJava, plJS, plVBS };

// Bold, italic, underline and strike-out in this order, each through the Style setter
// (set when true, cleared when false), then Foreground, then Background.
void SetHighlighterAttributes(TKlvHighlighterAttributes* Attri, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background);

// The element list of a language (the settings dialog's list items, Windows-1251), and
// the attribute of the shared instance that an element index selects (nullptr outside
// the list).
std::vector<std::string> PresetElementNames(TKlvPresetLanguage Language);
TKlvHighlighterAttributes* PresetElementAttri(TKlvPresetLanguage Language, int32_t Element);
// The scheme list of a language (Windows-1251): the schemes by number, then the user's
// own settings as the last item, which no scheme belongs to.
std::vector<std::string> PresetSchemeNames(TKlvPresetLanguage Language);
int32_t PresetSchemeCount(TKlvPresetLanguage Language);

// Applies scheme Scheme of the language to its shared instance, element by element in
// list order; a number that names no scheme (the user's own settings) changes nothing.
void ApplyScheme(TKlvPresetLanguage Language, int32_t Scheme);
// Changes the element of the language selected by index (nothing outside the list).
void ApplyElementSettings(TKlvPresetLanguage Language, int32_t Element, bool Bold, bool Italic, bool Underline,
                          bool StrikeOut, TColor Foreground, TColor Background);

// The operations by their names: the element list box is read for its selected index.
void ApplyElementSettingsHTML(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background);
void ApplyElementSettingsXML(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                             TColor Foreground, TColor Background);
void ApplyElementSettingsVrml(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background);
void ApplyElementSettingsCSS(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                             TColor Foreground, TColor Background);
void ApplyElementSettingsPHP(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                             TColor Foreground, TColor Background);
void ApplyElementSettingsPerl(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background);
void ApplyElementSettingsJava(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background);
void ApplyElementSettingsJS(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                            TColor Foreground, TColor Background);
void ApplyElementSettingsVBS(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                             TColor Foreground, TColor Background);

void ApplyDefaultSchemeHTML();
void ApplySecondSchemeHTML();
void ApplyThirdSchemeHTML();
void ApplyExtraSchemeHTML3();
void ApplyExtraSchemeHTML4();
void ApplyExtraSchemeHTML5();
void ApplyExtraSchemeHTML6();
void ApplyExtraSchemeHTML7();
void ApplyExtraSchemeHTML8();
void ApplyExtraSchemeHTML9();
void ApplyExtraSchemeHTML10();
void ApplyDefaultSchemeXML();
void ApplySecondSchemeXML();
void ApplyThirdSchemeXML();
void ApplyDefaultSchemeVrml();
void ApplySecondSchemeVrml();
void ApplyThirdSchemeVrml();
void ApplyDefaultSchemeCSS();
void ApplySecondSchemeCSS();
void ApplyThirdSchemeCSS();
void ApplyDefaultSchemePHP();
void ApplySecondSchemePHP();
void ApplyThirdSchemePHP();
void ApplyDefaultSchemePerl();
void ApplySecondSchemePerl();
void ApplyThirdSchemePerl();
void ApplyDefaultSchemeJava();
void ApplySecondSchemeJava();
void ApplyThirdSchemeJava();
void ApplyDefaultSchemeJS();
void ApplySecondSchemeJS();
void ApplyThirdSchemeJS();
void ApplyDefaultSchemeVBS();
void ApplySecondSchemeVBS();
void ApplyThirdSchemeVBS();
