// Printer DCs: device capabilities, documents written as PDF files (read back with the
// PDF tools), jobs on a fake spooler, aborts, refused calls and a system without printers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "platform/CodePages.h"
#include "platform/PdfTestTools.h"
#include "platform/Printing.h"
#include "platform/TestSupport.h"
#include "platform/win32.h"

namespace {

namespace pr = klv::platform::printing;
namespace fs = std::filesystem;
using klv::testing::TempFolder;

// Each test gets a folder of its own and a fake spooler with two printers. Tests that write to a
// file compare the folder's whole listing, so a leftover temporary file shows up as an extra name.
class PrinterDCTest : public ::testing::Test {
 protected:
  PrinterDCTest() {
    // Letter with 6.35 mm side and 4.23 mm top and bottom margins, the default, listed
    // second so that choosing the default is seen; an A4 printer without margins.
    pr::PrinterInfo letter{"Office", true, pr::PaperFromMedia("na_letter_8.5x11in", 21590, 27940, 635, 635, 423, 423)};
    pr::PrinterInfo a4{"Лаборатория", false, pr::PaperFromMedia("iso_a4_210x297mm", 21000, 29700, 0, 0, 0, 0)};
    // The A4 printer goes first and is not the default, so code that just took the first printer
    // would report a 2480-pixel sheet where the tests expect 2550.
    Spooler.printers = {a4, letter};
  }

  std::string Path(const std::string& Name) const { return Dir.Path() + "/" + Name; }

  TempFolder Dir{"printdc"};
  // Declared before Scope, which refers to it: members are built in this order and destroyed in
  // reverse, so the spooler outlives its registration. The constructor's body fills in the
  // printers after both exist.
  pr::FakeSpooler Spooler;
  pr::ScopedSpooler Scope{Spooler};
};

// A font of the screen's family at a point size on the 300-dpi device.
HFONT MakePrinterFont(const char* Face, int Points, int Weight = FW_NORMAL, bool Italic = false,
                      bool Underline = false) {
  // Zeroing the structure also terminates the face name, since the strncpy below leaves the last
  // byte alone.
  LOGFONTA lf{};
  // A negative height asks for the em size rather than the cell height. 10 points give MulDiv(10,
  // 300, 72) = 42 pixels, 12 points give 50 and 72 points give 300.
  lf.lfHeight = -MulDiv(Points, pr::kDpi, 72);
  lf.lfWeight = Weight;
  lf.lfItalic = Italic ? 1 : 0;
  lf.lfUnderline = Underline ? 1 : 0;
  lf.lfCharSet = RUSSIAN_CHARSET;
  std::strncpy(lf.lfFaceName, Face, sizeof lf.lfFaceName - 1);
  // The caller owns the font. The tests free it with DeleteObject(SelectObject(dc, next)), because
  // SelectObject hands back the object it replaces.
  return CreateFontIndirect(&lf);
}

// Text placed on a grid of the font's average width, as the editor's printing does.
void GridText(HDC dc, int X, int Y, const std::string& Text) {
  TEXTMETRICA tm{};
  GetTextMetrics(dc, &tm);
  // One advance per byte. This matches one per character because callers pass ASCII or
  // Windows-1251; UTF-8 Cyrillic would take two cells a letter.
  std::vector<INT> dx(Text.size(), tm.tmAveCharWidth);
  ExtTextOut(dc, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), dx.data());
}

// Starts a document and returns StartDoc's result: a positive job number, or SP_ERROR. An empty
// Output becomes a null lpszOutput, which sends the document to the device's spooler instead of a
// file.
int StartFileDoc(HDC dc, const std::string& Title, const std::string& Output) {
  DOCINFOA di{};
  di.cbSize = sizeof di;
  di.lpszDocName = Title.c_str();
  di.lpszOutput = Output.empty() ? nullptr : Output.c_str();
  return StartDoc(dc, &di);
}

// Directory order is unspecified, so callers compare the count, emptiness or a one-element list,
// never a longer sequence.
std::vector<std::string> FilesIn(const std::string& Folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(Folder)) out.push_back(e.path().filename().string());
  return out;
}

