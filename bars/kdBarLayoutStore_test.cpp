// The toolbar layout store: registry and INI forms, round trips and damaged stores.
#include "bars/kdBarLayoutStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <fstream>
#include <sstream>

#include "bars/BarsLayoutForm.h"
#include "bars/BarsTestUtil.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "platform/RegistryStore.h"
#include "platform/TestSupport.h"
#include "platform/win32_registry.h"

namespace {

using klv::bars::testutil::TLayoutForm;
using namespace klv::bars::layout;

// Checks the layout store from outside: most tests build a form with bars, write its layout or
// plant raw registry values or INI text, then read that into a form and compare the bars, links
// and options. Arrange and ExpectArranged form a pair, the second spelling out the state the first
// leaves behind. The fixture owns the forms and supplies raw registry helpers, so that stored
// names, types and bytes can be checked without the store's own reader. Layouts written to the
// registry go directly under this path with no form name in it, while INI sections carry the form
// and manager names, so an INI reader needs a form of the same name.
const char* const kPath = "Software\\Kelvora\\Toolbars";

class LayoutStoreTest : public klv::classlib::testutil::ControlTest {
 protected:
  // The forms go before the base fixture is torn down, so their controls are still destroyed in
  // the environment they were created in.
  void TearDown() override {
    Forms.clear();
    klv::classlib::testutil::ControlTest::TearDown();
  }
  // The form lives on the heap and Forms owns it, so the returned reference stays good when later
  // calls grow the vector. It dangles after Forms.clear(). Two forms may be alive under the same
  // default name.
  TLayoutForm& Make(int Bars = 2, int Links = 3, const std::string& Name = "LayoutForm") {
    Forms.push_back(std::make_unique<TLayoutForm>(Bars, Links, 20, 2, Name));
    return *Forms.back();
  }
  // Returns the names in the order the registry enumerates them, and callers compare whole
  // vectors, so the order of writing is tested along with the names. A key that can't be opened
  // fails the test without stopping it.
  static std::vector<std::string> ValueNames(const std::string& Key) {
    TRegistry R;
    EXPECT_TRUE(R.OpenKeyReadOnly(Key)) << Key;
    TStringList Names;
    R.GetValueNames(&Names);
    std::vector<std::string> V;
    for (int32_t I = 0; I < Names.GetCount(); ++I) V.push_back(Names.Get(I));
    return V;
  }
  // Goes to the registry API directly to see the type and exact bytes. Data receives the raw
  // value, so a REG_SZ text comes back with its terminating NUL counted in. A missing key gives
  // REG_NONE and leaves Data untouched.
  static DWORD TypeOf(const std::string& Key, const std::string& Name, std::string* Data = nullptr) {
    HKEY H = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &H) != ERROR_SUCCESS) return REG_NONE;
    DWORD Type = REG_NONE, Size = 0;
    // The first query passes no buffer and only learns the size; the second one fills a string
    // already grown to that size.
    RegQueryValueEx(H, Name.c_str(), nullptr, &Type, nullptr, &Size);
    if (Data) {
      Data->assign(Size, '\0');
      RegQueryValueEx(H, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Data->data()), &Size);
    }
    RegCloseKey(H);
    return Type;
  }
  // Stores the bytes exactly as given, whether or not they suit Type, which is how the damaged
  // stores are made. A REG_SZ caller must count the NUL itself, as in std::string("Far\0", 4).
  // Missing parent keys are created on the way. A failed ASSERT leaves only this helper, not the
  // calling test.
  static void SetRaw(const std::string& Key, const std::string& Name, DWORD Type, const std::string& Data) {
    HKEY H = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(H, Name.c_str(), 0, Type, reinterpret_cast<const BYTE*>(Data.data()),
                  static_cast<DWORD>(Data.size()));
    RegCloseKey(H);
  }
  static void SetInt(const std::string& Key, const std::string& Name, uint32_t V) {
    SetRaw(Key, Name, REG_DWORD, std::string(reinterpret_cast<const char*>(&V), 4));
  }
  // One solid colour over the whole 16 by 15 area, so a single pixel read back later is enough to
  // recognise the picture.
  static std::unique_ptr<TBitmap> Glyph() {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(16, 15);
    B->GetCanvas()->GetBrush()->SetColor(clRed);
    B->GetCanvas()->FillRect(TRect{0, 0, 16, 15});
    return B;
  }

  klv::testing::PrivateRegistry Registry{"bars-layout"};
  klv::testing::TempFolder Folder{"bars-layout-ini"};
  // Declared last and therefore destroyed first, before the folder and the registry object above.
  std::vector<std::unique_ptr<TLayoutForm>> Forms;
};

