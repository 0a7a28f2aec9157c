// The dialog of the comment command: five comment styles, proposed from the selection
// (a leading mark: uncomment in its style) or from the document's language, and the mode,
// comment or uncomment, kept in the title.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmComment : public TfmDialog {
  KLV_CLASS(TfmComment, TfmDialog)
 public:
  explicit TfmComment(TComponent* AOwner);

  TLabel* lbTitle = nullptr;  // "Закомментировать блок текста" or "Раскомментировать ..."
  TRadioButton* rb1 = nullptr;
  TRadioButton* rb2 = nullptr;
  TRadioButton* rb3 = nullptr;
  TRadioButton* rb4 = nullptr;
  TRadioButton* rb5 = nullptr;
  std::array<TLabel*, 5> lbMarks{};  // "#", "//", "/* */", "<!-- -->", "'"
  TButton* btOk = nullptr;           // "&OK"; btClose cancels

  // The mode lives in the title; it is read back from there.
  void SetUncommentMode(bool Uncomment);
  bool IsUncommentMode() const;
  // Style 1 to 5: the button of that style turned on.
  void SetStyle(int Style);
  // The style of the button that is on (rb1 1 ... rb4 4, otherwise 5).
  int GetStyle() const;
  // The mode and style the dialog opens with for a selected text: a text that begins with a
  // mark (after blanks) is uncommented in that mark's style; any other is commented in the
  // style of the document's highlighter (its component name, empty for none).
  void Propose(std::string_view SelectedText, std::string_view HighlighterName, bool IsPHP);
  // Every option's double click: OK.
  void rb1DblClick(TObject* Sender);
  // The selection rewritten in the dialog's mode and style.
  std::string Apply(std::string_view Text) const;
};
