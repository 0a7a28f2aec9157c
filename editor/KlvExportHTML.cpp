/*
 * Turns highlighted text into HTML by wrapping runs of one attribute in spans whose look comes
 * from a style sheet. The constructor fills the escape table; BeginExport then maps attributes to
 * class names, and the attribute hooks read that map through WriteSpan as the body collects in the
 * buffer. BuildHeader needs the finished body, because the clipboard form measures the buffer and
 * appends closing tags to it before returning the text that goes in front. BuildFooter closes what
 * is still open, and its length enters the clipboard offsets.
 */
#include "editor/KlvExportHTML.h"

#include <cstdio>

#include "editor/KlvHighlighterMulti.h"
#include "platform/CodePages.h"
#include "platform/win32.h"

KLV_CLASS_IMPL(TKlvExporterHTML)

namespace {

// A COLORREF keeps red in its low byte, so the channels are taken out one by one to get the CSS
// order: RGB(255, 128, 0) gives "#FF8000". Seven characters and the closing NUL fill S exactly.
std::string HexColor(COLORREF C) {
  char S[8];
  std::snprintf(S, sizeof S, "#%02X%02X%02X", unsigned(GetRValue(C)), unsigned(GetGValue(C)), unsigned(GetBValue(C)));
  return S;
}

constexpr const char* kStartMarker = "<!--StartFragment-->";
constexpr const char* kEndMarker = "<!--EndFragment-->";

}  // namespace

TKlvExporterHTML::TKlvExporterHTML(TComponent* AOwner) : TKlvCustomExporter(AOwner) {
  // Registering a name that is already known returns the existing id, so programs using this name
  // share one format.
  FClipboardFormat = RegisterClipboardFormat("HTML Format");
  SetDefaultFilter("HTML Documents (*.htm;*.html)|*.htm;*.html");
  FBytesPerByte = 16;
  FEscapes['"'] = "&quot;";
  FEscapes['&'] = "&amp;";
  FEscapes['<'] = "&lt;";
  FEscapes['>'] = "&gt;";
  // Each byte from 0x80 as its Windows-1251 character's code point (a byte the code page
  // leaves undefined as the replacement character).
  for (int C = 0x80; C <= 0xFF; ++C) {
    const char B = char(C);
    const std::u16string W = klv::platform::Cp1251ToUtf16(std::string_view(&B, 1));
    // Byte 0xC0 converts to U+0410 and is stored as "&#1040;". A result that is not exactly one
    // UTF-16 unit becomes U+FFFD.
    const unsigned Point = W.size() == 1 ? unsigned(W[0]) : 0xFFFDu;
    FEscapes[size_t(C)] = "&#" + std::to_string(Point) + ";";
  }
  // Control characters cannot appear in XHTML (and a NUL would end the clipboard text).
  for (int C = 0; C < 0x20; ++C)
    if (C != '\t' && C != '\r' && C != '\n') FEscapes[size_t(C)] = "&#65533;";
}

