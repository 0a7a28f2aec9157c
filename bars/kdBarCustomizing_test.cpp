// Customizing: the mode, the drag loop that moves, copies and removes commands and sets
// group separators, the insertion mark, the toolbars popup and the usage reset.
#include "bars/kdBarCustomizing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Scopes.h"
#include "platform/ScreenOverlay.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::BarTest;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

using Script = klv::bars::testutil::LoopScript;

// Two docked bars are ready when a test body starts: A on top with Save, Cut, Copy and B at the
// bottom with Open, Print, with customizing already on. Tests measure screen points with At, play
// mouse and key steps inside the drag loop with Drag, then compare the order of links and their
// separators through Names. A test that needs the mode off switches it off first.
class CustomizingTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->SetBounds(100, 100, 500, 300);
    Form->Show();
    A = Bar("A");
    for (const char* N : {"Save", "Cut", "Copy"}) Items[N] = Link(A, Named(N))->GetItem();
    A->SetDockingStyle(dsTop);
    A->SetVisible(true);
    B = Bar("B");
    for (const char* N : {"Open", "Print"}) Items[N] = Link(B, Named(N))->GetItem();
    B->SetDockingStyle(dsBottom);
    B->SetVisible(true);
    Pump();
    // The mode goes on after both bars are filled, docked and shown, so the tests start with
    // complete views whose rectangles can be measured.
    Manager->SetCustomizing(true);
    Pump();
  }
  // A failed ASSERT leaves a test body before its own KeyUp calls, so both keys the scripts hold
  // down are let go here before the form is torn down.
  void TearDown() override {
    pt::KeyUp(VK_CONTROL);
    pt::KeyUp(VK_ESCAPE);
    Pump();
    BarTest::TearDown();
  }
  // The component name equals the text passed to Button, so one string serves for the caption
  // lookups here, for ItemByName and for the names that the usage tests repeat in their design
  // form.
  TkdBarButton* Named(const char* N) {
    TkdBarButton* Item = Button(N);
    Item->SetName(N);
    return Item;
  }
  // Writes the links in order, parted by spaces, with "|" before one whose stored begin-group flag
  // is set: Save, Cut with the flag, Copy gives "Save |Cut Copy". The first link gets its "|" too,
  // so a flag left on it would show. An empty bar gives an empty string.
  static std::string Names(TkdBar* Bar) {
    std::string S;
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I) {
      const TkdBarItemLink* L = Bar->ItemLinks()->GetItem(I);
      S += std::string(I ? " " : "") + (L->GetStoredBeginGroup() ? "|" : "") + L->GetItem()->GetCaption();
    }
    return S;
  }
  // Finds the first link whose caption matches exactly, so an accelerator has to be included, as
  // in "&File". It returns null when the bar has no such command, and the callers use the result
  // straight away.
  TkdBarItemLink* LinkOf(TkdBar* Bar, const std::string& Caption) {
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I)
      if (Bar->ItemLinks()->GetItem(I)->GetItem()->GetCaption() == Caption) return Bar->ItemLinks()->GetItem(I);
    return nullptr;
  }
  // A point of a link's view in screen coordinates: Fx, Fy are fractions of its size.
  POINT At(TkdBar* Bar, const std::string& Caption, double Fx = 0.5, double Fy = 0.5) {
    TkdBarItemLink* L = LinkOf(Bar, Caption);
    EXPECT_NE(L, nullptr) << Caption;
    EXPECT_NE(L->GetControl(), nullptr) << Caption;
    const RECT R = Bar->GetControl()->GetItemScreenRect(L->GetControl());
    // The fraction decides the side of a drop. In a view 40 pixels wide, 0.25 is 10 pixels in and
    // lies in the first half (drop before), while 0.75 is 30 pixels in and lies in the second half
    // (drop after).
    return POINT{R.left + static_cast<LONG>((R.right - R.left) * Fx),
                 R.top + static_cast<LONG>((R.bottom - R.top) * Fy)};
  }
  // Drags the command from its place in Bar to To, with the steps between.
  void Drag(TkdBar* Bar, const std::string& Caption, std::vector<std::function<void()>> Steps) {
    // The cursor is put on the middle of the command before the loop starts, so that the offsets
    // of a later move count from a known grab point.
    const POINT Grab = At(Bar, Caption);
    pt::MouseMove(Grab.x, Grab.y);
    Pump();
    TkdBarItemLink* L = LinkOf(Bar, Caption);
    // DragItem runs its own loop until the drag ends, so code placed after the call could not
    // steer it. The steps are handed to the script and play while the loop is running.
    Script::Run([&] { Manager->DragItem(L->GetItem(), L); }, std::move(Steps));
    Pump();
  }
  // The point is captured by value when the step list is built, before the drag begins. A target
  // inside a menu that opens during the drag can't be measured that early and needs a step of its
  // own that asks for the rectangle late.
  std::function<void()> MoveTo(POINT P) {
    return [P] { pt::MouseMove(P.x, P.y); };
  }
  std::function<void()> ReleaseAt(POINT P) {
    return [P] { pt::MouseUp(P.x, P.y); };
  }
  // Reads the cursor in the middle of the drag, because it is put back when the loop ends. Into is
  // held by reference and has to outlive the script run.
  std::function<void()> NoteCursor(TCursor& Into) {
    return [&Into] { Into = Screen->GetCursor(); };
  }
  TkdBar* A = nullptr;
  TkdBar* B = nullptr;
  // Keeps the commands apart from their links, so a test can still reach or relink a command after
  // its link has left the bar.
  std::map<std::string, TkdBarItem*> Items;
  // In the form's client area, away from every bar.
  const POINT Away{300, 250};
};

TEST_F(CustomizingTest, ModeOnAndOff) {
  Manager->SetCustomizing(false);
  // The handlers are attached after the mode was switched off, so the string records just the
  // changes made below. The trailing space in "show " makes the full sequence read "show hide".
  std::string Events;
  Manager->OnShowCustomizingForm = TNotifyEvent([&](TObject*) { Events += "show "; });
  Manager->OnHideCustomizingForm = TNotifyEvent([&](TObject*) { Events += "hide"; });
  TkdBarButton* OnlyThen = Named("Spare");
  OnlyThen->SetVisible(ivInCustomizing);
  Link(A, OnlyThen);
  Pump();
  EXPECT_EQ(LinkOf(A, "Spare")->GetControl(), nullptr) << "shown only while customizing";
  Manager->SetCustomizing(true);
  EXPECT_TRUE(Manager->IsCustomizing());
  EXPECT_NE(LinkOf(A, "Spare")->GetControl(), nullptr);
  Manager->SetCustomizing(true);
  EXPECT_EQ(Events, "show ") << "no change, no event";

  // One customizing session at a time.
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm();
  // The limit holds across managers, not just within one: while Manager is customizing, the
  // request of a second manager on another form has no effect and its flag stays false. Once the
  // first session ends, the same call succeeds.
  auto* OtherManager = new TkdBarManager(Other.get());
  OtherManager->SetCustomizing(true);
  EXPECT_FALSE(OtherManager->IsCustomizing());

  Manager->SetCustomizing(false);
  EXPECT_EQ(Events, "show hide");
  EXPECT_EQ(LinkOf(A, "Spare")->GetControl(), nullptr);
  OtherManager->SetCustomizing(true);
  EXPECT_TRUE(OtherManager->IsCustomizing());
}

