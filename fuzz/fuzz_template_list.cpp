// "AC.dci" read from any bytes, then the template editor's operations on the list: the
// listed names are the headers' names, a saved template shows its body again, a rewrite
// keeps the template's place, and the list written and read back is the same list.
// The input up to its first 0xFF byte is the file; each byte after it picks an operation,
// the bytes that follow give its texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/CodeTemplates.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "fuzz/stored_list_fuzz.h"

using klv::fuzz::Check;
using klv::fuzz::ListLines;

namespace {

// Texts the editor accepts, and a few it refuses.
constexpr std::string_view kNameChars = "abcXYZ _-1";
constexpr std::string_view kBodyChars = "ab <>|/\t =\"";
constexpr std::string_view kBadChars = "a[]";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  const std::string& Folder = klv::fuzz::ListDataFolder();
  klv::fuzz::TOpReader Ops = klv::fuzz::SplitListInput(Data, Size, TemplatesFile(Folder));

  TStringList List;
  TTemplateEditor Ed(&List);
  Ed.Open(Folder);
  size_t Headers = 0;
  for (const std::string& L : ListLines(&List)) {
    Check(L.find_first_of("\r\n") == std::string::npos, "a line break kept in a line");
    Headers += IsTemplateHeader(L);
  }
  Check(Ed.Names().size() == Headers, "one name per header line");

  for (int Step = 0; Step < 32 && Ops.More(); ++Step) {
    switch (Ops.Byte() % 5) {
      case 0: {  // save a template under a new or a listed name
        const std::string Name =
            Ops.Byte() % 2 && !Ed.Names().empty() ? Ed.Names()[Ops.Byte() % Ed.Names().size()] : Ops.Text(kNameChars);
        const std::string Description = Ops.Text(Ops.Byte() % 8 ? kNameChars : kBadChars);
        std::vector<std::string> Body;
        for (int N = Ops.Byte() % 4; N > 0; --N) Body.push_back(Ops.Text(kBodyChars));
        const int32_t Before = List.GetCount();
        const int32_t Header = FindTemplateHeader(&List, Name);
        const TTemplateEditor::TSaveResult R = Ed.Save(Name, Description, Body);
        if (R != TTemplateEditor::tsAppended && R != TTemplateEditor::tsRewritten) {
          Check(List.GetCount() == Before, "a refused save changed the list");
          break;
        }
        Check(Ed.IndexOfName(Trim(Name)) >= 0, "a saved name is not listed");
        const int32_t At = FindTemplateHeader(&List, Name);
        if (R == TTemplateEditor::tsRewritten) Check(At == Header, "a rewrite moved the template");
        // Where the saved header is the only one of its name, it shows the body saved: a
        // rewritten one whole, an appended one (at the end) less one last empty line.
        int32_t Holding = 0;
        for (const std::string& L : ListLines(&List))
          Holding += AnsiLowerCase(L).find(AnsiLowerCase("[" + Name + " | ")) != std::string::npos;
        const int32_t Expected = R == TTemplateEditor::tsAppended ? List.GetCount() - int32_t(Body.size()) - 1 : Header;
        if (Holding == 1 && At == Expected) {
          std::vector<std::string> Want = Body;
          if (R == TTemplateEditor::tsAppended && !Want.empty() && Want.back().empty()) Want.pop_back();
          Check(Ed.Show(Name).Body == Want, "a saved template shows another body");
        }
        break;
      }
      case 1:  // delete a listed name
        if (!Ed.Names().empty()) {
          const std::string Name = Ed.Names()[Ops.Byte() % Ed.Names().size()];
          const size_t Count = Ed.Names().size();
          Check(Ed.Delete(Name), "a listed name was not deleted");
          Check(Ed.Names().size() == Count - 1, "the item stayed");
        }
        break;
      case 2:
        Ed.DeleteAll();
        Check(Ed.Names().empty(), "names left after deleting all");
        break;
      case 3:
        for (const std::string& N : Ed.Names()) {
          for (const std::string& L : Ed.Show(N).Body) Check(!IsTemplateHeader(L), "a header in a body");
        }
        break;
      default: {  // written and read back
        const std::vector<std::string> Before = ListLines(&List);
        Check(WriteTemplates(&List, Folder, true), "the list was not written");
        TStringList Again;
        Check(ReloadTemplates(&Again, Folder), "the file was not read");
        Check(ListLines(&Again) == Before, "the file read back differs");
        break;
      }
    }
  }
  return 0;
}
