// The main window's side of the clipboard: the viewer chain that tells it of every change
// of the clipboard (on X, any program taking the CLIPBOARD), the capture into the history,
// and the question at exit about a large text copied here, which X would drop with the
// program unless a clipboard manager takes it.
#pragma once

#include <ctime>
#include <string>

#include "app/services/ClipboardHistory.h"
#include "platform/ClipboardManager.h"
#include "platform/win32.h"

// The clipboard's text (Windows-1251, CR LF breaks); empty when it holds none, cannot be
// opened, or holds characters Windows-1251 lacks (never kept as '?').
std::string ReadClipboardTextForHistory(HWND Window);
// Whether a password manager marked what another program put on the clipboard as secret
// (the form "x-kde-passwordManagerHint" holding "secret").
bool ClipboardMarkedSecret();

class TClipboardViewer {
 public:
  explicit TClipboardViewer(TClipboardHistory& History) : FHistory(History) {}
  ~TClipboardViewer() { Leave(); }
  TClipboardViewer(const TClipboardViewer&) = delete;
  TClipboardViewer& operator=(const TClipboardViewer&) = delete;

  // Joins the chain with the window (while it is created); the window is told at once.
  void Join(HWND Window);
  // Leaves the chain (while the window closes, before the history is cleared).
  void Leave();
  // WM_DRAWCLIPBOARD: captures the clipboard's text (every failure ignored) and passes the
  // message on to the next viewer in every case. Active: whether the program is the active
  // application. SameSecond tells the window to show the clipboard panel when CtrlC is on.
  TClipboardHistory::TCapture DrawClipboard(bool Active, time_t Now = std::time(nullptr));
  // WM_CHANGECBCHAIN: the answer (0).
  LRESULT ChangeChain(HWND Removed, HWND After);
  HWND GetNext() const { return FNext; }
  HWND GetWindow() const { return FWindow; }

 private:
  TClipboardHistory& FHistory;
  HWND FWindow = nullptr;
  HWND FNext = nullptr;
};

// At exit: whether to ask KeepClipboardQuestion (the clipboard holds a text of more than
// 500 characters and the last text captured was copied while the program was active).
bool ShouldAskToKeepClipboard(const TClipboardHistory& History, HWND Window);
// The question (Windows-1251); Yes and No.
std::string KeepClipboardQuestion();
// The answer: Yes hands what the program holds to the clipboard manager (NoManager when
// none runs: the text then goes with the program); No empties the clipboard (NotOurs).
klv::platform::ClipboardHandOver KeepClipboard(HWND Window, bool Keep);
