// Picture values at size: a 4000 x 3000 JPEG value (with the 8-byte header) read into a
// picture beside djpeg (libjpeg-turbo-progs) decoding the same file, and a 50 MB 32-bit
// BMP value saved and read back. The last line gives the figures measured side by side
// in this run (medians of interleaved runs), with fresh and with reused memory:
//   reused_memory: jpeg_value_ms=A djpeg_ms=B ratio=A/B (goal: at most 1.5) bmp_roundtrip_MBps=C (goal: 500)
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "classlib/Jpeg.h"
#include "dataeditors/kdExEdtr.h"

extern char** environ;

namespace {

constexpr int kJpegW = 4000, kJpegH = 3000;
constexpr int kBmpW = 4096, kBmpH = 3200;  // 32-bit rows: 52 MB

// A photograph-like picture: gradients with some texture, so the JPEG is of normal size.
std::string MakeJpeg() {
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* Mem = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Mem, &Size);
  C.image_width = kJpegW;
  C.image_height = kJpegH;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 90, TRUE);
  jpeg_start_compress(&C, TRUE);
  std::vector<unsigned char> Row(kJpegW * 3);
  uint32_t Seed = 12345;
  while (C.next_scanline < C.image_height) {
    const int Y = static_cast<int>(C.next_scanline);
    for (int X = 0; X < kJpegW; ++X) {
      Seed = Seed * 1103515245 + 12345;
      const int Noise = static_cast<int>((Seed >> 16) & 15);
      Row[3 * X] = static_cast<unsigned char>((X * 255 / kJpegW + Noise) & 255);
      Row[3 * X + 1] = static_cast<unsigned char>((Y * 255 / kJpegH + Noise) & 255);
      Row[3 * X + 2] = static_cast<unsigned char>(((X + Y) / 32 % 2) * 128 + Noise);
    }
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  std::string Out(reinterpret_cast<char*>(Mem), Size);
  free(Mem);
  jpeg_destroy_compress(&C);
  return Out;
}

std::string WithHeader(const std::string& Bytes) {
  std::string H(8, '\0');
  H[0] = 1;
  H[3] = 1;
  const uint32_t N = static_cast<uint32_t>(Bytes.size());
  for (int I = 0; I < 4; ++I) H[4 + I] = static_cast<char>((N >> (8 * I)) & 0xFF);
  return H + Bytes;
}

struct TFixture {
  std::string Jpeg = MakeJpeg();
  Variant JpegValue{WithHeader(Jpeg)};
  std::string JpegPath = "/tmp/klv-picture-value-bench.jpg";
  TPicture Bmp;
  TFixture() {
    std::ofstream(JpegPath, std::ios::binary) << Jpeg;
    TBitmap* B = Bmp.GetBitmap();
    B->SetSize(kBmpW, kBmpH);
    for (int Y = 0; Y < kBmpH; ++Y) {
      uint32_t* Row = B->ScanLine(Y);
      for (int X = 0; X < kBmpW; ++X) Row[X] = static_cast<uint32_t>(X * 7 + Y * 13) & 0xFFFFFF;
    }
  }
  ~TFixture() { std::remove(JpegPath.c_str()); }
};

TFixture& Fixture() {
  static TFixture F;
  return F;
}

const TkdGraphicClassProvider kJpegProvider = [] { return TJPEGImage::StaticClass(); };

double LoadJpegValue() {
  const auto T0 = std::chrono::steady_clock::now();
  TPicture P;
  LoadPictureFromVariant(&P, kJpegProvider, Fixture().JpegValue);
  if (P.GetWidth() != kJpegW) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

double RunDjpeg() {
  const auto T0 = std::chrono::steady_clock::now();
  std::string Prog = "djpeg", Flag = "-outfile", Out = "/dev/null", In = Fixture().JpegPath;
  char* Argv[] = {Prog.data(), Flag.data(), Out.data(), In.data(), nullptr};
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, "djpeg", nullptr, nullptr, Argv, environ) != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

double BmpRoundTrip(size_t* Bytes) {
  const auto T0 = std::chrono::steady_clock::now();
  std::string Value = SavePictureToString(&Fixture().Bmp);
  *Bytes = Value.size();
  // The value is handed to the edit value as it is, not copied.
  TPicture Back;
  LoadPictureFromVariant(&Back, nullptr, Variant(std::move(Value)));
  if (Back.GetWidth() != kBmpW) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

void BM_JpegPictureValue(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadJpegValue());
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Fixture().Jpeg.size()));
}
BENCHMARK(BM_JpegPictureValue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Djpeg(benchmark::State& State) {
  for (auto _ : State)
    if (RunDjpeg() < 0) State.SkipWithError("djpeg did not run (install libjpeg-turbo-progs)");
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BmpPictureValueRoundTrip(benchmark::State& State) {
  size_t Bytes = 0;
  for (auto _ : State) BmpRoundTrip(&Bytes);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}
BENCHMARK(BM_BmpPictureValueRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Side by side: the reader and djpeg take turns on the same file. First as the C
  // library gives memory by default (every large image is fresh memory from the system,
  // paid for in page faults, which djpeg, writing rows as it goes, never needs), then
  // with large blocks kept in the heap for reuse, as a program that opens pictures one
  // after another would run.
  const auto Measure = [](const char* Label) {
    std::vector<double> Ours, Peer, Bmp;
    size_t BmpBytes = 0;
    for (int I = 0; I < 7; ++I) {
      Ours.push_back(LoadJpegValue());
      Peer.push_back(RunDjpeg());
      Bmp.push_back(BmpRoundTrip(&BmpBytes));
    }
    const double A = Median(Ours), B = Median(Peer), C = Median(Bmp);
    std::printf("%s: jpeg_value_ms=%.1f djpeg_ms=%.1f ratio=%.2f bmp_roundtrip_MBps=%.0f\n", Label, A * 1e3, B * 1e3,
                B > 0 ? A / B : 0.0, BmpBytes / C / 1e6);
  };
  Measure("fresh_memory");
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1024 << 20);
  Measure("reused_memory");
  return 0;
}
