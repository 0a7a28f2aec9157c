// Masked input: a random mask, a value set as Text and a run of keys (typed characters,
// Delete, Backspace, paste, caret moves, selections). Whatever comes, the edit text keeps
// the mask's length, literal positions keep their literals, the selection stays inside
// the text, and Text read back and set again gives the same edit text length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dataeditors/kdMaskText.h"

namespace {

[[noreturn]] void Fail() { __builtin_trap(); }

void Check(const TkdEditMaskText& M, const TkdMaskEditState& S) {
  if (static_cast<int32_t>(S.Text.size()) != M.MaxChars()) Fail();
  if (S.SelStart < 0 || S.SelStart > S.SelEnd || S.SelEnd > M.MaxChars()) Fail();
  for (int32_t K = 0; K < M.MaxChars(); ++K)
    if (M.IsLiteralPos(K) && S.Text[static_cast<size_t>(K)] != M.LiteralAt(K)) Fail();
  const int32_t Bad = M.FirstInvalidPos(S.Text, false);
  if (Bad < -1 || Bad >= M.MaxChars()) Fail();
}

}  // namespace

// Layout: mask length byte, the mask, value length byte, the value, then key bytes:
// each key's low 3 bits pick the step, the next byte (when the step needs one) its argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  size_t I = 0;
  auto Take = [&](size_t N) {
    N = std::min(N, Size - I);
    std::string S(reinterpret_cast<const char*>(Data + I), N);
    I += N;
    return S;
  };
  if (Size == 0) return 0;
  const std::string MaskText = Take(Data[I++] % 48);
  if (I >= Size) return 0;
  const std::string Value = Take(Data[I++] % 64);
  const TkdEditMaskText M(MaskText);
  TkdMaskEditState S{M.EditTextOf(Value), 0, 0};
  Check(M, S);
  const std::string Text = M.TextOf(S.Text);
  if (static_cast<int32_t>(M.EditTextOf(Text).size()) != M.MaxChars()) Fail();
  kdMaskEdit::CheckCaret(M, S);
  Check(M, S);
  while (I < Size) {
    const uint8_t Key = Data[I++];
    const char Arg = I < Size ? static_cast<char>(Data[I]) : 'x';
    switch (Key & 7) {
      case 0: kdMaskEdit::TypeChar(M, S, Arg), ++I; break;
      case 1: kdMaskEdit::DeleteKey(M, S, (Key & 8) != 0); break;
      case 2: kdMaskEdit::Paste(M, S, Take(static_cast<uint8_t>(Arg) % 16 + 1)); break;
      case 3: kdMaskEdit::MoveLeft(M, S, (Key & 8) != 0); break;
      case 4: kdMaskEdit::MoveRight(M, S, (Key & 8) != 0); break;
      case 5: kdMaskEdit::SetCaret(M, S, static_cast<uint8_t>(Arg) % 64), ++I; break;
      case 6:
        S.SelStart = std::min<int32_t>(static_cast<uint8_t>(Arg) % 64, M.MaxChars());
        S.SelEnd = M.MaxChars();
        ++I;
        break;
      default: kdMaskEdit::CheckCaret(M, S); break;
    }
    Check(M, S);
    if (static_cast<int32_t>(M.EditTextOf(M.TextOf(S.Text)).size()) != M.MaxChars()) Fail();
  }
  return 0;
}