// Everything a user can change in a layout, on the first toolbar of F.
void Arrange(TLayoutForm& F, TBitmap* UserGlyph) {
  // Bar 0 is the main menu, so the first toolbar is at index 1.
  TkdBar* B = F.Manager->Bars()->GetItem(1);
  TkdBarItemLinks* L = B->ItemLinks();
  // The links start as Buttons[0], [1], [2]. Moving the last to the front gives [2], [0], [1], and
  // the link indexes below refer to this new order: 0 is Buttons[2], 1 is Buttons[0], 2 is
  // Buttons[1].
  L->GetItem(2)->SetIndex(0);
  B->SetCaption("Moved");
  B->SetDockingStyle(dsLeft);
  B->SetRow(3);
  B->SetFloatLeft(40);
  B->SetFloatTop(50);
  B->SetFloatClientWidth(120);
  B->SetFloatClientHeight(60);
  B->SetDockedLeft(7);
  B->OneOnRow = true;
  L->GetItem(2)->SetBeginGroup(true);
  L->GetItem(0)->SetUserCaption("Own caption");
  // The glyph is the one setting here that the two forms treat differently: the registry keeps it,
  // an INI file does not.
  L->GetItem(1)->SetUserGlyph(UserGlyph);
  L->GetItem(1)->SetUserPaintStyle(psCaptionGlyph);
  L->GetItem(2)->SetUserWidth(77);
  L->GetItem(1)->SetVisible(false);
  // Marked twice so that the use count ends at the initial count plus 2, which a reader that
  // merely resets the usage could not produce.
  L->GetItem(2)->MarkUsed(true);
  L->GetItem(2)->MarkUsed(true);
  F.Manager->Bars()->GetItem(2)->SetVisible(false);
  F.Manager->SetLargeIcons(true);
  F.Manager->SetMenuAnimations(maSlide);
  F.Manager->SetShowShortCutInHint(true);
  F.Manager->SetMenusShowRecentItemsFirst(false);
  // The sub-item had four links; three remain and the first is now Buttons[1]. A reader that added
  // stored links to the existing ones instead of replacing them would show up in the count.
  F.SubItems[0]->GetSubItemLinks()->Delete(0);
}

// Must be kept in step with Arrange. WithGlyph is true for a registry round trip and false for an
// INI one, where the glyph bit itself has to be gone too. The ASSERTs guard the indexed access
// after them and return from this function only.
void ExpectArranged(TLayoutForm& F, bool WithGlyph) {
  TkdBar* B = F.Manager->Bars()->GetItem(1);
  TkdBarItemLinks* L = B->ItemLinks();
  EXPECT_EQ(B->GetCaption(), "Moved");
  EXPECT_EQ(B->GetDockingStyle(), dsLeft);
  EXPECT_EQ(B->GetRow(), 3);
  EXPECT_EQ(B->GetFloatLeft(), 40);
  EXPECT_EQ(B->GetFloatTop(), 50);
  EXPECT_EQ(B->GetFloatClientWidth(), 120);
  EXPECT_EQ(B->GetFloatClientHeight(), 60);
  EXPECT_EQ(B->GetDockedLeft(), 7);
  EXPECT_TRUE(B->OneOnRow);
  EXPECT_TRUE(B->GetVisible());
  EXPECT_FALSE(F.Manager->Bars()->GetItem(2)->GetVisible());
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetItem(0)->GetItem(), F.Buttons[2]) << "link order";
  EXPECT_EQ(L->GetItem(1)->GetItem(), F.Buttons[0]);
  EXPECT_EQ(L->GetItem(2)->GetItem(), F.Buttons[1]);
  EXPECT_TRUE(L->GetItem(2)->GetStoredBeginGroup());
  EXPECT_EQ(L->GetItem(0)->GetUserCaption(), "Own caption");
  EXPECT_EQ(L->GetItem(1)->GetUserPaintStyle(), psCaptionGlyph);
  EXPECT_EQ(L->GetItem(2)->GetUserWidth(), 77);
  EXPECT_FALSE(L->GetItem(1)->GetVisible());
  // Index 0 is the front of the recent order, where the link marked last belongs.
  EXPECT_EQ(L->GetItem(2)->GetRecentIndex(), 0) << "recent order";
  // Compared with the manager's own initial count rather than a fixed number, so the check holds
  // whatever that initial value is.
  EXPECT_EQ(L->GetItem(2)->UseCount, F.Manager->CalcInitialUseCount() + 2) << "use count";
  EXPECT_EQ(L->GetItem(1)->GetUserDefine().Contains(udGlyph), WithGlyph);
  if (WithGlyph) {
    ASSERT_EQ(L->GetItem(1)->GetUserGlyph()->GetWidth(), 16);
    EXPECT_EQ(L->GetItem(1)->GetUserGlyph()->GetHeight(), 15);
    EXPECT_EQ(L->GetItem(1)->GetUserGlyph()->GetCanvas()->GetPixel(3, 4), clRed);
  }
  EXPECT_TRUE(F.Manager->GetLargeIcons());
  EXPECT_EQ(F.Manager->GetMenuAnimations(), maSlide);
  EXPECT_TRUE(F.Manager->GetShowShortCutInHint());
  EXPECT_FALSE(F.Manager->GetMenusShowRecentItemsFirst());
  ASSERT_EQ(F.SubItems[0]->GetSubItemLinks()->GetCount(), 3) << "sub-item links";
  EXPECT_EQ(F.SubItems[0]->GetSubItemLinks()->GetItem(0)->GetItem(), F.Buttons[1]);
}

