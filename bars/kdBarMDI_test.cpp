// Multiple-document frames: a maximized child's menu merged into the frame's main menu,
// its own bar hidden meanwhile, OnMenuMerge instead of the built-in merge, and the
// caption buttons of the maximized child on the frame's main menu.
#include <gtest/gtest.h>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarMDI.h"
#include "bars/kdBarMenuWindow.h"
#include "classlib/ShortCuts.h"
#include "classlib/ControlsTestUtil.h"
#include "platform/win32.h"

namespace {

using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

// Builds a real frame with the menu "File Window", opens document children in it and reads the
// merged menu back as one line of text. The helpers that open, maximize or restore a child pump
// the messages first and then call MDIChildChanged themselves, so the merge is settled when a test
// looks. That extra call does no harm: with the same active child and the same maximized state the
// manager merges nothing again.
class MDIMergeTest : public klv::classlib::testutil::ControlTest {
 protected:
  // The form style is set before the manager is used, because GetActiveMDIChild answers null for a
  // form that is not fsMDIForm, and then nothing would merge.
  void SetUp() override {
    Frame.reset(new TForm(nullptr));
    Frame->SetBounds(50, 50, 600, 400);
    Frame->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Frame.get());
    Frame->Show();
    FrameManager = new TkdBarManager(Frame.get());
    FrameMenu = MainMenu(FrameManager, Frame.get(), {"File", "Window"});
    Pump();
  }
  // FrameManager and FrameMenu are not freed here: the manager was created with the frame as its
  // owner and the bar belongs to the manager, so neither pointer may be used after the reset.
  void TearDown() override {
    Frame.reset();
    Application->SetMainForm(nullptr);
    ControlTest::TearDown();
  }
  // The buttons are owned by the form, while the bar holds links that refer to them. That is what
  // lets a merge show the same button on the frame's bar without making a second one.
  TkdBar* MainMenu(TkdBarManager* M, TForm* Owner, std::vector<const char*> Captions) {
    TkdBar* B = M->Bars()->Add();
    B->SetCaption("Main menu");
    B->SetIsMainMenu(true);
    for (const char* C : Captions) {
      auto* Item = new TkdBarButton(Owner);
      Item->SetCaption(C);
      B->ItemLinks()->Add()->SetItem(Item);
    }
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    return B;
  }
  // A document child with a manager and a main menu of its own.
  TForm* Child(const char* Name, bool WithMenu = true) {
    // The frame owns the child, so a test need not free it. Without a menu the child has no
    // manager either, and MergeChildMenu stops after its system-menu icon.
    auto* C = new TForm(Frame.get());
    C->SetName(Name);
    C->SetFormStyle(fsMDIChild);
    C->SetBounds(10, 10, 250, 180);
    if (WithMenu) {
      auto* M = new TkdBarManager(C);
      MainMenu(M, C, {"Edit", "Format"});
    }
    C->Show();
    Pump();
    // The handle passed here does not choose the child: MDIChildChanged ignores its argument and
    // asks the client window which child is active.
    FrameManager->MDIChildChanged(C->GetHandle());
    return C;
  }
  // Joins the captions with single spaces. The icon is skipped, so the text can be shorter than
  // the link count suggests: icon, File and Window are three links but read "File Window".
  static std::string Captions(TkdBar* Bar) {
    std::string S;
    // The entries with a caption (a maximized child's icon has none).
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I)
      if (const std::string& C = Bar->ItemLinks()->GetItem(I)->GetItem()->GetCaption(); !C.empty())
        S += (S.empty() ? "" : " ") + C;
    return S;
  }
  void Maximize(TForm* C) {
    C->SetWindowState(wsMaximized);
    Pump();
    FrameManager->MDIChildChanged(C->GetHandle());
  }
  // The active child stays the same here, so MDIChildChanged takes its same-child branch: the icon
  // goes, and the child's entries go too unless AlwaysMerge is set.
  void Restore(TForm* C) {
    C->SetWindowState(wsNormal);
    Pump();
    FrameManager->MDIChildChanged(C->GetHandle());
  }
  TOwned<TForm> Frame;
  TkdBarManager* FrameManager = nullptr;
  TkdBar* FrameMenu = nullptr;
};

