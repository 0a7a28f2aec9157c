// The search, replace, replacement-question and find-in-files wait windows on the
// headless backend: their controls and pages, the values they are filled with and give
// back, the checks of OK, the histories kept by closing with OK, and cancelling a search.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aids/DocumentSearch.h"
#include "aids/uConfirmReplace.h"
#include "aids/uFindInFilesWait.h"
#include "aids/uReplace.h"
#include "aids/uSearch.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::aids;
namespace pt = klv::platform::test;

// Runs the windows without a user: message boxes are answered by a recorder that fills Shown, and
// modal dialogs are driven from the application's idle event. Make builds a dialog, and ShowWith
// shows it modally and runs one action once it is up. Simple rules are tested by calling handlers
// directly, while focus, tab order and Return go through simulated keys in a running modal loop.
// Shown and the idle handler are shared state, which the fixture resets around each test.
std::vector<std::string> Shown;

class SearchDialogs : public testing::Test {
 protected:
  void SetUp() override {
    Shown.clear();
    // Answers at once with IDOK, so a refused dialog does not wait for a click, and keeps the text
    // for comparison.
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // A handler left behind could still refer to the locals of a finished test.
    Application->OnIdle = nullptr;
    pt::SetMessageBoxAnswer(nullptr);
  }
  template <class T>
  static std::unique_ptr<T> Make() {
    std::unique_ptr<T> D(new T(Application));
    // Called by hand, because new in C++ runs only the constructors.
    D->AfterConstruction();
    return D;
  }
  // Shows the dialog modally; Act runs once it is up (the first idle turn).
  static TModalResult ShowWith(TForm* Dialog, std::function<void()> Act) {
    // Static, because the idle handler below captures nothing and still has to reach it.
    static std::function<void()> Pending;
    Pending = std::move(Act);
    Application->OnIdle = [](TObject*, bool& Done) {
      if (!Pending) return;
      // The action is taken out and cleared before it runs: one that calls ProcessMessages may
      // cause another idle turn, which must not start it again.
      auto A = std::move(Pending);
      Pending = nullptr;
      A();
      Done = false;  // the modal loop looks at the result before it waits again
    };
    // Removes the handler even when ShowModal leaves by an exception.
    TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
    return Dialog->ShowModal();
  }
};

