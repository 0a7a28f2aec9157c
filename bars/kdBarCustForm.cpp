// The Customize dialog, its lists and row painters, and the name dialog.
#include "bars/kdBarCustForm.h"

#include <algorithm>

#include "bars/kdBarDraw.h"
#include "bars/kdBarEditItems.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarCustFormEditors.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "lookandfeel/kcPC.h"
#include "lookandfeel/kdOffice11.h"
#include "platform/win32.h"

// Shows the Customize dialog for a bar manager and keeps its pages in step with the manager's
// bars, categories, items and options. ShowCustomizingDialog creates the one dialog there can be,
// disables the managers' forms while it is open, and later enables them and releases it. User
// actions go straight to the manager, and the pages are then read back from it. Changes made
// elsewhere arrive through the CustomizingForm... functions, which do nothing while no dialog is
// open. List rows hold plain pointers to bars and items, so a removed object must leave its rows
// before they are read again.
KLV_CLASS_IMPL(kdbar::TCheckListBox)
KLV_CLASS_IMPL(kdbar::TCommandsListBox)
KLV_CLASS_IMPL(TkdBarCustomizingForm)
KLV_CLASS_IMPL(TkdBarNameEd)

namespace {

// The open dialog and the form windows it disabled.
TkdBarCustomizingForm* gCustomizingForm = nullptr;
// Window handles are kept instead of form pointers, because a handle can still be tested after its
// form has been destroyed. The list is filled when the dialog opens and emptied when it ends.
std::vector<HWND>& DisabledFormWindows() {
  static std::vector<HWND> W;
  return W;
}

// Disables the windows of the forms of every manager that are enabled, remembering them.
void DisableManagerForms() {
  auto& Disabled = DisabledFormWindows();
  for (int32_t I = 0; I < BarManagerList().Count(); ++I) {
    TCustomForm* Form = BarManagerList().GetManager(I)->GetOwnerForm();
    if (!Form || !Form->HandleAllocated()) continue;
    HWND W = Form->GetHandle();
    // A window that is already disabled is not recorded. It was disabled for some other reason and
    // must stay so when customizing ends. The search keeps a form from being listed twice.
    if (!IsWindowEnabled(W) || std::find(Disabled.begin(), Disabled.end(), W) != Disabled.end()) continue;
    EnableWindow(W, FALSE);
    Disabled.push_back(W);
  }
}

void EnableManagerForms() {
  // Enables just the windows that were disabled here. A form may have been destroyed while the
  // dialog was open, hence the IsWindow test, and the cleared list makes a second call harmless.
  auto& Disabled = DisabledFormWindows();
  for (HWND W : Disabled)
    if (IsWindow(W)) EnableWindow(W, TRUE);
  Disabled.clear();
}

// The width of a text in a font (ampersands as the caller leaves them).
int32_t TextWidthIn(TFont* Font, const std::string& Text) {
  // Measures in a memory device context, so no window has to exist yet; the constructor relies on
  // this to size its buttons. The old font is selected back before the context is deleted, because
  // the font belongs to the caller.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font ? Font->GetHandle() : GetStockObject(DEFAULT_GUI_FONT));
  SIZE S{};
  GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &S);
  SelectObject(DC, Old);
  DeleteDC(DC);
  return S.cx;
}

COLORREF BrushRGB(HBRUSH Brush, TColor Fallback) {
  // GetObject fills the structure for a real brush and gives its colour. With no brush, or when
  // the call fails, the fallback is used, turned from a possible system colour into plain RGB.
  LOGBRUSH LB{};
  if (Brush && GetObject(Brush, sizeof(LB), &LB) == sizeof(LB)) return LB.lbColor;
  return ColorToRGB(Fallback);
}

void FillColor(HDC DC, const RECT& R, COLORREF Color) {
  HBRUSH B = CreateSolidBrush(Color);
  FillRect(DC, &R, B);
  DeleteObject(B);
}

void VLine(HDC DC, int32_t X, int32_t Top, int32_t Bottom, COLORREF Color) {
  // The rectangle is one pixel wide and leaves out Bottom, as FillRect leaves out the right and
  // bottom edges: Top 3 and Bottom 7 paint the pixels 3 to 6.
  const RECT R{X, Top, X + 1, Bottom};
  FillColor(DC, R, Color);
}

bool ItemHasImage(TkdBarItem* Item) {
  // The item's own glyph is enough. Otherwise the image index has to lie inside the list, since an
  // index of -1 or one past the end has no picture to draw.
  if (Item->GetGlyph() && !Item->GetGlyph()->GetEmpty()) return true;
  TCustomImageList* Images = Item->GetImages();
  return Images && Item->GetImageIndex() >= 0 && Item->GetImageIndex() < Images->GetCount();
}

// A container that expands into generated entries shows its caption in brackets.
std::string RowCaption(TkdBarItem* Item) {
  std::string Caption = RemoveAccelerators(Item->GetCaption());
  if (dynamic_cast<TCustomkdBarContainerItem*>(Item)) Caption = "(" + Caption + ")";
  return Caption;
}

bool ShowsArrow(TkdBarItem* Item) {
  // For a button the style alone decides, so an ordinary button ends here with false. Items that
  // are not buttons show an arrow when they open a submenu.
  if (auto* B = dynamic_cast<TkdBarButton*>(Item)) return B->GetButtonStyle() == bsDropDown;
  return dynamic_cast<TCustomkdBarSubItem*>(Item) != nullptr;
}

// Rows of the toolbar list: the text height of "0" plus 2.
int32_t CheckRowHeight(TFont* Font) {
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font ? Font->GetHandle() : GetStockObject(DEFAULT_GUI_FONT));
  SIZE S{};
  GetTextExtentPoint32(DC, "0", 1, &S);
  SelectObject(DC, Old);
  DeleteDC(DC);
  return S.cy + 2;
}

// The layout is worked out from these two sizes. The page control takes 354 by 265 at (6, 6) and
// so ends at 271; the buttons below it start at 279 and are 23 high, which leaves 8 pixels beneath
// them.
constexpr int32_t kClientWidth = 366, kClientHeight = 310;

}  // namespace

// ---------------------------------------------------------------------------------------
// The toolbar list

namespace kdbar {

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) { SetStyle(lbOwnerDrawFixed); }

TkdBar* TCheckListBox::BarAt(int32_t Index) const {
  // An index of -1, which a list without a selection reports, gives null. The cast reads the
  // object behind the row, so a row must be deleted before its bar is destroyed.
  if (Index < 0 || Index >= GetItems()->GetCount()) return nullptr;
  return dynamic_cast<TkdBar*>(GetItems()->GetObject(Index));
}

void TCheckListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      // The coordinates are signed 16-bit halves of the parameter. Without the cast a point left
      // of or above the client area would become a large positive number.
      const int32_t X = static_cast<int16_t>(LOWORD(Message.LParam));
      const int32_t Y = static_cast<int16_t>(HIWORD(Message.LParam));
      const int32_t Row = ItemAtPos(TPoint{X, Y}, true);
      const bool Double =
          Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK;
      // The first press of the double click has already passed through as an ordinary press, which
      // toggles nothing outside the check column. One toggle here therefore makes one toggle for
      // the whole double click.
      if (Message.Msg == WM_LBUTTONDBLCLK && !InCheckColumn(X)) {
        // A double click on the caption toggles the bar once.
        TListBox::Dispatch(Message);
        if (Row >= 0 && OnToggle) OnToggle(Row);
        return;
      }
      // Every press in the check column toggles, a double click counting as a second press.
      if (Double) Message.Msg -= 2;  // ...DBLCLK -> ...DOWN
      // A right or middle press does not reach the base class, so the row is selected here when
      // the press is in the check column. Setting the index by code raises no click, so Click is
      // called to let the dialog update the buttons for the new row.
      if (Message.Msg == WM_LBUTTONDOWN || InCheckColumn(X)) {
        if (Row >= 0 && Row != GetItemIndex()) {
          SetItemIndex(Row);
          Click();
        }
        if (CanFocus() && !Focused()) SetFocus();
      }
      // Only a left press goes on to the list box, and a double click arrives there as a plain
      // press because the message was changed above. The toggle comes after this, so the row is
      // already selected when OnToggle runs.
      if (Message.Msg == WM_LBUTTONDOWN) TListBox::Dispatch(Message);
      if (Row >= 0 && InCheckColumn(X) && OnToggle) OnToggle(Row);
      return;
    }
  }
  TListBox::Dispatch(Message);
}

void TCheckListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The space bar toggles the selected row when no modifier is held. Setting the key to 0 marks it
  // as used, so the list box does not act on it too.
  if (Key == VK_SPACE && Shift.Empty() && GetItemIndex() >= 0) {
    if (OnToggle) OnToggle(GetItemIndex());
    Key = 0;
    return;
  }
  TListBox::KeyDown(Key, Shift);
}

void TCheckListBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  HDC DC = GetCanvas()->GetHandle();
  TkdBar* Bar = BarAt(Index);
  // The check column is a square as wide as the row is high, so a row of 15 pixels has a column of
  // 15 and a box of 13 after the inset. The base class then draws the caption in what is left.
  const int32_t Side = Rect.bottom - Rect.top;
  RECT Check{Rect.left, Rect.top, Rect.left + Side, Rect.bottom};
  FillRect(DC, &Check, GetSysColorBrush(COLOR_WINDOW));
  InflateRect(&Check, -1, -1);
  UINT Flags = DFCS_BUTTONCHECK;
  if (Bar && Bar->GetVisible()) Flags |= DFCS_CHECKED;
  // A bar without a close button cannot be switched by the user, so its box is drawn greyed.
  // ToggleBar applies the same test and beeps for such a bar.
  if (Bar && !Bar->ShowsCloseButton()) Flags |= DFCS_INACTIVE;
  DrawFrameControl(DC, &Check, DFC_BUTTON, Flags);
  TRect Text = Rect;
  Text.left += Side;
  TListBox::DrawItem(Index, Text, State);
}

// ---------------------------------------------------------------------------------------
// The command list

TCommandsListBox::TCommandsListBox(TComponent* AOwner) : TListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
  SetItemHeight(22);
  SetColor(clBtnFace);
}

TkdBarItem* TCommandsListBox::ItemAt(int32_t Index) const {
  if (Index < 0 || Index >= GetItems()->GetCount()) return nullptr;
  return dynamic_cast<TkdBarItem*>(GetItems()->GetObject(Index));
}

void TCommandsListBox::Paint() {
  TListBox::Paint();
  // Below the last row the unselected row colour.
  const int32_t N = GetItems()->GetCount();
  const TRect C = GetClientRect();
  // The top of the free area below the rows. With 5 rows of 22 pixels scrolled to row 2, it starts
  // at (5 - 2) * 22 = 66. An empty list gives 0, so the whole client area is filled.
  const int32_t Below = (N - GetTopIndex()) * GetItemHeight();
  if (FPainter && Below < C.bottom)
    FillColor(GetCanvas()->GetHandle(), RECT{C.left, std::max<int32_t>(Below, 0), C.right, C.bottom},
              FPainter->BrushColor(Manager, false));
}

void TCommandsListBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  TkdBarItem* Item = ItemAt(Index);
  // The list can be painted before UpdateStyle has given it a painter, and a row may have no item.
  // In both cases the plain list box drawing is used.
  if (!FPainter || !Item) {
    TListBox::DrawItem(Index, Rect, State);
    return;
  }
  HDC DC = GetCanvas()->GetHandle();
  // The painters draw with the font that is selected in the device context, and DrawEdit also
  // measures the caption with it. The former font is put back afterwards because the context
  // belongs to the canvas.
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  const bool Selected = State.Contains(odSelected);
  if (dynamic_cast<TkdBarEdit*>(Item))
    FPainter->DrawEdit(DC, Manager, Item, Rect, Selected);
  else
    FPainter->DrawButton(DC, Manager, Item, Rect, Selected);
  if (State.Contains(odFocused)) FPainter->DrawFocused(DC, Rect);
  SelectObject(DC, OldFont);
}

}  // namespace kdbar

// ---------------------------------------------------------------------------------------
// Row painters

void TkdBarCustomizingFormPainter::DrawArrow(HDC DC, const RECT& R, COLORREF Color) const {
  // A triangle pointing right, 4 wide and 7 high, its left corner 9 pixels from the right.
  const int32_t X = R.right - 9, Y = R.top + 7;
  // Each column is two pixels shorter than the one before: 7, 5, 3 and 1 high. The last is the
  // tip, level with the middle of the first.
  for (int32_t I = 0; I < 4; ++I) VLine(DC, X + I, Y + I, Y + 7 - I, Color);
}

COLORREF TkdBarCustomizingFormPainter::BrushColor(const TkdBarManager*, bool Selected) const {
  return GetSysColor(Selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

COLORREF TkdBarCustomizingFormPainter::TextColor(const TkdBarManager*, bool Selected) const {
  return GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
}

void TkdBarCustomizingFormPainter::DrawFocused(HDC DC, const RECT& R) const {
  RECT F = R;
  InflateRect(&F, -2, -2);
  DrawFocusRect(DC, &F);
}

void TkdBarCustomizingFormPainter::FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column, bool Selected,
                                                   bool HasImage) const {
  // When the item has an image the column keeps the unselected colour even in a selected row,
  // because DrawButton then shows the selection with a frame round the image. Without an image the
  // column takes the selection colour like the caption.
  const COLORREF C = BrushColor(M, Selected && !HasImage);
  FillColor(DC, Column, C);
  VLine(DC, Column.right - 1, Column.top, Column.bottom, C);
}

void TkdBarCustomizingFormPainter::FrameSelected(HDC DC, const RECT& R) const {
  RECT E = R;
  DrawEdge(DC, &E, BDR_RAISEDINNER, BF_RECT);
}

void TkdBarCustomizingFormPainter::DrawButton(HDC DC, const TkdBarManager* M, TkdBarItem* Item, RECT R,
                                              bool Selected) const {
  // A row is painted in three parts from left to right: the glyph column, the caption and, for
  // items that open something, a strip of 13 pixels for the arrow. The colours and frames come
  // from methods that the other painters override, so the layout is written once.
  const bool HasImage = ItemHasImage(Item);
  const RECT Column{R.left, R.top, R.left + GlyphColumnWidth(R), R.bottom};
  FillGlyphColumn(DC, M, Column, Selected, HasImage);
  if (HasImage) {
    if (Selected) FrameSelected(DC, Column);
    TkdGlyphDrawParams P;
    P.DC = DC;
    P.FaceRect = Column;
    InflateRect(&P.FaceRect, -1, -1);
    P.GlyphRect = P.FaceRect;
    P.Bitmap = Item->GetGlyph();
    P.ImageList = Item->GetImages();
    P.ImageIndex = Item->GetImageIndex();
    P.TransparentFace = true;
    DrawItemGlyph(P);
  }
  const bool DropDown = ShowsArrow(Item);
  // The background is filled for the whole caption area first, and only then is the left edge
  // moved to the caption's indent. In a row 194 wide with an arrow, the caption ends at 181.
  RECT Text{Column.right + 1, R.top, R.right - (DropDown ? 13 : 0), R.bottom};
  FillColor(DC, Text, BrushColor(M, Selected));
  Text.left = R.left + CaptionIndent(R);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, TextColor(M, Selected));
  const std::string Caption = RowCaption(Item);
  DrawText(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Text,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!DropDown) return;
  // The arrow strip keeps the unselected background in every case. A selected row gets a frame
  // round it and any other row an etched line at its left. DrawArrow is given the whole row
  // because it measures from the row's right edge.
  RECT Arrow{R.right - 13, R.top, R.right, R.bottom};
  FillColor(DC, Arrow, BrushColor(M, false));
  if (Selected)
    FrameSelected(DC, Arrow);
  else
    DrawEdge(DC, &Arrow, EDGE_ETCHED, BF_LEFT);
  DrawArrow(DC, R, TextColor(M, false));
}

