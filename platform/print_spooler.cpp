// The printer list's sheets, the spooler in use, and the spooler that tests install.
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Printing.h"

namespace klv::platform::printing {

namespace {
// Converts paper sizes to pixels at kDpi and decides which spooler callers get. CurrentSpooler
// reads this pointer at each call and falls back to CupsSpooler while it is null; ScopedSpooler
// swaps another one in for its own lifetime. FakeSpooler keeps its jobs in memory: CreateJob adds
// one, SendDocument fills it, and both work under one mutex.
std::atomic<Spooler*> g_installed{nullptr};

// An inch is 2540 hundredths of a millimetre, so an input of 2540 gives exactly kDpi; other
// results round to the nearest pixel.
int ToPixels(int hundredthsOfMm) { return static_cast<int>(std::lround(hundredthsOfMm * double(kDpi) / 2540.0)); }
}  // namespace

PaperInfo DefaultPaper() {
  PaperInfo p;
  p.media = "iso_a4_210x297mm";
  p.width = 2481;
  p.height = 3507;
  p.offsetX = 65;
  p.offsetY = 50;
  p.printableW = 2358;
  p.printableH = 3407;
  return p;
}

PaperInfo PaperFromMedia(std::string media, int width, int length, int left, int right, int top, int bottom) {
  PaperInfo p;
  p.media = std::move(media);
  p.width = ToPixels(width);
  p.height = ToPixels(length);
  p.offsetX = ToPixels(left);
  p.offsetY = ToPixels(top);
  // The printable area ends where the right and bottom margins begin.
  p.printableW = std::max(0, p.width - p.offsetX - ToPixels(right));
  p.printableH = std::max(0, p.height - p.offsetY - ToPixels(bottom));
  return p;
}

Spooler& CurrentSpooler() {
  Spooler* s = g_installed.load();
  return s ? *s : CupsSpooler();
}

// The pointer is borrowed, so the spooler must outlive this object. Nested scopes must end in
// reverse order, as each one puts back what it found.
ScopedSpooler::ScopedSpooler(Spooler& spooler) : previous_(g_installed.exchange(&spooler)) {}
ScopedSpooler::~ScopedSpooler() { g_installed.store(previous_); }

std::vector<PrinterInfo> FakeSpooler::Printers() {
  std::lock_guard lock(mutex_);
  return printers;
}

int FakeSpooler::CreateJob(const std::string& printer, const std::string& title, std::string* error) {
  std::lock_guard lock(mutex_);
  bool known = false;
  for (const PrinterInfo& p : printers) known = known || p.name == printer;
  if (!known) {
    if (error) *error = "no such printer";
    return 0;
  }
  Job j;
  // Ids are the index plus one, which leaves 0 free to mean failure.
  j.id = static_cast<int>(jobs_.size()) + 1;
  j.printer = printer;
  j.title = title;
  jobs_.push_back(j);
  return j.id;
}

bool FakeSpooler::SendDocument(const std::string& printer, int job, const std::string& pdfPath, std::string* error) {
  std::lock_guard lock(mutex_);
  // Only a Created job takes a document, so a second send or one after a cancel fails.
  if (failSend || job < 1 || job > static_cast<int>(jobs_.size()) || jobs_[job - 1].printer != printer ||
      jobs_[job - 1].state != JobState::Created) {
    if (error) *error = failSend ? "the spooler went away" : "no such job";
    return false;
  }
  std::ifstream in(pdfPath, std::ios::binary);
  // An unreadable file leaves the job Created, and it can be sent again.
  if (!in) {
    if (error) *error = "cannot read the document";
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  jobs_[job - 1].pdf = bytes.str();
  jobs_[job - 1].state = JobState::Printed;
  return true;
}

bool FakeSpooler::CancelJob(const std::string& printer, int job) {
  std::lock_guard lock(mutex_);
  if (job < 1 || job > static_cast<int>(jobs_.size()) || jobs_[job - 1].printer != printer) return false;
  jobs_[job - 1].state = JobState::Cancelled;
  return true;
}

std::vector<FakeSpooler::Job> FakeSpooler::Jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

}  // namespace klv::platform::printing
