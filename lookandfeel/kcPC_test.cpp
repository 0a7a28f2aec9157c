// Tests of the tab strips: the painter registry, the tabs model, the layout (single-line
// scrolling, navigator buttons, multi-line rows, balancing against the exhaustive
// search), the tab control's events, keys and mouse, the page control and the go dialog.
#include "lookandfeel/kcPC.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/kcPCPainters.h"

using namespace klv::classlib::testutil;

namespace {

// A painter whose tab widths are their captions' numbers ("50" is 50 pixels wide), for
// layout cases with exact widths.
class TkcWidthTestPainter : public TkcPCTabsPainter {
  KLV_CLASS(TkcWidthTestPainter, TkcPCTabsPainter)
 public:
  using TkcPCTabsPainter::TkcPCTabsPainter;
  // The standard painters use 1, 2, 3 and 5, so 100 cannot collide with them.
  static TkcPCStyleID GetStyleID() { return 100; }
  static std::string GetStyleName() { return "WidthTest"; }
  // Refusing every look and feel keeps this painter from being picked by itself; a strip gets it
  // through SetStyle(100).
  static bool IsDefaultForLookAndFeel(TkcLookAndFeel*) { return false; }
  static bool AcceptsLookAndFeel(TkcLookAndFeel*) { return false; }
  int32_t CalculateTabNormalWidth(TkcTab* Tab) override {
    const std::string& C = Tab->GetCaption();
    // An empty caption gets a fixed width; one that is not a number makes std::stoi throw, so
    // strips of this style need numeric captions.
    return C.empty() ? 42 : std::stoi(C);
  }
  // Also the floor for the rotated width limit: RotatedTabsStandAcrossTheRowAsWideAsTheWidest sets
  // 5 and reads back 10.
  int32_t GetMinTabWidth() override { return 10; }
};
KLV_CLASS_IMPL(TkcWidthTestPainter)

class TabTest : public ControlTest {
 protected:
  // The test painter is registered before any strip exists, so SetStyle(100) finds it.
  void SetUp() override {
    RegisterPainterClass(PainterClassOf<TkcWidthTestPainter>());
    Form = PlainForm(600, 400, 0, 0);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // The form goes first and takes its strips and their painters with it; only then may the
    // painter class leave the registry.
    Form.reset();
    UnregisterPainterClass(PainterClassOf<TkcWidthTestPainter>());
    ControlTest::TearDown();
  }
  // Builds a strip owned by the form, which frees it unless a test does so earlier. The window is
  // created before the captions are added, so the tabs are laid out in a real control.
  template <class T = TkcTabControl>
  T* Make(int W = 300, int H = 120, std::initializer_list<const char*> Captions = {}) {
    auto* C = new T(Form.get());
    C->SetBounds(10, 10, W, H);
    C->SetParent(Form.get());
    C->HandleNeeded();
    for (const char* S : Captions) C->GetTabs()->Add(S);
    Pump();
    return C;
  }
  // A strip of exact widths: the captions are the widths.
  TkcTabControl* MakeWidths(int W, const std::vector<int>& Widths, bool MultiLine) {
    TkcTabControl* C = Make(W, 200);
    // The style is set before any tab is added, so the widths come from the test painter from the
    // first layout on.
    C->SetStyle(100);
    C->SetMultiLine(MultiLine);
    for (int X : Widths) C->GetTabs()->Add(std::to_string(X));
    return C;
  }
  // Reads the row each visible tab was filled into, not the Row it is drawn in, which changes when
  // the main row moves next to the page.
  std::vector<int> FillRows(TkcTabControl* C) {
    std::vector<int> R;
    for (int V = 0; V < C->GetVisibleTabs()->Count(); ++V) R.push_back(C->GetTabs()->GetVisibleTab(V)->FillRow);
    return R;
  }
  TOwned<TForm> Form;
};

// Returns the message of a library Exception. When nothing is thrown the placeholder makes the
// caller's comparison fail, and exceptions of other kinds pass through to the test framework.
std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

}  // namespace

// ----- registry -------------------------------------------------------------------------------

TEST(PCPaintersFactory, TheFourStylesAreRegisteredInOrder) {
  RegisterStandardPainterClasses();
  TkcPCPaintersFactory* F = PaintersFactory();
  ASSERT_NE(F, nullptr);
  // At least four, since other classes may be registered as well; the order is checked for the
  // first four places.
  ASSERT_GE(F->PainterClassCount(), 4);
  const char* Names[] = {"Tabs", "Buttons", "FlatButtons", "Flat"};
  const TkcPCStyleID Ids[] = {1, 2, 3, 5};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(F->GetPainterClassAt(I)->GetStyleName(), Names[I]);
    EXPECT_EQ(F->GetPainterClassAt(I)->GetStyleID(), Ids[I]);
  }
  // The identifiers have a hole at 4, and 0 stands for a style left to the look and feel, so
  // neither finds a class.
  EXPECT_EQ(F->FindPainterClass(4), nullptr);
  EXPECT_EQ(F->FindPainterClass(0), nullptr);
  EXPECT_EQ(F->FindPainterClass(5), PainterClassOf<TkcPCFlatPainter>());
  EXPECT_EQ(F->FindPainterClass(5)->GetClass()->ClassName(), "TkcPCFlatPainter");
  // The count is the first index past the end.
  EXPECT_THROW(F->GetPainterClassAt(F->PainterClassCount()), EListError);
}

// Checks the class-level answers that can be had without a painter instance. The two base classes
// are in the table too: they answer like the tabs family but have no style of their own, -1 and an
// empty name, and the standard one refuses to be constructed.
TEST(PCPaintersFactory, ClassOperationsFollowTheFamilies) {
  struct Row {
    TkcPCPainterClass C;
    TkcPCBaseStyle Base;
    bool NextToPage, Multi, Standard, Buttons;
  };
  const Row Rows[] = {
      {PainterClassOf<TkcPCCustomPainter>(), tsTabs, true, false, false, false},
      {PainterClassOf<TkcPCStandardPainter>(), tsTabs, true, false, true, false},
      {PainterClassOf<TkcPCTabsPainter>(), tsTabs, true, false, true, false},
      {PainterClassOf<TkcPCButtonsPainter>(), tsButtons, false, true, true, true},
      {PainterClassOf<TkcPCFlatButtonsPainter>(), tsFlatButtons, false, true, true, true},
      {PainterClassOf<TkcPCFlatPainter>(), tsTabs, true, false, true, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.C->GetClass()->ClassName());
    EXPECT_EQ(R.C->GetBaseStyle(), R.Base);
    EXPECT_EQ(R.C->MainTabRowNextToPage(), R.NextToPage);
    EXPECT_EQ(R.C->AllowsMultiSelection(), R.Multi);
    EXPECT_EQ(R.C->IsStandardPainter(), R.Standard);
    EXPECT_EQ(R.C->ActsAsButtons(), R.Buttons);
  }
  EXPECT_EQ(PainterClassOf<TkcPCCustomPainter>()->GetStyleID(), -1);
  EXPECT_EQ(PainterClassOf<TkcPCStandardPainter>()->GetStyleName(), "");
  EXPECT_THROW(PainterClassOf<TkcPCStandardPainter>()->Construct(nullptr), EInvalidOperation);
}

TEST(PCPaintersFactory, RegistryLivesFromTheFirstToTheLastClassAndReportsItsErrors) {
  // Starts from no registry at all, whatever earlier tests registered.
  UnregisterStandardPainterClasses();
  EXPECT_EQ(PaintersFactory(), nullptr);
  RegisterPainterClass(PainterClassOf<TkcPCFlatPainter>());
  // Registering the same class again adds nothing: the count stays 1 and a single unregistration
  // below ends the registry.
  RegisterPainterClass(PainterClassOf<TkcPCFlatPainter>());
  ASSERT_NE(PaintersFactory(), nullptr);
  EXPECT_EQ(PaintersFactory()->PainterClassCount(), 1);
  EXPECT_EQ(ErrorOf([] { PaintersFactory()->GetPainterInstance(nullptr, nullptr); }),
            "TkcPCPaintersFactory.GetPainterInstance: PCPainterClass is nil");
  UnregisterPainterClass(PainterClassOf<TkcPCFlatPainter>());
  EXPECT_EQ(PaintersFactory(), nullptr);
  // An empty registry (kept alive by a class that is then removed) cannot give a default.
  TkcPCPaintersFactory Empty;
  EXPECT_EQ(ErrorOf([&] { Empty.GetDefaultStyleID(nullptr); }),
            "TkcPCPaintersFactory.GetDefaultStyleID: There are no styles registered");
  // Puts the standard classes back for the tests that follow.
  RegisterStandardPainterClasses();
  EXPECT_EQ(PaintersFactory()->PainterClassCount(), 4);
}

