// Search and replace in a document, and going to a place (see DocumentSearch.h).
#include "aids/DocumentSearch.h"

#include <algorithm>

#include "classlib/Controls.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace klv::aids {

// Backwards is taken from the argument, so a find-next or find-previous command can differ from
// State.Backwards. The choice of engine is no option here: SearchInEditor makes it from
// State.RegularExpression.
TKlvSearchOptions SearchOptionsFor(const TSearchState& State, bool Replace, bool Backwards) {
  TKlvSearchOptions Options;
  if (Replace) {
    Options.Include(ssoReplace);
    Options.Include(ssoReplaceAll);
    Options.Include(ssoPrompt);
  }
  if (Backwards) Options.Include(ssoBackwards);
  if (State.CaseSensitive) Options.Include(ssoMatchCase);
  // Reads SearchFromCaret, not FromCursor: the latter is only the dialog's check box, copied over
  // when the dialog is accepted.
  if (!State.SearchFromCaret) Options.Include(ssoEntireScope);
  if (State.SelectedOnly) Options.Include(ssoSelectedOnly);
  if (State.WholeWords) Options.Include(ssoWholeWord);
  return Options;
}

std::vector<std::string> HistoryItems(const std::string& Stored) {
  TStringList Lines;
  Lines.SetText(Stored);
  std::vector<std::string> Items;
  for (int32_t I = 0; I < Lines.GetCount(); ++I) Items.push_back(Lines[I]);
  return Items;
}

// Joins without a closing line break, and lines past the tenth are dropped here, not in the
// caller's list.
std::string HistoryText(const std::vector<std::string>& Items) {
  std::string Text;
  const size_t Count = std::min(Items.size(), size_t(SearchHistoryStoredLines));
  for (size_t I = 0; I < Count; ++I) {
    if (I) Text += "\r\n";
    Text += Items[I];
  }
  return Text;
}

// The length limit applies only when a new text is inserted. A stored list of ten therefore stays
// at ten while known texts are reused, and drops to 8 at the first new one.
std::string RememberSearchText(std::vector<std::string>& Items, const std::string& Text) {
  if (Text.empty()) return Text;
  const auto Known =
      std::find_if(Items.begin(), Items.end(), [&](const std::string& S) { return AnsiSameText(S, Text); });
  if (Known == Items.end()) {
    Items.insert(Items.begin(), Text);
    if (Items.size() > size_t(SearchHistoryItems)) Items.resize(size_t(SearchHistoryItems));
    return Text;
  }
  // The text as typed replaces the entry of another case: it is what is searched for and
  // written, never the entry's spelling.
  *Known = Text;
  // Moves the one entry to the front and shifts those before it down by one: a, BEE, c becomes
  // BEE, a, c. Entries after it keep their places.
  std::rotate(Items.begin(), Known, Known + 1);
  return Text;
}

TSearchDialogValues OpenSearchDialog(const TSearchState& State, TCustomKlvEdit* Editor, bool Replace, int32_t Page) {
  // The replace dialog counts as a text page whatever Page says.
  const bool TextPage = Replace || Page == SearchTextPage;
  TSearchDialogValues V;
  V.Backwards = State.Backwards;
  V.CaseSensitive = State.CaseSensitive;
  V.FromCursor = TextPage && State.FromCursor;
  V.SelectedOnly = State.SelectedOnly;
  V.RegularExpression = State.RegularExpression;
  V.InFolder = State.InFolder;
  V.SubFolders = State.SubFolders;
  V.Folder = State.Folder;
  V.SearchText = State.SearchText;
  // Begin and end on different lines leave the stored text in place, since the edit of the dialog
  // takes one line.
  if (Editor && Editor->HasSelection() && Editor->GetBlockBegin().Line == Editor->GetBlockEnd().Line) {
    V.SearchText = Editor->GetSelText();
    if (TextPage) V.FromCursor = true;
  }
  V.SearchHistory = HistoryItems(State.SearchTextHistory);
  V.FileMask = State.FileMask;
  // Without Replace both replacement fields stay empty. AcceptSearchDialog must then get the same
  // Replace, or it would write these blanks over the stored replacement.
  if (Replace) {
    V.ReplaceText = State.ReplaceText;
    V.ReplaceHistory = HistoryItems(State.ReplaceTextHistory);
  }
  V.WholeWords = State.WholeWords;
  return V;
}

std::string CheckSearchDialog(const TSearchDialogValues& Values, int32_t Page) {
  if (Values.SearchText.empty()) return Cp1251("Введите искомый текст!");
  // The folder matters only when it will be searched, so a stale one does not stop a search on the
  // text page.
  if (Page == FindInFilesPage && Values.InFolder && !DirectoryExists(Values.Folder))
    return Cp1251("Директория \"") + Values.Folder + Cp1251("\" не существует!");
  return {};
}

