// Bookmarks and typed line marks of an edit control. A line mark is a gutter sign of a
// kind (image 10 pointer, 11 question, 12 important, 13 defect, 14 error) that stands only
// on a line holding a bookmark, one per line; every set-bookmark command puts one of the
// current kind on the caret line and clears the marks whose bookmark went away.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/KlvEdit.h"

namespace klv::aids {

inline constexpr int32_t FirstLineMarkKind = 10;  // the pointer
inline constexpr int32_t LastLineMarkKind = 14;   // the error
// -1 given as the kind: the line's mark takes the next kind.
inline constexpr int32_t CycleLineMarkKind = -1;

// A command given to an edit control as if typed (no character, no data), so the
// control's hooks and its OnCommandProcessed run too. Nothing without a control.
void ExecuteEditorCommand(TCustomKlvEdit* Editor, TKlvEditorCommand Command);

// The lowest bookmark number not set, 9 when all ten are set.
int32_t FreeBookmarkNumber(TCustomKlvEdit* Editor);
// Whether a bookmark stands on Line.
bool LineHasBookmark(TCustomKlvEdit* Editor, int32_t Line);
// The first line mark (not a bookmark) of Line in the mark list, or nullptr.
TKlvEditMark* FirstLineMark(TCustomKlvEdit* Editor, int32_t Line);

// The kind of line mark chosen (the kind button that is down) and the commands on marks.
// Give the edit controls' OnCommandProcessed to CommandProcessed (or call
// MarkLineOnSetBookmark from it) so that every set-bookmark command marks its line.
class TLineMarker {
 public:
  int32_t GetKind() const { return FKind; }
  // Presses the button of a kind: 11 to 14 stand for themselves, anything else is 10.
  void SetKind(int32_t Kind);

  // On a line with a bookmark, the line's first mark takes Kind (or, with -1, the next
  // kind, 14 going round to 10, and that kind is chosen); a bookmarked line without a mark
  // keeps it so. On a line without one, the free bookmark is set at the caret (all ten
  // set: bookmark 9 moves there) and its mark follows from MarkLineOnSetBookmark. Callers
  // pass the caret line.
  void ToggleLineMark(TCustomKlvEdit* Editor, int32_t Line, int32_t Kind);
  // After commands 351 to 360: the caret line's marks go, a mark of the chosen kind is
  // placed at the caret (and goes again when the command took the line's bookmark away),
  // then every line mark of a line without a bookmark goes, the last first.
  void MarkLineOnSetBookmark(TCustomKlvEdit* Editor, TKlvEditorCommand Command);
  // The edit control's OnCommandProcessed.
  void CommandProcessed(TObject* Sender, TKlvEditorCommand& Command, char& AChar, void* Data);

 private:
  int32_t FKind = FirstLineMarkKind;
};

// Every mark of Line, the last first; a bookmark goes as a bookmark (its number free again).
void DeleteLineMarks(TCustomKlvEdit* Editor, int32_t Line);
// Every mark of the control; the bookmarks as bookmarks.
void DeleteAllMarks(TCustomKlvEdit* Editor);

// Whether Value is one of Values.
bool IsInIntArray(int32_t Value, const std::vector<int32_t>& Values);

}  // namespace klv::aids
