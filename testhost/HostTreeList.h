// The host's "Справочники" panel beside the editor: the reference tables in a tree list set
// up as the application's manuals tree (one band, no header, flat, one mask column,
// multi-select, sorted by caption, state images by kind, row auto height). One root per
// table group; a stand-in until the real reference tree exists. The panel starts hidden
// (the host's editor keeps its full width) and shows with --reference or F6, which also
// moves the focus between the panel and the editor.
#pragma once

#include <functional>
#include <string>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"

class TkdTreeList;
class TkdTreeListNode;
class TCustomImageList;
class TCustomKlvEdit;

namespace klv::app {

class THostTreeList : public TComponent {
  KLV_CLASS(THostTreeList, TComponent)
 public:
  // Builds the panel at the right of Host (aligned right, with a splitter) and fills it.
  explicit THostTreeList(TWinControl* Host);
  TkdTreeList* GetTree() const { return FTree; }
  TPanel* GetPanel() const { return FPanel; }
  bool GetShown() const;
  void SetShown(bool Value);
  // Shows the panel and moves the focus into it, or from it to Editor.
  void ToggleFocus(TWinControl* Editor);
  // With Report on, every scroll, focus move and focused-row change writes a line:
  //   reference count=N top=T page=P last=L focused=F roots=R1|R2.. rows=A|B|C frow=X,Y bar=L,T,R,B ftext=S
  // (texts UTF-8; rows the top three rows; frow a screen point inside the focused row's cell, bar the vertical
  // scroll bar's screen rectangle, ftext the focused row's text, last so that it may hold spaces); showing an
  // entry writes "reference shown=PATH" and inserting one "reference inserted=TEXT caret=LINE,CHAR".
  void SetReport(bool Value);
  void Report();

  // Using an entry: a click or Enter shows it (its path, "HTML / Forms / <input>", goes to
  // OnShowNode); a double click or Ctrl+Enter inserts its text at the caret of the editor
  // ActiveEditor names, and a node dragged onto an editor that AcceptDrops was given is
  // inserted where it is dropped. A group only opens or closes on a double click.
  std::function<TCustomKlvEdit*()> ActiveEditor;
  std::function<void(const std::string& Path)> OnShowNode;
  static std::string NodePath(TkdTreeListNode* Node);
  void ShowNode(TkdTreeListNode* Node);
  // Inserts the entry's text into Editor at the caret, replacing a selection; one undo step.
  // False for a group, a read-only editor or no editor.
  bool InsertNode(TkdTreeListNode* Node, TCustomKlvEdit* Editor);
  // Lets Editor take entries dragged from the panel.
  void AcceptDrops(TCustomKlvEdit* Editor);

 private:
  void FocusChanged(TObject* Sender, TkdTreeListNode* OldNode, TkdTreeListNode* Node);
  void TreeClick(TObject* Sender);
  void TreeDblClick(TObject* Sender);
  void TreeKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void EditorDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  void EditorDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y);
  void ReportInsert(const std::string& Text, TCustomKlvEdit* Editor);
  void Fill();
  void TreeChanged(TObject* Sender);
  TPanel* FPanel = nullptr;
  TSplitter* FSplitter = nullptr;
  TkdTreeList* FTree = nullptr;
  TCustomImageList* FStateImages = nullptr;
  bool FReport = false;
};

// The editor's side of the panel (kept apart: the edit control's and the tree list's
// headers declare enumerators of the same names).
// The edit control an event's sender is (nullptr when it is none).
TCustomKlvEdit* AsEditor(TObject* Sender);
bool EditorReadOnly(TCustomKlvEdit* Editor);
void FocusEditor(TCustomKlvEdit* Editor);
// Inserts Text at the caret, replacing the selection, as one undo step.
void EditorInsert(TCustomKlvEdit* Editor, const std::string& Text);
// Moves the caret to the client point (X, Y); Collapse also drops the selection.
void EditorCaretAt(TCustomKlvEdit* Editor, int32_t X, int32_t Y, bool Collapse);
// The caret as "line,char" (1-based).
std::string EditorCaretText(TCustomKlvEdit* Editor);
void SetEditorDropEvents(TCustomKlvEdit* Editor, TDragOverEvent Over, TDragDropEvent Drop);

}  // namespace klv::app
