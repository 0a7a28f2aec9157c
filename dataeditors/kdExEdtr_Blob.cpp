/*
 * Shows a memo or picture blob in a drop-down window next to its editor and writes the edited
 * value back. The editor holds the value as a byte string; DropDown hands settings and value to
 * the popup, places it and shows it. Closing stores the memo text, reports the popup's size and
 * may raise OnSave, which makes the editor read the popup back into its byte string. Whether that
 * save happens depends on the modified state and on FSaved, so the order in which closing code
 * sets them matters. OLE and plain blobs get an icon and a button but no popup.
 */
#include <algorithm>

#include "classlib/Dialogs.h"
#include "classlib/Jpeg.h"
#include "classlib/Menus.h"
#include "classlib/PngImage.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdEdLib.h"
#include "dataeditors/kdExEdtr.h"
#include "lookandfeel/kdCommon.h"
#include "platform/win32_kernel.h"
#include "platform/win32_richedit.h"

KLV_CLASS_IMPL(TkdBlobEditViewData)
KLV_CLASS_IMPL(TCustomkdBlobPopup)
KLV_CLASS_IMPL(TkdInplaceBlobEdit)
KLV_CLASS_IMPL(TkdBlobEdit)

namespace {
int32_t Wd(const TRect& R) { return R.right - R.left; }
int32_t Ht(const TRect& R) { return R.bottom - R.top; }

// Measures on the screen DC, so no window of the popup has to exist yet. The previous font is
// selected back before the DC is released, so the shared DC does not keep a font that belongs to a
// control.
TSize TextSize(HFONT Font, const std::string& S) {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz;
}

// The button numbers used throughout the popup: 0 is OK, 1 is Cancel, and 2 (or any other number)
// is Close. The literals stand in while the shared resources do not exist.
std::string Caption(int32_t Button) {
  TkdExEdtrResources* R = kdExEdtrResources();
  switch (Button) {
    case 0: return R ? R->OKCaption : "&OK";
    case 1: return R ? R->CancelCaption : "&Cancel";
    default: return R ? R->CloseCaption : "&Close";
  }
}

// For measuring only: "&Cancel" is drawn with an underlined C, so the ampersand must not add to
// the width.
std::string WithoutAmpersand(std::string S) {
  S.erase(std::remove(S.begin(), S.end(), '&'), S.end());
  return S;
}
}  // namespace

// The popup's memo: the memo editor's text control, borderless inside the popup. The
// popup's keys come first (Escape closes instead of reverting the text); losing the focus
// to anything outside the popup closes it (which saves with AlwaysSaveText, as any close
// but Cancel does).
class TkdBlobMemo : public TCustomkdMemo {
 public:
  explicit TkdBlobMemo(TCustomkdBlobPopup* Popup) : TCustomkdMemo(Popup), FPopup(Popup) {
    GetStyle()->SetBorderStyle(xbsNone);
  }

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (FPopup->PopupKey(Key, Shift)) return;
    TCustomkdMemo::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    const TkdBlobPopupSettings& S = FPopup->GetSettings();
    // Ctrl+Enter's line feed while OK is shown (that key closes with OK), and tabs the
    // memo does not take, type nothing.
    if ((Key == '\n' && !FPopup->GetReadOnly()) || (Key == '\t' && !S.WantTabs)) {
      Key = 0;
      return;
    }
    TCustomkdMemo::KeyPress(Key);
  }
  void Dispatch(TMessage& Message) override;

 private:
  TCustomkdBlobPopup* FPopup;
};

// The base handles the focus loss before the popup is closed. WParam names the window that gains
// the focus; it can be null, which counts as outside and closes the popup. The visibility test
// keeps a popup that is already hidden from being closed a second time.
void TkdBlobMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_CONTEXTMENU && FPopup->ShowContextMenu(Message.LParam)) {
    Message.Result = 1;
    return;
  }
  TCustomkdMemo::Dispatch(Message);
  if (Message.Msg != WM_KILLFOCUS || FPopup->InModalState()) return;
  HWND To = reinterpret_cast<HWND>(Message.WParam);
  if (FPopup->HandleAllocated() && (To == FPopup->GetHandle() || IsChild(FPopup->GetHandle(), To))) return;
  if (FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle())) FPopup->ClosePopup();
}

// The icons come in pairs, the empty one just before the filled one: 0/1 for a blob, 2/3 for a
// memo, 4/5 for a picture, 6/7 for OLE. An empty picture therefore gives 5 - 1 = 4.
int32_t BlobIconIndex(TkdBlobEditKind Kind, bool Empty) {
  int32_t I = 1;
  switch (Kind) {
    case bekMemo: I = 3; break;
    case bekPict: I = 5; break;
    case bekOle: I = 7; break;
    case bekBlob: I = 1; break;
  }
  return Empty ? I - 1 : I;
}

// Example: work area 0,0 to 1000,800, editor 700,600 to 900,620, wanted size 400 x 300. To the
// right 700 + 400 passes 1000, and 300 is less than 900, so X becomes 900 - 400 = 500. Below there
// are 180 pixels and above 600, so Y becomes 600 - 300 = 300. The popup covers 500,300 to 900,600
// and its sizing corner is 0.
TkdBlobPlacement PlaceBlobPopup(const TRect& E, const TRect& Work, int32_t W, int32_t H, int32_t MinW, int32_t MinH) {
  TkdBlobPlacement R;
  const int32_t Below = Work.bottom - E.bottom, Above = E.top - Work.top;
  const int32_t Avail = std::max(Below, Above);
  W = std::min(std::max(W, MinW), Wd(Work));
  // The room on the larger side is applied last, so it wins over the minimum: the popup can end up
  // lower than MinH, but not higher than the space it may open into.
  H = std::min(std::max(H, MinH), Avail);
  int32_t X = E.left, Y = E.bottom;
  bool Right = false, Up = false;
  // Wider than the editor and past the right edge: aligned to the editor's right edge
  // when that leaves less hanging over.
  if (W > Wd(E) && X + W > Work.right && std::abs(Work.right - E.left) < std::abs(E.right - Work.left)) {
    X = E.right - W;
    Right = true;
  }
  if (Y + H > Work.bottom && std::abs(Below) < std::abs(Above)) {
    Y = E.top - H;
    Up = true;
  }
  R.Bounds = TRect{X, Y, X + W, Y + H};
  // Corner numbers: 0 top left, 1 top right, 2 bottom left, 3 bottom right. It is the corner away
  // from the edges that line up with the editor, so dragging it leaves the popup attached. The
  // other methods decode it as "below 2 is top" and "1 or 3 is right".
  R.SizingCorner = Up ? (Right ? 0 : 1) : (Right ? 2 : 3);
  return R;
}

// ---------------------------------------------------------------------------------------
// TCustomkdBlobPopup

// The picture view: draws the picture fitted or at its size shifted by the popup's scroll
// offsets, and scrolls; the keys stay with the popup.
class TkdBlobPictureView : public TCustomControl {
 public:
  explicit TkdBlobPictureView(TCustomkdBlobPopup* Popup) : TCustomControl(Popup), FPopup(Popup) {}

