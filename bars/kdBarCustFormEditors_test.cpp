// The design-time editors under a test designer: the item-add dialog and the
// add-group-items dialog.
#include "bars/kdBarCustFormEditors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarCustTestUtil.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarSubItems.h"
#include "lookandfeel/kcPC.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::BarTest;
using klv::bars::testutil::LoopScript;
using klv::classlib::testutil::Pump;

// A designer that only counts what it is told.
class TTestDesigner : public TkdBarDesigner {
 public:
  // Keeps the pointer without taking ownership, so Selected may be compared but must not be
  // followed once the object is freed.
  void SelectObject(TPersistent* Object) override { Selected = Object; }
  // Refuses each request, so no command can be deleted through this designer.
  bool DeleteItem(TkdBarItem* Item) override { return false; }
  // Appends a fixed "1" without looking for a name already in use, so "kdBarGroup" becomes
  // "kdBarGroup1" on each call.
  std::string UniqueName(const std::string& BaseName) override { return BaseName + "1"; }
  void EditItem(TkdBarItem*) override {}
  // Lets a test check that one accepted dialog reports exactly one change and a cancelled one
  // reports none.
  void Modified() override { ++Modifications; }
  TPersistent* Selected = nullptr;
  int Modifications = 0;
};

// Runs each test with a designer installed and two more categories in the manager. The tests
// address "File" as category 1 and "Edit" as category 2, so adding another category before them
// would shift those numbers.
class DesignEditorsTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    SetBarDesigner(&Designer);
    Manager->Categories()->Add("File");
    Manager->Categories()->Add("Edit");
  }
  void TearDown() override {
    // The installed designer is a member of this fixture, so it is uninstalled before the base
    // class tears the form down and before the member itself is destroyed.
    SetBarDesigner(nullptr);
    BarTest::TearDown();
  }
  // Makes a button with a caption, a component name and a category. The name matters because the
  // dialogs propose or reject names by looking at those in use.
  TkdBarButton* Named(const std::string& Caption, const std::string& Name, int32_t Category) {
    TkdBarButton* B = Button(Caption);
    B->SetName(Name);
    B->SetCategory(Category);
    return B;
  }
  // Runs Body, which opens a modal dialog of type T, and hands that dialog to Act. Act has to
  // press OK or Cancel, because the modal call in Body returns only when the dialog closes.
  template <class T>
  void Answer(const std::function<void()>& Body, std::function<void(T*)> Act) {
    klv::bars::testutil::AnswerModal<T>(Body, std::move(Act));
  }
  TTestDesigner Designer;
};

TEST_F(DesignEditorsTest, TheItemAddDialogProposesAFreeNameForEachKindAndMakesTheItem) {
  // Occupies the first name for a button, so the proposal for that kind has to move on to
  // kdBarButton2 while the sub-item kind still gets number 1.
  Named("Old", "kdBarButton1", 0);
  std::vector<std::string> Kinds, Names;
  std::string Category;
  TkdBarItem* Made = nullptr;
  Answer<TkdBarItemAddEditor>([&] { Made = ShowItemAddEditor(Manager, 2); },
                              [&](TkdBarItemAddEditor* D) {
                                for (int32_t I = 0; I < D->ComboBox1->GetItems()->GetCount(); ++I)
                                  Kinds.push_back(D->ComboBox1->GetItems()->Get(I));
                                Category = D->ComboBox2->GetText();
                                // The rows are looked up by class name, so the test does not
                                // depend on the order in which the kinds are listed.
                                const int32_t Button = D->ComboBox1->GetItems()->IndexOf("TkdBarButton");
                                const int32_t Sub = D->ComboBox1->GetItems()->IndexOf("TkdBarSubItem");
                                D->ComboBox1->SetItemIndex(Sub);
                                // KindChanged is called directly after the index is set, in place
                                // of the user's choice in the combo box. The sub-item comes first,
                                // so the second call also proves that an earlier proposal is
                                // replaced.
                                D->KindChanged();
                                Names.push_back(D->Edit1->GetText());
                                D->ComboBox1->SetItemIndex(Button);
                                D->KindChanged();
                                Names.push_back(D->Edit1->GetText());
                                D->Edit2->SetText("&Print");
                                D->BOK->Click();
                              });
  EXPECT_NE(std::find(Kinds.begin(), Kinds.end(), "TkdBarButton"), Kinds.end());
  EXPECT_EQ(Category, "Edit") << "the category asked for";
  EXPECT_EQ(Names, (std::vector<std::string>{"kdBarSubItem1", "kdBarButton2"})) << "a free name for each kind";
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->ClassName(), "TkdBarButton");
  EXPECT_EQ(Made->GetName(), "kdBarButton2");
  EXPECT_EQ(Made->GetCaption(), "&Print");
  EXPECT_EQ(Made->GetCategory(), 2);
  // The new command belongs to the form, like one placed there by hand, and not to the dialog that
  // made it.
  EXPECT_EQ(Made->GetOwner(), Form.get());
  EXPECT_EQ(Designer.Modifications, 1);
}

