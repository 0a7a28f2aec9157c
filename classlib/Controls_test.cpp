// Controls: alignment and anchors, splitter dragging, handles made anew, tab order and
// focus, graphic children (mouse and painting) and freeing by owner and parent.
#include "classlib/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"

using namespace klv::classlib::testutil;

namespace {

class ControlsTest : public ControlTest {};

// ---------------------------------------------------------------------------------------
// Alignment

struct AlignCase {
  const char* Name;
  TAlign Align;
  int Size;  // height for top/bottom, width for left/right
  // Rectangles read left,top,right,bottom. Top and bottom bands are taken first over the full
  // width, then left and right, and the client gets the rest. At 400x300, A and D use 30 at the
  // top, B 30 at the bottom, C and H 75 on the left and E 40 on the right, which leaves G
  // 75,30,360,270.
  const char* At400x300;
  const char* At500x200;
};

// Creation order matters: each kind is laid out in the order the controls were made.
const AlignCase kAlignCases[] = {
    {"A", alTop, 20, "0,0,400,20", "0,0,500,20"},           {"B", alBottom, 30, "0,270,400,300", "0,170,500,200"},
    {"C", alLeft, 50, "0,30,50,270", "0,30,50,170"},        {"D", alTop, 10, "0,20,400,30", "0,20,500,30"},
    {"E", alRight, 40, "360,30,400,270", "460,30,500,170"}, {"G", alClient, 0, "75,30,360,270", "75,30,460,170"},
    {"H", alLeft, 25, "50,30,75,270", "50,30,75,170"},
};

TEST_F(ControlsTest, AlignsEachKindInCreationOrderWithAndWithoutWindows) {
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "with window" : "without window");
    auto F = PlainForm(400, 300);
    if (WithWindow) F->Show();
    std::vector<TPanel*> Panels;
    for (const AlignCase& C : kAlignCases) {
      auto* P = new TPanel(F.get());
      // The square lets one number serve as height or width; layout replaces the other side. All
      // panels start at 0,0, so their positions say nothing about the order within a kind.
      P->SetBounds(0, 0, C.Size, C.Size);
      P->SetAlign(C.Align);
      // The panel is already aligned when it joins the form, so each arrival lays out the earlier
      // ones again. H comes after G and still takes 25 from it, moving G's left edge from 50 to
      // 75.
      P->SetParent(F.get());
      Panels.push_back(P);
    }
    for (size_t I = 0; I < Panels.size(); ++I)
      EXPECT_EQ(RectText(Panels[I]->GetBoundsRect()), kAlignCases[I].At400x300) << kAlignCases[I].Name;
    // Growing by 100 and shrinking by 100 in one call moves E to 460..500 and B up to 170..200,
    // while the bands keep their thickness.
    F->SetBounds(0, 0, 500, 200);
    for (size_t I = 0; I < Panels.size(); ++I)
      EXPECT_EQ(RectText(Panels[I]->GetBoundsRect()), kAlignCases[I].At500x200) << kAlignCases[I].Name;
    if (WithWindow) {
      // The windows are where the objects say.
      RECT R{};
      // GetWindowRect answers in screen coordinates. They can be compared with the panel's bounds
      // because the form was just placed at 0,0.
      GetWindowRect(Panels[4]->Handle(), &R);
      EXPECT_EQ(RectText(R), "460,30,500,170");
    }
    // A hidden control gives its room to the others.
    Panels[0]->SetVisible(false);
    // Panel 3 is D and panel 5 is G. Without A's 20, D moves up from 20..30 to 0..10, and G's top
    // follows from 30 to 10.
    EXPECT_EQ(RectText(Panels[3]->GetBoundsRect()), "0,0,500,10");
    EXPECT_EQ(RectText(Panels[5]->GetBoundsRect()), "75,10,460,170");
  }
}

TEST_F(ControlsTest, DisabledAlignmentWaitsForEnableAlign) {
  auto F = PlainForm(400, 300);
  F->DisableAlign();
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetAlign(alClient);
  // The panel is alClient by now but still has the size it was made with. EnableAlign alone must
  // carry out the layout that was held back, with no resize to set it off.
  EXPECT_EQ(RectText(P->GetBoundsRect()), "0,0,185,41");
  F->EnableAlign();
  EXPECT_EQ(RectText(P->GetBoundsRect()), "0,0,400,300");
}

TEST_F(ControlsTest, PanelAlignsChildrenInsideBevelsAndBorder) {
  auto F = PlainForm(400, 300);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(0, 0, 200, 100);
  // Only the inner bevel and the border are set here. The remaining 1 on each side comes from the
  // outer bevel a panel has by default.
  P->SetBevelInner(bvLowered);
  P->SetBorderWidth(3);
  auto* C = new TPanel(F.get());
  C->SetParent(P);
  C->SetAlign(alClient);
  EXPECT_EQ(RectText(C->GetBoundsRect()), "5,5,195,95");  // 1 + 3 + 1 on each side
}

struct AnchorCase {
  const char* Name;
  TAnchors Anchors;
  const char* After;  // bounds after the parent grew from 400x300 to 500x350
};

