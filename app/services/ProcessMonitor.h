// TProcessMonitor: the worker thread of a TDirMonitor. It waits for the system's change
// records, packs each batch into the monitor's record buffer and has the monitor report
// it on the window thread (a synchronized call it waits for), so the buffer is never
// filled and read at once. While the monitor is inactive it waits with nothing watched;
// the monitor wakes it to end.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/Threads.h"
#include "platform/DirChanges.h"

class TDirMonitor;

class TProcessMonitor : public TThread {
  KLV_CLASS(TProcessMonitor, TThread)
 public:
  // Made suspended; the monitor starts it at its first activation.
  explicit TProcessMonitor(TDirMonitor* AMonitor);
  TDirMonitor* GetMonitor() const { return FMonitor; }

 protected:
  void Execute() override;

 private:
  void Deliver(const std::vector<klv::platform::DirChangeRecord>& Records, std::vector<uint8_t>& Buffer);
  TDirMonitor* FMonitor;
};