// GetActiveMDIChild sends WM_MDIGETACTIVE to this window, a message that the system's MDICLIENT
// class answers.
TEST_F(MDIMergeTest, TheClientWindowsClassIsMDICLIENT) {
  char Name[32] = {};
  GetClassName(Frame->GetClientHandle(), Name, sizeof Name);
  EXPECT_STREQ(Name, "MDICLIENT");
}

TEST_F(MDIMergeTest, AMaximizedChildsMenuIsMergedWhileItIsActive) {
  TForm* Doc = Child("Doc");
  TkdBar* DocMenu = ManagerOfForm(Doc)->GetMainMenuBar();
  EXPECT_EQ(Captions(FrameMenu), "File Window") << "a child that is not maximized is not merged";
  EXPECT_TRUE(DocMenu->GetVisible());

  Maximize(Doc);
  EXPECT_EQ(FrameManager->GetMDIActiveChild(), Doc->GetHandle());
  EXPECT_TRUE(FrameManager->IsMDIChildMaximized());
  EXPECT_EQ(Captions(FrameMenu), "File Window Edit Format");
  // Index 3 because the icon sits at 0, File at 1 and Window at 2. Comparing pointers shows that
  // the merged link refers to the child's own item, not to a copy of it.
  EXPECT_EQ(FrameMenu->ItemLinks()->GetItem(3)->GetItem(), DocMenu->ItemLinks()->GetItem(0)->GetItem())
      << "the child's own commands";
  EXPECT_FALSE(DocMenu->GetVisible()) << "the child's own bar is hidden";
  // MDIChildChanged notes the lock before it merges and gives it back on leaving, so a bar that
  // was unlocked before must be unlocked now.
  EXPECT_FALSE(FrameMenu->GetLockUpdate());

  Restore(Doc);
  EXPECT_EQ(Captions(FrameMenu), "File Window");
  // The unmerge gives the bar the visibility noted when the merge began, which was true here.
  EXPECT_TRUE(DocMenu->GetVisible());
}

// Nothing but the window system's own messages: a document maximized in the frame
// merges its menu, switching to another document follows, and a restore takes it back.
TEST_F(MDIMergeTest, TheMergeFollowsTheDocumentsThroughTheirOwnMessages) {
  // Unlike Child, this helper does not call MDIChildChanged, so a merge can come only from the
  // messages. Each document has one command of its own, which tells whose menu is merged.
  auto Make = [&](const char* Name, const char* Command) {
    auto* C = new TForm(Frame.get());
    C->SetName(Name);
    C->SetFormStyle(fsMDIChild);
    C->SetBounds(10, 10, 250, 180);
    MainMenu(new TkdBarManager(C), C, {Command});
    C->Show();
    Pump();
    return C;
  };
  TForm* One = Make("One", "Edit");
  EXPECT_EQ(FrameManager->GetMDIActiveChild(), One->GetHandle());
  EXPECT_EQ(Captions(FrameMenu), "File Window");
  One->SetWindowState(wsMaximized);
  Pump();
  EXPECT_TRUE(FrameManager->IsMDIChildMaximized());
  EXPECT_EQ(Captions(FrameMenu), "File Window Edit");
  TForm* Two = Make("Two", "View");
  Two->SetWindowState(wsMaximized);
  Pump();
  EXPECT_EQ(FrameManager->GetMDIActiveChild(), Two->GetHandle());
  EXPECT_EQ(Captions(FrameMenu), "File Window View");
  // For this message to the client window, wParam names the child to activate.
  SendMessage(Frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(One->GetHandle()), 0);
  Pump();
  EXPECT_EQ(FrameManager->GetMDIActiveChild(), One->GetHandle());
  // One differs from the remembered child, so Two's entries are taken out before One's are added;
  // a missed removal would leave "View" in the text.
  EXPECT_EQ(Captions(FrameMenu), "File Window Edit");
  One->SetWindowState(wsNormal);
  Pump();
  EXPECT_EQ(Captions(FrameMenu), "File Window");
}

