// Picture values: the optional header, reading into the provider's class, writing back,
// malformed bytes, and the graphic carried in an edit value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "classlib/Buttons.h"
#include "classlib/Jpeg.h"
#include "dataeditors/kdExEdtr.h"
#include "platform/TestSupport.h"
#include "platform/win32_sysmenu.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "classlib/Dialogs.h"
#include "classlib/Menus.h"

namespace {

using klv::dataeditors::PictureValueBytes;

// Builds the optional 8-byte header, low byte first: Header(5) gives 01 00 00 01 05 00 00 00. The
// kind and version are parameters so that a test can spoil one field while the rest stays valid.
std::string Header(uint32_t Length, uint16_t Kind = 1, uint16_t Version = 0x0100) {
  std::string H(8, '\0');
  H[0] = static_cast<char>(Kind & 0xFF);
  H[1] = static_cast<char>(Kind >> 8);
  H[2] = static_cast<char>(Version & 0xFF);
  H[3] = static_cast<char>(Version >> 8);
  for (int I = 0; I < 4; ++I) H[4 + I] = static_cast<char>((Length >> (8 * I)) & 0xFF);
  return H;
}

// A 3 x 2 bitmap value whose pixels differ, so a wrong start shows.
std::string SmallBitmapValue() {
  // Rows of three, top row first: index 3 (0x123456) is the first pixel of row 1, which the tests
  // read back as ScanLine(1)[0].
  const uint32_t Px[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 3, 2, Px);
  TStringStream S;
  B.SaveToStream(&S);
  return S.GetDataString();
}

TEST(PictureValueTest, HeaderIsSkippedOnlyWhenItsLengthMatches) {
  const std::string Body = "BMxyz";
  struct TCase {
    std::string Value;
    size_t Skipped;
  } const Cases[] = {
      {Header(5) + Body, 8},
      {Header(6) + Body, 0},             // length one too many
      {Header(4) + Body, 0},             // one too few
      {Header(5, 2) + Body, 0},          // another kind
      {Header(5, 1, 0x0101) + Body, 0},  // another version
      {Header(0), 8},                    // a header and nothing else
      {Header(0).substr(0, 7), 0},       // shorter than a header
      {Header(0xFFFFFFFF) + Body, 0},    // a length far past the bytes
      {"", 0},
  };
  // Checks the address as well as the size: the view must point into the caller's own string, not
  // at a copy. A bare Header(0) leaves an empty view that starts at the end of the value, 8 bytes
  // in.
  for (const TCase& C : Cases) {
    const std::string_view R = PictureValueBytes(C.Value);
    EXPECT_EQ(R.size(), C.Value.size() - C.Skipped) << C.Value.size();
    EXPECT_EQ(R.data(), C.Value.data() + C.Skipped);
  }
}

TEST(PictureValueTest, BitmapReadsWithAndWithoutHeaderAndWritesWithout) {
  const std::string Bmp = SmallBitmapValue();
  // The nullptr passed as the provider becomes an empty std::function, which selects a bitmap.
  // Both forms of the value must give the same picture and write back the same headerless bytes.
  for (const std::string& Value : {Bmp, Header(static_cast<uint32_t>(Bmp.size())) + Bmp}) {
    TPicture P;
    LoadPictureFromVariant(&P, nullptr, Variant(Value));
    ASSERT_NE(dynamic_cast<TBitmap*>(P.GetGraphic()), nullptr);
    EXPECT_EQ(P.GetWidth(), 3);
    EXPECT_EQ(P.GetHeight(), 2);
    EXPECT_EQ(P.GetBitmap()->ScanLine(1)[0], 0x123456u);
    EXPECT_EQ(SavePictureToString(&P), Bmp);  // never adds the header
  }
}

TEST(PictureValueTest, NonStringAndEmptyValuesClearAndMalformedBytesKeepThePicture) {
  TPicture P;
  LoadPictureFromVariant(&P, nullptr, Variant(SmallBitmapValue()));
  ASSERT_FALSE(IsEmptyPicture(&P));
  // A header with a wrong length is read from its first byte, which is not a bitmap.
  const std::string Bad = Header(99) + SmallBitmapValue();
  // The length says 99 but the rest is shorter or longer than that, so the header is not skipped
  // and the reader meets 01 00 where a bitmap has "BM". The width checked next is that of the
  // picture loaded before the failure.
  EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Bad)), EInvalidGraphic);
  EXPECT_EQ(P.GetWidth(), 3);
  // Every cut of a bitmap is refused without reading past its end.
  const std::string Bmp = SmallBitmapValue();
  // Starts at 1 because a cut of length 0 is the empty string, which clears the picture instead of
  // raising.
  for (size_t N = 1; N < Bmp.size(); ++N) {
    const std::string Cut = Bmp.substr(0, N);
    EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Cut)), EInvalidGraphic) << N;
  }
  // The picture is filled again before each value, so each of them has to do the clearing itself;
  // otherwise the first would empty it and the others would pass without doing anything.
  for (const Variant& V : {Variant(""), Variant(int64_t{7}), Variant::Null(), Variant()}) {
    LoadPictureFromVariant(&P, nullptr, Variant(SmallBitmapValue()));
    LoadPictureFromVariant(&P, nullptr, V);
    EXPECT_TRUE(IsEmptyPicture(&P));
  }
  EXPECT_EQ(SavePictureToString(&P), "");
  EXPECT_EQ(SavePictureToString(nullptr), "");
}

