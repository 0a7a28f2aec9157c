/*
 * Writes highlighted text as LaTeX source in which tokens are arguments of commands named after
 * their attributes. BeginExport builds the map from attribute to command, WriteToken looks up the
 * current attribute in it, and Definitions uses the same map for the \newcommand lines, so body
 * and preamble agree on the names. The escapes set in the constructor rely on helper commands such
 * as \SPC, which Definitions writes as well. In fragment mode the preamble is left out, and the
 * document that includes the fragment has to supply these commands.
 */
#include "editor/KlvExportTeX.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "editor/KlvHighlighterMulti.h"
#include "platform/win32.h"

KLV_CLASS_IMPL(TKlvExporterTeX)

namespace {

// A TeX command word consists of letters, so digits, blanks and punctuation are dropped:
// "Reserved_Word 2" becomes "ReservedWord". The result may be empty, which callers check for.
std::string LettersOnly(const std::string& S) {
  std::string R;
  for (char C : S)
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) R += C;
  return R;
}

// A number with Digits significant digits in the general format, the decimal separator a
// point whatever the locale; a number too large for the digits is written rounded, not in
// exponent form, so TeX can read it.
std::string General(double V, int Digits) {
  char S[32];
  std::snprintf(S, sizeof S, "%.*g", Digits, V);
  std::string R = S;
  if (R.find('e') != std::string::npos) {
    // Scale is the place value of the last digit kept. For 12 with one digit, "%g" gives "1e+01";
    // Scale is then 10 and the result "10". Zero prints as "0" and so never reaches the logarithm.
    const double Scale = std::pow(10.0, std::floor(std::log10(std::fabs(V))) - Digits + 1);
    std::snprintf(S, sizeof S, "%.0f", std::round(V / Scale) * Scale);
    R = S;
  }
  for (char& C : R)
    if (C == ',') C = '.';
  return R;
}

}  // namespace

TKlvExporterTeX::TKlvExporterTeX(TComponent* AOwner) : TKlvCustomExporter(AOwner) {
  SetDefaultFilter("TeX Files (*.tex)|*.tex");
  FBytesPerByte = 24;
  FEscapes['{'] = "\\{";
  FEscapes['}'] = "\\}";
  // The blank after a command word ends its name and is swallowed by TeX; without it a following
  // letter would be read as part of the command.
  FEscapes['\\'] = "\\BS ";
  FEscapes['~'] = "\\TLD ";
  FEscapes['^'] = "\\CIR ";
  // TeX folds a run of blanks into one, so each blank is written as a command of fixed width to
  // keep indentation.
  FEscapes[' '] = "\\SPC ";
  FEscapes['\t'] = "\\TAB ";
  FEscapes['-'] = "\\HYP ";
  FEscapes['"'] = "\\QOT ";
  FEscapes['@'] = "$@$";
  FEscapes['$'] = "\\$";
  FEscapes['&'] = "\\&";
  FEscapes['<'] = "$<$";
  FEscapes['>'] = "$>$";
  FEscapes['_'] = "\\_";
  FEscapes['#'] = "\\#";
  FEscapes['%'] = "\\%";
  // Other control bytes would stop TeX or end the clipboard text: shown as a question mark.
  for (int C = 0; C < 0x20; ++C)
    if (C != '\t' && C != '\r' && C != '\n') FEscapes[size_t(C)] = "?";
}

// RGB(255, 128, 0) gives "1,0.5,0", since 128 / 255 is 0.50196 before rounding.
std::string TKlvExporterTeX::ColorText(COLORREF C) {
  return General(GetRValue(C) / 255.0, 2) + "," + General(GetGValue(C) / 255.0, 2) + "," +
         General(GetBValue(C) / 255.0, 2);
}

void TKlvExporterTeX::MapCommands() {
  FCommands.clear();
  TKlvCustomHighlighter* H = GetHighlighter();
  const bool Multi = H && H->InheritsFrom(TKlvMultiKlv::StaticClass());
  EnumHighlighterAttributes(H, false,
                            [this, Multi](TKlvCustomHighlighter* Owner, TKlvHighlighterAttributes* A,
                                          const std::string&, const std::vector<void*>&) {
                              // With several languages, the language name in front keeps
                              // attributes such as two named "Comment" apart. An attribute met
                              // again keeps its first command.
                              FCommands.try_emplace(
                                  A, LettersOnly((Multi ? Owner->LanguageName() : std::string()) + A->GetName()));
                              return true;
                            },
                            {});
}

// Fills the map on first use, so a name can be asked for before an export. A filled map is not
// refreshed here but in BeginExport. An unknown attribute gives an empty name.
std::string TKlvExporterTeX::CommandName(TKlvHighlighterAttributes* Attri) {
  if (FCommands.empty()) MapCommands();
  auto It = FCommands.find(Attri);
  return It == FCommands.end() ? std::string() : It->second;
}

void TKlvExporterTeX::BeginExport() { MapCommands(); }

void TKlvExporterTeX::WriteToken(std::string_view Token) {
  auto It = FCommands.find(FTokenAttribute);
  // A token without an attribute (or one whose name has no letters) is written plain.
  if (It == FCommands.end() || It->second.empty()) {
    AppendText("{");
    AppendText(Token);
    AppendText("}");
    return;
  }
  // With the command name "Key", the token "if" comes out as "\Key{if}".
  AppendText("\\");
  AppendText(It->second);
  AppendText("{");
  AppendText(Token);
  AppendText("}");
}

