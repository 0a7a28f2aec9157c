// Font realization: fontconfig finds a face for a logical font (with the classic
// Windows names mapped to metric-compatible families), FreeType renders hinted
// glyphs, and the metrics are derived the way Windows derives them for TrueType.
#include "platform/gdi_font.h"

#include <charconv>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/CodePages.h"
#include "platform/gdi_internal.h"

namespace klv::platform::gdi {

// Held while a font is realized and while a glyph is rendered. FreeType faces keep the loaded
// glyph in the face itself, so two threads must not render with one at the same time.
klv::Mutex g_fontMutex;

namespace {

// Created by the first RealizeFont that misses the cache. If that fails it stays null, fonts get
// metrics but no face, and the next miss tries again.
FT_Library g_ft = nullptr;

// fontconfig's configuration is loaded once and released at exit, so leak checkers
// see a clean shutdown.
void EnsureFontconfig() {
  // The initializer of a local static runs once even when several threads arrive together. That
  // matters because callers come here under different mutexes.
  static const bool once = [] {
    FcInit();
    std::atexit([] { FcFini(); });
    return true;
  }();
  (void)once;
}

// A null pointer gives an empty string. The cast to unsigned char is needed because std::tolower
// is undefined for negative values, which bytes above 127 may be.
std::string Lower(const char* s) {
  std::string r;
  for (; s && *s; ++s) r.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*s))));
  return r;
}

// Classic names -> installed metric-compatible families.
bool MapClassic(const std::string& name, std::string* family, Generic* g) {
  // The keys have to be lower case, because callers look up a name that has been through Lower.
  static const std::map<std::string, std::pair<const char*, Generic>> kMap = {
      {"courier new", {"Liberation Mono", Generic::Mono}},
      {"courier", {"Liberation Mono", Generic::Mono}},
      {"fixedsys", {"Liberation Mono", Generic::Mono}},
      {"terminal", {"Liberation Mono", Generic::Mono}},
      {"lucida console", {"Liberation Mono", Generic::Mono}},
      {"consolas", {"Liberation Mono", Generic::Mono}},
      {"arial", {"Liberation Sans", Generic::Sans}},
      {"helvetica", {"Liberation Sans", Generic::Sans}},
      {"times new roman", {"Liberation Serif", Generic::Serif}},
      {"times", {"Liberation Serif", Generic::Serif}},
      {"ms sans serif", {"Liberation Sans", Generic::Sans}},
      {"microsoft sans serif", {"Liberation Sans", Generic::Sans}},
      {"ms shell dlg", {"Liberation Sans", Generic::Sans}},
      {"ms shell dlg 2", {"Liberation Sans", Generic::Sans}},
      {"tahoma", {"Liberation Sans", Generic::Sans}},
      {"verdana", {"Liberation Sans", Generic::Sans}},
      {"segoe ui", {"Liberation Sans", Generic::Sans}},
      {"system", {"Liberation Sans", Generic::Sans}},
      {"ms serif", {"Liberation Serif", Generic::Serif}},
  };
  auto it = kMap.find(name);
  // On a miss neither output is touched, so the kind that RealizeFont worked out from the pitch
  // and family bits survives.
  if (it == kMap.end()) return false;
  *family = it->second.first;
  *g = it->second.second;
  return true;
}

const char* GenericFamily(Generic g) {
  switch (g) {
    case Generic::Mono: return "Liberation Mono";
    case Generic::Serif: return "Liberation Serif";
    default: return "Liberation Sans";
  }
}
// Used only when FcFind reports failure for the first family; a merely different face does not
// lead here.
const char* FallbackFamily(Generic g) {
  switch (g) {
    case Generic::Mono: return "DejaVu Sans Mono";
    case Generic::Serif: return "DejaVu Serif";
    default: return "DejaVu Sans";
  }
}

