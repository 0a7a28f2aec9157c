/*
 * Gives panels, splitters, paint boxes, images, progress bars and timers their behaviour. Setters
 * that change how a control looks store the value and call Invalidate, and the drawing happens
 * later in Paint; panel setters that change the inset also call Realign. A splitter drag runs from
 * MouseDown, which finds the neighbour and fixes the limits, through MoveTo to MouseUp, and a
 * non-null FControl marks the drag as on. The timer's setters meet in UpdateTimer, which stops or
 * restarts the system timer from the current properties.
 */
#include "classlib/ExtCtrls.h"

#include <algorithm>

KLV_CLASS_IMPL(TPanel)
KLV_CLASS_IMPL(TSplitter)
KLV_CLASS_IMPL(TPaintBox)
KLV_CLASS_IMPL(TImage)
KLV_CLASS_IMPL(TTimer)
KLV_CLASS_IMPL(TProgressBar)

// ---------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csOpaque,          csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
}

// Realign is needed beside Invalidate because AdjustClientRect counts the bevel in its inset, so
// the children have to move too. SetAlignment affects the caption alone and goes without it.
void TPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(int32_t Value) {
  FBevelWidth = std::max(Value, 1);
  Realign();
  Invalidate();
}

void TPanel::SetBorderWidth(int32_t Value) {
  FBorderWidth = std::max(Value, 0);
  Realign();
  Invalidate();
}

void TPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Invalidate();
}

// The inset must equal the one DrawBevels arrives at, or children would cover the edge or leave a
// gap; bvSpace counts like a drawn bevel. With a border of 2, both bevels present and a bevel
// width of 1 it is 2 + 1 + 1 = 4 pixels a side.
void TPanel::AdjustClientRect(TRect& Rect) {
  int32_t Inset = FBorderWidth;
  if (FBevelOuter != bvNone) Inset += FBevelWidth;
  if (FBevelInner != bvNone) Inset += FBevelWidth;
  InflateRect(&Rect, -Inset, -Inset);
}

// Draws Width one-pixel rings from the outside in and shrinks R after each, so the caller gets
// back the rectangle inside the frame. The bottom and right strips run the full length while the
// top and left ones stop a pixel short, which gives the two shared corners to BottomRight.
static void Frame3D(HDC DC, RECT& R, TColor TopLeft, TColor BottomRight, int32_t Width) {
  HBRUSH Tl = CreateSolidBrush(ColorToRGB(TopLeft));
  HBRUSH Br = CreateSolidBrush(ColorToRGB(BottomRight));
  for (int32_t I = 0; I < Width; ++I) {
    RECT T{R.left, R.top, R.right - 1, R.top + 1};
    FillRect(DC, &T, Tl);
    RECT L{R.left, R.top, R.left + 1, R.bottom - 1};
    FillRect(DC, &L, Tl);
    RECT B{R.left, R.bottom - 1, R.right, R.bottom};
    FillRect(DC, &B, Br);
    RECT Rt{R.right - 1, R.top, R.right, R.bottom};
    FillRect(DC, &Rt, Br);
    InflateRect(&R, -1, -1);
  }
  DeleteObject(Tl);
  DeleteObject(Br);
}

TRect TPanel::DrawBevels() {
  HDC DC = FCanvas->GetHandle();
  RECT R = GetClientRect();
  auto Bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    if (Cut == bvSpace) {
      InflateRect(&R, -FBevelWidth, -FBevelWidth);
      return;
    }
    Frame3D(DC, R, Cut == bvLowered ? clBtnShadow : clBtnHighlight, Cut == bvLowered ? clBtnHighlight : clBtnShadow,
            FBevelWidth);
  };
  Bevel(FBevelOuter);
  InflateRect(&R, -FBorderWidth, -FBorderWidth);
  Bevel(FBevelInner);
  return R;
}

void TPanel::Paint() {
  HDC DC = FCanvas->GetHandle();
  RECT All = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->FillRect(All);
  RECT R = DrawBevels();
  if (FText.empty()) return;
  FCanvas->SetFont(FFont.get());
  FCanvas->GetBrush()->SetStyle(bsClear);
  FCanvas->TextRect(R, R.left, R.top, "");
  // DrawText goes straight to the device context, past the canvas, so the text colour and
  // background mode are set on it here. TRANSPARENT keeps the panel's face visible behind the
  // letters.
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FFont->GetColor()));
  UINT Flags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS;
  Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, Flags);
}

// ---------------------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  FAlign = alLeft;
  FWidth = 3;
  FHeight = 100;
  FCursor = crHSplit;
  FParentColor = true;
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The control can be destroyed in the middle of a drag. The FreeNotification call in MouseDown
  // brings the news here, and a null FControl makes the later mouse events leave it alone.
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

