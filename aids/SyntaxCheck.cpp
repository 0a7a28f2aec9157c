#include "aids/SyntaxCheck.h"

#include "platform/CodePages.h"
#include "platform/Process.h"

namespace klv::aids {

int32_t ParseLeadingNumber(std::string_view Text) {
  if (Text.empty() || Text[0] < '0' || Text[0] > '9') return -1;
  int64_t N = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') break;
    N = N * 10 + (C - '0');
    if (N > INT32_MAX) return INT32_MAX;  // more digits than a line number can have
  }
  return int32_t(N);
}

std::string_view CheckLineMarker(TCheckLanguage Language) {
  return Language == TCheckLanguage::Perl ? "line " : "on line <b>";
}

int32_t FindReportedLine(std::string_view Output, TCheckLanguage Language) {
  const std::string_view Marker = CheckLineMarker(Language);
  const size_t At = Output.find(Marker);
  if (At == std::string_view::npos) return -1;
  return ParseLeadingNumber(Output.substr(At + Marker.size(), 7));
}

std::vector<std::string> BuildCheckArguments(std::string_view Interpreter, std::string_view Params,
                                             std::string_view DocumentPath) {
  // The two file names as the system names them (escaped bytes back to their bytes).
  std::vector<std::string> Argv{klv::platform::FileNameFrom1251(Interpreter)};
  size_t I = 0;
  while (I < Params.size()) {
    while (I < Params.size() && Params[I] == ' ') ++I;
    const size_t B = I;
    while (I < Params.size() && Params[I] != ' ') ++I;
    if (I > B) Argv.push_back(klv::platform::Cp1251ToUtf8(Params.substr(B, I - B)));
  }
  Argv.push_back(klv::platform::FileNameFrom1251(DocumentPath));
  return Argv;
}

std::vector<std::string> SplitOutputLines(std::string_view Text) {
  std::vector<std::string> Lines;
  size_t B = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    Lines.emplace_back(Text.substr(B, I - B));
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    B = I + 1;
  }
  if (B < Text.size()) Lines.emplace_back(Text.substr(B));
  return Lines;
}

namespace {
// Interpreters write UTF-8 (file names, messages); the panel shows Windows-1251, a '?'
// for a character it lacks (the panel only shows the report; nothing is written back).
// Output that is not UTF-8 is shown as its bytes.
std::string ToPanelText(std::string_view Bytes) {
  if (!klv::platform::IsWellFormedUtf8(Bytes)) return std::string(Bytes);
  return klv::platform::Utf8ToCodePageCounted(klv::platform::kCodePage1251, Bytes).Text;
}
}  // namespace

void FillCheckResult(TSyntaxCheckResult& Result, std::string_view Out, std::string_view Err, TCheckLanguage Language) {
  Result.Lines = SplitOutputLines(ToPanelText(Out));
  for (std::string& L : SplitOutputLines(ToPanelText(Err))) Result.Lines.push_back(std::move(L));
  Result.Text.clear();
  for (const std::string& L : Result.Lines) Result.Text += L + "\r\n";
  Result.Line = FindReportedLine(Result.Text, Language);
}

std::string CheckTimeLimitNotice(int TimeLimitMs) {
  const int Tenths = (TimeLimitMs + 50) / 100;
  std::string Seconds = std::to_string(Tenths / 10);
  if (Tenths % 10) Seconds += "," + std::to_string(Tenths % 10);
  return Cp1251("Проверка прервана: интерпретатор не завершился за ") + Seconds + Cp1251(" с.");
}

TSyntaxCheckResult RunSyntaxCheck(TCheckLanguage Language, std::string_view Interpreter, std::string_view Params,
                                  std::string_view DocumentPath, int TimeLimitMs, const std::atomic<bool>* Cancel) {
  klv::platform::RunOptions O;
  O.EmptyEnvironment = true;
  O.TimeoutMs = TimeLimitMs;
  O.OutputLimit = kCheckOutputLimit;
  O.Cancel = Cancel;
  const klv::platform::RunResult R =
      klv::platform::RunCaptured(BuildCheckArguments(Interpreter, Params, DocumentPath), O);
  TSyntaxCheckResult Result;
  Result.Started = R.Started;
  Result.TimedOut = R.TimedOut;
  Result.Cancelled = R.Cancelled;
  if (!R.Started) return Result;  // an empty panel, no line
  FillCheckResult(Result, R.Out, R.Err, Language);
  if (R.TimedOut) {
    // What the interpreter said before it was stopped names no trustworthy line.
    Result.Line = -1;
    Result.Lines.push_back(CheckTimeLimitNotice(TimeLimitMs));
    Result.Text += Result.Lines.back() + "\r\n";
  }
  return Result;
}

}  // namespace klv::aids
