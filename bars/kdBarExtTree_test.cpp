// The tree-view combo: finding nodes by text, the text and the selected node kept in step,
// choosing in the popup (Enter, clicks, the veto), the frame's position codes, the view's
// height with images and the "Select item" dialog handing its size to the drop-down.
#include "bars/kdBarExtTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "lookandfeel/kdCommon.h"
#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Runs the tree-view combo through its methods, window messages and simulated mouse clicks, and
// checks its text, chosen node, tree selection and windows. A test starts from a new combo with
// the same six nodes under two roots; the node pointers belong to the popup tree and are valid
// until their node is deleted. Many tests walk a table on one combo, so state carries over from
// row to row unless the loop resets it. Tests that need a view first show the form and put the
// combo on a docked toolbar.
class TreeComboTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    // The form owns the combo, so nothing here deletes it.
    Combo = new TkdBarTreeViewCombo(Form.get());
    Combo->SetName("Documents");
    // "Site" (children "css" with "Main.css", "index.html"), "Notes" (child "todo").
    TTreeNodes* N = Combo->GetItems();
    Site = N->Add("Site");
    Css = N->AddChild(Site, "css");
    MainCss = N->AddChild(Css, "Main.css");
    Index = N->AddChild(Site, "index.html");
    Notes = N->Add("Notes");
    Todo = N->AddChild(Notes, "todo");
  }
  void TearDown() override {
    // The driver is static and captures a test's locals by reference; left in place, it would be
    // called in a later test after those locals are gone.
    TkdBarTreeViewCombo::TestDriver = nullptr;
    BarTest::TearDown();
  }
  TkdBarTreeViewCombo* Combo = nullptr;
  TTreeNode *Site, *Css, *MainCss, *Index, *Notes, *Todo;
};

// Covers the order and the case rule of the lookup that SetText, the drop-down and the dialog all
// depend on. Empty text finds nothing here because no node has an empty text.
TEST_F(TreeComboTest, NodesAreFoundDepthFirstWithoutRegardToCase) {
  // Sits under the second root, so the walk meets it after MainCss.
  TTreeNode* Twin = Combo->GetItems()->AddChild(Todo, "MAIN.CSS");
  struct Case {
    const char* Name;
    const char* Text;
    TTreeNode* Expect;
  } Cases[] = {
      {"a top-level node", "Notes", Notes},
      {"another case", "SITE", Site},
      {"a grandchild before a later twin", "main.css", MainCss},
      {"a child after the earlier branch", "Index.HTML", Index},
      {"no such text", "style.css", nullptr},
      {"empty text", "", nullptr},
  };
  for (const Case& C : Cases) EXPECT_EQ(Combo->GetTreeView()->FindNodeByText(C.Text), C.Expect) << C.Name;
  // With the first match gone the same search must go on to the twin, which shows that it had been
  // hidden by order and not by its spelling.
  Combo->GetItems()->Delete(MainCss);
  EXPECT_EQ(Combo->GetTreeView()->FindNodeByText("main.css"), Twin) << "the later twin once the first is gone";
}

TEST_F(TreeComboTest, TheKindsGlyphIsBuiltIn) {
  // Loaded by name, so a resource missing from the program shows up here as well as a picture of
  // the wrong size.
  TBitmap Glyph;
  Glyph.LoadFromResourceName(nullptr, "KDBARTREEVIEWCOMBO");
  EXPECT_EQ(Glyph.GetWidth(), 16);
  EXPECT_EQ(Glyph.GetHeight(), 16);
}

