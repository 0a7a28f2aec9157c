/*
 * Checks the string lists through their public calls: splitting and joining text, name and value
 * lines, sorting, change events, object ownership and file round trips. The table-driven tests
 * feed each case to a list and compare its lines, read back through Lines, with a literal vector.
 * A small recording descendant supplies storage for the base class and logs the calls it gets, so
 * the order of storage and update calls is checked as well as the result. Cyrillic texts pass
 * through Cp1251 first, because the lists hold single-byte text.
 */
#include "classlib/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

namespace {

// Reads through the virtual GetCount and Get, so it takes a descendant of TStrings too, and hands
// gtest a plain vector it can compare and print.
std::vector<std::string> Lines(const TStrings& L) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < L.GetCount(); ++i) r.push_back(L.Get(i));
  return r;
}

using V = std::vector<std::string>;

// A minimal descendant that supplies only the storage operations, the way the edit
// control's line buffer does; it records the update-state calls it receives.
class TRecordingStrings : public TStrings {
 public:
  int32_t GetCount() const override { return static_cast<int32_t>(FItems.size()); }
  // at() raises std::out_of_range for a bad index; -1 becomes a huge size_t and is caught the same
  // way.
  std::string Get(int32_t Index) const override { return FItems.at(static_cast<size_t>(Index)); }
  // Index may equal the count, which appends. Anything outside 0..count would form an invalid
  // iterator.
  void Insert(int32_t Index, const std::string& S) override {
    FItems.insert(FItems.begin() + Index, S);
    FLog += "I";
  }
  void Delete(int32_t Index) override {
    FItems.erase(FItems.begin() + Index);
    FLog += "D";
  }
  void Clear() override {
    FItems.clear();
    FLog += "C";
  }
  // Brackets mark the update's start and end in the same log as the storage letters, so a letter
  // between them proves the change happened inside the update.
  void SetUpdateState(bool Updating) override { FLog += Updating ? "[" : "]"; }
  std::vector<std::string> FItems;
  std::string FLog;
};

TEST(TStringsTest, TextSplitsAtEveryBreakKindAndKeepsNulBytes) {
  struct Case {
    std::string Text;
    V Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {std::string("x\0y\nz\0", 6), {std::string("x\0y", 3), std::string("z\0", 2)}},
  };
  // A break ends a line instead of starting one: "a\r\nb\r\n" gives two lines, not three, and
  // "\r\n" alone gives one empty line. The NUL case passes explicit lengths because a std::string
  // built from a bare literal stops at the first NUL.
  for (const auto& c : cases) {
    TStringList L;
    L.SetText(c.Text);
    EXPECT_EQ(Lines(L), c.Lines) << "text of " << c.Text.size() << " bytes";
  }
  TStringList L;
  L.Add("a");
  L.Add(std::string("b\0c", 3));
  L.Add("");
  // Each line is written with CR LF, the last one included: 3 bytes for "a", 5 for "b\0c" and 2
  // for the empty line make 10.
  EXPECT_EQ(L.GetText(), std::string("a\r\nb\0c\r\n\r\n", 10));
  TStringList empty;
  EXPECT_EQ(empty.GetText(), "");
}

TEST(TStringsTest, BaseBuildsOnTheDescendantsStorageInsideOneUpdate) {
  TRecordingStrings L;
  L.SetText("a\nb\nc");
  // The old lines are cleared and the three new ones inserted within a single update.
  EXPECT_EQ(L.FLog, "[CIII]");
  L.FLog.clear();
  L.Move(0, 2);
  EXPECT_EQ(L.FItems, (V{"b", "c", "a"}));
  // Move is a delete followed by an insert, and the target index counts after the removal: taking
  // "a" out leaves b, c, and inserting at 2 puts it last.
  EXPECT_EQ(L.FLog, "[DI]");
  L.FLog.clear();
  L.BeginUpdate();
  L.BeginUpdate();
  L.Add("d");
  L.EndUpdate();
  EXPECT_EQ(L.FLog, "[I") << "no state change while the outer update is open";
  L.EndUpdate();
  L.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(L.FLog, "[I]");
  EXPECT_EQ(L.GetUpdateCount(), 0);
  // The recorder doesn't override Put, so the base has to replace the line through the storage
  // calls it does have.
  L.Put(0, "B");
  EXPECT_EQ(L.FItems[0], "B");
}

