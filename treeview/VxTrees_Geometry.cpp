// Positions, rectangles, hit testing, scrolling and the position cache with the worker
// thread that builds it.
#include <algorithm>
#include <climits>
#include <mutex>

#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "classlib/Threads.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

namespace {
constexpr uint32_t CacheThreshold = 2000;  // one cache entry per this many displayed nodes
constexpr uint32_t FineStep = 40;          // one fine entry per this many (divides 2000)
// ValidateCacheInThread cuts the fine index to Index * (CacheThreshold / FineStep), 50 fine
// entries per coarse one. Without an exact division a resumed build would cut it in the wrong
// place.
static_assert(CacheThreshold % FineStep == 0);

// Saturates instead of wrapping: a position of 3,000,000,000 becomes 2147483647, so a far-off
// rectangle edge stays on its proper side of the window.
int32_t Clamp32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---------------------------------------------------------------------------------------
// The worker thread.

class TWorkerThread : public TThread {
 public:
  TWorkerThread() : TThread(true) {
    // Both events are auto-reset and start unsignalled. A signal set while nobody waits is kept
    // for the next wait, so a tree queued before the worker reaches its wait is still noticed.
    FEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    FDoneEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!FEvent || !FDoneEvent) RaiseLastOSError(GetLastError());
  }
  ~TWorkerThread() override {
    if (FEvent) CloseHandle(FEvent);
    if (FDoneEvent) CloseHandle(FDoneEvent);
  }

  void QueueTree(TBaseVxTree* Tree) {
    Assert(Tree != nullptr, "Tree must not be nil.");
    // Clears the stop request left by an earlier HaltCacheValidation. This has to come before the
    // tree enters the queue, or the worker could take it, see the old flag and give up at once.
    Tree->ChangeTreeStates({}, {tsStopValidation});
    {
      std::lock_guard<std::mutex> Lock(FQueueLock);
      // A tree that is already waiting keeps its place and is not added twice.
      if (std::find(FQueue.begin(), FQueue.end(), Tree) == FQueue.end()) FQueue.push_back(Tree);
    }
    SetEvent(FEvent);
  }
  // Unqueued means the tree was removed before the worker began on it, Working that the worker
  // holds it right now, None that the worker had nothing to do with it.
  enum class THold { None, Unqueued, Working };
  // Takes Tree out of the queue, or tells that the worker is on it. Both are decided
  // under the queue lock, where the worker takes its next tree: checked one after the
  // other, the worker could take the tree in between and walk it unseen.
  THold UnqueueTree(TBaseVxTree* Tree) {
    Assert(Tree != nullptr, "Tree must not be nil.");
    std::lock_guard<std::mutex> Lock(FQueueLock);
    auto It = std::find(FQueue.begin(), FQueue.end(), Tree);
    if (It != FQueue.end()) {
      FQueue.erase(It);
      return THold::Unqueued;
    }
    return CurrentTree() == Tree ? THold::Working : THold::None;
  }
  bool IsQueued(TBaseVxTree* Tree) {
    std::lock_guard<std::mutex> Lock(FQueueLock);
    return std::find(FQueue.begin(), FQueue.end(), Tree) != FQueue.end();
  }
  // Readable without the queue lock. The acquire load pairs with the release store in Execute, so
  // a caller that sees the tree gone also sees the cache entries written for it.
  TBaseVxTree* CurrentTree() const { return FCurrentTree.load(std::memory_order_acquire); }
  // Waits (serving messages sent to this thread, so the worker's reports get through)
  // until the worker is done with Tree or TimeoutMs passed. True when done.
  bool WaitUntilLeft(TBaseVxTree* Tree, uint32_t TimeoutMs) {
    const DWORD Start = GetTickCount();
    // FDoneEvent is shared by all trees and may carry a signal from an earlier one, so waking up
    // proves nothing; the current tree is compared again on each round.
    while (CurrentTree() == Tree) {
      DWORD Wait = INFINITE;
      if (TimeoutMs != INFINITE) {
        // The unsigned subtraction gives the right interval even when the tick counter wraps past
        // zero between the two readings.
        const DWORD Elapsed = GetTickCount() - Start;
        if (Elapsed >= TimeoutMs) return false;
        Wait = TimeoutMs - Elapsed;
      }
      WaitForSingleObject(FDoneEvent, Wait);
    }
    return true;
  }
  bool WaitForTurn(uint32_t Ms) { return WaitForSingleObject(FDoneEvent, Ms) == WAIT_OBJECT_0; }
  HANDLE Event() const { return FEvent; }
  // Number of attached trees. It is a plain integer without a lock, so AttachWorkerThread and
  // DetachWorkerThread must not run at the same time on different threads.
  int32_t FReferences = 0;

 protected:
  void Execute() override {
    while (!Terminated()) {
      // The same event announces a queued tree and the end of the thread, which is why Terminated
      // is checked again right after the wait.
      WaitForSingleObject(FEvent, INFINITE);
      if (Terminated()) break;
      TBaseVxTree* Tree = nullptr;
      {
        std::lock_guard<std::mutex> Lock(FQueueLock);
        if (!FQueue.empty()) {
          Tree = FQueue.front();
          FQueue.erase(FQueue.begin());
          // Set while the queue lock is still held, so UnqueueTree finds the tree either in the
          // queue or here, with no gap between the two.
          FCurrentTree.store(Tree, std::memory_order_release);
          // Several QueueTree calls can merge into one signal of the auto-reset event. Signalling
          // again while entries remain keeps the later trees from being forgotten.
          if (!FQueue.empty()) SetEvent(FEvent);
        }
      }
      // A wakeup with an empty queue is normal: the tree may have been unqueued after its signal
      // was set.
      if (!Tree) continue;
      bool Completed = false;
      NotifyTree(Tree, 4, 2);  // enter tsValidating, leave tsUseCache
      try {
        // A halt may have come in since the tree was taken from the queue; then the walk is not
        // even begun.
        if (!Tree->HasState(tsStopValidation)) Completed = Tree->ValidateCacheInThread();
      } catch (...) {
        // An exception must not leave the thread function. It counts as an unfinished build, so
        // the report below does not switch the cache on.
        Completed = false;
      }
      // The bits mean the same as in the first report: a finished build enters tsUseCache (2) and
      // leaves tsValidating (4), an unfinished one leaves tsValidating without entering
      // tsUseCache.
      if (Completed)
        NotifyTree(Tree, 2, 1 | 4 | 8);
      else
        NotifyTree(Tree, 0, 1 | 4);
      // Cleared after the last report and before the signal. A waiter woken by FDoneEvent looks at
      // CurrentTree again; finding the tree still there, it would go back to waiting with no
      // further signal due for it.
      FCurrentTree.store(nullptr, std::memory_order_release);
      SetEvent(FDoneEvent);
    }
  }

