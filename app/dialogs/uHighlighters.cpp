// The highlighting settings dialog (see uHighlighters.h).
#include "app/dialogs/uHighlighters.h"

#include <memory>

#include "aids/Comments.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"
#include "editor/KlvHighlighterMulti.h"
#include "highlight/KlvHighlighterPresets.h"
#include "highlight/KlvHighlighterShared.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmHighlighters)

namespace {

// The tab captions, which are also the languages' short names.
constexpr const char* kCaptions[TfmHighlighters::kPageCount] = {"HTML", "XML",  "Vrml", "CSS", "PHP",
                                                                "Perl", "Java", "JS",   "VBS"};

// A plain cast, so the preset languages must have the same order as the tabs. kCaptions and the
// table in PageHighlighter depend on that order too.
TKlvPresetLanguage LanguageOf(int Page) { return static_cast<TKlvPresetLanguage>(Page); }

// The attribute colour "none".
constexpr TColor kNoColor = clNone;

// Takes UTF-8 text and converts it for the control. The parent also owns the label, so no field
// has to keep it.
TLabel* NewLabel(TWinControl* Parent, const char* Utf8, int X, int Y) {
  auto* L = new TLabel(Parent);
  L->SetCaption(Cp1251(Utf8));
  L->SetBounds(X, Y, 120, 16);
  L->SetParent(Parent);
  return L;
}

}  // namespace

// Creates the controls and fills the two lists. The samples and highlighters come in FormCreate,
// and the stored preset choices only with LoadSchemeChoices.
TfmHighlighters::TfmHighlighters(TComponent* AOwner, IHighlightersHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmHighlighters");
  SetCaption(Cp1251("Подсветка синтаксиса"));
  SetClientWidth(560);
  SetClientHeight(420);
  btClose->SetCaption("&OK");
  HelpContext = 17;

  kcPageControl = new TkcPageControl(this);
  kcPageControl->SetName("kcPageControl");
  kcPageControl->SetBounds(8, 8, GetClientWidth() - 16, GetClientHeight() - 60);
  kcPageControl->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  kcPageControl->SetParent(this);

  for (int P = 0; P < kPageCount; ++P) {
    TPage& Page = Pages[size_t(P)];
    // The dialog owns the controls of all nine pages, so the suffix keeps their names apart:
    // cbStyle_PHP, cbStyle_Perl.
    const std::string Suffix = kCaptions[P];
    Page.Sheet = new TkcTabSheet(this);
    Page.Sheet->SetName("ts" + Suffix);
    Page.Sheet->SetCaption(Suffix);
    // Sheets join in the order of P, so the active page's index can be used directly as an index
    // into Pages.
    Page.Sheet->SetPageControl(kcPageControl);

    Page.seExample = new TKlvEdit(this);
    Page.seExample->SetName("seExample_" + Suffix);
    Page.seExample->SetBounds(8, 8, 520, 170);
    Page.seExample->SetParent(Page.Sheet);
    Page.seExample->SetReadOnly(true);
    // The sample is left out of the tab order but still takes clicks, which choose the element
    // under the caret.
    Page.seExample->SetTabStop(false);
    Page.seExample->GetFont()->SetName("Courier New");
    Page.seExample->OnClick = MakeEvent(this, &TfmHighlighters::seExampleClick);

    // The two drop-down lists, each under its label: the presets and the elements.
    auto NewList = [&](const char* Label, const std::string& Name, int Y, const std::vector<std::string>& Items,
                       TNotifyEvent OnChange) {
      // The label sits 18 pixels above its list: for the list at 206 it is at 188.
      NewLabel(Page.Sheet, Label, 8, Y - 18);
      auto* C = new TComboBox(this);
      C->SetName(Name + Suffix);
      C->SetStyle(csDropDownList);
      C->SetBounds(8, Y, 200, 21);
      C->SetDropDownCount(16);
      C->SetParent(Page.Sheet);
      for (const std::string& S : Items) C->GetItems()->Add(S);
      // Attached after the items are in, so filling the list cannot reach the handler.
      C->OnChange = OnChange;
      return C;
    };
    Page.cbStyle = NewList("Шаблоны", "cbStyle_", 206, PresetSchemeNames(LanguageOf(P)),
                           MakeEvent(this, &TfmHighlighters::cbStyleChange));
    Page.cbElements = NewList("Элементы", "cbElements_", 254, PresetElementNames(LanguageOf(P)),
                              MakeEvent(this, &TfmHighlighters::cbElementsChange));
    // Element 0 is selected from the start because FormCreate shows the attribute of element 0;
    // list and controls must agree before the first edit.
    Page.cbElements->SetItemIndex(0);

    NewLabel(Page.Sheet, "Стиль шрифта", 232, 188);
    struct TToggle {
      TCheckBox** Field;
      const char* Name;
      const char* Caption;
      const char* Hint;
    };
    // Each row holds the address of the page's field, so the loop below can create the box and
    // store it in the right member.
    const TToggle Toggles[] = {{&Page.sbBold, "sbBold_", "Ж", "Полужирный"},
                               {&Page.sbItalic, "sbItalic_", "К", "Курсив"},
                               {&Page.sbUnderline, "sbUnderline_", "Ч", "Подчеркнутый"},
                               {&Page.sbStrike, "sbStrike_", "З", "Перечеркнутый"}};
    int X = 232;
    for (const TToggle& T : Toggles) {
      auto* C = new TCheckBox(this);
      C->SetName(T.Name + Suffix);
      C->SetCaption(Cp1251(T.Caption));
      C->SetHint(Cp1251(T.Hint));
      C->SetBounds(X, 206, 40, 21);
      C->SetParent(Page.Sheet);
      // The four boxes share one handler. It need not know which was clicked, since ApplyControls
      // reads them all.
      C->OnClick = MakeEvent(this, &TfmHighlighters::sbBoldClick);
      *T.Field = C;
      X += 44;
    }

    NewLabel(Page.Sheet, "Цвет", 232, 236);
    struct TColourPanel {
      TPanel** Field;
      const char* Name;
      const char* Label;
      const char* Hint;
      int X;
    };
    const TColourPanel Panels[] = {{&Page.pnFore, "pnFore_", "Текст", "Цвет текста", 232},
                                   {&Page.pnBack, "pnBack_", "Фон", "Цвет фона", 320}};
    for (const TColourPanel& C : Panels) {
      NewLabel(Page.Sheet, C.Label, C.X, 256);
      auto* Pn = new TPanel(this);
      Pn->SetName(C.Name + Suffix);
      Pn->SetCaption("");
      Pn->SetBevelOuter(bvLowered);
      Pn->SetHint(Cp1251(C.Hint));
      Pn->SetCursor(crHandPoint);
      Pn->SetBounds(C.X, 274, 80, 24);
      Pn->SetParent(Page.Sheet);
      // One handler serves both panels and changes the colour of the one that sent the click.
      Pn->OnClick = MakeEvent(this, &TfmHighlighters::pnForeClick);
      *C.Field = Pn;
    }
  }
  // Runs after the base dialog's creation (every page control to its first page).
  OnCreate = MakeEvent(this, &TfmHighlighters::FormCreate);
}

