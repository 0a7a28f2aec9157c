#include "aids/TextPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace klv::aids {

namespace {

// A copy this big is mapped on big-page bounds and asked for big pages: a page fault per
// two megabytes instead of per four kilobytes, where each fault is what its copy cost
// (and giving back a stretch of it still frees just that stretch).
constexpr size_t kBigPage = size_t{2} << 20;

}  // namespace

TTextPages::TTextPages(size_t Size) : FSize(Size) {
  FMapped = std::max<size_t>((Size + kPage - 1) / kPage * kPage, kPage);
  const bool Big = FMapped >= kBigPage;
  const size_t Extra = Big ? kBigPage : 0;
  void* P = mmap(nullptr, FMapped + Extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  char* Start = static_cast<char*>(P);
  if (Big) {
    // What lies before the first big-page bound and after the text goes back at once.
    char* Aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Start) + kBigPage - 1) / kBigPage * kBigPage);
    if (Aligned > Start) munmap(Start, size_t(Aligned - Start));
    const size_t Tail = Extra - size_t(Aligned - Start);
    if (Tail > 0) munmap(Aligned + FMapped, Tail);
    Start = Aligned;
    madvise(Start, FMapped, MADV_HUGEPAGE);
  }
  FData = Start;
}

TTextPages::~TTextPages() {
  if (FData) munmap(FData, FMapped);
}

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
