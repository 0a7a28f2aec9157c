// Message queues: sending and posting, retrieval in priority order, timers, waiting,
// registered messages.
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/ModalLoop.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {
// Moves messages between threads and into window procedures. Posting and cross-thread sending push
// onto the target's ThreadQueue under that queue's mutex and then call SignalQueue; the owning
// thread takes them out through PeekInternal, which GetMessage, PeekMessage and WaitMessage share,
// and hands them on with DispatchMessage. A cross-thread send travels as a shared SentMessage
// record, and its sender goes on serving its own sent messages until Reply marks the record done.
// The global lock G().m guards the window lookups of the posting and sending paths and the
// registered names, while timers, quit state and cooked input are used without the queue mutex.
// Timer due times come from NowMs, which the test functions at the end can shift or freeze.
int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// A value of -1 in clockFrozenAt means the clock runs; zero or more is the instant at which it
// stopped. The offset is added in both cases, so a clock frozen at 5000 with an offset of 20 reads
// 5020 and AdvanceClock still moves it.
int64_t NowMs() {
  const int64_t Frozen = G().clockFrozenAt.load();
  return (Frozen >= 0 ? Frozen : SteadyMs()) + G().clockOffset.load();
}

// Keeps the low 32 bits, so the value wraps to zero after about 49.7 days. Compare two of these by
// unsigned difference, not by size.
DWORD MsgTime() { return static_cast<DWORD>(NowMs()); }

namespace {

// Serves the queue of whichever thread calls it, so a thread blocked on a handle can still answer
// a SendMessage from elsewhere.
void WaitHookServe() {
  auto q = CurrentQueue();
  ServeSentMessages(*q);
}

}  // namespace

// Cheap enough to call from each peek and each wait: call_once sets the hook a single time,
// whichever thread gets here first.
void InstallWaitHook() {
  static std::once_flag once;
  std::call_once(once, [] { klv::platform::SetWaitHook(WaitHookServe); });
}

namespace {

// A null filter takes everything, -1 takes just the messages without a window, and a window takes
// its own messages and those of windows that IsChild reports below it.
bool MatchesHwnd(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return h == nullptr;
  return h == filter || IsChild(filter, h);
}

// Zero for both ends means no filter. With min above max the range runs over the top: min 0xFFF0
// and max 0x10 accept 0xFFF5 and 5 but reject 0x100.
bool MatchesRange(UINT min, UINT max, UINT m) {
  if (min == 0 && max == 0) return true;
  if (min > max) return m >= min || m <= max;  // wrapped range
  return m >= min && m <= max;
}

// The first reply wins. ServeSentMessages calls this after the procedure returns, and the replied
// flag makes that call do nothing when ReplyMessage has already answered.
void Reply(SentMessage& sm, LRESULT r) {
  if (sm.replied) return;
  sm.replied = true;
  sm.result = r;
  if (sm.notify || !sm.sender) return;
  std::lock_guard<std::mutex> lk(sm.sender->m);
  // Set under the sender's queue mutex, because SendAcross tests it there before sleeping. Without
  // the lock the notification could fall between that test and the sleep and be lost. The result
  // is stored first, so it is there once done is seen.
  sm.done = true;
  sm.sender->cv.notify_all();
}

}  // namespace

// Call this without holding q.m: the function locks it, and std::mutex is not recursive. That is
// why the callers close their locked block first.
void SignalQueue(ThreadQueue& q, bool sent) {
  {
    std::lock_guard<std::mutex> lk(q.m);
    q.signaled = true;
  }
  q.cv.notify_all();
  // A queue that pumps the backend sleeps inside the backend, not on the condition variable, so
  // the notification above would not reach it.
  if (q.pumpsBackend) GetBackend().Wake();
  // The target may be blocked on a handle rather than on its queue. Posted messages can wait until
  // it looks at the queue again, but a sender is usually standing still for this one.
  if (sent) klv::platform::AlertThread(q.threadId);
}

// Runs the procedure between the two hook chains. A null or destroyed window gives 0 without
// calling hooks, and a window without a procedure falls back to DefWindowProc.
LRESULT CallProcRaw(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || w->destroyed) return 0;
  // A window procedure runs on the window's own thread only (other threads send).
  assert(!w->queue || w->threadId == CurrentThreadId());
  // The procedure may destroy its own window, yet w->hwnd is read again below for the second hook
  // chain, so the window is pinned for the whole call.
  Pin pin(w);
  auto q = CurrentQueue();
  if (HaveHooks(*q, WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, msg, w->hwnd};
    CallHooks(*q, WH_CALLWNDPROC, HC_ACTION, q->currentSend ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
  }
  LRESULT r = w->proc ? w->proc(w->hwnd, msg, wParam, lParam) : DefWindowProc(w->hwnd, msg, wParam, lParam);
  if (HaveHooks(*q, WH_CALLWNDPROCRET)) {
    // The hooks get a copy of the result. Changing it there does not alter what the caller
    // receives, since r itself is returned.
    CWPRETSTRUCT ret{r, lParam, wParam, msg, w->hwnd};
    CallHooks(*q, WH_CALLWNDPROCRET, HC_ACTION, q->currentSend ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
  }
  return r;
}

// Takes one message at a time and calls the procedure with the mutex released, because the
// procedure may post, send or peek and so lock the same queue again.
void ServeSentMessages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lk(q.m);
      if (q.sent.empty()) return;
      sm = q.sent.front();
      q.sent.pop_front();
    }
    // Calls nest: a procedure that sends to another thread serves further messages while it waits.
    // Restoring the previous record afterwards lets InSendMessage and ReplyMessage refer to the
    // outer message again.
    auto prev = q.currentSend;
    q.currentSend = sm;
    // The window may have gone since the message was queued, so the handle is looked up afresh. If
    // it no longer fits this thread, the reply is still made, with 0, and the sender is released.
    Window* w = FromHandle(sm->hwnd);
    LRESULT r = 0;
    if (w && w->threadId == q.threadId)
      r = sm->wide ? CallProcW(w, sm->msg, sm->wParam, sm->lParam) : CallProc(w, sm->msg, sm->wParam, sm->lParam);
    q.currentSend = prev;
    Reply(*sm, r);
  }
}

