// Icons and types: the icon theme is looked up, the built-in icons stand in without one,
// indexes stay put while FileIconInit redraws them, the link emblem is an overlay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Surface.h"
#include "platform/shell_test_util.h"
#include "platform/win32.h"
#include "platform/win32_shell.h"

using namespace klv::platform::shell;
using klv::testing::ShellSandbox;

namespace {

// A one-theme icon directory whose folder icon is a solid colour.
struct TestTheme {
  // Root of the icon tree. Tests hand it to SetIconDirectoryForTest together with the theme's
  // directory name, "Test".
  std::string Base;
  explicit TestTheme(const std::string& Root) : Base(Root + "/icons") {
    // Parents are listed before their children because mkdir creates one level at a time. Its
    // results are ignored here; a missing directory would show up when Folder writes its PNGs.
    for (const std::string& D : {Base, Base + "/Test", Base + "/Test/16x16", Base + "/Test/16x16/places",
                                 Base + "/Test/32x32", Base + "/Test/32x32/places"})
      mkdir(D.c_str(), 0755);
    // The two directories named here must match the ones made above and the paths Folder writes
    // to.
    ShellSandbox::Write(Base + "/Test/index.theme",
                        "[Icon Theme]\nName=Test\nDirectories=16x16/places,32x32/places\n"
                        "[16x16/places]\nSize=16\nType=Fixed\n[32x32/places]\nSize=32\nType=Fixed\n");
  }
  // Writes the same colour at both sizes, over the files of an earlier call. This changes the
  // theme on disk; the tests call FileIconInit(TRUE) afterwards to have it read. The ASSERT leaves
  // this helper alone, not the calling test.
  void Folder(COLORREF Colour) const {
    for (int Size : {16, 32}) {
      klv::platform::Surface S(Size, Size);
      S.Fill(klv::platform::ColorRefToPixel(Colour));
      ASSERT_TRUE(klv::platform::WritePng(
          S, Base + "/Test/" + std::to_string(Size) + "x" + std::to_string(Size) + "/places/folder.png"));
    }
  }
};

// The colour of the middle pixel of an image of a system list drawn on white.
COLORREF Middle(HIMAGELIST List, int Index, UINT Style = ILD_TRANSPARENT) {
  // The 32x32 canvas holds an icon of either list. The icon is drawn at the origin and its own
  // size picks the sample point: (8, 8) for a 16-pixel icon, (16, 16) for a 32-pixel one.
  HDC DC = CreateCompatibleDC(nullptr);
  BITMAPINFO BI{};
  BI.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  HBITMAP B = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = SelectObject(DC, B);
  RECT R{0, 0, 32, 32};
  // Transparent parts of the icon let this white through, so an image that draws nothing in the
  // middle reads as white and cannot match the colours expected by the tests.
  FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(List, Index, DC, 0, 0, Style);
  int W = 0, H = 0;
  ImageList_GetIconSize(List, &W, &H);
  const COLORREF C = GetPixel(DC, W / 2, H / 2);
  // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
  // is still selected.
  SelectObject(DC, Old);
  DeleteObject(B);
  DeleteDC(DC);
  return C;
}

// Asks for the icon by PIDL, so the first argument is an item list cast to a string pointer. With
// SHGFI_SYSICONINDEX the return value is the image list itself and the index arrives in Info; a
// zero return becomes index -1 and a null list. Extra selects the variant, and 0 means the large
// icon.
int IconOf(const std::string& Path, UINT Extra, HIMAGELIST* List) {
  LPITEMIDLIST P = PathToPidl(Path);
  SHFILEINFOW Info{};
  const DWORD_PTR R =
      SHGetFileInfoW(reinterpret_cast<LPCWSTR>(P), 0, &Info, sizeof Info, SHGFI_PIDL | SHGFI_SYSICONINDEX | Extra);
  ILFree(P);
  *List = reinterpret_cast<HIMAGELIST>(R);
  return R ? Info.iIcon : -1;
}

}  // namespace

