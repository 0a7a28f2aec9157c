// Code page tables and conversions between 8-bit code pages, UTF-8 and UTF-16.
//
// Each table holds the UTF-16 unit for the bytes 0x80..0xFF (the bytes below 0x80 are
// ASCII in every code page here). Bytes a code page leaves undefined map to the C1
// control with the same number, so that conversions never lose a byte.
#include "platform/CodePages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/win32_kernel.h"

namespace klv::platform {
namespace {

// Windows-1251 (Cyrillic), Windows-1252 (Western), KOI8-R, 866 (DOS Cyrillic),
// ISO-8859-5 and 10007 (Mac Cyrillic), in this order.
constexpr char16_t k1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The five bytes this page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand as their own
// numbers. From 0xA0 up each unit equals its byte, as in Latin-1, so only the rows 80 to 98 carry
// real mappings.
constexpr char16_t k1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// The letters follow the sound of Latin ones, not the alphabet, with lower case at C0..DF and
// upper case at E0..FF. No offset turns a letter into its Unicode value, so each entry has to be
// listed.
constexpr char16_t kKoi8RHigh[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  // 80
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  // 88
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  // 90
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  // 98
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};

// The lower case letters are split by the box drawing characters: 0x043F sits at AF, but the next
// letter, 0x0440, only at E0.
constexpr char16_t k866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// From A1 on, a unit is its byte plus 0x360 (B0 gives 0x0410), except at AD, F0 and FD, which hold
// the soft hyphen, the numero sign and the section sign.
constexpr char16_t kIso8859_5High[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,  // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,  // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,  // 98
    0x00A0, 0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407,  // A0
    0x0408, 0x0409, 0x040A, 0x040B, 0x040C, 0x00AD, 0x040E, 0x040F,  // A8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // B0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // B8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // C0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // C8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // D0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x2116, 0x0451, 0x0452, 0x0453, 0x0454, 0x0455, 0x0456, 0x0457,  // F0
    0x0458, 0x0459, 0x045A, 0x045B, 0x045C, 0x00A7, 0x045E, 0x045F,  // F8
};

// The last small letter, 0x044F, stands at DF, before the others at E0..FE, and FF holds 0x00A4 in
// its place.
constexpr char16_t kMacCyrillicHigh[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x0406,  // A0
    0x00AE, 0x00A9, 0x2122, 0x0402, 0x0452, 0x2260, 0x0403, 0x0453,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x0456, 0x00B5, 0x2202, 0x0408,  // B0
    0x0404, 0x0454, 0x0407, 0x0457, 0x0409, 0x0459, 0x040A, 0x045A,  // B8
    0x0458, 0x0405, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x040B, 0x045B, 0x040C, 0x045C, 0x0455,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x201E,  // D0
    0x040E, 0x045E, 0x040F, 0x045F, 0x2116, 0x0401, 0x0451, 0x044F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x00A4,  // F8
};

// Every character of these code pages lies below U+2600, so the way back is one array.
constexpr unsigned kReverseLimit = 0x2600;

// Three lookups built once from a table of upper bytes and only read afterwards. For Windows-1251,
// byte 0xC0 has ToWide 0x0410, FromWide[0x0410] is 0xC0 again, and its Utf8 entry is {2, D0, 90}.
struct SingleByteCodePage {
  std::array<char16_t, 256> ToWide;
  // The signed 16-bit type leaves room for -1 beside all byte values 0..255.
  std::array<int16_t, kReverseLimit> FromWide;  // -1: not in the code page
  // The UTF-8 form of each byte: length, then up to 3 bytes.
  std::array<std::array<char, 4>, 256> Utf8;

