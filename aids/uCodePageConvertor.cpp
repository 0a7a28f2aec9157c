// The pair tables of the five Cyrillic code pages and the converter (aids/uCodePageConvertor.h).
#include "aids/uCodePageConvertor.h"

#include <algorithm>
#include <vector>

#include "platform/CodePages.h"
#include "platform/SessionEnd.h"

KLV_CLASS_IMPL(klv::aids::TCodePageConvertor)

namespace klv::aids {

namespace {

constexpr unsigned kWindowsCodePage[kCodePageCount] = {
    klv::platform::kCodePageOem866, klv::platform::kCodePageIso8859_5, klv::platform::kCodePageKoi8R,
    klv::platform::kCodePageMacCyrillic, klv::platform::kCodePage1251};

// The 66 letters of the Russian alphabet: А to я, then Ё and ё.
std::u16string RussianLetters() {
  std::u16string L;
  for (char16_t C = u'\u0410'; C <= u'\u044F'; ++C) L += C;
  L += u'\u0401';
  L += u'\u0451';
  return L;
}

// The code of each Russian letter in a page, from the page's published mapping.
std::vector<uint8_t> LetterCodes(TCodePage Page) {
  const auto Bytes = klv::platform::FromUtf16(kWindowsCodePage[Page], RussianLetters());
  return std::vector<uint8_t>(Bytes->begin(), Bytes->end());
}

// Letters of Windows-1251 that Mac Cyrillic holds besides the Russian ones, with the Mac codes
// the tables pair them with (Mac Ѓ and ѓ stand for Ґ and ґ). "№", "«" and "»" follow: the
// Mac to Windows table maps them back too, so that every conversion round-trips what it maps.
constexpr TCodePair kWinMacExtras[] = {{0xAA, 0xB8}, {0xBA, 0xB9}, {0xB2, 0xA7}, {0xB3, 0xB4},
                                       {0xAF, 0xBA}, {0xBF, 0xBB}, {0xA5, 0xAE}, {0xB4, 0xAF},
                                       {0xB9, 0xDC}, {0xAB, 0xC7}, {0xBB, 0xC8}};

struct TPairTables {
  std::vector<TCodePair> Pairs[kCodePageCount][kCodePageCount];
  // Each table as a lookup of all 256 codes, built once: converting costs one load per byte.
  std::array<uint8_t, 256> Lookup[kCodePageCount][kCodePageCount];
};

const TPairTables& Tables() {
  static const TPairTables T = [] {
    TPairTables R;
    std::vector<uint8_t> Codes[kCodePageCount];
    for (int P = 0; P < kCodePageCount; ++P) Codes[P] = LetterCodes(TCodePage(P));
    for (int F = 0; F < kCodePageCount; ++F)
      for (int To = 0; To < kCodePageCount; ++To) {
        auto& Pairs = R.Pairs[F][To];
        auto& Lookup = R.Lookup[F][To];
        for (int I = 0; I < 256; ++I) Lookup[I] = uint8_t(I);
        if (F == To) continue;
        for (size_t I = 0; I < Codes[F].size(); ++I)
          if (Codes[F][I] != Codes[To][I]) Pairs.push_back({Codes[F][I], Codes[To][I]});
        for (const TCodePair& X : kWinMacExtras) {
          if (F == cpWIN && To == cpMAC) Pairs.push_back(X);
          if (F == cpMAC && To == cpWIN) Pairs.push_back({X.Target, X.Source});
        }
        for (const TCodePair& P : Pairs) Lookup[P.Source] = uint8_t(P.Target);
      }
    return R;
  }();
  return T;
}

bool ValidPage(TCodePage Page) { return uint8_t(Page) < kCodePageCount; }

}  // namespace

std::span<const TCodePair> CodePagePairs(TCodePage From, TCodePage To) {
  if (!ValidPage(From) || !ValidPage(To)) return {};
  return Tables().Pairs[From][To];
}

std::string ConvertCodePage(std::string_view Text, TCodePage From, TCodePage To) {
  if (!ValidPage(From) || !ValidPage(To)) return {};
  if (From == To) return std::string(Text);
  const auto& Lookup = Tables().Lookup[From][To];
  return MapBytes(Text, Lookup);
}

void ConvertCodePageInPlace(std::string& Text, TCodePage From, TCodePage To) {
  if (!ValidPage(From) || !ValidPage(To)) {
    Text.clear();
    return;
  }
  if (From != To) MapBytesInPlace(Text, Tables().Lookup[From][To]);
}

namespace {

// Bytes converted between two points of serving the end of the session.
constexpr size_t kMapPiece = size_t{16} << 20;

void MapRun(const char* From, size_t N, char* To, const std::array<uint8_t, 256>& Map) {
  for (size_t I = 0; I < N; ++I) To[I] = char(Map[uint8_t(From[I])]);
}

}  // namespace

std::string MapBytes(std::string_view Text, const std::array<uint8_t, 256>& Map) {
  std::string Result;
  Result.reserve(Text.size());
  for (size_t From = 0; From < Text.size(); From += kMapPiece) {
    const size_t End = std::min(Text.size(), From + kMapPiece);
    Result.resize(End);
    MapRun(Text.data() + From, End - From, Result.data() + From, Map);
    klv::platform::ServeSessionEnd();
  }
  return Result;
}

void MapBytesInPlace(std::string& Text, const std::array<uint8_t, 256>& Map) {
  for (size_t From = 0; From < Text.size(); From += kMapPiece) {
    const size_t N = std::min(Text.size() - From, kMapPiece);
    MapRun(Text.data() + From, N, Text.data() + From, Map);
    klv::platform::ServeSessionEnd();
  }
}

void TCodePageConvertor::SetInputCodePage(TCodePage Value) {
  FInputCodePage = Value;
  Update();
}

void TCodePageConvertor::SetOutputCodePage(TCodePage Value) {
  FOutputCodePage = Value;
  Update();
}

void TCodePageConvertor::SetInputString(const std::string& Value) {
  FInputString = Value;
  Update();
}

void TCodePageConvertor::Update() { FOutputString = Convert(FInputString, FInputCodePage, FOutputCodePage); }

}  // namespace klv::aids