// What FcFind learned about a face. The weight and slant are those of the face found, not those
// asked for, so RealizeFont can tell which styles it has to synthesize.
struct Match {
  std::string file;
  int index = 0;
  std::string family;  // Windows-1251, as the program names it
  bool named = false;  // one of the face's family names is the one asked for
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

// The first of a face's family names that Windows-1251 can hold ("" for none), and whether
// any of them is Wanted (a Windows-1251 name, letter case aside).
std::string FamilyName1251(FcPattern* p, const std::string& wanted, bool* named) {
  std::string first;
  FcChar8* fam = nullptr;
  // A face may carry its family name in several languages. The loop runs until fontconfig has no
  // k-th name, and names that do not convert are skipped, so a later name may become the first
  // usable one.
  for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &fam) == FcResultMatch; ++k) {
    std::optional<std::string> n = Utf8ToCp1251(reinterpret_cast<const char*>(fam));
    if (!n) continue;
    if (first.empty()) first = *n;
    // The flag is only ever set, never cleared, so the caller has to start it at false, as FcFind
    // does.
    if (named && !wanted.empty() && Cp1251SameText(*n, wanted)) *named = true;
  }
  return first;
}

bool FcFind(const std::string& family, bool bold, bool italic, Match* m) {
  FcPattern* pat = FcPatternCreate();
  // The program names families in Windows-1251; fontconfig in UTF-8.
  const std::string utf8 = Cp1251ToUtf8(family);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // fontconfig requires both substitutions before FcFontMatch: the first applies the configured
  // aliases, the second fills in the properties still unset.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  // FcFontMatch returns the closest font, not necessarily the family asked for. A result therefore
  // does not prove that the name exists; `named` records that.
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!found) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
  // The strings still belong to the pattern `found`, so everything is copied into the Match before
  // the pattern is destroyed.
  if (ok) {
    m->file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(found, FC_INDEX, 0, &m->index) != FcResultMatch) m->index = 0;
    m->named = false;
    m->family = FamilyName1251(found, family, &m->named);
    if (FcPatternGetInteger(found, FC_WEIGHT, 0, &m->weight) != FcResultMatch) m->weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(found, FC_SLANT, 0, &m->slant) != FcResultMatch) m->slant = FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return ok;
}

std::string KeyOf(const LOGFONTA& lf) {
  // Put together by hand: every font a control asks for is looked up by it, and a
  // formatted print cost more than the lookup itself.
  std::string key = Lower(lf.lfFaceName);
  // Requests with equal keys share one instance, so a LOGFONT field that RealizeFont starts to
  // depend on has to be added here. Flags are reduced to 0 or 1, and the escapement to the nearest
  // quarter turn: -900 becomes 2700, and (2700 + 450) / 900 = 3, while 3200 wraps round to 0.
  const long fields[] = {lf.lfHeight,
                         lf.lfWidth,
                         lf.lfWeight,
                         lf.lfItalic ? 1 : 0,
                         lf.lfUnderline ? 1 : 0,
                         lf.lfStrikeOut ? 1 : 0,
                         lf.lfCharSet,
                         lf.lfPitchAndFamily,
                         lf.lfQuality == NONANTIALIASED_QUALITY ? 1 : 0,
                         static_cast<long>(((lf.lfEscapement % 3600) + 3600) % 3600 + 450) / 900 % 4};
  char num[24];
  for (long v : fields) {
    // The separator keeps neighbouring numbers apart; without it 1 and 12 would read the same as
    // 11 and 2.
    key.push_back('|');
    key.append(num, std::to_chars(num, num + sizeof num, v).ptr);
  }
  return key;
}

// The map is never destroyed, so the pointers RealizeFont gives out stay valid until the process
// ends. It has no lock of its own and must be used with g_fontMutex held.
std::map<std::string, std::unique_ptr<FontInstance>>& Cache() {
  static auto* c = new std::map<std::string, std::unique_ptr<FontInstance>>;
  return *c;
}

