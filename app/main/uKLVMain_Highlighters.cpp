// The highlighter of a document by its extension, the highlighter menu that overrides it,
// and the "Highlighters" key: the nine language highlighters keep their attributes under
// one subkey each.
#include <algorithm>
#include <iterator>

#include "aids/Comments.h"
#include "app/parts/HostHighlighters.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/Registry.h"
#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/CodePages.h"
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

namespace {
// The highlighter menu's items in their order: name, caption, the language of the hint,
// and the highlighter each sets (none for the last).
struct THLItem {
  const char* Name;
  const char* Caption;
  const char* Language;
};
constexpr THLItem kHLItems[] = {{"kdHLHTML", "HTML", "HTML"},        {"kdHLXML", "XML", "XML"},
                                {"kdHLVrml", "Vrml", "Vrml"},        {"kdHLCSS", "CSS", "CSS"},
                                {"kdHLPHP", "PHP", "PHP"},           {"kdHLPerl", "Perl", "Perl"},
                                {"kdHLJava", "Java", "Java"},        {"kdHLJS", "JScript", "JScript"},
                                {"kdHLVBS", "VBScript", "VBScript"}, {"kdHLNone", "&Отменить", nullptr}};

// The highlighter an item of the menu sets ("HTML" and "PHP" both the multi-language one).
TKlvCustomHighlighter* HighlighterOfItem(const std::string& Name) {
  const klv::app::THostHighlighters& H = klv::app::HostHighlighters();
  const TKlvSharedHighlighters& S = *H.Shared;
  const std::pair<const char*, TKlvCustomHighlighter*> Sets[] = {
      {"kdHLHTML", H.Multi}, {"kdHLXML", S.KlvXML},   {"kdHLVrml", S.KlvVrml}, {"kdHLCSS", S.KlvCSS},
      {"kdHLPHP", H.Multi},  {"kdHLPerl", S.KlvPerl}, {"kdHLJava", S.KlvJava}, {"kdHLJS", S.KlvJS},
      {"kdHLVBS", S.KlvVBS}, {"kdHLNone", nullptr}};
  for (const auto& [Item, Highlighter] : Sets)
    if (Name == Item) return Highlighter;
  return nullptr;
}
}  // namespace

void TfmKLVMain::BuildHighlightersMenu() {
  mpHighlighters = new TkdBarPopupMenu(this);
  mpHighlighters->SetName("mpHighlighters");
  mpHighlighters->SetBarManager(kdBarManager);
  mpHighlighters->OnPopup = MakeEvent(this, &TfmKLVMain::mpHighlightersPopup);
  TkdBarButton** Items[] = {&kdHLHTML, &kdHLXML,  &kdHLVrml, &kdHLCSS, &kdHLPHP,
                            &kdHLPerl, &kdHLJava, &kdHLJS,   &kdHLVBS, &kdHLNone};
  for (size_t I = 0; I < std::size(kHLItems); ++I) {
    auto* B = new TkdBarButton(this);
    B->SetBarManager(kdBarManager);
    B->SetName(kHLItems[I].Name);
    B->SetCaption(Cp1251(kHLItems[I].Caption));
    B->SetHint(kHLItems[I].Language ? Cp1251("Подсветка ") + kHLItems[I].Language + Cp1251(" кода")
                                    : Cp1251("Отменить подсветку кода"));
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(1);
    B->SetAllowAllUp(true);
    B->OnClick = MakeEvent(this, &TfmKLVMain::kdHLHTMLClick);
    TkdBarItemLink* Link = mpHighlighters->ItemLinks()->Add();
    Link->SetItem(B);
    Link->SetBeginGroup(I + 1 == std::size(kHLItems));
    *Items[I] = B;
  }
  // One item for the View menu, the toolbar and the edit control's popup: its button
  // opens the dialog, its arrow the list.
  kdHighlightersButton = ButtonOf(kdHighlighters);
  kdHighlightersButton->SetButtonStyle(bsDropDown);
  kdHighlightersButton->SetDropDownMenu(mpHighlighters);
  TkdBarItemLink* OnBar = barEdit->ItemLinks()->Add();
  OnBar->SetItem(kdHighlightersButton);
  OnBar->SetBeginGroup(true);
  TkdBarItemLink* InPopup = pmEditor->ItemLinks()->Add();
  InPopup->SetItem(kdHighlightersButton);
  InPopup->SetBeginGroup(true);
}

void TfmKLVMain::mpHighlightersPopup(TObject*) {
  TkdBarButton* const Items[] = {kdHLHTML, kdHLXML,  kdHLVrml, kdHLCSS, kdHLPHP,
                                 kdHLPerl, kdHLJava, kdHLJS,   kdHLVBS, kdHLNone};
  for (TkdBarButton* B : Items) B->SetDown(false);
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  TKlvCustomHighlighter* Current = E->seEditor->GetHighlighter();
  const klv::app::THostHighlighters& H = klv::app::HostHighlighters();
  if (Current && Current == H.Multi) {
    kdHLHTML->SetDown(true);
    // One group: "PHP" down puts "HTML" up.
    if (klv::aids::IsPHPDocument(E->GetDocumentName())) kdHLPHP->SetDown(true);
    return;
  }
  if (!Current) {
    kdHLNone->SetDown(true);
    return;
  }
  for (TkdBarButton* B : Items)
    if (B != kdHLHTML && B != kdHLPHP && B != kdHLNone && HighlighterOfItem(B->GetName()) == Current) B->SetDown(true);
}

void TfmKLVMain::kdHLHTMLClick(TObject* Sender) {
  TfmEditor* E = ActiveEditor();
  auto* Item = dynamic_cast<TComponent*>(Sender);
  if (!E || !Item) return;
  const std::string Name = Item->GetName();
  const auto Known =
      std::find_if(std::begin(kHLItems), std::end(kHLItems), [&](const THLItem& I) { return Name == I.Name; });
  if (Known == std::end(kHLItems)) return;
  SetHighlighterByExt(E, HighlighterOfItem(Name));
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
