// Printer DCs: documents and pages drawn by cairo into a PDF at 300 dpi device units.
//
// A printer DC is a DC without a surface: its state (objects, colours, mapping, clip,
// saved states) is every DC's, and the calls that draw come here from the other gdi
// files. Text keeps the realized font's face (the same files the screen uses) and each
// character goes where the caller's advances put it, with its Unicode text attached, so
// the PDF's text is selectable and extracts as the letters. A call not served here
// raises printing::UnsupportedPrinterCall.
//
// The PDF goes to a temporary file first: EndDoc renames it over the output file, or
// sends it to the spooler's job; AbortDoc (or deleting the DC mid-document) removes it
// and cancels the job, so an aborted print never leaves a partial file.
#include "platform/gdi_printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/Surface.h"
#include "platform/gdi_font.h"
#include "platform/gdi_internal.h"
#include "platform/win32_kernel.h"
#include "platform/win32_print.h"

namespace klv::platform::gdi {

using printing::PaperInfo;
using printing::UnsupportedPrinterCall;

struct PrinterDevice {
  std::string name;  // the spooler's name (UTF-8), or the PDF file device's
  bool pdfFile = false;
  bool infoOnly = false;  // an information context
  PaperInfo paper;

  // The open document.
  bool inDoc = false;
  bool inPage = false;
  int job = 0;
  printing::Spooler* spooler = nullptr;  // the job's
  std::string title;                     // UTF-8
  std::string output;                    // UTF-8 path; empty: the spooler
  std::string tempPath;                  // what cairo writes
  // The output file's replacement (tempPath is its temporary); none for the spooler.
  std::unique_ptr<klv::platform::ReplacementFile> replacement;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // What the page's cairo state holds now, so that a call changes only what differs
  // (each clip and font change costs the PDF a few operators).
  bool clipSet = false;
  klv::platform::Region clip;
  FontInstance* font = nullptr;

  ~PrinterDevice() {
    if (inDoc) Abort();
  }