TEST_F(CustomizingTest, ADoubleClickOnADockStartsCustomizing) {
  Manager->SetCustomizing(false);
  HWND Dock = Manager->Bars()->GetDockControl(dsTop)->GetHandle();
  Manager->CanCustomize = false;
  // SendMessage returns after the dock has handled the message, so the mode can be checked at
  // once. The same double click is sent twice and CanCustomize is the one thing changed in
  // between.
  SendMessage(Dock, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_FALSE(Manager->IsCustomizing());
  Manager->CanCustomize = true;
  SendMessage(Dock, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_TRUE(Manager->IsCustomizing());
}

TEST_F(CustomizingTest, ACommandMovesToAnotherToolbar) {
  // Measured while B still reads "Open Print". A quarter into Open is its first half, so Cut lands
  // in front of it.
  const POINT Target = At(B, "Open", 0.25);
  TCursor During = crDefault;
  Drag(A, "Cut", {MoveTo(Target), NoteCursor(During), ReleaseAt(Target)});
  EXPECT_EQ(During, crkdBarDrag);
  EXPECT_EQ(Names(A), "Save Copy");
  EXPECT_EQ(Names(B), "Cut Open Print");
  EXPECT_EQ(LinkOf(B, "Cut")->GetItem(), Items["Cut"]);
  ASSERT_NE(Manager->GetSelectedItem(), nullptr);
  // The selection is a view, not a link. Going back through ItemLink shows that it belongs to the
  // link now in B and not to the one that was in A.
  EXPECT_EQ(Manager->GetSelectedItem()->ItemLink(), LinkOf(B, "Cut")) << "the dropped command is selected";
  EXPECT_EQ(Screen->GetCursor(), crDefault) << "the cursor is put back";
  EXPECT_FALSE(Manager->IsDraggingItem());
  EXPECT_EQ(Manager->GetDraggedLink(), nullptr);
  // Onto the second half of a view: after it.
  const POINT After = At(B, "Print", 0.75);
  Drag(A, "Save", {MoveTo(After), ReleaseAt(After)});
  EXPECT_EQ(Names(B), "Cut Open Print Save");
}

TEST_F(CustomizingTest, CtrlCopiesWithTheCopyCursorAndLettingGoMovesAgain) {
  const POINT Target = At(B, "Print", 0.75);
  TCursor Copying = crDefault, Moving = crDefault;
  // Ctrl goes down inside the loop, after the drag has begun as a move, so the loop has to notice
  // the change itself. It is still down at the release, which makes the drop a copy.
  Drag(A, "Cut", {[] { pt::KeyDown(VK_CONTROL); }, MoveTo(Target), NoteCursor(Copying), ReleaseAt(Target)});
  // Let go before the next drag, which presses Ctrl by a step of its own.
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Copying, crkdBarDragCopy);
  EXPECT_EQ(Names(A), "Save Cut Copy") << "copied";
  EXPECT_EQ(Names(B), "Open Print Cut");

  // Target is still a point in the second half of Print, since the copied Cut was added behind it.
  // Copy therefore goes between the two, giving "Open Print Copy Cut". Ctrl is up before the
  // release, and its state at that moment decides between copy and move.
  Drag(A, "Copy",
       {[] { pt::KeyDown(VK_CONTROL); }, MoveTo(Target), [] { pt::KeyUp(VK_CONTROL); }, NoteCursor(Moving),
        ReleaseAt(Target)});
  EXPECT_EQ(Moving, crkdBarDrag);
  EXPECT_EQ(Names(A), "Save Cut") << "moved once Ctrl was let go";
  EXPECT_EQ(Names(B), "Open Print Copy Cut");
}

TEST_F(CustomizingTest, EscCancelsAndReleasingWithoutMovingChangesNothing) {
  const POINT Target = At(B, "Open");
  // There is no release step: Esc alone has to end the loop, and the mouse capture has to be gone
  // afterwards.
  Drag(A, "Cut", {MoveTo(Target), [] { pt::KeyDown(VK_ESCAPE); }});
  EXPECT_EQ(Names(A), "Save Cut Copy");
  EXPECT_EQ(Names(B), "Open Print");
  EXPECT_EQ(GetCapture(), nullptr);
  pt::KeyUp(VK_ESCAPE);
  Pump();
  const POINT Here = At(A, "Cut");
  // The release happens at the grab point, an offset of 0. That is inside the 3 pixel tolerance,
  // so neither the order nor a separator changes.
  Drag(A, "Cut", {ReleaseAt(Here)});
  EXPECT_EQ(Names(A), "Save Cut Copy");
}

TEST_F(CustomizingTest, ADropOutsideEveryBarRemovesTheCommandUnlessCopying) {
  TCursor Outside = crDefault;
  // Over no bar a copy has nowhere to go, so the cursor shows that no drop is possible and the
  // release leaves the bar as it was. The same drag without Ctrl, further down, takes the command
  // off the bar.
  Drag(A, "Cut", {[] { pt::KeyDown(VK_CONTROL); }, MoveTo(Away), NoteCursor(Outside), ReleaseAt(Away)});
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Outside, crkdBarDragNoDrop);
  EXPECT_EQ(Names(A), "Save Cut Copy") << "with Ctrl nothing changes";
  Drag(A, "Cut", {MoveTo(Away), ReleaseAt(Away)});
  EXPECT_EQ(Names(A), "Save Copy");
  EXPECT_NE(Items["Cut"], nullptr) << "the command itself stays";
  // Looked up through the manager by name: the drop removed the link from the bar, while the
  // command stays available for other bars and menus.
  EXPECT_EQ(Manager->ItemByName("Cut"), Items["Cut"]);
  EXPECT_TRUE(Manager->IsChanged());
}

TEST_F(CustomizingTest, DraggingSidewaysOnItsOwnPlaceSetsTheSeparator) {
  struct Row {
    const char* Name;
    bool BeginsGroup;  // before the drag
    int Offset;
    const char* Expected;
  };
  // The limit is strict on both sides: offsets of 4 and -4 count, 3 and -3 don't. The sign picks
  // the result, not a toggle, so dragging right on a command that already begins a group leaves it
  // so.
  const Row Rows[] = {{"4 right puts one before it", false, 4, "Save |Cut Copy"},
                      {"4 left takes it away", true, -4, "Save Cut Copy"},
                      {"3 right does nothing", false, 3, "Save Cut Copy"},
                      {"3 left does nothing", true, -3, "Save |Cut Copy"},
                      {"right on one that has it stays", true, 5, "Save |Cut Copy"}};
  for (const Row& R : Rows) {
    // Each row sets its own starting state, because the drag of the row before may have changed
    // the flag.
    LinkOf(A, "Cut")->SetBeginGroup(R.BeginsGroup);
    Pump();
    // Measured again after the flag is set, since a separator can shift the view. The move is
    // sideways and a few pixels long, so the cursor stays on the command's own view and the order
    // isn't touched.
    POINT To = At(A, "Cut");
    To.x += R.Offset;
    Drag(A, "Cut", {MoveTo(To), ReleaseAt(To)});
    EXPECT_EQ(Names(A), R.Expected) << R.Name;
  }
}