TEST_F(TreeComboTest, TheDropDownKeepsAtLeastAHundredPixelsEachWay) {
  // The size the tree's constructor sets, read before any row changes it.
  EXPECT_EQ(Combo->GetDropDownWidth(), 150);
  EXPECT_EQ(Combo->GetDropDownHeight(), 200);
  struct Case {
    const char* Name;
    int32_t Width, Height, ExpectWidth, ExpectHeight;
  } Cases[] = {
      {"too narrow", 50, 200, 100, 200},
      {"too low", 300, 20, 300, 100},
      {"negative", -5, -5, 100, 100},
      {"just enough", 100, 100, 100, 100},
  };
  for (const Case& C : Cases) {
    // Width and height are set by separate calls, each keeping the other measure. The second row
    // turns 100 by 200 into 300 by 200, and then the height of 20 is raised to 100.
    Combo->SetDropDownWidth(C.Width);
    Combo->SetDropDownHeight(C.Height);
    EXPECT_EQ(Combo->GetDropDownWidth(), C.ExpectWidth) << C.Name;
    EXPECT_EQ(Combo->GetDropDownHeight(), C.ExpectHeight) << C.Name;
  }
}

// The steps build on each other and the count of changes runs on, so a row can't be moved or left
// out without new numbers in the rows after it.
TEST_F(TreeComboTest, TextAndSelectedNodeFollowEachOther) {
  int Changes = 0;
  Combo->OnChange = [&](TObject*) { ++Changes; };
  struct Step {
    const char* Name;
    std::function<void()> Act;
    const char* Text;
    TTreeNode* Node;
    int Changes;
  } Steps[] = {
      {"a text in another case selects the node and stays as given", [&] { Combo->SetText("INDEX.html"); },
       "INDEX.html", Index, 1},
      {"the same text again does nothing", [&] { Combo->SetText("INDEX.html"); }, "INDEX.html", Index, 1},
      {"a text without a node clears the node", [&] { Combo->SetText("elsewhere"); }, "elsewhere", nullptr, 2},
      {"a node gives its text", [&] { Combo->SetSelectedNode(Css); }, "css", Css, 3},
      {"renaming the node renames the text", [&] { Css->SetText("styles"); }, "styles", Css, 4},
      {"another node of the same text only tells",
       [&] {
         Todo->SetText("styles");
         Combo->SetSelectedNode(Todo);
       },
       "styles", Todo, 5},
      {"deleting the node clears it but not the text", [&] { Combo->GetItems()->Delete(Notes); }, "styles", nullptr, 5},
      {"no node empties the text",
       [&] {
         // Two changes in one step: "Site" is the sixth and the empty text the seventh.
         Combo->SetSelectedNode(Site);
         Combo->SetSelectedNode(nullptr);
       },
       "", nullptr, 7},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(Combo->GetText(), S.Text) << S.Name;
    EXPECT_EQ(Combo->GetSelectedNode(), S.Node) << S.Name;
    EXPECT_EQ(Changes, S.Changes) << S.Name;
  }
}

TEST_F(TreeComboTest, ATextGivenWhileLoadingWaitsForTheEndOfLoading) {
  // While loading, the text is just remembered, so both getters still answer as for a new combo.
  // The end of loading replays it and finds the node.
  Combo->BeginLoading();
  Combo->SetText("todo");
  EXPECT_EQ(Combo->GetText(), "");
  EXPECT_EQ(Combo->GetSelectedNode(), nullptr);
  Combo->Loaded();
  EXPECT_EQ(Combo->GetText(), "todo");
  EXPECT_EQ(Combo->GetSelectedNode(), Todo);
}

