// The key "Templates": templates stored, listed in the registry's order, replaced under a
// name of any letter case, deleted; values that hold no text are no templates.
#include "app/services/DocumentTemplates.h"

#include <gtest/gtest.h>

#include <vector>

#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "platform/TestSupport.h"

namespace {

using namespace klv::app;

// The list goes in with an entry of its own, so every expectation on the result also shows that
// ListTemplates empties what it is given.
std::vector<std::string> Listed() {
  TStringList L;
  L.Add("stale");
  ListTemplates(&L);
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

class DocumentTemplatesStore : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so this member is made before a test's body
  // and destroyed after it.
  klv::testing::PrivateRegistry Registry{"templates"};
};

TEST_F(DocumentTemplatesStore, WithoutTheKeyNothingIsListedOrFound) {
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(ReadTemplateFile("page"), "");
  EXPECT_FALSE(DeleteTemplate("page"));
  // Asked last, to show that neither the reads nor the failed delete created the key.
  TRegistry Reg;
  EXPECT_FALSE(Reg.KeyExists(DocumentTemplatesKey()));
}

TEST_F(DocumentTemplatesStore, StoredInOrderReplacedInAnyCaseAndDeleted) {
  ASSERT_TRUE(WriteTemplateFile("Page", "/home/u/page.html"));
  ASSERT_TRUE(WriteTemplateFile("style sheet", "/home/u/s.css"));
  ASSERT_TRUE(WriteTemplateFile("PAGE", "/home/u/page2.html"));  // the same template
  ASSERT_TRUE(Registry.Restart());
  // The third write changed only the data: the value keeps its first spelling, "Page", and its
  // place before "style sheet".
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Page", "style sheet"}));
  EXPECT_EQ(ReadTemplateFile("page"), "/home/u/page2.html");
  EXPECT_TRUE(DeleteTemplate("PAGE"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"style sheet"}));
  EXPECT_EQ(ReadTemplateFile("Page"), "");
}

TEST_F(DocumentTemplatesStore, AValueWithoutTextIsNoTemplateUntilWrittenAsOne) {
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(DocumentTemplatesKey(), true));
    Reg.WriteInteger("number", 7);
    // A text under the empty name: it has data but no name to list.
    Reg.WriteString("", "/default/value");
    Reg.WriteString("kept", "/k.txt");
  }
  EXPECT_EQ(Listed(), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(ReadTemplateFile("number"), "");  // no error on a value of another type
  ASSERT_TRUE(WriteTemplateFile("number", "/n.php"));
  EXPECT_EQ(ReadTemplateFile("number"), "/n.php");
  // "number" was created first and keeps that place, although it became a text after "kept".
  EXPECT_EQ(Listed(), (std::vector<std::string>{"number", "kept"}));
}

}  // namespace
