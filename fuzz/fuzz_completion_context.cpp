// The completion context over random documents and caret positions: the first two bytes
// place the caret, the rest is the document. The document's own scan fills the code
// explorer, the seven checks run, the key table decides and FillCompletion fills the
// lists. Each ends; a found class is one the explorer lists; display and insert lists
// stay the same length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/AidsTestUtil.h"
#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "classlib/Strings.h"
#include "fuzz/companion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  using klv::fuzz::Require;
  if (Size < 2 || Size > 4096) return 0;
  static TCompletionLists* Lists = [] {
    aids_test::FillReferenceBase();
    auto* L = new TCompletionLists();
    L->RefItemTexts()->Add("global");
    L->RefInsertTexts()->Add("global");
    return L;
  }();
  const std::string Text(reinterpret_cast<const char*>(Data) + 2, Size - 2);
  const int64_t Caret = int64_t((size_t(Data[0]) << 8 | Data[1]) % (Text.size() + 1));
  TCodeExplorerScanner Scanner;
  Scanner.ReadFile = [](const std::string&, std::string&) { return false; };
  Scanner.Scan(Text, "doc");
  TCodeExplorerModel Explorer;
  Explorer.Rebuild(Scanner.Entries(), "doc", false);
  TTextContextSource Src(Text, Caret, Data[0] & 1);
  TCompletionContext Ctx = FindCompletionContext(Src, &Explorer);
  Require(Ctx.BraceWord.empty() || Ctx.InBraces, "a brace word outside braces");
  Require(Ctx.CSSProperty.empty() || Ctx.InBraces, "a CSS property outside braces");
  Require(Ctx.Attribute.empty() || !Ctx.Tag.empty(), "an attribute outside a tag");
  if (!Ctx.ClassName.empty()) {
    std::string Cat, File, Add;
    int32_t Line = 0, Col = 0;
    Require(Explorer.FindCodeExplorerEntry(Ctx.ClassName, Cat, File, Add, Line, Col), "a class the explorer lacks");
  }
  for (uint16_t Key : {32, 187, 222, 219, 186, 54, 190, 65}) {
    TShiftState S;
    if (Data[1] & 1) S.Include(ssShift);
    (void)CompletionOpens(Ctx, Key, S);
  }
  TStringList Items, Inserts;
  FillCompletion(&Items, &Inserts, *Lists, Ctx, &Explorer);
  Require(Items.GetCount() == Inserts.GetCount(), "display and insert lists differ in length");
  Require(Items.GetCount() >= 1 && Inserts[Inserts.GetCount() - 1] == "global", "the global list is not last");
  return 0;
}