int Scale(long units, int ppem, int upem, bool ceilIt) {
  // Converts font units to pixels. At 16 pixels per em of 2048 units, 1854 units are 14.48 pixels:
  // 15 rounded up, 14 rounded to nearest. The small subtraction keeps a whole result that came out
  // a hair too large from being raised by a pixel.
  double v = static_cast<double>(units) * ppem / upem;
  return static_cast<int>(ceilIt ? std::ceil(v - 1e-6) : std::lround(v));
}

}  // namespace

char16_t CharsetByteToUnicode(unsigned char c, BYTE charset) {
  // Charsets not named below, DEFAULT_CHARSET among them, are read as Windows-1251. Byte 0xC0 is
  // U+0410 there but U+00C0 under ANSI_CHARSET; under SYMBOL_CHARSET the byte is the character
  // code itself.
  unsigned cp = kCodePage1251;
  switch (charset) {
    case ANSI_CHARSET: cp = kCodePage1252; break;
    case OEM_CHARSET: cp = kCodePageOem866; break;
    case SYMBOL_CHARSET: return c;
    default: break;
  }
  const char16_t* t = CodePageTable(cp);
  return t ? t[c] : c;
}

char16_t ByteToUnicode(unsigned char c, BYTE charset) { return CharsetByteToUnicode(c, charset); }

FontInstance::~FontInstance() {
  // The instance owns its main face and the fallback faces. Fallback entries may be null, because
  // FallbackFor also remembers files that failed to open.
  if (face) FT_Done_Face(static_cast<FT_Face>(face));
  for (auto& kv : fallbacks_)
    if (kv.second) FT_Done_Face(static_cast<FT_Face>(kv.second));
}

void* FontInstance::FallbackFor(char32_t ch) {
  // Like font linking: the installed face that has the character and best matches
  // this font's kind, weight and slant.
  EnsureFontconfig();
  FcPattern* pat = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, ch);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcPatternAddString(pat, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(generic == Generic::Mono    ? "monospace"
                                                      : generic == Generic::Serif ? "serif"
                                                                                  : "sans-serif"));
  FcPatternAddInteger(pat, FC_WEIGHT, lf.lfWeight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  FcCharSetDestroy(cs);
  if (!found) return nullptr;
  FcChar8* file = nullptr;
  FcCharSet* has = nullptr;
  int index = 0;
  std::string key;
  // The match is only the nearest font and may still lack the character, so its character set is
  // checked before it is accepted.
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, ch);
  if (ok) {
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    // The key names a face by file and index, so many characters found in the same face share one
    // open FT_Face. It also copies the path before the pattern that owns it is destroyed.
    key = std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index);
  }
  FcPatternDestroy(found);
  if (!ok) return nullptr;
  auto it = fallbacks_.find(key);
  if (it != fallbacks_.end()) return it->second;
  FT_Face f = nullptr;
  // The search runs from the end because a path may itself contain '#'; the last one is the one
  // added above.
  std::string path = key.substr(0, key.rfind('#'));
  if (!g_ft || FT_New_Face(g_ft, path.c_str(), index, &f) != 0) f = nullptr;
  if (f) FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem));
  // A failed open is stored as null too, so the same file is not tried again for each further
  // character.
  fallbacks_.emplace(key, f);
  return f;
}

