// The memory a document of one long line takes in the host: every allocation of this test
// program is counted (global operator new and delete), and the peak of live bytes while
// the line is opened, painted and walked is compared with the line's length.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "testhost/demo_form.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

std::atomic<int64_t> GLive{0}, GPeak{0};

void Count(void* P) {
  if (!P) return;
  const int64_t Now = GLive.fetch_add(int64_t(malloc_usable_size(P))) + int64_t(malloc_usable_size(P));
  int64_t Peak = GPeak.load();
  while (Now > Peak && !GPeak.compare_exchange_weak(Peak, Now)) {}
}

void Uncount(void* P) {
  if (P) GLive.fetch_sub(int64_t(malloc_usable_size(P)));
}

}  // namespace

void* operator new(std::size_t N) {
  void* P = std::malloc(N ? N : 1);
  if (!P) throw std::bad_alloc();
  Count(P);
  return P;
}
void* operator new[](std::size_t N) { return operator new(N); }
void* operator new(std::size_t N, const std::nothrow_t&) noexcept {
  void* P = std::malloc(N ? N : 1);
  Count(P);
  return P;
}
void* operator new[](std::size_t N, const std::nothrow_t& T) noexcept { return operator new(N, T); }
void operator delete(void* P) noexcept {
  Uncount(P);
  std::free(P);
}
void operator delete[](void* P) noexcept { operator delete(P); }
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }
void operator delete[](void* P, std::size_t) noexcept { operator delete(P); }

namespace {

namespace test = klv::platform::test;

// Live bytes at the peak since the last reset, above those live at the reset.
struct TPeakGrowth {
  int64_t Base = GLive.load();
  TPeakGrowth() { GPeak.store(Base); }
  int64_t Bytes() const { return GPeak.load() - Base; }
};

TEST(HostMemory, OneLongLineTakesAtMostThreeTimesItsLength) {
  // A line long enough that its copies dwarf everything else the host allocates.
  constexpr size_t kLine = 4u << 20;
  klv::testing::TempFolder Dir("host-long-line");
  struct TCase {
    const char* Name;
    std::string Piece;
  } Cases[] = {
      {"plain.txt", "plain text without tabs, "},
      {"tabs.txt", "words\tand\ttabs "},
      {"markup.html", "<p class=\"x\">a&amp;b</p> "},  // multi-language and HTML highlighters
      {"tabs.html", "<p>\ta&amp;b</p>\t"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir.Path() + "/" + C.Name;
    {
      std::ofstream Out(File, std::ios::binary);
      for (size_t Written = 0; Written < kLine; Written += C.Piece.size()) Out << C.Piece;
    }
    auto* Form = new klv::app::TfmDemo(nullptr);
    Form->Show();
    Application->ProcessMessages();
    const TPeakGrowth Peak;
    ASSERT_TRUE(Form->OpenDocument(File));
    Application->ProcessMessages();
    Form->View->Update();
    Form->View->SetCaretXY(BufferCoord(int32_t(kLine), 1));  // scrolled to the line's end
    Form->View->Update();
    Form->View->SetCaretXY(BufferCoord(1, 1));
    Form->View->Update();
    EXPECT_LE(Peak.Bytes(), 3 * int64_t(kLine)) << "peak growth " << Peak.Bytes() << " for a line of " << kLine;
    TObject::Free(Form);
    test::ResetThreadWindows();
  }
}

}  // namespace
