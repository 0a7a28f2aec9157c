// The data editors in the host: the open documents in an image list box beside the
// editor while more than one is open (one entry per document, in document order, its
// picture showing whether the document is modified; a click activates it), Edit > Replace with pick fields that hold
// the texts used earlier in the session, and Edit > Go to line (Ctrl+G) with a spin field
// bounded by the document's line count.
//
// The data editors' headers and the edit control's cannot meet in one file (both name
// their constants in the global namespace), so this header names the editors only, and
// the host reaches the documents through THostDocuments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Component.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"

class TkdImageListBox;
class TkdPickEdit;
class TkdSpinEdit;
class TImageList;

namespace klv::app {

class TfmDemo;

// What the host's editors need of the documents.
class THostDocuments {
 public:
  virtual ~THostDocuments() = default;
  virtual int32_t Count() = 0;
  virtual std::string Name(int32_t Index) = 0;
  virtual bool Modified(int32_t Index) = 0;
  virtual int32_t Active() = 0;
  virtual void Activate(int32_t Index) = 0;
  virtual void ReplaceAll(const std::string& Find, const std::string& Replace) = 0;
  // Of the active document (lines from 1).
  virtual int32_t LineCount() = 0;
  virtual int32_t CaretLine() = 0;
  virtual void GoToLine(int32_t Line) = 0;
  virtual bool Report() = 0;
};

// Replace all through pick fields: the earlier texts of the session drop down.
class TfmHostReplace : public TForm {
  KLV_CLASS(TfmHostReplace, TForm)
 public:
  explicit TfmHostReplace(TComponent* AOwner);
  TkdPickEdit* peFind = nullptr;
  TkdPickEdit* peReplace = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
  void SetTexts(const std::string& Find, const std::string& Replace);
  std::string FindText() const;
  std::string ReplaceText() const;
  TStrings* FindItems() const;
  TStrings* ReplaceItems() const;
};

// Go to a line: the line number, 1 to the line count.
class TfmGoToLine : public TForm {
  KLV_CLASS(TfmGoToLine, TForm)
 public:
  explicit TfmGoToLine(TComponent* AOwner);
  TkdSpinEdit* seLine = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
  void SetLine(int32_t Line);
  int32_t GetLine() const;
  double MinLine() const;
  double MaxLine() const;
};

class THostEditors : public TComponent {
  KLV_CLASS(THostEditors, TComponent)
 public:
  // Places the list on the form and takes over Edit > Replace, adding Go to line after
  // it.
  THostEditors(TForm* AOwner, TMenuItem* EditMenu, TMenuItem* ReplaceItem, std::unique_ptr<THostDocuments> Docs);
  ~THostEditors() override;

  // Brings the list in step with the documents (their names, the active one and its
  // modified state); cheap when nothing changed.
  void Sync();
  void ReplaceClick(TObject* Sender);
  void GoToLineClick(TObject* Sender);
  // A text into a history (first, once).
  static void Remember(TStrings* History, const std::string& Text);

  TkdImageListBox* lbFilesList = nullptr;
  TMenuItem* miGoToLine = nullptr;
  TStringList* FindHistory() const { return FFindHistory.get(); }
  TStringList* ReplaceHistory() const { return FReplaceHistory.get(); }
  // The list as plain values (for the tests and the report).
  TWinControl* ListControl() const;
  int32_t ListCount() const;
  std::string ListText(int32_t Index) const;
  int32_t ListImage(int32_t Index) const;
  int32_t ListItemIndex() const;
  TRect ListItemRect(int32_t Index) const;
  // The dialogs while they are shown.
  TfmHostReplace* ShownReplace = nullptr;
  TfmGoToLine* ShownGoToLine = nullptr;

 private:
  void ListClick(TObject* Sender);
  std::unique_ptr<THostDocuments> FDocs;
  std::unique_ptr<TImageList> FImages;
  std::unique_ptr<TStringList> FFindHistory, FReplaceHistory;
  bool FSyncing = false;
  bool FPlacesReported = false;
};

// The host's editors on the demo form (HostEditorsGlue.cpp).
THostEditors* CreateHostEditors(TfmDemo* Form);

}  // namespace klv::app
