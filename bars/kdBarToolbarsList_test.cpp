// The toolbars list item: its menu lists the toolbars the user may show or hide, built
// afresh at each opening, and choosing an entry shows or hides that toolbar.
#include "bars/kdBarToolbarsList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarCustTestUtil.h"
#include "bars/kdBarCustomizing.h"
#include "bars/kdBarMenuWindow.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::BarTest;
using klv::bars::testutil::ClickLink;
using klv::classlib::testutil::Pump;

// Fixture with one visible main menu bar, docked at the top, whose single link is the toolbars
// list item. That is why the tests reach the item as link 0 of Main.
class ToolbarsListTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->SetBounds(100, 100, 500, 300);
    Form->Show();
    Main = Bar("Main");
    List = new TkdBarToolbarsListItem(Form.get());
    List->SetCaption("&Toolbars");
    Link(Main, List);
    // The list leaves the main menu out, yet this bar still takes index 0 in the manager. The
    // first toolbar a test adds therefore shows up with tag 1.
    Main->SetIsMainMenu(true);
    Main->SetDockingStyle(dsTop);
    Main->SetVisible(true);
    Pump();
  }
  TkdBar* Toolbar(const std::string& Caption, bool Visible) {
    return klv::bars::testutil::DockedToolbar(Manager, Form.get(), Caption, Visible);
  }
  // CreateSubMenuControl hands the open menu to the item's links through SetBarControl, so the
  // menu is found there. With no menu open the cast gives null.
  TkdBarSubMenuControl* Menu() const { return dynamic_cast<TkdBarSubMenuControl*>(List->ItemLinks()->GetBarControl()); }
  void Open() {
    // A click on the item while its list is open closes the list. Without this extra click the
    // next one would only close it, and the entries would not be built again.
    if (Menu()) ClickLink(Main->GetControl(), Main->ItemLinks()->GetItem(0));  // close the last one first
    ClickLink(Main->GetControl(), Main->ItemLinks()->GetItem(0));
    Pump();
  }
  // The entries as "caption[x]" (checked) or "caption[ ]", "|" before a group, "-" when
  // disabled, with the tag after "#".
  std::string Entries() const {
    // The tag shows which bar an entry stands for: "Format[ ]#2" is the hidden bar with index 2,
    // and "|&Customize...#1000" is the customize entry, which starts a group and has no check
    // mark.
    std::string S;
    for (int32_t I = 0; I < List->ItemLinks()->GetCount(); ++I) {
      const TkdBarItemLink* L = List->ItemLinks()->GetItem(I);
      auto* B = dynamic_cast<TkdBarButton*>(L->GetItem());
      if (I) S += " ";
      if (L->GetStoredBeginGroup()) S += "|";
      if (!B->GetEnabled()) S += "-";
      S += B->GetCaption();
      if (B->GetButtonStyle() == bsChecked) S += B->GetDown() ? "[x]" : "[ ]";
      S += "#" + std::to_string(B->GetTag());
    }
    return S;
  }
  TkdBar* Main = nullptr;
  TkdBarToolbarsListItem* List = nullptr;
};

TEST_F(ToolbarsListTest, ListsTheToolbarsTheUserMayCloseThenCustomize) {
  struct Row {
    const char* Name;
    std::function<void()> Arrange;
    const char* Expected;
  };
  const Row Rows[] = {
      {"visible and hidden toolbars, each with its index",
       [this] {
         Toolbar("Standard", true);
         Toolbar("Format", false);
       },
       "Standard[x]#1 Format[ ]#2 |&Customize...#1000"},
      {"bars without a close button and hidden bars are left out; an empty caption stays empty",
       [this] {
         Toolbar("Fixed", true)->SetAllowClose(false);
         Toolbar("Secret", true)->SetHidden(true);
         // Main is bar 0, Fixed 1 and Secret 2, so this one is 3. The tag counts the bars that are
         // left out as well, which is why the single toolbar entry reads "[x]#3".
         Toolbar("", true);
       },
       "[x]#3 |&Customize...#1000"},
      {"no customize entry when the manager forbids customizing",
       [this] {
         Toolbar("Standard", true);
         Manager->CanCustomize = false;
       },
       "Standard[x]#1"},
      {"only the main menu and a fixed bar: customize alone", [this] { Toolbar("Fixed", true)->SetAllowClose(false); },
       "|&Customize...#1000"},
      {"nothing at all gives an empty menu", [this] { Manager->CanCustomize = false; }, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // All rows run in one test, so each needs a fresh form and manager. Bars left from the row
    // before would appear in the list and shift the indexes. The last row is torn down by the
    // framework.
    TearDown();
    SetUp();
    R.Arrange();
    Pump();
    Open();
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Entries(), R.Expected);
  }
}

TEST_F(ToolbarsListTest, AnEntryTogglesItsToolbarAndTheNextOpeningShowsTheNewState) {
  TkdBar* Standard = Toolbar("Standard", true);
  Pump();
  Open();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Entries(), "Standard[x]#1 |&Customize...#1000");
  ClickLink(Menu(), List->ItemLinks()->GetItem(0));
  EXPECT_FALSE(Standard->GetVisible());
  EXPECT_EQ(Menu(), nullptr) << "choosing closes the menu";
  // The entries of the closed menu still exist here. The next opening frees them before it makes
  // the same number again, so an equal count shows that lists do not pile up.
  const int32_t TempAfterFirst = TempItemCount();
  Open();
  EXPECT_EQ(Entries(), "Standard[ ]#1 |&Customize...#1000");
  EXPECT_EQ(TempItemCount(), TempAfterFirst) << "the first list's entries went once their menu had closed";
  ClickLink(Menu(), List->ItemLinks()->GetItem(0));
  EXPECT_TRUE(Standard->GetVisible());
  // A toolbar added meanwhile is there at the next opening.
  Toolbar("Web", false);
  Open();
  EXPECT_EQ(Entries(), "Standard[x]#1 Web[ ]#2 |&Customize...#1000");
}

TEST_F(ToolbarsListTest, CustomizeStartsCustomizingAndThenTheItemOpensNothing) {
  Toolbar("Standard", true);
  Pump();
  Open();
  // Standard is entry 0, so entry 1 is the customize entry.
  ClickLink(Menu(), List->ItemLinks()->GetItem(1));
  EXPECT_TRUE(Manager->IsCustomizing());
  // CreateSubMenuControl returns before it clears the links while the manager is customizing, so
  // the entries of the last list must still be there afterwards.
  const int32_t Links = List->ItemLinks()->GetCount();
  Open();
  EXPECT_EQ(Menu(), nullptr) << "while customizing the item opens no list";
  EXPECT_EQ(List->ItemLinks()->GetCount(), Links);
  EXPECT_FALSE(List->CanCustomizeLinks());
}

TEST_F(ToolbarsListTest, TheKindIsRegisteredWithItsViewOnce) {
  const int32_t Count = ItemKindCount();
  // The item made in SetUp has registered the kind from its constructor already, so this call has
  // to leave the count alone.
  RegisterToolbarsListItemKind();
  EXPECT_EQ(ItemKindCount(), Count);
  EXPECT_EQ(ItemKindViewClass(TkdBarToolbarsListItem::StaticClass()), TkdBarToolbarsListItemControl::StaticClass());
  EXPECT_NE(dynamic_cast<TkdBarToolbarsListItemControl*>(Main->ItemLinks()->GetItem(0)->GetControl()), nullptr);
}

}  // namespace