TEST_F(CustomizingTest, ACommandDraggedAwayLeavesItsGroupsSeparatorToTheNextCommand) {
  struct Row {
    const char* Name;
    const char* Dragged;
    bool SaveBegins, CutBegins, CopyBegins;
    const char* Expected;
  };
  // In these rows the command after the dragged one ends with the flag the dragged one had.
  // Dragging Cut with a separator gives "|Copy" whether or not Copy had one already. Dragging
  // Save, which has none, leaves Cut first and without its flag, otherwise the result would read
  // "|Cut Copy".
  const Row Rows[] = {
      {"a group's first command moved away", "Cut", false, true, false, "Save |Copy"},
      {"the next one begins a group already", "Cut", false, true, true, "Save |Copy"},
      {"the first command, the next begins a group", "Save", false, true, false, "Cut Copy"},
      {"no separator involved", "Cut", false, false, false, "Save Copy"},
  };
  // Rebuilds both bars from the same commands. Freeing a link takes it out of its list, so freeing
  // index 0 again and again empties the bar and ends the loop. The commands outlive their links
  // and are linked anew.
  auto Fresh = [&] {
    while (A->ItemLinks()->GetCount() > 0) TObject::Free(A->ItemLinks()->GetItem(0));
    while (B->ItemLinks()->GetCount() > 0) TObject::Free(B->ItemLinks()->GetItem(0));
    for (const char* N : {"Save", "Cut", "Copy"}) Link(A, Items[N]);
    for (const char* N : {"Open", "Print"}) Link(B, Items[N]);
  };
  for (const Row& R : Rows) {
    Fresh();
    LinkOf(A, "Save")->SetBeginGroup(R.SaveBegins);
    LinkOf(A, "Cut")->SetBeginGroup(R.CutBegins);
    LinkOf(A, "Copy")->SetBeginGroup(R.CopyBegins);
    Pump();
    // Measured in each row, since the links and views of B have been rebuilt by then.
    const POINT Target = At(B, "Open", 0.25);
    Drag(A, R.Dragged, {MoveTo(Target), ReleaseAt(Target)});
    EXPECT_EQ(Names(A), R.Expected) << R.Name;
  }
  // Removing a link other than by a drag leaves the others alone.
  Fresh();
  LinkOf(A, "Cut")->SetBeginGroup(true);
  TObject::Free(LinkOf(A, "Cut"));
  EXPECT_EQ(Names(A), "Save Copy");
}

TEST_F(CustomizingTest, CustomizingShowsTheCommandsKeptForItInMenusToo) {
  TkdBarButton* Spare = Named("Spare");
  Spare->SetVisible(ivInCustomizing);
  // The sub-item is on no bar and neither menu is opened, so the visible counts have to follow the
  // mode without any menu window being shown. Spare is linked in both menus, which then go from
  // one visible entry to two.
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  File->ItemLinks()->Add()->SetItem(Named("New"));
  File->ItemLinks()->Add()->SetItem(Spare);
  auto* Popup = new TkdBarPopupMenu(Form.get());
  Popup->ItemLinks()->Add()->SetItem(Named("Undo"));
  Popup->ItemLinks()->Add()->SetItem(Spare);
  Manager->SetCustomizing(false);
  EXPECT_EQ(File->ItemLinks()->GetVisibleItemCount(), 1);
  EXPECT_EQ(Popup->ItemLinks()->GetVisibleItemCount(), 1);
  Manager->SetCustomizing(true);
  EXPECT_EQ(File->ItemLinks()->GetVisibleItemCount(), 2) << "a sub-item's menu";
  EXPECT_EQ(Popup->ItemLinks()->GetVisibleItemCount(), 2) << "a popup menu";
  Manager->SetCustomizing(false);
  EXPECT_EQ(File->ItemLinks()->GetVisibleItemCount(), 1);
  EXPECT_EQ(Popup->ItemLinks()->GetVisibleItemCount(), 1);
  // Deleted by hand, ahead of the form that owns it, to show that it leaves the manager's list. An
  // entry left there would be a pointer to a freed object.
  delete Popup;
  EXPECT_TRUE(Manager->PopupMenus().empty()) << "a freed popup menu is forgotten";
}

TEST_F(CustomizingTest, ACommandDraggedOverASubItemOpensItsMenuAndDropsIntoItAtTheMark) {
  TkdBar* Main = Bar("Main");
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  File->ItemLinks()->Add()->SetItem(Named("New"));
  File->ItemLinks()->Add()->SetItem(Named("Close"));
  Link(Main, File);
  Main->SetIsMainMenu(true);
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  Pump();
  // Asked anew at each use, because the menu window doesn't exist until the drag opens it. The
  // result is null while the menu is closed.
  auto Menu = [&] { return dynamic_cast<TkdBarSubMenuControl*>(File->ItemLinks()->GetBarControl()); };
  auto Entry = [&](int I, double Fy) {
    const RECT R = Menu()->GetItemScreenRect(File->ItemLinks()->GetItem(I)->GetControl());
    return POINT{(R.left + R.right) / 2, R.top + static_cast<LONG>((R.bottom - R.top) * Fy)};
  };
  bool Opened = false;
  POINT Mark{};
  uint32_t Unmarked = 0, Marked = 0;
  Drag(A, "Save",
       {MoveTo(At(Main, "&File")),
        [&] {
          Opened = Menu() != nullptr;
          // Without a menu there are no rectangles to read. Leaving here lets the check of Opened
          // report the failure instead of a null pointer ending the run.
          if (!Opened) return;
          // The I-beam goes before "Close" when the cursor is in its first half.
          const RECT R = Menu()->GetItemControlRect(File->ItemLinks()->GetItem(1)->GetControl());
          // A menu lists its entries vertically, so the mark lies along the entry's top edge and
          // its first stroke starts at the entry's top-left corner. These are client coordinates,
          // as ClientPixel reads them, while the mouse steps use screen coordinates.
          Mark = kdbar::InsertMarkLines(R, true, false)[0].A;
          // Taken before the cursor moves onto "Close", so the pixel still shows the menu without
          // the mark.
          Unmarked = pt::ClientPixel(Menu()->GetHandle(), Mark.x, Mark.y);
          const POINT P = Entry(1, 0.25);
          pt::MouseMove(P.x, P.y);
        },
        [&] {
          // Read in a step of its own, so that the loop can handle the move and draw the mark
          // after the previous step returns.
          if (Menu()) Marked = pt::ClientPixel(Menu()->GetHandle(), Mark.x, Mark.y);
        },
        [&] {
          if (!Menu()) return;
          const POINT P = Entry(1, 0.25);
          pt::MouseUp(P.x, P.y);
        }});
  EXPECT_TRUE(Opened) << "the sub-item under the cursor opened its menu";
  // The mask drops the top byte that ~ sets in a 32-bit value: an unmarked 0xF0F0F0 becomes
  // 0xFF0F0F0F and, masked, 0x0F0F0F.
  EXPECT_EQ(Marked, ~Unmarked & 0xFFFFFFu) << "the mark inverts the menu beside the entry";
  std::string Entries;
  for (int32_t I = 0; I < File->ItemLinks()->GetCount(); ++I)
    Entries += std::string(I ? " " : "") + File->ItemLinks()->GetItem(I)->GetItem()->GetCaption();
  EXPECT_EQ(Entries, "New Save Close");
  EXPECT_EQ(Names(A), "Cut Copy");
}