TEST_F(TreeComboTest, ChoosingInThePopupTakesTheNodeUnlessRefusedOrOnTheButton) {
  Form->Show();
  OnDockedToolbar(Combo, "Documents");
  TkdBarTreeView* Tree = Combo->GetTreeView();
  // The popup isn't dropped here, but messages and hit tests need its window.
  Tree->HandleNeeded();
  Tree->SetBounds(0, 0, 200, 200);
  Tree->FullExpand();
  // Click positions are worked out from these instead of fixed pixels, so the test doesn't depend
  // on the font.
  const int32_t H = Tree->RowHeight(), Indent = Tree->GetIndent();
  bool Allow = true;
  // Reads Allow by reference, so each row can set its own answer without a new handler.
  Combo->OnCanSelectNode = [&](TkdBarTreeViewCombo*, TTreeNode*, bool& CanSelect) { CanSelect = Allow; };
  struct Case {
    const char* Name;
    bool ByDblClick;
    bool Allow;
    std::function<void()> Act;
    TTreeNode* Expect;
  } Cases[] = {
      {"Enter with a veto keeps the popup's choice open", true, false,
       [&] {
         // The selection alone must not choose. With the veto the combo's node stays null, as the
         // loop left it.
         Tree->SetSelected(Index);
         Tree->Perform(WM_KEYDOWN, VK_RETURN, 0);
       },
       nullptr},
      {"Enter chooses the selected node", true, true,
       [&] {
         Tree->SetSelected(Index);
         Tree->Perform(WM_KEYDOWN, VK_RETURN, 0);
       },
       Index},
      {"a single click on a label chooses without double clicks", false, true,
       [&] {
         // Row 1 is "css", one level in.
         Tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 * Indent + 4, H + H / 2));
         // The choice is made on the release, not on the press. With rows 16 high and an indent of
         // 19 the point is (42, 24): the second row, just inside the label.
         Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2 * Indent + 4, H + H / 2));
       },
       Css},
      {"a click on an expand button does not", false, true,
       [&] {
         // Half an indent from the left in the first row lies on the expand button of "Site",
         // which is not part of the node for choosing.
         Tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Indent / 2, H / 2));
         Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(Indent / 2, H / 2));
       },
       nullptr},
      {"a single click chooses nothing while double clicks do", true, true,
       [&] {
         // The same point as in the row that chose "css"; just the mode differs, so the release is
         // ignored.
         Tree->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 * Indent + 4, H + H / 2));
         Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2 * Indent + 4, H + H / 2));
       },
       nullptr},
  };
  for (const Case& C : Cases) {
    // Each row starts without a node, with nothing selected and fully expanded. The last matters
    // after the click on the expand button, which can fold "Site" and move the rows below it.
    Combo->SetSelectedNode(nullptr);
    Tree->SetSelected(nullptr);
    Tree->FullExpand();
    Combo->SetChooseByDblClick(C.ByDblClick);
    Allow = C.Allow;
    C.Act();
    EXPECT_EQ(Combo->GetSelectedNode(), C.Expect) << C.Name;
    if (C.Expect) EXPECT_EQ(Combo->GetText(), C.Expect->GetText()) << C.Name;
  }
}

// The dropped tree floats apart from the toolbar that edits the combo: a click on a node
// with the real mouse is the combo's own, not a click outside the bars.
TEST_F(TreeComboTest, ANodeClickedInTheDroppedTreeIsChosen) {
  Form->Show();
  OnDockedToolbar(Combo, "Documents");
  // In this mode one click is enough; otherwise the release would be ignored.
  Combo->SetChooseByDblClick(false);
  auto* V = dynamic_cast<TCustomkdBarComboControl*>(Combo->GetLink(0)->GetControl());
  ASSERT_NE(V, nullptr);
  klv::bars::testutil::ClickOnScreen(klv::bars::testutil::DropButtonOnScreen(V));
  ASSERT_TRUE(V->GetDroppedDown()) << "a click on the button drops the tree and leaves it open";
  TkdBarTreeView* Tree = Combo->GetTreeView();
  ASSERT_TRUE(IsWindowVisible(Tree->GetHandle()));
  // Row 0 is "Site", at the top level.
  POINT OnSite{Tree->GetIndent() + 4, Tree->RowHeight() / 2};
  // The click helper takes a screen position, while the row was worked out in the tree's client
  // area.
  ClientToScreen(Tree->GetHandle(), &OnSite);
  klv::bars::testutil::ClickOnScreen(OnSite);
  EXPECT_EQ(Combo->GetSelectedNode(), Site);
  EXPECT_EQ(Combo->GetText(), "Site");
  // Choosing also has to close the drop-down, not just set the node.
  EXPECT_FALSE(V->GetDroppedDown());
}

