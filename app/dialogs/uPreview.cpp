// The print-preview window built in code: the bar manager's toolbar and zoom menu, the
// status bar and the preview control, and what each item does to the preview.
#include "app/dialogs/uPreview.h"

#include "app/parts/PrintTexts.h"
#include "bars/kdBar.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdStatusBar.h"
#include "editor/KlvEditPrintPreview.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmPreview)

TfmPreview::TfmPreview(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmPreview");
  SetCaption(Cp1251("Предварительный просмотр"));
  SetBounds(40, 30, 760, 600);
  SetPosition(poMainFormCenter);
  SetShowHint(true);

  // The bar manager comes first because the buttons and the zoom menu made below are each handed
  // to it.
  kdBarManager_Printer = new TkdBarManager(this);
  kdBarManager_Printer->SetName("kdBarManager_Printer");
  barPrinter = kdBarManager_Printer->Bars()->Add();
  barPrinter->SetCaption(Cp1251("Печать"));
  // Makes one toolbar button and appends its link to barPrinter, so the order of the calls below
  // is the order on the toolbar. The group separator belongs to the link, not to the button:
  // kdScale, kdPrint and kdClose each begin a group.
  auto Button = [this](const char* Name, const char* Caption, const char* Hint, void (TfmPreview::*Click)(TObject*),
                       bool BeginGroup) {
    auto* B = new TkdBarButton(this);
    B->SetBarManager(kdBarManager_Printer);
    B->SetName(Name);
    B->SetCaption(Cp1251(Caption));
    B->SetHint(Cp1251(Hint));
    B->SetPaintStyle(psCaption);
    B->OnClick = TNotifyEvent(this, Click);
    TkdBarItemLink* Link = barPrinter->ItemLinks()->Add();
    Link->SetItem(B);
    Link->SetBeginGroup(BeginGroup);
    return B;
  };
  using P = TfmPreview;
  kdFirst = Button("kdFirst", "К &первой странице", "К первой странице", &P::kdFirstClick, false);
  kdPrevious = Button("kdPrevious", "К пр&едыдущей", "К предыдущей", &P::kdPreviousClick, false);
  kdNext = Button("kdNext", "К с&ледующей", "К следующей", &P::kdNextClick, false);
  kdLast = Button("kdLast", "К п&оследней странице", "К последней странице", &P::kdLastClick, false);
  kdScale = Button("kdScale", "&Масштаб", "Масштаб отображения", &P::kdScaleClick, true);
  kdPrint = Button("kdPrint", "Пе&чать", "Печать", &P::kdPrintClick, true);
  kdClose = Button("kdClose", "&Закрыть", "Закрыть окно", &P::kdCloseClick, true);

  pmPrintZoom = new TkdBarPopupMenu(this);
  pmPrintZoom->SetName("pmPrintZoom");
  pmPrintZoom->SetBarManager(kdBarManager_Printer);
  // The order of the rows is both the menu order and the order of ZoomItems. A further percentage
  // needs only a row here, but a further negative number needs its own branch in ZoomItemClick,
  // which passes every number other than -1 and -2 on as a percentage.
  const struct {
    const char* Caption;
    int32_t Scale;
  } Zooms[] = {{"Страница &целиком", -1},
               {"По &ширине", -2},
               {"25%", 25},
               {"50%", 50},
               {"75%", 75},
               {"100%", 100},
               {"200%", 200},
               {"300%", 300},
               {"400%", 400}};
  for (const auto& Z : Zooms) {
    auto* B = new TkdBarButton(this);
    B->SetBarManager(kdBarManager_Printer);
    B->SetCaption(Cp1251(Z.Caption));
    // The Tag carries the scale to ZoomItemClick, so one handler serves the whole menu.
    B->SetTag(Z.Scale);
    B->OnClick = MakeEvent(this, &TfmPreview::ZoomItemClick);
    pmPrintZoom->ItemLinks()->Add()->SetItem(B);
    ZoomItems.push_back(B);
  }
  // kdScale keeps its OnClick beside the menu: kdScaleClick switches between the two fitted modes,
  // while the menu items choose one exact scale.
  kdScale->SetButtonStyle(bsDropDown);
  kdScale->SetDropDownMenu(pmPrintZoom);
  barPrinter->SetDockingStyle(dsTop);
  barPrinter->SetVisible(true);

  kdStatusBarPrint = new TkdStatusBar(this);
  kdStatusBarPrint->SetName("kdStatusBarPrint");
  kdStatusBarPrint->SetParent(this);
  kdStatusBarPrint->SetAlign(alBottom);
  // The page panel has to be added first, because KlvEditPrintPreviewPreviewPage writes its text
  // into panel 0 by position.
  TkdStatusBarPanel* Page = kdStatusBarPrint->GetPanels()->Add();
  Page->SetWidth(180);
  static_cast<TkdStatusBarTextPanelStyle*>(Page->GetPanelStyle())->SetAlignment(taCenter);
  TkdStatusBarPanel* Hint = kdStatusBarPrint->GetPanels()->Add();
  Hint->SetWidth(400);
  // The application's hint shows here while this window is the active one.
  static_cast<TkdStatusBarTextPanelStyle*>(Hint->GetPanelStyle())->SetAutoHint(true);

  KlvEditPrintPreview = new TKlvEditPrintPreview(this);
  KlvEditPrintPreview->SetName("KlvEditPrintPreview");
  KlvEditPrintPreview->SetParent(this);
  // The client alignment gives the preview the space that the docked toolbar and the status bar
  // leave.
  KlvEditPrintPreview->SetAlign(alClient);
  // Starting with the whole page means that the first click on kdScale goes to page width.
  KlvEditPrintPreview->SetScaleMode(pscWholePage);
  KlvEditPrintPreview->OnPreviewPage = MakeEvent(this, &TfmPreview::KlvEditPrintPreviewPreviewPage);

  OnShow = MakeEvent(this, &TfmPreview::FormShow);
  OnShortCut = MakeEvent(this, &TfmPreview::FormShortCut);
}

