// The code explorer's scan: the text routines, every scan word's rule, class bodies and
// their passes, referenced files one level deep, and the worker's wake, scan and rebuild.
#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "aids/CodeExplorerTree.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

using namespace klv::aids;

namespace {

std::string Dump(const std::vector<TCodeExplRec>& Entries) {
  std::string S;
  for (const auto& E : Entries) {
    S += klv::classlib::Cp1251ToUtf8(E.Category) + "|" + E.Name + "|" + E.Additional + "|" + E.ClassName + "|" +
         std::to_string(E.Line) + ":" + std::to_string(E.Column) + "\n";
  }
  return S;
}

// Every field a finding reads, the file included.
std::string FullDump(const TCodeExplFindings& Findings) {
  std::string S;
  for (const TCodeExplRec& E : Findings)
    S += klv::classlib::Cp1251ToUtf8(E.Category) + "|" + E.Name + "|" + E.Additional + "|" + E.ClassName + "|" +
         E.FileName + "|" + std::to_string(E.Line) + ":" + std::to_string(E.Column) + "\n";
  return S;
}

std::string Scan(const std::string& Text) {
  TCodeExplorerScanner S;
  S.Scan(Text, "doc");
  return Dump(S.Entries());
}

}  // namespace

TEST(CodeExplorerText, ExtractIdentifier) {
  struct Case {
    const char* Text;
    bool AtOnce;
    const char* Want;
  };
  const Case Cases[] = {
      {"abc_1+x", true, "abc_1"},
      {" abc", true, ""},
      {"_x", true, "_x"},
      {"1ab", true, ""},
      {" \t\r\n name(", false, "name"},
      {"  &name", false, ""},
      {"  9lives", false, ""},
      {"", false, ""},
      {"   ", false, ""},
      {"\xC0\xC1", false, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExtractIdentifier(C.Text, C.AtOnce), C.Want) << C.Text;
}

TEST(CodeExplorerText, ContainsWord) {
  struct Case {
    const char* Word;
    const char* Text;
    bool Want;
  };
  const Case Cases[] = {
      {"var", "a var b", true},
      {"var", "avar b", false},
      {"var", "var", true},
      {"var", "x.var", false},
      {"var", "var-x", false},
      {"var", "(var)", true},
      // Only the first occurrence of a line counts; then the text after the first one.
      {"var", "vars var", true},
      {"var", "vars\r\nvarx", false},
      {"var", "vars\r\nx var", true},
      {"$", "a $ b", true},
      {"$", "a $b", false},
      {"", "abc", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(ContainsWord(C.Word, C.Text), C.Want) << C.Word << " in " << C.Text;
}

TEST(CodeExplorerText, ExtractClassBody) {
  struct Case {
    const char* Text;
    bool Has;
    const char* Body;
    size_t Q;
  };
  const Case Cases[] = {
      {" A { x }", true, "{ x }", 4},
      {" A extends B {a{b}c} d}", true, "{a{b}c}", 14},
      {" A {}", true, "{}", 4},
      {" A { x", false, "", 0},
      {" A } {", false, "", 0},               // the walk stops at no later "}"
      {" A function f() { }", false, "", 0},  // a scan word before the brace
      {" A var {}", false, "", 0},
      {" A $x {}", true, "{}", 7},  // "$x" is not "$" standing as a word
  };
  for (const auto& C : Cases) {
    std::string Body;
    size_t Q = 99;
    EXPECT_EQ(ExtractClassBody(C.Text, Body, Q), C.Has) << C.Text;
    EXPECT_EQ(Body, C.Body) << C.Text;
    EXPECT_EQ(Q, C.Q) << C.Text;
  }
}

TEST(CodeExplorerText, ExtractSignature) {
  struct Case {
    const char* Text;
    const char* Want;
  };
  const Case Cases[] = {
      {"function foo( $a,$b ) {", "function foo($a, $b)"},
      {"sub name {", "sub name()"},
      {"function foo ($a) {}", "function foo($a)"},
      {"function foo", ""},
      {"function foo(", ""},
      {"function a.b() {}", ""},  // "." is not a head character
      {"function my func x() {", "function my()"},
      {"function f($a,\r\n   $b) {", "function f($a, $b)"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExtractSignature(C.Text), C.Want) << C.Text;
}

TEST(CodeExplorerScan, ScanWordRules) {
  struct Case {
    const char* Text;
    const char* Want;
  };
  const Case Cases[] = {
      // Two "$" yield one variable; "$" before a blank or a digit none.
      {"$a = $$b; $ x $1", "Переменные|$a|0||1:1\nПеременные|$b|6||1:7\n"},
      // "var" before a "$" name: only the "$" pass lists it.
      {"var $x;", "Переменные|$x|4||1:5\n"},
      {"var count;", "Переменные|count|0||1:1\n"},
      // A keyword right after "$" belongs to the variable.
      {"$class Foo", "Переменные|$class|0||1:1\n"},
      {"function &f() {}", ""},
      {"function Function", ""},
      {"class CLASS", ""},
      {"var VAR", ""},
      {"function  foo( $a,$b ) {\r\n}",
       "Переменные|$a|15||1:16\nПеременные|$b|18||1:19\nФункции|foo()|function foo($a, $b)||1:1\n"},
      {"x\r\nsub name {", "Функции|name()|sub name()||2:1\n"},
      // An empty body gives no range.
      {"class E {}", "Классы|E|||1:1\n"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Scan(C.Text), C.Want) << C.Text;
}

TEST(CodeExplorerScan, ClassBodiesArePassedAgainWithTheirClass) {
  const std::string Text = "class A extends B {\r\n var $x;\r\n function m() {}\r\n}\r\n$y";
  EXPECT_EQ(Scan(Text),
            "Переменные|$x|26||2:6\n"
            "Переменные|$y|52||5:1\n"
            "Функции|m()|function m()||3:2\n"
            "Классы|A|19|49||1:1\n"
            "Переменные|$x|26|A|2:6\n"
            "Функции|m()|function m()|A|3:2\n");
}

TEST(CodeExplorerScan, LineBreaksCountTwoWhateverTheFileUses) {
  // LF-only and CR-only texts give the same offsets as CR LF.
  for (const char* Text : {"a\n$b\n", "a\r$b\r", "a\r\n$b\r\n"})
    EXPECT_EQ(Scan(Text), "Переменные|$b|3||2:1\n") << Text;
}

TEST(CodeExplorerScan, LinksAreFilesOrAddresses) {
  const std::string Text =
      "<a href=\"http://x.com/a\">\r\n<img src='img\\p.png'>\r\n<a href=\"mailto:me@x.org\">\r\n"
      "<a href=\"https://s.org/\"><a href=\"href\">";
  EXPECT_EQ(Scan(Text),
            "Адреса|\"http://x.com/a\"|||1:4\n"
            "Адреса|\"mailto:me@x.org\"|||3:4\n"
            "Адреса|\"https://s.org/\"|||4:4\n"
            "Файлы|\"img/p.png\"|||2:6\n");
}

// The findings hold offsets and are placed by where the lines start: against a walk over
// the lines, for every offset of lines short and long, asked in order, backwards and at random
// (the search starts from the line found last).
TEST(CodeExplorerScan, AnOffsetIsPlacedAsAWalkOverTheLinesPlacesIt) {
  std::mt19937 Random(7);
  std::vector<uint32_t> Starts{0};
  for (int I = 0; I < 3000; ++I) Starts.push_back(Starts.back() + 2 + uint32_t(Random() % (I % 50 == 0 ? 900 : 12)));
  const uint32_t End = Starts.back() + 40;
  const auto Walk = [&](uint32_t Offset, int32_t& Line, int32_t& Column) {
    size_t L = 0;
    while (L + 1 < Starts.size() && Starts[L + 1] <= Offset) ++L;
    Line = int32_t(L + 1);
    Column = int32_t(Offset - Starts[L] + 1);
  };
  std::vector<uint32_t> InOrder(End), Backwards(End), AtRandom(End);
  for (uint32_t P = 0; P < End; ++P) InOrder[P] = Backwards[End - 1 - P] = AtRandom[P] = P;
  std::shuffle(AtRandom.begin(), AtRandom.end(), Random);
  const std::pair<const char*, const std::vector<uint32_t>*> Orders[] = {
      {"in order", &InOrder}, {"backwards", &Backwards}, {"at random", &AtRandom}};
  for (const auto& [Name, Offsets] : Orders) {
    const TLineStarts Lines(Starts.data(), Starts.size());
    for (uint32_t P : *Offsets) {
      int32_t Line = 0, Column = 0, WantLine = 0, WantColumn = 0;
      Lines.Place(P, Line, Column);
      Walk(P, WantLine, WantColumn);
      ASSERT_EQ(Line, WantLine) << Name << ", offset " << P;
      ASSERT_EQ(Column, WantColumn) << Name << ", offset " << P;
    }
  }
}

// A class's body bounds are held from its own place: classes of one name and shape (a big
// project's concatenated sources repeat them by the hundred thousand) share one entry, and
// each finding still reads its own bounds; a class of another shape gets one of its own.
TEST(CodeExplorerScan, ClassesOfOneShapeShareAnEntryAndReadTheirOwnBounds) {
  const std::string Class = "class Holder {\r\n  var $item;\r\n}\r\n";
  const std::string Text = Class + Class + Class + "class Holder { }\r\n";
  TCodeExplorerScanner S;
  S.Scan(Text, "doc");
  const TCodeExplFindings Found = S.Entries();
  std::vector<std::string> Bounds;
  std::set<size_t> Entries;
  for (size_t I = 0; I < Found.size(); ++I)
    if (Found[I].Category == CatClasses()) {
      Bounds.push_back(Found[I].Additional.str());
      Entries.insert(Found.EntryIndex(I));
    }
  const size_t At = Class.size();
  const auto Body = [](size_t Start, size_t End) { return std::to_string(Start) + "|" + std::to_string(End); };
  // (a body's bounds: past its "{", up to its "}")
  EXPECT_EQ(Bounds, (std::vector<std::string>{Body(14, 30), Body(At + 14, At + 30), Body(2 * At + 14, 2 * At + 30),
                                              Body(3 * At + 14, 3 * At + 15)}));
  EXPECT_EQ(Entries.size(), 2u);
}

TEST(CodeExplorerScan, ReferencedFilesOneLevelDeepAndUnreadableOnesSkipped) {
  namespace fs = std::filesystem;
  fs::path Dir = fs::temp_directory_path() / ("klv_explorer_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  auto Write = [&](const char* Name, const std::string& Text) { std::ofstream(Dir / Name, std::ios::binary) << Text; };
  Write("lib.php", "include \"deep.php\";\r\nfunction helper() {}\r\nclass L { var $m; }");
  Write("deep.php", "function deep() {}");
  Write("locked.php", "function locked() {}");
  Write("pic.png", "function inpicture() {}");
  const std::string Key = (Dir / "main.php").string();
  TCodeExplorerScanner S;
  S.ReadFile = [Inner = S.ReadFile](const std::string& Path, std::string& Text) {
    return Path.find("locked") == std::string::npos && Inner(Path, Text);
  };
  S.Scan("include \"lib.php\";\r\nrequire 'locked.php';\r\nsrc=\"pic.png\"\r\ninclude \"gone.php\";", Key);
  std::string Got;
  for (const auto& E : S.Entries())
    Got += klv::classlib::Cp1251ToUtf8(E.Category) + "|" + E.Name + "|" + E.ClassName + "|" +
           (E.FileName == Key ? "main" : fs::path(E.FileName.str()).filename().string()) + "|" +
           (E.Additional.empty() ? "-" : "+") + "|" + std::to_string(E.Line) + ":" + std::to_string(E.Column) + "\n";
  // (each at its place in its own file)
  EXPECT_EQ(Got,
            "Файлы|\"pic.png\"||main|+|3:1\n"
            "Файлы|\"lib.php\"||main|+|1:1\n"
            "Файлы|\"gone.php\"||main|-|4:1\n"
            "Файлы|\"locked.php\"||main|+|2:1\n"
            "Переменные|$m||lib.php|+|3:15\n"
            "Функции|helper()||lib.php|+|2:1\n"
            "Классы|L||lib.php|+|3:1\n"
            "Переменные|$m|L|lib.php|+|3:15\n");
  fs::remove_all(Dir);
}

// A referenced file is read only when it is a plain file: a device or a named pipe that a
// script names would never end (or, a pipe, never open) and is skipped at once.
TEST(CodeExplorerScan, OnlyPlainReferencedFilesAreRead) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("klv_explorer_kinds_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  std::ofstream(Dir / "plain.php", std::ios::binary) << "function f() {}";
  std::ofstream(Dir / "empty.php", std::ios::binary);
  fs::create_symlink("/dev/zero", Dir / "zero.php");
  fs::create_symlink(Dir / "plain.php", Dir / "link.php");
  ASSERT_EQ(::mkfifo((Dir / "pipe.php").c_str(), 0600), 0);
  fs::create_directories(Dir / "folder.php");
  struct TCase {
    const char* Name;
    bool Read;
    const char* Text;
  } Cases[] = {
      {"plain.php", true, "function f() {}"},
      {"empty.php", true, ""},
      {"link.php", true, "function f() {}"},
      {"zero.php", false, ""},
      {"pipe.php", false, ""},
      {"folder.php", false, ""},
      {"missing.php", false, ""},
  };
  for (const TCase& C : Cases) {
    std::string Text = "untouched";
    EXPECT_EQ(ReadReferencedFile((Dir / C.Name).string(), Text), C.Read) << C.Name;
    EXPECT_EQ(Text, C.Read ? std::string(C.Text) : std::string("untouched")) << C.Name;
  }
  fs::remove_all(Dir);
}

// A document in a folder with a Russian name: its referenced file is found and read by the
// file system's name of that folder, not drawn as missing.
TEST(CodeExplorerScan, ReferencedFilesInAFolderWithARussianNameAreFoundAndRead) {
  namespace fs = std::filesystem;
  const fs::path Top = fs::temp_directory_path() / ("klv_explorer_ru_" + std::to_string(::getpid()));
  const fs::path Dir = Top / "\xd1\x81\xd0\xb0\xd0\xb9\xd1\x82";  // "сайт" in UTF-8
  fs::create_directories(Dir);
  std::ofstream(Dir / "lib.php", std::ios::binary) << "function helper() {}";
  const std::string Key = *klv::platform::PathFromNative((Dir / "main.php").string());
  TCodeExplorerScanner S;
  S.Scan("include \"lib.php\";", Key);
  std::string Got;
  for (const auto& E : S.Entries()) {
    Got += klv::classlib::Cp1251ToUtf8(E.Category) + "|" + E.Name;
    if (E.Category == CatFiles()) Got += "|" + klv::classlib::Cp1251ToUtf8(E.Additional);
    Got += "\n";
  }
  EXPECT_EQ(Got, "Файлы|\"lib.php\"|" + (Dir / "lib.php").string() + "\nФункции|helper()\n");
  fs::remove_all(Top);
}

TEST(CodeExplorerScan, SameNameAtSamePlaceInTwoTextsIsEnteredOnce) {
  TCodeExplorerScanner S;
  S.Scan("$a $A", "doc");
  EXPECT_EQ(S.FindEntry("$A", "", 1, 1), 0);
  EXPECT_EQ(S.FindEntry("$a", "", 1, 4), 1);
  EXPECT_EQ(S.FindEntry("$a", "X", 1, 1), -1);
}

// Two classes of one name (letter case aside) whose passes read the same lines find those
// members twice: each is listed once, under the first. The table of members met is let go
// between classes far apart, and must still hold wherever twins meet after that.
TEST(CodeExplorerScan, MembersTwoTwinClassesReadAreListedOnce) {
  const std::string Nested = "class A {\r\n var $x;\r\n class a {\r\n  var $y;\r\n }\r\n}\r\n";
  struct TRow {
    const char* Name;
    std::string Text;
    const char* Members;  // the member lines of the scan, in order
  };
  const TRow Rows[] = {
      {"nested", Nested, "$x|A|2:6 $y|A|4:7"},
      {"on one line", "class A { var $x; } class A { var $y; }", "$x|A|1:15 $y|A|1:35"},
      {"far apart, then nested", "class A {\r\n var $f;\r\n}\r\nclass A {\r\n var $g;\r\n}\r\n" + Nested,
       "$f|A|2:6 $g|A|5:6 $x|A|8:6 $y|A|10:7"},
  };
  for (const TRow& Row : Rows) {
    std::string Members;
    std::istringstream Lines(Scan(Row.Text));
    for (std::string L; std::getline(Lines, L);) {
      std::vector<std::string> F;
      std::istringstream Fields(L);
      for (std::string X; std::getline(Fields, X, '|');) F.push_back(X);
      if (F.size() == 5 && !F[3].empty()) Members += (Members.empty() ? "" : " ") + F[1] + "|" + F[3] + "|" + F[4];
    }
    EXPECT_EQ(Members, Row.Members) << Row.Name;
  }
}

TEST(CodeExplorerScan, ARestartRequestThrowsTheRestAway) {
  std::atomic<bool> Restart{true};
  TCodeExplorerScanner S;
  S.Scan("$a $b function f() {}", "doc", &Restart);
  EXPECT_TRUE(S.Entries().empty());
  Restart = false;
  S.Scan("$a $b", "doc", &Restart);
  EXPECT_EQ(S.Entries().size(), 2u);
}

namespace {

// The lines of a text whose breaks are CR LF, a final one giving an empty last line: their
// GetTextStr is the text again.
void SetLines(TKlvEditStringList& Lines, const std::string& Text) {
  Lines.Clear();
  for (size_t From = 0;;) {
    const size_t Break = Text.find("\r\n", From);
    Lines.Add(Text.substr(From, Break == std::string::npos ? std::string::npos : Break - From));
    if (Break == std::string::npos) break;
    From = Break + 2;
  }
}

class TRecordingHost : public ICodeExplorerHost {
 public:
  const TKlvEditStringList* GetActiveDocument(std::string& Key) override {
    ++Takes;
    if (OnTake) OnTake(Takes);
    if (!Active) return nullptr;
    if (DocText != LinesText) {
      SetLines(Lines, DocText);
      LinesText = DocText;
    }
    Key = "doc";
    return &Lines;
  }
  void TakeTree(TCodeExplorerModel& Prepared, bool, const std::atomic<bool>&) override {
    ++Rebuilds;
    LastCount = int(Prepared.EntryCount());
    LastKey = Prepared.DocumentKey();
  }
  // Touched on the window thread only (inside synchronized calls).
  bool Active = true;
  std::string DocText;
  int Takes = 0;
  // Called as the worker asks for the document the Nth time (N given), before the answer.
  std::function<void(int)> OnTake;
  TKlvEditStringList Lines;
  std::string LinesText;
  int Rebuilds = 0;
  int LastCount = -1;
  std::string LastKey;
};

class CodeExplorerThreadTest : public klv::classlib::testutil::ControlTest {};

}  // namespace

TEST_F(CodeExplorerThreadTest, WakeScansAndRebuildsOnTheWindowThreadThenShutsDown) {
  TRecordingHost Host;
  Host.DocText = "$a $b\r\nfunction f() {}";
  auto* T = new TCodeExplorerThread(&Host, false);
  T->Wake();
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return Host.Rebuilds >= 1;
  }));
  EXPECT_EQ(Host.LastCount, 3);
  EXPECT_EQ(Host.LastKey, "doc");
  // No document active: the findings empty.
  Host.Active = false;
  T->Wake();
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return Host.Rebuilds >= 2;
  }));
  EXPECT_EQ(Host.LastCount, 0);
  EXPECT_EQ(Host.LastKey, "");
  T->ShutDown();
  EXPECT_TRUE(T->GetFinished());
  TObject::Free(T);
}

