// The comparison dialog: two documents chosen (open ones, or files picked with the open
// button), laid out side by side by the main window, their texts compared, and the lines
// they share marked green in both windows with a count. A saved document can also be
// compared with its own file, whose text the main window opens as a new untitled window.
// Also the line matcher the marks come from, and the copy of one edit control's lines
// into another. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/uDialog.h"
#include "classlib/Buttons.h"
#include "classlib/StdCtrls.h"

class TkdPickEdit;
class TCustomKlvEdit;
class TBitmap;
class TOpenDialog;

// One pair of equal lines: a line of the walked text and the line of the other text it
// was matched with, both 1-based.
struct TLineMatch {
  int32_t Walked = 0, Other = 0;
  bool operator==(const TLineMatch&) const = default;
};

// The lines two texts share: each line of Walked, in order, takes the first line of
// Other with exactly the same text that no earlier line has taken; a line of Other is
// taken at most once. Linear in the number of lines. Progress, when given, is called
// now and then with the number of walked lines done so far.
std::vector<TLineMatch> MatchEqualLines(std::span<const std::string_view> Walked,
                                        std::span<const std::string_view> Other,
                                        const std::function<void(int32_t Done)>& Progress = nullptr);

// The document keys of a text, split at every line break (CR, LF or both); empty pieces
// dropped.
std::vector<std::string> SplitDocumentKeys(std::string_view Text);
// What the comparison needs of the window that holds the documents (the main window).
class ICompareFilesHost {
 public:
  virtual ~ICompareFilesHost() = default;
  // The keys of the open documents, one a line, as the open-documents list has them.
  virtual std::string ListOpenDocuments() const = 0;
  virtual bool IsInFilesList(const std::string& Key) const = 0;
  // The open command's picture drawn into Glyph; false when there is none.
  virtual bool DrawOpenCommandPicture(TBitmap* Glyph) = 0;
  // The open dialog the open command uses (its folder and filter carry over).
  virtual TOpenDialog* SharedOpenDialog() = 0;
  // The progress text of the status line (empty: cleared).
  virtual void SetStatusProgress(const std::string& Text, int32_t Percent) = 0;
  // Opens the documents of Keys ("A\rB": open ones, or files) and lays them out side by
  // side before it returns, failures included; with OwnFile a saved document is compared
  // with its own file, opened as a new untitled window.
  virtual void LayOutCompared(const std::string& Keys, bool OwnFile) = 0;
  // The keys of the document windows in the normal state, in window order (after the
  // layout, the two compared ones).
  virtual std::vector<std::string> NormalDocumentKeys() const = 0;
  // Whether the documents of two keys hold the same text, character for character; false
  // when either is not open.
  virtual bool DocumentTextsEqual(const std::string& A, const std::string& B) const = 0;
  // Marks the lines the two documents of Keys ("A\rB") share; the count's caption.
  virtual std::string MarkEqualLines(const std::string& Keys) = 0;
  virtual void ClearEqualLineMarks() = 0;
};

// Inserts all lines of Source into Target before Target's caret line, in their order (the
// first of them takes the caret line's old number); nothing when either is missing.
void InsertEditorLines(TCustomKlvEdit* Source, TCustomKlvEdit* Target);

class TfmCompareFiles : public TfmDialog {
  KLV_CLASS(TfmCompareFiles, TfmDialog)
 public:
  TfmCompareFiles(TComponent* AOwner, ICompareFilesHost* AHost);

  TLabel* Label1 = nullptr;       // "Выберите документы"
  TkdPickEdit* cbDoc1 = nullptr;  // choice among the open documents, sorted
  TkdPickEdit* cbDoc2 = nullptr;
  TSpeedButton* sbOpen1 = nullptr;  // "Выбрать файл": a file's path into cbDoc1
  TSpeedButton* sbOpen2 = nullptr;
  TLabel* Label2 = nullptr;       // "Анализ"
  TLabel* lbFilesText = nullptr;  // equal or not
  TLabel* lbLines = nullptr;      // how many lines are equal, on green
  TSpeedButton* sbClearHighlight = nullptr;
  TButton* btCompare = nullptr;  // "Ср&авнить", the default button

  void FormCreate(TObject* Sender);
  // Both pickers get the keys of all open documents as items; their texts stay unless
  // Select, which shows the first item in cbDoc1 and the last in cbDoc2.
  void FillDocumentLists(bool Select);
  void sbOpen1Click(TObject* Sender);
  void sbOpen2Click(TObject* Sender);
  void sbClearHighlightClick(TObject* Sender);
  void btCompareClick(TObject* Sender);

  // Both pickers name the same saved document (it is then compared with its file).
  bool IsSameSavedDocument() const;
  // The choice is one the comparison can run on; otherwise it was reported, the picker at
  // fault focused.
  bool CheckChoice();
  bool CheckSameDocument();
  bool CheckTwoDocuments();
  // The keys of the document windows in the normal state (after the layout, the compared
  // two).
  std::vector<std::string> GetComparedDocuments() const;
  // Exactly two compared windows whose texts are the same, character for character.
  bool AreComparedDocumentsEqual() const;

 private:
  void PickFile(TkdPickEdit* Target);
  // The document a picker names: its text shows names Windows-1251 cannot write with '?',
  // so the text is taken back to the key or file it shows (itself when it shows none).
  std::string PickedKey(TkdPickEdit* Picker) const;
  ICompareFilesHost* FMainForm;
  std::vector<std::string> FKeys;  // the keys and files the pickers show, as they are
  std::string FPicked[2];          // the key or file each picker was last given
};