// Gives -1 when there are no timers and 0 when one is overdue. At time 1000, timers due at 1500
// and 1200 give 200; one due at 900 gives 0.
int64_t NextTimerDelay(ThreadQueue& q) {
  if (q.timers.empty()) return -1;
  int64_t now = NowMs();
  int64_t best = INT64_MAX;
  for (auto& t : q.timers) best = std::min(best, t.due - now);
  return std::max<int64_t>(0, best);
}

// Sleeps until a signal, a sent message, the next timer or the timeout, where a negative timeout
// means no limit. A limit of 500 with a timer due in 200 waits at most 200. Returning does not
// promise a message, so callers look again.
void WaitForQueue(ThreadQueue& q, int64_t timeoutMs) {
  PresentDirty(q);
  int64_t t = NextTimerDelay(q);
  if (t >= 0 && (timeoutMs < 0 || t < timeoutMs)) timeoutMs = t;
  if (q.pumpsBackend) {
    {
      // The backend wait does not test these two conditions, so they are checked before going in.
      // What arrives later gets through by way of Wake in SignalQueue.
      std::lock_guard<std::mutex> lk(q.m);
      if (q.signaled || !q.sent.empty()) return;
    }
    // The backend takes an int, so longer waits are cut to INT32_MAX; a negative timeout passes
    // through unchanged.
    GetBackend().WaitAndDispatch(timeoutMs > INT32_MAX ? INT32_MAX : static_cast<int>(timeoutMs));
    return;
  }
  std::unique_lock<std::mutex> lk(q.m);
  // Testing state rather than trusting the wake-up covers both spurious wake-ups and a signal
  // given before the wait began.
  auto ready = [&] { return q.signaled || !q.sent.empty(); };
  if (timeoutMs < 0)
    q.cv.wait(lk, ready);
  else
    q.cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready);
}