 protected:
  // The window starts with both scroll bars; UpdatePictureScrollBars then shows or hides each of
  // them to suit the picture.
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_HSCROLL | WS_VSCROLL;
  }
  // The background is filled before the test for an empty picture, so a picture that was just
  // deleted leaves no pixels behind. An offset of 30,10 draws the picture at -30,-10, which brings
  // that point to the view's top left.
  void Paint() override {
    TCanvas* C = GetCanvas();
    const TRect R = GetClientRect();
    C->GetBrush()->SetColor(FPopup->GetColor());
    C->FillRect(R);
    TPicture* P = FPopup->FPicture.get();
    if (!P || IsEmptyPicture(P)) return;
    if (FPopup->FSettings.AutoSize) {
      C->StretchDraw(GraphicEditPictureRect(R, P->GetWidth(), P->GetHeight(), true, false), P->GetGraphic());
    } else {
      const TPoint O = FPopup->FScrollOffset;
      C->Draw(-O.x, -O.y, P->GetGraphic());
    }
  }
  void Resize() override {
    TCustomControl::Resize();
    FPopup->UpdatePictureScrollBars();
  }
  // A click gives the focus to the popup window, because its KeyDown and KeyPress carry the
  // picture's keyboard commands.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (FPopup->HandleAllocated()) ::SetFocus(FPopup->GetHandle());
  }
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_HSCROLL:
      case WM_VSCROLL: Scroll(Message.Msg == WM_HSCROLL, LOWORD(Message.WParam)); return;
      case WM_CONTEXTMENU:
        if (FPopup->ShowContextMenu(Message.LParam)) {
          Message.Result = 1;
          return;
        }
        break;
      default: break;
    }
    TCustomControl::Dispatch(Message);
  }

 private:
  // Pos may leave the valid range here, as with SB_BOTTOM, which asks for the full picture size:
  // ScrollPictureTo clamps it. The horizontal codes for left and right have the same values as the
  // up and down codes, so one switch serves both bars. Codes not listed, such as the end of
  // scrolling, change nothing.
  void Scroll(bool Horizontal, int32_t Code) {
    TPicture* P = FPopup->FPicture.get();
    if (!P || FPopup->FSettings.AutoSize) return;
    const int32_t Client = Horizontal ? GetClientWidth() : GetClientHeight();
    const int32_t Size = Horizontal ? P->GetWidth() : P->GetHeight();
    const int32_t Line = GetSystemMetrics(Horizontal ? SM_CXVSCROLL : SM_CYHSCROLL);
    const TPoint O = FPopup->FScrollOffset;
    int32_t Pos = Horizontal ? O.x : O.y;
    switch (Code) {
      case SB_LINEUP: Pos -= Line; break;
      case SB_LINEDOWN: Pos += Line; break;
      case SB_PAGEUP: Pos -= Client; break;
      case SB_PAGEDOWN: Pos += Client; break;
      case SB_TOP: Pos = 0; break;
      case SB_BOTTOM: Pos = Size; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        // The thumb position is read from the bar because the scroll message carries just 16 bits
        // of it. With a picture of 1000 and a view of 200, a track position of 401 gives 402; 1000
        // - 402 - 200 = 398 is at least 200, so it is rounded down to 400. At 700 the result stays
        // 701, and near the end the extra 1 is removed by the clamp in ScrollPictureTo.
        SCROLLINFO Si{};
        Si.cbSize = sizeof Si;
        Si.fMask = SIF_TRACKPOS;
        GetScrollInfo(GetHandle(), Horizontal ? SB_HORZ : SB_VERT, &Si);
        Pos = Si.nTrackPos + 1;
        // Whole steps of 4 while the end is more than a view away.
        if (Size - Pos - Client >= Client) Pos &= ~3;
        break;
      }
      default: return;
    }
    if (Horizontal)
      FPopup->ScrollPictureTo(Pos, O.y);
    else
      FPopup->ScrollPictureTo(O.x, Pos);
  }

  TCustomkdBlobPopup* FPopup;
};

// The memo and the picture view share the same area, and LayoutContent shows one of them according
// to the blob kind. LayoutContent returns early while either is missing, so a resize that arrives
// during construction finds nothing to lay out.
TCustomkdBlobPopup::TCustomkdBlobPopup(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {
  FIsPopup = true;
  FMemo = new TkdBlobMemo(this);
  FMemo->SetParent(this);
  FMemo->SetWantReturns(true);
  FMemo->SetWantTabs(true);
  FMemo->SetSelectionBar(true);
  FMemo->OnChange = MakeEvent(this, &TCustomkdBlobPopup::MemoChange);
  FPictureView = new TkdBlobPictureView(this);
  FPictureView->SetParent(this);
  FPictureView->SetVisible(false);
  SetBounds(0, 0, 185, 89);
}

TCustomkdBlobPopup::~TCustomkdBlobPopup() = default;

// The picture is made on first use, so code that reads FPicture directly has to allow for null.
// From then on its change event leads to PictureChanged.
TPicture* TCustomkdBlobPopup::GetPicture() {
  if (!FPicture) {
    FPicture = std::make_unique<TPicture>();
    FPicture->OnChange = MakeEvent(this, &TCustomkdBlobPopup::PictureChanged);
  }
  return FPicture.get();
}

void TCustomkdBlobPopup::SetSettings(const TkdBlobPopupSettings& Value) {
  FSettings = Value;
  // Each setting the memo keeps in its window style re-creates the window only when it
  // changes (text and modified state survive).
  FMemo->SetCharCase(Value.CharCase);
  FMemo->SetHideScrollBars(Value.HideScrollBars);
  FMemo->SetMaxLength(Value.MaxLength);
  FMemo->SetOEMConvert(Value.OEMConvert);
  FMemo->SetScrollBars(Value.ScrollBars);
  FMemo->SetSelectionBar(Value.SelectionBar);
  FMemo->SetWantReturns(Value.WantReturns);
  FMemo->SetWantTabs(Value.WantTabs);
  FMemo->SetWordWrap(Value.WordWrap);
  // AutoSize may have changed, and it decides whether the picture view scrolls; for a picture the
  // layout also works out the scroll bars again.
  LayoutContent();
}

// FInternalChange is set for the whole load, so PictureChanged refreshes the view without marking
// the popup modified; the scoped value restores it when an exception leaves too. Bytes that are no
// valid graphic leave an empty picture, cleared while the flag still holds, and the exception goes
// on to the caller.
void TCustomkdBlobPopup::LoadPictureValue(const TkdGraphicClassProvider& Provider, std::string_view Bytes) {
  TPicture* P = GetPicture();
  TScopedValue<bool> Internal(FInternalChange, true);
  FScrollOffset = TPoint{0, 0};
  try {
    LoadPictureFromBytes(P, Provider, Bytes);
  } catch (const EInvalidGraphic&) {
    P->SetGraphic(nullptr);
    throw;
  }
}

// The transparency is set only where it differs from the wanted one, so a change event raised by
// that very call finds nothing more to set.
void TCustomkdBlobPopup::PictureChanged(TObject*) {
  // A forced transparency holds for every picture the popup gets.
  if (FSettings.Transparency != gtDefault && !IsEmptyPicture(FPicture.get()) &&
      FPicture->GetGraphic()->GetTransparent() != (FSettings.Transparency == gtTransparent))
    FPicture->GetGraphic()->SetTransparent(FSettings.Transparency == gtTransparent);
  UpdatePictureScrollBars();
  if (FPictureView) FPictureView->Invalidate();
  // A load from the editor still needs the scroll bars and the repaint above, but it is not an
  // edit: the modified state and OnChanged are left alone.
  if (FInternalChange) return;
  FModified = true;
  Changed();
}

void TCustomkdBlobPopup::UpdatePictureScrollBars() {
  if (!FPictureView || !FPictureView->HandleAllocated()) return;
  const HWND H = FPictureView->GetHandle();
  // When there is nothing to scroll, the picture counts as 0 x 0. The code below then hides both
  // bars and resets the offsets to 0 without a separate branch.
  const bool Scrolls = FBlobKind == bekPict && !FSettings.AutoSize && FPicture && !IsEmptyPicture(FPicture.get());
  const int32_t PW = Scrolls ? FPicture->GetWidth() : 0, PH = Scrolls ? FPicture->GetHeight() : 0;
  // A bar shows only for a side the picture overflows; the other side's bar takes room.
  const int32_t FullW = FPictureView->GetWidth(), FullH = FPictureView->GetHeight();
  bool HBar = PW > FullW, VBar = PH > FullH;
  HBar = HBar || (VBar && PW > FullW - GetSystemMetrics(SM_CXVSCROLL));
  VBar = VBar || (HBar && PH > FullH - GetSystemMetrics(SM_CYHSCROLL));
  ShowScrollBar(H, SB_HORZ, HBar);
  ShowScrollBar(H, SB_VERT, VBar);
  // The client size is read after the bars are shown or hidden, since they change it. When the
  // picture is smaller than the view the inner minimum is negative, and the outer maximum turns it
  // into 0.
  const int32_t CW = FPictureView->GetClientWidth(), CH = FPictureView->GetClientHeight();
  FScrollOffset.x = std::max(0, std::min(FScrollOffset.x, PW - CW));
  FScrollOffset.y = std::max(0, std::min(FScrollOffset.y, PH - CH));
  SCROLLINFO Si{};
  Si.cbSize = sizeof Si;
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // Windows limits the thumb to nMax - nPage + 1. For a picture 300 wide in a view of 200 that is
  // 299 - 200 + 1 = 100, the same limit as the clamp on the offset above.
  if (HBar) {
    Si.nMax = PW - 1;
    Si.nPage = static_cast<UINT>(CW);
    Si.nPos = FScrollOffset.x;
    SetScrollInfo(H, SB_HORZ, &Si, TRUE);
  }
  if (VBar) {
    Si.nMax = PH - 1;
    Si.nPage = static_cast<UINT>(CH);
    Si.nPos = FScrollOffset.y;
    SetScrollInfo(H, SB_VERT, &Si, TRUE);
  }
}

// The target is clamped first, so callers may pass positions beyond either end; a move that comes
// to nothing ends here.
void TCustomkdBlobPopup::ScrollPictureTo(int32_t X, int32_t Y) {
  if (!FPicture || IsEmptyPicture(FPicture.get()) || FSettings.AutoSize) return;
  const int32_t CW = FPictureView->GetClientWidth(), CH = FPictureView->GetClientHeight();
  X = std::max(0, std::min(X, FPicture->GetWidth() - CW));
  Y = std::max(0, std::min(Y, FPicture->GetHeight() - CH));
  // The difference is old minus new, the direction in which the pixels move: going from offset 0
  // to 30 gives -30 and shifts the image to the left.
  const int32_t DX = FScrollOffset.x - X, DY = FScrollOffset.y - Y;
  if (DX == 0 && DY == 0) return;
  // The offset must be stored before the window scrolls, because the strip that is uncovered gets
  // painted by the view's Paint, which reads the new offset.
  FScrollOffset = TPoint{X, Y};
  if (FPictureView->HandleAllocated()) {
    // A short move scrolls what is shown; a longer one draws it all again.
    if (std::abs(DX) < CW && std::abs(DY) < CH)
      ScrollWindow(FPictureView->GetHandle(), DX, DY, nullptr, nullptr);
    else
      FPictureView->Invalidate();
  }
  UpdatePictureScrollBars();
}

std::string TCustomkdBlobPopup::GetMemoText() const { return FMemo->GetText(); }

// Setting the text can count as an edit, so the modified state is cleared afterwards and not
// before.
void TCustomkdBlobPopup::SetMemoText(const std::string& Value) {
  FMemo->SetText(Value);
  FMemo->SetModified(false);
}

// A memo keeps its own modified flag, while the other kinds use FModified. SetModified writes
// both, so it works whichever kind is current.
bool TCustomkdBlobPopup::GetModified() const { return FBlobKind == bekMemo ? FMemo->GetModified() : FModified; }

void TCustomkdBlobPopup::SetModified(bool Value) {
  FMemo->SetModified(Value);
  FModified = Value;
  Invalidate();
}

// Read-only also swaps OK and Cancel for a single Close button, which changes the minimum width.
// DropDown therefore sets it before it places the popup.
void TCustomkdBlobPopup::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FMemo->SetReadOnly(Value);
  Invalidate();
}

