// The dialog of the comment command (see uComment.h).
#include "aids/uComment.h"

#include "aids/Comments.h"
#include "aids/DialogControls.h"
#include "platform/CodePages.h"

// Builds the dialog of five comment styles and rewrites a text by what it shows. Propose sets the
// title and the option from the selection's leading mark or, failing that, from the language;
// Apply reads both back from the controls. No other copy of mode or style is kept, so whatever the
// user changes in between counts.
KLV_CLASS_IMPL(TfmComment)

using namespace klv::aids;

namespace {
// More than captions: IsUncommentMode compares the title with the second text, so the two must
// stay different.
const char* const kCommentTitle = "Закомментировать блок текста";
const char* const kUncommentTitle = "Раскомментировать блок текста";
}  // namespace

TfmComment::TfmComment(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmComment");
  SetCaption(Cp1251("Закомментировать блок"));
  HelpContext = 12;
  SetClientWidth(320);
  SetClientHeight(210);
  lbTitle = AddDialogLabel(this, "lbTitle", Cp1251(kCommentTitle), 12, 10, 296);
  static const struct {
    const char* Name;
    const char* Caption;
    const char* Mark;
  } kStyles[5] = {{"rb1", "PHP, Perl, VRML", "#"},
                  {"rb2", "PHP, VRML, JScript ", "//"},
                  {"rb3", "PHP, CSS, Java", "/* */"},
                  {"rb4", "HTML, XML ", "<!-- -->"},
                  {"rb5", "VBScript ", "'"}};
  // Same order as kStyles, and the index plus 1 is the style number that SetStyle and GetStyle
  // use.
  TRadioButton** Buttons[5] = {&rb1, &rb2, &rb3, &rb4, &rb5};
  for (int I = 0; I < 5; ++I) {
    const int32_t Top = 34 + I * 24;
    *Buttons[I] = AddDialogOption(this, kStyles[I].Name, kStyles[I].Caption, 24, Top, 170);
    (*Buttons[I])->OnDblClick = MakeEvent(this, &TfmComment::rb1DblClick);
    lbMarks[size_t(I)] = AddDialogLabel(this, std::string("lbMark") + char('1' + I), kStyles[I].Mark, 204, Top, 100);
  }
  btOk = AddConfirmButton("btOk", "&OK");
}

void TfmComment::SetUncommentMode(bool Uncomment) {
  lbTitle->SetCaption(Cp1251(Uncomment ? kUncommentTitle : kCommentTitle));
}

bool TfmComment::IsUncommentMode() const { return lbTitle->GetCaption() == Cp1251(kUncommentTitle); }

void TfmComment::SetStyle(int Style) {
  TRadioButton* Buttons[5] = {rb1, rb2, rb3, rb4, rb5};
  // A number outside 1 to 5 leaves the chosen option as it is.
  if (Style >= 1 && Style <= 5) Buttons[Style - 1]->SetChecked(true);
}

int TfmComment::GetStyle() const {
  const TRadioButton* Buttons[4] = {rb1, rb2, rb3, rb4};
  for (int I = 0; I < 4; ++I)
    if (Buttons[I]->GetChecked()) return I + 1;
  // Also the answer when no option is on.
  return 5;
}

void TfmComment::Propose(std::string_view SelectedText, std::string_view HighlighterName, bool IsPHP) {
  // 0 means no leading mark; "// a" gives 2, hence uncomment in style 2.
  const int Leading = LeadingCommentStyle(SelectedText);
  SetUncommentMode(Leading != 0);
  SetStyle(Leading ? Leading : DefaultCommentStyle(HighlighterName, IsPHP));
}

void TfmComment::rb1DblClick(TObject*) { btOk->Click(); }

std::string TfmComment::Apply(std::string_view Text) const {
  return IsUncommentMode() ? UncommentText(Text, GetStyle()) : CommentText(Text, GetStyle());
}
