// Search and replace in a document: the search state the main window keeps between
// searches, the options it gives the edit control, the two histories of the search
// dialogs, one search over an edit control with the plain or the regular-expression
// engine, the answer to each replacement (asked through a confirmation window placed next
// to the occurrence), and going to a line, column or offset of an edit control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditRegexSearch.h"
#include "editor/KlvEditSearch.h"

namespace klv::aids {

// What the search commands remember while the program runs; only the two histories are
// stored (as the values "SearchTextHistory" and "ReplaceTextHistory").
struct TSearchState {
  std::string SearchText;
  std::string SearchTextHistory;  // lines joined by CR LF
  std::string ReplaceText;
  std::string ReplaceTextHistory;
  bool Backwards = false;
  bool CaseSensitive = false;
  bool FromCursor = false;
  bool SelectedOnly = false;
  bool WholeWords = false;
  bool RegularExpression = false;
  bool InFolder = false;
  bool SubFolders = false;
  std::string Folder;
  std::string FileMask = "*.*";
  bool SearchFromCaret = false;  // off until a dialog's search ran
  bool Collecting = false;       // a find in files runs
};

// The edit control's options for one search with the state.
TKlvSearchOptions SearchOptionsFor(const TSearchState& State, bool Replace, bool Backwards);

// The drop-down lists of the search texts. The stored text is split into its lines; the
// dialog keeps at most 8 of the texts it adds, newest first and without duplicates in any
// letter case, and stores at most its first 10 lines back.
inline constexpr int32_t SearchHistoryItems = 8;
inline constexpr int32_t SearchHistoryStoredLines = 10;
std::vector<std::string> HistoryItems(const std::string& Stored);
std::string HistoryText(const std::vector<std::string>& Items);
// Adds a text the dialog closed with: an empty one changes nothing; a new one goes to the
// top and the list is cut to 8; one already listed (in any letter case) moves to the top
// uncut. Returns the text the edit then shows (the listed spelling for a known one).
std::string RememberSearchText(std::vector<std::string>& Items, const std::string& Text);

// What the search dialog (and the replace dialog, which adds the replacement) shows and
// gives back: its check boxes, texts and the items of its two drop-down lists.
struct TSearchDialogValues {
  bool Backwards = false, CaseSensitive = false, FromCursor = false, SelectedOnly = false;
  bool RegularExpression = false, WholeWords = false, InFolder = false, SubFolders = false;
  std::string Folder, SearchText, FileMask, ReplaceText;
  std::vector<std::string> SearchHistory, ReplaceHistory;
};
inline constexpr int32_t SearchTextPage = 0, FindInFilesPage = 1;
// The dialog as it opens on Page from the state: "from the cursor" is checked on the text
// page (and in the replace dialog) and then takes the state's value, and is cleared on the
// find-in-files page; a selection within one line becomes the search text and checks
// "from the cursor" again (on the text page and in the replace dialog).
TSearchDialogValues OpenSearchDialog(const TSearchState& State, TCustomKlvEdit* Editor, bool Replace, int32_t Page);
// OK's check: the information to show ("Введите искомый текст!", or on the find-in-files
// page with its folder box checked "Директория "%s" не существует!"), empty when the
// dialog may close.
std::string CheckSearchDialog(const TSearchDialogValues& Values, int32_t Page);
// Closing with OK: each text joins its list (RememberSearchText, the edit showing the
// listed spelling), then every value goes back into the state; the next search starts at
// the caret exactly when "from the cursor" was checked.
void AcceptSearchDialog(TSearchState& State, TSearchDialogValues& Values, bool Replace);

// The question of the confirmation window.
std::string ConfirmReplaceText(const std::string& ReplaceText);
// The information after a search that found nothing.
std::string NotFoundText(const std::string& SearchText);

// Where the confirmation window of Width x Height goes for an occurrence at X whose line
// runs from Y1 to Y2 (screen pixels) inside Frame (the main window's client area on the
// screen): centred on a frame that is not wider than the window, else at X kept inside
// the frame's right edge; above the line when the line ends in the lower third of the
// frame, else below it, 4 pixels apart.
TPoint ConfirmationPosition(const TRect& Frame, int32_t Width, int32_t Height, int32_t X, int32_t Y1, int32_t Y2);

// The window that asks before each replacement. One exists at most per search: made at
// its first question and freed when the search ends.
class TReplaceConfirmation {
 public:
  virtual ~TReplaceConfirmation() = default;
  // Sets the question and places the window (ConfirmationPosition).
  virtual void PrepareShow(const TRect& Frame, int32_t X, int32_t Y1, int32_t Y2, const std::string& ReplaceText) = 0;
  // mrYes, mrNo, mrYesToAll; anything else cancels.
  virtual int32_t ShowModal() = 0;
};

// The main window's two engines and the search over one edit control with its state.
class TDocumentSearch {
 public:
  TDocumentSearch();
  ~TDocumentSearch();
  TDocumentSearch(const TDocumentSearch&) = delete;
  TDocumentSearch& operator=(const TDocumentSearch&) = delete;