bool TCustomkdBlobPopup::OwnerCanModify() { return !FOwnerEdit || FOwnerEdit->CanModify(); }

std::vector<int32_t> TCustomkdBlobPopup::ShownButtons() const {
  if (FReadOnly) return {2};
  return {1, 0};  // right to left: Cancel, then OK
}

// A button is 20 pixels high for text 13 pixels high and scales with the font, rounded to the
// nearest pixel: text of 16 gives 24.6 and so 25.
int32_t TCustomkdBlobPopup::ButtonHeight() {
  return static_cast<int32_t>((20.0 * TextSize(GetFont()->GetHandle(), "Wg").cy / 13) + 0.5);
}

// The buttons shown share one width, that of the widest caption plus two zeros as side margins.
int32_t TCustomkdBlobPopup::ButtonWidth() {
  int32_t W = 0;
  for (int32_t B : ShownButtons())
    W = std::max<int32_t>(W, TextSize(GetFont()->GetHandle(), WithoutAmpersand(Caption(B)) + "00").cx);
  return W;
}

// With text 13 high and a 3D frame: gaps of 13 / 3 = 4, twice, plus 4, plus a button of 20 make
// 32. ButtonRect centres the button in that height.
int32_t TCustomkdBlobPopup::PanelHeight() {
  const int32_t Gap = TextSize(GetFont()->GetHandle(), "Wg").cy / 3;
  const int32_t Inner = FPopupBorder == pbSingle || FPopupBorder == pbFlat ? 2 : 4;
  return 2 * Gap + Inner + ButtonHeight();
}

// The width is enough for the grip, an equal margin on the other side, and the buttons with one
// gap fewer than there are buttons. With a corner of 17, buttons of 50, a zero 6 wide and the 3D
// frame: 34 + 56 * 2 - 6 + 8 + 2 = 150. The height leaves three scroll bar heights for the content
// above or below the panel.
TSize TCustomkdBlobPopup::MinimumSize() {
  const int32_t Zero = TextSize(GetFont()->GetHandle(), "0").cx;
  const int32_t Corner = FSizeable ? GetSystemMetrics(SM_CXVSCROLL) : Zero;
  const int32_t Border = FPopupBorder == pbFrame3D ? 4 : FPopupBorder == pbFlat ? 2 : 1;
  const int32_t N = static_cast<int32_t>(ShownButtons().size());
  const int32_t W = 2 * Corner + (ButtonWidth() + Zero) * N - Zero + 2 * Border + 2;
  const int32_t H = 3 * GetSystemMetrics(SM_CYHSCROLL) + PanelHeight();
  return TSize{W, H};
}