  void CloseCairo() {
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    if (surface) {
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
    surface = nullptr;
  }

  void Abort() {
    CloseCairo();
    if (replacement)
      replacement.reset();
    else if (!tempPath.empty())
      unlink(tempPath.c_str());
    tempPath.clear();
    if (job > 0 && spooler) spooler->CancelJob(name, job);
    job = 0;
    spooler = nullptr;
    inDoc = inPage = false;
  }
};

[[noreturn]] void RefusePrinterCall(const char* call) {
  // Shared raster helpers stand for the calls that reach them.
  static const std::map<std::string, const char*> kCalls = {
      {"DrawShape", "Ellipse, RoundRect, Pie, Chord or a filled shape"},
      {"ArcShape", "Arc, Pie or Chord"},
      {"StretchCore", "a bitmap transfer (BitBlt, StretchBlt, MaskBlt ...)"},
      {"SourceOf", "a bitmap transfer from a printer"},
  };
  std::string name = call ? call : "?";
  if (auto it = kCalls.find(name); it != kCalls.end()) name = it->second;
  throw UnsupportedPrinterCall(name + ": not supported on a printer device context");
}

int PrinterDeviceCaps(const PrinterDevice& device, int index) {
  const PaperInfo& p = device.paper;
  constexpr int dpi = printing::kDpi;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return static_cast<int>(std::lround(p.printableW * 25.4 / dpi));
    case VERTSIZE: return static_cast<int>(std::lround(p.printableH * 25.4 / dpi));
    case HORZRES: return p.printableW;
    case VERTRES: return p.printableH;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case PHYSICALWIDTH: return p.width;
    case PHYSICALHEIGHT: return p.height;
    case PHYSICALOFFSETX: return p.offsetX;
    case PHYSICALOFFSETY: return p.offsetY;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case ASPECTX:
    case ASPECTY: return dpi;
    case ASPECTXY: return static_cast<int>(std::lround(dpi * std::sqrt(2.0)));
    case CLIPCAPS: return 1;
    case TEXTCAPS: return 0x7807;
    case COLORRES: return 24;
    // No RC_BITBLT: bitmaps do not print.
    case RASTERCAPS: return 0;
    default: return 0;
  }
}

namespace {

// The cairo face of a realized font: its own copy of the same face file, so that cairo
// sizing it never disturbs the screen's glyph renderer. Kept for the program's life,
// like realized fonts.
cairo_font_face_t* CairoFace(FontInstance* f) {
  static std::mutex mutex;
  static std::map<FontInstance*, cairo_font_face_t*> faces;
  std::lock_guard lock(mutex);
  auto it = faces.find(f);
  if (it != faces.end()) return it->second;
  cairo_font_face_t* face = nullptr;
  if (!f->file.empty()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(f->file.c_str()));
    FcPatternAddInteger(pat, FC_INDEX, f->faceIndex);
    face = cairo_ft_font_face_create_for_pattern(pat);
    FcPatternDestroy(pat);
    unsigned synth = (f->synthBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (f->synthItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  } else {
    // The screen draws nothing in this font either; say so rather than print blanks.
    std::fprintf(stderr, "kelvora: printing: no font file for \"%s\": its text is left out\n", f->faceName.c_str());
  }
  faces.emplace(f, face);
  return face;
}

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void AddRect(cairo_t* cr, const RECT& r) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); }

// One drawing call's cairo state: the page's, clipped to the DC's clip (the printable
// area and the application's clip). The clip is set again only when it changed.
class Drawing {
 public:
  Drawing(DCObj* dc, const char* call) : dev_(*dc->printer) {
    if (dev_.infoOnly) RefusePrinterCall((std::string(call) + " (an information context)").c_str());
    if (!dev_.inPage) RefusePrinterCall((std::string(call) + " (outside a page)").c_str());
    cr_ = dev_.cr;
    const klv::platform::Region& clip = EffectiveClip(dc);
    cairo_new_path(cr_);
    if (!dev_.clipSet || !(clip == dev_.clip)) {
      cairo_reset_clip(cr_);
      for (const RECT& r : clip.Rects()) AddRect(cr_, r);
      cairo_clip(cr_);
      dev_.clip = clip;
      dev_.clipSet = true;
    }
  }
  ~Drawing() {
    if (!narrowed_) return;
    // The restore also takes back a font set since the save.
    cairo_restore(cr_);
    dev_.font = nullptr;
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  cairo_t* cr() const { return cr_; }
  PrinterDevice& device() const { return dev_; }
  // Narrows the clip to a rectangle for this call only.
  void Narrow(const RECT& r) {
    if (!narrowed_) cairo_save(cr_);
    narrowed_ = true;
    AddRect(cr_, r);
    cairo_clip(cr_);
  }

 private:
  PrinterDevice& dev_;
  cairo_t* cr_ = nullptr;
  bool narrowed_ = false;
};

// Only the mixes that paint the pen's own colour print.
bool PenMixPaints(DCObj* dc, const char* call) {
  switch (dc->st.rop2) {
    case R2_COPYPEN: return true;
    case R2_NOP: return false;
    default: RefusePrinterCall((std::string(call) + " (a raster mix other than copying)").c_str());
  }
}

// The colour a brush fills with; false for a hollow brush. Hatches and patterns do not
// print.
bool BrushColor(DCObj* dc, HBRUSH h, const char* call, COLORREF* out) {
  const BrushObj* b = GetBrush(h);
  if (!b || b->style == BS_NULL) return false;
  if (b->style != BS_SOLID) RefusePrinterCall((std::string(call) + " (a hatched or pattern brush)").c_str());
  *out = b->dcBrush ? dc->st.dcBrush : b->color;
  return true;
}

struct PenStroke {
  bool visible = false;
  double width = 1;
  COLORREF color = 0;
  std::vector<double> dashes;
  COLORREF gaps = 0;  // the background colour, with gapsOpaque
  bool gapsOpaque = false;
  bool insideFrame = false;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
};

// The pen as the screen draws it: widths scale with the mapping (a cosmetic pen is one
// pixel), styled thin pens run their pattern in device pixels with the gaps in the
// background colour under an opaque background mode.
PenStroke PenOf(DCObj* dc, const char* call) {
  PenStroke s;
  const PenObj* pen = GetPen(dc->st.pen);
  if (!pen || !PenMixPaints(dc, call)) return s;
  int style = pen->style & PS_STYLE_MASK;
  if (style == PS_NULL) return s;
  s.visible = true;
  s.color = PenColor(dc, pen);
  s.width = std::max(1, pen->geometric || pen->width > 1 ? ScaleX(dc->st, pen->width) : 1);
  s.insideFrame = style == PS_INSIDEFRAME;
  if (s.width <= 1) {
    switch (style) {
      case PS_DASH: s.dashes = {18, 6}; break;
      case PS_DOT: s.dashes = {3, 3}; break;
      case PS_DASHDOT: s.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: s.dashes = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: s.dashes = {1, 1}; break;
      case PS_USERSTYLE:
        for (DWORD d : pen->userStyle) s.dashes.push_back(std::max<DWORD>(d, 1));
        if (s.dashes.size() % 2) s.dashes.push_back(s.dashes.back());
        break;
      default: break;
    }
    s.gapsOpaque = !s.dashes.empty() && dc->st.bkMode == OPAQUE;
    s.gaps = dc->st.bk;
  }
  if (pen->geometric) {
    s.cap = pen->endcap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
            : pen->endcap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                              : CAIRO_LINE_CAP_ROUND;
    s.join = pen->join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
             : pen->join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                          : CAIRO_LINE_JOIN_ROUND;
  } else if (s.width > 1) {
    s.cap = CAIRO_LINE_CAP_ROUND;
    s.join = CAIRO_LINE_JOIN_ROUND;
  }
  return s;
}

void Stroke(cairo_t* cr, const PenStroke& s) {
  cairo_set_line_width(cr, s.width);
  cairo_set_line_cap(cr, s.cap);
  cairo_set_line_join(cr, s.join);
  if (s.gapsOpaque) {
    SetColor(cr, s.gaps);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke_preserve(cr);
  }
  SetColor(cr, s.color);
  cairo_set_dash(cr, s.dashes.empty() ? nullptr : s.dashes.data(), static_cast<int>(s.dashes.size()), 0);
  cairo_stroke(cr);
}

}  // namespace

void PrinterTextOut(DCObj* dc, FontInstance* f, const char16_t* text, UINT count, const int* adv, LONG total,
                    LONG startX, LONG baseline, UINT options, const RECT* rc) {
  Drawing d(dc, "ExtTextOut");
  cairo_t* cr = d.cr();
  const DCState& st = dc->st;
  if (f->lf.lfEscapement % 3600 != 0) RefusePrinterCall("ExtTextOut (turned text)");
  if ((options & ETO_OPAQUE) && rc) {
    SetColor(cr, st.bk);
    AddRect(cr, *rc);
    cairo_fill(cr);
  }
  if ((options & ETO_CLIPPED) && rc) d.Narrow(*rc);
  if (count == 0) return;
  LONG cellTop = baseline - f->tm.tmAscent, cellBottom = baseline + f->tm.tmDescent;
  bool cellsCovered = (options & ETO_OPAQUE) && rc && rc->left <= startX && rc->right >= startX + total &&
                      rc->top <= cellTop && rc->bottom >= cellBottom;
  if (st.bkMode == OPAQUE && !cellsCovered) {
    SetColor(cr, st.bk);
    AddRect(cr, RECT{startX, cellTop, startX + total, cellBottom});
    cairo_fill(cr);
  }

  // The characters as UTF-8, one cluster each, and where each one goes.
  std::string utf8;
  std::vector<double> xs;
  std::vector<int> bytes;
  double pen = startX;
  for (UINT i = 0; i < count; ++i) {
    char32_t c = text[i];
    double at = pen;
    pen += adv[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      pen += adv[++i];
    }
    size_t before = utf8.size();
    klv::platform::AppendUtf8(utf8, c);
    bytes.push_back(static_cast<int>(utf8.size() - before));
    xs.push_back(at);
  }

  cairo_font_face_t* face = CairoFace(f);
  if (face) {
    if (d.device().font != f) {
      cairo_set_font_face(cr, face);
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, f->xppem, f->ppem);
      cairo_set_font_matrix(cr, &m);
      d.device().font = f;
    }
    cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int nGlyphs = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int nClusters = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(sf, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                             &glyphs, &nGlyphs, &clusters, &nClusters, &flags);
    if (status == CAIRO_STATUS_SUCCESS && static_cast<size_t>(nGlyphs) == xs.size()) {
      // One glyph per character: each at its advance, one cluster per character.
      std::vector<cairo_text_cluster_t> mine(xs.size());
      for (size_t i = 0; i < xs.size(); ++i) {
        glyphs[i].x = xs[i];
        glyphs[i].y = baseline;
        mine[i].num_bytes = bytes[i];
        mine[i].num_glyphs = 1;
      }
      SetColor(cr, st.text);
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, nGlyphs, mine.data(),
                             static_cast<int>(mine.size()), cairo_text_cluster_flags_t{});
    } else if (status == CAIRO_STATUS_SUCCESS) {
      // A face that maps characters otherwise: its own positions from the start.
      for (int i = 0; i < nGlyphs; ++i) {
        glyphs[i].x += startX;
        glyphs[i].y += baseline;
      }
      SetColor(cr, st.text);
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, nGlyphs, clusters, nClusters,
                             flags);
    }
    if (glyphs) cairo_glyph_free(glyphs);
    if (clusters) cairo_text_cluster_free(clusters);
  }
  SetColor(cr, st.text);
  if (f->lf.lfUnderline) {
    AddRect(cr,
            RECT{startX, baseline + f->underlinePos, startX + total, baseline + f->underlinePos + f->underlineThick});
    cairo_fill(cr);
  }
  if (f->lf.lfStrikeOut) {
    AddRect(cr, RECT{startX, baseline - f->strikePos, startX + total, baseline - f->strikePos + f->strikeThick});
    cairo_fill(cr);
  }
}

