// The explorer combo box on a temporary home: typed POSIX paths and what Enter does with
// them, the box's folder and its report to linked trees, its defaults and size, and the
// pixels of its edge, button and icon.
#include "shell/VxExplorerCombo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "platform/uxtheme_fake.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerDropDowns.h"
#include "shell/VxShellAutoComplete.h"
#include "shell/VxSystemImageLists.h"
#include "treeview/ThemeSrv.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;
namespace pt = klv::platform::test;

namespace {

// Text that does not convert becomes "?", so a comparison with it fails and shows up in the test's
// output; ComboWide instead throws on malformed UTF-8 through value().
std::string ComboUtf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }
std::u16string ComboWide(const std::string& S) { return klv::platform::Utf8ToUtf16(S).value(); }

// A colour as ClientPixel gives it (0x00RRGGBB).
uint32_t Pixel(TColor C) {
  // ColorToRGB first turns system colours such as clBtnFace into real ones. A COLORREF keeps red
  // in its low byte, so the channels are put in the opposite order: 0x00563412 (red 0x12, green
  // 0x34, blue 0x56) gives 0x00123456.
  const COLORREF R = ColorToRGB(C);
  return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

// Lives outside the fixture because the recorder is a plain function without captures; a test that
// reads it clears it first.
std::vector<std::string> MessageBoxTexts;
// Stands in for the user: records "caption: text" in UTF-8 and answers OK at once, so no modal box
// waits for a click.
int RecordMessageBox(const char* Text, const char* Caption, UINT) {
  MessageBoxTexts.push_back(klv::platform::Cp1251ToUtf8(Caption) + ": " + klv::platform::Cp1251ToUtf8(Text));
  return IDOK;
}

class ExplorerCombo : public ControlTest {
 protected:
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(400, 300);
  // Owned by Form, which frees it; the pointer dangles once the form or the box itself is freed.
  TVxExplorerCombobox* Box = nullptr;
  std::vector<std::string> Invalid;

  std::string SavedHome;

  void SetUp() override {
    // "~" is $HOME, as the auto-complete reads it: here the namespace's home too.
    SavedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", Home.Path("").c_str(), 1);
    // The expected paths below lean on this layout: "a" holds the folders b and d and one file,
    // and in it only "d" begins with "d".
    Home.MakeDirs({"a/b/c", "a/d", "e"});
    Home.MakeFiles({"a/f1.txt", "top.txt"});
    Box = new TVxExplorerCombobox(Form.get());
    Box->SetParent(Form.get());
    Box->SetLeft(10);
    Box->SetTop(10);
    Form->Show();
    // Gathers the reported paths for the table test; the test of the warning box takes this
    // handler off first.
    Box->OnInvalidPath = [this](TCustomVxExplorerCombobox*, const std::u16string& Path) {
      Invalid.push_back(ComboUtf8(Path));
    };
  }
  void TearDown() override {
    // The form goes first, and the box with it, while HOME still names the temporary folder the
    // box was working in.
    Form.reset();
    setenv("HOME", SavedHome.c_str(), 1);
    ControlTest::TearDown();
  }
  void GoTo(const std::string& Rel) {
    // release() hands the PIDL to NS. NS may die at the end of this method because the box keeps a
    // copy of its own.
    TNamespace NS(Home.PIDL(Rel).release(), nullptr);
    Box->SetCurrentFolder(&NS);
  }
  // The box's folder relative to the home ("" for the home, "<none>" without a folder).
  std::string Folder() {
    TNamespace* NS = Box->GetCurrentFolder();
    if (!NS) return "<none>";
    // The home is compared as a PIDL before paths are cut, because its path has no trailing "/"
    // and so would not match the prefix below.
    if (PIDLsEqual(NS->AbsolutePIDL(), Home.PIDL("").get())) return "";
    if (NS->IsDesktop()) return "<desktop>";
    const std::string P = ComboUtf8(PIDLToPath(NS->AbsolutePIDL()));
    const std::string H = Home.Path("") + "/";
    // The prefix ends in "/", so only what lies inside the home is shortened: with the home
    // /tmp/h, /tmp/h/a/b becomes "a/b" but /tmp/h2 stays whole.
    return P.compare(0, H.size(), H) == 0 ? P.substr(H.size()) : P;
  }
  void Type(const std::string& Text) {
    // Calls the Enter action directly, without key messages, so no list of paths has to be closed
    // first.
    Box->Edit()->SetTextW(ComboWide(Text));
    Box->Edit()->GoToEnteredPath();
    Pump();  // the posted selection
  }
};

}  // namespace

