// Random bytes into the line buffer: loading never fails on any content, saving and
// loading again gives the same lines and style, and every text comes back byte for byte
// (each line keeps its own end), also after lines were inserted and deleted. A watched load (its lines reported) gives the
// same lines as an unwatched one; ranges follow their lines through edits (in small slot
// chunks, so that they cross chunk borders), and the load block goes once no line lies
// in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "editor/KlvEditTextBuffer.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

std::vector<std::string> LinesOf(const TKlvEditStringList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  for (const bool Append : {true, false}) {
    TKlvEditStringList L;
    L.SetAppendFinalBreak(Append);
    TStringStream In(Bytes);
    L.LoadFromStream(&In);

    TStringStream Out;
    L.SaveToStream(&Out);
    const std::string& Saved = Out.GetDataString();
    Check(static_cast<int64_t>(Saved.size()) == L.GetSaveSize());

    TKlvEditStringList M;
    M.SetAppendFinalBreak(Append);
    TStringStream Again(Saved);
    M.LoadFromStream(&Again);
    Check(LinesOf(M) == LinesOf(L));
    if (L.GetCount() > 0) Check(M.GetLineBreakStyle() == L.GetLineBreakStyle());

    const bool EndsWithBreak = !Bytes.empty() && (Bytes.back() == '\r' || Bytes.back() == '\n');
    if (!Append || Bytes.empty() || EndsWithBreak)
      Check(Saved == Bytes);
    else  // the last line gets the document's end
      Check(Saved == Bytes + (L.GetLineBreakStyle() == lbsCRLF ? "\r\n"
                              : L.GetLineBreakStyle() == lbsLF ? "\n"
                                                               : "\r"));

    // The tab caches agree with the plain routine, NUL bytes included.
    L.SetTabWidth(static_cast<int32_t>(Size % 9));
    int32_t Longest = 0;
    for (int32_t I = 0; I < L.GetCount(); ++I) {
      const int32_t Len = L.GetExpandedLength(I);
      Check(Len == static_cast<int32_t>(L.GetExpandedString(I).size()));
      Longest = std::max(Longest, Len);
    }
    Check(L.GetLongestLineLength() == Longest);

    TKlvEditStringList W;
    W.SetAppendFinalBreak(Append);
    W.SetChunkShift(1 + static_cast<int32_t>(Size % 4));  // chunks of 2 to 16 lines: edits turn them
    int32_t Reported = 0;
    W.OnInserted = [&](TObject*, int32_t, int32_t N) { Reported += N; };
    TStringStream Watched(Bytes);
    W.LoadFromStream(&Watched);
    Check(LinesOf(W) == LinesOf(L) && Reported == W.GetCount());
    Check(W.GetLineBreakStyle() == L.GetLineBreakStyle());

    // Each line's range is its index, some beyond 32 bits; inserts and deletes steered by
    // the bytes keep every range with its line, and changing every line frees the block.
    const int32_t N = W.GetCount();
    std::vector<intptr_t> Ranges;
    for (int32_t I = 0; I < N; ++I) {
      Ranges.push_back((I % 7 == 3) ? (intptr_t{I} << 33) : I);
      W.PutRange(I, Ranges.back());
    }
    for (size_t K = 0; K < std::min<size_t>(Size, 64) && !Ranges.empty(); ++K) {
      const auto At = static_cast<int32_t>(Data[K] % Ranges.size());
      if (Data[K] & 1) {
        W.Insert(At, "x");
        Ranges.insert(Ranges.begin() + At, -1);
      } else {
        W.Delete(At);
        Ranges.erase(Ranges.begin() + At);
      }
    }
    for (int32_t I = 0; I < W.GetCount(); ++I) Check(W.GetRange(I) == Ranges[static_cast<size_t>(I)]);
    // Lines of every end side by side still read back as the same lines.
    TStringStream Edited;
    W.SaveToStream(&Edited);
    Check(static_cast<int64_t>(Edited.GetDataString().size()) == W.GetSaveSize());
    TKlvEditStringList R;
    R.SetAppendFinalBreak(Append);
    TStringStream Back(Edited.GetDataString());
    R.LoadFromStream(&Back);
    Check(LinesOf(R) == LinesOf(W));
    for (int32_t I = 0; I < W.GetCount(); ++I) W.Put(I, "y");
    Check(W.GetLoadBlockSize() == 0);
  }
  return 0;
}
