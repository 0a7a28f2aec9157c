// A global operator new that counts every allocation, for the benchmarks that report
// heap allocations per operation. Include it in exactly one source of a benchmark
// program: it replaces the program's operator new and delete.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace klv::bench {
inline std::atomic<uint64_t> Allocations{0};
}  // namespace klv::bench

void* operator new(std::size_t Size) {
  klv::bench::Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the matching release
// (GCC cannot see that the two are replaced together).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#pragma GCC diagnostic pop
