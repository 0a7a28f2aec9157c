// Win32 gdi interfaces of the platform layer: device contexts, pens, brushes, fonts,
// bitmaps and DIBs, regions and clipping, drawing, raster operations, text output;
// plus the pure drawing helpers usually counted to user32 (rectangle helpers,
// FillRect/FrameRect, DrawEdge, DrawFrameControl, DrawText, system colours).
//
// Everything draws pixel-exactly into 32-bit surfaces (platform/Surface.h), without
// anti-aliasing except glyph edges. Limits of this implementation: font escapements
// are taken in quarter turns; palettes are colour tables only (the display is true
// colour); a right-to-left layout is recorded but not mirrored; world transforms and
// paths are not provided.
#pragma once

#include "platform/win32_types.h"

using LPINT = int*;

// ---------------------------------------------------------------------------
// Object types (GetObjectType) and stock objects.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
// Same value as NULL_BRUSH, so a switch over stock indices can carry one of the two names but not
// both; a second case label with 5 does not compile.
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

#define CLR_INVALID 0xFFFFFFFF
// Compare this with a DWORD result. Where long is 64 bits wide the literal is a signed 4294967295,
// so an int holding -1 does not equal it.
#define GDI_ERROR 0xFFFFFFFFL
// All bits set, which is not null, so a plain null test lets this error value through. The
// intptr_t step widens -1 to pointer size before the cast. A reinterpret_cast cannot appear in a
// constant expression, which rules out a constexpr here.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// ---------------------------------------------------------------------------
// Pens.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
// A pen style packs four fields into one number, and each mask picks out one of them. PS_GEOMETRIC
// | PS_ENDCAP_FLAT | PS_DASH is 0x00010201: masked here it gives 1 (PS_DASH), with PS_ENDCAP_MASK
// 0x200, and with PS_TYPE_MASK 0x10000. The joins, round caps and cosmetic type that are zero
// cannot be tested as bits; compare the masked field instead.
constexpr int PS_STYLE_MASK = 0x0000000F;
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_JOIN_ROUND = 0x00000000;
constexpr int PS_JOIN_BEVEL = 0x00001000;
constexpr int PS_JOIN_MITER = 0x00002000;
constexpr int PS_JOIN_MASK = 0x0000F000;
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;
constexpr int PS_TYPE_MASK = 0x000F0000;

struct LOGPEN {
  UINT lopnStyle;
  // A POINT although a pen has one width: Win32 reads x and ignores y.
  POINT lopnWidth;
  COLORREF lopnColor;
};

// ---------------------------------------------------------------------------
// Brushes.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_INDEXED = 4;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;
constexpr UINT BS_PATTERN8X8 = 7;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Pointer-sized because its meaning follows lbStyle: an HS_ index for BS_HATCHED, a bitmap
  // handle for BS_PATTERN. Storing it in a 32-bit variable could cut a handle short.
  ULONG_PTR lbHatch;
};

struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // Declared with one element but runs on for elpNumEntries DWORDs. A buffer for n dash lengths
  // needs the offset of this field plus n * sizeof(DWORD), so sizeof(EXTLOGPEN) is too small once
  // n exceeds what the one element and any padding hold.
  DWORD elpStyleEntry[1];
};

// ---------------------------------------------------------------------------
// Fonts.
constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_EXTRALIGHT = 200;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
// Equal to FW_NORMAL, so the two names are interchangeable in comparisons and clash as case
// labels.
constexpr LONG FW_REGULAR = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
// The default is 1, not 0: a LOGFONT cleared to zeros asks for ANSI_CHARSET, and code that wants
// no particular character set has to store this value itself.
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE MAC_CHARSET = 77;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE OEM_CHARSET = 255;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE OUT_OUTLINE_PRECIS = 8;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
// The family sits in the high four bits and the pitch in the low bits, so the two are ORed into
// lfPitchAndFamily: FF_SWISS | VARIABLE_PITCH is 0x22. The families are numbers, not flags
// (FF_MODERN 0x30 has the bits of FF_ROMAN and FF_SWISS), so mask with 0xF0 and compare.
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// TEXTMETRIC tmPitchAndFamily bits. Note the inverted sense of TMPF_FIXED_PITCH:
// it is SET for a variable-pitch font and clear for a fixed-pitch one.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
// In tmPitchAndFamily these bits share the byte with an FF_ family. A variable-pitch TrueType
// swiss face reports 0x20 | 0x04 | 0x02 | 0x01 = 0x27, so the low bits must not be compared with
// FIXED_PITCH or VARIABLE_PITCH from the LOGFONT side.
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

