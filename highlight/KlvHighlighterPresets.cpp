// The colour-scheme presets.
#include "highlight/KlvHighlighterPresets.h"

#include <functional>

#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "highlight/KlvHighlighterShared.h"

namespace {

// One scheme cell: style letters (B, I, U, S), foreground, background.
struct TPresetCell {
  // Letters can be combined, as in BI. ApplyScheme looks for each of the four separately, so their
  // order does not matter, and a letter left out switches that style off.
  const char* Style;
  // Passed unchanged to SetForeground, as Back is to SetBackground, so named colours and clNone
  // take the same path as numeric ones.
  TColor Fore;
  TColor Back;
};

// One element of a language: its caption, the way to its attribute and its look in each scheme.
// The position of a row within its language is the element index that the functions below take, so
// moving a row changes what a selected index means.
template <class H>
struct TPresetRow {
  const char* Element;  // UTF-8 here, Windows-1251 in the dialog
  // A getter and not an attribute, so the tables can be built without any highlighter object.
  // Getters inherited from a base class fit as well, since a pointer to a base member converts to
  // one of the derived class.
  TKlvHighlighterAttributes* (H::*Attri)() const;
  // The position in this list is the scheme number. The rows of one language need equally many
  // cells, because the scheme count is read from the first row and the other rows are then indexed
  // without a check.
  std::vector<TPresetCell> Cells;  // one per scheme
};

// Carries the highlighter class H in its type, from which RowsOf deduces it.
template <class H>
struct TPresetLanguage {
  // Needs at least one row, as RowsOf reads the first one to learn the number of schemes.
  std::vector<TPresetRow<H>> Rows;
};

// Nine elements with eleven schemes each, the one table with more than three. Schemes 5 and 6 have
// a background, 0x00A00000 and clBlack, and repeat it in all nine rows, blanks and plain text
// included. A new row has to do the same, or its element would stand out from the rest of the
// scheme.
const TPresetLanguage<TKlvHTMLKlv> PresetsHTML = {{
    {"& Символы",
     &TKlvHTMLKlv::GetAndAttri,
     {{"B", 0x002488BD, clNone},
      {"B", 0x0000A6A6, clNone},
      {"I", clWindowText, clNone},
      {"I", 0x00C08000, clNone},
      {"I", 0x00774D69, clNone},
      {"I", 0x00FFFF80, 0x00A00000},
      {"I", clFuchsia, clBlack},
      {"", clGray, clNone},
      {"BI", clGreen, clNone},
      {"", clMaroon, clNone},
      {"BI", clWindowText, clNone}}},
    {"Комментарии",
     &TKlvHTMLKlv::GetCommentAttri,
     {{"", 0x0000B0B0, clNone},
      {"I", 0x000FCC00, clNone},
      {"I", 0x00A00000, clNone},
      {"I", 0x0000BF18, clNone},
      {"I", 0x00C08080, clNone},
      {"I", clSilver, 0x00A00000},
      {"I", clSilver, clBlack},
      {"", clGreen, clNone},
      {"I", clBlue, clNone},
      {"I", 0x0000AA00, clNone},
      {"I", clWhite, 0x0000A600}}},
    {"Идентификаторы",
     &TKlvHTMLKlv::GetIdentifierAttri,
     {{"", clWindowText, clNone},
      {"", 0x00FF8000, clNone},
      {"", clWindowText, clNone},
      {"B", 0x00C08000, clNone},
      {"", 0x001D346B, clNone},
      {"", clWhite, 0x00A00000},
      {"", clAqua, clBlack},
      {"", clBlue, clNone},
      {"", 0x00A00000, clNone},
      {"B", 0x008000FF, clNone},
      {"B", 0x00FF8080, clNone}}},
    {"Ключевые слова",
     &TKlvHTMLKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone},
      {"", 0x00FF0080, clNone},
      {"B", clWindowText, clNone},
      {"B", 0x00C08000, clNone},
      {"", 0x00776231, clNone},
      {"", clWhite, 0x00A00000},
      {"B", clAqua, clBlack},
      {"", clBlue, clNone},
      {"B", clPurple, clNone},
      {"B", clWindowText, clNone},
      {"B", clFuchsia, clNone}}},
    {"Пробелы",
     &TKlvHTMLKlv::GetSpaceAttri,
     {{"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWhite, 0x00A00000},
      {"", clWhite, clBlack},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone}}},
    {"Символы",
     &TKlvHTMLKlv::GetSymbolAttri,
     {{"", clWindowText, clNone},
      {"B", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", 0x00C08000, clNone},
      {"", 0x008B6B4E, clNone},
      {"", clWhite, 0x00A00000},
      {"", clAqua, clBlack},
      {"", clWindowText, clNone},
      {"", 0x00A00000, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone}}},
    {"Текст",
     &TKlvHTMLKlv::GetTextAttri,
     {{"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", 0x0080FFFF, 0x00A00000},
      {"", clWhite, clBlack},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone},
      {"", clWindowText, clNone}}},
    {"Неопределенное",
     &TKlvHTMLKlv::GetUndefKeyAttri,
     {{"B", 0x00000095, clNone},
      {"", clRed, clNone},
      {"S", clRed, clNone},
      {"BS", 0x000000B7, clNone},
      {"S", 0x008000FF, clNone},
      {"S", clFuchsia, 0x00A00000},
      {"", clRed, clBlack},
      {"", clRed, clNone},
      {"BS", clRed, clNone},
      {"BS", 0x00C08080, clNone},
      {"B", clWhite, 0x000000BF}}},
    {"Значения",
     &TKlvHTMLKlv::GetValueAttri,
     {{"", 0x00CE00CE, clNone},
      {"", 0x009F9F9F, clNone},
      {"", clWindowText, clNone},
      {"", 0x00C08000, clNone},
      {"", 0x00567B4F, clNone},
      {"", clYellow, 0x00A00000},
      {"", clWhite, clBlack},
      {"", clWindowText, clNone},
      {"B", clWindowText, clNone},
      {"", clTeal, clNone},
      {"", clWindowText, clNone}}},
}};

