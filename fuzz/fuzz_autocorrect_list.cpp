// "ACor.dci" read from any bytes, then the auto-correct editor's operations: a saved pair
// stands at the index Save gives, trimmed, with its wrong word found again in any letter
// case; the list given back to the component, written and read again, is the same list.
// The input up to its first 0xFF byte is the file; each byte after it picks an operation,
// the bytes that follow give its texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/AutoCorrectList.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "fuzz/stored_list_fuzz.h"

using klv::fuzz::Check;
using klv::fuzz::ListLines;

namespace {

constexpr std::string_view kWordChars = "aAbB \t\xE0\xC0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  const std::string& Folder = klv::fuzz::ListDataFolder();
  klv::fuzz::TOpReader Ops = klv::fuzz::SplitListInput(Data, Size, AutoCorrectFile(Folder));

  TStringList Items;
  FillBuiltInAutoCorrect(&Items);
  Check(LoadAutoCorrect(&Items, Folder), "the file was not read");
  for (const std::string& L : ListLines(&Items)) {
    Check(L.find_first_of("\r\n") == std::string::npos, "a line break kept in a line");
    std::string From, To;
    SplitAutoCorrectPair(L, From, To);
    Check((L.find('\t') == std::string::npos ? To : From + "\t" + To) == L, "a line does not split into its pair");
  }

  TAutoCorrectEditor Ed(&Items);
  for (int Step = 0; Step < 32 && Ops.More(); ++Step) {
    switch (Ops.Byte() % 4) {
      case 0: {
        std::string From = Ops.Text(kWordChars);
        const std::string To = Ops.Text(kWordChars);
        const size_t Count = Ed.Items().size();
        const int32_t At = Ed.Save(From, To);
        Check(From == Trim(From), "the wrong word was not trimmed");
        if (At < 0) {
          Check(From.empty() || To.empty(), "a pair refused");
          Check(Ed.Items().size() == Count, "a refused pair changed the list");
          break;
        }
        Check(Ed.Items()[size_t(At)] == From + "\t" + To, "the pair is not where Save said");
        Check(Ed.Items().size() == Count + (size_t(At) == Count), "Save added more than one line");
        // A wrong word that holds a Tab splits elsewhere; any other is found again.
        if (From.find('\t') == std::string::npos) {
          std::string Again = AnsiUpperCase(From);
          Check(Ed.Save(Again, To) == At, "the wrong word is not found in another letter case");
        }
        break;
      }
      case 1:
        if (!Ed.Items().empty()) Ed.Delete(int32_t(Ops.Byte() % Ed.Items().size()));
        break;
      case 2: Ed.DeleteAll(); break;
      default: {
        Ed.ApplyTo(&Items);
        Check(ListLines(&Items) == Ed.Items(), "the component did not get the editor's lines");
        Check(SaveAutoCorrect(&Items, Folder, true), "the list was not written");
        TStringList Again;
        Check(LoadAutoCorrect(&Again, Folder), "the file was not read back");
        Check(ListLines(&Again) == ListLines(&Items), "the file read back differs");
        break;
      }
    }
  }
  return 0;
}
