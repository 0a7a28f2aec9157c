// The node stream of TkdTreeList: the exact bytes, the old format, longer headers, the
// checks that refuse malformed streams, and Data words that do not fit 32 bits.
#include "treelist/kdTL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;
using kdtl_test::ChildNames;

// Little-endian int32 words and raw bytes, as a stream holds them.
struct TBytes {
  std::string S;
  TBytes& I(int32_t V) {
    // The shift works on the unsigned value, so a negative word goes out in two's complement: -1
    // gives four FF bytes, 24 gives 18 00 00 00.
    for (int K = 0; K < 4; ++K) S.push_back(static_cast<char>((static_cast<uint32_t>(V) >> (8 * K)) & 0xFF));
    return *this;
  }
  TBytes& B(const std::string& Bytes) {
    S += Bytes;
    return *this;
  }
  // A node record header: size 24 and the six fields.
  TBytes& Node(int32_t Image, int32_t Selected, int32_t State, int32_t Data, int32_t Children, int32_t Values) {
    // The size word counts the six words after it and not itself, so a record without values takes
    // 4 + 24 = 28 bytes.
    return I(24).I(Image).I(Selected).I(State).I(Data).I(Children).I(Values);
  }
};

std::string Written(TkdTreeList& Tree) {
  TMemoryStream Stream;
  Tree.WriteData(&Stream);
  std::string S(static_cast<size_t>(Stream.GetSize()), '\0');
  Stream.SetPosition(0);
  Stream.ReadBuffer(S.data(), static_cast<int32_t>(S.size()));
  return S;
}

void Read(TkdTreeList& Tree, const std::string& Bytes) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  // ReadData starts at the current position and counts the bytes left from there, so the stream
  // must stand at its first byte.
  Stream.SetPosition(0);
  Tree.ReadData(&Stream);
}

TEST(TreeListStreamTest, TwoRootsAndAChildWithTwoValuesAre103Bytes) {
  TkdTreeList Tree(nullptr);
  TkdTreeListNode* First = Tree.Add();
  TkdTreeListNode* Child = First->AddChild();
  Child->SetString(0, "a");
  Child->SetString(1, "bc");
  Tree.Add();
  // The marker and the root count take 8 bytes, three records 3 * 28 = 84, and the two values 4 +
  // 1 + 4 + 2 = 11: 103 in all. The child stands between the roots because records follow in
  // pre-order.
  std::string Expected = TBytes()
                             .I(-1)
                             .I(2)
                             .Node(0, -1, -1, 0, 1, 0)
                             .Node(0, -1, -1, 0, 0, 2)
                             .I(1)
                             .B("a")
                             .I(2)
                             .B("bc")
                             .Node(0, -1, -1, 0, 0, 0)
                             .S;
  std::string Bytes = Written(Tree);
  EXPECT_EQ(Bytes.size(), 103u);
  EXPECT_EQ(Bytes.substr(0, 4), std::string(4, '\xFF'));
  EXPECT_EQ(Bytes, Expected);
}

TEST(TreeListStreamTest, RoundTripKeepsStructureTextsIndexesAndData) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "  a11", " a2", "b"});
  N[1]->SetImageIndex(3);
  N[1]->SetSelectedIndex(4);
  N[2]->SetStateIndex(5);
  N[3]->SetData(-7);
  N[4]->SetData(INT32_MAX);
  // Value 3 on a node that had only value 0 makes 1 and 2 empty texts, so four values are written.
  N[4]->SetString(3, Cp1251("ёж"));
  std::string Bytes = Written(Tree);
  TkdTreeList Copy(nullptr);
  Read(Copy, Bytes);
  // Equal bytes alone would not show a field that the writer leaves out, so the checks below read
  // the copy itself.
  EXPECT_EQ(Written(Copy), Bytes);
  EXPECT_EQ(Copy.GetStreamMarker(), -1);
  EXPECT_EQ(ChildNames(Copy, Copy.GetItem(0)), "a1 a2");
  TkdTreeListNode* A1 = Copy.GetItem(0)->GetItem(0);
  EXPECT_EQ(A1->GetImageIndex(), 3);
  EXPECT_EQ(A1->GetSelectedIndex(), 4);
  EXPECT_EQ(A1->GetItem(0)->GetStateIndex(), 5);
  EXPECT_EQ(Copy.GetItem(0)->GetItem(1)->GetData(), -7);
  EXPECT_EQ(Copy.GetItem(1)->GetString(3), Cp1251("ёж"));
  EXPECT_EQ(Copy.GetItem(1)->GetString(2), "");
}

