// Random text through each exporter (HTML as a page and in the clipboard format, RTF,
// TeX) with each language highlighter: the output stays within a bound of the text's
// size, HTML elements nest and close (the clipboard envelope's offsets pointing at its
// markers), and the braces of RTF and TeX balance.
//
// Input: byte 0 picks the highlighter (% 10: the nine languages and the multi-language
// highlighter set up for HTML); byte 1 the options (bit 0 UseBackground, bit 1 the
// fragment forms, bit 2 a range instead of all lines); bytes 2..5 the range's start and
// stop (line and character, each a byte); the rest the lines, separated by LF. The lines
// carry the states the highlighter gives them, as the edit control keeps them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Exceptions.h"
#include "editor/KlvEditTextBuffer.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"
#include "highlight/KlvHighlighterShared.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// Elements open and close in order; "<?", "<!" and "<.../>" stand alone.
void CheckTags(std::string_view T) {
  std::vector<std::string_view> Open;
  for (size_t P = T.find('<'); P != std::string_view::npos; P = T.find('<', P + 1)) {
    const size_t E = T.find('>', P);
    Check(E != std::string_view::npos);
    const std::string_view Tag = T.substr(P + 1, E - P - 1);
    if (Tag.empty() || Tag[0] == '?' || Tag[0] == '!' || Tag.back() == '/') continue;
    if (Tag[0] == '/') {
      Check(!Open.empty() && Open.back() == Tag.substr(1));
      Open.pop_back();
      continue;
    }
    Open.push_back(Tag.substr(0, Tag.find(' ')));
  }
  Check(Open.empty());
}

// Braces balance; a backslash escapes the next character.
void CheckBraces(std::string_view T) {
  long Depth = 0;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] == '\\') {
      ++I;
      continue;
    }
    if (T[I] == '{') ++Depth;
    if (T[I] == '}') Check(--Depth >= 0);
  }
  Check(Depth == 0);
}

long Field(std::string_view T, std::string_view Name) {
  const size_t P = T.find(Name);
  Check(P != std::string_view::npos && P < 105);
  return std::strtol(std::string(T.substr(P + Name.size(), 10)).c_str(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TKlvSharedHighlighters Shared;
  static TKlvMultiKlv* Multi = [] {
    auto* M = new TKlvMultiKlv(Shared.Owner());
    Shared.ConfigureHtmlMulti(M);
    return M;
  }();
  static TKlvCustomHighlighter* const All[] = {Shared.KlvHTML, Shared.KlvXML,  Shared.KlvVrml, Shared.KlvCSS,
                                               Shared.KlvPHP,  Shared.KlvPerl, Shared.KlvJava, Shared.KlvJS,
                                               Shared.KlvVBS,  Multi};
  static TKlvExporterHTML Html(nullptr), HtmlFormat(nullptr);
  static TKlvExporterRTF Rtf(nullptr);
  static TKlvExporterTeX Tex(nullptr);
  if (Size < 6 || Size > (64 << 10)) return 0;
  TKlvCustomHighlighter* H = All[Data[0] % 10];
  const uint8_t Options = Data[1];
  const std::string_view Text(reinterpret_cast<const char*>(Data + 6), Size - 6);

  TKlvEditStringList Lines;
  for (size_t Start = 0; Start <= Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    Lines.Add(std::string(Text.substr(Start, End - Start)));
    Start = End + 1;
  }
  H->ResetRange();
  for (int32_t I = 0; I < Lines.GetCount(); ++I) {
    H->SetLine(Lines.GetLineView(I), I);
    H->SkipToEol();
    Lines.PutRange(I, intptr_t(H->GetRange()));
  }

  Html.SetExportAsText(true);
  HtmlFormat.SetExportAsText(false);
  Rtf.SetExportAsText(true);
  Tex.SetExportAsText(true);
  Html.SetCreateHTMLFragment(Options & 2);
  Tex.SetCreateTeXFragment(Options & 2);
  const TBufferCoord Start{Data[3], Data[2]}, Stop{Data[5], Data[4]};
  for (TKlvCustomExporter* E : std::initializer_list<TKlvCustomExporter*>{&Html, &HtmlFormat, &Rtf, &Tex}) {
    E->SetHighlighter(H);
    E->SetUseBackground(Options & 1);
    try {
      if (Options & 4)
        E->ExportRange(&Lines, Start, Stop);
      else
        E->ExportAll(&Lines);
    } catch (EAbort&) {
      continue;
    }
    const std::string_view T = E->GetBuffer();
    // The header (style rules or definitions of every attribute) and at most a bounded
    // markup per byte of text.
    Check(T.size() <= (64 << 10) + 64 * Text.size());
    if (E == &Html) {
      CheckTags(T);
    } else if (E == &HtmlFormat) {
      Check(Field(T, "StartHTML:") == 105 && Field(T, "EndHTML:") == long(T.size()));
      const long SF = Field(T, "StartFragment:"), EF = Field(T, "EndFragment:");
      Check(SF >= 125 && SF <= EF && EF + 18 <= long(T.size()));
      Check(T.substr(size_t(SF) - 20, 20) == "<!--StartFragment-->" &&
            T.substr(size_t(EF), 18) == "<!--EndFragment-->");
      CheckTags(T.substr(105));
    } else {
      CheckBraces(T);
    }
    // A NUL would end the text on the clipboard.
    Check(T.find('\0') == std::string_view::npos);
  }
  return 0;
}