namespace {

// Peeks one message following the retrieval order: sent messages (served, never
// returned), posted messages, WM_QUIT, input, WM_PAINT, WM_TIMER.
bool PeekInternal(ThreadQueue& q, MSG* out, HWND hwnd, UINT min, UINT max, UINT flags) {
  InstallWaitHook();
  {
    std::lock_guard<std::mutex> lk(q.m);
    // Cleared before the search, not after it: a message that arrives while the search runs sets
    // the flag again, and the next WaitForQueue returns at once instead of sleeping past it.
    q.signaled = false;
  }
  // A zero timeout collects pending input without blocking.
  if (q.pumpsBackend) GetBackend().WaitAndDispatch(0);
  ServeSentMessages(q);
  {
    // Internal timers (caret, hover, repeats) run their procedure first and are never
    // returned; what they post is then found below.
    int64_t now = NowMs();
    // Runs due timers by due time, equal ones by seq. The loop ends because now is read once and
    // SetTimerInternal allows no period below 10 ms, so a timer that has run is due after now.
    for (;;) {
      Timer* due = nullptr;
      for (auto& t : q.timers)
        if (t.system && t.due <= now && (!due || t.due < due->due || (t.due == due->due && t.seq < due->seq))) due = &t;
      if (!due) break;
      // Rescheduled, and its fields copied out, before the procedure runs: that procedure may set
      // or kill timers, which changes the list that the due pointer refers to.
      due->due = now + due->period;
      TIMERPROC proc = due->proc;
      HWND th = due->hwnd;
      UINT_PTR id = due->id;
      proc(th, WM_TIMER, id, MsgTime());
    }
  }
  bool remove = (flags & PM_REMOVE) != 0;
  MSG m{};
  bool found = false;
  {
    std::lock_guard<std::mutex> lk(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (MatchesHwnd(hwnd, it->hwnd) && MatchesRange(min, max, it->message)) {
        m = *it;
        if (remove) q.posted.erase(it);
        found = true;
        break;
      }
    }
  }
  // Quitting is a flag, not an entry in the posted list, so a PM_NOREMOVE peek can report it
  // repeatedly until a removing peek clears it.
  if (!found && q.quit && MatchesRange(min, max, WM_QUIT)) {
    bool postedEmpty;
    {
      std::lock_guard<std::mutex> lk(q.m);
      // The whole posted list has to be empty, including messages that this filter passes over. A
      // quit requested between two posts is therefore delivered after both.
      postedEmpty = q.posted.empty();
    }
    if (postedEmpty) {
      m = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, MsgTime(), G().cursorPos};
      if (remove) q.quit = false;
      found = true;
    }
  }
  if (!found) {
    // Input: cook raw events until one matching message is at hand.
    for (;;) {
      // One raw event need not give a message that fits the filter. Those that do not fit stay in
      // cookedInput for a later peek, and the search starts over after each CookInput until that
      // reports nothing more.
      auto it = std::find_if(q.cookedInput.begin(), q.cookedInput.end(), [&](const MSG& x) {
        return MatchesHwnd(hwnd, x.hwnd) && MatchesRange(min, max, x.message);
      });
      if (it != q.cookedInput.end()) {
        m = *it;
        if (remove) q.cookedInput.erase(it);
        found = true;
        break;
      }
      if (!CookInput(q)) break;
    }
    // Runs for removed input alone, so looking with PM_NOREMOVE and then taking the same message
    // does not apply it twice.
    if (found && remove) InputThreadState(m, q);
  }
  if (!found && MatchesRange(min, max, WM_PAINT)) {
    // WM_PAINT is made up from the window's state, and PM_REMOVE takes nothing away. It keeps
    // coming back until the window is validated, normally by way of DispatchMessage.
    Window* w = FindWindowToPaint(q, hwnd);
    if (w) {
      m = MSG{w->hwnd, WM_PAINT, 0, 0, MsgTime(), G().cursorPos};
      found = true;
    }
  }
  if (!found) {
    int64_t now = NowMs();
    if (MatchesRange(min, max, WM_TIMER)) {
      Timer* due = nullptr;
      for (auto& t : q.timers) {
        // System timers are skipped here because their procedures were already run above.
        if (t.system || t.due > now || !MatchesHwnd(hwnd, t.hwnd)) continue;
        if (!due || t.due < due->due || (t.due == due->due && t.seq < due->seq)) due = &t;
      }
      if (due) {
        // The timer procedure travels in lParam, where DispatchMessage finds it and calls it
        // instead of the window procedure.
        m = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), MsgTime(), G().cursorPos};
        // One WM_TIMER however late: the next one is a full period from now.
        if (remove) due->due = now + due->period;
        found = true;
      }
    }
  }
  if (!found) return false;
  if (m.time == 0) m.time = MsgTime();
  // The hooks get the address of m and may change it. The copies into q.last and *out come
  // afterwards, so GetMessagePos and the caller see the changed message.
  if (HaveHooks(q, WH_GETMESSAGE))
    CallHooks(q, WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&m));
  q.last = m;
  *out = m;
  return true;
}

}  // namespace
}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  auto q = CurrentQueue();
  MSG m;
  if (!PeekInternal(*q, &m, hwnd, filterMin, filterMax, removeFlags)) {
    // A program that polls may never reach WaitForQueue, which presents before it sleeps, so an
    // empty peek presents as well.
    PresentDirty(*q);
    return FALSE;
  }
  if (msg) *msg = m;
  return TRUE;
}

