// The shared highlighter instances: one instance of each language highlighter class,
// which every document's edit control, the multi-language highlighter and the
// highlighting settings draw through. The main window will own them; until it exists,
// this small registry owns them, and the colour-scheme presets act on the process's
// registry (SharedHighlighters).
#pragma once

#include <memory>
#include <string>

#include "classlib/Component.h"
#include "editor/KlvHighlighterMulti.h"
#include "highlight/KlvHighlighterCss.h"
#include "highlight/KlvHighlighterHtml.h"
#include "highlight/KlvHighlighterJScript.h"
#include "highlight/KlvHighlighterJava.h"
#include "highlight/KlvHighlighterPHP.h"
#include "highlight/KlvHighlighterPerl.h"
#include "highlight/KlvHighlighterVBScript.h"
#include "highlight/KlvHighlighterVrml97.h"
#include "highlight/KlvHighlighterXML.h"

class TKlvSharedHighlighters {
 public:
  TKlvSharedHighlighters();
  ~TKlvSharedHighlighters();
  TKlvSharedHighlighters(const TKlvSharedHighlighters&) = delete;
  TKlvSharedHighlighters& operator=(const TKlvSharedHighlighters&) = delete;

  // The owner of the instances (the main window's role).
  TComponent* Owner() const { return FOwner.get(); }

  // The instance for a short language name (html, xml, vrml, css, php, perl, java, js,
  // vbs), or nullptr.
  TKlvCustomHighlighter* ByName(const std::string& Name) const;

  // Makes Multi the application's HTML highlighter: HTML by default, with the parts
  // from <style to </style>, from <script to </script> and from <? to ?> handed to the
  // CSS, JavaScript and PHP instances (markers without regard to case; the rest of an
  // opening tag belongs to the part it opens).
  void ConfigureHtmlMulti(TKlvMultiKlv* Multi) const;

  // Owned by Owner(); named as the main window names its components.
  TKlvHTMLKlv* KlvHTML;
  TKlvXMLKlv* KlvXML;
  TKlvVrml97Klv* KlvVrml;
  TKlvCssKlv* KlvCSS;
  TKlvPHPKlv* KlvPHP;
  TKlvPerlKlv* KlvPerl;
  TKlvJavaKlv* KlvJava;
  TKlvJScriptKlv* KlvJS;
  TKlvVBScriptKlv* KlvVBS;

 private:
  std::unique_ptr<TComponent> FOwner;
};

// The process's registry, created on first use and kept until the process ends.
TKlvSharedHighlighters& SharedHighlighters();
