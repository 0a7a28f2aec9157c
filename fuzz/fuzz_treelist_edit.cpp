// Random mouse and key sequences over an editable tree list, read from the input: clicks
// with modifiers, double clicks, presses dragged a little, keys, typed characters, the
// click-to-edit delay running out, nodes added and freed and branches toggled under an
// open editor, updates, the focus going away and back, validations that refuse. After
// every step the tree list's bookkeeping must hold and an open editor be bound to a live
// node.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/per_input_limit.h"
#include "fuzz/treelist_fuzz_util.h"
#include "treelist/kdTL_EditingTestUtil.h"

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  setenv("KLV_BACKEND", "headless", 0);
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=20");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  klv::fuzz::TTreeListProgram P(Data, Size);
  klv::treelist::test::TEditingBench B;
  int Steps = 0;
  while (!P.AtEnd() && Steps++ < 400) {
    B.Step([&] { return P.U8(); });
    klv::fuzz::CheckTreeList(*B.Tree);
    const std::string Fault = B.BindingFault();
    if (!Fault.empty()) klv::fuzz::TreeListFault(Fault.c_str());
  }
  return 0;
}
