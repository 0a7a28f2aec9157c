// The docking controller and manager: per-form settings with and without a manager, one
// manager per form, the painter of each view style, view changes and the deferred frame
// recalculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "docking/DockTestUtil.h"
#include "docking/kdDockControlPainters.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "platform/user_testing.h"

using namespace klv::docking::testutil;

namespace {

// Every test built on this fixture gets a fresh form, with Site as the dock site and P(n) as the
// numbered panels on it. The controller is reached through a global function, so each test sets
// its managers, its log and its updates up and takes them down again.
class Controller : public DockFixture {};

TEST_F(Controller, DefaultsWithoutAManager) {
  // A manager left over in the controller would supply its own settings to P(1), and the values
  // below would no longer be the built-in ones. The test therefore stops here if there is one.
  ASSERT_TRUE(kdDockingController()->Managers().empty());
  TkdDockPanel* C = P(1);
  EXPECT_EQ(C->AutoHideInterval(), 500);
  EXPECT_EQ(C->AutoHideMovingInterval(), 1);
  EXPECT_EQ(C->AutoHideMovingSize(), 20);
  EXPECT_EQ(C->AutoShowInterval(), 300);
  EXPECT_EQ(C->ManagerColorValue(), clBtnFace);
  EXPECT_EQ(C->DockZonesWidth(), 20);
  EXPECT_EQ(kdDockingOptionsToBits(C->Options()), 3751u);
  EXPECT_EQ(C->ResizeZonesWidth(), 3);
  EXPECT_EQ(C->SelectionFrameWidth(), 4);
  EXPECT_EQ(C->TabsScrollInterval(), 300);
  EXPECT_EQ(C->Images(), nullptr);
  EXPECT_EQ(C->Painter()->ClassType(), TkdDockControlPainter::StaticClass());
  EXPECT_EQ(C->GetColor(), clBtnFace);
  EXPECT_TRUE(C->GetManagerColor());
}

TEST_F(Controller, ANewManagerHasTheDefaultsAndTheOptionBits) {
  TkdDockingManager M(Form.get());
  EXPECT_EQ(M.GetAutoHideInterval(), 500);
  EXPECT_EQ(M.GetAutoHideMovingInterval(), 1);
  EXPECT_EQ(M.GetAutoHideMovingSize(), 20);
  EXPECT_EQ(M.GetAutoShowInterval(), 300);
  EXPECT_EQ(M.GetColor(), clBtnFace);
  EXPECT_EQ(M.GetDockZonesWidth(), 20);
  EXPECT_EQ(M.GetResizeZonesWidth(), 3);
  EXPECT_EQ(M.GetSelectionFrameWidth(), 4);
  EXPECT_EQ(M.GetTabsScrollInterval(), 300);
  EXPECT_TRUE(M.GetUseDefaultSitesProperties());
  EXPECT_EQ(M.GetViewStyle(), vsStandard);
  const TkdDockingOptions O = M.GetOptions();
  EXPECT_EQ(kdDockingOptionsToBits(O), 3751u);
  // 3751 is 111010100111 in binary, with eight bits set, as many as the options in this list. The
  // loop shows that it is these eight, and doFreeOnClose below is checked as an option left out.
  for (TkdDockingOption Opt :
       {doActivateAfterDocking, doDblClickDocking, doFloatingOnTop, doTabContainerHasCaption, doTabContainerCanAutoHide,
        doSideContainerCanClose, doSideContainerCanAutoHide, doTabContainerCanInSideContainer})
    EXPECT_TRUE(O.Contains(Opt)) << Opt;
  EXPECT_FALSE(O.Contains(doFreeOnClose));
}

TEST_F(Controller, AFormWithoutAManagerUsesTheFirstManager) {
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm();
  // The manager belongs to Other while P(1) sits on Form, so whatever P(1) reads from it comes
  // through the fallback to the first manager.
  TkdDockingManager M(Other.get());
  M.SetAutoHideInterval(123);
  M.SetDockZonesWidth(17);
  M.SetColor(clRed);
  EXPECT_EQ(P(1)->AutoHideInterval(), 123);
  EXPECT_EQ(P(1)->DockZonesWidth(), 17);
  EXPECT_EQ(P(1)->GetManager(), &M);
  EXPECT_EQ(P(1)->ManagerColorValue(), clRed);
  // The colour change is pushed only to the controls of the manager's own form.
  EXPECT_EQ(P(1)->GetColor(), clBtnFace);
}

TEST_F(Controller, ASecondManagerOnAFormIsRefused) {
  TkdDockingManager First(Form.get());
  // FAIL() returns from the test, so the catch block is reached only when the constructor throws.
  // Second never becomes a complete object then, and its destructor does not run.
  try {
    TkdDockingManager Second(Form.get());
    FAIL() << "a second manager was made";
  } catch (const EkdDockingError& E) {
    EXPECT_STREQ(E.what(), "You cannot have more than one TkdDockingManager instance on a Form.");
  }
  // The refused manager must leave no entry behind: the list still holds First alone.
  ASSERT_EQ(kdDockingController()->Managers().size(), 1u);
  EXPECT_EQ(kdDockingController()->Managers()[0], &First);
}

TEST_F(Controller, ThePainterOfEachViewStyle) {
  TkdDockingManager M(Form.get());
  struct Case {
    TkdDockingViewStyle Style;
    bool Native;
    TkcLookAndFeelKind Kind;
    bool Themed;  // visual styles usable
    TClass Painter;
  };
  // The first four rows name a style that fixes the painter. With vsUseLookAndFeel the XP painter
  // needs both a native look and usable visual styles: row five has both, the next three lack the
  // visual styles, and the last two lack the native look, so there lfStandard gives the plain
  // painter and the flat kinds the NET one.
  const Case Cases[] = {
      {vsStandard, false, lfFlat, false, TkdDockControlPainter::StaticClass()},
      {vsNET, false, lfFlat, false, TkdDockControlNETPainter::StaticClass()},
      {vsOffice11, false, lfFlat, false, TkdDockControlOfficePainter::StaticClass()},
      {vsXP, false, lfFlat, false, TkdDockControlXPPainter::StaticClass()},
      {vsUseLookAndFeel, true, lfStandard, true, TkdDockControlXPPainter::StaticClass()},
      // No visual styles (as on Linux): the kind decides.
      {vsUseLookAndFeel, true, lfStandard, false, TkdDockControlPainter::StaticClass()},
      {vsUseLookAndFeel, true, lfFlat, false, TkdDockControlNETPainter::StaticClass()},
      {vsUseLookAndFeel, true, lfUltraFlat, false, TkdDockControlNETPainter::StaticClass()},
      {vsUseLookAndFeel, false, lfStandard, true, TkdDockControlPainter::StaticClass()},
      {vsUseLookAndFeel, false, lfFlat, true, TkdDockControlNETPainter::StaticClass()},
  };
  for (const Case& C : Cases) {
    // Declared inside the loop so that the theme ends with its row. Kept longer, it would turn the
    // later rows without visual styles into themed ones.
    std::unique_ptr<klv::lookandfeel::testutil::ThemedScope> Theme;
    if (C.Themed) Theme = std::make_unique<klv::lookandfeel::testutil::ThemedScope>();
    // Going back to vsStandard first makes the style really change in the rows that follow each
    // other with vsUseLookAndFeel. Otherwise SetViewStyle would be given the value it already has.
    M.SetViewStyle(vsStandard);
    M.GetLookAndFeel()->SetNativeStyle(C.Native);
    M.GetLookAndFeel()->SetKind(C.Kind);
    M.SetViewStyle(C.Style);
    // In the first row the style set is the one already in force, so the view change is also asked
    // for directly. The panel's painter is then compared as well as the manager's class.
    kdDockingController()->ViewChanged(Form.get(), false);
    EXPECT_EQ(M.GetPainterClass(), C.Painter) << "style " << int(C.Style) << " kind " << int(C.Kind);
    EXPECT_EQ(P(1)->Painter()->ClassType(), C.Painter) << "style " << int(C.Style) << " kind " << int(C.Kind);
  }
}

TEST_F(Controller, ChangingTheViewStyleResetsColourAndFont) {
  TkdDockingManager M(Form.get());
  M.SetColor(clRed);
  M.GetFont()->SetName("Arial");
  M.GetFont()->SetSize(14);
  EXPECT_EQ(P(1)->GetColor(), clRed);
  EXPECT_EQ(P(1)->GetFont()->GetName(), "Arial");
  int Views = 0;
  // The handler is set after the colour and font changes, so Views counts only what follows: one
  // for vsXP and one for vsNET, which gives the 2 checked below.
  M.OnViewChanged = TNotifyEvent([&](TObject*) { ++Views; });
  M.SetViewStyle(vsXP);
  EXPECT_EQ(M.GetColor(), clBtnFace);
  EXPECT_EQ(M.GetFont()->GetName(), "MS Sans Serif");
  EXPECT_EQ(M.GetFont()->GetSize(), 8);
  EXPECT_EQ(P(1)->GetColor(), clBtnFace);
  EXPECT_EQ(P(1)->GetFont()->GetName(), "MS Sans Serif");
  M.SetViewStyle(vsNET);
  EXPECT_EQ(M.GetFont()->GetName(), "Tahoma");
  EXPECT_EQ(Views, 2);
  // A control whose colour was set directly no longer follows the manager.
  P(2)->SetColor(clGreen);
  EXPECT_FALSE(P(2)->GetManagerColor());
  // P(1) was reset with the manager's view and still follows it, so it turns yellow, while P(2)
  // keeps its own green.
  M.SetColor(clYellow);
  EXPECT_EQ(P(2)->GetColor(), clGreen);
  EXPECT_EQ(P(1)->GetColor(), clYellow);
}

TEST_F(Controller, OneFrameRecalculationPerControlPerUpdateParentsFirst) {
  std::vector<TkdCustomDockControl*> Log;
  // The controller writes to this local vector through a pointer. The log has to be taken away
  // again before the function returns, or later recalculations would write to a dead object.
  kdDockingController()->SetRecalculationLog(&Log);
  kdDockingController()->BeginUpdate();
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtBottom, -1);
  P(3)->DockTo(P(2), dtClient, -1);
  P(4)->DockTo(Site, dtTop, -1);
  EXPECT_TRUE(Log.empty());  // all deferred
  kdDockingController()->EndUpdate();
  kdDockingController()->SetRecalculationLog(nullptr);
  std::map<TkdCustomDockControl*, int> Count;
  for (TkdCustomDockControl* C : Log) ++Count[C];
  for (auto& [C, N] : Count) EXPECT_EQ(N, 1) << C->ClassType()->ClassName();
  // The site and the four panels make five. Sites created while docking can add more, so only the
  // lower bound is fixed.
  EXPECT_GE(Log.size(), 5u);
  for (size_t I = 1; I < Log.size(); ++I) {
    if (Log[I]->GetDestroying()) continue;
    // Neighbours in the log are compared by level, and equal levels pass, so siblings may come in
    // any order. Levels 0, 1, 1, 2 are accepted, while 0, 2, 1 fails at position 2, where a child
    // was done before a control above it.
    EXPECT_LE(Log[I - 1]->GetDockLevel(), Log[I]->GetDockLevel()) << "position " << I;
  }
  EXPECT_EQ(TreeProblem(), "");
}

