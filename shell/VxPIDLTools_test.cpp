/*
 * Checks the PIDL helpers on small made-up lists, comparing sizes, item counts, pointers and raw
 * bytes. The stream tests write lists and read them back, then feed hand-built byte strings with
 * one defect each to the reader. Those strings follow the stream layout: a four-byte count of
 * PIDLs, then a four-byte size before the bytes of each PIDL. Test PIDLs are held in a small
 * struct that frees them on leaving the scope, while a TPIDLList frees its own copies.
 */
#include "shell/VxPIDLTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classlib/Exceptions.h"
#include "shell/ShellTestUtil.h"

namespace {

using klv::shelltest::Item;
using klv::shelltest::MakePIDL;
using klv::shelltest::PIDLBytes;

// Also used for PIDLs made by the manager: SHGetMalloc hands out the task allocator, so
// CoTaskMemFree is the matching release.
struct FreeAfter {
  LPITEMIDLIST P;
  ~FreeAfter() { CoTaskMemFree(P); }
};

// Copies the integer as it lies in memory, which is also how ReadPIDL and LoadFromStream take
// their counts.
std::string Le32(int32_t V) {
  std::string S(4, '\0');
  std::memcpy(S.data(), &V, 4);
  return S;
}

TEST(PIDLManager, SizesCountsAndLastItems) {
  TPIDLManager* M = TPIDLManager::Create();
  ASSERT_NE(M, nullptr);
  FreeAfter Empty{MakePIDL({})};
  FreeAfter One{MakePIDL({Item(20)})};
  FreeAfter Two{MakePIDL({Item(20), Item(14)})};
  EXPECT_EQ(TPIDLManager::PIDLSize(nullptr), 0u);
  EXPECT_EQ(TPIDLManager::PIDLSize(Empty.P), 2u);
  // The argument of Item is the whole size of the item, its size field included: 20 + 14 + 2 for
  // the terminator is 36.
  EXPECT_EQ(TPIDLManager::PIDLSize(Two.P), 36u);
  EXPECT_EQ(TPIDLManager::ItemCount(nullptr), 0);
  EXPECT_EQ(TPIDLManager::ItemCount(Empty.P), 0);
  EXPECT_EQ(TPIDLManager::ItemCount(Two.P), 2);
  EXPECT_EQ(TPIDLManager::LastItem(One.P), One.P);
  EXPECT_EQ(TPIDLManager::LastItem(Empty.P), Empty.P);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(TPIDLManager::LastItem(Two.P)), reinterpret_cast<uint8_t*>(Two.P) + 20);
  EXPECT_TRUE(TPIDLManager::IsDesktopPIDL(Empty.P));
  EXPECT_FALSE(TPIDLManager::IsDesktopPIDL(nullptr));
  EXPECT_FALSE(TPIDLManager::IsDesktopPIDL(One.P));
  delete M;
}

TEST(PIDLManager, AppendCopyAndStrip) {
  TPIDLManager* M = TPIDLManager::Create();
  FreeAfter Empty{MakePIDL({})};
  FreeAfter A{MakePIDL({Item(20, 'a')})};
  FreeAfter B{MakePIDL({Item(14, 'b')})};
  // An empty first PIDL adds no bytes, as its terminator is dropped; a null one gives the same
  // result.
  FreeAfter Copy{M->AppendPIDL(Empty.P, A.P)};
  EXPECT_EQ(PIDLBytes(Copy.P), PIDLBytes(A.P));
  FreeAfter Null{M->AppendPIDL(nullptr, A.P)};
  EXPECT_EQ(PIDLBytes(Null.P), PIDLBytes(A.P));
  FreeAfter Joined{M->AppendPIDL(A.P, B.P)};
  EXPECT_EQ(TPIDLManager::PIDLSize(Joined.P), 36u);
  EXPECT_EQ(TPIDLManager::ItemCount(Joined.P), 2);
  EXPECT_EQ(M->CopyPIDL(nullptr), nullptr);

  // Stripping cuts in place, so the pointer must stay the same and Joined can still free the whole
  // block.
  LPITEMIDLIST Block = Joined.P;
  EXPECT_EQ(TPIDLManager::StripLastItem(Joined.P), Block);
  EXPECT_EQ(PIDLBytes(Joined.P), PIDLBytes(A.P));
  TPIDLManager::StripLastItem(Joined.P);
  EXPECT_TRUE(TPIDLManager::IsDesktopPIDL(Joined.P));
  TPIDLManager::StripLastItem(Joined.P);  // the empty PIDL stays empty
  EXPECT_TRUE(TPIDLManager::IsDesktopPIDL(Joined.P));
  EXPECT_EQ(TPIDLManager::StripLastItem(nullptr), nullptr);

  // Both variables start with other values, to show that the call resets them even for a null
  // PIDL.
  uint16_t CB = 99;
  LPITEMIDLIST ItemRef = A.P;
  TPIDLManager::CutLastItem(nullptr, CB, ItemRef);
  EXPECT_EQ(CB, 0);
  EXPECT_EQ(ItemRef, nullptr);
  TPIDLManager::CutLastItem(Empty.P, CB, ItemRef);
  EXPECT_EQ(CB, 0);
  // In an empty PIDL the item found is the terminator at its start, and the old size is 0.
  EXPECT_EQ(ItemRef, Empty.P);
  delete M;
}

