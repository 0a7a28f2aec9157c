// The extra item kinds: their registration order, the static and progress items' property
// rules, sizes, clicks and drawing.
#include "bars/kdBarExtItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarExtItems_Container.h"
#include "bars/kdBarExtItems_Large.h"
#include "bars/kdBarExtItems_Recent.h"
#include "bars/kdBarExtItems_Static.h"
#include "bars/kdBarMenuWindow.h"
#include "classlib/ExtCtrls.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// A static item that counts the layouts and repaints it asks for.
class TCountingStatic : public TkdBarStatic {
 public:
  using TkdBarStatic::TkdBarStatic;
  // Both counters go up before the call is passed to the base class, so the real layout or repaint
  // still runs and sizes read afterwards are genuine. A test sets them to 0 just before the step
  // it measures, since adding and sizing the item may count too.
  int Layouts = 0, Repaints = 0;
  void RealignWindows() override {
    ++Layouts;
    TkdBarStatic::RealignWindows();
  }
  void UpdateViews() override {
    ++Repaints;
    TkdBarStatic::UpdateViews();
  }
};

// Fixture with a visible toolbar docked at the top of a shown form. The measuring, painting and
// clicking tests need that: a view belongs to a link in a bar's window, and without one ViewOf has
// nothing to return.
class ExtItemTest : public BarTest {
 protected:
  // The base SetUp has to run first, because the form and the bars are used right after it. The
  // final pump handles messages still waiting from docking and showing, so a test starts with a
  // settled toolbar.
  void SetUp() override {
    BarTest::SetUp();
    Tools = Bar("Tools");
    Tools->SetDockingStyle(dsTop);
    Tools->SetVisible(true);
    Form->Show();
    pt::PumpMessages();
  }
  TkdBarControl* Toolbar() { return Tools->GetControl(); }
  template <class T>
  T* Add(const std::string& Caption) {
    // The form is passed as owner and the tests never delete the item themselves. The caption is
    // set before linking, and the pump lets the toolbar take in the new link before the caller
    // reads the view or its ItemRect.
    auto* Item = new T(Form.get());
    Item->SetCaption(Caption);
    Link(Tools, Item);
    pt::PumpMessages();
    return Item;
  }
  // Looks at the item's first link only, and gives null for an item that is in no bar or menu. An
  // item linked in several places needs its other views fetched through those links.
  static TkdBarItemControl* ViewOf(TkdBarItem* Item) {
    return Item->GetLinkCount() > 0 ? Item->GetLink(0)->GetControl() : nullptr;
  }
  // The view painted alone into a memory bitmap of its window's size.
  COLORREF PaintedPixel(TkdBarItem* Item, int X, int Y) {
    TkdBarItemControl* V = ViewOf(Item);
    // CLR_INVALID equals no RGB value, so a test that expects a certain colour fails here instead
    // of crashing on a null view.
    if (!V) return CLR_INVALID;
    RECT Client{};
    ::GetClientRect(Toolbar()->GetHandle(), &Client);
    // The bitmap is made from the screen's DC because a new memory DC holds a monochrome bitmap,
    // and one made compatible with that would lose the colours. It is as large as the toolbar's
    // client area, so X and Y are window coordinates, the same as in ItemRect and BarRect.
    HDC Screen = GetDC(nullptr);
    HDC DC = CreateCompatibleDC(Screen);
    HBITMAP Bmp = CreateCompatibleBitmap(Screen, Client.right, Client.bottom);
    ReleaseDC(nullptr, Screen);
    HGDIOBJ Old = SelectObject(DC, Bmp);
    V->Paint(DC, Item->GetLink(0)->ItemRect, 0);
    const COLORREF C = GetPixel(DC, X, Y);
    // The pixel is read while the bitmap is still selected. The old bitmap then goes back in,
    // since GDI does not delete a bitmap that is selected into a DC.
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
    return C;
  }
  TkdBar* Tools = nullptr;
};

TEST(ExtItemKinds, RegisterInTheirOrderAfterTheCoreKindsAndLeaveInReverse) {
  // The customizing lists offer the extra kinds in this order (those built so far).
  const std::vector<std::string> Order = {
      "TkdBarStatic",        "TkdBarLargeButton",          "TkdBarColorCombo",   "TkdBarFontNameCombo",
      "TkdBarDateCombo",     "TkdBarTreeViewCombo",        "TkdBarImageCombo",   "TkdBarToolbarsListItem",
      "TkdBarSpinEdit",      "TkdBarControlContainerItem", "TkdBarProgressItem", "TkdBarMRUListItem",
      "TkdBarInPlaceSubItem"};
  // Lists the registered kinds in registration order but keeps only names found in Order, so core
  // kinds and unrelated ones cannot disturb the comparisons below.
  auto Registered = [&] {
    std::vector<std::string> Found;
    for (int32_t I = 0; I < PublicItemKindCount(); ++I)
      if (std::string N = PublicItemKind(I)->ClassName(); std::find(Order.begin(), Order.end(), N) != Order.end())
        Found.push_back(N);
    return Found;
  };
  RegisterSubItemKinds();
  ExtItemsInitialization();
  std::vector<std::string> All;
  for (int32_t I = 0; I < PublicItemKindCount(); ++I) All.push_back(PublicItemKind(I)->ClassName());
  const auto Core = std::find(All.begin(), All.end(), "TkdBarContainerItem");
  const auto Static = std::find(All.begin(), All.end(), "TkdBarStatic");
  // Both searches must succeed before the positions are compared: a missing TkdBarStatic would
  // give end(), which lies after any core kind, and the order check would pass by mistake.
  ASSERT_NE(Static, All.end());
  ASSERT_NE(Core, All.end());
  EXPECT_LT(Core, Static) << "after the core kinds";
  const std::vector<std::string> Found = Registered();
  for (const char* Built :
       {"TkdBarStatic", "TkdBarProgressItem", "TkdBarMRUListItem", "TkdBarInPlaceSubItem", "TkdBarTreeViewCombo"})
    EXPECT_NE(std::find(Found.begin(), Found.end(), Built), Found.end()) << Built;
  // InOrder is Order cut down to the kinds that are registered, so a kind not registered is
  // skipped here and only the five named above are compulsory. A kind registered twice makes Found
  // longer than InOrder and fails the comparison, as does a swapped pair.
  std::vector<std::string> InOrder;
  for (const std::string& N : Order)
    if (std::find(Found.begin(), Found.end(), N) != Found.end()) InOrder.push_back(N);
  EXPECT_EQ(Found, InOrder);
  EXPECT_EQ(ItemKindViewClass(TkdBarProgressItem::StaticClass()), TkdBarProgressControl::StaticClass());
  EXPECT_EQ(ItemKindViewClass(TkdBarMRUListItem::StaticClass()), TkdBarContainerItemControl::StaticClass());
  // Taken before finalization. The count must then fall by exactly Found.size(), which shows that
  // the extra kinds left and nothing else did.
  const int32_t Count = ItemKindCount();
  ExtItemsFinalization();
  EXPECT_TRUE(Registered().empty());
  EXPECT_EQ(ItemKindCount(), Count - static_cast<int32_t>(Found.size())) << "the core kinds stay";
  // Registering again must give the same list in the same order. It also leaves the kinds in place
  // for tests that run later in the same process.
  ExtItemsInitialization();
  EXPECT_EQ(Registered(), Found);
}