// The sheet sizes hang together: for Office, 75 + 2400 + 75 = 2550 across and 50 + 3200 + 50 =
// 3300 down. The PDF file device has its own figures, 2481 by 3507, one pixel off each way from
// what PaperFromMedia gives for A4.
TEST_F(PrinterDCTest, DeviceCapsGiveTheSheetOfEachDevice) {
  struct Case {
    const char* device;
    int horz, vert, physW, physH, offX, offY;
  };
  const Case cases[] = {
      {"PDF file", 2358, 3407, 2481, 3507, 65, 50},
      {"Office", 2400, 3200, 2550, 3300, 75, 50},
      {nullptr, 2400, 3200, 2550, 3300, 75, 50},  // the default printer
  };
  // The spooler lists the printer in UTF-8 while CreateDC takes Windows-1251, so the lookup has to
  // convert. The string is a named variable so that c_str() stays valid during the call.
  std::string ru = Cp1251("Лаборатория");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device ? c.device : "(default)");
    HDC dc = CreateDC("WINSPOOL", c.device, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physW);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physH);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.offX);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.offY);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT, 0) << "bitmaps do not print";
    RECT box{};
    // With no clip selected, the clip box is the printable area, not the physical sheet.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right - box.left, c.horz);
    EXPECT_EQ(box.bottom - box.top, c.vert);
    DeleteDC(dc);
  }
  // A printer named in Windows-1251 is found by that name; A4 without margins.
  HDC dc = CreateDC("WINSPOOL", ru.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
  DeleteDC(dc);

  // Cleared first, so that the error code checked below can come only from the failing CreateDC.
  SetLastError(0);
  EXPECT_EQ(CreateDC("WINSPOOL", "No such printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1801u);  // ERROR_INVALID_PRINTER_NAME
}

// Pixels are hundredths of a millimetre * 300 / 2540, rounded to nearest: 21000 gives 2480.3, so
// 2480, and 29700 gives 3507.9, so 3508. The third case shows that margins are rounded before they
// are subtracted: 550 gives 65 and 491 gives 58, leaving 2480 - 65 - 58 = 2357.
TEST(PaperFromMedia, RoundsHundredthsOfMillimetresToDevicePixels) {
  struct Case {
    // The margins come as left, right, top, bottom, in the argument order of PaperFromMedia. The
    // empty name inside the wanted values is not compared.
    int w, l, left, right, top, bottom;
    pr::PaperInfo want;
  };
  const Case cases[] = {
      {21000, 29700, 0, 0, 0, 0, {"", 2480, 3508, 0, 0, 2480, 3508}},
      {21590, 27940, 635, 635, 423, 423, {"", 2550, 3300, 75, 50, 2400, 3200}},
      {21000, 29700, 550, 491, 423, 423, {"", 2480, 3508, 65, 50, 2357, 3408}},
  };
  for (const Case& c : cases) {
    pr::PaperInfo p = pr::PaperFromMedia("m", c.w, c.l, c.left, c.right, c.top, c.bottom);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
    EXPECT_EQ(p.offsetX, c.want.offsetX);
    EXPECT_EQ(p.offsetY, c.want.offsetY);
    EXPECT_EQ(p.printableW, c.want.printableW);
    EXPECT_EQ(p.printableH, c.want.printableH);
  }
}

TEST_F(PrinterDCTest, TextMetricsAreThoseOfThe300DpiFont) {
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, MakePrinterFont("Courier New", 10));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  // Liberation Mono at 42 pixels per em: advances of 0.6 em.
  EXPECT_EQ(tm.tmAveCharWidth, 25);
  // The em is 42 pixels, since 10 points were asked for as a negative height; the cell with its
  // ascent and descent may be taller but not shorter.
  EXPECT_GE(tm.tmHeight, 42);
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentPoint32(dc, "WWWWWWWWWW", 10, &sz));
  // Ten characters at the rounded advance of 25 (0.6 * 42 = 25.2). Summing unrounded advances
  // would give 252 and break the grid the text is placed on.
  EXPECT_EQ(sz.cx, 250);
  EXPECT_EQ(sz.cy, tm.tmHeight);
  // The old font goes back in first: GDI does not delete an object properly while a DC still has
  // it selected.
  DeleteObject(SelectObject(dc, old));
  DeleteDC(dc);
}

