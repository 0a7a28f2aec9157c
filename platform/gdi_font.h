// Realized fonts: a FreeType face at one pixel size with Windows-style metrics and a
// cache of hinted glyph coverage masks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ThreadSafety.h"
#include "platform/win32_gdi.h"

namespace klv::platform::gdi {

// FreeType's library and faces, the realized-font cache and every font's glyph cache.
// Realized fonts are shared by all threads (one per logical font), so glyphs are rendered
// and cached under this lock; a glyph below FontInstance::kDirect, once cached, is read
// without it.
extern klv::Mutex g_fontMutex;

enum class Generic { Sans, Serif, Mono };

struct GlyphImage {
  int left = 0;  // bitmap offset from the pen position
  int top = 0;   // bitmap rows above the baseline
  int width = 0;
  int height = 0;
  int advance = 0;  // integer pixel advance (hinted)
  int abcA = 0, abcC = 0;
  uint32_t abcB = 0;
  std::vector<uint8_t> coverage;  // width*height, 0..255
};

class FontInstance {
 public:
  ~FontInstance();
  // Safe from any thread; the reference stays valid as long as the font (forever).
  const GlyphImage& Glyph(char32_t ch) KLV_EXCLUDES(g_fontMutex);
  int Advance(char32_t ch) { return Glyph(ch).advance; }

  LOGFONTA lf{};
  std::string faceName;    // the name reported by GetTextFace
  std::string familyName;  // the installed family actually used
  TEXTMETRICA tm{};
  bool synthBold = false;
  bool synthItalic = false;
  bool fixedPitch = false;
  bool antialias = true;
  int underlinePos = 0;  // rows below the baseline of the underline's top
  int underlineThick = 1;
  int strikePos = 0;  // rows above the baseline of the strike-out's top
  int strikeThick = 1;
  BYTE charset = DEFAULT_CHARSET;
  void* face = nullptr;  // FT_Face
  std::string file;      // the face's font file and index in it (printing opens its own)
  int faceIndex = 0;
  int fixedAdvance = 0;
  int ppem = 0, xppem = 0;  // pixel size of the em (height, width)
  Generic generic = Generic::Sans;

 private:
  friend FontInstance* RealizeFont(const LOGFONTA& lf);
  // Latin and Cyrillic (what Windows-1251 text draws) in a table read without the lock,
  // in blocks of 128 characters made when a character of theirs is first drawn: a font
  // draws from one or two of them, and a program realizes a few dozen fonts.
  static constexpr char32_t kDirect = 0x500;
  static constexpr char32_t kDirectBlock = 128;
  struct DirectBlock {
    GlyphImage glyph[kDirectBlock];
    std::atomic<bool> done[kDirectBlock]{};  // glyph[i] is written once, before this
  };
  std::unordered_map<char32_t, GlyphImage> cache_ KLV_GUARDED_BY(g_fontMutex);
  // Faces that supply characters this face lacks (by file and index), at our size.
  std::unordered_map<std::string, void*> fallbacks_ KLV_GUARDED_BY(g_fontMutex);
  void* FallbackFor(char32_t ch) KLV_REQUIRES(g_fontMutex);
  std::unique_ptr<DirectBlock> directBlocks_[kDirect / kDirectBlock] KLV_GUARDED_BY(g_fontMutex);
  // The same blocks for the reads without the lock: set once, under it.
  std::atomic<DirectBlock*> direct_[kDirect / kDirectBlock]{};
  GlyphImage Render(char32_t ch) KLV_REQUIRES(g_fontMutex);
};

// The realized font for a logical font (cached; never freed while the process runs).
FontInstance* RealizeFont(const LOGFONTA& lf);
// The font selected into a DC.
FontInstance* FontOfDC(HDC dc);

// The Unicode character an 8-bit byte stands for in a font of this charset.
char16_t CharsetByteToUnicode(unsigned char c, BYTE charset);

// An installed family as the font enumeration reports it, read from fontconfig's list
// without loading a face: its type from the font format (TrueType and OpenType outlines
// are TRUETYPE_FONTTYPE, bitmap formats RASTER_FONTTYPE, other outlines 0), and whether
// every face of it is fixed-pitch. Named in Windows-1251 by the first of its names that
// Windows-1251 can hold (a family with none is left out). Sorted by name, one entry per
// family.
struct InstalledFamily {
  std::string name;
  DWORD fontType = 0;
  bool fixedPitch = false;
};
std::vector<InstalledFamily> InstalledFamilyList();
// Adds a font file of the program's own (a test's fixture) to the fonts fontconfig offers;
// the family list is read again.
bool AddAppFontFile(const std::string& path);
// The installed family a face name of LF_FACESIZE - 1 characters was cut from (a family
// whose name is too long for a logical font), or "" when it names none.
std::string FamilyOfCutName(const std::string& name);
// The installed family a classic Windows face name stands for, and whether it is the
// fixed-pitch one; False for other names.
bool ClassicFamilyOf(const std::string& faceName, std::string* family, bool* fixedPitch);

}  // namespace klv::platform::gdi
