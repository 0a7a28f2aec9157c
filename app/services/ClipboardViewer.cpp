/*
 * Feeds clipboard changes into the history and settles what stays on the clipboard at exit. A
 * viewer remembers its own window and the next one in the chain: Join fills both, ChangeChain
 * follows later departures, and Leave clears both. DrawClipboard reads the text, looks for the
 * secret mark only when there is some, and then forwards the message. The question at exit
 * measures the clipboard as it is at that moment, not a captured copy.
 */
#include "app/services/ClipboardViewer.h"

#include <cstring>

#include "platform/ClipboardRead.h"
#include "platform/CodePages.h"

std::string ReadClipboardTextForHistory(HWND Window) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(Window)) return {};
  klv::platform::TCodePageFit Fit;
  const bool Read = klv::platform::ReadClipboardText1251(Fit);
  CloseClipboard();
  // A text with characters Windows-1251 lacks is not kept: inserted from the history it
  // would bring '?' in without a question (a paste of it asks).
  if (!Read || Fit.Unfit > 0) return {};
  return std::move(Fit.Text);
}

bool ClipboardMarkedSecret() {
  std::string Hint;
  if (klv::platform::ReadForeignClipboardBytes("x-kde-passwordManagerHint", Hint) != klv::platform::ClipboardRead::Ok)
    return false;
  while (!Hint.empty() && (Hint.back() == '\0' || Hint.back() == '\n' || Hint.back() == '\r')) Hint.pop_back();
  // Trailing NULs and line breaks are gone by now, so "secret\r\n" counts while "Secret" does not.
  return Hint == "secret";
}

void TClipboardViewer::Join(HWND Window) {
  if (FWindow) return;
  // Set before SetClipboardViewer, which tells the window of the clipboard at once: DrawClipboard
  // then already opens the clipboard with this window, while FNext is still null and nothing is
  // forwarded.
  FWindow = Window;
  FNext = SetClipboardViewer(Window);
}

void TClipboardViewer::Leave() {
  if (!FWindow) return;
  ChangeClipboardChain(FWindow, FNext);
  FWindow = nullptr;
  FNext = nullptr;
}

TClipboardHistory::TCapture TClipboardViewer::DrawClipboard(bool Active, time_t Now) {
  TClipboardHistory::TCapture Result = TClipboardHistory::TCapture::NoText;
  try {
    const std::string Text = ReadClipboardTextForHistory(FWindow);
    Result = FHistory.Capture(Text, Now, Active, !Text.empty() && ClipboardMarkedSecret());
  } catch (const std::exception&) {
    // A capture that fails (no memory for a huge text) loses that capture alone; the
    // chain is still served.
  }
  // Outside the try block, so a capture that threw still reaches the next viewer.
  if (FNext) SendMessage(FNext, WM_DRAWCLIPBOARD, 0, 0);
  return Result;
}

LRESULT TClipboardViewer::ChangeChain(HWND Removed, HWND After) {
  // The direct neighbour left, so its successor takes its place; any other departure concerns
  // windows further down and is passed on.
  if (Removed == FNext)
    FNext = After;
  else if (FNext)
    SendMessage(FNext, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(Removed), reinterpret_cast<LPARAM>(After));
  return 0;
}

bool ShouldAskToKeepClipboard(const TClipboardHistory& History, HWND Window) {
  return History.GetCheck().Active && History.AskToKeep(ReadClipboardTextForHistory(Window).size());
}

std::string KeepClipboardQuestion() {
  return Cp1251("Буфер обмена содержит большой фрагмент текста!\n\rОставить его для работы в других приложениях?");
}

klv::platform::ClipboardHandOver KeepClipboard(HWND Window, bool Keep) {
  if (Keep) return klv::platform::HandClipboardToManager();
  if (OpenClipboard(Window)) {
    EmptyClipboard();
    CloseClipboard();
  }
  return klv::platform::ClipboardHandOver::NotOurs;
}