 private:
  void NotifyTree(TBaseVxTree* Tree, WPARAM Enter, LPARAM Leave) {
    // The handle is atomic because the worker reads it while the owning thread may change it.
    // Without a live window the report is dropped.
    HWND Wnd = Tree->FValidationWindow.load(std::memory_order_acquire);
    if (Wnd && IsWindow(Wnd)) SendMessage(Wnd, WM_CHANGESTATE, Enter, Leave);
  }

  HANDLE FEvent = nullptr;
  HANDLE FDoneEvent = nullptr;
  // Guards FQueue and the step that moves a tree from the queue to FCurrentTree. Clearing
  // FCurrentTree happens outside it.
  std::mutex FQueueLock;
  // Plain pointers that own nothing, served first in, first out. A tree has to be taken out before
  // it is destroyed, which DetachWorkerThread does through HaltCacheValidation.
  std::vector<TBaseVxTree*> FQueue;
  std::atomic<TBaseVxTree*> FCurrentTree{nullptr};
};

namespace {
TWorkerThread* gWorker = nullptr;
}

// The first tree to attach creates and starts the shared worker; later ones just raise the count.
// Each call needs one matching DetachWorkerThread.
void AttachWorkerThread() {
  if (!gWorker) {
    gWorker = new TWorkerThread();
    gWorker->Start();
  }
  ++gWorker->FReferences;
}

void DetachWorkerThread(TBaseVxTree* Tree) {
  if (!gWorker) return;
  --gWorker->FReferences;
  // Takes the tree off the queue and off the worker while the worker object still exists; the
  // block below may delete it.
  if (Tree) Tree->HaltCacheValidation();
  if (gWorker->FReferences <= 0) {
    // The order matters: the terminate flag goes first because the worker checks it right after
    // waking. Signalled the other way round, it could find an empty queue and sleep again, and
    // WaitFor would not return. The object is deleted after the thread has ended.
    gWorker->Terminate();
    SetEvent(gWorker->Event());
    gWorker->WaitFor();
    delete gWorker;
    gWorker = nullptr;
  }
}

TBaseVxTree* WorkerCurrentTree() { return gWorker ? gWorker->CurrentTree() : nullptr; }

// ---------------------------------------------------------------------------------------
// Starting and stopping validation.

TBaseVxTree::TStructureGuard::TStructureGuard(TBaseVxTree* Tree) : FTree(Tree) {
  // Just the outermost guard halts the worker; nested ones only raise the depth. Whether the halt
  // really interrupted a queued or running build is remembered, so that the destructor starts it
  // again.
  if (FTree->FStructureDepth++ == 0 && FTree->HaltCacheValidation()) FTree->FValidationStartPending = true;
}

TBaseVxTree::TStructureGuard::~TStructureGuard() {
  if (--FTree->FStructureDepth == 0 && FTree->FValidationStartPending) {
    FTree->FValidationStartPending = false;
    // StartCacheValidation is reached with the depth already back at zero; at a higher depth it
    // would merely set the pending flag again. During an update batch no start is made here.
    if (FTree->FUpdateCount == 0) FTree->StartCacheValidation();
  }
}

// Marks the cache as outdated and turns it off for lookups, which then walk the tree. It neither
// stops a running build nor starts a new one.
void TBaseVxTree::InvalidateCache() { ChangeTreeStates({tsValidationNeeded}, {tsUseCache}); }

// Returns true if the tree was queued or being worked on. The worker looks at tsStopValidation
// before each node, and the flag stays set until QueueTree or StartCacheValidation clears it.
bool TBaseVxTree::HaltCacheValidation() {
  ChangeTreeStates({tsStopValidation}, {tsUseCache});
  if (!gWorker) return false;
  const TWorkerThread::THold Hold = gWorker->UnqueueTree(this);
  if (Hold == TWorkerThread::THold::Working) {
    // Waiting serves the messages the worker sends this thread, so its reports get
    // through; nothing else is dispatched meanwhile, so nothing changes the tree while
    // the worker still walks it.
    gWorker->WaitUntilLeft(this, INFINITE);
  }
  const bool Stopped = Hold != TWorkerThread::THold::None;
  if (Stopped) {
    // A report that arrived during the wait may have entered tsUseCache for a cache
    // the caller is about to change.
    ChangeTreeStates({tsValidationNeeded}, {tsUseCache});
  }
  return Stopped;
}

void TBaseVxTree::StartCacheValidation() {
  // While the structure is being changed the request is just noted; the outermost TStructureGuard
  // picks it up in its destructor.
  if (FStructureDepth > 0) {
    FValidationStartPending = true;
    return;
  }
  // Recorded before the halt, because HaltCacheValidation drops tsUseCache even when the cache is
  // intact. The last branch uses it to switch an unchanged cache back on.
  const bool WasValid = HasState(tsUseCache) && !HasState(tsValidationNeeded);
  HaltCacheValidation();
  // Zero makes ValidateCacheInThread clear both indexes and build from the first node.
  FStartIndex = 0;
  if (HasState(tsValidationNeeded)) {
    // With 2000 displayed nodes both caches are emptied and lookups walk the tree; with 2001 the
    // tree goes to the worker.
    if (FVisibleCount <= CacheThreshold) {
      // Small trees are walked; there is nothing to build.
      FPositionCache.clear();
      FFineCache.clear();
      ChangeTreeStates({}, {tsValidationNeeded, tsStopValidation});
      return;
    }
    // Without a worker or a window to report to, tsValidationNeeded simply stays set and lookups
    // go on without the cache.
    if (gWorker && FValidationWindow.load(std::memory_order_acquire)) gWorker->QueueTree(this);
  } else if (WasValid) {
    ChangeTreeStates({tsUseCache}, {tsStopValidation});
  }
}

