// The visual-styles services: the counted library binding, the theme state and the
// theme handles, over the platform's fake theme.
#include "treeview/ThemeSrv.h"

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "platform/uxtheme_fake.h"
#include "treeview/VxTrees.h"

namespace {

// Runs the theme services through their life: loading and releasing the library, doing without it,
// themes switched off, a theme change, and the numbering of theme parts. The library count and the
// services object are process-wide, so the fixture takes both down to nothing before and after
// each of its tests. The last test uses another fixture and checks that a real tree window follows
// the services.
class ThemeServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The services go first, and the loop then drains whatever references are left.
    FreeThemeServices();
    while (ThemeLibraryReferenceCount() > 0) ReleaseThemeLibrary();
  }
  void TearDown() override {
    FreeThemeServices();
    while (ThemeLibraryReferenceCount() > 0) ReleaseThemeLibrary();
    // Undoes WithoutTheLibraryNothingIsThemed; otherwise later tests could not load the library.
    klv::platform::SetUxThemeLibraryPresent(true);
  }
};

TEST_F(ThemeServicesTest, TheLibraryStaysWhileReferencesExist) {
  EXPECT_TRUE(LoadThemeLibrary());
  EXPECT_TRUE(LoadThemeLibrary());
  // Two loads and one release leave a count of 1, so the binding must survive; the next release
  // brings it to 0 and clears the function pointers.
  ReleaseThemeLibrary();
  EXPECT_TRUE(ThemeLibraryLoaded());
  EXPECT_NE(ThemeAPI.OpenThemeData, nullptr);
  ReleaseThemeLibrary();
  EXPECT_FALSE(ThemeLibraryLoaded());
  EXPECT_EQ(ThemeAPI.OpenThemeData, nullptr);
  ReleaseThemeLibrary();  // never below zero
  EXPECT_EQ(ThemeLibraryReferenceCount(), 0);
}

TEST_F(ThemeServicesTest, WithoutTheLibraryNothingIsThemed) {
  klv::platform::SetUxThemeLibraryPresent(false);
  klv::platform::test::FakeTheme Theme;
  EXPECT_FALSE(LoadThemeLibrary());
  EXPECT_EQ(ThemeLibraryReferenceCount(), 1);  // counted although loading failed
  EXPECT_FALSE(ThemeServices()->ThemesAvailable());
  EXPECT_FALSE(ThemeServices()->ThemedControlsEnabled());
  EXPECT_EQ(ThemeServices()->ThemeHandle(teTreeview), nullptr);
}

TEST_F(ThemeServicesTest, ThemesSwitchedOffByTheUser) {
  klv::platform::test::FakeTheme Theme;
  Theme.Active = false;
  EXPECT_TRUE(LoadThemeLibrary());
  EXPECT_FALSE(ThemesEnabled());
  // Nothing is reloaded or refreshed in between, so ThemesEnabled has to follow the theme's
  // current setting at each call.
  Theme.Active = true;
  EXPECT_TRUE(ThemesEnabled());
}

TEST_F(ThemeServicesTest, AThemeChangeClosesTheHandlesAndDrawingReopensThem) {
  klv::platform::test::FakeTheme Theme;
  TThemeServices* S = ThemeServices();
  // No LoadThemeLibrary call comes first: using the services is enough to have themes available.
  ASSERT_TRUE(S->ThemedControlsEnabled());
  HTHEME First = S->ThemeHandle(teTreeview);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(S->ThemeHandle(teTreeview), First);  // kept
  EXPECT_EQ(Theme.OpenHandleCount(), 1);
  // Refreshing only closes handles. The next ThemeHandle call opens a second one, hence Opens is 2
  // although one handle at most was open at a time.
  S->RefreshThemeState();
  EXPECT_EQ(Theme.OpenHandleCount(), 0);
  EXPECT_NE(S->ThemeHandle(teTreeview), nullptr);
  EXPECT_EQ(Theme.Opens, 2);
  EXPECT_EQ(Theme.OpenedNames.back(), u"treeview");
}

TEST_F(ThemeServicesTest, ItemNumbers) {
  struct Case {
    const char* Name;
    TThemedElementDetails D;
    int Part, State;
  };
  // Element numbers run through the states of one part after another: edit element 7 is part 1,
  // state 6, while 9 already lies in part 2, state 1. Treeview element 20 belongs to no part and
  // gives part 0, state 21.
  const Case Cases[] = {
      {"edit text read-only", TThemeServices::EditElement(7), 1, 6},
      {"edit caret", TThemeServices::EditElement(9), 2, 1},
      {"header item pressed", TThemeServices::HeaderElement(4), 1, 3},
      {"sort arrow down", TThemeServices::HeaderElement(12), 4, 2},
      {"tree glyph opened", TThemeServices::TreeviewElement(8), 2, 2},
      {"tree branch", TThemeServices::TreeviewElement(9), 3, 1},
      {"other", TThemeServices::TreeviewElement(20), 0, 21},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(C.D.Part, C.Part) << C.Name;
    EXPECT_EQ(C.D.State, C.State) << C.Name;
  }
}

class ThemedTreeTest : public klv::classlib::testutil::ControlTest {};

TEST_F(ThemedTreeTest, TheTreeFollowsThemeChanges) {
  // This fixture does not reset the services, so the test frees them itself, here and at its end.
  FreeThemeServices();
  auto Form = klv::classlib::testutil::PlainForm(200, 150);
  klv::platform::test::FakeTheme Theme;
  ThemeServices()->RefreshThemeState();
  auto* Tree = new TBaseVxTree(Form.get());
  Tree->SetParent(Form.get());
  Form->Show();
  Tree->HandleNeeded();
  EXPECT_TRUE(Tree->HasState(tsUseThemes));
  Theme.Active = false;
  // The tree keeps its own tsUseThemes flag and looks at the theme again when this message
  // arrives.
  SendMessage(Tree->GetHandle(), WM_THEMECHANGED, 0, 0);
  EXPECT_FALSE(Tree->HasState(tsUseThemes));
  Theme.Active = true;
  SendMessage(Tree->GetHandle(), WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(Tree->HasState(tsUseThemes));
  // Without toThemeAware the tree does not use them.
  Tree->GetTreeOptions()->SetPaintOptions(Tree->PaintOptions() - toThemeAware);
  // The options object changes the flag at once, with no theme message involved.
  EXPECT_FALSE(Tree->HasState(tsUseThemes));
  Form.reset();
  FreeThemeServices();
}

}  // namespace
