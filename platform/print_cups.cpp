// The CUPS spooler: destinations with their default media, and jobs of one PDF document.
#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Printing.h"

namespace klv::platform::printing {

namespace {

class Cups final : public Spooler {
 public:
  std::vector<PrinterInfo> Printers() override {
    std::vector<PrinterInfo> out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string defaultQueue;
    for (int i = 0; i < n; ++i)
      if (dests[i].is_default) defaultQueue = dests[i].name;
    for (int i = 0; i < n; ++i) {
      cups_dest_t* d = &dests[i];
      // Instances are option sets of a queue: the queue stands for them (and is the
      // default when one of its instances is).
      if (d->instance) continue;
      PrinterInfo p;
      p.name = d->name;
      p.isDefault = p.name == defaultQueue;
      p.paper = DefaultPaper();
      if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
        cups_size_t size{};
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.width > 0 &&
            size.length > 0)
          p.paper = PaperFromMedia(size.media, size.width, size.length, size.left, size.right, size.top, size.bottom);
        cupsFreeDestInfo(info);
      }
      out.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    std::stable_partition(out.begin(), out.end(), [](const PrinterInfo& p) { return p.isDefault; });
    return out;
  }

  int CreateJob(const std::string& printer, const std::string& title, std::string* error) override {
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0 && error) *error = cupsLastErrorString();
    return job;
  }

  bool SendDocument(const std::string& printer, int job, const std::string& pdfPath, std::string* error) override {
    std::FILE* in = std::fopen(pdfPath.c_str(), "rb");
    if (!in) {
      if (error) *error = "cannot read the document";
      return false;
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, "document", CUPS_FORMAT_PDF, 1) ==
              HTTP_STATUS_CONTINUE;
    char buf[65536];
    size_t got;
    while (ok && (got = std::fread(buf, 1, sizeof buf, in)) > 0)
      ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf, got) == HTTP_STATUS_CONTINUE;
    std::fclose(in);
    // Finishing also ends a request cut short, so the connection stays usable.
    ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
    ok = ok && finished <= IPP_STATUS_OK_CONFLICTING;
    if (!ok && error) *error = cupsLastErrorString();
    return ok;
  }

  bool CancelJob(const std::string& printer, int job) override {
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0) <= IPP_STATUS_OK_CONFLICTING;
  }
};

}  // namespace

Spooler& CupsSpooler() {
  static Cups* cups = new Cups;  // never destroyed: a printer freed at exit may cancel its job
  return *cups;
}

void SetCupsServer(const std::string& server) { cupsSetServer(server.empty() ? nullptr : server.c_str()); }

}  // namespace klv::platform::printing