// Runs with g_fontMutex held, which Glyph sees to: it uses the shared glyph slot of the face and
// may add to fallbacks_. Without a face, or when loading or rendering fails, the image comes back
// before its bitmap and widths are filled in.
GlyphImage FontInstance::Render(char32_t ch) {
  GlyphImage g;
  FT_Face f = static_cast<FT_Face>(face);
  if (!f) return g;
  FT_UInt idx = FT_Get_Char_Index(f, ch);
  if (!idx && ch >= 0x80) {
    // A character the face lacks comes from another face when one has it;
    // otherwise it shows as the face's missing-glyph box (index 0).
    if (FT_Face other = static_cast<FT_Face>(FallbackFor(ch))) {
      if (FT_UInt j = FT_Get_Char_Index(other, ch)) {
        // The face and the glyph index have to change together, since an index has meaning only in
        // its own face.
        f = other;
        idx = j;
      }
    }
  }
  // The hinting target has to suit the render mode chosen below: light hinting for grey coverage,
  // mono hinting for one-bit pixels.
  FT_Int32 flags = FT_LOAD_DEFAULT | (antialias ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(f, idx, flags) != 0) return g;
  FT_GlyphSlot slot = f->glyph;
  // Slanting and emboldening work on the outline, so both have to happen before FT_Render_Glyph
  // turns it into a bitmap.
  if (synthItalic && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(slot);
  int extra = 0;
  if (synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Embolden(&slot->outline, 64);  // one pixel wider strokes
    extra = 1;
  }
  if (FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (int y = 0; y < g.height; ++y) {
    // Rows are `pitch` bytes apart, which may be more than the visible width, so a row's address
    // cannot be worked out from the width.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      uint8_t v;
      // One-bit rows are packed with the leftmost pixel in the highest bit: x = 10 is byte 1, mask
      // 0x20. Both pixel modes end up as one coverage byte per pixel, 0 to 255.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else
        v = row[x];
      g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] = v;
    }
  }
  // FreeType advances are in 64ths of a pixel, and adding 32 rounds to nearest: 600 becomes 632 >>
  // 6 = 9. fixedAdvance already includes the extra pixel of synthetic bold, so it is not added
  // again.
  g.advance = fixedPitch ? fixedAdvance : static_cast<int>((slot->advance.x + 32) >> 6) + extra;
  // The three widths add up to the advance. With advance 10, left 1 and width 8, C is 1; C turns
  // negative when the glyph reaches past its advance. B is at least 1 even for an empty bitmap
  // such as a space.
  g.abcA = g.left;
  g.abcB = static_cast<uint32_t>(std::max(g.width, 1));
  g.abcC = g.advance - g.abcA - static_cast<int>(g.abcB);
  return g;
}

const GlyphImage& FontInstance::Glyph(char32_t ch) {
  if (ch < kDirect) {
    std::atomic<DirectBlock*>& slot = direct_[ch / kDirectBlock];
    const char32_t i = ch % kDirectBlock;
    // The fast path takes no lock. The acquire loads pair with the release stores below, so a
    // thread that sees the block and its done flag also sees the finished glyph.
    DirectBlock* block = slot.load(std::memory_order_acquire);
    if (block && block->done[i].load(std::memory_order_acquire)) return block->glyph[i];
    klv::LockGuard lock(g_fontMutex);
    // Loaded again under the lock, because another thread may have created the block since the
    // first look. directBlocks_ owns the block and the atomic slot only publishes its address.
    block = slot.load(std::memory_order_relaxed);
    if (!block) {
      auto& owned = directBlocks_[ch / kDirectBlock];
      owned = std::make_unique<DirectBlock>();
      block = owned.get();
      slot.store(block, std::memory_order_release);
    }
    if (!block->done[i].load(std::memory_order_relaxed)) {
      block->glyph[i] = Render(ch);
      // The flag is set only after the glyph is stored; in the other order, a reader on the fast
      // path could get a half-written image.
      block->done[i].store(true, std::memory_order_release);
    }
    return block->glyph[i];
  }
  // Characters from kDirect up take the lock on every call. The returned reference outlives that
  // lock, so cache_ must not move its elements when others are added.
  klv::LockGuard lock(g_fontMutex);
  auto it = cache_.find(ch);
  if (it != cache_.end()) return it->second;
  return cache_.emplace(ch, Render(ch)).first->second;
}

