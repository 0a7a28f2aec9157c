// The host's command bars on their own form: View > "Style" switches the bar manager's
// drawing style at once, checks one entry, tells the listener, and reports the style; the
// main menu bar shows the host's menu, Find, the editor's context menu and the stored
// layout.
#include "testhost/HostBars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bars/kdBarCategories.h"
#include "bars/kdBarPainters.h"
#include "classlib/Registry.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Menus.h"
#include "bars/BarsTestUtil.h"
#include "bars/kdBarCustForm.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::THostBars;

// Runs the bars with no editor at all: the editor callback returns null, so these tests reach only
// what the bars and their manager do alone. Two plain menu entries fill the command slots, since
// no test here runs a command.
class HostBarsStyle : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(500, 300);
    Menu = new TMainMenu(Form.get());
    Form->SetMenu(Menu);
    // Item points at the members Save and Cut themselves, so the loop fills both fields. The form
    // owns the entries, and nothing here frees them one by one.
    for (auto** Item : {&Save, &Cut}) {
      *Item = new TMenuItem(Form.get());
      (*Item)->SetCaption("x");
    }
    Bars = std::make_unique<THostBars>(Form.get(), Menu, THostBars::TCommands{Save, Cut, Cut, Cut, Cut, Cut, Cut},
                                       [] { return static_cast<TKlvEdit*>(nullptr); });
    // The form is shown and its messages are pumped before a test starts, because the tests read
    // pixels and force repaints on real toolbar windows.
    Form->Show();
    test::PumpMessages();
  }
  // The bars go first, while the form, the menu and the entries they were built on still exist.
  void TearDown() override {
    Bars.reset();
    Form.reset();
    ControlTest::TearDown();
  }
  // The colour of a pixel of the Standard toolbar's window as drawn now.
  COLORREF ToolbarPixel(int X, int Y) {
    // UpdateWindow carries out a pending repaint before the pixel is read. Without it GetPixel
    // could still return the colour of the style before the last click.
    HWND W = Bars->Standard->GetControl()->GetHandle();
    UpdateWindow(W);
    HDC DC = GetDC(W);
    const COLORREF C = GetPixel(DC, X, Y);
    ReleaseDC(W, DC);
    return C;
  }
  klv::classlib::testutil::TOwned<TForm> Form;
  TMainMenu* Menu = nullptr;
  TMenuItem *Save = nullptr, *Cut = nullptr;
  std::unique_ptr<THostBars> Bars;
};

// Goes through the style entries by clicking them, as a user would, and compares the manager, its
// painter, the checks, the report line and the callback after each click.
TEST_F(HostBarsStyle, ViewStyleSwitchesTheBarsAtOnce) {
  ASSERT_NE(Bars->miStyle, nullptr);
  EXPECT_EQ(Bars->miStyle->GetCaption(), "Style");
  EXPECT_EQ(Bars->miStyle->GetParent(), Bars->miView);
  EXPECT_TRUE(Bars->miStyles[0]->GetChecked()) << "the look-and-feel style at start";
  std::vector<TkdBarManagerStyle> Told;
  Bars->OnStyleChanged = [&](TkdBarManagerStyle S) { Told.push_back(S); };
  // Entry is an index into miStyles, not the enum's value. Entry 0, the look-and-feel style, is
  // left out because it is the one already checked at start.
  struct Case {
    int Entry;
    TkdBarManagerStyle Style;
    TkdBarItemControlPainterClass Painter;
  } Cases[] = {{4, bmsOffice11, TkdBarItemControlOffice11Painter::Instance()},
               {3, bmsFlat, TkdBarItemControlFlatPainter::Instance()},
               {2, bmsEnhanced, TkdBarItemControlEnhancedPainter::Instance()},
               // No visual styles on Linux: XP is drawn by the Enhanced painter.
               {5, bmsXP, TkdBarItemControlEnhancedPainter::Instance()},
               {1, bmsStandard, TkdBarItemControlStandardPainter::Instance()}};
  // Taken in the starting style, before any click. The Office11 case stands first, so its pixel is
  // compared with the bars as they were just before it.
  const COLORREF Before = ToolbarPixel(1, 1);
  for (const auto& C : Cases) {
    Bars->miStyles[C.Entry]->Click();
    EXPECT_EQ(Bars->Manager->GetStyle(), C.Style) << C.Entry;
    EXPECT_EQ(Bars->Manager->PainterClass(), C.Painter) << C.Entry;
    // The loop looks at every entry, so a former choice that kept its check fails as surely as a
    // new one that did not get it.
    for (int I = 0; I < THostBars::StyleCount; ++I)
      EXPECT_EQ(Bars->miStyles[I]->GetChecked(), I == C.Entry) << C.Entry << " " << I;
    // The blanks on both sides make the number match as a whole: a search for " style=1 " does not
    // accept "style=12".
    EXPECT_NE(Bars->ReportLine().find(" style=" + std::to_string(int(C.Style)) + " "), std::string::npos)
        << Bars->ReportLine();
    if (C.Style == bmsOffice11) EXPECT_NE(ToolbarPixel(1, 1), Before) << "the toolbar repainted in the new style";
  }
  // Five clicks must give exactly five calls in the same order. A second call for one click, for
  // instance from moving the check, would make the vector longer.
  EXPECT_EQ(Told, (std::vector<TkdBarManagerStyle>{bmsOffice11, bmsFlat, bmsEnhanced, bmsXP, bmsStandard}));
}

