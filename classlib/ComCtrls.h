// A status line: panels side by side along the bottom of a form, each with a text and a
// width; the last panel takes what is left. A panel of width 0 is not drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Controls.h"

struct TStatusPanel {
  std::string Text;
  int32_t Width = 50;
};

class TStatusBar : public TCustomControl {
  KLV_CLASS(TStatusBar, TCustomControl)
 public:
  explicit TStatusBar(TComponent* AOwner);

  int32_t GetPanelCount() const { return static_cast<int32_t>(FPanels.size()); }
  // Makes Count panels (new ones empty, 50 pixels wide).
  void SetPanelCount(int32_t Count);
  const std::string& GetPanelText(int32_t Index) const { return FPanels.at(size_t(Index)).Text; }
  void SetPanelText(int32_t Index, const std::string& Text);
  int32_t GetPanelWidth(int32_t Index) const { return FPanels.at(size_t(Index)).Width; }
  void SetPanelWidth(int32_t Index, int32_t Width);
  // A panel's rectangle in client coordinates (empty for a panel of width 0).
  TRect PanelRect(int32_t Index);

 protected:
  void Paint() override;

 private:
  std::vector<TStatusPanel> FPanels;
};