TEST(ExtItemKinds, EveryGlyphTheKindsDrawIsBuiltInWithATransparentCorner) {
  struct Row {
    const char* Resource;
    int32_t Size;
  } Rows[] = {{"KDBARTRUETYPEFONT", 12},  {"KDBARNONTRUETYPEFONT", 12}, {"KDBARCOLORCOMBO", 16},
              {"KDBARFONTNAMECOMBO", 16}, {"KDBARIMAGECOMBO", 16},      {"KDBARDATECOMBO", 16},
              {"KDBARTREEVIEWCOMBO", 16}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Resource);
    TBitmap Glyph;
    Glyph.LoadFromResourceName(nullptr, R.Resource);
    ASSERT_FALSE(Glyph.GetEmpty());
    EXPECT_EQ(Glyph.GetWidth(), R.Size);
    // Rows count from the top, so Size - 1 is the bottom one: pixel (0, 15) in a 16-pixel glyph
    // and (0, 11) in a 12-pixel one. The expected colour is magenta, which reads the same whether
    // red or blue comes first in the number.
    EXPECT_EQ(Glyph.GetHeight(), R.Size);
    // The glyph drawer takes the bottom-left pixel as the transparent colour.
    EXPECT_EQ(Glyph.GetCanvas()->GetPixel(0, R.Size - 1), TColor(0xFF00FF));
  }
}

// Counting from Sunday as 0 makes Monday 1. The expected value holds only while the thread keeps
// the default locale.
TEST(ExtItemKinds, TheFirstDayOfTheWeekComesFromTheThreadLocaleCountedFromSunday) {
  // The default locale is Russian: its week starts on Monday.
  EXPECT_EQ(ExtItemsFirstDayOfWeek(), 1);
}

// Sets applied in order to a fresh progress item, and what it reads back.
struct RangeCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters, digits and underscores only.
  const char* Name;
  std::function<void(TkdBarProgressItem*)> Apply;
  int32_t Min, Max, Position;
};