// Native style counts only when a theme is present: a flat look with native style gives 3 without
// a theme and 1 with one.
TEST(PCPaintersFactory, StyleChosenFromTheLookAndFeel) {
  RegisterStandardPainterClasses();
  TkcPCPaintersFactory* F = PaintersFactory();
  struct Row {
    const char* Name;
    TkcLookAndFeelKind Kind;
    bool Native, Themed;
    TkcPCStyleID Expected;
  };
  const Row Rows[] = {
      {"standard", lfStandard, false, false, 1},
      {"flat", lfFlat, false, false, 3},
      {"ultra flat", lfUltraFlat, false, false, 5},
      {"flat, native, no theme", lfFlat, true, false, 3},
      {"flat, native, themed", lfFlat, true, true, 1},
      {"ultra flat, native, themed", lfUltraFlat, true, true, 1},
      {"standard, native, themed", lfStandard, true, true, 1},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::unique_ptr<klv::lookandfeel::testutil::ThemedScope> Theme;
    // Held for one row, so the rows without a theme are not affected by those with one.
    if (R.Themed) Theme = std::make_unique<klv::lookandfeel::testutil::ThemedScope>();
    TkcLookAndFeel L(nullptr);
    L.SetKind(R.Kind);
    L.SetNativeStyle(R.Native);
    TkcPCStyleID S = F->GetStyleIDByLookAndFeel(&L);
    // -1 means that no registered style claims this look and feel, and the default is asked for
    // instead.
    if (S == -1) S = F->GetDefaultStyleID(&L);
    EXPECT_EQ(S, R.Expected);
  }
}

// ----- the tabs model -------------------------------------------------------------------------

TEST(TabCaption, AcceleratorMarksAreRemoved) {
  EXPECT_EQ(TabDisplayCaption(Cp1251("&Панели")), Cp1251("Панели"));
  // A doubled mark stands for one ampersand and is no accelerator, so "A&&B" below gives 0. A mark
  // at the very end has no character to underline and turns into an underscore.
  EXPECT_EQ(TabDisplayCaption("Save && Close"), "Save & Close");
  EXPECT_EQ(TabDisplayCaption("Tail&"), "Tail_");
  EXPECT_EQ(TabAccelerator("Fi&le"), 'l');
  EXPECT_EQ(TabAccelerator("A&&B"), 0);
}

TEST_F(TabTest, FirstTabBecomesCurrentSilentlyAndSameIndexFiresNothing) {
  TkcTabControl* C = Make();
  int Changing = 0, Changed = 0;
  // The handlers are in place before the first tab is added, so an event from the automatic
  // selection would be counted.
  C->OnChanging = [&](TObject*, bool&) { ++Changing; };
  C->OnChange = [&](TObject*) { ++Changed; };
  C->GetTabs()->Add("One");
  EXPECT_EQ(C->GetTabIndex(), 0);
  C->GetTabs()->Add("Two");
  EXPECT_EQ(C->GetTabIndex(), 0);
  C->SetTabIndex(0);
  // Neither the automatic choice of the first tab nor setting the index it already has may ask or
  // notify.
  EXPECT_EQ(Changing + Changed, 0);
  C->SetTabIndex(1);
  EXPECT_EQ(Changing, 1);
  EXPECT_EQ(Changed, 1);
}

TEST_F(TabTest, LoadingAppliesTheStoredTabIndexSilently) {
  auto* C = new TkcTabControl(Form.get());
  // Between BeginLoading and Loaded the strip keeps its index as it is told and selects nothing by
  // itself; Loaded then applies index 2, main tab and layout included, without either event.
  C->BeginLoading();
  C->SetBounds(10, 10, 300, 100);
  C->SetParent(Form.get());
  int Events = 0;
  C->OnChanging = [&](TObject*, bool&) { ++Events; };
  C->OnChange = [&](TObject*) { ++Events; };
  C->GetTabs()->Add("a");
  EXPECT_EQ(C->GetTabIndex(), -1);  // not while loading
  C->GetTabs()->Add("b");
  C->GetTabs()->Add("c");
  C->SetTabIndex(2);
  C->Loaded();
  EXPECT_EQ(C->GetTabIndex(), 2);
  EXPECT_EQ(C->MainTab, 2);
  EXPECT_EQ(Events, 0);
  EXPECT_GE(C->RowCount, 1);
}

TEST_F(TabTest, TabsStringsHoldRussianCaptionsAsLines) {
  TkcTabControl* C = Make();
  C->GetTabs()->SetText(Cp1251("Поиск текста\r\nПоиск в файлах\r\n"));
  // The line break at the end of the text does not add a third, empty tab.
  ASSERT_EQ(C->GetTabs()->GetCount(), 2);
  EXPECT_EQ(C->GetTabs()->GetTab(1)->GetCaption(), Cp1251("Поиск в файлах"));
  EXPECT_EQ(C->GetTabs()->Get(0), Cp1251("Поиск текста"));
  EXPECT_EQ(C->GetTabIndex(), 0);
}

// With three tabs, 3 is the first index past the end, and the messages name the call that failed.
// The strip must come through the failed calls unchanged.
TEST_F(TabTest, IndexErrorsNameTheOperation) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  EXPECT_EQ(ErrorOf([&] { C->GetTabs()->GetTab(3); }), "TkcTabs.GetTab: Tab's index (3) out of bounds");
  EXPECT_EQ(ErrorOf([&] { C->GetTabs()->Delete(7); }), "TkcTabs.Delete: Tab's index (7) out of bounds");
  EXPECT_EQ(ErrorOf([&] { C->GetTabs()->Insert(-1, "x"); }), "TkcTabs.Insert: Tab's index (-1) out of bounds");
  EXPECT_EQ(ErrorOf([&] { C->GetTabs()->Get(5); }), "TkcTabs.Get: Tab's index (5) out of bounds");
  EXPECT_EQ(ErrorOf([&] { C->GetTabs()->GetVisibleTab(3); }),
            "TkcTabs.GetVisibleTab: TabVisibleIndex (3) must be between 0 and 2");
  EXPECT_EQ(ErrorOf([&] { C->GetVisibleTabs()->GetTab(-1); }),
            "TkcVisibleTabList.GetTab: TabVisibleIndex (-1) must be between 0 and 2");
  EXPECT_EQ(C->GetTabs()->GetCount(), 3);
  // With no tabs left there is no valid range to name, so the messages change.
  C->GetTabs()->Clear();
  EXPECT_EQ(ErrorOf([&] { C->GetVisibleTabs()->GetTab(0); }), "TkcVisibleTabList.GetTab: There are no visible tabs");
  EXPECT_EQ(ErrorOf([&] { C->CalculateTabNormalSizes(); }),
            "TkcCustomTabControl.CalculateTabNormalSizes: Tabs.Count = 0");
  EXPECT_EQ(ErrorOf([&] { C->GetPCImages()->Draw(C->GetCanvas(), 0, 0, 0, true, clWhite); }),
            "TkcPCImageList.Draw: BaseImages is not assigned");
  TImageList Images(16, 16);
  TBitmap B;
  B.SetSize(16, 16);
  // One picture makes 0 the only valid index, hence "between 0 and 0" for index 4.
  Images.Add(&B, nullptr);
  C->SetImages(&Images);
  EXPECT_EQ(ErrorOf([&] { C->GetPCImages()->Draw(C->GetCanvas(), 0, 0, 4, true, clWhite); }),
            "TkcPCImageList.Draw: Index (4) must be between 0 and 0");
  // The list is local to the test while the strip lives until TearDown, so it is detached before
  // it goes out of scope.
  C->SetImages(nullptr);
}

TEST_F(TabTest, ImageIndexDefaultsToTheTabsIndex) {
  TkcTabControl* C = Make(300, 120, {"a", "b"});
  TkcTab* T = C->GetTabs()->GetTab(1);
  EXPECT_EQ(T->GetStoredImageIndex(), 1);
  EXPECT_FALSE(T->IsImageIndexStored());
  // Any negative index is stored as -1. Once set, the index no longer follows the tab's position
  // and counts as stored.
  T->SetImageIndex(-5);
  EXPECT_EQ(T->GetStoredImageIndex(), -1);
  EXPECT_TRUE(T->IsImageIndexStored());
  // Without images no image is drawn whatever the index.
  T->SetImageIndex(0);
  EXPECT_EQ(T->GetImageIndex(), -1);
}

// Replacing a line creates a fresh tab, so the disabled state is lost. Changing the caption works
// on the same tab and keeps it.
TEST_F(TabTest, PuttingALineMakesANewTabAndCaptionKeepsTheState) {
  TkcTabControl* C = Make(300, 120, {"a", "b"});
  C->GetTabs()->GetTab(1)->SetEnabled(false);
  C->GetTabs()->SetStrings(1, "new");
  EXPECT_TRUE(C->GetTabs()->GetTab(1)->GetEnabled());
  C->GetTabs()->GetTab(1)->SetEnabled(false);
  C->GetTabs()->GetTab(1)->SetCaption("renamed");
  EXPECT_FALSE(C->GetTabs()->GetTab(1)->GetEnabled());
  EXPECT_EQ(C->GetTabs()->Get(1), "renamed");
}

TEST_F(TabTest, FreeingATabRemovesItFromItsStrip) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  // Deleting the object itself must unlink it from both lists: "c" moves from index 2 to 1 and the
  // visible list shrinks with it.
  delete C->GetTabs()->GetTab(1);
  ASSERT_EQ(C->GetTabs()->GetCount(), 2);
  EXPECT_EQ(C->GetTabs()->Get(1), "c");
  EXPECT_EQ(C->GetTabs()->GetTab(1)->GetIndex(), 1);
  EXPECT_EQ(C->GetVisibleTabs()->Count(), 2);
}

