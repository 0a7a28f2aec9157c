// The image list box: records in step with the rows, the "SaveStrings" property,
// the item height and the drawing of images and the selection frame.
#include "dataeditors/dximctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Streams.h"

namespace {

using namespace klv::classlib::testutil;

class ImageListBoxTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 300, 10, 10);
    List = new TkdImageListBox(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(10, 10, 200, 200);
  }
  // The records joined with "|".
  std::string Records() const {
    std::string S;
    for (int32_t I = 0; I < List->GetRecords()->GetCount(); ++I) S += (I ? "|" : "") + List->GetRecords()->Get(I);
    return S;
  }
  TOwned<TForm> Form;
  TkdImageListBox* List = nullptr;
};

TEST_F(ImageListBoxTest, RecordsStayWithTheirRowsThroughEveryListChange) {
  TStrings* Items = List->GetItems();
  List->AddItem("a", 1);
  List->AddItem("b", 2);
  List->AddItem("c", 3);
  List->SetItemValue(1, "vb");
  EXPECT_EQ(Records(), "1,|2,vb|3,");
  Items->Put(1, "B");  // replacing the text keeps the record
  EXPECT_EQ(List->GetImageIndex(1), 2);
  EXPECT_EQ(List->GetItemValue(1), "vb");
  List->MoveItem(0, 2);  // carried along
  EXPECT_EQ(Items->GetCommaText(), "B,c,a");
  EXPECT_EQ(Records(), "2,vb|3,|1,");
  Items->Move(0, 1);  // through Items alone the record is lost
  EXPECT_EQ(Records(), "3,||1,");
  List->InsertItem(-5, "top", 7);
  List->InsertItem(99, "end", 8);
  EXPECT_EQ(Items->GetCommaText(), "top,c,B,a,end");
  EXPECT_EQ(Records(), "7,|3,||1,|8,");
  Items->Delete(1);
  EXPECT_EQ(Records(), "7,||1,|8,");
  Items->Delete(0);
  Items->Insert(0, "other");  // a new row where one was deleted: not the old record
  EXPECT_EQ(Records(), "||1,|8,");
  List->SetImageIndex(0, 7);
  EXPECT_THROW(List->MoveItem(0, 9), EStringListError);
  EXPECT_EQ(Records(), "7,||1,|8,");  // nothing changed
  EXPECT_EQ(Items->GetCount(), 4);
  Items->Clear();  // clearing empties the records
  EXPECT_EQ(List->GetRecords()->GetCount(), 0);
}

TEST_F(ImageListBoxTest, ASortedListKeepsEachRecordWithItsItem) {
  for (const char* S : {"pear", "apple"}) List->AddItem(S, S[0] == 'p' ? 1 : 2);
  List->SetSorted(true);
  EXPECT_EQ(List->GetItems()->GetCommaText(), "apple,pear");
  EXPECT_EQ(Records(), "2,|1,");
  List->AddItem("fig", 3);
  List->InsertItem(0, "kiwi", 4);  // a sorted list places it by its text
  EXPECT_EQ(List->GetItems()->GetCommaText(), "apple,fig,kiwi,pear");
  EXPECT_EQ(Records(), "2,|3,|4,|1,");
  // A text already there adds no row: its record takes the new image, and the next row
  // added still starts from its own.
  List->AddItem("fig", 5);
  List->GetItems()->Add("lime");
  EXPECT_EQ(List->GetItems()->GetCommaText(), "apple,fig,kiwi,lime,pear");
  EXPECT_EQ(Records(), "2,|5,|4,||1,");
  List->AddItem("date", -1);  // no image: an empty record, as for a plain Add
  EXPECT_EQ(Records(), "2,||5,|4,||1,");
}

