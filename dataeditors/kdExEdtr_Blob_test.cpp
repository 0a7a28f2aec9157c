// The blob editor and its popup: icons, where the popup goes and its grip corner, the
// memo edited and saved or cancelled, read-only and popup-less kinds.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Dialogs.h"
#include "classlib/Scopes.h"
#include "classlib/Menus.h"
#include "dataeditors/kdCntner.h"
#include "platform/TestSupport.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "platform/win32_richedit.h"

namespace {

using namespace klv::classlib::testutil;

// The table lists the index of a value that holds something, and the empty symbol stands one below
// it. Memo gives 3 and 2, picture 5 and 4, object 7 and 6, raw bytes 1 and 0, so the eight results
// cover 0 to 7 with no index shared between kinds.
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

// Plain arithmetic on rectangles, with no window involved. Below the editor is preferred: from
// bottom 120 a height of 140 ends at 260. From bottom 720 it would end at 860, past 800, so the
// popup's bottom goes to the editor's top: 700 - 140 = 560. Across, 900 + 200 passes 1000, so the
// right edges are lined up at 980 and the left becomes 780.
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
  // The minimum passed is 90 x 60, which is why the wanted 10 x 10 comes out as 100..190 by
  // 120..180. The 5000 x 5000 case keeps its top at 120 and is cut at the work area's 1000 and
  // 800.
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
  // The form is shown before the focus is set because a window that is not visible cannot take it.
  // Pump then lets the resulting messages run, so each test starts with a focused editor.
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    Edit = new TkdBlobEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  // Holds the modifier down around the key press, as a user would, and pumps afterwards so that
  // the closing or saving a key sets off is done before the caller checks it. A Modifier of 0
  // sends the key alone.
  void Key(UINT Vk, UINT Modifier = 0) {
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    Pump();
  }
  // Declared before Form, so it is set up first and undone last: the form and its controls live
  // entirely inside the locale's scope.
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  // Created with Form as its owner and destroyed with it, so tests do not delete it.
  TkdBlobEdit* Edit = nullptr;
};

// Follows one edit from start to end: the value goes into the memo on dropping down, typing
// changes only the memo, and closing with OK copies the text back to the editor. Ctrl+Enter is
// used because a bare Enter types a line while MemoWantReturns has its default, true.
TEST_F(BlobEditTest, MemoTypedAndSavedByCtrlEnter) {
  Edit->LoadValue(Variant("old"));
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->IsPopupShown());
  TCustomkdBlobPopup* P = Edit->GetPopup();
  EXPECT_EQ(P->GetMemoText(), "old");
  EXPECT_FALSE(P->GetModified());  // OK stays disabled until something changes
  // Buttons are listed from the panel's right end: Cancel (1) first, then OK (0).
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

// AlwaysSaveText is on by default, so the second case also shows that Cancel discards the typed
// text in spite of it: "basex" in the memo, "base" still in the editor.
TEST_F(BlobEditTest, AltWithTheButtonsLettersClosesSavingOnlyForOK) {
  struct TCase {
    const char* Name;
    UINT Letter;
    const char* Value;
  } const Cases[] = {{"Alt+O: OK", 'O', "basex"}, {"Alt+C: Cancel", 'C', "base"}};
  for (const TCase& C : Cases) {
    // Loading again resets what the previous case saved; without it the second case would start
    // from "basex".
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

// Two ways of closing without pressing OK are set against each other under the same
// AlwaysSaveText: Escape drops the text, Alt+Up keeps it. The second half relies on the first
// having left "keep" in place, since it expects "keepy" without loading a value again.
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
  // Moves the caret to the end so that "y" is appended. The first half needs no such step, as its
  // typed text is thrown away.
  Key(VK_END);
  pt::TypeText("y");
  Pump();
  Key(VK_UP, VK_MENU);
  EXPECT_EQ(Edit->GetBlobValue(), "keepy");
}

// Read-only still lets the popup open for viewing, with button 2 (Close) in place of OK and
// Cancel. The object and raw kinds have no popup at all, so DropDown leaves them closed and their
// button shows an ellipsis.
TEST_F(BlobEditTest, ReadOnlyShowsCloseAloneAndPopupLessKindsNeverOpen) {
  Edit->LoadValue(Variant("text"));
  Edit->SetReadOnly(true);
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetPopup()->ShownButtons(), std::vector<int32_t>{2});
  EXPECT_TRUE(Edit->GetPopup()->GetMemo()->GetReadOnly());
  Key(VK_ESCAPE);
  // Turned off again so that the popup staying shut below is due to the kind alone.
  Edit->SetReadOnly(false);
  for (TkdBlobEditKind K : {bekOle, bekBlob}) {
    Edit->SetBlobEditKind(K);
    Edit->DropDown();
    Pump();
    EXPECT_FALSE(Edit->IsPopupShown());
    auto VD = Edit->CreateViewData(false);
    auto* B = dynamic_cast<TkdBlobEditViewData*>(VD.get());
    // Stops the test here if the view data is of another class, since B is used right after.
    ASSERT_NE(B, nullptr);
    Edit->ButtonsToViewData(B);
    EXPECT_EQ(B->Buttons[0].Kind, 0);  // ellipsis
  }
}

// Unassigned, null and an empty string all count as empty and all read back as null. An empty
// string therefore does not come back as an empty string: code that compares values before and
// after must treat the two alike.
TEST_F(BlobEditTest, EmptyValuesAndTheEditValue) {
  for (const Variant& V : {Variant(), Variant::Null(), Variant("")}) {
    Edit->LoadValue(V);
    EXPECT_TRUE(Edit->IsEmptyValue(V));
    EXPECT_TRUE(Edit->GetEditValue().IsNull());
    auto VD = Edit->CreateViewData(false);
    EXPECT_TRUE(dynamic_cast<TkdBlobEditViewData*>(VD.get())->IsEmpty);
  }
}

