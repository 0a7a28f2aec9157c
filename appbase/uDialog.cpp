/*
 * Builds the common frame of the modal dialogs and brings each one to its starting state. The
 * constructor sizes the form and makes the separator and the two buttons; AddCancelButton or
 * AddConfirmButton may then rework btClose for a dialog that needs another choice.
 * AfterConstruction has to follow the constructors, because FormCreate walks the components that
 * exist by then. The tab strip that lends its look and the help function are shared by the
 * dialogs, set from outside, and may be null.
 */
#include "appbase/uDialog.h"

#include "classlib/SysUtils.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmDialog)

namespace {
TkcCustomTabControl* GDialogTabsSource = nullptr;
bool (*GDialogHelp)(int32_t Context) = nullptr;

// The source's look and painter style onto one of the dialog's tab strips.
void TakeTabsLook(TkcCustomTabControl* Tabs) {
  if (!GDialogTabsSource || GDialogTabsSource == Tabs) return;
  Tabs->SetLookAndFeel(GDialogTabsSource->GetLookAndFeel());
  Tabs->SetStyle(GDialogTabsSource->GetStyle());
}
}  // namespace

void SetDialogTabsSource(TkcCustomTabControl* Source) { GDialogTabsSource = Source; }

TkcCustomTabControl* GetDialogTabsSource() { return GDialogTabsSource; }

TfmDialog::TfmDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetKeyPreview(true);
  // The size comes before the controls, since their bounds are worked out from it: at 400 wide
  // btClose spans 224 to 304 and btHelp 312 to 392, which leaves 8 at the right edge.
  SetClientWidth(400);
  SetClientHeight(260);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption("");
  Panel1->SetBounds(8, GetClientHeight() - 44, GetClientWidth() - 16, 2);
  Panel1->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  Panel1->SetParent(this);

  btClose = new TButton(this);
  btClose->SetName("btClose");
  btClose->SetCaption(Cp1251("&Закрыть"));
  btClose->SetModalResult(mrOk);
  btClose->SetDefault(true);
  btClose->SetCancel(true);
  btClose->SetBounds(GetClientWidth() - 176, GetClientHeight() - 34, 80, 25);
  btClose->SetAnchors(TAnchors{akRight, akBottom});
  btClose->SetParent(this);

  btHelp = new TButton(this);
  btHelp->SetName("btHelp");
  btHelp->SetCaption(Cp1251("&Справка"));
  btHelp->SetBounds(GetClientWidth() - 88, GetClientHeight() - 34, 80, 25);
  btHelp->SetAnchors(TAnchors{akRight, akBottom});
  btHelp->SetParent(this);
  btHelp->OnClick = MakeEvent(this, &TfmDialog::btHelpClick);
}

TButton* TfmDialog::AddCancelButton() {
  btClose->SetCaption("&OK");
  // Esc is to press the new button, so btClose gives up that role; its result is left alone and
  // still closes the dialog with OK.
  btClose->SetCancel(false);
  TButton* btCancel = new TButton(this);
  btCancel->SetName("btCancel");
  btCancel->SetCaption(Cp1251("От&мена"));
  btCancel->SetModalResult(mrCancel);
  btCancel->SetCancel(true);
  btCancel->SetBounds(btClose->GetLeft() - 88, btClose->GetTop(), 80, 25);
  btCancel->SetAnchors(TAnchors{akRight, akBottom});
  btCancel->SetParent(this);
  btClose->SetLeft(btCancel->GetLeft() - 88);
  return btCancel;
}

TButton* TfmDialog::AddConfirmButton(const std::string& Name, const std::string& Caption, TModalResult Result) {
  btClose->SetCaption(Cp1251("От&мена"));
  btClose->SetModalResult(mrCancel);
  btClose->SetDefault(false);
  btClose->SetCancel(true);
  auto* Confirm = new TButton(this);
  Confirm->SetName(Name);
  Confirm->SetCaption(Caption);
  Confirm->SetModalResult(Result);
  Confirm->SetDefault(true);
  Confirm->SetBounds(btClose->GetLeft() - 88, btClose->GetTop(), 80, 25);
  Confirm->SetAnchors(TAnchors{akRight, akBottom});
  Confirm->SetParent(this);
  return Confirm;
}

void TfmDialog::AfterConstruction() {
  FormCreate(this);
  TForm::AfterConstruction();
}

void TfmDialog::FormCreate(TObject*) {
  // Components are listed by owner, not by parent, so a tab control sitting on a panel is reached
  // as long as the dialog owns it. An empty control has no index 0 and gets no selection.
  for (int32_t I = 0; I < GetComponentCount(); ++I) {
    TComponent* C = GetComponent(I);
    if (auto* Pages = dynamic_cast<TkcPageControl*>(C)) {
      if (Pages->GetPageCount() > 0) Pages->SetActivePageIndex(0);
      TakeTabsLook(Pages);
    } else if (auto* Tabs = dynamic_cast<TkcTabControl*>(C)) {
      if (Tabs->GetTabs()->GetCount() > 0) Tabs->SetTabIndex(0);
      TakeTabsLook(Tabs);
    }
  }
}

void TfmDialog::btHelpClick(TObject* Sender) {
  // A sender that is null or no button does nothing, and the function's bool answer is dropped.
  if (dynamic_cast<TButton*>(Sender) && GDialogHelp) GDialogHelp(HelpContext);
}

void SetDialogHelp(bool (*Show)(int32_t Context)) { GDialogHelp = Show; }