TEST_F(CustomizingTest, ACommandDraggedOutOfAMenuOntoAnotherMenuMovesThereWhileItsOwnMenuCloses) {
  TkdBar* Main = Bar("Main");
  auto Sub = [&](const char* Caption, std::initializer_list<const char*> Entries) {
    auto* S = new TkdBarSubItem(Form.get());
    S->SetCaption(Caption);
    for (const char* E : Entries) S->ItemLinks()->Add()->SetItem(Named(E));
    Link(Main, S);
    return S;
  };
  TkdBarSubItem* File = Sub("&File", {"New", "Close"});
  TkdBarSubItem* Edit = Sub("&Edit", {"Undo"});
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  Pump();
  auto MenuOf = [](TkdBarSubItem* S) { return dynamic_cast<TkdBarSubMenuControl*>(S->ItemLinks()->GetBarControl()); };
  const POINT OnFile = At(Main, "&File");
  pt::MouseClick(OnFile.x, OnFile.y);
  Pump();
  ASSERT_NE(MenuOf(File), nullptr);
  // The link is taken before the drag. It belongs to the sub-item's list and not to the menu
  // window, so it stays valid when File's menu closes halfway through.
  TkdBarItemLink* New = File->ItemLinks()->GetItem(0);
  bool FileClosed = false, EditOpen = false;
  // Worked out when a step calls it, since Edit's menu isn't open while the step list is built. A
  // quarter of the height is the first half of the entry, so the drop goes before Undo.
  auto Undo = [&] {
    const RECT R = MenuOf(Edit)->GetItemScreenRect(Edit->ItemLinks()->GetItem(0)->GetControl());
    return POINT{(R.left + R.right) / 2, R.top + (R.bottom - R.top) / 4};
  };
  // DragItem is called directly because Drag looks its command up on a bar, and New is an entry of
  // a menu.
  Script::Run([&] { Manager->DragItem(New->GetItem(), New); }, {MoveTo(At(Main, "&Edit")),
                                                                [&] {
                                                                  FileClosed = MenuOf(File) == nullptr;
                                                                  EditOpen = MenuOf(Edit) != nullptr;
                                                                  if (EditOpen) pt::MouseMove(Undo().x, Undo().y);
                                                                },
                                                                [&] {
                                                                  if (MenuOf(Edit)) pt::MouseUp(Undo().x, Undo().y);
                                                                }});
  Pump();
  EXPECT_TRUE(FileClosed) << "leaving File for Edit closes File's menu";
  EXPECT_TRUE(EditOpen);
  auto Entries = [](TkdBarSubItem* S) {
    std::string Out;
    for (int32_t I = 0; I < S->ItemLinks()->GetCount(); ++I)
      Out += std::string(I ? " " : "") + S->ItemLinks()->GetItem(I)->GetItem()->GetCaption();
    return Out;
  };
  EXPECT_EQ(Entries(Edit), "New Undo");
  EXPECT_EQ(Entries(File), "Close");
}

TEST_F(CustomizingTest, ASubItemDraggedOverTheBarsStaysClosed) {
  TkdBar* Main = Bar("Main");
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  File->ItemLinks()->Add()->SetItem(Named("New"));
  Link(Main, File);
  Link(Main, Named("Help"));
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  Pump();
  // Starts as true, so the check below fails if the step never ran, and passes just when the step
  // found no menu.
  bool Opened = true;
  const POINT Help = At(Main, "Help", 0.75);
  // The first point is still on the dragged sub-item itself, which would open its menu if another
  // command were dragged over it. The second is the right half of Help, so File ends up behind it.
  Drag(Main, "&File",
       {MoveTo(At(Main, "&File", 0.6)), [&] { Opened = File->ItemLinks()->GetBarControl() != nullptr; }, MoveTo(Help),
        ReleaseAt(Help)});
  EXPECT_FALSE(Opened) << "the dragged sub-item does not open";
  EXPECT_EQ(Names(Main), "Help &File");
}

TEST_F(CustomizingTest, ADropOnTheFirstHalfOfAGroupsFirstCommandTakesItsSeparator) {
  LinkOf(A, "Copy")->SetBeginGroup(true);
  Pump();
  const POINT Target = At(A, "Copy", 0.25);
  // Open becomes the first command of the group, so the flag passes from Copy to it. Had Copy kept
  // its flag, the bar would read "|Open |Copy".
  Drag(B, "Open", {MoveTo(Target), ReleaseAt(Target)});
  EXPECT_EQ(Names(A), "Save Cut |Open Copy");
  EXPECT_EQ(Names(B), "Print");
}

TEST_F(CustomizingTest, PressingAndMovingACommandStartsItsDrag) {
  const POINT Grab = At(A, "Save");
  const POINT Target = At(B, "Print", 0.75);
  pt::MouseMove(Grab.x, Grab.y);
  Pump();
  // The drag isn't started by a call here but by the mouse messages: the move of 10 pixels leaves
  // the drag rectangle, and the Pump after it enters the drag loop. The two steps after the lambda
  // play inside that loop.
  Script::Run(
      [&] {
        pt::MouseDown(Grab.x, Grab.y);
        Pump();
        // The press selects the command and notes a possible drag. The flag is down again once the
        // drag is over.
        EXPECT_TRUE(A->GetControl()->DragPending);
        EXPECT_EQ(Manager->GetSelectedItem(), LinkOf(A, "Save")->GetControl()) << "the press selects it";
        pt::MouseMove(Grab.x + 1, Grab.y);  // inside the drag rectangle: nothing yet
        Pump();
        EXPECT_FALSE(Manager->IsDraggingItem());
        pt::MouseMove(Grab.x + 10, Grab.y);
        Pump();
      },
      {MoveTo(Target), ReleaseAt(Target)});
  EXPECT_EQ(Names(A), "Cut Copy");
  EXPECT_EQ(Names(B), "Open Print Save");
  EXPECT_FALSE(A->GetControl()->DragPending);
}

// The two nested frames of the command selected while customizing: Ring 0 is the view's
// outermost pixels, ring 1 the next ones in, ring 2 the inside left alone.
struct FocusRings {
  uint32_t Ring[3];
  static FocusRings Of(TCustomkdBarControl* W, const RECT& R) {
    FocusRings F{};
    const int Y = (R.top + R.bottom) / 2;
    // Samples at half height, away from the corners, going inwards from the left edge: for a view
    // starting at x = 10 these are the pixels 10, 11 and 12.
    for (int I = 0; I < 3; ++I) F.Ring[I] = pt::ClientPixel(W->GetHandle(), R.left + I, Y);
    return F;
  }
};