// Places the open popup by hand in the four corners of the work area and checks both the corner
// chosen and what is drawn there.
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
    // Negative offsets count from the far edge. With -140 the editor starts 140 left of the work
    // area's right edge, a 200 wide popup would pass it by 60, and so it is right-aligned with its
    // grip on the left. With -40 the editor's bottom is 19 above the lower edge, too little for a
    // height of 140, so the popup opens upwards.
    const int32_t X = C.EditX >= 0 ? Work.left + C.EditX : Work.right + C.EditX;
    const int32_t Y = C.EditY >= 0 ? Work.top + C.EditY : Work.bottom + C.EditY;
    P->PlaceAt(TRect{X, Y, X + 121, Y + 21}, 200, 140);
    // Must hold before going on, because the pixel checks below derive the panel's side from this
    // corner.
    ASSERT_EQ(P->GetSizingCorner(), C.Corner);
    // Drawn: the grip's ridges (dark and light) in its corner square, the panel's face
    // colour at the far end of the panel, the content's colour on the other side.
    TBitmap Shot;
    Shot.SetSize(P->GetWidth(), P->GetHeight());
    P->PaintTo(Shot.GetCanvas()->GetHandle(), 0, 0);
    // GDI may hold drawing calls back in a batch. The pixels are read straight from the bitmap's
    // memory, so the batch has to be carried out first.
    GdiFlush();
    const TRect G = P->GripRect();
    const TRect Client = P->GetClientRect();
    const TPoint Off = P->ClientToScreen(TPoint{0, 0});
    // GripRect and the client rectangle are in client coordinates, while the shot starts at the
    // popup's own left and top. DX and DY are the distance between the two origins and are added
    // to every pixel position below.
    const int32_t DX = Off.x - P->GetLeft(), DY = Off.y - P->GetTop();
    int Shadow = 0;
    // Counts the grip's dark pixels instead of comparing its exact shape. The loop's X and Y hide
    // the editor position of the same names.
    for (int Y = G.top; Y < G.bottom; ++Y)
      for (int X = G.left; X < G.right; ++X)
        Shadow += Shot.ScanLine(Y + DY)[X + DX] == klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNSHADOW)) ? 1 : 0;
    EXPECT_GT(Shadow, 3) << "corner " << C.Corner;
    // Corners 0 and 1 are the top ones, where the popup has opened upwards and its panel lies on
    // top. The row sampled is one pixel in from the outer edge, on either side: top + 1, or bottom
    // - 2 as bottom itself is outside.
    const bool PanelTop = C.Corner < 2;
    const int32_t PanelY = PanelTop ? Client.top + 1 : Client.bottom - 2;
    EXPECT_EQ(Shot.ScanLine(PanelY + DY)[(Client.left + Client.right) / 2 + DX],
              klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNFACE)))
        << "corner " << C.Corner;
  }
  Key(VK_ESCAPE);
}

// Takes a picture from the clipboard through the popup into the editor's bytes and decodes those
// bytes again, so the comparison is on pixels and not on the stored form. Enter alone means OK
// here, unlike in a memo that takes returns.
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
  // Row 3, column 5 is the last pixel of the 6 x 4 picture, so a picture cut short or shifted
  // would show.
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

// Drags from the middle of the grip. With the grip at the bottom right the top left corner stays
// put, so moving the pointer by 40 and 30 adds exactly that to the width and height.
TEST_F(BlobEditTest, GripDragResizesFromItsCorner) {
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  // In another corner the same movement would shrink the popup along at least one axis, so the
  // sums below hold for corner 3 only.
  ASSERT_EQ(P->GetSizingCorner(), 3);
  const int32_t W = P->GetWidth(), H = P->GetHeight();
  const TRect G = P->GripRect();
  // The mouse helpers take screen points, while GripRect is in client coordinates.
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

// A picture value of W x H in one colour.
std::string SolidPicture(int32_t W, int32_t H, uint32_t Colour) {
  // Widened before multiplying, so that the pixel count is not computed in 32-bit signed
  // arithmetic, where a large picture could overflow.
  std::vector<uint32_t> Px(static_cast<size_t>(W) * H, Colour);
  TPicture Pic;
  klv::classlib::SetBitmapPixels(Pic.GetBitmap(), W, H, Px.data());
  return SavePictureToString(&Pic);
}

// Types into the memo key by key under one setting at a time. A limit of 3 lets "abc" through and
// drops the rest; the letter case is applied while typing; and with MemoWantTabs off the Tab
// leaves no character, yet the "b" after it still reaches the memo.
TEST_F(BlobEditTest, MemoSettingsShapeWhatIsTyped) {
  struct TCase {
    const char* Name;
    std::function<void(TkdBlobEdit*)> Set;
    const char* Typed;
    const char* Text;
  } const Cases[] = {
      {"no limit", [](TkdBlobEdit*) {}, "abcdef", "abcdef"},
      {"MemoMaxLength 3", [](TkdBlobEdit* E) { E->SetMemoMaxLength(3); }, "abcdef", "abc"},
      {"MemoCharCase upper", [](TkdBlobEdit* E) { E->SetMemoCharCase(TEditCharCase::ecUpperCase); }, "abC", "ABC"},
      {"MemoCharCase lower", [](TkdBlobEdit* E) { E->SetMemoCharCase(TEditCharCase::ecLowerCase); }, "AbC", "abc"},
      {"tabs typed", [](TkdBlobEdit*) {}, "a\tb", "a\tb"},
      {"MemoWantTabs off", [](TkdBlobEdit* E) { E->SetMemoWantTabs(false); }, "a\tb", "ab"},
  };
  for (const TCase& C : Cases) {
    // A new editor for each case starts from the default settings, so that a limit or letter case
    // set by one case does not carry over to the next.
    TkdBlobEdit* E = new TkdBlobEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 40, 121, 21);
    // Has to come before DropDown, which is when the popup takes the settings over.
    C.Set(E);
    E->SetFocus();
    E->DropDown();
    Pump();
    ASSERT_TRUE(E->IsPopupShown()) << C.Name;
    for (char Ch : std::string(C.Typed)) {
      // Tab is sent as a key press, not as text, so that it passes through the key handling that
      // MemoWantTabs governs.
      if (Ch == '\t')
        Key(VK_TAB);
      else
        pt::TypeText(std::string(1, Ch));
    }
    Pump();
    EXPECT_EQ(E->GetPopup()->GetMemoText(), C.Text) << C.Name;
    Key(VK_ESCAPE);
    // Removed before the next case puts its own editor at the same place on the form. The popup
    // has been closed by then.
    delete E;
  }
}

