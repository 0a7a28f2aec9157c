// The window in which trees show their hints and tooltips. The application's hint system
// creates it when a tree asks for it (THintInfo.HintWindowClass) and hands it the tree's
// TVxHintData. A classic hint is framed text in the hint font; a tooltip repeats a node's
// text in the tree's own font exactly over the node. The window casts a soft shadow and
// can fade or slide in.
#pragma once

#include <memory>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "treeview/VxTrees.h"

class TVxTreeHintWindow : public THintWindow {
  KLV_CLASS(TVxTreeHintWindow, THintWindow)
 public:
  explicit TVxTreeHintWindow(TComponent* AOwner);
  ~TVxTreeHintWindow() override;

  // The window's rectangle for the hint data in AData (a TVxHintData); empty when there is
  // nothing to show. The origin is where the window goes relative to the hint position.
  TRect CalcHintRectData(int32_t MaxWidth, const std::string& AHint, void* AData) override;
  // Shows the hint (calculated before) at R (screen coordinates), kept on the desktop; an
  // empty R cancels the application's hint.
  void ActivateHintData(const TRect& R, const std::string& AHint, void* AData) override;
  void ActivateHint(const TRect& R, const std::string& AHint) override;
  // While the window shows, keys and moves over frames do not close it.
  bool IsHintMsg(const MSG& Msg) override;
  // One step of a fade or slide; false stops the animation (the window went, is hidden,
  // or the tree asked to stop).
  bool AnimationStep(int32_t Step, int32_t StepSize, void* Data);
  // Paints the hint onto the window: Step 0 composes it first; StepSize below 1 paints it
  // whole, else Step is a fade's alpha (0 .. 255) or a slide's visible rows.
  void PaintHint(int32_t Step, int32_t StepSize);

  const TVxHintData& GetHintData() const { return FHintData; }
  int32_t GetTextHeight() const { return FTextHeight; }
  // The width of the shadow: only where blending is available.
  static int32_t ShadowSize();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintHintTo(HDC DC, int32_t Step, int32_t StepSize);
  void ComposeHint();
  // Reads the screen below the window; false when the display gives none.
  bool CaptureBackground(const TRect& ScreenRect);
  void Hidden();
  bool IsTooltip() const;

  TVxHintData FHintData;
  std::unique_ptr<TBitmap> FBackground;  // the screen under the window
  std::unique_ptr<TBitmap> FDrawBuffer;  // the finished hint
  std::unique_ptr<TBitmap> FTarget;      // where background, hint and shadow are blended
  int32_t FTextHeight = 0;
};

// Darkens the shadow strips below and right of a W x H hint (the hint itself covers
// (0, 0) .. (W - 5, H - 5)) in DC, which has a 32-bit DIB selected.
void CastHintShadow(HDC DC, int32_t W, int32_t H);