TEST_F(MDIMergeTest, SwitchingChildrenSwapsTheMergedMenu) {
  FrameManager->AlwaysMerge = true;
  TForm* One = Child("One");
  EXPECT_EQ(Captions(FrameMenu), "File Window Edit Format") << "AlwaysMerge merges a child that is not maximized";
  TForm* Two = Child("Two");
  // Both children start with "Edit Format", so one caption is changed to tell them apart. The
  // merged link refers to this same item, so the new caption needs no second merge.
  ManagerOfForm(Two)->GetMainMenuBar()->ItemLinks()->GetItem(0)->GetItem()->SetCaption("View");
  FrameManager->MDIChildChanged(Two->GetHandle());
  Two->BringToFront();
  Frame->Next();
  Pump();
  FrameManager->MDIChildChanged(nullptr);
  // Which child is in front after BringToFront and Next is not assumed; the expected text is
  // chosen from the child the manager reports.
  HWND Active = FrameManager->GetMDIActiveChild();
  ASSERT_TRUE(Active == One->GetHandle() || Active == Two->GetHandle());
  EXPECT_EQ(Captions(FrameMenu), Active == One->GetHandle() ? "File Window Edit Format" : "File Window View Format");
  // File, Window and two entries of one child make 4. No child is maximized, so there is no icon
  // to count.
  EXPECT_EQ(FrameMenu->ItemLinks()->GetCount(), 4) << "exactly one child's menu";
  // A child that goes takes its entries with it.
  TObject::Free(Active == One->GetHandle() ? One : Two);
  Pump();
  FrameManager->MDIChildChanged(nullptr);
  // The other child is active now and its two entries are merged: 2 + 2 = 4. Links left over from
  // the freed child would make 6.
  EXPECT_EQ(FrameMenu->ItemLinks()->GetCount(), 4);
}

TEST_F(MDIMergeTest, OnMenuMergeReplacesTheBuiltInMerge) {
  std::string Log;
  // With a handler set, the manager copies no links on a merge. On an unmerge it still removes the
  // links to the child's items first and calls the handler with AddItems false afterwards.
  FrameManager->OnMenuMerge =
      TkdBarMenuMergeEvent([&](TkdBarManager* Sender, TkdBarManager* ChildManager, bool AddItems) {
        Log += AddItems ? "add " : "remove ";
        if (AddItems) {
          // The handler merges one entry of its own choosing.
          Sender->GetMainMenuBar()->ItemLinks()->Add()->SetItem(
              ChildManager->GetMainMenuBar()->ItemLinks()->GetItem(1)->GetItem());
        }
      });
  TForm* Doc = Child("Doc");
  Maximize(Doc);
  // Opening the child logged nothing, because without AlwaysMerge a child that is not maximized
  // returns before the event.
  EXPECT_EQ(Log, "add ");
  // The handler took link 1, Format. Edit would be here as well if the built-in copy had also run.
  EXPECT_EQ(Captions(FrameMenu), "File Window Format");
  Restore(Doc);
  EXPECT_EQ(Log, "add remove ");
  EXPECT_EQ(Captions(FrameMenu), "File Window") << "the unmerge still removes the child's entries";
  FrameManager->OnMenuMerge = TkdBarMenuMergeEvent();  // the log goes before the frame
}

// Such a child still gets its icon, which is added before the child's manager is looked up;
// Captions leaves it out because it has no caption.
TEST_F(MDIMergeTest, ChildrenWithoutAMenuAreNotMerged) {
  TForm* Plain = Child("Plain", false);
  Maximize(Plain);
  EXPECT_EQ(Captions(FrameMenu), "File Window");
  Restore(Plain);
  EXPECT_EQ(Captions(FrameMenu), "File Window");
}