void TCustomkdBlobPopup::PlaceAt(const TRect& EditRect, int32_t W, int32_t H) {
  FScrollOffset = TPoint{0, 0};
  const TSize Min = MinimumSize();
  const TRect Work = GetMonitorWorkArea(TPoint{EditRect.left, EditRect.bottom});
  // Layout, painting and hit testing read this stored height, so font and popup border have to be
  // set before PlaceAt is called.
  FButtonPanelHeight = PanelHeight();
  if (FBlobKind == bekPict && FSettings.AutoSize && FPicture && !IsEmptyPicture(FPicture.get())) {
    // The picture's own size, scaled down with its proportions to the work area's width
    // and then to the room above or below the editor; the frame and the panel around it.
    HandleNeeded();  // the frame's size
    // The same strip that LayoutContent takes off the content's width; without it here the picture
    // view would come out narrower than the scaled picture.
    const int32_t Strip = FSizeable ? GetSystemMetrics(SM_CXDLGFRAME) : 0;
    const int32_t FrameW = GetWidth() - GetClientWidth() + Strip, FrameH = GetHeight() - GetClientHeight();
    const int32_t Room = std::max(Work.bottom - EditRect.bottom, EditRect.top - Work.top);
    const int32_t MaxW = std::max(1, Wd(Work) - FrameW), MaxH = std::max(1, Room - FrameH - FButtonPanelHeight);
    double PW = FPicture->GetWidth(), PH = FPicture->GetHeight();
    // Example: a picture of 2000 x 1000 with MaxW 1000 and MaxH 400 becomes 1000 x 500 and then
    // 800 x 400. Keeping the sizes as doubles until the end avoids rounding twice. A picture that
    // fits is not enlarged here, though PlaceBlobPopup still raises the popup to its minimum size.
    if (PW > MaxW) {
      PH = PH * MaxW / PW;
      PW = MaxW;
    }
    if (PH > MaxH) {
      PW = PW * MaxH / PH;
      PH = MaxH;
    }
    W = static_cast<int32_t>(PW) + FrameW;
    H = static_cast<int32_t>(PH) + FrameH + FButtonPanelHeight;
  }
  const TkdBlobPlacement P = PlaceBlobPopup(EditRect, Work, W, H, Min.cx, Min.cy);
  // Set before SetBounds, because a resize lays out the content and that depends on the corner.
  // The layout is run again afterwards, since the bounds may be unchanged from the last showing
  // while the corner or the blob kind is different.
  FSizingCorner = P.SizingCorner;
  SetBounds(P.Bounds.left, P.Bounds.top, Wd(P.Bounds), Ht(P.Bounds));
  LayoutContent();
}

TRect TCustomkdBlobPopup::GripRect() {
  const TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
  const bool Top = FSizingCorner < 2, Left = FSizingCorner == 0 || FSizingCorner == 2;
  const int32_t X = Left ? C.left : C.right - W, Y = Top ? C.top : C.bottom - H;
  return TRect{X, Y, X + W, Y + H};
}

// The button panel lies on the side away from the editor: on top when the popup opens upwards,
// otherwise at the bottom. A client area lower than the panel gives an inverted rectangle, which
// LayoutContent treats as height 0.
TRect TCustomkdBlobPopup::ContentRect() {
  TRect C = GetClientRect();
  if (FSizingCorner < 2)
    C.top += FButtonPanelHeight;
  else
    C.bottom -= FButtonPanelHeight;
  return C;
}

// Works from right to left in the order of ShownButtons. In a sizeable popup 300 wide with the
// grip of 17 on the right, buttons of 50 and gaps of 6, Cancel takes 233 to 283 and OK 177 to 227.
// A button that is not shown gets an empty rectangle, which no point can hit.
TRect TCustomkdBlobPopup::ButtonRect(int32_t Button) {
  const TRect C = GetClientRect();
  const int32_t PanelTop = FSizingCorner < 2 ? C.top : C.bottom - FButtonPanelHeight;
  const int32_t Gap = std::max<int32_t>(1, (FButtonPanelHeight - ButtonHeight()) / 2);
  const int32_t BW = ButtonWidth(), Spacing = TextSize(GetFont()->GetHandle(), "0").cx;
  const bool GripRight = FSizingCorner == 1 || FSizingCorner == 3;
  int32_t Right = C.right - (FSizeable && GripRight ? GetSystemMetrics(SM_CXVSCROLL) : Spacing);
  for (int32_t B : ShownButtons()) {
    const TRect R{Right - BW, PanelTop + Gap, Right, PanelTop + Gap + ButtonHeight()};
    if (B == Button) return R;
    Right -= BW + Spacing;
  }
  return TRect{0, 0, 0, 0};
}

void TCustomkdBlobPopup::LayoutContent() {
  if (!FMemo || !FPictureView) return;
  TRect C = ContentRect();
  // The edge strip on the grip's side stays the popup's, so it can size it there too.
  if (FSizeable) {
    // The strip must be as wide as the one SizingEdgesAt tests. The memo and the picture view
    // receive the mouse over their own area, so the popup can react to the edge only where they do
    // not cover it.
    const int32_t Strip = GetSystemMetrics(SM_CXDLGFRAME);
    if (FSizingCorner == 1 || FSizingCorner == 3)
      C.right -= Strip;
    else
      C.left += Strip;
  }
  const bool Memo = FBlobKind == bekMemo;
  FMemo->SetVisible(Memo);
  FPictureView->SetVisible(!Memo);
  if (Memo) {
    // The memo insets its text by 1 (8 more on the left with its selection bar).
    FMemo->SetBounds(C.left, C.top, std::max(0, Wd(C)), std::max(0, Ht(C)));
  } else {
    FPictureView->SetBounds(C.left, C.top, std::max(0, Wd(C)), std::max(0, Ht(C)));
    UpdatePictureScrollBars();
  }
}

void TCustomkdBlobPopup::Resize() {
  TkdInplacePopupControl::Resize();
  LayoutContent();
  Invalidate();
}

