// Feeds arbitrary bytes, in pieces whose sizes the input picks, to the editor's reader of
// the browser helper's events (what a crashed or hostile helper could send). Nothing may
// crash or read past the end; only events come out; each message read encodes back to
// exactly the bytes it came from; after an error nothing more is read.
#include "fuzz_preview_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  klv::fuzz::FeedPreviewReader(Data, Size, klv::preview::TPreviewSide::psEditor);
  return 0;
}