  // Taking the table as a reference to exactly 128 units makes the compiler refuse an array of
  // another size.
  explicit SingleByteCodePage(const char16_t (&High)[128]) {
    for (unsigned i = 0; i < 0x80; ++i) ToWide[i] = static_cast<char16_t>(i);
    for (unsigned i = 0; i < 0x80; ++i) ToWide[0x80 + i] = High[i];
    // The fill must come before the loop below: an entry left at zero would read as "encodes to
    // byte 0" instead of "absent".
    FromWide.fill(-1);
    // Bytes are entered in rising order, so if a table listed one character twice, the higher byte
    // would win the way back.
    for (unsigned i = 0; i < 256; ++i) {
      const char16_t C = ToWide[i];
      // (A character above the limit could not be converted back; the round-trip test of
      // every table would show it.)
      if (C < kReverseLimit) FromWide[C] = static_cast<int16_t>(i);
      auto& U = Utf8[i];
      if (C < 0x80) {
        U = {1, static_cast<char>(C), 0, 0};
      } else if (C < 0x800) {
        U = {2, static_cast<char>(0xC0 | (C >> 6)), static_cast<char>(0x80 | (C & 0x3F)), 0};
      } else {
        // The euro sign 0x20AC becomes {3, E2, 82, AC}. Three bytes suffice because a table entry
        // is a single 16-bit unit.
        U = {3, static_cast<char>(0xE0 | (C >> 12)), static_cast<char>(0x80 | ((C >> 6) & 0x3F)),
             static_cast<char>(0x80 | (C & 0x3F))};
      }
    }
  }
  // -1 when the code page cannot hold C.
  int Encode(char16_t C) const { return C < kReverseLimit ? FromWide[C] : -1; }
};

static_assert(sizeof(k1251High) == 256, "tables hold the 128 upper bytes");

// The first call builds all six pages, whichever one is asked for; the language makes that
// initialisation thread-safe, and later calls only pick a pointer. UTF-8 has no table and gives
// null like an unknown number, so callers must handle UTF-8 before they treat null as an error.
const SingleByteCodePage* FindCodePage(unsigned CodePage) {
  // Never destroyed: conversions still run in exit handlers (the registry's last write).
  static const auto* Cp1251 = new SingleByteCodePage(k1251High);
  static const auto* Cp1252 = new SingleByteCodePage(k1252High);
  static const auto* Koi8R = new SingleByteCodePage(kKoi8RHigh);
  static const auto* Cp866 = new SingleByteCodePage(k866High);
  static const auto* Iso5 = new SingleByteCodePage(kIso8859_5High);
  static const auto* Mac = new SingleByteCodePage(kMacCyrillicHigh);
  switch (CodePage) {
    case kCodePage1251: return Cp1251;
    case kCodePage1252: return Cp1252;
    case kCodePageKoi8R: return Koi8R;
    case kCodePageOem866: return Cp866;
    case kCodePageIso8859_5: return Iso5;
    case kCodePageMacCyrillic: return Mac;
    default: return nullptr;
  }
}

// Expects a code point up to U+10FFFF. For U+1F600 the remainder is 0xF600, whose upper bits 0x3D
// give D83D and whose lower ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& Out, uint32_t Cp) {
  if (Cp < 0x10000) {
    Out.push_back(static_cast<char16_t>(Cp));
  } else {
    Cp -= 0x10000;
    Out.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
    Out.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
  }
}

// UTF-8 -> UTF-16; malformed sequences become U+FFFD (Strict: fail instead).
bool Utf8Decode(std::string_view S, std::u16string& Out, bool Strict) {
  Out.clear();
  // The byte count is an upper bound for the units: even a four-byte sequence yields only two.
  Out.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    const int32_t Cp = DecodeUtf8(S, I);
    if (Cp < 0) {
      // Out keeps what was decoded up to the bad sequence, so a caller must not use it after
      // false.
      if (Strict) return false;
      Out.push_back(u'\xFFFD');
    } else {
      AppendUtf16(Out, static_cast<uint32_t>(Cp));
    }
  }
  return true;
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// UTF-16 -> UTF-8; unpaired surrogates become U+FFFD (Strict: fail instead).
bool Utf8Encode(std::u16string_view S, std::string& Out, bool Strict) {
  Out.clear();
  // Two bytes per unit fits Cyrillic text; this is only a hint, and text with three-byte
  // characters makes the string grow.
  Out.reserve(S.size() * 2);
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    // The bound is tested before the next unit is read, so a high surrogate at the very end falls
    // through to the unpaired case.
    if (IsHighSurrogate(S[I]) && I + 1 < S.size() && IsLowSurrogate(S[I + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step over the low half keeps
      // it from being seen as unpaired.
      C = 0x10000 + ((C - 0xD800) << 10) + (S[I + 1] - 0xDC00u);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      if (Strict) return false;
      C = 0xFFFD;
    }
    AppendUtf8(Out, C);
  }
  return true;
}

// Turns the Win32 placeholder values into concrete pages. They are fixed and do not depend on the
// host's locale. Other numbers pass unchanged, even unsupported ones, and are refused later by the
// table lookup.
unsigned ResolveCodePage(UINT CodePage) {
  switch (CodePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return kCodePage1251;
    case CP_OEMCP: return kCodePageOem866;
    case CP_MACCP: return kCodePageMacCyrillic;
    default: return CodePage;
  }
}

}  // namespace

// UTF-8 needs its own test because it has no table. Placeholders such as CP_ACP are not resolved
// here.
bool IsSupportedCodePage(unsigned CodePage) { return CodePage == kCodePageUtf8 || FindCodePage(CodePage) != nullptr; }

// The result points at 256 units without a terminator and stays valid until the process ends,
// since the pages are never freed. UTF-8 gives null.
const char16_t* CodePageTable(unsigned CodePage) {
  const auto* Cp = FindCodePage(CodePage);
  return Cp ? Cp->ToWide.data() : nullptr;
}

// The unchecked dereference holds because ToUtf16 comes back empty only for an unknown page or
// malformed UTF-8, and 1251 has a unit for every byte.
std::u16string Cp1251ToUtf16(std::string_view Bytes) { return *ToUtf16(kCodePage1251, Bytes); }

std::string Cp1251ToUtf8(std::string_view Bytes) { return CodePageToUtf8(kCodePage1251, Bytes); }

std::optional<std::string> Utf16ToCp1251(std::u16string_view Text) { return FromUtf16(kCodePage1251, Text); }

// Writes one byte per character, so the result is shorter than Text by one for each surrogate
// pair. The table pointer needs no test, as 1251 is always present.
std::string Utf16ToCp1251Lossy(std::u16string_view Text) {
  const auto* Cp = FindCodePage(kCodePage1251);
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    // No table entry reaches the surrogate range, so a pair can be answered with one '?' without a
    // lookup. A lone surrogate goes on to Encode, which returns -1 for it.
    if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000) {
      Out.push_back('?');
      ++I;
      continue;
    }
    const int B = Cp->Encode(C);
    Out.push_back(B < 0 ? '?' : static_cast<char>(B));
  }
  return Out;
}