TEST_F(BlobEditTest, MemoSettingsReachTheMemo) {
  Edit->SetMemoWordWrap(false);
  Edit->SetMemoScrollBars(ssBoth);
  Edit->SetMemoSelectionBar(false);
  Edit->LoadValue(Variant("first line\r\nsecond"));
  Edit->DropDown();
  Pump();
  // The memo object is kept by the popup between openings, so M is still used after the popup is
  // closed and opened again below. Its window may be a new one, which is why TextLeft asks for the
  // handle at each call.
  TCustomkdMemo* M = Edit->GetPopup()->GetMemo();
  EXPECT_FALSE(M->GetWordWrap());
  EXPECT_EQ(M->GetScrollBars(), ssBoth);
  // The text's left edge: the memo's formatting rectangle.
  const auto TextLeft = [M] {
    RECT R{};
    SendMessage(M->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
    return R.left;
  };
  const int32_t LeftWithoutBar = TextLeft();
  Key(VK_ESCAPE);
  // With the selection bar the text starts further in, and a click on the bar selects
  // the line beside it.
  Edit->SetMemoSelectionBar(true);
  Edit->DropDown();
  Pump();
  // The selection bar takes 8 pixels, so the click below, 4 to the left of the text, lands in the
  // middle of it.
  EXPECT_EQ(TextLeft(), LeftWithoutBar + 8);
  Click(M, TextLeft() - 4, 4);
  Pump();
  EXPECT_EQ(M->GetSelText(), "first line\r\n");  // the whole line, its break with it
  Key(VK_ESCAPE);
}

// The same keys with the two settings. When Enter is taken by the memo, the popup stays open and
// Escape then discards the text, leaving "ab"; when it is not, Enter closes with OK and "abx" is
// stored.
TEST_F(BlobEditTest, EnterWithoutWantReturnsClosesWithOK) {
  struct TCase {
    const char* Name;
    bool WantReturns;
    bool Open;
    const char* Value;
  } const Cases[] = {{"Enter types a line", true, true, "ab"}, {"Enter is OK", false, false, "abx"}};
  for (const TCase& C : Cases) {
    Edit->LoadValue(Variant("ab"));
    Edit->SetMemoWantReturns(C.WantReturns);
    Edit->DropDown();
    Pump();
    Key(VK_END);
    pt::TypeText("x");
    Key(VK_RETURN);
    EXPECT_EQ(Edit->IsPopupShown(), C.Open) << C.Name;
    if (C.Open) Key(VK_ESCAPE);
    EXPECT_EQ(Edit->GetBlobValue(), C.Value) << C.Name;
  }
}

TEST_F(BlobEditTest, ButtonLettersLetThePopupWindowGoAndReadOnlyClosesByItsLetter) {
  Edit->LoadValue(Variant("text"));
  Edit->SetReadOnly(true);
  Edit->DropDown();
  Pump();
  ASSERT_EQ(Edit->GetPopup()->ShownButtons(), std::vector<int32_t>{2});
  Key('C', VK_MENU);  // &Close
  EXPECT_FALSE(Edit->IsPopupShown());
  // Closing gives up the popup's window but keeps the popup object, so GetPopup can still be
  // called. Code holding the window handle must fetch it again after the next opening.
  EXPECT_FALSE(Edit->GetPopup()->HandleAllocated());
  EXPECT_EQ(Edit->GetBlobValue(), "text");
  // The next drop-down makes the window again.
  Edit->DropDown();
  Pump();
  EXPECT_TRUE(Edit->IsPopupShown());
  Key(VK_ESCAPE);
}

// A 300 x 200 picture is larger than the default popup of 200 x 140, so it has to scroll when
// auto-sizing is off and makes the popup grow when it is on.
TEST_F(BlobEditTest, PictureSettingsAndHooks) {
  Edit->SetBlobEditKind(bekPict);
  Edit->LoadValue(Variant(SolidPicture(300, 200, 0x00FF00)));
  std::vector<int32_t> Assigned;
  Edit->OnAssignPicture = [&](TPicture* P) { Assigned.push_back(P->GetWidth()); };
  ASSERT_NE(klv::dataeditors::VariantToGraphic(Edit->GetEditValue()), nullptr);
  EXPECT_EQ(Assigned, std::vector<int32_t>{300});  // the edit value's picture, before it is read
  int32_t SizeTold = 0;
  Edit->OnPopupSizeChanged = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Edit);
    SizeTold = Edit->GetPopupWidth();
  };
  Edit->SetPictureTransparency(gtTransparent);
  Edit->SetPictureAutoSize(false);
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  EXPECT_TRUE(P->GetPicture()->GetGraphic()->GetTransparent());
  // Not auto-sized: the popup keeps its 200 x 140 and the picture scrolls.
  EXPECT_EQ(P->GetWidth(), 200);
  EXPECT_EQ(P->GetHeight(), 140);
  const HWND View = P->GetPictureView()->GetHandle();
  EXPECT_NE(GetWindowLong(View, GWL_STYLE) & WS_HSCROLL, 0);
  EXPECT_NE(GetWindowLong(View, GWL_STYLE) & WS_VSCROLL, 0);
  const int32_t CW = P->GetPictureView()->GetClientWidth(), CH = P->GetPictureView()->GetClientHeight();
  // SB_LINEDOWN has the same value as SB_LINERIGHT, so it serves for the horizontal bar too. One
  // line step equals the width of a vertical scroll bar.
  SendMessage(View, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(P->GetScrollOffset().x, GetSystemMetrics(SM_CXVSCROLL));
  // A page is the height of the view. The offset can go no further than 200 - CH, so getting
  // exactly CH needs a view of at most 100 pixels, which the 140 high popup gives once the panel
  // and the scroll bar are taken off.
  SendMessage(View, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(P->GetScrollOffset().y, CH);
  SendMessage(View, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessage(View, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(P->GetScrollOffset().x, 300 - CW);  // clamped to the picture's end
  EXPECT_EQ(P->GetScrollOffset().y, 200 - CH);
  Key(VK_ESCAPE);
  // SizeTold started at 0, so 200 shows that the hook has run by the time the popup is closed, and
  // that the editor's PopupWidth was already set when it did.
  EXPECT_EQ(SizeTold, 200);
  // Auto-sized, the popup takes the picture's size and the picture does not scroll.
  Edit->SetPictureAutoSize(true);
  Edit->DropDown();
  Pump();
  EXPECT_GT(P->GetWidth(), 300);
  SendMessage(View, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(P->GetScrollOffset().x, 0);
  Key(VK_ESCAPE);
}

// The picture is 600 wide with its colour changing at 300, wider than the popup's 200. Were it
// scaled to fit, the view's right edge would be blue already; red at both edges shows it is drawn
// at its own size.
TEST_F(BlobEditTest, UnscaledPictureIsDrawnShiftedByTheScrollOffsets) {
  // Left half red, right half blue: scrolled right by the view's width, blue shows at
  // the view's left edge.
  const int32_t W = 600, H = 100;
  std::vector<uint32_t> Px(static_cast<size_t>(W) * H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) Px[static_cast<size_t>(Y) * W + X] = X < W / 2 ? 0xFF0000 : 0x0000FF;
  TPicture Pic;
  klv::classlib::SetBitmapPixels(Pic.GetBitmap(), W, H, Px.data());
  Edit->SetBlobEditKind(bekPict);
  Edit->SetPictureAutoSize(false);
  Edit->LoadValue(Variant(SavePictureToString(&Pic)));
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  TWinControl* View = P->GetPictureView();
  // Paints the view afresh at each call, so the result follows the current scroll offset.
  auto PixelAt = [&](int32_t X, int32_t Y) {
    TBitmap Shot;
    Shot.SetSize(View->GetClientWidth(), View->GetClientHeight());
    View->PaintTo(Shot.GetCanvas()->GetHandle(), 0, 0);
    GdiFlush();
    return Shot.ScanLine(Y)[X];
  };
  EXPECT_EQ(PixelAt(0, 0), 0xFF0000u);  // unscaled: the picture's own top left
  EXPECT_EQ(PixelAt(View->GetClientWidth() - 1, 0), 0xFF0000u);
  // An offset of 300 puts the first blue column at the view's left edge. It is below the limit of
  // 600 less the view's width, so it is not clamped.
  P->ScrollPictureTo(W / 2, 0);
  EXPECT_EQ(PixelAt(0, 0), 0x0000FFu);
  Key(VK_ESCAPE);
}

// Reads the menu in three states: no picture, a picture with the file commands switched off, and
// no menu at all.
TEST_F(BlobEditTest, PictureContextMenuFollowsTheSettingsAndTheState) {
  Edit->SetBlobEditKind(bekPict);
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  // Writes the menu as one character per item: a dash for a separator, 1 for enabled, 0 for
  // disabled. ContextMenu rebuilds the menu at each request, so items are fetched through it every
  // time and not kept.
  auto Items = [&] {
    std::string S;
    TMenuItem* Root = P->ContextMenu()->GetItems();
    for (int32_t I = 0; I < Root->GetCount(); ++I)
      S += Root->GetItem(I)->IsLine() ? '-' : Root->GetItem(I)->GetEnabled() ? '1' : '0';
    return S;
  };
  // Text on the clipboard keeps Paste disabled, whatever an earlier test has left there.
  Clipboard()->SetAsText("no picture");
  EXPECT_EQ(Items(), "0000-10");  // empty: only Load
  EXPECT_EQ(P->ContextMenu()->GetItems()->GetItem(5)->GetCaption(), "&Load...");
  Key(VK_ESCAPE);
  Edit->LoadValue(Variant(SolidPicture(4, 4, 0x102030)));
  Edit->SetShowExPopupItems(false);
  Edit->DropDown();
  Pump();
  // The items are Cut, Copy, Paste and Delete. Without Load and Save their separator goes as well,
  // which makes four characters instead of seven.
  EXPECT_EQ(Items(), "1101");  // a picture, nothing to paste, no Load and Save
  Key(VK_ESCAPE);
  // Without ShowPicturePopup the request is left to others.
  Edit->SetShowPicturePopup(false);
  Edit->DropDown();
  Pump();
  // Coordinates of -1 and -1 are how Windows reports a context menu asked for by the keyboard. The
  // result false tells the caller that the popup has not answered the request.
  EXPECT_FALSE(P->ShowContextMenu(MAKELPARAM(-1, -1)));
  Key(VK_ESCAPE);
}

// The hook stands in for both dialogs: it records what was asked and returns the name held in
// Answer, so each step sets Answer first. An empty Answer acts as a cancelled dialog.
TEST_F(BlobEditTest, PictureLoadedFromAndSavedToAFile) {
  klv::testing::TempFolder Dir("blob");
  Edit->SetBlobEditKind(bekPict);
  std::vector<std::string> Asked;
  std::string Answer;
  Edit->OnQueryFileName = [&](bool Save, const std::string& Filter, const std::string& Ext, std::string& Name) {
    Asked.push_back(std::string(Save ? "save " : "open ") + Filter + " " + Ext);
    Name = Answer;
    return !Answer.empty();
  };
  Edit->SetPictureFilter("Bitmaps|*.bmp");
  {
    TPicture Pic;
    std::vector<uint32_t> Px(5 * 3, 0xABCDEF);
    klv::classlib::SetBitmapPixels(Pic.GetBitmap(), 5, 3, Px.data());
    Pic.SaveToFile(Dir.Path() + "/in.bmp");
  }
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  Answer = Dir.Path() + "/in.bmp";
  P->LoadPictureFromFile();
  EXPECT_TRUE(Edit->IsPopupShown());
  EXPECT_TRUE(P->GetModified());  // OK is enabled
  Key(VK_RETURN);
  TPicture Back;
  LoadPictureFromVariant(&Back, nullptr, Variant(Edit->GetBlobValue()));
  EXPECT_EQ(Back.GetWidth(), 5);
  EXPECT_EQ(Back.GetBitmap()->ScanLine(2)[4], 0xABCDEFu);
  // Saved to a file with the filter given.
  Edit->DropDown();
  Pump();
  Answer = Dir.Path() + "/out.bmp";
  P->SavePictureToFile();
  TPicture Saved;
  Saved.LoadFromFile(Answer);
  EXPECT_EQ(Saved.GetHeight(), 3);
  // The open query passes no extension, hence the space at the end of the first entry; the save
  // query passes the one for the picture held, "bmp".
  EXPECT_EQ(Asked, (std::vector<std::string>{"open Bitmaps|*.bmp ", "save Bitmaps|*.bmp bmp"}));
  // A file that is not a picture: the error passes on, the popup closes, the value stays.
  const std::string Before = Edit->GetBlobValue();
  Answer = Dir.Path() + "/bad.bmp";
  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // file before it is loaded.
  std::ofstream(Answer) << "not a picture";
  EXPECT_THROW(P->LoadPictureFromFile(), EInvalidGraphic);
  EXPECT_FALSE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetBlobValue(), Before);
}

// Every drag moves the pointer by 20 both ways, so an unchanged width or height shows that the
// strip ignores that axis and not that the pointer stood still on it.
TEST_F(BlobEditTest, EdgeStripsSizeOneWay) {
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  ASSERT_EQ(P->GetSizingCorner(), 3);
  const TRect C = P->GetClientRect();
  const TRect Panel{C.left, C.bottom - P->PanelHeight(), C.right, C.bottom};
  struct TCase {
    const char* Name;
    TPoint At;  // client point
    int32_t DW, DH;
  } const Cases[] = {
      {"bottom strip: height only", {(Panel.left + Panel.right) / 2 - 40, C.bottom - 1}, 0, 20},
      {"right strip: width only", {C.right - 1, (Panel.top + Panel.bottom) / 2}, 20, 0},
      {"panel middle: nothing", {Panel.left + 30, (Panel.top + Panel.bottom) / 2}, 0, 0},
  };
  for (const TCase& K : Cases) {
    // Measured anew for each case, because the drags before it have already changed the popup's
    // size.
    const int32_t W = P->GetWidth(), H = P->GetHeight();
    const TPoint From = P->ClientToScreen(K.At);
    pt::MouseMove(From.x, From.y);
    pt::MouseDown(From.x, From.y);
    pt::MouseMove(From.x + 20, From.y + 20);
    pt::MouseUp(From.x + 20, From.y + 20);
    Pump();
    EXPECT_EQ(P->GetWidth(), W + K.DW) << K.Name;
    EXPECT_EQ(P->GetHeight(), H + K.DH) << K.Name;
  }
  Key(VK_ESCAPE);
}

// Samples two outer corners of the Cancel button, the light top left and the dark bottom right,
// and then one pixel further in. That inner pixel has the face colour with a single or flat
// border, whereas the 3D border puts a second edge there.
TEST_F(BlobEditTest, FlatBordersDrawButtonsAsRaisedEdges) {
  struct TCase {
    const char* Name;
    TkdPopupBorder Border;
    int Corner;  // COLOR_ of the button's bottom-right pixel
  } const Cases[] = {
      {"single", pbSingle, COLOR_BTNSHADOW}, {"flat", pbFlat, COLOR_BTNSHADOW}, {"3D", pbFrame3D, COLOR_3DDKSHADOW}};
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  for (const TCase& C : Cases) {
    P->SetPopupBorder(C.Border);
    TBitmap Shot;
    Shot.SetSize(P->GetWidth(), P->GetHeight());
    P->PaintTo(Shot.GetCanvas()->GetHandle(), 0, 0);
    GdiFlush();
    const TRect B = P->ButtonRect(1);  // Cancel; the shot holds the client area at its origin
    auto Px = [&](int32_t X, int32_t Y) { return Shot.ScanLine(Y)[X]; };
    EXPECT_EQ(Px(B.left, B.top), klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNHIGHLIGHT))) << C.Name;
    EXPECT_EQ(Px(B.right - 1, B.bottom - 1), klv::classlib::RGBToPixel(GetSysColor(C.Corner))) << C.Name;
    // A flat button has no second, inner edge.
    const bool Flat = C.Border != pbFrame3D;
    EXPECT_EQ(Px(B.right - 2, B.bottom - 2) == klv::classlib::RGBToPixel(GetSysColor(COLOR_BTNFACE)), Flat) << C.Name;
  }
  Key(VK_ESCAPE);
}

// Draws into a bitmap 60 pixels wide, narrower than the text, and looks for ink row by row instead
// of comparing with a stored image, so the result does not hang on exact glyph shapes.
TEST_F(BlobEditTest, TextPaintStyleWrapsTheValue) {
  Edit->SetBlobPaintStyle(bpsText);
  Edit->SetBounds(10, 10, 121, 60);
  Edit->LoadValue(Variant("wide words wrapped here"));
  auto VD = Edit->CreateViewData(true);
  // The editor holds the focus from SetUp; the drawing is asked for in its unfocused look whatever
  // the view data says.
  VD->Focused = false;
  TBitmap Target;
  Target.SetSize(60, 60);
  HDC DC = Target.GetCanvas()->GetHandle();
  ASSERT_TRUE(Edit->EditClass().DrawContent(DC, TRect{0, 0, 60, 60}, true, VD.get()));
  GdiFlush();
  // Ink in the second and third text rows: the words went on below the first line.
  TEXTMETRICA TM{};
  // The row height has to come from the font the text was drawn with. The former font is selected
  // back so that the view data's font does not stay in the bitmap's context.
  HGDIOBJ Old = SelectObject(DC, VD->Font);
  GetTextMetrics(DC, &TM);
  SelectObject(DC, Old);
  // The top right pixel serves as the background colour, and anything that differs from it counts
  // as ink.
  const uint32_t Back = Target.ScanLine(0)[59];
  // Rows start one pixel down and are as high as the font. With a height of 13, row 2 covers Y
  // from 27 to 39; the limit of 60 keeps the scan inside the bitmap if the font is taller.
  auto RowHasInk = [&](int32_t Row) {
    for (int32_t Y = Row * TM.tmHeight + 1; Y < (Row + 1) * TM.tmHeight + 1 && Y < 60; ++Y)
      for (int32_t X = 0; X < 60; ++X)
        if (Target.ScanLine(Y)[X] != Back) return true;
    return false;
  };
  EXPECT_TRUE(RowHasInk(0));
  EXPECT_TRUE(RowHasInk(1));
  EXPECT_TRUE(RowHasInk(2));
}

// Sets the value from code twice, outside and inside the container's loading bracket. The first is
// turned down, the second is taken, and neither raises OnChange, so filling an editor with data
// does not mark it as edited.
TEST_F(BlobEditTest, BlobValueSetWhileTheContainerLoadsIsNotAChange) {
  auto* Box = new TCustomkdContainer(Form.get());
  Box->SetParent(Form.get());
  auto* E = new TkdInplaceBlobEdit(Box);
  E->SetParent(Box);
  ASSERT_EQ(E->GetContainer(), Box);
  int32_t Changes = 0;
  E->OnChange = [&](TObject*) { ++Changes; };
  // This container lets nothing be changed: outside loading the value is refused.
  E->SetBlobValue("refused");
  EXPECT_EQ(E->GetBlobValue(), "");
  Box->BeginEditorInit();
  E->SetBlobValue("loaded");
  Box->EndEditorInit();
  EXPECT_EQ(E->GetBlobValue(), "loaded");
  EXPECT_EQ(Changes, 0);
}

// The text is short enough to need no scrolling, so the bar's presence depends on the setting
// alone. What is read is the window's own style bit.
TEST_F(BlobEditTest, ScrollBarsShownDisabledUnlessHidden) {
  struct TCase {
    const char* Name;
    bool Hide;
    bool Shown;
  } const Cases[] = {{"hidden while the text fits", true, false}, {"kept, disabled", false, true}};
  for (const TCase& C : Cases) {
    Edit->SetMemoScrollBars(ssVertical);
    Edit->SetMemoHideScrollBars(C.Hide);
    Edit->LoadValue(Variant("short"));
    Edit->DropDown();
    Pump();
    const HWND M = Edit->GetPopup()->GetMemo()->GetHandle();
    EXPECT_EQ((GetWindowLong(M, GWL_STYLE) & WS_VSCROLL) != 0, C.Shown) << C.Name;
    Key(VK_ESCAPE);
  }
}

TEST_F(BlobEditTest, OEMConvertKeepsOnlyWhatTheOemCodePageHolds) {
  struct TCase {
    const char* Name;
    bool Convert;
    const char* Typed;  // code page 1251
    const char* Text;
  } const Cases[] = {
      {"off: as typed", false, "A\xC0\x80", "A\xC0\x80"},
      {"on: Cyrillic letters stay, a letter the OEM page lacks does not", true, "A\xC0\x80", "A\xC0?"},
  };
  for (const TCase& C : Cases) {
    Edit->SetMemoOEMConvert(C.Convert);
    Edit->LoadValue(Variant(""));
    Edit->DropDown();
    Pump();
    const HWND M = Edit->GetPopup()->GetMemo()->GetHandle();
    // The cast to unsigned char matters for bytes above 0x7F: where char is signed, 0xC0 would
    // otherwise be widened to a negative value and reach the memo as a different character code.
    for (char Ch : std::string(C.Typed)) SendMessage(M, WM_CHAR, static_cast<unsigned char>(Ch), 0);
    EXPECT_EQ(Edit->GetPopup()->GetMemoText(), C.Text) << C.Name;
    Key(VK_ESCAPE);
  }
}

// Checks the view's client area, not the popup's outer size, against the picture. At 300 x 200 the
// two match to the pixel. At 4000 x 2000 the popup is held to the work area's width and the height
// follows the picture's ratio of 2; the tolerance of 0.05 leaves room for rounding to whole
// pixels.
TEST_F(BlobEditTest, AutoSizedPictureSizesThePopupKeepingItsProportions) {
  const TRect Work = GetMonitorWorkArea(TPoint{0, 0});
  struct TCase {
    const char* Name;
    int32_t W, H;
    bool Scaled;
  } const Cases[] = {{"fits: its own size", 300, 200, false}, {"wider than the screen: scaled down", 4000, 2000, true}};
  Edit->SetBlobEditKind(bekPict);
  for (const TCase& C : Cases) {
    Edit->LoadValue(Variant(SolidPicture(C.W, C.H, 0x808000)));
    Edit->DropDown();
    Pump();
    TCustomkdBlobPopup* P = Edit->GetPopup();
    TWinControl* View = P->GetPictureView();
    if (!C.Scaled) {
      EXPECT_EQ(View->GetClientWidth(), C.W) << C.Name;
      EXPECT_EQ(View->GetClientHeight(), C.H) << C.Name;
    } else {
      EXPECT_EQ(P->GetWidth(), Work.right - Work.left) << C.Name;
      const double Ratio = static_cast<double>(View->GetClientWidth()) / View->GetClientHeight();
      EXPECT_NEAR(Ratio, 2.0, 0.05) << C.Name;
      EXPECT_LE(P->GetHeight(), Work.bottom - Work.top) << C.Name;
    }
    Key(VK_ESCAPE);
  }
}

// Runs the real dialog form under a driver that moves the focus into it. Losing the focus would
// normally close the popup, so its state is noted while the dialog has the focus and checked after
// the dialog has gone.
TEST_F(BlobEditTest, OpenDialogLeavesThePopupOpenAndLoadsThePicture) {
  klv::testing::TempFolder Dir("blobdlg");
  {
    TPicture Pic;
    std::vector<uint32_t> Px(7 * 2, 0x445566);
    klv::classlib::SetBitmapPixels(Pic.GetBitmap(), 7, 2, Px.data());
    Pic.SaveToFile(Dir.Path() + "/in.bmp");
  }
  Edit->SetBlobEditKind(bekPict);
  Edit->DropDown();
  Pump();
  bool OpenDuringDialog = false;
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    // The dialog takes the focus, as a shown one does.
    F.Show();
    F.edName->SetFocus();
    Pump();
    OpenDuringDialog = Edit->IsPopupShown();
    F.edName->SetText(Dir.Path() + "/in.bmp");
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  // Clears the static driver on every way out, including a failed ASSERT, which returns early. The
  // driver refers to locals of this test and must not outlive them.
  TScopeExit Reset([] { TFileDialogForm::TestDriver = nullptr; });
  Edit->GetPopup()->LoadPictureFromFile();
  Pump();
  EXPECT_TRUE(OpenDuringDialog);
  ASSERT_TRUE(Edit->IsPopupShown());  // shown again, with the keys
  EXPECT_EQ(Edit->GetPopup()->GetPicture()->GetWidth(), 7);
  // Enter reaches the popup only if the focus has come back from the dialog, so this also tests
  // its return.
  Key(VK_RETURN);
  EXPECT_FALSE(Edit->IsPopupShown());
  TPicture Back;
  LoadPictureFromVariant(&Back, nullptr, Variant(Edit->GetBlobValue()));
  EXPECT_EQ(Back.GetBitmap()->ScanLine(1)[6], 0x445566u);
}

TEST_F(BlobEditTest, MemoContextMenuFollowsTheSelection) {
  // Gives Paste something to insert, so that it is disabled in the last case because of read-only
  // and not for want of text.
  Clipboard()->SetAsText("clip");
  struct TCase {
    const char* Name;
    bool ReadOnly;
    std::function<void(TCustomkdMemo*)> Select;
    const char* Enabled;  // Undo, Redo, Cut, Copy, Paste, Delete, Select All
  } const Cases[] = {
      {"no selection", false, [](TCustomkdMemo* M) { M->SetSelLength(0); }, "00-0010-1"},
      {"a word selected", false,
       [](TCustomkdMemo* M) {
         M->SetSelStart(0);
         M->SetSelLength(3);
       },
       "00-1111-1"},
      {"all selected", false, [](TCustomkdMemo* M) { M->SelectAll(); }, "00-1111-0"},
      {"read-only, a word selected", true,
       [](TCustomkdMemo* M) {
         M->SetSelStart(0);
         M->SetSelLength(3);
       },
       "00-0100-1"},
  };
  // The expected strings hold nine characters: the seven commands and two separators. Undo and
  // Redo stay 0 as nothing has been typed. Read-only leaves Copy and Select All; Select All itself
  // goes off once everything is selected.
  for (const TCase& C : Cases) {
    Edit->SetReadOnly(C.ReadOnly);
    Edit->LoadValue(Variant("one two"));
    Edit->DropDown();
    Pump();
    TCustomkdBlobPopup* P = Edit->GetPopup();
    C.Select(P->GetMemo());
    std::string S;
    TMenuItem* Root = P->ContextMenu()->GetItems();
    for (int32_t I = 0; I < Root->GetCount(); ++I)
      S += Root->GetItem(I)->IsLine() ? '-' : Root->GetItem(I)->GetEnabled() ? '1' : '0';
    EXPECT_EQ(S, C.Enabled) << C.Name;
    EXPECT_EQ(Root->GetItem(Root->GetCount() - 1)->GetCaption(), "Select &All") << C.Name;
    Key(VK_ESCAPE);
  }
}

// Compares the bar's position with where the text really stands, so that a bar that moves without
// its text, or the other way round, would fail.
TEST_F(BlobEditTest, HorizontalScrollBarMovesALongLine) {
  struct TCase {
    const char* Name;
    TScrollStyle ScrollBars;
    bool WordWrap;
    bool HideScrollBars;
    bool Scrolls;  // the bar ranges over the line and moves the text
  } const Cases[] = {
      {"ssHorizontal, no wrap", ssHorizontal, false, true, true},
      {"ssBoth, no wrap, bars kept", ssBoth, false, false, true},
      {"ssBoth, wrapped: nothing to scroll", ssBoth, true, true, false},
  };
  // Far wider than the popup's default 200 pixels, so without wrapping there is something to
  // scroll.
  const std::string Long(300, 'w');
  for (const TCase& C : Cases) {
    Edit->SetMemoScrollBars(C.ScrollBars);
    Edit->SetMemoWordWrap(C.WordWrap);
    Edit->SetMemoHideScrollBars(C.HideScrollBars);
    Edit->LoadValue(Variant(Long + "\r\nshort"));
    Edit->DropDown();
    Pump();
    const HWND M = Edit->GetPopup()->GetMemo()->GetHandle();
    SendMessage(M, EM_SETSEL, 0, 0);  // the caret at the start: the view at the left
    SCROLLINFO Before{};
    Before.cbSize = sizeof Before;
    Before.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(M, SB_HORZ, &Before)) << C.Name;
    const LRESULT StartBefore = SendMessage(M, EM_POSFROMCHAR, 0, 0);
    SendMessage(M, WM_HSCROLL, SB_PAGERIGHT, 0);
    // Copied from Before to carry over cbSize and fMask, which GetScrollInfo needs filled in.
    SCROLLINFO After = Before;
    ASSERT_TRUE(GetScrollInfo(M, SB_HORZ, &After)) << C.Name;
    // The low word holds the first character's x. It is read as signed because that x turns
    // negative once the line's start has left the view: from 1 to -99 is a movement of 100.
    const int32_t Moved =
        static_cast<SHORT>(LOWORD(StartBefore)) - static_cast<SHORT>(LOWORD(SendMessage(M, EM_POSFROMCHAR, 0, 0)));
    if (C.Scrolls) {
      // A range beyond the page size is what makes a scroll bar usable; with nMax inside one page
      // there would be nowhere to go.
      EXPECT_GT(Before.nMax, static_cast<int>(Before.nPage)) << C.Name;
      EXPECT_EQ(Before.nPos, 0) << C.Name;
      EXPECT_GT(After.nPos, 0) << C.Name;
      EXPECT_EQ(Moved, After.nPos) << C.Name;  // the line's start left the view by as much
    } else {
      EXPECT_EQ(After.nPos, 0) << C.Name;
      EXPECT_EQ(Moved, 0) << C.Name;
    }
    Key(VK_ESCAPE);
  }
}