TEST_F(MDIMergeTest, TheCaptionButtonsOfAMaximizedChild) {
  TForm* Doc = Child("Doc");
  TkdBarControl* W = FrameMenu->GetControl();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->ShowsMDIButtons());
  Maximize(Doc);
  ASSERT_TRUE(W->ShowsMDIButtons());
  EXPECT_TRUE(W->IsMDIButtonEnabled(0, 3)) << "minimize";
  EXPECT_TRUE(W->IsMDIButtonEnabled(1, 3)) << "restore";
  EXPECT_TRUE(W->IsMDIButtonEnabled(2, 3)) << "close";
  // The restore button restores the child.
  const RECT R = W->GetMDIButtonRect(1);
  const LPARAM At = MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2);
  // The messages go straight to the bar's window, so the point is in its client coordinates and
  // the real mouse pointer plays no part.
  SendMessage(W->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
  SendMessage(W->GetHandle(), WM_LBUTTONUP, 0, At);
  Pump();
  EXPECT_EQ(Doc->GetWindowState(), wsNormal);
  // The change from maximized to normal makes the manager rebuild the bar's control, after which
  // the buttons must be gone.
  FrameManager->MDIChildChanged(Doc->GetHandle());
  EXPECT_FALSE(W->ShowsMDIButtons());
}

}  // namespace

namespace {

// The children here have no menu of their own, so a maximized one adds just the icon: links 0, 1
// and 2 are icon, File and Window.
class SystemMenuItemTest : public MDIMergeTest {};

TEST_F(SystemMenuItemTest, AMaximizedChildsIconLeadsTheMainMenu) {
  TForm* One = Child("One", false);
  EXPECT_EQ(TempItemCount(), 0);
  Maximize(One);
  ASSERT_EQ(FrameMenu->ItemLinks()->GetCount(), 3);
  auto* Icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Icon, nullptr) << "the first entry";
  EXPECT_EQ(Icon->GetChild(), One->GetHandle());
  EXPECT_LT(Icon->GetCategory(), 0) << "a temporary item, never stored";
  ASSERT_NE(FrameMenu->ItemLinks()->GetItem(0)->GetControl(), nullptr);
  TkdBarItemControl* View = FrameMenu->ItemLinks()->GetItem(0)->GetControl();
  EXPECT_EQ(View->GetWidth(), GetSystemMetrics(SM_CXSMICON));
  EXPECT_FALSE(View->IsSameManager());

  // Another maximized child: still exactly one icon, for the new child.
  TForm* Two = Child("Two", false);
  // The active child changes, so the manager removes One's icon before it adds Two's.
  // RemoveSystemMenuItem looks at link 0 alone, which is why the icon must stay in front.
  Maximize(Two);
  int Icons = 0;
  for (int32_t I = 0; I < FrameMenu->ItemLinks()->GetCount(); ++I)
    if (auto* S = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(I)->GetItem())) {
      ++Icons;
      EXPECT_EQ(S->GetChild(), Two->GetHandle());
    }
  EXPECT_EQ(Icons, 1);
  Restore(Two);
  EXPECT_EQ(Captions(FrameMenu), "File Window") << "restoring takes the icon away";
}

TEST_F(SystemMenuItemTest, AssigningTheMainMenusLinksKeepsTheIconInFront) {
  TForm* One = Child("One", false);
  Maximize(One);
  auto* Icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Icon, nullptr);
  // A loose collection that belongs to no bar. Its buttons are owned by the frame and outlive it.
  TkdBarItemLinks Design(FrameManager, nullptr);
  for (const char* C : {"View", "Help"}) {
    auto* Item = new TkdBarButton(Frame.get());
    Item->SetCaption(C);
    Design.Add()->SetItem(Item);
  }
  FrameMenu->ItemLinks()->Assign(&Design);
  ASSERT_EQ(FrameMenu->ItemLinks()->GetCount(), 3);
  // The same pointer as before: the icon item survived the assignment and was not made anew.
  EXPECT_EQ(FrameMenu->ItemLinks()->GetItem(0)->GetItem(), Icon) << "the icon leads again";
  EXPECT_EQ(Captions(FrameMenu), "View Help");
  // Assigned again from links that lead with the icon themselves: still one icon.
  TkdBarItemLinks Same(FrameManager, nullptr);
  Same.Assign(FrameMenu->ItemLinks());
  FrameMenu->ItemLinks()->Assign(&Same);
  // Same holds three links, the icon among them. Keeping the bar's icon and also copying this one
  // would give 4.
  EXPECT_EQ(FrameMenu->ItemLinks()->GetCount(), 3);
}