// "Klv.Reserved_Word" becomes "klv-reserved-word". Other characters vanish, so different names can
// give the same class, and a name with nothing to keep gives an empty string.
std::string TKlvExporterHTML::MakeClassName(const std::string& UniqueName) {
  std::string R;
  for (char Ch : UniqueName) {
    char C = Ch >= 'A' && Ch <= 'Z' ? char(Ch - 'A' + 'a') : Ch;
    if (C == '.' || C == '_') C = '-';
    if (C == '-' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z')) R += C;
  }
  return R;
}

void TKlvExporterHTML::BeginExport() {
  // The keys are bare pointers, so entries left from an earlier export could belong to another
  // highlighter.
  FClasses.clear();
  EnumHighlighterAttributes(
      GetHighlighter(), false,
      [this](TKlvCustomHighlighter*, TKlvHighlighterAttributes* A, const std::string& Name, const std::vector<void*>&) {
        FClasses.try_emplace(A, MakeClassName(Name));
        return true;
      },
      {});
}

void TKlvExporterHTML::WriteSpan() {
  auto It = FClasses.find(FTokenAttribute);
  // An unknown attribute or an empty class name still opens a span, because the closing hooks
  // write "</span>" without looking at the attribute.
  if (It == FClasses.end() || It->second.empty()) {
    AppendText("<span>");
    return;
  }
  AppendText("<span class=\"");
  AppendText(It->second);
  AppendText("\">");
}

// The change flags and styles are ignored here and below: the class carries the whole look, so a
// change closes one span and opens the next.
void TKlvExporterHTML::BeforeFirstAttribute(bool, bool, TFontStyles) { WriteSpan(); }
void TKlvExporterHTML::OpenAttributes(bool, bool, TFontStyles) { WriteSpan(); }
void TKlvExporterHTML::CloseAttributes(bool, bool, TFontStyles) { AppendText("</span>"); }
void TKlvExporterHTML::AfterLastAttribute() { AppendText("</span>"); }

std::string TKlvExporterHTML::PageHead() {
  std::string S;
  S += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
  S += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n";
  S += "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
  S += "<head>\r\n";
  // The title is the document's name: escaped like the text, so a name with "<" or "&"
  // or Russian letters stays a well-formed title.
  S += "<title>" + EscapeText(GetTitle()) + "</title>\r\n";
  S += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\r\n";
  S += "<meta name=\"generator\" content=\"KlvEdit HTML exporter\" />\r\n";
  S += "<style type=\"text/css\">\r\n<!--\r\n";
  S += "body { color: " + HexColor(ColorToRGB(GetFont()->GetColor())) +
       "; background-color: " + HexColor(ColorToRGB(GetColor())) + "; }\r\n";
  // The selectors go through MakeClassName just as the names in FClasses do; a different spelling
  // here would leave spans unstyled.
  EnumHighlighterAttributes(GetHighlighter(), true,
                            [this, &S](TKlvCustomHighlighter*, TKlvHighlighterAttributes* A, const std::string& Name,
                                       const std::vector<void*>&) {
                              S += "." + MakeClassName(Name) + " { ";
                              // A colour of clNone writes no property, so the body's colour stays
                              // in effect.
                              if (GetUseBackground() && A->GetBackground() != clNone)
                                S += "background-color: " + HexColor(ColorToRGB(A->GetBackground())) + "; ";
                              if (A->GetForeground() != clNone)
                                S += "color: " + HexColor(ColorToRGB(A->GetForeground())) + "; ";
                              const TFontStyles St = A->GetStyle();
                              if (St.Contains(fsBold)) S += "font-weight: bold; ";
                              if (St.Contains(fsItalic)) S += "font-style: italic; ";
                              if (St.Contains(fsUnderline)) S += "text-decoration: underline; ";
                              if (St.Contains(fsStrikeOut)) S += "text-decoration: line-through; ";
                              S += "}\r\n";
                              return true;
                            },
                            {});
  S += "-->\r\n</style>\r\n</head>\r\n<body>\r\n";
  return S;
}

std::string TKlvExporterHTML::BuildHeader() {
  if (GetExportAsText()) {
    std::string S = FCreateHTMLFragment ? std::string() : PageHead();
    S += "<pre>\r\n<code><span style=\"font: " + std::to_string(GetFont()->GetSize()) + "pt " + GetFont()->GetName() +
         ";\">";
    return S;
  }
  // The clipboard format: the envelope's offsets count from the start of the clipboard
  // text; the fragment is exactly what lies between the two markers.
  const std::string Head = PageHead() + kStartMarker + "<pre><code>";
  std::string Tail = "</code></pre>";
  Tail += kEndMarker;
  // Head already ends with the 11 characters of "<pre><code>"; taking them off puts the offset
  // right behind the start marker. With a Head of 1000 bytes it is 105 + 1000 - 11 = 1094.
  const size_t StartFragment = EnvelopeLength + Head.size() - std::string_view("<pre><code>").size();
  // The buffer is measured before Tail is appended, otherwise Tail would count twice. With a Head
  // of 1000 and a body of 200, Tail's 31 bytes less the 18 of the marker give 105 + 1000 + 200 +
  // 13 = 1318.
  const size_t EndFragment =
      EnvelopeLength + Head.size() + size_t(GetBufferSize()) + Tail.size() - std::string_view(kEndMarker).size();
  const size_t EndHTML = EndFragment + std::string_view(kEndMarker).size() + BuildFooter().size();
  AppendText(Tail);
  // Zero padding to ten digits keeps the envelope at EnvelopeLength whatever the offsets are. A
  // change to the field text must change that constant too.
  char Envelope[EnvelopeLength + 1];
  std::snprintf(Envelope, sizeof Envelope,
                "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n",
                int(EnvelopeLength), int(EndHTML), int(StartFragment), int(EndFragment));
  return Envelope + Head;
}

std::string TKlvExporterHTML::BuildFooter() {
  if (GetExportAsText())
    return FCreateHTMLFragment ? "</span>\r\n</code></pre>\r\n" : "</span>\r\n</code></pre>\r\n</body>\r\n</html>";
  // The page on the clipboard is closed too, so a reader of the HTML part gets a whole one.
  return "\r\n</body>\r\n</html>";
}