TEST_F(Controller, AQueuedControlIsFreedByTheMessageAlsoDuringAnUpdate) {
  P(1)->DockTo(Site, dtLeft, -1);
  // Counted after docking, so that N includes what the docking itself created. Undocking then
  // queues one control, and N - 1 below shows that it is gone while the update is still open.
  const int32_t N = kdDockingController()->DockControlCount();
  kdDockingController()->BeginUpdate();
  P(1)->UnDock();
  kdDockingController()->SendFreeMessage();
  EXPECT_EQ(kdDockingController()->DockControlCount(), N - 1);
  kdDockingController()->EndUpdate();
}

TEST_F(Controller, DefaultPropertiesGoToTheSitesTheLibraryCreates) {
  TkdDockingManager M(Form.get());
  TkdTabContainerDockSiteProperties Props(&M);
  Props.TabsPosition = tctpTop;
  Props.TabsScroll = false;
  Props.ImageIndex = 3;
  // Set before any docking, because the values are looked for on a container that exists only once
  // the second panel is docked.
  M.SetDefaultTabContainerSiteProperties(&Props);
  EXPECT_EQ(M.DefaultTabContainerSiteProperties()->TabsPosition, tctpTop);
  int Created = 0;
  M.OnCreateTabContainer = TkdCreateSiteEvent([&](TkdCustomDockControl*, TkdCustomDockControl*) { ++Created; });
  P(1)->DockTo(Site, dtLeft, -1);
  // Docking with dtClient onto a panel puts both into a tab container. The dtLeft step before it
  // makes none, so the event is counted once.
  P(2)->DockTo(P(1), dtClient, -1);
  TkdTabContainerDockSite* T = P(1)->GetTabContainer();
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetTabsPosition(), tctpTop);
  EXPECT_FALSE(T->GetTabsScroll());
  EXPECT_EQ(T->GetImageIndex(), 3);
  EXPECT_EQ(Created, 1);
}