// Returns FALSE for WM_QUIT and TRUE otherwise; there is no -1 result. A range that leaves out
// WM_QUIT goes on waiting even after PostQuitMessage.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  auto q = CurrentQueue();
  MSG m;
  while (!PeekInternal(*q, &m, hwnd, filterMin, filterMax, PM_REMOVE)) WaitForQueue(*q, -1);
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

// Leaves the message in the queue. After a wait, TRUE means just that something woke the thread,
// so the caller still has to peek.
BOOL WaitMessage() {
  auto q = CurrentQueue();
  MSG m;
  if (PeekInternal(*q, &m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
  WaitForQueue(*q, -1);
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageMarked(hwnd, msg, wParam, lParam, 0);
}

// The mark is stored in the message's lPrivate, where DispatchMessage tests it for the special
// kinds. A null hwnd posts to the calling thread.
BOOL klv::platform::user::PostMessageMarked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD mark) {
  if (hwnd == HWND_BROADCAST) {
    // The handles are copied so that the table lock is not held while posting. A window destroyed
    // in between fails its own post, and the broadcast still returns TRUE.
    std::vector<HWND> tops;
    {
      std::lock_guard<std::recursive_mutex> lk(G().m);
      for (Window* x : Desktop()->children) tops.push_back(x->hwnd);
    }
    for (HWND h : tops) PostMessageMarked(h, msg, wParam, lParam, mark);
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) {
    q = CurrentQueue();
  } else {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    Window* w = FromHandle(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  }
  if (!q) return FALSE;  // the desktop
  {
    std::lock_guard<std::mutex> lk(q->m);
    if (!q->alive) return FALSE;
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, MsgTime(), G().cursorPos, mark});
  }
  SignalQueue(*q, false);
  return TRUE;
}

// The message has no window: a peek finds it with a null or -1 filter, and DispatchMessage has no
// procedure to give it to. An unknown thread sets ERROR_INVALID_PARAMETER; a queue no longer alive
// fails without setting an error.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = threadId == CurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lk(q->m);
    if (!q->alive) return FALSE;
    q->posted.push_back(MSG{nullptr, msg, wParam, lParam, MsgTime(), G().cursorPos});
  }
  SignalQueue(*q, false);
  return TRUE;
}

