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

class AutoCorrectDialog : public AidsDialogTest {
 protected:
  void SetUp() override {
    AidsDialogTest::SetUp();
    Pairs.SetTextStr("ture\ttrue\r\nflase\tfalse\r\nlonely\r\n");
    Dialog.reset(new TfmAutoCorrect(Application, &Pairs));
    Dialog->AfterConstruction();
  }
  void TearDown() override {
    Dialog.reset();
    AidsDialogTest::TearDown();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Dialog->lbWords->GetItems()->GetCount(); ++I) R.push_back(Dialog->lbWords->GetItems()->Get(I));
    return R;
  }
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

TEST_F(AutoCorrectDialog, SavingAddsOrChangesAPair) {
  struct TCase {
    const char* Name;
    const char* From;
    const char* To;
    const char* Stored;  // the line saved; empty: nothing saved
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
  EXPECT_EQ(Dialog->edFrom->GetText(), "") << "the field shows the trimmed text";
}

TEST_F(AutoCorrectDialog, DeletingAsksFirstAndClosingGivesTheItemsBack) {
  Pick(0);
  Answer = IDCANCEL;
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

  Shown.clear();
  Dialog->btClear->Click();
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить все элементы из списка автозамены?")});
  ShowActing(Dialog.get(), nullptr, VK_ESCAPE);
  EXPECT_EQ(Pairs.GetCount(), 0);
}

}  // namespace