TEST_F(CodeExplorerThreadTest, FreeingASleepingWorkerEnds) {
  TRecordingHost Host;
  auto* T = new TCodeExplorerThread(&Host, false);
  TObject::Free(T);  // the worker waits on its event; freeing must wake it
  EXPECT_EQ(Host.Rebuilds, 0);
}

// ---------------------------------------------------------------------------------------
// The document's text is copied a part at a time, each part in a call of its own on the
// window thread.

namespace {

struct TStepped {
  TTextCopy Copy;
  int Steps = 0;
  int Begins = 0;
  size_t LargestPart = 0;
};

// Runs the steps of a copy as the worker does (the text made the size asked for at each
// beginning); Between runs before every step but the first, given the step's number.
TStepped CopyInSteps(const TKlvEditStringList& Lines, const std::string& Key, size_t Budget,
                     const std::function<void(int)>& Between = {}, const TKlvEditStringList* Other = nullptr) {
  TStepped R;
  for (TCopyStep Step = TCopyStep::Begun;; ++R.Steps) {
    if (R.Steps > 0 && Between) Between(R.Steps);
    const int64_t Before = R.Copy.At;
    Step = CopyTextStep(Other && R.Steps > 0 ? Other : &Lines, Key, R.Copy, Budget);
    if (Step == TCopyStep::Begun) {
      ++R.Begins;
      R.Copy.Text = TTextPages(size_t(R.Copy.Size));
    } else {
      R.LargestPart = std::max(R.LargestPart, size_t(R.Copy.At - Before));
    }
    if (Step == TCopyStep::Done || R.Steps > 100000) break;
  }
  return R;
}

}  // namespace

TEST(CodeExplorerTextCopy, StepsOfAnySizeJoinToTheDocumentsText) {
  std::string Many;
  for (int I = 0; I < 60; ++I) Many += std::string(size_t(I % 7), char('a' + I % 26)) + "\r\n";
  struct TRow {
    const char* Name;
    std::string Text;
    bool NoLines;
  };
  const TRow Rows[] = {
      {"no lines", "", true},
      {"one empty line", "", false},
      {"one line", "abc", false},
      {"empty lines", "\r\n\r\n", false},
      {"a final break", "a\r\nbc\r\n", false},
      {"a line longer than many steps", std::string(100, 'x') + "\r\n$b", false},
      {"many short lines", Many, false},
  };
  for (const TRow& Row : Rows) {
    TKlvEditStringList Lines;
    if (!Row.NoLines) SetLines(Lines, Row.Text);
    ASSERT_EQ(Lines.GetTextStr(), Row.Text) << Row.Name;
    for (size_t Budget : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, kTextCopyStepBytes}) {
      const TStepped R = CopyInSteps(Lines, "doc", Budget);
      EXPECT_EQ(R.Copy.Text.view(), Row.Text) << Row.Name << ", steps of " << Budget;
      EXPECT_EQ(R.Copy.Key, "doc");
      EXPECT_EQ(R.Begins, 1) << Row.Name;
      // A part is the budget, but for a break kept whole and a line's first byte.
      EXPECT_LE(R.LargestPart, Budget + 2) << Row.Name << ", steps of " << Budget;
      if (Budget == 1) EXPECT_GE(R.Steps, int(Row.Text.size()) / 3) << Row.Name;
    }
  }
  // A text longer than the scanner reads is copied as an empty one, at once; one that
  // fits the limit exactly is copied whole.
  {
    TKlvEditStringList Lines;
    SetLines(Lines, "abc\r\nde");  // seven bytes
    struct TLimit {
      const char* Name;
      int64_t Limit;
      std::string Expected;
    } Limits[] = {{"over", 6, ""}, {"exact", 7, "abc\r\nde"}};
    for (const TLimit& L : Limits) {
      TTextCopy Copy;
      ASSERT_EQ(CopyTextStep(&Lines, "big", Copy, 1, L.Limit), TCopyStep::Begun) << L.Name;
      Copy.Text = TTextPages(size_t(Copy.Size));
      TCopyStep Step;
      int Steps = 0;
      while ((Step = CopyTextStep(&Lines, "big", Copy, 1, L.Limit)) == TCopyStep::Copied) ++Steps;
      EXPECT_EQ(Step, TCopyStep::Done) << L.Name;
      EXPECT_EQ(Copy.Text.view(), L.Expected) << L.Name;
      EXPECT_EQ(Copy.Key, "big") << L.Name;
      if (L.Expected.empty()) EXPECT_EQ(Steps, 0) << L.Name;
    }
  }
  // No document: an empty text under no key.
  TTextCopy None;
  ASSERT_EQ(CopyTextStep(nullptr, "", None, 10), TCopyStep::Begun);
  EXPECT_EQ(CopyTextStep(nullptr, "", None, 10), TCopyStep::Done);
  EXPECT_EQ(None.Text.view(), "");
}

// A change of the text or of the document between two steps begins the copy again: what
// comes out is always a text the document held, the last one.
TEST(CodeExplorerTextCopy, AChangeBetweenStepsBeginsTheCopyAgain) {
  std::string Text;
  for (int I = 0; I < 40; ++I) Text += "$v" + std::to_string(I) + " = " + std::to_string(I) + ";\r\n";
  TKlvEditStringList Twin;
  SetLines(Twin, Text);
  struct TRow {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Edit;
    const char* Key;
    bool OtherLines;
  };
  const TRow Rows[] = {
      {"a line already copied put", [](TKlvEditStringList& L) { L.Put(0, "$first = 0;"); }, "doc", false},
      {"a line not yet copied put", [](TKlvEditStringList& L) { L.Put(35, "$late = 1;"); }, "doc", false},
      {"a part of a line put", [](TKlvEditStringList& L) { L.PutPart(1, 1, 2, "renamed"); }, "doc", false},
      {"a line inserted", [](TKlvEditStringList& L) { L.Insert(2, "$new = 2;"); }, "doc", false},
      {"lines deleted", [](TKlvEditStringList& L) { L.DeleteLines(0, 20); }, "doc", false},
      {"cleared", [](TKlvEditStringList& L) { L.Clear(); }, "doc", false},
      {"saved under another name", [](TKlvEditStringList&) {}, "other.php", false},
      {"another document with the same text", [](TKlvEditStringList&) {}, "doc", true},
  };
  for (const TRow& Row : Rows) {
    TKlvEditStringList Lines;
    SetLines(Lines, Text);
    std::string Key = "doc";
    const TStepped R = CopyInSteps(
        Lines, Key, 50,
        [&](int Step) {
          if (Step != 5) return;
          Row.Edit(Lines);
          Key = Row.Key;
        },
        Row.OtherLines ? &Twin : nullptr);
    EXPECT_EQ(R.Begins, 2) << Row.Name;
    EXPECT_EQ(R.Copy.Text.view(), Lines.GetTextStr()) << Row.Name;
  }
}

// The worker's copy in steps of a few bytes: an edit between two steps begins it again,
// and the findings are those of the edited text.
TEST_F(CodeExplorerThreadTest, AnEditBetweenCopyStepsScansTheEditedText) {
  TRecordingHost Host;
  for (int I = 0; I < 30; ++I) Host.DocText += "$v" + std::to_string(I) + " = 1;\r\n";
  Host.DocText += "function f() {}";
  const std::string Edited = "$renamed = 2;\r\nclass K { var $m; }\r\n" + Host.DocText;
  Host.OnTake = [&](int Take) {
    if (Take == 6) Host.DocText = Edited;
  };
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(10);
  T->SetCopyStepBytes(16);
  T->Wake();
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return T->Idle() && Host.Rebuilds >= 1;
  }));
  EXPECT_EQ(T->CopyStarts(), 2);
  EXPECT_GT(Host.Takes, 20) << "the text came in many steps";
  EXPECT_EQ(Dump(T->Findings()), Scan(Edited));
  EXPECT_EQ(Host.Rebuilds, 1);
  T->ShutDown();
  TObject::Free(T);
}

// A stop between two steps ends the copy there (no step more, no scan); a wake ends it
// too, and the copy begins again once the wakes pause.
TEST_F(CodeExplorerThreadTest, AStopOrAWakeBetweenCopyStepsEndsTheCopy) {
  for (const bool Stop : {true, false}) {
    SCOPED_TRACE(Stop ? "stop" : "wake");
    TRecordingHost Host;
    Host.DocText = std::string(20000, ' ') + "$a $b";  // thousands of one-byte steps
    TCodeExplorerThread* T = nullptr;
    int WokenAt = 0;
    Host.OnTake = [&](int Take) {
      if (Take == 3 && Stop) {
        T->Stop();
      } else if (Take == 3) {
        WokenAt = Take;
        T->Wake();
      } else if (Take == 4) {
        T->SetCopyStepBytes(kTextCopyStepBytes);  // the copy that follows in one step
      }
    };
    T = new TCodeExplorerThread(&Host, false);
    T->SetQuietMs(10);
    T->SetCopyStepBytes(1);
    T->Wake();
    if (Stop) {
      ASSERT_TRUE(klv::testing::WaitUntil([&] {
        Application->ProcessMessages();
        return T->GetFinished();
      }));
      EXPECT_EQ(Host.Takes, 3);
      EXPECT_EQ(T->ScanCount(), 0);
      EXPECT_EQ(Host.Rebuilds, 0);
    } else {
      ASSERT_TRUE(klv::testing::WaitUntil([&] {
        Application->ProcessMessages();
        return T->Idle() && Host.Rebuilds >= 1;
      }));
      EXPECT_EQ(WokenAt, 3);
      EXPECT_EQ(T->CopyStarts(), 2);
      EXPECT_EQ(T->ScanCount(), 1) << "the ended copy was not scanned";
      EXPECT_EQ(Host.LastCount, 2);
    }
    T->ShutDown();
    TObject::Free(T);
  }
}

