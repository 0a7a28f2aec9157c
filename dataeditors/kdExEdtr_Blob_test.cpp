// The blob editor and its popup: icons, where the popup goes and its grip corner, the
// memo edited and saved or cancelled, read-only and popup-less kinds.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"

namespace {

using namespace klv::classlib::testutil;

TEST(BlobIconTest, KindAndEmptiness) {
  struct TCase {
    TkdBlobEditKind Kind;
    int32_t Full;
  } const Cases[] = {{bekMemo, 3}, {bekPict, 5}, {bekOle, 7}, {bekBlob, 1}};
  for (const TCase& C : Cases) {
    EXPECT_EQ(BlobIconIndex(C.Kind, false), C.Full);
    EXPECT_EQ(BlobIconIndex(C.Kind, true), C.Full - 1);
  }
}

TEST(BlobPlacementTest, OpensAwayFromTheScreenEdgesWithTheGripOpposite) {
  const TRect Work{0, 0, 1000, 800};
  struct TCase {
    TRect Edit;
    int32_t W, H;
    TRect Bounds;
    int32_t Corner;
  } const Cases[] = {
      {{100, 100, 200, 120}, 200, 140, {100, 120, 300, 260}, 3},  // below, grip bottom right
      {{100, 700, 200, 720}, 200, 140, {100, 560, 300, 700}, 1},  // above, grip top right
      {{900, 100, 980, 120}, 200, 140, {780, 120, 980, 260}, 2},  // right-aligned, grip bottom left
      {{900, 700, 980, 720}, 200, 140, {780, 560, 980, 700}, 0},  // both, grip top left
      {{100, 100, 200, 120}, 10, 10, {100, 120, 190, 180}, 3},    // at least the minimum
      {{0, 100, 100, 120}, 5000, 5000, {0, 120, 1000, 800}, 3},   // at most the work area
  };
  for (const TCase& C : Cases) {
    const TkdBlobPlacement P = PlaceBlobPopup(C.Edit, Work, C.W, C.H, 90, 60);
    EXPECT_EQ(P.SizingCorner, C.Corner) << C.Edit.left << "," << C.Edit.top;
    EXPECT_EQ(P.Bounds.left, C.Bounds.left) << C.Edit.left << "," << C.Edit.top;
    EXPECT_EQ(P.Bounds.top, C.Bounds.top) << C.Edit.left << "," << C.Edit.top;
    EXPECT_EQ(P.Bounds.right, C.Bounds.right) << C.Edit.left << "," << C.Edit.top;
    EXPECT_EQ(P.Bounds.bottom, C.Bounds.bottom) << C.Edit.left << "," << C.Edit.top;
  }
}

class BlobEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    Edit = new TkdBlobEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void Key(UINT Vk, UINT Modifier = 0) {
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    Pump();
  }
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TkdBlobEdit* Edit = nullptr;
};

TEST_F(BlobEditTest, MemoTypedAndSavedByCtrlEnter) {
  Edit->LoadValue(Variant("old"));
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->IsPopupShown());
  TCustomkdBlobPopup* P = Edit->GetPopup();
  EXPECT_EQ(P->GetMemoText(), "old");
  EXPECT_FALSE(P->GetModified());  // OK stays disabled until something changes
  EXPECT_EQ(P->ShownButtons(), (std::vector<int32_t>{1, 0}));
  EXPECT_GE(P->GetWidth(), P->MinimumSize().cx);
  pt::KeyPress(VK_END);
  pt::TypeText(" new");
  Pump();
  EXPECT_TRUE(P->GetModified());
  Key(VK_RETURN, VK_CONTROL);
  EXPECT_FALSE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetBlobValue(), "old new");
  EXPECT_TRUE(Edit->GetModified());
  EXPECT_EQ(Edit->GetEditValue().AsString(), "old new");
}

TEST_F(BlobEditTest, AltWithTheButtonsLettersClosesSavingOnlyForOK) {
  struct TCase {
    const char* Name;
    UINT Letter;
    const char* Value;
  } const Cases[] = {{"Alt+O: OK", 'O', "basex"}, {"Alt+C: Cancel", 'C', "base"}};
  for (const TCase& C : Cases) {
    Edit->LoadValue(Variant("base"));
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->IsPopupShown()) << C.Name;
    Key(VK_END);
    pt::TypeText("x");
    Pump();
    Key(C.Letter, VK_MENU);
    EXPECT_FALSE(Edit->IsPopupShown()) << C.Name;
    EXPECT_EQ(Edit->GetBlobValue(), C.Value) << C.Name;
  }
}

TEST_F(BlobEditTest, EscapeKeepsTheValueEvenWhenAlwaysSaving) {
  Edit->LoadValue(Variant("keep"));
  ASSERT_TRUE(Edit->GetAlwaysSaveText());
  Edit->DropDown();
  Pump();
  pt::TypeText("x");
  Pump();
  Key(VK_ESCAPE);
  EXPECT_FALSE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetBlobValue(), "keep");
  // Closing by Alt+Up saves with AlwaysSaveText.
  Edit->DropDown();
  Pump();
  Key(VK_END);
  pt::TypeText("y");
  Pump();
  Key(VK_UP, VK_MENU);
  EXPECT_EQ(Edit->GetBlobValue(), "keepy");
}