TEST_F(ExplorerCombo, TypedTextsAreReadAsPosixPaths) {
  const std::string H = Home.Path("");
  const std::u16string Folder = ComboWide(Home.Path("a"));
  struct TCase {
    const char* Name;
    std::string Text;
    std::u16string Folder;
    std::string Path;  // the path it names
    int32_t Prefix;    // ExistingFolderPrefix
  };
  // The prefix is cut at a "/" and leaves out the part after the last one, even when that exists:
  // "b/c" gives 1 (just "b") although a/b/c is there, and "~/e/x" gives 3 ("~/e"). "~" holds no
  // "/" to cut at and gives -1, while "/no-such-dir/x" gives 0 for the root.
  const TCase Cases[] = {
      {"AbsoluteStaysAsItIs", H + "/a/b", u"", H + "/a/b", static_cast<int32_t>(H.size() + 2)},
      {"TildeIsTheHome", "~", Folder, H, -1},
      {"TildeSlashLiesInTheHome", "~/e/x", Folder, H + "/e/x", 3},
      {"RelativeLiesInTheBoxFolder", "b/c", Folder, H + "/a/b/c", 1},
      {"BackslashIsTheSeparator", "b\\c", Folder, H + "/a/b/c", 1},
      {"RelativeWithoutAFolderNamesNothing", "b/c", u"", "", -1},
      {"RootExistsBeforeAMissingRest", "/no-such-dir/x", u"", "/no-such-dir/x", 0},
      {"NothingExistsRelatively", "zz/yy", Folder, H + "/a/zz/yy", -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both functions get the same text and folder, so the path a text names and the prefix
    // measured in it are checked against one reading of the text.
    EXPECT_EQ(ComboUtf8(ResolvePosixPath(ComboWide(C.Text), C.Folder)), C.Path);
    EXPECT_EQ(ExistingFolderPrefix(ComboWide(C.Text), C.Folder), C.Prefix);
  }
}

TEST_F(ExplorerCombo, EnterGoesToTheFolderATextNamesOrReportsAndSelectsTheMissingRest) {
  const std::string H = Home.Path("");
  struct TCase {
    const char* Name;
    std::string From;      // the box's folder before
    std::string Text;      // typed
    std::string Folder;    // the box's folder after
    std::string Reported;  // the path reported, "" for none
    std::string Selected;  // the selected text afterwards
  };
  // After a successful Enter the edit holds the folder's name, all of it selected. After a failure
  // the typed text stays and the selection starts one past the existing prefix: "b/missing/x" has
  // prefix 1, so it starts at 2 with "missing/x"; "/no-such-dir/x" has 0 and starts at 1; "zz/yy"
  // has -1 and is selected from 0. "home" is no item of "a" and is found among the desktop's items
  // instead, so the edit shows that item's own spelling, "Home".
  const TCase Cases[] = {
      {"AbsoluteFolder", "", H + "/a/b", "a/b", "", "b"},
      {"RelativeToTheBoxFolder", "a", "b/c", "a/b/c", "", "c"},
      {"ParentStep", "a/b", "../d", "a/d", "", "d"},
      {"TypedBackslashes", "a", "b\\c", "a/b/c", "", "c"},
      {"HomeByTilde", "a/b", "~/e", "e", "", "e"},
      {"DesktopItemByName", "a", "home", "", "", "Home"},
      {"MissingFolderAndAFurtherName", "a", "b/missing/x", "a", "b/missing/x", "missing/x"},
      {"MissingAtTheRoot", "a", "/no-such-dir/x", "a", "/no-such-dir/x", "no-such-dir/x"},
      {"NothingExistsAtAll", "a", "zz/yy", "a", "zz/yy", "zz/yy"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GoTo(C.From);
    // The reports pile up over the loop, so each case starts with an empty list.
    Invalid.clear();
    Type(C.Text);
    EXPECT_EQ(Folder(), C.Folder);
    // Compares the whole list, so a second report of the same path would fail too. The report
    // carries the text as typed, not the path resolved in the box's folder.
    EXPECT_EQ(Invalid, C.Reported.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Reported});
    EXPECT_EQ(Box->Edit()->GetSelText(), C.Selected);
  }
}

TEST_F(ExplorerCombo, AnUnknownPathIsReportedWithTheProgramsName) {
  // Without a handler the edit shows its own warning, which is what this test reads.
  Box->OnInvalidPath = nullptr;
  Application->SetTitle("Kelvora");
  MessageBoxTexts.clear();
  // Must be in place before Enter is acted on, as the warning is shown from inside that call.
  pt::SetMessageBoxAnswer(&RecordMessageBox);
  GoTo("a");
  Type("nothing");
  ASSERT_EQ(MessageBoxTexts.size(), 1u);
  EXPECT_EQ(MessageBoxTexts[0],
            "Invalid Path: Kelvora can not find \"nothing\" Please check the spelling and try again.");
  EXPECT_EQ(Folder(), "a");
}

TEST_F(ExplorerCombo, EnterOnAFileOpensItAndLeavesTheBoxWithoutAFolder) {
  // The desktop's opener is a script that writes down what it was given.
  klv::testing::TempFolder Bin("combo-bin");
  const std::string Log = Bin.Path() + "/opened";
  {
    std::ofstream Script(Bin.Path() + "/xdg-open");
    // Log is written into the script as a fixed path, while \"$1\" stays for the shell to fill
    // with the script's first argument.
    Script << "#!/bin/sh\necho \"$1\" > " << Log << "\n";
  }
  // The script needs its execute permission, or a search of PATH would pass over it.
  std::filesystem::permissions(Bin.Path() + "/xdg-open", std::filesystem::perms::owner_all);
  const std::string OldPath = getenv("PATH") ? getenv("PATH") : "";
  // The script's folder goes in front, so it is found before an xdg-open installed on the machine;
  // the old PATH stays behind it for the shell's own needs.
  setenv("PATH", (Bin.Path() + ":" + OldPath).c_str(), 1);
  GoTo("a");
  Type("f1.txt");
  setenv("PATH", OldPath.c_str(), 1);
  EXPECT_EQ(Folder(), "<none>");
  // With no folder to take an icon from, ImageIndex falls back on the index stored when the file
  // was opened, so both give the same value.
  EXPECT_EQ(Box->GetFolderImageIndex(), SpecialIconIndex(4));
  EXPECT_EQ(Box->ImageIndex(), SpecialIconIndex(4));
  EXPECT_EQ(Box->Edit()->GetText(), "f1.txt") << "the typed text stays";
  EXPECT_FALSE(Box->Edit()->TextModified);
  std::string Opened;
  // The opener runs as a process of its own. The shell creates the log before echo writes to it,
  // so an existing but empty file means waiting on.
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    std::ifstream In(Log);
    return In && std::getline(In, Opened) && !Opened.empty();
  }));
  EXPECT_EQ(Opened, Home.Path("a/f1.txt"));
}