void PrinterPolyline(DCObj* dc, const std::vector<POINT>& pts, bool closed) {
  Drawing d(dc, "a line");
  PenStroke s = PenOf(dc, "a line");
  if (!s.visible || pts.size() < 2) return;
  cairo_t* cr = d.cr();
  // Pixel centres, as the screen's one-pixel lines run through them.
  cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
  for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
  if (closed) cairo_close_path(cr);
  Stroke(cr, s);
}

void PrinterRectangle(DCObj* dc, const RECT& r) {
  Drawing d(dc, "Rectangle");
  cairo_t* cr = d.cr();
  PenStroke s = PenOf(dc, "Rectangle");
  COLORREF fill = 0;
  if (BrushColor(dc, dc->st.brush, "Rectangle", &fill)) {
    SetColor(cr, fill);
    // Without a pen the fill stops one pixel short of the right and bottom edges.
    AddRect(cr, s.visible ? r : RECT{r.left, r.top, r.right - 1, r.bottom - 1});
    cairo_fill(cr);
  }
  if (!s.visible) return;
  double half = s.width / 2;
  if (s.width == 1 || s.insideFrame) {
    cairo_rectangle(cr, r.left + half, r.top + half, r.right - r.left - s.width, r.bottom - r.top - s.width);
  } else {
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
  }
  Stroke(cr, s);
}

