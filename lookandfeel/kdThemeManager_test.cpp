// Tests of the theme-handle cache, its usability answers and the theme-change listeners.
#include "lookandfeel/kdThemeManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "lookandfeel/LookAndFeelTestUtil.h"

using klv::lookandfeel::testutil::ThemedScope;
namespace lf = klv::lookandfeel;

// The library is present but no theme is active. The restart makes the manager read the platform's
// state afresh, and the release answers 1 before it looks at the entry.
TEST(ThemeManager, WithoutThemeNothingIsUsable) {
  lf::RestartThemeManager();
  EXPECT_TRUE(ThemeApiLoaded());
  EXPECT_FALSE(VisualStylesUsable());
  EXPECT_EQ(AcquireThemeHandle(tcButton), nullptr);
  EXPECT_EQ(ReleaseThemeHandle(tcButton), 1);
}

TEST(ThemeManager, LibraryMissingListsNoNotificator) {
  klv::platform::SetUxThemeLibraryPresent(false);
  lf::RestartThemeManager();
  {
    // Lives in an inner block so that it is also destroyed while the library is missing, when
    // there is no list to leave.
    TkdThemeChangedNotificator N;
    EXPECT_EQ(lf::ThemeChangedNotificatorCount(), 0);
    EXPECT_EQ(lf::ThemeChangedReceiverWindow(), nullptr);
  }
  // Puts the library back and restarts, so that the following tests do not inherit the missing
  // one.
  klv::platform::SetUxThemeLibraryPresent(true);
  lf::RestartThemeManager();
}

TEST(ThemeManager, EmptyMaskOpensNothingAndMaskOpensClasses) {
  ThemedScope T;
  EXPECT_TRUE(VisualStylesUsable());
  EXPECT_EQ(T->Opens, 0);
  // 0x4000 is bit 14, the bit of tcStatus, so exactly one class is opened.
  EXPECT_TRUE(VisualStylesUsable(0x4000));
  EXPECT_EQ(T->OpenedNames, std::vector<std::u16string>{u"Status"});
  T->FailingClasses.insert(u"STATUS");
  // Needed before the second query: a handle still in the cache would answer it without a new
  // open, and the failure would not show.
  ReleaseAllThemeHandles();
  EXPECT_FALSE(VisualStylesUsable(0x4000));
}

TEST(ThemeManager, FirstFailingClassEndsTheWalkAndEarlierStayOpen) {
  ThemedScope T;
  T->FailingClasses.insert(u"EDIT");
  // The walk meets the classes as 2, 3 and 23. Edit (3) fails, so ComboBox (2) stays open and
  // Window (23) is not tried.
  EXPECT_FALSE(VisualStylesUsable(ThemeClassBit(tcComboBox) | ThemeClassBit(tcEdit) | ThemeClassBit(tcWindow)));
  EXPECT_NE(ThemeDataOf(tcComboBox).Handle, nullptr);
  EXPECT_EQ(ThemeDataOf(tcWindow).Handle, nullptr);
}

TEST(ThemeManager, HandleIsCachedAndNamesCompareWithoutCase) {
  ThemedScope T;
  HTHEME H = AcquireThemeHandle(tcTab);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(AcquireThemeHandle(tcTab), H);
  EXPECT_EQ(AcquireThemeHandle(tcTab, u"TAB"), H);
  EXPECT_EQ(T->Opens, 1);
  // A different name closes the first handle, hence one close. The call without a name then gets
  // the "Rebar" handle, although the index is tcTab.
  HTHEME Other = AcquireThemeHandle(tcTab, u"Rebar");
  EXPECT_NE(Other, H);
  EXPECT_EQ(T->Closes, 1);
  EXPECT_EQ(AcquireThemeHandle(tcTab), Other);
  EXPECT_EQ(ThemeDataOf(tcTab).ClassName, u"Rebar");
}