struct LOGFONTA {
  // The sign selects what is measured: a positive height is the whole character cell, a negative
  // one the em height without internal leading, and 0 asks for a default size. -12 therefore gives
  // larger glyphs than 12 in a face that has internal leading.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, counter-clockwise, so a quarter turn is 900 and upside-down text is
  // 1800.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 elements include the terminating zero, which leaves 31 characters for the name. Longer
  // names must be cut and terminated by whoever fills the field.
  CHAR lfFaceName[LF_FACESIZE];
};
// Matches LOGFONTA field for field up to lfPitchAndFamily; the face name alone changes its element
// type. A conversion can copy the leading fields as they are but has to convert the name between
// character sets, and a change to one struct has to be repeated in the other.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTA;
using PLOGFONT = LOGFONT*;
using LPLOGFONT = LOGFONT*;

struct TEXTMETRICA {
  // The cell height, equal to tmAscent + tmDescent. Internal leading lies inside it and external
  // leading outside, so the step from one line to the next is tmHeight + tmExternalLeading.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// The first eleven LONG fields line up with TEXTMETRICA, but the four character fields are wider
// here and push the later bytes to other offsets. Convert between the two field by field; a block
// copy would misplace tmItalic and what follows it.
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;
using LPTEXTMETRIC = TEXTMETRIC*;

// The advance of a glyph is abcA + abcB + abcC. A and C are signed because a glyph may reach
// outside its cell, while abcB is unsigned and turns the whole sum unsigned. With A = -1, B = 8, C
// = -1 the result is still 6, but a negative total would wrap to a huge number; cast abcB to int
// first.
struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
using LPABC = ABC*;

// EnumFontFamiliesEx.
struct ENUMLOGFONTEXA {
  // Must stay the first member: the font callback is declared with a const LOGFONTA*, and a
  // callback that wants the full name or style casts that pointer to this larger struct.
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};
using ENUMLOGFONTEX = ENUMLOGFONTEXA;
// Begins with the fields of TEXTMETRICA in the same order, so a pointer to one can be read as the
// other up to tmCharSet. Inserting or moving a field ahead of ntmFlags would break that.
struct NEWTEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth, tmWeight,
      tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily,
      tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXA {
  // First for the same reason as elfLogFont: the callback's TEXTMETRICA pointer can then address
  // this struct too. In Win32 the extra fields carry meaning for TrueType faces, so test fontType
  // for TRUETYPE_FONTTYPE before reading them.
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
};
using NEWTEXTMETRICEX = NEWTEXTMETRICEXA;
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
using FONTENUMPROCA = int (*)(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD fontType, LPARAM lParam);
using FONTENUMPROC = FONTENUMPROCA;

// ---------------------------------------------------------------------------
// Bitmaps and DIBs.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included. Step through rows with this value and not
  // with width times pixel size, which falls short whenever rows are padded.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
using PBITMAP = BITMAP*;

// Blue comes first in memory, whereas a COLORREF has red in its lowest byte. The colour RGB(0x12,
// 0x34, 0x56) is 0x00563412, but its RGBQUAD bytes 56 34 12 00 read as a little-endian number give
// 0x00123456, so red and blue must be swapped when converting.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Positive means the first row in memory is the bottom of the image, negative means it is the
  // top. Take the absolute value before computing sizes. Rows are padded to 4 bytes: 5 pixels at
  // 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives a stride of 16 bytes, not 15.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero does not mean an empty colour table: for 1, 4 and 8 bits per pixel it stands for the full
  // 1 << biBitCount entries, 256 at 8 bits.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Stands for a table of variable length, so sizeof(BITMAPINFO) has room for one colour. An 8-bit
  // image with a full table needs sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD). With
  // BI_BITFIELDS the three colour masks are stored here instead.
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;
struct DIBSECTION {
  // Kept first so that the start of a DIBSECTION is a valid BITMAP. GetObject tells the two
  // requests apart by the size passed in.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// With this usage bmiColors holds 16-bit indices into the palette of the DC, not RGBQUADs, which
// changes the size of the table and therefore where the pixels of a packed DIB begin.
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// ---------------------------------------------------------------------------
// Raster operations.
constexpr int R2_BLACK = 1;
// Each R2_ code less one is a truth table of four bits, where bit (pen * 2 + dest) is the result.
// R2_COPYPEN is 13, and 12 = 1100 gives the pen whatever the destination; R2_XORPEN is 7, and 6 =
// 0110 gives 1 where pen and destination differ. Counting from 1 leaves 0 free to report failure.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Bits 16 to 23 are the operation itself, a truth table indexed by pattern * 4 + source * 2 +
// dest. 0xCC = 11001100 is set exactly where the source bit is 1, hence a copy; 0x88 is source AND
// dest, and 0xF0 for PATCOPY follows the pattern alone. The low word does not alter that result.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// A flag added to a raster operation, as is CAPTUREBLT, and both lie in the top byte. MAKEROP4
// puts the background operation in that byte and ORs the foreground in unmasked, so clear these
// flags from the foreground code before combining.
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;
// MaskBlt's combined code: foreground rop in the high byte of the high word's
// upper half, background rop below (MAKEROP4(fore, back)).
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
// The STRETCH_ names repeat the four values above, so either set may be given to
// SetStretchBltMode.
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int ALTERNATE = 1;
// Differs from ALTERNATE where an outline overlaps itself. The centre of a five-pointed star drawn
// in one stroke has winding number 2: ALTERNATE sees an even number of crossings and leaves a
// hole, WINDING sees a non-zero count and fills it.
constexpr int WINDING = 2;

// ---------------------------------------------------------------------------
// Mapping modes.
constexpr int MM_TEXT = 1;
// From here to MM_TWIPS the units are physical and y grows upwards, the opposite of MM_TEXT. Code
// that moves from MM_TEXT to one of these must negate its y offsets or it draws above the origin.
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
// This mode and MM_ANISOTROPIC are the ones in which Win32 honours SetWindowExtEx and
// SetViewportExtEx. Here the viewport extent is also shrunk to keep both axes equal, so set the
// window extent before the viewport extent.
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;

// ---------------------------------------------------------------------------
// Device capabilities.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
// Pixels per logical inch, used to turn points into a font height: 9 points at 96 per inch are 9 *
// 96 / 72 = 12, passed as -12 so that it is taken as the em height.
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int SCALINGFACTORX = 114;
constexpr int SCALINGFACTORY = 115;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int BLTALIGNMENT = 119;
constexpr int SHADEBLENDCAPS = 120;

// These DT_ values are answers to GetDeviceCaps(TECHNOLOGY) and have nothing to do with the
// DrawText formats of the same prefix. DT_CHARSTREAM and DT_VCENTER are both 4, so a mix-up
// compiles silently.
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;

constexpr int RC_BITBLT = 1;
constexpr int RC_BANDING = 2;
constexpr int RC_SCALING = 4;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_GDI20_OUTPUT = 0x0010;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_FLOODFILL = 0x1000;
constexpr int RC_STRETCHDIB = 0x2000;

// ---------------------------------------------------------------------------
// Regions.
constexpr int ERROR = 0;
// An empty region is a success and not an error. A non-zero result therefore says that the call
// worked; to learn whether anything is left, compare with NULLREGION.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The one set operation here in which order matters: it keeps the part of the first region that
// lies outside the second. RGN_COPY, next, takes the first region and ignores the second.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
struct RGNDATA {
  // The rectangles start here and run on past the declared byte. The space needed is
  // sizeof(RGNDATAHEADER) + nCount * sizeof(RECT); with 32-bit fields three rectangles take 32 +
  // 48 = 80 bytes. Starting from sizeof(RGNDATA) counts this element and its padding as well.
  RGNDATAHEADER rdh;
  char Buffer[1];
};
using LPRGNDATA = RGNDATA*;

// ---------------------------------------------------------------------------
// Text output.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// The alignments are not independent bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE
// (24) contains TA_BOTTOM (8). Mask with TA_CENTER or TA_BASELINE and compare the result; testing
// TA_RIGHT alone would also match centred text.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
// Changes the layout of the dx array to pairs of x and y advances, so it must then hold 2 * count
// entries.
constexpr UINT ETO_PDY = 0x2000;

// DrawText formats.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// Vertical placement by this flag or DT_BOTTOM takes effect together with DT_SINGLELINE; text that
// may break into lines starts at the top.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
// Makes DrawText read bits 8 to 15 of the format as the tab width, the same bits as the flags from
// DT_NOCLIP to DT_END_ELLIPSIS. A width of 4 is 0x0400, which is also DT_CALCRECT, so those flags
// cannot be combined with this one. DrawTextEx avoids the clash by taking the width from
// iTabLength.
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
// Lets the shortened text, ellipsis included, be written back to the caller's buffer. That is why
// the DrawTextEx functions take a non-const string; the buffer must be writable and have spare
// room, as the result can be longer than the input.
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

struct DRAWTEXTPARAMS {
  // Set to sizeof(DRAWTEXTPARAMS) before the call, since it identifies the version of the struct.
  // uiLengthDrawn is the one field that travels back to the caller.
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
};
using LPDRAWTEXTPARAMS = DRAWTEXTPARAMS*;

// ---------------------------------------------------------------------------
// Gradients and alpha blending.
using COLOR16 = USHORT;
struct TRIVERTEX {
  LONG x;
  LONG y;
  // Channels are 16 bits wide with the 8-bit value in the high byte: full red is 0xFF00, made by
  // shifting 0xFF left by 8. Storing 0xFF unshifted gives a colour that is almost black.
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
struct GRADIENT_RECT {
  // An index into the vertex array given to GradientFill, not a coordinate, so one vertex can
  // serve several rectangles or triangles.
  ULONG UpperLeft;
  ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source: 255 leaves it as it is, 0 makes it invisible. At 128 a source channel
  // of 200 over 100 gives about (200 * 128 + 100 * 127) / 255 = 150.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0x00;
// Uses the alpha of each source pixel and expects colours already multiplied by it: pure red at
// alpha 128 is stored as red 128, not 255. Unmultiplied colours come out too bright.
constexpr BYTE AC_SRC_ALPHA = 0x01;

// ---------------------------------------------------------------------------
// Icons.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // When hbmColor is null this bitmap is twice the icon's height, with the AND mask in the upper
  // half and the XOR mask in the lower. Halve its height in that case to get the size of the icon.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
constexpr UINT DI_NOMIRROR = 0x0010;

// ---------------------------------------------------------------------------
// DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
// Covers both outer bits and serves to mask out the outer line, as BDR_INNER does for the inner
// one. EDGE_ETCHED is 2 | 4 = 6: masking with BDR_OUTER gives sunken, with BDR_INNER raised.
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT BDR_RAISED = 0x0005;
constexpr UINT BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_DIAGONAL_ENDTOPRIGHT = BF_DIAGONAL | BF_TOP | BF_RIGHT;
constexpr UINT BF_DIAGONAL_ENDTOPLEFT = BF_DIAGONAL | BF_TOP | BF_LEFT;
constexpr UINT BF_DIAGONAL_ENDBOTTOMLEFT = BF_DIAGONAL | BF_BOTTOM | BF_LEFT;
constexpr UINT BF_DIAGONAL_ENDBOTTOMRIGHT = BF_DIAGONAL | BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
// Asks DrawEdge to shrink the caller's rectangle to the area inside the edge, which is why its
// rectangle parameter is not const. Pass a copy if the outer bounds are needed afterwards.
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl.
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;

constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
// The low values mean something different for each DFC_ type: 0x0001 is minimise for a caption, a
// check for a menu and the down arrow for a scroll bar. They are not all single bits either, as
// DFCS_SCROLLRIGHT (3) includes the bits of down and left. From DFCS_INACTIVE upwards the bits are
// shared by the types.
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

// ---------------------------------------------------------------------------
// System colours (the classic standard scheme).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// Index 25 is skipped, so a table of colours indexed by these constants needs 31 slots, not 30, to
// reach COLOR_MENUBAR.
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// ---------------------------------------------------------------------------
// Palettes. The display is always true colour: palettes are kept as tables only
// and realizing one maps nothing.
struct PALETTEENTRY {
  // Red first, the reverse of RGBQUAD. Copying entries between a palette and a DIB colour table
  // means swapping red and blue one entry at a time.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // First of palNumEntries entries. One is already counted in sizeof(LOGPALETTE), so a palette of
  // 256 adds 255 * sizeof(PALETTEENTRY).
  PALETTEENTRY palPalEntry[1];
};
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;
// The top byte marks the kind of colour: PALETTERGB(0x10, 0x20, 0x30) is 0x02302010, and
// PALETTEINDEX(5) is 0x01000005. Neither equals the plain RGB value, so clear or check that byte
// before comparing colours or taking channels from them.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000 | RGB(r, g, b); }
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000 | i; }

// Flood fills, arcs, layout.
constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;
constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;
constexpr DWORD LAYOUT_RTL = 0x00000001;
constexpr DWORD LAYOUT_BITMAPORIENTATIONPRESERVED = 0x00000008;

// ---------------------------------------------------------------------------
// Rectangle helpers.
BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT r);
BOOL CopyRect(LPRECT dst, const RECT* src);
// Moves each side, so the width changes by 2 * dx and the height by 2 * dy; negative values
// shrink. Shrinking a rectangle 4 wide by dx = -3 leaves right below left, which IsRectEmpty
// counts as empty.
BOOL InflateRect(LPRECT r, int dx, int dy);
BOOL OffsetRect(LPRECT r, int dx, int dy);
// Right and bottom lie outside a rectangle, so ones that merely touch do not intersect.
// {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}; with {10,0,20,10} the result is empty and the
// return value FALSE.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// The result has to be one rectangle, so b is cut away where it spans a completely in one
// direction. {0,0,10,10} less {6,0,10,10} is {0,0,6,10}; less {6,6,10,10} it stays {0,0,10,10}, as
// an L shape cannot be expressed.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* r);
// Left and top belong to the rectangle, right and bottom do not: in {0,0,10,10} the point (9,9) is
// inside and (10,5) is outside. Neighbouring rectangles therefore never both claim a point on
// their common edge.
BOOL PtInRect(const RECT* r, POINT pt);
BOOL EqualRect(const RECT* a, const RECT* b);

// ---------------------------------------------------------------------------
// Device contexts.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// A positive savedDC is a number returned by SaveDC, a negative one counts back from the latest,
// so -1 undoes the last save. States saved after the chosen one are dropped too: after saves 1, 2
// and 3, restoring 1 leaves none to restore.
BOOL RestoreDC(HDC dc, int savedDC);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pt);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetBrushOrgEx(HDC dc, LPPOINT pt);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF GetNearestColor(HDC dc, COLORREF color);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);

