// Test helpers for printed output: runs the PDF tools (pdftotext, pdfinfo, pdffonts,
// pdftoppm) on a file and returns what they print. Used by tests alone.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/TestSupport.h"

extern char** environ;

namespace klv::testing {

// Runs a program (found on PATH) with its arguments, its output going to a file in
// `Scratch`; the output, or nothing when it could not start, failed, or ran past the
// bounded wait (then it is killed).
inline std::optional<std::string> RunTool(const std::vector<std::string>& Argv, const std::string& Scratch) {
  const std::string OutPath = Scratch + "/tool-output";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> Args;
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  pid_t Pid = 0;
  const int Spawned = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Spawned != 0) return std::nullopt;
  int Status = 0;
  const bool Ended = WaitUntil([&] { return waitpid(Pid, &Status, WNOHANG) == Pid; });
  if (!Ended) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &Status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return std::nullopt;
  return ReadFileBytes(OutPath);
}

// pdftotext -layout of a PDF file (UTF-8 text, pages separated by form feeds).
inline std::optional<std::string> PdfText(const std::string& Pdf, const std::string& Scratch) {
  return RunTool({"pdftotext", "-layout", Pdf, "-"}, Scratch);
}
inline std::optional<std::string> PdfInfo(const std::string& Pdf, const std::string& Scratch) {
  return RunTool({"pdfinfo", Pdf}, Scratch);
}
inline std::optional<std::string> PdfFonts(const std::string& Pdf, const std::string& Scratch) {
  return RunTool({"pdffonts", Pdf}, Scratch);
}

// One page rendered in grey levels (0 black .. 255 white) at `Dpi`; empty on failure.
struct GrayPage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
  int At(int X, int Y) const {
    return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
  }
};
// With a crop (x, y, width, height in pixels at Dpi), only that part of the page.
struct Crop {
  int X = 0, Y = 0, W = 0, H = 0;
};
inline GrayPage PdfPageGray(const std::string& Pdf, int Page, int Dpi, const std::string& Scratch,
                            std::optional<Crop> Part = std::nullopt) {
  GrayPage G;
  const std::string N = std::to_string(Page);
  const std::string Root = Scratch + "/page";
  std::vector<std::string> Args = {"pdftoppm", "-gray", "-singlefile", "-r", std::to_string(Dpi), "-f", N, "-l", N};
  if (Part) {
    for (const auto& [Flag, V] : {std::pair{"-x", Part->X}, {"-y", Part->Y}, {"-W", Part->W}, {"-H", Part->H}}) {
      Args.push_back(Flag);
      Args.push_back(std::to_string(V));
    }
  }
  Args.push_back(Pdf);
  Args.push_back(Root);
  if (!RunTool(Args, Scratch)) return G;
  std::optional<std::string> Out = ReadFileBytes(Root + ".pgm");
  if (Out->empty()) return G;
  // A binary PGM: "P5" width height maxval, then one byte per pixel.
  size_t Pos = 0;
  auto Field = [&]() {
    while (Pos < Out->size() && std::isspace(static_cast<unsigned char>((*Out)[Pos]))) ++Pos;
    size_t Start = Pos;
    while (Pos < Out->size() && !std::isspace(static_cast<unsigned char>((*Out)[Pos]))) ++Pos;
    return Out->substr(Start, Pos - Start);
  };
  if (Field() != "P5") return G;
  const int W = std::atoi(Field().c_str()), H = std::atoi(Field().c_str());
  Field();
  ++Pos;
  if (W <= 0 || H <= 0 || Out->size() - Pos < static_cast<size_t>(W) * static_cast<size_t>(H)) return G;
  G.Width = W;
  G.Height = H;
  G.Pixels.assign(Out->begin() + static_cast<std::ptrdiff_t>(Pos), Out->end());
  return G;
}

}  // namespace klv::testing