// True means that the worker has no business with this tree, not that a cache was built: a stopped
// build and a missing worker give true as well.
bool TBaseVxTree::WaitForCacheValidation(uint32_t TimeoutMs) {
  if (!gWorker) return true;
  const DWORD Start = GetTickCount();
  for (;;) {
    // The queue must be asked first. A tree moves from the queue to the current slot under the
    // lock, so one that has left the queue is already visible as current. Asked in reverse, the
    // move could fall between the two checks and go unnoticed.
    if (!gWorker->IsQueued(this) && gWorker->CurrentTree() != this) return true;
    const DWORD Elapsed = GetTickCount() - Start;
    if (TimeoutMs != INFINITE && Elapsed >= TimeoutMs) return false;
    gWorker->WaitForTurn(TimeoutMs == INFINITE ? INFINITE : TimeoutMs - Elapsed);
  }
}

uint32_t TBaseVxTree::CacheEntryCount() const {
  if (FVisibleCount < 2) return 0;
  // Rounds up: 4000 displayed nodes need 2 entries, 4001 need 3.
  return (FVisibleCount + CacheThreshold - 1) / CacheThreshold;
}

// Walks the displayed nodes without initializing them and notes node and absolute top at fixed
// steps. It returns true for a complete walk with at least one node, and false for small trees,
// which therefore do not enter tsUseCache.
bool TBaseVxTree::ValidateCacheInThread() {
  if (HasState(tsStopValidation)) return false;
  if (FStartIndex == 0) {
    FPositionCache.clear();
    FFineCache.clear();
  }
  bool Steps = false;
  if (FVisibleCount > CacheThreshold) {
    const uint32_t Count = CacheEntryCount();
    // New slots hold a null node, which the binary searches treat as lying beyond whatever they
    // look for.
    FPositionCache.resize(Count, TCacheEntry{nullptr, 0});
    FStartIndex = std::min(FStartIndex, Count);
    PVxNode Node;
    int64_t Top;
    uint32_t Index;
    // Resumes at the last coarse entry already stored and writes it anew. With FStartIndex 3 the
    // walk restarts at entry 2, the node at position 4000, and the fine index is cut to 2 * 50 =
    // 100 entries.
    if (FStartIndex > 0 && FPositionCache[FStartIndex - 1].Node) {
      Index = FStartIndex - 1;
      Node = FPositionCache[Index].Node;
      Top = FPositionCache[Index].AbsoluteTop;
    } else {
      Index = 0;
      Node = FirstVisibleNodeUninitialized();
      Top = 0;
    }
    // The fine index restarts where the coarse one does.
    FFineCache.resize(std::min<size_t>(FFineCache.size(), static_cast<size_t>(Index) * (CacheThreshold / FineStep)));
    // The extra one is for the node at position 0: 4001 nodes have fine entries at 0, 40, up to
    // 4000, which makes 101.
    if (FFineCache.capacity() < FVisibleCount / FineStep + 1) FFineCache.reserve(FVisibleCount / FineStep + 1);
    // May start at zero on a resume too, since the walk restarts at a multiple of CacheThreshold
    // and both steps stay aligned.
    uint32_t Counter = 0;
    PVxNode Last = nullptr;
    int64_t LastTop = 0;
    while (Node) {
      // Checked per node so that a halt takes effect quickly. The entries written so far are kept,
      // and FStartIndex says where a later call may continue.
      if (HasState(tsStopValidation)) {
        FStartIndex = Index;
        return false;
      }
      if (Counter % CacheThreshold == 0) {
        // More nodes turned up than FVisibleCount promised; the walk ends rather than write past
        // the end.
        if (Index >= Count) break;
        FPositionCache[Index++] = TCacheEntry{Node, Top};
      }
      if (Counter % FineStep == 0) FFineCache.push_back(TCacheEntry{Node, Top});
      Steps = true;
      Last = Node;
      LastTop = Top;
      Top += Node->NodeHeight;
      ++Counter;
      Node = NextVisibleNodeUninitialized(Node);
    }
    // The walk ended with fewer nodes than FVisibleCount led to expect. With 5000 counted and 3000
    // found, slots 0 and 1 are filled, and slot 2 becomes a closing entry whose top is the bottom
    // edge of the last node.
    if (Last && Index < Count) {
      FPositionCache.resize(Index + 1);
      FPositionCache[Index] = TCacheEntry{Last, LastTop + Last->NodeHeight};
      FCacheClosed = true;
    } else {
      FCacheClosed = false;
    }
    FStartIndex = Index;
  }
  // A stop requested after the last node still counts, so a cache the owner has given up is not
  // reported as complete.
  return Steps && !HasState(tsStopValidation);
}

bool TBaseVxTree::CacheEntryAtPosition(int64_t Y, PVxNode& Node, int64_t& Top) const {
  size_t N = FPositionCache.size();
  if (N == 0) return false;
  // At or below the closing entry there is no node. Success with a null node lets NodeAtPosition
  // return null without walking from the top.
  if (FCacheClosed && Y >= FPositionCache[N - 1].AbsoluteTop) {
    Node = nullptr;
    Top = FPositionCache[N - 1].AbsoluteTop;
    return true;
  }
  // The last fine entry whose top is not below Y.
  const std::vector<TCacheEntry>& Index = FFineCache.empty() ? FPositionCache : FFineCache;
  N = Index.size();
  // The closing entry holds a bottom edge, not the top of its node, so it must not take part in
  // the search.
  if (&Index == &FPositionCache && FCacheClosed) --N;
  if (N == 0 || !Index[0].Node) return false;
  size_t L = 0, H = N;
  // Entry L starts at or above Y, entry H lies beyond it. With tops 0, 720 and 1440 and Y 800, L
  // moves to 1, H to 2, and the entry at 720 is the starting point.
  while (H - L > 1) {
    const size_t M = (L + H) / 2;
    if (Index[M].Node && Index[M].AbsoluteTop <= Y)
      L = M;
    else
      H = M;
  }
  Node = Index[L].Node;
  Top = Index[L].AbsoluteTop;
  return true;
}

// The same search as by position, but ordered by place in the tree, because the node's top is what
// the caller wants to learn.
bool TBaseVxTree::CacheEntryForNode(PVxNode Node, PVxNode& Found, int64_t& Top) const {
  const std::vector<TCacheEntry>& Index = FFineCache.empty() ? FPositionCache : FFineCache;
  size_t N = Index.size();
  if (&Index == &FPositionCache && FCacheClosed && N > 0) --N;
  if (N == 0 || !Index[0].Node) return false;
  size_t L = 0, H = N;
  while (H - L > 1) {
    const size_t M = (L + H) / 2;
    if (Index[M].Node && CompareNodePositions(Index[M].Node, Node) <= 0)
      L = M;
    else
      H = M;
  }
  // Even the first entry comes after the node, so there is no starting point and the caller falls
  // back to adding up heights.
  if (CompareNodePositions(Index[L].Node, Node) > 0) return false;
  Found = Index[L].Node;
  Top = Index[L].AbsoluteTop;
  return true;
}