TEST_F(SystemMenuItemTest, ItsEntriesAreTheChildsSystemMenu) {
  TForm* Doc = Child("Doc", false);
  Maximize(Doc);
  auto* Icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Icon, nullptr);
  // Called directly, without opening the menu; DoPopup does the same just before it opens.
  Icon->BuildMenu();
  TkdBarItemLinks* Entries = Icon->ItemLinks();
  // Separators are not entries: FillFromMenu turns each into a BeginGroup on the entry that
  // follows, here Close and Next.
  ASSERT_EQ(Entries->GetCount(), 7);
  struct Row {
    const char* Caption;
    bool Enabled, BeginGroup;
    TShortCut ShortCut;
  };
  // The system keeps caption and shortcut in one text split by a tab: "&Close\tCtrl+F4" gives the
  // caption "&Close" and the shortcut Ctrl+F4. An entry without a tab gets shortcut 0. Restore is
  // enabled, and Move, Size and Maximize are not, because the child is maximized.
  const Row Rows[] = {{"&Restore", true, false, 0},
                      {"&Move", false, false, 0},
                      {"&Size", false, false, 0},
                      {"Mi&nimize", true, false, 0},
                      {"Ma&ximize", false, false, 0},
                      {"&Close", true, true, TextToShortCut("Ctrl+F4")},
                      {"Nex&t", true, true, TextToShortCut("Ctrl+F6")}};
  for (int32_t I = 0; I < 7; ++I) {
    TkdBarItemLink* L = Entries->GetItem(I);
    EXPECT_EQ(L->GetItem()->GetCaption(), Rows[I].Caption);
    EXPECT_EQ(L->GetItem()->GetEnabled(), Rows[I].Enabled) << Rows[I].Caption;
    EXPECT_EQ(L->GetStoredBeginGroup(), Rows[I].BeginGroup) << Rows[I].Caption;
    EXPECT_EQ(L->GetItem()->GetShortCut(), Rows[I].ShortCut) << Rows[I].Caption;
  }
  // The system marks this entry with a small number instead of a bitmap handle. FillFromMenu
  // subtracts 8 from it to find the picture's name, so 8 gives KDBARCLOSE. If the resource could
  // not be found, the entry would have no glyph.
  EXPECT_NE(Entries->GetItem(5)->GetItem()->GetGlyph(), nullptr);
  EXPECT_FALSE(Entries->GetItem(5)->GetItem()->GetGlyph()->GetEmpty()) << "the close picture";
  // Building again replaces the entries.
  Icon->BuildMenu();
  // BuildMenu clears the links first; otherwise there would be 14. The collection stays the same
  // object, but item pointers from the earlier build must not be used any more.
  EXPECT_EQ(Entries->GetCount(), 7);
  // Choosing restore restores the child.
  Entries->GetItem(0)->GetItem()->Click();
  // The click only posts WM_SYSCOMMAND, so the child is restored when the messages run, not when
  // Click returns.
  Pump();
  EXPECT_EQ(Doc->GetWindowState(), wsNormal);
}

