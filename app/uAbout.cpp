/*
 * Builds a fixed-size box in code and fills in its system, memory and version texts later, when
 * FormCreate runs. Clicks, Enter and Esc ask to close through Close(), and FormCloseQuery answers
 * with AllowClose. FormCreate clears that flag and btOKClick sets it, so the OK button gets
 * through where the other ways are refused.
 */
#include "app/uAbout.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>

#include "app/uKLVMain.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmAbout)

namespace {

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

}  // namespace

std::string GroupThousands(uint64_t Value) {
  std::string Digits = std::to_string(Value), Out;
  for (size_t I = 0; I < Digits.size(); ++I) {
    // A blank goes before a digit when the digits left, itself included, are a multiple of three:
    // 16318464 gets one at index 2 and 5. I > 0 keeps 318 from starting with a blank.
    if (I > 0 && (Digits.size() - I) % 3 == 0) Out += ' ';
    Out += Digits[I];
  }
  return Out;
}

std::string GetWindowsVersionText() {
  utsname U{};
  int Major = 0, Minor = 0;
  // Reads the first two numbers, so "6.1.0-13" gives 6 and 1; if uname fails both stay 0.
  if (uname(&U) == 0) std::sscanf(U.release, "%d.%d", &Major, &Minor);
  return Format("%s %d.%d", {std::string("Linux"), Major, Minor});
}

std::string GetPhysicalMemoryText() {
  struct sysinfo Info {};
  uint64_t Bytes = 0;
  // totalram counts units of mem_unit bytes; widening it first keeps the product in 64 bits. A
  // failed call gives "0 KB".
  if (sysinfo(&Info) == 0) Bytes = uint64_t(Info.totalram) * Info.mem_unit;
  return GroupThousands(Bytes / 1024) + " KB";
}

TfmAbout::TfmAbout(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmAbout");
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 448, 230);
  SetColor(TColor(0x00F4E7DA));
  SetKeyPreview(true);

  lbTitle = AddLabel(this, "Kelvora", 24, 20);
  lbTitle->GetFont()->SetSize(22);
  lbTitle->GetFont()->SetStyle(TFontStyles{fsBold});
  AddLabel(this, Cp1251("Редактор для веб-разработчиков"), 26, 62);
  AddLabel(this, Cp1251("Разработчик:"), 26, 110);
  AddLabel(this, Cp1251("Система:"), 26, 140);
  lbWin = AddLabel(this, "", 130, 140);
  AddLabel(this, Cp1251("Память:"), 26, 160);
  lbMem = AddLabel(this, "", 130, 160);
  lbVerInfo = AddLabel(this, "", 300, 26);
  lbVerInfo->SetAutoSize(false);
  lbVerInfo->SetWidth(124);
  lbVerInfo->SetAlignment(taRightJustify);

  imPhoto = new TImage(this);
  imPhoto->SetName("imPhoto");
  imPhoto->SetBounds(200, 80, 230, 138);
  imPhoto->SetVisible(false);
  imPhoto->SetParent(this);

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
  // Needs the window handle, so the base call comes first. CreateRoundRectRgn leaves out the right
  // and bottom edge, hence the + 1; SetWindowRgn takes over the region, so it is not deleted here.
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

void TfmAbout::btOKClick(TObject*) {
  // Must be set before Close(), whose query reads it.
  AllowClose = true;
  Close();
}
