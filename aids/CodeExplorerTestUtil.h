// For the code explorer's tests and fuzz targets: a scan of a text copied as the worker
// copies a document, with what the scanner let go of written over so that a scan that
// read it without asking would find what is not there.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <string_view>

#include "aids/CodeExplorerScan.h"

namespace klv::aids::test {

// Text whose stretches yield findings and open comments and strings if read.
inline constexpr std::string_view kLetGoFill = "$gone = 1; class Gone { var $g; function g() {} } /* \" ' <<<X\r\n";

// Text with every break (CR LF, LF or CR) made CR LF, as the worker's copy of a document
// joins its lines.
inline std::string WithCrLfBreaks(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 16);
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r' || Text[I] == '\n') {
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Out += "\r\n";
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

// S scans Text (its lines joined by CR LF, as a copy of the document holds them) copied
// Part bytes at a time; the stretch S let go of holds kLetGoFill over and over, and what S
// asks for after all is given from Text; SameAtEnd: the lines at the end told the same as
// the last text's (-1: none told). TailMargin (0 or more, with two lines or more told the
// same): the copy ends that many bytes after the second of them, as the worker's does, the
// rest kLetGoFill too. Returns the bytes let go.
inline int64_t ScanAsCopied(TCodeExplorerScanner& S, const std::string& Text, const std::string& Key, size_t Part,
                            int32_t SameAtEnd = -1, int64_t TailMargin = -1) {
  int64_t Held = int64_t(Text.size());
  if (TailMargin >= 0 && SameAtEnd > 1) {
    std::vector<size_t> Starts{0};
    for (size_t At = Text.find("\r\n"); At != std::string::npos; At = Text.find("\r\n", At + 2))
      if (At + 2 < Text.size()) Starts.push_back(At + 2);
    if (size_t(SameAtEnd) <= Starts.size())
      Held = std::min<int64_t>(Held, int64_t(Starts[Starts.size() - size_t(SameAtEnd) + 1]) + TailMargin);
  }
  S.BeginCopy(Key, int64_t(Text.size()));
  TTextPages Pages(Text.size());
  int64_t Dropped = S.CopyAdvanced({});
  for (size_t At = 0; At < size_t(Held);) {
    const size_t N = std::min(std::max<size_t>(Part, 1), size_t(Held) - At);
    std::memcpy(Pages.data() + At, Text.data() + At, N);
    At += N;
    Dropped = S.CopyAdvanced(std::string_view(Pages.data(), At));
  }
  for (int64_t I = 0; I < Dropped; ++I) Pages.data()[I] = kLetGoFill[size_t(I) % kLetGoFill.size()];
  for (size_t I = size_t(Held); I < Text.size(); ++I) Pages.data()[I] = kLetGoFill[I % kLetGoFill.size()];
  S.FillText = [Text](int32_t, int64_t From, int64_t To, char* Out) {
    std::memcpy(Out + From, Text.data() + From, size_t(To - From));
    return true;
  };
  S.ScanTaken(std::move(Pages), Key, nullptr, Dropped, SameAtEnd, Held);
  return Dropped;
}

// The lines at the end of New that are those at the end of Old, as a document tells them:
// lines joined by CR LF, a final break opening no line.
inline int32_t LinesSameAtEnd(const std::string& Old, const std::string& New) {
  const auto Lines = [](const std::string& T) {
    std::vector<std::string> L;
    if (T.empty()) return L;
    for (size_t At = 0;;) {
      const size_t Break = T.find("\r\n", At);
      L.push_back(T.substr(At, Break == std::string::npos ? std::string::npos : Break - At));
      if (Break == std::string::npos || Break + 2 == T.size()) break;
      At = Break + 2;
    }
    return L;
  };
  // (A document holds an empty last line where a break ends the text: it tells none the
  // same when one of the two ends so and the other does not.)
  const auto EndsWithBreak = [](const std::string& T) { return T.size() >= 2 && T.ends_with("\r\n"); };
  if (EndsWithBreak(Old) != EndsWithBreak(New)) return 0;
  const std::vector<std::string> A = Lines(Old), B = Lines(New);
  int32_t Same = 0;
  while (size_t(Same) < A.size() && size_t(Same) < B.size() &&
         A[A.size() - 1 - size_t(Same)] == B[B.size() - 1 - size_t(Same)])
    ++Same;
  return Same;
}

}  // namespace klv::aids::test