FontInstance* RealizeFont(const LOGFONTA& lfIn) {
  // Held for the whole realization, so two threads never build the same font twice.
  // FamilyOfCutName takes g_familyMutex inside it; code holding g_familyMutex must therefore not
  // ask for this one.
  klv::LockGuard lock(g_fontMutex);
  std::string key = KeyOf(lfIn);
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();

  if (!g_ft && FT_Init_FreeType(&g_ft) != 0) g_ft = nullptr;
  EnsureFontconfig();
  auto fi = std::make_unique<FontInstance>();
  fi->lf = lfIn;
  LOGFONTA& lf = fi->lf;
  std::string name = Lower(lf.lfFaceName);
  std::string family;
  Generic gen = Generic::Sans;
  // The low two bits hold the pitch and the high four the family class. They only suggest a
  // generic kind, which a known classic name overrides.
  BYTE pitch = lf.lfPitchAndFamily & 0x03, fam = lf.lfPitchAndFamily & 0xF0;
  if (pitch == FIXED_PITCH || fam == FF_MODERN)
    gen = Generic::Mono;
  else if (fam == FF_ROMAN)
    gen = Generic::Serif;
  bool classic = MapClassic(name, &family, &gen);
  if (!classic) family = name.empty() ? GenericFamily(gen) : std::string(lf.lfFaceName);
  // A name that fills all LF_FACESIZE - 1 characters may have been cut, so the installed families
  // are searched for one that starts with it.
  if (!classic && name.size() == LF_FACESIZE - 1) {
    // A family whose name does not fit a logical font is asked for by its beginning.
    if (std::string whole = FamilyOfCutName(name); !whole.empty()) {
      family = whole;
      name = Lower(whole.c_str());
    }
  }
  bool wantBold = lf.lfWeight >= FW_SEMIBOLD;
  bool wantItalic = lf.lfItalic != 0;

  Match m;
  bool found = FcFind(family, wantBold, wantItalic, &m);
  if (found && !classic && !name.empty() && !m.named) {
    // fontconfig substituted something for an unknown name: prefer our generic
    // choice, so text metrics stay stable across machines.
    Match g2;
    // The substitute is replaced only if the generic family can be found; otherwise fontconfig's
    // first answer stands.
    if (FcFind(GenericFamily(gen), wantBold, wantItalic, &g2)) m = g2;
  }
  if (!found && !FcFind(FallbackFamily(gen), wantBold, wantItalic, &m)) m.file.clear();

  FT_Face face = nullptr;
  // A font without a usable face is still built and cached: it has metrics from the defaults
  // below, while Render gives empty images.
  if (g_ft && !m.file.empty() && FT_New_Face(g_ft, m.file.c_str(), m.index, &face) != 0) face = nullptr;
  fi->face = face;
  if (face) {
    fi->file = m.file;
    fi->faceIndex = m.index;
  }
  fi->familyName = m.family;
  // A classic name is reported as it was asked for: "Arial" stays "Arial" although the face is
  // Liberation Sans. For other names the family actually found is reported.
  fi->faceName = (classic || m.family.empty()) ? std::string(lf.lfFaceName) : m.family;
  if (fi->faceName.empty()) fi->faceName = m.family;
  // Bold is synthesized only when the face found is lighter than demibold, and the slant only when
  // it is upright, so a real bold or italic face is not altered twice.
  fi->synthBold = wantBold && m.weight < FC_WEIGHT_DEMIBOLD;
  fi->synthItalic = wantItalic && m.slant == FC_SLANT_ROMAN;
  fi->antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
  fi->charset = lf.lfCharSet;

  TEXTMETRICA& tm = fi->tm;
  int upem = face ? face->units_per_EM : 2048;
  // FreeType gives the descender as a negative number below the baseline; here both parts are kept
  // positive so that they can be added.
  long winAsc = face ? face->ascender : 1854, winDesc = face ? -face->descender : 434;
  long hheaAsc = winAsc, hheaDesc = winDesc, lineGap = 0;
  long avgUnits = upem / 2;
  if (face) {
    // FreeType marks a missing OS/2 table with version 0xFFFF, and its fields must not be used
    // then.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
      // A pair of zeros is ignored because the sum is a divisor further down.
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        winAsc = os2->usWinAscent;
        winDesc = os2->usWinDescent;
      }
      if (os2->xAvgCharWidth > 0) avgUnits = os2->xAvgCharWidth;
    }
    if (auto* hh = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
      hheaAsc = hh->Ascender;
      hheaDesc = -hh->Descender;
      lineGap = hh->Line_Gap;
    }
  }
  int ppem;
  // A negative height asks for the em size, a positive one for the whole cell, and 0 for a cell of
  // about 16 pixels. With 1854 + 434 units in an em of 2048, height 16 gives 16 * 2048 / 2288 =
  // 14.3, so ppem 14, while height -16 gives ppem 16.
  if (lf.lfHeight < 0)
    ppem = -lf.lfHeight;
  else if (lf.lfHeight > 0)
    ppem = std::max(1, static_cast<int>(std::lround(double(lf.lfHeight) * upem / (winAsc + winDesc))));
  else
    ppem = std::max(1, static_cast<int>(std::lround(16.0 * upem / (winAsc + winDesc))));
  int ascent = Scale(winAsc, ppem, upem, true), descent = Scale(winDesc, ppem, upem, true);
  // Rounding ascent and descent up separately could miss the requested cell by a pixel. For height
  // 16 the ascent becomes 12.97, rounded to 13, and the descent takes the remaining 3.
  if (lf.lfHeight > 0) {
    // A cell height request is met exactly.
    ascent = static_cast<int>(std::lround(double(lf.lfHeight) * winAsc / (winAsc + winDesc)));
    descent = lf.lfHeight - ascent;
  }
  fi->fixedPitch = face && FT_IS_FIXED_WIDTH(face);
  fi->generic = gen;
  int xppem = ppem;
  if (face) {
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem));
    // A requested average width stretches the horizontal size only. With ppem 16, a natural
    // average of 8 and lfWidth 6, xppem becomes 12. Zero or negative widths keep the natural
    // proportions.
    if (lf.lfWidth > 0) {
      int natural = std::max(1, Scale(avgUnits, ppem, upem, false));
      xppem = std::max(1, static_cast<int>(std::lround(double(ppem) * lf.lfWidth / natural)));
      FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem));
    }
  }
  if (fi->fixedPitch && face) {
    // Every glyph of a fixed-pitch face takes the same whole-pixel advance.
    if (FT_Load_Char(face, '0', FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
      fi->fixedAdvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    else
      fi->fixedAdvance = Scale(face->max_advance_width, xppem, upem, false);
    // Done before the metrics are filled in, since the average and maximum widths are taken from
    // this value.
    if (fi->synthBold) fi->fixedAdvance += 1;
  }
  // Kept because FallbackFor sets its faces to the same two sizes, so borrowed characters match
  // the main face in scale.
  fi->ppem = ppem;
  fi->xppem = xppem;
  tm.tmHeight = ascent + descent;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - ppem);
  // The line gap counts only as far as the Windows cell has not already used it up. With a gap of
  // 67 units and equal cell sums, 16 pixels per em of 2048 gives 0.52, rounded to 1; a negative
  // result becomes 0.
  long ext = lineGap - ((winAsc + winDesc) - (hheaAsc + hheaDesc));
  tm.tmExternalLeading = std::max(0, Scale(ext, ppem, upem, false));
  tm.tmAveCharWidth = fi->fixedPitch ? fi->fixedAdvance : std::max(1, Scale(avgUnits, xppem, upem, false));
  tm.tmMaxCharWidth =
      fi->fixedPitch ? fi->fixedAdvance
                     : std::max<int>(tm.tmAveCharWidth, face ? Scale(face->max_advance_width, xppem, upem, false) : 0);
  tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 30;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = 31;
  tm.tmBreakChar = 32;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  BYTE family2 = gen == Generic::Mono ? FF_MODERN : gen == Generic::Serif ? FF_ROMAN : FF_SWISS;
  // TMPF_FIXED_PITCH set means variable pitch.
  tm.tmPitchAndFamily =
      static_cast<BYTE>(family2 | TMPF_TRUETYPE | TMPF_VECTOR | (fi->fixedPitch ? 0 : TMPF_FIXED_PITCH));
  // The default charset is reported as Russian, in line with CharsetByteToUnicode, which reads its
  // bytes as Windows-1251.
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? RUSSIAN_CHARSET : lf.lfCharSet;

  // Underline and strike-out positions from the face, in whole pixels.
  fi->underlineThick = 1;
  fi->underlinePos = 1;
  fi->strikePos = std::max(1, ascent / 3);
  if (face) {
    int th = Scale(face->underline_thickness, ppem, upem, false);
    fi->underlineThick = std::max(1, th);
    // The face gives the middle of the stroke, negative below the baseline, so the sign is turned
    // and half the thickness taken off to get its top edge. The clamp keeps it at least one pixel
    // down and, where the descent allows, inside the cell.
    fi->underlinePos = std::clamp(Scale(-face->underline_position, ppem, upem, false) - fi->underlineThick / 2, 1,
                                  std::max(1, descent - fi->underlineThick));
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
      fi->strikeThick = std::max(1, Scale(os2->yStrikeoutSize, ppem, upem, false));
      fi->strikePos = Scale(os2->yStrikeoutPosition, ppem, upem, false);
    }
  }
  // The pointer is taken before the move, which leaves `fi` empty. The instance enters the cache
  // only when it is complete.
  FontInstance* raw = fi.get();
  cache.emplace(key, std::move(fi));
  return raw;
}

