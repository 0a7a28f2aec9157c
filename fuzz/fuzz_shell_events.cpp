// Drives the change dispatcher's filter with arbitrary event records: kinds (valid and
// not), items from a small tree of folders with a recycle folder, missing PIDLs, values,
// the filter switched on and off, and batches taken at arbitrary points and handed to
// arbitrary numbers of receivers. Nothing may crash or leak: every batch list is freed
// by its last release (references balance), a filtered batch names no event twice (same
// kind and item), and rewritten events are only folder refreshes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/per_input_limit.h"
#include "shell/ShellTestUtil.h"
#include "shell/VxShellNotifier.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

namespace {
void Require(bool Holds, const char* What) {
  if (!Holds) {
    std::fprintf(stderr, "violated: %s\n", What);
    __builtin_trap();
  }
}

using klv::platform::shell::ItemKind;
using klv::shelltest::MakePIDL;
using klv::shelltest::NamedItem;

// Items: 0 the desktop, 1 Home, 2 Home/a, 3 Home/a/x, 4 Home/a/y, 5 Home/b,
// 6 the recycle folder Home/T, 7 Home/T/old, 8 Home/T/old/z, 9 Home/b/x.
std::vector<LPITEMIDLIST> MakeItems() {
  std::string H = NamedItem("", ItemKind::Home);
  return {MakePIDL({}),
          MakePIDL({H}),
          MakePIDL({H, NamedItem("a")}),
          MakePIDL({H, NamedItem("a"), NamedItem("x")}),
          MakePIDL({H, NamedItem("a"), NamedItem("y")}),
          MakePIDL({H, NamedItem("b")}),
          MakePIDL({H, NamedItem("T")}),
          MakePIDL({H, NamedItem("T"), NamedItem("old")}),
          MakePIDL({H, NamedItem("T"), NamedItem("old"), NamedItem("z")}),
          MakePIDL({H, NamedItem("b"), NamedItem("x")})};
}

void CheckBatch(TVxShellEventList* Batch, bool Filtered) {
  TList* L = Batch->LockList();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* E = static_cast<TVxShellEvent*>(L->Get(I));
    if (!Filtered) continue;
    Require(E->Kind != ckCreate && E->Kind != ckDelete && E->Kind != ckMkDir && E->Kind != ckRmDir &&
                E->Kind != ckRenameItem && E->Kind != ckRenameFolder,
            "a filtered batch holds no creations, deletions or renames");
    for (int32_t J = 0; J < I; ++J) {
      auto* F = static_cast<TVxShellEvent*>(L->Get(J));
      bool Same = F->Kind == E->Kind &&
                  (ILIsEqual(F->PIDL1, E->PIDL1) || (E->Kind == ckFreeSpace && F->DoubleWord1 == E->DoubleWord1));
      Require(!Same, "no event twice in a filtered batch");
    }
  }
  Batch->UnlockList();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Kept for the whole run (never destroyed, so the leak check sees them held).
  static const std::vector<LPITEMIDLIST>& Items = *new std::vector<LPITEMIDLIST>(MakeItems());
  const int32_t Before = TVxShellEventList::LiveCount();
  {
    TVxChangeDispatchCore Core;
    Core.SetRecycleBins({Items[6]});
    TPIDLManager* M = TPIDLManager::Create();
    size_t P = 0;
    bool AllFiltered = true;  // every event since the last batch went through the filter
    auto Next = [&]() -> uint8_t { return P < Size ? Data[P++] : 0; };
    while (P < Size) {
      uint8_t Op = Next();
      if (Op == 0xFF) {
        Core.FilterEnabled = !Core.FilterEnabled;
        continue;
      }
      if (Op >= 0xF0) {
        TVxShellEventList* Batch = Core.TakeBatch();
        const bool Filtered = AllFiltered;
        AllFiltered = true;
        if (!Batch) continue;
        CheckBatch(Batch, Filtered);
        if (Op & 1) StripEventList(Batch->LockList()), Batch->UnlockList();
        int Receivers = Op & 7;
        Batch->RefCount += Receivers;  // as the hub does before posting
        for (int R = 0; R <= Receivers; ++R) ReleaseEventList(Batch);
        continue;
      }
      TShellChangeKind Kind;
      LONG Value = static_cast<LONG>(1u << (Op % 32));
      if (!ShellEventToKind(Value, Kind)) continue;
      uint8_t A = Next(), B = Next();
      LPCITEMIDLIST P1 = A < 200 ? Items[A % Items.size()] : nullptr;
      LPCITEMIDLIST P2 = B < 200 ? Items[B % Items.size()] : nullptr;
      if (!Core.FilterEnabled) AllFiltered = false;
      Core.FilterEvent(Kind, P1, P2, Next(), Next(), M);
    }
    if (TVxShellEventList* Last = Core.TakeBatch()) ReleaseEventList(Last);
    delete M;
  }
  Require(TVxShellEventList::LiveCount() == Before, "every batch list is freed by its last release");
  return 0;
}
