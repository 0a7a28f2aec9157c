// The shared highlighter instances.
#include "highlight/KlvHighlighterShared.h"

// Creates one highlighter per language under a single owning component and hands out those same
// instances by short name, through the public pointers, or as the default and embedded schemes of
// a multi-language highlighter. The pointers are valid only as long as FOwner, so a caller uses
// them but never deletes them. SharedHighlighters builds the process's registry on its first call
// and returns that one afterwards.
TKlvSharedHighlighters::TKlvSharedHighlighters() : FOwner(std::make_unique<TComponent>(nullptr)) {
  KlvHTML = new TKlvHTMLKlv(FOwner.get());
  KlvXML = new TKlvXMLKlv(FOwner.get());
  KlvVrml = new TKlvVrml97Klv(FOwner.get());
  KlvCSS = new TKlvCssKlv(FOwner.get());
  KlvPHP = new TKlvPHPKlv(FOwner.get());
  KlvPerl = new TKlvPerlKlv(FOwner.get());
  KlvJava = new TKlvJavaKlv(FOwner.get());
  KlvJS = new TKlvJScriptKlv(FOwner.get());
  KlvVBS = new TKlvVBScriptKlv(FOwner.get());
}

TKlvSharedHighlighters::~TKlvSharedHighlighters() = default;

// The comparison is exact, so "js" finds KlvJS while "JS" or an empty name falls through to
// nullptr, which callers must expect.
TKlvCustomHighlighter* TKlvSharedHighlighters::ByName(const std::string& Name) const {
  const struct {
    const char* Name;
    TKlvCustomHighlighter* Highlighter;
  } Names[] = {{"html", KlvHTML}, {"xml", KlvXML},   {"vrml", KlvVrml}, {"css", KlvCSS}, {"php", KlvPHP},
               {"perl", KlvPerl}, {"java", KlvJava}, {"js", KlvJS},     {"vbs", KlvVBS}};
  for (const auto& N : Names)
    if (Name == N.Name) return N.Highlighter;
  return nullptr;
}

void TKlvSharedHighlighters::ConfigureHtmlMulti(TKlvMultiKlv* Multi) const {
  Multi->SetDefaultHighlighter(KlvHTML);
  Multi->SetDefaultLanguageName("HTML");
  const struct {
    const char* Name;
    const char* Start;
    const char* End;
    bool CaseSensitive;
    TKlvCustomHighlighter* Highlighter;
  } Schemes[] = {{"Css", "<style", "</style>", false, KlvCSS},
                 {"JavaScript", "<script", "</script>", false, KlvJS},
                 {"Php", "<\\?", "\\?>", false, KlvPHP}};
  for (const auto& D : Schemes) {
    TScheme* S = Multi->GetSchemes()->AddScheme();
    S->SetSchemeName(D.Name);
    S->SetCaseSensitive(D.CaseSensitive);
    // The markers are patterns, hence the escaped question mark in the Php row: <\? stands for the
    // two literal characters <?.
    S->SetStartExpr(D.Start);
    S->SetEndExpr(D.End);
    S->SetHighlighter(D.Highlighter);
  }
}

TKlvSharedHighlighters& SharedHighlighters() {
  // Never destroyed: the edit controls drawn through these instances live until the
  // process ends, and a highlighter freed by the exit handlers would call back into
  // windows whose thread state is already gone.
  static TKlvSharedHighlighters* Registry = new TKlvSharedHighlighters();
  return *Registry;
}
