// Key files, globs2 and MIME packages as texts: what is kept byte for byte, what a change
// touches, what counts as damage, and which type an extension gets.
#include "app/services/MimeAppsList.h"

#include <gtest/gtest.h>

namespace klv::app {
namespace {

// These tests feed short texts to TKeyFile and the free functions around it and compare the
// results as whole strings, so one stray byte fails a case. Most of them walk a table and print
// the case's name, path or extension on failure. Key file tests build an object from text, read or
// change it, then compare Text(). The glob tests pass what ParseGlobs2 returns on to
// MimeTypeForExtension, where the order of the files is part of the input. Each test builds its
// own data, so they can run in any order.
TEST(KeyFile, TextComesBackByteForByte) {
  const struct {
    const char* Name;
    // A std::string rather than a char pointer, because a case with a NUL inside needs its length
    // given; a plain C string would end at that byte.
    std::string Text;
  } Cases[] = {
      {"empty", ""},
      {"usual",
       "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\ntext/plain=a.desktop;b;\n"},
      {"comments and blanks kept", "# mine\n\n[A]\n  # indented comment\nk = v \n\n\n"},
      {"crlf endings", "[A]\r\nk=v\r\n# c\r\n"},
      {"no ending at the end", "[A]\nk=v"},
      {"groups repeated", "[A]\nk=1\n[B]\nx=y\n[A]\nk=2\n"},
      {"damaged: not a key", "[A]\njunk line\nk=v\n"},
      {"damaged: key before a group", "k=v\n[A]\n"},
      {"damaged: bytes not UTF-8", "[A]\nk=\xff\xfe\n"},
      {"damaged: NUL", std::string("[A]\nk=a\0b\n", 11)},
  };
  // Damaged texts sit in the same table as good ones: finding damage must not make the parser drop
  // or repair a line.
  for (const auto& C : Cases) EXPECT_EQ(TKeyFile(C.Text).Text(), C.Text) << C.Name;
}

TEST(KeyFile, DamageIsFoundOnItsLine) {
  const struct {
    const char* Name;
    std::string Text;
    int Line;
  } Cases[] = {
      {"clean", "# c\n[A]\nk=v\n\n[B C]\nx = y\n", 0},
      {"a line without =", "[A]\nk=v\nnonsense\n", 3},
      {"a key before any group", "\nk=v\n[A]\n", 2},
      {"a heading left open", "[A]\n[B\nk=v\n", 2},
      {"text after a heading", "[A] x\n", 1},
      {"an empty heading", "[]\n", 1},
      {"an empty key", "[A]\n=v\n", 2},
      {"not UTF-8", "[A]\nk=\xc3\n", 2},
      {"UTF-8 of a clean line", "[A]\nk=\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\n", 0},
      {"an overlong slash", "[A]\nk=\xc0\xaf\n", 2},
      {"an encoded surrogate", "[A]\n\nk=\xed\xa0\x80\n", 3},
      {"a character above U+10FFFF", "[A]\nk=\xf4\x90\x80\x80\n", 2},
      {"a NUL byte", std::string("[A]\n\0\n", 6), 2},
  };
  // The UTF-8 cases need a strict decoder. C0 AF is a two-byte spelling of "/", ED A0 80 would be
  // U+D800 and F4 90 80 80 would be U+110000; a decoder that only counts continuation bytes would
  // accept all three.
  for (const auto& C : Cases) EXPECT_EQ(TKeyFile(C.Text).DamagedLine(), C.Line) << C.Name;
}

TEST(KeyFile, GetReadsTheLastLineOfTheKeyAcrossRepeatedGroups) {
  // The last [A] line also has blanks before the key and on both sides of "=", which belong to
  // neither key nor value. The comment after it must not count as a later "k".
  const TKeyFile F("[A]\nk=1\n[B]\nk=b\n[A]\n k  =  2\n# k=3\n");
  std::string V;
  ASSERT_TRUE(F.Get("A", "k", V));
  EXPECT_EQ(V, "2");
  ASSERT_TRUE(F.Get("B", "k", V));
  EXPECT_EQ(V, "b");
  // Group and key names are compared with their case: "K" is not "k", and "b" below is not "B".
  EXPECT_FALSE(F.Get("A", "K", V));
  EXPECT_FALSE(F.Get("C", "k", V));
  EXPECT_TRUE(F.HasGroup("B"));
  EXPECT_FALSE(F.HasGroup("b"));
}

TEST(KeyFile, SetTouchesOnlyItsLine) {
  const struct {
    const char* Name;
    std::string Before;
    std::string Group, Key, Value;
    // The complete file expected after the change, so an edit that spills onto a neighbouring line
    // shows up as well.
    std::string After;
  } Cases[] = {
      {"replaces, keeping blanks and the ending", "# c\n[A]\nx=1\n k = old\r\ny=2\n", "A", "k", "new",
       "# c\n[A]\nx=1\n k = new\r\ny=2\n"},
      {"the last of repeated lines", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=1\nk=3\n"},
      {"adds after the group's last key, before blank lines", "[A]\nk=1\n\n# next\n[B]\nz=0\n", "A", "n", "2",
       "[A]\nk=1\nn=2\n\n# next\n[B]\nz=0\n"},
      {"adds under a heading without keys", "[A]\n[B]\n", "A", "n", "1", "[A]\nn=1\n[B]\n"},
      {"adds to the last of repeated groups", "[A]\na=1\n[B]\n[A]\nb=2\n", "A", "c", "3",
       "[A]\na=1\n[B]\n[A]\nb=2\nc=3\n"},
      {"ends the last line first", "[A]\nk=1", "A", "n", "2", "[A]\nk=1\nn=2\n"},
      {"a new group after a blank line", "[A]\nk=1\n", "B", "n", "2", "[A]\nk=1\n\n[B]\nn=2\n"},
      {"a new group in an empty file", "", "B", "n", "2", "[B]\nn=2\n"},
      {"a new group after a file without the last ending", "# only", "B", "n", "2", "# only\n\n[B]\nn=2\n"},
      {"value without ending replaced", "[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
  };
  // A fresh object for each case, since Set changes the lines it holds.
  for (const auto& C : Cases) {
    TKeyFile F(C.Before);
    F.Set(C.Group, C.Key, C.Value);
    EXPECT_EQ(F.Text(), C.After) << C.Name;
    std::string V;
    // Text() alone would not prove the parsed value was updated, because a line keeps its raw text
    // and its value separately. The && compares V only after Get has filled it.
    EXPECT_TRUE(F.Get(C.Group, C.Key, V) && V == C.Value) << C.Name;
  }
}

TEST(KeyFile, RemoveDeletesEveryLineOfTheKeyInThatGroupOnly) {
  // [B] holds the same key between the two [A] groups, so a removal that looked at the key alone
  // would be caught.
  TKeyFile F("[A]\nk=1\n# c\n[B]\nk=b\n[A]\nk=2\n");
  EXPECT_TRUE(F.Remove("A", "k"));
  // Both [A] headings and the comment stay, although neither group has a key left; dropping an
  // emptied group is a separate call, RemoveGroupIfEmpty.
  EXPECT_EQ(F.Text(), "[A]\n# c\n[B]\nk=b\n[A]\n");
  EXPECT_FALSE(F.Remove("A", "k"));
}

TEST(KeyFile, ValuesEscapeAndListsSplit) {
  // Only the leading blank becomes \s, as a reader would otherwise trim it after the "="; the
  // blank at the end stays as it is.
  EXPECT_EQ(EscapeValue(" a\\b\n\tc "), "\\sa\\\\b\\n\\tc ");
  EXPECT_EQ(UnescapeValue(EscapeValue(" a\\b\n\tc\r ")), " a\\b\n\tc\r ");
  // A backslash before a character that forms no known escape, or at the very end, is passed
  // through instead of being swallowed.
  EXPECT_EQ(UnescapeValue("a\\;b\\"), "a\\;b\\");
  // The empty item between two ";" goes, but an item of one blank is not empty and stays.
  EXPECT_EQ(SplitListValue("a.desktop;;b.desktop; ;c"), (std::vector<std::string>{"a.desktop", "b.desktop", " ", "c"}));
  // An escaped ";" does not split, and its backslash stays in the item, so joining the items again
  // needs no further escaping.
  EXPECT_EQ(SplitListValue("a\\;b;c"), (std::vector<std::string>{"a\\;b", "c"}));
  EXPECT_EQ(SplitListValue("a\\\\;b\\"), (std::vector<std::string>{"a\\\\", "b"}))
      << "an escaped backslash does not escape the \";\" after it; a last lone one is dropped";
  // The text is "x" and three backslashes: the first two pair up and the lone third is dropped. If
  // it were kept, the ";" added by JoinListValue would become escaped and the next split would
  // read a different item.
  EXPECT_EQ(SplitListValue(JoinListValue(SplitListValue("x\\\\\\"))), SplitListValue("x\\\\\\"));
  EXPECT_EQ(JoinListValue({"a", "b"}), "a;b;");
  EXPECT_TRUE(SplitListValue("").empty());
}

TEST(KeyFile, ExecArgumentsAreQuotedWithTheirSpecialCharactersEscaped) {
  const struct {
    const char* Path;
    const char* Quoted;
  } Cases[] = {
      {"/usr/bin/kelvora", "\"/usr/bin/kelvora\""},
      {"/opt/my apps/kelvora", "\"/opt/my apps/kelvora\""},
      {"/a\"b/$HOME/`x`/c\\d", "\"/a\\\"b/\\$HOME/\\`x\\`/c\\\\d\""},
      {"/100%/k", "\"/100%%/k\""},
  };
  // Inside the quotes a blank needs nothing, while the quote, "$", the backtick and the backslash
  // each get a backslash. "%" is doubled because a single one starts a field code in an Exec line.
  for (const auto& C : Cases) EXPECT_EQ(QuoteExecArgument(C.Path), C.Quoted) << C.Path;
  // In the file a backslash is doubled once more, as in every string value.
  EXPECT_EQ(EscapeValue(QuoteExecArgument("/a\\b")), "\"/a\\\\\\\\b\"");
}

TEST(Globs2, LinesAreReadAndMalformedOnesSkipped) {
  // Seven lines are dropped besides the comment and the blank one's neighbours that parse: no
  // colons, weights "5000", "x5" and none at all, an empty type, an empty pattern, and the blank
  // line itself.
  const auto G = ParseGlobs2(
      "# comment\n"
      "50:application/x-php:*.php\n"
      "55:text/x-c++src:*.C:cs\n"
      "10:text/x-readme:README*:cs,x\r\n"
      "nonsense\n"
      "5000:a/b:*.big\n"
      "x5:a/b:*.bad\n"
      ":a/b:*.e\n"
      "50::*.e\n"
      "50:a/b:\n"
      "\n"
      "0:text/html:__NOGLOBS__");
  // ASSERT rather than EXPECT: with fewer entries the indexing below would run past the end.
  ASSERT_EQ(G.size(), 4u);
  EXPECT_EQ(G[0].Weight, 50);
  EXPECT_EQ(G[0].MimeType, "application/x-php");
  EXPECT_EQ(G[0].Pattern, "*.php");
  EXPECT_FALSE(G[0].CaseSensitive);
  EXPECT_TRUE(G[1].CaseSensitive);
  EXPECT_EQ(G[2].Pattern, "README*");
  // The flags are a comma-separated list: "cs" is found in "cs,x", the unknown flag does no harm,
  // and the "\r" of the line ending is not taken as part of it.
  EXPECT_TRUE(G[2].CaseSensitive);
  EXPECT_EQ(G[3].Pattern, "__NOGLOBS__");
}

TEST(Globs2, AnExtensionTakesTheHeaviestTypeAndTextOnTies) {
  const auto System = ParseGlobs2(
      "50:application/x-php:*.php\n"
      "50:application/x-perl:*.pl\n"
      "50:text/x-perl:*.pl\n"
      "50:text/x-prolog:*.pl\n"
      "60:application/javascript:*.js\n"
      "50:text/javascript:*.js\n"
      "50:text/x-c++src:*.C:cs\n"
      "50:text/x-csrc:*.c\n"
      "50:text/html:*.html\n"
      "50:text/x-tex:*.tex*\n");
  // The __NOGLOBS__ line affects text/html only, and only what files before this one said about
  // it.
  const auto User = ParseGlobs2("0:text/html:__NOGLOBS__\n50:application/x-mine:*.html\n");
  const struct {
    const char* Ext;
    std::vector<std::vector<TMimeGlob>> Files;
    const char* Type;
  } Cases[] = {
      {"php", {System}, "application/x-php"},
      {"PHP", {System}, "application/x-php"},
      {"pl", {System}, "text/x-perl"},  // the first text type of equal weight
      {"js", {System}, "application/javascript"},
      {"C", {System}, "text/x-c++src"},
      {"c", {System}, "text/x-csrc"},
      {"tex", {System}, ""},  // only simple "*.ext" globs name an extension's type
      {"none", {System}, ""},
      {"", {System}, ""},
      {"html", {System}, "text/html"},
      {"html", {System, User}, "application/x-mine"},  // the user's file drops the system's type
      {"html", {User, System}, "text/html"},
  };
  // With {System, User} the system's text/html glob is dropped and application/x-mine is left
  // alone. With {User, System} that glob comes after the __NOGLOBS__ line and survives, so both
  // types match at weight 50 and the text type wins.
  for (const auto& C : Cases) EXPECT_EQ(MimeTypeForExtension(C.Files, C.Ext), C.Type) << C.Ext;
}

TEST(MimePackage, DeclaresTheTypeItsCommentAndGlobWithMarkupEscaped) {
  EXPECT_EQ(MimePackageXml("application/x-kelvora-asp", "Документ ASP", "asp"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-kelvora-asp\">\n"
            "    <comment>Документ ASP</comment>\n"
            "    <glob pattern=\"*.asp\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
  const std::string X = MimePackageXml("a/b", "<&>", "a\"b");
  // Each character is escaped exactly once; replacing "&" after "<" would turn "&lt;" into
  // "&amp;lt;".
  EXPECT_NE(X.find("<comment>&lt;&amp;&gt;</comment>"), std::string::npos);
  EXPECT_NE(X.find("pattern=\"*.a&quot;b\""), std::string::npos);
}

}  // namespace
}  // namespace klv::app
