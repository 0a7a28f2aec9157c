// Control docking on the headless display: ManualDock into a dock site and out of it, a
// site keeping its client, the dock drag (docked where a site accepts, floated elsewhere)
// and the bookkeeping when a site or a client goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"

namespace {

using namespace klv::classlib::testutil;

class ControlDockTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400, 0, 0);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TPanel* Site(int X) {
    auto* S = new TPanel(Form.get());
    S->SetParent(Form.get());
    S->SetBounds(X, 10, 200, 200);
    S->SetDockSite(true);
    return S;
  }
  TPanel* Client() {
    auto* C = new TPanel(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(10, 300, 80, 40);
    C->SetDragKind(dkDock);
    return C;
  }
  TOwned<TForm> Form;
};

TEST_F(ControlDockTest, ManualDockMovesTheControlFromSiteToSiteUnlessTheOldSiteKeepsIt) {
  TPanel* A = Site(10);
  TPanel* B = Site(300);
  TPanel* C = Client();
  std::vector<std::string> Heard;
  A->OnDockDrop = [&](TObject*, TDragDockObject* Source, int32_t, int32_t) {
    Heard.push_back(Source->Control == C ? "dropped on A" : "?");
  };
  ASSERT_TRUE(C->ManualDock(A));
  EXPECT_EQ(C->GetParent(), A);
  EXPECT_EQ(C->GetHostDockSite(), A);
  ASSERT_EQ(A->GetDockClientCount(), 1);
  EXPECT_EQ(A->GetDockClient(0), C);
  EXPECT_EQ(Heard, std::vector<std::string>{"dropped on A"});
  // A keeps it while its OnUnDock says no.
  bool Allow = false;
  A->OnUnDock = [&](TObject*, TControl* Client, TWinControl* NewTarget, bool& A2) {
    EXPECT_EQ(Client, C);
    EXPECT_EQ(NewTarget, B);
    A2 = Allow;
  };
  EXPECT_FALSE(C->ManualDock(B));
  EXPECT_EQ(C->GetHostDockSite(), A);
  Allow = true;
  EXPECT_TRUE(C->ManualDock(B));
  EXPECT_EQ(C->GetParent(), B);
  EXPECT_EQ(A->GetDockClientCount(), 0);
  EXPECT_EQ(B->GetDockClientCount(), 1);
}

TEST_F(ControlDockTest, DockedNowhereTheControlFloatsInAWindowOfItsOwn) {
  TPanel* A = Site(10);
  TPanel* C = Client();
  ASSERT_TRUE(C->ManualDock(A));
  ASSERT_TRUE(C->ManualDock(nullptr));
  Pump();
  auto* Float = dynamic_cast<TCustomForm*>(C->GetHostDockSite());
  ASSERT_NE(Float, nullptr);
  EXPECT_EQ(C->GetParent(), Float);
  EXPECT_TRUE(Float->GetVisible());
  EXPECT_EQ(A->GetDockClientCount(), 0);
  // Docked again, the floating window is released.
  ASSERT_TRUE(C->ManualDock(A));
  Pump();
  EXPECT_EQ(C->GetParent(), A);
  for (int I = 0; I < Screen->GetFormCount(); ++I) EXPECT_NE(Screen->GetForms(I), Float) << "the window went";
}

// A dock drag: over a site that accepts, the drop docks the control there; over one whose
// OnDockOver refuses, it floats where it was dropped. OnStartDock and OnEndDock frame it.
TEST_F(ControlDockTest, ADockDragDocksWhereASiteAcceptsAndFloatsElsewhere) {
  const struct {
    const char* Name;
    bool Refuse;
  } Cases[] = {{"accepted", false}, {"refused", true}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    TPanel* A = Site(300);
    TPanel* C = Client();
    A->OnDockOver = [&](TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool& Accept) {
      if (K.Refuse) Accept = false;
    };
    int Started = 0;
    TObject* EndTarget = C;
    C->OnStartDock = [&](TObject*, TDragDockObject*&) { ++Started; };
    C->OnEndDock = [&](TObject*, TObject* Target, int32_t, int32_t) { EndTarget = Target; };
    const TPoint From = ScreenPoint(C, 10, 10), Into = ScreenPoint(A, 100, 100);
    pt::MouseMove(From.x, From.y);
    pt::MouseMove(From.x + 20, From.y);
    pt::MouseMove(Into.x, Into.y);
    pt::MouseUp(Into.x, Into.y);
    C->BeginDrag(true);
    Pump();
    EXPECT_EQ(Started, 1);
    if (K.Refuse) {
      auto* Float = dynamic_cast<TCustomForm*>(C->GetHostDockSite());
      ASSERT_NE(Float, nullptr);
      EXPECT_EQ(Float->GetLeft(), Into.x);
      EXPECT_EQ(Float->GetTop(), Into.y);
      EXPECT_EQ(EndTarget, nullptr);
    } else {
      EXPECT_EQ(C->GetHostDockSite(), A);
      EXPECT_EQ(EndTarget, A);
    }
  }
}

TEST_F(ControlDockTest, ASiteOrAClientThatGoesIsForgotten) {
  TPanel* A = Site(10);
  TPanel* B = Site(300);
  TPanel* C = Client();
  TPanel* D = Client();
  ASSERT_TRUE(C->ManualDock(A));
  ASSERT_TRUE(D->ManualDock(B));
  C->SetParent(Form.get());  // out of the site's window, still its client
  TObject::Free(A);
  EXPECT_EQ(C->GetHostDockSite(), nullptr);
  TObject::Free(D);
  EXPECT_EQ(B->GetDockClientCount(), 0);
}

}  // namespace
