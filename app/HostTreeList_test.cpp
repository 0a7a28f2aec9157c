// The host's reference panel: the tables as a sorted tree with state images by kind,
// hidden until shown, and F6's focus moves.
#include <gtest/gtest.h>

#include "app/HostTreeList.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "treelist/kdTL.h"

using namespace klv::classlib::testutil;

namespace {

class HostTreeListTest : public ControlTest {};

TEST_F(HostTreeListTest, TablesAreSortedWithStateImagesByKind) {
  auto Form = PlainForm(800, 600);
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  auto* Ref = new klv::app::THostTreeList(Form.get());
  TkdTreeList* T = Ref->GetTree();
  EXPECT_FALSE(Ref->GetShown());
  ASSERT_EQ(T->GetCount(), 4);
  // Built HTML, CSS, JS, PHP; sorted by caption.
  const char* Roots[] = {"CSS", "HTML", "JS", "PHP"};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(T->Items(I)->GetString(0), Roots[I]);
    EXPECT_EQ(T->Items(I)->GetStateIndex(), 0);
  }
  // Every sibling list is in order, and items carry their kind.
  for (TkdTreeListNode* N = T->GetFirstNode(); N; N = N->GetNext()) {
    if (TkdTreeListNode* S = N->GetNextSibling()) EXPECT_LE(AnsiCompareStr(N->GetString(0), S->GetString(0)), 0);
    if (N->GetCount() == 0) EXPECT_GT(N->GetStateIndex(), 0) << N->GetString(0);
  }
  EXPECT_EQ(T->Items(2)->GetFirstChild()->GetStateIndex(), 9);  // a JS object
  EXPECT_EQ(T->Items(3)->GetFirstChild()->GetStateIndex(), 5);  // a PHP function

  Form->Show();
  Edit->SetFocus();
  Pump();
  Ref->ToggleFocus(Edit);
  Pump();
  EXPECT_TRUE(Ref->GetShown());
  EXPECT_TRUE(T->Focused());
  EXPECT_GT(T->GetWidth(), 100);
  Ref->ToggleFocus(Edit);
  Pump();
  EXPECT_TRUE(Edit->Focused());
}

}  // namespace