TEST_F(BlobEditTest, ReadOnlyShowsCloseAloneAndPopupLessKindsNeverOpen) {
  Edit->LoadValue(Variant("text"));
  Edit->SetReadOnly(true);
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetPopup()->ShownButtons(), std::vector<int32_t>{2});
  EXPECT_TRUE(Edit->GetPopup()->GetMemo()->GetReadOnly());
  Key(VK_ESCAPE);
  Edit->SetReadOnly(false);
  for (TkdBlobEditKind K : {bekOle, bekBlob}) {
    Edit->SetBlobEditKind(K);
    Edit->DropDown();
    Pump();
    EXPECT_FALSE(Edit->IsPopupShown());
    auto VD = Edit->CreateViewData(false);
    auto* B = dynamic_cast<TkdBlobEditViewData*>(VD.get());
    ASSERT_NE(B, nullptr);
    Edit->ButtonsToViewData(B);
    EXPECT_EQ(B->Buttons[0].Kind, 0);  // ellipsis
  }
}

TEST_F(BlobEditTest, EmptyValuesAndTheEditValue) {
  for (const Variant& V : {Variant(), Variant::Null(), Variant("")}) {
    Edit->LoadValue(V);
    EXPECT_TRUE(Edit->IsEmptyValue(V));
    EXPECT_TRUE(Edit->GetEditValue().IsNull());
    auto VD = Edit->CreateViewData(false);
    EXPECT_TRUE(dynamic_cast<TkdBlobEditViewData*>(VD.get())->IsEmpty);
  }
}

TEST_F(BlobEditTest, PanelAndGripStandInTheCornerAwayFromTheEditor) {
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  const TRect Work = GetMonitorWorkArea(TPoint{0, 0});
  struct TCase {
    int32_t EditX, EditY;  // where the 121 x 21 editor stands in the work area
    int32_t Corner;
  } const Cases[] = {{10, 10, 3}, {10, -40, 1}, {-140, 10, 2}, {-140, -40, 0}};
  for (const TCase& C : Cases) {
    const int32_t X = C.EditX >= 0 ? Work.left + C.EditX : Work.right + C.EditX;
    const int32_t Y = C.EditY >= 0 ? Work.top + C.EditY : Work.bottom + C.EditY;
    P->PlaceAt(TRect{X, Y, X + 121, Y + 21}, 200, 140);
    ASSERT_EQ(P->GetSizingCorner(), C.Corner);
    // Drawn: the grip's ridges (dark and light) in its corner square, the panel's face
    // colour at the far end of the panel, the content's colour on the other side.
    TBitmap Shot;
    Shot.SetSize(P->GetWidth(), P->GetHeight());
    P->PaintTo(Shot.GetCanvas()->GetHandle(), 0, 0);
    GdiFlush();
    const TRect G = P->GripRect();
    const TRect Client = P->GetClientRect();
    const TPoint Off = P->ClientToScreen(TPoint{0, 0});
    const int32_t DX = Off.x - P->GetLeft(), DY = Off.y - P->GetTop();
    int Shadow = 0;
    for (int Y = G.top; Y < G.bottom; ++Y)
      for (int X = G.left; X < G.right; ++X)
        Shadow += Shot.ScanLine(Y + DY)[X + DX] == klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNSHADOW)) ? 1 : 0;
    EXPECT_GT(Shadow, 3) << "corner " << C.Corner;
    const bool PanelTop = C.Corner < 2;
    const int32_t PanelY = PanelTop ? Client.top + 1 : Client.bottom - 2;
    EXPECT_EQ(Shot.ScanLine(PanelY + DY)[(Client.left + Client.right) / 2 + DX],
              klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNFACE)))
        << "corner " << C.Corner;
  }
  Key(VK_ESCAPE);
}

TEST_F(BlobEditTest, PicturePastedIntoThePopupIsSavedAsAPictureValue) {
  Edit->SetBlobEditKind(bekPict);
  TPicture Pic;
  std::vector<uint32_t> Px(6 * 4, 0x3366CC);
  klv::classlib::SetBitmapPixels(Pic.GetBitmap(), 6, 4, Px.data());
  PutPictureOnClipboard(&Pic);
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->IsPopupShown());
  EXPECT_FALSE(Edit->GetPopup()->GetModified());
  Key('V', VK_CONTROL);
  EXPECT_TRUE(Edit->GetPopup()->GetModified());  // OK is enabled now
  Key(VK_RETURN);
  EXPECT_FALSE(Edit->IsPopupShown());
  TPicture Back;
  LoadPictureFromVariant(&Back, nullptr, Variant(Edit->GetBlobValue()));
  EXPECT_EQ(Back.GetWidth(), 6);
  EXPECT_EQ(Back.GetBitmap()->ScanLine(3)[5], 0x3366CCu);
  // The edit value is the picture's graphic, by a pointer-sized reference.
  TGraphic* G = klv::dataeditors::VariantToGraphic(Edit->GetEditValue());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->GetHeight(), 4);
  // Reopened, the popup is sized to the picture; Delete then OK empties the value.
  Edit->DropDown();
  Pump();
  Key(VK_DELETE);
  Key(VK_RETURN);
  EXPECT_EQ(Edit->GetBlobValue(), "");
}

TEST_F(BlobEditTest, GripDragResizesFromItsCorner) {
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  ASSERT_EQ(P->GetSizingCorner(), 3);
  const int32_t W = P->GetWidth(), H = P->GetHeight();
  const TRect G = P->GripRect();
  const TPoint From = P->ClientToScreen(TPoint{(G.left + G.right) / 2, (G.top + G.bottom) / 2});
  pt::MouseMove(From.x, From.y);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 40, From.y + 30);
  pt::MouseUp(From.x + 40, From.y + 30);
  Pump();
  EXPECT_EQ(P->GetWidth(), W + 40);
  EXPECT_EQ(P->GetHeight(), H + 30);
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->GetPopupWidth(), W + 40);  // the size is remembered for the next opening
}

}  // namespace
