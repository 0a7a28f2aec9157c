// The CUPS spooler: destinations with their default media, and jobs of one PDF document.
// The library is loaded at the first use, not at the program's start: it brings some sixty
// libraries of its own (TLS, Kerberos, service discovery), a fifth of the time before the
// first picture, for a printer most sessions never ask for.
#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/Printing.h"

namespace klv::platform::printing {

namespace {

// The calls used, bound once from the library (all null when it cannot be loaded).
struct CupsCalls {
  bool loaded = false;
  std::string problem;  // why it is not
  decltype(&cupsGetDests2) getDests2 = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
  decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
  decltype(&cupsGetDestMediaDefault) getDestMediaDefault = nullptr;
  decltype(&cupsCreateJob) createJob = nullptr;
  decltype(&cupsStartDocument) startDocument = nullptr;
  decltype(&cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&cupsFinishDocument) finishDocument = nullptr;
  decltype(&cupsCancelJob2) cancelJob2 = nullptr;
  decltype(&cupsLastErrorString) lastErrorString = nullptr;
  decltype(&cupsSetServer) setServer = nullptr;
};

const CupsCalls& Calls() {
  static CupsCalls calls;
  static std::once_flag once;
  std::call_once(once, [] {
    // Never closed: the library keeps its connection and its state for the process.
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      calls.problem = "the CUPS library cannot be loaded: ";
      calls.problem += why ? why : "libcups.so.2";
      return;
    }
    bool all = true;
    const auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) {
        all = false;
        calls.problem = "the CUPS library has no ";
        calls.problem += name;
      }
    };
    bind(calls.getDests2, "cupsGetDests2");
    bind(calls.freeDests, "cupsFreeDests");
    bind(calls.copyDestInfo, "cupsCopyDestInfo");
    bind(calls.freeDestInfo, "cupsFreeDestInfo");
    bind(calls.getDestMediaDefault, "cupsGetDestMediaDefault");
    bind(calls.createJob, "cupsCreateJob");
    bind(calls.startDocument, "cupsStartDocument");
    bind(calls.writeRequestData, "cupsWriteRequestData");
    bind(calls.finishDocument, "cupsFinishDocument");
    bind(calls.cancelJob2, "cupsCancelJob2");
    bind(calls.lastErrorString, "cupsLastErrorString");
    bind(calls.setServer, "cupsSetServer");
    calls.loaded = all;
  });
  return calls;
}

class Cups final : public Spooler {
 public:
  std::vector<PrinterInfo> Printers() override {
    std::vector<PrinterInfo> out;
    const CupsCalls& c = Calls();
    if (!c.loaded) return out;  // no spooler: no printers
    cups_dest_t* dests = nullptr;
    int n = c.getDests2(CUPS_HTTP_DEFAULT, &dests);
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
      if (cups_dinfo_t* info = c.copyDestInfo(CUPS_HTTP_DEFAULT, d)) {
        cups_size_t size{};
        if (c.getDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.width > 0 &&
            size.length > 0)
          p.paper = PaperFromMedia(size.media, size.width, size.length, size.left, size.right, size.top, size.bottom);
        c.freeDestInfo(info);
      }
      out.push_back(std::move(p));
    }
    c.freeDests(n, dests);
    std::stable_partition(out.begin(), out.end(), [](const PrinterInfo& p) { return p.isDefault; });
    return out;
  }

  int CreateJob(const std::string& printer, const std::string& title, std::string* error) override {
    const CupsCalls& c = Calls();
    if (!c.loaded) {
      if (error) *error = c.problem;
      return 0;
    }
    int job = c.createJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0 && error) *error = c.lastErrorString();
    return job;
  }

  bool SendDocument(const std::string& printer, int job, const std::string& pdfPath, std::string* error) override {
    const CupsCalls& c = Calls();
    if (!c.loaded) {
      if (error) *error = c.problem;
      return false;
    }
    std::FILE* in = std::fopen(pdfPath.c_str(), "rb");
    if (!in) {
      if (error) *error = "cannot read the document";
      return false;
    }
    bool ok = c.startDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, "document", CUPS_FORMAT_PDF, 1) ==
              HTTP_STATUS_CONTINUE;
    char buf[65536];
    size_t got;
    while (ok && (got = std::fread(buf, 1, sizeof buf, in)) > 0)
      ok = c.writeRequestData(CUPS_HTTP_DEFAULT, buf, got) == HTTP_STATUS_CONTINUE;
    std::fclose(in);
    // Finishing also ends a request cut short, so the connection stays usable.
    ipp_status_t finished = c.finishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
    ok = ok && finished <= IPP_STATUS_OK_CONFLICTING;
    if (!ok && error) *error = c.lastErrorString();
    return ok;
  }

  bool CancelJob(const std::string& printer, int job) override {
    const CupsCalls& c = Calls();
    return c.loaded && c.cancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0) <= IPP_STATUS_OK_CONFLICTING;
  }
};

}  // namespace

Spooler& CupsSpooler() {
  static Cups* cups = new Cups;  // never destroyed: a printer freed at exit may cancel its job
  return *cups;
}

void SetCupsServer(const std::string& server) {
  if (const CupsCalls& c = Calls(); c.loaded) c.setServer(server.empty() ? nullptr : server.c_str());
}

}  // namespace klv::platform::printing
