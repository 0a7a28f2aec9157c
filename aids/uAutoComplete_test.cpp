// The code-template editor: its controls, the list read again from "AC.dci" on opening,
// a template shown, appended, rewritten and refused, deleted with its question, all
// deleted, and the list written whole on closing (or not at all when the program's folder
// is read-only); a file that cannot be read is reported and the templates kept.
#include "aids/uAutoComplete.h"

#include <sys/stat.h>

#include <memory>

#include "aids/AidsDialogsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids::testutil;

// Drives the code-template editor through its controls and compares the names listed, the lines
// held in List and the contents of AC.dci in the test's data folder. A test prepares List or the
// file, calls Open, which reads the file over List, then fills the fields and clicks buttons,
// mostly without showing the dialog. Tests that depend on focus, keys or closing run the modal
// loop through EscIn or ShowActing. Messages are compared through Shown, and Answer sets the reply
// to a question.
class AutoCompleteDialog : public AidsDialogTest {
 protected:
  TfmAutoComplete* Open(bool Writable = true) {
    // The old dialog goes first: reset(new ...) alone would construct the second one while the
    // first, with the same name and owner, still lives.
    Dialog.reset();
    Dialog.reset(new TfmAutoComplete(Application, &List, Data.Path(), Writable, nullptr, nullptr));
    // OnCreate runs from here, so FormCreate has read the file and filled the names by the time
    // Open returns, with nothing shown yet.
    Dialog->AfterConstruction();
    return Dialog.get();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Dialog->lbAutoComplete->GetItems()->GetCount(); ++I)
      R.push_back(Dialog->lbAutoComplete->GetItems()->Get(I));
    return R;
  }
  void Fill(const std::string& Name, const std::string& Description, const std::string& Body) {
    Dialog->edFrom->SetText(Name);
    Dialog->edDescription->SetText(Description);
    Dialog->seTo->SetAllText(Body);
  }
  // Setting the index does not stand in for a click, so the handler is called directly to fill the
  // fields. For a name not listed the index is -1 and the handler returns, leaving the fields as
  // they were.
  void Select(const std::string& Name) {
    TStrings* I = Dialog->lbAutoComplete->GetItems();
    Dialog->lbAutoComplete->SetItemIndex(I->IndexOf(Name));
    Dialog->lbAutoCompleteClick(Dialog->lbAutoComplete);
  }
  std::string File() const { return Data.Path() + "/AC.dci"; }
  // The dialog is destroyed while the base fixture is still set up.
  void TearDown() override {
    Dialog.reset();
    AidsDialogTest::TearDown();
  }
  // Shows the dialog, runs Act in it, then presses Esc; a dialog still open after that is
  // closed with mrAbort, so a lost Esc fails instead of hanging.
  TModalResult EscIn(std::function<void()> Act) {
    int Step = 0;
    // Each idle call takes one step: Act, then Esc, then the abort if the dialog is still visible.
    // Act therefore finishes before the key is sent.
    Application->OnIdle = [&](TObject*, bool&) {
      switch (Step++) {
        case 0: Act(); break;
        case 1: pt::KeyPress(VK_ESCAPE); break;
        case 2:
          if (Dialog->GetVisible()) Dialog->SetModalResult(mrAbort);
          break;
        default: break;
      }
      // An empty message wakes the loop so that it falls idle again and the next step gets its
      // turn; otherwise it could wait for input that does not come.
      if (TCustomForm* F = Screen->GetActiveForm()) PostMessage(F->Handle(), WM_NULL, 0, 0);
    };
    const TModalResult R = Dialog->ShowModal();
    // The handler refers to Step and Act, which end with this call, so it must not stay installed.
    Application->OnIdle = nullptr;
    return R;
  }
  // The dialog keeps a bare pointer to this list, so List is declared before Dialog and outlives
  // it.
  TStringList List;
  std::unique_ptr<TfmAutoComplete> Dialog;
};

TEST_F(AutoCompleteDialog, ControlsAndTheListReadAgainFromTheFileSorted) {
  List.SetTextStr("[old | stale]\r\nx\r\n");
  // The names stand in reverse order to show the sorting, and the body has a '|' of its own that
  // must survive beside the one dividing name from description.
  Write(File(), "[zeta | last]\r\nz\r\n\r\n[alpha | first]\r\na|b\r\n");
  Open();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Заготовки кода"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), "&OK");
  EXPECT_EQ(Dialog->HelpContext, 17);
  EXPECT_TRUE(Dialog->btSave->GetDefault());
  const std::pair<TButton*, const char*> Buttons[] = {{Dialog->btNew, "&Новый"},
                                                      {Dialog->btSave, "Со&хранить"},
                                                      {Dialog->btDel, "&Удалить"},
                                                      {Dialog->btClear, "О&чистить"}};
  for (auto [B, Caption] : Buttons) EXPECT_EQ(B->GetCaption(), Cp1251(Caption));
  EXPECT_EQ(Items(), (std::vector<std::string>{"alpha", "zeta"})) << "the file replaced the list, names sorted";
  EXPECT_EQ(Dialog->lbAutoComplete->GetImageIndex(0), TfmAutoComplete::ItemImage);
  Select("alpha");
  EXPECT_EQ(Dialog->edFrom->GetText(), "alpha");
  EXPECT_EQ(Dialog->edDescription->GetText(), "first");
  EXPECT_EQ(Dialog->seTo->GetAllText(), "a|b") << "the body, less its last empty line";
}

