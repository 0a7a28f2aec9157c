/*
 * Builds the About box in code, formats the system and memory lines it shows, and hands the site
 * and mail links to the desktop. The constructor lays out the controls and hooks the events;
 * FormCreate then fills the labels that depend on the running machine. Enter, Escape and clicks on
 * the picture or plain labels all end in Close, which FormCloseQuery allows or refuses by the
 * shared flag AllowClose. The OK button raises that flag itself before closing. Texts are kept in
 * UTF-8 and converted to Windows-1251 on their way into captions.
 */
#include "app/dialogs/uAbout.h"

#include "app/services/KLVProgram.h"
#include "appbase/Pictures.h"
#include "classlib/Graphics.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/ShellOpen.h"
#include "platform/SystemInfo.h"

KLV_CLASS_IMPL(TfmAbout)

namespace {

// The label lies over the picture and takes its clicks, so it gets the picture's handler too.
// Being transparent, it lets the picture show through. Links replace OnClick after this returns.
TLabel* AddLabel(TfmAbout* Form, const std::string& Caption, int32_t X, int32_t Y) {
  auto* L = new TLabel(Form);
  L->SetCaption(Caption);
  L->SetLeft(X);
  L->SetTop(Y);
  L->SetTransparent(true);
  L->SetParent(Form);
  L->OnClick = MakeEvent(Form, &TfmAbout::Image2Click);
  return L;
}

// An underlined link with the hand cursor and a hint.
TLabel* AddLinkLabel(TfmAbout* Form, const std::string& Caption, int32_t X, int32_t Y, const std::string& Hint) {
  TLabel* L = AddLabel(Form, Caption, X, Y);
  L->GetFont()->SetStyle(TFontStyles{fsUnderline});
  L->GetFont()->SetColor(clBlue);
  L->SetCursor(crHandPoint);
  L->SetHint(Hint);
  L->SetShowHint(true);
  return L;
}

}  // namespace

const char* const KelvoraSiteUrl = "https://kelvora.org/";
const char* const kAboutDeveloper = "Команда Kelvora";
const char* const kAboutPlace = "Россия, Москва";
const char* const kAboutRights = "© 2026 Kelvora. Все права защищены.";
const char* const KelvoraAuthorEmail = "author@kelvora.org";

// A separator goes in before a digit when the count of digits left, that one included, is a
// multiple of three. For 16318464 that happens at I = 2 (six left) and I = 5 (three left), giving
// 16 318 464. The test I > 0 keeps 123 from starting with a separator.
std::string GroupThousands(uint64_t Value, char Separator) {
  std::string Digits = std::to_string(Value), Out;
  for (size_t I = 0; I < Digits.size(); ++I) {
    if (I > 0 && (Digits.size() - I) % 3 == 0) Out += Separator;
    Out += Digits[I];
  }
  return Out;
}

std::string SystemVersionText(const std::string& OsLabelUtf8, const std::string& KernelRelease) {
  std::string Text = "Linux";
  if (!KernelRelease.empty()) Text += " " + KernelRelease;
  // A distribution that names itself only "Linux" adds nothing.
  if (!OsLabelUtf8.empty() && OsLabelUtf8 != "Linux") Text += " (" + OsLabelUtf8 + ")";
  // The parts are joined in UTF-8 and converted once, at the end.
  return Cp1251(std::string_view(Text));
}

std::string GetWindowsVersionText() {
  return SystemVersionText(klv::platform::ReadOsLabel(), klv::platform::KernelRelease());
}

std::string MemoryText(uint64_t Kilobytes, char Separator) { return GroupThousands(Kilobytes, Separator) + " KB"; }

std::string GetPhysicalMemoryText() {
  // Whole kilobytes: the division drops any remainder. The fallback separator is the no-break
  // space as one Windows-1251 byte, so the result needs no conversion.
  return MemoryText(klv::platform::PhysicalMemoryBytes() / 1024, klv::platform::UserThousandsSeparator('\xA0'));
}

void OpenProjectSite() { klv::platform::ShellOpen(KelvoraSiteUrl); }

void WriteToAuthor() {
  std::string Address = "mailto:";
  Address += KelvoraAuthorEmail;
  klv::platform::ShellOpen(Address);
}