// The instances belong to the shared set and are not freed here. They stand in tab order, and an
// index outside the pages gives nullptr.
TKlvCustomHighlighter* TfmHighlighters::PageHighlighter(int Page) {
  const TKlvSharedHighlighters& S = SharedHighlighters();
  TKlvCustomHighlighter* const All[kPageCount] = {S.KlvHTML, S.KlvXML,  S.KlvVrml, S.KlvCSS, S.KlvPHP,
                                                  S.KlvPerl, S.KlvJava, S.KlvJS,   S.KlvVBS};
  return Page >= 0 && Page < kPageCount ? All[Page] : nullptr;
}

// Element names are compared in the converted code page, so the literal is converted first. The
// answer is -1 when the language has no such element, which as a list index selects nothing.
int TfmHighlighters::SpaceElement(int Page) {
  const std::vector<std::string> Names = PresetElementNames(LanguageOf(Page));
  for (size_t I = 0; I < Names.size(); ++I)
    if (Names[I] == Cp1251("Пробелы")) return int(I);
  return -1;
}

// Needs the pages and lists from the constructor. It gives each sample its text and shared
// highlighter, then shows element 0 to match the index selected there.
void TfmHighlighters::FormCreate(TObject*) {
  SelectPageForActiveDocument();
  for (int P = 0; P < kPageCount; ++P) {
    TPage& Page = Pages[size_t(P)];
    TKlvCustomHighlighter* H = PageHighlighter(P);
    Page.seExample->SetAllText(H->GetSampleSource());
    Page.seExample->SetHighlighter(H);
    ShowAttribute(P, PresetElementAttri(LanguageOf(P), 0));
  }
}

