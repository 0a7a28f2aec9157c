// Random bytes into the line buffer: loading never fails on any content, saving and
// loading again gives the same lines and style, and a text that uses one line-break
// style throughout comes back byte for byte.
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

// True when every break of Bytes is the style's own break.
bool UsesOneStyle(const std::string& Bytes, TKlvLineBreakStyle Style) {
  for (size_t I = 0; I < Bytes.size(); ++I) {
    const char C = Bytes[I];
    if (C == '\r') {
      if (Style == lbsLF) return false;
      const bool LFNext = I + 1 < Bytes.size() && Bytes[I + 1] == '\n';
      if (Style == lbsCRLF && !LFNext) return false;
      if (Style == lbsCR && LFNext) return false;
    } else if (C == '\n') {
      if (Style == lbsCR) return false;
      if (Style == lbsCRLF && (I == 0 || Bytes[I - 1] != '\r')) return false;
    }
  }
  return true;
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
    if (UsesOneStyle(Bytes, L.GetLineBreakStyle()) && (!Append || Bytes.empty() || EndsWithBreak))
      Check(Saved == Bytes);

    // The tab caches agree with the plain routine, NUL bytes included.
    L.SetTabWidth(static_cast<int32_t>(Size % 9));
    int32_t Longest = 0;
    for (int32_t I = 0; I < L.GetCount(); ++I) {
      const int32_t Len = L.GetExpandedLength(I);
      Check(Len == static_cast<int32_t>(L.GetExpandedString(I).size()));
      Longest = std::max(Longest, Len);
    }
    Check(L.GetLongestLineLength() == Longest);
  }
  return 0;
}
