// The image of a node drag: the dragged node's cell drawn on its own, following the mouse
// over every window until the drag ends.
#include <algorithm>

#include "classlib/ImageList.h"
#include "treelist/kdTL_Control.h"
#include "treelist/kdTL_DragHeaders.h"
#include "treelist/kdTL_Paint.h"

namespace {

// The margin left of the frame (where the mouse sits) and the frame's three lines.
constexpr int32_t kMargin = 20;
constexpr int32_t kFrame = 3;

}  // namespace

// A negative Column means no column and gives empty text. TCustomkdTreeListControl overrides this
// to let its event change the text.
void TCustomkdTreeList::GetNodeDragText(TkdTreeListNode* Node, int32_t Column, std::string& Text) {
  Text = Column >= 0 ? GetCellText(Node, Column) : std::string();
}

// Returns a bitmap that the caller owns; StartNodeDragImage takes it over. Without a visible
// column, or when the cell's rectangle is empty, the size falls back to FRowHeight by 16.
HBITMAP TCustomkdTreeList::CreateNodeDragImage(TkdTreeListNode* Node, int32_t VisibleColumn) {
  const bool HasColumn = VisibleColumn >= 0 && VisibleColumn < GetVisibleColumnCount();
  int32_t W = FRowHeight, H = 16;
  if (HasColumn) {
    const TRect Cell = GetCellRect(Node, VisibleColumn);
    if (Cell.right > Cell.left && Cell.bottom > Cell.top) {
      W = RectWidth(Cell);
      H = RectHeight(Cell);
    }
  }
  W = std::max(W, 1);
  H = std::max(H, 1);
  // A cell of 120 x 17 gives an image of 146 x 23: the margin on the left only, the frame on both
  // sides.
  const int32_t IW = W + kMargin + 2 * kFrame, IH = H + 2 * kFrame;
  HDC Screen = GetDC(nullptr);
  HBITMAP Image = CreateCompatibleBitmap(Screen, IW, IH);
  HDC DC = CreateCompatibleDC(Screen);
  HGDIOBJ OldBitmap = SelectObject(DC, Image);
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  const RECT All{0, 0, IW, IH};
  // The margin has to stay in this colour: the popup takes pixel (0, 0) as background and cuts
  // away all that matches it.
  HBRUSH Back = CreateSolidBrush(ColorToRGB(GetColor()));
  FillRect(DC, &All, Back);
  DeleteObject(Back);
  for (int32_t F = 0; F < kFrame; ++F) {
    const RECT Frame{kMargin + F, F, IW - F, IH - F};
    DrawFocusRect(DC, &Frame);
  }
  const TRect Inner{kMargin + kFrame, kFrame, kMargin + kFrame + W, kFrame + H};
  // X is the left end of the space still free; each image moves it right by its list's width, and
  // the text gets what remains.
  int32_t X = Inner.left;
  const int32_t State = GetNodeStateIndex(Node);
  if (FStateImages && State != -1) {
    DrawImageCentered(DC, TRect{X, Inner.top, X + FStateImages->GetWidth(), Inner.bottom}, FStateImages, State);
    X += FStateImages->GetWidth();
  }
  if (FImages) {
    DrawImageCentered(DC, TRect{X, Inner.top, X + FImages->GetWidth(), Inner.bottom}, FImages, GetNodeImageIndex(Node));
    X += FImages->GetWidth();
  }
  std::string Text;
  if (HasColumn) GetNodeDragText(Node, GetVisibleColumn(VisibleColumn), Text);
  // No text when the images have already used up the cell's width.
  if (!Text.empty() && X < Inner.right) {
    RECT T{X + 2, Inner.top + 1, Inner.right - 1, Inner.bottom - 1};
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, ColorToRGB(GetFont()->GetColor()));
    DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  SelectObject(DC, OldFont);
  // The bitmap must leave this device context before it is returned, because a bitmap can be
  // selected into only one at a time and DrawnPixelsRegion selects it again.
  SelectObject(DC, OldBitmap);
  DeleteDC(DC);
  ReleaseDC(nullptr, Screen);
  return Image;
}

// Takes ownership of Image on every path: it goes to the popup, or is deleted here when there is
// no window to own one.
void TCustomkdTreeList::StartNodeDragImage(HBITMAP Image) {
  FDragImage.reset();
  if (!Image || !HandleAllocated()) {
    if (Image) DeleteObject(Image);
    return;
  }
  // Color is cut away: only the frame, the images and the text float over the screen.
  FDragImage = std::make_unique<TkdTLFeedbackPopup>(GetHandle(), Image, true);
  // An x of 0 or more makes MoveDragImage use this point instead of the image's centre; an image
  // 23 high hangs 11 pixels above the mouse.
  FDragHotSpot = TPoint{kNodeDragImageHotX, FDragImage->Height() / 2};
  FFeedbackHideCount = 0;
}

// Takes screen coordinates, but keeps the point in client coordinates, since MoveDragImage and
// ShowDragFeedback work from FDragPoint. Calls before DoStartDrag has set msNodeDragging do
// nothing.
void TCustomkdTreeList::MoveNodeDragImage(TPoint ScreenPoint) {
  if (FState != msNodeDragging || !FDragImage || !HandleAllocated()) return;
  FDragPoint = ScreenToClient(ScreenPoint);
  MoveDragImage(FDragPoint);
}

// The handler gets the text the base class found and whatever it leaves in Text is drawn; an empty
// string draws none.
void TCustomkdTreeListControl::GetNodeDragText(TkdTreeListNode* Node, int32_t Column, std::string& Text) {
  TCustomkdTreeList::GetNodeDragText(Node, Column, Text);
  if (OnGetNodeDragText) OnGetNodeDragText(this, Node, Column >= 0 ? GetColumn(Column) : nullptr, Text);
}