TEST_F(PrinterDCTest, PdfFileHoldsSelectableEnglishAndRussianTextInEmbeddedFonts) {
  const std::string out = Path("letters.pdf");
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartFileDoc(dc, Cp1251("Отчёт о печати"), out), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, MakePrinterFont("Courier New", 10));
  // Text clipped to a rectangle first: what follows keeps the selected font.
  RECT clip{100, 30, 1000, 90};
  // With null advances the font's own widths apply. The clip rectangle belongs to this one call
  // and must not affect the lines drawn after it.
  ExtTextOut(dc, 100, 40, ETO_CLIPPED, &clip, "Clipped", 7, nullptr);
  GridText(dc, 100, 100, "Hello, printer: <p class=\"x\">");
  GridText(dc, 100, 160, Cp1251("Привет, принтер! Ёлка и ёж."));
  // Selects the bold font and frees the regular one it replaces, so one test font is alive at a
  // time while `old` still holds the DC's original for the end.
  DeleteObject(SelectObject(dc, MakePrinterFont("Courier New", 10, FW_BOLD)));
  GridText(dc, 100, 220, "Bold line");
  DeleteObject(SelectObject(dc, MakePrinterFont("Courier New", 10, FW_NORMAL, true, true)));
  GridText(dc, 100, 280, Cp1251("Курсив с подчёркиванием"));
  DeleteObject(SelectObject(dc, MakePrinterFont("Arial", 12)));
  TextOut(dc, 100, 340, "Header in Arial", 15);
  RECT band{100, 400, 2000, 500};
  // The length -1 tells DrawText to measure the zero-terminated string itself.
  DrawText(dc, "Centred by DrawText", -1, &band, DT_CENTER | DT_SINGLELINE);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // A font is selected again on the second page, so the fonts embedded for the file have to serve
  // more than one page.
  DeleteObject(SelectObject(dc, MakePrinterFont("Courier New", 10)));
  GridText(dc, 100, 100, Cp1251("Вторая страница"));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(SelectObject(dc, old));
  DeleteDC(dc);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(FilesIn(Dir.Path()).size(), 1u) << "no temporary file is left beside the document";
  // The mask can be read only by setting it, so the second call puts it straight back. With a mask
  // of 022 the file must end up 0644; a private temporary file's 0600 carried over to the document
  // would fail here.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(out).permissions()), 0666 & ~mask) << "a new file's permissions";

  std::optional<std::string> text = klv::testing::PdfText(out, Dir.Path());
  ASSERT_TRUE(text) << "pdftotext failed";
  for (const char* line : {"Hello, printer: <p class=\"x\">", "Привет, принтер! Ёлка и ёж.", "Bold line",
                           "Курсив с подчёркиванием", "Header in Arial", "Centred by DrawText"})
    EXPECT_NE(text->find(line), std::string::npos) << line << "\nin:\n" << *text;
  // pdftotext ends each page with a form feed, so the first one marks the end of page one.
  size_t pageBreak = text->find('\f');
  ASSERT_NE(pageBreak, std::string::npos);
  EXPECT_GT(text->find("Вторая страница"), pageBreak);

  std::optional<std::string> info = klv::testing::PdfInfo(out, Dir.Path());
  ASSERT_TRUE(info);
  EXPECT_TRUE(std::regex_search(*info, std::regex("Pages: +2\n"))) << *info;
  // The sheet is 2481 * 72 / 300 = 595.44 points wide and 3507 * 72 / 300 = 841.68 high, near
  // enough for pdfinfo to name it A4.
  EXPECT_TRUE(std::regex_search(*info, std::regex("Page size: +595\\.\\d+ x 841\\.\\d+ pts \\(A4\\)"))) << *info;
  EXPECT_TRUE(std::regex_search(*info, std::regex("Title: +Отчёт о печати\n"))) << *info;

  std::optional<std::string> fonts = klv::testing::PdfFonts(out, Dir.Path());
  ASSERT_TRUE(fonts);
  // Rows after the dashes: name type... encoding emb sub uni object generation.
  std::istringstream rows(*fonts);
  std::string row;
  int fontRows = 0;
  bool pastHeader = false, sawMono = false, sawSans = false;
  while (std::getline(rows, row)) {
    if (!pastHeader) {
      pastHeader = row.rfind("---", 0) == 0;
      continue;
    }
    std::istringstream cols(row);
    std::vector<std::string> c{std::istream_iterator<std::string>(cols), {}};
    // The columns are counted from the right because a font type such as "CID TrueType" contains a
    // blank and shifts the ones after it. From the end come generation, object, uni, sub and emb,
    // so emb is at size - 5.
    ASSERT_GE(c.size(), 7u) << row;
    EXPECT_EQ(c[c.size() - 5], "yes") << "not embedded: " << row;
    EXPECT_NE(c[0].find("Liberation"), std::string::npos) << "not a face the screen uses: " << row;
    sawMono = sawMono || c[0].find("LiberationMono") != std::string::npos;
    sawSans = sawSans || c[0].find("LiberationSans") != std::string::npos;
    ++fontRows;
  }
  // Without this check, a listing with no font rows would skip the per-row checks above unnoticed.
  EXPECT_GT(fontRows, 0) << *fonts;
  EXPECT_TRUE(sawMono && sawSans) << "the screen's faces: " << *fonts;
}