// Every style paints the live toolbars and their dock, and leaves no GDI object behind.
TEST_F(HostBarsStyle, EveryStylePaintsTheLiveBars) {
  // RDW_UPDATENOW paints before RedrawWindow returns, so the object counts around this call
  // include the whole paint. RDW_FRAME adds the toolbars' non-client area, and the dock is painted
  // after them.
  auto PaintAll = [&] {
    for (TkdBar* Bar : {Bars->Standard, Bars->Mode})
      RedrawWindow(Bar->GetControl()->GetHandle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    TkdDockControl* Dock = Bars->Manager->Bars()->GetDockControl(dsTop);
    RedrawWindow(Dock->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    test::PumpMessages();
  };
  for (int I = 0; I < THostBars::StyleCount; ++I) {
    Bars->miStyles[I]->Click();
    PaintAll();  // the first paint of a style may make its shared brushes
    // Counted after the first paint, so brushes a style creates once and keeps are part of the
    // baseline. The second paint may create objects only if it deletes them again.
    const int Before = test::LiveGdiObjectCount();
    PaintAll();
    EXPECT_EQ(test::LiveGdiObjectCount(), Before) << I;
  }
}

}  // namespace

namespace {

// The host's menu on the main menu bar, Find, the editor's context menu and the stored
// layout, on a form with a classlib menu as the host builds it and an editor.
class HostBarsMenus : public klv::classlib::testutil::ControlTest {
 protected:
  // The order matters. The menu entries exist before the bars that take them as commands,
  // BeforeBuild runs between the constructor and BuildMainMenu, and the form is shown last. Some
  // tests call SetUp again in mid-test to play a second run, so whatever it appends to must be
  // emptied first.
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(600, 400);
    Menu = new TMainMenu(Form.get());
    File = Entry(Menu->GetItems(), "&File");
    Save = Entry(File, "&Save", [this](TObject*) { Log.push_back("save"); });
    Save->SetShortCut(TextToShortCut("Ctrl+S"));
    Entry(File, "-");
    Entry(File, "E&xit", [this](TObject*) { Log.push_back("exit"); });
    Edit = Entry(Menu->GetItems(), "&Edit");
    // C points to a string literal, which lives as long as the program, so the handler may keep
    // the pointer. The captions take indexes 0 to 6 in Commands: Cut is 0, Select All 3, Undo 4
    // and Replace 6.
    for (const char* C : {"Cu&t", "&Copy", "&Paste", "Select &All", "&Undo", "&Redo", "R&eplace..."})
      Commands.push_back(Entry(Edit, C, [this, C](TObject*) { Log.push_back(C); }));
    Documents = Entry(Menu->GetItems(), "&Documents");
    // A second part's View menu: shown with the toolbars' View entries as one menu.
    OtherView = Entry(Menu->GetItems(), "&View");
    Panels = Entry(OtherView, "&Panels", [this](TObject*) { Log.push_back("panels"); });
    // A top-level entry with its own OnClick lets a test see whether and how often opening the bar
    // menu runs it.
    OtherView->OnClick = [this](TObject*) { Log.push_back("view opens"); };
    Editor = new TKlvEdit(Form.get());
    Editor->SetParent(Form.get());
    Editor->SetAlign(alClient);
    Editor->GetLines()->SetText("alpha beta\r\nGamma alpha\r\nbeta");
    // The command order differs from the Edit menu's: Select All, index 3, is passed last, after
    // Replace. The callback reads the Editor member at each call, so assigning another editor to
    // it changes the active editor for the bars.
    Bars = std::make_unique<THostBars>(Form.get(), Menu,
                                       THostBars::TCommands{Save, Commands[0], Commands[1], Commands[2], Commands[4],
                                                            Commands[5], Commands[6], Commands[3]},
                                       [this] { return Editor; });
    BeforeBuild();
    Bars->BuildMainMenu(Menu, Documents);
    Bars->AttachEditorMenu(Editor);
    Form->Show();
    test::PumpMessages();
  }
  void TearDown() override {
    Bars.reset();
    Form.reset();
    ControlTest::TearDown();
  }
  // What a fixture adds before the main menu is built.
  virtual void BeforeBuild() {}
  // The form owns the entry whatever its parent is, so an entry can be freed early by a test or
  // left to the form. It is added at the end of Parent; a caption of "-" makes a separator.
  TMenuItem* Entry(TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick = nullptr) {
    auto* I = new TMenuItem(Form.get());
    I->SetCaption(Caption);
    I->OnClick = OnClick;
    Parent->Add(I);
    return I;
  }
  // The captions of a menu's links, "|" before one that begins a group.
  static std::string Shown(TkdBarItemLinks* Links) {
    std::string S;
    for (int32_t I = 0; I < Links->GetCount(); ++I) {
      TkdBarItemLink* L = Links->GetItem(I);
      // The first link gets no blank before it. Save, a separator and Exit therefore read "&Save
      // |E&xit": the separator is not a link of its own but the group mark of the one after it.
      S += std::string(I ? " " : "") + (L->GetBeginGroup() ? "|" : "") + L->GetItem()->GetCaption();
    }
    return S;
  }
  klv::classlib::testutil::TOwned<TForm> Form;
  TMainMenu* Menu = nullptr;
  TMenuItem *File = nullptr, *Save = nullptr, *Edit = nullptr, *Documents = nullptr, *OtherView = nullptr,
            *Panels = nullptr;
  // Points to entries the form owns. The vector has to be cleared before SetUp runs a second time,
  // or the indexes would still lead to the first form's entries.
  std::vector<TMenuItem*> Commands;
  TKlvEdit* Editor = nullptr;
  std::unique_ptr<THostBars> Bars;
  // What the entries' handlers ran, in order. Tests clear it before the step they measure.
  std::vector<std::string> Log;
};

TEST_F(HostBarsMenus, TheMainMenuBarShowsTheMenusEntriesAndRunsThem) {
  EXPECT_TRUE(Bars->MainMenu->GetIsMainMenu());
  EXPECT_EQ(Bars->Manager->GetMainMenuBar(), Bars->MainMenu);
  // The classlib menu holds Documents before the second View, yet the bar shows View before
  // Documents, and the two Views appear as one.
  EXPECT_EQ(Shown(Bars->MainMenu->ItemLinks()), "&File &Edit &View &Documents") << "one View for both parts";
  TkdBarSubItem* FileMenu = Bars->MainMenuItem("&File");
  ASSERT_NE(FileMenu, nullptr);
  EXPECT_EQ(Shown(FileMenu->ItemLinks()), "&Save |E&xit") << "a separator begins a group";
  TkdBarSubItem* View = Bars->MainMenuItem("&View");
  ASSERT_NE(View, nullptr);
  // SyncMenu does what opening the menu does, without a menu window: it runs the source entry's
  // OnClick and brings the links up to date. The single "view opens" below also shows that
  // building the bar did not run the handler.
  Bars->SyncMenu(View);
  EXPECT_EQ(Shown(View->ItemLinks()),
            "&Standard toolbar &Mode toolbar Style " + Cp1251("Панели инс&трументов") + " &Customize... |&Panels");
  EXPECT_EQ(Log, std::vector<std::string>{"view opens"}) << "an entry's OnClick runs before its menu opens";
  Log.clear();

  struct Case {
    const char* Name;
    std::function<void()> Do;
    std::vector<std::string> Ran;
  } Cases[] = {
      {"a click on the bar item runs the entry", [&] { Bars->BarItemOf(Save)->Click(); }, {"save"}},
      {"the entry's shortcut runs it from the editor",
       [&] {
         Editor->SetFocus();
         test::PumpMessages();
         // Ctrl must be down while S is pressed and released after it. Messages are pumped between
         // the steps so that each key is handled before the next one is sent.
         test::KeyDown(VK_CONTROL);
         test::PumpMessages();
         test::KeyPress('S');
         test::PumpMessages();
         test::KeyUp(VK_CONTROL);
         test::PumpMessages();
       },
       {"save"}},
      {"a disabled entry shows disabled and runs nothing",
       [&] {
         // The bar item takes over the enabled state when the menu is synchronised, hence a
         // SyncMenu after each change. Save is enabled again at the end, so the case leaves the
         // menu as it found it.
         Save->SetEnabled(false);
         Bars->SyncMenu(FileMenu);
         EXPECT_FALSE(Bars->BarItemOf(Save)->GetEnabled());
         Bars->BarItemOf(Save)->Click();
         Save->SetEnabled(true);
         Bars->SyncMenu(FileMenu);
       },
       {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Emptied for each case, so an empty Ran means that this case ran nothing, whatever the one
    // before it logged.
    Log.clear();
    C.Do();
    EXPECT_EQ(Log, C.Ran);
  }
}

TEST_F(HostBarsMenus, EntriesAddedOrGoneAndChecksFollowWhenTheMenuOpens) {
  TkdBarSubItem* FileMenu = Bars->MainMenuItem("&File");
  // Added to the classlib menu after the bars were built. It has no separator before it, so it
  // follows Exit without a group mark once the menu is synchronised.
  TMenuItem* Late = Entry(File, "&Late", [this](TObject*) { Log.push_back("late"); });
  Late->SetChecked(true);
  Bars->SyncMenu(FileMenu);
  EXPECT_EQ(Shown(FileMenu->ItemLinks()), "&Save |E&xit &Late");
  auto* B = dynamic_cast<TkdBarButton*>(Bars->BarItemOf(Late));
  ASSERT_NE(B, nullptr);
  // A checked entry becomes a button of the checked kind, with Down as its check. The same bar
  // item is kept through later synchronisations, which is why B can be used for the rest of the
  // test.
  EXPECT_EQ(B->GetButtonStyle(), bsChecked);
  EXPECT_TRUE(B->GetDown());
  Late->SetChecked(false);
  Bars->SyncMenu(FileMenu);
  EXPECT_FALSE(B->GetDown());
  // Freed: its item goes from the menu at once, and its bar item can no longer run it.
  Late->SetShortCut(TextToShortCut("Ctrl+L"));
  Bars->SyncMenu(FileMenu);
  EXPECT_EQ(B->GetShortCut(), TextToShortCut("Ctrl+L"));
  // From here Late dangles and serves only as a value to look up. B is still a live bar item, but
  // it has lost its entry: no shortcut, and a click that logs nothing.
  TObject::Free(Late);
  EXPECT_EQ(Bars->BarItemOf(Late), nullptr);
  EXPECT_EQ(B->GetShortCut(), 0);
  B->Click();
  EXPECT_TRUE(Log.empty());
  // The bar's links are compared once more after a synchronisation, which must not bring the freed
  // entry back.
  Bars->SyncMenu(FileMenu);
  EXPECT_EQ(Shown(FileMenu->ItemLinks()), "&Save |E&xit");
}

TEST_F(HostBarsMenus, DocumentsAreACheckedListAndAChoiceActivatesItsDocument) {
  ASSERT_NE(Bars->liDocuments, nullptr);
  EXPECT_TRUE(Bars->liDocuments->GetShowCheck());
  std::vector<std::string> Activated;
  for (const char* Name : {"a.txt", "b.txt", "c.txt"})
    Entry(Documents, Name, [&Activated, Name](TObject*) { Activated.push_back(Name); });
  // The check on the classlib entry is what marks the active document: entry 1, b.txt, becomes
  // ItemIndex 1 of the list.
  Documents->GetItem(1)->SetChecked(true);
  TkdBarSubItem* Docs = Bars->MainMenuItem("&Documents");
  ASSERT_NE(Docs, nullptr);
  Bars->SyncMenu(Docs);
  // The menu has one link however many documents there are, because a single list item shows all
  // of them.
  ASSERT_EQ(Docs->ItemLinks()->GetCount(), 1);
  EXPECT_EQ(Docs->ItemLinks()->GetItem(0)->GetItem(), Bars->liDocuments);
  TStrings* Items = Bars->liDocuments->Items();
  ASSERT_EQ(Items->GetCount(), 3);
  EXPECT_EQ(Items->Get(2), "c.txt");
  EXPECT_EQ(Bars->liDocuments->GetItemIndex(), 1) << "the active document is checked";
  // Setting the index alone activates nothing; OnClick does, using the index then set. The test
  // calls the handler itself, and the one entry in Activated proves there was no second
  // activation.
  Bars->liDocuments->SetItemIndex(2);
  Bars->liDocuments->OnClick(Bars->liDocuments);
  EXPECT_EQ(Activated, std::vector<std::string>{"c.txt"});
  // A document closed: the list follows when the menu opens again.
  TObject::Free(Documents->GetItem(0));
  // With a.txt gone, b.txt is still the checked one but has moved up, so the index goes from 1 to
  // 0.
  Bars->SyncMenu(Docs);
  EXPECT_EQ(Items->GetCount(), 2);
  EXPECT_EQ(Bars->liDocuments->GetItemIndex(), 0);
}

TEST_F(HostBarsMenus, FindGoesFromTheCaretToTheNextOccurrenceAndWraps) {
  std::vector<std::pair<std::string, bool>> Told;
  Bars->OnFindMessage = [&](const std::string& M, bool Found) { Told.push_back({M, Found}); };
  // Coordinates are column then line, both from 1, and the end of a selection is the column after
  // its last character. In "Gamma alpha" the second word starts at column 7 and so ends at 12.
  struct Case {
    const char* Name;
    TBufferCoord From;
    const char* Text;
    bool Found;
    TBufferCoord SelStart, SelEnd;
  } Cases[] = {
      {"from the caret on", BufferCoord(1, 1), "alpha", true, BufferCoord(1, 1), BufferCoord(6, 1)},
      {"the next one after a found one", BufferCoord(6, 1), "alpha", true, BufferCoord(7, 2), BufferCoord(12, 2)},
      {"wraps around at the end", BufferCoord(12, 2), "alpha", true, BufferCoord(1, 1), BufferCoord(6, 1)},
      {"case ignored", BufferCoord(1, 1), "GAMMA", true, BufferCoord(1, 2), BufferCoord(6, 2)},
      {"nowhere", BufferCoord(3, 2), "delta", false, BufferCoord(3, 2), BufferCoord(3, 2)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Setting the caret and both block ends to one point drops the selection the previous case
    // left, so every search starts from a bare caret.
    Editor->SetCaretXY(C.From);
    Editor->SetBlockBegin(C.From);
    Editor->SetBlockEnd(C.From);
    Told.clear();
    EXPECT_EQ(Bars->FindNext(C.Text), C.Found);
    // When nothing is found, both ends stay at the starting point: the search moves neither caret
    // nor selection.
    EXPECT_EQ(Editor->GetBlockBegin(), C.SelStart);
    EXPECT_EQ(Editor->GetBlockEnd(), C.SelEnd);
    // Each search reports once, whether it succeeds or not; only the flag and the text differ.
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0].second, C.Found);
    if (!C.Found) EXPECT_EQ(Told[0].first, "Not found: \"delta\"");
  }
}

TEST_F(HostBarsMenus, TheFindListKeepsRecentSearchesNewestFirstWithoutRepeats) {
  TStrings* Items = Bars->cbFind->Items();
  // The list goes from "two, one" to "one, two" when "one" is searched again, and "three" then
  // goes in front. None of the words is in the editor, so searches that fail are kept as well.
  for (const char* T : {"one", "two", "one", "three"}) Bars->FindNext(T);
  ASSERT_EQ(Items->GetCount(), 3);
  EXPECT_EQ(Items->Get(0), "three");
  EXPECT_EQ(Items->Get(1), "one");
  EXPECT_EQ(Items->Get(2), "two");
  // Five more words than the list holds: the three earlier texts and word0 to word4 drop off the
  // end, and the last word stands first.
  for (int I = 0; I < THostBars::RecentFindCount + 5; ++I) Bars->FindNext("word" + std::to_string(I));
  EXPECT_EQ(Items->GetCount(), THostBars::RecentFindCount);
  EXPECT_EQ(Items->Get(0), "word" + std::to_string(THostBars::RecentFindCount + 4));
  Bars->FindNext("");
  EXPECT_EQ(Items->GetCount(), THostBars::RecentFindCount) << "an empty text is not kept";
}

TEST_F(HostBarsMenus, TheEditorsContextMenuOpensAtTheCaretFromTheKeyboard) {
  ASSERT_NE(Bars->pmEditor, nullptr);
  // Replace is not offered here although it is among the commands, and the groups differ from the
  // Edit menu, which has no separators.
  EXPECT_EQ(Shown(Bars->pmEditor->ItemLinks()), "Cu&t &Copy &Paste |Select &All |&Undo &Redo");
  // The manager's link list ties a control to its popup menu, so the editor needs no menu property
  // of its own for this.
  TkdBarPopupMenuLinks* Links = Bars->Manager->GetPopupMenuLinks();
  ASSERT_EQ(Links->GetCount(), 1);
  EXPECT_EQ(Links->GetItem(0)->GetControl(), Editor);
  EXPECT_EQ(Links->GetItem(0)->GetPopupMenu(), Bars->pmEditor);
  std::vector<POINT> Asked;
  // X and Y carry the place proposed for the menu and are recorded before it opens. Clearing Allow
  // keeps the popup from opening, as its loop would hold up the test.
  Links->GetItem(0)->OnAction = [&](TkdBarPopupMenuLink*, int32_t& X, int32_t& Y, bool, bool& Allow) {
    Asked.push_back(POINT{X, Y});
    Allow = false;  // the menu's own loop is not run here
  };
  Editor->SetFocus();
  Editor->SetCaretXY(BufferCoord(4, 2));
  test::PumpMessages();
  test::KeyDown(VK_SHIFT);
  test::PumpMessages();
  test::KeyPress(VK_F10);
  test::PumpMessages();
  test::KeyUp(VK_SHIFT);
  test::PumpMessages();
  // (Refused here, the request may come again as the system's context-menu message.)
  ASSERT_GE(Asked.size(), 1u) << "Shift+F10 asks for the menu";
  POINT Caret{};
  // GetCaretPos gives client coordinates of the window that has the caret, here the editor. The
  // match shows that OnAction's X and Y are relative to the editor too, not to the screen.
  GetCaretPos(&Caret);
  EXPECT_TRUE(std::any_of(Asked.begin(), Asked.end(), [&](POINT P) { return P.x == Caret.x && P.y == Caret.y; }))
      << "at the caret";
  // The editor going takes its link along.
  TObject::Free(Editor);
  // The bars ask the callback for the active editor, and it returns this member. Null tells them
  // there is none, where the old value would point to freed memory.
  Editor = nullptr;
  EXPECT_EQ(Links->GetCount(), 0);
}

// Plays two runs within one test: the first set of bars saves, everything is destroyed, and a
// second set reads the same registry key.
TEST_F(HostBarsMenus, TheLayoutComesBackInAnotherRunAndTheMenuStays) {
  const std::string Key = "\\Software\\Kelvora\\Tests\\HostBarsLayout";
  Bars->LayoutKey = Key;
  Bars->Standard->SetDockingStyle(dsLeft);
  Bars->Mode->SetVisible(false);
  test::PumpMessages();
  Bars->SaveLayout();
  // Another run: a new form built the same way reads it.
  Bars.reset();
  Form.reset();
  // SetUp appends to Commands. Without this, indexes 0 to 6 would hand the new bars the entries
  // freed with the old form.
  Commands.clear();
  SetUp();
  // The key belongs to the bars object, so the new one has to be given it again before it can
  // load.
  Bars->LayoutKey = Key;
  // Still at the top: building the bars reads nothing stored, and only LoadLayout moves the
  // toolbar to the left.
  EXPECT_EQ(Bars->Standard->GetDockingStyle(), dsTop);
  Bars->LoadLayout();
  test::PumpMessages();
  EXPECT_EQ(Bars->Standard->GetDockingStyle(), dsLeft);
  EXPECT_FALSE(Bars->Mode->GetVisible());
  EXPECT_FALSE(Bars->miMode->GetChecked()) << "the View entry follows the toolbar";
  EXPECT_TRUE(Bars->MainMenu->GetVisible());
  EXPECT_EQ(Shown(Bars->MainMenu->ItemLinks()), "&File &Edit &View &Documents");
  // Counting the links shows that the stored layout found its items again; a name that no longer
  // matched would leave fewer than eight.
  EXPECT_EQ(Bars->Standard->ItemLinks()->GetCount(), 8) << "the buttons and the Find box, by their names";
  TRegistry R;
  // Removes the key for the check below, which needs a missing layout, and also leaves nothing
  // behind in the registry.
  R.DeleteKey(Key);
  // No stored layout: nothing changes.
  Bars->Standard->SetDockingStyle(dsTop);
  // The toolbar was moved to the top by hand just before. If anything of the stored layout were
  // still applied, it would go back to the left.
  Bars->LoadLayout();
  EXPECT_EQ(Bars->Standard->GetDockingStyle(), dsTop);
}

}  // namespace

namespace {

TEST_F(HostBarsMenus, EnterInTheFindBoxFindsAndTheBoxStaysOpenForTheNext) {
  std::vector<bool> Told;
  Bars->OnFindMessage = [&](const std::string&, bool Found) { Told.push_back(Found); };
  Editor->SetCaretXY(BufferCoord(1, 1));
  // Puts the keyboard into the Find box, so the key presses below go there and not to the editor.
  Bars->cbFind->SetFocus();
  test::PumpMessages();
  for (char C : std::string("GAMMA")) {
    // The codes of capital letters are also the virtual key codes of their keys. No Shift is held,
    // so the box receives "gamma", which is the text kept in the list below.
    test::KeyPress(static_cast<UINT>(C));
    test::PumpMessages();
  }
  test::KeyPress(VK_RETURN);
  test::PumpMessages();
  ASSERT_EQ(Told, std::vector<bool>{true});
  EXPECT_EQ(Editor->GetBlockBegin(), BufferCoord(1, 2));
  EXPECT_EQ(Bars->cbFind->Items()->Get(0), "gamma");
  // Sent without focusing the box again: a second result can only come if the box kept the
  // keyboard after the first Enter. "Gamma" occurs once, so the search wraps to the same place.
  test::KeyPress(VK_RETURN);
  test::PumpMessages();
  EXPECT_EQ(Told, (std::vector<bool>{true, true})) << "Enter again: the next one (here the same, around)";
}

}  // namespace

namespace {

// The program's own bars: the toolbars list and Customize in the View menu, the Format
// toolbar driving the editor, and the recent files in the File menu.
class HostBarsProgram : public HostBarsMenus {
 protected:
  // Puts the placeholder at index 1 of File, between Save and the separator. RecentPlace has to be
  // set before BuildMainMenu, which puts the recent list where this entry stands. SetUp calls this
  // in each simulated run, so new bars are wired up again.
  void BeforeBuild() override {
    Recent = new TMenuItem(Form.get());
    Recent->SetCaption("Recent files");
    File->Insert(1, Recent);
    Bars->RecentPlace = Recent;
    Bars->OnOpenRecent = [this](const std::string& F) { Opened.push_back(F); };
  }
  // Opens a link's menu from a shown bar window by a click, as a hand does.
  static TCustomkdBarControl* OpenFrom(TCustomkdBarControl* Window, TkdBarItemLink* Link) {
    klv::bars::testutil::ClickLink(Window, Link);
    // Gives the window the click opened, or null when the link's item has no menu of its own.
    auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(Link->GetItem());
    return Sub ? Sub->ItemLinks()->GetBarControl() : nullptr;
  }
  // Compares items by identity, not by caption, and gives the first link that shows the item or
  // null when there is none.
  static TkdBarItemLink* LinkOf(TkdBarItemLinks* Links, const TkdBarItem* Item) {
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (Links->GetItem(I)->GetItem() == Item) return Links->GetItem(I);
    return nullptr;
  }
  TMenuItem* Recent = nullptr;
  std::vector<std::string> Opened;
};

TEST_F(HostBarsProgram, TheToolbarsListShowsEveryToolbarAndCustomizeOpensTheDialog) {
  TkdBarSubItem* View = Bars->MainMenuItem("&View");
  // Works through real windows: the View menu opens from the main menu bar, and the toolbars list
  // from that View window. Each needs the window before it, hence the fatal checks for null in
  // between.
  TCustomkdBarControl* ViewMenu = OpenFrom(Bars->MainMenu->GetControl(), LinkOf(Bars->MainMenu->ItemLinks(), View));
  ASSERT_NE(ViewMenu, nullptr);
  TkdBarItemLink* ListLink = LinkOf(View->ItemLinks(), Bars->liToolbars);
  ASSERT_NE(ListLink, nullptr) << "the toolbars list stands in the View menu";
  TCustomkdBarControl* List = OpenFrom(ViewMenu, ListLink);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(Shown(Bars->liToolbars->ItemLinks()), "Standard Mode Format Gallery |&Customize...");
  // Choosing Format hides it; the Mode entry of the View menu is not the Format's.
  klv::bars::testutil::ClickLink(List, Bars->liToolbars->ItemLinks()->GetItem(2));
  EXPECT_FALSE(Bars->Format->GetVisible());
  EXPECT_TRUE(Bars->miMode->GetChecked());
  // Calls the manager's close handler directly with the Format toolbar. The handler must look at
  // which bar was closed before it changes the Mode entry.
  Bars->Manager->OnBarClose(Bars->Manager, Bars->Format);
  EXPECT_TRUE(Bars->miMode->GetChecked()) << "closing another toolbar leaves the Mode entry";
  Bars->Format->SetVisible(true);

  EXPECT_EQ(CustomizingForm(), nullptr);
  Bars->miCustomize->Click();
  test::PumpMessages();
  EXPECT_TRUE(Bars->Manager->IsCustomizing());
  ASSERT_NE(CustomizingForm(), nullptr);
  EXPECT_TRUE(CustomizingForm()->GetVisible());
  // Ending customization also destroys the dialog, so CustomizingForm gives null again once the
  // messages are handled.
  Bars->Manager->SetCustomizing(false);
  test::PumpMessages();
  EXPECT_EQ(CustomizingForm(), nullptr);
}

TEST_F(HostBarsProgram, TheFormatToolbarSetsTheActiveEditorsFontSizeAndBackground) {
  // Each toolbar offers its quick customization through its mark.
  for (TkdBar* Bar : {Bars->Standard, Bars->Mode, Bars->Format}) {
    EXPECT_TRUE(Bar->GetShowMark()) << Bar->GetCaption();
    EXPECT_TRUE(Bar->GetAllowQuickCustomizing()) << Bar->GetCaption();
  }
  RECT Standard{}, Format{};
  GetWindowRect(Bars->Standard->GetControl()->GetHandle(), &Standard);
  GetWindowRect(Bars->Format->GetControl()->GetHandle(), &Format);
  // Two bars in one row overlap vertically. One lying wholly above or below the other proves
  // separate rows, whichever comes first.
  EXPECT_TRUE(Format.top >= Standard.bottom || Format.bottom <= Standard.top) << "Format has a row of its own";
  ASSERT_GT(Bars->cbFontName->Items()->GetCount(), 0) << "the installed families are listed";
  const std::string Family = Bars->cbFontName->Items()->Get(Bars->cbFontName->Items()->GetCount() - 1);
  // The rows build on each other: each one changes a single setting, and its expected values carry
  // what the rows before it left. After size 14, for example, the family chosen in the first row
  // must still be there. Reordering them breaks the expectations.
  struct Row {
    const char* Name;
    std::function<void()> Do;
    std::string FontName;
    int32_t Size;
    TColor Color;
  };
  const std::string StartName = Editor->GetFont()->GetName();
  const int32_t StartSize = Editor->GetFont()->GetSize();
  const TColor StartColor = Editor->GetColor();
  const Row Rows[] = {
      {"a family chosen", [&] { Bars->cbFontName->SetText(Family); }, Family, StartSize, StartColor},
      {"a size in range", [&] { Bars->seFontSize->SetValue(14); }, Family, 14, StartColor},
      {"a size above the range is held to it", [&] { Bars->seFontSize->SetValue(500); }, Family, THostBars::MaxFontSize,
       StartColor},
      {"a size below the range is held to it", [&] { Bars->seFontSize->SetText("1"); }, Family, THostBars::MinFontSize,
       StartColor},
      {"a background from the table", [&] { Bars->cbBackground->SetColor(TkdBarColorCombo::TableColor(14)); }, Family,
       THostBars::MinFontSize, TkdBarColorCombo::TableColor(14)},
      {"an empty font name is no font", [&] { Bars->cbFontName->SetText(""); }, Family, THostBars::MinFontSize,
       TkdBarColorCombo::TableColor(14)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    R.Do();
    EXPECT_EQ(Editor->GetFont()->GetName(), R.FontName);
    EXPECT_EQ(Editor->GetFont()->GetSize(), R.Size);
    EXPECT_EQ(Editor->GetColor(), R.Color);
  }
  // Another editor's own settings show on the toolbar and nothing flows back into them.
  auto* Other = new TKlvEdit(Form.get());
  Other->GetFont()->SetName(StartName);
  Other->GetFont()->SetSize(11);
  Other->SetColor(clWindow);
  // Swapping the pointers makes the new editor the active one, since the callback reads Editor.
  // From here until the swap back, Other is the first editor.
  std::swap(Editor, Other);
  // Loads the active editor's settings into the boxes. Filling a box must not count as a user's
  // choice, or the values would be written to an editor; the checks below look at both editors for
  // that.
  Bars->UpdateFormatItems();
  EXPECT_EQ(Bars->cbFontName->GetText(), StartName);
  EXPECT_EQ(Bars->seFontSize->GetValue(), 11);
  EXPECT_EQ(Bars->cbBackground->GetColor(), clWindow);
  EXPECT_EQ(Editor->GetFont()->GetSize(), 11);
  EXPECT_EQ(Other->GetFont()->GetName(), Family) << "the first editor keeps its font";
  EXPECT_EQ(Other->GetFont()->GetSize(), THostBars::MinFontSize);
  std::swap(Editor, Other);
}

TEST_F(HostBarsProgram, TheGalleryToolbarsItemsWorkOnTheActiveDocument) {
  EXPECT_FALSE(Bars->Gallery->GetVisible()) << "hidden at start";
  Bars->Gallery->SetVisible(true);
  test::PumpMessages();
  std::vector<int32_t> Activated;
  Bars->OnActivateDocument = [&](int32_t I) { Activated.push_back(I); };
  const LCID Before = GetThreadLocale();
  SetThreadLocale(LOCALE_RUSSIAN);
  // Puts the thread's locale back on every way out, including a failed ASSERT. The Russian locale
  // fixes the date format, so 11 March 2004 reads "11.03.2004" on any machine.
  TScopeExit Locale([Before] { SetThreadLocale(Before); });
  Editor->SetCaretXY(TBufferCoord{1, 2});
  const std::string Start = Editor->GetLines()->GetText();

  // The documents by folder, the active one chosen; choosing another activates it.
  Bars->UpdateGalleryItems({"/w/site/index.html", "/w/css/main.css", "/w/site/about.html", "untitled 1"}, 1);
  TTreeNodes* Nodes = Bars->tvDocuments->GetItems();
  std::string Tree;
  // GetNext goes into a node's children before its next sibling, so the string shows each folder
  // followed by its documents, indented by two blanks.
  for (TTreeNode* N = Nodes->GetFirstNode(); N; N = N->GetNext())
    Tree += std::string(N->GetParent() ? "  " : "") + N->GetText() + ";";
  EXPECT_EQ(Tree, "/w/site;  index.html;  about.html;/w/css;  main.css;(no folder);  untitled 1;");
  EXPECT_EQ(Bars->tvDocuments->GetText(), "main.css");
  EXPECT_TRUE(Activated.empty()) << "showing the active document activates nothing";
  EXPECT_EQ(Bars->stPosition->GetCaption(), "Line 2 of 3");
  EXPECT_EQ(Bars->piPosition->GetPosition(), 50);

  struct Row {
    const char* Name;
    std::function<void()> Do;
    std::string Inserted;  // what stands at the start of line 2 after it
  };
  const std::string Date = "11.03.2004";
  // Each row works on the text the row before it left, so the undo steps are part of the sequence
  // and cannot be moved.
  const Row Rows[] = {
      {"the large button inserts the box's date at the caret",
       [&] {
         // Setting the date by itself inserts nothing; the row expects the one date that the
         // button's click puts in.
         Bars->deDate->SetDate(EncodeDate(2004, 3, 11));
         Bars->lbInsertDate->Click();
       },
       Date},
      {"undo takes it out again", [&] { Editor->Undo(); }, ""},
      {"a day picked in the drop-down is inserted once",
       [&] {
         // Opening the drop-down allows one insertion. The next change of date, the 12th, uses it
         // up, so the 13th changes the box but not the document.
         Bars->deDate->OnDropDown(Bars->deDate);
         Bars->deDate->SetDate(EncodeDate(2004, 3, 12));
         Bars->deDate->SetDate(EncodeDate(2004, 3, 13));
       },
       "12.03.2004"},
      {"no date, nothing inserted",
       [&] {
         // Takes out the 12th from the row before, so the expected text is the starting one again
         // and InsertDate's refusal can be seen.
         Editor->Undo();
         Bars->deDate->SetText("");
         EXPECT_FALSE(Bars->InsertDate());
       },
       ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    R.Do();
    std::string Expect = Start;
    Expect.insert(Start.find("Gamma"), R.Inserted);
    EXPECT_EQ(Editor->GetLines()->GetText(), Expect);
  }

  // Goes to /w/site, its first child index.html, then about.html. The index reported is the one in
  // the list passed to UpdateGalleryItems, 2, although the document is only the second in the
  // tree.
  Bars->tvDocuments->SetSelectedNode(Nodes->GetFirstNode()->GetFirstChild()->GetNextSibling());
  EXPECT_EQ(Activated, std::vector<int32_t>{2}) << "about.html, the third document";
  Bars->tvDocuments->SetSelectedNode(Nodes->GetFirstNode());
  EXPECT_EQ(Activated.size(), 1u) << "a folder is no document";

  // Word wrap: the check box and the Mode toolbar's button are one setting.
  Bars->chWordWrap->SetChecked(true);
  EXPECT_TRUE(Editor->GetWordWrap());
  EXPECT_TRUE(Bars->btWordWrap->GetDown());
  // The way back: a click on the button must reach the editor and clear the check box, as the
  // check box set the button before.
  klv::bars::testutil::ClickLink(Bars->Mode->GetControl(), LinkOf(Bars->Mode->ItemLinks(), Bars->btWordWrap));
  EXPECT_FALSE(Bars->btWordWrap->GetDown());
  EXPECT_FALSE(Editor->GetWordWrap());
  EXPECT_FALSE(Bars->chWordWrap->GetChecked());

  // The style combo and View > "Style" follow each other.
  Bars->icStyle->SetItemIndex(3);
  EXPECT_EQ(Bars->Manager->GetStyle(), bmsFlat);
  EXPECT_TRUE(Bars->miStyles[3]->GetChecked());
  Bars->SetStyle(bmsXP);
  EXPECT_EQ(Bars->icStyle->GetItemIndex(), 5);
}

TEST_F(HostBarsProgram, RecentFilesComeNewestFirstOpenWhenChosenAndComeBackInAnotherRun) {
  ASSERT_NE(Bars->liRecent, nullptr);
  EXPECT_EQ(Shown(Bars->MainMenuItem("&File")->ItemLinks()), "&Save Recent files |E&xit")
      << "the list stands where its entry is";
  struct Row {
    const char* Name;
    std::vector<std::string> Added;
    std::vector<std::string> Listed;
  };
  std::vector<std::string> Many, Newest;
  // Three names more than the list holds, /f0 upwards. Newest counts down from the last one to
  // /f3, so /f0, /f1 and /f2 are the ones expected to go.
  for (int I = 0; I < THostBars::RecentCount + 3; ++I) Many.push_back("/f" + std::to_string(I));
  for (int I = THostBars::RecentCount + 2; I >= 3; --I) Newest.push_back("/f" + std::to_string(I));
  const Row Rows[] = {
      {"newest first", {"/a", "/b"}, {"/b", "/a"}},
      {"one opened again moves to the front, once", {"/a", "/b", "/a"}, {"/a", "/b"}},
      {"an empty name is left out", {"/a", ""}, {"/a"}},
      {"beyond the count the oldest go", Many, Newest},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Each row starts with an empty list; otherwise names from earlier rows would show up in
    // Listed.
    Bars->liRecent->Items()->Clear();
    for (const std::string& F : R.Added) Bars->AddRecentFile(F);
    EXPECT_EQ(Bars->RecentFiles(), R.Listed);
  }

  // Chosen: the file opens.
  Bars->liRecent->Items()->Clear();
  Bars->AddRecentFile("/one");
  Bars->AddRecentFile("/two");
  // The newest stands first, so index 1 is /one, the file added before /two.
  Bars->liRecent->SetItemIndex(1);
  Bars->liRecent->Click();
  EXPECT_EQ(Opened, std::vector<std::string>{"/one"});

  // Without a key nothing is stored; with one the list comes back in another run, and a
  // stored value that is no text is reported and skipped.
  const std::string Key = "\\Software\\Kelvora\\Tests\\HostBarsRecent";
  TRegistry R;
  // Deletes what an interrupted earlier run may have left, so that the key found later was made by
  // AddRecentFile.
  R.DeleteKey(Key);
  EXPECT_FALSE(R.KeyExists(Key));
  Bars->RecentKey = Key;
  // With the key set, adding one file stores the whole list: /two and /one, added while there was
  // no key, come back below as well.
  Bars->AddRecentFile("/three");
  EXPECT_TRUE(R.KeyExists(Key));
  Bars.reset();
  Form.reset();
  Commands.clear();
  SetUp();
  // The new bars start empty, as nothing is read until the key is set and LoadRecentFiles is
  // called.
  EXPECT_TRUE(Bars->RecentFiles().empty());
  Bars->RecentKey = Key;
  Bars->LoadRecentFiles();
  EXPECT_EQ(Bars->RecentFiles(), (std::vector<std::string>{"/three", "/two", "/one"}));
  {
    TRegistry W;
    // Opens the key without creating it, so the test stops here if the list was stored somewhere
    // else.
    ASSERT_TRUE(W.OpenKey(Key, false));
    // Overwrites the second stored name, /two, with a number. Loading then replaces the list with
    // the names still readable, in their order, rather than stopping at the bad value.
    W.WriteInteger("File2", 7);
  }
  testing::internal::CaptureStderr();
  Bars->LoadRecentFiles();
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Bars->RecentFiles(), (std::vector<std::string>{"/three", "/one"}));
  EXPECT_NE(Err.find("recent file"), std::string::npos) << Err;
  R.DeleteKey(Key);
}

}  // namespace