void TkdBarCustomizingFormPainter::DrawEdit(HDC DC, const TkdBarManager* M, TkdBarItem* Item, RECT R,
                                            bool Selected) const {
  const std::string Caption = RowCaption(Item);
  SIZE S{};
  GetTextExtentPoint32(DC, Caption.c_str(), static_cast<int>(Caption.size()), &S);
  // The caption part is as wide as its text plus the painter's extra space, but it ends at the
  // row's right edge at the latest. The width depends on the font that the caller has selected.
  RECT CaptionArea{R.left, R.top, std::min<LONG>(R.right, R.left + S.cx + EditCaptionExtra()), R.bottom};
  FillColor(DC, CaptionArea, BrushColor(M, Selected));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, TextColor(M, Selected));
  RECT T = CaptionArea;
  T.left += 2;
  DrawText(DC, Caption.c_str(), static_cast<int>(Caption.size()), &T,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const RECT Gap{CaptionArea.right, R.top, std::min<LONG>(R.right, CaptionArea.right + 4), R.bottom};
  FillColor(DC, Gap, BrushColor(M, false));
  RECT Box{Gap.right, R.top, R.right, R.bottom};
  // A long caption can take the whole row. There is then no space for the sample box, and the
  // drawing stops before it works with an empty rectangle.
  if (Box.left >= Box.right) return;
  // Both branches leave the box one pixel smaller on each side, DrawEdge through BF_ADJUST and the
  // other by hand. The field therefore has the same size whether the row is selected or not.
  if (Selected)
    DrawEdge(DC, &Box, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  else {
    FrameRect(DC, &Box, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&Box, -1, -1);
  }
  FrameRect(DC, &Box, GetSysColorBrush(COLOR_WINDOW));
  InflateRect(&Box, -1, -1);
  FillRect(DC, &Box, GetSysColorBrush(COLOR_WINDOW));
  // A plain edit ends here. A combo also gets a button up to 12 pixels wide at the right of its
  // field, limited to the field when that is narrower.
  if (!dynamic_cast<TkdBarCombo*>(Item)) return;
  RECT Button{std::max<LONG>(Box.left, Box.right - 12), Box.top, Box.right, Box.bottom};
  if (Selected)
    DrawEdge(DC, &Button, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  else {
    FrameRect(DC, &Button, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    InflateRect(&Button, -1, -1);
  }
  FillRect(DC, &Button, GetSysColorBrush(COLOR_BTNFACE));
  // A small down arrow in the middle.
  const int32_t CX = (Button.left + Button.right) / 2, CY = (Button.top + Button.bottom) / 2 - 1;
  // Three lines of 5, 3 and 1 pixels centred on CX make the arrow: the first runs from CX - 2 to
  // CX + 2 and the last is CX alone.
  for (int32_t I = 0; I < 3; ++I)
    FillColor(DC, RECT{CX - 2 + I, CY + I, CX + 3 - I, CY + I + 1}, GetSysColor(COLOR_BTNTEXT));
}

COLORREF TkdBarCustomizingFormFlatPainter::BrushColor(const TkdBarManager* M, bool Selected) const {
  // An unselected row has the window colour here, where the standard painter uses the button face.
  // A selected one takes the colour of the manager's brush, or the system highlight when there is
  // no manager or no usable brush.
  if (!Selected) return GetSysColor(COLOR_WINDOW);
  return BrushRGB(M ? M->FlatCheckedBrush() : nullptr, clHighlight);
}

COLORREF TkdBarCustomizingFormFlatPainter::TextColor(const TkdBarManager*, bool Selected) const {
  // On a white button face a selected row would vanish in the same colour.
  if (Selected && ButtonFaceIsWhite()) return GetSysColor(COLOR_BTNFACE);
  return GetSysColor(COLOR_BTNTEXT);
}

void TkdBarCustomizingFormFlatPainter::FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column,
                                                       bool Selected, bool HasImage) const {
  // Unlike the standard painter, this one colours the column for a selected row even when there is
  // an image, so HasImage plays no part.
  FillColor(DC, Column, Selected ? BrushColor(M, true) : GetSysColor(COLOR_BTNFACE));
}

void TkdBarCustomizingFormFlatPainter::FrameSelected(HDC DC, const RECT& R) const { FrameHighlight(DC, R); }

COLORREF TkdBarCustomizingFormOffice11Painter::BrushColor(const TkdBarManager* M, bool Selected) const {
  return ColorToRGB(Selected ? Office11HotColor1 : Office11MenuColor);
}

void TkdBarCustomizingFormOffice11Painter::FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column,
                                                           bool Selected, bool HasImage) const {
  if (Selected)
    FillColor(DC, Column, BrushColor(M, true));
  else
    FillGradientRect(DC, Column, Office11MenuBandDarkColor1, Office11MenuBandDarkColor2, true);
}

const TkdBarCustomizingFormPainter* CustomizingFormPainterOf(const TkdBarManager* Manager) {
  static const TkdBarCustomizingFormStandardPainter Standard;
  static const TkdBarCustomizingFormFlatPainter Flat;
  static const TkdBarCustomizingFormOffice11Painter Office11;
  static const TkdBarCustomizingFormXPPainter XP;
  // Painter classes are compared by address against their shared instances, and an unknown class
  // or a missing manager falls back to the standard painter. The four painters are statics, so the
  // command list can keep the returned pointer for as long as the dialog lives.
  const TkdBarItemControlPainterClass P = Manager ? Manager->PainterClass() : nullptr;
  if (P && P == TkdBarItemControlXPPainter::Instance()) return &XP;
  if (P && P == TkdBarItemControlOffice11Painter::Instance()) return &Office11;
  if (P && P == TkdBarItemControlFlatPainter::Instance()) return &Flat;
  return &Standard;
}

// ---------------------------------------------------------------------------------------
// The dialog

TkdBarCustomizingForm::TkdBarCustomizingForm(TkdBarManager* AManager) : TForm(nullptr), FBarManager(AManager) {
  // The numbered steps below depend on one another. The font is set before any width is measured,
  // the page control exists before its pages, and the lists are filled once all their controls are
  // there.
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(kClientWidth, kClientHeight);
  // 1. The manager's font face and character set at the dialog's size.
  GetFont()->SetName("MS Sans Serif");
  GetFont()->SetHeight(-11);
  if (TFont* F = AManager->GetFont()) {
    GetFont()->SetName(F->GetName());
    GetFont()->SetCharset(F->GetCharset());
  }
  // Asks to be told when the manager is destroyed. Notification then clears FBarManager, without
  // which the dialog would go on using a dead pointer.
  AManager->FreeNotification(this);
  // 2. Texts and the two buttons under the pages.
  SetCaption(GetResourceText(SkdCustFormCaption));
  Pages = new TkcPageControl(this);
  Pages->SetParent(this);
  Pages->SetBounds(6, 6, kClientWidth - 12, kClientHeight - 45);
  auto Page = [this](const TResStringRec& Caption) {
    auto* P = new TkcTabSheet(this);
    P->SetPageControl(Pages);
    P->SetCaption(GetResourceText(Caption));
    P->SetColor(clBtnFace);
    return P;
  };
  ToolbarsPage = Page(SkdCustToolbarsPage);
  CommandsPage = Page(SkdCustCommandsPage);
  OptionsPage = Page(SkdCustOptionsPage);
  BClose = new TButton(this);
  BClose->SetParent(this);
  BClose->SetCaption(GetResourceText(SkdCustCloseButton));
  // The button grows with its translated text and stays aligned to the right. A text 31 pixels
  // wide gives a width of 80 and a left edge at 366 - 6 - 80 = 280.
  const int32_t CloseWidth = TextWidthIn(GetFont(), RemoveAccelerators(BClose->GetCaption())) + 49;
  BClose->SetBounds(kClientWidth - 6 - CloseWidth, kClientHeight - 31, CloseWidth, 23);
  // The one button is both the default and the cancel button, so Enter and Esc both press it. Its
  // Close call leads to DoClose, the same way the system menu takes.
  BClose->SetCancel(true);
  BClose->SetDefault(true);
  BClose->OnClick = [this](TObject*) { Close(); };
  // 3. The help button.
  BHelp = new TButton(this);
  BHelp->SetParent(this);
  BHelp->SetCaption("?");
  BHelp->SetBounds(6, kClientHeight - 31, 24, 23);
  BHelp->OnClick = MakeEvent(this, &TkdBarCustomizingForm::HelpClick);
  HelpButtonChanged();
  // 4 to 7. The pages' controls; the design-time pages are not built outside a designer.
  CreateToolbarsPage();
  CreateCommandsPage();
  CreateOptionsPage();
  if (AManager->IsDesigning()) CreateDesignPages();
  // 8, 9. The lists, the style and the options.
  FillToolbars();
  // Filling the categories also fills the commands of the first one. UpdateStyle and ReadOptions
  // then bring the painter and the check boxes to the manager's present state.
  FillCategories();
  UpdateStyle();
  ReadOptions();
  Pages->SetActivePage(ToolbarsPage);
}

TkdBarCustomizingForm::~TkdBarCustomizingForm() {
  // Set before anything else, because ending customizing below can come back to this dialog. The
  // code that would hide and release it, or refill its pages, tests this flag and leaves a dialog
  // alone that is already being destroyed.
  FDestroying = true;
  if (gCustomizingForm == this) {
    // Destroyed without being closed (its owner went): customizing ends once.
    gCustomizingForm = nullptr;
    EnableManagerForms();
    // The global pointer is already null here, so a call to ShowCustomizingDialog from within
    // finds no dialog to close a second time. The test keeps customizing from being ended again
    // when it is over already.
    if (FBarManager && FBarManager->IsCustomizing()) FBarManager->SetCustomizing(false);
  }
}

void ApplyCustomizingWindowStyle(TCreateParams& Params, HWND Owner) {
  // Takes away the minimize and maximize boxes and the sizing border, and makes a popup window
  // with a caption and a system menu. The parent is replaced only when an owner is given;
  // otherwise the value set by the base class stays.
  Params.Style = (Params.Style & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) | WS_POPUP | WS_CLIPSIBLINGS |
                 WS_CAPTION | WS_SYSMENU;
  Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (Owner) Params.WndParent = Owner;
}

void AddOKCancelButtons(TForm* Form, TWinControl* Parent, int32_t Left, int32_t Top, TButton*& OK, TButton*& Cancel) {
  // OK gets no modal result here, so the dialog that uses it must give it an OnClick that checks
  // the input and ends the dialog. Cancel needs no handler, since its modal result closes the
  // dialog by itself.
  OK = new TButton(Form);
  OK->SetParent(Parent);
  OK->SetCaption(GetResourceText(SkdNameOK));
  OK->SetBounds(Left, Top, 75, 23);
  OK->SetDefault(true);
  Cancel = new TButton(Form);
  Cancel->SetParent(Parent);
  Cancel->SetCaption(GetResourceText(SkdNameCancel));
  Cancel->SetBounds(Left + 81, Top, 75, 23);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
}

void TkdBarCustomizingForm::CreateParams(TCreateParams& Params) {
  // The base class fills in the parameters first; the changes after it would be overwritten the
  // other way round.
  TForm::CreateParams(Params);
  // Owned by the manager's form, so it stays above it.
  TCustomForm* Form = FBarManager ? FBarManager->GetOwnerForm() : nullptr;
  ApplyCustomizingWindowStyle(Params, Form && Form->HandleAllocated() ? Form->GetHandle() : nullptr);
  Params.WindowClass.style |= CS_OWNDC | CS_SAVEBITS;
}

void TkdBarCustomizingForm::CreateToolbarsPage() {
  LToolbars = new TLabel(this);
  LToolbars->SetParent(ToolbarsPage);
  LToolbars->SetCaption(GetResourceText(SkdCustToolbarsLabel));
  LToolbars->SetBounds(4, 4, 100, 13);
  LBToolbars = new kdbar::TCheckListBox(this);
  LBToolbars->SetParent(ToolbarsPage);
  LBToolbars->SetBounds(4, 20, 227, 213);
  // The rows are drawn by the owner at a fixed height, so the height has to be set from the
  // dialog's font. It also gives the width of the check column.
  LBToolbars->SetItemHeight(CheckRowHeight(GetFont()));
  LBToolbars->OnClick = [this](TObject*) { UpdateBarButtons(); };
  LBToolbars->OnToggle = [this](int32_t Index) { ToggleBar(Index); };
  LToolbars->SetFocusControl(LBToolbars);
  // The buttons differ only in caption, position and action, so the action is passed as a member
  // pointer and called on this dialog. They are 22 high and stand 29 apart, from 21 to 108.
  auto Button = [this](const TResStringRec& Caption, int32_t Top, void (TkdBarCustomizingForm::*Action)()) {
    auto* B = new TButton(this);
    B->SetParent(ToolbarsPage);
    B->SetCaption(GetResourceText(Caption));
    B->SetBounds(239, Top, 104, 22);
    B->OnClick = [this, Action](TObject*) { (this->*Action)(); };
    return B;
  };
  BNew = Button(SkdCustNewButton, 21, &TkdBarCustomizingForm::NewToolbar);
  BRename = Button(SkdCustRenameButton, 50, &TkdBarCustomizingForm::RenameToolbar);
  BDelete = Button(SkdCustDeleteButton, 79, &TkdBarCustomizingForm::DeleteToolbar);
  BReset = Button(SkdCustResetButton, 108, &TkdBarCustomizingForm::ResetToolbar);
  // This button resets a toolbar to its stored state. It is left out in a designer and when the
  // manager has nothing to reset to; UpdateBarButtons later enables it for the selected bar.
  BReset->SetVisible(!FBarManager->IsDesigning() && FBarManager->CanReset());
}

void TkdBarCustomizingForm::CreateCommandsPage() {
  LCategories = new TLabel(this);
  LCategories->SetParent(CommandsPage);
  LCategories->SetCaption(GetResourceText(SkdCustCategoriesLabel));
  LCategories->SetBounds(4, 4, 100, 13);
  LCommands = new TLabel(this);
  LCommands->SetParent(CommandsPage);
  LCommands->SetCaption(GetResourceText(SkdCustCommandsLabel));
  LCommands->SetBounds(145, 4, 100, 13);
  LBCategories = new TListBox(this);
  LBCategories->SetParent(CommandsPage);
  LBCategories->SetBounds(4, 20, 135, 156);
  LBCategories->OnClick = [this](TObject*) { SelectCategory(LBCategories->GetItemIndex()); };
  LCategories->SetFocusControl(LBCategories);
  LBCommands = new kdbar::TCommandsListBox(this);
  LBCommands->SetParent(CommandsPage);
  LBCommands->SetBounds(145, 20, 194, 156);
  LBCommands->Manager = FBarManager;
  LBCommands->OnClick = [this](TObject*) { SelectCommand(LBCommands->GetItemIndex()); };
  LBCommands->OnMouseDown = MakeEvent(this, &TkdBarCustomizingForm::CommandsMouseDown);
  // When the list gets the focus without a selection, the first command is chosen, so the arrow
  // keys have a place to start. SelectCommand is called directly because setting the index by code
  // raises no click.
  LBCommands->OnEnter = [this](TObject*) {
    if (LBCommands->GetItemIndex() < 0 && LBCommands->GetItems()->GetCount() > 0) {
      LBCommands->SetItemIndex(0);
      SelectCommand(0);
    }
  };
  LCommands->SetFocusControl(LBCommands);
  LDescriptionTitle = new TLabel(this);
  LDescriptionTitle->SetParent(CommandsPage);
  LDescriptionTitle->SetCaption(GetResourceText(SkdCustDescription));
  LDescriptionTitle->SetBounds(4, 182, 100, 13);
  LDescription = new TLabel(this);
  LDescription->SetParent(CommandsPage);
  // The description keeps a fixed area of 335 by 40 and wraps inside it. Ampersands are shown as
  // they are, because the text is not a caption with an access key.
  LDescription->SetAutoSize(false);
  LDescription->SetWordWrap(true);
  LDescription->SetShowAccelChar(false);
  LDescription->SetBounds(4, 198, 335, 40);
}

void TkdBarCustomizingForm::CreateOptionControls(TOptionControls& C, TWinControl* Parent, int32_t Top, bool Indented) {
  // Runs once for the standard panel and once for the personalized one, so each option has two
  // check boxes. They share OptionClick, which recognizes both boxes of an option.
  auto Box = [&](const TResStringRec& Caption, int32_t Left, int32_t Y) {
    auto* B = new TCheckBox(this);
    B->SetParent(Parent);
    B->SetCaption(GetResourceText(Caption));
    B->SetBounds(Left, Y, 300, 17);
    B->OnClick = MakeEvent(this, &TkdBarCustomizingForm::OptionClick);
    return B;
  };
  C.LargeIcons = Box(SkdCustLargeIcons, 8, Top);
  C.ShowHint = Box(SkdCustShowTips, 8, Top + 22);
  C.ShortCutInHint = Box(SkdCustShortCutsInTips, Indented ? 24 : 8, Top + 44);
  C.AnimationsLabel = new TLabel(this);
  C.AnimationsLabel->SetParent(Parent);
  C.AnimationsLabel->SetCaption(GetResourceText(SkdCustMenuAnimations));
  // As wide as its text, which is longer in some languages.
  const int32_t LabelWidth = TextWidthIn(GetFont(), RemoveAccelerators(C.AnimationsLabel->GetCaption()));
  C.AnimationsLabel->SetBounds(8, Top + 72, std::max<int32_t>(100, LabelWidth + 2), 13);
  C.Animations = new TComboBox(this);
  C.Animations->SetParent(Parent);
  C.Animations->SetStyle(csDropDownList);
  // The order of these entries matters: ReadOptions and AnimationChange convert between the row
  // number and TkdBarMenuAnimations by a plain cast. A new animation has to take the same place in
  // both.
  for (const TResStringRec* S : {&SkdCustAnimationNone, &SkdCustAnimationRandom, &SkdCustAnimationUnfold,
                                 &SkdCustAnimationSlide, &SkdCustAnimationFade})
    C.Animations->GetItems()->Add(GetResourceText(*S));
  int32_t Widest = 0;
  for (int32_t I = 0; I < C.Animations->GetItems()->GetCount(); ++I)
    Widest = std::max(Widest, TextWidthIn(FBarManager->GetFont(), C.Animations->GetItems()->Get(I)));
  // At least 10 pixels after the label.
  const int32_t Left = std::max<int32_t>(120, 8 + LabelWidth + 10);
  C.Animations->SetBounds(Left, Top + 68, Widest + 54, 21);
  C.Animations->OnChange = MakeEvent(this, &TkdBarCustomizingForm::AnimationChange);
  C.AnimationsLabel->SetFocusControl(C.Animations);
}

void TkdBarCustomizingForm::CreateOptionsPage() {
  // Both panels cover the whole page at the same place. ReadOptions shows the one that fits the
  // manager's style and hides the other, so a change of style needs no rebuilding.
  const int32_t W = Pages->GetClientWidth(), H = Pages->GetClientHeight();
  auto Panel = [&] {
    auto* P = new TPanel(this);
    P->SetParent(OptionsPage);
    P->SetBevelOuter(bvNone);
    P->SetBounds(0, 0, W, H);
    P->SetCaption("");
    return P;
  };
  Standard.Panel = Panel();
  CreateOptionControls(Standard, Standard.Panel, 12, false);
  Personalized.Panel = Panel();
  GPersonalized = new TGroupBox(this);
  GPersonalized->SetParent(Personalized.Panel);
  GPersonalized->SetCaption(GetResourceText(SkdCustPersonalized));
  GPersonalized->SetBounds(4, 4, W - 12, 100);
  CBRecentFirst = new TCheckBox(this);
  CBRecentFirst->SetParent(GPersonalized);
  CBRecentFirst->SetCaption(GetResourceText(SkdCustRecentFirst));
  CBRecentFirst->SetBounds(8, 20, 300, 17);
  CBRecentFirst->OnClick = MakeEvent(this, &TkdBarCustomizingForm::OptionClick);
  CBFullMenusDelay = new TCheckBox(this);
  CBFullMenusDelay->SetParent(GPersonalized);
  CBFullMenusDelay->SetCaption(GetResourceText(SkdCustFullMenusDelay));
  CBFullMenusDelay->SetBounds(24, 42, 280, 17);
  CBFullMenusDelay->OnClick = MakeEvent(this, &TkdBarCustomizingForm::OptionClick);
  BResetUsageData = new TButton(this);
  BResetUsageData->SetParent(GPersonalized);
  BResetUsageData->SetCaption(GetResourceText(SkdCustResetUsage));
  BResetUsageData->SetBounds(8, 66, TextWidthIn(GetFont(), RemoveAccelerators(BResetUsageData->GetCaption())) + 17, 23);
  BResetUsageData->OnClick = [this](TObject*) { FBarManager->ConfirmResetUsageData(); };
  GOther = new TGroupBox(this);
  GOther->SetParent(Personalized.Panel);
  GOther->SetCaption(GetResourceText(SkdCustOther));
  GOther->SetBounds(4, 108, W - 12, H - 116);
  CreateOptionControls(Personalized, GOther, 18, true);
}

bool TkdBarCustomizingForm::IsLiveBar(const TkdBar* Bar) const {
  // Looks for the address among the manager's bars without reading the bar itself. A pointer kept
  // from earlier can therefore be tested even when its bar may be gone.
  if (!Bar || !FBarManager) return false;
  TkdBars* Bars = FBarManager->GetBars();
  for (int32_t I = 0; I < Bars->Count(); ++I)
    if (Bars->GetItem(I) == Bar) return true;
  return false;
}

void TkdBarCustomizingForm::FillToolbars() {
  // Filled again, the list keeps its selected bar and its scrolling.
  TkdBar* Was = LBToolbars->BarAt(LBToolbars->GetItemIndex());
  // The scroll position and the selected bar are noted before the rows are cleared, which loses
  // both. The bar is remembered by pointer, since its row number may change.
  const int32_t WasTop = LBToolbars->GetTopIndex();
  TStrings* Rows = LBToolbars->GetItems();
  Rows->Clear();
  TkdBars* Bars = FBarManager->GetBars();
  int32_t FirstVisible = -1;
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBar* Bar = Bars->GetItem(I);
    // Bars marked as hidden are listed in a designer only, so the row number in this list need not
    // equal the bar's index. Other code gets the bar from the row's object for that reason.
    if (!FBarManager->IsDesigning() && Bar->GetHidden()) continue;
    const int32_t Row = Rows->AddObject(Bar->GetCaption(), Bar);
    if (FirstVisible < 0 && Bar->GetVisible()) FirstVisible = Row;
  }
  if (FirstVisible < 0 && Rows->GetCount() > 0) FirstVisible = 0;
  const int32_t Kept = Was ? Rows->IndexOfObject(Was) : -1;
  // A bar that is still listed stays selected. Otherwise the first visible bar is taken, then row
  // 0, and an empty list ends with -1. The scroll position is restored only in the first case,
  // where it still fits.
  LBToolbars->SetItemIndex(Kept >= 0 ? Kept : FirstVisible);
  if (Kept >= 0) LBToolbars->SetTopIndex(WasTop);
  UpdateBarButtons();
}