TEST_F(ControlsTest, AnchorsKeepDistancesToTheEdgesTheyName) {
  // The form grows by 100 across and 50 down. A right anchor moves the right edge from 380 to 480;
  // if the left is anchored too, 300 stays and the width goes from 80 to 180, otherwise the button
  // moves to 400. Top and bottom work the same way with 50.
  const AnchorCase Cases[] = {
      {"left top", TAnchors{akLeft, akTop}, "300,250,380,290"},
      {"right bottom", TAnchors{akRight, akBottom}, "400,300,480,340"},
      {"left right", TAnchors{akLeft, akRight, akTop}, "300,250,480,290"},
      {"all", TAnchors{akLeft, akRight, akTop, akBottom}, "300,250,480,340"},
  };
  for (bool WithWindow : {false, true})
    for (const AnchorCase& C : Cases) {
      SCOPED_TRACE(C.Name);
      auto F = PlainForm(400, 300);
      if (WithWindow) F->Show();
      auto* B = new TButton(F.get());
      B->SetParent(F.get());
      B->SetBounds(300, 250, 80, 40);
      // By now the button is in place in the 400x300 form, 20 from its right edge and 10 from its
      // bottom. Those are the distances the cases expect to find again, as 500 - 480 and 350 -
      // 340.
      B->SetAnchors(C.Anchors);
      F->SetBounds(0, 0, 500, 350);
      EXPECT_EQ(RectText(B->GetBoundsRect()), C.After);
    }
}

// ---------------------------------------------------------------------------------------
// Splitter

struct SplitCase {
  const char* Name;
  int DragBy;
  int LeftWidth;  // the width of the left panel afterwards
};

TEST_F(ControlsTest, SplitterDragResizesThePanelBeforeItWithinLimits) {
  // From a width of 100, +60 gives 160 and -40 gives 60. -300 would go below zero and stops at 30.
  // +500 stops at 367, the form's 400 less the splitter's 3 and the 30 kept for the client panel.
  const SplitCase Cases[] = {
      {"wider", 60, 160},
      {"narrower", -40, 60},
      {"down to MinSize", -300, 30},
      {"up to the room the client keeps", 500, 400 - 3 - 30},
  };
  for (const SplitCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto F = PlainForm(400, 300, 10, 10);
    F->Show();
    auto* Left = new TPanel(F.get());
    Left->SetParent(F.get());
    Left->SetWidth(100);
    Left->SetAlign(alLeft);
    auto* S = new TSplitter(F.get());
    S->SetParent(F.get());
    auto* Client = new TPanel(F.get());
    Client->SetParent(F.get());
    Client->SetAlign(alClient);
    // The splitter was given neither bounds nor an alignment, so its place at 100 comes from its
    // defaults and from being added after Left. The drag below means nothing unless it has found
    // Left as the panel to resize.
    ASSERT_EQ(S->GetLeft(), 100);
    ASSERT_EQ(S->FindControl(), Left);
    int Moved = 0;
    S->OnMoved = [&](TObject*) { ++Moved; };

    const TPoint Down = ScreenPoint(S, 1, 50);
    pt::MouseDown(Down.x, Down.y);
    // Two moves show that the width is worked out from the point of the press and does not add up
    // per move: for 60, the moves to 30 and 60 must end at 160, not 190.
    pt::MouseMove(Down.x + C.DragBy / 2, Down.y);
    pt::MouseMove(Down.x + C.DragBy, Down.y);
    Pump();
    EXPECT_EQ(Left->GetWidth(), C.LeftWidth);  // live while dragging
    pt::MouseUp(Down.x + C.DragBy, Down.y);
    Pump();
    EXPECT_EQ(Left->GetWidth(), C.LeftWidth);
    EXPECT_EQ(S->GetLeft(), C.LeftWidth);
    EXPECT_EQ(Client->GetLeft(), C.LeftWidth + 3);
    EXPECT_EQ(Client->GetWidth(), 400 - C.LeftWidth - 3);
    // Both moves resized the panel, yet the event has been raised a single time for the whole
    // drag.
    EXPECT_EQ(Moved, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    pt::ResetThreadWindows();
  }
}

// ---------------------------------------------------------------------------------------
// Handles

TEST_F(ControlsTest, RecreatedWindowsKeepChildrenTextBoundsAndFocus) {
  auto F = PlainForm(400, 300);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(10, 20, 200, 100);
  P->SetCaption("status");
  auto* B = new TButton(F.get());
  B->SetParent(P);
  B->SetBounds(5, 6, 70, 24);
  B->SetCaption("OK");
  // A hidden child shows whether making the windows again also makes visible what was not.
  auto* Hidden = new TButton(F.get());
  Hidden->SetParent(P);
  Hidden->SetVisible(false);
  F->Show();
  B->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), B->Handle());

  // Recreating the form must bring back the panel and the button below it. The second round starts
  // one level down and uses the windows made by the first.
  for (TWinControl* Target : std::vector<TWinControl*>{F.get(), P}) {
    SCOPED_TRACE(Target == F.get() ? "form" : "panel");
    const HWND OldB = B->Handle();
    Target->RecreateWnd();
    ASSERT_TRUE(B->HandleAllocated());
    // The system may hand the old handle value to another window, so a live OldB is no failure in
    // itself. It must just not lead to the button any more.
    EXPECT_FALSE(IsWindow(OldB) && TWinControl::FindControl(OldB) == B);
    EXPECT_EQ(TWinControl::FindControl(B->Handle()), B);
    EXPECT_EQ(GetParent(B->Handle()), P->Handle());
    EXPECT_EQ(GetParent(P->Handle()), F->Handle());
    char Text[32] = {};
    // The text is asked of the new window and not of the object, so it shows that the caption was
    // carried over into it.
    GetWindowText(B->Handle(), Text, sizeof(Text));
    EXPECT_STREQ(Text, "OK");
    GetWindowText(P->Handle(), Text, sizeof(Text));
    EXPECT_STREQ(Text, "status");
    RECT R{};
    GetWindowRect(B->Handle(), &R);
    // Treats the rectangle as two corner points and turns them from screen into panel coordinates.
    // A button at 5,6 of 70 by 24 must then read 5,6,75,30.
    MapWindowPoints(nullptr, P->Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_EQ(RectText(R), "5,6,75,30");
    EXPECT_EQ(RectText(B->GetBoundsRect()), "5,6,75,30");
    EXPECT_TRUE(IsWindowVisible(B->Handle()));
    EXPECT_FALSE(IsWindowVisible(Hidden->Handle()));
    EXPECT_EQ(P->GetControlCount(), 2);
    // Destroying a focused window loses the focus, so the button's new window has to be given it
    // again.
    EXPECT_EQ(GetFocus(), B->Handle());
  }
}