// The print object goes straight to the preview control and the form keeps no pointer to it.
// FormShow lays out the pages when the window appears.
void TfmPreview::SetKlvEditPrint(TKlvEditPrint* Value) { KlvEditPrintPreview->SetKlvEditPrint(Value); }

void TfmPreview::FormShow(TObject*) {
  // The layout is renewed before the first page is asked for, so that paging starts from the
  // current pages.
  KlvEditPrintPreview->UpdatePreview();
  KlvEditPrintPreview->FirstPage();
  const std::string Printer = SelectedPrinter ? SelectedPrinter() : std::string();
  // Without a SelectedPrinter callback, or with an empty name, the hint set in the constructor
  // stays. A printer named "Office" gives "Печатать на (Office)".
  if (!Printer.empty()) kdPrint->SetHint(Cp1251("Печатать на (") + Printer + ")");
}

void TfmPreview::kdFirstClick(TObject*) { KlvEditPrintPreview->FirstPage(); }
void TfmPreview::kdPreviousClick(TObject*) { KlvEditPrintPreview->PreviousPage(); }
void TfmPreview::kdNextClick(TObject*) { KlvEditPrintPreview->NextPage(); }
void TfmPreview::kdLastClick(TObject*) { KlvEditPrintPreview->LastPage(); }

void TfmPreview::kdScaleClick(TObject*) {
  // Only page width leads back to the whole page; from any other mode the click goes to page
  // width.
  KlvEditPrintPreview->SetScaleMode(KlvEditPrintPreview->GetScaleMode() != pscPageWidth ? pscPageWidth : pscWholePage);
}

void TfmPreview::ZoomItemClick(TObject* Sender) {
  // The cast is unchecked, so this handler may be attached only to components whose Tag holds a
  // scale number.
  const int32_t Scale = static_cast<TComponent*>(Sender)->GetTag();
  if (Scale == -1)
    KlvEditPrintPreview->SetScaleMode(pscWholePage);
  else if (Scale == -2)
    KlvEditPrintPreview->SetScaleMode(pscPageWidth);
  else
    KlvEditPrintPreview->SetScalePercent(Scale);
}

void TfmPreview::kdPrintClick(TObject*) {
  // With no callback the click does nothing, and the preview is not laid out again either.
  if (!OnPrint) return;
  OnPrint();
  KlvEditPrintPreview->UpdatePreview();
}

void TfmPreview::kdCloseClick(TObject*) { Close(); }

void TfmPreview::FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled) {
  // A key pressed together with a modifier leaves Handled as it came, so Ctrl+Home, for example,
  // does not page the preview.
  if (Shift != TShiftState{}) return;
  // Handled is set before the switch and taken back in the default branch. A new key therefore
  // needs only its own case, and keys not listed go on to the focused control.
  Handled = true;
  switch (Key) {
    case VK_HOME: kdFirstClick(this); break;
    case VK_PRIOR: kdPreviousClick(this); break;
    case VK_NEXT: kdNextClick(this); break;
    case VK_END: kdLastClick(this); break;
    case VK_ESCAPE: kdCloseClick(this); break;
    default: Handled = false;
  }
}

void TfmPreview::KlvEditPrintPreviewPreviewPage(TObject*, int32_t PageNumber) {
  // The page count is read from the control at each event, so the text follows a layout that has
  // gained or lost pages.
  kdStatusBarPrint->GetPanels()->GetItem(0)->SetText(
      klv::app::PreviewStatusText(PageNumber, KlvEditPrintPreview->GetPageCount()));
}