void TfmHighlighters::SelectPageForActiveDocument() {
  TKlvCustomHighlighter* H = nullptr;
  std::string Key;
  // The order of the tests matters: ActiveDocument fills H and Key before H is looked at. On any
  // of these exits the active page stays as it is.
  if (!FHost || !FHost->ActiveDocument(H, Key) || !H || kcPageControl->GetPageCount() == 0) return;
  // The highlighter's language: the shared instance it is, HTML for the multi-language
  // one, else the component name from its fourth character on.
  std::string Language;
  // Identity is tried first, because it does not depend on component names.
  for (int P = 0; P < kPageCount && Language.empty(); ++P)
    if (PageHighlighter(P) == H) Language = kCaptions[P];
  if (Language.empty()) {
    // The first three characters are taken as a prefix, so a name such as KlvPHP gives PHP. A name
    // of three characters or fewer gives nothing and matches no tab.
    const std::string& Name = H->GetName();
    Language = dynamic_cast<TKlvMultiKlv*>(H) ? "html" : Name.size() > 3 ? Name.substr(3) : std::string();
  }
  // Both sides are compared in lower case, since the captions are written in mixed case, such as
  // Vrml.
  Language = LowerCase(Language);
  if (Language == "multiklv") Language = "html";
  for (int32_t I = 0; I < kcPageControl->GetPageCount(); ++I) {
    TkcTabSheet* Sheet = kcPageControl->GetPage(I);
    if (LowerCase(Sheet->GetCaption()) == Language) {
      kcPageControl->SetActivePage(Sheet);
      break;
    }
  }
  // Page 4 is PHP, counting from HTML at 0. Only a document that ended on the HTML page is moved
  // there; one with a highlighter page of its own keeps it.
  if (kcPageControl->GetActivePageIndex() == 0 && klv::aids::IsPHPDocument(Key)) kcPageControl->SetActivePageIndex(4);
}

// Only displays: it changes the controls and leaves the attribute untouched. A null attribute or a
// page out of range changes nothing.
void TfmHighlighters::ShowAttribute(int Page, TKlvHighlighterAttributes* Attri) {
  if (!Attri || Page < 0 || Page >= kPageCount) return;
  TPage& P = Pages[size_t(Page)];
  const TFontStyles Style = Attri->GetStyle();
  {
    // Setting a toggle reports a click; these are no user's changes.
    const bool Was = FShowing;
    // The earlier value is put back afterwards instead of false, so a call made while the flag is
    // already set does not clear it too early.
    FShowing = true;
    P.sbBold->SetChecked(Style.Contains(fsBold));
    P.sbItalic->SetChecked(Style.Contains(fsItalic));
    P.sbUnderline->SetChecked(Style.Contains(fsUnderline));
    P.sbStrike->SetChecked(Style.Contains(fsStrikeOut));
    FShowing = Was;
  }
  // An attribute without a colour is shown in the window's own colours, because a panel needs a
  // real colour to display.
  P.pnFore->SetColor(Attri->GetForeground() == kNoColor ? clWindowText : Attri->GetForeground());
  P.pnBack->SetColor(Attri->GetBackground() == kNoColor ? clWindow : Attri->GetBackground());
}

void TfmHighlighters::ShowElement(int Page) {
  if (Page < 0 || Page >= kPageCount) return;
  // The index is passed on even when nothing is selected; the controls change only if an attribute
  // comes back for it.
  const int32_t Element = Pages[size_t(Page)].cbElements->GetItemIndex();
  if (TKlvHighlighterAttributes* Attri = PresetElementAttri(LanguageOf(Page), Element)) ShowAttribute(Page, Attri);
}

// Compares the sender with the page's controls by address, so the names play no part. An unknown
// sender gives -1, which the handlers treat as nothing to do.
int TfmHighlighters::PageOf(TObject* Sender) const {
  for (int P = 0; P < kPageCount; ++P) {
    const TPage& Page = Pages[size_t(P)];
    // A new control with a handler has to be added to this list, or its events will be ignored.
    for (TObject* C :
         std::initializer_list<TObject*>{Page.seExample, Page.cbStyle, Page.cbElements, Page.sbBold, Page.sbItalic,
                                         Page.sbUnderline, Page.sbStrike, Page.pnFore, Page.pnBack})
      if (C == Sender) return P;
  }
  return -1;
}

void TfmHighlighters::cbElementsChange(TObject* Sender) { ShowElement(PageOf(Sender)); }

// Page must be valid; the callers check it. All six settings are written together, so the controls
// must already show the selected element. If they still showed another one, a click on bold would
// also copy that element's colours and other styles.
void TfmHighlighters::ApplyControls(int Page) {
  TPage& P = Pages[size_t(Page)];
  ApplyElementSettings(LanguageOf(Page), P.cbElements->GetItemIndex(), P.sbBold->GetChecked(), P.sbItalic->GetChecked(),
                       P.sbUnderline->GetChecked(), P.sbStrike->GetChecked(), P.pnFore->GetColor(),
                       P.pnBack->GetColor());
  // The page no longer shows a preset.
  P.cbStyle->SetItemIndex(P.cbStyle->GetItems()->GetCount() - 1);
}

void TfmHighlighters::sbBoldClick(TObject* Sender) {
  // Without this test the first box set by ShowAttribute would write a mixture of new and old
  // settings into the attribute.
  if (FShowing) return;
  const int Page = PageOf(Sender);
  if (Page >= 0) ApplyControls(Page);
}

