// The cost of printing through a printer DC: 20,000 lines of 80 columns, each drawn as
// three runs in two faces on the character grid (the way highlighted text prints), into
// a PDF file; beside it, pdftotext reading that file back in the same run. The text read
// back must be the lines written.
//
//   printer_dc_pdf [LINES]
// Last line: pdf_write_s=A pdftotext_s=B ratio=A/B
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Printing.h"
#include "platform/TestSupport.h"
#include "platform/win32.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

std::string Line(int I) {
  char Buf[96];
  std::snprintf(Buf, sizeof Buf, "<td class=\"c%05d\"><a href=\"page%05d.html\">link text %05d</a></td> tail", I, I, I);
  std::string S = Buf;
  S.resize(80, '.');
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  const int Lines = argc > 1 ? std::atoi(argv[1]) : 20000;
  klv::testing::TempFolder Dir("printer-dc-bench");
  const std::string Pdf = Dir.Path() + "/lines.pdf", Txt = Dir.Path() + "/lines.txt";

  auto Start = std::chrono::steady_clock::now();
  HDC DC = CreateDC("WINSPOOL", klv::platform::printing::kPdfFileDevice, nullptr, nullptr);
  DOCINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.lpszDocName = "bench";
  Info.lpszOutput = Pdf.c_str();
  if (!DC || StartDoc(DC, &Info) <= 0) {
    std::fprintf(stderr, "cannot start the document\n");
    return 1;
  }
  LOGFONTA Lf{};
  Lf.lfHeight = -MulDiv(10, 300, 72);
  std::strcpy(Lf.lfFaceName, "Courier New");
  HFONT Regular = CreateFontIndirect(&Lf);
  Lf.lfWeight = FW_BOLD;
  HFONT Bold = CreateFontIndirect(&Lf);
  HGDIOBJ Old = SelectObject(DC, Regular);
  TEXTMETRICA Tm{};
  GetTextMetrics(DC, &Tm);
  const int Cw = Tm.tmAveCharWidth, Lh = Tm.tmHeight + Tm.tmExternalLeading;
  const int PerPage = GetDeviceCaps(DC, VERTRES) / Lh;
  std::vector<INT> Dx(1024, Cw);
  SetBkMode(DC, TRANSPARENT);
  for (int I = 0; I < Lines; ++I) {
    if (I % PerPage == 0) {
      if (I) EndPage(DC);
      StartPage(DC);
    }
    const std::string S = Line(I);
    const int Y = (I % PerPage) * Lh;
    const int Cuts[] = {0, 17, 57, 80};
    for (int R = 0; R < 3; ++R) {
      SelectObject(DC, R == 1 ? Regular : Bold);
      SetTextColor(DC, R == 1 ? RGB(0, 0, 0) : RGB(0, 0, 128));
      ExtTextOut(DC, Cuts[R] * Cw, Y, 0, nullptr, S.data() + Cuts[R], static_cast<UINT>(Cuts[R + 1] - Cuts[R]),
                 Dx.data());
    }
  }
  const bool Written = EndDoc(DC) > 0;
  SelectObject(DC, Old);
  DeleteObject(Regular);
  DeleteObject(Bold);
  DeleteDC(DC);
  const double WriteS = Seconds(Start);
  if (!Written) {
    std::fprintf(stderr, "the document was not written\n");
    return 1;
  }

  Start = std::chrono::steady_clock::now();
  std::vector<std::string> Argv = {"pdftotext", "-layout", Pdf, Txt};
  std::vector<char*> Args;
  for (std::string& A : Argv) Args.push_back(A.data());
  Args.push_back(nullptr);
  pid_t Pid = 0;
  int Status = 0;
  if (posix_spawnp(&Pid, Args[0], nullptr, nullptr, Args.data(), environ) != 0 || waitpid(Pid, &Status, 0) != Pid ||
      !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    std::fprintf(stderr, "pdftotext failed\n");
    return 1;
  }
  const double ReadS = Seconds(Start);

  std::ifstream In(Txt);
  std::string Row;
  int Matched = 0;
  while (std::getline(In, Row)) {
    // pdftotext ends each page with a form feed that starts the next page's first row.
    if (!Row.empty() && Row[0] == '\f') Row.erase(0, 1);
    if (Row.empty()) continue;
    if (Matched < Lines && Row == Line(Matched)) ++Matched;
  }
  std::printf("lines=%d read_back=%d\n", Lines, Matched);
  std::printf("pdf_write_s=%.3f pdftotext_s=%.3f ratio=%.2f\n", WriteS, ReadS, WriteS / ReadS);
  return Matched == Lines ? 0 : 1;
}
