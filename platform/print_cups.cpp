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

// The calls used: each the library's name and the member that holds it. One list, read
// twice (the members declared, then bound), so that no call is declared and left unbound.
#define KLV_CUPS_CALLS(X)                         \
  X(cupsGetDests2, getDests2)                     \
  X(cupsFreeDests, freeDests)                     \
  X(cupsCopyDestInfo, copyDestInfo)               \
  X(cupsFreeDestInfo, freeDestInfo)               \
  X(cupsGetDestMediaDefault, getDestMediaDefault) \
  X(cupsCreateJob, createJob)                     \
  X(cupsStartDocument, startDocument)             \
  X(cupsWriteRequestData, writeRequestData)       \
  X(cupsFinishDocument, finishDocument)           \
  X(cupsCancelJob2, cancelJob2)                   \
  X(cupsLastErrorString, lastErrorString)         \
  X(cupsSetServer, setServer)

// The calls, bound once from the library (all null when it cannot be loaded).
struct CupsCalls {
  bool loaded = false;
  std::string problem;  // why it is not
#define KLV_CUPS_MEMBER(name, member) decltype(&name) member = nullptr;
  KLV_CUPS_CALLS(KLV_CUPS_MEMBER)
#undef KLV_CUPS_MEMBER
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
#define KLV_CUPS_BIND(name, member) bind(calls.member, #name);
    KLV_CUPS_CALLS(KLV_CUPS_BIND)
#undef KLV_CUPS_BIND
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