// ---------------------------------------------------------------------------------------
// Positions.

PVxNode TBaseVxTree::NodeAtPosition(int32_t X, int64_t Y, bool Relative, int64_t* NodeTop) {
  if (Y < 0) Y = 0;
  if (Relative) Y -= FOffsetY;
  PVxNode Node = nullptr;
  int64_t T = 0;
  if (!(HasState(tsUseCache) && CacheEntryAtPosition(Y, Node, T))) {
    // Set again because a failed lookup gives no usable starting point.
    Node = FirstVisibleNodeUninitialized();
    T = 0;
  }
  const bool Variable = HasMiscOption(toVariableNodeHeight);
  while (Node && Node != FRoot) {
    if (Node->Has(nsVisible)) {
      // Measured before TotalHeight is used below, since an unmeasured height would send the
      // search to the wrong node.
      if (Variable && !Node->Has(nsHeightMeasured)) MeasureItemHeight(Canvas(), Node);
      // Whole subtrees are skipped by their total height. For a node at 100 with its own height 20
      // and total 60, Y 130 lies inside the subtree but below its own line, so the search goes on
      // at the first child with T = 120.
      if (Y < T + static_cast<int64_t>(Node->TotalHeight)) {
        const int64_t H = Node->NodeHeight;
        if (Y < T + H || !Node->FirstChild || !Node->Has(nsExpanded)) {
          if (NodeTop) *NodeTop = Relative ? T + FOffsetY : T;
          return Node;
        }
        T += H;
        Node = Node->FirstChild;
        continue;
      }
      T += static_cast<int64_t>(Node->TotalHeight);
    }
    while (Node != FRoot && !Node->NextSibling) Node = Node->Parent;
    // No ancestor has a further sibling: the position lies below the last node.
    if (Node == FRoot) break;
    Node = Node->NextSibling;
  }
  return nullptr;
}

PVxNode TBaseVxTree::GetTopNode() { return NodeAtPosition(0, 0, true, nullptr); }

// Gives -1 for null, the root and nodes not displayed, that is with an invisible node or a
// collapsed ancestor on the path. Whether the node itself is expanded does not matter. Callers
// test for a negative result.
int64_t TBaseVxTree::NodeTopAbsolute(PVxNode Node) {
  if (!Node || Node == FRoot) return -1;
  for (PVxNode Run = Node; Run != FRoot; Run = Run->Parent) {
    if (!Run->Has(nsVisible)) return -1;
    if (Run != Node && !Run->Has(nsExpanded)) return -1;
  }
  PVxNode Entry;
  int64_t Top;
  if (HasState(tsUseCache) && CacheEntryForNode(Node, Entry, Top)) {
    // The remaining distance is walked node by node, fewer than 40 steps from a fine entry.
    for (PVxNode Run = Entry; Run && Run != Node; Run = NextVisibleNodeUninitialized(Run)) Top += Run->NodeHeight;
    return Top;
  }
  // Without the cache: the totals of the earlier siblings on the way to the root.
  Top = 0;
  // Example: a second child after a sibling of total 20, under a parent line of 20 that follows a
  // top-level node of total 50, is at 20 + 20 + 50 = 90. The hidden root's own height is left out.
  for (PVxNode Run = Node; Run != FRoot; Run = Run->Parent) {
    for (PVxNode S = Run->PrevSibling; S; S = S->PrevSibling)
      if (S->Has(nsVisible)) Top += static_cast<int64_t>(S->TotalHeight);
    if (Run->Parent != FRoot) Top += Run->Parent->NodeHeight;
  }
  return Top;
}

void TBaseVxTree::SetTopNode(PVxNode Node) {
  if (!Node || Node == FRoot) return;
  // Collapsed ancestors are opened first, as NodeTopAbsolute returns -1 beneath them. SetOffsetY
  // limits the result, so a node near the end may stop short of the top edge.
  for (PVxNode P = Node->Parent; P != FRoot; P = P->Parent)
    if (!P->Has(nsExpanded)) ToggleExpansion(P);
  const int64_t Top = NodeTopAbsolute(Node);
  if (Top >= 0) SetOffsetY(-Top);
}

TColumnIndex TBaseVxTree::MainColumn() const { return UsesColumns() ? FHeader->GetMainColumn() : NoColumn; }
bool TBaseVxTree::UsesColumns() const { return FHeader && FHeader->UseColumns(); }

int32_t TBaseVxTree::ContentLeft(PVxNode Node, TColumnIndex Column) {
  // Margin, indentation and images before a node's content in a column.
  int32_t Offset = FMargin;
  const bool Main = Column <= NoColumn || Column == MainColumn();
  if (Main) {
    // With a margin of 4, an indent of 18 and toShowRoot, a node of level 2 starts at 4 + 36 + 18
    // = 58. HitZonesLeftToRight adds up the same parts and has to be changed together with this.
    Offset += static_cast<int32_t>(NodeLevel(Node) * FIndent);
    if (HasPaintOption(toShowRoot)) Offset += static_cast<int32_t>(FIndent);
    if (HasMiscOption(toCheckSupport) && FCheckImages && Node->CheckType != chtNone)
      Offset += FCheckImages->GetWidth() + 2;
  }
  bool Ghosted = false;
  int32_t Index = -1;
  if (FStateImages) {
    FireOnGetImageIndex(Node, ikState, Column, Ghosted, Index);
    // Room for an image, plus a gap of 2, is reserved when the event supplies an index; -1 means
    // no image for this cell.
    if (Index >= 0) Offset += FStateImages->GetWidth() + 2;
  }
  Index = -1;
  if (FImages) {
    FireOnGetImageIndex(Node, ikNormal, Column, Ghosted, Index);
    if (Index >= 0) Offset += FImages->GetWidth() + 2;
  }
  return Offset;
}