// A failure is not cached: the entry keeps neither handle nor name, so the next call opens again.
TEST(ThemeManager, FailedOpenIsTriedAgain) {
  ThemedScope T;
  T->FailingClasses.insert(u"HEADER");
  EXPECT_EQ(AcquireThemeHandle(tcHeader), nullptr);
  EXPECT_TRUE(ThemeDataOf(tcHeader).ClassName.empty());
  T->FailingClasses.clear();
  EXPECT_NE(AcquireThemeHandle(tcHeader), nullptr);
}

TEST(ThemeManager, ReleaseReturnsCodes) {
  ThemedScope T;
  // Here 0 means that no handle was open. S_OK has the same value, so the handle count at the end
  // is what shows that the second release closed something.
  EXPECT_EQ(ReleaseThemeHandle(tcMenu), 0);
  AcquireThemeHandle(tcMenu);
  EXPECT_EQ(ReleaseThemeHandle(tcMenu), S_OK);
  EXPECT_EQ(T->OpenHandleCount(), 0);
}

namespace {
struct Listener {
  std::vector<int>* Log;
  int Id;
  // Starts as true, so a false after the message shows that the handler ran and that the state was
  // refreshed before it.
  bool SawActive = true;
  void Changed() {
    Log->push_back(Id);
    SawActive = VisualStylesActive();
  }
};
}  // namespace

TEST(ThemeManager, ThemeChangeClosesHandlesThenCallsListenersInOrder) {
  ThemedScope T;
  AcquireThemeHandle(tcButton);
  AcquireThemeHandle(tcWindow, u"Window");
  std::vector<int> Log;
  Listener A{&Log, 1}, B{&Log, 2}, C{&Log, 3};
  // NUnassigned gets no handler: it counts as listed, but the walk must pass over it and still
  // reach NC.
  TkdThemeChangedNotificator NA, NB, NUnassigned, NC;
  NA.ThemeChangedHandler = TDelegate<void()>(&A, &Listener::Changed);
  NB.ThemeChangedHandler = TDelegate<void()>(&B, &Listener::Changed);
  NC.ThemeChangedHandler = TDelegate<void()>(&C, &Listener::Changed);
  EXPECT_EQ(lf::ThemeChangedNotificatorCount(), 4);

  T->Active = false;  // the user switches to the classic style
  // The manager keeps its old answer until this message arrives; changing the provider alone does
  // not alter Active.
  SendMessage(lf::ThemeChangedReceiverWindow(), WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(Log, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(A.SawActive);
  EXPECT_EQ(T->OpenHandleCount(), 0);
  EXPECT_FALSE(VisualStylesUsable());
  EXPECT_EQ(AcquireThemeHandle(tcButton), nullptr);

  T->Active = true;
  SendMessage(lf::ThemeChangedReceiverWindow(), WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(VisualStylesUsable());
  // The second message adds three more entries to the three of the first.
  EXPECT_EQ(Log.size(), 6u);
}

TEST(ThemeManager, EntryOpenedUnderGivenNameReopensUnderIt) {
  ThemedScope T;
  // The theme change closes this handle but leaves its name in the entry, so the later call
  // without a name opens "Explorer::ToolBar" and not the default "ToolBar".
  AcquireThemeHandle(tcToolBar, u"Explorer::ToolBar");
  SendMessage(lf::ThemeChangedReceiverWindow(), WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(ThemeDataOf(tcToolBar).Handle, nullptr);
  ASSERT_NE(AcquireThemeHandle(tcToolBar), nullptr);
  EXPECT_EQ(T->OpenedNames.back(), u"Explorer::ToolBar");
}

TEST(ThemeManager, FreedNotificatorLeavesTheList) {
  ThemedScope T;
  {
    TkdThemeChangedNotificator N;
    EXPECT_EQ(lf::ThemeChangedNotificatorCount(), 1);
  }
  EXPECT_EQ(lf::ThemeChangedNotificatorCount(), 0);
}