// Tabs 0, 2 and 5 stay visible. For a tab that is not in the list, Find still gives the place
// where it would go: 4 belongs before 5, at position 2, and 9 at the end, at 3.
TEST_F(TabTest, VisibleListFindsPositionsAndInsertionPoints) {
  TkcTabControl* C = Make(300, 120, {"0", "1", "2", "3", "4", "5"});
  for (int I : {1, 3, 4}) C->GetTabs()->GetTab(I)->SetVisible(false);
  TkcVisibleTabList* L = C->GetVisibleTabs();
  ASSERT_EQ(L->Count(), 3);  // 0, 2, 5
  struct Row {
    int Tab;
    bool Found;
    int Position;
  };
  for (const Row& R : {Row{0, true, 0}, Row{1, false, 1}, Row{2, true, 1}, Row{4, false, 2}, Row{5, true, 2},
                       Row{9, false, 3}, Row{-1, false, 0}}) {
    // A value Find cannot return, so a miss that leaves the position unwritten is noticed.
    int P = -7;
    EXPECT_EQ(L->Find(R.Tab, P), R.Found) << R.Tab;
    EXPECT_EQ(P, R.Position) << R.Tab;
  }
  EXPECT_EQ(C->GetTabs()->GetTab(5)->VisibleIndex(), 2);
  EXPECT_EQ(C->GetTabs()->GetTab(3)->VisibleIndex(), -1);
}

// The tabs family ignores a second selected tab. In the buttons style one more selected tab leaves
// GetMultiSelect false, and the next one turns it on.
TEST_F(TabTest, SelectingOtherTabsDependsOnTheStyle) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  C->GetTabs()->GetTab(2)->SetSelected(true);
  EXPECT_FALSE(C->GetTabs()->GetTab(2)->GetSelected());
  C->SetStyle(5);
  C->GetTabs()->GetTab(2)->SetSelected(true);
  EXPECT_FALSE(C->GetTabs()->GetTab(2)->GetSelected());
  C->SetStyle(2);
  C->GetTabs()->GetTab(1)->SetSelected(true);
  EXPECT_FALSE(C->GetMultiSelect());
  C->GetTabs()->GetTab(2)->SetSelected(true);
  EXPECT_TRUE(C->GetMultiSelect());
}

// A plain strip may stand on a hidden tab. The page control differs:
// HidingTheActivePagesTabMovesToTheNextVisiblePage expects it to move on.
TEST_F(TabTest, HidingTheCurrentTabOfAPlainStripKeepsTabIndex) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  C->SetTabIndex(1);
  C->GetTabs()->GetTab(1)->SetVisible(false);
  EXPECT_EQ(C->GetTabIndex(), 1);
}

// ----- layout ------------------------------------------------------------------------------------

TEST_F(TabTest, SingleLineThatFitsHasNoNavigatorAndStartsAtTheFirstTab) {
  TkcTabControl* C = MakeWidths(304, {50, 50, 50}, false);
  // Stands for a scroll position left from a narrower strip. Three tabs of 50 need 150 of the 300
  // pixels available, so the layout must go back to tab 0.
  C->FirstTab = 2;
  C->RequestLayout();
  EXPECT_TRUE(C->NavigatorButtons.Empty());
  EXPECT_EQ(C->FirstTab, 0);
  EXPECT_EQ(C->LastTab, 2);
  EXPECT_TRUE(C->LastTabComplete);
  // Tabs start 2 pixels in and follow each other without a gap.
  EXPECT_EQ(C->GetTabs()->GetTab(0)->Left, 2);
  // The start at 2 plus two tabs of 50.
  EXPECT_EQ(C->GetTabs()->GetTab(2)->Left, 102);
}

TEST_F(TabTest, MeasuredWidthsFollowTheCaptionAndTheFont) {
  // Each painter family measures captions; a tab keeps its measure only while its caption
  // and the control's font stay the same.
  for (TkcPCStyleID Style : {TkcPCStyleID(1), TkcPCStyleID(2), TkcPCStyleID(5)}) {
    SCOPED_TRACE(int(Style));
    TkcTabControl* C = Make(600, 120, {"short", "a much longer caption"});
    C->SetStyle(Style);
    C->RequestLayout();
    TkcTab* T = C->GetTabs()->GetTab(0);
    const int32_t Short = T->Width;
    T->SetCaption("a much longer caption");
    C->RequestLayout();
    EXPECT_GT(T->Width, Short);
    // Both tabs now hold the same text, so equal widths show that the old measure was dropped, not
    // merely enlarged.
    EXPECT_EQ(T->Width, C->GetTabs()->GetTab(1)->Width);
    const int32_t Before = T->Width;
    // The caption stays the same here, so only the font can make the measure stale.
    C->GetFont()->SetSize(C->GetFont()->GetSize() * 2);
    C->RequestLayout();
    EXPECT_GT(T->Width, Before);
    TObject::Free(C);
  }
}