TEST_F(ImageListBoxTest, ReadingAndWritingRecords) {
  List->GetItems()->Add("x");  // a row with an empty record
  EXPECT_EQ(List->GetImageIndex(0), -1);
  EXPECT_EQ(List->GetImageIndex(5), -1);  // no record at all
  EXPECT_EQ(List->GetItemValue(5), "");
  EXPECT_THROW(List->GetImageIndex(-1), EStringListError);
  List->SetItemValue(0, "v,w");  // no image yet: "-1," and the value
  EXPECT_EQ(Records(), "-1,v,w");
  EXPECT_EQ(List->GetItemValue(0), "v,w");  // only the first comma separates
  struct TCase {
    const char* Record;
    int32_t Image;
    const char* Value;
  } const Cases[] = {{"", -1, ""},
                     {"5", -1, ""},
                     {",v", -1, "v"},
                     {"12,", 12, ""},
                     {"-3,a,b", -3, "a,b"},
                     // Near the image-only form, which the records keep as a number: each
                     // reads back as written.
                     {"-0,", 0, ""},
                     {"01,", 1, ""},
                     {"7,,", 7, ","},
                     {"2147483647,", 2147483647, ""},
                     {"-2147483648,", INT32_MIN, ""}};
  for (const TCase& C : Cases) {
    List->GetRecords()->Put(0, C.Record);
    EXPECT_EQ(List->GetRecords()->Get(0), C.Record);
    EXPECT_EQ(List->GetImageIndex(0), C.Image) << C.Record;
    EXPECT_EQ(List->GetItemValue(0), C.Value) << C.Record;
  }
  List->GetRecords()->Put(0, "pic,v");  // not a number: reading raises
  EXPECT_THROW(List->GetImageIndex(0), EConvertError);

  // A long value stays whole, also when the image changes.
  const std::string Long(5000, 'q');
  List->GetRecords()->Put(0, "1,");
  List->SetItemValue(0, Long);
  List->SetImageIndex(0, 2);
  EXPECT_EQ(List->GetItemValue(0), Long);
  EXPECT_EQ(List->GetImageIndex(0), 2);
}

TEST_F(ImageListBoxTest, SaveStringsRoundTripsAndADamagedListChangesNothing) {
  List->AddItem("a", 1);
  List->SetItemValue(0, std::string(300, 'z'));  // a long string value
  List->GetRecords()->Add("");                   // surplus records are kept
  List->GetRecords()->Add("4,x");
  TMemoryStream S;
  List->WriteSaveStrings(&S);
  auto* Other = new TkdImageListBox(Form.get());
  Other->GetRecords()->Add("old");
  S.SetPosition(0);
  Other->ReadSaveStrings(&S);
  EXPECT_TRUE(Other->GetRecords()->Equals(List->GetRecords()));

  TMemoryStream Empty;
  (new TkdImageListBox(Form.get()))->WriteSaveStrings(&Empty);
  EXPECT_EQ(Empty.GetSize(), 2);  // written even without records

  const std::string Damaged[] = {std::string("\x01\x06\x05"
                                             "ab",
                                             5),
                                 std::string("\x02", 1), std::string("\x01\x0C\xFF\xFF\xFF\x7F", 6),
                                 std::string("\x01\x07\x00", 3)};
  for (const std::string& D : Damaged) {
    TMemoryStream M;
    M.WriteBuffer(D.data(), static_cast<int32_t>(D.size()));
    M.SetPosition(0);
    EXPECT_THROW(Other->ReadSaveStrings(&M), EReadError);
    EXPECT_TRUE(Other->GetRecords()->Equals(List->GetRecords()));
  }
}

TEST_F(ImageListBoxTest, ItemHeightFollowsFontAndImagesUnlessSet) {
  const int32_t Auto = List->TListBox::GetItemHeight();
  EXPECT_GT(Auto, 10);
  List->SetItemHeight(9);
  EXPECT_EQ(List->GetItemHeight(), 0);
  List->SetItemHeight(30);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 30);
  List->SetItemHeight(0);
  TImageList Images(16, 40);
  List->SetImageList(&Images);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 42);
  List->SetImageList(nullptr);
  EXPECT_EQ(List->TListBox::GetItemHeight(), Auto);
}

