// Key sequences on a calculator: buttons pressed directly, key-downs, characters and
// key-ups from the input. Nothing may crash; the display is "Error" in the Error state
// and otherwise a number no longer than the typing limit allows (digits up to the
// precision, a sign, a separator, or a number written with that many digits).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "dataeditors/kdExEdtr.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

class TFuzzCalculator : public TCustomkdCalculator {
 public:
  using TCustomkdCalculator::TCustomkdCalculator;
  std::string GetDisplayText() override { return Display; }
  void SetDisplayText(const std::string& Value) override { Display = Value; }
  std::string Display = "0";
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > 400) return 0;
  std::unique_ptr<TForm, TFreer> Form(new TForm(nullptr));
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 300, 200);
  auto* Calc = new TFuzzCalculator(Form.get());
  Calc->SetParent(Form.get());
  Calc->SetBeepOnError(false);
  Calc->SetPrecision(static_cast<uint8_t>(Data[0] % 20));
  const size_t Limit = static_cast<size_t>(std::max<int>(2, Calc->GetPrecision() > 18 ? 18 : Calc->GetPrecision()));
  static const UINT Keys[] = {VK_DELETE, VK_ESCAPE, 'C', 'R', VK_F9, VK_RETURN, VK_BACK, VK_INSERT};
  for (size_t I = 1; I + 1 < Size; I += 2) {
    const uint8_t Kind = Data[I], Code = Data[I + 1];
    HWND H = Calc->Handle();
    switch (Kind % 4) {
      case 0: Calc->PressButton(Code % 28); break;
      case 1: SendMessage(H, WM_KEYDOWN, Keys[Code % 8], 0); break;
      case 2: SendMessage(H, WM_CHAR, "0123456789.,+-*/%=@\b"[Code % 20], 0); break;
      case 3: SendMessage(H, WM_KEYUP, Keys[Code % 8], 0); break;
    }
    const std::string& D = Calc->Display;
    if (Calc->GetState() == csError) {
      if (D != "Error") std::abort();
      continue;
    }
    // Typed: digits up to the limit, a sign and a separator; written: the general form
    // with that many digits, a sign, a separator and an exponent.
    if (D.size() > Limit + 8) {
      std::fprintf(stderr, "display \"%s\" over the limit %zu\n", D.c_str(), Limit + 8);
      std::abort();
    }
  }
  return 0;
}
