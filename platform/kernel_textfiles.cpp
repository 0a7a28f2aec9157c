// Text file encodings: detection, decoding into a code page and encoding back.
#include "platform/TextFileEncoding.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

#include "platform/CodePages.h"

namespace klv::platform {

TTextFileEncoding DetectTextFileEncoding(std::string_view Bytes) {
  // A byte-order mark alone is not enough: if the rest is not well-formed UTF-8, the whole file
  // counts as plain bytes, mark included.
  if (Bytes.starts_with(kUtf8Bom))
    return IsWellFormedUtf8(Bytes.substr(kUtf8Bom.size())) ? TTextFileEncoding::Utf8Bom : TTextFileEncoding::Bytes;
  bool NonAscii = false;
  // Pure ASCII is reported as Bytes, since it needs no conversion. The call must stand before the
  // flag in the condition, because it is what sets the flag.
  return IsWellFormedUtf8(Bytes, &NonAscii) && NonAscii ? TTextFileEncoding::Utf8 : TTextFileEncoding::Bytes;
}

TDecodedTextFile DecodeTextFile(std::string_view Bytes, unsigned CodePage) {
  TDecodedTextFile R;
  R.Encoding = DetectTextFileEncoding(Bytes);
  if (R.Encoding == TTextFileEncoding::Bytes) {
    R.Text.assign(Bytes);
    return R;
  }
  // The mark must not reach the converted text; EncodeTextFile puts it back on saving.
  if (R.Encoding == TTextFileEncoding::Utf8Bom) Bytes.remove_prefix(kUtf8Bom.size());
  TCodePageFit Fit = Utf8ToCodePageCounted(CodePage, Bytes);
  R.Unfit = Fit.Unfit;
  if (Fit.Unfit > 0) {
    // Lines as the line buffer counts them: CR LF, LF and a lone CR each end one.
    const std::string_view Before = std::string_view(Fit.Text).substr(0, Fit.FirstUnfit);
    int64_t Line = 1;
    for (size_t I = 0; I < Before.size(); ++I)
      if (Before[I] == '\n' || (Before[I] == '\r' && (I + 1 >= Before.size() || Before[I + 1] != '\n'))) ++Line;
    R.FirstUnfitLine = Line;
  }
  R.Text = std::move(Fit.Text);
  return R;
}

// Adds no byte-order mark even for Utf8Bom, so pieces can be joined one after another;
// EncodeTextFile adds the mark once.
std::string EncodeTextPiece(std::string_view Text, TTextFileEncoding Encoding, unsigned CodePage) {
  if (Encoding == TTextFileEncoding::Bytes) return std::string(Text);
  return CodePageToUtf8(CodePage, Text);
}

std::string EncodeTextFile(std::string_view Text, TTextFileEncoding Encoding, unsigned CodePage) {
  std::string Out = EncodeTextPiece(Text, Encoding, CodePage);
  if (Encoding == TTextFileEncoding::Utf8Bom) Out.insert(0, kUtf8Bom);
  return Out;
}

TTextFileEncoding TextFileEncodingForCharset(std::string_view Charset) {
  std::string Name;
  // "UTF-8", "utf_8" and "utf8" all reduce to "utf8". The cast to unsigned char is needed because
  // tolower is undefined for negative values.
  for (char C : Charset)
    if (C != '-' && C != '_') Name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(C))));
  return Name == "utf8" ? TTextFileEncoding::Utf8 : TTextFileEncoding::Bytes;
}

std::string TextForPeople(const std::vector<std::string>& Lines, TTextFileEncoding Encoding) {
  std::string Text;
  for (const std::string& L : Lines) {
    Text += L;
    Text += '\n';
  }
  // A list has no byte-order mark even in a locale of UTF-8.
  return EncodeTextPiece(Text, Encoding == TTextFileEncoding::Utf8Bom ? TTextFileEncoding::Utf8 : Encoding,
                         kCodePage1251);
}

TTextFileEncoding LocaleTextFileEncoding() {
  // The user's locale without changing the process's own (the C locale's number
  // formats stay): the codeset of a locale object made from the environment.
  locale_t L = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!L) return TTextFileEncoding::Bytes;
  const char* Codeset = nl_langinfo_l(CODESET, L);
  // The codeset string belongs to the locale object, so it must be examined before freelocale.
  const TTextFileEncoding E = TextFileEncodingForCharset(Codeset ? Codeset : "");
  freelocale(L);
  return E;
}

std::string TextFileEncodingName(TTextFileEncoding Encoding, unsigned CodePage) {
  switch (Encoding) {
    case TTextFileEncoding::Utf8: return "UTF-8";
    case TTextFileEncoding::Utf8Bom: return "UTF-8 BOM";
    case TTextFileEncoding::Bytes: break;
  }
  // Reached only for Bytes, where the code page decides the name; one not listed is shown by its
  // number.
  switch (CodePage) {
    case kCodePage1251: return "Windows-1251";
    case kCodePage1252: return "Windows-1252";
    case kCodePageKoi8R: return "KOI8-R";
    case kCodePageOem866: return "DOS-866";
    case kCodePageIso8859_5: return "ISO-8859-5";
    case kCodePageMacCyrillic: return "Mac Cyrillic";
    default: return std::to_string(CodePage);
  }
}

std::optional<TTextFileEncoding> TextFileEncodingFromNumber(int64_t Value) {
  // The range is checked before the cast, so a stored number outside it gives nullopt. This relies
  // on Utf8Bom staying the highest enumerator.
  if (Value < 0 || Value > static_cast<int64_t>(TTextFileEncoding::Utf8Bom)) return std::nullopt;
  return static_cast<TTextFileEncoding>(Value);
}

}  // namespace klv::platform