void TfmHighlighters::pnForeClick(TObject* Sender) {
  const int Page = PageOf(Sender);
  // PageOf also recognises controls that are not panels, so the type is checked separately.
  auto* Panel = dynamic_cast<TPanel*>(Sender);
  if (Page < 0 || !Panel) return;
  // Without a host there is no colour dialog and the panel keeps its colour, but the settings are
  // still applied.
  if (FHost) Panel->SetColor(FHost->ExecuteColorDialog(Panel->GetColor()));
  // A cancelled colour dialog still writes the controls into the attribute.
  ApplyControls(Page);
}

void TfmHighlighters::cbStyleChange(TObject* Sender) {
  const int Page = PageOf(Sender);
  if (Page < 0) return;
  // The last item (custom) names no scheme: nothing is applied.
  ApplyScheme(LanguageOf(Page), Pages[size_t(Page)].cbStyle->GetItemIndex());
  // A scheme may have changed the selected element's attribute, so the toggles and panels are read
  // again. Otherwise the next click would write the old values over the new scheme.
  ShowElement(Page);
}

void TfmHighlighters::seExampleClick(TObject* Sender) {
  // The element is selected first because ShowElement reads the list's index. It has to be called
  // here, since setting that index does not trigger cbElementsChange.
  SelectElementAtCaret(dynamic_cast<TKlvEdit*>(Sender));
  ShowElement(kcPageControl->GetActivePageIndex());
}

void TfmHighlighters::SelectElementAtCaret(TKlvEdit* Edit) {
  const int Page = kcPageControl->GetActivePageIndex();
  if (Page < 0 || Page >= kPageCount) return;
  int32_t Found = -1;
  std::string Token;
  TKlvHighlighterAttributes* Attri = nullptr;
  // A null editor, a caret without a token and a token without an attribute all skip the search
  // and end at the fallback below.
  if (Edit && Edit->GetHighlighterAttriAt(Edit->GetCaretXY(), Token, Attri) && Attri) {
    const int32_t Count = Pages[size_t(Page)].cbElements->GetItems()->GetCount();
    // Attributes are matched by address, which works because the sample draws with the same shared
    // highlighter that the presets describe. The search stops at the first match.
    for (int32_t I = 0; I < Count && Found < 0; ++I)
      if (PresetElementAttri(LanguageOf(Page), I) == Attri) Found = I;
  }
  // With no match the whitespace element is chosen. If the language lacks that too, the index is
  // -1 and nothing is selected.
  Pages[size_t(Page)].cbElements->SetItemIndex(Found >= 0 ? Found : SpaceElement(Page));
}

void TfmHighlighters::LoadSchemeChoices() {
  klv::app::TSchemeIndexes Counts{};
  // The number of items in each preset list goes to the reader in page order, so each stored index
  // can be judged against its own list.
  for (int P = 0; P < kPageCount; ++P) Counts[size_t(P)] = Pages[size_t(P)].cbStyle->GetItems()->GetCount();
  const klv::app::TSchemeChoicesRead Read = klv::app::ReadSchemeChoices(Counts);
  // Showing the last choice applies nothing (setting an index reports no change).
  for (int P = 0; P < kPageCount; ++P) Pages[size_t(P)].cbStyle->SetItemIndex(Read.Indexes[size_t(P)]);
  FDamaged = Read.Damaged;
}

// Takes the indexes in the same page order as LoadSchemeChoices. A page edited by hand is stored
// with its last item, which ApplyControls selected.
void TfmHighlighters::SaveSchemeChoices() {
  klv::app::TSchemeIndexes Indexes{};
  for (int P = 0; P < kPageCount; ++P) Indexes[size_t(P)] = Pages[size_t(P)].cbStyle->GetItemIndex();
  klv::app::WriteSchemeChoices(Indexes);
}

// Host is taken by reference, so the dialog opened here always has one; the null checks in the
// handlers serve dialogs constructed directly.
void ShowHighlightersDialog(TComponent* Owner, IHighlightersHost& Host) {
  struct TFree {
    // The dialog is released through TObject::Free, so unique_ptr needs its own deleter. It runs
    // on every way out, exceptions included.
    void operator()(TObject* O) const { TObject::Free(O); }
  };
  std::unique_ptr<TfmHighlighters, TFree> Dialog(new TfmHighlighters(Owner, &Host));
  Dialog->AfterConstruction();
  // Must come before Save is created. If reading fails with an exception, nothing is written, and
  // the stored choices are not replaced by those of a half-prepared dialog.
  Dialog->LoadSchemeChoices();
  // The choices are kept however the dialog closes, also when showing it failed.
  struct TSave {
    TfmHighlighters* D;
    // Save is declared after Dialog and so is destroyed before it, which means the lists still
    // exist when their indexes are read.
    ~TSave() { D->SaveSchemeChoices(); }
  } Save{Dialog.get()};
  Dialog->ShowModal();
}
