// The highlighting settings dialog: nine pages, one per language highlighter, that change
// the colours and font styles of the process's shared highlighter instances directly, so
// that the page's sample and every document drawn with that highlighter (also through the
// multi-language one) repaint at once. There is nothing to apply or cancel. The dialog
// itself stores only which preset scheme each page last showed (key "HLSchemas").
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/services/HighlighterSchemeChoices.h"
#include "appbase/uDialog.h"
#include "classlib/Graphics.h"

class TCheckBox;
class TComboBox;
class TKlvEdit;
class TKlvCustomHighlighter;
class TKlvHighlighterAttributes;
class TkcPageControl;
class TkcTabSheet;

// What the dialog asks of the main window.
class IHighlightersHost {
 public:
  virtual ~IHighlightersHost() = default;
  // The active document: false when there is none; else its edit control's highlighter
  // (nullptr for none) and its document key.
  virtual bool ActiveDocument(TKlvCustomHighlighter*& Highlighter, std::string& Key) = 0;
  // The main window's colour dialog opened on Initial: the colour chosen, or Initial when
  // the user cancels.
  virtual TColor ExecuteColorDialog(TColor Initial) = 0;
};

class TfmHighlighters : public TfmDialog {
  KLV_CLASS(TfmHighlighters, TfmDialog)
 public:
  // Host stays the caller's and must outlive the dialog.
  TfmHighlighters(TComponent* AOwner, IHighlightersHost* Host);

  static constexpr int kPageCount = klv::app::kSchemeLanguageCount;

  // The controls of one page; the page's index is its language number.
  struct TPage {
    TkcTabSheet* Sheet = nullptr;
    TKlvEdit* seExample = nullptr;    // read-only sample through the shared highlighter
    TComboBox* cbStyle = nullptr;     // preset schemes, "Настраиваемый" last
    TComboBox* cbElements = nullptr;  // the language's elements
    TCheckBox* sbBold = nullptr;
    TCheckBox* sbItalic = nullptr;
    TCheckBox* sbUnderline = nullptr;
    TCheckBox* sbStrike = nullptr;
    TPanel* pnFore = nullptr;  // its colour is the text colour shown and edited
    TPanel* pnBack = nullptr;
  };
  TkcPageControl* kcPageControl = nullptr;
  std::array<TPage, kPageCount> Pages;

  // The lists' item indexes from "HLSchemas" (no preset is applied: the lists only show
  // the last choice). A damaged value leaves its list on item 0 and is named here.
  void LoadSchemeChoices();
  const std::vector<std::string>& DamagedSchemeChoices() const { return FDamaged; }
  // All nine indexes written, creating the key; nothing reported when it cannot be.
  void SaveSchemeChoices();

  // The handlers of every page (the sender tells the page).
  void FormCreate(TObject* Sender);
  void cbElementsChange(TObject* Sender);
  void sbBoldClick(TObject* Sender);  // any of the four style toggles
  void pnForeClick(TObject* Sender);  // either colour panel
  void cbStyleChange(TObject* Sender);
  void seExampleClick(TObject* Sender);

  // The page of the active document's highlighter (HTML for none, or for a document
  // without a highlighter; PHP for an HTML-family PHP document).
  void SelectPageForActiveDocument();
  // One attribute into a page's toggles and colour panels.
  void ShowAttribute(int Page, TKlvHighlighterAttributes* Attri);
  // The page's selected element into its controls; nothing without a selection.
  void ShowElement(int Page);
  // Selects the element of the token at Edit's caret on the active page ("Пробелы" when
  // there is none or it is not one of the page's elements).
  void SelectElementAtCaret(TKlvEdit* Edit);

  // The language's shared highlighter.
  static TKlvCustomHighlighter* PageHighlighter(int Page);
  // The element list's "Пробелы" item of a page.
  static int SpaceElement(int Page);

 private:
  int PageOf(TObject* Sender) const;
  void ApplyControls(int Page);
  IHighlightersHost* FHost;
  std::vector<std::string> FDamaged;
  bool FShowing = false;  // the toggles are being set from an attribute, not clicked
};

// The main window's command "Подсветка &синтаксиса...": creates the dialog, loads the
// scheme choices, shows it modally, saves the scheme choices however it was closed, and
// frees it.
void ShowHighlightersDialog(TComponent* Owner, IHighlightersHost& Host);