TEST(TreeListStreamTest, OldFormatLongerHeadersAndEmptyStreams) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Roots;
    int32_t Marker;
  };
  // A first word of 0 or more is the root count itself and means one-byte lengths; a negative one
  // is kept as the marker, and the count follows. The reader takes all 28 bytes of the longer
  // header but uses only the first 24, so 0x7777 is passed over.
  const Case Cases[] = {
      {"old format: one-byte lengths",
       TBytes().I(2).Node(0, -1, -1, 0, 0, 1).B("\x03xyz").Node(0, -1, -1, 0, 0, 1).B("\x01q").S, "xyz q", 0},
      {"a header of 28 bytes skips 4",
       TBytes().I(-1).I(1).I(28).I(0).I(-1).I(-1).I(0).I(0).I(1).I(0x7777).I(2).B("hi").S, "hi", -1},
      {"any negative first word is a marker", TBytes().I(-5).I(1).Node(0, -1, -1, 0, 0, 1).I(1).B("m").S, "m", -5},
      {"a first word of 0: old format, no roots", TBytes().I(0).S, "", 0},
      {"a negative root count reads nothing", TBytes().I(-1).I(-3).S, "", -1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList Tree(nullptr);
    Tree.Add();  // replaced by what is read
    Read(Tree, C.Bytes);
    EXPECT_EQ(ChildNames(Tree, nullptr), C.Roots);
    EXPECT_EQ(Tree.GetStreamMarker(), C.Marker);
  }
}

// Sizes that the bytes left cannot hold are refused before anything is allocated for them.
TEST(TreeListStreamTest, MalformedStreamsAreRefusedWithAnError) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Message;  // a part of the error text
  };
  // A stream has to pass the checks that come before the one it tests. The 40 zero bytes leave 44
  // after the root count, enough for one 28-byte record, so the short header is what fails. Where
  // the stream ends inside a length, two values need 2 * 4 = 8 bytes and 8 are left; after "x"
  // only three remain for the next length word.
  const Case Cases[] = {
      {"header below 24 bytes", TBytes().I(-1).I(1).I(20).B(std::string(40, '\0')).S, "shorter than 24"},
      {"header longer than the stream", TBytes().I(-1).I(1).I(1000).I(0).I(0).I(0).I(0).I(0).I(0).S, "node header"},
      {"root count past the bytes left", TBytes().I(-1).I(0x7FFFFFFF).Node(0, 0, 0, 0, 0, 0).S, "root nodes"},
      {"child count past the bytes left", TBytes().I(-1).I(1).Node(0, 0, 0, 0, 1000000, 0).S, "child nodes"},
      {"value count past the bytes left", TBytes().I(-1).I(1).Node(0, 0, 0, 0, 0, 1000).I(1).B("x").S, "values"},
      {"value length past the bytes left", TBytes().I(-1).I(1).Node(0, 0, 0, 0, 0, 1).I(0x7FFFFFF0).B("abc").S,
       "a value"},
      {"negative value length", TBytes().I(-1).I(1).Node(0, 0, 0, 0, 0, 1).I(-4).B("abcd").S, "a value"},
      {"stream ends inside a length", TBytes().I(-1).I(1).Node(0, 0, 0, 0, 0, 2).I(1).B("x").B("abc").S, "read error"},
      {"empty stream", std::string(), "read error"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList Tree(nullptr);
    try {
      Read(Tree, C.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
    // The update scope in ReadData must close while the error passes through it.
    EXPECT_EQ(Tree.GetUpdateCount(), 0);
    // ReadData does not take back the nodes it added before the error, so this also tries clearing
    // a half-read tree.
    Tree.ClearNodes();
  }
}

// Data is as wide as a pointer; the stream keeps 32 bits and refuses, naming the node,
// a value that does not fit, before writing anything.
TEST(TreeListStreamTest, DataThatDoesNotFit32BitsIsRefused) {
  static_assert(sizeof(intptr_t) == sizeof(void*));
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", " a2"});
  int Object = 0;
  N[2]->SetData(reinterpret_cast<intptr_t>(&Object));
  EXPECT_EQ(reinterpret_cast<int*>(N[2]->GetData()), &Object);
  // An address can happen to fit 32 bits, and then no error would come; 2^40 replaces it in that
  // case.
  if (static_cast<int64_t>(N[2]->GetData()) <= INT32_MAX) N[2]->SetData(static_cast<intptr_t>(INT64_C(1) << 40));
  TMemoryStream Stream;
  try {
    Tree.WriteData(&Stream);
    FAIL() << "no error";
  } catch (const EWriteError& E) {
    // The path 0/1 leads from the first root to its second child.
    EXPECT_NE(std::string(E.what()).find("\"a2\" (0/1)"), std::string::npos) << E.what();
  }
  // "a" and "a1" come before the refused node and hold values that fit, yet none of their bytes
  // may be in the stream.
  EXPECT_EQ(Stream.GetSize(), 0);
  N[2]->SetData(INT32_MIN);
  Tree.WriteData(&Stream);
  EXPECT_GT(Stream.GetSize(), 0);
}

}  // namespace
