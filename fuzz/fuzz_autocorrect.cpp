// Auto-correct items against random lines through both paths. The input up to its first
// 0xFF byte is the item list (one item a line, Tab between wrong word and correction),
// the rest the document's lines; the first byte chooses the options. Every line is
// checked as if a blank ended the text before the caret at its end (the key path) and
// as the line a mouse press re-checks (the mouse path). Both end, and the mouse path
// never grows a line beyond what one pass of replacements can make of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/KlvAutoCorrect.h"
#include "fuzz/companion_fuzz.h"

namespace {

class TFuzzAutoCorrect : public TKlvAutoCorrect {
 public:
  explicit TFuzzAutoCorrect(TComponent* AOwner) : TKlvAutoCorrect(AOwner) {}
  void Press() { MouseDownHook(GetEditor(), mbLeft, TShiftState{}, 0, 0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Require;
  auto& F = klv::fuzz::CompanionFixture();
  static TFuzzAutoCorrect* AC = [&] {
    auto* A = new TFuzzAutoCorrect(nullptr);
    A->SetEditor(F.Edit);
    return A;
  }();
  if (Size < 2) return 0;
  const std::string Input(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const size_t Cut = Input.find('\xFF');
  if (Cut == std::string::npos) return 0;
  AC->SetOptions(TAsKlvAutoCorrectOptions::FromInt(Data[0] & 7));
  AC->GetItems()->SetText(Input.substr(0, Cut));
  size_t Longest = 0;
  for (int32_t I = 0; I < AC->GetItems()->GetCount(); ++I) Longest = std::max(Longest, AC->GetItems()->Get(I).size());

  TKlvEdit* E = F.Edit;
  E->GetLines()->SetText(Input.substr(Cut + 1));
  E->ClearUndo();
  const int32_t Lines = std::min(E->GetLines()->GetCount(), 50);
  for (int32_t L = 1; L <= Lines; ++L) {
    const std::string Old = E->GetLines()->Get(L - 1);
    // Key path: the caret at the line's end, a blank typed.
    E->SetCaretXY(BufferCoord(int32_t(Old.size()) + 1, L));
    E->CommandProcessor(ecChar, ' ', nullptr);
    // Mouse path over the line the caret was on.
    E->SetCaretXY(BufferCoord(1, L));
    E->CommandProcessor(ecRight, 0, nullptr);
    const std::string Before = E->GetLines()->Get(L - 1);
    AC->Press();
    const std::string After = E->GetLines()->Get(L - 1);
    // Each replaced word is at least one byte of the line, replaced once.
    Require(After.size() <= Before.size() * (Longest + 1) + 1, "the mouse path grew a line without bound");
  }
  return 0;
}
