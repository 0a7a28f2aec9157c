// The small controls the aids' dialogs place in code: a label, a button and an edit, each
// with its text given in UTF-8 (Windows-1251 on screen), placed and parented at once.
#pragma once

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
