// The host's editors on the demo form: the documents as THostDocuments sees them.
#include <cstdio>

#include "testhost/HostEditors.h"
#include "testhost/demo_form.h"

namespace klv::app {

namespace {

// Answers THostDocuments from the demo form, which does the work, so the bare form pointer has to
// stay valid as long as this object is used. Names and modified states are looked up by index,
// while line count, caret and go-to-line use the form's View and allow for its being null.
class TDemoDocuments : public THostDocuments {
 public:
  explicit TDemoDocuments(TfmDemo* Form) : FForm(Form) {}
  int32_t Count() override { return FForm->DocumentCount(); }
  std::string Name(int32_t Index) override { return FForm->Document(Index).FileName; }
  bool Modified(int32_t Index) override { return FForm->Document(Index).Editor->GetModified(); }
  int32_t Active() override { return FForm->ActiveDocument(); }
  void Activate(int32_t Index) override { FForm->ActivateDocument(Index); }
  void ReplaceAll(const std::string& Find, const std::string& Replace) override { FForm->ReplaceAll(Find, Replace); }
  int32_t LineCount() override { return FForm->View ? FForm->View->GetLines()->GetCount() : 0; }
  int32_t CaretLine() override { return FForm->View ? FForm->View->GetCaretY() : 1; }
  void GoToLine(int32_t Line) override {
    if (!FForm->View) return;
    FForm->View->SetCaretXY(BufferCoord(1, Line));
    FForm->View->EnsureCursorPosVisible();
  }
  bool Report() override { return FForm->Report; }

 private:
  TfmDemo* FForm;
};

}  // namespace

// The form becomes the owner of the result, so the caller need not delete it, and the adapter
// holding the form pointer goes with it.
THostEditors* CreateHostEditors(TfmDemo* Form) {
  return new THostEditors(Form, Form->miEdit, Form->miReplace, std::make_unique<TDemoDocuments>(Form));
}

}  // namespace klv::app