// Each pass writes from one form and reads into a second, untouched one, so nothing can pass
// merely because it was still set in memory. Both have the same name, which the INI sections
// depend on.
TEST_F(LayoutStoreTest, RegistryAndIniRoundTripsRestoreTheArrangement) {
  auto G = Glyph();
  for (bool Ini : {false, true}) {
    SCOPED_TRACE(Ini ? "INI" : "registry");
    const std::string File = Folder.Path() + "/layout.ini";
    std::string Written;
    {
      TLayoutForm& F = Make();
      Arrange(F, G.get());
      if (Ini)
        F.Manager->WriteLayoutToIni(File);
      else
        F.Manager->WriteLayoutToRegistry(kPath);
    }
    TLayoutForm& Fresh = Make();
    if (Ini)
      Fresh.Manager->ReadLayoutFromIni(File);
    else
      Fresh.Manager->ReadLayoutFromRegistry(kPath);
    ExpectArranged(Fresh, !Ini);
    // Removes both forms of this pass before the next one makes two more with the same name.
    Forms.clear();
  }
}

TEST_F(LayoutStoreTest, RegistryValuesHaveTheirNamesTypesAndOrder) {
  TLayoutForm& F = Make(2, 3);
  auto G = Glyph();
  // Gives the bar a dock site so that the DockControl path has known contents to compare further
  // down.
  F.Manager->Bars()->GetItem(1)->SetDockControl(F.Dock);
  TkdBarItemLink* L = F.Manager->Bars()->GetItem(1)->ItemLinks()->GetItem(0);
  // Sets all four user properties, because the link's value list below expects one entry for each.
  // The sub-item's links, where none is set, show the shorter list.
  L->SetUserCaption("C");
  L->SetUserGlyph(G.get());
  L->SetUserPaintStyle(psCaption);
  L->SetUserWidth(50);
  F.Manager->WriteLayoutToRegistry(kPath);

  const std::string Root = kPath;
  EXPECT_EQ(ValueNames(Root),
            (std::vector<std::string>{"MenusShowRecentItemsFirst", "ShowFullMenusAfterDelay", "LargeIcons",
                                      "MenuAnimations", "ShowHint", "ShowShortCutInHint", "BarCount"}));
  EXPECT_EQ(TypeOf(Root, "LargeIcons"), REG_DWORD);
  EXPECT_EQ(TypeOf(Root, "BarCount"), REG_DWORD);
  EXPECT_EQ(ValueNames(Root + "\\Bar1"),
            (std::vector<std::string>{"Name", "Caption", "DockedDockingStyle", "DockedLeft", "DockedTop", "OneOnRow",
                                      "Row", "FloatLeft", "FloatTop", "FloatClientWidth", "FloatClientHeight",
                                      "DockControl", "DockingStyle", "Visible", "ItemLinkCount"}));
  std::string Data;
  EXPECT_EQ(TypeOf(Root + "\\Bar1", "Caption"), REG_SZ);
  EXPECT_EQ(TypeOf(Root + "\\Bar1", "DockControl", &Data), REG_SZ);
  // 16 characters and the terminating NUL make 17 bytes; the explicit length keeps the NUL in the
  // comparison.
  EXPECT_EQ(Data, std::string("LayoutForm.Dock1", 17)) << "the dock site as form.dock";
  EXPECT_EQ(ValueNames(Root + "\\Bar1\\ItemLink0"),
            (std::vector<std::string>{"ItemName", "BeginGroup", "UserDefine", "UserCaption", "UserGlyph",
                                      "UserPaintStyle", "UserWidth", "Visible", "UseCount", "RecentIndex"}));
  EXPECT_EQ(TypeOf(Root + "\\Bar1\\ItemLink0", "UserDefine", &Data), REG_BINARY);
  // The bits are caption 1, glyph 2, paint style 4 and width 8, together 15 or 0x0F.
  EXPECT_EQ(Data, std::string(1, '\x0F')) << "one byte, all four bits";
  EXPECT_EQ(TypeOf(Root + "\\Bar1\\ItemLink0", "UserGlyph", &Data), REG_BINARY);
  // A BMP file starts with a 14-byte file header and a 40-byte info header, so anything with
  // pixels is longer than 54 bytes. Stopping here also keeps the byte access below within the
  // data.
  ASSERT_GT(Data.size(), 54u);
  EXPECT_EQ(Data.substr(0, 2), "BM") << "a complete BMP file";
  // The file header holds the total size in little-endian order from offset 2. The low three bytes
  // are enough for any size below 16 MB.
  EXPECT_EQ(static_cast<uint8_t>(Data[2]) | static_cast<uint8_t>(Data[3]) << 8 | static_cast<uint8_t>(Data[4]) << 16,
            static_cast<int>(Data.size()));
  EXPECT_EQ(ValueNames(Root + "\\SubItem_Menu1"), (std::vector<std::string>{"ItemLinkCount"}));
  EXPECT_EQ(ValueNames(Root + "\\SubItem_Menu1\\ItemLink0"),
            (std::vector<std::string>{"ItemName", "BeginGroup", "UserDefine", "UseCount", "RecentIndex"}))
      << "no Visible for a sub-item's links";
}

