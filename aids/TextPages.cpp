#include "aids/TextPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace klv::aids {

TTextPages::TTextPages(size_t Size) : FSize(Size) {
  FMapped = std::max<size_t>((Size + kPage - 1) / kPage * kPage, kPage);
  void* P = mmap(nullptr, FMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  FData = static_cast<char*>(P);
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
  // (A zero written over a zero: the page is the copy's own from then on.)
  for (size_t P = From / kPage * kPage; P < To; P += kPage) *reinterpret_cast<volatile char*>(FData + P) = FData[P];
}

}  // namespace klv::aids