TEST(CodeExplorerScan, ATakenTextScansAsACopiedOne) {
  for (std::string Text : {"a\r\n$b\r\n", "a\r\n$b", "$a\n$b", "", "\r\n$x", "$x\r", "class A {\r\n $m }", "\r\n",
                           "$x\r\n\r\n", "\r\n\r\n$y\r\n", "$a\r\n\n$b"}) {
    TCodeExplorerScanner Copied, Taken;
    Copied.Scan(std::string_view(Text), "doc");
    Taken.ScanTaken(std::string(Text), "doc");
    EXPECT_EQ(Dump(Taken.Entries()), Dump(Copied.Entries())) << Text;
  }
}

// A document's text is held as it comes when its breaks are all CR LF (a final one or
// not): the buffer notes where lines start and copies nothing; the lines are those of a
// copied text either way.
TEST(CodeExplorerScan, ATextWithCrLfBreaksIsHeldWithoutACopy) {
  const std::string Long(40, 'x');
  struct TRow {
    const char* Name;
    std::string Text;
    bool Held;
  };
  const TRow Rows[] = {
      {"final break", Long + "\r\n$b = 1;\r\n", true},
      {"no final break", Long + "\r\n\r\n$b", true},
      {"empty lines at the end", Long + "\r\n\r\n\r\n", true},
      {"an LF break", Long + "\n$b\r\n", false},
      {"a CR break", Long + "\r$b", false},
      {"a lone CR before a CR LF", Long + "\r\r\n$b", false},
      {"an LF before a CR", Long + "\n\r$b\r\n", false},
      {"a CR at the end", Long + "\r\n$b\r", false},
      {"an LF first", "\n" + Long + "\r\n", false},
      {"a CR LF first", "\r\n" + Long + "\r\n", true},
  };
  for (const TRow& R : Rows) {
    TScanBuffer Copied, Taken;
    Copied.SetText(std::string_view(R.Text));
    std::string Text = R.Text;
    const char* Data = Text.data();
    Taken.SetText(std::move(Text));
    EXPECT_EQ(Taken.Text().data() == Data, R.Held) << R.Name;
    EXPECT_EQ(Taken.Text(), Copied.Text()) << R.Name;
    ASSERT_EQ(Taken.LineCount(), Copied.LineCount()) << R.Name;
    for (int64_t P = 0; P <= int64_t(Copied.Text().size()); ++P)
      EXPECT_EQ(Taken.LineStartOf(P), Copied.LineStartOf(P)) << R.Name << " at " << P;
  }
}

// A copy after an edit takes the starts of the lines before it, and of the lines told the
// same at the end (moved), from the last text's: its lines are those of the text read whole,
// all of them told or some; a count more than those that puts a line's start after no
// break is not taken.
TEST(CodeExplorerScan, ACopysLinesTakenFromTheLastTextsAreThoseOfTheTextReadWhole) {
  std::string Old;
  for (int I = 0; I < 400; ++I) Old += "$line" + std::to_string(I) + " = " + std::string(size_t(I % 9), 'x') + ";\r\n";
  Old += "$last";
  const size_t Mid = Old.find("\r\n", Old.size() / 2) + 2;
  struct TRow {
    const char* Name;
    std::string Text;
    size_t Edited;  // the start of the line of the edit
  };
  const TRow Rows[] = {
      {"a letter in the middle", std::string(Old).insert(Mid + 3, "q"), Mid},
      {"a line typed in the middle", std::string(Old).insert(Mid, "$new = 1;\r\n"), Mid},
      {"lines deleted in the middle", std::string(Old).erase(Mid, 60), Mid},
      {"a line typed at the top", "$top;\r\n" + Old, 0},
      {"the first line joined to the next", std::string(Old).erase(Old.find("\r\n"), 2), 0},
      {"a break typed at the end", Old + "\r\n", Old.rfind("\r\n") + 2},
  };
  for (const TRow& R : Rows) {
    const int32_t Same = klv::aids::test::LinesSameAtEnd(Old, R.Text);
    TScanBuffer Whole;
    Whole.SetText(std::string_view(R.Text));
    for (const int32_t Told : {Same, Same / 2, Same + 3, int32_t(0)}) {
      const std::string Name = R.Name + std::string(", told ") + std::to_string(Told) + " of " + std::to_string(Same);
      TScanBuffer Last;
      Last.SetText(std::string(Old));
      TTextPages Pages(R.Text.size());
      std::memcpy(Pages.data(), R.Text.data(), R.Text.size());
      TScanBuffer Copy;
      ASSERT_TRUE(Copy.SetText(std::move(Pages), int64_t(R.Edited), Last.TakeStarts(), size_t(Told),
                               int64_t(R.Text.size()) - int64_t(Old.size())))
          << Name;
      ASSERT_EQ(Copy.LineCount(), Whole.LineCount()) << Name;
      for (size_t L = 0; L < size_t(Whole.LineCount()); ++L)
        ASSERT_EQ(Copy.StartOf(L), Whole.StartOf(L)) << Name << ", line " << L;
      EXPECT_EQ(Copy.EndsWithBreak(), Whole.EndsWithBreak()) << Name;
    }
  }
}

// The line of a place searched from a line near it is the one a whole search finds,
// wherever the search starts: before the place, on its line, after it, past the last line.
TEST(CodeExplorerScan, ALineSearchedFromANearOneIsTheLineOfThePlace) {
  struct TRow {
    const char* Name;
    std::string Text;
  };
  std::string Many;
  for (int I = 0; I < 300; ++I) Many += std::string(size_t(I % 7), 'x') + "\r\n";
  const TRow Rows[] = {
      {"empty", ""},
      {"one line", "$a = 1;"},
      {"empty lines", "\r\n\r\n\r\n"},
      {"many lines of all lengths", Many + "$end"},
  };
  for (const TRow& R : Rows) {
    TScanBuffer B;
    B.SetText(std::string_view(R.Text));
    const size_t Lines = size_t(B.LineCount());
    for (const size_t From : {size_t{0}, Lines / 3, Lines / 2, Lines > 0 ? Lines - 1 : 0, Lines + 5})
      for (int64_t P = -1; P <= int64_t(R.Text.size()) + 2; ++P) {
        size_t Near = From;
        const size_t Line = B.LineOf(P, Near);
        ASSERT_EQ(Line, B.LineOf(P)) << R.Name << " at " << P << " from line " << From;
        EXPECT_EQ(Near, Line) << R.Name;
      }
  }
}

// ---------------------------------------------------------------------------------------
// Comments and strings declare nothing.

namespace {

std::string Names(const std::string& Text, const std::string& Key) {
  TCodeExplorerScanner S;
  S.Scan(Text, Key);
  std::string Out;
  for (const auto& E : S.Entries()) Out += E.Name + " ";
  return Out;
}

}  // namespace

TEST(CodeExplorerScan, CommentsAndStringsYieldNoEntries) {
  struct Row {
    const char* Name;
    const char* Key;
    const char* Text;
    const char* Want;
  };
  const Row Rows[] = {
      {"php doc comment", "a.php",
       "<?php\n/**\n * This function inserts a small gif, which is to say $none.\n */\nfunction real($a) {}\n?>",
       "$a real() "},
      {"php line comments", "a.php", "<?php // function no() {}\n# var $nor;\n$yes = 1; ?>", "$yes "},
      {"php line comment ends with the block", "a.php", "<?php // note ?> <?php function after() {} ?>", "after() "},
      {"php strings", "a.php", "<?php $s = 'function quoted() {}'; $t = \"class Named {}\"; ?>", "$s $t "},
      {"php escaped quote stays in the string", "a.php", "<?php $s = 'it\\'s function no()'; function yes() {} ?>",
       "$s yes() "},
      {"php heredoc", "a.php", "<?php $h = <<<EOT\nfunction inside() {}\nEOT;\nfunction outside() {} ?>",
       "$h outside() "},
      {"html comment", "a.html", "<!-- function hidden() {} -->\n<script>function shown() {}</script>", "shown() "},
      {"html text is not code", "a.html", "<p>Don't var say</p><script>var x = 'var y';</script>", "say x "},
      {"script comments", "a.js", "// function a() {}\n/* function b() {} */\nfunction c() {}", "c() "},
      {"script string ends at its line", "a.js", "var s = 'open\nfunction d() {}", "s d() "},
      {"perl comments and pod", "a.pl", "# sub no {}\n=head1 sub pod {}\n=cut\nsub yes { $x }", "$x yes() "},
      {"perl $# is no comment", "a.pl", "my $n = $#list; sub after {}", "$n after() "},
      {"css comment", "a.css", "/* href=\"no.png\" */ a { background: url(x.png) }", ""},
      {"a link in a printed string counts", "a.php", "<?php echo '<a href=\"page.html\">'; ?>", "\"page.html\" "},
      {"a link in a comment does not", "a.php", "<?php // include 'old.php';\ninclude 'new.php'; ?>", "\"new.php\" "},
      {"unknown language: only markup comments", "doc", "it's $a and 'function b() {}'", "$a b() "},
  };
  for (const Row& R : Rows) EXPECT_EQ(Names(R.Text, R.Key), R.Want) << R.Name;
}

// ---------------------------------------------------------------------------------------
// A scan after an edit reuses what the edit left alone, and finds what a whole scan finds.

namespace {

// A page big enough for many blocks: PHP with classes, comments, strings and links.
std::string BigPage() {
  std::string T = "<html><body>\r\n<?php\r\n";
  for (int I = 0; I < 600; ++I) {
    const std::string N = std::to_string(I);
    T += "/** Returns the value " + N + ": this function is documented. */\r\n";
    T += "$value" + N + " = compute" + N + "($input, 'a string with var $fake');\r\n";
    T += "function compute" + N + "($arg) {\r\n  return $arg + 1; // see include 'x" + N + ".php'\r\n}\r\n";
    if (I % 5 == 0)
      T += "class Holder" + N + " {\r\n  var $item" + N + ";\r\n  function get" + N + "() { return $this->item" + N +
           "; }\r\n}\r\n";
    if (I % 50 == 0) T += "?>\r\n<a href=\"page" + N + ".html\">link</a>\r\n<?php\r\n";
  }
  T += "?>\r\n</body></html>";
  return T;
}

// Again, which scanned the text before, rescans Text (taken as a string, or with CopyPart
// copied that many bytes at a time as the worker copies a document, what it lets go of
// written over): its findings (every field with Full, the file too) and their hash are a
// whole scan's. Gives the rescan's findings so.
std::string ExpectRescanAsWhole(TCodeExplorerScanner& Again, const std::string& Text, const std::string& Name,
                                bool Full = false, size_t CopyPart = 0, int32_t SameAtEnd = -1,
                                int64_t TailMargin = -1) {
  const auto Show = [&](const TCodeExplorerScanner& S) { return Full ? FullDump(S.Entries()) : Dump(S.Entries()); };
  if (CopyPart > 0)
    klv::aids::test::ScanAsCopied(Again, Text, "page.php", CopyPart, SameAtEnd, TailMargin);
  else
    Again.ScanTaken(std::string(Text), "page.php");
  TCodeExplorerScanner Whole;
  Whole.ScanTaken(std::string(Text), "page.php");
  const std::string Read = Show(Again);
  EXPECT_EQ(Read, Show(Whole)) << Name;
  EXPECT_EQ(Again.ResultHash(), Whole.ResultHash()) << Name;
  // Findings of the same fields share one entry, in the rescan as in the whole scan (a
  // lookup that missed an entry would have made a second one of the same fields).
  const auto ExpectShared = [&](const TCodeExplorerScanner& S, const char* Which) {
    std::set<size_t> Entries;
    std::set<std::tuple<std::string, std::string, std::string, bool, bool, std::string, std::string>> Fields;
    const TCodeExplFindings Found = S.Entries();
    for (size_t I = 0; I < Found.size(); ++I) {
      const TCodeExplEntry& E = *Found.EntryOf(I);
      Entries.insert(Found.EntryIndex(I));
      Fields.emplace(E.Category.str(), E.Name.str(), E.Additional.str(), bool(E.AdditionalIsOffset),
                     bool(E.AdditionalIsRelative), Found.ScopeOf(I).ClassName().str(),
                     Found.ScopeOf(I).FileName().str());
    }
    EXPECT_EQ(Entries.size(), Fields.size()) << Name << ": " << Which;
  };
  ExpectShared(Again, "the rescan");
  ExpectShared(Whole, "the whole scan");
  return Read;
}

}  // namespace