std::string TKlvExporterTeX::Definitions() {
  std::string S = "% Special Characters\r\n";
  S += "\\newcommand{\\SPC}{\\hspace*{0.6em}}\r\n";
  // A tab is as wide as FTabWidth blanks of 0.6em, rounded to one significant digit: a width of 5
  // gives 3em.
  S += "\\newcommand{\\TAB}{\\hspace*{" + General(FTabWidth * 0.6, 1) + "em}}\r\n";
  // These characters have a meaning of their own in TeX or may join with a neighbour, as two
  // hyphens do into a dash, so each is set by its character code in a box of its own.
  S += "\\newcommand{\\BS}{\\mbox{\\char92}}\r\n";
  S += "\\newcommand{\\TLD}{\\mbox{\\char126}}\r\n";
  S += "\\newcommand{\\CIR}{\\mbox{\\char94}}\r\n";
  S += "\\newcommand{\\HYP}{\\mbox{\\char45}}\r\n";
  S += "\\newcommand{\\QOT}{\\mbox{\\char34}}\r\n";
  S += "\\newcommand{\\uln}[1]{\\uline{#1}}\r\n";
  S += "% Highlighter Attributes\r\n";
  if (FCommands.empty()) MapCommands();
  // One definition per command name: two attributes that differ only in characters a
  // name drops share it, and LaTeX refuses a second definition.
  std::set<std::string> Defined;
  // Each style or colour opens one brace group and adds one to Closing, which later supplies the
  // matching braces. Bold red text gives "\textbf{\textcolor[rgb]{1,0,0}{#1}}". The first
  // attribute to claim a name decides its look, so the order of the calls below matters.
  auto Define = [&](TKlvHighlighterAttributes* A) {
    if (!A) return;
    const std::string Name = CommandName(A);
    if (Name.empty() || !Defined.insert(Name).second) return;
    std::string Prefix;
    int Closing = 0;
    const TFontStyles St = A->GetStyle();
    if (St.Contains(fsBold)) Prefix += "\\textbf{", ++Closing;
    if (St.Contains(fsItalic)) Prefix += "\\textit{", ++Closing;
    // Black, the value 0, is TeX's default text colour and needs no command.
    if (A->GetForeground() != 0 && A->GetForeground() != clNone)
      Prefix += "\\textcolor[rgb]{" + ColorText(ColorToRGB(A->GetForeground())) + "}{", ++Closing;
    if (GetUseBackground() && A->GetBackground() != clNone)
      Prefix += "\\colorbox[rgb]{" + ColorText(ColorToRGB(A->GetBackground())) + "}{", ++Closing;
    if (St.Contains(fsUnderline)) Prefix += "\\uln{", ++Closing;
    S += "\\newcommand{\\" + Name + "}[1]{" + Prefix + "#1" + std::string(size_t(Closing), '}') + "}\r\n";
  };
  TKlvCustomHighlighter* H = GetHighlighter();
  // The multi-language highlighter's own attribute comes first, then the default highlighter's,
  // then those of each scheme that has a highlighter.
  if (H && H->InheritsFrom(TKlvMultiKlv::StaticClass())) {
    auto* M = static_cast<TKlvMultiKlv*>(H);
    Define(M->GetAttribute(0));
    if (TKlvCustomHighlighter* D = M->GetDefaultHighlighter())
      for (int32_t I = 0; I < D->GetAttributeCount(); ++I) Define(D->GetAttribute(I));
    for (int32_t Sc = 0; Sc < M->GetSchemes()->Count(); ++Sc)
      if (TKlvCustomHighlighter* SH = M->GetSchemes()->GetScheme(Sc)->GetHighlighter())
        for (int32_t I = 0; I < SH->GetAttributeCount(); ++I) Define(SH->GetAttribute(I));
  } else if (H) {
    for (int32_t I = 0; I < H->GetAttributeCount(); ++I) Define(H->GetAttribute(I));
  }
  // Every other attribute a token may carry (the schemes' markers among them), so no
  // token names an undefined command.
  EnumHighlighterAttributes(
      H, false,
      [&](TKlvCustomHighlighter*, TKlvHighlighterAttributes* A, const std::string&, const std::vector<void*>&) {
        Define(A);
        return true;
      },
      {});
  return S;
}

std::string TKlvExporterTeX::BuildHeader() {
  std::string S;
  if (!FCreateTeXFragment) {
    S += "\\documentclass[a4paper, " + std::to_string(GetFont()->GetSize()) + "pt]{article}\r\n";
    S += "\\usepackage[a4paper, margin=" + std::to_string(FMargin) + "cm]{geometry}\r\n";
    // The last encoding listed becomes the default, so T2A has to stay behind T1.
    S += "\\usepackage[T1,T2A]{fontenc}\r\n";
    S += "\\usepackage{color}\r\n";
    S += "\\usepackage{alltt}\r\n";
    S += "\\usepackage{times}\r\n";
    S += "\\usepackage{ulem}\r\n";
    S += "\\usepackage[cp1251]{inputenc}\r\n";
    S += Definitions();
    // The title is escaped like the text (a file name holds backslashes and underscores).
    S += "\\title{" + EscapeText(GetTitle()) + "}\r\n";
    S += "% Generated by KlvEdit TeX exporter\r\n\r\n";
    S += "\\begin{document}";
    if (FPageStyleEmpty) S += "\r\n\\pagestyle{empty}";
    S += "\r\n\r\n";
  }
  S += "\\begin{ttfamily}\r\n\\noindent\r\n";
  return S;
}

std::string TKlvExporterTeX::BuildFooter() {
  std::string S = "\r\n\\end{ttfamily}";
  // Matches the \begin{document} in BuildHeader, so the fragment setting must stay the same
  // between the two calls.
  if (!FCreateTeXFragment) S += "\r\n\\end{document}";
  return S;
}