TEST_F(ImageListBoxTest, ItemHeightFollowsChangesOfItsImageList) {
  const int32_t Auto = List->TListBox::GetItemHeight();
  auto* Images = new TImageList(Form.get());
  Images->SetHeight(40);
  List->SetImageList(Images);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 42);
  Images->SetHeight(24);  // the list's own change, not a new list
  EXPECT_EQ(List->TListBox::GetItemHeight(), 26);
  Images->SetHeight(4);
  EXPECT_EQ(List->TListBox::GetItemHeight(), Auto);
  List->SetItemHeight(30);  // an own height stays whatever the images do
  Images->SetHeight(50);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 30);
  List->SetItemHeight(0);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 52);

  // Another list: the first one's changes no longer reach the box.
  TImageList Other(16, 20);
  List->SetImageList(&Other);
  EXPECT_EQ(Images->ChangeLinkCount(), 0);
  Images->SetHeight(60);
  EXPECT_EQ(List->TListBox::GetItemHeight(), 22);
  List->SetImageList(Images);
  // A freed list leaves the box without images and without a link to it.
  TObject::Free(Images);
  EXPECT_EQ(List->GetImageList(), nullptr);
  EXPECT_EQ(List->ImageChangeLink()->GetSender(), nullptr);
  EXPECT_EQ(List->TListBox::GetItemHeight(), Auto);
  Other.SetHeight(30);
  EXPECT_EQ(List->TListBox::GetItemHeight(), Auto);
}

TEST_F(ImageListBoxTest, AddedImagesRepaintTheRowsThatShowThem) {
  TImageList Images(8, 8);
  List->AddItem("a", 0);
  List->SetImageList(&Images);
  Form->Show();
  Pump();
  // Row 0 names image 0, which does not exist yet: no image cell is drawn.
  TRect R = List->ItemRect(0);
  const TRect Cell = List->ImageCell(R);
  auto CellHasRed = [&] {
    HDC DC = GetDC(List->GetHandle());
    bool Red = false;
    for (int32_t Y = Cell.top; Y < Cell.bottom && !Red; ++Y)
      for (int32_t X = Cell.left; X < Cell.right && !Red; ++X) Red = GetPixel(DC, X, Y) == RGB(255, 0, 0);
    ReleaseDC(List->GetHandle(), DC);
    return Red;
  };
  EXPECT_FALSE(CellHasRed());
  TBitmap Bmp;
  Bmp.SetSize(8, 8);
  Bmp.GetCanvas()->GetBrush()->SetColor(clRed);
  Bmp.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
  Images.Add(&Bmp, nullptr);
  Pump();
  EXPECT_TRUE(CellHasRed()) << "the change of the list repaints the box";
}

TEST_F(ImageListBoxTest, ImageCellKeepsTheAspectRatioAndImagesOfNoHeightGetNone) {
  const TRect R = Rect(0, 0, 100, 18);
  const TRect L = TkdCustomImageListBox::ImageCellFor(R, 32, 16, dxliLeft);
  EXPECT_EQ(RectText(L), "1,1,35,17");  // (18 - 2) * 32 / 16 = 32 wide, + 2
  EXPECT_EQ(RectText(TkdCustomImageListBox::ImageCellFor(R, 32, 16, dxliRight)), "65,1,99,17");
  EXPECT_EQ(RectWidth(TkdCustomImageListBox::ImageCellFor(R, 32, 0, dxliLeft)), 0);
}

// A 16 x 16 image list with one red and one green image.
struct TTwoImages {
  TImageList Images{16, 16};
  TTwoImages() {
    for (TColor C : {clRed, clLime}) {
      TBitmap B;
      B.SetSize(16, 16);
      B.GetCanvas()->GetBrush()->SetColor(C);
      B.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
      Images.Add(&B, nullptr);
    }
  }
};