TEST(PictureValueTest, ProviderChoosesTheGraphicClass) {
  // Binary mode keeps the bytes as stored, since the test later compares the saved picture with
  // them one for one.
  std::ifstream F(std::string(klv::testing::SourceDir()) + "/testdata/graphics/quad.jpg", std::ios::binary);
  ASSERT_TRUE(F);
  std::stringstream Buf;
  Buf << F.rdbuf();
  const std::string Jpeg = Buf.str();
  TPicture P;
  LoadPictureFromVariant(
      &P, [] { return TJPEGImage::StaticClass(); }, Variant(Header(static_cast<uint32_t>(Jpeg.size())) + Jpeg));
  ASSERT_NE(dynamic_cast<TJPEGImage*>(P.GetGraphic()), nullptr);
  EXPECT_GT(P.GetWidth(), 0);
  // The saved bytes must equal the file's exactly, without the header that was put in front for
  // loading. Decoding and compressing again would not be expected to reproduce them, so the
  // graphic has to keep its original data.
  EXPECT_EQ(SavePictureToString(&P), Jpeg);
  // Without a provider the same bytes are not a bitmap.
  EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Jpeg)), EInvalidGraphic);
}

TEST(PictureValueTest, GraphicTravelsAsAPointerSizedValue) {
  // An address above 4 GB must come back whole.
  auto* Far = reinterpret_cast<TGraphic*>(static_cast<intptr_t>(0x7F12345678A0LL));
  // Far points at no object. It may only be converted to an integer and back, so neither
  // conversion function can look at the graphic it carries.
  const Variant V = klv::dataeditors::GraphicToVariant(Far);
  EXPECT_EQ(V.Type(), varInteger);
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(V), Far);
  // A value that is not an integer gives nullptr rather than raising, the same answer as for a
  // carried 0.
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(Variant("x")), nullptr);
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(klv::dataeditors::GraphicToVariant(nullptr)), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The graphic editor.

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"

namespace {

using namespace klv::classlib::testutil;

// With Stretch the smaller of the two scales wins: 40 x 20 in 100 x 100 takes min(2.5, 5) and
// becomes 100 x 50, and Center has no effect. Without it, centring adds half the spare room: 10 +
// (100 - 40) / 2 = 40 across and 20 + (100 - 20) / 2 = 60 down. For 300 x 300 the spare room is
// negative, so the corner moves out to 10 - 100 = -90 and 20 - 100 = -80.
TEST(GraphicEditRectTest, StretchKeepsProportionsAndCentreCentres) {
  const TRect R{10, 20, 110, 120};  // 100 x 100
  struct TCase {
    int32_t W, H;
    bool Stretch, Center;
    TRect Expected;
  } const Cases[] = {
      {200, 100, true, true, {10, 20, 110, 70}},   // 100 x 50 at the top
      {100, 200, true, false, {10, 20, 60, 120}},  // 50 x 100 at the left
      {40, 20, true, true, {10, 20, 110, 70}},     // small pictures grow
      {40, 20, false, true, {40, 60, 80, 80}},       {40, 20, false, false, {10, 20, 50, 40}},
      {300, 300, false, true, {-90, -80, 210, 220}},  // larger than the room: centred, clipped when drawn
  };
  for (const TCase& C : Cases) {
    const TRect P = GraphicEditPictureRect(R, C.W, C.H, C.Stretch, C.Center);
    EXPECT_EQ(P.left, C.Expected.left) << C.W << "x" << C.H << C.Stretch << C.Center;
    EXPECT_EQ(P.top, C.Expected.top);
    EXPECT_EQ(P.right, C.Expected.right);
    EXPECT_EQ(P.bottom, C.Expected.bottom);
  }
}

// Two editors side by side on one shown form, so that a test can copy from the first and paste
// into the second. Both start empty, and the form owns them as components.
class GraphicEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    // The loop variable is a reference to the pointer, so each new editor is stored in Edits
    // itself.
    for (TkdGraphicEdit*& E : Edits) {
      E = new TkdGraphicEdit(Form.get());
      E->SetParent(Form.get());
    }
    Edits[0]->SetBounds(10, 10, 140, 100);
    Edits[1]->SetBounds(200, 10, 140, 100);
    Form->Show();
    Pump();
  }
  // Returns a W x H bitmap of one colour (0xRRGGBB) as headerless value bytes, ready for
  // LoadValue. W is widened before the multiplication so that the pixel count is computed in
  // size_t.
  static std::string Solid(int32_t W, int32_t H, uint32_t Colour) {
    std::vector<uint32_t> Px(static_cast<size_t>(W) * H, Colour);
    TBitmap B;
    klv::classlib::SetBitmapPixels(&B, W, H, Px.data());
    TStringStream S;
    B.SaveToStream(&S);
    return S.GetDataString();
  }
  // Members are destroyed in reverse order, so the locale scope, declared before Form, outlives
  // the form and its editors.
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TkdGraphicEdit* Edits[2] = {};
};

