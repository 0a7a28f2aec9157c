// The bitmaps a bar manager tiles behind all its bars and docks (Bar) and behind its menus
// (SubMenu), where a bar, dock or popup menu has no bitmap of its own.
#pragma once

#include <memory>

#include "classlib/Graphics.h"

class TkdBarManager;

class TkdBarBackgrounds : public TPersistent {
  KLV_CLASS(TkdBarBackgrounds, TPersistent)
 public:
  explicit TkdBarBackgrounds(TkdBarManager* AOwner);
  ~TkdBarBackgrounds() override;

  TBitmap* GetBar() const { return FBar.get(); }
  // A copy is kept; the bars are restyled when a bitmap comes or goes, and whenever the
  // kept bitmap's content changes later.
  void SetBar(TBitmap* Value);
  TBitmap* GetSubMenu() const { return FSubMenu.get(); }
  // A copy is kept; menus take it when they next paint.
  void SetSubMenu(TBitmap* Value);
  void Assign(TPersistent* Source) override;

  // The bitmaps when they hold a picture, else none.
  TBitmap* BarBitmap() const { return FBar->GetEmpty() ? nullptr : FBar.get(); }
  TBitmap* SubMenuBitmap() const { return FSubMenu->GetEmpty() ? nullptr : FSubMenu.get(); }

 private:
  void BarChanged(TObject* Sender);
  TkdBarManager* FOwner;
  std::unique_ptr<TBitmap> FBar, FSubMenu;
};
