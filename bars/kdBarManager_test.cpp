// The bar manager: construction rules, settings and their clamps, the redraw lock, image
// lists, style, painter and metrics, brushes and fonts; the process-wide registries.
#include "bars/kdBarManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "bars/BarsTestUtil.h"
#include "bars/kdBarBackgrounds.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarLayout.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "platform/user_testing.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"

namespace {

using namespace klv::bars::testutil;
using klv::classlib::testutil::PlainForm;

// The tests below work with Form, the manager owned by it in Manager, and the helpers Bar, Button
// and Link, which come with BarTest.
class ManagerTest : public BarTest {};

// Two item kinds of an extension, one shown in the command lists and one internal.
class TToolItemA : public TkdBarButton {
  KLV_CLASS(TToolItemA, TkdBarButton)
 public:
  using TkdBarButton::TkdBarButton;
};
KLV_CLASS_IMPL(TToolItemA)
class TToolItemB : public TkdBarButton {
  KLV_CLASS(TToolItemB, TkdBarButton)
 public:
  using TkdBarButton::TkdBarButton;
};
KLV_CLASS_IMPL(TToolItemB)

// A bitmap of one colour, 4 by 4.
void SolidBitmap(TBitmap& B, uint32_t Rgb) {
  // Sixteen pixels fill the 4 by 4 bitmap. Setting the pixels of a bitmap that is already in use
  // is also how the first test changes a kept background.
  uint32_t Px[16];
  for (uint32_t& P : Px) P = Rgb;
  klv::classlib::SetBitmapPixels(&B, 4, 4, Px);
}

// How many client pixels of the window have the colour (0x00RRGGBB).
int CountColor(HWND H, uint32_t Rgb) {
  RECT C{};
  GetClientRect(H, &C);
  int N = 0;
  // The client rectangle starts at 0,0, so right and bottom are the width and height and are
  // themselves outside it. Each comparison adds 1 or 0. An empty client area counts 0.
  for (int Y = 0; Y < C.bottom; ++Y)
    for (int X = 0; X < C.right; ++X) N += klv::platform::test::ClientPixel(H, X, Y) == Rgb;
  return N;
}

// The pixel colour as 0x00RRGGBB.
constexpr uint32_t Red = 0xD01010, Blue = 0x1010D0, Green = 0x10B010;

TEST_F(ManagerTest, TheBarBackgroundIsTiledBehindDocksAndBarsAndRestylesWhenItChanges) {
  namespace pt = klv::platform::test;
  Form->Show();
  TkdBar* A = Bar("A");
  Link(A, Button("Save"));
  A->SetDockingStyle(dsTop);
  A->SetWholeRow(true);  // free space of its own behind its one command
  A->SetVisible(true);
  // Messages are pumped after each change in this test, so that pending layout and painting are
  // done before a pixel is read.
  pt::PumpMessages();
  TkdBarControl* W = A->GetControl();
  ASSERT_NE(W, nullptr);
  TkdDockControl* Dock = Manager->Bars()->GetDockControl(dsTop);
  RECT D{};
  GetClientRect(Dock->GetHandle(), &D);
  // The free space at the dock's right end, halfway down, before the bar's quick-customize
  // mark.
  const POINT InDock{D.right - 3 - kdbar::kMarkSize, D.bottom / 2};
  // The pixel is read again at each call, at the same point, so the results before and after a
  // change can be compared.
  auto DockPixel = [&] { return pt::ClientPixel(Dock->GetHandle(), InDock.x, InDock.y); };
  auto Has = [&](uint32_t Rgb) { return CountColor(W->GetHandle(), Rgb) > 0; };
  // The colour without a bitmap is kept for the last step, which expects it back. It must differ
  // from red, or the check after SetBar would pass without any tiling.
  const uint32_t PlainDock = DockPixel();
  ASSERT_NE(PlainDock, Red);

  TBitmap Tile;
  SolidBitmap(Tile, Red);
  // Tile stays the property of the test. The backgrounds object fills a bitmap of its own from it,
  // which is why the address compared below differs from &Tile.
  Manager->GetBackgrounds()->SetBar(&Tile);
  pt::PumpMessages();
  EXPECT_FALSE(Manager->GetBackgrounds()->GetBar()->GetEmpty()) << "kept as a copy";
  EXPECT_NE(Manager->GetBackgrounds()->GetBar(), &Tile);
  EXPECT_EQ(DockPixel(), Red);
  EXPECT_TRUE(Has(Red)) << "behind the bar's commands";
  // A later change of the kept bitmap repaints too.
  SolidBitmap(*Manager->GetBackgrounds()->GetBar(), Blue);
  pt::PumpMessages();
  EXPECT_EQ(DockPixel(), Blue);
  EXPECT_TRUE(Has(Blue));
  // A colour of the bar's own wins over the manager's bitmap.
  A->SetColor(clLime);
  pt::PumpMessages();
  EXPECT_TRUE(Has(0x00FF00u));
  EXPECT_FALSE(Has(Blue));
  // Both overrides are taken back: clDefault gives up the bar's own colour, and a null bitmap
  // clears the manager's. The dock must then show the colour measured at the start.
  A->SetColor(clDefault);
  Manager->GetBackgrounds()->SetBar(nullptr);
  pt::PumpMessages();
  EXPECT_EQ(DockPixel(), PlainDock);
  EXPECT_FALSE(Has(Blue));
}

TEST_F(ManagerTest, TheMenuBackgroundIsTiledBehindMenusWithoutABitmapOfTheirOwn) {
  namespace pt = klv::platform::test;
  Form->Show();
  pt::PumpMessages();
  TBitmap Tile;
  SolidBitmap(Tile, Green);
  // The settings are built in a separate object that is deleted right after the assignment. The
  // manager's backgrounds must therefore hold their own bitmap by the time a menu is shown.
  auto* Other = new TkdBarBackgrounds(Manager);
  Other->SetSubMenu(&Tile);
  Manager->SetBackgrounds(Other);
  delete Other;
  ASSERT_FALSE(Manager->GetBackgrounds()->GetSubMenu()->GetEmpty()) << "assigned as a copy";
  struct Row {
    const char* Name;
    bool OwnBitmap;
    uint32_t Expected;
  };
  // Both rows run with the manager's green bitmap in place. The first menu has nothing of its own
  // and shows green, the second has a red bitmap that takes precedence.
  for (const Row& R : {Row{"the manager's", false, Green}, Row{"the popup menu's own", true, Red}}) {
    SCOPED_TRACE(R.Name);
    auto* Popup = new TkdBarPopupMenu(Form.get());
    Popup->SetBarManager(Manager);
    // The long caption makes the menu wide, which leaves free space beside the short "X" where the
    // background can be seen.
    Popup->ItemLinks()->Add()->SetItem(Button("A rather long caption"));
    Popup->ItemLinks()->Add()->SetItem(Button("X"));
    if (R.OwnBitmap) {
      // Own is destroyed at the end of this block, before the menu is created and painted, so the
      // popup cannot be relying on the local bitmap.
      TBitmap Own;
      SolidBitmap(Own, Red);
      Popup->SetBackgroundBitmap(&Own);
    }
    auto* M = dynamic_cast<TkdBarSubMenuControl*>(Popup->ItemLinks()->CreateBarControl());
    ASSERT_NE(M, nullptr);
    M->SetBounds(50, 50, M->GetWidth(), M->GetHeight());
    ShowMenuAnimated(M);
    pt::PumpMessages();
    EXPECT_GT(CountColor(M->GetHandle(), R.Expected), 0);
    // The menu window is closed and its messages are handled before the popup menu is freed,
    // because the window was created from the popup's ItemLinks.
    M->Close();
    pt::PumpMessages();
    TObject::Free(Popup);
  }
}

TEST_F(ManagerTest, OwnerMustBeAFormWithoutAManager) {
  EXPECT_EQ(ManagerOfForm(Form.get()), Manager);
  EXPECT_EQ(Manager->GetOwnerForm(), Form.get());
  // Constructors that throw must leave no trace, so the size of the process-wide list is taken
  // before the two refused attempts and compared after them.
  const int32_t Before = BarManagerList().Count();
  // A try block is used because the text of the exception is checked too. FAIL leaves the test if
  // the constructor returns normally.
  try {
    new TkdBarManager(Form.get());
    FAIL() << "a second manager was accepted";
  } catch (const EkdBarManagerError& E) {
    EXPECT_STREQ(E.what(), "A Form should contain only a single TkdBarManager");
  }
  TOwned<TComponent> NotAForm(new TComponent(nullptr));
  try {
    new TkdBarManager(NotAForm.get());
    FAIL() << "a component that is not a form was accepted";
  } catch (const EkdBarManagerError& E) {
    EXPECT_STREQ(E.what(), "TkdBarManager should have as its Owner - TForm (TCustomForm)");
  }
  EXPECT_EQ(BarManagerList().Count(), Before) << "a refused manager stays out of the list";
  // The owners are checked as well: the refused managers must not remain among their components.
  // Form still has one component, its first manager.
  EXPECT_EQ(NotAForm->GetComponentCount(), 0);
  EXPECT_EQ(Form->GetComponentCount(), 1);
}

TEST_F(ManagerTest, WithoutOwnerTheMainFormOwnsIt) {
  auto Other = PlainForm();
  TCustomForm* OldMain = Application->GetMainForm();
  Application->SetMainForm(Other.get());
  TkdBarManager* M = nullptr;
  {
    // The application's main form is shared by the whole process, so it is put back when this
    // block ends, even if the constructor throws.
    TScopeExit Restore([OldMain] { Application->SetMainForm(OldMain); });
    M = new TkdBarManager(nullptr);
  }
  EXPECT_EQ(M->Owner(), Other.get());
  EXPECT_EQ(ManagerOfForm(Other.get()), M);
  // Freeing the form frees the manager it owns. Other.get() is null from here on, so the lookup
  // below is made with a null form and must answer null.
  Other.reset();
  EXPECT_EQ(ManagerOfForm(Other.get()), nullptr);
}

TEST_F(ManagerTest, DefaultsAndClamps) {
  EXPECT_EQ(Manager->GetStyle(), bmsEnhanced);
  EXPECT_EQ(Manager->GetButtonArrowWidth(), 11);
  EXPECT_EQ(Manager->GetLargeButtonArrowWidth(), 13);
  EXPECT_EQ(Manager->GetWaitForDockingTime(), 21);
  EXPECT_EQ(Manager->GetImageListBkColor(), clFuchsia);
  EXPECT_TRUE(Manager->GetUseSystemFont());
  EXPECT_TRUE(Manager->GetAllowReset());
  EXPECT_TRUE(Manager->GetAutoDockColor());
  ASSERT_EQ(Manager->Categories()->GetCount(), 1);
  EXPECT_EQ(Manager->Categories()->Get(0), "Default");

  struct Row {
    int32_t Percents, Stored, Threshold;
  };
  // The expected thresholds fit 100 / (100 - percents): 95 gives 100 / 5 = 20, 99 gives 100 and 0
  // gives 1. At 100 the divisor would be zero, and the expected result is 0. An input of 150 is
  // stored as 100 and so gives 0 too.
  for (const Row& R : {Row{95, 95, 20}, Row{100, 100, 0}, Row{0, 0, 1}, Row{99, 99, 100}, Row{150, 100, 0}}) {
    Manager->SetMostRecentItemsPercents(R.Percents);
    EXPECT_EQ(Manager->GetMostRecentItemsPercents(), R.Stored) << R.Percents;
    EXPECT_EQ(Manager->CalcInitialUseCount(), R.Threshold) << R.Percents;
  }

  struct IntRow {
    void (TkdBarManager::*Set)(int32_t);
    int32_t (TkdBarManager::*Get)() const;
    int32_t Value, Expected;
  };
  // All rows act on one manager, so their order matters. Each refused value comes while its
  // setting still has the default and must end there: a button arrow width of 1 leaves 11, whereas
  // 2 is stored. For the docking time -1 leaves 21, and 0 is a valid value.
  const IntRow Rows[] = {
      {&TkdBarManager::SetButtonArrowWidth, &TkdBarManager::GetButtonArrowWidth, 1, 11},
      {&TkdBarManager::SetButtonArrowWidth, &TkdBarManager::GetButtonArrowWidth, 2, 2},
      {&TkdBarManager::SetLargeButtonArrowWidth, &TkdBarManager::GetLargeButtonArrowWidth, 0, 13},
      {&TkdBarManager::SetLargeButtonArrowWidth, &TkdBarManager::GetLargeButtonArrowWidth, 5, 5},
      {&TkdBarManager::SetWaitForDockingTime, &TkdBarManager::GetWaitForDockingTime, -1, 21},
      {&TkdBarManager::SetWaitForDockingTime, &TkdBarManager::GetWaitForDockingTime, 0, 0},
  };
  // std::invoke rather than `(Manager->*R.Set)(...)`: GCC 12's UBSan instrumentation of a
  // member-pointer call on a fixture member reads the fixture pointer from a register set
  // only on the virtual branch and reports a misaligned access that is not there.
  for (const IntRow& R : Rows) {
    std::invoke(R.Set, Manager, R.Value);
    EXPECT_EQ(std::invoke(R.Get, Manager), R.Expected) << R.Value;
  }
}

TEST_F(ManagerTest, DockColorFollowsTheFormUntilSet) {
  Form->SetColor(clRed);
  // While the automatic dock colour is on, the getter answers with the form's colour, and nothing
  // needs storing because the value is not the manager's own.
  EXPECT_EQ(Manager->GetDockColor(), clRed);
  EXPECT_FALSE(Manager->IsDockColorStored());
  // Setting a colour switches the automatic mode off as a side effect, and that makes the colour
  // one to be stored.
  Manager->SetDockColor(clBlue);
  EXPECT_FALSE(Manager->GetAutoDockColor());
  EXPECT_TRUE(Manager->IsDockColorStored());
  EXPECT_EQ(Manager->GetDockColor(), clBlue);
}

TEST_F(ManagerTest, LookupsByNameAndCaption) {
  TkdBar* A = Bar("Standard");
  TkdBar* B = Bar("Mode");
  EXPECT_EQ(A->Name, "Standard");
  EXPECT_EQ(Manager->BarByName("Standard"), A);
  EXPECT_EQ(Manager->BarByName("standard"), nullptr) << "bar names are case-sensitive";
  EXPECT_EQ(Manager->BarByCaption("Mode"), B);
  EXPECT_EQ(Manager->FindBarByCaption("Mode"), Manager->BarByCaption("Mode"));
  EXPECT_EQ(Manager->FindBarByCaption("None"), nullptr);
  TkdBarButton* Save = Button("Save");
  Save->SetName("SaveButton");
  EXPECT_EQ(Manager->ItemByName("SAVEBUTTON"), Save) << "item names ignore case";
  // An index outside the range gives null instead of failing, both below zero and at the count,
  // one past the last item.
  EXPECT_EQ(Manager->GetItem(-1), nullptr);
  EXPECT_EQ(Manager->GetItem(Manager->GetItemCount()), nullptr);
}

TEST_F(ManagerTest, ItemKindsAndUniqueNames) {
  EXPECT_EQ(PublicItemKind(0), TkdBarButton::StaticClass());
  EXPECT_EQ(PublicItemKind(PublicItemKindCount()), nullptr);
  EXPECT_EQ(PublicItemKind(-1), nullptr);
  EXPECT_EQ(ItemKindViewClass(TkdBarButton::StaticClass()), TkdBarButtonControl::StaticClass());
  EXPECT_EQ(ItemKindViewClass(TkdBarItem::StaticClass()), nullptr) << "looked up by the exact class";
  EXPECT_EQ(GetClass("TkdBarButton"), TkdBarButton::StaticClass()) << "registered for stored forms";

  // The name is the class name without its leading T, followed by the lowest free number.
  EXPECT_EQ(UniqueItemName(Manager, TkdBarButton::StaticClass()), "kdBarButton1");
  // Numbers 1 and 3 are taken, the first in other letter case. The next name is therefore number
  // 2: the gap is filled, and the comparison ignores case.
  Button("a")->SetName("KDBARBUTTON1");
  Button("b")->SetName("kdBarButton3");
  EXPECT_EQ(UniqueItemName(Manager, TkdBarButton::StaticClass()), "kdBarButton2");
}

TEST_F(ManagerTest, ItemKindRegistryKeepsRegistrationOrder) {
  // The registry is shared by the process and already holds the built-in kinds, so the test
  // compares against these starting counts and not against fixed numbers.
  const int32_t Kinds = ItemKindCount();
  const int32_t Public = PublicItemKindCount();
  // The internal kind is registered first on purpose. It must take no public index, so that
  // TToolItemA, registered after it, is found at index Public.
  RegisterItemKind(TToolItemB::StaticClass(), TkdBarButtonControl::StaticClass(), false);
  RegisterItemKind(TToolItemA::StaticClass(), TkdBarButtonControl::StaticClass(), true);
  EXPECT_EQ(ItemKindCount(), Kinds + 2);
  ASSERT_EQ(PublicItemKindCount(), Public + 1) << "an internal kind is not offered";
  EXPECT_EQ(PublicItemKind(0), TkdBarButton::StaticClass()) << "the built-in kinds come first";
  EXPECT_EQ(PublicItemKind(Public), TToolItemA::StaticClass());
  EXPECT_EQ(ItemKindViewClass(TToolItemB::StaticClass()), TkdBarButtonControl::StaticClass());
  EXPECT_EQ(GetClass("TToolItemB"), TToolItemB::StaticClass());
  // This item belongs to the form but has been given no name, so it uses up no number and the
  // suggestion is still ToolItemA1.
  new TToolItemA(Form.get());
  EXPECT_EQ(UniqueItemName(Manager, TToolItemA::StaticClass()), "ToolItemA1");
  // Both kinds must be taken out again, since the registry outlives the test and later tests would
  // find them in their counts.
  UnregisterItemKind(TToolItemB::StaticClass());
  UnregisterItemKind(TToolItemB::StaticClass());  // absent: nothing
  UnregisterItemKind(TToolItemA::StaticClass());
  EXPECT_EQ(ItemKindCount(), Kinds);
  EXPECT_EQ(ItemKindViewClass(TToolItemB::StaticClass()), nullptr);
  EXPECT_EQ(GetClass("TToolItemB"), nullptr) << "unregistered for stored forms too";
}

TEST_F(ManagerTest, RemoveAccelerators) {
  // A doubled ampersand stands for one literal character, and a single one is dropped. In "&&&x"
  // the first two give "&" and the third is the mark before x, so "&x" remains. A lone ampersand
  // at the end marks no character and is kept.
  const std::pair<const char*, const char*> Rows[] = {
      {"&File", "File"}, {"Save && Close", "Save & Close"}, {"Tail&", "Tail&"}, {"&&&x", "&x"}, {"", ""}};
  for (const auto& [In, Out] : Rows) EXPECT_EQ(RemoveAccelerators(In), Out) << In;
  // The result is never below 20 in these cases: 5 is raised to 20, while 40 passes unchanged.
  EXPECT_EQ(MinItemWidth(5), 20);
  EXPECT_EQ(MinItemWidth(40), 40);
}

TEST_F(ManagerTest, CanDockingAsksBarManagerAndEvent) {
  TkdBar* B = Bar("Tools");
  TkdDockControl* Top = Manager->Bars()->GetDockControl(dsTop);
  EXPECT_TRUE(Manager->CanDocking(B, dsTop, Top));
  // The manager's set blocks one side for its bars. The left side stays allowed, and the question
  // may be asked with no dock control at hand.
  Manager->NotDocking = TkdBarDockingStyles{dsTop};
  EXPECT_FALSE(Manager->CanDocking(B, dsTop, Top));
  EXPECT_TRUE(Manager->CanDocking(B, dsLeft, nullptr));
  B->NotDocking = TkdBarDockingStyles{dsLeft};
  EXPECT_FALSE(Manager->CanDocking(B, dsLeft, nullptr));
  // The handler gets the verdict by reference after both sets have been consulted, so it can
  // overrule them. Here it allows the left side that the bar itself excludes.
  Manager->OnDocking = TkdBarCanDockingEvent([](TkdBar*, TkdBarDockingStyle S, TkdDockControl*, bool& Can) {
    if (S == dsLeft) Can = true;
  });
  EXPECT_TRUE(Manager->CanDocking(B, dsLeft, nullptr));
}

TEST_F(ManagerTest, EdgeDocksExistAndKeepTheirSizes) {
  const TkdBarDockingStyle Sides[] = {dsLeft, dsTop, dsRight, dsBottom};
  for (TkdBarDockingStyle S : Sides) {
    TkdDockControl* D = Manager->Bars()->GetDockControl(S);
    ASSERT_NE(D, nullptr) << S;
    EXPECT_EQ(D->GetDockingStyle(), S);
    EXPECT_TRUE(D->IsBuiltIn());
    EXPECT_EQ(D->GetParent(), Form.get());
  }
  EXPECT_EQ(Manager->GetDockControlCount(), 4);
  // dsNone stands for no edge, so there is no dock control to return.
  EXPECT_EQ(Manager->Bars()->GetDockControl(dsNone), nullptr);
  // The list does not follow the order of Sides above: its third entry, 51, belongs to the top
  // dock, as the last check shows.
  Manager->SetDockControlHeights({0, 0, 51, 0});
  EXPECT_EQ(Manager->GetDockControlHeights(), (std::vector<int32_t>{0, 0, 51, 0}));
  EXPECT_EQ(Manager->Bars()->GetDockControl(dsTop)->GetDockSize(), 51);
}

TEST_F(ManagerTest, RedrawLockIsSavedAndRestored) {
  TkdBar* Floating = Bar("Floating");
  // The manager's lock is visible on its bars too, and both must be released together further
  // down.
  Manager->SetLockUpdate(true);
  EXPECT_TRUE(Floating->GetLockUpdate());
  // An item's visibility change locks and restores: the outer lock stays on.
  TkdBarButton* B = Button("b");
  Link(Floating, B);
  B->SetVisible(ivNever);
  EXPECT_TRUE(Manager->GetLockUpdate());
  Manager->SetLockUpdate(false);
  EXPECT_FALSE(Floating->GetLockUpdate());
  // The same change with no outer lock must leave the manager unlocked, so the lock is put back to
  // its earlier value in both cases.
  B->SetVisible(ivAlways);
  EXPECT_FALSE(Manager->GetLockUpdate());
}

TEST_F(ManagerTest, ImageListChangeRefreshesOnlyTheItemsConcerned) {
  TOwned<TImageList> Images(new TImageList(nullptr));
  auto* WithImage = new TCountingButton(Form.get());
  auto* Without = new TCountingButton(Form.get());
  auto* Large = new TCountingButton(Form.get());
  // Three items cover the cases: one with an image index, one with neither an index nor the large
  // flag, and one that is only large. Setting the normal list concerns the first alone.
  WithImage->SetImageIndex(0);
  Large->Large = true;
  Manager->SetImages(Images.get());
  EXPECT_EQ(WithImage->ViewUpdates, 1);
  EXPECT_EQ(Without->ViewUpdates, 0);
  EXPECT_EQ(Large->ViewUpdates, 0);

  // A second listener of the same list: another form's manager.
  auto OtherForm = PlainForm();
  auto* Other = new TkdBarManager(OtherForm.get());
  auto* OtherItem = new TCountingButton(OtherForm.get());
  // Index 3 does not exist in the list, neither now nor after the one image is added. An item
  // counts as concerned because it has an index, not because the image is there.
  OtherItem->SetImageIndex(3);
  Other->SetImages(Images.get());
  EXPECT_EQ(Images->ChangeLinkCount(), 2);
  // SetImages has already caused updates, so the counters start from zero to measure the list's
  // own change alone.
  OtherItem->ViewUpdates = 0;
  WithImage->ViewUpdates = 0;

  TBitmap Bmp;
  Bmp.SetSize(16, 16);
  // Adding an image notifies each listener of the list, so one call reaches the items of both
  // managers.
  Images->Add(&Bmp, nullptr);
  EXPECT_EQ(WithImage->ViewUpdates, 1);
  EXPECT_EQ(OtherItem->ViewUpdates, 1);
  EXPECT_EQ(Without->ViewUpdates, 0);
  EXPECT_EQ(Large->ViewUpdates, 0);

  // For the large list the item's Large flag decides: this item has no image index and is still
  // refreshed.
  Manager->SetLargeImages(Images.get());
  EXPECT_EQ(Large->ViewUpdates, 1);
  EXPECT_EQ(Without->ViewUpdates, 0);

  // Freeing the other form takes its manager along, and that manager's link to the list must go
  // with it. Otherwise the list would keep three links and notify a manager that no longer exists.
  OtherForm.reset();
  EXPECT_EQ(Images->ChangeLinkCount(), 2) << "the first manager listens twice (Images and LargeImages)";
  Images.reset();
  EXPECT_EQ(Manager->GetImages(), nullptr) << "a freed list is dropped";
  EXPECT_EQ(Manager->GetLargeImages(), nullptr);
}

TEST_F(ManagerTest, EffectiveStyleAndPainter) {
  using klv::lookandfeel::testutil::ThemedScope;
  struct Row {
    bool Themed;
    const char16_t* FailingClass;  // upper case, or nullptr
    TkdBarManagerStyle Style;
    TkcLookAndFeelKind Kind;
    bool Native;
    // Effective and PainterStyle differ in one row: bmsXP without visual styles remains the
    // effective style, but the painter is the one for bmsEnhanced.
    TkdBarManagerStyle Effective;
    TkdBarManagerStyle PainterStyle;
    bool Enhanced;
  };
  const Row Rows[] = {
      // Linux without visual styles: the program's main form draws Standard.
      {false, nullptr, bmsUseLookAndFeel, lfStandard, true, bmsStandard, bmsStandard, false},
      {false, nullptr, bmsXP, lfStandard, false, bmsXP, bmsEnhanced, true},
      {false, nullptr, bmsUseLookAndFeel, lfFlat, false, bmsEnhanced, bmsEnhanced, true},
      {false, nullptr, bmsUseLookAndFeel, lfUltraFlat, false, bmsFlat, bmsFlat, true},
      {false, nullptr, bmsStandard, lfFlat, true, bmsStandard, bmsStandard, false},
      {false, nullptr, bmsEnhanced, lfStandard, false, bmsEnhanced, bmsEnhanced, true},
      {false, nullptr, bmsOffice11, lfStandard, false, bmsOffice11, bmsOffice11, true},
      // With visual styles for all nine classes the native style is XP.
      {true, nullptr, bmsUseLookAndFeel, lfStandard, true, bmsXP, bmsXP, true},
      {true, nullptr, bmsXP, lfStandard, false, bmsXP, bmsXP, true},
      // One class missing: the kind decides.
      {true, u"TOOLBAR", bmsUseLookAndFeel, lfStandard, true, bmsStandard, bmsStandard, false},
  };
  for (const Row& R : Rows) {
    // The theme is set up before the manager is constructed, and being declared first it is also
    // destroyed last.
    std::unique_ptr<ThemedScope> Theme;
    if (R.Themed) {
      Theme = std::make_unique<ThemedScope>();
      if (R.FailingClass) (*Theme)->FailingClasses.insert(R.FailingClass);
    }
    auto F = PlainForm();
    auto* M = new TkdBarManager(F.get());
    TkcLookAndFeel LF(nullptr);
    LF.SetKind(R.Kind);
    LF.SetNativeStyle(R.Native);
    M->SetLookAndFeel(&LF);
    M->SetStyle(R.Style);
    // R refers to the array element itself, so the pointer difference is the row's index. A copy
    // in the loop would make it meaningless.
    const std::string Where = std::to_string(&R - Rows);
    EXPECT_EQ(EffectiveBarStyle(M), R.Effective) << Where;
    EXPECT_EQ(M->PainterClass(), PainterOfStyle(R.PainterStyle, M->BarVisualStylesUsable())) << Where;
    EXPECT_EQ(HasEnhancedLook(M), R.Enhanced) << Where;
    // The theme brush must exist exactly when the visual styles are usable, so the two conditions
    // are compared as booleans.
    EXPECT_EQ(M->ThemeFaceBrush() != nullptr, M->BarVisualStylesUsable()) << Where;
    // The form and its manager are freed here while LF still exists. Left to the end of the scope,
    // LF would be destroyed first, as it was declared after F.
    F.reset();
  }
}

TEST_F(ManagerTest, FlatBrushesComeFromTheClassicColours) {
  auto ColorOf = [](HBRUSH B) {
    // GetObject returns the number of bytes written, so a brush handle that is null or already
    // deleted fails the check.
    LOGBRUSH LB{};
    EXPECT_EQ(GetObject(B, sizeof(LB), &LB), static_cast<int>(sizeof(LB)));
    return LB.lbColor;
  };
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  // Down keeps 80 percent of a channel, so 160 becomes 128. Up moves a channel 16 percent of the
  // way to white: 192 becomes 192 + 10 = 202, with MulDiv rounding 10.08 to 10.
  auto Down = [](int C) { return MulDiv(C, 8, 10); };
  auto Up = [](int C) { return C + MulDiv(255 - C, 16, 100); };
  EXPECT_EQ(ColorOf(Manager->FlatBorderBrush()),
            RGB(Down(GetRValue(Shadow)), Down(GetGValue(Shadow)), Down(GetBValue(Shadow))));
  EXPECT_EQ(ColorOf(Manager->FlatFaceBrush()), RGB(Up(GetRValue(Face)), Up(GetGValue(Face)), Up(GetBValue(Face))));
  EXPECT_EQ(ColorOf(Manager->FlatCheckedBrush()), ColorToRGB(Office11LightColor(11, 9, 73)));
  EXPECT_EQ(ColorOf(Manager->FlatCheckedHotBrush()), ColorToRGB(Office11LightColor(14, 44, 40)));
  EXPECT_EQ(ColorOf(Manager->FlatSelectedBrush()), ColorToRGB(Office11LightColor(-2, 30, 72)));
  EXPECT_EQ(Manager->ThemeFaceBrush(), nullptr) << "no toolbar theme brush without visual styles";
}

TEST_F(ManagerTest, ButtonMetrics) {
  struct Row {
    bool LargeIcons, UseLargeImages;
    int LargeImagesWidth;  // 0: none
    int Width, Height, Arrow;
  };
  // With 24-pixel large images the button is 31 by 30, 7 wider and 6 higher than the image. That
  // needs both flags: the second row ignores the list's size because there is none, and the fourth
  // keeps the small metrics because LargeIcons is off.
  const Row Rows[] = {{false, false, 0, 23, 22, 11},
                      {true, false, 0, 39, 38, 23},
                      {true, true, 24, 31, 30, 23},
                      {false, true, 24, 23, 22, 11}};
  for (const Row& R : Rows) {
    TOwned<TImageList> Large(R.LargeImagesWidth ? new TImageList(R.LargeImagesWidth, R.LargeImagesWidth) : nullptr);
    Manager->SetLargeImages(Large.get());
    Manager->SetUseLargeImagesForLargeIcons(R.UseLargeImages);
    Manager->SetLargeIcons(R.LargeIcons);
    EXPECT_EQ(Manager->ButtonWidth(), R.Width) << R.LargeIcons << R.UseLargeImages;
    EXPECT_EQ(Manager->ButtonHeight(), R.Height) << R.LargeIcons << R.UseLargeImages;
    EXPECT_EQ(Manager->ArrowWidth(), R.Arrow) << R.LargeIcons << R.UseLargeImages;
    // The list is detached before Large frees it at the end of the pass, so the manager enters the
    // next row with no list.
    Manager->SetLargeImages(nullptr);
  }
  Manager->SetLargeIcons(false);
  Manager->SetButtonArrowWidth(10);
  EXPECT_EQ(Manager->ArrowWidth(), 11) << "made odd";
}

TEST_F(ManagerTest, FontChangeSwitchesSystemFontOff) {
  NONCLIENTMETRICSA M{};
  // The size must be filled in before the call, because Windows uses it to tell which version of
  // the structure it is given.
  M.cbSize = sizeof(M);
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0));
  EXPECT_TRUE(Manager->GetUseSystemFont());
  EXPECT_EQ(Manager->GetFont()->GetHeight(), M.lfMenuFont.lfHeight);
  ASSERT_NE(Manager->GetBarFontHandle(), nullptr);

  // Editing the font object directly is enough: the manager notices the change and gives up the
  // system font.
  Manager->GetFont()->SetName("DejaVu Serif");
  EXPECT_FALSE(Manager->GetUseSystemFont()) << "the application's font wins";
  EXPECT_EQ(Manager->GetFont()->GetName(), "DejaVu Serif");

  // With scaling off a height of -30 is kept. Turning it on replaces the height by that of the
  // menu font but leaves the chosen face alone.
  Manager->SetScaled(false);
  Manager->GetFont()->SetHeight(-30);
  EXPECT_EQ(Manager->GetFont()->GetHeight(), -30);
  Manager->SetScaled(true);
  EXPECT_EQ(Manager->GetFont()->GetHeight(), M.lfMenuFont.lfHeight) << "scaled: the menu font's height";
  EXPECT_EQ(Manager->GetFont()->GetName(), "DejaVu Serif") << "scaling keeps the face";

  Manager->SetUseSystemFont(true);
  EXPECT_TRUE(Manager->GetUseSystemFont());
  EXPECT_EQ(Manager->GetFont()->GetName(), std::string(M.lfMenuFont.lfFaceName));
}