// The lists are updated before the copying starts, because the state stores the history with the
// new text already on top.
void AcceptSearchDialog(TSearchState& State, TSearchDialogValues& Values, bool Replace) {
  Values.SearchText = RememberSearchText(Values.SearchHistory, Values.SearchText);
  if (Replace) Values.ReplaceText = RememberSearchText(Values.ReplaceHistory, Values.ReplaceText);
  State.Backwards = Values.Backwards;
  State.CaseSensitive = Values.CaseSensitive;
  State.FromCursor = Values.FromCursor;
  State.SelectedOnly = Values.SelectedOnly;
  State.WholeWords = Values.WholeWords;
  State.RegularExpression = Values.RegularExpression;
  State.SearchText = Values.SearchText;
  State.SearchTextHistory = HistoryText(Values.SearchHistory);
  State.FileMask = Values.FileMask;
  State.InFolder = Values.InFolder;
  State.SubFolders = Values.SubFolders;
  State.Folder = Values.Folder;
  if (Replace) {
    State.ReplaceText = Values.ReplaceText;
    State.ReplaceTextHistory = HistoryText(Values.ReplaceHistory);
  }
  // Overrides what earlier searches left in SearchFromCaret. SearchAfterDialog sets it again once
  // its search has returned.
  State.SearchFromCaret = Values.FromCursor;
}

std::string ConfirmReplaceText(const std::string& ReplaceText) {
  return Cp1251("Заменить этот текст на \"") + ReplaceText + "\"?";
}

std::string NotFoundText(const std::string& SearchText) {
  return Cp1251("Текст \"") + SearchText + Cp1251("\" не найден!");
}

// For a frame 100 high from top 10, two thirds is (2 * 100 + 1) / 3 = 67, so the limit is 77: a
// line ending at 77 gets the window below it, one ending at 78 gets it above. Only the right edge
// limits the place; y may fall outside the frame.
TPoint ConfirmationPosition(const TRect& Frame, int32_t Width, int32_t Height, int32_t X, int32_t Y1, int32_t Y2) {
  const int32_t FrameWidth = Frame.right - Frame.left, FrameHeight = Frame.bottom - Frame.top;
  TPoint P{};
  if (FrameWidth <= Width)
    P.x = Frame.left - (Width - FrameWidth) / 2;
  else
    P.x = std::min(X, Frame.right - Width);
  // Two thirds of the height, rounded (the fraction is never one half).
  const int32_t TwoThirds = FrameHeight >= 0 ? (2 * FrameHeight + 1) / 3 : -((-2 * FrameHeight + 1) / 3);
  if (Y2 > Frame.top + TwoThirds)
    P.y = Y1 - Height - 4;
  else
    P.y = Y2 + 4;
  return P;
}

TDocumentSearch::TDocumentSearch() : FPlain(new TKlvEditSearch(nullptr)), FRegex(new TKlvEditRegexSearch(nullptr)) {}

TDocumentSearch::~TDocumentSearch() = default;

// Runs in a fixed order: options and engine from the state, the control's handler swapped for
// HandleReplaceText, then the search itself, which calls back for the matches it asks about. A
// null Editor returns 0 before anything is touched.
int32_t TDocumentSearch::SearchInEditor(bool Replace, bool Backwards, TCustomKlvEdit* Editor, bool ACollect) {
  if (!Editor) return 0;
  TKlvSearchOptions Options = SearchOptionsFor(FState, Replace, Backwards);
  Editor->SetSearchEngine(FState.RegularExpression ? static_cast<TKlvEditSearchCustom*>(FRegex.get())
                                                   : static_cast<TKlvEditSearchCustom*>(FPlain.get()));
  // The handler answers for this search only; the control gets its own handler back, so
  // it never calls into a search that has ended.
  TReplaceTextEvent Previous = Editor->OnReplaceText;
  Editor->OnReplaceText = [this](TObject* Sender, const std::string& S, const std::string& R, int32_t Line,
                                 int32_t Column,
                                 TKlvReplaceAction& Action) { HandleReplaceText(Sender, S, R, Line, Column, Action); };
  // Set anew by each search and not cleared at its end, so it keeps telling which kind ran last.
  FState.Collecting = ACollect;
  FEditor = Editor;
  // Runs on every way out, also when the regular-expression engine raises on a pattern it refuses;
  // the callers need no cleanup of their own.
  TScopeExit Ending([&] {
    Editor->OnReplaceText = Previous;
    FEditor = nullptr;
    FConfirm.reset();  // the confirmation lives for one search
  });
  // Prompted replacing is what makes the control call the handler for the matches. Passing the
  // search text as its own replacement lets HandleReplaceText skip them, so the document is not
  // changed.
  if (ACollect) {
    Options.Include(ssoReplace);
    Options.Include(ssoReplaceAll);
    Options.Include(ssoPrompt);
    return Editor->SearchReplace(FState.SearchText, FState.SearchText, Options);
  }
  const int32_t Found = Editor->SearchReplace(FState.SearchText, FState.ReplaceText, Options);
  if (Found == 0) {
    if (Inform) Inform(NotFoundText(FState.SearchText));
    // Read before the setters below change the block. Backwards the caret goes to the selection's
    // start, forwards to its end, so nothing stays selected after a failed search.
    const TBufferCoord P = Backwards ? Editor->GetBlockBegin() : Editor->GetBlockEnd();
    Editor->SetBlockBegin(P);
    Editor->SetBlockEnd(P);
    Editor->SetCaretXY(P);
  }
  return Found;
}