TEST(PIDLStream, AbsentPIDLIsFourZeroBytes) {
  TPIDLManager* M = TPIDLManager::Create();
  TStringStream S;
  M->WritePIDL(&S, nullptr);
  EXPECT_EQ(S.GetDataString(), std::string(4, '\0'));
  S.SetPosition(0);
  EXPECT_EQ(M->ReadPIDL(&S), nullptr);
  // Only the count was read; nothing follows it for an absent PIDL.
  EXPECT_EQ(S.GetPosition(), 4);
  delete M;
}

TEST(PIDLStream, ListRoundTripAppendsToWhatIsThere) {
  // C is empty, not absent, and must come back as a two-byte PIDL. The item of 9 bytes puts the
  // terminator of B at an odd offset.
  FreeAfter A{MakePIDL({Item(20, 'a')})}, B{MakePIDL({Item(14, 'b'), Item(9, 'c')})}, C{MakePIDL({})};
  TPIDLList Out;
  for (LPITEMIDLIST P : {A.P, B.P, C.P}) Out.CopyAdd(P);
  TStringStream S;
  ASSERT_TRUE(Out.SaveToStream(&S));
  TPIDLList In;
  S.SetPosition(0);
  ASSERT_TRUE(In.LoadFromStream(&S));
  ASSERT_EQ(In.GetCount(), 3);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(PIDLBytes(In.GetPIDL(I)), PIDLBytes(Out.GetPIDL(I)));
  TPIDLList One;
  One.CopyAdd(A.P);
  S.SetPosition(0);
  ASSERT_TRUE(One.LoadFromStream(&S));
  // The one entry already there plus the three from the stream.
  EXPECT_EQ(One.GetCount(), 4);
}

// What a damaged or hostile stream may hold: each is refused whole, the list keeps what it
// had and the stream is set back.
TEST(PIDLStream, MalformedStreamsLoadNothing) {
  // One valid PIDL of 8 bytes: an item of size 6 (two size bytes and four of data) and the
  // terminator. The explicit length is needed because the literal contains zero bytes.
  std::string Good = Le32(8) + std::string("\x06\x00xyzw\x00\x00", 8);
  ASSERT_TRUE(PIDLBytesValid(reinterpret_cast<const uint8_t*>(Good.data() + 4), 8));
  // The first case puts a good PIDL before the broken one, so it also shows that entries read
  // before the failure are not added. The later ones announce one PIDL, which gets them past the
  // check of the count and on to the checks in ReadPIDL.
  struct Case {
    const char* What;
    std::string Data;
  } Cases[] = {
      {
          "stream ends inside a PIDL",
          Le32(2) + Good + Le32(8) + "\x06\x00",
      },
      {"count larger than the bytes left", Le32(0x7FFFFFFF) + Good},
      {"negative count", Le32(-1)},
      {"size larger than the bytes left", Le32(1) + Le32(1000) + "\x00\x00"},
      {"item size runs past the end", Le32(1) + Le32(6) + std::string("\x40\x00xy\x00\x00", 6)},
      {"item size 1", Le32(1) + Le32(5) + std::string("\x01\x00x\x00\x00", 5)},
      {"item size 2 (an item with no data)", Le32(1) + Le32(6) + std::string("\x02\x00\x02\x00\x00\x00", 6)},
      {"no terminator", Le32(1) + Le32(4) + std::string("\x04\x00xy", 4)},
      {"bytes after the terminator", Le32(1) + Le32(10) + std::string("\x06\x00xyzw\x00\x00\x01\x02", 10)},
      {"odd size shorter than a terminator", Le32(1) + Le32(1) + std::string("\x00", 1)},
  };
  for (const auto& C : Cases) {
    TPIDLList L;
    // The list starts with one entry, so a count of 1 afterwards means that nothing was added and
    // nothing lost.
    FreeAfter A{MakePIDL({Item(9, 'q')})};
    L.CopyAdd(A.P);
    TStringStream S(C.Data);
    EXPECT_FALSE(L.LoadFromStream(&S)) << C.What;
    EXPECT_EQ(L.GetCount(), 1) << C.What;
    EXPECT_EQ(S.GetPosition(), 0) << C.What;
  }
}

TEST(PIDLStream, ReadPIDLRefusesWhatItCannotTrust) {
  TPIDLManager* M = TPIDLManager::Create();
  TStringStream Short(Le32(12) + "\x06\x00");
  EXPECT_THROW(M->ReadPIDL(&Short), EReadError);
  TStringStream Huge(Le32(MaxStreamedPIDLSize + 1));
  EXPECT_THROW(M->ReadPIDL(&Huge), EReadError);
  // Two counts in a row, 0 and -5: each call takes four bytes and answers null without raising.
  TStringStream Zero(Le32(0) + Le32(-5));
  EXPECT_EQ(M->ReadPIDL(&Zero), nullptr);
  EXPECT_EQ(M->ReadPIDL(&Zero), nullptr);
  EXPECT_EQ(M->ReadPIDL(nullptr), nullptr);
  delete M;
}

}  // namespace