TEST_F(ImageListBoxTest, TheSelectedImageGetsARaisedFrameAndStaysOutOfTheHighlight) {
  TTwoImages Two;
  List->SetImageList(&Two.Images);
  List->AddItem("first", 0);
  List->AddItem("second", 1);
  List->GetItems()->Add("no picture");
  List->GetRecords()->Put(2, "pic,x");  // an image field that is no number draws no image
  List->SetItemIndex(1);
  Form->Show();
  Pump();
  HWND H = List->Handle();
  const int32_t Rh = List->TListBox::GetItemHeight();
  const TRect Row1 = List->ItemRect(1);
  const TRect Cell = List->ImageCell(Row1);
  EXPECT_EQ(List->GetFramedItem(), 1);
  const auto Swap = [](COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); };
  // Inside the cell the green image; its right and bottom edges dark, left and top light.
  const int Mx = (Cell.left + Cell.right) / 2, My = (Cell.top + Cell.bottom) / 2;
  EXPECT_EQ(pt::ClientPixel(H, Mx, My), 0x00FF00u);
  EXPECT_EQ(pt::ClientPixel(H, Cell.right - 1, My), Swap(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(pt::ClientPixel(H, Mx, Cell.bottom - 1), Swap(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(pt::ClientPixel(H, Cell.left, My), Swap(GetSysColor(COLOR_3DLIGHT)));
  // The highlight starts two pixels right of the cell.
  EXPECT_EQ(pt::ClientPixel(H, Cell.right + 2, Row1.top + 1), Swap(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_NE(pt::ClientPixel(H, Cell.right, Row1.top + 1), Swap(GetSysColor(COLOR_HIGHLIGHT)));
  // Row 0 shows its red image without a frame; row 2 (no number) no image at all.
  EXPECT_EQ(pt::ClientPixel(H, Mx, My - Rh), 0xFF0000u);
  EXPECT_EQ(pt::ClientPixel(H, Mx, My + Rh), 0xFFFFFFu);
}

// Every row's text is drawn in the control's font, the first one too: rows with the same
// text and image show the same pixels.
TEST_F(ImageListBoxTest, TheFirstRowIsDrawnInTheControlsFontLikeTheOthers) {
  TTwoImages Two;
  struct Row {
    const char* Name;
    TImageList* Images;
  };
  const Row Rows[] = {{"without images", nullptr}, {"with images", &Two.Images}};
  List->GetFont()->SetName("Sans");
  List->GetFont()->SetSize(8);
  List->GetFont()->SetStyle(TFontStyles());
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    List->SetImageList(R.Images);
    List->Clear();
    for (int32_t I = 0; I < 3; ++I) List->AddItem("Wg lines", 0);
    Form->Show();
    List->Invalidate();
    Pump();
    HWND H = List->Handle();
    const TRect First = List->ItemRect(0), Second = List->ItemRect(1);
    ASSERT_EQ(RectHeight(First), RectHeight(Second));
    int32_t Differ = 0, Ink = 0;
    const uint32_t Background = pt::ClientPixel(H, Second.right - 2, Second.top + 1);
    for (int32_t Y = 0; Y < RectHeight(First); ++Y)
      for (int32_t X = First.left; X < First.right; ++X) {
        const uint32_t Later = pt::ClientPixel(H, X, Second.top + Y);
        if (pt::ClientPixel(H, X, First.top + Y) != Later) ++Differ;
        if (Later != Background) ++Ink;
      }
    EXPECT_GT(Ink, 20) << "the later row shows its text";
    EXPECT_EQ(Differ, 0);
  }
}

// With Columns the items run down one column and on into the next: their places, the item
// under a point, Left and Right moving a column (scrolling a column at a time), the
// horizontal scroll bar, and the text drawn in its column.
TEST_F(ImageListBoxTest, ColumnsLayTheItemsOutSideBySide) {
  List->SetItemHeight(20);
  for (int32_t I = 0; I < 25; ++I) List->AddItem("Wg " + std::to_string(I), -1);
  List->SetColumns(2);
  Form->Show();
  Pump();
  const int32_t W = List->GetClientWidth() / 2, R = List->GetClientHeight() / 20;
  ASSERT_GE(R, 3);
  ASSERT_LT(2 * R, 25) << "more items than the two columns show";
  struct TCase {
    const char* Name;
    int32_t Index;
    TRect Rect;
  } const Places[] = {{"first", 0, TRect{0, 0, W, 20}},
                      {"last of the first column", R - 1, TRect{0, (R - 1) * 20, W, R * 20}},
                      {"first of the second column", R, TRect{W, 0, 2 * W, 20}},
                      {"third of the second column", R + 2, TRect{W, 40, 2 * W, 60}}};
  for (const TCase& C : Places) {
    const TRect Got = List->ItemRect(C.Index);
    EXPECT_EQ((std::vector<int32_t>{Got.left, Got.top, Got.right, Got.bottom}),
              (std::vector<int32_t>{C.Rect.left, C.Rect.top, C.Rect.right, C.Rect.bottom}))
        << C.Name;
    EXPECT_EQ(List->ItemAtPos(TPoint{C.Rect.left + 5, C.Rect.top + 5}, true), C.Index) << C.Name;
  }
  // The second column's row shows its text.
  HWND H = List->Handle();
  const uint32_t Back = pt::ClientPixel(H, 2 * W - 2, 41);
  int Ink = 0;
  for (int32_t Y = 40; Y < 60; ++Y)
    for (int32_t X = W; X < W + 40; ++X) Ink += pt::ClientPixel(H, X, Y) != Back;
  EXPECT_GT(Ink, 20);
  // Right moves a column on, past the shown ones by scrolling a column.
  List->SetFocus();
  List->SetItemIndex(1);
  pt::KeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(List->GetItemIndex(), R + 1);
  EXPECT_EQ(List->GetTopIndex(), 0);
  pt::KeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(List->GetItemIndex(), 2 * R + 1);
  EXPECT_EQ(List->GetTopIndex(), R);
  pt::KeyPress(VK_LEFT);
  pt::KeyPress(VK_LEFT);
  Pump();
  EXPECT_EQ(List->GetItemIndex(), 1);
  EXPECT_EQ(List->GetTopIndex(), 0);
  // The scroll bar goes across, a column a step.
  SendMessage(H, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(List->GetTopIndex(), R);
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(H, SB_HORZ, &Si));
  EXPECT_EQ(Si.nPos, 1);
  EXPECT_EQ(Si.nMax, (25 + R - 1) / R - 1);
  EXPECT_EQ(static_cast<int32_t>(Si.nPage), 2);
  // Back to one column: the items run down again.
  List->SetColumns(0);
  Pump();
  EXPECT_EQ(List->ItemRect(R).left, 0);
  EXPECT_EQ(List->ItemRect(0).right, List->GetClientWidth());
}

// TabWidth (dialog units, four to an average character) places the tab stops of the
// items' text; unset, the tabs stand every eight characters.
TEST_F(ImageListBoxTest, TabWidthPlacesTheTabStopsOfTheText) {
  List->AddItem("\tW", -1);
  List->GetFont()->SetName("Sans");
  List->GetFont()->SetSize(8);
  Form->Show();
  Pump();
  HWND H = List->Handle();
  HDC DC = GetDC(H);
  HGDIOBJ Old = SelectObject(DC, List->GetFont()->GetHandle());
  TEXTMETRICA Tm{};
  GetTextMetrics(DC, &Tm);
  SelectObject(DC, Old);
  ReleaseDC(H, DC);
  const int32_t Ave = Tm.tmAveCharWidth;
  ASSERT_GT(Ave, 0);
  // The left edge of the text's ink in the first row.
  auto InkStart = [&] {
    List->Invalidate();
    Pump();
    const TRect Row = List->ItemRect(0);
    const uint32_t Back = pt::ClientPixel(H, Row.right - 2, Row.top + 1);
    for (int32_t X = Row.left; X < Row.right; ++X)
      for (int32_t Y = Row.top + 1; Y < Row.bottom - 1; ++Y)
        if (pt::ClientPixel(H, X, Y) != Back) return X;
    return -1;
  };
  const struct {
    const char* Name;
    int32_t TabWidth, Chars;
  } Cases[] = {{"unset: eight characters", 0, 8}, {"four characters", 16, 4}, {"twenty characters", 80, 20}};
  for (const auto& C : Cases) {
    List->SetTabWidth(C.TabWidth);
    const int32_t X = InkStart();
    // The text starts a pixel in (and a wide letter may start a pixel into its cell).
    EXPECT_NEAR(X, 1 + C.Chars * Ave, 3) << C.Name;
  }
}

// Ctl3D: a sunken frame, or without it a single line; ParentCtl3D follows the parent's
// until Ctl3D is set on the list itself.
TEST_F(ImageListBoxTest, Ctl3DFramesItSunkenOrWithALineAndFollowsTheParent) {
  auto* Panel = new TPanel(Form.get());
  Panel->SetParent(Form.get());
  Panel->SetBounds(0, 0, 280, 280);
  List->SetParent(Panel);
  Form->Show();
  Pump();
  auto Sunken = [&] {
    const LONG Ex = GetWindowLong(List->Handle(), GWL_EXSTYLE), St = GetWindowLong(List->Handle(), GWL_STYLE);
    EXPECT_NE(((Ex & WS_EX_CLIENTEDGE) != 0), ((St & WS_BORDER) != 0)) << "one frame or the other";
    return (Ex & WS_EX_CLIENTEDGE) != 0;
  };
  EXPECT_TRUE(List->GetCtl3D());
  EXPECT_TRUE(List->GetParentCtl3D());
  EXPECT_TRUE(Sunken());
  const int32_t SunkenWidth = List->GetClientWidth();
  const struct {
    const char* Name;
    std::function<void()> Act;
    bool Ctl3D, ParentCtl3D;
  } Steps[] = {
      {"the parent's look taken", [&] { Panel->SetCtl3D(false); }, false, true},
      {"set on the list", [&] { List->SetCtl3D(true); }, true, false},
      {"the parent's changes no longer followed", [&] { Panel->SetCtl3D(true), Panel->SetCtl3D(false); }, true, false},
      {"following the parent again", [&] { List->SetParentCtl3D(true); }, false, true},
  };
  for (const auto& S : Steps) {
    S.Act();
    Pump();
    EXPECT_EQ(List->GetCtl3D(), S.Ctl3D) << S.Name;
    EXPECT_EQ(List->GetParentCtl3D(), S.ParentCtl3D) << S.Name;
    EXPECT_EQ(Sunken(), S.Ctl3D) << S.Name;
    // The single line takes a pixel a side, the sunken frame two.
    EXPECT_EQ(List->GetClientWidth(), S.Ctl3D ? SunkenWidth : SunkenWidth + 2) << S.Name;
  }
}

// Dragged as a dock client, the list docks into the site it is dropped on, its
// OnStartDock and OnEndDock around the drag.
TEST_F(ImageListBoxTest, ADockDragDocksItWithItsEvents) {
  auto* Site = new TPanel(Form.get());
  Site->SetParent(Form.get());
  Site->SetBounds(220, 10, 70, 200);
  Site->SetDockSite(true);
  List->SetBounds(10, 10, 100, 100);
  List->SetDragKind(dkDock);
  std::vector<std::string> Heard;
  List->OnStartDock = [&](TObject*, TDragDockObject*&) { Heard.push_back("start"); };
  List->OnEndDock = [&](TObject*, TObject* Target, int32_t, int32_t) {
    Heard.push_back(Target == Site ? "end on the site" : "end elsewhere");
  };
  Form->Show();
  Pump();
  const TPoint From = ScreenPoint(List, 5, 5), Into = ScreenPoint(Site, 30, 100);
  pt::MouseMove(From.x, From.y);
  pt::MouseMove(From.x + 20, From.y);
  pt::MouseMove(Into.x, Into.y);
  pt::MouseUp(Into.x, Into.y);
  List->BeginDrag(true);
  Pump();
  EXPECT_EQ(Heard, (std::vector<std::string>{"start", "end on the site"}));
  EXPECT_EQ(List->GetHostDockSite(), Site);
}

class ImageComboBoxTest : public ControlTest {};

// The combo box keeps its records in step with its items, as the list box does.
TEST_F(ImageComboBoxTest, RecordsFollowEveryChangeOfTheItems) {
  TOwned<TForm> Form = PlainForm(200, 100, 10, 10);
  auto* Combo = new TkdImageComboBox(Form.get());
  Combo->SetParent(Form.get());
  TStrings* Items = Combo->GetItems();
  auto Records = [&] {
    std::string S;
    for (int32_t I = 0; I < Combo->GetRecords()->GetCount(); ++I) S += (I ? "|" : "") + Combo->GetRecords()->Get(I);
    return S;
  };
  auto Fill = [&] {
    Items->Clear();
    Combo->SetSorted(false);
    for (const char* S : {"pear", "apple", "fig"}) Items->Add(S);
    for (int32_t I = 0; I < 3; ++I) Combo->SetImageIndex(I, I + 1);
  };
  struct Case {
    const char* Name;
    std::function<void()> Change;
    const char* Items;
    const char* Records;
  };
  const Case Cases[] = {
      {"add", [&] { Items->Add("kiwi"); }, "pear,apple,fig,kiwi", "1,|2,|3,|"},
      {"insert", [&] { Items->Insert(1, "kiwi"); }, "pear,kiwi,apple,fig", "1,||2,|3,"},
      {"replace", [&] { Items->Put(1, "plum"); }, "pear,plum,fig", "1,|2,|3,"},
      {"delete", [&] { Items->Delete(0); }, "apple,fig", "2,|3,"},
      {"exchange", [&] { Items->Exchange(0, 2); }, "fig,apple,pear", "3,|2,|1,"},
      {"move", [&] { Items->Move(0, 2); }, "apple,fig,pear", "2,|3,|"},
      {"sort", [&] { Combo->SetSorted(true); }, "apple,fig,pear", "2,|3,|1,"},
      {"reset", [&] { Items->Clear(); }, "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fill();
    ASSERT_EQ(Records(), "1,|2,|3,");
    C.Change();
    EXPECT_EQ(Items->GetCommaText(), C.Items);
    EXPECT_EQ(Records(), C.Records);
  }
}

TEST_F(ImageComboBoxTest, AFreedImageListIsForgotten) {
  TOwned<TForm> Form = PlainForm(200, 100, 10, 10);
  auto* Combo = new TkdImageComboBox(Form.get());
  auto* Images = new TImageList(Form.get());
  Combo->SetImageList(Images);
  TObject::Free(Images);
  EXPECT_EQ(Combo->GetImageList(), nullptr);
}

TEST_F(ImageComboBoxTest, TheFieldShowsTheCurrentImageRaisedWhileFocusedAndTheListDrawsItsRows) {
  TTwoImages Two;
  TOwned<TForm> Form = PlainForm(300, 200, 10, 10);
  auto* Combo = new TkdImageComboBox(Form.get());
  Combo->SetParent(Form.get());
  Combo->SetBounds(10, 10, 200, 24);
  auto* Other = new TButton(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(10, 100, 80, 24);
  Combo->SetImageList(&Two.Images);
  Combo->SetColor(clWhite);
  for (const char* S : {"first", "second"}) Combo->GetItems()->Add(S);
  Combo->SetImageIndex(0, 0);
  Combo->SetImageIndex(1, 1);
  Combo->SetItemIndex(1);
  EXPECT_EQ(Combo->GetStyle(), csOwnerDrawFixed);
  Form->Show();
  Pump();
  HWND H = Combo->Handle();
  const auto Swap = [](COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); };
  // The field's cell (the client area less the frame pixel and the button).
  const TRect C = Combo->GetClientRect();
  const TRect Field = Rect(C.left + 1, C.top + 1, C.right - GetSystemMetrics(SM_CXVSCROLL) - 1, C.bottom - 1);
  const TRect Cell = TkdCustomImageComboBox::ImageCellFor(Field, 16, 16, dxliLeft);
  const int My = (Cell.top + Cell.bottom) / 2;
  struct TCase {
    const char* Name;
    bool Focused;
    bool Raised;
  } const Cases[] = {{"focused", true, true}, {"not focused", false, false}};
  for (const TCase& T : Cases) {
    (T.Focused ? static_cast<TWinControl*>(Combo) : Other)->SetFocus();
    Combo->Invalidate();
    Pump();
    EXPECT_EQ(pt::ClientPixel(H, (Cell.left + Cell.right) / 2, My), 0x00FF00u) << T.Name;  // the second image
    EXPECT_EQ(pt::ClientPixel(H, Cell.right - 1, My) == Swap(GetSysColor(COLOR_3DDKSHADOW)), T.Raised) << T.Name;
  }
  // The dropped list's rows are drawn by the same drawing, each with its own index.
  std::vector<int32_t> Drawn;
  Combo->OnDrawItem = [&](TObject*, int32_t Index, TRect) { Drawn.push_back(Index); };
  Combo->SetFocus();
  Combo->SetDroppedDown(true);
  Pump();
  EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), 0), Drawn.end());
  EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), 1), Drawn.end());
  Combo->SetDroppedDown(false);
  Pump();
}

