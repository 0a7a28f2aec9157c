// The go-to dialog (see uGoTo.h).
#include "aids/uGoTo.h"

#include <memory>

#include "aids/DocumentSearch.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"

using namespace klv::aids;

// Asks for a line and column or for an absolute position and turns the answer into a target.
// ExecuteGoTo fills the dialog from the caller's state, shows it and, on OK, hands the typed
// texts, the position and the chosen mode to AcceptGoTo. Entering a box turns on the option it
// belongs to, so the mode follows the box last entered unless the user picks an option directly.
KLV_CLASS_IMPL(TfmGoTo)

TfmGoTo::TfmGoTo(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmGoTo");
  SetCaption(Cp1251("Перейти на строку"));
  SetClientWidth(300);
  SetClientHeight(190);
  HelpContext = 15;

  rbOtn = new TRadioButton(this);
  rbOtn->SetName("rbOtn");
  rbOtn->SetCaption(Cp1251("Координирование"));
  rbOtn->SetBounds(12, 12, 200, 17);
  rbOtn->SetChecked(true);
  rbOtn->SetParent(this);
  lbLine = new TLabel(this);
  lbLine->SetName("lbLine");
  lbLine->SetCaption(Cp1251("Номер строки"));
  lbLine->SetBounds(30, 38, 120, 16);
  lbLine->SetParent(this);
  peLine = NewPickEdit(this, this, "peLine", Bounds(160, 35, 128, 21), 8);
  SetEditText(peLine, "1");
  AsControl(peLine)->OnEnter = MakeEvent(this, &TfmGoTo::peLineEnter);
  lbLine->SetFocusControl(AsControl(peLine));
  lbCol = new TLabel(this);
  lbCol->SetName("lbCol");
  lbCol->SetCaption(Cp1251("Номер столбца"));
  lbCol->SetBounds(30, 66, 120, 16);
  lbCol->SetParent(this);
  peCol = NewPickEdit(this, this, "peCol", Bounds(160, 63, 128, 21), 8);
  SetEditText(peCol, "1");
  // The same handler as the line's box: both belong to the rbOtn option.
  AsControl(peCol)->OnEnter = MakeEvent(this, &TfmGoTo::peLineEnter);
  lbCol->SetFocusControl(AsControl(peCol));
  rbAbs = new TRadioButton(this);
  rbAbs->SetName("rbAbs");
  rbAbs->SetCaption(Cp1251("Абсолютная позиция"));
  rbAbs->SetBounds(12, 98, 140, 17);
  rbAbs->SetParent(this);
  seAbsPos = NewSpinEdit(this, this, "seAbsPos", Bounds(160, 96, 128, 21));
  AsControl(seAbsPos)->OnEnter = MakeEvent(this, &TfmGoTo::seAbsPosEnter);

  // "O&K" goes, "&Отмена" (the base's close button) cancels.
  btClose->SetCaption(Cp1251("&Отмена"));
  btClose->SetModalResult(mrCancel);
  // Gives up Enter, which goes to btOK, made the default button below.
  btClose->SetDefault(false);
  btOK = new TButton(this);
  btOK->SetName("btOK");
  btOK->SetCaption("O&K");
  btOK->SetModalResult(mrOk);
  btOK->SetDefault(true);
  // Placed from the close button: 80 for its own width and 8 for the gap.
  btOK->SetBounds(btClose->GetLeft() - 88, btClose->GetTop(), 80, 25);
  btOK->SetAnchors(TAnchors{akRight, akBottom});
  btOK->SetParent(this);
  // The line number is typed first: the box, not the close button made before it, has
  // the keys when the dialog shows.
  OnShow = [this](TObject*) {
    if (AsControl(peLine)->CanFocus()) AsControl(peLine)->SetFocus();
  };
}

void TfmGoTo::peLineEnter(TObject*) { rbOtn->SetChecked(true); }

void TfmGoTo::seAbsPosEnter(TObject*) { rbAbs->SetChecked(true); }

// Leaves the option buttons alone, so a new dialog starts in line and column mode whatever the
// state holds.
void TfmGoTo::SetState(const TGoToState& State) {
  SetEditText(peLine, State.LineText);
  SetPickItems(peLine, HistoryItems(State.LineHistory));
  SetEditText(peCol, State.ColumnText);
  SetPickItems(peCol, HistoryItems(State.ColumnHistory));
  SetSpinValue(seAbsPos, State.AbsolutePosition);
}

int32_t TfmGoTo::GetAbsolutePosition() { return SpinValue(seAbsPos); }

bool TfmGoTo::GetAbsolute() const { return rbAbs->GetChecked(); }

bool ExecuteGoTo(TComponent* Owner, TGoToState& State, TGoToTarget& Target) {
  // Held here although it has an owner, so the dialog is freed on each way out of the function.
  std::unique_ptr<TfmGoTo> Dialog(new TfmGoTo(Owner));
  Dialog->AfterConstruction();
  Dialog->SetState(State);
  // Anything but OK leaves before State and Target are handed on, so both stay as the caller had
  // them.
  if (Dialog->ShowModal() != mrOk) return false;
  // The texts go over as typed, not yet numbers. The result is AcceptGoTo's own, so OK alone does
  // not make it true.
  return AcceptGoTo(State, EditText(Dialog->peLine), EditText(Dialog->peCol), Dialog->GetAbsolutePosition(),
                    Dialog->GetAbsolute(), Target);
}