TfmAbout::TfmAbout(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmAbout");
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 448, 230);
  SetColor(TColor(0x00F4E7DA));
  // The form sees keys before the focused control does, so FormKeyDown works while the button has
  // the focus.
  SetKeyPreview(true);

  // The picture under everything, filling the box; a click on it closes the box.
  Image2 = new TImage(this);
  Image2->SetName("Image2");
  Image2->SetAlign(alClient);
  Image2->SetParent(this);
  klv::appbase::DrawAboutPicture(Image2->GetPicture()->GetBitmap(), 448, 230);
  Image2->OnClick = MakeEvent(this, &TfmAbout::Image2Click);

  lbTitle = AddLabel(this, "Kelvora", 24, 20);
  lbTitle->GetFont()->SetSize(22);
  lbTitle->GetFont()->SetStyle(TFontStyles{fsBold});
  AddLabel(this, Cp1251("Редактор для веб-разработчиков"), 26, 62);
  lbPlace = AddLabel(this, Cp1251(kAboutPlace), 26, 84);
  AddLabel(this, Cp1251("Разработчик:"), 26, 110);
  lbDeveloper = AddLabel(this, Cp1251(kAboutDeveloper), 130, 110);
  lbRights = AddLabel(this, Cp1251(kAboutRights), 26, 214);
  AddLabel(this, Cp1251("Система:"), 26, 140);
  lbWin = AddLabel(this, "", 130, 140);
  AddLabel(this, Cp1251("Память:"), 26, 160);
  lbMem = AddLabel(this, "", 130, 160);
  AddLabel(this, "E-mail:", 26, 180);
  lbEmail = AddLinkLabel(this, KelvoraAuthorEmail, 130, 180, Cp1251("Написать письмо"));
  lbEmail->OnClick = MakeEvent(this, &TfmAbout::lbEmailClick);
  AddLabel(this, "URL:", 26, 198);
  lbSite = AddLinkLabel(this, KelvoraSiteUrl, 130, 198, Cp1251("Перейти на сайт автора проекта"));
  lbSite->OnClick = MakeEvent(this, &TfmAbout::lbSiteClick);
  lbVerInfo = AddLabel(this, "", 300, 26);
  // Right alignment needs a fixed width: the text ends at 300 + 124 = 424, leaving the 24 pixels
  // that the title has on the left.
  lbVerInfo->SetAutoSize(false);
  lbVerInfo->SetWidth(124);
  lbVerInfo->SetAlignment(taRightJustify);

  imPhoto = new TImage(this);
  imPhoto->SetName("imPhoto");
  imPhoto->SetBounds(200, 80, 230, 138);
  imPhoto->SetVisible(false);
  imPhoto->SetParent(this);
  klv::appbase::DrawAboutPhoto(imPhoto->GetPicture()->GetBitmap(), 230, 138);

  btOK = new TButton(this);
  btOK->SetName("btOK");
  btOK->SetCaption("OK");
  btOK->SetBounds(448 - 96, 230 - 36, 80, 25);
  btOK->SetParent(this);
  btOK->OnClick = MakeEvent(this, &TfmAbout::btOKClick);

  OnCreate = MakeEvent(this, &TfmAbout::FormCreate);
  OnCloseQuery = MakeEvent(this, &TfmAbout::FormCloseQuery);
  OnKeyDown = MakeEvent(this, &TfmAbout::FormKeyDown);
  OnClick = MakeEvent(this, &TfmAbout::Image2Click);
}

void TfmAbout::CreateWnd() {
  TForm::CreateWnd();
  // The region needs a window handle, so it is set after the base call. The added 1 makes up for
  // the right and bottom edges, which such a region leaves out.
  SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, GetWidth() + 1, GetHeight() + 1, 18, 18), TRUE);
}

void TfmAbout::FormCreate(TObject*) {
  AllowClose = false;
  lbWin->SetCaption(GetWindowsVersionText());
  lbMem->SetCaption(GetPhysicalMemoryText());
  lbVerInfo->SetCaption(GetFileVersion());
}

void TfmAbout::FormCloseQuery(TObject*, bool& CanClose) { CanClose = AllowClose; }

void TfmAbout::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN || Key == VK_ESCAPE) Close();
}

void TfmAbout::Image2Click(TObject*) { Close(); }

// The address comes from the caption, so the letter goes to what the box shows.
void TfmAbout::lbEmailClick(TObject*) { klv::platform::ShellOpen("mailto:" + lbEmail->GetCaption()); }

void TfmAbout::lbSiteClick(TObject*) { klv::platform::ShellOpen(lbSite->GetCaption()); }

void TfmAbout::btOKClick(TObject*) {
  AllowClose = true;
  Close();
}
