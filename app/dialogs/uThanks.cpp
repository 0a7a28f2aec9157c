/*
 * Builds a dialog with two tabbed pages of text labels, each page ending in an underlined address
 * that starts a letter when clicked. The constructor creates everything through two helpers: one
 * places a plain label, the other dresses such a label as a link. Both click handlers lead to one
 * function that takes the address from the label's caption, so the text on screen is also the
 * recipient.
 */
#include "app/dialogs/uThanks.h"

#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/ShellOpen.h"

KLV_CLASS_IMPL(TfmThanks)

namespace {

// The form owns the label and the page shows it. The width stops short of the page's right edge:
// with a client width of 400 the label ends at 12 + 352 = 364, while the page control is 384 wide.
TLabel* PageLabel(TfmThanks* Form, TWinControl* Page, const std::string& Caption, int32_t Y) {
  auto* L = new TLabel(Form);
  L->SetCaption(Caption);
  L->SetBounds(12, Y, Form->GetClientWidth() - 48, 16);
  L->SetParent(Page);
  return L;
}

TLabel* MailLabel(TfmThanks* Form, TWinControl* Page, const std::string& Address, int32_t Y) {
  TLabel* L = PageLabel(Form, Page, Address, Y);
  // Autosizing replaces the full-row width set by PageLabel, so the hand cursor and the click
  // belong to the address itself.
  L->SetAutoSize(true);
  L->GetFont()->SetStyle(TFontStyles{fsUnderline});
  L->GetFont()->SetColor(clBlue);
  L->SetCursor(crHandPoint);
  L->SetHint(Cp1251("Написать письмо"));
  return L;
}

// The caption goes into the mailto address unchanged, so it must stay a bare address without any
// added words.
void WriteLetter(TLabel* Label) { klv::platform::ShellOpen("mailto:" + Label->GetCaption()); }

}  // namespace

TfmThanks::TfmThanks(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmThanks");
  SetCaption(Cp1251("Благодарности"));
  HelpContext = 2;

  pcMain = new TkcPageControl(this);
  pcMain->SetName("pcMain");
  // Starting at 8 with a height 60 less than the client's, the pages leave a strip of 52 pixels
  // below them; the anchors keep it when the form is resized.
  pcMain->SetBounds(8, 8, GetClientWidth() - 16, GetClientHeight() - 60);
  pcMain->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  pcMain->SetParent(this);
  tsSpecial = new TkcTabSheet(this);
  tsSpecial->SetName("tsSpecial");
  tsSpecial->SetPageControl(pcMain);
  tsSpecial->SetCaption(Cp1251("Особая"));
  tsOthers = new TkcTabSheet(this);
  tsOthers->SetName("tsOthers");
  tsOthers->SetPageControl(pcMain);
  tsOthers->SetCaption(Cp1251("Другие"));

  TLabel* Heading = PageLabel(this, tsSpecial, Cp1251("Особая благодарность"), 10);
  Heading->GetFont()->SetStyle(TFontStyles{fsBold});
  PageLabel(this, tsSpecial, Cp1251("За первые отзывы, терпение и много найденных ошибок"), 40);
  PageLabel(this, tsSpecial, Cp1251("Первым пользователям программы"), 64);
  PageLabel(this, tsSpecial, Cp1251("Россия"), 84);
  Label2 = MailLabel(this, tsSpecial, "users@kelvora.org", 110);
  Label2->SetName("Label2");
  Label2->OnClick = MakeEvent(this, &TfmThanks::Label2Click);

  Heading = PageLabel(this, tsOthers, Cp1251("Другие благодарности"), 10);
  Heading->GetFont()->SetStyle(TFontStyles{fsBold});
  PageLabel(this, tsOthers, Cp1251("Всем, кто присылал пожелания и сообщения об ошибках"), 40);
  lbEmail = MailLabel(this, tsOthers, "feedback@kelvora.org", 70);
  lbEmail->SetName("lbEmail");
  lbEmail->OnClick = MakeEvent(this, &TfmThanks::lbEmailClick);
}

void TfmThanks::Label2Click(TObject*) { WriteLetter(Label2); }

void TfmThanks::lbEmailClick(TObject*) { WriteLetter(lbEmail); }

void ShowThanks(TComponent* Owner) { ShowDialogOnce<TfmThanks>(Owner); }
