// The comparison dialog on a host of its own (no main window): what it asks of the window
// that holds the documents, in order, and what it shows of the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/CompareTestUtil.h"
#include "app/dialogs/uCompareFiles.h"
#include "app/parts/AppTestUtil.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::app::testutil;

// Holds documents by key with their texts; records every request of the dialog.
class TFakeCompareHost : public ICompareFilesHost {
 public:
  std::vector<std::string> Open;             // the open documents' keys, in window order
  std::map<std::string, std::string> Texts;  // their texts
  std::vector<std::string> Laid;             // the normal windows after the layout
  std::vector<std::string> Calls;

  std::string ListOpenDocuments() const override {
    std::string Keys;
    // The keys are joined with a CR between them and none at the end, so A and B give "A\rB" and
    // no open document gives an empty string.
    for (const std::string& K : Open) Keys += (Keys.empty() ? "" : "\r") + K;
    return Keys;
  }
  bool IsInFilesList(const std::string& Key) const override {
    return std::find(Open.begin(), Open.end(), Key) != Open.end();
  }
  bool DrawOpenCommandPicture(TBitmap*) override { return false; }
  TOpenDialog* SharedOpenDialog() override { return nullptr; }
  // The percentage is dropped and the text kept after "status ", so the request that clears the
  // progress is recorded as "status " with nothing behind it.
  void SetStatusProgress(const std::string& Text, int32_t) override { Calls.push_back("status " + Text); }
  void LayOutCompared(const std::string& Keys, bool OwnFile) override {
    Calls.push_back("layout " + Keys + (OwnFile ? " with its file" : ""));
    Laid = SplitDocumentKeys(Keys);
    // A comparison with the document's own file replaces the split keys: "F\rF" first gives F
    // twice, then F and an invented untitled key. A test has to put a text under that same key in
    // Texts, or the two documents never count as equal.
    if (OwnFile && !Laid.empty()) Laid = {Laid[0], Cp1251("Без имени9")};
  }
  std::vector<std::string> NormalDocumentKeys() const override { return Laid; }
  bool DocumentTextsEqual(const std::string& A, const std::string& B) const override {
    // Both keys are looked up with count first, because at throws for a key the map does not hold;
    // a missing document thus gives false.
    return Texts.count(A) && Texts.count(B) && Texts.at(A) == Texts.at(B);
  }
  std::string MarkEqualLines(const std::string& Keys) override {
    // The answer is fixed and does not depend on the texts, so finding it in lbLines proves that
    // the dialog shows the host's caption unchanged.
    Calls.push_back("mark " + Keys);
    return "3 of 4";
  }
  void ClearEqualLineMarks() override { Calls.push_back("clear"); }
};

// The message box answer below captures nothing, so it reaches the running test's Boxes through
// this pointer.
std::vector<std::string>* ShownBoxes = nullptr;

class CompareOnHost : public testing::Test {
 protected:
  void SetUp() override {
    Boxes.clear();
    ShownBoxes = &Boxes;
    // Each box is answered with OK at once and its text kept, so a notice cannot hold up a test
    // and can be counted afterwards.
    klv::platform::test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      ShownBoxes->push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The dialog goes first, while the host and the box answer are still there. The answer is
    // taken away before ShownBoxes becomes null, since it uses the pointer unchecked.
    Dialog.reset();
    klv::platform::test::SetMessageBoxAnswer(nullptr);
    ShownBoxes = nullptr;
  }
  TfmCompareFiles* Open() {
    Dialog.reset();  // the dialog's name is taken while it lives
    Dialog.reset(new TfmCompareFiles(Application, &Host));
    Dialog->AfterConstruction();
    Dialog->FillDocumentLists(true);
    return Dialog.get();
  }
  void Compare(const std::string& First, const std::string& Second) {
    SetPickerText(Dialog.get(), 1, First);
    SetPickerText(Dialog.get(), 2, Second);
    // Requests made while the dialog opened or the pickers were set are dropped here, so Calls
    // holds what the click caused.
    Host.Calls.clear();
    Dialog->btCompareClick(Dialog->btCompare);
    Pump();
  }
  TFakeCompareHost Host;
  std::unique_ptr<TfmCompareFiles> Dialog;
  std::vector<std::string> Boxes;
};