TEST_F(ControlsTest, HandleIsMadeOnFirstUseWithTheParentsWindows) {
  auto F = PlainForm(400, 300);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  auto* B = new TButton(F.get());
  B->SetParent(P);
  EXPECT_FALSE(F->HandleAllocated());
  EXPECT_FALSE(B->HandleAllocated());
  // Nothing has been shown, so this call has to make the whole chain: a child window needs its
  // parent's window first, hence the form, then the panel, then the button.
  const HWND H = B->Handle();
  ASSERT_NE(H, nullptr);
  EXPECT_TRUE(F->HandleAllocated());
  EXPECT_TRUE(P->HandleAllocated());
  EXPECT_EQ(GetParent(H), P->Handle());
  // Taking a control out of its parent takes its window away with it.
  B->SetParent(nullptr);
  EXPECT_FALSE(B->HandleAllocated());
  EXPECT_FALSE(IsWindow(H) && TWinControl::FindControl(H) == B);
  // The form still owns the button, though it has no parent now. Freeing it takes it off the
  // form's component list, so the form does not free it a second time.
  TObject::Free(B);
}

// A windowed control deleted outright (not freed) while it has a parent leaves the
// parent's tab order too, which the parent walks to make and destroy its windows.
TEST_F(ControlsTest, AWindowedChildDeletedOutrightLeavesItsParentWhole) {
  auto F = PlainForm(200, 100);
  auto* Kept = new TButton(F.get());
  Kept->SetParent(F.get());
  auto* Gone = new TPanel(nullptr);
  Gone->SetParent(F.get());
  // Gives the panel a real window, so that the delete has one to take down as well as an entry in
  // the tab order to clear.
  Gone->HandleNeeded();
  delete Gone;
  std::vector<TWinControl*> Order;
  F->GetTabOrderList(Order);
  EXPECT_EQ(Order, std::vector<TWinControl*>{Kept});
}

// Three windowed panels filling the same place, like the pages of a tab set: the one shown
// is the one raised last, whether it was raised before or after the windows were made.
struct StackCase {
  const char* Name;
  bool WindowsFirst;  // the form shown before the z-order changes
  int Raised;         // brought to front (-1: none)
  int Lowered;        // sent to back (-1: none)
  int Shown;
};

// The pages are made in the order 0, 1, 2, so 2 starts on top with 1 under it. Raising 0 or 1
// shows that page; sending 2 to the back uncovers 1, not 0.
const StackCase kStackCases[] = {
    {"last made shows by default", true, -1, -1, 2},
    {"raised with windows", true, 0, -1, 0},
    {"raised before windows", false, 1, -1, 1},
    {"top one sent to back with windows", true, -1, 2, 1},
    {"top one sent to back before windows", false, -1, 2, 1},
};

TEST_F(ControlsTest, TheRaisedOneOfOverlappingWindowedSiblingsIsOnTopOnScreen) {
  for (const StackCase& C : kStackCases) {
    SCOPED_TRACE(C.Name);
    auto F = PlainForm(300, 200);
    TPanel* Pages[3];
    for (TPanel*& P : Pages) {
      P = new TPanel(F.get());
      P->SetAlign(alClient);
      P->SetParent(F.get());
    }
    // With windows present, the calls below have to restack them at once. Without, the new order
    // has to be remembered by the form and used when its windows are made.
    if (C.WindowsFirst) F->Show();
    if (C.Raised >= 0) Pages[C.Raised]->BringToFront();
    if (C.Lowered >= 0) Pages[C.Lowered]->SendToBack();
    if (!C.WindowsFirst) F->Show();
    // The point is the middle of the form, which all three pages cover. The first call looks among
    // the form's children in client coordinates, the second over the whole screen, so the page
    // must win in both.
    EXPECT_EQ(ChildWindowFromPoint(F->Handle(), POINT{150, 100}), Pages[C.Shown]->Handle());
    const TPoint Mid = ScreenPoint(F.get(), 150, 100);
    EXPECT_EQ(WindowFromPoint(POINT{Mid.x, Mid.y}), Pages[C.Shown]->Handle());
  }
}

// ---------------------------------------------------------------------------------------
// Focus and tab order

