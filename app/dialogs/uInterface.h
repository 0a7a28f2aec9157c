// The interface dialog: the drawing style of the main window's four families of controls
// (command bars, dock panels, the document tab strip, the status bar). There is no cancel:
// every change acts at once on the main window and is passed on to the document windows.
#pragma once

#include <cstdint>
#include <vector>

#include "appbase/uDialog.h"
#include "lookandfeel/kcLookAndFeels.h"

class TkcPageControl;
class TkcTabSheet;

// The owners of a style, in the order of the dialog's pages.
enum TStyleOwner { soToolbars, soRolls, soTabs, soStatus };
constexpr int32_t kStyleOwnerCount = 4;

// What the interface dialog needs of the main window; tests give a fake. Styles are the
// owners' style numbers: the bar manager's 0..5, the docking manager's 0..4, the tab
// strip's 0 (the look-and-feel's), 1, 2, 3, 5, the status bar's 0..4.
class IInterfaceHost {
 public:
  virtual ~IInterfaceHost() = default;
  virtual int32_t GetOwnerStyle(TStyleOwner Owner) = 0;
  virtual void SetOwnerStyle(TStyleOwner Owner, int32_t Style) = 0;
  virtual TkcLookAndFeel* GetOwnerLookAndFeel(TStyleOwner Owner) = 0;
  // Passes the bar manager's style and look-and-feel to every document window's bar
  // manager, and the status bar's paint style and look-and-feel to their status bars and
  // to the print preview.
  virtual void PropagateStyles() = 0;
};

// A look-and-feel kind's place in the style combo boxes.
int32_t LookAndFeelKindIndex(TkcLookAndFeelKind Kind);
TkcLookAndFeelKind LookAndFeelKindOfIndex(int32_t Index);
// The style that follows the look-and-feel ("Настраиваемый") for an owner.
int32_t LookAndFeelStyleOf(TStyleOwner Owner);

class TfmInterface : public TfmDialog {
  KLV_CLASS(TfmInterface, TfmDialog)
 public:
  TfmInterface(TComponent* AOwner, IInterfaceHost* Host);

  // One page per owner: its radio buttons (each with the style it sets), the operating
  // system's style and the look-and-feel kind.
  struct TStylePage {
    TkcTabSheet* Sheet = nullptr;
    std::vector<TRadioButton*> Radios;
    std::vector<int32_t> Styles;
    TCheckBox* cbNative = nullptr;
    TComboBox* cbKind = nullptr;
  };
  TkcPageControl* pcInterface = nullptr;
  TStylePage Pages[kStyleOwnerCount];

  // Sets every control from the owners, applying nothing.
  void LoadFromOwners();
  void RadioClick(TObject* Sender);
  void NativeClick(TObject* Sender);
  void KindChange(TObject* Sender);

 private:
  void Changed(TStyleOwner Owner);
  void ShowTabsLook();
  IInterfaceHost* FHost;
  bool FLoading = false;
};

// The dialog shown modally; the changes have acted by the time it returns.
void ExecuteInterface(IInterfaceHost& Host);