// Sets state instead of queueing, so a second call before the quit is retrieved replaces the exit
// code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  q->quit = true;
  q->quitCode = exitCode;
  SignalQueue(*q, false);
}

namespace {

// Where a message to `hwnd` goes, read under the table lock: another thread may destroy
// the window (and free its object) at any moment, so callers of another thread keep only
// these copies, never the Window pointer. False for a handle that is not a window.
struct SendTarget {
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;  // null for the desktop
  Window* own = nullptr;               // the window, when it is the calling thread's
};
bool TargetOf(HWND hwnd, SendTarget* t) {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  Window* w = FromHandle(hwnd);
  if (!w) return false;
  t->threadId = w->threadId;
  t->queue = w->queue;
  if (w->threadId == CurrentThreadId()) t->own = w;
  return true;
}

// Sends to a window of another thread and waits, serving messages sent to this thread
// meanwhile. timeoutMs < 0: no limit. Returns false on timeout or when the target died.
bool SendAcross(HWND hwnd, const std::shared_ptr<ThreadQueue>& target, UINT msg, WPARAM wParam, LPARAM lParam,
                int64_t timeoutMs, LRESULT* result, bool notify, bool wide = false) {
  auto self = CurrentQueue();
  // Owned jointly with the target's queue, so the record outlives this call when the wait below
  // times out and the target takes it up later.
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->notify = notify;
  sm->wide = wide;
  // A notification keeps a null sender, which makes Reply return without waking anyone.
  if (!notify) sm->sender = self;
  {
    std::lock_guard<std::mutex> lk(target->m);
    if (!target->alive) return false;
    target->sent.push_back(sm);
  }
  SignalQueue(*target, true);
  if (notify) return true;
  // Uses the steady clock rather than NowMs, so a frozen test clock does not stop send timeouts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    ServeSentMessages(*self);
    std::unique_lock<std::mutex> lk(self->m);
    if (sm->done) break;
    // A message may have arrived after the serving above and before this lock. Going round again
    // serves it; sleeping instead could leave two threads that send to each other waiting forever.
    if (!self->sent.empty()) continue;
    auto pred = [&] { return sm->done || !self->sent.empty(); };
    if (timeoutMs < 0) {
      self->cv.wait(lk, pred);
    } else if (!self->cv.wait_until(lk, deadline, pred)) {
      sm->abandoned = true;
      sm->sender = nullptr;
      SetLastError(1460);  // ERROR_TIMEOUT
      return false;
    }
  }
  if (result) *result = sm->result;
  return true;
}

}  // namespace

namespace {

// SendMessage and SendMessageW: `wide` says in which form the text messages come.
LRESULT SendAs(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool wide) {
  // Sends to the top-level windows one after another, waiting for each answer in turn. The answers
  // are dropped and the result is 0.
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::recursive_mutex> lk(G().m);
      for (Window* x : Desktop()->children) tops.push_back(x->hwnd);
    }
    for (HWND h : tops) SendAs(h, msg, wParam, lParam, wide);
    return 0;
  }
  SendTarget t;
  if (!TargetOf(hwnd, &t)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window of the calling thread is called directly, past the queue. currentSend stays as it
  // was, so InSendMessage does not count this as a send from another thread.
  if (t.own) return wide ? CallProcW(t.own, msg, wParam, lParam) : CallProc(t.own, msg, wParam, lParam);
  if (!t.queue) return 0;  // the desktop has no thread of ours
  LRESULT r = 0;
  // When the send fails, r keeps its 0 and that is the result.
  SendAcross(hwnd, t.queue, msg, wParam, lParam, -1, &r, false, wide);
  return r;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendAs(hwnd, msg, wParam, lParam, false);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendAs(hwnd, msg, wParam, lParam, true);
}

