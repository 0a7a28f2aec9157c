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
  TButton* btOK = nullptr;
  TImage* imPhoto = nullptr;    // hidden; shown when the box is opened with Shift held

  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void Image2Click(TObject* Sender);
  void btOKClick(TObject* Sender);

 protected:
  void CreateWnd() override;
};

// "Linux 6.1" from the running kernel; "%s %d.%d" like the other systems' texts.
std::string GetWindowsVersionText();
// The physical memory in kilobytes, thousands grouped, followed by " KB".
std::string GetPhysicalMemoryText();
// Thousands of a number grouped by blanks ("16 318 464").
std::string GroupThousands(uint64_t Value);