void TkdBarCustomizingForm::UpdateBarButtons() {
  TkdBar* Bar = LBToolbars->BarAt(LBToolbars->GetItemIndex());
  const bool Designing = FBarManager->IsDesigning();
  // Outside a designer a bar that comes from a stored description cannot be renamed or deleted.
  // Deleting needs a close button as well, so a bar the user may not close may still be renamed.
  // Without a selected bar all three buttons are disabled.
  const bool Rename = Bar && (Designing || !Bar->IsFromStoredDescription());
  BRename->SetEnabled(Rename);
  BDelete->SetEnabled(Rename && (Designing || Bar->ShowsCloseButton()));
  BReset->SetEnabled(Bar && Bar->CanReset());
}

void TkdBarCustomizingForm::ToggleBar(int32_t Index) {
  TkdBar* Bar = LBToolbars->BarAt(Index);
  if (!Bar) return;
  if (!Bar->ShowsCloseButton()) {
    MessageBeep(0);
    return;
  }
  // The new state is read from the bar when the row is drawn, so repainting the check column is
  // enough and the row itself holds no copy of it.
  Bar->SetVisible(!Bar->GetVisible());
  // The check column at once, before the bar's own window is repainted.
  if (LBToolbars->HandleAllocated()) {
    const TRect R = LBToolbars->ItemRect(Index);
    RECT Check{R.left, R.top, R.left + (R.bottom - R.top), R.bottom};
    InvalidateRect(LBToolbars->GetHandle(), &Check, FALSE);
    UpdateWindow(LBToolbars->GetHandle());
  }
}

