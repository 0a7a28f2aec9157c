// The library's texts: the whole table, read through the resource text lookup.
#include "bars/kdBarTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/InterfaceTexts.h"
#include "platform/win32_kernel.h"

namespace {

// Every text the command bars show, in the table's order.
const std::vector<std::string> kExpected = {
    // the Customize dialog
    "Customize", " Toolbars ", " Commands ", " Options ", "Toolb&ars:", "&New...", "R&ename...", "&Delete", "&Reset...",
    "Close", "Cate&gories:", "Comman&ds:", "Description  ", "... modify", "Personalized Menus and Toolbars  ",
    "Me&nus show recently used commands first", "Show f&ull menus after a short delay", "&Reset my usage data",
    "Other  ", "&Large icons", "Show Tool&Tips on toolbars", "Show s&hortcut keys in ToolTips",
    "&Menu animations:", "(None)", "Random", "Unfold", "Slide", "Fade", "Custom ", "Add...", "Insert...", "Rename...",
    "Visible", "Delete", "Clear", "Move Up", "Move Down", "SubMenu Editor...",
    // the name dialog
    "Add Toolbar", "Rename Toolbar", "&Toolbar name:", "Add Category", "Insert Category", "Rename Category",
    "&Category name:", "OK", "Cancel",
    // questions and messages
    "Are you sure you want to delete the '%s' toolbar?", "Are you sure you want to delete the '%s' category?",
    "Are you sure you want to delete all commands in the '%s' category?",
    "Are you sure you want to reset the changes made to the '%s' toolbar?",
    "This will delete the record of the commands you've used in this application and restore the default set of "
    "visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are you sure you "
    "want to proceed?",
    "A toolbar named '%s' already exists. Type another name.",
    // the customizing popup
    "Add &SubItem", "Add &Button", "Add &Item", "Delete Bar", "&Reset", "&Delete",
    "&Name:", "&Caption:", "Defa&ult style", "&Text Only (Always)", "Text &Only (in Menus)", "Image &and Text",
    "Begin a &Group", "&Visible", "&Most recently used", "A command name cannot be blank. Please enter a name.",
    "Default",
    // quick customization and the bar windows
    "&Add or Remove Buttons", "&Reset Toolbar", "&Customize...", "More Buttons", "Expand (Ctrl-Down)",
    "Drag to make this menu float",
    // the sub-menu editor
    "Brantholm SubMenu Editor",
    // errors
    "A Form should contain only a single TkdBarManager", "TkdBarManager should have as its Owner - TForm (TCustomForm)",
    "There are no TkdBarManagers available", "You cannot create recursive subitems",
    "You cannot create recursive groups",
    // the extra item kinds
    "Select item", "Select item", "The place for the ",
    "You cannot assign the same control to more than one TkdBarControlContainerItem.", "Black", "Maroon", "Green",
    "Olive", "Navy", "Purple", "Teal", "Gray", "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White",
    "(automatic)", "(custom)", "Today", "Clear", "Select the date", "OK", "Cancel"};

// Checks the size, the English words, and that no number repeats. The sizes are asserted rather
// than expected because the loop uses one index for both lists; with a mismatch it would read past
// the shorter one.
TEST(BarLibraryTextsTest, TableHoldsEveryTextOnceUnderItsOwnNumber) {
  const auto Texts = BarLibraryTexts();
  ASSERT_EQ(Texts.size(), 109u);
  ASSERT_EQ(Texts.size(), kExpected.size());
  std::set<int32_t> Numbers;
  for (size_t I = 0; I < Texts.size(); ++I) {
    SCOPED_TRACE(kExpected[I]);
    // Expects the built-in English, so it relies on no replacement table and no other interface
    // language being left over from another test.
    EXPECT_EQ(GetResourceText(*Texts[I]), kExpected[I]);
    // insert reports false in second when the number is already in the set, which exposes two
    // constants sharing a number even if their words are equal.
    EXPECT_TRUE(Numbers.insert(Texts[I]->Identifier).second) << "number used twice: " << Texts[I]->Identifier;
  }
}

// In the Russian interface every text of the library is Russian, from the system's table;
// a replacement table still wins.
TEST(BarLibraryTextsTest, InTheRussianInterfaceEveryTextIsRussian) {
  // Language and replacements are state outside the test. The destructor puts both back however
  // the test ends, so that tests expecting English are not affected.
  struct Restore {
    ~Restore() {
      klv::platform::SetInterfaceLanguage(0);
      SetResourceTextReplacements({});
    }
  } R;
  // 0x0419 is the Windows language identifier of Russian (Russia).
  klv::platform::SetInterfaceLanguage(0x0419);
  for (size_t I = 0; I < BarLibraryTexts().size(); ++I) {
    const TResStringRec& T = *BarLibraryTexts()[I];
    SCOPED_TRACE(kExpected[I]);
    const std::string Russian = GetResourceText(T);
    // Two checks work together: the lookup must return the table's Russian, and that Russian must
    // differ from the English. The second also covers short words such as "OK", which may not be
    // left the same.
    EXPECT_EQ(Russian, klv::platform::InterfaceText(T.Identifier, 0x0419));
    EXPECT_NE(Russian, kExpected[I]) << "left in English";
  }
  // The expected words pass through Cp1251 because the lookup's result is compared byte for byte
  // in that code page.
  EXPECT_EQ(GetResourceText(SkdBarCustomize), Cp1251("&Настройка..."));
  EXPECT_EQ(GetResourceText(SkdCustFormCaption), Cp1251("Настройка"));
  // The Russian interface is still on here, so the replacement is shown to come before the table's
  // Russian.
  SetResourceTextReplacements({{SkdBarCustomize.Identifier, "Own"}});
  EXPECT_EQ(GetResourceText(SkdBarCustomize), "Own");
}

// Replaces one text of two pairs with equal English, "Clear" and "Select item", and checks that
// the partner keeps its built-in word.
TEST(BarLibraryTextsTest, ReplacementTableTranslatesOneUseOfARepeatedWord) {
  // "Clear" of the dialog's menu and of the date combo are two texts: translating one
  // leaves the other.
  SetResourceTextReplacements({{SkdDateClear.Identifier, "Cleared"}, {SkdSelectItem2.Identifier, "Pick"}});
  EXPECT_EQ(GetResourceText(SkdDateClear), "Cleared");
  EXPECT_EQ(GetResourceText(SkdCustMenuClear), "Clear");
  EXPECT_EQ(GetResourceText(SkdSelectItem2), "Pick");
  EXPECT_EQ(GetResourceText(SkdSelectItem), "Select item");
  // An empty table removes the replacements. The last check proves that the built-in text returns,
  // and the next test starts without them.
  SetResourceTextReplacements({});
  EXPECT_EQ(GetResourceText(SkdDateClear), "Clear");
}

}  // namespace