void TCustomkdBlobPopup::Paint() {
  TCanvas* C = GetCanvas();
  HDC DC = C->GetHandle();
  const TRect Client = GetClientRect();
  const TRect Content = ContentRect();
  // The content's background (the memo and the picture view paint themselves).
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(Content);
  // The panel, a double line against the content, the buttons and the grip.
  TRect Panel = Client;
  if (FSizingCorner < 2)
    Panel.bottom = Content.top;
  else
    Panel.top = Content.bottom;
  C->GetBrush()->SetColor(clBtnFace);
  C->FillRect(Panel);
  const bool SingleEdges = FPopupBorder == pbSingle || FPopupBorder == pbFlat;
  RECT Line = FSizingCorner < 2 ? RECT{Panel.left, Panel.bottom - 2, Panel.right, Panel.bottom}
                                : RECT{Panel.left, Panel.top, Panel.right, Panel.top + 2};
  DrawEdge(DC, &Line, SingleEdges ? BDR_SUNKENOUTER | BDR_RAISEDINNER : EDGE_ETCHED,
           FSizingCorner < 2 ? BF_BOTTOM : BF_TOP);
  SetBkMode(DC, TRANSPARENT);
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  for (int32_t B : ShownButtons()) {
    RECT R = ButtonRect(B);
    // OK is greyed until something has been modified; MouseDown applies the same test, so a greyed
    // OK cannot be pressed.
    const bool Disabled = B == 0 && !GetModified();
    const bool Pressed = FPressedButton == B;
    if (SingleEdges) {
      // A flat button: one raised edge, sunk while pressed.
      FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
      RECT E = R;
      DrawEdge(DC, &E, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
      DrawFrameControl(DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    }
    SetTextColor(DC, GetSysColor(Disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
    const std::string S = Caption(B);
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(DC, OldFont);
  if (FSizeable) {
    RECT G = Client;
    PaintSizeGrip(DC, G, FSizingCorner);
  }
}

// DX and DY tell which edges a drag at this point would move: -1 for left or top, 1 for right or
// bottom, 0 for none. With corner 3 the grip gives 1,1, the right strip 1,0 and the bottom strip
// 0,1. While a button is held down there is no sizing, so the cursor stays the default one.
bool TCustomkdBlobPopup::SizingEdgesAt(int32_t X, int32_t Y, int32_t& DX, int32_t& DY) {
  DX = DY = 0;
  if (!FSizeable || FPressedButton >= 0) return false;
  const POINT P{X, Y};
  const TRect C = GetClientRect();
  const bool Right = FSizingCorner == 1 || FSizingCorner == 3, Bottom = FSizingCorner >= 2;
  const TRect G = GripRect();
  if (PtInRect(&G, P)) {
    DX = Right ? 1 : -1;
    DY = Bottom ? 1 : -1;
    return true;
  }
  // The strips along the panel's outer edge and the grip's side; the side's wins.
  const int32_t SX = GetSystemMetrics(SM_CXDLGFRAME), SY = GetSystemMetrics(SM_CYDLGFRAME);
  if (Right ? X >= C.right - SX : X < C.left + SX)
    DX = Right ? 1 : -1;
  else if (Bottom ? Y >= C.bottom - SY : Y < C.top + SY)
    DY = Bottom ? 1 : -1;
  return DX != 0 || DY != 0;
}

void TCustomkdBlobPopup::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const POINT P{X, Y};
  if (SizingEdgesAt(X, Y, FSizeDX, FSizeDY)) {
    FSizing = true;
    // The start is kept in screen coordinates. Dragging the left or top edge moves the window's
    // origin, and client coordinates would shift along with it.
    FSizeStart = ClientToScreen(TPoint{X, Y});
    FSizeBounds = TRect{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
    SetCapture(GetHandle());
    return;
  }
  for (int32_t B : ShownButtons()) {
    const TRect R = ButtonRect(B);
    if (PtInRect(&R, P) && !(B == 0 && !GetModified())) {
      FPressedButton = B;
      SetCapture(GetHandle());
      Invalidate();
    }
  }
}

void TCustomkdBlobPopup::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseMove(Shift, X, Y);
  if (!FSizing) {
    int32_t DX = 0, DY = 0;
    SizingEdgesAt(X, Y, DX, DY);
    // Equal signs mean the top left or bottom right corner, hence the NWSE cursor; differing signs
    // mean one of the other two corners.
    SetCursor(DX && DY ? (DX == DY ? crSizeNWSE : crSizeNESW) : DX ? crSizeWE : DY ? crSizeNS : crDefault);
    return;
  }
  const TPoint Now = ClientToScreen(TPoint{X, Y});
  const int32_t DX = Now.x - FSizeStart.x, DY = Now.y - FSizeStart.y;
  // Each move starts from the bounds at the mouse press and not from the current ones, so steps
  // cut off by the minimum size do not add up. With left 100, right 300 and a minimum width of
  // 150, dragging the left edge by 80 asks for 180 but gets 150, and the right edge stays at 300.
  TRect B = FSizeBounds;
  const TSize Min = MinimumSize();
  // The moving edges follow the pointer; the opposite ones stay.
  if (FSizeDX > 0) B.right = std::max(B.left + Min.cx, FSizeBounds.right + DX);
  if (FSizeDX < 0) B.left = std::min(B.right - Min.cx, FSizeBounds.left + DX);
  if (FSizeDY > 0) B.bottom = std::max(B.top + Min.cy, FSizeBounds.bottom + DY);
  if (FSizeDY < 0) B.top = std::min(B.bottom - Min.cy, FSizeBounds.top + DY);
  SetBounds(B.left, B.top, Wd(B), Ht(B));
}

void TCustomkdBlobPopup::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseUp(Button, Shift, X, Y);
  if (GetCapture() == GetHandle()) ReleaseCapture();
  if (FSizing) {
    FSizing = false;
    return;
  }
  // The pressed button is taken into a local and the field reset before closing, so the popup is
  // not left with a sunken button for its next showing. Releasing the mouse outside the button
  // drops the press.
  const int32_t Pressed = FPressedButton;
  FPressedButton = -1;
  Invalidate();
  if (Pressed < 0) return;
  const TRect R = ButtonRect(Pressed);
  const POINT P{X, Y};
  if (PtInRect(&R, P)) ClosePopupBy(Pressed);
}

// Handles the keys that close the popup, for the memo as well as for the popup window. True means
// the key was used and has been set to 0, so the caller must not pass it on; a key it does not
// know is left untouched.
bool TCustomkdBlobPopup::PopupKey(uint16_t& Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt), Ctrl = Shift.Contains(ssCtrl);
  bool ByAccelerator = false;
  if (Key == VK_TAB && !FSettings.WantTabs && !Alt && !Ctrl && FOwnerEdit && FOwnerEdit->IsInplace()) {
    // The container's next (Shift: previous) column.
    TkdInplaceEdit* Owner = FOwnerEdit;
    // The owner is used again after ClosePopup, which runs the editor's handlers and, with
    // AlwaysSaveText, saves the value. The container thus moves on after the value has been
    // stored.
    ClosePopup();
    Owner->NavigateContainer(Shift.Contains(ssShift));
  } else if ((Alt && (Key == VK_UP || Key == VK_DOWN)) || (Key == VK_F4 && !Alt && !Ctrl)) {
    // The order matters: ClosePopup still sees the modified state, so with AlwaysSaveText the edit
    // is saved, and only then is the state cleared. Escape below does it the other way round, so
    // that its close finds nothing to save.
    ClosePopup();
    SetModified(false);
  } else if (Key == VK_ESCAPE) {
    SetModified(false);
    ClosePopupBy(FReadOnly ? 2 : 1);
  } else if (Key == VK_RETURN && !Alt && (Ctrl || !FSettings.WantReturns || FBlobKind != bekMemo)) {
    ClosePopupBy(0);
  } else if (Alt && !Ctrl &&
             (IsAccel(static_cast<char>(Key), Caption(1)) || IsAccel(static_cast<char>(Key), Caption(2)))) {
    // The Cancel and Close buttons' letters: closed without saving.
    SetModified(false);
    ClosePopupBy(FReadOnly ? 2 : 1);
    ByAccelerator = true;
  } else if (Alt && !Ctrl && !FReadOnly && IsAccel(static_cast<char>(Key), Caption(0))) {
    ClosePopupBy(0);  // OK's letter: saved
    ByAccelerator = true;
  } else {
    return false;
  }
  // The character the key would type goes with it.
  MSG M;
  for (TWinControl* W : {static_cast<TWinControl*>(FMemo), static_cast<TWinControl*>(this)})
    if (W->HandleAllocated())
      for (UINT Char : {WM_CHAR, WM_SYSCHAR}) PeekMessage(&M, W->GetHandle(), Char, Char, PM_REMOVE);
  Key = 0;
  // A button's letter also lets the window go; the next drop-down makes it again (the
  // memo keeps its modified state).
  if (ByAccelerator && HandleAllocated()) DestroyHandle();
  return true;
}

void TCustomkdBlobPopup::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KILLFOCUS: {
      // Focus going into the memo, or to the popup's own dialog or menu, keeps it open.
      HWND To = reinterpret_cast<HWND>(Message.WParam);
      if (InModalState() || (To && (To == GetHandle() || IsChild(GetHandle(), To)))) {
        // Calls TCustomControl directly and so bypasses the closing behaviour of
        // TkdInplacePopupControl. Other focus losses, including one with a null target, go on to
        // that class below.
        TCustomControl::Dispatch(Message);
        return;
      }
      break;
    }
    case WM_CONTEXTMENU:
      if (ShowContextMenu(Message.LParam)) {
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TkdInplacePopupControl::Dispatch(Message);
}

// The closing keys are tried first, then the picture's editing keys. The modifiers must match
// exactly: Ctrl+Shift+Insert, for instance, is neither copy nor paste and goes to the base.
void TCustomkdBlobPopup::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (PopupKey(Key, Shift)) return;
  if (FBlobKind == bekPict) {
    const bool ShiftOnly = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    const bool CtrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    const bool None = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    bool Used = true;
    if (CtrlOnly && Key == VK_INSERT)
      PictureCommand(ptbCopy);
    else if (ShiftOnly && Key == VK_INSERT)
      PictureCommand(ptbPaste);
    else if (ShiftOnly && Key == VK_DELETE)
      PictureCommand(ptbCut);
    else if (None && Key == VK_DELETE)
      PictureCommand(ptbDelete);
    else
      Used = false;
    if (Used) {
      Key = 0;
      return;
    }
  }
  TkdInplacePopupControl::KeyDown(Key, Shift);
}

void TCustomkdBlobPopup::KeyPress(char& Key) {
  if (FBlobKind == bekPict) {
    // Ctrl+C, Ctrl+V and Ctrl+X arrive as these characters.
    switch (Key) {
      case 0x03: PictureCommand(ptbCopy); break;
      case 0x16: PictureCommand(ptbPaste); break;
      case 0x18: PictureCommand(ptbCut); break;
      default: TkdInplacePopupControl::KeyPress(Key); return;
    }
    Key = 0;
    return;
  }
  TkdInplacePopupControl::KeyPress(Key);
}

bool TCustomkdBlobPopup::QueryFileName(bool Save, const std::string& Filter, const std::string& Ext,
                                       std::string& Name) {
  return kdAskPictureFileName(OnQueryFileName, Save, Filter, Ext, Name);
}

void TCustomkdBlobPopup::LoadPictureFromFile() { PictureCommand(ptbLoad); }

void TCustomkdBlobPopup::SavePictureToFile() { PictureCommand(ptbSave); }

// The picture commands of the keys, the menu and the public load and save methods all meet here.
// Copying and saving to a file are open to a read-only popup, as they leave the value alone;
// commands that change the picture end by setting FModified and reporting the change.
void TCustomkdBlobPopup::PictureCommand(TkdPopupToolBarButton Command) {
  if (FBlobKind != bekPict) return;
  TPicture* P = GetPicture();
  const bool Has = !IsEmptyPicture(P);
  bool Changes = false;
  switch (Command) {
    case ptbCopy:
      if (Has) PutPictureOnClipboard(P);
      break;
    case ptbCut:
      if (Has) PutPictureOnClipboard(P);
      // The copy above does not depend on the right to edit; only the removal of the picture does.
      if (Has && !FReadOnly && OwnerCanModify()) {
        P->SetGraphic(nullptr);
        Changes = true;
      }
      break;
    case ptbPaste:
      // The owner is asked last, so it is not consulted for a paste that could not happen anyway.
      if (!FReadOnly && ClipboardMayHavePicture() && OwnerCanModify()) Changes = GetPictureFromClipboard(P);
      break;
    case ptbDelete:
      if (Has && !FReadOnly) {
        P->SetGraphic(nullptr);
        Changes = true;
      }
      break;
    case ptbLoad: {
      if (FReadOnly) break;
      std::string Name;
      bool Asked = false;
      {
        // The raised depth tells the focus handling that the focus is going to the popup's own
        // dialog; otherwise opening the dialog would close the popup. The inner block ends the
        // raise as soon as the dialog has returned.
        TScopedValue<int32_t> Modal(FModalDepth, FModalDepth + 1);
        Asked = QueryFileName(false, FSettings.Filter.empty() ? kdPictureFileFilter() : FSettings.Filter, std::string(),
                              Name);
      }
      if (HandleAllocated() && IsWindowVisible(GetHandle())) ::SetFocus(GetHandle());
      if (!Asked || !OwnerCanModify()) break;
      // A file that cannot be read closes the popup and its error is shown; the value
      // stays as it was.
      bool Loaded = false;
      TScopeExit CloseOnFailure([&] {
        if (!Loaded) ClosePopupBy(1);
      });
      // The file is read into a separate picture, so one that fails to load leaves the current
      // picture as it was. The scope exit then runs while the exception is on its way and closes
      // as Cancel, which rules out a save.
      TPicture Read;
      Read.LoadFromFile(Name);
      P->Assign(&Read);
      Loaded = true;
      Changes = true;
      break;
    }
    case ptbSave: {
      if (!Has) break;
      TGraphic* G = P->GetGraphic();
      // The extension follows the class of the graphic held now, and a class not listed gets
      // "bmp". Without a filter in the settings, a PNG picture is offered as "*.png|*.png".
      const std::string Ext = dynamic_cast<TPngImage*>(G)    ? "png"
                              : dynamic_cast<TJPEGImage*>(G) ? "jpg"
                              : dynamic_cast<TIcon*>(G)      ? "ico"
                                                             : "bmp";
      const std::string Filter = !FSettings.Filter.empty() ? FSettings.Filter : "*." + Ext + "|*." + Ext;
      std::string Name;
      bool Asked = false;
      {
        TScopedValue<int32_t> Modal(FModalDepth, FModalDepth + 1);
        Asked = QueryFileName(true, Filter, Ext, Name);
      }
      if (HandleAllocated() && IsWindowVisible(GetHandle())) ::SetFocus(GetHandle());
      if (Asked) P->SaveToFile(Name);
      break;
    }
    default: break;
  }
  if (!Changes) return;
  FModified = true;
  Changed();
}

// The items are rebuilt for each showing, because what is enabled depends on the selection, the
// clipboard, the read-only state and the blob kind. FMenu keeps the menu object itself for the
// next time.
TPopupMenu* TCustomkdBlobPopup::ContextMenu() {
  if (!FMenu) FMenu = std::make_unique<TPopupMenu>(nullptr);
  TMenuItem* Items = FMenu->GetItems();
  Items->Clear();
  // The action is copied into the click handler, since the handler outlives this call. A separator
  // passes no action, and -1 stands for no image.
  auto Add = [&](const std::string& Text, TShortCut Key, bool Enabled, std::function<void()> Run, int32_t Image) {
    auto* It = new TMenuItem(FMenu.get());
    It->SetCaption(Text);
    It->SetShortCut(Key);
    It->SetEnabled(Enabled);
    if (Run) It->OnClick = [Run](TObject*) { Run(); };
    It->SetImageIndex(Image);
    Items->Add(It);
  };
  if (FBlobKind == bekPict) {
    TkdExEdtrResources* Res = kdExEdtrResources();
    auto Text = [Res](int32_t I) { return Res ? Res->CommandCaptions[I] : std::string(); };
    auto Run = [this](TkdPopupToolBarButton B) { return [this, B] { PictureCommand(B); }; };
    const bool Has = !IsEmptyPicture(GetPicture()), Editable = !FReadOnly;
    // The number passed to Text is the index of the caption in the shared resources, and the same
    // number selects the image.
    Add(Text(0), ShortCut('X', TShiftState{ssCtrl}), Has && Editable, Run(ptbCut), 0);
    Add(Text(1), ShortCut('C', TShiftState{ssCtrl}), Has, Run(ptbCopy), 1);
    Add(Text(2), ShortCut('V', TShiftState{ssCtrl}), Editable && ClipboardMayHavePicture(), Run(ptbPaste), 2);
    Add(Text(3), 0, Has && Editable, Run(ptbDelete), 3);
    if (FSettings.ShowExPopupItems) {
      Add("-", 0, true, nullptr, -1);
      Add(Text(4), 0, Editable, Run(ptbLoad), 4);
      Add(Text(5), 0, Has, Run(ptbSave), 5);
    }
    return FMenu.get();
  }
  TCustomkdMemo* M = FMemo;
  // While the memo has no window, H is null and Can answers false, which disables Undo, Redo and
  // Paste instead of sending messages to nothing.
  const HWND H = M->HandleAllocated() ? M->GetHandle() : nullptr;
  const auto Can = [H](UINT Msg) { return H && SendMessage(H, Msg, 0, 0) != 0; };
  const int32_t Sel = M->GetSelLength();
  const bool Editable = !FReadOnly;
  Add(
      "&Undo", 0, Can(EM_CANUNDO), [M] { M->Undo(); }, -1);
  Add(
      "&Redo", 0, Can(EM_CANREDO), [M] { M->Redo(); }, -1);
  Add("-", 0, true, nullptr, -1);
  Add(
      "Cu&t", 0, Sel > 0 && Editable, [M] { M->CutToClipboard(); }, -1);
  Add(
      "&Copy", 0, Sel > 0, [M] { M->CopyToClipboard(); }, -1);
  Add(
      "&Paste", 0, Editable && Can(EM_CANPASTE), [M] { M->PasteFromClipboard(); }, -1);
  Add(
      "&Delete", 0, Sel > 0 && Editable, [M] { M->ClearSelection(); }, -1);
  Add("-", 0, true, nullptr, -1);
  // Disabled once the selection is as long as the text, which also covers an empty memo, where
  // both are 0.
  Add(
      "Select &All", 0, Sel != static_cast<int32_t>(M->GetText().size()), [M] { M->SelectAll(); }, -1);
  return FMenu.get();
}

// True means the request is dealt with; false lets the caller pass the message on. A menu assigned
// to the popup or to one of its parents takes precedence over the built-in one, and a handler may
// take the request over before that is built.
bool TCustomkdBlobPopup::ShowContextMenu(LPARAM Where) {
  if (FBlobKind == bekPict && !FSettings.ShowPicturePopup) return false;
  for (TControl* C = this; C; C = C->GetParent())
    if (C->GetPopupMenu()) return false;
  if (ContextPopupHandled(Where)) return true;
  int32_t X = GET_X_LPARAM(Where), Y = GET_Y_LPARAM(Where);
  if (X == -1 && Y == -1) {
    // From the keyboard: at the caret (the picture view's top left for pictures).
    POINT Caret{0, 0};
    HWND From = GetHandle();
    if (FBlobKind == bekMemo && FMemo->HandleAllocated()) {
      ::GetCaretPos(&Caret);
      From = FMemo->GetHandle();
    } else if (FPictureView->HandleAllocated()) {
      From = FPictureView->GetHandle();
    }
    ::ClientToScreen(From, &Caret);
    X = Caret.x;
    Y = Caret.y;
  }
  TPopupMenu* Menu = ContextMenu();
  // Like a dialog, the menu may take the focus; the raised depth keeps the popup open while it is
  // shown.
  TScopedValue<int32_t> Modal(FModalDepth, FModalDepth + 1);
  Menu->Popup(X, Y);
  return true;
}

void TCustomkdBlobPopup::MemoChange(TObject*) {
  // The memo keeps its case itself, typed, pasted or set.
  if (!FInternalChange) Changed();
}

void TCustomkdBlobPopup::Changed() {
  if (OnChanged) OnChanged(this);
  Invalidate();  // OK follows the modified state
}

// For Cancel and Close, FSaved must be set before ClosePopup: with AlwaysSaveText the close itself
// calls SaveValue, which then finds the value marked as done. For OK the save follows the close,
// and if the close has already saved, the second call does nothing.
void TCustomkdBlobPopup::ClosePopupBy(int32_t Button) {
  if (Button != 0) FSaved = true;  // Cancel and Close save nothing
  ClosePopup();
  if (Button == 0) SaveValue();
}

// The memo's text is taken before the window is closed, and the editor reads this copy when it
// saves. OnClosing is raised while the popup is still up, so its handler can read the final size;
// a popup that is not visible does not raise it.
void TCustomkdBlobPopup::ClosePopup() {
  FEditedText = GetMemoText();
  const bool WasVisible = HandleAllocated() && IsWindowVisible(GetHandle());
  if (WasVisible && OnClosing) OnClosing(this);
  TkdInplacePopupControl::ClosePopup();
  if (FAlwaysSaveText) SaveValue();
}

// Raises OnSave at most once for each showing, and only for a modified value. FSaved is set even
// when there was nothing to save, and ShowPopup clears it again.
void TCustomkdBlobPopup::SaveValue() {
  if (!FSaved && GetModified() && OnSave) OnSave(this);
  FSaved = true;
}

void TCustomkdBlobPopup::ShowPopup() {
  TkdInplacePopupControl::ShowPopup();
  FSaved = false;
  // The memo takes the popup's look (the editor's colour and font).
  FMemo->SetColor(GetColor());
  FMemo->GetFont()->Assign(GetFont());
  LayoutContent();
  // The focus is moved last, after the popup is shown and its content laid out. Typing then goes
  // straight to the memo, while for a picture the popup window itself takes the keys.
  if (FBlobKind == bekMemo && FMemo->CanFocus()) FMemo->SetFocus();
  if (FBlobKind != bekMemo) ::SetFocus(GetHandle());  // the popup takes the picture's keys
}

// ---------------------------------------------------------------------------------------
// TkdInplaceBlobEdit

TkdInplaceBlobEdit::TkdInplaceBlobEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) { FClickOpens = true; }