void PrinterFillRects(DCObj* dc, const std::vector<RECT>& rects, HBRUSH brush, uint8_t rop) {
  Drawing d(dc, "a fill");
  cairo_t* cr = d.cr();
  COLORREF color = 0;
  switch (rop) {
    case 0xF0:  // PATCOPY
      if (!BrushColor(dc, brush, "a fill", &color)) return;
      break;
    case 0x00: color = RGB(0, 0, 0); break;        // BLACKNESS
    case 0xFF: color = RGB(255, 255, 255); break;  // WHITENESS
    case 0xAA: return;                             // the destination as it is
    default: RefusePrinterCall("a fill (a raster operation other than copying)");
  }
  SetColor(cr, color);
  for (const RECT& r : rects)
    if (r.right > r.left && r.bottom > r.top) AddRect(cr, r);
  cairo_fill(cr);
}

}  // namespace klv::platform::gdi

// ---- the Win32 calls -------------------------------------------------------------

using namespace klv::platform::gdi;
namespace printing = klv::platform::printing;

namespace {

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

HDC MakePrinterDC(LPCSTR driver, LPCSTR device, bool infoOnly) {
  if (driver && SameName(driver, "DISPLAY")) {
    // The screen's DC belongs to the window layer (GetDC).
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto dev = std::make_shared<PrinterDevice>();
  dev->infoOnly = infoOnly;
  std::string wanted = device ? klv::platform::Cp1251ToUtf8(device) : std::string();
  bool found = false;
  if (!SameName(wanted, printing::kPdfFileDevice)) {
    for (const printing::PrinterInfo& p : printing::CurrentSpooler().Printers()) {
      if (wanted.empty() ? p.isDefault || !found : p.name == wanted) {
        dev->name = p.name;
        dev->paper = p.paper;
        found = true;
        if (!wanted.empty() || p.isDefault) break;
      }
    }
  }
  if (!found) {
    if (!wanted.empty() && !SameName(wanted, printing::kPdfFileDevice)) {
      constexpr DWORD kInvalidPrinterName = 1801;
      SetLastError(kInvalidPrinterName);
      return nullptr;
    }
    dev->name = printing::kPdfFileDevice;
    dev->pdfFile = true;
    dev->paper = printing::DefaultPaper();
  }
  const PaperInfo& p = dev->paper;
  HDC hdc =
      klv::platform::CreateSurfaceDC(nullptr, POINT{0, 0}, klv::platform::Region(0, 0, p.printableW, p.printableH));
  DCObj* dc = DCOf(hdc);
  if (!dc) return nullptr;
  dc->printer = std::move(dev);
  return hdc;
}

PrinterDevice* DeviceOf(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc->printer.get();
}

// A temporary file for the document: beside the output file (so the rename that
// publishes it stays on one file system), else in the temporary folder.
// The document for the spooler, in the temporary folder.
std::string MakeSpoolFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvora-print-XXXXXX";
  const int fd = mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return std::string();
  close(fd);
  return templ;
}

// The output file's replacement: it gets the permissions a new file gets, or keeps those
// of the one it replaces.
std::unique_ptr<klv::platform::ReplacementFile> MakeReplacement(const std::string& output) {
  struct stat st {};
  const uint32_t mode = stat(output.c_str(), &st) == 0 ? (st.st_mode & 07777) : klv::platform::ModeForNewFile();
  return std::make_unique<klv::platform::ReplacementFile>(output, mode);
}

void Log(const std::string& what) { std::fprintf(stderr, "kelvora: printing: %s\n", what.c_str()); }

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) { return MakePrinterDC(driver, device, false); }
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode) {
  return CreateDCA(driver, device, port, devmode);
}
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) { return MakePrinterDC(driver, device, true); }
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode) {
  return CreateICA(driver, device, port, devmode);
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
  PrinterDevice* p = DeviceOf(hdc);
  if (!p) return SP_ERROR;
  if (p->infoOnly || p->inDoc) {
    SetLastError(p->infoOnly ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::string title = info && info->lpszDocName ? klv::platform::Cp1251ToUtf8(info->lpszDocName) : std::string();
  std::string output =
      info && info->lpszOutput && *info->lpszOutput ? klv::platform::FileNameFrom1251(info->lpszOutput) : std::string();
  if (p->pdfFile && output.empty()) {
    // The PDF file device writes files only.
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::unique_ptr<klv::platform::ReplacementFile> replacement;
  std::string temp;
  if (output.empty()) {
    temp = MakeSpoolFile();
  } else {
    replacement = MakeReplacement(output);
    if (replacement->Opened()) temp = replacement->TempName();
  }
  if (temp.empty()) {
    // The cause as the system gives it: a folder that does not exist is not a denied access.
    const int cause = errno;
    Log("cannot make a temporary file for \"" + (output.empty() ? title : output) + "\": " + std::strerror(cause));
    SetLastError(cause == ENOENT ? DWORD(ERROR_PATH_NOT_FOUND) : klv::platform::ErrorFromErrno(cause));
    return SP_ERROR;
  }
  int job = 0;
  printing::Spooler& spooler = printing::CurrentSpooler();
  if (output.empty()) {
    std::string error;
    job = spooler.CreateJob(p->name, title, &error);
    if (job <= 0) {
      unlink(temp.c_str());
      Log("the printer \"" + p->name + "\" refused the job: " + error);
      constexpr DWORD kNotReady = 21;
      SetLastError(kNotReady);
      return SP_ERROR;
    }
  }
  constexpr double kPointsPerPixel = 72.0 / printing::kDpi;
  double widthPt = p->paper.width * kPointsPerPixel, heightPt = p->paper.height * kPointsPerPixel;
  cairo_surface_t* surface = cairo_pdf_surface_create(temp.c_str(), widthPt, heightPt);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    Log(std::string("cannot write the document: ") + cairo_status_to_string(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    if (!replacement) unlink(temp.c_str());
    if (job > 0) spooler.CancelJob(p->name, job);
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Kelvora");
  p->surface = surface;
  p->cr = cairo_create(surface);
  // Device pixels from the printable area's corner onto the paper, in points.
  cairo_scale(p->cr, kPointsPerPixel, kPointsPerPixel);
  cairo_translate(p->cr, p->paper.offsetX, p->paper.offsetY);
  // Outlines as they are: no hinting to a grid the PDF does not have.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(p->cr, fo);
  cairo_font_options_destroy(fo);
  p->clipSet = false;
  p->font = nullptr;
  p->title = title;
  p->output = output;
  p->tempPath = temp;
  p->replacement = std::move(replacement);
  p->job = job;
  p->spooler = &spooler;
  p->inDoc = true;
  p->inPage = false;
  return job > 0 ? job : 1;
}
int StartDoc(HDC hdc, const DOCINFOA* info) { return StartDocA(hdc, info); }

int StartPage(HDC hdc) {
  PrinterDevice* p = DeviceOf(hdc);
  if (!p) return SP_ERROR;
  if (!p->inDoc || p->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  p->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  PrinterDevice* p = DeviceOf(hdc);
  if (!p) return SP_ERROR;
  if (!p->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  cairo_show_page(p->cr);
  p->inPage = false;
  if (cairo_status(p->cr) != CAIRO_STATUS_SUCCESS) {
    Log(std::string("cannot write the page: ") + cairo_status_to_string(cairo_status(p->cr)));
    return SP_ERROR;
  }
  return 1;
}

int EndDoc(HDC hdc) {
  PrinterDevice* p = DeviceOf(hdc);
  if (!p) return SP_ERROR;
  if (!p->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (p->inPage) EndPage(hdc);
  cairo_status_t status = cairo_status(p->cr);
  cairo_destroy(p->cr);
  p->cr = nullptr;
  cairo_surface_finish(p->surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(p->surface);
  cairo_surface_destroy(p->surface);
  p->surface = nullptr;
  bool ok = status == CAIRO_STATUS_SUCCESS;
  if (!ok) Log(std::string("cannot write the document: ") + cairo_status_to_string(status));
  if (ok && !p->output.empty()) {
    ok = p->replacement->Commit();
    if (ok) {
      p->replacement.reset();
      p->tempPath.clear();
    } else {
      Log("cannot write \"" + p->output + "\": " + std::strerror(errno));
    }
  } else if (ok) {
    std::string error;
    ok = p->spooler->SendDocument(p->name, p->job, p->tempPath, &error);
    if (ok) {
      p->job = 0;
    } else {
      Log("the printer \"" + p->name + "\" did not take the document: " + error);
    }
  }
  // What did not get through is undone: no partial file, no half job.
  p->Abort();
  if (!ok) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  return 1;
}

int AbortDoc(HDC hdc) {
  PrinterDevice* p = DeviceOf(hdc);
  if (!p) return SP_ERROR;
  if (!p->inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  p->Abort();
  return 1;
}