TEST(TStringsTest, CommaTextQuotesWhatWouldNotSurviveAndRoundTrips) {
  struct Case {
    V Lines;
    std::string Comma;
  } cases[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"", "a", ""}, "\"\",a,\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{Cp1251("Привет"), "ok"}, Cp1251("Привет") + ",ok"},
      {{}, ""},
  };
  // Each case runs both ways. A quote inside a quoted item is doubled, an empty line is written as
  // "" so that it survives, and the Cyrillic case checks that bytes above 127 aren't mistaken for
  // control characters where char is signed.
  for (const auto& c : cases) {
    TStringList L;
    for (const auto& s : c.Lines) L.Add(s);
    EXPECT_EQ(L.GetCommaText(), c.Comma);
    TStringList back;
    back.SetCommaText(c.Comma);
    EXPECT_EQ(Lines(back), c.Lines) << c.Comma;
  }
}

TEST(TStringsTest, CommaTextReadingSplitsAtBlanksOutsideQuotes) {
  struct Case {
    std::string Text;
    V Lines;
  } cases[] = {
      {"a b,c", {"a", "b", "c"}},    {"  a ,  b  ", {"a", "b"}},   {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}},
      {"\"a, b\" c", {"a, b", "c"}}, {"\"unclosed", {"unclosed"}}, {"x\"y", {"x\"y"}},  // a quote inside an unquoted item is just a character
  };
  // The line "old" shows that reading replaces the contents. Blanks around items vanish, yet a
  // comma at the end still yields an empty last item, and an unclosed quote runs to the end of the
  // text.
  for (const auto& c : cases) {
    TStringList L;
    L.Add("old");
    L.SetCommaText(c.Text);
    EXPECT_EQ(Lines(L), c.Lines) << c.Text;
  }
}

TEST(TStringsTest, DelimitedTextWithOwnDelimiterQuoteAndStrictness) {
  TStringList L;
  L.SetDelimiter(';');
  L.SetQuoteChar('\'');
  // Without strictness a blank splits as well as the delimiter, so "a b" becomes two lines, and
  // the doubled quote in 'it''s' reads as one.
  L.SetDelimitedText("a b;'c;d';'it''s'");
  EXPECT_EQ(Lines(L), (V{"a", "b", "c;d", "it's"}));
  EXPECT_EQ(L.GetDelimitedText(), "a;b;'c;d';'it''s'");
  L.SetStrictDelimiter(true);
  // Under strictness only ';' splits, so blanks stay part of the item, as in " c ", and writing no
  // longer quotes a line for its blanks.
  L.SetDelimitedText("a b; c ;'x;y'");
  EXPECT_EQ(Lines(L), (V{"a b", " c ", "x;y"}));
  EXPECT_EQ(L.GetDelimitedText(), "a b; c ;'x;y'");
  EXPECT_EQ(L.GetCommaText(), "\"a b\",\" c \",x;y") << "CommaText ignores the list's own settings";
}

TEST(TStringsTest, NamesAndValues) {
  TStringList L;
  // Only the first separator splits a line, so "Name=a=b" has the value "a=b".
  L.SetText("Width=10\nName=a=b\nflag\nEmpty=");
  EXPECT_EQ(L.GetNames(0), "Width");
  EXPECT_EQ(L.GetNames(2), "");
  EXPECT_EQ(L.GetValues("width"), "10") << "names ignore case";
  EXPECT_EQ(L.GetValues("Name"), "a=b");
  EXPECT_EQ(L.GetValues("flag"), "") << "a line without separator has no value";
  EXPECT_EQ(L.GetValueFromIndex(1), "a=b");
  EXPECT_EQ(L.IndexOfName("EMPTY"), 3);
  // Three outcomes of one call: a known name is changed in place, an unknown one is appended, and
  // an empty value removes the whole line.
  L.SetValues("Width", "20");
  L.SetValues("New", "x");
  L.SetValues("Name", "");
  EXPECT_EQ(Lines(L), (V{"Width=20", "flag", "Empty=", "New=x"}));
  L.SetNameValueSeparator(':');
  L.Add("k:v");
  EXPECT_EQ(L.GetValues("K"), "v");

  // A sorted list changes values too, keeping the line's object and the order.
  TStringList S(true);
  S.SetSorted(true);
  int alive = 0;
  struct Obj : TObject {
    int* A;
    explicit Obj(int* P) : A(P) { ++*A; }
    ~Obj() override { --*A; }
  };
  // The line starts at index 0 and moves to 1 when "a=1" sorts in front of it; its object has to
  // move along.
  S.AddObject("b=2", new Obj(&alive));
  S.Add("a=1");
  S.Add("c=3");
  S.SetValues("b", "0");
  S.SetValueFromIndex(0, "9");
  EXPECT_EQ(Lines(S), (V{"a=9", "b=0", "c=3"}));
  EXPECT_NE(S.GetObject(1), nullptr);
  // The list owns its objects, so a value change done by deleting and re-adding the line would
  // have freed the object and left 0 here.
  EXPECT_EQ(alive, 1);
}

