// Feeds arbitrary bytes to the header stream reader of a tree. Nothing may crash, leak or
// hang; a stream it refuses raises EVxTreeError and leaves the header as it was, and a
// stream it accepts writes back to bytes that read again and write the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "treeview/VxTrees_StringTree.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

namespace {
std::string Save(TVxHeader* H) {
  TStringStream S{std::string()};
  H->WriteToStream(&S);
  return S.GetDataString();
}
bool Load(TVxHeader* H, const std::string& Bytes) {
  TStringStream S(Bytes);
  try {
    H->ReadFromStream(&S);
  } catch (const EVxTreeError&) {
    return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TVxStringTree* Tree = new TVxStringTree(nullptr);
  TVxHeader* H = Tree->GetHeader();
  H->GetColumns()->ClearColumns();
  H->GetColumns()->AddColumn()->SetText(u"keep");
  const std::string Before = Save(H);
  if (!Load(H, std::string(reinterpret_cast<const char*>(Data), Size))) {
    if (Save(H) != Before) __builtin_trap();
    return 0;
  }
  const std::string Written = Save(H);
  if (!Load(H, Written)) __builtin_trap();
  if (Save(H) != Written) __builtin_trap();
  return 0;
}
