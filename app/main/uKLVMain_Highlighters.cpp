// The highlighter of a document by its extension, and the "Highlighters" key: the nine
// language highlighters keep their attributes under one subkey each.
#include "app/parts/HostHighlighters.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Registry.h"
#include "highlight/KlvHighlighterPresets.h"

namespace {
// The language highlighters in the order the key is written and read, with their subkeys
// (the component name from its fourth character on).
struct TStored {
  TKlvCustomHighlighter* Highlighter;
  const char* SubKey;
};
std::vector<TStored> StoredHighlighters() {
  const TKlvSharedHighlighters& S = *klv::app::HostHighlighters().Shared;
  return {{S.KlvHTML, "HTML"}, {S.KlvXML, "XML"},   {S.KlvVrml, "Vrml"}, {S.KlvCSS, "CSS"}, {S.KlvPHP, "PHP"},
          {S.KlvPerl, "Perl"}, {S.KlvJava, "Java"}, {S.KlvJS, "JS"},     {S.KlvVBS, "VBS"}};
}
}  // namespace

TKlvCustomHighlighter* TfmKLVMain::SetHighlighterByExt(TfmEditor* Editor, const std::string& Ext) {
  const klv::app::THostHighlighters& H = klv::app::HostHighlighters();
  KlvMultiKlv = H.Multi;
  if (!Editor) return nullptr;
  klv::app::SetHighlighterByExt(Editor->seEditor, H, Ext);
  return Editor->seEditor->GetHighlighter();
}

void TfmKLVMain::SetHighlighterByExt(TfmEditor* Editor, TKlvCustomHighlighter* Given) {
  KlvMultiKlv = klv::app::HostHighlighters().Multi;
  if (Editor) klv::app::SetHighlighterByExt(Editor->seEditor, klv::app::HostHighlighters(), "", Given, true);
}

void TfmKLVMain::LoadHighlighters() {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (!Reg.KeyExists(KLVKeyPath("Highlighters"))) {
    ApplyDefaultSchemeHTML();
    ApplyDefaultSchemeXML();
    ApplyDefaultSchemeVrml();
    ApplyDefaultSchemeCSS();
    ApplyDefaultSchemePHP();
    ApplyDefaultSchemePerl();
    ApplyDefaultSchemeJava();
    ApplyDefaultSchemeJS();
    ApplyDefaultSchemeVBS();
    return;
  }
  // What is missing keeps the values it has.
  for (const TStored& S : StoredHighlighters())
    S.Highlighter->LoadFromRegistry(HKEY_CURRENT_USER, KLVKeyPath("Highlighters") + "\\" + S.SubKey);
}

void TfmKLVMain::SaveHighlighters() {
  for (const TStored& S : StoredHighlighters())
    S.Highlighter->SaveToRegistry(HKEY_CURRENT_USER, KLVKeyPath("Highlighters") + "\\" + S.SubKey);
}