TEST_F(GraphicEditTest, LoadingIsNoChangeAndTheEditValueIsTheGraphic) {
  TkdGraphicEdit* E = Edits[0];
  int32_t Changes = 0;
  E->OnChange = [&](TObject*) { ++Changes; };
  E->LoadValue(Variant(Solid(4, 3, 0xFF0000)));
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(E->GetModified());
  EXPECT_EQ(E->GetPicture()->GetWidth(), 4);
  // The edit value carries the address of the graphic inside the editor's picture, not of a copy,
  // so it is only good while the picture still holds that graphic.
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(E->GetEditValue()), E->GetPicture()->GetGraphic());
  E->ClearPicture();
  // Clearing is an edit: it raises OnChange once and sets Modified, whereas LoadValue above did
  // neither.
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(E->GetModified());
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(E->GetEditValue()), nullptr);
}

TEST_F(GraphicEditTest, CopyPasteBetweenEditorsAndNothingFromText) {
  Edits[0]->LoadValue(Variant(Solid(5, 2, 0x123456)));
  Edits[0]->CopyToClipboard();
  Edits[1]->PasteFromClipboard();
  ASSERT_NE(dynamic_cast<TBitmap*>(Edits[1]->GetPicture()->GetGraphic()), nullptr);
  EXPECT_EQ(Edits[1]->GetPicture()->GetWidth(), 5);
  // The last pixel of the last row of the 5 x 2 picture, so a paste that lost a row or a column
  // would be noticed.
  EXPECT_EQ(Edits[1]->GetPicture()->GetBitmap()->ScanLine(1)[4], 0x123456u);
  EXPECT_TRUE(Edits[1]->GetModified());
  // Text on the clipboard pastes nothing.
  Clipboard()->SetAsText("not a picture");
  // The editor still holds the picture pasted before. It is emptied so that the final check shows
  // what the paste of text did.
  Edits[1]->ClearPicture();
  Edits[1]->PasteFromClipboard();
  EXPECT_TRUE(IsEmptyPicture(Edits[1]->GetPicture()));
}

TEST_F(GraphicEditTest, CutOnReadOnlyCopiesWithoutClearing) {
  Edits[0]->LoadValue(Variant(Solid(3, 3, 0x00FF00)));
  Edits[0]->SetReadOnly(true);
  // Replaces whatever an earlier test left on the clipboard; without this the format check below
  // could pass although the cut had copied nothing.
  Clipboard()->SetAsText("x");
  Edits[0]->CutToClipboard();
  EXPECT_FALSE(IsEmptyPicture(Edits[0]->GetPicture()));
  EXPECT_TRUE(Clipboard()->HasFormat(kdPictureClipboardFormat()));
  // A read-only editor takes no paste either.
  Edits[1]->SetReadOnly(true);
  // The cut above has left a picture on the clipboard, so being read-only is the only thing that
  // can stop this paste.
  Edits[1]->PasteFromClipboard();
  EXPECT_TRUE(IsEmptyPicture(Edits[1]->GetPicture()));
}

TEST_F(GraphicEditTest, MenuCommandsEnabledByState) {
  TkdGraphicEdit* E = Edits[0];
  // Asks for the menu anew on every call, because CommandMenu sets the enabled states for the
  // moment it is called. Separators are items too and count as enabled, so the string has nine
  // characters, with separators at indexes 4 and 7.
  auto Enabled = [&] {
    std::string R;
    TMenuItem* Items = E->CommandMenu()->GetItems();
    for (int32_t I = 0; I < Items->GetCount(); ++I) R += Items->Items(I)->GetEnabled() ? '1' : '0';
    return R;
  };
  Clipboard()->SetAsText("x");
  EXPECT_EQ(Enabled(), "000011011");  // cut copy paste delete - load save - custom
  E->LoadValue(Variant(Solid(2, 2, 0)));
  E->CopyToClipboard();
  EXPECT_EQ(Enabled(), "111111111");
  E->SetReadOnly(true);
  // Read-only turns off what would change the picture (cut, paste, delete, load), while copy, save
  // and the custom item stay available.
  EXPECT_EQ(Enabled(), "010010111");
  EXPECT_EQ(E->CommandMenu()->GetItems()->Items(0)->GetCaption(), "Cu&t");
}

