/*
 * Supplies number, string, path, file and date helpers on top of POSIX calls, for programs whose
 * text is single-byte Windows-1251. File names are rejected when empty or holding NUL, then
 * converted by NativePath just before the system call. String positions count from 1, and 0 means
 * not found. Dates are doubles: whole days since 1899-12-30 plus the time of day as a fraction.
 * Linguistic comparison, sort prefixes and equality keys share one rank table built on first use,
 * and Now can be pinned to a set value, which Today then follows.
 */
#include "classlib/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "classlib/Exceptions.h"
#include "platform/Calendar.h"
#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/win32_kernel.h"

namespace klv::classlib {

std::string Cp1251ToUtf8(std::string_view Text) { return klv::platform::Cp1251ToUtf8(Text); }

// Out is written only on success, so the caller's old value survives a false result.
bool Utf8ToCp1251(std::string_view Utf8, std::string& Out) {
  auto r = klv::platform::Utf8ToCp1251(Utf8);
  if (!r) return false;
  Out = std::move(*r);
  return true;
}

// Does no checking itself: NativeFileName, Native and StatName turn away empty names and NUL bytes
// before they call it.
std::string NativePath(std::string_view Name) {
  std::string r = klv::platform::FileNameFrom1251(Name);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string NativeFileName(const std::string& Name) {
  // A NUL would end the name early at c_str(), and the system call would act on a different file.
  if (Name.empty() || Name.find('\0') != std::string::npos) throw EConvertError("Invalid file name: '" + Name + "'");
  return NativePath(Name);
}

std::string FromNativeFileName(const std::string& Native) { return klv::platform::FileNameTo1251(Native); }

}  // namespace klv::classlib

using klv::classlib::Cp1251ToUtf8;
using klv::classlib::FromNativeFileName;
using klv::platform::ErrorFromErrno;

// ---------------------------------------------------------------------------
// Numbers

bool TryStrToInt64(const std::string& S, int64_t& Value) {
  // Accepts leading spaces, one sign, an optional $ or 0x prefix, then digits up to the very end,
  // so a trailing blank fails. Value is assigned only right before a true result.
  size_t i = 0, n = S.size();
  while (i < n && S[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) neg = S[i++] == '-';
  bool hex = false;
  if (i < n && S[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Catches the empty text, a lone sign, and a bare "$" or "0x".
  if (i >= n) return false;
  uint64_t v = 0;
  for (; i < n; ++i) {
    int d;
    char c = S[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    uint64_t base = hex ? 16 : 10;
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. In decimal with v =
    // 1844674407370955161, the digit 5 still fits and gives UINT64_MAX, while 6 lowers the limit
    // to ...160 and is refused.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  if (hex) {
    // Hexadecimal spells the bits: $FFFFFFFFFFFFFFFF is -1.
    int64_t r = static_cast<int64_t>(v);
    // Subtracting in unsigned arithmetic wraps instead of overflowing, so "-$1" gives -1.
    Value = neg ? static_cast<int64_t>(0 - v) : r;
    return true;
  }
  if (neg) {
    // The negative side reaches one further than the positive: -9223372036854775808 is valid,
    // although its magnitude doesn't fit in int64_t.
    if (v > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    Value = static_cast<int64_t>(0 - v);
  } else {
    if (v > static_cast<uint64_t>(INT64_MAX)) return false;
    Value = static_cast<int64_t>(v);
  }
  return true;
}

bool TryStrToInt(const std::string& S, int32_t& Value) {
  int64_t v;
  if (!TryStrToInt64(S, v)) return false;
  // Hexadecimal texts of up to 32 bits spell the bits ($FFFFFFFF is -1).
  std::string t = Trim(S);
  // The text has already parsed, so a '$' or 'x' can only be the hexadecimal prefix.
  bool hex = t.find('$') != std::string::npos || t.find('x') != std::string::npos || t.find('X') != std::string::npos;
  // $80000000 parses as 2147483648 and is reinterpreted as -2147483648. A text that already came
  // out negative, such as $FFFFFFFFFFFFFFFF, skips this and passes the range check below as -1.
  if (hex && v >= 0 && v <= static_cast<int64_t>(UINT32_MAX)) {
    Value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

// The error quotes the text exactly as passed, blanks included. A number too large for 32 bits
// gets the same message as one that isn't a number.
int32_t StrToInt(const std::string& S) {
  int32_t v;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64(const std::string& S) {
  int64_t v;
  if (!TryStrToInt64(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

int32_t StrToIntDef(const std::string& S, int32_t Default) {
  int32_t v;
  return TryStrToInt(S, v) ? v : Default;
}

// Takes the lowest four bits each round and puts them in front; the do-while makes 0 come out as
// "0". Digits is a minimum, not a limit: 255 with 4 gives "00FF", and -1 gives sixteen F's
// whatever Digits says up to 16.
std::string IntToHex(int64_t Value, int32_t Digits) {
  static const char kHex[] = "0123456789ABCDEF";
  auto v = static_cast<uint64_t>(Value);
  std::string r;
  do {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v);
  if (static_cast<int32_t>(r.size()) < Digits) r.insert(0, Digits - r.size(), '0');
  return r;
}

// ---------------------------------------------------------------------------
// Strings

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

// Strips control characters and NUL as well as blanks. The unsigned cast matters: with a signed
// char, Cyrillic bytes would be negative and get trimmed too.
std::string TrimLeft(const std::string& S) {
  size_t i = 0;
  while (i < S.size() && static_cast<uint8_t>(S[i]) <= ' ') ++i;
  return S.substr(i);
}

std::string TrimRight(const std::string& S) {
  size_t n = S.size();
  while (n > 0 && static_cast<uint8_t>(S[n - 1]) <= ' ') --n;
  return S.substr(0, n);
}

// Changes a to z only; Cyrillic letters pass through unchanged and need AnsiUpperCase.
std::string UpperCase(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// The result may be any byte difference, so callers should test its sign and not compare it with 1
// or -1. When one text is a prefix of the other, the shorter sorts first.
int32_t CompareStr(const std::string& S1, const std::string& S2) {
  size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<uint8_t>(S1[i]) - static_cast<uint8_t>(S2[i]);
    if (d) return d;
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

int32_t CompareText(const std::string& S1, const std::string& S2) {
  size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    int a = static_cast<uint8_t>(S1[i]), b = static_cast<uint8_t>(S2[i]);
    // Folding to upper case also settles where punctuation lands: '_' (95) sorts after 'A' (65)
    // and therefore after 'a'. Folding to lower case would reverse that.
    if (a >= 'a' && a <= 'z') a -= 32;
    if (b >= 'a' && b <= 'z') b -= 32;
    if (a != b) return a - b;
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool SameText(const std::string& S1, const std::string& S2) { return CompareText(S1, S2) == 0; }

char AnsiUpperChar(char C) { return static_cast<char>(klv::platform::Cp1251Upper(static_cast<unsigned char>(C))); }
char AnsiLowerChar(char C) { return static_cast<char>(klv::platform::Cp1251Lower(static_cast<unsigned char>(C))); }
std::string AnsiUpperCase(const std::string& S) { return klv::platform::Cp1251UpperCase(S); }
std::string AnsiLowerCase(const std::string& S) { return klv::platform::Cp1251LowerCase(S); }

namespace {

int PlatformCollate(std::string_view S1, std::string_view S2, DWORD Flags) {
  if (S1.size() > INT_MAX || S2.size() > INT_MAX) {  // beyond what CompareString takes
    int c = S1.compare(S2);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  int r = CompareString(LOCALE_USER_DEFAULT, Flags, S1.data(), static_cast<int>(S1.size()), S2.data(),
                        static_cast<int>(S2.size()));
  // CompareString answers 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL (2) gives
  // -1, 0 or 1.
  return r - CSTR_EQUAL;
}

// The platform's collation of Windows-1251 text gives every byte one weight with three
// levels (letter, accent, case) and compares level by level. The table holds each byte's
// rank on each level, taken once from the platform itself, so that sorting compares
// bytes without converting both texts to UTF-16 on every comparison. A byte that does
// not behave as one plain weight (ignored, or joining its neighbour) marks the text for
// the platform's own comparison.
struct TCollation {
  uint16_t Primary[256];
  uint8_t Accent[256];
  uint8_t Case[256];
  bool Special[256];
  bool AnySpecial = false;
  bool PrefixFits = true;  // every rank fits in a byte beside the end mark (AnsiSortPrefix)

  TCollation() {
    auto cmp = [](uint8_t A, uint8_t B, DWORD Flags) {
      const char a = static_cast<char>(A), b = static_cast<char>(B);
      return PlatformCollate(std::string_view(&a, 1), std::string_view(&b, 1), Flags);
    };
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 256; ++b) {
      // A byte that adds no letter weight after another is ignored or joins it.
      const char pair[2] = {'x', static_cast<char>(b)};
      Special[b] = PlatformCollate(std::string_view(pair, 1), std::string_view(pair, 2),
                                   NORM_IGNORECASE | NORM_IGNORENONSPACE) == 0;
      AnySpecial = AnySpecial || Special[b];
      Primary[b] = 0;
      Accent[b] = Case[b] = 0;
      // Special bytes get no place in the order. Their zero ranks mean nothing, so users of the
      // table have to look at Special first.
      if (!Special[b]) bytes.push_back(static_cast<uint8_t>(b));
    }
    const DWORD kLetter = NORM_IGNORECASE | NORM_IGNORENONSPACE;
    // Sorts by letter, then accent, then case, so that bytes sharing a letter end up side by side
    // and the pass below can assign ranks by comparing neighbours.
    std::stable_sort(bytes.begin(), bytes.end(), [&](uint8_t A, uint8_t B) {
      int c = cmp(A, B, kLetter);
      if (c) return c < 0;
      c = cmp(A, B, NORM_IGNORECASE);
      if (c) return c < 0;
      return cmp(A, B, 0) < 0;
    });
    uint16_t p = 0;
    uint8_t a = 0, k = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) {
        const uint8_t prev = bytes[i - 1], cur = bytes[i];
        // A new letter raises the letter rank and restarts the two lower levels; a new accent
        // restarts only case. If the order begins a, A, b, the ranks are (0,0,0), (0,0,1) and
        // (1,0,0). Bytes equal on all three levels share their ranks.
        if (cmp(prev, cur, kLetter) != 0) {
          ++p;
          a = k = 0;
        } else if (cmp(prev, cur, NORM_IGNORECASE) != 0) {
          ++a;
          k = 0;
        } else if (cmp(prev, cur, 0) != 0) {
          ++k;
        }
      }
      Primary[bytes[i]] = p;
      Accent[bytes[i]] = a;
      Case[bytes[i]] = k;
    }
    // AnsiSortPrefix stores rank + 1 in one byte, so the highest rank may be at most 254.
    PrefixFits = p < 255;
  }
};

const TCollation& Collation() {
  // Built on the first call, once even if several threads arrive together, and constant from then
  // on.
  static const TCollation c;
  return c;
}

// Flags is honoured only for NORM_IGNORECASE on the table path; the callers here pass that or 0.
// One special byte in either text sends the whole pair to the platform, because its effect can't
// be expressed per byte.
int Collate(const std::string& S1, const std::string& S2, DWORD Flags) {
  const TCollation& t = Collation();
  if (t.AnySpecial) {
    for (char c : S1)
      if (t.Special[static_cast<uint8_t>(c)]) return PlatformCollate(S1, S2, Flags);
    for (char c : S2)
      if (t.Special[static_cast<uint8_t>(c)]) return PlatformCollate(S1, S2, Flags);
  }
  const size_t n = std::min(S1.size(), S2.size());
  const auto* a = reinterpret_cast<const uint8_t*>(S1.data());
  const auto* b = reinterpret_cast<const uint8_t*>(S2.data());
  // Letters are compared over the whole common length before accent or case gets a say, so "Ab"
  // sorts before "ac" even though 'A' ranks after 'a'.
  for (size_t i = 0; i < n; ++i)
    if (t.Primary[a[i]] != t.Primary[b[i]]) return t.Primary[a[i]] < t.Primary[b[i]] ? -1 : 1;
  // Length outranks accent and case: "A" comes before "ab". Past this point both texts are equally
  // long, so the loops below cover them completely.
  if (S1.size() != S2.size()) return S1.size() < S2.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i)
    if (t.Accent[a[i]] != t.Accent[b[i]]) return t.Accent[a[i]] < t.Accent[b[i]] ? -1 : 1;
  if (Flags & NORM_IGNORECASE) return 0;
  for (size_t i = 0; i < n; ++i)
    if (t.Case[a[i]] != t.Case[b[i]]) return t.Case[a[i]] < t.Case[b[i]] ? -1 : 1;
  return 0;
}

}  // namespace

int32_t AnsiCompareStr(const std::string& S1, const std::string& S2) { return Collate(S1, S2, 0); }

// Packs the letter ranks of the first eight bytes into one integer, first byte highest, so that
// comparing two prefixes as numbers agrees with AnsiCompareStr whenever they differ. Equal
// prefixes settle nothing, since later letters, accents and case aren't in them, and need the full
// comparison. Prefix is left alone on a false result.
bool AnsiSortPrefix(const std::string& S, uint64_t& Prefix) {
  const TCollation& t = Collation();
  if (!t.PrefixFits) return false;
  // Each weight one above its rank, so a text that ends (0) sorts before any letter, as a
  // shorter text whose letters match sorts first.
  const auto* p = reinterpret_cast<const uint8_t*>(S.data());
  const size_t n = std::min<size_t>(S.size(), 8);
  uint64_t P = 0;
  bool Special = false;
  for (size_t i = 0; i < n; ++i) {
    Special |= t.Special[p[i]];
    P = P << 8 | (t.Primary[p[i]] + 1u);
  }
  // Moves a short text's weights to the top: letter ranks 0 and 1 become 0x0102, then
  // 0x0102000000000000. The empty text is handled apart because shifting a 64-bit value by 64 is
  // undefined.
  if (n < 8) P = n == 0 ? 0 : P << (8 * (8 - n));
  // A special byte anywhere changes how the platform weighs the letters.
  if (t.AnySpecial)
    for (size_t i = n; i < S.size(); ++i) Special |= t.Special[p[i]];
  if (Special) return false;
  Prefix = P;
  return true;
}

// Builds a key that is equal for two texts exactly when AnsiSameText finds them equal, which suits
// hashing. Each character takes three bytes, two of letter rank and one of accent; case is left
// out. The key is for equality only: its byte order mixes accents in among letters and isn't the
// sorting order. After a false result Key may hold a partial key.
bool AnsiSameTextKey(const std::string& S, std::string& Key) {
  const TCollation& t = Collation();
  Key.clear();
  Key.reserve(S.size() * 3);
  for (char c : S) {
    const auto b = static_cast<uint8_t>(c);
    if (t.Special[b]) return false;
    Key += static_cast<char>(t.Primary[b] >> 8);
    Key += static_cast<char>(t.Primary[b] & 0xFF);
    Key += static_cast<char>(t.Accent[b]);
  }
  return true;
}

int32_t AnsiCompareText(const std::string& S1, const std::string& S2) { return Collate(S1, S2, NORM_IGNORECASE); }
bool AnsiSameText(const std::string& S1, const std::string& S2) { return Collate(S1, S2, NORM_IGNORECASE) == 0; }
// Compares bytes, unlike AnsiCompareStr, where two different bytes with the same ranks count as
// equal.
bool AnsiSameStr(const std::string& S1, const std::string& S2) { return S1 == S2; }

int32_t Pos(const std::string& Sub, const std::string& S) {
  if (Sub.empty()) return 0;
  size_t p = S.find(Sub);
  return p == std::string::npos ? 0 : static_cast<int32_t>(p + 1);
}

// A start below 1 is moved to 1 without shortening Count, and a Count past the end is cut:
// Copy("abcdef", 5, 10) gives "ef". The 64-bit arithmetic keeps a huge Count from overflowing.
std::string Copy(const std::string& S, int32_t Index, int32_t Count) {
  int64_t len = static_cast<int64_t>(S.size());
  int64_t i = Index < 1 ? 1 : Index;
  if (i > len || Count <= 0) return std::string();
  int64_t c = std::min<int64_t>(Count, len - i + 1);
  return S.substr(static_cast<size_t>(i - 1), static_cast<size_t>(c));
}

void Delete(std::string& S, int32_t Index, int32_t Count) {
  int64_t len = static_cast<int64_t>(S.size());
  // Stricter than Copy: an Index below 1 deletes nothing instead of being moved to 1.
  if (Index < 1 || Index > len || Count <= 0) return;
  int64_t c = std::min<int64_t>(Count, len - Index + 1);
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(c));
}

void Insert(const std::string& Source, std::string& S, int32_t Index) {
  // The position is clamped at both ends, so a far too large Index appends.
  int64_t i = Index < 1 ? 1 : Index;
  if (i > static_cast<int64_t>(S.size()) + 1) i = static_cast<int64_t>(S.size()) + 1;
  S.insert(static_cast<size_t>(i - 1), Source);
}

std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags) {
  // An empty pattern would match at every position without moving forward, and replacing all would
  // never end.
  if (OldPattern.empty()) return S;
  bool ic = Flags.Contains(rfIgnoreCase);
  const std::string hay = ic ? AnsiUpperCase(S) : std::string();
  const std::string pat = ic ? AnsiUpperCase(OldPattern) : OldPattern;
  // When ignoring case, the search runs on an upper-case copy but the pieces are cut from S, so
  // the result keeps its spelling. This relies on AnsiUpperCase keeping each byte at its offset.
  const std::string& src = ic ? hay : S;
  std::string r;
  size_t from = 0;
  for (;;) {
    size_t p = src.find(pat, from);
    if (p == std::string::npos) break;
    r.append(S, from, p - from);
    r += NewPattern;
    // Continues after the match, so inserted text isn't searched again and matches don't overlap:
    // replacing every "aa" in "aaa" with "b" gives "ba".
    from = p + pat.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  r.append(S, from, std::string::npos);
  return r;
}

std::string AnsiQuotedStr(const std::string& S, char Quote) {
  std::string r;
  r.reserve(S.size() + 2);
  r += Quote;
  for (char c : S) {
    r += c;
    if (c == Quote) r += c;
  }
  r += Quote;
  return r;
}

std::string QuotedStr(const std::string& S) { return AnsiQuotedStr(S, '\''); }

// Reads one quoted item off the front of Src and moves Src past its closing quote: from 'it''s',x
// it returns it's and leaves ,x behind. An unclosed item takes the rest of the text. Without an
// opening quote the result is empty and Src stays put, so a caller has to look at Src to tell that
// from an empty quoted item.
std::string AnsiExtractQuotedStr(std::string_view& Src, char Quote) {
  if (Src.empty() || Src[0] != Quote) return std::string();
  std::string r;
  size_t i = 1;
  while (i < Src.size()) {
    if (Src[i] == Quote) {
      if (i + 1 < Src.size() && Src[i + 1] == Quote) {
        r += Quote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    r += Src[i++];
  }
  Src.remove_prefix(i);
  return r;
}

std::string AnsiDequotedStr(const std::string& S, char Quote) {
  std::string_view v(S);
  std::string r = AnsiExtractQuotedStr(v, Quote);
  // Not quoted, or text after the closing quote: the text is returned as it is.
  if (S.empty() || S[0] != Quote || !v.empty()) return S;
  return r;
}

std::string StringOfChar(char C, int32_t Count) {
  return Count > 0 ? std::string(static_cast<size_t>(Count), C) : std::string();
}

// Scans backwards and returns a position counted from 1. The path functions use it directly as a
// length: in "a/b.txt" it is 2, so the path is the first two characters and the name starts at
// offset 2. With no separator it is 0, giving an empty path and the full name.
int32_t LastDelimiter(const std::string& Delimiters, const std::string& S) {
  for (size_t i = S.size(); i > 0; --i)
    if (Delimiters.find(S[i - 1]) != std::string::npos) return static_cast<int32_t>(i);
  return 0;
}

bool IsDelimiter(const std::string& Delimiters, const std::string& S, int32_t Index) {
  if (Index < 1 || Index > static_cast<int32_t>(S.size())) return false;
  return Delimiters.find(S[Index - 1]) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Paths

namespace {
const std::string kDelims("\\/", 2);
bool IsSep(char C) { return C == '\\' || C == '/'; }
}  // namespace

bool IsPathDelimiter(const std::string& S, int32_t Index) { return IsDelimiter(kDelims, S, Index); }

std::string IncludeTrailingPathDelimiter(const std::string& S) {
  if (!S.empty() && IsSep(S.back())) return S;
  return S + PathDelim;
}

// Removes a single separator and doesn't spare the root: "/" becomes empty, which ForceDirectories
// allows for.
std::string ExcludeTrailingPathDelimiter(const std::string& S) {
  if (!S.empty() && IsSep(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

std::string ExtractFilePath(const std::string& FileName) {
  return FileName.substr(0, static_cast<size_t>(LastDelimiter(kDelims, FileName)));
}

std::string ExtractFileDir(const std::string& FileName) {
  auto i = static_cast<size_t>(LastDelimiter(kDelims, FileName));
  if (i > 1) --i;  // drop the separator, but keep a root "/" as it is
  return FileName.substr(0, i);
}

std::string ExtractFileName(const std::string& FileName) {
  return FileName.substr(static_cast<size_t>(LastDelimiter(kDelims, FileName)));
}

std::string ExtractFileExt(const std::string& FileName) {
  // Separators are searched along with the dot so that a dot in a folder name doesn't count: in
  // "a.b/c" the last hit is the slash, and there is no extension.
  int32_t i = LastDelimiter(".\\/", FileName);
  if (i > 0 && FileName[i - 1] == '.') return FileName.substr(static_cast<size_t>(i - 1));
  return std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  int32_t i = LastDelimiter(".\\/", FileName);
  // Extension has to bring its own dot. A name without an extension simply gets it appended.
  if (i == 0 || FileName[i - 1] != '.') return FileName + Extension;
  return FileName.substr(0, static_cast<size_t>(i - 1)) + Extension;
}

// Works on the text alone: the path needn't exist and symbolic links aren't resolved. Only a
// relative or empty name consults the current folder. "/a/./b/../c/" becomes "/a/c/".
std::string ExpandFileName(const std::string& FileName) {
  std::string s = FileName;
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.empty() || s[0] != '/') s = IncludeTrailingPathDelimiter(GetCurrentDir()) + s;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) r += "/" + p;
  bool trailing = s.size() > 1 && s.back() == '/';
  // A trailing slash in the input is kept, and the root comes out as a single "/".
  if (r.empty() || trailing) r += '/';
  return r;
}

// ---------------------------------------------------------------------------
// Files and folders

namespace {
// The native name; false for a name no file can have (empty, or holding NUL).
bool Native(const std::string& Name, std::string& N) {
  if (Name.empty() || Name.find('\0') != std::string::npos) return false;
  N = klv::classlib::NativePath(Name);
  return true;
}
// stat through the converted name; false when the name cannot exist.
bool StatName(const std::string& Name, struct stat& St) {
  if (Name.empty() || Name.find('\0') != std::string::npos) return false;
  // Follows symbolic links, so a link to a folder counts as a folder and a dangling link as
  // missing.
  return ::stat(klv::classlib::NativePath(Name).c_str(), &St) == 0;
}
}  // namespace

bool FileExists(const std::string& FileName) {
  struct stat st;
  // Whatever exists and isn't a folder counts, devices and pipes included.
  return StatName(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat st;
  return StatName(Name, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Dir) {
  std::string n;
  if (!Native(Dir, n)) return false;
  // The process's umask takes its bits away from 0777.
  return ::mkdir(n.c_str(), 0777) == 0;
}

// Climbs to the nearest existing ancestor by recursion, then creates the folders on the way back
// down. Folders already made stay in place if a deeper one fails.
bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) return false;
  std::string d = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
  // An empty d is the root after its slash was stripped.
  if (d.empty() || DirectoryExists(d)) return true;
  std::string parent = ExtractFileDir(d);
  if (parent != d && !ForceDirectories(parent)) return false;
  // The second check accepts a folder that another process created between the test above and this
  // call.
  return CreateDir(d) || DirectoryExists(d);
}

bool RemoveDir(const std::string& Dir) {
  std::string n;
  if (!Native(Dir, n)) return false;
  return ::rmdir(n.c_str()) == 0;
}

bool DeleteFile(const std::string& FileName) {
  std::string n;
  if (!Native(FileName, n)) return false;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link to a folder is still deleted as a link. For
  // a real folder errno is set by hand, because no failing system call has set it.
  if (::lstat(n.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(n.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  std::string a, b;
  if (!Native(OldName, a) || !Native(NewName, b)) return false;
  // Like the Windows call, an existing target is not replaced (not even one created while
  // the rename runs).
  return klv::platform::RenameNoReplace(a, b) == 0;
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) {
      // errno is converted before the message is built, since the calls involved in that may
      // overwrite it.
      uint32_t code = ErrorFromErrno(errno);
      throw EOSError(code, "Cannot read the current folder. " + SysErrorMessage(code));
    }
    // ERANGE only means the path didn't fit, so the buffer doubles until it does.
    buf.resize(buf.size() * 2);
  }
  return FromNativeFileName(buf.data());
}

bool SetCurrentDir(const std::string& Dir) {
  std::string n;
  if (!Native(Dir, n)) return false;
  return ::chdir(n.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Dates

namespace {
const int64_t kEpochDelta = 25569;  // 1899-12-30 .. 1970-01-01
TDateTime FromUnixLocal(time_t t, long usec) {
  struct tm lt;
  localtime_r(&t, &lt);
  TDateTime d = EncodeDate(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                           static_cast<uint16_t>(lt.tm_mday));
  // The system may report second 60 for a leap second, which EncodeTime refuses, so it is held at
  // 59. Microseconds are cut to whole milliseconds, not rounded.
  return d + EncodeTime(static_cast<uint16_t>(lt.tm_hour), static_cast<uint16_t>(lt.tm_min),
                        static_cast<uint16_t>(lt.tm_sec > 59 ? 59 : lt.tm_sec), static_cast<uint16_t>(usec / 1000));
}
}  // namespace

bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
  // Comes after the month check, so DaysInMonth is asked only about months 1 to 12. Date is
  // written only when all checks pass.
  if (Day > klv::platform::DaysInMonth(Year, Month)) return false;
  Date = static_cast<double>(klv::platform::DaysFromCivil(Year, Month, Day) + kEpochDelta);
  return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
  if (Hour > 23 || Min > 59 || Sec > 59 || MSec > 999) throw EConvertError("Invalid argument to time encode");
  // The 60.0 makes the arithmetic floating point from the start. Noon is 43200000 of 86400000
  // milliseconds, that is 0.5.
  return (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / 86400000.0;
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  int64_t y;
  unsigned m, d;
  // DecodeTime uses floor as well, so both halves agree for values before the base date: -0.25 is
  // day -1 at 18:00.
  klv::platform::CivilFromDays(static_cast<int64_t>(std::floor(Date)) - kEpochDelta, y, m, d);
  Year = static_cast<uint16_t>(y);
  Month = static_cast<uint16_t>(m);
  Day = static_cast<uint16_t>(d);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  double frac = Time - std::floor(Time);
  // Rounds to the nearest millisecond, because most times have no exact binary fraction and
  // cutting would show one millisecond less.
  auto ms = static_cast<int64_t>(frac * 86400000.0 + 0.5);
  // Rounding up to a full day would give hour 24 while DecodeDate still reports the old day, so
  // the last millisecond of the day is used.
  if (ms >= 86400000) ms = 86399999;
  Hour = static_cast<uint16_t>(ms / 3600000);
  Min = static_cast<uint16_t>(ms / 60000 % 60);
  Sec = static_cast<uint16_t>(ms / 1000 % 60);
  MSec = static_cast<uint16_t>(ms % 1000);
}

namespace {
// Process-wide and unlocked, so a pinned time reaches all callers of Now until ClearTestNow.
bool GTestNowSet = false;
TDateTime GTestNow = 0;
}  // namespace

void SetTestNow(TDateTime Value) {
  GTestNow = Value;
  GTestNowSet = true;
}

void ClearTestNow() { GTestNowSet = false; }

TDateTime Today() { return std::trunc(Now()); }

TDateTime Now() {
  if (GTestNowSet) return GTestNow;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return FromUnixLocal(tv.tv_sec, tv.tv_usec);
}

// Returns the local modification time as a packed DOS date, or -1 for a missing file, a folder or
// a year before 1980.
int32_t FileAge(const std::string& FileName) {
  struct stat st;
  if (!StatName(FileName, st) || S_ISDIR(st.st_mode)) return -1;
  struct tm lt;
  localtime_r(&st.st_mtime, &lt);
  if (lt.tm_year < 80) return -1;  // before 1980: a DOS date cannot hold it
  // tm_year counts from 1900, so 80 stands for 1980. 15 March 2000 packs as 20 * 512 + 3 * 32 + 15
  // = 10351.
  uint32_t date = static_cast<uint32_t>(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  // Five bits hold the seconds, so they are stored halved and an odd second is lost: 10:20:31
  // packs as 20480 + 640 + 15 = 21135 and reads back as 10:20:30.
  uint32_t time = static_cast<uint32_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (std::min(lt.tm_sec, 59) / 2));
  return static_cast<int32_t>((date << 16) | time);
}

// Unlike the packed form, this keeps milliseconds and has no 1980 limit.
bool FileAge(const std::string& FileName, TDateTime& FileDateTime) {
  struct stat st;
  if (!StatName(FileName, st) || S_ISDIR(st.st_mode)) return false;
  FileDateTime = FromUnixLocal(st.st_mtim.tv_sec, st.st_mtim.tv_nsec / 1000);
  return true;
}

TDateTime FileDateToDateTime(int32_t FileDate) {
  auto v = static_cast<uint32_t>(FileDate);
  uint32_t date = v >> 16, time = v & 0xFFFF;
  TDateTime d;
  // The masks undo the packing: 10351 gives 10351 >> 9 = 20, so 2000, then month 3 and day 15. A
  // value of 0 has month 0 and raises the error, so the 0 that DateTimeToFileDate returns for an
  // unfit year can't be converted back.
  if (!TryEncodeDate(static_cast<uint16_t>((date >> 9) + 1980), static_cast<uint16_t>((date >> 5) & 15),
                     static_cast<uint16_t>(date & 31), d))
    throw EConvertError("Invalid argument to date encode");
  return d + EncodeTime(static_cast<uint16_t>(time >> 11), static_cast<uint16_t>((time >> 5) & 63),
                        static_cast<uint16_t>((time & 31) * 2), 0);
}

int32_t DateTimeToFileDate(TDateTime DateTime) {
  uint16_t y, m, d, h, mi, s, ms;
  DecodeDate(DateTime, y, m, d);
  DecodeTime(DateTime, h, mi, s, ms);
  // The year has seven bits, 0 to 127, hence 1980 to 2107.
  if (y < 1980 || y > 2107) return 0;
  uint32_t date = static_cast<uint32_t>(((y - 1980) << 9) | (m << 5) | d);
  uint32_t time = static_cast<uint32_t>((h << 11) | (mi << 5) | (s / 2));
  return static_cast<int32_t>((date << 16) | time);
}

// Check for -1 before testing single bits, since -1 has all of them set and would look like every
// attribute at once.
int32_t FileGetAttr(const std::string& FileName) {
  struct stat st;
  if (!StatName(FileName, st)) return -1;
  int32_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= faDirectory;
  else if (S_ISREG(st.st_mode))
    a |= faArchive;
  else
    a |= faSysFile;
  // Read-only means that nobody has write permission; it doesn't tell whether this process may
  // write.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= faReadOnly;
  // Without stripping the separator, "/home/.cfg/" would yield an empty name and miss the leading
  // dot that marks it hidden.
  std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(FileName));
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= faHidden;
  return a;
}

// Returns 0 or a Windows error code. Only faReadOnly has an effect; other bits in Attr are ignored
// without an error.
int32_t FileSetAttr(const std::string& FileName, int32_t Attr) {
  std::string n;
  if (!Native(FileName, n)) return static_cast<int32_t>(ERROR_INVALID_NAME);
  struct stat st;
  if (::stat(n.c_str(), &st) != 0) return static_cast<int32_t>(ErrorFromErrno(errno));
  mode_t mode = st.st_mode & 07777;
  // Clearing read-only changes the mode only when no write bit is left. Shifting a read bit right
  // by one gives the matching write bit: 0444 becomes 0222, a new-file mode of 0644 leaves 0200 of
  // that, and the result is 0644. The owner gets write permission in any case.
  if (Attr & faReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    // Give back write permission to whoever may read, the way a fresh file has it.
    mode |=
        static_cast<mode_t>(((mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 1) & klv::platform::ModeForNewFile()) | S_IWUSR;
  }
  if (::chmod(n.c_str(), mode) != 0) return static_cast<int32_t>(ErrorFromErrno(errno));
  return 0;
}