TEST_F(ControlsTest, TabAndShiftTabMoveTheFocusInTabOrderSkippingWhatCannotTakeIt) {
  auto F = PlainForm(400, 300);
  std::vector<TButton*> B;
  std::string Log;
  for (int I = 0; I < 5; ++I) {
    auto* Btn = new TButton(F.get());
    Btn->SetParent(F.get());
    Btn->SetBounds(10, 10 + 30 * I, 75, 25);
    Btn->SetName("B" + std::to_string(I));
    // The button is captured by value because the variable ends with each turn of the loop, while
    // the handler lives on. Log is shared by reference and outlives the presses below.
    Btn->OnEnter = [&Log, Btn](TObject*) { Log += "+" + Btn->GetName(); };
    Btn->OnExit = [&Log, Btn](TObject*) { Log += "-" + Btn->GetName(); };
    B.push_back(Btn);
  }
  B[2]->SetEnabled(false);  // skipped
  B[4]->SetTabStop(false);  // skipped
  B[3]->SetTabOrder(0);     // order: B3 B0 B1 B2 B4
  // Moving B3 to place 0 pushes the ones before it down by one, so B0 goes from 0 to 1.
  EXPECT_EQ(B[0]->GetTabOrder(), 1);
  F->Show();
  Pump();
  // The form gives the focus to the first control in tab order.
  EXPECT_EQ(GetFocus(), B[3]->Handle());
  EXPECT_EQ(F->GetActiveControl(), B[3]);

  // Starting at B3, Tab goes to B0 and B1, then passes the disabled B2 and the B4 without a tab
  // stop and wraps to B3. Shift+Tab goes back the same way: B1, B0 and again B3.
  struct Step {
    bool Shift;
    int Expected;
  } const Steps[] = {{false, 0}, {false, 1}, {false, 3}, {true, 1}, {true, 0}, {true, 3}};
  for (const Step& S : Steps) {
    if (S.Shift) pt::KeyDown(VK_SHIFT);
    pt::KeyPress(VK_TAB);
    if (S.Shift) pt::KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(GetFocus(), B[static_cast<size_t>(S.Expected)]->Handle()) << "to B" << S.Expected;
    EXPECT_EQ(Screen->GetActiveControl(), B[static_cast<size_t>(S.Expected)]);
  }
  // The first +B3 comes from showing the form. After that each move logs the exit of the old
  // button before the entry of the new one.
  EXPECT_EQ(Log, "+B3-B3+B0-B0+B1-B1+B3-B3+B1-B1+B0-B0+B3");
}

TEST_F(ControlsTest, KeyPreviewLetsTheFormSeeAndSwallowKeysFirst) {
  auto F = PlainForm(400, 300);
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  std::string Log;
  B->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Log += "button:" + std::to_string(Key) + " "; };
  F->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState Shift) {
    Log += std::string("form:") + std::to_string(Key) + (Shift.Contains(ssCtrl) ? "+ctrl " : " ");
    // Key is passed by reference, and setting it to 0 ends the handling of that press, so the
    // button's handler is not called for it.
    if (Key == 'X') Key = 0;
  };
  F->Show();
  B->SetFocus();
  Pump();
  pt::KeyPress('A');
  Pump();
  // Without KeyPreview the form's handler is not called at all, although it is set.
  EXPECT_EQ(Log, "button:65 ");
  Log.clear();
  F->SetKeyPreview(true);
  pt::KeyPress('A');
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress('X');
  pt::KeyUp(VK_CONTROL);
  Pump();
  // 65 is A, 17 is Ctrl and 88 is X. A and Ctrl reach the form and then the button; the press of
  // Ctrl itself already carries ssCtrl. X stops at the form, so no button:88 follows.
  EXPECT_EQ(Log, "form:65 button:65 form:17+ctrl button:17 form:88+ctrl ");
}

TEST_F(ControlsTest, SetFocusOnAControlThatCannotTakeItRaises) {
  auto F = PlainForm(400, 300);
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  F->Show();
  B->SetVisible(false);
  EXPECT_THROW(B->SetFocus(), EInvalidOperation);
  // Shown again before it is disabled, so that the second exception can come from the disabled
  // state alone.
  B->SetVisible(true);
  B->SetEnabled(false);
  EXPECT_FALSE(B->CanFocus());
  EXPECT_THROW(B->SetFocus(), EInvalidOperation);
}

// ---------------------------------------------------------------------------------------
// Graphic children

TEST_F(ControlsTest, GraphicChildGetsMouseInItsOwnCoordinatesAndPaintsClipped) {
  auto F = PlainForm(200, 150, 30, 40);
  F->SetColor(clWhite);
  auto* Box = new TPaintBox(F.get());
  Box->SetParent(F.get());
  Box->SetBounds(50, 40, 20, 10);
  Box->OnPaint = [Box](TObject*) {
    Box->GetCanvas()->GetBrush()->SetColor(clRed);
    Box->GetCanvas()->FillRect(Rect(-100, -100, 1000, 1000));  // clipped to the box
  };
  std::string Log;
  Box->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState, int X, int Y) {
    Log += "down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y) + "; ";
  };
  Box->OnClick = [&](TObject*) { Log += "click; "; };
  F->Show();
  UpdateWindow(F->Handle());
  Pump();
  // The box covers x 50..69 and y 40..49. The first two points are its opposite corners; the
  // others lie one pixel outside it on the left, right, bottom and top, where the form's white
  // must remain in spite of the oversized fill. Colours read 0xRRGGBB.
  struct PixelCase {
    int X, Y;
    uint32_t Rgb;
  } const Pixels[] = {{50, 40, 0xFF0000}, {69, 49, 0xFF0000}, {49, 40, 0xFFFFFF},
                      {70, 45, 0xFFFFFF}, {60, 50, 0xFFFFFF}, {60, 39, 0xFFFFFF}};
  for (const PixelCase& P : Pixels) EXPECT_EQ(pt::ClientPixel(F->Handle(), P.X, P.Y), P.Rgb) << P.X << "," << P.Y;

  // The point is in form coordinates. The box sits at 50,40, so its handler must be told 3,7; the
  // 0 in the log is the left button.
  Click(F.get(), 53, 47);
  Pump();
  EXPECT_EQ(Log, "down 0 3,7; click; ");
  // A press that is released outside is no click.
  Log.clear();
  const TPoint In = ScreenPoint(F.get(), 53, 47), Out = ScreenPoint(F.get(), 150, 100);
  pt::MouseDown(In.x, In.y);
  pt::MouseMove(Out.x, Out.y);
  pt::MouseUp(Out.x, Out.y);
  Pump();
  EXPECT_EQ(Log, "down 0 3,7; ");
}