// Coordinate mapping.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC dc, LPPOINT pt);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC dc, LPPOINT pt);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL GetViewportExtEx(HDC dc, LPSIZE sz);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL GetWindowExtEx(HDC dc, LPSIZE sz);
// Converts the points in place, on each axis as (p - window origin) * viewport extent / window
// extent + viewport origin. With window origin 10 and extent 100, viewport origin 5 and extent
// 200, logical 60 becomes 50 * 2 + 5 = 105. DPtoLP goes the other way.
BOOL LPtoDP(HDC dc, LPPOINT pts, int count);
BOOL DPtoLP(HDC dc, LPPOINT pts, int count);

// ---------------------------------------------------------------------------
// Objects.
HGDIOBJ GetStockObject(int index);
// The number of GDI objects the process holds (GR_GDIOBJECTS; the process handle is not
// looked at): what a test compares before and after drawing to find objects left behind.
constexpr DWORD GR_GDIOBJECTS = 0;
DWORD GetGuiResources(HANDLE process, DWORD flags);
// Returns the object that was selected before, and the caller keeps it to select it back. An
// object should be out of the DC before it goes to DeleteObject, so the order is select, draw,
// select the old one, delete.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
// The size decides how much is written, and the return value is the number of bytes. A null out
// asks for the size needed, which matters for objects of variable length such as an EXTLOGPEN.
int GetObject(HGDIOBJ obj, int size, LPVOID out);
int GetObjectA(HGDIOBJ obj, int size, LPVOID out);
DWORD GetObjectType(HGDIOBJ obj);