TEST(CodeExplorerScan, AScanAfterAnEditFindsWhatAWholeScanFinds) {
  const std::string Base = BigPage();
  const size_t Mid = Base.size() / 2;
  const size_t ClassAt = Base.find("class Holder300");
  const size_t BraceAt = Base.find("}\r\n}", ClassAt) + 3;  // the class's closing brace
  struct Row {
    const char* Name;
    std::function<std::string(std::string)> Edit;
  };
  const Row Rows[] = {
      {"nothing changed", [](std::string T) { return T; }},
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }},
      {"a function typed before the end",
       [](std::string T) { return T.insert(T.rfind("?>"), "function typed($q) {}\r\n"); }},
      {"a letter in the middle", [&](std::string T) { return T.insert(Mid, "x"); }},
      {"a line removed in the middle", [&](std::string T) { return T.erase(T.rfind("\r\n", Mid), 40); }},
      {"a class's closing brace removed", [&](std::string T) { return T.erase(BraceAt, 1); }},
      {"a comment opened that runs to the end", [&](std::string T) { return T.insert(Mid, "/*"); }},
      {"a string opened in the middle", [&](std::string T) { return T.insert(Mid, "'"); }},
      {"a heredoc opened", [&](std::string T) { return T.insert(T.find("\r\n", Mid), "\r\n$h = <<<END\r\n"); }},
      {"the first byte changed", [](std::string T) { return T.insert(0, "<?php class Start { var $s; }\r\n?>"); }},
      {"the end cut off", [](std::string T) { return T.substr(0, T.size() * 3 / 4); }},
      {"everything deleted", [](std::string) { return std::string(); }},
      {"a class of an existing name added",
       [&](std::string T) { return T.insert(T.find("\r\n", Mid) + 2, "class holder300 { var $item300; }\r\n"); }},
      {"a function name's signature closed later", [](std::string T) { return T + "<?php function open("; }},
  };
  // Taken as a string, and copied as the worker copies (in parts of a block and more, and
  // of less than one); a copy with the lines the same at the end told, as a document tells
  // them, all or half of them (the rest found by comparing): it takes over what a copy
  // that tells none does. So does a copy that leaves out those told (all, or half) but for
  // a few bytes, as the worker leaves them out: what the scan reads there it asks for.
  struct Told {
    const char* Name;
    int Part;  // of the lines the same: 0 none, 1 all, 2 half
    int64_t Margin;
  };
  const Told Tolds[] = {{"none told", 0, -1},
                        {"all told", 1, -1},
                        {"half told", 2, -1},
                        {"all told and left out", 1, 0},
                        {"half told and left out", 2, 300}};
  for (const Row& R : Rows)
    for (const size_t Part : {size_t{0}, size_t{1000}, size_t{3 * 4096 + 5}}) {
      size_t Untold = 0;
      for (const Told& T : Tolds) {
        if (Part == 0 && T.Part > 0) continue;
        const std::string Text = R.Edit(Base);
        const int32_t Same = klv::aids::test::LinesSameAtEnd(Base, Text);
        const std::string Name = R.Name + std::string(", copied in parts of ") + std::to_string(Part) + ", " + T.Name;
        TCodeExplorerScanner Again;
        Again.SetFillStretch(256);
        Again.ScanTaken(std::string(Base), "page.php");
        ExpectRescanAsWhole(Again, Text, Name, false, Part, T.Part == 0 ? -1 : T.Part == 1 ? Same : Same / 2, T.Margin);
        if (T.Part == 0) Untold = Again.TakenOver();
        EXPECT_EQ(Again.TakenOver(), Untold) << Name;
      }
    }
}

TEST(CodeExplorerScan, ACopyThatLeftItsEndOutIsAskedForOnlyWhatTheEditMadeTheScanRead) {
  const std::string Base = BigPage();
  const size_t Mid = Base.size() / 2;
  const size_t ClassAt = Base.find("class Holder300");
  const size_t BraceAt = Base.find("}\r\n}", ClassAt) + 3;
  struct Row {
    const char* Name;
    std::function<std::string(std::string)> Edit;
    int64_t AsksAtMost;  // of the end left out (-1: the scan reads it whole; 0: as it may)
  };
  const Row Rows[] = {
      {"a letter in the middle", [&](std::string T) { return T.insert(Mid, "x"); }, 4096},
      // (Its "{" stands in the lines left out, past where the lexer meets a state it had: in a
      // PHP block, where it keeps its states every few kilobytes.)
      {"a class far from its body renamed",
       [&](std::string T) {
         std::string Head;
         for (int K = 0; K < 4000; ++K) Head += "  implements Some" + std::to_string(K) + ",\r\n";
         return T.insert(T.find("\r\n", Mid) + 2, "<?php class Farx\r\n" + Head + "{ var $far; } ?>\r\n");
       },
       0},
      {"a string opened in the middle", [&](std::string T) { return T.insert(Mid, "'"); }, 4096},
      {"a class of an existing name added",
       [&](std::string T) { return T.insert(T.find("\r\n", Mid) + 2, "class holder300 { var $item300; }\r\n"); }, 4096},
      // (The class's body now reads on to the "}" that closed the next one.)
      {"a class's closing brace removed", [&](std::string T) { return T.erase(BraceAt, 1); }, -1},
  };
  for (const Row& R : Rows) {
    const std::string Text = R.Edit(Base);
    // (The class far from its body stands in the last text too, one letter shorter.)
    std::string Was = Text;
    if (const size_t At = Was.find("class Farx"); At != std::string::npos) Was.erase(At + 9, 1);
    if (Was == Text) Was = Base;
    const int32_t Same = klv::aids::test::LinesSameAtEnd(Was, Text);
    ASSERT_GT(Same, 100) << R.Name;
    TCodeExplorerScanner Again;
    Again.SetFillStretch(256);
    Again.ScanTaken(std::string(Was), "page.php");
    ExpectRescanAsWhole(Again, Text, R.Name, true, 1000, Same, 0);
    // The end left out: from the second of the lines the same at the end.
    const size_t Second = [&] {
      size_t At = Text.size();
      for (int32_t K = 0; K < Same - 1; ++K) At = Text.rfind("\r\n", At - 1);
      return At + 2;
    }();
    const int64_t LeftOut = int64_t(Text.size() - Second);
    if (R.AsksAtMost < 0)
      EXPECT_GE(Again.Refilled(), LeftOut) << R.Name;
    else if (R.AsksAtMost > 0)
      EXPECT_LT(Again.Refilled(), std::min(R.AsksAtMost, LeftOut)) << R.Name;
  }
  // A class left open in the lines left out keeps what decides it has no body, moved: a
  // variable typed at the end next lets go of all but the end, as before the first edit.
  std::string Open = Base;
  Open.insert(Open.find("\r\n", Base.size() * 3 / 4) + 2, "<?php class Loose { function l() { ?>\r\n");
  std::string Letter = Open;
  Letter.insert(Mid, "x");
  TCodeExplorerScanner Again;
  Again.ScanTaken(std::string(Open), "page.php");
  ExpectRescanAsWhole(Again, Letter, "a letter before a class left open", false, 1000,
                      klv::aids::test::LinesSameAtEnd(Open, Letter), 0);
  const std::string Typed = Letter + "$typedname";
  const int64_t LetGo = klv::aids::test::ScanAsCopied(Again, Typed, "page.php", 64 * 1024,
                                                      klv::aids::test::LinesSameAtEnd(Letter, Typed), 0);
  EXPECT_GE(LetGo + (24 << 10), int64_t(Letter.size()));
  TCodeExplorerScanner Whole;
  Whole.ScanTaken(std::string(Typed), "page.php");
  EXPECT_EQ(Dump(Again.Entries()), Dump(Whole.Entries()));
  EXPECT_EQ(Again.ResultHash(), Whole.ResultHash());
}

namespace {

// Two classes on the first line, then a page of many blocks.
// Two classes on one line, and a class left open before them (its "{" never closed, it
// reads to the end of the text).
std::string PairedPage() {
  return "<?php class Open { function f() { return 1; } ?>\r\n<?php class Pair { var $p; } class Other { var $o; } "
         "?>\r\n" +
         BigPage();
}
// Classes of those names added at the end make them twins: both keep their members.
const char* const kOneTwinMade = "<?php class PAIR { var $late; } ?>";
const char* const kTwoTwinsMade = "<?php class PAIR { var $late; } class OTHER { var $late; } ?>";
// A brace at the end closes the class left open: its members are found again.
const char* const kOpenClosed = "<?php } ?>";

}  // namespace

// A document is copied for a rescan a part at a time: what the rescan will not read (the
// text before the edit, which the last scan read) is let go as the copy goes, and what it
// reads of that after all (the members of a class left open that a brace typed at the end
// closes) it asks for again. Its findings are a whole scan's either way.
TEST(CodeExplorerScan, ACopyLetsGoOfWhatTheRescanWillNotRead) {
  const std::string Base = PairedPage();
  const size_t Mid = Base.size() / 2;
  struct Row {
    const char* Name;
    std::function<std::string(std::string)> Edit;
    std::string Key;
    size_t Edited;  // where the edit is
    bool AsksAgain;
  };
  // (The text let go ends a little before the edit: the lexer of comments and strings
  // resumes from the last of its points before it, some kilobytes apart.)
  const size_t Reach = 24 * 1024, End = Base.size();
  const Row Rows[] = {
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }, "page.php", End, false},
      {"a letter in the middle", [&](std::string T) { return T.insert(Mid, "x"); }, "page.php", Mid, false},
      {"nothing changed", [](std::string T) { return T; }, "page.php", End, false},
      {"a class of an early class's name added at the end", [](std::string T) { return T + kOneTwinMade; }, "page.php",
       End, false},
      {"classes of two early classes' names added at the end", [](std::string T) { return T + kTwoTwinsMade; },
       "page.php", End, false},
      {"a brace added at the end closes the class left open", [](std::string T) { return T + kOpenClosed; }, "page.php",
       End, true},
      {"the first byte changed", [](std::string T) { return "x" + T; }, "page.php", 0, false},
      {"another document", [](std::string T) { return T + "$typedname"; }, "other.php", 0, false},
  };
  ASSERT_GT(Mid, 2 * Reach);
  for (const Row& R : Rows) {
    const std::string Text = R.Edit(Base);
    TCodeExplorerScanner Again;
    Again.ScanTaken(std::string(Base), "page.php");
    const int64_t LetGo = klv::aids::test::ScanAsCopied(Again, Text, R.Key, 64 * 1024);
    TCodeExplorerScanner Whole;
    Whole.ScanTaken(std::string(Text), R.Key);
    EXPECT_EQ(Dump(Again.Entries()), Dump(Whole.Entries())) << R.Name;
    EXPECT_EQ(Again.ResultHash(), Whole.ResultHash()) << R.Name;
    EXPECT_FALSE(Again.Abandoned()) << R.Name;
    EXPECT_LE(size_t(LetGo), R.Edited) << R.Name;
    EXPECT_GE(size_t(LetGo) + Reach, R.Edited) << R.Name;
    EXPECT_EQ(Again.Refilled() > 0, R.AsksAgain) << R.Name << ": " << Again.Refilled();
  }
  // Text the rescan asks for that the document no longer holds ends it as a stale one:
  // nothing of it is taken, and the next scan reads the document whole.
  const std::string Text = Base + kOpenClosed;
  TCodeExplorerScanner Again;
  Again.ScanTaken(std::string(Base), "page.php");
  Again.BeginCopy("page.php", int64_t(Text.size()));
  TTextPages Pages(Text.size());
  std::memcpy(Pages.data(), Text.data(), Text.size());
  const int64_t LetGo = Again.CopyAdvanced(Pages.view());
  ASSERT_GT(LetGo, 0);
  Again.FillText = [](int32_t, int64_t, int64_t, char*) { return false; };
  Again.ScanTaken(std::move(Pages), "page.php", nullptr, LetGo);
  EXPECT_TRUE(Again.Abandoned());
  ExpectRescanAsWhole(Again, Text, "after a rescan that could not read what it let go", false, 4096);
}

// Typed at the end of a page, the worker's copy lets go of all but the end as it goes; a
// class added there of an earlier class's name keeps that one's members, and one of the
// name of the class beside it has their bodies copied again for the scan. The findings are
// the text's either way.
TEST_F(CodeExplorerThreadTest, ARescansCopyLetsGoOfWhatItWillNotRead) {
  TRecordingHost Host;
  Host.DocText = PairedPage();
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(10);
  T->SetCopyStepBytes(8192);
  const auto Settle = [&](int Rebuilds) {
    T->Wake();
    return klv::testing::WaitUntil([&] {
      Application->ProcessMessages();
      return T->Idle() && Host.Rebuilds >= Rebuilds;
    });
  };
  ASSERT_TRUE(Settle(1));
  EXPECT_EQ(T->LastLetGo(), 0) << "the first copy is read whole";
  struct TRow {
    const char* Name;
    const char* Added;
    bool AsksAgain;
  };
  const TRow Rows[] = {{"a variable typed at the end", "$typedname", false},
                       {"a class of an early class's name", kOneTwinMade, false},
                       {"a class of the other early class's name", "<?php class OTHER { var $late; } ?>", false},
                       {"a brace that closes the class left open", kOpenClosed, true}};
  int Rebuilds = 1;
  for (const TRow& R : Rows) {
    Host.DocText += R.Added;
    ASSERT_TRUE(Settle(++Rebuilds)) << R.Name;
    EXPECT_EQ(Dump(T->Findings()), Scan(Host.DocText)) << R.Name;
    EXPECT_GT(T->LastLetGo() + 24 * 1024, int64_t(Host.DocText.size())) << R.Name;
    EXPECT_EQ(T->LastRefilled() > 0, R.AsksAgain) << R.Name;
  }
  T->ShutDown();
  TObject::Free(T);
}

namespace {

// An edit of a page, named for the failure messages.
struct TPageEdit {
  const char* Name;
  std::function<std::string(std::string)> Edit;
};

// Each edit of Base, rescanned after a scan of Base (taken whole, and copied in parts of
// 5000 bytes): the findings are a whole scan's, then those of each text of Then (the edited
// text with the second appended, named by the first), then those of Base again, from the
// list the rescans made.
void ExpectEditsRescannedAsWhole(const std::string& Base, const std::vector<TPageEdit>& Edits,
                                 const std::vector<std::pair<std::string, std::string>>& Then = {}) {
  for (const TPageEdit& R : Edits)
    for (const size_t Part : {size_t{0}, size_t{5000}}) {
      TCodeExplorerScanner Again;
      Again.ScanTaken(std::string(Base), "page.php");
      const std::string Name = R.Name + std::string(", copied in parts of ") + std::to_string(Part);
      const std::string Edited = R.Edit(Base);
      ExpectRescanAsWhole(Again, Edited, Name, false, Part);
      for (const auto& [Suffix, Added] : Then) ExpectRescanAsWhole(Again, Edited + Added, Name + Suffix, false, Part);
      ExpectRescanAsWhole(Again, Base, Name + " and back", false, Part);
    }
}

// A variable typed at the end of Base, after a scan of Base by Again, copied as the worker
// copies: the copy lets go of all the text but its last 24 KB, asks for none of it again,
// and the findings are a whole scan's. Gives the text typed.
std::string ExpectALetterAtTheEndLetsGoOfTheText(TCodeExplorerScanner& Again, const std::string& Base) {
  Again.ScanTaken(std::string(Base), "page.php");
  const std::string Typed = Base + "$typedname";
  const int64_t LetGo = klv::aids::test::ScanAsCopied(Again, Typed, "page.php", 4096);
  EXPECT_GT(LetGo + 24 * 1024, int64_t(Typed.size()));
  EXPECT_EQ(Again.Refilled(), 0);
  EXPECT_EQ(Dump(Again.Entries()), Scan(Typed));
  return Typed;
}

}  // namespace