TEST_F(ControlsTest, ParentFontAndColorFollowTheParentUntilSetOwnValues) {
  auto F = PlainForm(200, 150);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  auto* L = new TLabel(F.get());
  L->SetParent(P);
  // Neither the panel nor the label has a font of its own yet, so the size has to pass from the
  // form through the panel to the label.
  F->GetFont()->SetSize(14);
  EXPECT_EQ(P->GetFont()->GetSize(), 14);
  EXPECT_EQ(L->GetFont()->GetSize(), 14);
  EXPECT_TRUE(L->GetParentFont());
  // Changing the label's font object is enough to cut the link; nobody calls a setter for
  // ParentFont. The later size 20 then stops at the panel.
  L->GetFont()->SetSize(9);
  EXPECT_FALSE(L->GetParentFont());
  F->GetFont()->SetSize(20);
  EXPECT_EQ(P->GetFont()->GetSize(), 20);
  EXPECT_EQ(L->GetFont()->GetSize(), 9);
  // A label takes its panel's colour.
  P->SetColor(clYellow);
  EXPECT_EQ(L->GetColor(), clYellow);
  L->SetColor(clAqua);
  P->SetColor(clLime);
  EXPECT_EQ(L->GetColor(), clAqua);
}

// A label that sizes itself: a single-line one fits its text both ways; a wrapping one keeps
// its width and fits its height, also after it was empty.
TEST_F(ControlsTest, AnAutoSizedLabelFitsItsTextAndAWrappingOneKeepsItsWidth) {
  auto F = PlainForm(300, 200);
  auto* Single = new TLabel(F.get());
  Single->SetParent(F.get());
  Single->SetCaption("one two");
  // No window has been made at this point, so the label must be able to measure its text without
  // one.
  const int32_t Short = Single->GetWidth();
  Single->SetCaption("one two three four");
  EXPECT_GT(Single->GetWidth(), Short);
  auto* Wrapping = new TLabel(F.get());
  Wrapping->SetParent(F.get());
  Wrapping->SetWordWrap(true);
  Wrapping->SetBounds(0, 50, 120, 10);
  Wrapping->SetCaption("");
  EXPECT_EQ(Wrapping->GetWidth(), 120);
  // The height after an empty caption is the unit for the checks below. Ten words must need more
  // than this once and less than ten times as much, so a height of zero here would fail the last
  // check.
  const int32_t OneLine = Wrapping->GetHeight();
  Wrapping->SetCaption("one two three four five six seven eight nine ten");
  EXPECT_EQ(Wrapping->GetWidth(), 120);
  EXPECT_GT(Wrapping->GetHeight(), OneLine);
  // Not a word a line: the text takes fewer lines than it has words.
  EXPECT_LT(Wrapping->GetHeight(), OneLine * 10);
}

// ---------------------------------------------------------------------------------------
// Freeing

int gAlive = 0;
// Counts live objects through constructor and destructor, so a leak or a double delete shows in
// gAlive. The counter is global and shared with TCountedPanel; each test sets it to 0 before
// making its own.
class TCountedButton : public TButton {
 public:
  explicit TCountedButton(TComponent* AOwner) : TButton(AOwner) { ++gAlive; }
  ~TCountedButton() override { --gAlive; }
};
class TCountedPanel : public TPanel {
 public:
  explicit TCountedPanel(TComponent* AOwner) : TPanel(AOwner) { ++gAlive; }
  ~TCountedPanel() override { --gAlive; }
};