// Width 0 means one pixel under any mapping mode. In Win32 the dashed and dotted styles work up to
// that width; a wider pen made here is drawn solid, and ExtCreatePen with PS_GEOMETRIC is the way
// to wide dashes.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONTA* lf);
HFONT CreateFontIndirectA(const LOGFONTA* lf);
HFONT CreateFontIndirectW(const LOGFONTW* lf);

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
// Hands back through bits a pointer to the pixels, which belongs to the bitmap and dies with it
// when section is null. Do not free it, and do not use it after DeleteObject. Call GdiFlush after
// drawing and before touching the pixels directly.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* bih, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage);
// With bits null it fills in the header of bmi instead of copying pixels, so the usual order is
// one call for the format and a second for the data. The bitmap should not be selected into a DC
// meanwhile, and bmi needs room for the colour table after the header.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
BOOL GdiFlush();

HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
BOOL UnrealizeObject(HGDIOBJ obj);
// Takes a DC and no bitmap because it works on the DIB section currently selected into it; select
// the bitmap first. SetDIBColorTable follows the same rule.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
// Packed means header, colour table and pixels in one block, with no separate pointer to the
// pixels; usage decides how large the table is and so where the pixels start.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
BOOL GetDCOrgEx(HDC dc, LPPOINT pt);
DWORD SetLayout(HDC dc, DWORD layout);
DWORD GetLayout(HDC dc);
BOOL ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE old);
BOOL ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE old);