TEST_F(PrinterDCTest, EachCharacterGoesWhereTheAdvancesPutIt) {
  const std::string out = Path("advances.pdf");
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "advances", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, MakePrinterFont("Courier New", 10));
  // Uneven advances, so that text laid out by the font's own widths cannot pass. A starts at 0, B
  // at 100, C at 350 and D at 450; the fourth value only moves on past D.
  const INT dx[] = {100, 250, 100, 100};
  ExtTextOut(dc, 0, 600, 0, nullptr, "ABCD", 4, dx);
  // The header and footer write on their baseline.
  TEXTMETRICA tm{};
  // The ascent read here gives the expected baseline of A further down.
  GetTextMetrics(dc, &tm);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  TextOut(dc, 0, 900, "E", 1);
  // From the current position, which each output moves on.
  SetTextAlign(dc, TA_UPDATECP);
  // Under TA_UPDATECP the coordinates given to TextOut are ignored. F goes at 1000, the blank at
  // 1025 and G at 1050, which leaves the position at 1075. The blank also makes G a separate word
  // for pdftotext.
  MoveToEx(dc, 1000, 1200, nullptr);
  TextOut(dc, 0, 0, "F", 1);
  TextOut(dc, 0, 0, " G", 2);
  POINT cp{};
  GetCurrentPositionEx(dc, &cp);
  EXPECT_EQ(cp.x, 1000 + 3 * tm.tmAveCharWidth);
  // The page is still open at this point; EndDoc has to finish it, or the letters looked up below
  // would not be in the file.
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(SelectObject(dc, old));
  DeleteDC(dc);
  std::optional<std::string> boxes = klv::testing::RunTool({"pdftotext", "-bbox", out, "-"}, Dir.Path());
  ASSERT_TRUE(boxes);
  // Each letter is a word of its own; its left edge in points is
  // (the device's left offset + the sum of the advances before it) * 72 / 300.
  const std::pair<const char*, double> want[] = {{"A", 65},  {"B", 165},         {"C", 415},
                                                 {"D", 515}, {"F", 65 + 1000.0}, {"G", 65 + 1050.0}};
  // For B this is (65 + 100) * 72 / 300 = 39.6 points. The tolerance of 0.6 points is 2.5 device
  // pixels.
  for (const auto& [letter, devX] : want) {
    std::smatch m;
    std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>" + std::string(letter) + "</word>");
    ASSERT_TRUE(std::regex_search(*boxes, m, word)) << letter << " in " << *boxes;
    EXPECT_NEAR(std::stod(m[1]), devX * 72 / 300, 0.6) << letter;
  }
  // Gives -1 when the letter is not found. Both letters share a font, so the distance from
  // baseline to yMax is the same for each and drops out of the difference, as does the page's top
  // offset.
  auto yMax = [&](const char* letter) {
    std::smatch m;
    std::regex word("<word [^>]*yMax=\"([0-9.]+)\"[^>]*>" + std::string(letter) + "</word>");
    return std::regex_search(*boxes, m, word) ? std::stod(m[1]) : -1.0;
  };
  // "A" stands with its top at 600, so its baseline is an ascent lower; "E" stands on 900.
  EXPECT_NEAR(yMax("E") - yMax("A"), (900 - (600 + tm.tmAscent)) * 72.0 / 300, 0.6);
}