TEST_F(CustomizingTest, TheSelectedCommandIsFramedTwiceInTheTextColour) {
  // The mask keeps the three colour bytes, so the value compares directly with what ClientPixel
  // returns.
  const uint32_t Text = GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF;
  TCustomkdBarControl* W = A->GetControl();
  const RECT RCut = W->GetItemControlRect(LinkOf(A, "Cut")->GetControl());
  const RECT RCopy = W->GetItemControlRect(LinkOf(A, "Copy")->GetControl());
  const FocusRings Plain = FocusRings::Of(W, RCut);
  // If the edge had the text colour without a frame, the checks below would pass without proving
  // anything.
  ASSERT_NE(Plain.Ring[0], Text);
  const POINT Cut = At(A, "Cut");
  // Press and release at the same point select the command without starting a drag.
  pt::MouseMove(Cut.x, Cut.y);
  pt::MouseDown(Cut.x, Cut.y);
  pt::MouseUp(Cut.x, Cut.y);
  Pump();
  ASSERT_EQ(Manager->GetSelectedItem(), LinkOf(A, "Cut")->GetControl());
  FocusRings Framed = FocusRings::Of(W, RCut);
  EXPECT_EQ(Framed.Ring[0], Text);
  EXPECT_EQ(Framed.Ring[1], Text);
  EXPECT_NE(Framed.Ring[2], Text) << "two frames, not a fill";
  EXPECT_EQ(pt::ClientPixel(W->GetHandle(), (RCut.left + RCut.right) / 2, RCut.top), Text) << "top edge";
  EXPECT_EQ(pt::ClientPixel(W->GetHandle(), (RCut.left + RCut.right) / 2, RCut.bottom - 2), Text) << "bottom edge";
  EXPECT_EQ(pt::ClientPixel(W->GetHandle(), RCut.right - 1, (RCut.top + RCut.bottom) / 2), Text) << "right edge";
  // Another command selected: the frame moves to it.
  const POINT Copy = At(A, "Copy");
  pt::MouseMove(Copy.x, Copy.y);
  pt::MouseDown(Copy.x, Copy.y);
  pt::MouseUp(Copy.x, Copy.y);
  Pump();
  // Both rectangles were measured before the first click and still hold, because selecting a
  // command moves no view.
  EXPECT_NE(FocusRings::Of(W, RCut).Ring[0], Text) << "the old selection lost its frame";
  EXPECT_EQ(FocusRings::Of(W, RCopy).Ring[0], Text);
  // A mouse merely passing over a command (hot, not chosen) gets no frame.
  const POINT Save = At(A, "Save");
  pt::MouseMove(Save.x, Save.y);
  Pump();
  EXPECT_NE(FocusRings::Of(W, W->GetItemControlRect(LinkOf(A, "Save")->GetControl())).Ring[0], Text);
}

TEST_F(CustomizingTest, ASubItemSelectedInAMenuIsFramedByInverting) {
  TkdBar* Main = Bar("Main");
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  auto* Recent = new TkdBarSubItem(Form.get());
  Recent->SetCaption("Recent");
  Recent->ItemLinks()->Add()->SetItem(Named("One"));
  File->ItemLinks()->Add()->SetItem(Named("New"));
  File->ItemLinks()->Add()->SetItem(Recent);
  Link(Main, File);
  Main->SetIsMainMenu(true);
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  Pump();
  const POINT FileAt = At(Main, "&File");
  pt::MouseMove(FileAt.x, FileAt.y);
  pt::MouseDown(FileAt.x, FileAt.y);
  pt::MouseUp(FileAt.x, FileAt.y);
  Pump();
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(File->ItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr);
  TkdBarItemControl* View = File->ItemLinks()->GetItem(1)->GetControl();
  // The entry's place is needed twice: in client coordinates for reading pixels, and below in
  // screen coordinates for the mouse.
  const RECT R = Menu->GetItemControlRect(View);
  // What the entry shows selected, without the frame: taken with the frame drawn twice,
  // which inverts it back.
  const RECT S = Menu->GetItemScreenRect(View);
  pt::MouseMove((S.left + S.right) / 2, (S.top + S.bottom) / 2);
  pt::MouseDown((S.left + S.right) / 2, (S.top + S.bottom) / 2);
  pt::MouseUp((S.left + S.right) / 2, (S.top + S.bottom) / 2);
  Pump();
  // Checked before Menu and View are used again: a click can close a menu, and both pointers would
  // then lead to freed objects.
  ASSERT_TRUE(IsLiveBarControl(Menu));
  ASSERT_EQ(Manager->GetSelectedItem(), View);
  const int Y = (R.top + R.bottom) / 2;
  HWND H = Menu->GetHandle();
  const FocusRings Framed = FocusRings::Of(Menu, R);
  // The two outermost columns on the right. With R.right at 33 they are x = 32 and x = 31, as the
  // right side of a RECT lies outside the view.
  const uint32_t FramedRight[2] = {pt::ClientPixel(H, R.right - 1, Y), pt::ClientPixel(H, R.right - 2, Y)};
  HDC DC = GetDC(H);
  // The frame inverts, so a second drawing restores the pixels underneath. This gives the look of
  // the selected entry without its frame, with no need to change the selection.
  Menu->DrawCustomizingFocus(DC, View);
  ReleaseDC(H, DC);
  const FocusRings Bare = FocusRings::Of(Menu, R);
  const uint32_t BareRight[2] = {pt::ClientPixel(H, R.right - 1, Y), pt::ClientPixel(H, R.right - 2, Y)};
  EXPECT_EQ(Framed.Ring[0], ~Bare.Ring[0] & 0xFFFFFFu);
  EXPECT_EQ(Framed.Ring[1], ~Bare.Ring[1] & 0xFFFFFFu);
  EXPECT_EQ(Framed.Ring[2], Bare.Ring[2]) << "only two rings";
  // The right edge comes in by one pixel.
  EXPECT_EQ(FramedRight[0], BareRight[0]);
  // On the right the outermost column stays as it is and the frame begins one pixel further in.
  // With R.right at 33, x = 32 is unchanged and x = 31 is inverted.
  EXPECT_EQ(FramedRight[1], ~BareRight[1] & 0xFFFFFFu);
}

