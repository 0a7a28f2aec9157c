// The main window as the host of its document windows: what they ask of it through
// IEditorHost (the status line, the commands' checks, the code explorer, the pieces the
// preview page borrows).
#include <utility>

#include "app/dialogs/uInputParams.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/MainImages.h"
#include "app/main/uKLVMain.h"
#include "app/parts/HostStatusBar.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdStatusBar.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "editor/KlvHighlighterMulti.h"
#include "treelist/kdTL.h"

// The text goes to SetStatusText even when there is no kdStatusBar; only the measuring is skipped
// then, because it needs the bar's font.
void TfmKLVMain::ShowStatusPanel(int32_t Panel, const std::string& Text) {
  SetStatusText(Panel, Text);
  // The panel fits its text in the status line's font; an empty text makes it 0 wide.
  if (kdStatusBar) SetStatusPanelWidth(Panel, MeasureTextWidth(Text, kdStatusBar->GetFont()->GetName(), false, true));
}

void TfmKLVMain::CheckPreviewCommand(bool Preview) {
  if (kdPreviewOrEdit) kdPreviewOrEdit->SetChecked(Preview);
}

void TfmKLVMain::CheckReadOnlyCommand(bool ReadOnly) {
  if (kdReadOnly) kdReadOnly->SetChecked(ReadOnly);
}

void TfmKLVMain::EditorClosed(const std::string& Key) {
  RemoveFromFilesList(Key);
  DocumentClosed();
  ClearDescriptionHint();
}

void TfmKLVMain::EditorDestroyed() {
  // The document that is active now is scanned again.
  WakeCodeExplorer();
  // Handled after the window is freed.
  if (HandleAllocated()) PostMessage(Handle(), WM_GIVEBACKMEMORY, 0, 0);
}

// Without the test of KlvMultiKlv, a null Highlighter would equal a page highlighter that does not
// exist, and the answer would be true.
bool TfmKLVMain::IsPageHighlighter(const TKlvCustomHighlighter* Highlighter) const {
  return KlvMultiKlv && Highlighter == static_cast<const TKlvCustomHighlighter*>(KlvMultiKlv);
}

void TfmKLVMain::NoteEditorKey(uint16_t Key, TShiftState Shift) {
  LastEditorKey = Key;
  LastEditorShift = Shift;
}

void TfmKLVMain::PopupEditorMenu() {
  if (pmEditor) pmEditor->PopupAtCursor();
}

// A null Source is refused first, since it would otherwise match a tree pointer that is itself
// null.
bool TfmKLVMain::IsPanelTree(TObject* Source) const {
  return Source && (Source == tlManuals || Source == tlCodeExplorer);
}

// With no thread the request is dropped, not kept for a thread started later.
void TfmKLVMain::WakeCodeExplorer() {
  if (CodeExplorerThread) CodeExplorerThread->Wake();
}

// Sets a one-time flag that TakeKeptCodeExplorerFindings clears, and notes which document was
// active at that moment.
void TfmKLVMain::KeepCodeExplorerFindings() {
  SkipCodeExplorerRefresh = true;
  SkipCodeExplorerKey = TreesActiveDocumentKey();
}

// Reading the flag also clears it, so a second call returns false until KeepCodeExplorerFindings
// runs again. SkipCodeExplorerKey keeps its value.
bool TfmKLVMain::TakeKeptCodeExplorerFindings() { return std::exchange(SkipCodeExplorerRefresh, false); }

// A thread that still exists but is already stopping counts as not ready.
bool TfmKLVMain::CodeExplorerReady() const { return CodeExplorerThread && !CodeExplorerThread->GetStopping(); }

bool TfmKLVMain::FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                                       std::string& Additional, int32_t& Line, int32_t& Column) const {
  return CodeExplorerModel.FindCodeExplorerEntry(Name, Category, FileName, Additional, Line, Column);
}

// The flag is set by asking: with PreviewWarningShown false, the exchange yields false and the
// call returns true; the next call finds true and returns false. A caller that gets true must
// therefore show the warning itself.
bool TfmKLVMain::TakePreviewWarning() { return !std::exchange(PreviewWarningShown, true); }

void TfmKLVMain::ShareCommandImages(TkdBarManager* Manager) {
  if (!ilMain || !Manager) return;
  Manager->SetImages(ilMain);
  klv::app::ApplyMainImages(nullptr, Manager);
}

// All four objects are needed before anything is copied, so a pair of bars is never left half
// styled. The styles are read at the time of the call; a later SetStyle on the main bars needs
// another call.
void TfmKLVMain::ApplyBarsStyle(TkdBarManager* Manager, TkdStatusBar* StatusBar) {
  if (!kdBarManager || !kdStatusBar || !Manager || !StatusBar) return;
  Manager->SetStyle(kdBarManager->GetStyle());
  Manager->GetLookAndFeel()->Assign(kdBarManager->GetLookAndFeel());
  StatusBar->SetPaintStyle(kdStatusBar->GetPaintStyleProperty());
  StatusBar->GetLookAndFeel()->Assign(kdStatusBar->GetLookAndFeel());
}

// The dialog is created on first use and reused, so the proposed name is set each time. On cancel
// FileName keeps what the caller had in it.
bool TfmKLVMain::AskSaveFileName(const std::string& Proposed, std::string& FileName) {
  if (!SaveDialog) SaveDialog = new TSaveDialog(this);
  SaveDialog->SetFileName(Proposed);
  // Options is a local copy: the flag is added to those already set, and takes effect only once
  // SetOptions writes the set back.
  TOpenOptions Options = SaveDialog->GetOptions();
  Options.Include(ofOverwritePrompt);
  SaveDialog->SetOptions(Options);
  if (!SaveDialog->Execute()) return false;
  FileName = SaveDialog->GetFileName();
  return true;
}

bool TfmKLVMain::AskQueryParameter(TComponent* Owner, std::string& Name, std::string& Value) {
  return ExecuteInputParams(Owner, Name, Value);
}