TEST(DockControlMessages, InternalErrorsAreExceptionsWithTheLibrarysText) {
  TOwned<TForm> Form = klv::classlib::testutil::PlainForm();
  auto* Site = new TkdDockSite(Form.get());
  auto* A = new TkdDockPanel(Form.get());
  auto* B = new TkdDockPanel(Form.get());
  auto* C = new TkdDockPanel(Form.get());
  // A site with one child is a broken tree: docking into it cannot build a layout.
  A->IncludeToDock(Site, dtLeft, -1);
  try {
    Site->CreateLayout(B, dtLeft, -1);
    FAIL() << "no error";
  } catch (const EAssertionFailed& E) {
    // The text is searched for instead of compared whole, because the message also carries other
    // parts, such as the kdDockControl name checked next.
    EXPECT_NE(std::string(E.what()).find("Internal error while creating a TkdCustomDockControl object layout."),
              std::string::npos);
    EXPECT_NE(std::string(E.what()).find("kdDockControl"), std::string::npos);
  }
  // The failed call must not leave B half docked.
  EXPECT_EQ(B->ParentDockControl(), nullptr);
  try {
    // A container with no tabs is the broken tree for this class. It lives on the stack inside the
    // try block, so it is destroyed during unwinding, before the handler runs.
    TkdTabContainerDockSite T(Form.get());
    T.CreateLayout(C, dtNone, -1);
    FAIL() << "no error";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(std::string(E.what()).find("Internal error while creating a TkdTabContainerDockSite object layout."),
              std::string::npos);
  }
  // Controls still waiting in the controller's queue are freed while the form is alive.
  kdDockingController()->FreeQueued();
}

}  // namespace