// All or nothing: the whole text is converted first and thrown away if even one character did not
// fit or was malformed.
std::optional<std::string> Utf8ToCp1251(std::string_view Utf8) {
  TCodePageFit Fit = Utf8ToCodePageCounted(kCodePage1251, Utf8);
  if (Fit.Unfit > 0) return std::nullopt;
  // A member of a local is not moved implicitly on return, so without std::move the text would be
  // copied.
  return std::move(Fit.Text);
}

// NonAscii is written only when the text is well formed; after false the caller's variable is
// unchanged. Empty text is well formed and reports no high byte.
bool IsWellFormedUtf8(std::string_view Bytes, bool* NonAscii) {
  bool High = false;
  size_t I = 0;
  while (I < Bytes.size()) {
    // Runs of ASCII are the common case: skipped eight bytes at a time.
    while (I + 8 <= Bytes.size()) {
      uint64_t W;
      std::memcpy(&W, Bytes.data() + I, 8);
      // The mask picks the top bit of each of the eight bytes, so the test does not depend on byte
      // order, and the memcpy permits any alignment.
      if (W & 0x8080808080808080ull) break;
      I += 8;
    }
    // The eight-byte steps can land exactly on the end, where reading Bytes[I] would be out of
    // range.
    if (I >= Bytes.size()) break;
    // Reached for a tail shorter than eight bytes, or for ASCII in front of a high byte within the
    // same eight.
    if (static_cast<unsigned char>(Bytes[I]) < 0x80) {
      ++I;
      continue;
    }
    High = true;
    if (DecodeUtf8(Bytes, I) < 0) return false;
  }
  if (NonAscii) *NonAscii = High;
  return true;
}

