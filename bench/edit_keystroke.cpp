// The edit control on the headless backend, with the multi-language highlighter attached as
// the program attaches it to HTML documents: the time from a typed character to the
// repainted window with the caret in the middle of a 1,000,000-line HTML-like document,
// beside the same on a 100-line document in the same run (median and 99th percentile);
// page-down scrolling beside a one-line scroll; a full 1280x1024 repaint; word-wrap Reset
// of 100,000 lines; a replace-all over a 1 MB document beside sed on the same text (one
// undo step restores it exactly), plain and by a regular expression with empty matches
// (the same text as sed -E gives); the memory the 1M-line document takes in the control;
// a keystroke at the end of a 100,000-character line beside one in an ordinary line.
//
// Its last line: keystroke_median_ms=M size_ratio=R (M for the 1M-line document, R its
// median over the 100-line median). With --long-lines it measures keys in one very long
// wrapped line instead (see LongLines below).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/edit_bench_host.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditBigBlocks.h"
#include "editor/KlvEditRegexSearch.h"
#include "editor/KlvEditSearch.h"
#include "platform/TestSupport.h"
#include "bench/headless_bench.h"

extern char** environ;

namespace {

using namespace klv::bench;

std::string HtmlLike(int Lines) {
  std::string T;
  T.reserve(size_t(Lines) * 60);
  for (int I = 0; I < Lines; ++I) {
    T += "<div class=\"row\"><span id=\"n";
    T += std::to_string(I);
    T += "\">item text</span></div>\r\n";
  }
  return T;
}

long RssKb() {
  std::ifstream S("/proc/self/status");
  std::string L;
  while (std::getline(S, L))
    if (L.rfind("VmRSS:", 0) == 0) return std::atol(L.c_str() + 6);
  return 0;
}

struct TStats {
  double Median, P99;
};

// Keystrokes typed in the middle of the document, each followed by the repaint.
TStats Keystrokes(int Lines, int Samples) {
  THost H;
  H.Edit->GetLines()->SetText(HtmlLike(Lines));
  H.Edit->SetCaretXY(BufferCoord(20, Lines / 2));
  H.Edit->EnsureCursorPosVisible();
  H.Paint();
  std::vector<double> Ms;
  Ms.reserve(size_t(Samples));
  for (int I = 0; I < Samples; ++I) {
    const auto T0 = Clock::now();
    H.Edit->CommandProcessor(ecChar, char('a' + I % 26), nullptr);
    H.Paint();
    Ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    if (I % 50 == 49) H.Edit->CommandProcessor(ecLineBreak, '\0', nullptr);
  }
  std::sort(Ms.begin(), Ms.end());
  return TStats{Ms[Ms.size() / 2], Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)]};
}

void BM_Keystroke(benchmark::State& State) {
  THost H;
  const int Lines = int(State.range(0));
  H.Edit->GetLines()->SetText(HtmlLike(Lines));
  H.Edit->SetCaretXY(BufferCoord(20, Lines / 2));
  H.Edit->EnsureCursorPosVisible();
  H.Paint();
  int I = 0;
  for (auto _ : State) {
    H.Edit->CommandProcessor(ecChar, char('a' + I++ % 26), nullptr);
    H.Paint();
  }
}
BENCHMARK(BM_Keystroke)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A minified script: 100,000 ordinary lines with one line of 100,000 characters in the
// middle. A character typed and taken back again with Backspace, then the repaint, at
// the end of the long line (long=1, beyond MaxScrollWidth) beside an ordinary line of
// the same document (long=0): the longest line is kept as lines change, not counted.
void BM_KeystrokeLongLine(benchmark::State& State) {
  THost H;
  std::string T = HtmlLike(50000);
  T.append(100000, 'm');
  T += "\r\n";
  T += HtmlLike(50000);
  H.Edit->GetLines()->SetText(T);
  H.Edit->SetCaretXY(State.range(0) ? BufferCoord(100001, 50001) : BufferCoord(20, 25000));
  H.Edit->EnsureCursorPosVisible();
  H.Paint();
  int I = 0;
  for (auto _ : State) {
    H.Edit->CommandProcessor(ecChar, char('a' + I++ % 26), nullptr);
    H.Edit->CommandProcessor(ecDeleteLastChar, '\0', nullptr);
    H.Paint();
  }
  if (State.range(0) && H.Edit->GetCaretXY() != BufferCoord(100001, 50001)) State.SkipWithError("caret moved");
}
BENCHMARK(BM_KeystrokeLongLine)->Arg(0)->Arg(1)->ArgNames({"long"})->Unit(benchmark::kMicrosecond);

