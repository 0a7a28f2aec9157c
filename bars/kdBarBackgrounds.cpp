// The manager's background bitmaps.
#include "bars/kdBarBackgrounds.h"

#include "bars/kdBarManager.h"

// Keeps copies of the bar and submenu bitmaps for a manager and restyles it when the bar bitmap
// changes; a new submenu bitmap triggers no restyle.
KLV_CLASS_IMPL(TkdBarBackgrounds)

TkdBarBackgrounds::TkdBarBackgrounds(TkdBarManager* AOwner)
    : FOwner(AOwner), FBar(std::make_unique<TBitmap>()), FSubMenu(std::make_unique<TBitmap>()) {
  FBar->OnChange = TNotifyEvent(this, &TkdBarBackgrounds::BarChanged);
}

// Unhooked first, so a change raised while the bitmaps are torn down cannot reach BarChanged.
TkdBarBackgrounds::~TkdBarBackgrounds() { FBar->OnChange = TNotifyEvent(); }

void TkdBarBackgrounds::SetBar(TBitmap* Value) {
  const bool WasEmpty = FBar->GetEmpty();
  {
    // One restyle for the whole copy, not one per step of it.
    TNotifyEvent Saved = FBar->OnChange;
    FBar->OnChange = TNotifyEvent();
    if (Value)
      FBar->Assign(Value);
    else
      FBar->SetSize(0, 0);
    FBar->OnChange = Saved;
  }
  // Clearing a bitmap that was already empty changes nothing, so only that case skips the restyle.
  if (Value || !WasEmpty) BarChanged(FBar.get());
}

void TkdBarBackgrounds::SetSubMenu(TBitmap* Value) {
  if (Value)
    FSubMenu->Assign(Value);
  else
    FSubMenu->SetSize(0, 0);
}

void TkdBarBackgrounds::Assign(TPersistent* Source) {
  if (auto* Other = dynamic_cast<TkdBarBackgrounds*>(Source)) {
    SetBar(Other->GetBar());
    SetSubMenu(Other->GetSubMenu());
    return;
  }
  TPersistent::Assign(Source);
}

void TkdBarBackgrounds::BarChanged(TObject*) {
  if (FOwner) FOwner->StyleChanged();
}