// Converts everything and counts what does not fit, each as one Replacement. FirstUnfit is a
// position in the converted text, not in Utf8, and is set only when Unfit is above zero. With an
// unknown page ASCII still passes, while every other byte counts as unfit by itself.
TCodePageFit Utf8ToCodePageCounted(unsigned CodePage, std::string_view Utf8, char Replacement) {
  TCodePageFit R;
  const auto* Cp = FindCodePage(CodePage);
  // Written in place: the text never grows (one byte per character, each at least one).
  R.Text.resize(Utf8.size());
  // The pointer stays valid only because R.Text is not resized again until the loop is over.
  char* const Out = R.Text.data();
  size_t N = 0, I = 0;
  while (I < Utf8.size()) {
    const auto B0 = static_cast<unsigned char>(Utf8[I]);
    if (B0 < 0x80) {
      Out[N++] = Utf8[I++];
      continue;
    }
    int32_t C;
    // Lead bytes C0 and C1 are left out as they could only begin overlong forms. D0 96 gives 0x400
    // | 0x16 = 0x0416, which is byte C6 in 1251. A sequence failing these tests goes to
    // DecodeUtf8, which sorts out the errors.
    if (Cp && B0 >= 0xC2 && B0 <= 0xDF && I + 1 < Utf8.size() &&
        (static_cast<unsigned char>(Utf8[I + 1]) & 0xC0) == 0x80) {
      // Two bytes (Cyrillic, Latin-1): the common case of the code pages here.
      C = ((B0 & 0x1F) << 6) | (static_cast<unsigned char>(Utf8[I + 1]) & 0x3F);
      I += 2;
    } else if (Cp) {
      C = DecodeUtf8(Utf8, I);
    } else {
      C = -1;
      ++I;
    }
    // Without the upper bound the cast would drop high bits, and U+10416 would pass for U+0416.
    const int B = (C >= 0 && C <= 0xFFFF) ? Cp->Encode(static_cast<char16_t>(C)) : -1;
    if (B < 0) {
      // N is taken before the replacement is stored, so it is the index of the replacement itself.
      if (R.Unfit++ == 0) R.FirstUnfit = N;
      Out[N++] = Replacement;
    } else {
      Out[N++] = static_cast<char>(B);
    }
  }
  R.Text.resize(N);
  return R;
}

// The UTF-16 counterpart, with the same counting: FirstUnfit is an offset in the output, which
// falls behind the index in Text after each replaced surrogate pair.
TCodePageFit Utf16ToCodePageCounted(unsigned CodePage, std::u16string_view Text, char Replacement) {
  TCodePageFit R;
  const auto* Cp = FindCodePage(CodePage);
  R.Text.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    // ASCII is decided before the table is consulted, so it gets through even when the code page
    // is unknown.
    const int B = C < 0x80 ? C : Cp ? Cp->Encode(C) : -1;
    if (B >= 0) {
      R.Text.push_back(static_cast<char>(B));
      continue;
    }
    if (R.Unfit++ == 0) R.FirstUnfit = R.Text.size();
    R.Text.push_back(Replacement);
    // The pair has received its one replacement; the low half is skipped so that it is not counted
    // again.
    if (IsHighSurrogate(C) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1])) ++I;
  }
  return R;
}

std::string CodePageToUtf8(unsigned CodePage, std::string_view Bytes) {
  const auto* Cp = FindCodePage(CodePage);
  // Without a table the bytes are handed back as they are, which for UTF-8 is already the answer.
  // The caller gets no sign that a number was unknown.
  if (!Cp) return std::string(Bytes);
  const auto& U = Cp->Utf8;
  size_t Size = 0;
  // A first pass adds up the stored lengths so that the second can write through a bare pointer
  // into a string of the exact size. The cast to unsigned char matters: a negative char would
  // index outside the table.
  for (char B : Bytes) Size += static_cast<size_t>(U[static_cast<unsigned char>(B)][0]);
  std::string Out(Size, '\0');
  char* P = Out.data();
  for (char B : Bytes) {
    const auto& E = U[static_cast<unsigned char>(B)];
    for (int K = 1; K <= E[0]; ++K) *P++ = E[static_cast<size_t>(K)];
  }
  return Out;
}

namespace {

// Only upper case digits count, matching what FileNameTo1251 writes; an escape character followed
// by "d0" is not an escape.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The escaped byte at Name[I] (kNameEscape and two hex digits), or -1.
int EscapedByteAt(std::string_view Name, size_t I) {
  if (Name[I] != kNameEscape || I + 2 >= Name.size()) return -1;
  const int Hi = HexDigit(Name[I + 1]), Lo = HexDigit(Name[I + 2]);
  return Hi < 0 || Lo < 0 ? -1 : Hi * 16 + Lo;
}

}  // namespace

