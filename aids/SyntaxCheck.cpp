#include "aids/SyntaxCheck.h"

#include <cctype>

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

// An interpreter set to report errors as HTML ("<b>Parse error</b>: ... on line <b>3</b>,
// quotes as "&quot;") is shown as the text the markup stands for. Only the markup such
// reports use is taken out, and only when the output holds it: a plain report keeping a
// "<" of the code it quotes stays as it is.
std::string WithoutReportMarkup(std::string Text) {
  static constexpr std::string_view Tags[] = {"b", "i", "u", "br", "p", "font", "span", "code", "tt", "pre"};
  auto TagAt = [&](size_t At, size_t& End) {
    // "<name", "</name" followed by a blank, "/" or ">", up to the next ">" on the line.
    size_t I = At + 1;
    if (I < Text.size() && Text[I] == '/') ++I;
    for (std::string_view Name : Tags) {
      if (Text.size() - I < Name.size()) continue;
      bool Same = true;
      for (size_t K = 0; K < Name.size() && Same; ++K)
        Same = std::tolower(static_cast<unsigned char>(Text[I + K])) == Name[K];
      if (!Same) continue;
      const size_t After = I + Name.size();
      if (After < Text.size() && Text[After] != '>' && Text[After] != ' ' && Text[After] != '/') continue;
      const size_t Close = Text.find('>', After);
      const size_t Break = Text.find('\n', After);
      if (Close == std::string::npos || (Break != std::string::npos && Break < Close)) return false;
      End = Close + 1;
      return true;
    }
    return false;
  };
  bool Html = false;
  for (size_t At = Text.find('<'); At != std::string::npos && !Html; At = Text.find('<', At + 1)) {
    size_t End = 0;
    Html = TagAt(At, End);
  }
  if (!Html) return Text;
  static constexpr std::pair<std::string_view, std::string_view> Entities[] = {
      {"&quot;", "\""}, {"&#039;", "'"}, {"&#39;", "'"},  {"&apos;", "'"},
      {"&lt;", "<"},    {"&gt;", ">"},   {"&nbsp;", " "}, {"&amp;", "&"}};
  std::string Plain;
  Plain.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    size_t End = 0;
    if (Text[I] == '<' && TagAt(I, End)) {
      // A line break tag stands for the break the text beside it usually also has.
      I = End;
      continue;
    }
    bool Decoded = false;
    if (Text[I] == '&')
      for (const auto& [Name, Char] : Entities)
        if (Text.compare(I, Name.size(), Name) == 0) {
          Plain += Char;
          I += Name.size();
          Decoded = true;
          break;
        }
    if (!Decoded) Plain += Text[I++];
  }
  return Plain;
}
}  // namespace

void FillCheckResult(TSyntaxCheckResult& Result, std::string_view Out, std::string_view Err, TCheckLanguage Language) {
  const std::string ShownOut = ToPanelText(Out), ShownErr = ToPanelText(Err);
  // The line is read from the report as the interpreter gave it (its marker holds the
  // markup), else from the plain text of a report without markup.
  Result.Line = FindReportedLine(ShownOut + ShownErr, Language);
  Result.Lines = SplitOutputLines(WithoutReportMarkup(ShownOut));
  for (std::string& L : SplitOutputLines(WithoutReportMarkup(ShownErr))) Result.Lines.push_back(std::move(L));
  Result.Text.clear();
  for (const std::string& L : Result.Lines) Result.Text += L + "\r\n";
  if (Result.Line < 0 && Language == TCheckLanguage::PHP) {
    constexpr std::string_view Plain = "on line ";
    if (const size_t At = Result.Text.find(Plain); At != std::string::npos)
      Result.Line = ParseLeadingNumber(std::string_view(Result.Text).substr(At + Plain.size(), 7));
  }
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