TEST(InsertMark, LinesBesideTheView) {
  // The width of 23 and the height of 22 differ, so swapped axes would show in the numbers.
  const RECT R{10, 20, 33, 42};
  struct Row {
    const char* Name;
    bool Vertical, After;
    std::array<kdbar::MarkLine, 6> Expected;
  };
  // B is excluded, so {10, 20} to {16, 20} covers x from 10 to 15, six pixels. The stem is two
  // lines at 12 and 13, with a short and a long stroke at either end. After moves the figure to
  // the far side: by 33 - 6 - 10 = 17 across a bar, so 10 becomes 27, and by 42 - 6 - 20 = 16 in a
  // menu, so 20 becomes 36.
  const Row Rows[] = {
      {"before, across a horizontal bar",
       false,
       false,
       {{{{10, 20}, {16, 20}},
         {{11, 21}, {15, 21}},
         {{12, 22}, {12, 40}},
         {{13, 22}, {13, 40}},
         {{11, 40}, {15, 40}},
         {{10, 41}, {16, 41}}}}},
      {"after, across a horizontal bar",
       false,
       true,
       {{{{27, 20}, {33, 20}},
         {{28, 21}, {32, 21}},
         {{29, 22}, {29, 40}},
         {{30, 22}, {30, 40}},
         {{28, 40}, {32, 40}},
         {{27, 41}, {33, 41}}}}},
      {"before, in a menu",
       true,
       false,
       {{{{10, 20}, {10, 26}},
         {{11, 21}, {11, 25}},
         {{12, 22}, {31, 22}},
         {{12, 23}, {31, 23}},
         {{31, 21}, {31, 25}},
         {{32, 20}, {32, 26}}}}},
      {"after, in a menu",
       true,
       true,
       {{{{10, 36}, {10, 42}},
         {{11, 37}, {11, 41}},
         {{12, 38}, {31, 38}},
         {{12, 39}, {31, 39}},
         {{31, 37}, {31, 41}},
         {{32, 36}, {32, 42}}}}},
  };
  for (const Row& Row : Rows) {
    const auto Lines = kdbar::InsertMarkLines(R, Row.Vertical, Row.After);
    for (size_t I = 0; I < 6; ++I) {
      EXPECT_EQ(Lines[I].A.x, Row.Expected[I].A.x) << Row.Name << " line " << I;
      EXPECT_EQ(Lines[I].A.y, Row.Expected[I].A.y) << Row.Name << " line " << I;
      EXPECT_EQ(Lines[I].B.x, Row.Expected[I].B.x) << Row.Name << " line " << I;
      EXPECT_EQ(Lines[I].B.y, Row.Expected[I].B.y) << Row.Name << " line " << I;
    }
  }
}

TEST_F(CustomizingTest, TheMarkInvertsAndDrawnTwiceIsGone) {
  TkdBarItemControl* Cut = LinkOf(A, "Cut")->GetControl();
  TkdBarItemControl* Copy = LinkOf(A, "Copy")->GetControl();
  HWND W = A->GetControl()->GetHandle();
  const RECT RCut = A->GetControl()->GetItemControlRect(Cut);
  const RECT RCopy = A->GetControl()->GetItemControlRect(Copy);
  // On the second half of Cut the mark stands before the next command, Copy.
  const int Y = (RCopy.top + RCopy.bottom) / 2;
  // At half height just the stem of the mark is met. It takes the third and fourth columns of the
  // six, so left + 2 lies on it.
  const uint32_t Before = pt::ClientPixel(W, RCopy.left + 2, Y);
  // Where the stem would be if the mark stood after Cut: such a mark starts at right - 6, which
  // puts its stem at right - 4 and right - 3.
  const uint32_t Beside = pt::ClientPixel(W, RCut.right - 4, Y);
  Manager->DrawInsertMark(Cut, false, false, false);
  EXPECT_EQ(pt::ClientPixel(W, RCopy.left + 2, Y), (~Before) & 0xFFFFFF);
  EXPECT_EQ(pt::ClientPixel(W, RCut.right - 4, Y), Beside) << "not after Cut itself";
  // The same arguments have to be given to erase the mark. Others could invert a different place
  // and leave the first mark standing.
  Manager->DrawInsertMark(Cut, false, false, false);
  EXPECT_EQ(pt::ClientPixel(W, RCopy.left + 2, Y), Before);
  // The last command of a bar has the mark after itself.
  const uint32_t Last = pt::ClientPixel(W, RCopy.right - 4, Y);
  Manager->DrawInsertMark(Copy, false, false, false);
  EXPECT_EQ(pt::ClientPixel(W, RCopy.right - 4, Y), (~Last) & 0xFFFFFF);
  Manager->DrawInsertMark(Copy, false, false, false);
}

TEST_F(CustomizingTest, TheToolbarsPopup) {
  Manager->SetCustomizing(false);
  // Three of the bars made here have to be missing from the popup: a hidden one, one that can't be
  // closed and the main menu. Off can be closed but isn't shown, so it gets an entry without a
  // check.
  TkdBar* Hidden = Bar("Hidden");
  Hidden->SetHidden(true);
  TkdBar* Fixed = Bar("Fixed");
  Fixed->SetAllowClose(false);
  TkdBar* Menu = Bar("Menu");
  Menu->SetIsMainMenu(true);
  TkdBar* Off = Bar("Off");
  TkdBarItemLinks Links(Manager, nullptr);
  std::string Shown;
  // The event comes when the list is complete, so a handler can still change it. The count of 4 is
  // A, B and Off plus the customize entry.
  Manager->OnShowToolbarsPopup =
      TkdBarShowPopupEvent([&](TkdBarManager*, TkdBarItemLinks* L) { Shown = std::to_string(L->GetCount()); });
  Manager->FillToolbarsPopup(&Links);
  EXPECT_EQ(Shown, "4");
  ASSERT_EQ(Links.GetCount(), 4);
  struct Row {
    const char* Caption;
    bool Down;
    intptr_t Tag;
  };
  // The tag is the bar's index in the manager, not the place of its entry, since bars left out of
  // the popup still have an index.
  const Row Rows[] = {{"A", true, 0}, {"B", true, 1}, {"Off", false, Off->GetIndex()}};
  for (int I = 0; I < 3; ++I) {
    auto* Entry = dynamic_cast<TkdBarButton*>(Links.GetItem(I)->GetItem());
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->GetCaption(), Rows[I].Caption);
    EXPECT_EQ(Entry->GetButtonStyle(), bsChecked);
    EXPECT_EQ(Entry->GetDown(), Rows[I].Down) << Rows[I].Caption;
    EXPECT_EQ(Entry->GetTag(), Rows[I].Tag);
    EXPECT_LT(Entry->GetCategory(), 0) << "a temporary item";
  }
  TkdBarItem* Customize = Links.GetItem(3)->GetItem();
  EXPECT_EQ(Customize->GetCaption(), "&Customize...");
  EXPECT_EQ(Customize->GetTag(), kdBarCustomizeItemTag);
  EXPECT_TRUE(Links.GetItem(3)->GetStoredBeginGroup());
  EXPECT_TRUE(Customize->GetEnabled());

  // An entry switches its bar over: A was shown and is hidden, and Off, further down, was not
  // shown and appears.
  Links.GetItem(0)->GetItem()->Click();
  EXPECT_FALSE(A->GetVisible());
  Links.GetItem(2)->GetItem()->Click();
  EXPECT_TRUE(Off->GetVisible());
  Customize->Click();
  EXPECT_TRUE(Manager->IsCustomizing());

  TkdBarItemLinks Again(Manager, nullptr);
  Manager->FillToolbarsPopup(&Again);
  EXPECT_FALSE(Again.GetItem(Again.GetCount() - 1)->GetItem()->GetEnabled()) << "disabled while customizing";
  // Without CanCustomize there is no customize entry.
  Manager->CanCustomize = false;
  TkdBarItemLinks Plain(Manager, nullptr);
  Manager->FillToolbarsPopup(&Plain);
  // A, B and Off. A was hidden by the click above and keeps its entry, as otherwise the popup
  // could not bring it back.
  EXPECT_EQ(Plain.GetCount(), 3);
  // The order matters: the temporary items can be freed once no link uses them, so the three lists
  // are emptied first.
  Links.Clear();
  Again.Clear();
  Plain.Clear();
  FreeUnusedTempItems();
  EXPECT_EQ(TempItemCount(), 0);
}

