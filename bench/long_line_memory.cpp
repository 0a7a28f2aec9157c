// The memory a document of one very long line takes in the host: the file opened in the
// host form (on the headless backend), shown and painted, the caret moved to the end of
// the line and back, and the peak resident size of the process beside the line's size.
//
//   long_line_memory [FILE]   FILE, or a generated 50 MB line of HTML-like text
//
// Its last line: line_bytes=L peak_growth_bytes=P ratio=R (R = P / L).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testhost/demo_form.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"

namespace {

long StatusKb(const char* Key) {
  std::ifstream S("/proc/self/status");
  std::string L;
  const size_t N = std::strlen(Key);
  while (std::getline(S, L))
    if (L.compare(0, N, Key) == 0) return std::atol(L.c_str() + N + 1);
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
void ResetPeak() {
  if (std::FILE* F = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", F);
    std::fclose(F);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 1);
  Application->Initialize();
  klv::testing::TempFolder Dir("bench-long-line");
  std::string File;
  if (argc > 1) {
    File = argv[1];
  } else {
    File = Dir.Path() + "/line.html";
    std::ofstream Out(File, std::ios::binary);
    const std::string Piece = "<span class=\"x\">some\ttext &amp; more</span> ";
    for (size_t Written = 0; Written < 50u * 1024 * 1024; Written += Piece.size()) Out << Piece;
  }
  long Bytes = 0;
  {
    std::ifstream In(File, std::ios::binary | std::ios::ate);
    Bytes = long(In.tellg());
  }
  auto* Form = new klv::app::TfmDemo(nullptr);
  Form->Show();
  Application->ProcessMessages();
  ResetPeak();
  const long Before = StatusKb("VmRSS:");
  if (!Form->OpenDocument(File)) return 1;
  Application->ProcessMessages();
  Form->View->Update();
  Form->View->SetCaretXY(BufferCoord(int32_t(Bytes), 1));
  Form->View->Update();
  Form->View->SetCaretXY(BufferCoord(1, 1));
  Form->View->Update();
  const long Peak = StatusKb("VmHWM:");
  const long Growth = (Peak - Before) * 1024L;
  std::printf("line_bytes=%ld peak_growth_bytes=%ld ratio=%.2f\n", Bytes, Growth, double(Growth) / double(Bytes));
  TObject::Free(Form);
  return 0;
}