TEST_F(TreeComboTest, TheFrameAnswersTheGripCornerAndTheCloseButton) {
  TkdBarTreeView* Tree = Combo->GetTreeView();
  // Corner and rectangles are given by hand, in window coordinates, so the answers can be checked
  // without a painter.
  Tree->SetFrameParts(3, RECT{130, 180, 150, 200}, RECT{0, 180, 20, 200});
  struct Case {
    const char* Name;
    POINT P;
    bool OnTop, OthersCapture;
    int32_t Code;
    bool Over;
  } Cases[] = {
      {"in the grip", {140, 190}, true, false, HitTestOfCorner(3), false},
      {"on the close button", {10, 190}, true, false, HTBORDER, true},
      {"on the button under another window", {10, 190}, false, false, 0, false},
      {"on the button while another window captures", {10, 190}, true, true, 0, false},
      {"inside the tree", {60, 60}, true, false, 0, false},
  };
  for (const Case& C : Cases) {
    // The order of the rows matters: the one on the button sets the hover state, and the next, at
    // the same point but under another window, shows that it is cleared again.
    EXPECT_EQ(Tree->FrameHitTest(C.P, C.OnTop, C.OthersCapture), C.Code) << C.Name;
    EXPECT_EQ(Tree->IsOverCloseButton(), C.Over) << C.Name;
  }
  // The rectangles stay the same; just the corner goes. The point that was in the grip now gets no
  // code.
  Tree->SetFrameParts(-1, RECT{130, 180, 150, 200}, RECT{0, 180, 20, 200});
  EXPECT_EQ(Tree->FrameHitTest(POINT{140, 190}, true, false), 0) << "no grip without a corner";
}