TEST_F(PrinterDCTest, ShapesFillsAndClipsDrawOnThePage) {
  const std::string out = Path("shapes.pdf");
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "shapes", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT solid{300, 300, 900, 600};
  FillRect(dc, &solid, black);
  // A saved clip narrows one fill; restoring the DC lifts it.
  int saved = SaveDC(dc);
  // The fill that follows spans 1000 to 1700 but may show only from 1200 to 1500; the probes at
  // 1100, 1350 and 1600 look on either side and inside.
  IntersectClipRect(dc, 1200, 300, 1500, 600);
  RECT clipped{1000, 300, 1700, 600};
  FillRect(dc, &clipped, black);
  RestoreDC(dc, saved);
  // A hole in the clip makes it a region of several rectangles.
  ExcludeClipRect(dc, 1300, 700, 1400, 800);
  RECT after{1000, 700, 1700, 800};
  FillRect(dc, &after, black);
  // A null region removes the clip, so the hole does not cut into the shapes that follow.
  SelectClipRgn(dc, nullptr);
  // A region, a pattern fill with the selected brush, an opaque text rectangle.
  HRGN rgn = CreateRectRgn(1800, 300, 2100, 600);
  FillRgn(dc, rgn, black);
  // The fill is done by now, so the region can be freed before the page ends.
  DeleteObject(rgn);
  HGDIOBJ oldFill = SelectObject(dc, black);
  PatBlt(dc, 1800, 700, 300, 100, PATCOPY);
  SelectObject(dc, oldFill);
  SetBkColor(dc, RGB(0, 0, 0));
  RECT opaque{1800, 1000, 2100, 1300};
  // An empty string with ETO_OPAQUE draws no glyphs and just fills the rectangle with the
  // background colour set above.
  ExtTextOut(dc, 1800, 1000, ETO_OPAQUE, &opaque, "", 0, nullptr);
  // A hollow rectangle with a wide pen, and a line.
  HPEN pen = CreatePen(PS_SOLID, 20, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush leaves the inside of the rectangle unpainted, so the probe at its centre must
  // find white paper.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 300, 900, 900, 1200);
  MoveToEx(dc, 300, 1500, nullptr);
  LineTo(dc, 900, 1500);
  // Big text clipped to a rectangle over its left half.
  HGDIOBJ oldFont = SelectObject(dc, MakePrinterFont("Courier New", 72));
  // Keeps the character cells unpainted, so the dark pixels counted later come from the glyphs. At
  // 72 points the em is 300 pixels and an M advances 180, so MMMM runs from 300 to 1020, well past
  // the clip's edge at 600.
  SetBkMode(dc, TRANSPARENT);
  RECT half{300, 1700, 600, 2100};
  ExtTextOut(dc, 300, 1700, ETO_CLIPPED, &half, "MMMM", 4, nullptr);
  // Blanks show the background mode: an opaque one paints the character cells.
  SetBkColor(dc, RGB(0, 0, 0));
  // Three blanks in black on a transparent background must leave no mark; the same blanks further
  // down, drawn opaque, must come out as a black bar.
  TextOut(dc, 1200, 1700, "   ", 3);
  SetBkMode(dc, OPAQUE);
  TextOut(dc, 1200, 2200, "   ", 3);
  DeleteObject(SelectObject(dc, oldFont));
  SelectObject(dc, oldBrush);
  DeleteObject(SelectObject(dc, oldPen));
  // A frame, and a fill through a scaling mapping mode: logical units are two pixels.
  RECT frame{1000, 1000, 1700, 1300};
  FrameRect(dc, &frame, black);
  SetMapMode(dc, MM_ANISOTROPIC);
  // The extents count only in a mapping mode that can scale, so the mode is set before them. At
  // 2000 / 1000 the rectangle 200..300 by 1300..1400 lands on 400..600 by 2600..2800, where the
  // last fill probes look.
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 2000, 2000, nullptr);
  RECT mapped{200, 1300, 300, 1400};
  FillRect(dc, &mapped, black);
  SetMapMode(dc, MM_TEXT);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  // At 30 dpi one page pixel is ten device pixels; the printable area starts at the
  // device's offsets (65, 50).
  klv::testing::GrayPage page = klv::testing::PdfPageGray(out, 1, 30, Dir.Path());
  ASSERT_GT(page.Width, 0) << "pdftoppm failed";
  // Turns a device position into a page pixel: (600, 450) becomes (66, 50).
  auto at = [&](int devX, int devY) { return page.At((devX + 65) / 10, (devY + 50) / 10); };
  struct Probe {
    const char* what;
    int x, y;
    bool dark;
  };
  const Probe probes[] = {
      {"filled rectangle", 600, 450, true},
      {"left of the clip", 1100, 450, false},
      {"inside the clip", 1350, 450, true},
      {"right of the clip", 1600, 450, false},
      {"fill after RestoreDC", 1600, 750, true},
      {"hole in the clip", 1350, 750, false},
      {"blanks over a transparent background", 1300, 1800, false},
      {"blanks over an opaque background", 1300, 2300, true},
      {"rectangle's left edge", 300, 1050, true},
      {"rectangle's inside (null brush)", 600, 1050, false},
      {"line", 600, 1500, true},
      {"inside the frame", 1350, 1150, false},
      {"region", 1950, 450, true},
      {"PatBlt", 1950, 750, true},
      {"opaque text rectangle", 1950, 1150, true},
      {"between the fills", 1950, 900, false},
      {"mapped fill", 500, 2700, true},
      {"left of the mapped fill", 300, 2700, false},
      {"left of the line's start", 200, 1500, false},
  };
  for (const Probe& p : probes) {
    // Grey runs from 0 for black to 255 for white. The probes sit well inside their shapes, so
    // smoothing at the edges does not reach them.
    int v = at(p.x, p.y);
    EXPECT_EQ(v < 100, p.dark) << p.what << ": grey " << v;
  }
  // Counts dark pixels in a device rectangle whose right and bottom edges are left out. For
  // 300..600 the columns are 36 to 65, and the count from 610 starts at 67, so column 66, which
  // straddles the clip's edge, belongs to neither.
  auto darkIn = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = (y0 + 50) / 10; y < (y1 + 50) / 10; ++y)
      for (int x = (x0 + 65) / 10; x < (x1 + 65) / 10; ++x) n += page.At(x, y) < 128;
    return n;
  };
  EXPECT_GT(darkIn(300, 600, 1700, 2000), 20) << "the text inside its clip rectangle";
  EXPECT_EQ(darkIn(610, 1300, 1650, 2100), 0) << "the text past its clip rectangle";
}