// The stored bars are 0 the main menu, 1 and 2 the toolbars and 3 the user's own. The reading form
// has \"Added\" at 1, which pushes the toolbars to 2 and 3, so matching by name and matching by
// index give different results.
TEST_F(LayoutStoreTest, StoredBarsLandOnTheBarsOfTheirNamesWhereverTheyStandNow) {
  {
    TLayoutForm& F = Make(2, 3);
    F.Manager->Bars()->GetItem(1)->SetFloatLeft(11);
    F.Manager->Bars()->GetItem(2)->SetFloatLeft(22);
    TkdBar* Mine = F.Manager->Bars()->Add();
    Mine->SetCaption("Mine");
    Mine->SetFloatLeft(44);
    Mine->ItemLinks()->Add()->SetItem(F.Buttons[5]);
    F.Manager->WriteLayoutToRegistry(kPath);
  }
  // The program gained a toolbar before the stored ones and the user's own is not made yet.
  auto WithAddedBar = [&]() -> TLayoutForm& {
    // The size is taken before Make adds the form, so the names are LayoutForm1 and then
    // LayoutForm2. The differing names don't matter for a registry store.
    TLayoutForm& F = Make(2, 3, "LayoutForm" + std::to_string(Forms.size()));
    TkdBar* Added = F.Manager->Bars()->Add();
    Added->SetCaption("Added");
    Added->SetIndex(1);
    return F;
  };
  auto FloatLeftOf = [](TLayoutForm& F, const std::string& Name) {
    for (int32_t I = 0; I < F.Manager->Bars()->Count(); ++I)
      if (F.Manager->Bars()->GetItem(I)->Name == Name) return F.Manager->Bars()->GetItem(I)->GetFloatLeft();
    // A bar that isn't found gives -1, which can't be mistaken for the stored 11, 22 or 44.
    return -1;
  };
  TLayoutForm& Fresh = WithAddedBar();
  // Taken before the read, since the point is that reading leaves this value alone.
  const int32_t Untouched = FloatLeftOf(Fresh, "Added");
  Fresh.Manager->ReadLayoutFromRegistry(kPath);
  EXPECT_EQ(FloatLeftOf(Fresh, "Toolbar 1"), 11);
  EXPECT_EQ(FloatLeftOf(Fresh, "Toolbar 2"), 22);
  EXPECT_EQ(FloatLeftOf(Fresh, "Added"), Untouched) << "nothing stored for it";
  // Four bars stood on the form (main menu, Added and the two toolbars). The stored name \"Mine\"
  // matches none of them, so a fifth is appended at index 4.
  ASSERT_EQ(Fresh.Manager->Bars()->Count(), 5) << "the user's own bar is made again";
  EXPECT_EQ(FloatLeftOf(Fresh, "Mine"), 44);
  EXPECT_EQ(Fresh.Manager->Bars()->GetItem(4)->GetCaption(), "Mine");
  EXPECT_EQ(Fresh.Manager->Bars()->GetItem(4)->ItemLinks()->GetCount(), 1);

  // A store written before bars had their names stored goes by the index.
  for (const char* Bar : {"\\Bar0", "\\Bar1", "\\Bar2", "\\Bar3"}) {
    HKEY H = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (std::string(kPath) + Bar).c_str(), 0, KEY_ALL_ACCESS, &H),
              ERROR_SUCCESS);
    RegDeleteValue(H, "Name");
    RegCloseKey(H);
  }
  TLayoutForm& Old = WithAddedBar();
  Old.Manager->ReadLayoutFromRegistry(kPath);
  // Stored bar 1 with 11 now lands on Added, and stored bar 2 with 22 lands on Toolbar 1, which
  // stands at index 2.
  EXPECT_EQ(FloatLeftOf(Old, "Added"), 11) << "the bar now at the stored index";
  EXPECT_EQ(FloatLeftOf(Old, "Toolbar 1"), 22);
}