TEST(TStringsTest, AssignAddStringsEqualsAndIndexes) {
  TStringList A;
  A.SetText("one\ntwo");
  TObject marker;
  // The marker lives on the stack, which works because this list doesn't own its objects.
  A.PutObject(1, &marker);
  A.SetDelimiter('|');
  TStringList B;
  B.Add("stale");
  B.Assign(&A);
  EXPECT_EQ(Lines(B), (V{"one", "two"}));
  EXPECT_EQ(B.GetObject(1), &marker);
  EXPECT_EQ(B.GetDelimiter(), '|');
  EXPECT_TRUE(A.Equals(&B));
  // A loop that read the count afresh on each pass would chase its own additions.
  B.AddStrings(&B);  // a list added to itself doubles once
  EXPECT_EQ(Lines(B), (V{"one", "two", "one", "two"}));
  EXPECT_FALSE(A.Equals(&B));
  EXPECT_EQ(B.IndexOf("TWO"), 1);
  EXPECT_EQ(B.IndexOf("three"), -1);
  EXPECT_EQ(B.IndexOfObject(&marker), 1);
  TStringList C;
  C.SetText("one\nTwo");
  EXPECT_FALSE(A.Equals(&C)) << "Equals compares bytes";
  B.Assign(&B);  // from itself: nothing changes
  EXPECT_EQ(B.GetCount(), 4);
  EXPECT_THROW(B.Assign(nullptr), EConvertError) << "nothing to copy from";
  // The failed Assign has to raise before it clears anything.
  EXPECT_EQ(B.GetCount(), 4);
}

TEST(TStringListTest, IndexErrorsUseTheStringListMessage) {
  TStringList L;
  L.Add("a");
  struct Case {
    const char* What;
    std::function<void()> Op;
    int32_t Index;
  } cases[] = {
      {"Get", [&] { L.Get(1); }, 1},
      {"Get -1", [&] { L.Get(-1); }, -1},
      {"Put", [&] { L.Put(2, "x"); }, 2},
      {"Delete", [&] { L.Delete(1); }, 1},
      {"Insert", [&] { L.Insert(2, "x"); }, 2},
      {"Exchange", [&] { L.Exchange(0, 5); }, 5},
      {"PutObject", [&] { L.PutObject(-3, nullptr); }, -3},
  };
  // The cases share one list holding only "a", so each failure must leave it intact for the next.
  // Exchange(0, 5) has one good index, and the message must name the bad one.
  for (const auto& c : cases) {
    try {
      c.Op();
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message(), "Invalid stringlist index " + std::to_string(c.Index)) << c.What;
    }
    EXPECT_EQ(Lines(L), V{"a"}) << c.What << " left the list changed";
  }
  L.Insert(1, "end");  // Count itself is a valid insert position
  EXPECT_EQ(Lines(L), (V{"a", "end"}));
}