TEST_F(PrinterDCTest, StyledPensRunTheirPatternInDevicePixels) {
  const std::string out = Path("dashes.pdf");
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "dashes", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, CreatePen(PS_DASH, 1, RGB(0, 0, 0)));
  // Mid grey is told apart from both the black dashes and the white paper, so one colour shows
  // whether the gaps were filled.
  SetBkColor(dc, RGB(128, 128, 128));
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 10, nullptr);
  LineTo(dc, 96, 10);
  SetBkMode(dc, OPAQUE);
  MoveToEx(dc, 0, 20, nullptr);
  LineTo(dc, 96, 20);
  DeleteObject(SelectObject(dc, old));
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // At 300 dpi page pixels are device pixels, offset by the printable area's corner.
  klv::testing::GrayPage page = klv::testing::PdfPageGray(out, 1, 300, Dir.Path(), klv::testing::Crop{65, 50, 100, 30});
  ASSERT_EQ(page.Width, 100) << "pdftoppm failed";
  // 18 pixels drawn, 6 left: the gaps show the page or, opaque, the background colour.
  for (int x : {2, 10, 26, 40}) {
    // The pattern repeats every 24 pixels: 26 and 40 are pixels 2 and 16 of the second dash, while
    // 20 and 44 both fall on pixel 20, inside a gap. The crop begins at the offsets (65, 50), so x
    // and y here are device coordinates.
    EXPECT_LT(page.At(x, 10), 60) << "dash at " << x;
    EXPECT_LT(page.At(x, 20), 60) << "opaque dash at " << x;
  }
  for (int x : {20, 44}) {
    EXPECT_GT(page.At(x, 10), 230) << "transparent gap at " << x;
    EXPECT_NEAR(page.At(x, 20), 128, 20) << "opaque gap at " << x;
  }
}

TEST_F(PrinterDCTest, SpoolerGetsOneJobTitledByTheDocument) {
  HDC dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  int job = StartFileDoc(dc, Cp1251("Отчёт — index.html"), "");
  ASSERT_GT(job, 0);
  // Checked before any page is drawn: StartDoc itself must create the job, because its number is
  // what the caller gets back.
  ASSERT_EQ(Spooler.Jobs().size(), 1u);
  EXPECT_EQ(Spooler.Jobs()[0].state, pr::FakeSpooler::JobState::Created) << "the job opens with the document";
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, MakePrinterFont("Courier New", 10));
  GridText(dc, 0, 0, Cp1251("Строка на принтер"));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(SelectObject(dc, old));
  DeleteDC(dc);

  std::vector<pr::FakeSpooler::Job> jobs = Spooler.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, job);
  EXPECT_EQ(jobs[0].printer, "Office");
  // The title was passed in Windows-1251 and must reach the spooler as UTF-8, the dash included.
  EXPECT_EQ(jobs[0].title, "Отчёт — index.html");
  EXPECT_EQ(jobs[0].state, pr::FakeSpooler::JobState::Printed);
  ASSERT_EQ(jobs[0].pdf.rfind("%PDF-", 0), 0u);
  // The PDF tools read files, so the bytes the spooler received are written out first. The braces
  // around the stream close it, and so flush it, before the tools run.
  const std::string copy = Path("job.pdf");
  { std::ofstream(copy, std::ios::binary) << jobs[0].pdf; }
  std::optional<std::string> text = klv::testing::PdfText(copy, Dir.Path());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Строка на принтер"), std::string::npos) << *text;
  std::optional<std::string> info = klv::testing::PdfInfo(copy, Dir.Path());
  ASSERT_TRUE(info);
  // Letter is 2550 * 72 / 300 = 612 by 3300 * 72 / 300 = 792 points; the fraction is optional
  // because pdfinfo may leave it out for whole numbers.
  EXPECT_TRUE(std::regex_search(*info, std::regex("Page size: +612(\\.\\d+)? x 792(\\.\\d+)? pts \\(letter\\)")))
      << *info;
}

