// Loads a text file into a string list, sorts it without regard to case (the
// Windows-1251 collation) and writes the result: the peer program for
// bench/compare_sort.sh, which runs `sort -f` on the same file.
//
//   strings_sort INPUT OUTPUT
#include <chrono>
#include <cstdio>
#include <exception>

#include "classlib/Strings.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: strings_sort INPUT OUTPUT\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    TStringList list;
    list.LoadFromFile(argv[1]);
    list.Sort();
    list.SaveToFile(argv[2]);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d lines %.1f ms\n", list.GetCount(), ms);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "strings_sort: %s\n", E.what());
    return 1;
  }
  return 0;
}
