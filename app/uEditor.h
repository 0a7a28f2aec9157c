// A document window: a child form of the main window holding the document's edit control
// `seEditor`. Its key (GetDocumentName) is the file's path, or the untitled caption.
// The editor page's behaviour (panels, keys, pair characters, bracket highlight, line
// colours, links and the close question) lives in uEditor.cpp. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/DirMonitor.h"
#include "app/uFuncs.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit.h"

class TfmKLVMain;
class TfmEditor;

// The name a document shows in the program's title and print header: its key, reduced to
// the file name for a saved document; on the preview page (Page 1, or -1 for the window's
// current page) of a document drawn by the multi-language highlighter, the text of its
// first <title> element when that is 1 to 150 characters long.
std::string DocumentDisplayName(TfmEditor* Window, int32_t Page);

// Where the bracket highlight paints: the bracket beside the caret (the one after it,
// else the one before) and its partner, each as a 1-based column and line; Found false
// when there is nothing to paint.
struct TBracketHighlight {
  bool Found = false;
  TBufferCoord Bracket{}, Partner{};
  bool HasPartner = false;
  char BracketChar = 0, PartnerChar = 0;
};
TBracketHighlight FindBracketHighlight(TKlvEdit* Edit);

class TfmEditor : public TForm {
  KLV_CLASS(TfmEditor, TForm)
 public:
  explicit TfmEditor(TComponent* AOwner);
  ~TfmEditor() override;

  TKlvEdit* seEditor = nullptr;

  std::string FileName;            // empty for an untitled document
  uint64_t ChangeStamp = 0;        // counts changes of the text (auto-save); 0: not counted
  bool LastSaveSucceeded = false;  // outcome of the latest save attempt
  std::vector<int32_t> DiffLines;  // lines the document comparison marks
  int32_t ErrorLine = -1;          // line a syntax check reported, -1 for none
  bool MouseHeld = false;          // a button went down in the edit control and is still down
  std::string LinkToken;           // the token under the mouse while Ctrl is held
  std::string LinkCategory, LinkDocument, LinkPath;
  int32_t LinkLine = 0, LinkColumn = 0;
  TFileStamp DiskStamp, AskedStamp;  // the file as read or saved here; as last asked about

  // The document key: the file's path, or the caption of an untitled document.
  std::string GetDocumentName() const;
  // Panels 3 to 7 of the main window's status line from the edit control.
  void UpdatePositionPanel();

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void seEditorChange(TObject* Sender);
  void seEditorStatusChange(TObject* Sender, TKlvStatusChanges Changes);
  void seEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void seEditorKeyPress(TObject* Sender, char& Key);
  void seEditorKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void seEditorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void seEditorSpecialLineColors(TObject* Sender, int32_t Line, bool& Special, TColor& FG, TColor& BG);
  void seEditorPaintTransient(TObject* Sender, TCanvas* Canvas, TTransientType TransientType);
  void seEditorGutterClick(TObject* Sender, TMouseButton Button, int32_t X, int32_t Y, int32_t Line,
                           TKlvEditMark* Mark);
  bool Closed = false;  // closed and waiting to be freed: no longer a document
  int32_t ActivePage() const { return 0; }  // 0 the editor page, 1 the preview page
  void ShowEditorPage();

 protected:
  TfmKLVMain* MainForm() const;
};
