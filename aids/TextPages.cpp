#include "aids/TextPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace klv::aids {

size_t MappedSize(size_t Bytes) {
  constexpr size_t kPage = TTextPages::kPage;
  return std::max<size_t>((Bytes + kPage - 1) / kPage * kPage, kPage);
}

char* MapPages(size_t Bytes) {
  const size_t Mapped = MappedSize(Bytes);
  const bool Big = Mapped >= kBigPageFrom;
  const size_t Extra = Big ? kBigPageFrom : 0;
  void* P = mmap(nullptr, Mapped + Extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  char* Start = static_cast<char*>(P);
  if (Big) {
    // What lies before the first big-page bound and after the pages asked for goes back at
    // once. (Giving back a stretch of a big page later still frees just that stretch.)
    char* Aligned =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Start) + kBigPageFrom - 1) / kBigPageFrom * kBigPageFrom);
    if (Aligned > Start) munmap(Start, size_t(Aligned - Start));
    const size_t Tail = Extra - size_t(Aligned - Start);
    if (Tail > 0) munmap(Aligned + Mapped, Tail);
    Start = Aligned;
    madvise(Start, Mapped, MADV_HUGEPAGE);
  }
  return Start;
}

void UnmapPages(char* Data, size_t Bytes) {
  if (Data) munmap(Data, MappedSize(Bytes));
}

TTextPages::TTextPages(size_t Size) : FData(MapPages(Size)), FSize(Size), FMapped(MappedSize(Size)) {}

TTextPages::~TTextPages() { UnmapPages(FData, FSize); }

void TTextPages::Discard(size_t From, size_t To) {
  To = std::min(To, FMapped);
  From = (From + kPage - 1) / kPage * kPage;
  To = To / kPage * kPage;
  if (From < To) madvise(FData + From, To - From, MADV_DONTNEED);
}

void TTextPages::Touch(size_t From, size_t To) {
  To = std::min(To, FSize);
  if (From >= To) return;
  const size_t First = From / kPage * kPage;
  const size_t Last = std::min((To + kPage - 1) / kPage * kPage, FMapped);
  // The pages are made the copy's own in one call, without a fault for each; what was
  // written in them stays.
  if (madvise(FData + First, Last - First, MADV_POPULATE_WRITE) == 0) return;
  // (A kernel without that call: a zero written over a zero, page by page.)
  for (size_t P = First; P < To; P += kPage) *reinterpret_cast<volatile char*>(FData + P) = FData[P];
}

}  // namespace klv::aids