TEST_F(GraphicEditTest, SaveAndLoadThroughTheFileQuery) {
  klv::testing::TempFolder Dir("graphic");
  TkdGraphicEdit* E = Edits[0];
  std::vector<std::string> Asked;
  // Doubles as the switch for cancelling: while it is empty the query below returns false, as if
  // the user had closed the dialog.
  std::string Answer;
  E->OnQueryFileName = [&](bool Save, const std::string& Filter, const std::string& Ext, std::string& Name) {
    Asked.push_back(std::string(Save ? "save " : "open ") + Filter + " " + Ext);
    Name = Answer;
    return !Answer.empty();
  };
  E->SaveToFile();  // nothing to save: not asked
  EXPECT_TRUE(Asked.empty());
  E->LoadValue(Variant(Solid(3, 2, 0xABCDEF)));
  Answer = Dir.Path() + "/p.bmp";
  E->SaveToFile();
  ASSERT_EQ(Asked.size(), 1u);
  // The filter and the extension follow from the graphic in the picture, here a bitmap. No custom
  // filter is set.
  EXPECT_EQ(Asked[0], "save *.bmp|*.bmp bmp");
  // Emptied first, so that the width and colour checked next can only come from the file.
  E->ClearPicture();
  E->LoadFromFile();
  EXPECT_EQ(E->GetPicture()->GetWidth(), 3);
  EXPECT_EQ(E->GetPicture()->GetBitmap()->ScanLine(0)[0], 0xABCDEFu);
  // A cancelled question changes nothing; a file that is not a picture raises and keeps it.
  Answer.clear();
  E->LoadFromFile();
  EXPECT_EQ(E->GetPicture()->GetWidth(), 3);
  Answer = Dir.Path() + "/bad.bmp";
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before LoadFromFile opens it.
  std::ofstream(Answer) << "not a bitmap";
  EXPECT_THROW(E->LoadFromFile(), EInvalidGraphic);
  EXPECT_EQ(E->GetPicture()->GetWidth(), 3);
}

// A cell given the selection shadow: every other pixel (the checkerboard's black cells) in
// the shadow colour, the picture showing between; without it the picture alone.
TEST_F(GraphicEditTest, ACellWithTheSelectionShadowIsHalftoned) {
  TkdGraphicEdit* E = Edits[0];
  E->LoadValue(Variant(Solid(40, 40, 0x00FF00)));
  struct TCase {
    const char* Name;
    bool Shadow;
  } const Cases[] = {{"with the shadow", true}, {"without it", false}};
  for (const TCase& C : Cases) {
    // Paints the way a container paints a cell: the view data is made for a paint copy, adjusted
    // by the caller, then handed to DrawContent together with a device context that is not the
    // editor's own.
    auto VD = E->CreateViewData(true);
    VD->Focused = false;
    auto* G = dynamic_cast<TkdGraphicEditViewData*>(VD.get());
    ASSERT_NE(G, nullptr);
    G->SelectionShadow = C.Shadow;
    G->SelectionShadowColor = clBlue;
    TBitmap Target;
    Target.SetSize(40, 40);
    ASSERT_TRUE(E->EditClass().DrawContent(Target.GetCanvas()->GetHandle(), TRect{0, 0, 40, 40}, true, VD.get()));
    // GDI may hold drawing calls back in a batch. They have to be carried out before the bitmap's
    // memory is read through ScanLine.
    GdiFlush();
    int Blue = 0, Green = 0;
    // Counts an inner square of 20 x 20 = 400 pixels, clear of the edges. A checkerboard covers
    // exactly half of it, hence 200 and 200 with the shadow.
    for (int Y = 10; Y < 30; ++Y)
      for (int X = 10; X < 30; ++X) {
        // The top byte of a pixel holds no colour and is masked off. The rest is 0xRRGGBB, so
        // clBlue is found as 0x0000FF.
        const uint32_t P = Target.ScanLine(Y)[X] & 0xFFFFFF;
        Blue += P == 0x0000FF;
        Green += P == 0x00FF00;
      }
    EXPECT_EQ(Blue, C.Shadow ? 200 : 0) << C.Name;
    EXPECT_EQ(Green, C.Shadow ? 200 : 400) << C.Name;
    if (C.Shadow) {
      EXPECT_EQ(Target.ScanLine(10)[10] & 0xFFFFFF, 0x0000FFu) << "both even: shadow";
      EXPECT_EQ(Target.ScanLine(10)[11] & 0xFFFFFF, 0x00FF00u) << "odd beside even: picture";
    }
  }
}

TEST_F(GraphicEditTest, StretchedPictureIsDrawnAtTheTopOverTheBackground) {
  TkdGraphicEdit* E = Edits[0];
  E->LoadValue(Variant(Solid(200, 100, 0xFF0000)));
  E->SetStretch(true);
  E->SetColor(clWhite);
  auto VD = E->CreateViewData(true);
  VD->Focused = false;
  TBitmap Target;
  Target.SetSize(100, 100);
  HDC DC = Target.GetCanvas()->GetHandle();
  ASSERT_TRUE(E->EditClass().DrawContent(DC, TRect{0, 0, 100, 100}, true, VD.get()));
  GdiFlush();
  // The 200 x 100 picture is halved to 100 x 50 and fills rows 0 to 49. The probes stand on both
  // sides of that edge: (99, 49) is its last pixel and (0, 50) lies in the first row of
  // background.
  const struct {
    int X, Y;
    uint32_t Pixel;
  } Probes[] = {{0, 0, 0xFF0000}, {99, 49, 0xFF0000}, {50, 25, 0xFF0000}, {0, 50, 0xFFFFFF}, {99, 99, 0xFFFFFF}};
  for (const auto& P : Probes) EXPECT_EQ(Target.ScanLine(P.Y)[P.X], P.Pixel) << P.X << "," << P.Y;
}

}  // namespace

