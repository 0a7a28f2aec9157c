// The recode dialog: nine conversions of the selection between Cyrillic code pages and
// numeric character references, the last between any two pages picked in two lists. It
// opens with that last one chosen, from WIN to WIN; a change of either list chooses it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "aids/RecodeTables.h"
#include "aids/uCodePageConvertor.h"
#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TkdPickEdit;

class TfmRecode : public TfmDialog {
  KLV_CLASS(TfmRecode, TfmDialog)
 public:
  explicit TfmRecode(TComponent* AOwner);

  TLabel* lbTitle = nullptr;  // "Перекодировка текста"
  TRadioButton* rbAnsi2Koi8r = nullptr;
  TRadioButton* rbAnsi2Koi8u = nullptr;
  TRadioButton* rbKoi8r2Ansi = nullptr;
  TRadioButton* rbKoi8u2Ansi = nullptr;
  TRadioButton* rbIso2Ansi = nullptr;
  TRadioButton* rbOem2Ansi = nullptr;
  TRadioButton* rbRus2Iso8859 = nullptr;
  TRadioButton* rbIso88592Rus = nullptr;
  TRadioButton* rbListChoose = nullptr;
  // The nine in the order of klv::aids::TRecodeOption.
  std::array<TRadioButton*, 9> Options{};
  TkdPickEdit* peCPageFrom = nullptr;  // "ALT", "ISO", "KOI", "MAC", "WIN": position = page
  TkdPickEdit* peCPageTo = nullptr;
  TLabel* lbArrow = nullptr;  // ">>"
  TButton* btOk = nullptr;    // "&OK"; btClose cancels

  // After the base's set-up: both lists on "WIN", which chooses the list conversion.
  void FormCreate(TObject* Sender);
  void AfterConstruction();
  void peCPageFromChange(TObject* Sender);
  void rbAnsi2Koi8rDblClick(TObject* Sender);

  // The first chosen option in the order of the nine.
  klv::aids::TRecodeOption SelectedOption() const;
  // The page a list names (its item's position); an unknown text gives a page outside the
  // five, which converts to nothing.
  klv::aids::TCodePage FromPage() const;
  klv::aids::TCodePage ToPage() const;
  // The two lists set to those pages' items (as the user picks them), and their texts.
  void ChoosePages(klv::aids::TCodePage From, klv::aids::TCodePage To);
  std::string FromText() const;
  std::string ToText() const;
  // The text converted by the chosen option, where it lies when it changes bytes one for
  // one (a whole document given costs no second copy); the list conversion takes its two
  // pages from Convertor, which keeps no copy of the text.
  std::string Apply(std::string Text, klv::aids::TCodePageConvertor& Convertor) const;
};
