// The hint of the command bars: one window shared by every manager of the thread, shown a
// while after the mouse (or keyboard) selects an item, hidden after a longer while, and
// shown again at once while the selection moves from item to item. The managers' entries
// are TkdBarManager::UpdateHint and TkdBarManager::DisplayHint.
#pragma once

#include <string>

#include "bars/kdBarTypes.h"
#include "classlib/Controls.h"

// Delays of the hint, in milliseconds.
inline constexpr int kBarHintShowDelay = 1000;
inline constexpr int kBarHintHideDelay = 10000;
inline constexpr int kBarHintReshowPeriod = 400;
// How far below the cursor the hint hangs, and how far above it when it would leave the
// bottom of the work area.
inline constexpr int kBarHintCursorGap = 20;

class TkdBarHintWindow : public TCustomControl {
  KLV_CLASS(TkdBarHintWindow, TCustomControl)
 public:
  explicit TkdBarHintWindow(TComponent* AOwner);

  // Sizes the window to the text, places it at P (screen) inside the work area of P's
  // monitor and shows it topmost without taking the activation.
  void ActivateHint(POINT P, const std::string& Text, TkdBarManager* Manager);
  void HideHint();
  const std::string& GetHintText() const { return FText; }
  bool IsShowing() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  std::string FText;
};

// The shared window (none while no manager lives).
TkdBarHintWindow* BarHintWindow();
void CreateBarHintWindow();
void FreeBarHintWindow();
// The hint shows now (for tests and the toolbar windows' explicit hints).
bool BarHintVisible();
// A manager goes: its timers stop and its hint goes with it.
void ForgetBarHintManager(TkdBarManager* Manager);
