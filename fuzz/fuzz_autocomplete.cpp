// Template expansion: the input up to its first 0xFF byte is the template source, the
// rest the document line and, in its last byte, the caret column. The source parses; the
// expansion ends; undoing it gives back the line and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/KlvAutoComplete.h"
#include "fuzz/companion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Require;
  auto& F = klv::fuzz::CompanionFixture();
  static TKlvAutoComplete* AC = [&] {
    auto* A = new TKlvAutoComplete(nullptr);
    A->SetEditor(F.Edit);
    return A;
  }();
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const size_t Cut = Input.find('\xFF');
  if (Cut == std::string::npos || Cut + 2 > Input.size()) return 0;
  AC->GetAutoCompleteList()->SetText(Input.substr(0, Cut));
  std::string Line = Input.substr(Cut + 1, Input.size() - Cut - 2);
  for (char& C : Line)
    if (C == '\r' || C == '\n') C = ' ';
  const int32_t X = 1 + uint8_t(Input.back()) % (int32_t(Line.size()) + 3);
  AC->SetCaseSensitive(Input.back() & 0x80);

  TKlvEdit* E = F.Edit;
  E->GetLines()->SetText(Line);
  E->ClearUndo();
  E->SetCaretXY(BufferCoord(X, 1));
  const std::string Before = E->GetLines()->GetTextStr();
  const int32_t Count = E->GetLines()->GetCount();
  E->CommandProcessor(ecAutoCompletion, 0, nullptr);
  for (int I = 0; I < 100 && E->CanUndo(); ++I) E->Undo();
  Require(E->GetLines()->GetTextStr() == Before && E->GetLines()->GetCount() == Count,
          "undoing the expansion did not give the line back");
  return 0;
}
