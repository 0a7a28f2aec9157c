// The image editor: value, description and image lookup, stepping, first-letter search
// over descriptions, the list it drops down and how it closes.
#include <algorithm>

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdExEdtr.h"

namespace {

using namespace klv::classlib::testutil;

void Fill(TStrings* L, std::initializer_list<const char*> Items) {
  L->Clear();
  for (const char* S : Items) L->Add(S);
}

// Descriptions and Indexes are shorter than Values on purpose: C, at position 2, lies past both
// and gets description -1. The lower-case texts show that the lookup ignores case: a finds A at 0.
TEST(ImageEditIndexesTest, ValueDescriptionAndImage) {
  TStringList Values, Descriptions, Indexes;
  Fill(&Values, {"A", "B", "C"});
  Fill(&Descriptions, {"Apple", "Banana"});
  Fill(&Indexes, {"4", "x"});
  struct TCase {
    const char* Text;
    bool Default;
    int32_t Value, Description, Image;
  } const Cases[] = {
      {"a", true, 0, 0, 0},     {"C", true, 2, -1, 2},  {"Z", true, -1, -1, -1},
      {"A", false, 0, 0, 4},    {"b", false, 1, 1, -1},  // not a number: no image
      {"C", false, 2, -1, 2},                            // past the listed indexes: its position
      {"Z", false, -1, -1, -1},
  };
  for (const TCase& C : Cases) {
    const TkdImageEditIndexes R = GetImageEditIndexes(C.Text, &Values, &Descriptions, &Indexes, C.Default);
    EXPECT_EQ(R.Value, C.Value) << C.Text << C.Default;
    EXPECT_EQ(R.Description, C.Description) << C.Text << C.Default;
    EXPECT_EQ(R.Image, C.Image) << C.Text << C.Default;
  }
}

class ImageEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 300, 20, 20);
    Images = new TImageList(Form.get());
    Images->SetWidth(16);
    Images->SetHeight(16);
    Edit = new TkdImageEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 150, 21);
    Fill(Edit->GetValues(), {"A", "B", "C"});
    Fill(Edit->GetDescriptions(), {"Apple", "Banana", "Avocado"});
    Edit->SetImages(Images);
    // A window has to be visible before it can take the focus, and the keyboard tests need Edit to
    // have it.
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void Key(UINT Vk) {
    pt::KeyPress(Vk);
    Pump();
  }
  // HandleAllocated is asked first, so GetHandle is called only on a list that already has a
  // window.
  bool ListShown() {
    TkdPopupImageListBox* L = Edit->GetPopupList();
    return L->HandleAllocated() && IsWindowVisible(L->GetHandle());
  }
  TOwned<TForm> Form;
  TImageList* Images = nullptr;
  TkdImageEdit* Edit = nullptr;
};

// The search starts after the current row and wraps. From A, the letter a passes Banana and stops
// at Avocado, which is C; the next a comes round to Apple. The letter b on B finds only B itself,
// and z matches nothing, so both leave the text alone.
TEST_F(ImageEditTest, FirstLetterSearchesDescriptionsAfterTheCurrentValue) {
  Edit->SetText("A");
  const struct {
    const char* Typed;
    const char* Expected;
  } Steps[] = {{"a", "C"}, {"a", "A"}, {"B", "B"}, {"b", "B"}, {"z", "B"}};
  for (const auto& S : Steps) {
    pt::TypeText(S.Typed);
    Pump();
    EXPECT_EQ(Edit->GetText(), S.Expected) << S.Typed;
  }
  Edit->SetText("unknown");
  pt::TypeText("a");
  Pump();
  EXPECT_EQ(Edit->GetText(), "A");  // from the first when the value is not listed
}

// The starting text is not in Values, so the first Down lands on row 0, A. At either end the row
// stays put: Down on C gives C and Up on A gives A.
TEST_F(ImageEditTest, KeysStepWithoutWrapping) {
  Edit->SetText("nothing");
  const struct {
    UINT Key;
    const char* Expected;
  } Steps[] = {{VK_DOWN, "A"}, {VK_DOWN, "B"}, {VK_RIGHT, "C"}, {VK_DOWN, "C"}, {VK_HOME, "A"},
               {VK_UP, "A"},   {VK_END, "C"},  {VK_LEFT, "B"},  {VK_PRIOR, "A"}};
  for (const auto& S : Steps) {
    Key(S.Key);
    EXPECT_EQ(Edit->GetText(), S.Expected) << S.Key;
  }
  EXPECT_TRUE(Edit->GetModified());
}

TEST_F(ImageEditTest, ReadOnlyEditorNeitherStepsNorOpens) {
  Edit->SetText("B");
  Edit->SetReadOnly(true);
  Key(VK_DOWN);
  pt::TypeText("a");
  Edit->DropDown();
  Pump();
  EXPECT_EQ(Edit->GetText(), "B");
  EXPECT_FALSE(ListShown());
}