void TkdBarCustomizingForm::NewToolbar() {
  // The proposed name is already unique, and the name dialog checks what the user makes of it. The
  // bar is created only after OK, so a cancelled dialog leaves nothing to undo.
  std::string Name = FBarManager->GetBars()->MakeUniqueBarName(GetResourceText(SkdCustNewToolbarName));
  if (!EditBarOrCategoryName(Name, false, nmAdd, FBarManager, nullptr)) return;
  TkdBar* Bar = FBarManager->GetBars()->Add();
  Bar->SetCaption(Name);
  // Floating beside the dialog, inside the work area of its monitor.
  const TRect Own = GetBoundsRect();
  MONITORINFO MI{};
  MI.cbSize = sizeof(MI);
  GetMonitorInfo(MonitorFromPoint(POINT{Own.left, Own.top}, MONITOR_DEFAULTTONEAREST), &MI);
  // The bar is placed 50 pixels left of the dialog's left edge. If the dialog starts at 30 on a
  // monitor whose work area begins at 0, that would be -20, so the bar goes 10 pixels to the right
  // of the dialog instead.
  int32_t Left = Own.left - 50;
  if (Left < MI.rcWork.left) Left = Own.right + 10;
  int32_t Top = Own.top;
  if (Top < MI.rcWork.top) Top = MI.rcWork.top + 10;
  // The position is set while the new bar has not been shown yet, so that it appears at its final
  // place.
  Bar->SetFloatLeft(Left);
  Bar->SetFloatTop(Top);
  Bar->SetDockingStyle(dsNone);
  Bar->SetVisible(true);
  const int32_t Row = LBToolbars->GetItems()->AddObject(Bar->GetCaption(), Bar);
  LBToolbars->SetItemIndex(Row);
  UpdateBarButtons();
}

