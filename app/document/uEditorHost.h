// What a document window needs of the window that holds it (the main window): the shared
// settings, the status line, the open-documents list, opening and saving documents, the
// code explorer, and the pieces of the main window the preview page borrows. The document
// window reaches the main window only through this; the main window implements it.
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>

#include "appbase/AppSettings.h"
#include "classlib/ShortCuts.h"

class TComponent;
class TObject;
class TfmEditor;
class TKlvCustomHighlighter;
class TKlvEditMark;
class TkdBarManager;
class TkdStatusBar;

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;

  // The status line's panels.
  static constexpr int32_t StatusKeyboard = 0, StatusOperation = 1, StatusProgress = 2, StatusCaret = 3,
                           StatusInsert = 4, StatusModified = 5, StatusSelMode = 6, StatusReadOnly = 7, StatusHint = 8,
                           StatusEncoding = 9, StatusPanelCount = 10;

  // ---- The shared settings ----
  // The program's options: the brace block, pair characters, the marks' and brackets'
  // highlight, saving before the preview, the parameter list.
  virtual const TAppOptions& EditorOptions() const = 0;
  // The pair characters, two a pair (the opening one first); empty when none are set up.
  virtual std::string PairCharacters() const = 0;
  // A new window takes the editor options, and the line marks kept for its file.
  virtual void ApplyEditorOptions(TfmEditor* Editor) = 0;
  virtual void AttachLineMarks(TfmEditor* Editor) = 0;

  // ---- The document in front, the status line and the commands' checks ----
  // Only the document in front speaks in the status line and the title; null for none.
  virtual TfmEditor* ActiveEditor() const = 0;
  // A panel's text, its width fitted to the text (an empty text makes it 0 wide).
  virtual void ShowStatusPanel(int32_t Panel, const std::string& Text) = 0;
  // The page switch's check (the preview page shown) and the read-only button's.
  virtual void CheckPreviewCommand(bool Preview) = 0;
  virtual void CheckReadOnlyCommand(bool ReadOnly) = 0;

  // ---- The open-documents list and the documents ----
  virtual void SelectInFilesList(const std::string& Key) = 0;
  virtual void SetDocumentModified(const std::string& Key, bool Modified) = 0;
  // The window of Key has closed: out of the list, and whatever spoke of it (the
  // description's hint) goes.
  virtual void EditorClosed(const std::string& Key) = 0;
  // A window is being freed: the document now in front is scanned again, and the memory
  // the freed one held goes back to the system once it is gone.
  virtual void EditorDestroyed() = 0;
  // Saves Editor's text (the save dialog for an untitled one); the window's
  // LastSaveSucceeded tells the outcome.
  virtual void SaveDocument(TfmEditor* Editor, bool Reload) = 0;
  // Opens FileName (or a new untitled document for none) as the open command does.
  virtual TfmEditor* OpenDocument(bool Duplicate, const std::string& FileName, int32_t Number, bool ReplaceUntitled,
                                  const std::string& TemplateFile) = 0;
  virtual TfmEditor* FindEditorByName(const std::string& Key) const = 0;
  // The document of FileName (opened first when it is a file not open) comes forward with
  // the caret at Line and Column.
  virtual void GoToPosition(int32_t Line, const std::string& FileName, int32_t Column, int32_t AbsolutePosition,
                            bool Activate) = 0;
  virtual TKlvCustomHighlighter* SetHighlighterByExt(TfmEditor* Editor, const std::string& Ext) = 0;
  // Whether Highlighter is the one of HTML pages (their title names the preview page).
  virtual bool IsPageHighlighter(const TKlvCustomHighlighter* Highlighter) const = 0;

  // ---- Keys and the mouse in the edit control ----
  // The latest key of any edit control, for the completion lists.
  virtual void NoteEditorKey(uint16_t Key, TShiftState Shift) = 0;
  virtual void PopupEditorMenu() = 0;
  // Sets, cycles or takes away the marks of the clicked gutter line.
  virtual void EditorGutterClick(TfmEditor* Editor, int32_t Line, TKlvEditMark* Mark) = 0;
  // A node dragged from one of the panels' trees (the reference, the code explorer) is
  // accepted and, dropped, goes into the document as a double click puts it.
  virtual bool IsPanelTree(TObject* Source) const = 0;
  virtual void DropPanelTree(TObject* Source) = 0;

  // ---- The code explorer ----
  virtual void WakeCodeExplorer() = 0;
  // A click into the edit control that was no edit: the next key release wakes nothing.
  virtual void KeepCodeExplorerFindings() = 0;
  // True once after such a click (and the flag is cleared).
  virtual bool TakeKeptCodeExplorerFindings() = 0;
  // The worker runs and is not stopping: its names may be looked up.
  virtual bool CodeExplorerReady() const = 0;
  // A big document's names are built by the worker when first asked for.
  virtual void RequestExplorerEntries() = 0;
  virtual bool FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                                     std::string& Additional, int32_t& Line, int32_t& Column) const = 0;

  // ---- The preview page ----
  // A local path as the address the preview shows (the mapped addresses applied).
  virtual std::string MapPathToURL(const std::string& Path) const = 0;
  // True the first time only: the warning about PHP pages without a web server is said once.
  virtual bool TakePreviewWarning() = 0;
  // The page's bar shows the commands' pictures from the main image list.
  virtual void ShareCommandImages(TkdBarManager* Manager) = 0;
  // The page's bars and status bar take the style of the main window's.
  virtual void ApplyBarsStyle(TkdBarManager* Manager, TkdStatusBar* StatusBar) = 0;
  // The save dialog shared with the save commands, Proposed its file name, with the
  // question before a file is replaced; false when cancelled.
  virtual bool AskSaveFileName(const std::string& Proposed, std::string& FileName) = 0;
  // The query parameter dialog with Name and Value filled in; on OK they get what was
  // entered.
  virtual bool AskQueryParameter(TComponent* Owner, std::string& Name, std::string& Value) = 0;
};

// The host of the document windows: the main window while it lives, else none.
IEditorHost* EditorHost();
void SetEditorHost(IEditorHost* Host);
