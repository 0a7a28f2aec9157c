// The find in files' engine over a folder tree, timed: the literal searched case
// sensitively in every file (binary ones left out), as `grep -rFoI` does it. Prints the
// number of matches, files and seconds; bench/compare_find.sh runs it beside grep.
//
//   find_in_files FOLDER LITERAL [RUNS] [--regex|--list]   (--regex: LITERAL is a regular
//   expression; --list: each hit printed as file:line:column:length:line text, before the
//   summary, for comparing two builds' findings)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "aids/FindInFiles.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: find_in_files FOLDER LITERAL [RUNS]\n");
    return 2;
  }
  klv::aids::TFindOptions O;
  O.Text = argv[2];
  O.CaseSensitive = true;
  O.RegularExpression = argc > 4 && std::string(argv[4]) == "--regex";
  const bool List = argc > 4 && std::string(argv[4]) == "--list";
  klv::aids::TFindSource S;
  S.Folder = argv[1];
  S.Mask = "*.*";
  S.Subfolders = true;
  const int Runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  double Best = 1e9;
  size_t Matches = 0;
  for (int R = 0; R < Runs; ++R) {
    const auto T0 = std::chrono::steady_clock::now();
    // Each file's hits are formed (line, column, length, line text) and handed over, as the
    // worker hands them to the window; here they are dropped.
    Matches = klv::aids::FindInFilesNow(O, S, [&](std::vector<klv::aids::TFindHit>&& Hits) {
      if (List && R == 0)
        for (const auto& H : Hits)
          std::printf("%s:%d:%d:%d:%s\n", H.File().c_str(), H.Line, H.Column, H.Length, H.LineText.c_str());
    });
    const double Sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    if (Sec < Best) Best = Sec;
  }
  std::printf("matches=%zu seconds=%.3f\n", Matches, Best);
  return 0;
}
