// The About box: a borderless rounded window centred on the screen with the program's
// name, version, system and memory. It is also the splash shown while the main window is
// made: while AllowClose is false nothing closes it.
#pragma once

#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TfmAbout : public TForm {
  KLV_CLASS(TfmAbout, TForm)
 public:
  explicit TfmAbout(TComponent* AOwner);

  bool AllowClose = false;
  TLabel* lbTitle = nullptr;
  TLabel* lbWin = nullptr;      // the operating system
  TLabel* lbMem = nullptr;      // the physical memory
  TLabel* lbVerInfo = nullptr;  // the program's version, right-aligned
  TLabel* lbEmail = nullptr;    // the author's address: a click writes a letter
  TLabel* lbSite = nullptr;     // the project's site: a click opens it
  TButton* btOK = nullptr;
  TImage* imPhoto = nullptr;  // hidden; shown when the box is opened with Shift held
  TImage* Image2 = nullptr;   // the picture that fills the box
  TLabel* lbPlace = nullptr;
  TLabel* lbDeveloper = nullptr;  // after "Разработчик:"
  TLabel* lbRights = nullptr;

  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void Image2Click(TObject* Sender);
  void btOKClick(TObject* Sender);
  void lbEmailClick(TObject* Sender);
  void lbSiteClick(TObject* Sender);

 protected:
  void CreateWnd() override;
};

// The project's site and the author's address, as the About box shows them.
extern const char* const KelvoraSiteUrl;
extern const char* const KelvoraAuthorEmail;
// The developer, the place and the rights the About box names (UTF-8).
extern const char* const kAboutDeveloper;
extern const char* const kAboutPlace;
extern const char* const kAboutRights;

// The system as the About box names it: "Linux", the kernel's release and, when the
// distribution names itself, its name in brackets ("Linux 6.1.0-18-amd64 (Debian GNU/Linux
// 12)"). Windows-1251; a character it cannot hold shows as '?'.
std::string SystemVersionText(const std::string& OsLabelUtf8, const std::string& KernelRelease);
// The same for the running system.
std::string GetWindowsVersionText();
// A number of kilobytes as the About box shows memory: thousands grouped by Separator,
// followed by " KB".
std::string MemoryText(uint64_t Kilobytes, char Separator);
// The physical memory in kilobytes, thousands grouped by the user's locale's separator
// (a no-break space where the locale groups with nothing), followed by " KB".
std::string GetPhysicalMemoryText();
// Thousands of a number grouped by Separator ("16 318 464").
std::string GroupThousands(uint64_t Value, char Separator = ' ');

// The main window's "Перейти на сайт проекта" and "Написать письмо автору": the site, and a
// letter to the author, handed to the desktop (shown normally).
void OpenProjectSite();
void WriteToAuthor();