TEST_F(SystemMenuItemTest, ClickingTheIconOpensTheSystemMenuAsABarMenuAndAnEntrySendsItsCommand) {
  TForm* Doc = Child("Doc", false);
  Maximize(Doc);
  auto* Icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Icon, nullptr);
  TkdBarControl* W = FrameMenu->GetControl();
  TkdBarItemControl* View = FrameMenu->ItemLinks()->GetItem(0)->GetControl();
  ASSERT_NE(View, nullptr);
  const RECT R = W->GetItemScreenRect(View);
  pt::MouseMove((R.left + R.right) / 2, (R.top + R.bottom) / 2);
  pt::MouseClick((R.left + R.right) / 2, (R.top + R.bottom) / 2);
  Pump();
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(Icon->ItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr) << "the icon opens a menu of the bars";
  EXPECT_TRUE(IsWindowVisible(Menu->GetHandle()));
  // The test did not call BuildMenu; the entries come from DoPopup.
  ASSERT_EQ(Icon->ItemLinks()->GetCount(), 7) << "filled from the child's system menu as it opened";
  EXPECT_EQ(Icon->ItemLinks()->GetItem(0)->GetItem()->GetCaption(), "&Restore");
  klv::bars::testutil::ClickLink(Menu, Icon->ItemLinks()->GetItem(0));
  // The posted restore runs here and takes the icon item off the bar, so Icon, View and Menu must
  // not be used after this line.
  Pump();
  EXPECT_EQ(Doc->GetWindowState(), wsNormal) << "restore went to the child";
  // Restored, the child's icon leaves the menu bar, its menu with it.
  EXPECT_EQ(dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem()), nullptr);
  EXPECT_EQ(Captions(FrameMenu), "File Window");
}

