// The auto-correct list editor: its controls, the pairs listed as the component holds
// them, a pair shown, saved (new, or an existing wrong word in any letter case), deleted
// with its question (by the Delete key too), all deleted, and the component's list
// replaced by the dialog's items however it closes.
#include "aids/uAutoCorrect.h"

#include <memory>

#include "aids/AidsDialogsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "dataeditors/dximctrl.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids::testutil;

// Pairs plays the part of the component's list. The dialog keeps a plain pointer to it, so Pairs
// has to outlive the dialog: it is declared first, and TearDown releases the dialog early as well.
class AutoCorrectDialog : public AidsDialogTest {
 protected:
  void SetUp() override {
    AidsDialogTest::SetUp();
    // Two lines have a Tab and the third has none, so the same list also covers a line that cannot
    // be split into two words.
    Pairs.SetTextStr("ture\ttrue\r\nflase\tfalse\r\nlonely\r\n");
    Dialog.reset(new TfmAutoCorrect(Application, &Pairs));
    // Called by hand because new runs just the constructors; the hook needs the finished object.
    Dialog->AfterConstruction();
  }
  // The dialog goes before the base's TearDown, while what the base set up for it still stands.
  void TearDown() override {
    Dialog.reset();
    AidsDialogTest::TearDown();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Dialog->lbWords->GetItems()->GetCount(); ++I)
      R.push_back(Dialog->lbWords->GetItems()->Get(I));
    return R;
  }
  // Calls the click handler itself after moving the selection, so the two fields are filled
  // whether or not setting the index raises a click.
  void Pick(int32_t I) {
    Dialog->lbWords->SetItemIndex(I);
    Dialog->lbWordsClick(Dialog->lbWords);
  }
  void Save(const std::string& From, const std::string& To) {
    Dialog->edFrom->SetText(From);
    Dialog->edTo->SetText(To);
    Dialog->btAddEdit->Click();
  }
  TStringList Pairs;
  std::unique_ptr<TfmAutoCorrect> Dialog;
};

TEST_F(AutoCorrectDialog, ControlsAndThePairsShown) {
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Корректировка кода"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), "&OK");
  EXPECT_EQ(Dialog->HelpContext, 17);
  EXPECT_TRUE(Dialog->btAddEdit->GetDefault());
  EXPECT_EQ(Dialog->btAddEdit->GetCaption(), Cp1251("Со&хранить"));
  EXPECT_EQ(Dialog->ilAutoCorrect->GetCount(), 1);
  EXPECT_EQ(Items(), (std::vector<std::string>{"ture\ttrue", "flase\tfalse", "lonely"}));
  EXPECT_EQ(Dialog->lbWords->GetImageIndex(2), 0);
  Pick(1);
  EXPECT_EQ(Dialog->edFrom->GetText(), "flase");
  EXPECT_EQ(Dialog->edTo->GetText(), "false");
  Pick(2);
  EXPECT_EQ(Dialog->edFrom->GetText(), "") << "a line without a Tab: all of it the correction";
  EXPECT_EQ(Dialog->edTo->GetText(), "lonely");
}

// The word to correct has the keys when the dialog shows, not the close button.
TEST_F(AutoCorrectDialog, OpensWithTheWordFocused) {
  TWinControl* Focused = nullptr;
  // The active control is read by the action, while the dialog is showing; after the showing has
  // ended it would tell nothing about where the keys went.
  ShowActing(
      Dialog.get(), [&] { Focused = Dialog->GetActiveControl(); }, VK_ESCAPE);
  EXPECT_EQ(Focused, Dialog->edFrom) << (Focused ? Focused->GetName() : std::string("nothing")) << " is focused";
}

