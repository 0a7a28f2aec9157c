// The hook chains of a thread: installed newest first, called in that order, with a
// hook removed while the chain runs skipped and swept away once no hook runs. A hook
// passes on to the next with CallNextHookEx, which follows the hook that is running.
#include <algorithm>
#include <atomic>

#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {
std::atomic<uintptr_t> g_nextHook{0x40000};

Hook* FindHook(ThreadQueue& q, HHOOK h) {
  for (auto& p : q.hooks)
    if (p->handle == h) return p.get();
  return nullptr;
}

void Sweep(ThreadQueue& q) {
  if (q.hookDepth > 0) return;
  q.hooks.erase(std::remove_if(q.hooks.begin(), q.hooks.end(), [](auto& p) { return p->removed; }), q.hooks.end());
}

// Calls the first live hook of `type` after position `from` (the chain runs newest first).
LRESULT CallFrom(ThreadQueue& q, size_t from, int type, int code, WPARAM wParam, LPARAM lParam) {
  for (size_t i = from; i < q.hooks.size(); ++i) {
    Hook* h = q.hooks[i].get();
    if (h->removed || h->type != type) continue;
    ++q.hookDepth;
    q.runningHooks.push_back(h->handle);
    LRESULT r = h->proc(code, wParam, lParam);
    q.runningHooks.pop_back();
    --q.hookDepth;
    Sweep(q);
    return r;
  }
  return 0;
}

}  // namespace

bool HaveHooks(ThreadQueue& q, int type) {
  for (auto& p : q.hooks)
    if (!p->removed && p->type == type) return true;
  return false;
}

LRESULT CallHooks(ThreadQueue& q, int type, int code, WPARAM wParam, LPARAM lParam) {
  return CallFrom(q, 0, type, code, wParam, lParam);
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc || idHook < WH_MSGFILTER || idHook > WH_MOUSE_LL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<ThreadQueue> q =
      !threadId || threadId == CurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto h = std::make_unique<Hook>();
  h->handle = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
  h->type = idHook;
  h->proc = proc;
  HHOOK handle = h->handle;
  q->hooks.insert(q->hooks.begin(), std::move(h));
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto q = CurrentQueue();
  Hook* h = FindHook(*q, hook);
  if (!h || h->removed) {
    SetLastError(1404);  // ERROR_INVALID_HOOK_HANDLE
    return FALSE;
  }
  h->removed = true;
  Sweep(*q);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto q = CurrentQueue();
  // As on Windows, the chain goes on after the hook that is running, whatever handle the
  // caller passes (many pass none); outside a hook, after the hook named.
  const HHOOK from = q->runningHooks.empty() ? hook : q->runningHooks.back();
  for (size_t i = 0; i < q->hooks.size(); ++i) {
    if (q->hooks[i]->handle == from) return CallFrom(*q, i + 1, q->hooks[i]->type, code, wParam, lParam);
  }
  return 0;
}

BOOL CallMsgFilter(LPMSG msg, int code) {
  auto q = CurrentQueue();
  if (!HaveHooks(*q, WH_MSGFILTER)) return FALSE;
  return CallHooks(*q, WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}
