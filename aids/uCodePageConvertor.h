// Conversion of Cyrillic text between the 8-bit code pages of DOS (CP866), ISO-8859-5,
// KOI8-R, Mac OS Cyrillic and Windows-1251 by tables of letter pairs. Each ordered pair of
// different code pages has its table; a character without a pair passes unchanged, so
// digits, Latin letters and line breaks survive every conversion. The main window owns one
// converter: it sets the two code pages, then the text, and reads OutputString.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "classlib/Component.h"

namespace klv::aids {

enum TCodePage : uint8_t { cpALT = 0, cpISO = 1, cpKOI = 2, cpMAC = 3, cpWIN = 4 };
constexpr int kCodePageCount = 5;

// One pair of a table: the source code and its target code.
struct TCodePair {
  uint16_t Source;
  uint16_t Target;
};

// The pair table of the ordered pair (empty for equal or unknown pages): the 66 Russian
// letters (where their codes differ), and between Mac Cyrillic and Windows-1251 also the
// Ukrainian letters and "№", "«", "»" in both directions.
std::span<const TCodePair> CodePagePairs(TCodePage From, TCodePage To);

// The text converted from one page to the other; a copy for equal pages, empty when a page
// is outside cpALT..cpWIN. The result has the length of the text.
std::string ConvertCodePage(std::string_view Text, TCodePage From, TCodePage To);

// Each byte of the text replaced by Map[byte]. A whole document of a gigabyte takes a second
// or more: the end of the session is served between pieces (the document is untouched while
// its copy is converted), and the result grows a piece at a time, so that its pages too are
// brought in between.
std::string MapBytes(std::string_view Text, const std::array<uint8_t, 256>& Map);
// The same where the bytes lie, serving the end of the session between pieces as well: a
// text of its own (a document copied out to be converted) needs no second gigabyte, whose
// fresh pages cost more than the conversion.
void MapBytesInPlace(std::string& Text, const std::array<uint8_t, 256>& Map);
// ConvertCodePage where the bytes lie; the text emptied for a page outside cpALT..cpWIN.
void ConvertCodePageInPlace(std::string& Text, TCodePage From, TCodePage To);

class TCodePageConvertor : public TComponent {
  KLV_CLASS(TCodePageConvertor, TComponent)
 public:
  using TComponent::TComponent;
  TCodePage GetInputCodePage() const { return FInputCodePage; }
  void SetInputCodePage(TCodePage Value);
  TCodePage GetOutputCodePage() const { return FOutputCodePage; }
  void SetOutputCodePage(TCodePage Value);
  const std::string& GetInputString() const { return FInputString; }
  void SetInputString(const std::string& Value);
  // The conversion of InputString; read-only in effect.
  const std::string& GetOutputString() const { return FOutputString; }
  void SetOutputString(const std::string&) {}
  std::string Convert(std::string_view Text, TCodePage FromPage, TCodePage ToPage) const {
    return ConvertCodePage(Text, FromPage, ToPage);
  }

 private:
  void Update();
  TCodePage FInputCodePage = cpALT;
  TCodePage FOutputCodePage = cpALT;
  std::string FInputString;
  std::string FOutputString;
};

}  // namespace klv::aids