// The result is in client coordinates, with scrolling applied, and is all zero for a node that is
// not displayed. TextOnly narrows the row or cell to its text; Unclipped lets that text reach
// beyond the cell.
TRect TBaseVxTree::NodeDisplayRect(PVxNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped) {
  Assert(Node != nullptr, "Node must not be nil.");
  Assert(Node != FRoot, "Node must not be the hidden root node.");
  TRect R{0, 0, 0, 0};
  if (!Node->Has(nsInitialized)) InitializeNode(Node);
  const int64_t Top = NodeTopAbsolute(Node);
  if (Top < 0) return R;
  const int32_t Height = GetNodeHeight(Node);
  const int32_t Width = static_cast<int32_t>(std::max<int64_t>(GetClientWidth(), FRangeX));
  int64_t Left = 0, Right = Width;
  const bool UseColumns = UsesColumns() && Column > NoColumn && FHeader->GetColumns()->IsValidColumn(Column);
  if (UseColumns) {
    int32_t CL, CR;
    FHeader->GetColumns()->GetColumnBounds(Column, CL, CR);
    Left = CL + FOffsetX;
    Right = CR - 1 + FOffsetX;
  } else {
    Left += FOffsetX;
    Right += FOffsetX;
    Column = UsesColumns() ? Column : NoColumn;
  }
  R.top = Clamp32(Top + FOffsetY);
  R.bottom = Clamp32(Top + FOffsetY + Height);
  R.left = Clamp32(Left);
  R.right = Clamp32(Right);
  if (!TextOnly) return R;

  const int32_t Offset = ContentLeft(Node, Column);
  TAlignment Alignment = FAlignment;
  TBiDiMode BiDi = FBiDiMode;
  if (UseColumns) {
    TVxTreeColumn* C = FHeader->GetColumns()->Items(Column);
    Alignment = C->GetAlignment();
    BiDi = C->GetBiDiMode();
  }
  const int32_t W = NodeWidth(Node, Column, Canvas());
  // Right-to-left cells lose the indentation and images on their right side, and left and right
  // alignment change places.
  if (BiDi != bdLeftToRight) {
    R.right -= Offset;
    if (Alignment == taLeftJustify)
      Alignment = taRightJustify;
    else if (Alignment == taRightJustify)
      Alignment = taLeftJustify;
  } else {
    R.left += Offset;
  }
  const int32_t Space = R.right - R.left;
  // Text of width 140 in a left-to-right space from 100 to 200 gives 100 to 240 unclipped and 100
  // to 200 clipped. Unclipped text that does not fit is placed at the side where reading starts.
  if (Unclipped) {
    if (Space < W) Alignment = BiDi != bdLeftToRight ? taRightJustify : taLeftJustify;
  } else if (W >= Space) {
    return R;
  }
  switch (Alignment) {
    case taRightJustify: R.left = R.right - W; break;
    case taCenter:
      // Text of width 40 between 10 and 110 gets 40 to 80.
      R.left = (R.left + R.right - W) / 2;
      R.right = R.left + W;
      break;
    default: R.right = R.left + W; break;
  }
  return R;
}

void TBaseVxTree::HitTestAt(int32_t X, int32_t Y, THitInfo& HitInfo, bool Relative) {
  HitInfo = THitInfo();
  const int64_t ExtentX = std::max<int64_t>(GetClientWidth(), FRangeX);
  const int64_t ExtentY = std::max<int64_t>(GetClientHeight(), FRangeY);
  if (X < 0) HitInfo.HitPositions.Include(hpToLeft);
  if (X > ExtentX) HitInfo.HitPositions.Include(hpToRight);
  if (Y < 0) HitInfo.HitPositions.Include(hpAbove);
  if (Y > ExtentY) HitInfo.HitPositions.Include(hpBelow);
  int64_t AX = X, AY = Y;
  if (Relative) {
    AX -= FOffsetX;
    AY -= FOffsetY;
  }
  // Outside the tree's extent the direction flags are the whole answer; no node or column is
  // looked up.
  if (!HitInfo.HitPositions.empty()) return;
  // AY is absolute by now, hence false for Relative; otherwise the scroll offset would be taken
  // off twice.
  HitInfo.HitNode = NodeAtPosition(0, AY, false, nullptr);
  if (HitInfo.HitNode && !HitInfo.HitNode->Has(nsInitialized)) InitializeNode(HitInfo.HitNode);
  int32_t CellLeft = 0, CellRight = static_cast<int32_t>(ExtentX);
  if (UsesColumns()) {
    TVxTreeColumns* Columns = FHeader->GetColumns();
    HitInfo.HitColumn = Columns->ColumnFromPosition(static_cast<int32_t>(AX));
    if (HitInfo.HitColumn >= 0) {
      Columns->GetColumnBounds(HitInfo.HitColumn, CellLeft, CellRight);
      if (HitAutoSpan(HitInfo, CellLeft, CellRight)) {}
    }
  } else {
    HitInfo.HitColumn = NoColumn;
  }
  if (!HitInfo.HitNode || HitInfo.HitColumn == InvalidColumn) {
    HitInfo.HitPositions.Include(hpNowhere);
    return;
  }
  HitInfo.HitPositions = {hpOnItem};
  TAlignment Alignment = FAlignment;
  TBiDiMode BiDi = FBiDiMode;
  if (HitInfo.HitColumn > NoColumn) {
    TVxTreeColumn* C = FHeader->GetColumns()->Items(HitInfo.HitColumn);
    Alignment = C->GetAlignment();
    BiDi = C->GetBiDiMode();
  }
  const int32_t CellX = static_cast<int32_t>(AX) - CellLeft;
  const int32_t CellWidth = CellRight - CellLeft;
  if (BiDi == bdLeftToRight)
    HitZonesLeftToRight(HitInfo, CellX, CellWidth, Alignment);
  else
    HitZonesRightToLeft(HitInfo, CellX, CellWidth, Alignment);
}

bool TBaseVxTree::HitAutoSpan(THitInfo& HitInfo, int32_t& Left, int32_t& Right) {
  if (!HasAutoOption(toAutoSpanColumns)) return false;
  TVxTreeColumns* Columns = FHeader->GetColumns();
  bool Changed = false;
  // A hit in an empty cell is credited to the nearest filled cell before it, and the left edge
  // moves along. The first visible column ends the search even when it is empty itself.
  while (HitInfo.HitColumn != Columns->GetFirstVisibleColumn() &&
         FireOnGetCellIsEmpty(HitInfo.HitNode, HitInfo.HitColumn)) {
    const TColumnIndex Prev = Columns->GetPreviousVisibleColumn(HitInfo.HitColumn);
    if (Prev < 0) break;
    HitInfo.HitColumn = Prev;
    Left -= Columns->Items(Prev)->GetWidth();
    Changed = true;
  }
  for (TColumnIndex Next = Columns->GetNextVisibleColumn(HitInfo.HitColumn);
       Next >= 0 && FireOnGetCellIsEmpty(HitInfo.HitNode, Next); Next = Columns->GetNextVisibleColumn(Next)) {
    Right += Columns->Items(Next)->GetWidth();
    Changed = true;
  }
  return Changed;
}