TEST_F(LayoutStoreTest, StandardStyleWritesNoPersonalizationAndNoUsage) {
  TLayoutForm& F = Make();
  F.Manager->SetStyle(bmsStandard);
  F.Manager->WriteLayoutToRegistry(kPath);
  const auto Main = ValueNames(kPath);
  EXPECT_EQ(std::count(Main.begin(), Main.end(), "MenusShowRecentItemsFirst"), 0);
  EXPECT_EQ(std::count(Main.begin(), Main.end(), "ShowFullMenusAfterDelay"), 0);
  const auto Link = ValueNames(std::string(kPath) + "\\Bar1\\ItemLink0");
  EXPECT_EQ(std::count(Link.begin(), Link.end(), "UseCount"), 0);
  EXPECT_EQ(std::count(Link.begin(), Link.end(), "RecentIndex"), 0);

  TLayoutForm& Other = Make(2, 3, "OtherForm");
  // Set to false beforehand so that a reader filling in true for the missing value would be
  // noticed.
  Other.Manager->SetMenusShowRecentItemsFirst(false);
  Other.Manager->ReadLayoutFromRegistry(kPath);
  EXPECT_FALSE(Other.Manager->GetMenusShowRecentItemsFirst()) << "left as it was";
}

TEST_F(LayoutStoreTest, ALinkWithoutANameIsCountedButNotWritten) {
  TLayoutForm& F = Make();
  auto* Anonymous = new TkdBarButton(F.Form.get());
  F.Manager->Bars()->GetItem(1)->ItemLinks()->Add()->SetItem(Anonymous);
  // Moves the nameless link from the end to index 1, so the gap in the stored keys falls in the
  // middle: ItemLink0, 2 and 3 exist while the count says 4.
  F.Manager->Bars()->GetItem(1)->ItemLinks()->GetItem(3)->SetIndex(1);
  F.Manager->WriteLayoutToRegistry(kPath);
  TRegistry R;
  ASSERT_TRUE(R.OpenKeyReadOnly(std::string(kPath) + "\\Bar1"));
  EXPECT_EQ(R.ReadInteger("ItemLinkCount"), 4);
  EXPECT_TRUE(R.KeyExists("ItemLink0"));
  EXPECT_FALSE(R.KeyExists("ItemLink1"));
  EXPECT_TRUE(R.KeyExists("ItemLink3"));
  R.CloseKey();
  F.Manager->ReadLayoutFromRegistry(kPath);
  TkdBarItemLinks* L = F.Manager->Bars()->GetItem(1)->ItemLinks();
  // The reader steps over the missing number and closes the gap, so stored link 2, Buttons[1],
  // becomes link 1.
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetItem(1)->GetItem(), F.Buttons[1]);
}

TEST_F(LayoutStoreTest, DockPathsResolveOnTheirForm) {
  TLayoutForm& F = Make();
  // A second form shows that the part before the dot can name a form other than the manager's own.
  TLayoutForm& Doc = Make(1, 1, "DocumentForm");
  EXPECT_EQ(DockControlPath(Doc.Dock), "DocumentForm.Dock1");
  EXPECT_EQ(F.Manager->FindDockControlByPath("DocumentForm.Dock1"), Doc.Dock);
  EXPECT_EQ(F.Manager->FindDockControlByPath("Dock1"), F.Dock) << "without a dot: the manager's own form";
  EXPECT_EQ(F.Manager->FindDockControlByPath("NoForm.Dock1"), nullptr);
  EXPECT_EQ(F.Manager->FindDockControlByPath("LayoutForm.Button1"), nullptr) << "not a dock site";
  EXPECT_EQ(F.Manager->FindDockControlByPath(""), nullptr);
}

TEST_F(LayoutStoreTest, OneRegistryFileWritePerLayoutWrite) {
  TLayoutForm& F = Make(5, 10);
  std::atomic<int> Writes{0};
  // The hook adds 1 for each call with step 0 and 0 for other steps, so Writes counts file writes
  // begun, not the steps within them.
  klv::platform::registry::SetWriteStepHookForTests([&](int Step) { Writes += Step == 0; });
  F.Manager->WriteLayoutToRegistry(kPath);
  // The hook refers to the local Writes, so it has to be removed before the test returns.
  klv::platform::registry::SetWriteStepHookForTests(nullptr);
  EXPECT_EQ(Writes, 1);
  EXPECT_EQ(klv::platform::RegistryPendingChanges(), 0u) << "and it is on the disk";
}