TEST_F(DesignEditorsTest, ABadNameFreesTheNewItemAndTheDialogStaysOpenWithAFreshName) {
  Named("Old", "Taken", 0);
  // The count is taken before the dialog opens, so an item left behind by either failed attempt
  // would show up as a difference at the end.
  const int32_t Items = Manager->GetItemCount();
  bool StayedOpen = false;
  std::string Proposed;
  TkdBarItem* Made = nullptr;
  Answer<TkdBarItemAddEditor>([&] { Made = ShowItemAddEditor(Manager, 9); },
                              [&](TkdBarItemAddEditor* D) {
                                // The two names fail for different reasons: the first belongs to
                                // another component, the second contains spaces and is no
                                // identifier.
                                for (const char* Bad : {"Taken", "not a name"}) {
                                  D->Edit1->SetText(Bad);
                                  D->BOK->Click();
                                }
                                // A modal result of mrNone means that neither press of OK ended
                                // the dialog. It is read before Cancel is clicked, which sets a
                                // result of its own.
                                StayedOpen = D->GetModalResult() == mrNone;
                                Proposed = D->Edit1->GetText();
                                D->BCancel->Click();
                              });
  EXPECT_TRUE(StayedOpen);
  EXPECT_FALSE(Proposed.empty());
  EXPECT_NE(Proposed, "not a name");
  EXPECT_EQ(Made, nullptr);
  EXPECT_EQ(Manager->GetItemCount(), Items) << "the half-made items went";
  EXPECT_EQ(Designer.Modifications, 0);
}

TEST_F(DesignEditorsTest, TheGroupItemsDialogOffersOtherGroupsAndTheCommandsByCategory) {
  TkdBarButton* Open = Named("Open", "Open1", 1);
  TkdBarButton* Save = Named("Save", "Save1", 1);
  TkdBarButton* Undo = Named("Undo", "Undo1", 2);
  TkdBarGroup* Edited = Manager->CreateGroup();
  Edited->SetName("Mine");
  TkdBarGroup* Other = Manager->CreateGroup();
  Other->SetName("Theirs");
  // Save is already a member of the edited group, yet the list below still offers it. Membership
  // changes how a row is drawn, not whether it is there.
  Edited->Add(Save);
  auto* D = new TfrmAddGroupItems(Edited);
  // Takes ownership of the dialog, which is inspected without being run modally, and frees it when
  // the test ends.
  TOwned<TForm> Own(D);
  std::string Rows;
  for (int32_t I = 0; I < D->lbGroupItems->GetItems()->GetCount(); ++I)
    Rows += D->lbGroupItems->GetItems()->Get(I) + "|";
  EXPECT_EQ(Rows, "~< Groups >|Theirs|~File|Open|Save|~Edit|Undo|") << "the edited group is not offered";

  // Chosen: the header of File (nothing), Open, the other group and Undo.
  std::vector<TComponent*> Chosen;
  Answer<TfrmAddGroupItems>([&] { EXPECT_TRUE(ChooseGroupItems(Edited, Chosen)); },
                            [&](TfrmAddGroupItems* Dialog) {
                              // By the list checked above, row 1 is Theirs, 2 the File header, 3
                              // Open and 6 Undo. Four selected rows therefore yield three objects,
                              // in row order.
                              for (int32_t Row : {1, 2, 3, 6}) Dialog->lbGroupItems->SetSelected(Row, true);
                              Dialog->BOK->Click();
                            });
  EXPECT_EQ(Chosen, (std::vector<TComponent*>{Other, Open, Undo}));
  // Cancelled, nothing is chosen.
  Chosen.clear();
  Answer<TfrmAddGroupItems>([&] { EXPECT_FALSE(ChooseGroupItems(Edited, Chosen)); },
                            [](TfrmAddGroupItems* Dialog) { Dialog->BCancel->Click(); });
  EXPECT_TRUE(Chosen.empty());
}

