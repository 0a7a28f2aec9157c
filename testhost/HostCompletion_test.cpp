// The host's word completion: the distinct words of a document, and Ctrl+Space in any
// document opening the list of that document's words through the one shared proposal.
#include "testhost/HostCompletion.h"

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;

namespace {

class HostCompletionTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400);
    // E is a reference to the array's pointer, so the new control is stored in Edits itself.
    for (TKlvEdit*& E : Edits) {
      E = new TKlvEdit(nullptr);
      E->SetParent(Form.get());
      E->SetBounds(0, 0, 500, 300);
    }
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TOwned<TForm> Form;
  TKlvEdit* Edits[2] = {nullptr, nullptr};
};

TEST_F(HostCompletionTest, DistinctWordsAreSortedWithoutCase) {
  Edits[0]->GetLines()->SetText("beta alpha, Beta\r\nx = alpha_1 + a; Gamma(beta)\r\n");
  // The single letters x and a are too short to count, and the second "beta" is a repeat.
  // "alpha_1" stays whole because the underscore and the digit are identifier characters.
  EXPECT_EQ(klv::app::DistinctWords(Edits[0]), (std::vector<std::string>{"alpha", "alpha_1", "beta", "Beta", "Gamma"}));
  EXPECT_EQ(klv::app::DistinctWords(Edits[0], 2).size(), 2u);
}

TEST_F(HostCompletionTest, CtrlSpaceListsTheWordsOfTheDocumentItOpensIn) {
  TKlvCompletionProposal* P = klv::app::AttachHostCompletion(Form.get(), Edits[0], false);
  EXPECT_EQ(klv::app::AttachHostCompletion(Form.get(), Edits[1], false), P);
  EXPECT_EQ(P->EditorsCount(), 2);
  Edits[0]->GetLines()->SetText("first document words");
  Edits[1]->GetLines()->SetText("second text wo");
  // Both controls have the same bounds, so the first is hidden to leave the second one in view for
  // the focus.
  Edits[0]->SetVisible(false);
  Edits[1]->SetFocus();
  // The line has 14 characters, so column 15 is right behind "wo", the beginning that the list is
  // narrowed to.
  Edits[1]->SetCaretXY(BufferCoord(15, 1));
  Pump();
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_SPACE);
  pt::KeyUp(VK_CONTROL);
  Pump();
  ASSERT_TRUE(P->GetForm()->GetVisible());
  // The full list holds "second", "text" and "wo"; only the last begins with what stands before
  // the caret.
  EXPECT_EQ(P->GetItemList()->GetCount(), 3);
  EXPECT_EQ(P->GetForm()->GetShownList()->GetCount(), 1);
  EXPECT_EQ(P->GetForm()->GetShownList()->Get(0), "\\color{clGray}word\\column{}\\color{clWindowText}wo");
  pt::TypeText("r");
  Pump();
  // The list was filled when it opened, so the "wor" now in the text is not in it and nothing
  // matches.
  EXPECT_EQ(P->GetForm()->GetShownList()->GetCount(), 0);
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(P->GetForm()->GetVisible());
  // The typed letter went into the document too, and Escape did not take it back.
  EXPECT_EQ(Edits[1]->GetLines()->Get(0), "second text wor");
  // A document that closes leaves the proposal.
  TObject::Free(Edits[0]);
  EXPECT_EQ(P->EditorsCount(), 1);
}

}  // namespace