TEST_F(ExplorerCombo, SettingAFolderKeepsACopyReportsItAndTheLinkedTreeFollows) {
  auto* Tree = new TVxExplorerTree(Form.get());
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 50, 300, 250);
  // The tree is rooted at the temporary home so that a/b lies below its root, where it can be
  // found and selected.
  Tree->SetRootFolderCustomPath(ComboWide(Home.Path("")));
  Tree->SetActive(true);
  Tree->SetExplorerComboBox(Box);
  int Changes = 0;
  Box->OnFolderChange = [&](TCustomVxExplorerCombobox*, TNamespace*) { ++Changes; };

  TNamespace B(Home.PIDL("a/b").release(), nullptr);
  Box->SetCurrentFolder(&B);
  EXPECT_NE(Box->GetCurrentFolder(), &B) << "the box keeps a copy of its own";
  EXPECT_EQ(Changes, 1);
  ASSERT_NE(Tree->FirstSelectedNode(), nullptr);
  EXPECT_TRUE(PIDLsEqual(Tree->NamespaceOf(Tree->FirstSelectedNode())->AbsolutePIDL(), B.AbsolutePIDL()));
  EXPECT_EQ(Box->Edit()->GetText(), "b");

  // The check is on the object, not on the folder it names: passing the held object back leaves
  // the count at 1, while Same, a different object with an equal PIDL, raises it to 2.
  Box->SetCurrentFolder(Box->GetCurrentFolder());
  EXPECT_EQ(Changes, 1) << "the very object held changes nothing";
  TNamespace Same(Home.PIDL("a/b").release(), nullptr);
  Box->SetCurrentFolder(&Same);
  EXPECT_EQ(Changes, 2) << "another object of the same folder is set again";

  // Typing marks the text as the user's: the icon goes until the box sets a text again.
  Box->Edit()->SetFocus();
  pt::TypeText("x");
  pt::KeyPress(VK_ESCAPE);  // closes the list of paths the typing opened
  Pump();
  EXPECT_TRUE(Box->Edit()->TextModified);
  // The handler refers to the local Changes, so it comes off before the box is freed.
  Box->OnFolderChange = nullptr;
  // Box dangles from here on; TearDown touches only the form.
  TObject::Free(Box);
  EXPECT_EQ(Tree->GetExplorerComboBox(), nullptr) << "the tree forgets a freed box";
}

