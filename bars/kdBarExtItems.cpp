// Registration of the extra item kinds and the drawing bridge of their views.
#include "bars/kdBarExtItems.h"

#include <vector>

#include "bars/kdBarExtCombos.h"
#include "bars/kdBarExtDateCombo.h"
#include "bars/kdBarExtItems_Container.h"
#include "bars/kdBarExtItems_Large.h"
#include "bars/kdBarExtItems_Recent.h"
#include "bars/kdBarExtItems_Static.h"
#include "bars/kdBarExtSpin.h"
#include "bars/kdBarExtTree.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarToolbarsList.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "platform/win32.h"

namespace {

// Pairs the extra item classes with their view classes and enters the pairs in the item-kind
// registry once, taking them out again in reverse order; one flag guards both directions. The
// other functions serve the views: they find the first weekday, the bar kind and the caption
// width. A view that paints builds a TkdBarViewPaint, which collects its state and its window's
// description, and then calls the painter through it. Requests for the window's own background
// come back through FillBackground to the bar window itself.
bool ExtKindsRegistered = false;

struct TExtKind {
  TClass Item;
  TClass View;
};

// The kinds in the order the customizing lists offer them.
std::vector<TExtKind> ExtKinds() {
  return {
      {TkdBarStatic::StaticClass(), TkdBarStaticControl::StaticClass()},
      {TkdBarLargeButton::StaticClass(), TkdBarLargeButtonControl::StaticClass()},
      {TkdBarColorCombo::StaticClass(), TkdBarColorComboControl::StaticClass()},
      {TkdBarFontNameCombo::StaticClass(), TkdBarComboControl::StaticClass()},
      {TkdBarDateCombo::StaticClass(), TkdBarDateComboControl::StaticClass()},
      {TkdBarTreeViewCombo::StaticClass(), TkdBarTreeViewComboControl::StaticClass()},
      {TkdBarImageCombo::StaticClass(), TkdBarImageComboControl::StaticClass()},
      {TkdBarToolbarsListItem::StaticClass(), TkdBarToolbarsListItemControl::StaticClass()},
      {TkdBarSpinEdit::StaticClass(), TkdBarSpinEditControl::StaticClass()},
      {TkdBarControlContainerItem::StaticClass(), TkdBarControlContainerControl::StaticClass()},
      {TkdBarProgressItem::StaticClass(), TkdBarProgressControl::StaticClass()},
      {TkdBarMRUListItem::StaticClass(), TkdBarContainerItemControl::StaticClass()},
      {TkdBarInPlaceSubItem::StaticClass(), TkdBarInPlaceSubItemControl::StaticClass()},
  };
}

}  // namespace

void ExtItemsInitialization() {
  if (ExtKindsRegistered) return;
  // Set before the loop, so a call that arrives while the kinds are being registered returns at
  // once instead of registering them twice.
  ExtKindsRegistered = true;
  for (const TExtKind& K : ExtKinds()) RegisterItemKind(K.Item, K.View, true);
}

void ExtItemsFinalization() {
  if (!ExtKindsRegistered) return;
  ExtKindsRegistered = false;
  // Kept in a variable because ExtKinds builds a new vector at each call, and rbegin and rend must
  // belong to the same one.
  const std::vector<TExtKind> Kinds = ExtKinds();
  for (auto It = Kinds.rbegin(); It != Kinds.rend(); ++It) UnregisterItemKind(It->Item);
  FreeExtComboShared();
}

uint16_t ExtItemsFirstDayOfWeek() {
  // The locale counts from Monday ("0") to Sunday ("6"); the bars count from Sunday.
  char Buffer[2] = {0, 0};
  // The size of 2 holds one digit and the closing null. A failed call gives 0, Sunday.
  if (GetLocaleInfo(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, Buffer, 2) == 0) return 0;
  if (Buffer[0] < '0' || Buffer[0] > '9') return 0;
  // "0" gives 1 for Monday and "5" gives 6 for Saturday; "6" gives 7, which wraps to 0 for Sunday.
  const int Day = Buffer[0] - '0' + 1;
  return static_cast<uint16_t>(Day > 6 ? 0 : Day);
}

int32_t BarKindOf(const TCustomkdBarControl* Window) {
  if (!Window) return 0;
  if (Window->IsMenuWindow()) return 1;
  auto* Toolbar = dynamic_cast<const TkdBarControl*>(Window);
  return Toolbar && Toolbar->Rotates() ? 2 : 0;
}

int32_t ShownCaptionWidth(TCustomkdBarControl* Window, const std::string& Caption) {
  return BarTextWidth(Window, RemoveAccelerators(Caption));
}

void TkdBarViewPaintWindow::FillBackground(HDC ADC, const RECT& R, HBRUSH Brush, bool NonRecent) const {
  // A null brush counts as the window's own. A different brush, a non-recent area or a missing
  // Owner goes to the base class.
  if (Owner && !NonRecent && (!Brush || Brush == BkBrush)) {
    Owner->PaintBackground(ADC, R);
    return;
  }
  TkdBarPaintWindow::FillBackground(ADC, R, Brush, NonRecent);
}

TkdBarViewPaint::TkdBarViewPaint(TkdBarItemControl* AView, HDC DC, int32_t PaintType) {
  TCustomkdBarControl* Parent = AView->Parent();
  Painter = PainterOfWindow(Parent);
  // Without a parent, Owner stays null and background fills take the base class path.
  if (Parent) {
    FillPaintWindow(Window, Parent, DC);
    Window.Owner = Parent;
  }
  Caption = AView->GetCaption();
  // View points into this same object, so a copy would still refer to the old Window; this is why
  // copying is deleted.
  View.Window = &Window;
  View.Layout = static_cast<TkdBarViewLayout>(PaintType);
  View.Enabled = AView->GetEnabled();
  View.Hot = AView->IsHot();
  View.Caption = Caption;
  if (AView->HasGlyph()) {
    TBitmap* Glyph = AView->GetGlyph();
    // An empty bitmap counts as none. The image list is passed only then, so Glyph and Images are
    // not both set.
    View.Glyph = Glyph && !Glyph->GetEmpty() ? Glyph : nullptr;
    View.Images = View.Glyph ? nullptr : AView->GetImages();
    View.ImageIndex = AView->GetImageIndex();
  }
}

void TkdBarViewPaint::Background(HDC DC, const RECT& R) const {
  if (R.right > R.left && R.bottom > R.top) Painter->DrawBackground(View, DC, false, Window.BkBrush, R);
}