TEST_F(BlobEditTest, MemoContextMenuRedoesWhatUndoTookBack) {
  Edit->LoadValue(Variant("one"));
  Edit->DropDown();
  Pump();
  TCustomkdBlobPopup* P = Edit->GetPopup();
  pt::KeyPress(VK_END);
  pt::TypeText(" two");
  Pump();
  ASSERT_EQ(P->GetMemoText(), "one two");
  // Looks an item up by its caption, ampersand included, in a freshly built menu, so its enabled
  // state is the present one. An item is used at once and not kept, since the next lookup rebuilds
  // the menu. The result is null when no caption matches.
  const auto Item = [P](const char* Caption) -> TMenuItem* {
    TMenuItem* Root = P->ContextMenu()->GetItems();
    for (int32_t I = 0; I < Root->GetCount(); ++I)
      if (Root->GetItem(I)->GetCaption() == Caption) return Root->GetItem(I);
    return nullptr;
  };
  ASSERT_NE(Item("&Redo"), nullptr);
  EXPECT_FALSE(Item("&Redo")->GetEnabled());  // nothing undone yet
  // One Undo takes back the whole of the typed " two", not just its last letter.
  Item("&Undo")->Click();
  EXPECT_EQ(P->GetMemoText(), "one");
  EXPECT_TRUE(Item("&Redo")->GetEnabled());
  Item("&Redo")->Click();
  EXPECT_EQ(P->GetMemoText(), "one two");
  EXPECT_FALSE(Item("&Redo")->GetEnabled());
  // The redone text is what OK saves.
  Key(VK_RETURN, VK_CONTROL);
  EXPECT_EQ(Edit->GetBlobValue(), "one two");
}