TEST_F(AutoCompleteDialog, SaveAppendsRewritesAndRefusesBrackets) {
  Open();
  Fill("for", Cp1251("цикл"), "for (|) {\r\n}");
  Dialog->btSave->Click();
  EXPECT_EQ(List.GetTextStr(), Cp1251("[for | цикл]\r\nfor (|) {\r\n}\r\n"))
      << "appended to an empty list: no blank first";
  // A new name makes Save append and the names refill; "if" sorts after "for", so the row selected
  // afterwards is 1.
  Fill("if", "cond", "if (|)");
  Dialog->btSave->Click();
  EXPECT_EQ(Items(), (std::vector<std::string>{"for", "if"}));
  EXPECT_EQ(Dialog->lbAutoComplete->GetItemIndex(), 1);
  // A name already there is rewritten where it stands: the two body lines of "for" become one, and
  // "if" keeps its place behind it.
  Fill("for", "loop", "for (;;)");
  Dialog->btSave->Click();
  EXPECT_EQ(List.GetTextStr(), "[for | loop]\r\nfor (;;)\r\n\r\n[if | cond]\r\nif (|)\r\n")
      << "rewritten in place with one empty line after it";

  struct TRefusal {
    const char* Name;
    const char* From;
    const char* Description;
    const char* Body;
    // Blank names and bodies are ignored without a word, while a square bracket in any of the
    // three fields brings the warning, since brackets delimit a template's header line.
    bool Warned;
  } Refusals[] = {{"EmptyName", " ", "d", "b", false},
                  {"EmptyBody", "n", "d", "  ", false},
                  {"BracketInName", "a[", "d", "b", true},
                  {"BracketInDescription", "a", "d]", "b", true},
                  {"BracketInBody", "a", "d", "x[1]", true}};
  const std::string Before = List.GetTextStr();
  for (const TRefusal& R : Refusals) {
    SCOPED_TRACE(R.Name);
    // Messages add up from case to case, so they are cleared for the comparison with this case's
    // whole list.
    Shown.clear();
    Fill(R.From, R.Description, R.Body);
    Dialog->btSave->Click();
    EXPECT_EQ(List.GetTextStr(), Before);
    EXPECT_EQ(Shown, R.Warned
                         ? std::vector<std::string>{Cp1251("В текстах не должны использоваться квадратные скобки!")}
                         : std::vector<std::string>{});
  }
}

TEST_F(AutoCompleteDialog, DeleteAsksAndDeleteAllKeepsForeignLines) {
  List.SetTextStr("note\r\n[a | A]\r\n1\r\n\r\n[b | B]\r\n2\r\n");
  Open();
  Select("a");
  // A refused question returns from btDelClick before either the template list or the names are
  // touched.
  Answer = IDCANCEL;
  Dialog->btDel->Click();
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить заготовку \"a\"?")});
  EXPECT_EQ(Items().size(), 2u);
  Answer = IDOK;
  Dialog->btDel->Click();
  EXPECT_EQ(Items(), std::vector<std::string>{"b"});
  EXPECT_EQ(Dialog->edFrom->GetText(), "");
  // The template goes with its header, its body and the empty line after it; "note", which stands
  // before the first header, is kept.
  EXPECT_EQ(List.GetTextStr(), "note\r\n[b | B]\r\n2\r\n");
  Shown.clear();
  // Answer is still IDOK from the deletion above, so this question is accepted too.
  Dialog->btClear->Click();
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить все заготовки?")});
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(List.GetTextStr(), "note\r\n") << "lines of no template stay";
}