// Makes a 1251 name from a native one without losing bytes: what 1251 cannot hold is spelled out
// as escapes, which FileNameFrom1251 turns back into the same bytes.
std::string FileNameTo1251(std::string_view Native) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto* Cp = FindCodePage(kCodePage1251);
  std::string Out;
  Out.reserve(Native.size());
  size_t I = 0;
  while (I < Native.size()) {
    if (static_cast<unsigned char>(Native[I]) < 0x80) {
      Out.push_back(Native[I++]);
      continue;
    }
    const size_t Start = I;
    const int32_t C = DecodeUtf8(Native, I);
    // U+0098 is refused although the table has it, so Encode never yields byte 0x98 here.
    const int B = C >= 0 && C <= 0xFFFF && C != 0x98 ? Cp->Encode(static_cast<char16_t>(C)) : -1;
    if (B >= 0) {
      Out.push_back(static_cast<char>(B));
      continue;
    }
    // Each consumed byte takes three characters, whether the sequence was valid but unfit or
    // malformed. U+00E9, stored as C3 A9, becomes two escapes, six characters in all.
    for (size_t K = Start; K < I; ++K) {
      const auto Byte = static_cast<unsigned char>(Native[K]);
      Out.push_back(kNameEscape);
      Out.push_back(kHex[Byte >> 4]);
      Out.push_back(kHex[Byte & 15]);
    }
  }
  return Out;
}

// An escape yields its raw byte and must be looked for before the table is used; pushed through
// the table, it would turn into the UTF-8 form of some 1251 character. An escape character without
// two hex digits is converted like any other.
std::string FileNameFrom1251(std::string_view Name1251) {
  const auto& U = FindCodePage(kCodePage1251)->Utf8;
  std::string Out;
  Out.reserve(Name1251.size() * 2);
  for (size_t I = 0; I < Name1251.size(); ++I) {
    if (const int Byte = EscapedByteAt(Name1251, I); Byte >= 0) {
      Out.push_back(static_cast<char>(Byte));
      // Together with the loop's own increment this passes the three characters of the escape.
      I += 2;
      continue;
    }
    const auto& E = U[static_cast<unsigned char>(Name1251[I])];
    for (int K = 1; K <= E[0]; ++K) Out.push_back(E[static_cast<size_t>(K)]);
  }
  return Out;
}

// For display only, since the '?' cannot be turned back into a file name. The text stays in 1251,
// and characters outside escapes are copied.
std::string FileNameShown(std::string_view Name1251) {
  std::string Out;
  Out.reserve(Name1251.size());
  for (size_t I = 0; I < Name1251.size();) {
    if (EscapedByteAt(Name1251, I) < 0) {
      Out.push_back(Name1251[I++]);
      continue;
    }
    // The escaped bytes of one run, read as UTF-8: one '?' per character (or stray byte).
    std::string Bytes;
    // Adjacent escapes are gathered first because one character may span several: the escapes for
    // C3 and A9 give one '?', not two.
    for (int Byte; I < Name1251.size() && (Byte = EscapedByteAt(Name1251, I)) >= 0; I += 3)
      Bytes.push_back(static_cast<char>(Byte));
    for (size_t K = 0; K < Bytes.size();) {
      // Only the movement of K is wanted, so the decoded value is dropped.
      DecodeUtf8(Bytes, K);
      Out.push_back('?');
    }
  }
  return Out;
}

// Empty means either an unknown page or malformed UTF-8. A table page cannot fail on its content
// and gives exactly one unit per byte.
std::optional<std::u16string> ToUtf16(unsigned CodePage, std::string_view Bytes) {
  if (CodePage == kCodePageUtf8) return Utf8ToUtf16(Bytes);
  const auto* Cp = FindCodePage(CodePage);
  if (!Cp) return std::nullopt;
  std::u16string Out(Bytes.size(), u'\0');
  for (size_t I = 0; I < Bytes.size(); ++I) Out[I] = Cp->ToWide[static_cast<unsigned char>(Bytes[I])];
  return Out;
}

// Stops at the first character the page lacks. Surrogates lie above kReverseLimit, so text outside
// the basic plane always fails for a table page.
std::optional<std::string> FromUtf16(unsigned CodePage, std::u16string_view Text) {
  if (CodePage == kCodePageUtf8) return Utf16ToUtf8(Text);
  const auto* Cp = FindCodePage(CodePage);
  if (!Cp) return std::nullopt;
  std::string Out(Text.size(), '\0');
  for (size_t I = 0; I < Text.size(); ++I) {
    const int B = Cp->Encode(Text[I]);
    if (B < 0) return std::nullopt;
    Out[I] = static_cast<char>(B);
  }
  return Out;
}