TEST_F(LayoutStoreTest, IniSectionsCarryTheFormAndManagerPrefix) {
  TLayoutForm& F = Make(1, 2);
  auto G = Glyph();
  F.Manager->Bars()->GetItem(1)->ItemLinks()->GetItem(0)->SetUserGlyph(G.get());
  const std::string File = Folder.Path() + "/x.ini";
  {
    std::ofstream Out(File);
    // Bar7 stands for a leftover of an earlier, larger layout and must disappear. The last section
    // differs from the manager's prefix only in case and must survive, as must the unrelated one.
    Out << "[Other]\r\nKey=1\r\n[LayoutForm.BarManager1.Bar7]\r\nRow=1\r\n[layoutform.BarManager1.Keep]\r\nA=1\r\n";
  }
  F.Manager->WriteLayoutToIni(File);
  TMemIniFile Ini(File);
  TStringList S;
  Ini.ReadSections(&S);
  std::vector<std::string> Sections;
  for (int32_t I = 0; I < S.GetCount(); ++I) Sections.push_back(S.Get(I));
  EXPECT_EQ(Sections,
            (std::vector<std::string>{
                "Other", "layoutform.BarManager1.Keep", "LayoutForm.BarManager1.Main", "LayoutForm.BarManager1.Bar0",
                "LayoutForm.BarManager1.Bar0.ItemLink0", "LayoutForm.BarManager1.Bar0.ItemLink1",
                "LayoutForm.BarManager1.Bar1", "LayoutForm.BarManager1.Bar1.ItemLink0",
                "LayoutForm.BarManager1.Bar1.ItemLink1", "LayoutForm.BarManager1.SubItem_Menu1",
                "LayoutForm.BarManager1.SubItem_Menu1.ItemLink0", "LayoutForm.BarManager1.SubItem_Menu1.ItemLink1",
                "LayoutForm.BarManager1.SubItem_Menu1.ItemLink2", "LayoutForm.BarManager1.SubItem_Menu1.ItemLink3",
                "LayoutForm.BarManager1.SubItem_Menu2", "LayoutForm.BarManager1.SubItem_Menu2.ItemLink0",
                "LayoutForm.BarManager1.SubItem_Menu2.ItemLink1", "LayoutForm.BarManager1.SubItem_Menu2.ItemLink2",
                "LayoutForm.BarManager1.SubItem_Menu2.ItemLink3"}))
      << "the old layout's sections erased, others (another case too) kept";
  TStringList Keys;
  Ini.ReadSection("LayoutForm.BarManager1.Bar1.ItemLink0", &Keys);
  // UserDefine announces a glyph, yet there is no UserGlyph key, and the caption, style and width
  // keys are absent because their bits are not set.
  EXPECT_EQ(Keys.GetText(), "ItemName\r\nBeginGroup\r\nUserDefine\r\nVisible\r\nUseCount\r\nRecentIndex\r\n");
  EXPECT_EQ(Ini.ReadString("LayoutForm.BarManager1.Bar1.ItemLink0", "UserDefine", ""), "2")
      << "the glyph bit as it stands, no glyph with it";
  EXPECT_EQ(Ini.ReadString("LayoutForm.BarManager1.Bar1", "Visible", ""), "1");

  TLayoutForm& Fresh = Make(1, 2, "LayoutForm2");
  // The section prefix comes from the form's name, so the form has to take the writer's name
  // before it can find these sections.
  Fresh.Form->SetName("LayoutForm");
  Fresh.Manager->ReadLayoutFromIni(File);
  EXPECT_FALSE(Fresh.Manager->Bars()->GetItem(1)->ItemLinks()->GetItem(0)->GetUserDefine().Contains(udGlyph))
      << "an INI read drops the glyph bit it has no glyph for";
}

