// A preview engine for tests: no browser, no helper process. It records every call, makes
// views that report through their sinks only when the test delivers what it queued (sink
// calls never come from inside an engine call), and lets a test raise any event.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/services/PreviewEngine.h"

namespace klv::app::testutil {

class TPreviewEngineFake : public IPreviewEngine {
 public:
  struct TCall {
    std::string Kind;  // "CreateView", "Navigate", "LoadHtml", "Stop", "Reload", "Find", ...
    int32_t View = 0;
    std::string Text;   // the address, the HTML text, the find text, the printer or PDF file
    std::string Extra;  // LoadHtml's base address, "bypass" for a navigation past the cache
  };

  bool IsAvailable = true;
  // A navigation (or an HTML text) queues the events a browser raises: the top-level
  // navigation, progress and the load finished.
  bool EchoLoads = true;
  std::vector<TCall> Calls;
  std::string LastCharset;  // the encoding the last navigation gave a page that names none

  bool Available() const override { return IsAvailable; }
  int32_t CreateView(uint64_t Host, IPreviewSink* Sink) override {
    if (!IsAvailable || !Sink) return 0;
    const int32_t Id = ++FLastId;
    FSinks[Id] = Sink;
    Calls.push_back({"CreateView", Id, std::to_string(Host), {}});
    Queue(Id, [](IPreviewSink& S) { S.PreviewReady(); });
    return Id;
  }
  void DestroyView(int32_t View) override {
    Calls.push_back({"DestroyView", View, {}, {}});
    FSinks.erase(View);
  }
  void Navigate(int32_t View, const std::string& Url, bool BypassCache, const std::string& Charset) override {
    Calls.push_back({"Navigate", View, Url, BypassCache ? "bypass" : ""});
    LastCharset = Charset;
    if (EchoLoads) QueueLoad(View, Url);
  }
  void LoadHtml(int32_t View, const std::string& Html, const std::string& BaseUrl) override {
    Calls.push_back({"LoadHtml", View, Html, BaseUrl});
    if (EchoLoads) QueueLoad(View, BaseUrl);
  }
  void Stop(int32_t View) override { Calls.push_back({"Stop", View, {}, {}}); }
  void Reload(int32_t View) override { Calls.push_back({"Reload", View, {}, {}}); }
  void Find(int32_t View, const std::string& Text, bool Forward, bool MatchCase) override {
    Calls.push_back({"Find", View, Text, std::string(Forward ? "forward" : "backward") + (MatchCase ? " case" : "")});
  }
  int32_t RequestPageBytes(int32_t View) override {
    const int32_t Request = ++FLastRequest;
    Calls.push_back({"RequestPageBytes", View, {}, {}});
    const std::string Bytes = PageBytes;
    Queue(View, [Request, Bytes](IPreviewSink& S) { S.PreviewPageBytes(Request, Bytes); });
    return Request;
  }
  int32_t Print(int32_t View, const TPreviewPrintTarget& Target) override {
    const int32_t Request = ++FLastRequest;
    Calls.push_back(
        {"Print", View, Target.Printer.empty() ? Target.PdfFile : Target.Printer, Target.Preview ? "preview" : ""});
    const bool Ok = PrintOk;
    const std::string Error = PrintError;
    Queue(View, [Request, Ok, Error](IPreviewSink& S) { S.PreviewPrinted(Request, Ok, Error); });
    return Request;
  }

  // What RequestPageBytes answers and how Print ends.
  std::string PageBytes;
  bool PrintOk = true;
  std::string PrintError;

  // Queues an event for a view; Deliver runs the queue in order. Events of a view
  // destroyed meanwhile are dropped, as the engine promises.
  void Queue(int32_t View, std::function<void(IPreviewSink&)> Event) { FQueue.push_back({View, std::move(Event)}); }
  void Deliver() {
    while (!FQueue.empty()) {
      auto [View, Event] = std::move(FQueue.front());
      FQueue.pop_front();
      if (auto It = FSinks.find(View); It != FSinks.end()) Event(*It->second);
    }
  }
  // Drops what is queued (a load that never ends).
  void Forget() { FQueue.clear(); }
  // The engine goes away: every live view hears PreviewLost (at once: the test's Deliver).
  void Lose(bool Unavailable) {
    for (auto& [Id, Sink] : FSinks) Queue(Id, [](IPreviewSink& S) { S.PreviewLost(); });
    Deliver();
    FSinks.clear();
    if (Unavailable) IsAvailable = false;
  }
  // The user's restart: counted; the engine is there again when RestartWorks.
  void Restart() override {
    ++Restarts;
    if (RestartWorks) IsAvailable = true;
  }
  int Restarts = 0;
  bool RestartWorks = true;
  bool HasView(int32_t View) const { return FSinks.count(View) != 0; }
  // The calls of one kind, in order.
  std::vector<TCall> CallsOf(const std::string& Kind) const {
    std::vector<TCall> Out;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(Out), [&](const TCall& C) { return C.Kind == Kind; });
    return Out;
  }

 private:
  void QueueLoad(int32_t View, const std::string& Url) {
    Queue(View, [Url](IPreviewSink& S) {
      S.PreviewNavigating(Url);
      S.PreviewProgress(50, 100);
      S.PreviewProgress(100, 100);
      S.PreviewLoadFinished(Url);
    });
  }
  int32_t FLastId = 0, FLastRequest = 0;
  std::map<int32_t, IPreviewSink*> FSinks;
  std::deque<std::pair<int32_t, std::function<void(IPreviewSink&)>>> FQueue;
};

// Puts a fake in the program's place for one test.
class TPreviewEngineScope {
 public:
  explicit TPreviewEngineScope(TPreviewEngineFake& Fake) { SetPreviewEngineForTesting(&Fake); }
  ~TPreviewEngineScope() { SetPreviewEngineForTesting(nullptr); }
  TPreviewEngineScope(const TPreviewEngineScope&) = delete;
  TPreviewEngineScope& operator=(const TPreviewEngineScope&) = delete;
};

}  // namespace klv::app::testutil