void TBaseVxTree::HitZonesLeftToRight(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment) {
  PVxNode Node = HitInfo.HitNode;
  const bool Main = HitInfo.HitColumn <= NoColumn || HitInfo.HitColumn == MainColumn();
  int32_t I = 0;
  if (Main) {
    I = static_cast<int32_t>(NodeLevel(Node) * FIndent);
    if (HasPaintOption(toShowRoot)) I += static_cast<int32_t>(FIndent);
  }
  if (Offset < I) {
    if (HasPaintOption(toShowButtons) && Node->Has(nsHasChildren) && Offset >= I - static_cast<int32_t>(FIndent))
      HitInfo.HitPositions.Include(hpOnItemButton);
    if (!HitInfo.HitPositions.Contains(hpOnItemButton)) HitInfo.HitPositions.Include(hpOnItemIndent);
    return;
  }
  // In report mode the other columns stay at plain hpOnItem, without icon or label zones.
  if (!Main && HasMiscOption(toReportMode)) return;
  I += FMargin;
  if (Main && HasMiscOption(toCheckSupport) && FCheckImages && Node->CheckType != chtNone) {
    I += FCheckImages->GetWidth() + 2;
    if (Offset < I) {
      HitInfo.HitPositions = {hpOnItem, hpOnItemCheckbox};
      return;
    }
  }
  bool Ghosted = false;
  int32_t Index = -1;
  if (FStateImages) {
    FireOnGetImageIndex(Node, ikState, HitInfo.HitColumn, Ghosted, Index);
    if (Index >= 0) {
      I += FStateImages->GetWidth() + 2;
      if (Offset < I) {
        HitInfo.HitPositions.Include(hpOnStateIcon);
        return;
      }
    }
  }
  Index = -1;
  if (FImages) {
    FireOnGetImageIndex(Node, ikNormal, HitInfo.HitColumn, Ghosted, Index);
    if (Index >= 0) {
      I += FImages->GetWidth() + 2;
      if (Offset < I) {
        HitInfo.HitPositions.Include(hpOnNormalIcon);
        return;
      }
    }
  }
  const int32_t W = NodeWidth(Node, HitInfo.HitColumn, Canvas());
  // Text wider than the space left fills it completely, so alignment no longer matters.
  if (W > Right - I) {
    HitInfo.HitPositions.Include(hpOnItemLabel);
    return;
  }
  switch (Alignment) {
    case taRightJustify: HitInfo.HitPositions.Include(Offset < Right - W ? hpOnItemLeft : hpOnItemLabel); break;
    case taCenter: {
      // Centred between the images and the cell edge, as in NodeDisplayRect: I 20, Right 120 and W
      // 40 put the label at 50 to 89.
      const int32_t C = (Right + I - W) / 2;
      HitInfo.HitPositions.Include(Offset < C ? hpOnItemLeft : Offset < C + W ? hpOnItemLabel : hpOnItemRight);
      break;
    }
    default: HitInfo.HitPositions.Include(Offset < I + W ? hpOnItemLabel : hpOnItemRight); break;
  }
}

void TBaseVxTree::HitZonesRightToLeft(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment) {
  // The mirror image: measured from the cell's right edge, alignment exchanged.
  if (Alignment == taLeftJustify)
    Alignment = taRightJustify;
  else if (Alignment == taRightJustify)
    Alignment = taLeftJustify;
  // In a cell 100 wide, offset 99 becomes 0 and offset 97 becomes 2.
  HitZonesLeftToRight(HitInfo, Right - 1 - Offset, Right, Alignment);
}

TRect TBaseVxTree::TreeExtentRect() {
  return TRect{0, 0, Clamp32(std::max<int64_t>(GetClientWidth(), FRangeX)),
               Clamp32(std::max<int64_t>(GetClientHeight(), FRangeY))};
}

// Visits the whole list of displayed nodes and may ask the image events for each, so the cost
// grows with the tree.
int32_t TBaseVxTree::WidestCellInColumn(TColumnIndex Column) {
  int32_t Result = 0;
  PVxNode Run = FirstVisibleNode();
  while (Run) {
    const int32_t W = ContentLeft(Run, Column) + FMargin + NodeWidth(Run, Column, Canvas());
    Result = std::max(Result, W);
    Run = NextVisibleNode(Run);
  }
  if (HasPaintOption(toShowVertGridLines)) ++Result;
  return Result;
}

bool TBaseVxTree::BringNodeIntoView(PVxNode Node, bool Center, bool Horizontally) {
  if (!Node || Node == FRoot) return false;
  for (PVxNode P = Node->Parent; P != FRoot; P = P->Parent)
    if (!P->Has(nsExpanded)) ToggleExpansion(P);
  const int64_t Top = NodeTopAbsolute(Node);
  if (Top < 0) return false;
  const TColumnIndex Column = UsesColumns() ? FFocusedColumn : NoColumn;
  TRect R = NodeDisplayRect(Node, Column, !HasMiscOption(toGridExtensions), false);
  // Vertical placement from the exact 64-bit position.
  const int64_t RTop = Top + FOffsetY;
  const int64_t RBottom = RTop + GetNodeHeight(Node);
  const int32_t CH = GetClientHeight();
  bool Result = false;
  if (RTop < 0) {
    // Puts the node's top at the upper edge: at offset -500 a node at 300 has RTop -200, and the
    // new offset is -300. Centring adds half the client height.
    SetOffsetY(FOffsetY - RTop + (Center ? CH / 2 : 0));
    Result = true;
  } else if (RBottom > CH || Center) {
    int64_t NewY = FOffsetY + (Center ? CH / 2 : CH) - RBottom;
    const bool HorzBarShown =
        (FScrollBarOptions->GetScrollBars() == ssHorizontal || FScrollBarOptions->GetScrollBars() == ssBoth) &&
        (FScrollBarOptions->GetAlwaysVisible() || GetClientWidth() < FRangeX);
    if (!UsesColumns() && !HorzBarShown && GetClientWidth() < FRangeX) NewY -= GetSystemMetrics(SM_CYHSCROLL);
    SetOffsetY(NewY);
    Result = true;
  }
  if (Horizontally && (R.right > GetClientWidth() || R.left < 0)) {
    // Moves the middle of the rectangle to the middle of the window; SetScrollOffset then limits
    // the offset.
    SetOffsetX(FOffsetX + GetClientWidth() / 2 - (static_cast<int64_t>(R.left) + R.right) / 2);
    Result = true;
  }
  return Result;
}