void TkdBarCustomizingForm::RenameToolbar() {
  const int32_t Row = LBToolbars->GetItemIndex();
  TkdBar* Bar = LBToolbars->BarAt(Row);
  if (!Bar) return;
  std::string Name = Bar->GetCaption();
  if (!EditBarOrCategoryName(Name, false, nmRename, FBarManager, Bar)) return;
  Bar->SetCaption(Name);
  // The object and the selection are set again after the text, so the row stays tied to its bar
  // and selected whatever replacing the text does to them.
  LBToolbars->GetItems()->Put(Row, Name);
  LBToolbars->GetItems()->PutObject(Row, Bar);
  LBToolbars->SetItemIndex(Row);
}

void TkdBarCustomizingForm::DeleteToolbar() {
  const int32_t Row = LBToolbars->GetItemIndex();
  TkdBar* Bar = LBToolbars->BarAt(Row);
  if (!Bar || !Application) return;
  // The question names the toolbar by the text of its row. Any answer but OK returns before
  // anything has changed.
  const std::string Text = Format(GetResourceText(SkdCustConfirmDeleteToolbar), {LBToolbars->GetItems()->Get(Row)});
  if (Application->MessageBox(Text, Application->GetTitle(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  // The row goes before the bar, so no row points at a destroyed object in the meantime. The
  // selection moves to the row that takes its place, or to the last one: with three rows, deleting
  // row 2 selects row 1.
  LBToolbars->GetItems()->Delete(Row);
  const int32_t Count = LBToolbars->GetItems()->GetCount();
  LBToolbars->SetItemIndex(Count == 0 ? -1 : std::min(Row, Count - 1));
  Bar->SetIndex(FBarManager->GetBars()->Count() - 1);
  TObject::Free(Bar);
  UpdateBarButtons();
}

void TkdBarCustomizingForm::ResetToolbar() {
  if (TkdBar* Bar = LBToolbars->BarAt(LBToolbars->GetItemIndex())) Bar->ConfirmReset();
}

int32_t TkdBarCustomizingForm::CategoryIndexOfRow(int32_t Row) const {
  if (Row < 0) return -1;
  // In a designer every category is listed and the row is the index. Otherwise hidden categories
  // are skipped: with category 1 hidden, row 1 stands for category 2.
  return FBarManager->IsDesigning() ? Row : FBarManager->VisibleCategoryToIndex(Row);
}

void TkdBarCustomizingForm::FillCategories() {
  TStrings* Rows = LBCategories->GetItems();
  Rows->Clear();
  // This test must agree with CategoryIndexOfRow. If one of them listed a category that the other
  // skips, the commands of the wrong category would be shown.
  for (int32_t I = 0; I < FBarManager->GetCategoryCount(); ++I)
    if (FBarManager->IsDesigning() || FBarManager->GetCategoryVisible(I)) Rows->Add(FBarManager->Categories()->Get(I));
  LBCategories->SetItemIndex(Rows->GetCount() > 0 ? 0 : -1);
  FillCommands();
}

void TkdBarCustomizingForm::FillCommands() {
  TStrings* Rows = LBCommands->GetItems();
  Rows->Clear();
  // The category comes from the selected row and not from a parameter, so the row has to be
  // selected before this is called. Without one the command list stays empty.
  const int32_t Category = CategoryIndexOfRow(LBCategories->GetItemIndex());
  if (Category >= 0) {
    std::vector<TkdBarItem*> Items;
    FBarManager->VisibleItemsOfCategory(Category, Items);
    for (TkdBarItem* Item : Items) Rows->AddObject(Item->GetCaption(), Item);
  }
  LDescription->SetCaption("");
}

void TkdBarCustomizingForm::SelectCategory(int32_t) { FillCommands(); }

void TkdBarCustomizingForm::SelectCommand(int32_t Index) {
  // Picking a command drops the item that was selected in the manager. An index outside the list
  // gives no item and clears the description.
  FBarManager->SetSelectedItem(nullptr);
  TkdBarItem* Item = LBCommands->ItemAt(Index);
  LDescription->SetCaption(Item ? Item->GetDescription() : std::string());
  if (HandleAllocated()) UpdateWindow(GetHandle());
}

void TkdBarCustomizingForm::CommandsMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  const int32_t Row = LBCommands->ItemAtPos(TPoint{X, Y}, true);
  // A list box selects a row by itself only on a left press, so the right button does it here, and
  // the command's description follows.
  if (Button == mbRight) {
    if (LBCommands->CanFocus()) LBCommands->SetFocus();
    if (Row >= 0 && Row != LBCommands->GetItemIndex()) {
      LBCommands->SetItemIndex(Row);
      SelectCommand(Row);
    }
    return;
  }
  // A drag can start only from the row that is selected. A press below the last row gives -1 and
  // ends here.
  if (Button != mbLeft || Row < 0 || Row != LBCommands->GetItemIndex()) return;
  TkdBarItem* Item = LBCommands->ItemAt(Row);
  const POINT P{X, Y};
  // Dragged out of the list, the command becomes a link where it is dropped.
  if (Item && DragDetect(LBCommands->GetHandle(), P)) FBarManager->DragItem(Item, nullptr);
}

void TkdBarCustomizingForm::ReadOptions() {
  // Setting a check box can raise its click event, and OptionClick would then write a half-read
  // state back to the manager. The flag makes the handlers return at once, and it gets its former
  // value back when this method ends.
  TScopedValue Reading(FReadingOptions, true);
  const bool Personal = EffectiveBarStyle(FBarManager) != bmsStandard;
  Standard.Panel->SetVisible(!Personal);
  Personalized.Panel->SetVisible(Personal);
  CBRecentFirst->SetChecked(FBarManager->GetMenusShowRecentItemsFirst());
  CBFullMenusDelay->SetChecked(FBarManager->GetShowFullMenusAfterDelay());
  // The delay option works only together with recently used items first, so it is greyed without
  // it. The shortcut-in-tips box of the personalized panel depends on the tips in the same way.
  CBFullMenusDelay->SetEnabled(FBarManager->GetMenusShowRecentItemsFirst());
  for (TOptionControls* C : {&Standard, &Personalized}) {
    C->LargeIcons->SetChecked(FBarManager->GetLargeIcons());
    C->ShowHint->SetChecked(FBarManager->GetShowHint());
    C->ShortCutInHint->SetChecked(FBarManager->GetShowShortCutInHint());
    C->Animations->SetItemIndex(static_cast<int32_t>(FBarManager->GetMenuAnimations()));
  }
  Personalized.ShortCutInHint->SetEnabled(FBarManager->GetShowHint());
}

void TkdBarCustomizingForm::OptionClick(TObject* Sender) {
  if (FReadingOptions) return;
  auto* Box = dynamic_cast<TCheckBox*>(Sender);
  if (!Box) return;
  const bool On = Box->GetChecked();
  if (Box == CBRecentFirst)
    FBarManager->SetMenusShowRecentItemsFirst(On);
  else if (Box == CBFullMenusDelay)
    FBarManager->SetShowFullMenusAfterDelay(On);
  else if (Box == Standard.LargeIcons || Box == Personalized.LargeIcons)
    FBarManager->SetLargeIcons(On);
  else if (Box == Standard.ShowHint || Box == Personalized.ShowHint)
    FBarManager->SetShowHint(On);
  else if (Box == Standard.ShortCutInHint || Box == Personalized.ShortCutInHint)
    FBarManager->SetShowShortCutInHint(On);
  // Reads everything back after the change. This brings the twin box on the other panel and the
  // dependent boxes up to date, and if the manager did not accept a value the box shows the one it
  // kept.
  ReadOptions();
}

void TkdBarCustomizingForm::AnimationChange(TObject* Sender) {
  if (FReadingOptions) return;
  auto* Box = dynamic_cast<TComboBox*>(Sender);
  if (!Box || Box->GetItemIndex() < 0) return;
  // The row number is the value of the enumeration, which is why -1 for no selection has to be
  // turned away first.
  FBarManager->SetMenuAnimations(static_cast<TkdBarMenuAnimations>(Box->GetItemIndex()));
  ReadOptions();
}

void TkdBarCustomizingForm::HelpClick(TObject*) {
  // The manager's event comes first, and the help topic opens after it when one is set. A help
  // context of 0 means there is none.
  FBarManager->DoHelpButtonClick();
  if (FBarManager->HelpContext != 0 && Application) Application->HelpContext(FBarManager->HelpContext);
}

void TkdBarCustomizingForm::HelpButtonChanged() {
  BHelp->SetVisible(FBarManager->GetShowHelpButton() && !FBarManager->IsDesigning());
}

void TkdBarCustomizingForm::UpdateStyle() {
  LBCommands->SetColor(EffectiveBarStyle(FBarManager) == bmsFlat ? clWindow : clBtnFace);
  // The command list only borrows the painter, so this call is needed again whenever the manager's
  // style changes. RefreshAll does that.
  LBCommands->SetPainter(CustomizingFormPainterOf(FBarManager));
  LBCommands->Invalidate();
}

void TkdBarCustomizingForm::ShowPage(int32_t Index) {
  // Covers the three pages that are always built, in the order in which they were added. Any other
  // index leaves the active page as it is.
  TkcTabSheet* P[] = {ToolbarsPage, CommandsPage, OptionsPage};
  if (Index >= 0 && Index < 3) Pages->SetActivePage(P[Index]);
}

void TkdBarCustomizingForm::RefreshAll() {
  UpdateStyle();
  ReadOptions();
  LBToolbars->Invalidate();
}

void TkdBarCustomizingForm::BarRemoved(TkdBar* Bar) {
  TStrings* Rows = LBToolbars->GetItems();
  // Goes from the last row to the first, so deleting a row does not shift the ones still to be
  // looked at. The bar is only compared by address, as it may be in the middle of its destruction.
  for (int32_t I = Rows->GetCount() - 1; I >= 0; --I)
    if (Rows->GetObject(I) == Bar) {
      const bool WasSelected = I == LBToolbars->GetItemIndex();
      Rows->Delete(I);
      // The selection goes to the row that moved up, or to the new last row when the deleted one
      // was the last. Once the list is empty there is nothing to select.
      if (WasSelected && Rows->GetCount() > 0) LBToolbars->SetItemIndex(std::min(I, Rows->GetCount() - 1));
    }
  UpdateBarButtons();
}

void TkdBarCustomizingForm::BarChanged(TkdBar* Bar) {
  TStrings* Rows = LBToolbars->GetItems();
  for (int32_t I = 0; I < Rows->GetCount(); ++I)
    if (Rows->GetObject(I) == Bar && Rows->Get(I) != Bar->GetCaption()) {
      // Only a row whose text differs from the caption is written, which avoids needless flicker.
      // The selected row is noted first and set again, since replacing the text may lose it.
      const int32_t Selected = LBToolbars->GetItemIndex();
      Rows->Put(I, Bar->GetCaption());
      Rows->PutObject(I, Bar);
      LBToolbars->SetItemIndex(Selected);
    }
  LBToolbars->Invalidate();
  UpdateBarButtons();
}

void TkdBarCustomizingForm::CommandsChanged() {
  // Both selections are noted before the refill, because FillCategories goes back to the first
  // category. The category is kept by its row number and the command by its item. The old item is
  // read later, so a destroyed one must have left the list before this call.
  const int32_t Category = LBCategories->GetItemIndex();
  TkdBarItem* Was = LBCommands->ItemAt(LBCommands->GetItemIndex());
  FillCategories();
  if (Category >= 0 && Category < LBCategories->GetItems()->GetCount()) {
    LBCategories->SetItemIndex(Category);
    FillCommands();
  }
  // The selected command stays selected while it is listed.
  if (const int32_t Row = Was ? LBCommands->GetItems()->IndexOfObject(Was) : -1; Row >= 0) {
    LBCommands->SetItemIndex(Row);
    LDescription->SetCaption(Was->GetDescription());
  }
}

void TkdBarCustomizingForm::SelectItem(TkdBarItem* Item, bool ForceCategorySwitch) {
  if (!Item) return;
  // Without the switch an item is found only when its category is the one on show. With it the
  // rows are searched through CategoryIndexOfRow, since a row number need not be the category's
  // index.
  if (ForceCategorySwitch) {
    for (int32_t Row = 0; Row < LBCategories->GetItems()->GetCount(); ++Row)
      if (CategoryIndexOfRow(Row) == Item->GetCategory()) {
        LBCategories->SetItemIndex(Row);
        FillCommands();
        break;
      }
  }
  // An item that is not listed, for example one in a hidden category, leaves the selection as it
  // is.
  const int32_t Row = LBCommands->GetItems()->IndexOfObject(Item);
  if (Row >= 0) {
    LBCommands->SetItemIndex(Row);
    SelectCommand(Row);
  }
}

void TkdBarCustomizingForm::OptionsChanged() { ReadOptions(); }

void TkdBarCustomizingForm::ObjectRemoved(TObject* Object) {
  // Records the object for as long as the lists are refilled; the former value returns when the
  // method ends.
  TScopedValue Removing(FRemoving, Object);
  // The last three lists belong to the design-time pages and are null when those were not built,
  // which is what the test in the loop is for.
  for (TListBox* L : {static_cast<TListBox*>(LBCommands), LBAllCommands, LBGroups, LBGroupItems}) {
    if (!L) continue;
    // Compared as pointers only: the object may be half destroyed.
    for (int32_t Row = L->GetItems()->IndexOfObject(Object); Row >= 0; Row = L->GetItems()->IndexOfObject(Object))
      L->GetItems()->Delete(Row);
  }
  // This has to follow the deletion above: it looks at the item behind the selected row, which
  // could otherwise be the object being destroyed.
  CommandsChanged();
  FillAllCommands();
  FillGroups();
}

void TkdBarCustomizingForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE: {
      // The form's caption shows the dialog's activation.
      TCustomForm* Form = FBarManager ? FBarManager->GetOwnerForm() : nullptr;
      // This parameter names the window at the other end of the change. When that is the form
      // itself, Windows sends it its own message, so nothing is passed on.
      HWND Other = reinterpret_cast<HWND>(Message.LParam);
      if (Form && Form->HandleAllocated() && Other != Form->GetHandle())
        SendMessage(Form->GetHandle(), WM_ACTIVATE, Message.WParam, Message.LParam);
      // Bars, items and options may have changed while another window was active, so the lists are
      // filled again. The flag keeps a dialog that is being destroyed from touching its controls.
      if (LOWORD(Message.WParam) != WA_INACTIVE && !FDestroying) {
        // Back from elsewhere: the page shows what changed meanwhile.
        FillToolbars();
        CommandsChanged();
        ReadOptions();
      }
      break;
    }
    case WM_MOUSEWHEEL: {
      // Over a list box while the focus is elsewhere, the wheel scrolls that list.
      POINT P{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
      // The position in this message is in screen coordinates, so the window under the pointer can
      // be looked up directly. If a list box has the focus, the message goes to the base class
      // instead.
      auto* Under = dynamic_cast<TListBox*>(TWinControl::FindControl(WindowFromPoint(P)));
      auto* Focus = dynamic_cast<TListBox*>(TWinControl::FindControl(GetFocus()));
      if (Under && !Focus && Under->HandleAllocated()) {
        UINT Lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
        // A positive distance means the wheel was turned away from the user, which scrolls up. The
        // 3 lines set before stand in when the system setting cannot be read.
        const bool Up = static_cast<int16_t>(HIWORD(Message.WParam)) > 0;
        for (UINT I = 0; I < Lines; ++I) SendMessage(Under->GetHandle(), WM_VSCROLL, Up ? SB_LINEUP : SB_LINEDOWN, 0);
        Message.Result = 0;
        return;
      }
      break;
    }
  }
  TForm::WndProc(Message);
}

void TkdBarCustomizingForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // The form must neither hide nor free itself here. Ending customizing leads back to
  // ShowCustomizingDialog, which does both in its own order and also enables the forms again.
  Action = caNone;
  // Close, the system menu and Esc all end customizing, which closes the dialog.
  if (FBarManager && FBarManager->IsCustomizing())
    FBarManager->SetCustomizing(false);
  else if (gCustomizingForm == this)
    ShowCustomizingDialog(FBarManager, false);
}

void TkdBarCustomizingForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FBarManager) return;
  // The manager goes: so does the dialog, without asking it for anything more.
  FBarManager = nullptr;
  if (gCustomizingForm == this) {
    gCustomizingForm = nullptr;
    EnableManagerForms();
    if (!FDestroying) {
      Hide();
      ReleaseForm();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Opening and closing

TkdBarCustomizingForm* CustomizingForm() { return gCustomizingForm; }

void ShowCustomizingDialog(TkdBarManager* Manager, bool Show) {
  if (!Manager) return;
  if (Show) {
    // There is one dialog for all managers, so a second request is ignored, even when it comes
    // from another manager.
    if (gCustomizingForm) return;
    if (Manager->OnShowCustomizingForm) Manager->OnShowCustomizingForm(Manager);
    DisableManagerForms();
    // The pointer is set only when the constructor has returned. Notifications that arrive while
    // the dialog is being built therefore find none open and do not reach a half-built form.
    gCustomizingForm = new TkdBarCustomizingForm(Manager);
    gCustomizingForm->Show();
    return;
  }
  if (TkdBarCustomizingForm* Form = gCustomizingForm; Form && Form->GetBarManager() == Manager) {
    CloseSubMenuEditor();
    // Cleared before the dialog is hidden, so that anything that asks in between finds no open
    // dialog and closing cannot start again. The forms are enabled before hiding as well, since
    // Windows cannot activate a disabled window when the dialog disappears.
    gCustomizingForm = nullptr;
    EnableManagerForms();
    if (!Form->FDestroying) {
      Form->Hide();
      // Freed once the message that closed it is done with.
      Form->ReleaseForm();
    }
  }
  // Also reached when there was no dialog left to close. The destructor depends on that: it clears
  // the global pointer first, and the event still tells the application that customizing is over.
  if (Manager->OnHideCustomizingForm) Manager->OnHideCustomizingForm(Manager);
}

// This function and the ones after it let the rest of the library report changes without knowing
// whether a dialog is open. Those that refresh do not ask which manager the change came from; the
// dialog reads its own manager again.
void CustomizingFormRefreshAll() {
  if (gCustomizingForm) gCustomizingForm->RefreshAll();
}
void CustomizingFormHelpButtonChanged() {
  if (gCustomizingForm) gCustomizingForm->HelpButtonChanged();
}
void CustomizingFormBarRemoved(TkdBar* Bar) {
  if (gCustomizingForm) gCustomizingForm->BarRemoved(Bar);
}
void CustomizingFormBarChanged(TkdBar* Bar) {
  if (gCustomizingForm) gCustomizingForm->BarChanged(Bar);
}
void CustomizingFormCommandsChanged() {
  if (gCustomizingForm) gCustomizingForm->CommandsChanged();
}
void CustomizingFormSelectItem(TkdBarItem* Item, bool ForceCategorySwitch) {
  if (gCustomizingForm) gCustomizingForm->SelectItem(Item, ForceCategorySwitch);
}
void CustomizingFormItemsChanged() {
  if (gCustomizingForm) gCustomizingForm->CommandsChanged();
}
void CustomizingFormOptionsChanged() {
  if (gCustomizingForm) gCustomizingForm->OptionsChanged();
}
void CustomizingFormItemRemoved(TkdBarItem* Item) {
  if (gCustomizingForm) gCustomizingForm->ObjectRemoved(Item);
}
void CustomizingFormGroupsChanged(TkdBarGroup* RemovedGroup) {
  if (!gCustomizingForm) return;
  // A removed group has to leave the lists by address before they are filled again, so it takes
  // the same way as a removed item. Null means that groups were added or changed, and refilling is
  // enough.
  if (RemovedGroup)
    gCustomizingForm->ObjectRemoved(RemovedGroup);
  else
    gCustomizingForm->FillGroups();
}
void CustomizingFormItemCategoryChanged(TkdBarItem*) {
  if (gCustomizingForm) gCustomizingForm->CommandsChanged();
}

void CustomizingFormFollowForm(HWND FormWindow, bool Visible) {
  TkdBarCustomizingForm* F = gCustomizingForm;
  TCustomForm* Owner = F && F->GetBarManager() ? F->GetBarManager()->GetOwnerForm() : nullptr;
  // Acts only for the form that the dialog belongs to, and only when both windows exist. SW_SHOWNA
  // brings the dialog back without taking the activation away from the window that has it.
  if (!Owner || !Owner->HandleAllocated() || Owner->GetHandle() != FormWindow || !F->HandleAllocated()) return;
  ShowWindow(F->GetHandle(), Visible ? SW_SHOWNA : SW_HIDE);
}

// ---------------------------------------------------------------------------------------
// The name dialog

TkdBarNameEd::TkdBarNameEd(TComponent* AOwner, bool IsCategory, TkdBarNameMode Mode, TkdBarManager* Manager,
                           TkdBar* Bar)
    : TForm(AOwner), FIsCategory(IsCategory), FManager(Manager), FBar(Bar) {
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientSize(266, 87);
  if (TkdBarCustomizingForm* F = CustomizingForm()) GetFont()->Assign(F->GetFont());
  // The first index chooses toolbar or category and the second is the mode, so the columns must
  // follow the order of TkdBarNameMode. Toolbars have no separate caption for inserting and use
  // the one for adding twice.
  const TResStringRec* Captions[2][3] = {{&SkdNameAddToolbar, &SkdNameAddToolbar, &SkdNameRenameToolbar},
                                         {&SkdNameAddCategory, &SkdNameInsertCategory, &SkdNameRenameCategory}};
  SetCaption(GetResourceText(*Captions[IsCategory ? 1 : 0][Mode]));
  Label = new TLabel(this);
  Label->SetParent(this);
  Label->SetCaption(GetResourceText(IsCategory ? SkdNameCategoryLabel : SkdNameToolbarLabel));
  Label->SetBounds(8, 8, 250, 13);
  Edit = new TEdit(this);
  Edit->SetParent(this);
  Edit->SetBounds(8, 24, 250, 21);
  Edit->OnChange = MakeEvent(this, &TkdBarNameEd::EditChange);
  Label->SetFocusControl(Edit);
  AddOKCancelButtons(this, this, 102, 56, BOK, BCancel);
  BOK->OnClick = MakeEvent(this, &TkdBarNameEd::OKClick);
  // The caller sets the text after the constructor has run, so selecting it has to wait until the
  // dialog is shown. Typing then replaces the proposed name.
  OnShow = [this](TObject*) {
    Edit->SelectAll();
    if (Edit->CanFocus()) SetActiveControl(Edit);
  };
}

void TkdBarNameEd::EditChange(TObject*) { BOK->SetEnabled(!Edit->GetText().empty()); }

void TkdBarNameEd::OKClick(TObject*) {
  const std::string Name = Edit->GetText();
  if (Name.empty()) return;
  if (!FIsCategory && FManager) {
    // Only toolbar names have to be unique. When renaming, the bar may keep its own name, which is
    // why it is compared with FBar; when adding, FBar is null and any bar with that name is a
    // conflict.
    TkdBar* Same = FManager->BarByCaption(Name);
    if (Same && Same != FBar) {
      // Another toolbar has the name: say so and let the user type another.
      if (Application)
        Application->MessageBox(Format(GetResourceText(SkdCustToolbarExists), {Name}), Application->GetTitle(),
                                MB_OK | MB_ICONERROR);
      return;
    }
  }
  // Reached only with an acceptable name. In the cases above the dialog stays open and the user
  // can correct the text.
  SetModalResult(mrOk);
}

bool EditBarOrCategoryName(std::string& Name, bool IsCategory, TkdBarNameMode Mode, TkdBarManager* Manager,
                           TkdBar* Bar) {
  TkdBarNameEd* Dialog = new TkdBarNameEd(nullptr, IsCategory, Mode, Manager, Bar);
  // Destroys the dialog on every way out, after the text has been read from it below.
  TScopeExit Free([Dialog] { TObject::Free(Dialog); });
  Dialog->Edit->SetText(Name);
  // The button's state is set directly, so an empty proposal disables OK without relying on a
  // change event from the edit box.
  Dialog->BOK->SetEnabled(!Name.empty());
  if (Dialog->ShowModal() != mrOk) return false;
  // The caller's string is written only after OK; when the dialog is cancelled it keeps the name
  // it came with.
  Name = Dialog->Edit->GetText();
  return true;
}