TEST_F(PrinterDCTest, AbortLeavesNoFileAndCancelsTheJob) {
  // To a file: the earlier file at that name stays as it was, and nothing else is left.
  const std::string out = Path("report.pdf");
  { std::ofstream(out) << "the previous report"; }
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "report", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  GridText(dc, 0, 0, "half a report");
  ASSERT_GT(AbortDoc(dc), 0);
  // The abort comes with a page already drawn. The old report survives because the new one does
  // not take over its name until the document ends.
  EXPECT_EQ(klv::testing::ReadFileBytes(out), "the previous report");
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(EndDoc(dc), SP_ERROR) << "nothing is left to end";
  DeleteDC(dc);

  // To the printer: the job is cancelled, by AbortDoc or by deleting the DC mid-document.
  for (bool byDelete : {false, true}) {
    SCOPED_TRACE(byDelete ? "DeleteDC" : "AbortDoc");
    dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
    int job = StartFileDoc(dc, "cancelled", "");
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    GridText(dc, 0, 0, "never printed");
    if (!byDelete) EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
    // The fake spooler numbers its jobs from 1 in the order of creation, so job n is at index n -
    // 1; at() throws if the job was never recorded.
    pr::FakeSpooler::Job j = Spooler.Jobs().at(static_cast<size_t>(job - 1));
    EXPECT_EQ(j.state, pr::FakeSpooler::JobState::Cancelled);
    EXPECT_TRUE(j.pdf.empty());
  }
}

TEST_F(PrinterDCTest, AJobEndsOnTheSpoolerThatStartedIt) {
  HDC dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
  int job = StartFileDoc(dc, "first spooler", "");
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  pr::FakeSpooler other;
  // The second spooler also knows an "Office", so looking the printer up again by name would
  // succeed on the wrong spooler instead of failing visibly.
  other.printers = Spooler.printers;
  {
    pr::ScopedSpooler meanwhile(other);
    // Deleting the DC in mid-document cancels the job. The cancel has to go to the spooler in use
    // at StartDoc, not to the one current now.
    DeleteDC(dc);
  }
  EXPECT_EQ(Spooler.Jobs().at(0).state, pr::FakeSpooler::JobState::Cancelled);
  EXPECT_TRUE(other.Jobs().empty());
}