// Goes through a whole edit twice, once with the grip and once without: begin editing, drop the
// tree, move in it, close it. The first pass closes by the frame's button, the second by a click
// on a node and then by Enter.
TEST_F(TreeComboTest, TheOpenTreeFollowsTheFieldAndItsFrameCarriesTheGripWhenSizable) {
  Form->Show();
  OnDockedToolbar(Combo, "Documents");
  struct Case {
    const char* Name;
    bool AllowResizing;
    bool Grip;
  } Cases[] = {{"sizable", true, true}, {"fixed", false, false}};
  for (const Case& C : Cases) {
    Combo->SetAllowResizing(C.AllowResizing);
    // Given on both passes, so the second doesn't depend on what the first left in the field.
    Combo->SetText("todo");
    // The focus starts the editing, which is what makes the popup tree select the combo's node.
    Combo->SetFocus();
    pt::PumpMessages();
    ASSERT_NE(Combo->EditingView(), nullptr) << C.Name;
    EXPECT_EQ(Combo->GetTreeView()->GetSelected(), Todo) << C.Name << ": editing selects the combo's node";
    Combo->SetDroppedDown(true);
    pt::PumpMessages();
    const HWND W = Combo->GetTreeView()->GetHandle();
    ASSERT_TRUE(IsWindowVisible(W)) << C.Name;
    RECT Outer{}, Inner{};
    GetWindowRect(W, &Outer);
    GetClientRect(W, &Inner);
    EXPECT_EQ(Combo->GetTreeView()->GetGripCorner() >= 0, C.Grip) << C.Name;
    // A border of one pixel at top and bottom accounts for a difference of 2 between window and
    // client height; anything more is the grip band.
    EXPECT_EQ(Outer.bottom - Outer.top - Inner.bottom > 2, C.Grip) << C.Name << ": a grip band besides the border";
    // Unlike before the drop-down, the tree is now visible, so its change of selection is passed
    // on to the field.
    Combo->GetTreeView()->SetSelected(Index);
    EXPECT_EQ(Combo->GetCurText(), "index.html") << C.Name << ": the field follows the open tree";
    if (C.Grip) {
      // Keys typed in the field move in the open tree, and the field follows.
      auto* Field = dynamic_cast<TkdBarWinControl*>(Combo->EditingView());
      ASSERT_NE(Field, nullptr);
      // Sent to the field, not to the tree, because the popup never has the focus. "index.html" is
      // the last child of "Site", so one step down lands on "Notes".
      SendMessage(Field->GetWindow(), WM_KEYDOWN, VK_DOWN, 0);
      pt::PumpMessages();
      EXPECT_EQ(Combo->GetTreeView()->GetSelected(), Notes) << C.Name;
      EXPECT_EQ(Combo->GetCurText(), "Notes") << C.Name;
      EXPECT_EQ(Combo->GetSelectedNode(), Todo) << C.Name << ": nothing chosen yet";
    }
    if (C.Grip) {
      // The close button in the frame: pressed and released over it, the drop-down closes.
      const RECT B = Combo->GetTreeView()->GetCloseButtonRect();
      ASSERT_LT(B.left, B.right) << C.Name << ": the painter placed the close button";
      // The button's rectangle is relative to the window, so adding the window's origin gives the
      // screen position that non-client messages carry.
      const POINT P{Outer.left + (B.left + B.right) / 2, Outer.top + (B.top + B.bottom) / 2};
      // Must come before the press: this hit test sets the hover state, and without it the press
      // would not start tracking.
      EXPECT_EQ(SendMessage(W, WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y)), HTBORDER) << C.Name;
      SendMessage(W, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(P.x, P.y));
      EXPECT_TRUE(Combo->GetTreeView()->IsTrackingCloseButton()) << C.Name;
      // After the press the tree holds the capture, so the release comes as a client message and
      // needs client coordinates. They may lie outside the client area, since the button is in the
      // frame.
      POINT ClientP = P;
      ScreenToClient(W, &ClientP);
      SendMessage(W, WM_LBUTTONUP, 0, MAKELPARAM(ClientP.x, ClientP.y));
      pt::PumpMessages();
      EXPECT_FALSE(Combo->GetTreeView()->IsTrackingCloseButton()) << C.Name;
      EXPECT_FALSE(IsWindowVisible(W)) << C.Name << ": the close button closed it";
    }
    if (!C.Grip) {
      // Without double clicks a click on a node's label chooses it and closes the drop-down.
      Combo->SetChooseByDblClick(false);
      const int32_t H = Combo->GetTreeView()->RowHeight(), Indent = Combo->GetTreeView()->GetIndent();
      // The first row at the top level: one indent in, its label or icon begins.
      Combo->GetTreeView()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Indent + 4, H / 2));
      Combo->GetTreeView()->Perform(WM_LBUTTONUP, 0, MAKELPARAM(Indent + 4, H / 2));
      pt::PumpMessages();
      EXPECT_EQ(Combo->GetSelectedNode(), Site) << C.Name;
      EXPECT_FALSE(IsWindowVisible(W)) << C.Name << ": the chosen node closed it";
      // Enter typed in the field chooses the open tree's node.
      Combo->SetDroppedDown(true);
      pt::PumpMessages();
      ASSERT_TRUE(IsWindowVisible(W)) << C.Name;
      // "Site" was chosen just before, so finding "Notes" afterwards proves that Enter took the
      // open tree's selection.
      Combo->GetTreeView()->SetSelected(Notes);
      auto* Field = dynamic_cast<TkdBarWinControl*>(Combo->EditingView());
      ASSERT_NE(Field, nullptr);
      SendMessage(Field->GetWindow(), WM_KEYDOWN, VK_RETURN, 0);
      pt::PumpMessages();
      EXPECT_EQ(Combo->GetSelectedNode(), Notes) << C.Name;
      EXPECT_EQ(Combo->GetText(), "Notes") << C.Name;
      EXPECT_FALSE(IsWindowVisible(W)) << C.Name;
    }
    // Both passes end without an open tree or an edited view, so that the focus at the top of the
    // loop starts a new edit.
    Combo->SetDroppedDown(false);
    auto* View = dynamic_cast<TkdBarWinControl*>(Combo->EditingView());
    ASSERT_NE(View, nullptr) << C.Name;
    View->SetEditing(false);
    pt::PumpMessages();
    EXPECT_EQ(Combo->EditingView(), nullptr) << C.Name;
  }
}