TEST_F(ImageEditTest, ListShowsDescriptionsAndImagesAndChoosing) {
  // DefaultImages is off so that ImageIndexes counts. Its single entry gives row 0 image 1, while
  // rows 1 and 2 get -2, the list's mark for no image.
  Edit->SetDefaultImages(false);
  Fill(Edit->GetImageIndexes(), {"1"});
  Edit->SetText("B");
  int32_t CloseUps = 0;
  // The handler gets the value C, not the caption Avocado that the chosen row shows.
  Edit->OnCloseUp = [&](TObject*, std::string& V, bool&) {
    ++CloseUps;
    EXPECT_EQ(V, "C");
  };
  Edit->DropDown();
  Pump();
  ASSERT_TRUE(ListShown());
  TkdPopupImageListBox* L = Edit->GetPopupList();
  ASSERT_EQ(L->GetItems()->GetCount(), 3);
  EXPECT_EQ(L->GetItems()->Get(2), "Avocado");
  EXPECT_EQ(L->ItemImages, (std::vector<int32_t>{1, -2, -2}));
  EXPECT_EQ(L->GetItemIndex(), 1);
  EXPECT_EQ(L->ImageItemHeight(), std::max(L->GetMeasuredItemHeight(), 18));
  EXPECT_GE(L->GetWidth(), Edit->GetWidth());
  L->SetItemIndex(2);
  Edit->CloseUp(true);
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Edit->GetText(), "C");
  EXPECT_EQ(CloseUps, 1);
  // Closing with no selected row changes nothing and tells nobody.
  Edit->DropDown();
  Pump();
  L->SetItemIndex(-1);
  Edit->CloseUp(true);
  EXPECT_EQ(Edit->GetText(), "C");
  EXPECT_EQ(CloseUps, 1);
}

TEST_F(ImageEditTest, WithoutDescriptionTheImageIsCentredAndNoTextDrawn) {
  std::vector<uint32_t> Px(16 * 16, 0x0000FF);
  TBitmap Square;
  klv::classlib::SetBitmapPixels(&Square, 16, 16, Px.data());
  // B is at position 1 and default images are on, so image 1 is drawn and has to exist.
  for (int I = 0; I < 3; ++I) Images->Add(&Square, nullptr);
  Edit->SetText("B");
  Edit->SetColor(clWhite);
  struct TCase {
    bool ShowDescription;
    int32_t BlueFrom;  // the image's left edge in a 100-pixel cell
  } const Cases[] = {{false, 42}, {true, 0}};
  for (const TCase& C : Cases) {
    Edit->SetShowDescription(C.ShowDescription);
    auto VD = Edit->CreateViewData(true);
    VD->Focused = false;
    TBitmap Target;
    Target.SetSize(100, 20);
    Edit->EditClass().DrawContent(Target.GetCanvas()->GetHandle(), TRect{0, 0, 100, 20}, true, VD.get());
    // GDI may hold back drawing calls in a batch; they must be finished before the pixels are read
    // from memory.
    GdiFlush();
    const uint32_t* Row = Target.ScanLine(10);
    EXPECT_EQ(Row[C.BlueFrom], 0x0000FFu) << C.ShowDescription;
    EXPECT_EQ(Row[C.BlueFrom + 15], 0x0000FFu) << C.ShowDescription;
    // Text (the description "Banana") only with descriptions: dark pixels right of the image.
    int Dark = 0;
    // The low byte is blue, 0xFF in the white ground and the image alike, so only dark text
    // counts. Centred, the image covers (100 - 16) / 2 = 42 to 57, and the scan starts past it at
    // 60.
    for (int Y = 0; Y < 20; ++Y)
      for (int X = C.ShowDescription ? 17 : 60; X < 100; ++X) Dark += (Target.ScanLine(Y)[X] & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_EQ(Dark > 0, C.ShowDescription) << Dark;
  }
}

TEST_F(ImageEditTest, AutoHeightTakesTheImages) {
  TImageList Tall(nullptr);
  Tall.SetWidth(8);
  Tall.SetHeight(40);
  Edit->SetImages(&Tall);
  auto VD = Edit->CreateViewData(false);
  EXPECT_EQ(Edit->EditClass().GetAutoHeight(VD.get()), 40);
  // Tall is a local that goes away before the fixture's editor, so it is detached first.
  Edit->SetImages(nullptr);
}

TEST_F(ImageEditTest, MultiLineTextWrapsTheDescriptionInTheEditor) {
  Fill(Edit->GetDescriptions(), {"Apple", "Banana split with cream", "Avocado"});
  Edit->SetImages(nullptr);
  Edit->SetText("B");
  Edit->SetColor(clWhite);
  struct TCase {
    const char* Name;
    bool MultiLine;
    bool SecondLine;
  } const Cases[] = {{"one line", false, false}, {"wrapped", true, true}};
  for (const TCase& C : Cases) {
    Edit->SetMultiLineText(C.MultiLine);
    auto VD = Edit->CreateViewData(true);
    VD->Focused = false;
    TBitmap Target;
    Target.SetSize(60, 60);
    Edit->EditClass().DrawContent(Target.GetCanvas()->GetHandle(), TRect{0, 0, 60, 60}, true, VD.get());
    GdiFlush();
    // How many rows the text spans: one line of the 8-point font, or the wrapped words.
    int Top = 60, Bottom = -1;
    for (int Y = 0; Y < 60; ++Y)
      for (int X = 0; X < 60; ++X)
        if ((Target.ScanLine(Y)[X] & 0xFF) < 0x80) {
          Top = std::min(Top, Y);
          Bottom = std::max(Bottom, Y);
        }
    // A blank drawing leaves Top at 60 and Bottom at -1 and fails here, instead of passing as one
    // line.
    ASSERT_GE(Bottom, Top) << C.Name;
    EXPECT_EQ(Bottom - Top + 1 > 20, C.SecondLine) << C.Name << " " << Top << ".." << Bottom;
  }
}

}  // namespace
