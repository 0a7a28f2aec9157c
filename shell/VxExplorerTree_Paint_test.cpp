// Pixel tests of the explorer tree on the headless backend with a theme of solid-colour
// icons (testdata/shell-icons): a folder, an open folder, a file, a hidden item drawn
// ghosted, the link emblem over a symbolic link, and the text colours of folders and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxSystemImageLists.h"
#include "treeview/VxTrees_PaintInfo.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

namespace {

constexpr COLORREF Blue = 0x00FF0000, Green = 0x0000A000, Red = 0x000000FF, Yellow = 0x0000FFFF;
constexpr TColor FolderText = static_cast<TColor>(0x00FF00FF), FileText = static_cast<TColor>(0x00808000);

class TPaintedTree : public TVxExplorerTree {
 public:
  using TVxExplorerTree::PaintTreeArea;
  using TVxExplorerTree::TVxExplorerTree;
};

class ExplorerPaint : public ControlTest {
 protected:
  klv::shell::testing::TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(300, 200);
  TPaintedTree* Tree = nullptr;
  std::unique_ptr<TBitmap> Picture;

  void SetUp() override {
    klv::platform::shell::SetIconDirectoryForTest(std::string(klv::testing::SourceDir()) + "/testdata/shell-icons",
                                                  "KlvTest");
    FileIconInit(TRUE);
    SyncSysImages(true);
    Home.MakeDirs({"adir/x", "bopen/inner"});
    Home.MakeFiles({"c.txt", ".d.txt"});
    std::filesystem::create_symlink(Home.Path("c.txt"), Home.Path("elink"));
    Tree = new TPaintedTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->GetKETColors()->SetFolderTextColor(FolderText);
    Tree->GetKETColors()->SetFileTextColor(FileText);
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders, foHidden});
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    Form->Show();
    Tree->SetActive(true);
    PVxNode Top = Tree->GetRootNode()->FirstChild;
    for (PVxNode C = Tree->FirstChildOf(Top); C; C = Tree->NextSiblingOf(C))
      if (Name(C) == "bopen") Tree->SetExpanded(C, true);
    Picture = std::make_unique<TBitmap>();
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(300, 200);
    Tree->PaintTreeArea(Picture->GetCanvas(), TRect{0, 0, 300, 200}, TPoint{0, 0}, DefaultPaintPasses);
  }
  void TearDown() override {
    Form.reset();
    klv::platform::shell::SetIconDirectoryForTest("", "");
    ControlTest::TearDown();
  }
  std::string Name(PVxNode N) { return klv::platform::Utf16ToUtf8(Tree->CellText(N, NoColumn)).value_or("?"); }
  // The row of the node with that text.
  TRect Row(const std::string& Text) {
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = Tree->NextVisibleNode(N))
      if (Name(N) == Text) {
        TRect R = Tree->GetDisplayRect(N, NoColumn, false);
        R.left = 0;
        R.right = 300;
        return R;
      }
    ADD_FAILURE() << "no row " << Text;
    return TRect{0, 0, 0, 0};
  }
  int Count(const TRect& R, COLORREF C) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X)
        if (ColorToRGB(Picture->GetCanvas()->GetPixel(X, Y)) == C) ++N;
    return N;
  }
  template <class F>
  int CountWhere(const TRect& R, F Holds) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X)
        if (Holds(ColorToRGB(Picture->GetCanvas()->GetPixel(X, Y)))) ++N;
    return N;
  }
  // Pixels whose red is strong and whose other channels are not zero (red over white).
  int Reddish(const TRect& R) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) {
        const COLORREF P = ColorToRGB(Picture->GetCanvas()->GetPixel(X, Y));
        if (GetRValue(P) > 200 && GetGValue(P) > 40 && GetGValue(P) < 230 && GetGValue(P) == GetBValue(P)) ++N;
      }
    return N;
  }
};

}  // namespace

TEST_F(ExplorerPaint, EachKindOfItemShowsItsIcon) {
  struct TCase {
    const char* Row;
    COLORREF Icon;
  } Cases[] = {{"adir", Blue}, {"bopen", Green}, {"inner", Blue}, {"c.txt", Red}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Row);
    // A 16 x 16 icon, all but what the tree lines may cross.
    EXPECT_GE(Count(Row(C.Row), C.Icon), 200);
  }
  EXPECT_EQ(Count(Row("adir"), Green), 0) << "a closed folder shows no open icon";
}

TEST_F(ExplorerPaint, AHiddenItemIsGhostedAndALinkCarriesTheEmblem) {
  const TRect Hidden = Row(".d.txt");
  EXPECT_EQ(Count(Hidden, Red), 0) << "no full-strength icon pixel";
  EXPECT_GE(Reddish(Hidden), 150) << "the icon blended toward the background";
  const TRect Link = Row("elink");
  EXPECT_GE(Count(Link, Yellow), 20) << "the link emblem";
  EXPECT_GE(Count(Link, Red), 100) << "over the file's icon";
  EXPECT_EQ(Count(Row("c.txt"), Yellow), 0) << "no emblem on a plain file";
}