// Where every class has a twin, what a rescan finds is what a whole scan finds.
TEST(CodeExplorerScan, ARescanWhereEveryClassHasATwinFindsWhatAWholeScanFinds) {
  std::string Base = "<?php\r\n";
  for (int I = 0; I < 600; ++I) {
    const std::string N = std::to_string(I % 3);
    Base += "class Twin" + N + " {\r\n  var $item" + N + ";\r\n  function get" + N + "() { return $this->item" + N +
            "; }\r\n}\r\n$v" + std::to_string(I) + " = 1;\r\n";
  }
  const size_t Mid = Base.find("class Twin1", Base.size() / 2);
  const std::vector<TPageEdit> Rows = {
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }},
      {"a member added in a class", [&](std::string T) { return T.insert(T.find("{", Mid) + 1, " var $added;"); }},
      {"a class renamed to a name of its own", [&](std::string T) { return T.replace(Mid + 6, 5, "Alone"); }},
      {"a class cut off", [&](std::string T) { return T.erase(Mid, T.find("}\r\n}", Mid) + 3 - Mid); }},
  };
  ExpectEditsRescannedAsWhole(Base, Rows);
  // The twins' lines meet none of the others': each keeps its members, and a copy for a
  // variable typed at the end lets go of all the text before it.
  TCodeExplorerScanner Again;
  ExpectALetterAtTheEndLetsGoOfTheText(Again, Base);
}

// The scan finds each class's closing brace from one walk over the braces of the text: the
// bounds are those the walk from the class alone (ExtractClassBody) gives, whatever comes
// between the classes.
TEST(CodeExplorerScan, ClassBoundsAreThoseOfAWalkFromTheClass) {
  struct Row {
    const char* Name;
    const char* Text;
  };
  const Row Rows[] = {
      {"classes one after another", "class A { var $a; }\r\nclass B { function b() { } }\r\n"},
      {"a brace in a string never closed",
       "class A { function a() { $s = '{'; } }\r\nclass B { var $b; }\r\nclass C { }\r\n"},
      {"a closing brace before the opening one", "class A } x { var $a; } }\r\nclass B { }\r\n"},
      {"nested braces", "class A { function a() { if (1) { } } }\r\nclass B {{ }} class C { }"},
      {"a scan word before the brace", "class A function f() { }\r\nclass B { var $b; }"},
      {"an empty body", "class A {}\r\nclass B { $x }"},
      {"a brace opened after the last class", "class A { var $a; }\r\n{ class B { var $b; }"},
      {"no closing brace at all", "class A { var $a;\r\nclass B { var $b;"},
  };
  for (const Row& R : Rows) {
    const std::string Text = std::string("<?php\r\n") + R.Text;
    std::string Want;
    for (size_t P = Text.find("class "); P != std::string::npos; P = Text.find("class ", P + 1)) {
      std::string Body;
      size_t Q = 0;
      if (!ExtractClassBody(std::string_view(Text).substr(P + 5), Body, Q) || Body.size() < 3) continue;
      const size_t Start = P + 5 + Q;
      Want += std::to_string(Start) + "|" + std::to_string(Start + Body.size() - 2) + "\n";
    }
    std::string Found;
    TCodeExplorerScanner S;
    S.Scan(Text, "page.php");
    for (const TCodeExplRec& E : S.Entries())
      if (E.Category == CatClasses() && !E.Additional.empty()) Found += E.Additional + "\n";
    EXPECT_EQ(Found, Want) << R.Name;
  }
}

// Classes whose brace a string opens and nothing closes (a package's sources repeated hold
// hundreds) read the rest of the text: rescans after edits there and after them, braces
// typed and taken away, still find what a whole scan finds (the last such class stands a
// quarter of the page before its end, past what a copy for an edit at the end keeps).
TEST(CodeExplorerScan, RescansWithClassesNeverClosedFindWhatAWholeScanFinds) {
  std::string Base = "<?php\r\n";
  for (int I = 0; I < 400; ++I) {
    const std::string N = std::to_string(I % 4);
    Base += "class Twin" + N + " {\r\n  var $item" + N + ";\r\n  function get" + N + "() {\r\n";
    if (I % 50 == 7 && I < 300) Base += "    if (strpos($x, '{')) {\r\n      return;\r\n    }\r\n";
    Base += "    return $this->item" + N + ";\r\n  }\r\n}\r\n$v" + std::to_string(I) + " = 1;\r\n";
  }
  const size_t Mid = Base.find("class Twin2", Base.size() / 2);
  const size_t Stray = Base.find("'{'", Base.size() / 2);
  ASSERT_NE(Stray, std::string::npos);
  const std::vector<TPageEdit> Rows = {
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }},
      {"a closing brace typed at the end", [](std::string T) { return T + "}"; }},
      {"two closing braces typed at the end", [](std::string T) { return T + "}\r\n}"; }},
      {"an opening brace typed at the end", [](std::string T) { return T + "{"; }},
      {"the brace in a string taken away", [&](std::string T) { return T.erase(Stray + 1, 1); }},
      {"a closing brace typed in the middle", [&](std::string T) { return T.insert(Mid, "}"); }},
      {"a member added in the middle", [&](std::string T) { return T.insert(T.find("{", Mid) + 1, " var $added;"); }},
      {"a class cut off", [&](std::string T) { return T.erase(Mid, T.find("}\r\n}", Mid) + 3 - Mid); }},
  };
  ExpectEditsRescannedAsWhole(
      Base, Rows, {{", then a letter at the end", "$more"}, {", then a closing brace at the end", "$more}"}});
  // A class never closed still has no body after a variable typed at the end: the copy
  // lets go of all the text before it, and nothing is asked for again.
  TCodeExplorerScanner Again;
  const std::string Typed = ExpectALetterAtTheEndLetsGoOfTheText(Again, Base);
  // A brace typed after it closes the last of them: the text it lets go is asked for again.
  const std::string Closed = Typed + "}";
  klv::aids::test::ScanAsCopied(Again, Closed, "page.php", 4096);
  EXPECT_GT(Again.Refilled(), 0);
  EXPECT_EQ(Dump(Again.Entries()), Scan(Closed));
}

// A class whose body a brace in a string opens and a brace in a later string closes holds
// the classes between (a package's sources repeated hold such classes of hundreds of
// kilobytes): the twins among them are told apart from it. Rescans after edits before it,
// in it and after it find what a whole scan finds. A letter typed after it reads none of it
// again, and one typed before it finds none of it anew: those twins keep their members, or
// take them over, as they were told apart.
TEST(CodeExplorerScan, TwinsInsideAClassClosedFarOnFindWhatAWholeScanFinds) {
  const auto Page = [](bool Spanned) {
    std::string T = "<?php\r\n";
    for (int I = 0; I < 400; ++I) {
      const std::string N = std::to_string(I % 4);
      T += "class Twin" + N + " {\r\n  var $item" + N + ";\r\n  function get" + N + "() {\r\n";
      if (I == 7) T += Spanned ? "    if (strpos($x, '{')) {\r\n" : "    if (strpos($x, 'x')) {\r\n";
      if (I == 7) T += "      return;\r\n    }\r\n";
      if (I == 150) T += Spanned ? "    $closing = '}';\r\n" : "    $closing = 'x';\r\n";
      T += "    return $this->item" + N + ";\r\n  }\r\n}\r\n$v" + std::to_string(I) + " = 1;\r\n";
    }
    return T;
  };
  const std::string Base = Page(true);
  const size_t Opening = Base.find("'{'"), Closing = Base.find("'}'");
  const size_t Inside = Base.find("class Twin3", (Opening + Closing) / 2);
  const size_t Before = Base.find("class Twin1");
  ASSERT_LT(Before, Opening);
  const std::vector<TPageEdit> Rows = {
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }},
      {"a letter typed in a twin inside it", [&](std::string T) { return T.insert(Inside + 14, "x"); }},
      {"a member added in a twin inside it",
       [&](std::string T) { return T.insert(T.find("{", Inside) + 1, " var $added;"); }},
      {"a variable typed before it", [&](std::string T) { return T.insert(Before, "$early = 1;\r\n"); }},
      {"an opening brace typed before it", [&](std::string T) { return T.insert(Before, "{"); }},
      {"a closing brace typed before it", [&](std::string T) { return T.insert(Before, "}"); }},
      {"the brace that closes it taken away", [&](std::string T) { return T.erase(Closing + 1, 1); }},
      {"the brace that opens it taken away", [&](std::string T) { return T.erase(Opening + 1, 1); }},
  };
  ExpectEditsRescannedAsWhole(Base, Rows, {{", then a letter at the end", "$more"}});
  TCodeExplorerScanner Again;
  ExpectALetterAtTheEndLetsGoOfTheText(Again, Base);
  // Before it: every member after the edit is taken over, those of the twins inside it as
  // well as on a page where no brace in a string spans them (and more: its own hold theirs).
  size_t TakenOver[2] = {0, 0};
  for (const bool Spanned : {false, true}) {
    TCodeExplorerScanner Rescan;
    Rescan.ScanTaken(Page(Spanned), "page.php");
    ExpectRescanAsWhole(Rescan, Page(Spanned).insert(Before, "$early = 1;\r\n"), "taken over", false, 5000);
    TakenOver[Spanned] = Rescan.TakenOver();
  }
  EXPECT_GT(TakenOver[0], 0u);
  EXPECT_GT(TakenOver[1], TakenOver[0]);
}

// After an edit the classes in the lines the same at the end take their members over,
// moved: those with twins as those without, as long as no other twin's lines meet theirs.
TEST(CodeExplorerScan, TwinsAfterAnEditTakeTheirMembersOverAsClassesAlone) {
  const auto Page = [](bool Twins) {
    std::string T = "<?php\r\n";
    for (int I = 0; I < 600; ++I) {
      char N[8];
      std::snprintf(N, sizeof N, "%04d", Twins ? I % 3 : I);
      T += std::string("class Twin") + N + " {\r\n  var $item" + N + ";\r\n  function get" + N +
           "() { return $this->item" + N + "; }\r\n}\r\n$v" + std::to_string(I) + " = 1;\r\n";
    }
    return T;
  };
  const auto Middle = [](std::string T) { return T.insert(T.find("class Twin", T.size() / 2), "$typed = 1;\r\n"); };
  size_t TakenOver[2] = {0, 0};
  for (const bool Twins : {false, true}) {
    const std::string Base = Page(Twins);
    for (const size_t Part : {size_t{0}, size_t{5000}}) {
      TCodeExplorerScanner Again;
      Again.ScanTaken(std::string(Base), "page.php");
      const std::string Name =
          std::string(Twins ? "twins" : "names alone") + ", copied in parts of " + std::to_string(Part);
      ExpectRescanAsWhole(Again, Middle(Base), Name, false, Part);
      TakenOver[Twins] = Again.TakenOver();
      ExpectRescanAsWhole(Again, Base, Name + " and back", false, Part);
    }
  }
  EXPECT_GT(TakenOver[0], 0u);
  EXPECT_EQ(TakenOver[1], TakenOver[0]);
  // A twin put on the line of one after the change: their members may meet, and are found
  // anew.
  const std::string Base = Page(true);
  const size_t At = Base.find("class Twin0001", Base.size() / 2);
  std::string Met = Base;
  Met.insert(At, "class Twin0001 { var $item0001; function get0001() {} } ");
  TCodeExplorerScanner Again;
  Again.ScanTaken(std::string(Base), "page.php");
  ExpectRescanAsWhole(Again, Met, "a twin on the line of one after the change");
  ExpectRescanAsWhole(Again, Base, "the twin taken away again");
}

TEST(CodeExplorerScan, TenLettersTypedOneByOneFindWhatAWholeScanFinds) {
  std::string Text = BigPage() + "<?php\r\n";
  TCodeExplorerScanner Again;
  Again.ScanTaken(std::string(Text), "page.php");
  for (char C : std::string("$typedname")) {
    Text += C;
    Again.ScanTaken(std::string(Text), "page.php");
    TCodeExplorerScanner Whole;
    Whole.ScanTaken(std::string(Text), "page.php");
    ASSERT_EQ(Dump(Again.Entries()), Dump(Whole.Entries())) << Text.substr(Text.size() - 12);
  }
  // Another document under the same scanner is read whole.
  Again.ScanTaken("$other", "other.php");
  EXPECT_EQ(Dump(Again.Entries()), Scan("$other"));
}

// Each scan keeps the text's block hashes before its first change and hashes the rest:
// a chain of edits, each reusing the scan before it, still finds what a whole scan finds,
// wherever the next edit falls against the blocks the last one kept.
TEST(CodeExplorerScan, EditsOneAfterAnotherFindWhatAWholeScanFinds) {
  const size_t Block = 4 * 1024;
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Edit;
  };
  const Row Rows[] = {
      {"a word typed at the end", [](std::string& T) { T += "$typed "; }},
      {"a class inserted at a block's start", [&](std::string& T) { T.insert(Block, "class Early { var $e; }"); }},
      {"the end cut back into the last kept block", [&](std::string& T) { T.resize(T.size() - Block - 7); }},
      {"a variable typed after the cut", [](std::string& T) { T += "\r\n<?php $after = 1;"; }},
      {"a letter at the start", [](std::string& T) { T.insert(0, "x"); }},
      {"a letter just before a block's end", [&](std::string& T) { T.insert(2 * Block - 1, "$"); }},
      {"nothing changed", [](std::string&) {}},
  };
  std::string Text = BigPage();
  ASSERT_GT(Text.size(), 4 * Block);
  // Each chain taken as strings, then copied as the worker copies.
  for (const size_t Part : {size_t{0}, size_t{Block + 17}}) {
    std::string Now = Text;
    TCodeExplorerScanner Again;
    Again.ScanTaken(std::string(Now), "page.php");
    for (const Row& R : Rows) {
      R.Edit(Now);
      ExpectRescanAsWhole(Again, Now, R.Name + std::string(", copied in parts of ") + std::to_string(Part), false,
                          Part);
    }
  }
}