  TSearchState& State() { return FState; }
  TKlvEditSearch* PlainEngine() const { return FPlain.get(); }
  TKlvEditRegexSearch* RegexEngine() const { return FRegex.get(); }

  // Makes the confirmation window at the first question of a search.
  std::function<std::unique_ptr<TReplaceConfirmation>()> MakeConfirmation;
  // The main window's client area on the screen, where confirmations are placed.
  std::function<TRect()> Frame;
  // Shows an information box ("not found").
  std::function<void(const std::string&)> Inform;
  // The find in files' half of the answer, run first while collecting (it records the
  // match; the answer then skips it).
  std::function<void(TCustomKlvEdit* Editor, const std::string& ASearch, int32_t Line, int32_t Column)> Collect;

  // One search over Editor with the state: without Replace the first match from the caret
  // (or from the scope's edge) is selected; with Replace every match is offered to
  // HandleReplaceText. With ACollect every match goes to Collect and is skipped. Returns
  // what the edit control's search returned (the number of matches). An expression the
  // engine refuses raises ERegExpr.
  int32_t SearchInEditor(bool Replace, bool Backwards, TCustomKlvEdit* Editor, bool ACollect);
  // After a dialog closed with OK on its text page (or the replace dialog): a non-empty
  // search text is searched for in the stored direction, and the next search starts at
  // the caret. Returns SearchInEditor's result (0 for an empty text).
  int32_t SearchAfterDialog(bool Replace, TCustomKlvEdit* Editor);
  // The edit control's OnReplaceText while searching.
  void HandleReplaceText(TObject* Sender, const std::string& ASearch, const std::string& AReplace, int32_t Line,
                         int32_t Column, TKlvReplaceAction& Action);
  // Whether a confirmation window exists (only during a search that asked).
  bool ConfirmationShown() const { return FConfirm != nullptr; }

 private:
  TSearchState FState;
  std::unique_ptr<TKlvEditSearch> FPlain;
  std::unique_ptr<TKlvEditRegexSearch> FRegex;
  std::unique_ptr<TReplaceConfirmation> FConfirm;
  TCustomKlvEdit* FEditor = nullptr;  // the control of the running search
};

// The occurrence at (Column, Line) of Editor on the screen: its display position's pixels,
// top of the line.
TPoint OccurrenceOnScreen(TCustomKlvEdit* Editor, int32_t Line, int32_t Column);

// Goes to a place of an edit control: nothing for a line of 0 or less; a non-zero
// AbsolutePosition puts the caret at that 0-based offset (each line break counting 2);
// otherwise the caret goes to Line (scrolled to the middle when out of view), then to
// Column of it.
void GoToPositionInEditor(TCustomKlvEdit* Editor, int32_t Line, int32_t Column, int32_t AbsolutePosition);

// Appends Text as the last line of History (lines joined by CR LF) unless it is empty or a
// line already equals it in any letter case. No limit.
void AddToHistory(const std::string& Text, std::string& History);

// The go-to dialog's values while the program runs.
struct TGoToState {
  std::string LineText = "1";
  std::string ColumnText = "1";
  std::string LineHistory, ColumnHistory;
  int32_t AbsolutePosition = 0;
};
// Where the dialog's OK leads.
struct TGoToTarget {
  int32_t Line = 0, Column = 0, AbsolutePosition = 0;
};
// Takes the dialog's values into the state. When both texts are whole numbers (a text that
// does not convert, or -1, is none) each is added to its history and the target is
// returned (the absolute position only with the absolute choice); otherwise false.
bool AcceptGoTo(TGoToState& State, const std::string& LineText, const std::string& ColumnText, int32_t AbsolutePosition,
                bool Absolute, TGoToTarget& Target);

}  // namespace klv::aids
