// The new macro's name: the proposal and the stored names shown, the typed name taken on
// OK, nothing on Esc.
#include "aids/uNewMacro.h"

#include "aids/AidsDialogsTestUtil.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids::testutil;

// Runs AskMacroName twice, closed once with Enter and once with Esc. The call blocks in its modal
// loop, so OnIdle does the user's part from inside: it reads the dialog, types a name and presses
// the key.
class NewMacroDialog : public AidsDialogTest {};

TEST_F(NewMacroDialog, ShowsTheProposalAndTakesTheTypedName) {
  TStringList Stored;
  Stored.Add("one");
  Stored.Add("two");
  // Static, so the idle handler can write them while capturing Key alone.
  static std::string Caption, Proposed;
  static int32_t Listed = 0;
  for (UINT Key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(Key == VK_RETURN ? "OK" : "Cancel");
    std::string Name = Cp1251("Макрос 3");
    Application->OnIdle = [Key](TObject*, bool&) {
      auto* D = dynamic_cast<TfmNewMacro*>(Screen->GetActiveForm());
      // Idle may come while another form or none is active; the handler then waits for the next
      // one.
      if (!D) return;
      Caption = D->GetCaption();
      Proposed = D->GetMacroName();
      Listed = D->GetStored()->GetCount();
      D->SetMacroName(" my macro ");
      pt::KeyPress(Key);
    };
    const bool Ok = AskMacroName(Application, Name, &Stored);
    Application->OnIdle = nullptr;
    EXPECT_EQ(Caption, Cp1251("Новый макрос"));
    EXPECT_EQ(Proposed, Cp1251("Макрос 3"));
    EXPECT_EQ(Listed, 2);
    EXPECT_EQ(Ok, Key == VK_RETURN);
    EXPECT_EQ(Name, Ok ? " my macro " : Cp1251("Макрос 3")) << "taken as typed, not trimmed";
  }
}

}  // namespace