int32_t TDocumentSearch::SearchAfterDialog(bool Replace, TCustomKlvEdit* Editor) {
  if (FState.SearchText.empty()) return 0;
  const int32_t Found = SearchInEditor(Replace, FState.Backwards, Editor, false);
  // Reached only when the search returned: an expression that raises leaves the flag as the dialog
  // set it.
  FState.SearchFromCaret = true;
  return Found;
}

// Collects first, then decides. Equal texts are skipped without a question, and with no way to ask
// the answer is to cancel, so nothing is replaced unconfirmed.
void TDocumentSearch::HandleReplaceText(TObject* Sender, const std::string& ASearch, const std::string& AReplace,
                                        int32_t Line, int32_t Column, TKlvReplaceAction& Action) {
  auto* Editor = dynamic_cast<TCustomKlvEdit*>(Sender);
  if (!Editor) Editor = FEditor;
  if (FState.Collecting && Collect) Collect(Editor, ASearch, Line, Column);
  if (ASearch == AReplace) {
    Action = raSkip;
    return;
  }
  if (!Editor || !MakeConfirmation) {
    Action = raCancel;
    return;
  }
  const TPoint P = OccurrenceOnScreen(Editor, Line, Column);
  // Kept for the later questions of the same search; SearchInEditor frees it at the end.
  if (!FConfirm) FConfirm = MakeConfirmation();
  if (!FConfirm) {
    Action = raCancel;
    return;
  }
  const TRect Area = Frame ? Frame() : TRect{};
  FConfirm->PrepareShow(Area, P.x, P.y, P.y + Editor->GetLineHeight(), AReplace);
  switch (FConfirm->ShowModal()) {
    case mrYes: Action = raReplace; break;
    case mrNo: Action = raSkip; break;
    case mrYesToAll: Action = raReplaceAll; break;
    default: Action = raCancel; break;
  }
}

// BufferCoord takes the column first, the reverse of this function's parameters.
TPoint OccurrenceOnScreen(TCustomKlvEdit* Editor, int32_t Line, int32_t Column) {
  const TPoint Client = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(BufferCoord(Column, Line)));
  return Editor->ClientToScreen(Client);
}

// Line is checked before the offset, so even an absolute jump needs a line above 0. An offset of 0
// means none was given.
void GoToPositionInEditor(TCustomKlvEdit* Editor, int32_t Line, int32_t Column, int32_t AbsolutePosition) {
  if (!Editor || Line <= 0) return;
  if (AbsolutePosition != 0) {
    Editor->SetSelStart(AbsolutePosition);
    return;
  }
  Editor->GotoLineAndCenter(Line);
  Editor->SetCaretX(Column);
}

// Unlike HistoryText this closes the text with a line break. HistoryItems reads both forms alike.
void AddToHistory(const std::string& Text, std::string& History) {
  if (Text.empty()) return;
  for (const std::string& Line : HistoryItems(History))
    if (AnsiSameText(Line, Text)) return;
  // A history that does not end in a line break gets one before the new line.
  if (!History.empty() && History.back() != '\n' && History.back() != '\r') History += "\r\n";
  History += Text + "\r\n";
}

// The typed values are stored before they are checked, so a refused dialog still reopens with
// them. Target is written only on success.
bool AcceptGoTo(TGoToState& State, const std::string& LineText, const std::string& ColumnText, int32_t AbsolutePosition,
                bool Absolute, TGoToTarget& Target) {
  State.LineText = LineText;
  State.ColumnText = ColumnText;
  State.AbsolutePosition = AbsolutePosition;
  const int32_t Line = StrToIntDef(LineText, -1), Column = StrToIntDef(ColumnText, -1);
  // -1 doubles as the mark of a failed conversion, so a typed -1 is refused too. Both numbers must
  // pass before either history grows.
  if (Line == -1 || Column == -1) return false;
  AddToHistory(LineText, State.LineHistory);
  AddToHistory(ColumnText, State.ColumnHistory);
  Target = TGoToTarget{Line, Column, Absolute ? AbsolutePosition : 0};
  return true;
}

}  // namespace klv::aids
