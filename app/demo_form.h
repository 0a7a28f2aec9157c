// The demo shown by ./kelvora until the application's own windows exist, built on the class
// library: a form "Kelvora" with a menu bar, a text view (caret, selection, vertical scroll
// bar, clipboard), a status line and a modal About dialog.
#pragma once

#include <string>
#include <vector>

#include "app/demo_text.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"

namespace klv::app {

// The main menu drawn as a bar: the top-level captions side by side; a click, Alt with a
// caption's letter or F10 drops the item's sub-menu below it.
class TDemoMenuBar : public TCustomControl {
  KLV_CLASS(TDemoMenuBar, TCustomControl)
 public:
  explicit TDemoMenuBar(TComponent* AOwner);
  TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  // The top-level item whose caption has "&Letter" (case ignored); -1 when none.
  int32_t IndexOfHotkey(char Letter) const;
  // Caption rectangle of a top-level item (client coordinates).
  TRect ItemRect(int32_t Index);
  // Shows the sub-menu of a top-level item below its caption until it is left; the
  // chosen item is clicked.
  void DropDown(int32_t Index);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  void Layout();
  TMainMenu* FMenu = nullptr;
  std::vector<TRect> FItemRects;
  int32_t FDropped = -1;
};

// The text view: a DemoText drawn in a fixed-pitch font with the system colours.
class TDemoTextView : public TCustomControl {
  KLV_CLASS(TDemoTextView, TCustomControl)
 public:
  explicit TDemoTextView(TComponent* AOwner);
  DemoText& Text() { return FText; }
  int32_t LineHeight() const { return FLineHeight; }
  int32_t CharWidth() const { return FCharWidth; }
  static constexpr int32_t Margin = 4;
  bool GetOverwrite() const { return FOverwrite; }
  int32_t VisibleLines();

  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void SelectAll();

  // Called after every change of the text or the caret (the status line follows it).
  TNotifyEvent OnChange;
  // Called after the text was edited (the end-to-end test reads the caret's line).
  TNotifyEvent OnEdit;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  LRESULT DialogCode() override { return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; }

 private:
  void Changed(bool Edited);
  void ScrollTo(int32_t Top);
  void UpdateScrollBar();
  void PlaceCaret();
  TextPos PosFromPoint(int32_t X, int32_t Y) const;

  DemoText FText;
  int32_t FLineHeight = 16;
  int32_t FCharWidth = 8;
  bool FFocused = false;
  bool FOverwrite = false;
};

// The About box: a label and an OK button that ends it with mrOk.
class TfmAbout : public TForm {
  KLV_CLASS(TfmAbout, TForm)
 public:
  explicit TfmAbout(TComponent* AOwner);
  TLabel* lbText = nullptr;
  TButton* btOk = nullptr;
};

class TfmDemo : public TForm {
  KLV_CLASS(TfmDemo, TForm)
 public:
  explicit TfmDemo(TComponent* AOwner);

  TMainMenu* mmMain = nullptr;
  TMenuItem* miFile = nullptr;
  TMenuItem* miAbout = nullptr;
  TMenuItem* miExit = nullptr;
  TMenuItem* miEdit = nullptr;
  TMenuItem* miCut = nullptr;
  TMenuItem* miCopy = nullptr;
  TMenuItem* miPaste = nullptr;
  TMenuItem* miSelectAll = nullptr;
  TDemoMenuBar* MenuBar = nullptr;
  TPanel* pnStatus = nullptr;
  TDemoTextView* View = nullptr;

  // The About dialog while it is shown, and what its last ShowModal returned.
  TfmAbout* GetAboutForm() const { return FAbout; }
  TModalResult GetLastAboutResult() const { return FLastAboutResult; }
  // "--report": the geometry once shown, every edited line, the status line and what the
  // About box returned go to standard output (the end-to-end test reads them).
  bool Report = false;
  void PrintGeometry();

 private:
  TMenuItem* AddItem(TMenuItem* Parent, const std::string& Caption, const std::string& Shortcut,
                     TNotifyEvent OnClick);
  void AboutClick(TObject* Sender);
  void ExitClick(TObject* Sender);
  void ViewChange(TObject* Sender);
  void ViewEdit(TObject* Sender);
  void FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled);

  TfmAbout* FAbout = nullptr;
  TModalResult FLastAboutResult = mrNone;
};

// The status line's text for a caret position (0-based) and the insert mode.
std::string StatusText(TextPos Caret, bool Overwrite);

// Runs the demo program through the application object.
int RunDemo(int argc, char** argv);

}  // namespace klv::app