TEST(TStringListTest, SortedAddAndDuplicates) {
  struct Case {
    TDuplicates Dup;
    bool CaseSensitive;
    V Expected;
    bool Raises;
  } cases[] = {
      {dupIgnore, false, {"apple", "Banana", "cherry"}, false},
      {dupAccept, false, {"apple", "banana", "Banana", "cherry"}, false},  // before its equals
      {dupError, false, {"apple", "Banana", "cherry"}, true},
      {dupIgnore, true, {"apple", "banana", "Banana", "cherry"}, false},
  };
  // The fourth add decides each case. When case is ignored, "banana" equals the stored "Banana" at
  // index 1: it is dropped, inserted in front of it, or refused. When case counts, the two differ
  // and lower case sorts first.
  for (const auto& c : cases) {
    TStringList L;
    L.SetSorted(true);
    L.SetDuplicates(c.Dup);
    L.SetCaseSensitive(c.CaseSensitive);
    L.Add("cherry");
    L.Add("Banana");
    L.Add("apple");
    bool raised = false;
    try {
      int32_t i = L.Add("banana");
      if (c.Dup == dupIgnore && !c.CaseSensitive) {
        EXPECT_EQ(i, 1) << "the existing line's index";
      }
    } catch (const EStringListError& E) {
      raised = true;
      EXPECT_EQ(E.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(raised, c.Raises);
    EXPECT_EQ(Lines(L), c.Expected) << "dup " << c.Dup << " cs " << c.CaseSensitive;
  }
}

TEST(TStringListTest, FindReturnsFirstMatchOrInsertionPoint) {
  TStringList L;
  L.SetDuplicates(dupAccept);
  L.SetSorted(true);
  for (const char* s : {"d", "b", "b", "b", "f", "a"}) L.Add(s);
  ASSERT_EQ(Lines(L), (V{"a", "b", "b", "b", "d", "f"}));
  struct Case {
    const char* S;
    bool Found;
    int32_t Index;
  } cases[] = {{"b", true, 1},  {"B", true, 1},  {"a", true, 0},  {"f", true, 5},
               {"0", false, 0}, {"c", false, 4}, {"e", false, 5}, {"z", false, 6}};
  // On a miss the index is where the line would go: "c" belongs after a, b, b, b, at 4, and "z" at
  // 6, the count. With equal lines the first one's index comes back.
  for (const auto& c : cases) {
    int32_t i = -1;
    EXPECT_EQ(L.Find(c.S, i), c.Found) << c.S;
    EXPECT_EQ(i, c.Index) << c.S;
  }
  EXPECT_EQ(L.IndexOf("D"), 4);
  EXPECT_EQ(L.IndexOf("c"), -1);
}

TEST(TStringListTest, SortedListRefusesPositionalChangesAndSortsCyrillic) {
  TStringList L;
  L.Add(Cp1251("ёж"));
  L.Add(Cp1251("яма"));
  L.Add(Cp1251("Еда"));
  L.Add(Cp1251("жук"));
  L.Add("zoo");
  L.SetSorted(true);
  // The order is alphabetical, not by byte: in Windows-1251 the byte of "ё" is lower than that of
  // "Е", so a byte sort would put "ёж" before "Еда".
  EXPECT_EQ(Lines(L), (V{"zoo", Cp1251("Еда"), Cp1251("ёж"), Cp1251("жук"), Cp1251("яма")}));
  // The unary plus turns each lambda into a plain function pointer, giving both the same type so
  // that the braced list can be deduced.
  for (auto op : {+[](TStringList& X) { X.Insert(0, "x"); }, +[](TStringList& X) { X.Put(0, "x"); }}) {
    try {
      op(L);
      ADD_FAILURE() << "no exception";
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message(), "Operation not allowed on sorted list");
    }
  }
  L.SetCaseSensitive(true);  // re-sorts; no two lines differ only in case here
  EXPECT_EQ(L.Get(0), "zoo");
}

TEST(TStringListTest, CustomSortIsStableAndUsesTheComparer) {
  TStringList L;
  L.SetText("bb\na\nccc\nd\nee");
  // The comparer gets the list and two indexes, not two strings, so it has to read the lines
  // itself.
  L.CustomSort([](TStringList* List, int32_t A, int32_t B) {
    return static_cast<int32_t>(List->Get(A).size()) - static_cast<int32_t>(List->Get(B).size());
  });
  EXPECT_EQ(Lines(L), (V{"a", "d", "bb", "ee", "ccc"}));
}

TEST(TStringListTest, ChangeEventsAroundEachChangeAndOnceAroundAnUpdate) {
  TStringList L;
  std::string log;
  L.OnChanging = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &L);
    log += "<";
  };
  L.OnChange = [&](TObject*) { log += ">"; };
  struct Case {
    const char* What;
    std::function<void()> Op;
    const char* Log;
  } cases[] = {
      {"Add", [&] { L.Add("a"); }, "<>"},
      {"Put", [&] { L.Put(0, "b"); }, "<>"},
      {"PutObject", [&] { L.PutObject(0, nullptr); }, "<>"},
      {"Insert", [&] { L.Insert(0, "c"); }, "<>"},
      {"Exchange", [&] { L.Exchange(0, 1); }, "<>"},
      {"Delete", [&] { L.Delete(0); }, "<>"},
      {"Text", [&] { L.SetText("x\ny\nz"); }, "<>"},
      {"Sort", [&] { L.Sort(); }, "<>"},
      {"Clear", [&] { L.Clear(); }, "<>"},
      {"Clear empty", [&] { L.Clear(); }, ""},
      {"failed Delete", [&] { EXPECT_THROW(L.Delete(3), EStringListError); }, ""},
      {"update",
       [&] {
         L.BeginUpdate();
         L.Add("1");
         L.Add("2");
         L.BeginUpdate();
         L.Delete(0);
         L.EndUpdate();
         L.EndUpdate();
       },
       "<>"},
  };
  // The order of the cases matters, since they share one list: Exchange needs the two lines left
  // by Add and Insert, and "Clear empty" relies on the Clear before it. A failed or empty change
  // must log nothing.
  for (const auto& c : cases) {
    log.clear();
    c.Op();
    EXPECT_EQ(log, c.Log) << c.What;
  }
}

