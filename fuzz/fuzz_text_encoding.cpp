// Random bytes as a file and as a file name: a file read into the code page with nothing
// unfit comes back byte for byte when written in its encoding, and the detection of the
// written bytes gives the same encoding; every native name survives the trip through its
// Windows-1251 form, and the form shown never grows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/CodePages.h"
#include "platform/TextFileEncoding.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::platform;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const TDecodedTextFile D = DecodeTextFile(Bytes, kCodePage1251);
  Check((D.Unfit == 0) == (D.FirstUnfitLine == 0));
  if (D.Unfit == 0) {
    const std::string Back = EncodeTextFile(D.Text, D.Encoding, kCodePage1251);
    Check(Back == Bytes);
    Check(DetectTextFileEncoding(Back) == D.Encoding);
  }
  const std::string Name = FileNameTo1251(Bytes);
  Check(FileNameFrom1251(Name) == Bytes);
  Check(FileNameShown(Name).size() <= Name.size());
  Check((Name.find('\0') == std::string::npos) == (Bytes.find('\0') == std::string::npos));
  return 0;
}