// Returns 1 or 0 for success and hands the answer back through result, which stays untouched on
// failure. A window of the calling thread is called directly, so the timeout has no effect there.
// The unsigned timeout widens to 64 bits, so even its largest value does not turn negative and
// mean no limit.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           PDWORD_PTR result) {
  (void)flags;
  SendTarget t;
  if (!TargetOf(hwnd, &t)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT r = 0;
  if (t.own) {
    r = CallProc(t.own, msg, wParam, lParam);
  } else if (!t.queue || !SendAcross(hwnd, t.queue, msg, wParam, lParam, timeoutMs, &r, false)) {
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

// For the calling thread's own window the procedure has finished on return. For another thread the
// message joins the sent list, ahead of posted messages, and nobody waits.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SendTarget t;
  if (!TargetOf(hwnd, &t)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t.own) {
    CallProc(t.own, msg, wParam, lParam);
    return TRUE;
  }
  if (!t.queue) return FALSE;
  return SendAcross(hwnd, t.queue, msg, wParam, lParam, -1, nullptr, true);
}

BOOL InSendMessage() {
  auto q = CurrentQueue();
  return q->currentSend && !q->currentSend->notify;
}

DWORD InSendMessageEx(LPVOID) {
  auto q = CurrentQueue();
  if (!q->currentSend) return ISMEX_NOSEND;
  DWORD r = q->currentSend->notify ? ISMEX_NOTIFY : ISMEX_SEND;
  if (q->currentSend->replied) r |= ISMEX_REPLIED;
  return r;
}

// Frees the sender while the procedure carries on; what the procedure returns later is discarded
// by Reply. Refused outside a sent message, for a notification and after a first reply.
BOOL ReplyMessage(LRESULT result) {
  auto q = CurrentQueue();
  if (!q->currentSend || q->currentSend->replied || q->currentSend->notify) return FALSE;
  Reply(*q->currentSend, result);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // Has to come before the window check, because a thread timer has a procedure but no window.
  if ((msg->message == WM_TIMER || msg->message == 0x0118 /* WM_SYSTIMER */) && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, MsgTime());
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = FromHandle(msg->hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->threadId != CurrentThreadId()) return 0;
  if ((msg->lPrivate & kSessionEndMessage) && !TakeSessionEnd()) return 0;
  if (msg->message == WM_IME_COMPOSITION && (msg->lPrivate & kImeResultMessage)) TakeCommittedText(msg->hwnd);
  if (msg->message == WM_PAINT) {
    Pin pin(w);
    LRESULT r = CallProc(w, WM_PAINT, msg->wParam, msg->lParam);
    // A window procedure that never validates would get WM_PAINT forever.
    if (!w->destroyed && (!w->update.IsEmpty() || w->internalPaint || w->framePending)) {
      w->internalPaint = false;
      if (w->framePending) {
        // Cleared before WM_NCPAINT goes out, so a frame request raised by the procedure itself is
        // kept for the next paint.
        w->framePending = false;
        CallProc(w, WM_NCPAINT, 1, 0);
      }
      if (!w->update.IsEmpty()) {
        // Like Windows, erase what the procedure left and validate.
        PAINTSTRUCT ps;
        BeginPaint(w->hwnd, &ps);
        EndPaint(w->hwnd, &ps);
      }
    }
    return r;
  }
  if (msg->lPrivate & kWideMessage) return CallProcW(w, msg->message, msg->wParam, msg->lParam);
  return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

// Puts the same bits in both words: a posted message asked for with QS_POSTMESSAGE alone, which is
// 0x0008, gives 0x00080008.
DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  if (q->pumpsBackend) GetBackend().WaitAndDispatch(0);
  DWORD bits = 0;
  {
    std::lock_guard<std::mutex> lk(q->m);
    if (!q->posted.empty()) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
    // Raw events have not become messages yet, but they count as input just like the cooked ones
    // below.
    for (auto& r : q->rawInput) {
      if (r.kind == RawInput::Key || r.kind == RawInput::Text)
        bits |= QS_KEY;
      else if (r.action == input::MouseAction::Move)
        bits |= QS_MOUSEMOVE;
      else
        bits |= QS_MOUSEBUTTON;
    }
  }
  for (auto& m : q->cookedInput) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
      bits |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)
      bits |= QS_MOUSEMOVE;
    else
      bits |= QS_MOUSEBUTTON;
  }
  if (q->quit) bits |= QS_POSTMESSAGE;
  if (FindWindowToPaint(*q, nullptr)) bits |= QS_PAINT;
  int64_t now = NowMs();
  for (auto& t : q->timers)
    if (!t.system && t.due <= now) bits |= QS_TIMER;
  bits &= flags;
  return (bits << 16) | bits;
}