// Checks the fixed texts first, then the layout of each page, then the keys that change pages.
TEST_F(SearchDialogs, TheTwoPagesShowTheirControlsAtTheirHeights) {
  auto D = Make<TfmSearch>();
  EXPECT_EQ(D->GetCaption(), Cp1251("Поиск текста"));
  EXPECT_EQ(D->HelpContext, 15);
  ASSERT_EQ(D->tcSearch->GetTabs()->GetCount(), 2);
  EXPECT_EQ(D->tcSearch->GetTabs()->Get(1), Cp1251("Поиск в файлах"));
  EXPECT_EQ(D->btSearch->GetCaption(), "&OK");
  EXPECT_TRUE(D->btSearch->GetDefault());
  EXPECT_EQ(D->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_EQ(D->btClose->GetModalResult(), mrCancel);
  EXPECT_EQ(D->LabelOf(D->cbRegularExpression)->GetCaption(), Cp1251("&Регулярные выражения"));
  EXPECT_TRUE(D->rbForward->GetChecked());

  // The third row returns to the first page, to show that the folder fields are hidden again and
  // the height shrinks back from 394 to 330.
  struct {
    const char* Name;
    int32_t Page;
    int32_t Height;
    bool FolderShown, FromCursor;
  } Pages[] = {
      {"text page", 0, 330, false, true}, {"find in files", 1, 394, true, false}, {"back", 0, 330, false, true}};
  for (const auto& P : Pages) {
    D->SetPage(P.Page);
    EXPECT_EQ(D->GetHeight(), P.Height) << P.Name;
    EXPECT_EQ(D->GetPage(), P.Page) << P.Name;
    for (TControl* C : {static_cast<TControl*>(D->cbDir), static_cast<TControl*>(AsControl(D->beDirectory)),
                        static_cast<TControl*>(D->cbSubDirs), static_cast<TControl*>(D->edMask),
                        static_cast<TControl*>(D->lbMask), static_cast<TControl*>(D->lbDirectory)})
      EXPECT_EQ(C->GetVisible(), P.FolderShown) << P.Name << " " << C->GetName();
    EXPECT_EQ(D->GetFromCursor(), P.FromCursor) << P.Name;
  }
  // Alt+Right and Alt+Left go round the two pages.
  uint16_t Key = VK_RIGHT;
  D->FormKeyDown(D.get(), Key, TShiftState{ssAlt});
  EXPECT_EQ(D->GetPage(), 1);
  // The key is set again because the handler zeroed it. From page 1 of 2, going right gives (1 +
  // 1) % 2 = 0.
  Key = VK_RIGHT;
  D->FormKeyDown(D.get(), Key, TShiftState{ssAlt});
  EXPECT_EQ(D->GetPage(), 0);
  Key = VK_LEFT;
  D->FormKeyDown(D.get(), Key, TShiftState{});
  EXPECT_EQ(D->GetPage(), 0);  // without Alt the key belongs to the edit
}

// Calls the labels' own handlers, which is what a click on the text beside a box does.
TEST_F(SearchDialogs, LabelsActOnTheirBoxesAndTheFolderBoxEnablesItsControls) {
  auto D = Make<TfmSearch>();
  D->SetPage(1);
  D->LabelOf(D->cbCaseSensitive)->OnClick(nullptr);
  EXPECT_TRUE(D->GetCaseSensitive());
  // A second click clears a check box; a radio button's label would only check it again.
  D->LabelOf(D->cbCaseSensitive)->OnClick(nullptr);
  EXPECT_FALSE(D->GetCaseSensitive());
  D->LabelOf(D->rbBackward)->OnClick(nullptr);
  EXPECT_TRUE(D->GetBackwards());
  EXPECT_FALSE(D->rbForward->GetChecked());
  // cbDir is still unchecked here, so the constructor's call of cbDirClick has left the folder
  // field disabled.
  EXPECT_FALSE(AsControl(D->beDirectory)->GetEnabled());
  D->LabelOf(D->cbDir)->OnClick(nullptr);  // its OnClick runs as the box's own click would
  EXPECT_TRUE(D->cbDir->GetChecked());
  for (TControl* C :
       {static_cast<TControl*>(AsControl(D->beDirectory)), static_cast<TControl*>(D->cbSubDirs),
        static_cast<TControl*>(D->edMask), static_cast<TControl*>(D->lbMask), static_cast<TControl*>(D->lbDirectory)})
    EXPECT_TRUE(C->GetEnabled()) << C->GetName();
  // The folder button starts the picker at the typed folder when it exists.
  std::string Started = "none";
  // Started begins as "none", so the empty string expected below proves that the picker was called
  // and was given no folder.
  D->PickFolder = [&](const std::string& Start, std::string& Chosen) {
    Started = Start;
    Chosen = "/tmp/chosen/";
    return true;
  };
  SetEditText(D->beDirectory, "/no/such/folder");
  D->beDirectoryButtonClick(AsControl(D->beDirectory), 0);
  EXPECT_EQ(Started, "");
  EXPECT_EQ(EditText(D->beDirectory), "/tmp/chosen/");
}

// Uses the replace dialog, because its overrides have to carry both the search values and the
// replacement ones.
TEST_F(SearchDialogs, ValuesGoInAndComeBack) {
  auto D = Make<TfmReplace>();
  TSearchDialogValues V;
  V.Backwards = true;
  V.CaseSensitive = true;
  // The one flag that goes in as false: the text page's layout checks this box, so true could come
  // back even if SetValues had ignored it.
  V.FromCursor = false;
  V.SelectedOnly = true;
  V.RegularExpression = true;
  V.WholeWords = true;
  V.InFolder = true;
  V.SubFolders = true;
  V.Folder = "/w";
  V.SearchText = "abc";
  V.FileMask = "*.php";
  V.ReplaceText = "xyz";
  V.SearchHistory = {"abc", "def"};
  V.ReplaceHistory = {"xyz"};
  D->SetValues(V);
  const TSearchDialogValues Back = D->GetValues();
  EXPECT_EQ(Back.Backwards, true);
  EXPECT_EQ(Back.CaseSensitive, true);
  EXPECT_EQ(Back.FromCursor, false);
  EXPECT_EQ(Back.SelectedOnly, true);
  EXPECT_EQ(Back.RegularExpression, true);
  EXPECT_EQ(Back.WholeWords, true);
  EXPECT_EQ(Back.InFolder, true);
  EXPECT_EQ(Back.SubFolders, true);
  EXPECT_EQ(Back.Folder, "/w");
  EXPECT_EQ(Back.SearchText, "abc");
  EXPECT_EQ(Back.FileMask, "*.php");
  EXPECT_EQ(Back.ReplaceText, "xyz");
  EXPECT_EQ(Back.SearchHistory, V.SearchHistory);
  EXPECT_EQ(Back.ReplaceHistory, V.ReplaceHistory);
  // Clearing "backwards" has to check the other radio button, not just uncheck this one.
  D->SetBackwards(false);
  EXPECT_TRUE(D->rbForward->GetChecked());
}

// Each case is stored text, the items it splits into and the text written back. A line end at the
// very end adds no item: "a\rb\nc\r\n" gives three. Twelve lines all stay in the list, but only
// the first ten are written.
TEST_F(SearchDialogs, StoredHistoriesAreReadWhateverTheirShapeAndStoredAsTenLines) {
  auto D = Make<TfmSearch>();
  struct {
    const char* Name;
    std::string Stored;
    std::vector<std::string> Items;
    std::string Written;
  } Cases[] = {
      {"empty", "", {}, ""},
      {"lone CR and LF ends", "a\rb\nc\r\n", {"a", "b", "c"}, "a\r\nb\r\nc"},
      {"twelve lines",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10"},
      {"blank lines kept as they were stored", "\r\n\r\nx", {"", "", "x"}, "\r\n\r\nx"},
  };
  // One dialog serves all the cases, so each assignment must also replace the items of the case
  // before.
  for (const auto& C : Cases) {
    D->SetSearchTextHistory(C.Stored);
    EXPECT_EQ(PickItems(D->peSearchText), C.Items) << C.Name;
    EXPECT_EQ(D->GetSearchTextHistory(), C.Written) << C.Name;
  }
}

// The folder counts only on the second page with cbDir checked. The same missing folder is
// therefore refused in one row and accepted in the two rows where one of these conditions fails.
TEST_F(SearchDialogs, OkRefusesAnEmptyTextAndAMissingFolder) {
  auto D = Make<TfmSearch>();
  struct {
    const char* Name;
    int32_t Page;
    std::string Text, Folder;
    bool InFolder;
    std::string Message;  // empty: closes with OK
  } Cases[] = {
      {"no text", 0, "", "", false, Cp1251("Введите искомый текст!")},
      {"missing folder", 1, "a", "/no/such/dir", true, Cp1251("Директория \"/no/such/dir\" не существует!")},
      {"folder not asked for", 1, "a", "/no/such/dir", false, ""},
      {"text page ignores the folder", 0, "a", "/no/such/dir", true, ""},
      {"existing folder", 1, "a", "/tmp", true, ""},
  };
  for (const auto& C : Cases) {
    Shown.clear();
    // Cleared for each case, since an accepted one leaves mrOk behind and would hide a later
    // refusal.
    D->SetModalResult(mrNone);
    D->SetPage(C.Page);
    D->SetSearchText(C.Text);
    D->cbDir->SetChecked(C.InFolder);
    SetEditText(D->beDirectory, C.Folder);
    D->btSearchClick(D->btSearch);
    if (C.Message.empty()) {
      EXPECT_TRUE(Shown.empty()) << C.Name;
      EXPECT_EQ(D->GetModalResult(), mrOk) << C.Name;
    } else {
      // Asserted before Shown[0] is read, as an empty list would make that access invalid.
      ASSERT_EQ(Shown.size(), 1u) << C.Name;
      EXPECT_EQ(Shown[0], C.Message) << C.Name;
      EXPECT_EQ(D->GetModalResult(), mrNone) << C.Name;
    }
  }
}

// Goes through a real modal run, because the lists are updated in the close query and not by the
// button's handler.
TEST_F(SearchDialogs, ClosingWithOkKeepsTheTextsInTheirListsNewestFirst) {
  auto D = Make<TfmReplace>();
  EXPECT_EQ(D->GetCaption(), Cp1251("Замена текста"));
  ASSERT_EQ(D->tcSearch->GetTabs()->GetCount(), 1);
  EXPECT_EQ(D->tcSearch->GetTabs()->Get(0), Cp1251("Замена текста"));
  EXPECT_EQ(D->lbReplaceText->GetCaption(), Cp1251("&Заменить на"));
  // The options stand below the replacement.
  EXPECT_GT(D->rbForward->GetTop(), AsControl(D->peReplaceText)->GetTop() + AsControl(D->peReplaceText)->GetHeight());
  D->SetSearchTextHistory("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  D->SetReplaceTextHistory("Old\r\nnew");
  const TModalResult R = ShowWith(D.get(), [&] {
    D->SetSearchText("fresh");
    D->SetReplaceText("OLD");
    // The click passes the checks and sets mrOk; the loop then ends and the close query puts both
    // texts into their lists.
    D->btSearch->Click();
  });
  EXPECT_EQ(R, mrOk);
  // The nine stored items and the new one would make ten; the list keeps eight, so "8" and "9"
  // drop out.
  EXPECT_EQ(PickItems(D->peSearchText), (std::vector<std::string>{"fresh", "1", "2", "3", "4", "5", "6", "7"}));
  // A known text typed in another case moves up as typed; the list is not cut.
  EXPECT_EQ(PickItems(D->peReplaceText), (std::vector<std::string>{"OLD", "new"}));
  EXPECT_EQ(D->GetReplaceText(), "OLD");

  // Cancelling changes no list.
  auto Other = Make<TfmSearch>();
  Other->SetSearchTextHistory("a");
  EXPECT_EQ(ShowWith(Other.get(),
                     [&] {
                       // The typed text differs from the stored one, so it would show up in the
                       // list if cancelling recorded it.
                       Other->SetSearchText("b");
                       Other->btClose->Click();
                     }),
            mrCancel);
  EXPECT_EQ(PickItems(Other->peSearchText), (std::vector<std::string>{"a"}));
}

// PrepareShow gets the frame, the occurrence's left edge, the top and bottom of its line, and the
// replacement text.
TEST_F(SearchDialogs, TheQuestionStandsAboveOrBelowTheOccurrence) {
  std::unique_ptr<TfmConfirmReplace> Q(new TfmConfirmReplace(Application));
  EXPECT_EQ(Q->GetCaption(), Cp1251("Подтверждение замены"));
  EXPECT_EQ(Q->btnReplace->GetModalResult(), mrYes);
  EXPECT_TRUE(Q->btnReplace->GetDefault());
  EXPECT_EQ(Q->btnSkip->GetModalResult(), mrNo);
  EXPECT_EQ(Q->btnCancel->GetModalResult(), mrCancel);
  EXPECT_TRUE(Q->btnCancel->GetCancel());
  EXPECT_EQ(Q->btnReplaceAll->GetCaption(), Cp1251("Да для &всех"));
  EXPECT_EQ(Q->btnReplaceAll->GetModalResult(), mrYesToAll);
  EXPECT_TRUE(Q->lblConfirmation->GetWordWrap());
  const TRect Frame{0, 0, 900, 600};
  // Taken before PrepareShow, so the expected positions also require that placing the window keeps
  // its size.
  const int32_t W = Q->GetWidth(), H = Q->GetHeight();
  // The line's top at 500 is below 400, where the lower third of the 600 high frame begins, so the
  // window ends 4 pixels above the line.
  Q->PrepareShow(Frame, 100, 500, 516, "new");
  EXPECT_EQ(Q->lblConfirmation->GetCaption(), Cp1251("Заменить этот текст на \"new\"?"));
  EXPECT_EQ(Q->GetTop(), 500 - H - 4);  // lower third: above the line
  EXPECT_EQ(Q->GetLeft(), 100);
  // Here there is room below: the line ends at 116, and 4 more pixels give 120. A left edge of 890
  // would run past 900, so the window moves left.
  Q->PrepareShow(Frame, 890, 100, 116, "new");
  EXPECT_EQ(Q->GetTop(), 120);       // below it
  EXPECT_EQ(Q->GetLeft(), 900 - W);  // kept inside the frame's right edge
  EXPECT_EQ(Q->GetWidth(), W);
}

// The question reads across the window beside its picture, in at most two lines that end
// above the buttons: not a word per line running under them.
// The search text has the keys when the search or replace dialog shows, on either page
// of the search dialog: the text is typed at once and Enter searches.
TEST_F(SearchDialogs, OpenWithTheSearchTextFocused) {
  // Each row makes its dialog through a function pointer and returns it as TfmSearch, so the loop
  // treats the replace dialog like the others.
  const struct {
    const char* Name;
    std::unique_ptr<TfmSearch> (*Make)();
    int32_t Page;
  } Cases[] = {
      {"search", [] { return std::unique_ptr<TfmSearch>(Make<TfmSearch>()); }, 0},
      {"find in files", [] { return std::unique_ptr<TfmSearch>(Make<TfmSearch>()); }, 1},
      {"replace", [] { return std::unique_ptr<TfmSearch>(Make<TfmReplace>()); }, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TfmSearch> D = C.Make();
    // Set before showing, when the page change itself gives no focus; the focus must come from
    // showing the form.
    D->SetPage(C.Page);
    TWinControl* Focused = nullptr;
    ShowWith(D.get(), [&] {
      // Read while the dialog is up and compared after it has closed; the control still exists
      // then, because D holds the dialog.
      Focused = D->GetActiveControl();
      D->btClose->Click();
    });
    TWinControl* Text = AsControl(D->peSearchText);
    // The editor may pass the focus to an inner edit, so a child of it counts too.
    EXPECT_TRUE(Focused == Text || (Focused && Focused->GetParent() == Text))
        << (Focused ? Focused->GetName() : std::string("nothing")) << " is focused";
  }
}

// Tab walks the fields as they stand on the page, row by row (the replacement, made last,
// comes right after the search text), and the replacement's Alt letter reaches it too.
TEST_F(SearchDialogs, TabWalksTheFieldsAsShownAndAltLettersReachThem) {
  // Order lists the stops Tab makes, not every field. The pair of radio buttons is one stop, at
  // the checked rbForward. On the second page the walk is listed up to cbDir, since the folder
  // fields after it are disabled while it is unchecked.
  const struct {
    const char* Name;
    std::unique_ptr<TfmSearch> (*Make)();
    int32_t Page;
    std::vector<std::string> Order;
  } Cases[] = {
      {"search",
       [] { return std::unique_ptr<TfmSearch>(Make<TfmSearch>()); },
       0,
       {"peSearchText", "rbForward", "cbCaseSensitive", "cbWholeWords", "cbFromCursor", "cbSelectedOnly",
        "cbRegularExpression"}},
      {"find in files",
       [] { return std::unique_ptr<TfmSearch>(Make<TfmSearch>()); },
       1,
       {"peSearchText", "rbForward", "cbCaseSensitive", "cbWholeWords", "cbFromCursor", "cbSelectedOnly",
        "cbRegularExpression", "cbDir"}},
      {"replace",
       [] { return std::unique_ptr<TfmSearch>(Make<TfmReplace>()); },
       0,
       {"peSearchText", "peReplaceText", "rbForward", "cbCaseSensitive", "cbWholeWords", "cbFromCursor",
        "cbSelectedOnly", "cbRegularExpression"}},
  };
  // The field that holds the focus (an editor's inner edit stands for the editor).
  auto FieldName = [](TWinControl* F, TWinControl* Page) {
    while (F && F->GetParent() && F->GetParent() != Page) F = F->GetParent();
    // The loop above climbs until the parent is the page, so an inner edit is reported under its
    // editor's name.
    return F ? F->GetName() : std::string("nothing");
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TfmSearch> D = C.Make();
    D->SetPage(C.Page);
    std::vector<std::string> Walked;
    std::string AfterAlt;
    ShowWith(D.get(), [&] {
      for (size_t I = 0; I < C.Order.size(); ++I) {
        // The field is read before Tab is pressed, so the first entry is where the focus starts
        // and the last Tab's target is not recorded.
        Walked.push_back(FieldName(D->GetActiveControl(), D->tcSearch));
        pt::KeyPress(VK_TAB);
        // Lets the key take effect before the next round reads the focus.
        Application->ProcessMessages();
      }
      if (auto* R = dynamic_cast<TfmReplace*>(D.get())) {
        // Starts from the other edit, so that ending on the replacement can only be the work of
        // the Alt letter.
        AsControl(R->peSearchText)->SetFocus();
        pt::KeyDown(VK_MENU);
        // The lower-case form of the marked letter in "&Заменить на", typed while Alt is held
        // down.
        pt::TypeCharacter(U'з');
        pt::KeyUp(VK_MENU);
        Application->ProcessMessages();
        AfterAlt = FieldName(D->GetActiveControl(), D->tcSearch);
      }
      D->btClose->Click();
    });
    EXPECT_EQ(Walked, C.Order);
    if (dynamic_cast<TfmReplace*>(D.get())) EXPECT_EQ(AfterAlt, "peReplaceText");
  }
}

// Typed texts, the boxes holding their histories, then Return: the dialog closes with OK.
TEST_F(SearchDialogs, ReturnAfterTypingInTheBoxesPressesOk) {
  auto D = Make<TfmReplace>();
  // Starts from the dialog's current values, so only the texts and their lists change.
  TSearchDialogValues V = D->GetValues();
  V.SearchText = "foo";
  V.SearchHistory = {"foo"};
  V.ReplaceText = "bar";
  V.ReplaceHistory = {"bar"};
  D->SetValues(V);
  int Step = 0;
  // Each idle turn performs one step, so the input of one step is handled before the next begins.
  Application->OnIdle = [&](TObject*, bool& Done) {
    switch (Step++) {
      case 0: pt::TypeText("bar"); break;
      case 1: AsControl(D->peReplaceText)->SetFocus(); break;
      case 2:
        // Puts the caret behind "bar", so that "baz" is appended and the text ends as "barbaz".
        pt::KeyPress(VK_END);
        pt::TypeText("baz");
        break;
      case 3: pt::KeyPress(VK_RETURN); break;
      // Reached only when Return did not close the dialog. It ends the loop with another result,
      // so the test fails instead of hanging.
      case 4: D->SetModalResult(mrAbort); break;
      default: break;
    }
    Done = false;
    // The empty message wakes the loop, so another idle turn follows even without further input.
    PostMessage(D->Handle(), WM_NULL, 0, 0);
  };
  TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
  EXPECT_EQ(D->ShowModal(), mrOk) << "Return did not press OK";
  EXPECT_EQ(D->GetReplaceText(), "barbaz");
}

TEST_F(SearchDialogs, TheQuestionFitsAboveTheButtons) {
  std::unique_ptr<TfmConfirmReplace> Q(new TfmConfirmReplace(Application));
  Q->PrepareShow(TRect{0, 0, 900, 600}, 100, 100, 116, "bar");
  TLabel* L = Q->lblConfirmation;
  // A label at least half the window wide cannot have shrunk to one word per line.
  EXPECT_GE(L->GetWidth(), Q->GetClientWidth() / 2) << "the question's width";
  for (TButton* B : {Q->btnReplace, Q->btnSkip, Q->btnCancel, Q->btnReplaceAll})
    EXPECT_LE(L->GetTop() + L->GetHeight(), B->GetTop()) << B->GetName();
}

// Clicks the button first and then closes the window; the second request must not reach OnCancel
// again.
TEST_F(SearchDialogs, CancellingTheWaitWindowTellsTheSearchOnceAndKeepsTheWindow) {
  auto W = Make<TfmFindInFilesWait>();
  EXPECT_EQ(W->GetCaption(), Cp1251("Поиск в файлах"));
  EXPECT_EQ(W->GetFormStyle(), fsStayOnTop);
  EXPECT_EQ(W->lbDoc->GetCaption(), Cp1251("...составляется список файлов"));
  EXPECT_EQ(W->lbCount->GetCaption(), "0");
  EXPECT_EQ(W->pbFindInFilesProgress->GetMax(), 300);
  EXPECT_EQ(W->btClose->GetCaption(), Cp1251("&Отмена"));
  int Told = 0;
  // Counts the calls, because a plain flag could not tell one call from two.
  W->OnCancel = [&] { ++Told; };
  W->Show();
  W->btClose->Click();
  EXPECT_EQ(Told, 1);
  // The disabled button shows that the request has been taken and cannot be pressed twice.
  EXPECT_FALSE(W->btClose->GetEnabled());
  EXPECT_EQ(W->lbFinish->GetCaption(), Cp1251("Завершение поиска..."));
  W->Close();  // closing asks the same and leaves the window up
  EXPECT_EQ(Told, 1);
  EXPECT_TRUE(W->GetVisible());
  // The activity bar goes round.
  for (int I = 0; I < 300; ++I) W->StepActivity();
  // The bar's maximum is 300, so after 300 steps it must have wrapped back to its start.
  EXPECT_EQ(W->pbFindInFilesProgress->GetPosition(), 0);
  // A null label has to be accepted: the check is that this call returns.
  SetLabelTextNow(nullptr, "nothing happens");
}

}  // namespace
