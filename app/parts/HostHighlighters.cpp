#include "app/parts/HostHighlighters.h"

#include "classlib/SysUtils.h"

namespace klv::app {

void SetMainWindowFilters(const THostHighlighters& H) {
  const TKlvSharedHighlighters& S = *H.Shared;
  const std::string Html = Cp1251("HTML файлы|*.html;*.htm;*.shtml;*.shtm");
  S.KlvHTML->SetDefaultFilter(Html);
  S.KlvPHP->SetDefaultFilter(Cp1251("PHP файлы|*.php;*.phtml;*.phtm;*.php2;*.php3;*.php4;*.php5;*.inc"));
  S.KlvPerl->SetDefaultFilter(Cp1251("PERL файлы|*.pl;*.pm;*.cgi"));
  S.KlvJava->SetDefaultFilter(Cp1251("JAVA файлы|*.java;*.jav;*.class"));
  S.KlvXML->SetDefaultFilter(Cp1251("XML файлы|*.xml;*.xsd;*.xsl;*.xslt;*.dtd"));
  S.KlvVrml->SetDefaultFilter("Vrml97/X3D World (*.wrl;*.wrml;*.vrl;*.vrml;*.x3d)|*.wrl;*.wrml;*.vrl;*.vrml;*.x3d");
  S.KlvJS->SetDefaultFilter(Cp1251("Java скрипты|*.js"));
  S.KlvVBS->SetDefaultFilter(Cp1251("VB скрипты|*.vbs"));
  S.KlvCSS->SetDefaultFilter(Cp1251("CSS файлы|*.css"));
  if (H.Multi) H.Multi->SetDefaultFilter(Html);
}

const THostHighlighters& HostHighlighters() {
  static const THostHighlighters Host = [] {
    THostHighlighters H;
    H.Shared = &SharedHighlighters();
    H.Multi = new TKlvMultiKlv(H.Shared->Owner());
    H.Shared->ConfigureHtmlMulti(H.Multi);
    SetMainWindowFilters(H);
    return H;
  }();
  return Host;
}

TKlvCustomHighlighter* HighlighterByExt(const THostHighlighters& H, const std::string& Ext) {
  const std::string E = AnsiLowerCase(Ext);
  if (E.empty()) return H.Multi;
  const TKlvSharedHighlighters& S = *H.Shared;
  // The order decides where a beginning of an extension goes; HTML and PHP documents
  // are drawn by the multi-language highlighter.
  const struct {
    TKlvCustomHighlighter* Filter;
    TKlvCustomHighlighter* Chosen;
  } Order[] = {{S.KlvHTML, H.Multi},   {S.KlvPHP, H.Multi},  {S.KlvPerl, S.KlvPerl},
               {S.KlvJava, S.KlvJava}, {S.KlvXML, S.KlvXML}, {S.KlvVrml, S.KlvVrml},
               {S.KlvJS, S.KlvJS},     {S.KlvVBS, S.KlvVBS}, {S.KlvCSS, S.KlvCSS}};
  for (const auto& O : Order)
    if (O.Filter->GetDefaultFilter().find(E) != std::string::npos) return O.Chosen;
  if (E == ".txt") return nullptr;
  return H.Multi;
}

void SetHighlighterByExt(TKlvEdit* Edit, const THostHighlighters& H, const std::string& Ext,
                         TKlvCustomHighlighter* Given, bool UseGiven) {
  if (UseGiven) {
    // Through none, so that choosing the highlighter a document already has rescans it.
    Edit->SetHighlighter(nullptr);
    Edit->SetHighlighter(Given);
    return;
  }
  // Setting the multi-language highlighter first and then the chosen one only matters when
  // the document has the chosen one already (other than the multi-language one): it is
  // scanned again. Going through none does that without first scanning the whole document
  // with a highlighter it does not keep (which held copies of a long line in the shared
  // highlighter).
  TKlvCustomHighlighter* Chosen = HighlighterByExt(H, Ext);
  if (Edit->GetHighlighter() == Chosen && Chosen != H.Multi) Edit->SetHighlighter(nullptr);
  Edit->SetHighlighter(Chosen);
}

void SetHostHighlighter(TKlvEdit* Edit, const std::string& FileName) {
  SetHighlighterByExt(Edit, HostHighlighters(), ExtractFileExt(FileName));
}

}  // namespace klv::app