// Strict decoding; the partly filled Out is dropped on failure, so no caller sees half a text.
std::optional<std::u16string> Utf8ToUtf16(std::string_view Utf8) {
  std::u16string Out;
  if (!Utf8Decode(Utf8, Out, true)) return std::nullopt;
  return Out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  if (!Utf8Encode(Text, Out, true)) return std::nullopt;
  return Out;
}

// Checks neither for surrogates nor for values past U+10FFFF; Utf8Encode and WideToFileName deal
// with surrogates before calling. U+1F600 is written as F0 9F 98 80.
void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out.push_back(static_cast<char>(Cp));
  } else if (Cp < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else if (Cp < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  }
}

int32_t DecodeUtf8(std::string_view S, size_t& I) {
  const auto B0 = static_cast<unsigned char>(S[I]);
  if (B0 < 0x80) {
    ++I;
    return B0;
  }
  int Need;
  uint32_t Cp;
  // C0 and C1 could only start overlong forms and F5 upward only values past U+10FFFF, so they
  // fall to the last branch with the stray continuation bytes.
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    Need = 1;
    Cp = B0 & 0x1F;
  } else if (B0 >= 0xE0 && B0 <= 0xEF) {
    Need = 2;
    Cp = B0 & 0x0F;
  } else if (B0 >= 0xF0 && B0 <= 0xF4) {
    Need = 3;
    Cp = B0 & 0x07;
  } else {
    ++I;
    return -1;
  }
  size_t J = I + 1;
  for (int K = 0; K < Need; ++K, ++J) {
    // Text that ends inside a sequence counts as one error covering the whole remainder.
    if (J >= S.size()) {
      I = J;
      return -1;
    }
    const auto B = static_cast<unsigned char>(S[J]);
    // The second byte's range excludes overlong forms, surrogates and values past
    // U+10FFFF at once.
    unsigned char Lo = 0x80, Hi = 0xBF;
    // After E0 a second byte below A0 would be overlong, after ED one above 9F would make a
    // surrogate, and F4 90 would begin at U+110000. Later bytes need only the plain 80..BF range.
    if (K == 0) {
      if (B0 == 0xE0)
        Lo = 0xA0;
      else if (B0 == 0xED)
        Hi = 0x9F;
      else if (B0 == 0xF0)
        Lo = 0x90;
      else if (B0 == 0xF4)
        Hi = 0x8F;
    }
    if (B < Lo || B > Hi) {
      I = J;
      return -1;
    }
    // Each byte adds six bits: E2 82 AC runs through 0x2, 0x82 and 0x20AC.
    Cp = (Cp << 6) | (B & 0x3F);
  }
  I = J;
  return static_cast<int32_t>(Cp);
}

// Never fails, so any byte string can become a wide name and back. DecodeUtf8 rejects encoded
// surrogates, hence a unit in U+DC80..U+DCFF produced here as a lone one always stands for a bad
// byte.
char32_t DecodeFileNameChar(std::string_view S, size_t& I) {
  const size_t At = I;
  const int32_t C = DecodeUtf8(S, I);
  if (C >= 0) return static_cast<char32_t>(C);
  // DecodeUtf8 may have consumed several bytes of a broken sequence. Going back to just one makes
  // each of them its own unit, and none is lost.
  I = At + 1;
  return 0xDC00 + static_cast<uint8_t>(S[At]);  // bytes 0x80..0xFF become U+DC80..U+DCFF
}

// Out must have room for Bytes.size() units, which is always enough: a bad byte gives one unit and
// a four-byte sequence two. No terminator is written; the return value is the number of units.
size_t FileNameToWideInto(std::string_view Bytes, char16_t* Out) {
  const auto* B = reinterpret_cast<const uint8_t*>(Bytes.data());
  const size_t Size = Bytes.size();
  size_t N = 0;
  for (size_t I = 0; I < Size;) {
    // Names are mostly ASCII, whose bytes are their own units: a run of them is found
    // eight bytes at a time and widened in one loop.
    size_t End = I;
    // The comma expression loads the eight bytes only after the bound has been checked, then tests
    // all their top bits at once.
    for (uint64_t Eight; End + 8 <= Size && (std::memcpy(&Eight, B + End, 8), (Eight & 0x8080808080808080ull) == 0);)
      End += 8;
    while (End < Size && B[End] < 0x80) ++End;
    for (size_t K = I; K < End; ++K) Out[N + (K - I)] = B[K];
    N += End - I;
    I = End;
    // A name ending in ASCII stops here, before the decoder would read past the end.
    if (I == Size) break;
    const char32_t C = DecodeFileNameChar(Bytes, I);
    if (C >= 0x10000) {
      Out[N++] = static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10));
      Out[N++] = static_cast<char16_t>(0xDC00 + ((C - 0x10000) & 0x3FF));
    } else {
      Out[N++] = static_cast<char16_t>(C);
    }
  }
  return N;
}

