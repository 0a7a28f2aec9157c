// The small controls the aids' dialogs place in code: labels, buttons, edits and option
// buttons, placed and parented at once; texts given in UTF-8 (Windows-1251 on screen), or
// already in Windows-1251 where a name comes with them.
#pragma once

#include <string>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"

namespace klv::aids {

inline TLabel* AddDialogLabel(TWinControl* Parent, const char* Utf8, int X, int Y, int W) {
  auto* L = new TLabel(Parent);
  L->SetCaption(Cp1251(Utf8));
  L->SetBounds(X, Y, W, 16);
  L->SetParent(Parent);
  return L;
}

inline TLabel* AddDialogLabel(TWinControl* Parent, const std::string& Name, const std::string& Caption, int32_t Left,
                              int32_t Top, int32_t Width) {
  auto* L = new TLabel(Parent);
  L->SetName(Name);
  L->SetCaption(Caption);
  L->SetBounds(Left, Top, Width, 16);
  L->SetParent(Parent);
  return L;
}

inline TRadioButton* AddDialogOption(TWinControl* Parent, const std::string& Name, const std::string& Caption,
                                     int32_t Left, int32_t Top, int32_t Width) {
  auto* Option = new TRadioButton(Parent);
  Option->SetName(Name);
  Option->SetCaption(Caption);
  Option->SetBounds(Left, Top, Width, 17);
  Option->SetParent(Parent);
  return Option;
}

inline TButton* AddDialogButton(TForm* Form, const char* Name, const char* Utf8, int X, int Y, int W = 90) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetCaption(Cp1251(Utf8));
  B->SetBounds(X, Y, W, 25);
  B->SetParent(Form);
  return B;
}

inline TEdit* AddDialogEdit(TForm* Form, const char* Name, int X, int Y, int W) {
  auto* E = new TEdit(Form);
  E->SetName(Name);
  E->SetBounds(X, Y, W, 21);
  E->SetParent(Form);
  return E;
}

}  // namespace klv::aids