namespace {

TEST_F(Controller, TheDockControlUnderAScreenPointAndTheStripOfACollapsedEdgeSite) {
  namespace pt = klv::platform::test;
  // A collapsed auto-size site on the left edge still takes drops in a strip of
  // DockZonesWidth pixels.
  auto* Edge = new TkdDockSite(Form.get());
  Edge->SetParent(Form.get());
  Edge->SetAlign(alLeft);
  Edge->SetWidth(0);
  Edge->SetAutoSize(true);
  // Moving the main site to the right leaves the left edge to the empty one, so the two cannot
  // both claim a point there.
  Site->SetAlign(alRight);
  Site->SetWidth(400);
  P(1)->DockTo(Site, dtLeft, -1);
  // The lookup takes screen points, so the form must be shown and its messages handled before
  // ClientToScreen gives usable positions.
  Form->Show();
  pt::PumpMessages();
  ASSERT_TRUE(P(1)->HandleAllocated());
  const TPoint In = P(1)->ClientToScreen(TPoint{10, 10});
  EXPECT_EQ(kdDockingController()->GetDockControlAtPos(In), P(1));
  // No manager is set, so the strip has the default width of 20: x = 5 falls inside it although
  // the site is 0 wide, while x = 200 below is past the strip and still left of the main site.
  const TPoint Left = Form->ClientToScreen(TPoint{5, 100});
  EXPECT_EQ(kdDockingController()->GetDockControlAtPos(Left), Edge);
  const TPoint Away = Form->ClientToScreen(TPoint{200, 100});
  EXPECT_EQ(kdDockingController()->GetDockControlAtPos(Away), nullptr);
}

TEST_F(Controller, ChangesOfTheManagersImagesReachTheTabsWithoutANewImages) {
  namespace pt = klv::platform::test;
  auto* M = new TkdDockingManager(Form.get());
  auto* Images = new TImageList(Form.get());
  Images->SetWidth(16);
  M->SetImages(Images);
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtClient, -1);
  TkdTabContainerDockSite* T = P(1)->GetTabContainer();
  ASSERT_NE(T, nullptr);
  Form->Show();
  pt::PumpMessages();
  ASSERT_GT(T->TabRectCount(), 0);
  // The list is set but empty, so this is the width of a tab with its caption alone, the base for
  // every comparison below.
  const int32_t Plain = RectWidth(T->GetTabRect(0));

  // The first image makes room for an image on every tab (as far as the strip allows).
  int64_t Before = T->NCCalculationCount();
  TBitmap Bmp;
  Bmp.SetSize(16, 16);
  Images->Add(&Bmp, nullptr);
  pt::PumpMessages();
  EXPECT_GT(T->NCCalculationCount(), Before);
  EXPECT_GT(RectWidth(T->GetTabRect(0)), Plain);

  // A list no longer set is no longer heard.
  auto* Other = new TImageList(Form.get());
  M->SetImages(Other);
  pt::PumpMessages();
  EXPECT_EQ(RectWidth(T->GetTabRect(0)), Plain);
  // Read again after the switch to Other, which causes recalculations of its own. From here on,
  // any increase could only come from the old list.
  Before = T->NCCalculationCount();
  Images->Clear();
  pt::PumpMessages();
  EXPECT_EQ(T->NCCalculationCount(), Before);

  // A freed list leaves the tabs without images.
  M->SetImages(Images);
  // The list was emptied above, so it needs an image again before the tabs can be wider than
  // Plain.
  Images->Add(&Bmp, nullptr);
  pt::PumpMessages();
  EXPECT_GT(RectWidth(T->GetTabRect(0)), Plain);
  TObject::Free(Images);
  pt::PumpMessages();
  // Images now points to a freed object, so the checks go through the manager and its change link,
  // and both must have dropped the list.
  EXPECT_EQ(M->GetImages(), nullptr);
  EXPECT_EQ(RectWidth(T->GetTabRect(0)), Plain);
  EXPECT_EQ(M->ImagesChangeLink()->GetSender(), nullptr);
}

}  // namespace