// Mouse moves are left out; keys and the remaining mouse input count.
BOOL GetInputState() { return (GetQueueStatus(QS_INPUT) & (QS_KEY | QS_MOUSEBUTTON)) != 0; }

// Returns WAIT_OBJECT_0 + count for input and the handle wait's own result for objects. Input is
// looked at first, so it wins when both are ready.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask, DWORD flags) {
  auto q = CurrentQueue();
  InstallWaitHook();
  auto start = std::chrono::steady_clock::now();
  bool waitAll = (flags & MWMO_WAITALL) != 0;
  for (;;) {
    ServeSentMessages(*q);
    DWORD status = GetQueueStatus(wakeMask);
    // Only input that arrived since the last look counts, unless MWMO_INPUTAVAILABLE.
    DWORD bits = (flags & MWMO_INPUTAVAILABLE) ? (status & 0xFFFF) : (status & 0xFFFF);
    if (bits && !waitAll) return WAIT_OBJECT_0 + count;
    if (count > 0) {
      DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
      if (r != WAIT_TIMEOUT) {
        // With MWMO_WAITALL the objects alone are not enough: matching input has to be there at
        // the same moment.
        if (waitAll && r == WAIT_OBJECT_0 && !(GetQueueStatus(wakeMask) & 0xFFFF)) {
          // all objects signalled but no input yet: keep waiting for input
        } else {
          return r;
        }
      }
    }
    int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (timeoutMs != INFINITE && elapsed >= timeoutMs) return WAIT_TIMEOUT;
    // Signalling a handle does not wake the queue wait, so handles are polled every 5 ms. With a
    // 20 ms limit and 17 ms gone, the slice is the smaller of 5 and 3. Without handles there is
    // nothing to poll.
    int64_t slice = count > 0 ? 5 : -1;
    if (timeoutMs != INFINITE) {
      int64_t left = static_cast<int64_t>(timeoutMs) - elapsed;
      slice = slice < 0 ? left : std::min(slice, left);
    }
    {
      std::lock_guard<std::mutex> lk(q->m);
      // A flag left set would make WaitForQueue return at once and turn this loop into a spin.
      q->signaled = false;
    }
    WaitForQueue(*q, slice);
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

// Coordinates are cut to 16 bits, and negative ones need sign extension by the reader: (-5, 10)
// gives 0x000AFFFB.
DWORD GetMessagePos() {
  auto q = CurrentQueue();
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(q->last.pt.x), static_cast<WORD>(q->last.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue()->last.time); }

LPARAM GetMessageExtraInfo() { return 0; }

// The id is 0xC000 plus the name's index, so the third name gets 0xC002. Entries must not be
// removed or reordered, or ids already handed out would change meaning. The 0x4000 limit keeps the
// last id at 0xFFFF.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  for (size_t i = 0; i < g.registeredMessages.size(); ++i)
    if (Cp1251SameText(g.registeredMessages[i], name)) return static_cast<UINT>(0xC000 + i);
  if (g.registeredMessages.size() >= 0x4000) return 0;
  g.registeredMessages.emplace_back(name);
  return static_cast<UINT>(0xC000 + g.registeredMessages.size() - 1);
}