// Row is what marks a section as a bar. Bar2 lies within BarCount and has a caption, but without
// Row it is ignored, and its bar is hidden like any other toolbar the store doesn't describe.
TEST_F(LayoutStoreTest, IniBarSectionWithoutRowIsNoBarAndNarrowWidthsGrow) {
  TLayoutForm& F = Make(2, 2);
  const std::string File = Folder.Path() + "/y.ini";
  {
    std::ofstream Out(File);
    Out << "[LayoutForm.BarManager1.Main]\r\nBarCount=3\r\n"
           "[LayoutForm.BarManager1.Bar1]\r\nRow=5\r\nVisible=1\r\nDockingStyle=2\r\nItemLinkCount=1\r\n"
           "[LayoutForm.BarManager1.Bar1.ItemLink0]\r\nItemName=button5\r\nUserDefine=8\r\nUserWidth=5\r\n"
           "[LayoutForm.BarManager1.Bar2]\r\nCaption=Not a bar\r\nVisible=1\r\n";
  }
  F.Manager->ReadLayoutFromIni(File);
  TkdBar* B1 = F.Manager->Bars()->GetItem(1);
  EXPECT_EQ(B1->GetRow(), 5);
  EXPECT_TRUE(B1->GetVisible());
  ASSERT_EQ(B1->ItemLinks()->GetCount(), 1);
  EXPECT_EQ(B1->ItemLinks()->GetItem(0)->GetItem(), F.Buttons[4]) << "names without regard to case";
  // The stored width of 5 is raised to 20 instead of being thrown away; UserDefine=8 is the width
  // bit that makes it count.
  EXPECT_EQ(B1->ItemLinks()->GetItem(0)->GetUserWidth(), 20);
  EXPECT_NE(F.Manager->Bars()->GetItem(2)->GetCaption(), "Not a bar");
  EXPECT_FALSE(F.Manager->Bars()->GetItem(2)->GetVisible()) << "hidden and not named by the store";
  EXPECT_TRUE(F.MainMenu->GetVisible());
}

TEST_F(LayoutStoreTest, AMainKeyWithoutBarCountChangesOnlyOptions) {
  TLayoutForm& F = Make();
  // Creates the key with this single value. Without BarCount the reader must not take the absence
  // of bar keys as a reason to hide bars or empty their links.
  SetInt(kPath, "LargeIcons", 1);
  F.Manager->ReadLayoutFromRegistry(kPath);
  EXPECT_TRUE(F.Manager->GetLargeIcons());
  for (int I = 0; I < F.Manager->Bars()->Count(); ++I) EXPECT_TRUE(F.Manager->Bars()->GetItem(I)->GetVisible());
  EXPECT_EQ(F.Manager->Bars()->GetItem(1)->ItemLinks()->GetCount(), 3);
}