// The result's hash tells whether the findings changed (an equal one: the tree shown
// stays): the same for text that changes no finding's entry, offset, line or column, else
// another.
TEST(CodeExplorerScan, TheResultHashChangesExactlyWithTheFindings) {
  const std::string Base = "<?php\r\n$first = 1;\r\nfunction two($a) {}\r\n// a note\r\n";
  struct Row {
    const char* Name;
    std::string Text;
    bool Same;
  };
  const Row Rows[] = {
      {"a letter typed in the comment after the findings", Base + "x", true},
      {"a line added after the findings", Base + "\r\n\r\n// more", true},
      {"a letter typed in the comment", "<?php\r\n$first = 1;\r\nfunction two($a) {}\r\n// a noted\r\n", true},
      {"a blank before a finding on its line (its column)",
       "<?php\r\n $first = 1;\r\nfunction two($a) {}\r\n// a note\r\n", false},
      {"a line broken before the last finding (its line)",
       "<?php\r\n$first = 1;\r\nfunction\r\ntwo($a) {}\r\n// a note\r\n", false},
      {"a line break made two blanks (the later findings' lines, not their offsets)",
       "<?php\r\n$first = 1;  function two($a) {}\r\n// a note\r\n", false},
      {"a name changed", "<?php\r\n$firsT = 1;\r\nfunction two($a) {}\r\n// a note\r\n", false},
      {"a finding added", Base + "$third = 3;", false},
  };
  TCodeExplorerScanner Was;
  Was.ScanTaken(std::string(Base), "page.php");
  for (const Row& R : Rows) {
    TCodeExplorerScanner Now;
    Now.ScanTaken(std::string(R.Text), "page.php");
    EXPECT_EQ(Now.ResultHash() == Was.ResultHash(), R.Same) << R.Name;
    EXPECT_EQ(Dump(Now.Entries()) == Dump(Was.Entries()), R.Same) << R.Name;
  }
}

// A document of many distinct entries lets their lookup go after each scan: a rescan finds
// its first few entries by their hashes in a row and makes the lookup again for the rest.
// Either way an entry of the same fields is found, never made twice, and the findings are
// a whole scan's.
TEST(CodeExplorerScan, RescansWithoutTheKeptLookupFindWhatAWholeScanFinds) {
  const std::string Many = [] {
    std::string T = "<?php\r\n";
    for (int I = 0; I < 40; ++I) T += "$late" + std::to_string(I) + " = 1;\r\n";
    return T;
  }();
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Edit;
  };
  const Row Rows[] = {
      {"a letter typed at the end", [](std::string& T) { T += "$typed"; }},
      {"a name already found typed at the end", [](std::string& T) { T += "\r\n$value3 = 2;"; }},
      {"more new names than are found without the lookup", [&](std::string& T) { T += Many; }},
      {"a letter in the middle", [](std::string& T) { T.insert(T.size() / 2, "x"); }},
      {"a class at the start", [](std::string& T) { T.insert(0, "<?php class Early { var $value7; } ?>"); }},
      {"those names typed again at the end", [&](std::string& T) { T += Many; }},
  };
  std::string Text = BigPage();
  TCodeExplorerScanner Again;
  Again.SetKeptLookupEntries(0);
  Again.ScanTaken(std::string(Text), "page.php");
  for (const Row& R : Rows) {
    R.Edit(Text);
    ExpectRescanAsWhole(Again, Text, R.Name);
  }
}

// A rescan tells the stretch of the text after the edit that only moved: how far in lines
// and bytes, and from which line. Its findings there, read as they stood before the edit,
// are the last scan's from the same place on, in the same order.
TEST(CodeExplorerScan, ARescanTellsTheFindingsAfterTheEditThatOnlyMoved) {
  const std::string Base = BigPage();
  const size_t Mid = Base.find("$value300 ");
  const int32_t MidLine = int32_t(std::count(Base.begin(), Base.begin() + ptrdiff_t(Mid), '\n')) + 1;
  struct TRow {
    const char* Name;
    std::function<std::string(std::string)> Edit;
    bool Moves;
    int32_t Lines;
    int64_t Bytes;
    int32_t FromLine;  // after the edit's line (0: the line the edit removed)
  };
  const TRow Rows[] = {
      {"a letter in a name in the middle", [&](std::string T) { return T.insert(Mid + 3, "x"); }, true, 0, 1, 1},
      {"a line break in the middle", [&](std::string T) { return T.insert(Mid, "\r\n"); }, true, 1, 2, 1},
      {"a line removed in the middle", [&](std::string T) { return T.erase(Mid, T.find("\r\n", Mid) + 2 - Mid); }, true,
       -1, -int64_t(Base.find("\r\n", Mid) + 2 - Mid), 0},
      {"a word replaced by one as long", [&](std::string T) { return T.replace(Mid + 1, 5, "VALUE"); }, false, 0, 0, 0},
      {"a variable typed at the end", [](std::string T) { return T + "$typedname"; }, false, 0, 0, 0},
      {"nothing changed", [](std::string T) { return T; }, false, 0, 0, 0},
  };
  for (const TRow& R : Rows) {
    TCodeExplorerScanner Scanner;
    Scanner.ScanTaken(std::string(Base), "page.php");
    const std::vector<TCodeExplRec> Before = Scanner.Entries();
    Scanner.ScanTaken(R.Edit(Base), "page.php");
    const TCodeExplFindings After = Scanner.Entries();
    const TCodeExplShift& Shift = After.Shift();
    ASSERT_EQ(Shift.Moves(), R.Moves) << R.Name;
    if (!R.Moves) continue;
    EXPECT_EQ(Shift.Lines, R.Lines) << R.Name;
    EXPECT_EQ(Shift.Bytes, R.Bytes) << R.Name;
    // From the first line after the edit that is the same as before it.
    EXPECT_EQ(Shift.FromLine, MidLine + R.FromLine) << R.Name;
    std::string Was, Found;
    size_t Moved = 0;
    for (const TCodeExplRec& E : Before)
      if (E.Line >= Shift.FromLine - Shift.Lines)
        Was += E.Name.str() + "|" + E.Additional.str() + "|" + std::to_string(E.Line) + ":" + std::to_string(E.Column) +
               "\n";
    for (size_t I = 0; I < After.size(); ++I)
      if (After.Moved(I)) {
        const TCodeExplRec E = After.Was(I);
        Found += E.Name.str() + "|" + E.Additional.str() + "|" + std::to_string(E.Line) + ":" +
                 std::to_string(E.Column) + "\n";
        ++Moved;
      }
    EXPECT_GT(Moved, 1000u) << R.Name;
    EXPECT_EQ(Found, Was) << R.Name;
    // Taken over from the last scan, not found again.
    EXPECT_GT(Scanner.TakenOver(), 1000u) << R.Name;
  }
  // A line break near the top (in the text's first block, of which nothing is kept): all
  // after it moved, and taken over.
  {
    TCodeExplorerScanner Scanner;
    Scanner.ScanTaken(std::string(Base), "page.php");
    std::string Text = Base;
    Text.insert(Text.find("\r\n") + 2, "\r\n");
    Scanner.ScanTaken(std::move(Text), "page.php");
    EXPECT_TRUE(Scanner.Entries().Shift().Moves());
    EXPECT_EQ(Scanner.Entries().Shift().Lines, 1);
    EXPECT_GT(Scanner.TakenOver(), 1000u);
    TCodeExplorerScanner Whole;
    Whole.ScanTaken(Base.substr(0, Base.find("\r\n") + 2) + "\r\n" + Base.substr(Base.find("\r\n") + 2), "page.php");
    EXPECT_EQ(FullDump(Scanner.Entries()), FullDump(Whole.Entries()));
  }
  // Another document under the same scanner tells nothing moved.
  TCodeExplorerScanner Scanner;
  Scanner.ScanTaken(std::string(Base), "page.php");
  Scanner.ScanTaken(Base.substr(0, Mid) + "\r\n" + Base.substr(Mid), "other.php");
  EXPECT_FALSE(Scanner.Entries().Shift().Moves());
}

// ---------------------------------------------------------------------------------------
// The worker: one scan for a burst of wakes, none while the host wants none, and no new
// tree for findings equal to the shown ones.

namespace {

class TTakingHost : public TRecordingHost {
 public:
  void TakeTree(TCodeExplorerModel& Prepared, bool CollapseCats, const std::atomic<bool>& Stopping) override {
    TRecordingHost::TakeTree(Prepared, CollapseCats, Stopping);
    BuiltWhole.push_back(Prepared.LastBuildWasWhole());
    Shown.TakeOver(std::move(Prepared), CollapseCats);
    // What the tree shows now (a patch changes the shown nodes and brings none).
    LastCount = int(Shown.EntryCount());
  }
  bool WantsScan() override {
    ++Asked;
    return Wants;
  }
  // Asked for on the window thread before a patch's takeover, once a part of its moves.
  TCodeExplorerModel* ShownModel() override {
    ++MoveParts;
    return &Shown;
  }
  TCodeExplorerModel Shown;
  std::vector<bool> BuiltWhole;  // for each tree taken, whether it was built whole
  bool Wants = true;
  int Asked = 0;
  int MoveParts = 0;
};

// Serves the window's messages until the worker has answered every wake and Done holds.
template <typename TDone>
bool Settles(TCodeExplorerThread* T, TDone Done) {
  return klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return T->Idle() && Done();
  });
}

// A worker on a small PHP text that has given the window its first tree (null when it
// did not in time).
TCodeExplorerThread* StartWithFirstTree(TTakingHost& Host) {
  Host.DocText = "<?php\r\nfunction f() {}\r\nclass C { var $m; }\r\n$a = 1;\r\n";
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(20);
  T->Wake();
  if (Settles(T, [&] { return Host.Rebuilds >= 1; })) return T;
  T->ShutDown();
  TObject::Free(T);
  return nullptr;
}

// The entries a whole build of Text's fresh scan shows.
size_t WholeEntryCount(const std::string& Text) {
  TCodeExplorerScanner Scanner;
  Scanner.Scan(Text, "doc");
  TCodeExplorerModel Whole;
  Whole.Build(Scanner.Entries(), "doc");
  return Whole.EntryCount();
}

}  // namespace

TEST_F(CodeExplorerThreadTest, ABurstOfWakesCostsOneScanAndEqualFindingsNoTree) {
  TTakingHost Host;
  Host.DocText = "$a $b";
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(100);
  for (int I = 0; I < 10; ++I) T->Wake();  // ten keys, faster than the quiet spell
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  EXPECT_EQ(T->ScanCount(), 1);
  EXPECT_EQ(Host.Rebuilds, 1);
  // The same findings again: scanned, but the tree stays.
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return T->ScanCount() == 2; }));
  EXPECT_EQ(Host.Rebuilds, 1);
  // Hidden: a wake scans nothing until the host wants it again.
  Host.Wants = false;
  Host.DocText = "$a $b $c";
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Asked >= 3; }));
  EXPECT_EQ(T->ScanCount(), 2);
  Host.Wants = true;
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 2; }));
  EXPECT_EQ(Host.LastCount, 3);
  T->ShutDown();
  TObject::Free(T);
}

// Someone waiting for the findings (ScanNow) gets them without the quiet spell, even a
// wake already waiting out its spell; a plain wake still waits for it.
TEST_F(CodeExplorerThreadTest, AScanAskedForNowSkipsTheQuietSpell) {
  TTakingHost Host;
  Host.DocText = "$a $b";
  auto* T = new TCodeExplorerThread(&Host, false);
  // Longer than the wait below: only a skipped spell scans in time.
  T->SetQuietMs(60000);
  T->Wake();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(T->ScanCount(), 0) << "a plain wake waits for the quiet spell";
  T->ScanNow();
  EXPECT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  EXPECT_EQ(T->ScanCount(), 1);
  EXPECT_EQ(Host.LastCount, 2);
  // The next plain wake waits for its spell again.
  Host.DocText = "$a $b $c";
  T->Wake();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Application->ProcessMessages();
  EXPECT_EQ(T->ScanCount(), 1);
  T->ShutDown();
  TObject::Free(T);
}

// The first tree of a document goes to the window whole and the window gives back the
// nodes of none: the worker keeps that tree's prints, so that the first edit only patches
// the tree shown (the same entries as a whole build).
TEST_F(CodeExplorerThreadTest, TheFirstEditAfterOpeningPatchesTheTree) {
  TTakingHost Host;
  auto* T = StartWithFirstTree(Host);
  ASSERT_TRUE(T);
  Host.DocText += "$typed";
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 2; }));
  ASSERT_EQ(Host.BuiltWhole.size(), 2u);
  EXPECT_TRUE(Host.BuiltWhole[0]);
  EXPECT_FALSE(Host.BuiltWhole[1]);
  EXPECT_EQ(Host.Shown.EntryCount(), WholeEntryCount(Host.DocText));
  T->ShutDown();
  TObject::Free(T);
}

// After a tree is taken the worker hands the allocator's free memory back to the system only
// once a lot was freed since it last did, not after every edit's tree: the pages given back
// were faulted in again by the next copy, a sixth of a big document's worker time.
TEST_F(CodeExplorerThreadTest, FreeMemoryGoesBackOnlyOnceALotWasFreed) {
  constexpr size_t kALot = size_t{16} << 20;
  TTakingHost Host;
  Host.DocText = "<?php\r\nfunction f() {}\r\n$a = 1;\r\n";
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(20);
  T->SetTrimFreedBytes(kALot);
  int Edits = 0;
  const auto Edit = [&] {
    Host.DocText += "$v" + std::to_string(++Edits) + " = 1;\r\n";
    T->Wake();
    return Settles(T, [&] { return Host.Rebuilds >= Edits + 1; });
  };
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  // (The first tree may find the test's own earlier frees: counted from here.)
  const int32_t Trims = T->TrimCount();
  ASSERT_TRUE(Edit());
  EXPECT_EQ(T->TrimCount(), Trims) << "an edit's tree freed little";
  {
    // Twice the threshold freed in blocks the allocator keeps (the pins between them keep
    // them from joining the heap's top, which it would give back on its own).
    std::vector<std::unique_ptr<char[]>> Blocks, Pins;
    for (size_t Held = 0; Held < 2 * kALot; Held += 16384) {
      Blocks.emplace_back(new char[16384]);
      std::memset(Blocks.back().get(), 1, 16384);
      Pins.emplace_back(new char[32]);
    }
    Blocks.clear();
    ASSERT_TRUE(Edit());
    EXPECT_EQ(T->TrimCount(), Trims + 1) << "a lot was freed";
    ASSERT_TRUE(Edit());
    EXPECT_EQ(T->TrimCount(), Trims + 1) << "what was given back is not counted again";
  }
  EXPECT_EQ(Host.Shown.EntryCount(), WholeEntryCount(Host.DocText));
  T->ShutDown();
  TObject::Free(T);
}

namespace {

// Every node below the roots, with its five values, in the tree's order.
void NodeValuesOf(const TExplorerNodes& Nodes, std::string& Out) {
  for (const auto& N : Nodes) {
    for (int32_t V = 0; V < 5; ++V) Out += N->Value(V) + "|";
    Out += "\n";
    NodeValuesOf(N->Children, Out);
  }
}
std::string NodeValues(const TCodeExplorerModel& Model) {
  std::string Out;
  NodeValuesOf(Model.Roots(), Out);
  return Out;
}

}  // namespace

