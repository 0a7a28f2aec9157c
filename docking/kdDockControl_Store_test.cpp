// The dock layout store: the stored format, round trips that dock the same panels again,
// and loads that check the whole key first and change nothing when it is bad.
#include <gtest/gtest.h>

#include <functional>

#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "docking/DockTestUtil.h"
#include "platform/TestSupport.h"
#include "platform/win32_registry.h"

using namespace klv::docking::testutil;

namespace {

// Docks the panels of a test form, saves the arrangement through the docking controller under one
// registry key and loads it back. Tree() turns the dock tree into text, so a test keeps the text
// from before, changes or empties the tree, loads, and compares; TreeProblem() must then return an
// empty string. Other tests write or spoil values through TRegistryIniFile between Save and Load.
// Sections are named after a control's index in the controller and refer to their children by
// those names. Tests that undock panels call FreeQueued() before they look at the emptied tree.
const char* const kKey = "\\Software\\Varmund\\KLV\\Layout";

class LayoutStore : public DockFixture {
 protected:
  LayoutStore() : DockFixture(5) {}

  // The registry type of a value of the section.
  DWORD TypeOf(const std::string& Section, const std::string& Value) {
    HKEY K = nullptr;
    // RegOpenKeyEx wants a path relative to the root key without a leading backslash, hence kKey +
    // 1.
    std::string Path = std::string(kKey + 1) + "\\" + Section;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return 0;
    DWORD Type = 0, Size = 0;
    // With a null data pointer the call reports the type without copying the value.
    LONG R = RegQueryValueEx(K, Value.c_str(), nullptr, &Type, nullptr, &Size);
    RegCloseKey(K);
    return R == ERROR_SUCCESS ? Type : 0;
  }
  // The section name is the control's current index in the controller, as decimal text. It belongs
  // to one state of the controller's list, so take it from the live control rather than from an
  // earlier test step.
  std::string Section(TkdCustomDockControl* C) { return std::to_string(kdDockingController()->IndexOfDockControl(C)); }
  std::vector<std::string> Sections() {
    TRegistryIniFile Ini(kKey);
    TStringList L;
    Ini.ReadSections(&L);
    std::vector<std::string> R;
    for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L[I]);
    return R;
  }
  // A tree with every kind of site: side and tab containers, nested layout sites.
  void Build() {
    // The order matters, since each call docks against what the previous ones made: P2 goes below
    // P1, P3 then shares P2's place as a tab, and P5 goes beside P4, which is already at the right
    // of the site.
    P(1)->DockTo(Site, dtLeft, -1);
    P(2)->DockTo(P(1), dtBottom, -1);
    P(3)->DockTo(P(2), dtClient, -1);
    P(4)->DockTo(Site, dtRight, -1);
    P(5)->DockTo(P(4), dtRight, -1);
  }
  void Save() { kdDockingController()->SaveLayoutToRegistry(kKey, Form.get()); }
  void Load() { kdDockingController()->LoadLayoutFromRegistry(kKey, Form.get()); }

  // Googletest makes a new fixture object for each test, so this is set up anew every time. As a
  // member it is built after DockFixture and destroyed before it.
  klv::testing::PrivateRegistry Registry{"docklayout"};
};

