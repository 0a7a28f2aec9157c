// The explorer tree's in-place editor: a name typed with characters Windows-1251 cannot
// hold renames the file to exactly that name; Escape keeps the old name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;

namespace {

namespace pt = klv::platform::test;

std::string Utf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }

class ExplorerTreeEdit : public ControlTest {
 protected:
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(300, 400);
  TVxExplorerTree* Tree = nullptr;

  void SetUp() override {
    Home.MakeFiles({"old.txt"});
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 400);
    Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + toEditable);
    Form->Show();
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    Tree->SetActive(true);
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  PVxNode Node(const std::string& Name) {
    for (PVxNode C = Tree->FirstChildOf(Tree->GetRootNode()->FirstChild); C; C = Tree->NextSiblingOf(C))
      if (Utf8(Tree->CellText(C, NoColumn)) == Name) return C;
    return nullptr;
  }
  // Starts editing the node, selects all its text and types the characters.
  void EditAndType(PVxNode N, std::initializer_list<char32_t> Chars) {
    Tree->SetFocus();
    Tree->SetFocusedNode(N);
    ASSERT_TRUE(Tree->EditNodeCell(N, NoColumn));
    Pump();
    ASSERT_TRUE(Tree->IsEditing());
    HWND Editor = GetFocus();
    ASSERT_TRUE(IsWindowUnicode(Editor)) << "the in-place editor is a UTF-16 window";
    for (char32_t C : Chars) pt::TypeCharacter(C);
    Pump();
  }
};

TEST_F(ExplorerTreeEdit, AnyTypedCharacterCanNameAFile) {
  struct Case {
    const char* Name;
    std::initializer_list<char32_t> Typed;
    UINT Finish;
    std::string Want;  // the file's name afterwards
  } const Cases[] = {
      {"cjk and greek", {U'\u4E2D', U'\u03A9', U'.', U't'}, VK_RETURN, "\xE4\xB8\xAD\xCE\xA9.t"},
      {"latin-1 and an emoji", {U'\u00E9', U'\U0001F600'}, VK_RETURN, "\xC3\xA9\xF0\x9F\x98\x80"},
      {"escape keeps the name", {U'x'}, VK_ESCAPE, "\xC3\xA9\xF0\x9F\x98\x80"},
  };
  std::string Current = "old.txt";
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    PVxNode N = Node(Current);
    ASSERT_NE(N, nullptr);
    EditAndType(N, C.Typed);
    pt::KeyPress(C.Finish);
    Pump();
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_TRUE(std::filesystem::exists(Home.Path(C.Want)));
    if (C.Want != Current) EXPECT_FALSE(std::filesystem::exists(Home.Path(Current)));
    Current = C.Want;
  }
}

}  // namespace
