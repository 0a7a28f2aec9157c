// The print-preview window: the main printer object's pages in a preview control, a
// toolbar of its own bar manager (first, previous, next, last page, the scale with its
// zoom menu, print, close) and a two-panel status bar with the page number and the hint.
// Shown maximized and modally for one preview, then freed. The page keys page through it
// and Esc closes it, wherever the focus is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Forms.h"

class TKlvEditPrint;
class TKlvEditPrintPreview;
class TkdBar;
class TkdBarButton;
class TkdBarManager;
class TkdBarPopupMenu;
class TkdStatusBar;

class TfmPreview : public TForm {
  KLV_CLASS(TfmPreview, TForm)
 public:
  explicit TfmPreview(TComponent* AOwner);

  TKlvEditPrintPreview* KlvEditPrintPreview = nullptr;
  TkdBarManager* kdBarManager_Printer = nullptr;
  TkdBar* barPrinter = nullptr;
  TkdBarButton* kdFirst = nullptr;
  TkdBarButton* kdPrevious = nullptr;
  TkdBarButton* kdNext = nullptr;
  TkdBarButton* kdLast = nullptr;
  TkdBarButton* kdScale = nullptr;
  TkdBarButton* kdPrint = nullptr;
  TkdBarButton* kdClose = nullptr;
  TkdBarPopupMenu* pmPrintZoom = nullptr;
  // The nine zoom items in menu order; each item's Tag is its scale number: -1 whole page,
  // -2 page width, else the scale in per cent.
  std::vector<TkdBarButton*> ZoomItems;
  TkdStatusBar* kdStatusBarPrint = nullptr;  // 0: the page, centred; 1: the hint

  // What kdPrint runs (the main window prints the pages the preview shows); the preview
  // lays out again after it.
  std::function<void()> OnPrint;
  // The name of the printer the pages would go to; empty when there is none.
  std::function<std::string()> SelectedPrinter;

  void SetKlvEditPrint(TKlvEditPrint* Value);
  void FormShow(TObject* Sender);
  void kdFirstClick(TObject* Sender);
  void kdPreviousClick(TObject* Sender);
  void kdNextClick(TObject* Sender);
  void kdLastClick(TObject* Sender);
  void kdScaleClick(TObject* Sender);
  void kdPrintClick(TObject* Sender);
  void kdCloseClick(TObject* Sender);
  void ZoomItemClick(TObject* Sender);  // Tag: the scale number
  // Home, PgUp, PgDn and End page as the toolbar's four buttons do; Esc closes the window.
  void FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled);
  void KlvEditPrintPreviewPreviewPage(TObject* Sender, int32_t PageNumber);
};
