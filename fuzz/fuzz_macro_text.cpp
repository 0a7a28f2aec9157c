// The text form of every macro event class: any text parses; what an event then shows
// parses back (after its name and blank) to an event that shows the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/KlvMacroRecorder.h"
#include "fuzz/companion_fuzz.h"

namespace {

std::unique_ptr<TKlvMacroEvent> Make(int Kind) {
  std::unique_ptr<TKlvMacroEvent> E;
  TKlvEditorCommand Cmd = ecDeleteWord;
  switch (Kind) {
    case 0: E = std::make_unique<TKlvBasicEvent>(); break;
    case 1: E = std::make_unique<TKlvCharEvent>(), Cmd = ecChar; break;
    case 2: E = std::make_unique<TKlvStringEvent>(), Cmd = ecString; break;
    default: E = std::make_unique<TKlvPositionEvent>(), Cmd = ecGotoXY; break;
  }
  E->Initialize(Cmd, 'x', nullptr);
  return E;
}

// What follows the name and its blank.
std::string AfterName(const std::string& Text) {
  const size_t Blank = Text.find(' ');
  return Blank == std::string::npos ? std::string() : Text.substr(Blank + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  for (int Kind = 0; Kind < 4; ++Kind) {
    auto E = Make(Kind);
    E->ParseText(Input);
    const std::string Shown = E->GetAsText();
    auto F = Make(Kind);
    F->ParseText(AfterName(Shown));
    klv::fuzz::Require(F->GetAsText() == Shown, "the text form does not read back");
  }
  return 0;
}
