// The PHP and Perl syntax check's engine: the interpreter's argument vector, its run with
// both outputs captured under a time limit, and the line number read from what it said.
// The main window chooses the interpreter, saves the document and shows the result.
// Texts are Windows-1251 (paths and parameters as the settings hold them).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv::aids {

enum class TCheckLanguage { PHP, Perl };

// The default time an interpreter may take (a Perl BEGIN block runs during "perl -c").
constexpr int kCheckTimeLimitMs = 10000;
// What is kept of its output.
constexpr size_t kCheckOutputLimit = size_t{1} << 20;

// The decimal number formed by the digits at the start of Text, up to the first other
// character; -1 when Text is empty or does not start with a digit.
int32_t ParseLeadingNumber(std::string_view Text);

// The marker after which each interpreter names the line: "line " for Perl, "on line <b>"
// for PHP (whose messages are HTML with html_errors on).
std::string_view CheckLineMarker(TCheckLanguage Language);

// The line the output names: the first occurrence of the language's marker (letters
// compared exactly), the number read from the 7 characters after it; -1 without one.
int32_t FindReportedLine(std::string_view Output, TCheckLanguage Language);

// The interpreter's arguments: its path, the parameters split at blanks (runs of blanks
// give no empty arguments), the document's path as one argument, all as UTF-8.
std::vector<std::string> BuildCheckArguments(std::string_view Interpreter, std::string_view Params,
                                             std::string_view DocumentPath);

// Output bytes split into lines at CR LF, CR or LF; a final line break ends the last line.
std::vector<std::string> SplitOutputLines(std::string_view Text);

struct TSyntaxCheckResult {
  bool Started = false;
  bool TimedOut = false;
  bool Cancelled = false;
  std::vector<std::string> Lines;  // standard output's lines, then standard error's (Windows-1251)
  std::string Text;                // the lines, each followed by CR LF (the panel's text)
  int32_t Line = -1;               // the reported line, -1 for none
};

// The notice added to the panel when the interpreter was stopped at the time limit.
std::string CheckTimeLimitNotice(int TimeLimitMs);

// Runs the interpreter on the document (standard input empty, no environment, the
// caller's current folder), waits at most TimeLimitMs (then its process group is killed)
// or until Cancel is set, and reads the line. Blocks: run it off the window thread.
TSyntaxCheckResult RunSyntaxCheck(TCheckLanguage Language, std::string_view Interpreter, std::string_view Params,
                                  std::string_view DocumentPath, int TimeLimitMs = kCheckTimeLimitMs,
                                  const std::atomic<bool>* Cancel = nullptr);

// The interpreter's output (bytes; UTF-8 where it is, converted to Windows-1251 where that
// code page holds it, else left as the bytes it is) turned into the result's lines, text
// and line; also what the fuzz target drives.
void FillCheckResult(TSyntaxCheckResult& Result, std::string_view Out, std::string_view Err, TCheckLanguage Language);

}  // namespace klv::aids
