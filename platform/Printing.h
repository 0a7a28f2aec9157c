// Printers and print jobs: the printer list and the spooler that printer DCs send their
// PDF documents to.
//
// The spooler is an interface so that tests never reach a real printer: the CUPS spooler
// (libcups) serves the program, a FakeSpooler installed with ScopedSpooler serves tests.
// Every printer list also holds one "PDF file" device (A4, 300 dpi), which writes to the
// file the document names and never reaches a spooler.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv::platform::printing {

// Device resolution of every printer DC (dots per inch, both ways).
constexpr int kDpi = 300;

// A sheet in device pixels at kDpi: the paper and the printable area on it.
struct PaperInfo {
  std::string media;   // the media name ("iso_a4_210x297mm")
  int width = 0;       // PHYSICALWIDTH
  int height = 0;      // PHYSICALHEIGHT
  int offsetX = 0;     // PHYSICALOFFSETX: unprintable left edge
  int offsetY = 0;     // PHYSICALOFFSETY: unprintable top edge
  int printableW = 0;  // HORZRES
  int printableH = 0;  // VERTRES
};

// The sheet of the "PDF file" device and of a program without printers: A4 at 300 dpi
// with the unprintable edges of a common laser printer (left 65, right 58, top and
// bottom 50).
PaperInfo DefaultPaper();
// A sheet from a media size and margins in hundredths of millimetres (as CUPS gives
// them), rounded to device pixels.
PaperInfo PaperFromMedia(std::string media, int width, int length, int left, int right, int top, int bottom);

struct PrinterInfo {
  std::string name;  // as the spooler names it (UTF-8)
  bool isDefault = false;
  PaperInfo paper;
};

// The name of the PDF file device (in every printer list, last).
inline constexpr const char* kPdfFileDevice = "PDF file";

// What printer DCs send their documents to. A job is created when the document starts,
// receives the document's PDF when it ends, and is cancelled when it is aborted.
class Spooler {
 public:
  virtual ~Spooler() = default;
  // The printers, the default first; empty when there is no print server or printer.
  virtual std::vector<PrinterInfo> Printers() = 0;
  // A new job on the printer; its id (above 0), or 0 with `error` set.
  virtual int CreateJob(const std::string& printer, const std::string& title, std::string* error) = 0;
  // The job's one document, the PDF file at `pdfPath`; completes the job.
  virtual bool SendDocument(const std::string& printer, int job, const std::string& pdfPath, std::string* error) = 0;
  virtual bool CancelJob(const std::string& printer, int job) = 0;
};

// The spooler of the program: the installed one, else CUPS.
Spooler& CurrentSpooler();
// The CUPS spooler.
Spooler& CupsSpooler();
// Points libcups at a server ("host:port" or a domain socket path) for the calling
// thread (libcups keeps its server per thread); empty: the default again. Tests give a
// dead socket to see a system without printers.
void SetCupsServer(const std::string& server);

// Installs a spooler for its lifetime (tests), restoring the previous one after.
class ScopedSpooler {
 public:
  explicit ScopedSpooler(Spooler& spooler);
  ~ScopedSpooler();
  ScopedSpooler(const ScopedSpooler&) = delete;
  ScopedSpooler& operator=(const ScopedSpooler&) = delete;

 private:
  Spooler* previous_;
};

// A spooler in memory: its printers are what the test gives, its jobs are kept with
// their title, state and the bytes of their document.
class FakeSpooler : public Spooler {
 public:
  enum class JobState { Created, Printed, Cancelled };
  struct Job {
    int id = 0;
    std::string printer;
    std::string title;
    JobState state = JobState::Created;
    std::string pdf;  // the document's bytes once sent
  };

  std::vector<PrinterInfo> printers;
  bool failSend = false;  // SendDocument fails (a spooler that went away)

  std::vector<PrinterInfo> Printers() override;
  int CreateJob(const std::string& printer, const std::string& title, std::string* error) override;
  bool SendDocument(const std::string& printer, int job, const std::string& pdfPath, std::string* error) override;
  bool CancelJob(const std::string& printer, int job) override;
  std::vector<Job> Jobs() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
};

// Raised by a drawing call that a printer DC does not serve (a raster operation, a
// bitmap, a non-copying mix), or by drawing outside a page: such a call is never
// dropped silently.
class UnsupportedPrinterCall : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace klv::platform::printing
