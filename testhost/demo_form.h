// The host shown by ./kelvora until the application's own windows exist, built on the class
// library: a form "Kelvora" with the bar manager's menu bar and toolbars, the edit control
// on each document given on the command line (or on a sample text), a status line and a
// modal About dialog. Documents are read and saved as their bytes, in the line-break style
// they were read with.
#pragma once

#include <string>
#include <vector>

#include "testhost/HostExport.h"
#include "editor/KlvEdit.h"
#include "testhost/HostBars.h"
#include "app/parts/HostStatusBar.h"
#include "classlib/ExtCtrls.h"
#include "classlib/SafeSave.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "lookandfeel/kcPC.h"

namespace klv::app {

class THostPrint;
class THostDocking;
class THostExplorer;
class THostEditors;
class THostTreeList;

// The main menu drawn as a bar: the top-level captions side by side; a click, Alt with a
// caption's letter or F10 drops the item's sub-menu below it. (The main window's, until
// its bars come; the demo form's menu is the bar manager's.)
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

// A line and column, both from 0.
struct TextPos {
  int line = 0;
  int col = 0;
  bool operator==(const TextPos&) const = default;
};

// What a file on the disk looked like: a save compares it with what the document was
// read from, so it never writes over another program's changes unasked.
struct TDiskStamp {
  bool Exists = false;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
  uint64_t Device = 0, Inode = 0;
  bool operator==(const TDiskStamp&) const = default;
  // The file as it is now (a Windows-1251 name).
  static TDiskStamp Of(const std::string& FileName);
};

// One open document: its edit control and the file it belongs to (Windows-1251 name).
struct TDemoDocument {
  TKlvEdit* Editor = nullptr;
  std::string FileName;
  bool Untitled = false;
  TDiskStamp Disk;  // the file when it was read or last saved
};

// The About box: a label and an OK button that ends it with mrOk.
class TfmAbout : public TForm {
  KLV_CLASS(TfmAbout, TForm)
 public:
  explicit TfmAbout(TComponent* AOwner);
  TLabel* lbText = nullptr;
  TButton* btOk = nullptr;
};

// Replace all: the text to find and its replacement; OK ends it with mrOk.
class TfmReplace : public TForm {
  KLV_CLASS(TfmReplace, TForm)
 public:
  explicit TfmReplace(TComponent* AOwner);
  TEdit* edFind = nullptr;
  TEdit* edReplace = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
};

class TfmDemo : public TForm {
  KLV_CLASS(TfmDemo, TForm)
 public:
  explicit TfmDemo(TComponent* AOwner);

  TMainMenu* mmMain = nullptr;
  TMenuItem* miFile = nullptr;
  TMenuItem* miAbout = nullptr;
  TMenuItem* miSave = nullptr;
  THostPrint* GetHostPrint() const { return FPrint; }
  THostDocking* GetDocking() const { return FDocking; }
  THostExplorer* GetExplorer() const { return FExplorer; }
  THostEditors* GetHostEditors() const { return FEditors; }
  THostTreeList* GetReference() const { return FReference; }
  TMenuItem* miCloseDoc = nullptr;
  TMenuItem* miRecent = nullptr;  // File > the recent files' place
  TMenuItem* miExit = nullptr;
  TMenuItem* miEdit = nullptr;
  TMenuItem* miCut = nullptr;
  TMenuItem* miCopy = nullptr;
  TMenuItem* miPaste = nullptr;
  TMenuItem* miSelectAll = nullptr;
  TMenuItem* miUndo = nullptr;
  TMenuItem* miRedo = nullptr;
  TMenuItem* miReplace = nullptr;
  TMenuItem* miDocuments = nullptr;
  // The main menu bar, the toolbars below it and the editor's context menu; the menu's
  // entries are mmMain's.
  std::unique_ptr<THostBars> Bars;
  klv::app::THostStatusBar* pnStatus = nullptr;  // the status bar
  // The open documents as tabs, in document order: a click or Ctrl+Tab switches.
  TkcTabControl* tcDocuments = nullptr;
  // The active document's edit control.
  TKlvEdit* View = nullptr;