FontInstance* FontOfDC(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return nullptr;
  FontObj* f = GetFont(dc->st.font);
  // When the DC's font handle gives no font object, the stock system font stands in, so text can
  // still be measured.
  if (!f) f = GetFont(GetStockObject(SYSTEM_FONT));
  if (!f) return nullptr;
  // In MM_TEXT logical units are pixels, so the result depends on the font alone and can be kept
  // on the font object. In other modes it depends on the DC's scaling as well, so each call goes
  // through RealizeFont's cache.
  if (dc->st.mapMode == MM_TEXT) {
    // Fonts (stock ones above all) are selected on several threads at once: every one of
    // them may realize it, and all get the same instance.
    FontInstance* Realized = f->realized.load(std::memory_order_acquire);
    if (!Realized) {
      Realized = RealizeFont(f->lf);
      f->realized.store(Realized, std::memory_order_release);
    }
    return Realized;
  }
  LOGFONTA lf = f->lf;
  // Heights are logical units: scale them to device pixels under a mapping mode.
  if (lf.lfHeight != 0) {
    // ScaleY has to give a size without a sign here. The sign is put back because RealizeFont
    // reads negative heights as em sizes and positive ones as cell heights; a height of 0 is left
    // alone and gets the default.
    int h = ScaleY(dc->st, lf.lfHeight);
    lf.lfHeight = lf.lfHeight < 0 ? -h : h;
    if (lf.lfWidth) lf.lfWidth = ScaleX(dc->st, lf.lfWidth);
  }
  return RealizeFont(lf);
}