TkdInplaceBlobEdit::~TkdInplaceBlobEdit() = default;

bool TkdInplaceBlobEdit::IsPopupShown() const {
  return FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle());
}

// A string of length 0 counts as empty just like null; a variant that holds something other than a
// string has a value.
bool TkdInplaceBlobEdit::IsEmptyValue(const Variant& Value) {
  if (Value.IsNullOrEmpty()) return true;
  const std::string* S = Value.StringPtr();
  return S && S->empty();
}

// Takes over a value from outside without reporting a change. The editor's own text follows only
// in the text style, since in other styles the bytes are not meant to be read.
void TkdInplaceBlobEdit::LoadValue(const Variant& Value) {
  FBlobValue = IsEmptyValue(Value) ? std::string() : Value.AsString();
  if (FBlobPaintStyle == bpsText) SetText(FBlobValue);
  Invalidate();
}

Variant TkdInplaceBlobEdit::GetDisplayValue(bool) {
  return Variant(FBlobPaintStyle == bpsText ? FBlobValue : GetText());
}

// A picture is decoded afresh from the stored bytes on each call, into a picture object that is
// kept for reuse, and OnAssignPicture may adjust it before it is converted. Without a provider set
// by the user, FGraphicClass supplies the class. For the other kinds an empty value is returned as
// null and not as an empty string.
Variant TkdInplaceBlobEdit::GetEditValue() {
  if (FBlobEditKind == bekPict) {
    if (!FTempPicture) FTempPicture = std::make_unique<TPicture>();
    const TGraphicClass Class = FGraphicClass;
    LoadPictureFromBytes(
        FTempPicture.get(),
        GraphicClassProvider ? GraphicClassProvider : TkdGraphicClassProvider([Class] { return Class; }), FBlobValue);
    DoAssignPicture(FTempPicture.get());
    return klv::dataeditors::GraphicToVariant(FTempPicture->GetGraphic());
  }
  if (FBlobValue.empty()) return Variant::Null();
  return Variant(FBlobValue);
}