TEST_F(BlobEditTest, HorizontalScrollBarShowsBelowTheTextAndScrollsByThePointer) {
  Edit->SetMemoScrollBars(ssBoth);
  Edit->SetMemoWordWrap(false);
  Edit->SetMemoHideScrollBars(false);
  Edit->LoadValue(Variant(std::string(300, 'w')));
  Edit->DropDown();
  Pump();
  TCustomkdMemo* M = Edit->GetPopup()->GetMemo();
  const HWND H = M->GetHandle();
  // Puts the caret at the line's start, so that the view begins at the far left and the position
  // checked before the click is 0.
  SendMessage(H, EM_SETSEL, 0, 0);
  RECT Window, Client;
  GetWindowRect(H, &Window);
  GetClientRect(H, &Client);
  // Room for both bars is taken from the client area.
  EXPECT_LE(Client.right, Window.right - Window.left - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_LE(Client.bottom, Window.bottom - Window.top - GetSystemMetrics(SM_CYHSCROLL));
  // Just below the client area, near its right end: the horizontal bar's track right of
  // the thumb. A press there pages right.
  const TPoint Track = M->ClientToScreen(
      TPoint{Client.right - GetSystemMetrics(SM_CXHSCROLL) - 4, Client.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2});
  // The hit test takes screen coordinates. It confirms that the point is on the horizontal bar
  // before the click relies on it; the point lies 4 pixels left of the space for the arrow button
  // at the bar's right end.
  EXPECT_EQ(SendMessage(H, WM_NCHITTEST, 0, MAKELPARAM(Track.x, Track.y)), HTHSCROLL);
  ASSERT_EQ(GetScrollPos(H, SB_HORZ), 0);
  pt::MouseClick(Track.x, Track.y);
  Pump();
  EXPECT_GT(GetScrollPos(H, SB_HORZ), 0);
  EXPECT_LT(static_cast<SHORT>(LOWORD(SendMessage(H, EM_POSFROMCHAR, 0, 0))), 0);  // the line's start left the view
  Key(VK_ESCAPE);
}

// The letter case acts on what the memo shows and on pasted text, but not on the stored value:
// "Value" appears as "VALUE" without counting as modified, and is still "Value" after Escape.
TEST_F(BlobEditTest, MemoCharCaseHoldsForTheValueShownAndPastedText) {
  struct TCase {
    const char* Name;
    TEditCharCase CharCase;
    const char* Shown;
    const char* AfterPaste;
  } const Cases[] = {
      {"normal", TEditCharCase::ecNormal, "Value", "ValueMore"},
      {"upper", TEditCharCase::ecUpperCase, "VALUE", "VALUEMORE"},
      {"lower", TEditCharCase::ecLowerCase, "value", "valuemore"},
  };
  for (const TCase& C : Cases) {
    Edit->SetMemoCharCase(C.CharCase);
    Edit->LoadValue(Variant("Value"));
    Edit->DropDown();
    Pump();
    TCustomkdBlobPopup* P = Edit->GetPopup();
    EXPECT_EQ(P->GetMemoText(), C.Shown) << C.Name;
    EXPECT_FALSE(P->GetModified()) << C.Name;  // showing the value changes nothing
    Clipboard()->SetAsText("More");
    TCustomkdMemo* M = P->GetMemo();
    // The caret goes behind the last character, so that the pasted text is appended to the value.
    M->SetSelStart(static_cast<int32_t>(M->GetText().size()));
    M->PasteFromClipboard();
    Pump();
    EXPECT_EQ(P->GetMemoText(), C.AfterPaste) << C.Name;
    Key(VK_ESCAPE);
    EXPECT_EQ(Edit->GetBlobValue(), "Value") << C.Name;  // cancelled: the value as it was
  }
}

}  // namespace
