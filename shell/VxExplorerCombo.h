// The explorer combo box: a path box for the shell namespace with the current folder's
// icon at its left, an edit field with the folder's name and a drop-down button at its
// right. The button (or a double-click on the icon, or Alt+Down) opens a drop-down tree of
// the namespace, typing opens a list of matching paths, and Enter goes to the typed path
// or folder name or opens a typed file. Every change of the box's folder is reported to
// the change dispatch, so explorer trees whose ExplorerComboBox is the box follow it.
//
// Typed paths are POSIX paths: "~" is the home folder, an absolute path stands as it is,
// anything else lies in the box's folder (never in the process's current directory); a
// typed "\" becomes "/".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Scopes.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "platform/win32_uxtheme.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxUnicodeControls.h"

class TCustomVxExplorerCombobox;
class TPopupExplorerDropDown;
class TPopupExplorerOptions;
class TPopupAutoCompleteDropDown;
class TPopupAutoCompleteOptions;

enum TKETComboOption : uint8_t { vcoPopupThreadedImages, vcoThemeAware, vcoSelectFolderInPopup };
using TKETComboOptions = TSet<TKETComboOption>;

enum TComboPart : uint8_t { cpContent, cpClient, cpButton, cpImage, cpEdit };
enum TComboDropDownKind : uint8_t { dkAutoComplete, dkExplorer };

using TVxComboFolderChangeEvent = TDelegate<void(TCustomVxExplorerCombobox* Sender, TNamespace* NS)>;
using TVxComboInvalidPathEvent = TDelegate<void(TCustomVxExplorerCombobox* Sender, const std::u16string& Path)>;

// --- Typed paths -----------------------------------------------------------------------------

// (A typed text names the path ResolvePosixPath gives for it inside the box's folder.)
// The length of the longest leading part of Text (read as above) made of existing
// folders, cut at a "/": 0 for the root alone, -1 when not even the first part exists.
int32_t ExistingFolderPrefix(const std::u16string& Text, const std::u16string& Folder);
// The warning for a path that cannot be found, naming the program (not "Windows").
std::u16string InvalidPathText(const std::u16string& Path);

// --- The edit field ------------------------------------------------------------------------

class TComboEdit : public TCustomWideEdit {
  KLV_CLASS(TComboEdit, TCustomWideEdit)
 public:
  explicit TComboEdit(TComponent* AOwner);

  TCustomVxExplorerCombobox* ComboBox = nullptr;
  // The user changed the text since the box last set it.
  bool TextModified = false;
  // A key is down in the edit.
  bool KeyHeld = false;

  void SetTextUnmodified(const std::u16string& Text);
  void OpenDropDown(TComboDropDownKind Kind);
  // Acts on the typed text (Enter): goes to the folder it names or opens the file.
  void GoToEnteredPath();
  virtual void HandleInvalidPath(const std::u16string& Path);
  void ShowInvalidPathMessage(const std::u16string& Path);
  // Reports Path and selects the part of it that does not exist.
  void ReportInvalidPath(const std::u16string& Path);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Change() override;

 private:
  // Opens the file at Path: the box then has no folder and shows the documents icon.
  void OpenTypedFile(const std::u16string& Text, const std::u16string& Path);
  TColor FSavedColor = clWindow;
  TColor FSavedFontColor = clWindowText;
  TCursor FSavedCursor = 0;
  bool FSettingText = false;
  bool FOpenedByChange = false;  // the key being handled opened the list through the change
  TLifeFlag FLife;               // opening a drop-down runs a message loop that may free the edit
};

// --- The box ---------------------------------------------------------------------------------

class TCustomVxExplorerCombobox : public TCustomControl {
  KLV_CLASS(TCustomVxExplorerCombobox, TCustomControl)
 public:
  explicit TCustomVxExplorerCombobox(TComponent* AOwner);
  ~TCustomVxExplorerCombobox() override;
  void BeforeDestruction() override;