// A neighbour must be visible, share the alignment and touch the splitter exactly: for alLeft, a
// control spanning 0 to 100 matches a splitter whose FLeft is 100. The first match in the parent's
// order wins.
TControl* TSplitter::FindControl() const {
  if (!FParent) return nullptr;
  for (int32_t I = 0; I < FParent->GetControlCount(); ++I) {
    TControl* C = FParent->GetControl(I);
    if (C == this || !C->GetVisible() || C->GetAlign() != FAlign) continue;
    const TRect B = C->GetBoundsRect();
    bool Next = false;
    switch (FAlign) {
      case alLeft: Next = B.right == FLeft; break;
      case alRight: Next = B.left == FLeft + FWidth; break;
      case alTop: Next = B.bottom == FTop; break;
      case alBottom: Next = B.top == FTop + FHeight; break;
      default: break;
    }
    if (Next) return C;
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  FControl->FreeNotification(this);
  // Kept in the parent's coordinates, because the splitter moves along with the control it resizes
  // and X alone would be measured from a shifting origin.
  FDownPos = Horizontal() ? FLeft + X : FTop + Y;
  FStartSize = Horizontal() ? FControl->GetWidth() : FControl->GetHeight();
  // The room the others leave: the client size less every other control aligned the
  // same way (and the splitter itself), less MinSize for the remaining area.
  const TRect Client = FParent->GetClientRect();
  int32_t Room = Horizontal() ? RectWidth(Client) : RectHeight(Client);
  for (int32_t I = 0; I < FParent->GetControlCount(); ++I) {
    TControl* C = FParent->GetControl(I);
    if (C == FControl || !C->GetVisible()) continue;
    if (Horizontal() && (C->GetAlign() == alLeft || C->GetAlign() == alRight)) Room -= C->GetWidth();
    if (!Horizontal() && (C->GetAlign() == alTop || C->GetAlign() == alBottom)) Room -= C->GetHeight();
  }
  // A client width of 400 with a 3 pixel splitter and an 80 pixel control on the right leaves a
  // Room of 317, so a MinSize of 30 gives 287. The outer max keeps this from falling below
  // FMinSize in a cramped parent, since std::clamp in MoveTo needs its bounds in order.
  FMaxSize = std::max(Room - FMinSize, FMinSize);
}

void TSplitter::MoveTo(int32_t ParentPos) {
  if (!FControl) return;
  int32_t Delta = ParentPos - FDownPos;
  // A right or bottom control grows as the mouse moves towards smaller coordinates: 300 to 280 is
  // a Delta of -20, turned into 20 more pixels.
  if (FAlign == alRight || FAlign == alBottom) Delta = -Delta;
  int32_t NewSize = std::clamp(FStartSize + Delta, FMinSize, FMaxSize);
  bool Accept = true;
  OnCanResize(this, NewSize, Accept);
  if (!Accept) return;
  if (Horizontal())
    FControl->SetWidth(NewSize);
  else
    FControl->SetHeight(NewSize);
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (FControl && FControlState.Contains(csLButtonDown) && FResizeStyle != rsNone)
    MoveTo(Horizontal() ? FLeft + X : FTop + Y);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && FControl) {
    MoveTo(Horizontal() ? FLeft + X : FTop + Y);
    // Cleared before OnMoved, so the drag is already over when the handler runs. A click without
    // movement gets here too and fires OnMoved.
    FControl = nullptr;
    OnMoved(this);
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSplitter::Paint() {
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->FillRect(GetClientRect());
}

// ---------------------------------------------------------------------------------------
// TPaintBox and TImage

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
  FParentColor = true;
}

void TPaintBox::Paint() { OnPaint(this); }

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FWidth = 105;
  FHeight = 105;
  FPicture->OnChange = MakeEvent(this, &TImage::PictureChanged);
}

// FPicture is destroyed after this body, so the link is cut first to keep a late change from
// calling into a half-destroyed control.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TImage::SetStretch(bool Value) {
  FStretch = Value;
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  FCenter = Value;
  Invalidate();
}

void TImage::PictureChanged(TObject*) { Invalidate(); }

void TImage::Paint() {
  TGraphic* G = FPicture->GetGraphic();
  if (!G || G->GetEmpty()) return;
  if (FStretch) {
    FCanvas->StretchDraw(GetClientRect(), G);
  } else if (FCenter) {
    FCanvas->Draw((FWidth - G->GetWidth()) / 2, (FHeight - G->GetHeight()) / 2, G);
  } else {
    FCanvas->Draw(0, 0, G);
  }
}

// ---------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  if (FWindow) {
    if (FRunning) KillTimer(FWindow, 1);
    DeallocateHWnd(FWindow);
  }
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

// Kills the running timer before it looks at the properties, so a new interval starts counting
// afresh. The window is created the first time a timer is really needed and then kept until the
// destructor.
void TTimer::UpdateTimer() {
  if (FRunning) {
    KillTimer(FWindow, 1);
    FRunning = false;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (!FWindow) FWindow = AllocateHWnd(MakeEvent(this, &TTimer::WndProc));
  if (!SetTimer(FWindow, 1, FInterval, nullptr)) throw EOutOfResources("Not enough timers available");
  FRunning = true;
}

void TTimer::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER) {
    Timer();
    return;
  }
  Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

void TTimer::Timer() { FOnTimer(this); }

// ---------------------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 150;
  FHeight = 16;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
  FControlStyle.Include(csOpaque);
}

void TProgressBar::SetRange(int32_t AMin, int32_t AMax) {
  // Checked before anything is stored, so a refused range leaves the old one in force. Equal
  // bounds are allowed, and FilledWidth returns 0 for them.
  if (AMax < AMin) throw EInvalidOperation("Property value out of range");
  FMin = AMin;
  FMax = AMax;
  FPosition = std::clamp(FPosition, FMin, FMax);
  Invalidate();
}

void TProgressBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
}

int32_t TProgressBar::FilledWidth() const {
  const int32_t Inner = std::max(FWidth - 2, 0);
  if (FMax == FMin) return 0;
  // A 150 pixel bar has 148 pixels inside its edges, so position 50 of 0..100 gives 148 * 50 / 100
  // = 74. The product is formed in 64 bits because a wide range could push it past 32.
  return static_cast<int32_t>(static_cast<int64_t>(Inner) * (FPosition - FMin) / (FMax - FMin));
}

void TProgressBar::Paint() {
  HDC DC = FCanvas->GetHandle();
  RECT R = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(R);
  DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  RECT Fill{1, 1, 1 + FilledWidth(), FHeight - 1};
  FillRect(DC, &Fill, GetSysColorBrush(COLOR_HIGHLIGHT));
}