TEST_F(AutoCompleteDialog, ClosingWritesTheFileOnlyWhenTheFolderIsWritable) {
  Open(false);
  Fill("x", "y", "z");
  // The save still reaches List in memory; it is FormClose that returns early when the dialog was
  // opened as not writable.
  Dialog->btSave->Click();
  ShowActing(Dialog.get(), nullptr, VK_ESCAPE);
  EXPECT_FALSE(FileExists(File())) << "a read-only program folder: nothing written";

  // Written before the second Open, so the reload replaces List and the "x" saved above does not
  // turn up in the final file.
  Write(File(), "[keep | me]\r\nk\r\n");
  Open(true);
  Fill("new", "one", "n");
  EXPECT_EQ(ShowActing(
                Dialog.get(), [this] { Dialog->btSave->Click(); }, VK_ESCAPE),
            mrOk);
  // Appending to a list that has a template puts one empty line between the two.
  EXPECT_EQ(Read(File()), "[keep | me]\r\nk\r\n\r\n[new | one]\r\nn\r\n");
  EXPECT_TRUE(Shown.empty());
}

// A click anywhere in the empty body starts the text at its first column: the template
// gets no blanks in front of what is typed.
TEST_F(AutoCompleteDialog, AClickPastTheEndOfTheBodyTypesAtTheEndOfTheLine) {
  Open();
  EscIn([this] {
    TKlvEdit* Body = Dialog->seTo;
    // Half the width across and 5 down lies in the first line, far to the right of its empty text.
    // With the caret allowed past the end of a line, blanks would come before "Hi".
    const TPoint P = Body->ClientToScreen(TPoint{Body->GetClientWidth() / 2, 5});
    pt::MouseClick(P.x, P.y);
    pt::TypeText("Hi");
  });
  EXPECT_EQ(Dialog->seTo->GetAllText(), "Hi");
}

// The usage note wraps inside the dialog, above the line over its buttons.
TEST_F(AutoCompleteDialog, TheUsageNoteWrapsInsideTheDialog) {
  Open();
  auto* Usage = dynamic_cast<TLabel*>(Dialog->FindComponent("lbUsage"));
  ASSERT_TRUE(Usage);
  // The box set in the constructor ends at 200 + 390 = 590 across, within a client width of 600,
  // and at 344 + 32 = 376 down.
  EXPECT_LE(Usage->GetLeft() + Usage->GetWidth(), Dialog->GetClientWidth());
  EXPECT_LE(Usage->GetTop() + Usage->GetHeight(), Dialog->Panel1->GetTop());
  EXPECT_GE(Usage->GetHeight(), 2 * 13) << "room for two lines of the dialog font";
}

// The names have the keys when the dialog shows, not the close button; Esc closes the
// dialog (and writes the file) from every field, the body too, which wants all other keys.
TEST_F(AutoCompleteDialog, OpensWithTheNamesFocusedAndEscClosesFromEveryField) {
  Write(File(), "[keep | me]\r\nk\r\n");
  Open();
  TWinControl* Focused = nullptr;
  // The focus is noted inside the loop, after OnShow has run and before Esc closes the dialog.
  EscIn([&] { Focused = Dialog->GetActiveControl(); });
  EXPECT_EQ(Focused, Dialog->lbAutoComplete)
      << (Focused ? Focused->GetName() : std::string("nothing")) << " is focused";

  const struct {
    const char* Field;
    // A function rather than a pointer, because each case opens a new dialog with new controls.
    TWinControl* (*Of)(TfmAutoComplete&);
  } Cases[] = {
      {"names", [](TfmAutoComplete& D) -> TWinControl* { return D.lbAutoComplete; }},
      {"description", [](TfmAutoComplete& D) -> TWinControl* { return D.edDescription; }},
      {"name", [](TfmAutoComplete& D) -> TWinControl* { return D.edFrom; }},
      {"body", [](TfmAutoComplete& D) -> TWinControl* { return D.seTo; }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Field);
    Open();
    // The name differs per case ("tnames", "tbody"), since the file keeps the templates of earlier
    // cases; finding it shows that this closing wrote it.
    Fill(std::string("t") + C.Field, "d", "b");
    Dialog->btSave->Click();
    TWinControl* Field = C.Of(*Dialog);
    // A lost Esc would give mrAbort from EscIn. In the body it is seToKeyDown that turns the key
    // into a click on the close button.
    EXPECT_EQ(EscIn([Field] { Field->SetFocus(); }), mrOk) << "Esc did not close the dialog";
    EXPECT_NE(Read(File()).find(std::string("[t") + C.Field + " | d]\r\nb\r\n"), std::string::npos)
        << "closing wrote the template";
  }
}

TEST_F(AutoCompleteDialog, AnUnreadableFileIsReportedAndTheTemplatesStay) {
  List.SetTextStr("[mine | m]\r\nm\r\n");
  ASSERT_EQ(mkdir(File().c_str(), 0700), 0);  // a folder where the file should be
  Open();
  // RefillList reports a failed read when a file or a folder stands at the path; one that is
  // simply missing passes in silence.
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(File()), std::string::npos);
  EXPECT_EQ(Items(), std::vector<std::string>{"mine"});
  EXPECT_EQ(List.GetTextStr(), "[mine | m]\r\nm\r\n");
}

}  // namespace