TEST(ShellIcons, ThemeIconsAreReloadedInPlaceUnderTheSameIndex) {
  ShellSandbox Box;
  TestTheme Theme(Box.Root());
  Theme.Folder(RGB(10, 200, 30));
  // The directory is set before FileIconInit(TRUE), so that the reload reads this theme.
  SetIconDirectoryForTest(Theme.Base, "Test");
  FileIconInit(TRUE);
  mkdir((Box.Home + "/dir").c_str(), 0755);
  HIMAGELIST Small = nullptr, Large = nullptr;
  const int Index = IconOf(Box.Home + "/dir", SHGFI_SMALLICON, &Small);
  ASSERT_GE(Index, 0);
  // Extra is 0 here, which asks for the large list. Callers can keep one index per item and use it
  // with either size, so both lists have to be filled in step.
  EXPECT_EQ(IconOf(Box.Home + "/dir", 0, &Large), Index) << "one index in both lists";
  EXPECT_NE(Small, Large);
  EXPECT_EQ(Middle(Small, Index), RGB(10, 200, 30));
  EXPECT_EQ(Middle(Large, Index), RGB(10, 200, 30));
  // New PNGs under the old names, then a reload. Index and list handle are compared with the ones
  // from before, and the last check draws through the old pair: code that kept them must see the
  // new picture without asking again.
  Theme.Folder(RGB(200, 20, 20));
  FileIconInit(TRUE);
  HIMAGELIST Again = nullptr;
  EXPECT_EQ(IconOf(Box.Home + "/dir", SHGFI_SMALLICON, &Again), Index);
  EXPECT_EQ(Again, Small);
  EXPECT_EQ(Middle(Small, Index), RGB(200, 20, 20));
  // The icon directory is not tied to Box, so the test changes it again and reloads the icons
  // before it ends.
  SetIconDirectoryForTest("", "");
  FileIconInit(TRUE);
}

TEST(ShellIcons, BuiltInIconsStandInWithoutATheme) {
  ShellSandbox Box;
  // Nothing creates this directory, so the theme lookup has nothing to find.
  SetIconDirectoryForTest(Box.Root() + "/no-icons", "None");
  FileIconInit(TRUE);
  mkdir((Box.Home + "/dir").c_str(), 0755);
  ShellSandbox::Write(Box.Home + "/page.html", "<p>");
  HIMAGELIST Small = nullptr;
  const int Folder = IconOf(Box.Home + "/dir", SHGFI_SMALLICON, &Small);
  const int File = IconOf(Box.Home + "/page.html", SHGFI_SMALLICON, &Small);
  EXPECT_NE(Folder, File);
  // The sample point is pixel (8, 8) of the small icon. Both colour checks depend on what the
  // built-in drawings have there, so moving a shape can break them even if its colour stays.
  EXPECT_EQ(Middle(Small, Folder), RGB(240, 200, 80)) << "the built-in folder";
  EXPECT_EQ(Middle(Small, File), RGB(180, 180, 180)) << "the built-in document's text line";
  HIMAGELIST Open = nullptr;
  // The open folder is a separate image with its own index, not a drawing style of the closed one.
  EXPECT_NE(IconOf(Box.Home + "/dir", SHGFI_SMALLICON | SHGFI_OPENICON, &Open), Folder);
  SetIconDirectoryForTest("", "");
  FileIconInit(TRUE);
}