LONG BroadcastSystemMessage(DWORD, LPDWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
  SendMessage(HWND_BROADCAST, msg, wParam, lParam);
  return 1;
}

// ---------------------------------------------------------------------------------------
// Timers

namespace klv::platform::user {

// Creates a timer or restarts the one with the same window, id and kind. A window's timers can be
// set from its own thread alone, since the timer list is used without a lock.
static UINT_PTR SetTimerInternal(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc, bool system) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->threadId != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  if (ms < 10) ms = 10;  // USER_TIMER_MINIMUM
  if (ms > 0x7FFFFFFF) ms = 0x7FFFFFFF;
  if (!hwnd) {
    // Thread timers get their own id unless an existing one is named.
    bool exists = id && std::any_of(q->timers.begin(), q->timers.end(),
                                    [&](const Timer& t) { return !t.hwnd && t.id == id && t.system == system; });
    if (!exists) {
      // Shared by all threads, so generated ids do not repeat between queues. The first one is
      // 0x7F01, because the counter is raised before use.
      static std::atomic<UINT_PTR> nextId{0x7F00};
      id = ++nextId;
    }
  }
  for (auto& t : q->timers) {
    // System and ordinary timers are kept apart, so both may use the same window and id. A
    // restarted timer keeps its seq and with it its place among timers due at the same moment.
    if (t.hwnd == hwnd && t.id == id && t.system == system) {
      t.period = ms;
      t.due = NowMs() + ms;
      t.proc = proc;
      // Zero means failure to the caller, so a window timer with id 0 reports 1 while it stays
      // stored under 0.
      return hwnd ? (id ? id : 1) : id;
    }
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.period = ms;
  t.due = NowMs() + ms;
  t.proc = proc;
  t.seq = ++q->timerSeq;
  t.system = system;
  q->timers.push_back(t);
  SignalQueue(*q, false);
  return hwnd ? (id ? id : 1) : id;
}

// The procedure must not be null: PeekInternal calls it without a check.
UINT_PTR SetSystemTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  return SetTimerInternal(hwnd, id, ms, proc, true);
}

void KillSystemTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.system && t.hwnd == hwnd && t.id == id; }),
                  q->timers.end());
}

// Removes system and ordinary timers alike, so none is left naming a dead window.
void KillWindowTimers(Window* w) {
  auto& v = w->queue->timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == w->hwnd; }), v.end());
}

}  // namespace klv::platform::user

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  return SetTimerInternal(hwnd, id, elapseMs, proc, false);
}

// Finds ordinary timers only, so a program cannot stop a system timer that has the same id. A
// thread timer needs the id that SetTimer returned.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  auto& v = q->timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return !t.system && t.hwnd == hwnd && t.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Test support

namespace klv::platform::test {

void AdvanceClock(int64_t ms) { klv::platform::user::G().clockOffset += ms; }

void FreezeClock(bool frozen) {
  auto& g = klv::platform::user::G();
  const int64_t now = klv::platform::user::SteadyMs();
  if (frozen) {
    int64_t running = -1;
    // Exchanges only if the clock is running, so freezing twice keeps the first instant.
    g.clockFrozenAt.compare_exchange_strong(running, now);
  } else if (const int64_t at = g.clockFrozenAt.exchange(-1); at >= 0) {
    // Frozen at 1000 and released at 1500, the offset drops by 500 and the clock reads 1000 again.
    g.clockOffset += at - now;  // goes on from where it stopped: never backwards, no jump
  }
}

// Counts the messages dispatched. The one that ends the loop has already been removed from the
// queue, but it is neither dispatched nor counted.
int PumpMessages() {
  int n = 0;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (klv::platform::EndsModalLoop(m)) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

}  // namespace klv::platform::test
