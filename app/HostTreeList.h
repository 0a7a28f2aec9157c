// The host's "Справочники" panel beside the editor: the reference tables in a tree list set
// up as the application's manuals tree (one band, no header, flat, one mask column,
// multi-select, sorted by caption, state images by kind, row auto height). One root per
// table group; a stand-in until the real reference tree exists. The panel starts hidden
// (the host's editor keeps its full width) and shows with --reference or F6, which also
// moves the focus between the panel and the editor.
#pragma once

#include <string>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"

class TkdTreeList;
class TCustomImageList;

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
  //   reference count=N top=T page=P last=L focused=F roots=R1|R2.. rows=A|B|C frow=X,Y bar=L,T,R,B
  // (texts UTF-8; rows the top three rows; frow a screen point inside the focused row's cell, bar the vertical
  // scroll bar's screen rectangle).
  void SetReport(bool Value);
  void Report();

 private:
  void Fill();
  void TreeChanged(TObject* Sender);
  TPanel* FPanel = nullptr;
  TSplitter* FSplitter = nullptr;
  TkdTreeList* FTree = nullptr;
  TCustomImageList* FStateImages = nullptr;
  bool FReport = false;
};

}  // namespace klv::app
