// The browser engine behind a document window's preview page, seen from the editor.
//
// The page never talks to a browser directly: it asks an engine for a view, tells the view
// where to go, and hears back through a sink. The real engine runs in a helper process
// (preview/), so a browser crash never takes unsaved documents with it; tests use a fake
// with the same interface. Every call is made on the window thread and returns at once:
// nothing here waits on the browser. Every sink call arrives on the window thread, from
// the message loop, never from inside one of the engine's own calls.
//
// Texts: addresses, status texts and find texts are the program's 8-bit texts
// (Windows-1251); the engine converts at its boundary. Page bytes are the page's own bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace klv::app {

// What a view reports. Lives at least as long as its view: after DestroyView nothing more
// arrives for that view.
class IPreviewSink {
 public:
  virtual ~IPreviewSink() = default;
  // The view's window is in its host and can show pages.
  virtual void PreviewReady() {}
  // A top-level navigation to Url is starting (links followed, addresses typed, history).
  // Subframe navigations are not reported.
  virtual void PreviewNavigating(const std::string& Url) { (void)Url; }
  // Loading progress, Position of Maximum; Position 0 or equal to Maximum means at rest.
  virtual void PreviewProgress(int32_t Position, int32_t Maximum) { (void)Position, (void)Maximum; }
  // The browser's status text (a link under the pointer, a load message); may be empty.
  virtual void PreviewStatusText(const std::string& Text) { (void)Text; }
  // The top-level page finished loading (or failed to: the engine shows its error page).
  virtual void PreviewLoadFinished(const std::string& Url) { (void)Url; }
  // The answer to RequestPageBytes: the main resource's bytes, empty when there is none.
  virtual void PreviewPageBytes(int32_t Request, const std::string& Bytes) { (void)Request, (void)Bytes; }
  // The answer to Print: Ok false with a reason in the program's text.
  virtual void PreviewPrinted(int32_t Request, bool Ok, const std::string& Error) {
    (void)Request, (void)Ok, (void)Error;
  }
  // The engine went away under this view (helper killed or crashed). The view is gone;
  // the page shows its notice. The next CreateView may restart the engine.
  virtual void PreviewLost() {}
};

// Where a print goes: a printer by its name, or a PDF file; Preview asks the engine for a
// PDF in a temporary file that is then shown with the desktop's viewer.
struct TPreviewPrintTarget {
  std::string Printer;  // a printer's name, empty for a PDF file
  std::string PdfFile;  // the file to write (a native path), when Printer is empty
  bool Preview = false;
};

class IPreviewEngine {
 public:
  virtual ~IPreviewEngine() = default;
  // False when no engine can run here (headless display, helper not built, or dead twice
  // in a row): the page then shows its notice and the button that opens the address
  // outside. May turn false after a crash.
  virtual bool Available() const = 0;
  // A new view embedded into the native window Host (a foreign-window host's id, see
  // platform/ForeignWindow.h), reporting to Sink. Returns the view's id, or 0 when no
  // view can be made (not available). Starts the engine on first use.
  virtual int32_t CreateView(uint64_t Host, IPreviewSink* Sink) = 0;
  virtual void DestroyView(int32_t View) = 0;
  // Bypass: neither read from nor write to the cache.
  // Charset: the encoding a page that names none is read in (the document's own file read
  // as UTF-8); empty leaves the browser's default.
  virtual void Navigate(int32_t View, const std::string& Url, bool BypassCache, const std::string& Charset) = 0;
  // Shows Html (the program's text) as the page at the address BaseUrl.
  virtual void LoadHtml(int32_t View, const std::string& Html, const std::string& BaseUrl) = 0;
  virtual void Stop(int32_t View) = 0;
  virtual void Reload(int32_t View) = 0;
  // Finds Text in the page from the current match on, highlighting it; empty ends finding.
  virtual void Find(int32_t View, const std::string& Text, bool Forward, bool MatchCase) = 0;
  // Asks for the main resource's bytes; answered by PreviewPageBytes with the same number.
  virtual int32_t RequestPageBytes(int32_t View) = 0;
  // Prints the page; answered by PreviewPrinted with the same number.
  virtual int32_t Print(int32_t View, const TPreviewPrintTarget& Target) = 0;
  // The user asks for the engine again after it went away: one given up after ending
  // twice in a row is tried once more by the next CreateView. Available() says whether
  // it can be.
  virtual void Restart() {}
};

// The program's engine: the helper process when it is built and the display can host its
// windows, else one that is never available. One per run, made on first use.
IPreviewEngine& PreviewEngine();
// Tests put a fake in its place (nullptr gives the program's own back).
void SetPreviewEngineForTesting(IPreviewEngine* Engine);

}  // namespace klv::app