TEST(ShellIcons, LinksCarryTheEmblemOverlay) {
  ShellSandbox Box;
  // Without a theme the emblem is the built-in one, whose edge colour is checked at the end.
  SetIconDirectoryForTest(Box.Root() + "/no-icons", "None");
  FileIconInit(TRUE);
  const std::string Dir = Box.Home + "/l";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/target.txt", "x");
  ASSERT_EQ(symlink("target.txt", (Dir + "/link.txt").c_str()), 0);
  IShellFolder* D = nullptr;
  SHGetDesktopFolder(&D);
  LPITEMIDLIST DirPidl = PathToPidl(Dir);
  IShellIconOverlay* Overlay = nullptr;
  IShellFolder* F = nullptr;
  // An absolute PIDL is relative to the desktop, so the desktop folder can bind it in one step.
  ASSERT_EQ(D->BindToObject(DirPidl, nullptr, IShellFolder::IID, reinterpret_cast<void**>(&F)), S_OK);
  ASSERT_EQ(F->QueryInterface(IShellIconOverlay::IID, reinterpret_cast<void**>(&Overlay)), S_OK);
  struct Case {
    const char* Name;
    HRESULT Hr;
    int Index;
  };
  // The link expects S_OK with overlay 1; the plain file expects S_FALSE with -1.
  for (const Case& C : {Case{"link.txt", S_OK, 1}, Case{"target.txt", S_FALSE, -1}}) {
    LPITEMIDLIST Abs = PathToPidl(Dir + "/" + C.Name);
    // 99 is neither expected index, so a call that leaves Index untouched fails the check.
    int Index = 99;
    // The folder expects a child item, so the last item of the absolute PIDL is passed. It points
    // into Abs, which must therefore be freed after the call.
    EXPECT_EQ(Overlay->GetOverlayIndex(ILFindLastID(Abs), &Index), C.Hr) << C.Name;
    EXPECT_EQ(Index, C.Index) << C.Name;
    ILFree(Abs);
  }
  // Overlay 1 of the system lists is the emblem: its corner shows over any icon.
  HIMAGELIST Small = nullptr;
  // The plain file's icon is used on purpose: the emblem can then come from the overlay style
  // alone.
  const int File = IconOf(Dir + "/target.txt", SHGFI_SMALLICON, &Small);
  HDC DC = CreateCompatibleDC(nullptr);
  BITMAPINFO BI{};
  BI.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  HBITMAP B = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = SelectObject(DC, B);
  RECT R{0, 0, 16, 16};
  FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(Small, File, DC, 0, 0, ILD_TRANSPARENT);
  // Pixel (0, 15) is the bottom left corner of the 16x16 icon. It is read before the overlay is
  // drawn to have something to compare with.
  const COLORREF Plain = GetPixel(DC, 0, 15);
  // INDEXTOOVERLAYMASK puts the overlay number into bits 8 and up of the style, so 1 becomes
  // 0x100. The same icon is drawn over itself without a new fill, which leaves the emblem as the
  // difference.
  ImageList_Draw(Small, File, DC, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
  EXPECT_NE(GetPixel(DC, 0, 15), Plain);
  EXPECT_EQ(GetPixel(DC, 0, 15), RGB(40, 80, 160)) << "the emblem's edge";
  SelectObject(DC, Old);
  DeleteObject(B);
  DeleteDC(DC);
  Overlay->Release();
  F->Release();
  D->Release();
  ILFree(DirPidl);
  SetIconDirectoryForTest("", "");
  FileIconInit(TRUE);
}

TEST(ShellIcons, TypeNamesComeFromTheNameAlone) {
  ShellSandbox Box;
  struct Case {
    const char16_t* Name;
    DWORD Attributes;
    bool Empty;
  };
  // No file needs to exist: the type is guessed from the name.
  for (const Case& C : {Case{u"x.html", FILE_ATTRIBUTE_NORMAL, false}, Case{u"dir", FILE_ATTRIBUTE_DIRECTORY, false}}) {
    // SHGFI_USEFILEATTRIBUTES makes the passed attributes stand in for the file's own, which is
    // how "dir" counts as a folder without being on disk.
    SHFILEINFOW Info{};
    ASSERT_TRUE(SHGetFileInfoW(C.Name, C.Attributes, &Info, sizeof Info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES));
    EXPECT_EQ(std::u16string(Info.szTypeName).empty(), C.Empty);
  }
  // The Computer folder is virtual and has no path to pass, so its type is asked for by PIDL. The
  // caller owns that PIDL and frees it below.
  LPITEMIDLIST Computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer), S_OK);
  SHFILEINFOW Info{};
  ASSERT_TRUE(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Computer), 0, &Info, sizeof Info, SHGFI_PIDL | SHGFI_TYPENAME));
  EXPECT_EQ(std::u16string(Info.szTypeName), u"System Folder");
  ILFree(Computer);
}