TEST_F(ImageComboBoxTest, TheRowHeightStartsFromTheFontsHeightAndTheImages) {
  TTwoImages Two;
  TOwned<TForm> Form = PlainForm(200, 100, 10, 10);
  auto* Combo = new TkdImageComboBox(Form.get());
  Combo->SetParent(Form.get());
  Combo->GetFont()->SetHeight(-11);
  Combo->UpdateItemHeight();
  const int32_t Before = Combo->GetRowHeight();  // -11 + 2 is no height: unchanged
  struct TCase {
    const char* Name;
    TImageList* Images;
    int32_t Own;
    int32_t Row;
  } const Cases[] = {
      {"no images: kept", nullptr, 0, Before},
      {"images 16 high", &Two.Images, 0, 18},
      {"own height below 10 is automatic", &Two.Images, 9, 18},
      {"own height", &Two.Images, 30, 30},
  };
  for (const TCase& C : Cases) {
    Combo->SetImageList(C.Images);
    Combo->SetItemHeight(C.Own);
    EXPECT_EQ(Combo->GetItemHeight(), C.Own >= 10 ? C.Own : 0) << C.Name;
    EXPECT_EQ(Combo->GetRowHeight(), C.Row) << C.Name;
  }
}

TEST_F(ImageComboBoxTest, AssignCarriesTheSettingsBetweenListAndComboBox) {
  TTwoImages Two;
  TOwned<TForm> Form = PlainForm(200, 100, 10, 10);
  auto* List = new TkdImageListBox(Form.get());
  List->SetImageList(&Two.Images);
  List->AddItem("one", 1);
  List->SetItemValue(0, "v");
  List->SetAlignment(taCenter);
  List->SetVertAlignment(tvaBottom);
  List->SetImageAlign(dxliRight);
  List->SetMultiLines(true);
  List->SetItemHeight(25);
  auto* Combo = new TkdImageComboBox(Form.get());
  Combo->Assign(List);
  auto* Back = new TkdImageListBox(Form.get());
  Back->Assign(Combo);
  for (auto* Got : {static_cast<TPersistent*>(Combo), static_cast<TPersistent*>(Back)}) {
    auto Check = [&](auto* X) {
      EXPECT_EQ(X->GetImageList(), &Two.Images);
      EXPECT_EQ(X->GetItems()->GetCommaText(), "one");
      EXPECT_EQ(X->GetImageIndex(0), 1);
      EXPECT_EQ(X->GetItemValue(0), "v");
      EXPECT_EQ(X->GetAlignment(), taCenter);
      EXPECT_EQ(X->GetVertAlignment(), tvaBottom);
      EXPECT_EQ(X->GetImageAlign(), dxliRight);
      EXPECT_TRUE(X->GetMultiLines());
      EXPECT_EQ(X->GetItemHeight(), 25);
    };
    if (auto* Cb = dynamic_cast<TkdImageComboBox*>(Got))
      Check(Cb);
    else
      Check(static_cast<TkdImageListBox*>(Got));
  }
}

}  // namespace
