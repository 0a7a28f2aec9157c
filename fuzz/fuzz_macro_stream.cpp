// The macro stream reader: any bytes load without reading past the stream or asking for
// room the stream cannot fill; what loaded saves to bytes that load and save again to the
// same bytes; the number of events is bounded by the bytes (three at least per event).
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/KlvMacroRecorder.h"
#include "fuzz/companion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Require;
  static TKlvMacroRecorder* Rec = new TKlvMacroRecorder(nullptr);
  TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
  Rec->LoadFromStream(&In);
  Require(Rec->EventCount() <= int32_t(Size / 3), "more events than the bytes can hold");
  TStringStream First;
  Rec->SaveToStream(&First);
  TStringStream Again(First.GetDataString());
  Rec->LoadFromStream(&Again);
  Require(Rec->GetLoadComplete(), "a saved stream does not load whole");
  TStringStream Second;
  Rec->SaveToStream(&Second);
  Require(First.GetDataString() == Second.GetDataString(), "load, save, load, save changed the bytes");
  return 0;
}