TEST_F(ControlsTest, FreeingAParentFreesItsChildrenAndOwnersForgetThem) {
  gAlive = 0;
  auto F = PlainForm(300, 200);
  auto* P = new TCountedPanel(F.get());
  P->SetParent(F.get());
  auto* Owned = new TCountedButton(F.get());
  Owned->SetParent(P);
  auto* Unowned = new TCountedButton(nullptr);  // only its parent frees it
  Unowned->SetParent(P);
  auto* Other = new TCountedButton(F.get());
  Other->SetParent(F.get());
  F->Show();
  // Puts the focus inside the part that is about to be freed, so the form holds a reference it has
  // to drop.
  Owned->SetFocus();
  Pump();
  EXPECT_EQ(gAlive, 4);
  // The panel, Owned and Other belong to the form. Unowned is alive as the fourth object but
  // appears in no owner's list.
  EXPECT_EQ(F->GetComponentCount(), 3);

  TObject::Free(P);
  // Freeing the panel takes both of its children, the one owned by the form as well as the one
  // without an owner. Only Other is left, so the form's component list has to go from 3 to 1.
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(F->GetComponentCount(), 1);
  EXPECT_EQ(F->GetControlCount(), 1);
  EXPECT_EQ(F->GetActiveControl(), nullptr);  // the form forgot the freed control
  // Handles what is still queued after the windows went, now that the focused button no longer
  // exists.
  Pump();

  F.reset();
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ControlsTest, ControlFreedFirstLeavesParentAndOwner) {
  gAlive = 0;
  auto F = PlainForm(300, 200);
  auto* A = new TCountedButton(F.get());
  A->SetParent(F.get());
  A->SetAlign(alTop);
  auto* B = new TCountedButton(F.get());
  B->SetParent(F.get());
  B->SetAlign(alTop);
  F->Show();
  // A has the default button height of 25 and was aligned first, so B starts right below it.
  EXPECT_EQ(B->GetTop(), 25);
  TObject::Free(A);
  EXPECT_EQ(F->GetControlCount(), 1);
  EXPECT_EQ(F->GetComponentCount(), 1);
  EXPECT_EQ(B->GetTop(), 0);  // the rest realigned
  F.reset();
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ControlsTest, ProgressBarKeepsItsPositionInRangeAndFillsThatShare) {
  auto F = PlainForm(300, 100);
  auto* P = new TProgressBar(F.get());
  P->SetParent(F.get());
  P->SetBounds(10, 10, 202, 16);
  // At full position the 202 wide bar fills 200, and the other shares are taken of that: 50 of
  // 0..100 gives 100, and 15 in 10..20 is half way, again 100. Positions of 150 and -5 are pulled
  // to 100 and 0 first.
  struct Case {
    int Min, Max, Position, Position2, Filled;
  } const Cases[] = {{0, 100, 50, 50, 100}, {0, 100, 150, 100, 200}, {0, 100, -5, 0, 0}, {10, 20, 15, 15, 100}};
  for (const Case& C : Cases) {
    P->SetRange(C.Min, C.Max);
    P->SetPosition(C.Position);
    EXPECT_EQ(P->GetPosition(), C.Position2);
    EXPECT_EQ(P->FilledWidth(), C.Filled);
  }
  P->SetRange(0, 100);
  P->SetPosition(95);
  // The step is left at its default size. From 95 it has to end on 100, the top of the range, and
  // not beyond.
  P->StepIt();
  EXPECT_EQ(P->GetPosition(), 100);
  EXPECT_THROW(P->SetRange(5, 1), EInvalidOperation);
  F->Show();
  Pump();
  const uint32_t Highlight = GetSysColor(COLOR_HIGHLIGHT);
  // GetSysColor returns red in the lowest byte and blue in the third, while ClientPixel gives
  // 0xRRGGBB, so the two are swapped and green stays in place.
  const uint32_t Rgb = ((Highlight & 0xFF) << 16) | (Highlight & 0xFF00) | ((Highlight >> 16) & 0xFF);
  // This point is 150 into the bar. It is filled at position 100 but would not be at one half, so
  // it also shows that the refused SetRange(5, 1) left the position as it was.
  EXPECT_EQ(pt::ClientPixel(F->Handle(), 10 + 150, 18), Rgb);
}

TEST_F(ControlsTest, MouseEnterAndLeaveReachWindowedAndGraphicControls) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(10, 10, 100, 100);
  auto* Box = new TPaintBox(F.get());
  Box->SetParent(F.get());
  Box->SetBounds(150, 10, 50, 50);
  std::string Log;
  P->OnMouseEnter = [&](TObject*) { Log += "+panel "; };
  P->OnMouseLeave = [&](TObject*) { Log += "-panel "; };
  Box->OnMouseEnter = [&](TObject*) { Log += "+box "; };
  Box->OnMouseLeave = [&](TObject*) { Log += "-box "; };
  F->Show();
  Pump();
  // The first two points are both inside the panel, so the second must not count as another entry.
  // The third is in the box and the last on the bare form, which makes the box see a leave too.
  for (TPoint Pt : {TPoint{20, 20}, TPoint{30, 30}, TPoint{160, 20}, TPoint{250, 150}}) {
    const TPoint S = ScreenPoint(F.get(), Pt.x, Pt.y);
    pt::MouseMove(S.x, S.y);
    Pump();
  }
  // Each once; a window's leave notice is posted, so it may come after the next enter.
  for (const char* E : {"+panel ", "-panel ", "+box ", "-box "}) {
    const size_t At = Log.find(E);
    EXPECT_NE(At, std::string::npos) << E;
    EXPECT_EQ(Log.find(E, At + 1), std::string::npos) << E;
  }
  EXPECT_LT(Log.find("+panel"), Log.find("-panel"));
  EXPECT_LT(Log.find("+box"), Log.find("-box"));
}

