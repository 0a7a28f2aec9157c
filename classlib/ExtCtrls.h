// Panels, splitters, paint boxes, images and timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TPanelBevel = TBevelCut;
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeEvent = TDelegate<void(TObject* Sender, int32_t& NewSize, bool& Accept)>;

// A container with a bevelled edge and a centred caption (a status line, a tool area).
class TPanel : public TCustomControl {
  KLV_CLASS(TPanel, TCustomControl)
 public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int32_t GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  int32_t GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  // Children are aligned inside the bevels and the border.
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
  // Draws the bevels and returns the rectangle inside them.
  TRect DrawBevels();

 private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
};

// A bar that resizes the aligned control before it (left of an alLeft splitter, above an
// alTop one, right of an alRight one, below an alBottom one) when dragged. The control
// keeps at least MinSize, and so does the space left for the others.
class TSplitter : public TGraphicControl {
  KLV_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* AOwner);

  int32_t GetMinSize() const { return FMinSize; }
  void SetMinSize(int32_t Value) { FMinSize = Value > 0 ? Value : 1; }
  TResizeStyle GetResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
  bool GetAutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  // The control the splitter resizes now (nullptr when none lies next to it).
  TControl* FindControl() const;

  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Horizontal() const { return FAlign == alLeft || FAlign == alRight; }
  void MoveTo(int32_t ParentPos);
  int32_t FMinSize = 30;
  TResizeStyle FResizeStyle = rsUpdate;
  bool FAutoSnap = false;
  TControl* FControl = nullptr;  // resized during a drag
  int32_t FDownPos = 0;
  int32_t FStartSize = 0;
  int32_t FMaxSize = 0;
};

// A control that leaves its painting to OnPaint.
class TPaintBox : public TGraphicControl {
  KLV_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// Shows a picture (stretched to the control with Stretch, centred with Center).
class TImage : public TGraphicControl {
  KLV_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);

 protected:
  void Paint() override;
  void PictureChanged(TObject* Sender);

 private:
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
};

// Shows how far a task has come: Position between Min and Max as a filled bar.
class TProgressBar : public TCustomControl {
  KLV_CLASS(TProgressBar, TCustomControl)
 public:
  explicit TProgressBar(TComponent* AOwner);
  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }
  int32_t GetPosition() const { return FPosition; }
  int32_t GetStep() const { return FStep; }
  // Raises EInvalidOperation "Property value out of range" for Max < Min.
  void SetRange(int32_t AMin, int32_t AMax);
  void SetMin(int32_t Value) { SetRange(Value, FMax); }
  void SetMax(int32_t Value) { SetRange(FMin, Value); }
  // Kept within Min..Max.
  void SetPosition(int32_t Value);
  void SetStep(int32_t Value) { FStep = Value; }
  void StepIt() { SetPosition(FPosition + FStep); }
  void StepBy(int32_t Delta) { SetPosition(FPosition + Delta); }
  // The width of the filled part in pixels.
  int32_t FilledWidth() const;

 protected:
  void Paint() override;

 private:
  int32_t FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
};

// Fires OnTimer every Interval milliseconds while Enabled, from the message loop.
class TTimer : public TComponent {
  KLV_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  uint32_t GetInterval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);
  // True while a system timer runs for this object.
  bool Running() const { return FRunning; }

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);
  HWND FWindow = nullptr;
  bool FEnabled = true;
  bool FRunning = false;
  uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
};