TEST_F(SystemMenuItemTest, AMenuOfTheWindowSystemBecomesButtonsAndSubItems) {
  TForm* Doc = Child("Doc", false);
  Maximize(Doc);
  auto* Icon = dynamic_cast<TSystemMenuSubItem*>(FrameMenu->ItemLinks()->GetItem(0)->GetItem());
  ASSERT_NE(Icon, nullptr);
  HMENU Menu = CreatePopupMenu();
  HMENU Sub = CreatePopupMenu();
  AppendMenu(Menu, MF_STRING | MF_CHECKED, 101, "&Word wrap\tCtrl+W");
  AppendMenu(Menu, MF_SEPARATOR, 0, nullptr);
  // EntryClick sends an entry's id to the child as a system command, so a real command is used
  // whose effect the test can see.
  AppendMenu(Sub, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Sub), "&Window");
  AppendMenu(Menu, MF_STRING | MF_GRAYED, 102, "&Print");
  // Pictures: a check mark for the checked entry, a bitmap entry.
  auto Solid = [](int W, COLORREF C) {
    // The bitmap is made from the screen's DC because a new memory DC is monochrome and would lose
    // the colours.
    HDC Screen = GetDC(nullptr);
    HBITMAP B = CreateCompatibleBitmap(Screen, W, W);
    HDC DC = CreateCompatibleDC(Screen);
    HGDIOBJ Old = SelectObject(DC, B);
    HBRUSH Brush = CreateSolidBrush(C);
    const RECT R{0, 0, W, W};
    FillRect(DC, &R, Brush);
    DeleteObject(Brush);
    // A bitmap can be selected into one DC at a time. It must be released here, or FillFromMenu
    // could not select it to copy it.
    SelectObject(DC, Old);
    DeleteDC(DC);
    ReleaseDC(nullptr, Screen);
    return B;
  };
  // Size and colour identify each picture: 5 pixels for the check marks, red for checked and blue
  // for unchecked, and 7 pixels in green for the bitmap entry.
  HBITMAP Checked = Solid(5, RGB(200, 0, 0)), Unchecked = Solid(5, RGB(0, 0, 200)), Picture = Solid(7, RGB(0, 160, 0));
  SetMenuItemBitmaps(Menu, 101, MF_BYCOMMAND, Unchecked, Checked);
  AppendMenu(Menu, MF_BITMAP, 103, reinterpret_cast<LPCSTR>(Picture));
  auto Links = std::make_unique<TkdBarItemLinks>(FrameManager, Frame.get());
  FillFromMenu(Icon, Links.get(), Menu);
  // This destroys the sub-menu too, but not the bitmaps, which are deleted separately. With both
  // gone, the glyphs checked below must be copies.
  DestroyMenu(Menu);
  for (HBITMAP B : {Checked, Unchecked, Picture}) DeleteObject(B);
  // Five items were appended and the separator becomes no link: Word wrap is 0, Window 1, Print 2
  // and the bitmap entry 3.
  ASSERT_EQ(Links->GetCount(), 4);
  struct GlyphRow {
    const char* Name;
    int Index, Size;
    COLORREF Color;
  };
  for (const GlyphRow& G : {GlyphRow{"checked entry: its checked mark", 0, 5, RGB(200, 0, 0)},
                            GlyphRow{"bitmap entry: its picture", 3, 7, RGB(0, 160, 0)}}) {
    SCOPED_TRACE(G.Name);
    TBitmap* Glyph = Links->GetItem(G.Index)->GetItem()->GetGlyph();
    ASSERT_NE(Glyph, nullptr);
    ASSERT_EQ(Glyph->GetWidth(), G.Size);
    EXPECT_EQ(ColorToRGB(Glyph->GetCanvas()->GetPixel(2, 2)), G.Color) << "a copy the menu's bitmap no longer backs";
  }
  EXPECT_TRUE(Links->GetItem(2)->GetItem()->GetGlyph() == nullptr ||
              Links->GetItem(2)->GetItem()->GetGlyph()->GetEmpty())
      << "an entry without pictures";
  auto* Wrap = dynamic_cast<TkdBarButton*>(Links->GetItem(0)->GetItem());
  ASSERT_NE(Wrap, nullptr);
  EXPECT_EQ(Wrap->GetCaption(), "&Word wrap");
  EXPECT_EQ(Wrap->GetShortCut(), TextToShortCut("Ctrl+W"));
  EXPECT_TRUE(Wrap->GetDown()) << "a checked entry is a button held down";
  EXPECT_EQ(Wrap->GetTag(), 101);
  auto* Window = dynamic_cast<TkdBarSubItem*>(Links->GetItem(1)->GetItem());
  ASSERT_NE(Window, nullptr) << "a sub-menu becomes a sub-item";
  EXPECT_TRUE(Links->GetItem(1)->GetStoredBeginGroup());
  ASSERT_EQ(Window->ItemLinks()->GetCount(), 1);
  EXPECT_FALSE(Links->GetItem(2)->GetItem()->GetEnabled());
  // An entry of the sub-menu still sends its command to the child.
  Window->ItemLinks()->GetItem(0)->GetItem()->Click();
  Pump();
  EXPECT_EQ(Doc->GetWindowState(), wsMinimized);
  Links.reset();
}

TEST_F(SystemMenuItemTest, DoubleClickingTheIconClosesTheChild) {
  TForm* Doc = Child("Doc", false);
  Maximize(Doc);
  bool Closed = false;
  // caNone keeps the child open, so the test only records that the close request arrived.
  Doc->OnClose = TCloseEvent([&](TObject*, TCloseAction& Action) {
    Closed = true;
    Action = caNone;
  });
  TkdBarControl* W = FrameMenu->GetControl();
  TkdBarItemControl* View = FrameMenu->ItemLinks()->GetItem(0)->GetControl();
  ASSERT_NE(View, nullptr);
  const RECT R = W->GetItemControlRect(View);
  const LPARAM At = MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2);
  // A double click reaches a window as down, up, double click, up. The first pair may open the
  // icon's menu, which is why DoubleClick closes the menus before it sends the command.
  SendMessage(W->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
  SendMessage(W->GetHandle(), WM_LBUTTONUP, 0, At);
  SendMessage(W->GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At);
  SendMessage(W->GetHandle(), WM_LBUTTONUP, 0, At);
  // DoubleClick posts the default command of the child's system menu, so the close arrives only
  // while messages are pumped.
  Pump();
  EXPECT_TRUE(Closed);
}

}  // namespace