namespace {

DWORD FontTypeOfFormat(const char* format) {
  // A null format becomes an empty string and ends in 0, the same answer as for formats not listed
  // here.
  const std::string f = Lower(format);
  if (f == "truetype" || f == "cff") return TRUETYPE_FONTTYPE;
  if (f == "bdf" || f == "pcf" || f == "windows fnt") return RASTER_FONTTYPE;
  return 0;
}

std::vector<InstalledFamily> ListInstalledFamilies() {
  EnsureFontconfig();
  std::map<std::string, InstalledFamily> byName;
  FcPattern* pat = FcPatternCreate();
  // Only these three properties are fetched, so any other property read from the listed patterns
  // has to be added here first. The list of names must end with a null pointer.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SPACING, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      // Named as the program can name it: a family none of whose names Windows-1251 can
      // hold is left out rather than listed garbled.
      const std::string name = FamilyName1251(fs->fonts[i], "", nullptr);
      if (name.empty()) continue;
      FcChar8* format = nullptr;
      const DWORD type = FcPatternGetString(fs->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch
                             ? FontTypeOfFormat(reinterpret_cast<const char*>(format))
                             : 0;
      int spacing = FC_PROPORTIONAL;
      if (FcPatternGetInteger(fs->fonts[i], FC_SPACING, 0, &spacing) != FcResultMatch) spacing = FC_PROPORTIONAL;
      const bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL;
      // fontconfig lists faces, not families. The first face of a name creates the entry and later
      // ones are merged into it: a fixed face followed by a proportional one leaves fixedPitch
      // false.
      auto [it, fresh] = byName.try_emplace(name, InstalledFamily{name, type, fixed});
      if (fresh) continue;
      // A family with TrueType faces among others counts as TrueType; fixed only when
      // every face is.
      if (type == TRUETYPE_FONTTYPE || it->second.fontType == 0) it->second.fontType = type;
      it->second.fixedPitch = it->second.fixedPitch && fixed;
    }
    FcFontSetDestroy(fs);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::vector<InstalledFamily> out;
  out.reserve(byName.size());
  // The map is walked in key order, so the list comes out sorted by name bytes, with each family
  // once.
  for (auto& kv : byName) out.push_back(std::move(kv.second));
  return out;
}

}  // namespace

