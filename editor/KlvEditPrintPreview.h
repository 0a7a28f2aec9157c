// The print preview: one page of a printing component shown as the printer will print it,
// a sheet with a shadow on a workspace background, drawn by the printing component itself
// through a mapping of printer pixels to screen pixels. It fits the whole page, the page
// width or a percentage of the real size, scrolls, and moves page by page.
#pragma once

#include <cstdint>

#include "classlib/Controls.h"
#include "editor/KlvEditPrint.h"

class THintWindow;

enum TKlvPreviewScale { pscWholePage, pscPageWidth, pscUserScaled };

using TPreviewPageEvent = TDelegate<void(TObject* Sender, int32_t PageNumber)>;

class TKlvEditPrintPreview : public TCustomControl {
  KLV_CLASS(TKlvEditPrintPreview, TCustomControl)
 public:
  explicit TKlvEditPrintPreview(TComponent* AOwner);
  ~TKlvEditPrintPreview() override;

  // Lays the document out for this control and shows the current page again.
  void UpdatePreview();
  void FirstPage();
  void LastPage();
  void NextPage();
  void PreviousPage();
  // Prints every page, then lays out again.
  void Print();
  int32_t GetPageCount();
  int32_t GetPageNumber() const { return FPageNumber; }

  virtual void ScrollHorzTo(int32_t Value);
  virtual void ScrollVertTo(int32_t Value);
  virtual void UpdateScrollBars();
  virtual void SizeChanged();
  void ScrollHorzFor(int32_t Value) { ScrollHorzTo(FScrollPosX + Value); }
  void ScrollVertFor(int32_t Value) { ScrollVertTo(FScrollPosY + Value); }

  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TColor GetPageBGColor() const { return FPageBG; }
  void SetPageBGColor(TColor Value);
  TKlvEditPrint* GetKlvEditPrint() const { return FKlvEditPrint; }
  void SetKlvEditPrint(TKlvEditPrint* Value);
  TKlvPreviewScale GetScaleMode() const { return FScaleMode; }
  void SetScaleMode(TKlvPreviewScale Value);
  int32_t GetScalePercent() const { return FScalePercent; }
  void SetScalePercent(int32_t Value);
  bool GetShowScrollHint() const { return FShowScrollHint; }
  void SetShowScrollHint(bool Value) { FShowScrollHint = Value; }

  // The sheet's geometry on screen (client pixels, before scrolling) and the scroll
  // offsets (0 or negative).
  int32_t GetPageLeft() const { return FPageSize.x ? FPageLeft : 0; }
  int32_t GetPageTop() const { return FPageTop; }
  TPoint GetPageSize() const { return FPageSize; }
  TPoint GetVirtualSize() const { return FVirtualSize; }
  int32_t GetScrollPosX() const { return FScrollPosX; }
  int32_t GetScrollPosY() const { return FScrollPosY; }
  // The sheet rectangle as painted now.
  TRect SheetRect() const;
  // The page-number hint shown while the thumb is dragged in whole-page mode (nullptr
  // before its first use); one for the whole program.
  static THintWindow* ScrollHintWindow();

  TPreviewPageEvent OnPreviewPage;
  TNotifyEvent OnScaleChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Resize() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  // A click takes the focus, so the wheel scrolls this control.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  void PaintPaper();
  void WMHScroll(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void DoPreviewPage();
  void ShowPageHint(int32_t Page);
  void HidePageHint();
  int32_t ScreenPixelsPerInch(bool Horizontal) const;
  TPoint PhysicalSize() const;

  TBorderStyle FBorderStyle = bsSingle;
  TColor FPageBG = 16777215;
  TKlvEditPrint* FKlvEditPrint = nullptr;
  TKlvPreviewScale FScaleMode = pscUserScaled;
  int32_t FScalePercent = 100;
  bool FShowScrollHint = true;
  TPoint FVirtualSize{0, 0};
  int32_t FPageLeft = 12, FPageTop = 12;
  TPoint FPageSize{0, 0};
  int32_t FScrollPosX = 0, FScrollPosY = 0;
  int32_t FPageNumber = 1;
  int32_t FWheelAccumulator = 0;
};
