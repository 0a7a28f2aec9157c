// The preview engine that runs the browser in a helper process (kelvora-preview) and talks
// to it over a socket pair. PreviewEngine() makes one when the helper is there and the
// display can host its windows; tests make their own with a helper program of their own.
//
// The window thread never waits on the helper: commands go to a queue that a worker writes
// out; the same worker reads the events and hands them to the window thread through the
// class library's queued calls. When the helper dies (or hangs: it neither reads nor
// answers pings) every live view hears PreviewLost and the next CreateView starts a new
// one; dying twice without a page loaded in between makes the engine unavailable for the
// rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/PreviewEngine.h"

namespace klv::preview {
struct TPreviewMessage;
}

namespace klv::app {

class TPreviewHelperEngine : public IPreviewEngine {
 public:
  struct TOptions {
    std::string HelperPath;              // the program to start
    std::vector<std::string> ExtraArgs;  // after the channel's argument
    // Commands waiting for a helper that does not read: past this many bytes the helper is
    // taken for hung, killed, and its views lost.
    size_t MaxQueuedBytes = size_t{96} << 20;
    // A helper that neither reads nor answers for this long (stopped, or stuck in a loop) is
    // taken for hung, killed, and its views lost. It is asked whether it lives (a ping)
    // after half this long without a word either way.
    int HangLimitMs = 20000;
  };

  explicit TPreviewHelperEngine(TOptions Options);
  ~TPreviewHelperEngine() override;

  bool Available() const override;
  int32_t CreateView(uint64_t Host, IPreviewSink* Sink) override;
  void DestroyView(int32_t View) override;
  void Navigate(int32_t View, const std::string& Url, bool BypassCache, const std::string& Charset) override;
  void LoadHtml(int32_t View, const std::string& Html, const std::string& BaseUrl) override;
  void Stop(int32_t View) override;
  void Reload(int32_t View) override;
  void Find(int32_t View, const std::string& Text, bool Forward, bool MatchCase) override;
  int32_t RequestPageBytes(int32_t View) override;
  int32_t Print(int32_t View, const TPreviewPrintTarget& Target) override;
  void Restart() override;

  // The running helper's process id, 0 when none runs.
  int HelperPid() const;
  // How many times a helper was started in this engine's life.
  int HelperStarts() const { return FStarts; }
  // Why the last helper was given up (empty while it runs or when none has died).
  const std::string& LastLossReason() const { return FLastLoss; }

  struct TSession;  // one run of the helper (PreviewEngine.cpp)

 private:
  struct TView {
    IPreviewSink* Sink = nullptr;
    std::shared_ptr<TSession> Session;
  };
  bool StartHelper();
  void Send(const std::shared_ptr<TSession>& Session, const preview::TPreviewMessage& Message);
  // The view's message when it is live (with its session running), else nothing is sent.
  void SendToView(int32_t View, preview::TPreviewMessage Message);
  void Dispatch(const std::shared_ptr<TSession>& Session, std::vector<preview::TPreviewMessage>& Messages);
  void Lost(const std::shared_ptr<TSession>& Session, const std::string& Reason);
  void EndSession(std::shared_ptr<TSession> Session, bool Kill);

  TOptions FOptions;
  std::shared_ptr<TSession> FSession;
  std::map<int32_t, TView> FViews;
  int32_t FNextView = 1;
  int32_t FNextRequest = 1;
  int FStarts = 0;
  int FDeathsInARow = 0;
  bool FGivenUp = false;
  std::string FLastLoss;
};

// The helper program beside the running program ("kelvora-preview" in the folder of
// /proc/self/exe); empty when it is not there.
std::string PreviewHelperBesideProgram();

}  // namespace klv::app