// Tracks live instances in the test's own counter, so a missing or a double delete shows up as a
// wrong number.
class Counted : public TObject {
 public:
  explicit Counted(int* Alive) : FAlive(Alive) { ++*FAlive; }
  ~Counted() override { --*FAlive; }
  int* FAlive;
};

TEST(TStringListTest, OwnedObjectsAreFreedWithTheirLines) {
  // Declared outside the block, because the list's destructor still decrements it through the
  // freed objects.
  int alive = 0;
  {
    TStringList L(true);
    L.AddObject("a", new Counted(&alive));
    L.AddObject("b", new Counted(&alive));
    L.AddObject("c", new Counted(&alive));
    EXPECT_EQ(alive, 3);
    L.Delete(0);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
  Counted keep(&alive);
  {
    TStringList L;  // not owning
    // If this list deleted its objects, it would destroy a stack variable and the count would fall
    // to 0.
    L.AddObject("k", &keep);
  }
  EXPECT_EQ(alive, 1);
}

class StringsFileTest : public ::testing::Test {
 protected:
  klv::testing::TempFolder FFolder{"strings"};
  // Has to stay below FFolder: members initialise in declaration order, and this one reads the
  // folder's path.
  std::string FDir = FFolder.Path();
};

TEST_F(StringsFileTest, SaveAndLoadKeepBytesAndLeaveTheListOnFailure) {
  std::string name = FDir + Cp1251("/список.txt");
  TStringList L;
  L.Add(Cp1251("строка"));
  L.Add(std::string("nul\0byte", 8));
  L.SaveToFile(name);
  // Saved under a Windows-1251 name but read back under the UTF-8 spelling, which shows that the
  // list converts the name on its way to the file system.
  EXPECT_EQ(klv::testing::ReadFileBytes(FDir + "/список.txt"),
            Cp1251("строка") + "\r\n" + std::string("nul\0byte", 8) + "\r\n");

  TStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(&L));

  EXPECT_THROW(back.LoadFromFile(FDir + "/missing"), EFOpenError);
  EXPECT_TRUE(back.Equals(&L)) << "a failed load changes nothing";

  // Loading reads from the stream's position on.
  TStringStream s(std::string("skip\nkeep\n"));
  // Position 5 is just past "skip\n", so only "keep" is left to load.
  s.SetPosition(5);
  back.LoadFromStream(&s);
  EXPECT_EQ(Lines(back), V{"keep"});
}

}  // namespace