// ---------------------------------------------------------------------------------------
// Offsets and scroll bars.

void TBaseVxTree::SetOffsetX(int64_t Value) { SetScrollOffset(Value, FOffsetY, DefaultScrollUpdateFlags, nullptr); }
bool TBaseVxTree::SetOffsetY(int64_t Value) {
  return SetScrollOffset(FOffsetX, Value, DefaultScrollUpdateFlags, nullptr);
}

bool TBaseVxTree::SetScrollOffset(int64_t X, int64_t Y, TVxScrollFlags Options, const TRect* ClipRect) {
  // Offsets run from client size minus range up to 0: a client width of 400 and a range of 1000
  // allow -600 to 0. The inner minimum keeps content smaller than the window at 0 and the bounds
  // in order, as std::clamp requires.
  X = std::clamp<int64_t>(X, std::min<int64_t>(0, GetClientWidth() - FRangeX), 0);
  Y = std::clamp<int64_t>(Y, std::min<int64_t>(0, GetClientHeight() - FRangeY), 0);
  // This also ends the recursion: the scroll bar updates called below finish by setting the offset
  // again, and an unchanged value returns here.
  if (X == FOffsetX && Y == FOffsetY) return false;
  const int64_t DX = X - FOffsetX, DY = Y - FOffsetY;
  // Stored before anything is repainted or updated, since the scroll bar methods read the offsets
  // from these fields.
  FOffsetX = X;
  FOffsetY = Y;
  Application_CancelHint();
  if (FUpdateCount == 0 && HandleAllocated()) {
    if (Options & sfScrollClientArea) {
      // Existing pixels can be moved if part of the old content stays in view. A background
      // picture would be shifted along with them, so then the whole window is repainted.
      if (std::abs(DX) < GetClientWidth() && std::abs(DY) < GetClientHeight() &&
          !(HasPaintOption(toShowBackground) && FBackground && FBackground->GetGraphic())) {
        ScrollWindow(GetHandle(), static_cast<int>(DX), static_cast<int>(DY), ClipRect, ClipRect);
      } else {
        InvalidateRect(GetHandle(), nullptr, FALSE);
      }
    }
    if (Options & sfUpdateNonClient) {
      if (DX != 0) {
        if ((Options & sfRepaintHeader) && FHeader->GetOptions().Contains(hoVisible)) FHeader->Invalidate();
        if (!HasState(tsSizing) &&
            (FScrollBarOptions->GetScrollBars() == ssHorizontal || FScrollBarOptions->GetScrollBars() == ssBoth))
          UpdateHorizontalScrollBar(Options & sfRepaintScrollBars);
      }
      // While the user drags the thumb the bar is left alone, so it is not pulled from under the
      // mouse.
      if (DY != 0 && !HasState(tsSizing) && !HasState(tsThumbTracking)) {
        UpdateVerticalScrollBar(Options & sfRepaintScrollBars);
        // Without columns the horizontal range comes from the nodes in view, so vertical scrolling
        // can change it.
        if (!UsesColumns() && !HasState(tsRubberBandActive) &&
            (FScrollBarOptions->GetScrollBars() == ssHorizontal || FScrollBarOptions->GetScrollBars() == ssBoth))
          UpdateHorizontalScrollBar(Options & sfRepaintScrollBars);
      }
    }
    // The mouse may be over a different node now although it has not moved.
    POINT P;
    if (GetCursorPos(&P)) {
      ::ScreenToClient(GetHandle(), &P);
      const TRect CR = GetClientRect();
      if (P.x >= CR.left && P.x < CR.right && P.y >= CR.top && P.y < CR.bottom) UpdateHotNode(P.x, P.y);
    }
  }
  // Fires for a changed offset even during an update batch or without a window.
  FireOnScroll(DX, DY);
  return true;
}

int32_t TBaseVxTree::ScrollPosToBar(int64_t Pos, int64_t Range) const {
  // Scroll bars hold 32-bit values: taller ranges are scaled down.
  constexpr int64_t Limit = INT32_MAX / 2;
  if (Range <= Limit) return static_cast<int32_t>(Pos);
  // The divisor is rounded up so the result fits: a range of 3,000,000,000 gives 3, and the bar
  // ends at 1,000,000,000.
  return static_cast<int32_t>(Pos / ((Range + Limit - 1) / Limit));
}

int64_t TBaseVxTree::BarToScrollPos(int32_t Bar, int64_t Range) const {
  constexpr int64_t Limit = INT32_MAX / 2;
  if (Range <= Limit) return Bar;
  // Must get the same range as ScrollPosToBar. The remainder is lost on the way: with divisor 3,
  // position 1000 becomes 333 and comes back as 999.
  return static_cast<int64_t>(Bar) * ((Range + Limit - 1) / Limit);
}

void TBaseVxTree::RefreshScrollBars(bool DoRepaint) {
  if (!HandleAllocated()) return;
  UpdateHorizontalScrollBar(DoRepaint);
  UpdateVerticalScrollBar(DoRepaint);
}