TEST_F(CustomizingTest, ARightClickOnADockedBarOrADockOpensTheToolbarsPopupThere) {
  // The popup doesn't open from a bar while customizing, so the mode the fixture set is ended
  // first.
  Manager->SetCustomizing(false);
  Pump();
  TkdBar* Fixed = Bar("Fixed");
  Fixed->SetAllowClose(false);
  struct Row {
    const char* Name;
    // A function and not a point, so that the place is measured when its row runs.
    std::function<POINT()> Where;
  };
  const Row Rows[] = {
      {"a command of a docked bar", [&] { return At(A, "Cut"); }},
      // The top dock's free space to the right of bar A.
      {"a dock",
       [&] {
         RECT R{};
         GetWindowRect(Manager->Bars()->GetDockControl(dsTop)->GetHandle(), &R);
         return POINT{R.right - 5, (R.top + R.bottom) / 2};
       }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const POINT P = R.Where();
    pt::MouseClick(P.x, P.y, 3);
    Pump();
    auto* Popup = dynamic_cast<TkdBarToolbarsPopup*>(TCustomkdBarControl::ActiveBarControl());
    ASSERT_NE(Popup, nullptr);
    RECT W{};
    GetWindowRect(Popup->GetHandle(), &W);
    EXPECT_EQ(W.left, P.x);
    EXPECT_EQ(W.top, P.y);
    // The bars that can be closed, each checked when shown, then the customize entry.
    TkdBarItemLinks* L = Popup->Entries();
    ASSERT_EQ(L->GetCount(), 3);
    EXPECT_EQ(L->GetItem(0)->GetItem()->GetCaption(), "A");
    EXPECT_EQ(L->GetItem(1)->GetItem()->GetCaption(), "B");
    EXPECT_EQ(L->GetItem(2)->GetItem()->GetTag(), kdBarCustomizeItemTag);
    EXPECT_TRUE(L->GetItem(2)->GetStoredBeginGroup());
    // Two bars and the customize entry. The second row finds 3 again and not 6, so the items of
    // the popup before it are gone by then.
    EXPECT_EQ(TempItemCount(), 3);
    // Closes the popup so that the next row starts with no menu open.
    SendMessage(Popup->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  }
  // Choosing an entry hides its bar.
  const POINT P = At(B, "Open");
  pt::MouseClick(P.x, P.y, 3);
  Pump();
  auto* Popup = dynamic_cast<TkdBarToolbarsPopup*>(TCustomkdBarControl::ActiveBarControl());
  ASSERT_NE(Popup, nullptr);
  // The second entry stands for B, which is hidden by it, and choosing it closes the popup as
  // well.
  klv::bars::testutil::ClickLink(Popup, Popup->Entries()->GetItem(1));
  EXPECT_FALSE(B->GetVisible());
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  EXPECT_EQ(TempItemCount(), 3) << "kept until the next popup";
  const POINT OnA = At(A, "Cut");
  pt::MouseClick(OnA.x, OnA.y, 3);
  Pump();
  EXPECT_EQ(TempItemCount(), 3) << "the last popup's entries went";
  // The popup of the last click is still open and is closed before the form is torn down.
  if (TCustomkdBarControl* Open = TCustomkdBarControl::ActiveBarControl()) Open->CloseAll();
}

TEST_F(CustomizingTest, WhileCustomizingARightClickOnABarOpensNoToolbarsPopup) {
  const POINT P = At(A, "Cut");
  pt::MouseClick(P.x, P.y, 3);
  Pump();
  // The cast gives null both when no menu is active and when the active one is of another class,
  // so this rules out the toolbars popup alone.
  EXPECT_EQ(dynamic_cast<TkdBarToolbarsPopup*>(TCustomkdBarControl::ActiveBarControl()), nullptr);
}

// A command with a width of its own, as an edit field has.
class TWideButton : public TkdBarButton {
 public:
  using TkdBarButton::TkdBarButton;
  // Wide enough for the two edge zones of 7 pixels and the middle to stay apart.
  int32_t GetItemWidth() const override { return 100; }
};

TEST_F(CustomizingTest, AnEditItemsWidthIsDraggedByItsEdge) {
  auto* Wide = new TWideButton(Form.get());
  Wide->SetCaption("Find");
  TkdBarItemLink* L = Link(A, Wide);
  Pump();
  TkdBarControl* W = A->GetControl();
  ASSERT_NE(L->GetControl(), nullptr);
  const RECT R = W->GetItemControlRect(L->GetControl());
  const int Y = (R.top + R.bottom) / 2;
  // X is a client coordinate, and Y is fixed at the middle of the view. The button flag goes with
  // the press alone.
  auto Send = [&](UINT Msg, int X) {
    SendMessage(W->GetHandle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(X, Y));
  };

  // Only the selected command's edges size it.
  EXPECT_FALSE(W->UpdateEditSizing(POINT{R.right - 2, Y}));
  Manager->SetSelectedItem(L->GetControl());
  struct Row {
    const char* Name;
    int X;
    bool Sizing, FromRight;
  };
  // The zones are 7 pixels wide on both sides. The right side of a RECT is excluded, so right - 7
  // is the seventh pixel from that edge, and left + 6 is the seventh from the other.
  const Row Rows[] = {{"within 7 of the right edge", R.right - 7, true, true},
                      {"within 7 of the left edge", R.left + 6, true, false},
                      {"the middle", (R.left + R.right) / 2, false, false}};
  for (const Row& Row : Rows) {
    EXPECT_EQ(W->UpdateEditSizing(POINT{Row.X, Y}), Row.Sizing) << Row.Name;
    // Which edge was met has a meaning just when an edge was met, so the middle row skips this
    // check.
    if (Row.Sizing) EXPECT_EQ(W->EditSizingFromRight, Row.FromRight) << Row.Name;
  }
  // The cursor over an edge.
  POINT S{R.right - 2, Y};
  ClientToScreen(W->GetHandle(), &S);
  pt::MouseMove(S.x, S.y);
  Pump();
  SendMessage(W->GetHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(W->GetHandle()),
              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crkdBarEditSizing));

  // Dragging the right edge: the frame shows on the screen, the release takes the width.
  const uint64_t Before = klv::platform::GetScreenOverlay().serial;
  Send(WM_LBUTTONDOWN, R.right - 2);
  EXPECT_EQ(GetCapture(), W->GetHandle());
  // The new width runs from the view's left edge to the cursor, so left + 60 gives 60 although the
  // press was 2 pixels inside the right edge. In the same way left + 5 would give 5 and is raised
  // to 20.
  Send(WM_MOUSEMOVE, R.left + 60);
  EXPECT_EQ(W->EditNewWidth, 60);
  EXPECT_FALSE(klv::platform::GetScreenOverlay().region.IsEmpty()) << "the sizing frame";
  Send(WM_MOUSEMOVE, R.left + 5);
  EXPECT_EQ(W->EditNewWidth, 20) << "never narrower than 20";
  Send(WM_MOUSEMOVE, R.left + 70);
  Send(WM_LBUTTONUP, R.left + 70);
  EXPECT_TRUE(klv::platform::GetScreenOverlay().region.IsEmpty()) << "the frame is gone";
  EXPECT_GT(klv::platform::GetScreenOverlay().serial, Before);
  EXPECT_EQ(L->GetWidth(), 70);
  // The link notes that its width was set by the user.
  EXPECT_TRUE(L->GetUserDefine().Contains(udWidth));
  EXPECT_EQ(GetCapture(), nullptr);

  // Losing the capture drops the frame and keeps the width.
  Manager->SetSelectedItem(L->GetControl());
  // Measured again, because the view has a new width since the first drag.
  const RECT R2 = W->GetItemControlRect(L->GetControl());
  SendMessage(W->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R2.right - 2, Y));
  SendMessage(W->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(R2.right + 30, Y));
  // Windows sends the capture change to the window before ReleaseCapture returns, so the result
  // can be checked without a Pump. The width being dragged is dropped to 0 and the link keeps its
  // 70.
  ReleaseCapture();
  EXPECT_TRUE(klv::platform::GetScreenOverlay().region.IsEmpty());
  EXPECT_EQ(W->EditNewWidth, 0);
  EXPECT_EQ(L->GetWidth(), 70);
}