namespace {

using namespace klv::classlib::testutil;

TEST_F(GraphicEditTest, TheMenuShowsTheLayoutsButtonsWithTheCustomItem) {
  TkdGraphicEdit* E = Edits[0];
  TkdPopupToolBarWindow* L = E->GetToolbarLayout();
  L->SetCustomButtonCaption("Scan");
  int Customs = 0;
  E->OnCustomButton = [&](TObject*) { ++Customs; };
  auto Shown = [&] {
    std::string R;
    TMenuItem* Items = E->CommandMenu()->GetItems();
    for (int32_t I = 0; I < Items->GetCount(); ++I) R += Items->Items(I)->GetVisible() ? '1' : '0';
    return R;
  };
  struct TCase {
    const char* Name;
    TkdPopupToolBarButtons Buttons;
    const char* Visible;  // cut copy paste delete - load save - custom
  } const Cases[] = {
      {"the default six", {ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave}, "111111100"},
      {"copy and custom", {ptbCopy, ptbCustom}, "010000011"},
      {"save alone", {ptbSave}, "000010100"},
  };
  // The menu keeps its nine items and hides those not in the layout, so indexes stay the same. The
  // first separator shows with load or save, even when nothing stands above it as in "save alone";
  // the second shows with the custom item.
  for (const TCase& C : Cases) {
    L->SetButtons(C.Buttons);
    EXPECT_EQ(Shown(), C.Visible) << C.Name;
  }
  TMenuItem* Custom = E->CommandMenu()->GetItems()->Items(8);
  EXPECT_EQ(Custom->GetCaption(), "Scan");
  // The image index is the button's place in TkdPopupToolBarButton (ptbCustom is 6), not the
  // item's place in the menu, which is 8.
  EXPECT_EQ(Custom->GetImageIndex(), 6);
  // The last case left only save in the layout, so the item is hidden by now; Click still has to
  // reach OnCustomButton.
  Custom->Click();
  EXPECT_EQ(Customs, 1);
}

TEST_F(GraphicEditTest, WithoutAFileQueryLoadAndSaveAskThroughTheFileDialogs) {
  klv::testing::TempFolder Dir("graphic_dialogs");
  TkdGraphicEdit* E = Edits[0];
  E->LoadValue(Variant(Solid(3, 2, 0x00ABCD)));
  std::vector<std::string> Filters;
  const std::string File = Dir.Path() + "/saved.bmp";
  // Plays the user in each file dialog: notes the first filter, types the path and accepts. One
  // entry is added per dialog, so the size of Filters also tells how many were opened.
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Filters.push_back(F.cbFilter->GetItems()->GetCount() > 0 ? F.cbFilter->GetItems()->Get(0) : "");
    F.edName->SetText(File);
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  E->SaveToFile();
  ASSERT_EQ(Filters.size(), 1u);
  E->ClearPicture();
  E->LoadFromFile();
  // The driver is static and refers to locals of this test, so it must be taken away before they
  // go out of scope and before another test opens a dialog.
  TFileDialogForm::TestDriver = nullptr;
  ASSERT_EQ(Filters.size(), 2u);
  EXPECT_EQ(E->GetPicture()->GetWidth(), 3);
  EXPECT_EQ(E->GetPicture()->GetBitmap()->ScanLine(0)[0], 0x00ABCDu);
}

TEST_F(GraphicEditTest, AnEmptyPictureShowsTheDisplayText) {
  TkdGraphicEdit* E = Edits[0];
  E->SetColor(clWhite);
  struct TCase {
    const char* Name;
    const char* Text;
    bool Ink;
  } const Cases[] = {{"no text: background", "", false}, {"the text, centred", "(none)", true}};
  for (const TCase& C : Cases) {
    E->SetText(C.Text);
    auto VD = E->CreateViewData(true);
    VD->Focused = false;
    TBitmap Target;
    Target.SetSize(100, 40);
    ASSERT_TRUE(E->EditClass().DrawContent(Target.GetCanvas()->GetHandle(), TRect{0, 0, 100, 40}, true, VD.get()));
    GdiFlush();
    // Starts as an empty range. If no dark pixel is found, Right stays -1, which is how the check
    // below recognises that nothing was written.
    int Left = 100, Right = -1;
    for (int Y = 0; Y < 40; ++Y)
      for (int X = 0; X < 100; ++X)
        if ((Target.ScanLine(Y)[X] & 0xFF) < 0x80) {
          Left = std::min(Left, X);
          Right = std::max(Right, X);
        }
    EXPECT_EQ(Right >= 0, C.Ink) << C.Name;
    // Compares the middle of the inked columns with the middle of the 100 pixel width. Ink from 32
    // to 67 gives 99 / 2 = 49, one off; 3 pixels are allowed because glyphs do not fill their
    // cells evenly.
    if (C.Ink) EXPECT_LE(std::abs((Left + Right) / 2 - 50), 3) << C.Name << " " << Left << ".." << Right;
  }
}

// One focused editor whose layout is switched from the default popup menu to the toolbar; without
// that switch a double click would not show one.
class GraphicToolbarTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    Edit = new TkdGraphicEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 140, 100);
    Edit->GetToolbarLayout()->SetIsPopupMenu(false);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  // The editor has no toolbar until one is first needed, and the toolbar may have no window yet,
  // so both are tested before its handle is asked for.
  bool Shown() {
    TkdPopupToolBar* T = Edit->GetToolbar();
    return T && T->HandleAllocated() && IsWindowVisible(T->GetHandle());
  }
  void DoubleClick() {
    // Moves the test clock on by two seconds, so that the first click cannot pair with the last
    // click of an earlier call. The two clicks that follow have no such gap and form the double
    // click.
    pt::AdvanceClock(2000);
    Click(Edit, 30, 30);
    Click(Edit, 30, 30);
    Pump();
  }
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TkdGraphicEdit* Edit = nullptr;
};