// Scrolling: one row (ecScrollDown) and a page (ecPageDown), each repainted.
void BM_Scroll(benchmark::State& State) {
  THost H;
  H.Edit->GetLines()->SetText(HtmlLike(200000));
  H.Paint();
  const TKlvEditorCommand Cmd = State.range(0) ? ecPageDown : ecScrollDown;
  for (auto _ : State) {
    if (H.Edit->GetTopLine() > 190000) {
      State.PauseTiming();
      H.Edit->SetCaretXY(BufferCoord(1, 1));
      H.Edit->SetTopLine(1);
      H.Paint();
      State.ResumeTiming();
    }
    H.Edit->CommandProcessor(Cmd, '\0', nullptr);
    H.Paint();
  }
}
BENCHMARK(BM_Scroll)->Arg(0)->Arg(1)->ArgNames({"page"})->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& State) {
  THost H(true, 1280, 1024);
  H.Edit->GetLines()->SetText(HtmlLike(2000));
  H.Paint();
  for (auto _ : State) {
    H.Edit->Invalidate();
    H.Paint();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_WordWrapReset(benchmark::State& State) {
  THost H;
  H.Edit->GetLines()->SetText(HtmlLike(100000));
  H.Edit->SetWordWrap(true);
  State.counters["rows"] = H.Edit->GetWordWrapPlugin()->RowCount();
  for (auto _ : State) H.Edit->GetWordWrapPlugin()->Reset();
}
BENCHMARK(BM_WordWrapReset)->Unit(benchmark::kMillisecond);

// A regular expression whose empty matches sit beside its other matches, with a group in
// the template, and the same for sed -E.
constexpr const char* kRegex = "(a)b*|d*";
constexpr const char* kRegexTemplate = "[$1]";
constexpr const char* kSedRegex = "s/(a)b*|d*/[\\1]/g";

std::string OneMegabyte() {
  std::string T;
  while (T.size() < 1000000) T += "<td>ab cd</td> <b>ab</b>\r\n";  // two matches per 26 bytes
  return T;
}

// A replace-all over the 1 MB document; with Result, the text it gives.
double ReplaceAllMs(bool CheckUndo, bool Regex = false, std::string* Result = nullptr) {
  THost H;
  TKlvEditSearch Plain(nullptr);
  TKlvEditRegexSearch Expr(nullptr);
  H.Edit->SetSearchEngine(Regex ? static_cast<TKlvEditSearchCustom*>(&Expr) : &Plain);
  const std::string Text = OneMegabyte();
  H.Edit->GetLines()->SetText(Text);
  H.Edit->ClearUndo();
  const std::string Before = H.Edit->GetAllText();
  const auto T0 = Clock::now();
  const int32_t N = Regex ? H.Edit->SearchReplace(kRegex, kRegexTemplate,
                                                  TKlvSearchOptions{ssoReplaceAll, ssoEntireScope, ssoMatchCase})
                          : H.Edit->SearchReplace("ab", "xyz", TKlvSearchOptions{ssoReplaceAll, ssoEntireScope});
  const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
  if (Result) *Result = H.Edit->GetAllText();
  if (CheckUndo) {
    H.Edit->Undo();
    std::printf("replace_all%s matches=%d one_undo_restores=%s\n", Regex ? "_regex" : "", N,
                H.Edit->GetAllText() == Before ? "yes" : "NO");
  }
  H.Edit->SetSearchEngine(nullptr);
  return Ms;
}

std::string WithLineFeeds(std::string T) {
  std::string R;
  R.reserve(T.size());
  for (size_t I = 0; I < T.size(); ++I)
    if (!(T[I] == '\r' && I + 1 < T.size() && T[I + 1] == '\n')) R.push_back(T[I]);
  return R;
}

// sed on the same lines (ended by LF, as sed's lines are, so that no CR stands at the end
// of a line for an expression to see); with Result, what it wrote.
double SedMs(const char* Script = "s/ab/xyz/g", bool Extended = false, std::string* Result = nullptr) {
  klv::testing::TempFolder Dir("bench-sed");
  const std::string In = Dir.Path() + "/in.txt", Out = Dir.Path() + "/out.txt";
  std::ofstream(In, std::ios::binary) << WithLineFeeds(OneMegabyte());
  const auto T0 = Clock::now();
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  posix_spawn_file_actions_addopen(&Fa, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* Argv[] = {"sed", Extended ? "-E" : "-e", Script, In.c_str(), nullptr};
  pid_t Pid = 0;
  double Ms = -1;
  if (posix_spawnp(&Pid, "sed", &Fa, nullptr, const_cast<char**>(Argv), environ) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    Ms = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
  }
  posix_spawn_file_actions_destroy(&Fa);
  if (Result) {
    std::ifstream F(Out, std::ios::binary);
    Result->assign(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  }
  return Ms;
}

// ---- One very long line under word wrap ----------------------------------------------
//
// A key typed in the middle of a wrapped line (and taken back with Backspace), each with
// its repaint; Up and Down there; Page Down and Page Up: each per key, the median of many,
// for a line of 5 KB beside one of 5 MB in the same run, with each kind of line:
//   prose  words and blanks under the HTML highlighter (one run of text to the highlighter)
//   html   minified HTML with style, script and PHP blocks under the HTML highlighter
//   js     a minified script under the script highlighter alone
//   plain  words and blanks without a highlighter
// Lines "long_line kind=K op=O kb5_us=A mb5_us=B ratio=R".

std::string LongLineOf(const std::string& Kind, size_t Length) {
  std::mt19937 Rnd(5);
  std::string T;
  T.reserve(Length + 256);
  while (T.size() < Length) {
    if (Kind == "html") {
      const unsigned K = Rnd() % 8;
      if (K == 0)
        T += "<?php echo $v" + std::to_string(Rnd() % 100) + "; ?>";
      else if (K == 1)
        T += "<style>p.c" + std::to_string(Rnd() % 100) + " { color: red; margin: 0 }</style>";
      else if (K == 2)
        T += "<script>var x" + std::to_string(Rnd() % 100) +
             " = [1, 2, 3].map(function (a) { return a * 2; });</script>";
      else
        T += "<p class=\"c" + std::to_string(Rnd() % 100) + "\">some text &amp; more words</p>";
    } else if (Kind == "js") {
      // Statements of a minifier's output with names and numbers of varying length (text
      // that repeats exactly would wrap anew to its end after every key, highlighter or not).
      auto Name = [&] {
        std::string N(1 + Rnd() % 6, 'a');
        for (char& C : N) C = char('a' + Rnd() % 26);
        return N;
      };
      switch (Rnd() % 5) {
        case 0:
          T += "var " + Name() + "=function(" + Name() + "){return " + Name() + "*" + std::to_string(Rnd()) + "};";
          break;
        case 1:
          T += "if(" + Name() + "<" + std::to_string(Rnd() % 999) + "){" + Name() + "=[1,2,3].map(" + Name() + ")}";
          break;
        case 2: T += Name() + "." + Name() + "(\"" + Name() + " " + Name() + "\",'" + Name() + "');"; break;
        case 3: T += "for(" + Name() + "=0;" + Name() + "<n;++i)" + Name() + "+=" + Name() + "[i]/2;"; break;
        default: T += "/*" + Name() + "*/" + Name() + "=/[a-z]+" + Name() + "/g.test(" + Name() + ");"; break;
      }
    } else {
      const size_t W = 2 + Rnd() % 8;
      for (size_t I = 0; I < W; ++I) T += char('a' + Rnd() % 26);
      T += ' ';
    }
  }
  T.resize(Length);
  return T;
}

struct TLongLineHost : THost {
  TLongLineHost(const std::string& Kind, size_t Length) : THost(Kind == "prose" || Kind == "html") {
    if (Kind == "js") Edit->SetHighlighter(SharedHighlighters().KlvJS);
    Edit->GetLines()->SetText("<p>before</p>\n" + LongLineOf(Kind, Length) + "\n<p>after</p>\n");
    Edit->SetWordWrap(true);
    Edit->SetCaretXY(BufferCoord(int32_t(Length / 2), 2));
    Edit->EnsureCursorPosVisible();
    Paint();
  }
};

// Microseconds per key, the median of Samples pairs of the two commands.
double PerKeyUs(TLongLineHost& H, TKlvEditorCommand A, char CharA, TKlvEditorCommand B, int Samples) {
  std::vector<double> Us;
  for (int I = 0; I < Samples; ++I) {
    const auto T0 = Clock::now();
    H.Edit->CommandProcessor(A, CharA, nullptr);
    H.Paint();
    H.Edit->CommandProcessor(B, '\0', nullptr);
    H.Paint();
    Us.push_back(MsSince(T0) * 1000.0 / 2);
  }
  std::sort(Us.begin(), Us.end());
  return Us[Us.size() / 2];
}

void LongLines() {
  struct TOp {
    const char* Name;
    TKlvEditorCommand A;
    char Char;
    TKlvEditorCommand B;
  };
  const TOp Ops[] = {{"key_middle", ecChar, 'x', ecDeleteLastChar},
                     {"up_down", ecUp, '\0', ecDown},
                     {"page_down_up", ecPageDown, '\0', ecPageUp}};
  for (const char* Kind : {"plain", "prose", "html", "js"}) {
    TLongLineHost Small(Kind, 5000), Large(Kind, 5000000);
    for (const TOp& Op : Ops) {
      // Taken in turn, so that both see the same load of the machine.
      double S = 1e9, L = 1e9;
      for (int Round = 0; Round < 3; ++Round) {
        S = std::min(S, PerKeyUs(Small, Op.A, Op.Char, Op.B, 100));
        L = std::min(L, PerKeyUs(Large, Op.A, Op.Char, Op.B, 100));
      }
      std::printf("long_line kind=%s op=%s kb5_us=%.0f mb5_us=%.0f ratio=%.2f\n", Kind, Op.Name, S, L, L / S);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (argc > 1 && std::string(argv[1]) == "--long-lines") {
    LongLines();
    return 0;
  }
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;

  // Replace-all beside sed (best of three each).
  double Ours = 1e9, Sed = 1e9;
  ReplaceAllMs(true);
  for (int I = 0; I < 3; ++I) {
    Ours = std::min(Ours, ReplaceAllMs(false));
    Sed = std::min(Sed, SedMs());
  }
  std::printf("replace_all_ms=%.1f sed_ms=%.1f ratio=%.2f\n", Ours, Sed, Sed > 0 ? Ours / Sed : -1.0);

  // A regular-expression replace-all beside sed -E: the same text, and the time.
  {
    std::string Mine, Theirs;
    ReplaceAllMs(true, true, &Mine);
    SedMs(kSedRegex, true, &Theirs);
    // The control holds no break after the last line; sed writes the file's last break.
    const bool Same = WithLineFeeds(Mine) + "\n" == Theirs;
    double RegexOurs = 1e9, RegexSed = 1e9;
    for (int I = 0; I < 3; ++I) {
      RegexOurs = std::min(RegexOurs, ReplaceAllMs(false, true));
      RegexSed = std::min(RegexSed, SedMs(kSedRegex, true));
    }
    std::printf("replace_all_regex_ms=%.1f sed_E_ms=%.1f ratio=%.2f same_text_as_sed=%s\n", RegexOurs, RegexSed,
                RegexSed > 0 ? RegexOurs / RegexSed : -1.0, Same ? "yes" : "NO");
  }

  // Memory of the 1M-line document opened from a file in the control: the growth of the
  // process's resident size while it is loaded and shown.
  {
    klv::testing::TempFolder Dir("bench-mem");
    const std::string File = Dir.Path() + "/doc.html";
    size_t Size = 0;
    {
      const std::string Text = HtmlLike(1000000);
      Size = Text.size();
      std::ofstream(File, std::ios::binary) << Text;
    }
    // Memory the earlier benchmarks freed goes back to the system first (the allocator's
    // and the big blocks the line buffer keeps for reuse), or the document would be
    // counted as taking nothing.
    malloc_trim(0);
    klv::editor::ReleaseSpareBlocks();
    const long Before = RssKb();
    THost H;
    H.Edit->GetLines()->LoadFromFile(File);
    H.Paint();
    const long After = RssKb();
    std::printf("memory_1m_lines_bytes=%ld document_bytes=%zu ratio=%.2f\n", (After - Before) * 1024L, Size,
                double(After - Before) * 1024.0 / double(Size));
  }

  // Page-down beside a one-row scroll, each repainted (median of many).
  {
    THost H;
    H.Edit->GetLines()->SetText(HtmlLike(200000));
    H.Paint();
    auto Median = [&](TKlvEditorCommand Cmd) {
      std::vector<double> Ms;
      H.Edit->SetCaretXY(BufferCoord(1, 1));
      H.Edit->SetTopLine(1);
      H.Paint();
      for (int I = 0; I < 300; ++I) {
        const auto T0 = Clock::now();
        H.Edit->CommandProcessor(Cmd, '\0', nullptr);
        H.Paint();
        Ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
      }
      std::sort(Ms.begin(), Ms.end());
      return Ms[Ms.size() / 2];
    };
    const double Line = Median(ecScrollDown), Page = Median(ecPageDown);
    std::printf("scroll_line_ms=%.3f page_down_ms=%.3f ratio=%.2f\n", Line, Page, Page / Line);
  }

  const TStats Small = Keystrokes(100, 400);
  const TStats Large = Keystrokes(1000000, 400);
  std::printf("keystroke_100_lines median_ms=%.3f p99_ms=%.3f\n", Small.Median, Small.P99);
  std::printf("keystroke_1m_lines median_ms=%.3f p99_ms=%.3f\n", Large.Median, Large.P99);
  std::printf("keystroke_median_ms=%.3f size_ratio=%.2f\n", Large.Median, Large.Median / Small.Median);
  return 0;
}