TEST_F(TreeComboTest, TheViewGrowsToTheImagesOnlyWhenTheyShow) {
  Form->Show();
  OnDockedToolbar(Combo, "Documents");
  // The views are made again when the bars re-lay out: ask the current one each time.
  auto Height = [&] {
    auto* View = dynamic_cast<TkdBarTreeViewComboControl*>(Combo->GetLink(0)->GetControl());
    // A missing view gives -1, which fails the check on Plain instead of crashing.
    return View ? View->GetHeight() : -1;
  };
  const int32_t Plain = Height();
  ASSERT_GT(Plain, 0);
  TImageList Tall(Form.get());
  // Ten more than the plain view, so the images decide the height: a plain height of 22 gives
  // images of 32 and a view of 38, which is Plain + 16.
  Tall.SetHeight(Plain + 10);
  Tall.SetWidth(16);
  Combo->SetImages(&Tall);
  EXPECT_EQ(Height(), Plain + 16) << "the images' height + 6";
  // The list stays set and just the flag goes, so the height must come from what is shown and not
  // from what is there.
  Combo->SetShowImageInEdit(false);
  EXPECT_EQ(Height(), Plain);
  Combo->SetShowImageInEdit(true);
  // Also lets go of Tall before it leaves the scope at the end of the test.
  Combo->SetImages(nullptr);
  EXPECT_EQ(Height(), Plain);
}

TEST_F(TreeComboTest, TheFieldDrawsTheStateImageThenTheNodesImage) {
  // Builds a list with one plain square per colour: the squares are painted side by side into one
  // wide bitmap, which Add cuts into images of the list's width.
  auto Strip = [&](std::initializer_list<COLORREF> Colors, int32_t Size) {
    auto* List = new TImageList(Form.get());
    List->SetWidth(Size);
    List->SetHeight(Size);
    TBitmap Picture;
    Picture.SetSize(Size * static_cast<int32_t>(Colors.size()), Size);
    int32_t X = 0;
    for (COLORREF C : Colors) {
      Picture.GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(C));
      Picture.GetCanvas()->FillRect(Rect(X, 0, X + Size, Size));
      X += Size;
    }
    List->Add(&Picture, nullptr);
    return List;
  };
  // A COLORREF holds blue in the high byte and red in the low one, so 0x0000C0 is red and 0xC00000
  // is blue.
  const COLORREF Green = 0x00C000, Blue = 0xC00000, Red = 0x0000C0, Back = RGB(255, 255, 255);
  // The sizes 8 and 10 fix the columns tested below: the state image covers x 1 to 8 and the
  // node's image x 9 to 18.
  Combo->SetStateImages(Strip({Red}, 8));
  Combo->SetImages(Strip({Green, Blue}, 10));
  Todo->SetImageIndex(0);
  Todo->SetStateIndex(0);
  struct Case {
    const char* Name;
    TTreeNode* Node;
    int32_t SelectedIndex;
    COLORREF State, Image;
  } Cases[] = {
      {"the selected image when valid", Todo, 1, Red, Blue},
      {"else the image", Todo, 7, Red, Green},
      {"nothing without a node, the room stays", nullptr, 1, Back, Back},
  };
  for (const Case& C : Cases) {
    Todo->SetSelectedIndex(C.SelectedIndex);
    Combo->SetSelectedNode(C.Node);
    // Filled with a colour that no check expects, so a pixel that DrawText failed to paint can't
    // pass for background.
    klv::platform::testing::Canvas Img(100, 16, RGB(1, 2, 3));
    SetBkColor(Img.dc(), Back);
    // Called directly and not as editing, so the node comes from the combo and not from the tree's
    // selection.
    Combo->DrawText(Img.dc(), RECT{0, 0, 100, 16}, false, "");
    EXPECT_EQ(Img.At(0, 8), Back) << C.Name << ": one pixel of background";
    EXPECT_EQ(Img.At(4, 8), C.State) << C.Name << ": the state image from 1";
    EXPECT_EQ(Img.At(13, 8), C.Image) << C.Name << ": the image after the state image";
    // Near the right edge, well past the images: the background has to fill the whole field.
    EXPECT_EQ(Img.At(98, 2), Back) << C.Name;
  }
}