TEST_F(GraphicToolbarTest, DoubleClickShowsItBelowTheEditorAndItsCloseButtonKeepsItHidden) {
  EXPECT_EQ(Edit->GetHeight(), 100);  // no automatic height
  EXPECT_FALSE(Shown());
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  RECT E, W;
  GetWindowRect(Edit->GetHandle(), &E);
  GetWindowRect(T->GetHandle(), &W);
  EXPECT_EQ(W.left, E.left);
  // A window rectangle's bottom is exclusive: E.bottom - 1 is the editor's last row, so the
  // toolbar may begin at E.bottom at the earliest.
  EXPECT_GT(W.top, E.bottom - 1);
  SendMessage(T->GetHandle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(Shown());
  // Closing by the user sets this flag, yet it does not block the editor: the next double click
  // brings the toolbar back.
  EXPECT_TRUE(T->GetClosedByUser());
  DoubleClick();  // the editor shows it again
  EXPECT_TRUE(Shown());
  // A popup-menu layout never shows the toolbar.
  Edit->HideToolbar();
  Edit->GetToolbarLayout()->SetIsPopupMenu(true);
  DoubleClick();
  EXPECT_FALSE(Shown());
}

TEST_F(GraphicToolbarTest, ReopensWhereMovedUnlessPositionsAreNotStored) {
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  T->SetBounds(300, 250, T->GetWidth(), T->GetHeight());
  // Hiding is when the moved position is taken over. The same toolbar object is shown again
  // afterwards, which is why T remains usable throughout the test.
  Edit->HideToolbar();
  DoubleClick();
  EXPECT_EQ(T->GetLeft(), 300);
  // Turned off before hiding, so the place is not kept and the next showing lines the toolbar up
  // with the editor's left edge again.
  Edit->SetPopupToolbarPosStored(false);
  Edit->HideToolbar();
  DoubleClick();
  RECT E;
  GetWindowRect(Edit->GetHandle(), &E);
  EXPECT_EQ(T->GetLeft(), E.left);
}

TEST_F(GraphicToolbarTest, ButtonsFollowThePictureAndTheClipboard) {
  Clipboard()->SetAsText("text");
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  // One character for each of cut, copy, paste, delete, load and save, in the order of the enum;
  // the custom button is left out.
  auto States = [&] {
    std::string R;
    for (int I = 0; I < 6; ++I) R += T->Button(static_cast<TkdPopupToolBarButton>(I))->GetEnabled() ? '1' : '0';
    return R;
  };
  EXPECT_EQ(States(), "000010");
  // A picture put on the clipboard (by any editor) enables Paste through the viewer chain.
  TPicture P;
  std::vector<uint32_t> Px(4, 0x00FF00);
  klv::classlib::SetBitmapPixels(P.GetBitmap(), 2, 2, Px.data());
  PutPictureOnClipboard(&P);
  // The toolbar learns of the new clipboard contents through a window message, so the messages
  // must be handled before the states are read. Only Paste changes, from 000010 to 001010, as the
  // editor is still empty.
  Pump();
  EXPECT_EQ(States(), "001010");
  T->Button(ptbPaste)->Click();
  Pump();
  EXPECT_EQ(Edit->GetPicture()->GetWidth(), 2);
  EXPECT_EQ(States(), "111111");
  T->Button(ptbDelete)->Click();
  EXPECT_TRUE(IsEmptyPicture(Edit->GetPicture()));
}

TEST_F(GraphicToolbarTest, PlaceNearTakesTheOtherSideAtTheWorkAreasEdgeAndStaysInside) {
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  const TRect WA = GetMonitorWorkArea(TPoint{0, 0});
  struct TCase {
    const char* Name;
    TkdPopupToolBarAlignment Side;
    TRect Editor;
    // A function rather than a fixed point, because the toolbar's size is known only after the
    // case's layout has been applied.
    std::function<TPoint(int32_t W, int32_t H)> At;  // of the toolbar's size
  } const Cases[] = {
      {"below",
       ptaBottom,
       {100, 100, 240, 200},
       [](int32_t, int32_t) {
         return TPoint{100, 200};
       }},
      {"below at the bottom: above",
       ptaBottom,
       {100, WA.bottom - 50, 240, WA.bottom - 10},
       [&](int32_t, int32_t H) {
         // Only 10 pixels are left below the editor, so the toolbar goes above it, its bottom edge
         // touching the editor's top.
         return TPoint{100, WA.bottom - 50 - H};
       }},
      {"right",
       ptaRight,
       {100, 100, 240, 200},
       [](int32_t, int32_t) {
         return TPoint{240, 100};
       }},
      {"right at the edge: left",
       ptaRight,
       {WA.right - 150, 100, WA.right - 10, 200},
       [&](int32_t W, int32_t) {
         return TPoint{WA.right - 150 - W, 100};
       }},
      {"left at the edge: right",
       ptaLeft,
       {WA.left + 5, 100, WA.left + 145, 200},
       [&](int32_t, int32_t) {
         return TPoint{WA.left + 145, 100};
       }},
      {"above at the top: below",
       ptaTop,
       {100, WA.top + 5, 240, WA.top + 105},
       [&](int32_t, int32_t) {
         return TPoint{100, WA.top + 105};
       }},
      {"kept inside on the right",
       ptaBottom,
       {WA.right - 20, 100, WA.right + 120, 200},
       [&](int32_t W, int32_t) {
         // The side stays as asked, since there is room below. Only the horizontal place is moved
         // back, until the toolbar's right edge meets that of the work area.
         return TPoint{WA.right - W, 200};
       }},
  };
  for (const TCase& C : Cases) {
    Edit->GetToolbarLayout()->SetAlignment(C.Side);
    // Must come before PlaceNear, which relies on the alignment and the window size that this call
    // sets.
    T->ApplyLayout(Edit->GetToolbarLayout());
    T->PlaceNear(C.Editor);
    const TPoint At = C.At(T->GetWidth(), T->GetHeight());
    EXPECT_EQ(T->GetLeft(), At.x) << C.Name;
    EXPECT_EQ(T->GetTop(), At.y) << C.Name;
  }
}

// A row shows the glyphs alone on buttons 23 x 22; a column with captions on shows the
// captions beside the glyphs, as high as the text needs and as wide as the widest caption
// more; the custom button shows the layout's caption and glyph.
TEST_F(GraphicToolbarTest, ButtonsCarryGlyphsAndCaptionsAndSizeByTheSide) {
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  TkdPopupToolBarWindow* L = Edit->GetToolbarLayout();
  L->SetCustomButtonCaption("Mine");
  L->SetButtons(TkdPopupToolBarButtons{ptbCut, ptbCopy, ptbCustom});
  struct TCase {
    const char* Name;
    TkdPopupToolBarAlignment Side;
    bool Captions;
    bool Shows;  // captions on the buttons
  } const Cases[] = {{"a row", ptaBottom, true, false},
                     {"a column with captions", ptaRight, true, true},
                     {"a column without captions", ptaLeft, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    L->SetAlignment(C.Side);
    L->SetShowCaptions(C.Captions);
    T->ApplyLayout(L);
    TSpeedButton* Cut = T->Button(ptbCut);
    EXPECT_FALSE(Cut->GetGlyph()->GetEmpty());
    EXPECT_FALSE(T->Button(ptbPaste)->GetVisible());
    EXPECT_EQ(Cut->GetCaption(), C.Shows ? "Cu&t" : "");
    EXPECT_EQ(T->Button(ptbCustom)->GetCaption(), C.Shows ? "Mine" : "");
    // Without captions a button is 22 high and 22 + 1 = 23 wide. Three in a row need 69 x 22, and
    // three in a column 23 x 66.
    int32_t H = 22, Widest = 0;
    if (C.Shows) {
      TBitmap Scratch;
      TCanvas* Cv = Scratch.GetCanvas();
      // Measures with the toolbar's own font; another font would give other text sizes than the
      // buttons were laid out with.
      Cv->SetFont(T->GetFont());
      H = std::max<int32_t>(22, Cv->TextHeight("Wg") + 9);
      // Measured without the "&" of "Cu&t", which marks the access key and takes no room. Paste is
      // missing from the list because its button is hidden and must not widen the column.
      for (const char* Text : {"Cut", "Copy", "Mine"}) Widest = std::max<int32_t>(Widest, Cv->TextWidth(Text));
    }
    EXPECT_EQ(Cut->GetHeight(), H);
    EXPECT_EQ(Cut->GetWidth(), H + 1 + Widest);
    const bool Column = C.Side != ptaBottom;
    EXPECT_EQ(T->GetClientWidth(), Column ? H + 1 + Widest : 3 * (H + 1));
    EXPECT_EQ(T->GetClientHeight(), Column ? 3 * H : H);
  }
  // A glyph of the layout replaces the blank one.
  TBitmap Glyph;
  Glyph.SetSize(16, 16);
  Glyph.GetCanvas()->GetBrush()->SetColor(clRed);
  Glyph.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  L->SetCustomButtonGlyph(&Glyph);
  // Changing the layout does not touch the buttons by itself; it has to be applied again for the
  // new glyph to appear.
  T->ApplyLayout(L);
  EXPECT_EQ(T->Button(ptbCustom)->GetGlyph()->GetCanvas()->GetPixel(8, 8), clRed);
}

// On the screen: the cut button shows its picture at the margin; the custom button's blank
// glyph leaves its face plain.
TEST_F(GraphicToolbarTest, TheGlyphsShowOnTheButtons) {
  Edit->GetToolbarLayout()->SetButtons(TkdPopupToolBarButtons{ptbCut, ptbCustom});
  DoubleClick();
  ASSERT_TRUE(Shown());
  TkdPopupToolBar* T = Edit->GetToolbar();
  T->Repaint();
  Pump();
  const uint32_t Face = GetSysColor(COLOR_BTNFACE);
  // GetSysColor returns 0xBBGGRR while the pixels are compared as 0xRRGGBB, so red and blue change
  // places: 0xC8D0D4 becomes 0xD4D0C8.
  const uint32_t FaceRgb = ((Face & 0xFF) << 16) | (Face & 0xFF00) | ((Face >> 16) & 0xFF);
  // The glyph's square: 4 in from the left, centred in the 22 pixels' height.
  auto Ink = [&](TSpeedButton* B) {
    int N = 0;
    // Sixteen rows from (22 - 16) / 2 = 3 to 18. Every pixel that differs from the button face
    // counts as part of a glyph.
    for (int Y = 3; Y < 19; ++Y)
      for (int X = 4; X < 20; ++X) N += pt::ClientPixel(T->GetHandle(), B->GetLeft() + X, B->GetTop() + Y) != FaceRgb;
    return N;
  };
  EXPECT_GT(Ink(T->Button(ptbCut)), 10);
  EXPECT_EQ(Ink(T->Button(ptbCustom)), 0);
}

// A fixed tool window: its system menu has no size, minimise, maximise or restore.
TEST_F(GraphicToolbarTest, ItsSystemMenuKeepsMoveAndCloseOnly) {
  DoubleClick();
  ASSERT_TRUE(Shown());
  // FALSE asks for the window's menu as it is now; TRUE would reset it to the default one and lose
  // what was removed.
  HMENU Sys = GetSystemMenu(Edit->GetToolbar()->GetHandle(), FALSE);
  ASSERT_NE(Sys, nullptr);
  // GetMenuState answers -1 for a command the menu does not contain, so these entries must be
  // removed and not merely greyed.
  for (const UINT Gone : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
    EXPECT_EQ(GetMenuState(Sys, Gone, MF_BYCOMMAND), static_cast<UINT>(-1)) << Gone;
  for (const UINT Kept : {SC_MOVE, SC_CLOSE})
    EXPECT_NE(GetMenuState(Sys, Kept, MF_BYCOMMAND), static_cast<UINT>(-1)) << Kept;
}

// A form that remembers how its caption was last drawn (WM_NCACTIVATE).
class TCaptionForm : public TForm {
 public:
  TCaptionForm() : TForm(nullptr) {}
  // Stays -1 until the first WM_NCACTIVATE, then holds 1 or 0, so a form that was never told
  // differs from one drawn inactive.
  int CaptionActive = -1;

 protected:
  void Dispatch(TMessage& Message) override {
    // Only takes note of the message. It is still passed on, so the form handles its activation as
    // usual.
    if (Message.Msg == WM_NCACTIVATE) CaptionActive = Message.WParam != 0;
    TForm::Dispatch(Message);
  }
};

// The toolbar taking the activation leaves the editor's form drawn active; the activation
// going back to that form keeps the toolbar, going anywhere else hides it.
TEST_F(GraphicToolbarTest, ActivationKeepsTheFormsCaptionAndElsewhereHidesIt) {
  TOwned<TCaptionForm> Owner(new TCaptionForm);
  Owner->SetBounds(20, 20, 300, 200);
  auto* E = new TkdGraphicEdit(Owner.get());
  E->SetParent(Owner.get());
  E->GetToolbarLayout()->SetIsPopupMenu(false);
  TOwned<TForm> Other = PlainForm(100, 100, 500, 400);
  Other->Show();
  Owner->Show();
  E->SetFocus();
  Pump();
  struct TCase {
    const char* Name;
    TForm* Next;
    bool Stays;
  } const Cases[] = {{"back to the editor's form", Owner.get(), true}, {"another window", Other.get(), false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    E->ShowToolbar();
    TkdPopupToolBar* T = E->GetToolbar();
    ASSERT_TRUE(T && IsWindowVisible(T->GetHandle()));
    SetActiveWindow(T->GetHandle());
    Pump();
    // Stops the case here if the toolbar did not become active, since the checks below would then
    // say nothing about leaving it.
    ASSERT_EQ(GetActiveWindow(), T->GetHandle());
    // Windows draws a form's caption inactive when another window takes the activation, so a 1
    // here means the toolbar had its owner drawn active again.
    EXPECT_EQ(Owner->CaptionActive, 1);
    SetActiveWindow(C.Next->GetHandle());
    Pump();
    EXPECT_EQ(IsWindowVisible(T->GetHandle()) != FALSE, C.Stays);
  }
}

}  // namespace
