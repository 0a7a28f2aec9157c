// The syntax check's engine: numbers and markers, the argument vector, and real runs of
// a fake interpreter, Perl and (when installed) PHP.
#include "aids/SyntaxCheck.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/CodePages.h"

namespace klv::aids {
namespace {

namespace fs = std::filesystem;

// Zero is a number, not a failure: "0<" gives 0, and -1 is kept for text without a digit at its
// start. The fourteen nines stop at the tenth digit, where 9999999999 passes INT32_MAX, so the
// 64-bit sum never gets near overflowing.
TEST(SyntaxCheck, ParseLeadingNumber) {
  struct {
    const char* Name;
    const char* Text;
    int32_t Want;
  } Cases[] = {
      {"digits then text", "12, near", 12},
      {"digits only", "7", 7},
      {"empty", "", -1},
      {"a blank first", " 3", -1},
      {"a letter first", "x3", -1},
      {"zero", "0<", 0},
      {"leading zeros", "007", 7},
      {"too long for a line", "99999999999999", INT32_MAX},
  };
  for (const auto& C : Cases) EXPECT_EQ(ParseLeadingNumber(C.Text), C.Want) << C.Name;
}

// The search stops at the first marker and does not go on to a later one, even when no digit
// follows it. Plain PHP text gives -1 at this level because the marker includes "<b>";
// FillCheckResult is what falls back to the unmarked form.
TEST(SyntaxCheck, ReportedLineByMarker) {
  using L = TCheckLanguage;
  struct {
    const char* Name;
    L Language;
    const char* Output;
    int32_t Want;
  } Cases[] = {
      {"perl: number and comma", L::Perl, "syntax error at a.pl line 3, near \"= ;\"\r\n", 3},
      {"perl: no marker", L::Perl, "a.pl syntax OK\r\n", -1},
      {"perl: marker without digit", L::Perl, "at line x\r\n", -1},
      {"perl: the first marker wins", L::Perl, "line 5\r\nline 9\r\n", 5},
      {"php: bold number", L::PHP, "<b>Parse error</b>: in <b>a.php</b> on line <b>3</b><br />\r\n", 3},
      {"php: plain text gives none", L::PHP, "PHP Parse error: syntax error in a.php on line 3\r\n", -1},
      {"php: letters compared exactly", L::PHP, "ON LINE <b>4</b>\r\n", -1},
      {"only seven characters are read", L::Perl, "line 123456789", 1234567},
      {"a line 0 stays 0", L::Perl, "line 0", 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(FindReportedLine(C.Output, C.Language), C.Want) << C.Name;
}

// Only the parameters are split, and only at spaces, with no quoting, so a single parameter cannot
// hold a blank. The interpreter comes first and the document last, each whole.
TEST(SyntaxCheck, ArgumentVector) {
  using V = std::vector<std::string>;
  struct {
    const char* Name;
    // Strings and not pointers, since some rows are built by calls at run time and the row must
    // own those bytes.
    std::string Interpreter, Params, Path;
    V Want;
  } Cases[] = {
      {"parameters split at blanks", "/usr/bin/php", "-n -l -d display_errors=1", "/w/a.php",
       V{"/usr/bin/php", "-n", "-l", "-d", "display_errors=1", "/w/a.php"}},
      {"a path with blanks is one argument", "/usr/bin/perl", "-c", "/w/my file.pl",
       V{"/usr/bin/perl", "-c", "/w/my file.pl"}},
      {"empty parameters add nothing", "/usr/bin/perl", "", "/w/a.pl", V{"/usr/bin/perl", "/w/a.pl"}},
      {"runs of blanks give no empty arguments", "/p", "  -a   -b ", "/w/x", V{"/p", "-a", "-b", "/w/x"}},
      {"Windows-1251 becomes UTF-8", "/p", "", Cp1251("/w/файл.pl"), V{"/p", "/w/файл.pl"}},
      {"an escaped name is its own bytes again", "/p", "", klv::platform::FileNameTo1251("/w/日本.php"),
       V{"/p", "/w/日本.php"}},
  };
  for (const auto& C : Cases) EXPECT_EQ(BuildCheckArguments(C.Interpreter, C.Params, C.Path), C.Want) << C.Name;
}

// One result is filled again and again: each FillCheckResult call replaces Lines, Text and Line,
// so at(0) below belongs to the latest report.
TEST(SyntaxCheck, OutputLinesKeepStandardOutputFirst) {
  TSyntaxCheckResult R;
  // CR LF counts as one break and a lone CR as another, and the final LF adds no empty line: three
  // lines from standard output, then one from standard error.
  FillCheckResult(R, "o1\r\no2\ro3\n", "e1 line 8\n", TCheckLanguage::Perl);
  EXPECT_EQ(R.Lines, (std::vector<std::string>{"o1", "o2", "o3", "e1 line 8"}));
  EXPECT_EQ(R.Text, "o1\r\no2\r\no3\r\ne1 line 8\r\n");
  EXPECT_EQ(R.Line, 8);
  // UTF-8 of a Russian file name is shown in Windows-1251.
  FillCheckResult(R, "", "syntax error at /w/\xd1\x84.pl line 2,\n", TCheckLanguage::Perl);
  EXPECT_EQ(R.Lines.at(0), Cp1251("syntax error at /w/ф.pl line 2,"));
  // A message in Russian with a character the code page lacks is still decoded (a '?' for
  // that one), not shown as UTF-8 bytes; output that is not UTF-8 stays its bytes.
  FillCheckResult(R, "", "Ошибка в /w/日.php line 3\n", TCheckLanguage::PHP);
  EXPECT_EQ(R.Lines.at(0), Cp1251("Ошибка в /w/?.php line 3"));
  // 0xCE opens a two-byte UTF-8 sequence, but 0xF8 cannot continue one, so the check for
  // well-formed UTF-8 fails and the bytes pass through unchanged.
  FillCheckResult(R, "\xCE\xF8\xE8\xE1\xEA\xE0\n", "", TCheckLanguage::PHP);
  EXPECT_EQ(R.Lines.at(0), "\xCE\xF8\xE8\xE1\xEA\xE0");
}

// An interpreter reporting in HTML is shown as text, its line still found; a plain report
// that quotes a "<" of the code stays as it is.
TEST(SyntaxCheck, AnHtmlReportIsShownAsItsText) {
  struct Case {
    const char* Name;
    const char* Out;
    const char* Shown;
    int32_t Line;
  } Cases[] = {
      {"php's html errors",
       "<br />\n<b>Parse error</b>:  syntax error, unexpected &quot;echo&quot; in <b>/w/a.php</b> on line <b>3</b><br "
       "/>\n",
       "Parse error:  syntax error, unexpected \"echo\" in /w/a.php on line 3", 3},
      {"entities and upper-case tags", "<B>Warning</B>: a &lt; b &amp;&amp; c on line <B>12</B>\n",
       "Warning: a < b && c on line 12", 12},
      {"a plain report quoting a <",
       "PHP Parse error:  syntax error, unexpected token \"<\", expecting end of file in "
       "/w/a.php on line 7\n",
       "PHP Parse error:  syntax error, unexpected token \"<\", expecting end of file in /w/a.php on line 7", 7},
      {"a plain report with &quot; kept", "Errors parsing a &quot;b&quot; on line 2\n",
       "Errors parsing a &quot;b&quot; on line 2", 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSyntaxCheckResult R;
    FillCheckResult(R, C.Out, "", TCheckLanguage::PHP);
    std::string Shown;
    // A "<br />" alone on its line leaves an empty line once the tag is taken out; such lines are
    // skipped so that Shown holds only the visible text.
    for (const std::string& L : R.Lines)
      if (!L.empty()) Shown += L;
    EXPECT_EQ(Shown, C.Shown);
    // The line is found in two ways. "on line <b>3" matches the marker before the markup is
    // removed; "<B>12" does not, as letters are compared exactly, so 12 comes from the second
    // search, for "on line " in the stripped text. The plain reports take that second way too.
    EXPECT_EQ(R.Line, C.Line);
  }
}

class CheckRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder;
    // tests within one process use the same name in turn, each removing it at its end.
    Dir = fs::temp_directory_path() / ("klv_check_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Write(const std::string& Name, const std::string& Text) {
    // The temporary stream closes at the end of this statement, so the file is complete, and no
    // longer open for writing, before an interpreter is started on it or it is run itself.
    std::ofstream(Dir / Name, std::ios::binary) << Text;
    return (Dir / Name).string();
  }
  fs::path Dir;
};

TEST_F(CheckRuns, AFakeInterpreterSeesItsArgumentsAndNoEnvironment) {
  // "${HOME-unset}" prints "unset" only when the variable does not exist at all; an empty HOME
  // would print nothing there. The third line goes to standard error, to show that both outputs
  // are captured.
  const std::string Fake = Write("fake",
                                 "#!/bin/sh\necho \"args:$#:$1:$2\"\necho \"home:${HOME-unset}\"\n"
                                 "echo \"bad at x line 4, near\" >&2\n");
  ::chmod(Fake.c_str(), 0755);
  // The blank in the name shows that the path arrives as one argument: the script must count 2,
  // not 3.
  const std::string Doc = Write("my doc.pl", "1;\n");
  const TSyntaxCheckResult R = RunSyntaxCheck(TCheckLanguage::Perl, Fake, "-c", Doc);
  ASSERT_TRUE(R.Started);
  ASSERT_EQ(R.Lines.size(), 3u) << R.Text;
  EXPECT_EQ(R.Lines[0], "args:2:-c:" + Doc);
  EXPECT_EQ(R.Lines[1], "home:unset");
  EXPECT_EQ(R.Line, 4);
}

// RunSyntaxCheck returns before FillCheckResult when nothing started, so the empty text and the -1
// are the defaults of the result.
TEST_F(CheckRuns, AMissingInterpreterGivesAnEmptyPanel) {
  const TSyntaxCheckResult R = RunSyntaxCheck(TCheckLanguage::PHP, "/no/such/php", "-l", "/no/doc.php");
  EXPECT_FALSE(R.Started);
  EXPECT_TRUE(R.Text.empty());
  EXPECT_EQ(R.Line, -1);
}

TEST_F(CheckRuns, PerlNamesTheLine) {
  if (::access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/perl";
  const std::string Doc = Write("bad.pl", "use strict;\nmy $a = 1;\nmy $b = ;\n");
  const TSyntaxCheckResult R = RunSyntaxCheck(TCheckLanguage::Perl, "/usr/bin/perl", "-c", Doc);
  EXPECT_EQ(R.Line, 3) << R.Text;
  // A clean "perl -c" still prints a message naming the file, but without "line " in it, so no
  // line is reported.
  const TSyntaxCheckResult Ok =
      RunSyntaxCheck(TCheckLanguage::Perl, "/usr/bin/perl", "-c", Write("good.pl", "my $a = 1;\n"));
  EXPECT_EQ(Ok.Line, -1) << Ok.Text;
}

TEST_F(CheckRuns, PhpWithTheDefaultParametersNamesTheLine) {
  if (::access("/usr/bin/php", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/php (apt-get install php-cli)";
  const std::string Doc = Write("bad.php", "<?php\n$a = 1;\n$b = ;\n");
  const TSyntaxCheckResult R =
      RunSyntaxCheck(TCheckLanguage::PHP, "/usr/bin/php", "-n -l -d display_errors=1 -d html_errors=1", Doc);
  EXPECT_EQ(R.Line, 3) << R.Text;
}

TEST_F(CheckRuns, ALoopingBeginBlockIsStoppedAtTheLimit) {
  if (::access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/perl";
  const std::string Doc = Write("loop.pl", "BEGIN { print \"line 2\\n\"; 1 while 1; }\n");
  const TSyntaxCheckResult R = RunSyntaxCheck(TCheckLanguage::Perl, "/usr/bin/perl", "-c", Doc, 400);
  EXPECT_TRUE(R.TimedOut);
  EXPECT_EQ(R.Line, -1);
  ASSERT_FALSE(R.Lines.empty());
  // The notice comes after whatever was captured. Its time is rounded to tenths: 400 ms gives 4
  // tenths, shown as "0,4", while 10000 ms gives 100 tenths, shown as "10" without a decimal.
  EXPECT_EQ(R.Lines.back(), CheckTimeLimitNotice(400));
  EXPECT_EQ(CheckTimeLimitNotice(10000), Cp1251("Проверка прервана: интерпретатор не завершился за 10 с."));
}

// A check that detaches a child of its own (a new session, out of the interpreter's
// process group) and then loops: the time limit ends the child too.
TEST_F(CheckRuns, TheTimeLimitEndsAChildTheCheckDetached) {
  if (::access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/perl";
  const std::string PidFile = (Dir / "child.pid").string();
  // The child writes its id under a temporary name and renames it, so the file never appears half
  // written. The parent loops only once that file exists, so the child is already in its own
  // session when the limit strikes.
  const std::string Doc =
      Write("detach.pl", "BEGIN { my $f = '" + PidFile +
                             "';\n"
                             "  unless (fork) { require POSIX; POSIX::setsid(); open my $o, '>', \"$f.tmp\";\n"
                             "    print $o \"$$\\n\"; close $o; rename \"$f.tmp\", $f; sleep 60; exit }\n"
                             "  select undef, undef, undef, 0.01 until -e $f; 1 while 1; }\n");
  const TSyntaxCheckResult R = RunSyntaxCheck(TCheckLanguage::Perl, "/usr/bin/perl", "-c", Doc, 2000);
  EXPECT_TRUE(R.TimedOut) << R.Text;
  std::ifstream In(PidFile);
  pid_t Child = 0;
  // This must end the test on failure: with Child at 0, the kill calls below would address the
  // test's own process group.
  ASSERT_TRUE(In >> Child) << "the child did not start";
  // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but was
  // not yet waited for still counts as existing, so the child must be fully gone when
  // RunSyntaxCheck returns.
  EXPECT_EQ(::kill(Child, 0), -1) << "the detached child still runs";
  // Reached with a living child only when the expectation above failed; it keeps the child from
  // sleeping out its 60 seconds.
  if (::kill(Child, 0) == 0) ::kill(Child, SIGKILL);
}

}  // namespace
}  // namespace klv::aids