TEST_F(CompareOnHost, ThePickersListTheHostsDocumentsTheFirstAndTheLastChosen) {
  Host.Open = {"b.txt", "a.txt", "c.txt"};
  Open();
  EXPECT_EQ(PickerItems(Dialog.get(), 1), PickerItems(Dialog.get(), 2));
  EXPECT_EQ(PickerItems(Dialog.get(), 1).size(), 3u);
  EXPECT_NE(PickerText(Dialog.get(), 1), PickerText(Dialog.get(), 2));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(CompareOnHost, TheComparisonAsksTheHostInOrderAndShowsItsAnswer) {
  const std::string Running = Cp1251("Сравнение...");
  // Both cases clear the old marks, show the progress, lay out and finally clear the progress.
  // They differ in the "mark" request, which equal texts must not cause. The host's queries, such
  // as DocumentTextsEqual, are not recorded.
  struct TCase {
    const char* Name;
    std::string TextA, TextB;
    std::vector<std::string> Calls;
    std::string Result, Lines;
  } Cases[] = {
      {"equal texts: no marks",
       "x\r\ny",
       "x\r\ny",
       {"clear", "status " + Running, "layout A\rB", "status "},
       Cp1251("Файлы одинаковы!"),
       ""},
      {"different texts: the shared lines marked and counted",
       "x\r\ny",
       "x\r\nz",
       {"clear", "status " + Running, "layout A\rB", "mark A\rB", "status "},
       Cp1251("Файлы не совпадают!"),
       "3 of 4"},
  };
  // Open builds a new dialog for each case, so the labels checked cannot be left over from the
  // case before.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Host.Open = {"A", "B"};
    Host.Texts = {{"A", C.TextA}, {"B", C.TextB}};
    Open();
    Compare("A", "B");
    EXPECT_EQ(Host.Calls, C.Calls);
    EXPECT_EQ(Dialog->lbFilesText->GetCaption(), C.Result);
    EXPECT_EQ(Dialog->lbLines->GetCaption(), C.Lines);
    EXPECT_TRUE(Boxes.empty());
  }
}

TEST_F(CompareOnHost, ASavedDocumentPickedTwiceIsLaidOutWithItsOwnFile) {
  const std::filesystem::path Dir = std::filesystem::path(testing::TempDir()) / "compare-on-host";
  std::filesystem::create_directories(Dir);
  const std::string File = (Dir / "page.html").string();
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the dialog is opened.
  std::ofstream(File) << "<p>\n";
  Host.Open = {File};
  Host.Texts = {{File, "<p>\r\n"}, {Cp1251("Без имени9"), "<p>\r\n"}};
  Open();
  Compare(File, File);
  // The calls expected are clear, status, layout and status, which puts the layout at index 2. The
  // size is asserted because the next check indexes into the list.
  ASSERT_EQ(Host.Calls.size(), 4u);
  EXPECT_EQ(Host.Calls[2], "layout " + File + "\r" + File + " with its file");
  ASSERT_EQ(Boxes.size(), 1u) << "the notice that the file's own text opens in a new window";
  EXPECT_EQ(Dialog->lbFilesText->GetCaption(), Cp1251("Файлы одинаковы!"));
  std::filesystem::remove_all(Dir);
}

TEST_F(CompareOnHost, ADocumentTheHostDoesNotHoldIsRefusedBeforeAnyLayout) {
  Host.Open = {"A"};
  Open();
  Compare("A", "missing");
  // The choice is checked before the first request that changes something, so even "clear" must be
  // absent.
  EXPECT_TRUE(Host.Calls.empty()) << "nothing laid out, marked or cleared";
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("missing"), std::string::npos);
}

}  // namespace
