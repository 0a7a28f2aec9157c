// The directory monitor's worker (see ProcessMonitor.h).
#include "app/services/ProcessMonitor.h"

#include <vector>

#include "app/services/DirMonitor.h"
#include "platform/DirChanges.h"

using klv::platform::DirChangeWatch;

KLV_CLASS_IMPL(TProcessMonitor)

TProcessMonitor::TProcessMonitor(TDirMonitor* AMonitor) : TThread(true), FMonitor(AMonitor) {}

void TProcessMonitor::Execute() {
  DirChangeWatch& Watch = *FMonitor->FWatch;
  std::vector<uint8_t> Buffer;
  while (!Terminated()) {
    DirChangeWatch::TBatch Batch = Watch.Wait();
    if (Terminated()) return;
    switch (Batch.Result) {
      case DirChangeWatch::TWait::Woken: continue;
      case DirChangeWatch::TWait::Failed: return;  // the notifications end silently until the next activation
      case DirChangeWatch::TWait::Overflow:
        // Changes were lost: the records that did come tell no more than a fresh look.
        Synchronize([this] { FMonitor->RunOverflow(); });
        break;
      case DirChangeWatch::TWait::Records: Deliver(Batch.Records, Buffer); break;
    }
    // Nothing more to read: what was seen has all been told.
    if (!Terminated() && !Watch.HasPending()) Synchronize([this] { FMonitor->RunIdle(); });
  }
}

void TProcessMonitor::Deliver(const std::vector<klv::platform::DirChangeRecord>& Records,
                              std::vector<uint8_t>& Buffer) {
  // One synchronized call per run of records of one folder, in order: a rename from one
  // watched folder into another reports its old name before its new one.
  size_t Next = 0;
  while (Next < Records.size() && !Terminated()) {
    size_t End = Next;
    while (End < Records.size() && Records[End].Watch == Records[Next].Watch) ++End;
    const std::vector<klv::platform::DirChangeRecord> Run(Records.begin() + Next, Records.begin() + End);
    for (size_t I = 0; I < Run.size();) {
      I = klv::platform::PackNotifyRecords(Run, I, Buffer, TDirMonitor::BufferSize);
      if (Buffer.empty()) continue;
      const int WatchId = Run.front().Watch;
      Synchronize([this, WatchId, &Buffer] { FMonitor->RunBatch(WatchId, Buffer); });
    }
    Next = End;
  }
}
