// The most-recently-used editor: posted values move to the top, the cap trims the tail,
// a sorted list takes new values in order, and the ellipsis raises its event.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdExEdtr.h"

namespace {

using namespace klv::classlib::testutil;

class MRUEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TkdMRUEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
  }
  void SetItems(std::initializer_list<const char*> Items) {
    Edit->GetItems()->Clear();
    for (const char* S : Items) Edit->GetItems()->Add(S);
  }
  std::string Items() {
    std::string R;
    for (int32_t I = 0; I < Edit->GetItems()->GetCount(); ++I) R += (I ? "," : "") + Edit->GetItems()->Get(I);
    return R;
  }
  void Post(const std::string& Text) {
    Edit->SetText(Text);
    Edit->SetModified(true);
    Edit->ValidateEdit();
  }
  TOwned<TForm> Form;
  TkdMRUEdit* Edit = nullptr;
};

TEST_F(MRUEditTest, PostedValuesMoveToTopWithinTheCap) {
  struct TCase {
    int32_t Max;
    bool Sorted;
    std::vector<std::string> Posts;
    const char* Expected;
  } const Cases[] = {
      {3, false, {"d"}, "d,a,b"},
      {3, false, {"d", "B"}, "b,d,a"},  // an existing entry moves up and keeps its text
      {3, false, {"c"}, "c,a,b"},
      {0, false, {"d", "e", "f"}, "f,e,d,a,b,c"},
      {3, false, {""}, "a,b,c"},  // an empty text is not remembered
      // A sorted list takes a new value in its sorted place, still capped.
      {4, true, {"bb"}, "a,b,bb,c"},
      {3, true, {"bb"}, "a,b,bb"},
      {3, true, {"C"}, "a,b,c"},
  };
  for (const TCase& C : Cases) {
    Edit->SetSorted(false);
    SetItems({"a", "b", "c"});
    Edit->SetMaxItemCount(C.Max);
    Edit->SetSorted(C.Sorted);
    for (const std::string& P : C.Posts) EXPECT_NO_THROW(Post(P));
    EXPECT_EQ(Items(), C.Expected) << C.Max << " " << C.Sorted << " " << C.Posts.back();
  }
}

TEST_F(MRUEditTest, CapSettingAndUnmodifiedValidation) {
  SetItems({"a", "b", "c", "d"});
  Edit->SetMaxItemCount(-5);
  EXPECT_EQ(Edit->GetMaxItemCount(), 0);
  EXPECT_EQ(Items(), "a,b,c,d");
  Edit->SetMaxItemCount(2);
  EXPECT_EQ(Items(), "a,b");
  Edit->SetText("z");
  Edit->SetModified(false);
  Edit->ValidateEdit();
  EXPECT_EQ(Items(), "a,b");
}

TEST_F(MRUEditTest, CtrlEnterRaisesTheEllipsisEventOnlyWithTheButton) {
  int32_t Clicks = 0;
  Edit->OnEllipsisClick = [&](TObject*) { ++Clicks; };
  Form->Show();
  Edit->SetFocus();
  Pump();
  auto CtrlEnter = [] {
    pt::KeyDown(VK_CONTROL);
    pt::KeyPress(VK_RETURN);
    pt::KeyUp(VK_CONTROL);
    Pump();
  };
  CtrlEnter();
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Edit->GetText(), "");  // the line feed was not typed
  Edit->SetShowEllipsis(false);
  CtrlEnter();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(MRUEditTest, ClickOnTheEllipsisRaisesItsEventAndOpensNoList) {
  SetItems({"a", "b"});
  int32_t Clicks = 0;
  Edit->OnEllipsisClick = [&](TObject*) { ++Clicks; };
  Form->Show();
  Edit->SetFocus();
  Pump();
  RECT W;
  GetWindowRect(Edit->GetHandle(), &W);
  pt::MouseClick(W.right - 6, (W.top + W.bottom) / 2);  // the far right button: the ellipsis
  Pump();
  EXPECT_EQ(Clicks, 1);
  TkdPopupPickListBox* L = Edit->GetPopupList();
  EXPECT_FALSE(L->HandleAllocated() && IsWindowVisible(L->GetHandle()));
  // The drop-down button beside it still opens the list.
  auto VD = Edit->CreateViewData(false);
  auto* M = dynamic_cast<TkdMRUEditViewData*>(VD.get());
  Edit->ButtonsToViewData(M);
  pt::MouseClick(W.right - 4 - M->Buttons[1].Width - M->Buttons[0].Width / 2, (W.top + W.bottom) / 2);
  Pump();
  EXPECT_TRUE(L->HandleAllocated() && IsWindowVisible(L->GetHandle()));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(MRUEditTest, EllipsisIsASecondButtonThatTakesTheGlyph) {
  auto VD = Edit->CreateViewData(false);
  auto* M = dynamic_cast<TkdMRUEditViewData*>(VD.get());
  ASSERT_NE(M, nullptr);
  Edit->ButtonsToViewData(M);
  ASSERT_EQ(M->ButtonCount, 2);
  EXPECT_EQ(M->Buttons[0].Kind, 1);  // arrow
  EXPECT_EQ(M->Buttons[1].Kind, 0);  // ellipsis
  TBitmap Glyph;
  Glyph.SetSize(8, 8);
  Edit->SetButtonGlyph(&Glyph);
  Edit->ButtonsToViewData(M);
  EXPECT_EQ(M->Buttons[0].Kind, 1);
  EXPECT_EQ(M->Buttons[1].Kind, 2);
  Edit->SetShowEllipsis(false);
  Edit->ButtonsToViewData(M);
  EXPECT_EQ(M->ButtonCount, 1);
}

}  // namespace