// A form whose bars are built in code, with a builder registered for the resets.
class UsageResetTest : public CustomizingTest {
 protected:
  void SetUp() override {
    CustomizingTest::SetUp();
    Manager->SetCustomizing(false);
    // The same name is given to the manager that the design builder creates, as are the names of
    // the commands.
    Manager->SetName("BarManager");
    // Both are static, since the message box lambda captures nothing, and so they keep their
    // values from one test to the next unless set here.
    Answer = IDNO;
    Asked.clear();
    pt::SetMessageBoxAnswer([](const char* Text, const char* Caption, UINT Type) {
      // Text, caption and flags go into one string, so a single comparison covers the whole
      // question.
      Asked = std::string(Text) + "|" + Caption + "|" + std::to_string(Type);
      return Answer;
    });
  }
  void TearDown() override {
    // Builders are kept by form class name and outlast the form. One left behind would give a
    // later test a design where it expects none. This comes before the base TearDown because Form
    // is still needed for its name.
    UnregisterBarDesignBuilder(Form->ClassName());
    CustomizingTest::TearDown();
  }
  void RegisterBuilder() {
    RegisterBarDesignBuilder(Form->ClassName(), [] {
      TForm* Copy = new TForm(nullptr);
      auto* M = new TkdBarManager(Copy);
      M->SetName("BarManager");
      for (const char* Caption : {"A", "B"}) {
        TkdBar* Bar = M->Bars()->Add();
        Bar->SetCaption(Caption);
        // Comparing with a std::string compares the text. Two const char* would be compared by
        // address.
        for (const char* N : Caption == std::string("A") ? std::vector<const char*>{"Save", "Cut", "Copy"}
                                                         : std::vector<const char*>{"Open", "Print"}) {
          auto* Item = new TkdBarButton(Copy);
          Item->SetName(N);
          Bar->ItemLinks()->Add()->SetItem(Item);
        }
      }
      // Read when the builder runs, not when it is registered, so the flag has to be set still
      // when the reset asks for the design.
      if (WithSubItems) {
        // File > (New, Recent > (One, Two)), not shown by any bar.
        auto Sub = [&](const char* Name, std::initializer_list<TkdBarItem*> Entries) {
          auto* S = new TkdBarSubItem(Copy);
          S->SetName(Name);
          for (TkdBarItem* E : Entries) S->ItemLinks()->Add()->SetItem(E);
          return S;
        };
        auto Button = [&](const char* Name) {
          auto* B = new TkdBarButton(Copy);
          B->SetName(Name);
          return B;
        };
        Sub("File", {Button("New"), Sub("Recent", {Button("One"), Button("Two")})});
      }
      // The cast fixes the lambda's return type, which would otherwise be deduced as TForm*.
      return static_cast<TCustomForm*>(Copy);
    });
  }
  static inline int Answer = IDNO;
  static inline std::string Asked;
  static inline bool WithSubItems = false;
};

TEST_F(UsageResetTest, ConfirmationAndReset) {
  TkdBarItemLink* Copy = LinkOf(A, "Copy");
  // The starting count is read and not assumed, so the test holds whatever value a new link begins
  // with.
  const int32_t Fresh = Copy->UseCount;
  Copy->BringToFront(true);
  Copy->BringToFront(true);
  ASSERT_EQ(Copy->UseCount, Fresh + 2);

  EXPECT_FALSE(Manager->ConfirmResetUsageData());
  EXPECT_EQ(Asked,
            "This will delete the record of the commands you've used in this application and restore the default "
            "set of visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are "
            "you sure you want to proceed?|" +
                Application->GetTitle() + "|" + std::to_string(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
  EXPECT_EQ(Copy->UseCount, Fresh + 2) << "No keeps the usage";

  Answer = IDYES;
  // The result is the user's answer, not whether a count was changed: without a builder, Yes still
  // gives true and the usage stays at Fresh + 2.
  EXPECT_TRUE(Manager->ConfirmResetUsageData());
  EXPECT_EQ(Copy->UseCount, Fresh + 2) << "a form without a builder has no design to take it from";

  RegisterBuilder();
  // Resets directly without asking. The counts come from the new form's links, which nobody has
  // used, while the commands and their order on the bar stay.
  Manager->ResetUsageData();
  EXPECT_EQ(Copy->UseCount, Fresh) << "the usage of the form's design";
  EXPECT_EQ(Names(A), "Save Cut Copy") << "the commands stay";
  // Updates must not stay locked after the reset, or the bars would no longer follow changes.
  EXPECT_FALSE(Manager->GetLockUpdate());
}

TEST_F(UsageResetTest, TheUsageOfMenusAtEveryDepthIsReset) {
  auto Sub = [&](const char* Name, std::initializer_list<TkdBarItem*> Entries) {
    auto* S = new TkdBarSubItem(Form.get());
    S->SetName(Name);
    for (TkdBarItem* E : Entries) S->ItemLinks()->Add()->SetItem(E);
    return S;
  };
  // Recent is built first because File takes it as an entry. Neither is linked on a bar, so the
  // reset can't reach them by going through the bars alone.
  TkdBarSubItem* Recent = Sub("Recent", {Named("One"), Named("Two")});
  TkdBarSubItem* File = Sub("File", {Named("New"), Recent});
  WithSubItems = true;
  // Clears the static flag even when an ASSERT leaves the test early, so the builder of another
  // test doesn't add these menus.
  TScopeExit Plain([] { WithSubItems = false; });
  RegisterBuilder();
  const int32_t Fresh = Recent->ItemLinks()->GetItem(1)->UseCount;
  // Index 1 is Recent itself in File's list and Two in Recent's list, so one link at each depth is
  // used once.
  for (TkdBarItemLinks* Links : {File->ItemLinks(), Recent->ItemLinks()}) Links->GetItem(1)->BringToFront(true);
  ASSERT_EQ(Recent->ItemLinks()->GetItem(1)->UseCount, Fresh + 1);
  Manager->ResetUsageData();
  EXPECT_EQ(File->ItemLinks()->GetItem(1)->UseCount, Fresh) << "a sub-item's menu";
  EXPECT_EQ(Recent->ItemLinks()->GetItem(1)->UseCount, Fresh) << "the menu of a sub-item inside it";
}

}  // namespace