TEST_F(LayoutStore, ASiteWithALayoutSiteAndAPanelWritesThreeSections) {
  P(1)->DockTo(Site, dtLeft, -1);
  // Docking one panel also leaves a layout site as the site's first child, which accounts for the
  // third section.
  TkdCustomDockControl* L = Site->GetChild(0);
  Save();
  std::vector<std::string> S = Sections();
  ASSERT_EQ(S.size(), 3u);
  // The sections come in tree order, a parent before its children and the children in child order.
  EXPECT_EQ(S[0], Section(Site));
  EXPECT_EQ(S[1], Section(L));
  EXPECT_EQ(S[2], Section(P(1)));
  TRegistryIniFile Ini(kKey);
  EXPECT_EQ(Ini.ReadString(S[0], "ClassName", ""), "TkdDockSite");
  EXPECT_EQ(Ini.ReadString(S[0], "Name", ""), "Site");
  EXPECT_EQ(Ini.ReadString(S[0], "ParentForm", ""), "DockForm");
  EXPECT_EQ(Ini.ReadString(S[0], "Children0", ""), Section(L));
  EXPECT_EQ(Ini.ReadString(S[0], "Children1", ""), Section(P(1)));
  // The root site is not docked into anything, so no dock type is stored for it.
  EXPECT_FALSE(Ini.ValueExists(S[0], "DockType"));
  EXPECT_TRUE(Ini.ValueExists(S[0], "AutoSize"));
  EXPECT_EQ(Ini.ReadString(S[1], "ClassName", ""), "TkdLayoutDockSite");
  // The default "x" tells a stored empty name from a missing value, which would read back as "x".
  // The -1 default of ChildCount below does the same for a stored 0.
  EXPECT_EQ(Ini.ReadString(S[1], "Name", "x"), "");
  EXPECT_EQ(Ini.ReadInteger(S[1], "ChildCount", -1), 0);
  EXPECT_EQ(Ini.ReadInteger(S[2], "DockType", 0), dtLeft);
  // Booleans are the strings "0" / "1", integers DWORD values.
  EXPECT_EQ(TypeOf(S[2], "Visible"), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(Ini.ReadString(S[2], "Visible", ""), "1");
  EXPECT_EQ(Ini.ReadString(S[2], "AutoHide", ""), "0");
  EXPECT_EQ(TypeOf(S[2], "Width"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(TypeOf(S[2], "ChildCount"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(TypeOf(S[0], "Children0"), static_cast<DWORD>(REG_SZ));
  // Only auto-hidden controls store a hide-bar side.
  EXPECT_FALSE(Ini.ValueExists(S[2], "AutoHidePosition"));
}

TEST_F(LayoutStore, ARoundTripDocksTheSamePanelsAgain) {
  Build();
  auto* T = P(3)->GetTabContainer();
  ASSERT_NE(T, nullptr);
  // The active page and the tab position are set explicitly, so the checks after the load concern
  // values that this test chose.
  T->SetActiveChild(P(3));
  T->SetTabsPosition(tctpTop);
  const std::string Before = Tree();
  Save();
  for (int32_t I = 1; I <= 5; ++I) P(I)->UnDock();
  // Undocking leaves emptied containers queued; they have to go before the tree reads as the bare
  // site, "S".
  kdDockingController()->FreeQueued();
  EXPECT_EQ(Tree(), "S");
  Load();
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(TreeProblem(), "");
  // The container is asked for again, because the tree was emptied in between and T may no longer
  // exist.
  auto* T2 = P(3)->GetTabContainer();
  ASSERT_NE(T2, nullptr);
  EXPECT_EQ(T2->GetActiveChild(), P(3));
  EXPECT_EQ(T2->GetTabsPosition(), tctpTop);
  EXPECT_EQ(T2->GetName(), "");
  // Loading again over the same tree gives the same tree.
  Load();
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(TreeProblem(), "");
}

// A stored layout that names the arrangement as it stands (sites, layout sites and tab
// containers docked alike) is read in place: the containers and the panels' windows stay,
// the stored values come back. Any other tree is read whole, as before.
TEST_F(LayoutStore, AStoredLayoutOfTheArrangementAsItStandsIsReadInPlace) {
  // The form gets its window first so that the panels have windows too, which the handle
  // comparison below depends on.
  Form->HandleNeeded();
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtClient, -1);
  P(3)->DockTo(P(2), dtClient, -1);
  kdDockingController()->FreeQueued();
  auto* T = P(1)->GetTabContainer();
  ASSERT_NE(T, nullptr);
  T->SetActiveChild(P(2));
  T->SetTabsPosition(tctpTop);
  // With P3 hidden, the store holds a page that is docked but not shown, and its visibility can be
  // followed through the load.
  P(3)->SetVisible(false);
  const std::string Before = Tree();
  Save();
  {
    TRegistryIniFile Ini(kKey);
    EXPECT_TRUE(kdDockingController()->DescribesFormAsItStands(&Ini, Form.get()));
  }
  // These three changes alter stored values but not who is docked where, so the layout still
  // describes the arrangement and the load has to bring the values back.
  T->SetActiveChild(P(1));
  T->SetTabsPosition(tctpBottom);
  P(3)->SetVisible(true);
  ASSERT_TRUE(P(1)->HandleAllocated());
  // Equal window handles before and after the load show that the panel was not undocked and
  // rebuilt on the way.
  const HWND Window = P(1)->GetHandle();
  Load();
  EXPECT_EQ(P(1)->GetTabContainer(), T) << "the same container";
  EXPECT_EQ(P(1)->GetHandle(), Window) << "the panel's window kept";
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(TreeProblem(), "");
  EXPECT_EQ(T->GetActiveChild(), P(2));
  EXPECT_EQ(T->GetTabsPosition(), tctpTop);
  EXPECT_FALSE(P(3)->GetVisible());

  // A panel docked elsewhere since: the store is read whole and puts it back.
  P(3)->SetVisible(true);
  // P3 leaves the tab container, so the stored tree and the live one differ in structure and
  // reading in place is no longer possible.
  P(3)->DockTo(Site, dtRight, -1);
  kdDockingController()->FreeQueued();
  {
    TRegistryIniFile Ini(kKey);
    EXPECT_FALSE(kdDockingController()->DescribesFormAsItStands(&Ini, Form.get()));
  }
  Load();
  kdDockingController()->FreeQueued();
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(TreeProblem(), "");
  EXPECT_FALSE(P(3)->GetVisible());

  // Side containers are always read whole.
  for (int32_t I = 1; I <= 3; ++I) P(I)->UnDock();
  kdDockingController()->FreeQueued();
  Build();
  Save();
  TRegistryIniFile Ini(kKey);
  // The key was saved from this very tree a moment ago, so the refusal comes from the side
  // containers and not from a difference in the arrangement.
  EXPECT_FALSE(kdDockingController()->DescribesFormAsItStands(&Ini, Form.get()));
}

// The first panel docked into an empty site is its client, beside the empty layout site,
// in a fixed-size site as in an auto-size one; the stored layout reads back either way,
// and the site takes the stored auto-size setting.
TEST_F(LayoutStore, AClientPanelOfAFixedOrAutoSizeSiteReadsBack) {
  // SavedAutoSize is the site's setting while saving and LoadedAutoSize the one it has just before
  // the load. Where they differ, the load must end with the saved one.
  struct Row {
    const char* Name;
    bool SavedAutoSize;
    bool LoadedAutoSize;
    bool SecondAtTheLeft;
  };
  const Row Rows[] = {
      {"fixed site, one client panel", false, false, false},
      {"fixed site, a client panel and one at the left", false, false, true},
      {"auto-size site read into a fixed one", true, false, false},
      {"fixed site read into an auto-size one", false, true, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Site->SetAutoSize(R.SavedAutoSize);
    P(1)->DockTo(Site, dtClient, -1);
    if (R.SecondAtTheLeft) P(2)->DockTo(Site, dtLeft, -1);
    kdDockingController()->FreeQueued();
    const std::string Before = Tree();
    // The exact text is pinned before saving. With the second panel, docking at the left wraps the
    // first pair in an outer layout site: "L:client P1:client" becomes the inner part of
    // "S[L:client[L:client P1:client] P2:left]".
    ASSERT_EQ(Before, R.SecondAtTheLeft ? "S[L:client[L:client P1:client] P2:left]" : "S[L:client P1:client]");
    Save();
    for (int32_t I = 1; I <= 2; ++I) P(I)->UnDock();
    kdDockingController()->FreeQueued();
    Site->SetAutoSize(R.LoadedAutoSize);
    ASSERT_EQ(Site->GetAutoSize(), R.LoadedAutoSize);
    EXPECT_NO_THROW(Load());
    kdDockingController()->FreeQueued();
    EXPECT_EQ(Tree(), Before);
    EXPECT_EQ(TreeProblem(), "");
    EXPECT_EQ(Site->GetAutoSize(), R.SavedAutoSize);
    // The rows share one form, so both panels are undocked again before the next row docks them
    // into an empty site.
    for (int32_t I = 1; I <= 2; ++I) P(I)->UnDock();
    kdDockingController()->FreeQueued();
  }
}

TEST_F(LayoutStore, SavingErasesTheOldSections) {
  {
    TRegistryIniFile Ini(kKey);
    // Plants a section that no control of this form stands for, as an earlier and larger layout
    // might leave behind.
    Ini.WriteString("999", "ClassName", "TkdFloatDockSite");
  }
  P(1)->DockTo(Site, dtLeft, -1);
  Save();
  for (const std::string& S : Sections()) EXPECT_NE(S, "999");
  // Three is the count for one docked panel: the site, its layout site and the panel. A leftover
  // "999" would make it four.
  EXPECT_EQ(Sections().size(), 3u);
}

TEST_F(LayoutStore, AnEmptyKeyUndocksEveryPanel) {
  Build();
  { TRegistryIniFile Ini("\\Software\\Varmund\\KLV\\Empty"); }
  // A key without sections is a valid layout that docks nothing, so the load succeeds where a
  // damaged key would raise.
  kdDockingController()->LoadLayoutFromRegistry("\\Software\\Varmund\\KLV\\Empty", Form.get());
  kdDockingController()->FreeQueued();
  EXPECT_EQ(Tree(), "S");
  for (int32_t I = 1; I <= 5; ++I) EXPECT_EQ(P(I)->ParentDockControl(), nullptr);
}

// Each broken key is refused whole: the load raises and the tree stays as it was.
TEST_F(LayoutStore, ABadKeyChangesNothing) {
  Build();
  Save();
  const std::string Before = Tree();
  // The section names are taken once and used by all cases. That holds because a refused load
  // leaves the controls alone, so Save() keeps writing the same indexes.
  const std::string SiteS = Section(Site), LayoutS = Section(Site->GetChild(0));
  const std::string P1 = Section(P(1)), P4 = Section(P(4));
  const std::string Tabs = Section(P(3)->GetTabContainer());
  // A control that is not a dock control but can be found by name on the form; one case stores its
  // name for a panel. The form owns it, so the test does not delete it.
  auto* Blocker = new TButton(Form.get());
  Blocker->SetName("Blocker");
  struct Case {
    const char* What;
    // Break damages one aspect of a freshly saved key. The lambdas capture the section names by
    // reference and therefore must not outlive this test body.
    std::function<void(TRegistryIniFile&)> Break;
    const char* Message;
  };
  const Case Cases[] = {
      {"unknown class", [&](TRegistryIniFile& I) { I.WriteString(P4, "ClassName", "TNoSuchPanel"); },
       "Class TNoSuchPanel not found"},
      {"empty class", [&](TRegistryIniFile& I) { I.WriteString(P1, "ClassName", ""); }, "Class  not found"},
      {"a class that is no dock control",
       [&](TRegistryIniFile& I) { I.WriteString(P1, "ClassName", "TkdDockingManager"); },
       "Class TkdDockingManager not found"},
      {"a section reached twice", [&](TRegistryIniFile& I) { I.WriteString(SiteS, "Children1", LayoutS); },
       "Internal error while creating a TkdDockSite object layout."},
      {"a page listed twice",
       [&](TRegistryIniFile& I) { I.WriteString(Tabs, "Children1", I.ReadString(Tabs, "Children0", "")); },
       "Internal error while creating a TkdDockPanel object layout."},
      {"a child section that does not exist", [&](TRegistryIniFile& I) { I.WriteString(Tabs, "Children1", "4242"); },
       "Class  not found"},
      {"a panel with children",
       [&](TRegistryIniFile& I) {
         I.WriteInteger(P1, "ChildCount", 1);
         // Children0 names a section that exists, so the error cannot come from a missing child
         // section.
         I.WriteString(P1, "Children0", P4);
       },
       "Internal error while creating a TkdDockPanel object layout."},
      {"a tab container with one page", [&](TRegistryIniFile& I) { I.WriteInteger(Tabs, "ChildCount", 1); },
       "Internal error while creating a TkdTabContainerDockSite object layout."},
      {"a site with three children", [&](TRegistryIniFile& I) { I.WriteInteger(SiteS, "ChildCount", 3); },
       "Internal error while creating a TkdDockSite object layout."},
      {"a dock type out of range", [&](TRegistryIniFile& I) { I.WriteInteger(P4, "DockType", 9); },
       "Internal error while creating a TkdDockPanel object layout."},
      {"a negative width", [&](TRegistryIniFile& I) { I.WriteInteger(P4, "Width", -5); },
       "Internal error while creating a TkdDockPanel object layout."},
      {"an active page out of range", [&](TRegistryIniFile& I) { I.WriteInteger(Tabs, "ActiveChildIndex", 7); },
       "Internal error while creating a TkdTabContainerDockSite object layout."},
      {"a name of a control that is no dock control",
       [&](TRegistryIniFile& I) { I.WriteString(P4, "Name", "Blocker"); }, "Invalid class typecast"},
      {"a name of a dock control of another class", [&](TRegistryIniFile& I) { I.WriteString(LayoutS, "Name", "P2"); },
       "Internal error while creating a TkdLayoutDockSite object layout."},
      {"a panel inside a panel's place for sites",
       [&](TRegistryIniFile& I) { I.WriteString(P4, "ClassName", "TkdDockSite"); },
       "Internal error while creating a TkdDockSite object layout."},
      {"auto-hide inside an auto-hidden control",
       [&](TRegistryIniFile& I) {
         // Both the tab container and its page P3 are marked. The expected message names
         // TkdDockPanel, so the check stops at the inner control.
         I.WriteBool(Tabs, "AutoHide", true);
         I.WriteBool(Section(P(3)), "AutoHide", true);
       },
       "Internal error while creating a TkdDockPanel object layout."},
      {"a root dock site that is not one of the form's",
       [&](TRegistryIniFile& I) { I.WriteString(SiteS, "Name", "Elsewhere"); },
       "Internal error while creating a TkdDockSite object layout."},
      {"auto-hide on a layout site", [&](TRegistryIniFile& I) { I.WriteBool(LayoutS, "AutoHide", true); },
       "Internal error while creating a TkdLayoutDockSite object layout."},
  };
  for (const Case& C : Cases) {
    // Saving again repairs whatever the previous case broke, so each case starts from a good key
    // with one kind of damage.
    Save();
    {
      TRegistryIniFile Ini(kKey);
      C.Break(Ini);
    }
    // Caught by hand rather than with EXPECT_THROW because the text is compared as well; it names
    // the class at which the check gave up.
    try {
      Load();
      ADD_FAILURE() << C.What << ": loaded";
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()), C.Message) << C.What;
    }
    EXPECT_EQ(Tree(), Before) << C.What;
    EXPECT_EQ(TreeProblem(), "") << C.What;
  }
  // A last good save and load shows that the refusals came from the damage and that the failed
  // loads left the store usable.
  Save();
  Load();
  EXPECT_EQ(Tree(), Before);
}

TEST_F(LayoutStore, AStoredFloatingWindowIsPutOnTheWorkArea) {
  const TRect WA = Screen->GetWorkAreaRect();
  {
    TRegistryIniFile Ini(kKey);
    // The sections are written by hand, "0" for the floating site and "1" for its panel, since no
    // live window could be saved with such bounds.
    Ini.WriteString("0", "ClassName", "TkdFloatDockSite");
    Ini.WriteString("0", "ParentForm", "DockForm");
    Ini.WriteInteger("0", "ChildCount", 1);
    Ini.WriteString("0", "Children0", "1");
    Ini.WriteInteger("0", "FloatLeft", 100000);
    Ini.WriteInteger("0", "FloatTop", -5000);
    Ini.WriteInteger("0", "Width", 90000);
    Ini.WriteInteger("0", "Height", 120);
    Ini.WriteString("1", "ClassName", "TkdDockPanel");
    Ini.WriteString("1", "Name", "P1");
    Ini.WriteString("1", "ParentForm", "DockForm");
    Ini.WriteInteger("1", "DockType", dtClient);
  }
  Load();
  auto* F = P(1)->GetFloatDockSite();
  ASSERT_NE(F, nullptr);
  // The stored width of 90000 is cut to the width of the work area, while the height of 120 fits
  // and stays.
  EXPECT_EQ(F->GetOriginalWidth(), RectWidth(WA));
  EXPECT_EQ(F->GetOriginalHeight(), 120);
  EXPECT_EQ(TreeProblem(), "");
}

// A program reads its stored layout before its window first shows: a floating window read
// then cannot show yet, and shows with the form, where it was stored. A hidden one stays
// hidden.
TEST_F(LayoutStore, AFloatingWindowReadWhileItsFormIsHiddenShowsWithTheForm) {
  for (const bool Shown : {true, false}) {
    SCOPED_TRACE(Shown ? "stored shown" : "stored hidden");
    {
      TRegistryIniFile Ini(kKey);
      TStringList Old;
      Ini.ReadSections(&Old);
      // The second pass would otherwise start with the sections of the first one still in the key.
      for (int32_t I = 0; I < Old.GetCount(); ++I) Ini.EraseSection(Old[I]);
      Ini.WriteString("0", "ClassName", "TkdFloatDockSite");
      Ini.WriteString("0", "ParentForm", "DockForm");
      Ini.WriteInteger("0", "ChildCount", 1);
      Ini.WriteString("0", "Children0", "1");
      // The visibility is stored on the floating site and on the panel alike, so the two sections
      // agree in both passes.
      Ini.WriteBool("0", "Visible", Shown);
      Ini.WriteInteger("0", "FloatLeft", 150);
      Ini.WriteInteger("0", "FloatTop", 120);
      Ini.WriteInteger("0", "Width", 200);
      Ini.WriteInteger("0", "Height", 100);
      Ini.WriteString("1", "ClassName", "TkdDockPanel");
      Ini.WriteString("1", "Name", "P1");
      Ini.WriteString("1", "ParentForm", "DockForm");
      Ini.WriteInteger("1", "DockType", dtClient);
      Ini.WriteBool("1", "Visible", Shown);
    }
    // The form is hidden before the load, and the pump lets pending window messages finish, so the
    // load meets a form that is not showing.
    Form->SetVisible(false);
    klv::classlib::testutil::Pump();
    Load();
    auto* F = P(1)->GetFloatDockSite();
    ASSERT_NE(F, nullptr);
    TkdFloatForm* W = F->GetFloatFormObject();
    ASSERT_NE(W, nullptr);
    // HandleAllocated() is asked first, so a float form without a window counts as not showing.
    EXPECT_FALSE(W->HandleAllocated() && IsWindowVisible(W->GetHandle())) << "not before its form";
    // The form's showing, as the controller's window hook passes it on (the fixtures of
    // other tests may have cleared the thread's hooks).
    Form->SetVisible(true);
    kdDockingController()->ShowFloatForms(Form.get());
    klv::classlib::testutil::Pump();
    // The window must really be on screen in the first pass and off it in the second; GetVisible()
    // below checks the property as well as the window state.
    EXPECT_EQ(W->HandleAllocated() && IsWindowVisible(W->GetHandle()), Shown);
    EXPECT_EQ(W->GetVisible(), Shown);
    if (Shown) {
      EXPECT_EQ(W->GetLeft(), 150);
      EXPECT_EQ(W->GetTop(), 120);
    }
    EXPECT_EQ(TreeProblem(), "");
  }
}

}  // namespace