  // Opens a file in a new document: a missing file becomes a new empty document of that
  // name; a folder or a file that cannot be read is refused with a message naming it.
  // The name is Windows-1251. Returns whether a document was opened.
  bool OpenDocument(const std::string& FileName);
  // Opens the files one after the other as OpenDocument does, the last one opened then
  // active: the tabs are laid out and the form aligned once for all of them, not once per
  // file (the command line may name thousands).
  void OpenDocuments(const std::vector<std::string>& FileNames);
  // A new untitled document holding Text.
  void NewDocument(const std::string& Text);
  // Saves a document through the safe-save writer; a failure is reported with the file's
  // name and leaves the document modified. When another program changed the file since
  // it was read or saved (its size, time or inode differ), the user is asked first: Yes
  // writes over it, No saves nothing. Untitled documents cannot be saved here.
  bool SaveDocument(int32_t Index);
  // Makes whole the files whose saves were interrupted (the program was killed while
  // writing one in place) and tells the user, for each, whether the old or the new
  // text is in it. Run at start; opening a file does the same for that file.
  void RecoverInterruptedSaves();
  // Asks about a modified document (Yes saves, No drops, Cancel keeps it); true when it
  // may close.
  bool QueryCloseDocument(int32_t Index);
  void CloseDocument(int32_t Index);
  void ActivateDocument(int32_t Index);
  int32_t DocumentCount() const { return int32_t(FDocs.size()); }
  int32_t ActiveDocument() const { return FActive; }
  const TDemoDocument& Document(int32_t Index) const { return FDocs[size_t(Index)]; }
  // Replaces every occurrence of Find in the active document (one undo step); returns
  // the number replaced.
  int32_t ReplaceAll(const std::string& Find, const std::string& Replace);
  // A document's tab caption: its file's name without the folder ("&" kept as written).
  static std::string TabCaption(const std::string& FileName);
  // The untitled caption of a document number.
  static std::string UntitledName(int32_t Number);

  THostExport* GetExport() const { return FExport.get(); }
  // The About dialog while it is shown, and what its last ShowModal returned.
  TfmAbout* GetAboutForm() const { return FAbout; }
  TModalResult GetLastAboutResult() const { return FLastAboutResult; }
  // "--report": the geometry once shown, every edited line, the status line, what the
  // About box returned and what Find found go to standard output (the end-to-end tests
  // read them).
  bool Report = false;
  void PrintGeometry();
  // With the report on: an error shown to the user is also written to standard output.
  void ReportException(TObject* Sender, Exception* E);
  // The status line shows "Loading NAME..." while a file of at least LoadNoticeBytes is
  // read, and "Scanning N%" once the highlighter's scan of the shown document has run
  // for ProgressAfterMs.
  int64_t LoadNoticeBytes = int64_t{64} << 20;
  int32_t ProgressAfterMs = 1000;

 private:
  // A menu item owned by Owner (the form unless told otherwise) under Parent.
  TMenuItem* AddItem(TMenuItem* Parent, const std::string& Caption, const std::string& Shortcut, TNotifyEvent OnClick,
                     TComponent* Owner);
  TMenuItem* AddItem(TMenuItem* Parent, const std::string& Caption, const std::string& Shortcut, TNotifyEvent OnClick) {
    return AddItem(Parent, Caption, Shortcut, OnClick, this);
  }
  void AboutClick(TObject* Sender);
  void ExitClick(TObject* Sender);
  void ViewChange(TObject* Sender);
  void ViewStatus(TObject* Sender, TKlvStatusChanges Changes) { ViewChange(Sender); }
  // The status line for the view; Print: also to the report.
  void ShowStatus(bool Print);
  void ViewScanProgress(TObject* Sender);
  void ViewEdit(TObject* Sender);
  void FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  TKlvEdit* NewEditor();
  void UpdateCaption();
  // Moves the Documents menu's check mark from the item of Previous to that of Active;
  // the items stay in document order, one per document, so nothing else changes.
  void CheckDocumentItem(int32_t Previous, int32_t Active);
  // The document whose editor is E (-1 when it is closed).
  int32_t IndexOfEditor(const TKlvEdit* E) const;
  // The program's messages go through one modal box.
  int32_t Message(const std::string& Text, UINT Flags);
  void ReportRecoveries(const std::vector<klv::classlib::TSaveRecovery>& Found);

  void ReplaceClick(TObject* Sender);
  void DocumentTabChange(TObject* Sender);
  // Adds the document's tab and its item at the end of the Documents menu.
  void AddDocumentTab(const TDemoDocument& D);

  std::unique_ptr<THostExport> FExport;  // Edit > copy as HTML, RTF and TeX
  TfmAbout* FAbout = nullptr;
  TModalResult FLastAboutResult = mrNone;
  TKlvEditSearch* FSearch = nullptr;
  THostPrint* FPrint = nullptr;         // File > print to PDF and preview
  THostDocking* FDocking = nullptr;     // the dock panels (testhost/HostDocking.h)
  THostExplorer* FExplorer = nullptr;   // the explorer tree in the files panel (testhost/HostExplorer.h)
  THostEditors* FEditors = nullptr;     // the documents list, Replace and Go to line
  THostTreeList* FReference = nullptr;  // the "Справочники" panel beside the editor
  std::vector<TDemoDocument> FDocs;
  int32_t FActive = -1;
  int32_t FUntitledCount = 0;
  bool FOpeningMany = false;  // inside OpenDocuments: activation waits for the end
  int64_t FScanSeenMs = -1;   // when the view's scan was first seen running, -1 when not
};

// The status line's text for a caret position (0-based), the insert mode and the
// modified state.
std::string StatusText(TextPos Caret, bool Overwrite, bool Modified = false);

// The sample text the host shows when no file is given.
std::string SampleText();

// Runs the program through the application object: every argument that is not an option
// is a file to open.
int RunDemo(int argc, char** argv);

}  // namespace klv::app