TEST_F(ControlsTest, ScreenCursorTableHoldsTheProgramsCursors) {
  const HCURSOR Own = LoadCursor(nullptr, IDC_HAND);
  // A number without an entry gives the arrow, not null.
  EXPECT_EQ(Screen->GetCursors(2100), LoadCursor(nullptr, IDC_ARROW));  // not registered yet
  Screen->SetCursors(2100, Own);
  EXPECT_EQ(Screen->GetCursors(2100), Own);
  EXPECT_EQ(Screen->GetCursors(crIBeam), LoadCursor(nullptr, IDC_IBEAM));
  auto F = PlainForm(200, 100, 10, 10);
  F->SetCursor(2100);
  F->Show();
  Pump();
  const TPoint S = ScreenPoint(F.get(), 50, 50);
  pt::MouseMove(S.x, S.y);
  Pump();
  EXPECT_EQ(GetCursor(), Own);
  // A null handle takes the entry out again, and the number falls back to the arrow.
  Screen->SetCursors(2100, nullptr);
  EXPECT_EQ(Screen->GetCursors(2100), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(ControlsTest, ImageDrawsItsPictureAtTheCornerCentredOrStretched) {
  auto F = PlainForm(200, 200, 10, 10);
  F->SetColor(clWhite);
  auto* I = new TImage(F.get());
  I->SetParent(F.get());
  I->SetBounds(20, 20, 100, 100);
  TBitmap B;
  B.SetSize(10, 10);
  B.GetCanvas()->GetBrush()->SetColor(clRed);
  B.GetCanvas()->FillRect(Rect(0, 0, 10, 10));
  I->GetPicture()->SetGraphic(&B);
  F->Show();
  // The image covers 20..119 both ways and the picture is 10 by 10. At the corner it fills 20..29,
  // so 35 is white. Centred it starts at 20 + (100 - 10) / 2 = 65, so 70 is red and 25 white.
  // Stretched it reaches 119, so 115 is red and 121 is outside.
  struct Case {
    bool Center, Stretch;
    int X, Y;
    uint32_t Rgb;
  } const Cases[] = {
      {false, false, 20, 20, 0xFF0000}, {false, false, 35, 35, 0xFFFFFF},  {true, false, 70, 70, 0xFF0000},
      {true, false, 25, 25, 0xFFFFFF},  {false, true, 115, 115, 0xFF0000}, {false, true, 121, 121, 0xFFFFFF},
  };
  for (const Case& C : Cases) {
    // Both settings are given in each case so that none is left over from the one before. No
    // repaint is asked for: the setters have to bring it about before Pump runs.
    I->SetCenter(C.Center);
    I->SetStretch(C.Stretch);
    Pump();
    EXPECT_EQ(pt::ClientPixel(F->Handle(), C.X, C.Y), C.Rgb) << C.Center << C.Stretch << " " << C.X;
  }
}

TEST(ControlText, ShortAndLongHints) {
  // The text is split at the first bar only, so "a|b|c" keeps "b|c" as its long part. Without a
  // bar the whole text serves as both.
  struct Case {
    const char* Hint;
    const char* Short;
    const char* Long;
  } const Cases[] = {{"Open|Opens a file", "Open", "Opens a file"},
                     {"Plain", "Plain", "Plain"},
                     {"", "", ""},
                     {"|Only long", "", "Only long"},
                     {"a|b|c", "a", "b|c"}};
  for (const Case& C : Cases) {
    EXPECT_EQ(GetShortHint(C.Hint), C.Short) << C.Hint;
    EXPECT_EQ(GetLongHint(C.Hint), C.Long) << C.Hint;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Dragging a control onto another

namespace {
struct TDragLog {
  std::vector<std::string> Events;
  bool Accept = true;
  void Over(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& A) {
    // The state is used as an index, so the names must stay in the order of the TDragState values.
    static const char* Names[] = {"enter", "leave", "move"};
    Events.push_back(std::string(Names[State]) + " " + std::to_string(X) + "," + std::to_string(Y));
    // The answer given here decides whether a release over the target becomes a drop.
    A = Accept;
    LastSource = Source;
  }
  void Drop(TObject* Sender, TObject* Source, int32_t X, int32_t Y) {
    Events.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    LastSource = Source;
  }
  void End(TObject* Sender, TObject* Target, int32_t X, int32_t Y) {
    Events.push_back(std::string("end ") + (Target ? "on target" : "nowhere"));
  }
  // Runs on the mouse press. As Immediate is false, the drag waits until the mouse has gone past
  // the threshold of 4.
  void Start(TObject* Sender, TMouseButton, TShiftState, int32_t, int32_t) {
    static_cast<TControl*>(Sender)->BeginDrag(Immediate, 4);
  }
  TObject* LastSource = nullptr;
  bool Immediate = false;
};

struct DragFixture {
  // Must stay the first member: the panels below are made with Form.get(), and members are
  // initialised in the order they are declared. The form owns both panels, so the fixture does not
  // delete them.
  TOwned<TForm> Form = PlainForm(300, 200);
  TPanel* Source = new TPanel(Form.get());
  TPanel* Target = new TPanel(Form.get());
  TDragLog Log;
  DragFixture() {
    Source->SetParent(Form.get());
    Source->SetBounds(10, 10, 80, 80);
    Target->SetParent(Form.get());
    Target->SetBounds(150, 10, 100, 100);
    // The events hold the address of this fixture's Log, so a fixture must stay where it was made.
    Target->OnDragOver = TDragOverEvent(&Log, &TDragLog::Over);
    Target->OnDragDrop = TDragDropEvent(&Log, &TDragLog::Drop);
    Source->OnEndDrag = TEndDragEvent(&Log, &TDragLog::End);
    Source->OnMouseDown = TMouseEvent(&Log, &TDragLog::Start);
    Form->Show();
    Pump();
  }
};
}  // namespace

TEST_F(ControlsTest, DragOfAControlIsDroppedOnTheControlThatAcceptsIt) {
  DragFixture F;
  pt::MouseMove(20, 20);
  pt::MouseDown(20, 20);
  pt::MouseMove(22, 21);   // inside the threshold: not yet a drag
  pt::MouseMove(160, 20);  // over the target
  pt::MouseMove(170, 30);
  pt::MouseUp(170, 30);
  Pump();
  // Positions are the target's own: it sits at 150,10, so 160,20 becomes 10,10 and 170,30 becomes
  // 20,20. An accepted drop comes without a leave before it, and the source is told last.
  EXPECT_EQ(F.Log.Events, (std::vector<std::string>{"enter 10,10", "move 20,20", "drop 20,20", "end on target"}));
  EXPECT_EQ(F.Log.LastSource, F.Source) << "a control's drag shows the control as its source";
  EXPECT_FALSE(F.Source->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, RefusedOrCancelledDragsDropNothing) {
  {
    DragFixture F;
    F.Log.Accept = false;
    pt::MouseMove(20, 20);
    pt::MouseDown(20, 20);
    pt::MouseMove(160, 20);
    pt::MouseUp(160, 20);
    Pump();
    // A refused target is still entered, but the release sends it a leave in place of the drop,
    // and the source gets no target.
    EXPECT_EQ(F.Log.Events, (std::vector<std::string>{"enter 10,10", "leave 10,10", "end nowhere"}));
  }
  {
    DragFixture F;
    pt::MouseMove(20, 20);
    pt::MouseDown(20, 20);
    pt::MouseMove(160, 20);
    pt::KeyPress(VK_ESCAPE);
    // Escape has already ended the drag, so this release must add nothing: the log below has a
    // single end and no drop.
    pt::MouseUp(160, 20);
    Pump();
    EXPECT_EQ(F.Log.Events, (std::vector<std::string>{"enter 10,10", "leave 10,10", "end nowhere"}));
    EXPECT_FALSE(F.Source->Dragging());
  }
  {
    // Released inside the threshold: a click, never a drag.
    DragFixture F;
    pt::MouseMove(20, 20);
    pt::MouseDown(20, 20);
    pt::MouseMove(21, 21);
    pt::MouseUp(21, 21);
    Pump();
    // The press called BeginDrag, so an end is reported although the mouse moved by just 1. The
    // lack of any enter shows that no drag took place.
    EXPECT_EQ(F.Log.Events, (std::vector<std::string>{"end nowhere"}));
  }
}

namespace {

// A control whose erase and paint say what context they got.
class TBufferProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<bool> EraseSameParams;  // per WM_ERASEBKGND: wParam == lParam
  std::vector<HDC> PaintDCs;
  std::vector<RECT> PaintClipBoxes;

 protected:
  // Answers the erase itself with blue and does not pass it on; the result of 1 says the
  // background is done. Paint adds a red square at the top left, so a pixel's colour tells which
  // of the two steps produced it.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ERASEBKGND) {
      EraseSameParams.push_back(Message.WParam == static_cast<WPARAM>(Message.LParam));
      const TRect R = GetClientRect();
      HBRUSH B = CreateSolidBrush(RGB(0, 0, 255));
      FillRect(reinterpret_cast<HDC>(Message.WParam), &R, B);
      DeleteObject(B);
      Message.Result = 1;
      return;
    }
    TCustomControl::WndProc(Message);
  }
  void Paint() override {
    PaintDCs.push_back(GetCanvas()->GetHandle());
    RECT Box{};
    GetClipBox(GetCanvas()->GetHandle(), &Box);
    PaintClipBoxes.push_back(Box);
    GetCanvas()->GetBrush()->SetColor(clRed);
    GetCanvas()->FillRect(TRect{0, 0, 10, 10});
  }
};

TEST_F(ControlTest, DoubleBufferedPaintingGoesThroughOneMemoryContext) {
  auto F = PlainForm(200, 100);
  auto* C = new TBufferProbe(F.get());
  C->SetParent(F.get());
  C->SetBounds(10, 10, 60, 40);
  C->SetDoubleBuffered(true);
  F->Show();
  // Showing the form may have painted already, so the record is emptied to leave just the erases
  // caused by Invalidate.
  C->EraseSameParams.clear();
  C->Invalidate();
  Pump();
  // The buffered erase carries the memory context in both parameters; the picture
  // reaches the window whole.
  ASSERT_FALSE(C->EraseSameParams.empty());
  EXPECT_TRUE(C->EraseSameParams.back());
  // 5,5 lies in the red square from Paint and 30,20 in the blue from the erase, so both steps must
  // have reached the window through the buffer.
  EXPECT_EQ(pt::ClientPixel(C->Handle(), 5, 5), 0xFF0000u);
  EXPECT_EQ(pt::ClientPixel(C->Handle(), 30, 20), 0x0000FFu);
  C->SetDoubleBuffered(false);
  C->EraseSameParams.clear();
  C->Invalidate();
  Pump();
  ASSERT_FALSE(C->EraseSameParams.empty());
  EXPECT_FALSE(C->EraseSameParams.back());
}

TEST_F(ControlTest, DoubleBufferedPaintingBuffersOnlyThePaintRectangle) {
  auto F = PlainForm(200, 100);
  auto* C = new TBufferProbe(F.get());
  C->SetParent(F.get());
  C->SetBounds(10, 10, 60, 40);
  C->SetDoubleBuffered(true);
  F->Show();
  Pump();
  // A mark outside the strip that is about to be painted: it must survive.
  HDC DC = GetDC(C->Handle());
  HBRUSH Green = CreateSolidBrush(RGB(0, 255, 0));
  // The mark covers 40..49 by 25..34, clear of the strip at 5..24 in both directions.
  RECT Mark{40, 25, 50, 35};
  FillRect(DC, &Mark, Green);
  DeleteObject(Green);
  ReleaseDC(C->Handle(), DC);
  C->PaintClipBoxes.clear();
  RECT Strip{5, 5, 25, 25};
  InvalidateRect(C->Handle(), &Strip, TRUE);
  Pump();
  ASSERT_EQ(C->PaintClipBoxes.size(), 1u);
  EXPECT_EQ(C->PaintClipBoxes[0].left, 5);  // client coordinates, the buffer's extent
  EXPECT_EQ(C->PaintClipBoxes[0].top, 5);
  EXPECT_EQ(C->PaintClipBoxes[0].right, 25);
  EXPECT_EQ(C->PaintClipBoxes[0].bottom, 25);
  // Within the strip, 7,7 is red from Paint and 15,15 blue from the erase. 45,30 must still be
  // green: the probe erases its whole client area, so a buffer copied back in full would have
  // covered the mark with blue.
  EXPECT_EQ(pt::ClientPixel(C->Handle(), 7, 7), 0xFF0000u);
  EXPECT_EQ(pt::ClientPixel(C->Handle(), 15, 15), 0x0000FFu);
  EXPECT_EQ(pt::ClientPixel(C->Handle(), 45, 30), 0x00FF00u);
}

}  // namespace