// Stores left in a bad state by hand, by another version or by a crash.
TEST_F(LayoutStoreTest, DamagedRegistryStoresAreReadSoundly) {
  const std::string Root = kPath;
  // Store plants the values before the form exists and Check looks at the form after the read. An
  // ASSERT inside Check ends only that lambda, so the later cases still run.
  struct Case {
    const char* Name;
    std::function<void()> Store;
    std::function<void(TLayoutForm&)> Check;
  };
  const std::vector<Case> Cases = {
      {"a stored index beyond the bars appends bars up to it",
       [&] {
         // The form has bars 0 to 2, so a stored index of 5 means bars 3, 4 and 5 are added.
         SetInt(Root, "BarCount", 6);
         SetInt(Root + "\\Bar5", "Row", 9);
         SetRaw(Root + "\\Bar5", "Caption", REG_SZ, std::string("Far\0", 4));
       },
       [](TLayoutForm& F) {
         ASSERT_EQ(F.Manager->Bars()->Count(), 6);
         EXPECT_EQ(F.Manager->Bars()->GetItem(5)->GetCaption(), "Far");
         EXPECT_EQ(F.Manager->Bars()->GetItem(5)->GetRow(), 9);
       }},
      {"huge counts cost only the keys there are",
       [&] {
         SetInt(Root, "BarCount", 0x7FFFFFFF);
         SetInt(Root + "\\Bar1", "ItemLinkCount", 0x7FFFFFFF);
         // The higher number is written first, yet the expected order is Button9 and then Button1:
         // the number in the key decides, not the order of creation. Only two links result,
         // however large the count and the gap.
         SetRaw(Root + "\\Bar1\\ItemLink4000000", "ItemName", REG_SZ, std::string("Button1\0", 8));
         SetRaw(Root + "\\Bar1\\ItemLink2", "ItemName", REG_SZ, std::string("Button9\0", 8));
         // Below the stored BarCount, but filling the bars up to such an index would take two
         // billion of them, so the key is ignored.
         SetInt(Root + "\\Bar2000000000", "Row", 1);
       },
       [](TLayoutForm& F) {
         EXPECT_EQ(F.Manager->Bars()->Count(), 3) << "no bar for an index no layout could have written";
         TkdBarItemLinks* L = F.Manager->Bars()->GetItem(1)->ItemLinks();
         ASSERT_EQ(L->GetCount(), 2);
         EXPECT_EQ(L->GetItem(0)->GetItem(), F.Buttons[8]);
         EXPECT_EQ(L->GetItem(1)->GetItem(), F.Buttons[0]);
       }},
      {"a mistyped value is skipped, the others apply",
       [&] {
         SetRaw(Root, "LargeIcons", REG_SZ, std::string("yes\0", 4));
         SetInt(Root, "ShowHint", 0);
         SetInt(Root, "MenuAnimations", 77);
         SetInt(Root, "BarCount", 3);
         SetRaw(Root + "\\Bar1", "Row", REG_SZ, std::string("4\0", 2));
         // Typed as a DWORD but only two bytes long, so checking the type alone would not be
         // enough to reject it.
         SetRaw(Root + "\\Bar1", "DockingStyle", REG_DWORD, std::string("\x02\x00", 2));
         SetInt(Root + "\\Bar1", "FloatLeft", 33);
         SetInt(Root + "\\Bar1", "Visible", 1);
         // A well-formed path to a form that doesn't exist. The bar must still be shown and take
         // its other values.
         SetRaw(Root + "\\Bar1", "DockControl", REG_SZ, std::string("Nowhere.Dock\0", 13));
       },
       [](TLayoutForm& F) {
         EXPECT_FALSE(F.Manager->GetLargeIcons());
         EXPECT_FALSE(F.Manager->GetShowHint());
         EXPECT_EQ(F.Manager->GetMenuAnimations(), maNone);
         TkdBar* B = F.Manager->Bars()->GetItem(1);
         EXPECT_EQ(B->GetFloatLeft(), 33);
         EXPECT_NE(B->GetRow(), 4) << "a text is no row";
         EXPECT_TRUE(B->GetVisible());
       }},
      {"the main menu bar is never hidden",
       [&] {
         // Only Bar0 is described here, so this case also shows an undescribed toolbar being
         // hidden while the main menu ignores its stored Visible=0.
         SetInt(Root, "BarCount", 1);
         SetInt(Root + "\\Bar0", "Visible", 0);
       },
       [](TLayoutForm& F) {
         EXPECT_TRUE(F.MainMenu->GetVisible());
         EXPECT_FALSE(F.Manager->Bars()->GetItem(1)->GetVisible());
       }},
      {"only the four UserDefine bits are kept; a bad glyph is dropped",
       [&] {
         SetInt(Root, "BarCount", 2);
         SetInt(Root + "\\Bar1", "ItemLinkCount", 1);
         SetRaw(Root + "\\Bar1\\ItemLink0", "ItemName", REG_SZ, std::string("Button3\0", 8));
         // 0xF3 is 1111 0011: the upper four bits are dropped and 0011 leaves caption and glyph.
         // The glyph data starts with BM but is no bitmap, so its bit goes as well and only
         // udCaption remains.
         SetRaw(Root + "\\Bar1\\ItemLink0", "UserDefine", REG_BINARY, "\xF3");
         SetRaw(Root + "\\Bar1\\ItemLink0", "UserCaption", REG_SZ, std::string("Mine\0", 5));
         SetRaw(Root + "\\Bar1\\ItemLink0", "UserGlyph", REG_BINARY, "BMnonsense");
       },
       [](TLayoutForm& F) {
         TkdBarItemLink* L = F.Manager->Bars()->GetItem(1)->ItemLinks()->GetItem(0);
         ASSERT_NE(L, nullptr);
         EXPECT_EQ(L->GetUserDefine(), TkdBarUserDefines{udCaption});
         EXPECT_EQ(L->GetUserCaption(), "Mine");
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRegistry R;
    // Clears what the previous case stored, or its counts and bars would mix into this one. The
    // key may not exist yet, so the result is not looked at.
    R.DeleteKey(std::string("\\") + kPath);
    C.Store();
    TLayoutForm& F = Make();
    F.Manager->ReadLayoutFromRegistry(kPath);
    C.Check(F);
    Forms.clear();
  }
}

// Refusing leading zeros gives each index exactly one spelling, so \"07\" and \"7\" can't both
// claim the same bar or link. 2147483647 is the largest int32; one more is already refused, not
// wrapped to a negative number.
TEST_F(LayoutStoreTest, StoredIndexesAreDecimalWithoutLeadingZeros) {
  const struct {
    const char* Text;
    int32_t Index;
  } Cases[] = {{"0", 0},   {"17", 17}, {"2147483647", 2147483647}, {"2147483648", -1}, {"07", -1}, {"", -1},
               {"1a", -1}, {"-1", -1}, {"99999999999", -1}};
  for (const auto& C : Cases) EXPECT_EQ(ParseStoredIndex(C.Text), C.Index) << C.Text;
  EXPECT_EQ(NormalizeRegistryPath("A\\B\\"), "\\A\\B");
  EXPECT_EQ(NormalizeRegistryPath("\\A"), "\\A");
  EXPECT_EQ(NormalizeRegistryPath(""), "");
}

}  // namespace