TEST_F(TreeComboTest, TheDialogSetsTheTextAndHandsItsSizeToTheDropDown) {
  // Written in lower case on purpose: the dialog has to preselect "Notes", and cancelling has to
  // leave the text spelled as it was.
  Combo->SetText("notes");
  struct Case {
    const char* Name;
    TModalResult Result;
    const char* Pick;
    const char* Text;
  } Cases[] = {
      {"cancel keeps the text", mrCancel, "todo", "notes"},
      {"OK takes the picked node", mrOk, "todo", "todo"},
  };
  for (const Case& C : Cases) {
    std::string Caption, Preselected;
    // Runs in place of the modal loop, when the dialog is built, laid out and has its node
    // selected.
    TkdBarTreeViewCombo::TestDriver = [&](TForm& F) {
      Caption = F.GetCaption();
      TkdBarTreeView* Tree = nullptr;
      for (int32_t I = 0; I < F.GetControlCount(); ++I)
        if (auto* T = dynamic_cast<TkdBarTreeView*>(F.GetControl(I))) Tree = T;
      // A failed assertion leaves just this lambda, and the checks after the click still run.
      ASSERT_NE(Tree, nullptr);
      Preselected = Tree->GetSelected() ? Tree->GetSelected()->GetText() : "";
      // The button column keeps its width, so the tree takes the whole growth of 40 by 30. That is
      // why the drop-down is expected to grow by the same amount.
      F.SetClientSize(F.GetClientWidth() + 40, F.GetClientHeight() + 30);
      // The tree fills the room left of the button column, a gap G all round.
      TButton *Ok = nullptr, *Cancel = nullptr;
      for (int32_t I = 0; I < F.GetControlCount(); ++I)
        if (auto* B = dynamic_cast<TButton*>(F.GetControl(I))) (B->GetCaption() == "OK" ? Ok : Cancel) = B;
      ASSERT_TRUE(Ok && Cancel);
      // The gap is read from the tree's left edge, because it depends on the font; the checks
      // below measure all other distances against it.
      const int32_t G = Tree->GetLeft();
      EXPECT_GT(G, 0);
      EXPECT_EQ(Tree->GetTop(), G);
      EXPECT_EQ(Tree->GetTop() + Tree->GetHeight(), F.GetClientHeight() - G);
      EXPECT_EQ(Ok->GetLeft(), Tree->GetLeft() + Tree->GetWidth() + G);
      EXPECT_EQ(Ok->GetLeft() + Ok->GetWidth(), F.GetClientWidth() - G);
      EXPECT_EQ(Ok->GetTop(), G);
      EXPECT_EQ(Cancel->GetLeft(), Ok->GetLeft());
      EXPECT_EQ(Cancel->GetTop(), Ok->GetTop() + Ok->GetHeight() + G);
      // Selects in the dialog's copy, which must not reach the combo unless the answer is OK.
      Tree->SetSelected(Tree->FindNodeByText(C.Pick));
      F.SetModalResult(C.Result);
    };
    // Measured anew for each row, because the first one already leaves a larger drop-down although
    // it cancels.
    const int32_t W = Combo->GetTreeView()->GetClientWidth(), H = Combo->GetTreeView()->GetClientHeight();
    Combo->Click();
    EXPECT_EQ(Caption, "Select item") << C.Name;
    // Holds for the second row too, since cancelling the first kept the text.
    EXPECT_EQ(Preselected, "Notes") << C.Name << ": the node of the text is selected";
    EXPECT_EQ(Combo->GetText(), C.Text) << C.Name;
    EXPECT_EQ(Combo->GetTreeView()->GetClientWidth(), W + 40) << C.Name << ": the next drop-down is as wide";
    EXPECT_EQ(Combo->GetTreeView()->GetClientHeight(), H + 30) << C.Name;
  }
}

}  // namespace