// ---------------------------------------------------------------------------
// Drawing.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
// Draws from the current position up to but not including the end point, then makes that point the
// current position. From (0,0) to (3,0) it sets x = 0, 1 and 2, so chained lines do not paint
// their joints twice, which would show under R2_XORPEN.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* pts, int count);
BOOL PolylineTo(HDC dc, const POINT* pts, DWORD count);
BOOL Polygon(HDC dc, const POINT* pts, int count);
// The points of all the polygons lie one after another in pts, and counts says how many belong to
// each. Counts 4 and 3 use points 0 to 3 and 4 to 6; a total above the real array length reads
// past its end.
BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polygons);
BOOL PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polylines);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
// Needs 3 * n + 1 points for n curves, as each curve starts where the last one ended. PolyBezierTo
// takes its first start from the current position and so needs 3 * n.
BOOL PolyBezier(HDC dc, const POINT* pts, DWORD count);
BOOL PolyBezierTo(HDC dc, const POINT* pts, DWORD count);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
// Has no source DC, so it suits operations that ignore the source, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS.
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
// Extents of opposite sign in source and destination mirror the image on that axis, so negative
// sizes are valid input. The stretch mode of the destination DC decides how dropped rows and
// columns are merged.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
// rop4 holds two operations: the foreground one applies where the mask is 1, the background one,
// in the top byte, where it is 0. MAKEROP4(SRCCOPY, 0x00AA0029) is 0xAACC0020; 0xAA keeps the
// destination, so the source is copied through the mask.
BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask, int yMask,
             DWORD rop4);
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                    UINT transparent);
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                BLENDFUNCTION blend);
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG nVertices, void* mesh, ULONG nMesh, ULONG mode);