  TNamespace* GetCurrentFolder() const { return FCurrentFolder.get(); }
  // Keeps a private copy of Namespace (none: no folder) and reports the change.
  void SetCurrentFolder(TNamespace* Namespace);
  TKETComboOptions GetOptions() const { return FOptions; }
  void SetOptions(TKETComboOptions Value);
  TComboEdit* Edit() const { return FEdit; }
  TPopupExplorerDropDown* PopupExplorer() const { return FPopupExplorer.get(); }
  TPopupExplorerOptions* PopupExplorerOptions() const { return FPopupExplorerOptions.get(); }
  TPopupAutoCompleteDropDown* PopupAutoComplete() const { return FPopupAutoComplete.get(); }
  TPopupAutoCompleteOptions* PopupAutoCompleteOptions() const { return FPopupAutoCompleteOptions.get(); }
  int32_t GetFolderImageIndex() const { return FFolderImageIndex; }
  void SetFolderImageIndex(int32_t Value) { FFolderImageIndex = Value; }
  bool Themed() const { return FThemed; }
  bool ButtonHot() const { return FButtonHot; }
  bool ButtonPressed() const { return FButtonPressed; }
  bool ButtonPressedOutside() const { return FButtonPressedOutside; }
  TRect ButtonRect() const { return FButtonRect; }

  // The file-system path of the box's folder (empty without one or for a folder that is
  // no place in the file system): relative typed paths lie in it.
  std::u16string FolderPath() const;

  // Opens the explorer drop-down under the box at the box's folder.
  void DropDownExplorer();
  // Whether a drop-down is open.
  bool ExplorerShown() const;
  bool AutoCompleteShown() const;
  TRect PartRect(TComboPart Part);
  int32_t MinimumHeight();
  void UpdateEditText(bool SelectAll);
  void LayoutEdit();
  void FontChanged(TFont* Font);
  int32_t ImageIndex();
  bool MouseOverButton();
  void PaintTo(HDC DC);
  void SetEnabled(bool Value) override;

  // The new virtual operations.
  virtual void DispatchFolderChange(LPCITEMIDLIST PIDL);
  virtual TPopupAutoCompleteOptions* CreatePopupAutoCompleteOptions();
  virtual TPopupAutoCompleteDropDown* CreatePopupAutoCompleteDropDown();
  virtual TPopupExplorerOptions* CreatePopupExplorerOptions();
  virtual TPopupExplorerDropDown* CreatePopupExplorerDropDown();
  virtual void FireOnFolderChange(TNamespace* NS);

  TVxComboFolderChangeEvent OnFolderChange;
  TVxComboInvalidPathEvent OnInvalidPath;

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  // The drop-downs are made once the box's virtual operations are in place (a derived
  // box's factories are not called from the base constructor).
  void MakeDropDowns();
  void TrackButton();
  void ThemeChanged();
  void CloseThemes();
  void BoxFontChanged(TObject* Sender);
  bool IconShown() const;

  std::unique_ptr<TNamespace> FCurrentFolder;
  int32_t FFolderImageIndex = -1;
  TComboEdit* FEdit = nullptr;  // owned as a component
  // The drop-downs have no owner component: the box frees them (TObject::Free).
  struct TFreeObject {
    void operator()(TObject* O) const { TObject::Free(O); }
  };
  std::unique_ptr<TPopupExplorerDropDown, TFreeObject> FPopupExplorer;
  std::unique_ptr<TPopupAutoCompleteDropDown, TFreeObject> FPopupAutoComplete;
  std::unique_ptr<TPopupExplorerOptions, TFreeObject> FPopupExplorerOptions;
  std::unique_ptr<TPopupAutoCompleteOptions, TFreeObject> FPopupAutoCompleteOptions;
  TKETComboOptions FOptions;
  bool FThemed = false;
  HTHEME FThemeCombo = nullptr;
  HTHEME FThemeEdit = nullptr;
  HTHEME FThemeButton = nullptr;
  TRect FButtonRect{0, 0, 0, 0};
  bool FButtonHot = false;
  bool FButtonPressed = false;
  bool FButtonPressedOutside = false;
  TNotifyEvent FSavedFontHandler;
  bool FFontChained = false;
  TLifeFlag FLife;
};

class TVxExplorerCombobox : public TCustomVxExplorerCombobox {
  KLV_CLASS(TVxExplorerCombobox, TCustomVxExplorerCombobox)
 public:
  using TCustomVxExplorerCombobox::TCustomVxExplorerCombobox;
};