void TBaseVxTree::UpdateVerticalScrollBar(bool DoRepaint) {
  if (FRoot->TotalHeight < FDefaultNodeHeight) FRoot->TotalHeight = FDefaultNodeHeight;
  // The hidden root's own height is part of its total but is not scrolled through.
  FRangeY = static_cast<int64_t>(FRoot->TotalHeight) - FRoot->NodeHeight;
  if (!HandleAllocated()) {
    // Setting the current offset again limits it to the new range, needed here after the tree has
    // become shorter.
    SetOffsetY(FOffsetY);
    return;
  }
  const TScrollStyle Bars = FScrollBarOptions->GetScrollBars();
  if (Bars != ssVertical && Bars != ssBoth) {
    ShowScrollBar(GetHandle(), SB_VERT, FALSE);
    SetOffsetY(FOffsetY);
    return;
  }
  const int32_t CH = GetClientHeight();
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  if (CH < FRangeY || FScrollBarOptions->GetAlwaysVisible()) {
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (FScrollBarOptions->GetAlwaysVisible()) Info.fMask |= SIF_DISABLENOSCROLL;
    Info.nMin = 0;
    Info.nMax = ScrollPosToBar(FRangeY, FRangeY);
    // Windows lets the thumb go up to nMax - nPage + 1. With range 1000 and client height 400, a
    // page of 401 gives 600, exactly the greatest scroll distance.
    Info.nPage = static_cast<UINT>(std::max(0, ScrollPosToBar(CH + 1, FRangeY)));
    Info.nPos = ScrollPosToBar(-FOffsetY, FRangeY);
    ShowScrollBar(GetHandle(), SB_VERT, TRUE);
    SetScrollInfo(GetHandle(), SB_VERT, &Info, DoRepaint);
  } else {
    Info.fMask = SIF_ALL;
    SetScrollInfo(GetHandle(), SB_VERT, &Info, FALSE);
    ShowScrollBar(GetHandle(), SB_VERT, FALSE);
  }
  // A scaled bar cannot hold the exact offset: keep ours unless the bar says otherwise.
  SetOffsetY(FOffsetY);
}

void TBaseVxTree::UpdateHorizontalScrollBar(bool DoRepaint) {
  if (UsesColumns()) {
    FRangeX = FHeader->GetColumns()->TotalWidth();
  } else {
    int64_t Widest = 0;
    int64_t Top = 0;
    // Just the nodes from the top of the view downwards are measured, so the range follows what is
    // in view. Top is a client coordinate and can be negative for a partly scrolled first node.
    PVxNode Run = NodeAtPosition(0, 0, true, &Top);
    const int32_t CH = GetHeight();
    while (Run) {
      const int64_t W = ContentLeft(Run, NoColumn) + NodeWidth(Run, NoColumn, Canvas()) + FMargin;
      Widest = std::max(Widest, W);
      Top += GetNodeHeight(Run);
      if (Top > CH) break;
      Run = NextVisibleNode(Run);
    }
    FRangeX = Widest;
  }
  if (!HandleAllocated()) {
    SetOffsetX(FOffsetX);
    return;
  }
  const TScrollStyle Bars = FScrollBarOptions->GetScrollBars();
  if (Bars != ssHorizontal && Bars != ssBoth) {
    ShowScrollBar(GetHandle(), SB_HORZ, FALSE);
    SetOffsetX(FOffsetX);
    return;
  }
  const int32_t CW = GetClientWidth();
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  if (CW < FRangeX || FScrollBarOptions->GetAlwaysVisible()) {
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (FScrollBarOptions->GetAlwaysVisible()) Info.fMask |= SIF_DISABLENOSCROLL;
    // Limited, not scaled as in the vertical bar, so horizontal bar positions are used as they
    // are.
    Info.nMax = Clamp32(FRangeX);
    Info.nPage = static_cast<UINT>(std::max(0, CW + 1));
    Info.nPos = Clamp32(-FOffsetX);
    ShowScrollBar(GetHandle(), SB_HORZ, TRUE);
    SetScrollInfo(GetHandle(), SB_HORZ, &Info, DoRepaint);
  } else {
    Info.fMask = SIF_ALL;
    SetScrollInfo(GetHandle(), SB_HORZ, &Info, FALSE);
    ShowScrollBar(GetHandle(), SB_HORZ, FALSE);
  }
  SetOffsetX(FOffsetX);
}

int32_t TBaseVxTree::HorzTrackPosition() {
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_TRACKPOS;
  if (HandleAllocated()) GetScrollInfo(GetHandle(), SB_HORZ, &Info);
  // Stays 0 from the initialization when there is no window.
  return Info.nTrackPos;
}

int32_t TBaseVxTree::VertTrackPosition() {
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_TRACKPOS;
  if (HandleAllocated()) GetScrollInfo(GetHandle(), SB_VERT, &Info);
  // In bar units: for a scaled range it has to go through BarToScrollPos before it is used as an
  // offset.
  return Info.nTrackPos;
}

// ---------------------------------------------------------------------------------------
// Invalidation.

TRect TBaseVxTree::InvalidateNodeRect(PVxNode Node) {
  TRect R{0, 0, 0, 0};
  if (FUpdateCount == 0 && HandleAllocated() && Node && Node != FRoot) {
    // NoColumn asks for the full row. If nothing was invalidated the returned rectangle is empty,
    // which RepaintNode relies on.
    R = NodeDisplayRect(Node, NoColumn, false, false);
    if (R.bottom > R.top) InvalidateRect(GetHandle(), &R, FALSE);
  }
  return R;
}

void TBaseVxTree::InvalidateFromNode(PVxNode Node) {
  if (FUpdateCount > 0 || !HandleAllocated()) return;
  // Null or the root stands for the whole tree.
  if (!Node || Node == FRoot) {
    InvalidateRect(GetHandle(), nullptr, FALSE);
    return;
  }
  if (!Node->Has(nsInitialized) || !Node->Has(nsVisible)) return;
  const TRect CR = GetClientRect();
  const int64_t Top = NodeTopAbsolute(Node);
  if (Top < 0) return;
  const int64_t ClientTop = Top + FOffsetY;
  if (ClientTop < CR.bottom) {
    // The cast cannot overflow: ClientTop is below CR.bottom here, and the maximum raises values
    // above the window to its top edge.
    TRect R{CR.left, static_cast<LONG>(std::max<int64_t>(ClientTop, CR.top)), CR.right, CR.bottom};
    InvalidateRect(GetHandle(), &R, FALSE);
  }
}

void TBaseVxTree::InvalidateColumnRect(TColumnIndex Column) {
  if (FUpdateCount > 0 || !HandleAllocated() || !UsesColumns() || !FHeader->GetColumns()->IsValidColumn(Column)) return;
  int32_t L, R;
  FHeader->GetColumns()->GetColumnBounds(Column, L, R);
  TRect CR = GetClientRect();
  CR.left = Clamp32(L + FOffsetX);
  CR.right = Clamp32(R + FOffsetX);
  InvalidateRect(GetHandle(), &CR, FALSE);
}

void TBaseVxTree::RepaintNode(PVxNode Node) {
  if (!Node || Node == FRoot || !HandleAllocated()) return;
  TRect R = InvalidateNodeRect(Node);
  // Paints at once instead of waiting for the next paint message. During an update batch the
  // rectangle is empty and nothing is drawn.
  if (R.bottom > R.top) RedrawWindow(GetHandle(), &R, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
}