// Pure drawing helpers (user32).
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
// Inverting the same rectangle a second time restores the pixels, which makes it useful for
// temporary marks. DrawFocusRect is drawn by XOR and is removed in the same way, so calls must
// pair up with identical rectangles.
BOOL InvertRect(HDC dc, const RECT* r);
BOOL DrawFocusRect(HDC dc, const RECT* r);
BOOL DrawEdge(HDC dc, LPRECT r, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, LPRECT r, UINT type, UINT state);
HICON CreateIconIndirect(PICONINFO info);
BOOL DestroyIcon(HICON icon);
// In Win32 the two bitmaps put into info are new copies owned by the caller. Delete both, or each
// call leaves objects behind; hbmColor can be null.
BOOL GetIconInfo(HICON icon, PICONINFO info);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT step, HBRUSH flickerFree, UINT flags);

DWORD GetSysColor(int index);
// The brush belongs to the system; use it without passing it to DeleteObject.
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors);

// ---------------------------------------------------------------------------
// Regions and clipping.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* r);
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int fillMode);
// dst must be an existing region, as its contents are replaced and no handle is created; an empty
// CreateRectRgn will do. It may be the same as a or b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* r);
int GetRgnBox(HRGN rgn, LPRECT r);
DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data);
HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PaintRgn(HDC dc, HRGN rgn);