namespace {

// The first line of Lines that holds What (-1 for none).
int32_t LineHolding(const TKlvEditStringList& Lines, std::string_view What) {
  for (int32_t I = 0; I < Lines.GetCount(); ++I)
    if (Lines.GetLineView(I).find(What) != std::string_view::npos) return I;
  return -1;
}

// The tree a whole build of Text's fresh scan shows, node by node.
std::string WholeNodeValues(const std::string& Text) {
  TCodeExplorerScanner Scanner;
  Scanner.Scan(Text, "doc");
  TCodeExplorerModel Whole;
  Whole.Build(Scanner.Entries(), "doc");
  return NodeValues(Whole);
}

}  // namespace

// Edits made in the document's lines, one after another: each copy after the first skips
// the lines before the edit (they are the text scanned last), and the tree shown is a whole
// scan's of the text, wherever the edit falls.
TEST_F(CodeExplorerThreadTest, ACopyAfterAnEditSkipsTheUnchangedLinesAndTheTreeIsAWholeScans) {
  TTakingHost Host;
  Host.DocText = BigPage();
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(20);
  // Several parts per copy, so that a copy that skips goes on a part at a time after; the
  // lines left alone at the end left out but for a kilobyte.
  T->SetCopyStepBytes(3 * 4096 + 5);
  T->SetTailMargin(1024);
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  TKlvEditStringList& L = Host.Lines;
  struct Row {
    const char* Name;
    std::function<void()> Edit;
    bool Skips;
    bool LeavesOut = true;  // the end
  };
  const Row Rows[] = {
      {"a letter in a function body",
       [&] {
         const int32_t I = LineHolding(L, "return $arg + 1; // see include 'x300.php'");
         L.PutView(I, "  return $argz + 1;");
       },
       true},
      {"a new function before the end", [&] { L.Insert(L.GetCount() - 1, "function typed($q) { return $q; }"); }, true,
       false},
      {"a class's closing brace deleted",
       [&] {
         const int32_t I = LineHolding(L, "function get400()");
         ASSERT_EQ(L.GetLineView(I + 1), "}");
         L.PutView(I + 1, "");
       },
       true},
      {"a line deleted in the middle", [&] { L.Delete(LineHolding(L, "$value250 =")); }, true},
      {"a variable typed at the end",
       [&] { L.PutView(L.GetCount() - 1, std::string(L.GetLineView(L.GetCount() - 1)) + "$typedname"); }, true, false},
      {"a class at the start", [&] { L.Insert(0, "<?php class Start { var $s; } ?>"); }, false},
      {"the first line changed back", [&] { L.Delete(0); }, false},
      {"lines exchanged in the middle",
       [&] { L.Exchange(LineHolding(L, "function compute200("), LineHolding(L, "function compute201(")); }, true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const int Before = Host.Rebuilds;
    R.Edit();
    Host.DocText = Host.LinesText = L.GetTextStr();
    T->Wake();
    ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds > Before; }));
    EXPECT_EQ(T->LastCopySkipped() > 0, R.Skips);
    EXPECT_EQ(T->LastLeftOut() > 0, R.LeavesOut);
    EXPECT_EQ(NodeValues(Host.Shown), WholeNodeValues(Host.DocText));
  }
  T->ShutDown();
  TObject::Free(T);
}

// A key that comes after the worker's quiet spell, while its copy of the text waits for the
// window, is answered by that copy: the worker scans once, not once more for nothing.
TEST_F(CodeExplorerThreadTest, AWakeBeforeTheCopyBeginsIsAnsweredByThatCopy) {
  TTakingHost Host;
  Host.DocText = "<?php\r\nfunction f() {}\r\n";
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(20);
  T->Wake();
  // The window serves nothing meanwhile: the worker, its quiet spell over, waits for the
  // window to begin its copy; the next key comes then.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Host.DocText += "$typed = 1;\r\n";
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  // Long enough for a second round to show.
  for (int I = 0; I < 30; ++I) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(T->ScanCount(), 1);
  EXPECT_EQ(Host.Shown.EntryCount(), WholeEntryCount(Host.DocText));
  T->ShutDown();
  TObject::Free(T);
}

// A line typed near the top moves the places of every node after it: the worker moves the
// shown nodes a part per synchronized call (the window serving its messages between them),
// then the takeover patches the rest. The tree shows what a whole build gives, and the
// next edit patches it again.
TEST_F(CodeExplorerThreadTest, AnEditThatMovesTheRestMovesTheShownNodesAPartPerCall) {
  TTakingHost Host;
  std::string Text = "<?php\r\n";
  for (int I = 0; I < 200; ++I) {
    const std::string N = std::to_string(I);
    Text += "$v" + N + " = f" + N + "();\r\nfunction f" + N + "() {}\r\nclass C" + N + " { var $m" + N + "; }\r\n";
  }
  Host.DocText = Text;
  auto* T = new TCodeExplorerThread(&Host, false);
  T->SetQuietMs(20);
  T->SetMoveSlice(25);
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 1; }));
  ASSERT_GT(Host.Shown.BuiltEntryCount(), 800u);
  const auto WholeDump = [](const std::string& Doc) {
    TCodeExplorerScanner Scanner;
    Scanner.Scan(Doc, "doc");
    TCodeExplorerModel Whole;
    Whole.Rebuild(Scanner.Entries(), "doc", false);
    return NodeValues(Whole);
  };
  struct TRow {
    const char* Name;
    std::string Text;
  };
  const std::string Top = "<?php\r\n$top = 1;\r\n" + Text.substr(7);
  const TRow Rows[] = {{"a variable typed near the top", Top},
                       {"a line break at the top", "<?php\r\n\r\n" + Top.substr(7)},
                       {"the first line deleted again", Text}};
  for (const TRow& R : Rows) {
    const int Rebuilds = Host.Rebuilds, Parts = Host.MoveParts;
    Host.DocText = R.Text;
    T->Wake();
    ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds > Rebuilds; })) << R.Name;
    EXPECT_FALSE(Host.BuiltWhole.back()) << R.Name << ": patched";
    // Over 800 nodes, 25 a part.
    EXPECT_GE(Host.MoveParts - Parts, 30) << R.Name;
    EXPECT_EQ(NodeValues(Host.Shown), WholeDump(R.Text)) << R.Name;
  }
  T->ShutDown();
  TObject::Free(T);
}

// The worker plans an edit's patch from the prints of the tree it last gave; when the window
// shows another tree by then (rebuilt there), the patch is refused and the worker gives a
// tree built whole, which the window takes: it shows what a whole build of the text gives.
TEST_F(CodeExplorerThreadTest, APatchTheWindowRefusesIsFollowedByAWholeTree) {
  TTakingHost Host;
  auto* T = StartWithFirstTree(Host);
  ASSERT_TRUE(T);
  // The window rebuilds its tree from other findings on its own.
  TCodeExplorerScanner Other;
  Other.Scan("<?php\r\n$x = 1;\r\n", "doc");
  Host.Shown.Rebuild(Other.Entries(), "doc", false);
  Host.DocText += "$typed";
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 3; }));
  EXPECT_EQ(Host.BuiltWhole, (std::vector<bool>{true, false, true})) << "whole, the patch refused, whole";
  EXPECT_EQ(Host.Shown.EntryCount(), WholeEntryCount(Host.DocText));
  EXPECT_EQ(size_t(Host.LastCount), Host.Shown.EntryCount());
  // And the next edit patches the tree now shown.
  Host.DocText += "\r\n$more = 2;";
  T->Wake();
  ASSERT_TRUE(Settles(T, [&] { return Host.Rebuilds >= 4; }));
  EXPECT_FALSE(Host.BuiltWhole.back());
  EXPECT_EQ(Host.Shown.EntryCount(), WholeEntryCount(Host.DocText));
  T->ShutDown();
  TObject::Free(T);
}

// A scan rewrites the last scan's findings in place, pass by pass and class by class: an
// edit that leaves an early pass with more or fewer findings moves those of the later
// passes and classes kept after it, a class dropped takes its members with it, and the
// findings of a referenced file (which follow the document's) give way to the document's.
TEST(CodeExplorerScan, EditsThatGrowOrShrinkEarlyPassesFindWhatAWholeScanFinds) {
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Edit;
  };
  const Row Rows[] = {
      {"more variables at the end than were there",
       [](std::string& T) { T += "\r\n<?php $a1 = $a2 + $a3; $a4 = $a5; var $v1; function f1() {}"; }},
      {"a class with members at the end",
       [](std::string& T) { T += "\r\nclass Tail { var $t1; function t2() { $t3 = 1; } }\r\n"; }},
      {"a file included at the end", [](std::string& T) { T += "\r\ninclude 'lib.php';\r\n"; }},
      {"a second class after the included file",
       [](std::string& T) { T += "class Tail2 { var $u1; var $u2; }\r\n$after = 1;\r\n"; }},
      {"the classes at the end taken away",
       [](std::string& T) {
         T.erase(T.rfind("class Tail"));
         T.erase(T.rfind("class Tail"));
       }},
      {"fewer variables at the end", [](std::string& T) { T.erase(T.rfind("$a1")); }},
      {"a variable in the middle, many findings after it",
       [](std::string& T) { T.insert(T.find("\r\n", T.size() / 2) + 2, "<?php $middle = $m2; ?>\r\n"); }},
      {"the class before the last one opened up to the end",
       [](std::string& T) { T.erase(T.rfind("}\r\n}", T.rfind("class Holder")) + 3, 1); }},
      {"nothing changed", [](std::string&) {}},
  };
  const auto Files = [](const std::string& Path, std::string& Text) {
    if (Path.size() < 7 || Path.compare(Path.size() - 7, 7, "lib.php") != 0) return false;
    Text = "<?php $libvar = 1; function libfunc($x) {} class Lib { var $l; function m() {} } ?>";
    return true;
  };
  std::string Text = BigPage() + "\r\n<?php\r\n";
  TCodeExplorerScanner Again;
  Again.ReadFile = Files;
  Again.ScanTaken(std::string(Text), "page.php");
  for (const Row& R : Rows) {
    R.Edit(Text);
    Again.ScanTaken(std::string(Text), "page.php");
    TCodeExplorerScanner Whole;
    Whole.ReadFile = Files;
    Whole.ScanTaken(std::string(Text), "page.php");
    EXPECT_EQ(Dump(Again.Entries()), Dump(Whole.Entries())) << R.Name;
    EXPECT_EQ(Again.ResultHash(), Whole.ResultHash()) << R.Name;
  }
}

// A rescan given up half way (a wake came) leaves its findings half rewritten: the scan
// after it finds what a whole scan finds.
TEST(CodeExplorerScan, ARescanGivenUpLeavesTheNextOneWhole) {
  std::string Text = BigPage();
  TCodeExplorerScanner Again;
  Again.ScanTaken(std::string(Text), "page.php");
  Text.insert(Text.size() / 2, "<?php $middle = 1; class Mid { var $m; } ?>");
  std::atomic<bool> Restart{true};
  Again.ScanTaken(std::string(Text), "page.php", &Restart);
  Text += "$typed";
  ExpectRescanAsWhole(Again, Text, "after the rescan given up");
}

// The findings' longer texts are kept once by the scanner and borrowed: a chain of edits near
// the start (past the text's first block, so the scan before counts) finds nearly everything
// anew again and again, until the scanner stores its texts anew from the findings left. The findings still read what a whole scan finds, and a copy taken
// before, or the findings taken from a scanner since gone, still read as they did.
TEST(CodeExplorerScan, FindingsReadTheirTextsThroughRescansAndCopies) {
  std::string Text = "<?php\r\n";
  for (int I = 0; I < 400; ++I) {
    const std::string N = std::to_string(I);
    Text += "function handler" + N + "($request, $response, $options = array(), $flags = 0, $context" + N +
            " = null) {}\r\n$v" + N + " = handler" + N + "();\r\n";
    if (I % 10 == 0) Text += "class Keeper" + N + " { function keep" + N + "($a, $b, $c, $d, $e, $f) {} }\r\n";
  }
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Edit;
  };
  const Row Rows[] = {
      {"a letter near the start", [](std::string& T) { T.insert(T.find("function handler60("), "x"); }},
      {"another letter near the start", [](std::string& T) { T.insert(T.find("function handler61("), "y"); }},
      {"a function added near the start",
       [](std::string& T) { T.insert(T.find("function handler40("), "function early($only) {}\r\n"); }},
      {"a signature changed in the middle",
       [](std::string& T) { T.replace(T.find("$context200"), 11, "$renamed200"); }},
      {"a word typed at the end", [](std::string& T) { T += "$typed"; }},
      {"nothing changed", [](std::string&) {}},
  };
  auto Again = std::make_unique<TCodeExplorerScanner>();
  Again->ScanTaken(std::string(Text), "page.php");
  for (const Row& R : Rows) {
    const std::vector<TCodeExplRec> Copy = Again->Entries();
    const std::string CopyRead = Dump(Copy);
    R.Edit(Text);
    Again->ScanTaken(std::string(Text), "page.php");
    EXPECT_EQ(Dump(Again->Entries()), Scan(Text)) << R.Name;
    EXPECT_EQ(Dump(Copy), CopyRead) << R.Name;
  }
  const std::vector<TCodeExplRec> Taken = Again->TakeEntries();
  Again.reset();
  EXPECT_EQ(Dump(Taken), Scan(Text));
}