TEST(ManagerGdi, NoGdiObjectOutlivesAManager) {
  namespace pt = klv::platform::test;
  auto F = PlainForm();
  // The first manager of the process starts shared state (theme listener window,
  // the Office11 scheme's colours); count from a second one.
  TObject::Free(new TkdBarManager(F.get()));
  const int Before = pt::LiveGdiObjectCount();
  auto* M = new TkdBarManager(F.get());
  // These calls replace the font, the style and the system colours in use. A handle that is not
  // released on replacement would show up in the count after the manager is freed.
  M->GetFont()->SetHeight(-20);
  M->SetStyle(bmsStandard);
  M->SetStyle(bmsFlat);
  M->SysColorChanged();
  TObject::Free(M);
  EXPECT_EQ(pt::LiveGdiObjectCount(), Before);
}

}  // namespace

namespace {

// A form in the designer's state: the manager on it takes its design paths.
class TDesignForm : public TForm {
 public:
  // The flag is set in the constructor, so it is already there when a manager is created on the
  // form.
  TDesignForm() : TForm(nullptr) { SetComponentState(GetComponentState() + csDesigning); }
};

TEST(ManagerDesign, DesignStatePaths) {
  TOwned<TDesignForm> F(new TDesignForm());
  F->SetName("Form1");
  auto* M = new TkdBarManager(F.get());
  M->SetName("Bars");
  EXPECT_TRUE(M->IsDesigning());
  EXPECT_TRUE(M->IsCustomizingOrDesigning());
  EXPECT_EQ(BarManagerList().CustomizingManager(), M);

  auto* Save = new TkdBarButton(F.get());
  Save->SetName("BarsSave");
  auto* Other = new TkdBarButton(F.get());
  Other->SetName("OtherButton");
  Save->SetCategory(0);
  Other->SetCategory(0);
  Other->SetVisible(ivNever);
  std::vector<TkdBarItem*> List;
  // Other was set to ivNever above and is counted all the same, hence 2 and not 1.
  EXPECT_EQ(M->VisibleItemsOfCategory(0, List), 2) << "at design time every item of the category";

  TkdBar* B = M->Bars()->Add();
  B->ItemLinks()->Add()->SetItem(Other);
  // Now the link is hidden as well as its item, and it must still be shown.
  B->ItemLinks()->GetItem(0)->SetVisible(false);
  EXPECT_EQ(B->ItemLinks()->GetShownItemCount(), 1) << "hidden links and items still show in design";

  // The old manager name is replaced where an item's name begins with it: "BarsSave" becomes
  // "MenusSave". "OtherButton" has no such beginning and stays.
  M->SetName("Menus");
  EXPECT_EQ(Save->GetName(), "MenusSave") << "items named after the manager follow its name";
  EXPECT_EQ(Other->GetName(), "OtherButton");
  EXPECT_EQ(BarManagerList().CustomizingManager(), M);
}

TEST_F(ManagerTest, TheRedrawLockGivesTheDocksBackTheirVisibility) {
  Form->Show();
  TkdBar* B = Manager->Bars()->Add();
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  TkdDockControl* Dock = Manager->Bars()->GetDockControl(dsTop);
  ASSERT_TRUE(Dock->HandleAllocated());
  ASSERT_TRUE(IsWindowVisible(Dock->GetHandle()));
  // Nothing changes between lock and unlock, and no messages are pumped afterwards. The windows
  // must be visible again as soon as the second call returns.
  Manager->SetLockUpdate(true);
  Manager->SetLockUpdate(false);
  EXPECT_TRUE(IsWindowVisible(Dock->GetHandle()));
  EXPECT_TRUE(IsWindowVisible(B->GetControl()->GetHandle()));
}

}  // namespace