// Five tabs of 60 do not fit into 200 pixels, so buttons are needed. Leaving out the arrows works
// only together with the go dialog; alone it would leave no way to reach the hidden tabs.
TEST_F(TabTest, NavigatorButtonsFollowTheOptions) {
  struct Row {
    const char* Name;
    TkcPCOptions Options;
    TkcPCNavigatorButtons Expected;
  };
  const Row Rows[] = {
      {"none", {}, {nbPrev, nbNext}},
      {"go dialog", {pcoGoDialog}, {nbPrev, nbNext, nbGoDialog}},
      {"go dialog, no arrows", {pcoGoDialog, pcoNoArrows}, {nbGoDialog}},
      {"no arrows alone", {pcoNoArrows}, {nbPrev, nbNext}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TkcTabControl* C = MakeWidths(200, {60, 60, 60, 60, 60}, false);
    C->SetOptions(R.Options);
    EXPECT_EQ(C->NavigatorButtons, R.Expected);
    TObject::Free(C);
  }
}

TEST_F(TabTest, WideningAfterScrollingToTheEndScrollsBack) {
  TkcTabControl* C = MakeWidths(200, {60, 60, 60, 60, 60}, false);
  // More steps than there are tabs: scrolling stops as soon as the last tab is fully shown.
  C->ScrollTabs(10);
  const int AtEnd = C->FirstTab;
  EXPECT_GT(AtEnd, 0);
  EXPECT_EQ(C->LastTab, 4);
  EXPECT_EQ(C->GetNavigatorButtonState(nbNext), nbsDisabled);
  EXPECT_NE(C->GetNavigatorButtonState(nbPrev), nbsDisabled);
  // The tabs need 300 pixels, so at 260 they still do not all fit: the row moves back, but not to
  // the first tab.
  C->SetWidth(260);
  EXPECT_LT(C->FirstTab, AtEnd);
  EXPECT_EQ(C->LastTab, 4);
  EXPECT_TRUE(C->LastTabComplete);
  // One more tab back would push the last one out.
  EXPECT_GT(C->FirstTab, 0);
}

TEST_F(TabTest, MakingTheCurrentTabVisibleScrollsTheRow) {
  TkcTabControl* C = MakeWidths(200, {60, 60, 60, 60, 60}, false);
  // The last tab must be shown whole, not just begun, and going back to tab 0 scrolls the row to
  // its start.
  C->SetTabIndex(4);
  EXPECT_EQ(C->LastTab, 4);
  EXPECT_TRUE(C->LastTabComplete);
  C->SetTabIndex(0);
  EXPECT_EQ(C->FirstTab, 0);
}

TEST_F(TabTest, MultiLineBalancingTakesTheSplitWithTheSmallerLargestGap) {
  // Tabs area 170 long (the Tabs painter keeps 2 pixels at each end).
  TkcTabControl* C = MakeWidths(174, {50, 50, 50, 50, 30}, true);
  C->SetRaggedRight(true);
  EXPECT_EQ(C->RowCount, 2);
  // The plain fill gives rows of 150 and 80 with gaps of 20 and 90. Moving the third tab down
  // gives 100 and 130 with gaps of 70 and 40, and 70 is the smaller largest gap. Moving the second
  // one too would need 180, more than 170.
  EXPECT_EQ(FillRows(C), (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(TabTest, MultiLineRowsEndAtTheAreaEndWithTheRemainderOnTheLastTab) {
  TkcTabControl* C = MakeWidths(174, {50, 50, 50, 50, 30}, true);
  ASSERT_EQ(C->RowCount, 2);
  for (int Last : {1, 4}) {
    const TRect R = C->GetTabs()->GetTab(Last)->GetNormalRect();
    // The area starts at 2 and is 170 long, so both rows end at 172.
    EXPECT_EQ(R.right, 172) << Last;
  }
  // Row {50, 50} gets 70 more: 35 each.
  EXPECT_EQ(C->GetTabs()->GetTab(0)->Width, 85);
  EXPECT_EQ(C->GetTabs()->GetTab(1)->Width, 85);
  // Row {50, 50, 30} gets 40: 15, 15 and the remainder 10.
  EXPECT_EQ(C->GetTabs()->GetTab(2)->Width, 65);
  EXPECT_EQ(C->GetTabs()->GetTab(4)->Width, 40);
}

TEST_F(TabTest, MultiLineMainRowMovesNextToThePageUnlessScrollOpposite) {
  TkcTabControl* C = MakeWidths(174, {80, 80, 80, 80, 80, 80}, true);
  C->SetRaggedRight(true);
  // Two tabs of 80 fit into 170 and a third does not, which makes three rows of two.
  ASSERT_EQ(C->RowCount, 3);
  C->SetTabIndex(0);
  // Tabs at the top: the row next to the page is the lowest (the largest Row).
  EXPECT_EQ(C->GetTabs()->GetTab(0)->Row, 2);
  EXPECT_EQ(C->NearRowCount, 3);
  const int RowTop = C->GetTabs()->GetTab(0)->Top;
  EXPECT_GT(RowTop, C->GetTabs()->GetTab(2)->Top);
  // Now the main row keeps its place and the other rows move away, so one row is left on the near
  // side instead of three.
  C->SetScrollOpposite(true);
  EXPECT_EQ(C->GetTabs()->GetTab(0)->Row, 0);
  EXPECT_EQ(C->NearRowCount, 1);
  // The rows after the main row are drawn below the page.
  TRect Page;
  C->GetPainter()->GetDisplayRect(Page);
  EXPECT_GE(C->GetTabs()->GetTab(2)->Top, Page.bottom);
}

TEST_F(TabTest, TabsAtTheBottomPutTheFirstFillRowLowest) {
  TkcTabControl* C = MakeWidths(174, {80, 80, 80, 80}, true);
  C->SetRaggedRight(true);
  C->SetTabPosition(tpBottom);
  // Without a current tab no row is moved next to the page, so the plain order of the fill rows
  // can be seen.
  C->SetTabIndex(-1);
  ASSERT_EQ(C->RowCount, 2);
  EXPECT_GT(C->GetTabs()->GetTab(0)->Top, C->GetTabs()->GetTab(2)->Top);
  EXPECT_EQ(C->NearRowCount, 0);
}

// A tab longer than the row is cut to the row's length, 170, and shares it with no other tab, not
// even the 40 pixel ones that would fit by themselves.
TEST_F(TabTest, OverLongTabTakesAWholeRow) {
  TkcTabControl* C = MakeWidths(174, {40, 400, 40}, true);
  EXPECT_EQ(FillRows(C), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(C->GetTabs()->GetTab(1)->Width, 170);
}

TEST_F(TabTest, TooSmallAControlShowsNoTab) {
  // The painter keeps 2 pixels at each end, so a width of 3 leaves no room for tabs: there are no
  // rows, nothing to hit, and no tab counts as shown.
  TkcTabControl* C = MakeWidths(3, {40, 40}, false);
  EXPECT_EQ(C->RowCount, 0);
  EXPECT_EQ(C->IndexOfTabAt(1, 5), -1);
  EXPECT_FALSE(C->GetTabs()->GetTab(0)->IsShown());
}

namespace {
// The search over row splits as the layout describes it, exhaustive: rows 0 .. k-1 with
// the given starts; moves the last tabs of row k-2 into row k-1 while they fit.
struct ExhaustiveBalance {
  // The tab widths, the row length L, the gap G between neighbouring tabs and the index of the
  // last tab.
  std::vector<int> Ext;
  int L, G, Last;
  // Length of tabs A to B, both included: the widths plus one gap fewer than there are tabs.
  // Summed in 64 bits.
  int64_t Used(int A, int B) const {
    int64_t S = 0;
    for (int I = A; I <= B; ++I) S += Ext[size_t(I)];
    return S + int64_t(G) * (B - A);
  }
  // A row ends just before the next row's start; the last row ends with the last tab.
  int End(const std::vector<int>& Starts, int Row) const {
    return Row + 1 < int(Starts.size()) ? Starts[size_t(Row) + 1] - 1 : Last;
  }
  // Returns the smallest largest gap that rows 0 to K-1 can reach. It tries each start of row K-1
  // from the present one leftwards, solves the rows above for each, and leaves Starts as it found
  // it. Row K-2 keeps at least one tab, and a row that would grow longer than L ends the search.
  int64_t Best(std::vector<int>& Starts, int K) const {
    if (K == 1) return L - Used(Starts[0], End(Starts, 0));
    const int Saved = Starts[size_t(K) - 1];
    // The split with nothing moved is the first candidate, and the loop below has to beat it.
    int64_t BestV = std::max(Best(Starts, K - 1), L - Used(Starts[size_t(K) - 1], End(Starts, K - 1)));
    while (Starts[size_t(K) - 1] - 1 > Starts[size_t(K) - 2] &&
           Used(Starts[size_t(K) - 1] - 1, End(Starts, K - 1)) <= L) {
      --Starts[size_t(K) - 1];
      BestV = std::min(BestV, std::max(Best(Starts, K - 1), L - Used(Starts[size_t(K) - 1], End(Starts, K - 1))));
    }
    // The caller goes on trying with the same vector, so the start moved here has to be put back.
    Starts[size_t(K) - 1] = Saved;
    return BestV;
  }
  // Applies the best split from the last row down.
  void Apply(std::vector<int>& Starts, int K) const {
    if (K < 2) return;
    int64_t BestV = std::max(Best(Starts, K - 1), L - Used(Starts[size_t(K) - 1], End(Starts, K - 1)));
    int BestS = Starts[size_t(K) - 1];
    while (Starts[size_t(K) - 1] - 1 > Starts[size_t(K) - 2] &&
           Used(Starts[size_t(K) - 1] - 1, End(Starts, K - 1)) <= L) {
      --Starts[size_t(K) - 1];
      const int64_t V = std::max(Best(Starts, K - 1), L - Used(Starts[size_t(K) - 1], End(Starts, K - 1)));
      // Strictly smaller, so on a tie the split that moves fewer tabs stays. The strip has to
      // settle ties the same way to agree.
      if (V < BestV) {
        BestV = V;
        BestS = Starts[size_t(K) - 1];
      }
    }
    Starts[size_t(K) - 1] = BestS;
    // The rows above are solved only now, because their last row ends where the start just fixed
    // begins.
    Apply(Starts, K - 1);
  }
};
}  // namespace

TEST_F(TabTest, BalancingAgreesWithTheExhaustiveSearch) {
  // A fixed seed gives the same sixty strips on every run, so a reported case number can be
  // reproduced.
  std::mt19937 Rng(14);
  for (int Case = 0; Case < 60; ++Case) {
    // From 3 to 12 tabs with widths from 20 to 99. Every tab is shorter than the 170 pixel row, so
    // the case of an over-long tab does not come up here.
    const int N = 3 + int(Rng() % 10);
    std::vector<int> W;
    for (int I = 0; I < N; ++I) W.push_back(20 + int(Rng() % 80));
    TkcTabControl* C = MakeWidths(174, W, true);
    C->SetRaggedRight(true);
    // The greedy fill, then the exhaustive search.
    ExhaustiveBalance E{W, 170, 0, N - 1};
    std::vector<int> Starts{0};
    int64_t U = 0;
    for (int I = 0; I < N; ++I) {
      // A tab that would pass 170 opens a new row; one that ends exactly at 170 still fits.
      if (U + W[size_t(I)] > 170) {
        Starts.push_back(I);
        U = W[size_t(I)];
      } else {
        U += W[size_t(I)];
      }
    }
    // A single row has nothing to move.
    if (Starts.size() >= 2) E.Apply(Starts, int(Starts.size()));
    std::vector<int> Expected;
    // Turns the row starts into one row number per tab, the form FillRows returns.
    for (int I = 0, R = 0; I < N; ++I) {
      while (R + 1 < int(Starts.size()) && I >= Starts[size_t(R) + 1]) ++R;
      Expected.push_back(R);
    }
    EXPECT_EQ(FillRows(C), Expected) << "case " << Case;
    // Freed here, so that sixty strips do not pile up on the form.
    TObject::Free(C);
  }
}

TEST_F(TabTest, RotatedTabsStandAcrossTheRowAsWideAsTheWidest) {
  TkcTabControl* C = MakeWidths(400, {50, 90, 70}, false);
  C->SetRotate(true);
  // Rotated tabs lie across the row, so the widest, 90, sets the extent for all of them, and each
  // takes only the normal tab height along the row.
  EXPECT_EQ(C->TabAcrossExtent, 90);
  EXPECT_EQ(C->TextOrientation(), 1);
  const TRect R = C->GetTabs()->GetTab(0)->GetNormalRect();
  EXPECT_EQ(RectHeight(R), 90);
  EXPECT_EQ(RectWidth(R), C->GetTabs()->NormalHeight);
  C->SetMaxRotatedTabWidth(60);
  // The limit cuts the extent from 90 to 60, below the widest caption.
  EXPECT_EQ(C->TabAcrossExtent, 60);
  // A limit below the minimal width is raised to it.
  C->SetMaxRotatedTabWidth(5);
  EXPECT_EQ(C->GetMaxRotatedTabWidth(), 10);
}

// One wheel notch, 120, moves the row by one tab: down goes forward, up goes back.
TEST_F(TabTest, WheelOverTheRowScrollsIt) {
  TkcTabControl* C = MakeWidths(200, {60, 60, 60, 60, 60}, false);
  ASSERT_EQ(C->FirstTab, 0);
  C->SetFocus();  // the wheel goes to the focused window
  const TRect R = C->GetTabs()->GetTab(0)->GetFullRect();
  const TPoint P = ScreenPoint(C, R.left + 5, (R.top + R.bottom) / 2);
  pt::MouseMove(P.x, P.y);
  pt::MouseWheel(P.x, P.y, -120);
  Pump();
  EXPECT_EQ(C->FirstTab, 1);
  pt::MouseWheel(P.x, P.y, 120);
  Pump();
  EXPECT_EQ(C->FirstTab, 0);
  // Below the row the wheel does nothing here.
  const TPoint Below = ScreenPoint(C, R.left + 5, R.bottom + 40);
  pt::MouseMove(Below.x, Below.y);
  pt::MouseWheel(Below.x, Below.y, -120);
  Pump();
  EXPECT_EQ(C->FirstTab, 0);
}

// Each row gives the corner for a window of 100 by 50. Right means that the right edges are
// aligned, so x is the button's right edge minus 100; above means that the window ends at the
// button's top, so y is the top minus 50.
TEST_F(TabTest, GoButtonCornerFollowsTheSides) {
  TkcTabControl* C = MakeWidths(160, {60, 60, 60, 60, 60, 60}, false);
  C->SetOptions({pcoGoDialog});
  struct Row {
    const char* Name;
    TkcTabPosition Tabs;
    TkcPCNavigatorPosition Nav;
    bool Right, Above;
  };
  const Row Rows[] = {
      {"top, right", tpTop, npRightTop, true, false},         {"top, left", tpTop, npLeftTop, false, false},
      {"bottom, right", tpBottom, npRightBottom, true, true}, {"left, bottom", tpLeft, npLeftBottom, false, true},
      {"right, top", tpRight, npLeftTop, true, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    C->SetTabPosition(R.Tabs);
    C->SetNavigatorPosition(R.Nav);
    const TRect G = C->GetPainter()->GetGoButtonRect();
    // The widths overflow the strip in each of these positions, so the button has to be there
    // before its corner means anything.
    ASSERT_FALSE(IsRectEmpty(&G));
    const TPoint P = C->GetPainter()->GetGoButtonCorner(TSize{100, 50});
    EXPECT_EQ(P.x, R.Right ? G.right - 100 : G.left);
    EXPECT_EQ(P.y, R.Above ? G.top - 50 : G.bottom);
  }
}

TEST_F(TabTest, SortOptionReachesTheGoDialogsList) {
  TkcTabControl* C = Make(300, 120, {"b", "a"});
  // The go dialog can be had without pcoGoDialog, so the sort option can be checked on its list
  // directly.
  ASSERT_NE(C->GetGoDialog(), nullptr);
  EXPECT_FALSE(C->GetGoDialog()->ListBox->GetSorted());
  C->SetOptions({pcoSort});
  EXPECT_TRUE(C->GetGoDialog()->ListBox->GetSorted());
}

// ----- the control: events, keys, mouse -------------------------------------------------------

TEST_F(TabTest, VetoKeepsTheTabAndOutOfRangeIndexesAreIgnored) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c", "d", "e"});
  bool Allow = false;
  int Changed = 0;
  C->OnChanging = [&](TObject*, bool& A) { A = Allow; };
  C->OnChange = [&](TObject*) { ++Changed; };
  C->SetTabIndex(2);
  EXPECT_EQ(C->GetTabIndex(), 0);
  EXPECT_EQ(C->MainTab, 0);
  Allow = true;
  // With the veto lifted, 5 is just past the last of five tabs and -2 just below the -1 for no
  // tab. Both are ignored, without an event.
  C->SetTabIndex(5);
  EXPECT_EQ(C->GetTabIndex(), 0);
  C->SetTabIndex(-2);
  EXPECT_EQ(C->GetTabIndex(), 0);
  EXPECT_EQ(Changed, 0);
  // -1 is a valid choice: it clears the current tab and notifies like any other change.
  C->SetTabIndex(-1);
  EXPECT_EQ(C->GetTabIndex(), -1);
  EXPECT_EQ(C->MainTab, -1);
  EXPECT_EQ(Changed, 1);
}

// Each row sets the starting tab first, so the rows do not depend on each other. At the ends
// Ctrl+Tab wraps round, while an arrow key stops there and still counts as handled.
TEST_F(TabTest, KeysMoveTheCurrentTab) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  struct Row {
    const char* Name;
    int From;
    uint16_t Key;
    TShiftState Shift;
    bool Handled;
    int To;
  };
  const Row Rows[] = {
      {"Ctrl+Tab on the last goes to the first", 2, VK_TAB, {ssCtrl}, true, 0},
      {"Ctrl+Shift+Tab on the first goes to the last", 0, VK_TAB, {ssCtrl, ssShift}, true, 2},
      {"Tab alone is not handled", 0, VK_TAB, {}, false, 0},
      {"Left on the first does nothing but is handled", 0, VK_LEFT, {}, true, 0},
      {"Right goes to the next", 0, VK_RIGHT, {}, true, 1},
      {"End goes to the last", 0, VK_END, {}, true, 2},
      {"Alt keys are not handled", 0, VK_RIGHT, {ssAlt}, false, 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    C->SetTabIndex(R.From);
    // HandleKey takes the key by reference and may change it, so it gets a copy.
    uint16_t Key = R.Key;
    EXPECT_EQ(C->HandleKey(Key, R.Shift), R.Handled);
    EXPECT_EQ(C->GetTabIndex(), R.To);
  }
  // With tab 0 disabled, Home goes to the first enabled tab, which is 1.
  C->GetTabs()->GetTab(0)->SetEnabled(false);
  C->SetTabIndex(2);
  uint16_t Home = VK_HOME;
  EXPECT_TRUE(C->HandleKey(Home, {}));
  EXPECT_EQ(C->GetTabIndex(), 1);
}

// In a button style an arrow key moves only MarkedTab and leaves the current tab alone. Return
// makes the marked tab current and clears the mark to -1.
TEST_F(TabTest, ButtonStylesMoveAKeyboardMarkAndChooseWithReturn) {
  TkcTabControl* C = Make(300, 120, {"a", "b", "c"});
  C->SetStyle(2);
  uint16_t K = VK_RIGHT;
  EXPECT_TRUE(C->HandleKey(K, {}));
  EXPECT_EQ(C->MarkedTab, 1);
  EXPECT_EQ(C->GetTabIndex(), 0);
  K = VK_RETURN;
  EXPECT_TRUE(C->HandleKey(K, {}));
  EXPECT_EQ(C->GetTabIndex(), 1);
  EXPECT_EQ(C->MarkedTab, -1);
}

TEST_F(TabTest, ClickingATabMakesItCurrent) {
  TkcTabControl* C = Make(300, 120, {"First", "Second", "Third"});
  const TRect R = C->GetTabs()->GetTab(2)->GetDisplayRect();
  int Changed = 0;
  C->OnChange = [&](TObject*) { ++Changed; };
  Click(C, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  Pump();
  EXPECT_EQ(C->GetTabIndex(), 2);
  EXPECT_EQ(Changed, 1);
  // The point that was clicked maps back to the same tab through the hit test.
  EXPECT_EQ(C->IndexOfTabAt((R.left + R.right) / 2, (R.top + R.bottom) / 2), 2);
}

TEST_F(TabTest, ButtonStylePressesOnDownAndChoosesOnReleaseOverTheSameTab) {
  TkcTabControl* C = Make(300, 120, {"First", "Second", "Third"});
  C->SetStyle(2);
  const TRect R1 = C->GetTabs()->GetTab(1)->GetDisplayRect();
  const TRect R2 = C->GetTabs()->GetTab(2)->GetDisplayRect();
  const TPoint P1 = ScreenPoint(C, (R1.left + R1.right) / 2, (R1.top + R1.bottom) / 2);
  const TPoint P2 = ScreenPoint(C, (R2.left + R2.right) / 2, (R2.top + R2.bottom) / 2);
  pt::MouseDown(P1.x, P1.y);
  Pump();
  // Pressing marks the button without choosing it; the tab becomes current when the button is
  // released over it.
  EXPECT_EQ(C->PressedTab, 1);
  EXPECT_EQ(C->GetTabIndex(), 0);
  pt::MouseUp(P1.x, P1.y);
  Pump();
  EXPECT_EQ(C->GetTabIndex(), 1);
  EXPECT_EQ(C->PressedTab, -1);
  // Moving away before the release cancels.
  pt::MouseDown(P2.x, P2.y);
  Pump();
  EXPECT_EQ(C->PressedTab, 2);
  pt::MouseMove(P1.x, P1.y);
  Pump();
  // Leaving the pressed tab clears it at once, so the release that follows has nothing to choose.
  EXPECT_EQ(C->PressedTab, -1);
  pt::MouseUp(P1.x, P1.y);
  Pump();
  EXPECT_EQ(C->GetTabIndex(), 1);
}

TEST_F(TabTest, CtrlClickInButtonStylesSelectsMore) {
  TkcTabControl* C = Make(300, 120, {"First", "Second", "Third"});
  C->SetStyle(3);
  C->SetMultiSelect(true);
  const TRect R = C->GetTabs()->GetTab(2)->GetDisplayRect();
  const TPoint P = ScreenPoint(C, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  pt::KeyDown(VK_CONTROL);
  pt::MouseClick(P.x, P.y);
  Pump();
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_TRUE(C->GetTabs()->GetTab(2)->GetSelected());
  // Ctrl adds the tab to the selection and leaves the current tab where it was; a plain click
  // would have made tab 2 current.
  EXPECT_EQ(C->GetTabIndex(), 0);
}

// The press itself scrolls once. 250 ms later nothing more has happened, and at 310 the first
// repeat is due. Another 100 ms is too soon for the next, which comes at 160.
TEST_F(TabTest, HoldingTheNextArrowRepeatsAfter300AndThenEvery150Milliseconds) {
  TkcTabControl* C = MakeWidths(160, {60, 60, 60, 60, 60, 60, 60, 60}, false);
  ASSERT_TRUE(C->NavigatorButtons.Contains(nbNext));
  TRect Next{};
  // The button list belongs to the standard painter; the cast holds because the test painter
  // derives from TkcPCTabsPainter.
  for (const auto& B : static_cast<TkcPCStandardPainter*>(C->GetPainter())->NavigatorButtonList())
    if (B.Button == nbNext) Next = B.Rect;
  const TPoint P = ScreenPoint(C, (Next.left + Next.right) / 2, (Next.top + Next.bottom) / 2);
  pt::MouseDown(P.x, P.y);
  Pump();
  EXPECT_EQ(C->FirstTab, 1);
  // (The test clock also runs with real time: the steps keep a margin for it.)
  pt::AdvanceClock(250);
  Pump();
  EXPECT_EQ(C->FirstTab, 1);
  pt::AdvanceClock(60);
  Pump();
  EXPECT_EQ(C->FirstTab, 2);
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(C->FirstTab, 2);
  pt::AdvanceClock(60);
  Pump();
  EXPECT_EQ(C->FirstTab, 3);
  // Off the button, with the mouse still down, the repeat must stop: 400 ms would be enough for
  // either delay.
  pt::MouseMove(P.x - 60, P.y);
  Pump();
  pt::AdvanceClock(400);
  Pump();
  EXPECT_EQ(C->FirstTab, 3);
  pt::MouseUp(P.x - 60, P.y);
  Pump();
}

TEST_F(TabTest, LookAndFeelChangeReplacesThePainterWhileStyleReadsZero) {
  TkcTabControl* C = Make(300, 120, {"a"});
  // Native style is turned off so that a theme on the machine cannot decide the painter instead of
  // the kind.
  C->GetLookAndFeel()->SetNativeStyle(false);
  C->GetLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(C->GetPainter()->ClassName(), "TkcPCTabsPainter");
  C->GetLookAndFeel()->SetKind(lfUltraFlat);
  EXPECT_EQ(C->GetPainter()->ClassName(), "TkcPCFlatPainter");
  // Zero tells that the look and feel chooses the painter. An explicit style is read back as its
  // number, as 2 is below.
  EXPECT_EQ(C->GetStyle(), 0);
  C->SetStyle(4);  // not registered: ignored
  EXPECT_EQ(C->GetPainter()->ClassName(), "TkcPCFlatPainter");
  C->SetStyle(2);
  EXPECT_EQ(C->GetPainter()->ClassName(), "TkcPCButtonsPainter");
  EXPECT_EQ(C->GetStyle(), 2);
}

TEST_F(TabTest, AcceleratorMakesItsTabCurrent) {
  TkcTabControl* C = Make(300, 120, {"&Alpha", "&Beta", "&Gamma"});
  // The answer 1 tells the dialog that the character was used. The lower-case letter matches the
  // accelerator of "&Gamma"; 'z' matches none, gives 0 and changes nothing.
  EXPECT_EQ(C->Perform(CM_DIALOGCHAR, 'g', 0), 1);
  EXPECT_EQ(C->GetTabIndex(), 2);
  EXPECT_EQ(C->Perform(CM_DIALOGCHAR, 'z', 0), 0);
  EXPECT_EQ(C->GetTabIndex(), 2);
}

TEST_F(TabTest, HotTrackingFollowsTheMouse) {
  TkcTabControl* C = Make(300, 120, {"First", "Second", "Third"});
  C->SetHotTrack(true);
  const TRect R = C->GetTabs()->GetTab(1)->GetDisplayRect();
  const TPoint P = ScreenPoint(C, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  pt::MouseMove(P.x, P.y);
  Pump();
  EXPECT_EQ(C->HotTab, 1);
  EXPECT_TRUE(C->GetTabs()->GetTab(1)->IsHot());
  // 80 pixels further down the mouse is off the tab row, so no tab stays hot.
  pt::MouseMove(P.x, P.y + 80);
  Pump();
  EXPECT_EQ(C->HotTab, -1);
}

TEST_F(TabTest, ClientRectangleIsThePageInterior) {
  TkcTabControl* C = Make(300, 120, {"a", "b"});
  auto* Inner = new TPanel(Form.get());
  Inner->SetParent(C);
  // A child that fills the client area makes the client rectangle visible: its edges must be those
  // of the painter's page rectangle, also after the tabs have moved to the bottom.
  Inner->SetAlign(alClient);
  Pump();
  TRect Page;
  C->GetPainter()->GetDisplayRect(Page);
  EXPECT_EQ(Inner->GetBoundsRect().top, Page.top);
  EXPECT_EQ(Inner->GetBoundsRect().bottom, Page.bottom);
  C->SetTabPosition(tpBottom);
  Pump();
  C->GetPainter()->GetDisplayRect(Page);
  EXPECT_EQ(Inner->GetTop(), Page.top);
  EXPECT_EQ(Inner->GetBoundsRect().bottom, Page.bottom);
  // The tabs are below the page now.
  EXPECT_LE(Page.bottom, C->GetTabs()->GetTab(0)->Top);
}

TEST_F(TabTest, GoDialogListsEnabledTabsAndChoosesOne) {
  TkcTabControl* C = MakeWidths(160, {60, 60, 60, 60, 60, 60}, false);
  C->SetOptions({pcoGoDialog});
  C->GetTabs()->GetTab(3)->SetEnabled(false);
  TkcPCGoDialog* D = C->GetGoDialog();
  ASSERT_NE(D, nullptr);
  // Not modal, so that opening returns at once and the test can look at the dialog while it is
  // open.
  D->SetRunsModal(false);
  const TRect Go = C->GetPainter()->GetGoButtonRect();
  ASSERT_FALSE(IsRectEmpty(&Go));
  Click(C, (Go.left + Go.right) / 2, (Go.top + Go.bottom) / 2);
  Pump();
  ASSERT_TRUE(D->IsOpen());
  EXPECT_TRUE(C->GetGoDialogShown());
  // Six tabs less the disabled one. The list positions after it no longer equal the tab indexes,
  // so item 4 below has to lead to tab 5.
  EXPECT_EQ(D->ListBox->GetItems()->GetCount(), 5);
  EXPECT_EQ(D->ListBox->GetItemIndex(), 0);
  EXPECT_EQ(D->GetWidth(), 129);
  // Tabs at the top: the dialog opens below the go button, right edges aligned.
  const TPoint GoScreen = C->ClientToScreen(TPoint{Go.right, Go.bottom});
  EXPECT_EQ(D->GetTop(), GoScreen.y);
  EXPECT_EQ(D->GetLeft() + D->GetWidth(), GoScreen.x);
  D->ListBox->ChooseItem(4);  // the sixth tab (the fourth is not listed)
  Pump();
  EXPECT_FALSE(D->IsOpen());
  EXPECT_EQ(C->GetTabIndex(), 5);
  EXPECT_FALSE(C->GetGoDialogShown());
}

TEST_F(TabTest, GoDialogSelectsUnderTheMouseAndChoosesOnRelease) {
  TkcTabControl* C = MakeWidths(160, {60, 60, 60, 60, 60, 60}, false);
  C->SetOptions({pcoGoDialog});
  TkcPCGoDialog* D = C->GetGoDialog();
  D->SetRunsModal(false);
  C->OpenGoDialog();
  Pump();
  ASSERT_TRUE(D->IsOpen());
  TkcPCGoDialogListBox* L = D->ListBox;
  const TRect R = L->ItemRect(3);
  const TPoint P = L->ClientToScreen(TPoint{R.left + 10, (R.top + R.bottom) / 2});
  pt::MouseMove(P.x, P.y);
  Pump();
  // Moving over an item is enough to select it; the click then chooses it. All tabs are enabled
  // and unsorted here, so item 3 is tab 3.
  EXPECT_EQ(L->GetItemIndex(), 3);
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_FALSE(D->IsOpen());
  EXPECT_EQ(C->GetTabIndex(), 3);
}

TEST_F(TabTest, GoDialogEscapeKeepsTheCurrentTab) {
  TkcTabControl* C = MakeWidths(160, {60, 60, 60, 60, 60, 60, 60, 60, 60, 60}, false);
  C->SetOptions({pcoGoDialog, pcoNoArrows});
  C->SetTabPosition(tpBottom);
  TkcPCGoDialog* D = C->GetGoDialog();
  D->SetRunsModal(false);
  C->OpenGoDialog();
  Pump();
  ASSERT_TRUE(D->IsOpen());
  // Ten tabs: seven rows and a scroll bar.
  EXPECT_EQ(D->GetHeight(), 7 * D->ListBox->GetItemHeight() + 4);
  const TRect Go = C->GetPainter()->GetGoButtonRect();
  // With the tabs at the bottom the dialog opens upwards: its lower edge meets the top of the go
  // button.
  EXPECT_EQ(D->GetTop() + D->GetHeight(), C->ClientToScreen(TPoint{Go.left, Go.top}).y);
  uint16_t Esc = VK_ESCAPE;
  D->ListBox->Perform(WM_KEYDOWN, Esc, 0);
  Pump();
  EXPECT_FALSE(D->IsOpen());
  EXPECT_EQ(C->GetTabIndex(), 0);
}

// ----- the page control ----------------------------------------------------------------------------

namespace {
class PageTest : public TabTest {
 protected:
  // The pages belong to the form and not to the page control. Each gets its caption before it
  // joins, so its tab has the right text from the start.
  TkcPageControl* MakePages(int N) {
    auto* P = Make<TkcPageControl>(300, 160);
    for (int I = 0; I < N; ++I) {
      auto* S = new TkcTabSheet(Form.get());
      S->SetCaption("Page " + std::to_string(I));
      S->SetPageControl(P);
    }
    Pump();
    return P;
  }
};
}  // namespace

TEST_F(PageTest, FirstPageBecomesActiveAndTabsFollowThePages) {
  TkcPageControl* P = MakePages(3);
  EXPECT_EQ(P->GetActivePageIndex(), 0);
  EXPECT_EQ(P->GetTabs()->GetCount(), 3);
  EXPECT_EQ(P->GetTabs()->Get(2), "Page 2");
  // The first page was activated by joining, and the others stay hidden until they are chosen.
  EXPECT_TRUE(P->GetPage(0)->GetVisible());
  EXPECT_FALSE(P->GetPage(1)->GetVisible());
  P->GetPage(1)->SetCaption("Renamed");
  EXPECT_EQ(P->GetTabs()->Get(1), "Renamed");
  P->GetPage(1)->SetEnabled(false);
  EXPECT_FALSE(P->GetTabs()->GetTab(1)->GetEnabled());
  EXPECT_EQ(P->GetPage(2)->GetTabVisibleIndex(), 2);
}

// Removing page 1 activates the page after it, although page 0 was the active one. Removing the
// last page wraps round to page 0, and removing the only one leaves no active page and tab index
// -1.
TEST_F(PageTest, RemovingPagesActivatesTheNextOne) {
  TkcPageControl* P = MakePages(3);
  TkcTabSheet* Last = P->GetPage(2);
  TObject::Free(P->GetPage(1));
  EXPECT_EQ(P->GetPageCount(), 2);
  EXPECT_EQ(P->GetActivePage(), Last);
  EXPECT_EQ(P->GetTabIndex(), 1);
  TObject::Free(Last);
  EXPECT_EQ(P->GetActivePageIndex(), 0);
  TObject::Free(P->GetPage(0));
  EXPECT_EQ(P->GetActivePage(), nullptr);
  EXPECT_EQ(P->GetTabIndex(), -1);
}

// The strip and the active page move on together from 1 to 2; neither stays at the hidden tab.
TEST_F(PageTest, HidingTheActivePagesTabMovesToTheNextVisiblePage) {
  TkcPageControl* P = MakePages(3);
  P->SetActivePageIndex(1);
  P->GetPage(1)->SetTabVisible(false);
  EXPECT_EQ(P->GetTabIndex(), 2);
  EXPECT_EQ(P->GetActivePageIndex(), 2);
}

TEST_F(PageTest, OutOfRangeIndexesDeactivate) {
  TkcPageControl* P = MakePages(2);
  P->SetActivePageIndex(-1);
  EXPECT_EQ(P->GetActivePageIndex(), -1);
  P->SetActivePageIndex(1);
  EXPECT_EQ(P->GetActivePageIndex(), 1);
  // With two pages, 2 is just past the end; it deactivates the page and clears the tab instead of
  // throwing.
  P->SetActivePageIndex(2);
  EXPECT_EQ(P->GetActivePageIndex(), -1);
  EXPECT_EQ(P->GetTabIndex(), -1);
}

// Fixes the order of a click: the strip's question, the page's question, the new page's OnShow,
// then a single OnChange. The notice sent while the page is being synced must not show up as a
// second "change".
TEST_F(PageTest, ClickingATabAsksBothVetoesThenShowsThePageThenNotifiesOnce) {
  TkcPageControl* P = MakePages(3);
  std::vector<std::string> Log;
  P->OnChanging = [&](TObject*, bool&) { Log.push_back("changing"); };
  P->OnPageChanging = [&](TObject*, TkcTabSheet* Page, bool&) {
    Log.push_back("page changing to " + Page->GetCaption());
  };
  P->GetPage(2)->OnShow = [&](TObject*) { Log.push_back("shown"); };
  P->OnChange = [&](TObject*) { Log.push_back("change"); };
  const TRect R = P->GetTabs()->GetTab(2)->GetDisplayRect();
  Click(P, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  Pump();
  EXPECT_EQ(Log, (std::vector<std::string>{"changing", "page changing to Page 2", "shown", "change"}));
  EXPECT_EQ(P->GetActivePageIndex(), 2);
}

TEST_F(PageTest, PageChangingVetoKeepsThePageAndTheTab) {
  TkcPageControl* P = MakePages(3);
  // Installed after the pages are in place, so it does not refuse the activation of the first one.
  P->OnPageChanging = [](TObject*, TkcTabSheet*, bool& Allow) { Allow = false; };
  P->SetTabIndex(2);
  EXPECT_EQ(P->GetTabIndex(), 0);
  EXPECT_EQ(P->GetActivePageIndex(), 0);
  // The first attempt came through the strip and was refused in CanChange; this one goes through
  // ChangeActivePage. Both have to leave page and tab at 0.
  P->SetActivePageIndex(1);
  EXPECT_EQ(P->GetActivePageIndex(), 0);
  EXPECT_EQ(P->GetTabIndex(), 0);
}

// Page 0 goes to the end and stays active, so the tab index follows it to 2. Its tab object must
// be the one now standing at that index, because the move replaces the tabs.
TEST_F(PageTest, MovingAPageMovesItsTab) {
  TkcPageControl* P = MakePages(3);
  TkcTabSheet* S = P->GetPage(0);
  S->SetPageIndex(2);
  EXPECT_EQ(P->GetPage(2), S);
  EXPECT_EQ(P->GetTabs()->Get(2), "Page 0");
  EXPECT_EQ(S->GetTab(), P->GetTabs()->GetTab(2));
  EXPECT_EQ(P->GetTabIndex(), 2);
  EXPECT_EQ(ErrorOf([&] { S->SetPageIndex(3); }),
            "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2");
}

TEST_F(PageTest, APageDisabledAtLoadTimeIsNotActiveAfterLoading) {
  auto* P = new TkcPageControl(Form.get());
  // While loading, joining does not activate a page, so A is activated explicitly below. The
  // disabled state reaches the tab only in Loaded, which also drops A as the active page.
  P->BeginLoading();
  P->SetBounds(10, 10, 300, 160);
  P->SetParent(Form.get());
  auto* A = new TkcTabSheet(Form.get());
  A->SetCaption("A");
  A->SetPageControl(P);
  auto* B = new TkcTabSheet(Form.get());
  B->SetCaption("B");
  B->SetPageControl(P);
  P->SetActivePage(A);
  A->SetEnabled(false);
  P->Loaded();
  EXPECT_EQ(P->GetActivePage(), nullptr);
  EXPECT_FALSE(P->GetTabs()->GetTab(0)->GetEnabled());
  EXPECT_EQ(P->GetTabs()->Get(1), "B");
}

TEST_F(PageTest, CtrlTabInAPageSwitchesPages) {
  TkcPageControl* P = MakePages(3);
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(P->GetPage(0));
  Edit->SetBounds(4, 4, 100, 22);
  Pump();
  // The focus is in a control on the page and not in the strip, so the key has to reach the page
  // control from inside the page.
  Edit->SetFocus();
  Pump();
  ASSERT_TRUE(Edit->Focused());
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_TAB);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(P->GetActivePageIndex(), 1);
  EXPECT_FALSE(P->GetPage(0)->GetVisible());
}

TEST_F(PageTest, PageControlFreesBeforeItsPages) {
  TkcPageControl* P = MakePages(2);
  TkcTabSheet* S = P->GetPage(1);
  // Taking the page out by its parent alone must also remove it from the page list and clear its
  // link.
  S->SetParent(Form.get());  // leaves the control
  EXPECT_EQ(P->GetPageCount(), 1);
  EXPECT_EQ(S->GetPageControl(), nullptr);
  // The control goes before the page that has left it; freeing the page afterwards must not reach
  // back to the control.
  TObject::Free(P);
  TObject::Free(S);
}

// ----- the page control as a dock site -------------------------------------------------------

namespace {
class PageDockTest : public PageTest {
 protected:
  // A page control that takes docked controls, with one page of its own.
  TkcPageControl* MakeSite() {
    TkcPageControl* P = MakePages(1);
    // Page 0 stays an ordinary page without a docked control, so docked controls start at index 1.
    P->SetDockSite(true);
    return P;
  }
  TPanel* NewPanel(const char* Caption, bool Visible = true) {
    auto* C = new TPanel(Form.get());
    C->SetCaption(Caption);
    C->SetBounds(0, 0, 120, 80);
    C->SetVisible(Visible);
    // With this drag kind, the drag that starts from a tab docks the control.
    C->SetDragKind(dkDock);
    return C;
  }
  // Another dock site on the form, right of the page control.
  TPanel* OtherSite() {
    auto* S = new TPanel(Form.get());
    S->SetParent(Form.get());
    // The page control ends at 310, so the two sites do not overlap and both fit on the 600 pixel
    // form.
    S->SetBounds(400, 10, 150, 150);
    S->SetDockSite(true);
    Pump();
    return S;
  }
  TPoint TabCentre(TkcPageControl* P, int32_t Index) {
    const TRect R = P->GetTabs()->GetTab(Index)->GetDisplayRect();
    return ScreenPoint(P, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  }
};
}  // namespace

TEST_F(PageDockTest, ADockedControlGetsAPageOfItsOwnThatFollowsItsTextAndVisibility) {
  TkcPageControl* P = MakeSite();
  // Docked without a text, so the name seen later can come only from the text change after
  // docking.
  TPanel* C = NewPanel("");
  ASSERT_TRUE(C->ManualDock(P));
  Pump();
  ASSERT_EQ(P->GetPageCount(), 2);
  TkcTabSheet* Sheet = P->GetPage(1);
  EXPECT_EQ(C->GetParent(), Sheet);
  EXPECT_EQ(C->GetHostDockSite(), P);
  EXPECT_EQ(P->GetDockSheet(C), Sheet);
  EXPECT_EQ(P->GetActivePage(), Sheet) << "a visible control's page comes to the front";
  EXPECT_EQ(C->GetAlign(), alClient);
  // Its text up to the first line break names the page; its visibility shows the tab.
  C->SetCaption("Alpha\r\nBeta");
  EXPECT_EQ(Sheet->GetCaption(), "Alpha");
  EXPECT_EQ(P->GetTabs()->Get(1), "Alpha");
  // The page's tab follows the control through the dock notification, in both directions.
  C->SetVisible(false);
  EXPECT_FALSE(Sheet->GetTabVisible());
  C->SetVisible(true);
  EXPECT_TRUE(Sheet->GetTabVisible());
}

// The page is made but not activated: its tab stays hidden and page 0 remains in front.
TEST_F(PageDockTest, AnInvisibleControlDocksBehindAHiddenTab) {
  TkcPageControl* P = MakeSite();
  TPanel* C = NewPanel("Hidden", false);
  ASSERT_TRUE(C->ManualDock(P));
  ASSERT_EQ(P->GetPageCount(), 2);
  EXPECT_FALSE(P->GetPage(1)->GetTabVisible());
  EXPECT_EQ(P->GetActivePageIndex(), 0);
}

TEST_F(PageDockTest, AFormDocksUnderTheFirstLineOfItsCaption) {
  TkcPageControl* P = MakeSite();
  auto* F = new TForm(Form.get());
  // A lone line feed ends the first line just as a carriage return does. A form's caption is taken
  // over during docking, without waiting for a change of text.
  F->SetCaption("Tools\nmore");
  F->SetBounds(0, 0, 100, 80);
  ASSERT_TRUE(F->ManualDock(P));
  ASSERT_EQ(P->GetPageCount(), 2);
  EXPECT_EQ(P->GetPage(1)->GetCaption(), "Tools");
  EXPECT_EQ(F->GetParent(), P->GetPage(1));
}

// C already has a page here and must be refused, while D, not yet docked, is accepted at the same
// point.
TEST_F(PageDockTest, AControlItHostsIsRefused) {
  TkcPageControl* P = MakeSite();
  TPanel* C = NewPanel("C");
  TPanel* D = NewPanel("D");
  ASSERT_TRUE(C->ManualDock(P));
  RECT W;
  GetWindowRect(P->GetHandle(), &W);
  const TPoint Mid{(W.left + W.right) / 2, (W.top + W.bottom) / 2};
  for (auto [Client, Expected] : {std::pair<TPanel*, bool>{C, false}, {D, true}}) {
    TRect Influence{W.left, W.top, W.right, W.bottom};
    // Starts as true, so the refusal has to be written by the call.
    bool CanDock = true;
    P->GetSiteInfo(Client, Influence, Mid, CanDock);
    EXPECT_EQ(CanDock, Expected) << Client->GetCaption();
  }
}

TEST_F(PageDockTest, UndockingFreesThePageAndSelectsTheNextVisibleOne) {
  TkcPageControl* P = MakeSite();
  TPanel* A = NewPanel("A");
  TPanel* B = NewPanel("B");
  ASSERT_TRUE(A->ManualDock(P));
  ASSERT_TRUE(B->ManualDock(P));
  ASSERT_EQ(P->GetPageCount(), 3);
  // The pages are now the plain one, A's and B's, with A's active. Docking A elsewhere selects B's
  // page as the next one and then frees A's.
  P->SetActivePage(P->GetDockSheet(A));
  TPanel* Other = OtherSite();
  ASSERT_TRUE(A->ManualDock(Other));
  Pump();
  EXPECT_EQ(P->GetPageCount(), 2);
  EXPECT_EQ(A->GetParent(), Other);
  EXPECT_EQ(A->GetHostDockSite(), Other);
  EXPECT_EQ(A->GetAlign(), alNone) << "no longer filling a page";
  EXPECT_EQ(P->GetActivePage(), P->GetDockSheet(B)) << "the next visible page";
  EXPECT_EQ(P->GetDockClientCount(), 1);
}

TEST_F(PageDockTest, DockingThatFailsFreesItsPageAndKeepsTheControl) {
  TkcPageControl* P = MakeSite();
  // Fails in the middle of docking, after the control's new page has been made, so the cleanup has
  // to remove that page and leave the control alive, with neither parent nor host.
  P->OnDockDrop = [](TObject*, TDragDockObject*, int32_t, int32_t) { throw Exception("refused"); };
  TPanel* C = NewPanel("C");
  EXPECT_EQ(ErrorOf([&] { C->ManualDock(P); }), "refused");
  Pump();
  EXPECT_EQ(P->GetPageCount(), 1);
  EXPECT_EQ(C->GetHostDockSite(), nullptr);
  EXPECT_EQ(C->GetParent(), nullptr);
  EXPECT_EQ(P->GetDockClientCount(), 0);
}

TEST_F(PageDockTest, ADragFromTheTabDocksTheControlElsewhere) {
  TkcPageControl* P = MakeSite();
  TPanel* C = NewPanel("Dragged");
  ASSERT_TRUE(C->ManualDock(P));
  Pump();
  TPanel* Other = OtherSite();
  const TPoint Tab = TabCentre(P, 1), Into = ScreenPoint(Other, 75, 75);
  pt::MouseMove(Tab.x, Tab.y);
  pt::MouseDown(Tab.x, Tab.y);
  // A first short move gets the drag going before the mouse jumps to the other site.
  pt::MouseMove(Tab.x + 20, Tab.y + 20);
  pt::MouseMove(Into.x, Into.y);
  pt::MouseUp(Into.x, Into.y);
  Pump();
  EXPECT_EQ(C->GetHostDockSite(), Other);
  EXPECT_EQ(C->GetParent(), Other);
  EXPECT_EQ(P->GetPageCount(), 1);
}

TEST_F(PageDockTest, ADoubleClickOnTheTabFloatsTheControl) {
  TkcPageControl* P = MakeSite();
  TPanel* C = NewPanel("Floated");
  ASSERT_TRUE(C->ManualDock(P));
  Pump();
  const TPoint Tab = TabCentre(P, 1);
  pt::MouseMove(Tab.x, Tab.y);
  // Two clicks at one place without advancing the clock make a double click; its second press
  // carries ssDouble, which floats the control.
  pt::MouseClick(Tab.x, Tab.y);
  pt::MouseClick(Tab.x, Tab.y);
  Pump();
  // A floating control is hosted by a form, and that form is its parent as well. Its page has
  // gone, so one page is left.
  auto* Host = dynamic_cast<TCustomForm*>(C->GetHostDockSite());
  ASSERT_NE(Host, nullptr) << "a window of its own";
  EXPECT_EQ(C->GetParent(), Host);
  EXPECT_TRUE(Host->GetVisible());
  EXPECT_EQ(P->GetPageCount(), 1);
  // Docked back, its floating window goes.
  ASSERT_TRUE(C->ManualDock(P));
  Pump();
  EXPECT_EQ(P->GetPageCount(), 2);
  EXPECT_EQ(C->GetHostDockSite(), P);
}
