// The tree list's node stream reader over any bytes: it reads them or refuses them with a
// read error, never crashes or allocates for sizes the bytes cannot hold; what it reads it
// writes back, and reading that gives the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/treelist_fuzz_util.h"
#include "treelist/kdTL.h"

namespace {

std::string Bytes(TMemoryStream& Stream) {
  std::string S(static_cast<size_t>(Stream.GetSize()), '\0');
  Stream.SetPosition(0);
  if (!S.empty()) Stream.ReadBuffer(S.data(), static_cast<int32_t>(S.size()));
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  setenv("KLV_BACKEND", "headless", 1);
  TkdTreeList Tree(nullptr);
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, static_cast<int32_t>(Size));
  In.SetPosition(0);
  try {
    Tree.ReadData(&In);
  } catch (const EReadError&) {
    klv::fuzz::CheckTreeList(Tree);  // the nodes read so far stay, consistent
    return 0;
  }
  Tree.FullExpand();
  klv::fuzz::CheckTreeList(Tree);
  TMemoryStream Out;
  Tree.WriteData(&Out);
  std::string First = Bytes(Out);
  TkdTreeList Copy(nullptr);
  Out.SetPosition(0);
  Copy.ReadData(&Out);
  TMemoryStream Again;
  Copy.WriteData(&Again);
  if (Bytes(Again) != First) klv::fuzz::TreeListFault("a written stream does not read back to the same bytes");
  return 0;
}