// A finding's text in twelve bytes: in place up to eleven characters, else in a block of its
// own (one of sixteen million characters or more keeps its size in the block) or borrowed
// from storage another owns, which a copy no longer needs.
TEST(CodeExplorerScan, CompactTextsReadAsTheirTextWhereverHeld) {
  struct Row {
    const char* Name;
    size_t Size;
  };
  const Row Rows[] = {
      {"empty", 0},
      {"the longest in place", TCompactText::kInPlace},
      {"the shortest in a block", TCompactText::kInPlace + 1},
      {"a signature", 40},
      {"the longest borrowed", TCompactText::kMaxBorrowed},
      {"too long to borrow", TCompactText::kMaxBorrowed + 1},
      {"longer still", TCompactText::kMaxBorrowed + 70000},
  };
  for (const Row& R : Rows) {
    std::string Want(R.Size, 'a');
    for (size_t I = 0; I < R.Size; I += 4099) Want[I] = char('b' + I % 23);
    const TCompactText Own(Want);
    TCompactText Copy(Own), Moved{TCompactText(Want)}, Assigned;
    Assigned = Copy;
    for (const TCompactText* T : std::initializer_list<const TCompactText*>{&Own, &Copy, &Moved, &Assigned}) {
      EXPECT_EQ(T->size(), R.Size) << R.Name;
      EXPECT_TRUE(T->view() == Want) << R.Name;
      EXPECT_EQ(T->c_str()[R.Size], '\0') << R.Name;
    }
    std::string Storage = Want;
    TCompactText Borrowed = TCompactText::Borrow(Storage.c_str(), uint32_t(R.Size));
    const TCompactText Kept = Borrowed;
    TCompactText MovedOn = std::move(Borrowed);
    EXPECT_TRUE(MovedOn.view() == Want) << R.Name;
    MovedOn.Own();
    std::fill(Storage.begin(), Storage.end(), 'z');
    EXPECT_TRUE(Kept.view() == Want) << R.Name;
    EXPECT_TRUE(MovedOn.view() == Want) << R.Name;
    EXPECT_FALSE(Kept.Borrows() || MovedOn.Borrows()) << R.Name;
  }
}

// ---------------------------------------------------------------------------------------
// The scanner holds each distinct entry once and a small record per finding: entries that
// lose their last finding stay for a while, an equal name may come back under another
// category or class, and the table is made anew once the unused entries outweigh the rest.

namespace {

// A text past the first of the blocks a rescan compares, so that what comes after it is
// rescanned and what stands before it is kept.
std::string Padding() {
  std::string T = "<?php\r\n";
  for (int I = 0; I < 300; ++I) T += "$kept" + std::to_string(I) + " = 'a value';\r\n";
  return T;
}

}  // namespace

TEST(CodeExplorerScan, EntriesLostAndFoundAgainUnderAnotherKindReadAsAWholeScan) {
  const std::string Head = Padding();
  // Shows and Lacks: a part of a finding's line the findings read or do not (none: "").
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Edit;
    const char* Shows;
    const char* Lacks;
  };
  const auto Replace = [](std::string& T, const std::string& From, const std::string& To) {
    T.replace(T.find(From), From.size(), To);
  };
  const Row Rows[] = {
      {"a variable's only finding dropped", [&](std::string& T) { Replace(T, "var solo;", ""); }, "", "|solo|"},
      {"the same name back as a class", [](std::string& T) { T += "class solo { var $inner; }\r\n"; }, "Классы|solo|",
       "Переменные|solo|"},
      {"a member's class renamed", [&](std::string& T) { Replace(T, "class Alpha", "class Beta"); }, "|Beta|page.php|",
       "|Alpha|"},
      {"the variable back as it was", [&](std::string& T) { Replace(T, "class Beta", "var solo; class Beta"); },
       "Переменные|solo|", ""},
      {"the member moved to the first class",
       [&](std::string& T) {
         Replace(T, "var $member;", "");
         T += "class solo { var $member; }\r\n";
       },
       "Функции|solo()|function solo()|Beta|", ""},
      {"a variable's offset moved", [&](std::string& T) { Replace(T, "var solo;", "var solo;  "); }, "", ""},
      {"a function of the class's name", [](std::string& T) { T += "function solo() {}\r\n"; },
       "Функции|solo()|function solo()||page.php|", ""},
      {"everything after the kept text deleted", [&](std::string& T) { T.resize(Head.size()); }, "", "solo"},
      {"all of it back", [&](std::string& T) { T += "var solo; class Alpha { var $member; }\r\n"; }, "|Alpha|page.php|",
       ""},
  };
  for (const size_t Part : {size_t{0}, size_t{4096}}) {
    std::string Text = Head + "var solo; class Alpha { var $member; function solo() {} }\r\n";
    TCodeExplorerScanner Again;
    Again.ScanTaken(std::string(Text), "page.php");
    for (const Row& R : Rows) {
      R.Edit(Text);
      const std::string Name = R.Name + std::string(", copied in parts of ") + std::to_string(Part);
      const std::string Read = ExpectRescanAsWhole(Again, Text, Name, true, Part);
      if (*R.Shows) EXPECT_NE(Read.find(R.Shows), std::string::npos) << Name;
      if (*R.Lacks) EXPECT_EQ(Read.find(R.Lacks), std::string::npos) << Name;
    }
  }
}

// Each edit replaces a few thousand distinct names with others: the entries of the names
// gone pile up until they outweigh the used ones, then go. Classes come and go with them,
// while one stays: each member keeps its own class through the entries made anew.
TEST(CodeExplorerScan, TheDistinctEntriesAreMadeAnewWhenTheUnusedOutweighTheUsed) {
  const std::string Head = Padding() + "class Stays {\r\n  var $kept;\r\n}\r\n";
  const auto Names = [](int Round) {
    std::string T;
    for (int I = 0; I < 3000; ++I) T += "$r" + std::to_string(Round) + "_" + std::to_string(I) + " = 1;\r\n";
    for (int I = 0; I < 40; ++I) {
      const std::string Id = std::to_string(Round) + "_" + std::to_string(I);
      T += "class Goes" + Id + " {\r\n  var $m" + Id + ";\r\n  function f" + Id + "() {}\r\n}\r\n";
    }
    return T;
  };
  TCodeExplorerScanner Again;
  Again.ScanTaken(Head + Names(0), "page.php");
  size_t Most = 0;
  for (int Round = 1; Round <= 12; ++Round) {
    const std::string Text = Head + Names(Round);
    Again.ScanTaken(std::string(Text), "page.php");
    TCodeExplorerScanner Whole;
    Whole.ScanTaken(std::string(Text), "page.php");
    ASSERT_EQ(FullDump(Again.Entries()), FullDump(Whole.Entries())) << Round;
    EXPECT_EQ(Again.ResultHash(), Whole.ResultHash()) << Round;
    // The unused never stand at more than the used and what one round adds.
    EXPECT_LE(Again.DistinctCount(), 2 * Whole.DistinctCount() + 3000) << Round;
    Most = std::max(Most, Again.DistinctCount());
  }
  // Rounds added 36,000 names in all; they did not all stay.
  EXPECT_LT(Most, 12000u);
}

// The findings read through the scanner borrow its texts; what is built or copied from them
// owns its own and outlives it.
TEST(CodeExplorerScan, ATreeAndACopyMadeFromTheFindingsOutliveTheScanner) {
  std::string Text = Padding();
  for (int I = 0; I < 50; ++I) {
    const std::string N = std::to_string(I);
    Text += "class LongClassName" + N + " { var $memberWithALongName" + N + "; function method" + N +
            "($argument, $another) {} }\r\n$variableWithALongName" + N + " = new LongClassName" + N + "();\r\n";
  }
  auto Scanner = std::make_unique<TCodeExplorerScanner>();
  Scanner->ScanTaken(std::string(Text), "page.php");
  // A rescan first, so that the findings read kept records and records found anew.
  Text.insert(Text.find("class LongClassName25"), "$added = 1;\r\n");
  Scanner->ScanTaken(std::string(Text), "page.php");
  const std::vector<TCodeExplRec> Copy = Scanner->Entries();
  TCodeExplorerModel FromScanner, FromCopy;
  FromScanner.Build(Scanner->Entries(), "page.php");
  Scanner.reset();
  FromCopy.Build(Copy, "page.php");
  TCodeExplorerScanner Whole;
  Whole.ScanTaken(std::string(Text), "page.php");
  EXPECT_EQ(FullDump(Copy), FullDump(Whole.Entries()));
  const auto Walk = [](const TCodeExplorerModel& M) {
    std::string S;
    std::function<void(const TExplorerNode&, int)> Visit = [&](const TExplorerNode& N, int Depth) {
      S += std::string(size_t(Depth), ' ') + N.Text();
      for (int32_t C = 1; C <= 4; ++C) S += "|" + N.Value(C);
      S += "\n";
      for (const auto& Child : N.Children) Visit(*Child, Depth + 1);
    };
    for (const auto& R : M.Roots()) Visit(*R, 0);
    return S;
  };
  ASSERT_FALSE(Walk(FromCopy).empty());
  EXPECT_EQ(Walk(FromScanner), Walk(FromCopy));
}

// Lines the same at the end moved as the text's size did only when both texts end alike: a
// final line break taken away or added moves them two bytes further, and a rescan that
// took their findings over by the size's shift placed them wrong.
TEST(CodeExplorerScan, AFinalLineBreakTakenAwayOrAddedFindsWhatAWholeScanFinds) {
  for (const std::string Break : {"\r\n", "\n"}) {
    std::string Base;
    for (int I = 0; I < 20; ++I) {
      Base += "<?php" + Break;
      for (int J = 0; J < 5; ++J) Base += "$a0 = 0;" + Break;
      Base += "function compute" + std::to_string(I) + "($arg, $x = 'a') {" + Break + "  return $arg + 1;" + Break +
              "}" + Break;
    }
    // The end as the middle: the lines left at the end after the cut are the same as those
    // that ended the page.
    for (int J = 0; J < 5; ++J) Base += "$a0 = 0;" + Break;
    const size_t Cut = Base.find("$a0 = 0;" + Break, Base.size() / 2) + 8;
    struct Row {
      const char* Name;
      std::function<std::string(std::string)> Edit;
    };
    const Row Rows[] = {
        {"the rest cut off after a line, its break with it", [&](std::string T) { return T.erase(Cut); }},
        {"the final break taken away", [&](std::string T) { return T.erase(T.size() - Break.size()); }},
        {"a line and no break added at the end", [](std::string T) { return T + "$a0 = 0;"; }},
    };
    for (const Row& R : Rows) {
      const std::string Name = std::string(R.Name) + (Break == "\n" ? " (LF)" : " (CR LF)");
      TCodeExplorerScanner Again;
      Again.ScanTaken(std::string(Base), "page.php");
      ExpectRescanAsWhole(Again, R.Edit(Base), Name);
      ExpectRescanAsWhole(Again, Base, Name + " and back");
    }
  }
}

// An entry packs its two flags and its scope's number into four bytes, and the entries lie
// unaligned side by side: each field reads back what was written, whatever its
// neighbours hold, up to the largest scope number.
TEST(CodeExplorerScan, AnEntrysPackedFieldsReadBackApart) {
  struct TCase {
    const char* Name;
    bool Offset;
    bool Relative;
    uint32_t Scope;
  };
  const TCase Cases[] = {
      {"nothing set", false, false, 0},
      {"a variable's offset", true, false, 1},
      {"a class's relative bounds", false, true, 77777},
      {"both flags, the largest scope", true, true, (1u << 30) - 1},
      {"no flags, the largest scope", false, false, (1u << 30) - 1},
  };
  for (const TCase& C : Cases) {
    std::vector<TCodeExplEntry> Row(3);
    for (TCodeExplEntry& N : Row) {
      N.Name = "a neighbour's long name";
      N.Category = CatFunctions();
      N.AdditionalIsOffset = !C.Offset;
      N.AdditionalIsRelative = !C.Relative;
      N.Scope = C.Scope ^ 0x2AAAAAAAu;
    }
    TCodeExplEntry& E = Row[1];
    E.Name = "the entry's own long name";
    E.Additional = "f($a, $b)";
    E.Category = CatClasses();
    E.AdditionalIsOffset = C.Offset;
    E.AdditionalIsRelative = C.Relative;
    E.Scope = C.Scope;
    EXPECT_EQ(bool(E.AdditionalIsOffset), C.Offset) << C.Name;
    EXPECT_EQ(bool(E.AdditionalIsRelative), C.Relative) << C.Name;
    EXPECT_EQ(uint32_t(E.Scope), C.Scope) << C.Name;
    EXPECT_EQ(E.Name.view(), "the entry's own long name") << C.Name;
    EXPECT_EQ(E.Additional.view(), "f($a, $b)") << C.Name;
    EXPECT_EQ(E.Category, CatClasses()) << C.Name;
    for (size_t I : {size_t{0}, size_t{2}}) {
      EXPECT_EQ(Row[I].Name.view(), "a neighbour's long name") << C.Name << " " << I;
      EXPECT_EQ(Row[I].Category, CatFunctions()) << C.Name << " " << I;
      EXPECT_EQ(bool(Row[I].AdditionalIsOffset), !C.Offset) << C.Name << " " << I;
      EXPECT_EQ(bool(Row[I].AdditionalIsRelative), !C.Relative) << C.Name << " " << I;
      EXPECT_EQ(uint32_t(Row[I].Scope), (C.Scope ^ 0x2AAAAAAAu) & ((1u << 30) - 1)) << C.Name << " " << I;
    }
  }
}

// A scope holds its class and file in place: every entry of a class reads the one copy of
// its name the scanner made for the class, and one outside any class reads none. (The
// members' variables are found outside their class too, by the pass over the whole text.)
TEST(CodeExplorerScan, TheEntriesOfAClassShareItsScopesOneName) {
  const std::string Text = Padding() +
                           "$top = 1;\r\nclass Holder {\r\n  var $one;\r\n  var $two;\r\n}\r\n"
                           "class Other {\r\n  var $four;\r\n  var $five;\r\n}\r\n";
  TCodeExplorerScanner S;
  S.ScanTaken(std::string(Text), "page.php");
  const TCodeExplFindings Found = S.Entries();
  struct TCase {
    const char* Name;
    const char* ClassName;  // "" for none
  };
  const TCase Cases[] = {{"$top", ""},       {"$one", "Holder"}, {"$two", "Holder"}, {"$four", "Other"},
                         {"$five", "Other"}, {"Holder", ""},     {"Other", ""}};
  std::map<std::string, const std::string*> Identity;
  for (const TCase& C : Cases) {
    size_t InClass = 0;
    for (size_t I = 0; I < Found.size(); ++I) {
      if (Found.EntryOf(I)->Name.view() != C.Name) continue;
      EXPECT_EQ(Found.ScopeOf(I).FileName().str(), "page.php") << C.Name;
      const TSharedText& Class = Found.ScopeOf(I).ClassName();
      if (Class.empty()) {
        EXPECT_EQ(Class.Identity(), nullptr) << C.Name;
        continue;
      }
      ++InClass;
      EXPECT_EQ(Class.str(), C.ClassName) << C.Name;
      const auto [It, First] = Identity.emplace(Class.str(), Class.Identity());
      if (!First) EXPECT_EQ(It->second, Class.Identity()) << C.Name << ": one copy of the class's name";
    }
    EXPECT_EQ(InClass, *C.ClassName ? 1u : 0u) << C.Name;
  }
  EXPECT_EQ(Identity.size(), 2u);
}