// Setting the same bytes again is ignored. Outside the container's own loading, the value changes
// only if the editor may be modified, and the change is then reported.
void TkdInplaceBlobEdit::SetBlobValue(const std::string& Value) {
  if (FBlobValue == Value) return;
  if (FContainer && FContainer->IsInitializingEditor()) {
    FBlobValue = Value;  // the container is loading it: no change to report
  } else {
    if (!CanModify()) return;
    FBlobValue = Value;
    Change();
  }
  Invalidate();
}

void TkdInplaceBlobEdit::DoAssignPicture(TPicture* Picture) {
  if (OnAssignPicture) OnAssignPicture(Picture);
}

// Called while the popup closes: a size the user has dragged is remembered and handed to PlaceAt
// at the next drop-down.
void TkdInplaceBlobEdit::PopupSizeChanged() {
  if (!FPopup) return;
  FPopupWidth = FPopup->GetWidth();
  FPopupHeight = FPopup->GetHeight();
  if (OnPopupSizeChanged) OnPopupSizeChanged(this);
}

void TkdInplaceBlobEdit::SetBlobEditKind(TkdBlobEditKind Value) {
  if (FBlobEditKind == Value) return;
  FBlobEditKind = Value;
  StyleChanged();
}

void TkdInplaceBlobEdit::SetBlobPaintStyle(TkdBlobPaintStyle Value) {
  if (FBlobPaintStyle == Value) return;
  FBlobPaintStyle = Value;
  Invalidate();
}

