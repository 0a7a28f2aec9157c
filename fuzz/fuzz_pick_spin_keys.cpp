// Feeds key sequences to a pick editor and a spin editor on a headless form: key-downs,
// characters and key-ups from the input, with the list dropped and closed on the way.
// Nothing may crash; a pick editor in DropDownListStyle only ever shows one of its items
// (or nothing); a spin editor's value, once validated, lies between its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Strings.h"
#include "dataeditors/kdEditor.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

void Send(TWinControl* C, uint8_t Kind, uint8_t Code) {
  HWND H = C->Handle();
  static const UINT Keys[] = {VK_UP,   VK_DOWN,   VK_PRIOR,  VK_NEXT,   VK_HOME, VK_END,    VK_LEFT, VK_RIGHT,
                              VK_BACK, VK_DELETE, VK_RETURN, VK_ESCAPE, VK_F4,   VK_INSERT, 'V',     'X'};
  switch (Kind % 4) {
    case 0: SendMessage(H, WM_KEYDOWN, Keys[Code % 16], 0); break;
    case 1: SendMessage(H, WM_SYSKEYDOWN, Code & 1 ? VK_DOWN : VK_UP, 0x20000000); break;  // Alt+arrow
    case 2: SendMessage(H, WM_CHAR, Code, 0); break;
    case 3: SendMessage(H, WM_KEYUP, Keys[Code % 16], 0); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  std::unique_ptr<TForm, TFreer> Form(new TForm(nullptr));
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 300, 200);
  auto* Pick = new TkdPickEdit(Form.get());
  Pick->SetParent(Form.get());
  auto* Spin = new TkdSpinEdit(Form.get());
  Spin->SetParent(Form.get());
  Spin->SetTop(40);
  // Items, style and bounds from the first bytes.
  const uint8_t Flags = Data[0];
  Pick->SetDropDownListStyle(Flags & 1);
  Pick->SetCanDeleteText(Flags & 2);
  Pick->SetSorted(Flags & 4);
  Pick->SetImmediateDropDown(Flags & 8);
  Spin->SetValueType(Flags & 16 ? vtFloat : vtInt);
  Spin->SetEditorEnabled(!(Flags & 32));
  Spin->SetMinMaxValues(-static_cast<double>(Data[1]), static_cast<double>(Data[2]) * (Flags & 64 ? 1e12 : 1));
  static const char* const Words[] = {"Alpha", "beta", "Beta2", "gamma", "", "a,b", "\xC0\xE1\xE2"};
  for (int I = 0; I < 7; ++I)
    if (Flags & (1 << (I % 8))) Pick->GetItems()->Add(Words[I]);
  Form->Show();
  for (size_t I = 3; I + 1 < Size && I < 600; I += 2) {
    TkdInplaceEdit* Target = Data[I] & 0x80 ? static_cast<TkdInplaceEdit*>(Spin) : Pick;
    Target->SetFocus();
    Send(Target, Data[I], Data[I + 1]);
    if (Pick->GetDropDownListStyle()) {
      const std::string T = Pick->GetText();
      if (!T.empty() && Pick->GetItems()->IndexOf(T) < 0) __builtin_trap();
    }
    (void)Spin->GetIntValue();
  }
  Pick->CloseUp(false);
  Spin->SetModified(true);
  try {
    Spin->ValidateEdit();
  } catch (const Exception&) {}
  const double V = Spin->GetValue();
  if (Spin->GetMinValue() != Spin->GetMaxValue() && (V < Spin->GetMinValue() || V > Spin->GetMaxValue()))
    __builtin_trap();
  if (!std::isfinite(V)) __builtin_trap();
  return 0;
}