namespace {
// Read once: fontconfig's list changes only when the program adds a font of its own.
klv::Mutex g_familyMutex;
std::vector<InstalledFamily> g_families KLV_GUARDED_BY(g_familyMutex);
// A separate flag, not an empty list, tells whether the list was read, so a system with no usable
// families is not scanned on every call.
bool g_familiesRead KLV_GUARDED_BY(g_familyMutex) = false;
}  // namespace

std::vector<InstalledFamily> InstalledFamilyList() {
  klv::LockGuard lock(g_familyMutex);
  if (!g_familiesRead) {
    g_families = ListInstalledFamilies();
    g_familiesRead = true;
  }
  // Returned as a copy, so callers can go through it after the lock is gone while another thread
  // refreshes the list.
  return g_families;
}

bool AddAppFontFile(const std::string& path) {
  EnsureFontconfig();
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  klv::LockGuard lock(g_familyMutex);
  // Cleared only after the font is registered. If it were cleared first, another thread could read
  // the old list in between and mark it as current.
  g_familiesRead = false;
  return true;
}

bool ClassicFamilyOf(const std::string& faceName, std::string* family, bool* fixedPitch) {
  Generic g = Generic::Sans;
  // Neither output is written when the name is not a classic one, so callers must not read them
  // after a false.
  if (!MapClassic(Lower(faceName.c_str()), family, &g)) return false;
  *fixedPitch = g == Generic::Mono;
  return true;
}

std::string FamilyOfCutName(const std::string& name) {
  if (name.size() != LF_FACESIZE - 1) return {};
  // Only names of at least LF_FACESIZE bytes can have been cut. A 40-byte family is found by its
  // first 31 bytes, letter case aside; if several share that beginning, the first in sorted order
  // is taken.
  for (const InstalledFamily& f : InstalledFamilyList())
    if (f.name.size() >= LF_FACESIZE && Cp1251SameText(std::string_view(f.name).substr(0, name.size()), name))
      return f.name;
  return {};
}

}  // namespace klv::platform::gdi