TEST_F(PrinterDCTest, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
  // A folder stands where the file would go: the finished PDF cannot take its place.
  const std::string out = Path("taken.pdf");
  fs::create_directory(out);
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "taken", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  GridText(dc, 0, 0, "nowhere to go");
  // Starting and drawing succeed because the output goes to a temporary file; the failure appears
  // only when that file should take the final name.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"taken.pdf"}) << "the temporary file is gone";
  // A folder that does not exist: the document does not start, and the cause says so
  // (not a denied access).
  SetLastError(0);
  // The same DC is used again, so a failed EndDoc must leave it ready for another StartDoc.
  EXPECT_EQ(StartFileDoc(dc, "missing", Path("no/such/folder.pdf")), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  DeleteDC(dc);
}

TEST_F(PrinterDCTest, ASpoolerThatFailsTheDocumentLeavesNothingBehind) {
  TempFolder tmp("printdc-tmp");
  const char* oldTmp = std::getenv("TMPDIR");
  // A copy, because setenv may invalidate the pointer from getenv. Afterwards the pointer is used
  // only to tell an unset variable from a set one.
  std::string keep = oldTmp ? oldTmp : "";
  // Must come before StartDoc, which creates the temporary file; the private folder then shows
  // exactly what the document leaves behind.
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  Spooler.failSend = true;
  HDC dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
  int job = StartFileDoc(dc, "lost", "");
  ASSERT_GT(job, 0);
  EXPECT_EQ(FilesIn(tmp.Path()).size(), 1u) << "the document is written to a temporary file";
  ASSERT_GT(StartPage(dc), 0);
  GridText(dc, 0, 0, "lost");
  SetLastError(0);
  // The job was accepted and the page drawn, so the failed send comes out here, with an error code
  // for the caller.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_NE(GetLastError(), 0u);
  DeleteDC(dc);
  if (oldTmp)
    setenv("TMPDIR", keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(Spooler.Jobs().at(0).state, pr::FakeSpooler::JobState::Cancelled);
  EXPECT_TRUE(FilesIn(tmp.Path()).empty());
}

TEST_F(PrinterDCTest, CallsAPrinterDoesNotServeRaiseNamingThemselves) {
  HDC dc = CreateDC("WINSPOOL", "PDF file", nullptr, nullptr);
  ASSERT_GT(StartFileDoc(dc, "refused", Path("refused.pdf")), 0);
  // A page must be open for these cases: outside one, drawing is refused anyway, and the wrong
  // refusal could hide a call that is wrongly served.
  ASSERT_GT(StartPage(dc), 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT r{0, 0, 50, 50};
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {"Ellipse", [&] { Ellipse(dc, 0, 0, 50, 50); }, "Ellipse"},
      {"Pie", [&] { Pie(dc, 0, 0, 50, 50, 0, 0, 50, 50); }, "Pie"},
      {"Polygon",
       [&] {
         // The refusal names PolyPolygon, not Polygon, since that is the text this case looks for
         // in the message.
         POINT pts[] = {{0, 0}, {40, 0}, {20, 30}};
         Polygon(dc, pts, 3);
       },
       "PolyPolygon"},
      {"SetPixel", [&] { SetPixel(dc, 1, 1, RGB(0, 0, 0)); }, "SetPixel"},
      {"BitBlt onto the printer", [&] { BitBlt(dc, 0, 0, 8, 8, mem, 0, 0, SRCCOPY); }, "bitmap transfer"},
      {"BitBlt from the printer", [&] { BitBlt(mem, 0, 0, 8, 8, dc, 0, 0, SRCCOPY); }, "from a printer"},
      {"InvertRect", [&] { InvertRect(dc, &r); }, "raster operation"},
      {"PatBlt inverting", [&] { PatBlt(dc, 0, 0, 10, 10, PATINVERT); }, "raster operation"},
      {"a hatched brush",
       [&] {
         HBRUSH h = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
         // FillRect is expected to throw, so the brush is freed by a destructor as the exception
         // leaves the lambda.
         struct Free {
           HBRUSH b;
           ~Free() { DeleteObject(b); }
         } f{h};
         FillRect(dc, &r, h);
       },
       "hatched"},
      {"a XOR line",
       [&] {
         SetROP2(dc, R2_XORPEN);
         // Puts the copying mix back even though LineTo throws; otherwise the XOR mode would stay
         // on the DC after this case.
         struct Back {
           HDC d;
           ~Back() { SetROP2(d, R2_COPYPEN); }
         } b{dc};
         LineTo(dc, 100, 100);
       },
       "mix"},
  };
  for (const Case& c : cases) {
    try {
      // Any other exception type is not caught here and fails the test. The text check then makes
      // sure that the refusal is for the expected reason.
      c.call();
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const pr::UnsupportedPrinterCall& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // The refused calls must leave the page and the document usable, so both still end normally.
  ASSERT_GT(EndPage(dc), 0);
  // Outside a page nothing draws either.
  EXPECT_THROW(TextOut(dc, 0, 0, "late", 4), pr::UnsupportedPrinterCall);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The bitmap is deselected before it is deleted, and the memory DC goes last.
  DeleteObject(SelectObject(mem, oldBmp));
  DeleteDC(mem);

  // An information context measures but prints nothing.
  HDC ic = CreateIC("WINSPOOL", "Office", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2400);
  EXPECT_EQ(StartFileDoc(ic, "no", Path("ic.pdf")), SP_ERROR);
  DeleteDC(ic);
}

TEST_F(PrinterDCTest, WithoutAPrintServerOnlyThePdfFileDeviceIsThere) {
  // libcups pointed at a socket nobody listens on: a system without printers.
  pr::SetCupsServer(Path("no-cups.sock"));
  // Puts the server setting back for later tests, also when an ASSERT returns early. Being
  // declared before the scoped spooler, it is destroyed after it.
  struct Restore {
    ~Restore() { pr::SetCupsServer(""); }
  } restore;
  // Replaces the fixture's fake spooler with the one that talks to CUPS for the rest of the test.
  pr::ScopedSpooler cups(pr::CupsSpooler());
  EXPECT_TRUE(pr::CupsSpooler().Printers().empty());
  HDC dc = CreateDC("WINSPOOL", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << "the default is the PDF file device";
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2481);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2358);
  // With an empty output name the document would have to go to a spooler, and this device has none
  // behind it. The same DC then prints to a file, so the refusal does not spoil it.
  EXPECT_EQ(StartFileDoc(dc, "nowhere", ""), SP_ERROR) << "the PDF file device writes files only";
  const std::string out = Path("still.pdf");
  ASSERT_GT(StartFileDoc(dc, "still", out), 0);
  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, MakePrinterFont("Courier New", 10));
  GridText(dc, 0, 0, "still printed");
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(SelectObject(dc, old));
  DeleteDC(dc);
  std::optional<std::string> text = klv::testing::PdfText(out, Dir.Path());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("still printed"), std::string::npos);
  // A job on a printer that is not there fails cleanly.
  std::string error;
  // 0 means no job, and the reason comes back through the error string.
  EXPECT_EQ(pr::CupsSpooler().CreateJob("Office", "x", &error), 0);
  EXPECT_FALSE(error.empty());
  // Emptied so that the next check proves SendDocument wrote a message of its own.
  error.clear();
  EXPECT_FALSE(pr::CupsSpooler().SendDocument("Office", 1, out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(pr::CupsSpooler().CancelJob("Office", 1));
}

}  // namespace