TEST_F(ExplorerCombo, ConstructionAndWindowGiveTheBoxItsDefaults) {
  // Without a parent the box has no window yet, so this part sees the constructor's values alone;
  // the folder is still null.
  auto* Fresh = new TVxExplorerCombobox(Form.get());
  EXPECT_EQ(Fresh->GetHeight(), 23);
  EXPECT_EQ(Fresh->GetWidth(), 300);
  EXPECT_EQ(Fresh->GetOptions(), (TKETComboOptions{vcoThemeAware, vcoSelectFolderInPopup}));
  EXPECT_EQ(Fresh->GetFolderImageIndex(), -1);
  EXPECT_TRUE(Fresh->Edit()->GetTabStop());
  EXPECT_FALSE(Fresh->GetControlStyle().Contains(csCaptureMouse));
  EXPECT_EQ(Fresh->GetCurrentFolder(), nullptr);
  Fresh->SetParent(Form.get());
  // Creating the window gives the box the desktop as its folder and makes the drop-downs, so the
  // checks on them have to come after this call.
  Fresh->HandleNeeded();
  ASSERT_NE(Fresh->GetCurrentFolder(), nullptr) << "a window without a folder shows the desktop";
  EXPECT_TRUE(Fresh->GetCurrentFolder()->IsDesktop());
  ASSERT_NE(Fresh->PopupExplorer(), nullptr);
  EXPECT_EQ(Fresh->PopupExplorer()->GetDropDownCount(), 8);
  EXPECT_EQ(Fresh->PopupExplorer()->GetComboBoxStyle(), cbsClassic);
  EXPECT_TRUE(Fresh->PopupExplorer()->Tree()->GetTreeOptions()->GetPaintOptions().Contains(toShowBackground));
  // The published faces of the two drop-downs and their stored defaults.
  struct TFace {
    const char* Name;
    TPopupDropDownOptions* Options;
    uint32_t Indent;
  };
  // Only the indent differs: the explorer tree steps its levels by 10 pixels, while the list of
  // paths is flat and needs none.
  const TFace Faces[] = {{"Explorer", Fresh->PopupExplorerOptions(), 10},
                         {"AutoComplete", Fresh->PopupAutoCompleteOptions(), 0}};
  for (const TFace& F : Faces) {
    SCOPED_TRACE(F.Name);
    ASSERT_NE(F.Options, nullptr);
    EXPECT_EQ(F.Options->GetAnimationSpeed(), 200);
    EXPECT_EQ(F.Options->GetAutoScrollTimeFast(), 10);
    EXPECT_EQ(F.Options->GetAutoScrollTimeSlow(), 200);
    EXPECT_EQ(F.Options->GetDefaultNodeHeight(), 17u);
    EXPECT_EQ(F.Options->GetDropDownCount(), 8);
    EXPECT_EQ(F.Options->GetIndent(), F.Indent);
    EXPECT_EQ(F.Options->GetColor(), clWindow);
    EXPECT_EQ(F.Options->GetOptions(), (TPopupOptions{poEnabled, poRespectSysAnimationFlag, poThemeAware}));
  }
  EXPECT_EQ(Fresh->PopupAutoCompleteOptions()->GetContents(),
            (TAutoCompleteContents{accCurrentDir, accMyComputer, accFileSysDirs, accFileSysFiles}));
  // Without vcoThemeAware neither drop-down draws with the visual styles.
  Fresh->SetOptions(TKETComboOptions{vcoSelectFolderInPopup});
  EXPECT_FALSE(Fresh->PopupExplorerOptions()->GetOptions().Contains(poThemeAware));
  EXPECT_FALSE(Fresh->PopupAutoCompleteOptions()->GetOptions().Contains(poThemeAware));
  // The set replaces the old options whole. The popup tree starts with toImages alone, so
  // toThreadedImages can only have come from this option.
  Fresh->SetOptions(TKETComboOptions{vcoPopupThreadedImages});
  EXPECT_TRUE(Fresh->PopupExplorer()->Tree()->HasImageOption(toThreadedImages));
}