// A null region removes clipping altogether, while an empty region clips everything away. Win32
// works with a copy in device coordinates, so the caller still owns rgn and mapping changes do not
// move the clip.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, LPRECT r);
// Does not return a region type like its neighbours: 1 means rgn was filled, 0 that the DC has no
// clip region, -1 failure. At 0 rgn is left as it was, so code that saves and restores clipping
// must remember that case and later select null.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL RectVisible(HDC dc, const RECT* r);
BOOL PtVisible(HDC dc, int x, int y);

// ---------------------------------------------------------------------------
// Fonts and text.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// The names without a suffix take the same narrow strings as the A forms, and wide text has to
// call the W form by name. There is no build switch here that turns TextOut into TextOutW.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* r, LPCWSTR text, UINT count, const INT* dx);
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int nTabs, const INT* tabs, int tabOrigin);
// Packs both sizes into one DWORD, width in the low word and height in the high word, so a width
// above 65535 does not fit.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int nTabs, const INT* tabs);
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, LPSIZE size);
// fit receives how many characters lie within maxExtent and dx the running widths. With characters
// 7 wide and maxExtent 20 the sums are 7, 14, 21, so fit is 2. size still measures the whole
// string.
BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm);
// The range includes both ends, so abc needs last - first + 1 elements: 26 for 'A' to 'Z'. The
// GetCharWidth functions count the same way.
BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, LPABC abc);
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC abc);
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths);
int GetTextFace(HDC dc, int count, LPSTR face);
// Calls proc for each match and stops early when it returns 0; the result is the last value proc
// returned. Search results gathered by the callback go through lParam.
int EnumFontFamiliesEx(HDC dc, LOGFONTA* lf, FONTENUMPROCA proc, LPARAM lParam, DWORD flags);
int EnumFontFamiliesExA(HDC dc, LOGFONTA* lf, FONTENUMPROCA proc, LPARAM lParam, DWORD flags);
int AddFontResource(LPCSTR file);
// Language information of the selected font; none of our faces is double-byte.
constexpr DWORD GCP_DBCS = 0x0001;
constexpr DWORD GCP_REORDER = 0x0002;
constexpr DWORD GCP_USEKERNING = 0x0008;
constexpr DWORD GCP_GLYPHSHAPE = 0x0010;
constexpr DWORD GCP_LIGATE = 0x0020;
constexpr DWORD GCP_DIACRITIC = 0x0100;
constexpr DWORD GCP_KASHIDA = 0x0400;
constexpr DWORD GCP_ERROR = 0x8000;
// Keeps 0x1000, 0x20, 0x10, 0x08, 0x02 and 0x01. GCP_DIACRITIC, GCP_KASHIDA and GCP_ERROR fall
// outside, so test for GCP_ERROR before masking.
constexpr DWORD FLI_MASK = 0x103B;
DWORD GetFontLanguageInfo(HDC dc);
int GetTextCharset(HDC dc);

// Spreads breakExtra over breakCount spaces and carries the rounding remainder along: 10 units
// over 3 spaces still add up to 10. The setting stays in the DC, so measure the text with 0, 0
// first and set it back afterwards.
BOOL SetTextJustification(HDC dc, int breakExtra, int breakCount);
DWORD SetMapperFlags(HDC dc, DWORD flags);

// A count of -1 means the text ends at its zero byte. The return value is the height of the text;
// with DT_CALCRECT nothing is drawn and r is resized to fit, so the usual pattern is one call to
// measure and another to draw.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT r, UINT format);
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT r, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT r, UINT format);
int DrawTextEx(HDC dc, LPSTR text, int count, LPRECT r, UINT format, LPDRAWTEXTPARAMS params);
int DrawTextExA(HDC dc, LPSTR text, int count, LPRECT r, UINT format, LPDRAWTEXTPARAMS params);
int DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT r, UINT format, LPDRAWTEXTPARAMS params);