TEST_F(ExplorerPaint, FoldersAndFilesTakeTheirTextColours) {
  // Glyphs are smoothed: their pixels lean toward the text colour rather than match it.
  auto Magenta = [](COLORREF P) { return GetRValue(P) > GetGValue(P) + 60 && GetBValue(P) > GetGValue(P) + 60; };
  auto Teal = [](COLORREF P) {
    return GetGValue(P) > GetRValue(P) + 40 && GetBValue(P) > GetRValue(P) + 40 &&
           std::abs(int(GetGValue(P)) - int(GetBValue(P))) < 24;
  };
  // Only the text part of a row: right of the icon.
  auto Text = [&](const char* Name) {
    TRect R = Row(Name);
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = Tree->NextVisibleNode(N))
      if (this->Name(N) == Name) R.left = Tree->GetDisplayRect(N, NoColumn, true).left;
    return R;
  };
  EXPECT_GT(CountWhere(Text("adir"), Magenta), 10);
  EXPECT_EQ(CountWhere(Text("adir"), Teal), 0);
  EXPECT_GT(CountWhere(Text("c.txt"), Teal), 10);
  EXPECT_EQ(CountWhere(Text("c.txt"), Magenta), 0);
}

class ExplorerColumnsPaint : public ControlTest {};

// The system icons load the icon theme: a tree that has not shown (a panel behind another
// at start-up) goes without them until it is first painted, and takes the size asked for.
TEST_F(ExplorerColumnsPaint, ATreeTakesTheSystemIconsWhenFirstPainted) {
  struct TCase {
    const char* Name;
    bool Large;
  } Cases[] = {{"small", false}, {"large", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOwned<TForm> Form = PlainForm(300, 200);
    auto* Tree = new TPaintedTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
    if (C.Large) O->SetKETImageOptions(O->GetKETImageOptions() + toLargeImages);
    Tree->HandleNeeded();
    EXPECT_EQ(Tree->GetImages(), nullptr);
    Form->Show();
    UpdateWindow(Tree->GetHandle());
    EXPECT_EQ(Tree->GetImages(), C.Large ? LargeSysImages() : SmallSysImages());
    // Shown, a change of option applies at once.
    O->SetKETImageOptions(TKETImageOptions{});
    EXPECT_EQ(Tree->GetImages(), nullptr);
  }
}

// Shell columns of a file folder: the size reads from the right edge of its cell, the
// name from the left edge of its own.
TEST_F(ExplorerColumnsPaint, TheSizeColumnIsRightAligned) {
  klv::shell::testing::TTemporaryHome Home;
  Home.MakeFiles({"c.txt"});
  TOwned<TForm> Form = PlainForm(700, 120);
  auto* Tree = new TPaintedTree(Form.get());
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 0, 700, 120);
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  O->SetKETFolderOptions(O->GetKETFolderOptions() + toHideRootFolder);
  O->SetKETImageOptions(TKETImageOptions{});
  Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
  Form->Show();
  Tree->SetActive(true);
  Tree->SetColumnDetails(cdShellColumns);
  PVxNode File = Tree->GetRootNode()->FirstChild;
  ASSERT_TRUE(File);
  ASSERT_EQ(Tree->CellText(File, 1), u"1 KB");
  TBitmap Picture;
  Picture.SetPixelFormat(pf32bit);
  Picture.SetSize(700, 120);
  Tree->PaintTreeArea(Picture.GetCanvas(), TRect{0, 0, 700, 120}, TPoint{0, 0}, DefaultPaintPasses);
  // Dark (text) pixels in the quarter of a cell at one edge.
  auto Ink = [&](TColumnIndex Column, bool RightEdge) {
    const TRect Cell = Tree->GetDisplayRect(File, Column, false);
    const int32_t Quarter = (Cell.right - Cell.left) / 4;
    const int32_t From = RightEdge ? Cell.right - Quarter : Cell.left,
                  To = RightEdge ? Cell.right : Cell.left + Quarter;
    int N = 0;
    for (int Y = Cell.top; Y < Cell.bottom; ++Y)
      for (int X = From; X < To; ++X) {
        const COLORREF P = ColorToRGB(Picture.GetCanvas()->GetPixel(X, Y));
        if (GetRValue(P) + GetGValue(P) + GetBValue(P) < 300) ++N;
      }
    return N;
  };
  struct TCase {
    const char* Name;
    TColumnIndex Column;
    bool InkLeft, InkRight;
  } Cases[] = {{"size", 1, false, true}, {"name", 0, true, false}};
  for (const TCase& C : Cases) {
    EXPECT_EQ(Ink(C.Column, false) > 5, C.InkLeft) << C.Name;
    EXPECT_EQ(Ink(C.Column, true) > 5, C.InkRight) << C.Name;
  }
}

TEST_F(ExplorerColumnsPaint, TheHeaderBandShowsTheColumnsOnceBuilt) {
  klv::shell::testing::TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(400, 100);
  auto* Tree = new TPaintedTree(Form.get());
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 0, 400, 100);
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
  Form->Show();
  Tree->SetActive(true);
  klv::classlib::testutil::Pump();
  // Dark pixels (edges and titles) in the band, in window coordinates.
  auto Dark = [&] {
    const TRect& Band = Tree->GetHeader()->HeaderRect();
    int N = 0;
    for (int Y = Band.top; Y < Band.bottom; ++Y)
      for (int X = Band.left; X < Band.right; ++X) {
        const uint32_t P = pt::WindowPixel(Tree->Handle(), X, Y);
        if (((P >> 16) & 255) + ((P >> 8) & 255) + (P & 255) < 200) ++N;
      }
    return N;
  };
  for (TColumnDetailType Kind : {cdShellColumns, cdKETColumns}) {
    Tree->SetColumnDetails(cdUser);
    Tree->SetColumnDetails(Kind);
    klv::classlib::testutil::Pump();
    EXPECT_GT(Dark(), 200) << static_cast<int>(Kind);
  }
}