class ProgressRange : public ExtItemTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ProgressRange, KeepsPositionInsideMinAndMax) {
  // The item sits on the visible toolbar, so each set also goes through whatever a live view
  // needs, not just the stored numbers.
  auto* P = Add<TkdBarProgressItem>("Load");
  GetParam().Apply(P);
  EXPECT_EQ(P->GetMin(), GetParam().Min);
  EXPECT_EQ(P->GetMax(), GetParam().Max);
  EXPECT_EQ(P->GetPosition(), GetParam().Position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRange,
    ::testing::Values(RangeCase{"defaults", [](TkdBarProgressItem*) {}, 0, 100, 0},
                      RangeCase{"position_beyond_max", [](TkdBarProgressItem* P) { P->SetPosition(150); }, 0, 100, 100},
                      RangeCase{"lower_max_moves_position",
                                [](TkdBarProgressItem* P) {
                                  // 150 is first cut to the maximum of 100. SetMax(50) then calls
                                  // SetRange(min(50, 0), 50), giving 0 to 50, and the position of
                                  // 100 has to come down to 50.
                                  P->SetPosition(150);
                                  P->SetMax(50);
                                },
                                0, 50, 50},
                      RangeCase{"min_above_max_raises_max",
                                [](TkdBarProgressItem* P) {
                                  // SetMin(80) calls SetRange(80, max(50, 80)), so the maximum is
                                  // raised to 80 rather than the new minimum refused. The range is
                                  // the single value 80 and the position moves up from 0 to it.
                                  P->SetMax(50);
                                  P->SetMin(80);
                                },
                                80, 80, 80},
                      RangeCase{"max_below_min_lowers_min",
                                [](TkdBarProgressItem* P) {
                                  // SetMin(20) leaves 20 to 100 and lifts the position to 20.
                                  // SetMax(10) calls SetRange(min(10, 20), 10), which pulls the
                                  // minimum down to 10 and the position with it: the bound set
                                  // last wins.
                                  P->SetMin(20);
                                  P->SetMax(10);
                                },
                                10, 10, 10},
                      RangeCase{"position_below_min", [](TkdBarProgressItem* P) { P->SetPosition(-5); }, 0, 100, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ExtItemTest, NegativeSizesReadZeroAndAFixedSizeBorderChangeOnlyRepaints) {
  auto* S = Add<TCountingStatic>("Ready");
  S->SetLeftIndent(-5);
  S->SetRightIndent(-1);
  S->SetWidth(-3);
  S->SetHeight(-2);
  EXPECT_EQ(S->GetLeftIndent(), 0);
  EXPECT_EQ(S->GetRightIndent(), 0);
  EXPECT_EQ(S->GetWidth(), 0);
  EXPECT_EQ(S->GetHeight(), 0);
  // The size sets above may have asked for layouts of their own, so the counting starts afresh
  // here.
  S->Layouts = S->Repaints = 0;
  // Width and height are both 0 at this point, so the view is measured from its content and
  // border, and a new border style changes its size. Once both are fixed below, the border no
  // longer affects the size and a repaint is enough.
  S->SetBorderStyle(sbsLowered);
  EXPECT_EQ(S->Layouts, 1) << "an automatic size follows the border";
  S->SetWidth(80);
  S->SetHeight(20);
  S->Layouts = S->Repaints = 0;
  S->SetBorderStyle(sbsBump);
  EXPECT_EQ(S->Layouts, 0);
  EXPECT_EQ(S->Repaints, 1);
  // The fixed sizes are those of the whole view: the bump border takes its room inside the 80 by
  // 20 pixels and adds nothing to them.
  EXPECT_EQ(ViewOf(S)->GetWidth(), 80);
  EXPECT_EQ(ViewOf(S)->GetHeight(), 20);
}

TEST_F(ExtItemTest, StaticAndProgressViewsMeasureCaptionGlyphRoomIndentsBorderAndBar) {
  const int32_t Line = Toolbar()->ItemTextHeight;
  auto* Empty = Add<TkdBarStatic>("");
  Empty->SetLeftIndent(3);
  Empty->SetRightIndent(4);
  Empty->SetBorderStyle(sbsEtched);
  // The etched border takes 2 pixels on each side, hence 2 * 2. Line / 2 is a whole-number
  // division: with a text height of 13 the width is 3 + 4 + 4 + 6 = 17.
  EXPECT_EQ(ViewOf(Empty)->GetWidth(), 3 + 4 + 2 * 2 + Line / 2) << "empty caption: indents, border, half a line";
  Empty->SetShowCaption(false);
  // With the caption switched off and no glyph set, a button's width replaces the half line, so
  // the item does not shrink to its border and indents.
  EXPECT_EQ(ViewOf(Empty)->GetWidth(), 3 + 4 + 2 * 2 + Manager->ButtonWidth()) << "room kept for a glyph";
  EXPECT_EQ(ViewOf(Empty)->GetHeight(), Manager->ButtonHeight() + 2 * 2);

  auto* Label = Add<TkdBarStatic>("Label");
  // The same caption as Label makes the caption's part equal in both views, so the difference
  // between their widths is the bar alone.
  auto* Bar = Add<TkdBarProgressItem>("Label");
  // A plain static item starts with sbsNone. Setting it here as well keeps the border out of the
  // comparison whatever a progress item starts with.
  Bar->SetBorderStyle(sbsNone);
  const int32_t Frame = PainterOfWindow(Toolbar())->ProgressFrameWidth();
  EXPECT_EQ(ViewOf(Bar)->GetWidth(), ViewOf(Label)->GetWidth() + 152 + Frame);
  EXPECT_GE(ViewOf(Bar)->GetHeight(), PainterOfWindow(Toolbar())->ProgressBarHeight() + 2);
  Bar->SetShowCaption(false);
  Label->SetShowCaption(false);
  // Without a caption the progress item keeps no glyph room: it has a bar instead.
  EXPECT_EQ(ViewOf(Bar)->GetWidth(), 152 + 2 + Frame);
}

TEST_F(ExtItemTest, AStaticItemRunsOnlyWhenItAllowsClicksAndTheKeysPassItBy) {
  auto* First = Add<TkdBarButton>("One");
  auto* Label = Add<TkdBarStatic>("Label");
  auto* Last = Add<TkdBarButton>("Two");
  int Clicks = 0;
  Label->OnClick = [&](TObject*) { ++Clicks; };
  // Two ways to run the item are tried, a mouse click on the view and a direct call, and both must
  // be refused while AllowClick is off.
  klv::bars::testutil::ClickLink(Toolbar(), Label->GetLink(0));
  Label->DirectClick();
  EXPECT_EQ(Clicks, 0);
  Label->SetAllowClick(true);
  klv::bars::testutil::ClickLink(Toolbar(), Label->GetLink(0));
  EXPECT_EQ(Clicks, 1);
  // Allowing clicks does not bring an accelerator: CanAccelerate answers false for any link,
  // whatever AllowClick says.
  EXPECT_FALSE(Label->CanAccelerate(Label->GetLink(0)));

  // AllowClick is still on here, so passing the label by does not depend on it. Right goes from
  // the first button straight to the last.
  Toolbar()->EnterKeyboardMode(ViewOf(First));
  SendMessage(Toolbar()->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
  pt::PumpMessages();
  EXPECT_EQ(Toolbar()->GetSelectedControl(), ViewOf(Last)) << "the label is skipped";
  Toolbar()->LeaveKeyboardMode();
}

TEST_F(ExtItemTest, TheProgressBarIsDrawnInItsColourUpToThePositionAtTheFarEnd) {
  auto* P = Add<TkdBarProgressItem>("Copy");
  // A smooth bar is filled without gaps. In a bar made of blocks, a sampled pixel could fall
  // between two of them and miss the colour.
  P->SetSmooth(true);
  P->SetColor(clRed);
  P->SetPosition(50);
  pt::PumpMessages();
  auto* V = dynamic_cast<TkdBarProgressControl*>(ViewOf(P));
  ASSERT_NE(V, nullptr);
  const RECT Bar = V->BarRect();
  const RECT Item = P->GetLink(0)->ItemRect;
  // The bar must be wide enough for the two samples to lie clearly on either side of its middle.
  // At 150 pixels, position 50 of 0 to 100 fills about 75: the sample at 2 is inside the fill and
  // the one at 147 is outside.
  ASSERT_GT(Bar.right - Bar.left, 100);
  EXPECT_LE(Bar.right, Item.right - 2) << "inside the view";
  EXPECT_GT(Bar.left, Item.left);
  const int Y = (Bar.top + Bar.bottom) / 2;
  EXPECT_EQ(PaintedPixel(P, Bar.left + 2, Y), RGB(255, 0, 0));
  EXPECT_NE(PaintedPixel(P, Bar.right - 3, Y), RGB(255, 0, 0)) << "half of the range";
  // clDefault is not painted as a colour of its own: BarColor then takes the one the window's
  // painter gives.
  P->SetColor(clDefault);
  EXPECT_EQ(V->BarColor(), PainterOfWindow(Toolbar())->ProgressBarColor());
}

}  // namespace

namespace {

// Adds a main menu with one File entry to the toolbar fixture. A test fills File's links first and
// calls OpenFile afterwards, then works the open menu with Key and compares the rows through
// Captions.
class ExtMenuTest : public ExtItemTest {
 protected:
  void SetUp() override {
    ExtItemTest::SetUp();
    // The tests name rows by index and count arrow steps, so the menu's content must not depend on
    // which items were used recently.
    Manager->SetMenusShowRecentItemsFirst(false);
    Main = Bar("Main menu");
    File = new TkdBarSubItem(Form.get());
    File->SetCaption("&File");
    Link(Main, File);
    Main->SetDockingStyle(dsTop);
    Main->SetVisible(true);
    Main->SetIsMainMenu(true);
    pt::PumpMessages();
  }
  // Takes any list of links, so the same helper fills File's menu and the inner list of an
  // in-place sub item.
  TkdBarButton* Cmd(TkdBarItemLinks* Links, const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    Links->Add()->SetItem(B);
    return B;
  }
  // Opens File's menu by the keys (its first entry selected).
  TkdBarSubMenuControl* OpenFile() {
    TkdBarControl* MenuBar = Main->GetControl();
    // Down only opens a menu when the keyboard mode already stands on File's view, so that comes
    // first. The result is null when no menu opened, which is why callers check it before using
    // it.
    MenuBar->EnterKeyboardMode(Main->ItemLinks()->GetItem(0)->GetControl());
    SendMessage(MenuBar->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
    pt::PumpMessages();
    return dynamic_cast<TkdBarSubMenuControl*>(File->ItemLinks()->GetBarControl());
  }
  // The message goes straight to the window, so the result does not depend on which window has the
  // focus. For digits the virtual key code equals the character, which lets a test pass '2'.
  static void Key(TCustomkdBarControl* W, UINT VK) {
    SendMessage(W->GetHandle(), WM_KEYDOWN, VK, 0);
    pt::PumpMessages();
  }
  // Reads File's list of links rather than the window's rows. Inner links of an expanded in-place
  // item are inserted into that same list, so they show up here between their neighbours.
  std::vector<std::string> Captions() {
    std::vector<std::string> C;
    for (int32_t I = 0; I < File->ItemLinks()->GetCount(); ++I)
      C.push_back(File->ItemLinks()->GetItem(I)->GetCaption());
    return C;
  }
  TkdBar* Main = nullptr;
  TkdBarSubItem* File = nullptr;
};

struct LimitCase {
  const char* Name;
  // Limit is the value set and Reads the value got back. They differ only for a negative limit: -4
  // reads 0.
  int32_t Limit, Reads;
  std::vector<std::string> Left;
};

class RecentLimit : public ExtItemTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RecentLimit, CutsTheListFromTheEnd) {
  auto* Recent = new TkdBarMRUListItem(Form.get());
  // A limit of 0 means no limit. It is set before filling so that the default limit cannot drop
  // any of the six entries early, and the cut under test happens only in the later SetMaxItemCount
  // call. A limit of 3 then removes d, e and f.
  Recent->SetMaxItemCount(0);
  for (const char* S : {"a", "b", "c", "d", "e", "f"}) Recent->Items()->Add(S);
  Recent->SetMaxItemCount(GetParam().Limit);
  EXPECT_EQ(Recent->GetMaxItemCount(), GetParam().Reads);
  std::vector<std::string> Left;
  for (int32_t I = 0; I < Recent->Items()->GetCount(); ++I) Left.push_back(Recent->Items()->Get(I));
  EXPECT_EQ(Left, GetParam().Left);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentLimit,
                         ::testing::Values(LimitCase{"three", 3, 3, {"a", "b", "c"}},
                                           LimitCase{"zero_keeps_all", 0, 0, {"a", "b", "c", "d", "e", "f"}},
                                           LimitCase{"negative_is_zero", -4, 0, {"a", "b", "c", "d", "e", "f"}},
                                           LimitCase{"above_count", 9, 9, {"a", "b", "c", "d", "e", "f"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A path of about Length characters: folders below /srv, then the file's name.
std::string LongPath(size_t Length) {
  // Each round adds 8 characters, and 12 are kept back for the file name. For 400 the loop goes
  // from 4 to 388 and the name makes it exactly 400. Other lengths may overshoot by up to 7, and
  // the shortest result is 16 characters.
  std::string P = "/srv";
  while (P.size() + 12 < Length) P += "/folder" + std::to_string(P.size() % 10);
  return P + "/report.html";
}

TEST_F(ExtItemTest, RecentEntriesOfAnyLengthAreShortenedTo300PixelsKeepingTheirNames) {
  auto* Recent = new TkdBarMRUListItem(Form.get());
  HDC DC = GetDC(nullptr);
  // All three lengths are beyond MAX_PATH (260), so shortening must not rely on a buffer of that
  // size.
  for (size_t Length : {size_t{400}, size_t{600}, size_t{4000}}) {
    std::string Shown;
    Recent->GetDisplayText(LongPath(Length), Shown);
    // A rough bound on the characters. The pixel width measured below is the real limit, and the
    // two checks between make sure that the start of the path and the whole file name survive.
    EXPECT_LT(Shown.size(), size_t{100}) << Length;
    EXPECT_EQ(Shown.substr(0, 5), "/srv/") << Length;
    EXPECT_NE(Shown.find(".../report.html"), std::string::npos) << Shown;
    SIZE S{};
    GetTextExtentPoint32(DC, Shown.data(), static_cast<int>(Shown.size()), &S);
    EXPECT_LE(S.cx, TkdBarMRUListItem::kDisplayWidth) << Length;
  }
  ReleaseDC(nullptr, DC);
  // A path that already fits must come back unchanged, without an ellipsis.
  std::string Shown;
  Recent->GetDisplayText("/srv/a.txt", Shown);
  EXPECT_EQ(Shown, "/srv/a.txt");
}

TEST_F(ExtMenuTest, ARecentEntryThatLeavesOnClickIsChosenFirstThenGone) {
  auto* Recent = new TkdBarMRUListItem(Form.get());
  for (const char* S : {"/srv/one.txt", "/srv/two.txt", "/srv/three.txt"}) Recent->Items()->Add(S);
  Recent->SetRemoveItemOnClick(true);
  std::string Chosen;
  // Looks the entry up by its index at the moment of the click, which works only while it is still
  // in the list. If it were removed first, index 1 would already mean "/srv/three.txt".
  Recent->OnClick = [&](TObject*) { Chosen = Recent->Items()->Get(Recent->GetItemIndex()); };
  File->ItemLinks()->Add()->SetItem(Recent);
  TkdBarSubMenuControl* M = OpenFile();
  ASSERT_NE(M, nullptr);
  Key(M, '2');
  EXPECT_EQ(Chosen, "/srv/two.txt");
  EXPECT_EQ(Recent->Items()->GetCount(), 2);
  EXPECT_EQ(Recent->Items()->IndexOf("/srv/two.txt"), -1);
  // The index is reset after the removal, because the old value would now point at the entry that
  // moved up.
  EXPECT_EQ(Recent->GetItemIndex(), -1);
  // Removal by text works without a click, and leaves only "/srv/three.txt".
  Recent->RemoveEntry("/srv/one.txt");
  EXPECT_EQ(Recent->Items()->GetCount(), 1);
}

TEST_F(ExtMenuTest, AnInPlaceSubItemOpensItsLinksBelowItsRowInsideTheOpenMenu) {
  Cmd(File->ItemLinks(), "&New");
  auto* More = new TkdBarInPlaceSubItem(Form.get());
  More->SetCaption("More");
  Cmd(More->ItemLinks(), "Inner 1");
  Cmd(More->ItemLinks(), "Inner 2");
  More->SetKeepBeginGroupWhileExpanded(true);
  std::vector<std::string> Log;
  More->OnAfterExpand = [&](TkdBarInPlaceSubItem*, TkdBarItemLink*) { Log.push_back("expanded"); };
  // Writes down whether the item still counts as expanded when the event comes. "collapsing" in
  // the log therefore proves that handlers run before the state changes.
  More->OnBeforeCollapse = [&](TkdBarInPlaceSubItem* S, TkdBarItemLink*) {
    Log.push_back(S->GetExpanded() ? "collapsing" : "collapsed too early");
  };
  File->ItemLinks()->Add()->SetItem(More);
  TkdBarItemLink* Exit = File->ItemLinks()->Add();
  Exit->SetItem(Button("E&xit"));
  TkdBarSubMenuControl* M = OpenFile();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&New", "More", "E&xit"}));
  // The menu opens with its first entry, New, selected, so one step down reaches More.
  Key(M, VK_DOWN);
  ASSERT_NE(M->GetSelectedControl(), nullptr);
  EXPECT_EQ(M->GetSelectedControl()->Item(), More) << "the row takes the keys' selection";

  // Expanding inserts the inner links into File's own list right after More, at indices 2 and 3,
  // and Exit moves from 2 to 4. The index checks below rely on this.
  Key(M, VK_RIGHT);
  ASSERT_EQ(File->ItemLinks()->GetBarControl(), M) << "the menu stays open";
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&New", "More", "Inner 1", "Inner 2", "E&xit"}));
  ASSERT_NE(M->GetSelectedControl(), nullptr);
  EXPECT_EQ(M->GetSelectedControl()->Item(), More) << "the row stays selected";
  EXPECT_FALSE(File->ItemLinks()->GetItem(2)->GetBeginGroup()) << "no separator before the block";
  EXPECT_TRUE(Exit->GetBeginGroup()) << "a separator after it";
  EXPECT_GT(File->ItemLinks()->GetItem(2)->ItemRect.top, File->ItemLinks()->GetItem(1)->ItemRect.top);

  Key(M, VK_RIGHT);
  EXPECT_EQ(Captions().size(), size_t{5}) << "Right only expands";
  // Left takes the inner links out again, and Exit must lose the separator that it had only while
  // the block was open. The log then holds a single "expanded", so the second Right raised no
  // event either.
  Key(M, VK_LEFT);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&New", "More", "E&xit"}));
  EXPECT_FALSE(Exit->GetBeginGroup());
  EXPECT_EQ(Log, (std::vector<std::string>{"expanded", "collapsing"}));

  // A click on the row toggles too, and the menu stays.
  klv::bars::testutil::ClickLink(M, File->ItemLinks()->GetItem(1));
  EXPECT_TRUE(More->GetExpanded());
  EXPECT_EQ(File->ItemLinks()->GetBarControl(), M);
  EXPECT_EQ(Captions().size(), size_t{5});
}

TEST_F(ExtMenuTest, AnInPlaceSubItemExpandedWhileLoadingShowsItsLinksWhenTheMenuIsFirstBuilt) {
  auto* More = new TkdBarInPlaceSubItem(Form.get());
  More->SetCaption("More");
  Cmd(More->ItemLinks(), "Inner");
  File->ItemLinks()->Add()->SetItem(More);
  // The expanded state is set between BeginLoading and Loaded, as for a stored property, and
  // before any menu window exists. It has to be remembered so that the inner links are there when
  // OpenFile builds the menu.
  More->BeginLoading();
  More->SetExpanded(true);
  More->Loaded();
  TkdBarSubMenuControl* M = OpenFile();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"More", "Inner"}));
  EXPECT_GT(M->GetItemLinks()->GetItem(0)->ItemRect.bottom, M->GetItemLinks()->GetItem(0)->ItemRect.top)
      << "the row is a row of its own";
}

}  // namespace

namespace {

// Sets on a large button, some of them while it loads as a form built in code does, and
// what its image indices read afterwards.
struct SyncCase {
  const char* Name;
  // Loading runs between BeginLoading and Loaded, After runs once the button is loaded. The
  // difference matters: while loading, the two indices are only compared at the end, whereas later
  // each set acts at once.
  std::function<void(TkdBarLargeButton*)> Loading, After;
  int32_t ImageIndex, LargeImageIndex;
  bool Sync;
};

class LargeButtonSync : public ExtItemTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(LargeButtonSync, TheSmallImageFollowsTheLargeOneUntilSetOnItsOwn) {
  auto* B = new TkdBarLargeButton(Form.get());
  B->BeginLoading();
  GetParam().Loading(B);
  B->Loaded();
  GetParam().After(B);
  EXPECT_EQ(B->GetImageIndex(), GetParam().ImageIndex);
  EXPECT_EQ(B->GetLargeImageIndex(), GetParam().LargeImageIndex);
  EXPECT_EQ(B->GetSyncImageIndex(), GetParam().Sync);
}

// Stands for the half of a case that sets nothing, so that the test can call both halves without
// checking for an empty function.
auto NoSets = [](TkdBarLargeButton*) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeButtonSync,
    ::testing::Values(
        SyncCase{"large_only_gives_both", [](TkdBarLargeButton* B) { B->SetLargeImageIndex(5); }, NoSets, 5, 5, true},
        SyncCase{"small_then_large_differ",
                 [](TkdBarLargeButton* B) {
                   B->SetImageIndex(3);
                   B->SetLargeImageIndex(5);
                 },
                 NoSets, 3, 5, false},
        SyncCase{"large_then_small_differ",
                 [](TkdBarLargeButton* B) {
                   // The same values as in the case before but in reverse order, with the same
                   // result: the order in which a form sets the two indices does not matter.
                   B->SetLargeImageIndex(5);
                   B->SetImageIndex(3);
                 },
                 NoSets, 3, 5, false},
        SyncCase{"small_then_equal_large",
                 [](TkdBarLargeButton* B) {
                   // Equal values count as following even though the small index was set on its
                   // own, so Sync reads true.
                   B->SetImageIndex(4);
                   B->SetLargeImageIndex(4);
                 },
                 NoSets, 4, 4, true},
        SyncCase{"small_only_gives_the_large", [](TkdBarLargeButton* B) { B->SetImageIndex(2); }, NoSets, 2, 2, true},
        SyncCase{"set_at_run_time_stops_following", [](TkdBarLargeButton* B) { B->SetLargeImageIndex(5); },
                 [](TkdBarLargeButton* B) {
                   // Setting the small index to 1 ends the following, so the later 6 reaches only
                   // the large index and the small one stays at 1.
                   B->SetImageIndex(1);
                   B->SetLargeImageIndex(6);
                 },
                 1, 6, false},
        SyncCase{"following_again_copies_the_large", [](TkdBarLargeButton* B) { B->SetLargeImageIndex(5); },
                 [](TkdBarLargeButton* B) {
                   // Switching the following back on takes effect at once: the large index, 5,
                   // overwrites the 1 set just before.
                   B->SetImageIndex(1);
                   B->SetSyncImageIndex(true);
                 },
                 5, 5, true},
        SyncCase{"large_at_run_time_moves_both", NoSets, [](TkdBarLargeButton* B) { B->SetLargeImageIndex(7); }, 7, 7,
                 true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A 32 x 32 glyph of one colour; its bottom-left pixel, the transparent colour, is white.
std::unique_ptr<TBitmap> SolidGlyph(TColor Colour) {
  auto G = std::make_unique<TBitmap>();
  G->SetSize(32, 32);
  G->GetCanvas()->GetBrush()->SetColor(Colour);
  G->GetCanvas()->FillRect(TRect(0, 0, 32, 32));
  // Must come after the fill, which would otherwise cover it. Without this white pixel the glyph's
  // own colour would be the transparent one and nothing of it would be drawn.
  G->GetCanvas()->SetPixel(0, 31, clWhite);
  return G;
}

TEST_F(ExtItemTest, ALargeButtonMeasuresItsGlyphAndCaptionOnAToolbarAndIsPlainInAMenu) {
  auto* Bare = Add<TkdBarLargeButton>("");
  Bare->SetShowCaption(false);
  EXPECT_EQ(ViewOf(Bare)->GetWidth(), 30);
  EXPECT_EQ(ViewOf(Bare)->GetHeight(), 26);
  Bare->SetHeight(40);
  // Unlike a static item, where a negative size becomes 0, a large button keeps its last height,
  // here 40.
  Bare->SetHeight(-1);
  EXPECT_EQ(Bare->GetHeight(), 40) << "a negative height is ignored";
  EXPECT_EQ(ViewOf(Bare)->GetHeight(), 40);

  auto* Big = Add<TkdBarLargeButton>("&Open file");
  auto Glyph = SolidGlyph(clRed);
  Big->SetLargeGlyph(Glyph.get());
  // Measured without the ampersand, which marks the accelerator and takes no room in the drawn
  // caption.
  const int32_t Text = ShownCaptionWidth(Toolbar(), "Open file");
  // The wider of glyph and caption decides. With a text 50 pixels wide that is max(42, 66) = 66.
  // Beside the glyph, as set below, both count: 32 + 10 + 50 + 6 = 98.
  EXPECT_EQ(ViewOf(Big)->GetWidth(), std::max(32 + 10, Text + 16)) << "caption below the glyph";
  const int32_t Below = ViewOf(Big)->GetHeight();
  EXPECT_GT(Below, 32 + 6);
  Big->SetGlyphLayout(glLeft);
  EXPECT_EQ(ViewOf(Big)->GetWidth(), 32 + 10 + Text + 6) << "caption beside the glyph";
  EXPECT_EQ(ViewOf(Big)->GetHeight(), 32 + 6);
  Big->SetButtonStyle(bsDropDown);
  EXPECT_EQ(ViewOf(Big)->GetWidth(), 32 + 10 + Text + 6 + PainterOfWindow(Toolbar())->LargeButtonArrowSize(Manager));
  Big->SetButtonStyle(bsDefault);
  EXPECT_FALSE(Big->CanAccelerate(Big->GetLink(0)) && !Big->GetShowCaption());
  Big->SetShowCaption(false);
  EXPECT_FALSE(Big->CanAccelerate(Big->GetLink(0))) << "no caption on a toolbar, no accelerator";

  // In a menu the same item measures as an ordinary button of the same caption.
  auto* Menu = new TkdBarSubItem(Form.get());
  Menu->SetCaption("Menu");
  Link(Tools, Menu);
  // Big now has a second link, and with it a second view that is measured by the menu's rules
  // while the first stays on the toolbar.
  Menu->ItemLinks()->Add()->SetItem(Big);
  TkdBarButton* Plain = Button("&Open file");
  Menu->ItemLinks()->Add()->SetItem(Plain);
  pt::PumpMessages();
  klv::bars::testutil::ClickLink(Toolbar(), Menu->GetLink(0));
  auto* Open = dynamic_cast<TkdBarSubMenuControl*>(Menu->ItemLinks()->GetBarControl());
  ASSERT_NE(Open, nullptr);
  TkdBarItemControl* InMenu = Menu->ItemLinks()->GetItem(0)->GetControl();
  TkdBarItemControl* PlainInMenu = Menu->ItemLinks()->GetItem(1)->GetControl();
  ASSERT_NE(InMenu, nullptr);
  EXPECT_EQ(InMenu->GetWidth(), PlainInMenu->GetWidth());
  EXPECT_EQ(InMenu->GetHeight(), PlainInMenu->GetHeight());
  // ShowCaption is still off here, yet the accelerator works: the answer depends on the link asked
  // about, and a menu row shows its caption anyway.
  EXPECT_TRUE(Big->CanAccelerate(Menu->ItemLinks()->GetItem(0)));
}

TEST_F(ExtItemTest, ALargeGlyphIsGreyUntilTheMouseIsOverItAndTheHotGlyphShowsThen) {
  auto* B = Add<TkdBarLargeButton>("Go");
  B->SetShowCaption(false);
  auto Large = SolidGlyph(clRed);
  auto Hot = SolidGlyph(clBlue);
  B->SetLargeGlyph(Large.get());
  pt::PumpMessages();
  const RECT R = B->GetLink(0)->ItemRect;
  // Without a caption the glyph sits 4 and 2 pixels into the content.
  const int X = R.left + 1 + 4 + 16, Y = R.top + 1 + 2 + 16;
  // Grey means equal red, green and blue, so the test needs no exact shade. The sample lies in the
  // middle of the glyph, well away from its transparent corner.
  const COLORREF Grey = PaintedPixel(B, X, Y);
  EXPECT_EQ(GetRValue(Grey), GetGValue(Grey));
  EXPECT_EQ(GetGValue(Grey), GetBValue(Grey));
  // With the conversion off the same pixel is pure red, which shows that the grey came from
  // AutoGrayScale and not from the painter.
  B->SetAutoGrayScale(false);
  EXPECT_EQ(PaintedPixel(B, X, Y), RGB(255, 0, 0));
  B->SetAutoGrayScale(true);
  B->SetHotGlyph(Hot.get());
  // Makes the view hot directly, so the test does not depend on where the mouse pointer is.
  Toolbar()->SetHotControl(ViewOf(B));
  ASSERT_TRUE(ViewOf(B)->IsHot());
  EXPECT_EQ(PaintedPixel(B, X, Y), RGB(0, 0, 255)) << "hot: the hot glyph in colour";
}

}  // namespace

namespace {

class TCountingContainer : public TkdBarControlContainerItem {
 public:
  using TkdBarControlContainerItem::TkdBarControlContainerItem;
  int Layouts = 0;
  void RealignWindows() override {
    ++Layouts;
    TkdBarControlContainerItem::RealignWindows();
  }
};

class ContainerTest : public ExtItemTest {
 protected:
  TPanel* MakePanel(const std::string& Name, int W, int H) {
    auto* P = new TPanel(Form.get());
    P->SetName(Name);
    P->SetParent(Form.get());
    // Placed at 200 pixels from the top, clear of the toolbar, so a later position on the bar can
    // only come from the container.
    P->SetBounds(0, 200, W, H);
    return P;
  }
};

TEST_F(ContainerTest, TheControlSitsOnAHostOverItsPlaceAndAResizeLaysTheToolbarOut) {
  TPanel* Panel = MakePanel("Panel1", 80, 24);
  // Kept before SetControl, because the container puts its own handler in WindowProc to hear about
  // size changes. It is compared again once the control is taken out.
  const TWndMethod OwnProc = Panel->WindowProc;
  auto* Box = Add<TCountingContainer>("Box");
  Box->SetControl(Panel);
  pt::PumpMessages();
  // Forces the pending paint at once, so that the host has been put over the item's place before
  // its position is read.
  UpdateWindow(Toolbar()->GetHandle());
  pt::PumpMessages();
  const RECT R = Box->GetLink(0)->ItemRect;
  EXPECT_EQ(R.right - R.left, 80);
  EXPECT_EQ(R.bottom - R.top, 24);
  // The nesting is toolbar, then host, then panel: the host takes the position from ItemRect and
  // the panel lies on the host.
  TPlaceForm* Host = Box->GetPlaceForm();
  EXPECT_EQ(Host->GetParent(), Toolbar());
  EXPECT_EQ(Panel->GetParent(), Host);
  EXPECT_TRUE(Host->GetVisible());
  EXPECT_EQ(Host->GetLeft(), R.left);
  EXPECT_EQ(Host->GetTop(), R.top);
  EXPECT_EQ(Host->GetWidth(), 80);

  Box->Layouts = 0;
  Panel->SetBounds(Panel->GetLeft() + 3, Panel->GetTop(), 80, 24);
  EXPECT_EQ(Box->Layouts, 0) << "a move alone changes nothing";
  Panel->SetBounds(0, 0, 120, 24);
  pt::PumpMessages();
  // Exactly one: placing the host and the panel during that layout must not ask for another, or
  // the toolbar would keep laying itself out.
  EXPECT_EQ(Box->Layouts, 1);
  EXPECT_EQ(Box->GetLink(0)->ItemRect.right - Box->GetLink(0)->ItemRect.left, 120);

  // Taken out at run time: its own window procedure back, off the host.
  Box->SetControl(nullptr);
  EXPECT_TRUE(Panel->WindowProc == OwnProc);
  EXPECT_EQ(Panel->GetParent(), nullptr);
  pt::PumpMessages();
  const int32_t FontSize = Manager->GetFont()->GetSize();
  EXPECT_EQ(ViewOf(Box)->GetWidth(), ShownCaptionWidth(Toolbar(), Box->GetName()) + FontSize)
      << "the placeholder names the item";
}

TEST_F(ContainerTest, AControlWhosePlaceNoLongerFitsLeavesTheBar) {
  TPanel* Panel = MakePanel("Panel1", 60, 22);
  auto* Box = Add<TkdBarControlContainerItem>("Box");
  Box->SetControl(Panel);
  pt::PumpMessages();
  UpdateWindow(Toolbar()->GetHandle());
  pt::PumpMessages();
  // The host must be on the bar and visible first, otherwise finding it hidden at the end would
  // prove nothing.
  TPlaceForm* Host = Box->GetPlaceForm();
  ASSERT_EQ(Host->GetParent(), Toolbar());
  ASSERT_TRUE(Host->GetVisible());
  for (int I = 1; I <= 12; ++I) Add<TkdBarButton>("Button " + std::to_string(I));
  // Wider than what is left after the buttons, on a bar that shows its links in order.
  Tools->ItemLinks()->SetUseRecentItems(false);
  Panel->SetBounds(0, 0, 390, 22);
  // Moved behind the twelve buttons, so they take their room first and too little is left for the
  // 390-pixel panel.
  Box->GetLink(0)->SetIndex(Tools->ItemLinks()->GetCount() - 1);
  Toolbar()->Rebuild();
  pt::PumpMessages();
  ASSERT_TRUE(Toolbar()->Truncated);
  const RECT R = Box->GetLink(0)->ItemRect;
  // A link without a place may either be missing from the shown links or keep an empty rectangle,
  // and both count.
  ASSERT_TRUE(Tools->ItemLinks()->ShownIndexOf(Box->GetLink(0)) < 0 || R.right <= R.left || R.bottom <= R.top)
      << "the box got no place";
  // The host is hidden and detached from the toolbar, but the panel is not taken off it, so the
  // pair remains together while it has no place.
  EXPECT_FALSE(Host->GetVisible());
  EXPECT_EQ(Host->GetParent(), nullptr);
  EXPECT_EQ(Panel->GetParent(), Host) << "the control stays with its host";
}

TEST_F(ContainerTest, OneControlServesOneContainerAndAFreedControlLeavesItsItem) {
  TPanel* First = MakePanel("First", 40, 20);
  TPanel* Second = MakePanel("Second", 40, 20);
  auto* A = Add<TkdBarControlContainerItem>("A");
  auto* B = Add<TkdBarControlContainerItem>("B");
  A->SetControl(First);
  B->SetControl(Second);
  // Caught by hand instead of with EXPECT_THROW because the message is checked too. Reaching the
  // line after SetControl means that nothing was thrown.
  try {
    B->SetControl(First);
    ADD_FAILURE() << "no error";
  } catch (const EkdBarControlContainerError& E) {
    EXPECT_EQ(std::string(E.Message()),
              "You cannot assign the same control to more than one TkdBarControlContainerItem.");
  }
  // The refusal has to come before B lets go of Second, so a failed assignment leaves both
  // containers as they were.
  EXPECT_EQ(B->GetControl(), Second) << "the second keeps its control";
  EXPECT_EQ(A->GetControl(), First);
  // The item must forget a control that is destroyed elsewhere. The layout that follows then
  // measures the placeholder instead of using a dead pointer.
  TObject::Free(First);
  EXPECT_EQ(A->GetControl(), nullptr);
  pt::PumpMessages();
  EXPECT_GT(ViewOf(A)->GetWidth(), 0);
}

TEST_F(ContainerTest, WithoutAControlTheViewIsAHatchedPlaceholderAndClicksDoNothing) {
  auto* Box = Add<TkdBarControlContainerItem>("Box");
  Box->SetName("Holder");
  int Clicks = 0;
  Box->OnClick = [&](TObject*) { ++Clicks; };
  pt::PumpMessages();
  klv::bars::testutil::ClickLink(Toolbar(), Box->GetLink(0));
  Box->DirectClick();
  EXPECT_EQ(Clicks, 0);
  const RECT R = Box->GetLink(0)->ItemRect;
  EXPECT_EQ(PaintedPixel(Box, R.left, R.top), GetSysColor(COLOR_BTNSHADOW)) << "the frame";
  int Shadow = 0;
  // Looks at eight pixels of the row just inside the frame. A count of 0 would mean no hatching
  // and 8 a solid fill, so anything from 1 to 7 passes, without fixing the exact pattern.
  for (int X = R.left + 1; X < R.left + 9; ++X)
    Shadow += PaintedPixel(Box, X, R.top + 1) == GetSysColor(COLOR_BTNSHADOW);
  EXPECT_GT(Shadow, 0);
  EXPECT_LT(Shadow, 8) << "hatched, not filled";
}

}  // namespace