TEST_F(AutoCorrectDialog, SavingAddsOrChangesAPair) {
  // The rows share one dialog and build on each other: "teh" lands at 3 after the three starting
  // pairs, "TURE" replaces item 0 and leaves the count at 4, so "adn" lands at 4. Reordering them
  // changes the expected indexes.
  struct TCase {
    const char* Name;
    const char* From;
    const char* To;
    const char* Stored;  // the line saved; empty: nothing saved
    // Where the line must stand and be selected afterwards; not read for the rows that save
    // nothing.
    int32_t At;
  } Cases[] = {{"New", "teh", "the", "teh\tthe", 3},
               {"SameWordOtherCase", "TURE", "TRUE", "TURE\tTRUE", 0},
               {"WrongWordTrimmedCorrectionNot", "  adn ", " and ", "adn\t and ", 4},
               {"EmptyCorrection", "x", "", "", -1},
               {"BlankWrongWord", "   ", "y", "", -1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t Count = Items().size();
    Save(C.From, C.To);
    if (!*C.Stored) {
      EXPECT_EQ(Items().size(), Count);
      continue;
    }
    EXPECT_EQ(Items()[size_t(C.At)], C.Stored);
    EXPECT_EQ(Dialog->lbWords->GetItemIndex(), C.At);
  }
  // Depends on the blank wrong word being the last row: its three spaces were put in the field and
  // came back as an empty text.
  EXPECT_EQ(Dialog->edFrom->GetText(), "") << "the field shows the trimmed text";
}

TEST_F(AutoCorrectDialog, DeletingAsksFirstAndClosingGivesTheItemsBack) {
  Pick(0);
  Answer = IDCANCEL;
  // The handler takes the key by reference, so it needs a variable.
  uint16_t Key = VK_DELETE;
  Dialog->lbWordsKeyDown(Dialog->lbWords, Key, TShiftState{ssCtrl});
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить текущую автозамену?")});
  EXPECT_EQ(Items().size(), 3u);
  Answer = IDOK;
  Dialog->btDel->Click();
  EXPECT_EQ(Items(), (std::vector<std::string>{"flase\tfalse", "lonely"}));
  EXPECT_EQ(Pairs.GetCount(), 3) << "the component's list changes only on closing";
  EXPECT_EQ(ShowActing(Dialog.get(), nullptr, VK_ESCAPE), mrOk);
  EXPECT_EQ(Pairs.GetTextStr(), "flase\tfalse\r\nlonely\r\n");

  // The earlier deletions left their questions in Shown; without clearing it the comparison below
  // would see them too. Answer is still IDOK, so the clearing goes through.
  Shown.clear();
  Dialog->btClear->Click();
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить все элементы из списка автозамены?")});
  ShowActing(Dialog.get(), nullptr, VK_ESCAPE);
  EXPECT_EQ(Pairs.GetCount(), 0);
}

TEST_F(AutoCorrectDialog, TheCorrectionIsDrawnInItsOwnColumn) {
  Dialog->Show();
  Dialog->Repaint();
  pt::PumpMessages();
  // The list's rows in the dialog's client area (inside its two-pixel border).
  const HWND Form = Dialog->Handle();
  const int32_t Left = Dialog->lbWords->GetLeft() + 2, Top = Dialog->lbWords->GetTop() + 2;
  const int32_t RowHeight = Dialog->lbWords->TListBox::GetItemHeight();  // the applied height
  // Looks for a pixel that differs from the background within the first row, "ture", between two
  // offsets from the list's left edge. The background is sampled five rows down, and three items
  // fill just rows 0 to 2.
  auto Inked = [&](int32_t From, int32_t To) {
    const uint32_t Back = pt::ClientPixel(Form, Left + 2, Top + RowHeight * 5);  // below the rows
    for (int32_t X = From; X < To; ++X)
      for (int32_t Y = 0; Y < RowHeight; ++Y)
        if (pt::ClientPixel(Form, Left + X, Top + Y) != Back) return true;
    return false;
  };
  EXPECT_TRUE(Inked(20, 60)) << "the wrong word after the picture";
  EXPECT_FALSE(Inked(80, TfmAutoCorrect::SecondColumn)) << "nothing between the columns";
  EXPECT_TRUE(Inked(TfmAutoCorrect::SecondColumn, TfmAutoCorrect::SecondColumn + 40)) << "the correction at 160";
  Dialog->Hide();
}

}  // namespace