std::u16string FileNameToWide(std::string_view Bytes) {
  std::u16string Out(Bytes.size(), u'\0');
  // The string is allocated at its upper bound and then cut to the units really written.
  Out.resize(FileNameToWideInto(Bytes, Out.data()));
  return Out;
}

// The inverse of FileNameToWide: a name that went through it comes back byte for byte.
std::string WideToFileName(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  auto Put = [&](char32_t C) { AppendUtf8(Out, C); };
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t U = Text[I];
    // This test must precede the general surrogate one, which would turn the kept bytes into '?'.
    // A real pair such as D83D DC80 is not affected, because its low half is consumed together
    // with the high one.
    if (U >= 0xDC80 && U <= 0xDCFF) {
      Out.push_back(static_cast<char>(U - 0xDC00));  // a byte that was not UTF-8
    } else if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      Put(0x10000 + ((static_cast<char32_t>(U) - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else if (U >= 0xD800 && U <= 0xDFFF) {
      Out.push_back('?');  // a lone surrogate names no file
    } else {
      Put(U);
    }
  }
  return Out;
}

// Passes a 1251 byte through code page 866 and back. 0xC6 is 0x0416, which is 0x86 in 866 and
// returns as 0xC6; 0x80 is 0x0402, which 866 lacks, so it becomes '?'.
unsigned char Cp1251ThroughOem(unsigned char C) {
  if (C < 0x80) return C;
  const SingleByteCodePage* Ansi = FindCodePage(kCodePage1251);
  const SingleByteCodePage* Oem = FindCodePage(kCodePageOem866);
  const int InOem = Oem->Encode(Ansi->ToWide[C]);
  // The OEM code page's default character stands for one it lacks, as the conversion
  // the edit controls' OEM style asks for does.
  if (InOem < 0) return '?';
  const int Back = Ansi->Encode(Oem->ToWide[static_cast<unsigned char>(InOem)]);
  return Back < 0 ? '?' : static_cast<unsigned char>(Back);
}

}  // namespace klv::platform

using namespace klv::platform;

// This and GetOEMCP must agree with ResolveCodePage, or CP_ACP and the number reported here would
// name different pages.
UINT GetACP() { return kCodePage1251; }
UINT GetOEMCP() { return kCodePageOem866; }
BOOL IsValidCodePage(UINT CodePage) { return IsSupportedCodePage(CodePage) ? TRUE : FALSE; }

namespace {

// Copies a converted result into a Win32 output buffer with the size conventions.
template <typename Ch>
int Deliver(const std::basic_string<Ch>& Result, Ch* Dst, int DstLength) {
  // The length is returned as an int, so a larger result could not be reported.
  if (Result.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int Needed = static_cast<int>(Result.size());
  // A zero length is the size query: the needed count is returned and Dst is not touched. The
  // count is in units of Ch and includes a terminator only if the source text did.
  if (DstLength == 0) return Needed;
  // Nothing is copied when the buffer is too small, so no truncated text is left in it.
  if (Needed > DstLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (Needed) std::memcpy(Dst, Result.data(), Result.size() * sizeof(Ch));
  return Needed;
}

}  // namespace

// The text is converted in full into a temporary even for a size query, and Deliver then applies
// the buffer rules. A return of 0 means failure, with the reason in the last error.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, LPCSTR Src, int SrcLength, LPWSTR Dst, int DstLength) {
  const unsigned Cp = ResolveCodePage(CodePage);
  // The lengths are checked before Src is read. A source length of zero is an error, and -1 is the
  // only negative value accepted.
  if (!Src || SrcLength == 0 || SrcLength < -1 || DstLength < 0 || (DstLength > 0 && !Dst) ||
      (Flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator belongs to the input and is converted and counted: "ab" gives 3. An
  // explicit length adds no terminator.
  const size_t Len = SrcLength == -1 ? std::strlen(Src) + 1 : static_cast<size_t>(SrcLength);
  const std::string_view In(Src, Len);
  std::u16string Out;
  if (Cp == kCodePageUtf8) {
    // Utf8Decode is called directly because ToUtf16 is always strict, while here malformed bytes
    // are an error only under MB_ERR_INVALID_CHARS.
    if (!Utf8Decode(In, Out, (Flags & MB_ERR_INVALID_CHARS) != 0)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    // Every byte has a unit in a table page, so an empty result can only mean an unknown page, and
    // MB_ERR_INVALID_CHARS changes nothing here.
    auto Converted = ToUtf16(Cp, In);
    if (!Converted) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    Out = std::move(*Converted);
  }
  return Deliver(Out, Dst, DstLength);
}

// Same argument and buffer rules as MultiByteToWideChar. Of the accepted flags only
// WC_ERR_INVALID_CHARS has an effect, and only for UTF-8.
int WideCharToMultiByte(UINT CodePage, DWORD Flags, LPCWSTR Src, int SrcLength, LPSTR Dst, int DstLength,
                        LPCSTR DefaultChar, BOOL* UsedDefaultChar) {
  const unsigned Cp = ResolveCodePage(CodePage);
  if (!Src || SrcLength == 0 || SrcLength < -1 || DstLength < 0 || (DstLength > 0 && !Dst) ||
      (Flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS |
                 WC_NO_BEST_FIT_CHARS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t Len = static_cast<size_t>(SrcLength);
  // For -1 the cast above holds a meaningless huge value, replaced here by the counted length with
  // the terminator included.
  if (SrcLength == -1) {
    Len = 0;
    while (Src[Len]) ++Len;
    ++Len;
  }
  const std::u16string_view In(Src, Len);
  std::string Out;
  if (Cp == kCodePageUtf8) {
    // UTF-8 can hold every character, so a default character makes no sense there, and Win32
    // likewise rejects these arguments.
    if (DefaultChar || UsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (!Utf8Encode(In, Out, (Flags & WC_ERR_INVALID_CHARS) != 0)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    const auto* Table = FindCodePage(Cp);
    if (!Table) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Only the first byte of DefaultChar is used.
    const char Fallback = DefaultChar ? *DefaultChar : '?';
    bool Used = false;
    Out.reserve(Len);
    for (size_t I = 0; I < Len; ++I) {
      const int B = Table->Encode(In[I]);
      if (B >= 0) {
        Out.push_back(static_cast<char>(B));
        continue;
      }
      Used = true;
      Out.push_back(Fallback);
      // A surrogate pair is one character and gets one default character.
      if (IsHighSurrogate(In[I]) && I + 1 < Len && IsLowSurrogate(In[I + 1])) ++I;
    }
    // Set before the buffer is checked, so the caller learns of it from a size query too, or when
    // the buffer proves too small.
    if (UsedDefaultChar) *UsedDefaultChar = Used ? TRUE : FALSE;
  }
  return Deliver(Out, Dst, DstLength);
}

// ---- Source literals ------------------------------------------------------

std::string Cp1251(std::string_view Utf8) {
  // Text that fits entirely takes this path; the slower loop below runs only after a failure.
  if (auto r = klv::platform::Utf8ToCp1251(Utf8)) return std::move(*r);
  // Some character does not fit: convert one UTF-8 sequence at a time, '?' for each
  // one that fails.
  std::string r;
  for (size_t i = 0; i < Utf8.size();) {
    // The decoder moves a copy of the index, so i still marks where the sequence starts and the
    // slice can be cut from the two.
    size_t End = i;
    klv::platform::DecodeUtf8(Utf8, End);
    // A malformed slice fails just as an unfit character does, so both give a single '?'. The
    // UTF-8 text "aé" becomes "a?".
    auto one = klv::platform::Utf8ToCp1251(Utf8.substr(i, End - i));
    r += one ? *one : std::string("?");
    i = End;
  }
  return r;
}

// A null pointer is read as empty text, since a string_view cannot be built from null.
std::string Cp1251(const char* Utf8) { return Cp1251(std::string_view(Utf8 ? Utf8 : "")); }
