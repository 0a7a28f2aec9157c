// The quick text hash tells apart texts that differ in any one byte, whatever their length
// (each way it reads the bytes after the last whole sixteen), and equal texts hash alike
// wherever they stand.
#include "classlib/TextHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using klv::classlib::TextHash;

TEST(TextHash, TextsThatDifferInOneByteHashApartAtEveryLength) {
  for (size_t Size = 0; Size <= 70; ++Size) {
    std::string Text;
    for (size_t I = 0; I < Size; ++I) Text += char('a' + (I * 7) % 26);
    std::set<uint64_t> Seen{TextHash(Text)};
    // (The same bytes elsewhere in memory hash alike.)
    const std::string Copy = "xx" + Text;
    EXPECT_EQ(TextHash(std::string_view(Copy).substr(2)), TextHash(Text)) << Size;
    for (size_t I = 0; I < Size; ++I)
      for (const char To : {'A', '\0', '\xFF'}) {
        std::string Changed = Text;
        Changed[I] = To;
        EXPECT_TRUE(Seen.insert(TextHash(Changed)).second) << "length " << Size << ", byte " << I;
      }
    // A byte more or less is another text too, a zero byte among them.
    EXPECT_NE(TextHash(Text + '\0'), TextHash(Text)) << Size;
  }
}

// Lines alike but for a number, as a big document's are, all hash apart.
TEST(TextHash, ManyLinesAlikeButForANumberHashApart) {
  std::set<uint64_t> Seen;
  for (int I = 0; I < 200000; ++I) {
    const std::string Line =
        "    $value" + std::to_string(I % 1000) + " = $this->get_item( " + std::to_string(I) + " );";
    EXPECT_TRUE(Seen.insert(TextHash(Line)).second) << Line;
  }
}
