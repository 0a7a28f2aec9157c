// Shared by the fuzz targets of the edit control's companions: one edit control on the
// headless backend that lives for the whole run, and a check that aborts with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/Forms.h"
#include "editor/KlvEdit.h"

namespace klv::fuzz {

inline void Require(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "check failed: %s\n", What);
  std::abort();
}

struct TCompanionFixture {
  TCompanionFixture() {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 160, 60);  // small: painting is most of the cost
    Edit = new TKlvEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(0, 0, 160, 60);
    Form->Show();
  }
  TForm* Form;
  TKlvEdit* Edit;
};

inline TCompanionFixture& CompanionFixture() {
  static TCompanionFixture* F = new TCompanionFixture();  // lives for the whole run
  return *F;
}

}  // namespace klv::fuzz