TEST_F(ExplorerCombo, ALargerFontGrowsTheBoxAndASmallerOneNeverShrinksIt) {
  // A negative height is the character height in pixels, so -30 asks for a larger font than -8
  // does.
  Box->GetFont()->SetHeight(-30);
  EXPECT_EQ(Box->GetHeight(), Box->MinimumHeight());
  EXPECT_GT(Box->GetHeight(), 23);
  // Kept because the smaller font lowers what the box needs: the second check has to compare with
  // the height reached, not with MinimumHeight.
  const int32_t Grown = Box->GetHeight();
  Box->GetFont()->SetHeight(-8);
  EXPECT_EQ(Box->GetHeight(), Grown);
  // The edit lies between the icon and the button.
  const TRect Edit = Box->PartRect(cpEdit);
  EXPECT_EQ(Box->Edit()->GetLeft(), Edit.left);
  EXPECT_GT(Edit.left, Box->PartRect(cpImage).right);
  EXPECT_LT(Edit.right, Box->PartRect(cpButton).left);
}

TEST_F(ExplorerCombo, TheClassicBoxDrawsASunkenEdgeTheButtonAndTheFoldersIcon) {
  GoTo("a");
  Box->Repaint();
  Pump();
  HWND W = Box->GetHandle();
  const TRect Client = Box->GetClientRect();
  // The sunken edge: shadow at the top left, light at the bottom right.
  EXPECT_EQ(pt::ClientPixel(W, 0, 5), Pixel(clBtnShadow));
  EXPECT_EQ(pt::ClientPixel(W, Client.right - 1, 5), Pixel(clBtnHighlight));
  // The button: a face with the arrow's dark pixels in its middle.
  const TRect Button = Box->ButtonRect();
  // The classic edge takes two pixels on each side, so the button ends two pixels inside the
  // client area.
  EXPECT_EQ(Button.right, Client.right - 2);
  EXPECT_EQ(Button.left, Button.right - GetSystemMetrics(SM_CXVSCROLL));
  int Dark = 0;
  const int Cy = (Button.top + Button.bottom) / 2;
  // Counts the black pixels in the seven rows around the button's middle, leaving out two columns
  // at each side for the button's edge. Asking for more than three proves an arrow without fixing
  // its exact shape.
  for (int X = Button.left + 2; X < Button.right - 2; ++X)
    for (int Y = Cy - 3; Y <= Cy + 3; ++Y) Dark += pt::ClientPixel(W, X, Y) == 0;
  EXPECT_GT(Dark, 3);
  EXPECT_EQ(pt::ClientPixel(W, Button.left + 2, Button.top + 2), Pixel(clBtnFace));
  // The icon: something other than the window colour inside the image part; gone while
  // the text is the user's.
  const TRect Image = Box->PartRect(cpImage);
  // Reads the window afresh on each call, so the same count serves before and after typing.
  auto IconPixels = [&] {
    int N = 0;
    for (int X = Image.left; X < Image.right; ++X)
      for (int Y = Image.top; Y < Image.bottom; ++Y) N += pt::ClientPixel(W, X, Y) != Pixel(clWindow);
    return N;
  };
  EXPECT_GT(IconPixels(), 10);
  Box->Edit()->SetFocus();
  pt::TypeText("q");
  pt::KeyPress(VK_ESCAPE);
  Pump();
  Box->Repaint();
  Pump();
  EXPECT_EQ(IconPixels(), 0);
  // The picture is for looking at; nothing is compared with it.
  pt::SaveWindowPng(W, testing::TempDir() + "explorer_combo.png");
}