std::unique_ptr<TkdEditViewData> TkdInplaceBlobEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceDropDownEdit::CreateViewData(PaintCopy);
  if (auto* B = dynamic_cast<TkdBlobEditViewData*>(VD.get())) {
    B->BlobEditKind = FBlobEditKind;
    B->BlobPaintStyle = FBlobPaintStyle;
    TkdExEdtrResources* R = kdExEdtrResources();
    B->Images = R ? R->BlobImages.get() : nullptr;
    B->IsEmpty = FBlobValue.empty();
    // The focus mark is left out in a container and while the popup is open.
    B->Focused = B->Focused && !IsInplace() && !IsPopupShown();
  }
  return VD;
}

bool TkdInplaceBlobEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdBlobEditViewData*>(ViewData);
  if (!VD || VD->BlobPaintStyle != bpsIcon) {
    // A text value breaks into lines at word ends.
    if (VD) VD->DrawAlignment |= KDDT_WORDBREAK;
    return TkdInplaceDropDownEdit::DrawContent(DC, R, PaintCopy, ViewData);
  }
  if (!VD->Transparent) FillRect(DC, &R, VD->Brush);
  // The icon is centred in the rectangle. Without the shared image list, or with an index beyond
  // its end, just the background is drawn.
  if (TCustomImageList* Images = VD->Images) {
    const int32_t I = BlobIconIndex(VD->BlobEditKind, VD->IsEmpty);
    if (I < Images->GetCount())
      DrawImageListImage(DC, R.left + (Wd(R) - Images->GetWidth()) / 2, R.top + (Ht(R) - Images->GetHeight()) / 2, I,
                         Images);
  }
  return true;
}

void TkdInplaceBlobEdit::ButtonsToViewData(TkdDropDownEditViewData* VD) {
  TkdInplaceDropDownEdit::ButtonsToViewData(VD);
  if (VD->ButtonCount > 0 && (FBlobEditKind == bekOle || FBlobEditKind == bekBlob)) {
    VD->Buttons[0].Kind = 0;  // an ellipsis: these kinds have no popup
    VD->Buttons[0].Glyph = nullptr;
    VD->Buttons[0].Width = DefaultButtonWidth(VD, VD->Buttons[0]);
  }
}

void TkdInplaceBlobEdit::DropDown() {
  if (IsPopupShown()) return;
  // Runs before the kind is tested, so the button of an OLE or plain blob editor still triggers it
  // although no popup follows.
  DoDropDown();
  if (FBlobEditKind != bekMemo && FBlobEditKind != bekPict) return;
  if (!FPopup) {
    // The popup is made at the first drop-down and reused. It has no owning component, because the
    // editor's unique pointer frees it.
    FPopup = std::make_unique<TCustomkdBlobPopup>(nullptr);
    FPopup->SetOwnerEdit(this);
  }
  TCustomkdBlobPopup* P = FPopup.get();
  P->SetColor(GetColor());
  P->GetFont()->Assign(GetFont());
  P->SetBlobKind(FBlobEditKind);
  P->SetPopupBorder(EffectivePopupBorder());
  P->SetShadow(GetStyle()->GetShadow());
  P->SetSizeable(FSizeablePopup);
  P->SetAlwaysSaveText(FAlwaysSaveText);
  // The settings and the blob kind go in before the value: loading a picture runs PictureChanged,
  // which already reads the transparency and the scrolling mode from them.
  P->SetSettings(FSettings);
  P->OnQueryFileName = OnQueryFileName;
  if (FBlobEditKind == bekPict) {
    const TGraphicClass Class = FGraphicClass;
    // If the bytes are no valid graphic, the exception leaves DropDown here, before the popup is
    // placed or shown.
    P->LoadPictureValue(
        GraphicClassProvider ? GraphicClassProvider : TkdGraphicClassProvider([Class] { return Class; }), FBlobValue);
  } else {
    P->SetMemoText(FBlobValue);
  }
  P->SetReadOnly(!IsTextEditable() || GetReadOnly());
  // Cleared after the value is loaded, so that what was loaded does not count as an edit and OK
  // starts out greyed.
  P->SetModified(false);
  P->OnSave = [this](TObject*) { SaveFromPopup(); };
  P->OnClosing = [this](TObject*) {
    PopupSizeChanged();
    FPopupOpen = false;
    Invalidate();
  };
  HandleNeeded();
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  // An auto-sized picture sizes the popup itself.
  P->PlaceAt(TRect{WR.left, WR.top, WR.right, WR.bottom}, FPopupWidth, FPopupHeight);
  SetActivePopup(P);
  FPopupOpen = true;
  P->ShowPopup();
  Invalidate();
}

// Runs from the popup's OnSave, normally after it has closed, so the memo text comes from the copy
// made by ClosePopup.
void TkdInplaceBlobEdit::SaveFromPopup() {
  if (!FPopup || !CanModify()) return;
  if (FBlobEditKind == bekMemo) {
    FBlobValue = FPopup->GetEditedText();
    if (FBlobPaintStyle == bpsText) SetText(FBlobValue);
  } else {
    TPicture* Pic = FPopup->GetPicture();
    if (IsEmptyPicture(Pic)) {
      FBlobValue.clear();
      FGraphicClass = nullptr;
    } else {
      // The class is remembered together with the bytes, because GetEditValue and the next
      // drop-down use it to decode them when no provider is set. An emptied picture resets both.
      FGraphicClass = Pic->GetGraphic()->ClassType();
      FBlobValue = SavePictureToString(Pic);
    }
  }
  SetModified(true);
  Change();
  Invalidate();
}

// Asks Windows to deliver the arrow keys and Tab to this control instead of using them to move
// between the controls of a dialog.
LRESULT TkdInplaceBlobEdit::DialogCode() {
  return TkdInplaceDropDownEdit::DialogCode() | DLGC_WANTARROWS | DLGC_WANTTAB;
}

// In a container, plain Left and Right move to the neighbouring column, with true meaning the
// previous one. Delete is swallowed with any modifiers, so it cannot clear the text shown for the
// value.
void TkdInplaceBlobEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (IsInplace() && (Key == VK_LEFT || Key == VK_RIGHT) && Shift.Empty()) {
    NavigateContainer(Key == VK_LEFT);
    Key = 0;
    return;
  }
  if (Key == VK_DELETE) {
    Key = 0;
    return;
  }
  TkdInplaceDropDownEdit::KeyDown(Key, Shift);
}

// The character is read as unsigned so that codes above 127 do not turn negative and fail the test
// against 32, which keeps control characters out. Because the memo must be empty, a character is
// passed on only until the first one has arrived.
void TkdInplaceBlobEdit::KeyPress(char& Key) {
  // Nothing is typed into the editor itself; an open, empty memo popup takes the character.
  if (static_cast<unsigned char>(Key) >= 32 && IsPopupShown() && FPopup->GetBlobKind() == bekMemo &&
      FPopup->GetMemoText().empty() && FPopup->GetMemo()->HandleAllocated())
    PostMessage(FPopup->GetMemo()->GetHandle(), WM_CHAR, static_cast<unsigned char>(Key), 0);
  Key = 0;
}