// Thirteen elements, three schemes. CDATA in scheme 0 is the one cell with a background; the
// others hold clNone, which also replaces a background chosen earlier by hand.
const TPresetLanguage<TKlvXMLKlv> PresetsXML = {{
    {"Атрибуты",
     &TKlvXMLKlv::GetAttributeAttri,
     {{"", 0x00D500D5, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Значения",
     &TKlvXMLKlv::GetAttributeValueAttri,
     {{"", clWindowText, clNone}, {"", clGray, clNone}, {"", clWindowText, clNone}}},
    {"CDATA",
     &TKlvXMLKlv::GetCDATAAttri,
     {{"", 0x00009115, 0x00D9FFDB}, {"I", 0x00312EB4, clNone}, {"U", clWindowText, clNone}}},
    {"Комментарии",
     &TKlvXMLKlv::GetCommentAttri,
     {{"", 0x0000B0B0, clNone}, {"I", 0x0000C41E, clNone}, {"I", 0x00A00000, clNone}}},
    {"Тип документа",
     &TKlvXMLKlv::GetDocTypeAttri,
     {{"B", 0x00FF0080, clNone}, {"BI", 0x00C08000, clNone}, {"", clMaroon, clNone}}},
    {"Элементы",
     &TKlvXMLKlv::GetElementAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"& Символы",
     &TKlvXMLKlv::GetEntityRefAttri,
     {{"B", 0x000F87B5, clNone}, {"B", 0x0000B0B0, clNone}, {"I", clWindowText, clNone}}},
    {"NS атрибуты",
     &TKlvXMLKlv::GetNamespaceAttributeAttri,
     {{"", clWindowText, clNone}, {"B", 0x001265AF, clNone}, {"", clWindowText, clNone}}},
    {"NS значения",
     &TKlvXMLKlv::GetNamespaceAttributeValueAttri,
     {{"B", clWindowText, clNone}, {"", 0x00178ACE, clNone}, {"U", clWindowText, clNone}}},
    {"Инструкции",
     &TKlvXMLKlv::GetProcessingInstructionAttri,
     {{"B", 0x00543993, clNone}, {"B", 0x008233AC, clNone}, {"", clMaroon, clNone}}},
    {"Пробелы",
     &TKlvXMLKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Символы",
     &TKlvXMLKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Текст",
     &TKlvXMLKlv::GetTextAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};

// Twenty-seven elements, three schemes. Seven rows, among them the parameters and the X3D header,
// look the same in each scheme. They are still needed: their cells undo what was set by hand, and
// the rows give these elements a place in the list.
const TPresetLanguage<TKlvVrml97Klv> PresetsVrml = {{
    {"Комментарии",
     &TKlvVrml97Klv::GetCommentAttri,
     {{"", 0x0000AAAA, clNone}, {"I", 0x0000B900, clNone}, {"I", 0x00A00000, clNone}}},
    {"Ecma события",
     &TKlvVrml97Klv::GetEcmaScriptEventAttri,
     {{"", 0x0000B000, clNone}, {"", clGreen, clNone}, {"", clWindowText, clNone}}},
    {"Ecma ключевые слова",
     &TKlvVrml97Klv::GetEcmaScriptKeyAttri,
     {{"B", 0x00C08000, clNone}, {"B", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Идентификаторы",
     &TKlvVrml97Klv::GetIdentifierAttri,
     {{"", 0x00C600C6, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Не зарезервированные слова",
     &TKlvVrml97Klv::GetNonReservedKeyAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Числа",
     &TKlvVrml97Klv::GetNumberAttri,
     {{"B", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvVrml97Klv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки",
     &TKlvVrml97Klv::GetStringAttri,
     {{"", clWindowText, clNone}, {"", clGray, clNone}, {"", clWindowText, clNone}}},
    {"Символы",
     &TKlvVrml97Klv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml появление",
     &TKlvVrml97Klv::GetVrmlAppearanceAttri,
     {{"", clWindowText, clNone}, {"I", 0x00FF8080, clNone}, {"", clWindowText, clNone}}},
    {"Vrml атрибуты",
     &TKlvVrml97Klv::GetVrmlAttributeAttri,
     {{"", 0x001B52A5, clNone}, {"", 0x008000FF, clNone}, {"", clWindowText, clNone}}},
    {"Vrml определение",
     &TKlvVrml97Klv::GetVrmlDefinitionAttri,
     {{"", 0x00BD2C1C, clNone}, {"B", 0x00AC4D65, clNone}, {"", clWindowText, clNone}}},
    {"Vrml события",
     &TKlvVrml97Klv::GetVrmlEventAttri,
     {{"", 0x00009B00, clNone}, {"", 0x000080FF, clNone}, {"", clWindowText, clNone}}},
    {"Vrml группы",
     &TKlvVrml97Klv::GetVrmlGroupingAttri,
     {{"B", 0x00FF8080, clNone}, {"B", clWindowText, clNone}, {"B", clWindowText, clNone}}},
    {"Vrml интерпретатор",
     &TKlvVrml97Klv::GetVrmlInterpolatorAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml освещение",
     &TKlvVrml97Klv::GetVrmlLightAttri,
     {{"", clWindowText, clNone}, {"BI", 0x0000B9B9, clNone}, {"", clWindowText, clNone}}},
    {"Vrml узлы",
     &TKlvVrml97Klv::GetVrmlNodeAttri,
     {{"", clWindowText, clNone}, {"BI", 0x00B9288D, clNone}, {"", clWindowText, clNone}}},
    {"Vrml параметры",
     &TKlvVrml97Klv::GetVrmlParameterAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml прототипы",
     &TKlvVrml97Klv::GetVrmlprotoAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml сенсоры",
     &TKlvVrml97Klv::GetVrmlSensorAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml формы",
     &TKlvVrml97Klv::GetVrmlShapeAttri,
     {{"", clWindowText, clNone}, {"BI", 0x0043B7FC, clNone}, {"", clWindowText, clNone}}},
    {"Vrml подсказки форм",
     &TKlvVrml97Klv::GetVrmlShape_HintAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml время зависимость",
     &TKlvVrml97Klv::GetVrmlTime_dependentAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml точка зрения",
     &TKlvVrml97Klv::GetVrmlViewpointAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Vrml информация о мире",
     &TKlvVrml97Klv::GetVrmlWorldInfoAttri,
     {{"", clWindowText, clNone}, {"I", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"X3D тип документа",
     &TKlvVrml97Klv::GetX3DDocTypeAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"X3D заголовок",
     &TKlvVrml97Klv::GetX3DHeaderAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};

// Eleven elements, three schemes. Scheme 2 works with little colour: apart from comments and
// unknown properties its cells use clWindowText, and key words stand out by bold.
const TPresetLanguage<TKlvCssKlv> PresetsCSS = {{
    {"Цвет",
     &TKlvCssKlv::GetColourAttri,
     {{"B", clWindowText, clNone}, {"", 0x008000FF, clNone}, {"", clWindowText, clNone}}},
    {"Комментарии",
     &TKlvCssKlv::GetCommentAttri,
     {{"", 0x0000BBBB, clNone}, {"I", 0x0000B32D, clNone}, {"I", 0x00A00000, clNone}}},
    {"Ключевые слова",
     &TKlvCssKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Числа",
     &TKlvCssKlv::GetNumberAttri,
     {{"B", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Свойства",
     &TKlvCssKlv::GetPropertyAttri,
     {{"", 0x00CE00CE, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvCssKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки",
     &TKlvCssKlv::GetStringAttri,
     {{"", clWindowText, clNone}, {"", 0x0000ACFF, clNone}, {"", clWindowText, clNone}}},
    {"Символы",
     &TKlvCssKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Текст",
     &TKlvCssKlv::GetTextAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Неизвестное свойство",
     &TKlvCssKlv::GetUndefPropertyAttri,
     {{"", 0x008000FF, clNone}, {"", 0x00C08080, clNone}, {"", clGray, clNone}}},
    {"Значение",
     &TKlvCssKlv::GetValueAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};

// Eight elements, one for each attribute of the PHP highlighter, so applying a scheme leaves none
// of its default styles or colours behind.
const TPresetLanguage<TKlvPHPKlv> PresetsPHP = {{
    {"Комментарии",
     &TKlvPHPKlv::GetCommentAttri,
     {{"", 0x0000B0B0, clNone}, {"I", 0x0000B30E, clNone}, {"I", 0x00A00000, clNone}}},
    {"Идентификаторы",
     &TKlvPHPKlv::GetIdentifierAttri,
     {{"", 0x00D200D2, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Ключевые слова",
     &TKlvPHPKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Числа",
     &TKlvPHPKlv::GetNumberAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvPHPKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки", &TKlvPHPKlv::GetStringAttri, {{"", clGray, clNone}, {"", 0x00008CFF, clNone}, {"", clGray, clNone}}},
    {"Символы",
     &TKlvPHPKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Переменные",
     &TKlvPHPKlv::GetVariableAttri,
     {{"", 0x0078633F, clNone}, {"", 0x00825F55, clNone}, {"", clWindowText, clNone}}},
}};

// The eleven attributes of TKlvPerlKlv, in the order its constructor passes them to AddAttributes.
// A row number is not an index for GetAttribute, which goes by displayed name: the key words are
// row 3 here and attribute 6 there. The third row colours bytes of the kind ptlkUnknown, such as
// the backquote.
const TPresetLanguage<TKlvPerlKlv> PresetsPerl = {{
    {"Комментарии",
     &TKlvPerlKlv::GetCommentAttri,
     {{"", 0x00009F9F, clNone}, {"I", 0x0013C100, clNone}, {"I", 0x00A00000, clNone}}},
    {"Идентификаторы",
     &TKlvPerlKlv::GetIdentifierAttri,
     {{"", 0x00C100C1, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Неверные символы",
     &TKlvPerlKlv::GetInvalidAttri,
     {{"B", 0x0000009F, clNone}, {"", clRed, clNone}, {"", clRed, clNone}}},
    {"Ключевые слова",
     &TKlvPerlKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Числа",
     &TKlvPerlKlv::GetNumberAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Операторы",
     &TKlvPerlKlv::GetOperatorAttri,
     {{"B", 0x0000AE1B, clNone}, {"B", clMaroon, clNone}, {"B", clWindowText, clNone}}},
    {"Pragma",
     &TKlvPerlKlv::GetPragmaAttri,
     {{"B", 0x00247CC4, clNone}, {"B", 0x00345CC7, clNone}, {"U", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvPerlKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки", &TKlvPerlKlv::GetStringAttri, {{"", clGray, clNone}, {"", 0x00079BF3, clNone}, {"", clGray, clNone}}},
    {"Символы",
     &TKlvPerlKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Переменные",
     &TKlvPerlKlv::GetVariableAttri,
     {{"", 0x00917346, clNone}, {"", 0x00508371, clNone}, {"", clWindowText, clNone}}},
}};

// Nine elements, three schemes. Scheme 0 gives the second row a background of its own, while in
// scheme 2 that row and the comments share the same italic 0x00A00000.
const TPresetLanguage<TKlvJavaKlv> PresetsJava = {{
    {"Комментарии",
     &TKlvJavaKlv::GetCommentAttri,
     {{"", 0x0000AEAE, clNone}, {"I", 0x0000C105, clNone}, {"I", 0x00A00000, clNone}}},
    {"Документ",
     &TKlvJavaKlv::GetDocumentAttri,
     {{"", 0x00009D17, 0x00D7FFD9}, {"I", 0x00977B51, clNone}, {"I", 0x00A00000, clNone}}},
    {"Идентификаторы",
     &TKlvJavaKlv::GetIdentifierAttri,
     {{"", 0x00C400C4, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Неверные символы",
     &TKlvJavaKlv::GetInvalidAttri,
     {{"B", 0x0000009F, clNone}, {"", clRed, clNone}, {"", clRed, clNone}}},
    {"Ключевые слова",
     &TKlvJavaKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Числа",
     &TKlvJavaKlv::GetNumberAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvJavaKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки", &TKlvJavaKlv::GetStringAttri, {{"", clGray, clNone}, {"", 0x0000A6FF, clNone}, {"", clGray, clNone}}},
    {"Символы",
     &TKlvJavaKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};

// Nine elements, three schemes. Events and non-reserved words have their own colours in schemes 0
// and 1; in scheme 2 both use plain clWindowText and cannot be told from identifiers.
const TPresetLanguage<TKlvJScriptKlv> PresetsJS = {{
    {"Комментарии",
     &TKlvJScriptKlv::GetCommentAttri,
     {{"", 0x0000A4A4, clNone}, {"I", 0x0000BF05, clNone}, {"I", 0x00A00000, clNone}}},
    {"События",
     &TKlvJScriptKlv::GetEventAttri,
     {{"", 0x0000A41D, clNone}, {"", 0x008000FF, clNone}, {"", clWindowText, clNone}}},
    {"Идентификаторы",
     &TKlvJScriptKlv::GetIdentifierAttri,
     {{"", 0x00CA00CA, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Ключевые слова",
     &TKlvJScriptKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Элементы",
     &TKlvJScriptKlv::GetNonReservedKeyAttri,
     {{"", 0x00897854, clNone}, {"", 0x0084693E, clNone}, {"", clWindowText, clNone}}},
    {"Числа",
     &TKlvJScriptKlv::GetNumberAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvJScriptKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки", &TKlvJScriptKlv::GetStringAttri, {{"", clGray, clNone}, {"", 0x0001ACFE, clNone}, {"", clGray, clNone}}},
    {"Символы",
     &TKlvJScriptKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};

// Seven elements, three schemes, the shortest of the tables. Numbers, blanks and symbols look
// alike in each scheme.
const TPresetLanguage<TKlvVBScriptKlv> PresetsVBS = {{
    {"Комментарии",
     &TKlvVBScriptKlv::GetCommentAttri,
     {{"", 0x0000A6A6, clNone}, {"I", 0x0000C122, clNone}, {"I", 0x00A00000, clNone}}},
    {"Идентификаторы",
     &TKlvVBScriptKlv::GetIdentifierAttri,
     {{"", 0x00C100C1, clNone}, {"", 0x00FF8000, clNone}, {"", clWindowText, clNone}}},
    {"Ключевые слова",
     &TKlvVBScriptKlv::GetKeyAttri,
     {{"B", 0x00C08000, clNone}, {"", 0x00FF0080, clNone}, {"B", clWindowText, clNone}}},
    {"Числа",
     &TKlvVBScriptKlv::GetNumberAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Пробелы",
     &TKlvVBScriptKlv::GetSpaceAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
    {"Строки",
     &TKlvVBScriptKlv::GetStringAttri,
     {{"", clGray, clNone}, {"", 0x00019FFE, clNone}, {"", clGray, clNone}}},
    {"Символы",
     &TKlvVBScriptKlv::GetSymbolAttri,
     {{"", clWindowText, clNone}, {"", clWindowText, clNone}, {"", clWindowText, clNone}}},
}};
// A language's rows, reached without its class.
struct TLanguageRows {
  // Count is the limit for Row and Schemes the limit for Scheme. The functions below index the
  // vectors without a check, so callers compare first.
  int32_t Count;
  // Goes through the shared highlighters at each call, so it gives the attribute of the object in
  // place at that moment.
  std::function<TKlvHighlighterAttributes*(int32_t Row)> Attri;
  std::function<const char*(int32_t Row)> Element;
  // The result points into a constant table; it stays valid and is not the caller's to free.
  std::function<const TPresetCell*(int32_t Row, int32_t Scheme)> Cell;
  int32_t Schemes;
};

// Hides the highlighter class behind std::function, so that tables of different types fit into one
// array. Instance names the member of the shared highlighters that points to the object of class
// H. As both parameters depend on H, a table paired with a member of another class does not
// compile.
template <class H>
TLanguageRows RowsOf(const TPresetLanguage<H>& P, H* TKlvSharedHighlighters::*Instance) {
  // P is captured by reference, so it must outlive the result. The tables passed in are constants
  // at namespace scope; a temporary table would leave the functions with a dangling reference.
  return {static_cast<int32_t>(P.Rows.size()),
          [&P, Instance](int32_t Row) {
            // Evaluated from the left: .*Instance fetches the pointer to the highlighter, then ->*
            // picks the row's getter, which is called on that object.
            return (SharedHighlighters().*Instance->*P.Rows[static_cast<size_t>(Row)].Attri)();
          },
          [&P](int32_t Row) { return P.Rows[static_cast<size_t>(Row)].Element; },
          [&P](int32_t Row, int32_t Scheme) {
            // Both indexes must already be in range. ApplyScheme checks the scheme and takes the
            // row from its own loop.
            return &P.Rows[static_cast<size_t>(Row)].Cells[static_cast<size_t>(Scheme)];
          },
          static_cast<int32_t>(P.Rows[0].Cells.size())};
}

// Gives the functions below one view of all languages. The first call reads the sizes of the
// tables, so it must come after they are constructed and not from the initialiser of a global in
// another file. Language is used as an index without a check.
const TLanguageRows& Rows(TKlvPresetLanguage Language) {
  // The entries must stand in the order of the TKlvPresetLanguage values. A new language needs a
  // table, an entry here and an enumerator at the matching position; otherwise a call would change
  // the colours of a different language.
  static const TLanguageRows All[] = {
      RowsOf(PresetsHTML, &TKlvSharedHighlighters::KlvHTML), RowsOf(PresetsXML, &TKlvSharedHighlighters::KlvXML),
      RowsOf(PresetsVrml, &TKlvSharedHighlighters::KlvVrml), RowsOf(PresetsCSS, &TKlvSharedHighlighters::KlvCSS),
      RowsOf(PresetsPHP, &TKlvSharedHighlighters::KlvPHP),   RowsOf(PresetsPerl, &TKlvSharedHighlighters::KlvPerl),
      RowsOf(PresetsJava, &TKlvSharedHighlighters::KlvJava), RowsOf(PresetsJS, &TKlvSharedHighlighters::KlvJS),
      RowsOf(PresetsVBS, &TKlvSharedHighlighters::KlvVBS)};
  return All[Language];
}

bool Has(const char* Letters, char L) { return std::string_view(Letters).find(L) != std::string_view::npos; }

// Without a list the index is -1, which PresetElementAttri answers with null, so the settings call
// then does nothing.
int32_t SelectedIndex(TListBox* ElementList) { return ElementList ? ElementList->GetItemIndex() : -1; }

}  // namespace

// Sets the four style bits one by one and then both colours. Any other bit in the style stays as
// it was. Attri must not be null, as it is used without a check; ApplyElementSettings tests for
// that before calling.
void SetHighlighterAttributes(TKlvHighlighterAttributes* Attri, bool Bold, bool Italic, bool Underline, bool StrikeOut,
                              TColor Foreground, TColor Background) {
  // Pairs each flag with its style bit, so that the loop treats the four alike.
  const std::pair<bool, TFontStyle> Bits[] = {
      {Bold, fsBold}, {Italic, fsItalic}, {Underline, fsUnderline}, {StrikeOut, fsStrikeOut}};
  for (const auto& [On, Bit] : Bits) {
    // Read again on each pass, so the changes add up. From a bold style with Bold false and Italic
    // true, the first pass removes fsBold, the second adds fsItalic, and the last two leave the
    // result alone.
    TFontStyles Style = Attri->GetStyle();
    // Excluding matters as much as including: without it, bold from the scheme applied before
    // would remain under one that is not bold.
    if (On)
      Style.Include(Bit);
    else
      Style.Exclude(Bit);
    Attri->SetStyle(Style);
  }
  Attri->SetForeground(Foreground);
  Attri->SetBackground(Background);
}

// The names come in row order, so the position of a name can be passed back as the Element of
// PresetElementAttri and ApplyElementSettings.
std::vector<std::string> PresetElementNames(TKlvPresetLanguage Language) {
  std::vector<std::string> Names;
  const TLanguageRows& R = Rows(Language);
  for (int32_t i = 0; i < R.Count; ++i) Names.push_back(Cp1251(R.Element(i)));
  return Names;
}

// Accepts any element number and returns null for one outside the table, including the -1 of
// SelectedIndex. The attribute belongs to the shared highlighter, so a change to it affects
// whatever uses that object.
TKlvHighlighterAttributes* PresetElementAttri(TKlvPresetLanguage Language, int32_t Element) {
  const TLanguageRows& R = Rows(Language);
  // The range is tested first because R.Attri indexes the rows directly.
  return Element >= 0 && Element < R.Count ? R.Attri(Element) : nullptr;
}

// Gives 11 for HTML and 3 for the other languages. The custom entry that PresetSchemeNames adds is
// not counted.
int32_t PresetSchemeCount(TKlvPresetLanguage Language) { return Rows(Language).Schemes; }

// Lists the schemes by number and adds one name for custom settings at the end, which makes twelve
// names for HTML and four for the others. The custom entry has the index PresetSchemeCount, which
// ApplyScheme ignores, so passing a selected index straight on leaves the colours as they are.
std::vector<std::string> PresetSchemeNames(TKlvPresetLanguage Language) {
  // Used for each language in spite of its name: the languages with three schemes take the first
  // three entries. There must be at least as many names as the largest scheme count, so a twelfth
  // HTML scheme needs a name here as well as a cell in each row.
  static const char* const Html[] = {"Современный", "Цветной", "Классический", "Преобладающий",
                                     "Мягкий",      "Ретро",   "Радикальный",  "Visual Studio",
                                     "Строгий",     "Яркий",   "Выделяющийся"};
  std::vector<std::string> Names;
  for (int32_t i = 0; i < PresetSchemeCount(Language); ++i) Names.push_back(Cp1251(Html[i]));
  Names.push_back(Cp1251("Настраиваемый"));
  return Names;
}

// Overwrites the style and both colours of each element in the language's table. Settings made by
// hand are lost, and nothing is left over from the scheme before.
void ApplyScheme(TKlvPresetLanguage Language, int32_t Scheme) {
  const TLanguageRows& R = Rows(Language);
  // A number outside the table is ignored without a message. This also keeps the unchecked Cell
  // lookup below within its row.
  if (Scheme < 0 || Scheme >= R.Schemes) return;
  for (int32_t i = 0; i < R.Count; ++i) {
    const TPresetCell* C = R.Cell(i, Scheme);
    // For HTML scheme 5 the first row holds I, 0x00FFFF80 and 0x00A00000, so its attribute becomes
    // italic, loses bold, underline and strike-out, and takes these two colours.
    SetHighlighterAttributes(R.Attri(i), Has(C->Style, 'B'), Has(C->Style, 'I'), Has(C->Style, 'U'), Has(C->Style, 'S'),
                             C->Fore, C->Back);
  }
}

// Changes one element and leaves the rest of the language alone. The values replace the old ones
// completely, so a caller that wants to change one flag has to pass the current state of the
// others too.
void ApplyElementSettings(TKlvPresetLanguage Language, int32_t Element, bool Bold, bool Italic, bool Underline,
                          bool StrikeOut, TColor Foreground, TColor Background) {
  // An element out of range yields null and the call ends without effect, which covers a list with
  // no element chosen when its index is -1.
  if (TKlvHighlighterAttributes* A = PresetElementAttri(Language, Element))
    SetHighlighterAttributes(A, Bold, Italic, Underline, StrikeOut, Foreground, Background);
}

// Writes four functions for one language. Lang is pasted into the function names and into the pl
// enumerator, so its spelling must match both: HTML gives ApplyDefaultSchemeHTML, which applies
// scheme 0 of plHTML. Schemes 0 to 2 exist in each table, so the three scheme functions work for
// all nine languages.
#define KLV_ELEMENT_SETTINGS(Lang)                                                                               \
  void ApplyElementSettings##Lang(TListBox* ElementList, bool Bold, bool Italic, bool Underline, bool StrikeOut, \
                                  TColor Foreground, TColor Background) {                                        \
    ApplyElementSettings(pl##Lang, SelectedIndex(ElementList), Bold, Italic, Underline, StrikeOut, Foreground,   \
                         Background);                                                                            \
  }                                                                                                              \
  void ApplyDefaultScheme##Lang() { ApplyScheme(pl##Lang, 0); }                                                  \
  void ApplySecondScheme##Lang() { ApplyScheme(pl##Lang, 1); }                                                   \
  void ApplyThirdScheme##Lang() { ApplyScheme(pl##Lang, 2); }

// Nine uses make thirty-six functions. Searching for a name such as ApplyThirdSchemePerl finds no
// definition in the text, as it arises here.
KLV_ELEMENT_SETTINGS(HTML)
KLV_ELEMENT_SETTINGS(XML)
KLV_ELEMENT_SETTINGS(Vrml)
KLV_ELEMENT_SETTINGS(CSS)
KLV_ELEMENT_SETTINGS(PHP)
KLV_ELEMENT_SETTINGS(Perl)
KLV_ELEMENT_SETTINGS(Java)
KLV_ELEMENT_SETTINGS(JS)
KLV_ELEMENT_SETTINGS(VBS)
#undef KLV_ELEMENT_SETTINGS

void ApplyExtraSchemeHTML3() { ApplyScheme(plHTML, 3); }
// The number in these names is the scheme index counted from zero, so HTML4 is the fifth column of
// PresetsHTML. Schemes from 3 on exist for HTML alone; with another language ApplyScheme would
// return without doing anything.
void ApplyExtraSchemeHTML4() { ApplyScheme(plHTML, 4); }
// One of the two schemes with a background in each row, along with number 6.
void ApplyExtraSchemeHTML5() { ApplyScheme(plHTML, 5); }
void ApplyExtraSchemeHTML6() { ApplyScheme(plHTML, 6); }
void ApplyExtraSchemeHTML7() { ApplyScheme(plHTML, 7); }
void ApplyExtraSchemeHTML8() { ApplyScheme(plHTML, 8); }
void ApplyExtraSchemeHTML9() { ApplyScheme(plHTML, 9); }
// The last of the eleven columns. A further scheme would need a cell in each HTML row and a name
// in PresetSchemeNames before a function like this has any effect.
void ApplyExtraSchemeHTML10() { ApplyScheme(plHTML, 10); }