TEST_F(ExplorerCombo, TypingListsMatchingPathsWhileTheTextGoesOnIntoTheEdit) {
  GoTo("");
  Box->Edit()->SetFocus();
  Pump();
  // Typed into the home: the list holds the folder's items that begin with the text;
  // Down puts the first into the edit (caret at its end) and Enter goes there.
  // Backspace clears the selected text and opens the list; the rest is typed into it.
  pt::KeyPress(VK_BACK);
  // In this home only a/d begins with "a/d", so the first entry Down reaches is the folder checked
  // below.
  pt::TypeText("a/d");
  pt::KeyPress(VK_DOWN);
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Folder(), "a/d");
  EXPECT_FALSE(Box->AutoCompleteShown()) << "the box's own text opened no list again";
  EXPECT_EQ(Box->PopupAutoComplete()->Tree()->GetRootNode()->ChildCount, 0u) << "emptied on closing";

  // A handler that says it handled the list shows exactly its own strings.
  Box->PopupAutoComplete()->OnAutoCompleteUpdateList = [](TObject*, const std::u16string& Text, TWideStringList* List,
                                                          bool& Handled) {
    // The handler's strings keep their order: the first Down puts "zz-one" into the edit and the
    // second puts "two" there. Handled keeps the box's own matches out, so the list ends with two
    // rows.
    List->Add(Text + u"-one");
    List->Add(u"two");
    Handled = true;
  };
  // What the list held when it closed.
  uint32_t Rows = 0;
  std::string Text;
  int32_t Caret = -1;
  // The values are taken while the list closes, because its tree is emptied on closing and would
  // show no rows afterwards.
  Box->PopupAutoComplete()->OnRollUp = [&](TObject*, bool) {
    Rows = Box->PopupAutoComplete()->Tree()->GetRootNode()->ChildCount;
    Text = Box->Edit()->GetText();
    Caret = Box->Edit()->GetSelStart();
  };
  Box->Edit()->SetFocus();
  pt::TypeText("zz");
  pt::KeyPress(VK_DOWN);
  pt::KeyPress(VK_DOWN);
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Rows, 2u);
  EXPECT_EQ(Text, "two");
  EXPECT_EQ(Caret, 3) << "the caret at the end of the path";
  EXPECT_FALSE(Box->AutoCompleteShown());
  EXPECT_EQ(Folder(), "a/d") << "Escape goes nowhere";
  // The roll-up handler refers to this test's locals, and the box outlives them until TearDown.
  Box->PopupAutoComplete()->OnRollUp = nullptr;
  Box->PopupAutoComplete()->OnAutoCompleteUpdateList = nullptr;
}

TEST_F(ExplorerCombo, WithVisualStylesTheBoxDrawsTheEditAndButtonParts) {
  klv::platform::test::FakeTheme Theme;
  ASSERT_TRUE(LoadThemeLibrary());
  // The box's window was made in SetUp, before the fake theme was there; this message makes it
  // open its themes now.
  SendMessage(Box->GetHandle(), WM_THEMECHANGED, 0, 0);
  ASSERT_TRUE(Box->Themed());
  GoTo("a");
  Box->Repaint();
  Pump();
  HWND W = Box->GetHandle();
  // Puts the fake theme's colour into the channel order ClientPixel uses, as Pixel does for a
  // TColor.
  auto Part = [](const char16_t* Class, int PartId, int State) {
    const COLORREF C = klv::platform::test::FakeTheme::PartColor(Class, PartId, State);
    return static_cast<uint32_t>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
  };
  EXPECT_EQ(pt::ClientPixel(W, 0, 0), Part(u"edit", 1, 1)) << "the edit part frames the box";
  const TRect B = Box->ButtonRect();
  // With styles the button's distance from the edge is the theme's content margin, not the two
  // pixels of the classic edge.
  EXPECT_EQ(B.right, Box->GetClientRect().right - Theme.ContentMargin) << "inside the theme's content";
  EXPECT_EQ(pt::ClientPixel(W, (B.left + B.right) / 2, (B.top + B.bottom) / 2), Part(u"combobox", 1, 1));
  // Disabled: both parts take their disabled states.
  Box->SetEnabled(false);
  Box->Repaint();
  Pump();
  EXPECT_EQ(pt::ClientPixel(W, 0, 0), Part(u"edit", 1, 4));
  EXPECT_EQ(pt::ClientPixel(W, (B.left + B.right) / 2, (B.top + B.bottom) / 2), Part(u"combobox", 1, 4));
  // Without vcoThemeAware the classic look comes back.
  Box->SetEnabled(true);
  // Takes effect at once, without another WM_THEMECHANGED.
  Box->SetOptions(TKETComboOptions{vcoSelectFolderInPopup});
  EXPECT_FALSE(Box->Themed());
  Box->Repaint();
  Pump();
  EXPECT_EQ(pt::ClientPixel(W, 0, 5), Pixel(clBtnShadow));
  // The form and its box go before the theme library they may draw with is released.
  Form.reset();
  ReleaseThemeLibrary();
}