TEST_F(DesignEditorsTest, AMemberAlreadyInTheGroupIsDrawnGreyed) {
  TkdBarButton* Open = Named("Open", "Open1", 1);
  TkdBarButton* Save = Named("Save", "Save1", 1);
  (void)Open;
  TkdBarGroup* Edited = Manager->CreateGroup();
  Edited->Add(Save);
  // No other group exists here, so the list has no groups header: row 0 is the File header, row 1
  // Open and row 2 Save.
  auto* D = new TfrmAddGroupItems(Edited);
  TOwned<TForm> Own(D);
  D->Show();
  // The list has to be painted before its pixels can be read.
  Pump();
  // The darkest pixel of the left half of a row (the caption's half), as R + G + B.
  auto Darkest = [&](int32_t Row) {
    const TRect R = D->lbGroupItems->ItemRect(Row);
    // Starts at white, the largest possible sum, so that any darker pixel lowers it.
    int Min = 3 * 255;
    for (int32_t X = R.left; X < (R.left + R.right) / 2; ++X)
      for (int32_t Y = R.top; Y < R.bottom; ++Y) {
        const uint32_t C = klv::platform::test::ClientPixel(D->lbGroupItems->GetHandle(), X, Y);
        // The three channels are added up, so the result is the same whichever of red and blue is
        // stored first.
        Min = std::min<int>(Min, static_cast<int>(((C >> 16) & 0xFF) + ((C >> 8) & 0xFF) + (C & 0xFF)));
      }
    return Min;
  };
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  // With a button face of 240, 240, 240 the sum is 720: black text gives about 0, below the limit
  // of 360, while greyed text must not fall below 720.
  const int FaceSum = GetRValue(Face) + GetGValue(Face) + GetBValue(Face);
  EXPECT_LT(Darkest(1), FaceSum / 2) << "Open is written in the window text colour";
  EXPECT_GE(Darkest(2), FaceSum) << "Save is a member: greyed, nothing darker than the button face";
}

TEST_F(DesignEditorsTest, TheSubMenuEditorHoldsTheMenuOpenBelowItAndDragsItAlong) {
  Form->SetBounds(20, 20, 400, 300);
  Form->Show();
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  File->ItemLinks()->Add()->SetItem(Named("New", "New1", 0));
  File->ItemLinks()->Add()->SetItem(Named("Close", "Close1", 0));
  ShowSubMenuEditor(File->ItemLinks());
  Pump();
  TkdBarSubMenuEditor* E = SubMenuEditor();
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(Manager->IsCustomizing()) << "the editor works in customizing mode";
  ASSERT_NE(CustomizingForm(), nullptr);
  EXPECT_EQ(CustomizingForm()->Pages->GetActivePage(), CustomizingForm()->CommandsPage);
  EXPECT_EQ(E->GetCaption(), "Brantholm SubMenu Editor");
  EXPECT_EQ(E->GetClientHeight(), 0) << "a caption without a client area";
  // Moves the editor to a known place before it is activated, so that the menu opens against these
  // bounds.
  E->SetBounds(600, 100, E->GetWidth(), E->GetHeight());
  SetActiveWindow(E->GetHandle());
  Pump();
  TkdBarSubMenuControl* Menu = E->Menu();
  ASSERT_NE(Menu, nullptr) << "activated, it opens the menu";
  // Compares screen rectangles: same left edge, the menu's top on the editor's bottom, and equal
  // widths. Both are read afresh on each call, so it can be used again after the move.
  auto Below = [&] {
    RECT Ed{}, M{};
    GetWindowRect(E->GetHandle(), &Ed);
    GetWindowRect(Menu->GetHandle(), &M);
    return M.left == Ed.left && M.top == Ed.bottom && (M.right - M.left) == (Ed.right - Ed.left);
  };
  EXPECT_TRUE(Below()) << "directly below, as wide as the editor";
  E->SetBounds(650, 180, E->GetWidth(), E->GetHeight());
  Pump();
  EXPECT_TRUE(Below()) << "moving the editor drags the menu along";

  // Closing the Customize dialog closes the editor and its menu.
  Manager->SetCustomizing(false);
  Pump();
  EXPECT_EQ(SubMenuEditor(), nullptr);
  EXPECT_EQ(File->ItemLinks()->GetBarControl(), nullptr);
}

TEST_F(DesignEditorsTest, TheSubMenuEditorGoesWithItsSubItem) {
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  ShowSubMenuEditor(File->ItemLinks());
  Pump();
  ASSERT_NE(SubMenuEditor(), nullptr);
  // Frees the sub-item that owns the links while the editor is open. The editor must go too, or it
  // would keep pointing at freed links.
  TObject::Free(File);
  Pump();
  EXPECT_EQ(SubMenuEditor(), nullptr);
  // Showing the editor turned customizing on, and losing the editor does not turn it off here, so
  // the test does it.
  Manager->SetCustomizing(false);
}

}  // namespace
