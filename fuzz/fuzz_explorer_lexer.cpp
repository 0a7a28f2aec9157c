// The code explorer's lexer of comments and strings after an edit, against lexing the new
// text whole: the page (repeated past several of its resumable points) gets a piece typed or
// deleted somewhere, and an update told that the text after it only moved must find the
// same stretches, whether it meets the state it had there or reads to the end. The first
// bytes choose the language, the place, what is deleted and what is typed; the rest is the
// page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/CodeExplorerQuiet.h"
#include "fuzz/companion_fuzz.h"

namespace {

bool SameSpans(const klv::aids::TQuietMap& A, const klv::aids::TQuietMap& B) {
  const auto &X = A.Spans(), &Y = B.Spans();
  if (X.size() != Y.size()) return false;
  for (size_t I = 0; I < X.size(); ++I)
    if (X[I].Start != Y[I].Start || X[I].End != Y[I].End || X[I].Kind != Y[I].Kind) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  using klv::fuzz::Require;
  if (Size < 6 || Size > 4096) return 0;
  const TLexStart Start = TLexStart(Data[0] % 5);
  const size_t InsertSize = Data[4] % 32;
  if (Size < 5 + InsertSize + 1) return 0;
  const std::string Insert(reinterpret_cast<const char*>(Data) + 5, InsertSize);
  const std::string Piece(reinterpret_cast<const char*>(Data) + 5 + InsertSize, Size - 5 - InsertSize);
  std::string Old;
  while (Old.size() < 80 * 1024) Old += Piece;
  const size_t At = size_t((uint32_t(Data[1]) << 8 | Data[2]) * uint64_t(Old.size()) / 65536);
  const size_t Erase = std::min<size_t>(Data[3] % 64, Old.size() - At);
  std::string New = Old;
  New.erase(At, Erase);
  New.insert(At, Insert);
  const int64_t Moved = int64_t(InsertSize) - int64_t(Erase);
  TQuietMap Map, Whole;
  Map.Build(Old, Start);
  Map.Update(New, Start, int64_t(At), int64_t(At + InsertSize), Moved);
  Whole.Build(New, Start);
  Require(SameSpans(Map, Whole), "an update found other stretches than a whole lexing");
  // Once more on what the update kept: a line break further on.
  const size_t Later = At + InsertSize + (New.size() - At - InsertSize) / 2;
  New.insert(Later, "\r\n");
  Map.Update(New, Start, int64_t(Later), int64_t(Later + 2), 2);
  Whole.Build(New, Start);
  Require(SameSpans(Map, Whole), "a second update found other stretches than a whole lexing");
  return 0;
}
